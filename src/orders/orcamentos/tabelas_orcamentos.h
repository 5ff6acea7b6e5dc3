#pragma once
// The tables of quotes (and the till's delivery vouchers, which share
// them), service orders and the client contact log.

namespace krav {

/// Declares Orcam_C, Orcam_I, OrdSer_C, OrdSer_I, Contatos and ContatIt
/// (after the movement module's tables, whose layouts of them it replaces).
void registraTabelasOrcamentos();

class Banco;
/// Makes sure the tables these screens read by statement exist in `b`.
void garanteTabelasOrcamentos(Banco& b);

} // namespace krav
