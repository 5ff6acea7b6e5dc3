#include "products/TFoCadProduto.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "products/abas_produto_tela.h"
#include "products/instalacoes_produtos.h"
#include "products/precos_compra.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

QPointer<TFoCadProduto> FoCadProduto;

TFoCadProduto::TFoCadProduto(QWidget* parent) : TFoCadProduto(std::make_unique<ProdutoLogica>(), parent) {}

TFoCadProduto::TFoCadProduto(std::unique_ptr<ProdutoLogica> logica, QWidget* parent)
    : FormCadastro(std::move(logica), parent)
{
    FoCadProduto = this;
    monta();
    montaGravacao();
    produto().aoMudarAbas = [this] { mostraEstado(); };
    // "Consultar" shows the record's tabs and its balance too.
    BotaoConsultar->disconnect();
    connect(BotaoConsultar, &QPushButton::clicked, this, [this] {
        produto().consulta();
        mostraEstado();
    });
    mostraEstado();
}

TFoCadProduto::~TFoCadProduto()
{
    produto().aoMudarAbas = nullptr;
    produto().aoMudarTitulo = nullptr;
    if (FoCadProduto == this)
        FoCadProduto = nullptr;
}

void TFoCadProduto::monta()
{
    auto* lista = Grade->parentWidget();
    auto* caixa = qobject_cast<QVBoxLayout*>(lista->layout());
    Button9 = new QPushButton(QStringLiteral("Pesquisa Avançada"), lista);
    Button9->setObjectName(QStringLiteral("Button9"));
    Button9->setAutoDefault(false);
    connect(Button9, &QPushButton::clicked, this, &TFoCadProduto::Button9Click);

    auto* filtros = new QGroupBox(QStringLiteral("... Filtros Adicionais"), lista);
    filtros->setObjectName(QStringLiteral("JvGroupHeader2"));
    auto* linha = new QHBoxLayout(filtros);
    CbxSituacao = new QComboBox(filtros);
    CbxSituacao->setObjectName(QStringLiteral("CbxSituacao"));
    CbxSituacao->addItems({QStringLiteral("Ativos"), QStringLiteral("Inativos"), QStringLiteral("Todos")});
    linha->addWidget(new QLabel(QStringLiteral("Situação do Produto"), filtros));
    linha->addWidget(CbxSituacao);
    const char* rotulos[] = {"Referência", "Ref. Fornecedor", "Nome 2", "Nome 3", "NCM", "Unidade", "Marca"};
    for (int i = 0; i < 7; ++i) {
        linha->addWidget(new QLabel(QString::fromUtf8(rotulos[i]), filtros));
        EdFiltro[i] = new QLineEdit(filtros);
        EdFiltro[i]->setObjectName(QStringLiteral("EdFiltro%1").arg(i + 1));
        linha->addWidget(EdFiltro[i]);
    }
    BotaoFiltrar = new QPushButton(QStringLiteral("Filtrar"), filtros);
    BotaoFiltrar->setObjectName(QStringLiteral("BotaoFiltrar"));
    BotaoSemFiltros = new QPushButton(QStringLiteral("Sem Filtro"), filtros);
    BotaoSemFiltros->setObjectName(QStringLiteral("BotaoSemFiltros"));
    for (auto* b : {BotaoFiltrar, BotaoSemFiltros}) {
        b->setAutoDefault(false);
        linha->addWidget(b);
    }
    connect(BotaoFiltrar, &QPushButton::clicked, this, &TFoCadProduto::BotaoFiltrarClick);
    connect(BotaoSemFiltros, &QPushButton::clicked, this, &TFoCadProduto::BotaoSemFiltrosClick);
    if (caixa) {
        caixa->insertWidget(0, Button9);
        caixa->addWidget(filtros);
    }

    montaPrecos();
    edReferencia = qobject_cast<QLineEdit*>(controle(QStringLiteral("edReferencia")));
    if (edReferencia)
        edReferencia->installEventFilter(this);
    if (auto* lista1 = controle(QStringLiteral("DBEdit80")))
        lista1->installEventFilter(this);
    if (auto* empenho = controle(QStringLiteral("DBEdit67")))
        empenho->installEventFilter(this);
}

