/*
 * Enters instalments one after another in the same window until the logic reports the entry
 * complete. The constructor starts the logic with the caller's data, fills the lists and shows the
 * first values. Each save then runs leValores to move the controls into the logic, grava to store,
 * and mostraValores to show what the logic proposes next. The logic also names the field that
 * should get the focus, which focaLogica turns into a widget.
 */
#include "receivables/TfoMovDuplManual.h"

#include "core/formato.h"
#include "receivables/janelas_receber.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace krav {

TfoMovDuplManual::TfoMovDuplManual(Banco& b, const EntradaManual& e, QWidget* parent) : QDialog(parent), logica(b)
{
    setObjectName(QStringLiteral("TfoMovDuplManual"));
    setWindowTitle(QStringLiteral("Desdobramento de Duplicatas"));
    auto* g = new QGridLayout(this);
    int linha = 0;
    // Adds a label and its control on the current row, then moves linha on; the order of the calls
    // is thus the order on screen. The first field takes row 0, and after the fifteen fields linha
    // is 15, the row of the buttons. The generic parameter lets it return the control with its own
    // type.
    const auto poe = [&](const char* titulo, auto* w, const char* nome) {
        w->setObjectName(QString::fromLatin1(nome));
        g->addWidget(new QLabel(QString::fromUtf8(titulo), this), linha, 0);
        g->addWidget(w, linha++, 1);
        return w;
    };
    DBEdit40 = poe("Duplicata", new QLineEdit(this), "DBEdit40");
    DBEdit40->setMaxLength(10);
    DBEdit41 = poe("Valor", new QLineEdit(this), "DBEdit41");
    DbeVenctoDuplicata = poe("Vencimento", new QLineEdit(this), "DbeVenctoDuplicata");
    DbeVenctoDuplicata->setMaxLength(10);
    DBComboBox1 = poe("", new QComboBox(this), "DBComboBox1");
    // The positions matter to mostraValores, which selects by index (0 blank, 1 V, 2 P), and the
    // first letter matters to leValores, which stores it as the code.
    DBComboBox1->addItems({QString(), QStringLiteral("V - A VISTA"), QStringLiteral("P - APRESENTAÇÃO")});
    DBEdit43 = poe("Observacao", new QLineEdit(this), "DBEdit43");
    DBEdit43->setMaxLength(50);
    DBEdit44 = poe("Observacao", new QLineEdit(this), "DBEdit44");
    DBEdit44->setMaxLength(50);
    DBLookupComboBox10 = poe("Tipo Documento", new QComboBox(this), "DBLookupComboBox10");
    DBLookupComboBox11 = poe("Banco", new QComboBox(this), "DBLookupComboBox11");
    DBLookupComboBox12 = poe("Historico", new QComboBox(this), "DBLookupComboBox12");
    DBLookupComboBox13 = poe("Fluxo Caixa", new QComboBox(this), "DBLookupComboBox13");
    DBLookupComboBox14 = poe("Centro Custo", new QComboBox(this), "DBLookupComboBox14");
    DBLookupComboBox14->setEnabled(false);
    DBLookupComboBox2 = poe("Representante", new QComboBox(this), "DBLookupComboBox2");
    DBLookupComboBox1 = poe("Balconista", new QComboBox(this), "DBLookupComboBox1");
    DBEdit3 = poe("Comissao", new QLineEdit(this), "DBEdit3");
    DBEdit1 = poe("Saldo", new QLineEdit(this), "DBEdit1");
    BotaoGravar = botaoJanela(QStringLiteral("Gravar"), this);
    BotaoCancelar = botaoJanela(QStringLiteral("Cancelar"), this);
    g->addWidget(BotaoGravar, linha, 0);
    g->addWidget(BotaoCancelar, linha, 1);

    // Has to come before the rest of the setup, which reads its lists, enabled flags and values
    // from logica. The lists are then filled before mostraValores, so that there are entries to
    // select.
    logica.mostra(e);
    preencheLista(*DBLookupComboBox10, logica.tiposDocumento);
    preencheLista(*DBLookupComboBox11, logica.bancos);
    preencheLista(*DBLookupComboBox12, logica.historicos);
    preencheLista(*DBLookupComboBox13, logica.fluxos);
    // Both seller lists come from the same vendedores; vendedor1 and vendedor2 hold the two
    // separate picks.
    preencheLista(*DBLookupComboBox2, logica.vendedores);
    preencheLista(*DBLookupComboBox1, logica.vendedores);
    DBEdit40->setEnabled(logica.numeroHabilitado);
    DBEdit1->setEnabled(logica.saldoHabilitado);
    mostraValores();
    focaLogica();

    // Passes the amount on as soon as the field is left, so saiValor can react and choose the next
    // focus. Empty text counts as 0. Text that does not parse is ignored here, and leValores stops
    // on it when the user saves.
    connect(DBEdit41, &QLineEdit::editingFinished, this, [this] {
        const QString t = DBEdit41->text().trimmed();
        if (const std::optional<Moeda> v = LeMoeda(t.isEmpty() ? QStringLiteral("0") : t)) {
            logica.valor = *v;
            logica.saiValor();
            focaLogica();
        }
    });
    // The one place where an edited balance reaches the logic: leValores does not read DBEdit1.
    connect(DBEdit1, &QLineEdit::editingFinished, this, [this] {
        if (const std::optional<Moeda> v = leMoedaCampo(DBEdit1, "Saldo"))
            logica.saldo = *v;
    });
    connect(BotaoGravar, &QPushButton::clicked, this, &TfoMovDuplManual::BotaoGravarClick);
    connect(BotaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Runs after all controls have been created, because findChildren returns only those that
    // exist at the time of the call.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w))
            w->installEventFilter(this);
}

void TfoMovDuplManual::mostraValores()
{
    DBEdit40->setText(logica.numero);
    DBEdit41->setText(textoMoeda(logica.valor));
    DbeVenctoDuplicata->setText(DateToStr(logica.vencimento));
    DBComboBox1->setCurrentIndex(logica.tipoVcto == QLatin1String("V") ? 1 : logica.tipoVcto == QLatin1String("P") ? 2 : 0);
    DBEdit43->setText(logica.obs1);
    DBEdit44->setText(logica.obs2);
    escolheNaLista(*DBLookupComboBox10, logica.tipoDocumento);
    escolheNaLista(*DBLookupComboBox11, logica.banco);
    escolheNaLista(*DBLookupComboBox12, logica.historico);
    escolheNaLista(*DBLookupComboBox13, logica.fluxo);
    escolheNaLista(*DBLookupComboBox2, logica.vendedor1);
    escolheNaLista(*DBLookupComboBox1, logica.vendedor2);
    DBEdit3->setText(FloatToStr(logica.comissao.paraDouble()));
    DBEdit1->setText(textoMoeda(logica.saldo));
}

// Parses amount, commission and date into locals first and assigns to the logic only once all
// three are good, so a refused entry leaves the logic's fields as they were.
bool TfoMovDuplManual::leValores()
{
    const std::optional<Moeda> valor = leMoedaCampo(DBEdit41, "Valor");
    if (!valor)
        return false;
    const std::optional<Moeda> comissao = leMoedaCampo(DBEdit3, "Comissao");
    if (!comissao)
        return false;
    const QString data = DbeVenctoDuplicata->text().trimmed();
    std::optional<QDate> venc = QDate();
    // A date mask with no digits, once trimmed, leaves "/  /", which is treated like an empty
    // field: venc keeps its null date and no error is shown.
    if (!data.isEmpty() && data != QLatin1String("/  /")) {
        venc = LeData(data);
        if (!venc) {
            dialogos().erro(QStringLiteral("Data inválida em \"Vencimento\": %1").arg(data));
            DbeVenctoDuplicata->setFocus();
            return false;
        }
    }
    logica.numero = DBEdit40->text().trimmed();
    logica.valor = *valor;
    logica.comissao = *comissao;
    logica.vencimento = *venc;
    // "V - A VISTA" gives "V" and "P - APRESENTAÇÃO" gives "P"; the blank item gives an empty
    // string, which mostraValores maps back to index 0.
    logica.tipoVcto = DBComboBox1->currentText().left(1).trimmed();
    logica.obs1 = DBEdit43->text();
    logica.obs2 = DBEdit44->text();
    logica.tipoDocumento = escolhidoNaLista(*DBLookupComboBox10);
    logica.banco = escolhidoNaLista(*DBLookupComboBox11);
    logica.historico = escolhidoNaLista(*DBLookupComboBox12);
    logica.fluxo = escolhidoNaLista(*DBLookupComboBox13);
    logica.vendedor1 = escolhidoNaLista(*DBLookupComboBox2);
    logica.vendedor2 = escolhidoNaLista(*DBLookupComboBox1);
    return true;
}

// Translates the field name in logica.foco into a control. When the number is disabled it could
// not take the focus, so "numero" goes to the amount instead. A name not listed here leaves the
// focus where it is.
void TfoMovDuplManual::focaLogica()
{
    QWidget* alvo = nullptr;
    if (logica.foco == QLatin1String("numero"))
        alvo = logica.numeroHabilitado ? static_cast<QWidget*>(DBEdit40) : DBEdit41;
    else if (logica.foco == QLatin1String("valor"))
        alvo = DBEdit41;
    else if (logica.foco == QLatin1String("vencimento"))
        alvo = DbeVenctoDuplicata;
    else if (logica.foco == QLatin1String("tipoDocumento"))
        alvo = DBLookupComboBox10;
    else if (logica.foco == QLatin1String("banco"))
        alvo = DBLookupComboBox11;
    if (alvo)
        alvo->setFocus();
}

// Has three outcomes after a valid read: saved and complete closes the dialog, saved but
// incomplete shows the logic's new values for the next entry, and not saved keeps what the user
// typed. The last two end by moving the focus.
void TfoMovDuplManual::BotaoGravarClick()
{
    if (!leValores())
        return;
    // concluida is asked only after a successful grava, so a failed save cannot close the window.
    const bool gravou = logica.grava();
    if (gravou && logica.concluida()) {
        accept();
        return;
    }
    if (gravou)
        mostraValores();
    focaLogica();
}

// A true result tells Qt the event is consumed; when enterAvanca returns false, QDialog gets its
// turn.
bool TfoMovDuplManual::eventFilter(QObject* o, QEvent* e)
{
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

} // namespace krav
