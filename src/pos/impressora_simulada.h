#pragma once
// The simulated fiscal printer: one printer that answers every vendor
// library of bibliotecas_ecf.h, so each model's argument formats and reply
// parsing run against it. It keeps its state (open coupon, items, totals,
// payment forms, counters, X readings, Z reductions, tax rates, documents
// open) in "ECFSIMULADA.json" of its folder, read before and written after
// every call, so a restarted program finds the printer as it left it, as a
// real one would be. Replies are laid out at the positions the model
// classes read; "MP20FI.RET" and "STATUS.RET" are written to the same
// folder, where the BEMATECH reply readers look.
//
// What the printer prints (coupons, their cancellation, X readings and Z
// reductions) is appended to the tape file "FITA_ECF.TXT" of the same
// folder, which a user and the tests can read. As a real printer, it
// refuses a second Z reduction on the fiscal day it already closed.
//
// Tests (and a demo wanting trouble) change the state directly and can make
// any call answer a given result a number of times (falha()).

#include "pos/bibliotecas_ecf.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace krav {

struct EstadoSimulado {
    struct Item {
        QString codigo;
        QString descricao;
        QString aliquota;
        qint64 quantidadeMilesimos = 0;
        qint64 precoCentavos = 0;
        qint64 descontoCentavos = 0;
        bool cancelado = false;
    };
    struct Aliquota {
        QString taxa;   ///< four digits, "1800"
        bool iss = false;
    };
    struct Reducao {
        int numero = 0;
        QString momento;  ///< dd/MM/yyyy hh:mm:ss
    };

    bool ligada = true;
    /// Extra ST1 bits (128 end of paper, 64 little paper, 32 clock, 16 error...).
    int st1Extra = 0;
    bool cupomAberto = false;
    bool cupomEmFechamento = false;
    bool relatorioAberto = false;
    bool vinculadoAberto = false;
    /// The last document printed was a coupon that may still be cancelled.
    bool ultimoECupom = false;
    QList<Item> itens;
    QList<QPair<QString, qint64>> pagamentos;
    int coo = 0;              ///< number of the last document
    int crz = 0;              ///< Z reductions made
    int leiturasX = 0;
    int cuponsCancelados = 0;
    QList<Reducao> reducoes;
    QList<Aliquota> aliquotas;  ///< rate k is the printer's number k + 1
    QStringList formas;         ///< payment forms, in programmed order
    /// Text lines of the document being issued (the coupon's consumer and
    /// message, a receipt's or report's lines), printed when it closes.
    QStringList texto;
    int retornoEpson = 0;       ///< return code of the last EPSON call
    qint64 totalCentavos() const;
};

