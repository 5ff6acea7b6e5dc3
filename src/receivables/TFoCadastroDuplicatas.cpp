/*
 * Two dialogs for keeping receivables: a small one that picks client, date and document number for
 * a new record, and the main screen with the client and receivable lists and the edit tabs. The
 * main screen keeps no business state of its own: button handlers that change data run through
 * executa, which reads the edits into logica, calls one logica method and shows the result again.
 * Whether logica.modo is empty decides between list and editing, and so which tabs and buttons are
 * available. The edit fields are built from one table into campos, and reading, showing and
 * filling their lists all walk that vector. The data sets belong to the dialogs' members, so the
 * grids are detached before those members go.
 */
#include "receivables/TFoCadastroDuplicatas.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "print/relatorio_padronizado.h"
#include "receivables/grade_duplicatas.h"
#include "receivables/janelas_receber.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>

namespace krav {

namespace {

// Creates an edit owned by pai and gives it an object name. With tamanho 0 the length limit is not
// touched, so the Qt default stays.
QLineEdit* novoEdit(QWidget* pai, const QString& nome, int tamanho = 0)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    if (tamanho)
        e->setMaxLength(tamanho);
    return e;
}

} // namespace

// ---- "Inclusao de Documento" --------------------------------------------------------------

TFoIncDupl::TFoIncDupl(const QString& nomeSugerido, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFoIncDupl"));
    setWindowTitle(QStringLiteral("Inclusao de Documento"));
    auto* raiz = new QVBoxLayout(this);
    gradeClientes = new GradeDados(this);
    gradeClientes->setObjectName(QStringLiteral("gradeClientesInc"));
    gradeClientes->setCampos({QStringLiteral("Cod_Clifor"), QStringLiteral("Nome")});
    raiz->addWidget(gradeClientes, 1);
    auto* f = new QFormLayout;
    edPesquisa = novoEdit(this, QStringLiteral("edPesquisa"), 40);
    edData = novoEdit(this, QStringLiteral("edData"), 10);
    // With this mask text() leaves out the unfilled positions but keeps the slashes, so an
    // untouched date reads as "//" and not as an empty string. Code that tests for an empty date
    // has to remove the slashes first, as OkClick does.
    edData->setInputMask(QStringLiteral("99/99/9999;_"));
    edDocumento = novoEdit(this, QStringLiteral("edDocumento"), 10);
    f->addRow(QStringLiteral("Pesquisar Nome/Fantasia"), edPesquisa);
    f->addRow(QStringLiteral("Data"), edData);
    f->addRow(QStringLiteral("Documento"), edDocumento);
    raiz->addLayout(f);
    auto* b = new QHBoxLayout;
    btOk = botaoJanela(QStringLiteral("Ok"), this);
    btCancelar = botaoJanela(QStringLiteral("Cancelar"), this);
    b->addStretch();
    b->addWidget(btOk);
    b->addWidget(btCancelar);
    raiz->addLayout(b);

    const Contexto& ctx = contexto();
    // Decides the search column for the whole dialog. The sort order below and both Locate calls
    // have to use the same column, so that names starting alike sit together while the user types;
    // Cod_Clifor then gives equal names a steady order.
    const bool fantasia = ctx.FatModNf == 95;
    clientes.setBanco(&bancoEmpresa());
    clientes.SetSQL(QStringLiteral("SELECT Cod_Clifor, Nome, Fantasia, Ativo FROM Clifor WHERE Filial = :FIL AND Sistema = :SIS ORDER BY ") +
                    (fantasia ? QStringLiteral("Fantasia, Cod_Clifor") : QStringLiteral("Nome, Cod_Clifor")));
    clientes.ParamByName(QStringLiteral("FIL"), ctx.FilialAtual);
    clientes.ParamByName(QStringLiteral("SIS"), ctx.SistemaDuplicata);
    clientes.Open();
    rotulaCampos(clientes, {{"Cod_Clifor", "Codigo"}, {"Nome", "Nome"}});
    gradeClientes->setDataSource(&clientes);
    gradeClientes->horizontalHeader()->setStretchLastSection(true);
    // Enter on the list goes on to the fields, as everywhere in the dialog.
    gradeClientes->setTabKeyNavigation(false);
    connect(edPesquisa, &QLineEdit::textEdited, this, [this, fantasia](const QString& t) {
        clientes.Locate(fantasia ? QStringLiteral("Fantasia") : QStringLiteral("Nome"), QVariantList{t}, loBoth);
    });
    // setText raises textChanged but not textEdited, so putting the upper-case text back does not
    // call this handler again.
    connect(edDocumento, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (contexto().FatModNf == 78 && t != t.toUpper())
            edDocumento->setText(t.toUpper());
    });
    connect(btOk, &QPushButton::clicked, this, &TFoIncDupl::OkClick);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : {static_cast<QWidget*>(gradeClientes), static_cast<QWidget*>(edPesquisa), static_cast<QWidget*>(edData),
                       static_cast<QWidget*>(edDocumento), static_cast<QWidget*>(btOk), static_cast<QWidget*>(btCancelar)})
        w->installEventFilter(this);
    edPesquisa->setFocus();
    edPesquisa->setText(nomeSugerido);
    // Setting the text from code does not raise textEdited, so the search handler above has not
    // run for the suggested name. The list is moved here by hand, and left where it is when there
    // is no suggestion.
    if (!nomeSugerido.isEmpty())
        clientes.Locate(fantasia ? QStringLiteral("Fantasia") : QStringLiteral("Nome"), QVariantList{nomeSugerido}, loBoth);
    resize(560, 420);
}

