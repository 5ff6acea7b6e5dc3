// The processing-service invoice's list and its deletion, beside the same
// work in bare SQL on the SQLite C API: the list opened on the branch and
// a grid's page read (number, type, client, date and the client's name),
// the number search followed by the page it lands on, both on a million
// documents (KRAV_BENCH_ITENS sets another count); and the deletion of a
// 20-line document (10 goods and 10 labour lines, its balances rebuilt,
// one transaction). The document is put back from copies kept in the file
// before each deletion, outside the timing.

#include "comum/dialogos_recusa.h"
#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/saldo_cru.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "invoicing/beneficiamento/manutencao_nota_simples.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "products/tabelas_estoque.h"
#include "services/duplica2.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace krav;

namespace {

// The loader's SQL writes branch 1 as a literal, so this constant cannot be changed alone.
constexpr int Filial = 1;
constexpr int Clientes = 2000;
constexpr int LinhasPagina = 30;
/// One document in a hundred carries 20 lines, so the balances are rebuilt
/// among other documents' lines of the same months.
constexpr int PassoComLinhas = 100;
// The two constants must name the same month: the lines store both, and the balances are grouped
// by the second.
const char* const kData = "2026-01-15";
const char* const kAnoMes = "202601";

// The floor of 1000 guarantees a document with lines near the middle: 1000 documents give number
// 500, a million give 500000.
qint64 documentos() { return std::max<qint64>(1000, bench::itensBench()); }
/// The deleted document: one with lines, in the middle of the numbers.
int notaAlvo() { return int(documentos() / 2 / PassoComLinhas * PassoComLinhas); }
// Keeps the client between 1 and 2000, the codes the loader creates: document 1999 belongs to
// client 2000, and document 500000 to client 1. Loader, copies and deletion keys all derive the
// client here, so they agree.
int clienteDe(qint64 n) { return int(n % Clientes) + 1; }

// The tables put back before each deletion. Each one has a copia_ table of the same layout in the
// file.
const char* const kCopias[] = {"Notas", "Notai", "Obserfat", "Sldpr"};

// The same condition picks the rows to copy and, later, the live rows to clear. Both uses must
// cover exactly the same rows, or a restore would lose some or insert duplicates.
QString ondeCopia(const QString& tabela)
{
    // Balances have no document number, so the whole branch is copied and restored.
    if (tabela == QLatin1String("Sldpr"))
        return QStringLiteral("Filial = %1").arg(Filial);
    if (tabela == QLatin1String("Obserfat"))
        return QStringLiteral("Filial = %1 AND Num_Nota = %2 AND Cod_Clifor = %3").arg(Filial).arg(notaAlvo()).arg(clienteDe(notaAlvo()));
    return QStringLiteral("Filial = %1 AND Num_Nota = %2 AND Tipo_Nota = 1 AND Cod_Clifor = %3")
        .arg(Filial)
        .arg(notaAlvo())
        .arg(clienteDe(notaAlvo()));
}

// Runs both when the file is prepared and in main's setup, in each case before the database is
// opened through Banco.
void registra()
{
    registraTabelasFilial();
    registraTabelasFatura();
    registraTabelasEstoque();
    defineTabelaDuplica2();
}

// Builds the database in stages: tables and products through Banco, then the mass of rows,
// balances, the observation and the copies through a raw connection. The path is kept in a static,
// so all six benchmarks share one file.
const QString& arquivo()
{
    static const QString a = bench::arquivoPreparado("nota_simples_lista", [](const QString& a) {
        registra();
        {
            auto b = Banco::abreSQLite(a);
            for (const char* t : {"Filial", "Estoqcfg", "Notas", "Notai", "Obserfat", "Duplicat", "Baixadpl", "duplica2",
                                  "Pdcpi", "BENEF", "Sldpr", "Estproma", "Clifor", "HISTEST", "NOTAI3"})
                b->garanteTabela(QString::fromLatin1(t));
            // UltimaNota starts at the highest document number. The target is at most half of
            // that, so it is not the last one issued.
            b->executa(QStringLiteral("INSERT INTO Filial (Filial, UltimaNota, MAOOBRA) VALUES (1, ?, 'N')"), {documentos()});
            for (int p = 1; p <= 20; ++p)
                b->executa(QStringLiteral("INSERT INTO Estproma (Filial, Cod_Reduz, NOME1, CONVERSAO) VALUES (1, ?, ?, 1)"),
                           {p, QStringLiteral("PRODUTO %1").arg(p)});
        }
        sqlite3* db = nullptr;
        krav::bench::abreSqliteCru(a, &db);
        // One transaction covers clients, documents, lines and balances, sparing a commit for each
        // row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *cli = nullptr, *cab = nullptr, *lin = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Clifor (Filial, Cod_Clifor, NOME) VALUES (1, ?, ?)", -1, &cli, nullptr);
        for (int c = 1; c <= Clientes; ++c) {
            const std::string nome = "CLIENTE " + std::to_string(c);
            sqlite3_bind_int(cli, 1, c);
            // The name lives only for this round of the loop, so SQLite is told to copy it. The
            // date and month are constants that outlive the statement and can be bound as static.
            sqlite3_bind_text(cli, 2, nome.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(cli);
            sqlite3_reset(cli);
        }
        sqlite3_prepare_v2(db,
                           "INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, SISTEMA, Nat_Oper, "
                           "COMPLNATOP, VLR_NOTA) VALUES (1, ?, 1, ?, ?, 'F', 6101, '', 100)",
                           -1, &cab, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, Cod_Reduz, "
                           "QUANTIDADE, PRECO_UNIT, Parametro, Cod_Deposi, ANO_MES, TAMANHO, Ord_Compra, It_OrdComp) "
                           "VALUES (1, ?, 1, ?, ?, ?, ?, 2, 10, 51, 1, ?, '', 0, 0)",
                           -1, &lin, nullptr);
        for (qint64 n = 1; n <= documentos(); ++n) {
            sqlite3_bind_int64(cab, 1, n);
            sqlite3_bind_int(cab, 2, clienteDe(n));
            sqlite3_bind_text(cab, 3, kData, -1, SQLITE_STATIC);
            sqlite3_step(cab);
            sqlite3_reset(cab);
            // Only documents 100, 200, 300 and so on receive lines: a million documents make
            // 10,000 with lines, or 200,000 lines.
            if (n % PassoComLinhas != 0)
                continue;
            for (int k = 1; k <= 20; ++k) {
                sqlite3_bind_int64(lin, 1, n);
                sqlite3_bind_int(lin, 2, clienteDe(n));
                sqlite3_bind_text(lin, 3, kData, -1, SQLITE_STATIC);
                // Goods are items 1 to 10 and labour starts at 1001: k = 11 gives 1001 and k = 20
                // gives 1010.
                sqlite3_bind_int(lin, 4, k <= 10 ? k : 1000 + k - 10);
                // Each line has its own product, so deleting one document touches twenty different
                // balances.
                sqlite3_bind_int(lin, 5, k);
                sqlite3_bind_text(lin, 6, kAnoMes, -1, SQLITE_STATIC);
                sqlite3_step(lin);
                sqlite3_reset(lin);
            }
        }
        for (sqlite3_stmt* s : {cli, cab, lin})
            sqlite3_finalize(s);
        // The balances as the lines leave them.
        sqlite3_exec(db,
                     "INSERT INTO Sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2, Financeiro, Dolar) "
                     "SELECT Filial, ANO_MES, Cod_Reduz, '', Cod_Deposi, -SUM(QUANTIDADE), 0, 0, 0 FROM Notai "
                     "GROUP BY Filial, ANO_MES, Cod_Reduz, Cod_Deposi",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The sequence 1001 lies above 1000, so the raw deletion, which removes only observations
        // past that number, has a row to delete.
        const QByteArray obs = QStringLiteral("INSERT INTO Obserfat (Filial, Cod_Clifor, Num_Nota, DT_ENTRADA, Seq_Obs, OBSERFAT) "
                                              "VALUES (1, %1, %2, '%3', 1001, 'PRIMEIRA')")
                                   .arg(clienteDe(notaAlvo()))
                                   .arg(notaAlvo())
                                   .arg(QLatin1String(kData))
                                   .toUtf8();
        sqlite3_exec(db, obs.constData(), nullptr, nullptr, nullptr);
        // The copies come last, once the lines, balances and observation exist, so that they hold
        // the complete state before a deletion.
        for (const char* t : kCopias) {
            // CREATE TABLE AS keeps the column order, which lets the restore use SELECT * in both
            // directions. It copies no indexes or constraints.
            const QByteArray sql = QStringLiteral("CREATE TABLE copia_%1 AS SELECT * FROM %1 WHERE %2")
                                       .arg(QLatin1String(t), ondeCopia(QString::fromLatin1(t)))
                                       .toUtf8();
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    });
    return a;
}

/// The deleted document back as the copies hold it.
void restaura(sqlite3* db)
{
    // Clearing before inserting makes the restore work whether the document was deleted or is
    // still there. The single transaction keeps other connections from seeing it half restored.
    QByteArray sql = "BEGIN IMMEDIATE;";
    for (const char* t : kCopias)
        sql += QStringLiteral("DELETE FROM %1 WHERE %2;INSERT INTO %1 SELECT * FROM copia_%1;")
                   .arg(QLatin1String(t), ondeCopia(QString::fromLatin1(t)))
                   .toUtf8();
    sql += "COMMIT;";
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

// Turns a null column into an empty string. The pointer belongs to the statement and is valid only
// until its next step or reset, so callers must use or copy it at once.
const char* texto(sqlite3_stmt* s, int c)
{
    const unsigned char* t = sqlite3_column_text(s, c);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The fixed seed gives both search benchmarks the same 256 numbers in the same order. Document
// numbers run from 1 without gaps, so each number drawn exists.
std::vector<int> numerosProcurados()
{
    std::mt19937 g(7);
    std::uniform_int_distribution<int> d(1, int(documentos()));
    std::vector<int> r(256);
    for (int& n : r)
        n = d(g);
    return r;
}

/// The page the grid shows from where the list stands.
qint64 lePagina(DataSet& t)
{
    // Summing the number and the name's length forces both fields to be fetched. The loop moves
    // the cursor, and it stops early when fewer than 30 rows remain.
    qint64 soma = 0;
    for (int i = 0; i < LinhasPagina && !t.Eof(); ++i, t.Next())
        soma += t[QStringLiteral("Num_Nota")].AsInteger() + t[QStringLiteral("Nome")].AsString().size();
    return soma;
}

// The start number is a lower bound, so one statement serves both the opening page and a search.
// The left join keeps a document whose client is not registered.
const char* const kPaginaCru =
    "SELECT n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, n.Nat_Oper, n.VLR_NOTA, c.NOME FROM Notas n "
    "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor WHERE n.Filial = ?1 AND n.Num_Nota >= ?2 "
    "ORDER BY n.Filial, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA LIMIT ?3";

qint64 lePaginaCru(bench::SqlCru& c, int desde)
{
    sqlite3_stmt* s = c.prepara(kPaginaCru);
    sqlite3_bind_int(s, 1, Filial);
    sqlite3_bind_int(s, 2, desde);
    sqlite3_bind_int(s, 3, LinhasPagina);
    qint64 soma = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        soma += sqlite3_column_int(s, 0) + qint64(std::strlen(texto(s, 6)));
    return soma;
}

// The list is built and opened anew in each iteration, so the timing includes that cost as well as
// the page.
void BM_ListaAbre(benchmark::State& st)
{
    for (auto _ : st) {
        ListaNotasSimples l(&bancoEmpresa());
        l.abre(Filial);
        benchmark::DoNotOptimize(lePagina(l.QNotas));
    }
}

void BM_SqlListaAbre(benchmark::State& st)
{
    // The connection is opened outside the loop and is not timed. Starting from number 0 gives the
    // first page, since documents begin at 1.
    bench::SqlCru c(arquivo());
    for (auto _ : st)
        benchmark::DoNotOptimize(lePaginaCru(c, 0));
}

void BM_ListaPesquisa(benchmark::State& st)
{
    const std::vector<int> numeros = numerosProcurados();
    // The list is opened once, before the timing, so an iteration measures only the search and the
    // page read from where it lands.
    ListaNotasSimples l(&bancoEmpresa());
    l.abre(Filial);
    size_t i = 0;
    for (auto _ : st) {
        // The index wraps after 256 searches. A false result marks the run as failed, because a
        // search that finds nothing would give a meaningless time.
        if (!l.pesquisa(QString::number(numeros[i++ % numeros.size()])))
            st.SkipWithError("número não encontrado");
        benchmark::DoNotOptimize(lePagina(l.QNotas));
    }
}

void BM_SqlListaPesquisa(benchmark::State& st)
{
    const std::vector<int> numeros = numerosProcurados();
    bench::SqlCru c(arquivo());
    size_t i = 0;
    for (auto _ : st)
        benchmark::DoNotOptimize(lePaginaCru(c, numeros[i++ % numeros.size()]));
}

/// Says yes to every question: the deletion's confirmation.
class DialogosSim : public bench::DialogosRecusa {
public:
    // Replaces only this answer; the other dialogs behave as in DialogosRecusa.
    Botao mensagem(const Pergunta&) override { return Botao::Sim; }
};

// The five parts must match the row the loader wrote, including the client derived from the number
// and the date parsed from kData.
ChaveDocumento alvo() { return {Filial, notaAlvo(), 1, clienteDe(notaAlvo()), QDate::fromString(QLatin1String(kData), Qt::ISODate)}; }

void BM_Exclusao(benchmark::State& st)
{
    // This connection only restores the document between iterations; the deletion itself goes
    // through bancoEmpresa().
    bench::SqlCru c(arquivo(), true);
    instalaDialogos(std::make_unique<DialogosSim>());
    ManutencaoNotaSimples m(bancoEmpresa());
    // Answers the password request with yes, so the deletion can run unattended.
    m.autorizaSenha = [](int) { return true; };
    for (auto _ : st) {
        st.PauseTiming();
        restaura(c.db_);
        st.ResumeTiming();
        if (!m.exclusao(alvo()))
            st.SkipWithError("a nota não foi excluída");
    }
    // The last iteration leaves the document deleted, so it is put back for whatever uses the file
    // next.
    restaura(c.db_);
}

/// The same reads and writes: the header, the lines, one transaction that
/// deletes lines, header and observations and rebuilds each balance key's
/// month from its lines, reading each line's document and complement as
/// the rebuild must (the direction comes from the document's history).
void BM_SqlExclusao(benchmark::State& st)
{
    bench::SqlCru c(arquivo(), true);
    const int nota = notaAlvo(), cliente = clienteDe(nota);
    // Binds the five key values from position desde, in the order of the placeholders in onde. The
    // header and line reads and their two deletions share that clause, so the two must change
    // together.
    auto chave = [&](sqlite3_stmt* s, int desde) {
        sqlite3_bind_int(s, desde, Filial);
        sqlite3_bind_int(s, desde + 1, nota);
        sqlite3_bind_int(s, desde + 2, 1);
        sqlite3_bind_int(s, desde + 3, cliente);
        sqlite3_bind_text(s, desde + 4, kData, -1, SQLITE_STATIC);
    };
    const char* const onde = " WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?";
    const std::string cabecalho = std::string("SELECT SISTEMA, Nat_Oper, COMPLNATOP FROM Notas") + onde;
    const std::string linhas = std::string("SELECT Num_Item, Ord_Compra, It_OrdComp, Cod_Reduz, Cod_Deposi, QUANTIDADE, "
                                           "ANO_MES, TAMANHO FROM Notai") + onde + " ORDER BY Num_Item";
    const std::string apagaLinhas = std::string("DELETE FROM Notai") + onde;
    const std::string apagaCabecalho = std::string("DELETE FROM Notas") + onde;
    for (auto _ : st) {
        st.PauseTiming();
        restaura(c.db_);
        st.ResumeTiming();
        sqlite3_stmt* s = c.prepara(cabecalho.c_str());
        chave(s, 1);
        if (sqlite3_step(s) != SQLITE_ROW)
            st.SkipWithError("documento não encontrado");
        s = c.prepara(linhas.c_str());
        chave(s, 1);
        // The balance keys are gathered before the deletion, as afterwards the lines are gone. The
        // set merges lines that share month, product, size and deposit; this document gives twenty
        // keys.
        std::set<std::tuple<std::string, int, std::string, int>> saldos;
        int n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++n;
            saldos.insert({texto(s, 6), sqlite3_column_int(s, 3), texto(s, 7), sqlite3_column_int(s, 4)});
        }
        sqlite3_exec(c.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        s = c.prepara(apagaLinhas.c_str());
        chave(s, 1);
        sqlite3_step(s);
        // The count refers to the latest write on the connection, so it is checked before anything
        // else is written. A difference means the deletion missed lines that were read.
        if (sqlite3_changes(c.db_) != n)
            st.SkipWithError("linhas");
        // Runs after the lines are deleted, so the rebuild no longer finds them. With a million
        // documents, each product still has 9,999 lines in that month.
        for (const auto& [mes, produto, tamanho, deposito] : saldos)
            if (!bench::refazSaldoMesCruComDocumento(c, Filial, mes, produto, tamanho, deposito))
                st.SkipWithError(sqlite3_errmsg(c.db_));
        // Steps the counter back only when the deleted document was the last one issued. The
        // target is in the middle, so no row changes here, and for that reason Filial needs no
        // copy to restore.
        s = c.prepara("UPDATE Filial SET UltimaNota = UltimaNota - 1 WHERE Filial = ? AND UltimaNota = ? AND UltimaNota > 0");
        sqlite3_bind_int(s, 1, Filial);
        sqlite3_bind_int(s, 2, nota);
        sqlite3_step(s);
        s = c.prepara(apagaCabecalho.c_str());
        chave(s, 1);
        sqlite3_step(s);
        s = c.prepara("DELETE FROM Obserfat WHERE Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND DT_ENTRADA = ? AND "
                      "Seq_Obs > 1000");
        // The key is bound by hand because this table's condition puts the client before the
        // number and has no document type, so chave does not fit.
        sqlite3_bind_int(s, 1, Filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_bind_int(s, 3, nota);
        sqlite3_bind_text(s, 4, kData, -1, SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_exec(c.db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    restaura(c.db_);
}

BENCHMARK(BM_ListaAbre)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlListaAbre)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListaPesquisa)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlListaPesquisa)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Exclusao)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlExclusao)->Unit(benchmark::kMillisecond);

} // namespace

// Each pair names a benchmark and its raw counterpart exactly as registered above; renaming a
// function means changing its pair.
int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_ListaAbre", "BM_SqlListaAbre"},
                                     {"BM_ListaPesquisa", "BM_SqlListaPesquisa"},
                                     {"BM_Exclusao", "BM_SqlExclusao"}},
                                    [] {
                                        registra();
                                        // Calling arquivo() here prepares the file during setup,
                                        // before a benchmark first asks for it.
                                        defineBancoEmpresa(Banco::abreSQLite(arquivo()));
                                        for (const char* t : {"HISTEST", "NOTAI3"})
                                            bancoEmpresa().garanteTabela(QString::fromLatin1(t));
                                        contexto().FilialAtual = Filial;
                                    });
}
