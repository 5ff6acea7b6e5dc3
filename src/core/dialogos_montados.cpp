/*
 * Builds small fixed-size modal dialogs by hand and uses them to ask for an export format. One
 * helper sets up the window, its label and the caller's input, and another ties a button's click
 * to a result code. The chooser fills a combo box with the allowed formats, runs the dialog
 * through the question service and stores the extension of the current entry in the shared
 * context.
 */
#include "core/dialogos_montados.h"

#include "core/contexto.h"
#include "core/dialogos.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace krav {

void MontaJanelaFixa(QDialog& janela, const QString& nome, const QString& titulo, int largura, int altura,
                     const QString& rotulo, int larguraRotulo, QWidget* campo)
{
    janela.setObjectName(nome);
    janela.setWindowTitle(titulo);
    janela.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    janela.setFixedSize(largura, altura);
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        janela.move(area.center() - QPoint(largura / 2, altura / 2));
    }
    (new QLabel(rotulo, &janela))->setGeometry(10, 12, larguraRotulo, 20);
    campo->setParent(&janela);
    // With `largura` 340 and `larguraRotulo` 60 the input starts at 75 and is 255 wide, so it ends
    // at 330, 10 short of the border.
    campo->setGeometry(larguraRotulo + 15, 10, largura - larguraRotulo - 25, 24);
}

QPushButton* BotaoJanelaFixa(QDialog& janela, const QString& texto, int x, int y, int resultado)
{
    auto* botao = new QPushButton(texto, &janela);
    botao->setGeometry(x, y, 80, 28);
    // The dialog is also the connection's context object: the connection goes when the dialog
    // does, so the captured reference is not used after that.
    QObject::connect(botao, &QPushButton::clicked, &janela, [&janela, resultado] { janela.done(resultado); });
    return botao;
}

QStringList EntradasFormatoExportacao(const QString& permitidos)
{
    static const std::pair<const char*, const char*> formatos[] = {
        {".PDF", ".Pdf - Portable Document Format"},
        {".XLS", ".Xls - Arquivo do Ms Excel"},
        {".RTF", ".Rtf - Arquivo RTF - Similar ao Word"},
        {".HTML", ".Html - Arquivo Html"},
    };
    const QString texto = permitidos.toUpper();
    QStringList entradas;
    for (const auto& [extensao, entrada] : formatos)
        if (texto.contains(QLatin1String(extensao)))
            entradas << QString::fromLatin1(entrada);
    return entradas;
}

QString ExtensaoDaEntrada(const QString& entrada) { return entrada.left(5).remove(QLatin1Char(' ')); }

void EscolheFormatoExportacao(const QString& permitidos)
{
    QDialog janela;
    // Made without a parent; MontaJanelaFixa gives it to `janela`, which deletes it when the
    // function ends.
    auto* lista = new QComboBox;
    MontaJanelaFixa(janela, QStringLiteral("EscolheFormatoExportacao"), QStringLiteral("Selecione o formato :"), 340, 100,
                    QStringLiteral("Formato :"), 60, lista);
    lista->addItems(EntradasFormatoExportacao(permitidos));
    BotaoJanelaFixa(janela, QStringLiteral("Ok"), 130, 58, QDialog::Accepted)->setDefault(true);
    dialogos().executa(janela);
    contexto().FormatoExportacao = ExtensaoDaEntrada(lista->currentText());
}

} // namespace krav