// clientes is a member and is destroyed before the child widgets, which go in the base class
// destructor. Without this the grid would for a moment point at a data set that no longer exists.
TFoIncDupl::~TFoIncDupl() { gradeClientes->setDataSource(nullptr); }

// Checks the chosen client, the date and the document, and fills resultado only when nothing is
// refused. On a refusal the dialog stays open with what was typed; with no client to choose the
// button does nothing.
void TFoIncDupl::OkClick()
{
    if (!clientes.Active() || clientes.IsEmpty())
        return;
    const QString digitada = edData->text();
    // An untouched mask reads "//", which becomes empty once the slashes are removed and gives no
    // date without asking LeData. A missing date and an unreadable one both end as nullopt and
    // reach recusaInclusao as an invalid QDate.
    const std::optional<QDate> d = QString(digitada).remove(QLatin1Char('/')).trimmed().isEmpty() ? std::nullopt : LeData(digitada);
    // A client whose Ativo is null counts as active; only an explicit false is passed on as
    // inactive.
    const QString recusa = recusaInclusao(clientes[QStringLiteral("Ativo")].IsNull() || clientes[QStringLiteral("Ativo")].AsBoolean(),
                                          d.value_or(QDate()), edDocumento->text());
    // The field to correct is chosen from the wording of the refusal: a text starting with "Data"
    // sends the focus to the date, any other to the document. Changing the messages in
    // recusaInclusao can therefore change where the cursor lands.
    if (!recusa.isEmpty()) {
        dialogos().mostra(recusa);
        (recusa.startsWith(QStringLiteral("Data")) ? edData : edDocumento)->setFocus();
        return;
    }
    // Dereferencing d depends on recusaInclusao having refused an invalid date above, so that rule
    // must stay there. The client is taken from the current row of the list, not from the search
    // text, and the document is stored without outer spaces.
    resultado = InclusaoDocumento{int(clientes[QStringLiteral("Cod_Clifor")].AsInteger()), *d, edDocumento->text().trimmed()};
    accept();
}

bool TFoIncDupl::eventFilter(QObject* o, QEvent* e) { return enterAvanca(o, e) || QDialog::eventFilter(o, e); }

// ---- "Cadastro de Duplicatas" ----------------------------------------------------------

