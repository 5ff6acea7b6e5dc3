/*
 * A two-page dialog in which the user picks a client and then edits the rows hanging from that
 * client; the constructor's flag makes the same class serve addresses or telephones. `showEvent`
 * orders the client list, `btOKClick` passes the key of the picked client on as master and swaps
 * the pages, and `btVoltarClick` swaps them back. With telephones the master goes to `enderecos_`
 * first, and `seguemEndereco` keys `lista_` by the address the user stands on. `tag` and
 * `clienteRegistro` must be set before the dialog is shown, because `showEvent` reads them.
 */
#include "registries/TfoCadEnderecos.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "ui/painel_lista_detalhe.h"
#include "ui/cadastro_base.h"
#include "ui/grade_dados.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace krav {

namespace {

// Each pair is the row's field and then its label; Fone1 and Fone2 share the label "Fone", so on
// screen only their place tells them apart.
std::vector<std::pair<QString, QString>> camposEndereco()
{
    return {{"Endereco", "Endereço"}, {"Numero", "Número"}, {"Complemento", "Complemento"}, {"Bairro", "Bairro"},
            {"Cep", "CEP"},           {"Cidade", "Cidade"}, {"Estado", "UF"},               {"Horario", "Horário"},
            {"Obra", "Obra"},         {"Fone1", "Fone"},    {"Responsavel", "Responsável"}, {"Fone2", "Fone"}};
}

} // namespace

// The branch is taken once, here: a change of `FilialAtual` while the window exists does not reach
// `escolha_`.
TfoCadEnderecos::TfoCadEnderecos(bool telefones, QWidget* parent)
    : QDialog(parent), telefones_(telefones), escolha_(contexto().FilialAtual),
      lista_(telefones ? configTelefones() : configEnderecos())
{
    setObjectName(telefones ? QStringLiteral("TfoCadTelefones") : QStringLiteral("TfoCadEnderecos"));
    setWindowTitle(telefones ? QStringLiteral("Cadastro de Telefones") : QStringLiteral("Cadastro de Endereços"));
    auto* raiz = new QVBoxLayout(this);
    Paginas = new QTabWidget(this);
    raiz->addWidget(Paginas);

    auto* clientes = new QWidget;
    auto* lc = new QVBoxLayout(clientes);
    GradeClientes = new GradeDados(clientes);
    GradeClientes->setCampos({QStringLiteral("Cod_Clifor"), QStringLiteral("NOME")});
    lc->addWidget(GradeClientes);
    auto* busca = new QHBoxLayout;
    Edit1 = new QLineEdit(clientes);
    Edit2 = new QLineEdit(clientes);
    btOK = new QPushButton(QStringLiteral("OK"), clientes);
    btFechar = new QPushButton(QStringLiteral("Fechar"), clientes);
    busca->addWidget(new QLabel(QStringLiteral("Código"), clientes));
    busca->addWidget(Edit1);
    busca->addWidget(new QLabel(QStringLiteral("Nome"), clientes));
    busca->addWidget(Edit2);
    busca->addWidget(btOK);
    busca->addWidget(btFechar);
    lc->addLayout(busca);
    Paginas->addTab(clientes, QStringLiteral("Clientes"));

    auto* detalhe = new QWidget;
    auto* ld = new QVBoxLayout(detalhe);
    // `enderecos_` and `GradeEnderecos` exist only in this case and stay null for addresses, so
    // code using them has to sit behind `telefones_` or a test of the grid.
    if (telefones_) {
        enderecos_ = std::make_unique<ListaDetalheLogica>(configEnderecos());
        GradeEnderecos = new GradeDados(detalhe);
        GradeEnderecos->setCampos({QStringLiteral("Codigo"), QStringLiteral("Endereco"), QStringLiteral("Cidade")});
        GradeEnderecos->setDataSource(&enderecos_->tabela());
        ld->addWidget(GradeEnderecos);
        Painel = new PainelListaDetalhe(lista_, {{"Fone", "Telefone"}, {"Contato", "Contato"}},
                                        {"Codigo", "Fone", "Contato"}, detalhe);
    } else {
        Painel = new PainelListaDetalhe(lista_, camposEndereco(), {"Codigo", "Endereco", "Cidade"}, detalhe);
    }
    ld->addWidget(Painel);
    btVoltar = new QPushButton(QStringLiteral("Voltar"), detalhe);
    ld->addWidget(btVoltar);
    Paginas->addTab(detalhe, telefones_ ? QStringLiteral("Telefones") : QStringLiteral("Endereços"));
    Paginas->setTabVisible(1, false);

    connect(btOK, &QPushButton::clicked, this, &TfoCadEnderecos::btOKClick);
    connect(btVoltar, &QPushButton::clicked, this, &TfoCadEnderecos::btVoltarClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    // `textEdited` fires for the user's typing alone, so the `clear` and `setText` calls in
    // `Edit1Enter` and `Edit2Enter` start no search. An emptied code is not searched, while an
    // emptied name is passed on.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!t.isEmpty())
            escolha_.buscaCodigo(t);
    });
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& t) { escolha_.buscaNome(t); });
    // While a detail row is being edited, neither the client nor the address may change, or the
    // master would move under the open edit.
    connect(Painel, &PainelListaDetalhe::estadoMudou, this, [this] {
        btVoltar->setEnabled(!lista_.editando());
        if (GradeEnderecos)
            GradeEnderecos->setEnabled(!lista_.editando());
    });
    // Connected after `setDataSource`, since a Qt view given another model also gets another
    // selection model, and a connection to the former one would fall silent.
    if (GradeEnderecos)
        connect(GradeEnderecos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { seguemEndereco(); });
}

