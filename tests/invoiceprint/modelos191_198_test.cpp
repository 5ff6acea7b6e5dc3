// Models 198 and 191, the reference form's sisters, and model 191's road
// transport document: whole pages, byte for byte, against the positions
// of their forms.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"
#include "invoicing/gravacao/conhecimento.h"
#include "products/tabelas_produtos.h"

#include <memory>

using namespace krav;
using krav::teste::gravaLinha;

namespace {

// Drives the printing of four invoice forms and a transport document from database rows through to
// the raw output file. Each test stores a document with the fixture's helpers, queues the answers
// to the dialogs, prints with the engine held in motor, and compares saida() with a page built by
// Pagina. The queue and the file are shared by all prints of one test, so a test that loops over
// cases must empty the tables and remove the file before each round. pendentes() must end at zero,
// which proves that every queued dialog was really shown.
class Modelos191e198 : public teste::ImpressaoNotaFixture {
protected:
    // The base fixture goes first because the rest works on its banco(). The table definitions are
    // registered before ObseProd and ConhecTr are requested by name, so keep this order.
    void SetUp() override
    {
        ImpressaoNotaFixture::SetUp();
        registraTabelasProdutos();
        registraTabelaConhecimento();
        for (const char* t : {"ObseProd", "ConhecTr"})
            banco().garanteTabela(QString::fromLatin1(t));
    }
    // Queues one print's answers in the order these forms ask for them. Call it once per print,
    // after the data is stored and before ImprimeLeiauteNota; preview says whether the preview
    // dialog is expected as well.
    void dialogos(bool preview)
    {
        roteiro.dialogo("TFoDadosComplementares", [](QDialog& d) {
            // The field is looked up by its object name, so Edit1 must remain a QLineEdit of that
            // name. This text is the "LINHA UM" the expected pages carry as complementary line.
            d.findChild<QLineEdit*>("Edit1")->setText("LINHA UM");
            return QDialog::Accepted;
        });
        // Rejecting this dialog does not cancel the print: the tests still expect a true result
        // and complete pages.
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        // Accepted without touching a field; the expected pages then show 16/08/2023 and 09:30:00.
        roteiro.dialogo("TfoDataHoraNota", [](QDialog&) { return QDialog::Accepted; });
        if (preview)
            roteiro.dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });
    }
    // Resets what the cases of a loop write again under the same keys, such as note 4567 and
    // product 10. Clients and ConhecTr are not emptied here: a test that rewrites transport rows
    // has to delete them itself.
    void limpa()
    {
        for (const char* t : {"Notas", "Notai", "Duplicat", "Estproma", "Obserfat", "ObseProd"})
            banco().executa(QString("DELETE FROM %1").arg(t));
        // Without this, a print that wrote nothing could be compared with the page of the previous
        // case.
        QFile::remove(caminho("saida.prn"));
    }
};

