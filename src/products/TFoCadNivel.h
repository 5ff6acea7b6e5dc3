#pragma once
// The five product classification levels ("Nível 1" to "Nível 5"): one
// registry on the common frame, configured per level (table, code width,
// extras). Codes are digit texts of the level's full width; the prompt's
// number is written with leading zeros and refused when it does not fit.
// Level 1 asks operation password 24 to open; level 2 chooses a product
// group and keeps free-text observations (TfoCadObsNivel2), which follow
// the row when it is copied to another company; level 5 chooses a markup.
// For the installations that keep their sibling companies alike, every
// save and delete is repeated in each sibling's company.

#include "ui/cadastro_base.h"
#include "ui/lista_detalhe.h"

#include <QDialog>

class QPushButton;

namespace krav {

class PainelListaDetalhe;

/// What tells one level from another.
struct NivelProduto {
    int nivel;            ///< 1 to 5
    const char* tabela;   ///< "ESTNIV1"
    const char* campo;    ///< "Nivel1"
    int largura;          ///< digits of the code
    const char* descricao; ///< "DESCRIC1"
};
const NivelProduto& nivelProduto(int nivel);
/// The characters of every level's description.
constexpr int kLarguraDescricaoNivel = 40;

/// Declares the level tables, their observations and the size grid.
void registraTabelasNiveis();

/// The typed number as the level's code ("7" → "07" for level 1);
/// nothing for a text that is not a whole number, a negative one or one
/// wider than the code.
std::optional<QString> codigoNivel(const QString& texto, int largura);

ConfigCadastro configNivel(int nivel);

class NivelLogica : public CadastroLogica {
public:
    explicit NivelLogica(int nivel, Banco* banco = nullptr);
    int nivel() const { return nivel_; }

    bool BotaoGravarClick() override;
    bool BotaoExcluirClick() override;

    /// "Observ." shows (level 2 of the installations that keep observations).
    bool observacoesVisiveis() const;
    /// The sibling companies that keep copies of the level rows (none
    /// unless the installation replicates them).
    QStringList diretoriosIrmaos() const;

protected:
    void copiouPara(const QString& diretorio) override;

private:
    /// The rows of `tabela` with the current row's branch and `campo`.
    LinhasDeTabela linhaAtual(const QString& tabela, const QString& campo);
    int nivel_;
};

/// The level-2 observations of one code: a detail list numbered by `Seq`.
ConfigListaDetalhe configObsNivel2();

/// "Observações ref.: ": the observations of the level-2 screen's current
/// row, closed by "Encerrar".
class TfoCadObsNivel2 : public QDialog {
    Q_OBJECT
public:
    TfoCadObsNivel2(int filial, const QString& nivel2, QWidget* parent = nullptr);
    ~TfoCadObsNivel2() override;
    ListaDetalheLogica& logica() { return logica_; }
    PainelListaDetalhe* Painel;
    QPushButton* BotaoEncerrar;

private:
    ListaDetalheLogica logica_;
};

class TFoCadNivel : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadNivel(int nivel, QWidget* parent = nullptr);
    NivelLogica& nivel() { return static_cast<NivelLogica&>(logica()); }
    QPushButton* Button1 = nullptr; ///< "Observ." (level 2)
    void Button1Click();

protected:
    void estadoMudou(bool editando) override;
};

/// "Cadastro de Grades": the size labels and their codes, of every branch.
ConfigCadastro configGrade();

class GradeLogica : public CadastroLogica {
public:
    explicit GradeLogica(Banco* banco = nullptr);
    /// A refused post abandons the row: a repeated key says "Tamanho ja
    /// existe", anything else the database's message.
    bool BotaoGravarClick() override;
};

class TFoCadGrade : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadGrade(QWidget* parent = nullptr);
};

/// Registers TFoCadNivel1 to TFoCadNivel5 and TFoCadGrade.
void registraFormulariosNiveis();

} // namespace krav
