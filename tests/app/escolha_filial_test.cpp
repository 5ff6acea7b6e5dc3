/*
 * Exercises the road from choosing a branch to opening its menu: what lands in the shared context,
 * the cash opening, the fiscal printer port, the card-payment check and the menu class. Small
 * helpers write branch, cash and user rows straight into the tables, and the fixture's escolha()
 * then builds the logic under test with scripted password prompts. Rows and marker files have to
 * be in place before BotaoOKClick, which reads them and leaves its results in contexto(),
 * motorImpressao() and the simulated printer's call list. Windows and message boxes are answered
 * by a DialogosRoteiro queued beforehand. The last tests run the real dialogs, first alone in
 * their modal loop and then inside the program's start-up with its own form registry.
 */
#include "app/TMenuFilial.h"
#include "app/TfoAberturaCaixa.h"
#include "app/TfoMenuEmpresa.h"
#include "app/abertura_caixa.h"
#include "app/escolha_filial.h"
#include "app/inicio.h"
#include "app/instalacao_demo.h"
#include "app/instalacoes_menu.h"
#include "app/menu_fatura.h"
#include "core/contexto.h"
#include "core/formularios.h"
#include "data/modulos/dm_as.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/impressora_simulada.h"
#include "print/motor_impressao.h"
#include "services/hash_senha.h"
#include "services/usuarios.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using Resultado = EscolhaFilial::Resultado;

// Column values for one Filial row. The defaults describe a plain head office without till or
// fiscal printer, so a test names just the fields it is about. Designated initializers must follow
// the declaration order here, so moving a field can break the callers.
struct LinhaFilial {
    int filial = 1;
    QString nome = QStringLiteral("MATRIZ");
    int fatModNf = 10;
    int modeloNF = 0;
    QString modeloEcf = QString();
    QString porta = QStringLiteral("1");
    bool termServ = false;
    bool fechaCaixa = false;
    QString limiteCredito = QStringLiteral("N");
};

// Appends a row and leaves existing ones alone, so two calls give two branches. The tables are
// registered first because Open needs their definition.
void escreveFilial(const LinhaFilial& f)
{
    registraTabelasFilial();
    Table t(QStringLiteral("Filial"));
    t.Open();
    t.Append();
    t["Filial"].SetAsInteger(f.filial);
    t["FATMODNF"].SetAsInteger(f.fatModNf);
    t["NOME"].SetAsString(f.nome);
    t["ModeloNF"].SetAsInteger(f.modeloNF);
    t["Fantasia1"].SetAsString(QStringLiteral("Fantasia ") + f.nome);
    t["FIL_ESTADO"].SetAsString(QStringLiteral("RS"));
    // The C++ literal holds a single backslash, D\SPOOL; the first test expects the same text back
    // in PastaClienteTs.
    t["DIRCOBOL"].SetAsString(QStringLiteral("D\\SPOOL"));
    t["ModeloEcf"].SetAsString(f.modeloEcf);
    t["PortaEcf"].SetAsString(f.porta);
    t["TermServ"].SetAsBoolean(f.termServ);
    t["FechaCaixa"].SetAsBoolean(f.fechaCaixa);
    t["FATLIMCRED"].SetAsString(f.limiteCredito);
    t.Post();
}

// Writes a day with both an opening and a closing value, that is, a closed till. A day still open
// has NULL in Vlr_Fechamento, which this helper cannot produce.
void escreveCaixa(const QDate& dia, double abertura, double fechamento)
{
    defineTabelaFechCaix();
    Table t(QStringLiteral("FechCaix"));
    t.Open();
    t.Append();
    t["Data"].SetAsDate(dia);
    t["Vlr_Abertura"].SetAsFloat(abertura);
    t["Vlr_Fechamento"].SetAsFloat(fechamento);
    t.Post();
}

// The password is stored exactly as passed: callers hand in HashSenha output for a hashed user or
// plain text for a clear one. The code doubles as the name.
void escreveUsuario(const QString& codigo, const QString& senha, const QString& ativo = QStringLiteral("S"))
{
    defineTabelasUsuarios();
    Table t(QStringLiteral("Usuarios"));
    t.Open();
    t.Append();
    t["Codigo"].SetAsString(codigo);
    t["Nome"].SetAsString(codigo);
    t["Senha"].SetAsString(senha);
    t["Nivel"].SetAsString(QStringLiteral("USU"));
    t["Ativo"].SetAsString(ativo);
    t.Post();
}

// Counts the rows of all days. The query needs FechCaix to exist, so it is called after the cash
// opening has been through its steps.
int linhasCaixa() { return bancoEmpresa().escalar(QStringLiteral("SELECT COUNT(*) FROM FechCaix")).toInt(); }

