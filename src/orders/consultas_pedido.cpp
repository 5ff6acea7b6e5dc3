/*
 * Reads what is on record about an order's client, products and items, shows it in windows, and in
 * one case builds a new item price. The reading functions first go through garante, which
 * registers the table definitions and calls garanteTabela for the tables named, then run a SELECT
 * with bound values through ConsultaLinhas and return plain rows. The window functions turn the
 * rows into text with valor and data and fill a DialogoValores, the plainer lists through
 * janelaLista. Where a window acts on the chosen row, the typed rows are kept beside the grid's
 * text in the same order, so one index serves both. Only the client's purchases window outlives
 * the call that opens it.
 */
#include "orders/consultas_pedido.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/busca_texto.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "products/cadastro_produto.h"

#include <mutex>

namespace krav {

// Can be called repeatedly: the three module registrations run on every call, while the two
// definitions made here sit behind a once_flag and run a single time per process, even when
// several threads arrive together.
void registraTabelasConsultasPedido()
{
    registraTabelasMovPed();
    registraTabelasClifor();
    registraTabelasCadastroProduto();
    static std::once_flag feito;
    std::call_once(feito, [] {
        // A product's reorder points per size and colour, and the colours.
        defineSeAusente(tabelaCompacta(QStringLiteral("PONTOENC"),
                                       QStringLiteral("Filial:SI;Cod_Reduz:I;Tamanho:S4;Cor:I;PontoEnc:F;EstoqMin:F"),
                                       QStringLiteral("Filial;Cod_Reduz;Tamanho;Cor")));
        // Cores is defined here because PontosEncomenda joins it to turn the colour code held in
        // PONTOENC into a description.
        defineSeAusente(tabelaCompacta(QStringLiteral("Cores"), QStringLiteral("Codigo:I;Descricao:S30"), QStringLiteral("Codigo")));
    });
}

namespace {

// Registration comes before the loop so that the definitions are in place when garanteTabela is
// called by name. Each read passes the tables its own SQL mentions; a table added to a query
// belongs in that list too.
void garante(Banco& b, std::initializer_list<const char*> tabelas)
{
    registraTabelasConsultasPedido();
    for (const char* t : tabelas)
        b.garanteTabela(QString::fromLatin1(t));
}

// The mask sets the decimals shown, so the same amount can appear with two decimals as a price and
// three as a quantity. Only the text is affected; calculations work on the Moeda itself.
QString valor(const char* mascara, Moeda v) { return FormatFloat(QString::fromLatin1(mascara), v); }
// An invalid date becomes empty text, so a row without a date leaves its cell blank.
QString data(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

/// A read-only grid and "Fechar", above it the lines of `cabecalho`;
/// `numericas`: the grid's columns of numbers.
DialogoValores janelaLista(const char* classe, const char* titulo, QStringList colunas, QList<int> numericas,
                           std::vector<QStringList> linhas, const std::vector<std::pair<QString, QString>>& cabecalho = {})
{
    using namespace campos;
    // The heading lines become read-only fields named Info1, Info2 and so on, placed ahead of the
    // grid. With no heading the window holds the grid alone.
    std::vector<CampoValores> c;
    int n = 0;
    for (const auto& [rotulo, texto] : cabecalho) {
        (void)texto;
        // The field starts blank because its name and label are only known here, from the counter
        // and from the caller's pair.
        CampoValores x = somenteLeitura(campo("", "", 0));
        x.nome = QStringLiteral("Info%1").arg(++n);
        x.rotulo = rotulo;
        c.push_back(x);
    }
    c.push_back(numeros(grade("Lista", "", std::move(colunas)), std::move(numericas)));
    DialogoValores d(QString::fromLatin1(classe), QString::fromUtf8(titulo), std::move(c), QStringLiteral("Fechar"));
    // The counter restarts so that this second pass over cabecalho produces the same names as the
    // first and each text lands in the field made for its label. Both loops must keep the same
    // order.
    n = 0;
    for (const auto& [rotulo, texto] : cabecalho)
        d.define(QStringLiteral("Info%1").arg(++n), texto);
    // Noted before linhas is moved into the window, since the vector's content cannot be relied on
    // afterwards. An empty list gets the choice -1, any other starts on its first row.
    const bool vazia = linhas.empty();
    d.defineLinhas(QStringLiteral("Lista"), std::move(linhas));
    d.defineEscolha(QStringLiteral("Lista"), vazia ? -1 : 0);
    d.focoInicial = QStringLiteral("Lista");
    return d;
}

} // namespace

// ---- special conditions ---------------------------------------------------------------------------

CondicoesEspeciais LeCondicoesEspeciais(Banco& b, int filial, int cliente)
{
    // With no matching row the result keeps its defaults, existe staying false. Should several
    // rows match, each one overwrites the last, so the final one read is returned.
    garante(b, {"Clifor3"});
    CondicoesEspeciais c;
    ConsultaLinhas(b, QStringLiteral("SELECT Prazo, Tabela, Observacao, Desp_Financ FROM Clifor3 WHERE Filial = ? AND "
                                     "Cod_Clifor = ?"),
                   {filial, cliente}, [&](const LinhaConsulta& l) {
                       // Filled by position: the order of the struct's members, existe first, has
                       // to agree with the order of the SELECT's columns. Moving either one alone
                       // would put a value under the wrong name.
                       c = {true, l.texto(0).trimmed(), l.texto(1).trimmed(), l.texto(2).trimmed(), l.moeda(3)};
                   });
    return c;
}

void ConsultaCondicoesEspeciais(Banco& b, int filial, int cliente)
{
    // existe is not consulted here, so a client without a row still gets the window, with the text
    // fields blank.
    const CondicoesEspeciais c = LeCondicoesEspeciais(b, filial, cliente);
    using namespace campos;
    DialogoValores d(QStringLiteral("TfoConsCondEspeciais"), QStringLiteral("Condições Especiais"),
                     {somenteLeitura(campo("Prazo", "Prazo", 20)), somenteLeitura(campo("Tabela", "Tabela", 10)),
                      somenteLeitura(campo("Observacao", "Observação", 50)),
                      somenteLeitura(campo("Desp_Financ", "Desp. Financeira", 10))},
                     QStringLiteral("Fechar"));
    d.define(QStringLiteral("Prazo"), c.prazo);
    d.define(QStringLiteral("Tabela"), c.tabela);
    d.define(QStringLiteral("Observacao"), c.observacao);
    d.define(QStringLiteral("Desp_Financ"), valor("##0.00", c.despFinanc));
    d.mostra();
}

// ---- the client's previous orders ------------------------------------------------------------------

std::vector<ItemPedidoCliente> PedidosDoCliente(Banco& b, int filial, const QString& sistema, int cliente,
                                                OrdemPedidosCliente ordem)
{
    garante(b, {"Pdcpi"});
    // The order clause is one of three fixed texts, so nothing typed reaches the SQL; branch,
    // system and client are bound. SEQUENCIA comes last in each, which keeps the items of one
    // order in sequence. The sorting also decides which row LocalizaPedidoCliente finds, as it
    // stops at the first match: by description, the same product text shows the highest order
    // number first.
    const QString ordenacao = ordem == OrdemPedidosCliente::Numero ? QStringLiteral(" ORDER BY NUM_PDCP DESC, SEQUENCIA")
                              : ordem == OrdemPedidosCliente::Data
                                  ? QStringLiteral(" ORDER BY DT_LANCAM DESC, NUM_PDCP, SEQUENCIA")
                                  : QStringLiteral(" ORDER BY DESCR_PROD, NUM_PDCP DESC, SEQUENCIA");
    std::vector<ItemPedidoCliente> r;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT NUM_PDCP, DT_LANCAM, SEQUENCIA, COD_REDUZ, DESCR_PROD, QUANTIDADE, PRECO_UNIT, "
                                  "LISTA FROM Pdcpi WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ?") +
                       ordenacao,
                   {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
                       // The indexes follow the SELECT's column order, so a column inserted in the
                       // middle of the query shifts all those after it.
                       ItemPedidoCliente i;
                       i.pedido = int(l.inteiro(0));
                       i.emissao = l.data(1);
                       i.sequencia = int(l.inteiro(2));
                       i.produto = int(l.inteiro(3));
                       i.descricao = l.texto(4).trimmed();
                       i.quantidade = l.moeda(5);
                       i.preco = l.moeda(6);
                       i.lista = l.texto(7).trimmed();
                       r.push_back(i);
                   });
    return r;
}

