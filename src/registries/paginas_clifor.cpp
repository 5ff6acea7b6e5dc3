/*
 * Adds pages to the client registry in two stages. First the configuration receives pages, fields,
 * the rules they name and the cursor of the client's complement. Once the window exists,
 * ligaPaginasListas finds the built pages by object name and puts contacts, children, sellers by
 * product group and the memo into them. From then on two callbacks of the client's logic drive
 * these widgets: a change of state loads them for the client shown, and a save writes the memo.
 * Both callbacks share one PaginasListas object, owned by the form.
 */
#include "registries/paginas_clifor.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_clifor.h"
#include "registries/TFoCadastroCliFor.h"
#include "registries/instalacoes_cadastros.h"
#include "registries/listas_clifor.h"
#include "ui/painel_lista_detalhe.h"
#include "registries/vendedores_grupo.h"
#include "data/consulta_linhas.h"
#include "ui/grade_dados.h"
#include "ui/campo_dados.h"
#include "ui/edit_dados.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace krav {

namespace {

// These titles are also lookup keys: pagina() derives the widget's object name from them, so the
// configuration and ligaPaginasListas must use the same constants.
const QString kPessoas = QStringLiteral("Pessoas");
const QString kCivil = QStringLiteral("Civil");
const QString kGrupo = QStringLiteral("Grupo produto");

} // namespace

void acrescentaPaginasListas(ConfigCadastro& c)
{
    c.paginas.push_back({kPessoas, {}});
    // The second member names an entry of c.regras and has to match its key letter for letter; the
    // empty one of "Pessoas" above names no rule.
    c.paginas.push_back({kCivil, QStringLiteral("civil")});
    c.paginas.push_back({kGrupo, QStringLiteral("grupoProduto")});
    // FatModNf is read when the rule runs, not when it is registered, so the answer follows the
    // value contexto() holds at that moment.
    c.regras[QStringLiteral("civil")] = [](const CadastroLogica&) {
        return instalacoes::CliforPaginaCivil.contains(contexto().FatModNf);
    };
    c.regras[QStringLiteral("grupoProduto")] = [](const CadastroLogica&) {
        return instalacoes::CliforGrupoProduto.contains(contexto().FatModNf);
    };
    // Above the children: the marriage and the last payment, on the
    // client's complement.
    const QString casamento = QStringLiteral("Casamento");
    // Label and stored value are the same letter here, unlike the choices of "Moradia" and "Sexo"
    // further down.
    const std::vector<OpcaoFixa> simNao = {{QStringLiteral("S"), QStringLiteral("S")}, {QStringLiteral("N"), QStringLiteral("N")}};
    // Ultimo Pagamento and Valor have an empty group and so stand outside "Casamento". The control
    // names are written out because the two combos do not follow the "EdCli2" plus field pattern
    // of the other two.
    const struct {
        const char *campo, *controle, *rotulo;
        QString grupo;
        TipoControle tipo;
    } civis[] = {
        {"CAS_CIVIL", "DBCbCasCivil", "Civil", casamento, TipoControle::ComboFixo},
        {"CAS_RELIG", "DBCbCasRelig", "Religioso", casamento, TipoControle::ComboFixo},
        {"DTAULTPAG", "EdCli2DTAULTPAG", "Ultimo Pagamento", {}, TipoControle::Data},
        {"VLRULTPAG", "EdCli2VLRULTPAG", "Valor", {}, TipoControle::Edit},
    };
    for (const auto& e : civis) {
        CampoCadastro k;
        k.campo = QString::fromLatin1(e.campo);
        k.controle = QString::fromLatin1(e.controle);
        k.rotulo = QString::fromUtf8(e.rotulo);
        k.pagina = kCivil;
        k.grupo = e.grupo;
        k.tipo = e.tipo;
        // This cursor is registered by acrescentaDadosPessoais, not here, so a configuration that
        // takes these fields needs that call as well.
        k.cursor = QStringLiteral("CLIFOR2");
        k.buffer = true;
        // The second control of a pair stands beside the first: Religioso next to Civil, Valor
        // next to Ultimo Pagamento.
        k.mesmaLinha = k.controle == QLatin1String("DBCbCasRelig") || k.controle == QLatin1String("EdCli2VLRULTPAG");
        // VLRULTPAG, a plain Edit, passes both tests and gets neither choices nor a mask.
        if (e.tipo == TipoControle::ComboFixo)
            k.opcoes = simNao;
        else if (e.tipo == TipoControle::Data)
            k.mascara = QStringLiteral("90/90/0000;1;_");
        c.campos.push_back(k);
    }
}

