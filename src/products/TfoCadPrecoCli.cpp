/*
 * Shows the clients, the prices of the client selected and, while a price is being included or
 * altered, a panel of edit boxes. logica holds the record being edited and a mode, a blank meaning
 * that no edit is open. mostraLinha copies that record into the boxes and leLinha copies the boxes
 * back, so a handler that applies a rule reads first, calls logica and then shows the result.
 * precos_ mirrors the price grid row by row, which is how a grid row leads to its key. Leaving a
 * box also applies rules, through eventFilter.
 */
#include "products/TfoCadPrecoCli.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "print/motor_impressao.h"
#include "products/busca_produto.h"
#include "products/folha_formacao.h"
#include "products/formacao_grafica.h"
#include "products/instalacoes_precos.h"
#include "services/copia.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krav {

namespace {

QString numero(Moeda v, const char* mascara) { return FormatFloat(QString::fromLatin1(mascara), v); }
// Text that LeMoeda cannot read counts as zero. The price and the contribution margin do not go
// through here, because their fields can also be empty and leLinha keeps that difference.
Moeda digitado(const QLineEdit* e) { return LeMoeda(e->text()).value_or(Moeda()); }
QString textoData(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
/// Focus once a look-up's dialog has gone and its window is active again.
void focaDepois(QWidget* w) { QMetaObject::invokeMethod(w, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection); }

} // namespace

// Widgets are created first and signals connected afterwards, since the handlers reach widgets
// from all over the window. The final steps rely on those connections already being there.
TfoCadPrecoCli::TfoCadPrecoCli(QWidget* pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("foCadPrecoCli"));
    setWindowTitle(QStringLiteral("Preços por Cliente"));
    // Closing the window deletes it, so it must be created with new, and a pointer to it is no
    // longer valid after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    const int fatModNf = contexto().FatModNf;
    auto* raiz = new QVBoxLayout(this);

    auto* busca1 = new QHBoxLayout;
    ComboBox1 = new QComboBox;
    ComboBox1->addItems({QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("FANTASIA")});
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    busca1->addWidget(ComboBox1);
    busca1->addWidget(Edit1);
    raiz->addLayout(busca1);
    DBGrid2 = new GradeDados;
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    // Must be set before Open, or the first opening would pass without it. A field that the table
    // lacks is skipped, as FindField may return null.
    TClifor.AfterOpen = [](DataSet& ds) {
        for (const auto& [campo, titulo] : {std::pair{"Cod_Clifor", "Codigo"}, {"NOME", "Nome"}, {"FANTASIA", "Fantasia"}})
            if (Field* f = ds.FindField(QString::fromLatin1(campo)))
                f->DisplayLabel = QString::fromLatin1(titulo);
    };
    TClifor.Open();
    DBGrid2->setDataSource(&TClifor);
    DBGrid2->setCampos({QStringLiteral("Cod_Clifor"), QStringLiteral("NOME"), QStringLiteral("FANTASIA")});
    raiz->addWidget(DBGrid2);

