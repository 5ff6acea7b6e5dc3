#pragma once
// The tables of quotes (and the till's delivery vouchers, which share
// them), service orders and the client contact log.

#include <QString>

namespace krav {

/// Declares Orcam_C, Orcam_I, OrdSer_C, OrdSer_I, Contatos and ContatIt
/// (after the movement module's tables, whose layouts of them it replaces).
void registraTabelasOrcamentos();

class Banco;
struct ConfigCabecalhoItens;
struct ConfigCadastro;

/// The header of a document kept in Orcam_C (a quote or a delivery
/// voucher): the table and its key, the focus on the date, the delete
/// question, Enter to the next control, the "Lista" page and its search by
/// number, requester name or telephone.
void cabecalhoOrcam(ConfigCadastro& h);

/// The items of a quote or a service order: `tabela` under the branch and
/// `campoNumero`, numbered by Num_Item; the grid "Item", "Cod.Prod.",
/// "Descrição Produto", quantity and "Preco Un."; the panel's quantity,
/// price (`rotuloPreco`) and description; the branch's products searched
/// by code, name or reference.
void itensDeProdutos(ConfigCabecalhoItens& c, const QString& tabela, const QString& campoNumero, const QString& rotuloPreco);
/// Makes sure the tables these screens read by statement exist in `b`.
void garanteTabelasOrcamentos(Banco& b);

} // namespace krav
