#pragma once
// "Baixa de Duplicatas": the state and handlers of the settlement screen,
// without a window. The "Lista" tab holds the client panel (search and
// choice of the client) or the receivable panel (the client's receivables,
// totals and the settlements of the current one); "Baixa" edits one
// settlement. Nothing is written while the settlement is edited: "OK"
// checks it, asks every question (the cheque or card forecast, the
// interest mark, each accounting line), takes the receivable's lock and
// then writes it whole through the settlement writer.

#include "core/moeda.h"
#include "data/dataset.h"
#include "receivables/autenticacao.h"
#include "receivables/desdobramento_tela.h"
#include "receivables/gravacao_baixa.h"
#include "receivables/juros_baixa.h"
#include "receivables/saldo_duplicata.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace krav {

/// A payment form of the settlement: whether it needs the cheque forecast.
struct FormaPagamentoBaixa {
    int codigo = 0;
    QString descricao;
    bool lancaFluxoCheque = false;
};

/// A financial history.
struct HistoricoBaixa {
    int codigo = 0;
    QString descricao;
    QString tipo;          ///< `TIPO_HISTO`
    QString deve;          ///< `DEVE_HISTO`
    QString tipoContabil;  ///< `TipoContabil`
    int contaJuros = 0;    ///< `Cta_Juros`
};

/// The settlement on the "Baixa" tab, as the fields hold it.
struct EdicaoBaixa {
    QString dataPagamento;  ///< "Data da Baixa", as typed
    QString dataContabil;   ///< "Data Contabil", as typed
    std::optional<int> historico;
    Moeda valor;
    std::optional<int> fluxo;        ///< "Fluxo Caixa" (`Reduzido`)
    std::optional<int> histCaixa;    ///< "Hist.Caixa" (`CodHisBx1`)
    std::optional<int> contraFluxo;  ///< "Contra Part. Fluxo" (`CodHisBx2`)
    QString contaContabil;           ///< "Cont.Part.Contabil" (`Cod_Contab`)
    std::optional<int> banco;
    QString cheque;
    std::optional<int> operador;     ///< "Operador" (`Cod_Caixa`)
    Moeda valorRecebido, troco;
    std::optional<int> formaPagto;
    std::optional<int> negocio;      ///< "Cod. Negócio"
    QString obs1, obs2;
    // " Desconto "
    Moeda desconto;          ///< as typed (`Valor3`)
    bool percentual = false;
    bool porValor = false;
    Moeda valorDesconto;     ///< `Valor4`
    int numSeq = 0;          ///< the row altered
};

/// What the window shows and enables.
struct TelaBaixa {
    bool painelDuplicatas = false;  ///< false: the client panel
    bool abaBaixa = false;          ///< the "Baixa" tab instead of "Lista"
    bool baixarHabilitado = true;
    bool segundaViaVisivel = false;
    bool diasAtrasoVisivel = false;
    bool datasHabilitadas = true;
    bool dataPagamentoEditavel = true;
    bool descontoVisivel = false;
    bool historicoHabilitado = true;
    bool valorSomenteLeitura = false;
    bool empresaContabilVisivel = false;
    bool okClienteHabilitado = true;
    QString foco;                   ///< "Valor" or "Historico" when the tab opens
    bool fechar = false;            ///< the screen closes
    // the totals bar
    QString vencido, vencer, total, limite, saldo;
};

/// The values kept from one settlement to the next of the same opening.
struct LembradosBaixa {
    QDate dataPagamento, dataContabil;
    int banco = 0, historico = 0, contaContabil = 0, fluxo = 0, negocio = 0, formaPagto = 0;
};

class MotorImpressao;

class BaixaDupliLogica {
public:
    BaixaDupliLogica();
    ~BaixaDupliLogica();
    BaixaDupliLogica(const BaixaDupliLogica&) = delete;
    BaixaDupliLogica& operator=(const BaixaDupliLogica&) = delete;

    // ---- call-in, set before the screen shows ---------------------------------
    QString BancoDadosBaixa, FilialChamada, ClienteChamada, DuplicataChamada, AcaoChamada;
    QDate hoje = QDate::currentDate();

    // ---- lists ----------------------------------------------------------------
    std::vector<ItemLista> operadores, bancos, fluxos, negocios, contas;
    std::vector<HistoricoBaixa> historicos;
    std::vector<FormaPagamentoBaixa> formas;
    /// "Contabilidade": the companies the lot may go to (directory, name).
    std::vector<std::pair<QString, QString>> empresas;
    QString empresaContabil;  ///< the directory chosen

