/*
 * Handles goods returned in exchange against a sale and yields the credit they are worth.
 * TrocaMercadoria keeps the returned items and their running total in memory: abre loads what was
 * saved before, inclui and exclui change the list, and encerra checks it against the sale's total
 * and writes it as a document of type 2 under the same branch, number, client and date.
 * MostraTrocaMercadoria drives that object from a dialog with two alternating panels, one for the
 * list and one for the item being added. Item changes stay in memory until encerra commits them in
 * one transaction.
 */
#include "pos/troca_mercadoria.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "pos/dialogos_pagamento.h"

namespace krav {

TrocaMercadoria::TrocaMercadoria(Banco& b, int filial, int numero, int cliente, const QDate& entrada)
    : b_(b), filial_(filial), numero_(numero), cliente_(cliente), entrada_(entrada)
{
}

// Loads the saved return, replacing whatever the object held. The list and the total are cleared
// first, so a second call does not count the items twice.
void TrocaMercadoria::abre()
{
    for (const char* t : {"Notas", "Notai", "Estproma"})
        b_.garanteTabela(QString::fromLatin1(t));
    itens.clear();
    TotalTroca = Moeda();
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT Cod_Reduz, DESCR_PROD, QUANTIDADE, PRECO_UNIT, VLR_DESCIT, TAMANHO, Cod_Deposi, BT_ICMS "
                                  "FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 2 AND Cod_Clifor = ? AND "
                                  "DT_ENTRADA = ? ORDER BY Num_Item"),
                   {filial_, numero_, cliente_, b_.paraMotor(entrada_, TipoCampo::Date)}, [&](const LinhaConsulta& q) {
                       // The values follow ItemTroca's field order, so the SELECT's columns and
                       // this list have to change together. Cod_Deposi feeds cor and BT_ICMS feeds
                       // the item's total, matching the columns encerra writes them to.
                       ItemTroca i{int(q.inteiro(0)), q.texto(1), q.real(2), q.moeda(3), q.moeda(4), q.texto(5), int(q.inteiro(6)),
                                   q.moeda(7)};
                       TotalTroca += i.total;
                       itens.push_back(i);
                   });
}

// Copies the product's code, trimmed name and list price into the item and leaves its other fields
// alone. When the branch has no such code the item is not touched and the result is false.
bool TrocaMercadoria::escolheProduto(int codReduz, ItemTroca& item)
{
    bool achou = false;
    ConsultaLinhas(b_, QStringLiteral("SELECT NOME1, LISTA1 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"), {filial_, codReduz},
                   [&](const LinhaConsulta& q) {
                       item.codReduz = codReduz;
                       item.descricao = q.texto(0).trimmed();
                       item.preco = q.moeda(1);
                       achou = true;
                   });
    return achou;
}

// Lists products from a starting point instead of filtering by match. With ordem 2 and "CAM"
// typed, it returns names from "CAM" upward in alphabetical order, so names beginning with later
// letters follow when the limit leaves room. An ordem outside 0 to 2 falls back to the code
// column, and blank text starts from the beginning.
std::vector<ProdutoTroca> TrocaMercadoria::produtos(int ordem, const QString& texto, int linhas) const
{
    // The order's column from this fixed list only; the typed text is bound.
    static const char* const colunas[] = {"Cod_Reduz", "REFERENCIA", "NOME1"};
    const QString coluna = QString::fromLatin1(colunas[ordem >= 0 && ordem < 3 ? ordem : 0]);
    QString sql = QStringLiteral("SELECT COD_REDUZ, REFERENCIA, NOME1, MARCA, LISTA1 FROM Estproma WHERE Filial = ?");
    QVariantList v{filial_};
    const QString t = texto.trimmed();
    if (!t.isEmpty()) {
        if (ordem == 1 || ordem == 2) {
            sql += QStringLiteral(" AND ") + coluna + QStringLiteral(" >= ?");
            v << t;
        } else {
            bool ok = false;
            const qint64 codigo = t.toLongLong(&ok);
            sql += QStringLiteral(" AND Cod_Reduz >= ?");
            // Text that is not a whole number searches from code 0 instead of failing, so the list
            // still shows products.
            v << (ok ? codigo : 0);
        }
    }
    // Cod_Reduz breaks ties between equal references or names, which keeps the order stable from
    // one search to the next. A limit below 1 is raised to 1.
    sql += QStringLiteral(" ORDER BY ") + coluna + (ordem == 0 ? QString() : QStringLiteral(", Cod_Reduz")) +
           QStringLiteral(" LIMIT ") + QString::number(qMax(1, linhas));
    std::vector<ProdutoTroca> r;
    ConsultaLinhas(b_, sql, v, [&](const LinhaConsulta& q) {
        r.push_back({int(q.inteiro(0)), q.texto(1).trimmed(), q.texto(2).trimmed(), q.texto(3).trimmed(), q.moeda(4)});
    });
    return r;
}

