#include "core/contexto.h"
#include "core/formularios.h"
#include "data/dataset.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "services/email.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "support/qt_gtest.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

// Ten pixels a character: a line of the 600-pixel box holds 60.
class LarguraFixa {
public:
    // The current measure is saved in the initialiser, before the body replaces it; the other way
    // round the destructor would put back the fake.
    LarguraFixa() : anterior_(ganchosEmail().largura)
    {
        // Makes the wrapping independent of the fonts installed: 60 characters measure exactly
        // 600, and one more no longer fits.
        ganchosEmail().largura = [](const QFont&, const QString& t) { return int(t.size()) * 10; };
    }
    ~LarguraFixa() { ganchosEmail().largura = anterior_; }

private:
    std::function<int(const QFont&, const QString&)> anterior_;
};

// An environment setting for the life of the object.
class Variavel {
public:
    // The old value is read during initialisation, before the body overwrites it.
    Variavel(const char* nome, const QString& valor) : nome_(nome), antes_(qgetenv(nome)) { qputenv(nome, valor.toLocal8Bit()); }
    ~Variavel()
    {
        // A variable that did not exist is removed again rather than left defined and empty.
        if (antes_.isNull())
            qunsetenv(nome_);
        else
            qputenv(nome_, antes_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* nome_;
    QByteArray antes_;
};

// A file that cannot be opened reads as empty, so a comparison with expected text fails instead of
// stopping the test.
QByteArray leArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The seven fields become tags 00 to 06 in this order. Empty ones still get their line, as 02, 05
// and 06 show in the expected header, so both constants must be changed together.
const TagsEmail Tags{"DADOS\\LOJA1", "a@x.com;b@y.com", "", "Loja 1 Pedido 77", "Loja 1", "", ""};
const QByteArray Cabecalho = "@TirvelMail?00?DADOS\\LOJA1\r\n@TirvelMail?01?a@x.com;b@y.com\r\n@TirvelMail?02?\r\n"
                             "@TirvelMail?03?Loja 1 Pedido 77\r\n@TirvelMail?04?Loja 1\r\n@TirvelMail?05?\r\n"
                             "@TirvelMail?06?\r\n";

TEST(PedidoEmail, ArquivoByteAByte)
{
    LarguraFixa largura;
    const QString palavra60 = QString(60, 'p');
    // Attachments are split at semicolons: one final separator adds nothing, but an empty piece
    // elsewhere keeps its empty tag 10. In the body both kinds of line end start a new tag 99. For
    // the wrap, 55 letters plus " bbbb" make 60 and fit, so "cccc" moves down. Characters outside
    // Windows-1252 become a question mark. The last literal is split in two because the d would
    // otherwise be read as part of the hexadecimal escape.
    struct Caso {
        const char* nome;
        QString anexos, corpo;
        QByteArray depois;  // what follows tags 00 to 06
    } casos[] = {
        {"sem anexo nem corpo", "", "", ""},
        {"dois anexos", "/tmp/a b.pdf;/tmp/c.pdf", "", "@TirvelMail?10?/tmp/a b.pdf\r\n@TirvelMail?10?/tmp/c.pdf\r\n"},
        {"separador final", "/tmp/a.pdf;", "", "@TirvelMail?10?/tmp/a.pdf\r\n"},
        {"pedaços vazios no meio", ";/tmp/a.pdf;;/tmp/b.pdf;", "",
         "@TirvelMail?10?\r\n@TirvelMail?10?/tmp/a.pdf\r\n@TirvelMail?10?\r\n@TirvelMail?10?/tmp/b.pdf\r\n"},
        {"parágrafos", "", "Prezado João,\r\n\r\n em anexo pedido de numero 77\n\n de Loja 1",
         "@TirvelMail?99?Prezado Jo\xe3o,\r\n@TirvelMail?99?\r\n@TirvelMail?99? em anexo pedido de numero 77\r\n"
         "@TirvelMail?99?\r\n@TirvelMail?99? de Loja 1\r\n"},
        // 60 characters fit; the blank at the break goes; a word wider than
        // the box is cut where it stops fitting.
        {"quebra", "", QString(55, 'a') + " bbbb cccc " + palavra60 + "xyz",
         "@TirvelMail?99?" + QByteArray(55, 'a') + " bbbb\r\n@TirvelMail?99?cccc\r\n@TirvelMail?99?" + QByteArray(60, 'p')
             + "\r\n@TirvelMail?99?xyz\r\n"},
        {"página de código", "", QString::fromUtf8("Preço 10 € – Łódź"),
         "@TirvelMail?99?Pre\xe7o 10 \x80 \x96 ?\xf3" "d?\r\n"},
    };
    QTemporaryDir dir;
    // This program starts and ends without touching the file, so the contents can still be read
    // afterwards.
    Variavel carteiro("KRAV_EMAIL", "/bin/true");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases reuse one file name, so a shorter result after a longer one also shows that
        // the old contents are gone.
        const QString arquivo = dir.filePath("pedido.txt");
        DialogosRoteiro roteiro;
        ASSERT_TRUE(EnviaEmail(nullptr, arquivo, Tags, c.corpo, c.anexos));
        EXPECT_EQ(leArquivo(arquivo), Cabecalho + c.depois);
    }
}

TEST(PedidoEmail, OCarteiroRecebeOArquivoPadraoDaEstacao)
{
    teste::AmbienteTeste amb(Motor::SQLite);
    // With an empty path argument, EnviaEmail falls back to this file in the station's folder.
    const QString arquivo = amb.pastaEstacao() + "/Email_Comp.txt";
    QFile antigo(arquivo);
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    // Far longer than the new message: if the file were overwritten in place without being cut,
    // the x characters would follow the last tag and the ending check would fail.
    antigo.write(QByteArray(5000, 'x'));
    antigo.close();

    ASSERT_TRUE(EnviaEmail(nullptr, QString(), Tags, "Erro cupom fiscal\nlinha 2", ""));
    EXPECT_TRUE(leArquivo(arquivo).endsWith("@TirvelMail?99?linha 2\r\n")) << "substituído por inteiro";
    QElapsedTimer t;
    t.start();
    // The program runs on its own after EnviaEmail returns, so its result is polled for up to ten
    // seconds. If it never appears, the read below gives an empty text and the comparison fails.
    while (!QFile::exists(arquivo + ".enviado") && t.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(leArquivo(arquivo + ".enviado"),
              "Dados: DADOS\\LOJA1\nPara: a@x.com;b@y.com\nPara2: \nAssunto: Loja 1 Pedido 77\nDe: Loja 1\n"
              "Tag05: \nTag06: \n| Erro cupom fiscal\n| linha 2\n");
}

TEST(PedidoEmail, FalhasSaoInformadas)
{
    QTemporaryDir dir;
    {
        // A folder that does not exist: told, and nothing written.
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::contem("Não foi possível gravar o arquivo de e-mail").tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_FALSE(EnviaEmail(nullptr, dir.filePath("nao/existe.txt"), Tags, "x", ""));
    }
    {
        // The blank in the name matters: the message must show the whole path as one program name,
        // not just the part before the blank.
        Variavel carteiro("KRAV_EMAIL", dir.filePath("sem carteiro"));
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Não foi possível iniciar o programa de e-mail " + dir.filePath("sem carteiro") + ".")
                             .tipo(TipoMensagem::Erro),
                         Botao::Ok);
        // The folder exists this time, so the false answer comes from the program that cannot be
        // started, not from writing the file.
        EXPECT_FALSE(EnviaEmail(nullptr, dir.filePath("pedido.txt"), Tags, "x", ""));
    }
}

// ------------------------------------------------------ recipient choice

QStringList g_chamadas;

// Stands for the client e-mail registry: notes each call with the list it
// would show, and answers the selection through the scripted dialog.
class JanelaTeste : public QDialog, public JanelaEmailsClifor {
public:
    // The same constant names the registered form and the scripted dialog of the test.
    JanelaTeste() { setObjectName(ClasseEmailsClifor); }
    QDialog& dialogo() override { return *this; }
    void MostraRetornoSelecao() override { g_chamadas << "retorno"; }
    // Queries the table on every call, so each recorded list shows the rows as they stand at that
    // moment. A second call after an insertion therefore reveals the new row.
    void SetListaEmails(int filial, int cliente) override
    {
        QStringList linhas;
        Query q;
        q.SetSQL(QString("SELECT Ordem, Tipo, Nome, Email, Dt_manutencao FROM Nfe_email_clientes "
                         "WHERE Filial = %1 AND Cliente = %2 ORDER BY Ordem")
                     .arg(filial)
                     .arg(cliente));
        q.Open();
        // The date is reduced to "hoje" or "antes" so that the expected text does not depend on
        // the day of the run.
        for (; !q.Eof(); q.Next())
            linhas << QString("%1 %2 %3 %4 %5")
                          .arg(q["Ordem"].AsInteger())
                          .arg(q["Tipo"].AsString(), q["Nome"].AsString(), q["Email"].AsString())
                          .arg(q["Dt_manutencao"].AsDate() == QDate::currentDate() ? "hoje" : "antes");
        // With no rows the entry is still "lista " with its trailing blank, as the expected lists
        // spell it.
        g_chamadas << "lista " + linhas.join(", ");
    }
};

class EscolhaEmails : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        reiniciaContexto();
        registraTabelasClifor();
        banco().garanteTabela(QStringLiteral("Nfe_email_clientes"));
        formularios().registra(ClasseEmailsClifor, [] { return new JanelaTeste; });
        // Three situations: client 45 has an address missing from its list, 46 has one already
        // listed, and 47 has none.
        for (const auto& [codigo, email] : {std::pair{45, "cli@x.com"}, {46, "ja@x.com"}, {47, ""}})
            teste::gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", codigo}, {"NOME", "Cliente " + QString::number(codigo)},
                                         {"E_Mail", email}});
        // The existing row of client 45 has order 3, not 1, so that the highest order plus one (4)
        // can be told from the row count plus one (2). The old date marks rows that were there
        // before.
        for (const auto& [cliente, ordem, email] : {std::tuple{45, 3, "outro@x.com"}, {46, 1, "ja@x.com"}})
            teste::gravaLinha("Nfe_email_clientes", {{"Filial", 1}, {"Cliente", cliente}, {"Ordem", ordem}, {"Tipo", "2"},
                                                     {"Nome", "Contato"}, {"Email", email},
                                                     {"Dt_manutencao", QDate(2020, 1, 1)}});
    }
    void TearDown() override
    {
        formularios().remove(ClasseEmailsClifor);
        TesteMotores::TearDown();
    }
};

