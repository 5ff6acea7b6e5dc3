/*
 * Builds the small windows used around a new order. The client dialog works straight on the shared
 * TClifor table: its constructor filters and opens it, the order and search boxes reposition it,
 * and the record under the grid is the answer. EscolheClientePedido runs that dialog, reads number
 * and client, and then gives the table back without index name or filter. The seller dialog fills
 * two combos and passes the pair on when confirmed. The consumer dialog holds plain text boxes
 * that are copied into TDadosCon on OK, so prepara has to run before it is shown. The progress
 * window is one shared instance, reached through faturando().
 */
#include "orders/TfoIncluirPedido.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/digitos.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "data/modulos/dm_movped.h"
#include "orders/inclusao_pedido.h"
#include "registries/pesquisas_clifor.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/senhas.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace krav {

namespace {

// Qt makes a push button inside a QDialog auto-default, so Enter elsewhere in the dialog could
// press it; that is switched off here, and the few buttons that want it turn it on again.
QPushButton* botao(const QString& texto, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setAutoDefault(false);
    return b;
}

// A position in this list is the index of ComboBox1 and also the position of the matching entry in
// kIndices, so the two lists must keep the same length and order. edProcuraChange compares these
// texts literally.
const QStringList kOrdens = {QStringLiteral("Codigo"), QStringLiteral("Nome"), QStringLiteral("Fantasia"),
                             QStringLiteral("CGC"), QStringLiteral("Fone")};
// "Codigo" and "Fone" have an empty name, which stands for the primary index; a phone search is
// turned into a client code first and then looked up there.
const QStringList kIndices = {QString(), QStringLiteral("Nome do Cliente/Fornecedo"), QStringLiteral("Fantasia/Cidade"),
                              QStringLiteral("Tipo/Cgc"), QString()};

/// Enter, which moves on as Tab does.
bool ehEnter(QEvent* e)
{
    // The type is tested before the cast below, because the event is a QKeyEvent only for key
    // events.
    if (e->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

} // namespace

// ---- "Inclusão de Pedido" ---------------------------------------------------------------------

TfoIncluirPedido::TfoIncluirPedido(TDMMovPed& dm, int numero, const QString& titulo, QWidget* pai)
    : QDialog(pai), logica(dm.TPdcps.banco()), dm_(dm)
{
    // The table is prepared and opened before any signal is connected, so setting the boxes to
    // their initial state does not run the search handlers; the constructor calls those itself
    // where it needs them.
    const Contexto& c = contexto();
    const int inst = c.FatModNf;
    setObjectName(QStringLiteral("TfoIncluirPedido"));
    setWindowTitle(titulo);
    auto* grade = new QGridLayout(this);
    grade->addWidget(new QLabel(QStringLiteral("Número"), this), 0, 0);
    meNumPdCp = new QLineEdit(QString::number(numero), this);
    meNumPdCp->setObjectName(QStringLiteral("meNumPdCp"));
    meNumPdCp->setMaxLength(6);
    // Accepts an empty box as well as one to six digits; an emptied box later reads as number 0 in
    // EscolheClientePedido.
    meNumPdCp->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), meNumPdCp));
    grade->addWidget(meNumPdCp, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Pesquisa por"), this), 1, 0);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems(kOrdens);
    grade->addWidget(ComboBox1, 1, 1);
    edProcura = new QLineEdit(this);
    edProcura->setObjectName(QStringLiteral("edProcura"));
    edProcura->setToolTip(QStringLiteral("F5: consulta clientes"));
    grade->addWidget(edProcura, 1, 2);
    BotaoPesquisaCliente = botao(QStringLiteral("..."), this);
    grade->addWidget(BotaoPesquisaCliente, 1, 3);
    DBGrid1 = new GradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setEnterEscolhe(true);
    const std::pair<const char*, const char*> colunas[] = {
        {"Cod_Clifor", "Codigo"}, {"NOME", "Nome"},           {"CIDADE", "Cidade"},   {"ESTADO", "Uf"},
        {"NomeBanco", "Banco"},   {"NomeConc", "C"},          {"LIMITCRED", "Limite Cred."},
        {"FANTASIA", "Fantasia"}, {"CGC", "Cnpj"},            {"ENDERECO", "Endereço"}, {"COD_CEPEND", "Cep"}};
    QStringList campos;
    // Titles carry accents and are decoded as UTF-8, while the field names are plain ASCII. This
    // titulo hides the constructor's parameter of the same name, which has already been used for
    // the window title.
    for (const auto& [campo, titulo] : colunas) {
        campos << QString::fromLatin1(campo);
        DBGrid1->modelo().setTitulo(QString::fromLatin1(campo), QString::fromUtf8(titulo));
    }
    DBGrid1->setCampos(campos);
    grade->addWidget(DBGrid1, 2, 0, 1, 4);
    OBSERVACAO = new QLabel(this);
    Observa2 = new QLabel(this);
    grade->addWidget(OBSERVACAO, 3, 0, 1, 4);
    grade->addWidget(Observa2, 4, 0, 1, 4);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    BotaoOk = botao(QStringLiteral("&OK"), this);
    BotaoCancelar = botao(QStringLiteral("&Cancelar"), this);
    // botao() turned this off; these two get it back. Enter in the boxes and the grid does not
    // reach the dialog's own handling, since eventFilter consumes it.
    for (QPushButton* b : {BotaoOk, BotaoCancelar})
        b->setAutoDefault(true); // Enter presses the button with the focus
    botoes->addWidget(BotaoOk);
    botoes->addWidget(BotaoCancelar);
    grade->addLayout(botoes, 5, 0, 1, 4);
    resize(900, 480);

    // on show, 1 .. 4: the client list, filtered with bound values
    Banco& b = dm.TPdcps.banco();
    // SistemaPedido "1" marks purchase orders; any other value, an empty one included, counts as
    // sales here.
    const bool venda = c.SistemaPedido != QLatin1String("1");
    const bool unico = LeParametroBooleano(b, QString::number(c.FilialAtual), QStringLiteral("VendedorUnicoPorCliente"));
    // The permission is looked up only when the one-seller rule is on, the order is a sale and the
    // login is external; otherwise the && chain stops earlier with false.
    const bool independe = unico && venda && c.LoginExterno
                           && TemPermissaoAtual(QStringLiteral("EmiPedIndependeVendClifor"), false);
    const FiltroClientesPedido f =
        FiltroClientesInclusao(c.FilialAtual, unico, venda, escolhasPedido().VendedorEscolhido, independe);
    Table& cli = dm.TClifor;
    cli.Close();
    // Installations 95 and 181 start on the primary index, the others on the name index. ComboBox1
    // is set further down with the same test (0 or 1), and the two have to agree, because the
    // search builds its key from the combo's text.
    cli.SetIndexName(inst == 95 || inst == 181 ? QString() : kIndices[1]);
    cli.DefineFiltro(f.condicao, f.valores, {}, {});
    cli.Open();
    DBGrid1->setDataSource(&cli);
    // 5
    const int escolhido = escolhasPedido().ClienteEscolhido;
    // Done before the connections below, so it does not trigger ComboBox1Change and a second
    // opening of the table.
    ComboBox1->setCurrentIndex(inst == 95 || inst == 181 ? 0 : 1);
    // 6
    const bool travado = numeroPedidoTravado(inst);
    meNumPdCp->setEnabled(!travado);
    // 8, 9
    if (escolhido != 0) {
        // A client chosen earlier is searched by code. Both handlers are called by hand: nothing
        // is connected yet, and setText would not emit textEdited in any case.
        ComboBox1Change(0);
        edProcura->setText(QString::number(escolhido));
        edProcuraChange(edProcura->text());
    }
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) { ComboBox1Change(i); });
    // textEdited fires for typing but not for setText, so code that fills edProcura calls
    // edProcuraChange itself, as the look-up below does.
    connect(edProcura, &QLineEdit::textEdited, this, [this](const QString& t) { edProcuraChange(t); });
    connect(BotaoOk, &QPushButton::clicked, this, [this] { okClick(); });
    connect(BotaoCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { okClick(); });
    connect(BotaoPesquisaCliente, &QPushButton::clicked, this, [this] {
        // Position 0 is the search by code. If the combo stood elsewhere, changing it reopens the
        // table on the primary index through ComboBox1Change, which also clears the box; that is
        // why the text is set afterwards.
        if (const std::optional<int> codigo = ConsultaClientesPedido(this)) {
            ComboBox1->setCurrentIndex(0);
            edProcura->setText(QString::number(*codigo));
            edProcuraChange(edProcura->text());
        }
    });
    // The decision object knows no widgets; it asks for the focus through these two callbacks.
    logica.focaNumero = [this] { meNumPdCp->setFocus(); };
    logica.focaGrade = [this] { DBGrid1->setFocus(); };
    for (QWidget* w : {static_cast<QWidget*>(meNumPdCp), static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(edProcura),
                       static_cast<QWidget*>(DBGrid1)})
        w->installEventFilter(this);
    // Picks the first control by installation. A locked number box is disabled and cannot take the
    // focus, so the search box gets it instead.
    if (inst == 128 || inst == 5)
        edProcura->setFocus();
    else if (inst == 181)
        BotaoOk->setFocus();
    else if (!travado)
        meNumPdCp->setFocus();
    else
        edProcura->setFocus();
}

