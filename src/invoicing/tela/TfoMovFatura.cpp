/*
 * Builds the invoice window out of Qt widgets and serves as the view that the invoice logic
 * drives. The list tab is built with the window; the six document tabs are registered as builders
 * and built together when one of them is needed. Clicks and focus changes go out to logica or
 * janela, and the logic comes back through the show, enable and focus methods, which build the
 * document tabs first when they touch them. The edit boxes are bound to the data module's tables,
 * so text still pending in them is confirmed before a save. On closing, the grids and the table
 * event are detached from that module.
 */
#include "invoicing/tela/TfoMovFatura.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/itens/obs_itens_nota.h"
#include "invoicing/tela/acoes_nfe_fatura.h"
#include "invoicing/tela/menu_lista_notas.h"
#include "invoicing/tela/painel_lista_notas.h"
#include "invoicing/tela/painel_observacoes_nota.h"
#include "invoicing/tela/painel_retorno_beneficiamento.h"
#include "print/layouts.h"
#include "print/relatorio_padronizado.h"
#include "services/programas_externos.h"
#include "services/registro.h"
#include "print/selecao_multipla.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/cadastro_base.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

namespace {

// These titles are also the keys of the tabs: they are used to register, build, activate and show
// a tab, and aoMostrarAba compares against them. bloqueiaPaineis also compares them with the tab
// names in paineisBloqueaveis, so changing a text here alone would stop its panels from being
// frozen.
const QString kLista = QStringLiteral("Lista");
const QString kCabecalho = QStringLiteral("Cabecalho");
const QString kEscrita = QStringLiteral("Escrita");
const QString kListaItens = QStringLiteral("Lista Itens");
const QString kItens = QStringLiteral("Itens");
const QString kBeneficiamento = QStringLiteral("Beneficiamento");
const QString kObservacoes = QStringLiteral("Observações");

// In pixels. 18 plus the 14 below gives 32, the maximum height of the closed panel and the value
// Label160's click compares with to tell closed from open.
constexpr int AlturaFiltroFechado = 18;
constexpr int AlturaFiltroAberto = 97;
// Closed, the panel keeps room for its caption's button and the layout's
// margins around it.
constexpr int AlturaFiltroFechadoNaTela = AlturaFiltroFechado + 14;

// The parent owns the button. The object name is more than a label: showEvent finds the cancel
// button by it.
QPushButton* botao(QWidget* pai, const QString& nome, const QString& legenda)
{
    auto* b = new QPushButton(legenda, pai);
    b->setObjectName(nome);
    b->setAutoDefault(true); // Enter on the focused button presses it
    return b;
}

// A layout created with the box as its parent becomes that box's layout. montaPaineis relies on it
// being a QGridLayout and casts it without a check.
QGroupBox* painel(QWidget* pai, const QString& nome, const QString& legenda)
{
    auto* g = new QGroupBox(legenda, pai);
    g->setObjectName(nome);
    new QGridLayout(g);
    return g;
}

/// A small filled circle of the legend.
QLabel* bolinha(QWidget* pai, const QColor& cor)
{
    QPixmap p(12, 12);
    // A new QPixmap has undefined contents, so it is cleared first. The 10-pixel circle starts at
    // 1,1 inside 12 by 12, which leaves a pixel around it for the smoothed edge.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(cor);
    g.setPen(Qt::NoPen);
    g.drawEllipse(1, 1, 10, 10);
    auto* l = new QLabel(pai);
    l->setPixmap(p);
    return l;
}

} // namespace

/// A panel of header boxes a block right may freeze.
struct GrupoCampos {
    // Object name of the box and its key in paineis. It is read as Latin-1, while the caption and
    // the field labels are read as UTF-8, so accents belong in those.
    const char* nome;
    const char* legenda;
    std::vector<std::pair<const char*, const char*>> campos; ///< field, label
};

// Makes one box per group, with porLinha fields to a row and two grid columns to a field, one for
// the label and one for the editor. The boxes themselves go two to a row in grade; primeiroInteiro
// gives the first box a full row.
void TfoMovFatura::montaPaineis(QWidget* p, QGridLayout* grade, const std::vector<GrupoCampos>& grupos, int porLinha,
                                bool primeiroInteiro)
{
    Table& n = dm_.TNotas;
    int posicao = 0;
    for (const GrupoCampos& g : grupos) {
        QGroupBox* box = painel(p, QString::fromLatin1(g.nome), QString::fromUtf8(g.legenda));
        auto* lay = static_cast<QGridLayout*>(box->layout());
        int i = 0;
        for (const auto& [nome, rotulo] : g.campos) {
            // A field the notes table lacks is left out. The counter i moves only for fields
            // placed, so the next one takes the free cell and no gap shows.
            if (!n.FindField(QString::fromLatin1(nome)))
                continue;
            EditDados* e = campo(box, n, QString::fromLatin1(nome));
            // Code elsewhere fetches the editor by field name, as for Nat_Oper or Est_Hist. A
            // field skipped above has no entry, so those look-ups test the pointer before using
            // it.
            cabecalho.insert(QString::fromLatin1(nome), e);
            // With porLinha 4, the sixth field placed has i = 5: row 1, label in column 2, editor
            // in column 3.
            lay->addWidget(new QLabel(QString::fromUtf8(rotulo), box), i / porLinha, (i % porLinha) * 2);
            lay->addWidget(e, i / porLinha, (i % porLinha) * 2 + 1);
            ++i;
        }
        // bloqueiaPaineis finds the box here by its object name when a block right applies.
        paineis.insert(box->objectName(), box);
        if (primeiroInteiro && posicao == 0)
            grade->addWidget(box, 0, 0, 1, 2);
        else {
            // With a full first row the numbering skips one cell: box 1 gives k = 2, row 1 on the
            // left, and box 2 gives k = 3, row 1 on the right. Without it, boxes 0 and 1 share row
            // 0.
            const int k = primeiroInteiro ? posicao + 1 : posicao;
            grade->addWidget(box, k / 2, k % 2);
        }
        ++posicao;
    }
}

// The creation state in janela.criacao is read only after FormCreate has run. What concerns the
// list is applied here; what concerns document controls waits for montaDocumento, because those
// controls do not exist yet.
TfoMovFatura::TfoMovFatura(TDMMovPed& dm, QWidget* pai)
    : JanelaDocumento(QStringLiteral("foMovFatura"), pai), logica(*this, dm), janela(logica, dm), dm_(dm)
{
    setWindowTitle(QStringLiteral("Emissão de Nota Fiscal"));
    Legenda->setText(QStringLiteral("Nota Fiscal"));
    // Creation: the state and parameters first, then the controls the
    // results go to. The list opens with the page its grid shows, so the
    // grid takes the cursor's first read rather than reading again.
    dm.TNotas.SetPaginaInicial(PainelListaNotas::kLinhasGrade + 1);
    janela.FormCreate();
    logica.ListaPrecosFaturamentoPadrao = copiasTelaFatura().parametros.t(QStringLiteral("ListaPrecosFaturamentoPadrao"));
    logica.ControlarDescontoItemPercVendedor = copiasTelaFatura().parametros.b(QStringLiteral("ControlarDescontoItemPercVendedor"));

    // This has to come before the rest of the constructor: lista, PFiltros and the list's buttons
    // are set inside montaLista and used without a null test below.
    adicionaAba(montaLista(), kLista);
    // The document's tabs are built the first time one of them shows (they
    // share controls, so together): a window opened to browse the list
    // does not pay for them.
    using Monta = QWidget* (TfoMovFatura::*)();
    const std::pair<QString, Monta> adiadas[] = {
        {kCabecalho, &TfoMovFatura::montaCabecalho},   {kEscrita, &TfoMovFatura::montaEscrita},
        {kListaItens, &TfoMovFatura::montaListaItens}, {kItens, &TfoMovFatura::montaItens},
        {kBeneficiamento, &TfoMovFatura::montaBeneficiamento}, {kObservacoes, &TfoMovFatura::montaObservacoes}};
    // The builder runs long after the local array is gone, so the lambda keeps its own copy of the
    // member pointer.
    for (const auto& [titulo, monta] : adiadas)
        adicionaAba(titulo, [this, m = monta] { return (this->*m)(); });
    // Until this is set montaDocumento returns at once, so a tab mounted while the window is still
    // being put together cannot start the document's build before its builders are registered.
    abasCriadas_ = true;

    registraGrade(lista->DbGrid_foMovFatura, [this](int coluna) {
        // A click on a searchable title switches the list to its order.
        const QString titulo = lista->DbGrid_foMovFatura->model()->headerData(coluna, Qt::Horizontal).toString();
        // Maps the grid's titles to the order names in CbxOrdena, which differ: a click on
        // "Cliente/Fornec." picks "Cod.Cliente". The keys must equal the header text exactly; a
        // title not listed leaves the order alone.
        static const QHash<QString, QString> ordens{{QStringLiteral("Numero"), QStringLiteral("Nota")},
                                                    {QStringLiteral("Cliente/Fornec."), QStringLiteral("Cod.Cliente")},
                                                    {QStringLiteral("Cfop"), QStringLiteral("Nat.Operação")},
                                                    {QStringLiteral("Dt Entrada"), QStringLiteral("Data Entrada")}};
        if (ordens.contains(titulo))
            lista->CbxOrdena->setCurrentText(ordens.value(titulo));
    });

    // janela is a member of this window, so the pointer captured by the callbacks below stays
    // valid for as long as janela can call them.
    janela.lista = &lista->logica();
    janela.ordemMudou = [this] { ordemSincronizada(); };
    janela.limpaFiltros = [this] { limpaFiltrosClick(); };
    janela.relatorioLista = [this] {
        // The button is off while the report call runs, so a click handled in the meantime cannot
        // start a second report.
        BotaoListar->setEnabled(false);
        ImprimeRelatorioPadronizado(QStringLiteral("Relatório de notas fiscais"), *lista->DbGrid_foMovFatura,
                                    QStringLiteral("foMovFatura"), dm_.TNotas);
        BotaoListar->setEnabled(true);
    };
    ordemSincronizada();

    const EstadoCriacaoFatura& c = janela.criacao;
    BotaoImprimir->setVisible(c.imprimirConsultarVisiveis);
    BotaoConsultar->setVisible(c.imprimirConsultarVisiveis);
    filtroAberto(false);
    resize(1340, 700);
    // The filter panel is closed and the size set before this call, and the move for noTopo comes
    // after it, so noTopo has the last word here on where the window stands.
    guardaPosicao({PFiltros});
    if (c.noTopo)
        move(0, 50);
    mostraSoLista();
}

