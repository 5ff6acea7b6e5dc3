#pragma once
// The list's "... Informações adicionais do item (Estatístico)" panel of
// the product registry: collapsed to its header, expanded to a one-row grid
// of the current product's figures (observacoes_produto.h). A click on the
// header toggles it; its height is kept with the screen's placement.

#include <QGroupBox>
#include <functional>

class QTableWidget;

namespace krav {

class Banco;
class DataSet;
struct InformacoesAdicionais;

class PainelInformacoesProduto : public QGroupBox {
    Q_OBJECT
    // The height travels with the window's placement file.
    Q_PROPERTY(int altura READ altura WRITE defineAltura USER true)
public:
    static constexpr int Recolhido = 18;
    static constexpr int Expandido = 80;

    /// `produto` is the list's cursor; an empty or closed one leaves the
    /// grid blank.
    PainelInformacoesProduto(Banco& banco, DataSet& produto, QWidget* pai = nullptr);

    QTableWidget* Grade = nullptr;

    int altura() const { return maximumHeight(); }
    /// A stored height: anything but the expanded one collapses.
    void defineAltura(int a);
    bool expandido() const { return altura() > Recolhido; }

    /// The header's click: collapses an expanded panel, or expands a
    /// collapsed one and fills it.
    void JvGroupHeader1Click();
    /// A click on a cell of the list: refills while expanded.
    void DbGrid_FoCadProdutoCellClick();
    /// Fills the grid for the current product (failures are told).
    void atualiza();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void mostra(const InformacoesAdicionais& i);
    Banco& banco_;
    DataSet& produto_;
};

} // namespace krav