// WriteOnly truncates, so an existing file is replaced, and the default text leaves an empty
// marker file. A failed ASSERT_TRUE returns from this helper alone; the calling test carries on
// with a recorded failure.
void escreveArquivo(const QString& caminho, const QByteArray& texto = {})
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

// Station with the simulated printer, a card-payment folder of its own and
// the company's database, on both engines.
class FilialMotores : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        reiniciaContexto();
        // Sets the hash's iteration count before any test calls HashSenha; a low count keeps the
        // many password checks quick.
        defineIteracoesHashSenha(1000);
        // Saved before the lines below change them. qgetenv gives a null array for an unset
        // variable and an empty, non-null one for a variable set to nothing, and TearDown relies
        // on that difference.
        for (const char* v : {"KRAV_TEF", "KRAV_ECF_SIMULADA"})
            antigos_.append({v, qgetenv(v)});
        qputenv("KRAV_TEF", (amb().pasta() + QStringLiteral("/tef")).toLocal8Bit());
        qunsetenv("KRAV_ECF_SIMULADA");
        auto sim = std::make_unique<ImpressoraSimulada>(amb().pastaEstacao());
        // The plain pointer is taken before the move hands ownership to the installed libraries.
        // It lets tests read the recorded calls without owning the object.
        sim_ = sim.get();
        instalaBibliotecasEcf(std::move(sim));
        banco();
        registraEscolhaFilial(registro);
        registraFormulariosMenus(registro);
    }
    void TearDown() override
    {
        // Gives up the simulated printer, so sim_ must not be used from here on. The base
        // tear-down comes last, after the modules and the environment have been put back.
        instalaBibliotecasEcf(nullptr);
        liberaDMAS();
        liberaDMFilial();
        reiniciaContexto();
        // A null value means the variable did not exist before the test, so it is removed again
        // rather than set to an empty string.
        for (const auto& [nome, valor] : antigos_) {
            if (valor.isNull())
                qunsetenv(nome);
            else
                qputenv(nome, valor);
        }
        TesteMotores::TearDown();
    }

    /// A branch choice whose prompts answer from `recusadas` and are noted.
    std::unique_ptr<EscolhaFilial> escolha(QList<int> recusadas = {})
    {
        // Each new choice starts with an empty list, so a test sees just the prompts of its latest
        // choice.
        senhas.clear();
        auto e = std::make_unique<EscolhaFilial>(registro);
        // The refused codes are copied into the function, while the noted ones go to the fixture,
        // which therefore has to outlive the returned object. With recusadas {151}, prompt 37
        // passes and 151 is turned down.
        e->autorizaSenha = [this, recusadas](int codigo) {
            senhas << codigo;
            return !recusadas.contains(codigo);
        };
        // FormShow runs before the object is handed out, so callers can read NomesFiliais at once;
        // the branches must already be written by then.
        e->FormShow();
        return e;
    }
    QString estacao(const QString& nome) { return amb().pastaEstacao() + QLatin1Char('/') + nome; }
    ImpressoraSimulada& sim() { return *sim_; }
    // Matches by prefix because a recorded call carries its arguments in parentheses after the
    // function name.
    bool chamou(const QString& prefixo) const
    {
        for (const QString& c : sim_->chamadas())
            if (c.startsWith(prefixo))
                return true;
        return false;
    }

    // A registry of the fixture's own, apart from the program-wide formularios() used by the last
    // test.
    RegistroFormularios registro;
    // Codes of the password prompts in the order they were asked, refused ones included.
    QList<int> senhas;

private:
    QList<QPair<const char*, QByteArray>> antigos_;
    ImpressoraSimulada* sim_ = nullptr;
};

// The cash opening answered through its window: the proposal is read from
// the window, then "Não Abrir" or the user and password typed for "Abrir".
struct RespostaAbertura {
    QString proposta;  ///< value edit as shown
    QString titulo;    ///< title label
};

// Queues an answer for the cash opening window. An empty user declines with Button2; otherwise
// user and password are typed and Button1 is clicked. visto is filled when the window comes up,
// not here, so it has to live until then.
DialogosRoteiro& esperaAbertura(DialogosRoteiro& r, RespostaAbertura& visto, const QString& usuario = {},
                                const QString& senha = {})
{
    return r.dialogo(ClasseAberturaCaixa, [&visto, usuario, senha](QDialog& d) {
        // A reference cast throws if the registry built some other window, instead of going on
        // with a null pointer.
        auto& janela = dynamic_cast<TfoAberturaCaixa&>(d);
        janela.show();
        // Read after show() and before any click, so this is the proposal the user would see.
        visto.proposta = janela.edValor->text();
        visto.titulo = janela.lbData->text();
        if (usuario.isEmpty()) {
            janela.Button2->click();
        } else {
            janela.edUsuario->setText(usuario);
            janela.edSenha->setText(senha);
            janela.Button1->click();
        }
        return janela.result();
    });
}

