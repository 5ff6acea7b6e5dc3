/*
 * Runs the order screen as one window of tabs: list, header, items, item editor, observations and
 * production. The tabs are built and wired here, while the decisions go to logica, regras,
 * editores, observacoes, barra and despacho, which answer through the screen methods near the end.
 * All of them share the data module's datasets and logica.AcaoPedido, where "C" means consulting,
 * "A" altering and empty no open order. A list command opens the header, abasDoPedido fills the
 * tabs from it, and mostraItens, mostraEditorItem and mostraLista move between them. The
 * constructor must build every tab before it applies tab orders and calls formShow.
 */
#include "orders/TfoMovPedidos.h"
#include "orders/edicao_cursor.h"
#include "orders/consultas_pedido.h"
#include "orders/item_orcamento_pedido.h"
#include "orders/janelas_item_pedido.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include <QDialog>
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "orders/impressao_pedido.h"
#include "orders/inclusao_pedido.h"
#include "orders/despacho_impressao_pedido.h"
#include "orders/faturamento_pedido.h"
#include "orders/comandos_pedido.h"
#include "orders/componentes_ordem_tela.h"
#include "services/copia.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "data/sessao.h"
#include "orders/dialogos_item_pedido.h"
#include "orders/exportacao_texto_pedido.h"
#include "orders/ordem_producao_pedido.h"
#include "orders/saldo_devedor_cliente.h"
#include "invoicing/inclusao/TfoEscolheNota.h"
#include "print/relatorio_padronizado.h"
#include "orders/TfoIncluirPedido.h"
#include "orders/instalacoes_pedidos.h"
#include "orders/preco_item_pedido.h"
#include "print/layouts.h"
#include "products/busca_produto.h"
#include "services/registro.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"
#include "ui/menu_teclado.h"
#include "ui/titulos_amarelos.h"
#include "ui/TfoConfigOrdemCampos.h"
#include "registries/nome_clifor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

