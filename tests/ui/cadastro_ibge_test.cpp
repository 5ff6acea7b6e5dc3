/*
 * Runs one registry form under two configurations, municipalities and countries, and checks what
 * its buttons, tabs and edits allow in each state. The tests click the form's own buttons, type
 * through digita, and then look at the widgets and at the cursor behind them, with SQL to confirm
 * what reached the table. An include swaps the list tab for the edit tab; a save, a cancel or a
 * refused post swaps them back. The expected values rest on the three rows the fixture writes.
 */
#include "core/contexto.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "support/qt_gtest.h"
#include "ui/cadastro_ibge.h"
#include "ui/edit_dados.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

// As the user types it: the edit writes the field when editing finishes.
void digita(EditDados* e, const QString& texto)
{
    // setText clears the modified flag, as in QLineEdit, so the flag is raised after the text; the
    // other way round the edit would look untouched.
    e->setText(texto);
    e->setModified(true);
}

// Two municipalities (one of Rio Grande do Sul) and one country.
class CadastroIbge : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        registraTabelasClifor();
        banco();
        // Only this row has a CodMunRsGiaB, and its code, name and postal code all differ from the
        // second row's at the first character, so a prefix search cannot confuse the two.
        teste::gravaLinha("MUNIC", {{"CoMunicipio", "4314902"}, {"NoMunicipio", "PORTO ALEGRE"}, {"CoCep", "90000"},
                                    {"InFaixa", "1"}, {"CodMunRsGiaB", "0001"}});
        teste::gravaLinha("MUNIC", {{"CoMunicipio", "3550308"}, {"NoMunicipio", "SAO PAULO"}, {"CoCep", "01000"},
                                    {"InFaixa", "0"}});
        teste::gravaLinha("PAISES", {{"CODIGO", "1058"}, {"NOME", "BRASIL"}});
    }
    void TearDown() override
    {
        // The client module is let go first, while what the base class set up still stands.
        liberaDMClifor();
        TesteMotores::TearDown();
    }
};

