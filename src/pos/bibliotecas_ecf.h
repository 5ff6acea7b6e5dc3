#pragma once
// The calls this program makes into the fiscal-printer vendors' libraries,
// one abstract class per library, written from what the program passes and
// what it relies on. The libraries do not exist on this platform: the
// simulated printer implements every class (ImpressoraSimulada), and a
// station without it gets BibliotecasAusentes, whose every call fails as a
// printer that does not answer. Each model class of impressora_fiscal.cpp
// formats its arguments and parses its replies against these calls, so the
// same code drives the simulator and any real binding added later.
//
// Conventions kept from the libraries: every call returns an integer status
// whose success value is the library's own (1 for the Daruma and BEMAFI32
// libraries, 0 for Epson, SCHALTER and SWEDA); output buffers arrive filled
// with blanks to the size the caller reserved, and the library overwrites
// them from the left without changing their length.

#include <QString>
#include <QStringList>
#include <memory>

namespace krav {

/// `BEMAFI32.DLL` (models BEMAFI32 and MP2100). Success is 1.
class BibliotecaBemafi {
public:
    virtual ~BibliotecaBemafi() = default;
    virtual int Bematech_FI_AbrePortaSerial() = 0;
    virtual int Bematech_FI_FechaPortaSerial() = 0;
    virtual int Bematech_FI_VerificaImpressoraLigada() = 0;
    virtual int Bematech_FI_VerificaEstadoImpressora(int& ack, int& st1, int& st2) = 0;
    virtual int Bematech_FI_StatusEstendidoMFD(int& status) = 0;
    virtual int Bematech_FI_RetornoImpressora(int& ack, int& st1, int& st2) = 0;
    virtual int Bematech_FI_LeituraX() = 0;
    virtual int Bematech_FI_ReducaoZ(const QString& data, const QString& hora) = 0;
    virtual int Bematech_FI_CancelaCupom() = 0;
    virtual int Bematech_FI_NumeroCupom(QString& numero) = 0;
    /// On a terminal server: the reply of the last reading, into `buffer`.
    virtual int Bematech_FI_LeArquivoRetorno(QString& buffer) = 0;
    virtual int Bematech_FI_RetornoAliquotas(QString& buffer) = 0;
    virtual int Bematech_FI_VerificaIndiceAliquotasIss(QString& buffer) = 0;
    virtual int Bematech_FI_VerificaFormasPagamento(QString& buffer) = 0;
    virtual int Bematech_FI_FechaRelatorioGerencial() = 0;
    virtual int Bematech_FI_FechaComprovanteNaoFiscalVinculado() = 0;
    // Coupon items: the same arguments as the Daruma calls.
    virtual int Bematech_FI_AbreCupom(const QString& cgc) = 0;
    virtual int Bematech_FI_CancelaItemGenerico(const QString& item) = 0;
    virtual int Bematech_FI_VendeItem(const QString& codigo, const QString& descricao, const QString& aliquota,
                                      const QString& tipoQuantidade, const QString& quantidade, int casas,
                                      const QString& valor, const QString& tipoDesconto, const QString& desconto) = 0;
    // Coupon closing: discount/surcharge kind, its kind of value and the value
    // ("D", "%", "0000"); the payment by description and "%14.2f" amount; the
    // closing message.
    virtual int Bematech_FI_IniciaFechamentoCupom(const QString& tipo, const QString& modo, const QString& valor) = 0;
    virtual int Bematech_FI_EfetuaFormaPagamento(const QString& forma, const QString& valor) = 0;
    virtual int Bematech_FI_TerminaFechamentoCupom(const QString& mensagem) = 0;
    // Receipt linked to the coupon's payment (form "TEF" and an empty
    // coupon number for card receipts), one text per call; the management
    // report opens with its first line.
    virtual int Bematech_FI_AbreComprovanteNaoFiscalVinculado(const QString& forma, const QString& valor,
                                                              const QString& numeroCupom) = 0;
    virtual int Bematech_FI_UsaComprovanteNaoFiscalVinculado(const QString& texto) = 0;
    virtual int Bematech_FI_RelatorioGerencial(const QString& texto) = 0;
    /// Fiscal-memory reading between two dates typed "dd/MM/yyyy".
    virtual int Bematech_FI_LeituraMemoriaFiscalData(const QString& inicio, const QString& fim) = 0;
};

/// `Daruma32.dll` (models DARUMA345 and FS600). Success is 1.
class BibliotecaDaruma {
public:
    virtual ~BibliotecaDaruma() = default;
    virtual int Daruma_FI_VerificaImpressoraLigada() = 0;
    virtual int Daruma_FI_VerificaEstadoImpressora(int& ack, int& st1, int& st2) = 0;
    virtual int Daruma_FI_StatusRelatorioGerencial(QString& buffer) = 0;
    virtual int Daruma_FI_StatusComprovanteNaoFiscalVinculado(QString& buffer) = 0;
    virtual int Daruma_FI_LeituraX() = 0;
    virtual int Daruma_FI_ReducaoZ(const QString& data, const QString& hora) = 0;
    virtual int Daruma_FI_CancelaCupom() = 0;
    virtual int Daruma_FI_NumeroCupom(QString& numero) = 0;
    virtual int Daruma_FI_LerAliquotasComIndice(QString& buffer) = 0;
    virtual int Daruma_FI_ProgramaFormasPagamento(const QString& lista) = 0;
    virtual int Daruma_FI_VerificaDescricaoFormasPagamento(QString& buffer) = 0;
    virtual int Daruma_FI_FechaRelatorioGerencial() = 0;
    virtual int Daruma_FI_FechaComprovanteNaoFiscalVinculado() = 0;
    /// Opens a coupon for the client's CGC (may be empty).
    virtual int Daruma_FI_AbreCupom(const QString& cgc) = 0;
    virtual int Daruma_FI_CancelaItemGenerico(const QString& item) = 0;
    /// One item: quantity kind "F" (fractional) with `casas` decimals;
    /// discount kind "%" or "$".
    virtual int Daruma_FI_VendeItem(const QString& codigo, const QString& descricao, const QString& aliquota,
                                    const QString& tipoQuantidade, const QString& quantidade, int casas,
                                    const QString& valor, const QString& tipoDesconto, const QString& desconto) = 0;
    // Coupon closing, as the BEMAFI32 calls, plus the consumer and the
    // receipt linked to the coupon's payment.
    virtual int Daruma_FI_IniciaFechamentoCupom(const QString& tipo, const QString& modo, const QString& valor) = 0;
    virtual int Daruma_FI_EfetuaFormaPagamento(const QString& forma, const QString& valor) = 0;
    virtual int Daruma_FI_IdentificaConsumidor(const QString& nome, const QString& endereco, const QString& documento) = 0;
    virtual int Daruma_FI_TerminaFechamentoCupom(const QString& mensagem) = 0;
    virtual int Daruma_FI_AbreComprovanteNaoFiscalVinculado(const QString& forma, const QString& valor,
                                                            const QString& numeroCupom) = 0;
    virtual int Daruma_FI_UsaComprovanteNaoFiscalVinculado(const QString& texto) = 0;
    /// The payment with the form's description (may be empty).
    virtual int Daruma_FI_EfetuaFormaPagamentoDescricaoForma(const QString& forma, const QString& valor,
                                                             const QString& descricao) = 0;
    // Management report: opened explicitly, one text per call.
    virtual int Daruma_FI_AbreRelatorioGerencial() = 0;
    virtual int Daruma_FI_RelatorioGerencial(const QString& texto) = 0;
    virtual int Daruma_FI_LeituraMemoriaFiscalData(const QString& inicio, const QString& fim) = 0;
};

/// `InterfaceEpson.dll` (model EPSON). Success is 0.
class BibliotecaEpson {
public:
    virtual ~BibliotecaEpson() = default;
    virtual int EPSON_Obter_Estado_Impressora(QString& estado) = 0;
    virtual int EPSON_Obter_Contadores(QString& contadores) = 0;
    virtual int EPSON_RelatorioFiscal_LeituraX(bool imprime) = 0;
    virtual int EPSON_RelatorioFiscal_RZ(const QString& data, const QString& hora, int modo, QString& numero) = 0;
    virtual int EPSON_Fiscal_Cancelar_Cupom(bool imprime) = 0;
    virtual int EPSON_Fiscal_Cancelar_Item(const QString& item) = 0;
    virtual int EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(bool imprime) = 0;
    virtual int EPSON_NaoFiscal_Fechar_Comprovante(bool imprime) = 0;
    virtual int EPSON_Obter_Tabela_Pagamentos(QString& tabela) = 0;
    virtual int EPSON_Fiscal_Abrir_Cupom(const QString& cgc, const QString& nome, const QString& endereco1,
                                         const QString& endereco2, int posicao) = 0;
    /// Amounts as digits without separator, with the decimals given.
    virtual int EPSON_Fiscal_Vender_Item(const QString& codigo, const QString& descricao, const QString& quantidade,
                                         int casasQuantidade, const QString& unidade, const QString& preco,
                                         int casasPreco, const QString& aliquota, int linhas) = 0;
    /// `desconto` 1 = a discount; `percentual` 1 = a percentage.
    virtual int EPSON_Fiscal_Desconto_Acrescimo_Item(const QString& valor, int casas, int desconto, int percentual) = 0;
    // Coupon closing: the payment (code, digits with `casas` decimals,
    // description, extra text), up to eight message lines, the closing.
    virtual int EPSON_Fiscal_Pagamento(const QString& codigo, const QString& valor, int casas, const QString& descricao,
                                       const QString& texto) = 0;
    virtual int EPSON_Fiscal_Imprimir_Mensagem(const QStringList& linhas) = 0;
    virtual int EPSON_Fiscal_Fechar_Cupom(bool cortaPapel, bool adicional) = 0;
    // Management report: opened by its number, one line per call.
    virtual int EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(const QString& numero) = 0;
    virtual int EPSON_NaoFiscal_Imprimir_Linha(const QString& linha) = 0;
    /// The fiscal-memory data between two dates ("ddMMyyyy") written to the
    /// text file `saida`.
    virtual int EPSON_Obter_Dados_MF_MFD(const QString& inicio, const QString& fim, int tipo, int a, int b, int c,
                                         const QString& saida) = 0;
};

/// `Mp20fi32.dll` (model BEMATECH): raw commands; the printer's reply is
/// left by the library in the reply files "MP20FI.RET" and, for the status
/// command, "STATUS.RET" in the station folder.
class BibliotecaMp20 {
public:
    virtual ~BibliotecaMp20() = default;
    /// True when the port ("COM1", ...) was opened.
    virtual bool IniPortaStr(const QString& porta) = 0;
    virtual bool FechaPorta() = 0;
    /// 0 = sent; 1 = communication failure.
    virtual int FormataTX(const QString& comando) = 0;
};

/// `SWECF.DLL` and, on a terminal server, `SWECFRAT.DLL` (model SWEDA),
/// imported by number; the names here say what each number does. Success
/// is 0; the remote open returns the port handle (valid 0 to 48).
class BibliotecaSweda {
public:
    virtual ~BibliotecaSweda() = default;
    // SWECF.DLL
    virtual int AbrePorta(int porta, int a, int b, int c) = 0;          // 1
    virtual int FechaPortaLocal() = 0;                                   // 2
    virtual int EnviaComando(const QString& comando) = 0;                // 3
    virtual int LeResposta(QString& resposta, int tamanho) = 0;         // 4
    // SWECFRAT.DLL
    virtual int FechaPortaRemota(int handle) = 0;                        // 1
    virtual int AbrePortaRemota(int porta, int a, int b, int c) = 0;    // 2
    virtual int LeRespostaRemota(int handle, QString& resposta, int tamanho) = 0;  // 3
    virtual int EnviaComandoRemoto(int handle, const QString& comando) = 0;       // 5
};

/// `dll32phi.dll` (models SCHALTER2 and SCHALTER30). The `ecf` calls return
/// 0 or an error number; the status calls return a text in which "Erro"
/// marks a failure.
class BibliotecaSchalter {
public:
    virtual ~BibliotecaSchalter() = default;
    /// Selects port index 0 or 1; returns the index selected.
    virtual int ChangePort(int indice) = 0;
    virtual int ecfLeituraX(const QString& texto) = 0;
    virtual int ecfReducaoZ(const QString& texto) = 0;
    virtual int ecfCancVenda(const QString& texto) = 0;
    virtual int ecfCancDoc(const QString& texto) = 0;
    virtual int ecfCancItemDef(const QString& item, const QString& observacao) = 0;
    virtual QString ecfStatusCupom() = 0;
    virtual QString ecfLeituraXSerial() = 0;
    virtual QString ecfStatusAliquotas(int aliquota) = 0;
    /// The printer's own state; "Erro" in the text marks a failure, its
    /// characters 7-10 the error number.
    virtual QString ecfStatusImp() = 0;
    /// Prints the coupon header; 0 or an error number.
    virtual int ecfImpCab(int argumento) = 0;
    /// One item: its 30 + 17 character line, its total in cents as text and
    /// the tax slot; 0 or an error number.
    virtual int ecfVendaItem(const QString& descricao, const QString& valorCentavos, int aliquota) = 0;
    /// Discount on the last item, in cents as text; 0 or an error number.
    virtual int ecfDescItem(int tipo, const QString& texto, const QString& valorCentavos) = 0;
    // Coupon closing: the payment (kind, text, value in cents as text, two
    // flags), free lines, the end of the document; a non-fiscal document
    // opened; paper fed.
    virtual int ecfPagCancPag(int tipo, const QString& texto, const QString& valorCentavos, int a, int b) = 0;
    virtual int ecfImpLinha(const QString& linha) = 0;
    virtual int ecfFimTrans(const QString& texto) = 0;
    virtual int ecfInicCupomNFiscal(int tipo) = 0;
    virtual int ecfLineFeed(int tipo, int linhas) = 0;
    /// SCHALTER30's item: code (13 digits), description (63 characters),
    /// the quantity's whole units and thousandths (3 digits each), the unit
    /// price in cents (9 digits), the tax slot; 0 or an error number.
    virtual int ecfVenda_Item(const QString& codigo, const QString& descricao, const QString& inteiros,
                              const QString& milesimos, const QString& precoCentavos, int aliquota) = 0;
    /// SCHALTER30's payment: the form's slot, its code, the value in cents
    /// as text, a flag; 0 or an error number.
    virtual int ecfPagamento(int tipo, const QString& codigo, const QString& valorCentavos, int flag) = 0;
};

/// The libraries in force on this station.
struct BibliotecasEcf {
    virtual ~BibliotecasEcf() = default;
    virtual BibliotecaBemafi& bemafi() = 0;
    virtual BibliotecaDaruma& daruma() = 0;
    virtual BibliotecaEpson& epson() = 0;
    virtual BibliotecaMp20& mp20() = 0;
    virtual BibliotecaSweda& sweda() = 0;
    virtual BibliotecaSchalter& schalter() = 0;
};

/// Libraries of a station without a fiscal printer: every call fails as a
/// printer that does not answer, so every operation reports its failure.
std::unique_ptr<BibliotecasEcf> criaBibliotecasAusentes();

/// True when the station asks for the simulated printer: the marker file
/// "SIMULADA.TXT" in the station folder, or the setting `KRAV_ECF_SIMULADA`.
bool ecfSimuladaEscolhida();

/// The model word the station's simulated printer should play: the setting
/// `KRAV_ECF_SIMULADA` or the first line of "SIMULADA.TXT", upper-cased;
/// empty when it names none (the branch's model is kept).
QString modeloEcfSimulada();

/// The libraries in force: the installed ones, or else the simulated
/// printer when the station asks for it, or else the absent libraries.
BibliotecasEcf& bibliotecasEcf();

/// Installs other libraries (tests); returns the previous ones, if any.
std::unique_ptr<BibliotecasEcf> instalaBibliotecasEcf(std::unique_ptr<BibliotecasEcf> novas);

} // namespace krav
