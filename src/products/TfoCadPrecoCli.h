#pragma once
// "Preços por Cliente": the client list, the chosen client's prices and the
// edit panel of one price row; every decision is PrecoClienteLogica's.

#include "data/dataset.h"
#include "products/precos_cliente.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace krav {

class CaixasBuscaProduto;
class GradeDados;

class TfoCadPrecoCli : public QWidget {
    Q_OBJECT
public:
    explicit TfoCadPrecoCli(QWidget* pai = nullptr);
    ~TfoCadPrecoCli() override;

    PrecoClienteLogica logica;
    Table TClifor{QStringLiteral("Clifor")};
    Table TProdutos{QStringLiteral("Estproma")};

    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    GradeDados* DBGrid2 = nullptr;
    QTableWidget* DBGrid1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton *btnIncluir = nullptr, *btnAlterar = nullptr, *btnExcluir = nullptr, *btnGravar = nullptr,
                *btnCancelar = nullptr, *btnImprimir = nullptr, *btnFechar = nullptr, *BtnProdutos = nullptr,
                *BtnPesqForm = nullptr, *BtnPesqCliente = nullptr, *BtnPesqProduto = nullptr;
    /// The list look-up beside "Lista": the branch's lists by description.
    QComboBox* DBLookupComboBox3 = nullptr;
    /// The formula look-up beside "Fórmula": the formulas of the row's
    /// product (a blank item first).
    QComboBox* DBLookupFormula = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    CaixasBuscaProduto* busca = nullptr;
    GradeDados* DBGrid4 = nullptr;
    QLineEdit *EdCliente = nullptr, *EdProduto = nullptr, *EdLista = nullptr, *EdMargem = nullptr, *EdIcms = nullptr,
              *EdMP135 = nullptr, *EdMargemContr = nullptr, *DBEdit1 = nullptr, *EdObs = nullptr, *EdComis = nullptr,
              *EdUnidPreco = nullptr, *DBEdit2 = nullptr, *EdCor = nullptr, *EdDolar = nullptr, *EdQtdMinima = nullptr,
              *EdDataManutencao = nullptr, *EdDataCad = nullptr;
    std::array<QLabel*, 5> informacoes{};

    /// The client under the client grid.
    int clienteAtual();
    void recarregaPrecos();
    void selecionaProduto();

private:
    std::vector<LinhaGradePreco> precos_;
    bool carregando_ = false;
    int produtoDasFormulas_ = -1;
    void estadoEdicao(bool edicao);
    void mostraLinha();
    void leLinha();
    ChavePreco chaveDaGrade() const;
    std::vector<ChavePreco> chavesDaGrade() const;
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace krav
