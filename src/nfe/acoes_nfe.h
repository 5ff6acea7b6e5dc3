#pragma once
// The invoice screen's electronic-invoice actions, on the current document
// of its list (the header cursor `TNotas` of the screen's movement module):
// generate, consult, DANFE, e-mail, authorisation fetch, synchronise,
// remove key and protocol, number voiding, annul and cancel, the manager's
// own window, the read-only release and the DANFE question of "Imprimir".
// Each calls the NF-e manager through the gateway (gerenciador_nfe.h) and
// reads the header again afterwards; the window reaches them through
// acoesNfeFatura() (invoicing/tela/acoes_nfe_fatura.h), filled by
// registraAcoesNfe().

#include "invoicing/tela/acoes_nfe_fatura.h"
#include "nfe/gerenciador_nfe.h"

#include <QString>

namespace krav {

class MovFaturaLogica;
class Table;

// ---- the actions ---------------------------------------------------------------

/// "Gerar NF-e": silent synchronisation, the header as stored on disk (a
/// header being edited is posted first), the unauthorised document's
/// authorisation fetch, the type-1 twin of a type-2 document, "Nfe_Exec",
/// the authorisation question and the receivable prints.
void btnGerarNfeClick(MovFaturaLogica& l);
void btnConsultaNfeClick(MovFaturaLogica& l);
void btnImprimeDanfeNfeClick(MovFaturaLogica& l);
void btnEnviarEmailNfeClick(MovFaturaLogica& l);
void btnBuscaAutUsoNfeClick(MovFaturaLogica& l);
void btnSincronizarNfeClick(MovFaturaLogica& l);
/// The voiding dialog (TfoInutilizarNumeroNf), then "Atualizar".
void btnInutilizaNumNfeClick(MovFaturaLogica& l);
/// "Anular / Cancelar" (anulacao_nfe.cpp).
void btnAnularCancelarNfeClick(MovFaturaLogica& l);
/// "Remover Chave de Acesso e Protocolo".
void RemoverChaveAcessoProtocoloClick(MovFaturaLogica& l);
/// The NF-e logo: the manager's own window, not waited for.
void Image1Click(MovFaturaLogica& l);
/// Ctrl+Alt+E: only a supervisor (level "SUP") opens the grids to direct
/// editing, and an audit row records it. True when granted.
bool TirarReadOnlyClick(MovFaturaLogica& l);
/// "Imprimir" of a document with a key: "Nota Eletrônica : Deseja imprimir
/// Danfe ?", Yes consults it.
void PerguntaDanfeImpressao(MovFaturaLogica& l);
/// The pop-up's items as they stand for the current document.
EstadoMenuNfe estadoMenuNfe(MovFaturaLogica& l);
/// The generation the invoice save and the print dispatcher start after a
/// save ("GeraNfeAutomaticamente"): it runs when, at that moment, the
/// manager's configuration exists and the document has no key.
void GeraNfeAutomatica(MovFaturaLogica& l);

/// Fills acoesNfeFatura() and the save's generation hook.
void registraAcoesNfe();

// ---- what the actions share ---------------------------------------------------

/// "Atualizar": the header and its extension read again (a header in edit
/// or insert is posted when changed, dropped otherwise).
void AtualizaNotasNfe(MovFaturaLogica& l);
/// Runs a document operation on the current header and then "Atualizar".
void executaOperacaoNfe(MovFaturaLogica& l, OperacaoNfe operacao);
/// The authorisation fetch: "Nfe_ConsAutUsoNfe", "Atualizar", audit row.
void BuscaAutorizacaoUsoNfe(MovFaturaLogica& l);
/// An audit row of the invoice screen: `texto` + "  |Num " ... " |" + the
/// client's name, and `sufixo`.
void auditoriaNfe(Table& notas, const QString& texto, const QString& sufixo = QString());
/// The list on the branch's documents in number order ("Nota"), standing
/// on document `d`; false, after `erro`, when it is not there (or the
/// header could not be posted).
bool localizaDocumentoNfe(MovFaturaLogica& l, const DocumentoNfe& d, const QString& erro);
/// The header read again as stored; a header in edit or insert is posted
/// when it holds changes and dropped otherwise. False when its post failed.
bool releCabecalhoNfe(Table& notas);

inline constexpr char16_t PerguntaAutorizacaoUso[] =
    u"A nota fiscal não obteve autorização de uso! Deseja buscar a autorização de uso para poder imprimir o DANFE ???";

} // namespace krav
