/*
 * Runs the till's two small item dialogs on the DialogoValores frame. For the cubic-metre entry,
 * the boxes are read into a MetragemCubica, which works out the description and the quantity, and
 * the description goes back into its box as each dimension is left. The confirmation reads the
 * boxes again before checking them. Both dialogs return an empty optional when the operator gives
 * up.
 */
#include "pos/dialogos_caixa.h"

#include "core/dialogos.h"
#include "invoicing/gravacao/dialogos_nota.h"

#include <QLocale>

namespace krav {

namespace {

QString numero(double v, int casas)
{
    // Writes with a decimal comma and dots for thousands, so 1234.5 with three places gives
    // "1.234,500", which leNumero reads back.
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', casas).remove(QLatin1Char(' '));
}

double leNumero(const QString& t)
{
    bool ok = false;
    // The Brazilian reading comes first, so "1.500" is 1500. Text it refuses is tried with a
    // decimal point, and what neither reads becomes 0, which the confirmation then rejects.
    const double v = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t.trimmed(), &ok);
    return ok ? v : t.trimmed().toDouble();
}


using campos::campo;

} // namespace

QString MetragemCubica::descricao() const
{
    if (espessura == 1 && largura == 1 && comprimento == 1)
        return nome1;
    // A length of 1 is left out: 0.05 by 0.2 by 1 gives "0,050x0,200" before the second name.
    QString medidas;
    if (espessura > 0)
        medidas += numero(espessura, 3) + QLatin1Char('x');
    if (largura > 0)
        medidas += numero(largura, 3);
    if (comprimento > 0 && comprimento != 1)
        medidas += QLatin1Char('x') + numero(comprimento, 2);
    if (fatModNf == 136)
        return nome1.trimmed() + QLatin1Char(' ') + medidas;
    return medidas + QLatin1Char(' ') + nome2.trimmed();
}

// Ten pieces of 0.05 x 0.2 x 3 make 0.3 cubic metres.
double MetragemCubica::quantidade() const { return pecas * espessura * largura * comprimento; }

std::optional<ResultadoMetragem> MostraMetragemCubica(MetragemCubica m)
{
    CampoValores preco = campo("RadioGroup1", "Preço");
    preco.lista = true;
    preco.itens = {QStringLiteral("Preco Unit. Em M3"), QStringLiteral("Preco Unit. Em Peca")};
    DialogoValores d(QStringLiteral("TfoRecMetragemCubica"), QStringLiteral("Metragem Cubica"),
                     {campo("QTD_PECAS", "Peças"), campo("ALTURA", "Espessura (m)"), campo("LARGURA", "Largura (m)"),
                      campo("COMPRIMENT", "Comprimento (m)"), campo("DESCR_PROD", "Descrição", 45), preco});
    // Fills the local copy of the item, so the caller's own is untouched. It must run before
    // descricao() or quantidade() is used, since both work from these fields.
    auto le = [&m](const DialogoValores& x) {
        m.pecas = leNumero(x.valor(QStringLiteral("QTD_PECAS")));
        m.espessura = leNumero(x.valor(QStringLiteral("ALTURA")));
        m.largura = leNumero(x.valor(QStringLiteral("LARGURA")));
        m.comprimento = leNumero(x.valor(QStringLiteral("COMPRIMENT")));
    };
    d.define(QStringLiteral("QTD_PECAS"), numero(m.pecas, 3));
    d.defineEscolha(QStringLiteral("RadioGroup1"), 0);
    d.mostraCampo(QStringLiteral("RadioGroup1"), false);
    d.focoInicial = QStringLiteral("QTD_PECAS");
    d.aoSair = [&](DialogoValores& x, const QString& campo) {
        if (campo == QLatin1String("ALTURA") || campo == QLatin1String("LARGURA") || campo == QLatin1String("COMPRIMENT")) {
            le(x);
            // The text is rebuilt from the dimensions, so a description edited earlier is replaced
            // when a dimension is left again.
            x.define(QStringLiteral("DESCR_PROD"), m.descricao());
            if (campo == QLatin1String("COMPRIMENT") && m.ofereceOutroPreco())
                x.mostraCampo(QStringLiteral("RadioGroup1"), true);
        }
        return true;
    };
    bool desistiu = false;
    // Returning a field name keeps the window open at that field; returning nothing accepts the
    // entry.
    d.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        le(x);
        if (m.pecas == 0 || m.espessura == 0 || m.largura == 0 || m.comprimento == 0) {
            dialogos().mostra(QStringLiteral("Valores devem ser diferentes de zero"));
            return QStringLiteral("QTD_PECAS");
        }
        if (m.unidade.trimmed().toUpper() == QLatin1String("M3") && x.escolha(QStringLiteral("RadioGroup1")) != 0) {
            dialogos().mostra(QStringLiteral("O preco unitario deste produto devera ser em metro cubico"));
            // The entry is accepted so that the window closes, and this flag then turns the result
            // into nothing.
            desistiu = true;
        }
        return std::nullopt;
    };
    if (!d.mostra() || desistiu)
        return std::nullopt;
    return ResultadoMetragem{m.quantidade(), d.valor(QStringLiteral("DESCR_PROD"))};
}

std::optional<QString> MostraDescricaoProduto(const QString& descricao)
{
    DialogoValores d(QStringLiteral("TfoDescricaoProduto"), QStringLiteral("Descricao do Produto"),
                     {campo("DESCR_PROD", "Descrição", 45)});
    d.define(QStringLiteral("DESCR_PROD"), descricao);
    if (!d.mostra())
        return std::nullopt;
    return d.valor(QStringLiteral("DESCR_PROD"));
}

} // namespace krav
