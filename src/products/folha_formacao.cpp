/*
 * Prints the price-formation sheet of one price row as an 80-column text page. Once the user
 * confirms, the row is opened and saved through `logica`, and only then does LeCustosFormacao read
 * the figures, since it picks up the suggestion as stored. The upper block lists the components,
 * subtotals and suggested price; CalculaCascata supplies the percentages and amounts of the lower
 * one. For some installations the margin is also written back to the formula.
 */
#include "products/folha_formacao.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "print/motor_impressao.h"
#include "products/formacao_custos.h"
#include "products/formacao_impressa.h"
#include "products/instalacoes_precos.h"
#include "products/precos_cliente.h"

namespace krav {

namespace {

QString fmtFolha(const char* padrao, Moeda v) { return Format(QString::fromLatin1(padrao), {v}); }

} // namespace

bool ImprimeFolhaFormacao(MotorImpressao& motor, PrecoClienteLogica& logica, const ChavePreco& k)
{
    const int inst = contexto().FatModNf;
    motor.ModoImpressao = QLatin1Char('T');
    motor.SelecionaTipoImpressao();
    // The question comes before the output is opened and the row is touched, so a refusal leaves
    // nothing to close or undo.
    if (dialogos().confirma(QStringLiteral("Confirma Emissao")) != Botao::Sim)
        return false;
    motor.NumeroPagina = 0;
    motor.QtdLinhasPagina = motor.LinhasPorPagina;
    motor.QtdColunasPagina = 80;
    motor.LinhaAtual = 1;
    motor.AbreSaidaImpressao();
    motor.LimpaPagina();

    // A refused lock or save leaves the row as it is; the sheet goes on.
    if (logica.Alterar(k, true) && !logica.Gravar(true))
        logica.Cancelar();
    Banco& b = logica.banco();
    const CustosFormacao c0 = LeCustosFormacao(b, inst, k, ImpressaoFormacao::Texto);
    // These references point into c0, which has to live until the end of the function.
    const LinhaPrecoCliente& l = c0.linha;
    const ProdutoPreco& p = c0.produto;
    const auto& formula = c0.formula;
    const bool familiaFicha = c0.familiaFicha;
    const bool familiaFormula = c0.familiaFormula;
    const bool porDescricao = instalacoes::PrecoFolhaPelaDescricao.contains(inst);
    const Moeda custo = c0.custo, servicos = c0.servicos, venda = c0.venda, material = c0.material;

    motor.NovaPaginaRelatorio(QStringLiteral("FORMACAO DE PRECO DE VENDA"),
                              porDescricao ? QStringLiteral("DESCRICAO: ") + p.nome : QStringLiteral("REFERENCIA: ") + p.referencia);
    // Moves down one line first and then prints all its cells there, so one call is one printed
    // line. Raising LinhaAtual by one between calls leaves a blank line.
    auto linha = [&](std::initializer_list<std::pair<int, QString>> celulas) {
        ++motor.LinhaAtual;
        for (const auto& [coluna, texto] : celulas)
            motor.ImprimeTextoPosicao(motor.LinhaAtual, coluna, texto);
    };
    const QString tracos(80, QLatin1Char('-'));
    linha({{1, QStringLiteral("CODIGO")},
           {8, porDescricao ? QStringLiteral("DESCRICAO") : QStringLiteral("REFERENCIA")},
           {45, QStringLiteral("UN   CUSTO KG  QUANTIDADE   CUSTO R$")}});
    linha({{1, tracos}});
    // The name is cut to 35 characters: starting at column 8 it ends at 42, clear of the unit at
    // 45.
    for (const ItemCustoFormacao& i : c0.itens)
        linha({{1, QString::asprintf("%6.6d", i.codigo)},
               {8, porDescricao || familiaFormula ? i.nome.left(35) : i.referencia},
               {45, i.unidade},
               {50, fmtFolha("%8.2n", i.ultimoCusto)},
               {60, fmtFolha("%10.4n", i.quantidade)},
               {71, fmtFolha("%10.4n", i.custo)}});
    linha({{8, QStringLiteral("Sub total:")}, {71, fmtFolha("%10.4n", custo)}});
    // Restates the cost by volume: a subtotal of 5 with a density of 1.2 prints 6.0000.
    if (c0.porLitro)
        linha({{8, QStringLiteral("Sub total em LT:")}, {71, fmtFolha("%10.4n", custo * c0.densidade)}});
    // lista[9] and lista[10] are the percentages shown in the captions; the amounts beside them
    // were already worked out from the cost.
    linha({{8, QStringLiteral("Perda ") + fmtFolha("%5.2n", p.lista[9])}, {71, fmtFolha("%10.4n", c0.perda)}});
    linha({{8, QStringLiteral("Indice ") + fmtFolha("%5.2n", p.lista[10])}, {71, fmtFolha("%10.4n", c0.indice)}});
    linha({{8, QStringLiteral("Preco sugerido")}, {71, fmtFolha("%10.4n", c0.sugerido)}});
    linha({{8, QStringLiteral("Preco negociado")}, {71, fmtFolha("%10.4n", l.preco.value_or(Moeda()))}});
    linha({{8, QStringLiteral("Diferenca custo / venda")}, {75, fmtFolha("%6.2n", c0.diferenca)}});
    linha({{1, tracos}});
    motor.LinhaAtual += 1;
    linha({{15, QStringLiteral("FORMACAO DA MARGEM DE CONTRIBUICAO")}});
    ++motor.LinhaAtual;

    // `material` already includes the density or the pieces per plate, so it can differ from the
    // subtotal printed above.
    const CascataMargem c = CalculaCascata(l, venda, material, servicos, familiaFicha || familiaFormula);
    auto pct = [&](Moeda v) { return fmtFolha("%5.2n", v) + QLatin1Char('%'); };
    // `venda` is the price times the pieces per plate, so it can differ from "Preco negociado":
    // 2.00 with 50 pieces prints 100.00 here. The 100.00 needs six characters and starts at column
    // 62; the others take five from 63, so every percent sign falls in column 68.
    linha({{1, QStringLiteral("Preco de venda")}, {62, fmtFolha("%6.2n", Moeda::deInteiro(100)) + QLatin1Char('%')}, {71, fmtFolha("%10.2n", venda)}});
    linha({{1, QStringLiteral("Materia prima")}, {63, pct(c.materiaPrima.percentual)}, {71, fmtFolha("%10.2n", material)}});
    // Only these installations have services split from the cost; elsewhere the amount was never
    // filled.
    if (instalacoes::PrecoServicosNivel90.contains(inst))
        linha({{1, QStringLiteral("Servicos")}, {63, pct(c.servicos.percentual)}, {71, fmtFolha("%10.2n", servicos)}});
    const std::pair<const char*, const ValorPercentual*> partes[] = {{"Icms sobre preco de venda", &c.icms},
                                                                      {"Impostos federais sobre venda", &c.federais},
                                                                      {"Comissao representante", &c.comissao},
                                                                      {"Lucro desejado", &c.lucro},
                                                                      {"Margem de contribuicao", &c.margem}};
    for (const auto& [texto, v] : partes)
        linha({{1, QString::fromLatin1(texto)}, {63, pct(v->percentual)}, {71, fmtFolha("%10.2n", v->valor)}});

    // The warning does not stop anything: 14.99 warns and is still stored, while exactly 15 gives
    // no warning. The update needs a formula that was found, and it runs before the page is
    // output, so it does not depend on the printing.
    if (instalacoes::PrecoMargemMinimaFormula.contains(inst) && formula) {
        if (c.margem.percentual < Moeda::deInteiro(15))
            dialogos().mostra(QStringLiteral("Margem de contribuição menor que 15%."));
        b.executa(QStringLiteral("UPDATE Formula SET MargemContrib = ? WHERE Filial = ? AND Formula = ?"),
                  {c.margem.percentual.paraDouble(), k.filial, k.formula});
    }
    // The result is kept so that the output is closed even when the page fails.
    const bool ok = motor.ImprimePagina();
    motor.FechaSaidaImpressao();
    return ok;
}

} // namespace krav
