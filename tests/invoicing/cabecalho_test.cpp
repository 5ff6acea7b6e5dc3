/*
 * Exercises the two dialogs that start a new invoice: TfoEscolheNota, where the model is chosen,
 * and TFoIncNota, where the client is found and the header confirmed. TFoIncNota works on the
 * header and client tables of the shared `DMMovPed()`, so a test first puts a header in insert
 * with `novoCabecalho`, then creates the dialog, and cancels the header at the end. Some tests
 * call the dialog's `logica` directly, with passwords, rights or the clock replaced by functions
 * of their own; others send key events to the widgets. Messages and inner dialogs are answered by
 * a DialogosRoteiro, which has to be filled before the action that opens them.
 */
#include "fatura_fixture.h"
#include "invoicing/inclusao/TFoIncNota.h"
#include "invoicing/inclusao/TfoEscolheNota.h"
#include "ui/edit_dados.h"
#include "support/dialogos_roteiro.h"
#include "support/letras_teste.h"
#include "support/qt_gtest.h"
#include "registries/TFoCadastroCliFor.h"
#include "registries/pesquisas_clifor.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QStyleOptionButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// Keys as the user presses them, through the widget's own event handling.
void tecla(QWidget* w, int key, const QString& texto = QString())
{
    // `sendEvent` delivers straight to the given widget and returns once it has been handled,
    // whatever widget has the focus. Tests that care about focus therefore check it themselves.
    QKeyEvent aperta(QEvent::KeyPress, key, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &aperta);
    QKeyEvent solta(QEvent::KeyRelease, key, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &solta);
}
void digita(QWidget* w, const QString& texto)
{
    // Qt's key codes for letters are those of the capitals, while the text keeps the case typed:
    // "s" is sent as `Qt::Key_S` with the text "s". This holds for the plain letters, digits and
    // spaces used here.
    for (QChar c : texto)
        tecla(w, c.toUpper().unicode(), QString(c));
}

// Adds to the company two client concepts that block sales and one existing invoice, number 200. A
// test that needs a repeated number uses 200; 201 and 300 are free.
class Cabecalho : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        teste::EmpresaFatura::SetUp();
        gravaLinha("CONCEITO", {{"Cod_Conc", 1}, {"DESC_CONC", "BLOQ"}, {"MSG_TELA", "ATRASOS"}, {"BloqueioVenda", "S"},
                                {"MsgTelaBloqueioVenda", "CHEQUE DEVOLVIDO"}});
        // Differs from concept 1 only in `BloqueiaVendaSenha`. With it the block can be lifted by
        // password 214; without it the confirmation simply stays.
        gravaLinha("CONCEITO", {{"Cod_Conc", 2}, {"DESC_CONC", "BLOQ"}, {"MSG_TELA", "ATRASOS"}, {"BloqueioVenda", "S"},
                                {"BloqueiaVendaSenha", "S"}, {"MsgTelaBloqueioVenda", "CHEQUE DEVOLVIDO"}});
        // The last invoice of the branch, three days ago.
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 200}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                             {"DT_ENTRADA", QDate::currentDate().addDays(-3)}, {"SISTEMA", "F"}, {"SERIE", "1"}});
    }
    /// A new header in insert, as the inclusion hands it to the dialog.
    void novoCabecalho(int numero)
    {
        // The table is shared and may still be open from an earlier round, so it is opened only
        // when needed. The appended row stays pending until the caller cancels it. A number of 0
        // stands for a header whose number was left empty.
        Table& n = DMMovPed().TNotas;
        if (!n.Active())
            n.Open();
        n.Append();
        n["Filial"].SetAsInteger(1);
        n["Num_Nota"].SetAsInteger(numero);
        n["DT_ENTRADA"].SetAsDate(QDate::currentDate());
        n["Tipo_Nota"].SetAsInteger(1);
    }
};

