#pragma once
// The bank slip on plain paper of the four banks that have one: three
// copies of the slip on an A4 page (cashier's copy, payer's receipt and the
// compensation copy with the typeable line and the barcode drawn as bars),
// previewed and printed once the user confirms.

#include "print/relatorio_grafico.h"
#include "receivables/boletos_texto.h"
#include "receivables/codigo_barras_boleto.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class MotorImpressao;

/// "001", "237", "041" or "341" for the layouts that have a plain-paper
/// slip; empty for the others.
QString BancoBoletoGrafico(EscolhaBoleto e);

/// Everything the slip prints, as text.
struct DadosBoletoGrafico {
    QString banco;         ///< "001"
    QString codigoBanco;   ///< "001-9"
    QString logo;          ///< picture file, looked up in `pastaLogos`
    QString pastaLogos;    ///< empty: the installation folder
    QString localPagamento, vencimento, cedente, agenciaCodigoCedente;
    QString dataDocumento, numeroDocumento, especieDocumento = QStringLiteral("DM"), aceite = QStringLiteral("N");
    QString dataProcessamento, nossoNumero, carteira, especieMoeda, valorDocumento;
    QString moraMulta, valorCobrado;  ///< the cashier's copy only: the surcharge and the total with it
    QStringList instrucoes;
    QString sacadoNome, sacadoCpfCgc, sacadoEndereco, sacadoCepCidade;
    QString linhaDigitavel, codigoBarras;
    QString foneBanco;  ///< the receipt copy only
};

/// The branch that issues the slip.
struct CedenteBoleto {
    QString nome, cgc;
    QString foneSac, foneOuvidoria;  ///< bank 041's service lines
    QString pastaLogos;              ///< the branch setting `PastaLogosBoleto`; empty: the installation folder
};

/// A CPF (eleven digits) as "123.456.789-01"; anything else as a CNPJ,
/// "12.345.678/0001-99": characters 1-2, 3-5, 6-8, 9-12 and 13-14.
QString FormataCgcBoleto(const QString& cgc);

/// Fills the slip's texts from the slip in progress and what was taken for
/// it (bank-slip number, barcode, typeable line).
DadosBoletoGrafico PreencheBoletoGrafico(const QString& banco, const BoletoEmAndamento& b, const ContextoBoleto& c,
                                         const ContaBoleto& conta, const CedenteBoleto& cedente,
                                         const QString& nossoNumero, const QString& codigoBarras,
                                         const QString& linhaDigitavel, const QDate& hoje);

/// The slip's report: one A4 page, three copies one above the other.
RelatorioGrafico TBoleto(const DadosBoletoGrafico& d);

/// Where the compensation copy draws the barcode, in band units.
inline constexpr double kXBarras = 0, kLarguraBarras = 416, kAlturaBarras = 49;

/// A plain-paper slip ready to go out: its number taken (and posted on
/// the bank row), its page laid out, and what marking it writes.
struct BoletoGraficoPronto {
    int filial = 0;
    qint64 codBanco = 0;
    qint64 sequencia = 0;  ///< the bank row's counter value the slip took
    QString nossoNumero;
    std::vector<PaginaPosta> paginas;
    std::vector<const DuplicataBoleto*> duplicatas;  ///< the slip's receivables; the last gets the number
};

/// Takes the next bank-slip number of the slip's bank row and lays the
/// slip out. Nothing comes back (after its message) when the number cannot
/// be taken or the barcode is refused; a refused barcode gives its number
/// back.
std::optional<BoletoGraficoPronto> PreparaBoletoGrafico(Banco& b, const QString& banco, const BoletoEmAndamento& slip,
                                                        const ContextoBoleto& c, const CedenteBoleto& cedente,
                                                        const std::vector<const DuplicataBoleto*>& duplicatas);
/// Marks slips that went out, in one transaction: `EmitiuBoleto` on each
/// receivable and the number in `Num_Regist` of each slip's last one.
/// `marcadas` receives the keys marked.
bool MarcaBoletosGraficos(Banco& b, const std::vector<BoletoGraficoPronto>& boletos, QStringList& marcadas);

/// The branch's name, CNPJ, bank 041's service lines and where the banks'
/// logos are.
CedenteBoleto LeCedenteBoleto(Banco& b, int filial, const QString& banco);

/// One slip of a run in graphic mode on the printer: previews the slip and
/// asks "Desejas Imprimir?". Yes prints it on the graphic printer and then
/// marks it; a declined or failed print gives the number back. True when
/// the slip was printed and marked.
bool ImprimeBoletoGrafico(Banco& b, MotorImpressao& m, const QString& banco, const BoletoEmAndamento& slip,
                          const ContextoBoleto& c, const CedenteBoleto& cedente,
                          const std::vector<const DuplicataBoleto*>& duplicatas, QStringList& marcadas);

} // namespace krav
