/*
 * Splits a document's amount into receivables from a due term, an entry, sellers, bank and ledger
 * accounts. The constructor hands the input to `logica`, fills the combos from its lists and then
 * the fields from its values. On the way back leValores checks the fields and copies them into the
 * logic before Gravar, Manual or Por Dia goes on. Manual and Por Dia open a second dialog and give
 * its plan to the logic. The window closes when the logic takes the result, or through reject when
 * logica.cancela() agrees.
 */
#include "receivables/TFoDesdobDupli.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "receivables/TfoMovDuplManual.h"
#include "receivables/TfoMovDuplManualDias.h"
#include "receivables/janelas_receber.h"
#include "services/copia.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace krav {

TFoDesdobDupli::TFoDesdobDupli(Banco& b, const EntradaDesdobramento& e, QWidget* parent)
    : QDialog(parent), logica(b), banco_(b)
{
    setObjectName(QStringLiteral("TFoDesdobDupli"));
    setWindowTitle(QStringLiteral("Desdobramento das Duplicatas"));
    auto* raiz = new QVBoxLayout(this);

    auto* dup = new QGroupBox(QStringLiteral("Duplicata :"), this);
    auto* g = new QGridLayout(dup);
    const auto rotulo = [&](const char* t, int l, int c) { g->addWidget(new QLabel(QString::fromUtf8(t), dup), l, c); };
    const auto edit = [&](const char* nome, int tamanho) {
        auto* w = new QLineEdit(dup);
        w->setObjectName(QString::fromLatin1(nome));
        if (tamanho > 0)
            w->setMaxLength(tamanho);
        return w;
    };
    const auto combo = [&](const char* nome) {
        auto* c = new QComboBox(dup);
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    };
    rotulo("Vencimento", 0, 0);
    DBLCBoxVenc = combo("DBLCBoxVenc");
    g->addWidget(DBLCBoxVenc, 0, 1, 1, 3);
    // Hidden and outside the layout, this label is a store: it carries the term text from the
    // logic's prazo back to leValores.
    StaticText1 = new QLabel(dup);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setVisible(false);
    rotulo("Entrada", 1, 0);
    DBEdit1 = edit("DBEdit1", 15);
    g->addWidget(DBEdit1, 1, 1);
    rotulo("Data", 1, 2);
    JvDBDateEdit1 = edit("JvDBDateEdit1", 10);
    g->addWidget(JvDBDateEdit1, 1, 3);
    rotulo("Trans.Icms", 2, 0);
    DBEdit2 = edit("DBEdit2", 8);
    g->addWidget(DBEdit2, 2, 1);
    rotulo("Comissao", 2, 2);
    DBEdit3 = edit("DBEdit3", 8);
    g->addWidget(DBEdit3, 2, 3);
    rotulo("Desconto", 3, 0);
    DBEdit4 = edit("DBEdit4", 8);
    g->addWidget(DBEdit4, 3, 1);
    rotulo("Dias", 3, 2);
    DBEdit6 = edit("DBEdit6", 4);
    g->addWidget(DBEdit6, 3, 3);
    rotulo("Representante", 4, 0);
    DBLookupComboBox1 = combo("DBLookupComboBox1");
    g->addWidget(DBLookupComboBox1, 4, 1, 1, 3);
    rotulo("Balconista", 5, 0);
    DBLookupComboBox2 = combo("DBLookupComboBox2");
    g->addWidget(DBLookupComboBox2, 5, 1, 1, 2);
    LimpaBalconista = botaoJanela(QStringLiteral("X"), dup);
    LimpaBalconista->setToolTip(QStringLiteral("Limpa o balconista"));
    LimpaBalconista->setFocusPolicy(Qt::NoFocus);
    g->addWidget(LimpaBalconista, 5, 3);
    rotulo("Banco", 6, 0);
    DBLookupComboBox3 = combo("DBLookupComboBox3");
    g->addWidget(DBLookupComboBox3, 6, 1, 1, 3);
    rotulo("Documento", 7, 0);
    DBLookupComboBox4 = combo("DBLookupComboBox4");
    g->addWidget(DBLookupComboBox4, 7, 1, 1, 3);
    rotulo("Fluxo caixa", 8, 0);
    DBLookupComboBox5 = combo("DBLookupComboBox5");
    g->addWidget(DBLookupComboBox5, 8, 1, 1, 3);
    rotulo("Observação", 9, 0);
    edObservacao = edit("edObservacao", 50);
    g->addWidget(edObservacao, 9, 1, 1, 3);
    raiz->addWidget(dup);

    auto* ctb = new QGroupBox(QStringLiteral("Contabil :"), this);
    auto* gc = new QGridLayout(ctb);
    // The index ties names, titles, fields and logica.contas together: 0 is "Conta a vista", 1
    // "Conta a prazo", 2 "Conta M. obra". A new order here must be matched in the logic.
    const char* nomes[] = {"edContaAVistaCTB", "edContaAPrazoCTB", "edContaMobCTB"};
    const char* titulos[] = {"Conta a vista", "Conta a prazo", "Conta M. obra"};
    for (int i = 0; i < 3; ++i) {
        gc->addWidget(new QLabel(QString::fromUtf8(titulos[i]), ctb), i, 0);
        contas_[i] = new QLineEdit(ctb);
        contas_[i]->setObjectName(QString::fromLatin1(nomes[i]));
        contas_[i]->setMaxLength(9);
        gc->addWidget(contas_[i], i, 1);
        auto* procura = botaoJanela(QStringLiteral("..."), ctb);
        procura->setFocusPolicy(Qt::NoFocus);
        procura->setEnabled(temEscolhaUnica());
        gc->addWidget(procura, i, 2);
        NomesContas[i] = new QLabel(ctb);
        gc->addWidget(NomesContas[i], i, 3);
        // i is captured by value, since the loop variable is gone by the time of the click.
        // setText does not emit editingFinished, so the chosen code is put into the logic and
        // saiConta called here; otherwise the name beside the field would stay the old one. A
        // cancelled choice leaves the field alone.
        connect(procura, &QPushButton::clicked, this, [this, i] {
            PedidoEscolhaUnica p;
            p.tabela = QStringLiteral("Contas");
            p.campoCodigo = QStringLiteral("Cod_Reduz");
            p.campoDescricao = QStringLiteral("Nome");
            p.preSelecionado = contas_[i]->text();
            p.dono = this;
            if (const std::optional<QString> c = escolheUm(p)) {
                contas_[i]->setText(*c);
                logica.contas[i] = *c;
                logica.saiConta(i);
                NomesContas[i]->setText(logica.nomesContas[i]);
            }
        });
        connect(contas_[i], &QLineEdit::editingFinished, this, [this, i] {
            // editingFinished comes on Enter and can come again when the focus leaves. Typing 120
            // and Enter stores "120" and calls saiConta; the second signal finds both texts equal
            // and returns.
            if (logica.contas[i] == contas_[i]->text())
                return;
            logica.contas[i] = contas_[i]->text();
            logica.saiConta(i);
            NomesContas[i]->setText(logica.nomesContas[i]);
        });
    }
    edContaAVistaCTB = contas_[0];
    edContaAPrazoCTB = contas_[1];
    edContaMobCTB = contas_[2];
    gc->addWidget(new QLabel(QStringLiteral("Cod. Negócio"), ctb), 3, 0);
    DblCodNegocio = new QComboBox(ctb);
    DblCodNegocio->setObjectName(QStringLiteral("DblCodNegocio"));
    gc->addWidget(DblCodNegocio, 3, 1, 1, 3);
    raiz->addWidget(ctb);

    auto* botoes = new QHBoxLayout;
    BotaoGravar = botaoJanela(QStringLiteral("Gravar"), this);
    BotaoCancelar = botaoJanela(QStringLiteral("Cancelar"), this);
    BotaoManual = botaoJanela(QStringLiteral("Manual"), this);
    BotaoPorDia = botaoJanela(QStringLiteral("Por Dia"), this);
    for (QPushButton* b : {BotaoGravar, BotaoCancelar, BotaoManual, BotaoPorDia})
        botoes->addWidget(b);
    raiz->addLayout(botoes);

    // Show.
    logica.mostra(e);
    // The blank first entry has no item data. The handler of `activated` further down recognises
    // it by that and leaves the logic's term as it was.
    DBLCBoxVenc->addItem(QString());
    for (const Vencimento& v : logica.vencimentos)
        DBLCBoxVenc->addItem(v.descricao, v.codigo);
    std::vector<ItemLista> vendedores = logica.vendedores;
    preencheLista(*DBLookupComboBox1, vendedores);
    preencheLista(*DBLookupComboBox2, vendedores);
    preencheLista(*DBLookupComboBox3, logica.bancos);
    preencheLista(*DBLookupComboBox4, logica.tiposDocumento);
    preencheLista(*DBLookupComboBox5, logica.fluxos);
    preencheLista(*DblCodNegocio, logica.negocios);
    // Runs after the lists are filled, because escolheNaLista has to find its code among their
    // items.
    mostraValores();
    BotaoGravar->setEnabled(logica.gravarHabilitado);
    BotaoCancelar->setEnabled(logica.cancelarHabilitado);
    BotaoManual->setEnabled(logica.manualHabilitado);
    BotaoPorDia->setEnabled(logica.porDiaHabilitado);
    DBEdit3->setEnabled(logica.comissaoHabilitada);
    DBEdit4->setEnabled(logica.descontoHabilitado);
    // The discount's days follow the discount: both are open or both locked.
    DBEdit6->setEnabled(logica.descontoHabilitado);
    DBLCBoxVenc->setFocus();

    // `activated` reports the user's choice, not a setCurrentIndex from code, so filling the
    // screen does not run escolheVencimento.
    connect(DBLCBoxVenc, &QComboBox::activated, this, [this](int i) {
        const QVariant c = DBLCBoxVenc->itemData(i);
        if (!c.isValid())
            return;
        logica.escolheVencimento(c.toInt());
        StaticText1->setText(logica.prazo);
    });
    connect(LimpaBalconista, &QPushButton::clicked, this, [this] { DBLookupComboBox2->setCurrentIndex(0); });
    connect(BotaoGravar, &QPushButton::clicked, this, &TFoDesdobDupli::BotaoGravarClick);
    connect(BotaoCancelar, &QPushButton::clicked, this, &TFoDesdobDupli::reject);
    connect(BotaoManual, &QPushButton::clicked, this, &TFoDesdobDupli::BotaoManualClick);
    connect(BotaoPorDia, &QPushButton::clicked, this, &TFoDesdobDupli::BotaoPorDiaClick);
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w))
            w->installEventFilter(this);
}

