#pragma once
// The one road for every question the program puts to its user: message
// boxes, input boxes, password prompts and modal dialogs. The program runs
// with the Qt implementation; tests install a scripted one that answers in
// order and fails the test on any question it did not expect.

#include <QFlags>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QDialog;
class QWidget;

namespace krav {

enum class Botao {
    Nenhum = 0,
    Ok = 0x1,
    Cancelar = 0x2,
    Sim = 0x4,
    Nao = 0x8,
    Abortar = 0x10,
    Repetir = 0x20,
    Ignorar = 0x40,
    Todos = 0x80,
    NaoParaTodos = 0x100,
    SimParaTodos = 0x200,
    Fechar = 0x400,
};
Q_DECLARE_FLAGS(Botoes, Botao)
Q_DECLARE_OPERATORS_FOR_FLAGS(Botoes)

enum class TipoMensagem { Informacao, Aviso, Erro, Confirmacao, Simples };

/// One question as the service sees it; the scripted implementation matches
/// its expectations against these fields.
struct Pergunta {
    TipoMensagem tipo = TipoMensagem::Simples;
    QString texto;
    QString titulo;
    Botoes botoes = Botao::Ok;
    Botao padrao = Botao::Nenhum;
};

class Dialogos {
public:
    virtual ~Dialogos() = default;

    /// A message box; returns the button pressed (Cancelar/Nao when closed
    /// with Escape, as the platform does).
    virtual Botao mensagem(const Pergunta& p) = 0;

    /// An input box. Returns nothing when the user cancels.
    virtual std::optional<QString> entrada(const QString& titulo, const QString& rotulo,
                                           const QString& inicial, bool senha) = 0;

    /// Runs a modal dialog already filled by the caller and returns its
    /// result code (QDialog::Accepted / Rejected or a custom code).
    virtual int executa(QDialog& dialogo) = 0;

    // Shorthands with the captions the program uses by default.
    Botao informa(const QString& texto, const QString& titulo = QString());
    Botao avisa(const QString& texto, const QString& titulo = QString());
    Botao erro(const QString& texto, const QString& titulo = QString());
    /// ShowMessage: plain box with the application title and OK.
    void mostra(const QString& texto);
    /// Confirmation with the given buttons; returns the button pressed.
    Botao confirma(const QString& texto, Botoes botoes = Botao::Sim | Botao::Nao,
                   const QString& titulo = QString(), Botao padrao = Botao::Nenhum);
    /// MessageBox(text, caption, buttons) with an explicit caption and kind.
    Botao caixa(const QString& texto, const QString& titulo, Botoes botoes,
                TipoMensagem tipo = TipoMensagem::Simples, Botao padrao = Botao::Nenhum);
};

/// The service in force. Never null: the Qt implementation until another
/// one is installed.
Dialogos& dialogos();

/// Installs another implementation (tests); returns the previous one.
std::unique_ptr<Dialogos> instalaDialogos(std::unique_ptr<Dialogos> novo);

/// While a database transaction is open the program must not wait on its
/// user: a question (anything but a box with OK alone) throws
/// PerguntaEmTransacao, and plain messages are held and shown, in order,
/// when the last transaction ends (commit or rollback). The data layer
/// calls these around its outermost transactions; they nest.
void seguraMensagens();
void liberaMensagens();
bool mensagensSeguras();

/// A question asked while a transaction is open.
class PerguntaEmTransacao : public std::logic_error {
public:
    explicit PerguntaEmTransacao(const QString& texto);
    const QString& mensagem() const { return msg_; }

private:
    QString msg_;
};

/// Where the keyboard was when it was made, given back when it goes (the
/// window made active again, the field given the focus): around anything
/// modal the program shows. Without a window manager nothing makes the
/// window under a closed box or menu active again, and the clerk's next
/// keys went nowhere.
class FocoDeVolta {
public:
    FocoDeVolta();
    ~FocoDeVolta();
    FocoDeVolta(const FocoDeVolta&) = delete;
    FocoDeVolta& operator=(const FocoDeVolta&) = delete;

private:
    QPointer<QWidget> foco_;
    QPointer<QWidget> janela_;
};

/// Default captions of the typed boxes.
QString tituloPadrao(TipoMensagem tipo);

} // namespace krav
