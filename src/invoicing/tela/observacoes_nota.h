#pragma once
// The invoice window's "Observações" tab without a window: the document's
// observation lines (numbers below 1000), one at a time or a block of typed
// text, and installation 134's canned lines of a symbolic remittance. New
// lines take their numbers inside the transaction that writes them, so two
// stations adding lines to one document never clash.

#include <QString>
#include <QStringList>

namespace krav {

class Banco;
class TDMMovPed;

/// What the tab's buttons and boxes allow.
struct EstadoObservacoes {
    bool incluir = true, alterar = true, excluir = true, digitarTexto = true, gravarNota = true;
    bool gravar = false, cancelar = false;
    bool linha = false; ///< the line edit
    bool grade = true;
    bool painelTexto = false; ///< the free-text panel shown
    bool operator==(const EstadoObservacoes&) const = default;
};

/// The four lines installation 134 writes on a symbolic remittance: the
/// first fixed, the others the receiving firm's (company text parameter
/// "LinhasRemessaSimbolica", lines split by "|").
QStringList linhasRemessaSimbolica(Banco& b, int filial);

class ObservacoesNota {
public:
    /// On the module's header (`TNotas`) and its lines (`TObserfat`).
    explicit ObservacoesNota(TDMMovPed& dm);

    const EstadoObservacoes& estado() const { return estado_; }
    /// The text the line edit shows (the line being altered).
    const QString& textoLinha() const { return texto_; }

    /// The tab shown: the lines open; installation 134's canned lines on a
    /// symbolic remittance without lines.
    void TabSheet6Show();
    /// "Incluir": the type-4 warning past five lines, then a new line.
    void btIncluirObsClick();
    /// "Alterar": the current line in edit.
    bool btAlterarObsClick();
    /// "Gravar": the line edit's text; empty is refused (true otherwise).
    bool btGravarObsClick(const QString& texto);
    void btCancelarObsClick();
    /// "Excluir": the question, then the current line goes.
    bool btExcluirObsClick();
    /// "Digitar Texto": refused while a line is in edit.
    bool btInsereObsClick();
    /// "Gravar Texto": every memo line a new line, in one transaction.
    bool btInsereTextoObsClick(const QString& memo);
    void btVoltarObsClick();

    /// The document's lines as the grid shows them (number order).
    QStringList linhas();

private:
    enum class Modo { Navegando, Incluindo, Alterando };
    void navegando();
    void editando();
    bool abreLinhas();
    /// Appends the lines after the document's highest number, read in the
    /// write's transaction; a clash with another station reads it again.
    bool insere(const QStringList& textos);

    TDMMovPed& dm_;
    EstadoObservacoes estado_;
    Modo modo_ = Modo::Navegando;
    int seqAlterada_ = 0;
    QString texto_;
};

} // namespace krav
