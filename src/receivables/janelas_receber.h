#pragma once
// What the receivable screens' windows share: look-up lists on plain combo
// boxes (the first item empty, nothing chosen; the others carry their
// code), buttons that Enter presses, and Enter as Tab in the fields.

#include "receivables/desdobramento_tela.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/dataset.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <optional>

namespace krav {

inline void preencheLista(QComboBox& c, const std::vector<ItemLista>& itens)
{
    c.clear();
    c.addItem(QString());
    for (const ItemLista& i : itens)
        c.addItem(i.texto, i.codigo);
}

inline void escolheNaLista(QComboBox& c, const std::optional<int>& codigo)
{
    const int i = codigo ? c.findData(*codigo) : -1;
    c.setCurrentIndex(i < 0 ? 0 : i);
}

inline std::optional<int> escolhidoNaLista(const QComboBox& c)
{
    const QVariant v = c.currentData();
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

inline QPushButton* botaoJanela(const QString& texto, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setAutoDefault(false);
    return b;
}

/// A money field takes digits, the thousands dots and at most two decimals
/// after the comma.
inline void campoMoeda(QLineEdit* e)
{
    static const QRegularExpression formato(QStringLiteral("^-?[0-9.]*(,[0-9]{0,2})?$"));
    e->setValidator(new QRegularExpressionValidator(formato, e));
}

/// Text put into a field only when it changed, so a field being entered
/// keeps its selection.
inline void poeTexto(QLineEdit* e, const QString& texto)
{
    if (e->text() != texto)
        e->setText(texto);
}

/// A money value as a field shows it.
inline QString textoMoeda(Moeda v) { return Format(QStringLiteral("%.2f"), {v}); }

/// A money field as typed, empty as 0; nothing (message shown, the focus
/// on it) when it is not a value.
inline std::optional<Moeda> leMoedaCampo(QLineEdit* e, const char* titulo)
{
    const QString t = e->text().trimmed();
    const std::optional<Moeda> v = t.isEmpty() ? std::optional<Moeda>(Moeda()) : LeMoeda(t);
    if (!v) {
        dialogos().erro(QStringLiteral("Valor inválido em \"%1\": %2").arg(QString::fromUtf8(titulo), t));
        e->setFocus();
    }
    return v;
}

/// A total of a screen's bar: its caption, then a framed label with the
/// figure right-aligned.
inline QLabel* totalNaBarra(QBoxLayout* barra, QWidget* pai, const char* titulo)
{
    barra->addWidget(new QLabel(QString::fromUtf8(titulo), pai));
    auto* l = new QLabel(pai);
    l->setFrameShape(QFrame::StyledPanel);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    barra->addWidget(l, 1);
    return l;
}

/// Column titles of a dataset's fields, and the money columns shown with
/// thousands and two decimals.
inline void rotulaCampos(DataSet& ds, const std::vector<std::pair<const char*, const char*>>& rotulos)
{
    for (const auto& [campo, titulo] : rotulos)
        if (Field* f = ds.FindField(QString::fromLatin1(campo)))
            f->DisplayLabel = QString::fromUtf8(titulo);
    for (const char* campo : {"VALOR", "Saldo", "COMJURO", "Vlr_Desag", "Vlr_AdVal", "Taxa_Cobr", "Vlr_IOF", "Vlr_CPMF", "VALOR_NOTA"})
        if (Field* f = ds.FindField(QString::fromLatin1(campo)))
            f->DisplayFormat = QStringLiteral("#,##0.00");
}

/// An event filter's part for Enter: on a button it presses it, in any
/// other control (a check box too, left as it is) it goes to the next one.
/// True when the key was taken.
inline bool enterAvanca(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    if (auto* b = qobject_cast<QPushButton*>(o)) {
        b->click();
        return true;
    }
    // Anything else, a check box included, passes the focus on as Tab does.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(o, &tab);
    return true;
}

} // namespace krav
