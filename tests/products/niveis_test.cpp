/*
 * Drives the registries of product levels and of sizes against test databases. NivelLogica and
 * GradeLogica do the work without a window: an include asks for the code or opens a new row, the
 * test fills the fields, and the save writes them, after which SQL shows what was really stored. A
 * DialogosRoteiro holds the answers for the dialogs a step will open, so it must be alive while
 * that step runs. Some tests open further databases, of sibling stores or of a second company, to
 * see how far a save, a deletion or a copy reaches. The installation and branch come from the
 * shared contexto(), set before the logic that reads them is built.
 */
#include "products/TFoCadNivel.h"

#include "core/contexto.h"
#include "data/catalogo.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "registries/vendedores_grupo.h"
#include "estoque_fixture.h"
#include "services/copia.h"
#include "services/diretorios_lojas.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

#include <QLineEdit>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Writes one row through a Table on the database given, which lets the tests fill the databases of
// other stores. The keys of the map are the field names.
void grava(Banco& b, const QString& tabela, const QVariantMap& campos)
{
    Table t(tabela, &b);
    t.Open();
    t.Append();
    for (auto it = campos.begin(); it != campos.end(); ++it)
        t[it.key()].SetValue(it.value());
    t.Post();
}

// Reads the level-2 description of branch 1 in the database given, so the same code can be
// compared between stores.
QString descricao(Banco& b, const QString& codigo)
{
    return b.escalar("SELECT DESCRIC2 FROM ESTNIV2 WHERE Filial = 1 AND Nivel2 = ?", {codigo}).toString();
}

qint64 conta(Banco& b, const QString& sql) { return b.escalar(sql).toLongLong(); }

// codigoNivel trims the text and pads it with zeros to the width of the level. What is not a plain
// number, or does not fit the width, gives no code at all.
TEST(NiveisCodigo, NumeroNaLarguraDoNivel)
{
    struct Caso {
        const char* digitado;
        int largura;
        std::optional<QString> codigo;
    };
    // " 12 " at width 4 becomes "0012", and "0" is a valid code. "100" at width 2 is refused and
    // not cut to two digits, since a cut code could name another row.
    const Caso casos[] = {
        {"42", 6, "000042"}, {"7", 2, "07"},   {" 12 ", 4, "0012"},     {"99", 2, "99"}, {"0", 3, "000"},
        {"100", 2, std::nullopt}, {"-1", 3, std::nullopt}, {"1a", 3, std::nullopt}, {"", 2, std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(codigoNivel(c.digitado, c.largura), c.codigo) << c.digitado;
}

class Niveis : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasNiveis();
    }
};

TEST_P(Niveis, IncluirFormataRecusaEPassaAOrdemDaDescricao)
{
    NivelLogica l(3);
    ASSERT_TRUE(l.FormShow());
    struct Caso {
        const char* digitado;
        const char* codigo; ///< null: refused with `mensagem`
        const char* mensagem;
        const char* descricao;
    };
    // The cases build on each other: "07" is refused only because "7" was saved before it as
    // "0007", so the comparison is made after the padding. "12345" has one digit more than the
    // four of level 3.
    const Caso casos[] = {
        {"7", "0007", nullptr, "ZETA"},
        {"8", "0008", nullptr, "ALFA"},
        {"07", nullptr, "Codigo ja existe", nullptr},
        {"12345", nullptr, "Codigo invalido", nullptr},
        {"-3", nullptr, "Codigo invalido", nullptr},
        {"tres", nullptr, "Codigo invalido", nullptr},
    };
    for (const Caso& c : casos) {
        // A new script for each case. The message is expected only where the code is refused; an
        // accepted code opens nothing but the question for it.
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo"), QString::fromLatin1(c.digitado));
        if (c.mensagem)
            roteiro.mensagem(Casa::texto(c.mensagem), Botao::Ok);
        ASSERT_EQ(l.BotaoIncluirClick(), c.codigo != nullptr) << c.digitado;
        if (!c.codigo)
            continue;
        EXPECT_EQ(l.Tabela["Nivel3"].AsString(), c.codigo);
        EXPECT_EQ(l.Tabela["Filial"].AsInteger(), 1);
        l.Tabela["DESCRIC3"].SetAsString(c.descricao);
        ASSERT_TRUE(l.BotaoGravarClick());
    }
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM ESTNIV3"), 2);
    // Once a code was looked up the list is in description order.
    l.Tabela.First();
    // In code order 0007 (ZETA) would come first; ALFA, of 0008, comes first by description.
    EXPECT_EQ(l.Tabela["Nivel3"].AsString(), "0008");

    // A given-up include leaves no row, as on every registry.
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo"), QString("9"));
        // The include answers true because the row is open for editing. Nothing is stored until
        // the save, so the cancel below leaves the count at 2.
        ASSERT_TRUE(l.BotaoIncluirClick());
    }
    l.BotaoCancelarClick();
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM ESTNIV3"), 2);
}

