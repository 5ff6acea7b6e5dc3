// Model 190: pages of 88 x 136 with products on rows 27 to 48, their
// observation lines, and the labour lines from row 52, byte for byte.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

#include <memory>

using namespace krav;
using krav::teste::gravaLinha;

namespace {

class Modelo190 : public teste::ImpressaoNotaFixture {
protected:
    void SetUp() override
    {
        ImpressaoNotaFixture::SetUp();
        banco().garanteTabela("ObsNotai");
    }
};

/// A Simples branch's processing document on one page: the labour's own
/// CFOP "5933" written over the year and state's code, the nature with
/// the labour's description, a product's two observation lines under it
/// with its values on the last, the labour line with the ISSQN on row 52,
/// the Simples lines on rows 69-70. Without labour, 21 products and one
/// with two observation lines: the page breaks between the product's row
/// and its observations, whose values stand on page 2; page 1 gets its
/// "X" and "*" rows and stub and the document is printed at once.
/// A labour item kept with a three-digit code of the table before 2003
/// leaves the tail of the year's code showing: "/6124" from 2003, "/613"
/// up to 2002 (wholly covered).
TEST_P(Modelo190, MaoDeObraEObservacoesNaQuebra)
{
    banco().executa("UPDATE Filial SET Simples = TRUE, PERC_ISSQN = 2, INSCMUN = 'ISS-77'");
    for (const int cfop : {5933, 593})
        gravaLinha("Natuoper", {{"Cod_NatOpe", cfop}, {"COMPLNATOP", ""}, {"DESC_NATOP", "PRESTACAO DE SERVICO"}, {"ICMS", "N"}});
    struct Caso {
        bool maoDeObra;
        QDate dia;
        int cfopMaoDeObra;
        const char* cfops; // row 12 from column 43
    };
    const QDate antes2003(2002, 12, 31);
    for (const Caso c : {Caso{true, teste::kDiaNota, 5933, "5102/5933"}, Caso{false, teste::kDiaNota, 0, "5102"},
                         Caso{true, antes2003, 593, "5102/593"}, Caso{true, teste::kDiaNota, 593, "5102/5934"}}) {
        const bool maoDeObra = c.maoDeObra;
        const QDate dia = c.dia;
        SCOPED_TRACE(std::string(c.cfops) + " " + dia.toString(Qt::ISODate).toStdString());
        for (const char* t : {"Notas", "Notai", "Duplicat", "Estproma", "ObsNotai"})
            banco().executa(QString("DELETE FROM %1").arg(t));
        QFile::remove(caminho("saida.prn"));
        const int antes = maoDeObra ? 0 : 21;
        const double valor = 100.0 * (antes + 1);
        cabecalhoNota({{"BT_ICMS", valor}, {"VLR_NOTA", valor}, {"DT_ENTRADA", dia}});
        produto(10, "84713012");
        for (int k = 1; k <= antes + 1; ++k)
            item(k, 10, 2, 50, {}, {{"DT_ENTRADA", dia}});
        for (int s = 1; s <= 2; ++s)
            gravaLinha("ObsNotai", {{"Filial", 1}, {"Num_Nota", 4567}, {"Tipo_Nota", 1}, {"Cod_Clifor", 123},
                                    {"DT_ENTRADA", dia}, {"Num_Item", antes + 1}, {"Seq_Obs", s},
                                    {"Observacao", QString("OBSERVACAO %1").arg(s)}});
        if (maoDeObra)
            item(1001, 50, 1, 30, {}, {{"Nat_Oper", c.cfopMaoDeObra}, {"DT_ENTRADA", dia}});
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 123}, {"DUPLICATA", "4567/1"},
                                {"DATA_ENT", dia}, {"Nota", 4567}, {"DATA_VEN", QDate(2023, 9, 15)}, {"VALOR", 500.0}});
        roteiro.dialogo("TFoDadosComplementares", [](QDialog& d) {
            d.findChild<QLineEdit*>("Edit1")->setText("LINHA UM");
            return QDialog::Accepted;
        });
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        if (maoDeObra)
            roteiro.dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });

        ChaveImpressaoNota chave = chaveImpressao();
        chave.dtEntrada = dia;
        ASSERT_TRUE(ImprimeLeiauteNota(configModelo190(), LeEntradaImpressao(banco(), chave, 123, "0"), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        std::vector<std::unique_ptr<Pagina>> paginas;
        auto cabecalho = [&] {
            paginas.push_back(std::make_unique<Pagina>(88, 136));
            Pagina& p = *paginas.back();
            p.poe(1, 1, "\x1B" "0").poe(1, 3, "\x0F").poe(2, 116, "0004567").poe(7, 87, "XX");
            p.poe(12, 1, maoDeObra ? "VENDA DE MERCADORIA/PRESTACAO DE SERVICO" : "VENDA DE MERCADORIA").poe(12, 43, c.cfops);
            p.poe(15, 1, "CLIENTE TESTE LTDA").poe(15, 65, "123").poe(15, 90, "12345678000199");
            p.poe(15, 125, dia.toString("dd/MM/yyyy"));
            p.poe(17, 1, "RUA DAS FLORES,45").poe(17, 60, "CENTRO").poe(17, 100, "01001000");
            p.poe(19, 1, "SAO PAULO").poe(19, 60, "33334444").poe(19, 81, "SP").poe(19, 90, "110042490114");
            p.poe(22, 1, "4567/1").poe(22, 17, "15/09/2023").poe(22, 31, "      500,00");
        };
        auto valores = [](Pagina& p, int l) {
            p.poe(l, 63, "84713012").poe(l, 76, "000").poe(l, 82, "UN").poe(l, 86, "    2,00").poe(l, 95, "     50,00");
            p.poe(l, 107, "      100,00").poe(l, 122, "18").poe(l, 127, "00").poe(l, 130, "   0,00");
        };
        int l = 27;
        auto proxima = [&] {
            if (++l > 48) {
                Pagina& p = *paginas.back();
                p.poe(56, 1, QString(22, 'X')).poe(56, 44, QString(93, '*')).poe(58, 1, QString(136, '*'));
                p.poe(83, 120, "0004567");
                cabecalho();
                l = 27;
            }
        };
        cabecalho();
        for (int k = 0; k < antes; ++k) {
            paginas.back()->poe(l, 1, "000010").poe(l, 9, "PRODUTO 10 ");
            valores(*paginas.back(), l);
            proxima();
        }
        paginas.back()->poe(l, 1, "000010").poe(l, 9, "PRODUTO 10 ");
        for (int s = 1; s <= 2; ++s) {
            proxima();
            paginas.back()->poe(l, 9, QString("OBSERVACAO %1").arg(s));
        }
        Pagina& p = *paginas.back();
        valores(p, l);
        const QString zero = "        0,00";
        p.poe(57, 72, zero).poe(57, 101, zero).poe(57, 125, Format("%12.2n", {Moeda::deDouble(valor)}));
        p.poe(59, 9, zero).poe(59, 36, zero).poe(59, 72, zero).poe(59, 93, zero);
        p.poe(59, 125, Format("%12.2n", {Moeda::deDouble(valor + (maoDeObra ? 30 : 0))}));
        p.poe(62, 80, "0").poe(66, 100, " Kg").poe(66, 125, " Kg");
        p.poe(69, 1, "DOCUMENTO EMITIDO POR EPP OPTANTE PELO SIMPLES NACIONAL");
        p.poe(70, 1, "NAO TERA DIREITO A CREDITO DE ICMS E IPI - LEI 123/2006").poe(71, 1, "LINHA UM").poe(83, 120, "0004567");
        if (maoDeObra)
            p.poe(52, 1, "PRODUTO 50").poe(52, 79, "ISS-77").poe(52, 94, "       30,00").poe(52, 112, " 2,00").poe(52, 125, "        0,60");
        QByteArray esperado;
        for (const auto& q : paginas)
            esperado += q->bytes();
        EXPECT_EQ(paginas.size(), maoDeObra ? 1u : 2u);
        EXPECT_EQ(saida(), esperado);
    }
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelo190);
