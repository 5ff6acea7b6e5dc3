// The quote registry on the header-and-items frame: numbering, the
// inclusion's cancel and the delete, pricing, the save's checks, the total,
// the text print's pages and the graphic quote.
#include "orders/orcamentos/documentos_fixture.h"
#include "support/estacao_auxiliar.h"

#include "core/formato.h"
#include "core/formularios.h"
#include "orders/orcamentos/TFoCadOrcamento.h"
#include "orders/orcamentos/formularios_orcamentos.h"
#include "orders/orcamentos/cadastro_orcamento.h"
#include "orders/orcamentos/impressao_orcamento.h"
#include "print/relatorio_grafico.h"
#include "ui/grade_dados.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;

namespace {

class Orcamentos : public teste::EmpresaDocumentos {
protected:
    std::unique_ptr<OrcamentoLogica> logica()
    {
        auto l = std::make_unique<OrcamentoLogica>();
        l->autorizaSenha = [this](int c) {
            senhas << c;
            return true;
        };
        EXPECT_TRUE(l->FormShow());
        return l;
    }
    /// A new item of product `codigo`, quantity and price typed.
    bool item(OrcamentoLogica& l, int codigo, double quantidade, double preco = -1)
    {
        EXPECT_TRUE(l.incluirItem());
        EXPECT_TRUE(l.Produtos()->Locate("Filial;Cod_Reduz", {1, codigo}));
        l.Itens()["Quantidade"].SetAsFloat(quantidade);
        if (preco >= 0)
            l.Itens()["Preco_Unit"].SetAsFloat(preco);
        return l.gravarItem();
    }
    void orcamento(int filial, int numero, const QVariantMap& campos = {})
    {
        QVariantMap r{{"Filial", filial}, {"Num_Orcam", numero}, {"Data_Cad", QDate(2026, 12, 1)}};
        r.insert(campos);
        gravaLinha("Orcam_C", r);
    }
    void itemGravado(int numero, int n, double quantidade, double preco, const QVariantMap& campos = {})
    {
        QVariantMap r{{"Filial", 1}, {"Num_Orcam", numero}, {"Num_Item", n}, {"Cod_Reduz", n},
                      {"Descr_Prod", QStringLiteral("PRODUTO %1").arg(n)}, {"Quantidade", quantidade}, {"Preco_Unit", preco}};
        r.insert(campos);
        gravaLinha("Orcam_I", r);
    }
    QList<int> senhas;
};

/// Numbers per branch, from the branch's highest one: the first is 1,
/// other branches' numbers do not count, items number from 1.
TEST_P(Orcamentos, NumeracaoPorFilial)
{
    struct Caso {
        QList<std::pair<int, int>> existentes; // branch, number
        int esperado;
    };
    const Caso casos[] = {{{}, 1}, {{{1, 5}}, 6}, {{{1, 5}, {2, 90}}, 6}, {{{2, 90}}, 1}, {{{1, 3}, {1, 41}}, 42}};
    for (const Caso& c : casos) {
        banco().executa("DELETE FROM Orcam_C");
        banco().executa("DELETE FROM Orcam_I");
        for (const auto& [f, n] : c.existentes)
            orcamento(f, n);
        auto l = logica();
        ASSERT_TRUE(l->BotaoIncluirClick());
        EXPECT_EQ(l->numero(), c.esperado);
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Orcam_C WHERE Filial = 1 AND Num_Orcam = ?", {c.esperado}).toInt(), 1);
        EXPECT_EQ(l->Tabela["Data_Cad"].AsDate(), QDate::currentDate());
        ASSERT_TRUE(item(*l, 1, 2, 10));
        EXPECT_EQ(l->Itens()["Num_Item"].AsInteger(), 1);
        ASSERT_TRUE(l->BotaoGravarClick());
    }
}

/// Two stations: the one whose number another posted first takes the next
/// (PostgreSQL reads the highest number without a write lock; SQLite's
/// write lock keeps the second station out until the first commits).
TEST_P(Orcamentos, DuasEstacoesNumerosDistintos)
{
    orcamento(1, 7);
    auto outra = teste::TesteMotores::amb().outraConexao();
    auto l = logica();
    auto b = std::make_unique<OrcamentoLogica>(outra.get());
    ASSERT_TRUE(b->FormShow());
    if (GetParam() == Motor::PostgreSQL) {
        bool uma = true;
        l->Tabela.BeforePost = [&](DataSet& d) {
            if (!std::exchange(uma, false))
                return;
            outra->executa("INSERT INTO Orcam_C (Filial, Num_Orcam) VALUES (1, ?)", {d["Num_Orcam"].AsInteger()});
        };
        ASSERT_TRUE(l->BotaoIncluirClick());
        EXPECT_EQ(l->numero(), 9);
    } else {
        ASSERT_TRUE(b->BotaoIncluirClick());
        ASSERT_TRUE(l->BotaoIncluirClick());
        EXPECT_EQ(b->numero(), 8);
        EXPECT_EQ(l->numero(), 9);
    }
    EXPECT_EQ(conta("Orcam_C"), 3);
}

/// "Cancelar" of an inclusion removes the header "Incluir" saved and every
/// item saved under it; of an alteration, only the typed changes.
TEST_P(Orcamentos, CancelarInclusaoEAlteracao)
{
    orcamento(1, 4, {{"Nome_Solic", "ANTIGO"}});
    itemGravado(4, 1, 1, 10);
    auto l = logica();
    ASSERT_TRUE(l->BotaoIncluirClick());
    ASSERT_EQ(l->numero(), 5);
    ASSERT_TRUE(item(*l, 1, 2, 10));
    ASSERT_TRUE(item(*l, 2, 3, 10));
    EXPECT_EQ(conta("Orcam_I", "WHERE Num_Orcam = 5"), 2);
    l->BotaoCancelarClick();
    EXPECT_EQ(conta("Orcam_C", "WHERE Num_Orcam = 5"), 0);
    EXPECT_EQ(conta("Orcam_I", "WHERE Num_Orcam = 5"), 0);
    EXPECT_FALSE(l->editando());

    ASSERT_TRUE(l->Tabela.Locate("Filial;Num_Orcam", {1, 4}));
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_EQ(l->textoTotal(), "         10,00");
    l->Tabela["Nome_Solic"].SetAsString("NOVO");
    l->BotaoCancelarClick();
    EXPECT_EQ(banco().escalar("SELECT Nome_Solic FROM Orcam_C WHERE Num_Orcam = 4").toString(), "ANTIGO");
    EXPECT_EQ(conta("Orcam_I", "WHERE Num_Orcam = 4"), 1);
}

/// "Excluir": password 162 and the question first; "Não" keeps all,
/// "Sim" removes the header and its items, another quote untouched.
TEST_P(Orcamentos, ExcluirComSenhaEPergunta)
{
    orcamento(1, 4);
    itemGravado(4, 1, 1, 10);
    itemGravado(4, 2, 1, 10);
    orcamento(1, 6);
    itemGravado(6, 1, 1, 10);
    auto l = logica();
    ASSERT_TRUE(l->Tabela.Locate("Filial;Num_Orcam", {1, 4}));
    roteiro.mensagem(Casa::texto("Confirma exclusao do registro"), Botao::Nao);
    EXPECT_FALSE(l->BotaoExcluirClick());
    EXPECT_EQ(conta("Orcam_I"), 3);
    roteiro.mensagem(Casa::texto("Confirma exclusao do registro"), Botao::Sim);
    ASSERT_TRUE(l->Tabela.Locate("Filial;Num_Orcam", {1, 4}));
    EXPECT_TRUE(l->BotaoExcluirClick());
    EXPECT_EQ(senhas, QList<int>({162, 162}));
    EXPECT_EQ(conta("Orcam_C"), 1);
    EXPECT_EQ(conta("Orcam_I"), 1);
    EXPECT_EQ(conta("Orcam_I", "WHERE Num_Orcam = 6"), 1);
}

/// A station killed in an inclusion leaves the header "Incluir" saved and
/// the items it saved (the typed one is lost): the quote is in the list,
/// another station alters it (no lock left behind) and finishes it, or
/// deletes it with its items; its number is not taken again.
TEST_P(Orcamentos, InclusaoDeUmaEstacaoMortaFicaNaListaParaTerminarOuExcluir)
{
    orcamento(1, 4);
    for (const int salvos : {1, 0}) {
        SCOPED_TRACE(salvos);
        teste::OutraEstacao outra({"inclui-orcamento", "EMPRESA", QString::number(salvos)});
        outra.mata();
        const int n = salvos == 1 ? 5 : 6;
        EXPECT_EQ(conta("Orcam_C", QStringLiteral("WHERE Num_Orcam = %1").arg(n)), 1);
        EXPECT_EQ(conta("Orcam_I", QStringLiteral("WHERE Num_Orcam = %1").arg(n)), salvos);
        auto l = logica();
        ASSERT_TRUE(l->Lista() ? l->Lista()->Locate("Filial;Num_Orcam", {1, n})
                               : l->Tabela.Locate("Filial;Num_Orcam", {1, n}));
        if (salvos == 1) {
            ASSERT_TRUE(l->BotaoAlterarClick());
            EXPECT_EQ(l->textoTotal(), "         20,00");
            ASSERT_TRUE(item(*l, 2, 1, 5));
            EXPECT_EQ(l->Itens()["Num_Item"].AsInteger(), 2);
            ASSERT_TRUE(l->BotaoGravarClick());
            EXPECT_EQ(conta("Orcam_I", "WHERE Num_Orcam = 5"), 2);
        } else {
            roteiro.mensagem(Casa::texto("Confirma exclusao do registro"), Botao::Sim);
            ASSERT_TRUE(l->BotaoExcluirClick());
            EXPECT_EQ(conta("Orcam_C", "WHERE Num_Orcam = 6"), 0);
            EXPECT_EQ(conta("Orcam_I", "WHERE Num_Orcam = 6"), 0);
        }
    }
    EXPECT_EQ(conta("Orcam_C"), 2);
}

/// Pricing: "de Lista" with no list gives list 1 (and the item's list
/// becomes "1"), a list of 1 to 6 its price, another list leaves the price;
/// "por Cliente" the client's price to four decimals, or 0 without one.
/// The next new item takes the list of the last included one.
TEST_P(Orcamentos, PrecoDeListaEPorCliente)
{
    gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "1"}, {"Descricao", "VAREJO"}});
    gravaLinha("Precocli", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 2}, {"PRECO", 12.34567}, {"Formula", ""}});
    auto l = logica();
    ASSERT_TRUE(l->BotaoIncluirClick());
    l->Tabela["Cod_Clifor"].SetAsInteger(5);
    EXPECT_TRUE(l->escolheCliente(5));
    EXPECT_EQ(l->Tabela["Nome_Solic"].AsString(), "CLIENTE CINCO");
    EXPECT_EQ(l->Tabela["Fone_Solic"].AsString(), "1133334444");

    ASSERT_TRUE(l->incluirItem());
    ASSERT_TRUE(l->Produtos()->Locate("Filial;Cod_Reduz", {1, 2}));
    EXPECT_EQ(l->Itens()["Descr_Prod"].AsString(), "PRODUTO 2");
    EXPECT_EQ(l->Itens()["Lista"].AsString(), "1");
    EXPECT_DOUBLE_EQ(l->Itens()["Preco_Unit"].AsFloat(), 10.0);
    l->escolheLista(3);
    EXPECT_DOUBLE_EQ(l->Itens()["Preco_Unit"].AsFloat(), 12.0);
    l->escolheLista(7);
    EXPECT_DOUBLE_EQ(l->Itens()["Preco_Unit"].AsFloat(), 12.0);
    l->escolheLista(3);
    l->Itens()["Quantidade"].SetAsFloat(1);
    ASSERT_TRUE(l->gravarItem());
    EXPECT_EQ(l->listaLembrada, "3");

    ASSERT_TRUE(l->incluirItem());
    EXPECT_EQ(l->Itens()["Lista"].AsString(), "3");
    ASSERT_TRUE(l->Produtos()->Locate("Filial;Cod_Reduz", {1, 1}));
    EXPECT_DOUBLE_EQ(l->Itens()["Preco_Unit"].AsFloat(), 12.0);
    l->escolhePreco(PrecoItemOrcamento::PorCliente);
    EXPECT_DOUBLE_EQ(l->Itens()["Preco_Unit"].AsFloat(), 0.0);
    EXPECT_EQ(l->Itens()["Lista"].AsString(), "");
    ASSERT_TRUE(l->Produtos()->Locate("Filial;Cod_Reduz", {1, 2}));
    EXPECT_DOUBLE_EQ(l->Itens()["Preco_Unit"].AsFloat(), 12.3457);
    l->cancelarItem();
}