// The table belongs to the data module and outlives the dialog, so the grid lets go of it while
// both still exist.
TfoIncluirPedido::~TfoIncluirPedido()
{
    DBGrid1->setDataSource(nullptr);
}

int TfoIncluirPedido::clienteAtual() const
{
    Table& cli = dm_.TClifor;
    // A closed table or a filter without matches gives 0, which callers read as no client.
    return cli.Active() && !cli.IsEmpty() ? int(cli[QStringLiteral("Cod_Clifor")].AsInteger()) : 0;
}

void TfoIncluirPedido::ComboBox1Change(int indice)
{
    // Reached from the combo's signal with the index already set, and from the constructor with
    // the combo possibly elsewhere. The test keeps the two in step without setting an equal index
    // again.
    if (ComboBox1->currentIndex() != indice)
        ComboBox1->setCurrentIndex(indice);
    edProcura->clear();
    Table& cli = dm_.TClifor;
    cli.Close();
    // value() gives an empty name for an index outside the list, such as -1, so the table then
    // opens on its primary index.
    cli.SetIndexName(kIndices.value(indice));
    cli.Open();
}

void TfoIncluirPedido::edProcuraChange(const QString& texto)
{
    // An emptied box leaves the grid and the two remark labels where they were.
    if (texto.isEmpty())
        return;
    Table& cli = dm_.TClifor;
    const int filial = contexto().FilialAtual;
    const QString ordem = ComboBox1->currentText();
    QVariantList chave;
    if (ordem == QLatin1String("Codigo")) {
        // Blanks around the number are dropped, so " 12 " searches 12; "12a" is refused with a
        // message and the grid does not move.
        bool ok = false;
        const int codigo = texto.trimmed().toInt(&ok);
        if (!ok) {
            dialogos().erro(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
            return;
        }
        chave = {codigo};
    } else if (ordem == QLatin1String("Fone")) {
        // The typed digits may stand anywhere in the number: "345" finds a phone holding 1234567.
        // The first match in phone order supplies the client code used as the key; no match leaves
        // the grid alone.
        Banco& b = dm_.TPdcps.banco();
        QSqlQuery q = b.executa(QStringLiteral("SELECT COD_CLIFOR FROM Clifor WHERE UPPER(TELEFONE1) LIKE ? ORDER BY TELEFONE1"),
                                {QStringLiteral("%") + texto.toUpper() + QStringLiteral("%")});
        if (!q.next())
            return;
        chave = {q.value(0).toInt()};
    } else if (ordem == QLatin1String("CGC")) {
        // The index used here starts with Tipo and goes on with Cgc, so the first character typed
        // is the type and up to 20 further ones are the number: "2123" becomes the key "2", "123".
        chave = {texto.left(1), texto.mid(1, 20)};
    } else {
        chave = {texto};
    }
    // An index that begins with the branch needs it as the first key value: code 57 in branch 1 is
    // searched as 1, 57. value(0) is an empty text when there are no index fields, and then
    // nothing is added.
    if (cli.IndexFields().value(0).compare(QLatin1String("Filial"), Qt::CaseInsensitive) == 0)
        chave.prepend(filial);
    cli.FindNearest(chave);
    // Reached after a search that produced a key; the early returns above leave the former remarks
    // in place.
    OBSERVACAO->setText(cli.IsEmpty() ? QString() : cli[QStringLiteral("OBSERVACAO")].AsString());
    Observa2->setText(cli.IsEmpty() ? QString() : cli[QStringLiteral("Observa2")].AsString());
}

void TfoIncluirPedido::okClick()
{
    Table& cli = dm_.TClifor;
    if (!cli.Active() || cli.IsEmpty())
        return;
    // Installed before OkClick so that the rules can ask for a password during the check.
    logica.autorizaSenha = AutorizaSenhaFuncao;
    QString numero = meNumPdCp->text();
    const bool ok = logica.OkClick(cli, numero);
    // OkClick receives the number by reference and may change it, so it is written back whether or
    // not the dialog closes. EscolheClientePedido later reads it from this box.
    meNumPdCp->setText(numero);
    if (ok)
        accept();
}

bool TfoIncluirPedido::eventFilter(QObject* alvo, QEvent* e)
{
    // F5 acts like the "..." button but then moves on to OK. The key is consumed even when the
    // look-up is cancelled.
    if (e->type() == QEvent::KeyPress && alvo == edProcura && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F5) {
        if (const std::optional<int> codigo = ConsultaClientesPedido(this)) {
            ComboBox1->setCurrentIndex(0);
            edProcura->setText(QString::number(*codigo));
            edProcuraChange(edProcura->text());
            BotaoOk->setFocus();
        }
        return true;
    }
    // Has to come before the general Enter rule below, which would only move the focus. Other keys
    // return false so that the grid handles its own navigation.
    if (alvo == DBGrid1 && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            okClick();
            return true;
        }
        return false;
    }
    // Consuming Enter here also keeps the dialog from pressing its default button while a box is
    // being filled.
    if (ehEnter(e)) {
        if (alvo == edProcura)
            DBGrid1->setFocus(); // the client found is chosen on the grid
        else
            focusNextChild();
        return true;
    }
    return QDialog::eventFilter(alvo, e);
}