// "Gravar" follows the required edits; the GIA-B edit follows the grid's
// row current when the tab shows, not the code then typed.
TEST_P(CadastroIbge, MunicipioGravarSoComObrigatoriosEGiaBDaLinhaAtual)
{
    FormCadastroIbge tela(configMunicipios());
    tela.show();
    EXPECT_EQ(tela.Abas->currentIndex(), 0);
    EXPECT_FALSE(tela.Abas->isTabVisible(1));
    EXPECT_TRUE(tela.btncancelar->isHidden());
    EXPECT_FALSE(tela.btngravar->isEnabled());

    // The row current before the include decides the fifth edit: from 4314902 it is enabled and
    // from 3550308 it is not, though both rounds then type the same 4300000.
    struct Caso {
        QString linhaAtual;
        bool giaB;
    } casos[] = {{"4314902", true}, {"3550308", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhaAtual.toStdString());
        ASSERT_TRUE(tela.logica().tabela().Locate("CoMunicipio", c.linhaAtual));
        tela.btninc->click();
        EXPECT_TRUE(tela.Abas->isTabVisible(1));
        EXPECT_FALSE(tela.Abas->isTabVisible(0));
        EXPECT_FALSE(tela.btnsair->isEnabled());
        EXPECT_FALSE(tela.btninc->isEnabled());
        EXPECT_FALSE(tela.btngravar->isEnabled());
        EXPECT_FALSE(tela.btncancelar->isHidden());
        digita(tela.Edits[0], "4300000");
        EXPECT_EQ(tela.Edits[4]->isEnabled(), c.giaB) << "o código digitado não muda a regra";
        digita(tela.Edits[1], "NOVA");
        digita(tela.Edits[2], "95000");
        EXPECT_FALSE(tela.btngravar->isEnabled()) << "sufixo do CEP vazio";
        // One digit of suffix is enough to enable the button, and emptying the name turns it off
        // again: the check follows the edits as they change, not just once.
        digita(tela.Edits[3], "5");
        EXPECT_TRUE(tela.btngravar->isEnabled());
        digita(tela.Edits[1], "");
        EXPECT_FALSE(tela.btngravar->isEnabled());
        tela.btncancelar->click();
        EXPECT_TRUE(tela.Abas->isTabVisible(0));
        EXPECT_TRUE(tela.btninc->isEnabled());
    }
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM MUNIC").toInt(), 2) << "Cancelar não deixa linha";

    // Enter walks code, name, postal code, suffix, "Gravar"; an empty edit keeps the focus.
    QApplication::setActiveWindow(&tela);
    tela.btninc->click();
    // esperado[i] is where Enter in Edits[i] must land: 0 goes to the name, 1 to the postal code,
    // 2 to the suffix and 3 to the button.
    QWidget* esperado[] = {tela.Edits[1], tela.Edits[2], tela.Edits[3], tela.btngravar};
    int i = 0;
    for (const char* t : {"4300001", "ACEGUA", "96445", "7"}) {
        QKeyEvent vazio(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Tried on the name alone, before its text is typed, so the edit is still empty when the
        // key arrives.
        if (i == 1) {
            QApplication::sendEvent(tela.Edits[i], &vazio);
            EXPECT_TRUE(tela.Edits[i]->hasFocus());
        }
        digita(tela.Edits[i], t);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(tela.Edits[i], &enter);
        EXPECT_TRUE(esperado[i]->hasFocus()) << i;
        ++i;
    }
    tela.btngravar->click();
    EXPECT_TRUE(tela.Abas->isTabVisible(0));
    EXPECT_EQ(banco().escalar("SELECT NoMunicipio FROM MUNIC WHERE CoMunicipio = ?", {"4300001"}).toString(), "ACEGUA");
    // 96445 and the suffix 7 are shown as 96445-007, the suffix filled with zeros to three digits.
    // The value comes from the cursor, which must therefore stand on the row just saved.
    EXPECT_EQ(tela.logica().tabela()["CalcCep"].AsString(), "96445-007");
}

TEST_P(CadastroIbge, BuscaPorPrefixoSemCaixa)
{
    FormCadastroIbge tela(configMunicipios());
    tela.show();
    QStringList campos;
    for (int i = 0; i < tela.CbxLocaliza->count(); ++i)
        campos << tela.CbxLocaliza->itemText(i);
    EXPECT_EQ(campos, QStringList({"NoMunicipio", "CoMunicipio", "InFaixa", "CoCep", "CodMunRsGiaB"}));
    EXPECT_EQ(tela.CbxLocaliza->currentText(), "NoMunicipio");

    Table& t = tela.logica().tabela();
    struct Caso {
        QString campo, texto, esperado;
    } casos[] = {
        {"NoMunicipio", "sao", "3550308"},
        {"NoMunicipio", "porto al", "4314902"},
        {"CoCep", "010", "3550308"},
        {"NoMunicipio", "RECIFE", "3550308"},  // none: the row stays
    };
    // Each search starts from the row the last one left. 010 begins 01000 and finds SAO PAULO;
    // RECIFE then matches nothing, so 3550308 stays current.
    for (const Caso& c : casos) {
        // Read before the combo changes. The first two cases stay on NoMunicipio and the last two
        // switch field, so the clearing of the text is checked twice.
        const bool troca = tela.CbxLocaliza->currentText() != c.campo;
        tela.CbxLocaliza->setCurrentText(c.campo);
        if (troca) {
            EXPECT_EQ(tela.EditLocaliza->text(), "") << "trocar o campo limpa o texto";
        }
        tela.EditLocaliza->setText(c.texto);
        tela.BtnLocaliza->click();
        EXPECT_EQ(t["CoMunicipio"].AsString(), c.esperado) << c.texto.toStdString();
    }
}

TEST_P(CadastroIbge, PaisSemCodigoGiaEPostRecusado)
{
    FormCadastroIbge tela(configPaises());
    tela.show();
    EXPECT_TRUE(tela.btnAlt->isEnabled());
    tela.btninc->click();
    // With countries the save is enabled while both edits are still empty, unlike with
    // municipalities.
    EXPECT_TRUE(tela.btngravar->isEnabled());
    EXPECT_FALSE(tela.btnAlt->isEnabled());
    digita(tela.Edits[0], "0132");
    digita(tela.Edits[1], "ARGELIA");
    tela.btngravar->click();
    EXPECT_EQ(banco().escalar("SELECT NOME FROM PAISES WHERE CODIGO = ?", {"0132"}).toString(), "ARGELIA");

    // A repeated code: the database's message, the row dropped, back to browse.
    tela.btninc->click();
    digita(tela.Edits[0], "1058");
    digita(tela.Edits[1], "OUTRO");
    {
        // The script has to be alive during the click, because the message is answered before
        // click() returns.
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("Violação de chave").tipo(TipoMensagem::Erro), Botao::Ok);
        tela.btngravar->click();
    }
    EXPECT_FALSE(tela.Abas->isTabVisible(1));
    EXPECT_TRUE(tela.btninc->isEnabled());
    EXPECT_EQ(tela.logica().tabela().State(), dsBrowse);
    EXPECT_EQ(banco().escalar("SELECT NOME FROM PAISES WHERE CODIGO = ?", {"1058"}).toString(), "BRASIL");
    tela.close();
    EXPECT_FALSE(tela.logica().tabela().Active()) << "a tabela de países fecha com a tela";
}

KRAV_NOS_DOIS_MOTORES(CadastroIbge);

} // namespace