/// The save's refusals, each keeping the row in edit, by installation.
TEST_P(Orcamentos, RecusasDaGravacao)
{
    struct Caso {
        int instalacao;
        double quantidade, preco;
        const char* mensagem; // empty: saved
    };
    const Caso casos[] = {{7, 0, 10, "Campo com conteúdo inválido!"}, {7, -1, 10, "Campo com conteúdo inválido!"},
                          {7, 1, 0, "Preço zerado!"},                 {95, 1, 0, ""},
                          {113, 2, 0, ""},                            {7, 1, 0.01, ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.instalacao);
        contexto().FatModNf = c.instalacao;
        auto l = logica();
        ASSERT_TRUE(l->BotaoIncluirClick());
        if (*c.mensagem)
            roteiro.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        const bool gravou = item(*l, 1, c.quantidade, c.preco);
        EXPECT_EQ(gravou, !*c.mensagem);
        EXPECT_EQ(l->editandoItem(), !gravou);
        if (*c.mensagem)
            EXPECT_EQ(l->campoRecusado(), c.quantidade <= 0 ? "Quantidade" : "Preco_Unit");
        l->BotaoCancelarClick();
    }
    EXPECT_EQ(conta("Orcam_C"), 0);

    contexto().FatModNf = 86;
    auto l = logica();
    ASSERT_TRUE(l->BotaoIncluirClick());
    roteiro.mensagem(Casa::texto("O Vendedor deve ser informado!"), Botao::Ok);
    EXPECT_FALSE(l->BotaoGravarClick());
    EXPECT_TRUE(l->editando());
    l->Tabela["Cod_Vend"].SetAsInteger(3);
    EXPECT_TRUE(l->BotaoGravarClick());
}

