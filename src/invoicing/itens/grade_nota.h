#pragma once
// "Distribuição da Grade" (TfoRecebeGradeNota): a new item of a product sold
// in sizes is spread over the product's sizes. The typed item is withdrawn
// and comes back as one row per size that received a quantity, numbered on
// from the typed item's number; the whole item's tax bases and values stand
// on the last row, which the item save goes on with. The rows before it wait
// for the item's own write transaction (pendentes_item.h), each with a copy
// of the typed item's extension row.

#include "core/moeda.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace krav {

class DialogoValores;

/// The list the dialog edits: up to 40 sizes and their quantities, and the
/// entry shown.
class DistribuicaoGrade {
public:
    static constexpr int kMaximo = 40;

    /// Empties the list and takes the sizes in order; false when there were
    /// more than 40 (the first 40 are kept).
    bool carrega(const QStringList& tamanhos);
    int tamanhos() const { return total_; }
    int posicao() const { return pos_; }
    QString tamanho() const { return tamanho_[size_t(pos_)]; }
    Moeda quantidade() const { return quantidade_[size_t(pos_)]; }
    /// The current entry as the quantity box shows it.
    QString textoQuantidade() const;
    /// The quantity box into the current entry: an empty box changes
    /// nothing, other text is read as a whole number, or with `decimais` as
    /// a decimal number ("2,5"); 0 when it is none.
    void guarda(const QString& caixa);
    /// The order's grid takes fractions of its unit; the invoice's whole
    /// pieces.
    bool decimais = false;
    /// "Proximo": on to the next size; at the last one the button goes off
    /// and the entry stays.
    void proximo();
    void anterior();
    bool anteriorHabilitado() const { return pos_ > 0; }
    bool proximoHabilitado() const { return proximo_; }
    Moeda soma() const;

    struct Linha {
        QString tamanho;
        Moeda quantidade;
    };
    /// The sizes with a quantity, in order.
    std::vector<Linha> linhas() const;

private:
    std::array<QString, kMaximo> tamanho_;
    std::array<Moeda, kMaximo> quantidade_{};
    int total_ = 0;
    int pos_ = 0;
    bool proximo_ = true;
};

/// The window's configuration on the kept-values frame: size `Edit1`,
/// quantity `Edit2`, "Anterior", "Proximo", "Gravar", "Cancelar".
DialogoValores& dialogoGrade();

/// The same window over any list, under its own class name and caption:
/// `fecha` judges "Gravar" (false: it said why, the dialog stays open).
/// `mostraEntradaGrade` puts the list's entry into the boxes before
/// showing.
DialogoValores DialogoDistribuicaoGrade(const QString& classe, const QString& titulo, DistribuicaoGrade& g,
                                        std::function<bool(const DistribuicaoGrade&)> fecha);
void mostraEntradaGrade(DialogoValores& d, const DistribuicaoGrade& g);

/// The grid on the movement module's new item (in insert): shown, and on
/// "Gravar" the typed item replaced by its size rows, the last one left in
/// insert for the save. False when cancelled: the typed item is gone.
/// Once the open item was spread, true at once (its last row is the one
/// on the panel).
bool RecebeGradeNota();

} // namespace krav
