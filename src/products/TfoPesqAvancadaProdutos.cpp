/*
 * Searches the current branch's products by part of the name and lets the user pick one from a
 * grid. PesquisaAvancadaProdutos runs the whole cycle: it builds the dialog, has abre open the
 * query, shows it and reads the result. The picked code passes through
 * contexto().ProdutoPesquisado, which DBGrid1DblClick writes before accepting, so it is meaningful
 * only after an accepted dialog.
 */
#include "products/TfoPesqAvancadaProdutos.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dialeto.h"
#include "data/busca_texto.h"
#include "data/sessao.h"
#include "products/tabelas_estoque.h"
#include "ui/grade_dados.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

TfoPesqAvancadaProdutos::TfoPesqAvancadaProdutos(QWidget* pai) : QDialog(pai), qrPesq(&bancoEmpresa())
{
    setObjectName(QStringLiteral("TfoPesqAvancadaProdutos"));
    setWindowTitle(QStringLiteral("Pesquisa Avançada de Produtos"));
    auto* l = new QVBoxLayout(this);
    DBGrid1 = new GradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setCampos({QStringLiteral("COD_REDUZ"), QStringLiteral("NOME1"), QStringLiteral("UNID_PAD")});
    DBGrid1->setDataSource(&qrPesq);
    l->addWidget(DBGrid1);
    Button1 = new QPushButton(QStringLiteral("Fechar"), this);
    // An auto-default button with the focus would take Enter as a click and close the dialog;
    // without it, the key goes on to keyPressEvent, which picks the row.
    Button1->setAutoDefault(false);
    l->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, [this] { reject(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    qrPesq.AfterOpen = [](DataSet& ds) {
        const std::pair<const char*, const char*> titulos[] = {
            {"COD_REDUZ", "Código"}, {"NOME1", "Descrição"}, {"UNID_PAD", "Unidade"}};
        for (const auto& [campo, titulo] : titulos) {
            if (Field* f = ds.FindField(QString::fromLatin1(campo)))
                f->DisplayLabel = QString::fromUtf8(titulo);
        }
    };
}

// The query is a member and dies before the child widgets, which the base class deletes
// afterwards. Detaching it here keeps the grid from pointing at a destroyed data set.
TfoPesqAvancadaProdutos::~TfoPesqAvancadaProdutos() { DBGrid1->setDataSource(nullptr); }

void TfoPesqAvancadaProdutos::abre(const QString& parte, bool comCaixa)
{
    registraTabelasEstoque();
    qrPesq.banco().garanteTabela(QStringLiteral("Estproma"));
    qrPesq.Close();
    // The name holds the text exactly as typed (or, without case, folded
    // as every other search folds it); the text is literal either way.
    const BuscaTexto semCaixa = buscaTexto(QStringLiteral("NOME1"), parte, false, QStringLiteral(":NOME"));
    qrPesq.SetSQL(QStringLiteral("SELECT FILIAL, COD_REDUZ, NOME1, UNID_PAD FROM ESTPROMA WHERE FILIAL = :FILIAL AND ")
                  + (comCaixa ? dialeto::contem(qrPesq.banco(), QStringLiteral("NOME1"), QStringLiteral(":NOME")) : semCaixa.condicao)
                  + QStringLiteral(" ORDER BY NOME1, COD_REDUZ"));
    // The value must come from the same branch as the condition above: the folded text belongs
    // with semCaixa.condicao, the text as typed with dialeto::contem.
    qrPesq.ParamByName(QStringLiteral("NOME"), comCaixa ? parte : semCaixa.valor);
    qrPesq.ParamByName(QStringLiteral("FILIAL"), contexto().FilialAtual);
    qrPesq.Open();
}

void TfoPesqAvancadaProdutos::DBGrid1DblClick()
{
    // With no row to take, a double click or Enter does nothing and the dialog stays open.
    if (!qrPesq.Active() || qrPesq.IsEmpty())
        return;
    contexto().ProdutoPesquisado = int(qrPesq[QStringLiteral("COD_REDUZ")].AsInteger());
    accept();
}

void TfoPesqAvancadaProdutos::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        DBGrid1DblClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

std::optional<int> PesquisaAvancadaProdutos(const QString& parte, QWidget* pai, bool comCaixa)
{
    TfoPesqAvancadaProdutos dlg(pai);
    dlg.abre(parte, comCaixa);
    const int r = dialogos().executa(dlg);
    dlg.qrPesq.Close();
    // Tested before reading ProdutoPesquisado, which after "Fechar" still holds whatever an
    // earlier search left there.
    if (r != QDialog::Accepted)
        return std::nullopt;
    return contexto().ProdutoPesquisado;
}

} // namespace krav
