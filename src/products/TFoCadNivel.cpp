/*
 * Builds the registries of the five product levels from one table of differences, together with
 * the level-2 observations dialog and the size grid registry. The level number selects an entry of
 * kNiveis, from which the table declarations, the frame's configuration and the later copies to
 * sibling companies take their names and widths. Tables must be declared before a logic object
 * opens them, so the constructors do that first. Saves and deletions run locally through the frame
 * and are then repeated in the siblings when the installation asks for it. The observations dialog
 * works on the code of the level-2 row that is current when it opens.
 */
#include "products/TFoCadNivel.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/erros.h"
#include "products/instalacoes_estoque.h"
#include "products/tabelas_produtos.h"
#include "services/copia.h"
#include "services/diretorios_lojas.h"
#include "ui/campo_dados.h"
#include "ui/painel_lista_detalhe.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

namespace krav {

namespace {

// Order matters: nivelProduto finds an entry by position, level minus one. The fourth value is the
// code's width in digits, used for both the column and the zero padding.
const NivelProduto kNiveis[] = {
    {1, "ESTNIV1", "Nivel1", 2, "DESCRIC1"}, {2, "ESTNIV2", "Nivel2", 3, "DESCRIC2"},
    {3, "ESTNIV3", "Nivel3", 4, "DESCRIC3"}, {4, "ESTNIV4", "Nivel4", 3, "DESCRIC4"},
    {5, "ESTNIV5", "Nivel5", 6, "DESCRIC5"},
};

QString texto(const char* s) { return QString::fromLatin1(s); }

/// An edit of the panel, in the grid at `posicao` under `titulo` (-1: not in the grid).
CampoCadastro entradaCadastro(const QString& campo, const QString& controle, const QString& rotulo,
                              const QString& titulo = QString(), int posicao = -1)
{
    CampoCadastro c;
    c.campo = campo;
    c.controle = controle;
    c.rotulo = rotulo;
    c.tituloGrade = titulo;
    c.posicaoGrade = posicao;
    return c;
}

/// The entry becomes a list of another table's rows, its code shown by name.
void escolheDe(CampoCadastro& c, const QString& tabela, const QString& chave, const QString& descricao)
{
    c.tipo = TipoControle::ComboLookup;
    c.tabelaLookup = tabela;
    c.chaveLookup = chave;
    c.descricaoLookup = descricao;
}

} // namespace

// Out-of-range levels are clamped rather than refused: 0 gives level 1 and 9 gives level 5.
const NivelProduto& nivelProduto(int nivel) { return kNiveis[qBound(1, nivel, 5) - 1]; }

void registraTabelasNiveis()
{
    // The declarations run once per process, however many constructors call this. If one throws,
    // the flag stays unset and the next call tries again.
    static std::once_flag feito;
    std::call_once(feito, [] {
        // Must come before the definitions below: the level layouts have to be the last ones
        // declared, and the checks on ObsNiv2 and GRADE have to see what is already there.
        registraTabelasProdutos();
        Catalogo& c = Catalogo::global();
        // The level tables are this registry's: a narrower layout another
        // area may have declared for its reads gives way to the whole one.
        for (const NivelProduto& n : kNiveis) {
            Tabela t(texto(n.tabela));
            t.smallint(QStringLiteral("Filial")).str(texto(n.campo), n.largura).str(texto(n.descricao), kLarguraDescricaoNivel);
            if (n.nivel == 2) {
                t.smallint(QStringLiteral("CodGrupo"));
                // The sales reports by level keep their running totals in
                // the level-2 rows: the converted quantity, the items'
                // value, the quantity times the CT factor and the CT value.
                for (const char* total : {"Quantidade", "Valor", "QuantTot", "ValorTot"})
                    t.flt(texto(total));
            }
            if (n.nivel == 5)
                t.integer(QStringLiteral("Codigo_Markup"));
            // The second index has the same name, "Descricao", at all five levels, though its
            // field differs. configNivel relies on that name.
            t.chave(QStringLiteral("Filial;") + texto(n.campo))
                .indice(QStringLiteral("Descricao"), QStringLiteral("Filial;") + texto(n.descricao), true);
            c.define(t);
        }
        // Unlike the level tables, a layout of ObsNiv2 or GRADE declared earlier is kept.
        if (!c.procura(QStringLiteral("ObsNiv2")))
            c.define(Tabela(QStringLiteral("ObsNiv2"))
                         .smallint(QStringLiteral("Filial"))
                         .str(QStringLiteral("Nivel2"), 3)
                         .integer(QStringLiteral("Seq"))
                         .str(QStringLiteral("Observacao"), 80)
                         .chave(QStringLiteral("Filial;Nivel2;Seq")));
        if (!c.procura(QStringLiteral("GRADE")))
            c.define(Tabela(QStringLiteral("GRADE"))
                         .str(QStringLiteral("COD_GRADE"), 3)
                         .str(QStringLiteral("DESC_GRADE"), 4)
                         .chave(QStringLiteral("COD_GRADE")));
    });
}

std::optional<QString> codigoNivel(const QString& texto, int largura)
{
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    // The code is a field of the level's width: a number that does not
    // fit, or a sign, would be stored cut or out of order.
    qint64 limite = 1;
    // The limit is ten to the power of the width: for width 2 it is 100, so "99" passes and "100"
    // is refused. An empty text fails the conversion and is refused too.
    for (int i = 0; i < largura; ++i)
        limite *= 10;
    if (!ok || n < 0 || n >= limite)
        return std::nullopt;
    // Padding to the full width makes the text order of the codes agree with their numeric order:
    // "07" sorts before "10", while "7" would not.
    return QStringLiteral("%1").arg(n, largura, 10, QLatin1Char('0'));
}

// ================================================================ levels

ConfigCadastro configNivel(int nivel)
{
    // From here on use d.nivel, not the argument: d holds the level after clamping, so the class
    // name, table and extras agree with one another.
    const NivelProduto& d = nivelProduto(nivel);
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadNivel%1").arg(d.nivel);
    c.nomeForm = QStringLiteral("FoCadNivel%1").arg(d.nivel);
    c.titulo = QStringLiteral("Cadastro de Nivel %1").arg(d.nivel);
    c.tabela = texto(d.tabela);
    c.campoFilial = QStringLiteral("Filial");
    c.campoCodigo = texto(d.campo);
    c.codigoNumerico = false;
    const int largura = d.largura;
    // The lambda stays in the configuration after this function returns, so it holds the width by
    // value. An empty result tells the caller that the typed text is not a code of this level.
    c.leCodigo = [largura](const QString& t) -> std::optional<QVariant> {
        if (const std::optional<QString> codigo = codigoNivel(t, largura))
            return QVariant(*codigo);
        return std::nullopt;
    };
    // Must match the index name declared in registraTabelasNiveis.
    c.indiceAposProcura = QStringLiteral("Descricao");
    c.estilo = EstiloInclusao::ChavePostada;
    c.mensagemExiste = QStringLiteral("Codigo ja existe");
    c.campoFoco = texto(d.descricao);
    c.perguntaExcluir = QStringLiteral("Confirma eliminação desta nivel ?");
    // The same two fields form the level table's key.
    c.camposCopia = {QStringLiteral("Filial"), texto(d.campo)};
    if (d.nivel == 1) {
        c.senhaAbertura = 24;
        c.momentoSenha = MomentoSenha::NaExibicao;
    }
    c.campos.push_back(colunaGrade(texto(d.campo), 0, QStringLiteral("Codigo")));
    c.campos.push_back(entradaCadastro(texto(d.descricao), QStringLiteral("DBEdit1"), QStringLiteral("Nome"),
                                       QStringLiteral("Descrição"), 1));
    if (d.nivel == 2) {
        CampoCadastro& grupo = c.campos.emplace_back(entradaCadastro(
            QStringLiteral("CodGrupo"), QStringLiteral("DBLookupComboBox1"), QStringLiteral("Grupo"), QStringLiteral("Cod Grupo"), 2));
        escolheDe(grupo, QStringLiteral("GRUPO"), QStringLiteral("Codigo"), QStringLiteral("NOME"));
    }
    if (d.nivel == 5) {
        // The reference is used up by escolheDe before the next entry is added, since adding may
        // move the elements. Both markup controls edit Codigo_Markup, and neither has a grid
        // column.
        CampoCadastro& markup = c.campos.emplace_back(
            entradaCadastro(QStringLiteral("Codigo_Markup"), QStringLiteral("DBLookupComboBox1"), QStringLiteral("Markup")));
        escolheDe(markup, QStringLiteral("Markup"), QStringLiteral("Codigo_Markup"), QStringLiteral("Descricao"));
        // The chosen markup's code beside its name.
        c.campos.emplace_back(entradaCadastro(QStringLiteral("Codigo_Markup"), QStringLiteral("DBEdit2"), QString()))
            .mesmaLinha = true;
    }
    return c;
}

// Tables are declared before the configuration is built and handed to the frame. The level is
// stored as nivelProduto clamps it, so the comparisons with nivel_ match the configuration.
NivelLogica::NivelLogica(int nivel, Banco* banco)
    : CadastroLogica((registraTabelasNiveis(), configNivel(nivel)), banco), nivel_(nivelProduto(nivel).nivel)
{
}

bool NivelLogica::observacoesVisiveis() const
{
    return nivel_ == 2 && instalacoes::ObservacoesNivel2.contains(contexto().FatModNf);
}

QStringList NivelLogica::diretoriosIrmaos() const
{
    // An empty list means there is nothing to replicate, and the save and delete methods test for
    // just that. The current store is left out so that its own row is not copied onto itself or
    // deleted twice.
    const Contexto& c = contexto();
    QStringList r;
    if (!instalacoes::NiveisReplicados.contains(c.FatModNf))
        return r;
    for (int loja : instalacoes::LojasComNiveis)
        if (loja != c.LojaAtual)
            r << DiretorioDaLoja(loja, c.FatModNf);
    return r;
}

LinhasDeTabela NivelLogica::linhaAtual(const QString& tabela, const QString& campo)
{
    // Reads the branch and the code from the current row at the time of the call, so the table
    // must still stand on the wanted row. It also serves ObsNiv2, because that table names its
    // fields Filial and Nivel2 as the level-2 table does.
    return LinhasDeTabela::comChave(Tabela.banco(), tabela, {QStringLiteral("Filial"), campo},
                                    {Tabela[QStringLiteral("Filial")].AsInteger(), Tabela[campo].AsString()});
}

bool NivelLogica::BotaoGravarClick()
{
    // The local save goes first: if it is refused, no sibling is touched, and if it succeeds,
    // linhaAtual picks up the key as saved.
    if (!CadastroLogica::BotaoGravarClick())
        return false;
    const QStringList irmaos = diretoriosIrmaos();
    if (!irmaos.isEmpty()) {
        // The local row stays as posted whatever a sibling says.
        const NivelProduto& d = nivelProduto(nivel_);
        executaComAviso(
            [&] { CopiaLinhasParaEmpresas(Tabela.banco(), {linhaAtual(texto(d.tabela), texto(d.campo))}, irmaos); });
    }
    return true;
}

bool NivelLogica::BotaoExcluirClick()
{
    const NivelProduto& d = nivelProduto(nivel_);
    // The row is captured before the deletion because afterwards the table no longer stands on it.
    // It stays empty when the table is closed or has no rows.
    std::optional<LinhasDeTabela> linha;
    if (Tabela.Active() && !Tabela.IsEmpty())
        linha = linhaAtual(texto(d.tabela), texto(d.campo));
    // A refused or failed deletion ends here, with the siblings untouched.
    if (!CadastroLogica::BotaoExcluirClick())
        return false;
    const QStringList irmaos = diretoriosIrmaos();
    if (!irmaos.isEmpty() && linha)
        executaComAviso([&] { ExcluiLinhasDasEmpresas({*linha}, irmaos); });
    return true;
}

void NivelLogica::copiouPara(const QString& diretorio)
{
    // ObsNiv2 is keyed by the level-2 code, so the other levels have nothing more to copy.
    if (nivel_ != 2)
        return;
    // The observations follow their code into the company already chosen.
    CopiaLinhasParaEmpresas(Tabela.banco(), {linhaAtual(QStringLiteral("ObsNiv2"), QStringLiteral("Nivel2"))}, {diretorio});
}

// ====================================================== level-2 observations

ConfigListaDetalhe configObsNivel2()
{
    // Declared here too, so that the dialog does not depend on a level registry having been built
    // first.
    registraTabelasNiveis();
    ConfigListaDetalhe c;
    c.tabela = QStringLiteral("ObsNiv2");
    // The branch and the code select the list, and Seq numbers the rows within it; the three
    // together are the key of ObsNiv2.
    c.camposMestre = {QStringLiteral("Filial"), QStringLiteral("Nivel2")};
    c.campoOrdinal = QStringLiteral("Seq");
    c.perguntaExcluir = QStringLiteral("Confirma exclusão deste item ?");
    return c;
}

TfoCadObsNivel2::TfoCadObsNivel2(int filial, const QString& nivel2, QWidget* parent)
    : QDialog(parent), logica_(configObsNivel2())
{
    setObjectName(QStringLiteral("foCadObsNivel2"));
    setWindowTitle(QStringLiteral("Observações ref.: "));
    // Set before defineMestre below, so the label is in place for an opening that follows from it.
    logica_.tabela().AfterOpen = [](DataSet& ds) { ds[QStringLiteral("Observacao")].DisplayLabel = QStringLiteral("Observação"); };
    auto* raiz = new QVBoxLayout(this);
    Painel = new PainelListaDetalhe(logica_, {{QStringLiteral("Observacao"), QStringLiteral("Observação")}},
                                    {QStringLiteral("Observacao")}, this);
    raiz->addWidget(Painel);
    BotaoEncerrar = new QPushButton(QStringLiteral("Encerrar"), this);
    BotaoEncerrar->setObjectName(QStringLiteral("BotaoEncerrar"));
    BotaoEncerrar->setAutoDefault(false);
    raiz->addWidget(BotaoEncerrar);
    connect(BotaoEncerrar, &QPushButton::clicked, this, &QDialog::accept);
    // Keeps "Encerrar" from closing the dialog while an observation is being edited.
    connect(Painel, &PainelListaDetalhe::estadoMudou, this,
            [this] { BotaoEncerrar->setEnabled(!logica_.editando()); });
    // Comes last, when the panel and the button's connection already exist to follow the list's
    // state.
    logica_.defineMestre({filial, nivel2});
}

// The panel is a child widget that QDialog's base would delete only after logica_ is gone, yet it
// works on logica_. The state callback is cleared first so that it cannot reach a panel being
// destroyed.
TfoCadObsNivel2::~TfoCadObsNivel2()
{
    // The panel's grid and edits let go of the list before it goes.
    logica_.aoMudarEstado = nullptr;
    // Deleting a child also takes it off its parent's list, so Qt does not delete it a second
    // time.
    delete Painel;
}

// ================================================================ window

TFoCadNivel::TFoCadNivel(int nivel, QWidget* parent) : FormCadastro(std::make_unique<NivelLogica>(nivel), parent)
{
    // The constructor's parameter hides the method of the same name, hence this->. The level
    // compared is the one the logic stored, after clamping.
    if (this->nivel().nivel() == 2) {
        Button1 = new QPushButton(QStringLiteral("Observ."), this);
        Button1->setObjectName(QStringLiteral("Button1"));
        Button1->setAutoDefault(false);
        LinhaBotoes->addWidget(Button1);
        connect(Button1, &QPushButton::clicked, this, &TFoCadNivel::Button1Click);
    }
    // Refreshes the window now that the button exists; the frame's constructor ran too early to
    // set it.
    mostraEstado();
}

void TFoCadNivel::Button1Click()
{
    Table& t = logica().Tabela;
    // The dialog needs the branch and code of an existing row that is not being changed, so a
    // closed or empty table, or an edit in progress, makes the click do nothing.
    if (!t.Active() || t.IsEmpty() || logica().editando())
        return;
    TfoCadObsNivel2 obs(int(t[QStringLiteral("Filial")].AsInteger()), t[QStringLiteral("Nivel2")].AsString(), this);
    dialogos().executa(obs);
}

void TFoCadNivel::estadoMudou(bool editando)
{
    // Built by the frame's constructor before this button exists.
    if (!Button1)
        return;
    // Visibility depends on the installation, enabling on the editing state. At levels other than
    // 2 the button is never created, and the test above returns first.
    Button1->setVisible(nivel().observacoesVisiveis());
    Button1->setEnabled(!editando);
}

// ============================================================ size grid

ConfigCadastro configGrade()
{
    // No branch field is set, as GRADE has none. The code is typed in the panel with the rest of
    // the row, so a repeated one comes to light at the post, which GradeLogica handles.
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadGrade");
    c.nomeForm = QStringLiteral("FoCadGrade");
    c.titulo = QStringLiteral("Cadastro de Grades");
    c.tabela = QStringLiteral("GRADE");
    c.campoCodigo = QStringLiteral("COD_GRADE");
    c.codigoNumerico = false;
    c.codigoNoPainel = true;
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.campoFoco = QStringLiteral("COD_GRADE");
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste tamanho ?");
    c.campos.push_back(entradaCadastro(QStringLiteral("COD_GRADE"), QStringLiteral("DBEdit1"), QStringLiteral("Codigo"),
                                       QStringLiteral("CODIGO"), 0));
    c.campos.push_back(entradaCadastro(QStringLiteral("DESC_GRADE"), QStringLiteral("DBEdit2"), QStringLiteral("Tamanho"),
                                       QStringLiteral("TAMANHO"), 1));
    return c;
}

GradeLogica::GradeLogica(Banco* banco) : CadastroLogica((registraTabelasNiveis(), configGrade()), banco) {}

bool GradeLogica::BotaoGravarClick()
{
    if (!editando())
        return false;
    // The outcome is only noted in the catches and reported at the end, once the row and the
    // screen have left editing.
    bool repetida = false;
    QString falha;
    try {
        escreveValores();
        Tabela.Post();
    } catch (const ErroChaveDuplicada&) {
        // Caught ahead of the general database error so that a repeated code gets its own message.
        repetida = true;
    } catch (const ErroBanco& e) {
        falha = e.mensagem();
    }
    const bool gravou = !repetida && falha.isEmpty();
    // Cancels only if the refused post left the row in edit or insert. Including code "01" when it
    // exists ends here: the new row is dropped, editing closes, "Tamanho ja existe" is shown and
    // the result is false.
    if (!gravou && (Tabela.State() == dsEdit || Tabela.State() == dsInsert))
        executaComAviso([&] { Tabela.Cancel(); });
    // Done after success and failure alike, so a refused row cannot be corrected and posted again;
    // it has to be started anew.
    Modo.clear();
    mudaEstado(false);
    if (repetida)
        dialogos().informa(QStringLiteral("Tamanho ja existe"));
    else if (!gravou)
        dialogos().erro(falha);
    return gravou;
}

TFoCadGrade::TFoCadGrade(QWidget* parent) : FormCadastro(std::make_unique<GradeLogica>(), parent) {}

void registraFormulariosNiveis()
{
    // Each factory keeps its own copy of n, because it runs after the loop has ended. The names
    // match those configNivel puts in classe: "TFoCadNivel3" opens level 3.
    for (int n = 1; n <= 5; ++n)
        formularios().registra(QStringLiteral("TFoCadNivel%1").arg(n), [n] { return new TFoCadNivel(n); });
    formularios().registra(QStringLiteral("TFoCadGrade"), [] { return new TFoCadGrade; });
}

} // namespace krav