    // The nine columns follow the order of the list of texts that recarregaPrecos writes; a column
    // added or moved here has to change there too.
    DBGrid1 = new QTableWidget(0, 9);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Codigo"), QStringLiteral("Produto"), QStringLiteral("Preço"),
                                        QStringLiteral("Unid."), QStringLiteral("Formula"), QStringLiteral("Cor"),
                                        QStringLiteral("Comis"), QStringLiteral("Data Cad"), QStringLiteral("Data Manutencao")});
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setTabKeyNavigation(false); // Tab leaves the list
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (DBGrid1->currentRow() < 0)
            return;
        QMenu menu;
        QAction* clona = menu.addAction(QStringLiteral("Clonar Registro P/ Outra Empresa"));
        // The point comes in viewport coordinates, hence the mapping through the viewport. exec
        // returns null when the menu is dismissed, which never equals clona, so nothing is copied
        // then.
        if (menu.exec(DBGrid1->viewport()->mapToGlobal(p)) == clona)
            CopiaRegistroOutraEmpresa(this, PrecoClienteLogica::CamposChaveClonagem(),
                                      PrecoClienteLogica::ValoresChaveClonagem(chaveDaGrade()), QStringLiteral("Precocli"),
                                      false, true);
    });
    raiz->addWidget(DBGrid1);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(new QLabel(QStringLiteral("Pesquisar")));
    Edit2 = new QLineEdit;
    Edit2->setObjectName(QStringLiteral("Edit2"));
    botoes->addWidget(Edit2);
    CheckBox1 = new QCheckBox(QStringLiteral("Pesquisa Avançada"));
    botoes->addWidget(CheckBox1);
    auto novo = [&](const char* t) {
        auto* b = new QPushButton(QString::fromUtf8(t));
        botoes->addWidget(b);
        return b;
    };
    btnIncluir = novo("Incluir");
    btnAlterar = novo("Alterar");
    btnExcluir = novo("Excluir");
    btnGravar = novo("Gravar");
    btnCancelar = novo("Cancelar");
    btnImprimir = novo("Imprimir");
    auto* menuImprimir = new QMenu(btnImprimir);
    connect(menuImprimir->addAction(QStringLiteral("Formato Texto")), &QAction::triggered, this, [this] {
        if (DBGrid1->currentRow() < 0)
            return;
        ImprimeFolhaFormacao(motorImpressao(), logica, chaveDaGrade());
        recarregaPrecos();
    });
    connect(menuImprimir->addAction(QStringLiteral("Gráfico - Totais da Lista")), &QAction::triggered, this, [this] {
        // The range is the number of rows, and chavesDaGrade hands over one key per row, so the
        // count of keys done can be shown directly as the bar's value.
        ProgressBar1->setRange(0, int(precos_.size()));
        ProgressBar1->setValue(0);
        ImprimeTotaisFormacao(logica, chavesDaGrade(), [this](int feitos) { ProgressBar1->setValue(feitos); });
        recarregaPrecos();
    });
    connect(menuImprimir->addAction(QStringLiteral("Grafico Detalhado")), &QAction::triggered, this, [this] {
        ImprimeDetalhadoFormacao(logica.banco(), chavesDaGrade(), TClifor.IsEmpty() ? QString() : TClifor["NOME"].AsString());
    });
    btnImprimir->setMenu(menuImprimir);
    raiz->addLayout(botoes);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    raiz->addWidget(ProgressBar1);

    Panel1 = new QWidget;
    auto* g = new QGridLayout(Panel1);
    int linha = 0, coluna = 0;
    // Places a label and a box side by side, four pairs to a row: coluna moves by 2 and wraps at
    // 8. The fifth box, EdIcms, therefore starts row 1 at column 0. The event filter installed
    // here is what makes Enter and focus changes in these boxes reach eventFilter.
    auto campo = [&](const char* rotulo, const char* nome) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(nome));
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 8);
        g->addWidget(new QLabel(QString::fromUtf8(rotulo)), linha, coluna);
        g->addWidget(e, linha, coluna + 1);
        e->installEventFilter(this);
        if ((coluna += 2) >= 8) {
            coluna = 0;
            ++linha;
        }
        return e;
    };
    EdCliente = campo("Cliente", "EdCliente");
    EdProduto = campo("Produto", "EdProduto");
    EdLista = campo("Lista", "EdLista");
    EdMargem = campo("Marg.Lucro", "EdMargem");
    EdIcms = campo("Icms", "EdIcms");
    EdMP135 = campo("Pis/Cofins/CSL", "EdMP135");
    EdMargemContr = campo("Marg. Contr.", "EdMargemContr");
    DBEdit1 = campo("Preço", "DBEdit1");
    EdObs = campo("Obs", "EdObs");
    EdComis = campo("%Comis.", "EdComis");
    EdUnidPreco = campo("Unid. Preço", "EdUnidPreco");
    DBEdit2 = campo("Fórmula", "DBEdit2");
    EdCor = campo("Cor", "EdCor");
    EdDolar = campo("Dolar base", "EdDolar");
    EdQtdMinima = campo("Qtd.Mín.", "EdQtdMinima");
    EdDataManutencao = campo("Data Manutencao", "EdDataManutencao");
    EdDataCad = campo("Data Cadastro", "EdDataCad");
    // With an input mask the text of an empty box still holds the slashes. leLinha stores an
    // invalid date for whatever LeData cannot read, and textoData shows an invalid date as empty
    // text.
    EdDolar->setInputMask(QStringLiteral("99/99/9999;_"));
    EdObs->setMaxLength(10);
    EdUnidPreco->setMaxLength(3);
    DBEdit2->setMaxLength(10);
    DBEdit2->setMinimumWidth(DBEdit2->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 8);
    EdLista->setMaxLength(1);
    // Each look-up shares the cell of its field: a button after the code,
    // or a list beside it taking the room left.
    auto aoLado = [&](QLineEdit* campo, QWidget* ajuda, bool campoEstica) {
        // The cell has to be read before removeWidget, after which the layout no longer knows the
        // box. Removing it from the layout does not delete it or change its parent, so it can go
        // straight into the new cell beside its look-up.
        int r = 0, c = 0, rs = 0, cs = 0;
        g->getItemPosition(g->indexOf(campo), &r, &c, &rs, &cs);
        g->removeWidget(campo);
        auto* celula = new QHBoxLayout;
        celula->addWidget(campo, campoEstica ? 1 : 0);
        celula->addWidget(ajuda, campoEstica ? 0 : 1);
        g->addLayout(celula, r, c);
    };
    auto botaoPesquisa = [](const char* nome, const char* dica) {
        auto* b = new QPushButton(QStringLiteral("..."));
        b->setObjectName(QString::fromLatin1(nome));
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
        b->setToolTip(QString::fromUtf8(dica));
        return b;
    };
    auto caixaLista = [](const char* nome, int caracteres) {
        auto* cb = new QComboBox;
        cb->setObjectName(QString::fromLatin1(nome));
        cb->setMinimumContentsLength(caracteres);
        return cb;
    };
    aoLado(EdCliente, BtnPesqCliente = botaoPesquisa("BtnPesqCliente", "Pesquisa Clientes"), true);
    aoLado(EdProduto, BtnPesqProduto = botaoPesquisa("BtnPesqProduto", "Pesquisa Produtos"), true);
    aoLado(DBEdit2, DBLookupFormula = caixaLista("DBLookupFormula", 10), false);
    aoLado(EdLista, DBLookupComboBox3 = caixaLista("DBLookupComboBox3", 12), false);
    executaComAviso([&] {
        // The description is what the user sees and the list code travels as item data. Both the
        // handler of this box and mostraLinha work by that data, never by the text.
        for (const auto& [lista, descricao] : ListasDoLookup(logica.banco(), contexto().FilialAtual))
            DBLookupComboBox3->addItem(descricao, lista);
    });
    // Each look-up follows its field in the Tab order.
    setTabOrder(EdCliente, BtnPesqCliente);
    setTabOrder(EdProduto, BtnPesqProduto);
    setTabOrder(EdLista, DBLookupComboBox3);
    setTabOrder(DBEdit2, DBLookupFormula);
    for (QLineEdit* e : {EdCliente, EdDataManutencao, EdDataCad, EdCor})
        e->setReadOnly(true);
    // leLinha looks at this same flag: where the box is read-only, the contribution margin in the
    // record is left as logica set it and is not read back from the screen.
    EdMargemContr->setReadOnly(instalacoes::PrecoMargemSomenteLeitura.contains(fatModNf));
    BtnProdutos = new QPushButton(QStringLiteral("Produtos"));
    // linha is 4 here: seventeen boxes at four to a row fill rows 0 to 3 and put the last one in
    // row 4. The two buttons take column 0 of rows 5 and 6, and the information labels span
    // columns 1 to 7 of row 5.
    g->addWidget(BtnProdutos, linha + 1, 0);
    // "F" beside the formula: the formula search.
    BtnPesqForm = new QPushButton(QStringLiteral("F"));
    BtnPesqForm->setObjectName(QStringLiteral("BtnPesqForm"));
    BtnPesqForm->setToolTip(QStringLiteral("Pesquisa Fórmulas"));
    g->addWidget(BtnPesqForm, linha + 2, 0);
    auto* info = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        informacoes[size_t(i)] = new QLabel;
        informacoes[size_t(i)]->setObjectName(QStringLiteral("Info%1").arg(i + 1));
        // i counts from 0, so i != 2 leaves out the third label. An installation in
        // PrecoInformacoesTodas shows all five, one only in PrecoInformacoes1245 shows Info1,
        // Info2, Info4 and Info5, and one in neither shows none.
        const bool mostra = instalacoes::PrecoInformacoesTodas.contains(fatModNf) ||
                            (instalacoes::PrecoInformacoes1245.contains(fatModNf) && i != 2);
        informacoes[size_t(i)]->setVisible(mostra);
        info->addWidget(informacoes[size_t(i)]);
    }
    g->addLayout(info, linha + 1, 1, 1, 7);
    raiz->addWidget(Panel1);

    // The product picker, hidden until BtnProdutos opens it. Its current row reaches the record
    // only through selecionaProduto; Cancela just hides the panel and goes back to the price.
    Panel2 = new QWidget;
    auto* p2 = new QVBoxLayout(Panel2);
    DBGrid4 = new GradeDados;
    montaListaProdutos(*DBGrid4, TProdutos, contexto().FilialAtual,
                       {{QStringLiteral("Cod_Reduz"), QStringLiteral("Codigo")}, {QStringLiteral("NOME1"), QStringLiteral("Nome")},
                        {QStringLiteral("REFERENCIA"), QStringLiteral("Referencia")}, {QStringLiteral("LISTA1"), QStringLiteral("Lista 1")}});
    busca = new CaixasBuscaProduto(TProdutos, contexto().FilialAtual);
    p2->addWidget(busca);
    p2->addWidget(DBGrid4);
    auto* p2b = new QHBoxLayout;
    auto* seleciona = new QPushButton(QStringLiteral("Seleciona"));
    auto* cancela = new QPushButton(QStringLiteral("Cancela"));
    p2b->addWidget(seleciona);
    p2b->addWidget(cancela);
    p2->addLayout(p2b);
    raiz->addWidget(Panel2);
    Panel2->hide();

    btnFechar = new QPushButton(QStringLiteral("Fechar"));
    raiz->addWidget(btnFechar);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
        static const QString indices[] = {QString(), QStringLiteral("Nome do Cliente/Fornecedo"), QStringLiteral("Fantasia/Cidade")};
        // Qt reports -1 when a combo box has no selection; qBound turns that into entry 0 so the
        // array is never read out of range.
        TClifor.SetIndexName(indices[qBound(0, i, 2)]);
        TClifor.First();
    });
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The values must suit the index in use: branch and number in code order, the text alone
        // in the other two. Text that is not a number searches for code 0.
        if (ComboBox1->currentIndex() == 0)
            TClifor.FindNearest({contexto().FilialAtual, t.toInt()});
        else
            TClifor.FindNearest({t});
        recarregaPrecos();
    });
    // A Qt view gets a new selection model whenever its model is set, so this connection has to
    // come after the grid has its data.
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { recarregaPrecos(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Edit2 works in two ways. With CheckBox1 off, each keystroke jumps to the first loaded
        // row whose name starts with the text, ignoring case, and empty text matches the first
        // row. With it on, typing does nothing until Enter, when recarregaPrecos passes the text
        // to the query.
        if (CheckBox1->isChecked())
            return;
        for (size_t i = 0; i < precos_.size(); ++i)
            if (precos_[i].nome1.startsWith(t, Qt::CaseInsensitive)) {
                DBGrid1->selectRow(int(i));
                break;
            }
    });
    connect(Edit2, &QLineEdit::returnPressed, this, [this] {
        if (!Edit2->text().isEmpty())
            recarregaPrecos();
    });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { recarregaPrecos(); });
    connect(btnIncluir, &QPushButton::clicked, this, [this] {
        // The record goes into the boxes before focus enters the panel. Once a box loses focus,
        // eventFilter reads the boxes into the record, and text left from an earlier edit would
        // overwrite the new one.
        logica.Incluir(clienteAtual());
        mostraLinha();
        estadoEdicao(true);
        EdCor->hide();
        EdProduto->setFocus();
    });
    connect(btnAlterar, &QPushButton::clicked, this, [this] {
        // The row test comes first because chaveDaGrade needs a current row. If Alterar refuses,
        // the window stays out of edit state.
        if (DBGrid1->currentRow() < 0 || !logica.Alterar(chaveDaGrade()))
            return;
        mostraLinha();
        estadoEdicao(true);
        // These locks must follow estadoEdicao, which enables the same controls. An altered price
        // keeps its client and product, and its formula can change only where PrecoMargemDivisor
        // contains the installation's FatModNf.
        EdProduto->setEnabled(false);
        BtnPesqProduto->setEnabled(false);
        BtnProdutos->setEnabled(false);
        BtnPesqCliente->setEnabled(false);
        DBEdit2->setEnabled(instalacoes::PrecoMargemDivisor.contains(contexto().FatModNf));
        DBLookupFormula->setEnabled(DBEdit2->isEnabled());
        BtnPesqForm->setEnabled(DBEdit2->isEnabled());
        EdCor->setVisible(!logica.linha.chave.formula.isEmpty());
        DBEdit1->setFocus();
    });
    connect(btnExcluir, &QPushButton::clicked, this, [this] {
        if (DBGrid1->currentRow() >= 0 && logica.Excluir(chaveDaGrade()))
            recarregaPrecos();
    });
    connect(btnGravar, &QPushButton::clicked, this, [this] {
        // The boxes are read once more, so the save does not depend on the last box having lost
        // focus. The product is noted before Gravar, to find its row again after the reload. When
        // Gravar refuses, the panel stays open with what was typed.
        leLinha();
        const int produto = logica.linha.chave.codReduz;
        if (!logica.Gravar())
            return;
        estadoEdicao(false);
        recarregaPrecos();
        // The loop runs to the end, so with several rows of the same product the last one stays
        // selected: if rows 3 and 4 both hold it, row 4 wins.
        for (size_t i = 0; i < precos_.size(); ++i)
            if (precos_[i].chave.codReduz == produto)
                DBGrid1->selectRow(int(i));
        DBGrid2->setFocus();
    });
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        // Cancelar goes first because recarregaPrecos returns at once while an edit is open.
        logica.Cancelar();
        estadoEdicao(false);
        recarregaPrecos();
    });
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
    connect(BtnProdutos, &QPushButton::clicked, this, [this] { Panel2->show(); });
    // activated fires only on a choice by the user. With currentIndexChanged, the setCurrentIndex
    // in mostraLinha would apply the list again every time the record is shown.
    connect(DBLookupComboBox3, &QComboBox::activated, this, [this](int i) {
        if (logica.modo() == ' ' || i < 0)
            return;
        leLinha();
        logica.EscolheLista(DBLookupComboBox3->itemData(i).toString());
        mostraLinha();
    });
    connect(BtnPesqCliente, &QPushButton::clicked, this, [this] {
        // Keeps what was typed so far, since mostraLinha rewrites the boxes from the record after
        // a choice. When the search is given up, the boxes are left as they are.
        leLinha();
        bool escolheu = false;
        executaComAviso([&] { escolheu = logica.PesquisaCliente(); });
        if (!escolheu)
            return;
        mostraLinha();
        focaDepois(EdProduto);
    });
    connect(BtnPesqProduto, &QPushButton::clicked, this, [this] {
        leLinha();
        bool escolheu = false;
        executaComAviso([&] { escolheu = logica.PesquisaProduto(); });
        if (!escolheu)
            return;
        mostraLinha();
        focaDepois(DBEdit1);
    });
    connect(DBLookupFormula, &QComboBox::activated, this, [this](int i) {
        if (logica.modo() == ' ' || i < 0)
            return;
        leLinha();
        bool ok = false;
        executaComAviso([&] { ok = logica.EscolheFormula(DBLookupFormula->itemData(i).toString()); });
        // Shown whether or not the formula was accepted, so the boxes agree with the record. On a
        // refusal focus goes to the formula box for another try.
        mostraLinha();
        if (!ok)
            DBEdit2->setFocus();
        else
            EdCor->setVisible(!logica.linha.chave.formula.isEmpty());
    });
    connect(BtnPesqForm, &QPushButton::clicked, this, [this] {
        leLinha();
        bool escolheu = false;
        executaComAviso([&] { escolheu = logica.PesquisaFormula(); });
        if (!escolheu)
            return;
        mostraLinha();
        EdCor->setVisible(!logica.linha.chave.formula.isEmpty());
        focaDepois(DBEdit2);
    });
    connect(seleciona, &QPushButton::clicked, this, &TfoCadPrecoCli::selecionaProduto);
    connect(DBGrid4, &QAbstractItemView::doubleClicked, this, &TfoCadPrecoCli::selecionaProduto);
    connect(cancela, &QPushButton::clicked, this, [this] {
        Panel2->hide();
        DBEdit1->setFocus();
    });
    // The box already stands at 0, so this is a real change and fires the handler above, which
    // puts the clients in name order and goes to the first.
    ComboBox1->setCurrentIndex(1);
    estadoEdicao(false);
    // Enter on a button reached by Tab presses it.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(true);
    // The screen opens on the client list.
    DBGrid2->setFocus();
    // Tall enough for the edit panel below the lists, within the screen.
    if (const QScreen* tela = screen()) {
        // Leaves 16 pixels of width and 48 of height free: an available area of 1366 by 728 allows
        // at most 1350 by 680.
        const QRect livre = tela->availableGeometry().adjusted(0, 0, -16, -48);
        // Panel1 is hidden by now and a layout leaves hidden widgets out of its size hint, so the
        // panel's height is added by hand.
        const QSize s = sizeHint() + QSize(0, Panel1->sizeHint().height());
        resize(std::min(s.width(), livre.width()), std::min(s.height(), livre.height()));
    }
}

