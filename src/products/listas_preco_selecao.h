#pragma once
// The price lists printed from products picked in a list: the list is
// narrowed by classification levels, a supplier (the product's level-5 code)
// and a few ticks, read by one query whose conditions are added only when
// they apply, every value bound.

#include <QList>
#include <QPair>
#include <QString>
#include <array>

namespace krav {

class Banco;

struct FiltroSelecao {
    std::array<QString, 5> nivel;  ///< levels 1..4 at [1]..[4]; "" not chosen
    int fornecedor = 0;            ///< "Selecionar": its code; 0: "Todos"
    bool somenteAtivos = false;
    bool porCodigo = false;        ///< "Exibir p/código"
    bool comNome = false;          ///< only products with a name (installations 150, 160)
};

/// The list's items: code and "%6.6d - Nome1".
QList<QPair<int, QString>> produtosParaSelecao(Banco& b, int filial, const FiltroSelecao& f);

/// The branch's suppliers within its supplier code range, by name.
QList<QPair<int, QString>> fornecedoresDaFilial(Banco& b, int filial);

} // namespace krav
