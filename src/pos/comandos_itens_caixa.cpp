/*
 * Supports the till's item entry with decisions kept apart from the window. A typed code is
 * decoded by installation number and mode, then looked up to give the product's text and prices,
 * from which the price rule picks one. Other functions write a chosen size or colour back into the
 * code, gate discounts, and change an item's description together with its audit row. The
 * decoding, price and code-writing rules depend only on their arguments, while the rest work
 * through the shared context, the company database and the dialogs.
 */
#include "pos/comandos_itens_caixa.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "pos/cancelamento_caixa.h"
#include "services/email.h"
#include "services/log_sistema.h"
#include "services/permissoes.h"
#include "services/senhas.h"

#include <QLocale>
#include <QSqlQuery>
#include <algorithm>

namespace krav {

namespace {

bool em(std::initializer_list<int> lista, int v) { return std::find(lista.begin(), lista.end(), v) != lista.end(); }

QString digitos3(int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); }

} // namespace

// The installation may override the mode asked for; elsewhere `modo` decides. For the colour-list
// installations "12345678001042" gives product 12345678, colour "001" and size "042".
ReferenciaCaixa DecodificaReferenciaCaixa(int fatModNf, const QString& texto, QChar modo)
{
    ReferenciaCaixa r;
    const QString t = texto.trimmed();
    QString codigo = t;
    if (em({51, 148, 132, 177, 222, 277}, fatModNf)) {
        codigo = t.size() < 9 ? t : t.left(8);
        if (t.size() > 13) {
            r.cor = t.mid(t.size() - 6, 3);
            r.tamanho = t.right(3);
        }
        modo = QLatin1Char('C');
    } else if (fatModNf == 150) {
        modo = QLatin1Char('C');
        // "2123456" is read as product 1234, and "ABC1234" as a reference. Text of up to 5
        // characters is taken whole as a product code.
        if (t.size() > 5 && !t.startsWith(QLatin1Char('2')))
            modo = QLatin1Char('R');
        else if (t.size() > 5)
            codigo = t.mid(1, 4);
    }
    if (modo == QLatin1Char('R')) {
        r.porReferencia = true;
        r.referencia = t;
        return r;
    }
    bool ok = false;
    // Text that is no number leaves the code at 0 and `valido` false, so callers must look at
    // `valido` before using the code.
    r.codigo = codigo.toLongLong(&ok);
    r.valido = ok;
    return r;
}

std::optional<double> PrecoDoProduto(int fatModNf, double precoItem, double lista1, double lista5, const QDate& dataL5,
                                     const QDate& entrada, int cliente)
{
    // Nothing means the editor's price stays. An installation outside the list with an item
    // already at 5.00 stops here, whatever the list prices are.
    if (!em({51, 148, 40, 132, 177, 277}, fatModNf) && precoItem != 0)
        return std::nullopt;
    const bool consumidor = cliente == 30000 || cliente == 30002 || cliente == 30003;
    // The last day counts: with `dataL5` on 10 March, an entry on the 10th may take `lista5` and
    // one on the 11th takes `lista1`. A product without a date does not qualify.
    const bool vigeLista5 = dataL5.isValid() && entrada <= dataL5;
    if (vigeLista5 && ((fatModNf == 150 && consumidor) || fatModNf == 177))
        return lista5;
    return lista1;
}

bool PrecoSomenteLeitura(int fatModNf) { return em({51, 148, 150, 177}, fatModNf); }

// Empty text, a code that is no number and an unknown product all return with `achado` false and
// prices of 0, so test `achado` before trusting a price.
ProdutoDoCodigo ProdutoDaReferencia(int fatModNf, const QString& texto, QChar modo)
{
    ProdutoDoCodigo p;
    if (texto.trimmed().isEmpty())
        return p;
    const ReferenciaCaixa r = DecodificaReferenciaCaixa(fatModNf, texto, modo);
    // `valido` matters only for a search by code; a reference may hold letters.
    if (!r.porReferencia && !r.valido)
        return p;
    // Only the column name varies in the text; the typed value is bound. The reads below go by
    // position, so the SELECT's column order must stay in step with them.
    const QString sql = QStringLiteral("SELECT NOME1, UNID_PAD, REFERENCIA, LISTA1, QTD_EMB, LISTA5, DATA_L5 FROM Estproma WHERE "
                                       "Filial = ? AND ") +
                        (r.porReferencia ? QStringLiteral("REFERENCIA = ?") : QStringLiteral("Cod_Reduz = ?"));
    QSqlQuery q = bancoEmpresa().executa(sql, {contexto().FilialAtual, r.porReferencia ? QVariant(r.referencia) : QVariant(r.codigo)});
    if (!q.next())
        return p;
    // A fixed Brazilian locale shows 1234.5 as "1.234,50" whatever the station's own settings are.
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    p.achado = true;
    p.lista1 = q.value(3).toDouble();
    p.lista5 = q.value(5).toDouble();
    p.dataL5 = q.value(6).toDate();
    p.informacoes = QStringLiteral("Descrição: ") + q.value(0).toString().trimmed() + QStringLiteral("   UN: ") +
                    q.value(1).toString().trimmed() + QStringLiteral("   Ref: ") + q.value(2).toString().trimmed() +
                    QStringLiteral("   Preço: ") + br.toString(p.lista1, 'f', 2) + QStringLiteral("   Embal: ") +
                    br.toString(q.value(4).toDouble(), 'f', 2);
    return p;
}

// "12345678001042" with size 7 becomes "12345678001007", or "12345678000007" for installation 222.
// At 14 characters the result is long enough for `DecodificaReferenciaCaixa` to read colour and
// size back.
QString ReferenciaComTamanho(int fatModNf, const QString& referencia, int codigoTamanho)
{
    return referencia.left(8) + (fatModNf == 222 ? QStringLiteral("000") : referencia.mid(8, 3)) + digitos3(codigoTamanho);
}

