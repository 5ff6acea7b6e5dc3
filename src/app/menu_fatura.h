#pragma once
// The menu strip window: a thin window whose menu bar mirrors one item
// table (itens_menu.h) run by one LogicaMenu (menu_logica.h), with the
// branch's background picture below the bar. One frame, three strips: the
// full invoicing menu, the store menu and the reduced menu.
//
// The branch choice places the strip, shows it and waits for fechado();
// the strip frees itself when closed, which clears its form variable in the
// registry, so the next branch confirmation builds a new one.

#include "app/menu_logica.h"

#include <QHash>
#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace krav {

class TelaMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit TelaMenu(std::unique_ptr<LogicaMenu> logica, QWidget* parent = nullptr);
    ~TelaMenu() override;

    LogicaMenu& logica() { return *logica_; }
    /// The action of an item (for a sub-menu, its menu action).
    QAction* acao(const QString& id) const { return acoes_.value(id); }
    QMenu* menu(const QString& id) const { return menus_.value(id); }

    /// Mirrors the logic's visibility, enabled states and caption.
    void atualizaItens();

signals:
    /// The strip closed: the branch choice shows itself again.
    void fechado();

protected:
    void showEvent(QShowEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    void constroiMenus();
    void mostraImagem(const QByteArray& dados);

    std::unique_ptr<LogicaMenu> logica_;
    QHash<QString, QAction*> acoes_;
    QHash<QString, QMenu*> menus_;
    QLabel* fundo_;
    QTimer* relogio_;
};

/// Full invoicing strip (unit uMenuFatura).
class TFoMenuFatura : public TelaMenu {
    Q_OBJECT
public:
    explicit TFoMenuFatura(QWidget* parent = nullptr);
};

/// Store strip (unit uMenuFatLojas).
class TFoMenuFatLojas : public TelaMenu {
    Q_OBJECT
public:
    explicit TFoMenuFatLojas(QWidget* parent = nullptr);
};

/// Reduced strip (unit uMenuFatRulbem).
class TFoMenuFatRulbem : public TelaMenu {
    Q_OBJECT
public:
    explicit TFoMenuFatRulbem(QWidget* parent = nullptr);
};

/// Registers the three strips under their class names.
void registraFormulariosMenus(RegistroFormularios& registro = formularios());

} // namespace krav
