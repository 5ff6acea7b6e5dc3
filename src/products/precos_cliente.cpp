#include "products/precos_cliente.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/dialeto.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/sessao.h"
#include "products/instalacoes_precos.h"
#include "products/tabelas_precos.h"
#include "services/registro.h"
#include "services/senhas.h"
#include "services/falha_gravacao.h"
#include "print/selecao_multipla.h"
#include "ui/TFoSelecaoMultipla.h"

#include <QLineEdit>

namespace krav {

namespace {

const Moeda Cem = Moeda::deInteiro(100);

// Takes hundredths of a percent; `deUnidades` counts ten-thousandths, so pct(650) is 650 * 100 =
// 65000 units, or 6.5.
Moeda pct(qint64 centesimos) { return Moeda::deUnidades(centesimos * 100); }


/// Key texts are never NULL: an empty formula is ''.
QString chave(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

QString f2(Moeda v) { return Format(QStringLiteral("%10.2n"), {v}); }
QString f4(Moeda v) { return Format(QStringLiteral("%10.4n"), {v}); }

} // namespace

// ---- pure rules -----------------------------------------------------------------

PadroesPreco PadroesNovoPreco(int fatModNf, Moeda percIcmsSimples, const QString& cgcFilial, const QString& cnpjAlternativo)
{
    // Starts from common values and lets an installation replace some of them or the whole set.
    // `margemContr` stays empty except for installation 8, so other new rows have no contribution
    // margin until one is worked out.
    PadroesPreco p{pct(1000), pct(1700), pct(650), pct(500), std::nullopt};
    switch (fatModNf) {
    case 188: p.icms = Moeda(); break;
    case 8: p = {pct(700), Moeda(), pct(1215), pct(100), pct(2500)}; break;
    case 102: p.mp135 = pct(935); p.perComis1 = pct(100); break;
    case 191: {
        // An empty alternative matches no branch, not even one whose own CGC is empty. A match
        // changes 8.16 to 6.67; the ICMS is the branch's own percentage either way.
        const bool alternativo = !cnpjAlternativo.isEmpty() && cgcFilial == cnpjAlternativo;
        p = {pct(1000), percIcmsSimples, alternativo ? pct(667) : pct(816), Moeda(), std::nullopt};
        break;
    }
    default: break;
    }
    return p;
}

Moeda Participacao(Moeda parte, Moeda todo)
{
    // A whole of zero or less gives a share of 0 instead of a division; 25 out of 200 gives 12.5.
    if (todo <= Moeda())
        return Moeda();
    return parte / todo * Cem;
}

// Gives nothing when the installation does not recalculate, the price is missing or zero, or the
// cost source is incomplete; the caller then leaves the screen as it is. Otherwise the margin is
// what remains of 100 after the cost share and the row's percentages.
std::optional<MargemTela> MargemContribuicaoTela(int fatModNf, const LinhaPrecoCliente& l,
                                                  const std::optional<FormulaPreco>& formula,
                                                  const std::optional<FichaPreco>& ficha)
{
    if (!instalacoes::PrecoRecalculaMargem.contains(fatModNf) || !l.preco || *l.preco == Moeda())
        return std::nullopt;
    const Moeda preco = *l.preco;
    MargemTela r;
    Moeda participacao;
    if (instalacoes::PrecoFamiliaFicha.contains(fatModNf)) {
        if (!ficha || ficha->ultimoCusto == Moeda() || ficha->pecasPorPlaca == Moeda())
            return std::nullopt;
        const Moeda precoPlaca = preco * ficha->pecasPorPlaca;
        // The pieces per plate stand on both sides of the division. At price 2, last cost 0.50 and
        // 10 pieces, the plate is worth 20 and the share is 100 * 0.50 * 10 / 20 = 25.
        participacao = Cem * ficha->ultimoCusto * ficha->pecasPorPlaca / precoPlaca;
        r.info4 = f2(ficha->pecasPorPlaca);
        r.info5 = f4(precoPlaca);
    } else {
        // A formula without a batch quantity has no unit cost to share.
        if (!formula || formula->qtdTotal == Moeda())
            return std::nullopt;
        // `ultimoCusto` covers the whole batch: 300 for a quantity of 100 is 3 a unit, or 25
        // percent of a price of 12. `info4` stays empty on this path.
        participacao = Cem * formula->ultimoCusto / formula->qtdTotal / preco;
        r.info5 = f4(preco);
    }
    // The share is rounded to two places before it is subtracted. With a share of 25, margin 10,
    // ICMS 17, MP135 6.5 and commission 5, the result is 100 - 63.5 = 36.5.
    participacao = ArredondaAbnt(2, participacao);
    r.margemContr = Cem - (l.margem + participacao + l.icms + l.mp135 + l.perComis1);
    return r;
}

// Raises a unit cost by two percentages, measures how far the row's price lies from the result,
// and names the table where the suggestion belongs. The installation decides whether the cost
// comes from Fichatec, the product or the formula.
std::optional<PrecoSugeridoCalculado> CalculaPrecoSugerido(int fatModNf, const LinhaPrecoCliente& l, const ProdutoPreco& p,
                                                          const std::optional<FormulaPreco>& formula,
                                                          const std::optional<FichaPreco>& ficha)
{
    if (!instalacoes::PrecoSugerido.contains(fatModNf))
        return std::nullopt;
    PrecoSugeridoCalculado r;
    // Two costs are followed here: `r.custo` is per unit while the suggestion is formed, and
    // `informado` replaces it at the end. They differ for a formula, where the batch cost is the
    // one reported.
    Moeda informado;
    if (instalacoes::PrecoFamiliaFicha.contains(fatModNf)) {
        if (ficha) {
            // A Fichatec row without a cost ends the calculation: the product's last cost stands
            // in for a missing row, not for an incomplete one.
            if (ficha->ultimoCusto == Moeda() || (fatModNf == 172 && ficha->pecasPorPlaca == Moeda()))
                return std::nullopt;
            r.custo = ficha->ultimoCusto;
            r.destino = DestinoSugerido::Ficha;
        } else if (instalacoes::PrecoFichaOuUltimoCusto.contains(fatModNf)) {
            r.custo = p.ultimoCusto;
            r.destino = DestinoSugerido::Produto;
        } else {
            return std::nullopt;
        }
        informado = r.custo;
    } else {
        if (!formula || formula->qtdTotal == Moeda())
            return std::nullopt;
        r.custo = formula->ultimoCusto / formula->qtdTotal;
        r.destino = DestinoSugerido::Formula;
        informado = formula->ultimoCusto;
    }
    if (r.custo == Moeda())
        return std::nullopt;
    // Both percentages apply to the cost, not one on top of the other, and those of zero or less
    // are skipped. Cost 3 with `lista[9]` 20 and `lista[10]` 5 gives 3 + 0.60 + 0.15 = 3.75.
    r.sugerido = r.custo;
    if (p.lista[9] > Moeda())
        r.sugerido += r.custo * p.lista[9] / 100;
    if (p.lista[10] > Moeda())
        r.sugerido += r.custo * p.lista[10] / 100;
    // A price of 4.50 against 3.75 gives 20. A missing price counts as 0 and gives -100; `percDif`
    // stays empty when the suggestion is not positive.
    if (r.sugerido > Moeda())
        r.percDif = ArredondaAbnt(2, (l.preco.value_or(Moeda()) - r.sugerido) / r.sugerido * Cem);
    r.custo = informado;
    return r;
}

Moeda CustoUnitarioFormula(const std::vector<ItemFormula>& itens, Moeda qtdTotal)
{
    Moeda custo;
    if (qtdTotal == Moeda())
        return custo;
    // Weights a component's cost by its part of the batch: costs 10 and 4 with quantities 30 and
    // 70 in a total of 100 give 3 + 2.80 = 5.80. The total is passed in, not summed from the
    // items, so the weights need not add up to 1.
    for (const ItemFormula& i : itens)
        custo += i.ultimoCusto * (i.quantidade / qtdTotal);
    return custo;
}

// Unit cost 5.80 at price 20 is a share of 29; with ICMS 17, MP135 6.5, commission 5 and margin 10
// the result is 32.5. Without a positive price the share is 0 and the percentages alone are
// subtracted.
Moeda MargemFormula(const LinhaPrecoCliente& l, Moeda custoUnitario)
{
    const Moeda preco = l.preco.value_or(Moeda());
    const Moeda participacao = preco > Moeda() ? custoUnitario / preco * Cem : Moeda();
    return Cem - participacao - l.icms - l.mp135 - l.perComis1 - l.margem;
}

Moeda MargemCustoLiquido(const LinhaPrecoCliente& l, Moeda ultimoCusto)
{
    const Moeda preco = l.preco.value_or(Moeda());
    // 9075 units are 0.9075, a factor on the cost. Cost 10 at price 20 gives 45.375, and with ICMS
    // 17, MP135 6.5 and commission 5 the margin is 23.125. The fixed 3 is subtracted where the
    // other rules use the row's `margem`, which is not read here.
    const Moeda participacao = preco == Moeda() ? Moeda() : Cem * ultimoCusto * Moeda::deUnidades(9075) / preco;
    return Cem - (participacao + Moeda::deInteiro(3) + l.icms + l.mp135 + l.perComis1);
}

// ---- reads ----------------------------------------------------------------------

ProdutoPreco LeProdutoPreco(Banco& b, int filial, int codReduz)
{
    registraTabelasPrecos();
    b.garanteTabela(QStringLiteral("Estproma"));
    ProdutoPreco p;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT LISTA1, LISTA2, LISTA3, LISTA4, LISTA5, LISTA6, LISTA7, LISTA8, LISTA9, LISTA10, "
                                  "ULTIMOCUST, SUBST_TRIB, NOME1, REFERENCIA FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                   {filial, codReduz}, [&](const LinhaConsulta& r) {
                       // `existe` is set when a row arrives, so a caller can tell a missing
                       // product from one whose prices are zero. List n sits in result column n -
                       // 1.
                       p.existe = true;
                       for (int n = 1; n <= 10; ++n)
                           p.lista[n] = r.moeda(n - 1);
                       p.ultimoCusto = r.moeda(10);
                       p.substTrib = r.texto(11);
                       p.nome = r.texto(12);
                       p.referencia = r.texto(13);
                   });
    return p;
}

