#pragma once
// The plain-line sheets: prints that write whole text lines straight to
// the engine's open output (each line ending CR LF) instead of composing
// the page buffer. One engine for them all: set-up dialog, copies dialog,
// "Confirma Emissao" (any answer but Yes prints nothing and opens
// nothing), then per copy the page header and one line per item (an item
// whose product is not registered is told and left out), the header again
// past the member's last line, and the member's closing block. Each member
// is a configuration: its page, limit, header, item line and closing.

#include "invoiceprint/entrada_impressao.h"

#include <QString>
#include <functional>

namespace krav {

class MotorImpressao;
class FolhaLinhas;

struct ConfigFolhaLinhas {
    QString rotina;
    int linhas = 66, colunas = 105;
    /// The page header is written again when an item's line would pass it.
    int limite = 57;
    std::function<void(FolhaLinhas&)> cabecalho;
    /// The line of a registered item; the hook adds to the sums.
    std::function<QString(FolhaLinhas&, const ItemImpressao&)> linhaItem;
    std::function<void(FolhaLinhas&)> fechamento;
};

class FolhaLinhas {
public:
    FolhaLinhas(const ConfigFolhaLinhas& c, const EntradaImpressaoNota& e, MotorImpressao& m)
        : config(c), nota(e), motor(m)
    {
    }
    const ConfigFolhaLinhas& config;
    const EntradaImpressaoNota& nota;
    MotorImpressao& motor;
    Moeda soma;

    /// Writes one line and counts it.
    void linha(const QString& texto);
    /// Starts a page: the row counter back to 0 and the page number up.
    void novaPagina();
};

/// Runs the sheet; false when it printed nothing or the output failed.
bool ImprimeFolhaLinhas(const ConfigFolhaLinhas& c, const EntradaImpressaoNota& e, MotorImpressao& m);

inline constexpr char16_t ProdutoNaoCadastrado[] = u"Produto nao cadastrado";

/// Model 170's sheet, 66 lines of 105 columns.
const ConfigFolhaLinhas& configModelo170();

} // namespace krav
