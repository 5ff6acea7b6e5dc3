// "Anular / Cancelar": the NF-e cancelled by the manager first, then the
// document deleted and its annulled record (type 4, system "S") written in
// the deletion's one transaction, so a failure leaves the document whole.

#include "nfe/acoes_nfe.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "services/processamento.h"
#include "services/programas_externos.h"
#include "services/registro.h"
#include "nfe/tabelas_nfe.h"

#include <stdexcept>

namespace krav {

namespace {

// The five placeholders are bound by chaveDoc in this same order, so the two change together.
// fotografa adds the system condition itself; guardaExtensao uses the text as it stands.
const QString kOnde =
    QStringLiteral("Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");

// An empty text becomes a typed null, so a field the document never had is stored as NULL in the
// annulled record and not as an empty string.
QVariant textoOuNulo(const QString& t) { return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t); }

/// The header as it stood before the cancel, and the extension fields the
/// annulled record keeps.
struct Anulacao {
    // The key taken from the header before anything is changed. The reads, the inserts and the
    // final synchronisation use it, whatever row the cursor stands on by then.
    DocumentoNfe d;
    QString chave, protocolo, natOperTexto, complNatOp, emitente, inscEst, serie;
    int natOper = 0;
    QDate emissao;
    // Filled by guardaExtensao, after the cancel. Without an extension row they stay empty and are
    // written as NULL, except the model, which gravaAnulada sets when there is an access key.
    QString protocoloCanc, modelo, versao, protConsultaLote;
    QVariant finalidade;
};

// Values for kOnde, in its order. The date goes through paraMotor so that it is compared in the
// form the engine stores.
QVariantList chaveDoc(Banco& b, const DocumentoNfe& d)
{
    return {d.Filial, d.Num_Nota, d.Tipo_Nota, d.Cod_Clifor, b.paraMotor(d.DT_ENTRADA, TipoCampo::Date)};
}

/// The header as it stands before the cancel: exactly one invoicing
/// header of that key.
bool fotografa(Banco& b, Anulacao& a)
{
    b.garanteTabela(QStringLiteral("Notas"));
    // The system condition keeps out an annulled record, which gravaAnulada writes with system
    // "S".
    QSqlQuery q = b.executa(QStringLiteral("SELECT ChaveAcesso, Protocolo, DT_EMISSAO, Nat_Oper, COMPLNATOP, Emitente, "
                                           "Insc_Est, SERIE FROM Notas WHERE ")
                                + kOnde + QStringLiteral(" AND SISTEMA = 'F'"),
                            chaveDoc(b, a.d));
    // Rows are counted while their fields are copied. With two rows the fields hold the last one,
    // but the answer is then false, as it is with none, and the caller gives up before cancelling
    // or deleting.
    int linhas = 0;
    while (q.next()) {
        ++linhas;
        a.chave = q.value(0).toString();
        a.protocolo = q.value(1).toString();
        a.emissao = Banco::doMotor(q.value(2), TipoCampo::Date).toDate();
        a.natOper = q.value(3).toInt();
        a.complNatOp = q.value(4).toString();
        a.emitente = q.value(5).toString();
        a.inscEst = q.value(6).toString();
        a.serie = q.value(7).toString();
    }
    return linhas == 1;
}

/// What the extension held after the cancel, for the annulled record.
void guardaExtensao(Banco& b, Anulacao& a)
{
    b.garanteTabela(QStringLiteral("NOTAS3"));
    // Read after the cancel and the header's re-reading, so that a cancellation protocol stored
    // meanwhile is carried over, and before the deletion starts.
    QSqlQuery q = b.executa(QStringLiteral("SELECT ProtocoloCancNFE, ModeloNFe, VersaoNfe, FinalidadeNFe, ProtConsultaLoteNfe "
                                           "FROM NOTAS3 WHERE ")
                                + kOnde,
                            chaveDoc(b, a.d));
    if (!q.next())
        return;
    a.protocoloCanc = q.value(0).toString();
    a.modelo = q.value(1).toString();
    a.versao = q.value(2).toString();
    // A null purpose stays null; toInt alone would turn it into 0.
    a.finalidade = q.isNull(3) ? QVariant(QMetaType(QMetaType::Int)) : QVariant(q.value(3).toInt());
    a.protConsultaLote = q.value(4).toString();
}

/// The annulled record and its extension, inside the deletion's
/// transaction.
void gravaAnulada(Banco& b, const Anulacao& a)
{
    // A database error leaves as a runtime_error whose text is UTF-8, the form the click handler's
    // catch decodes before showing it.
    try {
        const QVariant entrada = b.paraMotor(a.d.DT_ENTRADA, TipoCampo::Date);
        // Only the type and the system differ from the deleted header's key: document 1500 of type
        // 1 comes back as 1500 of type 4, with the same branch, client and entry date.
        b.executa(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, SISTEMA, Anulada, "
                                 "ChaveAcesso, Protocolo, DT_EMISSAO, Nat_Oper, COMPLNATOP, Emitente, Insc_Est, SERIE) "
                                 "VALUES (?, ?, 4, ?, ?, 'S', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {a.d.Filial, a.d.Num_Nota, a.d.Cod_Clifor, entrada, b.paraMotor(true, TipoCampo::Boolean),
                   textoOuNulo(a.chave), textoOuNulo(a.protocolo),
                   a.emissao.isValid() ? b.paraMotor(a.emissao, TipoCampo::Date) : QVariant(QMetaType(QMetaType::QString)),
                   a.natOper, textoOuNulo(a.complNatOp), textoOuNulo(a.emitente), textoOuNulo(a.inscEst),
                   textoOuNulo(a.serie)});
        // A document with an access key is recorded as model 55 whatever its extension said;
        // without a key the extension's own model is kept, or NULL when it had none.
        const QString modelo = a.chave.trimmed().isEmpty() ? a.modelo : QStringLiteral("55");
        b.executa(QStringLiteral("INSERT INTO NOTAS3 (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, ModeloNFe, "
                                 "SituacaoDocSped, ProtocoloCancNFE, VersaoNfe, FinalidadeNFe, ProtConsultaLoteNfe) "
                                 "VALUES (?, ?, 4, ?, ?, ?, '02', ?, ?, ?, ?)"),
                  {a.d.Filial, a.d.Num_Nota, a.d.Cod_Clifor, entrada, textoOuNulo(modelo), textoOuNulo(a.protocoloCanc),
                   textoOuNulo(a.versao), a.finalidade, textoOuNulo(a.protConsultaLote)});
    } catch (const ErroBanco& e) {
        throw std::runtime_error(
            (QStringLiteral("Erro ao gravar nota fiscal na ESCRITA!\r\r") + e.mensagem()).toStdString());
    }
    // The hook may be unset, so it is tested first. It runs after both inserts and still inside
    // the deletion's transaction.
    if (servicosGravacaoNota().marco)
        servicosGravacaoNota().marco("anulada");
}

