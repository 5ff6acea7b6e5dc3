// Test programs run without a display: every window is offscreen and every
// question goes to the scripted dialogs each test installs.
#include <QApplication>

#include "core/dialogos.h"
#include "support/dialogos_roteiro.h"
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A question no test scripted is refused at once instead of waiting
    // for a user who is not there.
    krav::instalaDialogos(krav::teste::criaDialogosRecusantes());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