/// The total: one sum over the items of the quote and branch, shown
/// "%14.2n"; after a delete it follows.
TEST_P(Orcamentos, TotalDoOrcamento)
{
    orcamento(1, 4);
    itemGravado(4, 1, 3, 1333.335);
    itemGravado(4, 2, 0.5, 0.01);
    gravaLinha("Orcam_C", {{"Filial", 2}, {"Num_Orcam", 4}});
    gravaLinha("Orcam_I", {{"Filial", 2}, {"Num_Orcam", 4}, {"Num_Item", 1}, {"Quantidade", 100.0}, {"Preco_Unit", 100.0}});
    auto l = logica();
    ASSERT_TRUE(l->Tabela.Locate("Filial;Num_Orcam", {1, 4}));
    ASSERT_TRUE(l->BotaoAlterarClick());
    EXPECT_EQ(l->textoTotal(), "      4.000,01");
    EXPECT_EQ(l->total(), Moeda::deUnidades(40000100));
    // The grid shows the items' numbers in their formats.
    ASSERT_TRUE(l->Itens().Locate("Num_Item", 2));
    EXPECT_EQ(l->Itens()["Quantidade"].DisplayText(), "0,50");
    EXPECT_EQ(l->Itens()["Preco_Unit"].DisplayText(), "0,01");
    EXPECT_EQ(l->Itens()["Cod_Reduz"].DisplayText(), "0000002");
    roteiro.mensagem(Casa::texto("Confirma eliminação deste item ?"), Botao::Sim);
    ASSERT_TRUE(l->Itens().Locate("Num_Item", 1));
    ASSERT_TRUE(l->excluirItem());
    EXPECT_EQ(l->textoTotal(), "          0,01");
}

