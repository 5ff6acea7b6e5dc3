/*
 * Carries the process from its first instant to the end of its message loop. prepara gives way to
 * a running instance, or else covers the creation of the listed objects with the splash; executa
 * then shows the main form and blocks until the loop is told to quit. Created objects are held in
 * guarded pointers, so one deleted elsewhere reads as null in later listing and destruction.
 * criaFormularios has to run before executa, which returns 0 at once when there is no main form.
 */
#include "app/inicio.h"

#include "app/TFormSplash.h"
#include "app/instancia_unica.h"
#include "core/contexto.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <memory>

namespace krav {

namespace {
const QString TituloAplicacao = QStringLiteral("KRAV");
// criaFormularios recognises the main form by this name, not by its position, so it must stay
// equal to the entry in the creation list.
const QString ClassePrincipal = QStringLiteral("TfoMenuEmpresa");
} // namespace

// Built on the first call and kept, so the returned reference stays valid. The names are registry
// keys, and their order, reversed, is also the order of destruction.
const QStringList& ordemCriacaoInicio()
{
    static const QStringList ordem = {
        QStringLiteral("TfoMenuEmpresa"),
        QStringLiteral("TDMFilial"),
        QStringLiteral("TDMMovEst"),
        QStringLiteral("TDMMovPed"),
        QStringLiteral("TDMClifor"),
        QStringLiteral("TDMNotas"),
        QStringLiteral("TDMFormula"),
        QStringLiteral("TDMAS"),
        QStringLiteral("TFoQREmissaoPedido"),
        QStringLiteral("TFoQRVendaPorConceito"),
        QStringLiteral("TFoQREmiPedETilvun"),
        QStringLiteral("TFoQREmissaoPedidoInterno"),
        QStringLiteral("TFoQREmiPedQVT"),
        QStringLiteral("TFoQrRotuloPomiDertuva"),
        QStringLiteral("TFoQREmiPedidoInternoETilvun"),
        QStringLiteral("TFoQrRotuloNebralToscuda"),
        QStringLiteral("TfoEmiteOCRedeGrupo"),
        QStringLiteral("TFoQREmiPedGalvet"),
        QStringLiteral("TfoQREmiPedGevrino"),
        QStringLiteral("TfoQREmiPedDolmask"),
        QStringLiteral("TFoQREmiPedSekun"),
        QStringLiteral("TBoleto"),
        QStringLiteral("TfoRelVendaPorClienteProduto2"),
        QStringLiteral("TfoCalcMP135"),
        QStringLiteral("TfoEscolherVendedor"),
        QStringLiteral("TFoDadosCadCliFor"),
        QStringLiteral("TfoTipoImpr"),
        QStringLiteral("TfoDadosConsumidor"),
        QStringLiteral("TFoDadosComplementares"),
        QStringLiteral("TfoNFGobezPreview"),
        QStringLiteral("TfoQtdCopias"),
        QStringLiteral("TfoConfirmaComponentesOS"),
        QStringLiteral("TFoBaixaDupli"),
        QStringLiteral("TfoAtualizaSaldoDupli"),
        QStringLiteral("TfoImprAutenticacao"),
        QStringLiteral("TFoQREmitePedidoTulimoVesk"),
        QStringLiteral("TFoQREmitePedidoTormelu"),
        QStringLiteral("TFoQREmitePedidoBemuro"),
        QStringLiteral("TFoQREmitePedidoMesgabuvo"),
        QStringLiteral("TFoQREmitePedidoQuilberno"),
        QStringLiteral("TfoQREmiteOrdemProducao"),
        QStringLiteral("TFoQREmitePedidoTizGarnulespa"),
        QStringLiteral("TfoPesquisaFacilProdutos"),
        QStringLiteral("TFoQREmitePedidoModelo1"),
        QStringLiteral("TFoQREmitePedidoSumDro"),
    };
    return ordem;
}

Inicio::Inicio(RegistroFormularios& registro, const QString& chave, QObject* parent)
    : QObject(parent), registro_(registro), instancia_(new InstanciaUnica(chave, this))
{
    // The window is raised before the signal goes out, so receivers find it already in front.
    connect(instancia_, &InstanciaUnica::ativacaoPedida, this, [this] {
        trazParaFrente();
        emit ativacaoPedida();
    });
}

Inicio::~Inicio()
{
    // Without this, events sent while the main form is being deleted would still reach eventFilter
    // of an object that is itself going away.
    if (principal_)
        principal_->removeEventFilter(this);
    // Screens go before the data modules they work on, the main form last.
    for (auto it = criados_.rbegin(); it != criados_.rend(); ++it)
        delete it->data();
}

bool Inicio::prepara()
{
    if (instancia_->pedeAtivacao())
        return false;

    // Until the title is set below this instance does not answer later
    // starts, so the long creation sequence runs unseen by them.
    auto splash = std::make_unique<TFormSplash>();
    splash->mostraJa();

    QCoreApplication::setApplicationName(TituloAplicacao);
    instancia_->escuta();

    // Set ahead of the creation, so the alias is in place when the constructors run.
    contexto().AliasBanco = QStringLiteral("Tirvel");

    criaFormularios();

    splash->encerra();
    return true;
}

void Inicio::criaFormularios()
{
    for (const QString& classe : ordemCriacaoInicio()) {
        if (!registro_.registrado(classe)) {
            if (classe == ClassePrincipal) {
                auto* janela = new QMainWindow;
                janela->setWindowTitle(TituloAplicacao);
                janela->resize(800, 600);
                criados_.append(janela);
                principal_ = janela;
            }
            continue;
        }
        QObject* objeto = registro_.cria(classe);
        if (!objeto)
            continue;
        criados_.append(objeto);
        // An object that is no widget leaves principal_ null, and executa then has nothing to
        // show.
        if (classe == ClassePrincipal)
            principal_ = qobject_cast<QWidget*>(objeto);
    }
    if (principal_)
        principal_->installEventFilter(this);
}

int Inicio::executa()
{
    if (!principal_)
        return 0;
    // Only the main form ends the program; closing the last other window
    // while it is hidden behind a dialog must not.
    const bool fimAntes = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QPointer<QWidget> principal = principal_;
    // Covers a main form that is deleted rather than hidden, since with the automatic quit
    // switched off its end must stop the loop explicitly.
    connect(principal, &QObject::destroyed, qApp, &QCoreApplication::quit);
    principal->show();
    const int codigo = QCoreApplication::exec();
    // The setting belongs to the whole application, so the caller gets its earlier value back.
    QGuiApplication::setQuitOnLastWindowClosed(fimAntes);
    return codigo;
}

QList<QObject*> Inicio::criados() const
{
    QList<QObject*> lista;
    for (const auto& objeto : criados_) {
        if (objeto)
            lista.append(objeto.data());
    }
    return lista;
}

void Inicio::trazParaFrente()
{
    // A modal dialog blocks input to the windows behind it, so it comes before the active window
    // and the main form.
    QWidget* janela = QApplication::activeModalWidget();
    if (!janela)
        janela = QApplication::activeWindow();
    if (!janela)
        janela = principal_;
    if (!janela)
        return;
    // Raising alone does not restore a minimized window.
    if (janela->isMinimized())
        janela->showNormal();
    janela->raise();
    janela->activateWindow();
}

bool Inicio::eventFilter(QObject* objeto, QEvent* evento)
{
    // The filter sees the close before the form does, so visibility is checked on the next turn of
    // the loop. A form that refused is still visible and the program goes on; one that accepted is
    // hidden or gone, and it quits.
    if (objeto == principal_ && evento->type() == QEvent::Close) {
        // The form's own close handler may refuse; look once it has run.
        QTimer::singleShot(0, this, [this] {
            if (!principal_ || !principal_->isVisible())
                QCoreApplication::quit();
        });
    }
    // The event is passed on rather than consumed, so the form's own close handler still runs.
    return QObject::eventFilter(objeto, evento);
}

} // namespace krav