namespace {

// The titles are also the keys of the tabs: aba, mostraAbas and aoMostrarAba work with these
// constants, so a tab is renamed here and nowhere else.
const QString kLista = QStringLiteral("Lista");
const QString kPedido = QStringLiteral("Pedido");
const QString kItens = QStringLiteral("Itens");
const QString kEditor = QStringLiteral("Manutenção dos itens");
const QString kObservacoes = QStringLiteral("Observações");
const QString kProducao = QStringLiteral("Produção");

// The object name matters beyond styling: findChild looks controls up by it, as focaCaixa and
// habilitaCaixa do.
QPushButton* botao(QWidget* pai, const char* nome, const QString& legenda)
{
    auto* b = new QPushButton(legenda, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(true); // Enter on the focused button presses it
    return b;
}

// A row of buttons at the right of `raiz`.
struct BotaoLinha {
    // Address of the screen's own pointer, filled in by linhaDeBotoes once the button exists.
    QPushButton** destino;
    const char* nome;
    QString legenda;
};
// The stretch comes first and pushes the buttons to the right; they appear from left to right in
// the order given. Pointers named in the list are unset until this has run, so connections have to
// follow the call.
void linhaDeBotoes(QWidget* p, QBoxLayout* raiz, std::initializer_list<BotaoLinha> botoes)
{
    auto* linha = new QHBoxLayout;
    linha->addStretch();
    for (const BotaoLinha& b : botoes) {
        *b.destino = botao(p, b.nome, b.legenda);
        linha->addWidget(*b.destino);
    }
    raiz->addLayout(linha);
}

using pedidos::emEdicao;

// The list grid's titles, in the grid's column order.
const char* const kTitulosLista[] = {"Filial",     "Sistema",    "Pedido",       "Cliente",      "Nome Cliente", "Cfop",
                                     "Dt Emissão", "Dt Entrega", "Cod Vendedor", "Ped. Cliente", "Cnpj"};

} // namespace

// The helpers are created before the tabs, because montaLista already stores a callback in barra.
// The tabs come before the tab orders, the notice timer and formShow, which all use their
// controls.
TfoMovPedidos::TfoMovPedidos(TDMMovPed& dm, QWidget* pai)
    : JanelaDocumento(QStringLiteral("foMovPedidos"), pai), dm_(dm), logica(*this, dm)
{
    const Contexto& c = contexto();
    setWindowTitle(QStringLiteral("Manutenção de Pedidos"));
    Legenda->setText(QStringLiteral("Manutenção de Pedidos"));
    registraTabelasMovPed();
    // Read before formShow, which decides from these parameters whether the list is loaded on
    // opening.
    parametros = LeParametrosTelaPedidos(dm.TPdcps.banco(), c.FilialAtual);
    barra = std::make_unique<BarraPedidos>(logica, *this, dm);
    despacho = std::make_unique<DespachoImpressaoPedido>(logica, dm);
    // Gives false when the form is not registered or is not a dialog, which the caller cannot tell
    // from a cancelled one. The unique_ptr keeps ownership even after setParent, so the dialog is
    // destroyed on leaving, ahead of its parent.
    despacho->dialogoCompra = [this](const DialogoOrdemCompra& d) {
        // The purchase-order dialogs of the print area, once registered.
        std::unique_ptr<QObject> o(formularios().registrado(d.classe) ? formularios().cria(d.classe) : nullptr);
        auto* dialogo = qobject_cast<QDialog*>(o.get());
        if (!dialogo)
            return false;
        // The flags are passed on because setParent with the parent alone would reset them and
        // turn the dialog into an embedded child widget.
        dialogo->setParent(this, dialogo->windowFlags());
        dialogo->setWindowTitle(d.titulo);
        dialogo->setProperty("Emissao", d.emissao);
        // First and last order are the same number, so a dialog made for a range handles just this
        // one.
        dialogo->setProperty("PedidoInicial", d.pedido);
        dialogo->setProperty("PedidoFinal", d.pedido);
        dialogo->setProperty("Ordem", d.ordem);
        dialogo->setProperty("ModoTexto", d.modoTexto);
        dialogo->setProperty("Linhas", d.linhas);
        dialogo->setProperty("Modelo", d.modelo);
        dialogo->setProperty("Tag", d.tag);
        return dialogos().executa(*dialogo) == QDialog::Accepted;
    };
    // An unregistered class, or one that is not a widget, is ignored. The tag is set before
    // showing, so the form can read it when it appears.
    despacho->abreFormulario = [this](const QString& classe, bool modal, int tag) {
        if (!formularios().registrado(classe))
            return;
        auto* w = qobject_cast<QWidget*>(formularios().cria(classe));
        if (!w)
            return;
        w->setProperty("Tag", tag);
        // A modal dialog is finished when executa returns and is deleted at once. Anything else,
        // even with modal set, is shown without waiting and deletes itself on closing.
        if (auto* d = qobject_cast<QDialog*>(w); d && modal) {
            dialogos().executa(*d);
            delete d;
        } else {
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
        }
    };
    // This hook lives outside the screen and captures it, so the destructor has to clear it again.
    impressoesPedido().despacho = [this] { despacho->ImprimePedido(false); };
    producao = std::make_unique<OrdemProducaoPedido>(logica, dm);
    producao->instala();
    producao->dialogosComponentes = DialogosComponentesTela(this);
    InstalaDialogosItemPedido(logica, regras, dm);
    InstalaItemOrcamento(logica, dm);
    // The balance is brought up to date first and shown afterwards, under a title such as "12 -
    // Nome".
    barra->saldoDevedorCliente = [this](int cliente) {
        Banco& b = dm_.TPdcps.banco();
        const SaldoDevedorCliente s =
            AtualizaSaldoDevedorCliente(b, contexto().FilialAtual, contexto().SistemaPedido, cliente, QDate::currentDate());
        const QString nome = NomeClifor(b, contexto().FilialAtual, cliente).trimmed();
        MostraSaldoDevedorCliente(this, s, QStringLiteral("%1 - %2").arg(cliente).arg(nome));
    };
    // The dialog's pair is number first, client second, and is handed on in that order; a
    // cancelled dialog stays an empty optional.
    barra->dialogoInclusao = [this](int numero, const QString& titulo) -> std::optional<EscolhaInclusaoPedido> {
        const auto escolha = EscolheClientePedido(dm_, numero, titulo, this);
        if (!escolha)
            return std::nullopt;
        return EscolhaInclusaoPedido{escolha->first, escolha->second};
    };
    // The dialog is opened only when its row could be prepared, because its OK writes into that
    // row.
    barra->dadosConsumidor = [this] {
        TfoDadosCons d(dm_, this);
        if (d.prepara())
            dialogos().executa(d);
    };

    // titulo refers to one of the constants above, which outlive this local table. monta is the
    // member function that fills the page, null for a page without one.
    struct Pagina {
        const QString& titulo;
        void (TfoMovPedidos::*monta)(QWidget*);
    };
    // The order here is the order of the tabs.
    const Pagina paginas[] = {{kLista, &TfoMovPedidos::montaLista},   {kPedido, &TfoMovPedidos::montaCabecalho},
                              {kItens, &TfoMovPedidos::montaItens},   {kEditor, &TfoMovPedidos::montaEditor},
                              {kObservacoes, &TfoMovPedidos::montaObservacoes}, {kProducao, nullptr}};
    // Each page is added as a tab before it is filled. Handlers in an earlier tab may use controls
    // of a later one, such as busca, since they run long after this loop.
    for (const Pagina& p : paginas) {
        auto* w = new QWidget(this);
        adicionaAba(w, p.titulo);
        if (p.monta)
            (this->*p.monta)(w);
    }
    auto* prod = new QVBoxLayout(aba(kProducao));
    prod->addWidget(new QLabel(QStringLiteral("Produção por item: quantidade e data final."), aba(kProducao)));
    prod->addStretch();

    // the configured tab orders (the defaults until the station has its own)
    AplicaOrdemCamposItens();
    AplicaOrdemCamposCabecalho();
    // "Configurar Ordem dos Campos" of the header tab and of the item editor
    // (its product grid included)
    const auto configura = [this](QWidget* w, OrdemTabulacao TfoMovPedidos::*ordem, void (TfoMovPedidos::*aplica)()) {
        // One action serves both orders: the member pointers say which order is edited and which
        // method applies it. They are captured by value, because the action outlives this local
        // lambda.
        auto* a = new QAction(QStringLiteral("Configurar Ordem dos Campos"), w);
        connect(a, &QAction::triggered, this, [this, ordem, aplica] {
            if (ConfiguraOrdemTabulacao(this->*ordem, contexto().DiretorioIni, this))
                (this->*aplica)();
        });
        w->addAction(a);
        w->setContextMenuPolicy(Qt::ActionsContextMenu);
        menuDoPainelPeloTeclado(w);
    };
    configura(aba(kPedido), &TfoMovPedidos::ordemCabecalho, &TfoMovPedidos::AplicaOrdemCamposCabecalho);
    configura(aba(kEditor), &TfoMovPedidos::ordemItens, &TfoMovPedidos::AplicaOrdemCamposItens);
    configura(DbGridProdutos, &TfoMovPedidos::ordemItens, &TfoMovPedidos::AplicaOrdemCamposItens);
    // Read at the moment of the call, since the combo's texts can be replaced when the item editor
    // is shown.
    logica.textoListas = [this] { return ComboBox1->currentText(); };
    editores.pesquisaTransportadora = [this]() -> std::optional<int> {
        // the carriers on the shared one-pick list, searched by a part of the name
        PedidoEscolhaUnica p;
        p.tabela = QStringLiteral("Transpor");
        p.campoCodigo = QStringLiteral("TR_CODIGO");
        p.campoDescricao = QStringLiteral("TR_NOME");
        p.dono = this;
        // The look-up returns the code as text. A cancelled look-up, a text that is not a number
        // and a code of 0 or less all end as no carrier; " 15 " gives 15.
        const std::optional<QString> t = escolheUm(p);
        bool ok = false;
        const int codigo = t ? t->trimmed().toInt(&ok) : 0;
        if (!ok || codigo <= 0)
            return std::nullopt;
        return codigo;
    };
    // Must follow montaEditor, which creates lbAviso. Being single-shot, it hides the notice once
    // for each start.
    avisoTempo_ = new QTimer(this);
    avisoTempo_->setSingleShot(true);
    connect(avisoTempo_, &QTimer::timeout, lbAviso, &QLabel::hide);

    // the order print forms some installations keep while the screen lives
    for (const QString& f : FormulariosImpressaoPedido(c.FatModNf))
        if (formularios().registrado(f))
            if (auto* w = qobject_cast<QWidget*>(formularios().cria(f)))
                formulariosImpressao_ << w;

    // The design size first: the stored placement, restored after it, wins.
    resize(1340, 700);
    guardaPosicao();
    // Until now tab changes and focus events were ignored while the controls were being built. It
    // has to be set before formShow, whose mostraAbas relies on aoMostrarAba doing its work.
    pronta_ = true;
    formShow();
}

TfoMovPedidos::~TfoMovPedidos()
{
    // its rules hold the item dataset, which goes before the children
    delete janelaItemOrcamento_;
    // The hook captured this screen, and a print request after its destruction would otherwise
    // call into it.
    impressoesPedido().despacho = nullptr;
}

// ---- building the tabs ------------------------------------------------------------------------

void TfoMovPedidos::montaLista(QWidget* p)
{
    auto* raiz = new QVBoxLayout(p);
    auto* filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("Situação"), p));
    cbSituacaoFiltro = new QComboBox(p);
    cbSituacaoFiltro->setObjectName(QStringLiteral("cbSituacaoFiltro"));
    // carregaLista passes the chosen text itself as the filter's situation, so these words are
    // values and not just captions.
    cbSituacaoFiltro->addItems({QString(), QStringLiteral("Todas"), QStringLiteral("Cancelado"), QStringLiteral("Nao Impresso"),
                                QStringLiteral("Impresso"), QStringLiteral("Em Aberto"), QStringLiteral("Atendido"),
                                QStringLiteral("Produzido"), QStringLiteral("Não Liberado")});
    filtro->addWidget(cbSituacaoFiltro);
    filtro->addWidget(new QLabel(QStringLiteral("Clientes"), p));
    edClientesFiltro = new QLineEdit(p);
    edClientesFiltro->setObjectName(QStringLiteral("edClientesFiltro"));
    filtro->addWidget(edClientesFiltro);
    filtro->addWidget(new QLabel(QStringLiteral("Vendedores"), p));
    edVendedoresFiltro = new QLineEdit(p);
    edVendedoresFiltro->setObjectName(QStringLiteral("edVendedoresFiltro"));
    filtro->addWidget(edVendedoresFiltro);
    btnFiltrar = botao(p, "btnFiltrar", QStringLiteral("  Fi&ltrar"));
    filtro->addWidget(btnFiltrar);
    raiz->addLayout(filtro);

    // " + Mais opções de filtros...": the issue and delivery periods
    LblOpcoesFiltroExtra = botao(p, "LblOpcoesFiltroExtra", QStringLiteral(" + &Mais opções de filtros..."));
    LblOpcoesFiltroExtra->setFlat(true);
    auto* linhaExtra = new QHBoxLayout;
    linhaExtra->addWidget(LblOpcoesFiltroExtra);
    linhaExtra->addStretch();
    raiz->addLayout(linhaExtra);
    painelFiltroExtra = new QWidget(p);
    painelFiltroExtra->setObjectName(QStringLiteral("painelFiltroExtra"));
    auto* datas = new QHBoxLayout(painelFiltroExtra);
    const std::pair<QLineEdit**, const char*> caixasDatas[] = {
        {&edEmissaoDe, "Emissão de"}, {&edEmissaoAte, "até"}, {&edEntregaDe, "Entrega de"}, {&edEntregaAte, "até"}};
    // With this mask an empty box reads as "//", because blanks are left out of the text;
    // carregaLista relies on that to recognise a date not filled in.
    for (const auto& [caixa, rotulo] : caixasDatas) {
        datas->addWidget(new QLabel(QString::fromUtf8(rotulo), painelFiltroExtra));
        *caixa = new QLineEdit(painelFiltroExtra);
        (*caixa)->setInputMask(QStringLiteral("99/99/9999;_"));
        (*caixa)->setMaximumWidth(110);
        datas->addWidget(*caixa);
    }
    datas->addStretch();
    painelFiltroExtra->setMaximumHeight(100);
    painelFiltroExtra->hide();
    raiz->addWidget(painelFiltroExtra);
    // Showing the panel first is necessary, since a hidden box cannot take the focus.
    connect(LblOpcoesFiltroExtra, &QPushButton::clicked, this, [this] {
        painelFiltroExtra->show();
        edEmissaoDe->setFocus();
    });

    auto* pesquisa = new QHBoxLayout;
    lbPesquisa = new QLabel(QStringLiteral("Pesquisar por : Pedido"), p);
    edPesquisa = new QLineEdit(p);
    edPesquisa->setObjectName(QStringLiteral("edPesquisa"));
    pesquisa->addWidget(lbPesquisa);
    pesquisa->addWidget(edPesquisa, 1);
    raiz->addLayout(pesquisa);

    DbGrid_foMovPedidos = new GradeDados(p);
    DbGrid_foMovPedidos->setObjectName(QStringLiteral("DbGrid_foMovPedidos"));
    titulosLista = new TitulosAmarelos(DbGrid_foMovPedidos);
    DbGrid_foMovPedidos->setTitulos(titulosLista);
    DbGrid_foMovPedidos->setCampos(ColunasListaPedidos());
    // Fields and titles are matched by position: kTitulosLista has 11 entries, so a column added
    // to ColunasListaPedidos needs its title at the same place, or this loop reads past the array.
    for (int i = 0; i < ColunasListaPedidos().size(); ++i)
        DbGrid_foMovPedidos->modelo().setTitulo(ColunasListaPedidos()[i], QString::fromUtf8(kTitulosLista[i]));
    DbGrid_foMovPedidos->setDataSource(&dm_.QPdcps);
    // Column 2 is "Pedido", after Filial 0 and Sistema 1, and agrees with the label above the
    // grid.
    titulosLista->amarela = 2;
    raiz->addWidget(DbGrid_foMovPedidos, 1);
    registraGrade(DbGrid_foMovPedidos, [this](int coluna) {
        // A click on a title makes it the search field, painted yellow.
        if (coluna < 0 || coluna >= ColunasListaPedidos().size())
            return;
        // Set before carregaLista, which copies the field into the filter; the former search text
        // belongs to another field and is cleared afterwards.
        campoPesquisa_ = ColunasListaPedidos()[coluna];
        titulosLista->amarela = coluna;
        lbPesquisa->setText(QStringLiteral("Pesquisar por : ") + QString::fromUtf8(kTitulosLista[coluna]));
        titulosLista->viewport()->update();
        carregaLista();
        edPesquisa->clear();
        edPesquisa->setFocus();
    });
    auto* restaura = new QAction(QStringLiteral(">> Colunas do Grid - Restaurar Padrão"), DbGrid_foMovPedidos);
    connect(restaura, &QAction::triggered, this, [this] {
        restauraPadrao_ = true;
        ApagaColunasGrid(*DbGrid_foMovPedidos);
        dialogos().mostra(QStringLiteral("O padrão das colunas volta na próxima abertura da tela."));
    });
    DbGrid_foMovPedidos->addAction(restaura);
    auto* clona = new QAction(QStringLiteral("Clonar Pedido para Outra Empresa"), DbGrid_foMovPedidos);
    // Clones the order under the list's cursor. The key is copied out of the query first, so later
    // moves in the list do not affect which order is cloned.
    connect(clona, &QAction::triggered, this, [this] {
        Query& q = dm_.QPdcps;
        if (!q.Active() || q.IsEmpty())
            return;
        const Contexto& c = contexto();
        const ChavePedido k{int(q[QStringLiteral("Filial")].AsInteger()), q[QStringLiteral("Sistema")].AsString(),
                            int(q[QStringLiteral("Num_Pdcp")].AsInteger()), int(q[QStringLiteral("Cod_Clifor")].AsInteger())};
        // Companies allowed as targets, read from a comma-separated parameter. Empty and
        // non-numeric parts are skipped: "2, 5,,x" gives 2 and 5.
        QList<int> permitidas;
        for (const QString& t : LeParametroTexto(dm_.TPdcps.banco(), QString::number(c.FilialAtual),
                                                 QStringLiteral("EmpresasDispClonagemEntreEmp"))
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (bool ok = false; t.trimmed().toInt(&ok), ok)
                permitidas << t.trimmed().toInt();
        ServicosComandosPedido s = servicosComandos();
        s.temDireito = [](const QString& nome) { return TemPermissaoAtual(nome); };
        // The target is picked in the installation's database, not in the company's own one. A
        // cancelled look-up or a code that is not a number returns nothing.
        ClonaPedido(dm_.TPdcps.banco(), bancoInstalacao(), k, permitidas, s, [this](const QList<int>&) -> std::optional<int> {
            PedidoEscolhaUnica p;
            p.banco = &bancoInstalacao();
            p.tabela = QStringLiteral("Empresa");
            p.campoCodigo = QStringLiteral("Codigo");
            p.campoDescricao = QStringLiteral("Nome");
            p.dono = this;
            const std::optional<QString> e = escolheUm(p);
            bool ok = false;
            const int codigo = e ? e->trimmed().toInt(&ok) : 0;
            return ok ? std::optional<int>(codigo) : std::nullopt;
        });
        DbGrid_foMovPedidos->setFocus();
    });
    DbGrid_foMovPedidos->addAction(clona);
    DbGrid_foMovPedidos->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* botoes = new QHBoxLayout;
    lbContagem = new QLabel(p);
    botoes->addWidget(lbContagem, 1);
    btnIncluir = botao(p, "btnIncluir", QStringLiteral("&Incluir"));
    btnAlterar = botao(p, "btnAlterar", QStringLiteral("&Alterar"));
    btnConsultar = botao(p, "btnConsultar", QStringLiteral("C&onsultar"));
    btnExcluir = botao(p, "btnExcluir", QStringLiteral("&Excluir"));
    QPushButton* btnFaturar = botao(p, "BotaoFaturar", QStringLiteral("Fa&turar"));
    QPushButton* btnListar = botao(p, "BotaoListar", QStringLiteral("&Listar"));
    QPushButton* btnVisualizar = botao(p, "BotaoVisualizar", QStringLiteral("&Visualizar"));
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { despacho->ImprimePedido(true); });
    QPushButton* btnArquivo = botao(p, "btnArquivo", QStringLiteral("Ar&quivo"));
    // Works on the row under the cursor and does nothing on a closed or empty list. The button is
    // disabled while the export runs, so a second click cannot start another.
    connect(btnArquivo, &QPushButton::clicked, this, [this, btnArquivo] {
        Query& q = dm_.QPdcps;
        if (!q.Active() || q.IsEmpty())
            return;
        btnArquivo->setEnabled(false);
        const Contexto& c = contexto();
        const ChavePedido chave{c.FilialAtual, c.SistemaPedido, int(q[QStringLiteral("Num_Pdcp")].AsInteger()),
                                int(q[QStringLiteral("Cod_Clifor")].AsInteger())};
        // The list is read again when the export returns false.
        if (!ExportaPedidoTexto(dm_.TPdcps.banco(), chave, c.FatModNf, c.NomeFilialAtual))
            carregaLista();
        btnArquivo->setEnabled(true);
        DbGrid_foMovPedidos->setFocus();
    });
    btnFechar = botao(p, "btnFechar", QStringLiteral("&Fechar"));
    // The value of the order being deleted, shown from "Excluir" until the
    // button is left.
    auto* lbValorPedido = new QLabel(QStringLiteral("Valor Pedido"), p);
    auto* edValorPedido = new QLineEdit(p);
    edValorPedido->setObjectName(QStringLiteral("EdValorPedido"));
    edValorPedido->setReadOnly(true);
    edValorPedido->setFocusPolicy(Qt::NoFocus);
    edValorPedido->setAlignment(Qt::AlignRight);
    edValorPedido->setFixedWidth(110);
    lbValorPedido->hide();
    edValorPedido->hide();
    botoes->addWidget(lbValorPedido);
    botoes->addWidget(edValorPedido);
    // A value fills and shows the pair, an empty optional hides it. barra calls this during a
    // deletion, and the focus handler below calls it to hide the value.
    barra->mostraValorPedido = [lbValorPedido, edValorPedido](const std::optional<Moeda>& valor) {
        if (valor)
            edValorPedido->setText(Format(QStringLiteral("%11.2n"), {valor->paraDouble()}).trimmed());
        lbValorPedido->setVisible(valor.has_value());
        edValorPedido->setVisible(valor.has_value());
    };
    // The signal belongs to the whole application, so three things are checked: the button had the
    // focus, something else has it now, and that something is in this window. A null widget means
    // the application itself lost the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
        // a box or prompt of the deletion taking the focus is no leaving
        if (antes == btnExcluir && agora && agora->window() == this && barra->mostraValorPedido)
            barra->mostraValorPedido(std::nullopt);
    });
    for (QPushButton* b :
         {btnIncluir, btnAlterar, btnConsultar, btnExcluir, btnFaturar, btnVisualizar, btnListar, btnArquivo, btnFechar})
        botoes->addWidget(b);
    // Button and grid are disabled because the progress window processes events between steps,
    // which would let a second click or a row change through while invoicing runs.
    connect(btnFaturar, &QPushButton::clicked, this, [this, btnFaturar] {
        btnFaturar->setEnabled(false);
        DbGrid_foMovPedidos->setEnabled(false);
        FaturamentoPedido f(logica, *this, dm_);
        TfoFaturando& progresso = faturando();
        // The window is shown at the first step, so a run refused before that shows none. show has
        // to precede passo, because its showEvent resets the bars.
        f.progresso = [&progresso](int barra, int posicao, int maximo) {
            if (!progresso.isVisible())
                progresso.show();
            progresso.passo(barra, posicao, maximo);
        };
        f.fimProgresso = [&progresso] { progresso.hide(); };
        // Answers with the position chosen in the dialog's combo, or with nothing when the dialog
        // is not accepted.
        f.escolheNota = [this]() -> std::optional<int> {
            TfoEscolheNota d(this);
            if (dialogos().executa(d) != QDialog::Accepted)
                return std::nullopt;
            return d.ComboBox1->currentIndex();
        };
        f.BotaoFaturarClick();
        // Enabled again before setFocus, since a disabled grid would not accept the focus.
        DbGrid_foMovPedidos->setEnabled(true);
        btnFaturar->setEnabled(true);
        DbGrid_foMovPedidos->setFocus();
    });
    connect(btnListar, &QPushButton::clicked, this, [this, btnListar] {
        btnListar->setEnabled(false);
        // The printing is left to a callback because barra does not know the grid; it is stored
        // again at each click, before BotaoListarClick can ask for it.
        barra->imprimeLista = [this] {
            ImprimeRelatorioPadronizado(QStringLiteral("Relatório de pedidos/ordem de compra"), *DbGrid_foMovPedidos,
                                        objectName(), dm_.QPdcps);
        };
        barra->BotaoListarClick();
        btnListar->setEnabled(true);
    });
    raiz->addLayout(botoes);

    connect(btnFiltrar, &QPushButton::clicked, this, [this] { carregaLista(); });
    connect(edPesquisa, &QLineEdit::textEdited, this, [this](const QString& t) { pesquisaNaLista(t); });
    connect(btnIncluir, &QPushButton::clicked, this, [this] { incluiClick(); });
    // "A" opens the order for altering and "C" for consulting; abreClick chooses the command of
    // barra from it.
    connect(btnAlterar, &QPushButton::clicked, this, [this] { abreClick(QStringLiteral("A")); });
    connect(btnConsultar, &QPushButton::clicked, this, [this] { abreClick(QStringLiteral("C")); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] {
        btnExcluir->setEnabled(false);
        barra->BotaoExcluirClick();
        btnExcluir->setEnabled(true);
        // a refused deletion keeps the value shown until the button is left
        if (barra->ValorPedidoLista)
            btnExcluir->setFocus();
        else
            DbGrid_foMovPedidos->setFocus();
    });
    connect(btnFechar, &QPushButton::clicked, this, [this] {
        // Marks the order as saved so that podeFechar lets the window go.
        logica.PedidoGravado = true;
        close();
    });
}

