#pragma once
// Driving the size grid's window (invoice and order items) in a scripted
// dialog: the quantities typed size after size, then "Gravar".

#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

namespace krav::teste {

inline int distribuiGrade(QDialog& d, const QList<int>& quantidades)
{
    for (qsizetype k = 0; k < quantidades.size(); ++k) {
        if (k > 0)
            d.findChild<QPushButton*>(QStringLiteral("btnProximo"))->click();
        d.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::number(quantidades[k]));
    }
    d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    return d.result();
}

} // namespace krav::teste
