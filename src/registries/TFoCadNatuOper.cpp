/*
 * Builds the screen that keeps operation natures, rows of "Natuoper" found by a numeric code plus
 * a complement, and lets other screens pick one. configNatuOper describes fields, rights, audit
 * text and grid as data; NatuOperLogica adds the rules for including, editing, saving and
 * deleting; TFoCadNatuOper wires buttons, keys and exit checks to that logic. A new nature is
 * posted with its key alone and then locked, so its other fields are filled in as an edit. In
 * selection mode the chosen key travels through the shared contexto(), which SelecionaNatureza
 * resets before running the dialog and reads after it closes.
 */
#include "registries/TFoCadNatuOper.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "data/modulos/dm_movped.h"
#include "registries/tabelas_fiscais.h"
#include "services/registro.h"
#include "services/tabelas_servicos.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

// Serves both the configuration and the SQL in confereNaturezaSubstituta, so the substitute nature
// is looked up in the same table that is being edited.
const QString kTabela = QStringLiteral("Natuoper");

// Joins the key, description and main tax flags of the current row into one audit line. With
// displayed texts 5102, A, Venda and T it begins "5102 |A|Venda|Icms=T|Ipi=". It reads the cursor
// where it stands, so the row must still be current when the audit text is made.
QString partesNatureza(CadastroLogica& l)
{
    auto t = [&](const char* campo) { return l.Tabela[QString::fromLatin1(campo)].DisplayText(); };
    return t("Cod_NatOpe") + QStringLiteral(" |") + t("COMPLNATOP") + QStringLiteral("|") + t("DESC_NATOP")
        + QStringLiteral("|Icms=") + t("ICMS") + QStringLiteral("|Ipi=") + t("IPI") + QStringLiteral("|IcmsSimples=")
        + t("ICMS_SIMPLES") + QStringLiteral("|Pis=") + t("PIS") + QStringLiteral("|Cofins=") + t("COFINS")
        + QStringLiteral("|Issqn=") + t("ISSQN") + QStringLiteral("|GeraDpl=") + t("GERA_DUPL");
}

// Turns display texts into combo options whose stored value is the first character alone: "T -
// Tributado" is shown whole and stored as "T", and "A ACRESCENTA" is stored as "A". Within one
// list the first characters must therefore differ, or two choices would store the same value.
std::vector<OpcaoFixa> opcoes(std::initializer_list<const char*> itens)
{
    // Each item stores the code before its description.
    std::vector<OpcaoFixa> r;
    for (const char* i : itens) {
        const QString texto = QString::fromUtf8(i);
        r.push_back({texto, texto.left(1)});
    }
    return r;
}

} // namespace

// Fields that must be filled before saving, each with the message shown when it is blank.
// validaGravacao walks the list in order and stops at the first blank, so the order here decides
// which message the user sees first.
const std::vector<ListaObrigatoria>& ListasObrigatoriasNatuOper()
{
    // Built once, on the first call. The field names are looked up on the table as they stand, so
    // each has to match a column of the nature table.
    static const std::vector<ListaObrigatoria> listas = {
        {"ICMS", "Icms deve ser preenchido! Selecione a tributação do ICMS de acordo com as configurações possíveis e seu "
                 "regime tributário!"},
        {"IPI", "Ipi deve ser preenchido!Selecione a tributação do IPI de acordo com as configurações possíveis e seu "
                "regime tributário!"},
        {"PIS", "Pis deve ser preenchido! Selecione a tributação do PIS de acordo com as configurações possíveis e seu "
                "regime tributário!"},
        {"COFINS", "Cofins deve ser preenchido! Selecione a tributação do COFINS de acordo com as configurações possíveis "
                   "e seu regime tributário!"},
        {"GERA_DUPL", "Marque o campo GERA DUPLICATA. Caso queira gerar duplicatas marque S, senão, marque N!"},
        {"IRRF", "IRRF deve ser preenchido! Selecione a tributação do IRRF de acordo com as configurações possíveis e seu "
                 "regime tributário!"},
    };
    return listas;
}

