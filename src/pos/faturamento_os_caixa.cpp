/*
 * Bills one of a client's open service orders into the current sale. btnFaturaOSClick runs the
 * path: the chooser gives an order number, the order's lines are read from OrcaOfii, parts may be
 * checked against Estproma, and then each line is put into the open row of itens_ and entered with
 * FormKeyPress. The order's situation changes only after that loop, so an early return leaves it
 * open. The chooser dialog and the pause are replaceable functions, while the branch and
 * installation number come from the shared context.
 */
#include "pos/faturamento_os_caixa.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "pos/itens_caixa.h"
#include "products/cadastro_produto.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace krav {

namespace {

/// One line of the order.
struct LinhaOS {
    int item = 0, codReduz = 0;
    QString tipoItem, descricao;
    double quantidade = 0, preco = 0;
};

// Reads the order's lines of the current branch in item order, which is also the order they are
// entered in the sale. An order without lines gives an empty vector.
std::vector<LinhaOS> linhasDaOrdem(Banco& b, int codigo)
{
    std::vector<LinhaOS> r;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Item, TipoItem, Cod_Reduz, Quantidade, PrecoUniLiq, Descr_Prod FROM OrcaOfii "
                                  "WHERE Filial = ? AND Tipo = 'Osv' AND NumOrca = ? ORDER BY Item"),
                   {contexto().FilialAtual, codigo}, [&](const LinhaConsulta& l) {
                       // The initializer follows the field order of LinhaOS, not the order of the
                       // SELECT, hence the column indexes 0, 2, 1, 5, 3, 4. A change to either
                       // list must be matched here.
                       r.push_back({int(l.inteiro(0)), int(l.inteiro(2)), l.texto(1).trimmed(), l.texto(5), l.real(3), l.real(4)});
                   });
    return r;
}

/// (physical, committed) of the branch's product; nothing when it is not registered.
std::optional<std::pair<double, double>> estoqueDoProduto(Banco& b, int codigo)
{
    std::optional<std::pair<double, double>> r;
    // The callback runs for a returned row only, so r stays empty for an unknown product. That
    // keeps "not registered" apart from a registered product with zero stock.
    ConsultaLinhas(b, QStringLiteral("SELECT Qtd_Fis, Qtd_Emp1 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                   {contexto().FilialAtual, codigo}, [&](const LinhaConsulta& l) { r = std::make_pair(l.real(0), l.real(1)); });
    return r;
}

// Only informs the operator. The callers decide what happens to the line, and both of them skip
// it.
void naoCadastrado(const LinhaOS& l)
{
    dialogos().mostra(QString::fromUtf8("Produto não cadastrado: ") + QString::number(l.codReduz) + QStringLiteral("  Item: ") +
                      QString::number(l.item));
}

/// The dialog over the client's open orders.
class TfoFrenteCaixaOS : public QDialog {
public:
    // The orders are copied into ordens_ because the caller passes a temporary vector that is gone
    // once the constructor returns, while escolhida still needs it.
    TfoFrenteCaixaOS(const std::vector<OrdemServicoCaixa>& ordens, QWidget* pai) : QDialog(pai), ordens_(ordens)
    {
        setObjectName(QStringLiteral("TfoFrenteCaixaOS"));
        setWindowTitle(QString::fromUtf8("Ordens de serviço"));
        auto* raiz = new QVBoxLayout(this);
        DBGrid1 = new QTableWidget(int(ordens.size()), 6, this);
        DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
        DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Numero"), QStringLiteral("Pecas"), QString::fromUtf8("Serviços"),
                                            QStringLiteral("Total"), QStringLiteral("Fechamento"), QStringLiteral("Tipo")});
        DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
        DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
        DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        DBGrid1->verticalHeader()->hide();
        for (int i = 0; i < int(ordens.size()); ++i) {
            const OrdemServicoCaixa& o = ordens[size_t(i)];
            const QStringList textos{QString::number(o.codigo),
                                     FormatFloat(QStringLiteral("#,##0.00"), o.valorPecas),
                                     FormatFloat(QStringLiteral("#,##0.00"), o.valorMO),
                                     FormatFloat(QStringLiteral("#,##0.00"), o.valorTotal),
                                     o.dataFimOS.isValid() ? DateToStr(o.dataFimOS) : QString(), o.tipoServ};
            for (int c = 0; c < 6; ++c) {
                auto* celula = new QTableWidgetItem(textos[c]);
                // The number and the three amounts are right-aligned; the date and the type keep
                // the default alignment.
                if (c < 4)
                    celula->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                DBGrid1->setItem(i, c, celula);
            }
        }
        DBGrid1->resizeColumnsToContents();
        DBGrid1->horizontalHeader()->setStretchLastSection(true);
        // Making the first row current lets Enter accept the first order straight away.
        if (!ordens.empty())
            DBGrid1->selectRow(0);
        raiz->addWidget(DBGrid1, 1);
        auto* baixo = new QHBoxLayout;
        baixo->addStretch(1);
        Button1 = new QPushButton(QStringLiteral("OK"), this);
        Button1->setObjectName(QStringLiteral("Button1"));
        Button2 = new QPushButton(QStringLiteral("Fechar"), this);
        Button2->setObjectName(QStringLiteral("Button2"));
        for (QPushButton* b : {Button1, Button2}) {
            // Without this, Qt could let Enter trigger one of the buttons as the dialog's
            // automatic default.
            b->setAutoDefault(false);
            baixo->addWidget(b);
        }
        raiz->addLayout(baixo);
        connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
        connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
        connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
        // Enter pressed in the grid goes through eventFilter, which accepts the dialog just as OK
        // and a double click do.
        DBGrid1->installEventFilter(this);
        DBGrid1->setFocus();
        resize(620, 320);
    }

    /// The number of the chosen row; nothing when there is none.
    std::optional<int> escolhida() const
    {
        // Grid rows were filled in vector order and sorting is not switched on, so the row is also
        // the index into ordens_. An empty grid has current row -1, which gives nothing.
        const int linha = DBGrid1->currentRow();
        if (linha < 0 || linha >= int(ordens_.size()))
            return std::nullopt;
        return ordens_[size_t(linha)].codigo;
    }

    QTableWidget* DBGrid1;
    QPushButton *Button1, *Button2;

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (alvo == DBGrid1 && e->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent*>(e)->key();
            if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                accept();
                return true;
            }
        }
        return QDialog::eventFilter(alvo, e);
    }

