#include "products/custo_medio.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/erros.h"
#include "data/travas_adotadas.h"
#include "products/historicos.h"
#include "products/instalacoes_estoque.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "services/registro.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace krav {

namespace {

double quatroCasas(double v) { return ArredondaAbnt(4, v); }

// Entries stop below 49 here: a history of parameter 49 moves no value
// (the balances count it as an entry).
SentidoEstoque sentidoNoCusto(int paramHist)
{
    if (paramHist == 49)
        return SentidoEstoque::Nenhum;
    return sentidoDoHistorico(paramHist);
}

// Product of two values each taken to four decimals, to the nearest
// ten-thousandth.
double produtoFixo(double a, double b) { return (Moeda::deDouble(a) * Moeda::deDouble(b)).paraDouble(); }

struct Alteracao {
    QVariantList chave;
    double vlrCusto;
    double vlrMedio;
};

// What a balance row receives once its items are replayed.
struct LinhaCalculada {
    double medio = 0;
    SaldoMes saldo;
    std::vector<Alteracao> itens;
    QStringList avisos;
};

struct Produto {
    bool existe = false;
    double ultimoCust = 0;
    double custoMedio = 0;
};

LinhaCalculada calculaLinha(Banco& b, int filial, int modelo, const QString& anoMes, int codReduz, const QString& tamanho,
                            int codDeposi, const Produto& produto)
{
    LinhaCalculada r;
    ValoresCusto run;
    if (const auto anterior = leLinhaSaldo(b, filial, mesAnterior(anoMes), codReduz, tamanho, codDeposi))
        run = {anterior->fisico, anterior->fisico2, anterior->medio};
    const std::vector<ItemMovimento> itens = itensDoMesEstoque(b, filial, anoMes, codReduz, tamanho, codDeposi);
    r.saldo = calculaSaldoMes({Moeda::deDouble(run.q), Moeda::deDouble(run.q2)}, itens, modelo);

    for (const ItemMovimento& it : itens) {
        if (instalacoes::CustoIgnoraAte2002.contains(modelo)
            && it.dtEntrada.toString(QStringLiteral("yyyyMMdd")) < QLatin1String("20020319"))
            continue;
        if (!it.temCabecalho) {
            r.avisos << QStringLiteral("Nota nao cadastrada:%1-%2-%3-%4")
                            .arg(it.numNota)
                            .arg(it.tipoNota)
                            .arg(it.codClifor)
                            .arg(DateToStr(it.dtEntrada));
            continue;
        }
        // The valuation has its own rules, not the balance's: an item
        // marked not to move the balances is still valued.
        if (instalacoes::CustoSoComplementoOD.contains(modelo) && it.complNatOp != QLatin1String("O")
            && it.complNatOp != QLatin1String("D"))
            continue;
        double custo = it.vlrCusto, medio = it.vlrMedio;
        valorizaItem(run, it.parametro(), it.quantidade, it.quantidade2, it.custoInf, produto.ultimoCust,
                     produto.custoMedio, custo, medio);
        if (custo != it.vlrCusto || medio != it.vlrMedio)
            r.itens.push_back({{filial, it.numNota, it.tipoNota, it.codClifor, it.dtEntrada, it.numItem}, custo, medio});
    }
    r.medio = quatroCasas(run.v);
    if (r.saldo.fisico == Moeda()) {
        r.medio = 0;
        r.saldo.fisico2 = Moeda();
    }
    return r;
}

} // namespace

void valorizaItem(ValoresCusto& run, int paramHist, double quantidade, double quantidade2, double custoInf,
                  double ultimoCust, double custoMedio, double& vlrCusto, double& vlrMedio)
{
    switch (sentidoNoCusto(paramHist)) {
    case SentidoEstoque::Entrada:
        if (custoInf != 0)
            vlrCusto = custoInf;
        if (paramHist == 2) {
            // Valued at the current average; a stock without value takes
            // the product's last cost, else its average cost.
            if (run.v == 0) {
                vlrCusto = produtoFixo(ultimoCust, quantidade);
                if (vlrCusto == 0)
                    vlrCusto = produtoFixo(custoMedio, quantidade);
                run.v = vlrCusto;
            }
            if (run.q > 0) {
                vlrCusto = quatroCasas(quantidade * run.v / run.q);
                vlrMedio = quatroCasas(run.v / run.q);
            }
            if (run.q < 0)
                run.v = 0;
        }
        if (run.q > 0 || paramHist != 2)
            run.v += vlrCusto;
        run.q = quatroCasas(run.q + quantidade);
        run.q2 += quantidade2;
        vlrMedio = 0;
        if (run.q != 0 && run.v > 0)
            vlrMedio = std::max(0.0, quatroCasas(run.v / run.q));
        break;
    case SentidoEstoque::Saida:
        if (Trunc(run.q * 10000) == Trunc(quantidade * 10000)) {
            // The whole stock leaves, and its whole value with it.
            vlrCusto = run.v;
            if (run.q != 0)
                vlrMedio = quatroCasas(run.v / run.q);
            run.v = 0;
        } else if (run.q != 0) {
            vlrCusto = quatroCasas(quantidade * run.v / run.q);
            vlrMedio = quatroCasas(run.v / run.q);
            run.v -= vlrCusto;
        }
        run.q = quatroCasas(run.q - quantidade);
        run.q2 -= quantidade2;
        break;
    case SentidoEstoque::Nenhum: break;
    }
}