// Builds the whole description of the screen: rights, dialogs, audit texts, search orders, and one
// CampoCadastro for each row of the entry table further down. Adding a field means adding a row
// there, plus a lookup branch in the loop if it is a ComboLookup.
ConfigCadastro configNatuOper()
{
    registraTabelasMovPed();
    registraTabelasClifor();
    registraTabelasFiscais();
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadNatuOper");
    c.nomeForm = QStringLiteral("FoCadNatuOper");
    c.titulo = QStringLiteral("Tirvel - Cadastro de Natureza de Operação");
    c.tabela = kTabela;
    c.campoCodigo = QStringLiteral("Cod_NatOpe");
    c.campoFoco = QStringLiteral("DESC_NATOP");
    // Goes with incluiCodigo, which posts the key first and then opens the posted row for editing.
    c.estilo = EstiloInclusao::ChavePostada;
    // Asks for the key in a small dialog and hands the raw texts to incluiCodigo. Leaving the
    // dialog without "Ok" returns false before the table has been touched. The cast requires the
    // logic to be a NatuOperLogica, the class whose constructor takes this configuration.
    c.dialogoNovo = [](CadastroLogica& l) {
        TfoIncNatuOper d;
        if (dialogos().executa(d) != QDialog::Accepted)
            return false;
        return static_cast<NatuOperLogica&>(l).incluiCodigo(d.DBEdit1->text(), d.DBEdit2->text());
    };
    c.direitoIncluir = QStringLiteral("IncNatuOper");
    c.direitoAlterar = QStringLiteral("EditarNatuoper");
    c.direitoExcluir = QStringLiteral("ExcluirNatuOper");
    c.senhaAlterar = 45;
    c.senhaGravarAlteracao = 45;
    c.senhaAposVerificacoes = true;
    c.senhaExcluir = 46;
    c.perguntaExcluir = QStringLiteral("Confirma eliminação desta natureza ?\n\n"
                                       "Na tela a seguir, informe o motivo da exclusão com no mínimo 10 caracteres...");
    c.janelaAuditoria = QStringLiteral("FoCadNatuOper");
    // The prefix depends on the action; the body is the row's own text. For the action "X" the
    // deletion reason is added after "|Motivo:", so confirmaExclusao must have stored motivo_
    // before this runs.
    c.textoAuditoria = textosAuditoria(
        QStringLiteral("Inclusão natureza de operação | "), QStringLiteral("Edição de natureza de operação | "),
        QStringLiteral("Exclusão natureza de operação | "), [](CadastroLogica& l, const QString& acao) {
            const QString partes = partesNatureza(l);
            return acao == QLatin1String("X") ? partes + QStringLiteral("|Motivo:") + static_cast<NatuOperLogica&>(l).motivo_
                                              : partes;
        });
    c.areaAjuda = QStringLiteral("Fiscal");
    // These two fields together form the key of a nature: the same code may appear again with
    // another complement.
    c.camposCopia = {QStringLiteral("Cod_NatOpe"), QStringLiteral("COMPLNATOP")};
    c.enterProximoControle = true;
    c.enterColunaGrade = true;
    c.guardaPosicao = true;
    c.tituloRelatorio = QStringLiteral("Relatório de Naturezas de Operação");
    // The code order must stay at index 0, because BotaoPesquisaClick switches to that index
    // before it searches for the picked code. The name order uses the typed text unchanged as its
    // one key value.
    c.ordens = {
        {QStringLiteral("Codigo"), QString(), QStringLiteral("Codigo"), chaveInteira, {}, {}},
        {QStringLiteral("Nome"), QStringLiteral("Descricao"), QStringLiteral("Nome"),
         [](const QString& t) -> std::optional<QVariantList> { return QVariantList{t}; }, {}, {}},
    };

    // One row of the entry table: column, control name, label, group box, control type, fixed
    // options, grid position and grid title. The last two may be left out, as IRRF does, which
    // gives -1 and an empty title.
    struct Entrada {
        const char* campo;
        const char* controle;
        const char* rotulo;
        const char* grupo;
        TipoControle tipo;
        std::vector<OpcaoFixa> opcoes;
        int grade = -1;
        const char* titulo = "";
    };
    using T = TipoControle;
    const char* trib = "Tributação";
    const char* outras = "Outras configurações";
    const char* quadros = "Quadros de marcação";
    const char* st = "Icms Substituição Tributária";
    // Shared by PIS and COFINS, so both offer the same six codes; a change here alters both
    // combos.
    const auto pisCofins = opcoes({"T - Tributado", "M - Monofásico", "I - Isento", "N - Sem Incidência", "S - Suspenso",
                                   "O - Outros"});
    const auto simNao = std::vector<OpcaoFixa>{{QStringLiteral("S"), QStringLiteral("S")}, {QStringLiteral("N"), QStringLiteral("N")}};
    // The grid position is independent of the row's place in this table: ICMS_SIMPLES is listed
    // right after IPI (4) but sits at 10, while GERA_DUPL comes later and takes 5. The positions
    // used run from 0 to 13 without repeats, and a new column has to keep that so.
    const Entrada entradas[] = {
        {"Cod_NatOpe", "", "", "", T::Nenhum, {}, 0, "Codigo"},
        {"COMPLNATOP", "", "", "", T::Nenhum, {}, 1, "Complemento"},
        {"DESC_NATOP", "DBEdit3", "Descricao", "", T::Edit, {}, 2, "Descrição"},
        {"ICMS", "CbIcms", "Icms", trib, T::ComboFixo,
         opcoes({"I   - Isento", "O - Outros", "S - Simples Gaucho (Não Usar)", "T - Tributado", "N - Não Tributado",
                 "D - Diferimento", "L - Suspenso"}), 3, "Icms"},
        {"IPI", "CbIpi", "Ipi", trib, T::ComboFixo,
         opcoes({"I   - Isento", "O - Outros ", "T - Tributado", "N - Não Tributado", "E - Imune", "S - Suspenso"}), 4, "Ipi"},
        {"ICMS_SIMPLES", "CbIcmsSimples", "Icms Simples", trib, T::ComboFixo,
         opcoes({"S - Permite Credito (CSOSN = 101)", "N - Não Permite Credito (CSOSN = 102)", "I  - Isenção (CSOSN = 103)",
                 "E - Imune (CSOSN = 300)", "X - Não tributada (CSOSN = 400)", "O - Outros (CSOSN = 900)"}), 10, "Icms Simples"},
        {"PIS", "CbPis", "Pis", trib, T::ComboFixo, pisCofins, 11, "Pis"},
        {"COFINS", "CbCofins", "Cofins", trib, T::ComboFixo, pisCofins, 12, "Cofins"},
        {"ISSQN", "CbIssqn", "Issqn", trib, T::ComboFixo, opcoes({"T - Tributado (Normal)", "I - Isento"}), 13, "Issqn"},
        {"IRRF", "CbIrrf", "Irrf", trib, T::ComboFixo, opcoes({"T - Tributado ", "I - Isento"})},
        {"GERA_DUPL", "RgGeraDupl", "Gera Duplicata", outras, T::Radio, simNao, 5, "Gera Dupl."},
        {"EMITCUPFIS", "RgEmiteCupom", "Emite Cupom", outras, T::Radio, simNao},
        {"Car_Codigo", "CbCarimbo", "Carimbo", outras, T::ComboLookup, {}, 6, "Carimbo"},
        {"NatOpeDipi", "EdDipi", "Codigo Dipi", outras, T::Edit, {}},
        {"LivroCaixa", "CkLivroCaixa", "Livro caixa", quadros, T::Check, {}},
        {"ApuracaoEPP", "CbApuracaoEPP", "Faturamento EPP", outras, T::ComboFixo,
         opcoes({"A ACRESCENTA", "D DESCONTA", "N NULO"})},
        {"Est_Hist", "CbHistorico", "Historico estoque", outras, T::ComboLookup, {}},
        {"Servicos", "CkServicos", "Livro de serviços", quadros, T::Check, {}, 7, "Serviços"},
        {"BaseSIGA", "CkBaseSiga", "Base simples gaucho", quadros, T::Check, {}},
        {"GeraCredIpiAutomatico", "CkCredIpi", "Gera Credito IPI", quadros, T::Check, {}},
        {"OmitirDoSintegra", "CkOmitir", "Omitir do Sintegra e Relatorios", quadros, T::Check, {}},
        {"NaoSomaTotalProdServ", "CkNaoSoma", "Não somar no Valor Total dos Produtos", quadros, T::Check, {}},
        {"GiaBase", "CbGiaBase", "Base", "GIA", T::ComboFixo,
         opcoes({"T - Tributaveis", "I - Isentas e não tributaveis", "O - Outras", "E - Excluidas"})},
        {"GiaMensal_Codigo", "EdGiaCodigo", "Codigo Isenção \\ Outros", "GIA", T::Edit, {}},
        {"CodCtbAV", "CbContaVista", "Cod.contab. A Vista", "Contabil", T::ComboLookup, {}},
        {"CodCtbPZ", "CbContaPrazo", "Cod.contab. A Prazo", "Contabil", T::ComboLookup, {}},
        {"Nat_Subst", "EdNatSubst", "Trocar Cfop p\\ em faturamento de item com ST", st, T::Edit, {}, 8, "Cfop ST"},
        {"ComplSubst", "EdComplSubst", "Complemento", st, T::Edit, {}, 9, "Compl. Cfop ST"},
        {"CfopEntImportXml", "EdCfopXml", "Trocar Cfop em entrada de nota fiscal via XML", st, T::Edit, {}},
        {"ComplCfopEntImportXml", "EdComplXml", "Complemento", st, T::Edit, {}},
    };
    // Hints keyed by column name. The loop below looks each field up here, and a field without an
    // entry gets an empty hint.
    static const QHash<QString, QString> dicas = {
        {QStringLiteral("ICMS_SIMPLES"), QStringLiteral("Selecione S para que some no valor do icms simples")},
        {QStringLiteral("GeraCredIpiAutomatico"),
         QStringLiteral("Caso marcado, preenche o valor de crédito de IPI com o valor do IPI do item automaticamente "
                        "(módulo FATURAMENTO)")},
        {QStringLiteral("OmitirDoSintegra"),
         QStringLiteral("Caso marcado, a nota fiscal pertencente a esta Cfop não vai constar no SINTEGRA, Registro de "
                        "Entradas, Registro de Saídas, Registro de Issqn, Apuração de Icms e Apuração de Ipi")},
        {QStringLiteral("NaoSomaTotalProdServ"),
         QStringLiteral("Caso marcado, os itens pertencentes a esta natureza NÃO irão compor o valor total dos produtos : "
                        "campo vprod da NF-e e o NCM do item será 99")},
    };
    // Copies each entry into a CampoCadastro and then adds what the table does not hold: the hint,
    // the tick values and the lookup source. Column and control names are read as Latin-1, whereas
    // labels and titles are read as UTF-8 because they carry accents.
    for (const Entrada& e : entradas) {
        CampoCadastro cc;
        cc.campo = QString::fromLatin1(e.campo);
        cc.controle = QString::fromLatin1(e.controle);
        cc.rotulo = QString::fromUtf8(e.rotulo);
        cc.grupo = QString::fromUtf8(e.grupo);
        cc.tipo = e.tipo;
        cc.opcoes = e.opcoes;
        cc.posicaoGrade = e.grade;
        cc.tituloGrade = QString::fromUtf8(e.titulo);
        cc.dica = dicas.value(cc.campo);
        // The text flags store "S" ticked, "N" not; the Booleans are bound.
        if (e.tipo == T::Check && cc.campo != QLatin1String("Servicos") && cc.campo != QLatin1String("BaseSIGA")) {
            // Reached by LivroCaixa, GeraCredIpiAutomatico, OmitirDoSintegra and
            // NaoSomaTotalProdServ. A new Boolean column shown as a check has to be added to the
            // condition above, or it would be given the texts "S" and "N".
            cc.buffer = true;
            cc.marcado = QStringLiteral("S");
            cc.desmarcado = QStringLiteral("N");
        }
        if (cc.campo == QLatin1String("Car_Codigo")) {
            cc.tabelaLookup = QStringLiteral("Carimbo");
            cc.chaveLookup = QStringLiteral("Car_Codigo");
            cc.descricaoLookup = QStringLiteral("CAR_DESC1");
        } else if (cc.campo == QLatin1String("Est_Hist")) {
            cc.tabelaLookup = QStringLiteral("HISTEST");
            cc.chaveLookup = QStringLiteral("Est_Hist");
            cc.descricaoLookup = QStringLiteral("DESCR_HIST");
        } else if (cc.campo.startsWith(QLatin1String("CodCtb"))) {
            // The prefix test covers both account fields, CodCtbAV and CodCtbPZ. They store the
            // account's Cod_Reduz and show its Nome.
            cc.tabelaLookup = QStringLiteral("Contas");
            cc.chaveLookup = QStringLiteral("Cod_Reduz");
            cc.descricaoLookup = QStringLiteral("Nome");
            // The natures are common to the branches, the accounts are not.
            cc.campoFilialLookup = QStringLiteral("Filial");
            cc.ordemLookup = QStringLiteral("Cod_Reduz;Nome");
            cc.chaveNaLista = true;
        }
        if (cc.campo == QLatin1String("COMPLNATOP") || cc.campo == QLatin1String("Cod_NatOpe"))
            cc.controle.clear();
        c.campos.push_back(cc);
    }
    return c;
}

