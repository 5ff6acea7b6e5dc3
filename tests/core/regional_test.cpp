/*
 * Checks the process-wide regional settings: Brazilian date, time and number formats, Qt's own
 * texts in Portuguese, and lock key states. The first two tests change global Qt state and undo it
 * at their end.
 */
#include "core/regional.h"

#include <QCoreApplication>
#include <QDate>
#include <QTranslator>
#include <QLocale>
#include <gtest/gtest.h>

using namespace krav;

namespace {

TEST(Regional, FormatosBrasileirosDoProgramaSemMudarNadaNaSegundaVez)
{
    // A default-constructed QLocale copies the default of that moment, so this one keeps the
    // earlier setting for the restore below.
    const QLocale antes;
    AjustaConfiguracaoRegional();
    const QLocale primeira;
    AjustaConfiguracaoRegional();
    EXPECT_EQ(QLocale(), primeira);
    EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
    EXPECT_EQ(QLocale().territory(), QLocale::Brazil);
    const auto& f = formatosRegionais();
    EXPECT_EQ(QLocale().toString(QDate(2024, 3, 5), f.dataCurta), "05/03/2024");
    EXPECT_EQ(QLocale().toString(QTime(7, 8, 9), f.hora), "07:08:09");
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), "1.234,50");
    QLocale::setDefault(antes);
}

TEST(Regional, TextosDoProprioQtEmPortugues)
{
    // The standard buttons and a field's context menu.
    QTranslator* t = InstalaTraducoesQt();
    ASSERT_NE(t, nullptr) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Paste"), "C&olar");
    // The translator is taken out and freed here so that later tests in the process don't get its
    // texts.
    QCoreApplication::removeTranslator(t);
    delete t;
}

TEST(Regional, EstadoDeTeclaEhUmBitDeLigada)
{
    // Whether a lock is on depends on the machine running the test, so either 0 or 1 passes.
    for (int tecla : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) {
        const int e = EstadoTecla(tecla);
        EXPECT_TRUE(e == 0 || e == 1) << tecla;
    }
    EXPECT_EQ(EstadoTecla(0x41), 0); // not a lock key
}

} // namespace
