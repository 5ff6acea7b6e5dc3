/*
 * Turns the rows of a client's price grid into two landscape reports. For both, a collecting
 * function reads the rows into plain line structs, a building function lays them out as a
 * page-header band and one detail band per line, and a printing function joins the two and shows
 * the preview. The totals path alters and saves a row before reading it, so collecting writes to
 * the database; the detailed path saves no price and reads the whole grid with one query. Header
 * and detail bands compute their columns from the same constant, so a report must give both the
 * same column width.
 */
#include "products/formacao_grafica.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "products/formacao_custos.h"
#include "products/instalacoes_precos.h"
#include "products/tabelas_precos.h"

#include <QDateTime>
#include <QHash>

namespace krav {

namespace {

constexpr double AlturaLinha = 15;
// Left edge of the first value column, for captions and values alike. Eight columns of 101 end at
// 236 + 808 = 1044 and nine of 90 at 236 + 810 = 1046, so both reports fill about the same width;
// a wider column or one more would pass that edge.
constexpr double XPrimeiraColuna = 236;

QString valor(Moeda v) { return FormatFloat(QStringLiteral("#,##0.00"), v); }
/// A value, " / " and its percent, as the reports' calculated columns show it.
QString valorPercentual(const ValorPercentual& v)
{
    return valor(v.valor) + QStringLiteral(" / ") + FormatFloat(QStringLiteral("0.00"), v.percentual) + QStringLiteral(" %");
}

FonteItem fonte(double pontos, bool negrito = false)
{
    FonteItem f;
    f.pontos = pontos;
    f.negrito = negrito;
    return f;
}

/// The page header both reports share: branch, title, emission, page, and
/// the captions of the product and of the value columns.
BandaRelatorio cabecalho(const QString& nomeFilial, const QString& titulo, const QString& subtitulo,
                         const QStringList& colunas, double larguraColuna)
{
    BandaRelatorio b;
    b.tipo = BandaRelatorio::Tipo::CabecalhoPagina;
    b.altura = 78;
    b.linhaNaBase = true;
    // Read once, so that the date and the time printed below it belong to the same instant even
    // around midnight. In these masks "nn" stands for minutes, because "mm" is the month.
    const QDateTime agora = QDateTime::currentDateTime();
    b.itens = {ItemRelatorio::rotulo(0, 0, nomeFilial, fonte(11, true)),
               ItemRelatorio::rotulo(0, 20, titulo, fonte(12, true)),
               ItemRelatorio::rotulo(820, 0, QStringLiteral("Emissão: ") + FormatDateTime(QStringLiteral("dd/mm/yyyy"), agora),
                                     fonte(8)),
               ItemRelatorio::rotulo(820, 14, QStringLiteral("Hora: ") + FormatDateTime(QStringLiteral("hh:nn:ss"), agora),
                                     fonte(8))};
    ItemRelatorio pagina = ItemRelatorio::rotulo(820, 28, QStringLiteral("Página: "), fonte(8));
    pagina.numeroPagina = true;
    b.itens.push_back(pagina);
    // The totals report passes no subtitle; the captions stay at 62 either way, so the space at 42
    // is simply left blank.
    if (!subtitulo.isEmpty())
        b.itens.push_back(ItemRelatorio::rotulo(0, 42, subtitulo, fonte(9)));
    b.itens.push_back(ItemRelatorio::rotulo(0, 62, QStringLiteral("Produto"), fonte(7, true)));
    for (int i = 0; i < colunas.size(); ++i)
        b.itens.push_back(ItemRelatorio::rotulo(XPrimeiraColuna + i * larguraColuna, 62, colunas[i], fonte(7, true)));
    return b;
}

/// One detail band: the product, then one text per column.
BandaRelatorio detalhe(int codigo, const QString& descricao, const std::vector<std::pair<QString, QColor>>& colunas,
                       double larguraColuna)
{
    BandaRelatorio b;
    b.tipo = BandaRelatorio::Tipo::Detalhe;
    b.altura = AlturaLinha;
    // The code is padded to seven digits, 123 printing as 0000123. The name is cut at 34
    // characters because it starts at 44 and the value columns start at 236.
    b.itens = {ItemRelatorio::rotulo(0, 0, FormatFloat(QStringLiteral("0000000"), double(codigo)), fonte(7)),
               ItemRelatorio::rotulo(44, 0, descricao.left(34), fonte(7))};
    for (size_t i = 0; i < colunas.size(); ++i) {
        // Same position formula as the captions in cabecalho; changing one without the other moves
        // the values out from under their titles.
        ItemRelatorio it = ItemRelatorio::rotulo(XPrimeiraColuna + double(i) * larguraColuna, 0, colunas[i].first, fonte(7));
        it.cor = colunas[i].second;
        b.itens.push_back(it);
    }
    return b;
}

RelatorioGrafico paisagem(const QString& titulo)
{
    RelatorioGrafico r;
    r.titulo = titulo;
    r.paisagem();
    return r;
}

} // namespace

// Handles one key at a time: alter, save, read back, compute. A key always yields a line, even
// when its save was refused, so the result has the size and order of `grade`.
std::vector<LinhaTotaisFormacao> ColetaTotaisFormacao(PrecoClienteLogica& logica, const std::vector<ChavePreco>& grade,
                                                      const std::function<void(int)>& progresso)
{
    const int inst = contexto().FatModNf;
    std::vector<LinhaTotaisFormacao> linhas;
    linhas.reserve(grade.size());
    for (const ChavePreco& k : grade) {
        // A refused lock or save leaves this row as stored; the report goes on.
        if (logica.Alterar(k, true) && !logica.Gravar())
            logica.Cancelar();
        // Has to come after the save attempt: it picks up the costs and price that attempt has
        // just stored, or the earlier ones when it was refused.
        const CustosFormacao c = LeCustosFormacao(logica.banco(), inst, k, ImpressaoFormacao::Totais);
        LinhaTotaisFormacao t;
        t.codigo = k.codReduz;
        t.descricao = c.produto.nome;
        t.subTotal = c.custo;
        t.perda = c.produto.lista[9];
        t.perdaTotal = c.perda;
        t.indice = c.produto.lista[10];
        t.indiceTotal = c.indice;
        t.sugerido = c.sugerido;
        // A row without a price counts as 0 here.
        t.negociado = c.linha.preco.value_or(Moeda());
        t.difCustoVenda = c.diferenca;
        t.venda = c.venda;
        // Services go in as 0 because this report makes no services split. Outside the sheet and
        // formula families the material share is also 0, which leaves that part of the 100 % in
        // the final margin.
        t.cascata = CalculaCascata(c.linha, c.venda, c.material, Moeda(), c.familiaFicha || c.familiaFormula);
        linhas.push_back(std::move(t));
        // Called after the line is added, so the count runs from 1 to the size of `grade` and
        // includes rows whose save was refused.
        if (progresso)
            progresso(int(linhas.size()));
    }
    return linhas;
}

// Reads the client's rows into a hash and then walks `grade`, so the lines follow the order of the
// grid and not that of the query. The result can be shorter than `grade`.
std::vector<LinhaDetalhadaFormacao> ColetaDetalhadaFormacao(Banco& b, int fatModNf, const std::vector<ChavePreco>& grade)
{
    std::vector<LinhaDetalhadaFormacao> linhas;
    // The query takes its branch and client from the first key, so an empty grid must leave before
    // front() is called.
    if (grade.empty())
        return linhas;
    registraTabelasPrecos();
    for (const char* t : {"Precocli", "Estproma", "Aliqbase"})
        b.garanteTabela(QString::fromLatin1(t));
    struct Lida {
        LinhaPrecoCliente linha;
        QString nome;
        Moeda ultimoCusto, baseIcms;
    };
    // Keyed by product and formula together, since one product may have a price row for more than
    // one formula. Inserting an existing key replaces it, so if the joins repeat a row the last
    // one read stays.
    QHash<QPair<int, QString>, Lida> porChave;
    // Every row of the grid belongs to one client of one branch.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT %1, E.NOME1, E.ULTIMOCUST, A.BASEICMS FROM Precocli P "
                                  "LEFT JOIN Estproma E ON E.Filial = P.Filial AND E.Cod_Reduz = P.Cod_Reduz "
                                  "LEFT JOIN Aliqbase A ON A.Filial = P.Filial AND A.Cod_Reduz = P.Cod_Reduz AND A.REGIAOFISC = '1' "
                                  "WHERE P.Filial = ? AND P.Cod_Clifor = ?")
                       .arg(CamposPrecoCliente(QStringLiteral("P."))),
                   {grade.front().filial, grade.front().codClifor}, [&](const LinhaConsulta& r) {
                       // Columns 17 to 19 are the three selected after the fields of
                       // CamposPrecoCliente, which take 0 to 16; a change in that list shifts
                       // these numbers. A null base, which is also what the left join gives when
                       // Aliqbase has no row, becomes 100, so ICMS applies to the full price.
                       Lida l{LinhaPrecoDe(r), r.texto(17), r.moeda(18),
                              r.nulo(19) ? Moeda::deInteiro(100) : Moeda::deDouble(r.real(19))};
                       porChave.insert({l.linha.chave.codReduz, l.linha.chave.formula}, l);
                   });
    const bool custoLiquido = instalacoes::PrecoCustoLiquido.contains(fatModNf);
    for (const ChavePreco& k : grade) {
        const auto i = porChave.constFind({k.codReduz, k.formula});
        if (i == porChave.cend())
            continue; // deleted by another station since the grid was read
        linhas.push_back({k.codReduz, i->nome, i->linha.unidPreco,
                          CalculaLinhaDetalhada(i->linha, i->ultimoCusto, custoLiquido, i->baseIcms)});
    }
    return linhas;
}

