/*
 * Polls one folder for a payment request and answers it with files in another. A timer drives
 * atende, which takes the request, checks it, logs it and writes the answers that the
 * configuration asks for. leArgumentos fills that configuration beforehand, and the object keeps
 * its own copy. Everything runs on the event loop, so no request is taken until the application's
 * loop is running.
 */
#include "gerenciador_simulado.h"

#include "pos/tef_arquivo.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

using krav::tef::ArquivoTef;

GerenciadorSimulado::GerenciadorSimulado(ConfiguracaoSimulada cfg, QObject* pai) : QObject(pai), cfg_(std::move(cfg))
{
    // mkpath also creates missing parents and accepts a folder that already exists.
    QDir().mkpath(cfg_.pastaRequisicao);
    QDir().mkpath(cfg_.pastaResposta);
    connect(&relogio_, &QTimer::timeout, this, &GerenciadorSimulado::atende);
    relogio_.start(cfg_.intervalo);
}

// The log is opened and closed for each line, so a reader finds a line as soon as it is written.
// If the file can't be opened, the line is dropped and the request is still answered.
void GerenciadorSimulado::anota(const QString& linha)
{
    if (cfg_.registro.isEmpty())
        return;
    QFile f(cfg_.registro);
    if (f.open(QIODevice::Append | QIODevice::Text))
        QTextStream(&f) << linha << '\n';
}

void GerenciadorSimulado::atende()
{
    const QString caminho = QDir(cfg_.pastaRequisicao).filePath(QStringLiteral("INTPOS.001"));
    if (!QFile::exists(caminho))
        return;
    QString erro;
    const auto req = ArquivoTef::le(caminho, &erro);
    // Removed before it is judged or answered, so a malformed request is not picked up again on
    // the next tick.
    QFile::remove(caminho);
    if (req && erro.isEmpty())
        erro = krav::tef::confereRequisicao(*req, QStringLiteral("INTPOS.001"));
    // A rejected request leaves only an ERRO line in the log; the response folder gets nothing.
    if (!req || !erro.isEmpty()) {
        anota(QStringLiteral("ERRO ") + erro);
        return;
    }
    const QString tipo = req->valor(QStringLiteral("000-000"));
    const QString id = req->valor(QStringLiteral("001-000"));
    const QDir resp(cfg_.pastaResposta);
    anota(tipo + QLatin1Char(' ') + id
          + (req->tem(QStringLiteral("012-000")) ? QLatin1Char(' ') + req->valor(QStringLiteral("012-000")) : QString()));

    // An ATV request is answered by ATIVO.001 alone and never reaches the status file or the
    // response below.
    if (tipo == QLatin1String("ATV")) {
        ArquivoTef a;
        a.poe(QStringLiteral("000-000"), tipo).poe(QStringLiteral("001-000"), id).poe(QStringLiteral("999-999"), QStringLiteral("0"));
        a.grava(resp.filePath(QStringLiteral("ATIVO.001")));
        return;
    }
    ArquivoTef sts;
    sts.poe(QStringLiteral("000-000"), tipo).poe(QStringLiteral("001-000"), id).poe(QStringLiteral("999-999"), QStringLiteral("0"));
    // The status file goes out before the response and repeats the request's identifier. For kinds
    // other than ADM, CRT and CHQ it is the whole answer.
    sts.grava(resp.filePath(QStringLiteral("INTPOS.STS")));
    if (tipo != QLatin1String("ADM") && tipo != QLatin1String("CRT") && tipo != QLatin1String("CHQ"))
        return;

    const bool aprovado = cfg_.resultado == QLatin1String("aprovado");
    ArquivoTef r;
    r.poe(QStringLiteral("000-000"), tipo).poe(QStringLiteral("001-000"), id);
    const QString pedido = req->valor(QStringLiteral("003-000"));
    // A configured amount replaces the requested one as it stands: a request for 5000 with
    // "--valor-aprovado 3000" is answered with 3000.
    r.poe(QStringLiteral("003-000"), cfg_.valorAprovado.isEmpty() ? pedido : cfg_.valorAprovado);
    r.poe(QStringLiteral("009-000"), aprovado ? QStringLiteral("0") : QStringLiteral("FF"));
    r.poe(QStringLiteral("010-000"), cfg_.rede);
    r.poe(QStringLiteral("011-000"), cfg_.tipoTransacao);
    r.poe(QStringLiteral("012-000"), cfg_.nsu);
    r.poe(QStringLiteral("027-000"), QStringLiteral("FIN") + id);
    // A refusal announces 0 lines in 028-000 and so carries no 029 fields, whatever was
    // configured.
    const int linhas = aprovado ? cfg_.linhas : 0;
    r.poe(QStringLiteral("028-000"), QString::number(linhas));
    // Keys count from 1 and are padded to three digits: two lines give 029-001 and 029-002.
    for (int i = 1; i <= linhas; ++i)
        r.poe(QStringLiteral("029-") + QString::number(i).rightJustified(3, QLatin1Char('0')),
              QStringLiteral("\"COMPROVANTE %1 LINHA %2\"").arg(tipo).arg(i));
    r.poe(QStringLiteral("030-000"), aprovado ? QStringLiteral("TRANSACAO APROVADA") : QStringLiteral("TRANSACAO NEGADA"));
    if (!aprovado)
        r.poe(QStringLiteral("031-000"), QStringLiteral("CARTAO RECUSADO"));
    r.poe(QStringLiteral("999-999"), QStringLiteral("0"));
    const QString alvo = resp.filePath(QStringLiteral("INTPOS.001"));
    QByteArray bytes = r.codifica();
    // Done before the cut, so cortaEm counts bytes of the text with its final line endings.
    if (cfg_.fimLf)
        bytes.replace("\r\n", "\n");
    // Holds the path by value because the delayed call runs after atende has returned. Truncate
    // makes the second write replace the partial file instead of adding to it.
    auto escreve = [alvo](const QByteArray& b) {
        QFile f(alvo);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(b);
    };
    if (cfg_.cortaEm < 0) {
        escreve(bytes);
        return;
    }
    // A manager caught half way through writing its response.
    escreve(bytes.left(cfg_.cortaEm));
    // With this as context, the pending write is dropped if the object is destroyed first. A
    // negative delay leaves the response cut.
    if (cfg_.completaApos >= 0)
        QTimer::singleShot(cfg_.completaApos, this, [escreve, bytes] { escreve(bytes); });
}

