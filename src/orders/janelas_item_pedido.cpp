/*
 * Builds the small windows that work on an order's items: two search dialogs that write a formula
 * or a unit price into the current item row, two detail lists kept per item, and one list that
 * changes the deposit of an order's items. The searches query the database into a vector, show it
 * in a grid and use the chosen row number as the index into that vector. The detail lists pair a
 * configuration, which names the linking columns, with a list of master values read from the
 * current row; the two must agree position by position. Windows that need a current row do nothing
 * when their table is closed or empty.
 */
#include "orders/janelas_item_pedido.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "orders/dialogos_item_pedido.h"
#include "orders/movpedidos_logica.h"
#include "products/tabelas_precos.h"
#include "services/permissoes.h"
#include "ui/dialogo_lista_detalhe.h"
#include "ui/grade_dados.h"
#include "ui/painel_lista_detalhe.h"

#include <QSqlQuery>
#include <mutex>

namespace krav {

// Can be called before every query, as the functions below do. The two shared registrations run on
// each call, while the definition made here runs once per process; with call_once, a second thread
// arriving meanwhile waits until the first has finished.
void registraTabelasJanelasItemPedido()
{
    registraTabelasMovPed();
    registraTabelasPrecos();
    static std::once_flag feito;
    std::call_once(feito, [] {
        // Price variations of a product, chosen in place of its price.
        defineSeAusente(tabelaCompacta(QStringLiteral("Variacao"),
                                       QStringLiteral("Filial:I;Cod_Reduz:I;Seq:SI;Descricao:S40;Preco:F"),
                                       QStringLiteral("Filial;Cod_Reduz;Seq")));
    });
}

namespace {

/// An empty box is no filter; anything else must be a whole number.
std::variant<std::optional<int>, QString> inteiroOpcional(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::optional<int>();
    // toInt fails on overflow as well as on letters, so "12a" and "99999999999" both give the
    // message. "0" is a valid number and returns a filled optional, which is different from an
    // empty box.
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        return QStringLiteral("'%1' não é um valor inteiro válido").arg(t);
    return std::optional<int>(v);
}

/// "OK" only on a row of the grid `Lista` (`total` rows); else the focus
/// goes to `foco`.
std::function<std::optional<QString>(DialogoValores&)> exigeLinha(std::function<size_t()> total, QString foco)
{
    // The row count comes through a function, not a number, because the list can be replaced while
    // the dialog is open; the check must see its size at the moment of confirming. An empty list
    // has choice -1 and is refused here, so code after a confirmed dialog can index without
    // checking again.
    return [total = std::move(total), foco = std::move(foco)](DialogoValores& x) -> std::optional<QString> {
        const int k = x.escolha(QStringLiteral("Lista"));
        if (k < 0 || size_t(k) >= total())
            return foco;
        return std::nullopt;
    };
}

} // namespace

// ---- formula search --------------------------------------------------------------------

std::variant<std::vector<FormulaListada>, QString> ConsultaFormulas(Banco& b, int filial, const QString& cliente,
                                                                    const QString& produto, const QString& formula)
{
    registraTabelasJanelasItemPedido();
    // Both numbers are checked before any SQL is built, and the first bad one is returned as the
    // message; if client and product are both wrong, only the client is reported.
    const auto c = inteiroOpcional(cliente);
    if (const QString* e = std::get_if<QString>(&c))
        return *e;
    const auto p = inteiroOpcional(produto);
    if (const QString* e = std::get_if<QString>(&p))
        return *e;
    b.garanteTabela(QStringLiteral("Formula"));
    QString sql = QStringLiteral("SELECT Cod_Clifor, Cod_Reduz, Formula, COR FROM Formula WHERE Filial = ?");
    // Each condition appended to the text must append its value in the same step, since the
    // placeholders are filled by position. Client "12", an empty product and formula " AB " give
    // conditions on Filial, Cod_Clifor and Formula, with the values filial, 12 and "AB".
    QVariantList v{filial};
    // This tests whether the optional holds a value, not the value itself, so a typed 0 still
    // filters on client 0.
    if (std::get<std::optional<int>>(c)) {
        sql += QStringLiteral(" AND Cod_Clifor = ?");
        v << *std::get<std::optional<int>>(c);
    }
    if (std::get<std::optional<int>>(p)) {
        sql += QStringLiteral(" AND Cod_Reduz = ?");
        v << *std::get<std::optional<int>>(p);
    }
    // The comparison is with the whole name, so part of a formula's name finds only a formula
    // called exactly that.
    if (!formula.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND Formula = ?");
        v << formula.trimmed();
    }
    sql += QStringLiteral(" ORDER BY Formula, Cod_Reduz");
    QSqlQuery q = b.executaPreparada(sql, v);
    std::vector<FormulaListada> r;
    while (q.next())
        r.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString().trimmed(), q.value(3).toString().trimmed()});
    return r;
}

