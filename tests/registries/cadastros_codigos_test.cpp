// The small code registries: cost centres and their list, discounts, CT
// items and payment forms.
#include "registries/cadastros_codigos.h"
#include "data/sessao.h"
#include "cadastro_fixture.h"
#include "print/TfoTipoImpr.h"
#include "print/motor_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "ui/edit_dados.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;
using teste::linha;
using teste::tracos;

namespace {

// The second base brings the print engine for the cost-centre list; the other cases use only the
// company context from TesteCadastro. Being value-parameterised, each TEST_P below runs once per
// database engine chosen at the end.
class CadastrosCodigos : public teste::TesteCadastro, public teste::MotorTeste {
protected:
    void SetUp() override
    {
        // The base step resets the context and then sets branch 1 and user ANA, so it has to come
        // before the registries' tables are declared. Anything put in the context earlier would be
        // lost.
        TesteCadastro::SetUp();
        registraTabelasCodigos();
    }
    // Answers the "Incluir Novo" prompt with `codigo` and hands back the registry's own result.
    // The script lives just for this call, so a caller that expects a refusal message has to set
    // up its own script instead of using this helper.
    static bool inclui(CadastroLogica& l, const QString& codigo)
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo").titulo("Incluir Novo"), codigo);
        return l.BotaoIncluirClick();
    }
    // Reads the stored rows of all branches as "branch/code", going round the registry's branch
    // filter. The codes sort as text, which is why "007" comes before "7" in the expected lists.
    static QStringList centros()
    {
        QStringList r;
        QSqlQuery q = bancoEmpresa().executa("SELECT Filial, COD_CCUSTO FROM CENTCUST ORDER BY Filial, COD_CCUSTO");
        while (q.next())
            r << q.value(0).toString() + "/" + q.value(1).toString();
        return r;
    }
};

