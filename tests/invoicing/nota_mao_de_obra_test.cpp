// The labour companion of a goods invoice: its items from the labour
// items, the one labour line, the goods header it replaces, and a held
// row that writes nothing.
#include "fatura_fixture.h"
#include "data/banco.h"
#include "invoicing/chave_nota_simples.h"
#include "invoicing/mao_de_obra_gravacao.h"
#include "invoicing/movfatura_logica.h"
#include "products/tabelas_estoque.h"
#include "invoicing/nota_mao_de_obra.h"
#include "support/dialogos_roteiro.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

TEST(NotaMaoDeObra, Natureza)
{
    struct Caso {
        int fat, natMercadoria;
        bool mesmoEstado;
        int ano, esperada;
        QString complemento;
    } casos[] = {
        {1, 5102, true, 2026, 5933, ""},  {1, 6102, false, 2026, 6933, ""}, {1, 5102, true, 2002, 513, ""},
        {1, 6102, false, 2002, 613, ""},  {1, 5925, true, 2026, 5125, ""},  {1, 6925, false, 2026, 6125, ""},
        {8, 5905, true, 2026, 5905, "A"}, {8, 5102, true, 2026, 5933, ""},
    };
    for (const Caso& c : casos) {
        const NaturezaMaoDeObra n = naturezaNotaMaoDeObra(c.fat, c.natMercadoria, QStringLiteral("A"), c.mesmoEstado, c.ano, "933");
        EXPECT_EQ(n.natureza, c.esperada) << c.fat << " " << c.natMercadoria << " " << c.ano;
        EXPECT_EQ(n.complemento, c.complemento) << c.fat << " " << c.natMercadoria;
    }
}

class NotaMaoDeObraGravacao : public teste::EmpresaFatura {
protected:
    const QDate entrada{2026, 3, 10};
    TelaMovFaturaSemJanela tela;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        if (HasFatalFailure())
            return;
        registraTabelasMovPed();
        for (const char* t : {"NOTAI3", "HISTEST", "Estproma", "Natuoper", "Sldpr", "BENEF"})
            banco().garanteTabela(QString::fromLatin1(t));
        banco().executa(QStringLiteral("UPDATE Filial SET Est_Hist = 60, Cod_Deposi = 3, MAOOBRA = 'S' WHERE Filial = 1"));
        banco().executa(QStringLiteral("UPDATE FATURCFG SET MOCFOP = '933' WHERE Filial = 1"));
        gravaLinha("HISTEST", {{"Est_Hist", 60}, {"DESCR_HIST", "SERVICOS"}, {"Param_Hist", 4}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 9}, {"CONVERSAO", 0.0}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"CONVERSAO", 2.0}});
    }

    void cabecalho(int tipo, double btIcms)
    {
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                             {"DT_EMISSAO", QDate(2026, 3, 9)}, {"Nat_Oper", 5102}, {"BT_ICMS", btIcms}, {"Cod_Vend1", 3},
                             {"PESO_BRUT", 12.5}, {"VLR_IRRF", 4.0}});
    }
    void item(int tipo, int numero, int produto, double quantidade)
    {
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                             {"Num_Item", numero}, {"Cod_Reduz", produto}, {"QUANTIDADE", quantidade}, {"PRECO_UNIT", 100.0},
                             {"ANO_MES", "202603"}, {"DESCR_PROD", QString("ITEM %1").arg(numero)}});
    }
    EntradaNotaMaoDeObra entrada8(int tipo)
    {
        EntradaNotaMaoDeObra e;
        e.origem = {1, 1234, tipo, 5, entrada};
        e.fatModNf = 8;
        e.itens = true;
        e.total = Moeda::deInteiro(300);
        return e;
    }
    int conta(const QString& sql) { return banco().escalar(sql).toInt(); }
    QVariant valor(const QString& sql) { return banco().escalar(sql); }
};

