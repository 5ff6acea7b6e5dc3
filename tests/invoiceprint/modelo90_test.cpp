// Model 90: pages of 96 x 136 with items on rows 26 to 57, the processing
// sections and the closing blocks, byte for byte.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

#include <memory>

using namespace krav;
using krav::teste::gravaLinha;

namespace {

// Prints fixture documents through the model 90 layout and compares the spooled bytes with pages
// rebuilt by hand. Each test writes its rows to the database and queues the dialog answers before
// the print call, because the run consumes them; a pending count of zero then shows that each was
// used. The expected side starts from the shared page head, adds item rows and closing blocks at
// fixed row and column positions, and joins the pages in print order. A change in the layout's
// columns therefore has to be mirrored in the shared helpers and in both tests.
const QString kEstrelas(136, QLatin1Char('*'));

class Modelo90 : public teste::ImpressaoNotaFixture {
protected:
    // Overriding SetUp replaces the base one, so it is called first; the table is then ensured for
    // the item observation that the second test stores.
    void SetUp() override
    {
        ImpressaoNotaFixture::SetUp();
        banco().garanteTabela("ObsNotai");
    }
    // Queues one answer per dialog, so it must be called again before each print. A single preview
    // answer also serves the two-page case.
    void dialogos()
    {
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
            .dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });
    }
    /// The page head of the fixture's document with four instalments (the
    /// fourth at column 139, past the page).
    static void cabecalho(Pagina& p, const QString& natureza = "VENDA DE MERCADORIA", const QString& cfop = "5102")
    {
        // The literal is split because "\x1B0" would be read as one longer hex escape. The two
        // characters fill columns 1 and 2, so the next control code goes in column 3.
        p.poe(1, 1, "\x1B" "0").poe(1, 3, "\x0F").poe(5, 88, "XX").poe(5, 125, "0004567");
        // Pads or cuts to exactly 35 characters; the longest text used here, "VENDA DE
        // MERCADORIA/BENEF.EFETUADO", has 34 and stays whole.
        p.poe(12, 1, natureza.leftJustified(35, ' ', true)).poe(12, 46, cfop);
        p.poe(15, 1, "CLIENTE TESTE LTDA").poe(15, 70, "123").poe(15, 88, "12345678000199").poe(15, 122, "15/08/2023");
        p.poe(17, 1, "RUA DAS FLORES,45").poe(17, 70, "CENTRO").poe(17, 105, "01001000");
        p.poe(19, 1, "SAO PAULO").poe(19, 55, " 33334444").poe(19, 80, "SP").poe(19, 88, "110042490114");
        for (int k = 0; k < 4; ++k) {
            // Gives columns 1, 47, 93 and 139.
            const int c = 1 + 46 * k;
            p.poe(22, c, QString("4567/%1").arg(k + 1)).poe(22, c + 17, "15/09/2023").poe(22, c + 30, "   250,00");
        }
    }
    static void linhaItem(Pagina& p, int l, int codigo, const QString& unitario, const QString& total)
    {
        p.poe(l, 1, QString::asprintf("%05d", codigo)).poe(l, 10, QString("PRODUTO %1").arg(codigo));
        colunas(p, l, unitario, total);
    }
    /// The columns on an item's last row.
    static void colunas(Pagina& p, int l, const QString& unitario, const QString& total)
    {
        // The two amounts come already padded, 10 characters for the unit price and 12 for the
        // total, since nothing here aligns them.
        p.poe(l, 69, "1").poe(l, 72, "000").poe(l, 81, "   1,00").poe(l, 91, unitario).poe(l, 105, total);
        p.poe(l, 122, "18").poe(l, 128, "00").poe(l, 132, " 0,00");
    }
    // Number, date and amount must match what cabecalho() draws on row 22.
    void parcelas()
    {
        for (int k = 1; k <= 4; ++k)
            duplicata(QString("4567/%1").arg(k), QDate(2023, 9, 15), 250);
    }
};

