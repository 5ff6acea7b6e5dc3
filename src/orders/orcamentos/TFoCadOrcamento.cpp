/*
 * Builds the window where quotes are registered and the screen that lists and prints them. The
 * registry adds an export button and a price choice to its base form and passes the user's choices
 * to its logic object; a callback set there opens the print screen on a given branch and quote
 * number. The print screen keeps its list, search order and print options in a logic class without
 * widgets, which the dialog owns. The list is opened on the first show if not before, and the
 * options on screen reach the logic when "OK" is clicked.
 */
#include "orders/orcamentos/TFoCadOrcamento.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "orders/orcamentos/instalacoes_orcamentos.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "print/motor_impressao.h"
#include "products/precos_cliente.h"
#include "services/registro.h"
#include "ui/campo_dados.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"
#include "print/letras_alt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace krav {

// The handler keeps references to the window and to `copiado`, so `copiado` must live as long as
// the connection; the window is its context object, and destroying it ends the connection. Without
// an "EdCliente" control nothing is connected.
void ligaClienteDoCabecalho(FormCabecalhoItens& janela, int& copiado, std::function<void(int)> escolhe)
{
    auto* cliente = qobject_cast<EditDados*>(janela.controle(QStringLiteral("EdCliente")));
    if (!cliente)
        return;
    QObject::connect(cliente, &QLineEdit::editingFinished, &janela, [&janela, &copiado, cliente, escolhe = std::move(escolhe)] {
        // Enter may have written the code already: a code other than the
        // one the requester came from is a new choice.
        if (!janela.logica().editando() || !cliente->gravaTexto())
            return;
        const int codigo = int(janela.logica().Tabela[QStringLiteral("Cod_Clifor")].AsInteger());
        if (codigo == copiado)
            return;
        // Stored before the call, so a second editingFinished during `escolhe`, such as one caused
        // by a message box taking the focus, finds the same code and stops.
        copiado = codigo;
        escolhe(codigo);
    });
}

TFoCadOrcamento::TFoCadOrcamento(QWidget* parent)
    : FormCabecalhoItens(std::make_unique<OrcamentoLogica>(), parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    BtnExportar = new QPushButton(QStringLiteral("Exportar PDF"), this);
    BtnExportar->setObjectName(QStringLiteral("BtnExportar"));
    BtnExportar->setAutoDefault(false);
    LinhaBotoes->insertWidget(1, BtnExportar);
    setTabOrder(BotaoIncluir, BtnExportar);
    setTabOrder(BtnExportar, BotaoAlterar);
    connect(BtnExportar, &QPushButton::clicked, this, [this] { orcamento().exportaPdf(); });

    auto* grupo = new QGroupBox(QStringLiteral(" Preço "), ExtrasItem);
    auto* gl = new QHBoxLayout(grupo);
    RbPorCliente = new QRadioButton(QStringLiteral("por Cliente"), grupo);
    RbDeLista = new QRadioButton(QStringLiteral("de Lista"), grupo);
    RbDeLista->setChecked(true);
    gl->addWidget(RbPorCliente);
    gl->addWidget(RbDeLista);
    ExtrasItem->layout()->addWidget(grupo);
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Lista"), ExtrasItem));
    CbLista = new QComboBox(ExtrasItem);
    CbLista->setObjectName(QStringLiteral("DBLookupComboBox2"));
    linha->addWidget(CbLista, 1);
    static_cast<QVBoxLayout*>(ExtrasItem->layout())->addLayout(linha);
    // The two buttons exclude each other, so this one signal serves both: choosing "de Lista"
    // arrives here as false. Clearing the box by code does not emit activated, so escolheLista is
    // not called.
    connect(RbPorCliente, &QRadioButton::toggled, this, [this](bool sim) {
        CbLista->setEnabled(!sim);
        if (sim)
            CbLista->setCurrentIndex(-1);
        orcamento().escolhePreco(sim ? PrecoItemOrcamento::PorCliente : PrecoItemOrcamento::DeLista);
    });
    connect(CbLista, &QComboBox::activated, this, [this](int i) { orcamento().escolheLista(CbLista->itemData(i).toInt()); });

    // A client chosen in the drop-down (the frame has written its code):
    // its name and telephone come; closing it without a choice changes
    // nothing.
    if (auto* cliente = qobject_cast<QComboBox*>(controle(QStringLiteral("DBLookupComboBox1"))))
        connect(cliente, qOverload<int>(&QComboBox::activated), this, [this, cliente](int i) {
            if (i >= 0 && logica().editando())
                orcamento().escolheCliente(cliente->itemData(i).toInt());
        });

    orcamento().abreEmissao = [this](int filial, int numero) {
        abreCadastro(QStringLiteral("TfoEmissaoOrcamentos"), nullptr, [filial, numero](QObject& o) {
            if (auto* e = qobject_cast<TfoEmissaoOrcamentos*>(&o))
                e->posiciona(filial, numero);
        });
    };
    // The list names of the branch, read once.
    executaComAviso([&] {
        garanteTabelasOrcamentos(logica().Tabela.banco());
        for (const auto& [lista, descricao] : ListasDoLookup(logica().Tabela.banco(), contexto().FilialAtual))
            CbLista->addItem(descricao, lista.toInt());
    });
    // Virtual calls made while the base class was being built cannot reach this class's
    // estadoMudou, so the state is applied now that BtnExportar exists.
    estadoMudou(logica().editando());
}

