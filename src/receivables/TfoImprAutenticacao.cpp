/*
 * Lets the user print an authentication or a second copy, more than once if wanted, before closing
 * the dialog. MostraAutenticacao builds the logic object, sets its data and starting choice, and
 * runs the window on it; the window shows that choice and writes it back before each print. The
 * logic is held by reference, so it has to outlive the dialog.
 */
#include "receivables/TfoImprAutenticacao.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "print/motor_impressao.h"
#include "receivables/janelas_receber.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace krav {

TfoImprAutenticacao::TfoImprAutenticacao(ImprAutenticacaoLogica& logica, QWidget* parent) : QDialog(parent), l_(logica)
{
    setObjectName(QStringLiteral("TfoImprAutenticacao"));
    setWindowTitle(QStringLiteral("Autenticação"));
    auto* raiz = new QVBoxLayout(this);
    auto* grupo = new QGroupBox(QStringLiteral("Imprimir"), this);
    auto* g = new QVBoxLayout(grupo);
    rbAutenticacao = new QRadioButton(QStringLiteral("Autenticação"), grupo);
    rbSegundaVia = new QRadioButton(QStringLiteral("2ª Via Duplicata "), grupo);
    g->addWidget(rbAutenticacao);
    g->addWidget(rbSegundaVia);
    raiz->addWidget(grupo);
    auto* botoes = new QHBoxLayout;
    btImprimir = botaoJanela(QStringLiteral("Imprimir"), this);
    btFechar = botaoJanela(QStringLiteral("Fechar"), this);
    botoes->addStretch();
    botoes->addWidget(btImprimir);
    botoes->addWidget(btFechar);
    raiz->addLayout(botoes);

    (l_.escolha == 0 ? rbAutenticacao : rbSegundaVia)->setChecked(true);
    // A locked group disables both radios, so the choice preselected above is the one the print
    // handler reads back.
    grupo->setEnabled(!l_.escolhaTravada);
    connect(btImprimir, &QPushButton::clicked, this, [this] {
        l_.escolha = rbSegundaVia->isChecked() ? 1 : 0;
        l_.imprime(motorImpressao());
        // The print's progress window may have taken the keyboard.
        activateWindow();
        btFechar->setFocus();
    });
    connect(btFechar, &QPushButton::clicked, this, &QDialog::accept);
    // findChildren sees only widgets that already exist, so this loop has to follow the creation
    // of the buttons and radios.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QPushButton*>(w) || qobject_cast<QRadioButton*>(w))
            w->installEventFilter(this);
    btImprimir->setFocus();
}

bool TfoImprAutenticacao::eventFilter(QObject* o, QEvent* e) { return enterAvanca(o, e) || QDialog::eventFilter(o, e); }

void MostraAutenticacao(Banco& b, const DadosAutenticacao& d, bool segundaVia)
{
    ImprAutenticacaoLogica l(b);
    l.dados = d;
    // With segundaVia true the choice is 1 and locked; with false it starts at 0 and the user may
    // change it.
    l.escolha = segundaVia ? 1 : 0;
    l.escolhaTravada = segundaVia;
    TfoImprAutenticacao w(l);
    dialogos().executa(w);
}

} // namespace krav
