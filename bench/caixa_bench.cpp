// One Enter of the till's item screen, F9 (the finish) and the EPSON coupon's
// mirror, on a sale of 100 items in a company
// of a million items (KRAV_BENCH_ITENS sets another size), beside the same
// reads and writes in bare SQL on the SQLite C API: the product by its
// code, the month's balance rebuilt and read, the item with its extension
// row in one transaction, and the sale's total. The tax engine is left out
// of both sides (it has its own benchmark). The item written is deleted
// outside the timing, so every round meets the same 100 items. Compare two
// company sizes: the cost must follow the sale, not the tables.

#include "comum/filial_fatura.h"
#include "comum/dialogos_recusa.h"
#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "pos/itens_caixa.h"
#include "products/tabelas_produtos.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <array>
#include <map>

using namespace krav;

namespace {

// The one product both sides sell: the till receives it as typed text, the bare side binds it as
// Cod_Reduz, so both read the same product row.
constexpr int kProduto = 1;

// What the benchmarks share: the file's path, from which the bare sides open their own
// connections, and the key of the sale. The key's order is branch, number, kind, client, entry
// date, and the code picks its parts by index.
struct Empresa {
    QString arquivo;
    QVariantList chave;  // the 100-item sale
};


// Prepares the company once and hands the same one to each benchmark. The order matters: the
// tables are registered before the database is generated, the sale's key is taken from the
// generator's mark, and the database is made current before bancoEmpresa() is used for the
// remaining setup.
Empresa& empresa()
{
    static Empresa e = [] {
        Empresa r;
        registraTabelasFilial();
        registraTabelasFatura();
        registraTabelasProdutos();
        const qint64 itens = bench::itensBench();
        // The item count is part of the file name, so companies of different sizes keep separate
        // files.
        r.arquivo = bench::pastaBench().filePath(QStringLiteral("krav_bench_caixa_%1.sqlite").arg(itens));
        gerador::Config c = bench::configBench(itens);
        // Gives the sale its 100 items. The clean-ups that delete Num_Item > 100 and the mirror's
        // count of 200 item lines both rest on this number.
        c.itensPrimeiro = 100;
        const QByteArray marca = bench::empresaGerada(r.arquivo, c, [](Banco& b, const gerador::Resultado& g) {
            for (const char* t : {"Filial", "Natuoper", "Sldpr", "NOTAI3", "HISTEST"})
                b.garanteTabela(QString::fromLatin1(t));
            b.executa(QStringLiteral("INSERT INTO Filial (Filial, NOME) VALUES (1, 'MATRIZ'), (2, 'FILIAL')"));
            b.executa(QStringLiteral("INSERT INTO Natuoper (Cod_NatOpe, GERA_DUPL) VALUES (5102, 'S'), (6102, 'S'), (1102, 'N')"));
            // With CONVERSAO at 1, the weight sum in BM_FinalizaSqlCru, which skips products whose
            // conversion is not above zero, takes in each item whose product is found.
            b.executa(QStringLiteral("UPDATE Estproma SET CONVERSAO = 1, SIT_TRIBUT = '0', LISTA1 = 10"));
            b.executa(QStringLiteral("ANALYZE"));
            return bench::marcaDaChave(g);
        });
        r.chave = bench::chaveDaMarca(marca);
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        // The tables the finish joins, which the generator may not create.
        for (const char* t : {"Estado", "Aliqbase", "Carimbo", "Duplicat"})
            bancoEmpresa().garanteTabela(QString::fromLatin1(t));
        // The branch's item limit, which the generator leaves empty.
        bancoEmpresa().executa(QStringLiteral("UPDATE Filial SET FATQTITNF = 999"));
        // Comes after the item limit is written, so a branch record read here already holds 999.
        bench::abreFilialFatura(r.chave[0].toInt());
        instalaDialogos(std::make_unique<bench::DialogosSemPerguntas>());
        // The record-lock table, which the bare sides write as the till does.
        if (bancoEmpresa().travaRegistro(QStringLiteral("Notas"), QStringLiteral("bench"), 99))
            bancoEmpresa().liberaRegistro(QStringLiteral("Notas"), QStringLiteral("bench"), 99);
        return r;
    }();
    return e;
}

// Opens a bare connection that the caller must close. WAL with synchronous FULL makes SQLite sync
// the log at each commit, so the bare writes pay for durability too.
sqlite3* abre(const QString& arquivo)
{
    sqlite3* db = nullptr;
    bench::abreSqliteCru(arquivo, &db, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    return db;
}

/// Binds the sale's key (branch, number, kind, client, entry date) from `primeiro`.
void ligaChave(sqlite3_stmt* s, int primeiro, const Empresa& e, const QByteArray& data)
{
    // The key fills five consecutive parameters: four integers, then the date. Starting at 3, for
    // instance, it takes 3 to 7, so a statement's own parameters must lie outside that run.
    for (int i = 0; i < 4; ++i)
        sqlite3_bind_int(s, primeiro + i, e.chave[i].toInt());
    // SQLITE_STATIC makes no copy, so the caller's date bytes must stay alive and unchanged while
    // the statement uses them. The benchmarks hold them in a local that lasts through the loop.
    sqlite3_bind_text(s, primeiro + 4, data.constData(), int(data.size()), SQLITE_STATIC);
}

// Puts the sale back to its 100 items by removing higher item numbers from the item table and its
// extension. It goes through the till's own connection, with the entry date converted to the form
// the engine stores.
void apagaItensNovos(const Empresa& e)
{
    for (const char* t : {"Notai", "NOTAI3"})
        bancoEmpresa().executa(QStringLiteral("DELETE FROM %1 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                              "Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item > 100")
                                   .arg(QLatin1String(t)),
                               {e.chave[0], e.chave[1], e.chave[2], e.chave[3],
                                bancoEmpresa().paraMotor(e.chave[4], TipoCampo::Date)});
}

// Times one Enter that writes an item. Preparing the blank item and deleting the written one
// happen while the clock is paused, so FormKeyPress is the work measured.
void BM_Caixa(benchmark::State& st)
{
    Empresa& e = empresa();
    EstadoVendaCaixa estado;
    TelaItensCaixaSemJanela tela;
    ItensFrenteCaixa v(tela, estado, e.chave[1].toInt(), e.chave[3].toInt());
    // Stands in for the tax engine with a fixed base of 20, which is the quantity of 2 at the list
    // price of 10 and equals the BT_ICMS the bare INSERT writes.
    v.calculaImpostos = [] { DMMovPed().TNotai[QStringLiteral("BT_ICMS")].SetAsFloat(20); };
    v.custoItem = [] {};
    for (auto _ : st) {
        st.PauseTiming();
        v.NovoItemVenda();
        v.item().referencia = QString::number(kProduto);
        v.item().quantidade = 2;
        // The key press is handled according to the focused field, so the focus is put back on the
        // reference before each round.
        tela.foco = QStringLiteral("edReferencia");
        st.ResumeTiming();
        if (!v.FormKeyPress())
            st.SkipWithError("item não gravado");
        st.PauseTiming();
        apagaItensNovos(e);
        st.ResumeTiming();
    }
}

// Repeats the Enter's reads and writes in plain statements: last item, product, nature, balance in
// one transaction, item and extension in a second, then the total. As in BM_Caixa, the deletion of
// the new item is not timed.
void BM_SqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    sqlite3* db = abre(e.arquivo);
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    // Year and month run together as the balance key, so a sale of 15 March 2024 gives 202403.
    const QByteArray anoMes = e.chave[4].toDate().toString(QStringLiteral("yyyyMM")).toUtf8();
    std::map<std::string, sqlite3_stmt*> cache;
    auto prepara = [&](const char* sql) {
        // A reference to the map's own slot, null the first time a text is seen. Filling it here
        // means each statement is compiled in the first round and reused afterwards.
        sqlite3_stmt*& s = cache[sql];
        if (!s && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            st.SkipWithError(sqlite3_errmsg(db));
        // Clears the previous run so that new values can be bound; on a statement that failed to
        // prepare, resetting null does nothing.
        sqlite3_reset(s);
        return s;
    };
    auto chave = [&](sqlite3_stmt* s, int primeiro) { ligaChave(s, primeiro, e, data); };
    const int filial = e.chave[0].toInt();
    double soma = 0;
    for (auto _ : st) {
        // The open row: last item of the sale.
        sqlite3_stmt* s = prepara("SELECT MAX(Num_Item) FROM notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                  "Cod_Clifor = ? AND DT_ENTRADA = ?");
        chave(s, 1);
        // MAX over no items still returns one row, holding NULL, which reads as 0 and would make
        // the next item number 1. With the 100-item sale it gives 100.
        int ultimo = 0;
        if (sqlite3_step(s) == SQLITE_ROW)
            ultimo = sqlite3_column_int(s, 0);
        // The product by its code and the sale's nature.
        s = prepara("SELECT * FROM estproma WHERE Filial = ? AND Cod_Reduz = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, kProduto);
        if (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_double(s, 6);
        s = prepara("SELECT Nat_Oper FROM notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
                    "DT_ENTRADA = ?");
        chave(s, 1);
        if (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_int(s, 0);
        // The month's balance rebuilt from its items and read.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // (the expressions of the items' month index, so it serves the read)
        s = prepara("SELECT SUM(CASE WHEN Parametro > 50 THEN -Quantidade ELSE Quantidade END) FROM notai WHERE Filial = ? AND "
                    "UPPER(COALESCE(ANO_MES, '')) = ? AND COALESCE(Cod_Reduz, 0) = ? AND UPPER(COALESCE(TAMANHO, '')) = '' AND "
                    "COALESCE(Cod_Deposi, 0) = 1");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_text(s, 2, anoMes.constData(), int(anoMes.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 3, kProduto);
        // Items with Parametro above 50 count as outgoing, so a sale item of quantity 2 adds -2.
        // If nothing matches, SUM is NULL and the balance reads as 0.
        double fisico = 0;
        if (sqlite3_step(s) == SQLITE_ROW)
            fisico = sqlite3_column_double(s, 0);
        // REPLACE takes the place of a balance row already stored under the same unique key, so
        // later rounds rewrite the month instead of failing on a duplicate.
        s = prepara("INSERT OR REPLACE INTO sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico) VALUES (?, ?, ?, '', 1, ?)");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_text(s, 2, anoMes.constData(), int(anoMes.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 3, kProduto);
        sqlite3_bind_double(s, 4, fisico);
        sqlite3_step(s);
        // The balance is committed before the item is inserted, so it does not count the new item,
        // and each round pays for two commits.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        soma += fisico;
        // The item with its extension row.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        s = prepara("INSERT INTO notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, Parametro, Ano_Mes, Cod_Reduz, "
                    "Cod_Deposi, DESCR_PROD, QUANTIDADE, PRECO_UNIT, BT_ICMS, Nat_Oper, CalcIcmIpi, DESCIT_PV, VLR_DESCIT) "
                    "VALUES (?, ?, ?, ?, ?, ?, 51, ?, ?, 1, 'PRODUTO', 2, 10, 20, 5102, 'N', 'P', 0)");
        // The key takes parameters 1 to 5, which leaves 6 for the item number, 7 for the month and
        // 8 for the product. The literals repeat BM_Caixa's item: 2 at 10, with a base of 20.
        chave(s, 1);
        sqlite3_bind_int(s, 6, ultimo + 1);
        sqlite3_bind_text(s, 7, anoMes.constData(), int(anoMes.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 8, kProduto);
        sqlite3_step(s);
        s = prepara("INSERT INTO notai3 (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, IndTotal) "
                    "VALUES (?, ?, ?, ?, ?, ?, 'S')");
        chave(s, 1);
        // Same key and item number as the row just written, inside the same transaction, so an
        // item and its extension are committed together.
        sqlite3_bind_int(s, 6, ultimo + 1);
        sqlite3_step(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The sale's total.
        s = prepara("SELECT SUM(COALESCE(BT_ICMS, 0) + COALESCE(BI_ICMS, 0) + COALESCE(BO_ICMS, 0) + COALESCE(VLR_IPI, 0) + "
                    "COALESCE(Vlr_IcmSub, 0)) FROM notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? "
                    "AND DT_ENTRADA = ?");
        chave(s, 1);
        if (sqlite3_step(s) == SQLITE_ROW)
            soma += sqlite3_column_double(s, 0);
        st.PauseTiming();
        // Statements that stopped on a row are still active and keep a read open. All are reset
        // before the clean-up writes.
        for (auto& [_, p] : cache)
            sqlite3_reset(p);
        sqlite3_exec(db,
                     QStringLiteral("DELETE FROM notai WHERE Filial = %1 AND Num_Nota = %2 AND Num_Item > 100; "
                                    "DELETE FROM notai3 WHERE Filial = %1 AND Num_Nota = %2 AND Num_Item > 100")
                         .arg(filial)
                         .arg(e.chave[1].toInt())
                         .toUtf8()
                         .constData(),
                     nullptr, nullptr, nullptr);
        st.ResumeTiming();
    }
    // Uses the values read during the rounds, so the compiler cannot drop the code that fetched
    // them.
    benchmark::DoNotOptimize(soma);
    // Each statement must be finalized first: sqlite3_close refuses to close a connection that
    // still has prepared statements.
    for (auto& [_, p] : cache)
        sqlite3_finalize(p);
    sqlite3_close(db);
}

// F9 on the 100-item sale: the items and their products read once, the
// header's totals, the client's statistics and the hour written; the
// closing screen answers at once.
void BM_Finaliza(benchmark::State& st)
{
    Empresa& e = empresa();
    EstadoVendaCaixa estado;
    TelaItensCaixaSemJanela tela;
    ItensFrenteCaixa v(tela, estado, e.chave[1].toInt(), e.chave[3].toInt());
    // The invoicing mode's transport dialog is the operator's time, and
    // the bare side has none.
    v.transporte = nullptr;
    for (auto _ : st) {
        // Set again each round, so a finish starts from the same operation whatever the one before
        // left in the state.
        estado.GvOperacao = QStringLiteral("I");
        if (v.btnFinalizarClick() != FimVenda::Finalizada)
            st.SkipWithError("venda não finalizada");
    }
}

// Does the finish in plain SQL: reads the header with the client's region, sums the items, then
// writes in two transactions. The first updates the header's totals under the record locks, the
// second the client's last purchase and the sale's hour.
void BM_FinalizaSqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::SqlCru cru(e.arquivo, true);
    sqlite3* db = cru.db_;
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    auto prepara = [&](const char* sql) { return cru.prepara(sql); };
    // The header and its companion are written under their record locks,
    // as every station's writes of a document are.
    const std::string chaveVenda = QStringLiteral("%1|%2|%3|%4|%5")
                                       .arg(e.chave[0].toInt())
                                       .arg(e.chave[1].toInt())
                                       .arg(e.chave[2].toInt())
                                       .arg(e.chave[3].toInt())
                                       .arg(QString::fromLatin1(data))
                                       .toStdString();
    bench::TravasCru travas(cru, {{"Notas", chaveVenda}, {"NOTAS3", chaveVenda}});
    auto chave = [&](sqlite3_stmt* s, int primeiro) { ligaChave(s, primeiro, e, data); };
    long rodada = 0;
    for (auto _ : st) {
        sqlite3_stmt* s = prepara("SELECT n.Est_Hist, n.Vlr_Descon, n.Frete_No, n.Despes_Tri, n.Perc_Icms, n.Dt_Emissao, n.Nat_Oper, "
                                  "n.Perc_Bonif, e.REGIAOFISC, (SELECT MAX(o.ICMS) FROM natuoper o WHERE o.Cod_NatOpe = n.Nat_Oper) "
                                  "FROM notas n LEFT JOIN clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
                                  "LEFT JOIN estado e ON e.ESTADO = c.ESTADO WHERE n.Filial = ? AND n.Num_Nota = ? "
                                  "AND n.Tipo_Nota = ? AND n.Cod_Clifor = ? AND n.DT_ENTRADA = ?");
        chave(s, 1);
        std::string regiao;
        // Column 8 is the tax region. The LEFT JOINs return the header even without a client or
        // state row, and the text is then null, which must not be assigned to a std::string.
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 8))
            regiao = reinterpret_cast<const char*>(sqlite3_column_text(s, 8));
        double bt = 0, bi = 0, bo = 0, ipi = 0, icms = 0, sub = 0, peso = 0;
        s = prepara("SELECT i.Num_Item, i.Cod_Reduz, i.Parametro, i.Cod_Deposi, i.Ano_Mes, i.Tamanho, i.CalcIcmIpi, i.Quantidade, "
                    "i.Preco_Unit, i.Bt_Icms, i.Bi_Icms, i.Bo_Icms, i.Vlr_Icms, i.Bt_Ipi, i.Bi_Ipi, i.Bo_Ipi, i.Vlr_Ipi, i.Vlr_CreIpi, "
                    "i.Bt_Substit, i.Vlr_IcmSub, p.Peso, p.PesoBruto, p.Conversao, p.Transf_Icm, i.Car_Codigo, k.Car_Codigo "
                    "FROM notai i LEFT JOIN estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
                    "LEFT JOIN aliqbase a ON a.Filial = i.Filial AND a.Cod_Reduz = i.Cod_Reduz AND a.REGIAOFISC = ? "
                    "LEFT JOIN carimbo k ON k.Car_Codigo = a.COD_CARIMB WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? "
                    "AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? ORDER BY i.Num_Item");
        sqlite3_bind_text(s, 1, regiao.c_str(), -1, SQLITE_TRANSIENT);
        // The region is parameter 1 of the join, so the key starts at 2 and ends at 6.
        chave(s, 2);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The columns are read by position, so the indexes here must follow any change to the
            // SELECT list above.
            bt += sqlite3_column_double(s, 9), bi += sqlite3_column_double(s, 10), bo += sqlite3_column_double(s, 11);
            icms += sqlite3_column_double(s, 12), ipi += sqlite3_column_double(s, 16), sub += sqlite3_column_double(s, 19);
            // Guards the division: a product that is not found gives NULL, read as 0, and adds no
            // weight. A weight of 3, quantity 2 and conversion 1 add 6.
            if (sqlite3_column_double(s, 22) > 0)
                peso += sqlite3_column_double(s, 20) * sqlite3_column_double(s, 7) / sqlite3_column_double(s, 22);
        }
        s = prepara("SELECT ATUCADPROD FROM histest WHERE Est_Hist = 51");
        // The value is not used; the step is there so that the cost of the read is counted.
        sqlite3_step(s);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Both locks, on the header and on its companion, must be obtained. They are taken after
        // BEGIN IMMEDIATE and released before COMMIT, so the header is written while they are
        // held.
        if (travas.trava() != 2)
            st.SkipWithError("travas não obtidas");
        s = prepara("UPDATE notas SET Vlr_Nota = ?, Bt_Icms = ?, Bi_Icms = ?, Bo_Icms = ?, Vlr_Icms = ?, Vlr_Ipi = ?, Vlr_IcmSub = ?, "
                    "Peso_Liqui = ?, Dt_Lancam = ? WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
                    "DT_ENTRADA = ?");
        // The same five amounts as the sale's total in BM_SqlCru. The tax value in icms is stored
        // in its own column but not added.
        const double total = bt + bi + bo + ipi + sub;
        // The array follows the order of the SET list: i = 0 binds the total to parameter 1, i = 7
        // the weight to parameter 8. The date is then 9 and the key 10 to 14.
        for (int i = 0; i < 8; ++i)
            sqlite3_bind_double(s, i + 1, std::array<double, 8>{total, bt, bi, bo, icms, ipi, sub, peso}[size_t(i)]);
        sqlite3_bind_text(s, 9, data.constData(), int(data.size()), SQLITE_STATIC);
        chave(s, 10);
        // An UPDATE that finds no row also ends with SQLITE_DONE, so the change count is what
        // proves that exactly this sale was written.
        if (sqlite3_step(s) != SQLITE_DONE || sqlite3_changes(db) != 1)
            st.SkipWithError(sqlite3_errmsg(db));
        travas.libera();
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        s = prepara("UPDATE clifor SET Data_Ultc = ?, Valor_UltC = ? WHERE Filial = ? AND Cod_Clifor = ?");
        sqlite3_bind_text(s, 1, data.constData(), int(data.size()), SQLITE_STATIC);
        // Adding the round number makes the stored amount differ from the one the previous round
        // left.
        sqlite3_bind_double(s, 2, total + rodada);
        sqlite3_bind_int(s, 3, e.chave[0].toInt());
        sqlite3_bind_int(s, 4, e.chave[3].toInt());
        if (sqlite3_step(s) != SQLITE_DONE)
            st.SkipWithError(sqlite3_errmsg(db));
        // A value that changes every round, as the till's hour and
        // statistics do over a day: an unchanged row would not be written.
        s = prepara("UPDATE notas SET Hora_Emissao = ?, Peso_Brut = ? WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                    "Cod_Clifor = ? AND DT_ENTRADA = ?");
        ++rodada;
        // Five digits, padded and wrapped: round 7 gives 00007 and round 100000 gives 00000.
        const QByteArray hora = QByteArray::number(rodada % 100000).rightJustified(5, '0');
        // The text is a local of this round while the statement lives on, so SQLite is told to
        // keep its own copy.
        sqlite3_bind_text(s, 1, hora.constData(), int(hora.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(s, 2, rodada);
        chave(s, 3);
        sqlite3_step(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(total);
    }
}

// The EPSON coupon's mirror of the 100-item sale: what the closing reads of
// the sale (header, client, seller, branch, items, due dates) and the
// report's lines, beside the same reads and lines from the SQLite C API.
void BM_Espelho(benchmark::State& st)
{
    // Each round reads the sale afresh and builds its lines; only their number is kept, for the
    // check after the loop.
    Empresa& e = empresa();
    EstadoVendaCaixa estado;
    qsizetype linhas = 0;
    for (auto _ : st) {
        const FechamentoCaixa f = LeFechamentoCaixa(bancoEmpresa(), e.chave[1].toInt(), e.chave[3].toInt(), estado);
        linhas += LinhasEspelhoCupom(f, QStringLiteral("000001")).size();
    }
    // A mirror has 12 fixed lines and two for each of the 100 items, 212 in all, so the sum over
    // the rounds must be 212 times the iterations.
    if (linhas != qsizetype(st.iterations()) * (12 + 200))
        st.SkipWithError("espelho sem os 100 itens");
}

// Builds a mirror of the same size from direct reads: six ruled lines, two lines for each item and
// six total lines. Header, due dates and telephones are read for their cost, and of these only the
// sale's total reaches the lines.
void BM_EspelhoSqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::SqlCru cru(e.arquivo);
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    auto prepara = [&](const char* sql) { return cru.prepara(sql); };
    auto chave = [&](sqlite3_stmt* s, int primeiro) { ligaChave(s, primeiro, e, data); };
    std::vector<std::string> linhas;
    char buf[256];
    for (auto _ : st) {
        // Empties the list but keeps its memory, so later rounds do not pay to grow it again.
        linhas.clear();
        sqlite3_stmt* s = prepara("SELECT n.VLR_NOTA, n.Cod_Vend1, c.NOME, c.CGC, c.ENDERECO, c.CIDADE, v.Nome_Vende, f.FIL_CIDADE "
                                  "FROM notas n LEFT JOIN clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
                                  "LEFT JOIN vendedor v ON v.Filial = n.Filial AND v.Cod_Vende = n.Cod_Vend1 "
                                  "LEFT JOIN filial f ON f.Filial = n.Filial WHERE n.Filial = ? AND n.Num_Nota = ? AND "
                                  "n.Tipo_Nota = ? AND n.Cod_Clifor = ? AND n.DT_ENTRADA = ?");
        chave(s, 1);
        double total = 0;
        if (sqlite3_step(s) == SQLITE_ROW)
            total = sqlite3_column_double(s, 0);
        s = prepara("SELECT DATA_VEN, VALOR FROM duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND DATA_ENT = ? "
                    "AND Nota = ? ORDER BY DATA_VEN, DUPLICATA");
        sqlite3_bind_int(s, 1, e.chave[0].toInt());
        sqlite3_bind_int(s, 2, e.chave[3].toInt());
        sqlite3_bind_text(s, 3, data.constData(), int(data.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 4, e.chave[1].toInt());
        // The body is empty on purpose: stepping through the due dates is the work to be measured.
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        s = prepara("SELECT DDDFone1, Telefone1 FROM clifor WHERE Filial = ? AND Cod_Clifor = ?");
        sqlite3_bind_int(s, 1, e.chave[0].toInt());
        sqlite3_bind_int(s, 2, e.chave[3].toInt());
        sqlite3_step(s);
        for (int k = 0; k < 6; ++k)
            linhas.emplace_back(55, '-');
        s = prepara("SELECT i.Num_Item, i.Cod_Reduz, i.DESCR_PROD, p.UNID_PAD, i.ALIQ_ICMS, i.QUANTIDADE, i.PRECO_UNIT, "
                    "i.BT_ICMS, i.BI_ICMS, i.BO_ICMS FROM notai i LEFT JOIN estproma p ON p.Filial = i.Filial AND "
                    "p.Cod_Reduz = i.Cod_Reduz WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? "
                    "AND i.DT_ENTRADA = ? ORDER BY i.Num_Item");
        chave(s, 1);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // These pointers last only until the next step, so the text is formatted into buf
            // within the same turn. A product that is not found leaves the unit null, hence the
            // fallback.
            const char* descr = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            const char* unid = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            // Numbers are padded with zeros, so item 1 of product 1 starts as 0001 000001.
            // snprintf cuts a long description at the buffer's size.
            std::snprintf(buf, sizeof buf, "%4.4d %6.6d %s", sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), descr ? descr : "");
            linhas.emplace_back(buf);
            // The last figure is the item's amount, the sum of its three bases in columns 7 to 9.
            std::snprintf(buf, sizeof buf, "%7.2f %s %18.2f    %.2f %15.2f", sqlite3_column_double(s, 5), unid ? unid : "",
                          sqlite3_column_double(s, 6), sqlite3_column_double(s, 4),
                          sqlite3_column_double(s, 7) + sqlite3_column_double(s, 8) + sqlite3_column_double(s, 9));
            linhas.emplace_back(buf);
        }
        for (int k = 0; k < 6; ++k) {
            std::snprintf(buf, sizeof buf, "Total            %18.2f", total);
            linhas.emplace_back(buf);
        }
        // Counted in each round, since the list is cleared at the start of the next.
        if (linhas.size() != 12 + 200)
            st.SkipWithError("espelho sem os 100 itens");
    }
}

BENCHMARK(BM_Caixa)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlCru)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Finaliza)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinalizaSqlCru)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Espelho)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EspelhoSqlCru)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The pairs name each till benchmark and its bare counterpart by the function names that
    // BENCHMARK registers, so renaming a function means changing it here too. The last argument is
    // the step that builds the shared company.
    return bench::executaBenchmarks(argc, argv, {{"BM_Caixa", "BM_SqlCru"}, {"BM_Finaliza", "BM_FinalizaSqlCru"}, {"BM_Espelho", "BM_EspelhoSqlCru"}},
                                    [] { empresa(); });
}
