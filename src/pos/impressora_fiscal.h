#pragma once
// The fiscal printer (ECF) of the till: one interface over every model the
// program knows, the choice of model and port for the station, and the
// operations every caller shares (X reading, Z reduction, cancel of the
// open coupon, the on-line and error checks with their retry questions, the
// ten-character status and the closing of documents a previous run left
// open). Each model maps the interface onto its vendor's library calls
// (bibliotecas_ecf.h); a model the operation does not concern passes over
// it silently, as the till expects.
//
// Failures are reported to the operator through the dialogs service with
// the texts the operators know; nothing here throws to its callers.

#include "core/moeda.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace krav {

struct BibliotecasEcf;

/// Who runs an operation: the till and the invoice screen's coupon mode, or
/// the menu's own commands, which drive some models differently.
enum class Origem { Caixa, Menu };

/// Which coupon a cancel aims at; only SCHALTER tells them apart.
enum class Cancelamento { CupomAberto, UltimoCupom };

/// The printer's tax-rate table, as loaded when coupon mode opens.
struct AliquotasEcf {
    struct Entrada {
        double taxa = 0;  ///< percent, two decimals (printer digits 1800 = 18.00)
        int iss = 0;      ///< 1 = service-tax rate
    };
    struct Indice {
        QString codigo;                           ///< the printer's index code ("TA")
        QString taxa = QStringLiteral("0");      ///< the rate's four digits
    };
    /// Entry k is the printer's rate number k + 1.
    std::array<Entrada, 16> TabelaAliquotasEcf{};
    /// Daruma models: index codes with their rates.
    std::array<Indice, 16> IndicesAliquotasEcf{};

    void limpa() { *this = AliquotasEcf(); }
};

/// The rate tables of the process (read by item entry and invoice items).
AliquotasEcf& aliquotasEcf();

/// How the next sale number comes from the printer.
struct NumeroCupom {
    enum class Situacao { SemLeitura, Lido, Falhou };
    Situacao situacao = Situacao::SemLeitura;
    int proximo = 0;  ///< number the next coupon will take
};

/// Process-wide values shared with the callers that compose raw commands.
struct EstadoEcf {
    /// First line of the last BEMATECH reply file read.
    QString RetornoBematech;
    /// Go-ahead of the current issuing operation.
    bool OperacaoLiberada = false;
};
EstadoEcf& estadoEcf();

class ImpressoraFiscal {
public:
    virtual ~ImpressoraFiscal() = default;

    /// The model word ("BEMAFI32", "EPSON", ...).
    virtual QString modelo() const = 0;

    /// Opens the port at branch choice; a failure is shown and false returned.
    virtual bool abrePorta() { return true; }
    /// Releases the port when the branch dialog closes.
    virtual void fechaPorta() {}

    /// Each returns false after a failure it has shown; a model the
    /// operation does not concern does nothing and returns true.
    virtual bool leituraX(Origem origem) { return true; }
    virtual bool reducaoZ(Origem origem) { return true; }
    virtual bool cancelaCupom(Origem origem, Cancelamento qual) { return true; }

    /// One look at the printer, without questions: it answers.
    virtual bool verificaLigada() { return true; }
    /// One look at the printer, without questions: it is in error.
    virtual bool verificaErro() { return false; }

    /// The ten-character status ("0000000000" when the model has none, ten
    /// blanks when the state could not be read; EPSON: its state text).
    /// `textos` receives the conditions to show, each ending with "\r".
    virtual QString status(QString& textos) { return QStringLiteral("0000000000"); }
    /// Closes what a previous run left open (after the common guard); false
    /// when a check or a close failed. Models without a status: true.
    virtual bool fechaDocumentosAbertos() { return true; }
    virtual bool fechaRelatorioGerencial() { return true; }
    virtual bool fechaComprovanteVinculado() { return true; }

    /// The next coupon number as the model gives it; failures shown.
    virtual NumeroCupom numeroCupom() { return {}; }
    /// The same as the invoice screen reads it before a coupon document:
    /// SCHALTER checks the printer's state first, BEMATECH closes a coupon
    /// left open (payment, wait, cancel) before reading.
    virtual NumeroCupom numeroCupomNota() { return numeroCupom(); }
    /// The same as the till reads it when it prepares a sale: SCHALTER
    /// checks the printer's state first; the others as `numeroCupom`.
    virtual NumeroCupom numeroCupomCaixa() { return numeroCupom(); }
    /// The coupon header the invoice screen prints before confirming the
    /// client (SCHALTER2); 0 or the model's error number.
    virtual int imprimeCabecalhoCupom() { return 0; }

