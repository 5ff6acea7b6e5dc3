#pragma once
// The tables the program reads and no screen maintains (banks, accounting
// accounts, the state's exemption codes): their contents come with the
// installation. The demonstration installation gets a few rows of each so
// the lists that read them show something.

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace krav {

using CamposLinha = std::vector<std::pair<QString, QVariant>>;
struct LinhaSomenteLeitura {
    QString tabela;
    CamposLinha campos;
};

/// Declares `Banco`, `Contas` and `TabIsencaoOutrasIcmsRS`.
void registraTabelasSomenteLeitura();

/// The demonstration rows of those tables for a branch.
std::vector<LinhaSomenteLeitura> linhasDemoSomenteLeitura(int filial);

} // namespace krav
