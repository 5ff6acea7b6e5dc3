/*
 * Checks the copying of records, invoices, orders and sets of rows between two company databases
 * of one installation. The fixture registers both companies, opens the second database on a
 * connection of its own and replaces the single-choice picker with a callback that notes the
 * request and returns a preset answer. A typical case writes source rows, runs a copy and then
 * reads the target through Table objects or SQL counts. Dialogs are answered by a script or by a
 * recorder, and values such as the cloned invoice number come back in the shared context.
 */
#include "auxiliar/tabelas_teste.h"
#include "core/contexto.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "services/copia.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/qt_gtest.h"

#include <functional>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

// Answers every message with its first button and every input box through
// a function, noting texts (input boxes with their pre-filled text).
class Anotador {
public:
    // Installing returns the service that was active, which is kept to be put back later. The new
    // service holds a plain pointer to this object, so the object has to stay in place while it is
    // installed; the unique_ptr member and the declared destructor rule out copying and moving.
    explicit Anotador(std::function<std::optional<QString>(const QString&)> entrada)
    {
        anterior_ = instalaDialogos(std::make_unique<Servico>(this, std::move(entrada)));
    }
    // Restores the earlier service, so later dialogs no longer write into this object's list.
    ~Anotador() { instalaDialogos(std::move(anterior_)); }
    QStringList textos;

private:
    struct Servico final : Dialogos {
        Servico(Anotador* a, std::function<std::optional<QString>(const QString&)> f) : a(a), f(std::move(f)) {}
        Botao mensagem(const Pergunta& p) override
        {
            a->textos << p.texto;
            return Botao::Ok;
        }
        std::optional<QString> entrada(const QString&, const QString& rotulo, const QString& inicial, bool) override
        {
            // The proposed value goes into the text as well: label "Numero :" with default 41 is
            // noted as "Numero : [41]", which lets a test check the proposal.
            a->textos << rotulo + " [" + inicial + "]";
            return f(rotulo);
        }
        // A full dialog is not expected where this service is used, so it fails the test. The 0
        // returned equals QDialog::Rejected.
        int executa(QDialog&) override
        {
            ADD_FAILURE() << "diálogo inesperado";
            return 0;
        }
        Anotador* a;
        std::function<std::optional<QString>(const QString&)> f;
    };
    std::unique_ptr<Dialogos> anterior_;
};

