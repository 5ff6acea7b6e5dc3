#pragma once
// The client searches, one family of small modal dialogs over CLIFOR: the
// general search (every branch, seven orders, "begins with" as one seek on
// the order's index), the name-fragment search (every branch, the fragment
// found as typed) and the word search of the current branch (every word,
// upper-cased, somewhere in the name). Each hands the chosen client back
// through ClientePesquisado / NomeClientePesquisado.

#include "data/dataset.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace krav {

class GradeDados;

/// The words of the word search: the text and one blank split at every
/// blank, the rest cut to 100 characters after each word (two blanks give
/// an empty word, which matches every name).
QStringList palavrasPesquisa(const QString& texto);

/// "NOME contains the text", case and "%", "_", quotes as typed, on both
/// engines; the text is a bound parameter.
QString condicaoContem(const Banco& b, const QString& coluna);

/// The general search's logic: a cursor over every branch's clients whose
/// order follows the "Ordem" combo.
class PesquisaGeralLogica {
public:
    explicit PesquisaGeralLogica(Banco* banco = nullptr);
    /// "CÓDIGO", "NOME", "FANTASIA", "FONE", "CIDADE", "BAIRRO", "ENDEREÇO".
    static const QStringList& itensOrdem();
    void abre(int ordem = 1);
    void mudaOrdem(int ordem);
    int ordem() const { return ordem_; }
    /// Moves to the first row whose order field begins with the text,
    /// ignoring case (the code: that whole number); false, and no move, when
    /// there is none.
    bool busca(const QString& texto);
    Table Clifor;

private:
    int ordem_ = 1;
};

/// Which member of the family.
enum class TipoPesquisaClifor { Geral, Avancada, PorPalavras };

/// The family's dialog: a grid, a text, OK and "Fechar".
class DialogoPesquisaClifor : public QDialog {
    Q_OBJECT
public:
    DialogoPesquisaClifor(TipoPesquisaClifor tipo, const QString& texto = QString(), QWidget* parent = nullptr);
    ~DialogoPesquisaClifor() override;

    TipoPesquisaClifor tipo() const { return tipo_; }
    DataSet& dados();
    PesquisaGeralLogica* geral() { return geral_.get(); }
    /// The word search again from the name edit ("Filtrar").
    void filtra();
    /// Hands the current row back and closes with OK.
    void escolhe();

    GradeDados* Grade = nullptr;
    QLineEdit* EdPesquisa = nullptr;
    QComboBox* ComboOrdem = nullptr; ///< the general search only
    QPushButton* BotaoOk = nullptr;
    QPushButton* BotaoFechar = nullptr;
    QPushButton* BotaoFiltrar = nullptr; ///< the word search only

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TipoPesquisaClifor tipo_;
    std::unique_ptr<PesquisaGeralLogica> geral_;
    Query consulta_;
};

/// TfoPesquisaCliFor: ClientePesquisado (0 after "Fechar").
int PesquisaClientes(QWidget* pai = nullptr);
/// TfoPesqAvancadaClifor over the names containing `fragmento`: true when
/// a client was chosen (the slots hold it); "Fechar" leaves them alone.
bool PesquisaAvancadaClientes(const QString& fragmento, QWidget* pai = nullptr);
/// TfoConsClientePedido: the chosen client's code, nothing on cancel.
std::optional<int> ConsultaClientesPedido(QWidget* pai = nullptr);

} // namespace krav
