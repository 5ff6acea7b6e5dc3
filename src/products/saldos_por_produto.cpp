/*
 * Collects the balances of one product in one month as lines per colour and store, with the
 * quantities on approval beside them. ConsultaSaldosPorProduto reads the sizes and colours once,
 * from the current database, then has leLoja append the lines of the current store and, on
 * request, of each other store to one shared result. Since every store is read against the same
 * size list, a column means the same size on every line. gravaTmp019 copies a finished result into
 * a temporary table. Whether the other stores are wanted is the caller's decision, passed as
 * `todasLojas`; the query does not consult mostraTodasLojas itself.
 */
#include "products/saldos_por_produto.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "products/tabelas_estoque.h"
#include "products/tabelas_produtos.h"
#include "services/diretorios_lojas.h"

#include <QSqlQuery>
#include <memory>

namespace krav {

namespace {

// Stores of the installations that number their stores 1 to 7.
constexpr int PrimeiraLoja = 1;
constexpr int UltimaLoja = 7;

// Uses Qt's default of six significant digits: 5.0 gives "5" and 2.5 gives "2.5", but 1234567
// gives "1.23457e+06".
QString numero(double v) { return QString::number(v); }

/// The deposits' colours of the company, code -> "DESCRICAO (code)".
QHash<int, QString> coresDaEmpresa(Banco& b)
{
    QHash<int, QString> cores;
    QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT Codigo, Descricao FROM Cores"), {});
    while (q.next())
        cores.insert(q.value(0).toInt(), q.value(1).toString() + QStringLiteral(" (") + q.value(0).toString() + QLatin1Char(')'));
    return cores;
}

// Decides what happens to a size missing from the product's list. The current store and those of
// the company list put a blank size in the first column when the product has no sizes, numbered
// stores do not, and only the current store produces warnings.
enum class Origem { Atual, LojaNumerada, ListaEmpresas };

/// Steps of one store: its balance rows, then its quantities on approval.
void leLoja(Banco& b, Origem origem, int filial, const QString& anoMes, int produto, int loja, const QStringList& tamanhos,
            const QHash<int, QString>& cores, SaldosPorProduto& s)
{
    // Repeated for each store, because `b` may be another store's own database.
    for (const char* t : {"Sldpr", "Notai", "Notas"})
        b.garanteTabela(QString::fromLatin1(t));
    const bool semTamanhos = tamanhos.isEmpty();
    // Gives -1 for a size the product does not have and 10 or more for a registered size beyond
    // the last column; the balance loop tells the two apart.
    const auto posicao = [&](const QString& tam) -> int {
        // Sizes compare as stored; only the first ten have a column.
        const int n = int(tamanhos.indexOf(tam));
        return n;
    };
    // Marks where this store's lines begin, as earlier stores' lines are already in the vector. It
    // is an index because push_back may invalidate iterators.
    const size_t primeira = s.linhas.size();
    QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT Cod_Deposi, Tamanho, Fisico FROM Sldpr WHERE Filial = ? AND Ano_Mes = ? "
                                           "AND Cod_Reduz = ? ORDER BY Cod_Deposi, Tamanho"),
                            {filial, anoMes, produto});
    int depositoAnterior = -1;
    while (q.next()) {
        const int deposito = q.value(0).toInt();
        const QString tam = q.value(1).toString();
        const double fisico = q.value(2).toDouble();
        // Depends on the rows being sorted by deposit: (3, "M"), (3, "P"), (5, "M") make two
        // lines. The second test opens the store's first line even if its deposit code equals the
        // starting -1.
        if (deposito != depositoAnterior || s.linhas.size() == primeira) {
            s.linhas.push_back({cores.value(deposito), loja, {}, {}});
            depositoAnterior = deposito;
        }
        LinhaSaldosProduto& l = s.linhas.back();
        const int n = posicao(tam);
        if (n >= 0) {
            if (n < ColunasTamanho)
                l.tamanho[size_t(n)] = fisico;
            // A registered size ends here, including one past the tenth, which is left out without
            // a warning.
            continue;
        }
        // A size the product does not have.
        if (tam.isEmpty() && semTamanhos && origem != Origem::LojaNumerada) {
            // The first column is the one titled "Qtd" when the product has no sizes.
            l.tamanho[0] = fisico;
        } else if (origem == Origem::Atual && !tam.isEmpty() && fisico > 0) {
            // The quantity enters no column, so the message is its only trace. Zero or negative
            // balances of such sizes are passed over in silence.
            s.avisos << QStringLiteral("Tamanho: ") + tam + QStringLiteral(" está com saldo de: ")
                            + Format(QStringLiteral("%10.2n"), {fisico}) + QStringLiteral(" mas não está cadastrado.");
        }
    }

