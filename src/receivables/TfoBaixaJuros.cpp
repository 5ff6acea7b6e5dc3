/*
 * Takes the payment of an instalment together with its interest. The window keeps no amounts of
 * its own: it works on a BaixaJurosLogica owned by the caller, which outlives the window and
 * carries the result. abre() prepares that object, mostra() copies it to the fields, and leaving a
 * field reads the text back, lets the logic recompute and shows what changed. OK and "Sem Juros"
 * read the fields once more and close the window only if the logic agrees.
 */
#include "receivables/TfoBaixaJuros.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "receivables/janelas_receber.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

TfoBaixaJuros::TfoBaixaJuros(BaixaJurosLogica& logica, QWidget* parent) : QDialog(parent), l_(logica)
{
    setObjectName(QStringLiteral("TfoBaixaJuros"));
    setWindowTitle(QStringLiteral("Recebimento com Juros"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* raiz = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    const auto campo = [&](const char* nome, const char* rotulo, bool editavel) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(!editavel);
        e->setAlignment(Qt::AlignRight);
        f->addRow(QString::fromUtf8(rotulo), e);
        return e;
    };
    edData = campo("edData", "Para pgto. em", true);
    edData->setAlignment(Qt::AlignLeft);
    edData->setMaxLength(10);
    edValor = campo("edValor", "Valor Prestação", false);
    edDias = campo("edDias", "Dias em atraso", true);
    edTaxa = campo("edTaxa", "Taxa Mensal", false);
    edJuros = campo("edJuros", "Valor Juros", false);
    edTotal = campo("edTotal", "Valor Total", false);
    edAPagar = campo("edAPagar", "Valor a pagar", true);
    edRecebido = campo("edRecebido", "Valor recebido", true);
    edTroco = campo("edTroco", "Troco", true);
    raiz->addLayout(f);
    cbBaixaTotal = new QCheckBox(QStringLiteral("Baixa Total"), this);
    cbBaixaTotal->setObjectName(QStringLiteral("cbBaixaTotal"));
    raiz->addWidget(cbBaixaTotal);
    auto* botoes = new QHBoxLayout;
    btOk = botaoJanela(QStringLiteral("OK"), this);
    btSemJuros = botaoJanela(QStringLiteral("Sem Juros"), this);
    botoes->addStretch();
    botoes->addWidget(btOk);
    botoes->addWidget(btSemJuros);
    raiz->addLayout(botoes);

    // abre() has to come before mostra(), which just copies the logic's state, and before
    // dataEditavel is read.
    l_.abre();
    mostra();
    edData->setReadOnly(!l_.dataEditavel);
    for (QLineEdit* e : {edAPagar, edRecebido, edTroco})
        campoMoeda(e);
    // The window is not shown yet, so the focus event arrives later, when the filter installed
    // below is in place and can run entraAPagar().
    edAPagar->setFocus();

    // clicked() comes from the user and not from setChecked(), so putting the box back to what the
    // logic decided does not call this again.
    connect(cbBaixaTotal, &QCheckBox::clicked, this, [this](bool marcado) {
        l_.marcaBaixaTotal(marcado);
        cbBaixaTotal->setChecked(l_.baixaTotal);
    });
    // The fields are read first so that ok() judges what is on the screen; when it returns false
    // the window stays open.
    connect(btOk, &QPushButton::clicked, this, [this] {
        leCampos();
        if (l_.ok())
            accept();
    });
    connect(btSemJuros, &QPushButton::clicked, this, [this] {
        leCampos();
        if (l_.semJuros())
            accept();
    });
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w))
            w->installEventFilter(this);
}

void TfoBaixaJuros::mostra()
{
    edData->setText(DateToStr(l_.dataPagamento));
    edValor->setText(textoMoeda(l_.valor));
    edDias->setText(l_.dias);
    edTaxa->setText(textoMoeda(l_.taxa));
    edJuros->setText(textoMoeda(l_.juros));
    edTotal->setText(textoMoeda(l_.total));
    edAPagar->setText(textoMoeda(l_.aPagar));
    // A zero received amount or change is shown as an empty field, and leCampos() reads an empty
    // received amount back as zero.
    edRecebido->setText(l_.recebido == Moeda() ? QString() : textoMoeda(l_.recebido));
    edTroco->setText(l_.troco == Moeda() ? QString() : textoMoeda(l_.troco));
    cbBaixaTotal->setVisible(l_.baixaTotalVisivel);
    cbBaixaTotal->setChecked(l_.baixaTotal);
    btSemJuros->setVisible(l_.semJurosVisivel);
}

// An empty amount counts as "0", while text that LeMoeda() cannot read leaves the previous value
// in the logic. The days go over as plain text, and the date is read in eventFilter().
void TfoBaixaJuros::leCampos()
{
    l_.dias = edDias->text();
    if (const std::optional<Moeda> v = LeMoeda(edAPagar->text().trimmed().isEmpty() ? QStringLiteral("0") : edAPagar->text()))
        l_.aPagar = *v;
    if (const std::optional<Moeda> v = LeMoeda(edRecebido->text().trimmed().isEmpty() ? QStringLiteral("0") : edRecebido->text()))
        l_.recebido = *v;
}

void TfoBaixaJuros::reject()
{
    // Must be told before the window closes, because MostraBaixaJuros() looks at desistiu
    // afterwards.
    l_.desiste();
    QDialog::reject();
}

// Runs the logic as the focus enters or leaves a field. Opening a popup menu or switching to
// another window also takes the focus away, but does not count as leaving the field.
bool TfoBaixaJuros::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        if (o == edAPagar) {
            l_.entraAPagar();
            // The box stays hidden while the amount is being typed; saiAPagar() decides on the way
            // out whether it is offered.
            cbBaixaTotal->setVisible(false);
            cbBaixaTotal->setChecked(false);
        }
    } else if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason &&
               static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason) {
        if (o == edData && l_.dataEditavel) {
            if (const std::optional<QDate> d = LeData(edData->text(), l_.hoje)) {
                l_.dataPagamento = *d;
                l_.saiData();
                mostra();
            }
        } else if (o == edTaxa) {
            // Typed days take effect here, since leCampos() picks them up just before the
            // recalculation.
            leCampos();
            l_.recalcula();
            mostra();
        } else if (o == edAPagar) {
            leCampos();
            l_.saiAPagar();
            cbBaixaTotal->setVisible(l_.baixaTotalVisivel);
            cbBaixaTotal->setChecked(l_.baixaTotal);
            edAPagar->setText(textoMoeda(l_.aPagar));
        } else if (o == edRecebido) {
            leCampos();
            if (l_.saiRecebido()) {
                edTroco->setText(textoMoeda(l_.troco));
                // The focus is still on its way to the next field during FocusOut, so moving it at
                // once would be undone; the zero timer waits until that change is over.
                QTimer::singleShot(0, btOk, [this] { btOk->setFocus(); });
            }
        }
    }
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

bool MostraBaixaJuros(BaixaJurosLogica& logica)
{
    TfoBaixaJuros w(logica);
    const int r = dialogos().executa(w);
    return r == QDialog::Accepted && !logica.desistiu;
}

} // namespace krav