// Two companies of one installation: EMPRESA (current, code 1) and LOJA2
// (code 2). The copies go from the first to the second.
class Copias : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        reiniciaContexto();
        contexto().FilialAtual = 1;
        // Cloning writes this store number into the Loja column of the source invoice, where a
        // test looks for 3.
        contexto().LojaAtual = 3;
        teste::defineTabelasTeste();
        registraTabelasFilial();
        registraTabelasMovPed();
        banco();
        defineBancoInstalacao(abreBancoDaInstalacao());
        Table emp("Empresa", &bancoInstalacao());
        emp.Open();
        // Codigo is what the picker callback returns as text, "2" for the second company, and
        // Diretorio is the name under which its database is opened.
        for (const auto& [codigo, nome, dir] : {std::tuple{1, "Matriz", "EMPRESA"}, {2, "Loja 2", "LOJA2"}}) {
            emp.Append();
            emp["Codigo"].SetAsInteger(codigo);
            emp["Nome"].SetAsString(nome);
            emp["Diretorio"].SetAsString(dir);
            emp.Post();
        }
        loja2_ = abreBancoDoDiretorio("LOJA2");
        // The callback captures this fixture, so it has to be removed before the fixture goes
        // away. It reads escolha_ at call time, which lets a test change the answer between two
        // copies.
        defineEscolhaUnica([this](const PedidoEscolhaUnica& p) {
            pedidos_.push_back(p);
            return escolha_;
        });
    }
    void TearDown() override
    {
        // The callback goes first because it refers to this object. The second connection is
        // released before the named databases are closed and before the base class tears down its
        // environment.
        defineEscolhaUnica(nullptr);
        loja2_.reset();
        fechaBancosPorNome();
        reiniciaContexto();
        TesteMotores::TearDown();
    }

    // Appends one row to an open table. Fields missing from the map are not touched, and since
    // QVariantMap is sorted, fields are set in key order, not in the order written at the call.
    static void linha(Table& t, const QVariantMap& valores)
    {
        t.Append();
        for (auto it = valores.begin(); it != valores.end(); ++it)
            t[it.key()].SetValue(it.value());
        t.Post();
    }

    // Returns the first value of the query as a number, so it also serves to read a single column
    // such as Loja. A null value comes back as 0.
    qint64 conta(Banco& b, const QString& sql, const QVariantList& v = {}) { return b.escalar(sql, v).toLongLong(); }

    // A document of branch 1 with two items and one item complement.
    void documento(int numero, const QDate& entrada)
    {
        Table n("Notas");
        n.Open();
        linha(n, {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 50}, {"DT_ENTRADA", entrada},
                  {"SISTEMA", "F"}, {"SERIE", "1"}, {"VLR_NOTA", 30.5}, {"OBSERVACAO", "original"}});
        Table i("Notai");
        i.Open();
        // Items 1 and 2 get products 901 and 902 and quantities 2.5 and 5. ANO_MES follows the
        // entry date, so 10 March 2024 gives "202403"; a clone with a new date has to work it out
        // again.
        for (int item : {1, 2})
            linha(i, {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 50}, {"DT_ENTRADA", entrada},
                      {"Num_Item", item}, {"Parametro", 55}, {"Cod_Reduz", 900 + item}, {"QUANTIDADE", item * 2.5},
                      {"ANO_MES", entrada.toString("yyyyMM")}});
        // Just item 1 has a complement, so the counts for items (2) and complements (1) differ.
        Table c("NOTAI3");
        c.Open();
        linha(c, {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 50}, {"DT_ENTRADA", entrada},
                  {"Num_Item", 1}});
    }

    // A connection of its own to the second company, used to read what the copies wrote there.
    std::unique_ptr<Banco> loja2_;
    // The picker's next answer; without a value it means that nothing was chosen.
    std::optional<QString> escolha_;
    // The picker requests in order of arrival, for checking the table asked for and the
    // preselected code.
    std::vector<PedidoEscolhaUnica> pedidos_;
};

TEST_P(Copias, RegistroCopiadoPerguntaAntesDeSobrescrever)
{
    Table cli("Cliente");
    cli.Open();
    linha(cli, {{"Filial", 1}, {"Codigo", 7}, {"Nome", "Ana"}, {"Cadastro", QDate(2024, 2, 29)}, {"Limite", 12.5},
                {"Obs", "linha 1\nlinha 2"}});

    escolha_ = "2";
    // Key names and key values are parallel lists split by a bar: "Filial|Codigo" with "1|7"
    // stands for Filial 1, Codigo 7.
    CopiaRegistroOutraEmpresa(nullptr, "Filial|Codigo", "1|7", "Cliente", false, true);
    ASSERT_EQ(pedidos_.size(), 1u);
    EXPECT_EQ(pedidos_[0].tabela, "Empresa");
    EXPECT_EQ(contexto().EmpresaDestinoCopia, "2");
    Table alvo("Cliente", loja2_.get());
    alvo.Open();
    ASSERT_TRUE(alvo.FindKey({1, 7}));
    EXPECT_EQ(alvo["Nome"].AsString(), "Ana");
    EXPECT_EQ(alvo["Cadastro"].AsDate(), QDate(2024, 2, 29));
    EXPECT_DOUBLE_EQ(alvo["Limite"].AsFloat(), 12.5);
    EXPECT_EQ(alvo["Obs"].AsString(), "linha 1\nlinha 2");

    // The source now differs from the copy, so the two answers can be told apart. Nao has to come
    // first: after Sim the target would already hold "Ana Maria" and the check for the old name
    // would fail.
    ASSERT_TRUE(cli.FindKey({1, 7}));
    cli.Edit();
    cli["Nome"].SetAsString("Ana Maria");
    cli.Post();
    for (Botao resposta : {Botao::Nao, Botao::Sim}) {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("O registro ja existe na base de destino. Deseja atualizar?"), resposta);
        // The remembered company is offered again, pre-selected.
        CopiaRegistroOutraEmpresa(nullptr, "Filial|Codigo", "1|7", "Cliente", false, true);
        EXPECT_EQ(pedidos_.back().preSelecionado, "2");
        // The copy writes outside this Table object, so the row must be read again before it is
        // compared.
        alvo.Refresh();
        ASSERT_TRUE(alvo.FindKey({1, 7}));
        EXPECT_EQ(alvo["Nome"].AsString(), resposta == Botao::Sim ? "Ana Maria" : "Ana");
    }
    // Updating must change the existing row, not add a second one.
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM Cliente"), 1);

    // No company chosen, or one the list does not have.
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Você deve selecionar ao menos um registro !"), Botao::Ok);
        escolha_.reset();
        CopiaRegistroOutraEmpresa(nullptr, "Filial|Codigo", "1|7", "Cliente", true, false);
        roteiro.mensagem(Casa::texto("Erro ao selecionar empresa de destino!!!"), Botao::Ok);
        escolha_ = "9";
        CopiaRegistroOutraEmpresa(nullptr, "Filial|Codigo", "1|7", "Cliente", false, true);
    }
}