// Whichever document tab is mounted first, the whole document is built. The mounts that
// montaDocumento makes itself may come back here and end at its flag.
void TfoMovFatura::aoMontarAba(const QString&) { montaDocumento(); }

// May be called any number of times; the work is done once. View methods that touch a document
// control call it first, so the logic may use them before the user has opened any of those tabs.
void TfoMovFatura::montaDocumento()
{
    if (documentoMontado_ || !abasCriadas_)
        return;
    // Set before the loop, not after it: montaAba can lead back here through aoMontarAba, and the
    // flag is what ends that recursion. While the loop runs the flag therefore already reads true,
    // although later tabs may still be missing.
    documentoMontado_ = true;
    // The builders set the member pointers used in the rest of this method, so nothing below may
    // move above this loop.
    for (const QString& t : {kCabecalho, kEscrita, kListaItens, kItens, kBeneficiamento, kObservacoes})
        montaAba(t);
    montaBotoesExtras();

    // The item tab's order as creation read it.
    aplicaOrdemItens(logica.OrdemItens);
    // Leaving the header's nature: its checks, while the header is edited.
    const std::pair<const char*, std::function<void()>> naturezas[] = {
        {"Nat_Oper", [this] { logica.DbeNaturezaNotaExit(); }}, {"COMPLNATOP", [this] { logica.DBEdit6Exit(); }}};
    for (const auto& [nome, saida] : naturezas)
        if (EditDados* e = cabecalho.value(QString::fromLatin1(nome)))
            aoSair(e, [this, saida] {
                Table& n = dm_.TNotas;
                if (n.State() == dsInsert || n.State() == dsEdit)
                    saida();
            });
    registraGrade(DbGrid_foMovFatura_ListaItens);
    registraGrade(DbGrid_foMovFatura_ItensPesquisa);
    instalaRestauroColunas(*DbGrid_foMovFatura_ListaItens, janela, "ColunasdoGridRestaurarPadro2", false);
    instalaRestauroColunas(*DbGrid_foMovFatura_ItensPesquisa, janela, "RestaurarGrid1", true);

    const EstadoCriacaoFatura& c = janela.criacao;
    // Creation worked these out before the item tab existed; they were kept in janela.criacao and
    // reach the controls here.
    Dbe_Itens_Desconto->setEnabled(c.descontoItemHabilitado);
    Dbe_Itens_Desc->setEnabled(c.descricaoItemHabilitada);
    ComboBox2->clear();
    ComboBox2->addItems(c.listasPreco);
    mostraCstDaNota();
}

// Both boxes sit in the same row of the Escrita tab and exactly one is left visible. With the
// branch table closed the Simples field is not read and the CST box is shown. The tabs must
// already be built, since the two pointers are not tested.
void TfoMovFatura::mostraCstDaNota()
{
    // The CSOSN list for the simple-tax regime, the CST list otherwise.
    const bool simples = DMFilial().TFilial.Active() && DMFilial().TFilial[QStringLiteral("Simples")].AsBoolean();
    CsosnNf->setVisible(simples);
    CstIcmsNf->setVisible(!simples);
}

TfoMovFatura::~TfoMovFatura() = default;

// Creates a box bound to one field of ds and owned by pai. Without an explicit objeto the name is
// built from the field: Nat_Oper gives Dbe_Nat_Oper. The item tab passes its own names, because
// Dbe_Itens_BaseIcms cannot be derived from BT_ICMS.
EditDados* TfoMovFatura::campo(QWidget* pai, DataSet& ds, const QString& nome, const QString& objeto)
{
    auto* e = new EditDados(pai);
    e->setObjectName(objeto.isEmpty() ? QStringLiteral("Dbe_") + nome : objeto);
    e->setDataSource(&ds);
    e->setDataField(nome);
    return e;
}

// ---- "Lista" ---------------------------------------------------------------------------------

