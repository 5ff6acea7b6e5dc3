// Natures of operation: the new-code dialog, the save's checks in order,
// the passwords and the reason of a delete, the substitution check and the
// selection of a nature while the registry is open.
#include "core/contexto.h"
#include "data/dataset.h"
#include "registries/TFoCadNatuOper.h"
#include "services/log_sistema.h"
#include "cadastro_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/grade_dados.h"

#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QLineEdit>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

// Starts with nature 5102/A, whose obligatory lists are all filled, so that an edit of it can be
// saved without a complaint about an empty list. Passwords are answered by the fixture and not by
// a window.
class Naturezas : public teste::TesteCadastro {
protected:
    void SetUp() override
    {
        TesteCadastro::SetUp();
        configNatuOper(); // declares the tables
        teste::gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", "A"}, {"DESC_NATOP", "VENDA"}, {"ICMS", "T"},
                                       {"IPI", "N"}, {"PIS", "T"}, {"COFINS", "T"}, {"GERA_DUPL", "S"}, {"IRRF", "I"}});
    }

    std::unique_ptr<NatuOperLogica> abre()
    {
        auto l = std::make_unique<NatuOperLogica>();
        // Notes each code asked for, in order, so that a test can check when and how often a
        // password was wanted.
        l->autorizaSenha = [this](int codigo) {
            senhas_ << codigo;
            // Refuses once and then grants: with recusa_ at 45, an ask for 45 swaps it for 0 and
            // gets false, and the next ask finds 0 and gets true. Other codes pass and leave the
            // pending refusal in place.
            return recusa_ != codigo || std::exchange(recusa_, 0) == 0;
        };
        EXPECT_TRUE(l->FormShow());
        return l;
    }

    static DialogosRoteiro::RespostaDialogo digitaCodigo(const QString& codigo, const QString& complemento)
    {
        // Captured by copy, because the answer runs later, when the dialog opens, and the
        // arguments of this call are gone by then.
        return [=](QDialog& d) {
            auto& f = dynamic_cast<TfoIncNatuOper&>(d);
            f.DBEdit1->setText(codigo);
            f.DBEdit2->setText(complemento);
            return int(QDialog::Accepted);
        };
    }

    QList<int> senhas_;
    int recusa_ = 0; ///< the next ask of this code is refused
};

TEST_P(Naturezas, NovoCodigoPeloDialogoEListasObrigatoriasNaOrdem)
{
    auto l = abre();
    {
        DialogosRoteiro roteiro;
        // Three tries in a row: a key that exists is refused with a message, a cancelled dialog
        // changes nothing, and only the free key 6102/B opens the edit.
        roteiro.dialogo("TfoIncNatuOper", digitaCodigo("5102", "A"));
        roteiro.mensagem(Casa::texto("Natureza de Operação ja existe").tipo(TipoMensagem::Informacao), Botao::Ok);
        EXPECT_FALSE(l->BotaoIncluirClick());
        EXPECT_FALSE(l->editando());
        roteiro.dialogo("TfoIncNatuOper", [](QDialog&) { return int(QDialog::Rejected); });
        EXPECT_FALSE(l->BotaoIncluirClick());
        roteiro.dialogo("TfoIncNatuOper", digitaCodigo("6102", "B"));
        ASSERT_TRUE(l->BotaoIncluirClick());
    }
    EXPECT_EQ(l->Modo, "I");
    EXPECT_EQ(l->Tabela.State(), dsEdit); // posted with its key, then edited
    // The row can already be counted in the database before BotaoGravarClick() is called.
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Natuoper WHERE Cod_NatOpe = 6102 AND COMPLNATOP = 'B'").toInt(), 1);

    // Each list filled in turn: the first empty one speaks, alone.
    const auto& listas = ListasObrigatoriasNatuOper();
    // The values follow the positions of the obligatory lists, so both must change together. Each
    // round fills just the list that was complained about, which makes the next one speak in the
    // next round.
    const char* valores[] = {"T", "N", "T", "T", "S", "I"};
    for (size_t i = 0; i < listas.size(); ++i) {
        SCOPED_TRACE(listas[i].campo);
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(QString::fromUtf8(listas[i].mensagem)).tipo(TipoMensagem::Aviso), Botao::Ok);
        EXPECT_FALSE(l->BotaoGravarClick());
        EXPECT_TRUE(l->editando());
        l->Tabela[QString::fromLatin1(listas[i].campo)].SetAsString(QString::fromLatin1(valores[i]));
    }
    l->Tabela["DESC_NATOP"].SetAsString("VENDA FORA");
    ASSERT_TRUE(l->BotaoGravarClick());
    // Including a nature asks for no password; only editing and deleting do, as the next test
    // shows.
    EXPECT_TRUE(senhas_.isEmpty());
    // The audit entry starts with "I" for an inclusion and names the empty fields too, so
    // IcmsSimples and Issqn appear with nothing after the sign.
    EXPECT_EQ(auditoria("FoCadNatuOper"), QStringList{"I|Inclusão natureza de operação | 6102 |B|VENDA FORA|Icms=T|Ipi=N|IcmsSimples="
                                       "|Pis=T|Cofins=T|Issqn=|GeraDpl=S"});
}

