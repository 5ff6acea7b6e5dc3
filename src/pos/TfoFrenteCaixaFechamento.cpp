/*
 * Puts the closing of a sale on screen: it fills a dialog from PagamentoCaixa, copies what was
 * typed back into it and ends according to the Fim value it answers. The constructor builds and
 * wires the widgets without sale data; showEvent then runs prepara, which loads the sale, hands
 * the logic the dialogs it may open and shapes the panels by its flags. The closing and recording
 * handlers read the widgets before they call the logic, because mostraValores rewrites the boxes
 * from it. Accepting and rejecting both pass through done, which publishes the result in
 * UltimoFechamentoCaixa and in window properties.
 */
#include "pos/TfoFrenteCaixaFechamento.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/sessao.h"
#include "pos/TfoPagaTEF.h"
#include "pos/baixa_entrada_caixa.h"
#include "pos/cheque_presente.h"
#include "pos/troca_mercadoria.h"
#include "pos/cupom_remoto_caixa.h"
#include "pos/dialogos_pagamento.h"
#include "ui/campo_dados.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace krav {

namespace {

// The format pads to 14 places; trimming drops that padding, so a box holds just the figure with
// its two decimals.
QString valorMostrado(Moeda v) { return Format(QStringLiteral("%14.2n"), {v}).trimmed(); }

// Text that gives no value counts as Moeda(), the same value the code below compares with for
// "nothing entered", so an empty box is no error.
Moeda valorDigitado(const QString& texto) { return ValorDigitadoCaixa(texto).value_or(Moeda()); }

} // namespace

// Hands out a reference to one static function, so assigning to it changes the wait for every
// window of this class in the process.
std::function<void(int, QObject*, std::function<void()>)>& TfoFrenteCaixaFechamento::agenda()
{
    // The window is the timer's context object, so Qt drops the pending call when the window is
    // destroyed before the time is up.
    static std::function<void(int, QObject*, std::function<void()>)> a = [](int ms, QObject* dono, std::function<void()> f) {
        QTimer::singleShot(ms, dono, std::move(f));
    };
    return a;
}