// The int is an index into linhas, the QString a message for the user. The search is linear and
// does not depend on the rows being sorted; ordem only says which member is compared with the
// text.
std::variant<int, QString> LocalizaPedidoCliente(const std::vector<ItemPedidoCliente>& linhas, OrdemPedidosCliente ordem,
                                                 const QString& texto)
{
    const QString t = texto.trimmed();
    // Clearing the box is no error: it gives -1, and the caller leaves the selection where it was.
    if (t.isEmpty())
        return -1;
    switch (ordem) {
    case OrdemPedidosCliente::Numero: {
        bool ok = false;
        // The whole text must convert, so "12a" gives the message, as does a number too large for
        // an int. With orders 12 and 125 listed, typing "125" finds nothing at "1", stops on order
        // 12 at "12" and moves on to 125 at the last digit.
        const int n = t.toInt(&ok);
        if (!ok)
            return QStringLiteral("'%1' não é um valor inteiro válido").arg(t);
        for (size_t k = 0; k < linhas.size(); ++k)
            if (linhas[k].pedido == n)
                return int(k);
        return -1;
    }
    case OrdemPedidosCliente::Data: {
        // This runs while the user types, so a date still being written, such as "05/03/20", must
        // return quietly. From ten characters on the text has to be a real date: "31/02/2024" gets
        // the message.
        if (t.size() < 10)
            return -1;
        const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            return QStringLiteral("'%1' não é uma data válida").arg(t);
        for (size_t k = 0; k < linhas.size(); ++k)
            if (linhas[k].emissao == d)
                return int(k);
        return -1;
    }
    case OrdemPedidosCliente::Descricao:
        // The text may stand anywhere in the description, so "fuso" finds "PARAFUSO"; the first
        // such row in the current order wins.
        for (size_t k = 0; k < linhas.size(); ++k)
            if (linhas[k].descricao.contains(t, Qt::CaseInsensitive))
                return int(k);
        return -1;
    }
    return -1;
}