namespace {

const QString kPessoais = QStringLiteral("Dados Pessoais");
const QString kAdicionais = QStringLiteral("Dados Pess.Adicionais");

} // namespace

// Describes both pages as data. One table holds the entries of the two pages, and a loop over the
// pages turns it into fields, so adding a field normally means adding a row. Both pages hang on
// the same rule and therefore appear or vanish together.
void acrescentaDadosPessoais(ConfigCadastro& c)
{
    c.paginas.push_back({kPessoais, QStringLiteral("dadosPessoais")});
    c.paginas.push_back({kAdicionais, QStringLiteral("dadosPessoais")});
    // The cast is unchecked: this configuration may only be used with a logic object that is a
    // ClienteLogica. The CLIFOR2 cursor below relies on the same.
    c.regras[QStringLiteral("dadosPessoais")] = [](const CadastroLogica& l) {
        return static_cast<const ClienteLogica&>(l).dadosPessoais();
    };
    // Looks at the value of the "Moradia" control: "A" (Alugada) enables the rent, while "P" or no
    // choice keeps it disabled. The control name must stay the one given to CASA in the loop
    // below.
    c.regras[QStringLiteral("aluguel")] = [](const CadastroLogica& l) {
        return l.valor(QStringLiteral("DBRGMora")).toString() == QLatin1String("A");
    };
    // The cursor is a function of the logic object, so one configuration finds the complement
    // table of whichever client logic it is handed. The key fields tie the complement row to the
    // client by branch and code.
    c.cursores[QStringLiteral("CLIFOR2")] = {
        [](CadastroLogica& l) -> Table* { return &static_cast<ClienteLogica&>(l).dm.TCliFor2; },
        QStringLiteral("Filial;Cod_Clifor")};

    const QString conjuge = QStringLiteral("Cônjuge");
    const QString emprego = QStringLiteral("Dados do Emprego");
    const QString documentos = QStringLiteral("[PainelDocumentos]");
    // The page is held by reference and the group by value: pages must be objects that outlive the
    // table, as the two constants above do, while a group may be a temporary.
    struct Entrada {
        const char* campo;
        const char* rotulo;
        const QString& pagina;
        QString grupo;
        TipoControle tipo = TipoControle::Edit;
    };
    // The order of the rows is the order in which the fields are added to their page. A row
    // without a fifth member gets TipoControle::Edit from the default in Entrada.
    const Entrada entradas[] = {
        {"DATANASC", "Data Nasc.", kPessoais, {}, TipoControle::Data},
        {"LOCALNASC", "Loc. Nasc.", kPessoais, {}},
        {"ESTCIVIL", "Estado Civil", kPessoais, {}},
        {"CASA", "Moradia", kPessoais, {}, TipoControle::Radio},
        {"VlrAluga", "Vlr.Aluguel", kPessoais, {}},
        {"TempoResid", "Tempo", kPessoais, {}},
        {"Sexo", "Sexo", kPessoais, {}, TipoControle::Radio},
        {"CPROF_NR", "Cart.Prof.", kPessoais, documentos},
        {"CPROF_SERI", "Série", kPessoais, documentos},
        {"CPROF_UF", "UF", kPessoais, documentos},
        {"Org_EmisRg", "Orgão Emissor", kPessoais, documentos},
        {"CART_IDEN", "R.G.", kPessoais, documentos},
        {"NOMEMAE", "Nome Mãe", kPessoais, documentos},
        {"NOMEPAI", "Nome Pai", kPessoais, documentos},
        {"CONJUGE", "Nome", kPessoais, conjuge},
        {"CpfConjuge", "CPF", kPessoais, conjuge},
        {"LTRABCONJ", "Local Trabalho", kPessoais, conjuge},
        {"ETRABCONJ", "Endereço", kPessoais, conjuge},
        {"CIDTRCONJ", "Cidade", kPessoais, conjuge},
        {"UFTRACONJ", "UF", kPessoais, conjuge},
        {"CEPTRCONJ", "CEP", kPessoais, conjuge},
        {"CARGOCONJ", "Cargo", kPessoais, conjuge},
        {"FONTRCONJ", "Fone", kPessoais, conjuge},
        {"SALARCONJ", "Salário", kPessoais, conjuge},
        {"DTNASCONJ", "Data Nasc.", kPessoais, conjuge, TipoControle::Data},
        {"DTADMCONJ", "Data Admissão", kPessoais, conjuge, TipoControle::Data},
        {"LOCALTRAB", "Local Trabalho", kPessoais, emprego},
        {"ENDERTRAB", "Endereço", kPessoais, emprego},
        {"BairroEmprego", "Bairro", kPessoais, emprego},
        {"CIDADETRA", "Cidade", kPessoais, emprego},
        {"UFTRAB", "UF", kPessoais, emprego},
        {"CEPTRAB", "CEP", kPessoais, emprego},
        {"CARGO", "Cargo", kPessoais, emprego},
        {"PROFISSAO", "Profissão", kPessoais, emprego},
        {"FONETRAB", "Fone", kPessoais, emprego},
        {"TempoTrab", "Tempo", kPessoais, emprego},
        {"SALARIO", "Salário", kPessoais, emprego},
        {"DATAADMIS", "Data Admissão", kPessoais, emprego, TipoControle::Data},
        {"PARENTE", "Parente", kAdicionais, {}},
        {"ENDPARENT", "Endereço", kAdicionais, {}},
        {"INFORMACO", "Informações", kAdicionais, {}},
        {"SPC", "SPC", kAdicionais, {}},
        {"OUTRAREND", "Outra Renda", kAdicionais, {}},
        {"EMPREANT", "Empr.Anterior", kAdicionais, {}},
        {"ENDERANT", "End.Anterior", kAdicionais, {}},
        {"EMPREANTT", "Tempo Empr.", kAdicionais, {}},
        {"ENDERANTT", "Tempo End.", kAdicionais, {}},
        {"REFCOMERC", "Ref.Comerciais", kAdicionais, {}},
        {"BANCOS", "Ref.Bancárias", kAdicionais, {}},
    };
    // Each page repeats the client's code and name, read-only (filled by
    // the screen, never written back).
    for (const QString& pagina : {kPessoais, kAdicionais}) {
        // The prefix keeps the two copies apart: EdPessCodigo and EdPessNome on the first page,
        // EdAdicCodigo and EdAdicNome on the second. copiaIdentificacaoPessoal builds the same
        // four names, so a change here must be made there too.
        const QString prefixo = pagina == kPessoais ? QStringLiteral("EdPess") : QStringLiteral("EdAdic");
        for (const char* nome : {"Codigo", "Nome"}) {
            CampoCadastro k;
            k.controle = prefixo + QString::fromLatin1(nome);
            k.rotulo = QString::fromLatin1(nome);
            k.pagina = pagina;
            k.buffer = true;
            k.somenteLeitura = true;
            // Puts the name beside the code instead of below it.
            k.mesmaLinha = k.rotulo == QLatin1String("Nome");
            c.campos.push_back(k);
        }
        for (const Entrada& e : entradas) {
            // The table is walked once per page, which lets the code and name of a page come
            // before its own entries.
            if (e.pagina != pagina)
                continue;
            CampoCadastro k;
            k.campo = QString::fromLatin1(e.campo);
            // A radio gets a fixed control name and other types get "EdCli2" plus the field, so
            // VlrAluga becomes EdCli2VlrAluga, the name escolheMoradia writes to. A radio that is
            // not CASA is named DBRGSexo; one more radio field would need a case of its own to
            // avoid sharing that name.
            k.controle = e.tipo == TipoControle::Radio
                ? (k.campo == QLatin1String("CASA") ? QStringLiteral("DBRGMora") : QStringLiteral("DBRGSexo"))
                : QStringLiteral("EdCli2") + k.campo;
            k.rotulo = QString::fromUtf8(e.rotulo);
            k.pagina = pagina;
            k.grupo = e.grupo;
            k.tipo = e.tipo;
            k.cursor = QStringLiteral("CLIFOR2");
            // The choices pair the label shown with the letter stored. The "A" given to Alugada is
            // the value the "aluguel" rule compares with, and the "P" of Própria is the one
            // escolheMoradia tests.
            if (k.campo == QLatin1String("CASA"))
                k.opcoes = {{QStringLiteral("Própria"), QStringLiteral("P")}, {QStringLiteral("Alugada"), QStringLiteral("A")}};
            else if (k.campo == QLatin1String("Sexo"))
                k.opcoes = {{QStringLiteral("Masculino"), QStringLiteral("M")}, {QStringLiteral("Feminino"), QStringLiteral("F")}};
            else if (k.campo == QLatin1String("VlrAluga"))
                k.habilitado = QStringLiteral("aluguel");
            c.campos.push_back(k);
        }
    }
}

