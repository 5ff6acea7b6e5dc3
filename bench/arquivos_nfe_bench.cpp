// The invoice file of the NF-e import files (NFE_NFS.TXT) for 100 invoices
// of 100 items each, on a company of a million items (KRAV_BENCH_ITENS sets
// another size): the collection and the file as the screen writes them,
// beside the same reads on the SQLite C API and the same lines written one
// `write` each. The cost follows the invoices of the range, not the tables.

#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "nfe/arquivos_nfe.h"
#include "nfe/tabelas_nfe.h"
#include "products/tabelas_produtos.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

using namespace krav;

namespace {

// Three places hang on this number: the copies prepara makes, the range both sides read (9000000
// to 9000099) and the count each benchmark demands. A database that already holds invoices from
// 9000000 on is not prepared again, so after a change here it still has the old number of copies.
constexpr int kNotas = 100;

// What the two sides share: the path lets the bare side open its own connection, and dia is the
// entry date of the copied document, which both take as their date filter.
struct Empresa {
    QString arquivo;
    int filial = 0, primeira = 0;
    QDate dia;
};

/// OK to every box (the overwrite of the previous run's file).
class Confirma : public Dialogos {
public:
    Botao mensagem(const Pergunta&) override { return Botao::Ok; }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return std::nullopt; }
    int executa(QDialog&) override { return 0; }
};

/// The 100-item document copied as 100 invoices numbered above every
/// other, with the nature they are issued under.
void prepara(Banco& b, const bench::EmpresaComDocumento& e, int primeira)
{
    registraTabelasNfe();
    registraTabelasFilial();
    registraTabelasProdutos();
    // The bare statements read seven of these (Notas, Notai, Natuoper, Estproma, Duplicat,
    // Obserfat, Clifor), so those must exist even where they stay empty.
    for (const char* t : {"Notas", "Notai", "Natuoper", "Filial", "Estproma", "Aliqbase", "Transpor", "Carimbo", "Duplicat",
                          "Obserfat", "MUNIC", "Formula", "BENEF", "Estado", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));
    // Values in the order of the marks in `onde`. The date is converted for the engine because it
    // is compared inside SQL with the stored column.
    const QVariantList k = {e.chave[0], e.chave[1], e.chave[2], e.chave[3], b.paraMotor(e.chave[4], TipoCampo::Date)};
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
    // Column names come from the catalogue, so a copied row carries each catalogued field and not
    // a list kept by hand here.
    auto colunas = [](const char* tabela) {
        QStringList r;
        for (const DefCampo& f : Catalogo::global().obtem(QString::fromLatin1(tabela)).campos)
            r << f.nome;
        return r;
    };
    // One transaction for copies and corrections: empresa() takes a single invoice from 9000000 on
    // as proof that the whole set is there, so they have to appear together.
    Transacao tr(b);
    for (const char* t : {"Notas", "Notai"}) {
        const QStringList c = colunas(t);
        QStringList v = c;
        // The select list repeats the column list with a mark in place of Num_Nota. That mark
        // stands before those of the WHERE, which is why the new number is bound ahead of the five
        // key values.
        v[v.indexOf(QStringLiteral("Num_Nota"))] = QStringLiteral("?");
        // Copy 0 becomes 9000000 and copy 99 becomes 9000099. For Notai one statement copies all
        // the items of the document at once.
        for (int i = 0; i < kNotas; ++i)
            b.executa(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1").arg(QLatin1String(t), c.join(u','), v.join(u',')) + onde,
                      QVariantList{primeira + i} + k);
    }
    // The bare query asks for SISTEMA 'F' and joins the nature on 5102 with an empty complement;
    // an invoice without these values would drop out of its result.
    b.executa(QStringLiteral("UPDATE Notas SET SISTEMA = 'F', Nat_Oper = 5102, COMPLNATOP = '', SERIE = '1' WHERE Filial = ? AND "
                             "Num_Nota >= ?"),
              {e.chave[0], primeira});
    b.executa(QStringLiteral("UPDATE Notai SET SIT_TRIBUT = '000', Nat_Oper = 5102 WHERE Filial = ? AND Num_Nota >= ?"),
              {e.chave[0], primeira});
    // Inserted only when missing: a second row with the same code and complement would make the
    // bare join return each invoice twice.
    b.executa(QStringLiteral("INSERT INTO Natuoper (Cod_NatOpe, COMPLNATOP, DESC_NATOP, ICMS) SELECT 5102, '', 'VENDA', 'N' "
                             "WHERE NOT EXISTS (SELECT 1 FROM Natuoper WHERE Cod_NatOpe = 5102 AND COMPLNATOP = '')"));
    tr.confirma();
}

