#pragma once
// The decisions of the new-invoice header dialog ("Inclusão de Nota
// Fiscal", TFoIncNota): which client list and search order it shows, how
// the typed text finds a client, the confirmation steps in their order and
// the inactivity time-out. The header is TDMMovPed's TNotas, in insert; the
// client list is its TClifor. The window only shows and forwards.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace krav {

class TDMMovPed;

/// The search orders of "Ordem de Pesquisa".
inline const QStringList OrdensPesquisaCliente = {QStringLiteral("Codigo"), QStringLiteral("Nome"),
                                                  QStringLiteral("Fantasia"), QStringLiteral("Cgc")};

class IncNotaLogica {
public:
    explicit IncNotaLogica(TDMMovPed& dm);

    // ---- creation -------------------------------------------------------
    /// Reads the time-out parameters (the window starts its timer when on)
    /// and whether the client registry button shows.
    void cria();
    bool controlaInatividade = false;
    bool cadastroClienteVisivel = true;

    // ---- show -------------------------------------------------------------
    /// Number editable, client list reopened without its link to the header
    /// and filtered to the branch, starting search order, store box.
    void mostra();
    bool numeroEditavel = false;
    bool lojaVisivel = false;
    QString ordem;
    QString rotulo;

    // ---- search -----------------------------------------------------------
    /// Switches the client order; the window clears and focuses the box.
    void mudaOrdem(const QString& novaOrdem);
    /// Moves the client list to the nearest key of the typed text. With
    /// "Codigo", text that is not a number shows "Codigo invalido" and the
    /// answer is the number read from its start (the box takes it).
    QString pesquisa(const QString& texto);
    /// "Somente Ativos" and "  Filtrar": the client filter, values bound.
    void filtra(bool somenteAtivos, int ramoAtividade);

    // ---- confirm ------------------------------------------------------------
    enum class Fim { Fica, Ok, Cancela };
    enum class Foco { Nenhum, Numero, Data, Grade };
    /// The confirmation steps in order. Fica: a stop, the dialog stays
    /// open; `foco` tells where the window puts the focus.
    Fim confirma();
    Foco foco = Foco::Nenhum;
    /// The go-ahead the inclusion reads after the dialog.
    bool OperacaoLiberada = true;

    // ---- inactivity --------------------------------------------------------
    /// Renews the last activity (the dialog shown, the mouse over the panel).
    void atividade();
    /// Remaining time; the label shows "Tempo p/ Sair da Janela por
    /// Inatividade : " and it. Nothing remains: the dialog is cancelled.
    int segundosRestantes() const;
    QString textoTempo() const;

    // ---- close --------------------------------------------------------------
    /// Client list back on its primary index, the branch filter and its link
    /// to the header.
    void fecha();

    // ---- what the logic asks outside (replaceable in tests) -----------------
    std::function<bool(int)> autorizaSenha;
    std::function<bool(const QString&, bool)> temPermissao;
    std::function<QDateTime()> relogio;

private:
    void filtraFilial(const QString& extra = QString(), const QVariantList& valores = {});
    bool conferenciaNumero();
    TDMMovPed& dm_;
    int tempoSegundos_ = 0;
    QDateTime ultimaAtividade_;
};

/// Highest number among the branch's invoices of the last 30 days that the
/// number check compares with (one aggregate read; 0 without any).
int MaiorNumeroNotaRecente(int filial, const QDate& hoje, int fatModNf);

} // namespace krav
