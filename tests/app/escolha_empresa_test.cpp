/*
 * Tests the choice of company at program start, from the list kept in the installation's database
 * to the context that the rest of the program reads. The usual path is FormShow, which opens the
 * list, then Timer1Timer, which decides between showing it, choosing at once or ending, then
 * Escolhe, which points the company database at the chosen folder. The first group runs on both
 * engines and the second on SQLite alone. The context is shared by the whole process, so both
 * fixtures reset it before and after each test. The last tests drive the real window, with a
 * scripted branch dialog.
 */
#include "app/TfoMenuEmpresa.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include "app/escolha_empresa.h"
#include "app/instalacao_demo.h"
#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/formularios.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "services/hash_senha.h"
#include "services/usuarios.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <utility>
#include <gtest/gtest.h>

namespace {

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using Passo = EscolhaEmpresa::Passo;

struct LinhaLista {
    int codigo;
    QString nome;
    QString diretorio;
    int loja;
    int grupo;
};

// Writes the rows in one transaction and commits before the companies' own databases are opened.
// Opening a folder's database here is enough to create it, so the returned handle is dropped;
// without this step Escolhe would refuse the company because its data is missing.
void escreveLista(const std::vector<LinhaLista>& linhas)
{
    registraTabelaEmpresa();
    Banco& b = bancoInstalacao();
    b.garanteTabela(QStringLiteral("Empresa"));
    Transacao t(b);
    for (const LinhaLista& l : linhas)
        b.executa(QStringLiteral("INSERT INTO Empresa (Codigo, Nome, Diretorio, Loja, Grupo) VALUES (?, ?, ?, ?, ?)"),
                  {l.codigo, l.nome, l.diretorio, l.loja, l.grupo});
    t.confirma();
    // Each listed company has its data, as a real installation does.
    for (const LinhaLista& l : linhas)
        abreBancoDoDiretorio(l.diretorio);
}

// ASSERT_TRUE leaves only this helper when the file cannot be opened, and the calling test goes
// on. The file is flushed and closed when f goes out of scope, so a caller can have it read right
// after the call.
void escreveArquivo(const QString& caminho, const QByteArray& texto)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

// Asks the current company database for its branch name, which shows whose data the last choice
// really reached, apart from what the context says.
QString nomeFilial() { return bancoEmpresa().escalar(QStringLiteral("SELECT NOME FROM Filial WHERE Filial = 1")).toString(); }

// Run before a test builds any EscolhaEmpresa, so neither the context nor the hash iteration count
// depends on the test that ran before.
void preparaProcesso()
{
    reiniciaContexto();
    defineIteracoesHashSenha(1000);
}

// The reverse of the preparation: the branch module is released first, while the context it was
// used with still stands.
void limpaProcesso()
{
    liberaDMFilial();
    reiniciaContexto();
}

// ---------------------------------------------------------------- both engines

class EscolhaEmpresaMotores : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        preparaProcesso();
    }
    // The base fixture goes last, so the process state is let go while the engine's environment is
    // still there.
    void TearDown() override
    {
        limpaProcesso();
        TesteMotores::TearDown();
    }
};

