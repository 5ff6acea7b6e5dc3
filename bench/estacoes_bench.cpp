// Several stations saving at once: N processes (1, 2, 4, 8) each take an
// invoice number and save its own 100-item invoice (its own client and
// products, so the stations share no balance row) through the invoice
// screen's save, again and again for a fixed time, on SQLite (a company file)
// and, when the KRAV_TEST_PG_* settings of scripts/pg-temp are there, on a
// PostgreSQL server. Reported per engine and N, medians of the interleaved
// repetitions (KRAV_BENCH_REPETICOES, 1 by default): documents saved,
// documents a second, failed saves with their messages, duplicate numbers,
// the longest save, and on SQLite the longest wait for the write lock.
//
//   estacoes_bench                        the whole table
//   KRAV_BENCH_SEGUNDOS=120 estacoes_bench   two minutes a run (default 20)
//   KRAV_BENCH_ESTACOES=8 estacoes_bench     only eight stations (default 1,2,4,8)
//   KRAV_BENCH_MOTORES=postgresql estacoes_bench   one engine only
//
// The company (a small generated one, KRAV_BENCH_ITENS items, 20000 by
// default) is made afresh for each engine in the run's folder; the
// program runs itself as each station ("estacao").

#include "comum/empresa_gerada.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/motor_direto.h"
#include "data/sessao.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/tela/movfatura_logica.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <vector>

using namespace krav;

namespace {

// The number of documents prepared and the highest N that tabela accepts, so each station index
// has a document and a client.
constexpr int kEstacoesMax = 8;
// Station i works on document 900001 + i, so the eight documents run from 900001 to 900008.
constexpr int kPrimeiraNota = 900001;
// The preparing process, the stations and the cleanup open the company by this same name; the
// environment decides which engine and place it stands for.
const char* const kDiretorio = "ESTACOES";

int segundos() { return qEnvironmentVariableIsSet("KRAV_BENCH_SEGUNDOS") ? qEnvironmentVariableIntValue("KRAV_BENCH_SEGUNDOS") : 20; }

/// The last message a save showed: a station has no one to answer.
class Anota : public Dialogos {
public:
    // Emptied before each save, so the text printed with a failure belongs to that save.
    QString ultima;
    Botao mensagem(const Pergunta& p) override
    {
        ultima = p.texto;
        // Cancel to any question: a save that stops to ask ends as a failure instead of waiting
        // for an answer.
        return Botao::Cancelar;
    }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }
};

// The parent reads station output line by line, so a line break inside a message would split the
// record. The cut at 160 keeps the table readable.
QString umaLinha(QString s) { return s.replace(QLatin1Char('\n'), QLatin1Char(' ')).left(160); }

// ---- the company --------------------------------------------------------------

