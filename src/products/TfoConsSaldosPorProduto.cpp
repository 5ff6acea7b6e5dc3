/*
 * Shows the stock balances of one product in a month, one grid row per result line with its
 * colour, store and sizes. The product grid and the search boxes share TEstProma, so the table's
 * current row is the product queried. OK checks the month, runs the query with progress, keeps the
 * result in ultimo, passes it to gravaTmp019 and rebuilds the grid from it. The hide boxes only
 * change column visibility and never repeat the query.
 */
#include "products/TfoConsSaldosPorProduto.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "print/letras_alt.h"
#include "products/busca_produto.h"
#include "products/tabelas_estoque.h"
#include "services/permissoes.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

namespace krav {

namespace {

// Grid columns: "Cor", "Lj.", then a size and its "Con" ten times, then "Nome Loja".
constexpr int ColunaCor = 0;
constexpr int ColunaLoja = 1;
constexpr int PrimeiraColunaTamanho = 2;
// Size n sits in column 2 + 2n and its "Con" in 3 + 2n; for n = 3 these are 8 and 9. With ten
// sizes the pairs end at column 21 and the store name is column 22.
constexpr int ColunaNomeLoja = PrimeiraColunaTamanho + 2 * ColunasTamanho;

// Zero gives an empty cell so that real balances stand out; 1234.5 gives "1.234,50".
QString numero(double v) { return v == 0 ? QString() : QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2); }

} // namespace

TfoConsSaldosPorProduto::TfoConsSaldosPorProduto(QWidget* pai) : QDialog(pai), TEstProma(QStringLiteral("Estproma"), &bancoEmpresa())
{
    setObjectName(QStringLiteral("TfoConsSaldosPorProduto"));
    setWindowTitle(QStringLiteral("Consulta de Saldos por Produto"));
    // Called before the product list and the search boxes are set up on TEstProma.
    registraTabelasEstoque();
    const Contexto& c = contexto();
    auto* g = new QGridLayout(this);
    DbgProdutos = new GradeDados(this);
    DbgProdutos->setObjectName(QStringLiteral("DbgProdutos"));
    montaListaProdutos(*DbgProdutos, TEstProma, c.FilialAtual,
                       {{QStringLiteral("Cod_Reduz"), QStringLiteral("Código")},
                        {QStringLiteral("NOME1"), QStringLiteral("Descrição")},
                        {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                        {QStringLiteral("LISTA1"), QStringLiteral("Preço")}});
    g->addWidget(DbgProdutos, 0, 0, 1, 6);
    // Uses the same table as the grid, so a product found here is also the one BotaoOkClick reads.
    busca = new CaixasBuscaProduto(TEstProma, c.FilialAtual, this);
    g->addWidget(busca, 1, 0, 1, 6);
    auto* lbMes = new QLabel(QStringLiteral("Mês/Ano"), this);
    EdMesAno = new QLineEdit(QDate::currentDate().toString(QStringLiteral("MM/yyyy")), this);
    EdMesAno->setObjectName(QStringLiteral("EdMesAno"));
    EdMesAno->setInputMask(QStringLiteral("99/9999"));
    lbMes->setBuddy(EdMesAno);
    CbTodasLojas = new QCheckBox(QStringLiteral("Todas as Lojas"), this);
    CbTodasLojas->setObjectName(QStringLiteral("CbTodasLojas"));
    CbOcultaCor = new QCheckBox(QStringLiteral("Ocultar Coluna Cor"), this);
    CbOcultaCor->setObjectName(QStringLiteral("CbOcultaCor"));
    CbOcultaTamanhos = new QCheckBox(QStringLiteral("Ocultar tamanhos"), this);
    CbOcultaTamanhos->setObjectName(QStringLiteral("CbOcultaTamanhos"));
    BotaoOk = new QPushButton(QStringLiteral("&OK"), this);
    BotaoFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    g->addWidget(lbMes, 2, 0);
    g->addWidget(EdMesAno, 2, 1);
    g->addWidget(CbTodasLojas, 2, 2);
    g->addWidget(CbOcultaCor, 2, 3);
    g->addWidget(CbOcultaTamanhos, 2, 4);
    g->addWidget(BotaoOk, 2, 5);
    GradeSaldos = new QTableWidget(0, ColunaNomeLoja + 1, this);
    GradeSaldos->setObjectName(QStringLiteral("GradeSaldos"));
    GradeSaldos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->addWidget(GradeSaldos, 3, 0, 1, 6);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0 to 0 would make the bar show a moving busy state, so the idle bar gets 0 to 1.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    g->addWidget(ProgressBar1, 4, 0, 1, 5);
    g->addWidget(BotaoFechar, 4, 5);
    busca->aoConfirmar = [this] { BotaoOk->setFocus(); };
    connect(BotaoOk, &QPushButton::clicked, this, [this] { BotaoOkClick(); });
    connect(BotaoFechar, &QPushButton::clicked, this, [this] { close(); });
    connect(CbOcultaCor, &QCheckBox::toggled, this, [this] { aplicaOcultos(); });
    connect(CbOcultaTamanhos, &QCheckBox::toggled, this, [this] { aplicaOcultos(); });

    CbTodasLojas->setChecked(false);
    // The all-stores box appears only if both the module and user level test and the user's own
    // permission allow it.
    const bool oferece = mostraTodasLojas(c.FatModNf, c.NivelUsuario, false)
        && TemPermissaoAtual(QStringLiteral("AcessoCnsSldProdTodasLjs"), false);
    CbTodasLojas->setHidden(!oferece);
    // Comes after the default tick is set and before aplicaOcultos, so the columns follow the
    // final state of the boxes.
    ConfiguraPosicaoForm(objectName(), *this, {CbTodasLojas, CbOcultaCor, CbOcultaTamanhos});
    // letras_ takes ownership of the returned object.
    letras_.reset(respondeLetrasAlt(this, nullptr));
    aplicaOcultos();
}

// The members, TEstProma included, are destroyed before the child widgets. Detaching the grid
// first keeps it from pointing at a table that no longer exists.
TfoConsSaldosPorProduto::~TfoConsSaldosPorProduto() { DbgProdutos->setDataSource(nullptr); }

void TfoConsSaldosPorProduto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Each time the dialog is shown, typing starts in the product code box.
    busca->EdCodigo->setFocus();
}

