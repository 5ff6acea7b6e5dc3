#pragma once
// The due-date key copy of the receivables and payables (`duplica2`): one
// row per receivable holding only its six key values, which every writer
// of a receivable keeps in step. Both routines work inside the caller's
// transaction when one is open.

#include <QDate>
#include <QString>

namespace krav {

class Banco;
class DataSet;

/// Declares `duplica2` in the catalogue. Safe to call again.
void defineTabelaDuplica2();

/// The six values a key row copies from its receivable.
struct ChaveDuplica2 {
    int filial = 0;
    QString sistema;
    QDate vencimento;
    QString duplicata;
    int cliente = 0;
    QDate entrada;
};

/// The key of the receivable `fonte` stands on (fields `Filial`,
/// `Sistema`, `Data_Ven`, `Duplicata`, `Cod_Clifor`, `Data_Ent`).
ChaveDuplica2 chaveDuplica2(DataSet& fonte);

/// Adds the key row when it is missing; never changes or deletes one.
void AtualizaDuplica2(Banco& b, const ChaveDuplica2& chave);
/// Deletes the key row when there is one.
void ExcluiDuplica2(Banco& b, const ChaveDuplica2& chave);

/// Before a receivable is deleted: its key row, under the due date it holds.
void ExcluiChaveDaDuplicata(Banco& b, int filial, const QString& sistema, int cliente, const QString& duplicata,
                            const QDate& entrada);
/// The same for every receivable of one document (its number and entry date).
void ExcluiChavesDaNota(Banco& b, int filial, const QString& sistema, int cliente, const QDate& entrada, int nota);

} // namespace krav
