// Saving a 100-item invoice (items and their extensions read, the header,
// items, client and header extension locked, each item's stock parameter,
// taxes and expense shares written, the balance rows rebuilt from their
// months' items, header totals, audit row, one transaction) through the
// invoice screen's save, beside the same work in bare SQL on the SQLite C
// API (the same locks and columns; the tax values derived from the bases,
// not computed as the engine does), on a company of a million items (KRAV_BENCH_ITENS sets another size). The company is
// generated into the run's folder (bench/comum/pasta_bench.h); each run saves the
// same document again. With KRAV_BENCH_MOTORES=postgres (and the
// KRAV_TEST_PG_* settings of scripts/pg-temp) the company lives in a schema
// of that server and the save is measured beside the same work on libpq,
// the locks taken as the data layer takes them there (session advisory
// locks on hashed keys).

#include "comum/dialogos_recusa.h"
#include "comum/empresa_pg.h"
#include "comum/pg_teste.h"
#include "comum/sql_cru.h"
#include "comum/empresa_gerada.h"
#include "comum/relator.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_movped.h"
#include "data/motor_interno.h"
#include "data/sessao.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "services/log_sistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>

#include <map>
#include <set>
#include <tuple>
#include <vector>

using namespace krav;

namespace {

using Empresa = bench::EmpresaComDocumento;

// Matches part of the variable and ignores case, so a list that contains "postgres" selects that
// engine for the whole process.
bool noPostgres() { return qEnvironmentVariable("KRAV_BENCH_MOTORES").toLower().contains(QLatin1String("postgres")); }

// The item count in the name keeps companies of different sizes in separate schemas, so a change
// of size does not reuse the wrong data.
QString esquemaPg() { return bench::esquemaBench(QStringLiteral("bench_gravacao_%1").arg(bench::itensBench())); }

// Builds or opens the company once and keeps it for the process. The result's chave holds the
// document's five key values in the order branch, number, type, client and entry date, and the
// code below relies on those positions.
Empresa& empresa()
{
    static Empresa e = [] {
        if (noPostgres()) {
            Empresa r;
            // On PostgreSQL the database is opened first, since the document is generated through
            // that connection. On SQLite the file is generated first and then opened.
            defineBancoEmpresa(Banco::abrePostgres(bench::configPgTeste(), esquemaPg()));
            Banco& b = bancoEmpresa();
            r.chave = bench::documentoGeradoPg(b, esquemaPg());
            registraTabelasGravacaoNota();
            bench::preparaGravacaoNota(b, r.chave);
            return r;
        }
        Empresa r = bench::empresaComDocumento(bench::arquivoBench("gravacao"));
        registraTabelasGravacaoNota();
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        Banco& b = bancoEmpresa();
        bench::preparaGravacaoNota(b, r.chave);
        // The lock table, for the bare side's locks.
        b.travaRegistro(QStringLiteral("Filial"), QStringLiteral("0"), 7);
        // Gives back the lock taken above under the same owner number. The call was made for the
        // table it leaves behind, and a lock still held could meet the ones taken later.
        b.liberaTudo(7);
        return r;
    }();
    return e;
}

// Statements and commits a run sends to SQLite (KRAV_BENCH_TRACE=1 also
// prints each statement once per run), so a save's cost can be read beside
// the bare work's.
struct Contagem {
    // Its address is handed to SQLite as the trace's context, so it must stay alive while the
    // trace is on. On PostgreSQL comandos carries round trips and commits stays at zero.
    qint64 comandos = 0, commits = 0;
    bool imprime = qEnvironmentVariableIsSet("KRAV_BENCH_TRACE");
};

// SQLite calls this when a statement starts to run; with the STMT event, p is the prepared
// statement. The count is therefore of executions, and a statement prepared once and run a hundred
// times adds a hundred.
int conta(unsigned, void* ctx, void* p, void*)
{
    auto* c = static_cast<Contagem*>(ctx);
    ++c->comandos;
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
    // RELEASE counts along with COMMIT and END because it can close a transaction that a savepoint
    // opened. The release of a nested savepoint is counted too.
    if (sql && (qstrnicmp(sql, "COMMIT", 6) == 0 || qstrnicmp(sql, "RELEASE", 7) == 0 || qstrnicmp(sql, "END", 3) == 0))
        ++c->commits;
    // The %.400s cuts long statements at 400 bytes. The text is the statement as prepared, with
    // its ? signs and not the bound values.
    if (c->imprime && sql)
        std::fprintf(stderr, "  sql: %.400s\n", sql);
    return 0;
}

void observa(sqlite3* db, Contagem& c) { sqlite3_trace_v2(db, SQLITE_TRACE_STMT, conta, &c); }

void relata(benchmark::State& st, Contagem& c)
{
    if (noPostgres()) {
        // PostgreSQL: the connection's round trips (Qt's driver not counted).
        st.counters["idas"] = benchmark::Counter(double(c.comandos), benchmark::Counter::kAvgIterations);
        return;
    }
    st.counters["comandos"] = benchmark::Counter(double(c.comandos), benchmark::Counter::kAvgIterations);
    st.counters["commits"] = benchmark::Counter(double(c.commits), benchmark::Counter::kAvgIterations);
}

sqlite3* conexaoDe(Banco& b)
{
    const QVariant h = b.db().driver()->handle();
    // Qt wraps the driver's handle in a QVariant whose data is a pointer to the connection
    // pointer, hence the extra dereference. The type name is compared first because another driver
    // holds another type. The null returned then also tells grava which way to count.
    return h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(h.data()) : nullptr;
}

// The save through the invoice screen's logic, run by `laco` (the
// benchmark's loop, or once to warm a fresh schema).
void grava(Empresa& e, const std::function<void(const std::function<void()>&)>& laco,
           const std::function<void(const char*)>& erro, Contagem& c)
{
    // Installed before the logic runs, so questions raised during the save go to this handler and
    // not to a user.
    instalaDialogos(std::make_unique<bench::DialogosRecusa>());
    Contexto& ctx = contexto();
    // The branch in the shared context has to be that of the document's key, since the header is
    // looked up by the key while the save works with the context.
    ctx.FilialAtual = e.chave[0].toInt();
    ctx.FatModNf = 1;
    ctx.ModoFaturamento = QStringLiteral("FAT");
    TDMMovPed& dm = DMMovPed();
    dm.TNotas.Open();
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica logica(tela, dm);
    logica.ModoEdicaoNota = QStringLiteral("A");
    sqlite3* db = conexaoDe(bancoEmpresa());
    // Switched on after the dataset and the screen logic are set up, so their statements are not
    // charged to the saves.
    if (db)
        observa(db, c);
    // The data layer's round-trip counter keeps running for the life of the connection, so its
    // value before the loop is subtracted afterwards.
    const quint64 idas0 = db ? 0 : direto(bancoEmpresa()).idas;
    laco([&] {
        // The header is located again by its full key on each run, so a run does not depend on
        // where the previous save left the dataset. FindKey comes before Edit because Edit acts on
        // the current row.
        if (!dm.TNotas.FindKey(e.chave))
            erro("documento não encontrado");
        dm.TNotas.Edit();
        logica.CabecalhoBotaoGravarClick();
        // A save that went through returns the dataset to browse. If a check or a refused question
        // stopped it, the edit is still open, and this is how the failure shows.
        if (dm.TNotas.State() != dsBrowse)
            erro("a nota não foi gravada");
        // The windowless screen keeps a record of its calls; emptied here, it does not grow with
        // the number of runs.
        tela.chamadas.clear();
        // Switches printing off after the first run, so a trace shows one save instead of as many
        // as the benchmark repeats.
        c.imprime = false;
    });
    if (db)
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
    else
        c.comandos = qint64(direto(bancoEmpresa()).idas - idas0);
    dm.TNotas.Close();
    // Drops the data module, so a later call starts from a new one and not from datasets this call
    // has used.
    liberaDMMovPed();
}

// The library may call this several times while it settles the iterations. Each call has its own
// counter, so the averages belong to the iterations of that call.
void BM_Gravacao(benchmark::State& st)
{
    Empresa& e = empresa();
    Contagem c;
    grava(
        e,
        [&](const std::function<void()>& corpo) {
            for (auto _ : st)
                corpo();
        },
        [&](const char* m) { st.SkipWithError(m); }, c);
    relata(st, c);
}

class Escritor : public bench::SqlCru {
public:
    explicit Escritor(const QString& arquivo) : SqlCru(arquivo, true) {}
    // The result of sqlite3_exec is dropped. What the benchmark does check is the number of locks
    // obtained.
    void executa(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
};

// SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary may be passed, as with the
// literal given for the audit row.
void texto(sqlite3_stmt* s, int i, const QByteArray& t) { sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT); }

// Works on six digits, year and then month: "202612" becomes "202701" and "202608" becomes
// "202609". The padding zero matters because the result is compared as text with the stored
// Ano_Mes.
QByteArray mesSeguinte(const QByteArray& anoMes)
{
    int ano = anoMes.left(4).toInt();
    int mes = anoMes.mid(4, 2).toInt() + 1;
    if (mes > 12) {
        mes = 1;
        ++ano;
    }
    return QByteArray::number(ano) + (mes < 10 ? "0" : "") + QByteArray::number(mes);
}
// The reverse step: "202701" becomes "202612" and "202610" becomes "202609". It finds the balance
// a month starts from.
QByteArray mesAnterior(const QByteArray& anoMes)
{
    int ano = anoMes.left(4).toInt();
    int mes = anoMes.mid(4, 2).toInt() - 1;
    if (mes < 1) {
        mes = 12;
        --ano;
    }
    return QByteArray::number(ano) + (mes < 10 ? "0" : "") + QByteArray::number(mes);
}

// Both bare benchmarks read this by column position: 0 to 4 identify the item and its balance, 5
// to 7 are its bases, 8 and 9 its taxes, 12 to 14 the conversion and weights. A column added in
// the middle would shift them. The left joins keep items that lack an extension, product or
// packing.
constexpr const char* kItens =
    "SELECT i.Num_Item, i.Cod_Reduz, i.Cod_Deposi, i.ANO_MES, i.TAMANHO, i.BT_ICMS, i.BI_ICMS, i.BO_ICMS, i.VLR_ICMS, "
    "i.VLR_IPI, e.VlrBasePis, e.IndTotal, p.CONVERSAO, p.PESO, p.PESOBRUTO, m.Peso_Liq "
    "FROM notai i LEFT JOIN notai3 e ON e.Filial = i.Filial AND e.Num_Nota = i.Num_Nota AND e.Tipo_Nota = i.Tipo_Nota "
    "AND e.Cod_Clifor = i.Cod_Clifor AND e.DT_ENTRADA = i.DT_ENTRADA AND e.Num_Item = i.Num_Item "
    "LEFT JOIN estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
    "LEFT JOIN embalage m ON m.Codigo = i.Cod_Embal "
    "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? ORDER BY i.Num_Item";
// The five parameters come in the order branch, month, product, size and deposit. kMes and the
// start of kGravaSaldo use the same order, so one helper can bind the three.
constexpr const char* kSaldo =
    "SELECT Fisico, Fisico2 FROM sldpr WHERE Filial = ? AND Ano_Mes = ? AND Cod_Reduz = ? AND Tamanho = ? AND Cod_Deposi = ?";
// The month's items in the index's terms, with their header, history and
// extension.
constexpr const char* kMes =
    "SELECT i.QUANTIDADE, i.Quantidade2, i.Parametro, s.Filial, h.Est_Hist, h.Param_Hist, c.NaoAtualizaSaldos "
    "FROM notai i LEFT JOIN notas s ON s.Filial = i.Filial AND s.Num_Nota = i.Num_Nota AND s.Tipo_Nota = i.Tipo_Nota "
    "AND s.Cod_Clifor = i.Cod_Clifor AND s.DT_ENTRADA = i.DT_ENTRADA LEFT JOIN histest h ON h.Est_Hist = s.Est_Hist "
    "LEFT JOIN notai3 c ON c.Filial = i.Filial AND c.Num_Nota = i.Num_Nota AND c.Tipo_Nota = i.Tipo_Nota "
    "AND c.Cod_Clifor = i.Cod_Clifor AND c.DT_ENTRADA = i.DT_ENTRADA AND c.Num_Item = i.Num_Item "
    "WHERE i.Filial = ? AND UPPER(COALESCE(i.ANO_MES, '')) = UPPER(COALESCE(?, '')) AND COALESCE(i.Cod_Reduz, 0) = "
    "COALESCE(?, 0) AND UPPER(COALESCE(i.TAMANHO, '')) = UPPER(COALESCE(?, '')) AND COALESCE(i.Cod_Deposi, 0) = COALESCE(?, 0)";
// Inserts the month's balance or replaces its two quantities if the row exists. Financeiro and
// Dolar are set to 0 on insertion and left alone on a conflict. The five columns named in ON
// CONFLICT need a unique index.
constexpr const char* kGravaSaldo =
    "INSERT INTO sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2, Financeiro, Dolar) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0) ON CONFLICT (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi) "
    "DO UPDATE SET Fisico = excluded.Fisico, Fisico2 = excluded.Fisico2";

// What identifies a balance. The helpers take the month as a separate argument, because the later
// months are rebuilt with the same product, size and deposit.
struct ChaveSaldo {
    int filial, produto, deposito;
    QByteArray mes, tamanho;
};

void bindSaldo(sqlite3_stmt* s, const ChaveSaldo& k, const QByteArray& mes)
{
    sqlite3_bind_int(s, 1, k.filial);
    texto(s, 2, mes);
    sqlite3_bind_int(s, 3, k.produto);
    texto(s, 4, k.tamanho);
    sqlite3_bind_int(s, 5, k.deposito);
}

// Sums a month from its items, starting with the balance carried in. From 10, an item of 4 with
// parameter 51 leads to 6, while with parameter 50 or lower it leads to 14.
std::pair<double, double> somaMes(Escritor& w, const ChaveSaldo& k, const QByteArray& mes, std::pair<double, double> inicio)
{
    sqlite3_stmt* s = w.prepara(kMes);
    bindSaldo(s, k, mes);
    while (sqlite3_step(s) == SQLITE_ROW) {
        // Items marked "S" are left out of the balance. The type is tested first because a missing
        // extension gives a null, for which sqlite3_column_text returns a null pointer.
        if (sqlite3_column_type(s, 6) == SQLITE_TEXT && std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 6))) == "S")
            continue;
        // The history's parameter counts when both the header and its history were found.
        // Otherwise the item's own Parametro decides, and a null there reads as 0, which adds.
        const bool temHistorico = sqlite3_column_type(s, 3) != SQLITE_NULL && sqlite3_column_type(s, 4) != SQLITE_NULL;
        const int parametro = temHistorico ? sqlite3_column_int(s, 5) : sqlite3_column_int(s, 2);
        // Parameters above 50 take stock out, the others bring it in. Both quantities take the
        // same sign.
        const double sinal = parametro > 50 ? -1 : 1;
        inicio.first += sinal * sqlite3_column_double(s, 0);
        inicio.second += sinal * sqlite3_column_double(s, 1);
    }
    return inicio;
}

