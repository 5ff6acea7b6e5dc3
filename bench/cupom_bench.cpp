// The coupon's closing reads, a keystroke of the invoice list's client name
// search and the transport document's last number, each beside the same
// work in bare SQL on the SQLite C API, on a company of a million invoice
// headers (one item each) and a million clients and suppliers over two
// branches; KRAV_BENCH_ITENS sets another number of headers. The same
// routines on a company of ten thousand headers and clients show whether
// their cost follows the table's size.
//   build/bench/cupom_bench

#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/dialogos_recusa.h"
#include "comum/sql_cru.h"

#include "core/dialogos.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "invoicing/gravacao/conhecimento.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "invoicing/tela/pesquisa_nome_notas.h"
#include "invoicing/inclusao/tabelas_fatura.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace krav;

namespace {

constexpr int kPagina = 30; // rows of the name grid a keystroke shows

struct Nota {
    int filial, numero, cliente;
    QDate entrada;
    QByteArray entradaIso;
};

struct Empresa {
    QString arquivo;
    Banco* banco = nullptr; // left open until the process ends
    std::vector<Nota> notas; // a sample spread over the table
};

Empresa geraEmpresa(const char* nome, qint64 documentos)
{
    Empresa r;
    r.arquivo = bench::arquivoBench(nome);
    gerador::Config c = bench::configBench(documentos);
    c.itensMedio = 1;
    c.documentos = int(documentos);
    c.clientes = int(std::max<qint64>(1000, documentos / 2)); // per branch
    registraTabelasFatura();
    registraTabelasFilial();
    registraTabelasClifor();
    bench::empresaGerada(r.arquivo, c, [](Banco& b, const gerador::Resultado&) {
        for (const char* t : {"Duplicat", "Vendedor", "Filial"})
            b.garanteTabela(QString::fromLatin1(t));
        // three receivables a sale
        b.executa(QStringLiteral(
            "INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, Nota, DATA_VEN, VALOR, TIPO_VCTO) "
            "SELECT n.Filial, '0', n.Cod_Clifor, CAST(n.Num_Nota AS TEXT) || '/' || k.k, n.DT_ENTRADA, n.Num_Nota, "
            "date(n.DT_ENTRADA, '+' || (30 * k.k) || ' days'), round(n.VLR_NOTA / 3, 2), 'N' FROM Notas n, "
            "(SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3) k WHERE n.Tipo_Nota = 1"));
        // the branch's transport documents are few and old: the last one
        // lies far behind the newest invoices
        for (int k = 1; k <= 20; ++k)
            b.executa(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, SISTEMA, "
                                     "SERIE) VALUES (1, ?, 4, 1, '2023-01-02', 'F', '1')"),
                      {k});
        b.executa(QStringLiteral("INSERT INTO Filial (Filial, NOME, FIL_CIDADE) VALUES (1, 'MATRIZ', 'PORTO ALEGRE')"));
        for (int v = 1; v <= 20; ++v)
            b.executa(QStringLiteral("INSERT INTO Vendedor (Filial, Cod_Vende, Nome_Vende) VALUES (1, ?, ?)"),
                      {v, QStringLiteral("VENDEDOR %1").arg(v)});
        b.executa(QStringLiteral("ANALYZE"));
        return QByteArray("ok");
    });
    r.banco = Banco::abreSQLite(r.arquivo).release();
    QSqlQuery q = r.banco->executa(QStringLiteral(
        "SELECT Filial, Num_Nota, Cod_Clifor, DT_ENTRADA FROM Notas WHERE Filial = 1 AND Tipo_Nota = 1 "
        "ORDER BY random() LIMIT 1000"));
    while (q.next()) {
        const QDate d = Banco::doMotor(q.value(3), TipoCampo::Date).toDate();
        r.notas.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), d, d.toString(Qt::ISODate).toUtf8()});
    }
    return r;
}

