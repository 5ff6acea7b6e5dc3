#pragma once
// "Informações Cadastrais de Clientes": the client list of every branch
// (code or name order, searched as typed) and the information page of the
// query (inf_cadastrais.h) for the chosen client.

#include "registries/inf_cadastrais.h"
#include "registries/pesquisas_clifor.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace krav {

class GradeDados;

class TfoInfCadastrais : public QDialog {
    Q_OBJECT
public:
    explicit TfoInfCadastrais(QWidget* parent = nullptr);
    ~TfoInfCadastrais() override;

    PesquisaGeralLogica& lista() { return lista_; }
    const InfCadastrais& resultado() const { return resultado_; }
    /// The value shown beside a caption of the information page.
    QString mostrado(const QString& rotulo) const;

    QTabWidget* Paginas;
    QComboBox* cbOrdem;
    QLineEdit* edPesq;
    QDateEdit *edDataIni, *edDataFim;
    QLineEdit* edHistoricos;
    QPushButton *BotaoConsultar, *BotaoFechar, *BotaoAjuda, *BotaoFechar2, *BotaoVoltar;
    QProgressBar* Progresso;
    GradeDados* Grade;
    QListWidget* ListaAtrasos;

    void cbOrdemChange();
    void edPesqChange();
    void BotaoConsultarClick();
    void BotaoVoltarClick();
    void BotaoFecharClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void mostra();
    void mostraPagina(int i);

    PesquisaGeralLogica lista_;
    InfCadastrais resultado_;
    QMap<QString, QLineEdit*> valores_;
    bool modal_ = false;
};

/// Registers the screen in the form registry.
void registraFormularioInfCadastrais();

/// The callers' opening: the one window of the run (created when there is
/// none), the client's code in its search, shown non-modally.
TfoInfCadastrais& AbreInfCadastrais(int cliente, QWidget* pai = nullptr);

} // namespace krav
