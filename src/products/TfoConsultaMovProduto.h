#pragma once
// "Tirvel - Consulta Movimentação de Produto :": the document items that
// match the filters, their totals and the standardized listing. Opened for
// a product (product filter filled) or a client (client filter filled).
// The decisions live in ConsultaMovProduto (consulta_mov_produto.h).

#include "data/dataset.h"
#include "products/consulta_mov_produto.h"

#include <QDialog>
#include <QUrl>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace krav {

class GradeDados;

class TfoConsultaMovProduto : public QDialog {
    Q_OBJECT
public:
    explicit TfoConsultaMovProduto(QWidget* pai = nullptr);
    ~TfoConsultaMovProduto() override;

    /// The filters on screen.
    FiltroMovProduto filtro() const;

    QLineEdit* eDtInicial = nullptr;
    QLineEdit* eDtFinal = nullptr;
    QLineEdit* eHistoricos = nullptr;
    QLineEdit* eProduto = nullptr;
    QLineEdit* eCliente = nullptr;
    QLineEdit* eReferencia = nullptr;
    QLineEdit* eReferenciaFornec = nullptr;
    QLineEdit* eMarca = nullptr;
    std::array<QLineEdit*, 5> eNivel{};
    QPushButton* BotaoPesquisaHistoricos = nullptr;
    QPushButton* BotaoPesquisaProduto = nullptr;
    QPushButton* BotaoPesquisaCliente = nullptr;
    QPushButton* BotaoConsultar = nullptr;
    QPushButton* BotaoListar = nullptr;
    QPushButton* BotaoFechar = nullptr;
    QPushButton* BotaoAjuda = nullptr;
    QLabel* LbQuantidade = nullptr;
    QLabel* LbValor = nullptr;
    GradeDados* Dbg_foConsultaMovProduto = nullptr;
    Query QConsulta;

    void BotaoConsultarClick();
    void BotaoListarClick();
    /// The screen's help page; returns its address.
    QUrl BotaoAjudaClick();
    /// ">> Colunas do Grid - Restaurar Padrão": the saved columns are
    /// forgotten and not saved again on closing.
    void ColunasdoGridRestaurarPadro1Click();
    bool salvaColunas() const { return salvaColunas_; }
    /// The column becomes the order and the query runs again.
    void TitleClick(int coluna);
    const QString& ordem() const { return ordem_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void consulta();
    QString ordem_ = QStringLiteral("DT_ENTRADA");
    bool salvaColunas_ = false;
};

/// Opens the screen modally for a product (`codProduto`) or a client
/// (`codClifor`); 0 leaves that filter empty.
void AbreConsultaMovProduto(int codProduto, int codClifor, QWidget* pai = nullptr);

} // namespace krav
