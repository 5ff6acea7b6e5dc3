#include "services/log_sistema.h"

#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/sessao.h"
#include "services/tabelas_servicos.h"

#include <QSqlQuery>
#include <exception>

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

// Adds the word to the list unless some row holds it already, whatever its
// kind. An empty word is stored, and found, as NULL like every empty text.
// The words are nearly always there: they are read first, with no lock, so
// the stations' saves never queue behind one another on them. Only a word
// that is missing is added, under a lock of that word alone on PostgreSQL:
// two stations that both miss it take turns, and the second, reading again
// under the lock, finds the first one's row once it is committed. SQLite's
// writing transaction already holds the whole database, and the look-up and
// the insert are one statement there.
// Inside a caller's chain (the invoice save) the word's lock is taken only
// when free, and a failure undoes only this word, without a savepoint of its own where the engine undoes a failed
// statement by itself.
void listaPalavra(Banco& b, const QString& tipo, const QString& palavra)
{
    const QString campo = palavra.left(60);
    const QString ausente = campo.isEmpty()
        ? QStringLiteral("NOT EXISTS (SELECT 1 FROM LogSys_Tipos WHERE Campo IS NULL OR Campo = '')")
        : QStringLiteral("NOT EXISTS (SELECT 1 FROM LogSys_Tipos WHERE Campo = ?)");
    const QVariantList procura = campo.isEmpty() ? QVariantList() : QVariantList{campo};
    {
        QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT 1 WHERE ") + ausente, procura);
        const bool falta = q.next();
        q.finish();
        if (!falta)
            return;
    }
    const auto insere = [&] {
        QVariantList v{tipo, b.paraMotor(campo.isEmpty() ? QVariant() : QVariant(campo), TipoCampo::String)};
        v << procura;
        b.executaPreparada(QStringLiteral("INSERT INTO LogSys_Tipos (Tipo, Campo) SELECT ?, ? WHERE ") + ausente, v);
    };
    if (b.emTransacao()) {
        // The lock would be held to the caller's commit, and two saves that
        // each add a word the other is adding would wait on each other for
        // good. A word another chain is adding now is left to that chain.
        b.isolaFalha([&] {
            if (dialeto::travaSeLivre(b, kClasseTravaPalavra, campo))
                insere();
        });
        return;
    }
    Transacao tr(b);
    dialeto::travaNaTransacao(b, kClasseTravaPalavra, campo);
    insere();
    tr.confirma();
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
        // Opened to append one row: its first page is of no use here.
        t.SetPaginaInicial(1);
        t.Open();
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

        listaPalavra(b, QStringLiteral("J"), janela);
        listaPalavra(b, QStringLiteral("A"), palavra);
        listaPalavra(b, QStringLiteral("T"), tabela);
    } catch (const std::exception& e) {
        dialogos().mostra(QStringLiteral("Erro ao gravar log de sistema : \r\n") + mensagemErro(e)
                          + QStringLiteral("\r\n"));
    }
}

} // namespace krav
