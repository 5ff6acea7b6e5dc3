/*
 * Puts messages, text prompts and dialogs before the user through a replaceable service. The
 * helpers such as informa and confirma all build a Pergunta in caixa and pass it to the virtual
 * mensagem. Callers of dialogos() get a Guarda, which forwards to the installed service, or to a
 * Qt one built on demand. While seguraMensagens is in force, Guarda queues plain OK messages and
 * throws for whatever needs an answer; the liberaMensagens that ends the last hold shows the
 * queue. The hold count and the queue are unlocked globals, so all this belongs to one thread.
 */
#include "core/dialogos.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <vector>

namespace krav {

namespace {

// Ties a Botao to the Qt standard button that stands for it and to its caption, which is UTF-8 and
// must be read with fromUtf8.
struct BotaoQt {
    Botao botao;
    QMessageBox::StandardButton padraoQt;
    const char* texto;
};

// Order in which the buttons appear, as the platform's message boxes laid them out.
constexpr std::array<BotaoQt, 11> kBotoes{{
    {Botao::Sim, QMessageBox::Yes, "Sim"},
    {Botao::Nao, QMessageBox::No, "Não"},
    {Botao::Ok, QMessageBox::Ok, "OK"},
    {Botao::Cancelar, QMessageBox::Cancel, "Cancelar"},
    {Botao::Abortar, QMessageBox::Abort, "Abortar"},
    {Botao::Repetir, QMessageBox::Retry, "Repetir"},
    {Botao::Ignorar, QMessageBox::Ignore, "Ignorar"},
    {Botao::Todos, QMessageBox::SaveAll, "Todos"},
    {Botao::NaoParaTodos, QMessageBox::NoToAll, "Não para todos"},
    {Botao::SimParaTodos, QMessageBox::YesToAll, "Sim para todos"},
    {Botao::Fechar, QMessageBox::Close, "Fechar"},
}};

QMessageBox::Icon iconeDe(TipoMensagem tipo)
{
    switch (tipo) {
    case TipoMensagem::Informacao: return QMessageBox::Information;
    case TipoMensagem::Aviso: return QMessageBox::Warning;
    case TipoMensagem::Erro: return QMessageBox::Critical;
    case TipoMensagem::Confirmacao: return QMessageBox::Question;
    case TipoMensagem::Simples: break;
    }
    return QMessageBox::NoIcon;
}

QWidget* janelaAtiva() { return QApplication::activeWindow(); }

class DialogosQt final : public Dialogos {
public:
    Botao mensagem(const Pergunta& p) override
    {
        // Messages break lines with CR LF or a lone CR, as the older stations did.
        QString texto = p.texto;
        // The pair has to be replaced before the lone CR; the other way round, each CR LF would
        // turn into two line breaks.
        texto.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QMessageBox caixa(iconeDe(p.tipo), p.titulo, texto, QMessageBox::NoButton, janelaAtiva());
        // A question without buttons still gets an OK, so the user has a way to close it.
        const Botoes botoes = p.botoes ? p.botoes : Botoes(Botao::Ok);
        QPushButton* padrao = nullptr;
        QPushButton* escape = nullptr;
        QPushButton* primeiro = nullptr;
        // Runs parallel to kBotoes: the same index names the same button, and an entry stays null
        // when that button was not asked for.
        QPushButton* porBotao[kBotoes.size()] = {};
        for (std::size_t i = 0; i < kBotoes.size(); ++i) {
            const auto& b = kBotoes[i];
            if (!botoes.testFlag(b.botao))
                continue;
            QPushButton* w = caixa.addButton(b.padraoQt);
            w->setText(QString::fromUtf8(b.texto));
            porBotao[i] = w;
            if (!primeiro)
                primeiro = w;
            if (b.botao == p.padrao)
                padrao = w;
        }
        // Escape answers Cancelar, else Não; a box with a single button closes with it.
        auto acha = [&](Botao alvo) -> QPushButton* {
            for (std::size_t i = 0; i < kBotoes.size(); ++i)
                if (kBotoes[i].botao == alvo)
                    return porBotao[i];
            return nullptr;
        };
        // The search gives null for a button that is not in the box, which is what lets the choice
        // fall through to the next candidate.
        escape = acha(Botao::Cancelar);
        if (!escape)
            escape = acha(Botao::Nao);
        if (!escape && caixa.buttons().size() == 1)
            escape = primeiro;
        // When the wanted default is not among the buttons, the first in kBotoes order takes its
        // place: Sim for a Sim/Não box.
        if (!padrao)
            padrao = primeiro;
        caixa.setDefaultButton(padrao);
        caixa.setEscapeButton(escape);
        {
            // The inner block ends the guard's life right after exec, so focus is back before the
            // answer reaches the caller, which may open another dialog at once.
            const FocoDeVolta volta;
            caixa.exec();
        }
        auto* clicado = caixa.clickedButton();
        for (std::size_t i = 0; i < kBotoes.size(); ++i)
            if (porBotao[i] && porBotao[i] == clicado)
                return kBotoes[i].botao;
        // Reached when no button of the table was clicked. The answer follows the same preference
        // as Escape, and is Nenhum if the box had neither button.
        if (botoes.testFlag(Botao::Cancelar))
            return Botao::Cancelar;
        return botoes.testFlag(Botao::Nao) ? Botao::Nao : Botao::Nenhum;
    }