/// An NF-e issued more than a day ago goes on only after "SIM".
bool confirmaAntiga(MovFaturaLogica& l, Table& n, const DocumentoNfe& d)
{
    // Whole calendar days, not hours: an entry date of yesterday gives 1 and passes without a
    // question, one of the 10th seen on the 12th gives 2 and asks. A future date gives a negative
    // number and passes too.
    const qint64 dias = d.DT_ENTRADA.daysTo(l.hoje());
    if (dias <= 1)
        return true;
    const QString num = QString::number(d.Num_Nota), diasTexto = QString::number(dias);
    dialogos().mostra(QStringLiteral("Nota fiscal eletrônica já emitida a mais de 24 horas não poderá ser cancelada!!!\r\r"
                                     "A nota ")
                      + num + QStringLiteral(" já foi emitida a ") + diasTexto
                      + QStringLiteral(" dia(s).\r\rSe deseja continuar digite SIM na próxima janela!!!"));
    // A closed dialog gives no value and counts as a refusal. Blanks and case are forgiven, so "
    // sim " is accepted.
    const std::optional<QString> r = dialogos().entrada(QStringLiteral("Digite SIM se mesmo assim deseja continuar :"),
                                                        QStringLiteral("Confirme : "), QString(), false);
    if (!r || r->trimmed().toUpper() != QLatin1String("SIM"))
        return false;
    auditoriaNfe(n, QStringLiteral("Anulação de NF-e emitida a ") + diasTexto + QStringLiteral(" dia(s) confirmada com SIM"));
    return true;
}

} // namespace

