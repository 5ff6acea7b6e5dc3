/*
 * Drives the choice of what to invoice from a client's orders, as state plus handlers a window can
 * call. Choosing an order reads its lines, choosing a line reads its size rows, and quantities go
 * from there into the grid, whose totals are worked out again after each change. The current row
 * of each list is an index, -1 when there is none, so refilling a list means setting its index
 * again. The three transfer buttons build a PassagemPedido from this state and send it through
 * executa, which applies the seller rule before calling transfere. FormShow has to come first,
 * since it sets the client that the list query filters by.
 */
#include "invoicing/pedidos/escolha_pedidos.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/resultado.h"
#include "services/parametros.h"

#include <algorithm>
#include <cmath>

namespace krav {

std::vector<LinhaPedido> leLinhasPedido(Banco& b, const ConsultaPedidos& c)
{
    // Each text is prepared once on the connection (the picker runs the
    // same few for every order); the column names are read once a read.
    // Each row's map is filled in name order, so every insertion lands at
    // its end; a name given twice keeps its last column.
    std::vector<LinhaPedido> r;
    Resultado q = rodaPreparada(b, c.sql, c.valores);
    // The names in map order, worked out again only when the statement's
    // columns are not those of the last read of the same text (a transfer
    // reads one text per order line).
    struct Nomes {
        QString sql;
        QStringList lidos;
        std::vector<std::pair<QString, int>> ordem;
    };
    // One cache per thread, so no lock is needed. It remembers a single statement: alternating
    // between two texts rebuilds the order at each read.
    thread_local Nomes ultimos;
    // The column counts are compared first, which keeps lidos[k] in range in the loop below.
    bool mesmos = ultimos.sql == c.sql && ultimos.lidos.size() == q.colunas();
    for (int k = 0; mesmos && k < q.colunas(); ++k)
        mesmos = ultimos.lidos[k] == q.nomeColuna(k);
    if (!mesmos) {
        ultimos = Nomes{c.sql, {}, {}};
        std::vector<std::pair<QString, int>> colunas;
        for (int k = 0; k < q.colunas(); ++k) {
            ultimos.lidos << q.nomeColuna(k);
            colunas.emplace_back(q.nomeColuna(k).toUpper(), k);
        }
        // The sort must be stable: equal names stay in column order, so the loop below ends on the
        // last one. Columns Saldo, ITEM, SALDO (0, 1, 2) sort to ITEM 1, SALDO 0, SALDO 2 and
        // leave ITEM 1, SALDO 2.
        std::stable_sort(colunas.begin(), colunas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& c : colunas) {
            if (!ultimos.ordem.empty() && ultimos.ordem.back().first == c.first)
                ultimos.ordem.back().second = c.second;
            else
                ultimos.ordem.push_back(c);
        }
    }
    const std::vector<std::pair<QString, int>> ordem = ultimos.ordem;
    while (q.proxima()) {
        LinhaPedido l;
        for (const auto& [nome, k] : ordem)
            l.insert(l.cend(), nome, q.valor(k));
        r.push_back(std::move(l));
    }
    return r;
}

namespace {

int fat() { return contexto().FatModNf; }

bool umDe(int v, std::initializer_list<int> lista)
{
    for (int x : lista)
        if (v == x)
            return true;
    return false;
}

Moeda moedaDe(const QVariant& v) { return Moeda::deDouble(v.toDouble()); }

// The four values that identify an order in the line and size queries. A column absent from the
// row gives 0 or an empty text, not an error.
ChavePedido chaveDe(const LinhaPedido& p)
{
    return {p.value(QStringLiteral("FILIAL")).toInt(), p.value(QStringLiteral("SISTEMA")).toString(),
            p.value(QStringLiteral("NUM_PDCP")).toInt(), p.value(QStringLiteral("COD_CLIFOR")).toInt()};
}

} // namespace

EscolhaPedidosLogica::EscolhaPedidosLogica(Banco& b) : b_(b) {}

bool EscolhaPedidosLogica::precoVisivel() const { return !maoDeObra && fat() == 8; }
bool EscolhaPedidosLogica::mostrarTodosVisivel() const { return !maoDeObra && fat() == 95; }
bool EscolhaPedidosLogica::nomeProdutoHabilitado() const
{
    return maoDeObra ? umDe(fat(), {53, 135, 203}) : umDe(fat(), {53, 135, 198, 203});
}

// Null when no order is current. The pointer goes into the vector, so it must not be used after
// pedidos is refilled or cleared; the same holds for linha() and linhas.
const LinhaPedido* EscolhaPedidosLogica::pedido() const
{
    return pedidoAtual >= 0 && pedidoAtual < int(pedidos.size()) ? &pedidos[size_t(pedidoAtual)] : nullptr;
}

const LinhaPedido* EscolhaPedidosLogica::linha() const
{
    return linhaAtual >= 0 && linhaAtual < int(linhas.size()) ? &linhas[size_t(linhaAtual)] : nullptr;
}

// Starts a new opening. The client and OrdemLista are set before AbreListaPedidos because the
// filter reads them, while mostrarTodos and dataEmissao keep their earlier values and still filter
// the list. VendedorPedido back at 0 lets the next pass choose the seller again.
void EscolhaPedidosLogica::FormShow(int cliente)
{
    codClifor = cliente;
    const QString filial = QString::number(contexto().FilialAtual);
    UsarCfopItensPedido = LeParametroBooleano(b_, filial, QStringLiteral("UsarCfopItensPedidoFaturar"));
    desconto = preco = Moeda();
    tipoDesconto = QStringLiteral("Percentual");
    nomeProduto.clear();
    linhas.clear();
    tamanhos.clear();
    linhaAtual = tamanhoAtual = -1;
    OrdemLista = 1;
    AbreListaPedidos();
    ModoTransferencia = QStringLiteral("PEDIDO");
    painelGrade = false;
    VendedorPedido = 0;
}

void EscolhaPedidosLogica::AbreListaPedidos()
{
    FiltroPedidos f;
    f.filial = contexto().FilialAtual;
    f.codClifor = codClifor;
    f.fatModNf = fat();
    f.mostrarTodos = mostrarTodos;
    f.dataEmissao = dataEmissao;
    f.ordemLista = OrdemLista;
    pedidos = leLinhasPedido(b_, consultaListaPedidos(b_, f));
    pedidoAtual = pedidos.empty() ? -1 : 0;
}

void EscolhaPedidosLogica::DBGrid1Enter()
{
    // voltaALista does not touch this flag, so it stays set after an "Item" transfer until the
    // order grid is entered again.
    ItensEscolhidos = false;
    tamanhos.clear();
    linhas.clear();
    linhaAtual = tamanhoAtual = -1;
    painelGrade = false;
    linhasVisiveis = false;
}

void EscolhaPedidosLogica::abreLinhas()
{
    linhas.clear();
    linhaAtual = -1;
    if (const LinhaPedido* p = pedido())
        linhas = leLinhasPedido(b_, consultaLinhasPedido(chaveDe(*p), fat(), maoDeObra));
    vaiParaLinha(linhas.empty() ? -1 : 0);
}

void EscolhaPedidosLogica::abreTamanhos()
{
    tamanhos.clear();
    tamanhoAtual = -1;
    const LinhaPedido* p = pedido();
    const LinhaPedido* l = linha();
    if (p && l)
        tamanhos = leLinhasPedido(b_, consultaGradeLinha(chaveDe(*p), l->value(QStringLiteral("SEQUENCIA")).toInt()));
    tamanhoAtual = tamanhos.empty() ? -1 : 0;
}

// An index outside the list becomes -1 and leaves preco as it was. A valid one replaces preco with
// the line's PRECO_UNIT, including a price typed before.
void EscolhaPedidosLogica::vaiParaLinha(int n)
{
    linhaAtual = n >= 0 && n < int(linhas.size()) ? n : -1;
    if (const LinhaPedido* l = linha())
        preco = moedaDe(l->value(QStringLiteral("PRECO_UNIT")));
}

void EscolhaPedidosLogica::DBGrid1DblClick()
{
    if (!pedido())
        return;
    linhasVisiveis = true;
    itemHabilitado = true;
    abreLinhas();
}

void EscolhaPedidosLogica::DBGrid2DblClick()
{
    const LinhaPedido* l = linha();
    if (!l)
        return;
    abreTamanhos();
    // The grid belongs to one line, so sizes and quantities of the line opened before must not
    // stay in it. The tamanhos rows are only offered here; the copy buttons put them in the grid.
    grade = GradePedido{};
    LinhasGrade = 0;
    TotalGrade = Moeda();
    textoQuantidade = QStringLiteral("0");
    textoValor = QStringLiteral("0,00");
    painelGrade = true;
    gradeHabilitada = true;
    nomeProduto = l->value(QStringLiteral("DESCR_PROD")).toString().left(45);
}

QString EscolhaPedidosLogica::saldoNaGrade(const LinhaPedido& t) const
{
    const double saldo = t.value(QStringLiteral("SALDO")).toDouble();
    // Labour balances are rounded, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. The
    // copied text then passes the whole-number check in btnGradeClick.
    return FloatToStr(maoDeObra ? std::round(saldo) : saldo);
}

// Replaces the whole grid with the open balances. LinhasGrade is both the next free row and the
// count, and sizes beyond LinhasGradePedido are left out.
void EscolhaPedidosLogica::btnCopiarGradeClick()
{
    grade = GradePedido{};
    LinhasGrade = 0;
    for (const LinhaPedido& t : tamanhos) {
        if (LinhasGrade >= LinhasGradePedido)
            break;
        grade[size_t(LinhasGrade++)] = {t.value(QStringLiteral("NUM_ITEM")).toString(), t.value(QStringLiteral("TAMANHO")).toString(),
                                        saldoNaGrade(t)};
    }
    recalculaTotais();
}

// Appends the current size after the rows already copied, and does nothing once the grid is full.
// Duplicates are not looked for: copying the same size twice gives two rows, and both enter the
// totals.
void EscolhaPedidosLogica::btnCopiaItemClick()
{
    if (tamanhoAtual < 0 || LinhasGrade >= LinhasGradePedido)
        return;
    const LinhaPedido& t = tamanhos[size_t(tamanhoAtual)];
    grade[size_t(LinhasGrade++)] = {t.value(QStringLiteral("NUM_ITEM")).toString(), t.value(QStringLiteral("TAMANHO")).toString(),
                                    saldoNaGrade(t)};
    recalculaTotais();
}

// Changes the quantity alone; the row's item and size, and LinhasGrade, stay as they are.
void EscolhaPedidosLogica::editaGrade(int n, const QString& quantidade)
{
    if (n < 0 || n >= LinhasGradePedido)
        return;
    grade[size_t(n)].quantidade = quantidade;
    recalculaTotais();
}

// One price values the whole grid. The current line's PRECO_UNIT goes before preco, which counts
// only when no line is current.
void EscolhaPedidosLogica::recalculaTotais()
{
    // Installation 172 values the grid at the size row's own price.
    Moeda p = preco;
    if (const LinhaPedido* l = linha())
        p = moedaDe(l->value(QStringLiteral("PRECO_UNIT")));
    if (fat() == 172 && tamanhoAtual >= 0)
        p = moedaDe(tamanhos[size_t(tamanhoAtual)].value(QStringLiteral("PRECO_UNIT")));
    const auto t = totaisGradePedido(grade, p);
    if (!t)
        return; // a quantity not yet a number keeps the last totals
    TotalGrade = t->quantidade;
    textoQuantidade = FloatToStr(TotalGrade.paraDouble());
    textoValor = t->valor.trimmed();
}

// Takes copies of the state, so the pass stays valid after voltaALista clears the lists. The grid
// and its total are filled for "GRADE" alone; other modes carry them empty.
PassagemPedido EscolhaPedidosLogica::passagem(const QString& modo, std::vector<LinhaPedido> linhasDaPassagem)
{
    PassagemPedido p;
    p.modo = modo;
    if (const LinhaPedido* ped = pedido())
        p.pedido = *ped;
    p.linhas = std::move(linhasDaPassagem);
    p.descricao = nomeProduto;
    p.itensEscolhidos = ItensEscolhidos;
    p.usarCfopItensPedido = UsarCfopItensPedido;
    p.desconto = desconto;
    p.tipoDesconto = tipoDesconto;
    p.preco = preco;
    if (modo == QLatin1String("GRADE")) {
        p.grade = grade;
        p.totalGrade = TotalGrade;
    }
    return p;
}

bool EscolhaPedidosLogica::executa(PassagemPedido p)
{
    const int vendedor = p.pedido.value(QStringLiteral("COD_VEND1")).toInt();
    // Labour passes 0 in place of the installation number, so no installation's own exception
    // reaches the seller rule.
    if (!vendedorDoPedidoAceito(VendedorPedido, vendedor, maoDeObra ? 0 : fat())) {
        dialogos().mostra(QStringLiteral("Vendedor diferente do item anterior"));
        return false;
    }
    // 0 means no seller yet. If the first order has seller 7, its pass is marked and 7 is kept for
    // later passes; an order with seller 0 leaves the value at 0, so the next pass is marked too.
    if (VendedorPedido == 0) {
        VendedorPedido = vendedor;
        p.gravaVendedor = true;
    }
    ModoTransferencia = p.modo;
    if (transfere)
        transfere(p);
    return true;
}

void EscolhaPedidosLogica::voltaALista(bool manterLinhas)
{
    pedidosVisiveis = true;
    linhasVisiveis = false;
    painelGrade = false;
    itemHabilitado = gradeHabilitada = false;
    if (!manterLinhas) {
        tamanhos.clear();
        linhas.clear();
        linhaAtual = tamanhoAtual = -1;
    }
    ModoTransferencia = QStringLiteral("PEDIDO");
    nomeProduto.clear();
}

void EscolhaPedidosLogica::btnPedidoClick()
{
    if (!pedido())
        return;
    // Lines already open are used as they stand; otherwise they are read now, which also makes the
    // first line current and sets preco from it.
    if (linhas.empty())
        abreLinhas();
    executa(passagem(QStringLiteral("PEDIDO"), linhas));
    voltaALista(false);
}

// Sends one pass per line, so each goes through the seller rule by itself. A refusal stops the
// loop, but passes handed over before it are not taken back. The lines are copied into escolha
// first, and voltaALista clears the lists only after the loop.
void EscolhaPedidosLogica::btnItemClick(const QList<int>& escolhidas)
{
    if (escolhidas.isEmpty()) {
        dialogos().erro(QStringLiteral("Você precisa selecionar ao menos um item..."));
        return;
    }
    ItensEscolhidos = true;
    if (!maoDeObra && umDe(fat(), {10, 126}))
        return;
    std::vector<LinhaPedido> escolha;
    if (!maoDeObra && fat() == 168) {
        // Every line of the current line's product, each on its own.
        const QVariant produto = linha() ? linha()->value(QStringLiteral("COD_REDUZ")) : QVariant();
        for (const LinhaPedido& l : linhas)
            if (l.value(QStringLiteral("COD_REDUZ")) == produto)
                escolha.push_back(l);
    } else {
        for (int n : escolhidas)
            if (n >= 0 && n < int(linhas.size()))
                escolha.push_back(linhas[size_t(n)]);
    }
    for (const LinhaPedido& l : escolha)
        if (!executa(passagem(QStringLiteral("ITEM"), {l})))
            break;
    voltaALista(false);
}

void EscolhaPedidosLogica::btnGradeClick()
{
    if ((!maoDeObra && umDe(fat(), {10, 121, 126})) || !linha())
        return;
    if (maoDeObra)
        for (const LinhaGradePedido& g : grade) {
            // Rows with no item or no quantity are let through unread. For the others, "12" passes
            // and "1,5" stops the whole transfer, leaving the grid open for correction.
            bool inteiro = g.item.trimmed().isEmpty() || g.quantidade.trimmed().isEmpty();
            if (!inteiro)
                g.quantidade.trimmed().toInt(&inteiro);
            if (!inteiro) {
                // Labour is counted in whole units: nothing is written.
                dialogos().erro(QStringLiteral("'%1' não é um valor inteiro válido").arg(g.quantidade.trimmed()));
                return;
            }
        }
    recalculaTotais();
    executa(passagem(QStringLiteral("GRADE"), {*linha()}));
    voltaALista(false);
}

void EscolhaPedidosLogica::btnFecharClick()
{
    // Read before the lists are cleared, since p points into pedidos. With no current order, both
    // fields keep their previous values.
    if (const LinhaPedido* p = pedido()) {
        CondicaoPagamentoPedido = p->value(QStringLiteral("VCT_CODIGO")).toInt();
        TransportadoraPedido = p->value(QStringLiteral("TR_CODIGO")).toInt();
    }
    tamanhos.clear();
    linhas.clear();
    pedidos.clear();
    pedidoAtual = linhaAtual = tamanhoAtual = -1;
}

void EscolhaPedidosLogica::Edit3Enter()
{
    OrdemLista = 1;
    AbreListaPedidos();
}

void EscolhaPedidosLogica::Edit4Enter()
{
    OrdemLista = 2;
    AbreListaPedidos();
}

// Text that is not a whole number, such as "12a", or a number not in the list, leaves the current
// order where it was. Only the orders already loaded are searched.
bool EscolhaPedidosLogica::Edit3Change(const QString& texto)
{
    bool ok = false;
    const int numero = texto.trimmed().toInt(&ok);
    if (!ok)
        return false;
    for (size_t k = 0; k < pedidos.size(); ++k)
        if (pedidos[k].value(QStringLiteral("NUM_PDCP")).toInt() == numero) {
            pedidoAtual = int(k);
            return true;
        }
    return false;
}

bool EscolhaPedidosLogica::Edit4Change(const QString& texto)
{
    // Every text starts with an empty one, so without this test clearing the box would jump to the
    // first order.
    if (texto.isEmpty())
        return false;
    for (size_t k = 0; k < pedidos.size(); ++k)
        if (pedidos[k].value(QStringLiteral("ORDCOMPCLI")).toString().startsWith(texto)) {
            pedidoAtual = int(k);
            return true;
        }
    return false;
}

void EscolhaPedidosLogica::mostraObservacaoPedido()
{
    if (const LinhaPedido* p = pedido())
        dialogos().mostra(p->value(QStringLiteral("OBSER1")).toString());
}

} // namespace krav
