/*
 * Builds one process setup (program, arguments, folder, environment) and uses it in two ways: a
 * start that blocks the caller until the program ends, and a detached start of the program named
 * in CfgNfe.ini. The second half works on the company database: it reads the send row of an
 * invoice, derives key and protocol from it and writes them to Notas. Removal goes through the
 * same write with empty texts. Database errors in both operations end in a message box and a false
 * result.
 */
#include "services/programas_externos.h"

#include "core/caminhos.h"
#include "core/dialogos.h"
#include "data/erros.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "services/auxiliares.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

namespace krav {

namespace {

// The header keeps 20 characters of a protocol the manager may write in 255.
constexpr int TamanhoProtocolo = 20;

// Two rows are enough to tell a single match from a duplicate, so LIMIT 2 spares reading the rest.
// The column order matters: SincronizaChaveNfe reads the values by position.
const QString SqlEnvio = QStringLiteral(
    "SELECT Chave_nfe, Protocolo_autorizauso, Status FROM NfeEnvio_nf "
    "WHERE Filial = ? AND Num_nota = ? AND Cod_clifor = ? AND Dt_entrada = ? LIMIT 2");
const QString SqlGravaChave = QStringLiteral(
    "UPDATE Notas SET ChaveAcesso = ?, Protocolo = ? "
    "WHERE Filial = ? AND Num_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");

// An empty text is stored as NULL, as every field the cursors write.
QVariant textoOuNulo(const QString& texto)
{
    // The null still carries the string type, so the parameter is bound as a text without a value.
    return texto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texto);
}

// Shared by the copy and the removal. It lets ErroBanco through, since the two callers word their
// messages differently. The values must follow the order of the question marks in SqlGravaChave.
void gravaChave(Banco& b, const QString& chave, const QString& protocolo, int filial, int numero, int cliente,
                const QDate& entrada)
{
    registraTabelasMovPed();
    b.garanteTabela(QStringLiteral("Notas"));
    b.executaPreparada(SqlGravaChave, {textoOuNulo(chave), textoOuNulo(protocolo), filial, numero, cliente, entrada});
}

} // namespace

QProcessEnvironment AmbienteProgramaExterno()
{
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    // Without an open company the variable is not set here; a value inherited from this process's
    // own environment would then pass on unchanged.
    if (temBancoEmpresa())
        amb.insert(QString::fromLatin1(VariavelAliasEmpresa), bancoEmpresa().local());
    return amb;
}

void PreparaProgramaExterno(QProcess& p, const QString& programa, const QStringList& argumentos)
{
    p.setProgram(programa);
    p.setArguments(argumentos);
    p.setWorkingDirectory(QFileInfo(programa).absolutePath());
    p.setProcessEnvironment(AmbienteProgramaExterno());
}

QString PastaCfgNfe()
{
    const QString pasta = qEnvironmentVariable("KRAV_NFE_CFG");
    return pasta.isEmpty() ? caminhos::instalacao() : pasta;
}

QString ArquivoCfgNfe() { return caminhos::achaSemCaixa(PastaCfgNfe(), QStringLiteral("CfgNfe.ini")); }

QString ProgramaNfe()
{
    const QString ini = ArquivoCfgNfe();
    if (ini.isEmpty())
        return QString();
    // No separator is added, so Caminho has to end with its own: "/opt/nfe/" and "app" give
    // "/opt/nfe/app".
    return LeStringIni(ini, QStringLiteral("AcessoNfe"), QStringLiteral("Caminho"))
        + LeStringIni(ini, QStringLiteral("AcessoNfe"), QStringLiteral("NomeApp"));
}

QStringList ArgumentosDoTexto(const QString& texto)
{
    QString t = texto;
    // Just one leading blank goes; a second one would produce an empty first argument. For example
    // " Nfe_Cons Tirvel 1  5" becomes "Nfe_Cons", "Tirvel", "1", "", "5".
    if (t.startsWith(QLatin1Char(' ')))
        t.remove(0, 1);
    // Splitting an empty text would give a list with one empty argument instead of no arguments.
    if (t.isEmpty())
        return {};
    return t.split(QLatin1Char(' '));
}

