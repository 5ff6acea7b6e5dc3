// A client's clothing measures: the colour list and the two shipment boxes
// as plain functions, the records on the detail-list frame (always one in
// edit, the screen's own questions) and the window's buttons.
#include "core/contexto.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "registries/medidas_confec.h"
#include "ui/painel_lista_detalhe.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;

namespace {

// These functions need no database, so this is a plain TEST that runs once and not for each
// parameter.
TEST(MedidasConfec, CoresEEmbarque)
{
    // Each case gives the stored list, the colour, and the result of adding and of removing it.
    // The added colour is trimmed, but the lines already there are left as they are: " AZUL" with
    // its blank does not match "azul" or "AZUL". A CR LF break comes out as a single line feed.
    const struct {
        QString cores, cor, com, sem;
    } casos[] = {
        {"", " AZUL ", "AZUL", ""},
        {"PRETO\nAZUL", "AZUL", "PRETO\nAZUL\nAZUL", "PRETO"},
        {"AZUL\nPRETO\n AZUL", "azul", "AZUL\nPRETO\n AZUL\nazul", "AZUL\nPRETO\n AZUL"}, // compared as typed
        {"AZUL\r\nPRETO", "PRETO", "AZUL\nPRETO\nPRETO", "AZUL"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(comCor(c.cores, c.cor), c.com) << c.cores.toStdString();
        EXPECT_EQ(semCor(c.cores, c.cor), c.sem) << c.cores.toStdString();
    }
    EXPECT_EQ(semCor(comCor(comCor("", "AZUL"), "AZUL"), "AZUL"), ""); // added twice, removed at once
    // Ticking one box sets its value; unticking it sets the other's.
    EXPECT_EQ(valorEmbarque(true, true), "S");
    // Both boxes write the same field. The first argument picks the box and the second is its
    // tick, so unticking the first gives the same "N" as ticking the second.
    EXPECT_EQ(valorEmbarque(true, false), "N");
    EXPECT_EQ(valorEmbarque(false, true), "N");
    EXPECT_EQ(valorEmbarque(false, false), "S");
}

// Prepares branch 1 with one seller and one colour. The seller of branch 2 is there to show up
// wrongly if a list forgets its branch filter.
class MedidasConfecDados : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        reiniciaContexto();
        contexto().FilialAtual = 1;
        banco();
        defineTabelaMedidasConfec();
        gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "BETO"}});
        gravaLinha("Vendedor", {{"Filial", 2}, {"Cod_Vende", 4}, {"NOME_VENDE", "OUTRA FILIAL"}});
        gravaLinha("Cores", {{"Codigo", 1}, {"Descricao", "PRETO"}});
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp(): the data module and the context go first, the
        // base's own teardown last.
        liberaDMClifor();
        reiniciaContexto();
        TesteMotores::TearDown();
    }
    // Counts by SQL and so sees posted rows only; a record still being inserted does not count.
    static int registros(int cliente)
    {
        return bancoEmpresa()
            .escalar(QStringLiteral("SELECT COUNT(*) FROM Clifor_MedidasConfec WHERE Cod_clifor = %1").arg(cliente))
            .toInt();
    }
};

// Opening a client without records starts an insert by itself. Cancelling must drop it even after
// a colour was added to it.
TEST_P(MedidasConfecDados, SemRegistrosComecaUmNovoECancelarNaoDeixaNada)
{
    MedidasConfecLogica l(1, 10, "ANA");
    l.abre();
    EXPECT_EQ(l.lista.modo(), "I");
    EXPECT_EQ(l.tabela().State(), dsInsert);
    l.adicionaCor("PRETO");
    l.cancela();
    EXPECT_EQ(registros(10), 0);

    // Gravar keeps the new record; the next opening edits it.
    MedidasConfecLogica m(1, 10, "ANA");
    m.abre();
    m.tabela()["Numero"].SetAsInteger(7);
    // Ticks the second box, so the shared field becomes "N", the value read back after the save.
    m.marcaEmbarque(false, true);
    m.tabela()["Embarque_Vendedor"].SetAsInteger(3);
    EXPECT_EQ(m.vendedores.RecordCount(), 1); // the branch's sellers only
    EXPECT_EQ(m.dadosFicha().cliente, "10 - ANA");
    EXPECT_EQ(m.dadosFicha().vendedor, "3 - BETO");
    EXPECT_TRUE(m.grava());
    EXPECT_EQ(bancoEmpresa().escalar("SELECT EmbarquePago FROM Clifor_MedidasConfec WHERE Numero = 7").toString(), "N");
    MedidasConfecLogica n(1, 10, "ANA");
    n.abre();
    EXPECT_EQ(n.lista.modo(), "A");
    EXPECT_EQ(n.tabela()["Numero"].AsInteger(), 7);
    n.cancela();
}

