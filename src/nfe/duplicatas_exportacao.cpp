/*
 * Reads a period's receivables with one query and groups them in a map, so that each note's
 * receivables are found without going back to the database.
 */
#include "nfe/duplicatas_exportacao.h"

#include "data/banco.h"
#include "data/consulta_linhas.h"

namespace krav {

DuplicatasDoPeriodo::DuplicatasDoPeriodo(Banco& b, int filial, const QDate& inicio, const QDate& fim, int cliente)
{
    b.garanteTabela(QStringLiteral("Duplicat"));
    // "+Cod_Clifor" keeps the client out of the index choice: the client's
    // key prefix would walk every receivable the client ever had.
    QString sql = QStringLiteral("SELECT Cod_Clifor, DATA_ENT, Nota, DUPLICATA, VALOR, TIPO_VCTO, DATA_VEN FROM Duplicat "
                                 "WHERE Filial = ? AND SISTEMA = '0' AND DATA_ENT >= ? AND DATA_ENT <= ?");
    QVariantList valores{filial, inicio, fim};
    if (cliente != 0) {
        sql += QStringLiteral(" AND +Cod_Clifor = ?");
        valores << cliente;
    }
    sql += QStringLiteral(" ORDER BY DUPLICATA");
    ConsultaLinhas(b, sql, valores, [&](const LinhaConsulta& l) {
        const QDate entrada = l.data(1);
        // The key must be built as in daNota, with the date as its Julian day. Appending keeps the
        // query's DUPLICATA order within each note.
        porNota_[{int(l.inteiro(0)), entrada.toJulianDay(), int(l.inteiro(2))}].push_back(
            {l.texto(3), l.real(4), l.texto(5), l.data(6), entrada});
    });
}

const std::vector<DuplicataExportada>& DuplicatasDoPeriodo::daNota(int cliente, const QDate& entrada, int nota) const
{
    // A shared empty list gives the reference something lasting to point to; a found list lives
    // only as long as this object.
    static const std::vector<DuplicataExportada> nenhuma;
    const auto i = porNota_.find({cliente, entrada.toJulianDay(), nota});
    return i == porNota_.end() ? nenhuma : i->second;
}

} // namespace krav
