/*
 * Turns an operation and a document's header values into an argument list, runs the NF-e manager
 * with it and waits until it ends, is aborted or exceeds the time limit. executaGerenciadorNfe
 * starts the process, aguarda waits first without a window and then behind one, encerra stops
 * whatever still runs, and avisaFim tells the user of a bad end. The argument builders and
 * estadoNfe do not depend on the run: the list is built before it, and the document's state is
 * read from its key and protocol.
 */
#include "nfe/gerenciador_nfe.h"

#include "core/dialogos.h"
#include "data/dataset.h"
#include "services/programas_externos.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>

namespace krav {

namespace {

// Quick runs end before the window would flash up; meanwhile the other
// windows take no input.
constexpr int AntesDaJanelaMs = 400;
// Grace period that encerra may spend twice, so stopping a stubborn process can block for about 6
// seconds.
constexpr int EncerramentoMs = 3000;

QString data(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// Does nothing when the process has already ended. Otherwise it asks first and kills only if the
// process outlives the grace period, which gives the manager a chance to close by itself; the
// second wait lets the kill take effect before the QProcess object is destroyed.
void encerra(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(EncerramentoMs)) {
        p.kill();
        p.waitForFinished(EncerramentoMs);
    }
}

// Silent for a run that ended with code 0 and for one that never started, since
// executaGerenciadorNfe has already shown that error. The other ends get a text closed by the same
// request to check the invoice, because the manager may have acted before it stopped.
void avisaFim(const ExecucaoNfe& r, const QString& operacao)
{
    using Fim = ExecucaoNfe::Fim;
    QString texto;
    switch (r.fim) {
    case Fim::Terminou:
        if (r.codigoSaida == 0)
            return;
        texto = QStringLiteral("O gerenciador de NF-e terminou a operação %1 com o código %2.")
                    .arg(operacao)
                    .arg(r.codigoSaida);
        break;
    case Fim::Abortada:
        texto = QStringLiteral("A operação %1 foi interrompida: o gerenciador de NF-e foi encerrado antes de terminar.")
                    .arg(operacao);
        break;
    case Fim::TempoEsgotado:
        texto = QStringLiteral("O gerenciador de NF-e não terminou a operação %1 em %2 segundos e foi encerrado.")
                    .arg(operacao)
                    .arg(limiteEsperaNfe());
        break;
    case Fim::Anormal:
        texto = QStringLiteral("O gerenciador de NF-e terminou de forma anormal na operação %1.").arg(operacao);
        break;
    case Fim::NaoIniciou:
        return;
    }
    dialogos().avisa(texto + QStringLiteral("\r\rConfira a situação da nota fiscal."));
}

/// Waits for the run and tells how it ended (the process may still run).
ExecucaoNfe::Fim aguarda(QProcess& p, const QString& operacao)
{
    using Fim = ExecucaoNfe::Fim;
    const int limite = limiteEsperaNfe();
    // Without a QApplication no window can be shown, so the call just blocks; a limit of 0 becomes
    // -1, which QProcess takes as no time limit.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return p.waitForFinished(limite > 0 ? limite * 1000 : -1) ? Fim::Terminou : Fim::TempoEsgotado;
    }
    Fim fim = Fim::Terminou;
    QEventLoop laco;
    QTimer relogio;
    relogio.setSingleShot(true);
    QObject::connect(&p, &QProcess::finished, &laco, &QEventLoop::quit);
    if (limite > 0) {
        // One timer covers both waits below, so the moment without a window counts towards the
        // limit. It records the reason before quitting, since the end of the loop alone does not
        // tell a time-out from a finished process.
        QObject::connect(&relogio, &QTimer::timeout, &laco, [&] {
            fim = Fim::TempoEsgotado;
            laco.quit();
        });
        relogio.start(limite * 1000);
    }
    // A moment with no input to the windows: most runs end here.
    QTimer antes;
    antes.setSingleShot(true);
    QObject::connect(&antes, &QTimer::timeout, &laco, &QEventLoop::quit);
    antes.start(AntesDaJanelaMs);
    // If the process has already ended, its finished signal may have come before the connection
    // above, so the state is checked before entering the loop.
    if (p.state() != QProcess::NotRunning)
        laco.exec(QEventLoop::ExcludeUserInputEvents);
    antes.stop();
    // A process still running with fim untouched means that only the short timer fired, and the
    // wait goes on behind the window.
    if (p.state() == QProcess::NotRunning || fim != Fim::Terminou)
        return fim;

