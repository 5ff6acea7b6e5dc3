/*
 * Runs the lists kept under a client (children, contacts, e-mails, addresses, telephones) against
 * a test database, first as bare logic and then through the e-mail and address windows. A list is
 * built from its configuration, is given a master key and then goes through incluir(), field edits
 * and gravar() or cancelar(); without a master nothing is included. Questions are answered by a
 * DialogosRoteiro, whose answers are queued before the call that asks. Stored results are mostly
 * read back by SQL, independently of the list's own cursor. Tests that replace a global handler
 * put it back at the end.
 */
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "services/copia.h"
#include "registries/TFoCadEmailsClifor.h"
#include "registries/TfoCadEnderecos.h"
#include "registries/ajudas_cadastro_clifor.h"
#include "registries/ajudas_endereco.h"
#include "registries/listas_clifor.h"
#include "ui/painel_lista_detalhe.h"
#include "services/email.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QComboBox>
#include <QDate>
#include <QSqlQuery>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;

namespace {

// Base of the three suites here. It leaves branch 1 current and the list tables declared, so a
// test only has to write its rows and set a master.
class ListasCliente : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco(); // the company the lists read
        // The reset comes before the branch is set; the other way round the lists would not be
        // sure to run in branch 1.
        reiniciaContexto();
        contexto().FilialAtual = 1;
        defineTabelasListasClifor();
    }

    /// The ordinals of the master's rows, in list order.
    static QList<int> ordinais(ListaDetalheLogica& l)
    {
        // Walks the list's own cursor and leaves it at the end, so a test that needs a certain row
        // afterwards must find it again. The ordinal's column name comes from the configuration,
        // which lets one helper serve the five lists.
        QList<int> r;
        Table& t = l.tabela();
        for (t.First(); !t.Eof(); t.Next())
            r << int(t[l.config().campoOrdinal].AsInteger());
        return r;
    }
};

