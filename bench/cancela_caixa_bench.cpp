// The till's sale cancel on a sale of 100 items with 10 receivables, each
// with its settlement, in a company of a million items (KRAV_BENCH_ITENS
// sets another size), beside the same locks, reads and deletions in bare
// SQL on the SQLite C API. The sale is a copy of the generated 100-item
// document under another number, made again outside the timing before
// each round. Compare two company sizes: the cost must follow the sale's
// rows, not the tables.

#include "comum/dialogos_recusa.h"
#include "comum/empresa_gerada.h"
#include "comum/filial_fatura.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "pos/cancelamento_caixa.h"
#include "products/tabelas_produtos.h"

#include <QDir>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

// Num_Nota of the copied sale. preparaVenda deletes by this number alone, whatever the branch or
// client, so no generated document may carry it. The text "B990001-" in the receivable names
// repeats the value, here and in the lock keys: change them together.
constexpr int kCopia = 990001;
constexpr int kDuplicatas = 10;

// The static is filled on the first call and later calls return the same object, so the connection
// set here as the company's is the one preparaVenda goes on writing through.
bench::EmpresaComDocumento& empresa()
{
    static bench::EmpresaComDocumento e = [] {
        registraTabelasFilial();
        registraTabelasFatura();
        registraTabelasMovPed();
        registraTabelasProdutos();
        // The till's benchmark company, made by it when missing.
        auto r = bench::empresaComDocumento(
            bench::pastaBench().filePath(QStringLiteral("krav_bench_caixa_%1.sqlite").arg(bench::itensBench())));
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        Banco& b = bancoEmpresa();
        for (const char* t : {"Filial", "Notas", "Notai", "NOTAI3", "NOTAS3", "Duplicat", "Baixadpl"})
            b.garanteTabela(QString::fromLatin1(t));
        // The file is reused between runs, so the branch row goes in only when it is not there
        // yet.
        if (!b.escalar(QStringLiteral("SELECT 1 FROM Filial WHERE Filial = ?"), {r.chave[0]}).isValid())
            b.executa(QStringLiteral("INSERT INTO Filial (Filial, NOME) VALUES (?, 'MATRIZ')"), {r.chave[0]});
        bench::abreFilialFatura(r.chave[0].toInt());
        instalaDialogos(std::make_unique<bench::DialogosSemPerguntas>());
        // One lock is taken and given back during setup, before any round is timed; a refused lock
        // needs no release.
        if (b.travaRegistro(QStringLiteral("Notas"), QStringLiteral("bench"), 99))
            b.liberaRegistro(QStringLiteral("Notas"), QStringLiteral("bench"), 99);
        return r;
    }();
    return e;
}

/// Copies the rows of `tabela` that match the document's key under the
/// copy's number.
void copia(Banco& b, const QString& tabela, const QVariantList& chave)
{
    // Two lists in the same column order: the names to insert into and the expressions to select.
    // They differ only at Num_Nota, where the source is the literal number: "Filial,Num_Nota,..."
    // is filled from "Filial,990001,...".
    QStringList colunas, origem;
    QSqlQuery q = b.executa(QStringLiteral("PRAGMA table_info(%1)").arg(tabela));
    while (q.next()) {
        const QString c = q.value(1).toString();
        colunas << c;
        // SQLite matches column names without regard to case, so the comparison does too; a missed
        // Num_Nota would copy the rows under their original number.
        origem << (c.compare(QLatin1String("Num_Nota"), Qt::CaseInsensitive) == 0 ? QString::number(kCopia) : c);
    }
    // Table and column names cannot be bound as parameters, so they are put into the text; only
    // the key values are bound. The WHERE takes the original's number, so a copy already in the
    // table is never its own source.
    b.executa(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                             "Cod_Clifor = ? AND DT_ENTRADA = ?")
                  .arg(tabela, colunas.join(QLatin1Char(',')), origem.join(QLatin1Char(','))),
              chave);
}

