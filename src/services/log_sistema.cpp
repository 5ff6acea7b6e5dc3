#include "services/log_sistema.h"

#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/sessao.h"
#include "services/tabelas_servicos.h"

#include <QSet>
#include <QSqlQuery>
#include <exception>
#include <vector>

namespace krav {

QString PalavraAcaoLog(const QString& acao)
{
    static const QHash<QString, QString> palavras{
        {QStringLiteral("L"), QStringLiteral("Login")},      {QStringLiteral("A"), QStringLiteral("Acesso")},
        {QStringLiteral("C"), QStringLiteral("Consulta")},   {QStringLiteral("E"), QStringLiteral("Editar")},
        {QStringLiteral("X"), QStringLiteral("Excluir")},    {QStringLiteral("I"), QStringLiteral("Inserir")},
        {QStringLiteral("S"), QStringLiteral("Autentica Senha")}, {QStringLiteral("R"), QStringLiteral("Relatorio")},
    };
    return palavras.value(acao);
}

QString TabelaLogSistema(const QDate& data)
{
    return QStringLiteral("LogSys_%1_%2").arg(data.month(), 2, 10, QLatin1Char('0')).arg(data.year(), 4, 10, QLatin1Char('0'));
}

namespace {

constexpr int kClasseTravaPalavra = 0x4C4F4753;

// The words each connection has seen listed, outside any transaction: the
// list only grows (no routine removes a word), so a word once seen there is
// not looked up again on that connection. The connection's number is never
// the same for two connections.
struct PalavrasVistas {
    quint64 conexao = 0;
    QSet<QString> palavras;
};
thread_local PalavrasVistas g_vistas;

QSet<QString>& palavrasVistas(const Banco& b)
{
    if (g_vistas.conexao != b.geracaoSqlite()) {
        g_vistas.conexao = b.geracaoSqlite();
        g_vistas.palavras.clear();
    }
    return g_vistas.palavras;
}

// An empty word is stored, and found, as NULL like every empty text.
QString condicaoAusente(const QString& campo)
{
    return campo.isEmpty() ? QStringLiteral("NOT EXISTS (SELECT 1 FROM LogSys_Tipos WHERE Campo IS NULL OR Campo = '')")
                           : QStringLiteral("NOT EXISTS (SELECT 1 FROM LogSys_Tipos WHERE Campo = ?)");
}

struct Palavra {
    QString tipo;
    QString campo;
};

// Adds the word to the list unless some row holds it already, whatever its
// kind, under a lock of that word alone on PostgreSQL: two stations that
// both miss it take turns, and the second, reading again under the lock,
// finds the first one's row once it is committed. SQLite's writing
// transaction already holds the whole database, and the look-up and the
// insert are one statement there.
// Inside a caller's chain (the invoice save) the word's lock is taken only
// when free, and a failure undoes only this word, without a savepoint of its own where the engine undoes a failed
// statement by itself.
void acrescentaPalavra(Banco& b, const Palavra& p)
{
    const QString ausente = condicaoAusente(p.campo);
    const auto insere = [&] {
        QVariantList v{p.tipo, b.paraMotor(p.campo.isEmpty() ? QVariant() : QVariant(p.campo), TipoCampo::String)};
        if (!p.campo.isEmpty())
            v << p.campo;
        b.executaPreparada(QStringLiteral("INSERT INTO LogSys_Tipos (Tipo, Campo) SELECT ?, ? WHERE ") + ausente, v);
    };
    if (b.emTransacao()) {
        // The lock would be held to the caller's commit, and two saves that
        // each add a word the other is adding would wait on each other for
        // good. A word another chain is adding now is left to that chain.
        b.isolaFalha([&] {
            if (dialeto::travaSeLivre(b, kClasseTravaPalavra, p.campo))
                insere();
        });
        return;
    }
    Transacao tr(b);
    dialeto::travaNaTransacao(b, kClasseTravaPalavra, p.campo);
    insere();
    tr.confirma();
    palavrasVistas(b).insert(p.campo);
}

// The window's, the action's and the table's words: the ones not seen yet
// are looked up in one statement, with no lock (the stations' saves never
// queue behind one another on them), and only those missing are added.
void listaPalavras(Banco& b, const Palavra (&palavras)[3])
{
    const bool fora = !b.emTransacao();
    QStringList partes;
    QVariantList valores;
    std::vector<const Palavra*> procuradas;
    for (const Palavra& p : palavras) {
        if (fora && palavrasVistas(b).contains(p.campo))
            continue;
        partes << condicaoAusente(p.campo);
        if (!p.campo.isEmpty())
            valores << p.campo;
        procuradas.push_back(&p);
    }
    if (procuradas.empty())
        return;
    std::vector<const Palavra*> faltam;
    {
        QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT ") + partes.join(QStringLiteral(", ")), valores);
        if (q.next())
            for (size_t i = 0; i < procuradas.size(); ++i) {
                if (q.value(int(i)).toBool())
                    faltam.push_back(procuradas[i]);
                else if (fora)
                    palavrasVistas(b).insert(procuradas[i]->campo);
            }
        q.finish();
    }
    for (const Palavra* p : faltam)
        acrescentaPalavra(b, *p);
}

} // namespace

// The old routine slept 600 ms around each call. Nothing here waits: the
// AutoInc field closes the key and keeps rows of the same instant apart.
void GravaLogSistema(int filial, const QString& janela, const QString& acao, const QString& usuario,
                     const QString& tabela, const QString& log, const QDateTime& quando)
{
    const QString palavra = PalavraAcaoLog(acao);
    const QString quem = usuario.isEmpty() ? QStringLiteral("Nenhum") : usuario;
    const QDateTime agora = quando.isValid() ? quando : QDateTime::currentDateTime();
    try {
        if (!temBancoEmpresa())
            throw ErroBanco(QStringLiteral("Nenhuma empresa aberta"));
        Banco& b = bancoEmpresa();
        defineTabelasServicos();
        b.garanteTabela(QStringLiteral("LogSys_Tipos"));
        const DefTabela& mensal = Catalogo::global().defineComo(TabelaLogSistema(agora.date()), TabelaModeloLogSys);

        Table t(mensal.nome);
        // Opened to append one row: its rows are of no use here.
        t.AbreParaIncluir();
        t.Append();
        t["Filial"].SetAsInteger(filial);
        t["Data"].SetAsDate(agora.date());
        t["Hora"].SetAsTime(agora.time());
        t["Janela"].SetAsString(janela);
        t["Acao"].SetAsString(acao);
        t["Usuario"].SetAsString(quem);
        t["Tabela"].SetAsString(tabela);
        t["Log"].SetAsString(log);
        t.Post();
        t.Close();

        listaPalavras(b, {{QStringLiteral("J"), janela.left(60)},
                          {QStringLiteral("A"), palavra.left(60)},
                          {QStringLiteral("T"), tabela.left(60)}});
    } catch (const std::exception& e) {
        dialogos().mostra(QStringLiteral("Erro ao gravar log de sistema : \r\n") + mensagemErro(e)
                          + QStringLiteral("\r\n"));
    }
}

} // namespace krav