    // The range 0 to 0 makes the bar a busy indicator, as no progress is known.
    QProgressDialog espera(QString::fromUtf16(TextoEsperaNfe).arg(operacao), QStringLiteral("Abortar"), 0, 0);
    espera.setObjectName(QStringLiteral("EsperaGerenciadorNfe"));
    espera.setWindowTitle(QString::fromUtf16(TituloEsperaNfe));
    espera.setWindowModality(Qt::ApplicationModal);
    espera.setMinimumDuration(0);
    espera.setAutoClose(false);
    espera.setAutoReset(false);
    QObject::connect(&espera, &QProgressDialog::canceled, &laco, [&] {
        fim = Fim::Abortada;
        laco.quit();
    });
    espera.show();
    // Checked again because a process that ended in the meantime would leave the loop waiting for
    // a signal already sent.
    if (p.state() != QProcess::NotRunning)
        laco.exec();
    espera.hide();
    // An abort or a time-out keeps its own value even when the process ended at the same moment.
    return p.state() == QProcess::NotRunning && fim == Fim::Terminou ? Fim::Terminou : fim;
}

} // namespace

QString nomeOperacaoNfe(OperacaoNfe op)
{
    switch (op) {
    case OperacaoNfe::Exec: return QStringLiteral("Nfe_Exec");
    case OperacaoNfe::Cons: return QStringLiteral("Nfe_Cons");
    case OperacaoNfe::Canc: return QStringLiteral("Nfe_Canc");
    case OperacaoNfe::ImpDanfe: return QStringLiteral("Nfe_ImpDanfe");
    case OperacaoNfe::EnvEmailDanfe: return QStringLiteral("Nfe_EnvEmailDanfe");
    case OperacaoNfe::ConsAutUsoNfe: return QStringLiteral("Nfe_ConsAutUsoNfe");
    case OperacaoNfe::ImpArqXml3102: return QStringLiteral("Nfe_ImpArqXml3102");
    case OperacaoNfe::CCe: return QStringLiteral("Nfe_CCe");
    case OperacaoNfe::InutilizarCompleto: return QStringLiteral("Nfe_InutilizarCompleto");
    case OperacaoNfe::Run: return QStringLiteral("Nfe_Run");
    }
    return QString();
}

DocumentoNfe documentoNfe(Table& n)
{
    return {int(n[QStringLiteral("Filial")].AsInteger()),    int(n[QStringLiteral("Num_Nota")].AsInteger()),
            int(n[QStringLiteral("Tipo_Nota")].AsInteger()), int(n[QStringLiteral("Cod_Clifor")].AsInteger()),
            int(n[QStringLiteral("Nat_Oper")].AsInteger()),  n[QStringLiteral("DT_ENTRADA")].AsDate(),
            n[QStringLiteral("ChaveAcesso")].AsString().trimmed()};
}

