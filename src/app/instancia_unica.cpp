#include "app/instancia_unica.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace krav {

namespace {
const QByteArray PedidoAtivacao = QByteArrayLiteral("ATIVA\n");

// The desktop session the program shows on: the Wayland socket, else the
// X display; empty without either (offscreen). Made safe for a file name.
QString sessaoGrafica()
{
    QString s = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (s.isEmpty())
        s = qEnvironmentVariable("DISPLAY");
    for (QChar& c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return s;
}
} // namespace

InstanciaUnica::InstanciaUnica(QString chave, QObject* parent)
    : QObject(parent), chave_(std::move(chave))
{
}

InstanciaUnica::~InstanciaUnica() = default;

QString InstanciaUnica::nomeSocket() const
{
    // The runtime folder belongs to the user alone, which keeps other users
    // from reaching the socket; the display in the name makes the rule per
    // desktop session, so a program on another display of the same user
    // does not swallow a start on this one.
    const QString sessao = sessaoGrafica();
    const QString nome = sessao.isEmpty() ? chave_ : chave_ + QLatin1Char('-') + sessao;
    QString pasta = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (pasta.isEmpty())
        return nome;
    return pasta + QLatin1Char('/') + nome;
}

bool InstanciaUnica::pedeAtivacao(int esperaMs)
{
    QLocalSocket socket;
    socket.connectToServer(nomeSocket());
    if (!socket.waitForConnected(esperaMs))
        return false;
    socket.write(PedidoAtivacao);
    socket.waitForBytesWritten(esperaMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(esperaMs);
    return true;
}

bool InstanciaUnica::escuta()
{
    if (servidor_)
        return true;
    auto* servidor = new QLocalServer(this);
    servidor->setSocketOptions(QLocalServer::UserAccessOption);
    const QString nome = nomeSocket();
    if (!servidor->listen(nome)) {
        if (servidor->serverError() != QAbstractSocket::AddressInUseError) {
            delete servidor;
            return false;
        }
        QLocalSocket sonda;
        sonda.connectToServer(nome);
        if (sonda.waitForConnected(500)) {
            sonda.abort();
            delete servidor;
            return false;
        }
        QLocalServer::removeServer(nome);
        if (!servidor->listen(nome)) {
            delete servidor;
            return false;
        }
    }
    servidor_ = servidor;
    connect(servidor_, &QLocalServer::newConnection, this, &InstanciaUnica::atende);
    return true;
}

void InstanciaUnica::atende()
{
    while (QLocalSocket* socket = servidor_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one short request is understood; anything longer is
            // not from our own program.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > PedidoAtivacao.size())
                    socket->abort();
                return;
            }
            const QByteArray linha = socket->readLine(PedidoAtivacao.size() + 1);
            socket->abort();
            if (linha == PedidoAtivacao)
                emit ativacaoPedida();
        });
    }
}

} // namespace krav