// Built on the first call and kept for the process. Both benchmarks call it ahead of their loops,
// so the preparation stays out of the measured time.
Empresa& empresa()
{
    static Empresa e = [] {
        Empresa r;
        const bench::EmpresaComDocumento d = bench::empresaComDocumento(bench::arquivoBench("arquivos_nfe"));
        r.arquivo = d.arquivo;
        r.filial = d.chave[0].toInt();
        r.dia = d.chave[4].toDate();
        // Has to precede the next line, since bancoEmpresa() is what this call sets.
        defineBancoEmpresa(Banco::abreSQLite(r.arquivo));
        Banco& b = bancoEmpresa();
        registraTabelasNfe();
        b.garanteTabela(QStringLiteral("Notas"));
        // MIN over no rows still yields one row, holding NULL; that is how a company not yet
        // prepared is told apart.
        const QVariant marca = b.escalar(QStringLiteral("SELECT MIN(Num_Nota) FROM Notas WHERE Filial = ? AND Num_Nota >= 9000000"),
                                         {r.filial});
        if (marca.isNull() || marca.toInt() == 0) {
            prepara(b, d, 9000000);
        }
        r.primeira = 9000000;
        return r;
    }();
    return e;
}

QString pasta()
{
    const QString p = QDir::temp().filePath(QStringLiteral("krav_bench_arquivos_nfe"));
    QDir().mkpath(p);
    return p;
}

void BM_ArquivoNotasNfe(benchmark::State& st)
{
    // Everything down to the loop is setup: the answering dialogs, the branch and the options must
    // be in place before the first collection.
    Empresa& e = empresa();
    instalaDialogos(std::make_unique<Confirma>());
    contexto().FilialAtual = e.filial;
    contexto().FatModNf = 1;
    contexto().SistemaDuplicata = QStringLiteral("0");
    OpcoesArquivosNfe o;
    o.emissao = e.dia;
    o.nfInicial = e.primeira;
    // Both ends belong to the range, hence the minus one: 9000000 + 100 - 1 = 9000099.
    o.nfFinal = e.primeira + kNotas - 1;
    o.arquivo = QStringLiteral("Nota Fiscais");
    o.pasta = pasta();
    for (auto _ : st) {
        const ColetaNfe c = ColetaDadosNfe(bancoEmpresa(), o, {});
        // The count is tested first, so a short collection ends the run without a file being
        // generated from it.
        if (c.notas.size() != size_t(kNotas) || !GeraArquivoNotasNfe(bancoEmpresa(), o, c, {})) {
            // SkipWithError only marks the run as failed; leaving the loop takes the break below.
            st.SkipWithError("arquivo não gerado");
            break;
        }
    }
}

