// Model 86's two forms and model 170's plain-line sheet.
#include "invoiceprint/folha_linhas.h"
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/TfoQtdCopias.h"

#include <QComboBox>
#include <QSpinBox>

using namespace krav;
using krav::teste::gravaLinha;
using krav::teste::Casa;

namespace {

// Adds nothing to the shared fixture; it gives this model's tests a suite of their own,
// instantiated by name at the end of the file.
class Modelo86 : public teste::ImpressaoNotaFixture {};

/// The full form, for a branch named "Zq...": no model dialog; exactly five
/// classes take row 72 only and the complementary lines start at row 74
/// (a line of blanks left out); the item's own stamp beside it and in the
/// stamp lines; the ICMS base and value boxes stay empty.
TEST_P(Modelo86, FormularioCompletoPaginaInteira)
{
    // The branch name has to be in the context before printing, because it selects the form. No
    // TfoEscolheNota is scripted here, unlike in the consumer test.
    contexto().NomeFilialAtual = "Zq Loja";
    cabecalhoNota({{"BT_ICMS", 50.0}, {"VLR_ICMS", 9.0}, {"VLR_NOTA", 50.0}, {"Cod_Vend1", 3}});
    gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "ANA VENDEDORA"}});
    // Only item 1 refers to stamp 7. It shows up twice on the page: as "07" at column 57 of that
    // item's row, and spelled out on row 30.
    gravaLinha("Carimbo", {{"Car_Codigo", 7}, {"CAR_DESC1", "ICMS SUSPENSO"}});
    gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 123}, {"Num_Nota", 4567}, {"DT_ENTRADA", teste::kDiaNota},
                            {"Seq_Obs", 1}, {"OBSERFAT", "OBSERVACAO UM"}});
    // Each item has its own product and its own fiscal class, 84000001 to 84000005, so the legend
    // gets exactly five entries.
    for (int k = 1; k <= 5; ++k) {
        produto(k, QString::number(84000000 + k));
        item(k, k, 1, 10, {}, k == 1 ? QVariantMap{{"Car_Codigo", 7}} : QVariantMap{});
    }
    // The second name is joined to the first with no blank between, hence "PRODUTO 1AZUL" in the
    // expected page.
    banco().executa("UPDATE Estproma SET NOME2 = 'AZUL' WHERE Cod_Reduz = 1");
    duplicata("4567/1", QDate(2023, 9, 15), 50);
    roteiro.dialogo("TFoDadosComplementares", [](QDialog& d) {
        d.findChild<QLineEdit*>("Edit1")->setText("LINHA UM");
        d.findChild<QLineEdit*>("Edit2")->setText("   ");
        return QDialog::Accepted;
    });
    // Rejecting TfoTipoImpr does not cancel the print: the preview still follows and the full page
    // is expected.
    roteiro.dialogo("TfoDataHoraNota", [](QDialog&) { return QDialog::Accepted; })
        .dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
        .dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });

    ImprimeNotaModelo86(entrada(), motor);
    EXPECT_EQ(roteiro.pendentes(), 0);

    Pagina p(88, 136);
    // The escape literals are split because a hex escape takes every hex digit after it: "\x1B0"
    // in one piece would be read as a single number, not as the byte 1B followed by "0".
    p.poe(1, 1, "\x1B" "0").poe(1, 3, "\x0F").poe(2, 120, "0004567").poe(4, 84, "XX");
    p.poe(10, 1, "VENDA DE MERCADORIA").poe(10, 41, "5102");
    p.poe(13, 1, "CLIENTE TESTE LTDA").poe(13, 65, "123").poe(13, 90, "12345678000199").poe(13, 120, "15/08/2023");
    p.poe(15, 1, "RUA DAS FLORES,45").poe(15, 72, "CENTRO").poe(15, 102, "01001000").poe(15, 120, "16/08/2023");
    p.poe(17, 1, "SAO PAULO").poe(17, 55, " 33334444").poe(17, 79, "SP").poe(17, 90, "110042490114").poe(17, 120, "09:30:00");
    p.poe(20, 1, "4567/1").poe(20, 13, "15/09/23").poe(20, 27, "       50,00");
    for (int k = 1; k <= 5; ++k) {
        // Items 1 to 5 fall on rows 25 to 29, so the stamp and observation lines come right after
        // them, on rows 30 and 31.
        const int l = 24 + k;
        p.poe(l, 1, QString::asprintf("%06d", k)).poe(l, 11, k == 1 ? "PRODUTO 1AZUL" : QString("PRODUTO %1").arg(k));
        // Column 73 holds the number of the item's class, the same one that precedes the class in
        // the legend on row 72: item 3 prints "03" and the legend "03-84000003".
        p.poe(l, 57, k == 1 ? "07" : "00").poe(l, 67, "5102").poe(l, 73, QString::asprintf("%02d", k)).poe(l, 79, "000");
        p.poe(l, 85, "UN").poe(l, 89, "   1,0").poe(l, 97, "     10,00").poe(l, 109, "      10,00").poe(l, 122, "18");
        p.poe(l, 127, "00").poe(l, 130, "   0,00");
    }
    p.poe(30, 11, "7 - ICMS SUSPENSO").poe(31, 11, "OBSERVACAO UM");
    const QString zero = "        0,00";
    // Row 57 has nothing before column 69 although the header carries a base of 50,00 and a value
    // of 9,00. Either amount printed there would break the byte comparison.
    p.poe(57, 69, zero).poe(57, 99, zero).poe(57, 123, "       50,00");
    p.poe(59, 7, zero).poe(59, 34, zero).poe(59, 69, zero).poe(59, 91, zero).poe(59, 123, "       50,00");
    p.poe(62, 78, "0").poe(69, 1, "VENDEDOR: ANA VENDEDORA").poe(71, 1, "Classificacao Fiscal:");
    // Entries are 11 characters wide and 12 columns apart, so the fifth starts at column 49 and
    // ends at column 59, with all five on one row.
    for (int k = 0; k < 5; ++k)
        p.poe(72, 1 + 12 * k, QString::asprintf("%02d-%d", k + 1, 84000001 + k));
    p.poe(74, 1, "LINHA UM").poe(83, 122, "0004567").poe(88, 1, "\x1B" "2");
    EXPECT_EQ(saida(), p.bytes());
}

