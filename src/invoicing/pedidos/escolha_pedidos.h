#pragma once
// The open-order picker of the invoice ("Pedidos do Cliente"): its state and
// handlers, without a window. The client's orders, an order's open lines and
// a line's size rows are read only for the client (pedidos_abertos.h); the
// size grid's totals follow every edit. "Pedido", "Item" and "Grade" hand
// one pass at a time to the transfer (`transfere`), then the picker goes
// back to the order list.

#include "core/moeda.h"
#include "invoicing/pedidos/pedidos_abertos.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace krav {

class Banco;

/// A row of one of the picker's lists, by upper-case column name.
using LinhaPedido = QVariantMap;

/// The rows a statement gives, column names in upper case (the engines
/// spell unquoted names differently).
std::vector<LinhaPedido> leLinhasPedido(Banco& b, const ConsultaPedidos& c);

/// One pass of the transfer, as the picker hands it over.
struct PassagemPedido {
    QString modo;                   ///< "PEDIDO", "ITEM" or "GRADE"
    LinhaPedido pedido;             ///< the order header's row
    std::vector<LinhaPedido> linhas; ///< the open lines, in the list's order
    GradePedido grade;              ///< mode "GRADE": sizes and quantities typed
    Moeda totalGrade;
    QString descricao;              ///< the description box; empty keeps each line's own
    bool itensEscolhidos = false;
    bool usarCfopItensPedido = false;
    bool gravaVendedor = false;     ///< the first order of this opening: its seller goes to the header
    Moeda desconto;                 ///< discount typed for the whole transfer (installation 8)
    QString tipoDesconto;           ///< "Percentual" or "Valor"
    Moeda preco;                    ///< price typed for the line (installation 8)
};

class EscolhaPedidosLogica {
public:
    explicit EscolhaPedidosLogica(Banco& b);

    // ---- state ------------------------------------------------------------------
    QString ModoTransferencia = QStringLiteral("PEDIDO");
    int OrdemLista = 1;
    Moeda TotalGrade;
    int VendedorPedido = 0;
    bool ItensEscolhidos = false;
    bool UsarCfopItensPedido = false;
    int LinhasGrade = 0;
    int CondicaoPagamentoPedido = 0; ///< set on closing: the order's payment term
    int TransportadoraPedido = 0;    ///< set on closing: the order's carrier

    /// The labour editor's picker ("Mao de Obra do Cliente"): lines with a
    /// negative balance listed too, one seller per opening everywhere,
    /// whole quantities in the size grid, no per-installation rules of the
    /// goods picker.
    bool maoDeObra = false;

    int codClifor = 0;               ///< the invoice header's client
    bool mostrarTodos = false;       ///< "Mostrar todos"
    QDate dataEmissao;               ///< the date box; null when blank
    QString nomeProduto;             ///< `edNomeProd`, 45 characters at most
    Moeda desconto;                  ///< `Valor1`
    QString tipoDesconto = QStringLiteral("Percentual");
    Moeda preco;                     ///< `Valor2`

    std::vector<LinhaPedido> pedidos, linhas, tamanhos;
    int pedidoAtual = -1, linhaAtual = -1, tamanhoAtual = -1;
    GradePedido grade;
    QString textoQuantidade = QStringLiteral("0"), textoValor = QStringLiteral("0,00");

    bool pedidosVisiveis = true, linhasVisiveis = false, painelGrade = false;
    bool itemHabilitado = false, gradeHabilitada = false;

    /// What a pass is handed to; nothing is transferred while unset.
    std::function<void(const PassagemPedido&)> transfere;

    // ---- what the installation shows ----------------------------------------------
    bool precoVisivel() const;        ///< price box and discount panel
    bool mostrarTodosVisivel() const;
    bool nomeProdutoHabilitado() const;

    // ---- handlers -------------------------------------------------------------------
    void FormShow(int cliente);
    void AbreListaPedidos();
    void DBGrid1Enter();
    void DBGrid1DblClick();
    void DBGrid2DblClick();
    void btnCopiarGradeClick();
    void btnCopiaItemClick();
    /// A quantity typed in the size grid; the totals follow.
    void editaGrade(int linha, const QString& quantidade);
    void btnPedidoClick();
    /// "Item" with the rows chosen in the line grid.
    void btnItemClick(const QList<int>& escolhidas);
    void btnGradeClick();
    void btnFecharClick();
    void Edit3Enter();
    void Edit4Enter();
    /// Moves to the order of exactly this number; false when there is none.
    bool Edit3Change(const QString& texto);
    /// Moves to the first order whose client order number starts with the text.
    bool Edit4Change(const QString& texto);
    /// The popup of the order grid: the current order's first observation.
    void mostraObservacaoPedido();
    /// Makes a line current (the price shown follows it).
    void vaiParaLinha(int linha);

    const LinhaPedido* pedido() const;
    const LinhaPedido* linha() const;

private:
    QString saldoNaGrade(const LinhaPedido& tamanho) const;
    void abreLinhas();
    void abreTamanhos();
    void recalculaTotais();
    PassagemPedido passagem(const QString& modo, std::vector<LinhaPedido> linhasDaPassagem);
    /// The seller rule, then the pass; false when the seller was refused.
    bool executa(PassagemPedido p);
    void voltaALista(bool manterLinhas);

    Banco& b_;
};

} // namespace krav