// Follows one nature through an edit and a delete. Code 45 is asked when the edit starts and again
// when it is saved, and code 46 guards the delete.
TEST_P(Naturezas, Senha45DuasVezesEExclusaoComMotivo)
{
    auto l = abre();
    ASSERT_TRUE(l->Tabela.FindKey({5102, "A"}));
    recusa_ = 45;
    EXPECT_FALSE(l->BotaoAlterarClick());
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_FALSE(l->Tabela["BaseSIGA"].IsNull()); // an empty flag becomes False
    l->Tabela["DESC_NATOP"].SetAsString("VENDA DENTRO");
    {
        // The lists are checked before the password is asked again.
        const auto& primeira = ListasObrigatoriasNatuOper().front();
        // The value is put aside and restored after the check, so that the later save is stopped
        // by the password alone.
        const QString antes = l->Tabela[QString::fromLatin1(primeira.campo)].AsString();
        l->Tabela[QString::fromLatin1(primeira.campo)].SetAsString("");
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(QString::fromUtf8(primeira.mensagem)), Botao::Ok);
        EXPECT_FALSE(l->BotaoGravarClick());
        // Still two asks, both from starting the edit: the save gave up at the empty list before
        // it came to the password.
        EXPECT_EQ(senhas_, (QList<int>{45, 45}));
        l->Tabela[QString::fromLatin1(primeira.campo)].SetAsString(antes);
    }
    recusa_ = 45;
    EXPECT_FALSE(l->BotaoGravarClick());
    EXPECT_TRUE(l->editando());
    ASSERT_TRUE(l->BotaoGravarClick());
    // Four asks in all: edit refused, edit granted, save refused, save granted. The refused save
    // left the row in edit, so it could simply be tried again.
    EXPECT_EQ(senhas_, (QList<int>{45, 45, 45, 45}));

    const QString pergunta = "Confirma eliminação desta natureza ?\n\n"
                             "Na tela a seguir, informe o motivo da exclusão com no mínimo 10 caracteres...";
    const QString recusada = "ATENÇÃO : Natureza não excluida, você precisa informar o motivo da exclusão... tente novamente!";
    DialogosRoteiro roteiro;
    // Nine characters are one short of the minimum of 10, and an empty reason fails in the same
    // way. The text of ten further down is just enough.
    for (const char* motivo : {"123456789", ""}) {
        roteiro.mensagem(Casa::texto(pergunta), Botao::Sim);
        roteiro.entrada(Casa::texto("Motivo :").titulo("Informe o motivo da exclusão :"), QString(motivo));
        roteiro.mensagem(Casa::texto(recusada).tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_FALSE(l->BotaoExcluirClick());
    }
    roteiro.mensagem(Casa::texto(pergunta), Botao::Sim);
    roteiro.entrada(Casa::texto("Motivo :"), QString("1234567890"));
    ASSERT_TRUE(l->BotaoExcluirClick());
    // One ask for each of the three attempts, the two with a bad reason included.
    EXPECT_EQ(senhas_.count(46), 3);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Natuoper").toInt(), 0);
    const QString partes = "5102 |A|VENDA DENTRO|Icms=T|Ipi=N|IcmsSimples=|Pis=T|Cofins=T|Issqn=|GeraDpl=S";
    // Only what really happened is recorded: the refused saves and deletes leave no entry, and the
    // reason is added at the end of the delete's entry.
    EXPECT_EQ(auditoria("FoCadNatuOper"), (QStringList{"E|Edição de natureza de operação | " + partes,
                                        "X|Exclusão natureza de operação | " + partes + "|Motivo:1234567890"}));
}

