/*
 * Builds the reduced client registry by taking the full screen's configuration, rules and window
 * and cutting them down. configCliForSimples() supplies the grid columns and the edit entries,
 * regrasCliForSimples() supplies the behaviour switches, and ClienteSimplesLogica hands both to
 * ClienteLogica, which does the loading and saving. The window lets TFoCadastroCliFor build its
 * full set of controls first and only then hides the ones this edition lacks and adds the
 * active-only check box. That box acts through the logic's situation filter, so list and logic
 * share one state. The screen becomes available by name once registraFormulariosCliForSimples()
 * has run.
 */
#include "registries/TFoCadastroCliForSimples.h"

#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/modulos/dm_clifor.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

// Page name used as a key: the configuration declares the page with it and each edit entry refers
// to it, so both sides must keep using this constant.
const QString kPagina = QStringLiteral("Endereço");

// The personal complement's fields on the page: (field, caption).
const std::pair<const char*, const char*> kComplemento[] = {
    {"CART_IDEN", "R.G."},      {"Org_EmisRg", "Orgão Emis."}, {"NOMEPAI", "Nome Pai"},
    {"NOMEMAE", "Nome Mãe"},    {"DATANASC", "Data Nasc."},    {"LOCALNASC", "Local Nasc."},
    {"CPROF_NR", "Cart.Prof."}, {"CPROF_SERI", "Série"},       {"CPROF_UF", "UF"},
};

// The "Ed2" prefix keeps the complement's controls apart from those of the client row; CPROF_UF,
// for instance, becomes "Ed2CPROF_UF".
QString controleComplemento(const char* campo) { return QStringLiteral("Ed2") + QLatin1String(campo); }

} // namespace