TEST_P(NotaMaoDeObraGravacao, ItensDeMaoDeObraPassamParaACompanheira)
{
    cabecalho(1, 100);
    item(1, 1, 9, 1);
    item(1, 1001, 9, 2);
    item(1, 1002, 10, 3);
    gravaLinha("NOTAI3", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                          {"Num_Item", 1001}, {"CListServ", "1401"}});
    DialogosRoteiro roteiro;
    ASSERT_TRUE(GravaNotaMaoDeObra(banco(), entrada8(1)));

    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTAI3 WHERE Tipo_Nota = 1"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 1"), 1);
    // a conversion factor of 0 keeps the quantity; 2 doubles it
    EXPECT_DOUBLE_EQ(valor("SELECT QUANTIDADE FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1").toDouble(), 2);
    EXPECT_DOUBLE_EQ(valor("SELECT QUANTIDADE FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 2").toDouble(), 6);
    EXPECT_EQ(valor("SELECT DESCR_PROD FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 2").toString(), "ITEM 1002");
    EXPECT_EQ(valor("SELECT SIT_TRIBUT FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1").toString(), "050");
    EXPECT_EQ(conta("SELECT Nat_Oper FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1"), 5933);
    EXPECT_EQ(conta("SELECT Parametro FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1"), 4);
    EXPECT_EQ(conta("SELECT Cod_Deposi FROM Notai WHERE Tipo_Nota = 2 AND Num_Item = 1"), 1);
    EXPECT_EQ(valor("SELECT CListServ FROM NOTAI3 WHERE Tipo_Nota = 2 AND Num_Item = 1").toString(), "1401");

    EXPECT_DOUBLE_EQ(valor("SELECT VLR_NOTA FROM Notas WHERE Tipo_Nota = 2").toDouble(), 300);
    EXPECT_DOUBLE_EQ(valor("SELECT BO_ICMS FROM Notas WHERE Tipo_Nota = 2").toDouble(), 300);
    EXPECT_DOUBLE_EQ(valor("SELECT PESO_BRUT FROM Notas WHERE Tipo_Nota = 2").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_IRRF FROM Notas WHERE Tipo_Nota = 2").toDouble(), 4);
    EXPECT_EQ(conta("SELECT Est_Hist FROM Notas WHERE Tipo_Nota = 2"), 60);
    EXPECT_EQ(conta("SELECT Nat_Oper FROM Notas WHERE Tipo_Nota = 2"), 5933);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTAS3 WHERE Tipo_Nota = 2"), 1);

    // saved again with no labour item brought back: the companion keeps its
    // items and its header is refreshed, not doubled
    EntradaNotaMaoDeObra e = entrada8(1);
    e.total = Moeda::deInteiro(350);
    ASSERT_TRUE(GravaNotaMaoDeObra(banco(), e));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2"), 2);
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_NOTA FROM Notas WHERE Tipo_Nota = 2").toDouble(), 350);
    EXPECT_TRUE(roteiro.textos().isEmpty()) << roteiro.textos().join('|').toStdString();
}

TEST_P(NotaMaoDeObraGravacao, LinhaDeMaoDeObraNoTipo8)
{
    cabecalho(3, 100);
    item(3, 1, 9, 1);
    EntradaNotaMaoDeObra e = entrada8(3);
    e.fatModNf = 1;
    e.itens = false;
    e.icms = Moeda::deInteiro(54);
    e.codProduto = 9;
    e.descricao = QStringLiteral("CONSERTO");
    DialogosRoteiro roteiro;
    ASSERT_TRUE(GravaNotaMaoDeObra(banco(), e));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 8"), 1);
    EXPECT_EQ(valor("SELECT DESCR_PROD FROM Notai WHERE Tipo_Nota = 8 AND Num_Item = 1").toString(), "CONSERTO");
    EXPECT_DOUBLE_EQ(valor("SELECT PRECO_UNIT FROM Notai WHERE Tipo_Nota = 8").toDouble(), 300);
    EXPECT_DOUBLE_EQ(valor("SELECT BT_ICMS FROM Notai WHERE Tipo_Nota = 8").toDouble(), 300);
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_ICMS FROM Notai WHERE Tipo_Nota = 8").toDouble(), 54);
    EXPECT_EQ(conta("SELECT Cod_Deposi FROM Notai WHERE Tipo_Nota = 8"), 3);
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_ICMS FROM Notas WHERE Tipo_Nota = 8").toDouble(), 54);
    EXPECT_DOUBLE_EQ(valor("SELECT PERC_ICMS FROM Notas WHERE Tipo_Nota = 8").toDouble(), 18);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 3"), 1);
}