TEST_P(Niveis, NivelUmPedeASenha24)
{
    NivelLogica l(1);
    int pedida = 0;
    // Refuses and keeps the code it was asked for, so the test can tell which password guards
    // level 1.
    l.autorizaSenha = [&](int codigo) {
        pedida = codigo;
        return false;
    };
    EXPECT_FALSE(l.FormShow());
    EXPECT_EQ(pedida, 24);
    // After the refusal an include must stop at once: no script is alive here to answer a question
    // for the code.
    EXPECT_FALSE(l.BotaoIncluirClick());
}

TEST_P(Niveis, BotaoObservacoesSoNasInstalacoesQueAsTem)
{
    struct Caso {
        int nivel;
        int fatModNf;
        bool visivel;
    };
    // The button takes both conditions, level 2 and one of the installations that have it: 123
    // fails on the installation, level 3 on the level.
    for (const Caso& c : {Caso{2, 73, true}, Caso{2, 304, true}, Caso{2, 123, false}, Caso{3, 73, false}}) {
        contexto().FatModNf = c.fatModNf;
        EXPECT_EQ(NivelLogica(c.nivel).observacoesVisiveis(), c.visivel) << c.nivel << " " << c.fatModNf;
    }
    contexto().FatModNf = 73;
    // This row is the current one when the form opens, and its code 020 becomes the owner of the
    // observation.
    teste::gravaLinha("ESTNIV2", {{"Filial", 1}, {"Nivel2", "020"}, {"DESCRIC2", "PINCEIS"}});
    TFoCadNivel tela(2);
    tela.show();
    ASSERT_NE(tela.Button1, nullptr);
    // A child widget counts as visible in Qt only once its window is shown, so show() must come
    // before this check.
    EXPECT_TRUE(tela.Button1->isVisible());
    {
        // "Observ." works on the current row's observations.
        DialogosRoteiro roteiro;
        // The function runs when the dialog opens. The cast rests on the class name given to the
        // script, so the two must change together.
        roteiro.dialogo("TfoCadObsNivel2", [](QDialog& d) {
            ListaDetalheLogica& obs = static_cast<TfoCadObsNivel2&>(d).logica();
            EXPECT_TRUE(obs.incluir());
            obs.tabela()["Observacao"].SetAsString("lavar apos o uso");
            EXPECT_TRUE(obs.gravar());
            return int(QDialog::Accepted);
        });
        tela.Button1Click();
    }
    // Only the text was filled in; the number 1 was given by the list itself.
    EXPECT_EQ(banco().escalar("SELECT Seq FROM ObsNiv2 WHERE Filial = 1 AND Nivel2 = '020'").toInt(), 1);
    tela.close();
    contexto().FatModNf = 1;
    TFoCadNivel outra(2);
    outra.show();
    // The button still exists on other installations but stays hidden, so code that uses Button1
    // need not test for null.
    EXPECT_FALSE(outra.Button1->isVisible());
    outra.close();
}