TFoCadastroDuplicatas::TFoCadastroDuplicatas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFoCadastroDuplicatas"));
    setWindowTitle(QStringLiteral("Cadastro de Duplicatas"));
    auto* raiz = new QVBoxLayout(this);
    Abas = new QTabWidget(this);
    raiz->addWidget(Abas);

    // ---- "Lista"
    auto* lista = new QWidget(this);
    auto* vl = new QVBoxLayout(lista);
    gradeClientes = new GradeDados(lista);
    gradeClientes->setObjectName(QStringLiteral("gradeClientesCad"));
    gradeClientes->setCampos({QStringLiteral("Cod_Clifor"), QStringLiteral("Nome"), QStringLiteral("Fantasia"), QStringLiteral("CGC")});
    vl->addWidget(gradeClientes, 1);
    auto* busca = new QHBoxLayout;
    edCodigo = novoEdit(lista, QStringLiteral("edCodigo"), 9);
    edNome = novoEdit(lista, QStringLiteral("edNome"), 40);
    edDuplicata = novoEdit(lista, QStringLiteral("edDuplicata"), 10);
    busca->addWidget(new QLabel(QStringLiteral("Codigo"), lista));
    busca->addWidget(edCodigo);
    busca->addWidget(new QLabel(QStringLiteral("Nome"), lista));
    busca->addWidget(edNome, 2);
    busca->addWidget(new QLabel(QStringLiteral("Duplicata"), lista));
    busca->addWidget(edDuplicata);
    vl->addLayout(busca);
    gradeDuplicatas = new GradeDuplicatas(lista);
    gradeDuplicatas->setObjectName(QStringLiteral("gradeDuplicatasCad"));
    gradeDuplicatas->setCampos({QStringLiteral("Filial"), QStringLiteral("SISTEMA"), QStringLiteral("Cod_Clifor"),
                                QStringLiteral("DUPLICATA"), QStringLiteral("VALOR"), QStringLiteral("Saldo"),
                                QStringLiteral("DATA_ENT"), QStringLiteral("DATA_EMI"), QStringLiteral("DATA_VEN"),
                                QStringLiteral("Cod_Banco"), QStringLiteral("OBS1"), QStringLiteral("Dias_Prorr"),
                                QStringLiteral("Vlr_Desag"), QStringLiteral("Vlr_AdVal"), QStringLiteral("Taxa_Cobr"),
                                QStringLiteral("Vlr_IOF"), QStringLiteral("Vlr_CPMF"), QStringLiteral("Nota"),
                                QStringLiteral("TDoc_Cod"), QStringLiteral("Cod_Histo"), QStringLiteral("Cod_Moeda"),
                                QStringLiteral("Cod_Vend1"), QStringLiteral("Cod_Vend2"), QStringLiteral("Cod_CCusto")});
    gradeDuplicatas->setAlternatingRowColors(true);
    // The grid gets a function and not a copy of the date, so it follows logica.hoje even when
    // that is set after this point, as abre runs later in this constructor.
    gradeDuplicatas->hoje = [this] { return logica.hoje; };
    vl->addWidget(gradeDuplicatas, 2);
    auto* filtro = new QHBoxLayout;
    const auto data = [&](const char* rotulo, const char* nome) {
        filtro->addWidget(new QLabel(QString::fromUtf8(rotulo), lista));
        QLineEdit* e = novoEdit(lista, QString::fromLatin1(nome), 10);
        filtro->addWidget(e);
        return e;
    };
    edVencIni = data("Vencimento Inicial", "edVencIni");
    edVencFim = data("Vencimento Final", "edVencFim");
    edEntIni = data("Entrada Inicial", "edEntIni");
    edEntFim = data("Entrada Final", "edEntFim");
    filtro->addWidget(new QLabel(QStringLiteral("Situação"), lista));
    cbSituacao = new QComboBox(lista);
    cbSituacao->addItems({QStringLiteral("Em Aberto"), QStringLiteral("Liquidadas"), QStringLiteral("Todas")});
    // Starts on "Todas". The choice and the four dates beside it reach the logic only when
    // btFiltrar is pressed; changing them alone does not touch the list.
    cbSituacao->setCurrentIndex(2);
    filtro->addWidget(cbSituacao);
    btFiltrar = botaoJanela(QStringLiteral("  Filtrar"), lista);
    filtro->addWidget(btFiltrar);
    vl->addLayout(filtro);
    auto* legenda = new QHBoxLayout;
    for (const auto& [texto, cor] : std::vector<std::pair<const char*, const char*>>{
             {"Normal", "black"}, {"Liquidada", "blue"}, {"Vencendo Hoje", "green"}, {"Vencidas", "red"}}) {
        auto* l = new QLabel(QString::fromUtf8(texto), lista);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(cor)));
        legenda->addWidget(l);
    }
    legenda->addStretch();
    vl->addLayout(legenda);
    Abas->addTab(lista, QStringLiteral("Lista"));

    // ---- edit tabs: one table of fields
    struct Def {
        // Page number from 1 to 3, used directly as index into paginas, formas and n; 0 is the
        // list tab, which has no fields in this table.
        int aba;
        const char* rotulo;
        const char* campo;
        // 'T' text, 'N' whole number, 'M' money, 'D' date. It selects the validator or mask here,
        // the parsing in leCampos and the formatting in mostra, so a new kind has to be added in
        // all three places.
        char tipo;
        bool somenteLeitura;
    };
    // The order of the rows is the layout: on each page the fields go alternately to the left and
    // the right column. On "Principal" DUPLICATA goes left, Cod_Clifor right, DATA_ENT left again,
    // so a row put in the middle moves the later ones across.
    const Def defs[] = {
        {1, "Documento", "DUPLICATA", 'T', true},    {1, "Codigo", "Cod_Clifor", 'N', true},
        {1, "Entrada", "DATA_ENT", 'D', true},       {1, "Valor", "VALOR", 'M', false},
        {1, "Saldo", "Saldo", 'M', true},            {1, "Emissao", "DATA_EMI", 'D', false},
        {1, "Vencimento", "DATA_VEN", 'D', false},   {1, "Tipo", "TDoc_Cod", 'N', false},
        {1, "Banco", "Cod_Banco", 'N', false},       {1, "Contabil", "COD_CONTAB", 'N', false},
        {1, "Cent.Custo", "Cod_CCusto", 'N', false}, {1, "Historico", "Cod_Histo", 'N', false},
        {1, "Fluxo", "Reduzido", 'N', false},        {1, "Vendedor(1)", "Cod_Vend1", 'N', false},
        {1, "Vendedor(2)", "Cod_Vend2", 'N', false}, {1, "% Comissao (1)", "COMISS1", 'M', false},
        {1, "Vlr.Comissao (1)", "VLRCOMISS1", 'M', false}, {1, "% Comissao (2)", "COMISS2", 'M', false},
        {1, "Vlr.Comissao(2)", "VLRCOMISS2", 'M', false}, {1, "Obs.", "OBS1", 'T', false},
        {1, "", "OBS2", 'T', false},                 {1, "Número Nota", "Nota", 'N', false},
        {1, "Contratante", "Contratant", 'N', false}, {1, "Contrato", "Contrato", 'T', false},
        {1, "Cobrador", "Cobrador", 'T', false},     {1, "Incluido por", "Usuario", 'T', true},
        {2, "Pedido", "PEDIDO", 'T', false},         {2, "Desconto", "PER_DESC", 'M', false},
        {2, "Vlr.Icms", "VALOR_ICMS", 'M', false},   {2, "Vlr.Ipi", "VALOR_IPI", 'M', false},
        {2, "Vlr.Merc.", "VALOR_MERC", 'M', false},  {2, "Registro", "NUM_REGIST", 'T', false},
        {2, "Dias Prot.", "PROTEST_DD", 'N', false}, {2, "Instr.Banco", "Instr_Banc", 'N', false},
        {2, "Deve Juros", "DEVE_JURO", 'T', false},  {2, "% Juros Atraso", "PERC_JURO", 'M', false},
        {2, "Juros por Dia", "DPL_JURCOB", 'M', false}, {2, "Tx.Cobrança", "Taxa_Cobr", 'M', false},
        {2, "Vlr.Frete", "Vlr_Frete", 'M', false},   {2, "Data Remessa", "DTA_REMESS", 'D', false},
        {2, "Dias Prorr.", "Dias_Prorr", 'N', true}, {2, "Aditivo", "Contrato", 'T', true},
        {3, "Nosso Numero", "NUM_REGIST", 'T', false}, {3, "IPTE", "Cod_Barras", 'T', false},
        {3, "Banco", "Banco_Favorecido", 'N', false}, {3, "Agencia", "Ag_Favorecido", 'T', false},
        {3, "Conta", "Conta_Favorecido", 'T', false}, {3, "Nosso Numero", "NossoNumero_Favorecido", 'T', false},
        {3, "Uso do Banco", "UsoDoBanco", 'T', false},
    };
    QFormLayout* formas[4] = {nullptr, nullptr, nullptr, nullptr};
    QWidget* paginas[4] = {nullptr, nullptr, nullptr, nullptr};
    const char* titulos[] = {"", "Principal", "Adicional", "Contas a Pagar"};
    for (int i = 1; i <= 3; ++i) {
        paginas[i] = new QWidget(this);
        auto* g = new QGridLayout(paginas[i]);
        formas[i] = new QFormLayout;
        auto* outra = new QFormLayout;
        g->addLayout(formas[i], 0, 0);
        g->addLayout(outra, 0, 1);
        g->setRowStretch(1, 1);
        // The right-hand layout travels as an untyped pointer in a property of its page. The
        // reader below casts it back to QFormLayout, so exactly that type must be stored.
        paginas[i]->setProperty("segunda", QVariant::fromValue(static_cast<void*>(outra)));
        Abas->addTab(paginas[i], QString::fromUtf8(titulos[i]));
    }
    // The fields with a look-up list: the code (or text) is typed or the
    // name chosen, each following the other.
    static const QStringList comLista = {QStringLiteral("TDoc_Cod"),   QStringLiteral("Cod_Banco"),  QStringLiteral("COD_CONTAB"),
                                         QStringLiteral("Cod_CCusto"), QStringLiteral("Cod_Histo"),  QStringLiteral("Reduzido"),
                                         QStringLiteral("Cod_Vend1"),  QStringLiteral("Cod_Vend2"),  QStringLiteral("Contratant"),
                                         QStringLiteral("Cobrador")};
    int n[4] = {0, 0, 0, 0};
    for (const Def& d : defs) {
        const QString campo = QString::fromLatin1(d.campo);
        // Contrato appears twice: on tab 1 it can be edited and has a list, on tab 2 it is a
        // read-only copy labelled "Aditivo". The page number is what tells them apart here and in
        // the object name below, edContratoPrincipal against edContrato.
        const bool temLista = comLista.contains(campo) || (d.aba == 1 && campo == QLatin1String("Contrato"));
        // A field with its list sits in a frame of its own, made first so the
        // code comes before its list in the Tab order.
        QWidget* par = temLista ? new QWidget(paginas[d.aba]) : nullptr;
        QLineEdit* e = novoEdit(par ? par : paginas[d.aba],
                                QStringLiteral("ed") + campo + (d.aba == 1 && campo == QLatin1String("Contrato") ? QStringLiteral("Principal")
                                                                                                             : QString()));
        e->setReadOnly(d.somenteLeitura);
        // Read-only fields take no focus, so moving through the form by keyboard passes over them.
        if (d.somenteLeitura)
            e->setFocusPolicy(Qt::NoFocus);
        // Codes and numbers take digits only, money its own form.
        if (d.tipo == 'N')
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,9}$")), e));
        else if (d.tipo == 'M')
            campoMoeda(e);
        else if (d.tipo == 'D' && !d.somenteLeitura)
            e->setInputMask(QStringLiteral("99/99/9999;_"));
        // The counter is raised after the test: with 0 the field goes left, with 1 right, with 2
        // left again. The extra rows for cbVencimento and btAditivo do not count and go under the
        // field they follow.
        auto* alvo = n[d.aba]++ % 2 == 0 ? formas[d.aba]
                                           : static_cast<QFormLayout*>(paginas[d.aba]->property("segunda").value<void*>());
        QComboBox* lista = nullptr;
        if (par) {
            auto* h = new QHBoxLayout(par);
            h->setContentsMargins(0, 0, 0, 0);
            lista = new QComboBox(par);
            // The list takes the name of its edit with another prefix: edCod_Banco gives
            // cbCod_Banco.
            lista->setObjectName(QStringLiteral("cb") + e->objectName().mid(2));
            const bool codigo = d.tipo == 'N';
            if (codigo)
                e->setMaximumWidth(70);
            h->addWidget(e, codigo ? 0 : 1);
            h->addWidget(lista, codigo ? 1 : 0);
            // The activated signal comes from a user's choice and not from setCurrentIndex, and
            // setText does not raise textEdited, so this handler and the next can drive each
            // other's widget without looping. Index 0 is the blank entry and clears the edit.
            connect(lista, &QComboBox::activated, this, [e, lista](int i) {
                const QVariant v = lista->itemData(i);
                e->setText(i <= 0 || !v.isValid() ? QString() : v.toString());
            });
            // A code missing from the list shows the blank entry but stays in the edit: typing 12
            // with no such item makes findData return -1, which becomes index 0. The value saved
            // is the one in the edit, as leCampos does not read these lists. The nine digits the
            // validator allows fit in an int.
            connect(e, &QLineEdit::textEdited, this, [lista, codigo](const QString& t) {
                const QString x = t.trimmed();
                const int i = x.isEmpty() ? 0 : codigo ? lista->findData(x.toInt()) : lista->findData(x);
                lista->setCurrentIndex(i < 0 ? 0 : i);
            });
            alvo->addRow(QString::fromUtf8(d.rotulo), par);
        } else {
            alvo->addRow(QString::fromUtf8(d.rotulo), e);
        }
        // From here on this entry is how the field is reached. The last member is null for a field
        // without a list, and the code that walks campos has to test it.
        campos.push_back({campo, d.tipo, e, lista});
        if (QString::fromLatin1(d.campo) == QLatin1String("DATA_VEN")) {
            cbVencimento = new QComboBox(paginas[d.aba]);
            cbVencimento->addItems({QString(), QStringLiteral("A VISTA"), QStringLiteral("APRESENTAÇÃO")});
            alvo->addRow(QString(), cbVencimento);
        }
        if (QString::fromLatin1(d.campo) == QLatin1String("Contrato")) {
            btAditivo = botaoJanela(QStringLiteral("!"), paginas[d.aba]);
            btAditivo->setToolTip(QStringLiteral("Permite alterar o numero de aditivo associado a este movimento"));
            alvo->addRow(QString(), btAditivo);
        }
    }
    memoObservacao = new QPlainTextEdit(this);
    memoObservacao->setObjectName(QStringLiteral("memoObservacao"));
    Abas->addTab(memoObservacao, QStringLiteral("Observações"));

    auto* barra = new QHBoxLayout;
    btIncluir = botaoJanela(QStringLiteral("  Incluir"), this);
    btAlterar = botaoJanela(QStringLiteral("Alterar"), this);
    btExcluir = botaoJanela(QStringLiteral("Excluir"), this);
    btImprimir = botaoJanela(QStringLiteral("Imprimir"), this);
    btGravar = botaoJanela(QStringLiteral("Gravar"), this);
    btCancelar = botaoJanela(QStringLiteral("Cancelar"), this);
    btFechar = botaoJanela(QStringLiteral("Fechar"), this);
    for (QPushButton* b : {btIncluir, btAlterar, btExcluir, btImprimir, btGravar, btCancelar, btFechar})
        barra->addWidget(b);
    raiz->addLayout(barra);

    // Lets the logic ask for the new document without knowing any window. Only OkClick fills
    // resultado, so cancelling the dialog hands the logic no document.
    logica.dialogoInclusao = [this](const QString& nome) -> std::optional<InclusaoDocumento> {
        TFoIncDupl d(nome, this);
        dialogos().executa(d);
        return d.resultado;
    };
    connect(btIncluir, &QPushButton::clicked, this, [this] { executa([this] { logica.IncluirClick(); }); });
    connect(btAlterar, &QPushButton::clicked, this, [this] { executa([this] { logica.AlterarClick(); }); });
    connect(btExcluir, &QPushButton::clicked, this, [this] { executa([this] { logica.ExcluirClick(); }); });
    connect(btGravar, &QPushButton::clicked, this, [this] { executa([this] { logica.GravarClick(); }); });
    connect(btCancelar, &QPushButton::clicked, this, [this] { executa([this] { logica.CancelarClick(); }); });
    connect(btAditivo, &QPushButton::clicked, this, [this] { executa([this] { logica.AditivoClick(); }); });
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    // The filter values are copied here because leCampos, called by executa, handles the edit tabs
    // alone and returns at once outside editing. They must be set before FiltrarClick runs.
    connect(btFiltrar, &QPushButton::clicked, this, [this] {
        logica.vencimentoInicial = edVencIni->text();
        logica.vencimentoFinal = edVencFim->text();
        logica.entradaInicial = edEntIni->text();
        logica.entradaFinal = edEntFim->text();
        logica.situacao = cbSituacao->currentText();
        executa([this] { logica.FiltrarClick(); });
    });
    // Printing changes no record, so it does not go through executa. The button is disabled while
    // the report call runs, to keep a second press from starting another.
    connect(btImprimir, &QPushButton::clicked, this, [this] {
        if (!logica.podeListar())
            return;
        btImprimir->setEnabled(false);
        ImprimeRelatorioPadronizado(QStringLiteral("Relatório de Duplicatas "), *gradeDuplicatas, objectName(), logica.duplicatas());
        btImprimir->setEnabled(true);
    });
    connect(edNome, &QLineEdit::textEdited, this, [this](const QString& t) {
        logica.clientes().Locate(contexto().FatModNf == 95 ? QStringLiteral("Fantasia") : QStringLiteral("Nome"), QVariantList{t}, loBoth);
    });
    // Text that is not a whole number, an empty field included, leaves the list on its current
    // client.
    connect(edCodigo, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (const std::optional<qint64> c = LeInteiro(t.trimmed()))
            logica.clientes().Locate(QStringLiteral("Cod_Clifor"), QVariantList{*c});
    });
    connect(edDuplicata, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!t.isEmpty())
            logica.duplicatas().Locate(QStringLiteral("DUPLICATA"), QVariantList{t}, loPartialKey);
    });
    // findChildren sees the widgets that exist at this moment, so this loop must stay after the
    // fields and buttons are built. An edit created later would miss both the Enter handling and
    // the date check in eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w)) && w != memoObservacao)
            w->installEventFilter(this);

    // Both AfterOpen handlers are set before abre, so that a data set opened there already gets
    // its column titles; the titles are set again at each later open.
    logica.duplicatas().AfterOpen = [](DataSet& ds) {
        rotulaCampos(ds, {{"SISTEMA", "Sistema"}, {"Cod_Clifor", "Codigo"}, {"DUPLICATA", "Duplicata"}, {"VALOR", "Valor"},
                          {"DATA_ENT", "Dt Entrada"}, {"DATA_EMI", "Dt Emissao"}, {"DATA_VEN", "Dt Vencimento"},
                          {"Cod_Banco", "Banco"}, {"OBS1", "Obs. 1"}, {"Dias_Prorr", "Dias Prorrog"}, {"Vlr_Desag", "Vlr Desagio"},
                          {"Vlr_AdVal", "Vlr Ad Val"}, {"Taxa_Cobr", "Tx Cobrança"}, {"Vlr_IOF", "Vlr Iof"},
                          {"Vlr_CPMF", "Vlr Cpmf"}, {"Nota", "Num. NF"}, {"TDoc_Cod", "Tipo Doc"}, {"Cod_Histo", "Cod Historico"},
                          {"Cod_Moeda", "Cod Moeda"}, {"Cod_Vend1", "Vendedor 1"}, {"Cod_Vend2", "Vendedor 2"}});
    };
    logica.clientes().AfterOpen = [](DataSet& ds) { rotulaCampos(ds, {{"Cod_Clifor", "Codigo"}, {"CGC", "Cnpj"}}); };
    ConfiguraPosicaoForm(objectName(), *this);
    gradeDuplicatas->guardaColunas();
    logica.abre();
    // The lists are copied into the combo boxes once, so this has to follow abre and come before
    // mostra, which looks up entries in them. A later change to logica.listas does not show here
    // by itself.
    preencheListas();
    gradeClientes->setDataSource(&logica.clientes());
    gradeDuplicatas->setDataSource(&logica.duplicatas());
    gradeClientes->horizontalHeader()->setStretchLastSection(true);
    for (GradeDados* g : {gradeClientes, static_cast<GradeDados*>(gradeDuplicatas)})
        g->setTabKeyNavigation(false);
    mostra();
    edNome->setFocus();
    resize(1100, 660);
}