/// The consumer form, chosen in the model dialog at the first print: an
/// entry nature (1102) compared as text prints the entry mark, the
/// consumer's name comes from its dialog, and only two receivables show.
TEST_P(Modelo86, FormularioConsumidor)
{
    gravaLinha("Natuoper", {{"Cod_NatOpe", 1102}, {"COMPLNATOP", ""}, {"DESC_NATOP", "DEVOLUCAO"}, {"ICMS", "T"}});
    cabecalhoNota({{"Nat_Oper", 1102}});
    produto(10, "84713012");
    item(1, 10, 2, 50);
    // The third receivable exists only to show that it is dropped.
    for (int k = 1; k <= 3; ++k)
        duplicata(QString("4567/%1").arg(k), QDate(2023, 9, 10 + k), 100);
    roteiro.dialogo("TfoEscolheNota", [](QDialog& d) {
        auto* c = d.findChild<QComboBox*>("ComboBox1");
        c->setCurrentIndex(1);
        // Changing the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so the test emits it itself.
        Q_EMIT c->activated(1);
        return QDialog::Accepted;
    });
    roteiro.dialogo("TfoDadosConsumidor", [](QDialog& d) {
        d.findChild<QLineEdit*>("edNome")->setText("JOSE DA SILVA");
        return QDialog::Accepted;
    });
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });

    ImprimeNotaModelo86(entrada(), motor);
    EXPECT_EQ(roteiro.pendentes(), 0);

    const QList<QByteArray> linhas = saida().split('\n');
    // Stops the test here if the page is short, before the lines are indexed. Index n is printed
    // row n + 1.
    ASSERT_GE(linhas.size(), 68);
    // Ten blanks and then the mark: the slice starts at column 52, so "XX" must stand at column 62
    // and not earlier.
    EXPECT_EQ(linhas[3].mid(51, 12), "          XX");
    EXPECT_TRUE(linhas[11].startsWith("JOSE DA SILVA"));
    EXPECT_TRUE(linhas[18].startsWith("4567/1"));
    EXPECT_EQ(linhas[18].mid(47, 6), "4567/2");
    EXPECT_FALSE(saida().contains("4567/3"));
}

class Modelo170 : public teste::ImpressaoNotaFixture {};