    // Unlike the balances, this sum has no month condition: it covers the branch's matching items
    // of all dates.
    QSqlQuery c = b.executaPreparada(
        QStringLiteral("SELECT SUM(A.QUANTIDADE), A.Cod_Deposi, A.TAMANHO FROM Notai A JOIN Notas B ON B.Filial = A.Filial "
                       "AND B.Num_Nota = A.Num_Nota AND B.Tipo_Nota = A.Tipo_Nota AND B.Cod_Clifor = A.Cod_Clifor "
                       "AND B.DT_ENTRADA = A.DT_ENTRADA WHERE A.Filial = ? AND B.Est_Hist IN (54, 55) "
                       "AND COALESCE(A.Cod_Reduz, 0) = ? AND (A.COD_VENDA = ? OR A.COD_VENDA IS NULL) "
                       "GROUP BY A.Cod_Deposi, A.TAMANHO ORDER BY A.Cod_Deposi, A.TAMANHO"),
        {filial, produto, QString()});
    while (c.next()) {
        const double total = c.value(0).toDouble();
        // Skipped before the search below, so a zero sum never creates a line of its own.
        if (total == 0)
            continue;
        const QString cor = cores.value(c.value(1).toInt());
        auto it = std::find_if(s.linhas.begin() + qsizetype(primeira), s.linhas.end(),
                               [&](const LinhaSaldosProduto& l) { return l.cor == cor && l.loja == loja; });
        // A colour can have goods on approval without a balance row this month; it then gets a
        // line with all balances at zero, after the store's other lines.
        if (it == s.linhas.end()) {
            s.linhas.push_back({cor, loja, {}, {}});
            it = s.linhas.end() - 1;
        }
        const int n = posicao(c.value(2).toString());
        if (n >= 0 && n < ColunasTamanho)
            it->condicional[size_t(n)] = total;
    }
}

} // namespace

QString LinhaSaldosProduto::texto() const
{
    QStringList t, cd;
    for (int n = 0; n < ColunasTamanho; ++n) {
        t << numero(tamanho[size_t(n)]);
        cd << numero(condicional[size_t(n)]);
    }
    return QStringLiteral("%1 | %2 | %3 | %4").arg(cor).arg(loja).arg(t.join(QLatin1Char(' ')), cd.join(QLatin1Char(' ')));
}

bool mostraTodasLojas(int fatModNf, const QString& nivelUsuario, bool direitoRecusado)
{
    if (direitoRecusado)
        return false;
    if (fatModNf == 167 || fatModNf == 207)
        return true;
    return fatModNf == 51 && (nivelUsuario == QLatin1String("ADM") || nivelUsuario == QLatin1String("SUP"));
}

std::vector<LojaConsultada> outrasLojas(const Contexto& c)
{
    std::vector<LojaConsultada> r;
    // Installation 207 is not here: it shows the current store by its number, yet takes its other
    // stores from the company list.
    if (c.FatModNf == 51 || c.FatModNf == 167) {
        for (int loja = PrimeiraLoja; loja <= UltimaLoja; ++loja) {
            if (loja == c.LojaAtual || (c.FatModNf == 167 && loja == 5))
                continue;
            r.push_back({loja, DiretorioDaLoja(loja, c.FatModNf), QString()});
        }
        return r;
    }
    for (const EntradaEmpresa& e : c.TabelaEmpresas) {
        bool ok = false;
        const int loja = e.Loja.trimmed().toInt(&ok);
        // A blank or non-numeric store number makes `ok` false, so such a row is skipped just like
        // one without a directory: " 2 " is read as store 2, "A" is left out.
        if (!ok || DiretorioDaEmpresa(e).isEmpty() || loja == c.LojaAtual)
            continue;
        r.push_back({loja, DiretorioDaEmpresa(e), e.Nome});
    }
    return r;
}

