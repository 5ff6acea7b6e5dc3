/*
 * Keeps the registry of stock histories on the common frame, adding a locked parameter field and a
 * deletion that demands a reason. The logic class holds one flag for the lock; the "parametro"
 * rule and the window's extra button both follow from it or from the editing mode. Altering locks
 * the parameter, and a password through Button1 unlocks it for that edit. Deletion passes a chain
 * of checks before the row goes and the log is written. The window replaces the frame's alter and
 * delete connections with its own, so that clicks reach this logic.
 */
#include "products/TFoCadHistEst.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "print/layouts.h"
#include "products/historicos.h"
#include "products/tabelas_estoque.h"
#include "services/auxiliares.h"
#include "services/log_sistema.h"
#include "ui/campo_dados.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace krav {

namespace {
// The field names are shared by the configuration and the logic, which keeps the two in step.
const QString kCodigo = QStringLiteral("Est_Hist");
const QString kParametro = QStringLiteral("Param_Hist");
const QString kSngpc = QStringLiteral("Tipo_SNGPC");
} // namespace

ConfigCadastro configHistorico()
{
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadHistEst");
    c.nomeForm = QStringLiteral("FoCadHistEst");
    c.titulo = QStringLiteral("Tirvel - Cadastro de Historicos:");
    c.tabela = QStringLiteral("HISTEST");
    c.indice = QStringLiteral("Descricao");
    c.campoCodigo = kCodigo;
    c.campoFoco = QStringLiteral("DESCR_HIST");
    c.estilo = EstiloInclusao::ChavePostada;
    c.mensagemExiste = QStringLiteral("Codigo ja existe");
    c.direitoIncluir = QStringLiteral("IncCadHistoEstq");
    c.direitoAlterar = QStringLiteral("EditarCadHistoEstq");
    c.direitoExcluir = QStringLiteral("ExcluirCadHistoEstq");
    c.senhaAbertura = 57;
    c.momentoSenha = MomentoSenha::NaPrimeiraPintura;
    c.janelaAuditoria = QStringLiteral("FoCadHistEst");
    // The cast relies on this configuration being used only with HistoricoLogica or a class
    // derived from it.
    c.textoAuditoria = [](CadastroLogica& l, const QString& acao) {
        return static_cast<HistoricoLogica&>(l).textoAuditoria(acao);
    };
    c.areaAjuda = QStringLiteral("Cadastros");
    c.camposCopia = {kCodigo};
    c.enterProximoControle = true;
    c.enterColunaGrade = true;
    c.guardaPosicao = true;
    c.colunasGuardadas = true;
    c.avisoTelaSeraFechada = true;

    // Returns a reference into the vector, which the next call may invalidate by growing it. That
    // is why the options of each combo are filled in before another field is added.
    auto campo = [&](const QString& nome, const char* controle, const char* rotulo, int grade) -> CampoCadastro& {
        CampoCadastro e;
        e.campo = nome;
        e.controle = QString::fromLatin1(controle);
        e.rotulo = QString::fromUtf8(rotulo);
        e.posicaoGrade = grade;
        c.campos.push_back(e);
        return c.campos.back();
    };
    c.campos.push_back(colunaGrade(kCodigo, 0, QStringLiteral("Codigo")));
    campo(QStringLiteral("DESCR_HIST"), "EditDescricao", "Descrição", 1);
    // Two controls edit the same column, a free edit and a list of known values. Both carry the
    // "parametro" rule, so they lock and unlock together, and only the edit is given a grid
    // column.
    campo(kParametro, "EditParametro", "Parâmetro", 2).habilitado = QStringLiteral("parametro");
    CampoCadastro& lista = campo(kParametro, "ComboParametro", "", -1);
    lista.tipo = TipoControle::ComboFixo;
    lista.mesmaLinha = true;
    lista.habilitado = QStringLiteral("parametro");
    for (const auto& o : opcoesParametroHistorico())
        lista.opcoes.push_back({o.texto, o.valor});
    campo(QStringLiteral("Hist_Trans"), "EditHistTrans", "Hist.Transf.", 3);
    campo(QStringLiteral("ATUCADPROD"), "EditAtuCadProd", "Cad.Prod.", 4).dica = QStringLiteral("Atualiza Estatistica Prod");
    campo(QStringLiteral("CONVERSAO"), "EditConversao", "Conversão", 5);
    campo(QStringLiteral("TIPO_EDI"), "EditTipoEdi", "Tipo EDI", 6);
    CampoCadastro& sngpc = campo(kSngpc, "ComboTipoSngpc", "Tipo SNGPC", 7);
    sngpc.tipo = TipoControle::ComboFixo;
    for (const QString& o : opcoesTipoSngpc())
        sngpc.opcoes.push_back({o, o.left(2)});
    c.regras[QStringLiteral("parametro")] = [](const CadastroLogica& l) {
        return static_cast<const HistoricoLogica&>(l).parametroEditavel();
    };
    return c;
}