/// Three copies of a sheet of five items and one instalment line: each
/// copy is 34 lines, header, items and totals repeated; the item whose
/// product was deleted is told once per copy and left out.
TEST_P(Modelo170, CopiasEPreenchimento)
{
    // The header total matches the five printable items, 5 x 2 x 50,00 = 500,00.
    cabecalhoNota({{"VLR_NOTA", 500.0}});
    produto(10, "84713012");
    for (int k = 1; k <= 5; ++k)
        item(k, 10, 2, 50);
    // Product 99 is never registered, so this item's 10,00 must stay out of the printed total.
    item(6, 99, 1, 10);
    // The instalment differs from the invoice total on purpose of the check: 1.000,00 shows the
    // thousands separator, and the grand total must still read 500,00.
    duplicata("4567/1", QDate(2023, 9, 15), 1000);
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
        .dialogo("TfoQtdCopias", [](QDialog& d) {
            // The count is set first and the handler then called directly, since filling the spin
            // box presses no button.
            d.findChild<QSpinBox*>()->setValue(3);
            static_cast<TfoQtdCopias&>(d).Button1Click();
            return QDialog::Accepted;
        })
        .mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
    for (int k = 0; k < 3; ++k)
        roteiro.mensagem(Casa::texto("Produto nao cadastrado"), Botao::Ok);

    ASSERT_TRUE(ImprimeFolhaLinhas(configModelo170(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    QStringList l;
    // The NUL byte is appended as a QChar because a string literal converted to QString ends at
    // its first NUL.
    l << "\x12*" + QString(77, '=') + "*" << QString("\x1BW\x01MATRIZ\x1BW") + QChar(0)
      << QString("CGC:    INSC.EST:    FONE: ").leftJustified(70) + "Pagina:1" << " " << "NF: 0004567    15/08/2023" << " "
      << "Cliente.: 000123 - CLIENTE TESTE LTDA    []"
      << "CGC.....: 12345678000199" + QString(16, ' ') + "Insc.Estad: 110042490114"
      << "Endereco: RUA DAS FLORES,45  CENTRO - SAO PAULO/SP - 01001000"
      << "Fone....: 33334444  " + QString("  ") + QString(10, ' ') + "     Vendedor: 000  " + QString(25, ' ')
      << "\x0F" + QString(105, '-') << "4567/1  15/09/23    1.000,00" + QString(14, ' ') << "\x0F" + QString(105, '-')
      << "ITEM CODIGO DESCRICAO" + QString(44, ' ') + "QUANT.  UN.    VLR.UNIT.       VLR.TOTAL" << QString(105, '-');
    for (int k = 1; k <= 5; ++k)
        l << QString::asprintf("%04d 000010 ", k) + QString("PRODUTO 10").leftJustified(50) + "  " + "   2,00" + "  " +
                 "UN " + "  " + "      50,00" + "  " + "        100,00";
    l << QString(83, ' ') + "TOTAL:          500,00";
    while (l.size() < 28)
        l << " ";
    l << QString(105, '=') << "Assinatura: " + QString(40, '_') + QString(25, ' ') + "TOTAL GERAL:          500,00"
      << QString(105, '=');
    while (l.size() < 34)
        l << " ";
    QByteArray copia;
    // Each line ends in CR LF, fillers included, and the copies follow one another with nothing
    // between them.
    for (const QString& s : l)
        copia += s.toLatin1() + "\r\n";
    EXPECT_EQ(saida(), copia + copia + copia);
}

/// "Confirma Emissao" answered No prints nothing and opens no output.
TEST_P(Modelo170, SemConfirmacaoNadaSai)
{
    cabecalhoNota();
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
        .dialogo("TfoQtdCopias", [](QDialog&) { return QDialog::Rejected; })
        .mensagem(Casa::texto("Confirma Emissao"), Botao::Nao);
    EXPECT_FALSE(ImprimeFolhaLinhas(configModelo170(), entrada(), motor));
    // Checks for the file itself, so an output opened and left empty would fail too.
    EXPECT_FALSE(QFile::exists(caminho("saida.prn")));
}

} // namespace

// TEST_P only defines the tests; they run through this instantiation, which must name the fixture
// class.
KRAV_NOS_DOIS_MOTORES(Modelo86);
KRAV_NOS_DOIS_MOTORES(Modelo170);