std::optional<FormulaPreco> LeFormula(Banco& b, int filial, const QString& formula)
{
    registraTabelasPrecos();
    b.garanteTabela(QStringLiteral("Formula"));
    std::optional<FormulaPreco> f;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT UltimoCusto, QtdTotal, UltimoCust, Densidade, Cod_Reduz, COR FROM Formula "
                                  "WHERE Filial = ? AND Formula = ?"),
                   {filial, chave(formula)}, [&](const LinhaConsulta& r) {
                       // The braces follow the order of the SELECT, where UltimoCusto and
                       // UltimoCust are two different columns: the first is divided by `qtdTotal`
                       // for a unit cost, the second feeds the information boxes. Swapping them
                       // would still compile.
                       f = FormulaPreco{r.moeda(0), r.moeda(1), r.moeda(2), r.moeda(3), int(r.inteiro(4)), r.texto(5)};
                   });
    return f;
}

// Where a product has several rows, the one with the lowest COMPLFICHA is taken. That value is
// returned with the figures so that the suggested price goes back to the same row.
std::optional<FichaPreco> LeFicha(Banco& b, int filial, int codReduz)
{
    registraTabelasPrecos();
    b.garanteTabela(QStringLiteral("Fichatec"));
    std::optional<FichaPreco> f;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT UltimoCusto, PecasPorPlaca, COMPLFICHA FROM Fichatec WHERE Filial = ? AND Cod_Reduz = ? "
                                  "ORDER BY COMPLFICHA LIMIT 1"),
                   {filial, codReduz}, [&](const LinhaConsulta& r) {
                       f = FichaPreco{r.moeda(0), r.moeda(1), r.texto(2)};
                   });
    return f;
}