ConfigCadastro configCliForSimples()
{
    // Starts from the full configuration, so whatever is not replaced below, such as the remaining
    // search orders, stays as the full screen has it.
    ConfigCadastro c = configCliFor();
    c.classe = QStringLiteral("TFoCadastroCliForSimples");
    c.nomeForm = QStringLiteral("FoCadastroCliForSimples");
    c.senhaAbertura = 0;
    c.momentoSenha = MomentoSenha::Nenhum;
    c.tituloRelatorio.clear();
    c.colunasGuardadas = false;
    c.guardaPosicao = false;
    c.paginas = {{kPagina, {}}};
    // The slot is replaced by position, so configCliFor() must keep at least eight orders with the
    // city one at index 7. The key follows the index Vendedor/Cidade/Nome: typing "Santos" seeks
    // {0, "SANTOS"}, with 0 standing for no seller.
    c.regras.clear();
    // "Cidade" seeks the city among the clients without a seller.
    c.ordens[7] = {QStringLiteral("Cidade"), QStringLiteral("Vendedor/Cidade/Nome"), QStringLiteral("Cidade"),
                   [](const QString& t) -> std::optional<QVariantList> { return QVariantList{0, t.toUpper()}; },
                   {}, {}};

    // Emptied before refilling, otherwise the full screen's columns and edits would remain beside
    // these. Columns and edits go into the same list, so a field such as NOME is added twice, once
    // for each use.
    c.campos.clear();
    int posicao = 0;
    for (const char* g : {"Cod_Clifor=CÓDIGO", "NOME", "CGC=CPF", "DDDFone1=DDD", "TELEFONE1=FONE 1", "DDDFone2=DDD",
                          "TELEFONE2=FONE 2", "CIDADE", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "ESTADO=UF",
                          "COD_CEPEND"}) {
        // "CGC=CPF" gives the field CGC under the title CPF. An entry without "=" has one part
        // only, and value(1) then yields an empty title where partes[1] would be out of range.
        const QStringList partes = QString::fromUtf8(g).split(QLatin1Char('='));
        c.campos.push_back(colunaGrade(partes[0], posicao++, partes.value(1)));
    }
    // Row order is screen order, and aoLado puts an entry on the line of the one before it. A
    // phone number has an empty caption because the area code to its left already carries "Fone 1"
    // or "Fax".
    const struct {
        const char* campo;
        const char* controle;
        const char* rotulo;
        bool buffer;
        int tamanho;
        bool aoLado;
    } entradas[] = {
        {"Cod_Clifor", "EdCodigo", "Codigo", false, 0, false},
        {"Ativo", "CbAtivo", "Ativo", false, 0, true},
        {"NOME", "EdNome", "Nome", true, 40, false},
        {"E_Mail", "EdEmail", "E-mail", true, 0, false},
        {"ENDERECO", "EdEndereco", "Rua", true, 40, false},
        {"NUMERO", "MeNumero", "Número", true, 0, true},
        {"COMPLEMENTO", "EdComplemento", "Complemento", false, 0, false},
        {"BAIRRO", "EdBairro", "Bairro", true, 20, true},
        {"CIDADE", "EdCidade", "Cidade", true, 20, false},
        {"ESTADO", "EdEstado", "UF", true, 2, true},
        {"COD_CEPEND", "EdCepEnd", "Cep", true, 8, true},
        {"DDDFone1", "EdDDDFone1", "Fone 1", true, 0, false},
        {"TELEFONE1", "EdFone1", "", true, 0, true},
        {"DDDFone2", "EdDDDFone2", "Fone 2", true, 0, false},
        {"TELEFONE2", "EdFone2", "", true, 0, true},
        {"TELEX", "edFone3", "Fone 3", true, 0, false},
        {"DDDFax", "EdDDDFax", "Fax", true, 0, false},
        {"FAX", "EdFax", "", true, 0, true},
        {"CGC", "MeCgc", "C.P.F.", true, 0, false},
        {"LIMITCRED", "DBEdit8", "Limite Crédito", false, 0, true},
    };
    for (const auto& e : entradas) {
        CampoCadastro k;
        k.campo = QString::fromLatin1(e.campo);
        // The logic reads edits by control name (see texto() in ClienteLogica), so these names are
        // part of its contract and not free to change.
        k.controle = QString::fromLatin1(e.controle);
        k.rotulo = QString::fromUtf8(e.rotulo);
        k.pagina = kPagina;
        k.buffer = e.buffer;
        k.tamanho = e.tamanho;
        k.mesmaLinha = e.aoLado;
        if (k.controle == QLatin1String("EdCodigo"))
            k.somenteLeitura = true;
        else if (k.controle == QLatin1String("CbAtivo"))
            k.tipo = TipoControle::Check;
        else if (k.controle == QLatin1String("MeNumero")) {
            k.tipo = TipoControle::Mascara;
            k.mascara = QStringLiteral("99999;0; ");
        } else if (k.controle == QLatin1String("MeCgc")) {
            k.tipo = TipoControle::Mascara;
            // Fourteen positions hold a CNPJ as well as the eleven digits of a CPF, although the
            // caption mentions only the latter.
            k.mascara = QStringLiteral("99999999999999;1; ");
        }
        c.campos.push_back(k);
    }
    // The complement's row is not the screen's table: its entries name it.
    bool primeiro = true;
    for (const auto& [campo, rotulo] : kComplemento) {
        CampoCadastro k;
        k.campo = QString::fromLatin1(campo);
        k.cursor = QStringLiteral("CLIFOR2");
        k.controle = controleComplemento(campo);
        k.rotulo = QString::fromUtf8(rotulo);
        k.pagina = kPagina;
        k.grupo = QStringLiteral("Dados Pessoais");
        k.buffer = true;
        // Four entries open a new line: the first one, NOMEPAI, DATANASC and CPROF_NR. The others
        // sit beside their predecessor, so "Série" and "UF" follow "Cart.Prof.". QByteArray makes
        // the comparison one of text; comparing the char pointers directly would not.
        k.mesmaLinha = !primeiro && QByteArray(campo) != "NOMEPAI" && QByteArray(campo) != "DATANASC"
            && QByteArray(campo) != "CPROF_NR";
        if (QByteArray(campo) == "DATANASC") {
            k.tipo = TipoControle::Data;
            k.mascara = QStringLiteral("90/90/0000;1;_");
        }
        primeiro = false;
        c.campos.push_back(k);
    }
    return c;
}

