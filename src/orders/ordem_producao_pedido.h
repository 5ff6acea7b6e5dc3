#pragma once
// Production orders of sales-order items: the item's technical sheet copied
// into a production-order header (`Os`) and its component rows (`Osi`),
// sub-components expanded level by level, and the item's production-schedule
// row (`PREVPROD`).
//
// The order is built in memory first (`MontaPlanoOrdem`), where every
// confirmation dialog runs on the rows; only then does the item save's
// transaction replace the old order by the new one (`GravaPlanoOrdem`), so
// an item never ends with half an order or with a dialog open inside a
// transaction.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class Banco;
class MovPedidosLogica;
class TDMMovPed;

/// Declares the production-order tables (headers, components, consumption
/// per size, applications), the technical sheets they copy with the price
/// tables.
void registraTabelasOrdemProducao();

/// The `NOME1` of the last component copied or chosen (process-wide: the
/// component confirmation opens on it for some installations).
QString& NomeUltimoComponente();

/// The item whose production order is built.
struct ItemOrdemProducao {
    int filial = 0;
    int cliente = 0;
    int pedido = 0;
    int sequencia = 0;      ///< the order's `Item`
    int produto = 0;
    QString complFicha;
    int numProgr = 0;
    QDate entregaPrevista;  ///< `DT_ENTPREV`
    double quantidade = 0;
    QString descricao;      ///< `DESCR_PROD`
    bool produtoComGrade = false;
};

/// One component row in memory.
struct ComponenteOrdem {
    int ordComp = 0;
    int codReduz = 0;   ///< the product whose sheet the row comes from
    int componente = 0;
    double quantidade = 0;
    bool principal = true; ///< a component of the item (false: a sub-component)
    int aplicacao = 0;
    QString utilizacao, observ, emitirOrdServ, imprimirOS, imt, operacoes, cor;
    double qtdOperar = 0, qtdCurso = 0, comprimento = 0;
    // what the dialogs show
    QString nome1, nome2, descAplicacao, confirma, montaNome, producao;
};

/// A component's consumption of one size.
struct ConsumoOrdem {
    int ordComp = 0;
    QString tamanho, grupo;
    double consumo = 0;
};

/// A production order ready to be written.
struct PlanoOrdemProducao {
    int numero = 0;
    ItemOrdemProducao item;
    QVariantMap cabecalho; ///< the sheet header's copied fields
    std::vector<ComponenteOrdem> componentes; ///< components, then sub-components in `OrdComp` order
    std::vector<ConsumoOrdem> consumos;
    /// Installation 82's "No": only the quantities of the existing rows
    /// follow the sheet again (`OrdComp` to quantity).
    std::optional<std::vector<std::pair<int, double>>> soQuantidades;
    /// Products met again on their own expansion path: kept as rows, not
    /// expanded a second time.
    QStringList ciclos;
    /// The item description the generation built (a new item takes it).
    QString descricao;
};

/// The component dialogs; each works on the plan in memory. Empty hooks
/// leave the copied rows as they are.
struct DialogosComponentes {
    /// "Confirmação do Componente": may change `componente` (and its names).
    std::function<void(ComponenteOrdem&)> confirmaComponente;
    /// "Comprimento": may change `comprimento`.
    std::function<void(ComponenteOrdem&)> confirmaComprimento;
    /// "Confirmação dos Componentes" (130): alters or removes components.
    std::function<void(PlanoOrdemProducao&)> confirmaComponentesOS;
    /// "Consumo por Tamanho" (130): edits the consumption rows.
    std::function<void(PlanoOrdemProducao&)> consumoPorTamanho;
};

/// Whether the branch has the item's technical sheet.
bool TemFichaTecnica(Banco& b, int filial, int produto, const QString& complFicha);

/// Builds the production order `numero` of `item` for installation `inst`,
/// running the dialogs on its rows. Nothing when the sheet is missing.
/// `perguntaComponentes`: installation 82's alteration question (true: Yes).
std::optional<PlanoOrdemProducao> MontaPlanoOrdem(Banco& b, const ItemOrdemProducao& item, int numero, int inst,
                                                  DialogosComponentes& dialogos,
                                                  const std::function<bool()>& perguntaComponentes = {});

/// Inside the caller's transaction: replaces production order `plano.numero`
/// by the plan (or, for installation 82's "No", refreshes its quantities).
/// `marco`: named points between the steps (tests stop a station there).
void GravaPlanoOrdem(Banco& b, const PlanoOrdemProducao& plano, int inst,
                     const std::function<void(const char*)>& marco = {});

/// Deletes production order `numero` of the branch: consumption rows,
/// components and header. Nothing when it has no header.
void ExcluiOrdemServicoItem(Banco& b, int filial, int numero);

/// The schedule's end: the expected delivery, or four working days later on
/// a branch whose name holds "GUNRIVAS".
QDate FimPrevisaoProducao(const QDate& entrega, const QString& nomeFilial);

/// The item's production-schedule row (`Seq_Prev` 1), edited or appended.
struct PrevisaoItem {
    int filial = 0;
    QString sistema;
    int cliente = 0, pedido = 0, sequencia = 0;
    double quantidade = 0;
    QDate entregaPrevista;
};
void GravaPrevisaoItem(Banco& b, const PrevisaoItem& p, const QString& nomeFilial);

/// The order screen's production steps over its item dataset: fills the
/// item save's hooks of `l`.
class OrdemProducaoPedido {
public:
    OrdemProducaoPedido(MovPedidosLogica& l, TDMMovPed& dm);
    void instala();

    DialogosComponentes dialogosComponentes;

    /// The preparation: the sheet's check and 62/74/95/131's question.
    /// Always true: a refusal only leaves the item without a production
    /// order in this save.
    bool Prepara();
    /// Builds the order of the current item (dialogs included); true.
    bool Monta();
    /// Inside the item save's transaction.
    void Grava();
    void GravaPrevisao();

private:
    ItemOrdemProducao itemAtual() const;
    MovPedidosLogica& l_;
    TDMMovPed& dm_;
    bool gerar_ = false;
    std::optional<PlanoOrdemProducao> plano_;
};

} // namespace krav
