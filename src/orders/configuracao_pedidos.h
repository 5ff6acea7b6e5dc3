#pragma once
// What the order screen sets up at its creation and at each show, without
// a window: the company parameters it reads, the default tab orders, the
// payment-term descriptions, the order types, the product search order and
// the controls each installation shows, hides or relabels (a table of
// named rules, applied in order).

#include "ui/ordem_tabulacao.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace krav {

class Banco;

/// The company parameters read once at creation, in this order.
struct ParametrosTelaPedidos {
    bool ExibeOpcoesComplexasFiltroPedido = false;
    bool SomaDescriProdDescriItemPedidoQuandoM3 = false;
    bool ObrigaSelecaoHistPedido = false;
    QString OrdemItensPesquisaPedidos;
};
ParametrosTelaPedidos LeParametrosTelaPedidos(Banco& b, int filial);

/// The default tab orders of the item editor and of the header, in the
/// files "CfgTabOrder_ItensPedido.ini" and "CfgTabOrder_CABPedido.ini".
OrdemTabulacao OrdemCamposItensPedido();
OrdemTabulacao OrdemCamposCabecalhoPedido();

/// The description of a payment term from its day counts: "00" when the
/// first is below 1, else the first; then "/" and every later one above 0.
QString DescricaoPrazo(const QList<int>& dias);
/// Every payment term of the branch without a description gets its own,
/// written in one transaction; returns how many were written.
int CompletaDescricoesPrazos(Banco& b, int filial);

/// The order types offered.
QStringList TiposPedido(int instalacao, bool compra, const QString& nomeFilial);

/// The product search order ("CODIGO", "NOME", "REFERENCIA"): the
/// installation's, then the parameter when it names one.
QString OrdemPesquisaProdutos(int instalacao, const QString& parametro);

/// The controls the installation rules set.
struct EstadoTelaPedidos {
    bool descricaoItemHabilitada = true;
    bool alteraDescricaoVisivel = false; ///< the "!" beside the description
    bool comissao1Habilitada = true;
    bool depositoHabilitado = true;
    bool faturarVisivel = false;
    bool formulaVisivel = false;
    bool embalagemVisivel = false;
    bool ferramentaVisivel = false;
    bool situacaoItemVisivel = false;
    bool lojaNoLugarDaCia = false;
    QString rotuloFormula = QStringLiteral("ST - Formula");
    QString rotuloEmbalagem = QStringLiteral("Embalagem");
    QString rotuloQuantidade2 = QStringLiteral("Quantidade 2");
    QString rotuloObservacao1 = QStringLiteral("Observação 1");
    QString rotuloObservacao2 = QStringLiteral("Observação 2");
    QString rotuloVendedor = QStringLiteral("Representante");
    QString rotuloBalconista = QStringLiteral("Balconista");
    QString rotuloComprasCliente = QStringLiteral("Compras do Cliente");
};

/// One named rule of the table: which installations, what it sets.
struct RegraTelaPedidos {
    const char* nome;
    bool (*vale)(int instalacao, bool compra, const QString& nomeFilial);
    void (*aplica)(EstadoTelaPedidos& e);
};
const std::vector<RegraTelaPedidos>& RegrasTelaPedidos();

/// The controls of the installation, the rules applied in order.
EstadoTelaPedidos EstadoTelaPedidosDe(int instalacao, bool compra, const QString& nomeFilial);

} // namespace krav