// The code comes from the client's table, the name from the control EdNome. With the table closed
// the code is shown empty, as there is no current row to read.
void copiaIdentificacaoPessoal(CadastroLogica& l)
{
    for (const char* p : {"EdPess", "EdAdic"}) {
        l.defineValor(QString::fromLatin1(p) + QStringLiteral("Codigo"),
                      l.Tabela.Active() ? l.Tabela[QStringLiteral("Cod_Clifor")].AsString() : QString());
        l.defineValor(QString::fromLatin1(p) + QStringLiteral("Nome"), l.valor(QStringLiteral("EdNome")));
    }
}

void escolheMoradia(CadastroLogica& l, const QString& valor)
{
    l.defineValor(QStringLiteral("DBRGMora"), valor);
    // Choosing "A" leaves the rent as it was, so a value already typed survives choosing Alugada
    // again; choosing "P" replaces it with 0.
    if (valor == QLatin1String("P"))
        l.defineValor(QStringLiteral("EdCli2VlrAluga"), QStringLiteral("0"));
}

QString leObservacoesCliente(Banco& b, int filial, int cliente)
{
    // The definition has to be known before the table is ensured, and the table has to exist
    // before the query, so the order of these three steps matters.
    defineTabelasListasClifor();
    b.garanteTabela(QStringLiteral("ObserCli"));
    return b.escalar(QStringLiteral("SELECT Observacao FROM ObserCli WHERE Filial = ? AND Cod_CliFor = ?"), {filial, cliente})
        .toString();
}