NatuOperLogica::NatuOperLogica(Banco* banco) : CadastroLogica(configUnica<configNatuOper>(), banco) {}

// Shows the registry and then moves to the starting key, if the caller set one. The move comes
// after the base call, and is skipped when that fails. The result of FindKey is not used, so a key
// that does not exist still leaves the screen open.
bool NatuOperLogica::FormShow()
{
    if (!CadastroLogica::FormShow())
        return false;
    if (posicaoInicial)
        executaComAviso([&] { Tabela.FindKey(*posicaoInicial); });
    return true;
}

// Creates a nature from the two dialog texts and leaves it locked in edit. The code is trimmed and
// must be a whole number: " 5102 " becomes 5102, while an empty text or "-" is refused with a
// message before any row is appended. The complement is stored as typed.
bool NatuOperLogica::incluiCodigo(const QString& codigo, const QString& complemento)
{
    bool ok = false;
    const int n = codigo.trimmed().toInt(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("Codigo invalido"));
        return false;
    }
    try {
        // Only the key is written here; the mandatory fields are checked later by validaGravacao.
        // Posting now lets the table itself detect a duplicate key.
        Tabela.Append();
        Tabela[QStringLiteral("Cod_NatOpe")].SetAsInteger(n);
        Tabela[QStringLiteral("COMPLNATOP")].SetAsString(complemento);
        Tabela.Post();
    } catch (const ErroChaveDuplicada&) {
        // A failed Post leaves the cursor in insert, and the pending row must be dropped before
        // the user goes on. The state is tested first because the error may have come from Append,
        // with no insert to cancel.
        if (Tabela.State() == dsInsert)
            Tabela.Cancel();
        dialogos().informa(QStringLiteral("Natureza de Operação ja existe"));
        return false;
    } catch (const std::exception& e) {
        if (Tabela.State() == dsInsert)
            Tabela.Cancel();
        dialogos().erro(mensagemErro(e));
        return false;
    }
    // True means the row just posted is both locked and in edit, which is what filling in the
    // remaining fields needs. A false here comes after the post, unlike the earlier ones, which
    // leave no new row.
    return TravaRegistro(Tabela) && Tabela.State() == dsEdit;
}