TFoCadastroDuplicatas::~TFoCadastroDuplicatas()
{
    // Columns are saved while the grid still has its data source. The grids are then detached
    // because logica, which holds the data sets, is destroyed before the child widgets.
    gradeDuplicatas->salvaColunas();
    gradeClientes->setDataSource(nullptr);
    gradeDuplicatas->setDataSource(nullptr);
}

void TFoCadastroDuplicatas::preencheListas()
{
    const auto& l = logica.listas;
    // Fields whose list holds codes. Cod_Vend1 and Cod_Vend2 share one list of sellers.
    const std::map<QString, const std::vector<ItemLista>*> codigos = {
        {QStringLiteral("TDoc_Cod"), &l.tipos},          {QStringLiteral("Cod_Banco"), &l.bancos},
        {QStringLiteral("COD_CONTAB"), &l.contabeis},    {QStringLiteral("Cod_CCusto"), &l.centrosCusto},
        {QStringLiteral("Cod_Histo"), &l.historicos},    {QStringLiteral("Reduzido"), &l.fluxos},
        {QStringLiteral("Cod_Vend1"), &l.vendedores},    {QStringLiteral("Cod_Vend2"), &l.vendedores},
        {QStringLiteral("Contratant"), &l.contratantes}};
    for (CampoEdicao& c : campos) {
        if (!c.lista)
            continue;
        if (auto it = codigos.find(c.campo); it != codigos.end()) {
            preencheLista(*c.lista, *it->second);
        } else {
            // Fields not in the map have plain text lists: Cobrador takes its own, and whatever
            // else has a list takes the contracts. A new code field left out of the map would thus
            // be offered contracts. The first entry is blank because index 0 means "nothing
            // chosen" in the handlers, and each text is also its own data so that findData can
            // find it.
            c.lista->clear();
            c.lista->addItem(QString());
            for (const QString& t : c.campo == QLatin1String("Cobrador") ? l.cobradores : l.contratos)
                c.lista->addItem(t, t);
        }
    }
    // "Cobrador" and "Incluido por" only where the installation keeps them.
    for (const CampoEdicao& c : campos) {
        const bool mostra = c.campo == QLatin1String("Cobrador")  ? logica.mostraCobrador()
                            : c.campo == QLatin1String("Usuario") ? logica.mostraIncluidoPor()
                                                                  : true;
        if (mostra)
            continue;
        // A field with a list sits in a frame, and the frame is what the form row holds; a plain
        // field is in the row itself. The page has two form layouts, so the one that holds the
        // widget is looked up, and hiding its row takes the label away too.
        QWidget* w = c.lista ? c.lista->parentWidget() : c.edit;
        for (QFormLayout* f : w->parentWidget()->findChildren<QFormLayout*>())
            if (f->indexOf(w) >= 0)
                f->setRowVisible(w, false);
    }
}