// ---- the text print ----------------------------------------------------------------

using teste::linha;

const QString kRegua = "--+-------+------+-----------------------------------------+---------+----------";

/// The whole page of a quote of one item, branch without e-mail: the
/// title on row 4, the first item on row 19, totals and signature.
TEST_P(Orcamentos, ImpressaoTextoPaginaInteira)
{
    orcamento(1, 12, {{"Nome_Solic", "MARIA"}, {"Fone_Solic", "1399990000"}, {"Cod_Clifor", 5},
                      {"Data_Ent", QDate(2026, 12, 20)}});
    itemGravado(12, 1, 2.5, 3.333);
    configura();
    ASSERT_TRUE(ImprimeOrcamentoTexto(motor, banco(), 1, 12, {}));
    QByteArray e;
    e += linha(80, {{38, "MATRIZ"}}) + linha(80, {{26, "SANTOS - SP - Fone:1332221111"}}) + " \r\n";
    e += linha(80, {{32, "ORCAMENTO  Nr: 12"}}) + " \r\n" + linha(80, {{36, "01/12/2026"}}) + " \r\n";
    e += linha(80, {{1, "Solicitante: MARIA"}, {58, "Fone: 1399990000"}});
    e += linha(80, {{1, "Endereco...: RUA A, 10"}});
    e += linha(80, {{1, "Bairro.....: CENTRO"}, {40, "Cidade: SANTOS"}, {70, "Estado: SP"}});
    e += linha(80, {{1, "Contato....: JOSE"}, {58, "Fax.: "}});
    e += linha(80, {{1, "Email......: "}});
    e += linha(80, {{1, "Entrega....: 20/12/2026     Cond.Pgto.: "}}) + " \r\n";
    e += linha(80, {{32, "ITENS"}}) + linha(80, {{1, kRegua}});
    e += linha(80, {{1, "It| Quant.|  Cod.|Descricao                                |Preco Un.|     Total"}});
    e += linha(80, {{1, kRegua}});
    e += linha(80, {{1, " 1|   2,50|     1|PRODUTO 1                                "}, {60, "|     3,33|      8,33"}});
    e += linha(80, {{1, kRegua}});
    e += linha(80, {{1, "REF.PEDIDO(S): "}, {51, "TOTAL:         2,50       8,33"}});
    e += " \r\n \r\n" + linha(80, {{67, "---------"}}) + linha(80, {{69, "MARIA"}});
    e += teste::completa(25, 66);
    EXPECT_EQ(saida(), e);
}