bool ExecutaEAguarda(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    PreparaProgramaExterno(p, programa, argumentos);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    if (!p.waitForStarted(-1))
        return false;
    if (QCoreApplication::instance()) {
        // The windows repaint while the program runs, but nothing the user
        // does reaches them until it ends.
        QEventLoop espera;
        QObject::connect(&p, &QProcess::finished, &espera, &QEventLoop::quit);
        // If the program ended before the connection was made, finished will not come again and
        // the loop would never quit; hence the state test before entering it.
        if (p.state() != QProcess::NotRunning)
            espera.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        // Without an application object there are no windows to repaint, so a plain blocking wait
        // is enough.
        p.waitForFinished(-1);
    }
    return true;
}

void ChamaProgramaNfe()
{
    const QString programa = ProgramaNfe();
    if (programa.isEmpty())
        return;
    QProcess p;
    PreparaProgramaExterno(p, programa, {QStringLiteral("Nfe_Run"), QStringLiteral("Tirvel")});
    // Standard output is discarded, because nobody here reads from a program that runs on its own.
    p.setStandardOutputFile(QProcess::nullDevice());
    // The detached program outlives p, which is destroyed on return. The start result is not
    // looked at.
    p.startDetached();
}

bool SincronizaChaveNfe(int filial, int numero, int cliente, bool silencioso, const QDate& entrada)
{
    Banco& b = bancoEmpresa();
    struct Envio {
        QString chave, protocolo, status;
    };
    QList<Envio> envios;
    try {
        // The manager creates the table on its first run; before that it
        // simply has no rows.
        registraTabelasMovPed();
        b.garanteTabela(QStringLiteral("NfeEnvio_nf"));
        QSqlQuery q = b.executaPreparada(SqlEnvio, {filial, numero, cliente, entrada});
        // The rows are copied out of the query first, so the counting and the later write to Notas
        // do not depend on the cursor.
        while (q.next())
            envios.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    } catch (const ErroBanco& e) {
        dialogos().erro(QStringLiteral("Erro ao sincronizar nfe!\r\r") + e.mensagem());
        return false;
    }
    // This error ignores silencioso: with two candidate rows there is no telling which key belongs
    // to the invoice, and nothing is written.
    if (envios.size() > 1) {
        dialogos().erro(
            QStringLiteral("Foram encontradas mais referencias a mesma nota. Verifique com a Tirvel!!!"));
        return false;
    }
    if (envios.isEmpty()) {
        if (!silencioso)
            dialogos().erro(QStringLiteral("Não existe referencia de Nf-e para a nota selecionada!"));
        return false;
    }
    const Envio& e = envios.front();
    // Takes the "NFe" prefix off the key, so "NFe3519" is stored as "3519". The match is
    // case-sensitive.
    const QString chave = QString(e.chave).remove(QStringLiteral("NFe"));
    const QString status = e.status.trimmed();
    // For a cancelled or voided number the status word takes the protocol's place in the header,
    // so a row with status "Cancelada" stores "Cancelada" and its real protocol is not copied. The
    // cut to 20 applies to either text.
    const QString protocolo =
        (status == QLatin1String("Cancelada") || status == QLatin1String("Inutil.") ? status : e.protocolo)
            .left(TamanhoProtocolo);
    try {
        gravaChave(b, chave, protocolo, filial, numero, cliente, entrada);
    } catch (const ErroBanco& erro) {
        dialogos().erro(QStringLiteral("Erro ao sincronizar nfe!\r\r") + erro.mensagem());
        return false;
    }
    if (!silencioso)
        dialogos().mostra(QStringLiteral("Os dados abaixo forma marcados na nota selecionada : \r"
                                         "Chave de acesso : %1\rProtocolo : %2")
                              .arg(chave, protocolo));
    return true;
}

bool RemoveChaveNfe(int filial, int numero, int cliente, const QDate& entrada)
{
    try {
        // Two empty texts reach textoOuNulo and are stored as NULL, which is what clears the
        // fields.
        gravaChave(bancoEmpresa(), QString(), QString(), filial, numero, cliente, entrada);
    } catch (const ErroBanco& e) {
        dialogos().erro(QStringLiteral("Erro ao remover chave e protocolo nfe!\r\r") + e.mensagem());
        return false;
    }
    dialogos().mostra(QStringLiteral("Chave de acesso e protocolo foram removidos!!!"));
    return true;
}

} // namespace krav