TfoCadPrecoCli::~TfoCadPrecoCli() = default;

// Gives 0 when the client list is empty.
int TfoCadPrecoCli::clienteAtual() { return TClifor.IsEmpty() ? 0 : TClifor["Cod_Clifor"].AsInteger(); }

// Does nothing while an edit is open, so the grid and precos_ stay as they were when it began. The
// branch comes from the client's own row, and the current branch serves only when there is no
// client. Edit2 filters the query only with CheckBox1 ticked.
void TfoCadPrecoCli::recarregaPrecos()
{
    if (logica.modo() != ' ')
        return;
    const int filial = TClifor.IsEmpty() ? contexto().FilialAtual : TClifor["Filial"].AsInteger();
    precos_ = ConsultaPrecosCliente(logica.banco(), filial, clienteAtual(), contexto().FatModNf,
                                    CheckBox1->isChecked() ? Edit2->text() : QString());
    DBGrid1->setRowCount(int(precos_.size()));
    for (int r = 0; r < int(precos_.size()); ++r) {
        const LinhaGradePreco& p = precos_[size_t(r)];
        const QStringList v{QString::number(p.chave.codReduz), p.nome1, numero(p.preco, "###,##0.0000"), p.unidPreco,
                            p.chave.formula, p.cor, numero(p.comis, "##0.00"), textoData(p.dataCad), textoData(p.dataManutencao)};
        // The table owns its items and deletes the one it replaces, so reloading over old rows
        // needs no cleaning first.
        for (int c = 0; c < v.size(); ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(v[c]));
    }
}