// The window is modal: the handlers capture the locals by reference, and the chosen row is read
// once mostra has returned. linhas always holds the rows now in the grid.
std::optional<int> ConsultaPedidosCliente(Banco& b, int filial, const QString& sistema, int cliente,
                                          const QString& nomeCliente)
{
    using namespace campos;
    DialogoValores d(QStringLiteral("TfoConsPedidosCliente"), QStringLiteral("Consulta Pedidos por Cliente"),
                     {somenteLeitura(campo("Cliente", "Cliente", 60)), campo("EdPedido", "Pedido", 9),
                      campo("EdData", "Emissão", 10), campo("EdDescricao", "Descrição", 60),
                      numeros(grade("Lista", "",
                                    {QStringLiteral("Pedido"), QStringLiteral("Emissão"), QStringLiteral("Item"),
                                     QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Quant."),
                                     QStringLiteral("R$ Unit."), QStringLiteral("Lista")}),
                              {0, 2, 3, 5, 6})},
                     QStringLiteral("Fechar"));
    d.define(QStringLiteral("Cliente"), nomeCliente);
    // Matches the box that receives the focus below, so typing there at once needs no reload.
    OrdemPedidosCliente ordem = OrdemPedidosCliente::Descricao;
    std::vector<ItemPedidoCliente> linhas;
    // Reloads linhas and the grid together in the current order. They must not be changed
    // separately, because the grid's choice is used as an index into linhas.
    const auto carrega = [&](DialogoValores& x) {
        linhas = PedidosDoCliente(b, filial, sistema, cliente, ordem);
        std::vector<QStringList> t;
        for (const ItemPedidoCliente& i : linhas)
            t.push_back({QString::number(i.pedido), data(i.emissao), QString::number(i.sequencia), QString::number(i.produto),
                         i.descricao, valor("#,###,##0.0", i.quantidade), valor("###,##0.00", i.preco), i.lista});
        x.defineLinhas(QStringLiteral("Lista"), std::move(t));
        x.defineEscolha(QStringLiteral("Lista"), linhas.empty() ? -1 : 0);
    };
    carrega(d);
    d.focoInicial = QStringLiteral("EdDescricao");
    const auto ordemDe = [](const QString& c) {
        // Any name other than the first two counts as the description, which is why aoMudar
        // filters out other fields before calling this.
        return c == QLatin1String("EdPedido") ? OrdemPedidosCliente::Numero
               : c == QLatin1String("EdData") ? OrdemPedidosCliente::Data
                                               : OrdemPedidosCliente::Descricao;
    };
    d.aoMudar = [&](DialogoValores& x, const QString& c) {
        if (c != QLatin1String("EdPedido") && c != QLatin1String("EdData") && c != QLatin1String("EdDescricao"))
            return;
        // typing in another box: that box's order, the other two cleared
        if (ordemDe(c) != ordem) {
            // ordem must be set before carrega, which reads it for the query. The search further
            // down then runs on the newly sorted rows, so the index it returns fits the grid.
            ordem = ordemDe(c);
            for (const char* e : {"EdPedido", "EdData", "EdDescricao"})
                if (QLatin1String(e) != c)
                    x.define(QString::fromLatin1(e), QString());
            carrega(x);
        }
        const auto onde = LocalizaPedidoCliente(linhas, ordem, x.valor(c));
        if (const QString* e = std::get_if<QString>(&onde)) {
            dialogos().mostra(*e);
            return;
        }
        // With -1 the selection stays on the row it had, rather than being cleared while the user
        // is still typing.
        if (std::get<int>(onde) >= 0)
            x.defineEscolha(QStringLiteral("Lista"), std::get<int>(onde));
    };
    d.mostra();
    // The row selected at closing gives the answer, whether it was reached by typing or in the
    // grid. An empty list has no selection and returns nullopt.
    const int k = d.escolha(QStringLiteral("Lista"));
    if (k < 0 || k >= int(linhas.size()))
        return std::nullopt;
    return linhas[size_t(k)].produto;
}

