// The item tax engine: items valued per second by the pure core over a
// table of varied items, and CalculaImpostosItem on the movement module's
// cursors over the 100 items of one document of a million-item company,
// beside the same keyed reads in bare SQL on the SQLite C API feeding the
// same core (KRAV_BENCH_ITENS sets another size for quick runs).

#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "invoicing/impostos/impostos_item.h"
#include "products/tabelas_produtos.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

using namespace krav;

namespace {

// Times the item tax engine three ways: on inputs built in memory, through the data module's
// cursors, and on inputs read by hand-written SQL. The last two share the company that empresa()
// builds on its first call, with the document's key kept beside the file path. Both copy the
// document's source items into memory before their timed loop, so fetching that list is not
// measured. empresa() has to run before the cursors or the SQL connection are used, because it
// creates the file and sets the company database. All three report the items they valued, so their
// rates compare although an iteration covers a different number of items.
Moeda M(double v) { return Moeda::deDouble(v); }

// ---- the pure core over varied items -----------------------------------

std::vector<EntradaImpostosItem> itensVariados()
{
    // The four loops give 9 x 4 x 8 x 3 = 864 entries. Repeated values are weights: "T" fills
    // three of the nine flag slots, so a third of the entries carry it, and installation 0 fills
    // two of eight, a quarter.
    std::vector<EntradaImpostosItem> r;
    const char* flags[] = {"T", "T", "T", "S", "I", "N", "O", "D", "L"};
    const char* ipis[] = {"T", "I", "O", "S"};
    const int instalacoes[] = {0, 0, 150, 41, 99, 191, 11, 8};
    const double bases[] = {100, 61.11, 0};
    // Running entry number; its remainders vary the fields that have no loop of their own. The
    // innermost loop has three bases, so n % 3 == 0 holds exactly on the entries with base 100.
    // Adding or removing a base changes which fields occur together.
    int n = 0;
    for (const char* f : flags)
        for (const char* ipi : ipis)
            for (int inst : instalacoes)
                for (double b : bases) {
                    EntradaImpostosItem e;
                    e.item.quantidade = M(1 + n % 7);
                    e.item.precoUnit = M(10.37 + n % 13);
                    e.item.natOper = n % 2 ? 5102 : 6401;
                    e.item.vlrDescIt = M(n % 5 == 0 ? 5 : 0);
                    // A multiple of 10 is also a multiple of 5, so "P" appears only on entries
                    // whose discount is 5, and on half of those.
                    e.item.descItPV = n % 10 == 0 ? QStringLiteral("P") : QString();
                    e.item.calcIcmIpi = n % 3 == 0 ? QStringLiteral("S") : QString();
                    e.extensao.percPis = M(1.65);
                    e.extensao.percCofins = M(7.6);
                    e.cabecalho.natOper = 5102;
                    e.cabecalho.percIcms = M(17);
                    e.cabecalho.dtEntrada = QDate(2024, 5, 10);
                    e.cabecalho.tipoNota = 1;
                    e.produto.sitTribut = QStringLiteral("0");
                    e.produto.substTrib = n % 4 == 0 ? QStringLiteral("S") : QStringLiteral("N");
                    e.produto.perIpiS = M(n % 3 == 0 ? 10 : 0);
                    e.produto.multiplicador = M(20);
                    e.produto.lista6 = M(15);
                    e.cliente.revenda = n % 2 == 0;
                    e.cliente.inscEst = QStringLiteral("123");
                    e.estado = EstadoImposto{QStringLiteral("A"), n % 3 == 0, M(12), M(7), M(12)};
                    NaturezaImposto nat;
                    nat.codNatOpe = e.item.natOper;
                    nat.icms = QLatin1String(f);
                    nat.ipi = QLatin1String(ipi);
                    nat.pis = nat.cofins = QStringLiteral("T");
                    nat.issqn = QStringLiteral("T");
                    nat.servicos = n % 6 == 0;
                    nat.icmsSimples = QStringLiteral("S");
                    // The header nature and the item nature get the same flags and the item's
                    // code, though the header's own natOper stays 5102 while even entries use
                    // 6401.
                    e.natureza = e.naturezaItem = nat;
                    e.filial.fatModNf = inst;
                    e.filial.simples = n % 2 == 1;
                    e.filial.nome = QStringLiteral("INDUSTRIA");
                    // Installation 0 covers the first six entries of each 24, and the even ones
                    // among them are 0, 2 and 4, so 108 of the 864 entries set this.
                    e.substituicaoGenerica = inst == 0 && n % 2 == 0;
                    const LinhaAliqBase l{M(b), M(18), M(n % 5 == 0 ? 40 : 0), QString(), QString(), QString(), QString()};
                    // The row is captured by value because l ends with this pass of the loop while
                    // the entry lives on in the vector. The same row answers whatever region is
                    // asked for.
                    e.aliqBase = [l](const QString&) { return std::optional(l); };
                    r.push_back(std::move(e));
                    ++n;
                }
    return r;
}

// The inputs are built before the timed loop, so an iteration is one pass of the engine over the
// whole table. DoNotOptimize keeps the compiler from dropping a result nobody reads.
void BM_NucleoPuro(benchmark::State& st)
{
    const auto itens = itensVariados();
    qint64 n = 0;
    for (auto _ : st)
        for (const auto& e : itens) {
            benchmark::DoNotOptimize(calculaImpostosItem(e));
            ++n;
        }
    st.SetItemsProcessed(n);
}

// ---- the company --------------------------------------------------------

struct Empresa {
    QString arquivo;
    // Order of the values: branch, document number, document type, client, entry date. The cursor
    // search and the SQL bindings both rely on it.
    QVariantList chave; // the 100-item document
};

// The tax rows the generator leaves out: natures of its CFOPs, its two
// states and a tax-table row per product and region.
QByteArray acrescentaTributos(Banco& b, const gerador::Resultado& g, const gerador::Config& c)
{
    using gerador::detalhe::Insercao;
    gerador::detalhe::Lotes lotes(b, 5000);
    Insercao fil(b, QStringLiteral("Filial"), QStringLiteral("Filial;TIPOTRIBUT"));
    for (int f = 1; f <= c.filiais; ++f)
        fil.insere({f, QString()});
    Insercao nat(b, QStringLiteral("Natuoper"), QStringLiteral("Cod_NatOpe;COMPLNATOP;ICMS;IPI;PIS;COFINS;ISSQN;ICMS_SIMPLES"));
    for (int cfop : {1102, 5102, 6102})
        nat.insere({cfop, QStringLiteral(""), QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"),
                    QStringLiteral("I"), QStringLiteral("N")});
    Insercao est(b, QStringLiteral("Estado"), QStringLiteral("ESTADO;REGIAOFISC;PercIcms;ICMS_ENT;ICMS_SAI;Subst_Trib"));
    // The region letters A and B given to the two states must be the ones used for the tax-table
    // rows below, since the engine's row is looked up by region.
    est.insere({QStringLiteral("RS"), QStringLiteral("A"), 17.0, 17.0, 17.0, false});
    est.insere({QStringLiteral("SP"), QStringLiteral("B"), 12.0, 12.0, 12.0, true});
    Insercao aliq(b, QStringLiteral("Aliqbase"), QStringLiteral("Filial;Cod_Reduz;REGIAOFISC;ALIQUOTA;BASEICMS;PercSubst"));
    for (int f = 1; f <= c.filiais; ++f)
        for (int p = 1; p <= c.produtos; ++p)
            for (const char* r : {"A", "B"}) {
                // Rate follows the region, reduced base every third product, substitution every
                // fifth. Product 15 in region B gets rate 12, base 61.11 and substitution 40;
                // product 1 in region A gets 17, 100 and 0.
                aliq.insere({f, p, QLatin1String(r), r[0] == 'A' ? 17.0 : 12.0, p % 3 == 0 ? 61.11 : 100.0,
                             p % 5 == 0 ? 40.0 : 0.0});
                lotes.linha();
            }
    lotes.fim();
    // The document's key as text, one value per line with the date in ISO form. empresa() parses
    // it back by position, so the two must change together.
    QByteArray m;
    for (const auto& v : g.chavePrimeiro)
        m += (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString()).toUtf8() + "\n";
    return m;
}

Empresa& empresa()
{
    // A static filled by a lambda runs this setup once, on the first call. The library may call a
    // benchmark function several times while it settles the iteration count, and those calls reuse
    // the same company.
    static Empresa e = [] {
        Empresa r;
        registraTabelasMovPed();
        registraTabelasProdutos();
        registraTabelasFilial();
        const qint64 itens = bench::itensBench();
        // The item count is part of the file name, so runs of different sizes keep separate
        // companies.
        r.arquivo = bench::pastaBench().filePath(QStringLiteral("krav_bench_impostos_%1.sqlite").arg(itens));
        gerador::Config c = bench::configBench(itens);
        c.itensPrimeiro = 100;
        const QByteArray marca = bench::empresaGerada(
            r.arquivo, c, [&c](Banco& b, const gerador::Resultado& g) { return acrescentaTributos(b, g, c); });
        // The text ends in a line break, and skipping empty parts drops the piece after it.
        // value() gives an empty string past the end, so a short text yields zeros and an invalid
        // date instead of an out-of-range access.
        const QStringList partes = QString::fromUtf8(marca).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 0; i < 4; ++i)
            r.chave << partes.value(i).toInt();
        r.chave << QDate::fromString(partes.value(4), Qt::ISODate);
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        contexto().FilialAtual = r.chave[0].toInt();
        return r;
    }();
    return e;
}

