/*
 * Shows the choice of series held by `logica` and hands the user's picks back to it. A pick in the
 * combo goes to `logica` first, and `mostraLogica` then copies the result to the widgets, so the
 * SCAN box follows the rules kept there. The dialog is accepted when `logica.confirma()` agrees
 * and stays open otherwise.
 */
#include "invoicing/inclusao/TfoEscolheNota.h"

#include "ui/foco_teclado.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace krav {

TfoEscolheNota::TfoEscolheNota(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoEscolheNota"));
    setWindowTitle(QStringLiteral("Escolha o  modelo :"));
    auto* grade = new QGridLayout(this);
    grade->addWidget(new QLabel(QStringLiteral("Modelo da Nota"), this), 0, 0);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    grade->addWidget(ComboBox1, 0, 1);
    chkAmbienteScan = new QCheckBox(QStringLiteral("Ativar Ambiente Scan para NF-e"), this);
    chkAmbienteScan->setObjectName(QStringLiteral("chkAmbienteScan"));
    grade->addWidget(chkAmbienteScan, 1, 0, 1, 2);
    auto* botoes = new QHBoxLayout;
    BotaoConfirma = new QPushButton(QStringLiteral("  Confirmar"), this);
    BotaoConfirma->setToolTip(QStringLiteral("Confirma seleção deste modelo e continua a inclusão da nota fiscal"));
    // Takes Enter from the rest of the dialog; the combo's Enter is caught by `eventFilter` before
    // it gets here.
    BotaoConfirma->setDefault(true);
    BotaoCancelar = new QPushButton(QStringLiteral("  Cancelar"), this);
    BotaoCancelar->setToolTip(QStringLiteral("Cancelar a inclusão desta nota fiscal"));
    botoes->addWidget(BotaoConfirma);
    botoes->addWidget(BotaoCancelar);
    grade->addLayout(botoes, 2, 0, 1, 2);

    // `logica` is a member, so its constructor has already filled `itens`; the entries must be in
    // before `mostraLogica` can select one.
    ComboBox1->addItems(logica.itens);
    mostraLogica();
    ComboBox1->installEventFilter(this);
    connect(ComboBox1, &QComboBox::activated, this, &TfoEscolheNota::ComboBox1Change);
    connect(chkAmbienteScan, &QCheckBox::toggled, this, [this](bool b) { logica.scanMarcado = b; });
    connect(BotaoConfirma, &QPushButton::clicked, this, &TfoEscolheNota::BotaoConfirmaClick);
    connect(BotaoCancelar, &QPushButton::clicked, this, &TfoEscolheNota::BotaoCancelarClick);
    ComboBox1->setFocus();
}

void TfoEscolheNota::mostraLogica()
{
    ComboBox1->setCurrentIndex(logica.selecionado);
    chkAmbienteScan->setVisible(logica.scanVisivel);
    // A change here fires `toggled`, whose handler writes the same value back to `logica`, so it
    // ends there.
    chkAmbienteScan->setChecked(logica.scanMarcado);
}

void TfoEscolheNota::ComboBox1Change(int indice)
{
    logica.seleciona(indice);
    mostraLogica();
    focaComoTecla(BotaoConfirma);
}

void TfoEscolheNota::BotaoConfirmaClick()
{
    if (logica.confirma())
        accept();
}

bool TfoEscolheNota::eventFilter(QObject* o, QEvent* e)
{
    if (o == ComboBox1 && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Enter counts as choosing the entry shown and moves the focus. Consuming the key
            // keeps it from the default button, so it takes a second Enter to confirm.
            ComboBox1Change(ComboBox1->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace krav