std::optional<std::pair<int, int>> EscolheClientePedido(TDMMovPed& dm, int numero, const QString& titulo, QWidget* pai)
{
    TfoIncluirPedido d(dm, numero, titulo, pai);
    const bool ok = dialogos().executa(d) == QDialog::Accepted;
    // Both answers are read before the table is closed below, since clienteAtual looks at its
    // current record.
    const int cliente = d.clienteAtual();
    const int escolhido = d.meNumPdCp->text().toInt();
    // the client list back on its primary index, unfiltered
    Table& cli = dm.TClifor;
    cli.Close();
    cli.SetIndexName(QString());
    cli.DefineFiltro(QString(), {}, {}, {});
    // Accepting without a client counts as cancelling. The pair holds the number first and the
    // client second.
    if (!ok || cliente == 0)
        return std::nullopt;
    return std::make_pair(escolhido, cliente);
}

// ---- the seller choice -----------------------------------------------------------------------------

TfoEscolheVendedor::TfoEscolheVendedor(QWidget* pai) : QDialog(pai)
{
    const Contexto& c = contexto();
    setObjectName(QStringLiteral("TfoEscolheVendedor"));
    setWindowTitle(QStringLiteral("Tirvel - Escolher Vendedor e Ciente :"));
    // Forgets the seller of an earlier run, so leaving this dialog unconfirmed does not carry that
    // choice along.
    escolhasPedido().VendedorEscolhido = 0;
    auto* f = new QFormLayout(this);
    DBLookupComboBox1 = new QComboBox(this);
    DblCliente = new QComboBox(this);
    eCodClifor = new QLineEdit(this);
    eCodClifor->setEnabled(false);
    f->addRow(QStringLiteral("Vendedor"), DBLookupComboBox1);
    f->addRow(QStringLiteral("Cliente"), DblCliente);
    f->addRow(QStringLiteral("Código"), eCodClifor);
    auto* botoes = new QHBoxLayout;
    BotaoConfirmar = botao(QStringLiteral("&Confirmar"), this);
    BotaoCancelar = botao(QStringLiteral("C&ancelar"), this);
    botoes->addWidget(BotaoConfirmar);
    botoes->addWidget(BotaoCancelar);
    f->addRow(botoes);
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("Vendedor"));
    // The blank first row carries seller 0 and is the one the client handler falls back to.
    DBLookupComboBox1->addItem(QString(), 0);
    QSqlQuery v = b.executa(QStringLiteral("SELECT Nome_Vende, Cod_Vende FROM Vendedor WHERE Filial = ? ORDER BY Nome_Vende"),
                            {c.FilialAtual});
    while (v.next())
        DBLookupComboBox1->addItem(QStringLiteral("%1 - %2").arg(v.value(0).toString().trimmed()).arg(v.value(1).toInt()),
                                   v.value(1).toInt());
    const bool fantasia = c.FatModNf == 95;
    // Each row carries the client's code and its seller's code, so choosing a client can select
    // the seller without another query.
    DblCliente->addItem(QString(), QVariantList{0, 0});
    // A column name cannot be a bound value, so ORDER BY takes one of two fixed names; the values
    // themselves are bound. Installation 95 lists by Fantasia, the others by Nome.
    QSqlQuery q = b.executa(QStringLiteral("SELECT Cod_Clifor, Cod_Vend1, Nome, Fantasia FROM Clifor WHERE Filial = ? AND "
                                           "Sistema = '0' AND Ativo = ? ORDER BY %1")
                                .arg(fantasia ? QStringLiteral("Fantasia") : QStringLiteral("Nome")),
                            {c.FilialAtual, true});
    while (q.next())
        DblCliente->addItem(q.value(fantasia ? 3 : 2).toString().trimmed(), QVariantList{q.value(0).toInt(), q.value(1).toInt()});
    // In installation 241 the seller cannot be picked by hand, but the client handler below still
    // sets it.
    DBLookupComboBox1->setEnabled(c.FatModNf != 241);
    connect(DblCliente, &QComboBox::activated, this, [this](int i) {
        const QVariantList d = DblCliente->itemData(i).toList();
        eCodClifor->setText(d.value(0).toInt() ? d.value(0).toString() : QString());
        // findData gives -1 for a seller missing from this branch's list; max turns that into 0,
        // the blank row.
        DBLookupComboBox1->setCurrentIndex(std::max(0, DBLookupComboBox1->findData(d.value(1).toInt())));
    });
    connect(BotaoConfirmar, &QPushButton::clicked, this, [this] {
        // An empty code box counts as client 0. A refused pair closes the dialog as rejected
        // instead of keeping it open.
        if (ConfirmaEscolhaVendedor(DBLookupComboBox1->currentData().toInt(), eCodClifor->text().toInt()))
            accept();
        else
            reject();
    });
    connect(BotaoCancelar, &QPushButton::clicked, this, [this] {
        CancelaEscolhaVendedor();
        reject();
    });
}