void gravaSaldo(Escritor& w, const ChaveSaldo& k, const QByteArray& mes, std::pair<double, double> v)
{
    sqlite3_stmt* s = w.prepara(kGravaSaldo);
    bindSaldo(s, k, mes);
    sqlite3_bind_double(s, 6, v.first);
    sqlite3_bind_double(s, 7, v.second);
    sqlite3_step(s);
}

// Repeats the save's work for the same document. The statements are counted by the same trace as
// on the other side, so the two counters can be compared directly.
void BM_SqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    Escritor w(e.arquivo);
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    Contagem c;
    c.imprime = false;
    observa(w.db_, c);
    // Binds the document's five key values from position desde on: chave(s, 4) fills 4 to 8 and
    // leaves 9 for the item. The date goes in as ISO text, the form prepared once above.
    auto chave = [&](sqlite3_stmt* s, int desde) {
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_int(s, desde + i, e.chave[i].toInt());
        texto(s, desde + 4, data);
    };
    const std::string documento = e.textoChave();
    for (auto _ : st) {
        // The items read, then the locks the save takes before writing: the
        // header's on its own, the items', the client's and the header
        // extension's in one transaction; all given back with the write.
        sqlite3_stmt* s = w.prepara(kItens);
        chave(s, 1);
        // A set, so items that share month, product, size and deposit have their balance rebuilt
        // once and not once per item. It is ordered by month first, so an earlier month is rebuilt
        // before a later one that starts from it.
        std::set<std::tuple<QByteArray, int, QByteArray, int>> chaves;
        std::vector<std::pair<int, double>> itens; // item, its bases
        double bases = 0, icms = 0, ipi = 0, pesoL = 0, pesoB = 0;
        std::vector<std::pair<std::string, std::string>> travas;
        while (sqlite3_step(s) == SQLITE_ROW) {
            itens.push_back({sqlite3_column_int(s, 0),
                             sqlite3_column_double(s, 5) + sqlite3_column_double(s, 6) + sqlite3_column_double(s, 7)});
            chaves.insert({reinterpret_cast<const char*>(sqlite3_column_text(s, 3)), sqlite3_column_int(s, 1),
                           QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 4))), sqlite3_column_int(s, 2)});
            bases += sqlite3_column_double(s, 5) + sqlite3_column_double(s, 6) + sqlite3_column_double(s, 7);
            icms += sqlite3_column_double(s, 8);
            ipi += sqlite3_column_double(s, 9);
            // A missing product or a conversion of zero counts as 1, which avoids a division by
            // zero. A weight of 12 with a conversion of 4 adds 3.
            const double conv = sqlite3_column_double(s, 12) == 0 ? 1 : sqlite3_column_double(s, 12);
            pesoL += sqlite3_column_double(s, 13) / conv;
            pesoB += sqlite3_column_double(s, 14) / conv;
            travas.emplace_back("notai", documento + "|" + std::to_string(itens.back().first));
        }
        sqlite3_reset(s);
        travas.emplace_back("clifor", e.chave[0].toString().toStdString() + "|" + e.chave[3].toString().toStdString());
        bench::TravasCru cabecalho(w, {{"notas", documento}});
        bench::TravasCru documentoTravado(w, std::move(travas));
        bench::TravasCru extensao(w, {{"notas3", documento}});
        // The header's lock is taken outside a transaction opened here, ahead of the others. trava
        // returns how many locks were obtained, so anything but 1 means the header was not locked.
        if (cabecalho.trava() != 1)
            st.SkipWithError("trava do cabeçalho");
        w.executa("BEGIN IMMEDIATE");
        // One lock per item plus the client's: 101 for a hundred items. The count is compared
        // exactly, so a single lock that was refused is noticed.
        if (documentoTravado.trava() != int(itens.size()) + 1 || extensao.trava() != 1)
            st.SkipWithError("travas");
        // Commits the locks before the write starts, as the save does, so that this extra commit
        // is part of the measured cost.
        w.executa("COMMIT");

        w.executa("BEGIN IMMEDIATE");
        // The checks' writes: the stamps and each item's stock parameter.
        s = w.prepara("DELETE FROM NOTAS_Carimbos WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
                      "Dt_Entrada = ?");
        chave(s, 1);
        sqlite3_step(s);
        s = w.prepara("UPDATE Notai SET Parametro = ? WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? "
                      "AND DT_ENTRADA = ?");
        // Written before the balances are rebuilt, because somaMes falls back on the item's
        // Parametro when the header has no history. At 51 such an item counts as an exit.
        sqlite3_bind_int(s, 1, 51);
        chave(s, 2);
        sqlite3_step(s);
        // Each item's taxes and its share of the expenses, as the save
        // writes them: one row of the item, one of its extension.
        for (const auto& [item, base] : itens) {
            s = w.prepara("UPDATE notai SET Vlr_Pis = ?, Vlr_Cofins = ?, Vlr_irrf = ? WHERE Filial = ? AND Num_Nota = ? AND "
                          "Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item = ?");
            // Derived from the base by fixed factors: a base of 1000 writes 16.5 and 76. The
            // columns and the row count match the save's, while the engine's calculation is left
            // out.
            sqlite3_bind_double(s, 1, base * 0.0165);
            sqlite3_bind_double(s, 2, base * 0.076);
            sqlite3_bind_double(s, 3, 0);
            chave(s, 4);
            sqlite3_bind_int(s, 9, item);
            sqlite3_step(s);
            s = w.prepara("UPDATE notai3 SET Bt_Icms_Despesas = ?, Bi_Icms_Despesas = ?, Bo_Icms_Despesas = ?, "
                          "Vlr_Icms_Despesas = ?, Vlr_Frete = ?, Vlr_Seguro = ?, Vlr_Outras_Despesas = ?, VlrBasePis = ?, "
                          "VlrBaseCofins = ?, PercIssqn = 0, VlrIssqn = 0, BaseIssqn = 0, VlrIssqnRetido = 0, "
                          "VlrBaseISSQNRetido = 0, CSOSN = '', CSOSN_vCredSN = 0, PisAliqQtd = 'N', SitTribut_Pis = '01', "
                          "CofinsAliqQtd = 'N', SitTribut_Cofins = '01' WHERE Filial = ? AND Num_Nota = ? AND "
                          "Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item = ?");
            // The seven expense columns get zero. The c of this loop hides the statement counter
            // of the same name. Positions 8 and 9 are the bases, 10 to 14 the key and 15 the item.
            for (int c = 1; c <= 7; ++c)
                sqlite3_bind_double(s, c, 0);
            sqlite3_bind_double(s, 8, base);
            sqlite3_bind_double(s, 9, base);
            chave(s, 10);
            sqlite3_bind_int(s, 15, item);
            sqlite3_step(s);
        }
        for (const auto& [mes, produto, tamanho, deposito] : chaves) {
            const ChaveSaldo k{e.chave[0].toInt(), produto, deposito, mes, tamanho};
            // When the previous month has no balance row, the month starts from zero.
            std::pair<double, double> anterior{0, 0};
            sqlite3_stmt* p = w.prepara(kSaldo);
            bindSaldo(p, k, mesAnterior(mes));
            if (sqlite3_step(p) == SQLITE_ROW)
                anterior = {sqlite3_column_double(p, 0), sqlite3_column_double(p, 1)};
            auto corrente = somaMes(w, k, mes, anterior);
            // The document's own month is written even when its balance did not change; the
            // following months are written when they differ.
            gravaSaldo(w, k, mes, corrente);
            // The following months that exist, rebuilt in turn.
            for (QByteArray m = mesSeguinte(mes);; m = mesSeguinte(m)) {
                p = w.prepara(kSaldo);
                bindSaldo(p, k, m);
                // The chain ends at the first month without a row. With rows for 202601, 202602
                // and 202604, a document of 202601 rebuilds 202602 and does not reach 202604.
                if (sqlite3_step(p) != SQLITE_ROW)
                    break;
                const std::pair<double, double> guardado{sqlite3_column_double(p, 0), sqlite3_column_double(p, 1)};
                // The month is summed again even if the one before it was unchanged, and its
                // result is the start of the next. The stored pair was copied out before this, so
                // it is still available for the comparison.
                corrente = somaMes(w, k, m, corrente);
                // An exact comparison of doubles: the last bit is enough to cause a write.
                if (corrente != guardado)
                    gravaSaldo(w, k, m, corrente);
            }
        }
        s = w.prepara("UPDATE notas SET BT_ICMS = ?, VLR_ICMS = ?, VLR_IPI = ?, DT_LANCAM = ? WHERE Filial = ? AND "
                      "Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
        // Header totals gathered while the items were read, so the items are not read a second
        // time.
        sqlite3_bind_double(s, 1, bases);
        sqlite3_bind_double(s, 2, icms);
        sqlite3_bind_double(s, 3, ipi);
        texto(s, 4, data);
        chave(s, 5);
        sqlite3_step(s);
        s = w.prepara("UPDATE notas3 SET VlrBasePis = ? WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                      "Cod_Clifor = ? AND DT_ENTRADA = ?");
        sqlite3_bind_double(s, 1, pesoL + pesoB);
        chave(s, 2);
        sqlite3_step(s);
        // The audit table's name depends on today's date. A table name cannot be a bound
        // parameter, so the statement's text is put together here in each run.
        const QByteArray tabela = TabelaLogSistema(QDate::currentDate()).toUtf8();
        const QByteArray log = "INSERT INTO " + tabela + " (Filial, Data, Hora, Janela, Acao, Usuario, AutoInc, Log) "
                               "VALUES (?, ?, '10:00:00', 'foMovFatura', 'E', 'Nenhum', (SELECT COALESCE(MAX(AutoInc), 0) + 1 FROM " +
                               tabela + "), ?)";
        // AutoInc is the table's highest value plus one, or 1 when it is empty. The transaction
        // already holds SQLite's write lock, so no other connection can take the same number
        // before the COMMIT.
        s = w.prepara(log.constData());
        sqlite3_bind_int(s, 1, e.chave[0].toInt());
        texto(s, 2, data);
        texto(s, 3, "Alteração de nota fiscal");
        sqlite3_step(s);
        // Given back before the COMMIT, so the release belongs to the same transaction as the
        // document's writes.
        documentoTravado.libera();
        w.executa("COMMIT");
    }
    relata(st, c);
}