// ---- price lists ---------------------------------------------------------------------------------

QStringList TitulosListasPreco(Banco& b)
{
    garante(b, {"NomLista"});
    // All six titles are filled first, LISTA1 to LISTA6, and then replaced from the top by the
    // rows found. With four rows, the last two columns keep LISTA5 and LISTA6.
    QStringList t;
    for (int k = 1; k <= 6; ++k)
        t << QStringLiteral("LISTA%1").arg(k);
    // Titles are assigned by the row's position in the result, not by the value of its Lista
    // column. LIMIT 6 is what keeps n inside the six entries of t, so the two sixes must change
    // together.
    int n = 0;
    ConsultaLinhas(b, QStringLiteral("SELECT Descricao FROM NomLista ORDER BY Filial, Lista LIMIT 6"), {},
                   [&](const LinhaConsulta& l) { t[n++] = l.texto(0).trimmed(); });
    return t;
}

void ConsultaPrecosProduto(Banco& b, int filial, int produto)
{
    garante(b, {"Estproma"});
    std::vector<QStringList> linhas;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT LISTA1, LISTA2, LISTA3, LISTA4, LISTA5, LISTA6 FROM Estproma WHERE Filial = ? "
                                  "AND Cod_Reduz = ?"),
                   {filial, produto}, [&](const LinhaConsulta& l) {
                       QStringList r;
                       // The cells run from LISTA1 to LISTA6, the same order as the titles, as the
                       // two are matched only by position. A product without a row gives an empty
                       // grid under the titles.
                       for (int k = 0; k < 6; ++k)
                           r << valor("#,###,##0.00", l.moeda(k));
                       linhas.push_back(r);
                   });
    janelaLista("TfoConsPrecosProduto", "Consulta Preços", TitulosListasPreco(b), {0, 1, 2, 3, 4, 5}, std::move(linhas))
        .mostra();
}

// ---- reorder points ----------------------------------------------------------------------------------

std::vector<PontoEncomenda> PontosEncomenda(Banco& b, int filial, int produto)
{
    garante(b, {"PONTOENC", "Cores"});
    std::vector<PontoEncomenda> r;
    // The inner join leaves out a row whose colour code has no entry in Cores. Within a size the
    // rows follow the colour code, not the description shown.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT P.Tamanho, C.Descricao, P.PontoEnc, P.EstoqMin FROM PONTOENC P JOIN Cores C ON "
                                  "C.Codigo = P.Cor WHERE P.Filial = ? AND P.Cod_Reduz = ? ORDER BY P.Tamanho, P.Cor"),
                   {filial, produto}, [&](const LinhaConsulta& l) {
                       r.push_back({l.texto(0).trimmed(), l.texto(1).trimmed(), l.moeda(2), l.moeda(3)});
                   });
    return r;
}