SaldosPorProduto ConsultaSaldosPorProduto(Banco& b, const Contexto& c, const QString& anoMes, int produto, bool todasLojas,
                                          const AndamentoLojas& andamento)
{
    registraTabelasEstoque();
    registraTabelasProdutos();
    for (const char* t : {"Tamanho", "Cores"})
        b.garanteTabela(QString::fromLatin1(t));
    SaldosPorProduto s;
    QStringList tamanhos;
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT DISTINCT Tamanho FROM Tamanho WHERE Filial = ? AND Cod_Reduz = ? ORDER BY Tamanho"),
        {c.FilialAtual, produto});
    while (q.next())
        tamanhos << q.value(0).toString();
    // value() gives an empty string past the end of the list, so there are ten titles however many
    // sizes exist, and setting the first one below is within range.
    for (int n = 0; n < ColunasTamanho; ++n)
        s.titulos << tamanhos.value(n);
    if (tamanhos.isEmpty())
        s.titulos[0] = QStringLiteral("Qtd");
    const QHash<int, QString> cores = coresDaEmpresa(b);
    // Only these installations label the current store's lines with its real number; the others
    // show 1.
    const bool numeradas = c.FatModNf == 51 || c.FatModNf == 167 || c.FatModNf == 207;
    leLoja(b, Origem::Atual, c.FilialAtual, anoMes, produto, numeradas ? c.LojaAtual : 1, tamanhos, cores, s);
    if (!todasLojas)
        return s;
    const std::vector<LojaConsultada> lojas = outrasLojas(c);
    // Must stay in step with the test in outrasLojas, as it tells which of the two sources `lojas`
    // came from.
    const bool daLista = !(c.FatModNf == 51 || c.FatModNf == 167);
    if (daLista) {
        for (const EntradaEmpresa& e : c.TabelaEmpresas) {
            bool ok = false;
            const int loja = e.Loja.trimmed().toInt(&ok);
            // The current store is not excluded here, unlike in outrasLojas, so its name is in the
            // list too.
            if (ok && !DiretorioDaEmpresa(e).isEmpty())
                s.nomesLojas.emplace_back(loja, e.Nome);
        }
    }
    const int total = int(lojas.size());
    int feitas = 0;
    // Reports 0 of the total before the first store is opened, even when there are no stores to
    // read.
    if (daLista && andamento)
        andamento(feitas, total);
    for (const LojaConsultada& l : lojas) {
        // Owned by this turn of the loop, so one store's database is released before the next one
        // is opened.
        std::unique_ptr<Banco> outra = abreBancoDoDiretorio(l.diretorio);
        // The branch, sizes and colours are those of the current store. A size registered only in
        // the other store therefore counts as unregistered and is dropped without a warning.
        leLoja(*outra, daLista ? Origem::ListaEmpresas : Origem::LojaNumerada, c.FilialAtual, anoMes, produto, l.loja,
               tamanhos, cores, s);
        if (daLista && andamento)
            andamento(++feitas, total);
    }
    return s;
}

void gravaTmp019(Banco& b, const SaldosPorProduto& s)
{
    Tabela t(QStringLiteral("Tmp019"));
    t.str(QStringLiteral("Cor"), 40).smallint(QStringLiteral("Loja"));
    for (int n = 1; n <= ColunasTamanho; ++n)
        t.flt(QStringLiteral("Tamanho%1").arg(n));
    for (int n = 1; n <= ColunasTamanho; ++n)
        t.flt(QStringLiteral("T%1Condic").arg(n));
    t.integer(QStringLiteral("Codigo")).integer(QStringLiteral("Linha")).chave(QStringLiteral("Linha"));
    b.criaTabelaTemporaria(t);
    // Each size adds its balance and its approval column as a pair, and the value loop below binds
    // them in that same alternation. Codigo is left out of the insert.
    QStringList colunas{QStringLiteral("Linha"), QStringLiteral("Cor"), QStringLiteral("Loja")}, marcas{"?", "?", "?"};
    for (int n = 1; n <= ColunasTamanho; ++n) {
        colunas << QStringLiteral("Tamanho%1").arg(n) << QStringLiteral("T%1Condic").arg(n);
        marcas << QStringLiteral("?") << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO Tmp019 (%1) VALUES (%2)").arg(colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
    Transacao tr(b);
    // Numbered from 1 in the order of the lines, which makes the key unique and lets a reader
    // restore that order.
    int linha = 0;
    for (const LinhaSaldosProduto& l : s.linhas) {
        QVariantList v{++linha, l.cor, l.loja};
        for (int n = 0; n < ColunasTamanho; ++n)
            v << l.tamanho[size_t(n)] << l.condicional[size_t(n)];
        b.executaPreparada(sql, v);
    }
    tr.confirma();
}

} // namespace krav