/// Rows and breaks: with the branch's e-mail every row moves one down;
/// "Meia Página" breaks before an item past row 25 and continues at row
/// 16 under the heading from row 12; copies repeat each page, 0 prints
/// nothing; a voucher lists its orders; 102 numbers its copies.
TEST_P(Orcamentos, ImpressaoTextoLinhasEQuebras)
{
    orcamento(1, 12, {{"Nome_Solic", "MARIA"}});
    for (int i = 1; i <= 9; ++i)
        itemGravado(12, i, 1, 1, {{"Num_Pedido", i <= 4 ? 70 : 71}});
    struct Caso {
        bool email;
        bool meia;
        int copias;
        int instalacao;
        int titulo, primeiroItem, paginas;
    };
    const Caso casos[] = {{false, false, 1, 7, 4, 19, 1}, {true, false, 1, 7, 5, 20, 1},
                          {false, true, 1, 7, 4, 19, 2},  {false, true, 2, 7, 4, 19, 4},
                          {false, false, 0, 7, 4, 19, 0}, {false, true, 3, 102, 4, 19, 6}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.email << c.meia << c.copias << c.instalacao);
        banco().executa("UPDATE Filial SET Email = ? WHERE Filial = 1", {c.email ? QVariant("v@x.com") : QVariant("")});
        QFile::remove(caminho("saida.prn"));
        OpcoesEmissaoOrcamento o;
        o.meiaPagina = c.meia;
        o.copias = c.copias;
        o.instalacao = c.instalacao;
        configura();
        ASSERT_TRUE(ImprimeOrcamentoTexto(motor, banco(), 1, 12, o));
        const QStringList l = linhas();
        const int altura = c.meia ? 33 : 66;
        ASSERT_EQ(l.size(), altura * c.paginas);
        if (c.paginas == 0)
            continue;
        EXPECT_TRUE(l[c.titulo - 1].contains("ORCAMENTO  Nr: 12"));
        EXPECT_TRUE(l[c.primeiroItem - 1].startsWith(" 1|   1,00|     1|")) << l[c.primeiroItem - 1].toStdString();
        if (c.email)
            EXPECT_EQ(l[2].trimmed(), "Email: v@x.com");
        if (c.meia) {
            // Items 1 to 7 on rows 19 to 25, the rule on 26; the rest from 16.
            EXPECT_TRUE(l[24].startsWith(" 7|"));
            EXPECT_EQ(l[25], kRegua);
            const int p2 = altura * (c.paginas / 2);
            EXPECT_TRUE(l[p2 + 10].trimmed().isEmpty());
            EXPECT_EQ(l[p2 + 11].trimmed(), "ITENS");
            EXPECT_TRUE(l[p2 + 15].startsWith(" 8|"));
            EXPECT_TRUE(l[p2 + 18].startsWith("REF.PEDIDO(S): 70/71"));
            if (c.instalacao == 102) {
                EXPECT_EQ(l[p2].mid(73, 6), "1a VIA");
                EXPECT_EQ(l[p2 + altura * 2].mid(73, 6), "3a VIA");
                EXPECT_FALSE(l[0].contains("VIA"));
            }
        } else
            EXPECT_TRUE(l[c.primeiroItem + 9].startsWith("REF.PEDIDO(S): 70/71"));
    }
}

/// Installation layouts of the item line and the totals.
TEST_P(Orcamentos, ImpressaoTextoLinhaDoItemPorInstalacao)
{
    banco().executa("UPDATE Clifor SET VlrMinPed = 1 WHERE Cod_Clifor = 5");
    orcamento(1, 3, {{"Nome_Solic", "ANA"}, {"Cod_Clifor", 5}});
    gravaLinha("Formula", {{"Filial", 1}, {"Formula", "F9"}, {"COR", "AZUL"}});
    itemGravado(3, 1, 0.5, 20, {{"Formula", "F9"}, {"Descr_Prod", "TINTA DE PAREDE BRANCA FOSCA PARA INTERIORES"}});
    struct Caso {
        int instalacao;
        const char* item;
        const char* total;
    };
    const Caso casos[] = {
        {7, " 1|   0,50|     1|TINTA DE PAREDE BRANCA FOSCA PARA INTERIO|    20,00|     10,00", "TOTAL:         0,50      10,00"},
        {95, " 1|   1,00|     1|F9-TINTA DE PAREDE BRANCA FOSCA PARA INTE|    10,00|     10,00", "TOTAL:         0,50      10,00"},
        {86, " 1|   0,50|     1|TINTA DE PAREDE BRANCA FOSCA PARA INTERIO|  20,0000|   10,0000", "TOTAL:         0,50    10,0000"},
        {113, " 1|   0,50|REF1            |TINTA DE PAREDE BRANCA FOSCA PA|    20,00|     10,00", "TOTAL:                   10,00"}};
    static_assert(sizeof("TOTAL:                   10,00") == 31);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.instalacao);
        QFile::remove(caminho("saida.prn"));
        OpcoesEmissaoOrcamento o;
        o.instalacao = c.instalacao;
        configura();
        ASSERT_TRUE(ImprimeOrcamentoTexto(motor, banco(), 1, 3, o));
        const QStringList l = linhas();
        EXPECT_EQ(l[18], QString::fromUtf8(c.item));
        EXPECT_EQ(l[20].mid(50), QString::fromUtf8(c.total));
    }
}

// ---- the graphic quote -----------------------------------------------------------

