#pragma once
// Orders on top of the generated company, for the order benchmarks: every
// fifth sale becomes an order (one in seven closed) with its items as order
// lines (the item number as the line, every third line delivered), and one
// client of branch 1 takes fifty of them. Runs inside the caller's
// transaction; returns that client.

#include "data/banco.h"
#include "data/modulos/dm_movped.h"

#include <QVariant>

namespace krav::bench {

inline QVariant pedidosDasVendas(Banco& b)
{
    registraTabelasMovPed();
    for (const char* t : {"Pdcps", "Pdcpi"})
        b.garanteTabela(QString::fromLatin1(t));
    b.executa(QStringLiteral("INSERT INTO Pdcps (Filial, SISTEMA, Num_PdCp, Cod_Clifor, SITUACAO, DT_EMISSAO, DT_INIENT, "
                             "Est_Hist, Cod_Vend1) SELECT Filial, '0', Num_Nota, Cod_Clifor, "
                             "CASE WHEN Num_Nota % 7 = 0 THEN '3' ELSE '1' END, DT_EMISSAO, DT_ENTRADA, Est_Hist, 1 "
                             "FROM Notas WHERE Tipo_Nota = 1 AND Num_Nota % 5 = 0"));
    b.executa(QStringLiteral("INSERT INTO Pdcpi (Filial, SISTEMA, Num_Pdcp, Cod_Clifor, Num_Item, Sequencia, Cod_Reduz, "
                             "TAMANHO, QUANTIDADE, Saldo, PRECO_UNIT, PER_IPI, DESCR_PROD) SELECT Filial, '0', Num_Nota, "
                             "Cod_Clifor, Num_Item, Num_Item, Cod_Reduz, TAMANHO, QUANTIDADE, "
                             "CASE WHEN Num_Item % 3 = 0 THEN 0 ELSE QUANTIDADE END, PRECO_UNIT, 5, DESCR_PROD "
                             "FROM Notai WHERE Tipo_Nota = 1 AND Num_Nota % 5 = 0"));
    const QString cinquenta = QStringLiteral("(SELECT Num_PdCp FROM Pdcps WHERE Filial = 1 ORDER BY Num_PdCp LIMIT 50)");
    const QVariant cliente = b.escalar(QStringLiteral("SELECT MIN(Cod_Clifor) FROM Pdcps WHERE Filial = 1"));
    b.executa(QStringLiteral("UPDATE Pdcpi SET Cod_Clifor = ? WHERE Filial = 1 AND Num_Pdcp IN ") + cinquenta, {cliente});
    b.executa(QStringLiteral("UPDATE Pdcps SET Cod_Clifor = ? WHERE Filial = 1 AND Num_PdCp IN ") + cinquenta, {cliente});
    return cliente;
}

} // namespace krav::bench