void TFoCadProduto::montaPrecos()
{
    AbaPrecosCompra* aba = produto().abaPrecos();
    auto* pagina = findChild<QWidget*>(QStringLiteral("Pagina_Preços"));
    if (!aba || !pagina)
        return;
    auto* caixa = qobject_cast<QBoxLayout*>(pagina->layout());
    DbgAlteraListaPrecos = new GradeDados(pagina);
    DbgAlteraListaPrecos->setObjectName(QStringLiteral("DbgAlteraListaPrecos"));
    QStringList campos = {QStringLiteral("Cod_Reduz"), QStringLiteral("Descricao"), QStringLiteral("Marca"),
                          QStringLiteral("PrecoCompra"), QStringLiteral("DescPer"), QStringLiteral("DescVlr"),
                          QStringLiteral("AcrePer"), QStringLiteral("AcrePer2"), QStringLiteral("AcrePer3"),
                          QStringLiteral("AcreVlr1"), QStringLiteral("AcreVlr2"), QStringLiteral("PrecoCompraLiq")};
    for (int k = 1; k <= 7; ++k)
        campos << QStringLiteral("Margem%1").arg(k);
    campos << QStringLiteral("PrecoVarejo") << QStringLiteral("IndiceAtacado") << QStringLiteral("PrecoAtacado");
    DbgAlteraListaPrecos->setCampos(campos);
    DbgAlteraListaPrecos->setDataSource(&aba->tbPrecos);
    DbgAlteraListaPrecos->installEventFilter(this);
    if (caixa)
        caixa->addWidget(DbgAlteraListaPrecos, 1);
    else
        (new QVBoxLayout(pagina))->addWidget(DbgAlteraListaPrecos);
    connect(Paginas, &QTabWidget::currentChanged, this, [this, aba](int i) {
        if (Paginas->tabText(i) == QStringLiteral("Preços") && produto().editando()) {
            executaComAviso([aba] { aba->mostra(); });
            DbgAlteraListaPrecos->setFocus();
        }
    });
}

bool TFoCadProduto::teclaPrecos(QKeyEvent* k)
{
    if (k->key() != Qt::Key_F11 && k->key() != Qt::Key_F12)
        return false;
    AbaPrecosCompra* aba = produto().abaPrecos();
    const QString campo = DbgAlteraListaPrecos->modelo().campos().value(DbgAlteraListaPrecos->currentIndex().column());
    if (!aba || !aba->tbPrecos.Active() || !campo.startsWith(QStringLiteral("Margem")))
        return false;
    const int margem = campo.mid(6).toInt();
    executaComAviso([&] { aba->teclaMargem(margem, k->key() == Qt::Key_F12); });
    return true;
}

void TFoCadProduto::showEvent(QShowEvent* e)
{
    FormCadastro::showEvent(e);
    if (instalacoes::ProdutoSomenteLeituraSemSenha.contains(contexto().FatModNf))
        QTimer::singleShot(0, this, [this] {
            produto().primeiraPintura();
            mostraEstado();
        });
}

void TFoCadProduto::estadoMudou(bool editando)
{
    ProdutoLogica& l = produto();
    if (editando || l.consultando()) {
        // The action pressed "Sem Filtro" first.
        for (auto* e : EdFiltro)
            if (e)
                e->clear();
    }
    if (!editando && !l.consultando()) {
        BotaoIncluir->setEnabled(BotaoIncluir->isEnabled() && l.incluirPermitido());
        BotaoAlterar->setEnabled(BotaoAlterar->isEnabled() && l.alterarPermitido());
    }
    BotaoExcluir->setVisible(l.excluirVisivel());
    if (editando && !l.cancelarHabilitado())
        BotaoCancelar->setEnabled(false); // a clone leaves only through "Gravar"
    if (auto* r = findChild<QLabel*>(QStringLiteral("RotuloDBEdit80")))
        r->setText(l.abas().rotuloLista1);
}