TfoCadEnderecos::~TfoCadEnderecos() = default;

void TfoCadEnderecos::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (tag == 1 && !telefones_)
        Edit1Enter();
    else
        Edit2Enter();
}

// Orders by code and, when opened from the registry, starts on its client: with `clienteRegistro`
// 152 the edit shows "152" and the search is called by hand, as `setText` does not set it off.
void TfoCadEnderecos::Edit1Enter()
{
    Edit1->clear();
    Edit2->clear();
    escolha_.ordena(EscolhaClienteLogica::Ordem::Codigo);
    GradeClientes->setDataSource(&escolha_.clientes());
    if (tag == 1 && !telefones_) {
        Edit1->setText(QString::number(clienteRegistro));
        escolha_.buscaCodigo(Edit1->text());
    }
    Edit1->setFocus();
}

void TfoCadEnderecos::Edit2Enter()
{
    Edit1->clear();
    Edit2->clear();
    // Addresses go back to name order each time; telephones keep an order already chosen and take
    // the name only when there is none.
    if (!telefones_)
        escolha_.ordena(EscolhaClienteLogica::Ordem::Nome);
    else if (escolha_.ordem() == EscolhaClienteLogica::Ordem::Nenhuma)
        escolha_.ordena(EscolhaClienteLogica::Ordem::Nome);
    GradeClientes->setDataSource(&escolha_.clientes());
    Edit2->setFocus();
}

// The telephone list hangs from three values: branch, client and address code. A closed or empty
// address list hands over an empty key, so the former address's key is not left in force.
void TfoCadEnderecos::seguemEndereco()
{
    Table& e = enderecos_->tabela();
    if (!e.Active() || e.IsEmpty()) {
        lista_.defineMestre({});
        return;
    }
    lista_.defineMestre({e[QStringLiteral("Filial")].Value(), e[QStringLiteral("Cod_Clifor")].Value(),
                         e[QStringLiteral("Codigo")].Value()});
}

void TfoCadEnderecos::btOKClick()
{
    const QVariantList cliente = escolha_.atual();
    if (telefones_) {
        enderecos_->defineMestre(cliente);
        // Called directly because `currentRowChanged` reports only a change of row, and a new
        // client's list need not bring one.
        seguemEndereco();
    } else {
        lista_.defineMestre(cliente);
    }
    // The detail page appears before the client page is hidden, so one page is visible throughout;
    // `btVoltarClick` keeps the same order.
    Paginas->setTabVisible(1, true);
    Paginas->setTabVisible(0, false);
    Paginas->setCurrentIndex(1);
    Painel->Grade->setFocus();
}

void TfoCadEnderecos::btVoltarClick()
{
    Paginas->setTabVisible(0, true);
    Paginas->setTabVisible(1, false);
    Paginas->setCurrentIndex(0);
    GradeClientes->setFocus();
}

void registraFormulariosEnderecos()
{
    formularios().registra(QStringLiteral("TfoCadEnderecos"), [] { return new TfoCadEnderecos(false); });
    formularios().registra(QStringLiteral("TfoCadTelefones"), [] { return new TfoCadEnderecos(true); });
}

// A form without an "EdEndereco" row is left as it is. The button is a child of the form and the
// form is also the connection's context, so the captured reference is not used after the form is
// gone.
void ligaEnderecosAoCadastro(FormCadastro& f)
{
    if (!f.linhaDoControle(QStringLiteral("EdEndereco")))
        return;
    auto* mais = new QPushButton(QStringLiteral("+ Endereços"), &f);
    mais->setObjectName(QStringLiteral("Button12"));
    f.acrescentaNaLinha(QStringLiteral("EdEndereco"), mais);
    QObject::connect(mais, &QPushButton::clicked, &f, [&f] {
        Table& t = f.logica().Tabela;
        TfoCadEnderecos janela(false, &f);
        janela.tag = 1;
        // Read at the click, not when the button is made, so it follows the registry's row; a
        // closed or empty table gives 0.
        janela.clienteRegistro = t.Active() && !t.IsEmpty() ? int(t[QStringLiteral("Cod_Clifor")].AsInteger()) : 0;
        dialogos().executa(janela);
    });
}

} // namespace krav