// Preselects a product and a month given as MM/yyyy. It does not run the query; that waits for OK.
void TfoConsSaldosPorProduto::posiciona(int produto, const QString& mesAno)
{
    busca->mostraCodigo(produto);
    EdMesAno->setText(mesAno);
}

void TfoConsSaldosPorProduto::BotaoOkClick()
{
    // The day is added only to obtain a full date: "03/2024" becomes 1 March 2024 and is later
    // passed as "202403", while "13/2024" is invalid.
    const QDate mes = QDate::fromString(QStringLiteral("01/") + EdMesAno->text(), QStringLiteral("dd/MM/yyyy"));
    // An empty product table also stops here, before Cod_Reduz is read from a row that does not
    // exist.
    if (!mes.isValid() || TEstProma.IsEmpty()) {
        dialogos().erro(QStringLiteral("Mês/Ano inválido."));
        return;
    }
    // Only the current store when the box is not offered, whatever was kept ticked.
    const bool todas = !CbTodasLojas->isHidden() && CbTodasLojas->isChecked();
    // The company list's stores are counted on the bar, under the wait cursor.
    bool esperando = false;
    const auto andamento = [&](int feitas, int total) {
        // Override cursors stack up, so the flag makes sure that one is pushed at the first
        // progress call and exactly one is popped later. If no progress is reported, the cursor is
        // left alone.
        if (!esperando) {
            esperando = true;
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // A total of 0 is raised to 1 to keep the bar out of its busy state.
        ProgressBar1->setRange(0, qMax(total, 1));
        ProgressBar1->setValue(feitas);
    };
    try {
        ultimo = ConsultaSaldosPorProduto(bancoEmpresa(), contexto(), mes.toString(QStringLiteral("yyyyMM")),
                                          int(TEstProma[QStringLiteral("Cod_Reduz")].AsInteger()), todas, andamento);
    } catch (const std::exception& e) {
        // The cursor is restored before the error dialog opens. Since the assignment did not take
        // place, ultimo and the grid still hold the previous result.
        if (esperando)
            QApplication::restoreOverrideCursor();
        dialogos().erro(QString::fromUtf8(e.what()));
        return;
    }
    if (esperando)
        QApplication::restoreOverrideCursor();
    for (const QString& aviso : ultimo.avisos)
        dialogos().mostra(aviso);
    gravaTmp019(bancoEmpresa(), ultimo);

    QStringList titulos{QStringLiteral("Cor"), QStringLiteral("Lj.")};
    // Every size gets two headings even when the result has fewer titles; a missing title is left
    // blank, which keeps the columns aligned.
    for (int n = 0; n < ColunasTamanho; ++n)
        titulos << ultimo.titulos.value(n) << QStringLiteral("Con");
    titulos << QStringLiteral("Nome Loja");
    GradeSaldos->setHorizontalHeaderLabels(titulos);
    GradeSaldos->setRowCount(int(ultimo.linhas.size()));
    // Store names are indexed by number for the rows below. A store without a name gets an empty
    // cell.
    QHash<int, QString> nomes;
    for (const auto& [loja, nome] : ultimo.nomesLojas)
        nomes.insert(loja, nome);
    int r = 0;
    for (const LinhaSaldosProduto& l : ultimo.linhas) {
        GradeSaldos->setItem(r, ColunaCor, new QTableWidgetItem(l.cor));
        GradeSaldos->setItem(r, ColunaLoja, new QTableWidgetItem(QString::number(l.loja)));
        for (int n = 0; n < ColunasTamanho; ++n) {
            GradeSaldos->setItem(r, PrimeiraColunaTamanho + 2 * n, new QTableWidgetItem(numero(l.tamanho[size_t(n)])));
            GradeSaldos->setItem(r, PrimeiraColunaTamanho + 2 * n + 1, new QTableWidgetItem(numero(l.condicional[size_t(n)])));
        }
        GradeSaldos->setItem(r, ColunaNomeLoja, new QTableWidgetItem(nomes.value(l.loja)));
        ++r;
    }
    // Applies the hide boxes to the grid just filled.
    aplicaOcultos();
}

void TfoConsSaldosPorProduto::aplicaOcultos()
{
    const bool semTamanhos = CbOcultaTamanhos->isChecked();
    GradeSaldos->setColumnHidden(ColunaCor, CbOcultaCor->isChecked());
    // Hiding the sizes keeps the first size column, 2, visible and hides the rest, from 3 up to
    // the one before the store name. Unticking the box shows them all again.
    for (int c = PrimeiraColunaTamanho; c < ColunaNomeLoja; ++c)
        GradeSaldos->setColumnHidden(c, semTamanhos && c != PrimeiraColunaTamanho);
}

} // namespace krav
