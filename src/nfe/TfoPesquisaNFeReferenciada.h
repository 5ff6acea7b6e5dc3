#pragma once
// "Tirvel : Buscar NF-e Referenciada :": the branch's documents with an
// access key, filtered, and the chosen key handed back in
// ResultadoSelecaoMultipla (empty when nothing was chosen). The query is
// built by montaConsultaNfeReferenciada (pesquisa_nfe_referenciada.h).

#include "data/dataset.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace krav {

class GradeDados;

class TfoPesquisaNFeReferenciada : public QDialog {
    Q_OBJECT
public:
    explicit TfoPesquisaNFeReferenciada(QWidget* pai = nullptr);
    ~TfoPesquisaNFeReferenciada() override;

    QLineEdit* eftClifor = nullptr;
    QLineEdit* EfD1 = nullptr;
    QLineEdit* Efd2 = nullptr;
    QLineEdit* ECfop = nullptr;
    QPushButton* BotaoConsultar = nullptr;
    QPushButton* BotaoSelecionar = nullptr;
    QPushButton* BotaoFechar = nullptr;
    GradeDados* DBGrid1 = nullptr;
    Query QNotas;

    /// "Consulta": the query built and opened, the saved columns restored.
    void BotaoConsultarClick();
    /// "Selecionar" or a double click on the grid: the current row's key
    /// (empty before any consult) handed back, the screen closed.
    void BotaoSelecionarClick();
    /// "Fechar": an empty result.
    void BotaoFecharClick();
    /// Double click on `eftClifor`: the branch's clients to pick one from.
    void eftCliforDblClick();
    /// ">> Colunas do Grid - Restaurar Padrão".
    void ColunasdoGridRestaurarPadrao1Click();
    bool salvaColunas() const { return salvaColunas_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void done(int r) override;

private:
    bool salvaColunas_ = false;
    bool fechado_ = false;
};

} // namespace krav
