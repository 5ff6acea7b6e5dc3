/*
 * Prepares the screen that splits an amount and settles it at once, from the receivables the
 * document already has. One query reads the receivables, a second their settlements, and the two
 * are joined in memory by receivable number. The lines are then turned to latest due date first,
 * scaled to the new amount and summed for the captions. Nothing is written to the receivables
 * here.
 */
#include "invoicing/gravacao/baixa_duplicatas.h"

#include "core/arredondamento.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/modulos/dm_movped.h"

#include <QHash>

namespace krav {

TelaBaixaDuplicatas preencheBaixaDuplicatas(Banco& b, const DocumentoDuplicatas& d, Moeda r, const QDate& hoje)
{
    registraTabelasMovPed();
    for (const char* t : {"Duplicat", "Baixadpl"})
        b.garanteTabela(QString::fromLatin1(t));
    // Both queries take these five values in this order.
    const QVariantList chave{d.filial, d.sistema, d.cliente, b.paraMotor(d.entrada, TipoCampo::Date), d.numNota};
    // Each receivable once, settled or not (a join from the settlements
    // dropped the open ones and repeated those settled twice).
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT DUPLICATA, DATA_VEN, VALOR, TDoc_Cod, Cod_Histo, Cod_CCusto, COD_CONTAB, OBS1, OBS2, Reduzido "
                       "FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ? "
                       "ORDER BY DATA_VEN, DUPLICATA"),
        chave);
    std::vector<LinhaBaixaDuplicata> lidas;
    while (q.next()) {
        LinhaBaixaDuplicata l;
        l.duplicata = q.value(0).toString();
        l.dataVen = Banco::doMotor(q.value(1), TipoCampo::Date).toDate();
        l.valor = Moeda::deDouble(q.value(2).toDouble());
        l.tdocCod = q.value(3).toInt();
        l.codHisto = q.value(4).toInt();
        l.codCCusto = q.value(5).toInt();
        l.codContab = q.value(6).toInt();
        l.obs1 = q.value(7).toString();
        l.obs2 = q.value(8).toString();
        l.reduzido = q.value(9).toInt();
        // The issue date is the day given by the caller, not one read from the table.
        l.dataEmi = hoje;
        lidas.push_back(l);
    }
    q.finish();
    // The first settlement of each, by payment date.
    QSqlQuery s = b.executaPreparada(
        QStringLiteral("SELECT x.DUPLICATA, x.NR_CHEQUE, x.Cod_Banco, x.FormaPagto, x.Cod_Histo FROM Baixadpl x "
                       "JOIN Duplicat d ON d.Filial = x.Filial AND d.SISTEMA = x.SISTEMA AND d.Cod_Clifor = x.Cod_Clifor "
                       "AND d.DUPLICATA = x.DUPLICATA AND d.DATA_ENT = x.DATA_ENT "
                       "WHERE d.Filial = ? AND d.SISTEMA = ? AND d.Cod_Clifor = ? AND d.DATA_ENT = ? AND d.Nota = ? "
                       "ORDER BY x.DUPLICATA, x.DATA_PAG"),
        chave);
    QHash<QString, LinhaBaixaDuplicata> baixas;
    while (s.next()) {
        const QString dup = s.value(0).toString();
        // Rows come by payment date within each receivable, so the first one seen is the earliest
        // and later ones are skipped.
        if (baixas.contains(dup))
            continue;
        LinhaBaixaDuplicata x;
        x.nroCheque = s.value(1).toString();
        x.codBanco = s.value(2).toInt();
        x.formaPag = s.value(3).toInt();
        x.codHistBaixa = s.value(4).toInt();
        baixas.insert(dup, x);
    }
    s.finish();

    TelaBaixaDuplicatas t;
    t.valor = r;
    Moeda soma;
    // From the latest due date to the earliest.
    for (auto it = lidas.rbegin(); it != lidas.rend(); ++it) {
        LinhaBaixaDuplicata l = *it;
        // An open receivable has no entry and gets a default one: zero codes, and the cheque
        // number "000000" set below.
        const LinhaBaixaDuplicata x = baixas.value(l.duplicata);
        l.formaPag = x.formaPag;
        l.nroCheque = x.nroCheque.trimmed().isEmpty() ? QStringLiteral("000000") : x.nroCheque;
        l.codBanco = x.codBanco;
        l.codHistBaixa = x.codHistBaixa;
        soma += l.valor;
        t.linhas.push_back(l);
    }
    const Moeda q0 = ArredondaAbnt(2, soma);
    // Cancelling is barred when old receivables exist and their total differs from the new amount:
    // 300 against 350 disables it, while 350 against 350 or no receivables leaves it enabled.
    t.cancelarHabilitado = !(q0 > Moeda() && q0 != r);
    std::vector<Moeda> valores;
    for (const LinhaBaixaDuplicata& l : t.linhas)
        valores.push_back(l.valor);
    // The result keeps the size and order of the lines, so index k matches below. Three of 100.00
    // scaled to 350.00 become 116.66, 116.67 and 116.67.
    valores = reescalaParcelas(valores, r);
    Moeda lancado;
    for (size_t k = 0; k < t.linhas.size(); ++k) {
        t.linhas[k].valor = valores[k];
        lancado += valores[k];
    }
    t.totalLancado = QStringLiteral("Total Lançado : ") + Format(QStringLiteral("%.2f"), {lancado});
    t.totalNf = QStringLiteral("Total NF : ") + Format(QStringLiteral("%.2f"), {r});
    // With no old receivable there is nothing to confirm, so continuing is disabled.
    t.continuarHabilitado = !t.linhas.empty();
    return t;
}

} // namespace krav
