#include "products/custo_medio.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/dataset.h"
#include "products/historicos.h"
#include "products/instalacoes_estoque.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "services/registro.h"

#include <QSqlQuery>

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

void RecalculaCustoMedio(const QString& periodo, int primeiro, int ultimo, Table& /*TNotas*/, Table& TNotai,
                         Table& TEstProma, Table& TSldpr, Table& /*THistEst*/)
{
    registraTabelasEstoque();
    const Contexto& ctx = contexto();
    const int filial = ctx.FilialAtual;
    const int modelo = ctx.FatModNf;
    const QString anoMes = periodo.mid(2, 4) + periodo.left(2);
    if (instalacoes::CustoRecusaAte2004.contains(modelo) && anoMes <= QLatin1String("200412")) {
        dialogos().mostra(QStringLiteral("Periodo indisponível"));
        return;
    }
    if (instalacoes::CustoIgnoraAte2003.contains(modelo) && anoMes <= QLatin1String("200312"))
        return;
    if (!TrocaIndiceTabela(TSldpr, QString()) || !TrocaIndiceTabela(TEstProma, QString()))
        return;
    Banco& b = TSldpr.banco();

    // The rows of the period and products, in key order.
    struct Linha {
        int codReduz;
        QString tamanho;
        int codDeposi;
    };
    std::vector<Linha> linhas;
    {
        const QString sql = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? AND %6 = ? AND %1 BETWEEN ? AND ? "
                                           "ORDER BY %1, %2, %3")
                                .arg(b.nomeSql(QStringLiteral("Cod_Reduz")), b.nomeSql(QStringLiteral("Tamanho")),
                                     b.nomeSql(QStringLiteral("Cod_Deposi")), b.nomeSql(QStringLiteral("Sldpr")),
                                     b.nomeSql(QStringLiteral("Filial")), b.nomeSql(QStringLiteral("Ano_Mes")));
        b.garanteTabela(QStringLiteral("Sldpr"));
        QSqlQuery q = b.executa(sql, {filial, anoMes, primeiro, ultimo});
        while (q.next())
            linhas.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    }

    Table itens(QStringLiteral("Notai"), &TNotai.banco());
    for (const Linha& l : linhas) {
        Produto produto;
        if (TEstProma.FindKey({filial, l.codReduz})) {
            produto.existe = true;
            produto.ultimoCust = TEstProma[QStringLiteral("ULTIMOCUST")].AsFloat();
            produto.custoMedio = TEstProma[QStringLiteral("CustoMedio")].AsFloat();
        }
        const LinhaCalculada calc = calculaLinha(b, filial, modelo, anoMes, l.codReduz, l.tamanho, l.codDeposi, produto);
        for (const QString& aviso : calc.avisos)
            dialogos().mostra(aviso);

        // A missing balance or product row gives the whole line up, as a
        // refused lock or a failed post does; GravaCadeia asks its questions
        // after the rollback, never with the chain open.
        struct SemLinha {};
        try {
            const bool gravou = GravaCadeia(
                b,
                [&](Transacao&) {
                    if (!calc.itens.empty() && !itens.Active())
                        itens.Open();
                    for (const Alteracao& a : calc.itens) {
                        if (!itens.FindKey(a.chave))
                            continue;
                        itens.Edit();
                        itens[QStringLiteral("VLR_CUSTO")].SetAsFloat(a.vlrCusto);
                        itens[QStringLiteral("VLR_MEDIO")].SetAsFloat(a.vlrMedio);
                        itens.Post();
                    }
                    if (!TSldpr.FindKey({filial, anoMes, l.codReduz, l.tamanho, l.codDeposi}))
                        throw SemLinha{};
                    TSldpr.Edit();
                    TSldpr[QStringLiteral("Medio")].SetAsFloat(calc.medio);
                    TSldpr[QStringLiteral("Fisico")].SetAsFloat(calc.saldo.fisico.paraDouble());
                    TSldpr[QStringLiteral("Fisico2")].SetAsFloat(calc.saldo.fisico2.paraDouble());
                    TSldpr.Post();
                    const Moeda medio = Moeda::deDouble(calc.medio);
                    if (l.codDeposi == 1 && produto.existe && medio != Moeda() && calc.saldo.fisico != Moeda()) {
                        if (!TEstProma.FindKey({filial, l.codReduz}))
                            throw SemLinha{};
                        TEstProma.Edit();
                        TEstProma[QStringLiteral("CustoMedio")].SetAsFloat((medio / calc.saldo.fisico).paraDouble());
                        TEstProma.Post();
                    }
                },
                {&itens, &TSldpr, &TEstProma});
            if (!gravou)
                return;
        } catch (const SemLinha&) {
            return;
        }
    }
}

Moeda MargemSobreCusto(Moeda custo, Moeda preco)
{
    if (custo == Moeda() || preco == Moeda())
        return Moeda();
    return Moeda::deDouble(ArredondaAbnt(4, (preco.paraDouble() / custo.paraDouble() - 1) * 100));
}

} // namespace krav
