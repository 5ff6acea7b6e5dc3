// The invoice window's product search, a keystroke at a time, beside the
// same seek in bare SQL on the SQLite C API, on a generated company of
// KRAV_BENCH_PRODUTOS products (100,000 by default; run it again with
// 1,000,000 to see it stay flat). Each case types the keys of 200 products
// drawn at random, one prefix per iteration, in one order of the search
// box: the seek (EditPesqChange) and the search grid's model, which starts
// again at the product found and paints a screenful of rows. The bare side
// reads the same page from the nearest key on the same index. With the
// KRAV_TEST_PG_* settings of scripts/pg-temp the same runs on PostgreSQL
// (the products written into a schema named by their number, the run's own) beside
// libpq's prepared statements, with the statements each keystroke sent
// ("idas").
// BM_Entrada does the same with an item being included, as the window
// does while the clerk types: each product the search lands on enters the
// item (its CFOP, rates, unit and description). The bare side reads the
// same page with the product's columns the entry uses; "idas" counts the
// statements each keystroke sent on both engines. KRAV_VOLTAS fixes the
// iterations of every case.
// Every case is also set against a like-for-like bare side
// (BM_SqlTextosTecla, BM_SqlTextosEntrada; on PostgreSQL BM_PgTextosTecla,
// BM_PgTextosEntrada) that also makes the texts of the cells the grid
// paints, as the grid does; the first bare side is kept.
//   KRAV_BENCH_PRODUTOS=1000000 build/bench/pesquisa_produto_fatura_bench

#include "comum/filial_fatura.h"
#include "comum/dialogos_recusa.h"
#include "comum/contagem_idas.h"
#include "comum/empresa_gerada.h"
#include "comum/pg_teste.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/motor_interno.h"
#include "data/sessao.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/tela/movfatura_logica.h"
#include "ui/modelo_dataset.h"

#include <QDate>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace krav;

