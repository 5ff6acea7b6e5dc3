// The consult listing: its page byte for byte (with a size grid of two
// sizes), the 130-row page of installation 209, nothing printed when the
// preview is closed; and the selector of the forms.
#include "core/formato.h"
#include "invoiceprint/consulta_nota.h"
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

#include <QComboBox>

using namespace krav;
using krav::teste::gravaLinha;
using krav::teste::Casa;

namespace {

class ConsultaNota : public teste::ImpressaoNotaFixture {};

TEST_P(ConsultaNota, PaginaComGradeDeTamanhos)
{
    // The amounts agree with the items added below: 2 x 50 + 3 x 50 = 250, and 18% of that is 45.
    cabecalhoNota({{"BT_ICMS", 250.0}, {"VLR_ICMS", 45.0}, {"VLR_NOTA", 250.0}});
    produto(10, "84713012");
    // Size 40 goes in before 38 on purpose: the grid must order its columns by size but its rows
    // by item.
    item(1, 10, 2, 50, {}, {{"TAMANHO", "40"}, {"Ord_Compra", 12}, {"It_OrdComp", 1}});
    item(2, 10, 3, 50, {}, {{"TAMANHO", "38"}, {"Ord_Compra", 12}, {"It_OrdComp", 2}});
    duplicata("4567/1", QDate(2023, 9, 15), 1000);

    // Both passes expect the same texts at the same places; only the page's height differs, 130
    // rows for 209 and 66 for 1.
    for (int fat : {1, 209}) {
        SCOPED_TRACE(fat);
        contexto().FatModNf = fat;
        // Without this the second pass could compare the page left by the first.
        QFile::remove(caminho("saida.prn"));
        // Rejecting TfoTipoImpr does not stop the print, since the page is still compared below.
        roteiro.dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; })
            .dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        ImprimeNotaConsulta(entrada(), motor);
        EXPECT_EQ(roteiro.pendentes(), 0);

        Pagina p(fat == 209 ? 130 : 66, 136);
        p.poe(1, 3, "\x0F").poe(4, 1, "Nota Fiscal Nro :0004567").poe(4, 50, "Saida: XX");
        p.poe(8, 1, "Natureza Operacao:").poe(8, 20, "VENDA DE MERCADORIA").poe(8, 50, "5102").poe(8, 54, ".");
        p.poe(11, 1, "CLIENTE").poe(12, 1, "Nome..:CLIENTE TESTE LTDA").poe(12, 50, "Codigo:123");
        p.poe(12, 80, "CGC:12345678000199").poe(12, 110, "Data:15/08/2023");
        p.poe(14, 1, "Ender.:RUA DAS FLORES,45").poe(14, 50, "Bairro:CENTRO").poe(14, 80, "Cep:01001000");
        p.poe(16, 1, "Cidade: SAO PAULO").poe(16, 50, "Fone..: ").poe(16, 60, "33334444").poe(16, 72, "UF:SP");
        p.poe(16, 80, "I.E: 110042490114");
        p.poe(19, 1, "DUPLICATAS");
        p.poe(20, 1, "Duplicata     Vencimento      Valor   Duplicata     Vencimento      Valor   Duplicata     Vencimento      Valor   ");
        // The heading has room for three instalments across; the single one seeded fills the first
        // group and leaves the others blank.
        p.poe(21, 1, "4567/1").poe(21, 15, "15/09/23").poe(21, 26, "  1.000,00");
        p.poe(23, 1, "ITENS");
        p.poe(24, 1, "Codigo  Descricao dos Produtos                         C.F  S.T  Unid.  Quantidade  Valor Unit  valor Total  % ICMS % IPI  Valor IPI ");
        const char* qtd[] = {"     2,00", "     3,00"};
        const char* total[] = {"      100,00", "      150,00"};
        // Both rows show the same product and differ only in quantity and total: 2 x 50 = 100 on
        // row 26, 3 x 50 = 150 on row 27. The "01" at column 57 is the key to the fiscal class
        // spelled out on row 53, listed once although two items use it.
        for (int k = 0; k < 2; ++k) {
            const int l = 26 + k;
            p.poe(l, 1, "000010").poe(l, 9, "PRODUTO 10").poe(l, 57, "01").poe(l, 62, "000").poe(l, 66, "UN");
            p.poe(l, 74, qtd[k]).poe(l, 85, "    50,000").poe(l, 96, total[k]).poe(l, 114, "18").poe(l, 120, "00");
            p.poe(l, 127, "  0,00");
        }
        // Border, separator and the pieces put by vazia are each 35 characters wide in all, from
        // column 13 to 47, so a change to one column's width has to be made in every one of them.
        const QString borda = "+" + QString(33, '-') + "+";
        const QString separador = "|-----------|----|----|------|----|";
        auto vazia = [&](int l) { p.poe(l, 13, "|        |  |").poe(l, 26, "    |").poe(l, 31, "    |").poe(l, 36, "      |    |"); };
        p.poe(30, 13, borda).poe(31, 13, "|Grade      |").poe(31, 26, "  38|").poe(31, 31, "  40|").poe(31, 36, "Pedido|Item|");
        p.poe(32, 13, separador);
        vazia(33);
        // Item 1 has size 40, so its quantity 2 goes under the second size column, at 31; item 2
        // has size 38 and its 3 goes under the first, at 26. The values cover columns vazia has
        // already put, so they come after it.
        p.poe(33, 13, " Item/Qtd ").poe(33, 23, "01 ").poe(33, 36, "000012 ").poe(33, 45, "01 ").poe(33, 31, "   2 ");
        p.poe(34, 13, separador);
        vazia(35);
        p.poe(35, 23, "02 ").poe(35, 36, "000012 ").poe(35, 45, "02 ").poe(35, 26, "   3 ");
        p.poe(36, 13, borda);
        p.poe(41, 1, "TOTAIS").poe(42, 1, "Base de Calculo:      250,00").poe(42, 50, "Valor ICMS.:       45,00");
        p.poe(42, 100, "Valor Produtos:       250,00").poe(44, 1, "Valor Frete....:        0,00");
        p.poe(44, 50, "Valor IPI..:        0,00").poe(44, 100, "Valor Total...:       250,00");
        p.poe(46, 1, "TRANSPORTADORA").poe(47, 1, "Nome   :").poe(47, 50, "Frete por Conta : ").poe(47, 75, "Placa: ");
        p.poe(47, 92, "UF: ").poe(47, 107, "CGC:").poe(49, 1, "Ender:").poe(49, 50, "Cidade: ").poe(49, 92, "UF: ");
        p.poe(49, 107, "I.E: ").poe(51, 1, "Volumes: ").poe(51, 30, "Especie: ").poe(51, 60, "Marca: ");
        p.poe(51, 88, "Numero: ").poe(51, 105, "P.Bruto: ").poe(51, 122, "P.Liquido: ");
        p.poe(53, 1, "Cl.Fiscal: ").poe(53, 12, "01-").poe(53, 15, "84713012");
        EXPECT_EQ(saida(), p.bytes());
    }

    // "Fechar" in the preview: no output opened, nothing written.
    contexto().FatModNf = 1;
    // The loop above left a page in this file, and the check for an empty output would read that
    // one.
    QFile::remove(caminho("saida.prn"));
    roteiro.dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Rejected; });
    ImprimeNotaConsulta(entrada(), motor);
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_TRUE(saida().isEmpty());
}

