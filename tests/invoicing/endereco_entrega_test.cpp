// The order's delivery address written by the invoice save, and the item
// descriptions the installations compose.
#include "fatura_fixture.h"
#include "data/banco.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/itens/descricao_item.h"
#include "invoicing/gravacao/endereco_entrega.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "products/tabelas_estoque.h"
#include "support/dialogos_roteiro.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// ---- item description ---------------------------------------------------------------

TEST(DescricaoItem, RegrasPorInstalacaoEFilial)
{
    struct Caso {
        const char* nome;
        int fat;
        const char* filial;
        // Changes the common data built in the loop, so a case states just what sets it apart.
        std::function<void(DadosDescricaoItem&)> ajusta;
        std::optional<QString> descricao; ///< none: the description is kept
        bool pesquisa = false;
    };
    const Caso casos[] = {
        {"95 devolucao: numero da nota do cliente", 95, "MATRIZ", [](DadosDescricaoItem& d) { d.complNatOp = "D"; },
         "TINTA BRANCA S/NF:4411"},
        {"95 item de mao de obra: sem S/NF", 95, "MATRIZ",
         [](DadosDescricaoItem& d) {
             d.complNatOp = "D";
             // The return complement is the same as in the case before, so it is the item number
             // 1001 that removes the S/NF suffix.
             d.numItem = 1001;
         },
         "TINTA BRANCA"},
        {"95 filial VORTELUNHA com a formula da linha do pedido", 95, "Loja Vortelunha",
         [](DadosDescricaoItem& d) { d.formulaPedido = "F77"; }, "TINTA BRANCA F77"},
        {"95 VORTELUNHA, grupo 01078: sem formula", 95, "VORTELUNHA",
         [](DadosDescricaoItem& d) {
             d.formulaPedido = "F77";
             // With F77 still filled in, these two levels together (01 + 078) are what suppress
             // the formula.
             d.nivel1 = "01";
             d.nivel2 = "078";
         },
         "TINTA BRANCA"},
        {"95 VORTELUNHA fora do seletor: nada a acrescentar", 95, "VORTELUNHA", [](DadosDescricaoItem&) {}, "TINTA BRANCA"},
        {"95 GUNRIVAS: a pesquisa recebe", 95, "GUNRIVAS 2", [](DadosDescricaoItem&) {}, "TINTA BRANCA", true},
        {"198 referencia", 198, "MATRIZ", [](DadosDescricaoItem&) {}, "TINTA Ref : R-9", true},
        {"198 referencia ja na descricao", 198, "MATRIZ", [](DadosDescricaoItem& d) { d.descricao = "X Ref : R-9"; },
         "X Ref : R-9", true},
        {"102 cor e formula", 102, "MATRIZ",
         [](DadosDescricaoItem& d) {
             d.formula = "F1";
             // The text starts from nome2 and adds the colour and then the formula. nome1 is left
             // out here, which is why TINTA does not appear in the expected text.
             d.corFormulaProduto = "AZUL";
         },
         "BRANCA AZUL F1", true},
        {"280 sem nome2, formula ja no nome", 280, "MATRIZ",
         [](DadosDescricaoItem& d) {
             // With nome2 empty the text falls back to nome1, and since "BASE F1" already contains
             // the formula it is not added a second time.
             d.nome2.clear();
             d.nome1 = "BASE F1";
             d.formula = "F1";
         },
         "BASE F1", true},
        {"147 cor entre parenteses, formula e referencia", 147, "MATRIZ",
         [](DadosDescricaoItem& d) {
             d.formula = "F1";
             // This rule takes the colour from the branch's formula field, not the product's as
             // 102 does. The two spaces before the parenthesis are part of the expected text.
             d.corFormulaFilial = "AZUL";
         },
         "BRANCA  (AZUL) F1 R-9"},
        {"filial POMI com a cor ja no nome", 1, "POMI CENTRO",
         [](DadosDescricaoItem& d) {
             // The colour is already inside the name, so just the formula and the reference are
             // appended.
             d.nome2 = "BRANCA (AZUL)";
             d.formula = "F1";
             d.corFormulaFilial = "AZUL";
         },
         "BRANCA (AZUL) F1 R-9"},
        {"147 soma referencia: a pesquisa recebe", 147, "MATRIZ", [](DadosDescricaoItem& d) { d.somaReferencia = true; },
         "BRANCA R-9", true},
        {"outras instalacoes nao mudam", 1, "MATRIZ", [](DadosDescricaoItem&) {}, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DadosDescricaoItem d;
        d.fatModNf = c.fat;
        d.nomeFilial = c.filial;
        d.numItem = 1;
        // A text that no expected result contains, so a composed description that kept the old one
        // would be noticed.
        d.descricao = "ANTES";
        d.nome1 = "TINTA";
        d.nome2 = "BRANCA";
        d.referencia = "R-9";
        d.ordCompCli = "4411";
        c.ajusta(d);
        const auto r = compoeDescricaoItem(d);
        // Checked before the value is read: an installation without a rule returns nothing, and
        // the caller keeps the description it had.
        ASSERT_EQ(r.has_value(), c.descricao.has_value());
        if (!r)
            continue;
        EXPECT_EQ(r->descricao, *c.descricao);
        EXPECT_EQ(r->pesquisaRecebe, c.pesquisa);
    }
}

// ---- delivery address --------------------------------------------------------------

TEST(EnderecoEntrega, LinhasDoClienteEDoCadastro)
{
    EnderecoEntregaNota e{"RUA A", "10", "CENTRO", "SANTOS", "FUNDOS", "", "SP", ""};
    EXPECT_EQ(linhasEntregaDoCliente(e),
              QStringList({"End de Entrega: RUA A Num: 10", "Bairro: CENTRO Cidade: SANTOS", "Complemento: FUNDOS Uf: SP"}));
    // An empty postal code drops its label too, so a registered address without one yields the
    // same third line as the client's address.
    EXPECT_EQ(linhasEntregaCadastrada(e).last(), "Complemento: FUNDOS Uf: SP");
    e.cep = "11000000";
    e.obra = "PREDIO NOVO";
    const QStringList c = linhasEntregaCadastrada(e);
    // The fourth line exists because the building name is now filled. With it blank the list ended
    // at the Complemento line.
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c[2], "Complemento: FUNDOS Cep: 11000000 Uf: SP");
    EXPECT_EQ(c[3], "Obra : PREDIO NOVO");
    // The street decides whether there is an address at all: once it is empty no line comes out,
    // although district, city and the rest are still filled.
    e.endereco.clear();
    EXPECT_TRUE(linhasEntregaDoCliente(e).isEmpty());
}