QWidget* TfoMovFatura::montaLista()
{
    // The page has no parent yet and is returned for the frame to place. The controls below hang
    // from it or from one of its children and are destroyed with it.
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheet1"));
    auto* raiz = new QVBoxLayout(p);
    lista = new PainelListaNotas(dm_.TNotas, dm_.TNotas.banco(), contexto().FilialAtual, p);
    auto* grade = lista->DbGrid_foMovFatura;
    instalaMenuListaNotas(*grade, janela);
    raiz->addWidget(lista, 1);

    auto* botoes = new QHBoxLayout;
    // The captions mark different Alt letters: I, A, X, P, C, T, L, J and F here, then S, R, O and
    // U in the filter panel. When two visible buttons share a letter, Qt moves the focus between
    // them instead of pressing one.
    BotaoIncluir = botao(p, QStringLiteral("BotaoIncluir"), QStringLiteral("&Incluir"));
    BotaoAlterar = botao(p, QStringLiteral("BotaoAlterar"), QStringLiteral("&Alterar"));
    BotaoExcluir = botao(p, QStringLiteral("BotaoExcluir"), QStringLiteral("E&xcluir"));
    BotaoImprimir = botao(p, QStringLiteral("BotaoImprimir"), QStringLiteral("Im&primir"));
    BotaoConsultar = botao(p, QStringLiteral("BotaoConsultar"), QStringLiteral("&Consultar"));
    BotaoAtualizar = botao(p, QStringLiteral("BotaoAtualizar"), QStringLiteral("A&tualizar"));
    BotaoListar = botao(p, QStringLiteral("BotaoListar"), QStringLiteral("&Listar"));
    BotaoListar->setToolTip(QStringLiteral("Permite imprimir a lista de notas desta consulta"));
    BotaoAjuda = botao(p, QStringLiteral("BotaoAjuda"), QStringLiteral("A&juda"));
    BotaoFechar = botao(p, QStringLiteral("BotaoFechar"), QStringLiteral("&Fechar"));
    for (QPushButton* b : {BotaoIncluir, BotaoAlterar, BotaoExcluir, BotaoImprimir, BotaoConsultar, BotaoAtualizar, BotaoListar,
                           BotaoAjuda, BotaoFechar})
        botoes->addWidget(b);
    raiz->addLayout(botoes);

    // The electronic-invoice panel: its buttons run the NF-e area's actions;
    // an action not plugged in leaves its button disabled.
    auto* nfe = new QHBoxLayout;
    Image1 = botao(p, QStringLiteral("Image1"), QStringLiteral("&NF-e"));
    // Enabled or not is decided once, with the actions plugged in at this moment. The click looks
    // the action up again, so one removed since then is skipped rather than called empty.
    Image1->setEnabled(bool(acoesNfeFatura().ProgramaNfe));
    connect(Image1, &QPushButton::clicked, this, [this] {
        if (acoesNfeFatura().ProgramaNfe)
            acoesNfeFatura().ProgramaNfe(logica);
    });
    nfe->addWidget(Image1);
    for (const ControleNfe& c : botoesNfe()) {
        QPushButton* b = botao(p, QString::fromLatin1(c.nome), QString::fromUtf16(c.legenda));
        // A pointer to the member of AcoesNfeFatura, not a copy of the action: the click then runs
        // whatever is plugged in at that time. It is copied out of c because the lambda outlives
        // the loop.
        const auto acao = c.acao;
        b->setEnabled(bool(acoesNfeFatura().*acao));
        connect(b, &QPushButton::clicked, this, [this, acao] {
            if (const AcoesNfeFatura::Acao& a = acoesNfeFatura().*acao)
                a(logica);
        });
        nfe->addWidget(b);
    }
    raiz->addLayout(nfe);

    PFiltros = new QFrame(p);
    PFiltros->setObjectName(QStringLiteral("PFiltros"));
    PFiltros->setFrameShape(QFrame::StyledPanel);
    auto* f = new QGridLayout(PFiltros);
    f->setContentsMargins(4, 0, 4, 2);
    f->setVerticalSpacing(2);
    // A flat button used as the panel's heading. It is the one control filtroAberto leaves visible
    // when the panel closes, so the panel can be opened again.
    Label160 = new QPushButton(QStringLiteral(" + Mai&s opções de filtros..."), PFiltros);
    Label160->setObjectName(QStringLiteral("Label160"));
    Label160->setFlat(true);
    Label160->setCursor(Qt::PointingHandCursor);
    f->addWidget(Label160, 0, 0, 1, 8, Qt::AlignLeft);
    auto edit = [&](const QString& nome, int largura) {
        auto* e = new QLineEdit(PFiltros);
        e->setObjectName(nome);
        e->setMaximumWidth(largura);
        return e;
    };
    auto rotulo = [&](const QString& t) { return new QLabel(t, PFiltros); };
    EfD1 = edit(QStringLiteral("EfD1"), 90);
    Efd2 = edit(QStringLiteral("Efd2"), 90);
    // The underscore is the mask's blank character. Qt drops blanks from text() but keeps the
    // separators, so an untouched date box reads "//" and not an empty string.
    for (QLineEdit* d : {EfD1, Efd2})
        d->setInputMask(QStringLiteral("99/99/9999;_"));
    EfNum1 = edit(QStringLiteral("EfNum1"), 80);
    EfNum2 = edit(QStringLiteral("EfNum2"), 80);
    EfCodClifor = edit(QStringLiteral("EfCodClifor"), 80);
    EfCfop = edit(QStringLiteral("EfCfop"), 60);
    EfTipoNf = edit(QStringLiteral("EfTipoNf"), 40);
    auto combo = [&](const QString& nome, const QStringList& itens) {
        auto* c = new QComboBox(PFiltros);
        c->setObjectName(nome);
        c->addItems(itens);
        return c;
    };
    // filtroDigitado passes on the chosen text of these three combos, not the index, so the
    // entries' wording is part of what the filter receives.
    EfSistema = combo(QStringLiteral("EfSistema"), itensSistemaFiltro());
    EfSituacao = combo(QStringLiteral("EfSituacao"), itensSituacaoFiltro());
    cbxEntrega = combo(QStringLiteral("cbxEntrega"), itensEntregaFiltro());
    ChkSomenteExibirEletronicas = new QCheckBox(QStringLiteral("Somente Eletrônicas"), PFiltros);
    ChkSomenteExibirEletronicas->setObjectName(QStringLiteral("ChkSomenteExibirEletronicas"));
    BotaoPesquisaCliente = botao(PFiltros, QStringLiteral("BotaoPesquisaCliente"), QStringLiteral("..."));
    BotaoPesquisaCliente->setMaximumWidth(30);
    BotaoFiltrar = botao(PFiltros, QStringLiteral("BotaoFiltrar"), QStringLiteral("  Filt&rar"));
    BotaoLimpaFiltros = botao(PFiltros, QStringLiteral("BotaoLimpaFiltros"), QStringLiteral("  Limpar Filtr&o"));
    BotaoOcultarFiltro = botao(PFiltros, QStringLiteral("BotaoOcultarFiltro"), QStringLiteral("  Oc&ultar"));

    auto* l1 = new QHBoxLayout;
    l1->addWidget(rotulo(QStringLiteral("Período de emissão :")));
    l1->addWidget(EfD1);
    l1->addWidget(Efd2);
    l1->addWidget(rotulo(QStringLiteral("Intervalo de Numeração :")));
    l1->addWidget(EfNum1);
    l1->addWidget(rotulo(QStringLiteral("A")));
    l1->addWidget(EfNum2);
    l1->addWidget(EfSistema);
    l1->addWidget(EfSituacao);
    l1->addWidget(cbxEntrega);
    l1->addStretch();
    auto* l2 = new QHBoxLayout;
    l2->addWidget(ChkSomenteExibirEletronicas);
    l2->addWidget(rotulo(QStringLiteral("Cliente / Fornecedor")));
    l2->addWidget(EfCodClifor);
    l2->addWidget(BotaoPesquisaCliente);
    l2->addWidget(rotulo(QStringLiteral("Cfop :")));
    l2->addWidget(EfCfop);
    l2->addWidget(rotulo(QStringLiteral("Tipo:")));
    l2->addWidget(EfTipoNf);
    l2->addStretch();
    l2->addWidget(BotaoFiltrar);
    l2->addWidget(BotaoLimpaFiltros);
    l2->addWidget(BotaoOcultarFiltro);
    f->addLayout(l1, 1, 0, 1, 8);
    f->addLayout(l2, 2, 0, 1, 8);
    raiz->addWidget(PFiltros);
    // The boxes are built in no reading order (the client, Cfop and type
    // boxes before the combos), so Tab is told the order the panel reads in.
    QWidget* const ordemFiltros[] = {Label160, EfD1, Efd2, EfNum1, EfNum2, EfSistema, EfSituacao, cbxEntrega,
                                     ChkSomenteExibirEletronicas, EfCodClifor, BotaoPesquisaCliente, EfCfop,
                                     EfTipoNf, BotaoFiltrar, BotaoLimpaFiltros, BotaoOcultarFiltro};
    for (size_t i = 1; i < std::size(ordemFiltros); ++i)
        QWidget::setTabOrder(ordemFiltros[i - 1], ordemFiltros[i]);

    auto* legenda = new QHBoxLayout;
    for (const auto& [cor, texto] : legendaCoresNotas()) {
        legenda->addWidget(bolinha(p, cor));
        legenda->addWidget(new QLabel(texto, p));
        legenda->addSpacing(8);
    }
    legenda->addStretch();
    raiz->addLayout(legenda);

    // Include, change, delete and close go to logica; print, consult, refresh and list go to
    // janela. With this as the receiver, Qt drops the connections when the window is destroyed.
    connect(BotaoIncluir, &QPushButton::clicked, this, [this] { logica.BotaoIncluirClick(); });
    connect(BotaoAlterar, &QPushButton::clicked, this, [this] { logica.BotaoAlterarClick(); });
    connect(BotaoExcluir, &QPushButton::clicked, this, [this] { logica.BotaoExcluirClick(); });
    connect(BotaoImprimir, &QPushButton::clicked, this, [this] { janela.BotaoImprimirClick(); });
    connect(BotaoConsultar, &QPushButton::clicked, this, [this] { janela.BotaoConsultarClick(); });
    connect(BotaoAtualizar, &QPushButton::clicked, this, [this] { janela.BotaoAtualizarClick(); });
    connect(BotaoListar, &QPushButton::clicked, this, [this] { janela.BotaoListarClick(); });
    connect(BotaoFechar, &QPushButton::clicked, this, [this] { logica.BotaoFecharClick(); });
    connect(BotaoAjuda, &QPushButton::clicked, this,
            [] { abreEndereco(enderecoBaseAjuda().resolved(QUrl(QStringLiteral("Help/Help_NotaFiscalEletronica.html")))); });
    // The heading only opens the panel. Closed, its maximum height is 32; open, it is
    // QWIDGETSIZE_MAX, so the test fails and a further click does nothing. Closing is left to
    // BotaoOcultarFiltro.
    connect(Label160, &QPushButton::clicked, this, [this] {
        if (PFiltros->maximumHeight() <= AlturaFiltroFechadoNaTela)
            filtroAberto(true);
    });
    connect(BotaoOcultarFiltro, &QPushButton::clicked, this, [this] { filtroAberto(false); });
    connect(BotaoFiltrar, &QPushButton::clicked, this, [this] { janela.BotaoFiltrarClick(filtroDigitado()); });
    connect(BotaoLimpaFiltros, &QPushButton::clicked, this, [this] { limpaFiltrosClick(); });
    // The look-up is limited to the current branch, given as a bound parameter instead of being
    // written into the SQL text, and maximo = 1 asks for a single client.
    connect(BotaoPesquisaCliente, &QPushButton::clicked, this, [this] {
        Banco& b = dm_.TNotas.banco();
        PedidoSelecaoMultipla p = pedidoCodigoDescricao(b, QStringLiteral("Clifor"), QStringLiteral("Cod_Clifor"), QStringLiteral("NOME"));
        p.wherePart = QStringLiteral(" Where Filial = :Fil");
        p.parametros.insert(QStringLiteral("Fil"), contexto().FilialAtual);
        p.maximo = 1;
        PesquisaSelecaoMultipla(&b, p, EfCodClifor);
    });
    return p;
}