// Fills the fields from the logic. Amounts and dates become text here, and leValores has to be
// able to read that text back.
void TFoDesdobDupli::mostraValores()
{
    escolheNaLista(*DBLCBoxVenc, logica.vencimento);
    StaticText1->setText(logica.prazo);
    DBEdit1->setText(textoMoeda(logica.vlrEntrada));
    JvDBDateEdit1->setText(DateToStr(logica.dtEntrada));
    DBEdit2->setText(FloatToStr(logica.transfIcms.paraDouble()));
    DBEdit3->setText(FloatToStr(logica.comissao.paraDouble()));
    DBEdit4->setText(FloatToStr(logica.desconto.paraDouble()));
    DBEdit6->setText(QString::number(logica.diasDesconto));
    escolheNaLista(*DBLookupComboBox1, logica.vendedor1);
    escolheNaLista(*DBLookupComboBox2, logica.vendedor2);
    escolheNaLista(*DBLookupComboBox3, logica.banco);
    escolheNaLista(*DBLookupComboBox4, logica.tipoDocumento);
    escolheNaLista(*DBLookupComboBox5, logica.fluxo);
    edObservacao->setText(logica.observacao);
    for (int i = 0; i < 3; ++i) {
        contas_[i]->setText(logica.contas[i]);
        NomesContas[i]->setText(logica.nomesContas[i]);
    }
}

