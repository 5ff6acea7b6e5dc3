#pragma once
// Stand-ins for the receivable screens that prints open through the form
// registry: boxes and buttons named as the real screens', nothing else.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <initializer_list>

namespace krav::teste {

class TelaFalsa : public QDialog {
public:
    TelaFalsa(const char* nome, std::initializer_list<const char*> caixas, std::initializer_list<const char*> botoes = {})
    {
        setObjectName(QString::fromLatin1(nome));
        for (const char* c : caixas) {
            if (QLatin1String(c) == QLatin1String("cbBanco")) {
                auto* b = new QComboBox(this);
                b->addItems(QStringList(12, QStringLiteral("banco")));
                b->setObjectName(QString::fromLatin1(c));
            } else {
                (new QLineEdit(this))->setObjectName(QString::fromLatin1(c));
            }
        }
        for (const char* b : botoes)
            (new QRadioButton(this))->setObjectName(QString::fromLatin1(b));
    }
};

/// A box's text (a list's chosen index) of a screen, empty when missing.
inline QString caixa(QDialog& d, const char* nome)
{
    if (auto* c = d.findChild<QComboBox*>(QString::fromLatin1(nome)))
        return QString::number(c->currentIndex());
    auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(nome));
    return e ? e->text() : QString();
}

} // namespace krav::teste
