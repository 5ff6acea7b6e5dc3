#pragma once
// The scripted answer to the document list's client name search: `texto`
// typed into the name box, then `botao` ("Button1" OK, "Button2" Cancelar).

#include "support/dialogos_roteiro.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace krav::teste {

inline void respondePesquisaNome(DialogosRoteiro& r, const char* texto, const char* botao)
{
    r.dialogo(QStringLiteral("TfoPesqNomeCliNotas"), [texto, botao](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QString::fromLatin1(texto));
        d.findChild<QPushButton*>(QString::fromLatin1(botao))->click();
        return d.result();
    });
}

} // namespace krav::teste