// Needs a current row. With none, currentRow is -1, which becomes a huge index, and at() throws;
// callers test the row beforehand.
ChavePreco TfoCadPrecoCli::chaveDaGrade() const { return precos_.at(size_t(DBGrid1->currentRow())).chave; }

std::vector<ChavePreco> TfoCadPrecoCli::chavesDaGrade() const
{
    std::vector<ChavePreco> chaves;
    chaves.reserve(precos_.size());
    for (const LinhaGradePreco& p : precos_)
        chaves.push_back(p.chave);
    return chaves;
}

// The order matters: leLinha keeps the other boxes' text before the product is applied, and
// mostraLinha must run before the focus change, because entering DBEdit1 reads the boxes again and
// would put the old product code back in a new record.
void TfoCadPrecoCli::selecionaProduto()
{
    if (TProdutos.IsEmpty())
        return;
    leLinha();
    logica.EscolheProduto(TProdutos["Cod_Reduz"].AsInteger(), true);
    Panel2->hide();
    mostraLinha();
    DBEdit1->setFocus();
}

// Switches the window between browsing and editing. The lists are disabled during an edit, as are
// the buttons that would start something else. The edit controls are enabled again on each call,
// which undoes the locks the last alteration left behind.
void TfoCadPrecoCli::estadoEdicao(bool edicao)
{
    for (QWidget* w : std::initializer_list<QWidget*>{DBGrid1, DBGrid2, btnIncluir, btnAlterar, btnExcluir, btnImprimir, btnFechar})
        w->setEnabled(!edicao);
    btnGravar->setEnabled(edicao);
    btnCancelar->setEnabled(edicao);
    Panel1->setVisible(edicao);
    EdProduto->setEnabled(true);
    BtnPesqProduto->setEnabled(true);
    BtnProdutos->setEnabled(true);
    DBEdit2->setEnabled(true);
    DBLookupFormula->setEnabled(true);
    BtnPesqForm->setEnabled(true);
    BtnPesqCliente->setEnabled(true);
    if (!edicao)
        Panel2->hide();
}