TEST_P(Copias, NotaClonadaEmOutraEmpresaComItensEComplementos)
{
    const QDate entrada(2024, 3, 10);
    documento(10, entrada);
    // Choosing this history for the clone also brings its Param_Hist, 60, to the items, in place
    // of the 55 they were written with.
    Table hist("HISTEST");
    hist.Open();
    linha(hist, {{"Est_Hist", 7}, {"DESCR_HIST", "Transferencia"}, {"Param_Hist", 60}});
    Table fil("Filial");
    fil.Open();
    // The counter goes from 100 to 101 below although 555 is the number typed.
    linha(fil, {{"Filial", 1}, {"UltimaNota", 100}});

    {
        DialogosRoteiro roteiro;
        // The answer x is neither F nor E. The message follows, the clone carries on, and the new
        // invoice still ends up with system F.
        roteiro.entrada(Casa::texto("Digite F ou E :").titulo("Digite Sistema : F ou E :"), QString("x"));
        roteiro.mensagem(Casa::contem("Sistema inválido."), Botao::Ok);
        // The counter is raised and kept even though another number is typed.
        roteiro.entrada(Casa::texto("Numero :").titulo("Digite numero nf :"), QString("555"));
        roteiro.mensagem(Casa::texto("Você deseja alterar o histórico de estoque na nota resultante ?"), Botao::Sim);
        roteiro.mensagem(Casa::texto("Nota fiscal de numero 555 lançada com sucesso.!"), Botao::Ok);
        // Here the picker is asked for a stock history, not a company: the target is passed by
        // name and "7" is the Est_Hist written above.
        escolha_ = "7";
        ClonaNotaFiscal(1, 1, 10, 50, 1, entrada, "05/04/2024", bancoEmpresa(), "LOJA2", "F", true, true, true);
    }
    EXPECT_EQ(contexto().NumeroNotaClonada, "555");
    fil.Refresh();
    ASSERT_TRUE(fil.FindKey({1}));
    EXPECT_EQ(fil["UltimaNota"].AsInteger(), 101);

    // The text "05/04/2024" is read day first, as 5 April. This date becomes part of the new key
    // and also sets the issue date, the posting date and the items' ANO_MES, "202404".
    const QDate nova(2024, 4, 5);
    Table n("Notas", loja2_.get());
    n.Open();
    ASSERT_TRUE(n.FindKey({1, 555, 1, 50, nova}));
    EXPECT_EQ(n["SISTEMA"].AsString(), "F");
    EXPECT_EQ(n["Est_Hist"].AsInteger(), 7);
    EXPECT_EQ(n["DT_EMISSAO"].AsDate(), nova);
    EXPECT_EQ(n["OBSERVACAO"].AsString(), "original");
    EXPECT_DOUBLE_EQ(n["VLR_NOTA"].AsFloat(), 30.5);
    Table i("Notai", loja2_.get());
    i.Open();
    ASSERT_EQ(i.RecordCount(), 2);
    for (i.First(); !i.Eof(); i.Next()) {
        EXPECT_EQ(i["Num_Nota"].AsInteger(), 555);
        EXPECT_EQ(i["DT_ENTRADA"].AsDate(), nova);
        EXPECT_EQ(i["DT_LANCAM"].AsDate(), nova);
        EXPECT_EQ(i["ANO_MES"].AsString(), "202404");
        EXPECT_EQ(i["Parametro"].AsInteger(), 60);
    }
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM NOTAI3 WHERE Num_Nota = 555"), 1);
    // The source is marked with the store that cloned it.
    EXPECT_EQ(conta(bancoEmpresa(), "SELECT Loja FROM Notas WHERE Num_Nota = 10"), 3);

    // The same number again is refused before anything is written.
    {
        DialogosRoteiro roteiro;
        // A marker, so the empty value checked afterwards shows that a refused clone clears the
        // number.
        contexto().NumeroNotaClonada = "x";
        roteiro.mensagem(Casa::texto("Nota já existente! Operação cancelada!"), Botao::Ok);
        // Without renumbering, the source number 555 is also the target number. The date differs
        // from the existing clone, 6 April against 5 April, and the invoice is still refused, so
        // the check does not depend on the entry date. No source invoice 555 exists either: the
        // target is looked at first.
        ClonaNotaFiscal(1, 1, 555, 50, 1, entrada, "06/04/2024", bancoEmpresa(), "LOJA2", "F", false, false, false);
    }
    EXPECT_EQ(contexto().NumeroNotaClonada, "");
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM Notas"), 1);
}