// Seventeen significant digits bring a double back unchanged from text. A balance written through
// this can therefore be read and compared exactly in the next run; with fewer digits it could seem
// changed and be written again.
std::string numero(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

/// The same work on libpq: the values read and written as text, the locks
/// as the data layer takes them on PostgreSQL (session advisory locks on
/// hashed keys, taken in one statement per group and given back in one).
void BM_SqlCruPg(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::PgCru c(esquemaPg());
    const std::vector<std::string> chave{e.chave[0].toString().toStdString(), e.chave[1].toString().toStdString(),
                                         e.chave[2].toString().toStdString(), e.chave[3].toString().toStdString(),
                                         e.chave[4].toDate().toString(Qt::ISODate).toStdString()};
    // Builds a parameter list as leading values, the five key values, then trailing ones.
    // com({"51"}) gives six parameters with 51 first, which suits statements whose SET comes
    // before the key in the WHERE.
    auto com = [&](std::vector<std::string> antes, std::vector<std::string> depois = {}) {
        antes.insert(antes.end(), chave.begin(), chave.end());
        antes.insert(antes.end(), depois.begin(), depois.end());
        return antes;
    };
    const auto chaveTrava = [&c](const std::string& s) { return c.chaveTrava(s); };
    const std::string documento = e.textoChave();
    const std::string tabela = TabelaLogSistema(QDate::currentDate()).toStdString();
    const std::string log = "INSERT INTO " + tabela + " (Filial, Data, Hora, Janela, Acao, Usuario, AutoInc, Log) VALUES "
                            "(?, ?, '10:00:00', 'foMovFatura', 'E', 'Nenhum', (SELECT COALESCE(MAX(AutoInc), 0) + 1 FROM " +
                            tabela + "), ?)";
    // unnest turns the two arrays into rows of item and base, so one statement updates the
    // extensions of the whole document. The arrays must have the same length, or the missing bases
    // would be null.
    const std::string item3 = "UPDATE notai3 e SET Bt_Icms_Despesas = 0, Bi_Icms_Despesas = 0, Bo_Icms_Despesas = 0, "
                              "Vlr_Icms_Despesas = 0, Vlr_Frete = 0, Vlr_Seguro = 0, Vlr_Outras_Despesas = 0, VlrBasePis = u.base, "
                              "VlrBaseCofins = u.base, PercIssqn = 0, VlrIssqn = 0, BaseIssqn = 0, VlrIssqnRetido = 0, "
                              "VlrBaseISSQNRetido = 0, CSOSN = '', CSOSN_vCredSN = 0, PisAliqQtd = 'N', SitTribut_Pis = '01', "
                              "CofinsAliqQtd = 'N', SitTribut_Cofins = '01' FROM unnest(?::int[], ?::float8[]) AS u(item, base) "
                              "WHERE e.Filial = ? AND e.Num_Nota = ? AND e.Tipo_Nota = ? AND e.Cod_Clifor = ? AND "
                              "e.DT_ENTRADA = ? AND e.Num_Item = u.item";
    // Puts the month in second place: k holds branch, product, size and deposit, and the balance
    // statements expect branch, month, product, size, deposit.
    auto saldo = [&](const std::vector<std::string>& k, const std::string& mes) {
        return std::vector<std::string>{k[0], mes, k[1], k[2], k[3]};
    };
    auto somaMes = [&](const std::vector<std::string>& k, const std::string& mes, std::pair<double, double> v) {
        PGresult* r = c.consulta(kMes, saldo(k, mes));
        for (int i = 0; i < PQntuples(r); ++i) {
            if (std::string(PQgetvalue(r, i, 6)) == "S")
                continue;
            // Follows the rule of the SQLite side: the history's parameter if header and history
            // were found, else the item's own. A null parameter is an empty string here, which
            // atoi reads as 0, so the item adds to the stock.
            const bool temHistorico = !PQgetisnull(r, i, 3) && !PQgetisnull(r, i, 4);
            const int parametro = std::atoi(PQgetvalue(r, i, temHistorico ? 5 : 2));
            const double sinal = parametro > 50 ? -1 : 1;
            v.first += sinal * std::atof(PQgetvalue(r, i, 0));
            v.second += sinal * std::atof(PQgetvalue(r, i, 1));
        }
        return v;
    };
    auto gravaSaldo = [&](const std::vector<std::string>& k, const std::string& mes, std::pair<double, double> v) {
        std::vector<std::string> p = saldo(k, mes);
        p.push_back(numero(v.first));
        p.push_back(numero(v.second));
        c.consulta(kGravaSaldo, p);
    };
    // Tries a group of locks in one round trip. The keys go as an array literal such as {11,22},
    // and the query returns those that could not be locked, so an empty result means success. The
    // literal is returned as well, because the release needs exactly the same keys.
    auto trava = [&](const std::vector<std::string>& chaves) {
        std::string lista = "{";
        for (const std::string& k : chaves)
            lista += (lista.size() > 1 ? "," : "") + chaveTrava(k);
        lista += "}";
        // pg_try_advisory_lock does not wait for another session. A session may take the same lock
        // several times and must release it as often, so a lock left over from one run would add
        // up in the next.
        PGresult* r = c.consulta("SELECT u.k FROM unnest(?::bigint[]) AS u(k) WHERE NOT pg_try_advisory_lock(u.k)", {lista});
        return std::make_pair(lista, PQntuples(r) == 0);
    };
    // Taken after the connection is ready, so its setup does not enter the average per run.
    const quint64 idas0 = c.idas;
    for (auto _ : st) {
        PGresult* r = c.consulta(kItens, chave);
        std::set<std::tuple<std::string, std::string, std::string, std::string>> chaves;
        std::vector<std::pair<std::string, double>> itens; // item, its bases
        double bases = 0, icms = 0, ipi = 0, pesoL = 0, pesoB = 0;
        std::vector<std::string> travas;
        for (int i = 0; i < PQntuples(r); ++i) {
            // A null comes as an empty string, which atof reads as 0. Missing extensions and
            // products therefore add nothing, as on the SQLite side.
            auto d = [&](int col) { return std::atof(PQgetvalue(r, i, col)); };
            itens.push_back({PQgetvalue(r, i, 0), d(5) + d(6) + d(7)});
            chaves.insert({PQgetvalue(r, i, 3), PQgetvalue(r, i, 1), PQgetvalue(r, i, 4), PQgetvalue(r, i, 2)});
            bases += d(5) + d(6) + d(7);
            icms += d(8);
            ipi += d(9);
            const double conv = d(12) == 0 ? 1 : d(12);
            pesoL += d(13) / conv;
            pesoB += d(14) / conv;
            travas.push_back("notai|" + documento + "|" + itens.back().first);
        }
        travas.push_back("clifor|" + chave[0] + "|" + chave[3]);
        // The header's lock is its own statement before BEGIN, in the order the SQLite side uses.
        const auto cabecalho = trava({"notas|" + documento});
        if (!cabecalho.second)
            st.SkipWithError("trava do cabeçalho");
        c.executa("BEGIN");
        // These are session locks, so the COMMIT that follows does not release them; they hold
        // through the second transaction until the explicit unlock.
        const auto documentoTravado = trava(travas);
        const auto extensao = trava({"notas3|" + documento});
        if (!documentoTravado.second || !extensao.second)
            st.SkipWithError("travas");
        c.executa("COMMIT");

        c.executa("BEGIN");
        c.consulta("DELETE FROM NOTAS_Carimbos WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
                   "Dt_Entrada = ?",
                   chave);
        c.consulta("UPDATE Notai SET Parametro = ? WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? "
                   "AND DT_ENTRADA = ?",
                   com({"51"}));
        // Each item's taxes and expense shares: one statement for the items,
        // one for their extensions, the values as arrays (a statement per
        // row would cost a round trip each).
        std::string numeros = "{", pis = "{", cofins = "{", basesItens = "{";
        for (const auto& [item, base] : itens) {
            // One separator serves the four lists, since they grow together. Items 1 and 2 with
            // bases 100 and 200 give {1,2} and {100,200}; without items the lists become {} and
            // the updates touch no row.
            const char* sep = numeros.size() > 1 ? "," : "";
            numeros += sep + item;
            pis += sep + numero(base * 0.0165);
            cofins += sep + numero(base * 0.076);
            basesItens += sep + numero(base);
        }
        for (std::string* t : {&numeros, &pis, &cofins, &basesItens})
            *t += "}";
        // The arrays are parameters 1 to 3 and the document's key follows, the order com produces.
        // Rows are matched to their values by item number, not by their place in the array.
        c.consulta("UPDATE notai n SET Vlr_Pis = u.pis, Vlr_Cofins = u.cofins, Vlr_irrf = 0 FROM unnest(?::int[], "
                   "?::float8[], ?::float8[]) AS u(item, pis, cofins) WHERE n.Filial = ? AND n.Num_Nota = ? AND "
                   "n.Tipo_Nota = ? AND n.Cod_Clifor = ? AND n.DT_ENTRADA = ? AND n.Num_Item = u.item",
                   com({numeros, pis, cofins}));
        c.consulta(item3.c_str(), com({numeros, basesItens}));
        // The set's first field is the month, so balances are rebuilt from the earliest month on,
        // each distinct balance once.
        for (const auto& [mes, produto, tamanho, deposito] : chaves) {
            const std::vector<std::string> k{chave[0], produto, tamanho, deposito};
            const QByteArray m0 = QByteArray::fromStdString(mes);
            std::pair<double, double> anterior{0, 0};
            PGresult* p = c.consulta(kSaldo, saldo(k, mesAnterior(m0).toStdString()));
            if (PQntuples(p) == 1)
                anterior = {std::atof(PQgetvalue(p, 0, 0)), std::atof(PQgetvalue(p, 0, 1))};
            auto corrente = somaMes(k, mes, anterior);
            gravaSaldo(k, mes, corrente);
            for (QByteArray m = mesSeguinte(m0);; m = mesSeguinte(m)) {
                p = c.consulta(kSaldo, saldo(k, m.toStdString()));
                // Stops at the first month without a balance row, by the same rule as the SQLite
                // loop, so both sides rebuild the same months.
                if (PQntuples(p) != 1)
                    break;
                // Parsed into numbers before the month is summed again, so the old pair can be
                // compared with the new one. An unchanged month costs two reads and no write.
                const std::pair<double, double> guardado{std::atof(PQgetvalue(p, 0, 0)), std::atof(PQgetvalue(p, 0, 1))};
                corrente = somaMes(k, m.toStdString(), corrente);
                if (corrente != guardado)
                    gravaSaldo(k, m.toStdString(), corrente);
            }
        }
        // The three totals and the date come first, then the key. chave[4] appears twice in the
        // list: as DT_LANCAM and as part of the key.
        c.consulta("UPDATE notas SET BT_ICMS = ?, VLR_ICMS = ?, VLR_IPI = ?, DT_LANCAM = ? WHERE Filial = ? AND "
                   "Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?",
                   com({numero(bases), numero(icms), numero(ipi), chave[4]}));
        c.consulta("UPDATE notas3 SET VlrBasePis = ? WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                   "Cod_Clifor = ? AND DT_ENTRADA = ?",
                   com({numero(pesoL + pesoB)}));
        c.consulta(log.c_str(), {chave[0], chave[4], "Alteração de nota fiscal"});
        c.executa("COMMIT");
        // Released after the COMMIT, so a session that then gets the lock already sees the saved
        // document. There is one statement per group, and the count folds the results into a
        // single row.
        for (const auto* l : {&cabecalho.first, &documentoTravado.first, &extensao.first})
            c.consulta("SELECT count(pg_advisory_unlock(u.k)) FROM unnest(?::bigint[]) AS u(k)", {*l});
        c.limpa();
    }
    // The same counter name relata uses on this engine, so the two sides' round trips can be
    // compared.
    st.counters["idas"] = benchmark::Counter(double(c.idas - idas0), benchmark::Counter::kAvgIterations);
}

} // namespace

