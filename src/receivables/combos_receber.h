#pragma once
// Look-up lists of the receivable screens on plain combo boxes: the first
// item is empty (nothing chosen), the others carry their code.

#include "receivables/desdobramento_tela.h"

#include <QComboBox>
#include <optional>

namespace krav {

inline void preencheLista(QComboBox& c, const std::vector<ItemLista>& itens)
{
    c.clear();
    c.addItem(QString());
    for (const ItemLista& i : itens)
        c.addItem(i.texto, i.codigo);
}

inline void escolheNaLista(QComboBox& c, const std::optional<int>& codigo)
{
    const int i = codigo ? c.findData(*codigo) : -1;
    c.setCurrentIndex(i < 0 ? 0 : i);
}

inline std::optional<int> escolhidoNaLista(const QComboBox& c)
{
    const QVariant v = c.currentData();
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

} // namespace krav
