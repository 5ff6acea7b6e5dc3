/*
 * Shows the options for printing duplicatas and leaves the work to the EmiteDuplicataLogica object
 * it owns. Opening values flow from that object into the boxes while the window is built, and
 * leCaixas carries the edited values back just before the run. Between those two moments the logic
 * does not see what is typed. During the run it reports progress through a callback that updates a
 * label, and its result decides whether the window closes.
 */
#include "receivables/TfoEmiteDuplicata.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "print/layouts.h"
#include "print/motor_impressao.h"
#include "print/selecao_multipla.h"
#include "receivables/TfoEmiteRecibo.h"
#include "receivables/janelas_receber.h"
#include "services/tabelas_servicos.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/cadastro_base.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

// `b` is kept by reference and also handed to the logic, so the database object must outlive the
// window. FormShow has to run before the boxes are created, because they take their first text
// from the fields of `logica`.
TfoEmiteDuplicata::TfoEmiteDuplicata(Banco& b, QWidget* parent) : QDialog(parent), logica(b), banco_(b)
{
    // Made anew for each opening: the opening's dates are set here, so a
    // caller's values set after it stand.
    logica.FormShow(QDate::currentDate());
    setObjectName(QStringLiteral("foEmiteDuplicata"));
    setWindowTitle(QStringLiteral("Tirvel - Emissão de Duplicatas:"));
    // The text goes in before the length limit, and setMaxLength cuts what is too long. An opening
    // value longer than `largura` would therefore lose its end.
    auto caixa = [this](const char* nome, const QString& texto, int largura) {
        auto* e = new QLineEdit(texto, this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(largura);
        e->installEventFilter(this);
        return e;
    };
    // The parent is passed in because it matters for ChkImprCompleta: as a child of the Rascunho
    // group it is enabled and disabled along with it.
    auto marca = [this](const char* nome, const char* rotulo, QWidget* pai) {
        auto* c = new QCheckBox(QString::fromUtf8(rotulo), pai);
        c->setObjectName(QString::fromLatin1(nome));
        c->installEventFilter(this);
        return c;
    };
    meEmissaoIni = caixa("meEmissaoIni", logica.meEmissaoIni, 10);
    meEmissaoFim = caixa("meEmissaoFim", logica.meEmissaoFim, 10);
    meCodigoInicial = caixa("meCodigoInicial", logica.meCodigoInicial, 6);
    meCodigoFinal = caixa("meCodigoFinal", logica.meCodigoFinal, 6);
    meDupliInicial = caixa("meDupliInicial", logica.meDupliInicial, 12);
    meDupliFinal = caixa("meDupliFinal", logica.meDupliFinal, 12);
    meDocInicial = caixa("meDocInicial", logica.meDocInicial, 6);
    meDocFinal = caixa("meDocFinal", logica.meDocFinal, 6);
    meBancoIni = caixa("meBancoIni", logica.meBancoIni, 8);
    meBancoFim = caixa("meBancoFim", logica.meBancoFim, 8);
    meJuroMensal = caixa("meJuroMensal", logica.meJuroMensal, 8);
    meNumCopias = caixa("meNumCopias", logica.meNumCopias, 2);
    meAditivo = caixa("meAditivo", logica.meAditivo, 8);
    ChkImprRascunho = marca("ChkImprRascunho", "Imprime Rascunho", this);
    Rascunho = new QGroupBox(QStringLiteral("Rascunho"), this);
    Rascunho->setObjectName(QStringLiteral("Rascunho"));
    ChkImprCompleta = marca("ChkImprCompleta", "Completa", Rascunho);
    ChkImpraVista = marca("ChkImpraVista", "Imprime a Vista", this);
    ChkImprComJuros = marca("ChkImprComJuros", "Imprime Com Juros", this);
    ChkImprSoEmAberto = marca("ChkImprSoEmAberto", "So as em Aberto", this);
    cbReemissao = marca("cbReemissao", "Emitir já Emitidas", this);
    auto* cartorio = new QGroupBox(QStringLiteral("Despesas com Cartorio"), this);
    meJurCartorio = caixa("meJurCartorio", QString(), 8);
    meDataJur = caixa("meDataJur", logica.meDataJur, 10);
    meDespCartorio = caixa("meDespCartorio", QString(), 12);
    Label16 = new QLabel(this);
    Label16->setObjectName(QStringLiteral("Label16"));
    Extenso = new QLabel(QStringLiteral("ZERO REAIS"), this);
    Extenso->setObjectName(QStringLiteral("Extenso"));
    Extenso->hide();
    BotaoPesquisaCliente = botaoJanela(QStringLiteral("..."), this);
    BotaoGerar = botaoJanela(QStringLiteral("Gerar"), this);
    BotaoFechar = botaoJanela(QStringLiteral("Fechar"), this);
    BotaoAjuda = botaoJanela(QStringLiteral("Ajuda?"), this);
    int n = 0;
    // The names are matched to the buttons by position through `n`, so the two lists must keep the
    // same order and length. The filter is installed here because botaoJanela is called directly,
    // without the helpers above that install it.
    for (QPushButton* bt : {BotaoPesquisaCliente, BotaoGerar, BotaoFechar, BotaoAjuda}) {
        bt->setObjectName(QStringList{"BotaoPesquisaCliente", "BotaoGerar", "BotaoFechar", "BotaoAjuda"}[n++]);
        bt->installEventFilter(this);
    }

    // The grid has no parent yet. It is taken over by `topo`, and through that by the window's
    // main layout, which then also owns it.
    auto* g = new QGridLayout;
    // The row number is given by the caller, unlike a running counter, so the client search button
    // can be put beside row 1 afterwards.
    auto par = [&](int linha, const char* rotulo1, QWidget* a, const char* rotulo2, QWidget* b) {
        g->addWidget(new QLabel(QString::fromUtf8(rotulo1), this), linha, 0);
        g->addWidget(a, linha, 1);
        g->addWidget(new QLabel(QString::fromUtf8(rotulo2), this), linha, 2);
        g->addWidget(b, linha, 3);
    };
    par(0, "Emissão Inicial", meEmissaoIni, "Emissão Final", meEmissaoFim);
    par(1, "Cliente Inicial", meCodigoInicial, "Cliente Final", meCodigoFinal);
    g->addWidget(BotaoPesquisaCliente, 1, 4);
    par(2, "Duplicata Inicial", meDupliInicial, "Duplicata Final", meDupliFinal);
    par(3, "Documento Inicial", meDocInicial, "Documento Final", meDocFinal);
    par(4, "Banco Inicial", meBancoIni, "Banco Final", meBancoFim);
    par(5, "Juros Mensal", meJuroMensal, "Cópias", meNumCopias);
    g->addWidget(new QLabel(QStringLiteral("Nº Aditivo"), this), 6, 0);
    g->addWidget(meAditivo, 6, 1);
    auto* r = new QVBoxLayout(Rascunho);
    r->addWidget(ChkImprCompleta);
    // These boxes were created as children of the window; adding them to this grid moves them into
    // the cartorio group.
    auto* c = new QGridLayout(cartorio);
    c->addWidget(new QLabel(QStringLiteral("Percentual dos Juros"), cartorio), 0, 0);
    c->addWidget(meJurCartorio, 0, 1);
    c->addWidget(new QLabel(QStringLiteral("Calcular ate a Data"), cartorio), 1, 0);
    c->addWidget(meDataJur, 1, 1);
    c->addWidget(new QLabel(QStringLiteral("Valor desp. Cartorio"), cartorio), 2, 0);
    c->addWidget(meDespCartorio, 2, 1);
    auto* marcas = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{ChkImprRascunho, Rascunho, ChkImpraVista, ChkImprComJuros,
                                                      ChkImprSoEmAberto, cbReemissao, cartorio})
        marcas->addWidget(w);
    auto* andamento = new QHBoxLayout;
    andamento->addWidget(new QLabel(QStringLiteral("Andamento"), this));
    andamento->addWidget(Label16, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BotaoGerar);
    botoes->addWidget(BotaoFechar);
    botoes->addWidget(BotaoAjuda);
    auto* topo = new QHBoxLayout;
    topo->addLayout(g);
    topo->addLayout(marcas);
    auto* l = new QVBoxLayout(this);
    l->addLayout(topo);
    l->addLayout(andamento);
    l->addLayout(botoes);

    // Enter walks the boxes in reading order; the client search comes last.
    QWidget* ordem[] = {meEmissaoIni, meEmissaoFim,    meCodigoInicial, meCodigoFinal,     meDupliInicial,
                        meDupliFinal, meDocInicial,    meDocFinal,      meBancoIni,        meBancoFim,
                        meJuroMensal, meNumCopias,     meAditivo,       ChkImprRascunho,   ChkImprCompleta,
                        ChkImpraVista, ChkImprComJuros, ChkImprSoEmAberto, cbReemissao,    meJurCartorio,
                        meDataJur,    meDespCartorio,  BotaoGerar,      BotaoFechar,       BotaoAjuda,
                        BotaoPesquisaCliente};
    // setTabOrder only links two neighbours, so the chain is built from front to back: 26 widgets
    // give 25 calls. A new box has to be put into `ordem` to get its proper place in the walk.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    // toggled also fires when code changes the mark, while clicked would answer to the user alone.
    // The group thus follows a mark set by a caller as well.
    connect(ChkImprRascunho, &QCheckBox::toggled, this, &TfoEmiteDuplicata::ChkImprRascunhoClick);
    connect(BotaoGerar, &QPushButton::clicked, this, &TfoEmiteDuplicata::BotaoGerarClick);
    connect(BotaoFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BotaoAjuda, &QPushButton::clicked, this, &TfoEmiteDuplicata::BotaoAjudaClick);
    connect(BotaoPesquisaCliente, &QPushButton::clicked, this, &TfoEmiteDuplicata::BotaoPesquisaClienteClick);
    // The run holds the event loop, so the label would not be repainted without processEvents.
    // User input is left out and waits in the queue, otherwise a second click on Gerar or on
    // Fechar could arrive in the middle of the run. The callback captures `this`, which is valid
    // as long as `logica` stays a member of this window.
    logica.andamento = [this](const QString& d) {
        Label16->setText(d);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // The placement, the five check boxes and the copies are the station's.
    ConfiguraPosicaoForm(objectName(), *this,
                         {ChkImpraVista, ChkImprComJuros, ChkImprCompleta, ChkImprRascunho, ChkImprSoEmAberto, meNumCopias});
    // toggled is silent when the mark does not change, for instance when it stays off from the
    // start. This direct call gives the group its right state in that case too.
    ChkImprRascunhoClick();
}

// The focus is set at each showing, after the base class has handled the event, so typing starts
// at the first date whatever had the focus before.
void TfoEmiteDuplicata::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    meEmissaoIni->setFocus();
}