// Runs one confirmation for each row of a table and checks the outcome, the messages, the
// passwords asked for, the focus and the release flag. Every case has a client of its own, so the
// fields changed for one cannot affect another.
TEST_P(Cabecalho, OrdemDaConfirmacao)
{
    using Fim = IncNotaLogica::Fim;
    using Foco = IncNotaLogica::Foco;
    struct Caso {
        const char* nome;
        int fatModNf;
        // Only the fields that differ from the fixture's usual client are listed.
        QVariantMap cliente;
        int numero;
        QStringList mensagens;
        // The answer given to any password request. Where `senhas` is empty it should not matter,
        // and the cases for 45 and 10 use false to show that they pass without asking.
        bool senhaAceita;
        Fim fim;
        QList<int> senhas;
        // Where the dialog wants the focus afterwards. It is Numero in both cases that ask for
        // password 140, even the one where the password is accepted and the confirmation succeeds.
        Foco foco;
        // Not the same as success: a blocked concept, an inactive client and a refused password
        // all stay in the dialog with this still true. Only a missing CNPJ and an empty number
        // turn it off.
        bool liberada;
    };
    const QString semCnpj;
    // The last four cases all repeat number 200 and differ in the installation or the password: 1
    // warns and asks for 140, 45 only warns, and 10 does not check the number at all.
    const Caso casos[] = {
        {"fornecedor so avisa", 1, {{"Sistema", "1"}}, 201, {"Você está selecionando um fornecedor!!!"}, true, Fim::Ok, {},
         Foco::Nenhum, true},
        {"conceito bloqueado sem liberacao", 1, {{"Cod_Conc", 1}}, 201, {"Motivo Bloqueio : CHEQUE DEVOLVIDO"}, true,
         Fim::Fica, {}, Foco::Nenhum, true},
        {"conceito bloqueado liberado pela 214", 1, {{"Cod_Conc", 2}}, 201, {"Liberação de venda mediante senha...214"},
         true, Fim::Ok, {214}, Foco::Nenhum, true},
        {"conceito bloqueado e 214 recusada", 1, {{"Cod_Conc", 2}}, 201, {"Liberação de venda mediante senha...214"},
         false, Fim::Fica, {214}, Foco::Nenhum, true},
        {"sem CNPJ no exterior", 1, {{"CGC", semCnpj}, {"ESTADO", "EX"}}, 201, {}, true, Fim::Ok, {}, Foco::Nenhum, true},
        {"sem CNPJ", 1, {{"CGC", semCnpj}}, 201, {"Cliente sem CNPJ/CPF"}, true, Fim::Fica, {}, Foco::Nenhum, false},
        {"sem CNPJ em instalacao que dispensa", 13, {{"CGC", semCnpj}}, 201, {}, true, Fim::Ok, {}, Foco::Nenhum, true},
        {"numero vazio", 1, {}, 0, {"Numero da nota não pode ser vazio"}, true, Fim::Fica, {}, Foco::Numero, false},
        {"cliente inativo", 1, {{"Ativo", false}}, 201, {"Cadastro do cliente esta inativo"}, true, Fim::Fica, {},
         Foco::Grade, true},
        {"numero repetido pede a 140", 1, {}, 200, {"Já existe NF com esse numero"}, false, Fim::Fica, {140}, Foco::Numero,
         true},
        {"numero repetido liberado pela 140", 1, {}, 200, {"Já existe NF com esse numero"}, true, Fim::Ok, {140},
         Foco::Numero, true},
        {"numero repetido so avisa na 45", 45, {}, 200, {"Já existe NF com esse numero"}, false, Fim::Ok, {}, Foco::Nenhum,
         true},
        {"numero repetido nao conferido na 10", 10, {}, 200, {}, false, Fim::Ok, {}, Foco::Nenhum, true},
    };
    int codigo = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().FatModNf = c.fatModNf;
        // Incremented before use, so the clients are 101, 102 and so on.
        cliente(++codigo, c.cliente);
        novoCabecalho(c.numero);
        QList<int> senhas;
        {
            // The inner block destroys the dialog before the header it is working on is cancelled.
            TFoIncNota dlg(DMMovPed());
            dlg.logica.autorizaSenha = [&](int s) {
                senhas << s;
                return c.senhaAceita;
            };
            dlg.logica.mudaOrdem("Codigo");
            dlg.logica.pesquisa(QString::number(codigo));
            // The confirmation acts on the current client, so the search has to have reached this
            // case's client before anything else is worth checking.
            ASSERT_EQ(DMMovPed().TClifor["Cod_Clifor"].AsInteger(), codigo);
            DialogosRoteiro roteiro;
            for (const QString& m : c.mensagens)
                roteiro.mensagem(Casa::contem(m), Botao::Ok);
            EXPECT_EQ(dlg.logica.confirma(), c.fim);
            EXPECT_EQ(senhas, c.senhas);
            EXPECT_EQ(dlg.logica.foco, c.foco);
            EXPECT_EQ(dlg.logica.OperacaoLiberada, c.liberada);
            // The client's code is checked in the header only when the confirmation succeeded.
            if (c.fim == Fim::Ok)
                EXPECT_EQ(DMMovPed().TNotas["Cod_Clifor"].AsInteger(), codigo);
        }
        DMMovPed().TNotas.Cancel();
    }
}