TfoFrenteCaixaFechamento::TfoFrenteCaixaFechamento(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfoFrenteCaixaFechamento"));
    setWindowTitle(QStringLiteral("FRENTE DE CAIXA - Fechamento"));
    logica_ = std::make_unique<PagamentoCaixa>(bancoEmpresa(), estado);
    // The callback reads dados when it is called, not now: the sale is unknown until prepara has
    // run.
    logica_->trocaMercadoria = [this] {
        const PagamentoCaixa& p = *logica_;
        return MostraTrocaMercadoria(bancoEmpresa(), p.dados.filial, p.dados.numNota, p.dados.cliente, p.dados.entrada,
                                     p.dados.totalNota);
    };
    auto* raiz = new QVBoxLayout(this);
    auto* cab = new QLabel(QStringLiteral("FRENTE DE CAIXA - Fechamento"), this);
    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 5);
    grande.setBold(true);
    cab->setFont(grande);
    raiz->addWidget(cab);
    auto* corpo = new QHBoxLayout;
    raiz->addLayout(corpo, 1);

    // Shared maker of the line edits. A maximo of 0 leaves Qt's own length limit, and the event
    // filter gives the box the window's function keys and Enter handling.
    auto edit = [&](const char* nome, int maximo = 0) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        if (maximo > 0)
            e->setMaxLength(maximo);
        e->installEventFilter(this);
        return e;
    };
    auto rotulo = [&](const char* t) { return new QLabel(QString::fromUtf8(t), this); };

    // Left panel: the amounts.
    auto* esquerda = new QGridLayout;
    lTotal = new QLabel(this);
    lTotal->setObjectName(QStringLiteral("lTotal"));
    lTotal->setFont(grande);
    lTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edNroVale = edit("edNroVale");
    edValorVale = edit("edValorVale");
    edTicket = edit("edTicket");
    edDinheiro = edit("edDinheiro");
    edSaldo = edit("edSaldo");
    // Read-only boxes still take the focus, so Enter walks through them, but their text changes by
    // code alone.
    for (QLineEdit* e : {edNroVale, edValorVale, edSaldo})
        e->setReadOnly(true);
    btnCalculo = new QPushButton(QStringLiteral("Cálculo"), this);
    lRotuloTroco = new QLabel(QStringLiteral("Troco"), this);
    lTroco = new QLabel(this);
    lTroco->setObjectName(QStringLiteral("lTroco"));
    lTroco->setFont(grande);
    lTroco->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Running grid row: l++ stands on the last widget of a row, so the label and box before it
    // share the number. On the "Dinheiro" row that is the button in column 2.
    int l = 0;
    esquerda->addWidget(rotulo("Total"), l, 0);
    esquerda->addWidget(lTotal, l++, 1, 1, 2);
    esquerda->addWidget(rotulo("Nro. Vale"), l, 0);
    esquerda->addWidget(edNroVale, l++, 1);
    esquerda->addWidget(rotulo("Valor Vale"), l, 0);
    esquerda->addWidget(edValorVale, l++, 1);
    esquerda->addWidget(rotulo("Ticket"), l, 0);
    esquerda->addWidget(edTicket, l++, 1);
    esquerda->addWidget(rotulo("Dinheiro"), l, 0);
    esquerda->addWidget(edDinheiro, l, 1);
    esquerda->addWidget(btnCalculo, l++, 2);
    esquerda->addWidget(rotulo("Saldo"), l, 0);
    esquerda->addWidget(edSaldo, l++, 1);
    esquerda->addWidget(lRotuloTroco, l, 0);
    esquerda->addWidget(lTroco, l++, 1, 1, 2);
    edChequeBanco = edit("edChequeBanco", 3);
    edChequeAgencia = edit("edChequeAgencia", 5);
    edChequeConta = edit("edChequeConta", 15);
    auto* linhaCheque = new QHBoxLayout;
    linhaCheque->addWidget(rotulo("Cheque Nro"));
    for (QLineEdit* e : {edChequeBanco, edChequeAgencia, edChequeConta})
        linhaCheque->addWidget(e);
    esquerda->addLayout(linhaCheque, l++, 0, 1, 3);
    esquerda->setRowStretch(l, 1);
    // Setting the layout moves the widgets created on the dialog under this panel. It has no
    // member of its own; prepara finds it by its object name.
    auto* pnValores = new QWidget(this);
    pnValores->setObjectName(QStringLiteral("pnValores"));
    pnValores->setLayout(esquerda);
    corpo->addWidget(pnValores, 2);

    auto* direita = new QVBoxLayout;
    corpo->addLayout(direita, 3);
    // The customer block.
    pnCliente = new QGroupBox(QStringLiteral("   Dados do Cliente"), this);
    auto* gc = new QGridLayout(pnCliente);
    edNome = edit("edNome", 30);
    edEndereco = edit("edEndereco", 25);
    edNumero = edit("edNumero", 5);
    edBairro = edit("edBairro", 17);
    edCidade = edit("edCidade", 17);
    edEstado = edit("edEstado", 2);
    edCep = edit("edCep", 8);
    edCgc = edit("edCgc", 18);
    edInscEst = edit("edInscEst", 16);
    edTelefone = edit("edTelefone", 20);
    edObservacao = edit("edObservacao", 40);
    const std::pair<const char*, QLineEdit*> cliente[] = {
        {"Nome", edNome},         {"Endereco", edEndereco}, {"Numero", edNumero},     {"Bairro", edBairro},
        {"Cidade", edCidade},     {"Estado", edEstado},     {"Cep", edCep},           {"CNPJ/CPF", edCgc},
        {"Insc.Estadual", edInscEst}, {"Telefone", edTelefone}, {"Observacao", edObservacao}};
    // Two fields a row, four grid columns. Entry 2 (Numero) lands in row 1, columns 0 and 1; entry
    // 3 (Bairro) in row 1, columns 2 and 3.
    int i = 0;
    for (const auto& [t, e] : cliente) {
        gc->addWidget(rotulo(t), i / 2, (i % 2) * 2);
        gc->addWidget(e, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    direita->addWidget(pnCliente);
    // The instalment panel.
    pnParcelas = new QGroupBox(QStringLiteral("   Forma de Pagamento"), this);
    auto* gp = new QGridLayout(pnParcelas);
    auto combo = [&](const char* nome) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(nome));
        c->installEventFilter(this);
        return c;
    };
    cbForma = combo("cbForma");
    cbPrazo = combo("cbPrazo");
    cbTipo = combo("cbTipo");
    cbBanco = combo("cbBanco");
    lDias = new QLabel(QStringLiteral("/"), this);
    btCheques = new QPushButton(QStringLiteral("Cheques"), this);
    btGravar = new QPushButton(QStringLiteral("Gravar"), this);
    btManual = new QPushButton(QStringLiteral("Manual"), this);
    edEntradaValor = edit("edEntradaValor");
    edEntradaData = edit("edEntradaData", 10);
    edEntradaData->setInputMask(QStringLiteral("99/99/9999;_"));
    gp->addWidget(rotulo("Forma"), 0, 0);
    gp->addWidget(cbForma, 0, 1, 1, 3);
    gp->addWidget(rotulo("Prazo"), 1, 0);
    gp->addWidget(cbPrazo, 1, 1);
    gp->addWidget(lDias, 1, 2, 1, 2);
    gp->addWidget(rotulo("Tipo"), 2, 0);
    gp->addWidget(cbTipo, 2, 1);
    gp->addWidget(rotulo("Banco"), 2, 2);
    gp->addWidget(cbBanco, 2, 3);
    auto* entrada = new QGroupBox(QStringLiteral("   Entrada"), this);
    auto* ge = new QHBoxLayout(entrada);
    ge->addWidget(rotulo("Valor"));
    ge->addWidget(edEntradaValor);
    ge->addWidget(rotulo("Data"));
    ge->addWidget(edEntradaData);
    gp->addWidget(entrada, 3, 0, 1, 4);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {btCheques, btGravar, btManual})
        botoes->addWidget(b);
    gp->addLayout(botoes, 4, 0, 1, 4);
    direita->addWidget(pnParcelas);
    direita->addStretch(1);

    auto* baixo = new QHBoxLayout;
    btnCancelaCupom = new QPushButton(QStringLiteral("F8 - Cancelar"), this);
    btnCancelaCupom->setObjectName(QStringLiteral("btnCancelaCupom"));
    Button2 = new QPushButton(QStringLiteral("F9 - Encerrar"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {btnCancelaCupom, Button2}) {
        b->setMinimumHeight(40);
        // Otherwise QDialog could click one of these on Enter by itself; here eventFilter decides
        // what Enter does.
        b->setAutoDefault(false);
        b->installEventFilter(this);
        baixo->addWidget(b);
    }
    for (QPushButton* b : {btnCalculo, btCheques, btGravar, btManual}) {
        b->setAutoDefault(false);
        b->installEventFilter(this);
    }
    baixo->addStretch(1);
    raiz->addLayout(baixo);
    // The dialog filters its own events too, which catches the function keys when the focus is on
    // no filtered control.
    installEventFilter(this);

    connect(Button2, &QPushButton::clicked, this, &TfoFrenteCaixaFechamento::Button2Click);
    connect(btnCancelaCupom, &QPushButton::clicked, this, &TfoFrenteCaixaFechamento::btnCancelaCupomClick);
    connect(btGravar, &QPushButton::clicked, this, &TfoFrenteCaixaFechamento::btGravarClick);
    connect(btManual, &QPushButton::clicked, this, &TfoFrenteCaixaFechamento::btManualClick);
    // The calculator starts from the amount received so far, and leaving it without a total
    // changes nothing. The boxes are read first, since mostraValores would replace a typed amount
    // with the stored one.
    connect(btnCalculo, &QPushButton::clicked, this, [this] {
        leValores();
        if (auto total = MostraCalculo(logica_->reg.recebido)) {
            logica_->reg.recebido = *total;
            mostraValores();
        }
    });
    connect(btCheques, &QPushButton::clicked, this, [this] {
        MostraInformaCheques(bancoEmpresa(), logica_->dados, logica_->cheques);
    });
    // Leaving the box sends the typed amounts to the logic, recalculates and shows the outcome.
    // While preparando_ is set the signal is ignored, because focus and visibility changes during
    // loading would otherwise run the logic on a half-loaded sale.
    for (QLineEdit* e : {edDinheiro, edSaldo})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            if (preparando_)
                return;
            leValores();
            logica_->RecalculaValoresFechamento();
            mostraValores();
        });
    // The ticket box has its own rule in the logic, saiTicket, in place of the plain
    // recalculation.
    connect(edTicket, &QLineEdit::editingFinished, this, [this] {
        if (preparando_)
            return;
        leValores();
        logica_->saiTicket();
        mostraValores();
    });
    connect(edEntradaValor, &QLineEdit::editingFinished, this, [this] {
        // With its input mask an empty date box still returns the slashes, "//", so they are
        // removed before testing for emptiness. A date already typed is kept.
        if (valorDigitado(edEntradaValor->text()) != Moeda() && edEntradaData->text().remove(QLatin1Char('/')).trimmed().isEmpty())
            edEntradaData->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    });
    // Shows the days of the chosen term. Index -1, which clearing the list also signals, falls to
    // the bare "/".
    connect(cbPrazo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < prazos_.size())
            lDias->setText(DiasPrazoCupom(LePrazoCupom(bancoEmpresa(), logica_->dados.filial, prazos_.at(i))));
        else
            lDias->setText(QStringLiteral("/"));
    });
    resize(1180, 640);
}