TEST_P(FilialMotores, FilialCarregadaNoContextoEMenuCompleto)
{
    escreveFilial({});
    // Nearly every field differs from the defaults, so a value taken from the MATRIZ row by
    // mistake would show. The model is in lower case and modeloNF is 0, to exercise the
    // upper-casing to FS345 and the fallback to 33.
    escreveFilial({.filial = 7, .nome = QStringLiteral("LOJA SETE"), .fatModNf = 33, .modeloNF = 0,
                   .modeloEcf = QStringLiteral("fs345"), .porta = QStringLiteral("2"), .termServ = true,
                   .limiteCredito = QStringLiteral("S")});
    auto e = escolha({37});
    EXPECT_EQ(e->NomesFiliais(), (QStringList{QStringLiteral("MATRIZ"), QStringLiteral("LOJA SETE")}));

    // A name that is no branch's (compared exactly) asks nothing; a refused
    // prompt 37 leaves the choice open.
    EXPECT_EQ(e->BotaoOKClick(QStringLiteral("loja sete")), Resultado::Nada);
    EXPECT_TRUE(senhas.isEmpty());
    EXPECT_EQ(e->BotaoOKClick(QStringLiteral("LOJA SETE")), Resultado::Nada);
    EXPECT_FALSE(e->filialFixada());
    EXPECT_EQ(contexto().FilialAtual, 0);

    // Replaces the refusing prompt on the same object. senhas is not cleared, so the list ends as
    // 37 from the refusal and 37 from the accepted try.
    e->autorizaSenha = [this](int codigo) {
        senhas << codigo;
        return true;
    };
    // With no data directory in the context, the alias path is expected to take its place.
    contexto().DiretorioDados.clear();
    contexto().CaminhoAlias = QStringLiteral("/dados/empresa");
    // Both print settings start at values other than the expected ones, so finding 'T' and Normal
    // afterwards proves that the choice set them.
    motorImpressao().ModoImpressao = QLatin1Char('G');
    motorImpressao().CodigoCompactacao = MotorImpressao::Compactada;
    ASSERT_EQ(e->BotaoOKClick(QStringLiteral("LOJA SETE")), Resultado::Menu);
    EXPECT_EQ(senhas, (QList<int>{37, 37}));
    EXPECT_TRUE(e->filialFixada());
    EXPECT_EQ(e->classeMenu(), ClasseMenuFatura);
    const Contexto& c = contexto();
    EXPECT_EQ(c.FilialAtual, 7);
    EXPECT_EQ(c.FilialAtualTexto, QStringLiteral("7"));
    EXPECT_EQ(c.FatModNf, 33);
    EXPECT_EQ(c.ModeloNF, 33) << "ModeloNF 0 takes the installation number";
    EXPECT_EQ(c.NomeFilialAtual, QStringLiteral("LOJA SETE"));
    EXPECT_EQ(c.FantasiaFilial, QStringLiteral("Fantasia LOJA SETE"));
    EXPECT_EQ(c.UfFilial, QStringLiteral("RS"));
    EXPECT_EQ(c.NomeModulo, QStringLiteral("FATURAMENTO"));
    EXPECT_EQ(c.NomeSistema, QStringLiteral("FATURAMENTO"));
    EXPECT_EQ(c.SistemaPedido, QStringLiteral("0"));
    EXPECT_EQ(c.SistemaDuplicata, QStringLiteral("0"));
    EXPECT_EQ(c.PastaClienteTs, QStringLiteral("D\\SPOOL"));
    EXPECT_EQ(c.ModeloEcf, QStringLiteral("FS345"));
    EXPECT_EQ(c.PortaEcf, QStringLiteral("2"));
    EXPECT_TRUE(c.ImpressaoViaTs);
    EXPECT_TRUE(c.ControlaLimiteCredito);
    EXPECT_EQ(c.DiretorioDados, QStringLiteral("/dados/empresa"));
    EXPECT_EQ(motorImpressao().ModoImpressao, QLatin1Char('T'));
    EXPECT_EQ(motorImpressao().CodigoCompactacao, MotorImpressao::Normal);
    // Without cash control the cash table is not even created.
    EXPECT_FALSE(bancoEmpresa().existeTabela(QStringLiteral("FechCaix")));
}

