#pragma once
// Gift cheques: each store keeps the cheques it sold in its own `CheqPres`;
// the redemption at the till lists the open cheques of every store of the
// installation and marks the chosen ones in the tables of the stores that
// sold them. Every chosen cheque is checked in its store before any is
// marked, and a mark takes only a cheque still open, so two tills taking
// one cheque cannot both have it.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace krav {

class Banco;

/// Declares `CheqPres`. Safe to call again.
void defineTabelaChequePresente();

struct ChequePresente {
    int codigo = 0;
    Moeda valor;
    QDate dataCompra;
    int notaCompra = 0;
    int lojaCompra = 0;
    QString observacao;
};

/// Opens store `loja`'s database; nothing when the installation has no
/// such store. By default the store directories of the installation.
using AbreLoja = std::function<std::unique_ptr<Banco>(int loja)>;
AbreLoja LojasDaInstalacao(int fatModNf);

/// The cheques not yet redeemed of the head office and stores 1 to 7, by
/// number (each store read with one query).
std::vector<ChequePresente> ChequesPresenteAbertos(const AbreLoja& abre);

/// "OK" of the redemption on the chosen cheques against the amount to
/// split: the message, or the cheques' value, their codes joined by "/"
/// (22 characters at most) and the excess left to split.
struct ResgateChequesPresente {
    Moeda valor;
    QString usados;
    Moeda excedente;
};
std::variant<QString, ResgateChequesPresente> ConfereChequesPresente(const std::vector<ChequePresente>& escolhidos,
                                                                     Moeda valorParcelar);

/// The redeeming sale.
struct VendaResgate {
    QDate entrada;
    int nota = 0;
    int loja = 0;
    int vendedor = 0;
};

/// Marks the chosen cheques as redeemed by `venda` in their selling
/// stores: every cheque is looked up first ("Cheque não existe na loja
/// NN", or taken by another sale: "Cheque presente NNN já foi trocado"),
/// and only then are the stores written, one transaction each; a cheque
/// already marked by this same sale counts as marked. The message of the
/// refusal, empty when all were marked. `marco` names the point after
/// each store (tests).
QString MarcaChequesPresente(const AbreLoja& abre, const std::vector<ChequePresente>& escolhidos, const VendaResgate& venda,
                             const std::function<void(const char*)>& marco = {});

} // namespace krav

namespace krav {

/// "Incluir" of the gift-cheque sale: the message that keeps the dialog
/// open ("Informe o valor do Cheque Presente!", or the number sold by
/// another sale: "Cheque presente já cadastrado!"), nothing when the cheque
/// may be sold by sale `nota`.
std::optional<QString> ConfereChequePresenteVendido(Banco& b, int codigo, Moeda valor, int nota);
/// The sold cheque's row, written with its item: `codigo` at `valor`, sold
/// by sale `nota` of `data` in store `loja`; the same sale selling the
/// number again replaces its row.
void GravaChequePresenteVendido(Banco& b, int codigo, Moeda valor, const QDate& data, int nota, int loja);
/// "Cheque Presente" on a gift-cheque item of `valor`: the number typed
/// and confirmed, nothing when the dialog was left.
std::optional<int> MostraCompraChequePresente(Banco& b, Moeda valor, const QDate& data, int nota);

struct DadosFechamentoCupom;

/// "Troca de Cheque Presente" on the sale being closed: the open cheques of
/// every store, the codes typed ("/" between them), "OK" checks them
/// against `valorParcelar`; the cheques' value and the write of their marks
/// (run before the sale's transaction), nothing when it was cancelled.
struct EscolhaChequesPresente {
    Moeda valor;
    std::function<void(Banco&)> marcas;
};
std::optional<EscolhaChequesPresente> MostraTrocaChequePresente(const DadosFechamentoCupom& d, Moeda valorParcelar);

} // namespace krav
