#pragma once
// The dealer system's four pipe-separated files of one day: the buyers of
// vehicles, the vehicle sales, the vehicles and the parts in stock, in a
// dated folder ("SEI/yyyyMMdd") under the folder the clerk chose. A
// vehicle is a product whose levels read "010010053"; every other product
// is a part. Each file is "0|" + its number of lines, the lines, "9|" + the
// total with both; a file without lines is left empty.

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace krav {

class Banco;

struct OpcoesConcessionaria {
    QDate data;
    std::array<int, 3> historicos{};
    int concessionaria = 0;
    QString raiz; ///< the folder the dated folder goes under
};

struct ResultadoConcessionaria {
    QString pasta;        ///< the dated folder; empty when it could not be made
    QStringList arquivos; ///< the files written, in order
    bool parado = false;  ///< an overwrite refused: the later files were not written
};

/// The 17 characters after the first "CH:" of a vehicle's name, else its
/// characters 3 to 19.
QString extraiChassi(const QString& nome);

/// Stock on hand: the balances of the latest month not after `data`, summed
/// over sizes and deposits, per branch and product.
ResultadoConcessionaria GeraArquivosConcessionaria(Banco& b, const OpcoesConcessionaria& o);

} // namespace krav
