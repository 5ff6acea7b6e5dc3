#pragma once
// Another station in its own process (tests/auxiliar), for the tests of
// locks and counters between stations.

#include "support/ambiente_teste.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace krav::teste {

class OutraEstacao {
public:
    /// Starts the helper with `args`; when `marca` is given, waits until it
    /// prints it (e.g. "travado" once it holds the lock).
    explicit OutraEstacao(const QStringList& args, const QByteArray& marca = "travado")
    {
        p_.setProgram(programaAuxiliar());
        p_.setArguments(args);
        p_.start();
        EXPECT_TRUE(p_.waitForStarted(10000));
        if (marca.isEmpty())
            return;
        QByteArray lido;
        for (int i = 0; i < 300 && !lido.contains(marca); ++i) {
            p_.waitForReadyRead(100);
            lido += p_.readAllStandardOutput();
        }
        EXPECT_TRUE(lido.contains(marca)) << lido.constData() << p_.readAllStandardError().constData();
    }
    ~OutraEstacao()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(10000);
        }
    }
    OutraEstacao(const OutraEstacao&) = delete;
    OutraEstacao& operator=(const OutraEstacao&) = delete;

    /// Lets it end normally (it cancels its edit and exits).
    void libera()
    {
        p_.write("fim\n");
        p_.closeWriteChannel();
        EXPECT_TRUE(p_.waitForFinished(10000));
    }
    /// Ends it the hard way, as a station that crashes.
    void mata()
    {
        p_.kill();
        EXPECT_TRUE(p_.waitForFinished(10000));
    }
    QProcess& processo() { return p_; }

private:
    QProcess p_;
};

} // namespace krav::teste