// Copies the edits into logica.valores. Outside editing it does nothing, which matters because
// mostra then leaves old text in the hidden fields.
void TFoCadastroDuplicatas::leCampos()
{
    if (logica.modo.isEmpty())
        return;
    for (const CampoEdicao& c : campos) {
        // Read-only fields are shown but never written back. This keeps the "Aditivo" copy of
        // Contrato on tab 2 from replacing what was typed in the editable one on tab 1.
        if (c.edit->isReadOnly())
            continue;
        const QString t = c.edit->text().trimmed();
        // Stays invalid when the field is blank or cannot be parsed, and is stored all the same,
        // so clearing a field also clears its value in the logic.
        QVariant v;
        switch (c.tipo) {
        case 'D':
            if (const std::optional<QDate> d = LeData(t, logica.hoje); d && !t.isEmpty())
                v = *d;
            break;
        case 'M':
            if (const std::optional<Moeda> m = LeMoeda(t); m && !t.isEmpty())
                v = m->paraDouble();
            break;
        case 'N':
            if (const std::optional<qint64> n = LeInteiro(t); n && !t.isEmpty())
                v = *n;
            break;
        default:
            if (!t.isEmpty())
                v = t;
        }
        logica.valores.insert(c.campo, v);
    }
    const int i = cbVencimento->currentIndex();
    // The position in the list becomes a letter: 1, "A VISTA", gives "A"; 2, "APRESENTAÇÃO", gives
    // "P"; the blank entry gives an empty string. mostra turns it back, so the order of the items
    // and both conversions go together.
    logica.escolhaVencimento = i == 1 ? QStringLiteral("A") : i == 2 ? QStringLiteral("P") : QString();
    logica.observacao = memoObservacao->toPlainText();
}