    /// The payment forms programmed in the printer, for the closing screen;
    /// nothing after a failure it has shown.
    virtual std::optional<QStringList> formasPagamento() { return QStringList(); }

    /// The open coupon's amount due as the printer totals it (SCHALTER30);
    /// nothing where the model gives none, or after a failure it has shown.
    virtual std::optional<Moeda> valorAPagarCupom() { return std::nullopt; }

    /// Programs the payment forms (descriptions in table order); false
    /// after a failure it has shown.
    virtual bool programaFormasPagamento(const QStringList& descricoes) { return true; }

    /// Reads the tax rates into `tabela`; false when the load must stop
    /// (message shown). `formas` are programmed too where the model does it
    /// with the rates.
    virtual bool carregaAliquotas(AliquotasEcf& tabela, const QStringList& formas) { return true; }
};

/// The printer object for a model, port and terminal-server flag, driving
/// the given libraries. Unknown words, FS345, FS300 and REMOTO get a
/// printer that passes over every operation.
std::unique_ptr<ImpressoraFiscal> criaImpressoraFiscal(const QString& modelo, const QString& porta, bool viaTs,
                                                      BibliotecasEcf& bibliotecas);

/// How the layer waits where a model needs time (BEMATECH after closing an
/// open coupon); tests replace it.
std::function<void(int ms)>& esperaEcf();

/// The till's printer from the working context (`ModeloEcf`, `PortaEcf`,
/// `ImpressaoViaTs`) and the libraries in force; rebuilt when they change.
ImpressoraFiscal& impressoraAtual();

// --- Model and port of the station -------------------------------------

/// Applies the marker files of the station folder (found without regard to
/// case) to the branch's model and port and writes `ModeloEcf`, `PortaEcf`
/// and `ImpressaoViaTs` into the working context: "FS300.TXT",
/// "FS345.TXT", "FS600.TXT", "DARUMA345.TXT", "MP2100.TXT", "BEMAFI32.TXT"
/// in that order (a later one wins), then the simulated printer's model
/// when it names one, then "Servidor.txt" (no terminal server), then
/// "Remoto.TXT" (REMOTO, no port); the word is upper-cased.
void EscolheModeloEcf(const QString& modeloFilial, const QString& portaFilial, bool termServ);

/// Opens the port of the chosen model (branch choice); failures are shown
/// and the caller goes on.
void AbrePortaEcf();

/// Releases the port when the branch dialog closes. BEMATECH and SWEDA are
/// released by the model stored in the branch row, the others by the
/// current model.
void FechaPortaEcf(const QString& modeloGravadoFilial);

// --- Operations shared by the callers ------------------------------------

/// Answers whether the operator allowed a protected operation (operation
/// password prompts; 73 for the Z reduction).
using AutorizaSenha = std::function<bool(int codigo)>;

/// Port and model configured; else shows which is missing and is false.
bool ConfiguracaoEcfPresente();

void EmiteLeituraX();
void EmiteReducaoZ(const AutorizaSenha& autoriza);
void CancelaCupomAberto();
/// The printer answers; with `perguntar` the operator may retry.
bool ImpressoraLigada(bool perguntar);
/// The printer is in error; with `perguntar` the operator may check again.
bool ImpressoraComErro(bool perguntar);
/// Closes what a previous run left open; false when a check or a close
/// failed. Without port or model it shows so and answers true.
bool FechaDocumentosAbertos();
/// Reads the status and shows the collected condition texts.
QString StatusImpressora();

/// Reads the reply of the last BEMATECH command ("MP20FI.RET" of the
/// station folder) into `RetornoBematech`; BEMAFI32/MP2100 ask the library.
bool VerificaRetornoBematech();
/// Reads "STATUS.RET" into `RetornoBematech`.
void LeStatusBematech();

/// Reads the EPSON printer's state afresh and decodes it into five lines.
QString MensagemRetornoEpson();
/// Decodes a 20-character EPSON state into the five lines of text.
QString DecodificaEstadoEpson(const QString& estado);
/// Text of one EPSON return code; "Erro desconhecido" when not in the table.
QString TextoRetornoEpson(int codigo);

/// The question of the on-line and error checks.
inline constexpr const char* kPerguntaImpressoraNaoResponde = "IMPRESSORA NAO RESPONDE, TENTAR NOVAMENTE ?";

} // namespace krav