/// 40 items take two pages: 32 on rows 26-57 of the first, whose totals
/// rows are covered with "*", and the rest on the second, which carries
/// the totals and is the one previewed. A complementary document (type 4)
/// has its page at once and its first line on row 27; a document without
/// items still gets its page.
TEST_P(Modelo90, PaginasPelasLinhasDeItens)
{
    struct Caso {
        int itens, tipo;
    };
    for (const Caso c : {Caso{40, 1}, Caso{1, 4}, Caso{0, 1}}) {
        SCOPED_TRACE(QString("%1 itens, tipo %2").arg(c.itens).arg(c.tipo).toStdString());
        // Clears the previous case's rows, which reuse the same document number; the product is
        // deleted too and so is created again below.
        for (const char* t : {"Notas", "Notai", "Duplicat", "Estproma"})
            banco().executa(QString("DELETE FROM %1").arg(t));
        QFile::remove(caminho("saida.prn"));
        const double valor = 10.0 * c.itens;
        // 1.8 per item is 18% of its 10,00, so 40 items give a base of 400,00 and ICMS of 72,00.
        cabecalhoNota({{"BT_ICMS", valor}, {"VLR_ICMS", 1.8 * c.itens}, {"VLR_NOTA", valor}}, c.tipo);
        produto(1, "84000001");
        for (int k = 1; k <= c.itens; ++k)
            item(k, 1, 1, 10, {}, {}, c.tipo);
        parcelas();
        dialogos();

        ASSERT_TRUE(ImprimeLeiauteNota(configModelo90(), entrada(c.tipo), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        const QString total = Format("%12.2n", {Moeda::deDouble(valor)});
        std::vector<std::unique_ptr<Pagina>> paginas;
        int l = c.tipo == 4 ? 27 : 26;
        // With no items the empty page list still lets the body run once, which creates the page
        // without drawing a line. With 40, k = 32 finds l at 58, closes page 1 and puts the last 8
        // items on rows 26 to 33.
        for (int k = 0; k < c.itens || paginas.empty(); ++k) {
            if (paginas.empty() || l > 57) {
                if (!paginas.empty())
                    paginas.back()->poe(60, 1, kEstrelas).poe(62, 1, kEstrelas).poe(92, 125, "0004567");
                paginas.push_back(std::make_unique<Pagina>(96, 136));
                cabecalho(*paginas.back());
                // The size is read after the push, so 1 means the first page; a later page would
                // start on row 26 for type 4 as well.
                l = paginas.size() == 1 && c.tipo == 4 ? 27 : 26;
            }
            if (k < c.itens)
                linhaItem(*paginas.back(), l++, 1, "   10,0000", "       10,00");
        }
        Pagina& ultima = *paginas.back();
        ultima.poe(60, 1, total).poe(60, 28, Format("%12.2n", {Moeda::deDouble(1.8 * c.itens)}));
        // A type 4 document shows zero as its products total, while the document's total on row 62
        // keeps its value. "0,00" at column 128 ends on column 131, as a 12-character amount at
        // 120 does.
        if (c.tipo == 4)
            ultima.poe(60, 128, "0,00");
        else
            ultima.poe(60, 120, total);
        ultima.poe(62, 1, "        0,00").poe(62, 28, "        0,00").poe(62, 82, "        0,00").poe(62, 120, total);
        // The heading goes away together with the list when there are no items; 40 items of one
        // product list its class once.
        if (c.itens > 0)
            ultima.poe(72, 2, "Cl.Fiscal:").poe(73, 2, "01-84000001");
        ultima.poe(92, 125, "0004567").poe(96, 1, ".");
        QByteArray esperado;
        for (const auto& p : paginas)
            esperado += p->bytes();
        EXPECT_EQ(paginas.size(), c.itens == 40 ? 2u : 1u);
        EXPECT_EQ(saida(), esperado);
    }
}

/// A processing return: "DEVOLUCAO", the goods (the second with its
/// observation), their total and the document's discount, "SERVICO DE
/// BENEFICIAMENTO", the services, their total and discount; the bonus
/// line on the document's value; the suspended-IPI texts, the legend, the
/// document's stamp in pieces of 50, the nature's stamp (items without
/// IPI), the complementary observation and carrier 25's freight notice.
TEST_P(Modelo90, SecoesEBlocosDeFechamento)
{
    // Without a WHERE this gives stamp 8 to every nature, including the document's 5102.
    banco().executa("UPDATE Natuoper SET Car_Codigo = 8");
    gravaLinha("Carimbo", {{"Car_Codigo", 7}, {"CAR_DESC1", QString(60, 'A')}, {"CAR_DESC2", QString(10, 'B')}});
    gravaLinha("Carimbo", {{"Car_Codigo", 8}, {"CAR_DESC1", "NATUREZA SEM IPI"}});
    gravaLinha("Transpor", {{"Tr_Codigo", 25}, {"TR_NOME", "TRANSPORTES RAPIDOS"}, {"TR_CGC", "11222333000144"},
                            {"TR_ENDEREC", "AV BRASIL"}, {"TR_CIDADE", "CAMPINAS"}, {"TR_ESTADO", "SP"},
                            {"TR_INSCEST", "ISENTO"}});
    cabecalhoNota({{"BT_ICMS", 20.0}, {"VLR_ICMS", 3.6}, {"VLR_NOTA", 20.0}, {"VLR_DESCON", 2.0}, {"IpiSuspenso", true},
                   {"Tr_Codigo", 25}, {"FRT_CIFFOB", "1"}, {"PERC_BONIF", 5.0}, {"VLR_BONIFI", 1.0}});
    produto(1, "84000001");
    item(1, 1, 1, 10, {}, {{"Car_Codigo", 7}});
    item(2, 1, 1, 10);
    item(1001, 1, 1, 15, {}, {{"Nat_Oper", 5124}});
    // The line prints the gross 5,00; the 1,00 discount shows only in the services' discount row,
    // and the base of 4,00 is the net.
    item(1002, 1, 1, 5, 4.0, {{"Nat_Oper", 5124}, {"VLR_DESCIT", 1.0}});
    gravaLinha("ObsNotai", {{"Filial", 1}, {"Num_Nota", 4567}, {"Tipo_Nota", 1}, {"Cod_Clifor", 123},
                            {"DT_ENTRADA", teste::kDiaNota}, {"Num_Item", 2}, {"Seq_Obs", 1}, {"Observacao", "COR AZUL"}});
    // The sequence decides the place: 1 prints after the sections on row 38, 1001 among the
    // closing texts on row 79.
    for (const auto& [seq, texto] : {std::pair{1, "OBSERVACAO DA NOTA"}, std::pair{1001, "OBS COMPLEMENTAR"}})
        gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 123}, {"Num_Nota", 4567}, {"DT_ENTRADA", teste::kDiaNota},
                                {"Seq_Obs", seq}, {"OBSERFAT", texto}});
    parcelas();
    dialogos();

    ASSERT_TRUE(ImprimeLeiauteNota(configModelo90(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    Pagina p(96, 136);
    cabecalho(p, "VENDA DE MERCADORIA/BENEF.EFETUADO", "5102/6124");
    p.poe(26, 17, "DEVOLUCAO");
    linhaItem(p, 27, 1, "   10,0000", "       10,00");
    // An observation pushes the figures down to its own row, so linhaItem(), which keeps them
    // beside the description, does not fit here.
    p.poe(28, 1, "00001").poe(28, 10, "PRODUTO 1").poe(29, 10, "COR AZUL");
    colunas(p, 29, "   10,0000", "       10,00");
    p.poe(30, 17, "TOTAL DESTA OPERACAO:").poe(30, 105, "       20,00");
    p.poe(31, 13, "VALOR TOTAL DO DESCONTO DA NOTA:").poe(31, 105, "        2,00");
    p.poe(32, 17, "SERVICO DE BENEFICIAMENTO");
    linhaItem(p, 33, 1, "   15,0000", "       15,00");
    linhaItem(p, 34, 1, "    5,0000", "        5,00");
    p.poe(35, 17, "TOTAL DESTA OPERACAO:").poe(35, 105, "       20,00");
    p.poe(36, 13, "VALOR TOTAL DESCONTO SERVICOS BENEFICIAMENTO:").poe(36, 105, "        1,00");
    // The 1,00 is the stored bonus, not 5% of 21,00, which would be 1,05; 21,00 less 1,00 gives
    // back the document's 20,00.
    p.poe(37, 15, "Bonificacao:").poe(37, 27, "       21,00").poe(37, 39, "%").poe(37, 41, " 5,00").poe(37, 47, "=");
    p.poe(37, 49, "        1,00").poe(37, 65, "       20,00");
    p.poe(38, 1, "OBSERVACAO DA NOTA");
    // 39,00 is the document's 20,00 plus services of 20,00 less their 1,00 discount.
    p.poe(60, 1, "       20,00").poe(60, 28, "        3,60").poe(60, 120, "       39,00");
    p.poe(62, 1, "        0,00").poe(62, 28, "        0,00").poe(62, 82, "        0,00").poe(62, 120, "       39,00");
    p.poe(65, 1, "TRANSPORTES RAPIDOS").poe(65, 110, "11222333000144").poe(65, 79, "1");
    p.poe(67, 1, "AV BRASIL").poe(67, 60, "CAMPINAS").poe(67, 95, "SP").poe(67, 104, "ISENTO");
    // These two rows push the fiscal classes down to 74 and 75; without suspended IPI they start
    // on row 72.
    p.poe(72, 1, "SAIDA C/ IPI SUSPENSO CFE. ART. 29 DA LEI 10637/02").poe(73, 1, "E ART. 17 DA IN 296 DE 06/02/2003.");
    p.poe(74, 2, "Cl.Fiscal:").poe(75, 2, "01-84000001");
    // The stamp's two descriptions are joined before being cut: 60 + 10 characters make one piece
    // of 50 and one of 20, which mixes both.
    p.poe(76, 1, QString(50, 'A')).poe(77, 1, QString(10, 'A') + QString(10, 'B'));
    p.poe(78, 1, "NATUREZA SEM IPI").poe(79, 1, "OBS COMPLEMENTAR");
    p.poe(80, 2, "FRETE INCLUIDO NO PRECO DAS MERCADORIAS.");
    p.poe(92, 125, "0004567").poe(96, 1, ".");
    EXPECT_EQ(saida(), p.bytes());
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelo90);
