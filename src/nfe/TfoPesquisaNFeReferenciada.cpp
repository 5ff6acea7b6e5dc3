/*
 * Lets the user filter the branch's documents, pick one in a grid and hand its access key back
 * through contexto().ResultadoSelecaoMultipla. Consulting builds the query from the filter fields,
 * opens it in QNotas and restores the saved column layout. Accepting and rejecting both pass
 * through done(), which deals with the column layout and then closes the query. The grid reads
 * from QNotas, so it has to be detached before that member is destroyed.
 */
#include "nfe/TfoPesquisaNFeReferenciada.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/sessao.h"
#include "nfe/pesquisa_nfe_referenciada.h"
#include "print/layouts.h"
#include "nfe/telas_nfe.h"
#include "receivables/janelas_receber.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace krav {

TfoPesquisaNFeReferenciada::TfoPesquisaNFeReferenciada(QWidget* pai) : QDialog(pai), QNotas(&bancoEmpresa())
{
    setObjectName(QStringLiteral("TfoPesquisaNFeReferenciada"));
    setWindowTitle(QStringLiteral("Tirvel : Buscar NF-e Referenciada :"));
    auto* raiz = new QVBoxLayout(this);
    auto* filtros = new QGroupBox(QStringLiteral("Filtrar por..."), this);
    auto* g = new QGridLayout(filtros);
    auto edit = [&](const char* nome, const QString& mascara) {
        auto* e = new QLineEdit(filtros);
        e->setObjectName(QString::fromLatin1(nome));
        if (!mascara.isEmpty())
            e->setInputMask(mascara);
        e->installEventFilter(this);
        return e;
    };
    eftClifor = edit("eftClifor", QString());
    eftClifor->setToolTip(QStringLiteral("Clique duas vezes para pesquisar o cliente"));
    EfD1 = edit("EfD1", QStringLiteral("99/99/9999;_"));
    Efd2 = edit("Efd2", QStringLiteral("99/99/9999;_"));
    // Four digit positions and no more, the length of a CFOP code.
    ECfop = edit("ECfop", QStringLiteral("9999"));
    g->addWidget(new QLabel(QStringLiteral("Cliente / Fornecedor :"), filtros), 0, 0);
    g->addWidget(eftClifor, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Período de emissão :"), filtros), 0, 2);
    g->addWidget(EfD1, 0, 3);
    g->addWidget(Efd2, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Cfop"), filtros), 0, 5);
    g->addWidget(ECfop, 0, 6);
    BotaoConsultar = new QPushButton(QStringLiteral("Consulta"), filtros);
    BotaoConsultar->setObjectName(QStringLiteral("BotaoConsultar"));
    g->addWidget(BotaoConsultar, 0, 7);
    raiz->addWidget(filtros);

    DBGrid1 = new GradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DbGrid_foPesquisaNFeReferenciada"));
    DBGrid1->installEventFilter(this);
    // Tab leaves the grid for the buttons; Enter walks its columns.
    DBGrid1->setTabKeyNavigation(false);
    // The grid's fields and the captions set in AfterOpen both come from colunasNfeReferenciada,
    // so a column is added or reordered in that one list.
    QStringList campos;
    for (const auto& [campo, rotulo] : colunasNfeReferenciada())
        campos << QString::fromLatin1(campo);
    DBGrid1->setCampos(campos);
    DBGrid1->setDataSource(&QNotas);
    QNotas.TipoDoCampo(QStringLiteral("DT_ENTRADA"), TipoCampo::Date);
    // The captions are put on again at each open. A listed column that the result lacks is
    // skipped, since FindField then gives null.
    QNotas.AfterOpen = [](DataSet& ds) {
        for (const auto& [campo, rotulo] : colunasNfeReferenciada())
            if (Field* f = ds.FindField(QString::fromLatin1(campo)))
                f->DisplayLabel = QString::fromUtf8(rotulo);
    };
    raiz->addWidget(DBGrid1, 1);
    auto* restaurar = new QAction(QStringLiteral(">> Colunas do Grid - Restaurar Padrão"), DBGrid1);
    restaurar->setObjectName(QStringLiteral("ColunasdoGridRestaurarPadrao1"));
    DBGrid1->addAction(restaurar);
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);

    BotaoSelecionar = botaoTelaNfe(this, "BotaoSelecionar", QStringLiteral("Selecionar"), QStyle::SP_DialogOkButton);
    BotaoFechar = botaoTelaNfe(this, "BotaoFechar", QStringLiteral("Fechar"), QStyle::SP_DialogCloseButton);
    // Keeps this button from acting as the default one when Enter is pressed in a filter field.
    BotaoConsultar->setAutoDefault(false);
    BotaoConsultar->installEventFilter(this);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BotaoSelecionar);
    botoes->addWidget(BotaoFechar);
    raiz->addLayout(botoes);

    connect(BotaoConsultar, &QPushButton::clicked, this, [this] { BotaoConsultarClick(); });
    connect(BotaoSelecionar, &QPushButton::clicked, this, [this] { BotaoSelecionarClick(); });
    connect(BotaoFechar, &QPushButton::clicked, this, [this] { BotaoFecharClick(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { BotaoSelecionarClick(); });
    connect(restaurar, &QAction::triggered, this, [this] { ColunasdoGridRestaurarPadrao1Click(); });
    setTabOrder(eftClifor, EfD1);
    setTabOrder(EfD1, Efd2);
    setTabOrder(Efd2, ECfop);
    setTabOrder(ECfop, BotaoConsultar);
    setTabOrder(BotaoConsultar, DBGrid1);
    setTabOrder(DBGrid1, BotaoSelecionar);
    setTabOrder(BotaoSelecionar, BotaoFechar);
    resize(980, 460);
    // The object name is passed to identify this screen, so it has to be set before this call, as
    // the first lines do. It follows resize(), which would otherwise override a size set here.
    ConfiguraPosicaoForm(objectName(), *this);
}

// QNotas is a member and is destroyed before the QDialog base deletes its child widgets. The grid
// outlives it for a moment, so it must let go of the query here or be left pointing at a dead
// object.
TfoPesquisaNFeReferenciada::~TfoPesquisaNFeReferenciada() { DBGrid1->setDataSource(nullptr); }

void TfoPesquisaNFeReferenciada::BotaoConsultarClick()
{
    const ConsultaNfeReferenciada c = montaConsultaNfeReferenciada(
        QNotas.banco(), contexto().FilialAtual, {eftClifor->text(), ECfop->text(), EfD1->text(), Efd2->text()});
    // Nothing has been touched yet at this point, so after a refused filter the previous result
    // stays open in the grid.
    if (!c.erro.isEmpty()) {
        dialogos().erro(c.erro);
        return;
    }
    // The old result is closed before the SQL is replaced, and the parameters are set after SetSQL
    // because they belong to the new text.
    QNotas.Close();
    for (const char* t : {"Notas", "Clifor"})
        QNotas.banco().garanteTabela(QString::fromLatin1(t));
    QNotas.SetSQL(c.sql);
    for (const auto& [nome, valor] : c.parametros)
        QNotas.ParamByName(nome, valor);
    QNotas.Open();
    // With no layout to restore, the columns are sized to the rows just read, which is why this
    // comes after Open.
    if (!RestauraColunasGrid(*DBGrid1))
        DBGrid1->resizeColumnsToContents();
    // Set only after a successful consult. A screen closed without one passes false to
    // SalvaColunasGrid, as its grid has no layout worth keeping.
    salvaColunas_ = true;
}

// Accepts even with no row to take: a query that is closed or empty yields an empty key, so the
// caller has to test the text and not just the dialog's result.
void TfoPesquisaNFeReferenciada::BotaoSelecionarClick()
{
    contexto().ResultadoSelecaoMultipla =
        QNotas.Active() && !QNotas.IsEmpty() ? QNotas.FieldByName(QStringLiteral("ChaveAcesso")).AsString().trimmed() : QString();
    accept();
}

// Clears the shared result first, so a key left by an earlier selection is not taken for this one.
void TfoPesquisaNFeReferenciada::BotaoFecharClick()
{
    contexto().ResultadoSelecaoMultipla.clear();
    reject();
}

void TfoPesquisaNFeReferenciada::eftCliforDblClick()
{
    PesquisaClienteFilial(eftClifor);
}

// Closes the screen after the reset, so done() still runs and the caller gets an empty key.
void TfoPesquisaNFeReferenciada::ColunasdoGridRestaurarPadrao1Click()
{
    RestauraPadraoColunasGrid(*DBGrid1, salvaColunas_, true);
    BotaoFecharClick();
}

// The double click on the client field is consumed once the search has run. For the other filtered
// widgets enterAvanca gets the event before QDialog, so an Enter it handles does not press a
// button.
bool TfoPesquisaNFeReferenciada::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::MouseButtonDblClick && objeto == eftClifor) {
        eftCliforDblClick();
        return true;
    }
    // In the grid Enter walks the columns (the grid's own).
    if (objeto != DBGrid1 && enterAvanca(objeto, evento))
        return true;
    return QDialog::eventFilter(objeto, evento);
}

void TfoPesquisaNFeReferenciada::done(int r)
{
    // accept() and reject() both end here, and the flag makes the cleanup happen once per
    // instance. The layout is saved before QNotas closes, while the grid still shows the result's
    // columns.
    if (!fechado_) {
        fechado_ = true;
        SalvaColunasGrid(salvaColunas_, *DBGrid1);
        QNotas.Close();
    }
    QDialog::done(r);
}

} // namespace krav