namespace {

constexpr int Filial = 1;
constexpr int LinhasPagina = LinhasGradePesquisaProduto - 1; // the search grid's visible rows

int produtosBench()
{
    return qEnvironmentVariableIsSet("KRAV_BENCH_PRODUTOS") ? qEnvironmentVariable("KRAV_BENCH_PRODUTOS").toInt() : 100000;
}

const QString& arquivo()
{
    static const QString a = [] {
        const QString arq = bench::pastaBench().filePath(QStringLiteral("krav_bench_pesquisa_produto_%1.sqlite").arg(produtosBench()));
        gerador::Config c;
        c.filiais = 1;
        c.clientes = 200;
        c.produtos = produtosBench();
        c.documentos = 200;
        c.meses = 2;
        bench::empresaGerada(arq, c, [](Banco& b, const gerador::Resultado&) {
            // The generator leaves the supplier's reference and the formula
            // empty: a scattered reference and a formula of two letters and
            // a number.
            b.executa(QStringLiteral("UPDATE Estproma SET RefFornec = 'RF' || ((Cod_Reduz * 7919) % 1000003), "
                                     "Formula = char(65 + Cod_Reduz % 26) || char(65 + (Cod_Reduz / 26) % 26) || (Cod_Reduz % 1000)"));
            return QByteArray("ok");
        });
        return arq;
    }();
    return a;
}

// The products on PostgreSQL, when the settings are there: the same texts
// as the generated company's (names, references, the supplier's reference
// and the formula are functions of the code), written by the server itself.
using EmpresaPg = bench::EsquemaPg;

EmpresaPg* empresaPg()
{
    static std::unique_ptr<EmpresaPg> e = []() -> std::unique_ptr<EmpresaPg> {
        if (!qEnvironmentVariableIsSet("KRAV_TEST_PG_HOST"))
            return nullptr;
        const ConfigPostgres c = bench::configPgTeste();
        const QString esquema = bench::esquemaBench(QStringLiteral("bench_pesquisa_produto_%1").arg(produtosBench()));
        auto r = std::make_unique<EmpresaPg>();
        r->banco = Banco::abrePostgres(c, esquema);
        Banco& b = *r->banco;
        if (!b.existeTabela(QStringLiteral("bench_pronto"))) {
            std::fprintf(stderr, "gerando o esquema %s ...\n", qPrintable(esquema));
            registraTabelasMovPed();
            b.apagaTabela(QStringLiteral("Estproma"));
            b.garanteTabela(QStringLiteral("Estproma"));
            const char* const nomes[] = {"CAMISA", "CALCA", "TINTA", "PARAFUSO", "CABO", "LUVA", "FITA", "TUBO",
                                         "CHAPA", "BOTA", "CADERNO", "LAMPADA", "TORNEIRA", "SELANTE", "ROLO"};
            QStringList casos;
            for (int k = 0; k < 15; ++k)
                casos << QStringLiteral("WHEN %1 THEN '%2'").arg(k).arg(QLatin1String(nomes[k]));
            const auto n = [&](const char* campo) { return b.nomeSql(QString::fromLatin1(campo)); };
            b.executa(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14) "
                                     "SELECT %15, g, (CASE g %% 15 %16 END) || ' ' || g, 'UN', '0', "
                                     "round((1 + (g::bigint * 7919 %% 49900) / 100.0)::numeric, 2), 'REF' || g, "
                                     "'6109' || lpad((g %% 10000)::text, 4, '0'), '1', "
                                     "'RF' || ((g::bigint * 7919) %% 1000003), "
                                     "chr(65 + g %% 26) || chr(65 + (g / 26) %% 26) || (g %% 1000), "
                                     "round((1 + (g::bigint * 7919 %% 49900) / 100.0)::numeric * 0.6, 2), "
                                     "DATE '2024-12-31' - (g %% 2000) "
                                     "FROM generate_series(1, %17) g")
                          .arg(b.nomeSql(QStringLiteral("Estproma")), n("Filial"), n("Cod_Reduz"), n("NOME1"), n("UNID_PAD"),
                               n("SIT_TRIBUT"), n("LISTA1"), n("REFERENCIA"), n("CLAS_FISC"), n("SITUACAO"))
                          .arg(n("RefFornec"), n("Formula"), n("ULTIMOCUST"), n("DataCadastro"))
                          .arg(Filial)
                          .arg(casos.join(QLatin1Char(' ')))
                          .arg(produtosBench())
                          .replace(QLatin1String("%%"), QLatin1String("%")));
            b.executa(QStringLiteral("ANALYZE %1").arg(b.nomeSql(QStringLiteral("Estproma"))));
            b.executa(QStringLiteral("CREATE TABLE bench_pronto (n int)"));
        }
        r->pg = bench::conectaPgCru(c, esquema);
        return r;
    }();
    return e.get();
}

const char* const kColunas[] = {"Cod_Reduz", "NOME1", "UNID_PAD", "REFERENCIA", "RefFornec", "CLAS_FISC", "LISTA1"};

/// The search grid's model as the window sets it: started again at the
/// product each seek finds, a screenful from it. The sum of the texts the
/// grid paints.
qint64 lePagina(ModeloDataSet& grade)
{
    qint64 soma = 0;
    for (int l = 0; l < std::min(grade.rowCount(), LinhasPagina); ++l)
        for (int c = 0; c < grade.columnCount(); ++c)
            soma += grade.texto(l, c).size();
    return soma;
}

qint64 somaLinhas(sqlite3_stmt* s)
{
    qint64 soma = 0;
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < n; ++c)
            soma += sqlite3_column_bytes(s, c);
    return soma;
}