void TfoMovPedidos::montaCabecalho(QWidget* p)
{
    auto* raiz = new QVBoxLayout(p);
    auto* grade = new QGridLayout;
    struct Caixa {
        const char* nome;
        const char* campo;
        const char* rotulo;
    };
    // The first name is the key in cabecalho and the one eventoCabecalho, habilitaCaixa and the
    // tab order go by. textoVendedor and others use value() without a null test, so a name changed
    // here must be changed there too. The second is the field of TPdcps, the third the label.
    const Caixa caixas[] = {
        {"Dbl_Vendedor", "Cod_Vend1", "Representante"},   {"DblBalconista", "Cod_Vend2", "Balconista"},
        {"DblTransportadora", "Tr_Codigo", "Transportadora"}, {"DbeDataEmissao", "DT_EMISSAO", "Emissao"},
        {"DbeHoraEmi", "HoraEmissao", "Hora Emissão"},     {"DblEndEntrega", "EndEntrega", "Endereço de Entrega"},
        {"DblMotorista", "COD_MOTORI", "Motorista"},       {"DbeDataEntregaInicial", "DT_INIENT", "Entrega Inicial"},
        {"DbeDataEntregaFinal", "DT_FIMENT", "Entrega Final"}, {"DbeAFC_OC", "ORDCOMPCLI", "A.F.C. / O.C."},
        {"DbeVolumes", "QT_VOLUME", "Volumes"},            {"DbeDespFinanc", "Desp_Financ", "% Desp.Financ"},
        {"DBLCBoxVenc", "Vct_Codigo", "Prazo"},            {"DblAtelier", "Cod_Atelier", "Atelier"},
        {"DbeObserv1", "OBSER1", "Observação 1"},          {"DbeObserv2", "OBSER2", "Observação 2"},
        {"DbeHoraEntrega", "HoraEntrega", "Hora Entrega"}, {"DbePedRepresentante", "DESEN_ORIG", "Ped.Repres."},
        {"DblBanco", "Cod_Banco", "Banco"},                {"DbeNatureza", "Nat_Oper", "Cfop"},
        {"DbeComplNatureza", "COMPLNATOP", "Compl."},      {"DblHistorico", "Est_Hist", "Historico"},
        {"DbeFrete", "Vlr_Frete", "Frete"},                {"DbeCifFob", "FRT_CIFFOB", "CIF/FOB (1/2)"},
        {"DbePesoBruto", "PESO_BRUT", "Peso Bruto"},       {"DbePesoLiquido", "PESO_LIQUI", "Peso Líquido"},
        {"DbeComissao1", "COMIS1", "Comissao 1"},          {"DbeComissao2", "COMIS2", "Comissao 2"},
        {"DbePrazo1", "PRZ_VENC1", "Dias 1"}, {"DbePrazo2", "PRZ_VENC2", "Dias 2"}, {"DbePrazo3", "PRZ_VENC3", "Dias 3"},
        {"DbePrazo4", "PRZ_VENC4", "Dias 4"}, {"DbePrazo5", "PRZ_VENC5", "Dias 5"}, {"DbePrazo6", "PRZ_VENC6", "Dias 6"},
        {"DbePrazo7", "PRZ_VENC7", "Dias 7"}, {"DbePrazo8", "PRZ_VENC8", "Dias 8"}, {"DbePrazo9", "PRZ_VENC9", "Dias 9"},
        {"DbePrazo10", "PRZ_VEN10", "Dias 10"},
    };
    int n = 0;
    // Four label and box pairs to a row. Box n goes to row n / 4, label in column (n % 4) * 2 and
    // box right of it: n = 6 is row 1, columns 4 and 5.
    for (const Caixa& cx : caixas) {
        auto* e = new EditDados(p);
        e->setObjectName(QString::fromLatin1(cx.nome));
        e->setDataSource(&dm_.TPdcps);
        e->setDataField(QString::fromLatin1(cx.campo));
        auto* r = new QLabel(QString::fromUtf8(cx.rotulo), p);
        r->setBuddy(e);
        // formShow finds the seller and counter labels by this "lb" prefix to change their texts.
        r->setObjectName(QStringLiteral("lb") + QString::fromLatin1(cx.nome));
        grade->addWidget(r, n / 4, (n % 4) * 2);
        grade->addWidget(e, n / 4, (n % 4) * 2 + 1);
        cabecalho.insert(e->objectName(), e);
        ++n;
    }
    // Goes on with the same counter: after 38 boxes the type lands in row 9, columns 4 and 5, and
    // the situation in columns 6 and 7.
    DblTipoPedido = new QComboBox(p);
    DblTipoPedido->setObjectName(QStringLiteral("DblTipoPedido"));
    grade->addWidget(new QLabel(QStringLiteral("Tipo"), p), n / 4, (n % 4) * 2);
    grade->addWidget(DblTipoPedido, n / 4, (n % 4) * 2 + 1);
    ++n;
    cbSituacao = new QComboBox(p);
    cbSituacao->setObjectName(QStringLiteral("cbSituacao"));
    // These texts run parallel to SituacoesCaixa, in which abasDoPedido looks up the position to
    // select.
    cbSituacao->addItems(TextosSituacaoCaixa());
    grade->addWidget(new QLabel(QStringLiteral("Situação"), p), n / 4, (n % 4) * 2);
    grade->addWidget(cbSituacao, n / 4, (n % 4) * 2 + 1);
    raiz->addLayout(grade);
    auto* extras = new QHBoxLayout;
    btnPesqTransportadora = botao(p, "btnPesqTransportadora", QStringLiteral("Pesquisar T&ransportadora"));
    btnLimpaBalconista = botao(p, "btnLimpaBalconista", QStringLiteral("Limpa Ba&lconista"));
    lbEnderecoEntrega = new QLabel(p);
    lbEnderecoEntrega->setObjectName(QStringLiteral("lbEnderecoEntrega"));
    auto* btnCancelaSaldo = botao(p, "JvXPButton2", QStringLiteral("Cancelar &Pedido"));
    extras->addWidget(btnPesqTransportadora);
    extras->addWidget(btnLimpaBalconista);
    extras->addWidget(btnCancelaSaldo);
    // Refused while consulting. After a cancellation that went through, the open items are read
    // again and the totals recalculated, since the stored rows may have changed.
    connect(btnCancelaSaldo, &QPushButton::clicked, this, [this, btnCancelaSaldo] {
        if (logica.AcaoPedido == QLatin1String("C"))
            return;
        btnCancelaSaldo->setEnabled(false);
        if (CancelaPedido(dm_.TPdcps.banco(), chaveAtual(), servicosComandos()) && dm_.TPdcpi.Active()) {
            dm_.TPdcpi.Refresh();
            logica.CalculaTotaisPedidoAtual();
        }
        btnCancelaSaldo->setEnabled(true);
    });
    extras->addWidget(lbEnderecoEntrega, 1);
    raiz->addLayout(extras);
    raiz->addStretch();

    linhaDeBotoes(p, raiz,
                  {{&btnItensPedido, "btnItensPedido", QStringLiteral("I&tens >>")},
                   {&btnGravarPedido, "btnGravarPedido", QStringLiteral("&Gravar")},
                   {&btnEncerrar, "btnEncerrar", QStringLiteral("E&ncerrar")},
                   {&btnCancelarPedido, "btnCancelarPedido", QStringLiteral("&Cancelar")}});

    // activated fires for a choice made by the user, so the selection set by abasDoPedido does not
    // run the type rules.
    connect(DblTipoPedido, &QComboBox::activated, this, [this](int) { editores.TipoChange(DblTipoPedido->currentText()); });
    connect(btnPesqTransportadora, &QPushButton::clicked, this, [this] {
        if (editores.TransportadoraClick())
            cabecalho.value(QStringLiteral("DblTransportadora"))->setFocus();
    });
    connect(btnLimpaBalconista, &QPushButton::clicked, this, [this] { editores.LimpaBalconista(); });
    // Records that the user touched the combo. Without this mark situacaoEscolhida reports -1, so
    // the situation loaded with the order is not mistaken for a choice.
    connect(cbSituacao, &QComboBox::activated, this, [this](int) { cbSituacao->setProperty("escolhida", true); });
    // "Gravar" and "Encerrar" run the same saving.
    connect(btnGravarPedido, &QPushButton::clicked, this, [this] { gravaPedidoClick(); });
    connect(btnEncerrar, &QPushButton::clicked, this, [this] { gravaPedidoClick(); });
    connect(btnCancelarPedido, &QPushButton::clicked, this, [this] {
        if (logica.btnCancelarPedidoClick())
            DbGrid_foMovPedidos->setFocus();
    });
    connect(btnItensPedido, &QPushButton::clicked, this, [this] { ativaAba(kItens); });
}