void TfoCadPrecoCli::mostraLinha()
{
    // While this is set eventFilter ignores the boxes, so a focus change during the filling cannot
    // read a half-filled panel back into the record.
    carregando_ = true;
    const LinhaPrecoCliente& l = logica.linha;
    EdCliente->setText(QString::number(l.chave.codClifor));
    // Code 0 stands for no product yet and shows as an empty box, which leLinha reads back as 0.
    EdProduto->setText(l.chave.codReduz ? QString::number(l.chave.codReduz) : QString());
    EdLista->setText(l.lista);
    // findData gives -1 for a list code that is not among the entries, which leaves the combo box
    // with nothing selected.
    DBLookupComboBox3->setCurrentIndex(DBLookupComboBox3->findData(l.lista));
    EdMargem->setText(numero(l.margem, "##0.00"));
    EdIcms->setText(numero(l.icms, "##0.00"));
    EdMP135->setText(numero(l.mp135, "##0.00"));
    EdMargemContr->setText(l.margemContr ? numero(*l.margemContr, "##0.00") : QString());
    DBEdit1->setText(l.preco ? numero(*l.preco, "###,##0.0000") : QString());
    EdObs->setText(l.observacao);
    EdComis->setText(numero(l.perComis1, "##0.00"));
    EdUnidPreco->setText(l.unidPreco);
    DBEdit2->setText(l.chave.formula);
    // The formulas are queried only when the product differs from the last one shown, since this
    // method runs after nearly every box the user leaves.
    if (l.chave.codReduz != produtoDasFormulas_) {
        produtoDasFormulas_ = l.chave.codReduz;
        DBLookupFormula->clear();
        DBLookupFormula->addItem(QString(), QString());
        executaComAviso([&] {
            // The entry may show the colour as well, such as "F12 - AZUL", but its data is "F12"
            // alone, the value kept in the record.
            for (const auto& [formula, cor] : FormulasDoLookup(logica.banco(), l.chave.filial, l.chave.codReduz))
                DBLookupFormula->addItem(cor.isEmpty() ? formula : formula + QStringLiteral(" - ") + cor, formula);
        });
    }
    // Falls back to entry 0, the blank one, when the record's formula is not among those of the
    // product.
    DBLookupFormula->setCurrentIndex(qMax(0, DBLookupFormula->findData(l.chave.formula)));
    EdDolar->setText(textoData(l.dataDolar));
    EdQtdMinima->setText(numero(l.qtdMinima, "#,##0.000"));
    EdDataManutencao->setText(textoData(l.dataManutencao));
    EdDataCad->setText(textoData(l.dataCad));
    for (size_t i = 0; i < 5; ++i)
        informacoes[i]->setText(logica.informacoes[i]);
    carregando_ = false;
}