// Works through the Banco it is given, which is what lets the client's save include the memo in
// its own transaction. There are four outcomes: no row and no text, nothing; no row and a text, a
// new row; a row with the same text, nothing; a row with another text, an update. Clearing a memo
// therefore keeps its row, with an empty text.
void gravaObservacoesCliente(Banco& b, int filial, int cliente, const QString& texto)
{
    defineTabelasListasClifor();
    Table t(QStringLiteral("ObserCli"), &b);
    // Both ends of the range are the same key, so the open table holds just this client's row or
    // is empty. The IsEmpty test below depends on that.
    t.SetRange({filial, cliente}, {filial, cliente});
    t.Open();
    if (t.IsEmpty()) {
        if (texto.isEmpty())
            return;
        // A new row needs its key filled in here; an existing one already carries it and goes
        // straight to Edit.
        t.Append();
        t[QStringLiteral("Filial")].SetAsInteger(filial);
        t[QStringLiteral("Cod_CliFor")].SetAsInteger(cliente);
    } else {
        if (t[QStringLiteral("Observacao")].AsString() == texto)
            return;
        t.Edit();
    }
    // Reached from both branches, with the table either in Append or in Edit.
    t[QStringLiteral("Observacao")].SetAsString(texto);
    t.Post();
}

namespace {

// The object name is "Pagina_" plus the title with its blanks tidied, for example "Pagina_Grupo
// produto". Gives null when the tabs are not built or hold no such page; the callers then skip
// that page.
QWidget* pagina(TFoCadastroCliFor& f, const QString& titulo)
{
    return f.Paginas ? f.Paginas->findChild<QWidget*>(QStringLiteral("Pagina_") + titulo.simplified()) : nullptr;
}

// Entering a sacrament's empty date proposes its place and church.
class DatasSacramento : public QObject {
public:
    // The panel is both parent and target: this object is deleted along with it, so the reference
    // kept in painel_ does not outlive the panel.
    DatasSacramento(PainelListaDetalhe& p) : QObject(&p), painel_(p)
    {
        // A date that the panel has no edit for is skipped.
        for (const char* c : {"BT_DATA", "PC_DATA", "CR_DATA"})
            if (EditDados* e = p.edit(QString::fromLatin1(c)))
                e->installEventFilter(this);
    }
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        // Acts while a row is being edited and leaves plain browsing alone. The field's name comes
        // from the edit itself, so one handler serves the baptism, communion and confirmation
        // dates.
        if (e->type() == QEvent::FocusIn && painel_.logica().editando())
            if (auto* ed = qobject_cast<EditDados*>(alvo))
                executaComAviso([&] { entraDataSacramento(painel_.logica().tabela(), ed->dataField()); });
        // The event is not consumed, so the edit still receives its focus.
        return false;
    }

private:
    PainelListaDetalhe& painel_;
};

