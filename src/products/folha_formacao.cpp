#include "products/folha_formacao.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "print/motor_impressao.h"
#include "products/formacao_impressa.h"
#include "products/instalacoes_precos.h"
#include "products/precos_cliente.h"

#include <vector>

namespace krav {

namespace {

struct ItemFolha {
    int codigo = 0;
    QString nome, referencia, unidade, nivel1;
    Moeda ultimoCusto, quantidade, custo;
};

Moeda moedaDe(const LinhaConsulta& r, int i) { return r.nulo(i) ? Moeda() : Moeda::deDouble(r.real(i)); }

QString fmt(const char* padrao, Moeda v) { return Format(QString::fromLatin1(padrao), {v}); }

} // namespace

bool ImprimeFolhaFormacao(MotorImpressao& motor, PrecoClienteLogica& logica, const ChavePreco& k)
{
    const int inst = contexto().FatModNf;
    motor.ModoImpressao = QLatin1Char('T');
    motor.SelecionaTipoImpressao();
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
    const auto lida = LePrecoCliente(b, k);
    const LinhaPrecoCliente l = lida.value_or(LinhaPrecoCliente{});
    const ProdutoPreco p = LeProdutoPreco(b, k.filial, k.codReduz);
    const auto formula = LeFormula(b, k.filial, k.formula);
    const auto ficha = LeFicha(b, k.filial, k.codReduz);
    const bool familiaFicha = instalacoes::PrecoFamiliaFichaImpressao.contains(inst);
    const bool familiaFormula = instalacoes::PrecoFamiliaFormula.contains(inst);
    const bool porDescricao = instalacoes::PrecoFolhaPelaDescricao.contains(inst);

    // The items of the sheet or of the formula with their components, by one read.
    std::vector<ItemFolha> itens;
    Moeda custo, servicos;
    auto leItens = [&](const QString& sql, const QVariantList& valores, bool porParte) {
        ConsultaLinhas(b, sql, valores, [&](const LinhaConsulta& r) {
            ItemFolha i{int(r.inteiro(0)), r.texto(1), r.texto(2), r.texto(3), r.texto(4), moedaDe(r, 5), moedaDe(r, 6), {}};
            if (porParte)
                i.quantidade = formula->qtdTotal == Moeda() ? Moeda() : i.quantidade / formula->qtdTotal;
            i.custo = i.ultimoCusto * i.quantidade;
            if (instalacoes::PrecoServicosNivel90.contains(inst) && i.nivel1 == QLatin1String("90"))
                servicos += i.custo;
            else
                custo += i.custo;
            itens.push_back(i);
        });
    };
    const QString componente = QStringLiteral("SELECT I.Componente, E.NOME1, E.REFERENCIA, E.UNID_PAD, E.Nivel1, E.ULTIMOCUST, "
                                              "I.Quantidade FROM %1 I LEFT JOIN Estproma E ON E.Filial = I.Filial AND "
                                              "E.Cod_Reduz = I.Componente WHERE %2 ORDER BY %3");
    if (familiaFicha && ficha) {
        b.garanteTabela(QStringLiteral("Fichatit"));
        leItens(componente.arg(QStringLiteral("Fichatit"), QStringLiteral("I.Filial = ? AND I.Cod_Reduz = ? AND I.COMPLFICHA = ?"),
                               QStringLiteral("I.Sequencia")),
                {k.filial, k.codReduz, ficha->complFicha}, false);
    } else if (familiaFormula && formula) {
        leItens(componente.arg(QStringLiteral("Formulai"), QStringLiteral("I.Filial = ? AND I.Formula = ?"), QStringLiteral("I.OrdComp")),
                {k.filial, k.formula}, true);
    } else if (instalacoes::PrecoFichaOuUltimoCusto.contains(inst)) {
        custo = p.ultimoCusto;
    }
    const Moeda perda = p.lista[9] > Moeda() ? ArredondaAbnt(4, p.lista[9] / 100 * custo) : Moeda();
    const Moeda indice = p.lista[10] > Moeda() ? ArredondaAbnt(4, p.lista[10] / 100 * custo) : Moeda();

    // The suggestion as the save stored it.
    Moeda sugerido, diferenca;
    const QString sqlSugerido = familiaFicha && ficha
                                    ? QStringLiteral("SELECT PrecoSugerido, PercDifPreco FROM Fichatec WHERE Filial = ? AND Cod_Reduz = ? AND COMPLFICHA = ?")
                                : familiaFicha ? QStringLiteral("SELECT PER_COMIS9, PER_COMIS10 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?")
                                               : QStringLiteral("SELECT PrecoSugerido, PercDifPreco FROM Formula WHERE Filial = ? AND Formula = ?");
    const QVariantList chaveSugerido = familiaFicha && ficha ? QVariantList{k.filial, k.codReduz, ficha->complFicha}
                                       : familiaFicha        ? QVariantList{k.filial, k.codReduz}
                                                             : QVariantList{k.filial, k.formula};
    ConsultaLinhas(b, sqlSugerido, chaveSugerido, [&](const LinhaConsulta& r) {
        sugerido = moedaDe(r, 0);
        diferenca = moedaDe(r, 1);
    });
    if (instalacoes::PrecoSugeridoPorLista6.contains(inst))
        sugerido = sugerido > Moeda() && p.lista[6] > Moeda() ? sugerido / p.lista[6] : Moeda();

    const bool porLitro = instalacoes::PrecoPorLitro.contains(inst) && l.unidPreco.compare(QLatin1String("LT"), Qt::CaseInsensitive) == 0;
    const Moeda densidade = formula ? formula->densidade : Moeda();
    const Moeda pecas = inst == 172 && ficha ? ficha->pecasPorPlaca : Moeda::deInteiro(1);
    const Moeda venda = l.preco.value_or(Moeda()) * pecas;
    const Moeda material = porLitro ? custo * densidade : custo * pecas;

    motor.NovaPaginaRelatorio(QStringLiteral("FORMACAO DE PRECO DE VENDA"),
                              porDescricao ? QStringLiteral("DESCRICAO: ") + p.nome : QStringLiteral("REFERENCIA: ") + p.referencia);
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
    for (const ItemFolha& i : itens)
        linha({{1, QString::asprintf("%6.6d", i.codigo)},
               {8, porDescricao || familiaFormula ? i.nome.left(35) : i.referencia},
               {45, i.unidade},
               {50, fmt("%8.2n", i.ultimoCusto)},
               {60, fmt("%10.4n", i.quantidade)},
               {71, fmt("%10.4n", i.custo)}});
    linha({{8, QStringLiteral("Sub total:")}, {71, fmt("%10.4n", custo)}});
    if (porLitro)
        linha({{8, QStringLiteral("Sub total em LT:")}, {71, fmt("%10.4n", custo * densidade)}});
    linha({{8, QStringLiteral("Perda ") + fmt("%5.2n", p.lista[9])}, {71, fmt("%10.4n", perda)}});
    linha({{8, QStringLiteral("Indice ") + fmt("%5.2n", p.lista[10])}, {71, fmt("%10.4n", indice)}});
    linha({{8, QStringLiteral("Preco sugerido")}, {71, fmt("%10.4n", sugerido)}});
    linha({{8, QStringLiteral("Preco negociado")}, {71, fmt("%10.4n", l.preco.value_or(Moeda()))}});
    linha({{8, QStringLiteral("Diferenca custo / venda")}, {75, fmt("%6.2n", diferenca)}});
    linha({{1, tracos}});
    motor.LinhaAtual += 1;
    linha({{15, QStringLiteral("FORMACAO DA MARGEM DE CONTRIBUICAO")}});
    ++motor.LinhaAtual;

    const CascataMargem c = CalculaCascata(l, venda, material, servicos, familiaFicha || familiaFormula);
    auto pct = [&](Moeda v) { return fmt("%5.2n", v) + QLatin1Char('%'); };
    linha({{1, QStringLiteral("Preco de venda")}, {62, fmt("%6.2n", Moeda::deInteiro(100)) + QLatin1Char('%')}, {71, fmt("%10.2n", venda)}});
    linha({{1, QStringLiteral("Materia prima")}, {63, pct(c.materiaPrima.percentual)}, {71, fmt("%10.2n", material)}});
    if (instalacoes::PrecoServicosNivel90.contains(inst))
        linha({{1, QStringLiteral("Servicos")}, {63, pct(c.servicos.percentual)}, {71, fmt("%10.2n", servicos)}});
    const std::pair<const char*, const ValorPercentual*> partes[] = {{"Icms sobre preco de venda", &c.icms},
                                                                      {"Impostos federais sobre venda", &c.federais},
                                                                      {"Comissao representante", &c.comissao},
                                                                      {"Lucro desejado", &c.lucro},
                                                                      {"Margem de contribuicao", &c.margem}};
    for (const auto& [texto, v] : partes)
        linha({{1, QString::fromLatin1(texto)}, {63, pct(v->percentual)}, {71, fmt("%10.2n", v->valor)}});

    if (instalacoes::PrecoMargemMinimaFormula.contains(inst) && formula) {
        if (c.margem.percentual < Moeda::deInteiro(15))
            dialogos().mostra(QStringLiteral("Margem de contribuição menor que 15%."));
        b.executa(QStringLiteral("UPDATE Formula SET MargemContrib = ? WHERE Filial = ? AND Formula = ?"),
                  {c.margem.percentual.paraDouble(), k.filial, k.formula});
    }
    const bool ok = motor.ImprimePagina();
    motor.FechaSaidaImpressao();
    return ok;
}

} // namespace krav