/// Generates the company and gives each station a copy of the 100-item
/// document: number kPrimeiraNota + i, client of its own, items on products
/// i*100+1 .. i*100+100. Prints the branch.
int prepara()
{
    gerador::Config c = bench::configBench(bench::itensBench());
    // The first document needs 100 items, because each station is given a block of 100 products.
    c.itensPrimeiro = 100;
    // Only SQLite keeps the company in a local file, whose folder must exist before it is opened.
    if (motorDoAmbiente() == Motor::SQLite)
        QDir().mkpath(QFileInfo(arquivoDoDiretorio(QString::fromLatin1(kDiretorio))).absolutePath());
    defineBancoEmpresa(abreBancoDoDiretorio(QString::fromLatin1(kDiretorio)));
    Banco& b = bancoEmpresa();
    const gerador::Resultado g = gerador::gera(b, c, [](const QString&) {});
    const QVariantList k = g.chavePrimeiro;
    const QVariant filial = k[0];
    registraTabelasGravacaoNota();
    bench::preparaGravacaoNota(b, k);
    b.garanteTabela(QStringLiteral("notai3"));
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
    // Clients of the branch in the document's state, one a station.
    QSqlQuery cl = b.executa(QStringLiteral("SELECT Cod_Clifor FROM Clifor WHERE Filial = ? AND ESTADO = "
                                            "(SELECT ESTADO FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?) ORDER BY Cod_Clifor"),
                             {filial, filial, k[3]});
    std::vector<int> clientes;
    while (cl.next() && int(clientes.size()) < kEstacoesMax)
        clientes.push_back(cl.value(0).toInt());
    // Ends the read before the transactions below start writing on the same connection.
    cl.finish();
    for (int i = 0; i < kEstacoesMax; ++i) {
        // With fewer clients than stations they are handed out in turn: with 3 clients, station 4
        // gets clientes[1]. With none, the document's own client is used.
        const int cliente = clientes.empty() ? k[3].toInt() : clientes[size_t(i) % clientes.size()];
        Transacao t(b);
        for (const char* tabela : {"Notas", "notai", "notai3"}) {
            const QString tab = QLatin1String(tabela);
            // Clears the copy left by the table before, since each of the three tables has its own
            // columns.
            b.executa(QStringLiteral("DROP TABLE IF EXISTS copia_estacao"));
            // Copying through a temporary table lets SELECT * carry the columns without naming
            // them; only those that must differ are updated before the rows go back.
            b.executa(QStringLiteral("CREATE TEMP TABLE copia_estacao AS SELECT * FROM ") + tab + onde, k);
            b.executa(QStringLiteral("UPDATE copia_estacao SET Num_Nota = ?, Cod_Clifor = ?"), {kPrimeiraNota + i, cliente});
            // Only notai gets new products: item 7 of station 2 becomes product 2 * 100 + 7 = 207.
            if (tab == QLatin1String("notai"))
                b.executa(QStringLiteral("UPDATE copia_estacao SET Cod_Reduz = ? + Num_Item"), {i * 100});
            b.executa(QStringLiteral("INSERT INTO ") + tab + QStringLiteral(" SELECT * FROM copia_estacao"));
        }
        b.executa(QStringLiteral("DROP TABLE copia_estacao"));
        t.confirma();
        // Printed after the commit, one line per station in index order; the parent hands line i
        // to station i.
        std::printf("cliente %d\n", cliente);
    }
    std::printf("filial %d\n", filial.toInt());
    std::fflush(stdout);
    return 0;
}

// ---- a station ----------------------------------------------------------------

