/*
 * Builds a dialog that gathers the ranges, charges and choices of a run of boletos and starts that
 * run. The constructor creates the boxes, hides what the installation does not offer and applies
 * the defaults last. Gerar reads the boxes into one ExecucaoBoleto, a value of its own, and passes
 * it to ExecutaBoletos with the company database and the print engine. A run that ends without an
 * exception closes the window, and hiding the window restores the defaults, so the boxes have to
 * be read before it closes. Two searches on CLIFOR fill the code boxes.
 */
#include "receivables/TfoEmiteBoleto.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "print/motor_impressao.h"
#include "print/selecao_multipla.h"
#include "receivables/instalacoes_boleto.h"
#include "receivables/janelas_receber.h"
#include "services/tabelas_servicos.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/cadastro_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace krav {

namespace {

// Today moved by `dias` days, as text for the date boxes. leTela reads it back through LeData, so
// the day, month, year order here has to be one LeData accepts.
QString hoje(int dias = 0) { return QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

TfoEmiteBoleto::TfoEmiteBoleto(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("foEmiteBoleto"));
    setWindowTitle(QStringLiteral("Emissão de Boleto Bancario"));
    auto* raiz = new QVBoxLayout(this);
    auto* faixas = new QGroupBox(this);
    auto* g = new QGridLayout(faixas);
    // The box starts as a child of the dialog and moves under a group box when a layout there
    // takes it. The length limit also cuts text set by code, so a caller cannot put more than
    // `tamanho` characters in it.
    auto edit = [&](const char* nome, int tamanho) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(tamanho);
        return e;
    };
    int linha = 0;
    // Adds one from-to row at the current `linha` and steps it, as the counter is captured by
    // reference. Rows added without this helper must step `linha` themselves, or the next row
    // lands on top of them.
    auto par = [&](const char* rotulo, QLineEdit* ini, QLineEdit* fim, QWidget* extra = nullptr) {
        g->addWidget(new QLabel(QString::fromUtf8(rotulo), faixas), linha, 0);
        g->addWidget(ini, linha, 1);
        g->addWidget(new QLabel(QStringLiteral("A"), faixas), linha, 2);
        g->addWidget(fim, linha, 3);
        if (extra)
            g->addWidget(extra, linha, 4);
        ++linha;
    };
    cbOrdem = new QComboBox(this);
    cbOrdem->setObjectName(QStringLiteral("cbOrdem"));
    // leTela casts the chosen index straight to OrdemBoleto, so these names must come in the order
    // of that enum's values.
    cbOrdem->addItems(nomesOrdemBoleto());
    g->addWidget(new QLabel(QStringLiteral("Ordem"), faixas), linha, 0);
    g->addWidget(cbOrdem, linha++, 1, 1, 3);
    meEmissaoIni = edit("meEmissaoIni", 10);
    meEmissaoFim = edit("meEmissaoFim", 10);
    par("Emissão", meEmissaoIni, meEmissaoFim);
    MaskEdit2 = edit("MaskEdit2", 10);
    MaskEdit3 = edit("MaskEdit3", 10);
    par("Vencimento", MaskEdit2, MaskEdit3);
    meCodigoInicial = edit("meCodigoInicial", 6);
    meCodigoFinal = edit("meCodigoFinal", 6);
    BotaoPesquisaCliente = botaoJanela(QStringLiteral("..."), this);
    BotaoPesquisaCliente->setObjectName(QStringLiteral("BotaoPesquisaCliente"));
    // Without a focus policy the button stays out of the Tab path, and clicking it leaves the
    // focus in the box being edited.
    BotaoPesquisaCliente->setFocusPolicy(Qt::NoFocus);
    par("Cliente", meCodigoInicial, meCodigoFinal, BotaoPesquisaCliente);
    meDupliInicial = edit("meDupliInicial", 11);
    meDupliFinal = edit("meDupliFinal", 11);
    par("Duplicata", meDupliInicial, meDupliFinal);
    meDocInicial = edit("meDocInicial", 6);
    meDocFinal = edit("meDocFinal", 6);
    par("Documento", meDocInicial, meDocFinal);
    meBancoIni = edit("meBancoIni", 8);
    meBancoFim = edit("meBancoFim", 8);
    par("Banco", meBancoIni, meBancoFim);
    cbBanco = new QComboBox(this);
    cbBanco->setObjectName(QStringLiteral("cbBanco"));
    // The index becomes an EscolhaBoleto in leTela, so this list is tied to its enum in the same
    // way.
    cbBanco->addItems(nomesEscolhaBoleto());
    g->addWidget(new QLabel(QStringLiteral("Banco"), faixas), linha, 0);
    g->addWidget(cbBanco, linha++, 1, 1, 3);
    cbDestino = new QComboBox(this);
    cbDestino->setObjectName(QStringLiteral("cbDestino"));
    // The position carries the meaning: index 0, 1 or 2 is cast to DestinoBoleto, so reordering
    // these texts changes where the slips go.
    cbDestino->addItems({QStringLiteral("Impressora"), QStringLiteral("PDF, um arquivo"), QStringLiteral("PDF, um por boleto")});
    g->addWidget(new QLabel(QStringLiteral("Boleto gráfico"), faixas), linha, 0);
    g->addWidget(cbDestino, linha++, 1, 1, 3);
    edCodClifor = edit("edCodClifor", 6);
    BotaoPesquisaFornecedor = botaoJanela(QStringLiteral("..."), this);
    BotaoPesquisaFornecedor->setObjectName(QStringLiteral("BotaoPesquisaFornecedor"));
    BotaoPesquisaFornecedor->setFocusPolicy(Qt::NoFocus);
    g->addWidget(new QLabel(QStringLiteral("Fornecedor"), faixas), linha, 0);
    g->addWidget(edCodClifor, linha, 1);
    g->addWidget(BotaoPesquisaFornecedor, linha++, 4);
    raiz->addWidget(faixas);