// "Grupo produto": the list, its five buttons and, while a row is edited,
// the group and seller choices with the typed seller code.
class PainelVendedoresGrupo : public QWidget {
public:
    // Builds the widgets once and leaves the choices empty until defineCliente fills them. The
    // logic object holds the row and its state; the widgets pass values to it, and mostra() brings
    // them back in line.
    explicit PainelVendedoresGrupo(QWidget* pai) : QWidget(pai)
    {
        setObjectName(QStringLiteral("PainelGrupoProduto"));
        auto* raiz = new QVBoxLayout(this);
        grade_ = new GradeDados(this);
        grade_->setCampos({QStringLiteral("Nivel2"), QStringLiteral("DESCRIC2"), QStringLiteral("Cod_Vende"),
                           QStringLiteral("NOME_VENDE")});
        grade_->setDataSource(&logica.lista());
        raiz->addWidget(grade_);
        auto* botoes = new QHBoxLayout;
        // A click runs the action and then mostra(), so the buttons follow the state also when the
        // action did nothing. The action is copied into the slot because the parameter refers to a
        // temporary that is gone once the constructor moves on.
        const auto botao = [&](const char* texto, const std::function<void()>& acao) {
            auto* b = new QPushButton(QString::fromLatin1(texto), this);
            connect(b, &QPushButton::clicked, this, [this, acao] {
                executaComAviso(acao);
                mostra();
            });
            botoes->addWidget(b);
            return b;
        };
        // The code field is empty at this point, since mostra() clears it outside an edit; a new
        // row thus starts with the logic being given an empty code.
        incluir_ = botao("Incluir", [this] {
            if (logica.incluir())
                aplicaCodigo();
        });
        // Loads the row's seller code into the field. Gravar applies whatever the field holds, so
        // without this an untouched code would be replaced by an empty one.
        alterar_ = botao("Alterar", [this] {
            if (logica.alterar())
                codigo_->setText(logica.tabela()[QStringLiteral("Cod_Vende")].AsString());
        });
        excluir_ = botao("Excluir", [this] { logica.excluir(); });
        // The typed code is applied once more before posting, which covers a text that has not yet
        // raised editingFinished. When the logic refuses the code nothing is posted.
        gravar_ = botao("Gravar", [this] {
            if (aplicaCodigo())
                logica.gravar();
        });
        cancelar_ = botao("Cancelar", [this] { logica.cancelar(); });
        raiz->addLayout(botoes);
        edicao_ = new QWidget(this);
        auto* f = new QFormLayout(edicao_);
        grupos_ = new QComboBox(edicao_);
        vendedores_ = new QComboBox(edicao_);
        vendedores_->setMaxVisibleItems(10);
        codigo_ = new QLineEdit(edicao_);
        codigo_->setObjectName(QStringLiteral("Edit2"));
        f->addRow(QStringLiteral("Grupo"), grupos_);
        f->addRow(QStringLiteral("Vendedor"), vendedores_);
        f->addRow(QString(), codigo_);
        raiz->addWidget(edicao_);
        // The activated signal comes from a choice by the user, not from clear() or addItem(), so
        // refilling the combo in defineCliente writes nothing to the row.
        connect(grupos_, qOverload<int>(&QComboBox::activated), this, [this] {
            if (logica.editando())
                logica.tabela()[QStringLiteral("Nivel2")].SetAsString(grupos_->currentData().toString());
        });
        // A chosen seller goes through the code field, so that choosing and typing end in the same
        // call and the field shows the code in use.
        connect(vendedores_, qOverload<int>(&QComboBox::activated), this, [this] {
            codigo_->setText(vendedores_->currentData().toString());
            aplicaCodigo();
        });
        // Raised by Enter or by leaving the field, not by single keystrokes, so a half-typed code
        // is not applied.
        connect(codigo_, &QLineEdit::editingFinished, this, [this] { aplicaCodigo(); });
        mostra();
    }

