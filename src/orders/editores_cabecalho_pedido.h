#pragma once
// The order header's editors: what entering or leaving each box does
// (seller password, nature of operation, financial expense, payment term,
// carrier, delivery address, the release of a blocked order and the
// entry into the "Pedido" tab). The window forwards its focus events here;
// the tests drive them without one.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace krav {

class MovPedidosLogica;
class TDMMovPed;

/// What the header editors ask of the window (boxes by objectName).
class TelaCabecalhoPedido {
public:
    virtual ~TelaCabecalhoPedido() = default;
    virtual void focaCaixa(const QString& nome) = 0;
    virtual void habilitaCaixa(const QString& nome, bool sim) = 0;
};

/// Records the calls ("foca X", "desabilita X", "habilita X").
class TelaCabecalhoPedidoSemJanela : public TelaCabecalhoPedido {
public:
    QStringList chamadas;
    void focaCaixa(const QString& nome) override { chamadas << QStringLiteral("foca ") + nome; }
    void habilitaCaixa(const QString& nome, bool sim) override
    {
        chamadas << (sim ? QStringLiteral("habilita ") : QStringLiteral("desabilita ")) + nome;
    }
};

/// The ten instalment-day boxes of the header, in order.
const QStringList& CaixasPrazosPedido();

class EditoresCabecalhoPedido {
public:
    EditoresCabecalhoPedido(MovPedidosLogica& logica, TDMMovPed& dm, TelaCabecalhoPedido& tela)
        : l_(logica), dm_(dm), tela_(tela)
    {
    }

    /// Entering the seller or driver box: false when password 103 was
    /// refused (the focus then goes to the carrier).
    bool VendedorEnter();
    /// Leaving the seller box: at inclusion an empty first commission takes
    /// the seller's.
    void VendedorExit();
    /// The picture beside the counter clerk.
    void LimpaBalconista();
    /// The type box: `tipo` as chosen; its first three letters are written.
    void TipoChange(const QString& tipo);
    /// Leaving the nature's code (`doCodigo`: its history is taken) or its
    /// complement or description (message only); false when not found.
    bool NaturezaExit(bool doCodigo);
    /// Leaving "% Desp.Financ".
    void DespFinancExit();
    /// A payment term chosen (`Vct_Codigo` written): its instalment days.
    void PrazoChange();
    void PrazoExit();
    /// The carrier search; `pesquisaTransportadora` gives the code chosen.
    std::function<std::optional<int>()> pesquisaTransportadora;
    bool TransportadoraClick();
    /// The delivery address: Delete clears it; any change clears the
    /// telephone. The text shown beside it ("Endereco; Numero").
    void EnderecoEntregaDelete();
    void EnderecoEntregaChange();
    QString TextoEnderecoEntrega();
    /// Entering the situation box: a blocked order ("5") released through
    /// password 192 on the installations that keep orders blocked; false
    /// when refused (the focus goes to "Cancelar").
    bool SituacaoEnter();
    /// The tab "Pedido" shown; false when the order was cancelled for want
    /// of a payment term.
    bool AbaPedidoShow();

private:
    MovPedidosLogica& l_;
    TDMMovPed& dm_;
    TelaCabecalhoPedido& tela_;
    QVariant enderecoVisto_;
};

} // namespace krav
