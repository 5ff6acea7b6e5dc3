/*
 * Works out an item's commission and fills in its unit price and commission rate for a given
 * client and product. The commission part is pure arithmetic on the values passed in, with the
 * rule chosen by two model numbers. The price part reads the product, then the source named by the
 * branch's `FATPRECOCL`, and sets the result on the current row of `TNotai` without posting it.
 * Its tables are shared with other screens, so it works with their current state and lifts the
 * range it sets.
 */
#include "invoicing/itens/preco_comissao.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/campo_moeda.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/instalacoes_gravacao.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "services/registro.h"

namespace krav {

namespace {

// Multiplies before dividing: 3 % of 200 is 600 / 100 = 6.
Moeda percentual(Moeda base, Moeda perc) { return base * perc / 100; }

} // namespace

bool comissaoPorItem(int fatModNf) { return instalacoes::contem(instalacoes::ComissaoPorItem, fatModNf); }

ComissaoItem calculaComissaoItem(int modelo, int fatModNf, const EntradaComissaoItem& e)
{
    ComissaoItem r;
    // The general rule, which stands for models not named below. The branches are tested in order,
    // so `fatModNf` 129 counts only when no earlier `modelo` matched.
    r.valor = ArredondaAbnt(2, percentual(e.base, e.perComis1Item));
    if (modelo == 7) {
        // Every 10 % below the first list price lowers the rate by one point.
        Moeda desconto;
        // With a list price of 100 and a sale at 80, 0.2 * 10 takes 2 points off: a 5 % rate
        // becomes 3 %, and a base of 200 pays 6.00. A zero list price gives no discount and avoids
        // the division.
        if (e.lista1Produto > Moeda())
            desconto = (e.lista1Produto - e.precoUnit) / e.lista1Produto * 10;
        const Moeda taxa = e.perComis1Produto - desconto;
        // Only reported to the caller; the commission is still worked out at the low rate.
        r.abaixoDoMinimo = taxa < Moeda::deDouble(1.5);
        r.valor = ArredondaAbnt(2, percentual(e.base, taxa));
    } else if (modelo == 30 || modelo == 31 || modelo == 32) {
        r.valor = ArredondaAbnt(2, percentual(e.base, e.perComis1Produto));
    } else if (modelo == 13 || modelo == 68 || modelo == 90 || modelo == 103) {
        r.valor = ArredondaAbnt(2, percentual(e.base, e.perComis1Item));
    } else if (modelo == 10 || modelo == 86 || fatModNf == 129) {
        // Same rate as the general rule, but kept to four decimals.
        r.valor = ArredondaAbnt(4, percentual(e.base, e.perComis1Item));
    } else if (modelo == 126) {
        r.duasComissoes = true;
        r.vlrComis2 = ArredondaAbnt(4, percentual(e.base, e.perComis2Item));
        r.vlrComiss = ArredondaAbnt(4, percentual(e.base, e.perComis1Item));
        // The two amounts go out separately, so the single one is cleared to keep the general
        // rule's result from being used as well.
        r.valor = Moeda();
    }
    return r;
}

// Returns false only when the product is not found, and then the item is left as it was. A missing
// client price or dollar rate shows a message, but the fallbacks below still fill the item and the
// result is true.
bool PrecoClienteProduto(int codClifor, int codReduz)
{
    registraTabelasFatura();
    TDMMovPed& dm = DMMovPed();
    const Contexto& ctx = contexto();
    Table& produto = dm.TEstProma;
    // Located in whatever order the table stands: the invoice window's
    // search grid shares it and keeps the order the user chose.
    if (!produto.Active())
        produto.Open();
    if (!produto.Locate(QStringLiteral("Filial;Cod_Reduz"), {ctx.FilialAtual, codReduz})) {
        dialogos().mostra(QStringLiteral("PRODUTO NÃO CADASTRADO"));
        return false;
    }
    auto p = [&](const char* nome) -> Field& { return produto.FieldByName(QString::fromLatin1(nome)); };
    Table& item = dm.TNotai;
    // The starting price, kept whenever the chosen source yields nothing.
    Moeda preco = leMoeda(p("LISTA1"));
    Moeda comissao;
    const QString fonte = DMFilial().TFilial.FieldByName(QStringLiteral("FATPRECOCL")).AsString();
    // The digit completes the field name: "3" reads `LISTA3`. The length test comes first, so an
    // empty setting is never indexed and "12" is not taken for list 1.
    if (fonte.size() == 1 && fonte[0] >= QLatin1Char('1') && fonte[0] <= QLatin1Char('6')) {
        preco = leMoeda(produto.FieldByName(QStringLiteral("LISTA") + fonte));
    } else if (fonte == QLatin1String("C")) {
        // One client may hold a row per formula: the first in key order
        // answers (the plain price, with an empty formula, sorts first).
        Table& precos = dm.TPrecoCli;
        UsaIndice(precos, QString());
        // Equal bounds narrow the table to this client and product in the current branch.
        precos.SetRange({ctx.FilialAtual, codClifor, codReduz}, {ctx.FilialAtual, codClifor, codReduz});
        precos.First();
        if (!precos.Eof()) {
            preco = leMoeda(precos.FieldByName(QStringLiteral("PRECO")));
            if (ctx.FatModNf == instalacoes::PrecoClienteEmDobro)
                preco = preco * 2;
            comissao = leMoeda(precos.FieldByName(QStringLiteral("Per_Comis1")));
        } else {
            dialogos().mostra(QStringLiteral("Cliente/produto sem preco no cadastro"));
        }
        // Lifted whether or not a row was found, as the next user of this shared table would
        // otherwise see only these rows.
        precos.CancelRange();
    } else if (fonte == QLatin1String("D")) {
        const Moeda lista2 = leMoeda(p("LISTA2"));
        if (lista2 != Moeda()) {
            const QDate data = item.FieldByName(QStringLiteral("DT_ENTRADA")).AsDate();
            Table& valores = dm.TValores;
            UsaIndice(valores, QString());
            // The second list price is multiplied by the value found for the item's entry date: 10
            // at 5.20 gives 52. Without a value for that day the first list price stays.
            if (valores.FindKey({QStringLiteral("02"), data}))
                preco = lista2 * leMoeda(valores.FieldByName(QStringLiteral("Valor")));
            else
                dialogos().mostra(QStringLiteral("Data sem dolar cadastrado :") + data.toString(QStringLiteral("dd/MM/yyyy")));
        }
    }
    // Overrides whatever source was chosen above. Both fields must be non-zero, which also guards
    // the division: a cost of 50 over a `LISTA1` of 0.5 gives 100.
    if (ctx.FatModNf == instalacoes::PrecoPeloCusto && leMoeda(p("ULTIMOCUST")) != Moeda() && leMoeda(p("LISTA1")) != Moeda())
        preco = leMoeda(p("ULTIMOCUST")) / leMoeda(p("LISTA1"));
    // Zero counts as no price, so an empty list or a client row priced at zero falls back to the
    // first list.
    if (preco == Moeda())
        preco = leMoeda(p("LISTA1"));
    // A client row with a zero rate is treated like no row: the product's own rate applies.
    if (comissao == Moeda())
        comissao = leMoeda(p("PER_COMIS1"));
    gravaMoeda(item.FieldByName(QStringLiteral("PRECO_UNIT")), preco);
    gravaMoeda(item.FieldByName(QStringLiteral("Per_Comis1")), comissao);
    // The computed price is compared with itself, so operation password 11
    // is never asked here.
    return true;
}

} // namespace krav
