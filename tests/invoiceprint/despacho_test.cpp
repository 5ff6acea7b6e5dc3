// The print dispatcher: its table of layouts, the consult and automatic
// NF-e roads, and the receivable prints it offers, with recording layouts
// and stand-in receivable screens.
#include "core/formularios.h"
#include "support/telas_falsas.h"
#include "invoicing/gravacao/duplicatas_nota.h"
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/impressao_nota.h"
#include "invoiceprint/leiautes_nota.h"

#include <QComboBox>
#include <QRadioButton>
#include <set>

using namespace krav;
using krav::teste::TelaFalsa;
using krav::teste::caixa;
using krav::teste::gravaLinha;
using krav::teste::Casa;

namespace {

// A plain TEST rather than the fixture's TEST_P, since the table and its lookup are called with
// nothing but their arguments.
TEST(TabelaLeiautesNota, RotinaPorModeloEDivisao)
{
    std::set<int> modelos;
    // insert().second is false when a number was already in the set, so a model listed twice, in
    // one case or in two, fails here and is named in the message.
    for (const CasoLeiauteNota& c : tabelaLeiautesNota())
        for (int m : c.modelos)
            EXPECT_TRUE(modelos.insert(m).second) << m;
    // The set holds each number once, so this counts distinct models. Adding a model to the table
    // means raising this number too.
    EXPECT_EQ(modelos.size(), 83u);

    struct Caso {
        int modelo;
        const char* filial;
        const char* variante;
        int tipo;
        const char* rotina;
    };
    // An empty rotina means the lookup finds no layout. The branch name is compared with its case:
    // model 8 takes the branch layout for "FILIAL NORTE" but the common one for "Filial Norte".
    // Type and variant matter per model: type 3 turns 207 to its graphic layout and leaves 198
    // with none, while "CTR" turns 191 from a note into a transport document.
    for (const Caso& c : {
             Caso{146, "FILIAL NORTE", "NFC", 1, "ImprimeNotaModelo8"},
             Caso{8, "FILIAL NORTE", "NFC", 1, "ImprimeNotaModelo8Filial"},
             Caso{8, "Filial Norte", "NFC", 1, "ImprimeNotaModelo8"},
             Caso{7, "LOJA DORVIPASKUTE", "NFC", 1, "ImprimeNotaModelo7B"},
             Caso{7, "MATRIZ", "NFC", 1, "ImprimeNotaModelo7"},
             Caso{209, "MATRIZ", "NFC", 1, "ImprimeNotaModelo198"},
             Caso{191, "MATRIZ", "CTR", 1, "ImprimeConhecimentoModelo191"},
             Caso{191, "MATRIZ", "NFC", 1, "ImprimeNotaModelo191"},
             Caso{198, "MATRIZ", "NFC", 3, ""},
             Caso{207, "MATRIZ", "NFC", 1, "ImprimeNotaModelo207"},
             Caso{207, "MATRIZ", "NFC", 3, "ImprimeNotaModelo207Grafico"},
             Caso{175, "MATRIZ", "NFC", 1, "ImprimeNotaModelo81"},
             Caso{205, "MATRIZ", "NFC", 1, "ImprimeNotaModelo200"},
             Caso{187, "MATRIZ", "NFC", 1, "ImprimeNotaModelo187"},
             Caso{89, "MATRIZ", "NFC", 1, ""},
             Caso{999, "MATRIZ", "NFC", 1, ""},
         })
        EXPECT_EQ(rotinaDoModelo(c.modelo, c.filial, c.variante, c.tipo), QString(c.rotina)) << c.modelo << c.filial;
}


const char* const kCaixasReceber[] = {"meEmissaoIni", "meEmissaoFim", "meCodigoInicial", "meCodigoFinal", "meDupliInicial",
                                      "meDupliFinal", "meDocInicial",  "meDocFinal",      "meBancoIni",     "meBancoFim"};

class Despacho : public teste::ImpressaoNotaFixture {
protected:
    void SetUp() override
    {
        ImpressaoNotaFixture::SetUp();
        cabecalhoNota();
        produto(10, "84713012");
        item(1, 10, 2, 50);
        duplicata("4567/1", QDate(2023, 9, 15), 1000);
        // The factory makes a new screen at each opening, so no text is left over from an earlier
        // print. The object names are the ones the tests read back.
        formularios().registra("TfoEmiteBoleto", [] {
            return new TelaFalsa("TfoEmiteBoleto", {"meEmissaoIni", "meEmissaoFim", "MaskEdit2", "MaskEdit3", "meCodigoInicial",
                                                    "meCodigoFinal", "meDupliInicial", "meDupliFinal", "meDocInicial",
                                                    "meDocFinal", "meBancoIni", "meBancoFim", "cbBanco"});
        });
        formularios().registra("TfoEmiteDuplicata", [] {
            auto* t = new TelaFalsa("TfoEmiteDuplicata", {});
            for (const char* c : kCaixasReceber)
                (new QLineEdit(t))->setObjectName(c);
            return t;
        });
        formularios().registra("TfoEscolheDupBole",
                               [] { return new TelaFalsa("TfoEscolheDupBole", {}, {"RadioButton1", "RadioButton2"}); });
        formularios().registra("TfoEmiteRecibo", [] { return new TelaFalsa("TfoEmiteRecibo", {"edRefPagto1"}); });
        // The copy has to be taken before the recording layouts go in below, otherwise TearDown
        // would put the recorders back instead of the real routines.
        rotinasAntes_ = rotinasImpressaoNota();
        fonteImpressaoNota() = {};
        fonteImpressaoNota().geraNotaFiscalEletronica = [this] { chamadas << "NF-e"; };
        // Only these three layouts record; other models keep their real routines. Capturing r by
        // value is enough because it points to a string literal.
        for (const char* r : {"ImprimeNotaModelo86", "ImprimeNotaModelo8", "ImprimeNotaModelo187"})
            rotinasImpressaoNota()[r] = [this, r](const EntradaImpressaoNota& e, MotorImpressao&) {
                chamadas << QString::fromLatin1(r);
                parcelasLidas = int(e.parcelas.size());
            };
        // Answers false for every other parameter. The flag is read at the time of the call, so a
        // test can change nfeAutomatica after SetUp.
        DMMovPed().LeParametroBooleano = [this](const QString& nome) {
            return nome == QLatin1String("GeraNfeAutomaticamente") && nfeAutomatica;
        };
        Contexto& c = contexto();
        c.ModeloNF = 86;
        c.FatModNf = 86;
        c.SistemaDuplicata = "0";
        c.SubModoFaturamento = "NFC";
    }
    // The recording layouts and the NF-e hook capture this fixture, so they are taken out before
    // it is destroyed.
    void TearDown() override
    {
        for (const char* f : {"TfoEmiteBoleto", "TfoEmiteDuplicata", "TfoEscolheDupBole", "TfoEmiteRecibo"})
            formularios().remove(f);
        rotinasImpressaoNota() = rotinasAntes_;
        fonteImpressaoNota() = {};
        pagadorTransporte() = nullptr;
        ImpressaoNotaFixture::TearDown();
    }

