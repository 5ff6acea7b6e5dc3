/*
 * Shows one accounting line for correction and writes the user's changes back into the caller's
 * map. The constructor reads three keys of the map into the controls, and the OK handler checks
 * the account and inserts the same keys again. Until then the map is untouched, so a rejected
 * dialog leaves it as it was. LancaContabil wraps this and turns the dialog result into a bool.
 */
#include "receivables/TfoLancaContabil.h"

#include "core/dialogos.h"
#include "receivables/janelas_receber.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

TfoLancaContabil::TfoLancaContabil(QVariantMap& linha, const std::vector<ItemLista>& contas, QWidget* parent)
    : QDialog(parent), linha_(linha)
{
    setObjectName(QStringLiteral("TfoLancaContabil"));
    setWindowTitle(QStringLiteral("Lançamento da contabilidade"));
    // There is neither a close box nor a cancel button, which leaves Escape, handled by QDialog as
    // a reject, as the way to give up.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* raiz = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    auto* conta = new QHBoxLayout;
    edConta = new QLineEdit(this);
    edConta->setObjectName(QStringLiteral("edConta"));
    edConta->setMaxLength(9);
    cbConta = new QComboBox(this);
    cbConta->setObjectName(QStringLiteral("cbConta"));
    preencheLista(*cbConta, contas);
    conta->addWidget(edConta);
    conta->addWidget(cbConta, 1);
    f->addRow(QStringLiteral("Conta"), conta);
    edHistorico = new QLineEdit(this);
    edHistorico->setObjectName(QStringLiteral("edHistorico"));
    edHistorico->setMaxLength(60);
    f->addRow(QStringLiteral("Historico"), edHistorico);
    cbDebCred = new QComboBox(this);
    cbDebCred->setObjectName(QStringLiteral("cbDebCred"));
    cbDebCred->addItems({QStringLiteral("DEBITO"), QStringLiteral("CREDITO")});
    f->addRow(QStringLiteral("Deb/Cred"), cbDebCred);
    raiz->addLayout(f);
    btOk = botaoJanela(QStringLiteral("OK"), this);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(btOk);
    raiz->addLayout(b);
    resize(520, sizeHint().height());

    // A missing key gives an invalid QVariant, whose toInt is 0, so an absent account and account
    // 0 both show as blank.
    const int codigo = linha.value(QStringLiteral("Cod_Reduz")).toInt();
    edConta->setText(codigo ? QString::number(codigo) : QString());
    escolheNaLista(*cbConta, codigo ? std::optional<int>(codigo) : std::nullopt);
    edHistorico->setText(linha.value(QStringLiteral("HISTORICO")).toString());
    // Only the value 1 selects "CREDITO"; a missing key or another number falls back to "DEBITO".
    cbDebCred->setCurrentIndex(linha.value(QStringLiteral("D_C")).toInt() == 1 ? 1 : 0);

    // Typed code and list follow each other: this handler moves the list, the next one rewrites
    // the code. The next listens to activated, which a change made by code does not fire, so they
    // do not call each other in a loop.
    connect(edConta, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int c = edConta->text().trimmed().toInt(&ok);
        escolheNaLista(*cbConta, ok && c ? std::optional<int>(c) : std::nullopt);
    });
    connect(cbConta, &QComboBox::activated, this, [this] {
        const std::optional<int> c = escolhidoNaLista(*cbConta);
        edConta->setText(c ? QString::number(*c) : QString());
    });
    connect(btOk, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const int c = edConta->text().trimmed().toInt(&ok);
        // toInt also fails on empty text, hence the second test: a blank account passes and is
        // stored as 0, while "12a" is refused and the dialog stays open.
        if (!ok && !edConta->text().trimmed().isEmpty()) {
            dialogos().erro(QStringLiteral("Conta inválida: ") + edConta->text());
            edConta->setFocus();
            return;
        }
        linha_.insert(QStringLiteral("Cod_Reduz"), ok ? c : 0);
        linha_.insert(QStringLiteral("HISTORICO"), edHistorico->text());
        // The index is itself the stored value, so the order in which the items were added to
        // cbDebCred, debit then credit, must not change.
        linha_.insert(QStringLiteral("D_C"), cbDebCred->currentIndex());
        accept();
    });
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w))
            w->installEventFilter(this);
    edConta->setFocus();
}

bool TfoLancaContabil::eventFilter(QObject* o, QEvent* e) { return enterAvanca(o, e) || QDialog::eventFilter(o, e); }

bool LancaContabil(QVariantMap& linha, const std::vector<ItemLista>& contas)
{
    TfoLancaContabil w(linha, contas);
    return dialogos().executa(w) == QDialog::Accepted;
}

} // namespace krav