// Returns true only after the chosen formula was written to the item's field; posting the row is
// left to the caller. Cancelling leaves the item as it was.
bool PesquisaFormulas(TDMMovPed& dm)
{
    Table& i = dm.TPdcpi;
    Banco& b = i.banco();
    const int filial = contexto().FilialAtual;
    using namespace campos;
    DialogoValores d(QStringLiteral("TFoPesqFormulas"), QStringLiteral("Pesquisa de Formulas"),
                     {campo("EdCliente", "Cliente", 9), campo("EdProduto", "Produto", 9), campo("EdFormula", "Formula", 10),
                      botao("BtnFiltrar", "Filtrar"),
                      numeros(grade("Lista", "", {QStringLiteral("Cliente"), QStringLiteral("Produto"), QStringLiteral("Formula"),
                                          QStringLiteral("Cor")}), {0, 1}),
                      botao("BtnCancelar", "Cancelar", true)});
    std::vector<FormulaListada> lista;
    // Captures the local list by reference, which works because the dialog is shown and finished
    // inside this function. On a bad number it shows the message and returns before touching
    // anything, so the previous list and grid rows still match each other.
    const auto filtra = [&](DialogoValores& x) {
        auto r = ConsultaFormulas(b, filial, x.valor(QStringLiteral("EdCliente")), x.valor(QStringLiteral("EdProduto")),
                                  x.valor(QStringLiteral("EdFormula")));
        if (const QString* e = std::get_if<QString>(&r)) {
            dialogos().mostra(*e);
            return;
        }
        lista = std::get<std::vector<FormulaListada>>(std::move(r));
        std::vector<QStringList> linhas;
        for (const FormulaListada& f : lista)
            linhas.push_back({QString::number(f.cliente), QString::number(f.produto), f.formula, f.cor});
        x.defineLinhas(QStringLiteral("Lista"), std::move(linhas));
        // New rows need a new choice: the old index could lie past the end of a shorter result. -1
        // stands for no row.
        x.defineEscolha(QStringLiteral("Lista"), lista.empty() ? -1 : 0);
    };
    // The item's present formula has to be set before the first filtering, because the filter
    // reads its terms back from the dialog's fields.
    d.define(QStringLiteral("EdFormula"), i[QStringLiteral("Formula")].AsString().trimmed());
    filtra(d);
    d.focoInicial = QStringLiteral("EdCliente");
    // Only the button runs the query again; changes in the other fields wait for it, so half-typed
    // numbers raise no message.
    d.aoMudar = [&](DialogoValores& x, const QString& c) {
        if (c == QLatin1String("BtnFiltrar"))
            filtra(x);
    };
    d.aoConfirmar = exigeLinha([&] { return lista.size(); }, QStringLiteral("EdCliente"));
    if (!d.mostra())
        return false;
    // The grid was filled in the order of the list, so the choice is directly its index; the
    // confirm check has already ruled out -1 and anything past the end.
    const FormulaListada& f = lista[size_t(d.escolha(QStringLiteral("Lista")))];
    Table& t = dm.TFormula;
    if (!t.Active())
        t.Open();
    t.Locate(QStringLiteral("Filial;Formula"), {filial, f.formula});
    i[QStringLiteral("Formula")].SetAsString(f.formula);
    return true;
}