int main(int argc, char** argv)
{
    const bool pg = noPostgres();
    // The pair names the save and the bare case it is set against, so both names must match those
    // registered below. The bare name depends on the engine.
    return bench::executaBenchmarks(argc, argv, {{"BM_Gravacao", pg ? "BM_SqlCruPg" : "BM_SqlCru"}}, [pg] {
        // The company is opened inside this function and before registration, so its preparation
        // is outside the measured time.
        Empresa& e = empresa();
        benchmark::RegisterBenchmark("BM_Gravacao", BM_Gravacao)->Unit(benchmark::kMillisecond);
        if (!pg) {
            benchmark::RegisterBenchmark("BM_SqlCru", BM_SqlCru)->Unit(benchmark::kMillisecond);
            return;
        }
        // One save first, so a fresh schema holds every table the bare
        // side writes (the month's audit table among them).
        Contagem c;
        // The loop given here runs the save once, without a benchmark state. There is no state to
        // report an error to, so a failure ends the process through qFatal. The counter is filled
        // but not reported.
        grava(
            e, [](const std::function<void()>& corpo) { corpo(); }, [](const char* m) { qFatal("%s", m); }, c);
        // Registered after that first save, because the bare statements write to tables it may
        // have had to create.
        benchmark::RegisterBenchmark("BM_SqlCruPg", BM_SqlCruPg)->Unit(benchmark::kMillisecond);
    });
}