// The base call comes first because it brings the row into edit; if it refuses, the row is left
// untouched.
bool NatuOperLogica::BotaoAlterarClick()
{
    if (!CadastroLogica::BotaoAlterarClick())
        return false;
    // An empty flag becomes False.
    Field& siga = Tabela[QStringLiteral("BaseSIGA")];
    // Looks like a no-op but is not: a null reads as false and is written back as a real False,
    // while True and False keep their value.
    siga.SetAsBoolean(siga.AsBoolean());
    return true;
}

// Refuses the save at the first mandatory field that is empty or holds only spaces, and warns
// about that one alone. With ICMS filled but IPI and PIS blank, the user sees the IPI message, and
// the PIS one on the next attempt.
bool NatuOperLogica::validaGravacao()
{
    for (const ListaObrigatoria& l : ListasObrigatoriasNatuOper()) {
        if (Tabela[QString::fromLatin1(l.campo)].AsString().trimmed().isEmpty()) {
            dialogos().avisa(QString::fromUtf8(l.mensagem));
            return false;
        }
    }
    return true;
}

// Asks for the deletion reason and allows the deletion only with at least 10 characters, counted
// as typed, spaces included. The reason stays in motivo_ for the audit text.
bool NatuOperLogica::confirmaExclusao()
{
    const std::optional<QString> r =
        dialogos().entrada(QStringLiteral("Informe o motivo da exclusão :"), QStringLiteral("Motivo :"), QString(), false);
    // A dismissed prompt becomes an empty reason, so it falls under the length test below and
    // gives the same error as a reason that is too short.
    motivo_ = r.value_or(QString());
    if (motivo_.size() < 10) {
        dialogos().erro(QStringLiteral("ATENÇÃO : Natureza não excluida, você precisa informar o motivo da exclusão... "
                                       "tente novamente!"));
        return false;
    }
    return true;
}