// Each field of RegrasCliFor is set here. A rule added to that struct later takes the full
// screen's default in this edition too until it gets a line of its own.
RegrasCliFor regrasCliForSimples()
{
    RegrasCliFor r;
    r.registraAcesso = false;
    r.situacaoDoParametro = false;
    // Only "S" gives a new client an account here; with "F", which the full screen also accepts,
    // none is created.
    r.contabil = {QStringLiteral("S")};
    r.nivelConta = QStringLiteral("Nivel6");
    r.exigePais = false;
    r.replica = false;
    r.senhaFornecedorNoLancador = true;
    r.textoInclusao = QStringLiteral("Inclusão Cliente  |");
    r.textoEdicao = QStringLiteral("Edição de Cliente  | ");
    r.antesCgc = QStringLiteral(" |Cgc ");
    return r;
}

// ================================================================ logic

ClienteSimplesLogica::ClienteSimplesLogica() : ClienteLogica(configCliForSimples(), regrasCliForSimples()) {}

// =============================================================== window

TFoCadastroCliForSimples::TFoCadastroCliForSimples(QWidget* parent)
    : TFoCadastroCliFor(std::make_unique<ClienteSimplesLogica>(), parent)
{
    // The base constructor has already built the controls, with a ClienteSimplesLogica inside;
    // simples() relies on that exact type for its static_cast.
    setObjectName(QStringLiteral("FoCadastroCliForSimples"));
    // None of the full screen's extras: no delete, no pop-up menu, no
    // situation list or further searches, no e-mail or address lists.
    BotaoExcluir->hide();
    // actions() returns the list by value, so removing actions does not disturb the loop.
    for (QAction* a : Grade->actions())
        Grade->removeAction(a);
    Grade->setContextMenuPolicy(Qt::NoContextMenu);
    // Hidden and not deleted, because the base classes still hold pointers to these controls. The
    // test is needed since the pointers start as null in the header.
    for (QWidget* w : std::initializer_list<QWidget*>{CbxSituacao, Button10, btnPesqClifor})
        if (w)
            w->hide();
    for (QLabel* l : findChildren<QLabel*>())
        if (l->text() == QLatin1String("Situação do Cliente"))
            l->hide();
    // These two buttons have no member in the window class, so they are found by object name;
    // renaming them in the base window would make them visible here.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->objectName() == QLatin1String("BotaoMaisEmails") || b->objectName() == QLatin1String("Button12"))
            b->hide();
    // Moving a column of the list is acknowledged, as the screen always did.
    Grade->horizontalHeader()->setSectionsMovable(true);
    connect(Grade->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [] { dialogos().mostra(QStringLiteral("Trocou")); });
    // Without a search edit there is no place for the box, and CheckBox1 stays null; code using it
    // from outside must allow for that.
    if (EdPesquisa) {
        CheckBox1 = new QCheckBox(QStringLiteral("Somente Ativos"), EdPesquisa->parentWidget());
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        if (auto* caixa = qobject_cast<QVBoxLayout*>(EdPesquisa->parentWidget()->layout()))
            caixa->insertWidget(1, CheckBox1);
        connect(CheckBox1, &QCheckBox::toggled, this, [this](bool sim) { simples().somenteAtivos(sim); });
    }
    mostraEstado();
}

void registraFormulariosCliForSimples()
{
    // The factory creates a new window without a parent at each call.
    formularios().registra(QStringLiteral("TFoCadastroCliForSimples"), [] { return new TFoCadastroCliForSimples; });
}

} // namespace krav