TEST_P(Naturezas, NaturezaSubstitutaConferida)
{
    auto l = abre();
    ASSERT_TRUE(l->Tabela.FindKey({5102, "A"}));
    ASSERT_TRUE(l->BotaoAlterarClick());
    DialogosRoteiro roteiro;
    // An empty pair is looked up as code 0 and an empty complement.
    roteiro.mensagem(Casa::texto("Natureza de operacao nao cadastrada: -"), Botao::Ok);
    EXPECT_FALSE(l->confereNaturezaSubstituta());
    // The code exists but only with complement A, so 5102-B is refused: both parts of the key have
    // to match.
    l->Tabela["Nat_Subst"].SetAsInteger(5102);
    l->Tabela["ComplSubst"].SetAsString("B");
    roteiro.mensagem(Casa::texto("Natureza de operacao nao cadastrada: 5102-B"), Botao::Ok);
    EXPECT_FALSE(l->confereNaturezaSubstituta());
    // The pair now names the very row being edited, which the check accepts as registered.
    l->Tabela["ComplSubst"].SetAsString("A");
    EXPECT_TRUE(l->confereNaturezaSubstituta());
}

// A nature is picked in a second window of the same class while the first is in the middle of an
// edit. The two must not share a cursor, or the choice would move the row being edited.
TEST_P(Naturezas, SelecaoComORegistroAbertoEmEdicao)
{
    teste::gravaLinha("Natuoper", {{"Cod_NatOpe", 1102}, {"COMPLNATOP", ""}, {"DESC_NATOP", "COMPRA"}});
    TFoCadNatuOper aberta;
    aberta.natureza().autorizaSenha = [](int) { return true; };
    aberta.show();
    ASSERT_TRUE(aberta.natureza().Tabela.FindKey({1102, ""}));
    ASSERT_TRUE(aberta.natureza().BotaoAlterarClick());

    DialogosRoteiro roteiro;
    roteiro.dialogo("TFoCadNatuOper", [&](QDialog& d) {
        auto& tela = dynamic_cast<TFoCadNatuOper&>(d);
        // The dialog that opens has to be a new window and not the one already on screen.
        EXPECT_NE(&tela, &aberta);
        tela.show();
        EXPECT_EQ(tela.Grade->toolTip(), "Clique duas vezes para selecionar...");
        // On a 768-line screen the list keeps eight rows and the buttons
        // stay in the window: the fields scroll in what is left.
        tela.resize(700, 700);
        // Works out the layout at once; otherwise the heights read below could still be those from
        // before the resize.
        tela.layout()->activate();
        EXPECT_GE(tela.Grade->height(), 8 * tela.Grade->verticalHeader()->defaultSectionSize());
        for (QPushButton* b : {tela.BotaoIncluir, tela.BotaoFechar, tela.BotaoGravar})
            EXPECT_LE(b->geometry().bottom(), tela.height()) << b->text().toStdString();
        // The list opens on the caller's nature; a double click hands it back.
        EXPECT_EQ(tela.natureza().Tabela["Cod_NatOpe"].AsInteger(), 5102);
        // The double click marks the current nature as the choice, and the accepted result closes
        // the dialog for the caller.
        EXPECT_TRUE(tela.natureza().duploClique());
        return int(QDialog::Accepted);
    });
    // Comes back as an optional pair of code and complement. The complement is also left in the
    // context, which is checked as well.
    const auto escolhida = SelecionaNatureza(nullptr, 5102, "A");
    ASSERT_TRUE(escolhida.has_value());
    EXPECT_EQ(escolhida->first, 5102);
    EXPECT_EQ(escolhida->second, "A");
    EXPECT_EQ(contexto().ComplementoNaturezaPesquisada, "A");
    // The open registry keeps its edit.
    EXPECT_TRUE(aberta.natureza().editando());
    EXPECT_EQ(aberta.natureza().Tabela["Cod_NatOpe"].AsInteger(), 1102);
    // Ends the edit before the window is destroyed, without storing anything in nature 1102.
    aberta.natureza().BotaoCancelarClick();
}