void TFoCadastroDuplicatas::mostra()
{
    // An empty modo means browsing: list tab, record buttons and closing are available. Any other
    // value turns this round and leaves Gravar and Cancelar as the way out among the buttons.
    const bool editando = !logica.modo.isEmpty();
    for (QPushButton* b : {btIncluir, btAlterar, btExcluir, btImprimir, btFechar})
        b->setEnabled(!editando);
    btGravar->setEnabled(editando);
    btCancelar->setEnabled(editando);
    btAditivo->setEnabled(contexto().SistemaDuplicata == QLatin1String("0"));
    Abas->setTabVisible(0, !editando);
    // Starts after the list tab and goes to count(), so "Observações", added apart from the field
    // table, is shown and hidden with the edit pages.
    for (int i = 1; i < Abas->count(); ++i)
        Abas->setTabVisible(i, editando);
    if (!editando)
        return;
    for (const CampoEdicao& c : campos) {
        const QVariant v = logica.valores.value(c.campo);
        QString t;
        if (!v.isNull() && v.isValid()) {
            if (c.tipo == 'D')
                t = DateToStr(v.toDate());
            else if (c.tipo == 'M')
                t = textoMoeda(Moeda::deDouble(v.toDouble()));
            else if (c.tipo == 'N')
                t = QString::number(v.toLongLong());
            else
                t = v.toString();
        }
        poeTexto(c.edit, t);
        if (c.lista) {
            // Chooses the entry that matches the value just shown. Number fields are looked up as
            // int and text fields as string, the same way as while typing; a value not in the list
            // shows the blank entry and keeps its text.
            const int i = t.isEmpty() ? 0 : c.tipo == 'N' ? c.lista->findData(t.toInt()) : c.lista->findData(t);
            c.lista->setCurrentIndex(i < 0 ? 0 : i);
        }
    }
    cbVencimento->setEnabled(logica.escolhaHabilitada());
    cbVencimento->setCurrentIndex(logica.escolhaVencimento == QLatin1String("A")   ? 1
                                  : logica.escolhaVencimento == QLatin1String("P") ? 2
                                                                                   : 0);
    // setPlainText puts the cursor back at the start and drops the undo history, so it is called
    // only when the text differs.
    if (memoObservacao->toPlainText() != logica.observacao)
        memoObservacao->setPlainText(logica.observacao);
}

