/*
 * Supplies the product and supplier choices for price lists of picked products, and describes
 * three such lists. The two queries return pairs of code and text. The list functions print
 * nothing themselves: they return a configuration whose small functions give titles, cells and
 * omissions for the options in force. Titles and values carry their own column numbers, so moving
 * a column means changing both. Each configuration is built on first use and shared from then on.
 */
#include "products/listas_preco_selecao.h"

#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "products/custo_medio.h"
#include "products/listas_preco.h"
#include "products/listas_preco_colunas.h"

namespace krav {

using namespace lista_preco;

// Builds the statement and its values side by side: a condition that adds a `?` appends its value
// at once, so both stay in the same order. With level 2 set and supplier 57, the values are the
// branch, the level-2 code and "57".
QList<QPair<int, QString>> produtosParaSelecao(Banco& b, int filial, const FiltroSelecao& f)
{
    b.garanteTabela(QStringLiteral("Estproma"));
    QStringList sql{QStringLiteral("SELECT Cod_Reduz, NOME1"), QStringLiteral("From EstProMa"), QStringLiteral("Where Filial = ?")};
    QVariantList valores{filial};
    // COALESCE makes a NULL name count as empty, so both kinds are left out.
    if (f.comNome)
        sql << QStringLiteral("  And COALESCE(NOME1, '') <> ''");
    for (int n = 1; n <= 4; ++n)
        if (!f.nivel[size_t(n)].isEmpty()) {
            sql << QStringLiteral("  And Nivel%1 = ?").arg(n);
            valores << f.nivel[size_t(n)];
        }
    // The product's level-5 code holds its supplier's code as text.
    if (f.fornecedor != 0) {
        sql << QStringLiteral("  And Nivel5 = ?");
        valores << QString::number(f.fornecedor);
    }
    if (f.somenteAtivos)
        sql << QStringLiteral("  And Situacao = '1'");
    sql << (f.porCodigo ? QStringLiteral("ORDER BY Cod_Reduz") : QStringLiteral("ORDER BY NOME1, Cod_Reduz"));
    QList<QPair<int, QString>> itens;
    ConsultaLinhas(b, sql.join(QLatin1Char('\n')), valores, [&](const LinhaConsulta& r) {
        const int codigo = int(r.inteiro(0));
        // Code 123 becomes "000123 - " plus the name; a code of more than six digits is shown
        // whole.
        itens.append({codigo, QString::asprintf("%6.6d", codigo) + QStringLiteral(" - ") + r.texto(1)});
    });
    return itens;
}

// The inner join on LIMITCOD supplies the range, both ends included. A branch without a LIMITCOD
// row therefore gets an empty list, not an unlimited one.
QList<QPair<int, QString>> fornecedoresDaFilial(Banco& b, int filial)
{
    b.garanteTabela(QStringLiteral("LIMITCOD"));
    b.garanteTabela(QStringLiteral("Clifor"));
    QList<QPair<int, QString>> r;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT c.Cod_CliFor, c.Nome From CliFor c JOIN LIMITCOD l ON l.Filial = c.Filial "
                                  "Where c.Filial = ? And c.Cod_CliFor >= l.Cod_IniFor And c.Cod_CliFor <= l.Cod_FimFor "
                                  "Order By c.Nome, c.Cod_CliFor"),
                   {filial}, [&](const LinhaConsulta& l) { r.append({int(l.inteiro(0)), l.texto(1)}); });
    return r;
}

namespace {

/// The page test of these lists: a new page past LinhasPorPagina - 6, then
/// the row advances.
void paginaDeSelecao(ConfigListaPreco& c)
{
    c.ordem = OrdemLista::Selecionados;
    c.avancoAntesTeste = 0;
    c.avancoAntesLinha = 1;
    c.margem = 6;
}

// Indexed by list number; slot 0 is a filler. The columns are 13 apart for values 12 wide: list 1
// fills 75 to 86 and list 2 starts at 88.
constexpr int ColunaLista2[] = {0, 75, 88, 101, 114};

} // namespace

