// The coupon closing after the invoice save: the instalment texts, the
// values read for the closing on both engines, the step's dialogs and the
// receivable screens found in the form registry.

#include "fatura_fixture.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "invoicing/cupom/cupom_remoto_nota.h"
#include "products/tabelas_produtos.h"

#include "core/formularios.h"
#include "data/banco.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/cupom/impressora_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/gravacao/totais_nota.h"
#include "support/dialogos_roteiro.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

Moeda M(double v) { return Moeda::deDouble(v); }
// Due dates are counted from this day: 10 days on is 20/03, 30 days on is 09/04 and 40 days on is
// 19/04.
const QDate kDiaCupom(2026, 3, 10);

/// A registered screen with the named boxes.
QDialog* tela(const char* classe, std::initializer_list<const char*> caixas, std::initializer_list<const char*> botoes = {})
{
    // The dialog has no parent, so it belongs to whoever asked for it; the boxes are its children
    // and are deleted with it. Object names matter because the boxes are looked up by them.
    auto* d = new QDialog;
    d->setObjectName(QString::fromLatin1(classe));
    for (const char* c : caixas) {
        if (QLatin1String(c) == QLatin1String("cbBanco")) {
            auto* cb = new QComboBox(d);
            // A combo box accepts only indexes that have an entry. Ten entries make 0 to 9 valid,
            // which covers the bank items 5 and 6 expected below.
            cb->addItems(QStringList(10, QStringLiteral("banco")));
            cb->setObjectName(QString::fromLatin1(c));
        } else {
            (new QLineEdit(d))->setObjectName(QString::fromLatin1(c));
        }
    }
    for (const char* b : botoes)
        (new QRadioButton(d))->setObjectName(QString::fromLatin1(b));
    return d;
}

QString caixa(QDialog& d, const char* nome)
{
    // A combo box answers with its index as text, so it fits in the same list as the edit boxes. A
    // name that is neither kind of box is not handled, so it must be one given to tela().
    if (auto* cb = d.findChild<QComboBox*>(QString::fromLatin1(nome)))
        return QString::number(cb->currentIndex());
    return d.findChild<QLineEdit*>(QString::fromLatin1(nome))->text();
}

} // namespace