// Installation 123, store 1: the sibling companies of stores 0 and 2 keep
// copies of the level rows; store 1's own folder is not a sibling.
TEST_P(Niveis, Instalacao123RepeteGravacaoEExclusaoNasIrmas)
{
    contexto().FatModNf = 123;
    contexto().LojaAtual = 1;
    // The index in the array is the number of the store, which the checks below rely on.
    std::unique_ptr<Banco> irmas[3] = {abreBancoDaLoja(0, 123), abreBancoDaLoja(1, 123), abreBancoDaLoja(2, 123)};
    for (auto& b : irmas) {
        b->garanteTabela(QStringLiteral("ESTNIV2"));
        // All three start with the same old row, so an untouched database still reads VELHA.
        grava(*b, "ESTNIV2", {{"Filial", 1}, {"Nivel2", "005"}, {"DESCRIC2", "VELHA"}});
    }
    // Only the local row has a group. Finding 3 in a sibling later shows that the whole row was
    // copied, not just the edited description.
    teste::gravaLinha("ESTNIV2", {{"Filial", 1}, {"Nivel2", "005"}, {"DESCRIC2", "LOCAL"}, {"CodGrupo", 3}});

    NivelLogica l(2);
    // Store 1 is the current one, so its own folder is left out of the list.
    EXPECT_EQ(l.diretoriosIrmaos(), QStringList({"Tirvel\\Wumol00", "Tirvel\\Wumol02"}));
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.Tabela.Locate("Nivel2", QString("005")));
    ASSERT_TRUE(l.BotaoAlterarClick());
    l.Tabela["DESCRIC2"].SetAsString("NOVA");
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(descricao(*irmas[0], "005"), "NOVA");
    EXPECT_EQ(descricao(*irmas[2], "005"), "NOVA");
    EXPECT_EQ(irmas[2]->escalar("SELECT CodGrupo FROM ESTNIV2 WHERE Nivel2 = '005'").toInt(), 3);
    EXPECT_EQ(descricao(*irmas[1], "005"), "VELHA");
    // The sibling's old row was replaced, not joined by a second one with the same code.
    EXPECT_EQ(conta(*irmas[0], "SELECT COUNT(*) FROM ESTNIV2"), 1);

    // A new code reaches the siblings at its "Gravar".
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo"), QString("6"));
        ASSERT_TRUE(l.BotaoIncluirClick());
    }
    l.Tabela["DESCRIC2"].SetAsString("SEXTA");
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(descricao(*irmas[2], "006"), "SEXTA");

    // The include left the table on 006, so the row to delete must be found again.
    ASSERT_TRUE(l.Tabela.Locate("Nivel2", QString("005")));
    // "No" goes first, because it must leave the row in place for the "yes" that follows. Each
    // answer must have the same effect here and in both siblings.
    for (Botao resposta : {Botao::Nao, Botao::Sim}) {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Confirma eliminação desta nivel ?"), resposta);
        EXPECT_EQ(l.BotaoExcluirClick(), resposta == Botao::Sim);
        const qint64 esperado = resposta == Botao::Sim ? 0 : 1;
        EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM ESTNIV2 WHERE Nivel2 = '005'"), esperado);
        EXPECT_EQ(conta(*irmas[0], "SELECT COUNT(*) FROM ESTNIV2 WHERE Nivel2 = '005'"), esperado);
        EXPECT_EQ(conta(*irmas[2], "SELECT COUNT(*) FROM ESTNIV2 WHERE Nivel2 = '005'"), esperado);
    }
    EXPECT_EQ(descricao(*irmas[1], "005"), "VELHA");
    EXPECT_EQ(descricao(*irmas[0], "006"), "SEXTA");
}

TEST_P(Niveis, ObservacoesNumeradasSeguemACopiaSemPerguntar)
{
    teste::gravaLinha("ESTNIV2", {{"Filial", 1}, {"Nivel2", "010"}, {"DESCRIC2", "TINTAS"}});
    // Another code already has number 4. A numbering that ignored the code would start at 5 for
    // code 010.
    teste::gravaLinha("ObsNiv2", {{"Filial", 1}, {"Nivel2", "011"}, {"Seq", 4}, {"Observacao", "outro codigo"}});
    {
        ListaDetalheLogica obs(configObsNivel2());
        // Sets the branch and code that new observations belong to, so it must come before the
        // first include.
        obs.defineMestre({1, QString("010")});
        for (const char* texto : {"primeira", "segunda"}) {
            ASSERT_TRUE(obs.incluir());
            obs.tabela()["Observacao"].SetAsString(texto);
            ASSERT_TRUE(obs.gravar());
        }
        EXPECT_EQ(obs.proximoOrdinal(), 3);
    }
    EXPECT_EQ(conta(banco(), "SELECT MIN(Seq) FROM ObsNiv2 WHERE Nivel2 = '010'"), 1);

    // Two companies in the list; the copy goes to the second, which has a
    // stale observation of the code.
    registraTabelasFilial();
    defineBancoInstalacao(abreBancoDaInstalacao());
    for (const auto& [codigo, dir] : {std::pair{1, "EMPRESA"}, {2, "LOJA2"}}) {
        Table emp("Empresa", &bancoInstalacao());
        emp.Open();
        emp.Append();
        emp["Codigo"].SetAsInteger(codigo);
        emp["Diretorio"].SetAsString(dir);
        emp.Post();
    }
    std::unique_ptr<Banco> loja2 = abreBancoDoDiretorio("LOJA2");
    loja2->garanteTabela(QStringLiteral("ObsNiv2"));
    // Number 9 is not among the numbers copied, so it would survive a copy that only overwrote
    // equal keys. The final list shows that the old observations are removed first.
    grava(*loja2, "ObsNiv2", {{"Filial", 1}, {"Nivel2", "010"}, {"Seq", 9}, {"Observacao", "velha"}});
    int pedidos = 0;
    // Stands in for the choice of the target company and always answers 2. It holds a reference to
    // the local counter, so it is taken off again below, before the counter goes out of scope.
    defineEscolhaUnica([&](const PedidoEscolhaUnica&) {
        ++pedidos;
        return std::optional<QString>("2");
    });
    NivelLogica l(2);
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.Tabela.Locate("Nivel2", QString("010")));
    l.ClonarRegistroClick(nullptr);
    defineEscolhaUnica(nullptr);
    fechaBancosPorNome();
    // One question covers the level row and its observations.
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(loja2->escalar("SELECT DESCRIC2 FROM ESTNIV2 WHERE Filial = 1 AND Nivel2 = '010'").toString(), "TINTAS");
    QSqlQuery q = loja2->executa("SELECT Seq, Observacao FROM ObsNiv2 ORDER BY Seq");
    QStringList linhas;
    while (q.next())
        linhas << q.value(0).toString() + " " + q.value(1).toString();
    EXPECT_EQ(linhas, QStringList({"1 primeira", "2 segunda"}));
}