TEST_P(Cabecalho, PesquisaDeClientesEFiltroDeAtivos)
{
    // Inactive, yet the searches below must still find it, because they run before any filter is
    // set.
    cliente(7, {{"NOME", "BETA"}, {"FANTASIA", "ZETA"}, {"Tipo", 2}, {"CGC", "11111111000100"}, {"Ativo", false}});
    cliente(8, {{"NOME", "ALFA"}, {"FANTASIA", "OMEGA"}, {"Tipo", 1}, {"CGC", "22222222000100"}, {"Cod_RamoAtiv", 4}});
    novoCabecalho(300);
    TFoIncNota dlg(DMMovPed());
    Table& cli = DMMovPed().TClifor;
    struct Caso {
        const char* ordem;
        const char* texto;
        int cliente;
    };
    // In the CGC order the first digit is the client's `Tipo` and the rest is the start of the
    // number. "122222222" is type 1 with 22222222, which is client 8; "211111111" is type 2 with
    // 11111111, which is client 7. The name orders also match on the beginning of the text.
    for (const Caso& c : {Caso{"Codigo", "8", 8}, Caso{"Nome", "BE", 7}, Caso{"Fantasia", "OM", 8},
                          Caso{"Cgc", "122222222", 8}, Caso{"Cgc", "211111111", 7}}) {
        SCOPED_TRACE(std::string(c.ordem) + " " + c.texto);
        dlg.logica.mudaOrdem(c.ordem);
        EXPECT_EQ(dlg.logica.rotulo, c.ordem);
        dlg.logica.pesquisa(c.texto);
        EXPECT_EQ(cli["Cod_Clifor"].AsInteger(), c.cliente);
    }
    {
        dlg.logica.mudaOrdem("Codigo");
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Codigo invalido"), Botao::Ok);
        // The letter is reported and dropped, and the text returned is what the search box should
        // keep. The search goes on with the 7 that is left.
        EXPECT_EQ(dlg.logica.pesquisa("7x"), "7");
        EXPECT_EQ(cli["Cod_Clifor"].AsInteger(), 7);
    }
    // Typed values reach the filter bound, never as SQL text.
    dlg.logica.filtra(true, 0);
    EXPECT_EQ(cli.RecordCount(), 2); // 5 and 8
    // The second argument limits the list to one `Cod_RamoAtiv`, and only client 8 has 4. Zero
    // sets no such limit, so the call after this one brings back all three clients.
    dlg.logica.filtra(true, 4);
    EXPECT_EQ(cli.RecordCount(), 1);
    dlg.logica.filtra(false, 0);
    EXPECT_EQ(cli.RecordCount(), 3);
    DMMovPed().TNotas.Cancel();
}

// F5 in the search edit opens the word search; the client picked there,
// by Enter in its grid or by "OK", comes back into the search edit.
TEST_P(Cabecalho, F5TrazOClienteEscolhidoNaPesquisaPorPalavras)
{
    cliente(7, {{"NOME", "MARIA DA SILVA"}});
    cliente(8, {{"NOME", "JOSE SOUZA"}});
    novoCabecalho(300);
    registraFormulariosCadastros();
    TFoIncNota dlg(DMMovPed());
    struct Caso {
        const char* ordem;
        bool enterNaGrade;
        const char* esperado;
    };
    for (const Caso& c : {Caso{"Codigo", true, "7"}, Caso{"Nome", false, "MARIA DA SILVA"}}) {
        SCOPED_TRACE(c.ordem);
        dlg.logica.mudaOrdem(c.ordem);
        // In the first round this puts the list on client 8, so ending on 7 has to be the effect
        // of the pick.
        dlg.logica.pesquisa("8");
        DialogosRoteiro roteiro;
        roteiro.dialogo("foConsClientePedido", [&](QDialog& d) {
            auto& p = dynamic_cast<DialogoPesquisaClifor&>(d);
            // Typed in small letters and matching the last word of the name, not its beginning.
            digita(p.EdPesquisa, "silva");
            tecla(p.EdPesquisa, Qt::Key_Return);
            if (c.enterNaGrade)
                tecla(p.Grade, Qt::Key_Return);
            else
                p.BotaoOk->click();
            // Returns the result the dialog gave itself, so the pick counts only if Enter or the
            // button really accepted it.
            return d.result();
        });
        tecla(dlg.EdPesquisa, Qt::Key_F5);
        EXPECT_EQ(roteiro.pendentes(), 0);
        // What comes back follows the current order: the code in the code order, the full name in
        // the name order.
        EXPECT_EQ(dlg.EdPesquisa->text(), c.esperado);
        EXPECT_EQ(DMMovPed().TClifor["Cod_Clifor"].AsInteger(), 7);
    }
    DMMovPed().TNotas.Cancel();
}

