#pragma once
// The NF-e import files for the outside emitter: the clients, products and
// carriers registry files (NFE_CLI.TXT, NFE_PRO.TXT, NFE_TRA.TXT) and the
// invoice file (NFE_NFS.TXT), written from one reading of the chosen
// invoices. The run only reads the company's tables: values the files need
// but the rows lack (an item's empty nature, a service item's tax situation)
// are carried into the file, never stored.

#include "nfe/arquivo_exportacao.h"

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace krav {

class Banco;

/// The screen's choices.
struct OpcoesArquivosNfe {
    QDate emissao;               ///< lowest entry date of a chosen invoice
    int nfInicial = 0;
    int nfFinal = 999999;
    QString arquivo = QStringLiteral("Todos");  ///< "Todos", "Clientes", "Nota Fiscais", "Produtos", "Transportadoras"
    bool homologacao = false;    ///< "Tipo" = "Homologação"
    QString versao = QStringLiteral("1.3.2");
    QString pasta;               ///< folder of the four files
};

/// What one run gathers, each list in order of first appearance, without
/// repeats and without a size limit.
struct ColetaNfe {
    std::vector<int> notas;
    std::vector<int> clientes;
    std::vector<int> produtos;
    /// Transport parties: a carrier code (true) or, for own transport, the
    /// client's code (false); a code is kept once with its first kind.
    std::vector<std::pair<int, bool>> transportes;
    bool cancelada = false;
};

/// "&" to "E", the mapped accented letters to plain ones, anything else but
/// blanks, "-", digits and ASCII letters to a blank; the length is kept.
QString LimpaTextoNfe(const QString& texto);

/// A number in the files' form: printf's format, "," made "." and trimmed.
QString numeroNfe(double valor, int casas);

/// The ICMS tax situation of the products file: by the ICMS base of the
/// product's first fiscal region (none: the full base) and substitution.
QString CstProdutoNfe(std::optional<double> baseIcms, bool substituicao);

/// The ICMS values of an item the invoice file's tax group reads.
struct IcmsItemNfe {
    Moeda tributado, isento, icms, substituicao;
    double aliquota = 0;
};
/// The ICMS group line of an item by its tax situation (origin and code);
/// empty for a code without a group, whose "N|" line then stands alone.
QString GrupoIcmsNfe(const QString& situacao, const IcmsItemNfe& v);

/// Reads the invoices of the range that pass the selection and gathers the
/// notes, clients, transport parties and (when the products file is among
/// the chosen files) products.
ColetaNfe ColetaDadosNfe(Banco& b, const OpcoesArquivosNfe& o, const AndamentoExportacao& andamento);

/// The writers, each on its own: false when its file was not written whole
/// (nothing to write, overwrite refused, an I/O failure, cancelled).
bool GeraArquivoClientesNfe(Banco& b, const OpcoesArquivosNfe& o, const ColetaNfe& c);
bool GeraArquivoProdutosNfe(Banco& b, const OpcoesArquivosNfe& o, const ColetaNfe& c);
bool GeraArquivoTransportadorasNfe(Banco& b, const OpcoesArquivosNfe& o, const ColetaNfe& c);
bool GeraArquivoNotasNfe(Banco& b, const OpcoesArquivosNfe& o, const ColetaNfe& c, const AndamentoExportacao& andamento);

/// The OK action after its checks: collection, then the chosen files in
/// the order clients, invoices, products, carriers.
void GeraArquivosNfe(Banco& b, const OpcoesArquivosNfe& o, const AndamentoExportacao& andamento);

} // namespace krav