    auto* valores = new QGroupBox(this);
    auto* gv = new QGridLayout(valores);
    edEncargoMes = edit("edEncargoMes", 12);
    edTaxaBancaria = edit("edTaxaBancaria", 12);
    edDiasProtesto = edit("edDiasProtesto", 3);
    edDesconto = edit("edDesconto", 12);
    gv->addWidget(new QLabel(QStringLiteral("Encargo por Mes"), valores), 0, 0);
    gv->addWidget(edEncargoMes, 0, 1);
    gv->addWidget(new QLabel(QStringLiteral("Taxa Bancaria"), valores), 0, 2);
    gv->addWidget(edTaxaBancaria, 0, 3);
    gv->addWidget(new QLabel(QStringLiteral("Dias Para Protesto"), valores), 1, 0);
    gv->addWidget(edDiasProtesto, 1, 1);
    gv->addWidget(new QLabel(QStringLiteral("Desconto"), valores), 1, 2);
    gv->addWidget(edDesconto, 1, 3);
    raiz->addWidget(valores);
    // Both boxes and their labels sit in one group, so a single setVisible below shows or hides
    // them together.
    gbAcrescimo = new QGroupBox(this);
    gbAcrescimo->setObjectName(QStringLiteral("gbAcrescimo"));
    auto* ga = new QHBoxLayout(gbAcrescimo);
    edAcrescimo = edit("edAcrescimo", 12);
    edAcrescimoAbaixoDe = edit("edAcrescimoAbaixoDe", 12);
    ga->addWidget(new QLabel(QStringLiteral("Acréscimo de R$"), gbAcrescimo));
    ga->addWidget(edAcrescimo);
    ga->addWidget(new QLabel(QStringLiteral("p/ menores que R$"), gbAcrescimo));
    ga->addWidget(edAcrescimoAbaixoDe);
    raiz->addWidget(gbAcrescimo);

    chkAgrupaDplsVctoIgual = new QCheckBox(QStringLiteral("Agrupar dupls. com vencto igual"), this);
    chkAgrupaDplsVctoIgual->setObjectName(QStringLiteral("chkAgrupaDplsVctoIgual"));
    chkEmitirJaEmitido = new QCheckBox(QStringLiteral("Emitir boleto ja emitido"), this);
    chkEmitirJaEmitido->setObjectName(QStringLiteral("chkEmitirJaEmitido"));
    chkImprimirAVista = new QCheckBox(QStringLiteral("Imprimir à vista"), this);
    chkImprimirAVista->setObjectName(QStringLiteral("chkImprimirAVista"));
    for (QCheckBox* c : {chkAgrupaDplsVctoIgual, chkEmitirJaEmitido, chkImprimirAVista})
        raiz->addWidget(c);

