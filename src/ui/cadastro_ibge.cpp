/*
 * Runs a modal browse-and-edit dialog whose fields, labels and rules come from a ConfigIbge,
 * filled in here for countries and for municipalities. CadastroIbgeLogica puts the dataset into
 * insert or edit, posts or cancels, and records the outcome in an EstadoIbge. FormCadastroIbge
 * owns the widgets and forwards clicks and typing to that logic, which never touches them, so a
 * handler that switches tabs must call mostraEstado afterwards. On saving, confirmaTexto runs on
 * each edit before Gravar checks the dataset's fields and posts.
 */
#include "ui/cadastro_ibge.h"

#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/erros.h"
#include "data/modulos/dm_clifor.h"
#include "print/selecao_multipla.h"
#include "services/registro.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace krav {

// Initialised by position, so the values must follow the member order of ConfigIbge. The tail
// reads: has "Alterar", "Gravar" on at once, no search fields, no GIA-B field, close the table on
// leaving. The static object must outlive the windows, because the logic keeps only a reference to
// it.
const ConfigIbge& configPaises()
{
    static const ConfigIbge c{
        QStringLiteral("TFoCadPaises"),
        QStringLiteral("Tirvel - Cadastro de Países :"),
        [] () -> Table& { return DMClifor().TPaises; },
        {QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("CodGiaRS")},
        {QStringLiteral("Codigo do Páis"), QStringLiteral("Nome"), QStringLiteral("Codigo Pais na GIA RS")},
        {QStringLiteral("CODIGO"), QStringLiteral("NOME")},
        {QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("CodGiaRS")},
        {QStringLiteral("Codigo do Páis"), QStringLiteral("Nome"), QStringLiteral("Codigo Pais na GIA RS")},
        true,
        true,
        {},
        QString(),
        true,
    };
    return c;
}

const ConfigIbge& configMunicipios()
{
    // The required fields must be the first entries of the edits' list, in the same order, because
    // the Enter handling compares an edit's index with their count. The name must stay second,
    // where Enter in the GIA-B edit lands.
    static const ConfigIbge c{
        QStringLiteral("TFoCadMunicipiosIbge"),
        QStringLiteral("Tirvel - Cadastro de Cidades (IBGE)"),
        [] () -> Table& { return DMClifor().tbMunic; },
        {QStringLiteral("CoMunicipio"), QStringLiteral("NoMunicipio"), QStringLiteral("CoCep"), QStringLiteral("InFaixa"),
         QStringLiteral("CodMunRsGiaB")},
        {QStringLiteral("Codigo da Cidade no IBGE"), QStringLiteral("Nome"), QStringLiteral("Cep"), QString(),
         QStringLiteral("Codigo Cidade RS - Gia B")},
        {QStringLiteral("CoMunicipio"), QStringLiteral("NoMunicipio"), QStringLiteral("CoCep"), QStringLiteral("InFaixa")},
        {QStringLiteral("CoMunicipio"), QStringLiteral("NoMunicipio"), QStringLiteral("CalcCep"), QStringLiteral("CodMunRsGiaB")},
        {QStringLiteral("Codigo"), QStringLiteral("Nome"), QStringLiteral("Cep"), QStringLiteral("Cidade RS - Gia B")},
        false,
        false,
        // The stored fields; the calculated postal code is left out.
        {QStringLiteral("NoMunicipio"), QStringLiteral("CoMunicipio"), QStringLiteral("InFaixa"), QStringLiteral("CoCep"),
         QStringLiteral("CodMunRsGiaB")},
        QStringLiteral("CodMunRsGiaB"),
        false,
    };
    return c;
}

// ---- the logic -------------------------------------------------------------------

CadastroIbgeLogica::CadastroIbgeLogica(const ConfigIbge& cfg) : cfg_(cfg) {}

// The dataset's own state decides, not the visible tab: both a new row and a changed one count.
bool CadastroIbgeLogica::editando()
{
    const auto s = tabela().State();
    return s == dsInsert || s == dsEdit;
}

void CadastroIbgeLogica::FormCreate()
{
    // The dataset belongs to the shared module and may already be open, in which case its current
    // row is kept.
    if (!tabela().Active())
        tabela().Open();
    // A column without a matching title gets an empty label, since value(i) returns an empty
    // string past the end of the list.
    for (int i = 0; i < cfg_.colunasGrade.size(); ++i)
        tabela()[cfg_.colunasGrade[i]].DisplayLabel = cfg_.titulosGrade.value(i);
}