namespace {

const QString CamposPreco = CamposPrecoCliente();

} // namespace

// The order is a contract: `LinhaPrecoDe` reads the 17 columns by position and `escreve` binds its
// values in the same sequence. A prefix such as "P." goes before each name, for joined queries.
QString CamposPrecoCliente(const QString& prefixo)
{
    QStringList campos;
    for (const char* c : {"Filial", "Cod_Clifor", "Cod_Reduz", "Formula", "PRECO", "Data_Dolar", "Observacao", "UnidPreco", "Lista",
                          "Per_Comis1", "QtdMinima", "Margem", "Icms", "MP135", "MargemContr", "DataManutencao", "DataCad"})
        campos << prefixo + QLatin1String(c);
    return campos.join(QStringLiteral(", "));
}

LinhaPrecoCliente LinhaPrecoDe(const LinhaConsulta& r)
{
    LinhaPrecoCliente l;
    l.chave = {int(r.inteiro(0)), int(r.inteiro(1)), int(r.inteiro(2)), r.texto(3)};
    // NULL stays an empty price, because `Gravar` refuses an empty price but accepts 0.
    if (!r.nulo(4))
        l.preco = r.moeda(4);
    l.dataDolar = r.data(5);
    l.observacao = r.texto(6);
    l.unidPreco = r.texto(7);
    l.lista = r.texto(8);
    l.perComis1 = r.moeda(9);
    l.qtdMinima = r.moeda(10);
    l.margem = r.moeda(11);
    l.icms = r.moeda(12);
    l.mp135 = r.moeda(13);
    if (!r.nulo(14))
        l.margemContr = r.moeda(14);
    l.dataManutencao = r.data(15);
    l.dataCad = r.data(16);
    return l;
}

std::optional<LinhaPrecoCliente> LePrecoCliente(Banco& b, const ChavePreco& k)
{
    registraTabelasPrecos();
    b.garanteTabela(QStringLiteral("Precocli"));
    std::optional<LinhaPrecoCliente> l;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT %1 FROM Precocli WHERE Filial = ? AND Cod_Clifor = ? AND Cod_Reduz = ? AND Formula = ?")
                       .arg(CamposPreco),
                   {k.filial, k.codClifor, k.codReduz, chave(k.formula)}, [&](const LinhaConsulta& r) { l = LinhaPrecoDe(r); });
    return l;
}

// Left joins keep a price whose product or formula is missing, except when `contem` is given: a
// missing product has no name to match. The commission returned is the product's, not the price
// row's own.
std::vector<LinhaGradePreco> ConsultaPrecosCliente(Banco& b, int filial, int codClifor, int fatModNf, const QString& contem)
{
    registraTabelasPrecos();
    for (const char* t : {"Precocli", "Estproma", "Formula"})
        b.garanteTabela(QString::fromLatin1(t));
    QString sql = QStringLiteral("SELECT P.Filial, P.Cod_Clifor, P.Cod_Reduz, P.Formula, E.Nome1, P.PRECO, P.UnidPreco, F.COR, "
                                 "E.PER_COMIS1, P.DataCad, P.DataManutencao FROM Precocli P "
                                 "LEFT JOIN Estproma E ON E.Filial = P.Filial AND E.Cod_Reduz = P.Cod_Reduz "
                                 "LEFT JOIN Formula F ON F.Filial = P.Filial AND F.Formula = P.Formula "
                                 "WHERE P.Filial = ? AND P.Cod_Clifor = ?");
    QVariantList valores{filial, codClifor};
    if (!contem.isEmpty()) {
        // Literal and case-sensitive on both engines (SQLite's LIKE would
        // fold ASCII case).
        sql += QStringLiteral(" AND ") + dialeto::contem(b, QStringLiteral("E.Nome1"), QStringLiteral("?"));
        valores << b.paraMotor(contem);
    }
    sql += instalacoes::PrecoGradePorFormula.contains(fatModNf) ? QStringLiteral(" ORDER BY P.Formula, E.Nome1, P.Cod_Reduz")
                                                                 : QStringLiteral(" ORDER BY E.Nome1, P.Formula, P.Cod_Reduz");
    std::vector<LinhaGradePreco> linhas;
    ConsultaLinhas(b, sql, valores, [&](const LinhaConsulta& r) {
        LinhaGradePreco l;
        l.chave = {int(r.inteiro(0)), int(r.inteiro(1)), int(r.inteiro(2)), r.texto(3)};
        l.nome1 = r.texto(4);
        l.preco = r.moeda(5);
        l.unidPreco = r.texto(6);
        l.cor = r.texto(7);
        l.comis = r.moeda(8);
        l.dataCad = r.data(9);
        l.dataManutencao = r.data(10);
        linhas.push_back(l);
    });
    return linhas;
}

