#include "ui/cadastro_base.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "print/selecao_multipla.h"
#include "services/log_sistema.h"
#include "services/permissoes.h"
#include "services/registro.h"
#include "services/senhas.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/campo_dados.h"
#include "ui/check_dados.h"
#include "ui/edit_dados.h"
#include "ui/foco_teclado.h"
#include "ui/grade_dados.h"
#include "print/letras_alt.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <QTabWidget>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

// ================================================================= help

namespace {
AbridorEndereco& abridor()
{
    static AbridorEndereco a = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return a;
}
} // namespace

QUrl enderecoBaseAjuda()
{
    QString base = qEnvironmentVariable("KRAV_AJUDA").trimmed();
    if (base.isEmpty())
        return QUrl::fromLocalFile(caminhos::instalacao() + QLatin1Char('/'));
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base);
}

QUrl enderecoAjuda(const QString& area, const QString& nomeForm)
{
    return QUrl(enderecoBaseAjuda().toString() + QStringLiteral("Help/") + area + QStringLiteral("/Hlp_") + nomeForm
                + QStringLiteral(".html"));
}

AbridorEndereco defineAbridorEndereco(AbridorEndereco novo)
{
    AbridorEndereco anterior = std::move(abridor());
    abridor() = std::move(novo);
    return anterior;
}

void abreEndereco(const QUrl& url)
{
    if (abridor())
        abridor()(url);
}

std::function<QString(CadastroLogica&, const QString&)>
textosAuditoria(const QString& inclusao, const QString& edicao, const QString& exclusao,
                std::function<QString(CadastroLogica&, const QString& acao)> partes)
{
    return [=](CadastroLogica& l, const QString& acao) {
        const QString prefixo = acao == QLatin1String("I")   ? inclusao
                                : acao == QLatin1String("E") ? edicao
                                : acao == QLatin1String("X") ? exclusao
                                                             : QString();
        return prefixo.isEmpty() ? QString() : prefixo + partes(l, acao);
    };
}

// ================================================================ logic

namespace {
std::unique_ptr<Table> tabelaPropria(const ConfigCadastro& cfg, Banco* banco)
{
    return cfg.tabelaDoModulo ? nullptr : std::make_unique<Table>(cfg.tabela, banco);
}
} // namespace

std::shared_ptr<const ConfigCadastro> CadastroLogica::partilha(ConfigCadastro cfg)
{
    // A second cursor's entries are always unbound: the controls never
    // edit a row that may not be the screen's row's.
    for (auto& c : cfg.campos)
        if (!c.cursor.isEmpty())
            c.buffer = true;
    return std::make_shared<const ConfigCadastro>(std::move(cfg));
}

CadastroLogica::CadastroLogica(ConfigCadastro cfg, Banco* banco) : CadastroLogica(partilha(std::move(cfg)), banco) {}

CadastroLogica::CadastroLogica(std::shared_ptr<const ConfigCadastro> cfg, Banco* banco)
    : propria_(tabelaPropria(*cfg, banco)), Tabela(propria_ ? *propria_ : cfg->tabelaDoModulo()),
      configuracao_(std::move(cfg)), cfg_(*configuracao_)
{
    autorizaSenha = [](int codigo) { return AutorizaSenhaFuncao(codigo); };
    if (propria_)
        Tabela.Name = cfg_.tabela;
    // The list opens on one read of what its grid shows (the window sets
    // the grid's own height when it shows).
    Tabela.SetPaginaInicial(kLinhasLista + 1);
    preparaLista();
    // The grid's titles and the fields' display formats come from the
    // field list, on every open.
    if (std::any_of(cfg_.campos.begin(), cfg_.campos.end(),
                    [](const CampoCadastro& c) { return c.posicaoGrade >= 0 || !c.formato.isEmpty(); }))
        Tabela.AfterOpen = TitulosAoAbrir{this, configuracao_, Tabela.AfterOpen};
}

void CadastroLogica::TitulosAoAbrir::operator()(DataSet& ds) const
{
    if (anterior)
        anterior(ds);
    for (const auto& c : cfg->campos) {
        if (c.cursor.isEmpty() && (c.posicaoGrade >= 0 || !c.formato.isEmpty()))
            if (Field* f = ds.FindField(c.campo)) {
                if (c.posicaoGrade >= 0)
                    f->DisplayLabel = tituloDaColuna(c);
                if (!c.formato.isEmpty())
                    f->DisplayFormat = c.formato;
            }
    }
}

CadastroLogica::~CadastroLogica()
{
    // A module's cursor outlives the screen: its hook leaves with it, or
    // every later open of the cursor would run one more copy of it.
    std::function<void(DataSet&)>* elo = &Tabela.AfterOpen;
    while (auto* gancho = elo->target<TitulosAoAbrir>()) {
        if (gancho->dono == this) {
            std::function<void(DataSet&)> resto = gancho->anterior;
            *elo = std::move(resto);
            break;
        }
        elo = &gancho->anterior;
    }
}