// Serves both as the date stored in the records and as the day handed to the logic, so the save
// does not depend on the machine's clock.
const QDate kDia(2026, 3, 10);

// Runs the real save against the database and reads back the observation lines. documento() stores
// a document with one item, grava() puts it in edit and presses the save button, and observacoes()
// lists what was written. A test may replace a step of the save, so the steps are copied in SetUp
// and put back in TearDown.
class EntregaNaGravacao : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasGravacaoNota();
        registraTabelasEstoque();
        // These are copies of process-wide tables of functions. Without them, the failing step
        // installed by LinhasDesfeitasQuandoAGravacaoFalha would stay active for the tests that
        // run later.
        etapas_ = etapasGravacaoNota();
        servicos_ = servicosGravacaoNota();
        // The branch keeps no receivables: a sale of history 51 would be
        // told "Erro nas duplicatas" on every save (VendaSemDuplicatasAvisada
        // covers it), so the documents here sell under a history of their own.
        gravaLinha("HISTEST", {{"Est_Hist", 50}, {"DESCR_HIST", "VENDA"}, {"Param_Hist", 51}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"GERA_DUPL", "N"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "P"}, {"CONVERSAO", 1.0}});
        // The spaces around the street are deliberate: the expected line has it trimmed. The empty
        // complement leaves two spaces before "Uf:" in the third line.
        banco().executa("UPDATE Clifor SET END_ENT = ' RUA DA ENTREGA ', NUM_ENT = 12, BAIENT = 'PORTO', CID_ENT = 'SANTOS', "
                        "COMPLENT = '', EST_ENT = 'SP' WHERE Filial = 1 AND Cod_Clifor = 5");
        // Code 2 is what a test passes as the order's delivery address to get this row. Code 0
        // leads to the client's own delivery fields above.
        gravaLinha("Endereco", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Codigo", 2}, {"Endereco", "AV OBRA"}, {"Numero", 300},
                                {"Bairro", "NORTE"}, {"Cidade", "CAMPINAS"}, {"Complemento", "LOTE 4"}, {"Cep", "13000000"},
                                {"Estado", "SP"}, {"Obra", "EDIFICIO SOL"}});
        banco().garanteTabela("Sldpr");
        banco().garanteTabela("Obserfat");
        contexto().ImprimeObsEnderecoEntrega = true;
    }
    void TearDown() override
    {
        // The logic refers to the screen and to the data module, so it goes before the base class
        // tears its part down.
        logica_.reset();
        etapasGravacaoNota() = etapas_;
        servicosGravacaoNota() = servicos_;
        EmpresaFatura::TearDown();
    }
    void documento(int numero)
    {
        // The five key fields are shared by the header, its extension and the item, so the three
        // rows belong to the same document.
        const QVariantMap k{{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}};
        QVariantMap c = k;
        c.insert({{"Nat_Oper", 5002}, {"Est_Hist", 50}, {"DT_EMISSAO", kDia}, {"PERC_ICMS", 18.0}, {"SERIE", "1"}});
        gravaLinha("Notas", c);
        gravaLinha("NOTAS3", k);
        QVariantMap i = k;
        i.insert({{"Num_Item", 1}, {"Parametro", 51}, {"Cod_Reduz", 10}, {"Cod_Deposi", 1}, {"ANO_MES", "202603"},
                  {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 10.0}, {"BT_ICMS", 10.0}, {"VLR_ICMS", 1.8}, {"Nat_Oper", 5102}});
        gravaLinha("Notai", i);
    }
    /// Saves the document as "Gravar" does, the print declined.
    MovFaturaLogica& grava(int numero, int endereco)
    {
        Table& notas = DMMovPed().TNotas;
        // The table stays open after the first save, and a test that saves twice comes through
        // here again.
        if (!notas.Active())
            notas.Open();
        EXPECT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor", {1, numero, 1, 5}));
        notas.Edit();
        logica_ = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        // "A" is alteration: the document already exists and is being saved again.
        logica_->ModoEdicaoNota = "A";
        logica_->hoje = [] { return kDia; };
        logica_->EnderecoEntregaPedido = endereco;
        DialogosRoteiro r;
        // Refusing to print comes after the save, so it does not undo what was written.
        r.mensagem(Casa::texto(QString::fromUtf16(ConfirmaEmissao)), Botao::Cancelar);
        logica_->CabecalhoBotaoGravarClick();
        // The logic outlives the call so that the test can look at its state, but the next grava()
        // replaces it and the reference is then dead.
        return *logica_;
    }
    QStringList observacoes(int numero)
    {
        QStringList r;
        // Filters by branch and document number, without the client or the date, so each case has
        // to use a number of its own.
        QSqlQuery q = banco().executa("SELECT Seq_Obs, OBSERFAT FROM Obserfat WHERE Filial = 1 AND Num_Nota = ? ORDER BY Seq_Obs",
                                      {numero});
        while (q.next())
            r << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return r;
    }

    // Declared before logica_, which keeps a reference to it: members are destroyed in reverse
    // order, so the screen outlives the logic.
    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica_;
    EtapasGravacaoNota etapas_;
    ServicosGravacaoNota servicos_;
};

