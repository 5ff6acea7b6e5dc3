/*
 * Joins a detail list's logic to the panel that edits it and to a button that accepts the dialog
 * once nothing is pending. The configuration shapes the panel first, the signals are connected
 * next, and the master values are set last. A click on the button settles the open cell, then
 * checks the list's edit state, then asks podeFechar.
 */
#include "ui/dialogo_lista_detalhe.h"

#include "ui/grade_dados.h"
#include "ui/painel_lista_detalhe.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

DialogoListaDetalhe::DialogoListaDetalhe(ConfigListaDetalhe lista, ConfigDialogoListaDetalhe janela,
                                         const QVariantList& mestre, QWidget* parent)
    : QDialog(parent), logica_(std::move(lista)), janela_(std::move(janela))
{
    setObjectName(janela_.nome);
    setWindowTitle(janela_.titulo);
    auto* raiz = new QVBoxLayout(this);
    Painel = new PainelListaDetalhe(logica_, janela_.campos, janela_.colunas, this);
    Painel->BotaoIncluir->setVisible(janela_.incluir);
    Painel->BotaoExcluir->setVisible(janela_.excluir);
    if (!janela_.camposNaGrade.isEmpty()) {
        Painel->Grade->setCamposEditaveis(janela_.camposNaGrade);
        for (QWidget* w : {static_cast<QWidget*>(Painel->BotaoAlterar), static_cast<QWidget*>(Painel->BotaoGravar),
                           static_cast<QWidget*>(Painel->BotaoCancelar), Painel->Edicao})
            w->hide();
    }
    raiz->addWidget(Painel);
    BotaoFechar = new QPushButton(janela_.textoFechar, this);
    BotaoFechar->setObjectName(QStringLiteral("BotaoFechar"));
    // Otherwise Enter typed in an edit could press this button, as QDialog hands Enter to
    // auto-default buttons.
    BotaoFechar->setAutoDefault(false);
    raiz->addWidget(BotaoFechar);
    connect(BotaoFechar, &QPushButton::clicked, this, [this] {
        // A cell still open is written before the window goes.
        // (the editor writes it when it loses the focus).
        if (QWidget* f = focusWidget(); f && f != Painel->Grade && Painel->Grade->isAncestorOf(f))
            f->clearFocus();
        if (!Painel->Grade->modelo().gravaPendente())
            return;
        // An unset podeFechar is no objection; a set one is asked only when no row is being
        // edited.
        if (!logica_.editando() && (!janela_.podeFechar || janela_.podeFechar(logica_)))
            accept();
    });
    connect(Painel, &PainelListaDetalhe::estadoMudou, this, [this] { BotaoFechar->setEnabled(!logica_.editando()); });
    logica_.defineMestre(mestre);
    resize(640, 400);
}

DialogoListaDetalhe::~DialogoListaDetalhe()
{
    // The panel's grid and edits let go of the list before it goes.
    logica_.aoMudarEstado = nullptr;
    // Left to the QWidget destructor, the panel would go only after the member logica_ it was
    // built on.
    delete Painel;
}

} // namespace krav