EstadoTela CadastroLogica::estado() const
{
    EstadoTela e;
    const bool lista = !editando_ && !consultando_;
    e.grade = lista;
    e.edicao = editando_;
    e.incluir = e.alterar = e.excluir = e.fechar = e.consultar = lista;
    e.gravar = editando_;
    e.imprimir = !editando_;
    e.cancelar = !lista;
    e.lista = lista;
    e.paginas = !lista;
    if (cfg_.emLugar) {
        e.grade = e.lista = e.incluir = e.alterar = e.excluir = e.consultar = e.imprimir = false;
        e.fechar = !editando_;
        e.paginas = true;
    }
    return e;
}

bool CadastroLogica::entraEdicaoNoLugar()
{
    if (propria_ && !cfg_.campoFilial.isEmpty() && !Tabela.Locate(cfg_.campoFilial, contexto().FilialAtual))
        return false;
    if (Tabela.IsEmpty())
        return false;
    return TravaRegistro(Tabela);
}

bool CadastroLogica::gravaEdicao()
{
    return cfg_.cursores.empty() ? GravaRegistro(Tabela) : gravaComCursores();
}

bool CadastroLogica::direito(const QString& nome) const { return nome.isEmpty() || TemPermissaoAtual(nome, true); }

bool CadastroLogica::senha(int codigo)
{
    if (codigo <= 0)
        return true;
    return autorizaSenha ? autorizaSenha(codigo) : AutorizaSenhaFuncao(codigo);
}

void CadastroLogica::auditoria(const QString& acao)
{
    if (cfg_.janelaAuditoria.isEmpty() || !cfg_.textoAuditoria)
        return;
    const QString texto = cfg_.textoAuditoria(*this, acao);
    if (texto.isEmpty())
        return;
    const Contexto& c = contexto();
    GravaLogSistema(c.FilialAtual, cfg_.janelaAuditoria, acao, c.UsuarioAtual, QString(), texto);
}

void CadastroLogica::mudaEstado(bool editando)
{
    const bool entrou = editando && !editando_;
    editando_ = editando;
    if (entrou)
        CarregaCamposTela();
    if (aoMudarEstado)
        aoMudarEstado();
}

bool CadastroLogica::FormShow()
{
    acesso_ = true;
    if (cfg_.momentoSenha == MomentoSenha::NaExibicao && !senha(cfg_.senhaAbertura)) {
        acesso_ = false;
        return false;
    }
    const bool aberta = executaComAviso([&] {
        aplicaFiltro();
        const QString indice = cfg_.ordens.empty() ? cfg_.indice : cfg_.ordens[size_t(cfg_.ordemInicial)].indice;
        ordem_ = cfg_.ordens.empty() ? 0 : cfg_.ordemInicial;
        if (!TrocaIndiceTabela(Tabela, indice))
            Abort();
        if (lista_)
            abreLista(cfg_.ordemLista);
    });
    if (!aberta) {
        acesso_ = false;
        return false;
    }
    if (cfg_.emLugar) {
        bool travado = false;
        executaComAviso([&] { travado = entraEdicaoNoLugar(); });
        if (!travado) {
            acesso_ = false;
            if (Tabela.State() == dsEdit || Tabela.State() == dsInsert)
                executaComAviso([&] { Tabela.Cancel(); });
            return false;
        }
        auditoria(QStringLiteral("A"));
        Modo = QStringLiteral("A");
        mudaEstado(true);
        return true;
    }
    auditoria(QStringLiteral("A"));
    mudaEstado(false);
    return true;
}

bool CadastroLogica::FormPaint()
{
    if (pintou_)
        return acesso_;
    pintou_ = true;
    if (!acesso_)
        return false;
    if (cfg_.momentoSenha == MomentoSenha::NaPrimeiraPintura && !senha(cfg_.senhaAbertura)) {
        acesso_ = false;
        Tabela.Close();
        return false;
    }
    return true;
}

bool CadastroLogica::codigoExiste(const QVariant& codigo)
{
    if (cfg_.listaTodasFiliais && !cfg_.campoFilial.isEmpty()) {
        // A single query: the list may hold other branches' rows.
        Banco& b = Tabela.banco();
        const DefTabela& def = Tabela.def();
        const DefCampo* filial = def.campo(cfg_.campoFilial);
        const DefCampo* campo = def.campo(cfg_.campoCodigo);
        if (!filial || !campo)
            throw ErroBanco(QStringLiteral("Campos do código inexistentes em %1").arg(def.nome));
        return b.escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                             .arg(b.nomeSql(def.nome), b.nomeSql(filial->nome), b.nomeSql(campo->nome)),
                         {contexto().FilialAtual, codigo})
                   .toInt()
            > 0;
    }
    if (cfg_.codigoSemCaixa)
        return Tabela.Locate(cfg_.campoCodigo, codigo, loCaseInsensitive);
    return Tabela.Locate(cfg_.campoCodigo, codigo);
}

void CadastroLogica::codigoInvalido(const QString& resposta)
{
    if (cfg_.avisaCodigoInvalido)
        cfg_.avisaCodigoInvalido(resposta);
    else
        dialogos().erro(QStringLiteral("Codigo invalido"));
}