TEST_P(EntregaNaGravacao, LinhasEscritasUmaVezEOCodigoVoltaAZero)
{
    struct Caso {
        const char* nome;
        int numero;
        bool parametro;
        int endereco;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"endereco de entrega do cliente", 300, true, 0,
         {"1|End de Entrega: RUA DA ENTREGA Num: 12", "2|Bairro: PORTO Cidade: SANTOS", "3|Complemento:  Uf: SP"}},
        {"endereco cadastrado, depois da linha que havia", 301, true, 2,
         {"4|LINHA DO USUARIO", "5|End de Entrega: AV OBRA Num: 300", "6|Bairro: NORTE Cidade: CAMPINAS",
          "7|Complemento: LOTE 4 Cep: 13000000 Uf: SP", "8|Obra : EDIFICIO SOL"}},
        {"endereco que nao existe", 302, true, 9, {}},
        {"parametro desligado", 303, false, 2, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Set in each case because the last one turns it off: address 2 exists, yet no line may be
        // written.
        contexto().ImprimeObsEnderecoEntrega = c.parametro;
        documento(c.numero);
        // The user's line holds sequence 4, so the delivery lines must go on from 5. A document
        // without lines starts at 1.
        if (c.numero == 301)
            gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Num_Nota", 301}, {"DT_ENTRADA", kDia}, {"Seq_Obs", 4},
                                    {"OBSERFAT", "LINHA DO USUARIO"}});
        // A line of the processing-service invoice does not count as the last.
        gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Num_Nota", c.numero}, {"DT_ENTRADA", kDia},
                                {"Seq_Obs", 1001}, {"OBSERFAT", "SERVICO"}});
        // The second save is given the same address again and must find the lines already there.
        // Otherwise document 300 would end with six lines instead of three.
        for (int vez = 0; vez < 2; ++vez) {
            MovFaturaLogica& l = grava(c.numero, c.endereco);
            // The code goes back to zero even when no address was found or the parameter is off,
            // so a later save does not pick up an old choice.
            EXPECT_EQ(l.EnderecoEntregaPedido, 0);
            EXPECT_EQ(DMMovPed().TNotas.State(), dsBrowse);
            QStringList esperado = c.esperado;
            // Sequence 1001 sorts after the delivery lines. Had it counted as the last one, they
            // would have been numbered from 1002.
            esperado << "1001|SERVICO";
            EXPECT_EQ(observacoes(c.numero), esperado) << vez;
        }
    }
}

