/*
 * Carries order lines into an invoice as labour items. A pass first puts the order's seller on the
 * invoice header when asked, then takes the lines one at a time. Each line is computed completely
 * in memory from a template the labour editor prepares, its order rows are locked, and one
 * transaction then writes the items and consumes the order balances. Nothing is written for a line
 * before its locks are held, so a skipped line leaves no trace. The numbers of the written items
 * gather in itensGravados, which each pass clears first.
 */
#include "invoicing/mao_de_obra/transferencia_mao_de_obra.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/mao_de_obra/mao_de_obra_itens.h"
#include "invoicing/tela/movfatura_logica.h"
#include "services/falha_gravacao.h"

#include <memory>
#include <vector>

namespace krav {

namespace {

const QString kGrade = QStringLiteral("GRADE");

// Both helpers turn the field name to upper case, so "Num_Item" and "NUM_ITEM" reach the same
// entry. An absent field gives an invalid QVariant, which reads as 0 or as empty text.
QVariant de(const QVariantMap& m, const char* campo) { return m.value(QString::fromLatin1(campo).toUpper()); }
void poe(QVariantMap& m, const char* campo, const QVariant& v) { m.insert(QString::fromLatin1(campo).toUpper(), v); }

double r4(double v) { return ArredondaAbnt(4, v); }

/// The template's taxes: zero on every row of a line but the last.
const char* const kImpostos[] = {"BT_ICMS", "BI_ICMS", "BT_IPI", "BI_IPI", "BO_IPI", "VLR_IPI", "VLR_CREIPI", "VLR_ICMS"};

// One item ready to write, kept with the order row and quantity it uses up, so that the write loop
// needs no further lookups.
struct LinhaMaoDeObra {
    QVariantMap item;
    QVariantList chaveOrdem; ///< the order size row it consumes
    double quantidade = 0;
};

} // namespace

TransferenciaMaoDeObra::TransferenciaMaoDeObra(MaoDeObraItens& editor, MovFaturaLogica& logica) : editor_(editor), logica_(logica) {}

void TransferenciaMaoDeObra::executa(const PassagemPedido& p)
{
    itensGravados.clear();
    Table& notas = logica_.moduloMovimento().TNotas;
    if (p.gravaVendedor) {
        const QVariant vendedor = de(p.pedido, "COD_VEND1");
        // A header already open for editing only gets the field set, and posting it stays with
        // whoever opened it. Otherwise the row is updated directly by its full five-column key.
        if (notas.State() == dsEdit || notas.State() == dsInsert)
            notas[QStringLiteral("Cod_Vend1")].SetValue(vendedor);
        else
            try {
                notas.banco().executa(QStringLiteral("UPDATE Notas SET Cod_Vend1 = ? WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                                     "Cod_Clifor = ? AND DT_ENTRADA = ?"),
                                      {vendedor, notas[QStringLiteral("Filial")].Value(), notas[QStringLiteral("Num_Nota")].Value(),
                                       notas[QStringLiteral("Tipo_Nota")].Value(), notas[QStringLiteral("Cod_Clifor")].Value(),
                                       notas.banco().paraMotor(QVariant(notas[QStringLiteral("DT_ENTRADA")].AsDate()), TipoCampo::Date)});
            } catch (const std::exception& e) {
                // A failure here is shown but does not stop the pass; the lines below are still
                // transferred.
                mostraFalhaGravacao(QStringLiteral("Notas"), e);
            }
    }
    // In "PEDIDO" a skipped or failed line does not hold back the ones after it. In the other
    // modes the first line not written ends the loop.
    for (const LinhaPedido& l : p.linhas)
        if (transfereLinha(p, l) != ResultadoLinhaPedido::Gravada && p.modo != QLatin1String("PEDIDO"))
            break;
    // Runs once per pass, also when the loop broke off early.
    editor_.btnCancelarClick();
}

ResultadoLinhaPedido TransferenciaMaoDeObra::transfereLinha(const PassagemPedido& p, const LinhaPedido& linha)
{
    using R = ResultadoLinhaPedido;
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    const bool grade = p.modo == kGrade;
    Banco& b = editor_.banco();
    const LinhaPedido& pedido = p.pedido;
    const int sequencia = de(linha, "SEQUENCIA").toInt();
    const std::vector<LinhaPedido> ordem = linhasDaOrdem(b, pedido, sequencia);
    if (ordem.empty())
        return R::Pulada;
    const LinhaPedido& primeira = ordem.front();
    // Produced less delivered and cancelled, taken from the first size row alone: 100 produced, 30
    // delivered and 10 cancelled leave 60.
    const double producao =
        de(primeira, "QT_PRODUCAO").toDouble() - (de(primeira, "QT_ENTREGE").toDouble() + de(primeira, "QT_CANCELA").toDouble());
    if (fat == 95 && producao <= 0) {
        dialogos().mostra(QStringLiteral("Item: %1 com produção zerada").arg(sequencia));
        return R::Pulada;
    }

    // the template, prepared by the editor's own inclusion
    editor_.btnIncluirClick(true);
    // A copy, so the changes made below for this order line do not reach the editor's own item.
    QVariantMap modelo = editor_.item;
    const QVariantMap extensao = editor_.extensao;
    // Read once for all the size rows. When the product has no row, Per_Comis2 and Lista3 stay as
    // the template has them.
    const std::vector<LinhaPedido> produto = leLinhasPedido(
        b, {QStringLiteral("SELECT PER_COMIS1, LISTA3 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"), {ctx.FilialAtual, de(linha, "COD_REDUZ")}});
    for (const char* c : {"Cod_Reduz", "Preco_Unit", "Vlr_Descit", "Cod_Deposi", "Cod_CCusto", "Formula", "Unid_Pad"})
        poe(modelo, c, de(linha, c));
    poe(modelo, "Descr_Prod", p.descricao.trimmed().isEmpty() ? de(linha, "DESCR_PROD") : QVariant(p.descricao));
    poe(modelo, "Cod_Vend2", de(pedido, "COD_VEND2"));
    poe(modelo, "Descit_pv", de(linha, "DES_PR_VLR"));
    const double quantidade = grade ? p.totalGrade.paraDouble() : fat == 95 ? r4(producao) : de(linha, "SALDO").toDouble();
    // The template's taxes are set aside here because the row loop zeroes them in every copy; the
    // last row gets them back after the locks.
    QVariantMap impostos;
    for (const char* c : kImpostos)
        poe(impostos, c, de(modelo, c).toDouble());

    struct Origem {
        int numItem;
        QString tamanho;
        double quantidade;
    };
    std::vector<Origem> origens;
    if (grade) {
        // A grid row counts only when both its item and its quantity are filled in; quantities are
        // read as whole numbers.
        for (const LinhaGradePedido& g : p.grade)
            if (!g.item.trimmed().isEmpty() && !g.quantidade.trimmed().isEmpty())
                origens.push_back({g.item.trimmed().toInt(), g.tamanho, double(g.quantidade.trimmed().toInt())});
    } else {
        // Size rows with nothing left to deliver would only give empty items.
        for (const LinhaPedido& o : ordem)
            if (de(o, "SALDO").toDouble() != 0)
                origens.push_back({de(o, "NUM_ITEM").toInt(), de(o, "TAMANHO").toString(), fat == 95 ? r4(quantidade) : de(o, "SALDO").toDouble()});
    }
    // Also guarantees that linhas.back() below has a row to work on.
    if (origens.empty())
        return R::Pulada;

    // the rows; their order size rows are locked together
    std::vector<LinhaMaoDeObra> linhas;
    Table ordens(QStringLiteral("Pdcpi"), &b);
    TravasLinhaPedido travas(b);
    // Numbering continues from the template: with Num_Item 7 and three size rows the items become
    // 7, 8 and 9.
    int numItem = de(modelo, "Num_Item").toInt();
    for (const Origem& o : origens) {
        LinhaMaoDeObra l;
        l.item = modelo;
        poe(l.item, "Num_Item", numItem++);
        poe(l.item, "Tamanho", o.tamanho);
        poe(l.item, "Quantidade", o.quantidade);
        for (const char* c : kImpostos)
            poe(l.item, c, 0.0);
        poe(l.item, "BO_ICMS", 0.0);
        poe(l.item, "Ord_Compra", de(pedido, "NUM_PDCP"));
        poe(l.item, "It_OrdComp", o.numItem);
        if (!produto.empty()) {
            poe(l.item, "Per_Comis2", de(produto.front(), "PER_COMIS1"));
            poe(l.item, "Lista3", de(produto.front(), "LISTA3"));
        }
        // Grid items carry no unit discount, and the second seller and formula are taken out of
        // the map altogether instead of being set to empty.
        if (grade) {
            poe(l.item, "Vlr_Descit", 0.0);
            for (const char* c : {"Cod_Vend2", "Formula"})
                l.item.remove(QString::fromLatin1(c).toUpper());
        } else {
            poe(l.item, "TipoPreco", QStringLiteral("G"));
        }
        l.quantidade = o.quantidade;
        // The order kind follows the labour CFOP: sales above 5000.
        const QString sistema = de(l.item, "Nat_Oper").toInt() > 5000 ? QStringLiteral("0") : QStringLiteral("1");
        // The last part is the size row's own number, the same one stored in It_OrdComp, so the
        // item and the balance it consumes point to one order row.
        l.chaveOrdem = {ctx.FilialAtual, sistema, de(pedido, "NUM_PDCP"), de(pedido, "COD_CLIFOR"), o.numItem};
        travas.pede(ordens, l.chaveOrdem);
        linhas.push_back(std::move(l));
    }
    // The locks are all requested before this single attempt. Without them the line counts as
    // skipped, and no transaction has been started.
    if (!travas.trava())
        return R::Pulada;
    // With three rows and a template VLR_ICMS of 12.00 the items carry 0, 0 and 12.00, so the
    // line's sum stays right. A single row is also the last and gets the full amount.
    QVariantMap& ultimo = linhas.back().item;
    for (auto it = impostos.begin(); it != impostos.end(); ++it)
        ultimo.insert(it.key(), it.value());
    poe(ultimo, "BO_ICMS", 1.00); // the editor's closing values it
    poe(ultimo, "TipoPreco", QStringLiteral("T"));

    Table& notas = logica_.moduloMovimento().TNotas;
    try {
        travas.iniciaEscrita();
        for (LinhaMaoDeObra& l : linhas) {
            editor_.gravaItem(b, l.item, extensao);
            // Item and balance change in the same transaction, so an item cannot stay without its
            // consumption. Only installation 75 passes the unit price along.
            consomeLinhaPedido(b, l.chaveOrdem, l.quantidade, grade, notas[QStringLiteral("Num_Nota")].Value(),
                               notas[QStringLiteral("DT_ENTRADA")].Value(), fat == 75 ? std::optional(de(l.item, "Preco_Unit")) : std::nullopt);
        }
        travas.confirma();
    } catch (const std::exception& e) {
        travas.libera();
        mostraFalhaGravacao(QStringLiteral("Notai"), e);
        return R::Falhou;
    }
    // Reached only after the commit, so a failed line adds no numbers to the list.
    for (const LinhaMaoDeObra& l : linhas)
        itensGravados << de(l.item, "Num_Item").toInt();
    return R::Gravada;
}

} // namespace krav
