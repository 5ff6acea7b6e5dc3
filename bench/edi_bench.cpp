// The EDI invoice files for a month of 1,000 invoices of 20 items each on
// a company of a million items (KRAV_BENCH_ITENS sets another size): the
// Uni5 file and layout A, records built, the file written and the headers
// marked, beside the same reads on the SQLite C API, the same lines written
// one `write` each and the same marks (locks, then one transaction). The
// month lies after the generated history, so the cost follows its
// invoices, not the tables.

#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/catalogo.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "nfe/edi_notas.h"
#include "nfe/edi_uni5.h"
#include "nfe/tabelas_nfe.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <map>
#include <fcntl.h>
#include <unistd.h>

using namespace krav;

namespace {

// Each side must report exactly this many marked invoices per iteration, otherwise the benchmark
// stops with an error. The count is therefore a correctness check as well as the size of the load.
constexpr int kNotas = 1000;
constexpr int kItens = 20;
// The copies take the numbers 800000 to 800999. empresa() also looks for numbers from here up to
// tell whether the file already holds the month.
constexpr int kPrimeira = 800000; // six digits: the Uni5 field
// Both ends belong to the range: 31 days, which is why the dates below are spread with i % 31.
const QDate kInicio(2025, 1, 1), kFim(2025, 1, 31);

// What both sides need to reach the same data. The path is kept because the SQLite C API side
// opens the file through a connection of its own.
struct Empresa {
    QString arquivo;
    int filial = 0, cliente = 0;
};

/// Yes or OK to every box (the overwrite of the previous run's file, the
/// headers sent by the previous run).
class Confirma : public Dialogos {
public:
    Botao mensagem(const Pergunta& p) override
    {
        // The box is still answered, so its text goes to stderr, where the reason for a failed run
        // can be read.
        if (p.tipo == TipoMensagem::Erro || p.tipo == TipoMensagem::Aviso)
            std::fprintf(stderr, "%s\n", qPrintable(p.texto));
        // Sim wins whenever the box offers it; a box without it gets Ok. No path answers no or
        // cancels, so a question cannot stop an iteration.
        return p.botoes & Botao::Sim ? Botao::Sim : Botao::Ok;
    }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return std::nullopt; }
    int executa(QDialog&) override { return 0; }
};

