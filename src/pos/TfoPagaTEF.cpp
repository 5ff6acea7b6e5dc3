/*
 * Runs card operations through a TrocaTef file exchange and prints their receipts on a Daruma or
 * Bematech fiscal printer. PagaTEF builds a PagaTef, whose executa picks the path by Operacao:
 * "ADM" exchanges and then prints, "PGT" and "CHQ" only exchange, and "REL" prints from the return
 * file. ProcessaRetornoTEF reads that file, has ImprimeComprovanteTEF print it, and confirms or
 * cancels the transaction by the result. The printer helpers share pergunta, which lifts the input
 * block while the operator answers. Two small dialogs serve the wait for the response and the
 * choice of manager.
 */
#include "pos/TfoPagaTEF.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/tef_arquivo.h"
#include "pos/tef_configuracao.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

namespace {

// Number of living BloqueioEntradaTef objects; a count rather than a flag, so that nested blocks
// do not end each other.
int bloqueios = 0;
// Set by pergunta while its question is open; every blocking filter then lets events through.
bool suspenso = false;

const QString kNaoResponde = QStringLiteral("IMPRESSORA NÃO RESPONDE. TENTAR NOVAMENTE ?");

// Trimmed and in capitals, so the comparisons below do not depend on how the setting was typed. A
// model that is neither daruma() nor bemafi() makes the printer helpers report failure.
QString modelo() { return contexto().ModeloEcf.trimmed().toUpper(); }
bool daruma() { return modelo() == QLatin1String("FS600"); }
bool bemafi() { return modelo() == QLatin1String("MP2100") || modelo() == QLatin1String("BEMAFI32"); }

void apagaResposta(TrocaTef& t)
{
    for (const char* n : {"INTPOS.STS", "INTPOS.001"})
        QFile::remove(caminhos::junta(t.pastaResposta, QString::fromLatin1(n)));
}

} // namespace

// ---- input blocked while a receipt prints ------------------------------------

BloqueioEntradaTef::BloqueioEntradaTef()
{
    ++bloqueios;
    // A filter on the application object sees the events of all its widgets, so no window has to
    // take part.
    if (qApp)
        qApp->installEventFilter(this);
}

BloqueioEntradaTef::~BloqueioEntradaTef()
{
    if (qApp)
        qApp->removeEventFilter(this);
    --bloqueios;
    // Comes last, when the filter is already gone, so that input still queued from the printing
    // does not reach the windows.
    LimpaFilaMensagens();
}

bool BloqueioEntradaTef::ativo() { return bloqueios > 0 && !suspenso; }

bool BloqueioEntradaTef::eventFilter(QObject* alvo, QEvent* e)
{
    // The question's own dialog belongs to the program too; without this exception nobody could
    // answer it.
    if (suspenso)
        return QObject::eventFilter(alvo, e);
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // True swallows the event. Paint, timer and other events take the default branch, so the
        // windows keep drawing.
        return true;
    default:
        return QObject::eventFilter(alvo, e);
    }
}

// ---- the operation ---------------------------------------------------------------

void PagaTef::mostra(const QString& texto)
{
    // painel may be empty, as it is when called through PagaTEF; the message is then dropped.
    if (painel)
        painel(texto);
}

bool PagaTef::pergunta(const QString& texto)
{
    // The operator answers with the input unblocked.
    LimpaFilaMensagens();
    suspenso = true;
    // Any answer other than Sim counts as no.
    const bool sim = dialogos().confirma(texto) == Botao::Sim;
    suspenso = false;
    return sim;
}

// Returns whether the printer answers as switched on, which the libraries report as 1. With
// perguntando false it looks once and never opens a dialog; with true it repeats until the printer
// answers or the operator declines.
bool PagaTef::verifica(bool perguntando)
{
    for (;;) {
        BibliotecasEcf& l = bibliotecasEcf();
        const bool ok = daruma() ? l.daruma().Daruma_FI_VerificaImpressoraLigada() == 1
                                 : bemafi() && l.bemafi().Bematech_FI_VerificaImpressoraLigada() == 1;
        if (ok || !perguntando || !pergunta(kNaoResponde))
            return ok;
    }
}

