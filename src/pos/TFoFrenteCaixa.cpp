/*
 * Runs the item entry dialog of the point of sale. Keys reach `eventFilter` first; Enter copies
 * the boxes into the current item and hands it to `logica_`, which calls back through `foca`,
 * `mostraItem` and `mostraFechamento`. The constructor connects the logic to the printer, card,
 * gift-cheque and controlled-product steps through callbacks, and `showEvent` opens the item table
 * and starts the first item. F9 closes the sale, while leaving by Esc is refused as long as the
 * sale has items.
 */
#include "pos/TFoFrenteCaixa.h"
#include "pos/faturamento_os_caixa.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "invoicing/cupom/cupom_nota.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/TfoPagaTEF.h"
#include "pos/cupom_remoto_caixa.h"
#include "pos/cheque_presente.h"
#include "pos/receita_controlada.h"
#include "pos/cancelamento_caixa.h"
#include "pos/fechamento_cupom_ecf.h"
#include "data/sessao.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

// Tries the Brazilian notation first, so "1.234,56" is 1234.56 and "1.234" is 1234. Text it
// rejects, such as "12.5", is read again with a decimal point. Empty or unreadable text counts as
// 0 and raises no message.
double numeroDigitado(const QString& texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    double v = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t, &ok);
    if (!ok)
        v = t.toDouble(&ok);
    return ok ? v : 0;
}

// Writes the notation that `numeroDigitado` tries first, so a value shown in a box can be read
// back: 1234.5 with two places is "1.234,50".
QString numeroMostrado(double v, int casas)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', casas);
}

} // namespace