void TFoCadOrcamento::estadoMudou(bool editando)
{
    FormCabecalhoItens::estadoMudou(editando);
    if (BtnExportar)
        BtnExportar->setVisible(!editando);
}

// ---- the print screen -------------------------------------------------------------

EmissaoOrcamentosLogica::EmissaoOrcamentosLogica(Banco* banco) : Orcamentos(QStringLiteral("Orcam_C"), banco)
{
    const int inst = contexto().FatModNf;
    // Installations for which emissaoEmVias holds start with half a page, a signature and two
    // copies, or three for 102; the others keep the defaults of the options type. The dialog fills
    // its controls from these values.
    if (instalacoes::emissaoEmVias(inst)) {
        opcoes.copias = inst == 102 ? 3 : 2;
        opcoes.meiaPagina = true;
        opcoes.comAssinatura = true;
    }
    opcoes.instalacao = inst;
}

bool EmissaoOrcamentosLogica::FormShow()
{
    bool ok = executaComAviso([&] {
        // The filter keeps the current branch, and the empty index name goes with `ordem` 0 below.
        // If the index cannot be set the block is aborted, and the method answers false as it does
        // for an empty list.
        Orcamentos.DefineFiltro(QString(), {}, {QStringLiteral("Filial")}, {contexto().FilialAtual});
        if (!TrocaIndiceTabela(Orcamentos, QString()))
            Abort();
    });
    ordem = 0;
    return ok && !Orcamentos.IsEmpty();
}

void EmissaoOrcamentosLogica::mudaOrdem(int i)
{
    // The positions match the entries of ComboBoxOrcC. An index outside them, such as -1 for no
    // selection, changes nothing.
    static const char* const indices[] = {"", "KNome_Solic", "KFone_Solic"};
    if (i < 0 || i > 2)
        return;
    ordem = i;
    executaComAviso([&] {
        // The number is remembered before the index changes and located again afterwards, so the
        // same quote stays current in the new order.
        const QVariant n = Orcamentos.IsEmpty() ? QVariant() : Orcamentos[QStringLiteral("Num_Orcam")].Value();
        if (!TrocaIndiceTabela(Orcamentos, QString::fromLatin1(indices[i])))
            Abort();
        if (n.isValid())
            Orcamentos.Locate(QStringLiteral("Filial;Num_Orcam"), {contexto().FilialAtual, n});
    });
}

void EmissaoOrcamentosLogica::pesquisa(const QString& texto)
{
    if (texto.isEmpty() || !Orcamentos.Active())
        return;
    // The key begins with the branch and then takes the value for the current order. For branch 1
    // in number order, " 125 " searches {1, 125}, while text that is no number leaves just {1}.
    QVariantList chave{contexto().FilialAtual};
    if (ordem == 0) {
        bool ok = false;
        const int n = texto.trimmed().toInt(&ok);
        if (ok)
            chave << n;
    } else
        chave << texto;
    executaComAviso([&] { Orcamentos.FindNearest(chave); });
}

bool EmissaoOrcamentosLogica::posiciona(int filial, int numero)
{
    bool achou = false;
    executaComAviso([&] {
        // The screen may be positioned before its first show, so the list is opened here if
        // needed. Refresh comes before the search so that a quote saved after the opening can be
        // found.
        if (!Orcamentos.Active())
            FormShow();
        Orcamentos.Refresh();
        achou = Orcamentos.Locate(QStringLiteral("Filial;Num_Orcam"), {filial, numero});
    });
    return achou;
}

bool EmissaoOrcamentosLogica::BtnOKClick()
{
    if (!Orcamentos.Active() || Orcamentos.IsEmpty())
        return false;
    bool ok = false;
    executaComAviso([&] {
        ok = ImprimeOrcamentoTexto(motorImpressao(), Orcamentos.banco(), contexto().FilialAtual,
                                   int(Orcamentos[QStringLiteral("Num_Orcam")].AsInteger()), opcoes);
    });
    return ok;
}