bool PagaTef::fimDePapel()
{
    int ack = 0, st1 = 0, st2 = 0;
    BibliotecasEcf& l = bibliotecasEcf();
    const int r = daruma() ? l.daruma().Daruma_FI_VerificaEstadoImpressora(ack, st1, st2)
                           : bemafi() ? l.bemafi().Bematech_FI_VerificaEstadoImpressora(ack, st1, st2) : 0;
    // A failed status call counts as out of paper, so printing stops rather than going on blind.
    // Otherwise the top bit of st1 decides: 128 or 132 gives true, 64 gives false.
    return r != 1 || st1 >= 128;
}

// Opens a linked receipt for "CV" and a management report for any other type, asking the operator
// again after each failure. On Bematech the report has no opening call here and counts as open at
// once.
bool PagaTef::abre(const QString& tipo)
{
    for (;;) {
        BibliotecasEcf& l = bibliotecasEcf();
        int r = 0;
        if (tipo == QLatin1String("CV"))
            r = daruma() ? l.daruma().Daruma_FI_AbreComprovanteNaoFiscalVinculado(QStringLiteral("TEF"), QString(), QString())
                         : bemafi() ? l.bemafi().Bematech_FI_AbreComprovanteNaoFiscalVinculado(QStringLiteral("TEF"), QString(), QString())
                                    : 0;
        else
            r = daruma() ? l.daruma().Daruma_FI_AbreRelatorioGerencial() : bemafi() ? 1 : 0;
        if (r == 1)
            return true;
        if (!pergunta(kNaoResponde))
            return false;
    }
}

// Sends one piece of text to the open document without retrying or asking; the caller decides what
// a failure means. tipo must match the document that abre opened.
bool PagaTef::linha(const QString& tipo, const QString& texto)
{
    BibliotecasEcf& l = bibliotecasEcf();
    const bool cv = tipo == QLatin1String("CV");
    if (daruma())
        return (cv ? l.daruma().Daruma_FI_UsaComprovanteNaoFiscalVinculado(texto) : l.daruma().Daruma_FI_RelatorioGerencial(texto)) == 1;
    if (bemafi())
        return (cv ? l.bemafi().Bematech_FI_UsaComprovanteNaoFiscalVinculado(texto) : l.bemafi().Bematech_FI_RelatorioGerencial(texto)) == 1;
    return false;
}

bool PagaTef::fecha(const QString& tipo)
{
    // Waits for the printer first, so that the closing call, made just once, does not fail merely
    // because it was off.
    if (!verifica(true))
        return false;
    BibliotecasEcf& l = bibliotecasEcf();
    const bool cv = tipo == QLatin1String("CV");
    int r = 0;
    if (daruma())
        r = cv ? l.daruma().Daruma_FI_FechaComprovanteNaoFiscalVinculado() : l.daruma().Daruma_FI_FechaRelatorioGerencial();
    else if (bemafi())
        r = cv ? l.bemafi().Bematech_FI_FechaComprovanteNaoFiscalVinculado() : l.bemafi().Bematech_FI_FechaRelatorioGerencial();
    if (r == 1)
        return true;
    LimpaFilaMensagens();
    dialogos().mostra(cv ? QStringLiteral("Erro ao fechar comprovante vinculado") : QStringLiteral("Erro ao fechar relatório gerencial"));
    return false;
}

bool PagaTef::leituraX()
{
    for (;;) {
        // Checked on every round, since the printer may have gone off between two attempts.
        if (!verifica(true))
            return false;
        BibliotecasEcf& l = bibliotecasEcf();
        const int r = daruma() ? l.daruma().Daruma_FI_LeituraX() : bemafi() ? l.bemafi().Bematech_FI_LeituraX() : 0;
        if (r == 1)
            return true;
        if (!pergunta(kNaoResponde))
            return false;
    }
}

