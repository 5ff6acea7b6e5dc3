#pragma once
// The rest of the product screen, free of widgets: the observation lines,
// the supplier observations row of installation 95, the "Entradas" tab,
// the additional-information panel of the list and the consultations the
// screen opens for the current product.

#include "core/moeda.h"
#include "products/regioes_tamanhos.h"
#include "products/saldo_estoque.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace krav {

class Banco;

// ---- observation lines ----------------------------------------------------------

/// The product's next observation line number: the last one plus 1.
int proximaSequenciaObservacao(Banco& b, int filial, int codReduz);

/// The "Observações" tab: lines appended and edited in the panel, posted by
/// its "Gravar".
class ObservacoesProduto : public AbaDetalheProduto {
public:
    ObservacoesProduto(DataSet& produto, Banco* banco = nullptr);
    void TabSheet10Show() { cancela(); }
    bool Button2Click(); ///< "Incluir"
    bool Button3Click() { return altera(); }
    bool Button4Click(); ///< "Excluir"
    bool Button5Click(); ///< "Gravar"
    void Button6Click() { cancela(); }
};

/// The product's supplier observations row, inserted when missing; the
/// dialog edits it.
void garanteObservacoesFornecedor(Banco& b, int filial, int codReduz);

// ---- entries --------------------------------------------------------------------

/// One purchase entry of the "Entradas" list.
struct EntradaProduto {
    int codClifor = 0;
    QString nome;
    int numNota = 0;
    QDate dtEntrada;
    Moeda quantidade, custo, preco;
};
/// "Desde" at opening: 30 days back (180 for some installations).
QDate desdeEntradas(int fatModNf, const QDate& hoje);
/// Every entry of the product from `desde` to `hoje`, newest first, under
/// a header of stock history 1; one keyed query.
std::vector<EntradaProduto> entradasProduto(Banco& b, int filial, int codReduz, const QDate& desde, const QDate& hoje);

// ---- the additional-information panel ---------------------------------------------

struct InformacoesAdicionais {
    Moeda estqFisico, saldoPedAberto, estqMinimo, estqPtoEncomenda, precoEntrada, ultCusto;
};
/// The stored balance of the current branch's month, product, no size and
/// deposit 1 when it needs no rebuild: the row exists, the previous month's
/// row and the month's items give the same figures, and no later month has
/// a row (a rebuild would carry on into it). Reads only.
std::optional<SaldoMes> saldoDoMesEmDia(Banco& b, const QString& anoMes, int codReduz);
/// Open sales-order balances, this month's balance (deposit 1 recomputed
/// first when it is not up to date) and the record's figures.
InformacoesAdicionais informacoesAdicionais(Banco& b, DataSet& produto, const QDate& hoje);

// ---- consultations ----------------------------------------------------------------

/// The stock card the registry opens for the installation.
QString fichaEstoqueDoProduto(int fatModNf);

} // namespace krav
