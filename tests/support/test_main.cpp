// Test programs run without a display: every window is offscreen and every
// question goes to the scripted dialogs each test installs.
#include <QApplication>
#include <QStorageInfo>

#include "core/dialogos.h"
#include "support/dialogos_roteiro.h"
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KRAV_PASTA_TESTES
    // The tests' installations in memory (see tests/CMakeLists.txt), where
    // there is room for them (a container's /dev/shm may be a few
    // megabytes); the helper stations this program starts inherit the
    // same folder.
    const QStorageInfo memoria(QStringLiteral(KRAV_PASTA_TESTES));
    if (!qEnvironmentVariableIsSet("TMPDIR") && memoria.isValid() && memoria.bytesAvailable() >= (qint64(1) << 30))
        qputenv("TMPDIR", KRAV_PASTA_TESTES);
#endif
    QApplication app(argc, argv);
    // A question no test scripted is refused at once instead of waiting
    // for a user who is not there.
    krav::instalaDialogos(krav::teste::criaDialogosRecusantes());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