void TfoMovPedidos::montaItens(QWidget* p)
{
    auto* raiz = new QVBoxLayout(p);
    DbgListaItensPedido = new GradeDados(p);
    DbgListaItensPedido->setObjectName(QStringLiteral("DbgListaItensPedido"));
    // Num_Item has to remain the first column: the reversal below reads the item number from
    // column 0 of the model.
    const std::pair<const char*, const char*> colunas[] = {
        {"Num_Item", "It"},       {"Cod_Reduz", "Produto"}, {"DESCR_PROD", "Descrição"}, {"TAMANHO", "Tam."},
        {"QUANTIDADE", "Quantidade"}, {"PRECO_UNIT", "Preço"},  {"QT_ENTREGE", "Entregue"}, {"Saldo", "Saldo"}};
    QStringList campos;
    for (const auto& [campo, titulo] : colunas) {
        campos << QString::fromLatin1(campo);
        DbgListaItensPedido->modelo().setTitulo(QString::fromLatin1(campo), QString::fromUtf8(titulo));
    }
    DbgListaItensPedido->setCampos(campos);
    raiz->addWidget(DbgListaItensPedido, 1);
    registraGrade(DbgListaItensPedido);
    // Several rows can be marked, so one reversal may take many items.
    DbgListaItensPedido->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* estorna = new QAction(QStringLiteral("Estornar Itens (permite realizar venda)"), DbgListaItensPedido);
    connect(estorna, &QAction::triggered, this, [this] {
        if (logica.AcaoPedido == QLatin1String("C"))
            return;
        QList<int> itens;
        // The selection lists cells, so a marked row can turn up several times; contains keeps
        // each item number once. A cell without a number reads as 0 and is skipped.
        for (const QModelIndex& i : DbgListaItensPedido->selectionModel()->selectedIndexes())
            if (const int n = DbgListaItensPedido->model()->index(i.row(), 0).data().toInt(); n > 0 && !itens.contains(n))
                itens << n;
        ServicosComandosPedido s = servicosComandos();
        s.temDireito = [](const QString& nome) {
            // asked with the ordinary user's level whatever the user's own
            const Contexto& c = contexto();
            // A login that is not external passes without a look-up. An external one is asked at
            // level "USU", and a right that is not found counts as false, the default given at the
            // end.
            return !c.LoginExterno
                   || TemPermissao(bancoDosDireitos(), QString::number(c.FilialAtual), c.UsuarioAtual, nome,
                                   QStringLiteral("USU"), false);
        };
        const std::optional<int> n = EstornaItensPedido(dm_.TPdcps.banco(), chaveAtual(), itens, s);
        // An empty optional or 0 means nothing was reversed, and the screen stays as it is.
        if (n && *n > 0) {
            dm_.TPdcpi.Refresh();
            logica.CalculaTotaisPedidoAtual();
            // Position 0 is set and marked as chosen, so that the next saving takes it as a choice
            // of the user; escolheSituacao does the same.
            cbSituacao->setCurrentIndex(0);
            cbSituacao->setProperty("escolhida", true);
        }
    });
    DbgListaItensPedido->addAction(estorna);
    DbgListaItensPedido->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* totais = new QHBoxLayout;
    lbTotais = new QLabel(p);
    lbTotais->setObjectName(QStringLiteral("lbTotais"));
    lbVlrTotal = new QLabel(p);
    lbVlrTotal->setObjectName(QStringLiteral("lbVlrTotal"));
    lbCredito = new QLabel(p);
    lbCredito->setObjectName(QStringLiteral("lbCredito"));
    totais->addWidget(lbTotais, 1);
    totais->addWidget(lbCredito);
    totais->addWidget(lbVlrTotal);
    raiz->addLayout(totais);
    linhaDeBotoes(p, raiz,
                  {{&btnIncluirItens, "btnIncluirItens", QStringLiteral("&Incluir")},
                   {&btnAlterarItens, "btnAlterarItens", QStringLiteral("&Alterar")},
                   {&btnExcluirItens, "btnExcluirItens", QStringLiteral("&Excluir")}});
    connect(btnIncluirItens, &QPushButton::clicked, this, [this] { incluiItemClick(); });
    connect(btnAlterarItens, &QPushButton::clicked, this, [this] {
        // The checks run in this order: no altering while consulting, then logica must agree to
        // open the item, and only then does the quantity box get the focus.
        if (logica.AcaoPedido != QLatin1String("C") && logica.btnAlterarItensClick() && item.value(QStringLiteral("Dbe_Itens_Quantidade")))
            item.value(QStringLiteral("Dbe_Itens_Quantidade"))->setFocus();
    });
    // The button is off during the deletion so a second click cannot remove another item, and the
    // focus returns to the grid for the next one.
    connect(btnExcluirItens, &QPushButton::clicked, this, [this] {
        if (logica.AcaoPedido == QLatin1String("C"))
            return;
        btnExcluirItens->setEnabled(false);
        logica.btnExcluirItensClick();
        btnExcluirItens->setEnabled(true);
        DbgListaItensPedido->setFocus();
    });
    auto* outros = new QHBoxLayout;
    outros->addStretch(1);
    QPushButton* obs = botao(p, "btnObsItem", QStringLiteral("Observações do I&tem"));
    QPushButton* deposito = botao(p, "JvXPButton1", QStringLiteral("Alterar &Depósito Itens"));
    outros->addWidget(obs);
    outros->addWidget(deposito);
    raiz->addLayout(outros);
    connect(obs, &QPushButton::clicked, this, [this] {
        ObservacoesItemPedido(dm_, this);
        DbgListaItensPedido->setFocus();
    });
    connect(deposito, &QPushButton::clicked, this, [this] {
        if (logica.AcaoPedido == QLatin1String("C"))
            return;
        AlteraDepositoItens(logica, dm_, this);
        DbgListaItensPedido->setFocus();
    });
    // Installation 178 shows the item's forecast. Elsewhere the notes are shown, and only for an
    // item with something delivered, since a QT_ENTREGE of 0 has none to list.
    connect(DbgListaItensPedido, &QAbstractItemView::doubleClicked, this, [this] {
        Table& i = dm_.TPdcpi;
        if (contexto().FatModNf == 178)
            PrevisaoItemPedido(dm_, this);
        else if (i.Active() && !i.IsEmpty() && i[QStringLiteral("QT_ENTREGE")].AsFloat() != 0)
            MostraNotasItemPedido(i.banco(), contexto().FilialAtual, int(i[QStringLiteral("Num_Pdcp")].AsInteger()),
                                  int(i[QStringLiteral("Num_Item")].AsInteger()));
    });
    QPushButton* condicoes = botao(p, "btnCondEsp", QStringLiteral("Cond.Es&p"));
    QPushButton* compras = botao(p, "btnComprasClienteItem", QStringLiteral("Compras do C&liente"));
    QPushButton* movimento = botao(p, "JvXPButton3", QStringLiteral("Consulta Co&mpras"));
    // Each is inserted at the front, so they end up reversed: conditions, client purchases,
    // purchase consultation, then the stretch and the two buttons added earlier.
    outros->insertWidget(0, movimento);
    outros->insertWidget(0, compras);
    outros->insertWidget(0, condicoes);
    // Gives 0 when no header is open. The click handlers copy these two lambdas, so they remain
    // usable after this method ends.
    const auto cliente = [this] { return dm_.TPdcps.Active() ? int(dm_.TPdcps[QStringLiteral("Cod_Clifor")].AsInteger()) : 0; };
    const auto nomeCliente = [this](int c) {
        return NomeClifor(dm_.TPdcps.banco(), contexto().FilialAtual, c).trimmed();
    };
    connect(condicoes, &QPushButton::clicked, this, [this, cliente] {
        ConsultaCondicoesEspeciais(dm_.TPdcps.banco(), contexto().FilialAtual, cliente());
    });
    connect(compras, &QPushButton::clicked, this, [this, cliente, nomeCliente] {
        const int c = cliente();
        const std::optional<int> produto =
            ConsultaPedidosCliente(dm_.TPdcps.banco(), contexto().FilialAtual, contexto().SistemaPedido, c, nomeCliente(c));
        // the item editor then stands on that product
        if (produto && busca && busca->EdCodigo) {
            busca->EdCodigo->setFocus();
            busca->EdCodigo->setText(QString::number(*produto));
            // setText does not count as typing, so the signal is sent by hand to make the search
            // boxes look for the product.
            emit busca->EdCodigo->textEdited(busca->EdCodigo->text());
        }
    });
    connect(movimento, &QPushButton::clicked, this, [this, cliente, nomeCliente] {
        const int c = cliente();
        // beside the screen, the order still typed in
        ConsultaComprasCliente(dm_.TPdcps.banco(), contexto().FilialAtual, c, nomeCliente(c), this);
    });
}