/// The first 20 items of the 100-item document copied as 1,000 invoices of
/// January 2025, with their client's EDI code, product codes and two
/// receivables each.
void prepara(Banco& b, const bench::EmpresaComDocumento& e)
{
    registraTabelasFilial();
    registraTabelasClifor();
    garanteTabelasEdi(b);
    for (const char* t : {"Notas", "Notai", "Clifor", "Filial"})
        b.garanteTabela(QString::fromLatin1(t));
    // The key of the source document, in the order of the placeholders in `onde`. The date goes
    // through paraMotor so that it compares equal to the stored form.
    const QVariantList k = {e.chave[0], e.chave[1], e.chave[2], e.chave[3], b.paraMotor(e.chave[4], TipoCampo::Date)};
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
    // Column names in catalogue order. The INSERT list and the SELECT list are both made from this
    // one list, so value and column stay paired whatever fields the table has.
    auto colunas = [](const char* tabela) {
        QStringList r;
        for (const DefCampo& f : Catalogo::global().obtem(QString::fromLatin1(tabela)).campos)
            r << f.nome;
        return r;
    };
    // The whole month goes in under one transaction: thousands of inserts cost one commit, and the
    // file shows either none of the copies or all of them.
    Transacao tr(b);
    for (const char* t : {"Notas", "Notai"}) {
        const QStringList c = colunas(t);
        QStringList v = c;
        // Only these two columns differ from the source row, so their names in the SELECT list
        // become placeholders. They are bound as number, then date, which needs Num_Nota to come
        // before DT_ENTRADA in the catalogue.
        v[v.indexOf(QStringLiteral("Num_Nota"))] = QStringLiteral("?");
        v[v.indexOf(QStringLiteral("DT_ENTRADA"))] = QStringLiteral("?");
        // Only the item table is cut, from 100 rows to 20 a copy; the header has no item number to
        // filter on.
        const QString filtro = qstrcmp(t, "Notai") == 0 ? QStringLiteral(" AND Num_Item <= %1").arg(kItens) : QString();
        // The new number and date are bound first, then the five key values of the WHERE. For i =
        // 35 the copy is number 800035, dated 35 % 31 = 4 days after the first, on 5 January.
        for (int i = 0; i < kNotas; ++i)
            b.executa(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1").arg(QLatin1String(t), c.join(u','), v.join(u',')) + onde +
                          filtro,
                      QVariantList{kPrimeira + i, b.paraMotor(kInicio.addDays(i % 31), TipoCampo::Date)} + k);
    }
    const QVariant filial = e.chave[0], cliente = e.chave[3];
    // These values let the headers through the filters of both layouts: 501 is the history the
    // Uni5 reads ask for, while Nat_Oper other than 0 and a filled SERIE are conditions of the
    // layout A query. Emissao_AE and TIPO_EDI start unmarked, as they are the columns the exports
    // set.
    b.executa(QStringLiteral("UPDATE Notas SET SISTEMA = 'F', Nat_Oper = 5102, SERIE = '1', Est_Hist = 501, VLR_NOTA = 1000, "
                             "VLR_IPI = 0, TIPO_EDI = '', Emissao_AE = ? WHERE Filial = ? AND Num_Nota >= ?"),
              {false, filial, kPrimeira});
    // Every item carries the same Ord_Compra, so the layout A side on the C API finds a single
    // distinct order per invoice.
    b.executa(QStringLiteral("UPDATE Notai SET ORDCOMPCLI = 'OC-1', Ord_Compra = 77, VLR_IPI = 0, BT_IPI = 0, SIT_TRIBUT = '000' "
                             "WHERE Filial = ? AND Num_Nota >= ?"),
              {filial, kPrimeira});
    // Cod_Sintel is how the Uni5 file finds its clients; the same 'EDI1' stands in BM_EdiUni5 and
    // in the query of uni5Cru.
    b.executa(QStringLiteral("UPDATE Clifor SET Cod_Sintel = 'EDI1', Sigla_AVEB = 'BENCH', CGC = '11222333000144' "
                             "WHERE Filial = ? AND Cod_Clifor = ?"),
              {filial, cliente});
    // The Uni5 quantity is divided by CONVERSAO, so 1 leaves it as stored. Looking at the first
    // copy is enough, since the copies share the same products.
    b.executa(QStringLiteral("UPDATE Estproma SET CONVERSAO = 1 WHERE Filial = ? AND Cod_Reduz IN "
                             "(SELECT Cod_Reduz FROM Notai WHERE Filial = ? AND Num_Nota = ?)"),
              {filial, filial, kPrimeira});
    // DISTINCT because a product may stand in several items of the invoice, while the item query
    // joins on this table and a second row would double the item line.
    b.executa(QStringLiteral("INSERT INTO PREDIUN5 (Filial, Cod_Clifor, Cod_Reduz, Produto) SELECT DISTINCT Filial, Cod_Clifor, "
                             "Cod_Reduz, 'P' || Cod_Reduz FROM Notai WHERE Filial = ? AND Num_Nota = ?"),
              {filial, kPrimeira});
    // Two receivables of 500 add up to the VLR_NOTA of 1000 set above. DATA_ENT repeats the
    // invoice's own entry date because the receivables are matched by client, entry date and
    // number. Invoice 800035 gets 800035-A and 800035-B, entered on 5 January and due on 4
    // February.
    for (int i = 0; i < kNotas; ++i)
        for (const char* s : {"-A", "-B"})
            b.executa(QStringLiteral("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, Nota, DATA_VEN, VALOR) "
                                     "VALUES (?, '0', ?, ?, ?, ?, ?, 500)"),
                      {filial, cliente, QString::number(kPrimeira + i) + QLatin1String(s),
                       b.paraMotor(kInicio.addDays(i % 31), TipoCampo::Date), kPrimeira + i,
                       b.paraMotor(kInicio.addDays(30 + i % 31), TipoCampo::Date)});
    tr.confirma();
}

