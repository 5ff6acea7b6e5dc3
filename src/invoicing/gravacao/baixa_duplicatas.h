#pragma once
// The split with immediate settlement, as the save opens it: the
// document's old receivables, each once with its first settlement's
// payment fields, listed from the latest due date, their values scaled to
// the new amount.

#include "invoicing/gravacao/duplicatas_nota.h"

namespace krav {

struct LinhaBaixaDuplicata {
    QDate dataVen;
    Moeda valor;
    QString duplicata;
    int tdocCod = 0, codHisto = 0, codCCusto = 0, codContab = 0;
    int reduzido = 0;  ///< cash-flow account
    QDate dataEmi;
    QString obs1, obs2;
    int formaPag = 0;
    QString nroCheque;
    int codBanco = 0, codHistBaixa = 0;
};

struct TelaBaixaDuplicatas {
    Moeda valor; ///< R
    std::vector<LinhaBaixaDuplicata> linhas;
    QString totalLancado, totalNf;
    bool cancelarHabilitado = true;
    bool continuarHabilitado = true;
};

/// Reads the receivables of `d` (one query for them, one for their
/// settlements) and fills the screen for the amount `r`.
TelaBaixaDuplicatas preencheBaixaDuplicatas(Banco& b, const DocumentoDuplicatas& d, Moeda r, const QDate& hoje);

} // namespace krav
