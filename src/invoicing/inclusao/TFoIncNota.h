#pragma once
// "Inclusão de Nota Fiscal": number, entry date, type and client of a new
// document. Keyboard first: the search box has the focus, F5 opens the
// client search, Enter in the box, the date or the grid goes to
// "  Confirmar". Decisions are in IncNotaLogica.

#include "invoicing/inclusao/inclusao_nota.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace krav {

class EditDados;
class GradeDados;
class TDMMovPed;

class TFoIncNota : public QDialog {
    Q_OBJECT
public:
    explicit TFoIncNota(TDMMovPed& dm, QWidget* parent = nullptr);
    ~TFoIncNota() override;

    IncNotaLogica logica;

    EditDados* DBNota;
    EditDados* DBData;
    QComboBox* DbTipo;
    QComboBox* ComboBox1;  ///< "Ordem de Pesquisa"
    QLabel* LabelPesquisa;
    QLineEdit* EdPesquisa;
    QCheckBox* ChkSomenteAtivos;
    QComboBox* CbxRamo;
    QPushButton* BotaoFiltrar;
    GradeDados* Dbg_FoIncNota;
    QComboBox* DBLookupComboBox1;  ///< the client's store
    QPushButton* BotaoConfirma;
    QPushButton* BotaoCancelar;
    QPushButton* BotaoAjuda;
    QPushButton* btnCadClifor;
    QPushButton* JvXPButton1;  ///< "W"
    QPushButton* JvXPButton2;  ///< "F"
    QPushButton* JvXPButton3;  ///< "C"
    QLabel* LTempoSair;
    QTimer* Timer1;

public slots:
    void BotaoConfirmaClick();
    void ComboBox1Change(int indice);
    void EdPesquisaChange(const QString& texto);
    void BotaoFiltrarClick();
    void Timer1Timer();
    void restauraColunas();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void abreFormulario(const QString& classe, bool modal);
    void pesquisaCliente();
    void focaConfirma();
    QString arquivoColunas() const;
    TDMMovPed& dm_;
    bool fechado_ = false;
    bool salvaColunas_ = true;
    QObject* letras_ = nullptr; ///< the answer to Alt and a button's letter
};

} // namespace krav
