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
    c.textoAuditoria = [](CadastroLogica& l, const QString& acao) {
        return static_cast<HistoricoLogica&>(l).textoAuditoria(acao);
    };
    c.areaAjuda = QStringLiteral("Cadastros");
    c.camposCopia = {kCodigo};
    c.enterProximoControle = true;
    c.enterColunaGrade = true;
    c.guardaPosicao = true;
    return c;
}

// ================================================================ logic

HistoricoLogica::HistoricoLogica(ConfigCadastro cfg, Banco* banco)
    : CadastroLogica((registraTabelasEstoque(), std::move(cfg)), banco)
{
    Tabela.AfterOpen = [](DataSet& ds) {
        ds[kCodigo].DisplayLabel = QStringLiteral("Codigo");
        ds[QStringLiteral("DESCR_HIST")].DisplayLabel = QStringLiteral("Descrição");
        ds[kParametro].DisplayLabel = QStringLiteral("Parâmetro");
        ds[QStringLiteral("Hist_Trans")].DisplayLabel = QStringLiteral("Hist.Transf.");
        ds[QStringLiteral("ATUCADPROD")].DisplayLabel = QStringLiteral("Cad.Prod.");
        ds[QStringLiteral("CONVERSAO")].DisplayLabel = QStringLiteral("Conversão");
        ds[QStringLiteral("TIPO_EDI")].DisplayLabel = QStringLiteral("Tipo EDI");
        ds[kSngpc].DisplayLabel = QStringLiteral("Tipo SNGPC");
    };
}

void HistoricoLogica::novoRegistro()
{
    if (Tabela[kCodigo].AsInteger() >= 100) {
        dialogos().mostra(QStringLiteral("Codigo e Historico maior que 99 não é permitido!!!"));
        Abort();
    }
    parametroLiberado_ = true;
}

bool HistoricoLogica::BotaoAlterarClick()
{
    parametroLiberado_ = false;
    return CadastroLogica::BotaoAlterarClick();
}

bool HistoricoLogica::Button1Click()
{
    if (!editando() || Modo != QLatin1String("A"))
        return false;
    if (!senha(209))
        return false;
    parametroLiberado_ = true;
    if (aoMudarEstado)
        aoMudarEstado();
    return true;
}

bool HistoricoLogica::parametroEditavel() const
{
    return editando() && (Modo == QLatin1String("I") || parametroLiberado_);
}

bool HistoricoLogica::botaoParametroVisivel() const { return editando() && Modo == QLatin1String("A"); }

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
    auto v = [this](const char* campo) { return Tabela[QString::fromLatin1(campo)].DisplayText(); };
    return prefixo + v("Est_Hist") + QStringLiteral(" |") + v("DESCR_HIST") + QStringLiteral("|Param.:") + v("Param_Hist")
        + QStringLiteral("|Atualiza Prod: ") + v("ATUCADPROD") + QStringLiteral("|Conversao: ") + v("CONVERSAO")
        + QStringLiteral("|Hist. Trans.: ") + v("Hist_Trans") + QStringLiteral("|Tipo Edi: ") + v("TIPO_EDI")
        + QStringLiteral("Tipo SNGPC: ") + v("Tipo_SNGPC");
}