// What is typed for one item. Both document benchmarks fill a vector of these before timing and
// then replay it.
struct ItemFonte {
    int numItem, codReduz, natOper;
    double quantidade, preco;
};

// ---- the cursors ----------------------------------------------------------

void BM_Cursores(benchmark::State& st)
{
    Empresa& e = empresa();
    TDMMovPed& mp = DMMovPed();
    mp.TNotas.Open();
    mp.TClifor.Open();
    mp.TNotai.Open();
    mp.TNotai_3.Open();
    // SkipWithError does not leave the function: the rest of the setup and the closing steps still
    // run, but the timed loop is not entered.
    if (!mp.TNotas.FindKey(e.chave) || !mp.TClifor.Locate("Filial;Cod_Clifor", QVariantList{e.chave[0], e.chave[3]}))
        st.SkipWithError("documento não encontrado");
    std::vector<ItemFonte> fonte;
    // The walk applies no filter of its own and takes the rows TNotai holds, so it has to come
    // after TNotas stands on the document and before the new item is appended.
    for (mp.TNotai.First(); !mp.TNotai.Eof(); mp.TNotai.Next())
        fonte.push_back({int(mp.TNotai["Num_Item"].AsInteger()), int(mp.TNotai["Cod_Reduz"].AsInteger()),
                         int(mp.TNotai["Nat_Oper"].AsInteger()), mp.TNotai["QUANTIDADE"].AsFloat(),
                         mp.TNotai["PRECO_UNIT"].AsFloat()});
    // One new item on the screen, typed over with each source item and
    // valued each time, as the item entry values while an item is typed.
    mp.TNotai.Append();
    mp.TNotai["Num_Item"].SetAsInteger(999);
    qint64 n = 0;
    for (auto _ : st)
        for (const ItemFonte& f : fonte) {
            mp.TNotai["Cod_Reduz"].SetAsInteger(f.codReduz);
            mp.TNotai["Nat_Oper"].SetAsInteger(f.natOper);
            mp.TNotai["QUANTIDADE"].SetAsFloat(f.quantidade);
            mp.TNotai["PRECO_UNIT"].SetAsFloat(f.preco);
            // The call takes no arguments: its input is the record the cursors stand on, so the
            // four fields must be set first. The result is read back from the same record.
            CalculaImpostosItem();
            benchmark::DoNotOptimize(mp.TNotai["VLR_ICMS"].AsFloat());
            ++n;
        }
    // The typed item is cancelled, not posted, so the document keeps its own items for the next
    // call of the benchmark.
    mp.TNotai_3.Cancel();
    mp.TNotai.Cancel();
    st.SetItemsProcessed(n);
    liberaDMMovPed();
    liberaDMFilial();
}