// The two look-ups: the GIA code's list is narrowed to the type the edit
// holds, and its choice goes into the row; the search button lists the
// natures by code and moves to the one chosen.
TEST_P(Naturezas, PesquisasDoCodigoGiaEDoBotaoDeBusca)
{
    teste::gravaLinha("Natuoper", {{"Cod_NatOpe", 1102}, {"COMPLNATOP", ""}, {"DESC_NATOP", "COMPRA"}});
    teste::gravaLinha("TabIsencaoOutrasIcmsRS", {{"Codigo", "101"}, {"Descricao", "ISENTA"}, {"Tipo", "I"}});
    teste::gravaLinha("TabIsencaoOutrasIcmsRS", {{"Codigo", "201"}, {"Descricao", "OUTRAS"}, {"Tipo", "O"}});
    for (const auto& [texto, onde] : {std::pair{"I", " Where Tipo = :Tipo"}, {"O", " Where Tipo = :Tipo"}, {"", ""}, {"IO", ""}})
        EXPECT_EQ(pedidoCodigoGia(texto).wherePart, QString(onde)) << texto;

    TFoCadNatuOper tela;
    tela.natureza().autorizaSenha = [](int) { return true; };
    tela.show();
    QStringList listados;
    const auto escolhe = [&](const QString& codigo) {
        // The code is captured by value because it is a parameter of the outer lambda, which has
        // returned by the time the dialog opens; the list of codes is shared by reference so that
        // the test can read it.
        return [&, codigo](QDialog& d) {
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            listados.clear();
            for (s.logica().QLista.First(); !s.logica().QLista.Eof(); s.logica().QLista.Next())
                listados << s.logica().QLista.FieldByName("Codigo").AsString();
            // The loop above left the cursor at the end, so the wanted row has to be located
            // before it can be chosen.
            EXPECT_TRUE(s.logica().QLista.Locate("Codigo", codigo));
            s.BtnSelClick();
            s.Btn_selClick();
            return int(QDialog::Accepted);
        };
    };
    ASSERT_TRUE(tela.natureza().Tabela.FindKey({5102, "A"}));
    ASSERT_TRUE(tela.natureza().BotaoAlterarClick());
    // The field serves both ways here: it holds the type "O" that narrows the list, and the chosen
    // code 201 then takes its place.
    tela.natureza().Tabela["GiaMensal_Codigo"].SetAsString("O");
    {
        DialogosRoteiro roteiro;
        roteiro.dialogo("TFoSelecaoMultipla", escolhe("201"));
        tela.BotaoPesquisaCodGiaClick();
    }
    EXPECT_EQ(listados, QStringList{"201"});
    EXPECT_EQ(tela.natureza().Tabela["GiaMensal_Codigo"].AsString(), "201");
    // The edit is dropped before the search button is tried, since that search moves the table to
    // another row.
    tela.natureza().BotaoCancelarClick();

    tela.EdPesquisa->setText("5102");
    {
        DialogosRoteiro roteiro;
        roteiro.dialogo("TFoSelecaoMultipla", escolhe("1102"));
        tela.BotaoPesquisaClick();
    }
    // Both natures are listed although 5102 stands in the search box, so the text does not narrow
    // this list. The choice then sets the order by code, the text and the current row together.
    EXPECT_EQ(listados.size(), 2);
    EXPECT_EQ(tela.natureza().ordem(), 0);
    EXPECT_EQ(tela.EdPesquisa->text(), "1102");
    EXPECT_EQ(tela.natureza().Tabela["Cod_NatOpe"].AsInteger(), 1102);
    tela.close();
}