// Takes the till through its states in turn: no row, last row from an earlier day, open today,
// closed today. Each block builds on the rows left by the one before, so their order matters.
TEST_P(FilialMotores, ControleDeCaixa)
{
    escreveFilial({.fechaCaixa = true});
    escreveUsuario(QStringLiteral("JOAO"), HashSenha(QStringLiteral("segredo"), FormaSenha::Usuario));
    const QDate hoje = QDate::currentDate();
    const QString textoHoje = hoje.toString(QStringLiteral("dd/MM/yyyy"));

    {
        SCOPED_TRACE("empty table: opening proposed at 0, declined, no row");
        DialogosRoteiro r;
        RespostaAbertura visto;
        esperaAbertura(r, visto);
        auto e = escolha();
        EXPECT_EQ(e->BotaoOKClick(QStringLiteral("MATRIZ")), Resultado::Menu);
        EXPECT_EQ(visto.proposta, QStringLiteral("0,00"));
        EXPECT_EQ(visto.titulo, textoHoje);
        EXPECT_EQ(linhasCaixa(), 0);
    }
    // Two earlier days with different closings. The later one must win, so 150.25 is proposed and
    // 1234.5 is not.
    escreveCaixa(hoje.addDays(-3), 100, 1234.5);
    escreveCaixa(hoje.addDays(-1), 200, 150.25);
    {
        SCOPED_TRACE("last row yesterday: its closing proposed, the user opens the till");
        DialogosRoteiro r;
        RespostaAbertura visto;
        // The typed password differs from the stored one in letter case alone and is still
        // accepted.
        esperaAbertura(r, visto, QStringLiteral("JOAO"), QStringLiteral("SeGrEdO"));
        r.mensagem(Casa::texto("Confirma a abertura do CAIXA?"), Botao::Sim);
        auto e = escolha();
        EXPECT_EQ(e->BotaoOKClick(QStringLiteral("MATRIZ")), Resultado::Menu);
        EXPECT_EQ(e->ValorFechamentoAnterior, 150.25);
        EXPECT_EQ(visto.proposta, QStringLiteral("150,25"));
        // The new row carries the proposed value and the user's code. Its NULL closing is what
        // marks the till as open for the next block.
        QSqlQuery q = bancoEmpresa().executa(
            QStringLiteral("SELECT Vlr_Abertura, Usu_Abertura, Vlr_Fechamento FROM FechCaix WHERE Data = ?"), {hoje});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toDouble(), 150.25);
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("JOAO"));
        EXPECT_TRUE(q.value(2).isNull());
    }
    {
        SCOPED_TRACE("opened today, not closed: straight to the menu");
        // No script is set up here, as neither a window nor a message is expected; the single
        // prompt 37 shows that the check for a closed till was not reached.
        auto e = escolha();
        EXPECT_EQ(e->BotaoOKClick(QStringLiteral("MATRIZ")), Resultado::Menu);
        EXPECT_EQ(senhas, QList<int>{37});
    }
    // Filling in the closing turns today's open row into a closed one. The loop below leaves the
    // row alone, so both passes start from the same state.
    bancoEmpresa().executa(QStringLiteral("UPDATE FechCaix SET Vlr_Fechamento = 80 WHERE Data = ?"), {hoje});
    for (const bool aceita : {true, false}) {
        SCOPED_TRACE(aceita ? "closed today, prompt 151 passed" : "closed today, prompt 151 refused");
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Caixa já fechado"), Botao::Ok);
        // Refusing 151 gives Parou and an empty menu class, yet the branch stays fixed in both
        // cases because prompt 37 had already passed.
        auto e = escolha(aceita ? QList<int>{} : QList<int>{151});
        EXPECT_EQ(e->BotaoOKClick(QStringLiteral("MATRIZ")), aceita ? Resultado::Menu : Resultado::Parou);
        EXPECT_EQ(senhas, (QList<int>{37, 151}));
        EXPECT_TRUE(e->filialFixada());
        EXPECT_EQ(e->classeMenu().isEmpty(), !aceita);
    }
}

