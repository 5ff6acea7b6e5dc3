#pragma once
// The tax code a coupon item carries on the fiscal printer, as a function of
// plain values: the model, how the branch taxes (by product or by deposit),
// the natures, the product, its base-rate and deposit rows, the default rate
// and the printer's rate tables. Each model's codes and search are one row
// of a table; the till's coupon differs from the invoice screen's in a few
// cells, which its own variant of the table states.
//
// The printer itself belongs to the point of sale; the invoice screen reaches
// it through `impressoraNota()`, which also hands over the rate tables read
// when coupon mode opened.

#include "core/moeda.h"

#include <QString>
#include <array>
#include <optional>

namespace krav {

/// The printer's rate tables as the coupon mode loaded them.
struct TabelasAliquotasCupom {
    struct Aliquota {
        double taxa = 0; ///< percent
        int iss = 0;     ///< 0 = ICMS, 1 = service tax (other marks: service for the till)
    };
    struct Codigo {
        QString codigo;  ///< the printer's code ("TA", "01", "FS")
        QString taxa;    ///< the rate as text ("1700" for 17 %; FS345: "17")
    };
    /// Entry k is the printer's rate number k + 1 (SCHALTER, BEMATECH, BEMAFI32).
    std::array<Aliquota, 16> aliquotas{};
    /// Code and rate text (DARUMA345, FS600, FS345, FS300).
    std::array<Codigo, 16> codigos{};
    /// Code and rate text (EPSON); "FS", "NS", "IS" mark the service entries.
    std::array<Codigo, 16> codigosEpson{};
};

/// Which screen registers the item.
enum class VarianteCupom { NotaFiscal, FrenteCaixa };

struct LinhaAliqBaseCupom {
    Moeda baseIcms;  ///< percent of the base; 0 = exempt
    Moeda aliqCupom; ///< rate printed; 99 = not taxed
};

struct LinhaDepositoCupom {
    QString substTrib, naoTrib;
    Moeda baseIcms, aliqCupom;
};

struct EntradaCodigoCupom {
    QString modelo;
    QString tipoTribut;          ///< "DP": by deposit
    QString icmsNatureza;        ///< "T": ICMS taxed
    QString issqnNaturezaItem;   ///< EPSON: "I" or empty = goods
    QString substTribProduto;    ///< "S": substitution
    QString nivel1Produto;       ///< "90": a service
    std::optional<LinhaAliqBaseCupom> aliqBase;  ///< of the product and the client's region
    std::optional<LinhaDepositoCupom> deposito;  ///< of the item's branch and deposit
    Moeda aliquotaPadrao;        ///< the ICMS rate the item tax engine applied
    Moeda percIssqn;             ///< the branch's `Perc_Issqn`
    VarianteCupom variante = VarianteCupom::NotaFiscal;
};

struct CodigoCupom {
    /// False: no code; `mensagem` says why and the item is refused.
    bool encontrado = true;
    /// The code to send; empty for a model that registers nothing. SCHALTER
    /// models: the slot number as text ("0".."15").
    QString codigo;
    int slot = -1;   ///< SCHALTER models: the slot number
    QString mensagem;
};

/// The item's tax code on the printer of `e.modelo`.
CodigoCupom CodigoTributacaoCupom(const EntradaCodigoCupom& e, const TabelasAliquotasCupom& tabelas);

/// True for a model whose items are registered while the sale is typed.
bool modeloRegistraItens(const QString& modelo);

/// The movement module's current item (the invoice screen's, or the till's
/// with its variant): its tax code on the station's printer (message shown
/// and false when there is none), kept for the item call.
bool CodigoTributacaoCupomItem(VarianteCupom variante = VarianteCupom::NotaFiscal);
/// The current item sent to the printer with that code, after the size rows
/// of it still waiting (each with its own quantity); the document's first
/// item opens the coupon. False when the printer refused one (shown): what
/// it took of the item is cancelled there and the item save stores nothing.
bool RegistraItemCupomAtual();

/// The coupon on the printer was closed or cancelled: the next item the
/// invoice screen sends opens a new one.
void CupomEncerrado();

/// The open item's places on the coupon (its size rows and itself) are
/// cancelled on the printer unless `confirma()` says the item's save went
/// through.
class ItemNaImpressora {
public:
    explicit ItemNaImpressora(bool ativo) : ativo_(ativo) {}
    ~ItemNaImpressora();
    ItemNaImpressora(const ItemNaImpressora&) = delete;
    ItemNaImpressora& operator=(const ItemNaImpressora&) = delete;
    void confirma();

private:
    bool ativo_;
};

} // namespace krav