// Runs two formatters over the same instalments, because their layouts differ in year digits,
// thousands separator, padding and rounding.
TEST(ParcelasCupom, TextosDasParcelas)
{
    struct Caso {
        const char* nome;
        std::vector<ParcelaCupom> parcelas;
        const char* texto;
        const char* linha;
    };
    // In the short text, type P or A replaces the date by a word, while the due line prints the
    // date for every type. The due line pads an amount to seven characters after two spaces and
    // lets longer ones grow: 0,50 gets three more spaces, 1.234,50 none. The short text keeps
    // seven significant digits, so 123456.78 becomes 123456,80 there and stays 123.456,78 in the
    // due line.
    const Caso casos[] = {
        {"sem duplicatas", {}, "", ""},
        {"duas em ordem",
         {{kDiaCupom.addDays(10), "", M(100)}, {kDiaCupom.addDays(40), "", M(100)}},
         "20/03/26  100,00   19/04/26  100,00   ",
         "20/03/2026   100,00  19/04/2026   100,00  "},
        {"apresentacao e a vista",
         {{kDiaCupom, "P", M(1234.5)}, {kDiaCupom, "A", M(0.5)}},
         "APRESENT  1234,50   A VISTA  0,50   ",
         "10/03/2026  1.234,50  10/03/2026     0,50  "},
        {"sete digitos significativos", {{kDiaCupom, "", M(123456.78)}}, "10/03/26  123456,80   ",
         "10/03/2026  123.456,78  "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(TextoParcelasNota(c.parcelas), QString::fromLatin1(c.texto));
        EXPECT_EQ(MontaLinhaVencimentos(c.parcelas), QString::fromLatin1(c.linha));
    }
}

TEST(TelasDuplicatasCupom, BoletoDaInstalacao19EEscolhaDoModelo47)
{
    std::vector<QString> abertas;
    // The registry is shared by the whole program, so these factories stay until the end of the
    // test removes them. Each call builds a new dialog.
    formularios().registra(QStringLiteral("TfoEmiteBoleto"), [] {
        return tela("TfoEmiteBoleto", {"meEmissaoIni", "meEmissaoFim", "meCodigoInicial", "meCodigoFinal",
                                       "meDupliInicial", "meDupliFinal", "MaskEdit2", "MaskEdit3", "meDocInicial",
                                       "meDocFinal", "meBancoIni", "meBancoFim", "cbBanco"});
    });
    formularios().registra(QStringLiteral("TfoEscolheDupBole"),
                           [] { return tela("TfoEscolheDupBole", {}, {"RadioButton1", "RadioButton2"}); });
    QStringList boleto;
    {
        DialogosRoteiro r;
        // The handler plays the user. It copies the boxes while the dialog is still alive, after
        // the code under test has filled them, and then accepts.
        r.dialogo(QStringLiteral("TfoEmiteBoleto"), [&](QDialog& d) {
            for (const char* c : {"meEmissaoIni", "meEmissaoFim", "meCodigoInicial", "meCodigoFinal", "meDupliInicial",
                                  "meDupliFinal", "MaskEdit2", "MaskEdit3", "meDocInicial", "meDocFinal", "meBancoIni",
                                  "meBancoFim", "cbBanco"})
                boleto << caixa(d, c);
            return int(QDialog::Accepted);
        });
        TelasDuplicatasCupom(19, 1, 77, 4521, kDiaCupom, M(10));
    }
    // The values follow the order of the names read above. Client 77 is padded to six digits and
    // document 4521 to seven. The upper limit ends in zzzz, so in a text comparison 0004521A still
    // falls inside the range. The second MaskEdit date lies one year after the first.
    EXPECT_EQ(boleto, (QStringList{"10/03/2026", "10/03/2026", "000077", "000077", "0004521", "0004521zzzz",
                                   "10/03/2026", "10/03/2027", "0", "999999", "0", "99999999", "6"}));

    // model 47: the chooser gets the client and the value; its first choice opens the slip on bank item 5
    QVariant cliente, valor;
    QString banco;
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoEscolheDupBole"), [&](QDialog& d) {
            // The chooser receives its data as dynamic properties of the dialog, not in boxes. A
            // property that was never set would read as 0 and fail the checks below.
            cliente = d.property("Cod_Clifor");
            valor = d.property("Vlr_Nota");
            // The choice has to be made before accepting, since it decides what opens next: here
            // the slip with bank item 5, where installation 19 got item 6.
            d.findChild<QRadioButton*>(QStringLiteral("RadioButton1"))->setChecked(true);
            return int(QDialog::Accepted);
        });
        r.dialogo(QStringLiteral("TfoEmiteBoleto"), [&](QDialog& d) {
            banco = caixa(d, "cbBanco");
            return int(QDialog::Accepted);
        });
        TelasDuplicatasCupom(1, 47, 77, 4521, kDiaCupom, M(10.5));
    }
    EXPECT_EQ(cliente.toInt(), 77);
    EXPECT_EQ(valor.toDouble(), 10.5);
    EXPECT_EQ(banco, QStringLiteral("5"));
    // screens nobody registered are skipped
    formularios().remove(QStringLiteral("TfoEmiteBoleto"));
    formularios().remove(QStringLiteral("TfoEscolheDupBole"));
    // Installation 19 and model 47 each led to a screen above; with both registrations gone and an
    // empty script, the call must return without a dialog.
    DialogosRoteiro r;
    TelasDuplicatasCupom(19, 47, 77, 4521, kDiaCupom, M(10));
}

