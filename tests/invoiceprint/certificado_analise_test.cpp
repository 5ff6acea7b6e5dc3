// The chemical analysis certificate on both engines: its texts, the lines
// of the items picked (in the order picked, none for an item without
// results), a page group per item with the branch's footer, and the save
// as a PDF under the proposed name.

#include "impressao_fixture.h"
#include "invoiceprint/TfoEmiteCertificadoAnalise.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace krav;
using namespace krav::teste;

namespace {

// A lot is the order number, a blank and the number again padded with zeros to three digits: 57
// gives "57 057", while 1234 is already wider and is repeated whole. The postcode gets its hyphen
// after the fifth digit.
TEST(CertificadoAnalise, Textos)
{
    EXPECT_EQ(loteCertificado(57), "57 057");
    EXPECT_EQ(loteCertificado(1234), "1234 1234");
    EXPECT_EQ(cepCertificado("90010123"), "90010-123");
    EXPECT_EQ(nomeArquivoCertificado(4567, QDate(2023, 8, 15), ".Pdf"), "Analise Cert Quim Nf 4567 Data 15_08_2023.Pdf");
}

// The seeded texts name their origin, so a wrong join shows in the text itself: R2-1 is the first
// result of item 2 and E2-1 its specification.
class CertificadoAnaliseTeste : public ImpressaoNotaFixture {
protected:
    void SetUp() override
    {
        ImpressaoNotaFixture::SetUp();
        registraTabelasCertificado();
        for (const char* t : {"Pdcpi", "ResAnalisePorFormula", "AnalisePorFormula", "Analise"})
            banco().garanteTabela(QString::fromLatin1(t));
        cabecalhoNota();
        // An UPDATE touches nothing when the row is absent, so branch 1 must exist by this point.
        // The address fields come back joined in the footer line the page test looks for.
        banco().executa("UPDATE Filial SET FIL_ENDERE = 'RUA A', FIL_NUMERO = 10, FIL_CEP = '90010123', FIL_CIDADE = "
                        "'PORTO ALEGRE', FIL_ESTADO = 'RS', FIL_FONE = '5133334444' WHERE Filial = 1");
        contexto().NomeFilialAtual = "MATRIZ";
        // Item 1 from order 57 item 1 (formula F1, three results), item 2
        // from order 58 item 2 (F2, two results), item 3 without results.
        const struct {
            int item, ordem, itemOrdem;
            const char* formula;
            int resultados;
        } itens[] = {{1, 57, 1, "F1", 3}, {2, 58, 2, "F2", 2}, {3, 59, 1, "F3", 0}};
        for (const auto& i : itens) {
            item(i.item, 10 + i.item, 1, 10, {},
                 {{"Formula", i.formula}, {"Ord_Compra", i.ordem}, {"It_OrdComp", i.itemOrdem}});
            // The day of DT_ENTINI is the item's number, hence 02/07/2023 as the manufacture date
            // of item 2. Item 3 gets an order line as well, so what sets it apart is its lack of
            // results.
            gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", i.ordem}, {"Cod_Clifor", 123},
                                 {"Num_Item", i.itemOrdem}, {"DT_ENTINI", QDate(2023, 7, i.item)}});
            for (int a = 1; a <= i.resultados; ++a) {
                gravaLinha("ResAnalisePorFormula", {{"Filial", 1}, {"Num_Pdcp", i.ordem}, {"Cod_Clifor", 123},
                                                    {"Num_Item", i.itemOrdem}, {"Formula", i.formula}, {"Analise", a},
                                                    {"Resultado", QString("R%1-%2").arg(i.item).arg(a)}});
                gravaLinha("AnalisePorFormula", {{"Filial", 1}, {"Formula", i.formula}, {"Analise", a},
                                                 {"Especificacao", QString("E%1-%2").arg(i.item).arg(a)}});
            }
        }
        // Units hang on the analysis code alone, not on the formula, which is why U1 and U2 appear
        // under both items.
        for (int a = 1; a <= 3; ++a)
            gravaLinha("Analise", {{"Filial", 1}, {"Codigo", a}, {"Unidade", QString("U%1").arg(a)}});
    }
    static ChaveCertificado chave() { return {1, 4567, 1, 123, kDiaNota}; }
    // Keeps the page's order and drops items without text. On the list returned, contains()
    // compares a whole text, while filter() also finds a part of one.
    static QStringList textosDaPagina(const PaginaPosta& p)
    {
        QStringList t;
        for (const ItemPosto& i : p)
            if (!i.texto.isEmpty())
                t << i.texto;
        return t;
    }
};