// ================================================================ logic

HistoricoLogica::HistoricoLogica(ConfigCadastro cfg, Banco* banco)
    : CadastroLogica((registraTabelasEstoque(), std::move(cfg)), banco)
{
}

void HistoricoLogica::novoRegistro()
{
    // Codes up to 99 pass; 100 and above get the message and Abort(), ahead of the line that frees
    // the parameter.
    if (Tabela[kCodigo].AsInteger() >= 100) {
        dialogos().mostra(QStringLiteral("Codigo e Historico maior que 99 não é permitido!!!"));
        Abort();
    }
    parametroLiberado_ = true;
}

bool HistoricoLogica::BotaoAlterarClick()
{
    // Cleared before the frame starts editing, so that a permission left over from an earlier edit
    // or inclusion is gone when the rule is next evaluated.
    parametroLiberado_ = false;
    return CadastroLogica::BotaoAlterarClick();
}

bool HistoricoLogica::Button1Click()
{
    // The password is asked only during an alteration. In an inclusion parametroEditavel is
    // already true, and outside editing there is nothing to unlock.
    if (!editando() || Modo != QLatin1String("A"))
        return false;
    if (!senha(209))
        return false;
    parametroLiberado_ = true;
    // The rule's answer has changed without a change of mode, so the state must be announced for
    // the controls to follow.
    if (aoMudarEstado)
        aoMudarEstado();
    return true;
}

bool HistoricoLogica::parametroEditavel() const
{
    // An inclusion needs no flag, an alteration does, and outside editing the answer is false even
    // if the flag is still set from before.
    return editando() && (Modo == QLatin1String("I") || parametroLiberado_);
}

// Stays true after the password has been accepted, as it depends on the mode and not on the flag.
bool HistoricoLogica::botaoParametroVisivel() const { return editando() && Modo == QLatin1String("A"); }

// Describes the current row, so for a deletion it has to be called while the row still exists.
// Actions other than "I", "E" and "X" give an empty text.
QString HistoricoLogica::textoAuditoria(const QString& acao)
{
    QString prefixo;
    if (acao == QLatin1String("I"))
        prefixo = QStringLiteral("Inclusão de historico de estoque | ");
    else if (acao == QLatin1String("E"))
        prefixo = QStringLiteral("Edição de historico de estoque | ");
    else if (acao == QLatin1String("X"))
        prefixo = QStringLiteral("Exclusão historico de estoque | ");
    else
        return QString();
    // Takes the text as displayed, so a field with a display format is logged the way the user saw
    // it.
    auto v = [this](const char* campo) { return Tabela[QString::fromLatin1(campo)].DisplayText(); };
    return prefixo + v("Est_Hist") + QStringLiteral(" |") + v("DESCR_HIST") + QStringLiteral("|Param.:") + v("Param_Hist")
        + QStringLiteral("|Atualiza Prod: ") + v("ATUCADPROD") + QStringLiteral("|Conversao: ") + v("CONVERSAO")
        + QStringLiteral("|Hist. Trans.: ") + v("Hist_Trans") + QStringLiteral("|Tipo Edi: ") + v("TIPO_EDI")
        + QStringLiteral("Tipo SNGPC: ") + v("Tipo_SNGPC");
}

