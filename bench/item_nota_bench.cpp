// Opening and saving one item of the invoice screen on a document of 100
// items in a company of a million items (KRAV_BENCH_ITENS sets another
// size), beside the same reads and writes in bare SQL on the SQLite C API:
// the document's line count and last item, the history, nature and product
// rows, the item with its extension row and the product's last sale in one
// transaction, and the running totals. The tax engine is left out of both
// sides (it has its own benchmark). The saved item is deleted outside the
// timing, so every round starts from the same 100 items. Compare two
// company sizes: the cost must follow the document, not the tables.

#include "comum/filial_fatura.h"
#include "comum/dialogos_recusa.h"
#include "comum/empresa_gerada.h"
#include "comum/sql_cru.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/inclusao/tabelas_fatura.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace krav;

namespace {

// Both sides save this product, and it needs its row in Estproma for the document's branch.
constexpr int kProduto = 1;

struct Empresa {
    QString arquivo;
    // In key order: Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA. The raw side binds the
    // first four as integers and the fifth as ISO date text, by position.
    QVariantList chave; // the 100-item document
};


// Built on the first call and shared by both benchmarks. The document's key leaves the generation
// callback as a mark, which empresaGerada hands back and chaveDaMarca turns into the key again.
// The branch is opened only after the company's database is set.
Empresa& empresa()
{
    static Empresa e = [] {
        Empresa r;
        registraTabelasFilial();
        registraTabelasFatura();
        const qint64 itens = bench::itensBench();
        r.arquivo = bench::pastaBench().filePath(QStringLiteral("krav_bench_item_nota_%1.sqlite").arg(itens));
        gerador::Config c = bench::configBench(itens);
        // Both benchmarks rely on this count: the screen side expects the new item to be 101, and
        // both clean up by deleting every item above 100. Change them together.
        c.itensPrimeiro = 100;
        const QByteArray marca = bench::empresaGerada(r.arquivo, c, [](Banco& b, const gerador::Resultado& g) {
            // What the generator leaves out and an item save reads.
            for (const char* t : {"Filial", "Natuoper", "ObseProd", "Sldpr"})
                b.garanteTabela(QString::fromLatin1(t));
            b.executa(QStringLiteral("INSERT INTO Filial (Filial, NOME) VALUES (1, 'MATRIZ'), (2, 'FILIAL')"));
            // Nature 5102 and history 51 are the ones BM_SqlCru reads and writes into its item, so
            // these rows must stay in step with its literals.
            b.executa(QStringLiteral("INSERT INTO Natuoper (Cod_NatOpe, GERA_DUPL) VALUES (5102, 'S'), (6102, 'S'), (1102, 'N')"));
            b.executa(QStringLiteral("UPDATE HISTEST SET ATUCADPROD = 'S' WHERE Est_Hist = 51"));
            b.executa(QStringLiteral("UPDATE Estproma SET CONVERSAO = 1, SIT_TRIBUT = '0'"));
            b.executa(QStringLiteral("ANALYZE"));
            return bench::marcaDaChave(g);
        });
        r.chave = bench::chaveDaMarca(marca);
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        bench::abreFilialFatura(r.chave[0].toInt());
        instalaDialogos(std::make_unique<bench::DialogosSemPerguntas>());
        return r;
    }();
    return e;
}

/// The item saved by a round, deleted so the next one meets 100 items.
void apagaItem101(sqlite3* db, const Empresa& e)
{
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    for (const char* t : {"notai", "notai3"}) {
        sqlite3_stmt* s = nullptr;
        const std::string sql = std::string("DELETE FROM ") + t +
                                " WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? "
                                "AND Num_Item > 100";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_int(s, i + 1, e.chave[i].toInt());
        sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }
}

// The application's own connection stays open on this file, so a lock is waited for up to 5
// seconds instead of failing at once. With WAL and synchronous FULL each commit syncs the log, and
// that cost is part of the raw timing. The caller closes the connection.
sqlite3* abre(const QString& arquivo)
{
    sqlite3* db = nullptr;
    krav::bench::abreSqliteCru(arquivo, &db, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    return db;
}

// Drives the screen's logic without a window: position on the document, put it in edit, then in
// each round start an item, fill it and confirm it. Everything before the loop is untimed setup.
void BM_Tela(benchmark::State& st)
{
    Empresa& e = empresa();
    TDMMovPed& mp = DMMovPed();
    mp.TNotas.Open();
    if (!mp.TNotas.FindKey(e.chave)) {
        st.SkipWithError("documento não encontrado");
        return;
    }
    mp.TNotas.Edit(); // held by the screen while items are typed
    mp.TNotai.Open();
    TelaMovFaturaSemJanela tela;
    tela.unidade = QStringLiteral("UN");
    tela.ncm = QStringLiteral("12345678");
    tela.descricao = QStringLiteral("PRODUTO");
    MovFaturaLogica l(tela, mp);
    // With the tax and cost steps emptied, nothing here computes the item's amounts, so the loop
    // fills BT_ICMS itself.
    l.calculaImpostosItem = [] {};
    l.custoItemNota = [] {};
    l.ModoEdicaoNota = QStringLiteral("I");
    l.MaxItensNota = 9999;
    l.UltimoTipoDesconto = QStringLiteral("P");
    for (auto _ : st) {
        tela.chamadas.clear();
        l.ListaBotaoIncluirClick();
        Table& i = mp.TNotai;
        i[QStringLiteral("Cod_Reduz")].SetAsInteger(kProduto);
        // Quantity 2 at price 10 gives the 20 put in BT_ICMS, the same figures the raw INSERT
        // carries.
        i[QStringLiteral("QUANTIDADE")].SetAsFloat(2);
        i[QStringLiteral("PRECO_UNIT")].SetAsFloat(10);
        i[QStringLiteral("BT_ICMS")].SetAsFloat(20);
        mp.TEstProma.FindKey({e.chave[0], kProduto});
        l.ItensBotaoOKClick();
        st.PauseTiming();
        // A completed save leaves the table browsing on item 101. Without this check a refused
        // save would pass as a very fast one.
        if (i.State() != dsBrowse || i[QStringLiteral("Num_Item")].AsInteger() != 101)
            st.SkipWithError("item não gravado");
        // Through the screen's own connection: its open reads would not
        // see another connection's delete in time to write again.
        for (const char* t : {"Notai", "NOTAI3"})
            bancoEmpresa().executa(QStringLiteral("DELETE FROM %1 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                                  "Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item > 100")
                                       .arg(QLatin1String(t)),
                                   {e.chave[0], e.chave[1], e.chave[2], e.chave[3],
                                    bancoEmpresa().paraMotor(e.chave[4], TipoCampo::Date)});
        st.ResumeTiming();
    }
    // Drops the edit held since before the loop, so the document's header is not written.
    mp.TNotas.Cancel();
}

void BM_SqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    sqlite3* db = abre(e.arquivo);
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    std::map<std::string, sqlite3_stmt*> cache;
    // Statements are cached by their SQL text, so only the first round pays for preparing them.
    // Each comes back reset but with its old bindings, so callers must bind again whatever
    // changes.
    auto prepara = [&](const char* sql) {
        sqlite3_stmt*& s = cache[sql];
        if (!s && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            st.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(s);
        return s;
    };
    // Binds the five key fields from the given position on: starting at 6 it fills parameters 6 to
    // 10. The date is bound without a copy, which holds because data outlives every statement.
    auto chave = [&](sqlite3_stmt* s, int primeiro) {
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_int(s, primeiro + i, e.chave[i].toInt());
        sqlite3_bind_text(s, primeiro + 4, data.constData(), int(data.size()), SQLITE_STATIC);
    };
    double soma = 0;
    for (auto _ : st) {
        // One aggregate row gives the count of items with a value, the last item number and that
        // item's deposit. It comes back even for a document without items, where MAX is NULL and
        // reads as 0; with the 100 items the new number is 101.
        sqlite3_stmt* s = prepara(
            "SELECT SUM(CASE WHEN COALESCE(I.BT_ICMS, 0) + COALESCE(I.BI_ICMS, 0) + COALESCE(I.BO_ICMS, 0) <> 0 THEN 1 ELSE 0 END), "
            "MAX(I.Num_Item), (SELECT L.Cod_Deposi FROM notai L WHERE L.Filial = ? AND L.Num_Nota = ? AND L.Tipo_Nota = ? "
            "AND L.Cod_Clifor = ? AND L.DT_ENTRADA = ? ORDER BY L.Num_Item DESC LIMIT 1) FROM notai I LEFT JOIN estproma P "
            "ON P.Filial = I.Filial AND P.Cod_Reduz = I.Cod_Reduz WHERE I.Filial = ? AND I.Num_Nota = ? AND I.Tipo_Nota = ? "
            "AND I.Cod_Clifor = ? AND I.DT_ENTRADA = ?");
        chave(s, 1);
        chave(s, 6);
        int ultimo = 0;
        if (sqlite3_step(s) == SQLITE_ROW)
            ultimo = sqlite3_column_int(s, 1);
        s = prepara("SELECT * FROM histest WHERE Est_Hist = 51");
        if (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_int(s, 2);
        s = prepara("SELECT * FROM natuoper WHERE Cod_NatOpe = 5102");
        if (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_bytes(s, 10);
        s = prepara("SELECT * FROM estproma WHERE Filial = ? AND Cod_Reduz = ?");
        sqlite3_bind_int(s, 1, e.chave[0].toInt());
        sqlite3_bind_int(s, 2, kProduto);
        if (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_double(s, 6);

        // Takes the write lock at once instead of at the first INSERT. The item, its extension row
        // and the product's last sale then share one commit, and so one sync of the log.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        s = prepara("INSERT INTO notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, Parametro, Cod_Reduz, "
                    "Cod_Deposi, ANO_MES, DESCR_PROD, QUANTIDADE, PRECO_UNIT, BT_ICMS, Unid_Pad, Nat_Oper, CalcIcmIpi, "
                    "DESCIT_PV, TipoPreco, Cod_Vend2) VALUES (?, ?, ?, ?, ?, ?, 51, ?, 1, '202401', 'PRODUTO', 2, 10, 20, 'UN', "
                    "5102, 'N', 'P', '*', 0)");
        chave(s, 1);
        sqlite3_bind_int(s, 6, ultimo + 1);
        sqlite3_bind_int(s, 7, kProduto);
        sqlite3_step(s);
        s = prepara("INSERT INTO notai3 (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, IndTotal, IssqnRetido) "
                    "VALUES (?, ?, ?, ?, ?, ?, 'S', 'N')");
        chave(s, 1);
        sqlite3_bind_int(s, 6, ultimo + 1);
        sqlite3_step(s);
        s = prepara("UPDATE estproma SET Cod_Ult_Cl = ?, Nr_Ult_Nf = ?, DATA_VEND = ?, QTD_VEND = 2, PRECO_VEND = 10 "
                    "WHERE Filial = ? AND Cod_Reduz = ?");
        sqlite3_bind_int(s, 1, e.chave[3].toInt());
        sqlite3_bind_int(s, 2, e.chave[1].toInt());
        sqlite3_bind_text(s, 3, data.constData(), int(data.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 4, e.chave[0].toInt());
        sqlite3_bind_int(s, 5, kProduto);
        sqlite3_step(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        // Runs after the commit, over all 101 items. VLR_IPI is added only where CalcIcmIpi is not
        // 'S'; the new item has 'N' and brings 20 through BT_ICMS.
        s = prepara("SELECT SUM(COALESCE(I.BT_ICMS, 0) + COALESCE(I.BI_ICMS, 0) + COALESCE(I.BO_ICMS, 0) + "
                    "CASE WHEN COALESCE(I.CalcIcmIpi, '') <> 'S' THEN COALESCE(I.VLR_IPI, 0) ELSE 0 END), "
                    "SUM(COALESCE(I.QUANTIDADE, 0)) FROM notai I WHERE I.Filial = ? AND I.Num_Nota = ? AND I.Tipo_Nota = ? "
                    "AND I.Cod_Clifor = ? AND I.DT_ENTRADA = ?");
        chave(s, 1);
        if (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_double(s, 0);
        st.PauseTiming();
        // A statement that stopped on a row keeps its read open even after COMMIT. Resetting them
        // all ends those reads before the delete, and the next round starts with none pending.
        for (auto& [_, p] : cache)
            sqlite3_reset(p);
        apagaItem101(db, e);
        st.ResumeTiming();
    }
    benchmark::DoNotOptimize(soma);
    // The cached statements live until here and must be finalized before the connection can close.
    for (auto& [_, p] : cache)
        sqlite3_finalize(p);
    sqlite3_close(db);
}

BENCHMARK(BM_Tela)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlCru)->Unit(benchmark::kMicrosecond);

} // namespace

// The pair holds the names the two BENCHMARK lines register, so a renamed function must be renamed
// here too.
int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv, {{"BM_Tela", "BM_SqlCru"}}, [] { empresa(); });
}