namespace {

/// The month's rule of the installation: false when the period is not
/// valued (121 is told so).
bool periodoValorado(const QString& anoMes, int modelo)
{
    if (instalacoes::CustoRecusaAte2004.contains(modelo) && anoMes <= QLatin1String("200412")) {
        dialogos().mostra(QStringLiteral("Periodo indisponível"));
        return false;
    }
    return !(instalacoes::CustoIgnoraAte2003.contains(modelo) && anoMes <= QLatin1String("200312"));
}

/// A balance row of the period and products.
struct Linha {
    int codReduz;
    QString tamanho;
    int codDeposi;
};

/// The rows of the period and products, in key order.
std::vector<Linha> linhasDoPeriodo(Banco& b, int filial, const QString& anoMes, int primeiro, int ultimo)
{
    const QString sql = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? AND %6 = ? AND %1 BETWEEN ? AND ? "
                                       "ORDER BY %1, %2, %3")
                            .arg(b.nomeSql(QStringLiteral("Cod_Reduz")), b.nomeSql(QStringLiteral("Tamanho")),
                                 b.nomeSql(QStringLiteral("Cod_Deposi")), b.nomeSql(QStringLiteral("Sldpr")),
                                 b.nomeSql(QStringLiteral("Filial")), b.nomeSql(QStringLiteral("Ano_Mes")));
    b.garanteTabela(QStringLiteral("Sldpr"));
    std::vector<Linha> linhas;
    QSqlQuery q = b.executa(sql, {filial, anoMes, primeiro, ultimo});
    while (q.next())
        linhas.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    return linhas;
}

/// A row created after the keys were read is held by another chain: the
/// valuation, which may not wait for it, is run again from its reading.
struct SaldoNovoPreso {};

/// How a refused late row ends the valuation.
enum class Recusa { RepeteAValoracao, RegistroBloqueado };

/// The rows' balance locks, in the one order every writer of the balances
/// takes them. A row another station created after the keys were read (its
/// lock already given back with its commit) comes in the next reading and
/// is locked too, so no row is written without its lock. Only the first
/// batch of the valuation's own chain may wait: a later one, or any in a
/// caller's chain, comes after locks taken out of its order, and waiting
/// there could hold a station that waits for one of them. Such rows are
/// taken only when free; a held one ends the chain (`recusa`).
std::vector<Linha> travaLinhasDoPeriodo(Transacao& tr, int filial, const QString& anoMes, int primeiro, int ultimo,
                                        bool cadeiaPropria, Recusa recusa)
{
    std::set<std::tuple<int, QString, int>> travadas;
    for (bool primeira = true;; primeira = false) {
        std::vector<Linha> linhas = linhasDoPeriodo(tr.banco(), filial, anoMes, primeiro, ultimo);
        if (marcoCustoMedio())
            marcoCustoMedio()("chaves");
        std::vector<ChaveSaldo> novas;
        for (const Linha& l : linhas)
            if (travadas.insert({l.codReduz, l.tamanho.toUpper(), l.codDeposi}).second)
                novas.push_back({anoMes, l.codReduz, l.tamanho, l.codDeposi});
        if (novas.empty())
            return linhas;
        if (primeira && cadeiaPropria)
            TravaSaldosEstoque(tr, novas);
        else if (!TravaSaldosEstoqueSeLivres(tr, novas)) {
            if (recusa == Recusa::RepeteAValoracao)
                throw SaldoNovoPreso{};
            throw ErroRegistroBloqueado();
        }
    }
}

/// Gives the chain's record locks back and lets the cursors lock their
/// own rows again, however the valuation ends.
struct TravasDaValoracao {
    Banco& b;
    quint64 dono;
    std::initializer_list<Table*> cursores;
    ~TravasDaValoracao()
    {
        for (Table* t : cursores)
            adotaTravas(*t, {});
        try {
            b.liberaTudo(dono);
        } catch (...) {
        }
    }
};

