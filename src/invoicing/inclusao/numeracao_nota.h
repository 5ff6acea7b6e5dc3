#pragma once
// Numbers of the documents the program itself numbers, from the counters of
// the working branch's row (`UltimaNota`, `UltimCupom`, `UltimoNumeroNfScan`)
// and the NSU of the invoicing configuration.
//
// Two ways of holding the branch row:
// - immediate modes lock, raise and write the counter in one short
//   transaction, retried in silence for a moment before the question
//   "Existe outro usuário alterando este registro", so stations numbering at
//   once never see it;
// - the contingency series (mode 0) and installation 51's mode 6 leave the
//   branch cursor of TDMFilial in edit, holding the record lock (never a
//   database transaction) until the inclusion posts the row, keeping the
//   number, or cancels the edit, giving it back.

#include <QString>

namespace krav {

class Table;

/// The numbering of the document being created, kept for the whole run.
struct EstadoNumeracao {
    /// 0 single series, 1 consumer or services series, 3 point of sale of
    /// installation 207, 4 road transport document, 6 variant "CFR".
    int TipoNumeracaoNota = 0;
    /// The contingency ("SCAN") series of electronic invoices is in use.
    bool NumeracaoScanAtiva = false;
};
EstadoNumeracao& numeracaoNota();

/// How long a numbering waits in silence for the branch row.
inline constexpr int EsperaNumeracaoMs = 4000;

/// The counter a mode raises, as chosen with the contingency flag.
struct ContadorNota {
    QString campo;        ///< field of the branch row
    bool ficaEmEdicao;  ///< left unposted in the branch cursor
};
ContadorNota contadorDoModo(int modo, bool scanAtiva, int fatModNf);

/// Advances the counter of `modo` and returns the new number; 0 when the
/// user gave up at the lock question (nothing changed). The branch cursor of
/// TDMFilial must stand on the working branch. The contingency series
/// serves mode 0 only: another mode clears `NumeracaoScanAtiva` and takes
/// its own counter.
int ProximoNumeroNota(int modo);

/// Gives a number back on the branch cursor, which is in edit and so holds
/// the row's lock (a held counter, or TravaRegistro by the caller): the
/// counter is lowered by one only while it still equals `numero` (no other
/// station numbered since), never below 0. The caller posts. True when
/// lowered.
bool DevolveNumeroNota(Table& filial, const QString& contador, int numero);

/// Next NSU of the invoicing configuration, saved at once; 0 when its row
/// could not be locked.
int ProximoNsu();

/// The NSU as a document save takes it: the lock (and its question) before
/// the save's transaction, the raise inside it, posted with the rest.
class ReservaNsu {
public:
    ReservaNsu();
    ~ReservaNsu();
    ReservaNsu(const ReservaNsu&) = delete;
    ReservaNsu& operator=(const ReservaNsu&) = delete;
    /// Takes the configuration row's lock; false when the user gave up.
    bool trava();
    /// Inside the caller's transaction: raises and posts the NSU; 0 without
    /// the lock.
    int toma();

private:
    Table* cfg_;
    bool travado_ = false;
};

} // namespace krav