// Closing hides the panel's controls except its heading and caps the height at 32 pixels. Opening
// lifts the cap, so the layout sets the height, and puts the cursor in the first date.
void TfoMovFatura::filtroAberto(bool aberto)
{
    const int altura = aberto ? AlturaFiltroAberto : AlturaFiltroFechadoNaTela;
    PFiltros->setMaximumHeight(aberto ? QWIDGETSIZE_MAX : altura);
    // findChildren also reaches nested widgets, so new filter controls parented to PFiltros follow
    // the panel without being listed here. Hidden controls also drop out of the Tab order.
    for (QWidget* w : PFiltros->findChildren<QWidget*>())
        if (w != Label160)
            w->setVisible(aberto);
    Label160->setCursor(aberto ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (aberto)
        EfD1->setFocus();
}

// Gathers the boxes as typed, with no checking or conversion. An untouched date arrives as "//"
// because of its input mask, so an empty-string test does not recognise it.
FiltroNotas TfoMovFatura::filtroDigitado() const
{
    FiltroNotas f;
    f.dataInicial = EfD1->text();
    f.dataFinal = Efd2->text();
    f.numeroInicial = EfNum1->text();
    f.numeroFinal = EfNum2->text();
    f.sistema = EfSistema->currentText();
    f.situacao = EfSituacao->currentText();
    f.entrega = cbxEntrega->currentText();
    f.somenteEletronicas = ChkSomenteExibirEletronicas->isChecked();
    f.cliente = EfCodClifor->text();
    f.cfop = EfCfop->text();
    f.tipo = EfTipoNf->text();
    return f;
}

// What a cleared filter contains is decided by FiltroNotas::limpa; this writes its result back
// into the boxes. The dates are cleared directly, which empties their masks. Only the boxes change
// here: the list is not filtered again by this method.
void TfoMovFatura::limpaFiltrosClick()
{
    FiltroNotas f = filtroDigitado();
    f.limpa();
    EfD1->clear();
    Efd2->clear();
    EfCfop->setText(f.cfop);
    EfCodClifor->setText(f.cliente);
    EfNum1->setText(f.numeroInicial);
    EfNum2->setText(f.numeroFinal);
    EfSistema->setCurrentText(f.sistema);
    EfSituacao->setCurrentText(f.situacao);
    ChkSomenteExibirEletronicas->setChecked(f.somenteEletronicas);
}

// Copies the order held by the list's logic into the combo and the label. The direction matters:
// the logic is the source, so call this after the order has changed there.
void TfoMovFatura::ordemSincronizada()
{
    // Without the blocker, setting the combo would look like a choice by the user and ask for the
    // order change once more.
    const QSignalBlocker b(lista->CbxOrdena);
    lista->CbxOrdena->setCurrentText(lista->logica().ordem());
    lista->Label1->setText(lista->logica().ordem());
}

// ---- "Cabecalho" and "Escrita" ---------------------------------------------------------------

QWidget* TfoMovFatura::montaCabecalho()
{
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheet2"));
    auto* raiz = new QVBoxLayout(p);
    // The box names must match the panel names in paineisBloqueaveis. bloqueiaPaineis silently
    // passes over a name it cannot find, so a renamed box would no longer be frozen.
    const std::vector<GrupoCampos> grupos = {
        {"PCab_Principal", "",
         {{"Nat_Oper", "Cfop"}, {"COMPLNATOP", "Compl."}, {"Cod_Clifor", "Cliente"}, {"DT_ENTRADA", "Dt Entrada"},
          {"DT_EMISSAO", "Dt Emissão"}, {"Est_Hist", "Histórico"}, {"Cod_Vend1", "Vendedor"}, {"Comis1_Dupli", "Comissão"},
          {"Vct_Codigo", "Vencimento"}, {"Cod_Banco", "Banco"}, {"Tr_Codigo", "Transportadora"}, {"Oc_DoClie", "Pedido"},
          {"PERC_ICMS", "% Icms"}, {"Perc_Bonif", "% Bonif."}}},
        {"PCab_Importacao", "  Importação", {{"Desp_Aduaneira", "Desp. Aduaneira"}, {"Vlr_TotProd", "Total Produtos"}}},
        {"PCab_Exportacao", "  Exportação", {{"Insc_Est", "Insc. Est."}}},
        {"PCab_Compras", "  Compras/Empenho", {{"Cod_Vend2", "Vendedor 2"}}},
        {"PCab_Nfe", "Nota Fiscal Eletrônica", {{"ChaveAcesso", "Chave Acesso Nf-e"}, {"Protocolo", "Protocolo"}}},
    };
    auto* grade = new QGridLayout;
    // Four fields to a row and the first box across both columns: its fourteen fields, when the
    // table has them all, take rows of 4, 4, 4 and 2.
    montaPaineis(p, grade, grupos, 4, true);
    // Shown in the header but not typed there. Cod_Clifor is also one of the five fields
    // restauraPosicaoLista uses to find a note.
    for (const char* k : {"ChaveAcesso", "Protocolo", "Cod_Clifor"})
        if (EditDados* e = cabecalho.value(QString::fromLatin1(k)))
            e->setSomenteLeitura(true);
    raiz->addLayout(grade);
    PCab_CstNF = new QWidget(p);
    PCab_CstNF->setObjectName(QStringLiteral("PCab_CstNF"));
    PCab_CstNF->hide();
    // Starts hidden. aoMostrarAba decides from FatModNf whether it appears, each time the header
    // tab is shown.
    ChkAPrazo = new QCheckBox(QStringLiteral("Venda a Prazo"), p);
    ChkAPrazo->setObjectName(QStringLiteral("ChkAPrazo"));
    ChkAPrazo->hide();
    raiz->addWidget(ChkAPrazo);
    raiz->addStretch();
    auto* botoes = new QHBoxLayout;
    CabecalhoBotaoGravar = botao(p, QStringLiteral("CabecalhoBotaoGravar"), QStringLiteral("&Gravar"));
    CabecalhoBotaoCancelar = botao(p, QStringLiteral("CabecalhoBotaoCancelar"), QStringLiteral("Ca&ncelar"));
    CabecalhoBotaoItens = botao(p, QStringLiteral("CabecalhoBotaoItens"), QStringLiteral("I&tens >>>"));
    botoes->addStretch();
    for (QPushButton* b : {CabecalhoBotaoItens, CabecalhoBotaoGravar, CabecalhoBotaoCancelar})
        botoes->addWidget(b);
    raiz->addLayout(botoes);
    // Saving goes through gravaNota so that text still in a box reaches the tables first.
    // Cancelling goes straight to the logic, with no need to confirm what is being dropped.
    connect(CabecalhoBotaoGravar, &QPushButton::clicked, this, [this] { gravaNota(); });
    connect(CabecalhoBotaoCancelar, &QPushButton::clicked, this, [this] { logica.CabecalhoBotaoCancelarClick(); });
    connect(CabecalhoBotaoItens, &QPushButton::clicked, this, [this] { ativaAba(kListaItens); });
    return p;
}

QWidget* TfoMovFatura::montaEscrita()
{
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheet3"));
    auto* raiz = new QVBoxLayout(p);
    const std::vector<GrupoCampos> grupos = {
        {"PEsc_Icms", "  Icms - Imposto sobre circulação de mercadorias e serviços",
         {{"Bt_Icms", "Base Trib."}, {"Bi_Icms", "Isentas"}, {"Bo_Icms", "Outras"}, {"Vlr_Icms", "Valor Icms"},
          {"Bt_Substit", "Base Subst."}, {"Vlr_IcmSub", "Icms Subst."}}},
        {"PEsc_Ipi", " Ipi - Imposto sobre produtos industrializados", {{"Vlr_Ipi", "Valor Ipi"}}},
        {"PEsc_Totais", "  Totais da Nota", {{"Vlr_TotProd", "Total Produtos"}, {"Vlr_Descon", "Desconto"}, {"Vlr_Nota", "Total Nota"}}},
        {"PEsc_OutrosImp", "  Outros Impostos e Despesas",
         {{"Frete_No", "Frete"}, {"Vlr_Seguro", "Seguro"}, {"Despes_Tri", "Despesas"}}},
        {"PEsc_OutrasInf", "  Outras Informações e Valores",
         {{"QT_Volume", "Volumes"}, {"Espec_Volu", "Espécie"}, {"Marca", "Marca"}, {"Peso_Brut", "Peso Bruto"},
          {"Peso_Liqui", "Peso Líquido"}}},
    };
    auto* grade = new QGridLayout;
    // Three fields to a row and no full-width box: the five boxes fill rows 0 and 1 in pairs and
    // the last one stands on row 2.
    montaPaineis(p, grade, grupos, 3, false);
    auto* cst = new QHBoxLayout;
    // These fields live in TNotas_3, so montaPaineis, which binds to TNotas, cannot make them.
    // aoMostrarAba opens that table when the header or Escrita tab shows, and mostraCstDaNota
    // picks which of the two is seen.
    CsosnNf = campo(p, dm_.TNotas_3, QStringLiteral("Csosn_Nf"));
    CstIcmsNf = campo(p, dm_.TNotas_3, QStringLiteral("CstIcms_NF"));
    cst->addWidget(new QLabel(QStringLiteral("CSOSN / CST da nota:"), p));
    cst->addWidget(CsosnNf);
    cst->addWidget(CstIcmsNf);
    cst->addStretch();
    raiz->addLayout(grade);
    raiz->addLayout(cst);
    raiz->addStretch();
    auto* botoes = new QHBoxLayout;
    EscritaBotaoGravar = botao(p, QStringLiteral("EscritaBotaoGravar"), QStringLiteral("&Gravar"));
    EscritaBotaoCancelar = botao(p, QStringLiteral("EscritaBotaoCancelar"), QStringLiteral("Ca&ncelar"));
    EscritaBotaoItens = botao(p, QStringLiteral("EscritaBotaoItens"), QStringLiteral("I&tens >>>"));
    botoes->addStretch();
    for (QPushButton* b : {EscritaBotaoItens, EscritaBotaoGravar, EscritaBotaoCancelar})
        botoes->addWidget(b);
    raiz->addLayout(botoes);
    connect(EscritaBotaoGravar, &QPushButton::clicked, this, [this] { gravaNota(); });
    connect(EscritaBotaoCancelar, &QPushButton::clicked, this, [this] { logica.CabecalhoBotaoCancelarClick(); });
    connect(EscritaBotaoItens, &QPushButton::clicked, this, [this] { ativaAba(kListaItens); });
    return p;
}

// ---- "Lista Itens", "Itens", "Beneficiamento", "Observações" -----------------------------------

QWidget* TfoMovFatura::montaListaItens()
{
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheet4"));
    auto* raiz = new QVBoxLayout(p);
    DbGrid_foMovFatura_ListaItens = new GradeDados(p);
    DbGrid_foMovFatura_ListaItens->setObjectName(QStringLiteral("DbGrid_foMovFatura_ListaItens"));
    // The grid is for choosing rows; changes to an item go through the logic's handlers and the
    // item tab.
    DbGrid_foMovFatura_ListaItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbGrid_foMovFatura_ListaItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    colunasItens();
    DbGrid_foMovFatura_ListaItens->setWordWrap(false);
    DbGrid_foMovFatura_ListaItens->setDataSource(&dm_.TNotai);
    raiz->addWidget(DbGrid_foMovFatura_ListaItens, 1);
    auto* totais = new QHBoxLayout;
    edValorNota = new QLabel(p);
    edValorNota->setObjectName(QStringLiteral("edValorNota"));
    edQtdNota = new QLabel(p);
    edQtdNota->setObjectName(QStringLiteral("edQtdNota"));
    totais->addWidget(new QLabel(QStringLiteral("Valor da Nota:"), p));
    totais->addWidget(edValorNota);
    totais->addSpacing(20);
    totais->addWidget(new QLabel(QStringLiteral("Quantidade:"), p));
    totais->addWidget(edQtdNota);
    totais->addStretch();
    ListaBotaoIncluir = botao(p, QStringLiteral("ListaBotaoIncluir"), QStringLiteral("&Incluir"));
    ListaBotaoAlterar = botao(p, QStringLiteral("ListaBotaoAlterar"), QStringLiteral("&Alterar"));
    ListaBotaoExcluir = botao(p, QStringLiteral("ListaBotaoExcluir"), QStringLiteral("E&xcluir"));
    ListaBotaoPedido = botao(p, QStringLiteral("ListaBotaoPedido"), QStringLiteral("&Pedido"));
    // Starts off and is switched by habilitaItensLista together with the include button.
    ListaBotaoPedido->setEnabled(false);
    ListaBotaoGravaNota = botao(p, QStringLiteral("ListaBotaoGravaNota"), QStringLiteral("&Gravar Nota"));
    for (QPushButton* b : {ListaBotaoIncluir, ListaBotaoAlterar, ListaBotaoExcluir, ListaBotaoPedido, ListaBotaoGravaNota})
        totais->addWidget(b);
    raiz->addLayout(totais);
    connect(ListaBotaoIncluir, &QPushButton::clicked, this, [this] { logica.ListaBotaoIncluirClick(); });
    connect(ListaBotaoAlterar, &QPushButton::clicked, this, [this] { logica.ListaBotaoAlterarClick(); });
    connect(ListaBotaoExcluir, &QPushButton::clicked, this, [this] { logica.ListaBotaoExcluirClick(); });
    // The Escrita tab comes to the front before the save starts, so the note's totals are in view
    // while it runs.
    connect(ListaBotaoGravaNota, &QPushButton::clicked, this, [this] {
        ativaAba(kEscrita);
        gravaNota();
    });
    // The same gesture does one of two things, depending on FatModNf: it changes the item, like
    // the button, or opens the item's observations.
    connect(DbGrid_foMovFatura_ListaItens, &QAbstractItemView::doubleClicked, this, [this] {
        if (!JanelaFaturaLogica::duploCliqueAbreObservacoes(contexto().FatModNf)) {
            logica.ListaBotaoAlterarClick();
            return;
        }
        // The observations need a current item to take the key from; with the table closed or
        // empty there is none.
        Table& i = dm_.TNotai;
        if (!i.Active() || i.IsEmpty())
            return;
        // Six values that identify the item, the first five for the note and Num_Item for the item
        // within it. They are passed by position, so this order must agree with what
        // TfoObsItensNota expects.
        QVariantList chave;
        for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Num_Item"})
            chave << i[QString::fromLatin1(k)].Value();
        TfoObsItensNota obs(ItemObservado{chave, i[QStringLiteral("DESCR_PROD")].AsString(), false});
        dialogos().executa(obs);
    });
    return p;
}

// Runs twice: when the tab is built, and once more from aoMostrarAba after TNotai has been opened,
// when the titles can be put on the fields.
void TfoMovFatura::colunasItens()
{
    // The item fields exist once the items are open; until then the grid
    // is given the names alone.
    static const std::pair<const char*, const char*> colunas[] = {
        {"Num_Item", "Item"},       {"Cod_Reduz", "Produto"},   {"DESCR_PROD", "Descrição"}, {"Unid_Pad", "Un"},
        {"QUANTIDADE", "Quantidade"}, {"PRECO_UNIT", "Preço Unit."}, {"VLR_DESCIT", "Desconto"}, {"BT_ICMS", "Base Icms"},
        {"VLR_IPI", "Valor Ipi"},   {"Nat_Oper", "Cfop"}};
    QStringList campos;
    for (const auto& [campo, titulo] : colunas) {
        campos << QString::fromLatin1(campo);
        if (Field* f = dm_.TNotai.FindField(campos.last()))
            f->DisplayLabel = QString::fromUtf8(titulo);
    }
    DbGrid_foMovFatura_ListaItens->setCampos(campos);
}

QWidget* TfoMovFatura::montaItens()
{
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheet5"));
    auto* raiz = new QVBoxLayout(p);
    Table& i = dm_.TNotai;
    // The search panel: the order, the text, the look-up and the grid of
    // products; the row the grid stands on is the item's product.
    auto* topo = new QHBoxLayout;
    // The logic is told the index of the chosen entry. Entry 0 is treated as the order by product
    // code: abasDoItem writes a code in the search box only for that entry, and the look-up
    // returns to it.
    ComboBoxOrdem = new QComboBox(p);
    ComboBoxOrdem->setObjectName(QStringLiteral("ComboBoxOrdem"));
    ComboBoxOrdem->addItems(entradasOrdemPesquisa());
    EditPesq = new QLineEdit(p);
    EditPesq->setObjectName(QStringLiteral("EditPesq"));
    // The tab's letters: P is the weight button's only one, C the
    // registry's, so the look-up and the calculator take later ones.
    BtnConsultaProduto = botao(p, QStringLiteral("BtnConsultaProduto"), QStringLiteral("P&esquisar (F5)"));
    BtnConsultaProduto->setToolTip(QStringLiteral("Aciona a Pesquisa de Produtos"));
    auto* rotulo = new QLabel(QStringLiteral("Pesquisar Itens..."), p);
    rotulo->setBuddy(EditPesq);
    topo->addWidget(rotulo);
    topo->addWidget(ComboBoxOrdem);
    topo->addWidget(EditPesq, 1);
    topo->addWidget(BtnConsultaProduto);
    // The calculator is a program the installation names; none, no button.
    JvXPButton9 = botao(p, QStringLiteral("JvXPButton9"), QStringLiteral("C&alc"));
    JvXPButton9->setToolTip(QStringLiteral("Aciona Calculadora"));
    JvXPButton9->setEnabled(!qEnvironmentVariable("KRAV_CALCULADORA").trimmed().isEmpty());
    // The variable is read again at the click, although the button's state was set when the tab
    // was built.
    connect(JvXPButton9, &QPushButton::clicked, this, [] {
        const QString programa = qEnvironmentVariable("KRAV_CALCULADORA").trimmed();
        if (programa.isEmpty())
            return;
        QProcess p;
        PreparaProgramaExterno(p, programa, {});
        // startDetached leaves the calculator running on its own, so the local QProcess may go out
        // of scope right after. A false result means the program did not start, and the user is
        // told its name.
        if (!p.startDetached())
            dialogos().erro(QStringLiteral("Não foi possível iniciar a calculadora: ") + programa);
    });
    topo->addWidget(JvXPButton9);
    raiz->addLayout(topo);
    DbGrid_foMovFatura_ItensPesquisa = new GradeDados(p);
    DbGrid_foMovFatura_ItensPesquisa->setObjectName(QStringLiteral("DbGrid_foMovFatura_ItensPesquisa"));
    DbGrid_foMovFatura_ItensPesquisa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbGrid_foMovFatura_ItensPesquisa->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbGrid_foMovFatura_ItensPesquisa->setMaximumHeight(170);
    {
        const std::pair<const char*, const char*> colunas[] = {
            {"Cod_Reduz", "Codigo"}, {"NOME1", "Descrição"}, {"UNID_PAD", "Unidade"}, {"REFERENCIA", "Referencia"},
            {"RefFornec", "Ref. Fornecedor"}, {"CLAS_FISC", "NCM"}, {"LISTA1", "Lista 1"}};
        QStringList campos;
        // The product table opens later (and again on each order): the
        // grid keeps the titles itself.
        for (const auto& [campo, titulo] : colunas) {
            campos << QString::fromLatin1(campo);
            DbGrid_foMovFatura_ItensPesquisa->modelo().setTitulo(campos.last(), QString::fromUtf8(titulo));
        }
        DbGrid_foMovFatura_ItensPesquisa->setCampos(campos);
    }
    // Each keystroke seeks anywhere in the products: the grid starts again
    // at the product found, a screenful from it.
    DbGrid_foMovFatura_ItensPesquisa->modelo().setRecomecaNoAtual(true);
    DbGrid_foMovFatura_ItensPesquisa->modelo().setTamanhoPagina(LinhasGradePesquisaProduto);
    DbGrid_foMovFatura_ItensPesquisa->setDataSource(&dm_.TEstProma);
    raiz->addWidget(DbGrid_foMovFatura_ItensPesquisa);
    // Connected after the combo was filled on purpose: adding entries to an empty combo moves its
    // index from -1 to 0, which would have called the logic in the middle of building.
    connect(ComboBoxOrdem, &QComboBox::currentIndexChanged, this, [this](int i) { logica.ComboBoxOrdemChange(i); });
    // textEdited fires for the user's typing, not for setText. Code that fills the box therefore
    // starts no seek; BtnConsultaProdutoClick wants one and calls EditPesqChange itself.
    connect(EditPesq, &QLineEdit::textEdited, this, [this](const QString& t) { logica.EditPesqChange(t); });
    connect(EditPesq, &QLineEdit::editingFinished, this, [this] { logica.EditPesqExit(); });
    auto* f5 = new QAction(EditPesq);
    f5->setShortcut(Qt::Key_F5);
    // F5 works only while the search text has the focus; elsewhere on the tab the look-up needs
    // its button.
    f5->setShortcutContext(Qt::WidgetShortcut);
    EditPesq->addAction(f5);
    connect(f5, &QAction::triggered, this, [this] { BtnConsultaProdutoClick(); });
    connect(BtnConsultaProduto, &QPushButton::clicked, this, [this] { BtnConsultaProdutoClick(); });
    // The table belongs to the data module, not to this window, and the handler holds a pointer to
    // the window. aoFechar must clear it, or a later move of the cursor would call into a closed
    // window.
    dm_.TEstProma.AfterScroll = [this](DataSet&) { produtoMudou(); };
    // Qt reports focus changes of the whole application here, so focoMudou has to sort out those
    // that concern this window's search panel.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* a, QWidget* b) { focoMudou(a, b); });

    auto* g = new QGridLayout;
    // e is the address of the member pointer that the loop fills in, so the other methods can use
    // the box by its own name.
    struct Caixa {
        EditDados** e;
        const char* objeto;
        const char* campo;
        const char* rotulo;
    };
    const Caixa caixas[] = {
        {&Dbe_Itens_Desc, "Dbe_Itens_Desc", "DESCR_PROD", "Descrição"},
        {&Dbe_Itens_Quantidade, "Dbe_Itens_Quantidade", "QUANTIDADE", "Quantidade"},
        {&Dbe_Itens_Preco, "Dbe_Itens_Preco", "PRECO_UNIT", "Preço Unitário"},
        {&Dbe_Itens_UnidadePadrao, "Dbe_Itens_UnidadePadrao", "Unid_Pad", "Unidade"},
        {&Dbe_Itens_Comissao, "Dbe_Itens_Comissao", "Per_Comis1", "Comissão"},
        {&Dbe_Itens_Largura, "Dbe_Itens_Largura", "LARGURA", "Largura"},
        {&Dbe_Itens_Volumes, "Dbe_Itens_Volumes", "Qt_Volumes", "Volumes"},
        {&Dbe_Itens_Lote, "Dbe_Itens_Lote", "Lote", "Lote"},
        {&Dbe_Itens_Tamanho, "Dbe_Itens_Tamanho", "TAMANHO", "Tamanho"},
        {&Dbe_Itens_Quantidade2, "Dbe_Itens_Quantidade2", "Quantidade2", "Quantidade 2"},
        {&Dbe_Itens_Desconto, "Dbe_Itens_Desconto", "VLR_DESCIT", "Desconto"},
        {&Dbe_Itens_Deposito, "Dbe_Itens_Deposito", "Cod_Deposi", "Depósito"},
        {&Dbe_Itens_BaseIcms, "Dbe_Itens_BaseIcms", "BT_ICMS", "Base Icms"},
        {&Dbe_Itens_BaseIpi, "Dbe_Itens_BaseIpi", "BT_IPI", "Base Ipi"},
    };
    int k = 0;
    // Unlike montaPaineis, this creates each box without asking whether the field exists, and
    // other methods use these pointers untested. Adding such a test here would mean adding null
    // tests there.
    for (const Caixa& c : caixas) {
        *c.e = campo(p, i, QString::fromLatin1(c.campo), QString::fromLatin1(c.objeto));
        g->addWidget(new QLabel(QString::fromUtf8(c.rotulo), p), k / 3, (k % 3) * 2);
        g->addWidget(*c.e, k / 3, (k % 3) * 2 + 1);
        ++k;
    }
    ComboBox2 = new QComboBox(p);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The combo takes the cell after the boxes: with fourteen of them k is 14, so the label goes
    // to row 4, column 4 and the combo to column 5.
    g->addWidget(new QLabel(QStringLiteral("Lista de Preço"), p), k / 3, (k % 3) * 2);
    g->addWidget(ComboBox2, k / 3, (k % 3) * 2 + 1);
    raiz->addLayout(g);
    raiz->addStretch();
    auto* botoes = new QHBoxLayout;
    ItensBotaoOK = botao(p, QStringLiteral("ItensBotaoOK"), QStringLiteral("&Gravar"));
    ItensBotaoCancelar = botao(p, QStringLiteral("ItensBotaoCancelar"), QStringLiteral("Ca&ncelar"));
    botoes->addStretch();
    botoes->addWidget(ItensBotaoOK);
    botoes->addWidget(ItensBotaoCancelar);
    raiz->addLayout(botoes);
    // Leaving a value of the item: its handler, which values the item again.
    const std::pair<EditDados*, std::function<void()>> saidas[] = {
        {Dbe_Itens_Preco, [this] { logica.Dbe_Itens_PrecoExit(); }},
        {Dbe_Itens_Quantidade, [this] { logica.Dbe_Itens_QuantidadeExit(); }},
        {Dbe_Itens_Desconto, [this] { logica.Dbe_Itens_QuantidadeExit(); }},
        {Dbe_Itens_Comissao, [this] { logica.Dbe_Itens_QuantidadeExit(); }},
        {Dbe_Itens_Quantidade2, [this] { logica.Dbe_Itens_Quantidade2Exit(); }},
        {Dbe_Itens_Volumes, [this] { logica.Dbe_Itens_VolumesExit(); }},
    };
    // Discount and commission share the quantity's handler, so a change in either goes through the
    // same calculation as a new quantity.
    for (const auto& [e, saida] : saidas)
        aoSair(e, [this, saida] {
            Table& i = dm_.TNotai;
            // Focus also passes through these boxes while the item is merely shown, or before it
            // has a product (Cod_Reduz 0). There is nothing to value then, so the handler is not
            // called.
            if ((i.State() != dsInsert && i.State() != dsEdit) || i[QStringLiteral("Cod_Reduz")].AsInteger() == 0)
                return;
            saida();
        });
    // activated is sent when the user picks an entry, not when code changes the index.
    // precosDoItem can therefore refill the combo without a price being applied.
    connect(ComboBox2, &QComboBox::activated, this, [this](int i) { logica.ComboBox2Change(i); });
    connect(ItensBotaoOK, &QPushButton::clicked, this, [this] { gravaItem(); });
    connect(ItensBotaoCancelar, &QPushButton::clicked, this, [this] { logica.ItensBotaoCancelarClick(); });
    return p;
}

QWidget* TfoMovFatura::montaBeneficiamento()
{
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheet6"));
    auto* raiz = new QVBoxLayout(p);
    beneficiamento = new PainelRetornoBeneficiamento(logica, p);
    raiz->addWidget(beneficiamento, 1);
    return p;
}

QWidget* TfoMovFatura::montaObservacoes()
{
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("TabSheet7"));
    auto* raiz = new QVBoxLayout(p);
    // Created ahead of its place in the layout because the observations panel takes the button in
    // its constructor.
    btObsGravarNota = botao(p, QStringLiteral("btObsGravarNota"), QStringLiteral("&Gravar Nota"));
    observacoes = new PainelObservacoesNota(dm_, btObsGravarNota, p);
    raiz->addWidget(observacoes, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btObsGravarNota);
    raiz->addLayout(botoes);
    connect(btObsGravarNota, &QPushButton::clicked, this, [this] {
        ativaAba(kEscrita);
        gravaNota();
    });
    return p;
}

