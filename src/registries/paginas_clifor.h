#pragma once
// The client registry's pages of lists that hang on the client: its
// contacts ("Pessoas"), its children and their sacraments ("Civil", one
// installation) and the memo of observations. The lists post on their own,
// at once, also while the client is being included; the memo follows the
// client: written by the client's save, in its transaction, dropped by its
// cancel, read-only in a consult.

#include <QString>

namespace krav {

class Banco;
class CadastroLogica;
struct ConfigCadastro;
class TFoCadastroCliFor;

/// The pages "Pessoas" and "Civil" and their rules.
void acrescentaPaginasListas(ConfigCadastro& c);

/// "Dados Pessoais" and "Dados Pess.Adicionais": the client's complement
/// row (`CLIFOR2`), shown while editing or consulting when the branch
/// registers personal data (`Filial.DADOSPESSO` "S").
void acrescentaDadosPessoais(ConfigCadastro& c);
/// The pages' read-only code and name from the registry's own edits.
void copiaIdentificacaoPessoal(CadastroLogica& l);
/// "Moradia" chosen: an own home ("P") has no rent.
void escolheMoradia(CadastroLogica& l, const QString& valor);

/// The client's memo (`ObserCli`); empty without a row.
QString leObservacoesCliente(Banco& b, int filial, int cliente);
/// Writes the memo: the row is created when missing, left alone when the
/// text did not change, never created for an empty text.
void gravaObservacoesCliente(Banco& b, int filial, int cliente, const QString& texto);

/// Builds the lists and the memo into the registry's window.
void ligaPaginasListas(TFoCadastroCliFor& f);

} // namespace krav