// ---- variations --------------------------------------------------------------------------

std::vector<VariacaoProduto> VariacoesProduto(Banco& b, int filial, int produto)
{
    // The table definition must be registered before garanteTabela asks for the table by name.
    registraTabelasJanelasItemPedido();
    b.garanteTabela(QStringLiteral("Variacao"));
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT Seq, Descricao, Preco FROM Variacao WHERE Filial = ? AND Cod_Reduz = ? ORDER BY Seq"),
        {filial, produto});
    std::vector<VariacaoProduto> r;
    while (q.next())
        r.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), Moeda::deDouble(q.value(2).toDouble())});
    return r;
}

// Takes the product from the current row of TEstProma and puts the chosen variation's price in the
// item's PRECO_UNIT. Returns false, with the item unchanged, when there is no product row or the
// dialog is cancelled. A product without variations still opens the dialog, with an empty grid
// that cannot be confirmed.
bool PesquisaVariacoes(TDMMovPed& dm)
{
    Table& i = dm.TPdcpi;
    Table& p = dm.TEstProma;
    if (!p.Active() || p.IsEmpty())
        return false;
    const std::vector<VariacaoProduto> v =
        VariacoesProduto(i.banco(), contexto().FilialAtual, int(p[QStringLiteral("Cod_Reduz")].AsInteger()));
    using namespace campos;
    DialogoValores d(QStringLiteral("TFoPesqVariacoes"), QStringLiteral("Pesquisa de Variações de Produtos"),
                     {numeros(grade("Lista", "", {QStringLiteral("Seq"), QStringLiteral("Descrição"), QStringLiteral("Preço")}), {0, 2}),
                      botao("BtnCancelar", "Cancelar", true)});
    std::vector<QStringList> linhas;
    for (const VariacaoProduto& x : v)
        linhas.push_back({QString::number(x.seq), x.descricao, FormatFloat(QStringLiteral("#,###,##0.0000"), x.preco)});
    d.defineLinhas(QStringLiteral("Lista"), std::move(linhas));
    d.defineEscolha(QStringLiteral("Lista"), v.empty() ? -1 : 0);
    d.focoInicial = QStringLiteral("Lista");
    d.aoConfirmar = exigeLinha([&] { return v.size(); }, QStringLiteral("Lista"));
    if (!d.mostra())
        return false;
    // The price comes from the queried list and not from the grid, whose text is already formatted
    // with separators and four decimals.
    i[QStringLiteral("PRECO_UNIT")].SetAsFloat(v[size_t(d.escolha(QStringLiteral("Lista")))].preco.paraDouble());
    return true;
}

// ---- detail lists ------------------------------------------------------------------------------

namespace {

// The result follows the order of the names given, and callers rely on that to line up with
// camposMestre.
QVariantList valores(Table& t, std::initializer_list<const char*> campos)
{
    QVariantList r;
    for (const char* c : campos)
        r << t[QString::fromLatin1(c)].Value();
    return r;
}

} // namespace

// Notes hang on the item through Num_Item, whereas the production forecast below uses Sequencia;
// the two keys are not interchangeable.
ConfigListaDetalhe ConfigObservacoesItem()
{
    registraTabelasMovPed();
    ConfigListaDetalhe c;
    c.tabela = QStringLiteral("ObsPdcpi");
    c.camposMestre = {QStringLiteral("Filial"), QStringLiteral("SISTEMA"), QStringLiteral("Num_Pdcp"),
                      QStringLiteral("Cod_Clifor"), QStringLiteral("Num_Item")};
    c.campoOrdinal = QStringLiteral("Seq_Obs");
    c.perguntaExcluir = QStringLiteral("Confirma exclusão do registro ?");
    return c;
}

// Same five columns in the same order as camposMestre in ConfigObservacoesItem; change both
// together.
QVariantList MestreObservacoesItem(Table& item)
{
    return valores(item, {"Filial", "SISTEMA", "Num_Pdcp", "Cod_Clifor", "Num_Item"});
}

