/*
 * Keeps the rows of `duplica2` in step with the receivables: a caller takes the six key values
 * from a data set and adds or deletes that row, or has the rows deleted by a lookup in `Duplicat`.
 * Each routine that writes first declares the table in the catalogue and makes sure the database
 * has it. Values are bound by position, so the order of the six columns is shared by the table,
 * the structure and the SQL here.
 */
#include "services/duplica2.h"

#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"

namespace krav {

void defineTabelaDuplica2()
{
    if (!Catalogo::global().procura(QStringLiteral("duplica2")))
        Catalogo::global().define(tabelaCompacta(QStringLiteral("duplica2"),
                                                 QStringLiteral("Filial:SI;Sistema:S1;Data_Ven:D;Duplicata:S10;"
                                                                "Cod_Clifor:I;Data_Ent:D"),
                                                 QStringLiteral("Filial;Sistema;Data_Ven;Duplicata;Cod_Clifor;Data_Ent")));
}

// Reads the row `fonte` stands on and does not move it. The values fill the structure by position,
// so they must follow the order of its fields.
ChaveDuplica2 chaveDuplica2(DataSet& fonte)
{
    return {int(fonte[QStringLiteral("Filial")].AsInteger()), fonte[QStringLiteral("Sistema")].AsString(),
            fonte[QStringLiteral("Data_Ven")].AsDate(),       fonte[QStringLiteral("Duplicata")].AsString(),
            int(fonte[QStringLiteral("Cod_Clifor")].AsInteger()), fonte[QStringLiteral("Data_Ent")].AsDate()};
}

namespace {

// The list follows the column order of both the INSERT and the DELETE below; a change to one must
// be made in all three.
QVariantList valores(Banco& b, const ChaveDuplica2& c)
{
    // Key fields hold '' rather than NULL, so an empty date or text binds
    // as the stored empty value.
    const QVariant ven = c.vencimento.isValid() ? b.paraMotor(c.vencimento, TipoCampo::Date) : QVariant(QString());
    const QVariant ent = c.entrada.isValid() ? b.paraMotor(c.entrada, TipoCampo::Date) : QVariant(QString());
    return {c.filial, c.sistema, ven, c.duplicata, c.cliente, ent};
}

void prepara(Banco& b)
{
    defineTabelaDuplica2();
    b.garanteTabela(QStringLiteral("duplica2"));
}

} // namespace

void AtualizaDuplica2(Banco& b, const ChaveDuplica2& chave)
{
    prepara(b);
    // All six columns form the key, so a conflict can only mean that the identical row is already
    // there, and doing nothing loses no data.
    b.executaPreparada(QStringLiteral("INSERT INTO duplica2 (Filial, Sistema, Data_Ven, Duplicata, Cod_Clifor, Data_Ent) "
                                      "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"),
                       valores(b, chave));
}

void ExcluiDuplica2(Banco& b, const ChaveDuplica2& chave)
{
    prepara(b);
    // Plain equality finds rows with an empty date too, because they are stored and bound as '';
    // with NULL the comparison would never match.
    b.executaPreparada(QStringLiteral("DELETE FROM duplica2 WHERE Filial = ? AND Sistema = ? AND Data_Ven = ? AND "
                                      "Duplicata = ? AND Cod_Clifor = ? AND Data_Ent = ?"),
                       valores(b, chave));
}

namespace {

// `condicao` becomes part of the SQL text and must hold one placeholder. It stands last in the
// WHERE, so its value is the fifth and last of `valores`. The due dates are read from `Duplicat`
// itself, which is why this has to run while the receivables still exist: once they are gone the
// subquery finds no row and the key rows stay.
void excluiChavesDe(Banco& b, const QString& condicao, const QVariantList& valores)
{
    prepara(b);
    b.executaPreparada(QStringLiteral("DELETE FROM duplica2 WHERE (Filial, Sistema, Data_Ven, Duplicata, Cod_Clifor, Data_Ent) IN "
                                      "(SELECT d.Filial, d.SISTEMA, %1, d.DUPLICATA, d.Cod_Clifor, d.DATA_ENT FROM Duplicat d "
                                      "WHERE d.Filial = ? AND d.SISTEMA = ? AND d.Cod_Clifor = ? AND d.DATA_ENT = ? AND %2)")
                           .arg(expressaoOrdem(b, QStringLiteral("d.DATA_VEN"), TipoCampo::Date, true, false), condicao),
                       valores);
}

} // namespace

void ExcluiChaveDaDuplicata(Banco& b, int filial, const QString& sistema, int cliente, const QString& duplicata,
                            const QDate& entrada)
{
    excluiChavesDe(b, QStringLiteral("d.DUPLICATA = ?"),
                   {filial, sistema, cliente, b.paraMotor(entrada, TipoCampo::Date), duplicata});
}

// One call covers all instalments of the document, whatever their due dates, since only its number
// and entry date are compared.
void ExcluiChavesDaNota(Banco& b, int filial, const QString& sistema, int cliente, const QDate& entrada, int nota)
{
    excluiChavesDe(b, QStringLiteral("d.Nota = ?"), {filial, sistema, cliente, b.paraMotor(entrada, TipoCampo::Date), nota});
}

} // namespace krav
