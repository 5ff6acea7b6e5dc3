// The exit date and time dialog: what it lets print on the document.
#include "invoiceprint/TfoDataHoraNota.h"
#include "support/dialogos_roteiro.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

/// "Confirma" (or Enter in the time) with a date or time that does not
/// exist says so and keeps the dialog open on that field, its text
/// selected for retyping; those that exist close it confirmed.
TEST(DataHoraSaida, DataOuHoraQueNaoExisteERecusadaNoCampo)
{
    struct Caso {
        const char* data;
        const char* hora;
        const char* recusa; // empty: confirmed
    };
    const Caso casos[] = {
        {"31/02/2026", "10:00:00", "'31/02/2026' não é uma data válida"},
        {"29/02/2027", "10:00:00", "'29/02/2027' não é uma data válida"},
        {"00/12/2026", "10:00:00", "'00/12/2026' não é uma data válida"},
        {"  /  /    ", "10:00:00", "'__/__/____' não é uma data válida"},
        {"29/02/2028", "10:00:00", ""},
        {"19/12/2026", "24:00:00", "'24:00:00' não é uma hora válida"},
        {"19/12/2026", "09:60:00", "'09:60:00' não é uma hora válida"},
        {"19/12/2026", "09:3 :00", "'09:3_:00' não é uma hora válida"},
        {"19/12/2026", " 9:30:00", ""},
        {"31/12/2026", "23:59:59", ""},
    };
    TfoDataHoraNota d;
    for (const Caso& c : casos) {
        for (const bool pelaTecla : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.data, c.hora).arg(pelaTecla).toStdString());
            d.show();
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            d.setResult(QDialog::Rejected);
            d.preenche();
            d.meData->setText(QString::fromUtf8(c.data));
            d.meHora->setText(QString::fromUtf8(c.hora));
            DialogosRoteiro roteiro;
            const QString recusa = QString::fromUtf8(c.recusa);
            if (!recusa.isEmpty())
                roteiro.mensagem(Casa::texto(recusa), Botao::Ok);
            if (pelaTecla) {
                d.meHora->setFocus();
                QTest::keyClick(d.meHora, Qt::Key_Return);
            } else
                d.BotaoConfirma->click();
            if (recusa.isEmpty()) {
                EXPECT_EQ(d.result(), QDialog::Accepted);
                continue;
            }
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_TRUE(d.isVisible());
            QLineEdit* campo = recusa.contains(QLatin1String("hora")) ? d.meHora : d.meData;
            EXPECT_EQ(QApplication::focusWidget(), campo);
            EXPECT_EQ(campo->selectedText(), campo->displayText());
        }
    }
}