// Copies the boxes into the record without applying any rule. The client, the colour and the two
// record dates are not read, as their boxes are read-only.
void TfoCadPrecoCli::leLinha()
{
    LinhaPrecoCliente& l = logica.linha;
    // Only a new record takes its product from the box; in an alteration the product belongs to
    // the key of the stored row. Text that is not a number gives 0.
    if (logica.modo() == 'I')
        l.chave.codReduz = EdProduto->text().toInt();
    l.chave.formula = DBEdit2->text().trimmed();
    l.lista = EdLista->text();
    l.margem = digitado(EdMargem);
    l.icms = digitado(EdIcms);
    l.mp135 = digitado(EdMP135);
    if (!EdMargemContr->isReadOnly())
        l.margemContr = LeMoeda(EdMargemContr->text());
    // Kept as an optional, so a price that cannot be read stays absent instead of becoming zero.
    l.preco = LeMoeda(DBEdit1->text());
    l.observacao = EdObs->text();
    l.perComis1 = digitado(EdComis);
    l.unidPreco = EdUnidPreco->text();
    l.dataDolar = LeData(EdDolar->text()).value_or(QDate());
    l.qtdMinima = digitado(EdQtdMinima);
}

bool TfoCadPrecoCli::eventFilter(QObject* o, QEvent* e)
{
    // Outside an edit the boxes behave as plain Qt boxes and no rule runs.
    if (carregando_ || logica.modo() == ' ')
        return QWidget::eventFilter(o, e);
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Enter walks the fields and passes the look-up buttons by.
            const std::initializer_list<QWidget*> botoes{BtnPesqCliente, BtnPesqProduto, BtnPesqForm, BtnProdutos};
            // From EdCliente, Enter lands first on BtnPesqCliente, which is passed by, and then on
            // EdProduto. The limit of 8 steps ends the walk even if focus keeps falling on those
            // buttons.
            for (int i = 0; i < 8; ++i) {
                focusNextChild();
                if (std::find(botoes.begin(), botoes.end(), QApplication::focusWidget()) == botoes.end())
                    break;
            }
            // The key is consumed here, so the box itself does not act on it as well.
            return true;
        }
    } else if (e->type() == QEvent::FocusIn && o == DBEdit1) {
        // EntradaPreco works on the record, so what was typed in the other boxes must be in it
        // first.
        leLinha();
        logica.EntradaPreco();
    } else if (e->type() == QEvent::FocusOut) {
        // Leaving any box first stores all of them, then applies the rule of the one left, and
        // mostraLinha shows the outcome. A typed product is looked up only in a new record.
        leLinha();
        if (o == EdProduto && logica.modo() == 'I') {
            logica.EscolheProduto(logica.linha.chave.codReduz, false);
        } else if (o == EdLista) {
            logica.EscolheLista(logica.linha.lista);
        } else if (o == DBEdit1) {
            // When the price is refused, focus goes to the list box.
            if (!logica.SaidaPreco())
                EdLista->setFocus();
        } else if (o == EdIcms || o == EdMP135) {
            logica.RecalculaMargemContribuicao();
        } else if (o == DBEdit2 || o == EdMargem || o == EdComis || o == EdCor || o == EdObs || o == EdUnidPreco) {
            // Runs on leaving any of the six boxes named above, not just the formula. The focus
            // call is queued so that the formula box receives it after the present focus change
            // has finished.
            if (!logica.SaidaFormula())
                QMetaObject::invokeMethod(DBEdit2, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
            else if (!logica.linha.chave.formula.isEmpty())
                EdCor->show();
        }
        // Also puts typed numbers into their display form: a commission typed as 5 comes back with
        // two decimals.
        mostraLinha();
    }
    return QWidget::eventFilter(o, e);
}

} // namespace krav