// Every list numbers a new row as its master's highest + 1, whatever was
// deleted below it, and another master's rows never count.
TEST_P(ListasCliente, OrdinalDepoisDeExclusoes)
{
    // One list under test. The configuration is kept as a function because two lists are built
    // from it, one for each master; preenche sets whatever a row needs before gravar() accepts it.
    struct Caso {
        const char* nome;
        std::function<ConfigListaDetalhe()> config;
        QVariantList mestre, outroMestre;
        std::function<void(DataSet&)> preenche;
    };
    const auto nada = [](DataSet&) {};
    // The two masters differ in a single part of the key: the client in most cases, the branch for
    // the contacts and the address for the telephones. The e-mails need a type to be saved, and
    // "2" is used because "0" would bring up a message about the client's own address.
    const Caso casos[] = {
        {"filhos", configFilhos, {1, 10}, {1, 11}, nada},
        {"contatos", configContatos, {1, 10}, {2, 10}, nada},
        {"emails", configEmailsClifor, {1, 10}, {1, 11}, [](DataSet& d) { d["Tipo"].SetAsString("2"); }},
        {"enderecos", configEnderecos, {1, 10}, {1, 11}, nada},
        {"telefones", configTelefones, {1, 10, 2}, {1, 10, 3}, nada},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DialogosRoteiro roteiro;
        ListaDetalheLogica outra(c.config());
        outra.defineMestre(c.outroMestre);
        // Five rows under the other master against three under the tested one: if the highest were
        // taken over the whole table, the first row of the tested master would get 6 and not 1.
        for (int i = 0; i < 5; ++i) { // the other master is ahead: it must not count
            ASSERT_TRUE(outra.incluir());
            c.preenche(outra.tabela());
            ASSERT_TRUE(outra.gravar());
        }
        ListaDetalheLogica l(c.config());
        l.defineMestre(c.mestre);
        // The ASSERTs inside this lambda only leave the lambda, not the test. The ordinal
        // comparisons after the calls show whether the rows really went in.
        const auto inclui = [&] {
            ASSERT_TRUE(l.incluir());
            c.preenche(l.tabela());
            ASSERT_TRUE(l.gravar());
        };
        inclui();
        inclui();
        inclui();
        EXPECT_EQ(ordinais(l), (QList<int>{1, 2, 3}));
        // deleting the highest gives its number back
        roteiro.mensagem(Casa::contem("Confirma"), Botao::Sim);
        // The full key is the master plus the ordinal, such as {1, 10, 3}. With 3 gone the highest
        // left is 2, so the next row is 3 again.
        ASSERT_TRUE(l.tabela().FindKey(c.mestre + QVariantList{3}));
        ASSERT_TRUE(l.excluir());
        inclui();
        EXPECT_EQ(ordinais(l), (QList<int>{1, 2, 3}));
        // deleting one below does not
        roteiro.mensagem(Casa::contem("Confirma"), Botao::Sim);
        // With 2 gone the highest is still 3, so the next row is 4 and the gap stays: 1, 3, 4.
        ASSERT_TRUE(l.tabela().FindKey(c.mestre + QVariantList{2}));
        ASSERT_TRUE(l.excluir());
        inclui();
        EXPECT_EQ(ordinais(l), (QList<int>{1, 3, 4}));
        // "Não" keeps the row
        roteiro.mensagem(Casa::contem("Confirma"), Botao::Nao);
        EXPECT_FALSE(l.excluir());
        EXPECT_EQ(ordinais(l), (QList<int>{1, 3, 4}));
        // a cancelled include leaves nothing, in both include styles
        ASSERT_TRUE(l.incluir());
        // The children's list posts its row inside incluir(), so there cancelar() has to take out
        // a row already stored, while an unposted insert only has to be dropped. Both must end
        // with the same three ordinals.
        l.cancelar();
        l.defineMestre(c.mestre);
        EXPECT_EQ(ordinais(l), (QList<int>{1, 3, 4}));
        EXPECT_FALSE(l.editando());
        // A scripted answer still waiting would mean that a question the test counted on was not
        // asked.
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
}

// An address and a telephone go into another company by their whole key:
// the same ordinal of another client or address stays behind.
TEST_P(ListasCliente, EnderecoETelefoneCopiadosPelaChaveInteira)
{
    registraTabelasFilial();
    defineBancoInstalacao(abreBancoDaInstalacao());
    Table empresas("Empresa", &bancoInstalacao());
    empresas.Open();
    // Two companies are registered in the installation's database, and code 2 points to the
    // directory LOJA2, which is the target of the copies below.
    for (const auto& [codigo, dir] : {std::pair{1, "EMPRESA"}, {2, "LOJA2"}}) {
        empresas.Append();
        empresas["Codigo"].SetAsInteger(codigo);
        empresas["Nome"].SetAsString(dir);
        empresas["Diretorio"].SetAsString(dir);
        empresas.Post();
    }
    empresas.Close();
    std::unique_ptr<Banco> loja2 = abreBancoDoDiretorio("LOJA2");
    // Stands in for the window that asks for the target company and answers with code 2. It stays
    // in force until it is replaced, hence the reset at the end of the test.
    defineEscolhaUnica([](const PedidoEscolhaUnica&) { return std::optional<QString>("2"); });
    // Clients 5 and 6 both have an address 2, and client 6 has a telephone 1 under each of two
    // addresses. A copy that looked only at the last key part would take the wrong row or too
    // many.
    gravaLinha("Endereco", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Codigo", 2}, {"Endereco", "RUA CINCO"}});
    gravaLinha("Endereco", {{"Filial", 1}, {"Cod_Clifor", 6}, {"Codigo", 2}, {"Endereco", "RUA SEIS"}});
    gravaLinha("Telefone", {{"Filial", 1}, {"Cod_Clifor", 6}, {"Cod_End", 1}, {"Codigo", 1}, {"Fone", "5550"}});
    gravaLinha("Telefone", {{"Filial", 1}, {"Cod_Clifor", 6}, {"Cod_End", 2}, {"Codigo", 1}, {"Fone", "5551"}});

    ListaDetalheLogica enderecos(configEnderecos());
    // This master holds a single address, so the list needs no search before the copy. The
    // telephones' master {1, 6, 2} also leaves one row, the one with 5551.
    enderecos.defineMestre({1, 6});
    enderecos.copiaParaOutraEmpresa(nullptr);
    ListaDetalheLogica telefones(configTelefones());
    telefones.defineMestre({1, 6, 2});
    telefones.copiaParaOutraEmpresa(nullptr);

    // Only the first column of each row is collected, so the queries join the key and the text
    // into one value such as 6/2/RUA SEIS.
    const auto linhas = [&](const char* sql) {
        QStringList r;
        QSqlQuery q = loja2->executa(QString::fromLatin1(sql));
        while (q.next())
            r << q.value(0).toString();
        return r;
    };
    EXPECT_EQ(linhas("SELECT Cod_Clifor || '/' || Codigo || '/' || Endereco FROM Endereco"), QStringList{"6/2/RUA SEIS"});
    EXPECT_EQ(linhas("SELECT Cod_End || '/' || Codigo || '/' || Fone FROM Telefone"), QStringList{"2/1/5551"});
    defineEscolhaUnica(nullptr);
    // The test's own handle on the second company is dropped before the databases opened by name
    // are closed.
    loja2.reset();
    fechaBancosPorNome();
}

// Each refusal here is a plain false: incluir() while no master is set, then alterar() and
// excluir() on a master without rows.
TEST_P(ListasCliente, SemMestreOuVaziaNadaAcontece)
{
    ListaDetalheLogica l(configContatos());
    EXPECT_FALSE(l.incluir());
    l.defineMestre({1, 10});
    EXPECT_FALSE(l.alterar());
    DialogosRoteiro roteiro; // no question on an empty list
    EXPECT_FALSE(l.excluir());
}

TEST_P(ListasCliente, FilhoPostadoAoIncluirComSacramentos)
{
    ListaDetalheLogica l(configFilhos());
    l.defineMestre({1, 10});
    ASSERT_TRUE(l.incluir());
    // posted at once: another cursor sees the child before "Gravar"
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Filhos WHERE Cod_Clifor = 10").toInt(), 1);
    Table& t = l.tabela();
    // Entering a sacrament's date proposes the usual place and church in the fields with the same
    // prefix, here BT_. The date itself stays empty until it is typed.
    entraDataSacramento(t, "BT_DATA");
    EXPECT_EQ(t["BT_LOCAL"].AsString(), "Novo Hamburgo");
    EXPECT_EQ(t["BT_IGREJA"].AsString(), "Telvona Burisca");
    t["BT_DATA"].SetAsDate(QDate(2020, 5, 1));
    t["BT_LOCAL"].SetAsString("Canela");
    entraDataSacramento(t, "BT_DATA"); // a filled date keeps what was typed
    EXPECT_EQ(t["BT_LOCAL"].AsString(), "Canela");
    entraDataSacramento(t, "CR_DATA"); // proposed, but no date: cleared on save
    ASSERT_TRUE(l.gravar());
    // The save derives the flag from the date: baptism has one and gets "S", while confirmation
    // was only entered, so its flag stays empty and its proposed place is wiped.
    EXPECT_EQ(t["BATISMO"].AsString(), "S");
    EXPECT_EQ(t["CRISMA"].AsString(), "");
    EXPECT_EQ(t["CR_LOCAL"].AsString(), "");
}

TEST_P(ListasCliente, EmailSemTipoEEmailDoCliente)
{
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 10}, {"NOME", "Vazio"}});
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 11}, {"NOME", "Cheio"}, {"E_Mail", "ja@x.com"}});
    struct Caso {
        int cliente;
        const char* tipo;
        bool mensagem;
        const char* emailCliente;
    } casos[] = {
        {10, "2", false, ""},           // not CLIENTE: the registry row is left alone
        {10, "0", true, "novo@x.com"},  // CLIENTE and empty: copied, and said so
        {11, "0", false, "ja@x.com"},   // the registry row has one: nothing, no message
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cliente);
        ListaDetalheLogica l(configEmailsClifor());
        l.defineMestre({1, c.cliente});
        DialogosRoteiro roteiro;
        ASSERT_TRUE(l.incluir());
        l.tabela()["Email"].SetAsString("novo@x.com");
        // The first save of each case goes in without a type. It must be refused with this message
        // and leave the row in edit, so that the same row can be completed and saved below.
        roteiro.mensagem(Casa::texto("Selecione o tipo de cadastro..."), Botao::Ok);
        EXPECT_FALSE(l.gravar());
        EXPECT_TRUE(l.editando());
        l.tabela()["Tipo"].SetAsString(c.tipo);
        if (c.mensagem)
            roteiro.mensagem(Casa::texto("O email também foi adicionado ao cadastro do cliente!!!"), Botao::Ok);
        ASSERT_TRUE(l.gravar());
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(l.tabela()["Dt_manutencao"].AsDate(), QDate::currentDate());
        // COALESCE makes a null address read as an empty text, so one comparison serves the
        // clients with and without an address.
        EXPECT_EQ(banco().escalar("SELECT COALESCE(E_Mail, '') FROM Clifor WHERE Cod_Clifor = ?", {c.cliente}).toString(),
                  c.emailCliente);
    }
}