TEST_P(NotaMaoDeObraGravacao, CabecalhoDeMercadoriaSoSaiSemItensDeMercadoria)
{
    struct Caso {
        const char* nome;
        double btIcms;
        bool itemMercadoria, itens;
        int cabecalhosFicam;
    } casos[] = {
        {"so mao de obra", 0, false, true, 0},
        {"mercadoria sem base ainda", 0, true, true, 1},
        {"com base", 100, false, true, 1},
        {"linha: os itens de mao de obra ficam", 0, false, false, 1},
    };
    for (const Caso& c : casos) {
        for (const char* t : {"Notas", "NOTAS3", "Notai", "NOTAI3"})
            banco().executa(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        cabecalho(1, c.btIcms);
        if (c.itemMercadoria)
            item(1, 1, 9, 1);
        item(1, 1001, 9, 1);
        EntradaNotaMaoDeObra e = entrada8(1);
        e.itens = c.itens;
        DialogosRoteiro roteiro;
        ASSERT_TRUE(GravaNotaMaoDeObra(banco(), e)) << c.nome;
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 1"), c.cabecalhosFicam) << c.nome;
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2"), 1) << c.nome;
    }
}

TEST_P(NotaMaoDeObraGravacao, RegistroPresoNaoGravaNada)
{
    cabecalho(1, 100);
    item(1, 1, 9, 1);
    item(1, 1001, 9, 2);
    const ChaveDocumento c{1, 1234, 2, 5, entrada};
    const quint64 outro = novoDonoNotaSimples();
    ASSERT_TRUE(banco().travaRegistro(QStringLiteral("Notai"), c.textoItem(1), outro));
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Ok);
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        roteiro.mensagem(Casa::texto("Nota de mao de obra nao gravada"), Botao::Ok);
        EXPECT_FALSE(GravaNotaMaoDeObra(banco(), entrada8(1)));
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Tipo_Nota = 2"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1"), 2);
    // none of the locks taken before the held one stays behind
    EXPECT_TRUE(banco().travaRegistro(QStringLiteral("Notai"), ChaveDocumento{1, 1234, 1, 5, entrada}.textoItem(1001), outro));
    banco().liberaTudo(outro);

    DialogosRoteiro roteiro;
    EXPECT_TRUE(GravaNotaMaoDeObra(banco(), entrada8(1)));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2"), 1);
}

TEST_P(NotaMaoDeObraGravacao, GravacaoDaNotaFazACompanheiraDepoisDaImpressao)
{
    registraTabelasGravacaoNota();
    registraTabelasEstoque();
    const EtapasGravacaoNota etapas = etapasGravacaoNota();
    const ServicosGravacaoNota servicos = servicosGravacaoNota();
    const JanelasMaoDeObra janelas = janelasMaoDeObra();
    registraMaoDeObraNota();
    contexto().FatModNf = 8;
    defineFilial("MAOOBRA", "S");
    std::unique_ptr<MovFaturaLogica> logica;
    int dialogosMaoDeObra = 0;
    janelasMaoDeObra().itens = [&](MaoDeObraItens&, MovFaturaLogica& l) {
        ++dialogosMaoDeObra;
        l.TotalMaoDeObra = Moeda::deInteiro(200);
    };
    int itensNaImpressao = -1;
    servicosGravacaoNota().ImprimeNotaFiscal = [&] {
        itensNaImpressao = conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1 AND Num_Item > 1000");
    };
    gravaLinha("HISTEST", {{"Est_Hist", 51}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"GERA_DUPL", "N"}});
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                         {"DT_EMISSAO", entrada}, {"Nat_Oper", 5102}, {"Est_Hist", 51}, {"PERC_ICMS", 18.0}, {"SERIE", "1"}});
    gravaLinha("NOTAS3", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada}});
    for (int n : {1, 1001})
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 1234}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", entrada},
                             {"Num_Item", n}, {"Parametro", 51}, {"Cod_Reduz", 9}, {"Cod_Deposi", 1}, {"ANO_MES", "202603"},
                             {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 100.0}, {"BT_ICMS", n == 1 ? 100.0 : 0.0}, {"BO_ICMS", n == 1 ? 0.0 : 100.0},
                             {"VLR_ICMS", n == 1 ? 18.0 : 0.0}, {"Nat_Oper", 5102}});
    {
        Table& notas = DMMovPed().TNotas;
        notas.Open();
        ASSERT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor", {1, 1234, 1, 5}));
        notas.Edit();
        logica = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        logica->ModoEdicaoNota = "I";
        logica->RegravaDuplicatas = true;
        logica->hoje = [this] { return entrada; };
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf16(ConfirmaEmissao)), Botao::Ok);
        logica->CabecalhoBotaoGravarClick();
        EXPECT_EQ(r.pendentes(), 0) << r.textos().join('|').toStdString();
    }
    EXPECT_EQ(dialogosMaoDeObra, 1);
    EXPECT_EQ(itensNaImpressao, 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 1"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Tipo_Nota = 2"), 1);
    EXPECT_DOUBLE_EQ(valor("SELECT VLR_NOTA FROM Notas WHERE Tipo_Nota = 2").toDouble(), 200);
    logica.reset();
    etapasGravacaoNota() = etapas;
    servicosGravacaoNota() = servicos;
    janelasMaoDeObra() = janelas;
}

} // namespace

KRAV_NOS_DOIS_MOTORES(NotaMaoDeObraGravacao);