/// How long a valuation asks again for record locks still held.
constexpr int kFolgaTravasMs = 1000;

/// The record locks of a valuation. Where locks are not rows of the
/// database (PostgreSQL), a chain gives its record locks back just after
/// its commit, and that commit is what let a chain waiting on the same
/// balances go on: for that moment its records are still held. So a lock
/// refused is asked again for a short while before it counts as another
/// station's; the wait is bounded, so a record a clerk holds still ends the
/// chain with its message. Where locks are rows (SQLite), this
/// transaction holds the database and nobody can give one back meanwhile.
bool travaRegistrosDaValoracao(Banco& b, const QList<Banco::RegistroTrava>& registros, quint64 dono)
{
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        if (b.travaRegistros(registros, dono).isEmpty())
            return true;
        if (dialeto::travasSaoLinhas(b) || relogio.elapsed() >= kFolgaTravasMs)
            return false;
        QThread::msleep(10);
    }
}

/// The valuation of the period under its locks: every balance lock, then
/// every record lock of what it writes (the items of every document of the
/// month, the balance rows, the product) in one statement and one order,
/// and only then the writes. A record another station holds throws before
/// anything is written. Returns what is to be told of the items.
QStringList valoraPeriodo(Transacao& tr, const QString& anoMes, int primeiro, int ultimo, Table& TNotai, Table& TEstProma,
                          Table& TSldpr, bool cadeiaPropria, Recusa recusa)
{
    const Contexto& ctx = contexto();
    const int filial = ctx.FilialAtual;
    const int modelo = ctx.FatModNf;
    Banco& b = TSldpr.banco();
    UsaIndice(TSldpr, QString());
    UsaIndice(TEstProma, QString());
    const std::vector<Linha> linhas = travaLinhasDoPeriodo(tr, filial, anoMes, primeiro, ultimo, cadeiaPropria, recusa);

    // Each row from the values the rows before it leave: a row of deposit 1
    // gives the product the average cost the next rows' entries may take.
    struct Calculada {
        const Linha* linha;
        bool produtoExiste;
        LinhaCalculada valores;
        bool gravaProduto;
    };
    std::vector<Calculada> calculadas;
    std::map<int, Produto> produtos;
    QStringList avisos;
    for (const Linha& l : linhas) {
        auto it = produtos.find(l.codReduz);
        if (it == produtos.end()) {
            Produto p;
            if (TEstProma.FindKey({filial, l.codReduz})) {
                p.existe = true;
                p.ultimoCust = TEstProma[QStringLiteral("ULTIMOCUST")].AsFloat();
                p.custoMedio = TEstProma[QStringLiteral("CustoMedio")].AsFloat();
            }
            it = produtos.emplace(l.codReduz, p).first;
        }
        Produto& produto = it->second;
        LinhaCalculada calc = calculaLinha(b, filial, modelo, anoMes, l.codReduz, l.tamanho, l.codDeposi, produto);
        avisos += calc.avisos;
        const Moeda medio = Moeda::deDouble(calc.medio);
        const bool gravaProduto = l.codDeposi == 1 && produto.existe && medio != Moeda() && calc.saldo.fisico != Moeda();
        if (gravaProduto)
            produto.custoMedio = (medio / calc.saldo.fisico).paraDouble();
        calculadas.push_back({&l, produto.existe, std::move(calc), gravaProduto});
    }

    Table itens(QStringLiteral("Notai"), &TNotai.banco());
    QList<Banco::RegistroTrava> registros;
    for (const Calculada& c : calculadas) {
        for (const Alteracao& a : c.valores.itens)
            registros.append(registroTrava(itens, a.chave));
        registros.append(registroTrava(TSldpr, {filial, anoMes, c.linha->codReduz, c.linha->tamanho, c.linha->codDeposi}));
        if (c.gravaProduto)
            registros.append(registroTrava(TEstProma, {filial, c.linha->codReduz}));
    }
    std::sort(registros.begin(), registros.end());
    registros.erase(std::unique(registros.begin(), registros.end()), registros.end());
    const quint64 dono = quint64(reinterpret_cast<quintptr>(&itens));
    const TravasDaValoracao travas{b, dono, {&itens, &TSldpr, &TEstProma}};
    if (!travaRegistrosDaValoracao(b, registros, dono))
        throw ErroRegistroBloqueado();
    for (Table* t : {&itens, &TSldpr, &TEstProma})
        adotaTravas(*t, registros);

    try {
        for (const Calculada& c : calculadas) {
            if (!c.valores.itens.empty() && !itens.Active())
                itens.Open();
            for (const Alteracao& a : c.valores.itens) {
                if (!itens.FindKey(a.chave))
                    continue;
                itens.Edit();
                itens[QStringLiteral("VLR_CUSTO")].SetAsFloat(a.vlrCusto);
                itens[QStringLiteral("VLR_MEDIO")].SetAsFloat(a.vlrMedio);
                itens.Post();
            }
            const Linha& l = *c.linha;
            if (!TSldpr.FindKey({filial, anoMes, l.codReduz, l.tamanho, l.codDeposi}))
                throw ErroBanco(QStringLiteral("Saldo do produto %1 removido durante o cálculo do custo médio").arg(l.codReduz));
            TSldpr.Edit();
            TSldpr[QStringLiteral("Medio")].SetAsFloat(c.valores.medio);
            TSldpr[QStringLiteral("Fisico")].SetAsFloat(c.valores.saldo.fisico.paraDouble());
            TSldpr[QStringLiteral("Fisico2")].SetAsFloat(c.valores.saldo.fisico2.paraDouble());
            TSldpr.Post();
            if (c.gravaProduto) {
                if (!TEstProma.FindKey({filial, l.codReduz}))
                    throw ErroBanco(QStringLiteral("Produto %1 removido durante o cálculo do custo médio").arg(l.codReduz));
                TEstProma.Edit();
                TEstProma[QStringLiteral("CustoMedio")].SetAsFloat(
                    (Moeda::deDouble(c.valores.medio) / c.valores.saldo.fisico).paraDouble());
                TEstProma.Post();
            }
        }
    } catch (...) {
        for (DataSet* t : {static_cast<DataSet*>(&itens), static_cast<DataSet*>(&TSldpr), static_cast<DataSet*>(&TEstProma)})
            if (t->emEdicao())
                t->Cancel();
        throw;
    }
    return avisos;
}

} // namespace