bool PagaTef::ImprimeComprovanteTEF(const QString& tipo, const QStringList& linhas, const QString& mensagemOperador)
{
    // Bematech lines need their line end in the text; for Daruma nothing is appended.
    const QString fim = bemafi() ? QStringLiteral("\n\r") : QString();
    if (!abre(tipo))
        return false;
    // The type of the document now open: tipo at first, "GR" after a copy broke off. linha and
    // fecha must be given this one, not tipo.
    QString documento = tipo;
    // Receipt lines accepted by the document now open. It returns to 0 for a new document, and the
    // last step closes only when it is above 0.
    int impressas = 0;
    bool impresso = false;
    for (;;) {
        bool quebrou = false;
        for (int via = 1; via <= 2 && !quebrou; ++via) {
            mostra(mensagemOperador);
            for (const QString& l : linhas) {
                // The order matters: a line is sent only after the printer has answered and
                // reported paper. Any failure abandons both copies of this round.
                if (!verifica(false) || fimDePapel() || !linha(documento, l + fim)) {
                    quebrou = true;
                    break;
                }
                ++impressas;
            }
            if (!quebrou && via == 1) {
                // Six spacing lines push the first copy out. They are not counted in impressas and
                // their result is ignored; the check before the next receipt line notices a
                // printer that went off.
                for (int k = 0; k < 6; ++k) {
                    mostra(QStringLiteral("DESTAQUE A PRIMEIRA VIA"));
                    linha(documento, QStringLiteral(" ") + (bemafi() ? QStringLiteral("\n\n\r") : QString()));
                }
                // The pause gives the operator time to tear off the first copy; none follows the
                // second.
                espera(esperaEntreVias);
            }
        }
        if (!quebrou) {
            impresso = true;
            break;
        }
        // The copy broke off: once the printer answers, the document is
        // closed, an X reading is issued (not on BEMAFI32), and both copies
        // go again in a management report.
        bool desistiu = false;
        while (!verifica(false)) {
            if (!pergunta(QStringLiteral("IMPRESSORA NÃO RESPONDE, TENTAR NOVAMENTE ?"))) {
                desistiu = true;
                break;
            }
        }
        // Leaves with impresso still false, so the function returns false whatever happens while
        // closing.
        if (desistiu)
            break;
        if (!fecha(documento))
            return false;
        impressas = 0;
        if (modelo() != QLatin1String("BEMAFI32") && !leituraX())
            return false;
        documento = QStringLiteral("GR");
        if (!abre(documento))
            return false;
    }
    LimpaFilaMensagens();
    // A document that cannot be closed counts as not printed, even with both copies out, and the
    // caller then cancels the transaction.
    if (impressas > 0 && !fecha(documento))
        return false;
    return impresso;
}

bool PagaTef::ProcessaRetornoTEF(TrocaTef& t)
{
    const auto lido = tef::ArquivoTef::le(t.arquivoRetorno());
    // An unreadable or empty return file ends here with SituacaoTef untouched and no file removed.
    if (!lido || lido->vazio()) {
        LimpaFilaMensagens();
        dialogos().mostra(QStringLiteral("Transação inválida"));
        return false;
    }
    const tef::RespostaTef r = tef::leResposta(*lido);
    // Only a card transaction ("CRT") prints as a linked receipt; other types use the management
    // report.
    const QString tipo = r.tipo == QLatin1String("CRT") ? QStringLiteral("CV") : QStringLiteral("GR");
    // A refusal has nothing to confirm: the files go, the messages are shown if there are any, and
    // the outcome is "NEG" with false returned.
    if (!r.aprovada()) {
        QFile::remove(t.arquivoRetorno());
        QFile::remove(caminhos::junta(t.pastaResposta, QStringLiteral("INTPOS.001")));
        QString texto;
        if (!r.mensagemOperador.trimmed().isEmpty())
            texto += QStringLiteral("MSG OPERADOR.: ") + r.mensagemOperador + QStringLiteral("\n\r");
        if (!r.mensagemCliente.trimmed().isEmpty())
            texto += QStringLiteral("MSG CLIENTE..: ") + r.mensagemCliente;
        if (!texto.isEmpty()) {
            LimpaFilaMensagens();
            dialogos().mostra(texto);
        }
        SituacaoTef = QStringLiteral("NEG");
        return false;
    }
    bool impresso = true;
    if (r.quantidadeLinhas > 0) {
        // Lives only in this block, so input is free again before the transaction is resolved.
        BloqueioEntradaTef bloqueio;
        mostra(r.mensagemOperador);
        impresso = ImprimeComprovanteTEF(tipo, r.linhas, r.mensagemOperador);
    } else {
        mostra(r.mensagemOperador);
    }
    bool ok = false;
    // SituacaoTef is set to "CNF" or "NCN" only after ResolvePendente succeeded; when it fails, ok
    // is false and the text keeps its previous value.
    if (impresso && r.quantidadeLinhas > 0) {
        if ((ok = t.ResolvePendente(QStringLiteral("CNF"))))
            SituacaoTef = QStringLiteral("CNF");
    } else if (impresso) {
        // Approved without receipt lines: nothing to confirm; the manager
        // undoes it on its own.
        SituacaoTef = QStringLiteral("CNF");
        ok = true;
    } else if ((ok = t.ResolvePendente(QStringLiteral("NCN")))) {
        // ok is true here as well: the cancellation succeeded, not the payment. Callers must read
        // SituacaoTef to tell the two apart.
        SituacaoTef = QStringLiteral("NCN");
    }
    // The response files are removed only once the transaction is resolved; after a failure they
    // stay on disk.
    if (ok) {
        apagaResposta(t);
        QFile::remove(t.arquivoRetorno());
    }
    LimpaFilaMensagens();
    return ok;
}

