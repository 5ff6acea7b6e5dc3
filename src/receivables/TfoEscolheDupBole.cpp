/*
 * Offers three radio buttons, remembers the last one checked in a static that lasts for the run,
 * and lets the caller read the pick through escolha() once the dialog ends. The constructor
 * preselects the remembered choice and each later toggle writes it back at once, so nothing has to
 * be saved on closing.
 */
#include "receivables/TfoEscolheDupBole.h"

#include "receivables/janelas_receber.h"
#include "receivables/recibo.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace krav {

// Returned by reference so that the radio handlers can assign to it.
EscolhaImpressao& escolhaImpressaoLembrada()
{
    static EscolhaImpressao e = EscolhaImpressao::Boleto;
    return e;
}

TfoEscolheDupBole::TfoEscolheDupBole(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("foEscolheDupBole"));
    setWindowTitle(QStringLiteral("Escolhe Impressao"));
    GrupoBox = new QGroupBox(this);
    GrupoBox->setObjectName(QStringLiteral("GrupoBox"));
    RadioButton1 = new QRadioButton(QStringLiteral("Imprime Boleto"), GrupoBox);
    RadioButton2 = new QRadioButton(QStringLiteral("Imprime Duplicata"), GrupoBox);
    RadioButton3 = new QRadioButton(QStringLiteral("Imprime Recibo"), GrupoBox);
    auto* g = new QVBoxLayout(GrupoBox);
    const EscolhaImpressao lembrada = escolhaImpressaoLembrada();
    int i = 0;
    // The list order has to match the enumerators: RadioButton2 gets i = 2, hence
    // EscolhaImpressao(1), which is Duplicata.
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) {
        r->setObjectName(QStringLiteral("RadioButton%1").arg(++i));
        g->addWidget(r);
        const auto e = EscolhaImpressao(i - 1);
        r->setChecked(e == lembrada);
        // A switch fires toggled twice, once for the button going off; the test on marcado lets
        // only the newly checked one write.
        connect(r, &QRadioButton::toggled, this, [e](bool marcado) {
            if (marcado)
                escolhaImpressaoLembrada() = e;
        });
    }
    Button1 = botaoJanela(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TfoEscolheDupBole::Button1Click);
    auto* l = new QVBoxLayout(this);
    l->addWidget(GrupoBox);
    l->addWidget(Button1);
}

EscolhaImpressao TfoEscolheDupBole::escolha() const
{
    if (RadioButton1->isChecked())
        return EscolhaImpressao::Boleto;
    return RadioButton2->isChecked() ? EscolhaImpressao::Duplicata : EscolhaImpressao::Recibo;
}

// The dialog stores neither value itself; both properties read and write presetsRecibo() directly.
int TfoEscolheDupBole::codClifor() const { return presetsRecibo().ReciboClientePadrao; }
void TfoEscolheDupBole::setCodClifor(int codigo) { presetsRecibo().ReciboClientePadrao = codigo; }
double TfoEscolheDupBole::vlrNota() const { return presetsRecibo().ReciboValorPadrao.paraDouble(); }
void TfoEscolheDupBole::setVlrNota(double valor) { presetsRecibo().ReciboValorPadrao = Moeda::deDouble(valor); }

} // namespace krav
