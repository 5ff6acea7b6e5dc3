/*
 * Edits one cheque or card row in a modal form and hands it back only if the user confirms.
 * InformaChequeCartao prepares the logic object, the constructor copies its row into the fields,
 * and the confirm button runs leCampos to copy them back before the logic's own confirma decides.
 * The logic is held by reference and must outlive the window. The bank appears both as a code and
 * as a list entry, and the two are kept in step by a pair of handlers.
 */
#include "receivables/TfoInformaPrevCaixa.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "receivables/janelas_receber.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

TfoInformaPrevCaixa::TfoInformaPrevCaixa(InformaPrevCaixaLogica& logica, QWidget* parent) : QDialog(parent), l_(logica)
{
    setObjectName(QStringLiteral("TfoInformaPrevCaixa"));
    setWindowTitle(QStringLiteral("Tirvel - Informa Cheques / Cartão :"));
    // CustomizeWindowHint with only the title hint drops the close box. Escape still rejects the
    // dialog, and ChequeConfirmado then keeps its initial false.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* raiz = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    // Builds a named edit; a tamanho of 0 means no length limit is set, as for the two disabled
    // fields.
    const auto edit = [&](const char* nome, int tamanho) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        if (tamanho)
            e->setMaxLength(tamanho);
        return e;
    };
    // Nine digits at most, so the largest entry, 999999999, still fits the int that toInt returns.
    edBanco = edit("edBanco", 9);
    f->addRow(QStringLiteral("Banco"), edBanco);
    cbNomeBanco = new QComboBox(this);
    cbNomeBanco->setObjectName(QStringLiteral("cbNomeBanco"));
    f->addRow(QStringLiteral("Nome Banco"), cbNomeBanco);
    edCheque = edit("edCheque", 10);
    f->addRow(QStringLiteral("Cheque / Doc"), edCheque);
    edDocumento = edit("edDocumento", 30);
    f->addRow(QStringLiteral("Documento"), edDocumento);
    edValor = edit("edValor", 15);
    f->addRow(QStringLiteral("Valor"), edValor);
    edCliente = edit("edCliente", 0);
    edCliente->setEnabled(false);
    f->addRow(QStringLiteral("Cliente"), edCliente);
    lNomeCliente = new QLabel(this);
    f->addRow(QStringLiteral("Nome Cliente"), lNomeCliente);
    edObservacoes = edit("edObservacoes", 60);
    f->addRow(QStringLiteral("Observacoes"), edObservacoes);
    edConta = edit("edConta", 16);
    f->addRow(QStringLiteral("Conta"), edConta);
    edAgencia = edit("edAgencia", 5);
    f->addRow(QStringLiteral("Agencia"), edAgencia);
    edVencimento = edit("edVencimento", 10);
    f->addRow(QStringLiteral("Vencimento"), edVencimento);
    edNotaFiscal = edit("edNotaFiscal", 0);
    edNotaFiscal->setEnabled(false);
    f->addRow(QStringLiteral("Nota Fiscal"), edNotaFiscal);
    raiz->addLayout(f);
    auto* botoes = new QHBoxLayout;
    Button1 = botaoJanela(QStringLiteral("Confirma"), this);
    Button2 = botaoJanela(QStringLiteral("Cancelar"), this);
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    raiz->addLayout(botoes);

    campoMoeda(edValor);
    const ChequeCartao& c = l_.cheque;
    preencheLista(*cbNomeBanco, l_.bancos);
    // Code 0 stands for "no bank": the edit is left blank and the list gets nullopt instead of a
    // search for 0.
    edBanco->setText(c.banco ? QString::number(c.banco) : QString());
    escolheNaLista(*cbNomeBanco, c.banco ? std::optional<int>(c.banco) : std::nullopt);
    edCheque->setText(c.numCheque);
    edDocumento->setText(c.documento);
    edValor->setText(textoMoeda(c.valor));
    edCliente->setText(QString::number(c.cliente));
    lNomeCliente->setText(l_.nomeCliente);
    edVencimento->setText(DateToStr(c.vencimento));
    edNotaFiscal->setText(QString::number(c.notaFiscal));

    // Text that is not a number, or is 0, clears the list choice without a message; leCampos
    // reports the bad text on confirm.
    connect(edBanco, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int b = edBanco->text().trimmed().toInt(&ok);
        escolheNaLista(*cbNomeBanco, ok && b ? std::optional<int>(b) : std::nullopt);
    });
    // activated fires on a user's pick, not when code changes the index, so the handler above does
    // not come back here and overwrite the typed code.
    connect(cbNomeBanco, &QComboBox::activated, this, [this] {
        const std::optional<int> b = escolhidoNaLista(*cbNomeBanco);
        edBanco->setText(b ? QString::number(*b) : QString());
    });
    // leCampos has to come first, since confirma works on the row it fills. If either one fails
    // the dialog stays open with the entries as typed.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (!leCampos() || !l_.confirma())
            return;
        ChequeConfirmado = true;
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        ChequeConfirmado = false;
        reject();
    });
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w))
            w->installEventFilter(this);
    edBanco->setFocus();
}

// Stores field by field, so a failure halfway leaves the earlier fields already in the row; the
// next confirm reads them all again, and a cancel drops the row. Client and invoice are not read
// back, because their edits are disabled and the row still holds them.
bool TfoInformaPrevCaixa::leCampos()
{
    ChequeCartao& c = l_.cheque;
    const QString banco = edBanco->text().trimmed();
    // ok starts true because an empty bank skips toInt and must pass as 0; only text that fails to
    // convert, such as "12a", is refused.
    bool ok = true;
    c.banco = banco.isEmpty() ? 0 : banco.toInt(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("Banco inválido: ") + banco);
        edBanco->setFocus();
        return false;
    }
    c.numCheque = edCheque->text();
    c.documento = edDocumento->text();
    const std::optional<Moeda> v = leMoedaCampo(edValor, "Valor");
    if (!v)
        return false;
    c.valor = *v;
    c.observacoes = edObservacoes->text();
    c.conta = edConta->text();
    c.agencia = edAgencia->text();
    const QString venc = edVencimento->text().trimmed();
    // An empty due date is accepted and stored as a null QDate. Otherwise LeData must both return
    // a date and that date must be valid.
    if (venc.isEmpty()) {
        c.vencimento = QDate();
    } else if (const std::optional<QDate> d = LeData(venc, l_.cheque.emissao); d && d->isValid()) {
        c.vencimento = *d;
    } else {
        dialogos().erro(QStringLiteral("Data inválida em \"Vencimento\": ") + venc);
        edVencimento->setFocus();
        return false;
    }
    return true;
}

bool TfoInformaPrevCaixa::eventFilter(QObject* o, QEvent* e) { return enterAvanca(o, e) || QDialog::eventFilter(o, e); }

std::optional<ChequeCartao> InformaChequeCartao(Banco& b, int filial, int banco, int cliente, int notaFiscal,
                                                const QString& numCheque, const QString& documento, const QString& sistema,
                                                Moeda valor, const QDate& hoje)
{
    InformaPrevCaixaLogica l(b);
    l.prepara(filial, banco, cliente, notaFiscal, numCheque, documento, sistema, valor, hoje);
    TfoInformaPrevCaixa w(l);
    dialogos().executa(w);
    // The flag decides, not the dialog's result code: it becomes true only after leCampos and
    // confirma have both succeeded, so leaving in another way returns nullopt.
    if (!w.ChequeConfirmado)
        return std::nullopt;
    return l.cheque;
}

} // namespace krav