// Adds sellers, clients and a product to the company, and helpers that write a document and open
// the screen logic on it. A test first calls documento() to store the rows, then abre() to stand
// on them, then runs a step or a reader.
class FechamentoCupomNota : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        // The save steps and the printer are shared objects that tests overwrite. Copies are kept
        // and put back in TearDown; otherwise a printer function that captured a test's local
        // variables would outlive them.
        etapas_ = etapasGravacaoNota();
        impressora_ = impressoraNota();
        for (const char* t : {"Vendedor", "Estproma", "Transpor"})
            banco().garanteTabela(QString::fromLatin1(t));
        banco().executa(QStringLiteral("UPDATE Filial SET FIL_CIDADE = 'CAXIAS' WHERE Filial = 1"));
        gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"Nome_Vende", "ANA"}});
        // Client 30000 is the walk-in without a tax number. Client 7 has a full address and lives
        // in RS instead of the default SP, which decides the tax region in LinhasDoCupomRemoto.
        cliente(30000, {{"NOME", "CONSUMIDOR"}, {"CGC", ""}});
        cliente(7, {{"NOME", "JOSE"}, {"ENDERECO", "RUA A"}, {"NUMERO", 10}, {"COD_CEPEND", "95000000"},
                    {"BAIRRO", "CENTRO"}, {"CIDADE", "CAXIAS"}, {"ESTADO", "RS"}, {"INSC_EST", "ISENTO"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 123}, {"UNID_PAD", "PC"}});
    }
    void TearDown() override
    {
        // The screen logic was built on DMMovPed(), which the base TearDown releases, so it has to
        // go first.
        logica_.reset();
        etapasGravacaoNota() = etapas_;
        impressoraNota() = impressora_;
        EmpresaFatura::TearDown();
    }
    // Writes a header of 19.99, one item and two instalments for the document, plus one instalment
    // of the next number that readers must leave out. The instalments add up to the header: 10.00
    // + 9.99.
    void documento(int numero, int cliente)
    {
        const QVariantMap chave{{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", cliente},
                                {"DT_ENTRADA", kDiaCupom}};
        QVariantMap n = chave;
        n.insert({{"VLR_NOTA", 19.99}, {"Cod_Vend1", 3}, {"QT_VOLUME", 2.0}, {"MARCA", "KRV"}, {"SERIE", "CUP"}});
        gravaLinha("Notas", n);
        QVariantMap i = chave;
        i.insert({{"Num_Item", 1}, {"Cod_Reduz", 123}, {"DESCR_PROD", "PARAFUSO"}, {"QUANTIDADE", 1.0},
                  {"PRECO_UNIT", 19.99}, {"BT_ICMS", 10.0}, {"BI_ICMS", 9.99}, {"ALIQ_ICMS", 18.0}});
        gravaLinha("Notai", i);
        QVariantMap d{{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", cliente}, {"DATA_ENT", kDiaCupom}, {"Nota", numero}};
        // Instalment B, due in 30 days, is written before A, due at once, so a reader that
        // returned rows in the order of writing would be caught.
        d.insert({{"DUPLICATA", QString::number(numero) + "B"}, {"DATA_VEN", kDiaCupom.addDays(30)}, {"VALOR", 9.99}});
        gravaLinha("Duplicat", d);
        // Inserting replaces keys already in the map and keeps the others. The row after this one
        // therefore inherits the date, value and type of A and differs only in its number and
        // document.
        d.insert({{"DUPLICATA", QString::number(numero) + "A"}, {"DATA_VEN", kDiaCupom}, {"VALOR", 10.0}, {"TIPO_VCTO", "A"}});
        gravaLinha("Duplicat", d);
        // another document of the client keeps its own
        d.insert({{"DUPLICATA", "X"}, {"Nota", numero + 1}});
        gravaLinha("Duplicat", d);
    }
    MovFaturaLogica& abre(int numero, int cliente, const char* modo)
    {
        Table& notas = DMMovPed().TNotas;
        if (!notas.Active())
            notas.Open();
        EXPECT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor", {1, numero, 1, cliente}));
        logica_ = std::make_unique<MovFaturaLogica>(tela_, DMMovPed());
        logica_->ModoEdicaoNota = QString::fromLatin1(modo);
        logica_->SistemaDuplicata = QStringLiteral("0");
        return *logica_;
    }

    // Declared before logica_, which is built on it, so that it is destroyed after it.
    TelaMovFaturaSemJanela tela_;
    std::unique_ptr<MovFaturaLogica> logica_;

private:
    EtapasGravacaoNota etapas_;
    ImpressoraNota impressora_;
};

TEST_P(FechamentoCupomNota, ValoresLidosParaOFechamento)
{
    documento(4521, 7);
    // The seller 3 and the system "0" match what documento() stored; the seller's name, the branch
    // city and the client's address come from other tables.
    const FechamentoCupom f = LeFechamentoCupom(banco(), {1, 4521, 1, 7, 3, kDiaCupom, QStringLiteral("0")});
    EXPECT_EQ(f.vlrNota, M(19.99));
    EXPECT_EQ(f.codVend1, QStringLiteral("3"));
    EXPECT_EQ(f.nomeVendedor, QStringLiteral("ANA"));
    EXPECT_EQ(f.filCidade, QStringLiteral("CAXIAS"));
    EXPECT_EQ(f.marca, QStringLiteral("KRV"));
    const DestinatarioCupom& d = f.destinatario;
    EXPECT_EQ(QStringList({d.nome, d.cgc, d.inscEst, d.endereco, d.numero, d.cep, d.bairro, d.cidade, d.estado}),
              (QStringList{"JOSE", "12345678000199", "ISENTO", "RUA A", "10", "95000000", "CENTRO", "CAXIAS", "RS"}));
    // Instalment A comes first although it was written last, and the row of document 4522 is
    // absent.
    EXPECT_EQ(f.textoParcelas, QStringLiteral("A VISTA  10,00   09/04/26  9,99   "));
    ASSERT_EQ(f.itens.size(), 1u);
    // The unit is stored only in the product's Estproma row; the item row has none.
    EXPECT_EQ(f.itens[0].unidade, QStringLiteral("PC"));
    EXPECT_EQ(f.itens[0].aliqIcms, QStringLiteral("18,00"));
    // The item's two base fields, 10.00 and 9.99, add up to this value.
    EXPECT_EQ(f.itens[0].bases, M(19.99));
}

TEST_P(FechamentoCupomNota, EtapaDepoisDaGravacao)
{
    registraFechamentoCupomNota();
    contexto().ModoFaturamento = QStringLiteral("CUP");
    // The totals are shared state, so they are cleared before the one value this test needs is
    // set.
    totaisNota() = TotaisNota();
    totaisNota().ValorNota = M(19.99);
    std::vector<FechamentoCupom> fechados;
    QStringList destinatarios;
    // Stands in for the printer: it records each closing and asks it for the recipient, as a real
    // one would need to. The side dialog's answer is thus seen through confirmaDestinatario(), and
    // returning true reports success.
    impressoraNota().fechaCupom = [&](const FechamentoCupom& f) {
        fechados.push_back(f);
        destinatarios << f.confirmaDestinatario().nome;
        return true;
    };
    documento(4521, 30000);
    {
        // the walk-in client types the consumer in the side dialog
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TFoDadosCadCliFor"), [](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("MARIA"));
            return int(QDialog::Accepted);
        });
        // The step is called directly, without a save; it works on the rows written by documento()
        // and on the document abre() stands on.
        etapasGravacaoNota().FechamentoCupom.depois(abre(4521, 30000, "I"));
    }
    ASSERT_EQ(fechados.size(), 1u);
    EXPECT_EQ(destinatarios, QStringList{QStringLiteral("MARIA")});
    EXPECT_EQ(fechados[0].valorNota, M(19.99));
    EXPECT_EQ(fechados[0].numNota, 4521);

    // a known client is not asked; an alteration closes nothing
    documento(4530, 7);
    {
        // The script is empty because client 7 already has a name and needs no dialog. Of the two
        // calls only the inclusion reaches the printer, so the list grows by JOSE alone.
        DialogosRoteiro r;
        etapasGravacaoNota().FechamentoCupom.depois(abre(4530, 7, "I"));
        etapasGravacaoNota().FechamentoCupom.depois(abre(4530, 7, "A"));
    }
    EXPECT_EQ(destinatarios, (QStringList{QStringLiteral("MARIA"), QStringLiteral("JOSE")}));
    // outside coupon mode nothing happens
    contexto().ModoFaturamento = QStringLiteral("FAT");
    // An inclusion that would close a coupon in CUP mode; the count stays at the two closings made
    // before.
    etapasGravacaoNota().FechamentoCupom.depois(abre(4530, 7, "I"));
    EXPECT_EQ(fechados.size(), 2u);
}