TEST_P(Copias, NumeroPropostoSemContadorDaFilialEResposta)
{
    const QDate entrada(2024, 3, 10);
    documento(10, entrada);
    Table n("Notas");
    n.Open();
    // Type-2 numbers: 40 counts; a coupon series, another system and
    // another branch do not.
    linha(n, {{"Filial", 1}, {"Num_Nota", 40}, {"Tipo_Nota", 2}, {"Cod_Clifor", 1}, {"DT_ENTRADA", entrada}, {"SISTEMA", "F"}});
    linha(n, {{"Filial", 1}, {"Num_Nota", 90}, {"Tipo_Nota", 2}, {"Cod_Clifor", 1}, {"DT_ENTRADA", entrada},
              {"SISTEMA", "F"}, {"SERIE", "CUP"}});
    linha(n, {{"Filial", 1}, {"Num_Nota", 91}, {"Tipo_Nota", 2}, {"Cod_Clifor", 1}, {"DT_ENTRADA", entrada}, {"SISTEMA", "E"}});
    linha(n, {{"Filial", 2}, {"Num_Nota", 92}, {"Tipo_Nota", 2}, {"Cod_Clifor", 1}, {"DT_ENTRADA", entrada}, {"SISTEMA", "F"}});
    Table fil("Filial");
    fil.Open();
    linha(fil, {{"Filial", 1}, {"UltimaNota", 100}});

    struct Caso {
        std::optional<QString> resposta;
        QString numeroClonado;
    };
    // The three answers run against the same data. No answer and "abc" must write nothing, or the
    // proposal in the next round would no longer be 41.
    for (const Caso& caso : {Caso{std::nullopt, ""}, Caso{QString("abc"), ""}, Caso{QString("41"), "41"}}) {
        Anotador dlg([&](const QString&) { return caso.resposta; });
        // An empty target name means the source company itself, and an empty date means today; the
        // counts below check both. The 2 asks for an invoice of type 2 from a source of type 1.
        ClonaNotaFiscal(1, 1, 10, 50, 2, entrada, "", bancoEmpresa(), "", "F", true, false, false);
        EXPECT_EQ(contexto().NumeroNotaClonada, caso.numeroClonado);
        QStringList esperado{"Atualize a parametrização de notas fiscais manualmente para acertar a numeração da ultima nota!",
                             "Numero : [41]"};
        if (!caso.numeroClonado.isEmpty())
            esperado << "Nota fiscal de numero 41 lançada com sucesso.!";
        EXPECT_EQ(dlg.textos, esperado);
    }
    // The proposal was the highest type-2 number plus one; the counter stays.
    fil.Refresh();
    ASSERT_TRUE(fil.FindKey({1}));
    EXPECT_EQ(fil["UltimaNota"].AsInteger(), 100);
    // Both items have to follow the header to the new number and type.
    EXPECT_EQ(conta(bancoEmpresa(), "SELECT COUNT(*) FROM Notai WHERE Num_Nota = 41 AND Tipo_Nota = 2"), 2);
    // The date passes through paraMotor so that the bound value has the form used by the engine
    // under test.
    EXPECT_EQ(conta(bancoEmpresa(), "SELECT COUNT(*) FROM Notas WHERE Num_Nota = 41 AND DT_ENTRADA = ?",
                    {bancoEmpresa().paraMotor(QDate::currentDate(), TipoCampo::Date)}),
              1);
}