// Tells whether the code and complement in Nat_Subst and ComplSubst exist together as a nature,
// and shows a message when they do not. It changes nothing and does not itself block saving; the
// caller decides what follows, such as moving the focus.
bool NatuOperLogica::confereNaturezaSubstituta()
{
    const Field& nat = Tabela[QStringLiteral("Nat_Subst")];
    // The trailing underscore is needed: compl is an alternative spelling of the ~ operator in C++
    // and cannot name a variable.
    const Field& compl_ = Tabela[QStringLiteral("ComplSubst")];
    // The lookup is a separate query, so the cursor stays on the row being edited. Table and
    // column names go through nomeSql and the two values are bound to the "?" marks in order, code
    // first.
    Banco& b = Tabela.banco();
    // An empty pair is looked up as code 0 and an empty complement.
    const bool existe = b.escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                                      .arg(b.nomeSql(kTabela), b.nomeSql(QStringLiteral("Cod_NatOpe")),
                                           b.nomeSql(QStringLiteral("COMPLNATOP"))),
                                  {nat.AsInteger(), compl_.AsString()})
                            .toInt()
        > 0;
    if (!existe)
        dialogos().mostra(QStringLiteral("Natureza de operacao nao cadastrada: ") + nat.DisplayText() + QStringLiteral("-")
                          + compl_.DisplayText());
    return existe;
}

