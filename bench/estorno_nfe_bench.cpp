// The NF-e reversal of a 100-item invoice ("Estorno NF-e": the branch row
// locked, the number raised, header, extension, items and item extensions
// copied with the CFOP turned, each item's IPI code, PIS and COFINS worked
// out again, the source marked and the reason written, one transaction)
// beside the same copies in bare SQL on the SQLite C API in one
// transaction, on a company of a million items (KRAV_BENCH_ITENS sets
// another size). The copies are removed and the counter put back after
// each run, outside the timing.

#include "comum/copias_documento.h"
#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/catalogo.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/tela/movfatura_logica.h"
#include "nfe/estorno_nfe.h"
#include "nfe/tabelas_nfe.h"
#include "services/copia.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>

using namespace krav;

namespace {

using Empresa = bench::EmpresaComDocumento;

// prepara stores this text as the source's ChaveAcesso, and the bare side binds it as ?7 so that
// the copied NOTAS3 row carries it in refnfe.
const QString kChave = QStringLiteral("43241212345678000195550010000000011000000011");

/// Yes to the question, the reason typed.
class Responde : public Dialogos {
public:
    // Sim wins whenever the question offers it. A notice without Sim gets Ok, so no message can
    // hold up a timed run.
    Botao mensagem(const Pergunta& p) override { return p.botoes & Botao::Sim ? Botao::Sim : Botao::Ok; }
    // The text is the same one the bare side writes into Obserfat, so both sides store an equal
    // reason.
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override
    {
        return QStringLiteral("DEVOLUCAO DA MERCADORIA");
    }
    // Zero is QDialog::Rejected, so a dialog opened on the way counts as cancelled.
    int executa(QDialog&) override { return 0; }
};

/// The document authorised, its items with extension rows and contribution
/// bases, the natures of both directions and the history picked.
void prepara(Banco& b, const Empresa& e)
{
    // The tables are registered first and then ensured by name, before the SQL below touches them.
    registraTabelasFilial();
    registraTabelasFatura();
    registraTabelasNfe();
    for (const char* t : {"Notas", "NOTAS3", "Notai", "NOTAI3", "Natuoper", "HISTEST", "Obserfat", "Filial", "Estproma"})
        b.garanteTabela(QString::fromLatin1(t));
    // The five key parts stand in the order of the placeholders in the WHERE text below. The date
    // goes through paraMotor to be bound in the engine's own form.
    const QVariantList k = {e.chave[0], e.chave[1], e.chave[2], e.chave[3], b.paraMotor(e.chave[4], TipoCampo::Date)};
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
    Transacao tr(b);
    // The access key fills the first placeholder, in the SET part, so it has to come before the
    // document key in the list.
    b.executa(QStringLiteral("UPDATE Notas SET SISTEMA = 'F', ChaveAcesso = ?, Protocolo = '143240000000001', Anulada = 0")
                  + onde,
              QVariantList{kChave} + k);
    // 5102 lies above the 5001 limit of the bare side's CFOP expression, so the copies get 5102 -
    // 4000 = 1102. That is why both natures are inserted below.
    b.executa(QStringLiteral("UPDATE Notai SET Nat_Oper = 5102") + onde, k);
    // With these figures each item works out to 100 * 1.65 / 100 = 1.65 of PIS and 100 * 7.6 / 100
    // = 7.60 of COFINS.
    b.executa(QStringLiteral("UPDATE NOTAI3 SET VlrBasePis = 100, PercPis = 1.65, VlrBaseCofins = 100, PercCofins = 7.6") + onde, k);
    // The NOT EXISTS test lets this run again on a file that already has the nature. The code is
    // bound twice, once for the value and once for the test.
    for (int cfop : {1102, 5102})
        b.executa(QStringLiteral("INSERT INTO Natuoper (Cod_NatOpe, COMPLNATOP, IPI, PIS, COFINS) SELECT ?, '', 'N', 'T', 'T' "
                                 "WHERE NOT EXISTS (SELECT 1 FROM Natuoper WHERE Cod_NatOpe = ? AND COMPLNATOP = '')"),
                  {cfop, cfop});
    // A new branch row starts its counter at the branch's highest invoice number, so that counter
    // plus one is a number no invoice of the branch has yet. An existing row keeps its counter.
    b.executa(QStringLiteral("INSERT INTO Filial (Filial, NOME, Crt_CodRegTributario, UltimaNota) SELECT ?, 'MATRIZ', '3', m "
                             "FROM (SELECT MAX(Num_Nota) AS m FROM Notas WHERE Filial = ?) u WHERE NOT EXISTS (SELECT 1 FROM "
                             "Filial WHERE Filial = ?)"),
              {e.chave[0], e.chave[0], e.chave[0]});
    // 990 is also what the benchmark's choice callback returns and what the bare copy writes in
    // Est_Hist, so this row must exist under that code.
    b.executa(QStringLiteral("INSERT INTO HISTEST (Est_Hist, DESCR_HIST, Param_Hist) SELECT 990, 'ESTORNO', 60 WHERE NOT EXISTS "
                             "(SELECT 1 FROM HISTEST WHERE Est_Hist = 990)"));
    tr.confirma();
}

// The company is made on the first call and kept in a static, so both benchmarks work on the same
// file and the same document.
Empresa& empresa()
{
    static Empresa e = bench::empresaPreparada("estorno_nfe", prepara);
    return e;
}

/// What a run wrote undone: the copies (the run's number, dated today),
/// the mark, the reason, the counter.
void desfaz(sqlite3* db, const Empresa& e, int ultimaNota)
{
    const int filial = e.chave[0].toInt();
    QByteArray sql = "BEGIN IMMEDIATE;";
    // The copies are found by number and date: with ultimaNota at 500, the rows of number 501
    // dated today go. Before the first reversal the deletes match nothing and do no harm.
    for (const char* t : {"Notas", "NOTAS3", "Notai", "NOTAI3", "Obserfat"})
        sql += QStringLiteral("DELETE FROM %1 WHERE Filial = %2 AND Num_Nota = %3 AND DT_ENTRADA = '%4';")
                   .arg(QLatin1String(t))
                   .arg(filial)
                   .arg(ultimaNota + 1)
                   .arg(QDate::currentDate().toString(Qt::ISODate))
                   .toUtf8();
    // The counter is set to the remembered value, not lowered by one, so undoing twice leaves the
    // same state as undoing once. Clearing Status takes the mark off the source, which is found by
    // the source's own number.
    sql += QStringLiteral("UPDATE NOTAS3 SET Status = NULL WHERE Filial = %1 AND Num_Nota = %2;"
                          "UPDATE Filial SET UltimaNota = %3 WHERE Filial = %1;COMMIT;")
               .arg(filial)
               .arg(e.chave[1].toInt())
               .arg(ultimaNota)
               .toUtf8();
    // sqlite3_exec runs the whole string statement by statement, so the deletes, the mark and the
    // counter go in under one BEGIN and COMMIT.
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

// Gives 0 when the branch has no row, and also when the counter is NULL, since SQLite reads a NULL
// column as integer 0. Both benchmarks use it to get their starting point, and the bare reversal
// uses it to learn the number it has just taken.
int ultimaNota(bench::SqlCru& c, int filial)
{
    sqlite3_stmt* s = c.prepara("SELECT UltimaNota FROM Filial WHERE Filial = ?");
    sqlite3_bind_int(s, 1, filial);
    return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
}

void BM_EstornoNfe(benchmark::State& st)
{
    Empresa& e = empresa();
    // This bare connection serves only the undo and the counter checks here; the reversal itself
    // goes through the application's data layer.
    bench::SqlCru c(e.arquivo, true);
    const int filial = e.chave[0].toInt();
    // Read once, before the loop. Each round is brought back to this value, so a reversal that
    // worked always leaves ultima + 1.
    const int ultima = ultimaNota(c, filial);
    // The answers must be in place before the click: the dialogs replaced by Responde and the
    // history choice fixed at 990, so that nothing waits for a user.
    instalaDialogos(std::make_unique<Responde>());
    defineEscolhaUnica([](const PedidoEscolhaUnica&) { return std::optional<QString>(QStringLiteral("990")); });
    Contexto& ctx = contexto();
    ctx.FilialAtual = filial;
    ctx.FatModNf = 1;
    // The branch table is opened before it is placed on the document's branch, whose number was
    // put in the context just above.
    DMFilial().AbreTabelas();
    DMFilial().PosicionaFilial(filial);
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica l(tela, DMMovPed());
    // Each permission asked for is granted, so the run measures the reversal and not a refusal.
    l.temPermissao = [](const QString&, bool) { return true; };
    Table& n = DMMovPed().TNotas;
    n.Open();
    for (auto _ : st) {
        st.PauseTiming();
        // The undo writes through the bare connection, behind the data layer's back. The branch
        // and invoice tables are therefore refreshed after it, before the source is looked up
        // again.
        desfaz(c.db_, e, ultima);
        DMFilial().TFilial.Refresh();
        // The filter is dropped first so that it cannot hide the source from FindKey.
        n.SetFiltered(false);
        n.Refresh();
        // The click below is handed no document key, so the source has to be made the current row
        // beforehand.
        const bool achou = n.FindKey(e.chave);
        st.ResumeTiming();
        // SkipWithError marks the run as failed but does not leave the loop, hence the break.
        if (!achou) {
            st.SkipWithError("documento não encontrado");
            break;
        }
        BotaoEstornoNFeClick(l);
        // The raised counter is the proof that the reversal was written: starting from 500, it
        // must now read 501. An unchanged counter means the click gave up somewhere.
        if (ultimaNota(c, filial) != ultima + 1) {
            st.SkipWithError("estorno não gravado");
            break;
        }
    }
    // The library may call this function more than once while it settles the number of iterations,
    // so the last round's copies are removed too and the next call starts from the same counter.
    desfaz(c.db_, e, ultima);
    defineEscolhaUnica(nullptr);
}

/// What the bare side binds, prepared once.
struct ComandosCru {
    // These four and data name the source document, while hoje is the date the copies get. The
    // byte arrays are bound without copying, so the struct must outlive the statements' use.
    int filial, numero, tipo, cliente;
    QByteArray data, hoje;
    // The order is Notas, NOTAS3, Notai, NOTAI3, the header before its items.
    std::array<QByteArray, 4> copias;
    QByteArray itens;
};

/// The bare reversal, one transaction; the number taken, or -1.
[[gnu::noinline]] int estornoSqlCru(bench::SqlCru& c, const ComandosCru& k)
{
    const int filial = k.filial, numero = k.numero, tipo = k.tipo, cliente = k.cliente;
    const QByteArray &data = k.data, &hoje = k.hoje, &itens = k.itens;
    const auto& copias = k.copias;
    // The branch lock is taken before the transaction opens and given back after it ends. When it
    // is not obtained the function leaves at once, with nothing begun and nothing to roll back.
    bench::TravasCru trava(c, {{"filial", std::to_string(filial)}});
    if (trava.trava() != 1)
        return -1;
    // The rollback takes back the raised counter together with the copies made so far. The caller
    // compares the result with the expected number, so -1 ends its run.
    const auto falha = [&] {
        sqlite3_exec(c.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        trava.libera();
        return -1;
    };
    // IMMEDIATE takes SQLite's write lock here and not at the first write.
    sqlite3_exec(c.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // COALESCE makes a NULL counter count as zero, so the first number given is 1.
    sqlite3_stmt* s = c.prepara("UPDATE Filial SET UltimaNota = COALESCE(UltimaNota, 0) + 1 WHERE Filial = ?");
    sqlite3_bind_int(s, 1, filial);
    sqlite3_step(s);
    // Read on the same connection inside the open transaction, so it sees the number just raised.
    const int novo = ultimaNota(c, filial);
    // Parameters 1 to 4 pick the source rows. Tipo_Nota is not among them: it is carried over from
    // the row being copied.
    for (const QByteArray& sql : copias) {
        s = c.prepara(sql.constData());
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, numero);
        sqlite3_bind_int(s, 3, cliente);
        sqlite3_bind_text(s, 4, data.constData(), int(data.size()), SQLITE_STATIC);
        // The count is the highest parameter number in the statement, so it tells which values the
        // text expects: ?5 and ?6 are the new number and date, and ?7 appears only in the NOTAS3
        // copy.
        if (sqlite3_bind_parameter_count(s) >= 5) {
            sqlite3_bind_int(s, 5, novo);
            sqlite3_bind_text(s, 6, hoje.constData(), int(hoje.size()), SQLITE_STATIC);
        }
        // The UTF-8 text is a temporary that dies with this statement, so SQLite is told to take
        // its own copy. The dates live as long as the caller's struct and are bound as static.
        if (sqlite3_bind_parameter_count(s) >= 7)
            sqlite3_bind_text(s, 7, kChave.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        // An INSERT with SELECT copies its rows in a single step, so anything but SQLITE_DONE is a
        // failure.
        if (sqlite3_step(s) != SQLITE_DONE)
            return falha();
    }
    // Each item's codes and contributions written back, computed as
    // plainly as the rule allows.
    s = c.prepara(itens.constData());
    // The bases are read from the source's items, and the results are written below to the copies
    // under the new number.
    sqlite3_bind_int(s, 1, filial);
    sqlite3_bind_int(s, 2, numero);
    sqlite3_bind_int(s, 3, cliente);
    sqlite3_bind_text(s, 4, data.constData(), int(data.size()), SQLITE_STATIC);
    struct Item {
        int tipo, item;
        double pis, cofins;
    };
    // The rows are gathered before any update, so the query is not still walking Notai and NOTAI3
    // while they are being written. A missing extension row gives NULLs, which read as 0 and make
    // both amounts 0.
    std::vector<Item> lidos;
    while (sqlite3_step(s) == SQLITE_ROW)
        lidos.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1),
                         sqlite3_column_double(s, 3) * sqlite3_column_double(s, 4) / 100,
                         sqlite3_column_double(s, 5) * sqlite3_column_double(s, 6) / 100});
    for (const Item& i : lidos) {
        // COFINS is the first placeholder and PIS the second, so the binds follow that order.
        s = c.prepara("UPDATE Notai SET Vlr_Cofins = ?, Vlr_Pis = ? WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                      "Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item = ?");
        sqlite3_bind_double(s, 1, i.cofins);
        sqlite3_bind_double(s, 2, i.pis);
        sqlite3_bind_int(s, 3, filial);
        sqlite3_bind_int(s, 4, novo);
        sqlite3_bind_int(s, 5, i.tipo);
        sqlite3_bind_int(s, 6, cliente);
        sqlite3_bind_text(s, 7, hoje.constData(), int(hoje.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 8, i.item);
        sqlite3_step(s);
        // The codes are literals here, equal for each item, so only the key has to be bound.
        s = c.prepara("UPDATE NOTAI3 SET SitTribut_Ipi = '003', CofinsAliqQtd = NULL, SitTribut_Cofins = '001', "
                      "PisAliqQtd = NULL, SitTribut_Pis = '001' WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                      "Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, novo);
        sqlite3_bind_int(s, 3, i.tipo);
        sqlite3_bind_int(s, 4, cliente);
        sqlite3_bind_text(s, 5, hoje.constData(), int(hoje.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 6, i.item);
        sqlite3_step(s);
    }
    // This marks the source, by its old number and date. The copy already got 'Estorno' when it
    // was inserted.
    s = c.prepara("UPDATE NOTAS3 SET Status = 'Estornada' WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                  "Cod_Clifor = ? AND DT_ENTRADA = ?");
    sqlite3_bind_int(s, 1, filial);
    sqlite3_bind_int(s, 2, numero);
    sqlite3_bind_int(s, 3, tipo);
    sqlite3_bind_int(s, 4, cliente);
    sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_STATIC);
    sqlite3_step(s);
    // The reason is filed under the new number and today's date, which is how desfaz finds it.
    // Cod_Clifor comes before Num_Nota here, unlike in the other statements.
    s = c.prepara("INSERT INTO Obserfat (Filial, Cod_Clifor, Num_Nota, DT_ENTRADA, Seq_Obs, OBSERFAT) VALUES (?, ?, ?, ?, 1, "
                  "'DEVOLUCAO DA MERCADORIA')");
    sqlite3_bind_int(s, 1, filial);
    sqlite3_bind_int(s, 2, cliente);
    sqlite3_bind_int(s, 3, novo);
    sqlite3_bind_text(s, 4, hoje.constData(), int(hoje.size()), SQLITE_STATIC);
    sqlite3_step(s);
    // The commit comes before the lock is released, so whoever takes the lock next reads the
    // raised counter.
    sqlite3_exec(c.db_, "COMMIT", nullptr, nullptr, nullptr);
    trava.libera();
    return novo;
}

void BM_EstornoNfeSqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::SqlCru c(e.arquivo, true);
    const int filial = e.chave[0].toInt(), numero = e.chave[1].toInt(), tipo = e.chave[2].toInt(),
              cliente = e.chave[3].toInt();
    // ISO text, year first, is the form in which the dates are compared and stored here.
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    const QByteArray hoje = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    const int ultima = ultimaNota(c, filial);
    // The column lists as the catalogue gives them, with the changed ones.
    auto colunas = [](const char* tabela, const std::map<QString, QString>& trocas, const QString& alias) {
        // Names and values grow in step, so the n-th value belongs to the n-th column. The lookup
        // uses the lower-case name, so the keys of trocas must be lower case. With alias s,
        // Num_Nota becomes ?5 and an unlisted Tipo_Nota becomes s.Tipo_Nota.
        QStringList nomes, valores;
        for (const DefCampo& f : Catalogo::global().obtem(QString::fromLatin1(tabela)).campos) {
            nomes << f.nome;
            const auto it = trocas.find(f.nome.toLower());
            valores << (it == trocas.end() ? alias + QLatin1Char('.') + f.nome : it->second);
        }
        return std::make_pair(nomes.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")));
    };
    // The CFOP is turned by 4000 either way: 5102 gives 1102, and 1102 gives 5102.
    const QString cfop = QStringLiteral("CASE WHEN %1.Nat_Oper < 5001 THEN %1.Nat_Oper + 4000 ELSE %1.Nat_Oper - 4000 END");
    // Numbered parameters let one bound value serve in several places, as ?6 does for both dates
    // of the header.
    const QString origem = QStringLiteral(" WHERE %1.Filial = ?1 AND %1.Num_Nota = ?2 AND %1.Cod_Clifor = ?3 AND %1.DT_ENTRADA = ?4");
    // The copy starts without access key or protocol, as those belong to the source, and takes its
    // state from the customer's current record.
    const auto [cn, vn] = colunas("Notas", {{"num_nota", "?5"}, {"dt_entrada", "?6"}, {"dt_emissao", "?6"}, {"sistema", "'F'"},
                                            {"est_hist", "990"}, {"serie", "' '"}, {"emitente", "'P'"}, {"chaveacesso", "NULL"},
                                            {"protocolo", "NULL"}, {"nat_oper", cfop.arg("s")},
                                            {"estado", "(SELECT c.ESTADO FROM Clifor c WHERE c.Filial = s.Filial AND "
                                                       "c.Cod_Clifor = s.Cod_Clifor)"}},
                                   "s");
    // The key columns come from s, the header, and not from e: with no extension row the LEFT JOIN
    // leaves e empty, and its key would be NULL.
    const auto [c3, v3] = colunas("NOTAS3", {{"filial", "s.Filial"}, {"num_nota", "?5"}, {"tipo_nota", "s.Tipo_Nota"},
                                             {"cod_clifor", "s.Cod_Clifor"}, {"dt_entrada", "?6"}, {"crtfilial", "'3'"},
                                             {"modelonfe", "'55'"}, {"nfreferenciada_modelo", "'55'"}, {"refnfe", "?7"},
                                             {"finalidadenfe", "3"}, {"status", "'Estorno'"}},
                                    "e");
    // Parametro stays 50 when it is 50; anything else, NULL included, becomes 60.
    const auto [ci, vi] = colunas("Notai", {{"num_nota", "?5"}, {"dt_entrada", "?6"}, {"nat_oper", cfop.arg("s")},
                                            {"parametro", "CASE WHEN s.Parametro = 50 THEN 50 ELSE 60 END"}},
                                  "s");
    const auto [cx, vx] = colunas("NOTAI3", {{"filial", "s.Filial"}, {"num_nota", "?5"}, {"tipo_nota", "s.Tipo_Nota"},
                                             {"cod_clifor", "s.Cod_Clifor"}, {"dt_entrada", "?6"}, {"num_item", "s.Num_Item"}},
                                    "e");
    const QString chaveDoc = QStringLiteral("e.Filial = s.Filial AND e.Num_Nota = s.Num_Nota AND e.Tipo_Nota = s.Tipo_Nota AND "
                                            "e.Cod_Clifor = s.Cod_Clifor AND e.DT_ENTRADA = s.DT_ENTRADA");
    // The LEFT JOINs start from Notas and Notai, so each copied header and item gets an extension
    // row even where the source had none.
    const QByteArray copias[] = {
        (QStringLiteral("INSERT INTO Notas (%1) SELECT %2 FROM Notas s").arg(cn, vn) + origem.arg("s")).toUtf8(),
        (QStringLiteral("INSERT INTO NOTAS3 (%1) SELECT %2 FROM Notas s LEFT JOIN NOTAS3 e ON %3").arg(c3, v3, chaveDoc)
         + origem.arg("s"))
            .toUtf8(),
        (QStringLiteral("INSERT INTO Notai (%1) SELECT %2 FROM Notai s").arg(ci, vi) + origem.arg("s")).toUtf8(),
        (QStringLiteral("INSERT INTO NOTAI3 (%1) SELECT %2 FROM Notai s LEFT JOIN NOTAI3 e ON %3 AND e.Num_Item = s.Num_Item")
             .arg(cx, vx, chaveDoc)
         + origem.arg("s"))
            .toUtf8(),
    };
    // The shared join text is reused with alias i in place of s. The nature is looked up by the
    // turned CFOP, and a NULL complement is matched with the empty one that prepara inserts.
    const QByteArray itens = (QStringLiteral("SELECT i.Tipo_Nota, i.Num_Item, i.QUANTIDADE, e.VlrBasePis, e.PercPis, "
                                             "e.VlrBaseCofins, e.PercCofins, p.SIT_TRIBUT, p.PercPis, n.IPI, n.PIS, n.COFINS "
                                             "FROM Notai i LEFT JOIN NOTAI3 e ON %1 AND e.Num_Item = i.Num_Item LEFT JOIN "
                                             "Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz LEFT JOIN Natuoper "
                                             "n ON n.Cod_NatOpe = %2 AND n.COMPLNATOP = COALESCE(i.ComplNatOp, '')")
                                  .arg(QString(chaveDoc).replace(QLatin1String("s."), QLatin1String("i.")), cfop.arg("i"))
                              + origem.arg("i"))
                                 .toUtf8();
    // The SQL texts are built once, before the loop, so putting them together is not timed.
    const ComandosCru k{filial, numero, tipo, cliente, data, hoje, {copias[0], copias[1], copias[2], copias[3]}, itens};
    for (auto _ : st) {
        st.PauseTiming();
        desfaz(c.db_, e, ultima);
        st.ResumeTiming();
        if (estornoSqlCru(c, k) != ultima + 1) {
            st.SkipWithError("estorno não gravado");
            break;
        }
    }
    desfaz(c.db_, e, ultima);
}

BENCHMARK(BM_EstornoNfe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstornoNfeSqlCru)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The two names must match the functions registered above, since they pair the application's
    // run with its bare counterpart.
    return bench::executaBenchmarks(argc, argv, {{"BM_EstornoNfe", "BM_EstornoNfeSqlCru"}}, [] { empresa(); });
}