// Codes are whole numbers kept as typed and unique within the branch; the
// search moves only to a row of exactly the typed key.
TEST_P(CadastrosCodigos, CentroDeCustoCodigoComoDigitadoEPesquisaExata)
{
    // The same code already exists in branch 2. The inclusion of "007" in branch 1 must still
    // succeed, since a code is unique within its branch and not in the whole table.
    gravaLinha("CENTCUST", {{"Filial", 2}, {"COD_CCUSTO", "007"}, {"DESC_CUSTO", "OUTRA LOJA"}});
    auto l = logicaCentroCusto();
    ASSERT_TRUE(l->FormShow());
    ASSERT_TRUE(inclui(*l, "007"));
    l->Tabela["DESC_CUSTO"].SetAsString("VENDAS");
    ASSERT_TRUE(l->BotaoGravarClick());
    // "7" and "007" are equal as numbers but differ as typed, so they are two keys and both
    // inclusions go through.
    ASSERT_TRUE(inclui(*l, "7"));
    l->Tabela["DESC_CUSTO"].SetAsString("ADMINISTRACAO");
    ASSERT_TRUE(l->BotaoGravarClick());
    {
        // The answers are taken in order: first the prompt, then the message the typed code
        // causes. "007" is already taken in branch 1, and "7a" is no whole number; each refusal
        // returns false and leaves no row.
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo"), QString("007"));
        roteiro.mensagem(Casa::texto("Codigo ja existe").tipo(TipoMensagem::Informacao), Botao::Ok);
        EXPECT_FALSE(l->BotaoIncluirClick());
        roteiro.entrada(Casa::texto("Codigo"), QString("7a"));
        roteiro.mensagem(Casa::texto("Codigo invalido").tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_FALSE(l->BotaoIncluirClick());
    }
    EXPECT_EQ(centros(), QStringList({"1/007", "1/7", "2/007"}));
    EXPECT_EQ(l->Tabela.RecordCount(), 2); // the branch's rows only

    // Order 0 searches by code and order 1 by description. "7" must land on ADMINISTRACAO and not
    // on "007", and "07" matches neither key.
    l->mudaOrdem(0);
    l->pesquisa("7");
    EXPECT_EQ(l->Tabela["DESC_CUSTO"].AsString(), "ADMINISTRACAO");
    l->pesquisa("07"); // no such code: the list stays
    EXPECT_EQ(l->Tabela["DESC_CUSTO"].AsString(), "ADMINISTRACAO");
    l->mudaOrdem(1);
    l->pesquisa("VENDAS");
    EXPECT_EQ(l->Tabela["COD_CCUSTO"].AsString(), "007");
    l->pesquisa("VEN");
    EXPECT_EQ(l->Tabela["COD_CCUSTO"].AsString(), "007");
    l->pesquisa("ADMINISTRACAO");
    EXPECT_EQ(l->Tabela["COD_CCUSTO"].AsString(), "7");

    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma eliminação deste centro de custo ?"), Botao::Sim);
    ASSERT_TRUE(l->BotaoExcluirClick());
    // The deletion acts on the row the last search reached, code 7. Both "007" rows stay, the one
    // of branch 2 included.
    EXPECT_EQ(centros(), QStringList({"1/007", "2/007"}));
}

// 66 lines a page: data rows 7 to 61, then a new page; other branches'
// rows are left out.
TEST_P(CadastrosCodigos, ListaDeCentrosDeCustoEmPaginasDe66Linhas)
{
    // 57 rows are two more than a page holds: 6 header lines and 55 rows make 61, so rows 56 and
    // 57 go to page 2. The codes are padded to three digits so that their text order is also their
    // numeric order.
    for (int i = 1; i <= 57; ++i)
        gravaLinha("CENTCUST", {{"Filial", 1}, {"COD_CCUSTO", QString::asprintf("%03d", i)}, {"DESC_CUSTO", QString("CENTRO %1").arg(i)}});
    gravaLinha("CENTCUST", {{"Filial", 2}, {"COD_CCUSTO", "999"}, {"DESC_CUSTO", "OUTRA LOJA"}});
    // An empty printer list keeps the test independent of the printers installed on the machine.
    motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
    motor.DestinoImpressao = 'I';
    // With a file name as the port, the printed bytes end up in saida.prn, where they can be
    // compared one by one.
    motor.PortaImpressora = caminho("saida.prn");
    motor.LinhasPorPagina = 66;
    auto l = logicaCentroCusto();
    ASSERT_TRUE(l->FormShow());

    DialogosRoteiro roteiro;
    // Rejecting the printer dialog does not stop the list: the engine keeps the destination set
    // above, and the answer to "Confirma Emissao" decides whether anything is printed.
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
    ASSERT_TRUE(ImprimeCentrosCusto(motor, l->Tabela));

    // The six header lines of a page. Date and hour are literals, so they match only while the
    // engine works with a clock fixed at that moment.
    const auto topo = [](int pagina) {
        return linha(80, {{1, "FATURAMENTO:MATRIZ"}, {63, "DATA.:01/11/2023"}})
            + linha(80, {{1, "SISTEMA: TIRVEL INFORMATICA LTDA"}, {63, "HORA.:15:27:00"}})
            + linha(80, {{1, "RELATORIO DE CENTROS DE CUSTO"}, {63, "PAG..:" + QString::number(pagina)}}) + tracos(80)
            + linha(80, {{1, "CODIGO"}, {13, "DESCRICAO"}}) + tracos(80);
    };
    const auto centro = [](int i) { return linha(80, {{1, QString::asprintf("%03d", i)}, {13, QString("CENTRO %1").arg(i)}}); };
    QByteArray esperado = QByteArray("\x12\x1B\x32") + topo(1);
    for (int i = 1; i <= 55; ++i)
        esperado += centro(i);
    esperado += teste::completa(61, 66);
    const QByteArray saida = le(caminho("saida.prn"));
    ASSERT_TRUE(saida.startsWith(esperado)) << saida.left(esperado.size()).toStdString();
    // Page 2 has 6 header lines and 2 rows, 8 in all, before it is completed to 66. It is matched
    // against the end of the file, so nothing may be printed after it.
    QByteArray pagina2 = topo(2) + centro(56) + centro(57) + teste::completa(8, 66);
    EXPECT_TRUE(saida.endsWith(pagina2)) << saida.mid(esperado.size()).toStdString();
    EXPECT_FALSE(saida.contains("OUTRA LOJA"));

    // "Nao" at the question prints nothing.
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Nao);
    EXPECT_FALSE(ImprimeCentrosCusto(motor, l->Tabela));
}