Empresa& empresa()
{
    // The static local runs the preparation once, on the first call; later calls return the same
    // object. The benchmarks and main can therefore call this in any order.
    static Empresa e = [] {
        Empresa r;
        const bench::EmpresaComDocumento d = bench::empresaComDocumento(bench::arquivoBench("edi"));
        r.arquivo = d.arquivo;
        r.filial = d.chave[0].toInt();
        r.cliente = d.chave[3].toInt();
        // The company database must be set before the lines below, which reach it through
        // bancoEmpresa().
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        Banco& b = bancoEmpresa();
        registraTabelasNfe();
        b.garanteTabela(QStringLiteral("Notas"));
        // A file kept from an earlier run already has the month and is used as it is. Preparing it
        // again would insert the same numbers a second time.
        if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notas WHERE Filial = ? AND Num_Nota >= ?"), {r.filial, kPrimeira}).toInt() == 0)
            prepara(b, d);
        return r;
    }();
    return e;
}

QString pasta()
{
    const QString p = QDir::temp().filePath(QStringLiteral("krav_bench_edi"));
    // mkpath also succeeds when the folder is already there, so this can be called for each file
    // name.
    QDir().mkpath(p);
    return p;
}

void preparaContexto(const Empresa& e)
{
    // The dialogs must be in place before an export runs, because a question about an existing
    // file or sent headers would otherwise have no scripted answer.
    instalaDialogos(std::make_unique<Confirma>());
    contexto().FilialAtual = e.filial;
    contexto().FatModNf = 1;
}

void BM_EdiUni5(benchmark::State& st)
{
    Empresa& e = empresa();
    preparaContexto(e);
    OpcoesEdiUni5 o;
    o.inicio = kInicio;
    o.fim = kFim;
    o.codigoEdi = QStringLiteral("EDI1");
    // The sales history given to the copies by prepara; the two other places are left at zero.
    o.vendas = {501, 0, 0};
    // Stands in for the choice of a file: the proposed name is kept and put in the benchmark
    // folder, so each iteration writes over the file of the one before.
    o.escolheArquivo = [](const QString& nome) { return std::optional<QString>(QDir(pasta()).filePath(nome)); };
    // From the second iteration on the headers are already marked. The same invoices are still
    // expected, with Confirma answering what is asked about them.
    for (auto _ : st)
        if (GeraArquivoEdiUni5(bancoEmpresa(), o).marcadas != kNotas) {
            // SkipWithError only records the failure; leaving the loop is up to the benchmark,
            // hence the break.
            st.SkipWithError("arquivo não gerado");
            break;
        }
}

void BM_EdiAzaleia(benchmark::State& st)
{
    Empresa& e = empresa();
    preparaContexto(e);
    OpcoesEdi o;
    // This layout picks its invoices by client and date range, where the Uni5 one goes by EDI code
    // and history.
    o.cliente = e.cliente;
    o.inicio = kInicio;
    o.fim = kFim;
    o.notaInicial = 0; // the screen's range: every number
    o.escolheArquivo = [](const QString& nome) { return std::optional<QString>(QDir(pasta()).filePath(nome)); };
    for (auto _ : st)
        if (GeraArquivoEdi(bancoEmpresa(), o).marcadas != kNotas) {
            st.SkipWithError("arquivo não gerado");
            break;
        }
}

// ---- the bare side -------------------------------------------------------------

const char* txt(sqlite3_stmt* s, int i)
{
    // A NULL column comes back as a null pointer, which neither %s nor std::string accepts, so it
    // becomes empty text. The pointer belongs to SQLite and lasts until the statement is stepped
    // or reset; callers copy the text before that.
    const char* v = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return v ? v : "";
}

/// A fixed-width line: the formatted start, blanks up to its length, CR LF.
struct Linha {
    // Must hold the longest line plus CR LF: 404 + 2 for the Uni5 item.
    char b[512];
    int fd;
    // Takes the length snprintf returned and the line's fixed length. A receivable line of 58
    // characters with length 152 gets 94 blanks and goes out as 154 bytes. Text longer than
    // `comprimento` is cut there, since CR LF is stored at that position. A partial write counts
    // as failure.
    bool escreve(int n, int comprimento)
    {
        if (n < comprimento)
            std::memset(b + n, ' ', size_t(comprimento - n));
        b[comprimento] = '\r';
        b[comprimento + 1] = '\n';
        return ::write(fd, b, size_t(comprimento + 2)) == comprimento + 2;
    }
};