/// The copy of the 100-item sale with its 10 receivables and settlements.
void preparaVenda()
{
    bench::EmpresaComDocumento& e = empresa();
    Banco& b = bancoEmpresa();
    // The key in the order the WHERE of copia expects: branch, number, type, client, entry date.
    // The date goes through paraMotor so that it compares equal to the stored form.
    const QVariantList chave{e.chave[0], e.chave[1], e.chave[2], e.chave[3], b.paraMotor(e.chave[4], TipoCampo::Date)};
    // The whole sale is remade in one transaction: a single commit instead of one for each
    // statement, and no half-made sale is visible to the other connection.
    Transacao tr(b);
    for (const char* t : {"Notas", "Notai", "NOTAI3", "NOTAS3"}) {
        // A round that failed, or an earlier run, may have left its copy behind; without this
        // deletion the insert would meet the same keys again.
        b.executa(QStringLiteral("DELETE FROM %1 WHERE Num_Nota = ?").arg(QLatin1String(t)), {kCopia});
        copia(b, QString::fromLatin1(t), chave);
    }
    b.executa(QStringLiteral("DELETE FROM Duplicat WHERE Nota = ?"), {kCopia});
    // Settlements are inserted without the sale's number, so they are found by the prefix of their
    // receivable's name.
    b.executa(QStringLiteral("DELETE FROM Baixadpl WHERE DUPLICATA LIKE 'B990001-%'"));
    // Makes B990001-0 to B990001-9. Each settlement repeats the branch, system, client, name and
    // date of its receivable, which is how the bare deletion below finds it.
    for (int k = 0; k < kDuplicatas; ++k) {
        const QString d = QStringLiteral("B990001-%1").arg(k);
        b.executa(QStringLiteral("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, Nota, VALOR) "
                                 "VALUES (?, '0', ?, ?, ?, ?, 10)"),
                  {e.chave[0], e.chave[3], d, chave[4], kCopia});
        b.executa(QStringLiteral("INSERT INTO Baixadpl (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, Num_Seq) "
                                 "VALUES (?, '0', ?, ?, ?, 1)"),
                  {e.chave[0], e.chave[3], d, chave[4]});
    }
    tr.confirma();
}

void BM_CancelaVenda(benchmark::State& st)
{
    bench::EmpresaComDocumento& e = empresa();
    // The key of the copy: everything from the original document except the number.
    const VendaCaixa v{e.chave[0].toInt(), kCopia, e.chave[2].toInt(), e.chave[3].toInt(), e.chave[4].toDate()};
    for (auto _ : st) {
        // A successful cancel deletes the sale, so each round needs a new one; making it is kept
        // out of the measured time.
        st.PauseTiming();
        preparaVenda();
        st.ResumeTiming();
        // A refused cancel would be quick and look like a good time, so it marks the run as
        // failed.
        if (!CancelaVendaCaixa(v))
            st.SkipWithError("venda não cancelada");
    }
}

