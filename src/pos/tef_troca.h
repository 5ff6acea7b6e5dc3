#pragma once
// The file exchange with the card-payment manager: the alive check, a
// transaction (ADM, CRT, CHQ) and the settling of the approved transaction
// kept in "INTPOS.RET" (CNF or NCN). The payment form of the till sits on
// this class; the branch choice uses ResolvePendentesTef.
//
// Waits keep the program's events running (the window stays painted); their
// lengths are the manager protocol's and may be shortened (tests).

#include "core/moeda.h"
#include "pos/tef_arquivo.h"

#include <QString>
#include <functional>

namespace krav {

struct TemposTef {
    int aposAtivo = 200;        ///< after the alive request is put
    int intervalo = 1000;       ///< between two looks for an answer
    int tentativas = 7;         ///< looks for "ATIVO.001" / "INTPOS.STS"
    int aposIniciar = 1000;     ///< after starting the manager's program
    int antesPendente = 1000;   ///< before settling a kept transaction
    int antesEspera = 7000;     ///< before each wait for the response
    int limiteEspera = 0;       ///< looks of the plain wait before giving up; 0 = none
};

/// The amount of the last CRT approved with a different amount of
/// transaction type "20", in currency units (`DiferencaTef`).
Moeda& DiferencaTef();

/// `ValorTef` as twelve digits of cents (`ValorFormatado`).
QString ValorFormatadoTef(Moeda valor);

/// Discards queued keyboard and mouse input of the program's windows, so a
/// key pressed while the program waited does not answer the next question.
void LimpaFilaMensagens();

class TrocaTef {
public:
    /// Folders of `gerenciador` ("GP1", "GP2", "GP3").
    explicit TrocaTef(const QString& gerenciador);

    QString pastaLocal;        ///< the program's folder (station folder)
    QString pastaRequisicao;
    QString pastaResposta;
    QString programa;
    TemposTef tempos;
    /// The wait for the response file; true when it came, false when the
    /// operator gave up. The payment form puts its wait dialog here; the
    /// default looks at the folder every `intervalo`.
    std::function<bool()> aguardaResposta;

    // Outcome of the last operation.
    QString SituacaoTef;         ///< "" or "REL" here; the payment form sets the rest
    QString MensagemOperador;
    QString Status;              ///< " Gerenciador inativo" when the manager did not answer
    bool EsperaCancelada = false;
    tef::RespostaTef resposta;   ///< the last approved response

    bool VerificaGerenciadorAtivo();
    /// The response folder's file has, in 001-000, the identifier.
    bool RespostaConfere(const QString& nome, const QString& identificacao);
    /// ADM, CRT or CHQ; `valor` is ValorFormatadoTef for CRT and CHQ.
    bool ExecutaTransacao(const QString& tipo, const QString& valor = QString());
    /// "CNF" or "NCN" of the transaction kept in "INTPOS.RET".
    bool ResolvePendente(const QString& tipo);

    QString arquivoRetorno() const;   ///< the local "INTPOS.RET"
    bool temPendente() const;

private:
    QString local(const QString& nome) const;
    QString requisicao(const QString& nome) const;
    QString respostaArq(const QString& nome) const;
    bool copiaRequisicao(const QString& origem);
    bool esperaArquivo(const QString& caminho, const QString& alternativo = QString());
    void mensagem(const QString& texto, const QString& titulo = QString());
    void mostraMensagensResposta(const tef::RespostaTef& r);
    bool aguardaPadrao();
    /// The file once it is whole, looking again every `intervalo` up to
    /// `tentativas` times; nothing when it never was.
    std::optional<tef::ArquivoTef> leInteiro(const QString& caminho);
    /// Moves a file that could not be acted on into the program's folder
    /// as "<name>.invalido" and says so.
    void guardaAparte(const QString& caminho, const QString& motivo);
};

/// Pauses `ms` milliseconds while the program's events keep running.
void esperaTef(int ms);

/// The "NCN" operation of the payment form, as the branch choice runs it:
/// the printer model must take card payments ("Impressora fiscal " + model
/// + " não configurada para TEF" otherwise), then the transaction kept for
/// the current manager is cancelled. False stands for the form's Cancel.
bool OperacaoNcnTef(const TemposTef& tempos = {});

/// The card-payment recovery of the branch choice: reads "TEF.Ini"; when a
/// manager is configured, closes documents left open on the printer and
/// cancels the pending transaction of GP1 and then of GP2, each made the
/// current manager in turn. False: stop before the menu.
bool ResolvePendentesTef(const TemposTef& tempos = {});

/// The printer models the card payment works with.
bool modeloAceitaTef(const QString& modelo);

} // namespace krav
