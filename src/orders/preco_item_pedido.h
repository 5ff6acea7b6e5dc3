#pragma once
// Where an order item's price comes from: the price lists, the client
// price table (with its formula, the fallback without formula and the
// dollar rate), installation 95's quantity bands, the discount lists of
// installations 10, 121 and 126, and which list a final price matches.
// Pure rules over values, plus the two keyed reads they need.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace krav {

class Banco;

/// A product's lists and commissions (index 1..10; 0 unused).
struct ListasProduto {
    std::array<Moeda, 11> lista{};
    std::array<Moeda, 11> comissao{};
};

/// Installation 95 without a client price: a first instalment with days
/// takes `Lista4`; else up to 5 `Lista3`, up to 15 `Lista2`, above `Lista5`.
Moeda PrecoPorFaixa95(int primeiroPrazo, Moeda quantidade, const ListasProduto& p);

/// Which list a final price matches: "*"; "C" at least `Lista2`; "B"
/// `Lista3`; "A" `Lista4`; "a" `Lista5`; "Q" `Lista6`; a later match wins.
QString TipoPrecoItem(Moeda preco, const ListasProduto& p);

/// The list box of the plain installations: position (-1 none) -> the price,
/// `ListaPreco`, `Cod_Venda` (empty: unchanged) and `Per_Comis1`.
struct EscolhaLista {
    Moeda preco;
    int listaPreco = 1;
    QString codVenda;
    Moeda comissao1;
    Moeda percentual; ///< installations 10, 121, 126: the percentage used
};
EscolhaLista EscolheLista(int posicao, const ListasProduto& p);

/// Installations 10, 121 and 126: from the product's `Lista2`, with the
/// entry's discount percentage (positions 1..8; `percentuais[k-1]`), the
/// item's `PercDescPreco` (position none), `DifIcms` D and the header's
/// `Desp_Financ` F; every step rounded to cents.
EscolhaLista EscolheListaDescontos(int posicao, const QList<Moeda>& percentuais, const ListasProduto& p,
                                   Moeda percDescPreco, Moeda difIcms, Moeda despFinanc);

/// The entries of the list box of installations 10, 121 and 126: "PREÇO
/// UNIT." and each of `Lista3` .. `Lista10` that is not 0 ("%5.2f"), with
/// the percentages they stand for.
struct EntradasDesconto {
    QStringList textos;
    QList<Moeda> percentuais;
};
EntradasDesconto EntradasListaDescontos(const ListasProduto& p);

/// A row of the client price table.
struct PrecoClienteTabela {
    Moeda preco;
    QString lista, observacao, unidPreco;
    QDate dataDolar;
    bool semFormula = false; ///< found by the fallback without formula
};

/// The client's price row for (branch, client, product, formula); on the
/// installations that fall back, the row without formula next.
std::optional<PrecoClienteTabela> BuscaPrecoCliente(Banco& b, int filial, int cliente, int produto,
                                                    const QString& formula, int instalacao);
/// True when the client price table has any row for (branch, client, product).
bool TemPrecoCliente(Banco& b, int filial, int cliente, int produto);

/// The dollar rate: the rate row nearest to (currency 1, `data`) in key
/// order, when it is a dollar row.
std::optional<double> CotacaoDolar(Banco& b, const QDate& data);

/// What the client price gives an item (client price steps 1 to 4).
struct PrecoClienteItem {
    std::optional<Moeda> preco;  ///< the proposed price, when one was found
    QString aviso;               ///< the panel shown for 2 s ("Cliente Sem Preço Cadastrado")
    QString mensagem;            ///< a box ("valor do dolar nao cadastrado")
    QString nota;                ///< the note panel (the row's observation)
    QString unidPreco;           ///< "LT" when the row says so
    bool desabilitaLista = false;
    bool copiaPecas = false;     ///< a non-zero `Qtd_Pecas` goes into the quantity
};
PrecoClienteItem PrecoDoCliente(Banco& b, int instalacao, int filial, int cliente, int produto, const QString& formula,
                                const QString& unidadeItem, const ListasProduto& p, int primeiroPrazo, Moeda quantidade,
                                const QDate& hoje);

} // namespace krav