// ---- the screen's logic -----------------------------------------------------------

PrecoClienteLogica::PrecoClienteLogica() : senha(AutorizaSenhaFuncao), b_(bancoEmpresa()), fatModNf_(contexto().FatModNf)
{
    registraTabelasPrecos();
    for (const char* t : {"Precocli", "Estproma", "Formula", "Formulai", "Fichatec", "Aliqbase", "Filial"})
        b_.garanteTabela(QString::fromLatin1(t));
}

PrecoClienteLogica::~PrecoClienteLogica()
{
    // Lets go of the row held for editing when the object is destroyed without a save or a cancel.
    if (trava_.Active())
        trava_.Cancel();
}

void PrecoClienteLogica::Incluir(int codClifor)
{
    informacoes.fill(QStringLiteral("0"));
    linha = LinhaPrecoCliente{};
    linha.dataCad = linha.dataManutencao = QDate::currentDate();
    linha.chave.filial = contexto().FilialAtual;
    linha.chave.codClifor = codClifor;
    Moeda percIcmsSimples;
    QString cgc;
    b_.garanteTabela(QStringLiteral("Filial"));
    ConsultaLinhas(b_, QStringLiteral("SELECT PercIcmsSimples, CGC FROM Filial WHERE Filial = ?"), {linha.chave.filial},
                   [&](const LinhaConsulta& r) {
                       percIcmsSimples = r.moeda(0);
                       cgc = r.texto(1);
                   });
    const PadroesPreco p =
        PadroesNovoPreco(fatModNf_, percIcmsSimples, cgc, qEnvironmentVariable("KRAV_CNPJ_PRECO_ALTERNATIVO").trimmed());
    linha.margem = p.margem;
    linha.icms = p.icms;
    linha.mp135 = p.mp135;
    linha.perComis1 = p.perComis1;
    linha.margemContr = p.margemContr;
    modo_ = 'I';
}

// Takes permission first, then the lock, then the values. The false returns all come before
// `linha` and `modo_` are changed, so a refused call leaves the earlier state.
bool PrecoClienteLogica::Alterar(const ChavePreco& k, bool pelaImpressao)
{
    if (!pelaImpressao && !senha(142))
        return false;
    if (!trava_.Active())
        trava_.Open();
    if (!trava_.Locate(QStringLiteral("Filial;Cod_Clifor;Cod_Reduz;Formula"), {k.filial, k.codClifor, k.codReduz, chave(k.formula)}))
        return false;
    if (!TravaRegistro(trava_))
        return false;
    // Read after the lock is held, so the values loaded are the ones being protected. If the row
    // has gone meanwhile, the lock is given back.
    const auto lida = LePrecoCliente(b_, k);
    if (!lida) {
        trava_.Cancel();
        return false;
    }
    linha = *lida;
    // Here a zero margin is replaced with the product's list 2, the value `EscolheProduto` also
    // takes for these installations.
    if (instalacoes::PrecoMargemDivisor.contains(fatModNf_) && linha.margem == Moeda())
        linha.margem = LeProdutoPreco(b_, k.filial, k.codReduz).lista[2];
    // Set before the two calls below, since `AtualizaPrecoSugerido` does nothing while the mode is
    // blank. The result of `SaidaFormula` is not tested: a row with an unknown formula gives its
    // message and still opens.
    modo_ = 'A';
    SaidaFormula();
    AtualizaPrecoSugerido();
    return true;
}

// The flag decides what the product brings along: with `pelaPesquisa` the price comes from list 1,
// without it the margin may come from list 2. The searches in this class pass false, so they leave
// a typed price alone.
void PrecoClienteLogica::EscolheProduto(int codReduz, bool pelaPesquisa)
{
    linha.chave.codReduz = codReduz;
    const ProdutoPreco p = LeProdutoPreco(b_, linha.chave.filial, codReduz);
    if (pelaPesquisa)
        linha.preco = p.lista[1];
    if (instalacoes::PrecoMargemDivisor.contains(fatModNf_) && !pelaPesquisa)
        linha.margem = p.lista[2];
    if (instalacoes::PrecoCustoLiquido.contains(fatModNf_)) {
        if (p.substTrib == QLatin1String("S")) {
            linha.icms = Moeda();
        } else {
            b_.garanteTabela(QStringLiteral("Aliqbase"));
            // COALESCE separates two cases: a row with a NULL rate gives 0, while no row for
            // region 1 gives 17.
            const QVariant aliq = ConsultaValor(b_,
                                                QStringLiteral("SELECT COALESCE(ALIQCUPOM, 0) FROM Aliqbase WHERE Filial = ? AND "
                                                               "Cod_Reduz = ? AND REGIAOFISC = '1'"),
                                                {linha.chave.filial, codReduz});
            linha.icms = aliq.isValid() ? Moeda::deDouble(aliq.toDouble()) : pct(1700);
        }
    }
}