    auto* botoes = new QHBoxLayout;
    BotaoGerar = botaoJanela(QStringLiteral("Gerar"), this);
    BotaoGerar->setObjectName(QStringLiteral("BotaoGerar"));
    BotaoFechar = botaoJanela(QStringLiteral("Fechar"), this);
    BotaoFechar->setObjectName(QStringLiteral("BotaoFechar"));
    BotaoAjuda = botaoJanela(QStringLiteral("Ajuda"), this);
    BotaoAjuda->setObjectName(QStringLiteral("BotaoAjuda"));
    for (QPushButton* b : {BotaoGerar, BotaoFechar, BotaoAjuda})
        botoes->addWidget(b);
    raiz->addLayout(botoes);

    connect(BotaoGerar, &QPushButton::clicked, this, &TfoEmiteBoleto::BotaoGerarClick);
    // reject hides the window just as accept does, so leaving without a run restores the defaults
    // too.
    connect(BotaoFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BotaoAjuda, &QPushButton::clicked, this,
            [] { abreEndereco(QUrl(enderecoBaseAjuda().toString() + QStringLiteral("Hlp_foEmiteBoleto.html"))); });
    connect(BotaoPesquisaCliente, &QPushButton::clicked, this, &TfoEmiteBoleto::BotaoPesquisaClienteClick);
    connect(BotaoPesquisaFornecedor, &QPushButton::clicked, this, &TfoEmiteBoleto::BotaoPesquisaFornecedorClick);
    // findChildren goes down through the group boxes but finds only widgets that already exist.
    // The loop has to stay after the last one is created, or that one would miss the Enter
    // handling in eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    const int fat = contexto().FatModNf;
    // Hiding a box does not take it out of the run, since leTela reads it all the same. Hidden
    // surcharge boxes are emptied by aplicaPadroes and so count as Moeda().
    chkImprimirAVista->setVisible(instalacoes::boletoOfereceAVista(fat));
    gbAcrescimo->setVisible(instalacoes::boletoOfereceAcrescimo(fat));
    // Qt selects the first entry when an empty combo box receives items. Going back to -1 lets
    // BotaoGerarClick notice that no bank was chosen. This comes before ConfiguraPosicaoForm,
    // which is handed cbBanco, so that an index set there is not wiped.
    cbBanco->setCurrentIndex(-1);
    ConfiguraPosicaoForm(QStringLiteral("foEmiteBoleto"), *this,
                         {chkAgrupaDplsVctoIgual, chkEmitirJaEmitido, chkImprimirAVista, cbBanco});
    aplicaPadroes();
}

// Runs from the constructor and from hideEvent, so a caller has to fill the boxes while the window
// exists but is not yet shown. The check boxes, cbBanco and cbDestino are left alone and keep
// their state from one showing to the next.
void TfoEmiteBoleto::aplicaPadroes()
{
    const int fat = contexto().FatModNf;
    cbOrdem->setCurrentIndex(int(OrdemBoleto::Emissao));
    meEmissaoIni->setText(hoje());
    meEmissaoFim->setText(hoje());
    MaskEdit2->setText(hoje());
    MaskEdit3->setText(hoje(360));
    meCodigoInicial->clear();
    meCodigoFinal->clear();
    meDupliInicial->clear();
    // Duplicata numbers travel as text, so the open range goes from an empty string to ten z's. In
    // a plain character comparison a number such as 1234 lies between the two.
    meDupliFinal->setText(QStringLiteral("zzzzzzzzzz"));
    meDocInicial->setText(QStringLiteral("0"));
    // The upper limits are the largest figures their boxes can hold: six nines in 6 characters
    // here, eight nines in 8 for the bank.
    meDocFinal->setText(QStringLiteral("999999"));
    meBancoIni->setText(QStringLiteral("0"));
    meBancoFim->setText(QStringLiteral("99999999"));
    edCodClifor->clear();
    for (QLineEdit* e : {edEncargoMes, edTaxaBancaria, edDiasProtesto, edAcrescimo, edAcrescimoAbaixoDe, edDesconto})
        e->clear();
    // Must follow the clearing loop, which would otherwise wipe the 10 and the 5. Other
    // installations keep these boxes empty, which leTela reads as Moeda() and 0 days.
    if (instalacoes::boletoEncargoEProtestoIniciais(fat)) {
        edEncargoMes->setText(QStringLiteral("10"));
        edDiasProtesto->setText(QStringLiteral("5"));
    }
    (instalacoes::boletoFocoNaDuplicata(fat) ? meDupliInicial : meEmissaoIni)->setFocus();
}

