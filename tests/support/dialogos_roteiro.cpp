/*
 * Stands in for the program's dialog service with one that answers from a queue and records what
 * it was asked. DialogosRoteiro appends expectations at the back and Roteirizado, the service it
 * installs, consumes them from the front; both reach the same EstadoRoteiro through a shared_ptr.
 * Each request is compared with the front expectation alone, which is removed only when it
 * matches. The question is recorded before a scripted callback runs, so callbacks may ask further
 * questions. Destroying the DialogosRoteiro reports what is left in the queue and puts the
 * previous service back.
 */
#include "support/dialogos_roteiro.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

namespace krav::teste {

// ---- Casa -------------------------------------------------------------------

Casa Casa::texto(const QString& exato)
{
    Casa c;
    c.modo_ = Modo::Exato;
    c.texto_ = exato;
    return c;
}

// The comparison is case sensitive, and an empty part matches every text.
Casa Casa::contem(const QString& parte)
{
    Casa c;
    c.modo_ = Modo::Contem;
    c.texto_ = parte;
    return c;
}

Casa Casa::qualquer() { return Casa(); }

// The setters return the same object for chaining. A chain started on a temporary must be used or
// copied in the same expression; the roteiro copies it into its queue.
Casa& Casa::titulo(const QString& t) { titulo_ = t; return *this; }
Casa& Casa::tipo(TipoMensagem t) { tipo_ = t; return *this; }
Casa& Casa::botoes(Botoes b) { botoes_ = b; return *this; }

bool Casa::casaTexto(const QString& t) const
{
    switch (modo_) {
    case Modo::Exato: return t == texto_;
    case Modo::Contem: return t.contains(texto_);
    case Modo::Qualquer: return true;
    }
    return false;
}

bool Casa::casa(const Pergunta& p) const
{
    if (!casaTexto(p.texto))
        return false;
    if (titulo_ && *titulo_ != p.titulo)
        return false;
    if (tipo_ && *tipo_ != p.tipo)
        return false;
    // The whole set must be equal: expecting Sim and Nao does not match a question that also
    // offers Cancelar.
    if (botoes_ && *botoes_ != p.botoes)
        return false;
    return true;
}

QString Casa::descreve() const
{
    QString s;
    switch (modo_) {
    case Modo::Exato: s = QStringLiteral("texto \"%1\"").arg(texto_); break;
    case Modo::Contem: s = QStringLiteral("texto contendo \"%1\"").arg(texto_); break;
    case Modo::Qualquer: s = QStringLiteral("qualquer texto"); break;
    }
    if (titulo_)
        s += QStringLiteral(", título \"%1\"").arg(*titulo_);
    if (tipo_)
        s += QStringLiteral(", tipo %1").arg(int(*tipo_));
    if (botoes_)
        s += QStringLiteral(", botões 0x%1").arg(int(botoes_->toInt()), 0, 16);
    return s;
}

// ---- the scripted service ---------------------------------------------------

namespace {

using Forma = PerguntaFeita::Forma;

QString nomeForma(Forma f)
{
    switch (f) {
    case Forma::Mensagem: return QStringLiteral("mensagem");
    case Forma::Entrada: return QStringLiteral("caixa de entrada");
    case Forma::Dialogo: return QStringLiteral("diálogo");
    }
    return {};
}

// Answer that makes the code under test back out.
Botao respostaDeRecusa(Botoes botoes)
{
    // The order is the preference. Ok and Cancelar together give Cancelar; Ok is taken only when
    // none of the buttons before it is offered.
    for (Botao b : {Botao::Cancelar, Botao::Nao, Botao::Abortar, Botao::Fechar, Botao::Ok})
        if (botoes.testFlag(b))
            return b;
    // None of the preferred buttons is there, so the offered one with the lowest bit is taken; the
    // code under test still gets an answer it can handle.
    for (int bit = 1; bit <= int(Botao::Fechar); bit <<= 1)
        if (botoes.testFlag(Botao(bit)))
            return Botao(bit);
    return Botao::Cancelar;
}

QString nomeClasse(const QDialog& d)
{
    // The meta-object gives the qualified name, so "krav::TfoQtdCopias" becomes "TfoQtdCopias". A
    // dialog class without Q_OBJECT reports its nearest base class that has it.
    QString nome = QString::fromLatin1(d.metaObject()->className());
    const int i = nome.lastIndexOf(QStringLiteral("::"));
    return i >= 0 ? nome.mid(i + 2) : nome;
}

} // namespace

struct EstadoRoteiro {
    // DialogosRoteiro fills this by position, so reordering the fields means changing each
    // push_back there. Messages use casa, botao and enquanto; input boxes use casa and texto;
    // dialogs use classe and funcao.
    struct Esperada {
        Forma forma;
        Casa casa;
        QString classe;
        Botao botao = Botao::Nenhum;
        std::optional<QString> texto;
        DialogosRoteiro::RespostaDialogo funcao;
        std::function<void()> enquanto;
    };
    std::deque<Esperada> fila;
    std::vector<PerguntaFeita> feitas;
};

namespace {

class Roteirizado final : public Dialogos {
public:
    explicit Roteirizado(std::shared_ptr<EstadoRoteiro> e) : e_(std::move(e)) {}