void PrecoClienteLogica::EscolheLista(const QString& lista)
{
    linha.lista = lista;
    // Text that is not a number reads as 0 and fails the range. "3" copies the product's list 3
    // into the price; "7" or "03" is kept as the list code but leaves the price as it was.
    const int n = lista.toInt();
    if (lista.size() == 1 && n >= 1 && n <= 6)
        linha.preco = LeProdutoPreco(b_, linha.chave.filial, linha.chave.codReduz).lista[n];
}

std::vector<std::pair<QString, QString>> ListasDoLookup(Banco& b, int filial)
{
    b.garanteTabela(QStringLiteral("NomLista"));
    std::vector<std::pair<QString, QString>> r;
    ConsultaLinhas(b, QStringLiteral("SELECT Lista, Descricao FROM NomLista WHERE Filial = ? ORDER BY Lista"), {filial},
                   [&](const LinhaConsulta& l) { r.emplace_back(l.texto(0).trimmed(), l.texto(1).trimmed()); });
    return r;
}

namespace {

/// The whole-number code picked in a one-choice list; nothing when none was.
std::optional<int> codigoEscolhido(Banco& b, const PedidoSelecaoMultipla& p)
{
    QLineEdit escolha;
    bool ok = false;
    // An empty result and text that is not one whole number, such as "12,15", both fail the
    // conversion and count as no choice.
    const int codigo = PesquisaSelecaoMultipla(&b, p, &escolha).value_or(QString()).trimmed().toInt(&ok);
    return ok ? std::optional<int>(codigo) : std::nullopt;
}

} // namespace

std::vector<std::pair<QString, QString>> FormulasDoLookup(Banco& b, int filial, int codReduz)
{
    b.garanteTabela(QStringLiteral("Formula"));
    std::vector<std::pair<QString, QString>> r;
    ConsultaLinhas(b, QStringLiteral("SELECT Formula, COR FROM Formula WHERE Filial = ? AND Cod_Reduz = ? ORDER BY Formula"),
                   {filial, codReduz}, [&](const LinhaConsulta& l) { r.emplace_back(l.texto(0).trimmed(), l.texto(1).trimmed()); });
    return r;
}

bool PrecoClienteLogica::PesquisaProduto()
{
    if (modo_ != 'I')
        return false;
    b_.garanteTabela(QStringLiteral("Estproma"));
    PedidoSelecaoMultipla p = pedidoCodigoDescricao(b_, QStringLiteral("Estproma"), QStringLiteral("Cod_Reduz"), QStringLiteral("NOME1"));
    p.wherePart = QStringLiteral(" Where %1 = :Filial and %2 = '1'")
                      .arg(b_.nomeSql(QStringLiteral("Filial")), b_.nomeSql(QStringLiteral("SITUACAO")));
    p.orderPart = QStringLiteral("Order by ") + p.colunaDescricao;
    p.parametros[QStringLiteral("Filial")] = linha.chave.filial;
    const std::optional<int> codigo = codigoEscolhido(b_, p);
    if (!codigo)
        return false;
    EscolheProduto(*codigo, false);
    return true;
}

bool PrecoClienteLogica::EscolheFormula(const QString& formula)
{
    // The formula is kept even when the check fails; the return value is what tells the caller
    // that it needs correcting.
    linha.chave.formula = formula.trimmed();
    return SaidaFormula();
}

bool PrecoClienteLogica::PesquisaCliente()
{
    if (modo_ != 'I')
        return false;
    b_.garanteTabela(QStringLiteral("Clifor"));
    PedidoSelecaoMultipla p = pedidoCodigoDescricao(b_, QStringLiteral("Clifor"), QStringLiteral("Cod_Clifor"), QStringLiteral("NOME"));
    p.wherePart = QStringLiteral(" Where %1 = :Filial and %2 < 950000")
                      .arg(b_.nomeSql(QStringLiteral("Filial")), b_.nomeSql(QStringLiteral("Cod_Clifor")));
    p.parametros[QStringLiteral("Filial")] = linha.chave.filial;
    const std::optional<int> codigo = codigoEscolhido(b_, p);
    if (!codigo)
        return false;
    linha.chave.codClifor = *codigo;
    return true;
}