// Checks the item, computes its total and adds it to the list; nullopt means it was accepted,
// otherwise the text is the message to show. The checks run in order and the first failure wins.
// Colour and size are demanded only when fatModNf is 51. Any total the caller put in the item is
// overwritten.
std::optional<QString> TrocaMercadoria::inclui(ItemTroca item, int fatModNf)
{
    if (item.codReduz == 0)
        return QStringLiteral("Você deve selecionar algum produto.");
    if (item.quantidade == 0)
        return QStringLiteral("Você deve informar quantidade.");
    if (fatModNf == 51 && item.cor == 0)
        return QStringLiteral("Você deve informar a cor.");
    if (fatModNf == 51 && item.tamanho.trimmed().isEmpty())
        return QStringLiteral("Você deve informar o tamanho.");
    // The discount is a percentage, although its column is named VLR_DESCIT. A price of 50.00,
    // quantity 2 and discount 10 give a factor of 0.90 and a total of 90.00.
    const Moeda fator = (Moeda::deInteiro(100) - item.desconto) / 100;
    item.total = ArredondaAbnt(2, item.preco * Moeda::deDouble(item.quantidade) * fator);
    TotalTroca += item.total;
    itens.push_back(item);
    return std::nullopt;
}

void TrocaMercadoria::exclui(size_t indice)
{
    if (indice >= itens.size())
        return;
    // The total is reduced before the erase, because afterwards this index would refer to the next
    // item or to none.
    TotalTroca -= itens[indice].total;
    itens.erase(itens.begin() + qsizetype(indice));
}

// Refuses, with a message, a return worth more than the sale, comparing both at two decimals:
// against a sale of 100.00, a return of 100.00 passes and 100.01 does not. On success the result
// is the credit, which equals TotalTroca.
std::optional<Moeda> TrocaMercadoria::encerra(Moeda totalNota)
{
    if (ArredondaAbnt(2, totalNota) < ArredondaAbnt(2, TotalTroca)) {
        dialogos().mostra(QStringLiteral("A mercadoria devolvida está com valor a maior!"));
        return std::nullopt;
    }
    if (itens.empty())
        return Moeda();
    const QVariant data = b_.paraMotor(entrada_, TipoCampo::Date);
    const QVariantList chave{filial_, numero_, cliente_, data};
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 2 AND Cod_Clifor = ? AND DT_ENTRADA = ?");
    const double total = TotalTroca.paraDouble();
    // The return document whole, or nothing of it.
    Transacao tr(b_);
    const bool existe = b_.escalar(QStringLiteral("SELECT COUNT(*) FROM Notas") + onde, chave).toInt() > 0;
    // A return saved earlier keeps its header and has only its three amounts updated. A new one is
    // inserted, taking the salesperson from the sale itself, which has the same key with Tipo_Nota
    // 1; if that lookup finds nothing the salesperson is 0.
    if (existe) {
        b_.executa(QStringLiteral("UPDATE Notas SET VLR_NOTA = ?, BT_ICMS = ?, BO_IPI = ?") + onde, QVariantList{total, total, total} + chave);
    } else {
        const int vendedor = b_.escalar(QStringLiteral("SELECT Cod_Vend1 FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 1 AND "
                                                       "Cod_Clifor = ? AND DT_ENTRADA = ?"),
                                        chave)
                                 .toInt();
        // Nat_Oper depends on the year of the entry date: 31/12/2002 gives 112 and 01/01/2003
        // gives 1102.
        b_.executa(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, DT_LANCAM, DT_EMISSAO, "
                                  "Nat_Oper, Est_Hist, Serie, SISTEMA, Cod_Vend1, VLR_NOTA, BT_ICMS, BO_IPI) "
                                  "VALUES (?, ?, 2, ?, ?, ?, ?, ?, 3, '', 'F', ?, ?, ?, ?)"),
                   {filial_, numero_, cliente_, data, data, data, entrada_.year() <= 2002 ? 112 : 1102, vendedor, total, total, total});
    }
    // The items are deleted and written again rather than compared, so ones removed in the dialog
    // disappear and Num_Item runs from 1 without gaps. ANO_MES comes from the entry date, so
    // 15/03/2024 is stored as 202403.
    b_.executa(QStringLiteral("DELETE FROM Notai") + onde, chave);
    int n = 0;
    for (const ItemTroca& i : itens)
        b_.executa(QStringLiteral("INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, DT_LANCAM, DESCIT_PV, "
                                  "Parametro, ANO_MES, QUANTIDADE, Cod_Reduz, DESCR_PROD, PRECO_UNIT, VLR_DESCIT, BT_ICMS, "
                                  "BO_IPI, TAMANHO, Cod_Deposi) VALUES (?, ?, 2, ?, ?, ?, ?, 'P', 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {filial_, numero_, cliente_, data, ++n, data, entrada_.toString(QStringLiteral("yyyyMM")), i.quantidade, i.codReduz,
                    i.descricao, i.preco.paraDouble(), i.desconto.paraDouble(), i.total.paraDouble(), i.total.paraDouble(),
                    i.tamanho, i.cor});
    tr.confirma();
    return TotalTroca;
}