void btnAnularCancelarNfeClick(MovFaturaLogica& l)
{
    if (!l.temPermissao(QStringLiteral("AcessoAnularCancelarNf"), true))
        return;
    Table& n = l.moduloMovimento().TNotas;
    if (!n.Active() || n.IsEmpty() || n[QStringLiteral("SISTEMA")].AsString().trimmed() != QLatin1String("F"))
        return;
    registraTabelasNfe();
    Anulacao a;
    // Taken before the first dialog and the first re-reading; `d` below refers to this copy, not
    // to the cursor.
    a.d = documentoNfe(n);
    const DocumentoNfe& d = a.d;
    if (!ValidaDataProcessamento(QStringLiteral("FATURAMENTO"), d.DT_ENTRADA))
        return;
    // A denied invoice may carry a key, yet it is not sent to the manager for cancelling: it takes
    // the plain path, without the age question.
    const bool denegada = estadoNfe(n) == EstadoNfe::Denegada;
    const bool eletronica = !d.ChaveAcesso.isEmpty() && !denegada;
    if (eletronica && !confirmaAntiga(l, n, d))
        return;

    if (!localizaDocumentoNfe(l, d, QStringLiteral("Erro ao tentar localizar a nf para anulação!")))
        return;
    if (dialogos().confirma(QStringLiteral("Confirma anulação e cancelamento da nota fiscal selecionada?")) != Botao::Sim)
        return;
    if (!l.temPermissao(QStringLiteral("ExcluirNotaFiscal"), true))
        return;
    auditoriaNfe(n, QStringLiteral("Acionar Anulação de NF-e"), QStringLiteral("|Chave:") + d.ChaveAcesso);
    l.NotaExcluida = false;

    Banco& b = n.banco();
    // Must come before the manager runs, because the annulled record keeps the key and protocol as
    // they stood before the cancel.
    if (!fotografa(b, a)) {
        dialogos().erro(QStringLiteral("Erro ao executar seleção de dados para anulação da nota fiscal!!! "));
        return;
    }
    if (eletronica) {
        // Without a manager configuration nothing is run, and the status check below then lets
        // through only a document already marked as cancelled.
        if (!ArquivoCfgNfe().isEmpty())
            executaGerenciadorNfe(argumentosNfe(OperacaoNfe::Canc, d));
        AtualizaNotasNfe(l);
        // The stored status decides, not the outcome of the manager's run. Anything but cancelled
        // stops here, with the document not deleted.
        if (estadoNfe(n) != EstadoNfe::Cancelada) {
            dialogos().erro(QStringLiteral("Procedimento cancelado, com erro ou abortado!"));
            return;
        }
    } else {
        AtualizaNotasNfe(l);
    }

    // The deletion and the annulled record: one transaction.
    guardaExtensao(b, a);
    l.ExclusaoSilenciosa = true;
    // The closure keeps its own copy of the snapshot and is called by the deletion with its
    // transaction open.
    l.GravacaoNaExclusao = [&b, a](Transacao&) { gravaAnulada(b, a); };
    try {
        l.BotaoExcluirClick();
    } catch (const std::exception& e) {
        dialogos().erro(QStringLiteral("Erro ao excluir nota fiscal!\r\r") + QString::fromUtf8(e.what()));
    }
    // Reached after success and after a caught error alike. Left set, these two would make the
    // next ordinary deletion silent and have it write this document's annulled record again.
    l.ExclusaoSilenciosa = false;
    l.GravacaoNaExclusao = nullptr;

    // The annulled record takes the status of the send table.
    AtualizaNotasNfe(l);
    SincronizaChaveNfe(d.Filial, d.Num_Nota, d.Cod_Clifor, true, d.DT_ENTRADA);
    AtualizaNotasNfe(l);
}

} // namespace krav
