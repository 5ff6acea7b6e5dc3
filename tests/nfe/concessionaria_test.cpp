// The dealer system's files of one day: the four files byte for byte, the
// empty ones, the overwrite refused, the chassis taken from a name, and
// the stock of the latest balance month not after the day.

#include "nfe_fixture.h"

#include "nfe/TfoGeraSeiKodrima.h"
#include "nfe/concessionaria.h"
#include "products/tabelas_estoque.h"
#include "support/dialogos_roteiro.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

using namespace krav;
using teste::arquivo;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaItem;
using teste::gravaLinha;
using teste::gravaNota;
using teste::le;
using teste::kHoje;

namespace {

// Writes one small dealer for the cases below: SetUp stores customers, products, balances and
// notes, opcoes() builds the request for a day, and caminho() gives the path of a file the run
// should leave.
class Concessionaria : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasNfe();
        registraTabelasEstoque();
        for (const char* t : {"Estproma", "Sldpr"})
            banco().garanteTabela(QString::fromLatin1(t));
        raiz_ = amb().pasta() + QStringLiteral("/exporta");
        QDir().mkpath(raiz_);
        // Empties the customer table first, so the two customers written next are its whole
        // content.
        banco().executa(QStringLiteral("DELETE FROM Clifor"));
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 5}, {"NOME", "Auto Peças Sul Ltda"}, {"ENDERECO", "Rua A"},
                              {"NUMERO", 10}, {"COMPLEMENTO", "Loja 1"}, {"BAIRRO", "Centro"}, {"COD_CEPEND", "90000000"},
                              {"CIDADE", "Porto Alegre"}, {"ESTADO", "RS"}, {"TELEFONE1", "5133334444"},
                              {"CGC", "11.222.333/0001-44"}});
        // COMPLEMENTO, BAIRRO, COD_CEPEND and TELEFONE1 are left out on purpose: they must come
        // out as empty fields between their bars, as in "7||||Canoas|RS||".
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 7}, {"NOME", "João|Silva"}, {"ENDERECO", "Rua B"}, {"NUMERO", 7},
                              {"CIDADE", "Canoas"}, {"ESTADO", "RS"}, {"CGC", "12345678909"}});
        // Nivel2 tells the two stock files apart: products written with "001" are expected among
        // the vehicles, those with "002" among the parts.
        const auto produto = [](int codigo, const char* nome, bool veiculo, const QVariantMap& mais = {}) {
            QVariantMap c{{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", QString::fromUtf8(nome)}, {"Nivel1", "01"},
                          {"Nivel2", veiculo ? "001" : "002"}, {"Nivel3", "0053"}};
            // Assigning by key lets a caller's value replace a default above as well as add a new
            // column.
            for (auto it = mais.begin(); it != mais.end(); ++it)
                c[it.key()] = it.value();
            gravaLinha("Estproma", c);
        };
        produto(20, "MOTO XYZ 150 CH:9C2KC1670BR123456 VERMELHA", true);
        produto(21, "MOABC12345678901234567", true);
        // Each amount tests a form in Stkpecas.dat: quantity 10.7 is cut to 10, 12.5 and 11.25 get
        // a decimal comma, and 20.0 is written as 20.
        produto(22, "Pneu traseiro", false, {{"REFERENCIA", "PN-90/90"}, {"DATA_ENTR", QDate(2026, 2, 20)}, {"QTD_ENTR", 10.7},
                                             {"PRECO_ENTR", 12.5}, {"ULTIMOCUST", 11.25}, {"LISTA1", 20.0}});
        // Has no entry date, prices or quantity; once it is in stock those fields read as an empty
        // date and zeros.
        produto(23, "Vela", false, {{"REFERENCIA", "VL-1"}});
        // Balances: the latest month not after the day counts, over sizes and deposits.
        const std::tuple<int, const char*, const char*, int, double> saldos[] = {
            {20, "202602", "", 1, 5}, {20, "202603", "", 1, 1}, {20, "202603", "G", 1, 1}, {20, "202604", "", 1, 99},
            {21, "202603", "", 1, 0}, {22, "202601", "", 1, 3.5}, {22, "202601", "", 2, 4.4}, {23, "202603", "", 1, -1}};
        // For 10 March, product 20 must use its two March rows and ignore February's 5 and April's
        // 99; product 22 falls back to January, 3.5 + 4.4 = 7.9; products 21 (0) and 23 (-1) have
        // nothing to list.
        for (const auto& [codigo, mes, tamanho, deposito, fisico] : saldos)
            gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", mes}, {"Cod_Reduz", codigo}, {"Tamanho", tamanho},
                                 {"Cod_Deposi", deposito}, {"Fisico", fisico}});
        // One note with a vehicle and a part: the part (product 22) must get no line in
        // Avvendas.dat.
        gravaNota(301, 5, {{"Est_Hist", 51}, {"Nat_Oper", 5102}});
        gravaItem(301, 1, 5, 1, {{"Cod_Reduz", 20}, {"QUANTIDADE", 1.0}});
        gravaItem(301, 1, 5, 2, {{"Cod_Reduz", 22}, {"QUANTIDADE", 2.0}});
        gravaNota(302, 7, {{"Est_Hist", 52}, {"Nat_Oper", 5102}});
        gravaItem(302, 1, 7, 1, {{"Cod_Reduz", 21}, {"QUANTIDADE", 1.0}});
        // Another history, another day: not counted.
        gravaNota(303, 5, {{"Est_Hist", 99}, {"Nat_Oper", 5102}});
        gravaItem(303, 1, 5, 1, {{"Cod_Reduz", 20}, {"QUANTIDADE", 1.0}});
        // The date goes to the header and again to its item, so both lie on 9 March, outside the
        // day asked for.
        gravaNota(304, 5, {{"Est_Hist", 51}, {"Nat_Oper", 5102}}, 1, kHoje.addDays(-1));
        gravaItem(304, 1, 5, 1, {{"Cod_Reduz", 20}, {"QUANTIDADE", 1.0}}, kHoje.addDays(-1));
    }
    OpcoesConcessionaria opcoes(const QDate& dia = kHoje)
    {
        OpcoesConcessionaria o;
        o.data = dia;
        // No note here has history 0, so the third slot selects nothing.
        o.historicos = {51, 52, 0};
        o.concessionaria = 4321;
        o.raiz = raiz_;
        return o;
    }
    // The folder is fixed to 10 March, the value of kHoje; a case that runs another day must build
    // its own path.
    QString caminho(const char* nome) const { return raiz_ + QStringLiteral("/SEI/20260310/") + QLatin1String(nome); }
    QString raiz_;
};

} // namespace