// Setting the index does not emit activated, so the signal is sent by hand to fill the code and
// the seller as a user's choice would. An unknown code changes nothing; 0 picks the blank row.
void TfoEscolheVendedor::escolheCliente(int codigo)
{
    for (int i = 0; i < DblCliente->count(); ++i)
        if (DblCliente->itemData(i).toList().value(0).toInt() == codigo) {
            DblCliente->setCurrentIndex(i);
            emit DblCliente->activated(i);
            return;
        }
}

// ---- the consumer's data ---------------------------------------------------------------------------

TfoDadosCons::TfoDadosCons(TDMMovPed& dm, QWidget* pai) : QDialog(pai), dm_(dm)
{
    setObjectName(QStringLiteral("TfoDadosCons"));
    setWindowTitle(QStringLiteral("Dados Cadastrais"));
    auto* f = new QFormLayout(this);
    // The first name is both the key in campos and the field written in TDadosCon by okClick, so
    // it must match the table; the second is just the label.
    const std::pair<const char*, const char*> linhas[] = {
        {"Nome", "Nome"},   {"Endereco", "Endereço"}, {"Numero", "Número"}, {"Bairro", "Bairro"}, {"Cep", "CEP"},
        {"Cidade", "Cidade"}, {"Estado", "UF"},      {"Fone", "Fone"},     {"CGC", "CPF"},      {"Insc_Est", "Insc. Est."}};
    for (const auto& [campo, rotulo] : linhas) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(campo));
        e->installEventFilter(this);
        campos.insert(QString::fromLatin1(campo), e);
        f->addRow(QString::fromUtf8(rotulo), e);
    }
    auto* botoes = new QHBoxLayout;
    auto* ok = botao(QStringLiteral("&OK"), this);
    auto* cancela = botao(QStringLiteral("&Cancelar"), this);
    botoes->addWidget(ok);
    botoes->addWidget(cancela);
    f->addRow(botoes);
    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancela, &QPushButton::clicked, this, &TfoDadosCons::reject);
}

