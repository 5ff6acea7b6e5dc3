/*
 * Lets the operator turn a sale's total into a discount or a surcharge in a dialog whose two
 * amount boxes are each derived from the other. The dialog's callbacks put what was typed into a
 * VariacaoVenda, which checks it and works out the other amount, and the boxes are then redrawn
 * from that object. The signed result is handed out only when the dialog is confirmed.
 */
#include "pos/variacao_caixa.h"

#include "core/formato.h"
#include "invoicing/gravacao/dialogos_nota.h"

namespace krav {

VariacaoVenda::VariacaoVenda(Moeda base, Moeda descontoAnterior) : base_(base), anterior_(descontoAnterior) {}

bool VariacaoVenda::saiTotalComVariacao()
{
    // Zero counts as not filled in. With a base of 100,00 and a discount, 90,00 gives a variation
    // of 10,00 and 110,00 is refused; 100,00 passes in both modes with a variation of 0.
    if (totalComVariacao == Moeda())
        return false;
    if (!acrescimo_ && totalComVariacao > base_)
        return false;
    if (acrescimo_ && totalComVariacao < base_)
        return false;
    variacao = acrescimo_ ? totalComVariacao - base_ : base_ - totalComVariacao;
    return true;
}

bool VariacaoVenda::saiVariacao()
{
    // The limit is strict for a surcharge too: on 100,00 a variation of 99,99 passes and 100,00
    // does not.
    if (variacao >= base_)
        return false;
    totalComVariacao = acrescimo_ ? base_ + variacao : base_ - variacao;
    return true;
}

void VariacaoVenda::trocaTipo(bool acrescimo)
{
    acrescimo_ = acrescimo;
    totalComVariacao = Moeda();
    variacao = Moeda();
}

std::optional<Moeda> MostraVariacaoVenda(Moeda base, Moeda descontoAnterior)
{
    const QString total = QStringLiteral("DBEdit1"), comVariacao = QStringLiteral("DBEdit2"),
                  valor = QStringLiteral("DBEdit3"), tipo = QStringLiteral("RadioGroup1");
    VariacaoVenda v(base, descontoAnterior);
    auto caixa = [](const QString& nome, const char* rotulo, bool somenteLeitura = false) {
        CampoValores c;
        c.nome = nome;
        c.rotulo = QString::fromUtf8(rotulo);
        c.somenteLeitura = somenteLeitura;
        return c;
    };
    CampoValores lista = caixa(tipo, " Variação ");
    lista.lista = true;
    lista.itens = {QStringLiteral("Desconto"), QString::fromUtf8("Acréscimo")};
    CampoValores cancelar = caixa(QStringLiteral("Button2"), "Cancelar");
    cancelar.botao = cancelar.cancela = true;
    DialogoValores d(QStringLiteral("TfoInformaDescontoNota"), QString::fromUtf8("Informa Variação"),
                     {caixa(total, "Total da Venda", true), caixa(comVariacao, "Total com Variação"), caixa(valor, "Valor da Variação"),
                      lista, cancelar});
    auto mostra = [&](DialogoValores& x) {
        x.define(total, FormatFloat(QStringLiteral("#,###,##0.00"), v.base()));
        x.define(comVariacao, FormatFloat(QStringLiteral("#,###,##0.00"), v.totalComVariacao));
        x.define(valor, FormatFloat(QStringLiteral("#,###,##0.00"), v.variacao));
    };
    d.aoMostrar = [&](DialogoValores& x) {
        // Entry 0 is the discount, matching the acrescimo_ = false a new VariacaoVenda starts
        // with.
        x.defineEscolha(tipo, 0);
        mostra(x);
    };
    d.focoInicial = comVariacao;
    d.aoSair = [&](DialogoValores& x, const QString& campo) {
        if (campo != comVariacao && campo != valor)
            return true;
        const std::optional<Moeda> lido = LeMoeda(x.valor(campo));
        if (!lido)
            return false;
        bool ok = false;
        if (campo == comVariacao) {
            v.totalComVariacao = *lido;
            ok = v.saiTotalComVariacao();
        } else {
            v.variacao = *lido;
            ok = v.saiVariacao();
        }
        // Redrawing fills the other box with its derived amount; a refused entry leaves the typed
        // text in place.
        if (ok)
            mostra(x);
        return ok;
    };
    d.aoMudar = [&](DialogoValores& x, const QString& campo) {
        if (campo != tipo)
            return;
        // Index 1 is the second entry of lista.itens, so the order of that list matters.
        v.trocaTipo(x.escolha(tipo) == 1);
        mostra(x);
    };
    if (!d.mostra())
        return std::nullopt;
    return v.confirma();
}

} // namespace krav