/// The same reads and lines, bare: the invoices with their clients and
/// natures, per invoice its items with their products, its receivables and
/// observations; every line formatted and written by itself.
[[gnu::noinline]] int arquivoCru(bench::SqlCru& c, const Empresa& e, int fd)
{
    char linha[1024];
    // Takes the length already formatted in `linha`, puts CR LF over the terminator and passes the
    // line to the system in one call: "M|" has n = 2 and sends 4 bytes. True only if all of them
    // were accepted.
    auto escreve = [&](int n) {
        linha[n++] = '\r';
        linha[n++] = '\n';
        return ::write(fd, linha, size_t(n)) == n;
    };
    // Bound below without a copy, so it must outlive the stepping of the query. ISO text sorts in
    // date order, which makes the >= on DT_ENTRADA work.
    const QByteArray dia = e.dia.toString(Qt::ISODate).toUtf8();
    sqlite3_stmt* s = c.prepara(
        "SELECT n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, n.Nat_Oper, n.SERIE, n.BT_ICMS, n.VLR_ICMS, n.VLR_NOTA, "
        "c.NOME, c.CGC, c.ENDERECO, c.CIDADE, c.ESTADO, t.DESC_NATOP FROM Notas n JOIN Clifor c ON c.Filial = n.Filial AND "
        "c.Cod_Clifor = n.Cod_Clifor JOIN Natuoper t ON t.Cod_NatOpe = n.Nat_Oper AND t.COMPLNATOP = COALESCE(n.COMPLNATOP, '') "
        "WHERE n.Filial = ? AND n.Num_Nota >= ? AND n.Num_Nota <= ? AND n.SISTEMA = 'F' AND n.DT_ENTRADA >= ? "
        "ORDER BY n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA");
    sqlite3_bind_int(s, 1, e.filial);
    sqlite3_bind_int(s, 2, e.primeira);
    sqlite3_bind_int(s, 3, e.primeira + kNotas - 1);
    sqlite3_bind_text(s, 4, dia.constData(), int(dia.size()), SQLITE_STATIC);
    // The rows are copied out for two reasons: SQLite's text pointers die at the next step, and
    // the header line needs the number of invoices before the first one is written.
    struct Nota {
        int numero, tipo, cliente;
        std::string data, texto;
    };
    std::vector<Nota> notas;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto t = [&](int i) { return reinterpret_cast<const char*>(sqlite3_column_text(s, i)); };
        char b[512];
        std::snprintf(b, sizeof b, "B|43||%s|1|55|%s|%d|%s|%s|1|4314902|1|1||1|1|3|1.3.2|", t(14) ? t(14) : "", t(5) ? t(5) : "0",
                      sqlite3_column_int(s, 0), t(3), t(3));
        notas.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2), t(3), b});
    }
    int n = std::snprintf(linha, sizeof linha, "NOTA FISCAL|%zu|", notas.size());
    if (!escreve(n))
        return -1;
    sqlite3_stmt* itens = c.prepara(
        "SELECT i.Num_Item, i.Cod_Reduz, i.DESCR_PROD, i.QUANTIDADE, i.PRECO_UNIT, i.BT_ICMS, i.ALIQ_ICMS, i.VLR_ICMS, "
        "i.SIT_TRIBUT, i.Nat_Oper, p.CLAS_FISC, p.UNID_PAD FROM Notai i JOIN Estproma p ON p.Filial = i.Filial AND "
        "p.Cod_Reduz = i.Cod_Reduz WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? "
        "ORDER BY i.Tipo_Nota, i.Num_Item");
    // Like the items statement, prepared once ahead of the loop; each invoice only resets it and
    // binds its own key.
    sqlite3_stmt* dupl = c.prepara("SELECT DUPLICATA, DATA_VEN, VALOR FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND "
                                   "Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ? ORDER BY DATA_VEN");
    sqlite3_stmt* obs = c.prepara("SELECT OBSERFAT FROM Obserfat WHERE Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND "
                                  "DT_ENTRADA = ? ORDER BY Seq_Obs");
    for (const Nota& t : notas) {
        n = std::snprintf(linha, sizeof linha, "A|1.10|NFe|");
        if (!escreve(n))
            return -1;
        n = std::snprintf(linha, sizeof linha, "%s", t.texto.c_str());
        if (!escreve(n))
            return -1;
        // SQLite refuses new bindings on a statement still in the middle of its rows, so the reset
        // comes first.
        sqlite3_reset(itens);
        sqlite3_bind_int(itens, 1, e.filial);
        sqlite3_bind_int(itens, 2, t.numero);
        sqlite3_bind_int(itens, 3, t.cliente);
        sqlite3_bind_text(itens, 4, t.data.c_str(), int(t.data.size()), SQLITE_STATIC);
        // Items are numbered from 1 again in each invoice, by position and not by Num_Item.
        int contador = 0;
        while (sqlite3_step(itens) == SQLITE_ROW) {
            // NULL columns become empty text, as a null pointer may not go to %s.
            const auto x = [&](int i) {
                const char* v = reinterpret_cast<const char*>(sqlite3_column_text(itens, i));
                return v ? v : "";
            };
            n = std::snprintf(linha, sizeof linha, "H|%d||", ++contador);
            escreve(n);
            const double q = sqlite3_column_double(itens, 3), p = sqlite3_column_double(itens, 4);
            n = std::snprintf(linha, sizeof linha, "I|%d||%s|%s|||%d|%s|%.4f|%.4f|%.2f||%s|%.4f|%.4f||||",
                              sqlite3_column_int(itens, 1), x(2), x(10), sqlite3_column_int(itens, 9), x(11), q, p,
                              sqlite3_column_double(itens, 5), x(11), q, p);
            escreve(n);
            // Constant lines are written singly too. An item costs 9 writes and an invoice 7 more,
            // plus one per receivable: 907 for 100 items without receivables.
            for (const char* fixa : {"M|", "N|"})
                escreve(std::snprintf(linha, sizeof linha, "%s", fixa));
            n = std::snprintf(linha, sizeof linha, "N02|0|00|0|%.2f|%.2f|%.2f|", sqlite3_column_double(itens, 5),
                              sqlite3_column_double(itens, 6), sqlite3_column_double(itens, 7));
            escreve(n);
            for (const char* fixa : {"Q|", "Q04|08", "S|", "S04|08"})
                escreve(std::snprintf(linha, sizeof linha, "%s", fixa));
        }
        for (const char* fixa : {"W|", "W02|", "W17||||||", "X|1|"})
            escreve(std::snprintf(linha, sizeof linha, "%s", fixa));
        sqlite3_reset(dupl);
        sqlite3_bind_int(dupl, 1, e.filial);
        sqlite3_bind_int(dupl, 2, t.cliente);
        sqlite3_bind_text(dupl, 3, t.data.c_str(), int(t.data.size()), SQLITE_STATIC);
        sqlite3_bind_int(dupl, 4, t.numero);
        // Gathers the receivable numbers, then the observations, with no separator, for the
        // closing Z line; that line comes out as "Z||" when there are neither.
        std::string complementar;
        while (sqlite3_step(dupl) == SQLITE_ROW) {
            n = std::snprintf(linha, sizeof linha, "Y07|%s|%s|%.2f|", sqlite3_column_text(dupl, 0), sqlite3_column_text(dupl, 1),
                              sqlite3_column_double(dupl, 2));
            escreve(n);
            complementar += reinterpret_cast<const char*>(sqlite3_column_text(dupl, 0));
        }
        sqlite3_reset(obs);
        sqlite3_bind_int(obs, 1, e.filial);
        sqlite3_bind_int(obs, 2, t.cliente);
        sqlite3_bind_int(obs, 3, t.numero);
        sqlite3_bind_text(obs, 4, t.data.c_str(), int(t.data.size()), SQLITE_STATIC);
        while (sqlite3_step(obs) == SQLITE_ROW)
            complementar += reinterpret_cast<const char*>(sqlite3_column_text(obs, 0));
        escreve(std::snprintf(linha, sizeof linha, "Z||%s", complementar.c_str()));
    }
    // The caller compares this with kNotas, so the -1 of an early return counts as a failure as
    // well.
    return int(notas.size());
}

void BM_ArquivoNotasNfeSqlCru(benchmark::State& st)
{
    // Comes before the connection: the call prepares the database and supplies its path.
    Empresa& e = empresa();
    bench::SqlCru c(e.arquivo);
    const QByteArray caminho = QFile::encodeName(QDir(pasta()).filePath(QStringLiteral("NFE_NFS_CRU.TXT")));
    for (auto _ : st) {
        // Truncated on each run, so the file never grows from one to the next. If it can't be
        // opened, the header's write fails and arquivoCru returns -1.
        const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const int feitas = arquivoCru(c, e, fd);
        ::close(fd);
        if (feitas != kNotas) {
            st.SkipWithError("arquivo não gerado");
            break;
        }
    }
}

BENCHMARK(BM_ArquivoNotasNfe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArquivoNotasNfeSqlCru)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The strings repeat the names BENCHMARK gives the two functions; the compiler does not check
    // them, so a renamed function must be renamed here too.
    return bench::executaBenchmarks(argc, argv, {{"BM_ArquivoNotasNfe", "BM_ArquivoNotasNfeSqlCru"}}, [] { empresa(); });
}