void CadastroIbgeLogica::consulta()
{
    estado_ = EstadoIbge{};
    // The default state enables "Alterar", so a configuration without it has to switch it off
    // after each reset.
    estado_.alterar = cfg_.temAlterar;
}

void CadastroIbgeLogica::cadastro()
{
    estado_.cadastro = true;
    estado_.sair = estado_.incluir = estado_.alterar = false;
    // estado_.gravar is left untouched here; the callers set it once the dataset has changed
    // state.
    estado_.cancelarVisivel = true;
    // The municipality current when the tab shows, not the row then typed.
    estado_.giaB = !cfg_.campoGiaB.isEmpty() && tabela()[cfg_.campos.first()].AsString().startsWith(QLatin1String("43"));
}

void CadastroIbgeLogica::FormShow() { consulta(); }

void CadastroIbgeLogica::Incluir()
{
    // Must come before Append: the GIA-B test reads the code of the row still current. Standing on
    // a code that begins with 43 enables that edit for the new row; after Append the code read
    // would be the new row's.
    cadastro();
    tabela().Append();
    // Set after Append, so it overrides whatever text changes during the append made of the flag.
    // Countries start with "Gravar" enabled, municipalities with it disabled until the required
    // edits hold text.
    estado_.gravar = cfg_.gravarAoIncluir;
}

void CadastroIbgeLogica::Alterar()
{
    if (!cfg_.temAlterar)
        return;
    cadastro();
    if (!TravaRegistro(tabela()))
        consulta();
    estado_.gravar = cfg_.gravarAoIncluir;
}

void CadastroIbgeLogica::TextosMudaram(const std::function<QString(const QString&)>& texto)
{
    // Starting from editando() keeps "Gravar" off when the texts change merely because another row
    // became current. For a country being included, the first text change replaces the initial
    // "enabled" with this rule: code typed but name empty gives false.
    bool cheios = editando();
    for (const QString& campo : cfg_.obrigatorios)
        cheios = cheios && !texto(campo).isEmpty();
    estado_.gravar = cheios;
}

bool CadastroIbgeLogica::Gravar()
{
    bool gravou = false;
    try {
        // Checks the dataset's fields rather than the edits' texts, so the caller must have
        // confirmed the edits first. The first empty field throws into the handler below, which
        // treats it like a refused post: the row is cancelled and what was typed is dropped.
        for (const QString& campo : cfg_.obrigatorios)
            if (tabela()[campo].AsString().isEmpty())
                throw ErroBanco(QStringLiteral("O campo '%1' precisa ter um valor").arg(campo));
        tabela().Post();
        gravou = true;
    } catch (const ErroBanco& e) {
        tabela().Cancel();
        dialogos().erro(e.mensagem());
    }
    consulta();
    return gravou;
}

void CadastroIbgeLogica::Cancelar()
{
    tabela().Cancel();
    consulta();
}

void CadastroIbgeLogica::FormClose()
{
    // A pending insert or edit is dropped before the table may be closed. The municipalities'
    // table stays open for the module's other users.
    if (editando())
        tabela().Cancel();
    if (cfg_.fechaTabelaAoSair)
        tabela().Close();
}

bool CadastroIbgeLogica::Localiza(const QString& campo, const QString& texto)
{
    // Empty text counts as not found, without asking the dataset, so the current row stays.
    return !texto.isEmpty() && tabela().Locate(campo, texto, loBoth);
}

// ---- the window ------------------------------------------------------------------

