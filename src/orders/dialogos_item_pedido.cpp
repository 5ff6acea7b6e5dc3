/*
 * Works out sizes, prices, quantities and descriptions for an order item, and runs two of the
 * windows where the user types them. The first half is plain calculation that touches neither
 * tables nor windows. The window functions read the product and item records, call those
 * calculations as the user leaves a box, and write to the item's fields once "OK" is accepted.
 * They set fields without posting, so storing the item is left to the caller.
 * InstalaDialogosItemPedido must run before the order screen can reach them through its hooks.
 */
#include "orders/dialogos_item_pedido.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "orders/grade_pedido.h"
#include "orders/movpedidos_logica.h"
#include "orders/regras_item_pedido.h"
#include "services/parametros.h"

namespace krav {

// A size of 50 on a price of 12.3456 gives 6.1728 at four decimals and then 6.17. Size 100 returns
// before the rounding, so the item's price keeps its decimals. A size such as "GG" gives nothing,
// and the caller chooses the fallback.
std::optional<Moeda> PrecoPorTamanho(Moeda preco, const QString& tamanho)
{
    bool ok = false;
    const int s = tamanho.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    if (s == 100)
        return preco;
    return ArredondaAbnt(2, ArredondaAbnt(4, preco * Moeda::deInteiro(s) / Moeda::deInteiro(100)));
}

std::variant<std::vector<LinhaGradePedido>, QString> DivideGradePedido(const std::vector<TamanhoGrade>& tamanhos,
                                                                       Moeda quantidade, int numItem, Moeda preco,
                                                                       bool precoPorTamanho, bool precoDaLista)
{
    Moeda soma;
    for (const TamanhoGrade& t : tamanhos)
        soma += t.quantidade;
    // The rest is signed: an item of 10 with sizes adding up to 8 reports 2, and with sizes adding
    // up to 12 reports -2. Nothing is split until it is exactly zero.
    const Moeda resto = quantidade - soma;
    if (resto != Moeda())
        return QStringLiteral(" Grade nao fecha: ") + Format(QStringLiteral("%12.2n"), {resto});
    std::vector<LinhaGradePedido> linhas;
    int numero = numItem;
    for (const TamanhoGrade& t : tamanhos) {
        // Skipped sizes use up no number. For item 3 with quantities 4, 0 and 6, the rows are
        // numbered 3 and 4.
        if (t.quantidade == Moeda())
            continue;
        // `precoPorTamanho` wins when both flags are set. A size that is not a whole number keeps
        // the item's price.
        Moeda p = preco;
        if (precoPorTamanho)
            p = PrecoPorTamanho(preco, t.tamanho).value_or(preco);
        else if (precoDaLista)
            p = t.precoLista1;
        linhas.push_back({t.tamanho, t.quantidade, numero++, p});
    }
    return linhas;
}

QString MontaDescricaoMetragem(const Metragem& m)
{
    // The formats pad to a fixed width, and removing the blanks lets the parts join into one text.
    const auto sem = [](const QString& padrao, double v) {
        return Format(padrao, {v}).remove(QLatin1Char(' '));
    };
    QString t;
    // A length of exactly 1 is left out of the text. Height 0.05, width 0.3 and length 2.5 give
    // "0.050x0.300x2.50", with the locale's decimal sign; with length 1 it ends after the width.
    const bool comprimento = m.comprimento > 0 && m.comprimento != 1;
    if (m.altura > 0) {
        t += sem(QStringLiteral("%10.3n"), m.altura);
        if (m.largura > 0)
            t += QLatin1Char('x');
    }
    if (m.largura > 0) {
        t += sem(QStringLiteral("%11.3n"), m.largura);
        if (comprimento)
            t += QLatin1Char('x');
    }
    if (comprimento)
        t += sem(QStringLiteral("%10.2n"), m.comprimento);
    QString d = t + QLatin1Char(' ') + m.nome2;
    // Three dimensions of 1 describe nothing, so the first name replaces the whole text.
    if (m.altura == 1 && m.largura == 1 && m.comprimento == 1)
        d = m.nome1;
    // The `contains` test keeps the first name from appearing twice, as it would when it has just
    // replaced the text.
    if (m.somaDescricao && !d.contains(m.nome1))
        d = m.nome1 + QLatin1Char(' ') + d;
    return d;
}

std::variant<Moeda, QString> QuantidadeMetragem(const Metragem& m, Moeda pecas)
{
    // Zero is refused before multiplying, since it would give an item of no quantity. Otherwise
    // 0.05 x 0.3 x 2 with 10 pieces gives 0.3.
    if (m.altura == 0 || m.largura == 0 || m.comprimento == 0)
        return QStringLiteral("Valores devem ser diferentes de zero");
    return Moeda::deDouble(m.altura) * Moeda::deDouble(m.largura) * Moeda::deDouble(m.comprimento) * pecas;
}

std::optional<QString> CalculaDescontoPreco(DescontoEspecial& d)
{
    const Moeda cem = Moeda::deInteiro(100);
    // A zero price is the signal to work from the discount, so the caller must clear the value it
    // wants derived. With list 2 at 200, a price of 170 gives (1 - 0.85) x 100 = 15, and a
    // discount of 15 gives 170 back. The test on list 2 guards the division and comes before
    // anything is written.
    if (d.preco != Moeda()) {
        if (d.lista2 == Moeda())
            return QStringLiteral("Produto sem preço na lista 2: o desconto não pode ser calculado.");
        d.desconto = ArredondaAbnt(2, (Moeda::deInteiro(1) - d.preco / d.lista2) * cem);
    } else {
        d.preco = d.lista2 - ArredondaAbnt(2, d.lista2 * d.desconto / cem);
    }
    return std::nullopt;
}

bool DescontoEspecialPedeSenha(Moeda desconto) { return desconto > Moeda::deInteiro(15); }

Moeda PrecoDescontoEspecial(Moeda preco, Moeda despFinanc, Moeda difIcms)
{
    // The order of the two steps changes the result: 100 with 10 % expense and 5 % difference
    // becomes 110 and then 104.50, not 105. Each step rounds its own amount to four decimals.
    const Moeda cem = Moeda::deInteiro(100);
    if (despFinanc != Moeda())
        preco = preco + ArredondaAbnt(4, despFinanc * preco / cem);
    if (difIcms != Moeda())
        preco = preco - ArredondaAbnt(4, difIcms * preco / cem);
    return preco;
}

bool PrevisaoFecha(const std::vector<Moeda>& quantidades, Moeda quantidadeItem)
{
    // The match must be exact. An empty list adds up to zero and so passes just for an item of
    // zero.
    Moeda soma;
    for (Moeda q : quantidades)
        soma += q;
    return soma == quantidadeItem;
}

// ---- the windows -----------------------------------------------------------------------------------

namespace {

// Unreadable text becomes zero here, which is why the aoSair handlers test it with LeMoeda before
// using it.
Moeda moeda(const QString& t) { return LeMoeda(t.trimmed()).value_or(Moeda()); }
Moeda moeda(Field& f) { return Moeda::deDouble(f.AsFloat()); }

bool metroCubico(TDMMovPed& dm)
{
    Table& i = dm.TPdcpi;
    Table& p = dm.TEstProma;
    using namespace campos;
    DialogoValores d(QStringLiteral("TFoRecMetrCubPedido"), QStringLiteral("Metragem Cúbica"),
                     {campo("Altura", "Espessura", 14), campo("Largura2", "Largura", 14), campo("Compriment", "Comprimento", 14),
                      campo("DESCR_PROD", "Descrição", 60),
                      lista("UnidPreco", "", {QStringLiteral("Preco Unit. Em M3"), QStringLiteral("Preco Unit. em Peca")})});
    for (const char* f : {"Altura", "Largura2", "Compriment"})
        d.define(QString::fromLatin1(f), Format(QStringLiteral("%.3n"), {i[QString::fromLatin1(f)].AsFloat()}));
    d.define(QStringLiteral("DESCR_PROD"), i[QStringLiteral("DESCR_PROD")].AsString().trimmed());
    d.defineEscolha(QStringLiteral("UnidPreco"), 0);
    d.focoInicial = QStringLiteral("Altura");
    const bool soma = LeParametroBooleano(p.banco(), contexto().FilialAtualTexto,
                                          QStringLiteral("SomaDescriProdDescriItemPedidoQuandoM3"));
    // Dimensions are read from the boxes at each call, so the description and the quantity follow
    // what is on screen rather than what the item still holds.
    const auto metragem = [&](const DialogoValores& v) {
        Metragem m;
        m.altura = moeda(v.valor(QStringLiteral("Altura"))).paraDouble();
        m.largura = moeda(v.valor(QStringLiteral("Largura2"))).paraDouble();
        m.comprimento = moeda(v.valor(QStringLiteral("Compriment"))).paraDouble();
        m.nome1 = p[QStringLiteral("NOME1")].AsString().trimmed();
        m.nome2 = p[QStringLiteral("NOME2")].AsString().trimmed();
        m.somaDescricao = soma;
        return m;
    };
    // Leaving a dimension rebuilds the description over whatever was typed there, cut to the 60
    // characters of its box. The description and the unit are let through untouched, so a text
    // edited last survives. An empty dimension is accepted here and refused on "OK" as zero.
    d.aoSair = [&](DialogoValores& v, const QString& c) {
        if (c == QLatin1String("DESCR_PROD") || c == QLatin1String("UnidPreco"))
            return true;
        if (const QString t = v.valor(c).trimmed(); !t.isEmpty() && !LeMoeda(t)) {
            dialogos().mostra(QStringLiteral("'%1' não é um valor válido").arg(t));
            return false;
        }
        v.define(QStringLiteral("DESCR_PROD"), MontaDescricaoMetragem(metragem(v)).left(60));
        return true;
    };
    d.aoConfirmar = [&](DialogoValores& v) -> std::optional<QString> {
        // The quantity is checked before the first field is set, so a refusal leaves the item as
        // it was. A returned box name means refusal; nullopt accepts.
        const auto q = QuantidadeMetragem(metragem(v), moeda(i[QStringLiteral("Qtd_Pecas")]));
        if (const QString* erro = std::get_if<QString>(&q)) {
            dialogos().mostra(*erro);
            return QStringLiteral("Altura");
        }
        const Metragem m = metragem(v);
        i[QStringLiteral("Altura")].SetAsFloat(m.altura);
        i[QStringLiteral("Largura2")].SetAsFloat(m.largura);
        i[QStringLiteral("Compriment")].SetAsFloat(m.comprimento);
        i[QStringLiteral("DESCR_PROD")].SetAsString(v.valor(QStringLiteral("DESCR_PROD")));
        i[QStringLiteral("UnidPreco")].SetAsString(v.escolha(QStringLiteral("UnidPreco")) == 1 ? QStringLiteral("PC ")
                                                                                                 : QStringLiteral("M3 "));
        i[QStringLiteral("QUANTIDADE")].SetAsFloat(std::get<Moeda>(q).paraDouble());
        return std::nullopt;
    };
    return d.mostra();
}

void descontoEspecial(MovPedidosLogica& l, TDMMovPed& dm)
{
    Table& i = dm.TPdcpi;
    Table& p = dm.TEstProma;
    using namespace campos;
    DialogoValores d(QStringLiteral("TfoRecDescontoEspecial"), QStringLiteral("Desconto Especial"),
                     {campo("Valor1", "% Desconto", 16), campo("Valor2", "Preço", 18), campo("Valor3", "% Comissão", 16)});
    // The window opens with no discount: the price equals list 2 and the commission comes from the
    // product's PER_COMIS2.
    DescontoEspecial v;
    v.lista2 = moeda(p[QStringLiteral("LISTA2")]);
    v.preco = v.lista2;
    v.comissao = moeda(p[QStringLiteral("PER_COMIS2")]);
    const auto mostra = [&](DialogoValores& x) {
        x.define(QStringLiteral("Valor1"), FormatFloat(QStringLiteral("###,###,##0.00"), v.desconto));
        x.define(QStringLiteral("Valor2"), FormatFloat(QStringLiteral("###,###,##0.0000"), v.preco));
        x.define(QStringLiteral("Valor3"), FormatFloat(QStringLiteral("###,###,##0.00"), v.comissao));
    };
    const auto le = [&](DialogoValores& x) {
        v.desconto = moeda(x.valor(QStringLiteral("Valor1")));
        v.preco = moeda(x.valor(QStringLiteral("Valor2")));
        v.comissao = moeda(x.valor(QStringLiteral("Valor3")));
    };
    mostra(d);
    d.focoInicial = QStringLiteral("Valor2");
    d.aoSair = [&](DialogoValores& x, const QString& c) {
        if (c == QLatin1String("Valor3"))
            return true;
        // The copy allows a full step back: if the calculation refuses, both the values and the
        // boxes return to what they were before this box was left.
        const DescontoEspecial antes = v;
        const QString digitado = x.valor(c).trimmed();
        if (!digitado.isEmpty() && !LeMoeda(digitado)) {
            dialogos().mostra(QStringLiteral("'%1' não é um valor válido").arg(digitado));
            return false;
        }
        // Reading fills all three values, so the one to be derived is then cleared. Leaving the
        // discount recalculates the price, and leaving the price recalculates the discount. A
        // price typed as zero leaves both at zero, and the price returns to list 2.
        le(x);
        // the other box was emptied on entering this one
        if (c == QLatin1String("Valor1"))
            v.preco = Moeda();
        else
            v.desconto = Moeda();
        if (const auto erro = CalculaDescontoPreco(v)) {
            v = antes;
            mostra(x);
            dialogos().mostra(*erro);
            return false;
        }
        mostra(x);
        return true;
    };
    d.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        // The boxes are read again because the stored values date from the last box left.
        le(x);
        if (v.lista2 == Moeda()) {
            dialogos().mostra(QStringLiteral("Produto sem preço na lista 2: o desconto não pode ser calculado."));
            return QStringLiteral("Valor2");
        }
        // Without an installed autorizaSenha hook, a discount above the limit is refused. The
        // check stands before the writes, so a refusal changes nothing in the item.
        if (DescontoEspecialPedeSenha(v.desconto) && !(l.autorizaSenha && l.autorizaSenha(167)))
            return QStringLiteral("Valor1");
        i[QStringLiteral("PercDescPreco")].SetAsFloat(v.desconto.paraDouble());
        i[QStringLiteral("Per_Comis1")].SetAsFloat(v.comissao.paraDouble());
        // The box shows the price before these adjustments; the item receives the adjusted one,
        // while PercDescPreco keeps the discount against list 2.
        const Moeda preco = PrecoDescontoEspecial(v.preco, moeda(dm.TPdcps[QStringLiteral("Desp_Financ")]),
                                                  moeda(i[QStringLiteral("DifIcms")]));
        i[QStringLiteral("PRECO_UNIT")].SetAsFloat(preco.paraDouble());
        return std::nullopt;
    };
    d.mostra();
}

} // namespace

void InstalaDialogosItemPedido(MovPedidosLogica& l, RegrasItemPedido& regras, TDMMovPed& dm)
{
    // The hooks hold `l` and `dm` by reference, so both must live as long as the hooks can be
    // called.
    l.dialogoMetroCubico = [&dm] { return metroCubico(dm); };
    l.dialogoGrade = [&l, &dm] { return RecebeGradePedido(l, dm); };
    regras.dialogoDescontoEspecial = [&l, &dm] { descontoEspecial(l, dm); };
}

} // namespace krav