    void imprime(int tipo = 1) { ImprimeNotaFiscal(chaveImpressao(tipo), motor); }

    bool nfeAutomatica = false;
    QStringList chamadas;
    // Stays at -1 until a recording layout runs, which tells "nothing printed" from "printed with
    // no instalments".
    int parcelasLidas = -1;
    std::map<QString, RotinaImpressaoNota> rotinasAntes_;
};

/// Consult mode lists the document whatever the installation and offers
/// nothing; with automatic NF-e only a type-3 document is printed, and a
/// document without its key is handed to the manager, never offered
/// receivable prints; without it the layout is followed by the offers.
TEST_P(Despacho, ConsultaENfeAutomatica)
{
    // esperado is compared whole, so it also fixes the order: a type-3 document without its key
    // prints first and goes to the manager afterwards. "KEY" in chaveAcesso is replaced by the
    // 44-digit text when the header is written.
    struct Caso {
        const char* modo;
        bool automatica;
        int tipo;
        const char* chaveAcesso;
        QStringList esperado;
        bool oferta;
    };
    const QString chave44(44, QLatin1Char('3'));
    for (const Caso& c : {
             Caso{"C", true, 3, "", {}, false},
             Caso{"C", false, 1, "", {}, false},
             Caso{"", true, 1, "", {"NF-e"}, false},
             Caso{"", true, 1, "KEY", {}, false},
             Caso{"", true, 3, "", {"ImprimeNotaModelo86", "NF-e"}, false},
             Caso{"", true, 3, "KEY", {"ImprimeNotaModelo86"}, false},
             Caso{"", false, 1, "", {"ImprimeNotaModelo86"}, true},
         }) {
        SCOPED_TRACE(QString("%1 %2 %3 %4").arg(c.modo).arg(c.automatica).arg(c.tipo).arg(c.chaveAcesso).toStdString());
        // The header and item from SetUp are of the default type, so they are removed and written
        // again with the type of the case. The instalment stays.
        banco().executa("DELETE FROM Notas");
        banco().executa("DELETE FROM Notai");
        cabecalhoNota({{"ChaveAcesso", QString(c.chaveAcesso) == "KEY" ? chave44 : QString()}}, c.tipo);
        item(1, 10, 2, 50, {}, {}, c.tipo);
        chamadas.clear();
        nfeAutomatica = c.automatica;
        const QString modo = c.modo;
        fonteImpressaoNota().modoEdicaoNota = [modo] { return modo; };
        // A script of its own for each case, so dialogs left pending are counted against the case
        // that expected them.
        teste::DialogosRoteiro r;
        if (modo == "C")
            r.dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Rejected; });
        if (c.oferta)
            r.dialogo("TfoEscolheDupBole", [](QDialog&) { return QDialog::Accepted; })
                .dialogo("TfoEmiteRecibo", [](QDialog&) { return QDialog::Accepted; });
        imprime(c.tipo);
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(chamadas, c.esperado);
    }
}