// Returns false at the first field that can't be read, and the button handlers then stop. The
// fields before it are already in the logic by that time; the next call copies them again.
bool TFoDesdobDupli::leValores()
{
    struct CampoMoeda {
        QLineEdit* edit;
        const char* titulo;
        Moeda* destino;
    };
    const CampoMoeda moedas[] = {{DBEdit1, "Entrada", &logica.vlrEntrada},
                                 {DBEdit2, "Trans.Icms", &logica.transfIcms},
                                 {DBEdit3, "Comissao", &logica.comissao},
                                 {DBEdit4, "Desconto", &logica.desconto}};
    for (const CampoMoeda& c : moedas) {
        const std::optional<Moeda> v = leMoedaCampo(c.edit, c.titulo);
        if (!v)
            return false;
        *c.destino = *v;
    }
    const QString dias = DBEdit6->text().trimmed();
    // ok starts true because a blank field skips toInt: "" gives 0 and passes, "30" gives 30, "3x"
    // turns ok false and stops with the message.
    bool ok = true;
    logica.diasDesconto = dias.isEmpty() ? 0 : dias.toInt(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("Valor inválido em \"Dias\": %1").arg(dias));
        DBEdit6->setFocus();
        return false;
    }
    const QString data = JvDBDateEdit1->text().trimmed();
    // A blank date is allowed and becomes a null QDate inside a filled optional; an empty optional
    // means text that LeData could not read. The two must stay apart.
    const std::optional<QDate> d = data.isEmpty() ? std::optional<QDate>(QDate()) : LeData(data);
    if (!d) {
        dialogos().erro(QStringLiteral("Data inválida em \"Data\": %1").arg(data));
        JvDBDateEdit1->setFocus();
        return false;
    }
    logica.dtEntrada = *d;
    logica.vencimento = escolhidoNaLista(*DBLCBoxVenc);
    // Manual and Por Dia clear the label after leValores has run. From then on a new call stores
    // an empty prazo, until a term is chosen again.
    logica.prazo = StaticText1->text();
    logica.vendedor1 = escolhidoNaLista(*DBLookupComboBox1);
    logica.vendedor2 = escolhidoNaLista(*DBLookupComboBox2);
    logica.banco = escolhidoNaLista(*DBLookupComboBox3);
    logica.tipoDocumento = escolhidoNaLista(*DBLookupComboBox4);
    logica.fluxo = escolhidoNaLista(*DBLookupComboBox5);
    logica.observacao = edObservacao->text();
    for (int i = 0; i < 3; ++i)
        logica.contas[i] = contas_[i]->text();
    logica.negocio = escolhidoNaLista(*DblCodNegocio);
    return true;
}