void TFoCadProduto::leFiltro()
{
    FiltroProdutos f;
    f.situacao = static_cast<SituacaoProduto>(CbxSituacao->currentIndex());
    QString* campos[] = {&f.referencia, &f.refFornec, &f.nome2, &f.nome3, &f.ncm, &f.unidade, &f.marca};
    for (int i = 0; i < 7; ++i)
        *campos[i] = EdFiltro[i]->text();
    produto().filtro = f;
}

void TFoCadProduto::BotaoFiltrarClick()
{
    const FiltroProdutos antes = produto().filtro;
    leFiltro();
    if (!produto().BotaoFiltrarClick())
        produto().filtro = antes;
}

void TFoCadProduto::BotaoSemFiltrosClick()
{
    for (auto* e : EdFiltro)
        e->clear();
    produto().BotaoSemFiltrosClick();
}

void TFoCadProduto::Button9Click()
{
    if (!EdPesquisa || EdPesquisa->text().isEmpty())
        return;
    if (const std::optional<int> codigo = produto().pesquisaAvancada(EdPesquisa->text())) {
        ComboOrdem->setCurrentIndex(0);
        EdPesquisa->setText(QString::number(*codigo));
    }
}

void TFoCadProduto::keyPressEvent(QKeyEvent* e)
{
    // Enter goes to the next control except on the purchase-price tab.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && Paginas
        && Paginas->tabText(Paginas->currentIndex()) == QStringLiteral("Preços")) {
        e->accept();
        return;
    }
    FormCadastro::keyPressEvent(e);
}

bool TFoCadProduto::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == Grade && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier))
            return true;
    }
    if (alvo == DbgAlteraListaPrecos && DbgAlteraListaPrecos && e->type() == QEvent::KeyPress
        && teclaPrecos(static_cast<QKeyEvent*>(e)))
        return true;
    if (alvo == edReferencia && edReferencia && e->type() == QEvent::FocusOut && produto().editando()) {
        produto().defineValor(QStringLiteral("edReferencia"), edReferencia->text());
        const bool paraCancelar = QApplication::focusWidget() == BotaoCancelar;
        if (!produto().edReferenciaExit(paraCancelar))
            QTimer::singleShot(0, edReferencia, [r = edReferencia] { r->setFocus(); });
    }
    if (e->type() == QEvent::FocusIn && alvo == controle(QStringLiteral("DBEdit67")) && produto().editando())
        if (auto* empenho = qobject_cast<QLineEdit*>(alvo))
            empenho->setReadOnly(!produto().DBEdit67Enter());
    if (e->type() == QEvent::FocusIn && alvo == controle(QStringLiteral("DBEdit80")) && produto().editando()) {
        if (!produto().DBEdit80Enter())
            if (QWidget* ref = controle(QStringLiteral("DBEdit111")))
                QTimer::singleShot(0, ref, [ref] { ref->setFocus(); });
    }
    return FormCadastro::eventFilter(alvo, e);
}

void TFoCadProduto::montaGravacao()
{
    abasDetalhe = new AbasProdutoTela(*this);
    // The copies to the stores repaint the caption but take no input.
    produto().aoMudarTitulo = [this](const QString& t) {
        setWindowTitle(t.isEmpty() ? produto().config().titulo : t);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    ClonarProduto1 = new QAction(QStringLiteral("Clonar Produto"), Grade);
    ClonarProduto1->setObjectName(QStringLiteral("ClonarProduto1"));
    Grade->addAction(ClonarProduto1);
    Grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(ClonarProduto1, &QAction::triggered, this, [this] {
        produto().ClonarProduto1Click();
        mostraEstado();
    });
}

void registraFormularioCadProduto()
{
    formularios().registra(QStringLiteral("TFoCadProduto"), [] { return new TFoCadProduto; });
}

} // namespace krav
