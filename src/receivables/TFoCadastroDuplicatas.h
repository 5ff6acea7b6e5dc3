#pragma once
// "Cadastro de Duplicatas" (logic CadastroDuplicatasLogica) and its include
// dialog "Inclusao de Documento". Tab "Lista" chooses the client and shows
// its receivables with the filter; "Incluir" and "Alterar" hide it and show
// the edit tabs, where only "Gravar" and "Cancelar" act. The edit fields
// are one table of (tab, caption, field, kind), so each is read into and
// shown from the logic's values the same way. Enter goes to the next
// control, except inside the observations.

#include "receivables/cadastro_duplicatas.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace krav {

class GradeDados;
class GradeDuplicatas;

class TFoIncDupl : public QDialog {
    Q_OBJECT
public:
    explicit TFoIncDupl(const QString& nomeSugerido, QWidget* parent = nullptr);
    ~TFoIncDupl() override;

    Query clientes;
    GradeDados* gradeClientes;
    QLineEdit* edPesquisa;  ///< "Pesquisar Nome/Fantasia"
    QLineEdit* edData;
    QLineEdit* edDocumento;
    QPushButton* btOk;
    QPushButton* btCancelar;
    std::optional<InclusaoDocumento> resultado;

public slots:
    void OkClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

class TFoCadastroDuplicatas : public QDialog {
    Q_OBJECT
public:
    explicit TFoCadastroDuplicatas(QWidget* parent = nullptr);
    ~TFoCadastroDuplicatas() override;

    CadastroDuplicatasLogica logica;

    QTabWidget* Abas;
    GradeDados* gradeClientes;
    QLineEdit *edCodigo, *edNome, *edDuplicata;
    GradeDuplicatas* gradeDuplicatas;
    QLineEdit *edVencIni, *edVencFim, *edEntIni, *edEntFim;
    QComboBox* cbSituacao;
    QPushButton* btFiltrar;
    QComboBox* cbVencimento;  ///< "A VISTA" / "APRESENTAÇÃO"
    QPushButton* btAditivo;   ///< "!"
    QPlainTextEdit* memoObservacao;
    QPushButton *btIncluir, *btAlterar, *btExcluir, *btImprimir, *btGravar, *btCancelar, *btFechar;

    /// One edit field of the tabs.
    struct CampoEdicao {
        QString campo;
        char tipo;  ///< 'T' text, 'N' number, 'M' money, 'D' date
        QLineEdit* edit;
        QComboBox* lista = nullptr;  ///< the look-up beside the code (or text) typed
    };
    std::vector<CampoEdicao> campos;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void leCampos();
    void mostra();
    void preencheListas();
    void executa(const std::function<void()>& acao);
};

void registraTelaCadastroDuplicatas();
/// The registry opened on a receivable (the inquiry by due date): shown
/// when found, else closed unseen. False when not found.
bool AbreCadastroDuplicatas(const ChaveDuplicata& c);

} // namespace krav
