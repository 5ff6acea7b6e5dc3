/*
 * Lists the open receivables of one client across the stores, with the totals and the credit
 * limit. The constructor loads the clients into the drop-down, and btOkClick() queries the chosen
 * one and refills the grid. A caller that already knows the client calls paraCliente() before
 * showing the window; it leaves a mark in the "tag" property, which showEvent() uses up to run the
 * query without a click.
 */
#include "receivables/TfoConsDupliCliente.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "data/consulta_linhas.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "receivables/janelas_receber.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krav {

TfoConsDupliCliente::TfoConsDupliCliente(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoConsDupliCliente"));
    setWindowTitle(QStringLiteral("Consulta Documentos em Aberto por Cliente"));
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Cliente"), this));
    cbCliente = new QComboBox(this);
    cbCliente->setObjectName(QStringLiteral("cbCliente"));
    topo->addWidget(cbCliente, 1);
    btOk = botaoJanela(QStringLiteral("OK"), this);
    topo->addWidget(btOk);
    raiz->addLayout(topo);
    // The nine columns follow the order of the headings below, and btOkClick() fills them by the
    // same numbers.
    grade = new QTableWidget(0, 9, this);
    grade->setObjectName(QStringLiteral("gradeLojas"));
    grade->setHorizontalHeaderLabels({QStringLiteral("Loja"), QStringLiteral("Tipo Documento"), QStringLiteral("Documento"),
                                      QStringLiteral("Emissão"), QStringLiteral("Vencimento"), QStringLiteral("Atraso"),
                                      QStringLiteral("Valor"), QStringLiteral("Saldo"), QStringLiteral("Com Juros")});
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With this off, Tab leaves the grid instead of walking through its cells.
    grade->setTabKeyNavigation(false);
    grade->verticalHeader()->setDefaultSectionSize(grade->fontMetrics().height() + 4);
    raiz->addWidget(grade, 1);
    auto* totais = new QHBoxLayout;
    const auto total = [&](const char* titulo) { return totalNaBarra(totais, this, titulo); };
    lTotal = total("Total");
    lTotalJuros = total("Total com Juros");
    lLimite = total("Limite Crédito");
    btFechar = botaoJanela(QStringLiteral("Fechar"), this);
    totais->addWidget(btFechar);
    raiz->addLayout(totais);
    connect(btOk, &QPushButton::clicked, this, &TfoConsDupliCliente::btOkClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    // The grid is left out, so Enter inside it is not turned into a move to the next control.
    for (QWidget* w : {static_cast<QWidget*>(cbCliente), static_cast<QWidget*>(btOk), static_cast<QWidget*>(btFechar)})
        w->installEventFilter(this);
    ConfiguraPosicaoForm(objectName(), *this);
    // Every client of the company, all branches and systems, by name.
    if (temBancoEmpresa())
        ConsultaLinhas(bancoEmpresa(), QStringLiteral("SELECT Cod_Clifor, NOME, LIMITCRED FROM Clifor ORDER BY NOME, Cod_Clifor"), {},
                       [&](const LinhaConsulta& l) {
                           // Each entry carries a list with the client's code at 0 and the credit
                           // limit at 1. paraCliente() and btOkClick() read it by these positions,
                           // so the order must stay the same in the three places.
                           cbCliente->addItem(l.texto(1), QVariantList{l.inteiro(0), l.real(2)});
                       });
    resize(900, 520);
}

// Selects the first entry whose code matches and marks the window for showEvent(). It has to be
// called before the window is shown, as the mark is looked at there.
void TfoConsDupliCliente::paraCliente(int cliente)
{
    for (int i = 0; i < cbCliente->count(); ++i)
        if (cbCliente->itemData(i).toList().value(0).toInt() == cliente) {
            cbCliente->setCurrentIndex(i);
            break;
        }
    setProperty("tag", 1);
}

void TfoConsDupliCliente::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (property("tag").toInt() == 1) {
        // Set before btOkClick(), which passes this value of the shared context on to the query.
        contexto().SistemaDuplicata = QStringLiteral("0");
        // Cleared so that showing the same window again does not repeat the query by itself.
        setProperty("tag", 0);
        btOkClick();
        grade->setFocus();
    } else {
        cbCliente->setFocus();
    }
}

// Results are wiped before anything can fail, so rows and totals of the previous client never
// stand under a newly chosen one.
void TfoConsDupliCliente::btOkClick()
{
    const QVariantList dado = cbCliente->currentData().toList();
    grade->setRowCount(0);
    lTotal->clear();
    lTotalJuros->clear();
    lLimite->clear();
    // With no entry selected currentData() is invalid and gives an empty list, which ends here
    // with the grid empty.
    if (dado.isEmpty() || !temBancoEmpresa())
        return;
    const Contexto& ctx = contexto();
    const int cliente = dado.value(0).toInt();
    // The reference day is the member hoje, set when the window is built and open to change by the
    // caller, not the clock at the time of the click.
    const ConsultaLojas c = ConsultaDuplicatasLojas(bancoEmpresa(), lojasDaConsulta(ctx.FatModNf, cliente), ctx.FilialAtual,
                                                    ctx.SistemaDuplicata, cliente, hoje);
    if (!c.valida) {
        dialogos().erro(c.falha);
        return;
    }
    const auto item = [](const QString& t, bool direita = false) {
        auto* i = new QTableWidgetItem(t);
        if (direita)
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return i;
    };
    const auto dinheiro = [](Moeda v) { return FormatFloat(QStringLiteral("###,###,##0.00"), v); };
    // The rows must exist before setItem() can place anything in them.
    grade->setRowCount(int(c.linhas.size()));
    for (int r = 0; r < int(c.linhas.size()); ++r) {
        const DuplicataLoja& d = c.linhas[size_t(r)];
        grade->setItem(r, 0, item(d.loja));
        grade->setItem(r, 1, item(d.tipoDocumento));
        grade->setItem(r, 2, item(d.duplicata));
        grade->setItem(r, 3, item(DateToStr(d.emissao)));
        grade->setItem(r, 4, item(DateToStr(d.vencimento)));
        grade->setItem(r, 5, item(QString::number(d.dias), true));
        grade->setItem(r, 6, item(dinheiro(d.valor), true));
        grade->setItem(r, 7, item(dinheiro(d.saldo), true));
        grade->setItem(r, 8, item(dinheiro(d.comJuros), true));
    }
    const auto f = [](Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); };
    lTotal->setText(f(c.total));
    lTotalJuros->setText(f(c.totalComJuros));
    // The limit comes from the drop-down's data, so it is as old as the window and is not read
    // again by the query.
    lLimite->setText(f(Moeda::deDouble(dado.value(1).toDouble())));
}

bool TfoConsDupliCliente::eventFilter(QObject* o, QEvent* e) { return enterAvanca(o, e) || QDialog::eventFilter(o, e); }

// Registers a factory under the class name; each call of it builds a new window without a parent.
// Opening the window by that name needs this to have run first.
void registraTelaConsDupliCliente()
{
    formularios().registra(QStringLiteral("TfoConsDupliCliente"), [] { return new TfoConsDupliCliente; });
}

} // namespace krav
