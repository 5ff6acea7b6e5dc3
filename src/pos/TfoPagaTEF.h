#pragma once
// The card-payment form: one operation of the card manager per showing
// ("ADM", "PGT", "CHQ", "REL", "NCN"), its outcome in `SituacaoTef`. The
// receipt of an approved transaction is printed twice on the fiscal
// printer ("DESTAQUE A PRIMEIRA VIA" between the copies), again in a
// management report after a copy broke off, and then confirmed (CNF); a
// receipt that cannot be printed cancels the transaction (NCN). While it
// prints, the program's own windows take no keys or clicks.
//
// The wait for the manager's answer is the dialog "Aguardando
// autorização..." (Cancelar appears after sixty looks); its ticks come
// from a replaceable timer.

#include "core/moeda.h"
#include "pos/tef_troca.h"

#include <QDialog>
#include <QObject>
#include <functional>

class QLabel;
class QPushButton;

namespace krav {

/// Swallows the keyboard and mouse input of the program's windows while it
/// lives (never the system's); the queued input is dropped at its end.
class BloqueioEntradaTef : public QObject {
public:
    BloqueioEntradaTef();
    ~BloqueioEntradaTef() override;
    static bool ativo();

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;
};

class PagaTef {
public:
    QString Operacao;
    Moeda ValorTef;
    QString SituacaoTef;
    TemposTef tempos;
    int esperaEntreVias = 5000;
    /// Waits (the pause between copies); tests make it instant.
    std::function<void(int ms)> espera = [](int ms) { esperaTef(ms); };
    /// The wait for the response; empty: TrocaTef's own looks.
    std::function<bool(TrocaTef&)> aguardaAutorizacao;
    /// The operator message panel (`Panel1`).
    std::function<void(const QString&)> painel;

    /// Runs the operation; true stands for OK, false for Cancel.
    bool executa();
    bool ProcessaRetornoTEF(TrocaTef& t);
    /// Two copies of `linhas` in a linked receipt ("CV") or management
    /// report ("GR"); true when both were printed whole.
    bool ImprimeComprovanteTEF(const QString& tipo, const QStringList& linhas, const QString& mensagemOperador);

private:
    bool pergunta(const QString& texto);
    bool verifica(bool perguntando);
    bool fimDePapel();
    bool abre(const QString& tipo);
    bool linha(const QString& tipo, const QString& texto);
    bool fecha(const QString& tipo);
    bool leituraX();
    void mostra(const QString& texto);
};

/// "Aguardando autorização...": looks for the response once a second;
/// Cancelar shows after sixty looks. Accepted when the file came.
class TfoAguardaAutorizacao : public QDialog {
    Q_OBJECT
public:
    TfoAguardaAutorizacao(TrocaTef& troca, QWidget* parent = nullptr);
    /// A single shot after `ms` (tests fire it at will).
    static std::function<void(int ms, QObject* dono, std::function<void()> f)>& agenda();
    int olhadas() const { return olhadas_; }
    QLabel* lMensagem;
    QPushButton* btnCancelar;
    void olha();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TrocaTef& troca_;
    int olhadas_ = 0, total_ = 0;
};

/// The manager choice of the till's F8: keypad 1 "GP1", 2 "GP2", 3 none.
class TfoEscolheGP : public QDialog {
    Q_OBJECT
public:
    explicit TfoEscolheGP(QWidget* parent = nullptr);
    QString escolhido;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

/// The form as the callers use it: `Operacao` and `ValorTef` in, OK or
/// Cancel and `SituacaoTef` out.
bool PagaTEF(const QString& operacao, const Moeda& valor, QString* situacao);

} // namespace krav