const ConfigListaPreco& listaPrecoModelo2()
{
    // The lambda runs once, on the first call; C++ makes this initialization thread-safe, and the
    // reference returned stays valid for later calls.
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membro("TfoListaPreco2", "Lista de preços modelo 2", 132);
        c.estreitaEm = {81};
        paginaDeSelecao(c);
        c.tituloPadrao = [](const DadosCabecalho&) { return QStringLiteral("LISTA DE PRECO"); };
        c.titulos = {[](const DadosCabecalho& d) {
            std::vector<std::pair<int, QString>> t = {{1, d.opcoes.porReferencia ? QStringLiteral("REFERENCIA") : QStringLiteral("CODIGO")},
                                                      {19, QStringLiteral("NOME DO PRODUTO")}, {66, QStringLiteral("UNP  ST")}};
            // Padded on the left to 12, a title ends over the last digit of its value, at column
            // 86 for list 1. A longer title is not cut.
            for (int n = 1; n <= 4; ++n)
                if (d.opcoes.listas[size_t(n)])
                    t.push_back({ColunaLista2[n], d.opcoes.tituloLista[size_t(n)].rightJustified(12)});
            if (d.opcoes.imprimeIpi)
                t.push_back({130, QStringLiteral("IPI")});
            return t;
        }};
        // The sum covers the four lists, printed or not: a product priced in list 3 alone stays on
        // a report that shows just list 1.
        c.omite = [](const ProdutoLista& p, const OpcoesLista& o) {
            return o.somenteComPreco && p.lista[1] + p.lista[2] + p.lista[3] + p.lista[4] == Moeda();
        };
        c.linha = [](int) {
            std::vector<ColunaLista> l = {
                {1, [](const ProdutoLista& p, const OpcoesLista& o) {
                     return o.porReferencia ? p.referencia.leftJustified(16) : QString::asprintf("%6d", p.codReduz);
                 }},
                campo(19, &ProdutoLista::nome1), campo(66, &ProdutoLista::unidPad), campo(71, &ProdutoLista::substTrib)};
            // `n` is captured by value because these functions run after the loop has ended. The
            // second one tests the same option that decides the title.
            for (int n = 1; n <= 4; ++n)
                l.push_back(valor(ColunaLista2[n], "%12.2n", [n](const ProdutoLista& p) { return p.lista[size_t(n)]; },
                                  [n](const OpcoesLista& o) { return o.listas[size_t(n)]; }));
            l.push_back(valor(127, "%6.2f", [](const ProdutoLista& p) { return p.perIpi; },
                              [](const OpcoesLista& o) { return o.imprimeIpi; }));
            return l;
        };
        c.linhasSeguintes = [](const OpcoesLista& o) {
            std::vector<std::vector<ColunaLista>> r;
            if (o.tracos)
                r.push_back({{1, [](const ProdutoLista&, const OpcoesLista&) { return QString(300, QLatin1Char('-')); }}});
            return r;
        };
        return c;
    }();
    return c;
}

const ConfigListaPreco& listaPrecoSelecao150()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membro("TfoListaPrecosDesVotaga", "Lista de preços modelo 2", 80);
        paginaDeSelecao(c);
        // The level-2 chooser's text comes in `identificacao`.
        c.tituloPadrao = [](const DadosCabecalho& d) { return QStringLiteral("LISTA DE PRECO: ") + d.opcoes.identificacao; };
        c.titulos = {[](const DadosCabecalho& d) {
            std::vector<std::pair<int, QString>> t = {{1, QStringLiteral("CODIGO")}, {8, QStringLiteral("DESCRICAO")},
                                                      {51, QStringLiteral("UNP")}, {58, QStringLiteral("VENDA")},
                                                      {64, QStringLiteral("BARRAS")}};
            if (d.opcoes.comCusto)
                t.push_back({76, QStringLiteral("CUSTO")});
            if (d.opcoes.comMarkup)
                t.push_back({64, QStringLiteral("  MARGEM")});
            return t;
        }};
        c.linha = [](int) -> std::vector<ColunaLista> {
            return {{1, codigo},
                    campo(8, &ProdutoLista::nome1, 42),
                    campo(51, &ProdutoLista::unidPad),
                    valor(55, "%8.2n", [](const ProdutoLista& p) { return p.lista[1]; }),
                    {64, [](const ProdutoLista& p, const OpcoesLista& o) {
                         // The reference, cut to 13 places, would run from 64 to 76, over the
                         // markup at 64 to 71 and the cost at 73 to 80. Either option therefore
                         // blanks it.
                         return o.comCusto || o.comMarkup ? QString() : p.referencia.left(13);
                     }},
                    valor(64, "%8.4n", [](const ProdutoLista& p) { return MargemSobreCusto(p.custoIntermediario, p.lista[1]); },
                          [](const OpcoesLista& o) { return o.comMarkup; }),
                    valor(73, "%8.4n", [](const ProdutoLista& p) { return p.custoIntermediario; },
                          [](const OpcoesLista& o) { return o.comCusto; })};
        };
        return c;
    }();
    return c;
}

const ConfigListaPreco& listaPrecoAvulsa()
{
    static const ConfigListaPreco c = [] {
        // `paginaDeSelecao` is not applied here, so the order and the page test stay as `membro`
        // gives them.
        ConfigListaPreco c = membro("TfoListaPrecoAvulsa", "Lista de Preço Avulsa", 80);
        c.tituloPadrao = [](const DadosCabecalho&) { return QStringLiteral("LISTA DE PRECO:"); };
        c.titulos = {[](const DadosCabecalho& d) {
            std::vector<std::pair<int, QString>> t = {{1, QStringLiteral("CODIGO")}, {8, QStringLiteral("DESCRICAO DO PRODUTO")},
                                                      {45, QStringLiteral("UNP")}};
            // `nomesListas` counts from 0, while options and prices count from 1. The names are
            // given columns 58, 69 and 80, where the 9-wide values starting at 50, 61 and 72 end.
            for (int n = 1; n <= 3; ++n)
                t.push_back(nomeAte(58 + (n - 1) * 11, d.nomesListas[n - 1]));
            return t;
        }};
        c.aposTracos = {[](const DadosCabecalho&) { return std::vector<std::pair<int, QString>>{{1, QString()}}; }};
        c.linha = [](int) {
            std::vector<ColunaLista> l = {{1, codigo}, campo(8, &ProdutoLista::nome1, 35), campo(45, &ProdutoLista::unidPad)};
            for (int n = 1; n <= 3; ++n)
                l.push_back(valor(50 + (n - 1) * 11, "%9.2n", [n](const ProdutoLista& p) { return p.lista[size_t(n)]; },
                                  [n](const OpcoesLista& o) { return o.listas[size_t(n)]; }));
            return l;
        };
        return c;
    }();
    return c;
}

} // namespace krav
