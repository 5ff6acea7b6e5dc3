#pragma once
// The invoice window's own rules, without a window: what its creation
// reads and sets, when it may close, the document list's row colours,
// filter panel, printed list, refresh and column restore, the print and
// consult commands, and what entering or showing each tab enables. The
// window (TfoMovFatura.h) applies the results; the handlers of the
// inclusion, items and save stay in MovFaturaLogica.

#include "invoicing/tela/movfatura_logica.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

namespace krav {

class ListaNotasLogica;

// ---- company parameters read when the window is created ---------------------------

/// One company parameter the window copies, in the order it is read.
struct ParametroTelaFatura {
    const char* nome;
    bool texto; ///< read as text; else as a boolean
};
/// The parameters, in their reading order.
const std::vector<ParametroTelaFatura>& parametrosLidosTelaFatura();

/// The copies, as read at the window's last creation (absent: false or
/// empty). Other parts read these, not the parameter store.
struct ParametrosTelaFatura {
    QHash<QString, bool> booleanos;
    QHash<QString, QString> textos;
    bool b(const QString& nome) const { return booleanos.value(nome); }
    QString t(const QString& nome) const { return textos.value(nome); }
    /// Reads each parameter once, in the table's order, through the readers
    /// given (the parameter store of the current branch by default).
    static ParametrosTelaFatura le(const std::function<bool(const QString&)>& booleano = {},
                                   const std::function<QString(const QString&)>& texto = {});
};
/// The working-context copies of the last creation and the branch state's
/// internal ICMS rate.
struct CopiasTelaFatura {
    ParametrosTelaFatura parametros;
    double PercIcmsUfFilial = 17.0;
};
CopiasTelaFatura& copiasTelaFatura();

/// The internal ICMS rate of the branch's state (`UfFilial`): 17.00 when
/// the state is missing; a read error is shown and leaves 17.00.
double CarregaPercIcmsFilial();

// ---- the list's colours --------------------------------------------------------------

struct EstiloLinhaNota {
    QColor cor = Qt::black;
    bool negrito = false;
    bool operator==(const EstiloLinhaNota&) const = default;
};
/// The font of a list row, by its key, protocol, annulment and system.
EstiloLinhaNota estiloLinhaNota(const QString& chaveAcesso, const QString& protocolo, bool anulada, const QString& sistema);
/// The legend under the list: colour and caption, in its order.
std::vector<std::pair<QColor, QString>> legendaCoresNotas();

// ---- the filter panel ------------------------------------------------------------------

/// The filter panel's boxes as typed.
struct FiltroNotas {
    QString dataInicial, dataFinal;     ///< "dd/mm/aaaa"; blank or "  /  /    " empty
    QString numeroInicial, numeroFinal;
    QString sistema = QStringLiteral("Todos");
    QString situacao = QStringLiteral("Todas");
    QString entrega = QStringLiteral("Todas");
    bool somenteEletronicas = false;
    QString cliente, cfop, tipo;
    /// "Limpar Filtro": every box but the type and the delivery.
    void limpa();
};
/// The panel's choice lists, in their order.
QStringList itensSistemaFiltro();
QStringList itensSituacaoFiltro();
QStringList itensEntregaFiltro();

/// A filter of the documents: a condition with a "?" per value.
struct CondicaoNotas {
    QString sql;
    QVariantList valores;
};
/// Builds the condition the boxes ask for on `filial` (each typed value
/// bound as a value of its field's type). False, with the reason in
/// `erro`, when a value does not convert.
bool montaFiltroNotas(const FiltroNotas& f, int filial, Banco& b, CondicaoNotas& saida, QString& erro);

// ---- tabs and rights -----------------------------------------------------------------------

/// A panel a block right freezes while a type-1 document is altered.
struct PainelBloqueavel {
    const char* aba;    ///< "Cabecalho" or "Escrita"
    const char* painel; ///< the panel's objectName
    const char* direito;
};
const std::vector<PainelBloqueavel>& paineisBloqueaveis();

/// What "Lista Itens" allows when it is shown.
struct EstadoListaItens {
    bool incluir = true;
    bool alterar = true;
    bool operator==(const EstadoListaItens&) const = default;
};

/// What the window's creation leaves on the controls.
struct EstadoCriacaoFatura {
    bool descontoItemHabilitado = true;   ///< `Notai.VLR_DESCIT`
    bool descricaoItemHabilitada = true;
    bool filtroProdutoBeneficiamento = false; ///< "Produto" of the processing tab
    bool codigoBarrasOrigem = false;
    bool depositoPorCores = false;        ///< the item's deposit from `CORES`
    bool imprimirConsultarVisiveis = true;
    bool noTopo = false;                  ///< top 50, left 0
    QString ordemPesquisaProduto;         ///< the product search order shown
    QString indiceProduto;                ///< index of the product table ("": primary)
    QStringList listasPreco;              ///< the item's price-list choice
};

/// The window's rules over the screen's logic.
class JanelaFaturaLogica {
public:
    JanelaFaturaLogica(MovFaturaLogica& l, TDMMovPed& dm);
    /// A pending audit row of the opening is written before the logic goes.
    ~JanelaFaturaLogica();
    JanelaFaturaLogica(const JanelaFaturaLogica&) = delete;
    JanelaFaturaLogica& operator=(const JanelaFaturaLogica&) = delete;