TfoFrenteCaixaFechamento::~TfoFrenteCaixaFechamento() = default;

void TfoFrenteCaixaFechamento::showEvent(QShowEvent* e)
{
    // prepara runs on the show event and not in the constructor because the caller sets the sale's
    // properties between the two.
    QDialog::showEvent(e);
    executaComAviso([this] { prepara(); });
}

// Loads the sale in a fixed order: dados is replaced whole and filled from the properties and the
// database, then FormShow runs on it, and after that the lists, amounts and visibility are taken
// from the logic. Moving a widget step above FormShow would show the state from before it.
void TfoFrenteCaixaFechamento::prepara()
{
    preparando_ = true;
    PagamentoCaixa& p = *logica_;
    Banco& b = bancoEmpresa();
    const Contexto& ctx = contexto();
    p.dados = DadosFechamentoCupom();
    p.dados.filial = ctx.FilialAtual;
    // A property that was not set reads as an invalid QVariant, so the numbers become 0 and
    // ComTroca false.
    p.dados.numNota = property("NumNota").toInt();
    p.dados.cliente = property("Cliente").toInt();
    p.dados.totalNota = Moeda::deDouble(property("TotalNota").toDouble());
    p.comTroca = property("ComTroca").toBool();
    // The sale's entry date: its newest header under the number.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT DT_ENTRADA, Cod_Vend1 FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 1 AND "
                                  "Cod_Clifor = ? ORDER BY DT_ENTRADA DESC"),
                   {p.dados.filial, p.dados.numNota, p.dados.cliente}, [&](const LinhaConsulta& q) {
                       // Rows come newest first, so the first valid date wins and later rows are
                       // passed over; a newest row without a date lets the next one supply it.
                       if (!p.dados.entrada.isValid())
                           p.dados.entrada = q.data(0);
                   });
    if (!p.dados.entrada.isValid())
        p.dados.entrada = QDate::currentDate();
    // The customer block from the client row.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT NOME, CGC, INSC_EST, ENDERECO, COD_CEPEND, BAIRRO, CIDADE, ESTADO, NUMERO, DDDFone1, "
                                  "TELEFONE1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                   {p.dados.filial, p.dados.cliente}, [&](const LinhaConsulta& q) {
                       edNome->setText(q.texto(0).trimmed());
                       edCgc->setText(q.texto(1).trimmed());
                       edInscEst->setText(q.texto(2).trimmed());
                       edEndereco->setText(q.texto(3).trimmed());
                       edCep->setText(q.texto(4).trimmed());
                       edBairro->setText(q.texto(5).trimmed());
                       edCidade->setText(q.texto(6).trimmed());
                       edEstado->setText(q.texto(7).trimmed());
                       // A null house number leaves the box empty.
                       edNumero->setText(q.nulo(8) ? QString() : q.texto(8));
                       // The outer trim removes the joining blank when a part is missing: no area
                       // code and "5551234" give "5551234", not " 5551234".
                       edTelefone->setText((q.texto(9).trimmed() + QLatin1Char(' ') + q.texto(10).trimmed()).trimmed());
                   });
    edObservacao->clear();
    p.FormShow();
    // The dialogs of the receivables.
    DuplicatasCupom& dup = p.duplicatas();
    // These callbacks hold p by reference. It names the object owned by logica_, not a local of
    // prepara, so it stays valid after this method returns.
    dup.parcelasCartao = [&p](const Moeda& v) { return MostraParcelasCartaoCredito(p.dados, v); };
    dup.desdobramentoManual = [&p](const Moeda& restante, const QString& nome) {
        return MostraDuplicatasManuais(bancoEmpresa(), p.dados, restante, nome);
    };
    // Goes through the window's own handler, so a cancel asked for by the receivables also closes
    // the dialog, as F8 does.
    dup.cancelaVenda = [this] { btnCancelaCupomClick(); };
    // Translates the dialog's answer into the type the receivables use; no answer is passed on as
    // nullopt.
    dup.trocaChequePresente = [&p](const Moeda& v) -> std::optional<DuplicatasCupom::ChequesPresente> {
        const auto e = MostraTrocaChequePresente(p.dados, v);
        if (!e)
            return std::nullopt;
        return DuplicatasCupom::ChequesPresente{e->valor, e->marcas};
    };
    dup.baixaEntrada = [](const LinhaDuplicataCupom& l) { return MostraBaixaEntrada(bancoEmpresa(), l, contexto().FatModNf); };
    // Set only when empty, so a function put in through logica() before the window is shown is
    // kept. A refused payment gives nullopt, while a completed one gives the situation text.
    if (!p.pagaTef)
        p.pagaTef = [](const QString& operacao, const Moeda& valor) -> std::optional<QString> {
            QString situacao;
            if (!PagaTEF(operacao, valor, &situacao))
                return std::nullopt;
            return situacao;
        };
    if (!p.visualizaParcelas)
        p.visualizaParcelas = [&p] { MostraVisualizaParcelas(bancoEmpresa(), p.dados); };
    // The lists of the instalment panel.
    auto enche = [&](QComboBox* c, QList<int>& codigos, const QString& sql, const QVariantList& v) {
        c->clear();
        codigos.clear();
        ConsultaLinhas(b, sql, v, [&](const LinhaConsulta& q) {
            codigos << int(q.inteiro(0));
            c->addItem(q.texto(1).trimmed());
        });
        c->setCurrentIndex(-1);
    };
    enche(cbPrazo, prazos_, QStringLiteral("SELECT Vct_Codigo, Descricao FROM Vencto WHERE Filial = ? ORDER BY Vct_Codigo"), {p.dados.filial});
    // A term without a description would be a blank row, so it shows its code instead: code 30
    // appears as "30".
    for (int k = 0; k < prazos_.size(); ++k)
        if (cbPrazo->itemText(k).isEmpty())
            cbPrazo->setItemText(k, QString::number(prazos_.at(k)));
    enche(cbTipo, tipos_, QStringLiteral("SELECT TDoc_Cod, TDOC_NOME FROM TIPOD_CC ORDER BY TDoc_Cod"), {});
    enche(cbBanco, bancos_, QStringLiteral("SELECT Cod_Banco, ABREV FROM Banco WHERE Filial = ? ORDER BY Cod_Banco"), {p.dados.filial});
    // indexOf answers -1 for a code not in the list, which leaves the combo unselected. With terms
    // 1, 7 and 30, code 7 selects row 1 and code 9 selects none.
    cbPrazo->setCurrentIndex(prazos_.indexOf(p.dados.codPrazo));
    cbTipo->setCurrentIndex(tipos_.indexOf(p.dados.tdoc));
    cbForma->clear();
    cbForma->addItems(p.formas);
    // forma is a row of formas, not a database code, so it is used as the index directly.
    cbForma->setCurrentIndex(p.forma);
    edEntradaValor->clear();
    edEntradaData->clear();
    // Cleared by hand because mostraValores writes the ticket box only for a nonzero ticket; an
    // old amount would otherwise stay.
    edTicket->clear();
    mostraValores();
    // Visibility.
    pnParcelas->setVisible(p.painelParcelas || p.layoutCartao);
    pnCliente->setVisible(p.painelCliente);
    btCheques->setVisible(p.botaoCheques);
    cbBanco->setVisible(p.botaoBanco);
    btManual->setVisible(p.botaoManual);
    btGravar->setEnabled(p.gravarHabilitado);
    cbPrazo->setEnabled(p.prazoHabilitado);
    btnCalculo->setVisible(p.botaoCalculo);
    for (QLineEdit* e : {edChequeBanco, edChequeAgencia, edChequeConta})
        e->setVisible(p.linhaCheque);
    // Has to follow the flags above, since it hides controls that those flags may just have shown.
    if (p.layoutCartao) {
        // The card layout: the amount and the payment list alone.
        findChild<QWidget*>(QStringLiteral("pnValores"))->setVisible(true);
        for (QWidget* w : {static_cast<QWidget*>(cbPrazo), static_cast<QWidget*>(cbTipo), static_cast<QWidget*>(cbBanco),
                           static_cast<QWidget*>(btGravar), static_cast<QWidget*>(btManual), static_cast<QWidget*>(btCheques)})
            w->setVisible(false);
    }
    // From here on, leaving a box recalculates again.
    preparando_ = false;
    if (p.focoInicial == QLatin1String("Ticket"))
        edTicket->setFocus();
    else if (p.focoInicial == QLatin1String("Forma"))
        cbForma->setFocus();
    else
        edDinheiro->setFocus();
    // The amount is selected so that the first digit typed replaces it.
    if (edDinheiro->hasFocus())
        edDinheiro->selectAll();
    // The cancel is put off because the window is still being shown; btnCancelaCupomClick does
    // nothing on a window that is not visible.
    if (p.cancelaSozinha)
        agenda()(PagamentoCaixa::MeioSegundo, this, [this] { btnCancelaCupomClick(); });
}

