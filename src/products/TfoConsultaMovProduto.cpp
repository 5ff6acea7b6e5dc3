/*
 * Runs the product movement query and shows its rows, totals and printed listing in one dialog.
 * The constructor lays out the filter boxes, ties the lookup buttons to them and links the grid to
 * QConsulta. Both "Consultar" and a click on a column title end in consulta(), which passes the
 * texts from filtro() to ConsultaMovProduto and takes from it the SQL, the parameters and the
 * totals. "Listar" stays disabled until such a run succeeds, since it prints the rows then open in
 * QConsulta. The column layout is restored at construction and saved in closeEvent() under the
 * control of salvaColunas_.
 */
#include "products/TfoConsultaMovProduto.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/sessao.h"
#include "print/layouts.h"
#include "print/relatorio_padronizado.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/cadastro_base.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace krav {

namespace {

// An empty mask leaves the box as free text. The parent `dono` owns the box, so nothing here
// deletes it.
QLineEdit* edit(QWidget* dono, const QString& nome, const QString& mascara = QString())
{
    auto* e = new QLineEdit(dono);
    e->setObjectName(nome);
    if (!mascara.isEmpty())
        e->setInputMask(mascara);
    return e;
}

} // namespace

TfoConsultaMovProduto::TfoConsultaMovProduto(QWidget* pai) : QDialog(pai), QConsulta(&bancoEmpresa())
{
    setObjectName(QStringLiteral("TfoConsultaMovProduto"));
    setWindowTitle(QStringLiteral("Tirvel - Consulta Movimentação de Produto :"));
    auto* g = new QGridLayout(this);
    // In a Qt mask each 9 demands a digit, and ";_" makes the underscore the blank character.
    // text() drops the blanks but keeps the separators, so an untouched date box reads "//" and
    // not an empty string.
    eDtInicial = edit(this, QStringLiteral("eDtInicial"), QStringLiteral("99/99/9999;_"));
    eDtFinal = edit(this, QStringLiteral("eDtFinal"), QStringLiteral("99/99/9999;_"));
    eHistoricos = edit(this, QStringLiteral("eHistoricos"));
    eProduto = edit(this, QStringLiteral("eProduto"));
    eCliente = edit(this, QStringLiteral("eCliente"));
    eReferencia = edit(this, QStringLiteral("eReferencia"));
    eReferenciaFornec = edit(this, QStringLiteral("eReferenciaFornec"));
    eMarca = edit(this, QStringLiteral("eMarca"));
    // Digits per level, used for both the mask and the starting zeros: level 3 gets the mask
    // "9999" and starts as "0000".
    const int digitos[5] = {2, 3, 4, 3, 6};
    for (int n = 0; n < 5; ++n) {
        eNivel[size_t(n)] = edit(this, QStringLiteral("eNivel%1").arg(n + 1), QString(digitos[n], QLatin1Char('9')));
        eNivel[size_t(n)]->setText(QString(digitos[n], QLatin1Char('0')));
    }
    const std::pair<const char*, QWidget*> rotulos[] = {
        {"Dt Emissão Inicial", eDtInicial}, {"Dt Emissão Final", eDtFinal}, {"Historicos", eHistoricos},
        {"Produto", eProduto},             {"Cliente", eCliente},         {"Referencia", eReferencia},
        {"Referencia Fornecedor", eReferenciaFornec}, {"Marca", eMarca}};
    // Four label and box pairs go on each grid row. "Cliente" is the fifth, so linha is 4 and it
    // lands on row 1, columns 0 and 1; "Marca" (7) ends that row at columns 6 and 7. The level
    // boxes therefore start on row 2, and a ninth pair would collide with them.
    int linha = 0;
    for (const auto& [texto, w] : rotulos) {
        auto* l = new QLabel(QString::fromUtf8(texto), this);
        l->setBuddy(w);
        g->addWidget(l, linha / 4, (linha % 4) * 2);
        g->addWidget(w, linha / 4, (linha % 4) * 2 + 1);
        ++linha;
    }
    auto* lbNiveis = new QLabel(QStringLiteral("Classificacao (Nivel 1 a 6)"), this);
    g->addWidget(lbNiveis, 2, 0);
    auto* niveis = new QHBoxLayout;
    for (QLineEdit* e : eNivel)
        niveis->addWidget(e);
    g->addLayout(niveis, 2, 1, 1, 7);

    // The code lists' lookups, each beside its box.
    const struct {
        // Address of the member pointer, so that the loop below can store the button it creates in
        // the right field.
        QPushButton** botao;
        QLineEdit* alvo;
        const char* nome;
        PedidoSelecaoMultipla pedido;
    } pesquisas[] = {
        {&BotaoPesquisaHistoricos, eHistoricos, "BotaoPesquisaHistoricos",
         {QStringLiteral(" SELECT Est_Hist as Codigo, DESCR_HIST as Descricao FROM HISTEST HISTEST "), QString(), QString(),
          QStringLiteral("Est_Hist"), QStringLiteral("DESCR_HIST")}},
        {&BotaoPesquisaProduto, eProduto, "BotaoPesquisaProduto",
         {QStringLiteral(" SELECT Cod_Reduz as Codigo, Nome1 as Descricao FROM ESTPROMA Estproma "), QString(), QString(),
          QStringLiteral("Cod_Reduz"), QStringLiteral("Nome1")}},
        {&BotaoPesquisaCliente, eCliente, "BotaoPesquisaCliente",
         {QStringLiteral(" SELECT Cod_Clifor as Codigo, Nome as Descricao FROM Clifor Clifor "),
          QStringLiteral(" Where filial = :FILIAL"), QString(), QStringLiteral("Cod_Clifor"), QStringLiteral("Nome")}},
    };
    auto* linhaPesquisas = new QHBoxLayout;
    for (const auto& p : pesquisas) {
        // The table is const, so the request is copied before the client's limit and branch are
        // added. Only the client's SQL has a :FILIAL parameter. The branch is read once, here, and
        // stays the same for the life of the window.
        PedidoSelecaoMultipla pedido = p.pedido;
        if (p.alvo == eCliente) {
            pedido.maximo = 1;
            pedido.parametros.insert(QStringLiteral("FILIAL"), contexto().FilialAtual);
        }
        *p.botao = new QPushButton(QStringLiteral("..."), this);
        (*p.botao)->setObjectName(QString::fromLatin1(p.nome));
        (*p.botao)->setAutoDefault(false);
        // The request and the box pointer are captured by value because `pesquisas` ends with the
        // constructor, while the click comes later.
        QLineEdit* alvo = p.alvo;
        connect(*p.botao, &QPushButton::clicked, this, [pedido, alvo] { PesquisaSelecaoMultipla(nullptr, pedido, alvo); });
        linhaPesquisas->addWidget(*p.botao);
    }
    g->addLayout(linhaPesquisas, 2, 8);

    Dbg_foConsultaMovProduto = new GradeDados(this);
    Dbg_foConsultaMovProduto->setObjectName(QStringLiteral("Dbg_foConsultaMovProduto"));
    g->addWidget(Dbg_foConsultaMovProduto, 3, 0, 1, 8);
    LbQuantidade = new QLabel(this);
    LbValor = new QLabel(this);
    g->addWidget(LbQuantidade, 4, 0, 1, 3);
    g->addWidget(LbValor, 4, 3, 1, 3);
    BotaoConsultar = new QPushButton(QStringLiteral("Consultar"), this);
    BotaoListar = new QPushButton(QStringLiteral("Listar"), this);
    BotaoFechar = new QPushButton(QStringLiteral("Fechar"), this);
    BotaoAjuda = new QPushButton(QStringLiteral("Ajuda?"), this);
    BotaoAjuda->setObjectName(QStringLiteral("BotaoAjuda"));
    // Nothing has been queried yet; consulta() enables it after a successful run.
    BotaoListar->setEnabled(false);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {BotaoConsultar, BotaoListar, BotaoFechar, BotaoAjuda}) {
        // Push buttons in a QDialog are auto-default and would take Enter. Here Enter moves the
        // focus instead, see eventFilter().
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    g->addLayout(botoes, 5, 0, 1, 8);
    connect(BotaoConsultar, &QPushButton::clicked, this, [this] { BotaoConsultarClick(); });
    connect(BotaoListar, &QPushButton::clicked, this, [this] { BotaoListarClick(); });
    connect(BotaoFechar, &QPushButton::clicked, this, [this] { close(); });
    connect(BotaoAjuda, &QPushButton::clicked, this, [this] { BotaoAjudaClick(); });
    auto* restaurar = new QAction(QStringLiteral(">> Colunas do Grid - Restaurar Padrão"), Dbg_foConsultaMovProduto);
    restaurar->setObjectName(QStringLiteral("ColunasdoGridRestaurarPadro1"));
    Dbg_foConsultaMovProduto->addAction(restaurar);
    // With this policy Qt builds the context menu from the grid's own actions, so the restore
    // action needs no menu code.
    Dbg_foConsultaMovProduto->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(restaurar, &QAction::triggered, this, [this] { ColunasdoGridRestaurarPadro1Click(); });
    Dbg_foConsultaMovProduto->installEventFilter(this);
    connect(Dbg_foConsultaMovProduto->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { TitleClick(c); });
    // Covers the boxes that exist at this moment; one created after this loop would not move on
    // with Enter.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->installEventFilter(this);

    // The field names are given to the grid in the order of colunasMovProduto(). TitleClick()
    // later turns a column index back into one of these names.
    QStringList campos;
    for (const ColunaMovProduto& c : colunasMovProduto())
        campos << QString::fromLatin1(c.campo);
    Dbg_foConsultaMovProduto->setCampos(campos);
    Dbg_foConsultaMovProduto->setDataSource(&QConsulta);
    // The titles are set again after each Open, when the fields of the new result can be looked
    // up. A column absent from the result gives a null field and is skipped.
    QConsulta.AfterOpen = [](DataSet& ds) {
        for (const ColunaMovProduto& c : colunasMovProduto()) {
            if (Field* f = ds.FindField(QString::fromLatin1(c.campo)))
                f->DisplayLabel = QString::fromUtf8(c.titulo);
        }
    };
    QConsulta.TipoDoCampo(QStringLiteral("DT_ENTRADA"), TipoCampo::Date);
    QConsulta.TipoDoCampo(QStringLiteral("DT_EMISSAO"), TipoCampo::Date);

    ConfiguraPosicaoForm(objectName(), *this,
                         {eDtInicial, eDtFinal, eHistoricos, eMarca, eProduto, eReferencia, eReferenciaFornec});
    RestauraColunasGrid(*Dbg_foConsultaMovProduto);
    // Set only after the columns were restored. From here on closing saves them, unless the
    // restore action turns the flag off.
    salvaColunas_ = true;
}