bool PagaTef::executa()
{
    SituacaoTef.clear();
    const QString m = contexto().ModeloEcf.trimmed();
    if (!modeloAceitaTef(m.toUpper())) {
        LimpaFilaMensagens();
        dialogos().mostra(QStringLiteral("Impressora fiscal ") + m + QStringLiteral(" não configurada para TEF"));
        return false;
    }
    TrocaTef t(ConfiguracaoTef().Gerenciador);
    t.tempos = tempos;
    // The lambda holds t by reference, which is sound because it is stored in t itself and t lives
    // until executa returns.
    if (aguardaAutorizacao)
        t.aguardaResposta = [this, &t] { return aguardaAutorizacao(t); };
    const QString valor = ValorFormatadoTef(ValorTef);
    bool ok = false;
    if (Operacao == QLatin1String("ADM")) {
        ok = t.ExecutaTransacao(QStringLiteral("ADM")) && ProcessaRetornoTEF(t);
    } else if (Operacao == QLatin1String("PGT") || Operacao == QLatin1String("CHQ")) {
        // "PGT" is sent as "CRT", while "CHQ" keeps its name. No receipt is printed on this path;
        // that takes a later "REL".
        ok = t.ExecutaTransacao(Operacao == QLatin1String("PGT") ? QStringLiteral("CRT") : QStringLiteral("CHQ"), valor);
        SituacaoTef = t.SituacaoTef;
    } else if (Operacao == QLatin1String("REL")) {
        ok = ProcessaRetornoTEF(t);
    } else if (Operacao == QLatin1String("NCN")) {
        ok = t.ResolvePendente(QStringLiteral("NCN"));
    }
    // An unknown Operacao falls through all branches and returns false with SituacaoTef empty.
    return ok;
}

// ---- the wait dialog ---------------------------------------------------------------

std::function<void(int, QObject*, std::function<void()>)>& TfoAguardaAutorizacao::agenda()
{
    // One function shared by all wait dialogs; returning it by reference lets a caller replace it.
    // The timer is tied to dono, so it does not fire once the dialog is destroyed.
    static std::function<void(int, QObject*, std::function<void()>)> a = [](int ms, QObject* dono, std::function<void()> f) {
        QTimer::singleShot(ms, dono, std::move(f));
    };
    return a;
}

TfoAguardaAutorizacao::TfoAguardaAutorizacao(TrocaTef& troca, QWidget* parent) : QDialog(parent), troca_(troca)
{
    setObjectName(QStringLiteral("TfoAguardaAutorizacao"));
    setWindowTitle(QStringLiteral("TEF"));
    auto* l = new QVBoxLayout(this);
    lMensagem = new QLabel(QStringLiteral("Aguardando autorização..."), this);
    QFont f = lMensagem->font();
    f.setPointSize(f.pointSize() + 4);
    lMensagem->setFont(f);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    l->addWidget(lMensagem);
    l->addWidget(btnCancelar);
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        // Marks the exchange as cancelled before the dialog closes, so the flag is already set
        // when executa resumes.
        troca_.EsperaCancelada = true;
        reject();
    });
}