TEST_P(Copias, FalhaNosItensNaoDeixaNotaPelaMetade)
{
    const QDate entrada(2024, 3, 10);
    documento(10, entrada);
    // The destination holds a stray item under the key the clone writes.
    Table i("Notai", loja2_.get());
    i.Open();
    // The clone keeps number 10 and takes 1 May as its date, so its item 2 meets this row. The
    // clash can therefore come after the header and item 1 were written, which makes the undoing
    // visible in the counts.
    linha(i, {{"Filial", 1}, {"Num_Nota", 10}, {"Tipo_Nota", 1}, {"Cod_Clifor", 50}, {"DT_ENTRADA", QDate(2024, 5, 1)},
              {"Num_Item", 2}});
    contexto().NumeroNotaClonada = "x";
    EXPECT_THROW(
        ClonaNotaFiscal(1, 1, 10, 50, 1, entrada, "01/05/2024", bancoEmpresa(), "LOJA2", "F", false, false, false),
        ErroChaveDuplicada);
    EXPECT_EQ(contexto().NumeroNotaClonada, "");
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM Notas"), 0);
    // The one item left is the stray row; a leftover item 1 would make it 2.
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM Notai"), 1);
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM NOTAI3"), 0);
    // The source must not be marked as cloned when the target was rolled back.
    EXPECT_EQ(conta(bancoEmpresa(), "SELECT COUNT(*) FROM Notas WHERE Loja IS NOT NULL"), 0);
}

TEST_P(Copias, PedidoCopiadoUmaVez)
{
    Table c("Pdcps");
    c.Open();
    linha(c, {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_PdCp", 77}, {"Cod_Clifor", 50}, {"VLR_PDCP", 99.9},
              {"DT_EMISSAO", QDate(2024, 1, 2)}});
    // The same number and client under another system. It must stay behind, which the count of 1
    // in the target proves.
    linha(c, {{"Filial", 1}, {"SISTEMA", "1"}, {"Num_PdCp", 77}, {"Cod_Clifor", 50}});
    Table i("Pdcpi");
    i.Open();
    for (int item : {1, 2, 3})
        linha(i, {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 77}, {"Cod_Clifor", 50}, {"Num_Item", item},
                  {"QUANTIDADE", item}});

    EXPECT_TRUE(CopiaPedidoOutraBase(1, 77, 50, bancoEmpresa(), "LOJA2", "0"));
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM Pdcps"), 1);
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM Pdcpi"), 3);
    EXPECT_DOUBLE_EQ(loja2_->escalar("SELECT VLR_PDCP FROM Pdcps").toDouble(), 99.9);

    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Pedido já existe na base de destino!"), Botao::Ok);
    // The order found in the target stops the copy before its items, so there are still 3 and not
    // 6.
    EXPECT_FALSE(CopiaPedidoOutraBase(1, 77, 50, bancoEmpresa(), "LOJA2", "0"));
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM Pdcpi"), 3);
}