// The grid is a child widget, destroyed by the base class after the member QConsulta is already
// gone. Unlinking it here keeps it from reaching a dead dataset.
TfoConsultaMovProduto::~TfoConsultaMovProduto() { Dbg_foConsultaMovProduto->setDataSource(nullptr); }

// Copies the texts as they stand, with no check or conversion; refusing a bad filter is left to
// prepara() in consulta().
FiltroMovProduto TfoConsultaMovProduto::filtro() const
{
    FiltroMovProduto f;
    f.dataInicial = eDtInicial->text();
    f.dataFinal = eDtFinal->text();
    f.historicos = eHistoricos->text();
    f.produtos = eProduto->text();
    f.clientes = eCliente->text();
    f.referencia = eReferencia->text();
    f.referenciaFornec = eReferenciaFornec->text();
    f.marca = eMarca->text();
    for (size_t n = 0; n < 5; ++n)
        f.niveis[n] = eNivel[n]->text();
    return f;
}

// The old result, the totals and "Listar" are cleared before the filters are checked. When
// prepara() refuses them, the screen therefore shows no totals of an earlier query and nothing can
// be printed.
void TfoConsultaMovProduto::consulta()
{
    QConsulta.Close();
    BotaoListar->setEnabled(false);
    LbQuantidade->clear();
    LbValor->clear();
    // Works on the connection of QConsulta, so the rows and the totals come from the same
    // database.
    ConsultaMovProduto c(QConsulta.banco());
    // A value here is the message of a refused filter; an empty optional means the filters were
    // accepted. The SQL, the parameters and the totals are all taken from this same object
    // afterwards, so they describe one set of filters.
    if (const std::optional<QString> erro = c.prepara(filtro(), contexto().FilialAtual)) {
        dialogos().erro(*erro);
        return;
    }
    QConsulta.SetSQL(c.sqlLinhas(ordem_));
    // The parameters belong to the statement just set, so they are bound after SetSQL() and before
    // Open().
    for (const auto& [nome, valor] : c.parametros())
        QConsulta.ParamByName(nome, valor);
    QConsulta.Open();
    // The totals are asked of the query object and not added up from the grid's rows.
    const TotaisMovProduto t = c.totais();
    LbQuantidade->setText(t.textoQuantidade());
    LbValor->setText(t.textoValor());
    // Reached only when the query and the totals went through; an exception from either leaves
    // "Listar" disabled.
    BotaoListar->setEnabled(true);
}

