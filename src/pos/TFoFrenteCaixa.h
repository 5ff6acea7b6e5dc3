#pragma once
// The till's item window ("Produtos"): reference, quantity, price and
// discount edits over ItensFrenteCaixa, the sale's items below and the
// "Total Geral". Keyboard first: a scanner's code ends in Enter, which
// registers the item; F9 finishes the sale; Esc leaves the window.

#include "data/dataset.h"
#include "pos/itens_caixa.h"

#include <QDialog>
#include <memory>

class QLabel;
class QComboBox;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace krav {

class GradeDados;

class TFoFrenteCaixa : public QDialog, public TelaItensCaixa {
    Q_OBJECT
public:
    TFoFrenteCaixa(EstadoVendaCaixa& estado, int numero, int cliente, QWidget* parent = nullptr);
    ~TFoFrenteCaixa() override;

    ItensFrenteCaixa& logica() { return *logica_; }

    QLabel* lCabecalho;
    QLineEdit *edReferencia, *edQuantidade, *edPreco, *edDesconto;
    GradeDados* DBGrid1;
    QLabel* DBEdit4;  ///< "Total Geral"
    QPushButton *btnFinalizar, *btnSair, *BtnCancelarItem, *btnFaturaOS;
    QPushButton *BotaoPesquisaProduto, *BotaoSairForcado;
    QLabel* PInfoItem;
    /// Size and colour lists of the colour-list installations (null elsewhere).
    QComboBox *DBLookupComboBox1 = nullptr, *DBLookupComboBox2 = nullptr;

    QString campoComFoco() override;
    void foca(const QString& campo) override;
    void mostraItem(const ItemVendaCaixa& item, const Moeda& totalGeral) override;
    bool mostraFechamento(const Moeda& totalNota) override;

protected:
    void showEvent(QShowEvent* e) override;
    /// Esc / "Voltar": only while the sale has no item (the client screen
    /// then removes it); a sale with items is finished (F9) or its items
    /// cancelled (F8) first, so none is left half done.
    void reject() override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void leCampos();
    void enter();
    void finaliza();
    void cancelaItem();
    void btnFaturaOSClick();
    // The screen's commands (keys, search, description, forced exit), in
    // comandos_itens_caixa_tela.cpp.
    void montaComandos();
    bool comandoTecla(QObject* alvo, QKeyEvent* e);
    bool saiDesconto();
    void pesquisaProduto();
    bool saindoDesconto_ = false;
    void referenciaMudou(const QString& texto);
    void montaCoresTamanhos(QHBoxLayout* linha);
    /// The price editor holds what the product's row put there, not what
    /// the operator typed: the next product's row may replace it.
    bool precoAutomatico_ = false;

    std::unique_ptr<ItensFrenteCaixa> logica_;
    Table itens_{QStringLiteral("Notai")};
    const EstadoVendaCaixa& estado_;
    int numero_, cliente_;
};

} // namespace krav