void ConsultaPontoEncomenda(Banco& b, int filial, int produto)
{
    std::vector<QStringList> linhas;
    for (const PontoEncomenda& p : PontosEncomenda(b, filial, produto))
        linhas.push_back({p.tamanho, p.cor, valor("#,###,##0.00", p.ponto), valor("#,###,##0.00", p.minimo)});
    janelaLista("TfoConsPontoEncProduto", "Consulta Ponto de Encomenda",
                {QStringLiteral("Tamanho"), QStringLiteral("Cor"), QStringLiteral("P.Encomenda"), QStringLiteral("Estoque Min.")},
                {2, 3}, std::move(linhas))
        .mostra();
}

// ---- price build-up ------------------------------------------------------------------------------------

Moeda SomaComposicaoPreco(Moeda preco, const QString& campo, Moeda valor, Moeda precoCompra)
{
    Moeda parcela = valor;
    // The percentage is taken on the purchase price and not on the running price, so several
    // percentages in a row do not compound.
    if (campo.mid(4, 3).compare(QLatin1String("Per"), Qt::CaseInsensitive) == 0)
        parcela = precoCompra * valor / Moeda::deInteiro(100);
    if (campo.startsWith(QLatin1String("Desc"), Qt::CaseInsensitive))
        preco -= parcela;
    else
        preco += parcela;
    // The cut is made at every step, not only at the end, so the price carried into the next step
    // already has two decimals.
    return preco.trunca(2);
}

bool BuscaPrecoComposicao(TDMMovPed& dm)
{
    Table& i = dm.TPdcpi;
    Table& p = dm.TEstProma;
    // The price is written into the item's current record, so the item table must be in edit or
    // insert state, and the product table must stand on a record to supply Cod_Reduz. Otherwise no
    // window opens and the result is false.
    if ((i.State() != dsEdit && i.State() != dsInsert) || !p.Active() || p.IsEmpty())
        return false;
    Banco& b = i.banco();
    garante(b, {"Precos"});
    // This list serves three purposes by position: it makes the SELECT, it matches titulos for the
    // grid and the column chooser, and it gives SomaComposicaoPreco the name it decides by. A
    // column must be added to or moved in both lists alike, and PrecoCompra has to stay first, as
    // v[0] is used as the purchase price.
    static const QStringList campos = {QStringLiteral("PrecoCompra"), QStringLiteral("DescPer"), QStringLiteral("DescVlr"),
                                       QStringLiteral("AcrePer"),     QStringLiteral("AcreVlr1"), QStringLiteral("AcreVlr2"),
                                       QStringLiteral("PrecoCompraLiq")};
    static const QStringList titulos = {QStringLiteral("Preço Bruto"), QStringLiteral("%Desc."), QStringLiteral("$Desc."),
                                        QStringLiteral("%Acre."),      QStringLiteral("$Acre1"), QStringLiteral("$Acre2"),
                                        QStringLiteral("Preço Liq.")};
    std::vector<std::vector<Moeda>> valores;
    std::vector<QStringList> linhas;
    ConsultaLinhas(b, QStringLiteral("SELECT %1 FROM Precos WHERE Filial = ? AND Cod_Reduz = ?").arg(campos.join(QStringLiteral(", "))),
                   {contexto().FilialAtual, p[QStringLiteral("Cod_Reduz")].AsInteger()}, [&](const LinhaConsulta& l) {
                       std::vector<Moeda> v;
                       QStringList t;
                       for (int k = 0; k < campos.size(); ++k) {
                           v.push_back(l.moeda(k));
                           t << valor("#,###,##0.00", v.back());
                       }
                       // The amounts are kept apart from the formatted text, so "+" calculates
                       // with the values read rather than with text parsed back from the grid.
                       valores.push_back(v);
                       linhas.push_back(t);
                   });
    using namespace campos;
    DialogoValores d(QStringLiteral("TfoBuscaPrecoRulbem"), QStringLiteral("Busca Preço"),
                     {numeros(grade("Lista", "", titulos), {0, 1, 2, 3, 4, 5, 6}), lista("Coluna", "Coluna", titulos), botao("BtnLimpa", "C"),
                      botao("BtnSoma", "+"), somenteLeitura(campo("PRECO_UNIT", "Preço Unit.", 18))},
                     QStringLiteral("Fechar"));
    // The build-up starts from the item's present price, so "+" adds to it; "C" first starts from
    // zero. The starting value is kept as Moeda so that an untouched window compares equal at the
    // end.
    const Moeda inicial = Moeda::deDouble(i[QStringLiteral("PRECO_UNIT")].AsFloat());
    Moeda preco = inicial;
    const auto mostra = [&](DialogoValores& x) { x.define(QStringLiteral("PRECO_UNIT"), valor("#,###,##0.00", preco)); };
    const bool vazia = linhas.empty();
    d.defineLinhas(QStringLiteral("Lista"), std::move(linhas));
    d.defineEscolha(QStringLiteral("Lista"), vazia ? -1 : 0);
    d.defineEscolha(QStringLiteral("Coluna"), 0);
    mostra(d);
    d.focoInicial = QStringLiteral("Lista");
    // Only the two buttons change the price. Moving through the grid or the column list leaves
    // through the last branch, and the choice is read when "+" is pressed.
    d.aoMudar = [&](DialogoValores& x, const QString& c) {
        if (c == QLatin1String("BtnLimpa")) {
            preco = Moeda();
        } else if (c == QLatin1String("BtnSoma")) {
            const int linha = x.escolha(QStringLiteral("Lista"));
            const int coluna = x.escolha(QStringLiteral("Coluna"));
            // With no purchase prices the chosen row is -1, and "+" then leaves the price as it
            // was.
            if (linha < 0 || linha >= int(valores.size()) || coluna < 0)
                return;
            const std::vector<Moeda>& v = valores[size_t(linha)];
            preco = SomaComposicaoPreco(preco, campos[coluna], v[size_t(coluna)], v[0]);
        } else {
            return;
        }
        mostra(x);
    };
    // Whether anything is written depends only on the price: clearing and building the same amount
    // again counts as no change. The value goes into the open record, and posting it is left to
    // the caller.
    d.mostra();
    // Only the price: the discount taken off it is not recorded again as
    // the item's discount, which the totals would take off a second time.
    if (preco == inicial)
        return false;
    i[QStringLiteral("PRECO_UNIT")].SetAsFloat(preco.paraDouble());
    return true;
}