void TfoConsultaMovProduto::BotaoConsultarClick() { consulta(); }

void TfoConsultaMovProduto::BotaoListarClick()
{
    // Disabled during the printing, so that a second click cannot start another listing meanwhile.
    BotaoListar->setEnabled(false);
    ImprimeRelatorioPadronizado(QStringLiteral("Relatório de notas fiscais"), *Dbg_foConsultaMovProduto, objectName(),
                                QConsulta);
    BotaoListar->setEnabled(true);
}

QUrl TfoConsultaMovProduto::BotaoAjudaClick()
{
    const QUrl url = enderecoAjuda(QStringLiteral("Faturamento"), QStringLiteral("foConsultaMovProduto"));
    abreEndereco(url);
    return url;
}

void TfoConsultaMovProduto::ColunasdoGridRestaurarPadro1Click()
{
    RestauraPadraoColunasGrid(*Dbg_foConsultaMovProduto, salvaColunas_);
}

// An index outside the field list keeps the present order, but the query runs all the same. A
// second click on the same title gives the same order again; it does not reverse it.
void TfoConsultaMovProduto::TitleClick(int coluna)
{
    // The grid's own field names: the engines spell result columns differently.
    const QStringList campos = Dbg_foConsultaMovProduto->modelo().campos();
    if (coluna >= 0 && coluna < campos.size())
        ordem_ = campos[coluna];
    consulta();
}

