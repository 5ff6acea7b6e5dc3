/*
 * Applies the checks and calculations an order item needs, choosing them by the installation
 * number in `FatModNf`. The methods share the data module: `TPdcpi` holds the item being edited,
 * `TPdcps` its order header and `TEstProma` the current product. Results leave as field writes on
 * the open item, as messages through `dialogos()` and as a bool telling the caller whether it may
 * go on. The steps feed one another: the quantity exit fills `Qtd_Pecas`, which the width exit
 * multiplies, and the formula exit selects the product through `l_`, which also supplies the
 * item's action and the password check. Methods that write to the item first test that it is in
 * edit state.
 */
#include "orders/regras_item_pedido.h"
#include "orders/edicao_cursor.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "orders/movpedidos_logica.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_precos.h"
#include "services/registro.h"
#include "registries/nome_clifor.h"

#include <mutex>

namespace krav {

namespace {

using pedidos::emEdicao;

// Trims the value, so callers can compare a padded flag column directly with a one-letter literal.
QString filialCampo(const char* campo) { return DMFilial().TFilial[QString::fromLatin1(campo)].AsString().trimmed(); }

// The formula's product, client and special-price mark, in this order.
const QString kFormulaDoProduto = QStringLiteral(
    "SELECT Cod_Reduz, Cod_Clifor, PrecoEspecial FROM Formula WHERE Filial = ? AND Cod_Reduz = ? AND Formula = ?");
// Keeps the column order of the query above, because `Dbe_Itens_FormulaExit` reads client and
// special-price mark by position (1 and 2) from either result.
const QString kFormula =
    QStringLiteral("SELECT Cod_Reduz, Cod_Clifor, PrecoEspecial FROM Formula WHERE Filial = ? AND Formula = ?");

} // namespace

void registraTabelaPcpcfg()
{
    // The flag lives for the whole process, so any number of callers can ask for the definition
    // and the registration still completes only once.
    static std::once_flag feito;
    std::call_once(feito, [] {
        defineSeAusente(tabelaCompacta(QStringLiteral("Pcpcfg"), QStringLiteral("Filial:SI;Fator1:F"), QStringLiteral("Filial")));
    });
}

// ---- quantity, dimensions ----------------------------------------------------------------------

bool RegrasItemPedido::Dbe_Itens_QuantidadeExit(bool focoEmCancelar)
{
    // References into the shared data module: what is written here is at once what the other rules
    // and the editor read.
    Table& i = dm_.TPdcpi;
    Table& p = dm_.TEstProma;
    if (!emEdicao(i))
        return true;
    const Contexto& c = contexto();
    const int inst = c.FatModNf;
    const bool venda = c.SistemaPedido != QLatin1String("1");
    const bool temProduto = p.Active() && !p.IsEmpty();
    // Installation 144 types pieces in the quantity box when the product has a multiplier. The
    // number moves to `Qtd_Pecas` and the quantity is zeroed; `Dbe_Itens_LarguraExit` then works
    // out the real quantity from the dimensions.
    if (inst == 144 && temProduto && p[QStringLiteral("Multiplicador")].AsFloat() != 0) {
        i[QStringLiteral("Qtd_Pecas")].SetAsFloat(i[QStringLiteral("QUANTIDADE")].AsFloat());
        i[QStringLiteral("QUANTIDADE")].SetAsFloat(0);
    }
    // The remaining rules belong to these five installations. Installation 144 leaves here too,
    // after its pieces were moved.
    if (inst != 95 && inst != 131 && inst != 102 && inst != 10 && inst != 280)
        return true;
    Banco& b = i.banco();
    // 1
    if (filialCampo("BloqSldNeg") == QLatin1String("S") && !focoEmCancelar && venda) {
        // The balance is looked up by month, so only year and month of the day count: 15 March
        // 2024 asks for "202403".
        const QDate dia = hoje ? hoje() : QDate::currentDate();
        const Moeda saldo = SaldoEstoque(dm_.TSldProd, dia.toString(QStringLiteral("yyyyMM")),
                                         int(i[QStringLiteral("Cod_Reduz")].AsInteger()), QString(),
                                         (inst == 10 || inst == 121 || inst == 126) ? 1 : 0);
        // Only a warning: the method goes on and the quantity stays as typed. A quantity equal to
        // the balance passes without a message.
        if (Moeda::deDouble(i[QStringLiteral("QUANTIDADE")].AsFloat()) > saldo)
            dialogos().mostra(QStringLiteral("Produto com saldo insuficiente!"));
    }
    // 2
    tela_.mostraAviso(QString(), 0);
    // 3: litres and the formula's density
    if (i[QStringLiteral("UnidPreco")].AsString().trimmed().toUpper() != QLatin1String("LT"))
        return true;
    // From here on the unit is "LT", so the quantity typed is in litres and has to be converted
    // through the density of the item's formula.
    const QString formula = i[QStringLiteral("Formula")].AsString().trimmed();
    b.garanteTabela(QStringLiteral("Formula"));
    // An unknown formula, or one with an empty density, comes out as 0, which the test below
    // treats as no density.
    const double densidade =
        b.escalar(QStringLiteral("SELECT Densidade FROM Formula WHERE Filial = ? AND Formula = ?"), {c.FilialAtual, formula})
            .toDouble();
    if (densidade != 0) {
        const double litros = i[QStringLiteral("QUANTIDADE")].AsFloat();
        double preco = i[QStringLiteral("PRECO_UNIT")].AsFloat();
        // These two installations price by client: a row for this client, product and formula
        // replaces the item's price as the price per litre. With no row, or an empty price in it,
        // the item's own price is kept.
        if (inst == 102 || inst == 280) {
            b.garanteTabela(QStringLiteral("Precocli"));
            const QVariant cli = b.escalar(
                QStringLiteral("SELECT PRECO FROM Precocli WHERE Filial = ? AND Cod_Clifor = ? AND Cod_Reduz = ? AND "
                               "Formula = ?"),
                {c.FilialAtual, dm_.TPdcps[QStringLiteral("Cod_Clifor")].AsInteger(), i[QStringLiteral("Cod_Reduz")].AsInteger(),
                 formula});
            if (!cli.isNull())
                preco = cli.toDouble();
        }
        // Converts quantity and price together so that the item's total stays the same. With 100
        // litres at 9.00 and density 0.9, the quantity becomes 90 and the price 9 * 100 / 90 = 10,
        // and both pairs give 900. The litres typed are kept in `Qtd_Pecas`.
        const Moeda quantidade = Moeda::deDouble(litros) * Moeda::deDouble(densidade);
        i[QStringLiteral("Qtd_Pecas")].SetAsFloat(litros);
        i[QStringLiteral("QUANTIDADE")].SetAsFloat(quantidade.paraDouble());
        // A zero quantity leaves the unit price alone, since it would be the divisor.
        if (quantidade != Moeda())
            i[QStringLiteral("PRECO_UNIT")].SetAsFloat(
                ArredondaAbnt(4, Moeda::deDouble(preco) * Moeda::deDouble(litros) / quantidade).paraDouble());
    } else if (inst == 102) {
        // Only installation 102 insists on a density and sends the focus back; the others keep
        // quantity and price as typed.
        dialogos().mostra(QStringLiteral("Fórmula sem densidade."));
        return false;
    }
    return true;
}

void RegrasItemPedido::Dbe_Itens_LarguraExit()
{
    Table& i = dm_.TPdcpi;
    Table& p = dm_.TEstProma;
    // Both calculations depend on the item being editable and on a current product; without
    // either, nothing is touched.
    if (!emEdicao(i) || !p.Active() || p.IsEmpty())
        return;
    const int inst = contexto().FatModNf;
    const double largura = i[QStringLiteral("Largura2")].AsFloat();
    // The quantity is the product of five factors, two from the product and three from the item.
    // Multiplier 2, product length 1, width 3, item length 4 and 5 pieces give 2 * 1 * 3 * 4 * 5 =
    // 120. A zero in any of them makes the quantity 0, so it stays 0 until all boxes are filled.
    if (inst == 144 && p[QStringLiteral("Multiplicador")].AsFloat() != 0) {
        i[QStringLiteral("QUANTIDADE")].SetAsFloat(p[QStringLiteral("Multiplicador")].AsFloat()
                                                   * p[QStringLiteral("Comprimento")].AsFloat() * largura
                                                   * i[QStringLiteral("Compriment")].AsFloat()
                                                   * i[QStringLiteral("Qtd_Pecas")].AsFloat());
    }
    // Installation 90 carries the width in the description of items sold by "PC"; a width of zero
    // adds nothing.
    if (inst == 90 && largura > 0 && i[QStringLiteral("Unid_Pad")].AsString().trimmed().toUpper() == QLatin1String("PC")) {
        const QString medida = FormatFloat(QStringLiteral("0.##"), largura) + QStringLiteral(" MM");
        QString d = i[QStringLiteral("DESCR_PROD")].AsString().trimmed();
        // Outside alteration the description has no width yet, so it is appended: "TUBO" with
        // width 50 becomes "TUBO 50 MM".
        if (l_.AcaoItem != QLatin1String("A")) {
            d += QLatin1Char(' ') + medida;
        } else {
            // the text after the last blank found from the fourth-last
            // character backwards is the old width
            const int corte = d.lastIndexOf(QLatin1Char(' '), qMax(0, int(d.size()) - 4));
            // Starting four characters from the end skips the blank before "MM". In "TUBO 50 MM"
            // the search starts at index 6 and finds the blank at 4, so "TUBO " is kept and width
            // 60 gives "TUBO 60 MM". The `qMax` matters because a negative start would count from
            // the end of the string.
            d = (corte >= 0 ? d.left(corte + 1) : QString()) + medida;
        }
        i[QStringLiteral("DESCR_PROD")].SetAsString(d);
    }
}

// ---- formula -----------------------------------------------------------------------------------

void RegrasItemPedido::Dbe_Itens_FormulaEnter()
{
    const int inst = contexto().FatModNf;
    if (inst != 95 && inst != 102)
        return;
    if (dm_.TEstProma.Active())
        TrocaIndiceTabela(dm_.TEstProma, QString());
    // Installation 95 clears the unit price as soon as the box is entered, before a formula has
    // been typed or checked.
    if (inst == 95 && emEdicao(dm_.TPdcpi))
        dm_.TPdcpi[QStringLiteral("PRECO_UNIT")].SetAsFloat(0);
}

// Works in two directions. On installations 95 and 102 the formula decides the product, which is
// located and loaded; elsewhere the product is already chosen and the formula must belong to it.
// An empty formula is accepted in both, and the messages about owner and special price inform
// without blocking.
bool RegrasItemPedido::Dbe_Itens_FormulaExit()
{
    Table& i = dm_.TPdcpi;
    Table& h = dm_.TPdcps;
    const QString formula = i[QStringLiteral("Formula")].AsString().trimmed();
    if (!emEdicao(i) || formula.isEmpty())
        return true;
    const Contexto& c = contexto();
    const int inst = c.FatModNf;
    Banco& b = i.banco();
    b.garanteTabela(QStringLiteral("Formula"));
    const int cliente = int(h[QStringLiteral("Cod_Clifor")].AsInteger());
    // Separates an empty client column from a number. The callers also take 0 as "no owner", so a
    // formula with either is free for every client.
    const auto cliente_ = [&](const QSqlQuery& q) {
        const QVariant v = q.value(1);
        return v.isNull() ? std::optional<int>() : std::optional<int>(v.toInt());
    };
    const auto especial = [&](const QSqlQuery& q) {
        return q.value(2).toString().trimmed().toUpper() == QLatin1String("S");
    };
    if (inst == 95 || inst == 102) {
        QSqlQuery q = b.executa(kFormula, {c.FilialAtual, formula});
        if (!q.next()) {
            dialogos().mostra(QStringLiteral("Formula não cadastrada"));
            return false;
        }
        const int doProduto = q.value(0).toInt();
        Table& p = dm_.TEstProma;
        // `Locate` needs an open table, and the product table may still be closed at this point.
        if (!p.Active())
            p.Open();
        if (!p.Locate(QStringLiteral("Filial;Cod_Reduz"), {c.FilialAtual, doProduto})) {
            dialogos().mostra(QStringLiteral("Produto não cadatstrado"));
            return false;
        }
        // The product table now stands on the formula's product, and this runs the same logic as a
        // product typed by hand. It must come after `Locate`, and the formula has to be written
        // back after it.
        l_.DBEditCodRedChange();
        i[QStringLiteral("Formula")].SetAsString(formula); // product entry empties it
        if (const std::optional<int> dono = cliente_(q); dono && *dono != 0 && *dono != cliente) {
            const QString nome = NomeClifor(b, c.FilialAtual, *dono).trimmed();
            dialogos().mostra(QStringLiteral("Formula desenvolvida para o cliente: %1-%2").arg(*dono).arg(nome));
        }
        if (especial(q))
            dialogos().mostra(QStringLiteral("Formula Com Preco Especial"));
        return true;
    }
    // The product is part of the key here, so a formula registered for another product finds no
    // row and falls through to the explanation below.
    QSqlQuery q = b.executa(kFormulaDoProduto, {c.FilialAtual, i[QStringLiteral("Cod_Reduz")].AsInteger(), formula});
    if (q.next()) {
        if (especial(q))
            dialogos().mostra(QStringLiteral("Formula Com Preco Especial"));
        if (const std::optional<int> dono = cliente_(q); dono && *dono != 0 && *dono != cliente)
            dialogos().mostra(QStringLiteral("Formula não foi desenvolvida para esse cliente"));
        return true;
    }
    // Reached only when the check has failed: this query just finds out which message to show. The
    // outer join keeps the formula's row even when its product is no longer in the product table;
    // the name is then empty.
    QSqlQuery outro = b.executa(
        QStringLiteral("SELECT F.Cod_Reduz, P.NOME1 FROM Formula F LEFT JOIN Estproma P ON P.Filial = F.Filial AND "
                       "P.Cod_Reduz = F.Cod_Reduz WHERE F.Filial = ? AND F.Formula = ?"),
        {c.FilialAtual, formula});
    // The product code is shown with six digits, so 123 appears as 000123.
    if (outro.next())
        dialogos().mostra(QStringLiteral("Esta fórmula está cadastrada para o produto: %1 : %2")
                              .arg(Format(QStringLiteral("%6.6d"), {outro.value(0).toLongLong()}),
                                   outro.value(1).toString().trimmed()));
    else
        dialogos().mostra(QStringLiteral("Formula não cadastrada"));
    return false;
}

// The minimum is built in steps. Component costs in dollars add up to a sum, which is converted,
// raised by 7 percent, multiplied by the branch's factor and reduced by the client's state rate.
// With sum 2, dollar 5, factor 1.5 and rate 18: 10, then 10.70, then 16.05, then 16.05 * 82 / 100
// = 13.161. A price equal to the minimum passes.
bool RegrasItemPedido::ValidaPrecoMinimoFormula()
{
    Table& i = dm_.TPdcpi;
    Table& h = dm_.TPdcps;
    const QString formula = i[QStringLiteral("Formula")].AsString().trimmed();
    if (formula.isEmpty())
        return true;
    const Contexto& c = contexto();
    Banco& b = i.banco();
    // The definitions are registered before the loop below asks for the tables by name.
    registraTabelasPrecos();
    registraTabelaPcpcfg();
    registraTabelasGravacaoNota(); // the rate table
    for (const char* t : {"Formulai", "Valores", "Pcpcfg", "Estado"})
        b.garanteTabela(QString::fromLatin1(t));
    // the components' dollar cost: the product's LISTA6 times its share
    Moeda soma;
    QSqlQuery q = b.executa(QStringLiteral("SELECT I.Percentual, P.LISTA6 FROM Formulai I LEFT JOIN Estproma P ON "
                                           "P.Filial = I.Filial AND P.Cod_Reduz = I.Componente WHERE I.Filial = ? AND "
                                           "I.Formula = ?"),
                            {c.FilialAtual, formula});
    // Each component is rounded to four places before it is added, so the sum can differ slightly
    // from one rounded at the end. A share of 40 with a `LISTA6` of 2.50 adds 1.0000; a component
    // without a product adds 0.
    while (q.next())
        soma += ArredondaAbnt(4, Moeda::deDouble(q.value(1).toDouble()) * Moeda::deDouble(q.value(0).toDouble())
                                     / Moeda::deInteiro(100));
    const QVariant dolar = b.escalar(QStringLiteral("SELECT Valor FROM Valores WHERE Cod_Moeda = '1' AND Data = ?"),
                                     {b.paraMotor(QDate(2003, 12, 12), TipoCampo::Date)});
    if (dolar.isNull()) {
        dialogos().mostra(QStringLiteral("Valor do dolar não cadastrado"));
        return false;
    }
    const Moeda custo = Moeda::deDouble(dolar.toDouble()) * soma;
    const Moeda comImposto = ArredondaAbnt(2, custo * Moeda::deDouble(1.07));
    // A branch without a settings row yields a factor of 0, and with it a minimum of 0.
    const double fator = b.escalar(QStringLiteral("SELECT Fator1 FROM Pcpcfg WHERE Filial = ?"), {c.FilialAtual}).toDouble();
    Moeda minimo = Moeda::deDouble(fator) * comImposto;
    const double icms = b.escalar(QStringLiteral("SELECT E.ICMS_SAI FROM Clifor C JOIN Estado E ON E.ESTADO = C.ESTADO WHERE "
                                                 "C.Filial = ? AND C.Cod_Clifor = ?"),
                                  {c.FilialAtual, h[QStringLiteral("Cod_Clifor")].AsInteger()})
                            .toDouble();
    // A missing client or state reads as rate 0 and takes the other branch, where the minimum
    // becomes 0 and no price from zero up is refused.
    if (icms > 0)
        minimo = minimo * (Moeda::deInteiro(100) - Moeda::deDouble(icms)) / Moeda::deInteiro(100);
    else
        minimo = Moeda();
    if (h[QStringLiteral("Est_Hist")].AsInteger() == 61)
        minimo = minimo * Moeda::deDouble(0.88);
    minimo = ArredondaAbnt(4, minimo);
    // `minimo` was rounded to four places just above, the same precision the density rule uses
    // when it writes `PRECO_UNIT`.
    if (Moeda::deDouble(i[QStringLiteral("PRECO_UNIT")].AsFloat()) < minimo) {
        dialogos().mostra(QStringLiteral("Preço inferior ao mínimo...!"));
        return false;
    }
    return true;
}

void RegrasItemPedido::TabSheet3Show()
{
    Table& h = dm_.TPdcps;
    const int inst = contexto().FatModNf;
    // The message does not stop the tab from being shown, and the rewrite below is decided
    // independently of it.
    if ((inst == 86 || inst == 129 || inst == 239) && h[QStringLiteral("Vct_Codigo")].AsInteger() == 0)
        dialogos().mostra(QStringLiteral("O Campo Condicoes de Pagamento Esta Vazio"));
    if (l_.AcaoPedido != QLatin1String("C") || (inst != 95 && inst != 102))
        return;
    Banco& b = h.banco();
    // one statement over the order's items, their rows read again after
    b.executa(QStringLiteral("UPDATE Pdcpi SET DESCR_PRO3 = (SELECT CASE WHEN TRIM(COALESCE(P.NOME3, '')) <> '' THEN P.NOME3 "
                             "ELSE P.NOME1 END FROM Estproma P WHERE P.Filial = Pdcpi.Filial AND P.Cod_Reduz = Pdcpi.Cod_Reduz) "
                             "WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ? AND EXISTS (SELECT 1 FROM "
                             "Estproma P WHERE P.Filial = Pdcpi.Filial AND P.Cod_Reduz = Pdcpi.Cod_Reduz)"),
              {h[QStringLiteral("Filial")].Value(), h[QStringLiteral("SISTEMA")].Value(), h[QStringLiteral("Num_PdCp")].Value(),
               h[QStringLiteral("Cod_Clifor")].Value()});
    // The statement went straight to the database, so an open item table would go on showing the
    // old descriptions without this. The `EXISTS` in it leaves items without a product as they are
    // instead of setting their description to null.
    if (dm_.TPdcpi.Active())
        dm_.TPdcpi.Refresh();
}

// ---- the editor's commands ---------------------------------------------------------------------

bool RegrasItemPedido::Button4Click()
{
    // With no password callback connected the command is refused, not let through.
    if (!l_.autorizaSenha || !l_.autorizaSenha(104))
        return false;
    // An unset dialog is skipped and the result is still true: it reports the password, not what
    // was done in the dialog.
    if (dialogoDescontoEspecial)
        dialogoDescontoEspecial();
    return true;
}

bool RegrasItemPedido::btnAlteraDescrProdClick()
{
    Table& i = dm_.TPdcpi;
    if (!emEdicao(i) || !l_.autorizaSenha || !l_.autorizaSenha(105))
        return false;
    // No value means the user cancelled, and the item keeps its description.
    const std::optional<QString> nova = dialogos().entrada(QStringLiteral("Alteração da Descrição do Produto"), QStringLiteral("Descrição:"),
                                                           i[QStringLiteral("DESCR_PROD")].AsString().trimmed(), false);
    if (!nova)
        return false;
    // Longer text is cut to its first 60 characters.
    i[QStringLiteral("DESCR_PROD")].SetAsString(nova->left(60));
    return true;
}

Moeda RegrasItemPedido::Button2Click()
{
    Table& p = dm_.TEstProma;
    // The product comes from the product table and not from the item, so with no current product
    // the answer is a zero balance.
    if (!p.Active() || p.IsEmpty())
        return {};
    const int inst = contexto().FatModNf;
    const QDate dia = hoje ? hoje() : QDate::currentDate();
    return SaldoEstoque(dm_.TSldProd, dia.toString(QStringLiteral("yyyyMM")), int(p[QStringLiteral("Cod_Reduz")].AsInteger()),
                        QString(), (inst == 10 || inst == 121 || inst == 126) ? 1 : 0);
}

std::optional<QString> RegrasItemPedido::edContabilChange(const QString& texto)
{
    Table& i = dm_.TPdcpi;
    bool ok = false;
    const int codigo = texto.trimmed().toInt(&ok);
    // These tests come before the query, so partial or non-numeric text such as "12a" never
    // reaches the database.
    if (!ok || l_.AcaoItem == QLatin1String("A") || !emEdicao(i))
        return std::nullopt;
    Banco& b = i.banco();
    b.garanteTabela(QStringLiteral("Contas"));
    QSqlQuery q =
        b.executa(QStringLiteral("SELECT Nome FROM Contas WHERE Filial = ? AND Cod_Reduz = ?"), {contexto().FilialAtual, codigo});
    if (!q.next())
        return std::nullopt;
    // Written only once the account was found; an unknown code leaves the field with its previous
    // value, and the caller gets no name.
    i[QStringLiteral("Cod_Contab")].SetAsInteger(codigo);
    return q.value(0).toString().trimmed();
}

} // namespace krav