void ObservacoesItemPedido(TDMMovPed& dm, QWidget* dono)
{
    Table& i = dm.TPdcpi;
    if (!i.Active() || i.IsEmpty())
        return;
    ConfigDialogoListaDetalhe j;
    j.nome = QStringLiteral("TfoRecObsItensPedido");
    j.titulo = QStringLiteral("Recebe Observações dos Itens do Pedido");
    j.campos = {{QStringLiteral("Observacao"), QStringLiteral("Observação")}};
    j.colunas = {QStringLiteral("Seq_Obs"), QStringLiteral("Observacao")};
    DialogoListaDetalhe d(ConfigObservacoesItem(), j, MestreObservacoesItem(i), dono);
    dialogos().executa(d);
}

// Here the client comes before the order number, the reverse of the notes list. MestrePrevisaoItem
// and the query in PrevisaoDoItemFecha follow this same order, so a change in one must be made in
// all three.
ConfigListaDetalhe ConfigPrevisaoItem()
{
    registraTabelasMovPed();
    ConfigListaDetalhe c;
    c.tabela = QStringLiteral("PREVPROD");
    c.camposMestre = {QStringLiteral("Filial"), QStringLiteral("Sistema"), QStringLiteral("Cod_CliFor"),
                      QStringLiteral("Num_PdCp"), QStringLiteral("Sequencia")};
    c.campoOrdinal = QStringLiteral("Seq_Prev");
    return c;
}

QVariantList MestrePrevisaoItem(Table& item)
{
    return valores(item, {"Filial", "SISTEMA", "Cod_Clifor", "Num_Pdcp", "Sequencia"});
}

// Decides whether the forecast window may close, by comparing the quantities in the database with
// the item's quantity. When they do not match it shows the message itself and returns false.
bool PrevisaoDoItemFecha(ListaDetalheLogica& previsao, Moeda quantidadeItem)
{
    // the stored rows: the window closes only while no row is being edited
    const QVariantList& m = previsao.mestre();
    std::vector<Moeda> q;
    // The query has five placeholders, one per master value. With any other count it is skipped
    // and PrevisaoFecha judges an empty list.
    if (m.size() == 5) {
        QSqlQuery r = previsao.tabela().banco().executaPreparada(
            QStringLiteral("SELECT Quantidade FROM PREVPROD WHERE Filial = ? AND Sistema = ? AND Cod_CliFor = ? AND "
                           "Num_PdCp = ? AND Sequencia = ?"),
            m);
        while (r.next())
            q.push_back(Moeda::deDouble(r.value(0).toDouble()));
    }
    if (PrevisaoFecha(q, quantidadeItem))
        return true;
    dialogos().mostra(QStringLiteral("Quantidade programada não fecha com total do item."));
    return false;
}

void PrevisaoItemPedido(TDMMovPed& dm, QWidget* dono)
{
    Table& i = dm.TPdcpi;
    if (!i.Active() || i.IsEmpty())
        return;
    // Read once, before the window opens, and copied into the closing check, so that check does
    // not depend on where the item table stands later.
    const Moeda quantidade = Moeda::deDouble(i[QStringLiteral("QUANTIDADE")].AsFloat());
    ConfigDialogoListaDetalhe j;
    j.nome = QStringLiteral("TfoCadPrevProdSimples");
    // The last two texts go in through a single arg call, which replaces both markers in one pass;
    // a product description that itself contains something like "%4" is therefore kept literally.
    j.titulo = QStringLiteral("Cadastro de previsão de produção simplificado: pedido %1, item %2, %3 %4")
                   .arg(i[QStringLiteral("Num_Pdcp")].AsInteger())
                   .arg(i[QStringLiteral("Sequencia")].AsInteger())
                   .arg(Format(QStringLiteral("%.2n"), {quantidade}), i[QStringLiteral("DESCR_PROD")].AsString().trimmed());
    j.campos = {{QStringLiteral("Quantidade"), QStringLiteral("Quantidade")},
                {QStringLiteral("Data_Fim"), QStringLiteral("Entrega")},
                {QStringLiteral("Cod_CCusto"), QStringLiteral("O.C.")}};
    j.colunas = {QStringLiteral("Seq_Prev"), QStringLiteral("Quantidade"), QStringLiteral("Data_Fim"),
                 QStringLiteral("Cod_CCusto")};
    j.textoFechar = QStringLiteral("OK");
    j.podeFechar = [quantidade](ListaDetalheLogica& l) { return PrevisaoDoItemFecha(l, quantidade); };
    DialogoListaDetalhe d(ConfigPrevisaoItem(), j, MestrePrevisaoItem(i), dono);
    // no close box: only "OK" leaves, once the rows add up
    d.setWindowFlag(Qt::WindowCloseButtonHint, false);
    dialogos().executa(d);
}