// With the branch, the key of a header. The date stays as the text that was read, so binding it
// again finds exactly the same row.
struct NotaCru {
    int numero, tipo, cliente;
    std::string data;
};

/// The marks: the headers' locks, then one transaction.
void marcaCru(bench::SqlCru& c, const std::vector<NotaCru>& notas, const char* sql, int filial)
{
    // One lock key per header: the table name, then branch, number, type, client and date joined
    // by '|'.
    std::vector<std::pair<std::string, std::string>> chaves;
    for (const NotaCru& n : notas)
        chaves.push_back({"Notas", std::to_string(filial) + "|" + std::to_string(n.numero) + "|" + std::to_string(n.tipo) + "|" +
                                       std::to_string(n.cliente) + "|" + n.data});
    bench::TravasCru t(c, chaves);
    // The locks are taken before the transaction opens and released only after its commit, so they
    // cover the whole update.
    t.trava();
    // IMMEDIATE takes SQLite's write lock here and not at the first UPDATE.
    sqlite3_exec(c.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* u = c.prepara(sql);
    for (const NotaCru& n : notas) {
        // A statement that has been stepped must be reset before it accepts new bindings; without
        // this only the first header would be marked.
        sqlite3_reset(u);
        sqlite3_bind_int(u, 1, filial);
        sqlite3_bind_int(u, 2, n.numero);
        sqlite3_bind_int(u, 3, n.tipo);
        sqlite3_bind_int(u, 4, n.cliente);
        // SQLITE_STATIC means SQLite keeps the pointer and makes no copy. The string lives in
        // `notas`, which outlasts the loop.
        sqlite3_bind_text(u, 5, n.data.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(u);
    }
    sqlite3_exec(c.db_, "COMMIT", nullptr, nullptr, nullptr);
    t.libera();
}

struct DuplicataCru {
    std::string numero, vencimento;
    double valor;
};

std::string chaveCru(const NotaCru& n)
{
    // Must be put together exactly like the key in duplicatasCru (client, date, number), or the
    // lookups find nothing.
    return std::to_string(n.cliente) + '|' + n.data + '|' + std::to_string(n.numero);
}

/// The month's receivables in one read on their entry-date index (of the
/// client when `doCliente`), kept by client, entry date and note.
std::map<std::string, std::vector<DuplicataCru>> duplicatasCru(bench::SqlCru& c, const Empresa& e, bool doCliente)
{
    // The unary plus on Cod_Clifor keeps SQLite from using an index for that term, so the client
    // is only checked on the rows the date range finds. ORDER BY DUPLICATA fixes the order of the
    // installments.
    sqlite3_stmt* s = c.prepara(doCliente ? "SELECT Cod_Clifor, DATA_ENT, Nota, DUPLICATA, VALOR, DATA_VEN FROM Duplicat WHERE "
                                            "Filial = ? AND SISTEMA = '0' AND DATA_ENT >= ? AND DATA_ENT <= ? AND +Cod_Clifor = ? "
                                            "ORDER BY DUPLICATA"
                                          : "SELECT Cod_Clifor, DATA_ENT, Nota, DUPLICATA, VALOR, DATA_VEN FROM Duplicat WHERE "
                                            "Filial = ? AND SISTEMA = '0' AND DATA_ENT >= ? AND DATA_ENT <= ? ORDER BY DUPLICATA");
    // These must be named variables: they are bound as SQLITE_STATIC and read while the rows are
    // stepped.
    const QByteArray ini = kInicio.toString(Qt::ISODate).toUtf8(), fim = kFim.toString(Qt::ISODate).toUtf8();
    sqlite3_bind_int(s, 1, e.filial);
    sqlite3_bind_text(s, 2, ini.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 3, fim.constData(), -1, SQLITE_STATIC);
    if (doCliente)
        sqlite3_bind_int(s, 4, e.cliente);
    std::map<std::string, std::vector<DuplicataCru>> r;
    // Rows are appended as they arrive, so each list stays in DUPLICATA order. The due date
    // (column 5) goes before the value (column 4) to follow the fields of DuplicataCru.
    while (sqlite3_step(s) == SQLITE_ROW)
        r[std::to_string(sqlite3_column_int(s, 0)) + '|' + txt(s, 1) + '|' + std::to_string(sqlite3_column_int(s, 2))].push_back(
            {txt(s, 3), txt(s, 5), sqlite3_column_double(s, 4)});
    return r;
}

[[gnu::noinline]] int uni5Cru(bench::SqlCru& c, const Empresa& e, int fd)
{
    Linha l{{}, fd};
    sqlite3_stmt* s = c.prepara(
        "SELECT n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, n.DT_EMISSAO, n.SERIE, c.CGC, n.VLR_ICMS, n.BT_ICMS, "
        "n.VLR_IPI, n.VLR_NOTA, n.PESO_BRUT, t.TR_CGC, n.Emissao_AE FROM Notas n JOIN Clifor c ON c.Cod_Clifor = n.Cod_Clifor "
        "LEFT JOIN Transpor t ON t.Tr_Codigo = n.Tr_Codigo WHERE n.Filial = ? AND n.DT_ENTRADA >= ? AND n.DT_ENTRADA <= ? "
        "AND c.Cod_Sintel = 'EDI1' AND n.Est_Hist IN (501) ORDER BY n.DT_ENTRADA, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor");
    const QByteArray ini = kInicio.toString(Qt::ISODate).toUtf8(), fim = kFim.toString(Qt::ISODate).toUtf8();
    sqlite3_bind_int(s, 1, e.filial);
    sqlite3_bind_text(s, 2, ini.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 3, fim.constData(), -1, SQLITE_STATIC);
    // `notas` and `cabecalhos` grow together and share the index k below. The headers are read to
    // the end before the first line is written.
    std::vector<NotaCru> notas;
    std::vector<std::string> cabecalhos;
    while (sqlite3_step(s) == SQLITE_ROW) {
        notas.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2), txt(s, 3)});
        char b[512];
        // Money is written as whole cents and weight as thousandths, rounded and padded with
        // zeros: 1000.00 becomes 000000100000. The arguments follow the layout and not the SELECT,
        // so column 12 comes before column 11.
        std::snprintf(b, sizeof b, "C%06d%-3s%-14s%-14s%s%012lld%012lld%012lld%012lld%-14s%09lld", sqlite3_column_int(s, 0),
                      txt(s, 5), "12345678000195", txt(s, 6), txt(s, 4), llround(sqlite3_column_double(s, 7) * 100),
                      llround(sqlite3_column_double(s, 8) * 100), llround(sqlite3_column_double(s, 9) * 100),
                      llround(sqlite3_column_double(s, 10) * 100), txt(s, 12), llround(sqlite3_column_double(s, 11) * 1000));
        cabecalhos.push_back(b);
    }
    // The LEFT JOINs keep an item whose product or client code has no row; its text fields then
    // come out blank. The statement is prepared once and run again for each invoice.
    sqlite3_stmt* itens = c.prepara(
        "SELECT i.Num_Item, i.Cod_Reduz, i.ORDCOMPCLI, e.UNID_PAD, i.SIT_TRIBUT, p.Produto, i.QUANTIDADE, i.PRECO_UNIT, i.VLR_IPI, "
        "i.BT_IPI, i.ALIQ_ICMS, e.CONVERSAO, p.Cod_Reduz, e.Cod_Reduz FROM Notai i LEFT JOIN Estproma e ON e.Filial = i.Filial "
        "AND e.Cod_Reduz = i.Cod_Reduz LEFT JOIN PREDIUN5 p ON p.Filial = i.Filial AND p.Cod_Clifor = i.Cod_Clifor AND "
        "p.Cod_Reduz = i.Cod_Reduz WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND "
        "i.DT_ENTRADA = ? ORDER BY i.Num_Item");
    // One read for the whole month in place of a query per invoice; the loop below only looks up
    // the map.
    const std::map<std::string, std::vector<DuplicataCru>> dupls = duplicatasCru(c, e, false);
    for (size_t k = 0; k < notas.size(); ++k) {
        const NotaCru& n = notas[k];
        // A failed header write returns before marcaCru, so no invoice is marked for a file that
        // was not written.
        if (!l.escreve(std::snprintf(l.b, sizeof l.b, "%s", cabecalhos[k].c_str()), 332))
            return -1;
        sqlite3_reset(itens);
        sqlite3_bind_int(itens, 1, e.filial);
        sqlite3_bind_int(itens, 2, n.numero);
        sqlite3_bind_int(itens, 3, n.tipo);
        sqlite3_bind_int(itens, 4, n.cliente);
        sqlite3_bind_text(itens, 5, n.data.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(itens) == SQLITE_ROW) {
            // The quantity in the client's unit, written in ten-thousandths: 3 pieces with
            // CONVERSAO 1 give 0000030000.
            const double q = sqlite3_column_double(itens, 6) / sqlite3_column_double(itens, 11);
            l.escreve(std::snprintf(l.b, sizeof l.b, "I%06d%-3s%-14s%02d%-15s%-10s%010lld%-3s%012lld%012lld%05lld%-3s%06d",
                                    n.numero, "1", "12345678000195", sqlite3_column_int(itens, 0), txt(itens, 5), txt(itens, 2),
                                    llround(q * 10000), txt(itens, 3), llround(sqlite3_column_double(itens, 7) * 100),
                                    llround(sqlite3_column_double(itens, 8) * 100),
                                    llround(sqlite3_column_double(itens, 10) * 1000), txt(itens, 4),
                                    sqlite3_column_int(itens, 1)),
                      404);
        }
        // The installment number starts again with each invoice: -A is written as 01 and -B as 02.
        // An invoice without receivables writes no V line.
        int seq = 0;
        if (const auto d = dupls.find(chaveCru(n)); d != dupls.end())
            for (const DuplicataCru& x : d->second)
                l.escreve(std::snprintf(l.b, sizeof l.b, "V%06d%-3s%-14s%02d%-10s%012lld%s", n.numero, "1", "12345678000195", ++seq,
                                        x.numero.c_str(), llround(x.valor * 100), x.vencimento.c_str()),
                          152);
    }
    // The marks come last, once the lines are written. The header query does not look at
    // Emissao_AE, so the next iteration finds the same invoices again.
    marcaCru(c, notas,
             "UPDATE Notas SET Emissao_AE = 1 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
             "DT_ENTRADA = ?",
             e.filial);
    return int(notas.size());
}