RelatorioGrafico RelatorioTotaisFormacao(const QString& nomeFilial, const std::vector<LinhaTotaisFormacao>& linhas)
{
    constexpr double Largura = 101;
    RelatorioGrafico r = paisagem(QStringLiteral("FORMACAO DE PRECO DE VENDA"));
    r.bandas.push_back(cabecalho(nomeFilial, r.titulo, {},
                                 {QStringLiteral("Preço de Venda :"), QStringLiteral("Matéria Prima"), QStringLiteral("Serviços"),
                                  QStringLiteral("Icms "), QStringLiteral("Impostos Federais"), QStringLiteral("Comissões"),
                                  QStringLiteral("Lucro"), QStringLiteral("Margem Contrib.")},
                                 Largura));
    for (const LinhaTotaisFormacao& l : linhas) {
        const CascataMargem& c = l.cascata;
        std::vector<std::pair<QString, QColor>> colunas;
        // The order of this list must match the captions above, because a value finds its column
        // by position alone. The sale price opens it as 100 % of itself.
        for (const ValorPercentual& v : {ValorPercentual{l.venda, Moeda::deInteiro(100)}, c.materiaPrima, c.servicos, c.icms,
                                         c.federais, c.comissao, c.lucro, c.margem})
            colunas.emplace_back(valorPercentual(v), QColor(Qt::black));
        r.bandas.push_back(detalhe(l.codigo, l.descricao, colunas, Largura));
    }
    return r;
}

