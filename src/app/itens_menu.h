#pragma once
// The menu strips as data: one row per item with its caption, its place in
// the tree, how its screen opens, the modes it sets, the password and right
// that guard it, the installations that see it and the report title it
// leaves for the print engine. The three strips (full, store, reduced) are
// three tables over the same row type; LogicaMenu runs them.

#include "app/instalacoes_menu.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace krav {

/// How choosing an item opens its screen.
enum class Padrao {
    Nenhum,     ///< no screen: nothing happens beyond the item's password
    SubMenu,    ///< holds items; may run an action when it opens
    Abre,       ///< create when the form variable is empty, show, bring forward
    Modal,      ///< the same, shown modally
    NovoModal,  ///< a new instance at each choice, shown modally
    Novo,       ///< a new instance at each choice, shown non-modally
    Fatura,     ///< the invoice screen set up on its page "Lista" and shown
    Acao,       ///< a named action of the strip (fiscal-printer commands)
    Fecha,      ///< closes the strip
};

/// When an item sets `TituloMenuRelatorio`, relative to its password: a
/// refused password still leaves a title set before it.
enum class Titulo { Nenhum, AntesDaSenha, DepoisDaSenha };

/// A screen that replaces the item's own for some installations.
struct VarianteTela {
    ListaInstalacoes instalacoes;
    QString classe;
    Padrao padrao = Padrao::Abre;
};

/// What the invoice screen set-up puts on `TfoMovFatura`.
struct PreparoFatura {
    QString legenda;                            ///< the screen's caption
    QString rotulo = QStringLiteral("Nota Fiscal");  ///< its label `Label1`
    bool alterar = true;                        ///< button "Alterar"
    bool excluir = true;                        ///< button "Excluir"
};

struct ItemMenu {
    QString id;       ///< captions from the bar down, joined by ">"
    QString pai;      ///< id of the sub-menu holding it; empty on the bar
    QString legenda;  ///< caption
    Padrao padrao = Padrao::Nenhum;
    QString classe;   ///< form class of the screen opened
    std::vector<VarianteTela> variantes;

    std::optional<QString> modo;     ///< ModoFaturamento set before opening
    std::optional<QString> subModo;  ///< SubModoFaturamento set before opening

    int senha = -1;                  ///< operation-password prompt; -1 none
    ListaInstalacoes senhaSomente;   ///< the prompt only for these; empty: always
    QString direito;                 ///< named right (launcher starts only)
    bool senhaAntesDoDireito = false;
    Titulo titulo = Titulo::Nenhum;
    QString legendaTitulo;           ///< caption the title is made of, when not the item's

    ListaInstalacoes visivelSomente; ///< empty: every installation
    ListaInstalacoes ocultoEm;
    ListaInstalacoes desabilitadoEm;
    /// Id of the menu whose opening may disable it (installation guard).
    QString guardadoPor;

    QStringList criaAntes;           ///< created when missing, not shown
    bool operadorCaixa = false;      ///< till operator dialog first (some installations)
    bool gaveta = false;             ///< cash drawer set-up first (some installations)
    PreparoFatura fatura;            ///< for Padrao::Fatura
    QStringList paginasOcultas;      ///< for Abre: pages hidden, "Lista" shown and active
    QVariantMap propriedades;        ///< set on the screen before it shows
    QString acao;                    ///< for Acao, and for SubMenu on opening
    /// A sub-menu's action that may show messages or open screens runs when
    /// one of its items is chosen (the menus are closed by then), not while
    /// the sub-menu is popping up.
    bool acaoNaEscolha = false;

    // Fluent set-up of the tables.
    ItemMenu& abre(const QString& c) { padrao = Padrao::Abre; classe = c; return *this; }
    ItemMenu& modal(const QString& c) { padrao = Padrao::Modal; classe = c; return *this; }
    ItemMenu& novoModal(const QString& c) { padrao = Padrao::NovoModal; classe = c; return *this; }
    ItemMenu& novo(const QString& c) { padrao = Padrao::Novo; classe = c; return *this; }
    ItemMenu& comFatura(const PreparoFatura& p) { padrao = Padrao::Fatura; classe = QStringLiteral("TfoMovFatura"); fatura = p; return *this; }
    ItemMenu& comAcao(const QString& a) { if (padrao != Padrao::SubMenu) padrao = Padrao::Acao; acao = a; return *this; }
    ItemMenu& naEscolha() { acaoNaEscolha = true; return *this; }
    ItemMenu& fecha() { padrao = Padrao::Fecha; return *this; }
    ItemMenu& variante(const ListaInstalacoes& l, const QString& c, Padrao p = Padrao::Abre) { variantes.push_back({l, c, p}); return *this; }
    ItemMenu& modos(const std::optional<QString>& m, const std::optional<QString>& s) { modo = m; subModo = s; return *this; }
    ItemMenu& comSenha(int n, const ListaInstalacoes& somente = {}) { senha = n; senhaSomente = somente; return *this; }
    ItemMenu& comDireito(const QString& d) { direito = d; return *this; }
    ItemMenu& relatorio(Titulo t = Titulo::AntesDaSenha, const QString& de = QString()) { titulo = t; legendaTitulo = de; return *this; }
    ItemMenu& so(const ListaInstalacoes& l) { visivelSomente = l; return *this; }
    ItemMenu& ocultaEm(const ListaInstalacoes& l) { ocultoEm = l; return *this; }
    ItemMenu& desabilitaEm(const ListaInstalacoes& l) { desabilitadoEm = l; return *this; }
    ItemMenu& guardado(const QString& menu) { guardadoPor = menu; return *this; }
    ItemMenu& cria(const QStringList& c) { criaAntes = c; return *this; }
};

/// An item under the sub-menu `pai` (empty: on the menu bar).
ItemMenu item(const QString& pai, const QString& legenda);
/// A sub-menu under `pai`.
ItemMenu subMenu(const QString& pai, const QString& legenda);

/// The full strip `TFoMenuFatura`, the store strip `TFoMenuFatLojas` and
/// the reduced strip `TFoMenuFatRulbem`, in menu order.
const std::vector<ItemMenu>& itensMenuFatura();
const std::vector<ItemMenu>& itensMenuFatLojas();
const std::vector<ItemMenu>& itensMenuFatRulbem();

/// "(" + caption in upper case without the accelerator "&" + ")".
QString tituloRelatorio(const QString& legenda);

} // namespace krav