// To be called before the dialog is shown: it empties the boxes of an earlier use and prepares the
// row okClick writes to. On false the caller should not open the dialog.
bool TfoDadosCons::prepara()
{
    for (QLineEdit* e : std::as_const(campos))
        e->clear();
    if (!PreparaDadosConsumidor(dm_.TDadosCon, dm_.TPdcps))
        return false;
    campos.value(QStringLiteral("Nome"))->setFocus();
    return true;
}

// A blank CPF is reported but may be left; an invalid one pulls the focus back and returns false.
bool TfoDadosCons::cgcExit()
{
    const QString cpf = campos.value(QStringLiteral("CGC"))->text().trimmed();
    if (cpf.isEmpty()) {
        dialogos().mostra(QStringLiteral("CPF em branco"));
        return true;
    }
    if (!ValidaCpf(cpf, true)) {
        campos.value(QStringLiteral("CGC"))->setFocus();
        return false;
    }
    return true;
}

void TfoDadosCons::okClick()
{
    Table& d = dm_.TDadosCon;
    // The hash has no fixed order, so the fields are assigned in an arbitrary sequence and none
    // may rely on another being set first.
    for (auto it = campos.cbegin(); it != campos.cend(); ++it)
        d[it.key()].SetAsString(it.value()->text().trimmed());
    // When the row is refused the dialog stays open with its texts, the focus on the CPF box.
    if (!GravaDadosConsumidor(d, contexto().FatModNf)) {
        campos.value(QStringLiteral("CGC"))->setFocus();
        return;
    }
    accept();
}