TEST_P(Cabecalho, BotoesComLetrasQueApertamDeQualquerCaixa)
{
    // Every button of the dialog answers Alt and its own letter ("W", "F"
    // and "C" keep theirs, the worded ones take later letters), from the
    // search box or the grid; Cancelar's leaves the dialog.
    novoCabecalho(300);
    TFoIncNota dlg(DMMovPed());
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QApplication::processEvents();
    EXPECT_EQ(teste::faltasDeLetras(&dlg), QStringList());
    int filtros = 0;
    QObject::connect(dlg.BotaoFiltrar, &QPushButton::clicked, [&] { ++filtros; });
    // The first letter is pressed from the grid and the second from the search box, since a text
    // box could take the key as typing.
    dlg.Dbg_FoIncNota->setFocus();
    teste::apertaLetra(dlg.BotaoFiltrar);
    EXPECT_EQ(filtros, 1);
    dlg.EdPesquisa->setFocus();
    teste::apertaLetra(dlg.BotaoCancelar);
    // A dialog that was never closed also has the result 0, the value of `Rejected`, so it is the
    // hidden window that shows it was left.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.EdPesquisa->text(), QString()); // no letter typed into the box
    DMMovPed().TNotas.Cancel();
}

TEST_P(Cabecalho, TempoDeInatividadeNoRelogioDoTeste)
{
    GravaParametro(banco(), "1", "ControlarTempoInatividadeIncNf", 1, true, 0, QString());
    // Read as minutes and seconds, a limit of 90 seconds: after 60 seconds the text below shows 30
    // left.
    GravaParametro(banco(), "1", "TempoSairNfIncInatividade", 2, false, 0, "01:30");
    novoCabecalho(300);
    QDateTime agora(QDate(2026, 5, 4), QTime(10, 0, 0));
    TFoIncNota dlg(DMMovPed());
    // Has to be replaced before the first `atividade()`, which starts the count. The function
    // refers to `agora`, so moving that variable moves the dialog's clock.
    dlg.logica.relogio = [&] { return agora; };
    dlg.logica.atividade();
    EXPECT_TRUE(dlg.logica.controlaInatividade);
    agora = agora.addSecs(60);
    EXPECT_EQ(dlg.logica.textoTempo(), "Tempo p/ Sair da Janela por Inatividade : 00:00:30");
    dlg.logica.atividade(); // the mouse over the panel
    agora = agora.addSecs(89);
    dlg.Timer1Timer();
    EXPECT_EQ(dlg.result(), 0);
    agora = agora.addSecs(1);
    dlg.Timer1Timer();
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    DMMovPed().TNotas.Cancel();
}

TEST_P(Cabecalho, EscolhaDoModelo)
{
    defineFilial("HabilitaNfScan", "S");
    struct Caso {
        int fatModNf;
        const char* segunda;
        int inicial;
    };
    for (const Caso& c : {Caso{1, "CONSUMIDOR", 0}, Caso{119, "SERVIÇOS", 0}, Caso{103, "CONSUMIDOR", 1}}) {
        // Set before the dialog is created, because its entries and starting choice are already
        // checked right after construction.
        contexto().FatModNf = c.fatModNf;
        TfoEscolheNota d;
        EXPECT_EQ(d.windowTitle(), "Escolha o  modelo :");
        EXPECT_EQ(d.ComboBox1->itemText(1), c.segunda);
        EXPECT_EQ(d.ComboBox1->currentIndex(), c.inicial);
    }
    contexto().FatModNf = 119;
    {
        // Ticking the contingency box and then choosing the second entry
        // unticks it: never the contingency series in mode 1.
        TfoEscolheNota d;
        d.ComboBox1Change(0);
        EXPECT_TRUE(d.logica.scanVisivel);
        d.chkAmbienteScan->setChecked(true);
        d.ComboBox1Change(1);
        EXPECT_FALSE(d.chkAmbienteScan->isChecked());
        EXPECT_FALSE(d.logica.scanVisivel);
        d.BotaoConfirmaClick();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
        // The choice leaves the dialog through the shared `numeracaoNota()`, which holds the
        // position of the entry: 1 for the second one.
        EXPECT_EQ(numeracaoNota().TipoNumeracaoNota, 1);
        EXPECT_FALSE(numeracaoNota().NumeracaoScanAtiva);
    }
    {
        // The block right keeps "UNICA" from being chosen; a No to the
        // contingency question keeps the dialog open.
        TfoEscolheNota d;
        QStringList direitos;
        // Holding this right is a restriction, so answering true here blocks the choice where
        // elsewhere it would allow it.
        d.logica.temPermissao = [&](const QString& nome, bool) {
            direitos << nome;
            return true;
        };
        d.BotaoConfirmaClick();
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(direitos, QStringList{"Bloqueia(o)NfSerieUnicaFat"});
        // With the restriction gone, the next confirmation gets as far as the question about the
        // contingency.
        d.logica.temPermissao = [](const QString&, bool) { return false; };
        d.chkAmbienteScan->setChecked(true);
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("ambiente SCAN ?"), Botao::Nao);
        d.BotaoConfirmaClick();
        EXPECT_EQ(d.result(), 0);
    }
}