void TfoMovPedidos::montaEditor(QWidget* p)
{
    auto* raiz = new QVBoxLayout(p);
    Table& produtos = dm_.TEstProma;
    DbGridProdutos = new GradeDados(p);
    DbGridProdutos->setObjectName(QStringLiteral("DbGridProdutos"));
    // Each pair is a field of the product table and its column title.
    montaListaProdutos(*DbGridProdutos, produtos, contexto().FilialAtual,
                       {{QStringLiteral("Cod_Reduz"), QStringLiteral("Codigo")},
                        {QStringLiteral("NOME1"), QStringLiteral("Descrição")},
                        {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                        {QStringLiteral("UNID_PAD"), QStringLiteral("Un")},
                        {QStringLiteral("LISTA1"), QStringLiteral("Preço")},
                        {QStringLiteral("DATA_L2"), QStringLiteral("Atualização")}});
    // only active products
    produtos.Close();
    produtos.SetFiltroIgual({QStringLiteral("Filial"), QStringLiteral("SITUACAO")},
                            {contexto().FilialAtual, QStringLiteral("1")});
    // The free filter is emptied so that only the branch and situation "1" restrict the products;
    // both are set while the table is closed and take effect on opening.
    produtos.SetFilter(QString());
    produtos.Open();
    busca = new CaixasBuscaProduto(produtos, contexto().FilialAtual, p);
    // Confirming a product has two steps, the same ones enterProprio takes for Enter on the grid:
    // the rules copy the product into the item, then the description gets the focus.
    busca->aoConfirmar = [this] {
        logica.DBEditCodRedChange();
        item.value(QStringLiteral("Dbe_Itens_Desc"))->setFocus();
    };
    // Enter in a search box chooses the product (the boxes' own Enter)
    for (QLineEdit* e : {busca->EdCodigo, busca->EdDescricao, busca->EdReferencia})
        e->setProperty("enterProprio", true);
    raiz->addWidget(busca);
    raiz->addWidget(DbGridProdutos, 1);
    registraGrade(DbGridProdutos);
    // Product code under the grid's cursor, 0 when the table is closed or empty; the handlers
    // below do nothing with 0.
    const auto produtoAtual = [this] {
        Table& t = dm_.TEstProma;
        return t.Active() && !t.IsEmpty() ? int(t[QStringLiteral("Cod_Reduz")].AsInteger()) : 0;
    };
    connect(DbGridProdutos, &QAbstractItemView::doubleClicked, this, [this, produtoAtual] {
        const int inst = contexto().FatModNf;
        if (const int c = produtoAtual(); c != 0) {
            // These two installations see the reorder point on a double click, the others the
            // product's prices.
            if (inst == 132 || inst == 277)
                ConsultaPontoEncomenda(dm_.TEstProma.banco(), contexto().FilialAtual, c);
            else
                ConsultaPrecosProduto(dm_.TEstProma.banco(), contexto().FilialAtual, c);
        }
    });
    // WidgetShortcut limits F5 to the moment the grid itself has the focus, so the key stays free
    // for the other controls.
    auto* entradas = new QShortcut(QKeySequence(Qt::Key_F5), DbGridProdutos, nullptr, nullptr, Qt::WidgetShortcut);
    connect(entradas, &QShortcut::activated, this, [this, produtoAtual] {
        if (const int c = produtoAtual(); c != 0)
            ConsultaEntradasProduto(dm_.TEstProma.banco(), contexto().FilialAtual, c,
                                    dm_.TEstProma[QStringLiteral("NOME1")].AsString().trimmed());
    });

    auto* grade = new QGridLayout;
    struct Caixa {
        const char* nome;
        const char* campo;
        const char* rotulo;
    };
    // As on the header tab, the first name is the key, here in item, and is compared literally in
    // eventoItem and in the focus calls. The second is a field of TPdcpi, the item row being
    // edited.
    const Caixa caixas[] = {
        {"Dbe_Itens_Desc", "DESCR_PROD", "Descrição"},      {"Dbe_Itens_Quantidade", "QUANTIDADE", "Quantidade"},
        {"Dbe_Itens_Preco", "PRECO_UNIT", "Preço Unit."},    {"Dbe_Itens_Formula", "Formula", "ST - Formula"},
        {"Dbe_Itens_Desc2", "DESCR_PRO2", "Descrição 2"},    {"Dbe_Itens_Quantidade2", "Quantid2", "Quantidade 2"},
        {"Dbe_Itens_UnidPad", "Unid_Pad", "Unidade"},        {"Dbe_Itens_UnidPad2", "Unid2", "Unidade 2"},
        {"Dbe_Itens_FabricaLinha", "Fabrica", "Fabrica\\Linha"}, {"Dbe_Itens_TipoDesconto", "DES_PR_VLR", "Desc. (V/P)"},
        {"Dbe_Itens_ValorDesconto", "VLR_DESCIT", "Desconto"}, {"Dbe_Itens_Acrescimo", "PERCACREC", "Acréscimo %"},
        {"Dbe_Itens_PercCom1", "Per_Comis1", "Comissão 1"},   {"Dbe_Itens_PercCom2", "Per_Comis2", "Comissão 2"},
        {"Dbe_Itens_CodVenda", "Cod_Venda", "Cód. Venda"},    {"Dbe_Itens_Obervacoes", "Observacao", "Observação"},
        {"Dbe_Itens_DataEntregaInicial", "DT_ENTINI", "Entrega Inicial"},
        {"Dbe_Itens_DataEntregaFinal", "DT_ENTITEM", "Entrega Final"},
        {"Dbe_Itens_HoraEntrega", "HoraEntrega", "Hora Entrega"}, {"Dbe_Itens_Lote", "Lote", "Lote"},
        {"Dbe_Itens_Largura", "Largura2", "Largura"},         {"Dbe_Itens_Comprimento", "Compriment", "Comprimento"},
        {"DBEdit43", "DifIcms", "Dif. Icms"},
    };
    int n = 0;
    // Same placement as on the header, four pairs to a row. After the 23 boxes the price lists go
    // to row 5, columns 6 and 7.
    for (const Caixa& cx : caixas) {
        auto* e = new EditDados(p);
        e->setObjectName(QString::fromLatin1(cx.nome));
        e->setDataSource(&dm_.TPdcpi);
        e->setDataField(QString::fromLatin1(cx.campo));
        auto* r = new QLabel(QString::fromUtf8(cx.rotulo), p);
        r->setBuddy(e);
        grade->addWidget(r, n / 4, (n % 4) * 2);
        grade->addWidget(e, n / 4, (n % 4) * 2 + 1);
        item.insert(e->objectName(), e);
        ++n;
    }
    ComboBox1 = new QComboBox(p);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    grade->addWidget(new QLabel(QStringLiteral("Listas"), p), n / 4, (n % 4) * 2);
    grade->addWidget(ComboBox1, n / 4, (n % 4) * 2 + 1);
    raiz->addLayout(grade);
    auto* botoes = new QHBoxLayout;
    lbAviso = new QLabel(p);
    lbAviso->setObjectName(QStringLiteral("lbAviso"));
    lbAviso->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // Stays hidden until mostraAviso has a text to show.
    lbAviso->hide();
    botoes->addWidget(lbAviso, 1);
    Button4 = botao(p, "Button4", QStringLiteral("! Desc&onto"));
    btnAlteraDescrProd = botao(p, "btnAlteraDescrProd", QStringLiteral("! Descri&ção"));
    Button2 = botao(p, "Button2", QStringLiteral("&Saldo =>"));
    lbSaldo = new QLabel(p);
    lbSaldo->setObjectName(QStringLiteral("lbSaldo"));
    edContabil = new QLineEdit(p);
    edContabil->setObjectName(QStringLiteral("edContabil"));
    edContabil->setPlaceholderText(QStringLiteral("Conta contábil"));
    edContabil->setMaximumWidth(110);
    lbContabil = new QLabel(p);
    QPushButton* formulas = botao(p, "BtnPesqForm", QStringLiteral("&F"));
    QPushButton* variacoes = botao(p, "BtnPesqVariacoes", QStringLiteral("&V"));
    btnItemOrcamentoItem = botao(p, "btnItemOrcamentoItem", QStringLiteral("Item Orçamen&to"));
    // mostraEditorItem decides at each opening of the editor whether this button applies.
    btnItemOrcamentoItem->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{formulas, variacoes, Button4, btnAlteraDescrProd, btnItemOrcamentoItem,
                                                      Button2, lbSaldo, edContabil, lbContabil})
        botoes->addWidget(w);
    // Needs an item being inserted or altered, since the window works on that row. A window
    // already open is brought to the front instead of opening a second one on the same item.
    connect(btnItemOrcamentoItem, &QPushButton::clicked, this, [this] {
        Table& i = dm_.TPdcpi;
        if (i.State() != dsEdit && i.State() != dsInsert)
            return;
        if (janelaItemOrcamento_) {
            janelaItemOrcamento_->raise();
            janelaItemOrcamento_->activateWindow();
            return;
        }
        // Shown without waiting; the quote side is written with the item
        // when it is saved, in its transaction.
        janelaItemOrcamento_ = MostraItemOrcamentoSemEsperar(dm_, logica.AcaoItem == QLatin1String("A"), this,
                                                             [this] { logica.ItemOrcamentoInformado = true; });
    });
    connect(formulas, &QPushButton::clicked, this, [this] {
        Table& i = dm_.TPdcpi;
        // The price is assigned next, and a field can only be written while its row is being
        // edited or inserted.
        if (i.State() != dsEdit && i.State() != dsInsert)
            return;
        i[QStringLiteral("PRECO_UNIT")].SetAsFloat(0);
        if (PesquisaFormulas(dm_) && item.value(QStringLiteral("Dbe_Itens_Formula")))
            item.value(QStringLiteral("Dbe_Itens_Formula"))->setFocus();
    });
    connect(variacoes, &QPushButton::clicked, this, [this] {
        Table& i = dm_.TPdcpi;
        if (i.State() != dsEdit && i.State() != dsInsert)
            return;
        // Whatever the search returns, the price box comes next, because a variation may go with a
        // different price.
        PesquisaVariacoes(dm_);
        if (item.value(QStringLiteral("Dbe_Itens_Preco")))
            item.value(QStringLiteral("Dbe_Itens_Preco"))->setFocus();
    });
    connect(Button4, &QPushButton::clicked, this, [this] { regras.Button4Click(); });
    connect(btnAlteraDescrProd, &QPushButton::clicked, this, [this] { regras.btnAlteraDescrProdClick(); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { lbSaldo->setText(Format(QStringLiteral("%12.2n"), {regras.Button2Click()}).trimmed()); });
    // The label follows each keystroke; an account the rules do not resolve returns nothing and
    // empties it.
    connect(edContabil, &QLineEdit::textEdited, this,
            [this](const QString& t) { lbContabil->setText(regras.edContabilChange(t).value_or(QString())); });
    btnGravarItens = botao(p, "btnGravarItens", QStringLiteral("&Gravar Item"));
    btnCancelarItem = botao(p, "btnCancelarItem", QStringLiteral("&Cancelar"));
    botoes->addWidget(btnGravarItens);
    botoes->addWidget(btnCancelarItem);
    raiz->addLayout(botoes);

    // logica receives the position in the combo, not its text. percentuaisLista_ holds the
    // percentages belonging to the entries when aoMostrarAba filled the combo from the product.
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) {
        logica.ComboBox1Change(i, percentuaisLista_);
    });
    // The button can be pressed by its Alt key without the focus moving. The box then gets no
    // FocusOut, and its text would be missing from the saved item without the loop below.
    connect(btnGravarItens, &QPushButton::clicked, this, [this] {
        // the box being typed in is written first
        for (EditDados* e : std::as_const(item))
            if (e->hasFocus())
                e->gravaTexto();
        // Off while the rules run, so that a second press during a message cannot save the item
        // again.
        btnGravarItens->setEnabled(false);
        logica.btnGravarItensClick();
        btnGravarItens->setEnabled(true);
    });
    connect(btnCancelarItem, &QPushButton::clicked, this, [this] {
        logica.btnCancelarItemClick();
        DbgListaItensPedido->setFocus();
    });
}

// ---- show, list and search ---------------------------------------------------------------------