// Writes the logic's amounts into the boxes. setText does not emit editingFinished, so the
// handlers of that signal can call this without a loop. An empty rotuloTroco means there is no
// change to show: the label reads "Troco" and the amount stays blank.
void TfoFrenteCaixaFechamento::mostraValores()
{
    const PagamentoCaixa& p = *logica_;
    lTotal->setText(valorMostrado(p.ValorAPagar));
    edValorVale->setText(valorMostrado(p.reg.vale));
    edDinheiro->setText(valorMostrado(p.reg.dinheiro));
    edSaldo->setText(valorMostrado(p.reg.saldo));
    if (p.reg.ticket != Moeda())
        edTicket->setText(valorMostrado(p.reg.ticket));
    lRotuloTroco->setText(p.rotuloTroco.isEmpty() ? QStringLiteral("Troco") : p.rotuloTroco);
    lTroco->setText(p.rotuloTroco.isEmpty() ? QString() : valorMostrado(p.reg.troco));
}

// Takes over just the two typed amounts; the voucher, the balance and the change remain the
// logic's own.
void TfoFrenteCaixaFechamento::leValores()
{
    PagamentoCaixa& p = *logica_;
    p.reg.dinheiro = valorDigitado(edDinheiro->text());
    p.reg.ticket = valorDigitado(edTicket->text());
}