// Handles a double click on the list, and Enter when picking. Outside selection mode it starts
// editing and returns false, so the window stays open. In selection mode it publishes the current
// key and returns true, which tells the window to accept.
bool NatuOperLogica::duploClique()
{
    if (!ModoSelecao) {
        BotaoAlterarClick();
        return false;
    }
    // With no open table or no row there is nothing to pick; the context keeps its reset values
    // and the window stays open.
    if (!Tabela.Active() || Tabela.IsEmpty())
        return false;
    Contexto& c = contexto();
    // Both halves of the key must be set together, since SelecionaNatureza returns them as a pair.
    c.NaturezaPesquisada = Tabela[QStringLiteral("Cod_NatOpe")].AsInteger();
    c.ComplementoNaturezaPesquisada = Tabela[QStringLiteral("COMPLNATOP")].AsString();
    return true;
}

// ---------------------------------------------------------------- windows

namespace {
/// Enter on the watched control runs `acao`; true from it eats the key.
class FiltroEnterEscolhe : public QObject {
public:
    // The watched control becomes the parent and so deletes the filter with itself; callers create
    // it with new and keep no pointer. Whatever the action captures must live as long as that
    // control.
    FiltroEnterEscolhe(QWidget* alvo, std::function<bool()> acao) : QObject(alvo), acao_(std::move(acao))
    {
        alvo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            // The action is tested last, so it runs only for a plain Enter and not for other keys
            // or for Enter with Shift or Ctrl. When it returns false the key goes on to its usual
            // handling.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier && acao_())
                return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool()> acao_;
};
} // namespace

// Asks for the key of a new nature. It only collects text: nothing is checked against the table
// here, and the caller reads DBEdit1 and DBEdit2 after the dialog is accepted.
TfoIncNatuOper::TfoIncNatuOper(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("foIncNatuOper"));
    setWindowTitle(QStringLiteral("Incluir Novo Codigo"));
    auto* raiz = new QVBoxLayout(this);
    // Builds one labelled row. The edit is taken by reference to the pointer, so the call also
    // fills the member DBEdit1 or DBEdit2, which must happen before either is used below.
    auto linha = [&](const QString& rotulo, QLineEdit*& edit, const char* nome) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(rotulo, this));
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(nome));
        h->addWidget(edit);
        raiz->addLayout(h);
    };
    linha(QStringLiteral("Natureza"), DBEdit1, "DBEdit1");
    linha(QStringLiteral("Complemento"), DBEdit2, "DBEdit2");
    // Limits typing to the range of a 16-bit signed integer. The "Ok" button accepts without
    // consulting the validator, so an empty or half-typed code still gets through and is refused
    // by incluiCodigo.
    DBEdit1->setValidator(new QIntValidator(-32768, 32767, DBEdit1));
    DBEdit2->setMaxLength(1);
    auto* botoes = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    botoes->addWidget(ok);
    botoes->addWidget(cancelar);
    raiz->addLayout(botoes);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Enter with a code moves to the complement; Enter there to "Ok".
    connect(DBEdit1, &QLineEdit::returnPressed, this, [this] {
        if (!DBEdit1->text().trimmed().isEmpty())
            DBEdit2->setFocus();
    });
    connect(DBEdit2, &QLineEdit::returnPressed, ok, [ok] { ok->setFocus(); });
    DBEdit1->setFocus();
}