void TfoMovPedidos::formShow()
{
    // Brings the screen to its opening state: texts and boxes by installation, header table on the
    // current branch and system, the combo of lists filled, and the list tab alone in view. Called
    // once, at the end of the constructor.
    Contexto& c = contexto();
    const bool compra = c.SistemaPedido == QLatin1String("1");
    CompletaDescricoesPrazos(dm_.TPdcps.banco(), c.FilialAtual);
    // Cleared before filling, as the types depend on the installation and on whether the orders
    // are purchases.
    DblTipoPedido->clear();
    DblTipoPedido->addItems(TiposPedido(c.FatModNf, compra, c.NomeFilialAtual));
    const EstadoTelaPedidos e = EstadoTelaPedidosDe(c.FatModNf, compra, c.NomeFilialAtual);
    if (QWidget* r = findChild<QLabel*>(QStringLiteral("lbDbl_Vendedor")))
        static_cast<QLabel*>(r)->setText(e.rotuloVendedor);
    if (QWidget* r = findChild<QLabel*>(QStringLiteral("lbDblBalconista")))
        static_cast<QLabel*>(r)->setText(e.rotuloBalconista);
    item.value(QStringLiteral("Dbe_Itens_Desc"))->setEnabled(e.descricaoItemHabilitada);
    item.value(QStringLiteral("Dbe_Itens_PercCom1"))->setEnabled(e.comissao1Habilitada);
    item.value(QStringLiteral("Dbe_Itens_Formula"))->setEnabled(true);
    // Discards the values carried from one item to the next, which incluiItemClick puts into each
    // new item.
    logica.memoria = MovPedidosLogica::MemoriaItem();
    Table& h = dm_.TPdcps;
    h.Close();
    // An empty system is treated as "0", the same rule carregaLista applies, so header and list
    // look at the same orders.
    h.SetFiltroIgual({QStringLiteral("Filial"), QStringLiteral("SISTEMA")},
                     {c.FilialAtual, c.SistemaPedido.isEmpty() ? QStringLiteral("0") : c.SistemaPedido});
    h.Open();
    // Kept in the shared context, so it tells code outside this screen that invoicing now starts
    // from orders.
    c.ModoFaturamento = QStringLiteral("PED");
    preencheListas();
    // With the complex filter options on, opening does not read the list; it stays unread until
    // something such as "Filtrar" asks for it.
    if (!parametros.ExibeOpcoesComplexasFiltroPedido)
        carregaLista();
    mostraAbas({kLista}, kLista);
    DbGrid_foMovPedidos->setFocus();
}

void TfoMovPedidos::preencheListas()
{
    ComboBox1->clear();
    Banco& b = dm_.TPdcps.banco();
    b.garanteTabela(QStringLiteral("NomLista"));
    // The order by Lista is essential: the position in the combo is what ComboBox1Change receives,
    // so the first row must be the first list.
    QSqlQuery q = b.executa(QStringLiteral("SELECT Descricao FROM NomLista WHERE Filial = ? ORDER BY Lista"),
                            {contexto().FilialAtual});
    while (q.next())
        ComboBox1->addItem(q.value(0).toString().trimmed());
}

void TfoMovPedidos::carregaLista()
{
    // The filter is built in a local object and handed over at the end, so a return half-way
    // changes nothing on the screen. Title clicks, "Filtrar" and mostraLista come here.
    FiltroListaPedidos f;
    f.filial = contexto().FilialAtual;
    f.sistema = contexto().SistemaPedido.isEmpty() ? QStringLiteral("0") : contexto().SistemaPedido;
    f.situacao = cbSituacaoFiltro->currentText();
    f.clientes = edClientesFiltro->text();
    f.vendedores = edVendedoresFiltro->text();
    f.campoPesquisa = campoPesquisa_;
    // a period counts when both its dates are filled; a date that is not
    // one is refused, the list left as it was
    const struct {
        // Pairs each box with the filter date it fills, so one loop checks all four.
        QLineEdit *de, *ate;
        QDate *dataDe, *dataAte;
    } periodos[] = {{edEmissaoDe, edEmissaoAte, &f.emissaoDe, &f.emissaoAte},
                    {edEntregaDe, edEntregaAte, &f.entregaDe, &f.entregaAte}};
    for (const auto& p : periodos) {
        // A text of up to two characters is the empty mask "//" and leaves the date null.
        // "31/02/2024" has ten characters but is no date: it is reported, its box gets the focus
        // and the list is not read.
        for (auto [caixa, data] : {std::pair{p.de, p.dataDe}, std::pair{p.ate, p.dataAte}}) {
            const QString t = caixa->text(); // "//" while empty
            if (t.size() > 2) {
                *data = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
                if (!data->isValid()) {
                    dialogos().mostra(QStringLiteral("Data inválida: ") + t);
                    caixa->setFocus();
                    return;
                }
            }
        }
    }
    QString erro;
    // On refusal logica supplies the message, and the count label keeps its former text.
    if (!logica.CarregaListaPedidos(f, &erro)) {
        dialogos().mostra(erro);
        return;
    }
    lbContagem->setText(logica.rotuloContagem());
}