// Replaces the three characters after the product and keeps the size: "12345678001042" with colour
// 5 becomes "12345678005042".
QString ReferenciaComCor(const QString& referencia, int codigoCor)
{
    return referencia.left(8) + digitos3(codigoCor) + referencia.mid(11, 3);
}

bool DescontoItemLiberado(int fatModNf, double desconto, bool editorHabilitado, const std::function<bool(int)>& autoriza)
{
    // Installations outside the rule and a discount of zero pass without a query or a password.
    if (!(em({51, 148}, fatModNf) || (fatModNf == 177 && editorHabilitado)) || desconto == 0)
        return true;
    Banco& b = bancoEmpresa();
    // The table is optional. Without it, or without an active row for this exact discount, the
    // decision falls to the authorisation below.
    if (b.existeTabela(QStringLiteral("Desconto"))) {
        Contexto& c = contexto();
        const QString sql = QStringLiteral("SELECT 1 FROM Desconto WHERE Desconto = ? AND Ativo = ?");
        c.NomeComponenteConsulta = QStringLiteral("qrDesc");
        c.NomeConsulta = QStringLiteral("qrDesc");
        c.SqlConsulta = sql;
        if (b.escalar(sql, {desconto, true}).isValid())
            return true;
    }
    Contexto& c = contexto();
    // Cleared so that the table and operation of an earlier authorisation are not left beside this
    // discount's text.
    c.TabelaLogSenha.clear();
    c.OperacaoLogSenha.clear();
    c.RegistroLogSenha = QStringLiteral("Desconto: ") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(desconto, 'f', 2);
    // A given `autoriza` takes the place of the password prompt, so callers can supply the answer
    // themselves.
    return autoriza ? autoriza(122) : AutorizaSenhaFuncao(122);
}

QString TextoAuditoriaDescricao(int numNota, int codClifor, const QDate& entrada, const QString& antiga, const QString& nova)
{
    return QStringLiteral("Edição de item de nf alteração de descrição |NF ") + QString::number(numNota) +
           QStringLiteral(" |CLIFOR ") + QString::number(codClifor) + QStringLiteral(" |DATA ") +
           entrada.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" Descrição alterada de ***") + antiga +
           QStringLiteral("*** PARA***") + nova;
}

// False covers a missing right, a missing item, a cancelled or unchanged text and a failed write;
// only the last of these shows an error.
bool AlteraDescricaoItem(const VendaCaixa& v, int numItem)
{
    Contexto& c = contexto();
    if (c.LoginExterno && c.UsuarioLogado && !TemPermissaoAtual(QStringLiteral("AcessoAltDescItFCX")))
        return false;
    Banco& b = bancoEmpresa();
    // Shared by the read and the update. The values bind by position, so their order must match
    // the placeholders of `OndeDocumentoNota`, with the item number after them.
    const QVariantList chave = QVariantList{v.filial, v.numNota, v.tipoNota, v.codClifor, b.paraMotor(v.entrada, TipoCampo::Date)};
    const QVariant atual = b.escalar(QStringLiteral("SELECT DESCR_PROD FROM Notai") + OndeDocumentoNota + QStringLiteral(" AND Num_Item = ?"),
                                     chave + QVariantList{numItem});
    if (!atual.isValid())
        return false;
    const QString antiga = atual.toString();
    const std::optional<QString> nova = dialogos().entrada(QString::fromUtf8("Informe Descrição"), QString::fromUtf8("Descrição"), antiga, false);
    // Leaving before the transaction keeps an unchanged description from producing an audit row.
    if (!nova || *nova == antiga)
        return false;
    try {
        Transacao tr(b);
        GravaLogSistema(v.filial, QStringLiteral("foFrenteCaixa"), QStringLiteral("E"), c.UsuarioAtual, QString(),
                        TextoAuditoriaDescricao(v.numNota, v.codClifor, v.entrada, antiga, *nova));
        // The new text is bound first because its placeholder stands in SET, ahead of the key's.
        b.executa(QStringLiteral("UPDATE Notai SET DESCR_PROD = ?") + OndeDocumentoNota + QStringLiteral(" AND Num_Item = ?"),
                  QVariantList{*nova} + chave + QVariantList{numItem});
        tr.confirma();
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Read from the environment at each call. A value of only blanks trims to empty and counts as not
// configured.
QString EmailSuporte() { return qEnvironmentVariable("KRAV_EMAIL_SUPORTE").trimmed(); }

void EnviaLogFinalizacao(QWidget* dono, const QString& logFinalizacao)
{
    // Shown before the address is looked up, so the operator sees the trace even when no mail can
    // go out.
    dialogos().avisa(QStringLiteral("Na tela a seguir envie o log deste erro para TIRVEL!\r\r") + logFinalizacao);
    const QString suporte = EmailSuporte();
    if (suporte.isEmpty()) {
        dialogos().avisa(QString::fromUtf8("O endereço de e-mail do suporte não está configurado (KRAV_EMAIL_SUPORTE): "
                                           "o log não foi enviado."));
        return;
    }
    // The branch's address is read only while its dataset is open; otherwise the request goes on
    // with that field empty.
    const QString emailFilial =
        DMFilial().TFilial.Active() ? DMFilial().TFilial[QStringLiteral("Email")].AsString().trimmed() : QString();
    EnviaEmail(dono, QString(),
               {contexto().DiretorioDados, suporte, QString(), QStringLiteral("Erro cupom fiscal"), emailFilial, QString(), suporte},
               logFinalizacao, QString());
}

} // namespace krav