// Reads the arguments after the program name as option and value pairs. cfg is filled along the
// way, so it may be partly changed when this returns false; a repeated option keeps its last
// value.
bool leArgumentos(const QStringList& args, ConfiguracaoSimulada& cfg, QString& erro)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& op = args[i];
        if (i + 1 >= args.size()) {
            erro = QStringLiteral("opção sem valor: ") + op;
            return false;
        }
        // Whatever follows an option is its value, even another option's name: "--registro
        // --linhas 3" logs to "--linhas" and then fails on "3" as an option without a value.
        const QString v = args[++i];
        if (op == QLatin1String("--requisicao")) cfg.pastaRequisicao = v;
        else if (op == QLatin1String("--resposta")) cfg.pastaResposta = v;
        else if (op == QLatin1String("--registro")) cfg.registro = v;
        else if (op == QLatin1String("--resultado")) cfg.resultado = v;
        else if (op == QLatin1String("--linhas")) cfg.linhas = v.toInt();
        else if (op == QLatin1String("--valor-aprovado")) cfg.valorAprovado = v;
        else if (op == QLatin1String("--tipo-transacao")) cfg.tipoTransacao = v;
        else if (op == QLatin1String("--rede")) cfg.rede = v;
        else if (op == QLatin1String("--nsu")) cfg.nsu = v;
        else if (op == QLatin1String("--intervalo")) cfg.intervalo = v.toInt();
        else if (op == QLatin1String("--fim-de-linha")) cfg.fimLf = v == QLatin1String("lf");
        else if (op == QLatin1String("--corta-em")) cfg.cortaEm = v.toInt();
        else if (op == QLatin1String("--completa-apos")) cfg.completaApos = v.toInt();
        else {
            erro = QStringLiteral("opção desconhecida: ") + op;
            return false;
        }
    }
    // Checked after the loop because the options may come in any order.
    if (cfg.pastaRequisicao.isEmpty() || cfg.pastaResposta.isEmpty()) {
        erro = QStringLiteral("uso: tef_simulado --requisicao PASTA --resposta PASTA [--resultado aprovado|negado] "
                              "[--linhas N] [--valor-aprovado CENTAVOS] [--tipo-transacao NN] [--registro ARQUIVO]");
        return false;
    }
    // atende compares only with "aprovado" and treats all else as a refusal, so a misspelt outcome
    // has to be stopped here.
    if (cfg.resultado != QLatin1String("aprovado") && cfg.resultado != QLatin1String("negado")) {
        erro = QStringLiteral("resultado desconhecido: ") + cfg.resultado;
        return false;
    }
    return true;
}