// Runs at each keystroke and moves the cursor within the rows already loaded; it does not query
// again. An empty text leaves the cursor where it is.
void TfoMovPedidos::pesquisaNaLista(const QString& texto)
{
    Query& q = dm_.QPdcps;
    if (!q.Active() || texto.trimmed().isEmpty())
        return;
    // The value must have the type of the column: texts are searched with loBoth, dates have to be
    // typed in full as dd/MM/yyyy, and the rest is read as a whole number, where "12a" becomes 0.
    Field& f = q[campoPesquisa_];
    if (f.DataType() == TipoCampo::String)
        q.Locate(campoPesquisa_, texto.trimmed(), loBoth);
    else if (f.DataType() == TipoCampo::Date)
        q.Locate(campoPesquisa_, QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy")));
    else
        q.Locate(campoPesquisa_, texto.trimmed().toLongLong());
}

// ---- list commands -------------------------------------------------------------------------------

void TfoMovPedidos::incluiClick()
{
    // On false no order was started, and the screen stays on the list.
    if (!barra->BotaoIncluirClick())
        return;
    abasDoPedido();
}

void TfoMovPedidos::abreClick(const QString& acao)
{
    // The former mode is wiped before the attempt, so it cannot be taken for the mode of an order
    // that then fails to open.
    logica.AcaoPedido.clear();
    if (!(acao == QLatin1String("C") ? barra->BotaoConsultarClick() : barra->BotaoAlterarClick()))
        return;
    abasDoPedido();
}

// Loads the controls that are not bound to a field, resets what an earlier order left behind and
// shows the order's tabs. Needs the header table already standing on the order, which the commands
// of barra see to.
void TfoMovPedidos::abasDoPedido()
{
    Table& h = dm_.TPdcps;
    const QString sit = h[QStringLiteral("SITUACAO")].AsString().trimmed();
    // Situation "2" shares position 1 of the combo; the others are looked up in SituacoesCaixa. An
    // unknown one gives -1 and leaves the combo without a selection.
    const int pos = sit == QLatin1String("2") ? 1 : SituacoesCaixa().indexOf(sit);
    cbSituacao->setCurrentIndex(pos);
    // The value has just been loaded and not chosen, so the mark of a former order is removed;
    // otherwise saving would treat it as the user's decision.
    cbSituacao->setProperty("escolhida", false);
    const QString tipo = h[QStringLiteral("Tipo")].AsString().trimmed();
    DblTipoPedido->setCurrentIndex(-1);
    // The stored type is the beginning of the entry's text. An empty type selects nothing, because
    // every text starts with an empty one. The loop runs on to the end, so the last match stays
    // selected.
    for (int i = 0; i < DblTipoPedido->count(); ++i)
        if (!tipo.isEmpty() && DblTipoPedido->itemText(i).startsWith(tipo))
            DblTipoPedido->setCurrentIndex(i);
    ObservMemo->setPlainText(h[QStringLiteral("ObservMemo")].AsString());
    // The lines of this order are opened before the grid is attached to them; the edit box stays
    // hidden until a line is inserted or altered.
    observacoes.abre();
    DbgObservacoes->setDataSource(&dm_.TPdcpo);
    DbeObservacao->hide();
    mostraBotoesObservacoes();
    lbEnderecoEntrega->setText(editores.TextoEnderecoEntrega());
    // Rules of an earlier order may have disabled these boxes, so each order starts with them
    // enabled.
    for (const QString& caixa : CaixasPrazosPedido())
        habilitaCaixa(caixa, true);
    for (const char* caixa : {"DbeDespFinanc", "DBLCBoxVenc"})
        habilitaCaixa(QString::fromLatin1(caixa), true);
    const bool consulta = logica.AcaoPedido == QLatin1String("C");
    // Consulting makes the bound boxes read-only instead of disabling them, so they can still take
    // the focus. The same pass gives back write access when an order is altered after a
    // consultation.
    for (EditDados* e : std::as_const(cabecalho))
        e->setSomenteLeitura(consulta);
    ObservMemo->setReadOnly(consulta);
    // The items come before the tabs, since showing the item tab calculates totals from them.
    abreItens();
    mostraAbas({kPedido, kItens, kObservacoes, kProducao}, kPedido);
    // Last, because the box can take the focus only once its tab is in view.
    cabecalho.value(QStringLiteral("Dbl_Vendedor"))->setFocus();
}

// Reads the items of the order the header stands on, matched by its four key fields. The grid is
// detached meanwhile so it does not draw from a table being closed and filtered anew.
void TfoMovPedidos::abreItens()
{
    Table& h = dm_.TPdcps;
    Table& i = dm_.TPdcpi;
    DbgListaItensPedido->setDataSource(nullptr);
    i.Close();
    i.SetFiltroIgual({QStringLiteral("Filial"), QStringLiteral("SISTEMA"), QStringLiteral("Num_Pdcp"), QStringLiteral("Cod_Clifor")},
                     {h[QStringLiteral("Filial")].Value(), h[QStringLiteral("SISTEMA")].Value(),
                      h[QStringLiteral("Num_PdCp")].Value(), h[QStringLiteral("Cod_Clifor")].Value()});
    i.Open();
    DbgListaItensPedido->setDataSource(&i);
}

void TfoMovPedidos::gravaPedidoClick()
{
    Table& h = dm_.TPdcps;
    // Saving by the Alt key leaves the focus in the box, so its text has not reached the field yet
    // and is written here.
    for (EditDados* e : std::as_const(cabecalho))
        if (e->hasFocus())
            e->gravaTexto();
    // The memo is not bound to the dataset and is copied by hand. Only a header in edit or insert
    // state may be written, and an equal text is left alone so it does not count as a change.
    if (emEdicao(h) && ObservMemo->toPlainText() != h[QStringLiteral("ObservMemo")].AsString())
        h[QStringLiteral("ObservMemo")].SetAsString(ObservMemo->toPlainText());
    // Both buttons save, so both are off while it runs and back on afterwards, whatever the
    // outcome.
    btnGravarPedido->setEnabled(false);
    btnEncerrar->setEnabled(false);
    logica.btnGravarPedidoClick();
    btnGravarPedido->setEnabled(true);
    btnEncerrar->setEnabled(true);
}

void TfoMovPedidos::incluiItemClick()
{
    if (logica.AcaoPedido == QLatin1String("C"))
        return;
    Table& h = dm_.TPdcps;
    Table& i = dm_.TPdcpi;
    Banco& b = h.banco();
    // Taken from the header once, and used for the two queries as well as for the new row, so the
    // item lands in the order it was numbered for.
    const QVariantList chave{h[QStringLiteral("Filial")].Value(), h[QStringLiteral("SISTEMA")].Value(),
                             h[QStringLiteral("Num_PdCp")].Value(), h[QStringLiteral("Cod_Clifor")].Value()};
    // One above the highest number in use: items 1, 2 and 4 give 5, so gaps are not refilled. An
    // order without items gives 1, through COALESCE.
    const int proximo = b.escalar(QStringLiteral("SELECT COALESCE(MAX(Num_Item), 0) + 1 FROM Pdcpi WHERE Filial = ? AND "
                                                 "SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ?"),
                                  chave)
                            .toInt();
    // Counted apart from the item number, since the two columns may have moved apart.
    const int sequencia = b.escalar(QStringLiteral("SELECT COALESCE(MAX(Sequencia), 0) + 1 FROM Pdcpi WHERE Filial = ? AND "
                                                   "SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ?"),
                                    chave)
                              .toInt();
    i.Append();
    i[QStringLiteral("Filial")].SetValue(chave[0]);
    i[QStringLiteral("SISTEMA")].SetValue(chave[1]);
    i[QStringLiteral("Num_Pdcp")].SetValue(chave[2]);
    i[QStringLiteral("Cod_Clifor")].SetValue(chave[3]);
    i[QStringLiteral("Num_Item")].SetAsInteger(proximo);
    i[QStringLiteral("Sequencia")].SetAsInteger(sequencia);
    // The item starts with the delivery period of the header, which can then be changed item by
    // item.
    i[QStringLiteral("DT_ENTINI")].SetValue(h[QStringLiteral("DT_INIENT")].Value());
    i[QStringLiteral("DT_ENTITEM")].SetValue(h[QStringLiteral("DT_FIMENT")].Value());
    i[QStringLiteral("DT_LANCAM")].SetAsDate(QDate::currentDate());
    // These four come from the item memory, so a series of similar items needs less typing;
    // formShow clears the memory.
    i[QStringLiteral("Num_Progr")].SetAsInteger(logica.memoria.numProgr);
    i[QStringLiteral("Cod_Deposi")].SetAsInteger(logica.memoria.deposito);
    i[QStringLiteral("DES_PR_VLR")].SetAsString(logica.memoria.tipoDesconto);
    i[QStringLiteral("VLR_DESCIT")].SetAsFloat(logica.memoria.desconto);
    // Set before the editor opens: mostraEditorItem reads the item mode, "I" for a new item and
    // "A" for an altered one.
    logica.AcaoItem = QStringLiteral("I");
    // A new item has no product yet, so whatever is picked counts as changed, and no service order
    // is carried over from another item.
    logica.ProdutoAlterado = true;
    logica.OrdemServicoAtual = 0;
    mostraEditorItem();
    busca->EdDescricao->setFocus();
}

// ---- TelaMovPedidos --------------------------------------------------------------------------------

int TfoMovPedidos::situacaoEscolhida()
{
    // Returns the position only when it was chosen by the user or by a rule; -1 says the loaded
    // situation was left alone.
    return cbSituacao->property("escolhida").toBool() ? cbSituacao->currentIndex() : -1;
}

// Lets the rules choose. Setting the index does not emit activated, so the mark is set here as the
// click handler would do.
void TfoMovPedidos::escolheSituacao(int posicao)
{
    cbSituacao->setCurrentIndex(posicao);
    cbSituacao->setProperty("escolhida", true);
}

// These return the text in the box and not the field's value, so a text not yet written is
// included.
QString TfoMovPedidos::textoVendedor() { return cabecalho.value(QStringLiteral("Dbl_Vendedor"))->text(); }
QString TfoMovPedidos::textoBalconista() { return cabecalho.value(QStringLiteral("DblBalconista"))->text(); }
QString TfoMovPedidos::textoPrazo() { return cabecalho.value(QStringLiteral("DBLCBoxVenc"))->text(); }
void TfoMovPedidos::habilitaIncluir(bool sim) { btnIncluir->setEnabled(sim); }

// Reads the list afresh and then looks for the order just worked on, because reloading loses the
// cursor; 0 or less leaves it where the list opened.
void TfoMovPedidos::mostraLista(int numero)
{
    carregaLista();
    if (numero > 0)
        dm_.QPdcps.Locate(QStringLiteral("Num_Pdcp"), numero);
    // With no source on the item grid, aoMostrarAba leaves the totals alone until another order is
    // opened.
    DbgListaItensPedido->setDataSource(nullptr);
    mostraAbas({kLista}, kLista);
    DbGrid_foMovPedidos->setFocus();
}

void TfoMovPedidos::mostraItens(bool focaIncluir)
{
    // the item it was opened on is no longer being edited
    if (janelaItemOrcamento_)
        janelaItemOrcamento_->close();
    // The editor tab is not in this set, so the item in progress has to be saved or cancelled
    // before coming here.
    mostraAbas({kPedido, kItens, kObservacoes, kProducao}, kItens);
    if (focaIncluir)
        btnIncluirItens->setFocus();
    else
        DbgListaItensPedido->setFocus();
}

// The quote button appears only in installation 144, on purchase orders, when an existing item is
// altered. The editor is shown alone, so the order's other tabs are out of reach until the item is
// done.
void TfoMovPedidos::mostraEditorItem()
{
    const Contexto& c = contexto();
    btnItemOrcamentoItem->setVisible(c.FatModNf == 144 && c.SistemaPedido == QLatin1String("1")
                                     && logica.AcaoItem == QLatin1String("A"));
    mostraAbas({kEditor}, kEditor);
}

void TfoMovPedidos::mostraTotais(const TotaisPedido& t, Moeda vlrTotal)
{
    // The width of 12 pads short numbers on the left; trimmed removes that, since the figures go
    // into running text.
    const QString f = QStringLiteral("%12.2n");
    lbTotais->setText(QStringLiteral("Entregue %1   Saldo %2   Qtd.Total %3   Entregue %4   Saldo %5")
                          .arg(Format(f, {t.valorEntregue}).trimmed(), Format(f, {t.valorSaldo}).trimmed(),
                               Format(f, {t.quantidade}).trimmed(), Format(f, {t.qtdEntregue}).trimmed(),
                               Format(f, {t.qtdSaldo}).trimmed()));
    lbVlrTotal->setText(QStringLiteral("Vlr.Total ") + Format(f, {vlrTotal}).trimmed());
}

void TfoMovPedidos::mostraCredito(Moeda disponivel)
{
    lbCredito->setText(QStringLiteral("Saldo Crédito ") + Format(QStringLiteral("%12.2n"), {disponivel}).trimmed());
}

// Seller and counter boxes are switched together, by the names given to them in montaCabecalho.
void TfoMovPedidos::habilitaVendedores(bool sim)
{
    for (const char* n : {"Dbl_Vendedor", "DblBalconista"})
        cabecalho.value(QString::fromLatin1(n))->setEnabled(sim);
}

// An empty text hides the notice. A positive ms hides it after that time, 3000 being three
// seconds, and a new call restarts the count; with 0 no timer is started.
void TfoMovPedidos::mostraAviso(const QString& texto, int ms)
{
    if (texto.isEmpty()) {
        lbAviso->hide();
        return;
    }
    lbAviso->setText(texto);
    lbAviso->show();
    if (ms > 0)
        avisoTempo_->start(ms);
}

void TfoMovPedidos::focaPreco() { item.value(QStringLiteral("Dbe_Itens_Preco"))->setFocus(); }

// The focus is set once the event in progress is over, because rules call this while another box
// is still losing it. An unknown name is ignored, and the call is dropped if the control is
// destroyed first.
void TfoMovPedidos::focaCaixa(const QString& nome)
{
    if (QWidget* w = findChild<QWidget*>(nome))
        QTimer::singleShot(0, w, [w] { w->setFocus(); });
}

// Finds any control by its object name, not just the header boxes; an unknown name is ignored.
void TfoMovPedidos::habilitaCaixa(const QString& nome, bool sim)
{
    if (QWidget* w = findChild<QWidget*>(nome))
        w->setEnabled(sim);
}

// ---- the frame's hooks --------------------------------------------------------------------------------

bool TfoMovPedidos::podeFechar()
{
    // Refuses to close while the items were changed and the order is not saved; the message tells
    // the user to save first.
    if (!logica.PedidoGravado) {
        dialogos().erro(QStringLiteral(
            "O pedido esta em modo ALTERAÇÃO e você promoveu alterações nos itens. Para sair grave a nota..."));
        return false;
    }
    return true;
}

// Pending edits are dropped, items before their header. The grids then release the datasets, which
// belong to the data module and not to this screen.
void TfoMovPedidos::aoFechar()
{
    for (DataSet* ds : std::initializer_list<DataSet*>{&dm_.TPdcpi, &dm_.TPdcps})
        if (emEdicao(*ds))
            ds->Cancel();
    DbGrid_foMovPedidos->setDataSource(nullptr);
    DbgListaItensPedido->setDataSource(nullptr);
    DbGridProdutos->setDataSource(nullptr);
    // An entry may already be null, when its form was destroyed earlier.
    for (QWidget* w : std::as_const(formulariosImpressao_))
        if (w)
            w->close();
}

void TfoMovPedidos::aoMostrarAba(const QString& titulo)
{
    // Adding the first tabs in the constructor can already report a change, before the controls
    // used below exist.
    if (!pronta_)
        return;
    if (titulo == kLista) {
        // back on the list: no order open, the order's buttons usable again
        logica.AcaoPedido.clear();
        for (QPushButton* b : {btnGravarPedido, btnEncerrar, btnIncluirItens, btnAlterarItens, btnExcluirItens})
            b->setEnabled(true);
    } else if (titulo == kPedido && !logica.AcaoPedido.isEmpty()) {
        // after the tab change (it may cancel the order and show the list)
        QTimer::singleShot(0, this, [this] {
            // Tested again because the order may have been left between the tab change and this
            // delayed call.
            if (!logica.AcaoPedido.isEmpty())
                editores.AbaPedidoShow();
        });
    } else if (titulo == kItens) {
        regras.TabSheet3Show();
        // Recorded only when altering.
        if (logica.AcaoPedido == QLatin1String("A"))
            logica.ItensEntradosNaAlteracao = true;
        // The source is missing while no order is open, and then there is nothing to add up.
        if (DbgListaItensPedido->dataSource())
            logica.CalculaTotaisPedidoAtual();
    } else if (titulo == kEditor) {
        const bool descontos = instalacoes::totaisConsumidorSemIpi(contexto().FatModNf);
        // 10, 121 and 126 price sales orders from the lists only
        item.value(QStringLiteral("Dbe_Itens_Preco"))
            ->setEnabled(!(descontos && contexto().SistemaPedido != QLatin1String("1")));
        ComboBox1->setEnabled(true);
        // The ten list prices of the current product replace the usual texts. The array is filled
        // from 1 to 10 to match LISTA1 to LISTA10, and the percentages are kept so that a choice
        // in the combo can find its own.
        if (descontos && dm_.TEstProma.Active() && !dm_.TEstProma.IsEmpty()) {
            ListasProduto l;
            for (int k = 1; k <= 10; ++k)
                l.lista[size_t(k)] = Moeda::deDouble(dm_.TEstProma[QStringLiteral("LISTA%1").arg(k)].AsFloat());
            const EntradasDesconto e = EntradasListaDescontos(l);
            ComboBox1->clear();
            ComboBox1->addItems(e.textos);
            percentuaisLista_ = e.percentuais;
        }
    }
}

// Decides what Enter does in controls where it should not simply move on; true tells the frame it
// has been handled, false leaves it the usual step to the next control.
bool TfoMovPedidos::enterProprio(QWidget* w)
{
    if (w == DbGrid_foMovPedidos) {
        abreClick(QStringLiteral("A"));
        return true;
    }
    if (w == DbgListaItensPedido) {
        // Goes through the button, so a disabled one stops Enter as it stops the mouse.
        btnAlterarItens->click();
        return true;
    }
    if (w == DbGridProdutos) {
        logica.DBEditCodRedChange();
        item.value(QStringLiteral("Dbe_Itens_Desc"))->setFocus();
        return true;
    }
    if (w == edPesquisa) {
        DbGrid_foMovPedidos->setFocus();
        return true;
    }
    return false;
}

bool TfoMovPedidos::eventFilter(QObject* alvo, QEvent* e)
{
    // In these two installations a double click on the price opens the composition search; the
    // event ends here, so the box does not select its text as well.
    if (e->type() == QEvent::MouseButtonDblClick && alvo == item.value(QStringLiteral("Dbe_Itens_Preco"))
        && (contexto().FatModNf == 132 || contexto().FatModNf == 277)) {
        BuscaPrecoComposicao(dm_);
        return true;
    }
    if (pronta_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut || e->type() == QEvent::KeyPress)) {
        // a message box taking the focus is no leaving of the box
        const bool deJanela = e->type() == QEvent::FocusOut
                              && (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason
                                  || static_cast<QFocusEvent*>(e)->reason() == Qt::PopupFocusReason);
        // The header is asked first, then the item. A box belongs to one of the two, so the other
        // returns false, and an unhandled event goes on to the frame.
        if (!deJanela && (eventoCabecalho(alvo, e) || eventoItem(alvo, e)))
            return true;
    }
    return JanelaDocumento::eventFilter(alvo, e);
}