/// Model 86 pre-fills the note and slip screens for the document and asks
/// "Escolhe Impressao": the slip opens on "UNIBANCO" with due dates up to
/// a year on; the receipt of installation 47 refers to the document.
TEST_P(Despacho, PreenchimentoDasTelasDeReceber)
{
    // Only the header is replaced; the item and the instalment from SetUp still belong to number
    // 4567.
    banco().executa("DELETE FROM Notas");
    cabecalhoNota({{"Num_Nota", 4567}, {"VLR_NOTA", 1234.5}});
    QStringList boleto;
    roteiro.dialogo("TfoEscolheDupBole",
                    [](QDialog& d) {
                        // This choice leads to the slip screen; further down the same question is
                        // accepted without touching the buttons and the receipt follows.
                        d.findChild<QRadioButton*>("RadioButton1")->setChecked(true);
                        return QDialog::Accepted;
                    })
        .dialogo("TfoEmiteBoleto", [&](QDialog& d) {
            for (const char* c : {"meEmissaoIni", "meEmissaoFim", "meCodigoInicial", "meCodigoFinal", "meDupliInicial",
                                  "meDupliFinal", "MaskEdit2", "MaskEdit3", "meDocInicial", "meDocFinal", "meBancoIni",
                                  "meBancoFim", "cbBanco"})
                boleto << caixa(d, c);
            return QDialog::Accepted;
        });
    imprime();
    EXPECT_EQ(chamadas, QStringList{"ImprimeNotaModelo86"});
    // The values follow the reading order above. The number is padded to seven digits, and the
    // "zzzz" of the upper limit sorts after a suffix such as "/1", so instalments fall inside the
    // range. The last due date is 365 days on: from 15/08/2023 that is 14/08/2024, a day short of
    // the anniversary because February 2024 has 29 days.
    EXPECT_EQ(boleto, (QStringList{"15/08/2023", "15/08/2023", "000123", "000123", "0004567", "0004567zzzz", "15/08/2023",
                                   "14/08/2024", "0", "999999", "0", "99999999", "5"}));

    // ModeloNF stays 86, so the layout is the same and only the installation number changes what
    // the receipt receives.
    contexto().FatModNf = 47;
    QString referencia;
    roteiro.dialogo("TfoEscolheDupBole", [](QDialog&) { return QDialog::Accepted; })
        .dialogo("TfoEmiteRecibo", [&](QDialog& d) {
            referencia = caixa(d, "edRefPagto1");
            return QDialog::Accepted;
        });
    imprime();
    EXPECT_EQ(referencia, "DOCUMENTO NR. 0004567 DE 15/08/2023");
    EXPECT_EQ(roteiro.pendentes(), 0);
}