bool CadastroLogica::BotaoIncluirClick()
{
    if (!acesso_ || editando_ || !Tabela.Active())
        return false;
    if (!direito(cfg_.direitoIncluir))
        return false;
    Modo = QStringLiteral("I");
    if (cfg_.codigoNoPainel || !cfg_.campoSequencia.isEmpty()) {
        const bool pronto = executaComAviso([&] {
            if (!IncluiRegistro(Tabela))
                Abort();
            if (!cfg_.campoFilial.isEmpty())
                Tabela[cfg_.campoFilial].SetAsInteger(contexto().FilialAtual);
            preencheMestre();
            novoRegistro();
        });
        if (!pronto) {
            if (Tabela.State() == dsInsert)
                Tabela.Cancel();
            Modo.clear();
            return false;
        }
        mudaEstado(true);
        return true;
    }
    if (cfg_.dialogoNovo) {
        bool postada = false;
        executaComAviso([&] { postada = cfg_.dialogoNovo(*this); });
        if (!postada || Tabela.State() != dsEdit) {
            if (Tabela.State() == dsInsert)
                executaComAviso([&] { Tabela.Cancel(); });
            Modo.clear();
            return false;
        }
        inclusaoPostada_ = true;
        mudaEstado(true);
        return true;
    }
    const QString proposta = cfg_.propoeCodigoDaTela ? cfg_.propoeCodigoDaTela(*this)
                             : cfg_.propoeCodigo     ? cfg_.propoeCodigo()
                                                     : QString();
    const std::optional<QString> resposta = dialogos().entrada(cfg_.tituloNovo, cfg_.rotuloNovo, proposta, false);
    if (!resposta || resposta->trimmed().isEmpty()) {
        Modo.clear();
        return false;
    }
    QVariant codigo = *resposta;
    if (cfg_.leCodigo) {
        const std::optional<QVariant> lido = cfg_.leCodigo(*resposta);
        if (!lido) {
            codigoInvalido(*resposta);
            Modo.clear();
            return false;
        }
        codigo = *lido;
    } else if (cfg_.codigoNumerico) {
        bool ok = false;
        const qint64 n = resposta->trimmed().toLongLong(&ok);
        if (!ok) {
            codigoInvalido(*resposta);
            Modo.clear();
            return false;
        }
        codigo = n;
    }
    bool existe = false;
    if (!executaComAviso([&] {
            existe = codigoExiste(codigo);
            if (!cfg_.indiceAposProcura.isEmpty() && !TrocaIndiceTabela(Tabela, cfg_.indiceAposProcura))
                Abort();
        })) {
        Modo.clear();
        return false;
    }
    if (existe) {
        dialogos().informa(cfg_.mensagemExiste);
        Modo.clear();
        return false;
    }

    const bool pronto = executaComAviso([&] {
        if (!IncluiRegistro(Tabela))
            Abort();
        if (!cfg_.campoFilial.isEmpty())
            Tabela[cfg_.campoFilial].SetAsInteger(contexto().FilialAtual);
        Tabela[cfg_.campoCodigo].SetValue(codigo);
        preencheMestre();
        novoRegistro();
        if (cfg_.estilo == EstiloInclusao::ChavePostada) {
            if (!GravaRegistro(Tabela)) {
                Tabela.Cancel();
                Abort();
            }
            inclusaoPostada_ = true;
            if (!TravaRegistro(Tabela)) {
                // The row exists but cannot be edited now: take it back.
                desfazInclusao();
                Abort();
            }
        }
    });
    if (!pronto) {
        if (Tabela.State() == dsInsert)
            Tabela.Cancel();
        inclusaoPostada_ = false;
        Modo.clear();
        return false;
    }
    mudaEstado(true);
    return true;
}

bool CadastroLogica::BotaoAlterarClick()
{
    if (!acesso_ || editando_ || !Tabela.Active())
        return false;
    if (!direito(cfg_.direitoAlterar))
        return false;
    if (Tabela.IsEmpty())
        return false;
    if (lista_ && !posicionaDaLista())
        return false;
    if (!senha(cfg_.senhaAlterar))
        return false;
    if (!TravaRegistro(Tabela))
        return false;
    Modo = QStringLiteral("A");
    mudaEstado(true);
    return true;
}

bool CadastroLogica::BotaoGravarClick()
{
    if (!editando_)
        return false;
    const bool alteracao = Modo == QLatin1String("A");
    if (alteracao && !cfg_.senhaAposVerificacoes && !senha(cfg_.senhaGravarAlteracao))
        return false;
    bool valido = false;
    if (!executaComAviso([&] {
            valido = validaGravacao();
            if (valido)
                escreveValores();
        }) || !valido)
        return false;
    if (alteracao && cfg_.senhaAposVerificacoes && !senha(cfg_.senhaGravarAlteracao))
        return false;
    if (!gravaEdicao()) {
        return false;
    }
    const QString modo = Modo;
    inclusaoPostada_ = false;
    Modo.clear();
    auditoria(modo == QLatin1String("I") ? QStringLiteral("I") : QStringLiteral("E"));
    if (lista_)
        executaComAviso([&] { abreListaNaLinha(); });
    mudaEstado(false);
    if (cfg_.emLugar && aoConcluir)
        aoConcluir();
    return true;
}