// Resets on hiding rather than on showing, because a reset on showing would overwrite what a
// caller had just filled in. ultimoResultado is not touched, so it can still be read after the
// window closes.
void TfoEmiteBoleto::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    aplicaPadroes();
}

bool TfoEmiteBoleto::eventFilter(QObject* o, QEvent* e)
{
    // An open list takes its keys itself: Enter here comes from a closed box.
    return enterAvanca(o, e) || QDialog::eventFilter(o, e);
}

// Reads the boxes in a fixed order and carries on after a bad one with a filler value. The filler
// does no harm, because `ok` is then false and the whole run is dropped at the end.
std::optional<ExecucaoBoleto> TfoEmiteBoleto::leTela()
{
    ExecucaoBoleto x;
    bool ok = true;
    // Only the first bad box is reported: once `ok` is false, later calls return at once. The user
    // gets one message, and the focus stays on the box it speaks of.
    auto recusa = [&](QLineEdit* e, const QString& texto) {
        if (!ok)
            return;
        ok = false;
        dialogos().erro(texto);
        e->setFocus();
        e->selectAll();
    };
    // `vazio` stands in for an empty box, so an empty final client becomes 999999 and an empty
    // initial one 0. Text that LeInteiro cannot read is refused instead.
    auto inteiro = [&](QLineEdit* e, qint64 vazio) -> qint64 {
        const QString t = e->text().trimmed();
        if (t.isEmpty())
            return vazio;
        const std::optional<qint64> v = LeInteiro(t);
        if (!v)
            recusa(e, QStringLiteral("'%1' não é um número válido").arg(t));
        return v.value_or(0);
    };
    // There is no substitute for an empty date as there is for numbers; the empty text goes to
    // LeData like any other.
    auto dataDe = [&](QLineEdit* e) {
        const std::optional<QDate> d = LeData(e->text().trimmed());
        if (!d)
            recusa(e, QStringLiteral("'%1' não é uma data válida").arg(e->text().trimmed()));
        return d.value_or(QDate());
    };
    auto moeda = [&](QLineEdit* e) {
        const QString t = e->text().trimmed();
        if (t.isEmpty())
            return Moeda();
        const std::optional<Moeda> v = LeMoeda(t);
        if (!v)
            recusa(e, QStringLiteral("'%1' não é um valor válido").arg(t));
        return v.value_or(Moeda());
    };
    FaixasBoleto& f = x.faixas;
    const Contexto& c = contexto();
    f.filial = c.FilialAtual;
    f.sistema = c.SistemaDuplicata.isEmpty() ? QStringLiteral("0") : c.SistemaDuplicata;
    // A combo box without a selection has index -1, which max turns into 0, the first order in the
    // list.
    f.ordem = OrdemBoleto(std::max(0, cbOrdem->currentIndex()));
    f.emissaoInicial = dataDe(meEmissaoIni);
    f.emissaoFinal = dataDe(meEmissaoFim);
    f.vencimentoInicial = dataDe(MaskEdit2);
    f.vencimentoFinal = dataDe(MaskEdit3);
    // The cast from qint64 to int cannot overflow, as the box holds at most 6 characters.
    f.clienteInicial = int(inteiro(meCodigoInicial, 0));
    f.clienteFinal = int(inteiro(meCodigoFinal, 999999));
    f.duplicataInicial = meDupliInicial->text();
    f.duplicataFinal = meDupliFinal->text();
    f.documentoInicial = inteiro(meDocInicial, 0);
    f.documentoFinal = inteiro(meDocFinal, 999999);
    f.bancoInicial = inteiro(meBancoIni, 0);
    f.bancoFinal = inteiro(meBancoFim, 99999999);
    f.emitirJaEmitido = chkEmitirJaEmitido->isChecked();
    x.fornecedor = int(inteiro(edCodClifor, 0));
    x.valores.encargoMes = moeda(edEncargoMes);
    x.valores.taxaBancaria = moeda(edTaxaBancaria);
    x.valores.diasProtesto = int(inteiro(edDiasProtesto, 0));
    x.valores.acrescimo = moeda(edAcrescimo);
    x.valores.acrescimoAbaixoDe = moeda(edAcrescimoAbaixoDe);
    x.valores.desconto = moeda(edDesconto);
    // Not raised to 0 like the other two combo boxes. BotaoGerarClick turns index -1 away first,
    // and any other caller of leTela has to do the same.
    x.escolha = EscolhaBoleto(cbBanco->currentIndex());
    x.agrupa = chkAgrupaDplsVctoIgual->isChecked();
    x.imprimirAVista = chkImprimirAVista->isChecked();
    x.destino = DestinoBoleto(std::max(0, cbDestino->currentIndex()));
    x.pastaPdf = caminhos::junta(caminhos::estacao(), QStringLiteral("Boletos"));
    if (!ok)
        return std::nullopt;
    return x;
}