// Cancel, Esc and closing the window come through here. A row still being inserted or edited is
// dropped, so that it does not stay pending in the shared table.
void TfoDadosCons::reject()
{
    Table& d = dm_.TDadosCon;
    if (d.State() == dsInsert || d.State() == dsEdit)
        d.Cancel();
    QDialog::reject();
}

bool TfoDadosCons::eventFilter(QObject* alvo, QEvent* e)
{
    // Tested last, cgcExit runs only when the CPF box loses the focus. Returning false still
    // delivers the event, so the box can finish its own focus handling.
    if (alvo == campos.value(QStringLiteral("CGC")) && e->type() == QEvent::FocusOut && !cgcExit())
        return false;
    if (ehEnter(e)) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(alvo, e);
}

// ---- "Faturando..." --------------------------------------------------------------------------------

TfoFaturando::TfoFaturando() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("TfoFaturando"));
    setWindowTitle(QStringLiteral("Faturando..."));
    setFixedSize(470, 148);
    auto* f = new QFormLayout(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar3 = new QProgressBar(this);
    ProgressBar4 = new QProgressBar(this);
    ProgressBar1->setRange(0, 4);
    // A range of 0 to 0 is Qt's busy indicator; it lasts until passo gives the bar a maximum.
    for (QProgressBar* p : {ProgressBar2, ProgressBar3, ProgressBar4})
        p->setRange(0, 0);
    for (QProgressBar* p : {ProgressBar1, ProgressBar2, ProgressBar3, ProgressBar4})
        p->setValue(0);
    f->addRow(QStringLiteral("Preparando dados"), ProgressBar1);
    f->addRow(QStringLiteral("Verificando Saldos"), ProgressBar2);
    f->addRow(QStringLiteral("Gerando Nota"), ProgressBar3);
    f->addRow(QStringLiteral("Totalizando Nota"), ProgressBar4);
}

// Bars outside 1 to 4 are ignored, and a negative maximum keeps the current range. The events are
// processed so that the bars repaint during long work; clicks get through as well, so a caller has
// to disable what must not be started twice.
void TfoFaturando::passo(int barra, int posicao, int maximo)
{
    QProgressBar* p[] = {ProgressBar1, ProgressBar2, ProgressBar3, ProgressBar4};
    if (barra < 1 || barra > 4)
        return;
    if (maximo >= 0)
        p[barra - 1]->setMaximum(maximo);
    p[barra - 1]->setValue(posicao);
    QApplication::processEvents();
}

void TfoFaturando::showEvent(QShowEvent* e)
{
    // Over the window that started the work (the screen without one): a
    // borderless window is not placed by the window manager.
    const QWidget* sobre = QApplication::activeWindow();
    const QRect area = sobre && sobre != this ? sobre->frameGeometry() : screen()->availableGeometry();
    // Centres by the window's own size: 470 by 148 is moved 235 left and 74 up from the centre of
    // the area.
    move(area.center() - QPoint(width() / 2, height() / 2));
    // each run starts from empty bars, not where the last one stopped
    ProgressBar1->setValue(0);
    for (QProgressBar* p : {ProgressBar2, ProgressBar3, ProgressBar4}) {
        p->setRange(0, 0);
        p->setValue(0);
    }
    QWidget::showEvent(e);
}

// Created on the first call, which therefore needs a running QApplication. It is not deleted here,
// so the reference stays valid between runs.
TfoFaturando& faturando()
{
    static TfoFaturando* f = new TfoFaturando;
    return *f;
}

} // namespace krav