bool CadastroLogica::gravaComCursores()
{
    // The second cursors' rows and the screen's row stand or fall together.
    return executaComAviso([&] {
        Transacao tr(Tabela.banco());
        for (const auto& [nome, k] : cfg_.cursores) {
            Table* t = k.tabela(*this);
            if (t && (t->State() == dsEdit || t->State() == dsInsert))
                t->Post();
        }
        Tabela.Post();
        tr.confirma();
    });
}

void CadastroLogica::desfazInclusao()
{
    // An include that is given up leaves no key-only row behind.
    const QVariant codigo = Tabela[cfg_.campoCodigo].Value();
    if (Tabela.State() == dsEdit || Tabela.State() == dsInsert)
        Tabela.Cancel();
    if (!Tabela.IsEmpty() && Tabela[cfg_.campoCodigo].Value() == codigo)
        Tabela.Delete();
    inclusaoPostada_ = false;
}

void CadastroLogica::BotaoCancelarClick()
{
    if (consultando_ && !editando_) {
        Modo.clear();
        mudaConsulta(false);
        return;
    }
    if (!editando_)
        return;
    executaComAviso([&] {
        if (Modo == QLatin1String("I") && inclusaoPostada_)
            desfazInclusao();
        else
            Tabela.Cancel();
    });
    // Whatever happened to the row, its edit is over.
    if (Tabela.State() == dsEdit || Tabela.State() == dsInsert)
        executaComAviso([&] { Tabela.Cancel(); });
    for (const auto& [nome, k] : cfg_.cursores)
        executaComAviso([&] {
            Table* t = k.tabela(*this);
            if (t && (t->State() == dsEdit || t->State() == dsInsert))
                t->Cancel();
        });
    inclusaoPostada_ = false;
    Modo.clear();
    mudaEstado(false);
    if (cfg_.emLugar && !fechando_ && aoConcluir)
        aoConcluir();
}

bool CadastroLogica::BotaoExcluirClick()
{
    if (!acesso_ || editando_ || !Tabela.Active())
        return false;
    if (!direito(cfg_.direitoExcluir))
        return false;
    if (Tabela.IsEmpty())
        return false;
    if (!senha(cfg_.senhaExcluir))
        return false;
    // The table on the list's row; a row gone meanwhile is told after the
    // question, as before.
    bool naLinha = true;
    if (lista_) {
        const QVariantList chave = chaveDaLista();
        if (chave.isEmpty())
            return false;
        naLinha = false;
        executaComAviso([&] { naLinha = Tabela.Locate(cfg_.chaveLista, chave); });
    }
    // The row is held before the question: one another station is editing
    // is met here (with its question and retry), never after a "Sim".
    if (naLinha && !TravaRegistro(Tabela))
        return false;
    auto solta = qScopeGuard([this] {
        if (Tabela.State() == dsEdit)
            Tabela.Cancel();
    });
    if (!cfg_.perguntaExcluir.isEmpty() && dialogos().confirma(cfg_.perguntaExcluir) != Botao::Sim)
        return false;
    if (!confirmaExclusao())
        return false;
    if (!naLinha) {
        if (!cfg_.mensagemSemLinha.isEmpty())
            dialogos().mostra(cfg_.mensagemSemLinha);
        return false;
    }
    // The row's text is taken before it goes, and written only once it
    // is gone: a refused delete leaves no "deleted" row in the log.
    QString texto;
    if (!cfg_.janelaAuditoria.isEmpty() && cfg_.textoAuditoria)
        texto = cfg_.textoAuditoria(*this, QStringLiteral("X"));
    if (!executaComAviso([&] {
            Tabela.Delete();
            if (lista_)
                abreLista(ordemLista_);
        }))
        return false;
    if (!texto.isEmpty()) {
        const Contexto& c = contexto();
        GravaLogSistema(c.FilialAtual, cfg_.janelaAuditoria, QStringLiteral("X"), c.UsuarioAtual, QString(), texto);
    }
    return true;
}

QUrl CadastroLogica::BotaoAjudaClick()
{
    if (cfg_.areaAjuda.isEmpty())
        return QUrl();
    const QUrl url = enderecoAjuda(cfg_.areaAjuda, cfg_.nomeForm);
    abreEndereco(url);
    return url;
}

void CadastroLogica::ClonarRegistroClick(QWidget* dono)
{
    if (cfg_.camposCopia.isEmpty() || !Tabela.Active() || Tabela.IsEmpty() || editando_)
        return;
    executaComAviso([&] {
        QStringList valores;
        for (const QString& campo : cfg_.camposCopia)
            valores << Tabela[campo].AsString();
        const QString destino = CopiaRegistroOutraEmpresa(dono, cfg_.camposCopia.join(QLatin1Char('|')),
                                                          valores.join(QLatin1Char('|')), cfg_.tabela, false, true);
        if (!destino.isEmpty())
            copiouPara(destino);
    });
}

void CadastroLogica::FormClose()
{
    if (editando_) {
        fechando_ = true;
        BotaoCancelarClick();
        fechando_ = false;
    }
    // A module's cursor edited in place stays where the run needs it.
    if (!(cfg_.emLugar && !propria_))
        Tabela.Close();
    if (lista_)
        lista_->Close();
    pintou_ = false;
}