/// Every prefix of the keys of 200 drawn products in the order's text.
std::vector<QString> teclas(OrdemPesquisaItens o)
{
    std::mt19937 g(11);
    std::uniform_int_distribution<int> d(1, produtosBench());
    std::vector<QString> r;
    Banco& b = bancoEmpresa();
    for (int k = 0; k < 200; ++k) {
        const int p = d(g);
        QString chave;
        switch (o) {
        case OrdemPesquisaItens::Codigo: chave = QString::number(p); break;
        default: {
            const char* campo = o == OrdemPesquisaItens::Nome         ? "NOME1"
                                : o == OrdemPesquisaItens::Referencia ? "REFERENCIA"
                                : o == OrdemPesquisaItens::RefFornecedor ? "RefFornec"
                                                                         : "Formula";
            chave = b.escalar(QStringLiteral("SELECT %1 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?").arg(QLatin1String(campo)),
                              {Filial, p})
                        .toString();
            if (o == OrdemPesquisaItens::Formula)
                chave = chave.toLower(); // typed as it comes: the search ignores case
        }
        }
        for (int n = 1; n <= chave.size(); ++n)
            r.push_back(chave.left(n));
    }
    return r;
}

struct Janela {
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica logica;
    explicit Janela(TDMMovPed& dm) : logica{tela, dm} {}
};

Janela& janela()
{
    static Janela j{DMMovPed()};
    return j;
}

/// The window's logic over a module whose products are on PostgreSQL.
Janela& janelaPg()
{
    static TDMMovPed dm;
    // the product and what the product entry reads, all on the server
    static const bool ligado = [] {
        for (Table* t : {&dm.TEstProma, &dm.TNotas, &dm.TNotai, &dm.TNotai_3, &dm.TNatuOper, &dm.TEstado})
            t->setBanco(empresaPg()->banco.get());
        return true;
    }();
    (void)ligado;
    static Janela j{dm};
    return j;
}

/// An item being included on the branch's first document: its client, the
/// client's state and the document's nature are there, as the window has
/// them when the clerk starts typing.
void abreItem(TDMMovPed& dm)
{
    Banco& b = dm.TEstProma.banco();
    for (const char* t : {"Notas", "Notai", "NOTAI3", "Natuoper", "Estado", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));
    if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notas WHERE Filial = ?"), {Filial}).toInt() == 0) {
        b.executa(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Nat_Oper, COMPLNATOP) "
                                 "VALUES (?, 1, 1, 1, ?, 5102, ' ')"),
                  {Filial, QDate(2024, 12, 2)});
        b.executa(QStringLiteral("INSERT INTO Clifor (Filial, Cod_Clifor, Nome, ESTADO, CodMunicipio) VALUES (?, 1, 'CLIENTE', 'SP', '3550308')"),
                  {Filial});
        b.executa(QStringLiteral("INSERT INTO Natuoper (Cod_NatOpe, COMPLNATOP, Nat_Subst) VALUES (5102, ' ', 0)"));
        b.executa(QStringLiteral("INSERT INTO Estado (ESTADO) VALUES ('SP')"));
    }
    for (Table* t : {&dm.TNotas, &dm.TNotai})
        if (!t->Active())
            t->Open();
    dm.TNotas.First();
    dm.TNotai.Append();
    for (const char* c : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
        dm.TNotai[QString::fromLatin1(c)].SetValue(dm.TNotas[QString::fromLatin1(c)].Value());
    dm.TNotai[QStringLiteral("Num_Item")].SetAsInteger(1);
}

void fechaItem(TDMMovPed& dm)
{
    for (Table* t : {&dm.TNotai_3, &dm.TNotai})
        if (t->Active() && t->State() != dsBrowse)
            t->Cancel();
}