    // ---- datasets the grids show ------------------------------------------------
    Table& clientes();
    Table& duplicatas();
    Query& baixas();

    // ---- state ------------------------------------------------------------------
    TelaBaixa tela;
    EdicaoBaixa baixa;
    LembradosBaixa lembrados;
    QString ModoBaixa;       ///< "I" or "A"
    int SequenciaBaixa = 0;
    Moeda JurosBaixa;
    bool ReciboPendente = false;
    bool soEmAberto = false;

    // ---- opening and the client panel -------------------------------------------
    /// The screen's opening; false (message shown) when the database named
    /// by the caller cannot be used: the screen then closes.
    bool FormShow();
    /// The three search edits: entering one switches the list's order.
    enum class Busca { Codigo, Nome, Fantasia };
    void entraBusca(Busca b);
    void edCodCliforChange(const QString& texto);
    void edCliforChange(const QString& texto);
    void edFantasiaChange(const QString& texto);
    /// The company chosen for the accounting lot.
    void escolheEmpresaContabil(const QString& diretorio);
    /// Client "OK": the client's receivables.
    void Button1Click();
    /// "Voltar": back to the client panel.
    void Button3Click();
    /// "Fechar".
    void BotaoFecharClick();

    // ---- the receivable panel ---------------------------------------------------
    /// The current receivable changed: its settlements.
    void dsqDupliDataChange();
    void CheckBox1Click(bool marcado);
    /// The number typed: the first receivable whose number starts with it.
    void Edit1Change(const QString& texto);
    void AtualizaTotaisCliente();
    /// "Baixar".
    void BotaoIncluirClick();
    /// "Alterar": the current settlement row.
    void BotaoAlterarClick();
    /// "2ª Via Carnê": the booklet of the receivable's invoice (46) or the
    /// receivable's coupon.
    void btSegViaClick();

    // ---- deletions and receipts of the current settlement row -----------------
    /// "Excluir": with its reason, password and closed-period test.
    void BotaoExcluirClick();
    /// "Excluir Baixa com problema" is offered: the row misses its payment,
    /// accounting or writing date.
    bool baixaComProblema();
    void ExcluirBaixacomproblema1Click();
    /// "Recibo" is enabled (152 and 164, a row whose history pays).
    bool reciboHabilitado();
    void Button4Click();
    /// "Imprimir Recibo Genérico".
    void ImprimirReciboGenrico1Click();
    /// The engine receipts and booklets print on; the program's when null.
    MotorImpressao* motor = nullptr;

    // ---- the "Baixa" tab --------------------------------------------------------
    /// Entering "Valor": the interest dialog where it applies.
    void DBEdit4Enter();
    /// Entering "Valor" may offer interest (receivables, the installations
    /// that charge it).
    bool ofereceJuros() const;
    void DBEdit10Exit();   ///< leaving "Valor Recebido"
    void MEDataPagExit();  ///< leaving "Data da Baixa"
    void cbPerClick(bool marcado);
    void cbVlrClick(bool marcado);
    /// The discount typed.
    void descontoDigitado(Moeda valor);
    void BotaoOkClick();
    void BotaoCancelarClick();

    /// The receivable the list stands on.
    std::optional<ChaveDuplicata> duplicataAtual();
    /// The database the screen works on (null before FormShow or when refused).
    Banco* banco() const;
    /// The settlement written by the last "OK".
    std::optional<ResultadoBaixa> ultimaBaixa;

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
    void abreDuplicatasCliente();
    void abreBaixa();
    void reabreLista(const ChaveDuplicata& c);
    const HistoricoBaixa* historico(int codigo) const;
    const FormaPagamentoBaixa* forma(int codigo) const;
    int clienteAtual() const;
    QString sistemaAtual() const;
    /// The settlement row the list stands on, by its key and `Num_Seq`.
    bool baixaAtual(ChaveDuplicata& c, int& seq);
    MotorImpressao& motorRecibos() const;
    /// The authentication's branch, store and client of a receivable.
    DadosAutenticacao dadosAutenticacao(const ChaveDuplicata& c) const;
    std::optional<LoteBaixa> loteContabil(const QVariantMap& linha, const ChaveDuplicata& c, const QDate& dataContabil,
                                          bool& desistiu);
};

} // namespace krav