// Every level's description takes 40 characters: saved and read back
// whole on each level, also where an earlier version made the column 30
// wide (a station opening the company widens it), and shown whole in the
// registry's edit.
TEST_P(Niveis, DescricaoDeQuarentaCaracteresGravadaELidaInteira)
{
    // The table must exist before its column can be narrowed. SQLite does not enforce the length
    // of a VARCHAR and has no such ALTER, so that step is for the other engine.
    banco().garanteTabela(QStringLiteral("ESTNIV4"));
    if (!banco().sqlite())
        banco().executa("ALTER TABLE ESTNIV4 ALTER COLUMN DESCRIC4 TYPE VARCHAR(30)");
    // This second connection must open after the narrowing, because the opening is what widens the
    // column again.
    const std::unique_ptr<Banco> estacao = amb().outraConexao();
    // The text is 40 characters but 43 bytes in UTF-8, since Í, Ç and Ã take two bytes each. A
    // limit counted in bytes would cut it.
    const auto descricaoDe = [](int n) { return QString::fromUtf8("NÍVEL %1 AÇÃO ").arg(n).leftJustified(40, QLatin1Char('Z')); };
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const NivelProduto& d = nivelProduto(n);
        NivelLogica l(n, estacao.get());
        // Level 1 asks for a password; the answer is yes so that all five levels go through the
        // same steps.
        l.autorizaSenha = [](int) { return true; };
        ASSERT_TRUE(l.FormShow());
        {
            DialogosRoteiro roteiro;
            roteiro.entrada(Casa::texto("Codigo"), QString("1"));
            ASSERT_TRUE(l.BotaoIncluirClick());
        }
        l.Tabela[d.descricao].SetAsString(descricaoDe(n));
        ASSERT_TRUE(l.BotaoGravarClick());
        // The logic wrote through the station's connection and this reads through the other one,
        // so the save must have been committed. No WHERE is needed, as the test saves one row per
        // level.
        EXPECT_EQ(banco().escalar(QString("SELECT %1 FROM %2").arg(d.descricao, d.tabela)).toString(), descricaoDe(n));
        l.FormClose();
    }
    TFoCadNivel tela(3);
    tela.show();
    const auto* edit = tela.findChild<QLineEdit*>("DBEdit1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), descricaoDe(3));
    tela.close();
}