/// The graphic quote: each item total rounded to four decimals before it
/// is added; the laid-out items and totals; the PDF written, re-read and
/// removed on closing the screen, a file of the same name the screen did
/// not write left alone.
TEST_P(Orcamentos, OrcamentoGraficoEPdf)
{
    orcamento(1, 12, {{"Nome_Solic", "MARIA"}, {"Observacao2", "PAGAMENTO A VISTA"}});
    itemGravado(12, 1, 3, 0.33335);  // 1,00005 -> 1,0000 (ties to even)
    itemGravado(12, 2, 1, 0.00015);  // 0,0002
    DadosOrcamento d;
    ASSERT_TRUE(d.le(banco(), 1, 12));
    const TotaisOrcamentoGrafico t = totaisOrcamentoGrafico(d);
    EXPECT_EQ(t.valor, Moeda::deUnidades(10002));
    EXPECT_EQ(t.quantidade, Moeda::deInteiro(4));
    const RelatorioGrafico relatorio = relatorioOrcamento(d, "JOAO");
    const auto paginas = compoeRelatorio(relatorio);
    ASSERT_EQ(paginas.size(), 1u);
    QStringList textos;
    for (const ItemPosto& i : paginas[0])
        textos << i.texto;
    for (const char* t : {"0000012", "MARIA", "PRODUTO 1", "PRODUTO 2", "1,00", "4,00", "JOAO", "PAGAMENTO A VISTA"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;
    // The signature block stands on the page's foot, whatever the items.
    for (const ItemPosto& i : paginas[0])
        if (i.texto == "JOAO")
            EXPECT_DOUBLE_EQ(i.area.top(), relatorio.alturaPagina - relatorio.margem - 110 + 38);
    EXPECT_TRUE(std::none_of(paginas[0].begin(), paginas[0].end(),
                             [](const ItemPosto& i) { return i.tipo == ItemRelatorio::Tipo::Figura; }));

    // The branch's stored logo at the top left.
    {
        QImage logo(3, 2, QImage::Format_RGB32);
        logo.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(logo.save(&buffer, "PNG"));
        banco().executaPreparada("UPDATE Filial SET Logomarca = ? WHERE Filial = 1", {png});
        DadosOrcamento comLogo;
        ASSERT_TRUE(comLogo.le(banco(), 1, 12));
        const auto p = compoeRelatorio(relatorioOrcamento(comLogo, "JOAO"));
        const auto f = std::find_if(p[0].begin(), p[0].end(), [](const ItemPosto& i) { return i.tipo == ItemRelatorio::Tipo::Figura; });
        ASSERT_NE(f, p[0].end());
        EXPECT_EQ(f->area.topLeft(), QPointF(relatorio.margem, relatorio.margem));
        EXPECT_EQ(f->figura.pixelColor(0, 0), QColor(Qt::green));
    }

    contexto().FatModNf = 119;
    QList<QUrl> abertos;
    auto antes = defineAbridorEndereco([&](const QUrl& u) { abertos << u; });
    const QString alheio = QDir(teste::TesteMotores::amb().pastaEstacao()).absoluteFilePath("Orçamento 0000099.pdf");
    QDir().mkpath(teste::TesteMotores::amb().pastaEstacao());
    {
        QFile f(alheio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QString arquivo;
    {
        auto l = logica();
        ASSERT_TRUE(l->Tabela.Locate("Filial;Num_Orcam", {1, 12}));
        ASSERT_TRUE(l->BotaoAlterarClick());
        roteiro.entrada(Casa::texto("Assinado por : "), QString("JOAO"));
        ASSERT_TRUE(l->BotaoGravarClick());
        ASSERT_EQ(l->arquivosGravados().size(), 1);
        arquivo = l->arquivosGravados().first();
        EXPECT_TRUE(arquivo.endsWith("Orçamento 0000012.pdf"));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
        ASSERT_EQ(abertos.size(), 1);
        EXPECT_EQ(abertos[0].toLocalFile(), arquivo);
    }
    defineAbridorEndereco(antes);
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(QFile::exists(alheio));
}

/// The window: the header typed in its controls, the memo included, is
/// what "Gravar" saves; "Itens" shows the items' page in the header's place.
TEST_P(Orcamentos, JanelaGravaOQueFoiDigitado)
{
    auto* w = new TFoCadOrcamento;
    w->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->logica().BotaoIncluirClick());
    auto* memo = w->findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    memo->setPlainText("ENTREGA EM DUAS VEZES");
    w->BotaoItens->click();
    EXPECT_TRUE(w->logicaItens().mostrandoItens());
    EXPECT_TRUE(w->PaginaItens->isVisible());
    w->BotaoEncerrar->click();
    EXPECT_FALSE(w->logica().editando());
    EXPECT_EQ(banco().escalar("SELECT Observacao2 FROM Orcam_C WHERE Num_Orcam = 1").toString(), "ENTREGA EM DUAS VEZES");
    w->close();
    QCoreApplication::processEvents();
}

/// The item grid keeps its column widths through "Encerrar" and "Alterar"
/// again (the items closed and reopened): the description as wide as its
/// title, a column the user widened as the user left it.
TEST_P(Orcamentos, JanelaItensGuardaLargurasDasColunas)
{
    orcamento(1, 4);
    itemGravado(4, 1, 1, 10);
    auto* w = new TFoCadOrcamento;
    w->show();
    QCoreApplication::processEvents();
    QHeaderView* titulos = w->GradeItens->horizontalHeader();
    const int descricao = 2, quantidade = 3;
    QList<int> vistas;
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_TRUE(w->logica().Tabela.Locate("Filial;Num_Orcam", {1, 4}));
        w->BotaoAlterar->click();
        ASSERT_TRUE(w->logica().editando());
        w->BotaoItens->click();
        ASSERT_TRUE(w->PaginaItens->isVisible());
        ASSERT_EQ(w->GradeItens->modelo().columnCount(), 5);
        ASSERT_EQ(w->GradeItens->modelo().campo(descricao)->FieldName(), "Descr_Prod");
        vistas << titulos->sectionSize(descricao) << titulos->sectionSize(quantidade);
        if (vez == 0)
            titulos->resizeSection(quantidade, 171);
        w->BotaoEncerrar->click();
        ASSERT_FALSE(w->logica().editando());
    }
    const QFontMetrics fm = w->GradeItens->fontMetrics();
    EXPECT_GE(vistas[0], fm.horizontalAdvance(QStringLiteral("Descrição Produto")));
    EXPECT_EQ(vistas[2], vistas[0]);
    EXPECT_EQ(vistas[3], 171);
    w->close();
    QCoreApplication::processEvents();
}

/// "Itens" pressed from the keyboard leaves the focus on the items' page:
/// on its first control, the item grid, and Tab goes on to "Incluir";
/// "Encerrar" brings it back to the header's "Gravar".
TEST_P(Orcamentos, JanelaItensComOFocoNaGrade)
{
    auto* w = new TFoCadOrcamento;
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->BotaoIncluir->click();
    ASSERT_TRUE(w->logica().editando());
    // From the button, and from a field by the page's shortcut (the
    // field the focus was in hides with the header's page).
    for (QWidget* de : {static_cast<QWidget*>(w->BotaoItens), w->controle("EdSolicitante")}) {
        ASSERT_NE(de, nullptr);
        de->setFocus();
        if (de == w->BotaoItens)
            QTest::keyClick(de, Qt::Key_Return);
        else
            w->BotaoItens->click();
        ASSERT_TRUE(w->PaginaItens->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->GradeItens));
        if (de == w->BotaoItens) {
            w->logicaItens().mostraItens(false);
            QCoreApplication::processEvents();
        }
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->BotaoIncItem));
    w->BotaoCancelar->click();
    w->close();
    QCoreApplication::processEvents();
}