TEST_P(MedidasConfecDados, IncluiEExcluiPerguntandoESoComRegistros)
{
    MedidasConfecLogica l(1, 10, "ANA");
    l.abre();
    {
        // Without records "- Del" asks nothing and the new record stays.
        DialogosRoteiro roteiro;
        EXPECT_FALSE(l.exclui());
    }
    l.tabela()["Numero"].SetAsInteger(1);
    {
        DialogosRoteiro roteiro;
        // A refused question changes nothing. The accepted one first posts the record in edit and
        // then starts the next, which takes sequence 2.
        roteiro.mensagem(Casa::texto("Confirma INCLUSÃO de registro?"), Botao::Nao);
        EXPECT_FALSE(l.adiciona());
        roteiro.mensagem(Casa::texto("Confirma INCLUSÃO de registro?"), Botao::Sim);
        EXPECT_TRUE(l.adiciona());
    }
    EXPECT_EQ(registros(10), 1); // the first posted, the second new
    EXPECT_EQ(l.tabela()["Sequencia"].AsInteger(), 2);
    l.tabela()["Numero"].SetAsInteger(2);
    EXPECT_TRUE(l.grava());
    EXPECT_EQ(registros(10), 2);

    // A new record not yet saved is only dropped; a saved one goes.
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Confirma INCLUSÃO de registro?"), Botao::Sim);
        roteiro.mensagem(Casa::texto("Confirma EXCLUSÃO do registro?"), Botao::Sim);
        // adiciona() posts the record in edit and opens a third one, which exclui() then drops
        // before it is ever stored. The count therefore stays at 2.
        EXPECT_TRUE(l.adiciona());
        EXPECT_TRUE(l.exclui());
    }
    EXPECT_EQ(registros(10), 2);
    EXPECT_EQ(l.lista.modo(), "A");
    // Kept because the test does not assume which of the two records is current; after the delete
    // it only has to be a different one.
    const qint64 numero = l.tabela()["Numero"].AsInteger();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Confirma EXCLUSÃO do registro?"), Botao::Sim);
        EXPECT_TRUE(l.exclui());
    }
    EXPECT_EQ(registros(10), 1);
    EXPECT_NE(l.tabela()["Numero"].AsInteger(), numero);
    EXPECT_EQ(l.lista.modo(), "A"); // the remaining record is edited
    l.cancela();
}

TEST_P(MedidasConfecDados, JanelaGravaOQueOsControlesEscrevemEFecha)
{
    gravaLinha("Clifor_MedidasConfec", {{"Filial", 1}, {"Cod_clifor", 10}, {"Sequencia", 1}, {"Numero", 1}});
    gravaLinha("Clifor_MedidasConfec", {{"Filial", 1}, {"Cod_clifor", 10}, {"Sequencia", 2}, {"Numero", 2}});
    TFoCadastroCliFor_MedidasConfec tela(1, 10, "ANA");
    EXPECT_EQ(tela.windowTitle(), "Tirvel - Cadastro de Medidas P/ Confecção :");
    // The window is not shown in this test, so isVisible() would be false for any button.
    // isVisibleTo() tells whether the button would appear along with the window.
    EXPECT_FALSE(tela.Painel->BotaoIncluir->isVisibleTo(&tela));
    EXPECT_EQ(tela.CbVendedor->count(), 2); // none, and the branch's seller
    tela.CbCores->setCurrentText("PRETO");
    // Each click adds the colour chosen in the box, and a repeated colour is kept as a second
    // line.
    tela.Button7->click();
    tela.Button7->click();
    EXPECT_EQ(tela.MeCores->toPlainText(), "PRETO\nPRETO");
    // The two boxes exclude each other: a click on one takes the tick off the other. The last
    // click is on the second box, so "N" is stored.
    tela.CbEmbarquePago->click();
    EXPECT_TRUE(tela.CbEmbarquePago->isChecked());
    EXPECT_FALSE(tela.CbEmbarqueAPagar->isChecked());
    tela.CbEmbarqueAPagar->click();
    EXPECT_FALSE(tela.CbEmbarquePago->isChecked());
    tela.CbGolaStrech->click();
    tela.MeObsJaqueta->setPlainText("GOLA ALTA");

    // Another record in the grid: the one being edited is posted first.
    tela.Painel->Grade->setCurrentIndex(tela.Painel->Grade->model()->index(1, 0));
    // Changing the row in the grid leaves the window editing record 2, while record 1 must already
    // hold all that the controls wrote.
    EXPECT_EQ(tela.logica().tabela()["Numero"].AsInteger(), 2);
    EXPECT_EQ(tela.logica().lista.modo(), "A");
    EXPECT_EQ(bancoEmpresa().escalar("SELECT Cores || '|' || EmbarquePago || '|' || Jqt_GolaStrech || '|' || ObsJaqueta "
                                     "FROM Clifor_MedidasConfec WHERE Numero = 1")
                  .toString(),
              "PRETO\nPRETO|N|S|GOLA ALTA");
    EditDados* feira = tela.Painel->edit("Feira");
    feira->setText("FEIRA DE MAIO"); // typed, not yet left
    // Stands for typing, as the flag is cleared by setText(). The button then has to store a field
    // that has not lost the focus.
    feira->setModified(true);
    tela.Button1->click();
    EXPECT_EQ(tela.result(), int(QDialog::Accepted));
    EXPECT_EQ(bancoEmpresa().escalar("SELECT Feira FROM Clifor_MedidasConfec WHERE Numero = 2").toString(), "FEIRA DE MAIO");
}

KRAV_NOS_DOIS_MOTORES(MedidasConfecDados);

} // namespace