// While the registry holds the client in edit the address goes into its
// edit, and the registry's own row is not posted behind its back.
TEST_P(ListasCliente, EmailClienteVaiParaATelaDoCadastro)
{
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 10}, {"NOME", "Vazio"}});
    QString naTela;
    // The handler plays the registry's screen: it keeps the address it is given and returns true
    // to say that it took it, which is why the stored row must stay empty. The call gives back the
    // previous handler for the restore below.
    const EmailNaTela antes = defineEmailNaTela([&](int, int, const QString& e) {
        naTela = e;
        return true;
    });
    ListaDetalheLogica l(configEmailsClifor());
    l.defineMestre({1, 10});
    DialogosRoteiro roteiro;
    ASSERT_TRUE(l.incluir());
    l.tabela()["Tipo"].SetAsString("0");
    l.tabela()["Email"].SetAsString("tela@x.com");
    roteiro.mensagem(Casa::contem("adicionado ao cadastro"), Botao::Ok);
    ASSERT_TRUE(l.gravar());
    // The handler refers to the local naTela, so it must not stay installed once this test has
    // returned.
    defineEmailNaTela(antes);
    EXPECT_EQ(naTela, "tela@x.com");
    EXPECT_EQ(banco().escalar("SELECT COALESCE(E_Mail, '') FROM Clifor WHERE Cod_Clifor = 10").toString(), "");
}

