#pragma once
// The three search boxes under a product list: "Codigo" positions the list
// on exactly the typed code, "Descrição" and "Referência" on the nearest
// name or reference. Entering a box clears the three and orders the list
// by that box's index. The logic runs on the list's cursor without a
// window; CaixasBuscaProduto is the row of boxes the screens put under
// their lists.

#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QLineEdit;

namespace krav {

class GradeDados;
class Table;

/// A product list above the search boxes: its grid shows `colunas` (field,
/// title) of `produtos`, the current branch's rows, open.
void montaListaProdutos(GradeDados& grade, Table& produtos, int filial,
                        const std::vector<std::pair<QString, QString>>& colunas);

enum class BuscaProduto { Codigo, Descricao, Referencia };

/// The index each box orders the product list by.
QString indiceDaBusca(BuscaProduto b);

class BuscaProdutoLogica {
public:
    /// `produtos`: the list's cursor over `Estproma` (rows of `filial`).
    BuscaProdutoLogica(Table& produtos, int filial);
    /// A box was entered: orders the list by its index, keeping the row.
    void entra(BuscaProduto b);
    /// Text typed in a box: positions the list. A code that is no number,
    /// or that no product has, leaves the list where it was; false then.
    bool digita(BuscaProduto b, const QString& texto);

private:
    Table& produtos_;
    int filial_;
};

/// The row of three boxes. Entering one clears all three; Enter in any
/// calls `aoConfirmar` (the screens move the focus to their "OK").
class CaixasBuscaProduto : public QWidget {
    Q_OBJECT
public:
    CaixasBuscaProduto(Table& produtos, int filial, QWidget* pai = nullptr);

    QLineEdit* EdCodigo = nullptr;
    QLineEdit* EdDescricao = nullptr;
    QLineEdit* EdReferencia = nullptr;
    std::function<void()> aoConfirmar;

    /// The product `codigo` written into "Codigo" as if typed there: the
    /// other boxes cleared, the list in code order and on the product. The
    /// screen's show entering that box keeps the code in it, until the
    /// clerk types there or leaves the box.
    void mostraCodigo(int codigo);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    BuscaProduto buscaDe(QObject* objeto) const;
    void limpa(); ///< empties the three boxes, as no entry of theirs
    BuscaProdutoLogica logica_;
    bool limpando_ = false;
    bool guardaCodigo_ = false; ///< the code a caller wrote stays when its box is entered
};

} // namespace krav