// ---- handlers -------------------------------------------------------------------------------------

void TfoMovFatura::confirmaEdicoes(QWidget* pagina)
{
    // A button pressed by its Alt letter does not take the focus, so the box being typed in may
    // never have been left and its text may not be in the table yet. Untouched boxes are skipped
    // and their fields are not written again.
    for (EditDados* e : pagina->findChildren<EditDados*>())
        if (e->isModified())
            e->confirmaTexto();
}

// The header's values are spread over three tabs, and a box on any of them may hold pending text.
// All three are confirmed before the logic starts its save, which works from the tables.
void TfoMovFatura::gravaNota()
{
    for (const QString& a : {kCabecalho, kEscrita, kObservacoes})
        confirmaEdicoes(aba(a));
    logica.CabecalhoBotaoGravarClick();
}

// The same two steps for one item: pending text into TNotai first, then the logic's own save of
// the item.
void TfoMovFatura::gravaItem()
{
    confirmaEdicoes(aba(kItens));
    logica.ItensBotaoOKClick();
}

// The grid's inner widgets count as part of the panel, hence the ancestor test. A null widget
// gives false. The callers are handlers wired in montaItens, so the panel's pointers are set by
// then.
bool TfoMovFatura::noPainelPesquisa(QWidget* w) const
{
    return w && (w == EditPesq || w == ComboBoxOrdem || w == BtnConsultaProduto || w == DbGrid_foMovFatura_ItensPesquisa ||
                 DbGrid_foMovFatura_ItensPesquisa->isAncestorOf(w));
}