    // Expects the branch at position 0 and the client's code at position 1, or an empty list when
    // no client is shown. An empty list cancels the edit in progress and leaves the choices as
    // they are.
    void defineCliente(const QVariantList& cliente)
    {
        if (cliente.isEmpty()) {
            logica.cancelar();
            return mostra();
        }
        const int filial = cliente[0].toInt();
        logica.defineCliente(filial, cliente[1].toInt());
        // The choices: the branch's groups, its sellers below 100 (others
        // can still be typed).
        grupos_->clear();
        vendedores_->clear();
        Banco& b = logica.tabela().banco();
        // The item shows description and code, while its data holds the code alone: a group "10"
        // described as BEBIDAS reads "BEBIDAS - 10", and "10" is what gets written to Nivel2.
        ConsultaLinhas(b, QStringLiteral("SELECT Nivel2, Descric2 FROM Estniv2 WHERE Filial = ? ORDER BY Descric2"), {filial},
                       [&](const LinhaConsulta& l) { grupos_->addItem(l.texto(1) + QStringLiteral(" - ") + l.texto(0), l.texto(0)); });
        ConsultaLinhas(b, QStringLiteral("SELECT Cod_Vende, Nome_Vende FROM Vendedor WHERE Filial = ? AND Cod_Vende < 100 "
                                         "ORDER BY Nome_Vende"),
                       {filial}, [&](const LinhaConsulta& l) {
                           // Same scheme for sellers: code 7 named ANA reads "ANA - 7" with "7" as
                           // data. The data is text because it is copied into the code field.
                           vendedores_->addItem(l.texto(1) + QStringLiteral(" - ") + QString::number(l.inteiro(0)),
                                                QString::number(l.inteiro(0)));
                       });
        mostra();
    }