/// Model 198: the reference up to its "." as the code, the buyer's order
/// on the description, three instalments on row 18 (a fourth left out),
/// no ICMS base or value; the Simples credit notice and the IPI
/// suspension after the legend on row 53, and the complementary line only
/// while the block has room (its last row is 57).
TEST_P(Modelos191e198, Modelo198)
{
    struct Caso {
        // Turns on the Simples credit and the IPI suspension together, because only their four
        // rows combined fill the block.
        bool simplesESuspensao;
    };
    for (const Caso c : {Caso{false}, Caso{true}}) {
        SCOPED_TRACE(c.simplesESuspensao);
        limpa();
        // The percentage is 2,56 in both cases while the value is 0 in the first, so a percentage
        // alone must not bring out the credit notice.
        cabecalhoNota({{"BT_ICMS", 100.0}, {"VLR_NOTA", 100.0}, {"ValorIcmsSimples", c.simplesESuspensao ? 25.6 : 0.0},
                       {"PercIcmsSimples", 2.56}, {"IpiSuspenso", c.simplesESuspensao}});
        produto(10, "84713012");
        // Has no WHERE, so it must follow produto(); product 10 is the only row after limpa().
        banco().executa("UPDATE Estproma SET REFERENCIA = 'AB.12'");
        item(1, 10, 2, 50, {}, {{"ORDCOMPCLI", "777"}});
        for (int k = 1; k <= 4; ++k)
            duplicata(QString("4567/%1").arg(k), QDate(2023, 9, 14 + k), 25);
        dialogos(true);

        // A failed ASSERT leaves the whole test, so the remaining cases do not run; the EXPECT
        // checks below let the loop go on.
        ASSERT_TRUE(ImprimeLeiauteNota(configModelo198(), entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        Pagina p(66, 136);
        // The literal is split because a hex escape takes every hex digit after it: "\x1B2" would
        // be read as one number too large for a char. The two bytes fill columns 1 and 2, hence
        // the next code at column 3.
        p.poe(1, 1, "\x1B" "2").poe(1, 3, "\x0F").poe(3, 86, "XX").poe(3, 126, "0004567");
        p.poe(8, 1, "VENDA DE MERCADORIA").poe(8, 45, "5102");
        p.poe(11, 1, "CLIENTE TESTE LTDA").poe(11, 65, "123").poe(11, 90, "12345678000199").poe(11, 125, "15/08/2023");
        p.poe(13, 1, "RUA DAS FLORES,45").poe(13, 60, "CENTRO").poe(13, 100, "01001000").poe(13, 125, "16/08/2023");
        p.poe(15, 1, "SAO PAULO").poe(15, 60, "33334444").poe(15, 81, "SP").poe(15, 90, "110042490114");
        p.poe(15, 125, "09:30:00");
        // Instalments stand 47 columns apart, at 1, 48 and 95. The third value starts at 125 and
        // its 12 characters end at 136, the page's last column, so a fourth has no place on the
        // row.
        for (int k = 0; k < 3; ++k)
            p.poe(18, 1 + 47 * k, QString("4567/%1").arg(k + 1))
                .poe(18, 17 + 47 * k, QString("%1/09/2023").arg(15 + k))
                .poe(18, 31 + 47 * k, "       25,00");
        // "AB" is what remains of the reference "AB.12", and " OC.777" comes from the item's
        // ORDCOMPCLI.
        p.poe(22, 1, "AB").poe(22, 10, "PRODUTO 10 OC.777").poe(22, 68, "000").poe(22, 63, "01").poe(22, 73, "UN");
        p.poe(22, 78, "    2,000").poe(22, 89, "       50,00").poe(22, 105, "      100,00").poe(22, 120, "18");
        p.poe(22, 125, "00").poe(22, 129, "    0,00");
        const QString zero = "        0,00";
        // The header holds an ICMS base of 100,00, yet nothing is expected in the first boxes of
        // this row; the 100,00 at column 125 is the goods' total.
        p.poe(42, 76, zero).poe(42, 104, zero).poe(42, 125, "      100,00");
        p.poe(44, 13, zero).poe(44, 49, zero).poe(44, 68, zero).poe(44, 96, zero).poe(44, 125, "      100,00");
        p.poe(47, 79, "0").poe(51, 108, " Kg").poe(51, 125, " Kg").poe(53, 1, "01-84713012").poe(63, 126, "0004567");
        // The legend takes row 53 and these texts rows 54 to 57, so "LINHA UM" is dropped although
        // the dialog supplied it.
        if (c.simplesESuspensao) {
            p.poe(54, 1, "PERMITE O APROVEITAMENTO DO CREDITO DE ICMS NO VALOR DE R$    25,60");
            p.poe(55, 1, "CORRESPONDENTE A ALIQUOTA DE   2,56000% NOS TERMOS DO ART.23 DA LC 123.");
            p.poe(56, 1, "SAIDA COM SUSPENSAO DE IPI - LEI 10637/2002").poe(57, 1, "ARTIGO 29, INCISO II E III");
        } else {
            p.poe(54, 1, "LINHA UM");
        }
        EXPECT_EQ(saida(), p.bytes());
    }
}

/// Model 191: a product with an observation line prints it on the code's
/// row and its description and values on the next, which past row 45 is
/// the next page's first item row (the continued page gets only its stub
/// number); the substitution values and the items' bases on row 48; the
/// whole delivery line unless an observation already holds the address.
TEST_P(Modelos191e198, Modelo191)
{
    struct Caso {
        // Number of one-row items printed before the item with an observation. With 18 they take
        // rows 27 to 44 and leave only row 45 to the last item, which forces the page break
        // between its two rows.
        int itensAntes;
        bool enderecoNasObservacoes;
    };
    for (const Caso c : {Caso{0, false}, Caso{18, true}}) {
        SCOPED_TRACE(c.itensAntes);
        limpa();
        // Every item is 2 x 50,00, so the header agrees with the lines: 100,00 for one item,
        // 1.900,00 for nineteen.
        const double valor = 100.0 * (c.itensAntes + 1);
        cabecalhoNota({{"BT_ICMS", valor}, {"VLR_NOTA", valor}, {"BT_SUBSTIT", 40.0}, {"VLR_ICMSUB", 7.2}});
        banco().executa("UPDATE Clifor SET END_ENT = 'RUA ENTREGA', NUM_ENT = 10, BAIENT = 'BAIRRO', COMPLENT = 'FUNDOS', "
                        "CID_ENT = 'CAMPINAS', EST_ENT = 'SP'");
        produto(10, "84713012");
        produto(20, "39269090");
        // Two observation rows are stored but only the one with Sequencia 1 is on the expected
        // page; "SEGUNDA LINHA" must not print.
        gravaLinha("ObseProd", {{"Filial", 1}, {"Cod_Reduz", 10}, {"Sequencia", 1}, {"Observacao", "OBSERVACAO DO PRODUTO"}});
        gravaLinha("ObseProd", {{"Filial", 1}, {"Cod_Reduz", 10}, {"Sequencia", 2}, {"Observacao", "SEGUNDA LINHA"}});
        for (int k = 1; k <= c.itensAntes; ++k)
            item(k, 20, 2, 50);
        item(c.itensAntes + 1, 10, 2, 50);
        // The second text contains the street of the delivery address, which is what suppresses
        // the form's own delivery line.
        gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 123}, {"Num_Nota", 4567}, {"DT_ENTRADA", teste::kDiaNota},
                                {"Seq_Obs", 1},
                                {"OBSERFAT", c.enderecoNasObservacoes ? "End de Entrega: RUA ENTREGA" : "PEDIDO 55"}});
        duplicata("4567/1", QDate(2023, 9, 15), 500);
        // Only the one-page case expects the preview; the two-page case must reach the file
        // without it.
        dialogos(c.itensAntes == 0);

        ASSERT_TRUE(ImprimeLeiauteNota(configModelo191(), entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        // Holding the pages by pointer keeps each Pagina at a fixed address while the vector
        // grows, so references to them stay valid.
        std::vector<std::unique_ptr<Pagina>> paginas;
        // Starts a page and makes it the current one. The instalment row belongs here because a
        // continued document repeats it along with the header.
        auto cabecalho = [&] {
            paginas.push_back(std::make_unique<Pagina>(72, 136));
            Pagina& p = *paginas.back();
            p.poe(1, 1, "\x1B" "2").poe(1, 3, "\x0F").poe(3, 86, "XX").poe(3, 126, "0004567");
            p.poe(10, 1, "VENDA DE MERCADORIA").poe(10, 45, "5102");
            p.poe(13, 1, "CLIENTE TESTE LTDA").poe(13, 65, "123").poe(13, 90, "12345678000199").poe(13, 125, "15/08/2023");
            p.poe(15, 1, "RUA DAS FLORES,45 ").poe(15, 60, "CENTRO").poe(15, 100, "01001000").poe(15, 125, "16/08/2023");
            p.poe(17, 1, "SAO PAULO").poe(17, 60, "33334444").poe(17, 81, "SP").poe(17, 90, "110042490114");
            p.poe(17, 125, "09:30:00");
            p.poe(21, 1, "4567/1").poe(21, 17, "15/09/2023").poe(21, 30, "      500,00");
        };
        // Everything on an item's row except the code, which the caller places itself because an
        // item with an observation has its code one row higher, possibly on the previous page.
        auto valores = [](Pagina& p, int l, int codigo, const QString& classe) {
            p.poe(l, 10, QString("PRODUTO %1").arg(codigo)).poe(l, 68, "000").poe(l, 63, classe).poe(l, 73, "UN");
            p.poe(l, 76, "        2,00").poe(l, 89, "       50,00").poe(l, 105, "      100,00").poe(l, 120, "18");
            p.poe(l, 125, "00").poe(l, 130, "   0,00");
        };
        cabecalho();
        for (int k = 0; k < c.itensAntes; ++k) {
            paginas.back()->poe(27 + k, 1, "000020");
            valores(*paginas.back(), 27 + k, 20, "01");
        }
        // With no items before, the code stands on row 27 and the values on 28. With 18, the code
        // stands on 27 + 18 = 45, the increment gives 46, and the values move to row 27 of a new
        // page.
        int l = 27 + c.itensAntes;
        paginas.back()->poe(l, 1, "000010").poe(l, 10, "OBSERVACAO DO PRODUTO");
        if (++l > 45) {
            paginas.back()->poe(69, 126, "0004567");
            cabecalho();
            l = 27;
        }
        // Classes are numbered by first appearance among the items, not by product code: product
        // 20 comes first in the long case and takes "01". In the short case it is registered but
        // unused, so it gets no number.
        const QString classe = c.itensAntes ? "02" : "01";
        // Taken only after the possible page break, so that observations, totals and legend go to
        // the last page.
        Pagina& p = *paginas.back();
        valores(p, l, 10, classe);
        // One row stays blank after the values: in the short case they are on row 28, the
        // observation on 30 and the delivery line on 31.
        p.poe(l + 2, 10, c.enderecoNasObservacoes ? "End de Entrega: RUA ENTREGA" : "PEDIDO 55");
        if (!c.enderecoNasObservacoes)
            p.poe(l + 3, 10, "LOCAL DE ENTREGA: RUA ENTREGA,10 - BAIRRO - FUNDOS - CAMPINAS - SP");
        const QString zero = "        0,00", total = Format("%12.2n", {Moeda::deDouble(valor)});
        p.poe(48, 76, "       40,00").poe(48, 104, "        7,20").poe(48, 125, total);
        p.poe(50, 13, zero).poe(50, 49, zero).poe(50, 68, zero).poe(50, 96, zero).poe(50, 125, total);
        p.poe(53, 79, "0").poe(57, 108, " Kg").poe(57, 125, " Kg");
        if (c.itensAntes)
            p.poe(60, 1, "01-39269090").poe(60, 13, "02-84713012");
        else
            p.poe(60, 1, "01-84713012");
        p.poe(61, 1, "LINHA UM").poe(69, 126, "0004567");
        QByteArray esperado;
        for (const auto& q : paginas)
            esperado += q->bytes();
        EXPECT_EQ(saida(), esperado);
    }
}

/// The transport document: the sender's and recipient's blocks from the
/// transport row, the payer's mark, and the payer's own instalments (the
/// recipient's for "FOB", whoever the document's client is), at most
/// three; printed at once, and printed again the same.
TEST_P(Modelos191e198, ConhecimentoDeTransporte)
{
    cliente(200, {{"NOME", "REMETENTE SA"}, {"ENDERECO", "AV INDUSTRIAL"}, {"NUMERO", 900}, {"BAIRRO", "DISTRITO"},
                  {"CIDADE", "CAXIAS DO SUL"}, {"ESTADO", "RS"}, {"CGC", "11111111000111"}, {"COD_CEPEND", "95000000"},
                  {"INSC_EST", "0290001"}});
    // Has no BAIRRO on purpose: the address line then ends after the number and its two separating
    // blanks.
    cliente(300, {{"NOME", "DESTINO LTDA"}, {"ENDERECO", "RUA DO PORTO"}, {"NUMERO", 5}, {"CIDADE", "SANTOS"},
                  {"ESTADO", "SP"}, {"CGC", "22222222000122"}, {"COD_CEPEND", "11000000"}, {"INSC_EST", "633000"}});
    struct Caso {
        const char* frete;
        // marca is the column of the "XX" on row 13, and pagador the client whose instalments must
        // be listed: the sender 200 for "CIF", the recipient 300 for "FOB".
        int marca, pagador;
    };
    for (const Caso c : {Caso{"CIF", 62, 200}, Caso{"FOB", 133, 300}}) {
        SCOPED_TRACE(c.frete);
        limpa();
        // Both cases save number 4567 of branch 1, so the first case's row has to go before the
        // second is written.
        banco().executa("DELETE FROM ConhecTr");
        cabecalhoNota({{"VLR_NOTA", 350.0}}, 4);
        Conhecimento k;
        k.filial = 1;
        k.numConhec = 4567;
        k.emissao = teste::kDiaNota;
        k.frete = c.frete;
        k.remetente = 200;
        k.destinatario = 300;
        k.natureza = "PECAS";
        k.vlrMerc = Moeda::deInteiro(12000);
        k.vlrServ = Moeda::deInteiro(350);
        k.especie = "CAIXAS";
        k.notaFiscal = 881;
        k.localEntrega = "SANTOS/SP";
        k.endEntrega = "RUA DO PORTO, 5";
        k.peso = 1250.5;
        k.vlrFrete = Moeda::deInteiro(300);
        k.vlrTotal = Moeda::deInteiro(350);
        // Stored through the program's own saving routine, so the print reads a row as that
        // routine writes it.
        GravaConhecimento(banco(), k);
        // The payer's four instalments and one of the other party's.
        for (int n = 1; n <= 4; ++n)
            duplicata(QString("4567/%1").arg(n), QDate(2023, 9, n), 87.5, n == 2 ? "P" : "", c.pagador);
        // Belongs to the party that does not pay and falls due before all the others, so a list
        // that ignored the payer would show it.
        duplicata("4567/9", QDate(2023, 8, 20), 1, {}, c.pagador == 200 ? 300 : 200);

        Pagina p(36, 136);
        p.poe(1, 1, "\x1B" "2").poe(1, 3, "\x0F").poe(6, 93, "5102").poe(6, 116, "0004567").poe(7, 93, "15/08/2023");
        p.poe(9, 11, "REMETENTE SA").poe(10, 11, "AV INDUSTRIAL, 900  DISTRITO").poe(11, 11, "CAXIAS DO SUL").poe(11, 60, "RS");
        p.poe(12, 11, "11111111000111").poe(12, 49, "95000000").poe(13, 11, "0290001");
        p.poe(9, 81, "DESTINO LTDA").poe(10, 81, "RUA DO PORTO, 5  ").poe(11, 81, "SANTOS").poe(11, 130, "SP");
        p.poe(12, 81, "22222222000122").poe(12, 123, "11000000").poe(13, 81, "633000").poe(13, c.marca, "XX");
        p.poe(20, 1, "PECAS").poe(20, 34, "   12.000,00").poe(20, 61, "      350,00").poe(20, 98, "CAIXAS").poe(20, 125, "881");
        // The place of collection is not set in the transport row; it is the city and state of
        // client 200.
        p.poe(23, 1, "CAXIAS DO SUL/RS").poe(23, 27, "SANTOS/SP").poe(23, 50, "RUA DO PORTO, 5");
        p.poe(26, 1, "   1.250,500").poe(26, 19, "      300,00").poe(26, 34, "    300,00").poe(26, 46, QString(21, 'X'));
        p.poe(26, 80, "0,00").poe(26, 102, "0,00").poe(26, 123, "      350,00");
        p.poe(28, 5, "EMPRESA OPTANTE PELO SIMPLES NACIONAL").poe(30, 1, "FATURA              VALOR   VENCIMENTO");
        p.poe(31, 1, "4567/1").poe(31, 14, "       87,50").poe(31, 29, "01/09/2023");
        // The instalment stored with "P" shows "APRESENT" in place of its date, 02/09/2023. The
        // fourth one, due on 04/09, has no row.
        p.poe(32, 1, "4567/2").poe(32, 14, "       87,50").poe(32, 29, "APRESENT");
        p.poe(33, 1, "4567/3").poe(33, 14, "       87,50").poe(33, 29, "03/09/2023");

        // Prints the same stored row twice, removing the file in between, to show that a print
        // changes nothing the next one depends on. Only one dialog is queued, as no preview or
        // complementary data is expected.
        for (int vez = 0; vez < 2; ++vez) {
            QFile::remove(caminho("saida.prn"));
            roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
            ASSERT_TRUE(ImprimeConhecimentoModelo191(banco(), entrada(4), "0", motor));
            EXPECT_EQ(roteiro.pendentes(), 0);
            EXPECT_EQ(saida(), p.bytes());
        }
    }
}

/// Model 194: three rows of one product in sizes P, M and G, only the last
/// with ICMS bases, print one line of the quantity 9 (the whole code's
/// first four characters, the price always the item's) and under it the
/// size line; no instalments, the exit date and time on the first page;
/// the seller and the complementary line after the legend and the Simples
/// value on row 60.
TEST_P(Modelos191e198, Modelo194Tamanhos)
{
    cabecalhoNota({{"BT_ICMS", 450.0}, {"VLR_NOTA", 450.0}, {"Cod_Vend1", 3}, {"ValorIcmsSimples", 12.5},
                   {"PercIcmsSimples", 2.5}});
    gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "ANA"}});
    produto(10, "84713012");
    // The three rows differ in size, quantity and ICMS base: 2 + 3 + 4 = 9 pieces at 50,00 give
    // the 450,00 of the header. The base sits on the last row alone, so rows without one must
    // still be added to the line.
    item(1, 10, 2, 50, 0.0, {{"TAMANHO", "P"}});
    item(2, 10, 3, 50, 0.0, {{"TAMANHO", "M"}});
    item(3, 10, 4, 50, 450.0, {{"TAMANHO", "G"}});
    // Stored to show that the form leaves it out: no row of the expected page mentions 4567/1.
    duplicata("4567/1", QDate(2023, 9, 15), 450);
    dialogos(true);

    ASSERT_TRUE(ImprimeLeiauteNota(configModelo194(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    Pagina p(66, 136);
    // Unlike the pages of 198 and 191, nothing is placed in columns 1 and 2; the control byte
    // still stands at column 3.
    p.poe(1, 3, "\x0F").poe(4, 86, "XX").poe(4, 126, "0004567").poe(9, 1, "VENDA DE MERCADORIA").poe(9, 45, "5102");
    p.poe(12, 1, "CLIENTE TESTE LTDA").poe(12, 65, "123").poe(12, 90, "12345678000199").poe(12, 125, "15/08/2023");
    p.poe(14, 1, "RUA DAS FLORES,45").poe(14, 60, "CENTRO").poe(14, 100, "01001000").poe(14, 125, "16/08/2023");
    p.poe(16, 1, "SAO PAULO").poe(16, 64, "33334444").poe(16, 81, "SP").poe(16, 90, "110042490114").poe(16, 125, "09:30:00");
    // The code prints as "10", without the leading zeros model 191 gives it ("000010").
    p.poe(20, 1, "10").poe(20, 10, "PRODUTO 10").poe(20, 68, "000").poe(20, 63, "01").poe(20, 73, "UN").poe(20, 78, "      9,0");
    p.poe(20, 89, "      50,00").poe(20, 105, "      450,00").poe(20, 118, "18").poe(20, 122, "00").poe(20, 125, "       0,00");
    // Sizes follow the order of the item rows, each as size, slash and quantity with a blank after
    // it, the last one included.
    p.poe(21, 10, "P/2 M/3 G/4 ");
    const QString zero = "        0,00";
    p.poe(42, 76, zero).poe(42, 104, zero).poe(42, 125, "      450,00");
    p.poe(44, 13, zero).poe(44, 49, zero).poe(44, 68, zero).poe(44, 96, zero).poe(44, 125, "      450,00").poe(47, 79, "0");
    p.poe(53, 1, "01-84713012").poe(54, 1, "VENDEDOR:").poe(54, 11, "3").poe(54, 20, "ANA").poe(55, 1, "LINHA UM");
    p.poe(60, 1, "VALOR: R$    12,50   ALIQUOTA:  2,50%").poe(63, 126, "0004567");
    EXPECT_EQ(saida(), p.bytes());
}

} // namespace

// TEST_P bodies run only once their suite is instantiated, so a new suite of this kind needs its
// own line like this one.
KRAV_NOS_DOIS_MOTORES(Modelos191e198);