// `estado` is kept by reference and also captured by a callback below, so it has to outlive the
// dialog.
TFoFrenteCaixa::TFoFrenteCaixa(EstadoVendaCaixa& estado, int numero, int cliente, QWidget* parent)
    : QDialog(parent), estado_(estado), numero_(numero), cliente_(cliente)
{
    setObjectName(QStringLiteral("TFoFrenteCaixa"));
    setWindowTitle(QStringLiteral("Produtos"));
    auto* raiz = new QVBoxLayout(this);
    lCabecalho = new QLabel(QStringLiteral("FRENTE DE CAIXA - Itens    Venda Nº %1").arg(numero), this);
    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 5);
    grande.setBold(true);
    lCabecalho->setFont(grande);
    raiz->addWidget(lCabecalho);

    auto* campos = new QGridLayout;
    // The object name is more than a label: `foca` finds the box by it and `campoComFoco` reports
    // it to the logic.
    auto edit = [&](const char* nome, const char* rotulo, int coluna) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFont(grande);
        campos->addWidget(new QLabel(QString::fromUtf8(rotulo), this), 0, coluna);
        campos->addWidget(e, 1, coluna);
        return e;
    };
    edReferencia = edit("edReferencia", "Código / Referência", 0);
    edQuantidade = edit("edQuantidade", "Quantidade", 1);
    edPreco = edit("edPreco", "Preço", 2);
    edDesconto = edit("edDesconto", "Desconto", 3);
    edReferencia->setMaxLength(20);
    campos->setColumnStretch(0, 3);
    raiz->addLayout(campos);

    DBGrid1 = new GradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid, like the buttons below, takes no focus from Tab or the mouse, so the typing stays
    // in the four boxes.
    DBGrid1->setFocusPolicy(Qt::NoFocus);
    DBGrid1->setCampos({QStringLiteral("Num_Item"), QStringLiteral("Cod_Reduz"), QStringLiteral("Descr_Prod"),
                        QStringLiteral("Quantidade"), QStringLiteral("Preco_Unit"), QStringLiteral("VLR_DESCIT"),
                        QStringLiteral("Cod_Deposi")});
    raiz->addWidget(DBGrid1, 1);

    auto* baixo = new QHBoxLayout;
    btnFinalizar = new QPushButton(QStringLiteral("F9 - Finalizar"), this);
    btnFinalizar->setObjectName(QStringLiteral("btnFinalizar"));
    btnSair = new QPushButton(QStringLiteral("Esc - Voltar"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    for (QPushButton* b : {btnFinalizar, btnSair}) {
        b->setMinimumHeight(36);
        b->setFocusPolicy(Qt::NoFocus);
    }
    baixo->addWidget(btnFinalizar);
    baixo->addWidget(btnSair);
    baixo->addStretch(1);
    baixo->addWidget(new QLabel(QStringLiteral("Total Geral"), this));
    DBEdit4 = new QLabel(this);
    DBEdit4->setObjectName(QStringLiteral("DBEdit4"));
    DBEdit4->setFont(grande);
    DBEdit4->setMinimumWidth(180);
    DBEdit4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    baixo->addWidget(DBEdit4);
    raiz->addLayout(baixo);

    connect(btnFinalizar, &QPushButton::clicked, this, [this] { finaliza(); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    BtnCancelarItem = new QPushButton(QStringLiteral("F8 - Cancelar Item"), this);
    BtnCancelarItem->setObjectName(QStringLiteral("BtnCancelarItem"));
    BtnCancelarItem->setMinimumHeight(36);
    BtnCancelarItem->setFocusPolicy(Qt::NoFocus);
    // Inserted at position 1, as is the F7 button after it, which pushes this one to the right.
    // The final order is F9, F7, F8, Esc.
    baixo->insertWidget(1, BtnCancelarItem);
    connect(BtnCancelarItem, &QPushButton::clicked, this, [this] { cancelaItem(); });
    btnFaturaOS = new QPushButton(QStringLiteral("F7 - OS"), this);
    btnFaturaOS->setObjectName(QStringLiteral("btnFaturaOS"));
    btnFaturaOS->setMinimumHeight(36);
    btnFaturaOS->setFocusPolicy(Qt::NoFocus);
    baixo->insertWidget(1, btnFaturaOS);
    connect(btnFaturaOS, &QPushButton::clicked, this, [this] { btnFaturaOSClick(); });
    // The boxes are filtered as well as the dialog, because a key goes first to the widget that
    // has the focus.
    for (QLineEdit* e : {edReferencia, edQuantidade, edPreco, edDesconto})
        e->installEventFilter(this);
    installEventFilter(this);

    // Created after the widgets, since the logic receives this dialog as its screen and may call
    // it back.
    logica_ = std::make_unique<ItensFrenteCaixa>(*this, estado, numero, cliente);
    // The coupon closed on the station's printer with the sale's figures and
    // what the closing screen chose; the card receipt due is printed where
    // the model's sequence has it, its outcome written to the header.
    logica_->fechaCupom = [numero, cliente, &estado] {
        // The figures are read from the database at the moment of closing, and the closing
        // screen's choices are applied over them.
        FechamentoCaixa f = LeFechamentoCaixa(bancoEmpresa(), numero, cliente, estado);
        AplicaFechamentoCaixa(f, UltimoFechamentoCaixa());
        f.comprovanteTef = [numero, cliente] {
            QString situacao;
            PagaTEF(QStringLiteral("REL"), Moeda(), &situacao);
            // The condition on 'REL' limits the update to a header still waiting for its receipt;
            // one with another status is not overwritten.
            bancoEmpresa().executa(QStringLiteral("UPDATE Notas SET StatusCUP = ? WHERE Filial = ? AND Num_Nota = ? AND "
                                                  "Cod_Clifor = ? AND StatusCUP = 'REL'"),
                                   {situacao, contexto().FilialAtual, numero, cliente});
            return situacao;
        };
        const bool fechado = FechaCupomCaixa(contexto().ModeloEcf, bibliotecasEcf(), f);
        // Run only after a successful close; a failure returns false with the coupon still
        // regarded as open.
        if (fechado)
            CupomEncerrado();
        return fechado;
    };
    logica_->compraChequePresente = [this](const Moeda& valor) {
        // The sale is asked for when the callback runs and not when it is set up, so it carries
        // the current entry date and number.
        const VendaCaixa v = logica_->venda();
        return MostraCompraChequePresente(bancoEmpresa(), valor, v.entrada, v.numNota);
    };
    logica_->dadosControlado = [this](int numItem) {
        const VendaCaixa v = logica_->venda();
        MostraRecebeDadosSngpc(bancoEmpresa(), {v.filial, v.numNota, v.tipoNota, v.codClifor, v.entrada, numItem});
    };
    logica_->imprimeTef = [] {
        QString situacao;
        PagaTEF(QStringLiteral("REL"), Moeda(), &situacao);
        return situacao;
    };
    logica_->cupomRemoto = [numero, cliente](const QDate& entrada) {
        EntregaCupomRemotoCaixa(bancoEmpresa(), numero, cliente, entrada);
    };
    logica_->cancelaVenda = [this] { CancelaVendaCaixa(logica_->venda()); };
    montaComandos();
    resize(1000, 600);
}

void TFoFrenteCaixa::cancelaItem()
{
    // `finaliza` disables this button while it works; it is enabled again here before the
    // cancellation starts.
    btnFinalizar->setEnabled(true);
    executaComAviso([this] { BtnCancelarItemClick(*logica_, *this); });
}

void TFoFrenteCaixa::btnFaturaOSClick()
{
    // Lives only for this call, so the references to the logic and to the dialog cannot outlast
    // them.
    FaturamentoOSCaixa os(*logica_, *this, cliente_);
    os.escolheOrdem = [this](int cliente) { return EscolheOrdemServicoCaixa(cliente, this); };
    executaComAviso([&] { os.btnFaturaOSClick(); });
}

// Members are destroyed before the child widgets, so the grid would otherwise still point at
// `itens_` after that table is gone.
TFoFrenteCaixa::~TFoFrenteCaixa() { DBGrid1->setDataSource(nullptr); }

// Esc and the "Voltar" button both arrive here. The items are counted in the database and not in
// the grid.
void TFoFrenteCaixa::reject()
{
    int itens = 0;
    executaComAviso([&] {
        itens = bancoEmpresa()
                    .escalar(QStringLiteral("SELECT COUNT(*) FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Cod_Clifor = ? AND "
                                            "Tipo_Nota = ?"),
                             {contexto().FilialAtual, numero_, cliente_, logica_->venda().tipoNota})
                    .toInt();
    });
    if (itens > 0) {
        dialogos().mostra(QStringLiteral("A venda tem itens: finalize com F9 ou cancele os itens com F8 antes de voltar."));
        edReferencia->setFocus();
        return;
    }
    QDialog::reject();
}

void TFoFrenteCaixa::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The show event can come more than once; an open table means that the sale has already been
    // started.
    if (itens_.Active())
        return;
    logica_->pedeQuantidadeZerada = false;
    executaComAviso([this] {
        itens_.setBanco(&bancoEmpresa());
        // The filter is set before opening, so the table starts with this sale's rows only.
        itens_.SetFilter(QStringLiteral("Filial = ? AND Num_Nota = ? AND Cod_Clifor = ?"),
                         {contexto().FilialAtual, numero_, cliente_});
        itens_.SetFiltered(true);
        itens_.Open();
        DBGrid1->setDataSource(&itens_);
        // Comes last because starting an item may refresh the screen, which needs the table open
        // and the grid connected.
        logica_->NovoItemVenda();
    });
    edReferencia->setFocus();
}

QString TFoFrenteCaixa::campoComFoco()
{
    // Asks the dialog and not the application, so the answer holds even while another window is
    // active. Without a focused widget the name is empty.
    QWidget* w = focusWidget();
    return w ? w->objectName() : QString();
}

void TFoFrenteCaixa::foca(const QString& campo)
{
    // Boxes are looked up before buttons, and a name that matches neither does nothing. Selecting
    // the text lets the next typing replace the old value.
    if (auto* w = findChild<QLineEdit*>(campo)) {
        w->setFocus();
        w->selectAll();
    } else if (auto* b = findChild<QPushButton*>(campo)) {
        b->setFocus();
    }
}

void TFoFrenteCaixa::mostraItem(const ItemVendaCaixa& item, const Moeda& totalGeral)
{
    edReferencia->setText(item.referencia);
    edQuantidade->setText(numeroMostrado(item.quantidade, 3));
    // A price or discount of 0 leaves its box blank, which `numeroDigitado` reads back as 0.
    edPreco->setText(item.preco ? numeroMostrado(item.preco, 2) : QString());
    edDesconto->setText(item.desconto ? numeroMostrado(item.desconto, 2) : QString());
    DBEdit4->setText(numeroMostrado(totalGeral.paraDouble(), 2));
    if (itens_.Active()) {
        // The table does not see rows written by the logic until it is read again; going to the
        // last row keeps the newest item in view.
        itens_.Refresh();
        itens_.Last();
    }
}

void TFoFrenteCaixa::leCampos()
{
    // A reference, so the assignments change the logic's own current item.
    ItemVendaCaixa& i = logica_->item();
    i.referencia = edReferencia->text().trimmed();
    i.quantidade = numeroDigitado(edQuantidade->text());
    i.preco = numeroDigitado(edPreco->text());
    i.desconto = numeroDigitado(edDesconto->text());
}

void TFoFrenteCaixa::enter()
{
    // The boxes must be copied first, because the logic works on its item and not on the widgets.
    leCampos();
    executaComAviso([this] { logica_->FormKeyPress(); });
}

void TFoFrenteCaixa::finaliza()
{
    // Disabled while the closing runs, so a second click cannot start it again. F9 calls the
    // method directly and does not depend on the button.
    btnFinalizar->setEnabled(false);
    // Starts as stopped, so if the call fails before returning an outcome the dialog stays open.
    FimVenda fim = FimVenda::Parada;
    executaComAviso([&] { fim = logica_->btnFinalizarClick(); });
    btnFinalizar->setEnabled(true);
    if (fim == FimVenda::Finalizada) {
        // These models ask once more; Yes closes at once as a cancel, which
        // the client screen takes as it takes an OK.
        const QString m = contexto().ModeloEcf.trimmed().toUpper();
        if ((m == QLatin1String("EPSON") || m == QLatin1String("SWEDA")) &&
            dialogos().confirma(QStringLiteral("Deseja confirmar ?")) == Botao::Sim) {
            // Calls the base class on purpose: the sale still has its items, so this class's own
            // `reject` would refuse to close.
            QDialog::reject();
            return;
        }
    }
    if (fim != FimVenda::Parada)
        accept();
}

bool TFoFrenteCaixa::mostraFechamento(const Moeda& totalNota)
{
    // The closing and payment screen plugs in by its form name; until then
    // the operator confirms the total.
    if (formularios().registrado(QStringLiteral("TfoFrenteCaixaFechamento"))) {
        // Owned here, so the closing screen is destroyed on every way out, after its result has
        // been taken.
        std::unique_ptr<QObject> tela(formularios().cria(QStringLiteral("TfoFrenteCaixaFechamento")));
        auto* d = qobject_cast<QDialog*>(tela.get());
        if (d) {
            // The values go in as properties by name because only `QDialog` is known here; they
            // must be set before `exec` shows the screen.
            d->setProperty("TotalNota", totalNota.paraDouble());
            d->setProperty("NumNota", numero_);
            d->setProperty("Cliente", cliente_);
            d->setProperty("ComTroca", estado_.ComTroca);
            return d->exec() == QDialog::Accepted;
        }
    }
    // Also reached when the registered form turns out not to be a dialog.
    return dialogos().confirma(QStringLiteral("Total da venda: %1\rConfirma o fechamento?").arg(numeroMostrado(totalNota.paraDouble(), 2))) ==
           Botao::Sim;
}

// Order matters: the command keys get the first chance, then the fixed ones. Returning true ends
// the key there; otherwise an Enter ignored by a box would travel on to the dialog and be handled
// a second time.
bool TFoFrenteCaixa::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && comandoTecla(alvo, static_cast<QKeyEvent*>(e)))
        return true;
    // The event is not consumed, so the box still completes its own loss of focus.
    if (alvo == edDesconto && e->type() == QEvent::FocusOut)
        saiDesconto();
    if (e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            enter();
            return true;
        }
        if (tecla == Qt::Key_F9) {
            finaliza();
            return true;
        }
        if (tecla == Qt::Key_F8) {
            cancelaItem();
            return true;
        }
        if (tecla == Qt::Key_F7) {
            btnFaturaOSClick();
            return true;
        }
    }
    // Esc is not among the fixed keys, so unless a command took it, the dialog's default handling
    // turns it into `reject`.
    return QDialog::eventFilter(alvo, e);
}

} // namespace krav