TEST_P(CertificadoAnaliseTeste, LinhasEPaginasPorItem)
{
    // Item 2 gives two lines, item 3 none and item 1 three, five in all and in that order; sorting
    // by item number would break the comparison below.
    const auto linhas = linhasCertificado(banco(), chave(), {2, 3, 1});
    QStringList resumo;
    for (const LinhaCertificado& l : linhas)
        resumo << QString("%1|%2|%3|%4|%5|%6|%7").arg(l.item).arg(l.lote, l.fabricacao.toString("dd/MM/yyyy"), l.unidade,
                                                                l.especificacao, l.resultado, l.analise);
    EXPECT_EQ(resumo, (QStringList{"2|58 058|02/07/2023|U1|E2-1|R2-1|", "2|58 058|02/07/2023|U2|E2-2|R2-2|",
                                   "1|57 057|01/07/2023|U1|E1-1|R1-1|", "1|57 057|01/07/2023|U2|E1-2|R1-2|",
                                   "1|57 057|01/07/2023|U3|E1-3|R1-3|"}));
    const auto paginas = paginasCertificado(linhas, filialCertificado(banco(), 1, "MATRIZ"));
    // Two pages for three items picked, as item 3 brought no line to start a group with. The size
    // is asserted because both pages are indexed next.
    ASSERT_EQ(paginas.size(), 2u);
    const QStringList primeira = textosDaPagina(paginas[0]);
    EXPECT_TRUE(primeira.contains("RUA A, 10 - 90010-123 - PORTO ALEGRE - RS - BRASIL")) << primeira.join('|').toStdString();
    EXPECT_TRUE(primeira.contains("F2")) << primeira.join("|").toStdString();
    EXPECT_FALSE(primeira.contains("F1"));
    EXPECT_EQ(primeira.filter("R2-").size(), 2);
    EXPECT_EQ(textosDaPagina(paginas[1]).filter("R1-").size(), 3);
    // Nothing picked: no page with lines.
    EXPECT_TRUE(linhasCertificado(banco(), chave(), {}).empty());
}

TEST_P(CertificadoAnaliseTeste, SalvaPdfComONomeProposto)
{
    // The form is built without a key, so the cursor has to stand on note 4567 before that.
    DMMovPed().TNotas.Open();
    ASSERT_TRUE(DMMovPed().TNotas.Locate(QStringLiteral("Num_Nota"), 4567));
    TfoEmiteCertificadoAnalise d;
    ASSERT_EQ(d.DBGrid1->rowCount(), 3);
    d.DBGrid1->selectRow(0);
    d.rbArquivo->setChecked(true);
    QString proposto;
    const QString alvo = caminho("certificado.Pdf");
    // The hook replaces the file dialog and refers to locals of this test; the assignment further
    // down puts one without captures in its place before they go out of scope.
    escolheArquivoCertificado() = [&](const QString& nome) -> std::optional<QString> {
        proposto = nome;
        return alvo;
    };
    roteiro.dialogo(QStringLiteral("EscolheFormatoExportacao"), [](QDialog& j) {
        EXPECT_EQ(j.findChild<QComboBox*>()->count(), 1);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(d.Button1Click(), alvo);
    EXPECT_EQ(proposto, "Analise Cert Quim Nf 4567 Data 15_08_2023.Pdf");
    EXPECT_GT(QFileInfo(alvo).size(), 0);
    // Cancelling the save dialog writes nothing.
    escolheArquivoCertificado() = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    // The format is accepted again, so the missing file name is what ends this save.
    roteiro.dialogo(QStringLiteral("EscolheFormatoExportacao"), [](QDialog&) { return int(QDialog::Accepted); });
    EXPECT_EQ(d.Button1Click(), QString());
    EXPECT_EQ(roteiro.pendentes(), 0);
}

KRAV_NOS_DOIS_MOTORES(CertificadoAnaliseTeste);

} // namespace
