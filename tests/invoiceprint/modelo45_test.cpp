// Model 45's full form: pages of 88 x 136 with items on rows 28 to 54,
// byte for byte.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

#include <memory>

using namespace krav;
using krav::teste::gravaLinha;

namespace {

class Modelo45 : public teste::ImpressaoNotaFixture {};

/// 27 listed items fill one page (an item without ICMS base is left out,
/// its quantity with it); a 28th starts page 2 and page 1 gets the rows of
/// "*" over its totals and its stub number; the last page is always
/// previewed. A complementary document of a deferred nature for a Simples
/// branch shows the row of "X" as the base, "DIFERIDO" as the value, and a
/// zero products total in the totals and on the stub line.
TEST_P(Modelo45, PaginasESimples)
{
    gravaLinha("Natuoper", {{"Cod_NatOpe", 594}, {"COMPLNATOP", ""}, {"DESC_NATOP", "REMESSA DIFERIDA"}, {"ICMS", "T"}});
    struct Caso {
        int itens, tipo;
        bool simples;
    };
    for (const Caso c : {Caso{27, 1, false}, Caso{28, 1, false}, Caso{1, 4, true}}) {
        SCOPED_TRACE(QString("%1 itens, tipo %2").arg(c.itens).arg(c.tipo).toStdString());
        for (const char* t : {"Notas", "Notai", "Duplicat", "Estproma"})
            banco().executa(QString("DELETE FROM %1").arg(t));
        banco().executa(c.simples ? "UPDATE Filial SET Simples = TRUE" : "UPDATE Filial SET Simples = FALSE");
        QFile::remove(caminho("saida.prn"));
        const double valor = 100.0 * c.itens;
        cabecalhoNota({{"BT_ICMS", c.tipo == 4 ? 0.0 : valor}, {"VLR_ICMS", 18.0 * c.itens}, {"VLR_NOTA", valor},
                       {"Nat_Oper", c.simples ? 594 : 5102}},
                      c.tipo);
        produto(10, "84713012");
        for (int k = 1; k <= c.itens; ++k)
            item(k, 10, 2, 50, {}, {}, c.tipo);
        item(c.itens + 1, 10, 5, 50, 0.0, {}, c.tipo);
        duplicata("4567/1", QDate(2023, 9, 15), 500);
        roteiro.dialogo("TFoDadosComplementares", [](QDialog&) { return QDialog::Accepted; });
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        roteiro.dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });

        ASSERT_TRUE(ImprimeLeiauteNota(configModelo45Unica(), entrada(c.tipo), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        std::vector<std::unique_ptr<Pagina>> paginas;
        auto cabecalho = [&] {
            paginas.push_back(std::make_unique<Pagina>(88, 136));
            Pagina& p = *paginas.back();
            p.poe(1, 1, "\x1B" "0").poe(1, 3, "\x0F").poe(7, 85, "XX").poe(7, 125, "0004567");
            p.poe(12, 1, c.simples ? "REMESSA DIFERIDA" : "VENDA DE MERCADORIA").poe(12, 45, c.simples ? "594" : "5102");
            p.poe(15, 1, "CLIENTE TESTE LTDA").poe(15, 70, "123").poe(15, 90, "12345678000199").poe(15, 120, "15/08/2023");
            p.poe(17, 1, "RUA DAS FLORES,45").poe(17, 75, "CENTRO").poe(17, 100, "01001000");
            p.poe(19, 1, "SAO PAULO").poe(19, 59, "33334444").poe(19, 80, "SP").poe(19, 90, "110042490114");
            p.poe(22, 1, "4567/1").poe(22, 16, "    500,00").poe(22, 34, "15/09/23");
        };
        cabecalho();
        int l = 28;
        for (int k = 1; k <= c.itens; ++k) {
            if (l > 54) {
                for (int r : {57, 59})
                    for (int col : {1, 30, 55, 83, 110})
                        paginas.back()->poe(r, col, QString(19, '*'));
                paginas.back()->poe(84, 120, "0004567");
                cabecalho();
                l = 28;
            }
            Pagina& p = *paginas.back();
            p.poe(l, 1, "000010").poe(l, 12, "PRODUTO 10").poe(l, 75, "01").poe(l, 79, "000").poe(l, 84, "UN");
            p.poe(l, 90, "    2,00").poe(l, 101, "    50,00").poe(l, 118, "    100,00");
            ++l;
        }
        Pagina& p = *paginas.back();
        const QString produtos = c.tipo == 4 ? Format("%15.2n", {Moeda()}) : Format("%15.2n", {Moeda::deDouble(valor)});
        if (c.simples)
            p.poe(57, 1, "XXXXXXXXXXXX").poe(57, 35, "DIFERIDO");
        else
            p.poe(57, 1, Format("%19.2n", {Moeda::deDouble(valor)})).poe(57, 35, Format("%14.2n", {Moeda::deDouble(18.0 * c.itens)}));
        p.poe(57, 115, produtos).poe(59, 1, Format("%19.2n", {Moeda()})).poe(59, 90, Format("%15.2n", {Moeda()}));
        p.poe(59, 115, Format("%15.2n", {Moeda::deDouble(valor)})).poe(62, 82, "0").poe(68, 1, "01-84713012");
        p.poe(84, 50, "CLIENTE TESTE LTDA" + produtos).poe(84, 120, "0004567").poe(88, 132, "\x1B" "2");
        QByteArray esperado;
        for (const auto& q : paginas)
            esperado += q->bytes();
        EXPECT_EQ(paginas.size(), c.itens == 28 ? 2u : 1u);
        EXPECT_EQ(saida(), esperado);
    }
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelo45);
