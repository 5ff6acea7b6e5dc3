#pragma once

#include "core/contexto.h"
// What the menu strips do, without a window: which items show and which are
// enabled, what choosing one does (report title, right and password, the
// document modes, then the screen through the form registry as its pattern
// says), and the strips' own steps when shown, activated and when a
// sub-menu opens. The window (menu_fatura.h) only mirrors this state.
//
// An item whose screen no area has registered yet stays in the menu,
// disabled; the enabled state is worked out at each look, so a screen
// registered later enables its item the next time the strip is refreshed.

#include "app/itens_menu.h"
#include "core/formularios.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QObject;
class QWidget;

namespace krav {

/// Services the strips use that live outside the menu; tests replace them.
struct ServicosMenu {
    std::function<bool(int codigo)> autorizaSenha;        ///< operation-password prompt
    std::function<bool(const QString& nome)> temPermissao; ///< named right
    std::function<void()> encerraPrograma;                ///< the right to the module refused
    /// The cash drawer of installation 150 before the till: driver 2 on
    /// port 1, then configured as 150 with a 3500 ms pulse. No drawer
    /// library exists on this platform, so by default it does nothing.
    std::function<void()> configuraGaveta;
    std::function<void()> fecha;                          ///< "Sair": the window closes
    ServicosMenu();
};

/// Pages of the invoice screen hidden by its set-up from the menu, and the
/// fewer hidden by the coupon preparation.
const QStringList& paginasOcultasFatura();
const QStringList& paginasOcultasCupom();

/// Shows the page "Lista" of the screen's page control, makes it active and
/// hides the named pages (pages are known by their captions, "&" ignored).
void mostraPaginaLista(QWidget& tela, const QStringList& ocultas);

/// The invoice screen set-up: page "Lista" alone among `ocultas`, caption,
/// label `Label1` and buttons `BotaoAlterar` / `BotaoExcluir`.
void preparaTelaFatura(QWidget& tela, const PreparoFatura& preparo, const QStringList& ocultas);

/// `Descricao` of every payment form (`FormaPgt`) in key order; empty when
/// the company has no such table. A database error is shown.
QStringList leFormasPagamento();

/// The branch's background picture (blob of the parameter
/// "ImagemPlanodeFundo"); empty when there is none or it cannot be read.
QByteArray leImagemPlanoDeFundo();

class LogicaMenu {
public:
    LogicaMenu(QString classe, const std::vector<ItemMenu>& itens, RegistroFormularios& registro);
    virtual ~LogicaMenu() = default;
    LogicaMenu(const LogicaMenu&) = delete;
    LogicaMenu& operator=(const LogicaMenu&) = delete;

    const QString& classe() const { return classe_; }
    const std::vector<ItemMenu>& itens() const { return itens_; }
    const ItemMenu* item(const QString& id) const;

    /// The screen class and pattern the item uses for the current installation.
    QString classeDoItem(const ItemMenu& i) const;
    Padrao padraoDoItem(const ItemMenu& i) const;

    /// Shown for the current installation.
    bool visivel(const QString& id) const;
    /// Enabled: not disabled for the installation, nor by the strip's own
    /// steps, and its screen (when it opens one) is registered.
    bool habilitado(const QString& id) const;
    /// Visible and enabled, and so is every sub-menu above it.
    bool disponivel(const QString& id) const;

    /// FormCreate, FormShow and FormActivate of the strip.
    virtual void aoCriar() {}
    virtual void aoMostrar() {}
    virtual void aoAtivar() {}
    /// A sub-menu opens: runs its action, if any.
    void aoAbrir(const QString& id);
    /// The user chose an item; nothing happens unless it is available.
    void escolhe(const QString& id);

    /// The caption the window shows.
    const QString& legenda() const { return legenda_; }
    /// Whether the caption follows the user level (the 1-second timer runs).
    bool relogioNivel() const { return relogioNivel_; }
    /// The timer's tick: when the level changed, the caption follows; true
    /// when it changed.
    bool atualizaNivel();

    /// Replaces the action behind a name (the fiscal-printer commands, the
    /// strips' sub-menu openings).
    void defineAcao(const QString& nome, std::function<void()> acao);

    ServicosMenu servicos;

    /// Closes the screens this strip opened that are still open: they
    /// belong to the branch the strip was opened for.
    void fechaTelas();

protected:
    /// Disables (or enables back) an item by the strip's own steps.
    void bloqueia(const QString& id, bool sim);
    /// Caption `base`; for installations that show the level, " - " and
    /// the level are added and the timer starts.
    void defineLegenda(const QString& base);
    /// The screen of `classe`: the live instance, else a new one through the
    /// registry; null when nobody registered it.
    QObject* telaCriada(const QString& classe);
    void abreModal(const QString& classe);

    RegistroFormularios& registro_;
    QHash<QString, std::function<void()>> acoes_;
    /// Set by a sub-menu's action run on choosing one of its items when the
    /// item must not go on (the action has said why).
    bool escolhaRecusada_ = false;

private:
    void abreTela(const ItemMenu& i);
    bool passaGuardas(const ItemMenu& i);

    QString classe_;
    std::vector<ItemMenu> itens_;
    QList<QPointer<QObject>> telas_;
    QHash<QString, int> indice_;
    QSet<QString> bloqueados_;
    QString legenda_ = QStringLiteral("Menu do Faturamento");
    QString legendaSalva_;
    QString nivelMostrado_;
    bool relogioNivel_ = false;
};

/// The full strip `TFoMenuFatura`.
class LogicaMenuFatura : public LogicaMenu {
public:
    explicit LogicaMenuFatura(RegistroFormularios& registro = formularios());
    void aoCriar() override;
    void aoMostrar() override;
    void aoAtivar() override;

    /// Picture read at the last show (empty: none).
    const QByteArray& imagemFundo() const { return imagemFundo_; }
    /// Parameter "TempoLogoff", read at creation, for the new-invoice dialog.
    const QString& textoTempoLogoff() const { return contexto().TextoTempoLogoff; }
    /// Parameter "ImprimirObsEnderecoEntregaSelPedido", read at each show.
    bool imprimeObsEnderecoEntrega() const { return contexto().ImprimeObsEnderecoEntrega; }

private:
    void guardaMenu(const QString& menu, int& aberturas);
    void preparaCupom();

    QByteArray imagemFundo_;
    int aberturasConsulta_ = 0;
    int aberturasRelatorios_ = 0;
    bool erroModeloMostrado_ = false;
};

/// The store strip `TFoMenuFatLojas`.
class LogicaMenuFatLojas : public LogicaMenu {
public:
    explicit LogicaMenuFatLojas(RegistroFormularios& registro = formularios());
    void aoMostrar() override;
    void aoAtivar() override;
};

/// The reduced strip `TFoMenuFatRulbem`: no show or activation steps.
class LogicaMenuFatRulbem : public LogicaMenu {
public:
    explicit LogicaMenuFatRulbem(RegistroFormularios& registro = formularios());
};

} // namespace krav
