#pragma once
// "Consulta Duplicatas por Vencimento" without its window: the receivables
// (or payables) of the branch whose issue and due dates fall in two ranges,
// for one client and contractor or all, open, paid or all, in runs a day at
// a time ("Iniciar", "Próximo >>", "Parar"). Each step lists them with
// their totals; from the list a receivable is settled or viewed, opened in
// the registry, several change bank at once, a settlement gets its generic
// receipt, and the inquiry may run on another company's data.
//
// Every typed value reaches the engine bound. A step shows the sums of the
// list it shows (the overdue share of that list's total), not sums added up
// over the steps of a run.

#include "core/moeda.h"
#include "data/dataset.h"
#include "receivables/saldo_duplicata.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;

/// The sums of one list.
struct TotaisVencimento {
    Moeda total;   ///< `VALOR` of every row
    Moeda pago;    ///< settlements whose history pays
    Moeda atraso;  ///< what is left of the rows past due
};

/// The totals of a list's rows: `linhas` gives, per row, its value, due
/// date and the settlements that pay it.
struct LinhaTotalVencimento {
    Moeda valor;
    QDate vencimento;
    Moeda pago;
};
TotaisVencimento totaisVencimento(const std::vector<LinhaTotalVencimento>& linhas, const QDate& hoje);

/// Rebinds each marked receivable to bank `banco` in one transaction with
/// their audit rows, every lock taken first: a row another station holds
/// stops it before anything changes (the held rows named). Rows that no
/// longer exist are skipped. False when nothing was changed.
struct TrocaBanco {
    int banco = 0;
    std::vector<ChaveDuplicata> duplicatas;
    QString janela;         ///< the screen's name, for the run's audit row
    QString textoGeral;     ///< that row's text
};
bool TrocaBancoDuplicatas(Banco& b, const TrocaBanco& t);

class ConsDupliVenctoLogica {
public:
    ConsDupliVenctoLogica();
    ~ConsDupliVenctoLogica();
    ConsDupliVenctoLogica(const ConsDupliVenctoLogica&) = delete;
    ConsDupliVenctoLogica& operator=(const ConsDupliVenctoLogica&) = delete;

    QDate hoje = QDate::currentDate();

    // ---- the fields, as typed -------------------------------------------------
    QString vencimentoDe, vencimentoAte, emissaoDe, emissaoAte;
    QString tipo = QStringLiteral("ABERTO");  ///< "ABERTO", "PAGAS", "TODAS"
    QString cliente = QStringLiteral("0");
    QString contratante = QStringLiteral("0");
    bool soAPrazo = false;
    bool atualizarSaldo = false;

    // ---- what the window shows --------------------------------------------------
    bool rodando = false;          ///< the button reads "Parar"
    bool datasEmAmarelo = false;   ///< a date was missing
    QString dataAtual;             ///< "Data Atual"
    QString total, pago, saldo, totalAtraso, percentual;
    QString rotuloCliente() const;  ///< "Cliente:" or "Fornec.:"

    // ---- the data ------------------------------------------------------------
    /// Opens on the company's data, or on another company's directory;
    /// false (said) when that directory has no data.
    bool abre(const QString& diretorio = QString());
    /// The database name the settlement screen is given.
    QString nomeBanco() const;
    Query& lista();
    Query& baixas();
    /// The list's current row changed: its settlements.
    void listaMudou();
    std::optional<ChaveDuplicata> duplicataAtual();

    // ---- run -----------------------------------------------------------------
    /// "Iniciar" / "Parar".
    void IniciarClick();
    /// "Próximo >>".
    void ProximoClick();

    // ---- the list's pop-up ------------------------------------------------------
    bool baixarVisivel();
    void BaixarDuplicataSelecionada1Click();
    void ConsultaBaixa1Click();
    void ConsultaDuplicata1Click();
    /// "Alterar Banco Duplicatas Selecionadas" over the marked rows' keys.
    void AlterarBancoDuplicatasSelecionadas1Click(const std::vector<ChaveDuplicata>& marcadas);
    void ImprimirReciboGenerico1Click();
    /// "  Selecionar": the same inquiry on the company of `diretorio`.
    void SelecionarEmpresaClick(const QString& diretorio);

    // ---- the screens it opens, replaceable -----------------------------------------
    /// The settlement screen with its call-in values; the default opens
    /// TFoBaixaDupli modally.
    std::function<void(const QVariantMap& chamada)> abreBaixa;
    /// The registry on a receivable; false when it could not find it.
    std::function<bool(const ChaveDuplicata& c)> abreCadastro;
    /// The bank look-up: the code chosen, nothing when none.
    std::function<std::optional<QString>()> escolheBanco;

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
    void passo();
    void abreChamada(const QString& acao);
};

} // namespace krav
