// The referenced NF-e search (its filters bound, its choice written into
// the header extension's `RefNfe`) and the receivable prints offered after
// an NF-e, row by row of the layouts' table.

#include "nfe_fixture.h"

#include "core/formularios.h"
#include "support/telas_falsas.h"
#include "nfe/TfoPesquisaNFeReferenciada.h"
#include "nfe/impressoes_apos_nfe.h"
#include "nfe/pesquisa_nfe_referenciada.h"
#include "receivables/recibo.h"
#include "support/linhas_teste.h"
#include "support/qt_gtest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace krav;
using teste::TelaFalsa;
using teste::caixa;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;
using teste::kChave44;
using teste::kHoje;

namespace {

// Checks two separate features: the search for a referenced NF-e and the prints offered once an
// NF-e is issued. The search tests run the built statement against stored invoices, then go
// through the dialog to see the chosen key land in the header extension. The print tests need no
// database: fake screens are registered under the real form names, and the scripted dialogs read
// the values the offer put into their boxes. Receipt presets and the form registry are global, so
// that fixture resets them before and after.
class PesquisaNfeReferenciada : public teste::EmpresaNfe {};

TEST_P(PesquisaNfeReferenciada, FiltrosLigadosEEscolhaNoCabecalho)
{
    cliente(7, {});
    // The rows are chosen so that a filter changes the result visibly: 102 differs in CFOP and is
    // ten days older (28/02/2026), 104 belongs to client 7, and 105 has a key but lies in branch
    // 2, outside the branch 1 consult.
    documento(101, {{"ChaveAcesso", "CHAVE101"}, {"Nat_Oper", 5102}});
    documento(102, {{"ChaveAcesso", "CHAVE102"}, {"Nat_Oper", 6102}}, 1, kHoje.addDays(-10));
    documento(103, {{"Nat_Oper", 5102}});  // no key: never listed
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 104}, {"Tipo_Nota", 1}, {"Cod_Clifor", 7}, {"DT_ENTRADA", kHoje},
                         {"ChaveAcesso", "CHAVE104"}, {"Nat_Oper", 5102}});
    gravaLinha("Notas", {{"Filial", 2}, {"Num_Nota", 105}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kHoje},
                         {"ChaveAcesso", "CHAVE105"}});
    // Builds the statement, binds its named parameters and returns the keys in the order the query
    // gives them. The comparisons below therefore check the sort order as well as the selection.
    auto chaves = [&](const FiltroNfeReferenciada& f) {
        const ConsultaNfeReferenciada c = montaConsultaNfeReferenciada(banco(), 1, f);
        EXPECT_TRUE(c.erro.isEmpty()) << c.erro.toStdString();
        Query q(&banco());
        q.SetSQL(c.sql);
        for (const auto& [nome, valor] : c.parametros)
            q.ParamByName(nome, valor);
        q.Open();
        QStringList r;
        for (; !q.Eof(); q.Next())
            r << q.FieldByName("ChaveAcesso").AsString();
        return r;
    };
    // With kHoje at 10/03/2026 the period runs from 09/03/2026 to 10/03/2026, which leaves out
    // 102.
    const QString de = kHoje.addDays(-1).toString("dd/MM/yyyy"), ate = kHoje.toString("dd/MM/yyyy");
    EXPECT_EQ(chaves({}), (QStringList{"CHAVE102", "CHAVE101", "CHAVE104"}));
    // The filter's values are client, CFOP, first date and last date; an empty one does not
    // restrict. Client 5 drops only CHAVE104 from the full list.
    EXPECT_EQ(chaves({"5", "", "", ""}), (QStringList{"CHAVE102", "CHAVE101"}));
    EXPECT_EQ(chaves({"", "6102", "", ""}), QStringList{"CHAVE102"});
    EXPECT_EQ(chaves({"5", "", de, ate}), QStringList{"CHAVE101"});
    // one date alone: no period
    EXPECT_EQ(chaves({"5", "", de, "  /  /    "}), (QStringList{"CHAVE102", "CHAVE101"}));
    // typed text is a value or refused, never part of the statement
    EXPECT_FALSE(montaConsultaNfeReferenciada(banco(), 1, {"5 OR 1=1", "", "", ""}).erro.isEmpty());
    // An impossible date refuses the whole consult, instead of quietly dropping the period and
    // listing too much.
    EXPECT_FALSE(montaConsultaNfeReferenciada(banco(), 1, {"", "", "31/02/2026", ate}).erro.isEmpty());

    // The "?" of the invoice: the search opens on the document's client; the
    // chosen key goes into the extension, left in edit for the save.
    MovFaturaLogica& l = lista(103);
    {
        DialogosRoteiro r;
        r.dialogo("TfoPesquisaNFeReferenciada", [](QDialog& d) {
            auto& t = static_cast<TfoPesquisaNFeReferenciada&>(d);
            EXPECT_EQ(t.eftClifor->text(), "5");
            // CFOP 6102 leaves 102 as the single hit, so the selection can only yield CHAVE102.
            // The consult has to precede the selection, which otherwise has nothing to choose
            // from.
            t.ECfop->setText("6102");
            t.BotaoConsultarClick();
            t.BotaoSelecionarClick();
            return d.result();
        });
        PesquisaNfeReferenciadaClick(l);
        EXPECT_EQ(r.pendentes(), 0);
    }
    Table& e = DMMovPed().TNotas_3;
    EXPECT_EQ(e.State(), dsEdit);
    EXPECT_EQ(e["RefNfe"].AsString(), "CHAVE102");
    // Plays the part of the invoice's save. It also returns the table to browse, so the state
    // check in the loop below can show that neither button put it into edit again.
    e.Post();
    // "Fechar" leaves the key as it was; "Selecionar" before a consult chooses nothing.
    for (auto sai : {&TfoPesquisaNFeReferenciada::BotaoFecharClick, &TfoPesquisaNFeReferenciada::BotaoSelecionarClick}) {
        DialogosRoteiro r;
        // The loop holds pointers to the two button methods, and each pass calls its one on a
        // newly opened dialog where no consult has been made.
        r.dialogo("TfoPesquisaNFeReferenciada", [sai](QDialog& d) {
            (static_cast<TfoPesquisaNFeReferenciada&>(d).*sai)();
            return d.result();
        });
        PesquisaNfeReferenciadaClick(l);
        EXPECT_EQ(DMMovPed().TNotas_3["RefNfe"].AsString(), "CHAVE102");
        EXPECT_EQ(DMMovPed().TNotas_3.State(), dsBrowse);
    }
}