private:
    std::vector<OrdemServicoCaixa> ordens_;
};

} // namespace

// The order tables rely on the product registration's declarations. Both users call this before
// garanteTabela.
void registraTabelasOrdemServicoCaixa() { registraTabelasCadastroProduto(); }

std::vector<OrdemServicoCaixa> OrdensServicoAbertas(int cliente)
{
    registraTabelasOrdemServicoCaixa();
    Banco& b = bancoEmpresa();
    for (const char* t : {"OrcaOfic", "OrcaOfii"})
        b.garanteTabela(QString::fromLatin1(t));
    const QString sql = QStringLiteral("Select Filial, Tipo, Codigo, Cod_Clifor, ValorPecas, ValorMO, ValorTotal, DataFimOS, TipoServ\n"
                                       "  From OrcaOfic\n"
                                       " Where Filial = ?\n"
                                       "   and Cod_Clifor = ?\n"
                                       "   and Tipo = 'Osv'\n"
                                       "   and Situacao in ('E', 'B')\n"
                                       " Order By Codigo");
    // The context receives the statement before it runs, with its placeholders and not the values
    // bound to them.
    Contexto& c = contexto();
    c.NomeComponenteConsulta = QStringLiteral("qOrcaOfic");
    c.NomeConsulta = QStringLiteral("qOrcaOfic");
    c.SqlConsulta = sql;
    std::vector<OrdemServicoCaixa> r;
    ConsultaLinhas(b, sql, {c.FilialAtual, cliente}, [&](const LinhaConsulta& l) {
        // Columns 0, 1 and 3 are selected but not read; moving a column in the SELECT means
        // renumbering these reads.
        r.push_back({int(l.inteiro(2)), l.real(4), l.real(5), l.real(6), l.data(7), l.texto(8).trimmed()});
    });
    return r;
}

std::optional<int> EscolheOrdemServicoCaixa(int cliente, QWidget* pai)
{
    TfoFrenteCaixaOS d(OrdensServicoAbertas(cliente), pai);
    // Accepting an empty list also yields nothing, because escolhida then finds no current row.
    if (dialogos().executa(d) != QDialog::Accepted)
        return std::nullopt;
    return d.escolhida();
}

// Both functions get working defaults that a caller may replace before running the command. The
// item entry and the screen are held by reference and must outlive this object.
FaturamentoOSCaixa::FaturamentoOSCaixa(ItensFrenteCaixa& itens, TelaItensCaixa& tela, int cliente)
    : escolheOrdem([](int c) { return EscolheOrdemServicoCaixa(c); }),
      espera([](int ms) {
          // User input is held back during the wait, so keys and clicks cannot slip in between two
          // order lines, while repaints are still handled. The short sleep keeps the loop from
          // occupying the processor.
          const QDeadlineTimer fim(ms);
          while (!fim.hasExpired()) {
              QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
              QThread::msleep(10);
          }
      }),
      itens_(itens), tela_(tela), cliente_(cliente)
{
}