// Describes the general nature search: code and description of each nature, with at most one pick
// because the search box takes a single code.
PedidoSelecaoMultipla pedidoPesquisaNaturezas()
{
    PedidoSelecaoMultipla p;
    p.selectPart = QStringLiteral(" SELECT Cod_NatOpe as Codigo, DESC_NATOP as Descricao FROM Natuoper ");
    p.colunaCodigo = QStringLiteral("Cod_NatOpe");
    p.colunaDescricao = QStringLiteral("DESC_NATOP");
    p.maximo = 1;
    return p;
}

// Describes the search for a GIA code. The text "I" or "O" narrows the list to rows of that Tipo;
// anything else, including an empty text or a full code, lists the whole table. The comparison is
// exact, so a lower-case "i" does not filter.
PedidoSelecaoMultipla pedidoCodigoGia(const QString& texto)
{
    registraTabelasFiscais();
    PedidoSelecaoMultipla p;
    p.selectPart = QStringLiteral(" SELECT Codigo as Codigo, Descricao as Descricao, Tipo as Tipo, ValidadeInicial as "
                                  "ValidadeInicial, ValidadeFinal as ValidadeFinal FROM TabIsencaoOutrasIcmsRS ");
    if (texto == QLatin1String("I") || texto == QLatin1String("O")) {
        p.wherePart = QStringLiteral(" Where Tipo = :Tipo");
        // The name must match the :Tipo marker in the where part, and it is set only when that
        // part is present.
        p.parametros[QStringLiteral("Tipo")] = texto;
    }
    p.colunaCodigo = QStringLiteral("Codigo");
    p.colunaDescricao = QStringLiteral("Descricao");
    p.maximo = 1;
    return p;
}

// Searches for a nature and moves the registry to it. It does nothing during an edit, as it would
// leave the row being changed.
void TFoCadNatuOper::BotaoPesquisaClick()
{
    if (logica().editando() || !EdPesquisa)
        return;
    // The old text is cleared and the order set back to code before the search opens, because what
    // returns is a code and would not match under the name order.
    EdPesquisa->clear();
    ComboOrdem->setCurrentIndex(0);
    logica().mudaOrdem(0);
    bancoEmpresa().garanteTabela(QStringLiteral("Natuoper"));
    // The picked code comes back through EdPesquisa. A cancelled search or an empty result leaves
    // the registry where it was.
    if (PesquisaSelecaoMultipla(nullptr, pedidoPesquisaNaturezas(), EdPesquisa) && !EdPesquisa->text().isEmpty())
        logica().pesquisa(EdPesquisa->text());
}

void TFoCadNatuOper::BotaoPesquisaCodGiaClick()
{
    auto* ed = qobject_cast<QLineEdit*>(controle(QStringLiteral("EdGiaCodigo")));
    if (!ed || !logica().editando())
        return;
    // A temporary edit receives the choice, so the control on the screen is not altered by the
    // search itself; the value reaches it through the table field.
    QLineEdit escolha;
    escolha.setText(ed->text());
    bancoEmpresa().garanteTabela(QStringLiteral("TabIsencaoOutrasIcmsRS"));
    // Without a result the field keeps its value. The picked code is trimmed before it is stored.
    if (const auto r = PesquisaSelecaoMultipla(nullptr, pedidoCodigoGia(ed->text()), &escolha))
        executaComAviso([&] { logica().Tabela[QStringLiteral("GiaMensal_Codigo")].SetAsString(r->trimmed()); });
}