// ---- purchase entries of a product ------------------------------------------------------------------

std::vector<EntradaCompraProduto> EntradasProduto(Banco& b, int filial, int produto)
{
    garante(b, {"Notas", "Notai", "Clifor"});
    std::vector<EntradaCompraProduto> r;
    // Items are tied to their invoice by branch, number, type, client or supplier code and date
    // together, as the number alone need not be unique. The supplier's name comes from a subselect
    // with MIN, so an item yields one row however many names match, and is not lost when none
    // does.
    ConsultaLinhas(
        b,
        QStringLiteral("SELECT I.Num_Nota, I.DT_ENTRADA, (SELECT MIN(C.NOME) FROM Clifor C WHERE C.Filial = I.Filial AND "
                       "C.Cod_Clifor = I.Cod_Clifor), I.QUANTIDADE, I.PRECO_UNIT FROM Notai I JOIN Notas N ON "
                       "N.Filial = I.Filial AND N.Num_Nota = I.Num_Nota AND N.Tipo_Nota = I.Tipo_Nota AND "
                       "N.Cod_Clifor = I.Cod_Clifor AND N.DT_ENTRADA = I.DT_ENTRADA WHERE I.Filial = ? AND "
                       "I.Cod_Reduz = ? AND N.SISTEMA = 'E' AND N.Est_Hist = 1 ORDER BY I.DT_ENTRADA DESC, I.Num_Nota DESC"),
        {filial, produto}, [&](const LinhaConsulta& l) {
            // Filled by position: the SELECT's columns follow the members of EntradaCompraProduto.
            r.push_back({int(l.inteiro(0)), l.data(1), l.texto(2).trimmed(), l.moeda(3), l.moeda(4)});
        });
    return r;
}

