/*
 * Decides what a menu strip shows, enables and does, from its item table, the installation number
 * in FatModNf and the session's context. A choice enters through escolhe, which checks
 * availability and guards, writes titles and modes into the shared context, and only then opens a
 * screen or runs a named action. The strips derived from LogicaMenu bind those names to code in
 * their constructors and refresh the blocked items and caption when shown or activated. Effects
 * outside the logic, such as passwords, rights and closing the window, go through the replaceable
 * functions in servicos.
 */
#include "app/menu_logica.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/sessao.h"
#include "pos/comandos_menu_ecf.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/senhas.h"
#include "services/tabelas_servicos.h"
#include "ui/foco_teclado.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QSqlQuery>
#include <QTabWidget>
#include <QWidget>
#include <exception>

namespace krav {

namespace {

const QString MovFatura = QStringLiteral("TfoMovFatura");
// These ids must match the item table letter for letter: blocking an id that no item has changes
// nothing and gives no error.
const QString IdCupomFiscal = QStringLiteral("Movimento>Cupom Fiscal");
const QString IdCupomFiscalRemoto = QStringLiteral("Movimento>Cupom Fiscal Remoto");
const QString IdFormasPagamento = QStringLiteral("Utilitários>ECF>Cadastrar Formas de Pagamento");

/// Models whose payment forms the menu can program into the printer.
const QStringList ModelosComFormasPagamento = {
    QStringLiteral("BEMATECH"), QStringLiteral("SWEDA"),    QStringLiteral("DARUMA345"),
    QStringLiteral("FS600"),    QStringLiteral("BEMAFI32"), QStringLiteral("MP2100"),
};

QString semAtalho(QString texto)
{
    return texto.remove(QLatin1Char('&'));
}

void traz(QWidget& w)
{
    // Every screen the menu opens gives the keyboard back when it goes, not
    // only those of the shared frames (a price list closing itself left
    // no window with it).
    trazComTeclado(w);
}

void executaModal(QObject* o)
{
    if (auto* d = qobject_cast<QDialog*>(o)) {
        dialogos().executa(*d);
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
        // Set before the window is brought up, because Qt ignores a change of modality on a window
        // already visible.
        w->setWindowModality(Qt::ApplicationModal);
        traz(*w);
    }
}

// The remote fiscal printer's sale table on the terminal client's drive.
bool existeTabelaEcfRemota()
{
    const QString cliente = caminhos::clienteRemoto();
    return !cliente.isEmpty() && !caminhos::achaSemCaixa(cliente, QStringLiteral("C/ecf/filial.db")).isEmpty();
}

QString filialTexto()
{
    return QString::number(contexto().FilialAtual);
}

} // namespace

// Picks the strip for an installation and user level; the store test comes first, so it wins when
// both lists hold the installation. In a store installation "USU" gets the store strip, while
// "ADM" and "SUP" fall through both tests to the full one. Levels are compared with case.
QString classeMenuFaturamento(int fatModNf, const QString& nivelUsuario)
{
    if (pertence(instalacoes::MenuLojas, fatModNf) && nivelUsuario != QLatin1String("ADM") &&
        nivelUsuario != QLatin1String("SUP"))
        return ClasseMenuFatLojas;
    if (pertence(instalacoes::MenuReduzido, fatModNf) && nivelUsuario == QLatin1String("USU"))
        return ClasseMenuFatRulbem;
    return ClasseMenuFatura;
}

// The last two start as functions that do nothing, since calling an empty std::function would
// throw. TelaMenu replaces fecha with its own close. QCoreApplication::exit only asks the event
// loop to end, so a caller of encerraPrograma must still return by itself.
ServicosMenu::ServicosMenu()
    : autorizaSenha([](int codigo) { return AutorizaSenhaFuncao(codigo); }),
      temPermissao([](const QString& nome) { return TemPermissaoAtual(nome); }),
      encerraPrograma([] { QCoreApplication::exit(0); }),
      configuraGaveta([] {}),
      fecha([] {})
{
}

const QStringList& paginasOcultasFatura()
{
    static const QStringList p = {"Cabecalho", "Escrita", "Lista Itens", "Itens", "Observações", "Beneficiamento",
                                  "Icms / Ipi"};
    return p;
}

const QStringList& paginasOcultasCupom()
{
    // Takes the first four names, "Cabecalho" to "Itens", so this list leaves out "Observações",
    // "Beneficiamento" and "Icms / Ipi". Reordering the full list changes this one too.
    static const QStringList p = paginasOcultasFatura().mid(0, 4);
    return p;
}

// Works on every tab widget inside the screen, nested ones included, and matches pages by caption
// without "&". With the tabs "Cabecalho", "&Lista" and "Itens" and the invoice list, tabs 0 and 2
// are hidden and tab 1 becomes current. The match is exact, so "Lista Itens" is not taken for
// "Lista".
void mostraPaginaLista(QWidget& tela, const QStringList& ocultas)
{
    const QString lista = QStringLiteral("Lista");
    for (QTabWidget* paginas : tela.findChildren<QTabWidget*>()) {
        int indiceLista = -1;
        for (int i = 0; i < paginas->count(); ++i) {
            const QString nome = semAtalho(paginas->tabText(i));
            if (nome == lista)
                indiceLista = i;
            else if (ocultas.contains(nome))
                paginas->setTabVisible(i, false);
        }
        // Done after the loop, because hiding the current tab makes Qt move to another one, which
        // would undo an earlier selection.
        if (indiceLista >= 0) {
            paginas->setTabVisible(indiceLista, true);
            paginas->setCurrentIndex(indiceLista);
        }
    }
}

// Finds the label and buttons by object name; a screen that lacks one of them is prepared without
// it.
void preparaTelaFatura(QWidget& tela, const PreparoFatura& preparo, const QStringList& ocultas)
{
    mostraPaginaLista(tela, ocultas);
    tela.setWindowTitle(preparo.legenda);
    if (auto* rotulo = tela.findChild<QLabel*>(QStringLiteral("Label1")))
        rotulo->setText(preparo.rotulo);
    if (auto* b = tela.findChild<QWidget*>(QStringLiteral("BotaoAlterar")))
        b->setEnabled(preparo.alterar);
    if (auto* b = tela.findChild<QWidget*>(QStringLiteral("BotaoExcluir")))
        b->setEnabled(preparo.excluir);
}

// Returns an empty list when there is no company database or no FormaPgt table. An exception is
// shown to the user and not passed on, so callers can't tell it from a table without rows.
QStringList leFormasPagamento()
{
    QStringList descricoes;
    if (!temBancoEmpresa())
        return descricoes;
    try {
        Banco& banco = bancoEmpresa();
        if (!banco.existeTabela(QStringLiteral("FormaPgt")))
            return descricoes;
        QSqlQuery q = banco.executa(QStringLiteral("SELECT Descricao FROM FormaPgt ORDER BY Codigo"));
        while (q.next())
            descricoes << q.value(0).toString();
    } catch (const std::exception& e) {
        dialogos().erro(mensagemErro(e));
    }
    return descricoes;
}

QByteArray leImagemPlanoDeFundo()
{
    if (!temBancoEmpresa())
        return {};
    try {
        Banco& banco = bancoEmpresa();
        defineTabelasServicos();
        if (!banco.existeTabela(QStringLiteral("ParametrosEmpresa")))
            return {};
        QSqlQuery q = banco.executa(
            QStringLiteral("SELECT ValorOleObject FROM ParametrosEmpresa WHERE Filial = ? AND NomeParametro = ? "
                           "ORDER BY CodParametro"),
            {valorFilial(filialTexto()), QStringLiteral("ImagemPlanodeFundo")});
        // Only the first row is read, so if the parameter is repeated for the branch, the lowest
        // CodParametro wins.
        if (q.next())
            return q.value(0).toByteArray();
    } catch (const std::exception&) {
        // No picture: the strip works without one.
    }
    return {};
}

// ---- LogicaMenu ---------------------------------------------------------------

LogicaMenu::LogicaMenu(QString classe, const std::vector<ItemMenu>& itens, RegistroFormularios& registro)
    : registro_(registro), classe_(std::move(classe)), itens_(itens)
{
    // Index from id to table position. Ids must be unique: a repeated one would hide the earlier
    // item from every lookup by id.
    for (int i = 0; i < int(itens_.size()); ++i)
        indice_.insert(itens_[i].id, i);
}

const ItemMenu* LogicaMenu::item(const QString& id) const
{
    const auto it = indice_.constFind(id);
    return it == indice_.constEnd() ? nullptr : &itens_[*it];
}

// The first variant covering the installation wins, otherwise the item's own class holds.
// padraoDoItem walks the variants in the same order, so class and kind always come from the same
// variant; change both together.
QString LogicaMenu::classeDoItem(const ItemMenu& i) const
{
    for (const VarianteTela& v : i.variantes)
        if (pertence(v.instalacoes, contexto().FatModNf))
            return v.classe;
    return i.classe;
}

Padrao LogicaMenu::padraoDoItem(const ItemMenu& i) const
{
    for (const VarianteTela& v : i.variantes)
        if (pertence(v.instalacoes, contexto().FatModNf))
            return v.padrao;
    return i.padrao;
}

// An empty visivelSomente means all installations, and ocultoEm overrides it. If visivelSomente
// covers 3 and 7 and ocultoEm covers 7, the item shows in 3 but not in 7 or 5.
bool LogicaMenu::visivel(const QString& id) const
{
    const ItemMenu* i = item(id);
    if (!i)
        return false;
    const int fat = contexto().FatModNf;
    return (i->visivelSomente.isEmpty() || pertence(i->visivelSomente, fat)) && !pertence(i->ocultoEm, fat);
}

bool LogicaMenu::habilitado(const QString& id) const
{
    const ItemMenu* i = item(id);
    if (!i || bloqueados_.contains(id) || pertence(i->desabilitadoEm, contexto().FatModNf))
        return false;
    // Kinds that open a screen also need their class in the registry, so an item whose form was
    // not registered stays disabled instead of failing when chosen.
    switch (padraoDoItem(*i)) {
    case Padrao::Abre:
    case Padrao::Modal:
    case Padrao::NovoModal:
    case Padrao::Novo:
    case Padrao::Fatura:
        return registro_.registrado(classeDoItem(*i));
    default:
        return true;
    }
}

// Climbs from the item to the top of its menu and asks for each step to be shown and enabled, so
// blocking a sub-menu also stops its items. An unknown id, or a parent missing from the table,
// gives false.
bool LogicaMenu::disponivel(const QString& id) const
{
    for (const ItemMenu* i = item(id); i; i = item(i->pai)) {
        if (!visivel(i->id) || !habilitado(i->id))
            return false;
        if (i->pai.isEmpty())
            return true;
    }
    return false;
}

void LogicaMenu::aoAbrir(const QString& id)
{
    const ItemMenu* i = item(id);
    // A menu with acaoNaEscolha keeps its action for escolhe, which runs it when one of its items
    // is chosen, not when the menu opens.
    if (!i || i->acao.isEmpty() || i->acaoNaEscolha || !disponivel(id))
        return;
    if (const auto acao = acoes_.value(i->acao))
        acao();
}

void LogicaMenu::defineAcao(const QString& nome, std::function<void()> acao)
{
    acoes_.insert(nome, std::move(acao));
}

// Only records the block, which habilitado consults; repeating a call does no harm.
void LogicaMenu::bloqueia(const QString& id, bool sim)
{
    if (sim)
        bloqueados_.insert(id);
    else
        bloqueados_.remove(id);
}

// Keeps the bare caption apart in legendaSalva_, so atualizaNivel can replace the level instead of
// adding a second one: "Menu - USU" becomes "Menu - SUP", not "Menu - USU - SUP".
void LogicaMenu::defineLegenda(const QString& base)
{
    legenda_ = base;
    relogioNivel_ = pertence(instalacoes::LegendaComNivel, contexto().FatModNf);
    if (relogioNivel_) {
        legendaSalva_ = base;
        nivelMostrado_ = contexto().NivelUsuario;
        legenda_ = base + QStringLiteral(" - ") + nivelMostrado_;
    }
}

// True only when the level differs from the one last shown, so the window's one-second clock
// touches the title only on a real change.
bool LogicaMenu::atualizaNivel()
{
    const QString& nivel = contexto().NivelUsuario;
    if (!relogioNivel_ || nivel == nivelMostrado_)
        return false;
    nivelMostrado_ = nivel;
    legenda_ = legendaSalva_ + QStringLiteral(" - ") + nivel;
    return true;
}

// Reuses the registry's living instance, so repeated choices return to the same screen with its
// state.
QObject* LogicaMenu::telaCriada(const QString& classe)
{
    if (QObject* o = registro_.instancia(classe))
        return o;
    return registro_.cria(classe);
}

void LogicaMenu::abreModal(const QString& classe)
{
    executaModal(telaCriada(classe));
}

bool LogicaMenu::passaGuardas(const ItemMenu& i)
{
    const Contexto& c = contexto();
    auto senha = [&] {
        // A negative number means no password. senhaSomente, when filled, limits the question to
        // its installations: if it covers only 4, installation 5 passes without being asked.
        if (i.senha < 0 || (!i.senhaSomente.isEmpty() && !pertence(i.senhaSomente, c.FatModNf)))
            return true;
        return servicos.autorizaSenha(i.senha);
    };
    // Rights are checked only for a start by the outside launcher.
    auto direito = [&] {
        if (i.direito.isEmpty() || !(c.LoginExterno && c.UsuarioLogado))
            return true;
        return servicos.temPermissao(i.direito);
    };
    // The second check runs only if the first passes, so the order decides whether a user without
    // the right is still asked for the password.
    return i.senhaAntesDoDireito ? senha() && direito() : direito() && senha();
}

void LogicaMenu::escolhe(const QString& id)
{
    const ItemMenu* i = item(id);
    if (!i || i->padrao == Padrao::SubMenu || !disponivel(id))
        return;
    // The parent's action can veto the choice by setting escolhaRecusada_, as AbreCupomFiscal
    // does. The flag is cleared first so that an old refusal does not block this choice.
    if (const ItemMenu* pai = item(i->pai); pai && pai->acaoNaEscolha) {
        escolhaRecusada_ = false;
        if (const auto acao = acoes_.value(pai->acao))
            acao();
        if (escolhaRecusada_)
            return;
    }
    Contexto& c = contexto();
    const QString titulo = tituloRelatorio(i->legendaTitulo.isEmpty() ? i->legenda : i->legendaTitulo);
    // This title is written even if the password is then refused; with DepoisDaSenha a refusal
    // leaves the previous title in place.
    if (i->titulo == Titulo::AntesDaSenha)
        c.TituloMenuRelatorio = titulo;
    // A refusal must leave before the modes below change, or an issuing screen already open would
    // follow a choice that never took place.
    if (!passaGuardas(*i))
        return;
    if (i->titulo == Titulo::DepoisDaSenha)
        c.TituloMenuRelatorio = titulo;

    // The issuing screens read the modes as they open, and an issuing
    // screen already open follows the modes last set.
    if (i->modo)
        c.ModoFaturamento = *i->modo;
    if (i->subModo)
        c.SubModoFaturamento = *i->subModo;
    for (const QString& classe : i->criaAntes)
        telaCriada(classe);
    if (i->gaveta && pertence(instalacoes::GavetaAntesDoCaixa, c.FatModNf))
        servicos.configuraGaveta();
    if (i->operadorCaixa && pertence(instalacoes::OperadorAntesDoCaixa, c.FatModNf))
        abreModal(QStringLiteral("TfoFrenteCaixaOperador"));

    // Uses the kind of the installation's variant, not i->padrao, so one item can open a screen in
    // one installation and run an action in another.
    switch (padraoDoItem(*i)) {
    case Padrao::Nenhum:
    case Padrao::SubMenu:
        break;
    case Padrao::Fecha:
        servicos.fecha();
        break;
    case Padrao::Acao:
        if (const auto acao = acoes_.value(i->acao))
            acao();
        break;
    default:
        abreTela(*i);
        break;
    }
}

void LogicaMenu::abreTela(const ItemMenu& i)
{
    const QString classe = classeDoItem(i);
    const Padrao padrao = padraoDoItem(i);
    const bool nova = padrao == Padrao::NovoModal || padrao == Padrao::Novo;
    QObject* tela = nova ? registro_.cria(classe) : telaCriada(classe);
    if (!tela)
        return;
    // Set before the screen is shown, and again at each choice, because a reused screen may still
    // carry the values of another item.
    for (auto it = i.propriedades.constBegin(); it != i.propriedades.constEnd(); ++it)
        tela->setProperty(it.key().toUtf8().constData(), it.value());
    auto* janela = qobject_cast<QWidget*>(tela);
    if (janela && padrao == Padrao::Fatura)
        preparaTelaFatura(*janela, i.fatura, paginasOcultasFatura());
    else if (janela && !i.paginasOcultas.isEmpty())
        mostraPaginaLista(*janela, i.paginasOcultas);

    switch (padrao) {
    case Padrao::Modal:
        executaModal(tela);
        break;
    case Padrao::NovoModal: {
        // A fresh instance for each choice; it has no use once closed.
        QPointer<QObject> instancia(tela);
        executaModal(tela);
        // A screen that deletes itself while open leaves this pointer null, which avoids a call on
        // a dead object.
        if (instancia)
            instancia->deleteLater();
        break;
    }
    default:
        if (janela) {
            traz(*janela);
            // Non-modal screens are remembered for fechaTelas; a reused one is already listed and
            // is not added twice.
            if (!telas_.contains(janela))
                telas_.append(janela);
        }
        break;
    }
}

void LogicaMenu::fechaTelas()
{
    // The list is emptied before any screen closes, so handlers run by close() can't alter the
    // list being walked. Screens already destroyed or hidden are skipped.
    const QList<QPointer<QObject>> telas = std::exchange(telas_, {});
    for (const QPointer<QObject>& t : telas)
        if (auto* w = qobject_cast<QWidget*>(t.data()); w && w->isVisible())
            w->close();
}

// ---- the full strip ------------------------------------------------------------

LogicaMenuFatura::LogicaMenuFatura(RegistroFormularios& registro)
    : LogicaMenu(ClasseMenuFatura, itensMenuFatura(), registro)
{
    // The names must match the acao field of the table: a name without a function here makes the
    // item or menu do nothing, without an error.
    acoes_.insert(QStringLiteral("AbreMovimento"), [] { contexto().RegraArredondamento.clear(); });
    acoes_.insert(QStringLiteral("GuardaConsulta"), [this] { guardaMenu(QStringLiteral("Consulta"), aberturasConsulta_); });
    acoes_.insert(QStringLiteral("GuardaRelatorios"),
                  [this] { guardaMenu(QStringLiteral("Relatórios"), aberturasRelatorios_); });
    acoes_.insert(QStringLiteral("AbreUtilitarios"), [this] {
        bloqueia(IdFormasPagamento, !ModelosComFormasPagamento.contains(contexto().ModeloEcf));
    });
    acoes_.insert(QStringLiteral("AbreEcf"), [this] { telaCriada(MovFatura); });
    acoes_.insert(QStringLiteral("AbreCupomFiscal"), [this] {
        // Without the printer's rates no coupon can be issued: the item
        // opens nothing once the load has said why.
        escolhaRecusada_ = !CarregaAliquotasEcf(leFormasPagamento());
        if (!escolhaRecusada_)
            preparaCupom();
    });
    acoes_.insert(QStringLiteral("LeituraX"), [] { MenuLeituraX(); });
    // The hook is read when the item is chosen, so a replacement made after construction is the
    // one used.
    acoes_.insert(QStringLiteral("ReducaoZ"), [this] { MenuReducaoZ(servicos.autorizaSenha); });
    acoes_.insert(QStringLiteral("CancelaUltimoCupom"), [] { MenuCancelaUltimoCupom(); });
    acoes_.insert(QStringLiteral("FechaCupomAberto"), [] { MenuFechaCupomAberto(); });
    acoes_.insert(QStringLiteral("CadastraFormasPagamento"), [] { CadastraFormasPagamento(leFormasPagamento()); });
}

void LogicaMenuFatura::aoCriar()
{
    if (temBancoEmpresa())
        contexto().TextoTempoLogoff = LeParametroTexto(bancoEmpresa(), filialTexto(), QStringLiteral("TempoLogoff"));
}

void LogicaMenuFatura::aoMostrar()
{
    Contexto& c = contexto();
    imagemFundo_ = leImagemPlanoDeFundo();
    c.SubModoFaturamento.clear();
    // Each new showing starts the counts again, so the first opening of either guarded menu asks
    // for the password once more.
    aberturasConsulta_ = aberturasRelatorios_ = 0;
    c.RegraArredondamento.clear();
    if (c.PortaEcf.isEmpty())
        bloqueia(IdCupomFiscal, true);
    defineLegenda(QStringLiteral("Menu do Faturamento : ") + c.NomeFilialAtual);
    if (c.LoginExterno && c.UsuarioLogado && !servicos.temPermissao(QStringLiteral("AcessoModuloFaturamento"))) {
        servicos.encerraPrograma();
        // The exit takes effect only back in the event loop; without this return the parameter
        // below would still be read.
        return;
    }
    if (temBancoEmpresa())
        contexto().ImprimeObsEnderecoEntrega = LeParametroBooleano(bancoEmpresa(), filialTexto(),
                                                         QStringLiteral("ImprimirObsEnderecoEntregaSelPedido"));
}

void LogicaMenuFatura::aoAtivar()
{
    Contexto& c = contexto();
    c.RegraArredondamento.clear();
    // Sets or lifts the block at each activation, so a printer port defined while the strip was in
    // the background takes effect on return.
    bloqueia(IdCupomFiscal, c.PortaEcf.isEmpty());
    const bool remoto = c.ModeloEcf == QLatin1String("REMOTO") || (c.ImpressaoViaTs && existeTabelaEcfRemota());
    bloqueia(IdCupomFiscalRemoto, !remoto);
    if (!c.PortaEcf.isEmpty() && c.ModeloEcf.isEmpty()) {
        bloqueia(IdCupomFiscal, true);
        // Closing the box activates the strip again; that activation must
        // not show the box once more, or the user could never leave it.
        if (erroModeloMostrado_) {
            erroModeloMostrado_ = false;
        } else {
            // Set before the box opens, because the activation its closing causes may arrive
            // before erro returns. The first activation shows the box, the second clears the flag,
            // and a third with the model still missing shows it again.
            erroModeloMostrado_ = true;
            dialogos().erro(QStringLiteral("Modelo da ECF nao cadastrado"));
        }
    }
}

// Asks once per showing of the strip, and only in the installations listed. The first opening
// takes the count from 0 to 1 and asks; at the second it is 2, and the items stay as the first
// answer left them, blocked or free.
void LogicaMenuFatura::guardaMenu(const QString& menu, int& aberturas)
{
    if (!pertence(instalacoes::ConsultaRelatoriosComSenha, contexto().FatModNf) || ++aberturas > 1)
        return;
    QStringList guardados;
    for (const ItemMenu& i : itens())
        if (i.guardadoPor == menu)
            guardados << i.id;
    // Lifts the blocks of an earlier refusal first, so an accepted password needs no further step.
    for (const QString& id : guardados)
        bloqueia(id, false);
    if (!servicos.autorizaSenha(150))
        for (const QString& id : guardados)
            bloqueia(id, true);
}

void LogicaMenuFatura::preparaCupom()
{
    // The same screen class serves invoices and coupons, so caption, label and buttons are set at
    // each coupon choice; the two false values disable BotaoAlterar and BotaoExcluir.
    if (auto* tela = qobject_cast<QWidget*>(telaCriada(MovFatura)))
        preparaTelaFatura(*tela, {QStringLiteral("Emissão de Cupom Fiscal"), QStringLiteral("Cupom Fiscal"), false, false},
                          paginasOcultasCupom());
}

// ---- the store and reduced strips --------------------------------------------------

LogicaMenuFatLojas::LogicaMenuFatLojas(RegistroFormularios& registro)
    : LogicaMenu(ClasseMenuFatLojas, itensMenuFatLojas(), registro)
{
    acoes_.insert(QStringLiteral("AbreMovimentoLojas"), [this] {
        contexto().RegraArredondamento.clear();
        // Creates the movement screen, or finds the living one, without showing it; opening stays
        // with the item chosen.
        telaCriada(MovFatura);
    });
}

void LogicaMenuFatLojas::aoMostrar()
{
    Contexto& c = contexto();
    c.RegraArredondamento.clear();
    defineLegenda(QStringLiteral("Menu do Faturamento : ") + c.NomeFilialAtual);
}

void LogicaMenuFatLojas::aoAtivar()
{
    contexto().RegraArredondamento.clear();
}

// Binds no named actions, so a row of its table works only through its kind, such as opening a
// screen or closing the strip.
LogicaMenuFatRulbem::LogicaMenuFatRulbem(RegistroFormularios& registro)
    : LogicaMenu(ClasseMenuFatRulbem, itensMenuFatRulbem(), registro)
{
}

} // namespace krav
