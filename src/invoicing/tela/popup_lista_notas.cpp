/*
 * Decides which items of the invoice list's popup menu are available and carries out several of
 * them on the current document. The availability rules are a plain function of the document's data
 * and the user's settings, with no table or window, and `PopGridPopup` gathers their inputs. The
 * actions check for a current document and the user's right before opening a registered screen.
 * The delivery mark is the one that writes: it locks the row, then stores the mark and its audit
 * entry in one transaction.
 */
#include "invoicing/tela/popup_lista_notas.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "invoicing/itens/exclusao_item.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "services/log_sistema.h"
#include "services/programas_externos.h"
#include "services/registro.h"

#include <QDialog>
#include <QWidget>

namespace krav {

// For example, a document of system "F", not annulled, with operation "3102", no access key and
// the manager configured gets `gerarNfe`, `anular` and `ajustarImportacao`.
EstadoPopupNotas regrasPopupNotas(const DocumentoPopupNotas& d, bool gerenciadorNfe, bool certificadoLigado,
                                  bool direitoCanhoto)
{
    EstadoPopupNotas e;
    // 1: the NF-e manager's items only where it is configured.
    if (gerenciadorNfe) {
        // The access key chooses between the two: with one the document can be consulted, without
        // one it can be generated, never both.
        if (!d.chaveAcesso.isEmpty())
            e.consultarNfe = true;
        else
            e.gerarNfe = true;
    }
    // 2: annulment only of an invoicing document not annulled yet.
    e.anular = true;
    if (d.anulada || d.sistema != QLatin1String("F"))
        e.anular = false;
    // 3, 4
    e.certificado = certificadoLigado;
    // Operation codes beginning with 3 are entries from abroad, so "3102" matches and "5102" does
    // not.
    e.ajustarImportacao = d.natOper.startsWith(QLatin1Char('3'));
    // 5, 6: only the opposite of the mark the document has, and only with
    // the right.
    e.marcarEntregue = !d.retornoCanhoto;
    e.marcarNaoEntregue = d.retornoCanhoto;
    if (!direitoCanhoto)
        e.marcarEntregue = e.marcarNaoEntregue = false;
    return e;
}

QString sistemaDuplicataDaNatureza(const QString& natOper)
{
    // Compares text, not numbers, so codes of three and four digits both work: "1102" sorts before
    // "500" and gives "1", while "5102" sorts after it and gives "0". An empty code gives "1".
    return natOper < QLatin1String("500") ? QStringLiteral("1") : QStringLiteral("0");
}

// The client's name follows the code without a label of its own, as in `|Clifor 15 |NAME |Cfop
// 5102`.
QString textoAuditoriaEntrega(bool entregue, const QString& numNota, const QString& tipoNota, const QString& codClifor,
                              const QString& nomeClifor, const QString& natOper, const QString& chaveAcesso)
{
    return (entregue ? QStringLiteral("Marcou NF como ENTREGUE  |Num ") : QStringLiteral("Marcou NF como NÃO ENTREGUE  |Num "))
           + numNota + QStringLiteral(" |Tipo ") + tipoNota + QStringLiteral(" |Clifor ") + codClifor + QStringLiteral(" |")
           + nomeClifor + QStringLiteral(" |Cfop ") + natOper + QStringLiteral(" |Chave Acesso ") + chaveAcesso;
}

namespace {

// Takes the text as displayed, for the audit entry; the rules use the stored values from
// `documentoAtual`.
QString texto(Table& n, const char* campo) { return n[QLatin1String(campo)].DisplayText(); }

DocumentoPopupNotas documentoAtual(Table& n)
{
    DocumentoPopupNotas d;
    // Trimmed, so that a key or protocol holding only blanks counts as missing in the tests for
    // empty.
    d.chaveAcesso = n[QStringLiteral("ChaveAcesso")].AsString().trimmed();
    d.protocolo = n[QStringLiteral("Protocolo")].AsString().trimmed();
    d.sistema = n[QStringLiteral("SISTEMA")].AsString();
    d.natOper = n[QStringLiteral("Nat_Oper")].AsString();
    d.anulada = n[QStringLiteral("Anulada")].AsBoolean();
    d.retornoCanhoto = n[QStringLiteral("RetornoCanhoto")].AsBoolean();
    return d;
}

// `Active` is tested first, so a closed table is not asked whether it is empty.
bool temDocumento(Table& n) { return n.Active() && !n.IsEmpty(); }


/// A registered screen with the client in its box, shown without waiting.
bool mostraTela(const QString& classe, const QVariantMap& valores, int cliente)
{
    QObject* o = CriaTelaRegistrada(classe, valores);
    if (!o)
        return false;
    // Set before the window is shown, so the client is in place when it appears.
    o->setProperty("Cod_Clifor", cliente);
    if (auto* w = qobject_cast<QWidget*>(o)) {
        // No pointer is kept by the caller: the window deletes itself when closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    } else {
        delete o;
    }
    return true;
}

} // namespace

EstadoPopupNotas PopupListaNotas::PopGridPopup()
{
    Table& n = j_.dm.TNotas;
    // With no current document the rules run on a blank one: its system is not "F", so annulment
    // is off, and the false rights turn the rest off.
    if (!temDocumento(n))
        return regrasPopupNotas({}, false, false, false);
    const bool certificado = copiasTelaFatura().parametros.b(QStringLiteral("HabilitaCertAnaliseQuimicaItemNf"));
    // Asked silently: a user without it simply finds both marks off.
    const bool canhoto = j_.l.temPermissao(QStringLiteral("AcessoEmissaoCanhotoNf"), false);
    return regrasPopupNotas(documentoAtual(n), !ArquivoCfgNfe().isEmpty(), certificado, canhoto);
}

bool PopupListaNotas::ConsultaDuplicatas1Click()
{
    Table& n = j_.dm.TNotas;
    if (!temDocumento(n) || !j_.l.temPermissao(QStringLiteral("AcessoConsDuplicatasReceber"), true))
        return false;
    // Set before the screen is created, so the value is there from its construction on. It stays
    // set even when the screen cannot be created.
    contexto().SistemaDuplicata = sistemaDuplicataDaNatureza(n[QStringLiteral("Nat_Oper")].AsString());
    const int cliente = int(n[QStringLiteral("Cod_Clifor")].AsInteger());
    // Owned here because the dialog runs modally: it is destroyed on return, unlike the windows of
    // `mostraTela`.
    std::unique_ptr<QObject> tela(
        CriaTelaRegistrada(QStringLiteral("TFoConsDupliVencto"), {{QStringLiteral("edCliente"), QString::number(cliente)}}));
    if (!tela)
        return false;
    tela->setProperty("Cod_Clifor", cliente);
    if (auto* d = qobject_cast<QDialog*>(tela.get())) {
        d->setWindowTitle(QStringLiteral("Consulta Duplicatas por Vencimento"));
        dialogos().executa(*d);
    }
    return true;
}

bool PopupListaNotas::ConsultaFichaCadastral1Click()
{
    Table& n = j_.dm.TNotas;
    if (!temDocumento(n) || !j_.l.temPermissao(QStringLiteral("AcessoDadosCadCli"), true))
        return false;
    // This screen gets "0" whatever the document's operation is.
    contexto().SistemaDuplicata = QStringLiteral("0");
    const int cliente = int(n[QStringLiteral("Cod_Clifor")].AsInteger());
    return mostraTela(QStringLiteral("TfoInfCadastrais"), {{QStringLiteral("edPesq"), QString::number(cliente)}}, cliente);
}

bool PopupListaNotas::PopEmiteCertAnaliseQuimicaNfClick()
{
    Table& n = j_.dm.TNotas;
    if (!temDocumento(n))
        return false;
    const DocumentoPopupNotas d = documentoAtual(n);
    QString erro;
    // The protocol field holds either a protocol or a word for the document's fate, so the empty
    // tests come first and the words after. Only the first obstacle is reported, and the user's
    // right is asked once the document qualifies.
    if (d.chaveAcesso.isEmpty())
        erro = QStringLiteral("Não é possível emitir esta certificação pois a nf ainda não foi enviada para Sefaz!!!");
    else if (d.protocolo.isEmpty())
        erro = QStringLiteral("Não é possível emitir esta certificação pois a nf ainda não foi autorizada pela Sefaz!!!");
    else if (d.protocolo == QLatin1String("Inutil."))
        erro = QStringLiteral("Não é possível emitir esta certificação de uma nf inutilizada!!!");
    else if (d.protocolo == QLatin1String("Cancelada"))
        erro = QStringLiteral("Não é possível emitir esta certificação de uma nf cancelada!!!");
    if (!erro.isEmpty()) {
        dialogos().erro(erro);
        return false;
    }
    if (!j_.l.temPermissao(QStringLiteral("AcessoEmiCertAnaliseQuim"), true))
        return false;
    return mostraTela(QStringLiteral("TfoEmiteCertificadoAnalise"), {}, int(n[QStringLiteral("Cod_Clifor")].AsInteger()));
}

bool PopupListaNotas::marcaEntrega(bool entregue)
{
    Table& n = j_.dm.TNotas;
    // A row already being edited or inserted is left untouched, so this cannot post someone's
    // half-typed changes.
    if (!temDocumento(n) || n.State() != dsBrowse)
        return false;
    // The lock first: held by another station, the question; given up,
    // nothing changes and nothing is logged.
    if (!TravaRegistro(n))
        return false;
    marcoGravacaoItem("canhoto-travado");
    // The row as stored, read under the lock: another station that marked
    // it meanwhile leaves nothing to write (no second audit row).
    if (n[QStringLiteral("RetornoCanhoto")].AsBoolean() == entregue) {
        // Ends the edit that the lock began, since there is nothing to write.
        n.Cancel();
        return false;
    }
    Banco& b = n.banco();
    const Contexto& ctx = contexto();
    // Kept outside the `try` so that the error box opens after the transaction object is gone; no
    // transaction waits on the user's answer.
    QString erro;
    try {
        n[QStringLiteral("RetornoCanhoto")].SetAsBoolean(entregue);
        const QString log = textoAuditoriaEntrega(entregue, texto(n, "Num_Nota"), texto(n, "Tipo_Nota"), texto(n, "Cod_Clifor"),
                                                  texto(n, "NomeClifor"), texto(n, "Nat_Oper"), texto(n, "ChaveAcesso"));
        // The mark and its audit row stand or fall together: an exception before `confirma` leaves
        // neither.
        Transacao tr(b);
        n.Post();
        marcoGravacaoItem("canhoto");
        GravaLogSistema(ctx.FilialAtual, QStringLiteral("foMovFatura"), QStringLiteral("E"), ctx.UsuarioAtual, QString(), log);
        tr.confirma();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    if (!erro.isEmpty()) {
        // A failed `Post` can leave the row in edit, which `Cancel` ends. If `Post` passed and the
        // audit entry failed, the row is back in browse with the new mark, and `Refresh` brings
        // back the stored one.
        if (n.State() != dsBrowse)
            n.Cancel();
        n.Refresh();
        dialogos().erro(QStringLiteral("A marca de entrega não foi gravada; nada foi alterado.\r") + erro);
        return false;
    }
    return true;
}

} // namespace krav
