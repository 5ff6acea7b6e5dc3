/*
 * Asks for a deposit and an operation code in a modal dialog and returns both, or nothing when it
 * is not accepted. EscolheDepositoTransferencia() drives it: prepara() must run before the dialog
 * is shown, because the constructor leaves the list empty, and escolha() is read after "OK". The
 * code last accepted is kept in ultimoCfop() for the next dialog.
 */
#include "products/TfoEscolheDeposito.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/sessao.h"
#include "products/tabelas_produtos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace krav {

namespace {

/// The code typed last, shown again at the next transfer of the run.
QString& ultimoCfop()
{
    // Lives until the program ends and is returned by reference, so BtOkClick() can write to it.
    // The first dialog shows "0", which cfopValido() accepts.
    static QString texto = QStringLiteral("0");
    return texto;
}

} // namespace

// The limits are those of a signed 16-bit integer. " 5102 " gives 5102, while "40000", "12a" and
// an empty text give nothing.
std::optional<int> cfopValido(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok || n < -32768 || n > 32767)
        return std::nullopt;
    return n;
}

TfoEscolheDeposito::TfoEscolheDeposito(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("TfoEscolheDeposito"));
    setWindowTitle(QStringLiteral("Seleção do Deposito"));
    auto* grade = new QGridLayout(this);
    auto* lbCfop = new QLabel(QStringLiteral("CFOP"), this);
    EdCFOP = new QLineEdit(ultimoCfop(), this);
    EdCFOP->setObjectName(QStringLiteral("EdCFOP"));
    lbCfop->setBuddy(EdCFOP);
    LbDeposito = new QLabel(QStringLiteral("Deposito"), this);
    CbDeposito = new QComboBox(this);
    CbDeposito->setObjectName(QStringLiteral("CbDeposito"));
    LbDeposito->setBuddy(CbDeposito);
    BtOk = new QPushButton(QStringLiteral("OK"), this);
    BtOk->setObjectName(QStringLiteral("BtOk"));
    BtOk->setDefault(false);
    // Enter is handled in eventFilter(); an auto-default button would press "OK" from the other
    // boxes.
    BtOk->setAutoDefault(false);
    grade->addWidget(lbCfop, 0, 0);
    grade->addWidget(EdCFOP, 0, 1);
    grade->addWidget(LbDeposito, 1, 0);
    grade->addWidget(CbDeposito, 1, 1);
    grade->addWidget(BtOk, 2, 1, Qt::AlignRight);
    for (QWidget* w : {static_cast<QWidget*>(EdCFOP), static_cast<QWidget*>(CbDeposito), static_cast<QWidget*>(BtOk)})
        w->installEventFilter(this);
    connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(); });
}

void TfoEscolheDeposito::prepara(int parametro)
{
    // Only 19 means goods coming in; any other value is labelled as a destination.
    LbDeposito->setText(parametro == 19 ? QStringLiteral("Origem") : QStringLiteral("Destino"));
    registraTabelasProdutos();
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("DEPOSITO"));
    // Emptied first, so that a second call does not double the list.
    CbDeposito->clear();
    // The code settles the order of deposits with equal names.
    QSqlQuery q = b.executa(
        QStringLiteral("SELECT DESC_DEPOS, Cod_Deposi FROM DEPOSITO WHERE Filial = ? ORDER BY DESC_DEPOS, Cod_Deposi"),
        {contexto().FilialAtual});
    // The name is shown and the code travels as the item's data, where escolha() finds it.
    while (q.next())
        CbDeposito->addItem(q.value(0).toString(), q.value(1).toInt());
    EdCFOP->setFocus();
}

// Without a selection or a valid code the field is 0. After "OK" neither fallback applies to a
// missing selection or a bad code, since BtOkClick() has refused both.
EscolhaDeposito TfoEscolheDeposito::escolha() const
{
    EscolhaDeposito e;
    e.deposito = CbDeposito->currentIndex() >= 0 ? CbDeposito->currentData().toInt() : 0;
    e.cfop = cfopValido(EdCFOP->text()).value_or(0);
    return e;
}

void TfoEscolheDeposito::BtOkClick()
{
    // The code goes into a numeric field of the header: a text that is no
    // number would be lost or break the save, so it is refused here.
    if (!cfopValido(EdCFOP->text())) {
        dialogos().erro(QStringLiteral("CFOP inválido: digite somente números."));
        EdCFOP->setFocus();
        EdCFOP->selectAll();
        return;
    }
    // A branch without deposits leaves the list empty, and then "OK" can never be accepted.
    if (CbDeposito->currentIndex() < 0) {
        dialogos().erro(QStringLiteral("Selecione o deposito."));
        CbDeposito->setFocus();
        return;
    }
    // Kept only on acceptance; closing the window leaves the earlier code in place.
    ultimoCfop() = EdCFOP->text().trimmed();
    accept();
}

bool TfoEscolheDeposito::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            // Enter confirms only on the button itself; in the code box and the list it just moves
            // on.
            if (objeto == BtOk)
                BtOkClick();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

std::optional<EscolhaDeposito> EscolheDepositoTransferencia(int parametro)
{
    TfoEscolheDeposito dlg;
    dlg.prepara(parametro);
    if (dialogos().executa(dlg) != QDialog::Accepted)
        return std::nullopt;
    // Read while the dialog still exists; the returned values do not depend on its widgets.
    return dlg.escolha();
}

} // namespace krav