// Turns the panel's choices into what the logic works with. Rows become codes through the parallel
// lists, and no selection becomes 0: with terms 1, 7 and 30, row 2 gives 30 and row -1 gives 0.
void TfoFrenteCaixaFechamento::leEscolhas()
{
    PagamentoCaixa& p = *logica_;
    p.forma = cbForma->currentIndex();
    const int iPrazo = cbPrazo->currentIndex();
    p.dados.codPrazo = iPrazo >= 0 && iPrazo < prazos_.size() ? prazos_.at(iPrazo) : 0;
    const int iTipo = cbTipo->currentIndex();
    p.dados.tdoc = iTipo >= 0 && iTipo < tipos_.size() ? tipos_.at(iTipo) : 0;
    const int iBanco = cbBanco->currentIndex();
    p.dados.banco = iBanco >= 0 && iBanco < bancos_.size() ? bancos_.at(iBanco) : 0;
    p.dados.valorEntrada = valorDigitado(edEntradaValor->text());
    // An empty or incomplete date becomes an invalid QDate.
    p.dados.dataEntrada = QDate::fromString(edEntradaData->text(), QStringLiteral("dd/MM/yyyy"));
    p.dados.observacao = edObservacao->text().trimmed();
    p.dados.nomeConsumidor = edNome->text().trimmed();
    // The block is rebuilt whole under fixed keys that differ from the captions on screen, such as
    // "Cgc" for "CNPJ/CPF"; readers look the fields up by these keys.
    p.clienteBloco = {{QStringLiteral("Nome"), edNome->text()},         {QStringLiteral("Endereco"), edEndereco->text()},
                      {QStringLiteral("Bairro"), edBairro->text()},     {QStringLiteral("Cgc"), edCgc->text()},
                      {QStringLiteral("Observacao"), edObservacao->text()}, {QStringLiteral("Insc_Est"), edInscEst->text()},
                      {QStringLiteral("Estado"), edEstado->text()},     {QStringLiteral("Telefone"), edTelefone->text()},
                      {QStringLiteral("Cidade"), edCidade->text()},     {QStringLiteral("Numero"), edNumero->text()},
                      {QStringLiteral("Cep"), edCep->text()}};
}

