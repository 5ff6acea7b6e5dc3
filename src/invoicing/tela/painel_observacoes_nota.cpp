/*
 * Builds the observations tab from plain widgets and keeps them in step with a logic object that
 * decides what may be done. A button's click goes to `logica`, and `aplica` then copies the
 * resulting state to the widgets, so the handlers decide no enabling themselves. The grid reads
 * the data module's observation table directly and needs no refill here. The owner calls
 * `mostrada` when the tab appears, which restarts the logic's state before it is drawn.
 */
#include "invoicing/tela/painel_observacoes_nota.h"

#include "data/modulos/dm_movped.h"
#include "ui/grade_dados.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

QPushButton* botao(QWidget* pai, const char* nome, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(true); // Enter presses it, as Space does
    return b;
}

} // namespace

// `gravarNota` belongs to the window and may be null; the panel only switches it on and off. The
// `dm` must outlive the panel, since the grid reads its table until the destructor detaches it.
PainelObservacoesNota::PainelObservacoesNota(TDMMovPed& dm, QPushButton* gravarNota, QWidget* pai)
    : QWidget(pai), logica(dm), gravarNota_(gravarNota)
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Observação"), this));
    OBSERFAT = new QLineEdit(this);
    OBSERFAT->setObjectName(QStringLiteral("OBSERFAT"));
    // The limit also cuts text set by code, so a stored line longer than 100 characters would show
    // only its first 100.
    OBSERFAT->setMaxLength(100);
    topo->addWidget(OBSERFAT, 1);
    raiz->addLayout(topo);

    grade = new GradeDados(this);
    grade->setObjectName(QStringLiteral("DBGrid3"));
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setTabKeyNavigation(false);
    grade->setCampos({QStringLiteral("Seq_Obs"), QStringLiteral("OBSERFAT")});
    grade->setDataSource(&dm.TObserfat);
    raiz->addWidget(grade, 1);

    auto* botoes = new QHBoxLayout;
    btIncluirObs = botao(this, "btIncluirObs", QStringLiteral("&Incluir"));
    btAlterarObs = botao(this, "btAlterarObs", QStringLiteral("&Alterar"));
    btExcluirObs = botao(this, "btExcluirObs", QStringLiteral("E&xcluir"));
    btGravarObs = botao(this, "btGravarObs", QStringLiteral("Gra&var"));
    btCancelarObs = botao(this, "btCancelarObs", QStringLiteral("Ca&ncelar"));
    btInsereObs = botao(this, "btInsereObs", QStringLiteral("&Digitar Texto"));
    for (QPushButton* b : {btIncluirObs, btAlterarObs, btExcluirObs, btGravarObs, btCancelarObs, btInsereObs})
        botoes->addWidget(b);
    botoes->addStretch();
    raiz->addLayout(botoes);

    painelTexto = new QFrame(this);
    painelTexto->setObjectName(QStringLiteral("PnTextoObs"));
    painelTexto->setFrameShape(QFrame::StyledPanel);
    auto* pt = new QVBoxLayout(painelTexto);
    pt->addWidget(new QLabel(QStringLiteral("Informe o texto abaixo para inserir nas observações :"), painelTexto));
    memo = new QPlainTextEdit(painelTexto);
    memo->setObjectName(QStringLiteral("MemoObs"));
    // Tab leaves the memo for the next control instead of typing a tab into the text.
    memo->setTabChangesFocus(true);
    pt->addWidget(memo, 1);
    auto* bt = new QHBoxLayout;
    btInsereTextoObs = botao(painelTexto, "btInsereTextoObs", QStringLiteral("Gravar &Texto"));
    btLimpaTextoObs = botao(painelTexto, "btLimpaTextoObs", QStringLiteral("&Limpar Texto"));
    btVoltarObs = botao(painelTexto, "btVoltarObs", QStringLiteral("V&oltar..."));
    for (QPushButton* b : {btInsereTextoObs, btLimpaTextoObs, btVoltarObs})
        bt->addWidget(b);
    bt->addStretch();
    pt->addLayout(bt);
    raiz->addWidget(painelTexto, 1);

    connect(btIncluirObs, &QPushButton::clicked, this, [this] {
        logica.btIncluirObsClick();
        aplica();
    });
    connect(btAlterarObs, &QPushButton::clicked, this, [this] {
        logica.btAlterarObsClick();
        aplica();
    });
    connect(btExcluirObs, &QPushButton::clicked, this, [this] {
        logica.btExcluirObsClick();
        aplica();
    });
    connect(btGravarObs, &QPushButton::clicked, this, [this] {
        logica.btGravarObsClick(OBSERFAT->text());
        aplica();
    });
    // Enter goes through the button's own click, which does nothing while the button is disabled,
    // so it cannot save when the state forbids it.
    connect(OBSERFAT, &QLineEdit::returnPressed, btGravarObs, &QPushButton::click);
    connect(btCancelarObs, &QPushButton::clicked, this, [this] {
        logica.btCancelarObsClick();
        aplica();
    });
    connect(btInsereObs, &QPushButton::clicked, this, [this] {
        logica.btInsereObsClick();
        aplica();
        // Focus moves after `aplica`, because a hidden memo cannot take it; when the logic did not
        // open the panel, focus stays where it was.
        if (painelTexto->isVisible())
            memo->setFocus();
    });
    connect(btInsereTextoObs, &QPushButton::clicked, this, [this] {
        // The typed text is dropped only when the logic reports success; after a refusal it stays
        // for another try.
        if (logica.btInsereTextoObsClick(memo->toPlainText()))
            memo->clear();
        aplica();
    });
    connect(btLimpaTextoObs, &QPushButton::clicked, memo, &QPlainTextEdit::clear);
    connect(btVoltarObs, &QPushButton::clicked, this, [this] {
        logica.btVoltarObsClick();
        aplica();
    });
    aplica();
}

// The child grid is deleted later, by QWidget's destructor, so it is detached from the table here
// first.
PainelObservacoesNota::~PainelObservacoesNota() { grade->setDataSource(nullptr); }

void PainelObservacoesNota::mostrada()
{
    logica.TabSheet6Show();
    aplica();
}

// Safe to repeat after any click: it derives the widgets from the logic's state, apart from the
// line box, whose own enabled flag tells whether an edit was already under way.
void PainelObservacoesNota::aplica()
{
    const EstadoObservacoes& e = logica.estado();
    btIncluirObs->setEnabled(e.incluir);
    btAlterarObs->setEnabled(e.alterar);
    btExcluirObs->setEnabled(e.excluir);
    btGravarObs->setEnabled(e.gravar);
    btCancelarObs->setEnabled(e.cancelar);
    btInsereObs->setEnabled(e.digitarTexto);
    if (gravarNota_)
        gravarNota_->setEnabled(e.gravarNota);
    grade->setEnabled(e.grade);
    painelTexto->setVisible(e.painelTexto);
    const bool editando = e.linha;
    // The line's text is loaded only on the step from disabled to enabled. This test must stay
    // before the `setEnabled` below, or the text would never load; without it, a second `aplica`
    // during an edit would overwrite what was typed.
    if (editando && !OBSERFAT->isEnabled())
        OBSERFAT->setText(logica.textoLinha());
    if (!editando)
        OBSERFAT->clear();
    OBSERFAT->setEnabled(editando);
    // A panel not on screen, as during construction, must not claim the focus.
    if (editando && isVisible())
        OBSERFAT->setFocus();
}

} // namespace krav