// The bank is checked before anything is read, since leTela does not report a missing one. The
// window stays open with its contents after a missing bank, a refused box or an exception from the
// run.
void TfoEmiteBoleto::BotaoGerarClick()
{
    if (cbBanco->currentIndex() < 0) {
        dialogos().mostra(QStringLiteral("Falta escolher o banco"));
        cbBanco->setFocus();
        return;
    }
    // Empty client limits show as the whole range.
    if (meCodigoInicial->text().trimmed().isEmpty())
        meCodigoInicial->setText(QStringLiteral("0"));
    if (meCodigoFinal->text().trimmed().isEmpty())
        meCodigoFinal->setText(QStringLiteral("999999"));
    const std::optional<ExecucaoBoleto> x = leTela();
    if (!x)
        return;
    try {
        // If ExecutaBoletos throws, the assignment does not happen and ultimoResultado keeps the
        // result of the run before.
        ultimoResultado = ExecutaBoletos(bancoEmpresa(), motorImpressao(), *x);
    } catch (const std::exception& e) {
        dialogos().erro(mensagemErro(e));
        return;
    }
    // Closing triggers hideEvent, which resets the boxes. That is harmless here because `x` was
    // filled earlier and the run is over.
    accept();
}

namespace {

/// The branch's clients by code and name; `maximo` 1 for one pick.
std::optional<QString> pesquisaCliente(QLineEdit* alvo, int maximo)
{
    Banco& b = bancoEmpresa();
    PedidoSelecaoMultipla p = pedidoCodigoDescricao(b, QStringLiteral("CLIFOR"), QStringLiteral("Cod_Clifor"), QStringLiteral("NOME"));
    // The branch goes in as the parameter :Filial instead of being pasted into the SQL, so the
    // name here and the key inserted below must match.
    p.wherePart = QStringLiteral(" Where %1 = :Filial").arg(b.nomeSql(QStringLiteral("Filial")));
    p.parametros.insert(QStringLiteral("Filial"), contexto().FilialAtual);
    // With `maximo` 0 the limit already in the request stays as pedidoCodigoDescricao set it.
    if (maximo > 0)
        p.maximo = maximo;
    const std::optional<QString> r = PesquisaSelecaoMultipla(&b, p, alvo);
    return r ? std::optional<QString>(r->trimmed()) : std::nullopt;
}

} // namespace

// Both limits get the same text, so picking client 125 gives the range 125 to 125. A search
// without a result leaves the two boxes as they were.
void TfoEmiteBoleto::BotaoPesquisaClienteClick()
{
    if (const std::optional<QString> r = pesquisaCliente(meCodigoInicial, 0)) {
        meCodigoInicial->setText(*r);
        meCodigoFinal->setText(*r);
    }
}

// The limit is 1 because leTela reads this box as a single number. Suppliers come from the same
// CLIFOR table as the clients.
void TfoEmiteBoleto::BotaoPesquisaFornecedorClick()
{
    if (const std::optional<QString> r = pesquisaCliente(edCodClifor, 1))
        edCodClifor->setText(*r);
}

// Stores a factory and creates no window yet; each call of the factory makes a new one without a
// parent.
void registraTelaEmiteBoleto()
{
    formularios().registra(QStringLiteral("TfoEmiteBoleto"), [] { return new TfoEmiteBoleto; });
}

} // namespace krav
