/*
 * Gives the product list its lookups, as context-menu actions and, for two of them, as buttons
 * too. One table holds each lookup's caption, the right it needs and the function that opens it.
 * Menu and buttons both go through executaConsultaProduto, which checks the list's state and the
 * right before it runs that function on the current product. The description log has no window
 * class of its own: its statement and columns are packed into a configuration for the shared query
 * viewer.
 */
#include "products/consultas_produto.h"
#include "products/texto_utf8.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "products/TFoCadImpostoImportacaoPorOrigem.h"
#include "products/TFoCadProduto.h"
#include "products/TFoFichadeEstoque.h"
#include "products/TfoConsSaldosPorProduto.h"
#include "products/TfoConsultaMovProduto.h"
#include "products/observacoes_produto.h"
#include "products/tabelas_produtos.h"
#include "services/permissoes.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QAction>
#include <QDate>
#include <QPushButton>

namespace krav {

namespace {

using produtos::S;

// Two-digit month, slash and four-digit year from the machine's clock, read at each call so a
// program left open over a month's end follows it.
QString mesAtual() { return QDate::currentDate().toString(QStringLiteral("MM/yyyy")); }

// The stock card and the balance query are single windows: the open one
// is brought up again on the product.
void abreNaoModal(TFoCadProduto& tela, const QString& classe, int codigo)
{
    // The callback receives a plain QObject, so the casts find out which of the two windows it is.
    // A class matching neither would not be positioned on the product.
    abreCadastro(classe, &tela, [&](QObject& o) {
        if (auto* ficha = qobject_cast<TelaFichaEstoque*>(&o))
            ficha->posiciona(codigo, mesAtual());
        else if (auto* saldos = qobject_cast<TfoConsSaldosPorProduto*>(&o))
            saldos->posiciona(codigo, mesAtual());
    });
}

// The window is a local object, destroyed on return, so it lives only for the executa call.
void abreImpostoImportacao(TFoCadProduto& tela, int codigo)
{
    TFoCadImpostoImportacaoPorOrigem janela(codigo, &tela);
    dialogos().executa(janela);
}

// The caption is the key. A text that matches none falls back to the first entry, the stock card,
// so a caption changed in the table must also be changed where the buttons name it. The list is
// static because a reference into it is returned.
const ConsultaProduto& consulta(const QString& rotulo)
{
    static const std::vector<ConsultaProduto> todas = consultasProduto();
    for (const ConsultaProduto& c : todas)
        if (c.rotulo == rotulo)
            return c;
    return todas.front();
}

} // namespace

// The order here is the order of the menu, and an empty right means none is asked. FatModNf is
// read inside the function, when the lookup runs, not when the list is built. The log entry
// ignores the code it is given, as it reads the registry's current record itself.
std::vector<ConsultaProduto> consultasProduto()
{
    return {
        {S("Consulta Ficha de Estoque"), QStringLiteral("AcessoConsultaFichaEstoque"),
         [](TFoCadProduto& t, int codigo) { abreNaoModal(t, fichaEstoqueDoProduto(contexto().FatModNf), codigo); }},
        {S("Consulta Movimentação do Produto"), QStringLiteral("AcessoConsMovProduto"),
         [](TFoCadProduto& t, int codigo) { AbreConsultaMovProduto(codigo, 0, &t); }},
        {S("Consulta Saldo Produto"), QStringLiteral("AcessoConsultaSaldoProduto"),
         [](TFoCadProduto& t, int codigo) { abreNaoModal(t, QStringLiteral("TfoConsSaldosPorProduto"), codigo); }},
        {S("Consulta Log de Alteração de Descrição do Produto"), QStringLiteral("AcessoConsultaLogAlteraProduto"),
         [](TFoCadProduto& t, int) { ConsultaLogDescricaoProduto(t.produto(), &t); }},
        {S("Cadastro de Alíquotas de Importação Por Origem"), {}, abreImpostoImportacao},
    };
}

// Reads the current row, so the table must already stand on the product wanted. The width
// conversion is integer arithmetic: 95 pixels become 71 points and 380 become 285.
ConfigJanelaConsulta configLogDescricaoProduto(ProdutoLogica& l)
{
    Table& t = l.Tabela;
    Banco& b = t.banco();
    ConfigJanelaConsulta c;
    c.titulo = QStringLiteral("Produto : ") + t[QStringLiteral("Cod_Reduz")].AsString() + QStringLiteral(" - ")
        + t[QStringLiteral("NOME1")].AsString();
    c.cabecalho = S("Log de Alteração da Descrição do Produto :");
    // The window's widths are pixels; the viewer takes points.
    c.colunas = {{QStringLiteral("Data Altera"), QStringLiteral("DataAlteracao"), 95 * 3 / 4},
                 {S("Descrição Anterior"), QStringLiteral("Descricao"), 380 * 3 / 4}};
    c.maximizada = false;
    // %1 serves twice, as the date column and as the order, so the oldest change comes first. The
    // names :Filial and :Produto must match the keys in `valores` below.
    c.sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :Filial AND %5 = :Produto ORDER BY %1")
                .arg(b.nomeSql(QStringLiteral("DataAlteracao")), b.nomeSql(QStringLiteral("Descricao")),
                     b.nomeSql(QStringLiteral("Sped_AlteraProduto")), b.nomeSql(QStringLiteral("Filial")),
                     b.nomeSql(QStringLiteral("Cod_Reduz")));
    c.valores = {{QStringLiteral("Filial"), t[QStringLiteral("Filial")].Value()},
                 {QStringLiteral("Produto"), t[QStringLiteral("Cod_Reduz")].Value()}};
    return c;
}

void ConsultaLogDescricaoProduto(ProdutoLogica& l, QWidget* pai)
{
    Banco& b = l.Tabela.banco();
    // The log table is declared and ensured before the viewer queries it; when this step does not
    // succeed, the viewer is not opened.
    if (!executaComAviso([&] {
            registraTabelasProdutos();
            b.garanteTabela(QStringLiteral("Sped_AlteraProduto"));
        }))
        return;
    MostraJanelaConsulta(configLogDescricaoProduto(l), b, pai);
}

// The single gate for menu and buttons. While a record is being edited, or with the list closed or
// empty, it returns silently; the product code is read only after these checks, when there is a
// row to read.
void executaConsultaProduto(TFoCadProduto& tela, const ConsultaProduto& c)
{
    ProdutoLogica& l = tela.produto();
    if (l.editando() || !l.Tabela.Active() || l.Tabela.IsEmpty())
        return;
    if (!c.direito.isEmpty() && !TemPermissaoAtual(c.direito, true))
        return;
    c.acao(tela, int(l.Tabela[QStringLiteral("Cod_Reduz")].AsInteger()));
}

std::pair<QPushButton*, QPushButton*> ligaConsultasProduto(TFoCadProduto& tela)
{
    GradeDados* grade = tela.Grade;
    grade->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Null when the grid has no actions yet; insertAction then appends. Inserting each lookup
    // before this same action keeps them in table order, ahead of what was there.
    QAction* antes = grade->actions().value(0);
    for (const ConsultaProduto& c : consultasProduto()) {
        auto* a = new QAction(c.rotulo, grade);
        a->setObjectName(c.rotulo);
        grade->insertAction(antes, a);
        // The entry is captured by copy because the list being looped over is a temporary. `tela`
        // can be held by reference, since as the connection's context object it ends the
        // connection when destroyed.
        QObject::connect(a, &QAction::triggered, &tela, [&tela, c] { executaConsultaProduto(tela, c); });
    }
    // The separator divides the lookups from the older actions, so it is needed only when there
    // are some.
    if (antes) {
        auto* s = new QAction(grade);
        s->setSeparator(true);
        grade->insertAction(antes, s);
    }
    // Makes a button beside the grid, under the grid's parent, and leaves placing it to the
    // caller. Auto-default is off so that Enter in a dialog does not press it. The entry is looked
    // up by caption at each click.
    auto botao = [&](const char* nome, const char* texto, const char* rotulo) {
        auto* b = new QPushButton(S(texto), grade->parentWidget());
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, &tela, [&tela, r = S(rotulo)] { executaConsultaProduto(tela, consulta(r)); });
        return b;
    };
    // Callers tell the two apart by position: movement first, import rates second.
    return {botao("JvXPButton2", "Movimentação", "Consulta Movimentação do Produto"),
            botao("JvXPButton1", "Imp Importação", "Cadastro de Alíquotas de Importação Por Origem")};
}

} // namespace krav
