#pragma once
// Taking back what a till sale recorded: one item ("F8 - Cancelar Item"),
// on the fiscal printer first and in the tables only once the printer took
// it; or the whole sale (its receivables and their settlements, the card
// forecasts, the cheques, the items with their stock, the service orders
// they came from, the number it took, the labour companion and the header)
// in one transaction after every record lock, the open coupon cancelled on
// the printer after the commit.
//
// Every statement binds its values; each is recorded in the till's query
// trace (`NomeComponenteConsulta`, `NomeConsulta`, `SqlConsulta`) before it
// runs.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace krav {

struct BibliotecasEcf;
class BibliotecaSweda;
class ItensFrenteCaixa;
class TelaItensCaixa;

/// The sale the item screen works on.
struct VendaCaixa {
    int filial = 0, numNota = 0, tipoNota = 1, codClifor = 0;
    QDate entrada;
};

/// Sends a SWEDA command and reads its reply (after a second, through the
/// remote library, on a terminal server): 0 when taken, else the library's
/// return, or -1 for a refusing reply.
int EnviaComandoSweda(BibliotecaSweda& s, const QString& comando);

/// Cancels the coupon's item `numero` on the printer of `modelo`:
/// SCHALTER2 and SCHALTER30 with the observation, BEMATECH command 31,
/// SWEDA command 04, the Daruma, BEMAFI32/MP2100 and EPSON calls. False
/// when the printer refused: the refusal is shown ("Ocorreu erro no
/// Cancelamento do item", EPSON its state) and, for BEMATECH and SWEDA,
/// `OperacaoLiberada` is cleared. Models without items answer true.
bool CancelaItemCaixaEcf(const QString& modelo, BibliotecasEcf& b, int numero, const QString& observacao);

/// Cancels the coupon open on the printer of `modelo` (the sale's
/// cancel): SCHALTER `ecfCancVenda`, BEMATECH command 14, SWEDA command 05
/// (a refusal shown with its code), the others the layer's cancel of the
/// open coupon. False when refused.
bool CancelaCupomVendaEcf(const QString& modelo, BibliotecasEcf& b);

enum class ItemCancelado {
    Ausente,   ///< no item of that number
    ItemDeOs,  ///< billed from a service order: refused
    Recusado,  ///< the printer refused, a lock was given up or a write failed: nothing changed
    Cancelado,
};

/// Cancels item `numero` of the sale: outside the coupon the row goes and
/// the later items close the gap; on the coupon (printer first) the row
/// stays with its bases at zero for the finish to drop. The processing
/// links of installations 99 and 179 give their quantity back, and where
/// the branch blocks negative stock the item's balance is rebuilt, in the
/// same transaction.
ItemCancelado CancelaItemVenda(const VendaCaixa& venda, int numero, const QString& observacao,
                               const std::function<void(const char*)>& marco = {});

/// "Cancelamento do Item": the item number (digits only) and an
/// observation; nothing when cancelled.
std::optional<std::pair<int, QString>> MostraCancelamentoItem();

/// F8 on the item screen: the dialog, the cancel, then the next empty line
/// and the focus in the reference. `dialogo` defaults to the program's.
void BtnCancelarItemClick(ItensFrenteCaixa& itens, TelaItensCaixa& tela,
                          const std::function<std::optional<std::pair<int, QString>>()>& dialogo = {});

/// Undoes the sale. False when nothing was changed (a lock given up, a
/// failed write: shown). On the coupon with a total, the open coupon is
/// then cancelled on the printer; a refusal there is shown and left to the
/// next closing of open documents. `marco` names the points of the write.
bool CancelaVendaCaixa(const VendaCaixa& venda, const std::function<void(const char*)>& marco = {});

} // namespace krav