void TfoAguardaAutorizacao::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    btnCancelar->setVisible(false);
    olhadas_ = total_ = 0;
    // The first look goes through agenda with 0 ms, so with the default timer it runs from the
    // event loop, after the show event has ended. Later looks schedule each other.
    agenda()(0, this, [this] { olha(); });
}

void TfoAguardaAutorizacao::olha()
{
    // Ends the chain: a tick still pending when the dialog was cancelled does nothing and plans no
    // further one.
    if (!isVisible())
        return;
    if (QFile::exists(caminhos::junta(troca_.pastaResposta, QStringLiteral("INTPOS.001")))) {
        accept();
        return;
    }
    ++total_;
    // The 61st look makes olhadas_ 61, shows the button and restarts the count. With one look per
    // second and the first at once, that is about a minute.
    if (++olhadas_ > 60) {
        btnCancelar->setVisible(true);
        olhadas_ = 0;
    }
    // total_ counts looks, not clock time: 75 gives "01:15".
    lMensagem->setText(QStringLiteral("Aguardando autorização... %1:%2")
                           .arg(total_ / 60, 2, 10, QLatin1Char('0'))
                           .arg(total_ % 60, 2, 10, QLatin1Char('0')));
    agenda()(1000, this, [this] { olha(); });
}

// ---- the manager choice ---------------------------------------------------------

TfoEscolheGP::TfoEscolheGP(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoEscolheGP"));
    setWindowTitle(QStringLiteral("Gerenciador"));
    auto* l = new QVBoxLayout(this);
    // The first text of each pair is the button's object name, by which both the click handler and
    // keyPressEvent identify the choice.
    const std::pair<const char*, const char*> opcoes[] = {{"Image1", "1 - Gerenciador 1"}, {"Image2", "2 - Gerenciador 2"},
                                                          {"Image3", "3 - Cancelar"}};
    for (const auto& [nome, texto] : opcoes) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setMinimumSize(481, 65);
        l->addWidget(b);
        const QString n = QString::fromLatin1(nome);
        // n is captured by value because the loop variable is gone when the click comes.
        connect(b, &QPushButton::clicked, this, [this, n] {
            if (n == QLatin1String("Image3")) {
                reject();
                return;
            }
            escolhido = n == QLatin1String("Image1") ? QStringLiteral("GP1") : QStringLiteral("GP2");
            accept();
        });
    }
}

void TfoEscolheGP::keyPressEvent(QKeyEvent* e)
{
    // Only digits from the numeric keypad choose; those of the main row go on to QDialog. Clicking
    // the found button sends key and mouse down the same path.
    if (e->modifiers() & Qt::KeypadModifier) {
        const QString nome = e->key() == Qt::Key_1 ? QStringLiteral("Image1")
                             : e->key() == Qt::Key_2 ? QStringLiteral("Image2")
                             : e->key() == Qt::Key_3 ? QStringLiteral("Image3")
                                                     : QString();
        if (auto* b = nome.isEmpty() ? nullptr : findChild<QPushButton*>(nome)) {
            b->click();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

// ---- the callers' form ------------------------------------------------------------

bool PagaTEF(const QString& operacao, const Moeda& valor, QString* situacao)
{
    PagaTef p;
    p.Operacao = operacao;
    p.ValorTef = valor;
    // Each wait gets its own dialog, and only the arrival of the response file counts as success.
    p.aguardaAutorizacao = [](TrocaTef& t) {
        TfoAguardaAutorizacao w(t);
        return dialogos().executa(w) == QDialog::Accepted;
    };
    const bool ok = p.executa();
    // Written whether or not the operation succeeded; callers that do not need it may pass null.
    // True alone does not prove a payment, since a completed cancellation returns it too.
    if (situacao)
        *situacao = p.SituacaoTef;
    return ok;
}

} // namespace krav