bool HistoricoLogica::BotaoExcluirClick()
{
    if (!acessoLiberado() || editando() || !Tabela.Active() || Tabela.IsEmpty())
        return false;
    if (!direito(config().direitoExcluir))
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma eliminação deste historico ?")) != Botao::Sim)
        return false;
    if (!PodeExcluirHistoricoEstoque(int(Tabela[kCodigo].AsInteger())))
        return false;
    const QString motivo = dialogos()
                               .entrada(QStringLiteral("Informe o motivo da exclusão :"), QStringLiteral("Motivo :"),
                                        QString(), false)
                               .value_or(QString())
                               .trimmed();
    if (motivo.size() <= 9) {
        dialogos().erro(QStringLiteral("ATENÇÃO : Historico não excluido, você precisa informar o motivo da exclusão... "
                                       "tente novamente!"));
        return false;
    }
    // Written once the row is gone, so a deletion that fails leaves no
    // "deleted" row in the log.
    const QString texto = textoAuditoria(QStringLiteral("X")) + QStringLiteral("|Motivo:") + motivo;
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
    Table* t = &this->logica().Tabela;
    auto edit = [&](const QString& campo, const char* nome) {
        auto* e = new EditDados(PainelEdicao);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(t);
        e->setDataField(campo);
        return e;
    };
    auto* dados = new QFormLayout(PainelEdicao);
    EditDescricao = edit(QStringLiteral("DESCR_HIST"), "EditDescricao");
    dados->addRow(QStringLiteral("Descrição"), EditDescricao);

    auto* linhaParametro = new QHBoxLayout;
    EditParametro = edit(kParametro, "EditParametro");
    ComboParametro = new QComboBox(PainelEdicao);
    ComboParametro->setObjectName(QStringLiteral("ComboParametro"));
    for (const auto& o : opcoesParametroHistorico())
        ComboParametro->addItem(o.texto, o.valor);
    Button1 = new QPushButton(QStringLiteral("Alterar"), PainelEdicao);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    linhaParametro->addWidget(EditParametro);
    linhaParametro->addWidget(ComboParametro, 1);
    linhaParametro->addWidget(Button1);
    dados->addRow(QStringLiteral("Parâmetro"), linhaParametro);

    EditHistTrans = edit(QStringLiteral("Hist_Trans"), "EditHistTrans");
    dados->addRow(QStringLiteral("Hist.Transf."), EditHistTrans);
    EditAtuCadProd = edit(QStringLiteral("ATUCADPROD"), "EditAtuCadProd");
    EditAtuCadProd->setToolTip(QStringLiteral("Atualiza Estatistica Prod"));
    dados->addRow(QStringLiteral("Cad.Prod."), EditAtuCadProd);
    EditConversao = edit(QStringLiteral("CONVERSAO"), "EditConversao");
    dados->addRow(QStringLiteral("Conversão"), EditConversao);
    EditTipoEdi = edit(QStringLiteral("TIPO_EDI"), "EditTipoEdi");
    dados->addRow(QStringLiteral("Tipo EDI"), EditTipoEdi);
    ComboTipoSngpc = new QComboBox(PainelEdicao);
    ComboTipoSngpc->setObjectName(QStringLiteral("ComboTipoSngpc"));
    ComboTipoSngpc->addItems(opcoesTipoSngpc());
    dados->addRow(QStringLiteral("Tipo SNGPC"), ComboTipoSngpc);

    // The lists write into their fields; the fields' values choose the
    // lists' entries whenever the row changes.
    connect(ComboParametro, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (Field* f = EditParametro->field(); f && i >= 0)
            executaComAviso([&] { escreveTexto(*f, QString::number(ComboParametro->itemData(i).toInt())); });
        EditParametro->mostraCampo();
    });
    connect(ComboTipoSngpc, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        Table& tab = this->logica().Tabela;
        if (tab.Active() && i >= 0)
            executaComAviso([&] { escreveTexto(tab[kSngpc], ComboTipoSngpc->itemText(i).left(2)); });
    });
    auto anterior = t->AfterScroll;
    t->AfterScroll = [this, anterior](DataSet& ds) {
        if (anterior)
            anterior(ds);
        mostraCombos();
    };
    connect(EditParametro, &QLineEdit::editingFinished, this, [this] { mostraCombos(); });

    // Alter and delete are this registry's own; the small "Alterar" too.
    disconnect(BotaoAlterar, &QPushButton::clicked, nullptr, nullptr);
    disconnect(BotaoExcluir, &QPushButton::clicked, nullptr, nullptr);
    connect(BotaoAlterar, &QPushButton::clicked, this, &TFoCadHistEst::BotaoAlterarClick);
    connect(BotaoExcluir, &QPushButton::clicked, this, &TFoCadHistEst::BotaoExcluirClick);
    connect(Button1, &QPushButton::clicked, this, &TFoCadHistEst::Button1Click);

    AcaoRestaurarColunas = new QAction(QStringLiteral(">> Colunas do Grid - Restaurar Padrão"), Grade);
    Grade->addAction(AcaoRestaurarColunas);
    Grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(AcaoRestaurarColunas, &QAction::triggered, this, &TFoCadHistEst::ColunasdoGridRestaurarPadro1Click);
    mostraEstado();
}

void TFoCadHistEst::BotaoAlterarClick() { historico().BotaoAlterarClick(); }
void TFoCadHistEst::BotaoExcluirClick() { historico().BotaoExcluirClick(); }
void TFoCadHistEst::Button1Click() { historico().Button1Click(); }

void TFoCadHistEst::ColunasdoGridRestaurarPadro1Click()
{
    RestauraPadraoColunasGrid(*Grade, salvaColunas_, true);
    close();
}

void TFoCadHistEst::mostraCombos()
{
    Table& t = logica().Tabela;
    const bool ativa = t.Active() && !t.IsEmpty();
    const int parametro = ativa ? int(t[kParametro].AsInteger()) : -1;
    const QString sngpc = ativa ? t[kSngpc].AsString() : QString();
    ComboParametro->setCurrentIndex(ativa && !t[kParametro].IsNull() ? ComboParametro->findData(parametro) : -1);
    int i = -1;
    for (int k = 0; k < ComboTipoSngpc->count() && !sngpc.isEmpty(); ++k) {
        if (ComboTipoSngpc->itemText(k).startsWith(sngpc + QLatin1Char(' ')))
            i = k;
    }
    ComboTipoSngpc->setCurrentIndex(i);
}

void TFoCadHistEst::estadoMudou(bool /*editando*/)
{
    // Built by the frame's constructor before these controls exist.
    if (!Button1)
        return;
    const bool parametro = historico().parametroEditavel();
    EditParametro->setEnabled(parametro);
    ComboParametro->setEnabled(parametro);
    Button1->setVisible(historico().botaoParametroVisivel());
    mostraCombos();
}

void TFoCadHistEst::showEvent(QShowEvent* e)
{
    FormCadastro::showEvent(e);
    if (colunasRestauradas_)
        return;
    colunasRestauradas_ = true;
    RestauraColunasGrid(*Grade);
    salvaColunas_ = true;
}

void TFoCadHistEst::closeEvent(QCloseEvent* e)
{
    if (!colunasSalvas_) {
        colunasSalvas_ = true;
        SalvaColunasGrid(salvaColunas_, *Grade);
    }
    FormCadastro::closeEvent(e);
}

void registraFormularioHistoricos()
{
    formularios().registra(QStringLiteral("TFoCadHistEst"), [] { return new TFoCadHistEst; });
}

} // namespace krav
