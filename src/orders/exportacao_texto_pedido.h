#pragma once
// "Arquivo" on the order list: the selected order as an 80-column text file
// (CR LF, Windows-1252, Brazilian numbers whatever the machine's locale),
// to be sent to the client or supplier. Nothing in the database changes.

#include <QString>
#include <QStringList>
#include <optional>

namespace krav {

class Banco;

/// "PD", "OR" (a sales quote, or a purchase quote of installations 95 and
/// 131), or "CP", then the number as six digits and ".TXT".
QString NomeArquivoPedidoTexto(bool compra, const QString& tipo, int numero, int instalacao);

/// One item as the export reads it.
struct ItemPedidoTexto {
    double quantidade = 0;  ///< Quantidade
    double preco = 0;       ///< Preco_Unit
    double pecas = 0;       ///< Qtd_Pecas
    double desconto = 0;    ///< Vlr_Descit
    QString tipoDesconto;   ///< Des_Pr_Vlr ("P": percentage)
    QString unidProduto;    ///< the product's Unid_Pad
    QString unidPreco;      ///< the item's UnidPreco
};
/// What the item line shows.
struct ValoresItemTexto {
    double quantidade = 0;
    double unitario = 0;
    double total = 0;
};
ValoresItemTexto ValoresItemPedidoTexto(int instalacao, const ItemPedidoTexto& item);

/// The order's key as the list row gives it.
struct ChavePedido {
    int filial = 0;
    QString sistema; ///< "1": purchase order
    int numero = 0;
    int cliente = 0;
};

/// The file's lines. Nothing when the header is missing. A missing product
/// ends the item lines; its message goes to `avisos`.
std::optional<QStringList> LinhasPedidoTexto(Banco& banco, const ChavePedido& chave, int instalacao,
                                             const QString& nomeFilial, QStringList* avisos = nullptr);

/// Writes the lines in Windows-1252, each ended by CR LF, to a temporary
/// file beside `caminho` renamed over it at the end: a failure leaves the
/// former file (or none) and answers the system's error text.
QString GravaLinhasPedidoTexto(const QString& caminho, const QStringList& linhas);

/// The command: "Pedido não existe" for a missing header (false, the list
/// is to be reopened), the save dialog in the station's folder (setting
/// "Pedidos" of section "Exportacao"), the lines and the file. True when
/// the header existed.
bool ExportaPedidoTexto(Banco& banco, const ChavePedido& chave, int instalacao, const QString& nomeFilial);

} // namespace krav