QStringList argumentosNfe(OperacaoNfe op, const DocumentoNfe& d)
{
    QStringList a{nomeOperacaoNfe(op), QString::fromLatin1(AliasNfe)};
    const QString filial = QString::number(d.Filial), entrada = data(d.DT_ENTRADA);
    const QString tipo = QString::number(d.Tipo_Nota), numero = QString::number(d.Num_Nota);
    switch (op) {
    case OperacaoNfe::Run:
    case OperacaoNfe::InutilizarCompleto:
        break;
    case OperacaoNfe::CCe:
        a << filial << d.ChaveAcesso;
        break;
    // The empty string holds the place where "Nfe_Exec" sends Nat_Oper, so the type and number
    // after it keep their positions.
    case OperacaoNfe::ImpArqXml3102:
        a << filial << entrada << QString() << tipo << numero << QString::number(d.Cod_Clifor);
        break;
    case OperacaoNfe::Exec:
        a << filial << entrada << QString::number(d.Nat_Oper) << tipo << numero
          << QStringLiteral("=") + QString::number(d.Cod_Clifor);
        break;
    default:
        a << filial << entrada << QString::number(d.Nat_Oper) << tipo << numero;
    }
    return a;
}

// The replacement works on a copy, so the caller's justification stays as typed: "erro de numero"
// goes out as "erro_de_numero".
QStringList argumentosInutilizacao(const InutilizacaoNfe& i)
{
    return {nomeOperacaoNfe(OperacaoNfe::InutilizarCompleto),
            QString::fromLatin1(AliasNfe),
            QString::number(i.numero),
            data(i.data),
            i.serie,
            i.modelo,
            QString::number(i.codClifor),
            QString(i.justificativa).replace(QLatin1Char(' '), QLatin1Char('_'))};
}

// The key is tested first, so a protocol without a key still gives NaoEnviada. Both texts are
// trimmed, and the three words must then match exactly, letter case and full stop included.
EstadoNfe estadoNfe(const QString& chaveAcesso, const QString& protocolo)
{
    if (chaveAcesso.trimmed().isEmpty())
        return EstadoNfe::NaoEnviada;
    const QString p = protocolo.trimmed();
    if (p.isEmpty())
        return EstadoNfe::SemAutorizacao;
    if (p == QLatin1String("Cancelada"))
        return EstadoNfe::Cancelada;
    if (p == QLatin1String("Inutil."))
        return EstadoNfe::Inutilizada;
    if (p == QLatin1String("Denegada"))
        return EstadoNfe::Denegada;
    return EstadoNfe::Autorizada;
}

EstadoNfe estadoNfe(Table& notas)
{
    return estadoNfe(notas[QStringLiteral("ChaveAcesso")].AsString(), notas[QStringLiteral("Protocolo")].AsString());
}

int limiteEsperaNfe()
{
    bool ok = false;
    // Unset, non-numeric and negative values give 600; "90" gives 90 and "0" stays 0.
    const int s = qEnvironmentVariable("KRAV_NFE_LIMITE").trimmed().toInt(&ok);
    return ok && s >= 0 ? s : 600;
}

ExecucaoNfe executaGerenciadorNfe(const QStringList& argumentos)
{
    ExecucaoNfe r;
    const QString operacao = argumentos.value(0);
    const QString programa = ProgramaNfe();
    if (programa.isEmpty()) {
        dialogos().erro(QStringLiteral("Não foi encontrado aplicativo da nfe!"));
        return r;
    }
    QProcess p;
    PreparaProgramaExterno(p, programa, argumentos);
    // The manager's output goes straight to this program's own channels, so no pipe has to be read
    // during the wait.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    if (!p.waitForStarted(-1)) {
        dialogos().erro(QStringLiteral("Não foi possível iniciar o gerenciador de NF-e:\r") + programa + QStringLiteral("\r")
                        + p.errorString());
        return r;
    }
    r.fim = aguarda(p, operacao);
    // aguarda can return with the process still running, so it is stopped here before the user is
    // told that it was ended.
    encerra(p);
    // Exit status and code are read only for a run that ended by itself; a process stopped by
    // encerra could look like a crash and hide the abort or time-out.
    if (r.fim == ExecucaoNfe::Fim::Terminou) {
        if (p.exitStatus() == QProcess::CrashExit)
            r.fim = ExecucaoNfe::Fim::Anormal;
        else
            r.codigoSaida = p.exitCode();
    }
    avisaFim(r, operacao);
    return r;
}

} // namespace krav