TEST_P(ListasCliente, SelecaoDeEmails)
{
    // An address of 85 characters (70 plus 15), to show that neither the list nor the joined
    // result shortens it.
    const QString longo = QString(70, 'a') + "@exemplo.com.br";
    // Written as 2, 1, 3 on purpose: the selection has to come out by Ordem and not in the order
    // of insertion.
    for (const auto& [ordem, tipo, email] : {std::tuple{2, "1", "b@x.com"}, {1, "0", "a@x.com"}, {3, "4", "c@x.com"}})
        gravaLinha("Nfe_email_clientes", {{"Filial", 1}, {"Cliente", 10}, {"Ordem", ordem}, {"Tipo", tipo}, {"Email", email}});
    gravaLinha("Nfe_email_clientes", {{"Filial", 1}, {"Cliente", 10}, {"Ordem", 4}, {"Tipo", "2"}, {"Email", longo}});
    gravaLinha("Nfe_email_clientes", {{"Filial", 1}, {"Cliente", 11}, {"Ordem", 1}, {"Tipo", "0"}, {"Email", "outro@x.com"}});
    SelecaoEmails s;
    s.monta(banco(), 1, 10);
    // Four rows, since client 11's address stays out. The size is asserted because the next line
    // indexes the rows.
    ASSERT_EQ(s.linhas().size(), 4u);
    EXPECT_EQ(s.linhas()[1].tipo, "CONTADOR");
    EXPECT_EQ(s.resultado(), ""); // nothing ticked
    s.alterna(1);
    s.alterna(1);
    EXPECT_EQ(s.marcados(), 0);
    // Rows 3 and 0 stay ticked, while row 2 is ticked and unticked again. Row 3 was ticked first,
    // yet row 0 comes first in the result.
    s.alterna(3);
    s.alterna(0);
    s.alterna(2);
    s.alterna(2);
    EXPECT_EQ(s.marcados(), 2);
    EXPECT_EQ(s.resultado(), "a@x.com;" + longo); // list order, full width
    s.monta(banco(), 1, 10); // rebuilt: ticks start again
    EXPECT_EQ(s.marcados(), 0);
    EXPECT_EQ(s.resultado(), "");
}