TFoCadNatuOper::TFoCadNatuOper(QWidget* parent) : FormCadastro(std::make_unique<NatuOperLogica>(), parent)
{
    BotaoPesquisa = new QPushButton(QStringLiteral("Pesquisar"), this);
    BotaoPesquisa->setObjectName(QStringLiteral("BotaoPesquisa"));
    BotaoPesquisa->setAutoDefault(false);
    // Looks for the layout row that holds the search text and puts the button at its end. When the
    // screen has no search text the loop is skipped and the button joins no layout.
    if (QLayout* caixa = EdPesquisa ? EdPesquisa->parentWidget()->layout() : nullptr)
        for (int i = 0; i < caixa->count(); ++i)
            if (auto* linha = qobject_cast<QHBoxLayout*>(caixa->itemAt(i)->layout()); linha && linha->indexOf(EdPesquisa) >= 0)
                linha->addWidget(BotaoPesquisa);
    connect(BotaoPesquisa, &QPushButton::clicked, this, &TFoCadNatuOper::BotaoPesquisaClick);
    BotaoPesquisaCodGia = new QPushButton(QStringLiteral("..."), this);
    BotaoPesquisaCodGia->setObjectName(QStringLiteral("BotaoPesquisaCodGia"));
    BotaoPesquisaCodGia->setAutoDefault(false);
    acrescentaNaLinha(QStringLiteral("EdGiaCodigo"), BotaoPesquisaCodGia);
    connect(BotaoPesquisaCodGia, &QPushButton::clicked, this, &TFoCadNatuOper::BotaoPesquisaCodGiaClick);
    // Closes the window only when a nature was really picked; in normal use duploClique starts an
    // edit and returns false.
    connect(Grade, &QAbstractItemView::doubleClicked, this, [this] {
        if (natureza().duploClique())
            accept();
    });
    // Picking from the keyboard: Enter on the list takes its row as the
    // double click does (installed after the frame's filter, so seen first).
    // Enter on the search text takes the row its code found.
    const auto escolhe = [this] {
        // Outside selection mode the key is passed on, so Enter keeps its normal role in the list
        // and the search text. In selection mode it is eaten even when nothing could be picked.
        if (!natureza().ModoSelecao)
            return false;
        if (natureza().duploClique())
            accept();
        return true;
    };
    new FiltroEnterEscolhe(Grade, escolhe);
    if (EdPesquisa)
        new FiltroEnterEscolhe(EdPesquisa, escolhe);
    // Attaches a check to the moment a line edit is left or Enter is pressed in it. A name that
    // finds no line edit is skipped. The editing test is needed because the signal also fires when
    // the user merely passes through the control while browsing.
    auto sai = [this](const char* nome, auto acao) {
        if (auto* e = qobject_cast<QLineEdit*>(controle(QString::fromLatin1(nome))))
            connect(e, &QLineEdit::editingFinished, this, [this, acao] {
                if (logica().editando())
                    acao();
            });
    };
    // Leaving the code only informs, since the complement that completes the pair may still be to
    // come.
    sai("EdNatSubst", [this] { natureza().confereNaturezaSubstituta(); });
    // Here the pair is complete, so a nature that does not exist sends the focus back to the code
    // for correction.
    sai("EdComplSubst", [this] {
        if (!natureza().confereNaturezaSubstituta())
            if (QWidget* w = controle(QStringLiteral("EdNatSubst")))
                w->setFocus();
    });
    sai("EdComplXml", [this] { natureza().confereNaturezaSubstituta(); });
}

void TFoCadNatuOper::showEvent(QShowEvent* e)
{
    FormCadastro::showEvent(e);
    // Selection mode is set by the caller after construction, so the constructor is too early to
    // decide on this hint.
    if (natureza().ModoSelecao)
        Grade->setToolTip(QStringLiteral("Clique duas vezes para selecionar..."));
}

// Runs the registry as a modal picker, starting on the given key, and returns the chosen code and
// complement, or nothing when the user picks none.
std::optional<std::pair<int, QString>> SelecionaNatureza(QWidget* pai, int codigo, const QString& complemento)
{
    // The context outlives this call, so an earlier pick has to be wiped first; otherwise closing
    // the screen without a choice would return the old nature.
    Contexto& c = contexto();
    c.NaturezaPesquisada = 0;
    c.ComplementoNaturezaPesquisada.clear();
    // A screen of its own: an open registry (perhaps mid-edit) is left as it is.
    TFoCadNatuOper tela(pai);
    // Both settings must be in place before the dialog runs, because showing it reads them to
    // place the cursor and set the hint.
    tela.natureza().ModoSelecao = true;
    tela.natureza().posicaoInicial = QVariantList{codigo, complemento};
    dialogos().executa(tela);
    // The context, not the dialog's result code, tells whether something was picked. Zero stands
    // for no choice, as set above.
    if (c.NaturezaPesquisada > 0)
        return std::make_pair(c.NaturezaPesquisada, c.ComplementoNaturezaPesquisada);
    return std::nullopt;
}

} // namespace krav