[[gnu::noinline]] int azaleiaCru(bench::SqlCru& c, const Empresa& e, int fd)
{
    Linha l{{}, fd};
    // The unary plus on Num_Nota keeps the number range off the indexes, so it only filters what
    // the other terms find. Series that are blank or 'CUP' are left out.
    sqlite3_stmt* s = c.prepara(
        "SELECT n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, n.QT_VOLUME, n.PESO_BRUT, n.PESO_LIQUI, n.ESPEC_VOLU, "
        "n.BT_IPI, n.VLR_IPI, n.BT_ICMS, n.VLR_ICMS, n.VLR_NOTA, t.TR_CGC, h.TIPO_EDI, n.TIPO_EDI FROM Notas n "
        "LEFT JOIN Transpor t ON t.Tr_Codigo = n.Tr_Codigo LEFT JOIN HISTEST h ON h.Est_Hist = n.Est_Hist "
        "WHERE n.Filial = ? AND n.Tipo_Nota < 3 AND n.Nat_Oper <> 0 AND n.DT_ENTRADA >= ? AND n.DT_ENTRADA <= ? "
        "AND n.Cod_Clifor = ? AND +n.Num_Nota >= ? AND +n.Num_Nota <= 999999 AND TRIM(COALESCE(n.SERIE, '')) NOT IN ('CUP', '') "
        "ORDER BY n.Num_Nota, n.Tipo_Nota");
    const QByteArray ini = kInicio.toString(Qt::ISODate).toUtf8(), fim = kFim.toString(Qt::ISODate).toUtf8();
    sqlite3_bind_int(s, 1, e.filial);
    sqlite3_bind_text(s, 2, ini.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 3, fim.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_int(s, 4, e.cliente);
    sqlite3_bind_int(s, 5, 0);
    std::vector<NotaCru> notas;
    std::vector<std::string> cabecalhos;
    while (sqlite3_step(s) == SQLITE_ROW) {
        notas.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2), txt(s, 3)});
        char b[512];
        // Unlike the Uni5 lines, numbers keep their decimal point: 1000 in %019.6f is
        // 000000001000.000000. The %-3.3s both pads and cuts its text to three characters.
        std::snprintf(b, sizeof b, "11%14s%07d   %-14s%-2s%s%14s%05d%011.3f%011.3f%-3.3s%019.6f%019.6f%019.6f%019.6f%019.6f",
                      "11222333000144", sqlite3_column_int(s, 0), "12345678000195", txt(s, 14), txt(s, 3), txt(s, 13),
                      sqlite3_column_int(s, 4), sqlite3_column_double(s, 5), sqlite3_column_double(s, 6), txt(s, 7),
                      sqlite3_column_double(s, 8), sqlite3_column_double(s, 9), sqlite3_column_double(s, 10),
                      sqlite3_column_double(s, 11), sqlite3_column_double(s, 12));
        cabecalhos.push_back(b);
    }
    // Looks for the type 2 header with the same number, client and date. Its rows are stepped
    // through below without being written, so it adds only the cost of the read.
    sqlite3_stmt* gemea = c.prepara("SELECT Nat_Oper FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 2 AND "
                                    "Cod_Clifor = ? AND DT_ENTRADA = ?");
    const std::map<std::string, std::vector<DuplicataCru>> dupls = duplicatasCru(c, e, true);
    // The rate comes from a subquery limited to the first REGIAOFISC, so a product with several
    // rates still gives one row per item.
    sqlite3_stmt* itens = c.prepara(
        "SELECT i.Num_Item, i.Ord_Compra, i.QUANTIDADE, i.PRECO_UNIT, i.ALIQ_ICMS, e.NOME3, e.UNID_DIPI, e.PER_IPI_S, "
        "e.REFERENCIA, (SELECT a.ALIQUOTA FROM Aliqbase a WHERE a.Filial = i.Filial AND a.Cod_Reduz = i.Cod_Reduz "
        "ORDER BY a.REGIAOFISC LIMIT 1) FROM Notai i LEFT JOIN Estproma e ON e.Filial = i.Filial AND e.Cod_Reduz = i.Cod_Reduz "
        "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? ORDER BY i.Num_Item");
    sqlite3_stmt* remessas = c.prepara("SELECT Num_Item, Nf_Remessa, Serie FROM NFREMESSA WHERE Filial = ? AND Num_Nota = ? "
                                       "AND Tipo_Nota = ? AND Cod_clifor = ? AND Dt_Entrada = ? ORDER BY Num_Item, Item");
    // Binds the five-part key shared by the item and NFREMESSA statements. `gemea` is bound by
    // hand because its type is fixed in the SQL and it takes four values.
    const auto chave = [&](sqlite3_stmt* st, const NotaCru& n) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, e.filial);
        sqlite3_bind_int(st, 2, n.numero);
        sqlite3_bind_int(st, 3, n.tipo);
        sqlite3_bind_int(st, 4, n.cliente);
        sqlite3_bind_text(st, 5, n.data.c_str(), -1, SQLITE_STATIC);
    };
    for (size_t k = 0; k < notas.size(); ++k) {
        const NotaCru& n = notas[k];
        sqlite3_reset(gemea);
        sqlite3_bind_int(gemea, 1, e.filial);
        sqlite3_bind_int(gemea, 2, n.numero);
        sqlite3_bind_int(gemea, 3, n.cliente);
        sqlite3_bind_text(gemea, 4, n.data.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(gemea) == SQLITE_ROW) {
        }
        if (!l.escreve(std::snprintf(l.b, sizeof l.b, "%s", cabecalhos[k].c_str()), 363))
            return -1;
        int parcela = 0;
        if (const auto d = dupls.find(chaveCru(n)); d != dupls.end())
            for (const DuplicataCru& x : d->second)
                l.escreve(std::snprintf(l.b, sizeof l.b, "2%02d%s%019.6f", ++parcela, x.vencimento.c_str(), x.valor), 30);
        chave(itens, n);
        // Item lines are held back because the order lines go before them in the file, and the
        // orders are known only once the items have been read.
        std::vector<std::string> linhas;
        std::vector<long long> pedidos;
        while (sqlite3_step(itens) == SQLITE_ROW) {
            const long long p = sqlite3_column_int64(itens, 1);
            // Keeps each order once, in the order first met, and skips 0. With the prepared data
            // the 20 items leave a single line, 300000077.
            if (p != 0 && std::find(pedidos.begin(), pedidos.end(), p) == pedidos.end())
                pedidos.push_back(p);
            char b[512];
            // 5102 is the Nat_Oper prepara gives the headers. With each field within its width the
            // line is exactly 139 characters, so nothing is padded.
            std::snprintf(b, sizeof b, "4%03d%05d%-15.15s%-3s%015.3f00000000000.000%019.6f%010.6f%010.6f000.000000%010.6f000.000000%-13s",
                          sqlite3_column_int(itens, 0), 5102, txt(itens, 5), txt(itens, 6), sqlite3_column_double(itens, 2),
                          sqlite3_column_double(itens, 3), sqlite3_column_double(itens, 7), sqlite3_column_double(itens, 4),
                          sqlite3_column_double(itens, 9), txt(itens, 8));
            linhas.push_back(b);
        }
        for (long long p : pedidos)
            l.escreve(std::snprintf(l.b, sizeof l.b, "3%08lld", p), 9);
        // Read for its cost as well: the rows are fetched to the end and nothing from them is
        // written.
        chave(remessas, n);
        while (sqlite3_step(remessas) == SQLITE_ROW) {
        }
        for (const std::string& x : linhas)
            l.escreve(std::snprintf(l.b, sizeof l.b, "%s", x.c_str()), 139);
    }
    // TIPO_EDI is not among the header filters, so marking it leaves the next iteration with the
    // same work.
    marcaCru(c, notas,
             "UPDATE Notas SET TIPO_EDI = '1' WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
             "DT_ENTRADA = ?",
             e.filial);
    return int(notas.size());
}