TEST_P(EscolhaEmpresaMotores, ListaAntigaGanhaAsColunasEALojaDoCodigo)
{
    // A list written before the store column and the sharing flags existed.
    const DefTabela antiga = tabelaCompacta(QStringLiteral("Empresa"),
                                            QStringLiteral("Codigo:SI;Nome:S30;Diretorio:S30;Grupo:I"), QString());
    // The table is created from the old definition, so the store and sharing columns are really
    // absent and FormShow has to add them. The insert leaves the store out for the same reason.
    Banco& inst = bancoInstalacao();
    for (const QString& sql : inst.ddl(antiga))
        inst.executa(sql);
    inst.executa(QStringLiteral("INSERT INTO Empresa (Codigo, Nome, Diretorio) VALUES (3, 'A', 'DADOS\\A'), (7, 'B', 'DADOS\\B')"));

    EscolhaEmpresa primeira;
    EXPECT_EQ(primeira.FormShow(), Passo::Aguarda);
    EXPECT_TRUE(contexto().EmpresaDbAberta);
    EXPECT_EQ(primeira.count, 2);

    // A store number given since is kept when the list is upgraded again.
    inst.executa(QStringLiteral("UPDATE Empresa SET LOJA = 0 WHERE CODIGO = 7"));
    EscolhaEmpresa segunda;
    EXPECT_EQ(segunda.FormShow(), Passo::Aguarda);
    // Code 3 got its own number as its store in the first FormShow and still has it. Code 7 was
    // set to 0 in between, and the second FormShow must not turn that back into 7. The sharing
    // flag stays null, since the upgrade adds the column without a value.
    QSqlQuery q = inst.executa(QStringLiteral("SELECT Codigo, Loja, MultiEmpresas, ClienteUnico, ProdutoUnico "
                                              "FROM Empresa ORDER BY Codigo"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 3);
    EXPECT_TRUE(q.value(2).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 0);
}

TEST_P(EscolhaEmpresaMotores, InstalacaoDemoCriadaUmaVezEEscolhaRepontaOsDados)
{
    // The first call creates the installation and returns true; the second finds it there and
    // returns false. The count below shows that the two companies were not added twice.
    ASSERT_TRUE(garanteInstalacaoDemo());
    EXPECT_FALSE(garanteInstalacaoDemo());
    EXPECT_EQ(bancoInstalacao().escalar(QStringLiteral("SELECT COUNT(*) FROM Empresa")).toInt(), 2);
    // A second station on the same installation gets its simulated printer too.
    {
        QTemporaryDir segunda;
        const QByteArray antes = qgetenv("KRAV_ESTACAO");
        qputenv("KRAV_ESTACAO", segunda.path().toLocal8Bit());
        // False again, since the installation exists, yet the files of the new station folder must
        // still be made. The variable is put back afterwards, or the rest of the test would run on
        // a station whose folder is deleted at the end of this block.
        EXPECT_FALSE(garanteInstalacaoDemo());
        EXPECT_TRUE(QFile::exists(segunda.filePath(QStringLiteral("SIMULADA.TXT"))));
        EXPECT_TRUE(QFile::exists(segunda.filePath(QStringLiteral("ECFSIMULADA.json"))));
        if (antes.isEmpty())
            qunsetenv("KRAV_ESTACAO");
        else
            qputenv("KRAV_ESTACAO", antes);
    }

    EscolhaEmpresa l;
    ASSERT_EQ(l.FormShow(), Passo::Aguarda);
    // Both demo companies are in one group: the list, no question.
    ASSERT_EQ(l.Timer1Timer(), Passo::MostraLista);

    Contexto& c = contexto();
    // No branch dialog runs in this test, so the current branch is set by hand.
    c.FilialAtual = 1;
    l.Empresa.First();
    l.Escolhe();
    EXPECT_EQ(nomeFilial(), QStringLiteral("KRAV DEMONSTRAÇÃO MATRIZ"));
    EXPECT_EQ(c.CaminhoAlias, localDoDiretorio(QStringLiteral("DEMO\\MATRIZ")));
    EXPECT_TRUE(c.EmpresaMatriz);
    EXPECT_EQ(c.LojaAtual, 0);
    EXPECT_EQ(c.DiretorioMatriz, QStringLiteral("DEMO\\MATRIZ"));
    // The table counts from 0, so index 1 is the second company. Its store number 1 is kept as the
    // text "01", and index 2 is empty because only two companies are listed.
    EXPECT_EQ(c.TabelaEmpresas[1].Loja, QStringLiteral("01"));
    EXPECT_EQ(c.TabelaEmpresas[1].Diretorio, QStringLiteral("DEMO\\LOJA1"));
    EXPECT_TRUE(c.TabelaEmpresas[2].Diretorio.isEmpty());
    // The counter follows the generated sales: a new document never takes
    // a number already issued.
    const int ultimaVenda = bancoEmpresa().escalar(QStringLiteral("SELECT MAX(Num_Nota) FROM Notas WHERE Filial = 1 AND Tipo_Nota = 1")).toInt();
    ASSERT_GT(ultimaVenda, 0);
    // Each call takes a number and moves the counter on, so the second one must give one more than
    // the first. With a last sale of 120 they would return 121 and 122.
    EXPECT_EQ(DMFilial().ProximoNumero(QStringLiteral("UltimaNota")), ultimaVenda + 1);
    EXPECT_EQ(DMFilial().ProximoNumero(QStringLiteral("UltimaNota")), ultimaVenda + 2);
    // The 27 states, each with its IBGE code and the rates seen from RS,
    // and the municipalities of the generated cities under their state.
    Banco& e = bancoEmpresa();
    // The join drops a state without a UF row and the length test drops one without a
    // two-character code, so 27 also means that none is incomplete.
    EXPECT_EQ(e.escalar(QStringLiteral("SELECT COUNT(*) FROM Estado E JOIN UF U ON U.SgUF = E.ESTADO "
                                       "WHERE LENGTH(U.coUF) = 2")).toInt(), 27);
    for (const auto& [uf, aliquota] : {std::pair{"RS", 17}, {"SP", 12}, {"BA", 7}, {"ES", 7}})
        EXPECT_EQ(e.escalar(QStringLiteral("SELECT ICMS_SAI FROM Estado WHERE ESTADO = ?"), {QString::fromLatin1(uf)}).toInt(), aliquota) << uf;
    EXPECT_EQ(e.escalar(QStringLiteral("SELECT coUF FROM UF WHERE SgUF = 'RS'")).toString(), QStringLiteral("43"));
    // A municipality's code begins with its state's, so the prefix 43, checked above as that of
    // RS, picks the cities of that state.
    EXPECT_EQ(e.escalar(QStringLiteral("SELECT COUNT(*) FROM MUNIC WHERE CoMunicipio LIKE '43%'")).toInt(), 8);
    EXPECT_EQ(e.escalar(QStringLiteral("SELECT NOME FROM PAISES WHERE CODIGO = '1058'")).toString(), QStringLiteral("BRASIL"));
    // The natures, sellers and carriers the documents name are there to list.
    for (const char* t : {"Natuoper", "Vendedor", "Transpor"})
        EXPECT_GT(bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))).toInt(), 0) << t;
    // Every generated product is active and every nature taxed, as the
    // registry's lists and the tax engine read them.
    EXPECT_EQ(bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM Estproma WHERE SITUACAO <> '1'")).toInt(), 0);
    // The count above would be 0 on an empty table too; this one proves there were products to
    // check.
    EXPECT_GT(bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM Estproma")).toInt(), 0);
    EXPECT_EQ(bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM Natuoper WHERE ICMS <> 'T'")).toInt(), 0);
    // The branch's operation code forms the nature of a new order or
    // invoice ("5" inside the state, "6" outside): both must be registered,
    // or opening such a document says its nature is missing.
    const QString operacao =
        bancoEmpresa().escalar(QStringLiteral("SELECT FATNATOPER FROM Filial WHERE Filial = 1")).toString().trimmed();
    ASSERT_FALSE(operacao.isEmpty());
    // The digit is put before the branch's operation code: a code of 102 would need the natures
    // 5102 and 6102. Only rows without a complement count, and there must be exactly one of each.
    for (const char* uf : {"5", "6"})
        EXPECT_EQ(bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM Natuoper WHERE Cod_NatOpe = ? AND "
                                                        "COALESCE(COMPLNATOP, '') = ''"),
                                         {(QString::fromLatin1(uf) + operacao).toInt()}).toInt(), 1) << uf;
    // The branch's stock history and the natures' are registered (an order
    // would otherwise show "Historico 0").
    EXPECT_EQ(bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM Natuoper n WHERE NOT EXISTS "
                                                    "(SELECT 1 FROM HISTEST h WHERE h.Est_Hist = n.Est_Hist)")).toInt(), 0);
    EXPECT_EQ(bancoEmpresa().escalar(QStringLiteral("SELECT h.Param_Hist FROM Filial f JOIN HISTEST h ON h.Est_Hist = "
                                                    "f.FATHISTEST WHERE f.Filial = 1")).toInt(), 51);
    EXPECT_TRUE(ConfereUsuarioLancador(bancoEmpresa(), UsuarioDemo, senhaDemo(), QStringLiteral("ADM")).aceito);
    // The tables no screen keeps come with rows to list.
    for (const char* t : {"Banco", "Contas", "TabIsencaoOutrasIcmsRS"})
        EXPECT_GT(bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))).toInt(), 0) << t;

    // The same object chooses a second time. Here c is a reference to the shared context, so the
    // checks below read the new values without fetching it again.
    l.Empresa.Next();
    l.Escolhe();
    EXPECT_EQ(nomeFilial(), QStringLiteral("KRAV DEMONSTRAÇÃO LOJA 1"));
    EXPECT_EQ(c.CaminhoAlias, localDoDiretorio(QStringLiteral("DEMO\\LOJA1")));
    EXPECT_FALSE(c.EmpresaMatriz);
    EXPECT_EQ(c.LojaAtual, 1);
    EXPECT_EQ(c.NomeEmpresa, QStringLiteral("KRAV DEMONSTRAÇÃO LOJA 1"));
    EXPECT_TRUE(c.MultiEmpresas);
    // The store's counters are its own.
    const int ultimaDaLoja = bancoEmpresa().escalar(QStringLiteral("SELECT MAX(Num_Nota) FROM Notas WHERE Filial = 1 AND Tipo_Nota = 1")).toInt();
    // The branch module must follow the change of company: if it still counted on the head
    // office's data, the number would not be one more than this store's last sale.
    EXPECT_EQ(DMFilial().ProximoNumero(QStringLiteral("UltimaNota")), ultimaDaLoja + 1);

    // A listed company whose data is missing is named and not created.
    bancoInstalacao().executa(
        QStringLiteral("INSERT INTO Empresa (Codigo, Nome, Diretorio, Loja, Grupo) VALUES (9, 'Sumida', 'DEMO\\SUMIDA', 9, 1)"));
    // A new object opens the list again, now with the row just inserted.
    EscolhaEmpresa outra;
    ASSERT_EQ(outra.FormShow(), Passo::Aguarda);
    ASSERT_TRUE(outra.Empresa.Locate(QStringLiteral("Codigo"), 9));
    try {
        outra.Escolhe();
        ADD_FAILURE() << "a company without data was chosen";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Os dados da empresa Sumida não foram encontrados em ")))
            << e.mensagem().toStdString();
        // The message names the place that was searched: a schema in lower case on PostgreSQL, a
        // folder as written in the list on SQLite.
        EXPECT_TRUE(e.mensagem().contains(GetParam() == Motor::PostgreSQL ? QStringLiteral("sumida")
                                                                          : QStringLiteral("SUMIDA")));
    }
    // The refused choice leaves the context on the company chosen before it, and the checks after
    // this one show that neither a folder nor a schema was made along the way.
    EXPECT_EQ(c.CaminhoAlias, localDoDiretorio(QStringLiteral("DEMO\\LOJA1")));
    EXPECT_FALSE(QFileInfo::exists(caminhos::pastaEmpresa(QStringLiteral("DEMO\\SUMIDA"))));
    if (GetParam() == Motor::PostgreSQL)
        EXPECT_FALSE(bancoInstalacao()
                         .escalar(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"),
                                  {esquemaDoDiretorio(QStringLiteral("DEMO\\SUMIDA"))})
                         .isValid());
}