// Acts on the logic's answer. Ok and Cancela end the dialog through done; with another answer the
// window stays open, and the focus moves to the payment form only if the logic names it.
void TfoFrenteCaixaFechamento::fim(PagamentoCaixa::Fim f)
{
    if (f == PagamentoCaixa::Fim::Ok)
        accept();
    else if (f == PagamentoCaixa::Fim::Cancela)
        reject();
    else if (logica_->focoInicial == QLatin1String("Forma"))
        cbForma->setFocus();
}

void TfoFrenteCaixaFechamento::Button2Click()
{
    leValores();
    leEscolhas();
    // Starts as Fica so that an error raised before the logic answers leaves the window open for
    // another try.
    PagamentoCaixa::Fim f = PagamentoCaixa::Fim::Fica;
    executaComAviso([&] { f = logica_->Button2Click(); });
    mostraValores();
    fim(f);
}

void TfoFrenteCaixaFechamento::btnCancelaCupomClick()
{
    // The delayed cancel may fire after the window has already been closed; without this test the
    // logic would cancel a second time.
    if (!isVisible())
        return;
    fim(logica_->btnCancelaCupomClick());
}

void TfoFrenteCaixaFechamento::btGravarClick()
{
    leValores();
    leEscolhas();
    executaComAviso([&] {
        // The focus jumps to the closing button only when the logic reports success; otherwise it
        // stays where the operator can correct the entry.
        if (logica_->duplicatas().btGravarClick())
            Button2->setFocus();
    });
    // After recording, the receivables decide whether the instalment panel remains, whichever way
    // the attempt went.
    pnParcelas->setVisible(logica_->duplicatas().painelParcelas);
}