bool HistoricoLogica::BotaoExcluirClick()
{
    // Questions come last: state and rights are tested first, so a user who cannot delete is not
    // asked to confirm. Each failed step returns false with the row untouched.
    if (!acessoLiberado() || editando() || !Tabela.Active() || Tabela.IsEmpty())
        return false;
    if (!direito(config().direitoExcluir))
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma eliminação deste historico ?")) != Botao::Sim)
        return false;
    // Asked after the confirmation and before the reason, so nobody types a reason for a history
    // that cannot be deleted.
    if (!PodeExcluirHistoricoEstoque(int(Tabela[kCodigo].AsInteger())))
        return false;
    // A cancelled prompt becomes an empty reason and is refused below like one that is too short.
    // Trimming comes first, so blanks at the ends do not count towards the length.
    const QString motivo = dialogos()
                               .entrada(QStringLiteral("Informe o motivo da exclusão :"), QStringLiteral("Motivo :"),
                                        QString(), false)
                               .value_or(QString())
                               .trimmed();
    // Ten characters are the minimum: "duplicado" has nine and is refused, "duplicados" has ten
    // and passes.
    if (motivo.size() <= 9) {
        dialogos().erro(QStringLiteral("ATENÇÃO : Historico não excluido, você precisa informar o motivo da exclusão... "
                                       "tente novamente!"));
        return false;
    }
    // Written once the row is gone, so a deletion that fails leaves no
    // "deleted" row in the log.
    const QString texto = textoAuditoria(QStringLiteral("X")) + QStringLiteral("|Motivo:") + motivo;
    // A false here means the deletion did not go through, and the method ends before the log
    // entry.
    if (!executaComAviso([&] { Tabela.Delete(); }))
        return false;
    const Contexto& c = contexto();
    GravaLogSistema(c.FilialAtual, config().janelaAuditoria, QStringLiteral("X"), c.UsuarioAtual, QString(), texto);
    return true;
}

// =============================================================== window

TFoCadHistEst::TFoCadHistEst(QWidget* parent) : TFoCadHistEst(std::make_unique<HistoricoLogica>(), parent) {}

TFoCadHistEst::TFoCadHistEst(std::unique_ptr<HistoricoLogica> logica, QWidget* parent)
    : FormCadastro(std::move(logica), parent)
{
    // Gives null when the name is unknown or the control is not an EditDados, so the strings must
    // follow those in configHistorico.
    auto edit = [this](const char* nome) { return qobject_cast<EditDados*>(controle(QString::fromLatin1(nome))); };
    EditDescricao = edit("EditDescricao");
    EditParametro = edit("EditParametro");
    EditHistTrans = edit("EditHistTrans");
    EditAtuCadProd = edit("EditAtuCadProd");
    EditConversao = edit("EditConversao");
    EditTipoEdi = edit("EditTipoEdi");
    ComboParametro = qobject_cast<QComboBox*>(controle(QStringLiteral("ComboParametro")));
    ComboTipoSngpc = qobject_cast<QComboBox*>(controle(QStringLiteral("ComboTipoSngpc")));

    // The small "Alterar" beside the parameter unlocks it.
    Button1 = new QPushButton(QStringLiteral("Alterar"), PainelEdicao);
    Button1->setObjectName(QStringLiteral("Button1"));
    // In a dialog, Qt may press an auto-default button on Enter. Here Enter is set to move on to
    // the next control, so the button stays out of it.
    Button1->setAutoDefault(false);
    acrescentaNaLinha(QStringLiteral("ComboParametro"), Button1);

    // Alter and delete are this registry's own.
    disconnect(BotaoAlterar, &QPushButton::clicked, nullptr, nullptr);
    // Drops all receivers of the click, the frame's among them. Without this, one click would run
    // both the frame's handler and the one connected below.
    disconnect(BotaoExcluir, &QPushButton::clicked, nullptr, nullptr);
    connect(BotaoAlterar, &QPushButton::clicked, this, &TFoCadHistEst::BotaoAlterarClick);
    connect(BotaoExcluir, &QPushButton::clicked, this, &TFoCadHistEst::BotaoExcluirClick);
    connect(Button1, &QPushButton::clicked, this, &TFoCadHistEst::Button1Click);
    // Repeated at the end because the frame's first pass came before Button1 existed, so its
    // visibility has not been set yet.
    mostraEstado();
}

// These slots discard the result: a refused step has no further effect on the window from here.
void TFoCadHistEst::BotaoAlterarClick() { historico().BotaoAlterarClick(); }
void TFoCadHistEst::BotaoExcluirClick() { historico().BotaoExcluirClick(); }
void TFoCadHistEst::Button1Click() { historico().Button1Click(); }

void TFoCadHistEst::estadoMudou(bool /*editando*/)
{
    // Built by the frame's constructor before this button exists.
    if (Button1)
        Button1->setVisible(historico().botaoParametroVisivel());
}

void registraFormularioHistoricos()
{
    // The name must equal the class name given in configHistorico if both are to refer to the same
    // screen.
    formularios().registra(QStringLiteral("TFoCadHistEst"), [] { return new TFoCadHistEst; });
}

} // namespace krav