FormCadastroIbge::FormCadastroIbge(const ConfigIbge& cfg, QWidget* parent) : QDialog(parent), logica_(cfg)
{
    setObjectName(cfg.classe);
    setWindowTitle(cfg.titulo);
    setModal(true);
    // Opens the table and sets the column labels before the grid and the edits are bound to it.
    logica_.FormCreate();
    Table& t = logica_.tabela();

    Abas = new QTabWidget(this);
    auto* consulta = new QWidget;
    auto* vc = new QVBoxLayout(consulta);
    Grade = new GradeDados(consulta);
    Grade->setDataSource(&t);
    Grade->setCampos(cfg.colunasGrade);
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vc->addWidget(Grade);
    auto* busca = new QHBoxLayout;
    if (!cfg.camposBusca.isEmpty()) {
        busca->addWidget(new QLabel(QStringLiteral("Buscar por ..."), consulta));
        CbxLocaliza = new QComboBox(consulta);
        CbxLocaliza->addItems(cfg.camposBusca);
        EditLocaliza = new QLineEdit(consulta);
        BtnLocaliza = new QPushButton(QStringLiteral("Localiza"), consulta);
        busca->addWidget(CbxLocaliza);
        busca->addWidget(EditLocaliza, 1);
        busca->addWidget(BtnLocaliza);
        // Connected after addItems, so filling the list does not trigger it. Text typed for one
        // field is not kept for a search on another.
        connect(CbxLocaliza, &QComboBox::currentIndexChanged, EditLocaliza, &QLineEdit::clear);
        connect(EditLocaliza, &QLineEdit::textEdited, EditLocaliza, [this](const QString& s) {
            // setText moves the cursor to the end, so its position is saved and restored to let
            // the user type in mid-text. textEdited fires only for user input, hence setText does
            // not call this handler again.
            const int p = EditLocaliza->cursorPosition();
            EditLocaliza->setText(s.toUpper());
            EditLocaliza->setCursorPosition(p);
        });
        connect(EditLocaliza, &QLineEdit::returnPressed, BtnLocaliza, &QPushButton::click);
        connect(BtnLocaliza, &QPushButton::clicked, this,
                [this] { logica_.Localiza(CbxLocaliza->currentText(), EditLocaliza->text()); });
    } else {
        BtnLocalizarPais = new QPushButton(QStringLiteral("Localizar Pais"), consulta);
        busca->addWidget(BtnLocalizarPais);
        busca->addStretch();
        connect(BtnLocalizarPais, &QPushButton::clicked, this, &FormCadastroIbge::localizarPais);
    }
    vc->addLayout(busca);
    Abas->addTab(consulta, QStringLiteral("Consulta"));

    auto* pagina = new QWidget;
    auto* form = new QFormLayout(pagina);
    for (int i = 0; i < cfg.campos.size(); ++i) {
        auto* e = new EditDados(pagina);
        e->setObjectName(cfg.campos[i]);
        e->setDataSource(&t);
        e->setDataField(cfg.campos[i]);
        e->installEventFilter(this);
        // Connected after the field is bound, because textosMudaram uses btngravar, which is
        // created further down.
        connect(e, &QLineEdit::textChanged, this, &FormCadastroIbge::textosMudaram);
        form->addRow(cfg.rotulos.value(i), e);
        Edits << e;
    }
    Abas->addTab(pagina, QStringLiteral("Cadastro"));

    auto* botoes = new QHBoxLayout;
    btnsair = new QPushButton(QStringLiteral("Sair"), this);
    btninc = new QPushButton(QStringLiteral("Incluir"), this);
    if (cfg.temAlterar)
        btnAlt = new QPushButton(QStringLiteral("Alterar"), this);
    btngravar = new QPushButton(QStringLiteral("Gravar"), this);
    btncancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    for (QPushButton* b : {btnsair, btninc, btnAlt, btngravar, btncancelar})
        if (b) {
            // In a QDialog, push buttons are auto-default and Enter could press one; here Enter is
            // meant to walk the edits.
            b->setAutoDefault(false);
            botoes->addWidget(b);
        }
    auto* v = new QVBoxLayout(this);
    v->addWidget(Abas);
    v->addLayout(botoes);

    connect(btnsair, &QPushButton::clicked, this, &QDialog::reject);
    connect(btninc, &QPushButton::clicked, this, [this] {
        logica_.Incluir();
        mostraEstado();
        Edits.first()->setFocus();
    });
    if (btnAlt)
        connect(btnAlt, &QPushButton::clicked, this, [this] {
            logica_.Alterar();
            mostraEstado();
            Edits.first()->setFocus();
        });
    connect(btngravar, &QPushButton::clicked, this, &FormCadastroIbge::gravar);
    connect(btncancelar, &QPushButton::clicked, this, [this] {
        logica_.Cancelar();
        mostraEstado();
    });
    resize(640, 420);
}

FormCadastroIbge::~FormCadastroIbge()
{
    // The dataset belongs to the module, while the child widgets are destroyed only later, by the
    // QWidget base. Unbinding them here ends the link while both sides still exist.
    for (EditDados* e : Edits)
        e->setDataSource(nullptr);
    Grade->setDataSource(nullptr);
}