KRAV_NOS_DOIS_MOTORES(PesquisaNfeReferenciada);

// ---- receivable prints after an NF-e -------------------------------------------

class ImpressoesAposNfe : public ::testing::Test {
protected:
    // Each fake screen is given the names of the boxes the offer fills or the test reads; the
    // chooser gets radio buttons instead. A name missing here would leave the test without a box
    // to look at.
    void SetUp() override
    {
        formularios().registra("TfoEmiteBoleto", [] {
            return new TelaFalsa("TfoEmiteBoleto", {"meEmissaoIni", "meCodigoInicial", "meDupliFinal", "MaskEdit3", "meDocFinal", "cbBanco"});
        });
        formularios().registra("TfoEmiteDuplicata",
                               [] { return new TelaFalsa("TfoEmiteDuplicata", {"meEmissaoIni", "meCodigoInicial", "meDocFinal"}); });
        formularios().registra("TfoEscolheDupBole",
                               [] { return new TelaFalsa("TfoEscolheDupBole", {}, {"RadioButton1", "RadioButton2"}); });
        formularios().registra("TfoEmiteRecibo", [] { return new TelaFalsa("TfoEmiteRecibo", {"edRefPagto1"}); });
        presetsRecibo() = {};
    }
    void TearDown() override
    {
        // Closes any screen still open before its registration goes; the case of layout 153 leaves
        // one showing. Removing the fakes keeps them from being opened by other tests in the same
        // process.
        for (const char* f : {"TfoEmiteBoleto", "TfoEmiteDuplicata", "TfoEscolheDupBole", "TfoEmiteRecibo"}) {
            if (auto* w = qobject_cast<QWidget*>(formularios().instancia(f)))
                w->close();
            formularios().remove(f);
        }
        presetsRecibo() = {};
    }
    // Client 77, document 4521, its date and its value: the source of the padded texts expected
    // below, such as "000077" and "0004521".
    const DocumentoImpressoesNfe doc{77, 4521, QDate(2026, 3, 10), Moeda::deDouble(10.5)};
};

