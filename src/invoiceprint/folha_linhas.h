#pragma once
// The plain-line sheets: prints that write whole text lines straight to
// the engine's open output (each line ending CR LF) instead of composing
// the page buffer. One engine for them all: set-up dialog, copies dialog,
// "Confirma Emissao" (any answer but Yes prints nothing and opens
// nothing), then per copy the page header and one line per item (an item
// whose product is not registered is told and left out), the header again
// past the member's last line, and the member's closing block. Each member
// is a configuration: its page, limit, header, item line and closing.
//
// A member may compose its pages in the engine's page buffer instead
// (`pagina`): each line goes at column 1 some rows below the last; past
// the page's last row the pending page is printed and the next one starts
// with the header; page numbers run on through the copies, and the last
// page is printed at the end.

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
    /// Pages composed in the page buffer, as many rows as the set-up's
    /// lines per page (`linhas` when it has none).
    bool pagina = false;
    /// The header written again past the limit counts as the item's own
    /// line (the item stands on its last line).
    bool itemNaUltimaLinhaDoCabecalho = false;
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
    double quantidade = 0; ///< the quantities summed (sheets that print it)

    /// Writes one line and counts it.
    void linha(const QString& texto);
    /// A page in the buffer: the line `n` rows below the last one, on the
    /// next page (below its header) when it would pass the page.
    void linhaAbaixo(int n, const QString& texto);
    /// A page in the buffer: prints the pending page, clears it and writes
    /// the header from row 1.
    void mudaPagina();
    /// Starts a page: the row counter back to `inicio` and the page number up.
    void novaPagina(int inicio = 0);

private:
    bool noCabecalho_ = false;
};

/// Runs the sheet; false when it printed nothing or the output failed.
bool ImprimeFolhaLinhas(const ConfigFolhaLinhas& c, const EntradaImpressaoNota& e, MotorImpressao& m);

/// The instalment lines: per receivable of the document (at most
/// `maximo`) its number, `separador`, the due date ("dd/mm/yy",
/// "APRESENT", "A VISTA"), `separador`, the value "%10.2n" and the tail:
/// with `comBanco`, for a receivable without a due kind two blanks, the
/// bank's short name "%10.10s" and two blanks, else 14 blanks; without,
/// `cauda`. A line is written after every `porLinha` entries.
struct FormatoParcelasLinhas {
    int maximo = 9, porLinha = 3;
    QString separador = QStringLiteral("  ");
    bool comBanco = true;
    QString cauda;
};
void EscreveParcelasLinhas(FolhaLinhas& f, const FormatoParcelasLinhas& p);
/// The client's lines: "Cliente.: ", "CGC.....: " and "Endereco: " (with
/// the CEP, or without it cut to `corteEndereco`).
void EscreveLinhasCliente(FolhaLinhas& f, int corteEndereco = 0);
/// The "Entrega.: " line, when the client has a delivery address (cut to
/// `corte` when not 0).
void EscreveLinhaEntrega(FolhaLinhas& f, int corte = 0);
/// The quote's and model 192's lines after the client's: "Fone....: " with
/// the carrier, "Vendedor: ", the member's lines after it, and the
/// delivery with its district.
void EscreveLinhasFoneVendedor(FolhaLinhas& f, const std::function<void()>& depoisDoVendedor = {}, int corteEntrega = 0);
/// The closing's blank lines: up to row 28 (a 33-line sheet) or, for a
/// longer one, row 60; after the closing, up to 34 or 67.
void PreencheAteFechamento(FolhaLinhas& f);
void PreencheAteFim(FolhaLinhas& f);

inline constexpr char16_t ProdutoNaoCadastrado[] = u"Produto nao cadastrado";

/// Model 170's sheet, 66 lines of 105 columns.
const ConfigFolhaLinhas& configModelo170();
/// Model 193's sale sheet, 66 lines of 136 columns.
const ConfigFolhaLinhas& configModelo193();
/// Model 192's sale sheet, pages of 80 columns in the page buffer.
const ConfigFolhaLinhas& configModelo192();
/// The quote ("ORCAMENTO:") of models 13 and 43, 33 lines of 132 columns.
const ConfigFolhaLinhas& configModelo13Consumidor();
/// The "VALE:" voucher of models 95 and 131, the quote's sheet with the
/// quantity before the unit and again at the end for pieces, and for
/// installation 131 the observations after the items.
const ConfigFolhaLinhas& configModelo131Consumidor();
/// The quotes ("ORCAMENTO:") of models 99 and 45, 66 lines of 132
/// columns: model 99's with the batch column and the installation's firm
/// name, its full header asked once in the program's run; model 45's with
/// the branch's name and the delivery notice.
const ConfigFolhaLinhas& configModelo99Consumidor();
const ConfigFolhaLinhas& configModelo45Consumidor();
/// The installation's own lines of the quotes: the firm's name (model 99)
/// and telephone line.
struct TextosOrcamento {
    QString empresa, fone;
};
TextosOrcamento& textosOrcamento99();
TextosOrcamento& textosOrcamento45();
/// Model 99's full-header answer ("S", "N"; empty until asked).
QString& respostaCabecalhoCompleto99();

/// The quote of models 200 and 205: the product's reference for the code,
/// the freight line, the number in six digits.
const ConfigFolhaLinhas& configModelo200();

} // namespace krav
