/*
 * Lays a grid, five buttons and a form of edits over one logic object, all bound to that logic's
 * table. A click calls the logic, and state changes come back through its aoMudarEstado callback,
 * which runs mostraEstado and so leaves either the grid or the edits enabled, not both. A save
 * first confirms the text of the edits, then runs antesDeGravar, and only then asks the logic to
 * store the row.
 */
#include "ui/painel_lista_detalhe.h"

#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

PainelListaDetalhe::PainelListaDetalhe(ListaDetalheLogica& logica,
                                       const std::vector<std::pair<QString, QString>>& campos,
                                       const QStringList& colunas, QWidget* parent)
    : QWidget(parent), logica_(logica)
{
    auto* raiz = new QVBoxLayout(this);
    Grade = new GradeDados(this);
    Grade->setCampos(colunas);
    Grade->setDataSource(&logica_.tabela());
    raiz->addWidget(Grade);
    // The clone action exists only when the configuration names fields to copy; otherwise the grid
    // keeps its usual menu policy.
    if (!logica_.config().camposCopia.isEmpty()) {
        auto* clonar = new QAction(QStringLiteral("Clonar Registro P/ Outra Empresa"), Grade);
        clonar->setObjectName(QStringLiteral("ClonarRegistroPOutraEmpresa1"));
        Grade->setContextMenuPolicy(Qt::ActionsContextMenu);
        Grade->addAction(clonar);
        connect(clonar, &QAction::triggered, this, [this] { logica_.copiaParaOutraEmpresa(this); });
    }

    auto* botoes = new QHBoxLayout;
    const auto botao = [&](const QString& texto, void (PainelListaDetalhe::*acao)()) {
        auto* b = new QPushButton(texto, this);
        connect(b, &QPushButton::clicked, this, acao);
        botoes->addWidget(b);
        return b;
    };
    BotaoIncluir = botao(QStringLiteral("Incluir"), &PainelListaDetalhe::incluir);
    BotaoAlterar = botao(QStringLiteral("Alterar"), &PainelListaDetalhe::alterar);
    BotaoExcluir = botao(QStringLiteral("Excluir"), &PainelListaDetalhe::excluir);
    BotaoGravar = botao(QStringLiteral("Gravar"), &PainelListaDetalhe::gravar);
    BotaoCancelar = botao(QStringLiteral("Cancelar"), &PainelListaDetalhe::cancelar);
    raiz->addLayout(botoes);

    Edicao = new QWidget(this);
    auto* form = new QFormLayout(Edicao);
    for (const auto& [campo, rotulo] : campos) {
        auto* e = new EditDados(Edicao);
        e->setObjectName(QStringLiteral("Ed") + campo);
        e->setDataSource(&logica_.tabela());
        e->setDataField(campo);
        // The panel sees the edit's keys before the edit does, which is how eventFilter turns
        // Enter into a move.
        e->installEventFilter(this);
        form->addRow(rotulo, e);
        edits_.push_back(e);
    }
    raiz->addWidget(Edicao);
    // The logic has one slot for this callback, so a second panel on the same logic would take it
    // over. The call below sets the buttons before the first change.
    logica_.aoMudarEstado = [this] { mostraEstado(); };
    mostraEstado();
}

EditDados* PainelListaDetalhe::edit(const QString& campo) const
{
    for (EditDados* e : edits_)
        if (e->dataField().compare(campo, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

void PainelListaDetalhe::mostraEstado()
{
    const bool ed = logica_.editando();
    Grade->setEnabled(!ed);
    Edicao->setEnabled(ed);
    BotaoIncluir->setEnabled(!ed);
    BotaoAlterar->setEnabled(!ed);
    BotaoExcluir->setEnabled(!ed);
    BotaoGravar->setEnabled(ed);
    BotaoCancelar->setEnabled(ed);
    emit estadoMudou();
}

void PainelListaDetalhe::incluir()
{
    if (logica_.incluir() && !edits_.empty())
        edits_.front()->setFocus();
}

void PainelListaDetalhe::alterar()
{
    if (logica_.alterar() && !edits_.empty())
        edits_.front()->setFocus();
}

void PainelListaDetalhe::gravar()
{
    // The first edit that refuses its text stops the save, before the hook and the logic have run.
    for (EditDados* e : edits_)
        if (!e->confirmaTexto())
            return;
    if (antesDeGravar)
        antesDeGravar();
    // The focus goes back to the grid only after a successful save; otherwise it stays where the
    // user was typing.
    if (logica_.gravar())
        Grade->setFocus();
}

void PainelListaDetalhe::cancelar()
{
    logica_.cancelar();
    Grade->setFocus();
}

void PainelListaDetalhe::excluir()
{
    logica_.excluir();
    Grade->setFocus();
}

bool PainelListaDetalhe::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Returning true consumes the key, so the edit never handles Enter itself. Main and
            // keypad Enter act alike.
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(alvo, e);
}

} // namespace krav