// Drives the cash opening's logic directly, without its window. One AberturaCaixa goes through
// every refusal and must still be able to open the till at the end.
TEST_P(FilialMotores, AberturaConfereUsuarioESenha)
{
    escreveUsuario(QStringLiteral("JOAO"), HashSenha(QStringLiteral("segredo"), FormaSenha::Usuario));
    escreveUsuario(QStringLiteral("ANTIGO"), QStringLiteral("VELHA"));  // clear, as older stations kept it
    escreveUsuario(QStringLiteral("SAIU"), HashSenha(QStringLiteral("x"), FormaSenha::Usuario), QStringLiteral("N"));
    const QDate hoje = QDate::currentDate();
    using R = AberturaCaixa::Resultado;

    AberturaCaixa a;
    a.FormShow(hoje, 42.5);
    EXPECT_EQ(a.tbFech.State(), dsInsert);
    EXPECT_EQ(a.tbFech["Vlr_Abertura"].DisplayText(), QStringLiteral("42,50"));

    DialogosRoteiro r;
    // Answers are queued in the order of the clicks below, one message per click. The zero pending
    // count later proves that each was used.
    r.mensagem(Casa::texto("Usuário não cadastrado!"), Botao::Ok);
    r.mensagem(Casa::texto("Senha do Usuário é inválida!"), Botao::Ok);
    r.mensagem(Casa::texto("Usuário inativo!"), Botao::Ok);
    r.mensagem(Casa::texto("Confirma a abertura do CAIXA?"), Botao::Nao);
    r.mensagem(Casa::texto("Confirma a abertura do CAIXA?"), Botao::Sim);
    EXPECT_EQ(a.Button1Click(QStringLiteral("NINGUEM"), QStringLiteral("segredo")), R::UsuarioNaoCadastrado);
    EXPECT_EQ(a.Button1Click(QStringLiteral("JOAO"), QStringLiteral("errada")), R::SenhaInvalida);
    // The password is the right one, so the inactive flag is the reason for this refusal.
    EXPECT_EQ(a.Button1Click(QStringLiteral("SAIU"), QStringLiteral("x")), R::UsuarioInativo);
    // The clear password VELHA matches the typed velha, so case is ignored for unhashed passwords
    // too. The first confirmation is answered No, and the same call is repeated for the Yes.
    EXPECT_EQ(a.Button1Click(QStringLiteral("ANTIGO"), QStringLiteral("velha")), R::NaoConfirmado);
    EXPECT_EQ(a.tbFech.State(), dsInsert) << "a No keeps the proposal";
    EXPECT_EQ(linhasCaixa(), 0);
    EXPECT_EQ(a.Button1Click(QStringLiteral("ANTIGO"), QStringLiteral("velha")), R::Aberto);
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(bancoEmpresa().escalar(QStringLiteral("SELECT Usu_Abertura FROM FechCaix")).toString(),
              QStringLiteral("ANTIGO"));

    // Declined the next day: nothing written.
    AberturaCaixa b;
    b.FormShow(hoje.addDays(1), 0);
    b.Button2Click();
    b.FormClose();
    // The single row is the one ANTIGO opened; the declined insert for the next day has left no
    // trace.
    EXPECT_EQ(linhasCaixa(), 1);
}

TEST_P(FilialMotores, PortaDaImpressoraFiscalAbertaELiberada)
{
    escreveFilial({.modeloEcf = QStringLiteral("BEMAFI32")});
    auto e = escolha();
    ASSERT_EQ(e->BotaoOKClick(QStringLiteral("MATRIZ")), Resultado::Menu);
    EXPECT_TRUE(chamou(QStringLiteral("Bematech_FI_AbrePortaSerial")));
    EXPECT_FALSE(chamou(QStringLiteral("Bematech_FI_FechaPortaSerial")));
    e->FormCloseQuery();
    EXPECT_TRUE(chamou(QStringLiteral("Bematech_FI_FechaPortaSerial")));

    // A dialog that never opened the port releases nothing.
    const qsizetype antes = sim().chamadas().size();
    // The temporary goes through FormShow but no OK click, so no port was opened. Comparing the
    // whole call count catches any printer call, not just a port release.
    escolha()->FormCloseQuery();
    EXPECT_EQ(sim().chamadas().size(), antes);
}

// GP1 is switched on in the station's tef.ini while the branch uses an FS300. The choice must show
// one message naming that model, stop with Parou and leave no menu class.
TEST_P(FilialMotores, PagamentoComCartaoPendenteImpedeOMenu)
{
    escreveFilial({.modeloEcf = QStringLiteral("FS300")});
    escreveArquivo(estacao(QStringLiteral("tef.ini")), "[GERENCIADOR]\r\nGP1=TRUE\r\nGP2=FALSE\r\n");
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Impressora fiscal FS300 não configurada para TEF"), Botao::Ok);
    auto e = escolha();
    e->temposTef = {0, 1, 1, 0, 0, 0, 1};
    EXPECT_EQ(e->BotaoOKClick(QStringLiteral("MATRIZ")), Resultado::Parou);
    EXPECT_TRUE(e->classeMenu().isEmpty());
}

KRAV_NOS_DOIS_MOTORES(FilialMotores);

// ---------------------------------------------------------------- SQLite only

class FilialSQLite : public FilialMotores {};