// Runs the exchange dialog and returns the credit. The result is nullopt when the dialog was not
// confirmed or when the credit is zero, so a caller that gets a value has an amount to apply.
std::optional<Moeda> MostraTrocaMercadoria(Banco& b, int filial, int numero, int cliente, const QDate& entrada, Moeda totalNota)
{
    TrocaMercadoria t(b, filial, numero, cliente, entrada);
    t.abre();
    using campos::botao;
    using campos::campo;
    using campos::grade;
    using campos::numeros;
    using campos::lista;
    using campos::somenteLeitura;
    constexpr int kLinhasProdutos = 30;
    // Two panels in one window: the list (items, total, "Incluir",
    // "Excluir", the closing button) and the item being added (search,
    // products, its boxes, "Gravar", "Cancelar"); one shows at a time.
    static const char* const painelLista[] = {"Itens", "edTotal", "btIncluirItem", "btExcluir"};
    // painel shows and hides fields by these names, and each field of the dialog is in exactly one
    // of the two lists. A new field left out of both would not follow the panel switch.
    static const char* const painelItem[] = {"cbOrdem", "edPesquisar", "Produtos", "edProduto", "edQuantidade", "edPreco",
                                             "edDesconto", "edTotalItem", "edTamanho", "edCor", "btIncluir", "btCancelarItem"};
    DialogoValores d(QStringLiteral("TfoTrocaMercadoria"), QStringLiteral("Troca de Mercadorias"),
                     {numeros(grade("Itens", "Itens", {"Item", "Descrição", "Qtde.", "Preço", "Desc.", "Total"}), {0, 2, 3, 4, 5}),
                      somenteLeitura(campo("edTotal", "Total da Troca")), botao("btIncluirItem", "Incluir"),
                      botao("btExcluir", "Excluir"),
                      lista("cbOrdem", "Ordem", {"Código", "Referência", "Descrição"}), campo("edPesquisar", "Pesquisar"),
                      numeros(grade("Produtos", "Produtos", {"Código", "Referência", "Descrição", "Marca", "Preço"}), {0, 4}),
                      campo("edProduto", "Produto"), campo("edQuantidade", "Quantidade"), campo("edPreco", "Preço Unitário"),
                      campo("edDesconto", "Desconto"), somenteLeitura(campo("edTotalItem", "Total do Item")),
                      campo("edTamanho", "Tamanho"), campo("edCor", "Cor"), botao("btIncluir", "Gravar"),
                      botao("btCancelarItem", "Cancelar")},
                     QStringLiteral("Fechar"));
    const int fat = contexto().FatModNf;
    // The products on display, in the same order as the rows of the "Produtos" grid, so that a
    // selected row number can be used as an index here. pesquisa replaces both together.
    std::vector<ProdutoTroca> vistos;
    bool noItem = false;
    auto texto2 = [](Moeda v) { return Format(QStringLiteral("%0.2n"), {v}); };
    auto painel = [&](DialogoValores& x, bool item) {
        noItem = item;
        for (const char* c : painelLista)
            x.mostraCampo(QString::fromLatin1(c), !item);
        for (const char* c : painelItem)
            x.mostraCampo(QString::fromLatin1(c), item);
        x.focoInicial = item ? QStringLiteral("edPesquisar") : QStringLiteral("btIncluirItem");
    };
    // Confirming is blocked while the item panel is showing, so the exchange cannot be closed with
    // an item half entered.
    d.okHabilitado = [&](const DialogoValores&) { return !noItem; };
    auto pesquisa = [&](DialogoValores& x) {
        vistos = t.produtos(x.escolha(QStringLiteral("cbOrdem")), x.valor(QStringLiteral("edPesquisar")), kLinhasProdutos);
        std::vector<QStringList> l;
        for (const ProdutoTroca& p : vistos)
            l.push_back({QString::number(p.codReduz), p.referencia, p.descricao, p.marca, texto2(p.preco)});
        x.defineLinhas(QStringLiteral("Produtos"), l);
        x.defineEscolha(QStringLiteral("Produtos"), vistos.empty() ? -1 : 0);
    };
    // Redraws the list and total from t and also resets the item boxes, with quantity back to 1.
    // That is why it runs both before an item is started and after one is saved or cancelled.
    auto mostra = [&](DialogoValores& x) {
        std::vector<QStringList> l;
        int n = 0;
        for (const ItemTroca& i : t.itens)
            l.push_back({QString::number(++n), i.descricao, QString::number(i.quantidade), texto2(i.preco), texto2(i.desconto),
                         texto2(i.total)});
        x.defineLinhas(QStringLiteral("Itens"), l);
        x.define(QStringLiteral("edTotal"), texto2(t.TotalTroca));
        for (const char* c : {"edProduto", "edQuantidade", "edPreco", "edDesconto", "edTotalItem", "edTamanho", "edCor"})
            x.define(QString::fromLatin1(c), QString());
        x.define(QStringLiteral("edQuantidade"), QStringLiteral("1"));
    };
    // A box that must hold a number: its value, or the message that
    // refuses it (the focus goes back to it).
    struct Numero {
        Moeda valor;
        const char* campo = nullptr;
        QString mensagem;
    };
    // A non-null campo marks a refused box. For "abc" in the price box the message reads: Preço
    // inválido: "abc" não é um número.
    auto leNumero = [](DialogoValores& x, const char* nome, const char* rotulo) {
        Numero n;
        if (const auto v = ValorDigitadoCaixa(x.valor(QString::fromLatin1(nome))))
            n.valor = *v;
        else
            n.campo = nome, n.mensagem = QStringLiteral("%1: \"%2\" não é um número.")
                                             .arg(QString::fromUtf8(rotulo), x.valor(QString::fromLatin1(nome)).trimmed());
        return n;
    };
    // Previews the total that inclui will compute when the item is saved: 12.50 times 3 with a
    // discount of 10 shows 33.75. If one of the three boxes does not hold a number the total is
    // left blank, with no message while the user is still typing.
    auto totalItem = [&](DialogoValores& x) {
        const Numero q = leNumero(x, "edQuantidade", "Quantidade inválida"), p = leNumero(x, "edPreco", "Preço inválido"),
                     dc = leNumero(x, "edDesconto", "Desconto inválido");
        const bool ok = !q.campo && !p.campo && !dc.campo;
        x.define(QStringLiteral("edTotalItem"),
                 ok ? texto2(ArredondaAbnt(2, p.valor * q.valor * ((Moeda::deInteiro(100) - dc.valor) / 100))) : QString());
    };
    d.aoMostrar = [&](DialogoValores& x) {
        x.defineEscolha(QStringLiteral("cbOrdem"), 0);
        x.define(QStringLiteral("edPesquisar"), QString());
        x.defineTextoOk(QStringLiteral("Fechar"));
        pesquisa(x);
        mostra(x);
        painel(x, false);
    };
    auto escolhe = [&](DialogoValores& x, const ProdutoTroca& p) {
        x.define(QStringLiteral("edProduto"), QString::number(p.codReduz));
        x.define(QStringLiteral("edPreco"), texto2(p.preco));
        totalItem(x);
        x.focoInicial = QStringLiteral("edQuantidade");
    };
    // Leaving the product box brings in the list price of the typed code; an unknown code leaves
    // the price as it was. The total is worked out after that, so it uses the new price.
    d.aoSair = [&](DialogoValores& x, const QString& nome) {
        if (nome == QLatin1String("edProduto")) {
            ItemTroca i;
            if (t.escolheProduto(x.valor(nome).trimmed().toInt(), i))
                x.define(QStringLiteral("edPreco"), texto2(i.preco));
        }
        if (nome == QLatin1String("edProduto") || nome == QLatin1String("edQuantidade") || nome == QLatin1String("edPreco") ||
            nome == QLatin1String("edDesconto"))
            totalItem(x);
        return true;
    };
    d.aoMudar = [&](DialogoValores& x, const QString& nome) {
        if (nome == QLatin1String("edPesquisar") || nome == QLatin1String("cbOrdem")) {
            pesquisa(x);
            if (nome == QLatin1String("cbOrdem"))
                x.focoInicial = QStringLiteral("edPesquisar");
            return;
        }
        if (nome == QLatin1String("Produtos")) {
            const int k = x.escolha(nome);
            // noItem keeps a selection in this grid from filling the item boxes while the list
            // panel is showing. The range test covers an empty search, whose selection is -1.
            if (noItem && k >= 0 && k < int(vistos.size()))
                escolhe(x, vistos[size_t(k)]);
            return;
        }
        if (nome == QLatin1String("btIncluirItem")) {
            mostra(x);
            // The confirm button reads "Encerrar" from the first time an item is started; saving
            // or cancelling the item does not change it back.
            x.defineTextoOk(QStringLiteral("Encerrar"));
            painel(x, true);
            return;
        }
        if (nome == QLatin1String("btCancelarItem")) {
            mostra(x);
            painel(x, false);
            return;
        }
        if (nome == QLatin1String("btIncluir")) {
            ItemTroca i;
            // The item is rebuilt from the code in the box, not from the selected grid row, since
            // the code may have been typed. The result is not tested here because inclui refuses
            // an item whose codReduz is 0.
            t.escolheProduto(x.valor(QStringLiteral("edProduto")).trimmed().toInt(), i);
            // All three boxes are checked before any value is used. The first bad one is reported
            // and gets the focus, and the panel stays open with what was typed.
            for (const Numero& n : {leNumero(x, "edQuantidade", "Quantidade inválida"), leNumero(x, "edPreco", "Preço inválido"),
                                    leNumero(x, "edDesconto", "Desconto inválido")})
                if (n.campo) {
                    dialogos().mostra(n.mensagem);
                    x.focoInicial = QString::fromLatin1(n.campo);
                    return;
                }
            i.quantidade = leNumero(x, "edQuantidade", "Quantidade inválida").valor.paraDouble();
            // A typed price replaces the list price only when it is not zero. With a list price of
            // 50.00, typing 45.00 charges 45.00, while typing 0 keeps 50.00.
            if (const Moeda p = leNumero(x, "edPreco", "Preço inválido").valor; p != Moeda())
                i.preco = p;
            i.desconto = leNumero(x, "edDesconto", "Desconto inválido").valor;
            i.tamanho = x.valor(QStringLiteral("edTamanho")).trimmed();
            i.cor = x.valor(QStringLiteral("edCor")).trimmed().toInt();
            if (const auto m = t.inclui(i, fat)) {
                dialogos().mostra(*m);
                x.focoInicial = i.codReduz == 0 ? QStringLiteral("edPesquisar") : QStringLiteral("edQuantidade");
                return;
            }
            mostra(x);
            painel(x, false);
        } else if (nome == QLatin1String("btExcluir") || nome == QLatin1String("Itens")) {
            const int k = x.escolha(QStringLiteral("Itens"));
            // With no valid selection the last item is the target. On an empty list the
            // subtraction wraps around to a huge number, but the empty test on the next line
            // returns before it is used.
            const size_t alvo = k >= 0 && k < int(t.itens.size()) ? size_t(k) : t.itens.size() - 1;
            if (t.itens.empty() || dialogos().confirma(QStringLiteral("Confirma eliminação deste item ?")) != Botao::Sim)
                return;
            t.exclui(alvo);
            // Clearing the selection stops the old row number from pointing at the item that moved
            // up into its place.
            x.defineEscolha(QStringLiteral("Itens"), -1);
            mostra(x);
        }
    };
    std::optional<Moeda> credito;
    // An exception from encerra is shown as an error and a refused total has already shown its own
    // message. In both cases the items stay in t, so the user can correct the list and try again.
    // credito is set only after encerra has returned a value.
    d.aoConfirmar = [&](DialogoValores&) -> std::optional<QString> {
        std::optional<Moeda> r;
        try {
            r = t.encerra(totalNota);
        } catch (const std::exception& e) {
            dialogos().erro(QString::fromUtf8(e.what()));
            return QStringLiteral("btIncluirItem");
        }
        if (!r)
            return QStringLiteral("btIncluirItem");
        credito = *r;
        return std::nullopt;
    };
    if (!d.mostra() || !credito || *credito == Moeda())
        return std::nullopt;
    return credito;
}

} // namespace krav