TEST_P(Concessionaria, QuatroArquivosDoDia)
{
    const ResultadoConcessionaria r = GeraArquivosConcessionaria(banco(), opcoes());
    EXPECT_EQ(r.arquivos.size(), 4);
    // A buyer's "|" never splits a field; a CNPJ longer than 11 characters
    // is a company; the chassis after "CH:", or characters 3 to 19.
    EXPECT_EQ(le(caminho("Clientes.dat")), arquivo("0|2\n"
                                                   "1|Auto Peças Sul Ltda|Rua A|10|Loja 1|Centro|90000000|Porto Alegre|RS|5133334444|"
                                                   "11.222.333/000|J|2\n"
                                                   "1|João Silva|Rua B|7||||Canoas|RS||12345678909|F|1\n"
                                                   "9|4\n"));
    // The buyer's 18-character number is cut to 14 here as well, so "11.222.333/0001-44" becomes
    // "11.222.333/000".
    EXPECT_EQ(le(caminho("Avvendas.dat")), arquivo("0|2\n"
                                                   "1|4321|11.222.333/000|1|20260310|9C2KC1670BR123456|301|20260310|20260310|4321|\n"
                                                   "1|4321|12345678909|1|20260310|ABC12345678901234|302|20260310|20260310|4321|\n"
                                                   "9|4\n"));
    // Stock of March (two sizes) for the vehicle, of January (two deposits,
    // 7.9 cut) for the part; none for stock 0 or below.
    EXPECT_EQ(le(caminho("Stkmotos.dat")), arquivo("0|1\n1|4321|9C2KC1670BR123456|1|1|\n9|3\n"));
    EXPECT_EQ(le(caminho("Stkpecas.dat")), arquivo("0|1\n1|4321|PN-90/90|7|20260220|10|12,5|11,25|20|\n9|3\n"));
}

TEST_P(Concessionaria, TresLinhasFechamComCinco)
{
    // The closing line counts the lines and the two of the frame: three
    // parts in stock close with "9|5".
    gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", "202603"}, {"Cod_Reduz", 23}, {"Tamanho", ""}, {"Cod_Deposi", 2}, {"Fisico", 3}});
    // Product 24 gets a REFERENCIA but no entry data, like product 23, so its line also ends in an
    // empty date and zeros.
    gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 24}, {"NOME1", "Corrente"}, {"Nivel1", "01"}, {"Nivel2", "002"},
                            {"Nivel3", "0053"}, {"REFERENCIA", "CR-428"}});
    // December 2025 is still the latest month not after the day for this product, so the search
    // has to reach back across the year.
    gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", "202512"}, {"Cod_Reduz", 24}, {"Tamanho", ""}, {"Cod_Deposi", 1}, {"Fisico", 1}});
    ASSERT_EQ(GeraArquivosConcessionaria(banco(), opcoes()).arquivos.size(), 4);
    // VL-1 shows 2: the -1 of deposit 1 and the 3 just added in deposit 2, both of March.
    EXPECT_EQ(le(caminho("Stkpecas.dat")), arquivo("0|3\n"
                                                   "1|4321|PN-90/90|7|20260220|10|12,5|11,25|20|\n"
                                                   "1|4321|VL-1|2||0|0|0|0|\n"
                                                   "1|4321|CR-428|1||0|0|0|0|\n"
                                                   "9|5\n"));
}

