#pragma once
// The processing-service invoice's own cursors over the document tables,
// apart from the shared movement module so that its screens can position,
// filter and re-link them freely. It keeps the document's line-number
// limits (product lines 1 to 20, labour lines 1001 to 1020), the defaults of
// a new receivable and the receivables' key copies. Nothing is opened
// when the module is created.

#include "core/moeda.h"
#include "data/dataset.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace krav {

/// The number after `ultimo` (0: none yet) for a product line (up to 20) or
/// a labour line (1001 up to 1020); nullopt when the limit is reached.
/// Gaps are never filled: the number follows the last line.
std::optional<int> proximoNumeroLinhaSimples(int ultimo, bool maoDeObra);

/// "Número máximo de itens atingido".
inline constexpr char16_t NumeroMaximoItens[] = u"Número máximo de itens atingido";

class TDMNotas {
public:
    TDMNotas();
    TDMNotas(const TDMNotas&) = delete;
    TDMNotas& operator=(const TDMNotas&) = delete;

    Table TNotas{QStringLiteral("Notas")};
    /// Product lines (numbers below 1000) of the current header: the entry
    /// cursor and the grid's.
    Table TNotai{QStringLiteral("Notai")};
    Table TNotaIDisp{QStringLiteral("Notai")};
    /// Labour lines (numbers above 1000): the entry cursor and the grid's.
    Table TNotaiMO{QStringLiteral("Notai")};
    Table TNotaiMODisp{QStringLiteral("Notai")};
    /// Observation lines above 1000 of the current header.
    Table TObserfat{QStringLiteral("Obserfat")};
    Table TDupli{QStringLiteral("Duplicat")};
    /// The current document's receivables (a table cursor with the same
    /// conditions as the original query, so the grid can edit them).
    Table QDupli{QStringLiteral("Duplicat")};
    Table TBaixaDpl{QStringLiteral("Baixadpl")};
    /// Labour lines of the current header, read-only.
    Table QMObra{QStringLiteral("Notai")};
    Table TClifor{QStringLiteral("Clifor")};
    Table TEstado{QStringLiteral("Estado")};
    Table TEstProma{QStringLiteral("Estproma")};
    Table TAliqBase{QStringLiteral("Aliqbase")};
    Table TBenef{QStringLiteral("BENEF")};
    /// The nature chooser's cursor, in code and complement order.
    Table TCFop{QStringLiteral("Natuoper")};
    /// What the header's descriptions are read through, one keyed read
    /// each (never opened).
    Table THistEst{QStringLiteral("HISTEST")};
    Table TVendedor{QStringLiteral("Vendedor")};
    Table TTranspor{QStringLiteral("Transpor")};
    Table TBanco{QStringLiteral("Banco")};

    /// The document's discount while it is open (never stored).
    Moeda TmpVal;
    /// The number the next appended line takes.
    int ProximoItem = 0;

    /// The tables behind the header's look-up fields (NomeCliente,
    /// DESC_NATOP, DESCR_HIST, NOME_VENDE, TR_NOME, ABREV), each read by
    /// the row's own key when shown.
    static const QStringList& tabelasDasDescricoes();

    /// Points the cursors that follow the document (lines, observations,
    /// receivables) at the header's current row again.
    void ligaAoCabecalho();

    bool ProximoItemProduto();
    bool ProximoItemMaoDeObra();

    void TNotaiBeforeInsert(DataSet& ds);
    void TNotaiMOBeforeInsert(DataSet& ds);
    /// Defaults of a new receivable of the current document.
    void TDupliAfterInsert(DataSet& ds);
    /// Removes the receivable's key copy before the grid edits it.
    void QDupliBeforeEdit(DataSet& ds);
    /// Puts back the key copies of the document's receivables (the save
    /// and the cancel of the entry screen).
    void restauraChavesDuplicatas();
};

TDMNotas& DMNotas();
void liberaDMNotas();

} // namespace krav