    std::optional<QString> entrada(const QString& titulo, const QString& rotulo,
                                   const QString& inicial, bool senha) override
    {
        QInputDialog caixa(janelaAtiva());
        caixa.setInputMode(QInputDialog::TextInput);
        caixa.setWindowTitle(titulo);
        caixa.setLabelText(rotulo);
        caixa.setTextValue(inicial);
        caixa.setTextEchoMode(senha ? QLineEdit::Password : QLineEdit::Normal);
        caixa.setOkButtonText(QStringLiteral("OK"));
        caixa.setCancelButtonText(QStringLiteral("Cancelar"));
        int r = QDialog::Rejected;
        {
            const FocoDeVolta volta;
            r = caixa.exec();
        }
        // A cancelled prompt gives no value, which callers can tell from an accepted empty text.
        if (r != QDialog::Accepted)
            return std::nullopt;
        return caixa.textValue();
    }

    int executa(QDialog& dialogo) override
    {
        const FocoDeVolta volta;
        return dialogo.exec();
    }
};

std::unique_ptr<Dialogos>& atual()
{
    static std::unique_ptr<Dialogos> servico;
    return servico;
}

// The Qt service is built only when needed, so a test that installs its own first never creates
// it. Installing null brings a fresh Qt service at the next use.
Dialogos& implementacao()
{
    auto& s = atual();
    if (!s)
        s = std::make_unique<DialogosQt>();
    return *s;
}

// A count rather than a flag, so that holds can nest; messages flow again when it returns to zero.
int g_retencao = 0;
std::vector<Pergunta> g_retidas;

[[noreturn]] void recusa(const QString& oque)
{
    throw PerguntaEmTransacao(oque);
}

// What every caller of dialogos() reaches: the service in force, behind
// the rule that nothing waits on the user while a transaction is open.
class Guarda final : public Dialogos {
public:
    // During a hold the caller gets Ok at once, before the user has seen the text, which is
    // acceptable only because OK was the sole possible answer. An empty button set counts as OK
    // here, just as DialogosQt treats it. Any other set is refused with an exception.
    Botao mensagem(const Pergunta& p) override
    {
        if (g_retencao == 0)
            return implementacao().mensagem(p);
        if (p.botoes && p.botoes != Botoes(Botao::Ok))
            recusa(p.texto);
        g_retidas.push_back(p);
        return Botao::Ok;
    }
    std::optional<QString> entrada(const QString& titulo, const QString& rotulo, const QString& inicial,
                                   bool senha) override
    {
        if (g_retencao > 0)
            recusa(rotulo.isEmpty() ? titulo : rotulo);
        return implementacao().entrada(titulo, rotulo, inicial, senha);
    }
    int executa(QDialog& dialogo) override
    {
        // Any dialog is refused during a hold, even one that only informs, since its exec would
        // wait on the user.
        if (g_retencao > 0)
            recusa(QStringLiteral("diálogo"));
        return implementacao().executa(dialogo);
    }
};

} // namespace

// Records focus and active window at construction, so the object must be created before the dialog
// opens.
FocoDeVolta::FocoDeVolta() : foco_(QApplication::focusWidget()), janela_(QApplication::activeWindow()) {}

FocoDeVolta::~FocoDeVolta()
{
    // The window of the focused widget is preferred; the recorded active window serves when no
    // widget had focus. A window hidden in the meantime is left alone.
    QWidget* janela = foco_ ? foco_->window() : janela_.data();
    if (!janela || !janela->isVisible())
        return;
    if (!janela->isActiveWindow())
        janela->activateWindow();
    // The widget may have been hidden or disabled while the dialog was up, and focus is set only
    // if it is not already there.
    if (foco_ && foco_->isVisible() && foco_->isEnabled() && QApplication::focusWidget() != foco_)
        foco_->setFocus(Qt::ActiveWindowFocusReason);
}

Botao Dialogos::informa(const QString& texto, const QString& titulo)
{
    return caixa(texto, titulo, Botao::Ok, TipoMensagem::Informacao);
}

Botao Dialogos::avisa(const QString& texto, const QString& titulo)
{
    return caixa(texto, titulo, Botao::Ok, TipoMensagem::Aviso);
}

Botao Dialogos::erro(const QString& texto, const QString& titulo)
{
    return caixa(texto, titulo, Botao::Ok, TipoMensagem::Erro);
}

void Dialogos::mostra(const QString& texto)
{
    caixa(texto, QString(), Botao::Ok, TipoMensagem::Simples);
}

Botao Dialogos::confirma(const QString& texto, Botoes botoes, const QString& titulo, Botao padrao)
{
    return caixa(texto, titulo, botoes, TipoMensagem::Confirmacao, padrao);
}

Botao Dialogos::caixa(const QString& texto, const QString& titulo, Botoes botoes,
                      TipoMensagem tipo, Botao padrao)
{
    Pergunta p;
    p.tipo = tipo;
    p.texto = texto;
    p.titulo = titulo.isEmpty() ? tituloPadrao(tipo) : titulo;
    p.botoes = botoes;
    p.padrao = padrao;
    return mensagem(p);
}

QString tituloPadrao(TipoMensagem tipo)
{
    switch (tipo) {
    case TipoMensagem::Informacao: return QStringLiteral("Informação");
    case TipoMensagem::Aviso: return QStringLiteral("Aviso");
    case TipoMensagem::Erro: return QStringLiteral("Erro");
    case TipoMensagem::Confirmacao: return QStringLiteral("Confirmação");
    case TipoMensagem::Simples: break;
    }
    return QGuiApplication::applicationDisplayName();
}

// The reference is to the guard, not to the service behind it, so it stays valid when
// instalaDialogos swaps the service.
Dialogos& dialogos()
{
    static Guarda guarda;
    return guarda;
}

// The text is kept twice: as a std::string for what() and as a QString in msg_.
PerguntaEmTransacao::PerguntaEmTransacao(const QString& texto)
    : std::logic_error(("Pergunta ao usuário com uma transação aberta: " + texto).toStdString()),
      msg_(QStringLiteral("Pergunta ao usuário com uma transação aberta: ") + texto)
{
}

// Each call needs its own liberaMensagens; if one is missed, messages stay queued and questions
// keep throwing.
void seguraMensagens() { ++g_retencao; }

bool mensagensSeguras() { return g_retencao > 0; }

void liberaMensagens()
{
    // A release without a hold is ignored. With two holds, the first release only lowers the count
    // to 1 and the second goes on to show the queue.
    if (g_retencao <= 0 || --g_retencao > 0)
        return;
    // Shown one by one; a message shown may start another chain and hold
    // what follows it again.
    while (!g_retidas.empty() && g_retencao == 0) {
        // The message is copied and removed before it is shown. Its event loop may run code that
        // queues more or releases again, which could move the vector's elements or show the same
        // message twice.
        const Pergunta p = g_retidas.front();
        g_retidas.erase(g_retidas.begin());
        implementacao().mensagem(p);
    }
}

// Hands the previous service to the caller, who can reinstall it later; it is null if none was
// installed or built yet. The hold count and queued messages are untouched, so those messages will
// appear through the new service.
std::unique_ptr<Dialogos> instalaDialogos(std::unique_ptr<Dialogos> novo)
{
    auto anterior = std::move(atual());
    atual() = std::move(novo);
    return anterior;
}

} // namespace krav