    Botao mensagem(const Pergunta& p) override
    {
        PerguntaFeita f;
        f.pergunta = p;
        auto* esp = proxima(Forma::Mensagem, p.texto, [&](const auto& x) { return x.casa.casa(p); });
        std::function<void()> enquanto;
        if (esp) {
            f.esperada = true;
            f.resposta = esp->botao;
            // This failure does not stop the test: the scripted button is still recorded and
            // returned.
            if (!p.botoes.testFlag(esp->botao))
                ADD_FAILURE() << "resposta roteirizada não está entre os botões oferecidos (0x"
                              << std::hex << p.botoes.toInt() << ") para: " << p.texto.toStdString();
            // Moved out first because pop_front destroys the element esp points to. With the
            // expectation gone before the callback runs, a question asked inside it meets the next
            // one in the queue.
            enquanto = std::move(esp->enquanto);
            e_->fila.pop_front();
        } else {
            f.resposta = respostaDeRecusa(p.botoes);
        }
        e_->feitas.push_back(f);
        if (enquanto)
            enquanto();
        return f.resposta;
    }

    std::optional<QString> entrada(const QString& titulo, const QString& rotulo,
                                   const QString& inicial, bool senha) override
    {
        Pergunta p;
        p.texto = rotulo;
        p.titulo = titulo;
        // An input box has no buttons of its own in the call, so a Casa that sets botoes() matches
        // here only with exactly Ok and Cancelar.
        p.botoes = Botao::Ok | Botao::Cancelar;
        PerguntaFeita f;
        f.forma = Forma::Entrada;
        f.pergunta = p;
        f.senha = senha;
        auto* esp = proxima(Forma::Entrada, rotulo, [&](const auto& x) { return x.casa.casa(p); });
        if (esp) {
            f.esperada = true;
            f.respostaEntrada = esp->texto;
            e_->fila.pop_front();
        }
        // No value means cancelled, whether scripted so or because nothing matched. An empty
        // string is still a value and counts as Ok.
        f.resposta = f.respostaEntrada ? Botao::Ok : Botao::Cancelar;
        e_->feitas.push_back(f);
        return f.respostaEntrada;
    }

