#pragma once
// "Troca de Mercadorias": the goods a customer brings back in the same
// sale, kept in memory while the clerk adds and removes them and written
// as the return document (type 2 beside the sale: header and items) in one
// transaction when the exchange is closed; its value becomes the closing
// screen's exchange credit.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace krav {

class Banco;

struct ItemTroca {
    int codReduz = 0;
    QString descricao;
    double quantidade = 0;
    Moeda preco;
    Moeda desconto;  ///< percent
    QString tamanho;
    int cor = 0;
    Moeda total;     ///< ArredondaAbnt(2, price × quantity × (100 − discount) / 100), kept in `Bt_Icms` and `Bo_Ipi`
};

/// A row of the exchange's product grid.
struct ProdutoTroca {
    int codReduz = 0;
    QString referencia, descricao, marca;
    Moeda preco;
};

class TrocaMercadoria {
public:
    /// The sale the goods come back in (its header of type 1).
    TrocaMercadoria(Banco& b, int filial, int numero, int cliente, const QDate& entrada);

    std::vector<ItemTroca> itens;
    Moeda TotalTroca;

    /// Showing: an earlier return document of the sale is taken up.
    void abre();
    /// The product's name and list price for a new item; false when the
    /// product is not registered.
    bool escolheProduto(int codReduz, ItemTroca& item);
    /// The product grid in order `ordem` (0 "Código", 1 "Referência", 2
    /// "Descrição") from the first product at or after `texto` (the code
    /// exactly, or a leading part of the reference or description): at most
    /// `linhas` rows, read as a range of the order, never the whole table.
    std::vector<ProdutoTroca> produtos(int ordem, const QString& texto, int linhas) const;
    /// "Gravar" of the item panel: its message, or nothing when added.
    std::optional<QString> inclui(ItemTroca item, int fatModNf);
    /// "Excluir" after the confirmation.
    void exclui(size_t indice);
    /// "Encerrar": the exchange credit, or nothing when the dialog stays
    /// (returns worth more than the sale, message shown). Without items
    /// nothing is written.
    std::optional<Moeda> encerra(Moeda totalNota);

private:
    Banco& b_;
    int filial_, numero_, cliente_;
    QDate entrada_;
};

/// The exchange dialog on the sale; the exchange credit when it closed
/// with items, nothing otherwise.
std::optional<Moeda> MostraTrocaMercadoria(Banco& b, int filial, int numero, int cliente, const QDate& entrada, Moeda totalNota);

} // namespace krav