// Discounts and payment forms propose the highest code plus 1 (a deleted
// last code comes back) and stay pending until "Gravar"; a payment form
// cannot be for both kinds of sale.
TEST_P(CadastrosCodigos, DescontosEFormasDePagamentoPropostasEChecagens)
{
    auto d = logicaDescontos();
    ASSERT_TRUE(d->FormShow());
    // The two rounds store codes 1 and 2. Each new discount already starts active, and the page
    // "Cadastro" must be visible while it is being edited.
    for (double valor : {5.0, 10.0}) {
        ASSERT_TRUE(d->BotaoIncluirClick());
        EXPECT_TRUE(d->paginasVisiveis().contains("Cadastro"));
        EXPECT_TRUE(d->Tabela["Ativo"].AsBoolean());
        d->Tabela["Desconto"].SetAsFloat(valor);
        ASSERT_TRUE(d->BotaoGravarClick());
    }
    EXPECT_EQ(bancoEmpresa().escalar("SELECT MAX(Cod_Desconto) FROM Desconto").toInt(), 2);
    // The third inclusion is cancelled while pending, so the table still counts 2 rows.
    ASSERT_TRUE(d->BotaoIncluirClick());
    d->BotaoCancelarClick();
    EXPECT_EQ(bancoEmpresa().escalar("SELECT COUNT(*) FROM Desconto").toInt(), 2);
    ASSERT_TRUE(d->Tabela.Locate("Cod_Desconto", 2));
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Confirma exclusão do registro?"), Botao::Sim);
        ASSERT_TRUE(d->BotaoExcluirClick());
    }
    // With code 2 deleted the highest stored code is 1, and the proposal is again 1 + 1 = 2.
    ASSERT_TRUE(d->BotaoIncluirClick());
    EXPECT_EQ(d->Tabela["Cod_Desconto"].AsInteger(), 2);
    d->BotaoCancelarClick();

    auto f = logicaFormaPagamento();
    ASSERT_TRUE(f->FormShow());
    ASSERT_TRUE(f->BotaoIncluirClick());
    EXPECT_EQ(f->Tabela["Codigo"].AsInteger(), 1);
    EXPECT_FALSE(f->Tabela["VendaCrediario"].AsBoolean());
    f->Tabela["Descricao"].SetAsString("CREDIARIO");
    // The two payment flags may go together, while the two sale flags set below may not. All four
    // are on here, so the message shows which pair is refused.
    f->Tabela["PgtoCrediario"].SetAsBoolean(true);
    f->Tabela["PgtoNaoCrediario"].SetAsBoolean(true); // both payment kinds may be set
    f->Tabela["VendaCrediario"].SetAsBoolean(true);
    f->Tabela["VendaNaoCrediario"].SetAsBoolean(true);
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("A forma de pagamento não pode ser (Venda Crediário) e (Venda Não Crediário) ao mesmo tempo.")
                             .tipo(TipoMensagem::Erro),
                         Botao::Ok);
        EXPECT_FALSE(f->BotaoGravarClick());
    }
    // A refused save keeps the record in edit with its values, so switching one sale flag off is
    // enough for the next save to pass.
    EXPECT_TRUE(f->editando());
    f->Tabela["VendaNaoCrediario"].SetAsBoolean(false);
    // This value goes in by its control name as a boolean, and the column receives the letter "S".
    f->defineValor("EdLancaFluxoCheque", true);
    ASSERT_TRUE(f->BotaoGravarClick());
    EXPECT_EQ(bancoEmpresa().escalar("SELECT LancaFluxoCheque FROM FormaPgt WHERE Codigo = 1").toString(), "S");
}

// A CT item is posted with the next code at once; a zero value is refused.
TEST_P(CadastrosCodigos, ItemCTPostadoNaHoraEValorObrigatorio)
{
    // The existing code 4 makes 5 the next one, which shows that the number comes from the table
    // and not from a count of rows.
    gravaLinha("CTSarvi", {{"Codigo", 4}, {"Nome", "LAVAGEM"}, {"Valor", 2.5}});
    auto l = logicaCT();
    ASSERT_TRUE(l->FormShow());
    ASSERT_TRUE(l->BotaoIncluirClick());
    // Unlike a discount, the new CT item is already in the table before "Gravar". The save that
    // follows therefore completes a row that exists.
    EXPECT_EQ(bancoEmpresa().escalar("SELECT COUNT(*) FROM CTSarvi WHERE Codigo = 5").toInt(), 1);
    l->Tabela["Nome"].SetAsString("TINGIMENTO");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Valor do CT não pode ser zerado").tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_FALSE(l->BotaoGravarClick());
    }
    EXPECT_TRUE(l->editando());
    l->Tabela["Valor"].SetAsFloat(1.25);
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(bancoEmpresa().escalar("SELECT Nome FROM CTSarvi WHERE Codigo = 5").toString(), "TINGIMENTO");
}

// The CT screen shows its edit panel only while an item is edited.
TEST_P(CadastrosCodigos, PainelDoCTSoEmEdicao)
{
    TfoCadCT tela;
    // A child widget counts as visible only when its window is shown, so without this call the
    // check for the visible panel could not pass.
    tela.show();
    EXPECT_FALSE(tela.PainelEdicao->isVisible());
    tela.BotaoIncluirClick();
    ASSERT_TRUE(tela.logica().editando());
    EXPECT_TRUE(tela.PainelEdicao->isVisible());
    tela.BotaoCancelarClick();
    EXPECT_FALSE(tela.PainelEdicao->isVisible());
    tela.close();
}

