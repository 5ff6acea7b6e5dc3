#include "app/TfoMenuEmpresa.h"

#include "app/instalacao_demo.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "services/tabelas_servicos.h"
#include "ui/foco_teclado.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

TfoMenuEmpresa::TfoMenuEmpresa(QStringList argumentos, std::function<QString()> leSenha, QWidget* pai)
    : QWidget(pai), l_(std::move(argumentos), std::move(leSenha))
{
    // FormCreate: fixed single border, fixed size, normal state.
    setObjectName(QStringLiteral("foMenuEmpresa"));
    setWindowTitle(QStringLiteral("Seleção da Empresa"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(443, 318);

    DBGrid1 = new GradeDados(this);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setCampos({QStringLiteral("Codigo"), QStringLiteral("Nome")});
    DBGrid1->setDataSource(&l_.Empresa);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(0, 50);
    DBGrid1->installEventFilter(this);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TfoMenuEmpresa::Button1Click);

    PopupMenu1 = new QMenu(this);
    LocalizaEmpresa1 = PopupMenu1->addAction(QStringLiteral("Localiza Empresa"));
    connect(LocalizaEmpresa1, &QAction::triggered, this, &TfoMenuEmpresa::LocalizaEmpresa1Click);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Sair"), this);
    connect(Button1, &QPushButton::clicked, this, &TfoMenuEmpresa::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfoMenuEmpresa::Button2Click);
    // The program's first window: at start-up no other window can hand it
    // the keyboard.
    devolveTecladoAoFechar(*this);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    auto* tudo = new QVBoxLayout(this);
    tudo->addWidget(DBGrid1);
    tudo->addLayout(botoes);

    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfoMenuEmpresa::Timer1Timer);
}

TfoMenuEmpresa::~TfoMenuEmpresa()
{
    DBGrid1->setDataSource(nullptr);
    delete menuFilial_.data();
}

void TfoMenuEmpresa::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfoMenuEmpresa::FormShow()
{
    setWindowState(Qt::WindowNoState);
    // Nothing shows until the timer has decided whether the user chooses.
    move(EsquerdaOculta, y());
    const EscolhaEmpresa::Passo p = l_.FormShow();
    Timer1->start();
    if (p == EscolhaEmpresa::Passo::Aguarda)
        return;
    Timer1->stop();
    // Run from the message loop, not inside the show: the branch choice's
    // modal loop, and the end of the program, need the loop running.
    if (p == EscolhaEmpresa::Passo::Escolhe)
        QTimer::singleShot(0, this, &TfoMenuEmpresa::Button1Click);
    else
        QTimer::singleShot(0, this, &QWidget::close);
}

void TfoMenuEmpresa::Timer1Timer()
{
    Timer1->stop();
    switch (l_.Timer1Timer()) {
    case EscolhaEmpresa::Passo::Encerra:
        close();
        return;
    case EscolhaEmpresa::Passo::MostraLista:
        move(EsquerdaVisivel, y());
        break;
    case EscolhaEmpresa::Passo::Escolhe:
        Button1Click();
        break;
    case EscolhaEmpresa::Passo::Aguarda:
        break;
    }
    l_.PosicionaUltimaEmpresa();
}

void TfoMenuEmpresa::Button1Click()
{
    try {
        l_.Escolhe();
    } catch (const std::exception& e) {
        dialogos().erro(mensagemErro(e));
        move(EsquerdaVisivel, y());
        return;
    }

    RegistroFormularios& registro = formularios();
    if (!menuFilial_ && registro.registrado(ClasseMenuFilial)) {
        QObject* objeto = registro.cria(ClasseMenuFilial);
        menuFilial_ = qobject_cast<QDialog*>(objeto);
        if (!menuFilial_)
            delete objeto;
    }
    if (!menuFilial_) {
        // No branch choice in this build: the company is chosen and the
        // list stays in front of the user.
        move(EsquerdaVisivel, y());
        return;
    }

    const bool lancador = l_.inicioPeloLancador();
    if (!lancador)
        hide();
    dialogos().executa(*menuFilial_);
    if (lancador) {
        // The launcher started the program for this one session.
        close();
        return;
    }
    // The branch choice hands back to the list when it ends: the show
    // starts over, group question and timer included.
    if (!isVisible())
        show();
}

void TfoMenuEmpresa::Button2Click() { close(); }

void TfoMenuEmpresa::LocalizaEmpresa1Click() { l_.LocalizaEmpresa1Click(); }

bool TfoMenuEmpresa::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == DBGrid1 && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // "OK" is the default button: Enter on the list chooses its row.
            Button1->click();
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

void TfoMenuEmpresa::closeEvent(QCloseEvent* e)
{
    Timer1->stop();
    FormClose();
    e->accept();
}

void TfoMenuEmpresa::FormClose()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || w == menuFilial_ || w->objectName() == QLatin1String("MenuFilial") || !w->isVisible())
            continue;
        try {
            w->close();
        } catch (...) {
        }
    }
    try {
        l_.FormClose();
    } catch (const std::exception&) {
    }
}

void registraEscolhaEmpresa()
{
    formularios().registra(QStringLiteral("TfoMenuEmpresa"), []() -> QObject* {
        // Only when asked: without it, a missing company list takes the
        // choice's own path.
        QStringList argumentos = QCoreApplication::arguments().mid(1);
        if (argumentos.removeAll(OpcaoDemo) > 0) {
            try {
                garanteInstalacaoDemo();
            } catch (const std::exception& e) {
                dialogos().erro(mensagemErro(e));
            }
        }
        return new TfoMenuEmpresa(argumentos);
    });
}

} // namespace krav