// =============================================================== window

FormCadastro::FormCadastro(std::unique_ptr<CadastroLogica> logica, QWidget* parent)
    : QDialog(parent), logica_(std::move(logica))
{
    if (!temEscolhaUnica())
        instalaEscolhaUnicaJanela();
    const ConfigCadastro& cfg = logica_->config();
    setObjectName(cfg.nomeForm);
    setWindowTitle(cfg.titulo);
    setModal(cfg.modal);
    devolveTecladoAoFechar(*this);

    auto* raiz = new QVBoxLayout(this);
    // With edit pages the grid sits on a list page of its own.
    QWidget* paiLista = this;
    QVBoxLayout* caixaLista = raiz;
    if (!cfg.paginas.empty()) {
        Paginas = new QTabWidget(this);
        Paginas->setObjectName(QStringLiteral("Paginas"));
        paiLista = new QWidget(Paginas);
        paiLista->setObjectName(QStringLiteral("PaginaLista"));
        caixaLista = new QVBoxLayout(paiLista);
        Paginas->addTab(paiLista, cfg.tituloLista);
        raiz->addWidget(Paginas, 1);
    }
    montaLista(paiLista, caixaLista);
    Grade = new GradeDados(paiLista);
    // The grid's column layout is kept in a file named after the grid: each
    // screen that keeps one names it after itself, so two registries never
    // overwrite each other's columns.
    Grade->setObjectName(cfg.colunasGuardadas && !cfg.nomeForm.isEmpty() ? QStringLiteral("DbGrid_") + cfg.nomeForm
                                                                          : QStringLiteral("Grade"));
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QStringList colunas = colunasDaLista(cfg.campos);
    Grade->setCampos(colunas.isEmpty() ? cfg.colunasGrade : colunas);
    Grade->setDataSource(logica_->Lista() ? static_cast<DataSet*>(logica_->Lista()) : &logica_->Tabela);
    Grade->ajustaPaginas(CadastroLogica::kLinhasLista);
    Grade->installEventFilter(this);
    caixaLista->addWidget(Grade, 1);

    PainelEdicao = new QWidget(this);
    PainelEdicao->setObjectName(QStringLiteral("PainelEdicao"));
    if (Paginas)
        PainelEdicao->hide();
    else
        raiz->addWidget(PainelEdicao);

    auto* botoes = LinhaBotoes = new QHBoxLayout;
    auto botao = [&](const QString& texto, const char* nome) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    BotaoIncluir = botao(QStringLiteral("Incluir"), "BotaoIncluir");
    BotaoAlterar = botao(QStringLiteral("Alterar"), "BotaoAlterar");
    BotaoExcluir = botao(QStringLiteral("Excluir"), "BotaoExcluir");
    BotaoGravar = botao(QStringLiteral("Gravar"), "BotaoGravar");
    BotaoCancelar = botao(QStringLiteral("Cancelar"), "BotaoCancelar");
    BotaoFechar = botao(QStringLiteral("Fechar"), "BotaoFechar");
    BotaoAjuda = botao(QStringLiteral("Ajuda?"), "BotaoAjuda");
    BotaoAjuda->setVisible(!cfg.areaAjuda.isEmpty());
    BotaoConsultar = botao(QStringLiteral("Consultar"), "BotaoConsultar");
    BotaoConsultar->setVisible(cfg.consulta);
    BotaoImprimir = botao(QStringLiteral("Imprimir"), "BotaoImprimir");
    BotaoImprimir->setVisible(!cfg.tituloRelatorio.isEmpty());
    raiz->addLayout(botoes);
    connect(BotaoConsultar, &QPushButton::clicked, this, &FormCadastro::BotaoConsultarClick);
    connect(BotaoImprimir, &QPushButton::clicked, this, &FormCadastro::BotaoImprimirClick);

    connect(BotaoIncluir, &QPushButton::clicked, this, &FormCadastro::BotaoIncluirClick);
    connect(BotaoAlterar, &QPushButton::clicked, this, &FormCadastro::BotaoAlterarClick);
    connect(BotaoExcluir, &QPushButton::clicked, this, &FormCadastro::BotaoExcluirClick);
    connect(BotaoGravar, &QPushButton::clicked, this, &FormCadastro::BotaoGravarClick);
    connect(BotaoCancelar, &QPushButton::clicked, this, &FormCadastro::BotaoCancelarClick);
    connect(BotaoFechar, &QPushButton::clicked, this, &FormCadastro::BotaoFecharClick);
    connect(BotaoAjuda, &QPushButton::clicked, this, &FormCadastro::BotaoAjudaClick);

    AcaoClonar = nullptr;
    if (!cfg.camposCopia.isEmpty()) {
        AcaoClonar = new QAction(QStringLiteral("Clonar Registro P/ Outra Empresa"), Grade);
        Grade->addAction(AcaoClonar);
        Grade->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(AcaoClonar, &QAction::triggered, this, [this] { logica_->ClonarRegistroClick(this); });
    }
    if (cfg.colunasGuardadas) {
        auto* restaurar = new QAction(QStringLiteral(">> Colunas do Grid - Restaurar Padrão"), Grade);
        Grade->addAction(restaurar);
        Grade->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(restaurar, &QAction::triggered, this, &FormCadastro::ColunasdoGridRestaurarPadro1Click);
    }
    montaCampos();
    // The buttons are built before the fields: put them after the last
    // field in the focus chain, so Enter from it reaches "Gravar" instead
    // of wrapping round to the search.
    QWidget* anterior = nullptr;
    for (auto c = cfg.campos.rbegin(); c != cfg.campos.rend() && !anterior; ++c)
        if (!c->controle.isEmpty())
            anterior = controle(c->controle);
    if (anterior)
        for (QWidget* b : std::initializer_list<QWidget*>{BotaoIncluir, BotaoAlterar, BotaoExcluir, BotaoGravar,
                                                          BotaoCancelar, BotaoFechar, BotaoAjuda, BotaoConsultar,
                                                          BotaoImprimir}) {
            setTabOrder(anterior, b);
            anterior = b;
        }
    if (cfg.emLugar) {
        Grade->hide();
        for (QWidget* w : {static_cast<QWidget*>(BotaoIncluir), static_cast<QWidget*>(BotaoAlterar),
                           static_cast<QWidget*>(BotaoExcluir), static_cast<QWidget*>(BotaoFechar)})
            w->hide();
        logica_->aoConcluir = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
    }

    logica_->aoMudarEstado = [this] { mostraEstado(); };
    letras_ = respondeLetrasAlt(this, Paginas);
    if (cfg.guardaPosicao)
        ConfiguraPosicaoForm(cfg.nomeForm, *this);
    mostraEstado();
}

