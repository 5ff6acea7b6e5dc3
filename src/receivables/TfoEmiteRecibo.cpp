/*
 * Shows a form for a generic receipt and prints it through the logic object it owns. The client
 * code and the amount reach the logic while the user edits, since the name and the formatted
 * amount shown depend on them; the remaining boxes are copied only when printing starts. The
 * search for a client of the current branch is a free function, which the duplicata window uses
 * too.
 */
#include "receivables/TfoEmiteRecibo.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/extenso.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "print/motor_impressao.h"
#include "print/selecao_multipla.h"
#include "receivables/janelas_receber.h"
#include "services/tabelas_servicos.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/cadastro_base.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

// The signals are connected before the opening values are filled in. That does not start a lookup
// or a check, because setText emits neither textEdited nor editingFinished.
TfoEmiteRecibo::TfoEmiteRecibo(Banco& b, QWidget* parent) : QDialog(parent), logica(b)
{
    setObjectName(QStringLiteral("foEmiteRecibo"));
    setWindowTitle(QStringLiteral("Tirvel : Emissão de Recibo Genérico:"));
    // A `largura` of 0 means no limit of our own, which leaves the box at Qt's default length.
    auto caixa = [this](const char* nome, int largura = 0) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        if (largura)
            e->setMaxLength(largura);
        e->installEventFilter(this);
        return e;
    };
    edCodigo = caixa("edCodigo", 6);
    edNome = caixa("edNome");
    // The name is only shown, as it follows from the code. Being read-only and without focus, it
    // is skipped by the Enter and Tab walk.
    edNome->setReadOnly(true);
    edNome->setFocusPolicy(Qt::NoFocus);
    btPesquisa = botaoJanela(QStringLiteral("..."), this);
    btPesquisa->setObjectName(QStringLiteral("btPesquisa"));
    edValor = caixa("edValor");
    edValor->setAlignment(Qt::AlignRight);
    edCheque = caixa("edCheque", 20);
    edBanco = caixa("edBanco", 30);
    edAgencia = caixa("edAgencia", 20);
    edRefPagto1 = caixa("edRefPagto1", 80);
    edRefPagto2 = caixa("edRefPagto2", 80);
    edVias = caixa("edVias", 2);
    edVias->setText(logica.vias);
    edData = caixa("edData", 10);
    // The mask lets in digits only and keeps the slashes in place. It also means that an untouched
    // box does not read as an empty text, which leCaixas has to deal with.
    edData->setInputMask(QStringLiteral("99/99/9999;_"));
    Extenso = new QLabel(QStringLiteral("ZERO REAIS"), this);
    Extenso->setObjectName(QStringLiteral("Extenso"));
    Extenso->hide();
    BotaoImprimir = botaoJanela(QStringLiteral("  Imprimir"), this);
    BotaoFechar = botaoJanela(QStringLiteral("Fechar"), this);
    BotaoAjuda = botaoJanela(QStringLiteral("Ajuda?"), this);
    for (QPushButton* bt : {btPesquisa, BotaoImprimir, BotaoFechar, BotaoAjuda})
        bt->installEventFilter(this);
    BotaoImprimir->setObjectName(QStringLiteral("BotaoImprimir"));
    BotaoFechar->setObjectName(QStringLiteral("BotaoFechar"));
    BotaoAjuda->setObjectName(QStringLiteral("BotaoAjuda"));

    auto* grupo = new QGroupBox(QStringLiteral("Escolha o cliente\\fornecedor :"), this);
    auto* linhaCliente = new QHBoxLayout;
    linhaCliente->addWidget(edCodigo);
    linhaCliente->addWidget(edNome, 1);
    linhaCliente->addWidget(btPesquisa);
    auto* f = new QFormLayout(grupo);
    f->addRow(QStringLiteral("Codigo \\ Nome Cliente-Fornecedor"), linhaCliente);
    f->addRow(QStringLiteral("Valor"), edValor);
    f->addRow(QStringLiteral("Nº Cheque "), edCheque);
    f->addRow(QStringLiteral("Banco"), edBanco);
    f->addRow(QStringLiteral("Agencia"), edAgencia);
    f->addRow(QStringLiteral("Ref. Pagto"), edRefPagto1);
    f->addRow(QString(), edRefPagto2);
    f->addRow(QStringLiteral("Nº Vias"), edVias);
    f->addRow(QStringLiteral("Data"), edData);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BotaoImprimir);
    botoes->addWidget(BotaoFechar);
    botoes->addWidget(BotaoAjuda);
    auto* l = new QVBoxLayout(this);
    l->addWidget(grupo);
    l->addLayout(botoes);

    // Enter walks the boxes; the search button comes after the others.
    QWidget* ordem[] = {edCodigo,  edValor,       edCheque,      edBanco,     edAgencia,  edRefPagto1, edRefPagto2,
                        edVias,    edData,        BotaoImprimir, BotaoFechar, BotaoAjuda, btPesquisa};
    // Each call links a widget to the one before it, so the array must be walked from the front.
    // edNome is left out because it takes no focus.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    // textEdited answers to typing alone. Code that changes edCodigo with setText must call
    // codigoAlterado and mostraCliente itself, as BotaoPesquisaClick does.
    connect(edCodigo, &QLineEdit::textEdited, this, [this](const QString& t) {
        logica.codigoAlterado(t);
        mostraCliente();
    });
    // The amount is read when the box is left or Enter is accepted, not at each key, so a
    // half-typed figure is not refused.
    connect(edValor, &QLineEdit::editingFinished, this, &TfoEmiteRecibo::leValor);
    connect(btPesquisa, &QPushButton::clicked, this, &TfoEmiteRecibo::BotaoPesquisaClick);
    connect(BotaoImprimir, &QPushButton::clicked, this, &TfoEmiteRecibo::BotaoImprimirClick);
    connect(BotaoFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BotaoAjuda, &QPushButton::clicked, this, &TfoEmiteRecibo::BotaoAjudaClick);
    ConfiguraPosicaoForm(objectName(), *this);
    // The screen is made anew for each opening: its opening runs here, so a
    // caller's values set after it stand.
    logica.FormShow(QDate::currentDate());
    edData->setText(logica.data);
    edCodigo->setText(logica.codigo);
    mostraCliente();
    mostraValor();
}