Empresa& grande()
{
    static Empresa e = geraEmpresa("cupom", bench::itensBench());
    return e;
}
Empresa& pequena()
{
    static Empresa e = geraEmpresa("cupom_pequena", 10000);
    return e;
}

// ---- the coupon's closing: header, client, seller and branch; the items;
// ---- the receivables' texts ----------------------------------------------------

void Fechamento(benchmark::State& s, Empresa& e)
{
    size_t i = 0;
    for (auto _ : s) {
        const Nota& n = e.notas[i++ % e.notas.size()];
        DocumentoCupom d;
        d.filial = n.filial;
        d.numNota = n.numero;
        d.tipoNota = 1;
        d.codClifor = n.cliente;
        d.dtEntrada = n.entrada;
        d.sistemaDuplicata = QStringLiteral("0");
        benchmark::DoNotOptimize(LeFechamentoCupom(*e.banco, d));
    }
}
void BM_Fechamento(benchmark::State& s) { Fechamento(s, grande()); }
void BM_Fechamento_10mil(benchmark::State& s) { Fechamento(s, pequena()); }

void lePassos(sqlite3_stmt* st)
{
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
}

void BM_SqlFechamento(benchmark::State& s)
{
    Empresa& e = grande();
    bench::SqlCru c(e.arquivo);
    size_t i = 0;
    for (auto _ : s) {
        const Nota& n = e.notas[i++ % e.notas.size()];
        auto chave = [&](sqlite3_stmt* st, int primeiro) {
            sqlite3_bind_int(st, primeiro, n.filial);
            sqlite3_bind_int(st, primeiro + 1, n.numero);
            sqlite3_bind_int(st, primeiro + 2, 1);
            sqlite3_bind_int(st, primeiro + 3, n.cliente);
            sqlite3_bind_text(st, primeiro + 4, n.entradaIso.constData(), int(n.entradaIso.size()), SQLITE_STATIC);
            return st;
        };
        lePassos(chave(c.prepara("SELECT n.VLR_NOTA, n.Cod_Vend1, n.QT_VOLUME, n.ESPEC_VOLU, n.MARCA, n.PESO_BRUT, "
                                 "n.PESO_LIQUI, c.NOME, c.CGC, c.INSC_EST, c.ENDERECO, c.NUMERO, c.COD_CEPEND, c.BAIRRO, "
                                 "c.CIDADE, c.ESTADO, v.Nome_Vende, f.FIL_CIDADE FROM Notas n "
                                 "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
                                 "LEFT JOIN Vendedor v ON v.Filial = n.Filial AND v.Cod_Vende = n.Cod_Vend1 "
                                 "LEFT JOIN Filial f ON f.Filial = n.Filial WHERE n.Filial = ? AND n.Num_Nota = ? AND "
                                 "n.Tipo_Nota = ? AND n.Cod_Clifor = ? AND n.DT_ENTRADA = ?"),
                         1));
        lePassos(chave(c.prepara("SELECT i.Num_Item, i.Cod_Reduz, i.DESCR_PROD, p.UNID_PAD, i.ALIQ_ICMS, i.QUANTIDADE, "
                                 "i.PRECO_UNIT, i.BT_ICMS, i.BI_ICMS, i.BO_ICMS FROM Notai i "
                                 "LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
                                 "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND "
                                 "i.DT_ENTRADA = ? ORDER BY i.Num_Item"),
                         1));
        sqlite3_stmt* d = c.prepara("SELECT DATA_VEN, TIPO_VCTO, VALOR FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' "
                                    "AND Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ? ORDER BY DATA_VEN, DUPLICATA");
        sqlite3_bind_int(d, 1, n.filial);
        sqlite3_bind_int(d, 2, n.cliente);
        sqlite3_bind_text(d, 3, n.entradaIso.constData(), int(n.entradaIso.size()), SQLITE_STATIC);
        sqlite3_bind_int(d, 4, n.numero);
        lePassos(d);
    }
}

// ---- a keystroke of the name search: the list moved to the typed prefix and
// ---- one page of the grid read ---------------------------------------------------