TEST_P(ListasCliente, EscolhaDeCliente)
{
    // Mixed capitals and a client of branch 2 are there to try the search, the order and the
    // branch limit together.
    for (const auto& [filial, codigo, nome] :
         {std::tuple{1, 5, "Zeca"}, {1, 7, "ana"}, {1, 9, "Bruno"}, {2, 6, "Abel"}})
        gravaLinha("Clifor", {{"Filial", filial}, {"Cod_Clifor", codigo}, {"NOME", nome}});
    EscolhaClienteLogica e(1);
    EXPECT_TRUE(e.buscaCodigo("9"));
    EXPECT_EQ(e.atual(), (QVariantList{1, 9}));
    EXPECT_FALSE(e.buscaCodigo("6"));   // another branch's client
    EXPECT_FALSE(e.buscaCodigo("abc")); // letters find nothing, no error
    // The name is searched by its beginning and without regard to case, so "BR" stops at Bruno,
    // client 9.
    EXPECT_TRUE(e.buscaNome("BR"));
    EXPECT_EQ(e.atual(), (QVariantList{1, 9}));
    EXPECT_TRUE(e.buscaNome("a"));      // ignoring case; "Abel" is another branch's
    EXPECT_EQ(e.atual(), (QVariantList{1, 7}));
    QStringList nomes;
    for (e.clientes().First(); !e.clientes().Eof(); e.clientes().Next())
        nomes << e.clientes()["NOME"].AsString();
    // The order ignores case as well: a plain comparison of character codes would put "ana" after
    // "Zeca".
    EXPECT_EQ(nomes, (QStringList{"ana", "Bruno", "Zeca"}));
}

// A TEST_P runs only through an instantiation of its suite. GoogleTest gathers the tests by suite,
// so the ListasCliente test written further down is covered by this line too.
KRAV_NOS_DOIS_MOTORES(ListasCliente);

} // namespace

// ---- the e-mail registry window -------------------------------------------------