// Returns false when nothing is chosen, the order does not exist or stock is short; all three
// happen before the first line is entered, so there are no sale items to take back.
bool FaturamentoOSCaixa::btnFaturaOSClick()
{
    const Contexto& ctx = contexto();
    const int inst = ctx.FatModNf;
    // 1: the choice.
    itens_.pedeQuantidadeZerada = true;
    const std::optional<int> codigo = escolheOrdem(cliente_);
    if (!codigo)
        return false;
    // 2: the order.
    registraTabelasOrdemServicoCaixa();
    Banco& b = bancoEmpresa();
    for (const char* t : {"OrcaOfic", "OrcaOfii", "Estproma"})
        b.garanteTabela(QString::fromLatin1(t));
    // The chooser can be replaced, so its number is looked up in the current branch before it is
    // used.
    if (!b.escalar(QStringLiteral("SELECT 1 FROM OrcaOfic WHERE Filial = ? AND Tipo = 'Osv' AND Codigo = ?"), {ctx.FilialAtual, *codigo})
             .isValid())
        return false;
    const std::vector<LinhaOS> linhas = linhasDaOrdem(b, *codigo);
    // 3: the parts against the stock, where the branch blocks negative stock.
    if (inst != 160 && DMFilial().TFilial[QStringLiteral("BloqSldNeg")].AsString() == QLatin1String("S")) {
        bool falta = false;
        for (const LinhaOS& l : linhas) {
            // Only parts are compared with stock; service lines pass through.
            if (l.tipoItem != QLatin1String("Peca"))
                continue;
            const auto estoque = estoqueDoProduto(b, l.codReduz);
            if (!estoque) {
                naoCadastrado(l);
                // An unregistered part is reported but does not count as a shortage, and the entry
                // loop below skips it too.
                continue;
            }
            // Committed stock is not available: with 10 physical and 4 committed, 6 remain, so a
            // line of 6 passes and a line of 7 is short.
            const double disponivel = estoque->first - estoque->second;
            if (l.quantidade > disponivel) {
                dialogos().mostra(QStringLiteral("Produto sem saldo: ") + QString::number(l.codReduz) + QStringLiteral(" = ") +
                                  Format(QStringLiteral("%12.2n"), {disponivel}));
                // The loop goes on after a shortage, so the operator sees each short part before
                // the command stops.
                falta = true;
            }
        }
        if (falta) {
            dialogos().mostra(QStringLiteral("O.S. com produtos sem saldo em estoque"));
            tela_.foca(QStringLiteral("btnFaturaOS"));
            return false;
        }
    }
    // 4: each line typed in as the operator would.
    for (const LinhaOS& l : linhas) {
        // Installation 160 enters no service lines and pauses half a second before each of the
        // others.
        if (inst == 160) {
            if (l.tipoItem == QLatin1String("Serv"))
                continue;
            espera(500);
        }
        // This applies to service lines as well: their code must also exist in Estproma to be
        // entered.
        if (!estoqueDoProduto(b, l.codReduz)) {
            naoCadastrado(l);
            continue;
        }
        tela_.foca(QStringLiteral("edReferencia"));
        // The open row is fetched anew for each line and must be filled completely before
        // FormKeyPress, which enters it.
        ItemVendaCaixa& i = itens_.item();
        i.referencia = QString::number(l.codReduz);
        i.quantidade = l.quantidade;
        i.preco = l.preco;
        i.numOS = *codigo;
        i.itemOS = l.item;
        i.descricao = l.descricao;
        // A zero quantity is announced, yet the line is still entered.
        if (l.quantidade == 0)
            dialogos().mostra(QStringLiteral("Item: ") + QString::number(l.item) + QStringLiteral(" ficou zerado."));
        itens_.FormKeyPress();
    }
    // The open row goes back to an ordinary one for what the operator types next.
    itens_.item().numOS = itens_.item().itemOS = 0;
    // Without this reset the operator's next item would still carry the last order line's
    // description.
    itens_.item().descricao.clear();
    // 5: billed.
    b.executaPreparada(QStringLiteral("UPDATE OrcaOfic SET Situacao = 'F' WHERE Filial = ? AND Tipo = 'Osv' AND Codigo = ?"),
                       {ctx.FilialAtual, *codigo});
    return true;
}

} // namespace krav