// "Fechar" offers the list first; "Nao" just closes.
TEST_P(CadastrosCodigos, FecharPerguntaPelaListaDosCentros)
{
    TFoCadCentroCusto tela;
    tela.show();
    DialogosRoteiro roteiro;
    // The question comes up inside the click, so its answer must be in the script before the
    // button is pressed.
    roteiro.mensagem(Casa::texto("Imprimir relatório dos centros de custo ?"), Botao::Nao);
    tela.BotaoFechar->click();
    EXPECT_FALSE(tela.isVisible());
}

// The screens as a clerk meets them: the discount and CT value formats,
// the alteration of a discount starting on "Desconto Ativado", the payment
// form's TipoTef typed or chosen (each control follows the other), the
// cost-centre search's hints.
TEST_P(CadastrosCodigos, FormatosFocoTipoTefEDicas)
{
    gravaLinha("Desconto", {{"Cod_Desconto", 1}, {"Desconto", 5.5}, {"Ativo", true}});
    gravaLinha("CTSarvi", {{"Codigo", 1}, {"Nome", "LAVAGEM"}, {"Valor", 1234.5}});
    gravaLinha("FormaPgt", {{"Codigo", 1}, {"Descricao", "DINHEIRO"}, {"TipoTef", 1}});
    {
        TfoCadDescontos tela;
        tela.show();
        // Discounts are shown with two decimals and CT values with four and a thousands point: 5.5
        // gives "5,50" and 1234.5 gives "1.234,5000".
        EXPECT_EQ(tela.logica().Tabela["Desconto"].DisplayText(), "5,50");
        tela.BotaoIncluirClick();
        EXPECT_EQ(tela.focusWidget(), tela.controle("EdDesconto"));
        tela.BotaoCancelarClick();
        tela.BotaoAlterarClick();
        ASSERT_TRUE(tela.logica().editando());
        EXPECT_EQ(tela.focusWidget(), tela.controle("EdAtivo"));
        tela.BotaoCancelarClick();
        tela.close();
    }
    {
        TfoCadCT tela;
        tela.show();
        EXPECT_EQ(tela.logica().Tabela["Valor"].DisplayText(), "1.234,5000");
        tela.close();
    }
    {
        TFoCadFormaPagamento tela;
        tela.show();
        tela.BotaoIncluirClick();
        EXPECT_EQ(tela.focusWidget(), tela.controle("EdDescricao"));
        tela.BotaoCancelarClick();
        tela.BotaoAlterarClick();
        ASSERT_TRUE(tela.logica().editando());
        auto* codigo = qobject_cast<EditDados*>(tela.controle("EdTipoTef"));
        auto* lista = qobject_cast<QComboBox*>(tela.controle("CbxTipoTef"));
        ASSERT_TRUE(codigo && lista);
        EXPECT_EQ(lista->currentText(), "1 - Dinheiro");
        // Setting the text from code does not count as typing, so the modified flag is raised by
        // hand before the edit is asked to confirm. Code 3 then moves the list to "3 - Cheque a
        // Prazo".
        codigo->setText("3");
        codigo->setModified(true);
        ASSERT_TRUE(codigo->confirmaTexto());
        EXPECT_EQ(lista->currentText(), "3 - Cheque a Prazo");
        // Changing the index from code does not emit activated, which Qt keeps for the user's
        // choice, so the signal is sent by hand. Position 5 of the list carries code 5.
        lista->setCurrentIndex(5);
        emit lista->activated(5);
        EXPECT_EQ(codigo->text(), "5");
        tela.BotaoGravarClick();
        EXPECT_EQ(bancoEmpresa().escalar("SELECT TipoTef FROM FormaPgt WHERE Codigo = 1").toInt(), 5);
        tela.close();
    }
    {
        // Enter on a button reached by Tab presses it.
        TfoCadDescontos tela;
        tela.show();
        tela.BotaoIncluir->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The event is delivered directly and handled before sendEvent returns, so the edit state
        // can be checked on the next line.
        QCoreApplication::sendEvent(tela.BotaoIncluir, &enter);
        EXPECT_TRUE(tela.logica().editando());
        tela.BotaoCancelarClick();
        tela.close();
    }
    // The hints are set when the window is built, so it need not be shown.
    TFoCadCentroCusto centros;
    EXPECT_EQ(centros.ComboOrdem->toolTip(), "Selecione o campo a ser pesquisado e ordenada a pesquisa");
    EXPECT_EQ(centros.EdPesquisa->toolTip(), "Digite aqui o valor a pesquisar");
}

// Gives the suite its parameters, the two database engines. Without an instantiation the TEST_P
// cases above would not run.
KRAV_NOS_DOIS_MOTORES(CadastrosCodigos);

} // namespace
