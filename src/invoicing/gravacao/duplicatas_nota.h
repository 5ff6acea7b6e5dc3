#pragma once
// A document's receivables when it is saved again: the old ones removed
// (checked while the save asks its questions, deleted in its
// transaction), the amount the payment-term split receives, and the old
// instalments rescaled to a new amount for the split with settlement.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;

/// The receivables of one document: branch, system ("0" receivables, "1"
/// payables), the client that holds them (a CIF transport document's
/// sender), the document's number and entry date.
struct DocumentoDuplicatas {
    int filial = 0;
    QString sistema;
    int cliente = 0;
    int numNota = 0;
    QDate entrada;
};

/// The check half of the removal: the document's receivables, every one
/// of them, in due-date order. None after a refusal, its messages shown:
/// a settled receivable ("Duplicata ja baixada", then "IMPOSSIVEL EXCLUIR
/// NOTA COM DUPLICATA BAIXADA") or a read error. Only receivables of that
/// entry date count: another document of the client with the same number
/// keeps its own.
std::optional<QStringList> VerificaExcluiDuplicatasNota(Banco& b, const DocumentoDuplicatas& d);

/// The delete half, inside the caller's transaction: the receivables and
/// their due-date key copies.
void ExcluiDuplicatasNota(Banco& b, const DocumentoDuplicatas& d, const QStringList& duplicatas);

/// What the amount handed to the split is made of.
struct ValorDuplicatas {
    Moeda valorNota;          ///< `ValorNota` of the totals
    bool naturezaGera = true; ///< the nature's `Gera_Dupl` "S"
    Moeda maoDeObra;          ///< `TotalMaoDeObra`
    Moeda retencaoInss, irrfMercadorias, irrfMaoDeObra, retencaoMP135, issqnRetidoMercadorias, issqnRetidoMaoDeObra;
    Moeda frete, seguro, outras; ///< the header's
    int fatModNf = 0;
    int estHist = 0;
    int tipoNota = 0;
};

/// R: the document's value (0 when its nature makes no receivables) with
/// the labour total, less every retention; a labour invoice whose nature
/// makes no receivables adds the header's expenses; installation 207 with
/// history 69, and installations 74, 90, 121 and 134 on type 3, give 0.
Moeda valorDuplicatas(const ValorDuplicatas& v);

/// The old instalments' values, in the settlement screen's list order,
/// scaled to `novo` (each rounded to cents) when their sum is above 0 and
/// differs from it; the first row takes what rounding leaves.
std::vector<Moeda> reescalaParcelas(std::vector<Moeda> valores, Moeda novo);

} // namespace krav

namespace krav {

class MovFaturaLogica;
class Transacao;

/// The client that pays a road transport document's freight when it is
/// not the header's (the CIF sender); empty until the transport document
/// screen fills it.
std::function<std::optional<int>()>& pagadorTransporte();

/// The save's receivable steps. Main route: the rebuild decision (with
/// installation 168's confirmation and password 193), the amount R kept
/// for the split, the old receivables checked; short route: the old
/// receivables checked. A refused removal keeps the old receivables and
/// the save goes on. The deletion is written in the save's transaction.
bool preparaDuplicatas(MovFaturaLogica& l);
/// `FATURCFG.CreCob` of the current branch ("S": it keeps receivables),
/// read once per save: kept in the save's preparation until the save ends.
QString creCobDaGravacao(MovFaturaLogica& l);
bool preparaExclusaoDuplicatas(MovFaturaLogica& l);
void gravaExclusaoDuplicatas(MovFaturaLogica& l, Transacao& tr);

} // namespace krav