/// 89 has no layout but pre-fills and opens the slip on "BANRISUL"; 146
/// prints model 8's layout whatever the branch is called; a number with
/// no case tells the user instead of printing nothing in silence.
TEST_P(Despacho, ModelosSemLeiauteEAliases)
{
    contexto().ModeloNF = 89;
    QStringList boleto;
    // No "TfoEscolheDupBole" is scripted: for 89 the slip opens directly, without the question.
    roteiro.dialogo("TfoEmiteBoleto", [&](QDialog& d) {
        boleto << caixa(d, "meDupliInicial") << caixa(d, "cbBanco");
        return QDialog::Accepted;
    });
    imprime();
    EXPECT_TRUE(chamadas.isEmpty());
    EXPECT_EQ(boleto, (QStringList{"0004567", "6"}));

    contexto().ModeloNF = 146;
    // This is the name that gives model 8 its branch layout, so the result shows that 146 ignores
    // it.
    contexto().NomeFilialAtual = "FILIAL NORTE";
    imprime();
    EXPECT_EQ(chamadas, QStringList{"ImprimeNotaModelo8"});

    contexto().ModeloNF = 999;
    roteiro.mensagem(Casa::texto(QString::fromUtf16(SemLeiauteNota) + "999"), Botao::Ok);
    imprime();
    // The list still holds only the print of 146, so 999 reached no layout.
    EXPECT_EQ(chamadas, QStringList{"ImprimeNotaModelo8"});
    EXPECT_EQ(roteiro.pendentes(), 0);
}

/// The printer chosen at a print is kept for the next only by the listed
/// installations; a transport document paid by its sender ("CIF") reads
/// the sender's receivables.
TEST_P(Despacho, ImpressoraEPagadorDoTransporte)
{
    for (int modelo : {187, 66}) {
        contexto().ModeloNF = modelo;
        // Set again in each pass, because the print of 187 empties the port.
        motor.NomeImpressora = "EPSON";
        motor.PortaImpressora = "LPT2";
        // 66 keeps its printer but has no layout here.
        if (modelo == 66)
            roteiro.mensagem(Casa::texto(QString::fromUtf16(SemLeiauteNota) + "66"), Botao::Ok);
        imprime();
        EXPECT_EQ(motor.PortaImpressora, modelo == 66 ? QString("LPT2") : QString()) << modelo;
    }

    contexto().ModeloNF = 187;
    // Both belong to client 900, while the instalment from SetUp belongs to the document's own
    // client. The count therefore tells whose were read: 2 with 900 as payer, 1 when the payer
    // comes back empty.
    duplicata("4567/S", QDate(2023, 9, 20), 300, {}, 900);
    duplicata("4567/T", QDate(2023, 9, 21), 300, {}, 900);
    contexto().SubModoFaturamento = "CTR";
    pagadorTransporte() = [] { return std::optional<int>(900); };
    imprime();
    EXPECT_EQ(parcelasLidas, 2);
    pagadorTransporte() = [] { return std::optional<int>(); };
    imprime();
    EXPECT_EQ(parcelasLidas, 1);
}

} // namespace

// TEST_P bodies run only once instantiated; without this line the Despacho tests would not
// execute.
KRAV_NOS_DOIS_MOTORES(Despacho);
