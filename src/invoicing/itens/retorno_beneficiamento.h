#pragma once
// The invoice window's "Beneficiamento" tab without a window: goods a
// client sent for processing go back on a return document whose items are
// taken from the open remittance balances (`BENEF` origin rows). The list
// holds the client's open origins; "Confirma" checks stock and the origin's
// balance under the origin's lock, then saves the item, its link and the
// lowered origin balance in the item save's one transaction.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class MovFaturaLogica;

/// One open remittance item of the list.
struct RemessaAberta {
    int filial = 0, oCodClifor = 0, oNumNota = 0, oTipoNota = 0, oNumItem = 0;
    QDate oDataEnt;
    Moeda saldo, saldo2;
    Moeda quantidade, precoUnit, quantidade2, largura;
    QString descrProd, unidPad, tamanho;
    int codDeposi = 0, codReduz = 0;
    QString nome1;
    QString chave; ///< number in 10 characters, item in 3
};

/// The list's `Chave`: the origin number left-aligned in 10 characters,
/// then the item number in 3.
QString chaveRemessa(int numNota, int numItem);

/// What to list: the client's open origins, or (installation 144's
/// product filter) every client's of one product, 0 meaning none chosen.
struct FiltroRemessas {
    int filial = 0;
    int cliente = 0;
    bool porProduto = false;
    int produto = 0;
};

/// The open remittance items (`Saldo` above 0), one bound read joined to
/// their origin item and product, by origin number (and client when
/// filtered by product).
std::vector<RemessaAberta> leRemessasAbertas(Banco& b, const FiltroRemessas& f);

/// A 30-character origin barcode read: number (1-6), type (7), client
/// (8-13), date as DDMMYYYY (14-21), item (22-24), 6 more digits. Empty
/// when the length, a digit or the date is wrong.
struct OrigemCodigoBarras {
    int numNota = 0, tipoNota = 0, cliente = 0, numItem = 0;
    QDate entrada;
    bool operator==(const OrigemCodigoBarras&) const = default;
};
std::optional<OrigemCodigoBarras> leCodigoBarrasOrigem(const QString& codigo);

class RetornoBeneficiamento {
public:
    explicit RetornoBeneficiamento(MovFaturaLogica& l);

    const std::vector<RemessaAberta>& remessas() const { return remessas_; }
    /// The list's current row, -1 for none.
    int atual() const { return atual_; }
    /// The description box.
    QString descricao;
    /// The product filter's box (installation 144) and its chosen product.
    bool filtroProduto = false;
    int produtoFiltro = 0;
    /// The window refreshes its list and boxes.
    std::function<void()> aoMudar;
    /// The window's "Quant" box of this tab takes the focus (installation
    /// 136's answer to a short stock); without it the item's quantity does.
    std::function<void()> focaQuantidade;

    /// Reads the list again for the document's client (or the filter).
    void abre();
    /// The tab shown: no row chosen (the hidden key emptied).
    void TabSheet7Show();
    /// The list's current row changed: the item in edit takes the row's
    /// balance and price, the description box its description.
    void DBEdit23Change(int linha);
    /// "Confirma". True when the item, its link and the origin's new
    /// balance were written.
    bool btnGravaBenefClick();
    /// "Produto" ticked or cleared.
    void CheckBox1Click(bool marcado);
    /// A product chosen in the product list.
    void DBLookupComboBox7CloseUp(int produto);
    /// Leaving the origin barcode box: the list on that origin item. False
    /// when the code was refused ("Codigo inválido.") or not found.
    bool Edit2Exit(const QString& codigo);

private:
    void mudou();

    MovFaturaLogica& l_;
    std::vector<RemessaAberta> remessas_;
    int atual_ = -1;
};

} // namespace krav