// Watches the grid and the line edits. Enter is consumed in both cases, so it never reaches
// QDialog, which would otherwise look for a default button to press.
bool TfoConsultaMovProduto::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (objeto == Dbg_foConsultaMovProduto) {
                // In the grid Enter walks the columns, from the last back to the first.
                GradeDados* g = Dbg_foConsultaMovProduto;
                const QModelIndex atual = g->currentIndex();
                const int colunas = g->model() ? g->model()->columnCount() : 0;
                // The remainder wraps the walk: with 12 columns, column 11 leads to (11 + 1) % 12
                // = 0 on the same row. Without a current cell or columns nothing moves, yet the
                // key is still consumed.
                if (atual.isValid() && colunas > 0)
                    g->setCurrentIndex(atual.siblingAtColumn((atual.column() + 1) % colunas));
                return true;
            }
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfoConsultaMovProduto::closeEvent(QCloseEvent* e)
{
    QConsulta.Close();
    // The flag is passed along and not tested here, so the call is made even when the columns are
    // not to be saved.
    SalvaColunasGrid(salvaColunas_, *Dbg_foConsultaMovProduto);
    QDialog::closeEvent(e);
}

// The window lives on the stack and ends with this call. The filters are filled in before it is
// shown, but no query is started here: the user still presses "Consultar".
void AbreConsultaMovProduto(int codProduto, int codClifor, QWidget* pai)
{
    TfoConsultaMovProduto tela(pai);
    tela.eProduto->setText(codProduto ? QString::number(codProduto) : QString());
    tela.eCliente->setText(codClifor ? QString::number(codClifor) : QString());
    dialogos().executa(tela);
}

} // namespace krav
