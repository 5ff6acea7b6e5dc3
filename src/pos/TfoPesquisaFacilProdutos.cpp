/*
 * Lets the operator search the branch's products and hands the chosen one back through contexto().
 * The grid and the search boxes are given the same table, produtos_, and Confirmar copies code and
 * name from its current record. Confirmation comes from the button, from a search box or from
 * Enter in the grid. PesquisaProdutoCaixa wraps the whole exchange: it clears the two context
 * fields, runs the dialog and returns the code left there.
 */
#include "pos/TfoPesquisaFacilProdutos.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/sessao.h"
#include "products/busca_produto.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

TfoPesquisaFacilProdutos::TfoPesquisaFacilProdutos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoPesquisaFacilProdutos"));
    setWindowTitle(QStringLiteral("Pesquisa de Produtos"));
    auto* raiz = new QVBoxLayout(this);
    // Must come before montaListaProdutos, which is handed the table to list.
    produtos_.setBanco(&bancoEmpresa());
    DBGrid1 = new GradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEnterEscolhe(true);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    montaListaProdutos(*DBGrid1, produtos_, contexto().FilialAtual,
                       {{QStringLiteral("Cod_Reduz"), QStringLiteral("Código")}, {QStringLiteral("NOME1"), QStringLiteral("Descrição")},
                        {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")}, {QStringLiteral("RefFornec"), QStringLiteral("Ref. Fornecedor")},
                        {QStringLiteral("MARCA"), QStringLiteral("Marca")}, {QStringLiteral("LISTA1"), QStringLiteral("Lista 1")},
                        {QStringLiteral("LISTA2"), QStringLiteral("Lista 2")}, {QStringLiteral("SITUACAO"), QStringLiteral("Situação")}});
    busca = new CaixasBuscaProduto(produtos_, contexto().FilialAtual, this);
    // Confirming in a search box takes the current product at once, without a stop in the grid.
    busca->aoConfirmar = [this] { Confirmar(); };
    raiz->addWidget(busca);
    raiz->addWidget(DBGrid1, 1);
    auto* baixo = new QHBoxLayout;
    btnConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Enter is handled by the search boxes and the grid; a default button could react to the same
    // key.
    for (QPushButton* b : {btnConfirmar, btnCancelar})
        b->setAutoDefault(false);
    baixo->addStretch(1);
    baixo->addWidget(btnConfirmar);
    baixo->addWidget(btnCancelar);
    raiz->addLayout(baixo);
    connect(btnConfirmar, &QPushButton::clicked, this, &TfoPesquisaFacilProdutos::Confirmar);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    DBGrid1->installEventFilter(this);
    busca->EdDescricao->setFocus();
    resize(1000, 560);
}

// The grid, a child widget, is deleted after the member produtos_, so it is detached here while
// the table still exists.
TfoPesquisaFacilProdutos::~TfoPesquisaFacilProdutos() { DBGrid1->setDataSource(nullptr); }

void TfoPesquisaFacilProdutos::Confirmar()
{
    // Without a current record the dialog stays open and the context is not touched.
    if (!produtos_.Active() || produtos_.IsEmpty())
        return;
    Contexto& c = contexto();
    // Both fields are written before accept(), so they are complete when the caller's executa
    // returns.
    c.ProdutoPesquisado = int(produtos_[QStringLiteral("Cod_Reduz")].AsInteger());
    c.DescricaoProdutoPesquisado = produtos_[QStringLiteral("NOME1")].AsString();
    accept();
}

bool TfoPesquisaFacilProdutos::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == DBGrid1 && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            Confirmar();
            // Consuming the key keeps the grid and the dialog from acting on the same Enter after
            // the choice.
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

int PesquisaProdutoCaixa(QWidget* pai)
{
    Contexto& c = contexto();
    // Clearing first is what makes a cancelled search return 0 instead of the product found last
    // time.
    c.ProdutoPesquisado = 0;
    c.DescricaoProdutoPesquisado.clear();
    executaComAviso([&] {
        // The dialog lives on the stack and is gone when the lambda ends, which is why the choice
        // travels through the context. The result of executa is not needed: a code other than 0
        // tells that a product was confirmed.
        TfoPesquisaFacilProdutos d(pai);
        dialogos().executa(d);
    });
    return c.ProdutoPesquisado;
}

} // namespace krav