FormCadastro::~FormCadastro()
{
    delete letras_;
    logica_->aoMudarEstado = nullptr;
    logica_->aoCarregarCampos = nullptr;
    logica_->aoConcluir = nullptr;
    vigia_.reset();
    fecha();
    // The controls let go of the table before it goes with the logic.
    Grade->setDataSource(nullptr);
    for (auto* e : findChildren<EditDados*>())
        e->setDataSource(nullptr);
    for (auto* c : findChildren<CheckDados*>())
        c->setDataSource(nullptr);
}

void FormCadastro::mostraEstado()
{
    const EstadoTela e = logica_->estado();
    Grade->setEnabled(e.grade);
    PainelEdicao->setEnabled(e.edicao);
    BotaoIncluir->setEnabled(e.incluir);
    BotaoAlterar->setEnabled(e.alterar);
    BotaoExcluir->setEnabled(e.excluir);
    BotaoFechar->setEnabled(e.fechar);
    BotaoGravar->setEnabled(e.gravar);
    BotaoCancelar->setEnabled(e.cancelar);
    BotaoConsultar->setEnabled(e.consultar);
    BotaoImprimir->setEnabled(e.imprimir);
    mostraCampos();
    const bool editando = logica_->editando();
    estadoMudou(editando);
    if (editando) {
        if (QWidget* w = controleFoco())
            w->setFocus();
    } else if (editandoAntes_ && isVisible()) {
        // A save or a cancel ends the edit where the window opened: on the
        // list (or its search box), not on whichever button Qt hands the
        // focus to once the disabled "Gravar" lets it go. A screen that put
        // the focus somewhere of its own on the way keeps it.
        QWidget* foco = QApplication::focusWidget();
        if (!foco || !foco->isEnabled() || !foco->isVisible() || !isAncestorOf(foco) || qobject_cast<QPushButton*>(foco))
            focaNavegacao();
    }
    editandoAntes_ = editando;
}

bool FormCadastro::focaNavegacao()
{
    if (!EdsPesquisa.isEmpty() && EdsPesquisa.front()->isVisibleTo(this) && EdsPesquisa.front()->isEnabled()) {
        EdsPesquisa.front()->setFocus();
        return true;
    }
    if (logica_->config().focoNaPesquisa && EdPesquisa && EdPesquisa->isVisibleTo(this) && EdPesquisa->isEnabled()) {
        EdPesquisa->setFocus();
        return true;
    }
    if (Grade->isVisibleTo(this) && Grade->isEnabled()) {
        // Browsing starts on the list: arrows move the row, Tab reaches the buttons.
        Grade->setFocus();
        return true;
    }
    return false;
}