    int executa(QDialog& dialogo) override
    {
        const QString classe = nomeClasse(dialogo);
        PerguntaFeita f;
        f.forma = Forma::Dialogo;
        f.dialogo = classe;
        f.pergunta.texto = classe;
        f.pergunta.titulo = dialogo.windowTitle();
        auto casaDialogo = [&](const auto& x) {
            return x.classe.isEmpty() || x.classe == classe
                || x.classe == QString::fromLatin1(dialogo.metaObject()->className())
                || x.classe == dialogo.objectName();
        };
        auto* esp = proxima(Forma::Dialogo, classe, casaDialogo);
        f.resultado = QDialog::Rejected;
        DialogosRoteiro::RespostaDialogo funcao;
        if (esp) {
            f.esperada = true;
            funcao = std::move(esp->funcao);
            e_->fila.pop_front();
        }
        // Recorded before the answer runs, so questions the dialog itself asks
        // while being answered come after it.
        e_->feitas.push_back(f);
        // An index, not a reference: a question asked while the dialog is being answered appends
        // to feitas and may move its elements.
        const std::size_t indice = e_->feitas.size() - 1;
        // An expectation with an empty function is still used up and marked as expected, but the
        // dialog is rejected.
        if (funcao) {
            const int r = funcao(dialogo);
            e_->feitas[indice].resultado = r;
            // exec() never runs here, so the result is set by hand for callers that read
            // dialogo.result() instead of the returned code.
            dialogo.setResult(r);
            return r;
        }
        dialogo.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }

private:
    // Returns the front expectation without removing it, or null after reporting a failure; the
    // pointer is good only until the caller pops. It does not search further down. With A and B
    // scripted, asking B first fails and leaves A in front; asking A then matches, and B is
    // reported as unused at the end.
    template <class Casador>
    EstadoRoteiro::Esperada* proxima(Forma forma, const QString& texto, Casador casador)
    {
        if (e_->fila.empty()) {
            ADD_FAILURE() << "Pergunta inesperada (" << nomeForma(forma).toStdString()
                          << "): " << texto.toStdString();
            return nullptr;
        }
        auto& x = e_->fila.front();
        if (x.forma != forma || !casador(x)) {
            ADD_FAILURE() << "Pergunta fora do roteiro (" << nomeForma(forma).toStdString()
                          << "): " << texto.toStdString() << "\n  esperada ("
                          << nomeForma(x.forma).toStdString() << "): "
                          << (x.forma == Forma::Dialogo ? x.classe : x.casa.descreve()).toStdString();
            return nullptr;
        }
        return &x;
    }

    std::shared_ptr<EstadoRoteiro> e_;
};

} // namespace

DialogosRoteiro::DialogosRoteiro()
    : estado_(std::make_shared<EstadoRoteiro>())
{
    anterior_ = instalaDialogos(std::make_unique<Roteirizado>(estado_));
}

DialogosRoteiro::~DialogosRoteiro()
{
    for (const auto& x : estado_->fila)
        ADD_FAILURE() << "Pergunta roteirizada não foi feita (" << nomeForma(x.forma).toStdString()
                      << "): "
                      << (x.forma == Forma::Dialogo ? x.classe : x.casa.descreve()).toStdString();
    // Puts back whatever was installed before, so nested roteiros must end in reverse order of
    // creation.
    instalaDialogos(std::move(anterior_));
}

DialogosRoteiro& DialogosRoteiro::mensagem(const Casa& casa, Botao resposta)
{
    estado_->fila.push_back({Forma::Mensagem, casa, {}, resposta, {}, {}, {}});
    return *this;
}

DialogosRoteiro& DialogosRoteiro::mensagem(const Casa& casa, Botao resposta, std::function<void()> enquanto)
{
    estado_->fila.push_back({Forma::Mensagem, casa, {}, resposta, {}, {}, std::move(enquanto)});
    return *this;
}

DialogosRoteiro& DialogosRoteiro::entrada(const Casa& casa, std::optional<QString> resposta)
{
    estado_->fila.push_back({Forma::Entrada, casa, {}, Botao::Nenhum, std::move(resposta), {}, {}});
    return *this;
}

DialogosRoteiro& DialogosRoteiro::dialogo(const QString& classe, RespostaDialogo resposta)
{
    estado_->fila.push_back({Forma::Dialogo, Casa::qualquer(), classe, Botao::Nenhum, {},
                             std::move(resposta), {}});
    return *this;
}

// This is the live list, so references to its elements may not survive another question; textos()
// returns a copy.
const std::vector<PerguntaFeita>& DialogosRoteiro::perguntas() const { return estado_->feitas; }

QStringList DialogosRoteiro::textos() const
{
    QStringList l;
    for (const auto& f : estado_->feitas)
        l << f.pergunta.texto;
    return l;
}

int DialogosRoteiro::pendentes() const { return int(estado_->fila.size()); }

// Nothing else holds this state, so its queue stays empty and each request ends in the first
// failure branch of proxima().
std::unique_ptr<Dialogos> criaDialogosRecusantes()
{
    // A roteiro with an empty script refuses everything.
    return std::make_unique<Roteirizado>(std::make_shared<EstadoRoteiro>());
}

} // namespace krav::teste