/// At the keyboard: the window opens on the list grid; every button
/// answers Alt and its letter (the captions otherwise as they were), none
/// twice where both answer at once, M left to the menu. The list's
/// "Excluir" asks its password and question, "Incluir" and "Cancelar" take
/// a quote and give it back, and on the items' page the letters press the
/// page's own commands.
TEST_P(Orcamentos, JanelaPeloTecladoComAsLetrasDosBotoes)
{
    orcamento(1, 4);
    auto* w = new TFoCadOrcamento;
    w->logica().autorizaSenha = [this](int c) {
        senhas << c;
        return true;
    };
    int impressos = 0;
    w->orcamento().abreEmissao = [&](int, int) { ++impressos; };
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->Grade));
    const std::pair<QPushButton*, const char*> legendas[] = {
        {w->BotaoIncluir, "&Incluir"},     {w->BtnExportar, "Exportar &PDF"},    {w->BotaoAlterar, "&Alterar"},
        {w->BotaoExcluir, "&Excluir"},     {w->BotaoFechar, "&Fechar"},          {w->BotaoItens, "I&tens"},
        {w->BotaoGravar, "&Gravar"},       {w->BotaoCancelar, "&Cancelar"},      {w->BotaoIncItem, "&Incluir"},
        {w->BotaoAltItem, "&Alterar"},     {w->BotaoExcItem, "&Excluir"},        {w->BotaoEncerrar, "E&ncerrar"},
        {w->BotaoGravarItem, "&Gravar"},   {w->BotaoCancelarItem, "&Cancelar"}};
    for (const auto& [b, t] : legendas)
        EXPECT_EQ(b->text(), QString::fromUtf8(t));
    const auto tecla = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k, Qt::AltModifier); };
    const auto orcamentos = [this] { return banco().escalar("SELECT COUNT(*) FROM Orcam_C").toInt(); };

    {
        teste::DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Confirma exclusao do registro"), Botao::Nao);
        tecla(Qt::Key_E);
    }
    EXPECT_EQ(senhas, QList<int>({162}));
    EXPECT_EQ(orcamentos(), 1);

    tecla(Qt::Key_I);
    ASSERT_TRUE(w->logica().editando());
    EXPECT_EQ(w->logica().Modo, "I");
    EXPECT_EQ(QApplication::focusWidget(), w->controle("EdData"));
    EXPECT_EQ(orcamentos(), 2);
    tecla(Qt::Key_C);
    EXPECT_FALSE(w->logica().editando());
    EXPECT_EQ(orcamentos(), 1);
    // Back to browsing, the keyboard is on the list as at the opening.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->Grade));

    tecla(Qt::Key_A);
    ASSERT_TRUE(w->logica().editando());
    EXPECT_EQ(w->logica().Modo, "A");
    tecla(Qt::Key_T);
    ASSERT_TRUE(w->PaginaItens->isVisible());
    tecla(Qt::Key_I);
    ASSERT_TRUE(w->logicaItens().editandoItem());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->EdProduto));
    tecla(Qt::Key_C);
    EXPECT_FALSE(w->logicaItens().editandoItem());
    EXPECT_TRUE(w->logica().editando());
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Orcam_I").toInt(), 0);
    tecla(Qt::Key_N);
    EXPECT_FALSE(w->logica().editando());
    EXPECT_EQ(impressos, 1);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->Grade));
    // A save by "Gravar" on the header's page too.
    tecla(Qt::Key_A);
    ASSERT_TRUE(w->logica().editando());
    tecla(Qt::Key_G);
    EXPECT_FALSE(w->logica().editando());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->Grade));
    w->close();
    QCoreApplication::processEvents();
}

