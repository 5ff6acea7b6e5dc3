#pragma once
// Scripted dialogs for tests. A test creates one DialogosRoteiro (it installs
// itself for its lifetime), lists the questions it expects in order with the
// answer for each, and runs the code under test. A question that was not
// expected, or does not match the next expectation, fails the test and is
// answered Cancelar / Rejected so the code unwinds; expectations left unused
// when the roteiro ends fail the test too. Every question asked is recorded.
//
//   krav::teste::DialogosRoteiro roteiro;
//   roteiro.mensagem(Casa::texto("Confirma a exclusão?"), krav::Botao::Sim);
//   roteiro.entrada(Casa::contem("Senha"), QString("segredo"));
//   roteiro.dialogo("TfoQtdCopias", [](QDialog& d) { ...; return QDialog::Accepted; });

#include "core/dialogos.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;

namespace krav::teste {

/// What a question must look like. The text is required; the rest is checked
/// only when set.
class Casa {
public:
    static Casa texto(const QString& exato);
    static Casa contem(const QString& parte);
    /// Any text (for dialogs: any dialog).
    static Casa qualquer();

    Casa& titulo(const QString& t);
    Casa& tipo(TipoMensagem t);
    Casa& botoes(Botoes b);

    bool casaTexto(const QString& t) const;
    bool casa(const Pergunta& p) const;
    QString descreve() const;

private:
    enum class Modo { Exato, Contem, Qualquer };
    Modo modo_ = Modo::Qualquer;
    QString texto_;
    std::optional<QString> titulo_;
    std::optional<TipoMensagem> tipo_;
    std::optional<Botoes> botoes_;
};

/// One question as it was asked, with the answer given.
struct PerguntaFeita {
    enum class Forma { Mensagem, Entrada, Dialogo };
    Forma forma = Forma::Mensagem;
    Pergunta pergunta;      ///< for Entrada: texto = label, titulo = caption
    QString dialogo;        ///< for Dialogo: class name of the dialog
    bool senha = false;     ///< for Entrada
    bool esperada = false;  ///< matched an expectation
    Botao resposta = Botao::Nenhum;
    std::optional<QString> respostaEntrada;
    int resultado = 0;      ///< for Dialogo
};

struct EstadoRoteiro;

class DialogosRoteiro {
public:
    using RespostaDialogo = std::function<int(QDialog&)>;

    DialogosRoteiro();
    ~DialogosRoteiro();
    DialogosRoteiro(const DialogosRoteiro&) = delete;
    DialogosRoteiro& operator=(const DialogosRoteiro&) = delete;

    /// Expects a message box and answers with `resposta` (must be one of the
    /// buttons offered).
    DialogosRoteiro& mensagem(const Casa& casa, Botao resposta);
    /// The same, running `enquanto` when it is asked, before the answer
    /// goes back: what another station does while this one waits (for
    /// example, changes the held record and lets its lock go).
    DialogosRoteiro& mensagem(const Casa& casa, Botao resposta, std::function<void()> enquanto);
    /// Expects an input box (matched on its label; titulo() on its caption)
    /// and answers the text, or cancels when `resposta` is empty.
    DialogosRoteiro& entrada(const Casa& casa, std::optional<QString> resposta);
    /// Expects a modal dialog whose class name (with or without namespace)
    /// or objectName is `classe` (empty: any dialog). The function gets the
    /// dialog, already filled by the caller and not shown; it may set its
    /// widgets and returns the result code.
    DialogosRoteiro& dialogo(const QString& classe, RespostaDialogo resposta);

    const std::vector<PerguntaFeita>& perguntas() const;
    /// Texts of the questions asked so far, in order (dialogs by class name).
    QStringList textos() const;
    /// Number of expectations not yet used.
    int pendentes() const;

private:
    std::shared_ptr<EstadoRoteiro> estado_;
    std::unique_ptr<Dialogos> anterior_;
};

/// A service that refuses every question (fails the test and answers
/// Cancelar / Rejected). Install it as the default in test programs so that
/// a test without a roteiro never blocks on a real window.
std::unique_ptr<Dialogos> criaDialogosRecusantes();

} // namespace krav::teste