TEST_P(Copias, TrocaBancoFormApontaOsDataSetsParaOutraEmpresa)
{
    Table cli("Cliente");
    cli.Open();
    Table outro("Cliente", loja2_.get());
    outro.Open();
    linha(outro, {{"Filial", 1}, {"Codigo", 3}, {"Nome", "Da loja"}});

    // An empty name changes nothing: the data set stays open where it was.
    TrocaBancoForm("", {&cli});
    EXPECT_TRUE(cli.Active());
    // Moving to another database closes the data set, so the caller has to open it again before
    // use.
    TrocaBancoForm("LOJA2", {&cli});
    EXPECT_FALSE(cli.Active());
    cli.Open();
    ASSERT_TRUE(cli.FindKey({1, 3}));
    EXPECT_EQ(&bancoPorNome("LOJA2"), &cli.banco());
    // With this name the data set returns to the database of the current company.
    TrocaBancoForm("Tirvel", {&cli});
    EXPECT_EQ(&cli.banco(), &bancoEmpresa());
}

// Rows of one table into other companies: every field type arrives as it
// left, an older table is completed first, and a company that fails keeps
// its rows.
TEST_P(Copias, LinhasNuncaVoltamParaAPropriaEmpresa)
{
    // Targets that name the source itself under another spelling are
    // skipped: deleting there first would lose the rows.
    Catalogo::global().define(Tabela("CopiaPropria").smallint("Filial").integer("Codigo").str("Nome", 20).chave("Filial;Codigo"));
    Table t("CopiaPropria");
    t.Open();
    linha(t, {{"Filial", 1}, {"Codigo", 1}, {"Nome", "A"}});
    linha(t, {{"Filial", 1}, {"Codigo", 2}, {"Nome", "B"}});
    // Selects the rows with Filial 1, which are both rows above. The same selection says what to
    // copy and what to delete in a target.
    const LinhasDeTabela linhas = LinhasDeTabela::comChave(bancoEmpresa(), "CopiaPropria", {"Filial"}, {1});
    CopiaLinhasParaEmpresas(bancoEmpresa(), {linhas}, {"EMPRESA", "./EMPRESA", "..\\EMPRESA"});
    ExcluiLinhasDasEmpresas({linhas}, {"EMPRESA", "../EMPRESA"});
    {
        EmpresaAnexada mesma(bancoEmpresa(), "./EMPRESA", {"CopiaPropria"});
        EXPECT_TRUE(mesma.eOrigem());
        // The transaction is confirmed on purpose of the check: had the call deleted rows in the
        // source, the commit would make that lasting and the final count would not be 2.
        Transacao tr(bancoEmpresa());
        EXPECT_EQ(SubstituiLinhasAnexada(bancoEmpresa(), mesma, linhas), 0);
        tr.confirma();
    }
    EXPECT_EQ(conta(bancoEmpresa(), "SELECT COUNT(*) FROM CopiaPropria WHERE Filial = 1"), 2);
}