/// Saves the station's document again and again for `segundos` seconds:
/// prints "ok MS NUMERO" or "falha MS NUMERO MENSAGEM" per save, then
/// "espera MS" (the longest wait for SQLite's write lock).
int estacao(int filial, int indice, int cliente, int duracao)
{
    auto dialogos = std::make_unique<Anota>();
    // The reference is taken before ownership passes to instalaDialogos. The move hands over the
    // pointer and leaves the object where it is.
    Anota& anota = *dialogos;
    instalaDialogos(std::move(dialogos));
    defineBancoEmpresa(abreBancoDoDiretorio(QString::fromLatin1(kDiretorio)));
    registraTabelasGravacaoNota();
    registraTabelasFilial();
    Contexto& c = contexto();
    c.FilialAtual = filial;
    c.FatModNf = 1;
    c.ModoFaturamento = QStringLiteral("FAT");
    DMFilial().TFilial.Open();
    DMFilial().PosicionaFilial(filial);
    TDMMovPed& dm = DMMovPed();
    dm.TNotas.Open();
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica logica(tela, dm);
    logica.ModoEdicaoNota = QStringLiteral("A");
    // Refuses any password request, so a save that needs one cannot go through.
    logica.autorizaSenha = [](int) { return false; };
    QElapsedTimer relogio;
    relogio.start();
    // The time is checked only between saves, so a save begun just before the end runs to its
    // finish and is counted.
    while (relogio.elapsed() < qint64(duracao) * 1000) {
        QElapsedTimer uma;
        // Covers both the number and the save, so a wait in either shows up in the longest time.
        uma.start();
        anota.ultima.clear();
        int numero = 0;
        bool gravada = false;
        try {
            // A fresh number is drawn every round although the record saved is always the
            // station's own document. The parent looks for duplicates among these numbers.
            numero = ProximoNumeroNota(0);
            if (!dm.TNotas.Locate(QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor"), {filial, kPrimeiraNota + indice, 1, cliente})) {
                anota.ultima = QStringLiteral("documento da estação não encontrado");
            } else {
                dm.TNotas.Edit();
                logica.CabecalhoBotaoGravarClick();
                // Success is read from the data set: back in browse state means the record was
                // posted. Otherwise the edit is cancelled, so that the next round starts from a
                // closed record.
                gravada = dm.TNotas.State() == dsBrowse;
                if (!gravada)
                    dm.TNotas.Cancel();
            }
        } catch (const std::exception& e) {
            anota.ultima = QStringLiteral("exceção: ") + QString::fromUtf8(e.what());
            // Cancel may throw as well; that second exception is swallowed so the station goes on
            // to its next round and still reports this failure.
            try {
                if (dm.TNotas.State() != dsBrowse)
                    dm.TNotas.Cancel();
            } catch (...) {
            }
        }
        tela.chamadas.clear();
        if (gravada)
            std::printf("ok %lld %d\n", static_cast<long long>(uma.elapsed()), numero);
        else
            std::printf("falha %lld %d %s\n", static_cast<long long>(uma.elapsed()), numero,
                        qPrintable(umaLinha(anota.ultima.isEmpty() ? QStringLiteral("(sem mensagem)") : anota.ultima)));
        std::fflush(stdout);
    }
#ifndef KRAV_BENCH_SEM_ESPERA
    // -1 stands for a wait that was not measured, and the table prints it as a dash.
    std::printf("espera %lld\n", static_cast<long long>(motorDoAmbiente() == Motor::SQLite ? maiorEsperaSqliteMs() : -1));
#else
    std::printf("espera -1\n");
#endif
    std::fflush(stdout);
    // The data set is closed before the modules that own the tables are released.
    dm.TNotas.Close();
    liberaDMMovPed();
    liberaDMFilial();
    return 0;
}

// ---- the table ------------------------------------------------------------------

struct Rodada {
    // `salvas` and `falhas` count saves, `terminadas` counts processes that ended badly, and
    // `duplicados` counts the repeats of a number beyond its first use.
    int salvas = 0, falhas = 0, duplicados = 0, terminadas = 0;
    // The wait starts at -1, so it stays "not measured" unless a station reports something higher.
    qint64 maiorGravacao = 0, maiorEspera = -1;
    std::map<QString, int> mensagens;
};

QProcessEnvironment ambiente(const QString& motor)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("KRAV_BANCO"), motor);
    e.insert(QStringLiteral("KRAV_DADOS"), bench::pastaBench().filePath(QStringLiteral("krav_bench_estacoes")));
    // The process id of the parent goes into the prefix, so the children of one run share it and
    // two runs at the same time have different ones.
    e.insert(QStringLiteral("KRAV_PG_PREFIXO"), QStringLiteral("bench_%1_").arg(QCoreApplication::applicationPid()));
    // Copies each test setting to the name the program reads. One that is not set leaves the
    // existing KRAV_PG_* value as it was.
    for (const auto& [teste, nosso] : {std::pair{"KRAV_TEST_PG_HOST", "KRAV_PG_HOST"}, {"KRAV_TEST_PG_PORT", "KRAV_PG_PORT"},
                                       {"KRAV_TEST_PG_USER", "KRAV_PG_USUARIO"}, {"KRAV_TEST_PG_DATABASE", "KRAV_PG_BANCO"}})
        if (e.contains(QLatin1String(teste)))
            e.insert(QLatin1String(nosso), e.value(QLatin1String(teste)));
    return e;
}