void BM_Tecla(benchmark::State& st, OrdemPesquisaItens o, bool pg, bool entrada)
{
    Janela& j = pg ? janelaPg() : janela();
    TDMMovPed& dm = j.logica.moduloMovimento();
    if (entrada) {
        abreItem(dm);
        // as the window does while the focus is in the search panel
        dm.TEstProma.AfterScroll = [&j](DataSet&) { j.logica.DBEditCodReduzChange(); };
    }
    j.logica.ComboBoxOrdemChange(int(o));
    const std::vector<QString> t = teclas(o);
    ModeloDataSet grade;
    QStringList campos;
    for (const char* c : kColunas)
        campos << QString::fromLatin1(c);
    grade.setCampos(campos);
    grade.setRecomecaNoAtual(true);
    grade.setTamanhoPagina(LinhasGradePesquisaProduto);
    Table& produtos = j.logica.moduloMovimento().TEstProma;
    grade.setDataSet(&produtos);
    // the first keystroke reads what the item keeps (client, nature)
    j.logica.EditPesqChange(t.front());
    lePagina(grade);
    // The entry holds the item's extension row from its first product on.
    // Another process on the same company (a second run on the same
    // KRAV_BENCH_PASTA or schema, one stopped in a debugger) holds it
    // instead: every keystroke would then time a refused lock, its
    // exception and the product cursor's reopening, not the entry.
    const bool alheia = entrada && dm.TNotai_3.State() == dsBrowse;
    if (alheia)
        st.SkipWithError("a extensão do item está travada por outro processo na mesma empresa: "
                         "use uma KRAV_BENCH_PASTA (ou esquema) só desta execução");
    const bench::Idas idas(produtos.banco());
    size_t i = 0;
    for (auto _ : st) {
        j.logica.EditPesqChange(t[i++ % t.size()]);
        benchmark::DoNotOptimize(lePagina(grade));
    }
    if (!alheia)
        st.counters["idas"] = double(idas.agora()) / double(st.iterations());
    grade.setDataSet(nullptr);
    if (entrada) {
        dm.TEstProma.AfterScroll = nullptr;
        if (!alheia && dm.TNotai[QStringLiteral("Cod_Reduz")].AsInteger() == 0)
            st.SkipWithError("o produto não entrou no item");
        fechaItem(dm);
    }
}

/// The bare sides' statements, the same text on both engines: the page
/// from the nearest key in the order's index, and the first formula at or
/// after a text (the formula order then takes the page from its code).
struct SqlPesquisa {
    std::string pagina, primeiraFormula;
};
SqlPesquisa sqlPesquisa(OrdemPesquisaItens o, bool entrada)
{
    // The product entry's own columns with the page, when it runs.
    const std::string colunas = std::string("SELECT Cod_Reduz, NOME1, UNID_PAD, REFERENCIA, RefFornec, CLAS_FISC, LISTA1") +
                                (entrada ? ", PercPis, PercCofins, GTIN_cEAN, Subst_Trib, Producao, Multiplicador, PER_COMIS1, "
                                           "CListServ, IssqnRetido"
                                         : "") +
                                " FROM Estproma ";
    const std::string limite = " LIMIT " + std::to_string(LinhasPagina + 1);
    const auto expressao = [](const char* campo) { return std::string("UPPER(COALESCE(") + campo + ", ''))"; };
    const auto porTexto = [&](const char* campo) {
        const std::string e = expressao(campo);
        return colunas + "WHERE Filial = $1 AND " + e + " >= $2 ORDER BY Filial, " + e + ", Cod_Reduz" + limite;
    };
    const std::string porCodigo = colunas + "WHERE Filial = $1 AND Cod_Reduz >= $2 ORDER BY Filial, Cod_Reduz" + limite;
    const std::string formula = expressao("Formula");
    SqlPesquisa r;
    r.primeiraFormula = "SELECT Cod_Reduz, " + formula + " FROM Estproma WHERE Filial = $1 AND " + formula + " >= $2 ORDER BY Filial, " +
                        formula + ", Cod_Reduz LIMIT 1";
    switch (o) {
    case OrdemPesquisaItens::Codigo: r.pagina = porCodigo; break;
    case OrdemPesquisaItens::Nome: r.pagina = porTexto("NOME1"); break;
    case OrdemPesquisaItens::Referencia: r.pagina = porTexto("REFERENCIA"); break;
    case OrdemPesquisaItens::RefFornecedor: r.pagina = porTexto("RefFornec"); break;
    case OrdemPesquisaItens::Formula: r.pagina = porCodigo; break;
    }
    return r;
}

