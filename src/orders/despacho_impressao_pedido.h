#pragma once
// The one place an order is printed: the order and what its prints read
// positioned, then the installation's print from two tables (sales orders,
// purchase orders) over the named print entries of impressao_pedido.h,
// then the accompanying documents in their order, and the situation "0"
// turned into "1" under the header's lock once something printed.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace krav {

class MovPedidosLogica;
class TDMMovPed;

/// One row of the dispatch tables.
struct ImpressaoDaInstalacao {
    enum class Forma {
        Entrada,         ///< the named print entry
        PerguntaGrafico, ///< "Imprimir modelo grafico": Yes `entrada`, No `alternativa`
        Vale,            ///< order type "VAL": `entrada`, else `alternativa`
        Dialogo,         ///< a purchase-order dialog (`entrada` is its class)
    };
    QList<int> instalacoes;
    Forma forma = Forma::Entrada;
    QString entrada;
    QString alternativa;
};
const std::vector<ImpressaoDaInstalacao>& ImpressoesVendaPorInstalacao();
const std::vector<ImpressaoDaInstalacao>& ImpressoesCompraPorInstalacao();
/// The row of an installation; null: nothing printed (sales) or the
/// generic purchase dialog (purchases).
const ImpressaoDaInstalacao* ImpressaoDe(const std::vector<ImpressaoDaInstalacao>& tabela, int instalacao);

/// What a purchase-order print dialog is opened with.
struct DialogoOrdemCompra {
    QString classe;  ///< "TfoEmitePedCompr", "TfoEmitePedComprRulbem", "TfoEmitePedComprVJWP"
    QString titulo;  ///< "Emite Ord.Compra", "Emite Pedido", "Emite Pedido Interno"
    QDate emissao;
    int pedido = 0;  ///< first and last order
    QString ordem = QStringLiteral("Codigo");
    bool modoTexto = true;
    int linhas = 33;
    QString modelo;  ///< the model entry, when set
    int tag = 0;
};

class DespachoImpressaoPedido {
public:
    DespachoImpressaoPedido(MovPedidosLogica& logica, TDMMovPed& dm);

    /// A purchase-order dialog shown modally; true when it printed.
    std::function<bool(const DialogoOrdemCompra&)> dialogoCompra;
    /// A form of the accompanying documents (labels, proforma, production
    /// orders), modal or not, with its tag.
    std::function<void(const QString& classe, bool modal, int tag)> abreFormulario;
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

    /// Prints the order: with `reposicionar` the list's order, else the
    /// header already positioned.
    void ImprimePedido(bool reposicionar);

private:
    MovPedidosLogica& l_;
    TDMMovPed& dm_;
    bool roda(const ImpressaoDaInstalacao* linha, const QString& tipo);
    void marcaImpresso();
};

} // namespace krav
