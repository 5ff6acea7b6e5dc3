/*
 * Asks for the bank slip number of one receivable in a small modal dialog. recebeNossoNumero
 * builds the window, runs it through the dialogs service and reads the field after it closes.
 */
#include "receivables/TfoRecebeNossoNumero.h"

#include "core/dialogos.h"
#include "receivables/janelas_receber.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace krav {

TfoRecebeNossoNumero::TfoRecebeNossoNumero(const QString& duplicata, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoRecebeNossoNumero"));
    setWindowTitle(QStringLiteral("Nosso número do boleto bancário"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Duplicata"), this), 0, 0);
    Label3 = new QLabel(duplicata, this);
    Label3->setObjectName(QStringLiteral("Label3"));
    g->addWidget(Label3, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Nosso número"), this), 1, 0);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(20);
    g->addWidget(Edit1, 1, 1, 1, 2);
    BotaoOk = botaoJanela(QStringLiteral("OK"), this);
    BotaoCancelar = botaoJanela(QStringLiteral("Cancelar"), this);
    g->addWidget(BotaoOk, 2, 1);
    g->addWidget(BotaoCancelar, 2, 2);
    connect(BotaoOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The filter has to sit on each control that takes focus, so that enterAvanca sees its keys.
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(BotaoOk), static_cast<QWidget*>(BotaoCancelar)})
        w->installEventFilter(this);
    Edit1->clear();
    Edit1->setFocus();
}

bool TfoRecebeNossoNumero::eventFilter(QObject* o, QEvent* e)
{
    // A true result from enterAvanca consumes the event, and the base class is then not asked.
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

std::optional<QString> recebeNossoNumero(const QString& duplicata)
{
    TfoRecebeNossoNumero w(duplicata);
    // Any result but Accepted gives an empty optional. "OK" on a blank field gives an optional
    // holding an empty string, so callers can tell the two apart.
    if (dialogos().executa(w) != QDialog::Accepted)
        return std::nullopt;
    return w.Edit1->text();
}

} // namespace krav