void TfoFrenteCaixaFechamento::btManualClick()
{
    leValores();
    leEscolhas();
    // Switched off before the manual dialog opens. Nothing here switches it on again; prepara sets
    // it from gravarHabilitado on the next showing.
    btGravar->setEnabled(false);
    executaComAviso([&] { logica_->duplicatas().btManualClick(); });
}

// The common end of accept and reject. leEscolhas runs here as well because the cancel path has
// not read the choices. The results are published before QDialog::done, since that call ends the
// dialog and lets its caller go on.
void TfoFrenteCaixaFechamento::done(int r)
{
    logica_->FormClose();
    leEscolhas();
    // What the sale's coupon takes from this closing.
    const PagamentoCaixa& p = *logica_;
    // One shared record, overwritten by a cancelled closing too, so its contents alone do not show
    // that the sale was closed.
    ResultadoFechamentoCaixa& f = UltimoFechamentoCaixa();
    f.clienteBloco = p.clienteBloco;
    f.letraForma = p.LetraFormaPagamento;
    f.posicaoForma = p.forma;
    f.textoForma = p.textoForma();
    f.valorValeDinheiro = p.ValorValeDinheiro;
    f.valorTicketVenda = p.ValorTicketVenda;
    f.valorValeTroco = p.ValorValeTroco;
    f.numeroValeTroco = p.NumeroValeTroco;
    f.valorRecebido = p.ValorRecebidoFechamento;
    // Amounts cross the window's properties as double, the way TotalNota comes in, and are Moeda
    // on the inside.
    setProperty("ValorRecebidoFechamento", logica_->ValorRecebidoFechamento.paraDouble());
    setProperty("LetraFormaPagamento", logica_->LetraFormaPagamento);
    setProperty("FormaPagamento", logica_->textoForma());
    QDialog::done(r);
}

