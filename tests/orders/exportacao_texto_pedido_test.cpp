// The order's text file: its name, the item values and the bytes written.
#include "orders/exportacao_texto_pedido.h"

#include "data/banco.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "products/tabelas_produtos.h"
#include "support/ambiente_teste.h"
#include "support/linhas_teste.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

namespace krav::teste {
namespace {

// Type ORC gives the prefix OR for a sale; for a purchase it does so at 95 and 131, while 7 keeps
// CP. Otherwise a purchase is CP and a sale PD, with the number padded to six digits: 42 becomes
// 000042.
TEST(ExportacaoTextoPedido, NomeDoArquivo)
{
    struct Caso {
        bool compra;
        const char* tipo;
        int numero, instalacao;
        const char* nome;
    } casos[] = {
        {false, "ORC", 42, 7, "OR000042.TXT"}, {true, "", 42, 7, "CP000042.TXT"},   {false, "", 7, 7, "PD000007.TXT"},
        {true, "ORC", 42, 95, "OR000042.TXT"}, {true, "ORC", 42, 131, "OR000042.TXT"}, {true, "ORC", 42, 7, "CP000042.TXT"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(NomeArquivoPedidoTexto(c.compra, QString::fromLatin1(c.tipo), c.numero, c.instalacao),
                  QString::fromLatin1(c.nome))
            << c.tipo << " " << c.instalacao;
}

TEST(ExportacaoTextoPedido, ValoresDosItens)
{
    // The item holds quantity, price, pieces, discount, its kind (P for percent), unit and price
    // unit. Per m3, 2.5 x 100 = 250 over 5 pieces is 50 each, and less 10 % the total is 225. With
    // price unit UN, 1 piece x 10 less 3.33 % gives 9.667 unrounded.
    struct Caso {
        const char* nome;
        int instalacao;
        ItemPedidoTexto item;
        // At 73 the price 0.33333 becomes 0.3333, times 3 is 0.9999 and rounds to 1.00, with the
        // 20 % ignored. In m3 without pieces, quantity and unit price are 0 rather than the result
        // of a division by zero, yet the total is still 2 x 10 = 20.
        double quantidade, unitario, total;
    } casos[] = {
        {"percentage discount", 7, {2, 10, 0, 20, "P", "UN", "UN"}, 2, 10, 16},
        {"value discount ignored", 7, {2, 10, 0, 20, "V", "UN", "UN"}, 2, 10, 20},
        {"discount rounded", 7, {1, 10, 0, 3.33, "P", "UN", "UN"}, 1, 10, 9.67},
        {"73: 4 then 2 decimals, no discount", 73, {3, 0.33333, 0, 20, "P", "UN", "UN"}, 3, 0.33333, 1.0},
        {"304: half up", 304, {1, 2.345, 0, 0, "", "UN", "UN"}, 1, 2.345, 2.35},
        {"m3 priced per m3: pieces, price per piece", 7, {2.5, 100, 5, 10, "P", "M3", "M3"}, 5, 50, 225},
        {"m3 priced otherwise: by pieces, discount unrounded", 7, {9, 10, 1, 3.33, "P", "M3", "UN"}, 1, 10, 9.667},
        {"m3 without pieces", 7, {2, 10, 0, 0, "", "M3", "M3"}, 0, 0, 20},
    };
    for (const Caso& c : casos) {
        const ValoresItemTexto v = ValoresItemPedidoTexto(c.instalacao, c.item);
        EXPECT_DOUBLE_EQ(v.quantidade, c.quantidade) << c.nome;
        EXPECT_DOUBLE_EQ(v.unitario, c.unitario) << c.nome;
        EXPECT_NEAR(v.total, c.total, 1e-9) << c.nome;
    }
}

// Exports one sale order of type ORC from database rows to a real file and gives back its bytes.
// SetUp writes the header and what it refers to but no items, so each test decides which item
// lines exist.
class ExportacaoTextoPedidoArquivo : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        registraTabelasFilial();
        registraTabelasClifor();
        registraTabelasMovPed();
        registraTabelasProdutos();
        for (const char* t : {"Filial", "Clifor", "Vendedor", "Transpor", "Estproma", "ObseProd", "Pdcps", "Pdcpi"})
            banco().garanteTabela(QString::fromLatin1(t));
        gravaLinha("Filial", {{"Filial", 1}, {"NOME", "MATRIZ"}, {"FIL_ENDERE", "RUA A"}, {"FIL_NUMERO", 10},
                              {"FIL_CIDADE", "SAO PAULO"}, {"FIL_FONE", "1133334444"}});
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 5}, {"NOME", QStringLiteral("JOSÉ DA SILVA")},
                              {"CIDADE", "CAMPINAS"}, {"TELEFONE1", "1932221111"}});
        gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "ANA"}});
        gravaLinha("Transpor", {{"Tr_Codigo", 4}, {"TR_NOME", "TRANSP LTDA"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 7}, {"UNID_PAD", "UN"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 123456}, {"UNID_PAD", "UN"}});
        // Only two instalments are filled; the other eight appear as 0 in the expected payment
        // line, after 30/60.
        gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_PdCp", 42}, {"Cod_Clifor", 5}, {"Tipo", "ORC"},
                             {"DT_EMISSAO", QDate(2026, 3, 5)}, {"Cod_Vend1", 3}, {"Tr_Codigo", 4}, {"PRZ_VENC1", 30},
                             {"PRZ_VENC2", 60}});
    }
    void item(int seq, int codigo, const char* descricao, double q, double p, double desconto)
    {
        gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 42}, {"Cod_Clifor", 5}, {"Num_Item", seq},
                             {"Sequencia", seq}, {"Cod_Reduz", codigo}, {"DESCR_PROD", descricao},
                             {"DT_ENTITEM", QDate(2026, 3, 10)}, {"QUANTIDADE", q}, {"PRECO_UNIT", p},
                             {"DES_PR_VLR", "P"}, {"VLR_DESCIT", desconto}});
    }
    // Runs both stages, order to lines and lines to file. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value, and value_or lets a missing order go on
    // as an empty list instead of reading an empty optional.
    QByteArray exporta()
    {
        const auto linhas = LinhasPedidoTexto(banco(), {1, QStringLiteral("0"), 42, 5}, 7, QStringLiteral("MATRIZ"), &avisos);
        EXPECT_TRUE(linhas.has_value());
        const QString caminho = dir.filePath(QStringLiteral("OR000042.TXT"));
        EXPECT_EQ(GravaLinhasPedidoTexto(caminho, linhas.value_or(QStringList())), QString());
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // The accented letter is the single byte C9, not the two of UTF-8; the space after it also
    // ends the hex escape.
    static QByteArray cabecalho()
    {
        const QByteArray traco(80, '-');
        return traco + "\r\nMATRIZ\r\nRUA A, 10 - SAO PAULO\r\nFONE: 1133334444\r\n" + traco +
               "\r\nORCAMENTO: 000042     DATA: 05/03/2026\r\n"
               "CLIENTE: JOS\xC9 DA SILVA  -  CAMPINAS  FONE:1932221111\r\n"
               "COND.PAG.:30/60/0/0/0/0/0/0/0/0\r\nVENDEDOR: ANA\r\nTRANSPORTADOR: TRANSP LTDA\r\n" +
               traco + "\r\nIT CODIGO DESCRICAO                    ENTREGA  QUANTIDADE   UNITARIO      TOTAL\r\n" + traco +
               "\r\n";
    }
    QTemporaryDir dir;
    QStringList avisos;
};