TEST_F(ImpressoesAposNfe, CadaModeloPelaTabela)
{
    const Casa pergunta = Casa::texto("Deseja emitir as duplicatas ref. a esta nota fiscal?");
    using I = ImpressaoAposNfe;
    // The vectors are compared in order, and the order counts: the presets must be set before the
    // screen that takes its values from them opens.
    EXPECT_EQ(impressoesAposNfe(86), (std::vector<I>{I::Presets, I::Escolha}));
    EXPECT_EQ(impressoesAposNfe(8), (std::vector<I>{I::Presets, I::BoletoBanrisul}));
    EXPECT_EQ(impressoesAposNfe(73), (std::vector<I>{I::Presets, I::MostraDuplicata}));
    EXPECT_EQ(impressoesAposNfe(153), std::vector<I>{I::MostraDuplicata});
    EXPECT_EQ(impressoesAposNfe(178), std::vector<I>{I::Escolha});
    EXPECT_EQ(impressoesAposNfe(313), std::vector<I>{I::Escolha});
    EXPECT_EQ(impressoesAposNfe(136), std::vector<I>{I::BoletoBanrisul});
    EXPECT_TRUE(impressoesAposNfe(1).empty());

    // 8: presets, then the slip screen on "BANRISUL" with them.
    QStringList boleto;
    {
        DialogosRoteiro r;
        r.mensagem(pergunta, Botao::Sim).dialogo("TfoEmiteBoleto", [&](QDialog& d) {
            for (const char* c : {"meEmissaoIni", "meCodigoInicial", "meDupliFinal", "MaskEdit3", "meDocFinal", "cbBanco"})
                boleto << caixa(d, c);
            return 1;
        });
        OfereceImpressoesAposNfe(8, 8, doc);
        EXPECT_EQ(r.pendentes(), 0);
    }
    // The client is padded to six digits and the document to seven, with "zzzz" appended for the
    // upper limit. The last date is one year after the issue, 10/03/2027, and "6" is the bank's
    // entry in the combo box.
    EXPECT_EQ(boleto, (QStringList{"10/03/2026", "000077", "0004521zzzz", "10/03/2027", "999999", "6"}));
    EXPECT_EQ(presetsRecibo().ReciboClientePadrao, 77);
    EXPECT_EQ(presetsRecibo().ReciboValorPadrao, Moeda::deDouble(10.5));

    // 86: presets, then the chooser; "Imprime Duplicata" opens the note screen with them.
    presetsRecibo() = {};
    // The presets were cleared just above, so the values read from the note screen cannot be left
    // over from layout 8.
    QStringList duplicata;
    {
        DialogosRoteiro r;
        r.mensagem(pergunta, Botao::Sim)
            .dialogo("TfoEscolheDupBole",
                     [](QDialog& d) {
                         // Picks the note instead of the slip; returning 1, the value of
                         // QDialog::Accepted, lets the offer go on to the next screen.
                         d.findChild<QRadioButton*>("RadioButton2")->setChecked(true);
                         return 1;
                     })
            .dialogo("TfoEmiteDuplicata", [&](QDialog& d) {
                duplicata << caixa(d, "meEmissaoIni") << caixa(d, "meCodigoInicial") << caixa(d, "meDocFinal");
                return 1;
            });
        OfereceImpressoesAposNfe(86, 86, doc);
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(duplicata, (QStringList{"10/03/2026", "000077", "9999999"}));

    // 178 (installation 47): the chooser without presets; the receipt refers to the document.
    presetsRecibo() = {};
    QString referencia;
    {
        DialogosRoteiro r;
        // No radio button is touched here, and the screen that follows is the receipt. The number
        // passed beside the layout is the installation, 47, which differs from the layout only in
        // this case and the last ones.
        r.mensagem(pergunta, Botao::Sim).dialogo("TfoEscolheDupBole", [](QDialog&) { return 1; }).dialogo("TfoEmiteRecibo", [&](QDialog& d) {
            referencia = caixa(d, "edRefPagto1");
            return 1;
        });
        OfereceImpressoesAposNfe(178, 47, doc);
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(referencia, "DOCUMENTO NR. 0004521 DE 10/03/2026");
    // Still 0 after the reset above: the row of 178 has no presets step, so the reference text
    // reaches the receipt without them.
    EXPECT_EQ(presetsRecibo().ReciboClientePadrao, 0);

    // 136: the slip screen without presets.
    {
        DialogosRoteiro r;
        r.mensagem(pergunta, Botao::Sim).dialogo("TfoEmiteBoleto", [&](QDialog& d) {
            // The client box stays empty while the bank is still chosen, which shows that the bank
            // comes from the slip step and not from the presets.
            EXPECT_EQ(caixa(d, "meCodigoInicial"), "");
            EXPECT_EQ(caixa(d, "cbBanco"), "6");
            return 1;
        });
        OfereceImpressoesAposNfe(136, 136, doc);
        EXPECT_EQ(r.pendentes(), 0);
    }

    // 153: the note screen shown, not modally, without presets.
    {
        // Only the question is scripted, since no modal dialog follows it. The screen outlives the
        // call and is fetched from the form registry afterwards; TearDown closes it.
        DialogosRoteiro r;
        r.mensagem(pergunta, Botao::Sim);
        OfereceImpressoesAposNfe(153, 153, doc);
    }
    auto* nota = qobject_cast<QDialog*>(formularios().instancia("TfoEmiteDuplicata"));
    // Stops the test here if no screen was created, because the lines below dereference the
    // pointer.
    ASSERT_TRUE(nota);
    EXPECT_TRUE(nota->isVisible());
    EXPECT_FALSE(nota->isModal());
    EXPECT_EQ(caixa(*nota, "meCodigoInicial"), "");

    // A layout in no row asks, then does nothing; No ends the offer.
    for (int modelo : {1, 86}) {
        // Layout 1 is answered with Yes and has an empty list of steps; 86 has steps but is
        // answered with No. In both cases the question is the only dialog scripted.
        DialogosRoteiro r;
        r.mensagem(pergunta, modelo == 1 ? Botao::Sim : Botao::Nao);
        OfereceImpressoesAposNfe(modelo, 1, doc);
        EXPECT_EQ(r.pendentes(), 0);
    }
}

} // namespace