// Looks at the button's state itself, so a direct call obeys it as a click does. leValores comes
// before abreManual, which therefore finds the current fields in the logic.
void TFoDesdobDupli::BotaoManualClick()
{
    if (!BotaoManual->isEnabled() || !leValores())
        return;
    logica.abreManual();
    StaticText1->clear();
    EntradaManual m;
    m.documento = logica.entrada().documento;
    m.cabecalho = logica.cabecalho();
    m.filial = logica.filial();
    m.cliente = logica.cliente();
    m.saldo = logica.entrada().valor;
    for (const QVariantMap& l : logica.duplicatasPendentes())
        m.existentes << l.value(QStringLiteral("DUPLICATA")).toString();
    TfoMovDuplManual w(banco_, m, this);
    // An accepted dialog is not enough: the child's logic must also report that it is finished.
    const bool feito = dialogos().executa(w) == QDialog::Accepted && w.logica.concluida();
    // Called for a cancelled child too, with feito false; the return value decides whether this
    // window closes. The plan is read from `w`, which lives until the end of this method.
    if (logica.fechaManual(feito, w.logica.plano, w.logica.totalAVista, w.logica.totalAPrazo))
        accept();
}

void TFoDesdobDupli::BotaoPorDiaClick()
{
    if (!BotaoPorDia->isEnabled() || !leValores())
        return;
    // On a refusal foco names the field to go to: "banco" leads to the bank, a different name to
    // the document type. The label is cleared after this point, so a refusal leaves the term text
    // in place.
    if (!logica.abrePorDia()) {
        (logica.foco == QLatin1String("banco") ? DBLookupComboBox3 : DBLookupComboBox4)->setFocus();
        return;
    }
    StaticText1->clear();
    EntradaDias d;
    d.documento = logica.entrada().documento;
    d.cabecalho = logica.cabecalho();
    d.filial = logica.filial();
    d.valor = logica.entrada().valor;
    d.DuplicataNotaBaixada = logica.entrada().DuplicataNotaBaixada;
    // Bank, document type and sellers come from the logic, where leValores has just put them.
    d.banco = logica.banco;
    d.tipoDocumento = logica.tipoDocumento;
    d.vendedor1 = logica.vendedor1;
    d.vendedor2 = logica.vendedor2;
    TfoMovDuplManualDias w(banco_, d, this);
    if (dialogos().executa(w) == QDialog::Accepted) {
        // An opening by abrePorDia is matched by one closing call: fechaPorDia with the plan, or
        // cancelaPorDia below, after which this window stays open.
        logica.fechaPorDia(w.logica.plano);
        accept();
        return;
    }
    logica.cancelaPorDia();
}

// The window closes when grava() returns true. Otherwise it stays open and foco picks the field to
// go to; with a name other than the two tested, the focus is not moved.
void TFoDesdobDupli::BotaoGravarClick()
{
    if (!BotaoGravar->isEnabled() || !leValores())
        return;
    if (logica.grava()) {
        accept();
        return;
    }
    if (logica.foco == QLatin1String("banco"))
        DBLookupComboBox3->setFocus();
    else if (logica.foco == QLatin1String("tipoDocumento"))
        DBLookupComboBox4->setFocus();
}

// Esc and the window's close button arrive here as well as Cancelar, so a disabled Cancelar keeps
// the dialog open against all three.
void TFoDesdobDupli::reject()
{
    if (!BotaoCancelar->isEnabled())
        return;
    // The two sellers are handed over without leValores, so an unreadable amount can't block
    // cancelling. cancela() can still refuse by returning false, and the dialog then stays.
    logica.vendedor1 = escolhidoNaLista(*DBLookupComboBox1);
    logica.vendedor2 = escolhidoNaLista(*DBLookupComboBox2);
    if (logica.cancela())
        QDialog::reject();
}

bool TFoDesdobDupli::eventFilter(QObject* o, QEvent* e)
{
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

} // namespace krav