TEST_P(ExportacaoTextoPedidoArquivo, BytesDoArquivoEmQualquerLocale)
{
    // 2 x 10 less 20 % is 16,00 and 100 x 123.45 is 12.345,00, which add up to 12.361,00. The
    // second description is cut to the 28 characters of its column.
    item(1, 7, "PARAFUSO", 2, 10, 20);
    item(2, 123456, "DESCRICAO MUITO LONGA QUE PASSA DE VINTE E OITO", 100, 123.45, 0);
    const QByteArray traco(80, '-');
    const QByteArray esperado = cabecalho() +
                                "01 000007 PARAFUSO                     10/03/26    2,0000    10,0000      16,00\r\n"
                                "02 123456 DESCRICAO MUITO LONGA QUE PA 10/03/26  100,0000   123,4500  12.345,00\r\n"
                                " \r\n" +
                                traco + "\r\n" + QByteArray(63, ' ') + "TOTAL:  12.361,00\r\n" + traco + "\r\n";
    EXPECT_EQ(exporta(), esperado);
    EXPECT_TRUE(avisos.isEmpty());

    // The machine's locale has no say in the numbers or the dates.
    const QLocale antes;
    // Copied to a string, since the buffer setlocale returns may be overwritten by a later call.
    const std::string numerico = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::setlocale(LC_ALL, "C.UTF-8");
    const QByteArray emIngles = exporta();
    QLocale::setDefault(antes);
    std::setlocale(LC_NUMERIC, numerico.c_str());
    EXPECT_EQ(emIngles, esperado);
}

TEST_P(ExportacaoTextoPedidoArquivo, SemItensEProdutoAusente)
{
    const QByteArray traco(80, '-');
    // 63 blanks, the label and an amount right-aligned in 11 places make up the 80 columns of the
    // rules.
    const QByteArray rodape = " \r\n" + traco + "\r\n" + QByteArray(63, ' ') + "TOTAL:       0,00\r\n" + traco + "\r\n";
    EXPECT_EQ(exporta(), cabecalho() + rodape);

    // A missing product ends the item lines; the rest is still written.
    item(1, 99, "SUMIDO", 1, 1, 0);
    // Product 7 exists, so its absence from the file shows that the missing 99 stops the item
    // lines instead of being skipped.
    item(2, 7, "PARAFUSO", 1, 1, 0);
    EXPECT_EQ(exporta(), cabecalho() + rodape);
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Produto não cadastrado: 99")});

    // An order that is not there gives no lines at all, unlike one without items, which still
    // gives header and footer.
    EXPECT_FALSE(LinhasPedidoTexto(banco(), {1, QStringLiteral("0"), 43, 5}, 7, QStringLiteral("MATRIZ")).has_value());
}

TEST(ExportacaoTextoPedido, FalhaNaoDeixaArquivoPelaMetade)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("PD000001.TXT"));
    ASSERT_EQ(GravaLinhasPedidoTexto(caminho, {QStringLiteral("ANTIGO")}), QString());
    // A folder that does not exist: the error comes back, nothing is written.
    EXPECT_NE(GravaLinhasPedidoTexto(dir.filePath(QStringLiteral("nada/PD000001.TXT")), {QStringLiteral("X")}), QString());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ANTIGO\r\n"));
    // Exactly one name also rules out a temporary file left behind by either write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("PD000001.TXT")});
}

// Covers only the TEST_P cases; the plain TEST ones above use no database and need no
// instantiation.
KRAV_NOS_DOIS_MOTORES(ExportacaoTextoPedidoArquivo);

} // namespace
} // namespace krav::teste