TEST_P(EscolhaEmails, EnderecoDoClienteEntraNaListaQuandoFalta)
{
    // Only client 45 gains a row: order 4, type 0, the client's own name and today's date, after
    // which the window is given the list a second time. An address already listed, an empty one or
    // client 0 leaves the single first call.
    struct Caso {
        int cliente;
        QStringList chamadas;
    } casos[] = {
        {45, {"retorno", "lista 3 2 Contato outro@x.com antes",
              "lista 3 2 Contato outro@x.com antes, 4 0 Cliente 45 cli@x.com hoje"}},
        {46, {"retorno", "lista 1 2 Contato ja@x.com antes"}},
        {47, {"retorno", "lista "}},
        {0, {"retorno", "lista "}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cliente);
        g_chamadas.clear();
        // A leftover from an earlier choice; it must be gone by the time the window runs.
        contexto().EmailsSelecionados = "de antes@x.com";
        DialogosRoteiro roteiro;
        // Plays the user: checks that the selection starts empty, stores one address in the
        // context and accepts.
        roteiro.dialogo(ClasseEmailsClifor, [](QDialog&) {
            EXPECT_EQ(contexto().EmailsSelecionados, "");
            contexto().EmailsSelecionados = "escolhido@x.com";
            return int(QDialog::Accepted);
        });
        EscolheEmailsClifor(1, c.cliente);
        EXPECT_EQ(g_chamadas, c.chamadas);
        EXPECT_EQ(contexto().EmailsSelecionados, "escolhido@x.com");
    }
}

KRAV_NOS_DOIS_MOTORES(EscolhaEmails);

} // namespace