// Returning true means Enter has been dealt with here; false leaves it to the frame's usual
// handling.
bool TfoMovFatura::enterProprio(QWidget* w)
{
    // Enter on the search grid moves on to the item's values, as Enter on
    // the search text does (a grid keeps Enter elsewhere). An item without
    // a product takes the grid's row first; with none to take, the focus
    // stays in the panel rather than walk on to a save that must refuse.
    GradeDados* g = DbGrid_foMovFatura_ItensPesquisa;
    // The grid does not exist until the document tabs are built.
    if (!g)
        return false;
    // When the logic accepts the product the result is false and the frame moves the focus on;
    // when it does not, the result is true and the focus stays in the search text.
    if (w == EditPesq)
        return !logica.EnterPesquisaProduto();
    if (w != g && !g->isAncestorOf(w))
        return false;
    if (!logica.EnterPesquisaProduto())
        return true;
    // The focus chain is a ring, so returning to the grid ends the search. The first control taken
    // lies outside the grid, in this window, is visible and enabled, accepts Tab and is not marked
    // enterPassa. If none fits, the focus stays where it is.
    for (QWidget* c = g->nextInFocusChain(); c && c != g; c = c->nextInFocusChain())
        if (!g->isAncestorOf(c) && c->window() == this && c->isVisible() && c->isEnabled() &&
            (c->focusPolicy() & Qt::TabFocus) && !c->property("enterPassa").toBool()) {
            c->setFocus(Qt::TabFocusReason);
            break;
        }
    return true;
}

