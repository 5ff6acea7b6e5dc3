#pragma once
// One running program per user and desktop session. The running instance
// listens on a local socket named after the application title and the
// display in the user's runtime folder; a later start connects to it, asks it to come to the front and
// ends. The test and the listening are two steps, as the start-up needs:
// an instance that has not started listening yet is not found.

#include <QObject>
#include <QString>

class QLocalServer;

namespace krav {

class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    explicit InstanciaUnica(QString chave, QObject* parent = nullptr);
    ~InstanciaUnica() override;

    /// The socket's full path, in the per-user runtime folder.
    QString nomeSocket() const;

    /// Asks a running instance to come to the front. True when one was
    /// listening and got the request.
    bool pedeAtivacao(int esperaMs = 2000);

    /// Starts answering later starts. A socket left by an instance that no
    /// longer runs is replaced; one that answers is left alone (two starts
    /// at the same moment may then both run, as before).
    bool escuta();

signals:
    void ativacaoPedida();

private:
    void atende();

    QString chave_;
    QLocalServer* servidor_ = nullptr;
};

} // namespace krav