// Unlike the product and customer searches, this one does not ask for a new row, and `escreve` is
// prepared for a changed formula in the key. The formula brings its product along when one is
// recorded for it.
bool PrecoClienteLogica::PesquisaFormula()
{
    PedidoSelecaoMultipla p;
    p.selectPart = QStringLiteral(" SELECT Formula as Codigo, COR as Descricao, Cod_Reduz FROM Formula ");
    p.wherePart = QStringLiteral(" Where Filial = :Filial");
    p.parametros[QStringLiteral("Filial")] = linha.chave.filial;
    p.colunaCodigo = QStringLiteral("Formula");
    p.colunaDescricao = QStringLiteral("COR");
    p.aspas = QStringLiteral("'");
    p.maximo = 1;
    b_.garanteTabela(QStringLiteral("Formula"));
    QLineEdit escolha;
    escolha.setText(linha.chave.formula);
    const std::optional<QString> r = PesquisaSelecaoMultipla(&b_, p, &escolha);
    QString formula = r.value_or(QString()).trimmed();
    // The result keeps the quotes of a text key.
    if (formula.size() >= 2 && formula.startsWith(QLatin1Char('\'')) && formula.endsWith(QLatin1Char('\'')))
        formula = formula.mid(1, formula.size() - 2);
    if (formula.isEmpty())
        return false;
    const QVariant produto = ConsultaValor(b_, QStringLiteral("SELECT Cod_Reduz FROM Formula WHERE Filial = ? AND Formula = ?"),
                                           {linha.chave.filial, formula});
    linha.chave.formula = formula;
    if (produto.isValid() && !produto.isNull())
        EscolheProduto(produto.toInt(), false);
    return true;
}

bool PrecoClienteLogica::SaidaFormula()
{
    // An empty formula is valid and leaves the margin and the information boxes untouched.
    if (linha.chave.formula.isEmpty())
        return true;
    const auto f = LeFormula(b_, linha.chave.filial, linha.chave.formula);
    if (!f) {
        dialogos().mostra(QStringLiteral("Formula nao cadastrada"));
        return false;
    }
    // Runs before the boxes below are filled: both write `informacoes[4]`, and the density has to
    // be the value that stays. It also comes before the product check, so the margin is renewed
    // even when that check fails.
    RecalculaMargemContribuicao();
    if (instalacoes::PrecoFormulaDoProduto.contains(fatModNf_) && f->codReduz != linha.chave.codReduz) {
        dialogos().mostra(QStringLiteral("Formula nao pertence ao produto"));
        return false;
    }
    if (instalacoes::PrecoInformacoesDaFormula.contains(fatModNf_)) {
        informacoes[2] = f2(f->ultimoCust);
        informacoes[3] = f2(linha.margem);
        informacoes[4] = Format(QStringLiteral("%10.6n"), {f->densidade});
        // The margin works as a divisor here: cost 30 and margin 0.6 give 50, and with density 1.2
        // the second box gives 60. If either is zero, both boxes keep their earlier text.
        if (f->ultimoCust != Moeda() && linha.margem != Moeda()) {
            informacoes[0] = f2(f->ultimoCust / linha.margem);
            if (f->densidade != Moeda())
                informacoes[1] = f2(f->ultimoCust * f->densidade / linha.margem);
        }
    }
    return true;
}

// Has to run when the price field is entered: `SaidaPreco` compares with this value and restores
// it on a refusal. An empty price is remembered as 0.
void PrecoClienteLogica::EntradaPreco() { precoNaEntrada_ = linha.preco.value_or(Moeda()); }

bool PrecoClienteLogica::SaidaPreco()
{
    if (linha.preco.value_or(Moeda()) == precoNaEntrada_)
        return true;
    if (modo_ == 'A') {
        // The shared context is given the table, customer and product before `senha` is called. A
        // refusal puts the earlier price back and skips the recalculation.
        Contexto& c = contexto();
        c.TabelaLogSenha = QStringLiteral("PRECOCLI");
        c.RegistroLogSenha =
            QStringLiteral("Cliente:%1 / Produto:%2").arg(linha.chave.codClifor).arg(linha.chave.codReduz);
        c.OperacaoLogSenha.clear();
        if (!senha(147)) {
            linha.preco = precoNaEntrada_;
            return false;
        }
    }
    RecalculaMargemContribuicao();
    return true;
}

void PrecoClienteLogica::RecalculaMargemContribuicao()
{
    if (!instalacoes::PrecoRecalculaMargem.contains(fatModNf_))
        return;
    const bool ficha = instalacoes::PrecoFamiliaFicha.contains(fatModNf_);
    const auto m = MargemContribuicaoTela(
        fatModNf_, linha, ficha ? std::nullopt : LeFormula(b_, linha.chave.filial, linha.chave.formula),
        ficha ? LeFicha(b_, linha.chave.filial, linha.chave.codReduz) : std::nullopt);
    // No result leaves the margin and the boxes as they are. `info4` comes back empty for a
    // formula, and `informacoes[3]` then keeps its text.
    if (!m)
        return;
    linha.margemContr = m->margemContr;
    if (!m->info4.isEmpty())
        informacoes[3] = m->info4;
    informacoes[4] = m->info5;
}