// Frame for the actions: reads the fields, runs acao, shows the result. The mode is noted first,
// because comparing it afterwards tells whether the action started or ended editing. If it did
// neither, for example because it was refused, the tab and focus are not moved here.
void TFoCadastroDuplicatas::executa(const std::function<void()>& acao)
{
    const bool editava = !logica.modo.isEmpty();
    leCampos();
    acao();
    mostra();
    // Must come after mostra, which makes the target tab visible. Starting to edit goes to
    // "Principal" with the cursor on VALOR; finishing goes back to the list with the focus on the
    // receivables.
    if (!editava && !logica.modo.isEmpty()) {
        Abas->setCurrentIndex(1);
        for (const CampoEdicao& c : campos)
            if (c.campo == QLatin1String("VALOR"))
                c.edit->setFocus();
    } else if (editava && logica.modo.isEmpty()) {
        Abas->setCurrentIndex(0);
        gradeDuplicatas->setFocus();
    }
}

bool TFoCadastroDuplicatas::eventFilter(QObject* o, QEvent* e)
{
    // Leaving the issue or due date: the first due date, the extension and
    // whether the payment-term choice applies.
    if (e->type() == QEvent::FocusOut && !logica.modo.isEmpty())
        for (const CampoEdicao& c : campos) {
            // A date that is not one is told, never dropped in silence.
            if (c.edit == o && c.tipo == 'D' && !c.edit->isReadOnly()) {
                const QString t = c.edit->text();
                // An untouched date, "//", is empty once the slashes are gone and passes without a
                // message; one with digits that LeData cannot read is reported.
                if (!QString(t).remove(QLatin1Char('/')).trimmed().isEmpty() && !LeData(t.trimmed(), logica.hoje)) {
                    dialogos().erro(QStringLiteral("Data inválida: %1").arg(t));
                    c.edit->setFocus();
                    // Leaves before leCampos, so the logic keeps its earlier date for now.
                    // Returning false lets the edit still receive its own focus event, which it
                    // needs to update its state.
                    return false;
                }
            }
            if (c.edit == o && (c.campo == QLatin1String("DATA_VEN") || c.campo == QLatin1String("DATA_EMI"))) {
                // saiVencimento works on the logic's values, so the typed date has to be read in
                // first; mostra then brings what it changed back to the screen. Leaving the issue
                // date reads and shows again without that call.
                leCampos();
                if (c.campo == QLatin1String("DATA_VEN"))
                    logica.saiVencimento();
                mostra();
            }
        }
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

void registraTelaCadastroDuplicatas()
{
    // Each call makes a new screen without a parent, so whoever asks for it has to delete it.
    formularios().registra(QStringLiteral("TFoCadastroDuplicatas"), [] { return new TFoCadastroDuplicatas; });
}

// Opens the screen on one receivable. The constructor has already opened the data when posiciona
// looks for the key; if that fails, no window appears and the result is false. True means the
// screen was shown, whatever the user did in it.
bool AbreCadastroDuplicatas(const ChaveDuplicata& c)
{
    TFoCadastroDuplicatas w;
    if (!w.logica.posiciona(c))
        return false;
    dialogos().executa(w);
    return true;
}

} // namespace krav
