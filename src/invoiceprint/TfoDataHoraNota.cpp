/*
 * Asks for the exit date and time in a small modal window and hands back the texts as edited. One
 * window is built on the first request and refilled from a replaceable clock at each showing. Both
 * the confirm button and Enter in the time box end in accept(), which lets the window close only
 * when both texts name a real date and time.
 */
#include "invoiceprint/TfoDataHoraNota.h"

#include "core/dialogos.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace krav {

// Returned by reference, so assigning to it changes the clock of every later preenche().
std::function<QDateTime()>& TfoDataHoraNota::relogio()
{
    static std::function<QDateTime()> r = [] { return QDateTime::currentDateTime(); };
    return r;
}

TfoDataHoraNota::TfoDataHoraNota(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoDataHoraNota"));
    setWindowTitle(QStringLiteral("Confirmacao da Data e Hora"));
    auto* g = new QGridLayout(this);
    meData = new QLineEdit(this);
    meData->setObjectName(QStringLiteral("meData"));
    meData->setInputMask(QStringLiteral("99/99/9999;_"));
    meHora = new QLineEdit(this);
    meHora->setObjectName(QStringLiteral("meHora"));
    meHora->setInputMask(QStringLiteral("99:99:99;_"));
    BotaoConfirma = new QPushButton(QStringLiteral("Confirma"), this);
    BotaoConfirma->setObjectName(QStringLiteral("BotaoConfirma"));
    BotaoCancela = new QPushButton(QStringLiteral("Cancela"), this);
    BotaoCancela->setObjectName(QStringLiteral("BotaoCancela"));
    // Buttons of a dialog are auto-default unless told otherwise, and Enter could then press one;
    // here Enter belongs to eventFilter().
    for (QPushButton* b : {BotaoConfirma, BotaoCancela})
        b->setAutoDefault(false);
    g->addWidget(new QLabel(QStringLiteral("Data de Saída"), this), 0, 0);
    g->addWidget(meData, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Hora de Saída"), this), 1, 0);
    g->addWidget(meHora, 1, 1);
    g->addWidget(BotaoConfirma, 2, 0);
    g->addWidget(BotaoCancela, 2, 1);
    // accept() is virtual, so the click runs this class's override with its checks.
    connect(BotaoConfirma, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotaoCancela, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : {static_cast<QWidget*>(meData), static_cast<QWidget*>(meHora)})
        w->installEventFilter(this);
    preenche();
}

void TfoDataHoraNota::preenche()
{
    // Read once, so that date and time belong to the same instant even around midnight.
    const QDateTime agora = relogio()();
    meData->setText(agora.date().toString(QStringLiteral("dd/MM/yyyy")));
    meHora->setText(agora.time().toString(QStringLiteral("HH:mm:ss")));
    // The window is reused, so the widget used last may still hold its focus.
    if (QWidget* foco = focusWidget(); foco && foco != meData)
        foco->clearFocus();
    meData->setFocus();
}

// Refuses days the calendar lacks, such as 31/02/2024, and a date left incomplete.
bool dataSaidaExiste(const QString& data) { return QDate::fromString(data, QStringLiteral("dd/MM/yyyy")).isValid(); }

bool horaSaidaExiste(const QString& hora)
{
    const QStringList partes = hora.split(QLatin1Char(':'));
    if (partes.size() != 3)
        return false;
    int hms[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString p = partes[i].trimmed();
        // text() drops the blanks of the input mask, so a single-digit hour arrives as "8:05:00"
        // and passes, while "08:5:00" is refused for its one-digit minute.
        bool ok = !p.isEmpty() && (i == 0 || p.size() == 2);
        if (ok)
            hms[i] = p.toInt(&ok);
        if (!ok)
            return false;
    }
    // Ranges are checked here: 23:59:59 passes, 24:00:00 does not.
    return QTime::isValid(hms[0], hms[1], hms[2]);
}

void TfoDataHoraNota::accept()
{
    QLineEdit* recusado = nullptr;
    // Only the first bad field is reported. The message uses displayText(), which still shows the
    // mask's blanks where text() has lost them.
    if (!dataSaidaExiste(meData->text())) {
        recusado = meData;
        dialogos().mostra(QStringLiteral("'%1' não é uma data válida").arg(meData->displayText()));
    } else if (!horaSaidaExiste(meHora->text())) {
        recusado = meHora;
        dialogos().mostra(QStringLiteral("'%1' não é uma hora válida").arg(meHora->displayText()));
    }
    if (recusado) {
        recusado->setFocus();
        recusado->selectAll();
        return;
    }
    QDialog::accept();
}

bool TfoDataHoraNota::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == meData)
                meHora->setFocus();
            else
                accept();
            // Consumed here, or the key would go on to the line edit and the dialog's own Enter
            // handling.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

DataHoraSaida PerguntaDataHoraSaida()
{
    // Built once and shown again at each print, as the engine's own windows:
    // building it cost as much as laying out a page. Like them it is left
    // to the process's end, which comes after Qt has torn its widgets down.
    static TfoDataHoraNota* const janela = new TfoDataHoraNota;
    TfoDataHoraNota& d = *janela;
    d.preenche();
    DataHoraSaida r;
    r.confirmada = dialogos().executa(d) == QDialog::Accepted;
    // Filled on cancel too, so a caller has to look at confirmada first.
    r.data = d.meData->text();
    r.hora = d.meHora->text();
    return r;
}

} // namespace krav
