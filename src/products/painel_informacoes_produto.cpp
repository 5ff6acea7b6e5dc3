/*
 * Shows the current product's figures in a one-row grid that opens and closes under a header. The
 * height is the panel's state: it decides whether the grid is visible, and a click on the list
 * refills the grid just while it is open. The figures come from `informacoesAdicionais` and are
 * placed in the order of the titles.
 */
#include "products/painel_informacoes_produto.h"

#include "core/formato.h"
#include "data/dataset.h"
#include "products/observacoes_produto.h"
#include "ui/campo_dados.h"

#include <QDate>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krav {

namespace {
// Same order as the values in `mostra`, which pairs them by position.
const char* const Titulos[] = {"Estoque Fisico", "Saldo Ped Aberto", "Estoque Minimo", "Ponto de Encomenda", "Preço de Compra",
                               "Ult Custo"};
} // namespace

PainelInformacoesProduto::PainelInformacoesProduto(Banco& banco, DataSet& produto, QWidget* pai)
    : QGroupBox(QString::fromUtf8("... Informações adicionais do item (Estatístico)"), pai), banco_(banco), produto_(produto)
{
    setObjectName(QStringLiteral("JvGroupHeader1"));
    auto* caixa = new QVBoxLayout(this);
    caixa->setContentsMargins(2, 2, 2, 2);
    Grade = new QTableWidget(1, 6, this);
    Grade->setObjectName(QStringLiteral("DbGridInformacoes"));
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grade->verticalHeader()->hide();
    Grade->setFocusPolicy(Qt::NoFocus);
    QStringList titulos;
    for (const char* t : Titulos)
        titulos << QString::fromUtf8(t);
    Grade->setHorizontalHeaderLabels(titulos);
    caixa->addWidget(Grade);
    // Has to follow the grid's creation, because it changes the grid's visibility.
    defineAltura(Recolhido);
}

void PainelInformacoesProduto::defineAltura(int a)
{
    const int h = a == Expandido ? Expandido : Recolhido;
    // Equal limits fix the height, and `altura` reads it back from the maximum.
    setMaximumHeight(h);
    setMinimumHeight(h);
    Grade->setVisible(h == Expandido);
}

void PainelInformacoesProduto::JvGroupHeader1Click()
{
    if (expandido()) {
        defineAltura(Recolhido);
        return;
    }
    defineAltura(Expandido);
    atualiza();
}

void PainelInformacoesProduto::DbGrid_FoCadProdutoCellClick()
{
    if (expandido())
        atualiza();
}

void PainelInformacoesProduto::atualiza()
{
    // Without a current product, or after a failed read, the six figures are shown as zero.
    InformacoesAdicionais i;
    if (produto_.Active() && !produto_.IsEmpty()
        && !executaComAviso([&] { i = informacoesAdicionais(banco_, produto_, QDate::currentDate()); }))
        i = {};
    mostra(i);
}

void PainelInformacoesProduto::mostra(const InformacoesAdicionais& i)
{
    const Moeda* valores[] = {&i.estqFisico, &i.saldoPedAberto, &i.estqMinimo, &i.estqPtoEncomenda, &i.precoEntrada, &i.ultCusto};
    for (int c = 0; c < 6; ++c) {
        auto* item = new QTableWidgetItem(FormatFloat(QStringLiteral("#,##0.00"), *valores[c]));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table owns its items and deletes the one replaced.
        Grade->setItem(0, c, item);
    }
}

void PainelInformacoesProduto::mousePressEvent(QMouseEvent* e)
{
    if (e->position().y() < Recolhido) {
        JvGroupHeader1Click();
        e->accept();
        return;
    }
    QGroupBox::mousePressEvent(e);
}

} // namespace krav