// The permission comes first, so a user without it is never asked for a password. An empty
// callback counts as a refusal; calling an empty std::function would throw.
bool PodeAlterarDepositoItens(const std::function<bool(int)>& autorizaSenha)
{
    if (!TemPermissaoAtual(QStringLiteral("AcessoAltDepositoItensPed")))
        return false;
    return autorizaSenha && autorizaSenha(194);
}

ConfigListaDetalhe ConfigDepositoItens()
{
    registraTabelasMovPed();
    ConfigListaDetalhe c;
    c.tabela = QStringLiteral("Pdcpi");
    c.camposMestre = {QStringLiteral("Filial"), QStringLiteral("SISTEMA"), QStringLiteral("Num_Pdcp"),
                      QStringLiteral("Cod_Clifor")};
    c.campoOrdinal = QStringLiteral("Num_Item");
    return c;
}

// Works on the whole order, so its master is the order header and not an item. The test for a
// header row comes before the authorisation, which avoids asking for a password when there is
// nothing to change. The item list is refreshed afterwards only while it is browsing, leaving a
// row under edit alone.
void AlteraDepositoItens(MovPedidosLogica& l, TDMMovPed& dm, QWidget* dono)
{
    Table& h = dm.TPdcps;
    if (!h.Active() || h.IsEmpty() || !PodeAlterarDepositoItens(l.autorizaSenha))
        return;
    ConfigDialogoListaDetalhe j;
    j.nome = QStringLiteral("TfoAlterarDepositoItens");
    j.titulo = QStringLiteral("Alterar Depósito dos Itens");
    j.colunas = {QStringLiteral("Num_Item"), QStringLiteral("Cod_Reduz"), QStringLiteral("DESCR_PROD"),
                 QStringLiteral("QUANTIDADE"), QStringLiteral("Cod_Deposi")};
    // Rows can be neither added nor removed here, and Cod_Deposi is the only column named for
    // editing in the grid; the others just identify the item.
    j.incluir = j.excluir = false;
    j.camposNaGrade = {QStringLiteral("Cod_Deposi")};
    DialogoListaDetalhe d(ConfigDepositoItens(), j, valores(h, {"Filial", "SISTEMA", "Num_PdCp", "Cod_Clifor"}), dono);
    // The titles are set on the grid's model, which exists only once the dialog is built. They are
    // decoded as UTF-8 because of their accents; fromLatin1 would turn "Código" into "CÃ³digo",
    // while the plain ASCII field names read the same either way.
    for (auto [campo, titulo] : {std::pair{"Num_Item", "Item"}, std::pair{"Cod_Reduz", "Código"},
                                 std::pair{"DESCR_PROD", "Descrição"}, std::pair{"QUANTIDADE", "Quantidade"},
                                 std::pair{"Cod_Deposi", "Depósito"}})
        d.Painel->Grade->modelo().setTitulo(QString::fromLatin1(campo), QString::fromUtf8(titulo));
    dialogos().executa(d);
    // the item list shows the stored deposits
    if (dm.TPdcpi.Active() && dm.TPdcpi.State() == dsBrowse)
        dm.TPdcpi.Refresh();
}

} // namespace krav
