#pragma once
// Stand-in card-payment manager: watches the request folder for
// "INTPOS.001" and answers in the response folder as a manager would
// (alive answer, status file, response with receipt lines), with the
// outcome it was configured for. Every request taken is appended to the
// log file, one line "kind identifier [NSU]", so tests can see what the
// point of sale sent.

#include <QObject>
#include <QString>
#include <QTimer>

struct ConfiguracaoSimulada {
    QString pastaRequisicao;
    QString pastaResposta;
    QString registro;           ///< log of requests taken; empty: none
    QString resultado = QStringLiteral("aprovado");  ///< "aprovado" or "negado"
    int linhas = 2;             ///< receipt lines of an approval
    QString valorAprovado;      ///< cents; empty: the amount asked
    QString tipoTransacao = QStringLiteral("10");
    QString rede = QStringLiteral("REDESIM");
    QString nsu = QStringLiteral("123456");
    int intervalo = 50;         ///< ms between looks at the request folder
    bool fimLf = false;         ///< responses end their lines with LF only
    int cortaEm = -1;           ///< response bytes written at first; -1: all
    int completaApos = -1;      ///< ms until a cut response is written whole; -1: never
};

class GerenciadorSimulado : public QObject {
    Q_OBJECT
public:
    explicit GerenciadorSimulado(ConfiguracaoSimulada cfg, QObject* pai = nullptr);
    /// Looks once at the request folder and answers what it finds.
    void atende();

private:
    void anota(const QString& linha);
    ConfiguracaoSimulada cfg_;
    QTimer relogio_;
};

/// Reads the configuration from the command line; false (with `erro`) when
/// an option is unknown or a folder is missing.
bool leArgumentos(const QStringList& args, ConfiguracaoSimulada& cfg, QString& erro);
