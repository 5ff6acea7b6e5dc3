/*
 * Applies four small corrections to a recorded invoice: its seller, its state registration, the
 * totals of an import document and an item's description. Each command checks the row's state and
 * the user's right before it changes anything. The seller, registration and description commands
 * then lock the row, read the old value again under that lock and hand the change to
 * gravaCorrecao, which posts it together with an audit row. The import command leaves locking and
 * posting to AjustaValoresImportacao and supplies only the callbacks that build and write its
 * audit text.
 */
#include "invoicing/tela/correcoes_nota.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/alteracao/TfoRecebeIcmsImportacao.h"
#include "invoicing/itens/exclusao_item.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "services/copia.h"
#include "services/log_sistema.h"
#include "services/registro.h"

#include <functional>
#include <iterator>

namespace krav {

// Starts with a blank so it can be added straight to a correction's text: number 120, type 1 and
// client 45 begin it as " |Num 120 |Tipo 1 |Clifor 45 |".
QString sufixoAuditoriaNota(const QString& numNota, const QString& tipoNota, const QString& codClifor,
                            const QString& nomeClifor, const QString& natOper, const QString& chaveAcesso)
{
    return QStringLiteral(" |Num ") + numNota + QStringLiteral(" |Tipo ") + tipoNota + QStringLiteral(" |Clifor ") + codClifor
           + QStringLiteral(" |") + nomeClifor + QStringLiteral(" |Cfop ") + natOper + QStringLiteral(" |Chave Acesso ")
           + chaveAcesso;
}

namespace {

// Gives the field as it is displayed, not its raw value, so dates and numbers reach the audit row
// in their display format.
QString texto(Table& t, const char* campo) { return t[QLatin1String(campo)].DisplayText(); }

// Browse state is required because the corrections put the row in edit themselves; a row already
// being edited or inserted is left alone.
bool temLinha(Table& t) { return t.Active() && !t.IsEmpty() && t.State() == dsBrowse; }

/// The audit row of a correction, as every correction writes it.
void gravaAuditoria(const QString& log)
{
    const Contexto& ctx = contexto();
    GravaLogSistema(ctx.FilialAtual, QStringLiteral("foMovFatura"), QStringLiteral("E"), ctx.UsuarioAtual, QString(), log);
}

/// With `t` in edit under its lock: `muda` sets the new values, then the
/// post and the audit row `log` (read after `muda`) go in one transaction.
bool gravaCorrecao(Table& t, const std::function<void()>& muda, const std::function<QString()>& log, const char* ponto)
{
    // The order matters: the new value goes into the row first, then the text is built from it,
    // and only then does the post start. A log function that needs the old value must have
    // captured it before this call.
    muda();
    const QString texto = log();
    return GravaComRegistroJunto(
        t,
        [&] {
            marcoGravacaoItem(ponto);
            gravaAuditoria(texto);
        },
        QStringLiteral("A correção não foi gravada; nada foi alterado.\r"));
}

} // namespace

// Reads the row as it stands at the call. Within a correction that is after the new value was set,
// so old values have to be passed to the text builders separately.
QString sufixoAuditoriaNota(Table& n)
{
    return sufixoAuditoriaNota(texto(n, "Num_Nota"), texto(n, "Tipo_Nota"), texto(n, "Cod_Clifor"), texto(n, "NomeClifor"),
                               texto(n, "Nat_Oper"), texto(n, "ChaveAcesso"));
}

QString textoAuditoriaVendedor(const QString& antigo, const QString& novo, const QString& sufixo)
{
    return QStringLiteral("Alteração de codigo de vendedor : Vend Original: ") + antigo
           + QStringLiteral(" trocado para vendedor : ") + novo + sufixo;
}

QString textoAuditoriaIe(const QString& antiga, const QString& nova, const QString& sufixo)
{
    return QStringLiteral("Alteração de Insc. Estadual da nota : IE Original: ") + antiga
           + QStringLiteral(" trocada para IE : ") + nova + sufixo;
}

QString textoAuditoriaDescricao(const QString& numNota, const QString& dataEntrada, const QString& numItem,
                                const QString& codReduz, const QString& antiga, const QString& nova)
{
    return QStringLiteral("Alt descr. item NF ") + numNota + QStringLiteral(" de ") + dataEntrada + QStringLiteral(" Item: ")
           + numItem + QStringLiteral(" Codigo: ") + codReduz + QStringLiteral(" DESC. ANTIGA: ") + antiga
           + QStringLiteral(" NOVA DESCR.: ") + nova;
}

bool CorrecoesNota::AjustarVendedor1Click()
{
    Table& n = j_.dm.TNotas;
    if (!temLinha(n) || !j_.l.temPermissao(QStringLiteral("AcessoTrocarCodVendNf"), true))
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma troca de vendedor?")) != Botao::Sim)
        return false;
    PedidoEscolhaUnica pedido;
    pedido.banco = &n.banco();
    pedido.tabela = QStringLiteral("Vendedor");
    pedido.campoCodigo = QStringLiteral("Cod_Vende");
    pedido.campoDescricao = QStringLiteral("NOME_VENDE");
    // Sellers are looked up within the current branch only.
    pedido.camposIguais = {QStringLiteral("Filial")};
    pedido.valoresIguais = {contexto().FilialAtual};
    const QString novo = escolheUm(pedido).value_or(QString()).trimmed();
    bool numero = false;
    const qint64 codigo = novo.toLongLong(&numero);
    // A cancelled lookup, text that isn't a number and code zero all end the command silently,
    // before any lock is taken.
    if (novo.isEmpty() || novo == QLatin1String("0") || !numero || codigo == 0)
        return false;
    // The header's own row by its whole key (type included): a document
    // of another type sharing number, date and client keeps its seller.
    if (!TravaRegistro(n))
        return false;
    marcoGravacaoItem("correcao-travada");
    const QString antigo = texto(n, "Cod_Vend1");
    // Compared as numbers, so a pick of "007" equals a stored 7. Checking under the lock also
    // covers another station having set the same seller meanwhile; Cancel then leaves edit without
    // a post or an audit row.
    if (n[QStringLiteral("Cod_Vend1")].AsInteger() == codigo) {
        n.Cancel();
        return false;
    }
    if (!gravaCorrecao(
            n, [&] { n[QStringLiteral("Cod_Vend1")].SetAsInteger(codigo); },
            [&] { return textoAuditoriaVendedor(antigo, QString::number(codigo), sufixoAuditoriaNota(n)); }, "correcao"))
        return false;
    // Read again from disk, the list kept on the document.
    const QVariantList chave{n[QStringLiteral("Filial")].AsInteger(), n[QStringLiteral("Tipo_Nota")].AsInteger(),
                             n[QStringLiteral("Num_Nota")].AsInteger(), n[QStringLiteral("Cod_Clifor")].AsInteger(),
                             n[QStringLiteral("DT_ENTRADA")].AsDate()};
    // Refresh can move the cursor, so the key was taken from the posted row beforehand and is used
    // to go back to it.
    n.Refresh();
    n.Locate(QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor;DT_ENTRADA"), chave);
    dialogos().informa(QStringLiteral("Vendedor alterado...!"));
    return true;
}

bool CorrecoesNota::AjustarInscEstadualdoClienteFornecedordestaNota1Click()
{
    Table& n = j_.dm.TNotas;
    if (!temLinha(n) || !j_.l.temPermissao(QStringLiteral("AcessoAltNfIe"), true))
        return false;
    if (dialogos().confirma(QStringLiteral("Deseja alterar a Inscrição Estadual desta nota fiscal?")) != Botao::Sim)
        return false;
    // Serves only as the box's suggestion and for the first comparison; the value that goes to the
    // audit row is read again under the lock.
    const QString atual = n[QStringLiteral("Insc_Est")].AsString();
    // A cancelled box gives the offered value back, as the original did.
    const QString nova = dialogos()
                             .entrada(QStringLiteral("Informe nova IE"), QStringLiteral("Insc. Est.:"), atual, false)
                             .value_or(atual)
                             .left(16);
    // The answer is cut to 16 characters, so the stored value is cut the same way for the
    // comparison. If 18 characters are stored and the box is cancelled, the answer holds the first
    // 16 and still counts as unchanged. An emptied box differs from a filled field and goes on as
    // a new value.
    if (nova == atual.left(16) || nova == atual) {
        dialogos().informa(QStringLiteral("Você informou a mesma IE, nada foi alterado!"));
        return false;
    }
    if (!TravaRegistro(n))
        return false;
    marcoGravacaoItem("correcao-travada");
    const QString antiga = n[QStringLiteral("Insc_Est")].AsString();
    // Another station may have saved this same value while the box was open; then there is nothing
    // to post or audit.
    if (antiga == nova) {
        n.Cancel();
        return false;
    }
    return gravaCorrecao(
        n, [&] { n[QStringLiteral("Insc_Est")].SetAsString(nova); },
        [&] { return textoAuditoriaIe(antiga, nova, sufixoAuditoriaNota(n)); }, "correcao");
}

bool CorrecoesNota::PopAjustarNotadeImportacaoClick()
{
    Table& n = j_.dm.TNotas;
    // Only documents whose operation code starts with 3 get through: "3102" passes, "5102"
    // doesn't. The right is asked last, so other documents stop before that check.
    if (!temLinha(n) || !n[QStringLiteral("Nat_Oper")].AsString().startsWith(QLatin1Char('3'))
        || !j_.l.temPermissao(QStringLiteral("AcessoAltNfImportAjuste"), true))
        return false;
    // The totals as read under the dialog's lock, for the audit row
    // written with the post.
    QString antes[std::size(CamposAjusteImportacao)];
    // Column 0 of CamposAjusteImportacao is the field name and column 1 the label used in the log.
    // Both arrays are sized and filled from that table, so a field added there enters the before
    // and after values without changes here.
    const auto valores = [&](QString* saida) {
        for (size_t k = 0; k < std::size(CamposAjusteImportacao); ++k)
            saida[k] = FormatFloat(QStringLiteral("0.00"), leMoeda(n[QLatin1String(CamposAjusteImportacao[k][0])]).paraDouble());
    };
    // The first callback fills antes and the second pairs it with the values then in the row,
    // giving "label: old -> new" for every field, changed or not. Both capture local variables by
    // reference, so they must not be kept beyond this call.
    return AjustaValoresImportacao(
        n, [&] { valores(antes); },
        [&] {
            QString depois[std::size(CamposAjusteImportacao)];
            // Must run before the loop below, and after the new values have been set in the row.
            valores(depois);
            QString log = QStringLiteral("Ajuste de valores de nota de importação :");
            for (size_t k = 0; k < std::size(CamposAjusteImportacao); ++k)
                log += QLatin1Char(' ') + QString::fromUtf8(CamposAjusteImportacao[k][1]) + QStringLiteral(": ") + antes[k]
                       + QStringLiteral(" -> ") + depois[k];
            marcoGravacaoItem("correcao");
            gravaAuditoria(log + sufixoAuditoriaNota(n));
        });
}

bool CorrecoesNota::AlterarDescriodoItem1Click()
{
    Table& i = j_.dm.TNotai;
    if (!temLinha(i) || !j_.l.temPermissao(QStringLiteral("AcessoAltDescItemViaSubMenu"), true))
        return false;
    const QString atual = i[QStringLiteral("DESCR_PROD")].AsString();
    const QString nova = dialogos()
                             .entrada(QStringLiteral("Digite nova descrição"), QStringLiteral("Descrição:"), atual, false)
                             .value_or(QString())
                             .left(60);
    // Cancelling gives an empty string here, so a description can't be blanked through this
    // command. The answer was already cut to 60 characters, and the confirmation shows that cut
    // text.
    if (nova.isEmpty() || nova == atual)
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma alteração da descrição deste item?\r\rDescr. Original: ") + atual
                            + QStringLiteral("\r\rNova Descrição : ") + nova)
        != Botao::Sim)
        return false;
    // The lock is taken only after both dialogs are answered, so the item isn't held while the
    // user types.
    if (!TravaRegistro(i))
        return false;
    marcoGravacaoItem("correcao-travada");
    // Read under the lock: the text another station left is the old one.
    const QString antiga = i[QStringLiteral("DESCR_PROD")].AsString();
    // Compares with the text read under the lock, since the one shown in the box may be out of
    // date by now.
    if (antiga == nova) {
        i.Cancel();
        return false;
    }
    // The audit text identifies the item by fields of the item row itself, not of the header, and
    // takes both descriptions from the captured strings.
    return gravaCorrecao(
        i, [&] { i[QStringLiteral("DESCR_PROD")].SetAsString(nova); },
        [&] {
            return textoAuditoriaDescricao(texto(i, "Num_Nota"), texto(i, "DT_ENTRADA"), texto(i, "Num_Item"),
                                           texto(i, "Cod_Reduz"), antiga, nova);
        },
        "correcao");
}

} // namespace krav