/// `textos`: the like-for-like bare side, which also makes the texts of
/// the cells the grid paints (bench::somaTextos), as the grid does.
void BM_SqlTecla(benchmark::State& st, OrdemPesquisaItens o, bool entrada, bool textos)
{
    bench::SqlCru c(arquivo());
    const std::vector<QString> t = teclas(o);
    const SqlPesquisa sql = sqlPesquisa(o, entrada);
    size_t i = 0;
    for (auto _ : st) {
        const QString texto = t[i++ % t.size()];
        QByteArray chave;
        if (o == OrdemPesquisaItens::Formula) {
            sqlite3_stmt* f = c.prepara(sql.primeiraFormula.c_str());
            const QByteArray prefixo = texto.toUpper().toUtf8();
            sqlite3_bind_int(f, 1, Filial);
            sqlite3_bind_text(f, 2, prefixo.constData(), int(prefixo.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(f) != SQLITE_ROW ||
                std::strncmp(reinterpret_cast<const char*>(sqlite3_column_text(f, 1)), prefixo.constData(), size_t(prefixo.size())) != 0)
                continue;
            chave = QByteArray::number(sqlite3_column_int(f, 0));
        } else
            chave = o == OrdemPesquisaItens::Codigo ? texto.toUtf8() : texto.toUpper().toUtf8();
        sqlite3_stmt* s = c.prepara(sql.pagina.c_str());
        sqlite3_bind_int(s, 1, Filial);
        if (o == OrdemPesquisaItens::Codigo || o == OrdemPesquisaItens::Formula)
            sqlite3_bind_int(s, 2, chave.toInt());
        else
            sqlite3_bind_text(s, 2, chave.constData(), int(chave.size()), SQLITE_TRANSIENT);
        benchmark::DoNotOptimize(textos ? bench::somaTextos(s, LinhasPagina, int(std::size(kColunas))) : somaLinhas(s));
    }
}

/// The same seeks through libpq's prepared statements. `textos`: the
/// like-for-like bare side, which also makes the texts of the cells the
/// grid paints (libpq hands every value as text: a QString of each).
void BM_PgTecla(benchmark::State& st, OrdemPesquisaItens o, bool entrada, bool textos)
{
    PGconn* pg = empresaPg()->pg;
    const std::vector<QString> t = teclas(o);
    const SqlPesquisa sql = sqlPesquisa(o, entrada);
    const auto prepara = [&](const char* nome, const std::string& q) {
        PGresult* r = PQprepare(pg, nome, q.c_str(), 2, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("libpq: %s", PQerrorMessage(pg));
        PQclear(r);
    };
    prepara("pagina", sql.pagina);
    prepara("formula", sql.primeiraFormula);
    const std::string filial = std::to_string(Filial);
    size_t i = 0;
    for (auto _ : st) {
        const QString texto = t[i++ % t.size()];
        QByteArray chave;
        if (o == OrdemPesquisaItens::Formula) {
            const QByteArray prefixo = texto.toUpper().toUtf8();
            const char* p[] = {filial.c_str(), prefixo.constData()};
            PGresult* r = PQexecPrepared(pg, "formula", 2, p, nullptr, nullptr, 0);
            const bool achou = PQntuples(r) == 1 && std::strncmp(PQgetvalue(r, 0, 1), prefixo.constData(), size_t(prefixo.size())) == 0;
            if (achou)
                chave = QByteArray(PQgetvalue(r, 0, 0));
            PQclear(r);
            if (!achou)
                continue;
        } else
            chave = o == OrdemPesquisaItens::Codigo ? texto.toUtf8() : texto.toUpper().toUtf8();
        const char* p[] = {filial.c_str(), chave.constData()};
        PGresult* r = PQexecPrepared(pg, "pagina", 2, p, nullptr, nullptr, 0);
        qint64 soma = 0;
        for (int l = 0; l < PQntuples(r); ++l)
            for (int c = 0; c < PQnfields(r); ++c) {
                if (!textos || l >= LinhasPagina || c >= int(std::size(kColunas)) || PQgetisnull(r, l, c))
                    soma += PQgetlength(r, l, c);
                else
                    soma += QString::fromUtf8(PQgetvalue(r, l, c), PQgetlength(r, l, c)).size();
            }
        PQclear(r);
        benchmark::DoNotOptimize(soma);
    }
    PQclear(PQexec(pg, "DEALLOCATE ALL"));
}

const std::pair<const char*, OrdemPesquisaItens> kOrdens[] = {{"CODIGO", OrdemPesquisaItens::Codigo},
                                                              {"NOME", OrdemPesquisaItens::Nome},
                                                              {"REFERENCIA", OrdemPesquisaItens::Referencia},
                                                              {"REF_FORNECEDOR", OrdemPesquisaItens::RefFornecedor},
                                                              {"FORMULA", OrdemPesquisaItens::Formula}};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pares;
    const auto registra = [](const char* caso, const char* cru, const char* nome, OrdemPesquisaItens o, bool pg, bool entrada) {
        const auto voltas = [](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMicrosecond);
            bench::voltasFixas(b);
        };
        voltas(benchmark::RegisterBenchmark((std::string(caso) + "/" + nome).c_str(), BM_Tecla, o, pg, entrada));
        if (pg) {
            voltas(benchmark::RegisterBenchmark((std::string(cru) + "/" + nome).c_str(), BM_PgTecla, o, entrada, false));
            voltas(benchmark::RegisterBenchmark((std::string(cru).insert(5, "Textos") + "/" + nome).c_str(), BM_PgTecla, o,
                                                entrada, true));
        } else {
            voltas(benchmark::RegisterBenchmark((std::string(cru) + "/" + nome).c_str(), BM_SqlTecla, o, entrada, false));
            voltas(benchmark::RegisterBenchmark((std::string(cru).insert(6, "Textos") + "/" + nome).c_str(), BM_SqlTecla, o,
                                                entrada, true));
        }
    };
    struct Caso {
        const char* caso;
        const char* cru;
        bool pg, entrada;
    };
    static const Caso casos[] = {{"BM_Tecla", "BM_SqlTecla", false, false},
                                 {"BM_Entrada", "BM_SqlEntrada", false, true},
                                 {"BM_Tecla_pg", "BM_PgTecla", true, false},
                                 {"BM_Entrada_pg", "BM_PgEntrada", true, true}};
    for (const Caso& c : casos)
        for (const auto& [nome, o] : kOrdens) {
            if (!c.pg)
                registra(c.caso, c.cru, nome, o, false, c.entrada);
            pares.emplace_back(std::string(c.caso) + "/" + nome, std::string(c.cru) + "/" + nome);
            pares.emplace_back(std::string(c.caso) + "/" + nome,
                               std::string(c.cru).insert(c.pg ? 5 : 6, "Textos") + "/" + nome);
        }
    return bench::executaBenchmarks(argc, argv, pares, [registra] {
        registraTabelasFilial();
        registraTabelasFatura();
        registraTabelasMovPed();
        defineBancoEmpresa(Banco::abreSQLite(arquivo()));
        for (const char* t : {"Natuoper", "NomLista", "Histest", "Estproma", "FATURCFG", "Notas", "Notai", "NOTAI3"})
            bancoEmpresa().garanteTabela(QString::fromLatin1(t));
        instalaDialogos(std::make_unique<bench::DialogosRecusa>());
        bench::abreFilialFatura(Filial);
        if (empresaPg())
            for (const Caso& c : casos)
                if (c.pg)
                    for (const auto& [nome, o] : kOrdens)
                        registra(c.caso, c.cru, nome, o, true, c.entrada);
    });
}