TfoEmissaoOrcamentos::TfoEmissaoOrcamentos(QWidget* parent)
    : QDialog(parent), logica_(std::make_unique<EmissaoOrcamentosLogica>())
{
    setObjectName(QStringLiteral("foEmissaoOrcamentos"));
    setWindowTitle(QStringLiteral("Emissão de Orçamentos"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Ordem Pesquisa"), this));
    ComboBoxOrcC = new QComboBox(this);
    ComboBoxOrcC->setObjectName(QStringLiteral("ComboBoxOrcC"));
    ComboBoxOrcC->addItems({QStringLiteral("Nº Orçamento"), QStringLiteral("Nome Solicitante"), QStringLiteral("Fone Solicitante")});
    busca->addWidget(ComboBoxOrcC);
    busca->addWidget(new QLabel(QStringLiteral("Pesquizar"), this));
    EditOrcC = new QLineEdit(this);
    EditOrcC->setObjectName(QStringLiteral("EditOrcC"));
    busca->addWidget(EditOrcC, 1);
    raiz->addLayout(busca);
    DBGridOrc = new GradeDados(this);
    DBGridOrc->setObjectName(QStringLiteral("DBGridOrc"));
    DBGridOrc->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridOrc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridOrc->setCampos({QStringLiteral("Num_Orcam"), QStringLiteral("Data_Cad"), QStringLiteral("Nome_Solic"), QStringLiteral("Fone_Solic")});
    // Set before the table is opened, so the titles are applied at each opening; a column that is
    // not found is passed over.
    logica_->Orcamentos.AfterOpen = [](DataSet& d) {
        const std::pair<const char*, const char*> t[] = {
            {"Num_Orcam", "Nº Orçam."}, {"Data_Cad", "Data"}, {"Nome_Solic", "Nome Solicitante"}, {"Fone_Solic", "Fone Solicitante"}};
        for (const auto& [c, r] : t)
            if (Field* f = d.FindField(QString::fromLatin1(c)))
                f->DisplayLabel = QString::fromUtf8(r);
    };
    DBGridOrc->setDataSource(&logica_->Orcamentos);
    raiz->addWidget(DBGridOrc, 1);
    auto* opcoes = new QHBoxLayout;
    opcoes->addWidget(new QLabel(QStringLiteral("Quantid.Cópias"), this));
    SpinEditQtdCop = new QSpinBox(this);
    SpinEditQtdCop->setObjectName(QStringLiteral("SpinEditQtdCop"));
    SpinEditQtdCop->setRange(-999, 999);
    SpinEditQtdCop->setValue(logica_->opcoes.copias);
    opcoes->addWidget(SpinEditQtdCop);
    cbMeiaPag = new QCheckBox(QStringLiteral("Meia Página"), this);
    cbMeiaPag->setObjectName(QStringLiteral("cbMeiaPag"));
    cbMeiaPag->setChecked(logica_->opcoes.meiaPagina);
    opcoes->addWidget(cbMeiaPag);
    cbAssina = new QCheckBox(QStringLiteral("Com Assinatura"), this);
    cbAssina->setObjectName(QStringLiteral("cbAssina"));
    cbAssina->setChecked(logica_->opcoes.comAssinatura);
    opcoes->addWidget(cbAssina);
    opcoes->addStretch(1);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    for (QPushButton* b : {BtnOK, BtnCancelar}) {
        b->setAutoDefault(true);
        opcoes->addWidget(b);
    }
    raiz->addLayout(opcoes);
    // Connected after the entries were added, so filling the box does not reorder a list that is
    // still closed. clear() emits no textEdited, so emptying the search field does not move the
    // current row.
    connect(ComboBoxOrcC, &QComboBox::currentIndexChanged, this, [this](int i) {
        logica_->mudaOrdem(i);
        EditOrcC->clear();
        EditOrcC->setFocus();
    });
    connect(EditOrcC, &QLineEdit::textEdited, this, [this](const QString& t) { logica_->pesquisa(t); });
    // The options are copied at this moment and not as the controls change, so the logic prints
    // what the screen shows at the click.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        logica_->opcoes.copias = SpinEditQtdCop->value();
        logica_->opcoes.meiaPagina = cbMeiaPag->isChecked();
        logica_->opcoes.comAssinatura = cbAssina->isChecked();
        logica_->BtnOKClick();
        DBGridOrc->setFocus();
    });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::close);
    // Lettered as the registries are; Alt+M stays the menu strip's, this
    // window being opened beside the others.
    daLetrasAosBotoes(this, nullptr, QStringLiteral("M"));
    letras_ = respondeLetrasAlt(this, nullptr);
    resize(760, 480);
}

// Members are destroyed before QWidget deletes the child widgets, so the grid must let go of the
// table inside logica_ while that table still exists.
TfoEmissaoOrcamentos::~TfoEmissaoOrcamentos()
{
    delete letras_;
    DBGridOrc->setDataSource(nullptr);
}

// Qt sends a show event whenever the window is shown again; mostrado_ keeps a later one from
// running FormShow and resetting the order.
void TfoEmissaoOrcamentos::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    BtnOK->setEnabled(logica_->FormShow());
    DBGridOrc->setFocus();
}

void TfoEmissaoOrcamentos::posiciona(int filial, int numero)
{
    if (logica_->posiciona(filial, numero))
        BtnOK->setEnabled(true);
}

// QDialog would answer Enter by pressing its default button, so the key reaches it only when a
// button has the focus.
void TfoEmissaoOrcamentos::keyPressEvent(QKeyEvent* e)
{
    // Enter moves to the next control (the key itself is swallowed).
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace krav
