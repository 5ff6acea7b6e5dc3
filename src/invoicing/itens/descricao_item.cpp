/*
 * Composes the description of an invoice item by rules that depend on the installation or the
 * branch name. ComporDescricaoItem gathers the item, product, colour and parameter values into a
 * DadosDescricaoItem, and the first matching entry of kRegras turns them into text. The rules read
 * nothing but that structure, so they work without a database. The result goes back to DESCR_PROD
 * and to the screen; without a matching rule the item is left untouched.
 */
#include "invoicing/itens/descricao_item.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/tela/movfatura_logica.h"
#include "services/parametros.h"

#include <QSqlQuery>
#include <array>

namespace krav {

namespace {

// An empty part counts as already contained, so it adds nothing, not even the space.
void acrescentaSeAusente(QString& d, const QString& parte)
{
    if (!d.contains(parte))
        d += QLatin1Char(' ') + parte;
}

// Starts from the two product names, so the current description is discarded. With names "A" and
// "B", complement "D", an item below 1000 and customer order "77", the text is "A B S/NF:77".
DescricaoComposta vortelunha(const DadosDescricaoItem& d)
{
    DescricaoComposta r{d.nome1 + QLatin1Char(' ') + d.nome2, false};
    if (d.complNatOp == QLatin1String("D") && d.numItem < 1000)
        r.descricao += QStringLiteral(" S/NF:") + d.ordCompCli;
    // Outside the picker there is no order line, so no formula to add.
    if (d.nivel1 + d.nivel2 != QLatin1String("01078") && d.nomeFilial.toUpper().contains(QLatin1String("VORTELUNHA")) &&
        !d.formulaPedido.isEmpty())
        r.descricao += QLatin1Char(' ') + d.formulaPedido;
    r.pesquisaRecebe = d.nomeFilial.contains(QLatin1String("GUNRIVAS"));
    return r;
}

// A description that already carries the reference is kept with whatever else was typed in it.
// Otherwise it is rebuilt from the first name: "Cabo" with reference "R5" gives "Cabo Ref : R5",
// which a second run leaves alone.
DescricaoComposta referencia(const DadosDescricaoItem& d)
{
    DescricaoComposta r{d.descricao, true};
    if (!d.referencia.isEmpty() && !d.descricao.contains(QStringLiteral("Ref : ") + d.referencia))
        r.descricao = d.nome1 + QStringLiteral(" Ref : ") + d.referencia;
    return r;
}

// The second name wins over the first when filled. "Tinta" with colour "Azul" and formula "F9"
// gives "Tinta Azul F9"; a formula already in the text is not repeated.
DescricaoComposta corDaFormula(const DadosDescricaoItem& d)
{
    DescricaoComposta r{d.nome2.isEmpty() ? d.nome1 : d.nome2, true};
    if (d.corFormulaProduto)
        r.descricao += QLatin1Char(' ') + *d.corFormulaProduto;
    if (!d.formula.isEmpty())
        acrescentaSeAusente(r.descricao, d.formula);
    return r;
}

// The formula is added only when a colour row exists for it in the branch, while the reference
// does not depend on that.
DescricaoComposta formulaEReferencia(const DadosDescricaoItem& d)
{
    DescricaoComposta r{d.nome2.isEmpty() ? d.nome1 : d.nome2, false};
    if (d.corFormulaFilial) {
        const QString cor = QStringLiteral(" (") + *d.corFormulaFilial + QLatin1Char(')');
        if (!r.descricao.contains(cor))
            r.descricao += QLatin1Char(' ') + cor;
        acrescentaSeAusente(r.descricao, d.formula);
    }
    acrescentaSeAusente(r.descricao, d.referencia);
    if (d.somaReferencia) {
        if (!d.referencia.isEmpty() && !r.descricao.contains(d.referencia))
            r.descricao = d.nome1 + QStringLiteral(" Ref : ") + d.referencia;
        r.pesquisaRecebe = true;
    }
    return r;
}

// Plain function pointers are enough because the lambdas in the table capture nothing.
struct Regra {
    bool (*aplica)(int fatModNf, const QString& nomeFilial);
    DescricaoComposta (*compoe)(const DadosDescricaoItem&);
};

// Order matters, as the first match wins: installation 95 uses the first rule even if its branch
// name would also satisfy the last one.
const std::array<Regra, 4> kRegras{{
    {[](int f, const QString&) { return f == 95; }, vortelunha},
    {[](int f, const QString&) { return f == 198; }, referencia},
    {[](int f, const QString&) { return f == 102 || f == 280; }, corDaFormula},
    {[](int f, const QString& nome) { return f == 147 || nome.contains(QLatin1String("POMI")); }, formulaEReferencia},
}};

const Regra* regra(int fatModNf, const QString& nomeFilial)
{
    for (const Regra& r : kRegras)
        if (r.aplica(fatModNf, nomeFilial))
            return &r;
    return nullptr;
}

QString texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
// A key field holds '' for no formula, never NULL.
QString naChave(const QString& s) { return s.isEmpty() ? QStringLiteral("") : s; }

} // namespace

// Lets a caller find out whether a rule applies before collecting any data.
bool compoeDescricao(int fatModNf, const QString& nomeFilial) { return regra(fatModNf, nomeFilial) != nullptr; }

std::optional<DescricaoComposta> compoeDescricaoItem(const DadosDescricaoItem& d)
{
    const Regra* r = regra(d.fatModNf, d.nomeFilial);
    if (!r)
        return std::nullopt;
    return r->compoe(d);
}

void MovFaturaLogica::ComporDescricaoItem(const QString& formulaPedido)
{
    const Contexto& ctx = contexto();
    // Leaves before any query when the installation has no rule.
    if (!compoeDescricao(ctx.FatModNf, ctx.NomeFilialAtual))
        return;
    Table& item = dm_.TNotai;
    const auto campo = [&item](const char* nome) { return item.FieldByName(QString::fromLatin1(nome)).AsString(); };
    DadosDescricaoItem d;
    d.fatModNf = ctx.FatModNf;
    d.nomeFilial = ctx.NomeFilialAtual;
    d.complNatOp = dm_.TNotas.FieldByName(QStringLiteral("COMPLNATOP")).AsString();
    d.numItem = int(item.FieldByName(QStringLiteral("Num_Item")).AsInteger());
    d.descricao = campo("DESCR_PROD");
    d.ordCompCli = campo("ORDCOMPCLI");
    d.formula = campo("Formula");
    d.formulaPedido = formulaPedido;
    const QVariant filial = item.FieldByName(QStringLiteral("Filial")).AsInteger();
    const QVariant produto = item.FieldByName(QStringLiteral("Cod_Reduz")).AsInteger();
    Banco& b = item.banco();
    for (const char* t : {"Estproma", "Formula"})
        b.garanteTabela(QString::fromLatin1(t));
    {
        // A product that is not found leaves the names and reference empty, and the rule still
        // runs. The inner scope ends this query before the colour queries start.
        QSqlQuery q = b.executa(QStringLiteral("SELECT NOME1, NOME2, Nivel1, Nivel2, REFERENCIA FROM Estproma "
                                               "WHERE Filial = ? AND Cod_Reduz = ?"),
                                {filial, produto});
        if (q.next()) {
            d.nome1 = texto(q.value(0));
            d.nome2 = texto(q.value(1));
            d.nivel1 = texto(q.value(2));
            d.nivel2 = texto(q.value(3));
            d.referencia = texto(q.value(4));
        }
    }
    // Tells a missing row from an empty colour: no row gives nullopt, a null colour gives an empty
    // text, and the rules test only for the row.
    const auto cor = [&b](const QString& sql, const QVariantList& valores) -> std::optional<QString> {
        QSqlQuery q = b.executa(sql, valores);
        if (!q.next())
            return std::nullopt;
        return texto(q.value(0));
    };
    d.corFormulaProduto = cor(QStringLiteral("SELECT COR FROM Formula WHERE Filial = ? AND Cod_Reduz = ? AND Formula = ?"),
                              {filial, produto, naChave(d.formula)});
    // Unlike the query above, this one ignores the product, so the colour comes from the first row
    // the database returns for that formula in the branch.
    d.corFormulaFilial = cor(QStringLiteral("SELECT COR FROM Formula WHERE Filial = ? AND Formula = ?"), {filial, naChave(d.formula)});
    d.somaReferencia = LeParametroBooleano(b, QString::number(ctx.FilialAtual), QStringLiteral("SomaRefItemNfFat"));
    const std::optional<DescricaoComposta> r = compoeDescricaoItem(d);
    if (!r)
        return;
    item.FieldByName(QStringLiteral("DESCR_PROD")).SetAsString(r->descricao);
    // The search callback is optional, so it is tested before the call; the screen gets the text
    // either way.
    if (r->pesquisaRecebe && mostraPesquisaItem)
        mostraPesquisaItem(r->descricao);
    tela_.mostraDescricaoItem(r->descricao);
}

} // namespace krav