TEST_P(FilialSQLite, ArquivosMarcadoresDaEstacao)
{
    // Each case gives the marker files present, the recorded model and TermServ, then the expected
    // model, port and ImpressaoViaTs. A marker overrides the recorded model, as fs300.txt does
    // over EPSON. Among several, MP2100 beats FS600, BEMAFI32 beats DARUMA345 and FS345, and
    // remoto.txt beats both others in its case and clears the port. SERVIDOR.TXT keeps the model
    // but turns ImpressaoViaTs off although TermServ is set.
    const struct {
        QStringList arquivos;
        QString gravado;
        bool termServ;
        QString modelo;
        QString porta;
        bool viaTs;
    } casos[] = {
        {{}, QStringLiteral("epson"), true, QStringLiteral("EPSON"), QStringLiteral("1"), true},
        {{QStringLiteral("fs300.txt")}, QStringLiteral("EPSON"), false, QStringLiteral("FS300"), QStringLiteral("1"), false},
        {{QStringLiteral("FS600.TXT"), QStringLiteral("Mp2100.Txt")}, {}, false, QStringLiteral("MP2100"), QStringLiteral("1"), false},
        {{QStringLiteral("FS600.TXT"), QStringLiteral("MP2100.TXT"), QStringLiteral("remoto.txt")}, {}, false,
         QStringLiteral("REMOTO"), QString(), false},
        {{QStringLiteral("BEMAFI32.TXT"), QStringLiteral("DARUMA345.TXT"), QStringLiteral("FS345.TXT")}, {}, false,
         QStringLiteral("BEMAFI32"), QStringLiteral("1"), false},
        {{QStringLiteral("SERVIDOR.TXT")}, QStringLiteral("EPSON"), true, QStringLiteral("EPSON"), QStringLiteral("1"), false},
    };
    // The cases share one database and its rows pile up, so each gets its own number and name: F1,
    // F2 and so on.
    int filial = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.arquivos.join(QLatin1Char(',')).toStdString());
        // QDir name filters ignore case unless told otherwise, so *.txt also clears FS600.TXT and
        // the like. A marker left over from the previous case could decide the model of this one.
        for (const QString& a : QDir(amb().pastaEstacao()).entryList({QStringLiteral("*.txt")}, QDir::Files))
            QFile::remove(estacao(a));
        for (const QString& a : caso.arquivos)
            escreveArquivo(estacao(a));
        const QString nome = QStringLiteral("F%1").arg(++filial);
        escreveFilial({.filial = filial, .nome = nome, .modeloEcf = caso.gravado, .termServ = caso.termServ});
        auto e = escolha();
        ASSERT_EQ(e->BotaoOKClick(nome), Resultado::Menu);
        EXPECT_EQ(contexto().ModeloEcf, caso.modelo);
        EXPECT_EQ(contexto().PortaEcf, caso.porta);
        EXPECT_EQ(contexto().ImpressaoViaTs, caso.viaTs);
    }
}

// The branch row holds sweda in lower case. Opening and releasing the port must both work from the
// upper-cased model, or the port would be opened and not closed.
TEST_P(FilialSQLite, PortaSwedaGravadaEmMinusculasTambemLiberada)
{
    escreveFilial({.modeloEcf = QStringLiteral("sweda")});
    auto e = escolha();
    ASSERT_EQ(e->BotaoOKClick(QStringLiteral("MATRIZ")), Resultado::Menu);
    EXPECT_EQ(contexto().ModeloEcf, QStringLiteral("SWEDA"));
    EXPECT_TRUE(chamou(QStringLiteral("SWEDA_AbrePorta")));
    e->FormCloseQuery();
    EXPECT_TRUE(chamou(QStringLiteral("SWEDA_FechaPorta"))) << sim().chamadas().join(QLatin1Char(' ')).toStdString();
}

TEST_P(FilialSQLite, FaixaDeMenuPorInstalacaoENivel)
{
    // The menu depends on installation number and user level together. 51 with no level and 167
    // with USU take FatLojas, but 51 with SUP falls back to Fatura; 132 takes FatRulbem for USU
    // and Fatura for an empty level.
    const struct {
        int fatModNf;
        const char* nivel;
        QString classe;
    } casos[] = {
        {51, "", ClasseMenuFatLojas},     {167, "USU", ClasseMenuFatLojas}, {51, "SUP", ClasseMenuFatura},
        {132, "USU", ClasseMenuFatRulbem}, {132, "", ClasseMenuFatura},     {10, "USU", ClasseMenuFatura},
    };
    int filial = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.fatModNf);
        const QString nome = QStringLiteral("F%1").arg(++filial);
        escreveFilial({.filial = filial, .nome = nome, .fatModNf = caso.fatModNf});
        // The level has to be in the context before the OK click, which picks the menu class.
        contexto().NivelUsuario = QLatin1String(caso.nivel);
        auto e = escolha();
        ASSERT_EQ(e->BotaoOKClick(nome), Resultado::Menu);
        EXPECT_EQ(e->classeMenu(), caso.classe);
    }
}