Rodada roda(const QProcessEnvironment& amb, int filial, const std::vector<int>& clientes, int n)
{
    std::vector<std::unique_ptr<QProcess>> ps;
    // The processes are all started before the first wait below; waiting inside this loop would
    // run the stations one after another.
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(amb);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("estacao"), QString::number(filial), QString::number(i), QString::number(clientes[size_t(i)]),
                  QString::number(segundos())});
        ps.push_back(std::move(p));
    }
    Rodada r;
    std::map<int, int> numeros;
    for (auto& p : ps) {
        // The run's time plus ten minutes, to leave room for start-up and a last slow save: 620
        // seconds for a run of 20.
        p->waitForFinished(segundos() * 1000 + 600000);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            ++r.terminadas;
        const QList<QByteArray> linhas = p->readAllStandardOutput().split('\n');
        for (const QByteArray& l : linhas) {
            const QList<QByteArray> c = l.split(' ');
            if (c.size() >= 3 && (c[0] == "ok" || c[0] == "falha")) {
                r.maiorGravacao = std::max(r.maiorGravacao, c[1].toLongLong());
                // Numbers from failed saves count too, and the map is shared by the stations, so a
                // number given to two of them is seen.
                if (c[2].toInt() > 0)
                    ++numeros[c[2].toInt()];
                if (c[0] == "ok") {
                    ++r.salvas;
                } else {
                    ++r.falhas;
                    // The message is what follows the first three words and their three spaces: in
                    // "falha 35 900010 texto" it starts at 5 + 2 + 6 + 3 = 16.
                    ++r.mensagens[QString::fromUtf8(l.mid(c[0].size() + c[1].size() + c[2].size() + 3))];
                }
            } else if (c.size() == 2 && c[0] == "espera") {
                r.maiorEspera = std::max(r.maiorEspera, c[1].toLongLong());
            }
        }
        const QByteArray erro = p->readAllStandardError().trimmed();
        // Error output counts as a message only when the process ended badly; its tail is taken,
        // where the final error is.
        if (!erro.isEmpty() && (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0))
            ++r.mensagens[QStringLiteral("processo terminou: ") + umaLinha(QString::fromUtf8(erro.right(300)))];
    }
    // A number seen three times adds 2.
    for (const auto& [numero, vezes] : numeros)
        r.duplicados += vezes - 1;
    return r;
}