TEST_P(Copias, LinhasParaEmpresasCompletamATabelaESubstituemTudoOuNada)
{
    // One column for each kind of field the copy has to carry, plus an index that the target is
    // expected to receive too.
    Catalogo::global().define(Tabela("CopiaTipos")
                                  .smallint("Filial").integer("Codigo").str("Nome", 40).flt("Limite").currency("Saldo")
                                  .bcd("Fator").date("Dia").time("Hora").datetime("Momento").boolean("Ativo").memo("Obs")
                                  .blob("Dados")
                                  .chave("Filial;Codigo")
                                  .indice("Nome", "Nome", true));
    Table origem("CopiaTipos");
    origem.Open();
    // The values sit where conversions lose detail: four decimals, a leap day, milliseconds and a
    // line break. The byte array is given its length because it starts with a zero byte, where a
    // plain C string would end.
    linha(origem, {{"Filial", 1}, {"Codigo", 7}, {"Nome", "Produto de nome longo"}, {"Limite", 12.5}, {"Saldo", 10.1234},
                   {"Fator", 0.0001}, {"Dia", QDate(2024, 2, 29)}, {"Hora", QTime(13, 45, 7, 250)},
                   {"Momento", QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58, 10))}, {"Ativo", true},
                   {"Obs", "linha 1\nlinha 2"}, {"Dados", QByteArray("\x00\x01\xff", 3)}});
    // Most fields are left unset here, so the comparison also covers columns without a value.
    linha(origem, {{"Filial", 1}, {"Codigo", 8}, {"Ativo", false}});
    // Belongs to branch 2 and lies outside the selection, so it must not reach the target.
    linha(origem, {{"Filial", 2}, {"Codigo", 7}, {"Nome", "outra filial"}});

    // The company holds an older layout: fewer columns, a narrower text.
    loja2_->executa(QStringLiteral("CREATE TABLE CopiaTipos (Filial SMALLINT NOT NULL DEFAULT 0, Codigo INTEGER NOT NULL "
                                   "DEFAULT 0, Nome %1, PRIMARY KEY (Filial, Codigo))")
                        .arg(loja2_->sqlite() ? "TEXT" : "VARCHAR(5)"));
    // Row (1, 9) belongs to the branch being replaced and has to disappear. Row (2, 9) has to
    // survive, and its name "resto" causes the duplicate further down.
    loja2_->executa("INSERT INTO CopiaTipos (Filial, Codigo, Nome) VALUES (1, 9, 'velho'), (2, 9, 'resto')");

    auto copia = [&] {
        CopiaLinhasParaEmpresas(bancoEmpresa(), {LinhasDeTabela::comChave(bancoEmpresa(), "CopiaTipos", {"Filial"}, {1})},
                                {"LOJA2"});
    };
    // Compares one row column by column, following the catalogue, so columns added to the older
    // table are included. A failed ASSERT leaves just this lambda, and the test goes on after the
    // call.
    auto confere = [&](int codigo) {
        Table alvo("CopiaTipos", loja2_.get());
        alvo.Open();
        ASSERT_TRUE(origem.FindKey({1, codigo}));
        ASSERT_TRUE(alvo.FindKey({1, codigo}));
        for (const DefCampo& c : Catalogo::global().obtem("CopiaTipos").campos)
            EXPECT_EQ(alvo[c.nome].Value(), origem[c.nome].Value()) << codigo << " " << c.nome.toStdString();
    };
    // Each engine lists its indexes in a system table of its own; the count is 1 when the index
    // exists.
    const QString indice = loja2_->sqlite()
                               ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'copiatipos__ix1'"
                               : "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = 'copiatipos__ix1'";
    copia();
    // Codes 7 and 8 arrived and code 9 went away. The name has 21 characters, so where the column
    // was VARCHAR(5) it must have been widened first.
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM CopiaTipos WHERE Filial = 1"), 2);
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM CopiaTipos WHERE Filial = 2 AND Nome = 'resto'"), 1);
    confere(7);
    confere(8);
    EXPECT_EQ(conta(*loja2_, indice), 1);

    // An index the company lost is made again.
    loja2_->executa("DROP INDEX copiatipos__ix1");
    copia();
    EXPECT_EQ(conta(*loja2_, indice), 1);

    // The second row repeats a key the company keeps unique: the first row
    // already written and the deletes are undone.
    loja2_->executa("CREATE UNIQUE INDEX copiatipos_unico ON CopiaTipos (Nome)");
    // Row 7 becomes "mudado", which is free, and row 8 becomes "resto", which row (2, 9) of the
    // target already holds and which the copy does not delete.
    for (int codigo : {7, 8}) {
        ASSERT_TRUE(origem.FindKey({1, codigo}));
        origem.Edit();
        origem["Nome"].SetAsString(codigo == 7 ? "mudado" : "resto");
        origem.Post();
    }
    EXPECT_THROW(copia(), ErroChaveDuplicada);
    // Two rows alone would not prove the undoing; finding the old name of row 7 shows that neither
    // the delete nor the new "mudado" stayed.
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM CopiaTipos WHERE Filial = 1"), 2);
    EXPECT_EQ(conta(*loja2_, "SELECT COUNT(*) FROM CopiaTipos WHERE Nome = 'Produto de nome longo'"), 1);
}

// Cases written with TEST_P run only once they are instantiated, so this line has to name the
// fixture.
KRAV_NOS_DOIS_MOTORES(Copias);

} // namespace
