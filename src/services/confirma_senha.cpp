/*
 * Asks for a password in a small modal window and answers whether it matches the stored one,
 * leaving the comparison to ConfereSenha. The window lives only for the call, and the typed text
 * is read from the field after it closes.
 */
#include "services/confirma_senha.h"

#include "core/dialogos.h"
#include "core/dialogos_montados.h"
#include "services/hash_senha.h"

#include <QDialog>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

namespace krav {

namespace {

// Shows every typed character as an at sign.
class EstiloArroba : public QProxyStyle {
public:
    int styleHint(StyleHint dica, const QStyleOption* opcao, const QWidget* widget, QStyleHintReturn* retorno) const override
    {
        // Qt asks the style for this character when a line edit is in Password mode; other hints
        // go on to the base style.
        if (dica == SH_LineEdit_PasswordCharacter)
            return '@';
        return QProxyStyle::styleHint(dica, opcao, widget, retorno);
    }
};

} // namespace

bool ConfirmaSenha(const QString& armazenada)
{
    QDialog janela;
    auto* senha = new QLineEdit;
    MontaJanelaFixa(janela, QStringLiteral("ConfirmaSenha"), QStringLiteral("Informe Senha:"), 360, 100,
                    QStringLiteral("Informe a senha:"), 100, senha);
    auto* estilo = new EstiloArroba;
    // setStyle does not take ownership, so the field is made the style's parent and deletes it.
    estilo->setParent(senha);
    senha->setStyle(estilo);
    senha->setEchoMode(QLineEdit::Password);
    BotaoJanelaFixa(janela, QStringLiteral("Confirma"), 95, 58, QDialog::Accepted)->setDefault(true);
    BotaoJanelaFixa(janela, QStringLiteral("Cancelar"), 185, 58, QDialog::Rejected);
    // Cancelling is never a confirmation, even with the right text typed.
    if (dialogos().executa(janela) != QDialog::Accepted)
        return false;
    if (ConfereSenha(armazenada, senha->text(), FormaSenha::Exata))
        return true;
    dialogos().erro(QStringLiteral("Senha inválida!"));
    return false;
}

} // namespace krav
