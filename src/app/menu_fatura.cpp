/*
 * Shows a menu strip whose bar is built once from the item table, while the decisions about items
 * stay in the LogicaMenu the window owns. Opening a menu or choosing an item hands the item's id
 * to the logic, and atualizaItens then copies visibility, enabled states and captions back to the
 * actions. Showing and activating the window follow the same path, so a change in the logic's
 * state appears only after atualizaItens runs.
 */
#include "app/menu_fatura.h"

#include "app/atalhos_menu.h"

#include "print/layouts.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace krav {

namespace {

// Minimise and maximise only: the strip is left through "Sair".
constexpr Qt::WindowFlags BordaSemFechar =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint;

} // namespace

TelaMenu::TelaMenu(std::unique_ptr<LogicaMenu> logica, QWidget* parent)
    : QMainWindow(parent), logica_(std::move(logica)), fundo_(new QLabel(this)), relogio_(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(logica_->classe());
    setGeometry(0, 0, 800, 55);
    fundo_->setScaledContents(true);
    setCentralWidget(fundo_);
    relogio_->setInterval(1000);
    connect(relogio_, &QTimer::timeout, this, [this] {
        if (logica_->atualizaNivel())
            setWindowTitle(logica_->legenda());
    });
    // Set before any item can be chosen, so an item of kind Fecha closes this window instead of
    // running the empty default.
    logica_->servicos.fecha = [this] { close(); };
    constroiMenus();
    logica_->aoCriar();
    atualizaItens();
}

TelaMenu::~TelaMenu() = default;

void TelaMenu::constroiMenus()
{
    // A parent must stand before its children in the table: an id not yet in menus_ gives null,
    // and the child would land on the menu bar itself.
    for (const ItemMenu& i : logica_->itens()) {
        QMenu* pai = menus_.value(i.pai);
        const QString id = i.id;
        if (i.padrao == Padrao::SubMenu) {
            QMenu* m = pai ? pai->addMenu(i.legenda) : menuBar()->addMenu(i.legenda);
            menus_.insert(id, m);
            acoes_.insert(id, m->menuAction());
            connect(m, &QMenu::aboutToShow, this, [this, id] {
                logica_->aoAbrir(id);
                atualizaItens();
            });
            continue;
        }
        QAction* a = pai ? pai->addAction(i.legenda) : menuBar()->addAction(i.legenda);
        acoes_.insert(id, a);
        connect(a, &QAction::triggered, this, [this, id] {
            // The choice may close the strip, which WA_DeleteOnClose then destroys, so the pointer
            // is tested before this object is used again.
            QPointer<TelaMenu> vivo(this);
            logica_->escolhe(id);
            if (vivo)
                atualizaItens();
        });
    }
}

void TelaMenu::atualizaItens()
{
    for (auto it = acoes_.constBegin(); it != acoes_.constEnd(); ++it) {
        it.value()->setVisible(logica_->visivel(it.key()));
        it.value()->setEnabled(logica_->habilitado(it.key()));
    }
    // The Alt letters go to the items shown, none twice in one menu.
    const QHash<QString, QString> legendas =
        legendasComAtalho(logica_->itens(), [this](const QString& id) { return logica_->visivel(id); });
    for (auto it = acoes_.constBegin(); it != acoes_.constEnd(); ++it) {
        const QString legenda = legendas.value(it.key());
        if (it.value()->text() != legenda)
            it.value()->setText(legenda);
    }
    setWindowTitle(logica_->legenda());
}

void TelaMenu::mostraImagem(const QByteArray& dados)
{
    QPixmap imagem;
    if (dados.isEmpty() || !imagem.loadFromData(dados))
        fundo_->clear();
    else
        fundo_->setPixmap(imagem);
}

void TelaMenu::showEvent(QShowEvent* evento)
{
    QMainWindow::showEvent(evento);
    // Restoring a minimised window sends a spontaneous show event. Running aoMostrar for it would
    // zero the full strip's opening counts, and its menu password would be asked again.
    if (evento->spontaneous())
        return;
    // Comes first because, in the full strip, it loads the picture and sets the caption and clock
    // flag read below.
    logica_->aoMostrar();
    if (auto* fatura = dynamic_cast<LogicaMenuFatura*>(logica_.get()))
        mostraImagem(fatura->imagemFundo());
    atualizaItens();
    if (logica_->relogioNivel())
        relogio_->start();
    else
        relogio_->stop();
}

void TelaMenu::changeEvent(QEvent* evento)
{
    QMainWindow::changeEvent(evento);
    // ActivationChange also arrives when the window loses activation; only the gain counts.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow()) {
        logica_->aoAtivar();
        atualizaItens();
    }
}

void TelaMenu::closeEvent(QCloseEvent* evento)
{
    relogio_->stop();
    // Screens opened from the strip are closed before fechado() goes out. The strip still exists
    // then, as its deletion follows the close event.
    logica_->fechaTelas();
    evento->accept();
    emit fechado();
}

TFoMenuFatura::TFoMenuFatura(QWidget* parent) : TelaMenu(std::make_unique<LogicaMenuFatura>(), parent)
{
    setWindowFlags(BordaSemFechar);
    ConfiguraPosicaoForm(QStringLiteral("FoMenuFatura"), *this);
}

TFoMenuFatLojas::TFoMenuFatLojas(QWidget* parent) : TelaMenu(std::make_unique<LogicaMenuFatLojas>(), parent)
{
    setWindowFlags(BordaSemFechar);
}

TFoMenuFatRulbem::TFoMenuFatRulbem(QWidget* parent) : TelaMenu(std::make_unique<LogicaMenuFatRulbem>(), parent)
{
}

void registraFormulariosMenus(RegistroFormularios& registro)
{
    registro.registra(ClasseMenuFatura, [] { return new TFoMenuFatura; });
    registro.registra(ClasseMenuFatLojas, [] { return new TFoMenuFatLojas; });
    registro.registra(ClasseMenuFatRulbem, [] { return new TFoMenuFatRulbem; });
}

} // namespace krav