void ConsultaEntradasProduto(Banco& b, int filial, int produto, const QString& nomeProduto)
{
    std::vector<QStringList> linhas;
    for (const EntradaCompraProduto& e : EntradasProduto(b, filial, produto))
        linhas.push_back({QString::number(e.nota), data(e.data), e.fornecedor, valor("#,###,##0.000", e.quantidade),
                          valor("#,###,##0.00", e.preco)});
    // The product's name goes in as the single heading pair, which janelaLista shows as Info1
    // above the grid.
    janelaLista("TfoConsEntradasProduto", "Consulta Entradas por Produto",
                {QStringLiteral("Nota"), QStringLiteral("Data"), QStringLiteral("Fornecedor"), QStringLiteral("Quantidade"),
                 QStringLiteral("Preço Un.")},
                {0, 3, 4}, std::move(linhas), {{QStringLiteral("Produto"), nomeProduto}})
        .mostra();
}

// ---- invoices of an order item -------------------------------------------------------------------------

std::vector<NotaItemPedido> NotasDoItemPedido(Banco& b, int filial, int pedido, int item)
{
    garante(b, {"Notai"});
    std::vector<NotaItemPedido> r;
    // Notai carries the order number and the order item it came from, so no join is needed. An
    // item invoiced in parts returns one row for each invoice line, the earliest date first.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Num_Nota, Num_Item, DT_ENTRADA FROM Notai WHERE Filial = ? AND Ord_Compra = ? AND "
                                  "It_OrdComp = ? ORDER BY DT_ENTRADA, Num_Nota, Num_Item"),
                   {filial, pedido, item},
                   [&](const LinhaConsulta& l) { r.push_back({int(l.inteiro(0)), int(l.inteiro(1)), l.data(2)}); });
    return r;
}

void MostraNotasItemPedido(Banco& b, int filial, int pedido, int item)
{
    std::vector<QStringList> linhas;
    for (const NotaItemPedido& n : NotasDoItemPedido(b, filial, pedido, item))
        linhas.push_back({QString::number(n.nota), QString::number(n.item), data(n.data)});
    janelaLista("TfoMostraNotas", "Notas Fiscais do Item do Pedido",
                {QStringLiteral("Nº Nota"), QStringLiteral("Item"), QStringLiteral("Data")}, {0, 1}, std::move(linhas))
        .mostra();
}

// ---- the client's purchases since a date ---------------------------------------------------------------

QDate InicioComprasCliente(int instalacao, const QDate& hoje)
{
    // Today's date is passed in, so the result depends only on the arguments. From 31 March of a
    // leap year, 60 days back is 31 January.
    return instalacao == 7 ? QDate(2006, 1, 1) : hoje.addDays(-60);
}

std::vector<CompraCliente> ComprasDoCliente(Banco& b, int filial, int cliente, const QDate& desde, const QString& filtro)
{
    garante(b, {"Notas", "Notai", "Vendedor", "Transpor"});
    // The joins to Vendedor and Transpor are LEFT so that an item whose invoice has no matching
    // seller or carrier is still listed. The join to Notas is an inner one: an item without its
    // invoice header is left out.
    QString sql = QStringLiteral(
        "SELECT I.Cod_Reduz, I.DESCR_PROD, I.QUANTIDADE, I.PRECO_UNIT, I.Num_Nota, I.DT_ENTRADA, V.NOME_VENDE, N.Prazo, "
        "T.TR_NOME, N.FRT_CIFFOB, I.Ord_Compra, N.Transf_Icms FROM Notai I JOIN Notas N ON N.Filial = I.Filial AND "
        "N.Num_Nota = I.Num_Nota AND N.Tipo_Nota = I.Tipo_Nota AND N.Cod_Clifor = I.Cod_Clifor AND "
        "N.DT_ENTRADA = I.DT_ENTRADA LEFT JOIN Vendedor V ON V.Filial = N.Filial AND V.Cod_Vende = N.Cod_Vend2 "
        "LEFT JOIN Transpor T ON T.Tr_Codigo = N.Tr_Codigo WHERE I.Filial = ? AND I.Cod_Clifor = ? AND "
        "I.DT_ENTRADA >= ?");
    // The values are bound in the order of the question marks. The filter's condition is appended
    // after the three fixed ones and its value is added last, which keeps the two in step; a new
    // condition must follow the same pattern.
    QVariantList v{filial, cliente, desde};
    // A filter of blanks counts as none, and every product is listed.
    if (!filtro.trimmed().isEmpty()) {
        const BuscaTexto t = buscaTexto(QStringLiteral("I.DESCR_PROD"), filtro.trimmed(), false, QStringLiteral("?"), 60);
        sql += QStringLiteral(" AND ") + t.condicao;
        v << t.valor;
    }
    // Added after the optional filter, since the ORDER BY has to close the statement.
    sql += QStringLiteral(" ORDER BY I.DT_ENTRADA DESC, I.Cod_Reduz");
    std::vector<CompraCliente> r;
    ConsultaLinhas(b, sql, v, [&](const LinhaConsulta& l) {
        CompraCliente c;
        c.produto = int(l.inteiro(0));
        c.descricao = l.texto(1).trimmed();
        c.quantidade = l.moeda(2);
        c.preco = l.moeda(3);
        c.nota = int(l.inteiro(4));
        c.emissao = l.data(5);
        c.balconista = l.texto(6).trimmed();
        c.prazo = l.texto(7).trimmed();
        c.transportador = l.texto(8).trimmed();
        c.frete = int(l.inteiro(9));
        c.pedido = int(l.inteiro(10));
        c.transfIcms = l.moeda(11);
        r.push_back(c);
    });
    return r;
}