/// The requester's drop-down lists the registered clients (not the
/// suppliers' codes) by name; a choice takes the client's code, name and
/// telephone.
TEST_P(Orcamentos, JanelaSolicitanteDaListaDeClientes)
{
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 950001}, {"NOME", "AAA FORNECEDOR"}, {"SISTEMA", "0"}});
    auto* w = new TFoCadOrcamento;
    w->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->logica().BotaoIncluirClick());
    auto* lista = qobject_cast<QComboBox*>(w->controle("DBLookupComboBox1"));
    ASSERT_NE(lista, nullptr);
    QStringList itens;
    for (int i = 0; i < lista->count(); ++i)
        itens << lista->itemText(i);
    EXPECT_EQ(itens, QStringList({"CLIENTE CINCO - 5", "CLIENTE SEIS - 6"}));
    lista->setCurrentIndex(1);
    emit lista->activated(1);
    Table& t = w->logica().Tabela;
    EXPECT_EQ(t["Cod_Clifor"].AsInteger(), 6);
    EXPECT_EQ(t["Nome_Solic"].AsString(), "CLIENTE SEIS");
    EXPECT_EQ(t["Fone_Solic"].AsString(), "1155556666");
    EXPECT_EQ(qobject_cast<QLineEdit*>(w->controle("EdSolicitante"))->text(), "CLIENTE SEIS");
    w->BotaoCancelar->click();
    w->close();
    QCoreApplication::processEvents();
}

/// The item's price-list drop-down: the branch's list names in code order,
/// each choosing its list by code; another branch's lists stay out.
TEST_P(Orcamentos, JanelaListasDaFilial)
{
    gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "2 "}, {"Descricao", " ATACADO "}});
    gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "1"}, {"Descricao", "VAREJO"}});
    gravaLinha("NomLista", {{"Filial", 2}, {"Lista", "3"}, {"Descricao", "OUTRA FILIAL"}});
    auto* w = new TFoCadOrcamento;
    w->show();
    QCoreApplication::processEvents();
    auto* listas = w->findChild<QComboBox*>("DBLookupComboBox2");
    ASSERT_NE(listas, nullptr);
    QStringList nomes;
    QList<int> codigos;
    for (int i = 0; i < listas->count(); ++i) {
        nomes << listas->itemText(i);
        codigos << listas->itemData(i).toInt();
    }
    EXPECT_EQ(nomes, QStringList({"VAREJO", "ATACADO"}));
    EXPECT_EQ(codigos, QList<int>({1, 2}));
    w->close();
    QCoreApplication::processEvents();
}

// The quote print answers Alt and its buttons' letters as the registries
// do, whatever control has the focus.
TEST_P(Orcamentos, EmissaoPeloTecladoComAsLetrasDosBotoes)
{
    orcamento(1, 4);
    QPointer<TfoEmissaoOrcamentos> w = new TfoEmissaoOrcamentos;
    EXPECT_EQ(w->BtnOK->text(), "&OK");
    EXPECT_EQ(w->BtnCancelar->text(), "&Cancelar");
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->EditOrcC->setFocus();
    QTest::keyClick(w->EditOrcC, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(w->EditOrcC->text(), "");
    for (int i = 0; i < 20 && w; ++i)
        QTest::qWait(5);
    EXPECT_TRUE(!w || !w->isVisible());
    delete w;
}

// The print window a save opens over the quote takes the keyboard (its
// letters answer at once) and, closed, gives it back to the quote.
TEST_P(Orcamentos, EmissaoAbertaPelaGravacaoTomaOTecladoEODevolve)
{
    orcamento(1, 4);
    registraFormulariosOrcamentos();
    auto* w = new TFoCadOrcamento;
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const auto tecla = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k, Qt::AltModifier); };
    tecla(Qt::Key_A);
    ASSERT_TRUE(w->logica().editando());
    tecla(Qt::Key_G);
    ASSERT_FALSE(w->logica().editando());
    QPointer<QWidget> emissao = qobject_cast<QWidget*>(formularios().instancia(QStringLiteral("TfoEmissaoOrcamentos")));
    ASSERT_TRUE(emissao);
    ASSERT_TRUE(QTest::qWaitForWindowActive(emissao));
    tecla(Qt::Key_C);
    for (int i = 0; i < 40 && (emissao || QApplication::activeWindow() != w); ++i)
        QTest::qWait(5);
    EXPECT_FALSE(emissao && emissao->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), w);
    w->close();
    QCoreApplication::processEvents();
}

TEST_P(Orcamentos, JanelaRotuloDaOrdemDePesquisa)
{
    auto* w = new TFoCadOrcamento;
    QStringList rotulos;
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (l->text().startsWith(QLatin1String("Ordem ")))
            rotulos << l->text();
    EXPECT_EQ(rotulos, QStringList({"Ordem Pesquisa"}));
    delete w;
}

KRAV_NOS_DOIS_MOTORES(Orcamentos);

} // namespace