// The window in the program's own modal loop: the strip runs while the
// hidden dialog's loop goes on, and closing it shows the dialog again.
TEST_P(FilialSQLite, FaixaRodaDentroDoLacoModalDoDialogo)
{
    escreveFilial({});
    escreveFilial({.filial = 2, .nome = QStringLiteral("FILIAL DOIS"), .modeloEcf = QStringLiteral("FS300")});
    // Allocated without a matching delete because the dialog frees itself on closing; the QPointer
    // turns null when that happens.
    QPointer<TMenuFilial> d = new TMenuFilial(registro);
    d->logica().autorizaSenha = [](int) { return true; };
    bool terminou = false;
    QStringList combo;
    bool escondidoComMenu = false, visivelAposMenu = false, lacoSeguiu = false, comboDesligado = false;
    QPointer<QWidget> faixa;

    // A zero timer fires once an event loop is running, here the one inside exec(), so these steps
    // act on the dialog while it is modal.
    QTimer::singleShot(0, d, [&] {
        for (int i = 0; i < d->ComboBox1->count(); ++i)
            combo << d->ComboBox1->itemText(i);
        // Index 1 is FILIAL DOIS, which is why the context must end with branch 2.
        d->ComboBox1->setCurrentIndex(1);
        d->BotaoOK->click();
        faixa = d->menuAberto();
        escondidoComMenu = faixa && faixa->isVisible() && !d->isVisible();
        comboDesligado = !d->ComboBox1->isEnabled();
        // This second timer needs a further turn of the loop after the dialog has been hidden. Had
        // hiding ended exec(), terminou would be set first or the timer would not run, and
        // lacoSeguiu would stay false.
        QTimer::singleShot(0, d, [&] {
            lacoSeguiu = !terminou;
            if (faixa)
                faixa->close();
            visivelAposMenu = d->isVisible();
            d->BotaoSair->click();
        });
    });
    // Should the loop not end, nothing is left waiting for ever.
    QTimer seguranca;
    seguranca.setSingleShot(true);
    QObject::connect(&seguranca, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
    });
    seguranca.start(10000);
    d->exec();
    terminou = true;
    // With exec() over, no loop is left to carry out deferred deletions. They are dispatched by
    // hand so that both QPointers can be checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(combo, (QStringList{QStringLiteral("MATRIZ"), QStringLiteral("FILIAL DOIS")}));
    EXPECT_EQ(contexto().FilialAtual, 2);
    EXPECT_TRUE(escondidoComMenu);
    EXPECT_TRUE(comboDesligado);
    EXPECT_TRUE(lacoSeguiu) << "the strip must run inside the dialog's modal loop";
    EXPECT_TRUE(visivelAposMenu);
    EXPECT_FALSE(faixa) << "the strip frees itself when closed";
    EXPECT_FALSE(d) << "the dialog frees itself when closed";
}

// A TEST_P body runs just for the engines its suite is instantiated with. Deriving FilialSQLite
// gives these tests a suite of their own, limited to one engine.
INSTANTIATE_TEST_SUITE_P(Motores, FilialSQLite, ::testing::Values(Motor::SQLite), teste::nomeMotor);

// ---------------------------------------------------------------- the whole road