// The accounting accounts listed are the current branch's, by code, each
// with its code; a nature saved gets its row number from the engine.
TEST_P(Naturezas, ContasDaFilialENumeroDaLinhaPeloBanco)
{
    // Account 20 is written before 10 and its name also comes first in the alphabet, so only an
    // order by code puts CAIXA first.
    teste::gravaLinha("Contas", {{"Filial", 1}, {"Cod_Reduz", 20}, {"Nome", "BANCOS"}});
    teste::gravaLinha("Contas", {{"Filial", 1}, {"Cod_Reduz", 10}, {"Nome", "CAIXA"}});
    teste::gravaLinha("Contas", {{"Filial", 2}, {"Cod_Reduz", 5}, {"Nome", "OUTRA FILIAL"}});
    TFoCadNatuOper tela;
    tela.natureza().autorizaSenha = [](int) { return true; };
    tela.show();
    // The control is fetched by name and cast, so the pointer is asserted before use: a missing
    // control or one of another type gives null.
    auto* vista = qobject_cast<QComboBox*>(tela.controle("CbContaVista"));
    ASSERT_NE(vista, nullptr);
    QStringList itens;
    // Joins the visible text and the value behind it, as in "CAIXA - 10=10", so that one
    // comparison checks the label, the code and the order.
    for (int i = 0; i < vista->count(); ++i)
        itens << vista->itemText(i) + "=" + vista->itemData(i).toString();
    EXPECT_EQ(itens, QStringList({"CAIXA - 10=10", "BANCOS - 20=20"}));

    {
        DialogosRoteiro roteiro;
        roteiro.dialogo("TfoIncNatuOper", digitaCodigo("6102", "B"));
        ASSERT_TRUE(tela.natureza().BotaoIncluirClick());
    }
    // The new code is posted with its key before it is edited.
    const QVariant primeira = banco().escalar("SELECT AutoIncremento FROM Natuoper WHERE Cod_NatOpe = 6102");
    // Both numbers are read while the new nature still exists, before the cancel. 6102 was written
    // after 5102 and so must have the higher number.
    const QVariant segunda = banco().escalar("SELECT AutoIncremento FROM Natuoper WHERE Cod_NatOpe = 5102");
    tela.natureza().BotaoCancelarClick();
    // A null would turn into 0 in toLongLong() and blur the comparison, so both are first checked
    // to be filled.
    ASSERT_FALSE(primeira.isNull());
    ASSERT_FALSE(segunda.isNull());
    EXPECT_GT(primeira.toLongLong(), segunda.toLongLong());
    // A row written without the cursor (a copy) is numbered as well.
    banco().executa("INSERT INTO Natuoper (Cod_NatOpe, COMPLNATOP, DESC_NATOP) VALUES (7102, 'C', 'COPIA')");
    // This insert names no row number and goes past the data set, so the number can only come from
    // the database itself.
    EXPECT_GT(banco().escalar("SELECT AutoIncremento FROM Natuoper WHERE Cod_NatOpe = 7102").toLongLong(), segunda.toLongLong());
    tela.close();
}

// Runs the tests of this suite for each parameter; without it GoogleTest would have the TEST_P
// bodies but no instance to run.
KRAV_NOS_DOIS_MOTORES(Naturezas);

} // namespace