void TfoMovFatura::produtoMudou()
{
    // Only the user's moves in the panel choose the product: the item save
    // and the order picker move the table themselves.
    if (noPainelPesquisa(QApplication::focusWidget()))
        logica.DBEditCodReduzChange();
}

// agora is null when the focus goes to another program, and that does not count as leaving either.
// isAncestorOf is false for widgets of another window, even a dialog whose parent is this one.
void TfoMovFatura::focoMudou(QWidget* antes, QWidget* agora)
{
    // The user leaves the panel for another control of the window: a
    // dialog over it (the look-up, a message) is no leaving, or the price
    // would be the one of the row the look-up opened on.
    if (noPainelPesquisa(antes) && agora && !noPainelPesquisa(agora) && isAncestorOf(antes) && isAncestorOf(agora))
        logica.PTopPesquisaItensExit();
}

void TfoMovFatura::BtnConsultaProdutoClick()
{
    // The look-up hands back a product code, so the search must be in code order before the text
    // is set. This happens even if the user then picks nothing.
    ComboBoxOrdem->setCurrentIndex(0);
    // An empty result means no product was picked; the search text and the item stay as they were.
    if (const auto codigo = logica.BtnConsultaProdutoClick()) {
        EditPesq->setText(*codigo);
        EditPesq->setFocus();
        // setText sends no textEdited, so the seek that typing would have caused is asked for
        // here.
        logica.EditPesqChange(*codigo);
        // The product picked enters the item even when the focus has not
        // come back to the panel yet (the table's move did not do it).
        if (!noPainelPesquisa(QApplication::focusWidget()))
            logica.DBEditCodReduzChange();
    }
}

// Shows a price-list entry without it counting as a choice by the user. An index of -1 leaves the
// combo with nothing selected.
void TfoMovFatura::escolhePrecoItem(int entrada)
{
    montaDocumento();
    QSignalBlocker b(ComboBox2);
    ComboBox2->setCurrentIndex(entrada);
}

void TfoMovFatura::focaCampoItem(const QString& campo)
{
    montaDocumento();
    // Two names are known here; another name gives null and is ignored. The same goes for a
    // control on a tab that is not in front, since a hidden box could not usefully hold the focus.
    QWidget* w = campo == QLatin1String("EditPesq")     ? static_cast<QWidget*>(EditPesq)
                 : campo == QLatin1String("PRECO_UNIT") ? static_cast<QWidget*>(Dbe_Itens_Preco)
                                                        : nullptr;
    if (w && w->isVisible())
        w->setFocus();
}

// ---- TelaMovFatura ----------------------------------------------------------------------------------

void TfoMovFatura::habilitaItensLista(bool sim)
{
    montaDocumento();
    ListaBotaoIncluir->setEnabled(sim);
    ListaBotaoPedido->setEnabled(sim);
}

void TfoMovFatura::habilitaLista(bool sim)
{
    // Refresh, list, help and the filter panel are not in this group and keep their state.
    for (QWidget* w : std::initializer_list<QWidget*>{lista->DbGrid_foMovFatura, BotaoIncluir, BotaoAlterar, BotaoExcluir,
                                                      BotaoImprimir, BotaoFechar, BotaoConsultar})
        w->setEnabled(sim);
}

void TfoMovFatura::listaPorOrdem(const QString& ordem)
{
    // Receives what the order change altered; nothing here needs it. The widgets are brought into
    // line by ordemSincronizada, which must follow because it reads the new order from the logic.
    ListaNotasLogica::Mudanca m;
    lista->logica().mudaOrdem(ordem, {}, m);
    ordemSincronizada();
    limpaFiltrosClick();
}

void TfoMovFatura::mostraPainelCstNf(bool sim)
{
    montaDocumento();
    PCab_CstNF->setVisible(sim);
}

// Opens the note's tabs on the header. The tabs are built first, then the data is opened, and only
// then are they shown, with the cursor in the nature box if the table has that field. semItens
// leaves the item list out.
void TfoMovFatura::abasDoDocumento(bool semItens)
{
    montaDocumento();
    janela.abreDadosDoDocumento();
    QStringList abas{kCabecalho, kEscrita, kObservacoes};
    if (!semItens)
        abas << kListaItens;
    mostraAbas(abas, kCabecalho);
    if (EditDados* e = cabecalho.value(QStringLiteral("Nat_Oper")))
        e->setFocus();
    // Lets the window paint before the logic continues. Other pending events, clicks and keys
    // included, are handled here too, so callers should expect the state to have moved when this
    // returns.
    QApplication::processEvents();
}

void TfoMovFatura::habilitaVendedor(bool sim)
{
    montaDocumento();
    if (DblVendedorNf)
        DblVendedorNf->setEnabled(sim);
}

void TfoMovFatura::mostraVendedor(int)
{
    montaDocumento();
    carregaVendedores();
}

void TfoMovFatura::limpaTotais()
{
    montaDocumento();
    edValorNota->clear();
    edQtdNota->clear();
}

// Reading must not force the tabs to be built: before that there is no description on screen, and
// an empty text is the answer. The methods that write do build them.
QString TfoMovFatura::descricaoItem() { return documentoMontado_ ? Dbe_Itens_Desc->text() : QString(); }

void TfoMovFatura::mostraDescricaoItem(const QString& t)
{
    montaDocumento();
    Dbe_Itens_Desc->setText(t);
}

QString TfoMovFatura::unidadeItem() { return documentoMontado_ ? Dbe_Itens_UnidadePadrao->text() : QString(); }