QWidget* FormCadastro::controleFoco()
{
    const QString campo = logica_->config().campoFoco;
    if (campo.isEmpty())
        return nullptr;
    // The field list's control of that field, on whichever page it sits.
    for (const auto& [c, w] : controles_)
        if (c->campo.compare(campo, Qt::CaseInsensitive) == 0 && c->cursor.isEmpty())
            return w;
    for (auto* e : findChildren<EditDados*>()) {
        if (e->dataField().compare(campo, Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

void FormCadastro::BotaoIncluirClick() { logica_->BotaoIncluirClick(); }
void FormCadastro::BotaoAlterarClick() { logica_->BotaoAlterarClick(); }
void FormCadastro::BotaoExcluirClick() { logica_->BotaoExcluirClick(); }
void FormCadastro::BotaoCancelarClick() { logica_->BotaoCancelarClick(); }
void FormCadastro::BotaoAjudaClick() { logica_->BotaoAjudaClick(); }

void FormCadastro::BotaoGravarClick()
{
    // A typed value the field refused (already reported) keeps the screen
    // in edit with nothing written: posting would store the field without it.
    if (!gravaEdicoes())
        return;
    logica_->BotaoGravarClick();
}

void FormCadastro::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    if (!linhasAjustadas_) {
        // A row of controls sized to their fields (and the buttons screens
        // add beside them) keeps to the left instead of spreading out.
        linhasAjustadas_ = true;
        QSet<QHBoxLayout*> feitas;
        for (QHBoxLayout* linha : std::as_const(linhas_)) {
            if (!linha || feitas.contains(linha))
                continue;
            feitas.insert(linha);
            bool estica = false;
            for (int i = 0; i < linha->count() && !estica; ++i)
                estica = linha->stretch(i) > 0;
            if (!estica)
                linha->addStretch(1);
        }
    }
    fechado_ = false;
    // The list's first page as large as the grid now shows.
    if (Grade->isVisible())
        Grade->ajustaPaginas();
    if (!logica_->FormShow()) {
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    // Only an open list has the columns a saved layout names: restored
    // before, the layout would not match and be thrown away.
    if (logica_->config().colunasGuardadas) {
        RestauraColunasGrid(*Grade);
        salvaColunas_ = true;
    }
    carregaListas();
    // Every button answers Alt and a letter, its screen's own too (made by
    // then); Alt+M stays the menu strip's.
    daLetrasAosBotoes(this, Paginas, QStringLiteral("M"));
    // Sized once the show has decided which pages the window holds.
    cabeNaTela();
    if (!EdsPesquisa.isEmpty())
        EdsPesquisa.front()->setFocus();
    else if (!logica_->editando())
        focaNavegacao();
    editandoAntes_ = logica_->editando();
    // The first paint comes once the window is on screen.
    QTimer::singleShot(0, this, [this] {
        if (!logica_->FormPaint())
            close();
    });
}

void FormCadastro::cabeNaTela()
{
    const QScreen* tela = screen();
    if (!tela)
        return;
    // Room for the window's title bar and borders, which are not yet known.
    const QRect livre = tela->availableGeometry().adjusted(0, 0, -16, -48);
    // A remembered size is kept where it fits.
    QSize s = testAttribute(Qt::WA_Resized) ? size() : sizeHint().expandedTo(minimumSizeHint());
    if (Paginas && !testAttribute(Qt::WA_Resized)) {
        // The hint counts only the pages the state shows: make room for the
        // largest, so the window keeps one size from the list to the edit
        // pages (cut below to the screen, where the pages scroll).
        const QWidget* atual = Paginas->currentWidget();
        const QSize mostrada = atual ? atual->sizeHint() : QSize(0, 0);
        QSize maior = mostrada;
        for (int i = 0; i < Paginas->count(); ++i)
            maior = maior.expandedTo(Paginas->widget(i)->sizeHint());
        s += QSize(std::max(0, maior.width() - mostrada.width()), std::max(0, maior.height() - mostrada.height()));
    }
    resize(std::min(s.width(), livre.width()), std::min(s.height(), livre.height()));
    // Placed for its smaller size before the show: placed again for this
    // one (below the menu strip when nothing placed it or it falls off).
    colocaNaTela(*this);
}

void FormCadastro::fecha()
{
    if (fechado_)
        return;
    fechado_ = true;
    logica_->FormClose();
    // A screen kept by its opener (the menu reuses the live instance) starts
    // over when shown again, gates and table included, as a new one would.
    mostrado_ = false;
}

void FormCadastro::closeEvent(QCloseEvent* e)
{
    if (logica_->config().colunasGuardadas && !colunasSalvas_) {
        colunasSalvas_ = true;
        SalvaColunasGrid(salvaColunas_, *Grade);
    }
    fecha();
    QDialog::closeEvent(e);
}

void FormCadastro::done(int r)
{
    fecha();
    QDialog::done(r);
}

bool FormCadastro::acrescentaNaLinha(const QString& nome, QWidget* w)
{
    QHBoxLayout* linha = linhas_.value(nome);
    if (!linha || !w)
        return false;
    QWidget* anterior = nullptr;
    for (int i = linha->count() - 1; i >= 0 && !anterior; --i)
        if (QWidget* x = linha->itemAt(i)->widget(); x && (x->focusPolicy() & Qt::TabFocus))
            anterior = x;
    linha->addWidget(w);
    if (anterior)
        setTabOrder(anterior, w);
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        b->setAutoDefault(false);
        aoLado_.insert(b); // compared only, never followed
    }
    return true;
}

void FormCadastro::avancaComEnter()
{
    focusNextChild();
    // Bounded: a window of buttons only must not spin.
    for (int i = 0; i < 64 && aoLado_.contains(focusWidget()); ++i)
        focusNextChild();
}

void FormCadastro::keyPressEvent(QKeyEvent* e)
{
    const ConfigCadastro& cfg = logica_->config();
    if (e->key() == Qt::Key_Escape && !cfg.modal) {
        e->accept(); // a working screen closes by "Fechar" only
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled() && b->isVisible()) {
            // Enter on a button the user has reached presses it.
            e->accept();
            b->click();
            return;
        }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && cfg.enterProximoControle) {
        avancaComEnter();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool FormCadastro::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::FocusIn)
        if (const int i = int(EdsPesquisa.indexOf(qobject_cast<QLineEdit*>(alvo))); i >= 0) {
            // Entering a search edit starts a new search in its order.
            for (QLineEdit* ed : std::as_const(EdsPesquisa))
                ed->clear();
            if (logica_->ordem() != i)
                logica_->mudaOrdem(i);
        }
    if (alvo == EdPesquisa && EdPesquisa && e->type() == QEvent::FocusIn) {
        // Entering the search starts a new one; an order searched by a
        // dialog opens it instead.
        EdPesquisa->clear();
        const bool temDialogo = bool(logica_->config().ordens[size_t(logica_->ordem())].dialogo);
        if (temDialogo) {
            QTimer::singleShot(0, this, [this] {
                const int codigo = logica_->entraPesquisa();
                ComboOrdem->setCurrentIndex(logica_->ordem());
                RotuloPesquisa->setText(logica_->config().ordens[size_t(logica_->ordem())].rotulo);
                if (codigo > 0) {
                    EdPesquisa->setText(QString::number(codigo));
                    logica_->pesquisa(EdPesquisa->text());
                }
            });
        }
    }
    if (alvo == Grade && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const ConfigCadastro& cfg = logica_->config();
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && cfg.enterProximoControle
            && !cfg.enterColunaGrade) {
            avancaComEnter();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

// ============================================================== opening

QWidget* abreCadastro(const QString& classe, QWidget* pai, const std::function<void(QObject&)>& prepara, bool modal)
{
    RegistroFormularios& reg = formularios();
    if (auto* aberto = qobject_cast<QWidget*>(reg.instancia(classe)); !modal && aberto && aberto->isVisible()) {
        if (prepara)
            prepara(*aberto);
        trazComTeclado(*aberto);
        return aberto;
    }
    QObject* o = reg.cria(classe);
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) {
        delete o;
        return nullptr;
    }
    if (pai)
        w->setParent(pai, w->windowFlags() | Qt::Window);
    if (prepara)
        prepara(*w);
    auto* form = qobject_cast<FormCadastro*>(w);
    auto* dialogo = qobject_cast<QDialog*>(w);
    if (dialogo && (modal || (form && form->logica().config().modal))) {
        dialogos().executa(*dialogo);
        delete dialogo;
        return nullptr;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Opened over the window the clerk is in (a save opening the print
    // window): the keyboard goes with it and comes back when it closes.
    trazComTeclado(*w);
    return w;
}

// ======================================================= single choice

void instalaEscolhaUnicaJanela()
{
    defineEscolhaUnica([](const PedidoEscolhaUnica& p) -> std::optional<QString> {
        Banco& b = p.banco ? *p.banco : bancoEmpresa();
        const DefTabela& def = Catalogo::global().obtem(p.tabela);
        b.garanteTabela(def);
        const DefCampo* codigo = def.campo(p.campoCodigo);
        const DefCampo* descricao = def.campo(p.campoDescricao);
        if (!codigo || !descricao)
            throw ErroBanco(QStringLiteral("Campos da lista inexistentes em %1").arg(def.nome));
        PedidoSelecaoMultipla pedido = pedidoCodigoDescricao(b, def.nome, codigo->nome, descricao->nome);
        pedido.aspas = tipoTexto(codigo->tipo) ? QStringLiteral("'") : QString();
        pedido.maximo = 1;
        // The fixed values hold the list, its search and the code it opens on.
        QStringList iguais;
        for (qsizetype i = 0; i < p.camposIguais.size(); ++i) {
            const DefCampo* c = def.campo(p.camposIguais.at(i));
            if (!c)
                throw ErroBanco(QStringLiteral("Campos da lista inexistentes em %1").arg(def.nome));
            const QString parametro = QStringLiteral("Igual%1").arg(i);
            iguais << b.nomeSql(c->nome) + QStringLiteral(" = :") + parametro;
            pedido.parametros.insert(parametro, p.valoresIguais.value(i));
        }
        if (!iguais.isEmpty())
            pedido.wherePart = QStringLiteral(" Where ") + iguais.join(QStringLiteral(" and "));
        QLineEdit alvo;
        if (!p.preSelecionado.isEmpty())
            alvo.setText(pedido.aspas + p.preSelecionado + pedido.aspas);
        const std::optional<QString> r = PesquisaSelecaoMultipla(&b, pedido, &alvo);
        if (!r)
            return std::nullopt;
        QString escolhido = r->trimmed();
        if (!pedido.aspas.isEmpty() && escolhido.startsWith(pedido.aspas) && escolhido.endsWith(pedido.aspas)
            && escolhido.size() >= 2)
            escolhido = escolhido.mid(1, escolhido.size() - 2);
        return escolhido;
    });
}

} // namespace krav
