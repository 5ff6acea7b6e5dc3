/*
 * Builds SQL text with its bound values for a client's orders, and works out grid totals and
 * seller matches in memory. The builders run nothing: the caller executes what they return. An
 * order picked from the list supplies the ChavePedido that narrows Pdcpi to its lines, and a
 * line's Sequencia narrows it again to size rows. No state is kept between calls.
 */
#include "invoicing/pedidos/pedidos_abertos.h"

#include "core/formato.h"
#include "data/banco.h"

namespace krav {

ConsultaPedidos consultaListaPedidos(Banco& b, const FiltroPedidos& f)
{
    ConsultaPedidos c;
    c.sql = QStringLiteral("SELECT FILIAL, SISTEMA, COD_CLIFOR, NUM_PDCP, DT_INIENT, TIPO, EST_HIST, VLR_PDCP, DESP_FINANC, "
                           "COD_VEND2, ORDCOMPCLI, COD_VEND1, DT_EMISSAO, TR_CODIGO, VCT_CODIGO, NAT_OPER, COMPLNATOP, "
                           "EndEntrega, OBSER1, OBSER2, FRT_CIFFOB FROM Pdcps WHERE FILIAL = ? AND COD_CLIFOR = ? AND "
                           "(SITUACAO < '3' OR SITUACAO = '4')");
    c.valores = {f.filial, f.codClifor};
    // Setting mostrarTodos drops both the EST_HIST and the year condition; elsewhere than 95 it
    // changes nothing.
    if (f.fatModNf == 95 && !f.mostrarTodos) {
        // Orders of the years after 2005, as a range the index can use.
        c.sql += QStringLiteral(" AND (EST_HIST = 51 OR EST_HIST = 61) AND DT_EMISSAO >= ?");
        c.valores << b.paraMotor(QDate(2006, 1, 1), TipoCampo::Date);
    }
    // Added on top of the range above, so for 95 a date in 2005 finds no order unless mostrarTodos
    // is set.
    if (f.dataEmissao.isValid()) {
        c.sql += QStringLiteral(" AND DT_EMISSAO = ?");
        c.valores << b.paraMotor(f.dataEmissao, TipoCampo::Date);
    }
    c.sql += f.ordemLista == 2 ? QStringLiteral(" ORDER BY ORDCOMPCLI, DT_INIENT") : QStringLiteral(" ORDER BY NUM_PDCP, DT_INIENT");
    return c;
}

ConsultaPedidos consultaLinhasPedido(const ChavePedido& k, int fatModNf, bool saldoNegativo)
{
    // One text serves as select list and GROUP BY, so a column added here also splits the sums.
    // Saldo is tested per row before summing: rows of 5 and -2 give 5 by default, 3 with
    // saldoNegativo.
    QString grupo = QStringLiteral("Filial, Sistema, Num_Pdcp, Cod_Clifor, Sequencia, Cod_Reduz, Descr_Prod, Preco_Unit, Vlr_Descit, "
                                   "Des_pr_vlr, Cod_Deposi, Cod_CCusto, Formula, Unid_Pad, Per_Comis1, PercDescPreco, Lista2, "
                                   "DifIcms, Cod_Embal, Qtd_Pecas, Per_Comis2, UnidPreco, Fabrica, CalcIcmIpi, Largura2, "
                                   "Quantid2, Lote");
    // The match includes the leading space and the comma, which keeps the list well formed;
    // respelling the column above would make this remove nothing.
    if (fatModNf == 172)
        grupo.remove(QStringLiteral(" Preco_Unit,"));
    // The order's branch and kind bind the lines too: an order number and
    // client alone can name orders of two kinds.
    return {QStringLiteral("SELECT ") + grupo + QStringLiteral(", SUM(Saldo) AS Saldo FROM Pdcpi WHERE Filial = ? AND Sistema = ? "
                                                              "AND Num_Pdcp = ? AND Cod_Clifor = ? AND Saldo ") +
                (saldoNegativo ? QStringLiteral("<> 0") : QStringLiteral("> 0")) + QStringLiteral(" GROUP BY ") +
                grupo + (fatModNf == 172 ? QStringLiteral(" ORDER BY Sequencia") : QStringLiteral(" ORDER BY Sequencia, Preco_Unit")),
            {k.filial, k.sistema, k.numPdcp, k.codClifor}};
}

ConsultaPedidos consultaGradeLinha(const ChavePedido& k, int sequencia)
{
    return {QStringLiteral("SELECT Num_Pdcp, Num_Item, Sequencia, Tamanho, Saldo, Preco_Unit, Cod_Reduz, Cod_Clifor, Cod_Embal, "
                           "Qtd_Pecas, Per_Comis1, Per_Comis2, Largura2, Quantid2, Lote FROM Pdcpi WHERE Filial = ? AND "
                           "Sistema = ? AND Num_Pdcp = ? AND Cod_Clifor = ? AND Sequencia = ? ORDER BY Num_Item"),
            {k.filial, k.sistema, k.numPdcp, k.codClifor, sequencia}};
}

std::optional<TotaisGradePedido> totaisGradePedido(const GradePedido& g, Moeda preco)
{
    TotaisGradePedido t;
    for (const LinhaGradePedido& l : g) {
        // Skipped before parsing, so bad text in a row without an item does not void the totals.
        if (l.item.trimmed().isEmpty() || l.quantidade.trimmed().isEmpty())
            continue;
        try {
            t.quantidade += StrToCurr(l.quantidade.trimmed());
        } catch (const ErroConversao&) {
            return std::nullopt;
        }
    }
    // Quantities are summed first, then priced once: 2 and 3 at 1.50 give 7.50.
    t.valor = Format(QStringLiteral("%10.2n"), {t.quantidade * preco});
    return t;
}

bool vendedorDoPedidoAceito(int vendedorPedido, int vendedor, int fatModNf)
{
    // With 12 already brought in, seller 15 is refused except under 8 or 176.
    return fatModNf == 8 || fatModNf == 176 || vendedorPedido == 0 || vendedorPedido == vendedor;
}

} // namespace krav