namespace {

// A suite of its own on the same preparation; being another suite, it needs its own instantiation
// below.
class JanelaEmails : public ListasCliente {};

// The mail hand-off finds the registry through the form registry, and the
// ticked rows come back joined by ";".
TEST_P(JanelaEmails, EscolhaPelaJanelaRegistrada)
{
    registraFormulariosListasClifor();
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 45}, {"NOME", "Cliente"}, {"E_Mail", "cli@x.com"}});
    gravaLinha("Nfe_email_clientes", {{"Filial", 1}, {"Cliente", 45}, {"Ordem", 1}, {"Tipo", "2"}, {"Email", "v@x.com"}});
    DialogosRoteiro roteiro;
    // The answer is tied to the window's class name and runs in place of the user while
    // EscolheEmailsClifor() waits for the dialog.
    roteiro.dialogo(ClasseEmailsClifor, [](QDialog& d) {
        auto& w = dynamic_cast<TFoCadEmailsClifor&>(d);
        EXPECT_FALSE(w.BtnListaSelecao->isHidden());
        EXPECT_EQ(w.Paginas->currentIndex(), 2);
        EXPECT_EQ(w.ListaEscolhe->rowCount(), 2); // the registry's address was added
        // Row 1 stays ticked and row 0 is ticked and unticked, so only the registry's own address,
        // listed second, may come back.
        w.alternaLinha(1);
        w.alternaLinha(0);
        w.alternaLinha(0);
        EXPECT_TRUE(w.BtnSelecionar->isEnabled());
        w.BtnSelecionarClick();
        return d.result();
    });
    EscolheEmailsClifor(1, 45);
    // The form registry outlives the test, so the e-mail window is taken out again. The chosen
    // addresses are handed over through the context.
    formularios().remove(ClasseEmailsClifor);
    EXPECT_EQ(contexto().EmailsSelecionados, "cli@x.com");
}

TEST_P(JanelaEmails, CadastroMudaDePaginaEExigeTipo)
{
    TFoCadEmailsClifor w;
    w.mostraCliente(1, 45);
    DialogosRoteiro roteiro;
    w.Painel->incluir();
    // Page 0 is the list and page 1 the edit. While a row is in edit the list's tab is hidden, and
    // a refused save must not bring it back.
    EXPECT_EQ(w.Paginas->currentIndex(), 1);
    EXPECT_FALSE(w.Paginas->isTabVisible(0));
    w.Painel->edit("Email")->setText("a@x.com");
    // Setting a line edit's text from code clears its modified flag, so the flag is raised by hand
    // to make the text count as typed.
    w.Painel->edit("Email")->setModified(true); // as typing leaves it
    roteiro.mensagem(Casa::texto("Selecione o tipo de cadastro..."), Botao::Ok);
    w.Painel->gravar();
    EXPECT_EQ(w.Paginas->currentIndex(), 1);
    w.CbxTipo->setCurrentIndex(3);
    w.Painel->gravar();
    EXPECT_EQ(w.Paginas->currentIndex(), 0);
    EXPECT_EQ(banco().escalar("SELECT Tipo || COALESCE(Email, '-') FROM Nfe_email_clientes WHERE Cliente = 45").toString(), "3a@x.com");
}

KRAV_NOS_DOIS_MOTORES(JanelaEmails);

} // namespace

namespace {

TEST_P(ListasCliente, MunicipiosDoEstado)
{
    registraTabelasClifor();
    gravaLinha("UF", {{"SgUF", "RS"}, {"coUF", "43"}});
    // The first two digits of a city's code are its state's code: 4304606 and 4313409 belong to
    // 43, which is RS, and 4205407 does not.
    for (const auto& [codigo, nome] : {std::pair{"4304606", "CANOAS"}, {"4313409", "NOVO HAMBURGO"}, {"4205407", "FLORIANOPOLIS"}})
        gravaLinha("MUNIC", {{"CoMunicipio", codigo}, {"NoMunicipio", nome}});
    Table munic("MUNIC");
    // The table is closed and opened again before it is read, so that a filter just set is in
    // force for the rows collected.
    const auto codigos = [&] {
        QStringList r;
        munic.Close();
        munic.Open();
        for (munic.First(); !munic.Eof(); munic.Next())
            r << munic["CoMunicipio"].AsString();
        return r;
    };
    EXPECT_FALSE(filtraMunicipiosDoEstado(munic, "XX")); // unknown state: nothing changes
    EXPECT_EQ(codigos().size(), 3);
    // The filter wants the state's letters exactly as stored, while municipioDoEndereco() below
    // also accepts "rs".
    EXPECT_FALSE(filtraMunicipiosDoEstado(munic, "rs"));
    EXPECT_TRUE(filtraMunicipiosDoEstado(munic, "RS"));
    EXPECT_EQ(codigos(), (QStringList{"4304606", "4313409"}));

    // "!": editing, the code of the city typed in its state (none for a city
    // spelled otherwise, or of another state); consulting, the stored code.
    struct Caso {
        bool editando;
        const char *cidade, *uf, *atual, *codigo, *nome;
    };
    // The second case loses its old code, since the misspelt city is not found in RS. The last one
    // keeps 4205407 although CANOAS is typed, because consulting goes by the stored code.
    for (const Caso& c : {Caso{true, "Novo Hamburgo", "rs", "", "4313409", "NOVO HAMBURGO"},
                          Caso{true, "NOVO HAMBURGUER", "RS", "4313409", "", ""},
                          Caso{true, "FLORIANOPOLIS", "RS", "", "", ""},
                          Caso{false, "CANOAS", "RS", "4205407", "4205407", "FLORIANOPOLIS"}}) {
        SCOPED_TRACE(c.cidade);
        // Starts with a text of its own to show that the name is overwritten even when no city is
        // found.
        QString nome = "antes";
        EXPECT_EQ(municipioDoEndereco(c.editando, c.cidade, c.uf, c.atual, &nome), c.codigo);
        EXPECT_EQ(nome, c.nome);
    }
}

} // namespace

