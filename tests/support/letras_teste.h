#pragma once
// Alt letters as a clerk meets them: what is wrong with the letters of the
// buttons a window shows at one time, and Alt with a button's letter
// pressed where the keyboard stands.

#include "print/letras_alt.h"

#include <QApplication>
#include <QHash>
#include <QKeySequence>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace krav::teste {

/// The faults of the letters of the buttons shown under `raiz`: a caption
/// with a letter or digit and no Alt letter (but one naming its key), a letter two buttons share
/// (but those of `partilhadas`, where the buttons outnumber the letters
/// their captions hold and Alt moves between them), a letter of
/// `reservadas` (the menu strip's) taken. Empty when sound.
inline QStringList faltasDeLetras(QWidget* raiz, const QString& reservadas = QStringLiteral("m"),
                                  const QString& partilhadas = QString())
{
    QStringList faltas;
    QHash<QChar, QString> dono;
    for (QPushButton* b : raiz->findChildren<QPushButton*>()) {
        if (!b->isVisible())
            continue;
        const QString texto = b->text();
        const QChar l = letraDoAtalho(texto);
        // A caption that names a key ("F3", "Esc") is that key's button.
        const QKeySequence tecla(texto.trimmed());
        if (l.isNull() && tecla.count() == 1 && tecla[0].key() >= Qt::Key_Escape && tecla[0].key() <= Qt::Key_F35)
            continue;
        if (l.isNull()) {
            if (std::any_of(texto.begin(), texto.end(), [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }))
                faltas << QStringLiteral("sem letra: ") + texto;
            continue;
        }
        if (reservadas.contains(l))
            faltas << QStringLiteral("letra reservada: ") + texto;
        if (dono.contains(l) && !partilhadas.contains(l))
            faltas << QStringLiteral("mesma letra: ") + dono.value(l) + QStringLiteral(" / ") + texto;
        dono.insert(l, texto);
    }
    return faltas;
}

/// Alt and the letter of `b`, pressed on the control with the focus.
inline void apertaLetra(QPushButton* b)
{
    const QChar l = letraDoAtalho(b->text());
    if (l.isNull()) {
        ADD_FAILURE() << "sem letra: " << b->text().toStdString();
        return;
    }
    QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : b->window();
    const int tecla = l.isDigit() ? Qt::Key_0 + (l.unicode() - '0') : Qt::Key_A + (l.unicode() - 'a');
    QTest::keyClick(foco, Qt::Key(tecla), Qt::AltModifier);
}

} // namespace krav::teste
