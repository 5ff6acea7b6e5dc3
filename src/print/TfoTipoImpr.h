#pragma once
// Print set-up dialog "Tipo de Impressão": text or graphic mode, pitch, lines
// per page, orientation and the printer (or "VISUALIZAR"). Its state lives in
// TipoImprLogica, kept by the engine for the whole run, so the dialog offers
// the last choice again; the window only mirrors it.

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace krav {

class MotorImpressao;

class TipoImprLogica {
public:
    static inline const QString Visualizar = QStringLiteral("VISUALIZAR");

    explicit TipoImprLogica(MotorImpressao& motor);

    // ---- the controls' state -------------------------------------------------
    bool rbGrafico = false;
    bool rbTexto = false;
    bool rbCompacta = false;
    bool rbNormal = false;
    bool rbRetrato = false;
    bool rbPaisagem = false;
    bool GroupBox3Visivel = false;   ///< orientation
    QString MaskEdit1;               ///< lines per page, three digits
    bool MaskEdit1SomenteLeitura = false;
    bool ComboBox1Habilitado = true;
    QStringList ComboBox1;           ///< printer entries shown
    QStringList ComboBox2;           ///< the port of each entry
    int indice = -1;                 ///< chosen entry, -1 none
    QString LblMostraTs;
    QColor corLblMostraTs;
    bool LblMostraTsVisivel = false;
    QString lDirImpress;
    bool trazParaFrente = false;

    /// Shows the system print dialog (graphic mode's printer).
    std::function<void()> mostraDialogoImpressora;
    /// The system's printers (names of the CUPS queues); default QPrinterInfo,
    /// asked again after half a minute.
    std::function<QStringList()> impressorasDoSistema;

    // ---- events --------------------------------------------------------------
    void FormShow();
    /// Writes the engine's settings; false (told to the user) when the lines
    /// are not a whole number, and then nothing is written.
    bool Button1Click();
    void rbGraficoClick();
    void rbTextoClick();
    void ComboBox1Change();
    void ComboBox1Enter();
    void rbRetratoClick();
    void rbPaisagemClick();
    void rbCompactaClick();
    void rbNormalClick();
    void LblMostraTsClick();

    enum class Radio { Grafico, Texto, Compacta, Normal, Retrato, Paisagem };
    /// Checks a radio as the program does: its click runs only when it was
    /// not checked yet.
    void marca(Radio r);
    /// A user's click on a radio.
    void clica(Radio r);
    /// A user's choice in the printer list.
    void escolheImpressora(int i);

private:
    bool& estado(Radio r);
    bool& par(Radio r);
    void dispara(Radio r);

    MotorImpressao& motor_;
};

class TfoTipoImpr : public QDialog {
    Q_OBJECT
public:
    explicit TfoTipoImpr(TipoImprLogica& logica, QWidget* parent = nullptr);
    ~TfoTipoImpr() override;

    QRadioButton* rbGrafico;
    QRadioButton* rbTexto;
    QLineEdit* MaskEdit1;
    QRadioButton* rbCompacta;
    QRadioButton* rbNormal;
    QGroupBox* GroupBox3;
    QRadioButton* rbRetrato;
    QRadioButton* rbPaisagem;
    QComboBox* ComboBox1;
    QLabel* lDirImpress;
    QLabel* LblMostraTs;
    QPushButton* Button1;

    /// Mirrors the state into the widgets.
    void atualiza();

public slots:
    void Button1Click();
    /// No close box: OK is the way out, Escape does nothing.
    void reject() override {}

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void depois(const std::function<void()>& acao);
    TipoImprLogica& logica_;
    QObject* letras_ = nullptr; // Alt and a letter press the buttons
};

} // namespace krav