// ---- bare SQL -------------------------------------------------------------

// A whole row taken out of the statement, as a cursor takes it.
struct LinhaCrua {
    // Both vectors have one slot per column, and a value goes into one of them by its SQLite type.
    // A row (1, 'A', NULL) gives numbers 1, 0, 0 and texts empty, "A", empty.
    std::vector<double> numeros;
    std::vector<std::string> textos;
    void le(sqlite3_stmt* s)
    {
        const int n = sqlite3_column_count(s);
        // assign() clears what the previous row left and keeps the capacity, so a reused object
        // seldom allocates for these vectors.
        numeros.assign(size_t(n), 0);
        textos.assign(size_t(n), std::string());
        for (int i = 0; i < n; ++i)
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: numeros[size_t(i)] = sqlite3_column_double(s, i); break;
            // SQLite's text pointer is good only until the statement moves on, hence the copy into
            // a string.
            case SQLITE_TEXT: textos[size_t(i)] = reinterpret_cast<const char*>(sqlite3_column_text(s, i)); break;
            default: break;
            }
    }
};

// A NULL column gives a null pointer, which fromUtf8 turns into a null QString.
QString texto(sqlite3_stmt* s, int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i))); }
Moeda moeda(sqlite3_stmt* s, int i) { return Moeda::deDouble(sqlite3_column_double(s, i)); }

