#pragma once
// "Emissao de Nota Fiscal" of the processing-service invoice. Keyboard
// first: Enter moves on as Tab does (not in the observations), and from the
// last field of a line panel starts the next line. F2 (or Alt+Down) in a
// code field offers its look-up list; in the nature it opens the nature
// chooser (Enter takes a row, Esc leaves it). F6 in a line panel goes to
// its grid, where Enter opens the change panel of the line; Enter on the
// change panel's last field posts it and goes back to the grid. The title
// bar offers no way out: the screen closes through "OK" (alteration) or
// "Cancelar".

#include "invoicing/beneficiamento/movfatura_sarvi.h"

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
    /// The descriptions beside the header's codes (read-only).
    EditDados *DBLookupComboBox1, *DBEdit46, *DBLookupComboBox3, *DBLookupComboBox4;
    QFrame *Panel1, *Panel3, *Panel2, *Panel4, *pnlAltPro, *pnlAltMO;
    GradeDados *DBGrid1, *DBGrid2, *DBGrid3, *DBGrid4;
    EditDados *DBEdit11, *DBEdit12, *DBEdit13, *DBEdit14, *DBEdit17, *DBEdit18, *DBEdit21, *DBEdit28, *DBEdit48;
    EditDados *DBEdit9, *DBEdit10, *DBEdit15, *DBEdit16, *DBEdit19, *DBEdit20, *DBEdit27, *DBEdit29, *DBEdit50;
    /// The change panels' fields, code first and commission last.
    std::array<EditDados*, 9> altPro, altMO;
    /// Footer: carrier and bank codes with their names, freight, volumes
    /// and weights.
    EditDados *DBLookupComboBox5, *edNomeTransportadora, *DBEdit8, *DBEdit22, *DBEdit23, *DBEdit24, *DBEdit25;
    EditDados *DBLookupComboBox2, *edNomeBanco;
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
    void abreAlteracao(bool maoDeObra);
    void abreEscolhaNatureza();
    void escolheNatureza();
    bool fechando_ = false;
};

} // namespace krav
