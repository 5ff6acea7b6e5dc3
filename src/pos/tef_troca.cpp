/*
 * Runs card transactions by trading files with a payment manager and polling for its answers. A
 * request goes out as INTPOS.001, the manager acknowledges it with INTPOS.STS and answers with an
 * INTPOS.001 in the response folder. ExecutaTransacao() keeps an approved answer as INTPOS.RET in
 * the station folder, and the presence of that file is what marks a transaction as pending.
 * ResolvePendente() later sends the confirmation or cancellation and removes it, and has to run
 * before a new request is written. With GP3 the three folders are one, which is why the order of
 * writes and deletions matters throughout.
 */
#include "pos/tef_troca.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "pos/impressora_fiscal.h"
#include "pos/tef_configuracao.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QFileInfo>
#include <QTime>
#include <QTimer>

namespace krav {

using tef::ArquivoTef;

namespace {
const QString kIntpos001 = QStringLiteral("INTPOS.001");
const QString kIntposSts = QStringLiteral("INTPOS.STS");
const QString kIntposAtv = QStringLiteral("INTPOS.ATV");
const QString kIntposRet = QStringLiteral("INTPOS.RET");
const QString kAtivo001 = QStringLiteral("ATIVO.001");

// Six digits, such as 140509 at 14:05:09; the replies are matched on just these first six
// characters.
QString identificacaoAgora() { return QTime::currentTime().toString(QStringLiteral("hhmmss")); }

bool mesmaPasta(const QString& a, const QString& b)
{
    // absolutePath() tidies "." and ".." but does not resolve symbolic links, so a linked folder
    // counts as a different one.
    return QDir(a).absolutePath() == QDir(b).absolutePath();
}
} // namespace

Moeda& DiferencaTef()
{
    static Moeda d;
    return d;
}

QString ValorFormatadoTef(Moeda valor)
{
    const qint64 u = valor.unidades();
    // One cent is 100 units and halves round away from zero: 123450 units give 1235, or
    // "000000001235", while 123449 give 1234. The negative branch mirrors this, because integer
    // division cuts towards zero.
    const qint64 centavos = u >= 0 ? (u + 50) / 100 : -((-u + 50) / 100);
    return QString::number(centavos).rightJustified(12, QLatin1Char('0'));
}

void LimpaFilaMensagens()
{
    for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease, QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                           QEvent::MouseButtonDblClick})
        QCoreApplication::removePostedEvents(nullptr, t);
}

