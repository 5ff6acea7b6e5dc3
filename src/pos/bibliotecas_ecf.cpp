/*
 * Decides which set of fiscal-printer libraries the program talks to. A single static Registro
 * holds an installed set, which wins, and a default set built on demand: the simulated printer
 * when an environment variable or marker file asks for it, otherwise an object that fails its
 * calls. `bibliotecasEcf` compares the current station folder and choice with those the default
 * was built for, and rebuilds it when either differs. Callers receive a reference to an object the
 * registry owns, so a rebuild ends the life of the earlier default; fetch the reference again
 * instead of keeping it.
 */
#include "pos/bibliotecas_ecf.h"

#include "core/caminhos.h"
#include "pos/impressora_simulada.h"

#include <QFile>

namespace krav {

namespace {

// Every call answers as a printer that does not respond.
class Ausentes final : public BibliotecasEcf,
                       BibliotecaBemafi,
                       BibliotecaDaruma,
                       BibliotecaEpson,
                       BibliotecaMp20,
                       BibliotecaSweda,
                       BibliotecaSchalter {
public:
    // One object plays all six libraries. They are private bases, so outside code reaches their
    // calls through these accessors, and the references live as long as this object.
    BibliotecaBemafi& bemafi() override { return *this; }
    BibliotecaDaruma& daruma() override { return *this; }
    BibliotecaEpson& epson() override { return *this; }
    BibliotecaMp20& mp20() override { return *this; }
    BibliotecaSweda& sweda() override { return *this; }
    BibliotecaSchalter& schalter() override { return *this; }

private:
    // Works under both conventions, since -1 is neither the success value 1 nor the success value
    // 0.
    static constexpr int kFalha = -1;
    int Bematech_FI_AbrePortaSerial() override { return kFalha; }
    int Bematech_FI_FechaPortaSerial() override { return kFalha; }
    int Bematech_FI_VerificaImpressoraLigada() override { return kFalha; }
    // The output arguments stay as the caller set them, here and in most calls below, so the
    // status has to be tested before they are read.
    int Bematech_FI_VerificaEstadoImpressora(int&, int&, int&) override { return kFalha; }
    int Bematech_FI_StatusEstendidoMFD(int&) override { return kFalha; }
    int Bematech_FI_RetornoImpressora(int&, int&, int&) override { return kFalha; }
    int Bematech_FI_LeituraX() override { return kFalha; }
    int Bematech_FI_ReducaoZ(const QString&, const QString&) override { return kFalha; }
    int Bematech_FI_CancelaCupom() override { return kFalha; }
    int Bematech_FI_NumeroCupom(QString&) override { return kFalha; }
    // 0 is a failure in this library, whose success is 1; the buffer is not filled.
    int Bematech_FI_LeArquivoRetorno(QString&) override { return 0; }
    int Bematech_FI_RetornoAliquotas(QString&) override { return kFalha; }
    int Bematech_FI_VerificaIndiceAliquotasIss(QString&) override { return kFalha; }
    int Bematech_FI_VerificaFormasPagamento(QString&) override { return kFalha; }
    int Bematech_FI_FechaRelatorioGerencial() override { return kFalha; }
    int Bematech_FI_FechaComprovanteNaoFiscalVinculado() override { return kFalha; }
    int Daruma_FI_VerificaImpressoraLigada() override { return kFalha; }
    int Daruma_FI_VerificaEstadoImpressora(int&, int&, int&) override { return kFalha; }
    int Daruma_FI_StatusRelatorioGerencial(QString&) override { return kFalha; }
    int Daruma_FI_StatusComprovanteNaoFiscalVinculado(QString&) override { return kFalha; }
    int Daruma_FI_LeituraX() override { return kFalha; }
    int Daruma_FI_ReducaoZ(const QString&, const QString&) override { return kFalha; }
    int Daruma_FI_CancelaCupom() override { return kFalha; }
    int Daruma_FI_NumeroCupom(QString&) override { return kFalha; }
    int Daruma_FI_LerAliquotasComIndice(QString&) override { return kFalha; }
    int Daruma_FI_ProgramaFormasPagamento(const QString&) override { return kFalha; }
    int Daruma_FI_VerificaDescricaoFormasPagamento(QString&) override { return kFalha; }
    int Daruma_FI_FechaRelatorioGerencial() override { return kFalha; }
    int Daruma_FI_FechaComprovanteNaoFiscalVinculado() override { return kFalha; }
    // Success is 0 for this library, so the failure value must not be 0.
    int EPSON_Obter_Estado_Impressora(QString&) override { return kFalha; }
    int EPSON_Obter_Contadores(QString&) override { return kFalha; }
    int EPSON_RelatorioFiscal_LeituraX(bool) override { return kFalha; }
    int EPSON_RelatorioFiscal_RZ(const QString&, const QString&, int, QString&) override { return kFalha; }
    int EPSON_Fiscal_Cancelar_Cupom(bool) override { return kFalha; }
    int EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(bool) override { return kFalha; }
    int EPSON_NaoFiscal_Fechar_Comprovante(bool) override { return kFalha; }
    int EPSON_Obter_Tabela_Pagamentos(QString&) override { return kFalha; }
    int Bematech_FI_AbreCupom(const QString&) override { return kFalha; }
    int Bematech_FI_CancelaItemGenerico(const QString&) override { return kFalha; }
    int Daruma_FI_CancelaItemGenerico(const QString&) override { return kFalha; }
    int EPSON_Fiscal_Cancelar_Item(const QString&) override { return kFalha; }
    // Any nonzero number is an error for this library, so -1 serves as well as the 1 used by its
    // other calls.
    int ecfCancItemDef(const QString&, const QString&) override { return kFalha; }
    int Bematech_FI_VendeItem(const QString&, const QString&, const QString&, const QString&, const QString&, int,
                              const QString&, const QString&, const QString&) override { return kFalha; }
    int Daruma_FI_AbreCupom(const QString&) override { return kFalha; }
    int Daruma_FI_VendeItem(const QString&, const QString&, const QString&, const QString&, const QString&, int,
                            const QString&, const QString&, const QString&) override { return kFalha; }
    int EPSON_Fiscal_Abrir_Cupom(const QString&, const QString&, const QString&, const QString&, int) override
    {
        return kFalha;
    }
    int EPSON_Fiscal_Vender_Item(const QString&, const QString&, const QString&, int, const QString&, const QString&,
                                 int, const QString&, int) override { return kFalha; }
    int EPSON_Fiscal_Desconto_Acrescimo_Item(const QString&, int, int, int) override { return kFalha; }
    int ecfVendaItem(const QString&, const QString&, int) override { return kFalha; }
    int ecfDescItem(int, const QString&, const QString&) override { return kFalha; }
    // False means the port was not opened, so a caller that tests it stops before sending a
    // command.
    bool IniPortaStr(const QString&) override { return false; }
    bool FechaPorta() override { return false; }
    // 1 is this call's communication failure; 0 would say the command was sent.
    int FormataTX(const QString&) override { return 1; }
    int AbrePorta(int, int, int, int) override { return kFalha; }
    int FechaPortaLocal() override { return kFalha; }
    int EnviaComando(const QString&) override { return kFalha; }
    // Besides the failing status, the reply receives a fixed text, so a caller that parses the
    // reply does not work on what its buffer held before. The requested size is ignored.
    int LeResposta(QString& r, int) override
    {
        r = QStringLiteral(".-P0006}");
        return kFalha;
    }
    int FechaPortaRemota(int) override { return kFalha; }
    // A successful open returns a handle from 0 to 48, so -1 cannot be taken for one.
    int AbrePortaRemota(int, int, int, int) override { return kFalha; }
    // Shares the local reply, so both ways of reaching the printer give the same text and status.
    int LeRespostaRemota(int, QString& r, int t) override { return LeResposta(r, t); }
    int EnviaComandoRemoto(int, const QString&) override { return kFalha; }
    // The call returns the index selected, 0 or 1; -1 matches neither.
    int ChangePort(int) override { return kFalha; }
    // These calls return 0 or an error number, so 1 reports a failure where 0 would pass for a
    // printed report.
    int ecfLeituraX(const QString&) override { return 1; }
    int ecfReducaoZ(const QString&) override { return 1; }
    int ecfCancVenda(const QString&) override { return 1; }
    int ecfCancDoc(const QString&) override { return 1; }
    // Callers recognise a failure by the word "Erro" in the text, so it must stay in these
    // replies.
    QString ecfStatusCupom() override { return QStringLiteral("Erro 01 - sem resposta"); }
    QString ecfLeituraXSerial() override { return QStringLiteral("Erro 01 - sem resposta"); }
    QString ecfStatusAliquotas(int) override { return QStringLiteral("Erro 01 - sem resposta"); }
    // The colon and the four digits matter: characters 7-10 are read as the error number, and in
    // "Erro: 0001" they are "0001". The shorter "Erro 01" form would put other characters there.
    QString ecfStatusImp() override { return QStringLiteral("Erro: 0001 - sem resposta"); }
    int ecfImpCab(int) override { return 1; }
    int Bematech_FI_AbreComprovanteNaoFiscalVinculado(const QString&, const QString&, const QString&) override
    {
        return kFalha;
    }
    int Bematech_FI_UsaComprovanteNaoFiscalVinculado(const QString&) override { return kFalha; }
    int Bematech_FI_RelatorioGerencial(const QString&) override { return kFalha; }
    int Bematech_FI_LeituraMemoriaFiscalData(const QString&, const QString&) override { return kFalha; }
    int Daruma_FI_EfetuaFormaPagamentoDescricaoForma(const QString&, const QString&, const QString&) override
    {
        return kFalha;
    }
    int Daruma_FI_AbreRelatorioGerencial() override { return kFalha; }
    int Daruma_FI_RelatorioGerencial(const QString&) override { return kFalha; }
    int Daruma_FI_LeituraMemoriaFiscalData(const QString&, const QString&) override { return kFalha; }
    int EPSON_Obter_Dados_MF_MFD(const QString&, const QString&, int, int, int, int, const QString&) override
    {
        return kFalha;
    }
    // Error number again, as in the payment and closing calls of this library further down.
    int ecfVenda_Item(const QString&, const QString&, const QString&, const QString&, const QString&, int) override
    {
        return 1;
    }
    int ecfPagamento(int, const QString&, const QString&, int) override { return 1; }
    int Bematech_FI_IniciaFechamentoCupom(const QString&, const QString&, const QString&) override { return kFalha; }
    int Bematech_FI_EfetuaFormaPagamento(const QString&, const QString&) override { return kFalha; }
    int Bematech_FI_TerminaFechamentoCupom(const QString&) override { return kFalha; }
    int Daruma_FI_IniciaFechamentoCupom(const QString&, const QString&, const QString&) override { return kFalha; }
    int Daruma_FI_EfetuaFormaPagamento(const QString&, const QString&) override { return kFalha; }
    int Daruma_FI_IdentificaConsumidor(const QString&, const QString&, const QString&) override { return kFalha; }
    int Daruma_FI_TerminaFechamentoCupom(const QString&) override { return kFalha; }
    int Daruma_FI_AbreComprovanteNaoFiscalVinculado(const QString&, const QString&, const QString&) override
    {
        return kFalha;
    }
    int Daruma_FI_UsaComprovanteNaoFiscalVinculado(const QString&) override { return kFalha; }
    int EPSON_Fiscal_Pagamento(const QString&, const QString&, int, const QString&, const QString&) override
    {
        return kFalha;
    }
    int EPSON_Fiscal_Imprimir_Mensagem(const QStringList&) override { return kFalha; }
    int EPSON_Fiscal_Fechar_Cupom(bool, bool) override { return kFalha; }
    int EPSON_NaoFiscal_Abrir_Relatorio_Gerencial(const QString&) override { return kFalha; }
    int EPSON_NaoFiscal_Imprimir_Linha(const QString&) override { return kFalha; }
    int ecfPagCancPag(int, const QString&, const QString&, int, int) override { return 1; }
    int ecfImpLinha(const QString&) override { return 1; }
    int ecfFimTrans(const QString&) override { return 1; }
    int ecfInicCupomNFiscal(int) override { return 1; }
    int ecfLineFeed(int, int) override { return 1; }
};

// Owns both sets. `pastaPadrao` and `simuladaPadrao` record what `padrao` was built for and must
// change together with it.
struct Registro {
    // Null means nothing was installed and the default applies.
    std::unique_ptr<BibliotecasEcf> instaladas;
    // Made on demand for the station folder in force, so a changed folder
    // (a test's own station) gets its own printer.
    std::unique_ptr<BibliotecasEcf> padrao;
    QString pastaPadrao;
    bool simuladaPadrao = false;
};

// Created on first use, so it does not depend on the initialisation order of other static objects.
Registro& registro()
{
    static Registro r;
    return r;
}

// An absent, unreadable or empty marker file gives an empty string, which `modeloEcfSimulada`
// treats as no model named.
QString linhaMarcador()
{
    // The name is matched without regard to case because a file system may tell "simulada.txt"
    // from "SIMULADA.TXT".
    const QString arq = caminhos::achaSemCaixa(caminhos::estacao(), QStringLiteral("SIMULADA.TXT"));
    if (arq.isEmpty())
        return QString();
    QFile f(arq);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // `readLine` keeps the line break, which `trimmed` removes along with surrounding blanks.
    return QString::fromLatin1(f.readLine()).trimmed();
}

} // namespace

// The class is local to this source, so other code obtains it through this function.
std::unique_ptr<BibliotecasEcf> criaBibliotecasAusentes() { return std::make_unique<Ausentes>(); }

bool ecfSimuladaEscolhida()
{
    // Presence alone decides: the variable counts whatever its value, and the marker file counts
    // even when empty.
    return qEnvironmentVariableIsSet("KRAV_ECF_SIMULADA")
           || caminhos::existeSemCaixa(caminhos::estacao(), QStringLiteral("SIMULADA.TXT"));
}

QString modeloEcfSimulada()
{
    QString m = qEnvironmentVariable("KRAV_ECF_SIMULADA").trimmed();
    // A blank value or "1" merely switches the simulation on, so the model is sought in the marker
    // file. Variable "1" with a first line of "epson" gives "EPSON"; variable " fs600 " gives
    // "FS600" without reading the file.
    if (m.isEmpty() || m == QLatin1String("1"))
        m = linhaMarcador();
    // The test is repeated because the marker's first line may also be just "1", which names no
    // model.
    return m == QLatin1String("1") ? QString() : m.toUpper();
}

BibliotecasEcf& bibliotecasEcf()
{
    Registro& r = registro();
    // Checked before the station is consulted, so an installed set stays in force whatever the
    // folder or marker says.
    if (r.instaladas)
        return *r.instaladas;
    // Both values are taken afresh on each call that reaches the default, so a marker file added
    // or removed while the program runs takes effect at the next call.
    const QString pasta = caminhos::estacao();
    const bool simulada = ecfSimuladaEscolhida();
    // The model word is not part of this comparison: changing it alone keeps the existing object.
    // Rebuilding destroys the old default together with any state it held.
    if (!r.padrao || r.pastaPadrao != pasta || r.simuladaPadrao != simulada) {
        if (simulada)
            r.padrao = std::make_unique<ImpressoraSimulada>(pasta);
        else
            r.padrao = criaBibliotecasAusentes();
        // Recorded after the new object exists; if its construction threw, the old object and the
        // values it was built for would still agree.
        r.pastaPadrao = pasta;
        r.simuladaPadrao = simulada;
    }
    return *r.padrao;
}

// Passing null returns to the default set, which stays cached meanwhile. A test keeps the returned
// pointer and hands it back at the end; discarding it destroys the previous set and leaves
// references to it dangling.
std::unique_ptr<BibliotecasEcf> instalaBibliotecasEcf(std::unique_ptr<BibliotecasEcf> novas)
{
    // The old set is moved out first, because assigning over it would destroy it instead of
    // returning it.
    auto anteriores = std::move(registro().instaladas);
    registro().instaladas = std::move(novas);
    return anteriores;
}

} // namespace krav
