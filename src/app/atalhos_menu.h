#pragma once
// The Alt letters of the menu strips, given from the item tables: within
// one menu (the bar, or one sub-menu) no two shown items share a letter.

#include "app/itens_menu.h"
#include "print/letras_alt.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace krav {

/// Each item's caption (by id) with its Alt letter marked by "&". In each
/// menu the items `mostrado` lets through (all, when empty) take, in the
/// table's order, the first letter of one of their words that no earlier
/// item of that menu took; those left take any other letter or digit of
/// their caption, moving another item to a letter of its own left free
/// where theirs are all taken (`letrasDasLegendas`). Only the letters A-Z
/// and digits are given; a "&" of a caption stays one.
QHash<QString, QString> legendasComAtalho(const std::vector<ItemMenu>& itens,
                                          const std::function<bool(const QString& id)>& mostrado = {});

} // namespace krav