// Runs the rules of the header boxes on entering and leaving. It returns true for the Delete key
// on the delivery address alone, so focus events still reach the box, which needs them for its
// cursor and selection.
bool TfoMovPedidos::eventoCabecalho(QObject* alvo, QEvent* e)
{
    auto* caixa = qobject_cast<EditDados*>(alvo);
    const QString nome = alvo->objectName();
    const bool entra = e->type() == QEvent::FocusIn, sai = e->type() == QEvent::FocusOut;
    if (alvo == edPesquisa && entra) {
        edPesquisa->clear(); // each search starts afresh
        return false;
    }
    if (alvo == cbSituacao && entra) {
        editores.SituacaoEnter();
        return false;
    }
    // The name alone does not prove the box is one of the header's, so the pointer is compared
    // too. While consulting no rule runs, and nothing is written.
    if (!caixa || cabecalho.value(nome) != caixa || logica.AcaoPedido == QLatin1String("C"))
        return false;
    // The text goes into the field before the exit rules below, which work on the dataset's value.
    if (sai)
        caixa->gravaTexto();
    // The driver box shares the seller's entry rule but has no exit rule.
    if (nome == QLatin1String("Dbl_Vendedor") || nome == QLatin1String("DblMotorista")) {
        if (entra)
            editores.VendedorEnter();
        else if (sai && nome == QLatin1String("Dbl_Vendedor"))
            editores.VendedorExit();
    } else if (sai && nome == QLatin1String("DbeNatureza")) {
        // The flag tells the rule which of the two boxes was left: true for the operation code,
        // false for its complement.
        editores.NaturezaExit(true);
    } else if (sai && nome == QLatin1String("DbeComplNatureza")) {
        editores.NaturezaExit(false);
    } else if (sai && nome == QLatin1String("DbeDespFinanc")) {
        editores.DespFinancExit();
    } else if (nome == QLatin1String("DBLCBoxVenc")) {
        if (entra) {
            // Remembered so that leaving can tell a changed term from one merely passed through.
            // On exit PrazoChange runs for a new value and PrazoExit in either case, in that
            // order.
            prazoNaEntrada_ = dm_.TPdcps[QStringLiteral("Vct_Codigo")].Value();
        } else if (sai) {
            if (dm_.TPdcps[QStringLiteral("Vct_Codigo")].Value() != prazoNaEntrada_)
                editores.PrazoChange();
            editores.PrazoExit();
        }
    } else if (nome == QLatin1String("DblEndEntrega")) {
        // Delete removes the whole address and not one character: the order's data, the box and
        // the label are emptied, and the key is consumed.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
            editores.EnderecoEntregaDelete();
            caixa->clear();
            lbEnderecoEntrega->clear();
            return true;
        }
        if (sai) {
            editores.EnderecoEntregaChange();
            lbEnderecoEntrega->setText(editores.TextoEnderecoEntrega());
        }
    }
    return false;
}

// The counterpart for the item editor. It always returns false, so the boxes get their focus
// events whatever the rules decide.
bool TfoMovPedidos::eventoItem(QObject* alvo, QEvent* e)
{
    auto* caixa = qobject_cast<EditDados*>(alvo);
    if (!caixa || item.value(alvo->objectName()) != caixa)
        return false;
    const QString nome = alvo->objectName();
    const bool entra = e->type() == QEvent::FocusIn, sai = e->type() == QEvent::FocusOut;
    if (!entra && !sai)
        return false;
    // The focus is still on its way to another control when a rule refuses the value. Setting it
    // back at once would be undone, so it waits until the event is finished.
    const auto volta = [caixa] { QTimer::singleShot(0, caixa, [caixa] { caixa->setFocus(); }); };
    // Written first, as on the header, because the quantity, price and measure rules read the
    // field.
    if (sai)
        caixa->gravaTexto();
    // Qt has already moved the focus when this event arrives, so the rule can be told whether the
    // user was heading for "Cancelar", where a wrong quantity need not hold him.
    if (nome == QLatin1String("Dbe_Itens_Quantidade")) {
        if (entra)
            logica.Dbe_Itens_QuantidadeEnter();
        else if (!regras.Dbe_Itens_QuantidadeExit(btnCancelarItem->hasFocus()))
            volta();
    } else if (nome == QLatin1String("Dbe_Itens_Preco")) {
        if (entra)
            logica.Dbe_Itens_PrecoEnter();
        else
            logica.Dbe_Itens_PrecoExit();
    } else if (nome == QLatin1String("Dbe_Itens_Formula")) {
        if (entra)
            regras.Dbe_Itens_FormulaEnter();
        else if (!regras.Dbe_Itens_FormulaExit())
            volta();
    } else if (sai && nome == QLatin1String("DBEdit43")) {
        // leaving "Dif. Icms": the list choice cleared and run again
        ComboBox1->setCurrentIndex(-1);
        // Setting the index to -1 does not emit activated, so the rule is called by hand with -1,
        // meaning no list chosen.
        logica.ComboBox1Change(-1, percentuaisLista_);
    } else if (sai && (nome == QLatin1String("Dbe_Itens_Largura") || nome == QLatin1String("Dbe_Itens_Comprimento"))) {
        // Width and length share one rule, run when either is left.
        regras.Dbe_Itens_LarguraExit();
    }
    return false;
}

// ---- observation lines ------------------------------------------------------------------------------

void TfoMovPedidos::montaObservacoes(QWidget* p)
{
    auto* raiz = new QVBoxLayout(p);
    ObservMemo = new QPlainTextEdit(p);
    ObservMemo->setObjectName(QStringLiteral("ObservMemo"));
    raiz->addWidget(ObservMemo, 1);
    DbgObservacoes = new GradeDados(p);
    DbgObservacoes->setObjectName(QStringLiteral("DbgObservacoes"));
    DbgObservacoes->setCampos({QStringLiteral("Seq_Obs"), QStringLiteral("Observacao")});
    DbgObservacoes->modelo().setTitulo(QStringLiteral("Seq_Obs"), QStringLiteral("Seq"));
    DbgObservacoes->modelo().setTitulo(QStringLiteral("Observacao"), QStringLiteral("Observação"));
    raiz->addWidget(DbgObservacoes, 1);
    // Edits the current line of TPdcpo. It is hidden except while a line is being inserted or
    // altered, which the lambda below controls.
    DbeObservacao = new EditDados(p);
    DbeObservacao->setObjectName(QStringLiteral("DbeObservacao"));
    DbeObservacao->setDataSource(&dm_.TPdcpo);
    DbeObservacao->setDataField(QStringLiteral("Observacao"));
    DbeObservacao->hide();
    raiz->addWidget(DbeObservacao);
    linhaDeBotoes(p, raiz,
                  {{&btnIncluirObs, "btnIncluirObs", QStringLiteral("  Incl&uir")},
                   {&btnAlterarObs, "btnAlterarObs", QStringLiteral("Alte&rar")},
                   {&btnGravarObs, "btnGravarObs", QStringLiteral("Gra&var")},
                   {&btnCancelarObs, "btnCancelarObs", QStringLiteral("Cance&lar")}});
    // Switches between reading and editing a line. The box is made visible before it gets the
    // focus, since a hidden one would refuse it.
    const auto edita = [this](bool editando) {
        DbeObservacao->setVisible(editando);
        mostraBotoesObservacoes();
        if (editando)
            DbeObservacao->setFocus();
        else
            DbgObservacoes->setFocus();
    };
    // Consulting blocks new and altered lines; the box opens only when the rules really started
    // the edit.
    connect(btnIncluirObs, &QPushButton::clicked, this, [this, edita] {
        if (logica.AcaoPedido != QLatin1String("C") && observacoes.IncluirClick())
            edita(true);
    });
    connect(btnAlterarObs, &QPushButton::clicked, this, [this, edita] {
        if (logica.AcaoPedido != QLatin1String("C") && observacoes.AlterarClick())
            edita(true);
    });
    connect(btnGravarObs, &QPushButton::clicked, this, [this, edita] {
        // Writes what is in the box first, for the Alt key saves without moving the focus. If
        // saving is refused, the box stays open with its text.
        DbeObservacao->gravaTexto();
        if (observacoes.GravarClick())
            edita(false);
    });
    connect(btnCancelarObs, &QPushButton::clicked, this, [this, edita] {
        observacoes.CancelarClick();
        edita(false);
    });
}

// The allowed actions are asked from the rules after each change of state, so the four buttons are
// not tracked here.
void TfoMovPedidos::mostraBotoesObservacoes()
{
    const ObservacoesPedido::Botoes b = observacoes.botoes();
    btnIncluirObs->setEnabled(b.incluir);
    btnAlterarObs->setEnabled(b.alterar);
    btnGravarObs->setEnabled(b.gravar);
    btnCancelarObs->setEnabled(b.cancelar);
}

// The data module is fetched when the screen is created, not at this registration, so registering
// opens nothing.
void registraTelaMovPedidos()
{
    formularios().registra(QStringLiteral("TfoMovPedidos"), [] { return new TfoMovPedidos(DMMovPed()); });
}

} // namespace krav

namespace krav {

// Key of the order the header stands on: branch, system, number and client, in the order
// ChavePedido takes them. The header table has to be open on that order.
ChavePedido TfoMovPedidos::chaveAtual() const
{
    Table& h = dm_.TPdcps;
    return {int(h[QStringLiteral("Filial")].AsInteger()), h[QStringLiteral("SISTEMA")].AsString(),
            int(h[QStringLiteral("Num_PdCp")].AsInteger()), int(h[QStringLiteral("Cod_Clifor")].AsInteger())};
}

// Without a password handler in logica the request is answered with false, that is, refused. The
// right check is not filled in; callers that need one set temDireito themselves.
ServicosComandosPedido TfoMovPedidos::servicosComandos()
{
    ServicosComandosPedido s;
    s.autorizaSenha = [this](int codigo) { return logica.autorizaSenha && logica.autorizaSenha(codigo); };
    return s;
}

} // namespace krav

namespace krav {

// Reads the stored order from the station's directory each time, so it serves the first opening as
// well as the moment after the order was configured. The boxes must exist already, because aplica
// arranges the controls of this screen.
void TfoMovPedidos::AplicaOrdemCamposItens()
{
    ordemItens.carrega(contexto().DiretorioIni);
    ordemItens.aplica(*this);
}

// The same for the header tab, with an order of its own, so configuring one tab leaves the other
// alone.
void TfoMovPedidos::AplicaOrdemCamposCabecalho()
{
    ordemCabecalho.carrega(contexto().DiretorioIni);
    ordemCabecalho.aplica(*this);
}

} // namespace krav