KRAV_NOS_DOIS_MOTORES(EscolhaEmpresaMotores);

// ---------------------------------------------------------------- SQLite only

class EscolhaEmpresaTeste : public ::testing::Test {
protected:
    void SetUp() override { preparaProcesso(); }
    void TearDown() override { limpaProcesso(); }
    // As a member it is built before SetUp and destroyed after TearDown, so the test folders exist
    // for as long as the process state may refer to them.
    teste::AmbienteTeste amb{Motor::SQLite};
};

TEST_F(EscolhaEmpresaTeste, ValorDoGrupoComoAsEstacoesAntigasAceitavam)
{
    // Three outcomes are told apart. "9", "10" and "0" are taken as typed. "91", "-2", a null text
    // and a cancelled question all give -1, a group that no company has. "1a" is not a number and
    // gives no value at all, which the next test shows ending the program in another way.
    const struct {
        std::optional<QString> digitado;
        std::optional<int> valor;
    } casos[] = {
        {QStringLiteral("9"), 9},   {QStringLiteral("10"), 10}, {QStringLiteral("0"), 0},
        {QStringLiteral("91"), -1}, {QString(), -1},            {QStringLiteral("-2"), -1},
        {std::nullopt, -1},         {QStringLiteral("1a"), std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ValorGrupoDigitado(c.digitado), c.valor) << c.digitado.value_or(QStringLiteral("(cancelado)")).toStdString();
}

TEST_F(EscolhaEmpresaTeste, PerguntaDoGrupoFiltraOuEncerra)
{
    escreveLista({{1, QStringLiteral("UM A"), QStringLiteral("D\\1A"), 0, 1},
                  {2, QStringLiteral("UM B"), QStringLiteral("D\\1B"), 1, 1},
                  {3, QStringLiteral("NOVE"), QStringLiteral("D\\9"), 2, 9},
                  {4, QStringLiteral("DEZ A"), QStringLiteral("D\\10A"), 3, 10},
                  {5, QStringLiteral("DEZ B"), QStringLiteral("D\\10B"), 4, 10}});
    // Group 9 has one company, so it is chosen without showing the list; group 10 has two, so the
    // list is shown with those. "91" and a cancel become group -1, which filters the list down to
    // nothing and brings both messages. "1a" stops before any filter is set, so all five rows are
    // still counted and only the refusal is shown.
    const struct {
        std::optional<QString> digitado;
        Passo passo;
        int count;
        QStringList mensagens;
    } casos[] = {
        {QStringLiteral("9"), Passo::Escolhe, 1, {}},
        {QStringLiteral("10"), Passo::MostraLista, 2, {}},
        {QStringLiteral("91"), Passo::Encerra, 0, {"Grupo não cadastrado", "Acesso negado"}},
        {std::nullopt, Passo::Encerra, 0, {"Grupo não cadastrado", "Acesso negado"}},
        {QStringLiteral("1a"), Passo::Encerra, 5, {"Acesso negado"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.digitado.value_or(QStringLiteral("(cancelado)")).toStdString());
        DialogosRoteiro r;
        r.entrada(Casa::texto("Codigo").titulo("Grupo"), caso.digitado);
        for (const QString& m : caso.mensagens)
            r.mensagem(Casa::texto(m), Botao::Ok);
        EscolhaEmpresa l;
        ASSERT_EQ(l.FormShow(), Passo::Aguarda);
        EXPECT_EQ(l.Timer1Timer(), caso.passo);
        EXPECT_EQ(l.count, caso.count);
        if (caso.passo == Passo::Escolhe) {
            l.Escolhe();
            EXPECT_EQ(contexto().GrupoEmpresa, 9);
            EXPECT_EQ(contexto().NomeEmpresa, QStringLiteral("NOVE"));
            EXPECT_EQ(contexto().QuantidadeEmpresas, 1);
        }
    }
}

TEST_F(EscolhaEmpresaTeste, UltimaEmpresaDoLoginIniPeloNomeExato)
{
    escreveLista({{1, QStringLiteral("PRIMEIRA"), QStringLiteral("D\\1"), 0, 0},
                  {2, QStringLiteral("SEGUNDA"), QStringLiteral("D\\2"), 1, 0},
                  {3, QStringLiteral("Segunda"), QStringLiteral("D\\3"), 2, 0}});
    // Written by an older station, in another letter case.
    const QString ini = caminhos::junta(amb.pastaEstacao(), QStringLiteral("LOGIN.INI"));
    // The name must match letter by letter: "Segunda" finds code 3 and "SEGUNDA" code 2, although
    // they differ only in case. "segunda" matches neither, so the list stays on its first row,
    // code 1.
    const struct {
        QByteArray base;
        int codigo;
    } casos[] = {{"Segunda", 3}, {"SEGUNDA", 2}, {"segunda", 1}, {"", 1}};
    for (const auto& caso : casos) {
        escreveArquivo(ini, "[BaseDadosUltLogin]\r\nBase=" + caso.base + "\r\n");
        EscolhaEmpresa l;
        ASSERT_EQ(l.FormShow(), Passo::Aguarda);
        ASSERT_EQ(l.Timer1Timer(), Passo::MostraLista);
        l.PosicionaUltimaEmpresa();
        EXPECT_EQ(l.Empresa[QStringLiteral("Codigo")].AsInteger(), caso.codigo) << caso.base.toStdString();
    }
}

TEST_F(EscolhaEmpresaTeste, TabelaDeEmpresasGuardaAsCinquentaPrimeiras)
{
    std::vector<LinhaLista> linhas;
    // The number is padded to two digits, from "01" to "70", so sorting by name or by code gives
    // the same order.
    for (int i = 1; i <= 70; ++i)
        linhas.push_back({i, QStringLiteral("EMPRESA %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("D\\E%1").arg(i), i, 0});
    // The head office comes last and its folder names it in lower case.
    linhas.back().loja = 0;
    linhas.back().diretorio = QStringLiteral("dados\\matriz");
    escreveLista(linhas);

    EscolhaEmpresa l;
    ASSERT_EQ(l.FormShow(), Passo::Aguarda);
    ASSERT_EQ(l.Timer1Timer(), Passo::MostraLista);
    l.Empresa.Last();
    l.Escolhe();
    const Contexto& c = contexto();
    // The count covers all 70 companies though the table stops at 50, whose last entry is index
    // 49. The head office is row 70, past the end of the table, so its folder must be found from
    // the list itself.
    EXPECT_EQ(c.QuantidadeEmpresas, 70);
    EXPECT_EQ(c.TabelaEmpresas[49].Nome, QStringLiteral("EMPRESA 50"));
    EXPECT_EQ(c.TabelaEmpresas[49].Loja, QStringLiteral("50"));
    EXPECT_EQ(c.DiretorioMatriz, QStringLiteral("dados\\matriz"));
    EXPECT_TRUE(c.EmpresaMatriz);
    // The user's row stays where it was.
    EXPECT_EQ(l.Empresa[QStringLiteral("Codigo")].AsInteger(), 70);
}

TEST_F(EscolhaEmpresaTeste, InicioPeloLancadorProvaOUsuario)
{
    criaInstalacaoDemo();
    // The launcher's own login database, with a user of its own.
    {
        // The block closes this database before the cases start, so each choice opens it anew from
        // the folder named in NewLogin.ini.
        std::unique_ptr<Banco> login = abreBancoDoDiretorio(QStringLiteral("LOGIN"));
        login->garanteTabela(QStringLiteral("Usuarios"));
        login->executa(QStringLiteral("INSERT INTO Usuarios (Codigo, Nome, Senha, Nivel, Ativo) VALUES (?, ?, ?, ?, ?)"),
                       {QStringLiteral("JOAO"), QStringLiteral("Joao"), HashSenha(QStringLiteral("segredo"), FormaSenha::Usuario),
                        QStringLiteral("USU"), QStringLiteral("S")});
        login->executa(QStringLiteral("INSERT INTO Usuarios (Codigo, Nome, Senha, Nivel, Ativo) VALUES (?, ?, ?, ?, ?)"),
                       {QStringLiteral("VELHO"), QStringLiteral("Velho"), HashSenha(QStringLiteral("segredo"), FormaSenha::Usuario),
                        QStringLiteral("USU"), QStringLiteral("N")});
    }
    const QString newlogin = caminhos::junta(amb.pastaInstalacao(), QStringLiteral("NewLogin.ini"));
    // The arguments that matter here are the company's code (second), the user (fourth) and the
    // level (fifth); spaces around them are dropped, so " 1 " is company 1. The password comes
    // from the callback instead. With a login database only its users count: ADM is refused there
    // with the password that the company's own data accepts. JOAO holds USU and is refused when he
    // asks for SUP.
    const struct {
        const char* nome;
        QStringList args;
        QString senha;
        bool comLogin;
        bool aceito;
        QString nivel;
        QString diretorio;
    } casos[] = {
        {"usuario da empresa", {"Os_Exec", "2", "x", "ADM", "ADM"}, "demo", false, true, "ADM", "DEMO\\LOJA1"},
        {"senha sem caixa", {" Os_Exec ", " 1 ", "", "ADM", ""}, "DEMO", false, true, "ADM", "DEMO\\MATRIZ"},
        {"usuario da base de login", {"Os_Exec", "1", "x", "JOAO", "USU"}, "segredo", true, true, "USU", "DEMO\\MATRIZ"},
        {"senha errada", {"Os_Exec", "2", "x", "ADM", "ADM"}, "errada", false, false, "", ""},
        {"sem senha", {"Os_Exec", "2", "x", "ADM", "ADM"}, "", false, false, "", ""},
        {"nivel acima do seu", {"Os_Exec", "1", "x", "JOAO", "SUP"}, "segredo", true, false, "", ""},
        {"usuario inativo", {"Os_Exec", "1", "x", "VELHO", "USU"}, "segredo", true, false, "", ""},
        {"fora da base de login", {"Os_Exec", "1", "x", "ADM", "ADM"}, "demo", true, false, "", ""},
        {"empresa inexistente", {"Os_Exec", "7", "x", "ADM", "ADM"}, "demo", false, false, "", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        reiniciaContexto();
        // An earlier case may have left the file, and a case without a login database must not
        // find it.
        QFile::remove(newlogin);
        if (caso.comLogin)
            escreveArquivo(newlogin, "[BaseLogin]\r\nBase=LOGIN\r\n");
        DialogosRoteiro r;
        if (!caso.aceito)
            r.mensagem(Casa::texto("Acesso negado"), Botao::Ok);
        int leituras = 0;
        EscolhaEmpresa l(caso.args, [&] {
            ++leituras;
            return caso.senha;
        });
        ASSERT_EQ(l.FormShow(), caso.aceito ? Passo::Escolhe : Passo::Encerra);
        // The password is read exactly once in each case, even when the company does not exist or
        // the user is refused.
        EXPECT_EQ(leituras, 1);
        const Contexto& c = contexto();
        EXPECT_EQ(c.LoginExterno, caso.aceito);
        EXPECT_EQ(c.UsuarioLogado, caso.aceito);
        EXPECT_EQ(c.NivelUsuario, caso.nivel);
        if (!caso.aceito) {
            EXPECT_TRUE(c.UsuarioAtual.isEmpty());
            EXPECT_EQ(c.AliasBanco, QStringLiteral("Tirvel"));
            continue;
        }
        EXPECT_EQ(c.UsuarioAtual, caso.args[3].trimmed());
        EXPECT_EQ(c.AliasBanco, caso.comLogin ? QStringLiteral("LOGIN\\") : QStringLiteral("\\"));
        // The launcher's login database is held open only when the file named one, and it lasts
        // through Escolhe until FormClose lets it go.
        EXPECT_EQ(bancoLoginLancador() != nullptr, caso.comLogin);
        l.Escolhe();
        EXPECT_EQ(c.CaminhoAlias, localDoDiretorio(caso.diretorio));
        l.FormClose();
        EXPECT_EQ(bancoLoginLancador(), nullptr);
    }
}

// A stand-in for the branch choice, found by the form through the registry.
class MenuFilialFalso : public QDialog {
public:
    // The scripted answers look the dialog up by this object name.
    MenuFilialFalso() { setObjectName(QStringLiteral("MenuFilial")); }
};

TEST_F(EscolhaEmpresaTeste, UmaEmpresaEscolhidaAoFimDoTempoESairEncerra)
{
    escreveLista({{1, QStringLiteral("UNICA"), QStringLiteral("DADOS\\UNICA"), 0, 0}});
    formularios().registra(ClasseMenuFilial, [] { return new MenuFilialFalso; });
    struct Remove {
        ~Remove() { formularios().remove(ClasseMenuFilial); }
    } remove;

    TfoMenuEmpresa f(QStringList{});
    DialogosRoteiro r;
    // This runs inside Timer1Timer, while the branch dialog is open, so it sees the window and the
    // company database as they are at that moment.
    r.dialogo(QStringLiteral("MenuFilial"), [&](QDialog&) {
        // The list waits hidden while the branch is chosen, on the company's data.
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(bancoEmpresa().local(), localDoDiretorio(QStringLiteral("DADOS\\UNICA")));
        return int(QDialog::Accepted);
    });
    f.show();
    EXPECT_TRUE(f.Timer1->isActive());
    EXPECT_EQ(f.pos().x(), TfoMenuEmpresa::EsquerdaOculta);

    // The tick is called directly rather than waited for. With a single company it goes straight
    // to the choice and opens the branch dialog; no pending answer afterwards proves that it did.
    f.Timer1Timer();
    EXPECT_EQ(r.pendentes(), 0);
    // Back from the branch choice the show ran again; with one company the
    // next tick ends the program.
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.Timer1->isActive());
    f.Timer1Timer();
    EXPECT_FALSE(f.isVisible());
}

// Enter on the list chooses its row, as "OK" (the default button) does.
TEST_F(EscolhaEmpresaTeste, EnterNaListaEscolheAEmpresa)
{
    escreveLista({{1, QStringLiteral("PRIMEIRA"), QStringLiteral("DADOS\\PRIMEIRA"), 0, 0},
                  {2, QStringLiteral("SEGUNDA"), QStringLiteral("DADOS\\SEGUNDA"), 1, 0}});
    formularios().registra(ClasseMenuFilial, [] { return new MenuFilialFalso; });
    struct Remove {
        ~Remove() { formularios().remove(ClasseMenuFilial); }
    } remove;

    TfoMenuEmpresa f(QStringList{});
    // The first window of the program: nobody else can give it the
    // keyboard, so the clerk's first keys reach the list.
    QApplication::setActiveWindow(nullptr);
    f.show();
    // Activation arrives through the event loop, so the test lets events run for up to 20 rounds
    // of 5 ms and stops as soon as the window is active.
    for (int i = 0; i < 20 && QApplication::activeWindow() != &f; ++i)
        QTest::qWait(5);
    EXPECT_EQ(QApplication::activeWindow(), &f);
    f.Timer1Timer();
    ASSERT_TRUE(f.isVisible());
    // The last row is not the one the list opens on, so finding SEGUNDA's data below proves that
    // Enter took the current row.
    f.logica().Empresa.Last();
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("MenuFilial"), [&](QDialog&) {
        EXPECT_EQ(bancoEmpresa().local(), localDoDiretorio(QStringLiteral("DADOS\\SEGUNDA")));
        return int(QDialog::Accepted);
    });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once and returns only after the grid has handled it, so the
    // branch dialog has already been answered when the next line checks the script.
    QCoreApplication::sendEvent(f.DBGrid1, &enter);
    EXPECT_EQ(r.pendentes(), 0);
    f.close();
}

} // namespace