    VendedoresGrupoLogica logica;

private:
    // The single way from the code field to the row, for a typed and for a chosen seller. A false
    // result stops Gravar.
    bool aplicaCodigo() { return logica.defineCodigoVendedor(codigo_->text()); }
    // Two states exclude each other. Outside an edit the grid and the first three buttons work;
    // during one they are locked, Gravar and Cancelar work and the input fields appear. Locking
    // the grid keeps the current row in place while it is edited.
    void mostra()
    {
        const bool ed = logica.editando();
        for (QWidget* w : {static_cast<QWidget*>(grade_), static_cast<QWidget*>(incluir_),
                           static_cast<QWidget*>(alterar_), static_cast<QWidget*>(excluir_)})
            w->setEnabled(!ed);
        gravar_->setEnabled(ed);
        cancelar_->setEnabled(ed);
        edicao_->setVisible(ed);
        // Keeps a code from the finished edit from reaching the next included row.
        if (!ed)
            codigo_->clear();
    }

    GradeDados* grade_;
    QPushButton *incluir_, *alterar_, *excluir_, *gravar_, *cancelar_;
    QWidget* edicao_;
    QComboBox *grupos_, *vendedores_;
    QLineEdit* codigo_;
};

// State shared by the two callbacks set in ligaPaginasListas. As a child of the form it stays
// alive while the form does, and the list panels work on the logic objects kept here.
struct PaginasListas : QObject {
    explicit PaginasListas(QObject* dono) : QObject(dono), contatos(configContatos()), filhos(configFilhos()) {}
    ListaDetalheLogica contatos;
    ListaDetalheLogica filhos;
    // Null when the page was not found; the callbacks test it before use.
    QPlainTextEdit* memo = nullptr;
    // Null when the page is missing or the installation does not have it.
    PainelVendedoresGrupo* grupos = nullptr;
    // The client last loaded, as branch and code, and whether it was being shown: compared on a
    // notification to tell whether anything must be reloaded.
    QVariantList cliente;
    bool mostrando = false;
};

} // namespace