// Writes to the database at once, outside the transaction of `Gravar`: opening a row for editing
// is enough to store a new suggestion, and `Cancelar` does not take it back.
void PrecoClienteLogica::AtualizaPrecoSugerido()
{
    // Only a loaded row: the values it is formed from must be the row's own.
    if (modo_ == ' ' || linha.chave.codReduz == 0)
        return;
    const ProdutoPreco p = LeProdutoPreco(b_, linha.chave.filial, linha.chave.codReduz);
    const auto formula = LeFormula(b_, linha.chave.filial, linha.chave.formula);
    const auto ficha = LeFicha(b_, linha.chave.filial, linha.chave.codReduz);
    const auto s = CalculaPrecoSugerido(fatModNf_, linha, p, formula, ficha);
    if (!s)
        return;
    informacoes[0] = f4(s->custo);
    informacoes[1] = f4(s->sugerido);
    // Where the suggestion is kept: table, its two fields, the row's key.
    struct Destino {
        const char *tabela, *sugerido, *dif, *onde;
        QVariantList chave;
    };
    const ChavePreco& k = linha.chave;
    // `ficha` can be read here because the Fichatec target is chosen just when such a row was
    // found. For a product, the suggestion and the difference go into PER_COMIS9 and PER_COMIS10.
    const Destino d = s->destino == DestinoSugerido::Ficha
                          ? Destino{"Fichatec", "PrecoSugerido", "PercDifPreco", "Filial = ? AND Cod_Reduz = ? AND COMPLFICHA = ?",
                                    {k.filial, k.codReduz, chave(ficha->complFicha)}}
                      : s->destino == DestinoSugerido::Produto
                          ? Destino{"Estproma", "PER_COMIS9", "PER_COMIS10", "Filial = ? AND Cod_Reduz = ?", {k.filial, k.codReduz}}
                          : Destino{"Formula", "PrecoSugerido", "PercDifPreco", "Filial = ? AND Formula = ?", {k.filial, chave(k.formula)}};
    QString sql = QStringLiteral("UPDATE %1 SET %2 = ?").arg(QLatin1String(d.tabela), QLatin1String(d.sugerido));
    QVariantList valores{s->sugerido.paraDouble()};
    // Without a difference, its column keeps the old value. The bound values follow the text:
    // suggestion, difference, then key.
    if (s->percDif) {
        sql += QStringLiteral(", %1 = ?").arg(QLatin1String(d.dif));
        valores << s->percDif->paraDouble();
    }
    b_.executa(sql + QStringLiteral(" WHERE ") + QLatin1String(d.onde), valores + d.chave);
    RecalculaMargemContribuicao();
}

namespace {

Moeda custoUnitarioDaFormula(Banco& b, const ChavePreco& k)
{
    // No formula, or one that is not found, costs 0 here, so `MargemFormula` subtracts the
    // percentages alone.
    if (k.formula.isEmpty())
        return Moeda();
    const auto f = LeFormula(b, k.filial, k.formula);
    if (!f)
        return Moeda();
    std::vector<ItemFormula> itens;
    b.garanteTabela(QStringLiteral("Formulai"));
    // One read for the items and their components' costs; a component
    // missing from the registry adds nothing.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT E.ULTIMOCUST, I.Quantidade FROM Formulai I JOIN Estproma E ON E.Filial = I.Filial "
                                  "AND E.Cod_Reduz = I.Componente WHERE I.Filial = ? AND I.Formula = ? ORDER BY I.OrdComp"),
                   {k.filial, chave(k.formula)}, [&](const LinhaConsulta& r) { itens.push_back({r.moeda(0), r.moeda(1)}); });
    return CustoUnitarioFormula(itens, f->qtdTotal);
}

} // namespace

bool PrecoClienteLogica::Gravar(bool semMargemMinima)
{
    // Customer 0 is accepted, as it marks the general price. A price of 0 passes too; an empty one
    // is refused.
    if (!linha.preco || linha.chave.codReduz == 0 || (modo_ == 'I' && linha.chave.codClifor < 0)) {
        dialogos().mostra(QStringLiteral("Verfique os seguintes campos : Código do Cliente, Código do Produto e Preço. Nenhum deles "
                                         "pode estar em branco para gravar!"));
        return false;
    }
    // A typed code must name an active product of the branch, as the
    // product list offers them; no price row for a product that is not.
    if (modo_ == 'I') {
        b_.garanteTabela(QStringLiteral("Estproma"));
        const bool ativo = ConsultaValor(b_, QStringLiteral("SELECT COUNT(*) FROM Estproma WHERE Filial = ? AND Cod_Reduz = ? AND "
                                                          "SITUACAO = '1'"),
                                         {linha.chave.filial, linha.chave.codReduz})
                               .toInt()
            > 0;
        if (!ativo) {
            dialogos().mostra(QStringLiteral("Produto não cadastrado ou inativo : %1").arg(linha.chave.codReduz));
            return false;
        }
    }
    // A margin of exactly 15 passes; below it, `senha(217)` has to agree. The margin is stored in
    // the row in both cases, replacing the one shown.
    if (instalacoes::PrecoMargemMinimaFormula.contains(fatModNf_) && !semMargemMinima) {
        const Moeda margem = MargemFormula(linha, custoUnitarioDaFormula(b_, linha.chave));
        if (margem < pct(1500)) {
            dialogos().mostra(QStringLiteral("Margem de contribuição menor que 15%."));
            if (!senha(217))
                return false;
        }
        linha.margemContr = margem;
    }
    // `escreve` may change the date and margin in `linha` as it goes, so the typed row is copied
    // to be put back after a failure.
    const LinhaPrecoCliente antes = linha;
    try {
        Transacao tr(b_);
        escreve();
        tr.confirma();
    } catch (const ErroBanco& e) {
        // Nothing of the save stays; the row is still in edit as typed.
        linha = antes;
        if (modo_ == 'A' && trava_.State() != dsEdit)
            TravaRegistro(trava_);
        dialogos().erro(dynamic_cast<const ErroChaveDuplicada*>(&e)
                            ? mensagemRegistroJaExiste(QStringLiteral("PRECOCLI"))
                            : e.mensagem());
        return false;
    }
    // The row was written by SQL, not through this table, so Cancel ends the edit without undoing
    // the save.
    if (trava_.Active() && trava_.State() == dsEdit)
        trava_.Cancel();
    modo_ = ' ';
    return true;
}