void BM_CancelaVendaSqlCru(benchmark::State& st)
{
    bench::EmpresaComDocumento& e = empresa();
    bench::SqlCru cru(e.arquivo, true);
    sqlite3* db = cru.db_;
    // With WAL and full sync, each commit waits for the log to reach the disk, and that wait is
    // part of the measured cost.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    // Bound below with SQLITE_STATIC, which keeps only the pointer: this buffer must stay
    // unchanged and outlive every statement that uses it, hence its place outside the loop.
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    const int filial = e.chave[0].toInt(), tipo = e.chave[2].toInt(), cliente = e.chave[3].toInt();
    // Binds the five key columns in the order of `onde`, from position `primeiro` on: with 1 they
    // take positions 1 to 5.
    auto chave = [&](sqlite3_stmt* s, int primeiro) {
        sqlite3_bind_int(s, primeiro, filial);
        sqlite3_bind_int(s, primeiro + 1, kCopia);
        sqlite3_bind_int(s, primeiro + 2, tipo);
        sqlite3_bind_int(s, primeiro + 3, cliente);
        sqlite3_bind_text(s, primeiro + 4, data.constData(), int(data.size()), SQLITE_STATIC);
    };
    // The locks the till takes: the header, its items, the receivables and
    // the branch row of the number.
    const std::string doc = QStringLiteral("%1|%2|%3|%4|%5").arg(filial).arg(kCopia).arg(tipo).arg(cliente).arg(QString::fromLatin1(data)).toStdString();
    // Pairs of table and record key, with the key's parts joined by "|". The list ends with 2 +
    // 100 + 10 = 112 entries, the number trava() must return below.
    std::vector<std::pair<std::string, std::string>> linhas{{"Notas", doc}, {"Filial", std::to_string(filial)}};
    for (int n = 1; n <= 100; ++n)
        linhas.push_back({"Notai", doc + "|" + std::to_string(n)});
    for (int k = 0; k < kDuplicatas; ++k)
        linhas.push_back({"Duplicat", std::to_string(filial) + "|0|" + std::to_string(cliente) + "|B990001-" + std::to_string(k) +
                                          "|" + data.toStdString()});
    bench::TravasCru travas(cru, linhas);
    const char* onde = " WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?";
    // The header's row goes last, after the items and the two side tables. All four share the same
    // WHERE, so one chave(s, 1) serves each.
    const std::string apaga[] = {std::string("DELETE FROM NOTAI3") + onde, std::string("DELETE FROM Notai") + onde,
                                 std::string("DELETE FROM NOTAS3") + onde, std::string("DELETE FROM Notas") + onde};
    const std::string itens = std::string("SELECT Num_Item, NumOS, Cod_Reduz, Cod_Deposi, Ano_Mes, Tamanho, Bt_Icms FROM Notai") + onde;
    for (auto _ : st) {
        st.PauseTiming();
        // Reads are ended before preparaVenda writes through the other connection. In WAL, a read
        // left open would stay on the old snapshot: it would not see the new sale and could not
        // turn into a write.
        cru.terminaLeituras();
        preparaVenda();
        st.ResumeTiming();
        sqlite3_stmt* s = cru.prepara(itens.c_str());
        chave(s, 1);
        double total = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            total += sqlite3_column_double(s, 6);
        // The names are copied because the pointer from sqlite3_column_text does not outlast the
        // next step, and they are needed later to delete the settlements.
        std::vector<std::string> duplicatas;
        s = cru.prepara("SELECT DUPLICATA FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_bind_text(s, 3, data.constData(), int(data.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 4, kCopia);
        while (sqlite3_step(s) == SQLITE_ROW)
            duplicatas.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        // IMMEDIATE takes the write lock at once, so no other connection can write between the
        // locks and the deletions, and everything ends in one commit.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (travas.trava() != int(linhas.size()))
            st.SkipWithError("travas não obtidas");
        // One deletion per receivable, by name, since the settlement's key holds no sale number:
        // ten in each round.
        for (const std::string& d : duplicatas) {
            s = cru.prepara("DELETE FROM Baixadpl WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND DUPLICATA = ? AND DATA_ENT = ?");
            sqlite3_bind_int(s, 1, filial);
            sqlite3_bind_int(s, 2, cliente);
            sqlite3_bind_text(s, 3, d.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, data.constData(), int(data.size()), SQLITE_STATIC);
            sqlite3_step(s);
        }
        s = cru.prepara("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_bind_text(s, 3, data.constData(), int(data.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 4, kCopia);
        sqlite3_step(s);
        for (const std::string& sql : apaga) {
            s = cru.prepara(sql.c_str());
            chave(s, 1);
            if (sqlite3_step(s) != SQLITE_DONE)
                st.SkipWithError(sqlite3_errmsg(db));
        }
        s = cru.prepara("SELECT UltimaNota FROM Filial WHERE Filial = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_step(s);
        // Released before the COMMIT, so taking and freeing the locks belong to the same
        // transaction as the deletions.
        travas.libera();
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The UltimaNota query was stepped once and not run to its end; such a read survives the
        // COMMIT, so it is ended here, inside the timing.
        cru.terminaLeituras();
        // The sum has no other use; this keeps the compiler from dropping the reading of the
        // items.
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_CancelaVenda)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CancelaVendaSqlCru)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The pair is given by name, so these strings must match the registered functions.
    return bench::executaBenchmarks(argc, argv, {{"BM_CancelaVenda", "BM_CancelaVendaSqlCru"}}, [] { empresa(); });
}
