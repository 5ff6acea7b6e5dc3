#pragma once
// "Emissao de Nota Fiscal" of the processing-service invoice. Keyboard
// first: Enter moves on as Tab does (not in the observations), and from the
// last field of a line panel starts the next line. The title bar offers no
// way out: the screen closes through "OK" (alteration) or "Cancelar".

#include "invoicing/movfatura_sarvi.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace krav {

class EditDados;
class GradeDados;

class TfoMovFaturaSarvi : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag READ tag WRITE setTag)
public:
    explicit TfoMovFaturaSarvi(QWidget* parent = nullptr);
    ~TfoMovFaturaSarvi() override;

    MovFaturaSarviLogica logica;
    int tag() const { return logica.Tag; }
    void setTag(int t) { logica.Tag = t; }
    /// What the list's "Alterar" prepared, used by the next showing.
    std::optional<AlteracaoNotaSimples> alteracao;

    EditDados *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5, *DBEdit6, *DBEdit7, *DBEdit26;
    QFrame *Panel1, *Panel3, *Panel2, *Panel4;
    GradeDados *DBGrid1, *DBGrid2, *DBGrid3;
    EditDados *DBEdit11, *DBEdit12, *DBEdit13, *DBEdit14, *DBEdit18, *DBEdit48;
    EditDados *DBEdit9, *DBEdit10, *DBEdit15, *DBEdit16, *DBEdit50;
    std::array<QLineEdit*, 6> ed;
    QLineEdit *edTricms, *DBEdit47;
    QCheckBox* cbDescMaoObra;
    QPlainTextEdit* Memo1;
    QPushButton *btnOK, *btnCancelar;
    QLineEdit *edBaseIcms, *edValorIcms, *edTotalProdutos, *edTotalMO, *edBaseIpi, *edValorIpi, *edTotalNota;

    void FormShow();
    void btnOKClick();
    void btnCancelarClick();

signals:
    /// The screen closed (the list shows itself again).
    void fechada();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void focoMudou(QWidget* antes, QWidget* agora);
    void mostraValores();
    void leValores();
    void mostraTotais();
    void fecha();
    bool fechando_ = false;
};

} // namespace krav