/// The grid keeps at most 120 entries and 25 sizes; what does not fit is
/// left out (an entry whose size found no column with it), never written
/// past its tables.
TEST(GradeTamanhos, LimitesDasTabelas)
{
    GradeTamanhos muitas;
    for (int k = 1; k <= 130; ++k)
        muitas.adiciona(k, k % 2 ? "P" : "M", 1, 0, 0);
    // The last ten entries are dropped. Sizes are held once each, padded on the left to four
    // characters and sorted, so M comes before P although P was added first.
    EXPECT_EQ(muitas.entradas().size(), 120u);
    EXPECT_EQ(muitas.tamanhos(), (QStringList{"   M", "   P"}));

    GradeTamanhos variadas;
    for (int k = 1; k <= 30; ++k)
        variadas.adiciona(k, QString::number(k), 1, 0, 0);
    // Thirty different sizes ask for more than the 25 columns, so the last five entries go too,
    // long before the limit of 120 entries is reached.
    EXPECT_EQ(variadas.entradas().size(), 25u);
    EXPECT_EQ(variadas.tamanhos().size(), 25);
    // An entry kept without its column would have nowhere to print its quantity.
    for (const EntradaGrade& e : variadas.entradas())
        EXPECT_TRUE(variadas.tamanhos().contains(e.tamanho)) << e.tamanho.toStdString();
}

/// An entry's texts are the listing's patterns ("%2.2d", "%4.4s", "%4d",
/// "%6.6d", "%2.2d") whatever the numbers: negative, wider than the
/// pattern, a size longer than four characters or empty.
TEST(GradeTamanhos, EntradaNosFormatosDaListagem)
{
    struct Caso {
        int item;
        QString tamanho;
        qint64 quantidade;
        int pedido, itemPedido;
    };
    // In these patterns the precision is a minimum of digits for a number but a maximum of
    // characters for a text: 123 stays whole under "%2.2d", while "GGGGG" is cut to "GGGG" and an
    // empty size becomes four blanks.
    const Caso casos[] = {{1, "38", 2, 88, 1},       {123, "GGGGG", 12345, 1234567, 100}, {-3, "", -7, -12, -1},
                          {0, " P", 0, 0, 0}};
    for (const Caso& c : casos) {
        // A new grid for each case keeps front() on the entry just added.
        GradeTamanhos g;
        g.adiciona(c.item, c.tamanho, c.quantidade, c.pedido, c.itemPedido);
        ASSERT_EQ(g.entradas().size(), 1u);
        const EntradaGrade& e = g.entradas().front();
        EXPECT_EQ(e.item, Format("%2.2d", {c.item}));
        EXPECT_EQ(e.tamanho, Format("%4.4s", {c.tamanho}));
        EXPECT_EQ(e.quantidade, Format("%4d", {c.quantidade}));
        EXPECT_EQ(e.pedido, Format("%6.6d", {c.pedido}));
        EXPECT_EQ(e.itemPedido, Format("%2.2d", {c.itemPedido}));
    }
}

/// The model dialog is shown by the first print of the run only; its item
/// index is read whether it was confirmed or not, and binds later prints.
TEST_P(ConsultaNota, SeletorDoFormulario)
{
    roteiro.dialogo("TfoEscolheNota", [](QDialog& d) {
        d.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
        // Qt emits activated only when a user picks an item, so setCurrentIndex alone would not
        // reach a handler of that signal.
        Q_EMIT d.findChild<QComboBox*>("ComboBox1")->activated(1);
        return QDialog::Rejected;
    });
    EXPECT_EQ(EscolhaFormularioNota(), 1);
    // Only one answer was scripted, so this second call has to return the remembered index without
    // opening the dialog.
    EXPECT_EQ(EscolhaFormularioNota(), 1);
    EXPECT_EQ(roteiro.pendentes(), 0);
}

} // namespace

// TEST_P bodies run only through an instantiation, given here for both engines; the GradeTamanhos
// tests are plain ones and run once.
KRAV_NOS_DOIS_MOTORES(ConsultaNota);