void TfoFrenteCaixaFechamento::closeEvent(QCloseEvent* e)
{
    // Closing the window is the cancel: what was kept is dropped.
    logica_->btnCancelaCupomClick();
    // The logic was called directly, without fim, so the dialog is still open here; the base class
    // ends it through reject and so through done.
    QDialog::closeEvent(e);
}

// The keyboard of the window. Returning true consumes the key, so the focused control does not act
// on it; other keys and events take their normal course.
bool TfoFrenteCaixaFechamento::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const PagamentoCaixa& p = *logica_;
    switch (k->key()) {
    // Qt opens a combo's list on F4; swallowing the key prevents that.
    case Qt::Key_F4:
        return true;
    case Qt::Key_F5:
        // The typed amounts are stored before the voucher dialog works on the same logic object,
        // then recalculated with what it left. While the keys are locked, F5 is consumed without
        // effect.
        if (p.TeclasLiberadas) {
            leValores();
            MostraRecebeValeTicket(bancoEmpresa(), *logica_);
            logica_->RecalculaValoresFechamento();
            mostraValores();
        }
        return true;
    case Qt::Key_F8:
        btnCancelaCupomClick();
        return true;
    case Qt::Key_F9:
        // F9 is held back only when the logic is prepared and has not released the keys.
        if (p.TeclasLiberadas || !p.preparado)
            Button2Click();
        return true;
    // Caught here because QDialog's own Escape would reject the window without telling the logic
    // to cancel.
    case Qt::Key_Escape:
        btnCancelaCupomClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the focused button, which no longer happens by itself with autoDefault
        // off.
        if (qobject_cast<QPushButton*>(alvo)) {
            static_cast<QPushButton*>(alvo)->click();
            return true;
        }
        // Under this FatModNf setting, Enter on the payment form skips the remaining controls and
        // goes to the closing button.
        if (alvo == cbForma && contexto().FatModNf == 150) {
            Button2->setFocus();
            return true;
        }
        // The line edit does not see the consumed Enter, so its signal is emitted by hand and the
        // amounts are taken in before the focus moves. Losing the focus may emit it a second time.
        if (auto* ed = qobject_cast<QLineEdit*>(alvo))
            emit ed->editingFinished();
        // No tab order is set, so Enter follows the order in which the constructor creates the
        // widgets; moving a creation line there changes the operator's path.
        focusNextChild();
        return true;
    default:
        return QDialog::eventFilter(alvo, e);
    }
}

void registraFormularioFechamentoCaixa()
{
    // The window is created without a parent, so no parent deletes it. The registry finds it by
    // the same name the constructor gives as object name.
    formularios().registra(QStringLiteral("TfoFrenteCaixaFechamento"), [] { return new TfoFrenteCaixaFechamento; });
}

} // namespace krav