// Must run after the window has built its tabs, since pagina() finds nothing before that. Panels
// are added to the layout their page already has.
void ligaPaginasListas(TFoCadastroCliFor& f)
{
    auto* p = new PaginasListas(&f);
    ClienteLogica& l = f.cliente();

    if (QWidget* w = pagina(f, kPessoas)) {
        // The first list pairs the fields to edit with their labels; the second gives the columns
        // of the list.
        auto* painel = new PainelListaDetalhe(p->contatos,
                                              {{"Nome", "Nome"}, {"Cargo", "Cargo"}, {"Telefone", "Telefone"},
                                               {"Celular", "Celular"}, {"Email", "Email"}, {"Aniversario", "Aniversário"}},
                                              {"Sequencia", "Nome", "Cargo", "Telefone", "Celular"}, w);
        painel->setObjectName(QStringLiteral("PainelPessoas"));
        if (EditDados* aniversario = painel->edit(QStringLiteral("Aniversario")))
            aniversario->setToolTip(QStringLiteral("ddmm"));
        w->layout()->addWidget(painel);
    }
    if (QWidget* w = pagina(f, kCivil)) {
        // The empty labels belong to the second to eighth godparent, which continue under the
        // "Padrinhos" label of the first.
        auto* painel = new PainelListaDetalhe(
            p->filhos,
            {{"NOME", "Nome"},           {"DATA_NASC", "Nascimento"},  {"LOCALNASC", "Local"},
             {"Sexo", "Sexo"},           {"BT_DATA", "Batismo - Data"}, {"BT_IGREJA", "Igreja"},
             {"BT_LOCAL", "Local"},      {"BT_CELEBRA", "Celebrante"}, {"BT_PADRIN1", "Padrinhos"},
             {"BT_PADRIN2", ""},         {"BT_PADRIN3", ""},           {"BT_PADRIN4", ""},
             {"BT_PADRIN5", ""},         {"BT_PADRIN6", ""},           {"BT_PADRIN7", ""},
             {"BT_PADRIN8", ""},         {"PC_ANO", "Comunhão - Cursando"}, {"PC_DATA", "Data"},
             {"PC_LOCAL", "Local"},      {"PC_IGREJA", "Igreja"},      {"PC_CELEBRA", "Celebrante"},
             {"PC_CATEQUI", "Catequista"}, {"CR_DATA", "Crisma - Data"}, {"CR_LOCAL", "Local"},
             {"CR_IGREJA", "Igreja"},    {"CR_CELEBRA", "Celebra"},    {"CR_CATEQUI", "Catolico"},
             {"CR_PADRIN1", "Padrinho"}},
            {"Numero", "NOME", "DATA_NASC", "BATISMO", "PRIM_COMUN", "CRISMA"}, w);
        painel->setObjectName(QStringLiteral("PainelFilhos"));
        new DatasSacramento(*painel);
        w->layout()->addWidget(painel);
    }
    // Repeats the test of the page's rule, so that in other installations the panel is not created
    // and its group and seller queries do not run.
    if (QWidget* w = pagina(f, kGrupo); w && instalacoes::CliforGrupoProduto.contains(contexto().FatModNf)) {
        p->grupos = new PainelVendedoresGrupo(w);
        w->layout()->addWidget(p->grupos);
    }
    // This page is not added by the functions above; its title has to match the one the registry's
    // configuration uses.
    if (QWidget* w = pagina(f, QStringLiteral("Observações"))) {
        w->layout()->addWidget(new QLabel(QStringLiteral("Apontamentos diversos sobre o cliente"), w));
        p->memo = new QPlainTextEdit(w);
        p->memo->setObjectName(QStringLiteral("MemoObsCli"));
        w->layout()->addWidget(p->memo);
    }

    // The lists and the memo follow the client shown on the edit pages.
    const auto antes = l.aoMudarEstado;
    // Assigning replaces the handler, so the former one is kept by copy and called first;
    // otherwise whatever it does on a change of state would be lost.
    l.aoMudarEstado = [antes, p, &l] {
        if (antes)
            antes();
        const bool mostra = l.editando() || l.consultando();
        QVariantList cliente;
        // The list stays empty outside edit and consult, which empties the pages when the user
        // leaves the client.
        if (mostra && l.Tabela.Active())
            cliente = {l.Tabela[QStringLiteral("Filial")].Value(), l.Tabela[QStringLiteral("Cod_Clifor")].Value()};
        // The state may be notified repeatedly for the same client. Without this return the memo
        // would be read from the database again and the text being typed would be lost.
        if (mostra == p->mostrando && cliente == p->cliente)
            return;
        // Recorded before loading, so a further notification for the same client that arrives
        // during the load returns at once.
        p->mostrando = mostra;
        p->cliente = cliente;
        executaComAviso([&] {
            p->contatos.defineMestre(cliente);
            // In installations without the page the children get no master, whatever client is
            // shown.
            p->filhos.defineMestre(instalacoes::CliforPaginaCivil.contains(contexto().FatModNf) ? cliente : QVariantList{});
            if (p->grupos)
                p->grupos->defineCliente(cliente);
            if (p->memo) {
                p->memo->setPlainText(cliente.isEmpty() ? QString()
                                                        : leObservacoesCliente(l.Tabela.banco(), cliente[0].toInt(),
                                                                               cliente[1].toInt()));
                p->memo->setReadOnly(!l.editando());
            }
        });
    };
    // Takes the key from the table at the moment of saving, not from the client remembered in p.
    // The text is handed over on every save; gravaObservacoesCliente decides whether there is
    // anything to write.
    l.aoGravarNaTransacao = [p, &l] {
        if (p->memo && l.Tabela.Active())
            gravaObservacoesCliente(l.Tabela.banco(), int(l.Tabela[QStringLiteral("Filial")].AsInteger()),
                                    int(l.Tabela[QStringLiteral("Cod_Clifor")].AsInteger()), p->memo->toPlainText());
    };
}

} // namespace krav