// The last two find no name: the list stays where it was.
const char* const kPrefixos[] = {"SILVA S", "rocha", "LIMA COSTA 4", "souza o", "ZZ", "ARAUJO LIMA 12X"};

void Tecla(benchmark::State& s, Empresa& e, int prefixos)
{
    PesquisaNomeCliNotas p(*e.banco, 1);
    Table& t = p.clientes();
    int k = 0;
    for (auto _ : s) {
        p.posiciona(QString::fromLatin1(kPrefixos[k++ % prefixos]));
        // The grid shows the rows from the current one on; the cursor stays
        // on it, as in the dialog (a keystroke that finds no name shows the
        // same rows again).
        int lidas = 0;
        for (; lidas < kPagina && !t.Eof(); ++lidas) {
            benchmark::DoNotOptimize(t[QStringLiteral("NOME")].AsString());
            t.Next();
        }
        t.MoveBy(-(t.Eof() && lidas > 0 ? lidas - 1 : lidas)); // Next on the last row stays on it
    }
}
void BM_TeclaNome(benchmark::State& s) { Tecla(s, grande(), 6); }
void BM_TeclaNome_10mil(benchmark::State& s) { Tecla(s, pequena(), 6); }
void BM_TeclaNomeAcha(benchmark::State& s) { Tecla(s, grande(), 4); }

void SqlTecla(benchmark::State& s, int prefixos)
{
    bench::SqlCru c(grande().arquivo);
    int k = 0;
    for (auto _ : s) {
        sqlite3_stmt* st = c.prepara("SELECT Cod_Clifor, NOME FROM CLIFOR WHERE Filial = ? AND "
                                     "UPPER(COALESCE(NOME, '')) >= ? ORDER BY UPPER(COALESCE(NOME, '')), Filial, "
                                     "Cod_Clifor LIMIT ?");
        const QByteArray p = QString::fromLatin1(kPrefixos[k++ % prefixos]).toUpper().toUtf8();
        sqlite3_bind_int(st, 1, 1);
        sqlite3_bind_text(st, 2, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, kPagina);
        lePassos(st);
    }
}
void BM_SqlTeclaNome(benchmark::State& s) { SqlTecla(s, 6); }
void BM_SqlTeclaNomeAcha(benchmark::State& s) { SqlTecla(s, 4); }

// ---- the transport document's last number ----------------------------------------

void Ultimo(benchmark::State& s, Empresa& e)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(UltimoNumeroConhecimento(*e.banco, 1));
}
void BM_UltimoConhecimento(benchmark::State& s) { Ultimo(s, grande()); }
void BM_UltimoConhecimento_10mil(benchmark::State& s) { Ultimo(s, pequena()); }

void BM_SqlUltimoConhecimento(benchmark::State& s)
{
    bench::SqlCru c(grande().arquivo);
    for (auto _ : s) {
        sqlite3_stmt* st = c.prepara("SELECT MAX(Num_Nota) FROM Notas WHERE Filial = ? AND Tipo_Nota = 4 AND "
                                     "SISTEMA = 'F' AND COALESCE(SERIE, '') <> 'CUP'");
        sqlite3_bind_int(st, 1, 1);
        lePassos(st);
    }
}

BENCHMARK(BM_Fechamento)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fechamento_10mil)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlFechamento)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeclaNome)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeclaNome_10mil)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlTeclaNome)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TeclaNomeAcha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlTeclaNomeAcha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UltimoConhecimento)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UltimoConhecimento_10mil)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqlUltimoConhecimento)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv,
                                    {{"BM_Fechamento", "BM_SqlFechamento"},
                                     {"BM_TeclaNome", "BM_SqlTeclaNome"},
                                     {"BM_TeclaNomeAcha", "BM_SqlTeclaNomeAcha"},
                                     {"BM_UltimoConhecimento", "BM_SqlUltimoConhecimento"}},
                                    [] {
                                        instalaDialogos(std::make_unique<bench::DialogosRecusa>());
                                        grande();
                                        pequena();
                                    });
}
