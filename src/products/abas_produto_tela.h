#pragma once
// The widgets of the product screen's detail tabs ("Região Fiscal",
// "Tamanho", "Observações", "Entradas") over their logic
// (regioes_tamanhos.h, observacoes_produto.h): a grid, its buttons and an
// editing panel each, built once into the pages the registry frame made.

#include "products/observacoes_produto.h"
#include "products/regioes_tamanhos.h"

#include <QObject>
#include <memory>

class QDateEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace krav {

class TFoCadProduto;
class PainelDetalhe;

class AbasProdutoTela : public QObject {
public:
    explicit AbasProdutoTela(TFoCadProduto& tela);
    ~AbasProdutoTela() override;

    RegioesFiscaisProduto regioes;
    TamanhosProduto tamanhos;
    ObservacoesProduto observacoes;

    QDateEdit* Desde = nullptr;     ///< "Desde" of the entries tab
    QPushButton* Button7 = nullptr;  ///< "Pesquisar"
    QTableWidget* Entradas = nullptr;

    /// A page was shown (by its title).
    void paginaMostrada(const QString& titulo);
    /// "Pesquisar": the entries from "Desde" to today.
    void Button7Click();

private:
    TFoCadProduto& tela_;
    std::unique_ptr<PainelDetalhe> painelRegioes_, painelTamanhos_, painelObservacoes_;
};

} // namespace krav
