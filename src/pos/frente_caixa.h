#pragma once
// The till: the client screen that starts a sale (choice of client and
// sellers, the customer checks of F9) and the sale-state values the item
// screen, the finishing and the closing screen read. The logic is a plain
// class over a small screen interface, so it runs without a window; the
// real windows and a headless stand-in implement the interface.
//
// A sale's number is taken when the sale is prepared (the branch counter
// or the fiscal printer's next coupon); F9 writes the header, its NOTAS3
// companion and the branch row in one transaction after every password and
// screen, or, when a check is refused, gives the number back only while the
// counter still holds it (another till may have numbered since).

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace krav {

/// Sale-state values of one till.
struct EstadoVendaCaixa {
    /// "" before the first sale of the run, "I" a sale in progress, "CV" the
    /// sale was cancelled because its coupon failed.
    QString GvOperacao;
    /// Walk-in consumer: no credit check.
    bool VendaConsumidor = false;
    /// The client's open balance when the sale started.
    Moeda SaldoAbertoVenda;
    /// The over-limit warning may still be given in this sale.
    bool CreditoPendente = false;
    /// Running value of the items entered, for the credit check.
    Moeda TotalVendaItens;
    /// Seller chosen in the operator dialog; 0 until one is chosen.
    int VendedorOperador = 0;
    /// Client of the last finished sale.
    int ClienteUltimaVenda = 0;
    /// The entry screen's "Imprimir Espelho da N.F.": the EPSON coupon's
    /// mirror after its closing.
    bool ImprimirEspelhoCupom = false;
    /// The entry screen's "Com Troca": the closing shows the exchange of
    /// goods for the sale natures that take one.
    bool ComTroca = false;
};

/// The seller the operator dialog chose before a till opened (0: none
/// yet); each till takes it into its `VendedorOperador` at its next sale.
int& VendedorOperadorEscolhido();

/// What the open-documents screen leaves for the credit checks.
struct ResumoDuplicatasCliente {
    Moeda saldoAberto;
    int maiorAtraso = 0;
};

/// What the logic asks of the client screen.
class TelaFrenteCaixa {
public:
    virtual ~TelaFrenteCaixa() = default;
    /// Code of the client the grid stands on; 0 when none.
    virtual int clienteSelecionado() = 0;
    /// Clears the searches and moves the grid to the nearest client.
    virtual void posicionaCliente(int codigo) = 0;
    virtual int vendedor1() = 0;
    virtual int vendedor2() = 0;
    /// Puts `codigo` in the first seller box and locks it.
    virtual void travaVendedor(int codigo) = 0;
    /// 0 "Venda", 1 "Condicional", 2 "Cons./Lav.".
    virtual int operacao() = 0;
    /// Focus on a control by its name ("meCodClifor", "edNomeClifor",
    /// "DBEdit1", "dbVend", "DBGrid1", "BtnProdutos").
    virtual void foca(const QString& controle) = 0;
    /// Text of the name search (installation 150 writes the consumer there).
    virtual void escreveNomePesquisa(const QString& texto) = 0;
    virtual void mostraFichaCadastral(int cliente, const QDate& inicio, const QDate& fim) = 0;
    /// The client's open documents; `todasLojas` for the stores' screen.
    virtual ResumoDuplicatasCliente mostraDuplicatasCliente(int cliente, bool todasLojas) = 0;
    /// The item screen, modal; returns when the sale is over.
    virtual void mostraItens() = 0;
    virtual void emiteCarne() = 0;
    /// The quote dialog (F11), the cancel-last-coupon dialog (F12), the
    /// opening/withdrawal voucher (F3) and the card-payment manager (F8).
    virtual void mostraOrcamento() = 0;
    virtual void mostraCancelaCupom() = 0;
    /// The opening / withdrawal voucher; true when it was printed.
    virtual bool mostraSangria() = 0;
    /// The card-payment manager's administration (operation "ADM").
    virtual void mostraAdministracaoTef() = 0;
    /// The manager choice of F8 when more than one is configured: "GP1" or
    /// "GP2", nothing when it was cancelled.
    virtual std::optional<QString> escolheGerenciador() = 0;
    virtual void espera(int ms) = 0;
    virtual void habilitaBotoes(bool f9, bool f10) = 0;
    virtual void fecha() = 0;
};

/// The screen without a window: answers from its fields and keeps a log of
/// what the logic asked, for tests and batch use.
class TelaFrenteCaixaSemJanela : public TelaFrenteCaixa {
public:
    int cliente = 0;
    int vend1 = 0, vend2 = 0;
    int op = 0;
    ResumoDuplicatasCliente duplicatas;
    /// Run by `mostraItens` (the item screen's work in a test).
    std::function<void()> aoMostrarItens;
    QStringList eventos;
    bool f9 = true, f10 = true;
    bool fechada = false;

    int clienteSelecionado() override { return cliente; }
    void posicionaCliente(int codigo) override;
    int vendedor1() override { return vend1; }
    int vendedor2() override { return vend2; }
    void travaVendedor(int codigo) override;
    int operacao() override { return op; }
    void foca(const QString& controle) override;
    void escreveNomePesquisa(const QString& texto) override;
    void mostraFichaCadastral(int cliente, const QDate& inicio, const QDate& fim) override;
    ResumoDuplicatasCliente mostraDuplicatasCliente(int cliente, bool todasLojas) override;
    void mostraItens() override;
    void emiteCarne() override;
    void mostraOrcamento() override;
    void mostraCancelaCupom() override;
    bool mostraSangria() override;
    void mostraAdministracaoTef() override;
    /// The manager the choice answers (nothing: cancelled).
    std::optional<QString> gerenciador = QStringLiteral("GP2");
    std::optional<QString> escolheGerenciador() override
    {
        eventos << QStringLiteral("gp");
        return gerenciador;
    }
    void espera(int ms) override;
    void habilitaBotoes(bool f9, bool f10) override;
    void fecha() override;
};

namespace instalacoes_caixa {
bool VerificaVendedor(int fatModNf);         ///< seller-check list of F9
bool FocaVendedorNaVenda(int fatModNf);       ///< new sale focuses the seller code
bool NaturezaPorOperacao(int fatModNf);       ///< nature chosen by "Venda"/"Condicional"/"Cons./Lav."
bool CreditoSempreVerificado(int fatModNf);   ///< checks run whatever the nature
bool RenovacaoCadastro(int fatModNf);         ///< renewal date checked
bool UltimaCompraVerificada(int fatModNf);    ///< "não compra hà mais de 6 meses"
bool DuplicatasTodasLojas(int fatModNf);      ///< stores' open-documents screen
bool SenhasLimite160(int fatModNf);           ///< passwords 160/161 instead of 13
bool CreditoPendenteArmado(int fatModNf);     ///< over-limit warning left to the items
bool OperacaoNaTela(int fatModNf);            ///< operation choice shown, F12 hidden
bool ReusoNumeroNota(int fatModNf);           ///< kind "FAT": the number's recent rows checked
} // namespace instalacoes_caixa

/// The default client of a new sale for the installation and the program's
/// path ("pdv2", "01B".."06C" name the till).
int ClientePadraoCaixa(int fatModNf, const QString& caminhoPrograma);

class FrenteCaixa {
public:
    explicit FrenteCaixa(TelaFrenteCaixa& tela);

    EstadoVendaCaixa& estado() { return estado_; }
    /// Number taken for the waiting sale; 0 when none.
    int numero() const { return numero_; }
    /// The waiting header (not written until F9).
    const QVariantMap& cabecalho() const { return cabecalho_; }

    /// Operation passwords; the screens ask through the password service.
    std::function<bool(int codigo)> autorizaSenha;
    /// Path of the running program (the till's name is in it).
    QString caminhoPrograma;
    /// Till number written into a sale.
    int numeroCaixa = 1;
    /// Called at the named points of a sale's writes ("numerado",
    /// "cabecalho", "complemento", "confirma"), for the tests of a till
    /// that dies there.
    std::function<void(const char*)> marco;

    /// Prepares the next sale: default client, go-ahead, number, header.
    void PreparaNovaVenda();
    /// F9: customer checks, header written, item screen.
    void BtnProdutosClick();
    /// F10: gives the number back when the counter still holds it, closes.
    void Button2Click();
    /// F12: operation password 10, the cancel-last-coupon dialog, a new sale.
    void btnCancCupClick();
    /// Function keys of the screen (Qt key codes); true when handled.
    bool FormKeyDown(int tecla);

private:
    bool senha(int codigo);
    void passa(const char* ponto)
    {
        if (marco)
            marco(ponto);
    }
    /// Kind "FAT" of installation 51: the number taken may already stand on
    /// recent rows; false when the sale must stop.
    bool confereNumeroReusado();
    void contextoLog(int cliente);
    /// Writes header, companion and the branch row; false when it failed
    /// (shown).
    bool gravaCabecalho();
    /// Inside the header's transaction: a header this till left without
    /// items on the same key (the program ended in the item screen) goes.
    void descartaCabecalhoAbandonado();
    /// After the item screen: a sale it left without items (Esc, a forced
    /// exit) is removed and its number given back, so the next one is free.
    void descartaVendaSemItens();
    /// Lowers the counter the number came from while it still holds it.
    void devolveNumero(const QString& campo);
    QString campoContador() const;

    TelaFrenteCaixa& tela_;
    EstadoVendaCaixa estado_;
    int numero_ = 0;
    QVariantMap cabecalho_;
    bool obrigaVendedor_ = false;
    QString historicoVenda_;
};

} // namespace krav
