#pragma once
// The invoice screen's logic ("Emissão de Nota Fiscal", TfoMovFatura): the
// state the inclusion, the items and the save share, and the handlers. The
// window is reached through TelaMovFatura (tabs, buttons, focus, list
// position); TelaMovFaturaSemJanela records what was asked of it, so the
// handlers run in tests without a window.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace krav {

class Table;
class TDMMovPed;

/// Key of a document of the list.
struct ChaveNota {
    int Filial = 0;
    int Num_Nota = 0;
    int Tipo_Nota = 0;
    int Cod_Clifor = 0;
    QDate Dt_Entrada;
};

/// What the handlers ask of the window.
class TelaMovFatura {
public:
    virtual ~TelaMovFatura() = default;
    /// The item list's "Incluir" and "Pedido" buttons.
    virtual void habilitaItensLista(bool sim) = 0;
    /// The list grid and its Incluir, Alterar, Excluir, Imprimir, Fechar and
    /// Consultar buttons.
    virtual void habilitaLista(bool sim) = 0;
    /// The sort combo `CbxOrdena` shows `ordem`; the list filters cleared.
    virtual void listaPorOrdem(const QString& ordem) = 0;
    /// The panel `PCab_CstNF`.
    virtual void mostraPainelCstNf(bool sim) = 0;
    /// "Cabecalho", "Escrita", "Lista Itens" (unless `semItens`) and
    /// "Observações" shown, "Lista" hidden, "Cabecalho" active, the focus on
    /// the nature field; pending window messages processed.
    virtual void abasDoDocumento(bool semItens) = 0;
    /// The seller combo `DblVendedorNf`.
    virtual void habilitaVendedor(bool sim) = 0;
    virtual void mostraVendedor(int vendedor) = 0;
    /// The totals labels `edValorNota` and `edQtdNota` cleared.
    virtual void limpaTotais() = 0;

    // ---- the save (movfatura_gravacao.cpp) ------------------------------------
    /// End of a save: "Lista" the only tab shown, and the active one.
    virtual void mostraSoLista() = 0;
};

/// The window as tests see it: every call as a line of text.
class TelaMovFaturaSemJanela : public TelaMovFatura {
public:
    QStringList chamadas;
    void habilitaItensLista(bool sim) override;
    void habilitaLista(bool sim) override;
    void listaPorOrdem(const QString& ordem) override;
    void mostraPainelCstNf(bool sim) override;
    void abasDoDocumento(bool semItens) override;
    void habilitaVendedor(bool sim) override;
    void mostraVendedor(int vendedor) override;
    void limpaTotais() override;
    void mostraSoLista() override;
};

class MovFaturaLogica {
public:
    MovFaturaLogica(TelaMovFatura& tela, TDMMovPed& dm);

    // ---- the screen's state --------------------------------------------------
    QString ModoEdicaoNota;          ///< "I" inclusion, "A" alteration
    bool SaidaPermitida = false;     ///< the header may be cancelled, the screen left
    ChaveNota ChaveNotaLista;        ///< the list row last opened
    QString ChaveNotaIncluida;       ///< key of the included header, as text
    bool OperacaoLiberada = false;   ///< go-ahead of the current operation
    bool RegravaDuplicatas = false;
    int MaxItensNota = 0;
    bool ItensDePedido = false;
    Moeda TotalMaoDeObra;
    Moeda ValorRetencaoMP135;
    Moeda CreditoUtilizadoCliente;
    QString UltimoTipoDesconto;
    Moeda UltimoValorDesconto;
    Moeda TotalItensNota;
    Moeda QuantidadeItensNota;

    // ---- handlers ---------------------------------------------------------------
    /// "Incluir" of the list tab: number, series, header dialog, header
    /// posted with its defaults, then the client checks.
    void BotaoIncluirClick();
    /// Gives the current header's number back to the counter that produced
    /// it, only while the counter still equals it.
    void RetornaNumUltimaNota();

    // ---- the save (movfatura_gravacao.cpp, gravacao_nota.h) -------------------
    /// Key, nature and sellers of the last header the save posted.
    struct NotaGravada {
        ChaveNota chave;
        int Nat_Oper = 0;
        QString ComplNatOp;
        int Cod_Vend1 = 0, Cod_Vend2 = 0;
    };
    /// A save is running; a second "Gravar" meanwhile does nothing.
    bool GravacaoEmAndamento = false;
    bool ClonagemEmAndamento = false;
    /// "1" for entries (nature below 500 as text), "0" otherwise.
    QString SistemaDuplicata;
    /// `Tipo_Nota` of the header when the recalculation began.
    int TipoNotaOrigem = 0;
    NotaGravada ChaveUltimaNotaGravada;
    Moeda IcmsMaoDeObra;
    /// "Gravar" of the header, the fiscal-book, observations and item-list
    /// tabs, and the order screen's invoicing.
    void CabecalhoBotaoGravarClick();
    friend class GravacaoNota;

    // ---- what the logic asks outside (replaceable in tests) ------------------
    std::function<bool(int)> autorizaSenha;
    std::function<bool(const QString&, bool)> temPermissao;
    std::function<QDate()> hoje;

private:
    int numeroDaImpressora();
    bool escolheSerie();
    int mostraCabecalho(int numero);
    bool ajustaNumeroDigitado(int numero);
    void atualizaQtdFisica();
    void preencheCabecalho(QVariantMap& notas3);
    bool gravaCabecalho(const QVariantMap& notas3);
    void confereCliente();
    void liberaDocumento();
    void recusa();
    void saldosBeneficiamento();
    bool travaFilialParaRetorno();
    void devolveNumero();
    void encerra();

    TelaMovFatura& tela_;
    TDMMovPed& dm_;
};

/// Filial, Num_Nota, Tipo_Nota, Cod_Clifor and Dt_Entrada as texts, joined.
QString textoChaveNota(Table& notas);

} // namespace krav