void TfoEmiteRecibo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    edCodigo->setFocus();
}

bool TfoEmiteRecibo::eventFilter(QObject* o, QEvent* e)
{
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

// Shows the client the logic currently holds. When it holds none, the name is emptied, so the name
// of an earlier code does not remain beside a new one.
void TfoEmiteRecibo::mostraCliente()
{
    edNome->setText(logica.cliente ? logica.cliente->nome : QString());
}

// Writes the logic's amount back into the box, so the user sees the value that will be used rather
// than the text typed. setText does not emit editingFinished, so this does not lead back into
// leValor.
void TfoEmiteRecibo::mostraValor()
{
    edValor->setText(FormatFloat(QStringLiteral("###,###,##0.00"), logica.valor));
    Extenso->setText(TValorPorExtenso::porExtenso(logica.valor.paraDouble()));
}

// An empty box counts as Moeda(). Text that cannot be read or a negative amount is refused, and
// logica.valor keeps its last good value: with 150 stored, typing -5 brings the message and then
// 150 again.
void TfoEmiteRecibo::leValor()
{
    const QString t = edValor->text().trimmed();
    const std::optional<Moeda> v = t.isEmpty() ? std::optional<Moeda>(Moeda()) : LeMoeda(t);
    // The message quotes the box, so it must come before mostraValor replaces that text.
    if (!v || *v < Moeda())
        dialogos().mostra(QStringLiteral("Valor inválido: \"%1\".").arg(edValor->text()));
    else
        logica.valor = *v;
    mostraValor();
}

// The amount and the client code are not read here, as the logic already received them during
// editing.
void TfoEmiteRecibo::leCaixas()
{
    logica.cheque = edCheque->text();
    logica.banco = edBanco->text();
    logica.agencia = edAgencia->text();
    logica.referencia1 = edRefPagto1->text();
    logica.referencia2 = edRefPagto2->text();
    logica.vias = edVias->text();
    const QString d = edData->text();
    // A text made only of blanks and slashes counts as no date. An untouched box reads as two
    // slashes, 2 of 2 characters, and becomes empty; a full date has 2 slashes in 10 characters
    // and is kept. A half-filled one is also passed on as it stands.
    logica.data = d.count(QLatin1Char('_')) + d.count(QLatin1Char('/')) + d.count(QLatin1Char(' ')) == d.size()
                      ? QString()
                      : d;
}

// The logic's return value decides on closing: false leaves the window open for another attempt,
// as does an exception after its message.
void TfoEmiteRecibo::BotaoImprimirClick()
{
    leCaixas();
    try {
        if (logica.BotaoImprimirClick(motorImpressao()))
            accept();
    } catch (const std::exception& e) {
        dialogos().erro(mensagemErro(e));
    }
}

// Limits the search to the current branch and tells whether something was picked. The chosen code
// is not returned; callers read it from `alvo`.
bool pesquisaClienteFilial(Banco& b, QLineEdit* alvo)
{
    PedidoSelecaoMultipla p = pedidoCodigoDescricao(b, QStringLiteral("Clifor"), QStringLiteral("Cod_Clifor"),
                                                    QStringLiteral("NOME"));
    p.wherePart = QStringLiteral(" Where Filial = :Fil");
    p.parametros.insert(QStringLiteral("Fil"), contexto().FilialAtual);
    return PesquisaSelecaoMultipla(&b, p, alvo).has_value();
}

void TfoEmiteRecibo::BotaoPesquisaClick()
{
    // The search changes the box by code, which textEdited does not report, so the logic is told
    // of the new code here before the name is shown.
    if (pesquisaClienteFilial(bancoEmpresa(), edCodigo)) {
        logica.codigoAlterado(edCodigo->text());
        mostraCliente();
    }
}

void TfoEmiteRecibo::BotaoAjudaClick()
{
    abreEndereco(enderecoAjuda(QStringLiteral("Financeiro"), objectName()));
}

} // namespace krav