void TfoMovFatura::mostraUnidadeItem(const QString& t)
{
    montaDocumento();
    Dbe_Itens_UnidadePadrao->setText(t);
}

void TfoMovFatura::focaQuantidadeItem()
{
    montaDocumento();
    Dbe_Itens_Quantidade->setFocus();
}

// Opens the item tabs and brings the search panel into line with the item's product. The order of
// the steps matters: tabs, search order, text, product row, focus.
void TfoMovFatura::abasDoItem(bool beneficiamento)
{
    montaDocumento();
    mostraAbas({kItens, kBeneficiamento}, beneficiamento ? kBeneficiamento : kItens);
    Table& i = dm_.TNotai;
    // 0 stands for no product, whether the items are closed or the item has none yet.
    const int codigo = i.Active() ? int(i[QStringLiteral("Cod_Reduz")].AsInteger()) : 0;
    // Applied before the Locate below because choosing an order may open the product table again,
    // which would lose the row.
    logica.ComboBoxOrdemChange(ComboBoxOrdem->currentIndex());
    // The code is shown only when the search runs by code: product 125 under entry 0 gives "125";
    // under another entry, or with no product, the box is left empty.
    EditPesq->setText(codigo && ComboBoxOrdem->currentIndex() == 0 ? QString::number(codigo) : QString());
    if (codigo)
        dm_.TEstProma.Locate(QStringLiteral("Filial;Cod_Reduz"), {contexto().FilialAtual, codigo});
    // The focus enters the panel after the Locate. Moves of the product table made while the focus
    // is in the panel are taken by produtoMudou as the user's choice.
    if (!beneficiamento) {
        EditPesq->setFocus();
        EditPesq->selectAll();
    }
}

void TfoMovFatura::abasDaListaItens()
{
    montaDocumento();
    mostraAbas({kCabecalho, kEscrita, kListaItens, kObservacoes}, kListaItens);
}

void TfoMovFatura::habilitaBasesItem(bool sim)
{
    montaDocumento();
    Dbe_Itens_BaseIcms->setEnabled(sim);
    Dbe_Itens_BaseIpi->setEnabled(sim);
}

void TfoMovFatura::precosDoItem(const QStringList& entradas)
{
    montaDocumento();
    // Adding entries to an emptied combo selects the first one. escolhePrecoItem can then show
    // another; neither step applies a price.
    ComboBox2->clear();
    ComboBox2->addItems(entradas);
}

void TfoMovFatura::focaCancelarItem()
{
    montaDocumento();
    ItensBotaoCancelar->setFocus();
}

void TfoMovFatura::mostraTotais(const QString& valor, const QString& quantidade)
{
    montaDocumento();
    edValorNota->setText(valor);
    edQtdNota->setText(quantidade);
}

void TfoMovFatura::aplicaOrdemItens(const OrdemTabulacao& ordem)
{
    // Before the tabs are built the order waits for them (montaDocumento).
    if (documentoMontado_)
        ordem.aplica(*aba(kItens));
}

void TfoMovFatura::bipe() { QApplication::beep(); }
void TfoMovFatura::fecha() { close(); }
void TfoMovFatura::mostraSoLista() { mostraAbas({kLista}, kLista); }

void TfoMovFatura::habilitaHistorico()
{
    montaDocumento();
    if (EditDados* e = cabecalho.value(QStringLiteral("Est_Hist")))
        e->setEnabled(true);
}

void TfoMovFatura::habilitaHistoricoEstoque(bool sim)
{
    montaDocumento();
    if (EditDados* e = cabecalho.value(QStringLiteral("Est_Hist")))
        e->setEnabled(sim);
}

void TfoMovFatura::restauraPosicaoLista(const QString& ordem, const ChaveNota& k)
{
    ListaNotasLogica::Mudanca m;
    // The order comes first, since changing it may read the list again and lose the position set
    // by Locate.
    lista->logica().mudaOrdem(ordem, {}, m);
    ordemSincronizada();
    // Five fields are needed to single out a note. The result is not looked at, so a note that no
    // longer exists raises no message.
    dm_.TNotas.Locate(QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor;DT_ENTRADA"),
                      {k.Filial, k.Tipo_Nota, k.Num_Nota, k.Cod_Clifor, k.Dt_Entrada});
}

// ---- frame hooks -------------------------------------------------------------------------------------

bool TfoMovFatura::podeFechar() { return janela.FormClose(); }

// The tables belong to the data module and can outlive this window. Detaching the grids and
// clearing AfterScroll keeps them from reaching widgets that are on their way out.
void TfoMovFatura::aoFechar()
{
    lista->DbGrid_foMovFatura->setDataSource(nullptr);
    // Before the document is built there are no item grids and no event to undo, and their
    // pointers must not be used.
    if (!documentoMontado_)
        return;
    DbGrid_foMovFatura_ListaItens->setDataSource(nullptr);
    DbGrid_foMovFatura_ItensPesquisa->setDataSource(nullptr);
    dm_.TEstProma.AfterScroll = nullptr;
}

void TfoMovFatura::showEvent(QShowEvent* e)
{
    JanelaDocumento::showEvent(e);
    // Qt sends this event every time the window is shown again; what follows belongs to the first
    // time only.
    if (mostrada_)
        return;
    mostrada_ = true;
    // The opening's audit row once the window is up.
    QTimer::singleShot(0, this, [this] { janela.gravaAcesso(); });
    // "Anular / Cancelar" enabled; the note's CSOSN or CST list.
    if (auto* anular = findChild<QPushButton*>(QStringLiteral("btnAnularCancelarNfe")))
        anular->setEnabled(bool(acoesNfeFatura().AnularCancelar));
    if (documentoMontado_)
        mostraCstDaNota();
    lista->EdNota->setFocus();
}

// Sets the state of the given tab's panels both ways, so a panel frozen earlier is released when
// its block no longer applies.
void TfoMovFatura::bloqueiaPaineis(const QString& aba)
{
    const QStringList bloqueados = janela.paineisBloqueados(aba);
    for (const PainelBloqueavel& p : paineisBloqueaveis())
        if (aba == QLatin1String(p.aba))
            if (QGroupBox* g = paineis.value(QString::fromLatin1(p.painel)))
                g->setEnabled(!bloqueados.contains(g->objectName()));
}

// Brings a tab up to date when it comes to the front: tables it needs are opened, rights applied
// and totals refreshed. A title without a branch here needs no such step.
void TfoMovFatura::aoMostrarAba(const QString& titulo)
{
    const int fat = contexto().FatModNf;
    if (titulo == kLista) {
        janela.listaMostrada();
    } else if (titulo == kCabecalho) {
        ChkAPrazo->setVisible(JanelaFaturaLogica::mostraVendaAPrazo(fat));
        carregaVendedores();
        bloqueiaPaineis(titulo);
        // Opened only when closed, so coming back to the tab does not disturb a record being
        // edited.
        if (!dm_.TNotas_3.Active())
            dm_.TNotas_3.Open();
    } else if (titulo == kObservacoes) {
        observacoes->mostrada();
    } else if (titulo == kBeneficiamento) {
        beneficiamento->mostrada();
    } else if (titulo == kEscrita) {
        bloqueiaPaineis(titulo);
        if (!dm_.TNotas_3.Active())
            dm_.TNotas_3.Open();
    } else if (titulo == kListaItens) {
        if (!dm_.TNotai.Active())
            dm_.TNotai.Open();
        // The titles need the open table's fields, so they are set on the first showing. The saved
        // columns are restored after setCampos, not before, so that resetting the fields cannot
        // undo them. The flag keeps later visits from discarding column changes made since.
        if (!titulosItens_) {
            titulosItens_ = true;
            colunasItens();
            RestauraColunasGrid(*DbGrid_foMovFatura_ListaItens);
        }
        Table& h = dm_.THistEst;
        if (!h.Active())
            h.Open();
        // Puts the stock history on the note's own code before the list's state and totals are
        // worked out below.
        h.FindKey({dm_.TNotas[QStringLiteral("Est_Hist")].Value()});
        const EstadoListaItens e = janela.listaItensMostrada();
        ListaBotaoIncluir->setEnabled(e.incluir);
        ListaBotaoAlterar->setEnabled(e.alterar);
        logica.MostraTotaisNota();
        // A hidden or disabled button cannot take the focus, so the grid takes it and the keyboard
        // still has somewhere to work.
        if (ListaBotaoIncluir->isVisible() && ListaBotaoIncluir->isEnabled())
            ListaBotaoIncluir->setFocus();
        else
            DbGrid_foMovFatura_ListaItens->setFocus();
    } else if (titulo == kItens) {
        if (JanelaFaturaLogica::itensPorCodigo(fat))
            TrocaIndiceTabela(dm_.TEstProma, QString());
    }
}

// ---- registration ----------------------------------------------------------------------------------

void registraTelaMovFatura()
{
    // The window is created each time the factory runs, on the shared data module. DMMovPed() is
    // called at that point and not at registration.
    formularios().registra(QStringLiteral("TfoMovFatura"), [] { return new TfoMovFatura(DMMovPed()); });
}

} // namespace krav
