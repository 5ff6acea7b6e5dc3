#pragma once
// The order prints the order screen reaches: one table of named entry
// points (text and graphic order prints, report forms by class and method)
// that the order-print area fills when its layouts are built; an entry
// nobody filled prints nothing. Each print works on the order positioned
// in the shared order datasets and is called without arguments.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace krav {

struct ImpressoesPedido {
    /// Entry point name ("ImprimePedidoModelo5", "TFoQREmitePedidoTovime.OrTovime", ...) -> print.
    QHash<QString, std::function<void()>> entradas;
    /// The print dispatcher of the order save (empty until it is built).
    std::function<void()> despacho;
    /// Flags the prints leave for the dispatcher.
    bool PedidoFoiImpresso = false;
    bool PedidoExibidoNoVideo = false;
};

/// The process's table.
ImpressoesPedido& impressoesPedido();

/// Every entry point name the order screen may call, in one list.
const QStringList& NomesImpressoesPedido();

/// Runs the named print; false when no print is registered under it.
bool ChamaImpressaoPedido(const QString& nome);

/// Prints the positioned order through the dispatcher, when there is one.
void ImprimePedido();

/// The report forms the order screen creates at its creation for an
/// installation (through the form registry) and closes with it.
QStringList FormulariosImpressaoPedido(int instalacao);

/// The label dialog of the list's pop-up "Imprimir Rótulos".
inline const QString FormularioRotulosPedido = QStringLiteral("TfoEmiteRotuloGunrivas");

} // namespace krav