void RecalculaCustoMedio(const QString& periodo, int primeiro, int ultimo, Table& /*TNotas*/, Table& TNotai,
                         Table& TEstProma, Table& TSldpr, Table& /*THistEst*/)
{
    registraTabelasEstoque();
    const QString anoMes = periodo.mid(2, 4) + periodo.left(2);
    if (!periodoValorado(anoMes, contexto().FatModNf))
        return;
    if (!TrocaIndiceTabela(TSldpr, QString()) || !TrocaIndiceTabela(TEstProma, QString()))
        return;
    // One chain for the whole period: a record held elsewhere is asked
    // about after its rollback (OK runs it all again), never with the
    // balance locks held, and nothing of it is left half written. A row
    // created meanwhile and held elsewhere runs it again once in silence,
    // its keys then read before any lock; a second time it is asked about.
    QStringList avisos;
    for (Recusa recusa = Recusa::RepeteAValoracao;;) {
        try {
            GravaCadeia(
                TSldpr.banco(),
                [&](Transacao& tr) {
                    avisos = valoraPeriodo(tr, anoMes, primeiro, ultimo, TNotai, TEstProma, TSldpr, true, recusa);
                },
                {&TSldpr, &TEstProma});
            break;
        } catch (const SaldoNovoPreso&) {
            recusa = Recusa::RegistroBloqueado;
        }
    }
    for (const QString& aviso : avisos)
        dialogos().mostra(aviso);
}

void RecalculaCustoMedio(Transacao& tr, const QString& periodo, int primeiro, int ultimo, Table& TNotai, Table& TEstProma,
                         Table& TSldpr)
{
    registraTabelasEstoque();
    if (&tr.banco() != &TSldpr.banco() || !tr.banco().emTransacao())
        throw ErroBanco(QStringLiteral("RecalculaCustoMedio: sem a transação do chamador"));
    const QString anoMes = periodo.mid(2, 4) + periodo.left(2);
    if (!periodoValorado(anoMes, contexto().FatModNf))
        return;
    // Held with the chain's other messages until it ends.
    for (const QString& aviso :
         valoraPeriodo(tr, anoMes, primeiro, ultimo, TNotai, TEstProma, TSldpr, false, Recusa::RegistroBloqueado))
        dialogos().mostra(aviso);
}

std::function<void(const char*)>& marcoCustoMedio()
{
    static std::function<void(const char*)> marco;
    return marco;
}

Moeda MargemSobreCusto(Moeda custo, Moeda preco)
{
    if (custo == Moeda() || preco == Moeda())
        return Moeda();
    return Moeda::deDouble(ArredondaAbnt(4, (preco.paraDouble() / custo.paraDouble() - 1) * 100));
}

} // namespace krav
