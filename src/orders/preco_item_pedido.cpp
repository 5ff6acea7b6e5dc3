/*
 * Turns a product's lists and, where there is one, the client's row into a proposed price for an
 * order item. `PrecoDoCliente` is the entry that ties the steps together: it fetches the row with
 * `BuscaPrecoCliente`, converts through `CotacaoDolar` where needed, and on installation 95 falls
 * back to `PrecoPorFaixa95`. The list box functions are separate and work on values alone, with
 * `EntradasListaDescontos` producing the percentages that `EscolheListaDescontos` later indexes by
 * position. No state is kept between calls.
 */
#include "orders/preco_item_pedido.h"

#include "core/arredondamento.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "orders/instalacoes_pedidos.h"

namespace krav {

namespace {

const Moeda kCem = Moeda::deInteiro(100);

// p changed by `pct` percent of itself (negative: less), the change in cents.
Moeda porcento(Moeda p, Moeda pct) { return p + ArredondaAbnt(2, p * pct / kCem); }

} // namespace

Moeda PrecoPorFaixa95(int primeiroPrazo, Moeda quantidade, const ListasProduto& p)
{
    // Any non-zero term decides before the quantity is looked at. The band limits are inclusive:
    // exactly 5 still takes `Lista3`, exactly 15 still takes `Lista2`.
    if (primeiroPrazo != 0)
        return p.lista[4];
    if (quantidade <= Moeda::deInteiro(5))
        return p.lista[3];
    if (quantidade <= Moeda::deInteiro(15))
        return p.lista[2];
    return p.lista[5];
}

QString TipoPrecoItem(Moeda preco, const ListasProduto& p)
{
    QString t = QStringLiteral("*");
    if (preco >= p.lista[2])
        t = QStringLiteral("C");
    // These equalities run after the "C" test and overwrite it, so the order matters. With
    // `Lista2` 10 and `Lista3` 12, a price of 12 is first "C" and ends as "B"; 11 stays "C".
    const std::pair<int, const char*> iguais[] = {{3, "B"}, {4, "A"}, {5, "a"}, {6, "Q"}};
    for (const auto& [lista, letra] : iguais)
        if (preco == p.lista[lista])
            t = QString::fromLatin1(letra);
    return t;
}

EscolhaLista EscolheLista(int posicao, const ListasProduto& p)
{
    EscolhaLista e;
    // Position 0 is handled like no selection: `Lista1`, with `listaPreco` left at its default 1
    // and `codVenda` empty. Positions 1 to 5 map to lists 2 to 6.
    if (posicao < 1 || posicao > 5) {
        e.preco = p.lista[1];
        e.comissao1 = p.comissao[1];
        return e;
    }
    e.preco = p.lista[posicao + 1];
    e.listaPreco = posicao + 1;
    e.codVenda = posicao <= 2 ? QStringLiteral("1") : QStringLiteral("2");
    e.comissao1 = p.comissao[posicao + 1];
    return e;
}

EscolhaLista EscolheListaDescontos(int posicao, const QList<Moeda>& percentuais, const ListasProduto& p,
                                   Moeda percDescPreco, Moeda difIcms, Moeda despFinanc)
{
    EscolhaLista e;
    Moeda preco = p.lista[2];
    if (posicao < 0) {
        preco = porcento(preco, -percDescPreco);
        e.percentual = percDescPreco;
        e.comissao1 = p.comissao[1];
    } else {
        e.comissao1 = p.comissao[2];
        // Position 0 is the undiscounted entry and keeps `Lista2` with its commission. The upper
        // bound protects `percentuais`, whose length depends on the product; a position past it
        // also leaves the price undiscounted.
        if (posicao >= 1 && posicao <= percentuais.size()) {
            e.percentual = percentuais[posicao - 1];
            preco = porcento(preco, -e.percentual);
            // Position k takes commission k + 2, and the check keeps the index inside the
            // 11-element array.
            if (posicao + 2 <= 10)
                e.comissao1 = p.comissao[posicao + 2];
        }
    }
    // Each percentage applies to the already rounded result of the one before, so the order can
    // change the cents. `Lista2` 100.00 less 10% is 90.00, plus 2% `despFinanc` is 91.80, less 5%
    // `difIcms` (4.59) is 87.21.
    preco = porcento(preco, despFinanc);
    preco = porcento(preco, -difIcms);
    e.preco = preco;
    return e;
}

EntradasDesconto EntradasListaDescontos(const ListasProduto& p)
{
    EntradasDesconto e;
    // This first text has no percentage, so `textos` is one longer than `percentuais`: the text at
    // k belongs to `percentuais[k - 1]`, as `EscolheListaDescontos` expects.
    e.textos << QStringLiteral("PREÇO UNIT.");
    for (int i = 3; i <= 10; ++i)
        if (p.lista[i] != Moeda()) {
            e.textos << Format(QStringLiteral("%5.2f"), {p.lista[i].paraDouble()});
            e.percentuais << p.lista[i];
        }
    return e;
}

std::optional<PrecoClienteTabela> BuscaPrecoCliente(Banco& b, int filial, int cliente, int produto,
                                                    const QString& formula, int instalacao)
{
    b.garanteTabela(QStringLiteral("Precocli"));
    static const QString sql = QStringLiteral(
        "SELECT PRECO, Lista, Observacao, UnidPreco, Data_Dolar, Formula FROM Precocli WHERE Filial = ? AND "
        "Cod_Clifor = ? AND Cod_Reduz = ? AND (Formula = ? OR (? = 1 AND (Formula IS NULL OR Formula = '')))");
    const QString f = formula.trimmed();
    // An item without formula needs no fallback, so a blank `Formula` then counts as its exact
    // match. The flag goes into the SQL as 1 or 0 to switch the second condition on or off.
    const bool tentaSemFormula = !f.isEmpty() && instalacoes::precoClienteSemFormula(instalacao);
    std::optional<PrecoClienteTabela> comFormula, semFormula;
    ConsultaLinhas(b, sql, {filial, cliente, produto, f, tentaSemFormula ? 1 : 0}, [&](const LinhaConsulta& l) {
        PrecoClienteTabela r;
        r.preco = l.moeda(0);
        r.lista = l.texto(1).trimmed();
        r.observacao = l.texto(2).trimmed();
        r.unidPreco = l.texto(3).trimmed().toUpper();
        r.dataDolar = l.data(4);
        // One query may return both kinds of row in any order, so they are kept apart and the
        // exact formula is preferred at the end.
        if (l.texto(5).trimmed() == f) {
            comFormula = r;
        } else {
            r.semFormula = true;
            semFormula = r;
        }
    });
    return comFormula ? comFormula : semFormula;
}

bool TemPrecoCliente(Banco& b, int filial, int cliente, int produto)
{
    b.garanteTabela(QStringLiteral("Precocli"));
    return b.escalar(QStringLiteral("SELECT COUNT(*) FROM Precocli WHERE Filial = ? AND Cod_Clifor = ? AND Cod_Reduz = ?"),
                     {filial, cliente, produto})
               .toInt()
           > 0;
}

std::optional<double> CotacaoDolar(Banco& b, const QDate& data)
{
    registraTabelasGravacaoNota(); // the rate table's layout
    b.garanteTabela(QStringLiteral("Valores"));
    std::optional<double> r;
    // The `Cod_Moeda > '1'` branch makes the read continue in key order past the last dollar row.
    // With dollar rates on the 8th and 12th, asking for the 10th gives the 12th; asking for the
    // 13th reaches another currency or nothing, and the result stays empty.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Cod_Moeda, Valor FROM Valores WHERE (Cod_Moeda = '1' AND Data >= ?) OR "
                                  "Cod_Moeda > '1' ORDER BY Cod_Moeda, Data LIMIT 1"),
                   {b.paraMotor(data, TipoCampo::Date)}, [&](const LinhaConsulta& l) {
                       if (l.texto(0).trimmed() == QLatin1String("1"))
                           r = l.real(1);
                   });
    return r;
}

