#pragma once
// "Pesquisa de Produtos" of the till's item screen (F5): the branch's
// products over the shared search boxes (code, description, reference);
// Enter or "Confirmar" leaves the chosen product in `ProdutoPesquisado`
// and `DescricaoProdutoPesquisado`.

#include "data/dataset.h"

#include <QDialog>

class QPushButton;

namespace krav {

class CaixasBuscaProduto;
class GradeDados;

class TfoPesquisaFacilProdutos : public QDialog {
    Q_OBJECT
public:
    explicit TfoPesquisaFacilProdutos(QWidget* parent = nullptr);
    ~TfoPesquisaFacilProdutos() override;

    GradeDados* DBGrid1;
    CaixasBuscaProduto* busca;
    QPushButton *btnConfirmar, *btnCancelar;
    void Confirmar();

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    Table produtos_{QStringLiteral("Estproma")};
};

/// Shows the search; the chosen product's code (0 when none).
int PesquisaProdutoCaixa(QWidget* pai);

} // namespace krav