RelatorioGrafico RelatorioDetalhadoFormacao(const QString& nomeFilial, const QString& nomeCliente,
                                            const std::vector<LinhaDetalhadaFormacao>& linhas)
{
    constexpr double Largura = 90;
    RelatorioGrafico r = paisagem(QStringLiteral("FORMAÇÃO DE PREÇO DE VENDA"));
    r.bandas.push_back(cabecalho(nomeFilial, r.titulo, QStringLiteral("CLIENTE / FORNECEDOR : ") + nomeCliente,
                                 {QStringLiteral("Preço de Venda"), QStringLiteral("Ultimo Custo"), QStringLiteral("Custo Financ"),
                                  QStringLiteral("Icms"), QStringLiteral("Imp Federais"), QStringLiteral("Comissões"),
                                  QStringLiteral("Margem Contrib."), QStringLiteral("Custo Admin."), QStringLiteral("Lucro Variavel")},
                                 Largura));
    for (const LinhaDetalhadaFormacao& l : linhas) {
        const LinhaDetalhada& d = l.figuras;
        std::vector<std::pair<QString, QColor>> colunas;
        // Eight of the nine columns, in caption order; the profit is added after the loop because
        // it is the one with a colour of its own.
        for (const ValorPercentual& v : {d.venda, d.ultimoCusto, d.custoFinanceiro, d.icms, d.federais, d.comissao, d.margem, d.custoAdm})
            colunas.emplace_back(valorPercentual(v), QColor(Qt::black));
        // A profit of exactly 0 prints in red, as lucroAzul asks for more than 0.
        colunas.emplace_back(valorPercentual(d.lucro), d.lucroAzul ? QColor(Qt::blue) : QColor(Qt::red));
        BandaRelatorio b = detalhe(l.codigo, l.descricao, colunas, Largura);
        // The unit sits at 210, in the gap between the description and the first value column, and
        // has no caption.
        b.itens.push_back(ItemRelatorio::rotulo(XPrimeiraColuna - 26, 0, l.unidade, fonte(7)));
        r.bandas.push_back(std::move(b));
    }
    return r;
}

bool ImprimeTotaisFormacao(PrecoClienteLogica& logica, const std::vector<ChavePreco>& grade,
                           const std::function<void(int)>& progresso)
{
    // Asked before anything is collected, because collecting already saves the rows; declining
    // here leaves them untouched.
    if (dialogos().confirma(QStringLiteral("Confirma Emissao")) != Botao::Sim)
        return false;
    const RelatorioGrafico r = RelatorioTotaisFormacao(contexto().NomeFilialAtual, ColetaTotaisFormacao(logica, grade, progresso));
    mostraRelatorio(compoeRelatorio(r), r.titulo, true);
    // True says that the user confirmed and the preview was called, not that the save of each row
    // was accepted.
    return true;
}

void ImprimeDetalhadoFormacao(Banco& b, const std::vector<ChavePreco>& grade, const QString& nomeCliente)
{
    const RelatorioGrafico r = RelatorioDetalhadoFormacao(
        contexto().NomeFilialAtual, nomeCliente, ColetaDetalhadaFormacao(b, contexto().FatModNf, grade));
    mostraRelatorio(compoeRelatorio(r), r.titulo, true);
}

} // namespace krav