PrecoClienteItem PrecoDoCliente(Banco& b, int instalacao, int filial, int cliente, int produto, const QString& formula,
                                const QString& unidadeItem, const ListasProduto& p, int primeiroPrazo, Moeda quantidade,
                                const QDate& hoje)
{
    PrecoClienteItem r;
    // Converts at the row's own date, or at `hoje` when it has none. Without a rate it sets
    // `mensagem` and returns the amount unconverted, so the caller still receives a price.
    const auto emDolar = [&](Moeda preco, const QDate& data) -> Moeda {
        const std::optional<double> cotacao = CotacaoDolar(b, data.isValid() ? data : hoje);
        if (!cotacao) {
            r.mensagem = QStringLiteral("valor do dolar nao cadastrado");
            return preco;
        }
        return preco * Moeda::deDouble(*cotacao);
    };
    const std::optional<PrecoClienteTabela> linha = BuscaPrecoCliente(b, filial, cliente, produto, formula, instalacao);
    if (linha && !linha->semFormula) {
        Moeda preco = linha->preco;
        if (instalacao == 172) {
            const QString u = unidadeItem.trimmed().toUpper();
            if (u == QLatin1String("GZS"))
                preco = preco * Moeda::deInteiro(144);
            else if (u == QLatin1String("PRS"))
                preco = preco * Moeda::deInteiro(2);
        }
        // A valid list number from 1 to 6 replaces the price worked out so far, the row's own one
        // included; text that is not a number leaves it alone.
        if (instalacoes::balconistaObrigatorio(instalacao)) {
            bool ok = false;
            const int n = linha->lista.toInt(&ok);
            if (ok && n >= 1 && n <= 6)
                preco = p.lista[n];
        }
        r.desabilitaLista = instalacao == 86 || instalacao == 129;
        // Conversion comes after the list choice, so it applies to the price finally chosen; the
        // rounding to cents below must follow it because the multiplication can add decimals.
        if (instalacao == 95)
            preco = emDolar(preco, linha->dataDolar);
        if (instalacoes::precoClienteComNota(instalacao)) {
            if (instalacao == 95)
                preco = ArredondaAbnt(2, preco);
            r.nota = linha->observacao;
            if (linha->unidPreco == QLatin1String("LT"))
                r.unidPreco = QStringLiteral("LT");
            r.copiaPecas = true;
        }
        r.preco = preco;
        return r;
    }
    if (linha) { // the row without formula, on the installations that fall back
        r.preco = emDolar(linha->preco, linha->dataDolar);
        return r;
    }
    // With no row, `preco` stays empty except on installation 95, so callers must test it before
    // use.
    r.aviso = QStringLiteral("Cliente Sem Preço Cadastrado");
    if (instalacao == 95)
        r.preco = PrecoPorFaixa95(primeiroPrazo, quantidade, p);
    return r;
}

} // namespace krav
