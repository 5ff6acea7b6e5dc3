// Test programs run without a display: every window is offscreen and every
// question goes to the scripted dialogs each test installs.
#include <QApplication>
#include <QDir>

#include "core/dialogos.h"
#include "support/dialogos_roteiro.h"
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KRAV_PASTA_TESTES
    // The tests' installations in memory (see tests/CMakeLists.txt); the
    // helper stations this program starts inherit the same folder.
    if (!qEnvironmentVariableIsSet("TMPDIR") && QDir(QStringLiteral(KRAV_PASTA_TESTES)).isReadable())
        qputenv("TMPDIR", KRAV_PASTA_TESTES);
#endif
    QApplication app(argc, argv);
    // A question no test scripted is refused at once instead of waiting
    // for a user who is not there.
    krav::instalaDialogos(krav::teste::criaDialogosRecusantes());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