namespace {

// Covers the window with its two steps: the client is chosen first, then btOKClick() goes on to
// that client's list.
class JanelaEnderecos : public ListasCliente {};

TEST_P(JanelaEnderecos, DoCadastroComecaNoClienteDoCadastro)
{
    for (const auto& [codigo, nome] : {std::pair{5, "Zeca"}, {7, "Ana"}})
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", codigo}, {"NOME", nome}});
    TfoCadEnderecos w;
    // The mode and the registry's client are set before show(), and the window then starts on
    // client 7 and not on the first by name or code.
    w.tag = 1;
    w.clienteRegistro = 7;
    w.show();
    EXPECT_EQ(w.escolha().atual(), (QVariantList{1, 7}));
    EXPECT_EQ(w.Edit1->text(), "7");
    w.btOKClick();
    ASSERT_TRUE(w.lista().incluir());
    EXPECT_EQ(w.lista().tabela()["Cod_Clifor"].AsInteger(), 7);
    EXPECT_TRUE(w.lista().gravar());
}

TEST_P(JanelaEnderecos, TelefonesNumeradosPorEndereco)
{
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 5}, {"NOME", "Zeca"}});
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 6}, {"NOME", "Sem Endereco"}});
    for (int codigo : {1, 2})
        gravaLinha("Endereco", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Codigo", codigo}, {"Endereco", "Rua"}});
    // Built with true, the window keeps telephones: its list hangs on the address selected in the
    // grid above it and not on the client alone.
    TfoCadEnderecos w(true);
    w.show();
    ASSERT_TRUE(w.escolha().buscaCodigo("6"));
    w.btOKClick();
    EXPECT_FALSE(w.lista().incluir()); // no address: no telephone
    w.btVoltarClick();
    ASSERT_TRUE(w.escolha().buscaCodigo("5"));
    w.btOKClick();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(w.lista().incluir());
        ASSERT_TRUE(w.lista().gravar());
    }
    // Moving to the second address changes the list's master. Its first telephone gets number 1
    // although the first address already has two.
    w.GradeEnderecos->setCurrentIndex(w.GradeEnderecos->model()->index(1, 0));
    EXPECT_TRUE(w.lista().vazia()); // the second address shows its own telephones
    ASSERT_TRUE(w.lista().incluir());
    ASSERT_TRUE(w.lista().gravar());
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Telefone WHERE Cod_End = 2 AND Codigo = 1").toInt(), 1);
    EXPECT_EQ(banco().escalar("SELECT MAX(Codigo) FROM Telefone WHERE Cod_End = 1").toInt(), 2);
}

KRAV_NOS_DOIS_MOTORES(JanelaEnderecos);

} // namespace
