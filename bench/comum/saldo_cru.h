#pragma once
// The bare balance rebuild the deletion benchmarks compare with: one
// month's balance row of a product, size and deposit summed again from
// its lines, in the items' index terms.
#include "comum/sql_cru.h"

#include <string>

namespace krav::bench {

inline void refazSaldoMesCru(SqlCru& c, int filial, const std::string& mes, int produto, const std::string& tamanho,
                             int deposito)
{
    sqlite3_stmt* s = c.prepara(
        "INSERT INTO Sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2, Financeiro, "
        "Dolar) SELECT ?1, ?2, ?3, ?4, ?5, COALESCE(SUM(CASE WHEN Parametro > 50 THEN -QUANTIDADE ELSE "
        "QUANTIDADE END), 0), COALESCE(SUM(CASE WHEN Parametro > 50 THEN -Quantidade2 ELSE Quantidade2 "
        "END), 0), 0, 0 FROM Notai WHERE Filial = ?1 AND UPPER(COALESCE(ANO_MES, '')) = UPPER(?2) AND "
        "COALESCE(Cod_Reduz, 0) = ?3 AND UPPER(COALESCE(TAMANHO, '')) = UPPER(?4) AND "
        "COALESCE(Cod_Deposi, 0) = ?5 ON CONFLICT (Filial, Ano_Mes, Cod_Reduz, "
        "Tamanho, Cod_Deposi) DO UPDATE SET Fisico = excluded.Fisico, Fisico2 = excluded.Fisico2");
    sqlite3_bind_int(s, 1, filial);
    sqlite3_bind_text(s, 2, mes.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 3, produto);
    sqlite3_bind_text(s, 4, tamanho.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 5, deposito);
    sqlite3_step(s);
}

} // namespace krav::bench