// The sales reports by level keep their running totals in the level-2
// rows; on a company whose tables come from the catalogue alone a row the
// registry saved has them (empty, read as zero) in the branch's level-2
// query those reports read, and keeps what is written there.
TEST_P(Niveis, Nivel2GuardaOsTotaisDosRelatoriosPorNivel)
{
    NivelLogica l(2);
    ASSERT_TRUE(l.FormShow());
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto("Codigo"), QString("5"));
        ASSERT_TRUE(l.BotaoIncluirClick());
    }
    l.Tabela["DESCRIC2"].SetAsString("TINTAS");
    ASSERT_TRUE(l.BotaoGravarClick());
    const QStringList totais = {"Quantidade", "Valor", "QuantTot", "ValorTot"};
    // Reopens the shared query for each reading, so that it shows the rows as they are now. A
    // missing field gives -1, which keeps it apart from an empty total, read as 0.
    const auto lidos = [&] {
        Query& q = DMClifor().QNivel2;
        q.Close();
        q.ParamByName("CodFil", 1);
        q.Open();
        QList<double> r;
        for (const QString& f : totais)
            r << (q.FindField(f) ? q[f].AsFloat() : -1.0);
        q.Close();
        return r;
    };
    EXPECT_EQ(lidos(), QList<double>({0.0, 0.0, 0.0, 0.0}));
    ASSERT_TRUE(l.Tabela.Locate("Nivel2", QString("005")));
    l.Tabela.Edit();
    for (int i = 0; i < totais.size(); ++i)
        l.Tabela[totais[i]].SetAsFloat(0.03 + i);
    l.Tabela.Post();
    EXPECT_EQ(lidos(), QList<double>({0.03, 1.03, 2.03, 3.03}));
    l.FormClose();
    // Comes last, since the readings above go through DMClifor().
    liberaDMClifor();
}

KRAV_NOS_DOIS_MOTORES(Niveis);

// The client's sellers per product group read the level-2 table; when that
// page is set up first in a run, the level registry still finds its own
// layout (the group and the observations' code) and so do its siblings.
class NiveisDepoisDeOutraArea : public teste::TesteFilial {};

TEST_P(NiveisDepoisDeOutraArea, Nivel2GuardaOGrupo)
{
    // The order of these two calls is the point of the test, which is why the class has no SetUp
    // that registers the level tables first.
    defineTabelasVendedoresGrupo();
    registraTabelasNiveis();
    ASSERT_NE(Catalogo::global().obtem(QStringLiteral("Estniv2")).campo(QStringLiteral("CodGrupo")), nullptr);
    teste::gravaLinha("ESTNIV2", {{"Filial", 1}, {"Nivel2", "005"}, {"DESCRIC2", "LOCAL"}, {"CodGrupo", 3}});

    NivelLogica l(2);
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.Tabela.Locate("Nivel2", QString("005")));
    EXPECT_EQ(l.Tabela["CodGrupo"].AsInteger(), 3);

    VendedoresGrupoLogica v;
    v.defineCliente(1, 10);
    // The sellers' list must still open once the level registry has registered its own layout of
    // the table.
    EXPECT_TRUE(v.lista().Active());
}
KRAV_NOS_DOIS_MOTORES(NiveisDepoisDeOutraArea);

class Grades : public teste::TesteFilial {
protected:
    void SetUp() override
    {
        TesteFilial::SetUp();
        registraTabelasNiveis();
    }
};

TEST_P(Grades, ChaveRepetidaAbandonaALinhaEOTamanhoCabeEmQuatro)
{
    GradeLogica l;
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.BotaoIncluirClick());
    l.Tabela["COD_GRADE"].SetAsString("001");
    // Five characters for a field of four: the save succeeds and keeps "XXXX".
    l.Tabela["DESC_GRADE"].SetAsString("XXXXL");
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_EQ(banco().escalar("SELECT DESC_GRADE FROM GRADE WHERE COD_GRADE = '001'").toString(), "XXXX");

    ASSERT_TRUE(l.BotaoIncluirClick());
    l.Tabela["COD_GRADE"].SetAsString("001");
    l.Tabela["DESC_GRADE"].SetAsString("M");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Tamanho ja existe"), Botao::Ok);
        EXPECT_FALSE(l.BotaoGravarClick());
    }
    // The refused row is dropped and the table goes back to browsing, so the user starts a new
    // include instead of correcting this one.
    EXPECT_FALSE(l.editando());
    EXPECT_EQ(l.Tabela.State(), dsBrowse);
    EXPECT_EQ(l.Tabela.RecordCount(), 1);
    EXPECT_EQ(banco().escalar("SELECT DESC_GRADE FROM GRADE WHERE COD_GRADE = '001'").toString(), "XXXX");

    // Sizes are shared by the branches and deleted on a yes.
    contexto().FilialAtual = 2;
    // Built after the change of branch. It still sees the size included under branch 1, and
    // deleting it here removes it for both.
    GradeLogica outra;
    ASSERT_TRUE(outra.FormShow());
    EXPECT_EQ(outra.Tabela.RecordCount(), 1);
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma eliminação deste tamanho ?"), Botao::Sim);
    EXPECT_TRUE(outra.BotaoExcluirClick());
    EXPECT_EQ(conta(banco(), "SELECT COUNT(*) FROM GRADE"), 0);
}

KRAV_NOS_DOIS_MOTORES(Grades);

} // namespace
