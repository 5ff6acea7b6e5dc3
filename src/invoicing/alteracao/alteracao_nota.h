#pragma once
// Opening a stored invoice for alteration ("Alterar" of the list): the
// gates (closed period, right, module, settled receivables, passwords, the
// header's lock), the series chooser of the installations that number from
// two series, and, for a document with a header discount, every item
// valued again: all item locks first (a refused one leaves that item as
// it was), then one transaction that writes them all. The changes
// themselves are stored by the invoice save or dropped by the header's
// "Cancelar".

#include "core/moeda.h"

#include <QList>
#include <QString>

namespace krav {

class MovFaturaLogica;

/// The installations whose alteration shows the series chooser. It is not
/// the inclusion's list, and the branch's contingency switch plays no part.
inline const QList<int> EscolhaSerieNaAlteracao = {10, 121, 90, 95, 74, 82, 115, 129, 131, 134,
                                                   126, 99, 172, 187, 45, 218, 239};
/// Installation 86 shows it too, except for the branch whose name starts so.
bool alteracaoMostraEscolhaSerie(int fatModNf, const QString& nomeFilial);

/// A stored quantity (stock units) as the tax engine values it: in selling
/// units, over the product's conversion (a conversion of 0 counts as 1).
Moeda quantidadeEmVenda(Moeda quantidade, Moeda conversao);

/// What the re-valuation of an altered document's items did.
struct RevaloracaoItens {
    int valorados = 0;
    int alterados = 0;  ///< items whose item or extension row held other values and was written
    QList<int> pulados; ///< items whose lock was refused, left as they were
    bool gravou = true; ///< false: the transaction failed and nothing changed
};

/// Values every item of the movement module's current header again, each
/// on its stored quantity in selling units, and posts them in one
/// transaction. The header's fields the engine writes go to the header in
/// edit (pending, like the alteration's other changes).
RevaloracaoItens revaloraItensNota(MovFaturaLogica& l);

inline constexpr char16_t NotaEletronicaNaoAlterar[] =
    u"A nota fiscal selecionada é nota eletrônica, portanto não deve ser alterada!!!";

} // namespace krav