TEST_P(FechamentoCupomNota, LinhasDoCupomRemoto)
{
    registraTabelasProdutos();
    documento(4521, 7);
    QVariantMap segundo{{"Filial", 1}, {"Num_Nota", 4521}, {"Tipo_Nota", 1}, {"Cod_Clifor", 7}, {"DT_ENTRADA", kDiaCupom},
                        {"Num_Item", 2}, {"Cod_Reduz", 124}, {"ALIQ_ICMS", 12.0}};
    gravaLinha("Notai", segundo);
    // Client 7 lives in RS, which this row puts in region 2. Product 124 has an Aliqbase row for
    // region 2, so it gets base 41.67 and rate 12. Product 123 has one only for region 1, so its
    // 50.0 must not be used.
    gravaLinha("Estado", {{"ESTADO", "RS"}, {"REGIAOFISC", "2"}});
    gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 124}, {"REGIAOFISC", "2"}, {"BASEICMS", 41.67}, {"ALIQCUPOM", 12.0}});
    gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 123}, {"REGIAOFISC", "1"}, {"BASEICMS", 50.0}});
    const DocumentoCupom d{1, 4521, 1, 7, 3, kDiaCupom, QStringLiteral("0")};
    const CabecalhoCupomRemoto c = LeCabecalhoCupomRemoto(banco(), d);
    EXPECT_EQ(c.cliente, QStringLiteral("JOSE"));
    EXPECT_EQ(c.nomeVende, QStringLiteral("ANA"));
    // Comes from the instalment due on the day, the only one of this document with a TIPO_VCTO.
    EXPECT_EQ(c.tipoPagAlf, QStringLiteral("A"));
    EXPECT_EQ(c.linhaVenc, QStringLiteral("10/03/2026    10,00  09/04/2026     9,99  "));
    // The screen's own state and text, from its current document.
    MovFaturaLogica& l = abre(4521, 7, "I");
    // This call leaves its result in LinhaVencimentosCupom, while MontaTextoParcelasCupom()
    // returns its text. Both must agree with what the readers get from the database for the same
    // document.
    l.MontaLinhaVencimentosCupom();
    EXPECT_EQ(l.LinhaVencimentosCupom, c.linhaVenc);
    EXPECT_EQ(l.MontaTextoParcelasCupom(), QStringLiteral("A VISTA  10,00   09/04/26  9,99   "));
    const std::vector<ItemCupomRemoto> itens = LeItensCupomRemoto(banco(), d);
    ASSERT_EQ(itens.size(), 2u);
    // another region's row does not count: 100 and no printer rate
    EXPECT_EQ(itens[0].baseIcms, M(100));
    EXPECT_FALSE(itens[0].aliqCupom);
    EXPECT_EQ(itens[0].unidPad, QStringLiteral("PC"));
    EXPECT_EQ(itens[1].baseIcms, M(41.67));
    EXPECT_EQ(itens[1].aliqCupom, M(12));
    EXPECT_EQ(itens[1].aliqIcms, M(12));
}

// Only the tests written with TEST_P run through this; the two plain TEST cases above need no
// database and run once.
KRAV_NOS_DOIS_MOTORES(FechamentoCupomNota);