void FormCadastroIbge::mostraEstado()
{
    const EstadoIbge& s = logica_.estado();
    Abas->setTabVisible(0, !s.cadastro);
    Abas->setTabVisible(1, s.cadastro);
    Abas->setCurrentIndex(s.cadastro ? 1 : 0);
    btnsair->setEnabled(s.sair);
    btninc->setEnabled(s.incluir);
    if (btnAlt)
        btnAlt->setEnabled(s.alterar);
    btngravar->setEnabled(s.gravar);
    btncancelar->setVisible(s.cancelarVisivel);
    // For countries this name is empty and matches no edit, so all their edits stay enabled.
    const QString& giaB = logica_.config().campoGiaB;
    for (EditDados* e : Edits)
        if (e->dataField() == giaB)
            e->setEnabled(s.giaB);
}

void FormCadastroIbge::textosMudaram()
{
    // Reads the edits' current texts, because the dataset need not hold them until they are
    // confirmed. A field without an edit counts as empty, which keeps "Gravar" off.
    logica_.TextosMudaram([this](const QString& campo) {
        for (EditDados* e : Edits)
            if (e->dataField() == campo)
                return e->text();
        return QString();
    });
    btngravar->setEnabled(logica_.estado().gravar);
}

void FormCadastroIbge::gravar()
{
    // The first edit that rejects its text stops the save: nothing is posted, and the tab and the
    // typed values stay.
    for (EditDados* e : Edits)
        if (!e->confirmaTexto())
            return;
    // The result is not needed: saved or refused, the logic is back on "Consulta", and the focus
    // goes to "Incluir" for the next row.
    logica_.Gravar();
    mostraEstado();
    btninc->setFocus();
}

void FormCadastroIbge::localizarPais()
{
    PedidoSelecaoMultipla p;
    p.selectPart = QStringLiteral(" SELECT Codigo as Codigo, Nome as Descricao FROM PAISES ");
    p.colunaCodigo = QStringLiteral("Codigo");
    p.colunaDescricao = QStringLiteral("Nome");
    p.campoChave = QStringLiteral("Codigo");
    p.maximo = 1;
    QLineEdit oculto;
    const std::optional<QString> escolhido = PesquisaSelecaoMultipla(nullptr, p, &oculto);
    // No result, or an empty one, leaves the current row alone.
    if (escolhido && !escolhido->isEmpty())
        logica_.tabela().Locate(QStringLiteral("CODIGO"), *escolhido);
}

void FormCadastroIbge::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The constructor never applies the state to the widgets; this does it, starting on
    // "Consulta".
    logica_.FormShow();
    mostraEstado();
}

void FormCadastroIbge::done(int r)
{
    // The flag makes the closing steps run once, even if done() is called again. They come before
    // QDialog::done, so the pending row is already cancelled when the dialog reports its result.
    if (!fechado_) {
        fechado_ = true;
        logica_.FormClose();
    }
    QDialog::done(r);
}

// Enter in an edit that holds text moves on: along the required edits and
// then to "Gravar"; from the GIA-B edit to the name.
bool FormCadastroIbge::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        auto* edit = qobject_cast<EditDados*>(alvo);
        if (edit && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
            if (!edit->text().isEmpty()) {
                const int i = int(Edits.indexOf(edit));
                const int obrigatorios = int(logica_.config().obrigatorios.size());
                edit->confirmaTexto();
                // With the municipalities' four required fields, Enter goes from index 0 to 1, 2
                // and 3; at 3 the test 4 < 4 fails and "Gravar" gets the focus. A country's third
                // edit, which is not required, also leads to "Gravar".
                if (i + 1 < obrigatorios)
                    Edits[i + 1]->setFocus();
                else if (edit->dataField() == logica_.config().campoGiaB)
                    Edits[1]->setFocus();
                else
                    btngravar->setFocus();
            }
            // Enter is consumed even in an empty edit, so the focus stays there and the dialog
            // never sees the key.
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

void registraFormulariosIbge()
{
    // The lambda captures the pointer by value, and it stays valid because the configurations are
    // static. Registering touches no table; that happens when a window is created.
    for (const ConfigIbge* c : {&configPaises(), &configMunicipios()})
        formularios().registra(c->classe, [c] { return new FormCadastroIbge(*c); });
}

} // namespace krav