/// The button is painted with its focus frame: the clerk sees where the
/// Enter went.
bool focoDesenhado(QPushButton* b)
{
    // `initFrom` copies the widget's real state. The second flag is set only while the window
    // regards its focus as moved by the keyboard, so focus set without a keyboard reason may not
    // be enough to show the frame.
    QStyleOptionButton opcao;
    opcao.initFrom(b);
    return (opcao.state & QStyle::State_HasFocus) && (opcao.state & QStyle::State_KeyboardFocusChange);
}

TEST_P(Cabecalho, DialogosNumaJanelaPeloTeclado)
{
    contexto().FatModNf = 13;
    {
        TfoEscolheNota d;
        d.show();
        QApplication::setActiveWindow(&d);
        d.ComboBox1->setFocus();
        tecla(d.ComboBox1, Qt::Key_Down);
        tecla(d.ComboBox1, Qt::Key_Return);
        // The first Enter only moves from the list to the button; confirming takes a second one.
        EXPECT_TRUE(d.BotaoConfirma->hasFocus());
        EXPECT_TRUE(focoDesenhado(d.BotaoConfirma));
        tecla(d.BotaoConfirma, Qt::Key_Return);
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
        EXPECT_EQ(numeracaoNota().TipoNumeracaoNota, 1);
    }
    cliente(8, {{"NOME", "ALFA"}});
    novoCabecalho(300);
    {
        TFoIncNota d(DMMovPed());
        d.show();
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(d.EdPesquisa->hasFocus());
        // The number this installation does not let the user type stays
        // closed when the type changes the header.
        EXPECT_TRUE(d.DBNota->isReadOnly());
        tecla(d.DbTipo, Qt::Key_Down);
        EXPECT_EQ(DMMovPed().TNotas["Tipo_Nota"].AsInteger(), 2);
        EXPECT_TRUE(d.DBNota->isReadOnly());
        // Returns the type to 1, so that the rest of the test confirms the header it began with.
        tecla(d.DbTipo, Qt::Key_Up);
        digita(d.EdPesquisa, "AL");
        EXPECT_EQ(DMMovPed().TClifor["Cod_Clifor"].AsInteger(), 8);
        // The grid marks the whole row of the client found.
        QItemSelectionModel& marcadas = *d.Dbg_FoIncNota->selectionModel();
        const int linha = d.Dbg_FoIncNota->currentIndex().row();
        EXPECT_TRUE(marcadas.isRowSelected(linha, QModelIndex()));
        // As many selected cells as there are columns, together with the row check above, means
        // that this row and no other is marked.
        EXPECT_EQ(marcadas.selectedIndexes().size(), d.Dbg_FoIncNota->modelo().columnCount());
        tecla(d.EdPesquisa, Qt::Key_Return);
        EXPECT_TRUE(d.BotaoConfirma->hasFocus());
        EXPECT_TRUE(focoDesenhado(d.BotaoConfirma));
        // Enter again presses the button the first Enter focused.
        tecla(d.BotaoConfirma, Qt::Key_Return);
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
        EXPECT_EQ(DMMovPed().TNotas["Cod_Clifor"].AsInteger(), 8);
    }
    DMMovPed().TNotas.Cancel();
}

// TEST_P cases run only for the parameters an instantiation gives them, so this line is needed for
// the suite to run.
KRAV_NOS_DOIS_MOTORES(Cabecalho);

} // namespace
