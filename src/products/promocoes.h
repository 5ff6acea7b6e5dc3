#pragma once
// Promotions: a named period in which listed products sell at a price or
// with a discount. The rules and writes, free of widgets; a product sits in
// one promotion at most, whatever its branch or period.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace krav {

class Banco;

struct Promocao {
    int filial = 0;
    int codigo = 0;
    QString nome;
    QDate inicio, fim;
};

struct ItemPromocao {
    int codReduz = 0; ///< 0: no product yet
    Moeda preco, desco;
};

/// The first failed check of "Gravar" and "Produtos", in their order; empty
/// when all pass.
QString VerificaPromocao(const Promocao& p);

/// 1 + the number of the last promotion in key order.
int ProximoCodigoPromocao(Banco& b);

enum class ProdutoPromocao { Livre, NestaPromocao, OutraPromocao };
/// Where a product already is, by one seek on the product index.
ProdutoPromocao ProcuraProdutoPromocao(Banco& b, int codReduz, const Promocao& atual);

/// The product code in "Código de Barras": the first 8 characters as a
/// whole number (leading zeros read). Nothing for an empty text; a text
/// that is not a number throws ErroConversao.
std::optional<int> CodigoProdutoDigitado(const QString& texto);

/// The logic of TfoCadPromocoes without its window.
class PromocoesLogica {
public:
    PromocoesLogica();

    Promocao promocao;
    char modo = ' '; ///< 'I', 'A' or blank on "Cadastro"
    ItemPromocao item;
    char modoItem = ' ';
    QString descricaoProduto; ///< the name shown beside the code

    void Incluir();
    bool Alterar(int filial, int codigo);
    /// "Gravar" (false: stays on "Cadastro") and "Produtos".
    bool Gravar();
    void Cancelar() { modo = ' '; }
    /// Asks, then deletes the items and the promotion in one transaction.
    bool Excluir(int filial, int codigo);

    void NovoItem();
    bool AlterarItem(int codReduz);
    /// Leaving "Código de Barras"; false when the focus goes back to it.
    bool SaidaCodigo(const QString& texto);
    void SaidaPreco(Moeda preco);
    void SaidaDesconto(Moeda desconto);
    /// False when the item stays in the entry panel (a new item after a
    /// refused post).
    bool GravarItem();
    void CancelarItem() { modoItem = ' '; }
    bool ExcluirItem(int codReduz);

private:
    Banco& b_;
    Moeda ultimoPreco_, ultimoDesco_;
};

} // namespace krav
