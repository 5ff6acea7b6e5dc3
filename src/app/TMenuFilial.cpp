/*
 * Shows the branches in a combo box, hands the picked name to EscolhaFilial and opens the menu
 * window whose class that logic returns. A show made by the program reaches FormShow through
 * showEvent; OK runs BotaoOKClick and then mostraMenu, which gets the menu from the form registry
 * and hides the dialog. When the menu ends, menuFechado shows the dialog again with the same
 * branch still picked. Leaving goes through closeEvent, which runs the logic's two closing steps
 * with the closing of the other windows between them.
 */
#include "app/TMenuFilial.h"

#include "app/TfoAberturaCaixa.h"
#include "app/TfoMenuEmpresa.h"
#include "app/menu_fatura.h"
#include "core/dialogos.h"
#include "services/tabelas_servicos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace krav {

TMenuFilial::TMenuFilial(RegistroFormularios& registro, QWidget* pai)
    : QDialog(pai), registro_(registro), l_(registro)
{
    setObjectName(QStringLiteral("MenuFilial"));
    setWindowTitle(QStringLiteral("Menu Empresa"));
    // Minimise and maximise only: the dialog is left through "Sair".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    // The dialog deletes itself once closed, so it must be created with new, and a holder needs a
    // guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(534, 80);

    Label1 = new QLabel(QStringLiteral("Filial"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(300);
    BotaoOK = new QPushButton(QStringLiteral("OK"), this);
    BotaoOK->setObjectName(QStringLiteral("BotaoOK"));
    BotaoOK->setDefault(true);
    BotaoSair = new QPushButton(QStringLiteral("Sair"), this);
    BotaoSair->setObjectName(QStringLiteral("BotaoSair"));
    connect(BotaoOK, &QPushButton::clicked, this, &TMenuFilial::BotaoOKClick);
    connect(BotaoSair, &QPushButton::clicked, this, &TMenuFilial::BotaoSairClick);

    auto* linha = new QHBoxLayout(this);
    linha->addWidget(Label1);
    linha->addWidget(ComboBox1, 1);
    linha->addWidget(BotaoOK);
    linha->addWidget(BotaoSair);
}

TMenuFilial::~TMenuFilial() = default;

void TMenuFilial::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // must not load the branches again.
    if (!e->spontaneous())
        FormShow();
}

void TMenuFilial::FormShow()
{
    try {
        l_.FormShow();
        // A picked branch means an earlier show filled the list: returning keeps the choice and
        // avoids adding the names twice. With no branches the index stays -1, so the next show
        // asks again.
        if (ComboBox1->currentIndex() >= 0)
            return;
        ComboBox1->addItems(l_.NomesFiliais());
        ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    } catch (const std::exception& ex) {
        dialogos().erro(mensagemErro(ex));
    }
}

void TMenuFilial::BotaoOKClick()
{
    const EscolhaFilial::Resultado r = l_.BotaoOKClick(ComboBox1->currentText());
    // Asked whatever the result was; nothing in this class enables the box again.
    if (l_.filialFixada())
        ComboBox1->setEnabled(false);
    if (r == EscolhaFilial::Resultado::Menu)
        mostraMenu(l_.classeMenu());
}

void TMenuFilial::mostraMenu(const QString& classe)
{
    // A live instance is reused before a new one is created. If neither gives a widget, the method
    // returns before the hide below, so the dialog stays in front of the user.
    QWidget* menu = qobject_cast<QWidget*>(registro_.instancia(classe));
    if (!menu) {
        QObject* criado = registro_.cria(classe);
        menu = qobject_cast<QWidget*>(criado);
        if (!menu) {
            delete criado;
            return;
        }
    }
    menu_ = menu;
    // A reused menu passes here at each OK; the unique connection keeps menuFechado from running
    // twice for one closing.
    if (auto* tela = qobject_cast<TelaMenu*>(menu))
        connect(tela, &TelaMenu::fechado, this, &TMenuFilial::menuFechado, Qt::UniqueConnection);
    else
        connect(menu, &QObject::destroyed, this, &TMenuFilial::menuFechado, Qt::UniqueConnection);
    // Hidden by the widget's own hide, which leaves the modal loop running:
    // the strip and every screen opened from it live inside that loop.
    QWidget::setVisible(false);
    menu->setGeometry(0, 0, 800, 55);
    menu->show();
    menu->raise();
    menu->activateWindow();
}

void TMenuFilial::menuFechado()
{
    menu_ = nullptr;
    if (!isVisible())
        show();
}

void TMenuFilial::BotaoSairClick() { close(); }

void TMenuFilial::keyPressEvent(QKeyEvent* e)
{
    // No Escape: the dialog closes through "Sair", so its port and tables
    // are always released.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TMenuFilial::closeEvent(QCloseEvent* e)
{
    try {
        l_.FormCloseQuery();
    } catch (const std::exception&) {
    }
    fechaOutrosFormularios();
    try {
        l_.FormClose();
    } catch (const std::exception&) {
    }
    QDialog::closeEvent(e);
    // QDialog::closeEvent may ignore the event when the dialog is still visible, so the acceptance
    // comes after it.
    e->accept();
}

void TMenuFilial::fechaOutrosFormularios()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The company list is spared because control returns to it when this dialog ends.
        if (w == this || !w->isVisible() || qobject_cast<TfoMenuEmpresa*>(w)
            || w->objectName() == QLatin1String("foMenuEmpresa"))
            continue;
        try {
            w->close();
        } catch (...) {
        }
    }
}

void registraEscolhaFilial(RegistroFormularios& registro)
{
    registro.registra(ClasseMenuFilial, [&registro]() -> QObject* { return new TMenuFilial(registro); });
    registro.registra(ClasseAberturaCaixa, []() -> QObject* { return new TfoAberturaCaixa; });
}

} // namespace krav