TEST_P(EntregaNaGravacao, LinhasDesfeitasQuandoAGravacaoFalha)
{
    documento(310);
    // Replaces the receivables step of the save with one that throws, to break the save while its
    // transaction is open. TearDown restores the real step.
    etapasGravacaoNota().Duplicatas.grava = [](MovFaturaLogica&, Transacao&) {
        throw std::runtime_error("falha simulada");
    };
    DialogosRoteiro r;
    r.mensagem(Casa::contem(QStringLiteral("não foi gravada")), Botao::Ok);
    Table& notas = DMMovPed().TNotas;
    notas.Open();
    ASSERT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor", {1, 310, 1, 5}));
    notas.Edit();
    // Set up by hand instead of through grava(), whose script expects the print question. A failed
    // save shows the error message and does not get that far.
    logica_ = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
    logica_->ModoEdicaoNota = "A";
    logica_->hoje = [] { return kDia; };
    logica_->CabecalhoBotaoGravarClick();
    EXPECT_EQ(r.pendentes(), 0);
    // The delivery parameter is on and the client has an address, so a save that went through
    // would leave lines here. After the failure none may remain.
    EXPECT_TRUE(observacoes(310).isEmpty());
}

KRAV_NOS_DOIS_MOTORES(EntregaNaGravacao);

// ---- the description on the screen's current item ----------------------------------

class DescricaoNaTela : public teste::EmpresaFatura {};

TEST_P(DescricaoNaTela, CorDaFormulaDoProdutoNoItemEnaPesquisa)
{
    contexto().FatModNf = 102;
    gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "ESMALTE"}, {"NOME2", "ESMALTE SINTETICO"}});
    gravaLinha("Formula", {{"Filial", 1}, {"Formula", "F1"}, {"Cod_Reduz", 10}, {"COR", "VERDE"}});
    // F2 belongs to product 11 while the item holds product 10. The colour look-up has to match
    // the product as well as the formula, or ROXO would appear in the description.
    gravaLinha("Formula", {{"Filial", 1}, {"Formula", "F2"}, {"Cod_Reduz", 11}, {"COR", "ROXO"}});
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 400}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}});
    TDMMovPed& dm = DMMovPed();
    // The invoice is opened and positioned before its items, so the item appended below belongs to
    // the current document.
    dm.TNotas.Open();
    ASSERT_TRUE(dm.TNotas.Locate("Filial;Num_Nota", {1, 400}));
    dm.TNotai.Open();
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica l(tela, dm);
    QString pesquisa;
    l.mostraPesquisaItem = [&](const QString& t) { pesquisa = t; };
    for (const char* formula : {"F1", "F2"}) {
        SCOPED_TRACE(formula);
        dm.TNotai.Append();
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"Filial", 1}, {"Num_Nota", 400}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}, {"Num_Item", 1},
                 {"Cod_Reduz", 10}, {"Formula", formula}})
            dm.TNotai.FieldByName(k).SetValue(v);
        l.ComporDescricaoItem();
        // The other product's formula gives no colour.
        const QString esperado = QString("ESMALTE SINTETICO%1 %2").arg(QString(formula) == "F1" ? " VERDE" : "", formula);
        EXPECT_EQ(dm.TNotai.FieldByName("DESCR_PROD").AsString(), esperado);
        EXPECT_EQ(pesquisa, esperado);
        EXPECT_EQ(tela.chamadas.last(), "descricao " + esperado);
        // Drops the unsaved item, so the second formula starts from a fresh row and cannot inherit
        // the first one's description.
        dm.TNotai.Cancel();
    }
}

KRAV_NOS_DOIS_MOTORES(DescricaoNaTela);

} // namespace