// An iteration is one document: the reads it needs once, then a product read and the tax-table
// lookups for each item. The engine and the fields it is fed through are those of the pure
// benchmark, so the difference lies in how the data arrives.
void BM_SqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::SqlCru c(e.arquivo);
    const int filial = e.chave[0].toInt(), num = e.chave[1].toInt(), tipo = e.chave[2].toInt(), cliente = e.chave[3].toInt();
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    // Binds the key in the order of the placeholders in kChave. SQLITE_STATIC makes SQLite keep
    // the pointer without copying, so the date's bytes must outlive the statement's use; they live
    // as long as the function.
    auto chave = [&](sqlite3_stmt* s) {
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, num);
        sqlite3_bind_int(s, 3, tipo);
        sqlite3_bind_int(s, 4, cliente);
        sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_STATIC);
    };
    constexpr const char* kChave = "Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?";
    const std::string sqlItens = std::string("SELECT Num_Item, Cod_Reduz, Nat_Oper, QUANTIDADE, PRECO_UNIT FROM notai WHERE ")
                                 + kChave + " ORDER BY Num_Item";
    std::vector<ItemFonte> fonte;
    {
        sqlite3_stmt* s = c.prepara(sqlItens.c_str());
        chave(s);
        while (sqlite3_step(s) == SQLITE_ROW)
            fonte.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2),
                             sqlite3_column_double(s, 3), sqlite3_column_double(s, 4)});
    }
    const std::string sqlCab = std::string("SELECT Nat_Oper, ComplNatOp, PERC_ICMS, PERC_BONIF, PERC_ISSQN FROM notas WHERE ") + kChave;
    // Where the fields the engine reads stand in the product row.
    int colProduto[5] = {};
    {
        // The statement is never stepped: column names and their count are known once it is
        // prepared.
        sqlite3_stmt* s = c.prepara("SELECT * FROM estproma LIMIT 1");
        const char* nomes[] = {"sit_tribut", "subst_trib", "per_ipi_s", "unid_pad", "ultimocust"};
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            for (int k = 0; k < 5; ++k)
                if (QByteArray(sqlite3_column_name(s, i)).toLower() == nomes[k])
                    colProduto[k] = i;
    }
    // Declared outside the timed loop so their buffers are reused from row to row.
    LinhaCrua produto, aliq;
    qint64 n = 0;
    for (auto _ : st) {
        // Once a document: header, client, state, nature, branch.
        EntradaImpostosItem base;
        sqlite3_stmt* s = c.prepara(sqlCab.c_str());
        chave(s);
        if (sqlite3_step(s) == SQLITE_ROW) {
            base.cabecalho.natOper = sqlite3_column_int(s, 0);
            base.cabecalho.percIcms = moeda(s, 2);
        }
        base.cabecalho.dtEntrada = e.chave[4].toDate();
        base.cabecalho.tipoNota = tipo;
        s = c.prepara("SELECT ESTADO, Revenda, ICM, IpiSuspenso FROM clifor WHERE Filial = ? AND Cod_Clifor = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        QString uf;
        if (sqlite3_step(s) == SQLITE_ROW) {
            uf = texto(s, 0);
            base.cliente.revenda = sqlite3_column_int(s, 1) != 0;
        }
        s = c.prepara("SELECT REGIAOFISC, Subst_Trib, PercIcms, ICMS_ENT, ICMS_SAI FROM estado WHERE ESTADO = ?");
        // Kept in a named variable because SQLITE_STATIC does not copy it; a temporary would be
        // gone before the step.
        const QByteArray ufb = uf.toUtf8();
        sqlite3_bind_text(s, 1, ufb.constData(), int(ufb.size()), SQLITE_STATIC);
        // The SELECT lists its columns in the order of the EstadoImposto members.
        if (sqlite3_step(s) == SQLITE_ROW)
            base.estado = EstadoImposto{texto(s, 0), sqlite3_column_int(s, 1) != 0, moeda(s, 2), moeda(s, 3), moeda(s, 4)};
        s = c.prepara("SELECT ICMS, IPI, PIS, COFINS, ISSQN, ICMS_SIMPLES FROM natuoper WHERE Cod_NatOpe = ? AND COMPLNATOP = ''");
        // The nature is looked up by the header's code, so the header must have been read by now.
        sqlite3_bind_int(s, 1, base.cabecalho.natOper);
        if (sqlite3_step(s) == SQLITE_ROW) {
            NaturezaImposto nat;
            nat.codNatOpe = base.cabecalho.natOper;
            nat.icms = texto(s, 0);
            nat.ipi = texto(s, 1);
            nat.pis = texto(s, 2);
            nat.cofins = texto(s, 3);
            nat.issqn = texto(s, 4);
            nat.icmsSimples = texto(s, 5);
            // One nature serves header and items: the rows added by acrescentaTributos carry the
            // same flags for all three codes.
            base.natureza = base.naturezaItem = nat;
        }
        s = c.prepara("SELECT TIPOTRIBUT, Simples FROM filial WHERE Filial = ?");
        sqlite3_bind_int(s, 1, filial);
        // The row is fetched for the cost of the read; none of its columns enters the input.
        sqlite3_step(s);
        for (const ItemFonte& f : fonte) {
            // Each item starts from a fresh copy of the document's data, so nothing set for one
            // item reaches the next.
            EntradaImpostosItem it = base;
            it.item.natOper = f.natOper;
            it.item.codReduz = f.codReduz;
            it.item.quantidade = M(f.quantidade);
            it.item.precoUnit = M(f.preco);
            // The whole product row, as the product cursor reads it.
            s = c.prepara("SELECT * FROM estproma WHERE Filial = ? AND Cod_Reduz = ?");
            sqlite3_bind_int(s, 1, filial);
            sqlite3_bind_int(s, 2, f.codReduz);
            if (sqlite3_step(s) == SQLITE_ROW) {
                // le() pays for taking the whole row; the engine's five fields are then read from
                // the statement, which still stands on that row.
                produto.le(s);
                it.produto.sitTribut = texto(s, colProduto[0]);
                it.produto.substTrib = texto(s, colProduto[1]);
                it.produto.perIpiS = moeda(s, colProduto[2]);
                it.produto.unidPad = texto(s, colProduto[3]);
                it.produto.ultimoCust = moeda(s, colProduto[4]);
            }
            sqlite3_stmt* a = c.prepara("SELECT * FROM aliqbase WHERE Filial = ? AND Cod_Reduz = ? AND REGIAOFISC = ?");
            // The engine decides if and for which region this runs. The statement and the row
            // buffer are captured by reference, so the function must not be called after this pass
            // of the loop.
            it.aliqBase = [&, cod = f.codReduz](const QString& r) -> std::optional<LinhaAliqBase> {
                // A statement that has been stepped refuses new bindings until it is reset, and
                // the engine may ask more than once for an item.
                sqlite3_reset(a);
                const QByteArray rb = r.toUtf8();
                sqlite3_bind_int(a, 1, filial);
                sqlite3_bind_int(a, 2, cod);
                // SQLITE_TRANSIENT makes SQLite copy the region, because rb ends with this call
                // while the statement keeps its binding.
                sqlite3_bind_text(a, 3, rb.constData(), int(rb.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(a) != SQLITE_ROW)
                    return std::nullopt;
                aliq.le(a);
                // Filial, Cod_Reduz, REGIAOFISC, ALIQUOTA, BASEICMS, ALIQCUPOM, COD_CARIMB, PercSubst, ModBc, ModBcST,
                // CstICMS, Base_IsentaOutras
                return LinhaAliqBase{moeda(a, 4), moeda(a, 3), moeda(a, 7), texto(a, 8), texto(a, 9), texto(a, 10), texto(a, 11)};
            };
            benchmark::DoNotOptimize(calculaImpostosItem(it));
            ++n;
        }
    }
    st.SetItemsProcessed(n);
}

} // namespace

namespace krav::bench {
// Meant for the end of the run: the setup in empresa() does not run twice, so nothing here would
// open the database again.
void encerra() { defineBancoEmpresa(nullptr); }
} // namespace krav::bench

BENCHMARK(BM_NucleoPuro)->Unit(benchmark::kMicrosecond);
// An iteration is the whole document, so the time shown is for its 100 items. This name and the
// next differ only after the slash.
BENCHMARK(BM_Cursores)->Name("ImpostosDocumento100Itens/krav")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlCru)->Name("ImpostosDocumento100Itens/sql")->Unit(benchmark::kMicrosecond);

KRAV_BENCHMARK_MAIN()
