#pragma once
// The bare balance rebuild the deletion benchmarks compare with: one
// month's balance row of a product, size and deposit summed again from
// its lines, in the items' index terms.
#include "comum/sql_cru.h"

#include <string>
#include <vector>

namespace krav::bench {

namespace saldo_cru {
/// The balance key as ?1..?5.
inline void liga(sqlite3_stmt* s, int filial, const std::string& mes, int produto, const std::string& tamanho, int deposito)
{
    sqlite3_bind_int(s, 1, filial);
    sqlite3_bind_text(s, 2, mes.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 3, produto);
    sqlite3_bind_text(s, 4, tamanho.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 5, deposito);
}
} // namespace saldo_cru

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
    saldo_cru::liga(s, filial, mes, produto, tamanho, deposito);
    sqlite3_step(s);
}

/// The same rebuild with what the data layer's rebuild reads of each item:
/// its document (the history that gives the direction, an item without
/// one keeping its own parameter) and its complement (an item marked not
/// to move stock is left out). False when the statement failed.
inline bool refazSaldoMesCruComDocumento(SqlCru& c, int filial, const std::string& mes, int produto,
                                         const std::string& tamanho, int deposito)
{
    sqlite3_stmt* s = c.prepara(
        "INSERT INTO Sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2, Financeiro, Dolar) "
        "SELECT ?1, ?2, ?3, ?4, ?5, COALESCE(SUM(CASE WHEN p > 50 THEN -q WHEN p < 50 THEN q ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN p > 50 THEN -q2 WHEN p < 50 THEN q2 ELSE 0 END), 0), 0, 0 FROM (SELECT CASE WHEN "
        "s.Filial IS NOT NULL AND h.Est_Hist IS NOT NULL THEN h.Param_Hist ELSE COALESCE(i.Parametro, 0) END p, "
        "i.QUANTIDADE q, i.Quantidade2 q2 FROM Notai i LEFT JOIN Notas s ON s.Filial = i.Filial AND s.Num_Nota = "
        "i.Num_Nota AND s.Tipo_Nota = i.Tipo_Nota AND s.Cod_Clifor = i.Cod_Clifor AND s.DT_ENTRADA = i.DT_ENTRADA "
        "LEFT JOIN HISTEST h ON h.Est_Hist = s.Est_Hist LEFT JOIN NOTAI3 n3 ON n3.Filial = i.Filial AND n3.Num_Nota = "
        "i.Num_Nota AND n3.Tipo_Nota = i.Tipo_Nota AND n3.Cod_Clifor = i.Cod_Clifor AND n3.DT_ENTRADA = i.DT_ENTRADA "
        "AND n3.Num_Item = i.Num_Item WHERE i.Filial = ?1 AND UPPER(COALESCE(i.ANO_MES, '')) = UPPER(?2) AND "
        "COALESCE(i.Cod_Reduz, 0) = ?3 AND UPPER(COALESCE(i.TAMANHO, '')) = UPPER(?4) AND COALESCE(i.Cod_Deposi, 0) = ?5 "
        "AND COALESCE(n3.NaoAtualizaSaldos, '') <> 'S') WHERE 1 ON CONFLICT (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi) "
        "DO UPDATE SET Fisico = excluded.Fisico, Fisico2 = excluded.Fisico2");
    saldo_cru::liga(s, filial, mes, produto, tamanho, deposito);
    return sqlite3_step(s) == SQLITE_DONE;
}

/// The balance key's month and every later month that exists, each rebuilt
/// as `refazSaldoMesCruComDocumento` does (the month alone when none is
/// stored yet).
inline void refazSaldosDesdeMesCru(SqlCru& c, int filial, const std::string& mes, int produto,
                                   const std::string& tamanho, int deposito)
{
    sqlite3_stmt* s = c.prepara("SELECT Ano_Mes FROM Sldpr WHERE Filial = ? AND Cod_Reduz = ? AND Tamanho = ? AND "
                                "Cod_Deposi = ? AND Ano_Mes >= ? ORDER BY Ano_Mes");
    sqlite3_bind_int(s, 1, filial);
    sqlite3_bind_int(s, 2, produto);
    sqlite3_bind_text(s, 3, tamanho.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 4, deposito);
    sqlite3_bind_text(s, 5, mes.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> meses;
    while (sqlite3_step(s) == SQLITE_ROW)
        meses.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    if (meses.empty())
        meses.push_back(mes);
    for (const std::string& m : meses)
        refazSaldoMesCruComDocumento(c, filial, m, produto, tamanho, deposito);
}

} // namespace krav::bench