template <int (*cru)(bench::SqlCru&, const Empresa&, int)>
void BM_Cru(benchmark::State& st, const char* nome)
{
    Empresa& e = empresa();
    // Opened once, outside the timed loop, so the loop does not pay for the connection.
    bench::SqlCru c(e.arquivo, true);
    const QByteArray caminho = QFile::encodeName(QDir(pasta()).filePath(QLatin1String(nome)));
    for (auto _ : st) {
        // Opening, truncating and closing are timed along with the lines. If the open fails, the
        // first header write on the invalid descriptor fails too, `cru` returns -1 and the check
        // below reports it.
        const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const int feitas = cru(c, e, fd);
        ::close(fd);
        if (feitas != kNotas) {
            st.SkipWithError("arquivo não gerado");
            break;
        }
    }
}

// The two C API benchmarks have file names of their own, so neither writes over the other's file.
void BM_EdiUni5SqlCru(benchmark::State& st) { BM_Cru<uni5Cru>(st, "UNI5_CRU.TXT"); }
void BM_EdiAzaleiaSqlCru(benchmark::State& st) { BM_Cru<azaleiaCru>(st, "AZ_CRU.TXT"); }

BENCHMARK(BM_EdiUni5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdiUni5SqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdiAzaleia)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdiAzaleiaSqlCru)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Each pair sets a benchmark of the program beside its C API counterpart. The names must match
    // those BENCHMARK registers, which are the function names.
    return bench::executaBenchmarks(argc, argv, {{"BM_EdiUni5", "BM_EdiUni5SqlCru"}, {"BM_EdiAzaleia", "BM_EdiAzaleiaSqlCru"}},
                                    [] { empresa(); });
}