// Start, company, branch, cash opening and menu, then back: the strip
// closed shows the branch choice again, and leaving it shows the company
// list. The program's own registry and forms, with scripted answers.
TEST(CaminhoDoInicio, EmpresaFilialCaixaEMenuEVolta)
{
    // Declared first and so destroyed last, after limpa has put back the state that was set up on
    // top of it.
    teste::AmbienteTeste amb{Motor::SQLite};
    reiniciaContexto();
    defineIteracoesHashSenha(1000);
    const QByteArray tefAntes = qgetenv("KRAV_TEF");
    qputenv("KRAV_TEF", (amb.pasta() + QStringLiteral("/tef")).toLocal8Bit());
    auto simulada = std::make_unique<ImpressoraSimulada>(amb.pastaEstacao());
    ImpressoraSimulada& sim = *simulada;
    instalaBibliotecasEcf(std::move(simulada));

    RegistroFormularios& registro = formularios();
    const QStringList nossas = {QStringLiteral("TfoMenuEmpresa"), ClasseMenuFilial, ClasseAberturaCaixa,
                                ClasseMenuFatura, ClasseMenuFatLojas, ClasseMenuFatRulbem};
    // This registry outlives the test, so the classes still absent are noted before registering.
    // Clean-up removes those and leaves earlier registrations in place.
    QStringList registradasAqui;
    for (const QString& c : nossas)
        if (!registro.registrado(c))
            registradasAqui << c;
    registraEscolhaEmpresa();
    registraEscolhaFilial();
    registraFormulariosMenus();
    // Undoes the set-up in its destructor, so it also runs when an ASSERT leaves the test early.
    struct Limpa {
        QStringList nomes;
        QByteArray tef;
        ~Limpa()
        {
            for (const QString& c : nomes)
                formularios().remove(c);
            instalaBibliotecasEcf(nullptr);
            liberaDMAS();
            liberaDMFilial();
            reiniciaContexto();
            if (tef.isNull())
                qunsetenv("KRAV_TEF");
            else
                qputenv("KRAV_TEF", tef);
        }
    } limpa{registradasAqui, tefAntes};

    // The demonstration head office keeps a till and a fiscal printer.
    ASSERT_TRUE(garanteInstalacaoDemo());
    // The UPDATE has no WHERE and so changes every branch of the first demonstration company.
    abreBancoDoDiretorio(diretoriosDemo().front())
        ->executa(QStringLiteral("UPDATE Filial SET FechaCaixa = ?, ModeloEcf = ?, PortaEcf = ?"),
                  {true, QStringLiteral("BEMAFI32"), QStringLiteral("1")});

    QStringList filiais;
    bool menuComDialogoOculto = false, dialogoDeVolta = false, listaOcultaNaFilial = false;
    QString faixa;
    // Captured by reference while still null. It is filled after criaFormularios, before the event
    // loop lets the scripted dialog run.
    TfoMenuEmpresa* principal = nullptr;
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("MenuFilial"), [&](QDialog& d) {
        auto& m = dynamic_cast<TMenuFilial&>(d);
        listaOcultaNaFilial = !principal->isVisible();
        m.show();
        for (int i = 0; i < m.ComboBox1->count(); ++i)
            filiais << m.ComboBox1->itemText(i);
        // The click does not return until the cash opening and its confirmation, queued further
        // down, have been answered, so the menu can be looked at on the next line. No index is
        // set, so the dialog's own selection is used.
        m.BotaoOK->click();
        QWidget* menu = m.menuAberto();
        if (menu) {
            faixa = menu->objectName();
            menuComDialogoOculto = menu->isVisible() && !m.isVisible();
            menu->close();
        }
        dialogoDeVolta = m.isVisible();
        m.BotaoSair->click();
        return m.result();
    });
    RespostaAbertura visto;
    esperaAbertura(r, visto, UsuarioDemo, senhaDemo());
    r.mensagem(Casa::texto("Confirma a abertura do CAIXA?"), Botao::Sim);

    Inicio inicio(registro, QStringLiteral("KRAV-teste-caminho"));
    inicio.criaFormularios();
    principal = qobject_cast<TfoMenuEmpresa*>(inicio.formularioPrincipal());
    ASSERT_TRUE(principal);
    bool listaDeVolta = false;
    // Queued before executa() and run by its loop. Button1Click comes back after the whole branch
    // dialog has been played, so the visibility read next is that of the company list on return.
    QTimer::singleShot(0, [&] {
        principal->Timer1Timer();  // two companies of one group: the list
        principal->Button1Click();
        listaDeVolta = principal->isVisible();
        principal->close();
    });
    QTimer guarda;
    guarda.setSingleShot(true);
    // A loop that gets stuck ends with code 99 after ten seconds, so the check for 0 fails instead
    // of the test hanging.
    QObject::connect(&guarda, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guarda.start(10000);
    EXPECT_EQ(inicio.executa(), 0);

    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_TRUE(listaOcultaNaFilial);
    EXPECT_EQ(filiais, QStringList{QStringLiteral("KRAV DEMONSTRAÇÃO MATRIZ")});
    EXPECT_EQ(visto.proposta, QStringLiteral("0,00"));
    EXPECT_EQ(faixa, ClasseMenuFatura);
    EXPECT_TRUE(menuComDialogoOculto);
    EXPECT_TRUE(dialogoDeVolta);
    EXPECT_TRUE(listaDeVolta);
    EXPECT_EQ(contexto().FilialAtual, 1);
    EXPECT_EQ(bancoEmpresa().escalar(QStringLiteral("SELECT Usu_Abertura FROM FechCaix")).toString(), UsuarioDemo);
    // Keeps just the port calls and cuts each at its opening parenthesis. Comparing the full list
    // proves one opening and one release, in that order, for the whole road.
    QStringList porta;
    for (const QString& c : sim.chamadas())
        if (c.contains(QLatin1String("PortaSerial")))
            porta << c.section(QLatin1Char('('), 0, 0);
    EXPECT_EQ(porta, (QStringList{QStringLiteral("Bematech_FI_AbrePortaSerial"),
                                  QStringLiteral("Bematech_FI_FechaPortaSerial")}));
}

} // namespace
