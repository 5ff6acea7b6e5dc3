/*
 * Shows the stock card of one product for one month, page by page. One dialog serves two variants:
 * Completa has deposits, prices and order totals, the other has colour and size lists. "Iniciar"
 * gathers the inputs into a FiltroFicha and MontaFichaEstoque returns the whole card, kept in
 * ficha. mostraPagina and "Próximo" then just walk through its pages with pagina_, without
 * computing again. In the colour variant, moving to another product also rebuilds the size list.
 */
#include "products/TFoFichadeEstoque.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "products/busca_produto.h"
#include "products/tabelas_estoque.h"
#include "products/tabelas_produtos.h"
#include "ui/grade_dados.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>

namespace krav {

TelaFichaEstoque::TelaFichaEstoque(VarianteFicha variante, QWidget* pai)
    : QDialog(pai), TEstProma(QStringLiteral("Estproma"), &bancoEmpresa()), variante_(variante)
{
    const bool completa = variante == VarianteFicha::Completa;
    setObjectName(completa ? QStringLiteral("TFoFichadeEstoque") : QStringLiteral("TfoConsFichaEstoque2"));
    setWindowTitle(QStringLiteral("Ficha de Estoque"));
    registraTabelasEstoque();
    registraTabelasProdutos();
    const Contexto& c = contexto();
    TEstProma.SetIndexName(QStringLiteral("Nome"));
    // May fire while the rest of this constructor is still running, before the colour and size
    // lists exist; produtoMudou therefore tests for them.
    TEstProma.AfterScroll = [this](DataSet&) { produtoMudou(); };

    auto* g = new QGridLayout(this);
    DbgProdutos = new GradeDados(this);
    DbgProdutos->setObjectName(QStringLiteral("DbgProdutos"));
    montaListaProdutos(*DbgProdutos, TEstProma, c.FilialAtual,
                       {{QStringLiteral("Cod_Reduz"), QStringLiteral("Codigo")},
                        {QStringLiteral("REFERENCIA"), QStringLiteral("Referencia")},
                        {QStringLiteral("NOME1"), QStringLiteral("Nome")}});
    g->addWidget(DbgProdutos, 0, 0, 1, 8);
    busca = new CaixasBuscaProduto(TEstProma, c.FilialAtual, this);
    g->addWidget(busca, 1, 0, 1, 8);

    int coluna = 0;
    // Each call takes two columns of row 2, label and box. The four fields of Completa fill
    // columns 0 to 7, the full width of the grid above. It also installs the event filter that
    // handles Enter.
    const auto campo = [&](const QString& rotulo, QWidget* w) {
        auto* l = new QLabel(rotulo, this);
        l->setBuddy(w);
        g->addWidget(l, 2, coluna++);
        g->addWidget(w, 2, coluna++);
        w->installEventFilter(this);
    };
    EdMesAno = new QLineEdit(this);
    EdMesAno->setObjectName(QStringLiteral("EdMesAno"));
    // The mask keeps the slash in the text, so a filled box reads like "03/2024", the form
    // BotaoIniciarClick expects.
    EdMesAno->setInputMask(QStringLiteral("99/9999"));
    campo(completa ? QStringLiteral("Mes/Ano") : QStringLiteral("Mês/Ano"), EdMesAno);
    if (completa) {
        EdMesAno->setText(QDate::currentDate().toString(QStringLiteral("MM/yyyy")));
        EdDepositoDe = new QLineEdit(QStringLiteral("1"), this);
        EdDepositoDe->setObjectName(QStringLiteral("EdDepositoDe"));
        EdDepositoAte = new QLineEdit(QStringLiteral("1"), this);
        EdDepositoAte->setObjectName(QStringLiteral("EdDepositoAte"));
        EdTamanho = new QLineEdit(this);
        EdTamanho->setObjectName(QStringLiteral("EdTamanho"));
        CbQuant2 = new QCheckBox(QStringLiteral("Quant 2"), this);
        campo(QStringLiteral("Deposito"), EdDepositoDe);
        campo(QStringLiteral("a"), EdDepositoAte);
        campo(QStringLiteral("Tamanho"), EdTamanho);
        g->addWidget(CbQuant2, 3, 0);
    } else {
        CbCor = new QComboBox(this);
        CbCor->setObjectName(QStringLiteral("CbCor"));
        CbCor->addItem(QStringLiteral("000 - TODAS"));
        Banco& b = bancoEmpresa();
        b.garanteTabela(QStringLiteral("Cores"));
        QSqlQuery q = b.executa(QStringLiteral("SELECT Codigo, Descricao FROM Cores ORDER BY Codigo"));
        // Codes are padded to three digits, so colour 7 starts with "007". BotaoIniciarClick reads
        // the code back from those first three characters, and "000 - TODAS" gives 0.
        while (q.next())
            CbCor->addItem(Format(QStringLiteral("%3.3d"), {q.value(0).toInt()}) + QStringLiteral(" - ") + q.value(1).toString());
        CbTamanho = new QComboBox(this);
        CbTamanho->setObjectName(QStringLiteral("CbTamanho"));
        CbTamanho->addItem(QStringLiteral("TODOS"));
        campo(QStringLiteral("Cor"), CbCor);
        campo(QStringLiteral("Tamanho"), CbTamanho);
    }

    const QStringList titulos = completa
        ? QStringList{"Dia", "Nota", "Cliente / Fornecedor", "Hst", "Quantidade", "Custo Medio", "Preço Un.", "Saldo Fisico"}
        : QStringList{"Dia", "Documento", "Cliente", "Hst", "Quantidade", "Custo Médio", "", "Saldo Físico"};
    GradeLinhas = new QTableWidget(LinhasPorPagina, 8, this);
    GradeLinhas->setObjectName(QStringLiteral("GradeLinhas"));
    GradeLinhas->setHorizontalHeaderLabels(titulos);
    GradeLinhas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 6 is hidden rather than left out, so mostraPagina can use the same column numbers in
    // both variants.
    GradeLinhas->setColumnHidden(6, !completa);
    g->addWidget(GradeLinhas, 4, 0, 1, 8);

    const auto rotulo = [&](const QString& nome, int linha, int col) {
        auto* l = new QLabel(this);
        l->setObjectName(nome);
        g->addWidget(l, linha, col);
        return l;
    };
    g->addWidget(new QLabel(QStringLiteral("Anterior"), this), 5, 0);
    LbAnteriorValor = rotulo(QStringLiteral("LbAnteriorValor"), 5, 1);
    LbAnteriorQtd = rotulo(QStringLiteral("LbAnteriorQtd"), 5, 2);
    LbFinalQtd = rotulo(QStringLiteral("LbFinalQtd"), 5, 4);
    LbFinalValor = rotulo(QStringLiteral("LbFinalValor"), 5, 5);
    if (completa) {
        g->addWidget(new QLabel(QStringLiteral("Vales"), this), 6, 0);
        LbVales = rotulo(QStringLiteral("LbVales"), 6, 1);
        g->addWidget(new QLabel(QStringLiteral("Pedidos"), this), 6, 2);
        LbPedidos = rotulo(QStringLiteral("LbPedidos"), 6, 3);
        g->addWidget(new QLabel(QStringLiteral("Compras"), this), 6, 4);
        LbCompras = rotulo(QStringLiteral("LbCompras"), 6, 5);
        for (int n = 0; n < 5; ++n)
            LbPrecos << rotulo(QStringLiteral("LbPreco%1").arg(n + 1), 7, n);
    }

    BotaoIniciar = new QPushButton(QStringLiteral("Iniciar"), this);
    BotaoProximo = new QPushButton(completa ? QStringLiteral("Proximo") : QStringLiteral("Próximo"), this);
    BotaoFechar = new QPushButton(QStringLiteral("Fechar"), this);
    // Stays off until a card exists, because turning a page reads ficha.
    BotaoProximo->setEnabled(false);
    g->addWidget(BotaoIniciar, 8, 5);
    g->addWidget(BotaoProximo, 8, 6);
    g->addWidget(BotaoFechar, 8, 7);
    connect(BotaoIniciar, &QPushButton::clicked, this, [this] { BotaoIniciarClick(); });
    connect(BotaoProximo, &QPushButton::clicked, this, [this] { BotaoProximoClick(); });
    connect(BotaoFechar, &QPushButton::clicked, this, [this] { close(); });
    busca->aoConfirmar = [this] { focusNextChild(); };
    if (completa)
        ConfiguraPosicaoForm(objectName(), *this, {EdDepositoDe, EdDepositoAte});
}

TelaFichaEstoque::~TelaFichaEstoque()
{
    // TEstProma is a member and is destroyed before QObject deletes the child widgets. The
    // callback and the grid's link are cut here, or they would still refer to a half-destroyed
    // dialog and a table already gone.
    TEstProma.AfterScroll = nullptr;
    DbgProdutos->setDataSource(nullptr);
}

// Presets the product and the month, given as "MM/yyyy". No card is computed until "Iniciar" is
// pressed.
void TelaFichaEstoque::posiciona(int produto, const QString& mesAno)
{
    busca->mostraCodigo(produto);
    EdMesAno->setText(mesAno);
}

void TelaFichaEstoque::produtoMudou()
{
    // The size list is null in Completa and early in the constructor. It is created after CbCor,
    // so once this test passes both lists exist.
    if (!CbTamanho)
        return;
    CbTamanho->clear();
    CbTamanho->addItem(QStringLiteral("TODOS"));
    if (!TEstProma.IsEmpty()) {
        QSqlQuery q = TEstProma.banco().executa(
            QStringLiteral("SELECT DISTINCT Tamanho FROM Tamanho WHERE Filial = ? AND Cod_Reduz = ? ORDER BY Tamanho"),
            {contexto().FilialAtual, TEstProma[QStringLiteral("Cod_Reduz")].AsInteger()});
        while (q.next())
            CbTamanho->addItem(q.value(0).toString());
    }
    CbTamanho->setCurrentIndex(0);
    CbCor->setCurrentIndex(0);
}

void TelaFichaEstoque::BotaoIniciarClick()
{
    // The day is added to form a full date: "03/2024" becomes "01/03/2024". An empty box gives
    // "01//", which is no valid date, and the method ends with the previous card still in place.
    const QDate mes = QDate::fromString(QStringLiteral("01/") + EdMesAno->text(), QStringLiteral("dd/MM/yyyy"));
    if (!mes.isValid() || TEstProma.IsEmpty()) {
        dialogos().erro(QStringLiteral("Mês/Ano inválido."));
        return;
    }
    FiltroFicha f;
    f.produto = int(TEstProma[QStringLiteral("Cod_Reduz")].AsInteger());
    f.mes = mes;
    if (variante_ == VarianteFicha::Completa) {
        f.tamanho = EdTamanho->text().trimmed();
        f.depositoDe = EdDepositoDe->text();
        f.depositoAte = EdDepositoAte->text();
        f.quant2 = CbQuant2->isChecked();
    } else {
        f.cor = CbCor->currentText().left(3).toInt();
        f.tamanho = CbTamanho->currentIndex() > 0 ? CbTamanho->currentText() : QString();
    }
    // The whole card is replaced at once, and its warnings are shown before the labels change.
    ficha = MontaFichaEstoque(bancoEmpresa(), contexto(), variante_, f);
    for (const QString& aviso : ficha.avisos)
        dialogos().mostra(aviso);
    LbAnteriorValor->setText(ficha.anteriorValor);
    LbAnteriorQtd->setText(ficha.anteriorQuantidade);
    LbFinalQtd->setText(ficha.finalQuantidade);
    LbFinalValor->setText(ficha.finalValor);
    if (variante_ == VarianteFicha::Completa) {
        LbVales->setText(ficha.vales);
        LbPedidos->setText(ficha.pedidos);
        LbCompras->setText(ficha.compras);
        // value(n) gives an empty text when the card has fewer prices than there are labels.
        for (int n = 0; n < LbPrecos.size(); ++n)
            LbPrecos[n]->setText(ficha.rotulosPrecos.value(n) + QLatin1Char(' ') + ficha.precos.value(n));
    }
    // The previous card may have been left on a later page, which the new one need not have.
    pagina_ = 0;
    mostraPagina();
}

void TelaFichaEstoque::BotaoProximoClick()
{
    // Stops at the last page: with three pages, pagina_ goes 0, 1, 2 and stays at 2.
    if (pagina_ + 1 < int(ficha.paginas.size()))
        ++pagina_;
    mostraPagina();
}

void TelaFichaEstoque::mostraPagina()
{
    GradeLinhas->clearContents();
    // Needs at least one page in ficha, since at() throws for an index beyond the end. The rows of
    // a page must fit the LinhasPorPagina rows of the table.
    const std::vector<LinhaFicha>& linhas = ficha.paginas.at(size_t(pagina_));
    for (int r = 0; r < int(linhas.size()); ++r) {
        const LinhaFicha& l = linhas[size_t(r)];
        // The order follows the column titles set in the constructor. Rows after the last line
        // stay blank, because clearContents has removed the items of the previous page.
        const QString valores[] = {l.dia, l.nota, l.cliente, l.hst, l.quantidade, l.custoMedio, l.precoUnit, l.saldo};
        for (int c = 0; c < 8; ++c)
            GradeLinhas->setItem(r, c, new QTableWidgetItem(valores[c]));
    }
    // While pages remain only "Proximo" goes on, as a card waiting for its reader.
    const bool resta = pagina_ + 1 < int(ficha.paginas.size());
    // With three pages, the first two leave just "Próximo" enabled; on the third it goes off and
    // "Iniciar" and "Fechar" come back.
    BotaoProximo->setEnabled(resta);
    BotaoIniciar->setEnabled(!resta);
    BotaoFechar->setEnabled(!resta);
}

bool TelaFichaEstoque::eventFilter(QObject* objeto, QEvent* evento)
{
    // In the colour variant Enter moves on to the next field. Returning true keeps the key from
    // QDialog, which would otherwise press its default button; in the other variant the key
    // follows that usual path.
    if (variante_ == VarianteFicha::Cores && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

} // namespace krav