QWidget* ConsultaComprasCliente(Banco& b, int filial, int cliente, const QString& nomeCliente, QWidget* dono)
{
    using namespace campos;
    // Held by pointer and not as a local object, because the window is still open after this
    // function returns.
    auto d = std::make_unique<DialogoValores>(
        QStringLiteral("TfoConsultaMovCliente"), QStringLiteral("Cliente :   ") + nomeCliente,
        std::vector<CampoValores>{
            campo("EdData", "A partir de", 10), campo("EdFiltro", "Filtro Produtos", 60),
            numeros(grade("Lista", "",
                          {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Quantidade"),
                           QStringLiteral("Preço Unit."), QStringLiteral("Nota"), QStringLiteral("Emissão"),
                           QStringLiteral("Balconista"), QStringLiteral("Cond.Pgto."), QStringLiteral("Transportador"),
                           QStringLiteral("1-Cif/2-Fob"), QStringLiteral("Pedido"), QStringLiteral("Transf.ICMS")}),
                    {0, 2, 3, 4, 9, 10, 11}),
            botao("BtnFechar", "Fechar", true)});
    // Must be set before the first query, which reads its start date back from this field in the
    // same dd/MM/yyyy form.
    d->define(QStringLiteral("EdData"), data(InicioComprasCliente(contexto().FatModNf, QDate::currentDate())));
    // the window outlives this call: the rules hold only the connection and the keys
    Banco* banco = &b;
    // Captures by value, as the parameters are gone by the time "OK" is pressed. The Banco itself
    // is not copied, so it must stay alive as long as the window does.
    const auto consulta = [banco, filial, cliente](DialogoValores& x) {
        const QDate desde = QDate::fromString(x.valor(QStringLiteral("EdData")).trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!desde.isValid()) {
            // The grid is emptied as well, so that rows from an earlier date do not stay under a
            // date that was refused.
            x.defineLinhas(QStringLiteral("Lista"), {});
            dialogos().mostra(QStringLiteral("'%1' não é uma data válida").arg(x.valor(QStringLiteral("EdData")).trimmed()));
            return false;
        }
        std::vector<QStringList> t;
        for (const CompraCliente& c : ComprasDoCliente(*banco, filial, cliente, desde, x.valor(QStringLiteral("EdFiltro"))))
            t.push_back({QString::number(c.produto), c.descricao, valor("##,##0.000", c.quantidade),
                         valor("##,##0.00", c.preco), QString::number(c.nota), data(c.emissao), c.balconista, c.prazo,
                         c.transportador, QString::number(c.frete), QString::number(c.pedido),
                         valor("##,##0.00", c.transfIcms)});
        x.defineLinhas(QStringLiteral("Lista"), std::move(t));
        return true;
    };
    // Runs once before the window is shown, so it opens already filled from the default date.
    consulta(*d);
    // "OK" runs the query again; the window stays until "Fechar"
    d->aoConfirmar = [consulta](DialogoValores& x) -> std::optional<QString> {
        // The handler owns its own copy of consulta, the local one ending with this function. Date
        // and filter are read afresh at each press, so edits in either box take effect here.
        consulta(x);
        return QStringLiteral("EdData");
    };
    // Ownership passes to the window here, and d must not be used afterwards.
    return DialogoValores::mostraSemEsperar(std::move(d), dono);
}

} // namespace krav
