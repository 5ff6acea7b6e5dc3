/*
 * Drives the export format chooser and the password prompt through scripted dialogs. A handler
 * registered under the dialog's name inspects the widgets, fills them in and returns the dialog
 * result, and the function under test acts on that. The chosen format comes back through the
 * shared context, the password check as a return value.
 */
#include "core/contexto.h"
#include "core/dialogos_montados.h"
#include "services/confirma_senha.h"
#include "services/hash_senha.h"
#include "support/dialogos_roteiro.h"
#include "support/qt_gtest.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QStyle>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

TEST(FormatoExportacao, EntradasNaOrdemFixaEExtensaoGuardada)
{
    // The list keeps its own order, whatever order the permitted extensions come in:
    // ".HTML;.RTF;.PDF" shows Pdf, Rtf, Html, so index 2 picks ".Html". Extensions without an
    // entry, such as .txt, add nothing.
    struct Caso {
        QString permitidos;
        int escolhida;
        QStringList entradas;
        QString formato;
    } casos[] = {
        {".pdf;.xls", 0, {".Pdf - Portable Document Format", ".Xls - Arquivo do Ms Excel"}, ".Pdf"},
        {".HTML;.RTF;.PDF", 2,
         {".Pdf - Portable Document Format", ".Rtf - Arquivo RTF - Similar ao Word", ".Html - Arquivo Html"}, ".Html"},
        {".txt;.doc", 0, {}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.permitidos.toStdString());
        // A marker value, so that the empty result of the last case proves the field was written
        // and not just left alone.
        contexto().FormatoExportacao = "antes";
        DialogosRoteiro roteiro;
        roteiro.dialogo("EscolheFormatoExportacao", [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Selecione o formato :");
            EXPECT_EQ(d.size(), QSize(340, 100));
            auto* lista = d.findChild<QComboBox*>();
            QStringList entradas;
            for (int i = 0; i < lista->count(); ++i)
                entradas << lista->itemText(i);
            EXPECT_EQ(entradas, c.entradas);
            EXPECT_EQ(lista->currentIndex(), c.entradas.isEmpty() ? -1 : 0) << "a primeira vem escolhida";
            // With an empty list Qt keeps the index at -1, so accepting the dialog yields an empty
            // format.
            lista->setCurrentIndex(c.escolhida);
            return int(QDialog::Accepted);
        });
        EscolheFormatoExportacao(c.permitidos);
        EXPECT_EQ(contexto().FormatoExportacao, c.formato);
    }
    // This entry contains " - " twice; the extension ends before the first one.
    EXPECT_EQ(ExtensaoDaEntrada(".Rtf - Arquivo RTF - Similar ao Word"), ".Rtf");
    EXPECT_EQ(ExtensaoDaEntrada(".Xls - Arquivo do Ms Excel"), ".Xls");
}

TEST(ConfirmacaoSenha, SenhaExataPorConfirmaNuncaPorCancelar)
{
    defineIteracoesHashSenha(1000);
    const QString guardada = HashSenha("Segredo", FormaSenha::Exata);
    // The last flag tells whether the error message is expected. Cancelling gives false without a
    // message even when the right password was typed, and a wrong case counts as a wrong password
    // once confirmed.
    struct Caso {
        QString armazenada, digitada;
        int botao;
        bool resultado, mensagem;
    } casos[] = {
        {guardada, "Segredo", QDialog::Accepted, true, false},
        {guardada, "SEGREDO", QDialog::Accepted, false, true},
        {guardada, "", QDialog::Accepted, false, true},
        {guardada, "Segredo", QDialog::Rejected, false, false},
        {guardada, "", QDialog::Rejected, false, false},
        // A password an older installation kept in clear, and an empty one.
        {"Antiga", "Antiga", QDialog::Accepted, true, false},
        {"", "", QDialog::Accepted, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.digitada + (c.botao == QDialog::Accepted ? " Confirma" : " Cancelar")).toStdString());
        DialogosRoteiro roteiro;
        roteiro.dialogo("ConfirmaSenha", [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Informe Senha:");
            auto* edit = d.findChild<QLineEdit*>();
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            // The mask character is supplied by the style, so the hint is asked with the edit
            // itself as the widget.
            EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), int('@'));
            edit->setText(c.digitada);
            return c.botao;
        });
        // Scripted just for the cases that expect it, because the message appears after the prompt
        // was confirmed.
        if (c.mensagem)
            roteiro.mensagem(Casa::texto("Senha inválida!").tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_EQ(ConfirmaSenha(c.armazenada), c.resultado);
    }
}

} // namespace