void PrecoClienteLogica::escreve()
{
    const ChavePreco& k = linha.chave;
    const bool geral = k.codClifor == 0;
    if (geral && !instalacoes::PrecoGeralNaListaEscolhida.contains(fatModNf_))
        linha.dataManutencao = QDate::currentDate();
    if (instalacoes::PrecoCustoLiquido.contains(fatModNf_))
        linha.margemContr = MargemCustoLiquido(linha, LeProdutoPreco(b_, k.filial, k.codReduz).ultimoCusto);
    auto m = [&](Moeda v) { return QVariant(v.paraDouble()); };
    // An invalid date and an empty text are written as NULL, while the formula in the key goes
    // through `chave` and is stored as ''.
    auto d = [&](const QDate& v) { return b_.paraMotor(v.isValid() ? QVariant(v) : QVariant(), TipoCampo::Date); };
    auto s = [&](const QString& v) { return b_.paraMotor(v.isEmpty() ? QVariant() : QVariant(v), TipoCampo::String); };
    const QVariantList valores{k.filial,
                               k.codClifor,
                               k.codReduz,
                               chave(k.formula),
                               m(*linha.preco),
                               d(linha.dataDolar),
                               s(linha.observacao),
                               s(linha.unidPreco),
                               s(linha.lista),
                               m(linha.perComis1),
                               m(linha.qtdMinima),
                               m(linha.margem),
                               m(linha.icms),
                               m(linha.mp135),
                               linha.margemContr ? m(*linha.margemContr) : b_.paraMotor(QVariant(), TipoCampo::Float),
                               d(linha.dataManutencao),
                               d(linha.dataCad)};
    if (modo_ == 'I') {
        b_.executa(QStringLiteral("INSERT INTO Precocli (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(CamposPreco),
                   valores);
    } else {
        // `mid(4)` skips the key and leaves the 13 values from PRECO on; then come the new formula
        // and the key to find. The old formula is read from `trava_`: changing A to B sets Formula
        // to B where it is still A.
        b_.executa(QStringLiteral("UPDATE Precocli SET PRECO = ?, Data_Dolar = ?, Observacao = ?, UnidPreco = ?, Lista = ?, "
                                  "Per_Comis1 = ?, QtdMinima = ?, Margem = ?, Icms = ?, MP135 = ?, MargemContr = ?, "
                                  "DataManutencao = ?, DataCad = ?, Formula = ? WHERE Filial = ? AND Cod_Clifor = ? AND "
                                  "Cod_Reduz = ? AND Formula = ?"),
                   valores.mid(4) + QVariantList{chave(k.formula), k.filial, k.codClifor, k.codReduz,
                                                 chave(trava_.Active() ? trava_["Formula"].AsString() : k.formula)});
    }
    // The general price also goes into the product's own lists: list 1, or the chosen one where
    // the installation works that way. There "3" updates LISTA3, while an empty code or one
    // outside 1 to 4 leaves the lists alone; the price row written above is kept all the same.
    if (geral) {
        int lista = 1;
        if (instalacoes::PrecoGeralNaListaEscolhida.contains(fatModNf_)) {
            lista = linha.lista.size() == 1 ? linha.lista.toInt() : 0;
            if (lista < 1 || lista > 4)
                return;
        }
        b_.executa(QStringLiteral("UPDATE Estproma SET LISTA%1 = ? WHERE Filial = ? AND Cod_Reduz = ?").arg(lista),
                   {m(*linha.preco), k.filial, k.codReduz});
    }
}

// Gives the row back and blanks the mode; the typed values stay in `linha` until the next row is
// started or loaded.
void PrecoClienteLogica::Cancelar()
{
    if (trava_.Active() && trava_.State() == dsEdit)
        trava_.Cancel();
    modo_ = ' ';
}

bool PrecoClienteLogica::Excluir(const ChavePreco& k)
{
    if (dialogos().confirma(QStringLiteral("Confirma exclusao do preço?")) != Botao::Sim)
        return false;
    registraTabelasPrecos();
    b_.garanteTabela(QStringLiteral("Precocli"));
    // The key has four parts, so other formulas of the same customer and product stay. True
    // afterwards says that the delete ran, even if no row had this key.
    b_.executa(QStringLiteral("DELETE FROM Precocli WHERE Filial = ? AND Cod_Clifor = ? AND Cod_Reduz = ? AND Formula = ?"),
               {k.filial, k.codClifor, k.codReduz, chave(k.formula)});
    return true;
}

// These names pair by position with the values of `ValoresChaveClonagem`, so a change of order has
// to be made in both.
QString PrecoClienteLogica::CamposChaveClonagem() { return QStringLiteral("Filial|Cod_clifor|Cod_Reduz|Formula"); }

QString PrecoClienteLogica::ValoresChaveClonagem(const ChavePreco& k)
{
    // The formula is filled in last, so a percent mark in its text cannot be taken for a
    // placeholder. Branch 1, customer 250, product 37 and formula A1 give "1|250|37|A1".
    return QStringLiteral("%1|%2|%3|%4").arg(k.filial).arg(k.codClifor).arg(k.codReduz).arg(k.formula);
}

} // namespace krav