void esperaTef(int ms)
{
    if (ms <= 0)
        return;
    // The local loop keeps the windows alive during the wait, so timers and other handlers can run
    // in the middle of an exchange. Zero or less returns above without processing any events.
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

bool modeloAceitaTef(const QString& modelo)
{
    return modelo == QLatin1String("FS600") || modelo == QLatin1String("MP2100") || modelo == QLatin1String("EPSON")
           || modelo == QLatin1String("BEMAFI32");
}

TrocaTef::TrocaTef(const QString& gerenciador)
{
    const PastasGerenciador p = pastasGerenciador(gerenciador);
    pastaLocal = caminhos::estacao();
    pastaRequisicao = p.requisicao;
    pastaResposta = p.resposta;
    programa = p.programa;
    // The default wait can be replaced by the owner of the object. The lambda holds this object's
    // address, so the function must not be used after the object is gone.
    aguardaResposta = [this] { return aguardaPadrao(); };
}

QString TrocaTef::local(const QString& nome) const { return caminhos::junta(pastaLocal, nome); }
QString TrocaTef::requisicao(const QString& nome) const { return caminhos::junta(pastaRequisicao, nome); }
QString TrocaTef::respostaArq(const QString& nome) const { return caminhos::junta(pastaResposta, nome); }
QString TrocaTef::arquivoRetorno() const { return local(kIntposRet); }
bool TrocaTef::temPendente() const { return QFile::exists(arquivoRetorno()); }

void TrocaTef::mensagem(const QString& texto, const QString& titulo)
{
    LimpaFilaMensagens();
    // A null title picks the plain message; one that is empty but not null still opens the titled
    // box.
    if (titulo.isNull())
        dialogos().mostra(texto);
    else
        dialogos().caixa(texto, titulo, Botao::Ok);
}

// The request goes into the manager's folder whole (written aside and
// renamed), so the manager never reads half of it; the local copy is then
// removed. With GP3 both are the same file, which must stay.
bool TrocaTef::copiaRequisicao(const QString& origem)
{
    const QString alvo = requisicao(kIntpos001);
    // The comparison is by file, not folder. With GP3 an INTPOS.ATV is therefore still copied over
    // INTPOS.001 and then removed, while an INTPOS.001 is already in its place.
    if (QFileInfo(origem).absoluteFilePath() == QFileInfo(alvo).absoluteFilePath())
        return QFile::exists(origem);
    QFile f(origem);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QDir().mkpath(pastaRequisicao);
    QSaveFile destino(alvo);
    if (!destino.open(QIODevice::WriteOnly) || destino.write(f.readAll()) < 0 || !destino.commit())
        return false;
    // Closed first because some platforms refuse to remove an open file. A failed removal does not
    // change the result, since the manager already has the request.
    f.close();
    QFile::remove(origem);
    return true;
}

bool TrocaTef::esperaArquivo(const QString& caminho, const QString& alternativo)
{
    for (int i = 0; i < tempos.tentativas; ++i) {
        if (QFile::exists(caminho) || (!alternativo.isEmpty() && QFile::exists(alternativo)))
            return true;
        esperaTef(tempos.intervalo);
    }
    // One more look after the last pause, so a file that arrives during it still counts. With 5
    // attempts of 200 ms the wait is about one second.
    return QFile::exists(caminho) || (!alternativo.isEmpty() && QFile::exists(alternativo));
}

bool TrocaTef::aguardaPadrao()
{
    // A limit of zero or less waits until the file appears. Its presence is enough here; whether
    // it is whole is left to leInteiro().
    for (int i = 0; tempos.limiteEspera <= 0 || i < tempos.limiteEspera; ++i) {
        if (QFile::exists(respostaArq(kIntpos001)))
            return true;
        esperaTef(tempos.intervalo);
    }
    return false;
}

bool TrocaTef::VerificaGerenciadorAtivo()
{
    // Two rounds at most: the first failure tries to start the manager's program, the second gives
    // up.
    for (int tentativa = 1; tentativa <= 2; ++tentativa) {
        // Answers left from an earlier exchange go first, or they would pass for a sign of life in
        // the polling below.
        QFile::remove(local(kIntposAtv));
        QFile::remove(local(kIntposSts));
        QFile::remove(respostaArq(kIntposSts));
        QFile::remove(respostaArq(kAtivo001));
        ArquivoTef atv;
        atv.poe(QStringLiteral("000-000"), QStringLiteral("ATV"))
            .poe(QStringLiteral("001-000"), identificacaoAgora())
            .poe(QStringLiteral("999-999"), QStringLiteral("0"));
        if (atv.grava(local(kIntposAtv)))
            copiaRequisicao(local(kIntposAtv));
        esperaTef(tempos.aposAtivo);
        for (int i = 1; i <= tempos.tentativas; ++i) {
            // Either file proves the manager is running. Both are removed so that a later wait for
            // INTPOS.STS does not find this one.
            if (QFile::exists(respostaArq(kAtivo001)) || QFile::exists(respostaArq(kIntposSts))) {
                QFile::remove(respostaArq(kAtivo001));
                QFile::remove(respostaArq(kIntposSts));
                return true;
            }
            if (i == tempos.tentativas) {
                mensagem(QStringLiteral("GERENCIADOR NÃO ATIVO E SERÁ ATIVADO AUTOMATICAMENTE"));
                break;
            }
            esperaTef(tempos.intervalo);
        }
        if (tentativa == 1) {
            if (!programa.isEmpty() && QFile::exists(programa)) {
                // Started detached, so the manager goes on running after this program ends. The
                // pause gives it time to come up before the second round asks again.
                QProcess::startDetached(programa, {});
                esperaTef(tempos.aposIniciar);
            } else {
                mensagem(QStringLiteral("ARQUIVO ") + programa + QStringLiteral(" não existe"));
            }
        }
    }
    return false;
}

std::optional<ArquivoTef> TrocaTef::leInteiro(const QString& caminho)
{
    for (int i = 0;; ++i) {
        if (auto a = ArquivoTef::le(caminho); a && a->inteiro())
            return a;
        // A file that is there but lacks its last line is read again after a pause, up to
        // tentativas more times; a file that has gone ends the wait at once.
        if (i >= tempos.tentativas || !QFile::exists(caminho))
            return std::nullopt;
        esperaTef(tempos.intervalo);
    }
}

void TrocaTef::guardaAparte(const QString& caminho, const QString& motivo)
{
    // Moved, never deleted: it may hold an approval the site must settle
    // with the card network by hand.
    const QString aparte = local(QFileInfo(caminho).fileName() + QStringLiteral(".invalido"));
    // QFile::rename() does not overwrite, so an earlier file of this name has to make room.
    QFile::remove(aparte);
    // If the copy succeeds but the original cannot be removed, this counts as not kept and the
    // message names the original path.
    const bool guardado = QFile::rename(caminho, aparte) || (QFile::copy(caminho, aparte) && QFile::remove(caminho));
    mensagem(motivo + (guardado ? QStringLiteral(", guardada em ") + aparte : QStringLiteral(": ") + caminho)
             + QStringLiteral(".\rConfira a transação no gerenciador."));
}

bool TrocaTef::RespostaConfere(const QString& nome, const QString& identificacao)
{
    const QString caminho = respostaArq(nome);
    if (!QFile::exists(caminho))
        return false;
    const auto a = ArquivoTef::le(caminho);
    // The acknowledgement is used up even when its identifier turns out wrong, so it cannot be
    // taken for the answer to a later request. Other files stay for the caller.
    if (nome == kIntposSts)
        QFile::remove(caminho);
    return a && a->valor(QStringLiteral("001-000")).left(6) == identificacao;
}

void TrocaTef::mostraMensagensResposta(const tef::RespostaTef& r)
{
    QString texto;
    if (!r.mensagemOperador.trimmed().isEmpty())
        texto += QStringLiteral("MSG OPERADOR.: ") + r.mensagemOperador + QStringLiteral("\n\r");
    if (!r.mensagemCliente.trimmed().isEmpty())
        texto += QStringLiteral("MSG CLIENTE..: ") + r.mensagemCliente;
    if (!texto.isEmpty())
        mensagem(texto);
}

// True means the approved answer is in resposta and INTPOS.RET is still on disk, so the caller
// owes a ResolvePendente() to settle it. EsperaCancelada tells a wait that was given up from the
// other failures.
bool TrocaTef::ExecutaTransacao(const QString& tipo, const QString& valor)
{
    SituacaoTef.clear();
    EsperaCancelada = false;
    // An earlier transaction is settled first because its INTPOS.RET would be overwritten by the
    // new answer. This also clears an old response, which with GP3 has the same path as the
    // request written below.
    if (!ResolvePendente(QStringLiteral("NCN")))
        return false;

    const QString id = identificacaoAgora();
    ArquivoTef req;
    // Fields are written in the order they are added, so 999-999 has to come last.
    req.poe(QStringLiteral("000-000"), tipo).poe(QStringLiteral("001-000"), id);
    if (tipo == QLatin1String("CRT") || tipo == QLatin1String("CHQ"))
        req.poe(QStringLiteral("003-000"), valor);
    req.poe(QStringLiteral("999-999"), QStringLiteral("0"));
    req.grava(local(kIntpos001));

    if (!VerificaGerenciadorAtivo()) {
        mensagem(QStringLiteral("Impossível realizar venda"));
        Status = QStringLiteral(" Gerenciador inativo");
        return false;
    }
    // With GP3 the alive request took the request's place in the shared folder.
    if (mesmaPasta(pastaLocal, pastaRequisicao))
        req.grava(local(kIntpos001));
    copiaRequisicao(local(kIntpos001));
    if (!esperaArquivo(respostaArq(kIntposSts))) {
        mensagem(QStringLiteral("Gerenciador não está ativo"));
        return false;
    }
    if (!RespostaConfere(kIntposSts, id)) {
        mensagem(QStringLiteral("Transação inválida"));
        return false;
    }

    for (;;) {
        esperaTef(tempos.antesEspera);
        if (!aguardaResposta()) {
            EsperaCancelada = true;
            return false;
        }
        // A response is judged only once whole: a file caught half written
        // may not show its identifier, status or receipt lines yet.
        const auto resp = leInteiro(respostaArq(kIntpos001));
        if (!resp) {
            guardaAparte(respostaArq(kIntpos001), QStringLiteral("Resposta do gerenciador incompleta"));
            return false;
        }
        // A whole answer to some other request is dropped below and the wait starts over; only the
        // matching identifier leaves the loop.
        if (resp->valor(QStringLiteral("001-000")).left(6) == id)
            break;
        mensagem(QStringLiteral("Transação inválida"));
        QFile::remove(respostaArq(kIntpos001));
    }

    // The approved response must be on disk before anything else happens, so
    // a crash from here on leaves it to be cancelled at the next start.
    {
        // The bytes are copied as they came, not encoded again from parsed fields. The block
        // closes both files before the copy is read back.
        QFile origem(respostaArq(kIntpos001));
        QSaveFile ret(arquivoRetorno());
        if (!origem.open(QIODevice::ReadOnly) || !ret.open(QIODevice::WriteOnly) || ret.write(origem.readAll()) < 0
            || !ret.commit()) {
            mensagem(QStringLiteral("Erro ao copiar arquivo retorno"));
            return false;
        }
    }

    // From here the copy on disk is what gets judged, the same file ResolvePendente() would find
    // after a crash.
    const auto lido = ArquivoTef::le(arquivoRetorno());
    if (!lido || !lido->inteiro()) {
        guardaAparte(arquivoRetorno(), QStringLiteral("Cópia da resposta do gerenciador ilegível"));
        return false;
    }
    const tef::RespostaTef r = tef::leResposta(*lido);
    MensagemOperador = r.mensagemOperador;
    if (!r.aprovada()) {
        // A refused transaction leaves nothing to settle. Both files go before the message is
        // shown, so a crash while it is open leaves nothing pending.
        QFile::remove(arquivoRetorno());
        QFile::remove(respostaArq(kIntpos001));
        mostraMensagensResposta(r);
        return false;
    }
    resposta = r;
    if (r.quantidadeLinhas > 0)
        SituacaoTef = QStringLiteral("REL");
    bool falhou = false;
    // The amounts are compared as text first, and for CRT alone; the other kinds accept the
    // manager's amount as it is.
    if (tipo == QLatin1String("CRT") && r.valor != valor) {
        const std::optional<qint64> aprovado = tef::centavosTef(r.valor);
        const std::optional<qint64> pedido = tef::centavosTef(valor);
        // An amount that is not plain digits cannot be compared, so the sale is refused instead of
        // guessing a difference.
        if (!aprovado || !pedido) {
            mensagem(QStringLiteral("Valor aprovado pelo gerenciador inválido: \"%1\". A transação será cancelada.")
                         .arg(r.valor));
            falhou = true;
        } else if (r.tipoTransacao == QLatin1String("20")) {
            // Cents become units of a hundredth of a cent: 1000 requested and 900 approved give
            // (900 - 1000) * 100 = -10000, a negative difference when less was approved.
            DiferencaTef() = Moeda::deUnidades((*aprovado - *pedido) * 100);
        } else {
            mensagem(QStringLiteral("Não é permitido pagamento com multiplos cartões !"));
            falhou = true;
        }
    }
    if (falhou) {
        SituacaoTef.clear();
        // The cancellation is built from INTPOS.RET, so the file has to exist at this point. If it
        // cannot be sent, the files stay and the next ResolvePendente() tries again.
        if (ResolvePendente(QStringLiteral("NCN"))) {
            QFile::remove(respostaArq(kIntposSts));
            QFile::remove(respostaArq(kIntpos001));
            QFile::remove(arquivoRetorno());
        }
    }
    LimpaFilaMensagens();
    return !falhou;
}

// NCN cancels the kept transaction; another kind is reported to the operator as a confirmation.
// False leaves INTPOS.RET where it is, so the call can be repeated.
bool TrocaTef::ResolvePendente(const QString& tipo)
{
    if (!temPendente()) {
        // With nothing pending, a leftover response belongs to no known request and would end the
        // next wait too early.
        QFile::remove(respostaArq(kIntpos001));
        return true;
    }
    esperaTef(tempos.antesPendente);
    // Asked before the request is written: with GP3 the alive request lands on INTPOS.001 and
    // would replace it.
    if (!VerificaGerenciadorAtivo())
        return false;

    const auto kept = ArquivoTef::le(arquivoRetorno());
    if (!kept || !kept->inteiro()) {
        // A kept response that cannot be read can never be settled; it is
        // set aside (for the site's support) instead of blocking every sale.
        guardaAparte(arquivoRetorno(), QStringLiteral("Transação pendente ilegível"));
        return true;
    }
    const ArquivoTef& a = *kept;
    // The request carries the identifier of the kept transaction, not a new one, along with its
    // other references, so the manager can tell which one is meant.
    const QString id = a.valor(QStringLiteral("001-000")).left(10).trimmed();
    QString valor = a.valor(QStringLiteral("003-000")).left(12).trimmed();
    const QString status = a.valor(QStringLiteral("009-000")).left(3).trimmed();
    const QString rede = a.valor(QStringLiteral("010-000")).left(8).trimmed();
    const QString nsu = a.valor(QStringLiteral("012-000")).left(12).trimmed();
    const QString finalizacao = a.valor(QStringLiteral("027-000")).left(30).trimmed();
    const int linhas = tef::leResposta(a).quantidadeLinhas;

    ArquivoTef req;
    req.poe(QStringLiteral("000-000"), tipo)
        .poe(QStringLiteral("001-000"), id)
        .poe(QStringLiteral("010-000"), rede)
        .poe(QStringLiteral("012-000"), nsu)
        .poe(QStringLiteral("027-000"), finalizacao)
        .poe(QStringLiteral("999-999"), QStringLiteral("0"));
    req.grava(local(kIntpos001));

    if (status == QLatin1String("0") && linhas != 0) {
        // The amount is needed for the message alone and is not sent. The last two digits are
        // cents: "000000001250" becomes "0000000012,50".
        if (valor.size() > 2)
            valor = valor.left(valor.size() - 2) + QStringLiteral(",") + valor.right(2);
        if (!copiaRequisicao(local(kIntpos001))) {
            mensagem(QStringLiteral("Erro ao copiar arquivo (requisição)"));
            return false;
        }
        // The arrival of INTPOS.STS is enough; its identifier is not compared here. Without it
        // INTPOS.RET stays for another attempt.
        if (!esperaArquivo(respostaArq(kIntposSts))) {
            mensagem(tipo == QLatin1String("NCN") ? QStringLiteral("Impossível cancelar a transação pendente")
                                                  : QStringLiteral("Impossível confirmar a transação"));
            return false;
        }
        if (tipo == QLatin1String("NCN")) {
            QString t = QStringLiteral("Ultima transação TEF cancelada\r\n\r\n") + QStringLiteral("Rede: ") + rede
                        + QStringLiteral("\r\n\r\n");
            if (!nsu.isEmpty())
                t += QStringLiteral("NSU:   ") + nsu + QStringLiteral("\r\n\r\n");
            if (!valor.isEmpty())
                t += QStringLiteral("Valor:  ") + valor;
            mensagem(t, QStringLiteral(""));
        }
        // Removed after the message, so a crash while the box is open repeats the request instead
        // of losing track of it. INTPOS.RET goes first: a response left alone is cleared by the
        // next call.
        QFile::remove(arquivoRetorno());
        QFile::remove(respostaArq(kIntpos001));
        QFile::remove(respostaArq(kIntposSts));
    } else if (!mesmaPasta(pastaLocal, pastaRequisicao)) {
        QFile::remove(local(kIntpos001));
    }
    return true;
}

bool OperacaoNcnTef(const TemposTef& tempos)
{
    const QString modelo = contexto().ModeloEcf;
    if (!modeloAceitaTef(modelo)) {
        LimpaFilaMensagens();
        dialogos().mostra(QStringLiteral("Impressora fiscal ") + modelo + QStringLiteral(" não configurada para TEF"));
        return false;
    }
    // The manager comes from the shared configuration, so the caller has to set Gerenciador
    // beforehand.
    TrocaTef troca(ConfiguracaoTef().Gerenciador);
    troca.tempos = tempos;
    return troca.ResolvePendente(QStringLiteral("NCN"));
}

bool ResolvePendentesTef(const TemposTef& tempos)
{
    LeConfiguracaoTEF();
    TTEF& cfg = ConfiguracaoTef();
    if (!cfg.Ativo)
        return true;
    // Open fiscal documents are dealt with before the managers are contacted; if that fails, no
    // cancellation is sent.
    if (!FechaDocumentosAbertos())
        return false;
    for (const auto& [gp, ligado] : {std::pair{QStringLiteral("GP1"), cfg.GP1}, std::pair{QStringLiteral("GP2"), cfg.GP2}}) {
        if (!ligado)
            continue;
        // OperacaoNcnTef() reads the name from here. The last one visited stays set after the
        // loop, and a failure with GP1 returns before GP2 is tried.
        cfg.Gerenciador = gp;
        if (!OperacaoNcnTef(tempos))
            return false;
    }
    return true;
}

} // namespace krav