// The Enter handling gets the event first; the base class sees it only if enterAvanca returns
// false.
bool TfoEmiteDuplicata::eventFilter(QObject* o, QEvent* e)
{
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

// A disabled group keeps the mark of ChkImprCompleta, and leCaixas passes that mark on whatever
// the state of the group.
void TfoEmiteDuplicata::ChkImprRascunhoClick() { Rascunho->setEnabled(ChkImprRascunho->isChecked()); }

// Copies the texts as typed, without trimming or checking them, so a wrong date or number passes
// through here unnoticed. It has to run before each call of the logic's BotaoGerarClick, or the
// run would use the values of the opening or of the previous attempt.
void TfoEmiteDuplicata::leCaixas()
{
    EmiteDuplicataLogica& l = logica;
    l.meEmissaoIni = meEmissaoIni->text();
    l.meEmissaoFim = meEmissaoFim->text();
    l.meCodigoInicial = meCodigoInicial->text();
    l.meCodigoFinal = meCodigoFinal->text();
    l.meDupliInicial = meDupliInicial->text();
    l.meDupliFinal = meDupliFinal->text();
    l.meDocInicial = meDocInicial->text();
    l.meDocFinal = meDocFinal->text();
    l.meBancoIni = meBancoIni->text();
    l.meBancoFim = meBancoFim->text();
    l.meJuroMensal = meJuroMensal->text();
    l.meNumCopias = meNumCopias->text();
    l.meAditivo = meAditivo->text();
    l.meDataJur = meDataJur->text();
    l.ChkImprRascunho = ChkImprRascunho->isChecked();
    l.ChkImprCompleta = ChkImprCompleta->isChecked();
    l.ChkImpraVista = ChkImpraVista->isChecked();
    l.ChkImprComJuros = ChkImprComJuros->isChecked();
    l.ChkImprSoEmAberto = ChkImprSoEmAberto->isChecked();
    l.cbReemissao = cbReemissao->isChecked();
}

// Hands the run to the logic's method of the same name. The window closes only when `fechaTela` is
// set; otherwise, and after an exception, it stays open with the boxes as the user left them.
void TfoEmiteDuplicata::BotaoGerarClick()
{
    leCaixas();
    try {
        const EmiteDuplicataLogica::Resultado r = logica.BotaoGerarClick(motorImpressao());
        if (r.fechaTela)
            accept();
    } catch (const std::exception& e) {
        dialogos().erro(mensagemErro(e));
    }
}

// Relies on the search having put the chosen code into meCodigoInicial, then copies it to the
// upper limit, so a pick of 40 gives the range 40 to 40. Without a pick neither box is changed
// here.
void TfoEmiteDuplicata::BotaoPesquisaClienteClick()
{
    if (pesquisaClienteFilial(banco_, meCodigoInicial))
        meCodigoFinal->setText(meCodigoInicial->text());
}

// The window's object name is part of the help address and is also the key given to
// ConfiguraPosicaoForm, so renaming it affects both.
void TfoEmiteDuplicata::BotaoAjudaClick()
{
    abreEndereco(enderecoAjuda(QStringLiteral("Financeiro"), objectName()));
}

} // namespace krav
