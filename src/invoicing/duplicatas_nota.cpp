/*
 * Looks after the receivables of one document when its note is saved or removed.
 * verificaExclusaoDuplicatas lists those that may go, and excluiDuplicatas deletes exactly that
 * list. The other two functions touch no database: one works out the amount to be billed, the
 * other spreads a new amount over existing instalments.
 */
#include "invoicing/duplicatas_nota.h"

#include "core/arredondamento.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/erros.h"
#include "data/modulos/dm_movped.h"

namespace krav {

namespace {

// The values follow the order of the first four marks in both statements; each caller appends the
// fifth.
QVariantList chave(Banco& b, const DocumentoDuplicatas& d)
{
    return {d.filial, d.sistema, d.cliente, b.paraMotor(d.entrada, TipoCampo::Date)};
}

} // namespace

// An empty list means there are no receivables and the caller may go on. No value means stop:
// either the query failed or a receivable is settled, and the user has already been told.
std::optional<QStringList> verificaExclusaoDuplicatas(Banco& b, const DocumentoDuplicatas& d)
{
    QStringList duplicatas;
    bool baixada = false;
    try {
        registraTabelasMovPed();
        for (const char* t : {"Duplicat", "Baixadpl"})
            b.garanteTabela(QString::fromLatin1(t));
        // The original walked on "while the number matches" from the first
        // row of the entry date and stopped at 20: every receivable of this
        // document now, and only this document's.
        QSqlQuery q = b.executaPreparada(
            QStringLiteral("SELECT d.DUPLICATA, EXISTS (SELECT 1 FROM Baixadpl x WHERE x.Filial = d.Filial AND "
                           "x.SISTEMA = d.SISTEMA AND x.Cod_Clifor = d.Cod_Clifor AND x.DUPLICATA = d.DUPLICATA AND "
                           "x.DATA_ENT = d.DATA_ENT) FROM Duplicat d WHERE d.Filial = ? AND d.SISTEMA = ? AND "
                           "d.Cod_Clifor = ? AND d.DATA_ENT = ? AND d.Nota = ? ORDER BY d.DATA_VEN, d.DUPLICATA"),
            chave(b, d) + QVariantList{d.numNota});
        while (q.next()) {
            // One settled receivable refuses the whole document, so the names gathered so far no
            // longer matter.
            if (q.value(1).toBool()) {
                baixada = true;
                break;
            }
            duplicatas << q.value(0).toString();
        }
        q.finish();
    } catch (const std::exception& e) {
        dialogos().erro(QStringLiteral("Erro ao executar SQL... Rotina ExclusDupli\r\r") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (baixada) {
        dialogos().erro(QStringLiteral("Duplicata ja baixada"));
        dialogos().erro(QStringLiteral("IMPOSSIVEL EXCLUIR NOTA COM DUPLICATA BAIXADA"));
        return std::nullopt;
    }
    return duplicatas;
}

void excluiDuplicatas(Banco& b, const DocumentoDuplicatas& d, const QStringList& duplicatas)
{
    for (const QString& dup : duplicatas)
        b.executaPreparada(QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND "
                                          "DATA_ENT = ? AND DUPLICATA = ?"),
                           chave(b, d) + QVariantList{dup});
}

// Goods count only if the nature bills them; labour is added and the withheld taxes come off. A
// note of 1000 with 200 of labour and 22 of INSS gives 1178.
Moeda valorDuplicatas(const ValorDuplicatas& v)
{
    const Moeda base = v.naturezaGera ? v.valorNota : Moeda();
    Moeda r = base + v.maoDeObra - v.retencaoInss - v.irrfMercadorias - v.irrfMaoDeObra - v.retencaoMP135 -
              v.issqnRetidoMercadorias - v.issqnRetidoMaoDeObra;
    // When only labour is billed, the note's expenses are charged with it: 200 of labour and 30 of
    // freight give 230.
    if (base == Moeda() && v.valorNota > Moeda() && v.maoDeObra != Moeda())
        r += v.frete + v.seguro + v.outras;
    if (v.fatModNf == 207 && v.estHist == 69)
        r = Moeda();
    if (v.tipoNota == 3 && (v.fatModNf == 74 || v.fatModNf == 90 || v.fatModNf == 121 || v.fatModNf == 134))
        r = Moeda();
    return r;
}

std::vector<Moeda> reescalaParcelas(std::vector<Moeda> valores, Moeda novo)
{
    Moeda antes;
    for (Moeda v : valores)
        antes += v;
    antes = ArredondaAbnt(2, antes);
    // A zero total is never divided by; the new amount then falls wholly on the first instalment.
    if (antes > Moeda() && antes != novo)
        for (Moeda& v : valores)
            v = ArredondaAbnt(2, v * novo / antes);
    Moeda soma;
    for (Moeda v : valores)
        soma += v;
    if (!valores.empty() && soma != novo)
        valores.front() = ArredondaAbnt(2, valores.front() + novo - soma);
    return valores;
}

} // namespace krav
