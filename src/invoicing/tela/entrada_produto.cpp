/*
 * Rules of an item's entry as free functions: they take the values they need as arguments and
 * touch no table, dialog or window state, so the caller reads the rows and acts on the answer. Two
 * results can be empty, when no production rule covers the header CFOP and when a weight would
 * need a division by zero. The discount list works as a pair: one function writes its entries and
 * another reads the percentage back from the chosen text.
 */
#include "invoicing/tela/entrada_produto.h"

#include "core/arredondamento.h"
#include "core/formato.h"

#include <functional>

namespace krav {

// The position of an entry is the value of its `OrdemPesquisaItens` member, so both lists must
// keep the same order.
const QStringList& entradasOrdemPesquisa()
{
    static const QStringList e{QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("REFERENCIA"),
                               QStringLiteral("REF. FORNECEDOR"), QStringLiteral("FORMULA")};
    return e;
}

QString indiceOrdemPesquisa(OrdemPesquisaItens o)
{
    switch (o) {
    case OrdemPesquisaItens::Nome: return QStringLiteral("Nome");
    case OrdemPesquisaItens::Referencia: return QStringLiteral("referencia do produto");
    case OrdemPesquisaItens::RefFornecedor: return QStringLiteral("Ref Fornec");
    case OrdemPesquisaItens::Codigo:
    case OrdemPesquisaItens::Formula: break;
    }
    return QString();
}

namespace {
// Read as 64 bits first, so 3000000000 is refused instead of wrapping; blank, negative or
// non-numeric text gives nothing.
std::optional<int> inteiro(const QString& t)
{
    bool ok = false;
    const qint64 v = t.trimmed().toLongLong(&ok);
    if (!ok || v < 0 || v > 2147483647)
        return std::nullopt;
    return static_cast<int>(v);
}
} // namespace

// With 132, "00001234007" gives product 1234 and colour "007". The length is taken from the text
// as typed, blanks included, while the product part is trimmed before it is read.
CodigoDigitado leCodigoDigitado(const QString& texto, int fatModNf)
{
    CodigoDigitado c;
    if (fatModNf != 132 && fatModNf != 222 && fatModNf != 277) {
        c.produto = inteiro(texto);
        return c;
    }
    c.produto = inteiro(texto.left(8));
    if (texto.size() == 11 && fatModNf != 222)
        c.cor = texto.mid(8, 3);
    if (texto.size() == 14)
        c.tamanho = texto.mid(11, 3);
    return c;
}

std::optional<CfopItem> cfopProducao150(int cfopCabecalho, const ProdutoCfop& p)
{
    const bool prod = p.producao == QLatin1String("S"), naoProd = p.producao == QLatin1String("N");
    const bool st = p.substTrib == QLatin1String("S"), naoSt = p.substTrib == QLatin1String("N");
    const bool mult = p.multiplicador > Moeda();
    struct Regra {
        std::function<bool()> vale;
        int cfop; // 0: the header's
    };
    // Rows are tried in order and the last one that holds wins, so their order matters. Header
    // 5401, own production, no substitution, multiplier 1.5: the second row gives 5101, then the
    // third puts 5401 back.
    std::vector<Regra> regras;
    if (cfopCabecalho == 5401)
        regras = {{[&] { return naoProd && naoSt; }, 5102},
                  {[&] { return prod && naoSt; }, 5101},
                  {[&] { return prod && naoSt && mult; }, 5401},
                  {[&] { return naoProd && (st || p.multiplicador != Moeda()); }, 5403}};
    else if (cfopCabecalho == 5101 || cfopCabecalho == 5102)
        regras = {{[&] { return naoProd && naoSt; }, 5102}, {[&] { return prod && naoSt; }, 5101}};
    else
        return std::nullopt;
    CfopItem r{cfopCabecalho, false};
    for (const Regra& g : regras)
        if (g.vale())
            r = {g.cfop, true};
    return r;
}

int cfopProducaoGeral(int cfopItem, const ProdutoCfop& p)
{
    if (p.producao == QLatin1String("S") && (cfopItem == 5102 || cfopItem == 6102 || cfopItem == 7102))
        return cfopItem - 1;
    return cfopItem;
}

// The width pads short numbers, so 7.5 is listed with a leading blank; `percentualDaEntrada` trims
// it when reading back.
QStringList entradasListaDesconto(const QList<double>& percentuais)
{
    QStringList r{QStringLiteral("PREÇO UNIT.")};
    for (double p : percentuais)
        if (p != 0)
            r << Format(QStringLiteral("%5.2f"), {p});
    return r;
}

// The first entry is no number, so its conversion fails and it counts as no discount.
double percentualDaEntrada(const QString& entrada)
{
    bool ok = false;
    const double p = QString(entrada).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok ? p : 0;
}

// List price 33.33 with 7.5 and 2.5: the discount 3.333 is rounded to 3.33 and the price is 30.00.
Moeda precoComDesconto(Moeda lista2, double percentual, double difIcms)
{
    const Moeda desconto = ArredondaAbnt(2, lista2 * Moeda::deDouble(percentual + difIcms) / 100);
    return lista2 - desconto;
}

// Unlike `precoComDesconto`, nothing is rounded to two decimals here.
Moeda precoMinimo(Moeda precoLista, double descontoVendedor)
{
    return precoLista - precoLista * Moeda::deDouble(descontoVendedor) / 100;
}

QString mensagemPrecoMinimo(Moeda precoLista, Moeda preco, Moeda minimo)
{
    return QStringLiteral("Preço digitado menor que o mínimo :\n\nPreço da lista  : ") + FloatToStr(precoLista.paraDouble()) +
           QStringLiteral("\nPreço utilizado : ") + FloatToStr(preco.paraDouble()) + QStringLiteral("\nPreço mínimo    : ") +
           FloatToStr(minimo.paraDouble());
}

// Expenses 250 of 1000, note weight 500, quantity 10: the share is 25.00 percent, the item's
// weight 125.00, each unit 12.50. All three steps round, so a third counts as 33.33 percent.
std::optional<Moeda> pesoLiquidoPorUnidade(Moeda despesaNota, Moeda pesoNota, Moeda despesaItem, Moeda quantidade)
{
    if (despesaNota == Moeda() || quantidade == Moeda())
        return std::nullopt;
    const Moeda parte = ArredondaAbnt(2, despesaItem / despesaNota * 100);
    const Moeda peso = ArredondaAbnt(2, pesoNota * parte / 100);
    return ArredondaAbnt(2, peso / quantidade);
}

QString avisoSaidaFornecedor()
{
    return QStringLiteral("Atenção : Você está selecionando natureza de saida para um fornecedor!!! \n"
                          "Não será possivel consultar/baixar/emitir relatorios das duplicatas emitidas\n\n"
                          "Cadastre o destinatario desta nota como cliente para efetuar vendas!!!");
}

} // namespace krav