template <class T> T mediana(std::vector<T> v)
{
    // Works on its own copy, so the caller's order is kept. For an even count it takes the upper
    // of the two middle values: 3, 5, 8, 9 gives 8. The list must not be empty.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int tabela()
{
    // An unset or non-numeric variable reads as 0, which becomes one repetition, so the medians
    // have at least one value.
    const int repeticoes = std::max(1, qEnvironmentVariableIntValue("KRAV_BENCH_REPETICOES"));
    // KRAV_BENCH_MOTORES=postgresql (or sqlite) runs one engine only.
    const QString escolhidos = qEnvironmentVariable("KRAV_BENCH_MOTORES").toLower();
    std::vector<QString> motores;
    if (escolhidos.isEmpty() || escolhidos.contains(QLatin1String("sqlite")))
        motores.push_back(QStringLiteral("sqlite"));
    // PostgreSQL runs only when a host is given, even if it was asked for by name.
    if ((escolhidos.isEmpty() || escolhidos.contains(QLatin1String("postgres")))
        && (qEnvironmentVariableIsSet("KRAV_TEST_PG_HOST") || qEnvironmentVariableIsSet("KRAV_PG_HOST")))
        motores.push_back(QStringLiteral("postgresql"));
    std::printf("estações salvando notas de 100 itens por %d s, %d repetição(ões) intercaladas (medianas)\n", segundos(), repeticoes);
    for (const QString& motor : motores) {
        const QProcessEnvironment amb = ambiente(motor);
        // Removes the data of the previous run, so the company is generated from nothing.
        QDir(amb.value(QStringLiteral("KRAV_DADOS"))).removeRecursively();
        QProcess p;
        p.setProcessEnvironment(amb);
        // The preparation runs as a child because the engine and folder are chosen through the
        // environment, which differs for each engine.
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("prepara")});
        p.waitForFinished(-1);
        std::vector<int> clientes;
        int filial = 0;
        for (const QByteArray& l : p.readAllStandardOutput().split('\n')) {
            if (l.startsWith("cliente "))
                clientes.push_back(l.mid(8).toInt());
            if (l.startsWith("filial "))
                filial = l.mid(7).toInt();
        }
        // A failed preparation shows as a missing branch or too few client lines; the child's own
        // error text is passed on.
        if (filial == 0 || int(clientes.size()) < kEstacoesMax) {
            std::fprintf(stderr, "%s: a empresa não foi preparada: %s\n", qPrintable(motor), p.readAllStandardError().constData());
            return 1;
        }
        std::map<int, std::vector<Rodada>> rodadas;
        std::vector<int> ordem;
        // Values outside 1 to 8, and text that is not a number (read as 0), are dropped without a
        // message.
        for (const QString& n : qEnvironmentVariable("KRAV_BENCH_ESTACOES", QStringLiteral("1,2,4,8")).split(QLatin1Char(',')))
            if (n.toInt() >= 1 && n.toInt() <= kEstacoesMax)
                ordem.push_back(n.toInt());
        // A fixed seed gives the same sequence of runs each time. Shuffling N within each
        // repetition keeps a slow drift of the machine from always falling on the same N.
        std::mt19937 sorteio(7);
        for (int rep = 0; rep < repeticoes; ++rep) {
            std::shuffle(ordem.begin(), ordem.end(), sorteio);
            for (int n : ordem)
                rodadas[n].push_back(roda(amb, filial, clientes, n));
        }
        std::printf("\n%s\n%3s %8s %8s %7s %6s %10s %12s %10s\n", qPrintable(motor), "N", "salvas", "docs/s", "falhas", "dupl.",
                    "terminados", "maior grav.", "maior esp.");
        for (auto& [n, rs] : rodadas) {
            std::vector<int> salvas, falhas, dupl, term;
            std::vector<qint64> grav, esp;
            for (const Rodada& r : rs) {
                salvas.push_back(r.salvas);
                falhas.push_back(r.falhas);
                dupl.push_back(r.duplicados);
                term.push_back(r.terminadas);
                grav.push_back(r.maiorGravacao);
                esp.push_back(r.maiorEspera);
            }
            // Documents a second come from the median count over the set duration: 240 saved in 20
            // seconds print as 12.00.
            const int s = mediana(salvas);
            const qint64 espera = mediana(esp);
            std::printf("%3d %8d %8.2f %7d %6d %10d %10lldms %10s\n", n, s, double(s) / segundos(), mediana(falhas), mediana(dupl),
                        mediana(term), static_cast<long long>(mediana(grav)),
                        espera < 0 ? "-" : qPrintable(QString::number(espera) + QStringLiteral("ms")));
            // Messages are listed for each repetition with their counts, not reduced to a median,
            // so a rare failure still shows.
            for (const Rodada& r : rs)
                for (const auto& [m, vezes] : r.mensagens)
                    std::printf("      %dx %s\n", vezes, qPrintable(m));
        }
        std::fflush(stdout);
        // The schema would stay on the server after the run; the SQLite folder is instead removed
        // when the next run begins.
        if (motor == QLatin1String("postgresql")) {
            QProcess limpa;
            limpa.setProcessEnvironment(amb);
            limpa.start(QCoreApplication::applicationFilePath(), {QStringLiteral("limpa")});
            limpa.waitForFinished(-1);
        }
    }
    return 0;
}

/// Drops the PostgreSQL schema the run made.
int limpa()
{
    defineBancoEmpresa(abreBancoDoDiretorio(QString::fromLatin1(kDiretorio)));
    bancoEmpresa().executa(QStringLiteral("DROP SCHEMA IF EXISTS ") + esquemaDoDiretorio(QString::fromLatin1(kDiretorio)) +
                           QStringLiteral(" CASCADE"));
    return 0;
}

int executa(const QStringList& a)
{
    try {
        // value(1) gives an empty string when there is no argument, so a plain start falls through
        // to tabela().
        if (a.value(1) == QLatin1String("prepara")) {
            // The default must be in the environment before prepara() asks for the item count.
            qputenv("KRAV_BENCH_ITENS", qgetenv("KRAV_BENCH_ITENS").isEmpty() ? QByteArray("20000") : qgetenv("KRAV_BENCH_ITENS"));
            return prepara();
        }
        if (a.value(1) == QLatin1String("estacao"))
            return estacao(a[2].toInt(), a[3].toInt(), a[4].toInt(), a[5].toInt());
        if (a.value(1) == QLatin1String("limpa"))
            return limpa();
    } catch (const std::exception& e) {
        // In a child this text and the exit code 1 reach the parent, which counts the process
        // among those that ended badly.
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
    return tabela();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int r = executa(app.arguments());
    // The databases are closed while the application object still exists.
    fechaBancos();
    return r;
}