    MovFaturaLogica& l;
    TDMMovPed& dm;
    /// The list's order and quick search; the window's panel owns it.
    ListaNotasLogica* lista = nullptr;
    /// The window puts the order chooser back on the list's order.
    std::function<void()> ordemMudou;
    /// "Limpar Filtro" clicked on the window's boxes.
    std::function<void()> limpaFiltros;
    /// The print dispatcher; by default the save's hook.
    std::function<void()> imprimeNota;
    /// The standardized report of the list grid.
    std::function<void()> relatorioLista;
    /// The carrier dialog before a print, on the document's values; the
    /// layouts read what it kept.
    std::function<void()> mostraTransporte;

    bool GravarColunasAoFechar = true;
    EstadoCriacaoFatura criacao;

    /// Creation: state, parameters, audit row, rate, defaults, the list on
    /// the branch's last number. The audit row is only queued: its write
    /// (a commit to disk) waits until the window is up, see gravaAcesso.
    void FormCreate();
    /// Writes the queued audit row of the opening ("Acesso Cad Nota Fiscal
    /// Completa"), once: the window calls it as soon as it is shown; a close,
    /// a second creation and the logic's end write one still queued.
    void gravaAcesso();
    bool acessoPendente() const { return acessoPendente_; }
    /// A document is open: the datasets its tabs and its items read (the
    /// header's client and state, natures, histories, products, rates, the
    /// items and the header's companion), opened once.
    void abreDadosDoDocumento();
    /// A condition of the list (the branch's, a filter's) on its cursor.
    void aplicaFiltroLista(const CondicaoNotas& c);
    /// The list tab shown (and the window created): the list's cursor
    /// reads only the columns the list needs.
    void listaMostrada();
    /// The close rules; false (after its message) keeps the window open.
    /// Allowed: what the window opened is closed, the list back on the
    /// branch filter.
    bool FormClose();
    /// The branch filter of the list, with the installation's restriction.
    CondicaoNotas filtroFilial() const;

    // ---- the list -------------------------------------------------------------------------
    /// "Filtrar": the built condition replaces the list's filter. A value
    /// that does not convert is told and the old filter stays.
    bool BotaoFiltrarClick(const FiltroNotas& f);
    /// "Listar": one count of the filtered list; above 500 the question.
    void BotaoListarClick();
    /// "Atualizar": the headers and their companions read again, the list
    /// on the same document.
    void BotaoAtualizarClick();
    /// ">> Colunas do Grid - Restaurar Padrão" of a grid: its file deleted,
    /// no saving at close; the message unless `semMensagem`.
    void RestauraPadraoGrade(const std::function<void()>& apaga, bool semMensagem);

    // ---- print and consult ----------------------------------------------------------------
    void BotaoImprimirClick();
    void BotaoConsultarClick();

    // ---- tabs -------------------------------------------------------------------------------
    /// The panels of `aba` a block right freezes now (empty unless a type-1
    /// document is being altered with the rights checks on).
    QStringList paineisBloqueados(const QString& aba);
    /// "Lista Itens" shown.
    EstadoListaItens listaItensMostrada();
    /// Double click on the item list: true when it opens the item
    /// observations (else the item Alterar runs).
    static bool duploCliqueAbreObservacoes(int fatModNf);
    /// "Itens" entered: the product search goes to "CODIGO".
    static bool itensPorCodigo(int fatModNf);
    /// "Cabecalho" entered: "Venda a Prazo" shown.
    static bool mostraVendaAPrazo(int fatModNf);

private:
    bool abreComando(ChaveNota& chave, int& indiceOrdem);
    bool naturezaDaNota(const ChaveNota& chave, int indiceOrdem);
    void restauraLista(const ChaveNota& chave, int indiceOrdem);
    void sistemaDaNatureza();

    std::vector<DataSet*> abertos_;
    bool acessoPendente_ = false;
};

} // namespace krav