TEST_P(Concessionaria, DiaSemVendasEArquivoNaoRegravado)
{
    // No counting note: the sales files exist and are empty.
    const QDate dia(2026, 3, 11);
    const ResultadoConcessionaria r = GeraArquivosConcessionaria(banco(), opcoes(dia));
    const QString pasta = raiz_ + QStringLiteral("/SEI/20260311/");
    // The result gives the folder without a closing slash.
    EXPECT_EQ(r.pasta + u'/', pasta);
    // Empty means zero bytes: not even the "0|" and "9|" frame lines are written.
    EXPECT_EQ(le(pasta + QStringLiteral("Clientes.dat")), QByteArray());
    EXPECT_EQ(le(pasta + QStringLiteral("Avvendas.dat")), QByteArray());
    // The stock files do not depend on sales: 11 March has the same March balances as the day
    // before.
    EXPECT_EQ(le(pasta + QStringLiteral("Stkmotos.dat")), arquivo("0|1\n1|4321|9C2KC1670BR123456|1|1|\n9|3\n"));
    // Again, refusing to overwrite the second file: the first is rewritten,
    // the rest stay as they were.
    QFile::remove(pasta + QStringLiteral("Stkpecas.dat"));
    // The answers must be queued before the run, in the order in which the questions appear.
    DialogosRoteiro d;
    d.mensagem(Casa::contem("Clientes.dat Ja existe. Regravar ?"), Botao::Ok);
    d.mensagem(Casa::contem("Avvendas.dat Ja existe. Regravar ?"), Botao::Cancelar);
    EXPECT_TRUE(GeraArquivosConcessionaria(banco(), opcoes(dia)).parado);
    // The file was removed above, so its absence shows that the refusal ended the run before the
    // parts were written.
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("Stkpecas.dat")));
}

TEST_P(Concessionaria, TelaRecusaDigitadoEGravaNaPastaEscolhida)
{
    TfoGeraSeiKodrima tela;
    EXPECT_EQ(tela.Edit1->text(), QStringLiteral("000"));
    tela.MaskEdit1->setText(QStringLiteral("10/03/2026"));
    tela.Edit1->setText(QStringLiteral("51"));
    tela.Edit2->setText(QStringLiteral("52"));
    // A code with a letter must be refused before any folder is asked for: the script in this
    // block holds a message and no dialog.
    tela.Edit4->setText(QStringLiteral("4x"));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Código concessionária: \"4x\" não é um número inteiro válido."), Botao::Ok);
        tela.Button1Click();
        // Nothing left in the script proves that the message really appeared; a silent return
        // would leave it pending.
        EXPECT_EQ(r.pendentes(), 0);
    }
    tela.Edit4->setText(QStringLiteral("4321"));
    DialogosRoteiro r;
    r.dialogo("", [&](QDialog& d) {
        // Just the folder of the chosen file counts: the name "qualquer.dat" is dropped and the
        // output goes to SEI/20260310 below that folder.
        static_cast<QFileDialog&>(d).selectFile(raiz_ + QStringLiteral("/qualquer.dat"));
        return int(QDialog::Accepted);
    });
    tela.Button1Click();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(le(caminho("Stkmotos.dat")), arquivo("0|1\n1|4321|9C2KC1670BR123456|1|1|\n9|3\n"));
}

TEST(ConcessionariaChassi, DepoisDeChOuDoTerceiroAoDecimoNono)
{
    // At most 17 characters are taken. "CH:" at the first place found wins, so "CH:AAA CH:BBB"
    // keeps its second mark; without "CH:" the first two characters are skipped, which turns
    // "ch:abc" into ":abc". A short rest is returned as it is.
    const std::pair<const char*, const char*> casos[] = {
        {"MOTO CH:9C2KC1670BR123456 AZUL", "9C2KC1670BR123456"},
        {"MOABC12345678901234567", "ABC12345678901234"},
        {"MOTO CH:9C2KC", "9C2KC"},
        {"CH:AAA CH:BBB", "AAA CH:BBB"},
        {"ch:abc", ":abc"}, // "CH:" as written
    };
    for (const auto& [nome, chassi] : casos)
        EXPECT_EQ(extraiChassi(QString::fromLatin1(nome)), QString::fromLatin1(chassi)) << nome;
}

// TEST_P cases run only through an instantiation like this one; the plain TEST above takes no
// parameter and does not need it.
KRAV_NOS_DOIS_MOTORES(Concessionaria);