class ImpressoraSimulada : public BibliotecasEcf,
                           BibliotecaBemafi,
                           BibliotecaDaruma,
                           BibliotecaEpson,
                           BibliotecaMp20,
                           BibliotecaSweda,
                           BibliotecaSchalter {
public:
    /// `pasta`: where the state file and the reply files live.
    explicit ImpressoraSimulada(const QString& pasta);

    QString pasta() const { return pasta_; }
    QString arquivoEstado() const;
    /// The printed tape ("FITA_ECF.TXT").
    QString arquivoFita() const;

    /// The state as stored now.
    EstadoSimulado estado() const;
    /// Changes the state and stores it.
    void altera(const std::function<void(EstadoSimulado&)>& mudanca);

    /// Makes the call named `chamada` (its vendor name, e.g.
    /// "Bematech_FI_CancelaCupom", "FormataTX", "ChangePort") answer
    /// `resultado` without acting, `vezes` times (-1: until cleared).
    void falha(const QString& chamada, int resultado, int vezes = -1);
    void limpaFalhas();
    /// Calls made so far, in order, with their arguments ("Daruma_FI_ReducaoZ( , )").
    const QStringList& chamadas() const { return chamadas_; }
    /// The printer's clock (tests fix it so the tape is the same each run).
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

    // Document primitives, shared by every vendor's call (also the entry for
    // the coupon calls of the sale).
    bool abreCupom();
    bool vendeItem(const EstadoSimulado::Item& item);
    bool cancelaItem(int numero);
    bool registraPagamento(const QString& forma, qint64 centavos);
    bool fechaCupom();

    BibliotecaBemafi& bemafi() override { return *this; }
    BibliotecaDaruma& daruma() override { return *this; }
    BibliotecaEpson& epson() override { return *this; }
    BibliotecaMp20& mp20() override { return *this; }
    BibliotecaSweda& sweda() override { return *this; }
    BibliotecaSchalter& schalter() override { return *this; }

private:
    // BEMAFI32
    int Bematech_FI_AbrePortaSerial() override;
    int Bematech_FI_FechaPortaSerial() override;
    int Bematech_FI_VerificaImpressoraLigada() override;
    int Bematech_FI_VerificaEstadoImpressora(int& ack, int& st1, int& st2) override;
    int Bematech_FI_StatusEstendidoMFD(int& status) override;
    int Bematech_FI_RetornoImpressora(int& ack, int& st1, int& st2) override;
    int Bematech_FI_LeituraX() override;
    int Bematech_FI_ReducaoZ(const QString& data, const QString& hora) override;
    int Bematech_FI_CancelaCupom() override;
    int Bematech_FI_NumeroCupom(QString& numero) override;
    int Bematech_FI_LeArquivoRetorno(QString& buffer) override;
    int Bematech_FI_RetornoAliquotas(QString& buffer) override;
    int Bematech_FI_VerificaIndiceAliquotasIss(QString& buffer) override;
    int Bematech_FI_VerificaFormasPagamento(QString& buffer) override;
    int Bematech_FI_FechaRelatorioGerencial() override;
    int Bematech_FI_FechaComprovanteNaoFiscalVinculado() override;
    // Daruma
    int Daruma_FI_VerificaImpressoraLigada() override;
    int Daruma_FI_VerificaEstadoImpressora(int& ack, int& st1, int& st2) override;
    int Daruma_FI_StatusRelatorioGerencial(QString& buffer) override;
    int Daruma_FI_StatusComprovanteNaoFiscalVinculado(QString& buffer) override;
    int Daruma_FI_LeituraX() override;
    int Daruma_FI_ReducaoZ(const QString& data, const QString& hora) override;
    int Daruma_FI_CancelaCupom() override;
    int Daruma_FI_AbreCupom(const QString& cgc) override;
    int Daruma_FI_VendeItem(const QString& codigo, const QString& descricao, const QString& aliquota,
                            const QString& tipoQuantidade, const QString& quantidade, int casas, const QString& valor,
                            const QString& tipoDesconto, const QString& desconto) override;
    int Bematech_FI_AbreCupom(const QString& cgc) override;
    int Bematech_FI_CancelaItemGenerico(const QString& item) override;
    int Daruma_FI_CancelaItemGenerico(const QString& item) override;
    int EPSON_Fiscal_Cancelar_Item(const QString& item) override;
    int ecfCancItemDef(const QString& item, const QString& observacao) override;
    int Bematech_FI_VendeItem(const QString& codigo, const QString& descricao, const QString& aliquota,
                              const QString& tipoQuantidade, const QString& quantidade, int casas, const QString& valor,
                              const QString& tipoDesconto, const QString& desconto) override;
    int EPSON_Fiscal_Abrir_Cupom(const QString& cgc, const QString& nome, const QString& endereco1,
                                 const QString& endereco2, int posicao) override;
    int EPSON_Fiscal_Vender_Item(const QString& codigo, const QString& descricao, const QString& quantidade,
                                 int casasQuantidade, const QString& unidade, const QString& preco, int casasPreco,
                                 const QString& aliquota, int linhas) override;
    int EPSON_Fiscal_Desconto_Acrescimo_Item(const QString& valor, int casas, int desconto, int percentual) override;
    int ecfVendaItem(const QString& descricao, const QString& valorCentavos, int aliquota) override;
    int ecfDescItem(int tipo, const QString& texto, const QString& valorCentavos) override;
    // Coupon closing
    int Bematech_FI_IniciaFechamentoCupom(const QString& tipo, const QString& modo, const QString& valor) override;
    int Bematech_FI_EfetuaFormaPagamento(const QString& forma, const QString& valor) override;
    int Bematech_FI_TerminaFechamentoCupom(const QString& mensagem) override;
    int Daruma_FI_IniciaFechamentoCupom(const QString& tipo, const QString& modo, const QString& valor) override;
    int Daruma_FI_EfetuaFormaPagamento(const QString& forma, const QString& valor) override;
    int Daruma_FI_IdentificaConsumidor(const QString& nome, const QString& endereco, const QString& documento) override;
    int Daruma_FI_TerminaFechamentoCupom(const QString& mensagem) override;
    int Daruma_FI_AbreComprovanteNaoFiscalVinculado(const QString& forma, const QString& valor,
                                                    const QString& numeroCupom) override;
    int Daruma_FI_UsaComprovanteNaoFiscalVinculado(const QString& texto) override;
    int EPSON_Fiscal_Pagamento(const QString& codigo, const QString& valor, int casas, const QString& descricao,
                               const QString& texto) override;
    int EPSON_Fiscal_Imprimir_Mensagem(const QStringList& linhas) override;
    int EPSON_Fiscal_Fechar_Cupom(bool cortaPapel, bool adicional) override;
    int EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(const QString& numero) override;
    int EPSON_NaoFiscal_Imprimir_Linha(const QString& linha) override;
    int ecfPagCancPag(int tipo, const QString& texto, const QString& valorCentavos, int a, int b) override;
    int ecfImpLinha(const QString& linha) override;
    int ecfFimTrans(const QString& texto) override;
    int ecfInicCupomNFiscal(int tipo) override;
    int ecfLineFeed(int tipo, int linhas) override;
    int Bematech_FI_AbreComprovanteNaoFiscalVinculado(const QString& forma, const QString& valor,
                                                      const QString& numeroCupom) override;
    int Bematech_FI_UsaComprovanteNaoFiscalVinculado(const QString& texto) override;
    int Bematech_FI_RelatorioGerencial(const QString& texto) override;
    int Bematech_FI_LeituraMemoriaFiscalData(const QString& inicio, const QString& fim) override;
    int Daruma_FI_EfetuaFormaPagamentoDescricaoForma(const QString& forma, const QString& valor,
                                                     const QString& descricao) override;
    int Daruma_FI_AbreRelatorioGerencial() override;
    int Daruma_FI_RelatorioGerencial(const QString& texto) override;
    int Daruma_FI_LeituraMemoriaFiscalData(const QString& inicio, const QString& fim) override;
    int EPSON_Obter_Dados_MF_MFD(const QString& inicio, const QString& fim, int tipo, int a, int b, int c,
                                 const QString& saida) override;
    int ecfVenda_Item(const QString& codigo, const QString& descricao, const QString& inteiros,
                      const QString& milesimos, const QString& precoCentavos, int aliquota) override;
    int ecfPagamento(int tipo, const QString& codigo, const QString& valorCentavos, int flag) override;
    /// Opens a linked receipt or a report; false when another document is open.
    bool abreDocumento(bool& aberto);
    /// Adds a text's lines (split at line ends) to the document being issued.
    void acrescentaTexto(const QString& texto);
    /// The fiscal-memory reading between two typed dates; false on a bad date.
    bool leituraMemoria(const QDate& inicio, const QDate& fim, QStringList& linhas);
    /// The closing calls of the libraries that answer 1/0, on the primitives.
    int iniciaFechamentoTexto(const char* nome, const QString& tipo, const QString& modo, const QString& valor);
    int pagamentoTexto(const char* nome, const QString& forma, const QString& valor);
    int terminaFechamentoTexto(const char* nome, const QString& mensagem);
    /// The item calls of the text-argument libraries, on the shared primitives.
    int vendeItemTexto(const char* nome, const QString& codigo, const QString& descricao, const QString& aliquota,
                       const QString& tipoQuantidade, const QString& quantidade, int casas, const QString& valor,
                       const QString& tipoDesconto, const QString& desconto);
    int abreCupomTexto(const char* nome, const QString& cgc);
    bool descontoUltimoItem(qint64 centavos);
    int Daruma_FI_NumeroCupom(QString& numero) override;
    int Daruma_FI_LerAliquotasComIndice(QString& buffer) override;
    int Daruma_FI_ProgramaFormasPagamento(const QString& lista) override;
    int Daruma_FI_VerificaDescricaoFormasPagamento(QString& buffer) override;
    int Daruma_FI_FechaRelatorioGerencial() override;
    int Daruma_FI_FechaComprovanteNaoFiscalVinculado() override;
    // Epson
    int EPSON_Obter_Estado_Impressora(QString& estado) override;
    int EPSON_Obter_Contadores(QString& contadores) override;
    int EPSON_RelatorioFiscal_LeituraX(bool imprime) override;
    int EPSON_RelatorioFiscal_RZ(const QString& data, const QString& hora, int modo, QString& numero) override;
    int EPSON_Fiscal_Cancelar_Cupom(bool imprime) override;
    int EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(bool imprime) override;
    int EPSON_NaoFiscal_Fechar_Comprovante(bool imprime) override;
    int EPSON_Obter_Tabela_Pagamentos(QString& tabela) override;
    // Mp20 (BEMATECH raw)
    bool IniPortaStr(const QString& porta) override;
    bool FechaPorta() override;
    int FormataTX(const QString& comando) override;
    // SWEDA
    int AbrePorta(int porta, int a, int b, int c) override;
    int FechaPortaLocal() override;
    int EnviaComando(const QString& comando) override;
    int LeResposta(QString& resposta, int tamanho) override;
    int FechaPortaRemota(int handle) override;
    int AbrePortaRemota(int porta, int a, int b, int c) override;
    int LeRespostaRemota(int handle, QString& resposta, int tamanho) override;
    int EnviaComandoRemoto(int handle, const QString& comando) override;
    // SCHALTER
    int ChangePort(int indice) override;
    int ecfLeituraX(const QString& texto) override;
    int ecfReducaoZ(const QString& texto) override;
    int ecfCancVenda(const QString& texto) override;
    int ecfCancDoc(const QString& texto) override;
    QString ecfStatusCupom() override;
    QString ecfLeituraXSerial() override;
    QString ecfStatusAliquotas(int aliquota) override;
    QString ecfStatusImp() override;
    int ecfImpCab(int argumento) override;

    struct Falha {
        int resultado = 0;
        int vezes = -1;
    };

    /// Records the call; true (and `resultado` set) when a forced failure answers it.
    bool forcada(const QString& chamada, int& resultado);
    void carrega();
    void grava();
    int fechaDocumento(bool& aberto);
    int st1() const;
    // Operations on the loaded state; false when the printer refuses.
    bool leituraXInterna();
    bool reducaoZInterna();
    bool cancelaCupomInterno();
    QString respostaBematech(const QString& codigo, const QStringList& campos, bool& ok);
    QString respostaSweda(const QString& comando, bool& ok);
    void escreveRetorno(const QString& nome, const QString& linha);
    /// Appends a document to the tape: a heading with its COO and time, its lines.
    void imprime(const QString& titulo, const QStringList& linhas = {});

    QString pasta_;
    EstadoSimulado e_;
    QMap<QString, Falha> falhas_;
    QStringList chamadas_;
    QString respostaSweda_;
    QString ultimoRetornoBemafi_;
    bool carregado_ = false;
};

} // namespace krav
