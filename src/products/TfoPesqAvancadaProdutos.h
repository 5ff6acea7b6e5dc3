#pragma once
// "Pesquisa Avançada de Produtos": the products whose name holds a typed
// text, for the product registry to position itself on the one picked.
// Only a pick (double click or Enter on a row) sets `ProdutoPesquisado`.

#include "data/dataset.h"

#include <QDialog>
#include <optional>

class QPushButton;

namespace krav {

class GradeDados;

class TfoPesqAvancadaProdutos : public QDialog {
    Q_OBJECT
public:
    explicit TfoPesqAvancadaProdutos(QWidget* pai = nullptr);
    ~TfoPesqAvancadaProdutos() override;

    /// Lists the current branch's products whose name contains `parte`
    /// (without regard to case unless `comCaixa`), by name. The text is
    /// literal.
    void abre(const QString& parte, bool comCaixa = false);
    /// The current row is picked: `ProdutoPesquisado` takes its code.
    void DBGrid1DblClick();

    Query qrPesq;
    GradeDados* DBGrid1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

/// Shows the list for `parte`; the code picked, or nothing after "Fechar".
std::optional<int> PesquisaAvancadaProdutos(const QString& parte, QWidget* pai = nullptr, bool comCaixa = false);

} // namespace krav
