#pragma once
// The official code tables of the electronic invoice's addresses: countries
// (`TFoCadPaises`) and municipalities (`TFoCadMunicipiosIbge`). Both are one
// small screen configured twice: a "Consulta" tab (read-only grid, search)
// and a "Cadastro" tab (edits of the current row), only one shown at a
// time, over the client module's datasets (`TPaises`, `tbMunic`). Rows are
// never deleted here.
//
// They do not use the registry frame (cadastro_base.h): that frame owns its
// table and asks the code of a new row first, while these edit the shared
// module's datasets and take the code in the edit itself.

#include "data/dataset.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace krav {

class EditDados;
class GradeDados;

struct ConfigIbge {
    QString classe;
    QString titulo;
    std::function<Table&()> tabela;
    /// The edits' fields in Enter order; the first is the code.
    QStringList campos;
    QStringList rotulos;
    /// Fields that must hold text for "Gravar".
    QStringList obrigatorios;
    QStringList colunasGrade;
    QStringList titulosGrade;
    bool temAlterar = false;
    /// "Gravar" is enabled as soon as an include starts (countries), not
    /// only once the required edits hold text.
    bool gravarAoIncluir = false;
    /// Fields of "Buscar por ..." (empty: no such search), the first chosen.
    QStringList camposBusca;
    /// The edit enabled only for a municipality of Rio Grande do Sul.
    QString campoGiaB;
    bool fechaTabelaAoSair = false;
};

/// The countries' and the municipalities' configurations.
const ConfigIbge& configPaises();
const ConfigIbge& configMunicipios();

/// What the screen shows and enables.
struct EstadoIbge {
    bool cadastro = false;  ///< tab "Cadastro" (else "Consulta")
    bool sair = true, incluir = true, alterar = true, gravar = false, cancelarVisivel = false;
    bool giaB = false;
};

class CadastroIbgeLogica {
public:
    explicit CadastroIbgeLogica(const ConfigIbge& cfg);

    const ConfigIbge& config() const { return cfg_; }
    Table& tabela() { return cfg_.tabela(); }
    const EstadoIbge& estado() const { return estado_; }
    bool editando();

    void FormCreate();
    void FormShow();
    void Incluir();
    void Alterar();
    /// The edits' texts changed: "Gravar" follows the required ones.
    void TextosMudaram(const std::function<QString(const QString& campo)>& texto);
    /// Posts; a refused post is cancelled and its message shown. Back to
    /// "Consulta" either way. True when saved.
    bool Gravar();
    void Cancelar();
    void FormClose();
    /// Moves to the first row whose field begins with `texto`, without
    /// regard to case. False when there is none (the row stays).
    bool Localiza(const QString& campo, const QString& texto);

private:
    void consulta();
    void cadastro();

    const ConfigIbge& cfg_;
    EstadoIbge estado_;
};

class FormCadastroIbge : public QDialog {
    Q_OBJECT
public:
    explicit FormCadastroIbge(const ConfigIbge& cfg, QWidget* parent = nullptr);
    ~FormCadastroIbge() override;

    CadastroIbgeLogica& logica() { return logica_; }

    QTabWidget* Abas;
    GradeDados* Grade;
    QList<EditDados*> Edits;
    QComboBox* CbxLocaliza = nullptr;
    QLineEdit* EditLocaliza = nullptr;
    QPushButton* BtnLocaliza = nullptr;
    QPushButton* BtnLocalizarPais = nullptr;
    QPushButton *btnsair, *btninc, *btnAlt = nullptr, *btngravar, *btncancelar;

    void mostraEstado();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void textosMudaram();
    void gravar();
    void localizarPais();

    CadastroIbgeLogica logica_;
    bool fechado_ = false;
};

/// Registers both screens in the form registry.
void registraFormulariosIbge();

} // namespace krav
