#pragma once
// The product movement query: document items of the current branch with
// their header, client, product and stock history, filtered by dates,
// histories, products, clients, references, brand and classification
// levels, with the totals of quantity and value.
//
// Every typed value is a bound parameter. Code lists go into work tables
// of the connection that the query joins (data/lista_codigos.h), so any
// length passes. The totals are one aggregate over the same conditions,
// never a second walk over the rows.

#include "core/moeda.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>

namespace krav {

class Banco;

/// The filters as typed on the screen.
struct FiltroMovProduto {
    QString dataInicial; ///< "dd/mm/yyyy"; blank or the empty mask: none
    QString dataFinal;
    QString historicos; ///< comma-separated codes
    QString produtos;
    QString clientes;
    QString referencia;
    QString referenciaFornec;
    QString marca;
    std::array<QString, 5> niveis; ///< levels 1 to 5: 2, 3, 4, 3 and 6 digits; all zeros: none
};

/// The result columns: field, grid title.
struct ColunaMovProduto {
    const char* campo;
    const char* titulo;
};
const std::vector<ColunaMovProduto>& colunasMovProduto();

struct TotaisMovProduto {
    Moeda quantidade;
    Moeda valor;
    /// "Quantidade : 1.234,50" and "Valor : R$ 99,00".
    QString textoQuantidade() const;
    QString textoValor() const;
};

class ConsultaMovProduto {
public:
    explicit ConsultaMovProduto(Banco& b) : b_(b) {}

    /// Checks the filters and prepares the statement (filling the code
    /// lists' work tables). The message of the first bad filter, or nothing.
    std::optional<QString> prepara(const FiltroMovProduto& f, int filial);

    /// The rows' statement (named parameters, see valores()) ordered by the
    /// column `ordem` (a field of colunasMovProduto; "Calc_TOTALITEM" sorts
    /// by its expression; anything else by the entry date).
    QString sqlLinhas(const QString& ordem) const;
    /// Parameter name -> value of the prepared statement.
    const std::vector<std::pair<QString, QVariant>>& parametros() const { return parametros_; }

    TotaisMovProduto totais();

private:
    QString sqlDe() const;
    Banco& b_;
    QString de_;
    QStringList condicoes_;
    std::vector<std::pair<QString, QVariant>> parametros_;
};

} // namespace krav
