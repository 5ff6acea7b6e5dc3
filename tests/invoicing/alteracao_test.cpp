// Opening an invoice for alteration on both engines: the gates as one
// table of scripted dialogs, the items valued again on their stored
// quantities (a refused lock leaving its item alone), and the header
// cancel that drops what the alteration had pending.

#include "fatura_fixture.h"
#include "data/campo_moeda.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "invoicing/alteracao/alteracao_nota.h"
#include "invoicing/gravacao/conhecimento_tela.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/impostos/impostos_colunas.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/movfatura_logica.h"
#include "products/tabelas_produtos.h"
#include "support/dialogos_roteiro.h"

#include <QDialog>
#include <gtest/gtest.h>

#include <map>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

const QDate kDia(2026, 3, 10);

/// The window as the tests see it, with the list position it was sent to.
class Tela : public TelaMovFaturaSemJanela {
public:
    void habilitaHistoricoEstoque(bool sim) override { chamadas << QStringLiteral("historico %1").arg(sim); }
    void restauraPosicaoLista(const QString& ordem, const ChaveNota& chave) override
    {
        chamadas << QStringLiteral("posicao %1 %2").arg(ordem).arg(chave.Num_Nota);
    }
};

TEST(EscolhaSerieNaAlteracao, NaoEAListaDaInclusao)
{
    struct Caso {
        int fat;
        const char* filial;
        bool mostra;
    };
    const Caso casos[] = {{10, "MATRIZ", true},  {239, "MATRIZ", true},  {103, "MATRIZ", false}, {119, "MATRIZ", false},
                          {86, "MATRIZ", true},  {86, "Folidu SA", false}, {1, "MATRIZ", false}};
    for (const Caso& c : casos)
        EXPECT_EQ(alteracaoMostraEscolhaSerie(c.fat, QString::fromUtf8(c.filial)), c.mostra) << c.fat << c.filial;
    EXPECT_EQ(quantidadeEmVenda(Moeda::deInteiro(10), Moeda::deInteiro(2)), Moeda::deInteiro(5));
    EXPECT_EQ(quantidadeEmVenda(Moeda::deInteiro(10), Moeda()), Moeda::deInteiro(10));
}

class Alteracao : public teste::EmpresaFatura {
public:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasGravacaoNota();
        registraTabelasProdutos();
        ambienteImpostos() = AmbienteImpostos();
        banco().executa("UPDATE Estado SET REGIAOFISC = 'A', PercIcms = 18, ICMS_SAI = 12 WHERE ESTADO = 'SP'");
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"GERA_DUPL", "S"}});
        gravaLinha("Histest", {{"Est_Hist", 51}, {"DESCR_HIST", "VENDA"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "PRODUTO"}, {"CONVERSAO", 2.0}, {"SIT_TRIBUT", "0"}});
        gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 10}, {"REGIAOFISC", "A"}, {"ALIQUOTA", 12.0}, {"BASEICMS", 100.0}});
        for (const char* t : {"NOTAI3", "Duplicat", "Baixadpl"})
            banco().garanteTabela(QString::fromLatin1(t));
    }
    void TearDown() override
    {
        logica_.reset();
        conhecimentoPendente().reset();
        ambienteImpostos() = AmbienteImpostos();
        EmpresaFatura::TearDown();
    }

    static QVariantMap chave(int item = 0)
    {
        QVariantMap m{{"Filial", 1}, {"Num_Nota", 119}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia}};
        if (item)
            m["Num_Item"] = item;
        return m;
    }
    /// A document with a header discount and two items of 10 stock units
    /// (5 selling units) at 100 each.
    static void documento(const QVariantMap& cabecalho = {})
    {
        QVariantMap c = chave();
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"Nat_Oper", 5102}, {"SISTEMA", "F"}, {"SERIE", "1"}, {"Est_Hist", 51}, {"Vlr_Descon", 10.0},
                 {"VLR_NOTA", 2000.0}, {"PERC_ICMS", 18.0}})
            c[k] = v;
        c.insert(cabecalho);
        gravaLinha("Notas", c);
        gravaLinha("NOTAS3", chave());
        for (int item : {1, 2}) {
            QVariantMap r = chave(item);
            for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                     {"Cod_Reduz", 10}, {"QUANTIDADE", 10.0}, {"PRECO_UNIT", 100.0}, {"Nat_Oper", 5102}, {"CalcIcmIpi", "N"}})
                r[k] = v;
            gravaLinha("Notai", r);
        }
    }
    MovFaturaLogica& lista()
    {
        Table& notas = DMMovPed().TNotas;
        if (!notas.Active())
            notas.Open();
        else
            notas.Refresh();
        EXPECT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA", {1, 119, 1, 5, kDia}));
        logica_ = std::make_unique<MovFaturaLogica>(tela_, DMMovPed());
        logica_->temPermissao = [this](const QString& nome, bool) {
            direitos_ << nome;
            return temDireito_;
        };
        logica_->autorizaSenha = [this](int s) {
            senhas_ << s;
            return s != senhaRecusada_;
        };
        logica_->hoje = [this] { return hoje_; };
        return *logica_;
    }
    double baseItem(int item)
    {
        return banco().escalar("SELECT BT_ICMS FROM Notai WHERE Num_Item = ?", {item}).toDouble();
    }
    void sql(const char* comando) { banco().executa(QString::fromLatin1(comando)); }
    /// What each item's valuation on the module's cursors gives (the
    /// product's conversion of 2), nothing written.
    static std::map<int, ResultadoImpostosItem> valoracaoNosCursores(std::initializer_list<int> itens)
    {
        TDMMovPed& m = DMMovPed();
        m.TClifor.Open();
        EXPECT_TRUE(m.TClifor.Locate("Filial;Cod_Clifor", QVariantList{1, 5}));
        m.TEstado.Open();
        EXPECT_TRUE(m.TEstado.Locate("ESTADO", QVariantList{m.TClifor["ESTADO"].AsString()}));
        m.TNotai.Open();
        std::map<int, ResultadoImpostosItem> r;
        for (int item : itens) {
            EXPECT_TRUE(m.TNotai.Locate("Num_Item", QVariantList{item}));
            EntradaImpostosItem e = leEntradaImpostosItem();
            e.item.quantidade = quantidadeEmVenda(e.item.quantidade, Moeda::deInteiro(2));
            r[item] = calculaImpostosItem(e);
        }
        return r;
    }
    /// Every field of `esperado` the tables keep is in its item's rows.
    void gravadoComoNosCursores(std::map<int, ResultadoImpostosItem>& esperado)
    {
        for (auto& [item, valores] : esperado)
            for (const auto& [tabela, campos] : {std::pair{"Notai", &valores.item}, {"NOTAI3", &valores.extensao}}) {
                const DefTabela& def = Catalogo::global().obtem(QString::fromLatin1(tabela));
                for (const auto& [nome, valor] : campos->lista()) {
                    if (!def.campo(nome))
                        continue;
                    SCOPED_TRACE(QStringLiteral("%1 %2 item %3").arg(QLatin1String(tabela), nome).arg(item).toStdString());
                    const QVariant gravado = banco().escalar(
                        QStringLiteral("SELECT %1 FROM %2 WHERE Num_Item = ?").arg(nome, QLatin1String(tabela)), {item});
                    ASSERT_TRUE(gravado.isValid());
                    if (const Moeda* mo = std::get_if<Moeda>(&valor))
                        EXPECT_EQ(Moeda::deDouble(gravado.toDouble()), *mo);
                    else if (const QString* t = std::get_if<QString>(&valor))
                        EXPECT_EQ(gravado.toString(), *t);
                }
            }
    }
    Banco& base() { return banco(); }
    /// Another station's connection holding item `item`'s lock (owner 77).
    std::unique_ptr<Banco> outraComItemTravado(const ChaveDocumento& k, int item)
    {
        auto outra = amb().outraConexao();
        EXPECT_TRUE(outra->travaRegistro(QStringLiteral("Notai"), k.textoItem(item), 77));
        return outra;
    }
    bool emAlteracao() { return logica_->ModoEdicaoNota == QLatin1String("A") && DMMovPed().TNotas.State() == dsEdit; }

    Tela tela_;
    std::unique_ptr<MovFaturaLogica> logica_;
    QList<int> senhas_;
    QStringList direitos_;
    bool temDireito_ = true;
    int senhaRecusada_ = 0;
    QDate hoje_ = kDia.addDays(5);
};

TEST_P(Alteracao, Portas)
{
    using Prepara = std::function<void(Alteracao&, MovFaturaLogica&)>;
    using Roteiro = std::function<void(DialogosRoteiro&)>;
    const Prepara baixada = [](Alteracao& t, MovFaturaLogica&) {
        GravaParametro(t.base(), "1", "NovoDesdobramentoDuplicataFaturamento", 1, true, 0, QString());
        LiberaCacheParametros();
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "119/1"},
                                {"DATA_ENT", kDia}, {"VALOR", 10.0}, {"Nota", 119}});
        gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "119/1"},
                                {"DATA_ENT", kDia}, {"VALOR", 10.0}});
    };
    const Casa senha211 = Casa::texto("Digite senha para liberar alteração em nota fiscal com duplicata já baixada!!!");
    struct Caso {
        const char* nome;
        Prepara prepara;
        Roteiro roteiro;
        bool altera;
        QList<int> senhas;
    };
    const Caso casos[] = {
        {"sem o direito", [](Alteracao& t, MovFaturaLogica&) { t.temDireito_ = false; }, {}, false, {}},
        {"clone dispensa o direito",
         [](Alteracao& t, MovFaturaLogica& l) {
             t.temDireito_ = false;
             l.ClonagemEmAndamento = true;
         },
         {}, true, {77}},
        {"outro modulo", [](Alteracao& t, MovFaturaLogica&) { t.sql("UPDATE Notas SET SISTEMA = 'E'"); },
         [](DialogosRoteiro& r) { r.mensagem(Casa::texto("Nota selecionada não pertence ao Faturamento!"), Botao::Ok); },
         false, {}},
        {"duplicata baixada pede 211", baixada, [&](DialogosRoteiro& r) { r.mensagem(senha211, Botao::Ok); }, true,
         {211, 77}},
        {"duplicata baixada, 211 recusada",
         [&](Alteracao& t, MovFaturaLogica& l) {
             baixada(t, l);
             t.senhaRecusada_ = 211;
         },
         [&](DialogosRoteiro& r) { r.mensagem(senha211, Botao::Ok); }, false, {211}},
        {"nota de hoje nao confere baixas",
         [&](Alteracao& t, MovFaturaLogica& l) {
             baixada(t, l);
             t.hoje_ = kDia;
         },
         {}, true, {77}},
        {"nfe avisa e altera",
         [](Alteracao& t, MovFaturaLogica&) { t.sql("UPDATE Notas SET ChaveAcesso = '3526'"); },
         [](DialogosRoteiro& r) { r.mensagem(Casa::texto(QString::fromUtf16(NotaEletronicaNaoAlterar)), Botao::Ok); },
         true, {77}},
        {"clone com a 77 recusada",
         [](Alteracao& t, MovFaturaLogica& l) {
             l.ClonagemEmAndamento = true;
             t.senhaRecusada_ = 77;
         },
         {}, false, {77}},
        {"103 com contingencia: sem escolha",
         [](Alteracao& t, MovFaturaLogica&) {
             contexto().FatModNf = 103;
             t.sql("UPDATE Filial SET HabilitaNfScan = 'S'");
             DMFilial().TFilial.Refresh();
         },
         {}, true, {77}},
        {"10: escolha cancelada",
         [](Alteracao&, MovFaturaLogica& l) {
             contexto().FatModNf = 10;
             l.ClonagemEmAndamento = true;
         },
         [](DialogosRoteiro& r) { r.dialogo(QStringLiteral("TfoEscolheNota"), [](QDialog&) { return int(QDialog::Rejected); }); },
         false, {77}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"Notas", "NOTAS3", "Notai", "Duplicat", "Baixadpl"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        GravaParametro(banco(), "1", "NovoDesdobramentoDuplicataFaturamento", 1, false, 0, QString());
        banco().executa("UPDATE Filial SET HabilitaNfScan = 'N'");
        LiberaCacheParametros();
        contexto().FatModNf = 1;
        temDireito_ = true;
        senhaRecusada_ = 0;
        hoje_ = kDia.addDays(5);
        senhas_.clear();
        documento({{"Vlr_Descon", 0.0}});
        MovFaturaLogica& l = lista();
        c.prepara(*this, l);
        // The list reads the row as the case left it.
        Table& notas = DMMovPed().TNotas;
        notas.Refresh();
        ASSERT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA", {1, 119, 1, 5, kDia}));
        l.ChaveNotaLista = {};
        const bool clone = l.ClonagemEmAndamento;
        {
            DialogosRoteiro r;
            if (c.roteiro)
                c.roteiro(r);
            l.BotaoAlterarClick();
            EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
        }
        EXPECT_EQ(emAlteracao(), c.altera);
        EXPECT_EQ(senhas_, c.senhas);
        // A clone's pass past the right lasts only while its alteration does.
        EXPECT_EQ(l.ClonagemEmAndamento, clone && c.altera);
        if (c.altera) {
            EXPECT_TRUE(l.RegravaDuplicatas);
            EXPECT_TRUE(l.SaidaPermitida);
            EXPECT_EQ(l.ChaveNotaLista.Num_Nota, 119);
            EXPECT_TRUE(tela_.chamadas.contains(QStringLiteral("historico 0")));
            DMMovPed().TNotas.Cancel();
        }
        EXPECT_NE(DMMovPed().TNotas.State(), dsEdit);
    }
}

// The header's discount values every item again on its stored quantity
// over the product's conversion: 10 stock units at 100 are 5 selling
// units, a base of 500. An item held by another station is left alone.
TEST_P(Alteracao, ItensValoradosDeNovo)
{
    documento();
    const ChaveDocumento k{1, 119, 1, 5, kDia};
    auto outra = outraComItemTravado(k, 2);
    MovFaturaLogica& l = lista();
    l.RecalculaImpostosItem = true;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        l.BotaoAlterarClick();
        EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
    }
    ASSERT_TRUE(emAlteracao());
    EXPECT_DOUBLE_EQ(baseItem(1), 500.0);
    EXPECT_DOUBLE_EQ(baseItem(2), 0.0);
    EXPECT_FALSE(l.RecalculaImpostosItem);
    DMMovPed().TNotas.Cancel();
    outra->liberaTudo(77);

    // Without a discount, or for a document brought from another system's
    // file, nothing is valued again.
    for (const char* caso : {"sem desconto", "importada"}) {
        SCOPED_TRACE(caso);
        banco().executa("UPDATE Notai SET BT_ICMS = NULL");
        if (QLatin1String(caso) == QLatin1String("sem desconto"))
            banco().executa("UPDATE Notas SET Vlr_Descon = 0");
        else
            banco().executa("UPDATE Notas SET Vlr_Descon = 10");
        banco().executa(QStringLiteral("UPDATE NOTAS3 SET ImportadaXmlOutroSist = '%1'")
                            .arg(QLatin1String(caso) == QLatin1String("importada") ? "S" : ""));
        lista().BotaoAlterarClick();
        ASSERT_TRUE(emAlteracao());
        EXPECT_DOUBLE_EQ(baseItem(1), 0.0);
        DMMovPed().TNotas.Cancel();
    }
}

// The re-valuation reads the document's rows once per table and values
// every item with the document's header, client and state read once: each
// item must come out as the module's cursors value it alone, an item with
// its extension row and rates as well as one with none (the row created).
TEST_P(Alteracao, ItensValoradosComoNosCursores)
{
    documento();
    sql("UPDATE Natuoper SET PIS = 'T', COFINS = 'T', IPI = 'T'");
    sql("UPDATE Estproma SET PercPis = 1.65, SUBST_TRIB = 'S', PER_IPI_S = 10, PisAliqQtd = 'N'");
    sql("UPDATE Notai SET QUANTIDADE = 7, PRECO_UNIT = 37.5, VLR_DESCIT = 3, SIT_TRIBUT = '020' WHERE Num_Item = 2");
    QVariantMap x = chave(1);
    for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"PercPis", 1.65}, {"PercCofins", 7.6}, {"VlrBasePis", 120.0}, {"IssqnRetido", "N"}})
        x[k] = v;
    gravaLinha("NOTAI3", x);

    // What each item's valuation on the cursors writes, before anything is.
    MovFaturaLogica& l = lista();
    std::map<int, ResultadoImpostosItem> esperado = valoracaoNosCursores({1, 2});
    ASSERT_NE(esperado[1].item.moeda(QStringLiteral("Vlr_Pis")), Moeda());
    ASSERT_NE(esperado[2].item.moeda(QStringLiteral("VLR_IPI")), Moeda());

    l.BotaoAlterarClick();
    ASSERT_TRUE(emAlteracao());
    gravadoComoNosCursores(esperado);
    DMMovPed().TNotas.Cancel();
}

// One document whose items go from one nature to another and back (the
// CFOP's own and the item's), one without a nature of its own nor an
// extension row after ones with both: each item is
// valued under its own rows, as on the cursors, none under the previous
// item's.
TEST_P(Alteracao, ItensDeNaturezasAlternadasValoradosComoNosCursores)
{
    documento();
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5101}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"PIS", "T"}, {"COFINS", "T"}});
    if (DMMovPed().TNatuOper.Active())
        DMMovPed().TNatuOper.Refresh();
    sql("UPDATE Estproma SET PercPis = 1.65, PercCofins = 7.6, PisAliqQtd = 'N'");
    for (const auto& [item, natureza] : {std::pair{2, 5101}, {3, 5102}, {4, 5101}, {5, 0}}) {
        QVariantMap r = chave(item);
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"Cod_Reduz", 10}, {"QUANTIDADE", 10.0 * item}, {"PRECO_UNIT", 100.0}, {"Nat_Oper", natureza},
                 {"CalcIcmIpi", "N"}})
            r[k] = v;
        if (item == 2)
            sql("DELETE FROM Notai WHERE Num_Item = 2");
        gravaLinha("Notai", r);
    }
    // Rates on the extension rows of all but the last.
    for (int item : {1, 2, 3, 4}) {
        QVariantMap x = chave(item);
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"PercPis", 1.65}, {"PercCofins", 7.6}, {"VlrBasePis", 1.0}, {"IssqnRetido", "N"}})
            x[k] = v;
        gravaLinha("NOTAI3", x);
    }

    MovFaturaLogica& l = lista();
    std::map<int, ResultadoImpostosItem> esperado = valoracaoNosCursores({1, 2, 3, 4, 5});
    // The natures do tell the items apart.
    ASSERT_EQ(esperado[1].item.moeda(QStringLiteral("Vlr_Pis")), Moeda());
    ASSERT_NE(esperado[2].item.moeda(QStringLiteral("Vlr_Pis")), Moeda());
    ASSERT_EQ(esperado[3].item.moeda(QStringLiteral("Vlr_Pis")), Moeda());
    ASSERT_NE(esperado[4].item.moeda(QStringLiteral("Vlr_Pis")), Moeda());

    const RevaloracaoItens r = revaloraItensNota(l);
    EXPECT_EQ(r.valorados, 5);
    gravadoComoNosCursores(esperado);
    if (DMMovPed().TNotas.State() == dsEdit)
        DMMovPed().TNotas.Cancel();
}

// Valued again with nothing changed, the items' rows are not written; a
// value changed by hand is written back, and the screen's item cursor
// shows it.
TEST_P(Alteracao, ValoracaoRepetidaSoGravaOQueMudou)
{
    documento();
    MovFaturaLogica& l = lista();
    const RevaloracaoItens primeira = revaloraItensNota(l);
    EXPECT_EQ(primeira.valorados, 2);
    EXPECT_EQ(primeira.alterados, 2);
    const RevaloracaoItens segunda = revaloraItensNota(l);
    EXPECT_EQ(segunda.valorados, 2);
    EXPECT_EQ(segunda.alterados, 0);
    EXPECT_DOUBLE_EQ(baseItem(1), 500.0);

    sql("UPDATE Notai SET BT_ICMS = 1 WHERE Num_Item = 2");
    DMMovPed().TNotai.Refresh();
    const RevaloracaoItens terceira = revaloraItensNota(l);
    EXPECT_EQ(terceira.alterados, 1);
    EXPECT_DOUBLE_EQ(baseItem(2), 500.0);
    Table& itens = DMMovPed().TNotai;
    ASSERT_TRUE(itens.Locate("Num_Item", QVariantList{2}));
    EXPECT_DOUBLE_EQ(itens["BT_ICMS"].AsFloat(), 500.0);
    if (DMMovPed().TNotas.State() == dsEdit)
        DMMovPed().TNotas.Cancel();
}

// Every row holding other values than the valuation gives, each in another
// set of the engine's columns (so each takes its own partial statement,
// texts and numbers among them): valued again, every column of every item
// and extension row is as the first valuation left it.
TEST_P(Alteracao, RevaloracaoDeLinhasTodasDiferentesDeixaODocumentoIgual)
{
    documento();
    QVariantMap terceiro = chave(3);
    for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"Cod_Reduz", 10}, {"QUANTIDADE", 4.0}, {"PRECO_UNIT", 12.5}, {"Nat_Oper", 5102}, {"CalcIcmIpi", "N"}})
        terceiro[k] = v;
    gravaLinha("Notai", terceiro);
    sql("UPDATE Natuoper SET PIS = 'T', COFINS = 'T', IPI = 'T'");
    sql("UPDATE Estproma SET PercPis = 1.65, PercCofins = 7.6, PER_IPI_S = 10, PisAliqQtd = 'N'");
    MovFaturaLogica& l = lista();
    ASSERT_EQ(revaloraItensNota(l).alterados, 3);

    const auto linhas = [this](const char* tabela) {
        const DefTabela& def = Catalogo::global().obtem(QString::fromLatin1(tabela));
        QStringList colunas;
        for (const DefCampo& c : def.campos)
            colunas << c.nome;
        std::vector<QVariantList> r;
        ConsultaLinhas(base(), QStringLiteral("SELECT %1 FROM %2 ORDER BY Num_Item").arg(colunas.join(", "), tabela), {},
                       [&](const LinhaConsulta& x) {
                           QVariantList v;
                           for (qsizetype i = 0; i < colunas.size(); ++i)
                               v << (x.nulo(int(i)) ? QVariant() : x.valor(int(i)));
                           r.push_back(v);
                       });
        return std::pair{colunas, r};
    };
    const auto [colunasItem, itens] = linhas("Notai");
    const auto [colunasExtensao, extensoes] = linhas("NOTAI3");
    ASSERT_EQ(itens.size(), 3u);
    ASSERT_EQ(extensoes.size(), 3u);

    // Item n loses the columns the engine writes to it at the places i with
    // i % 3 == n % 3 (NULL for numbers, another text for texts).
    std::map<int, ResultadoImpostosItem> valores = valoracaoNosCursores({1, 2, 3});
    int perdidas = 0;
    for (const auto& [tabela, escritas] : {std::pair{"Notai", &colunasEscritasItemImposto()},
                                           {"NOTAI3", &colunasEscritasExtensaoImposto()}}) {
        const DefTabela& def = Catalogo::global().obtem(QString::fromLatin1(tabela));
        for (int item : {1, 2, 3})
            for (qsizetype i = 0; i < escritas->size(); ++i) {
                const DefCampo* c = def.campo((*escritas)[i]);
                const CamposEscritos& dele = QLatin1String(tabela) == QLatin1String("Notai") ? valores[item].item
                                                                                             : valores[item].extensao;
                if (!c || i % 3 != item % 3 || !dele.contem(c->nome))
                    continue;
                ++perdidas;
                const QString novo = c->tipo == TipoCampo::String ? QStringLiteral("'x'") : QStringLiteral("NULL");
                sql(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE Num_Item = %4")
                        .arg(QLatin1String(tabela), c->nome, novo)
                        .arg(item)
                        .toLatin1()
                        .constData());
            }
    }
    ASSERT_GT(perdidas, 20);
    ASSERT_NE(linhas("Notai").second, itens);
    ASSERT_NE(linhas("NOTAI3").second, extensoes);
    DMMovPed().TNotai.Refresh();
    EXPECT_EQ(revaloraItensNota(l).alterados, 3);
    const auto [c1, depoisItens] = linhas("Notai");
    const auto [c2, depoisExtensoes] = linhas("NOTAI3");
    for (const auto& [colunas, antes, depois] :
         {std::tuple{&colunasItem, &itens, &depoisItens}, {&colunasExtensao, &extensoes, &depoisExtensoes}})
        for (size_t r = 0; r < antes->size(); ++r)
            for (qsizetype i = 0; i < colunas->size(); ++i)
                EXPECT_EQ((*antes)[r][i], (*depois)[r][i]) << (*colunas)[i].toStdString() << " item " << r + 1;

    // The screen's item cursor shows at once every field of every item as
    // the table holds it now, walked from where it stands (the first row):
    // First would read the rows again after any write.
    Table& cursor = DMMovPed().TNotai;
    ASSERT_TRUE(cursor.Bof());
    size_t lidas = 0;
    for (; !cursor.Eof(); cursor.Next(), ++lidas) {
        ASSERT_LT(lidas, depoisItens.size());
        for (qsizetype i = 0; i < c1.size(); ++i) {
            const QVariant& novo = depoisItens[lidas][i];
            Field& f = cursor[c1[i]];
            SCOPED_TRACE(c1[i].toStdString() + " item " + std::to_string(lidas + 1));
            if (!novo.isValid())
                EXPECT_TRUE(f.IsNull());
            else if (f.DataType() == TipoCampo::Date)
                EXPECT_EQ(f.AsDate().toString(Qt::ISODate), novo.toString().left(10));
            else if (novo.typeId() == QMetaType::QString)
                EXPECT_EQ(f.AsString(), novo.toString());
            else
                EXPECT_DOUBLE_EQ(f.AsFloat(), novo.toDouble());
        }
    }
    EXPECT_EQ(lidas, depoisItens.size());
    if (DMMovPed().TNotas.State() == dsEdit)
        DMMovPed().TNotas.Cancel();
}

// An item held by another station is valued from its row as it stands once
// the lock is given up while the question waits, not from the row read
// before the question.
TEST_P(Alteracao, ItemLiberadoNaPerguntaValoradoPelaLinhaDeDepois)
{
    documento();
    const ChaveDocumento k{1, 119, 1, 5, kDia};
    auto outra = outraComItemTravado(k, 2);
    MovFaturaLogica& l = lista();
    RevaloracaoItens r;
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Ok, [&] {
            outra->executa(QStringLiteral("UPDATE Notai SET PRECO_UNIT = 300 WHERE Num_Item = 2"));
            outra->liberaTudo(77);
        });
        r = revaloraItensNota(l);
        EXPECT_EQ(roteiro.pendentes(), 0) << roteiro.textos().join(" | ").toStdString();
    }
    EXPECT_EQ(r.valorados, 2);
    EXPECT_TRUE(r.pulados.isEmpty());
    EXPECT_DOUBLE_EQ(baseItem(1), 500.0);
    EXPECT_DOUBLE_EQ(baseItem(2), 1500.0);
    // Nothing of this alteration stays held.
    EXPECT_TRUE(outra->travaRegistro(QStringLiteral("Notai"), k.textoItem(1), 78));
    EXPECT_TRUE(outra->travaRegistro(QStringLiteral("Notai"), k.textoItem(2), 78));
    outra->liberaTudo(78);
    if (DMMovPed().TNotas.State() == dsEdit)
        DMMovPed().TNotas.Cancel();
}

// "Cancelar" of an alteration: the header and the transport document
// lose what was pending, the list goes back to the position its
// "Consultar" saved.
TEST_P(Alteracao, CancelamentoDescartaPendencias)
{
    documento({{"Vlr_Descon", 0.0}});
    MovFaturaLogica& l = lista();
    l.BotaoAlterarClick();
    ASSERT_TRUE(emAlteracao());
    Table& notas = DMMovPed().TNotas;
    notas["VLR_NOTA"].SetAsFloat(999);
    conhecimentoPendente() = Conhecimento{1, 119, kDia};
    l.PosicaoListaSalva = MovFaturaLogica::PosicaoLista{QStringLiteral("Cliente"), {1, 77, 1, 5, kDia}};
    l.CabecalhoBotaoCancelarClick();
    EXPECT_EQ(notas.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(notas["VLR_NOTA"].AsFloat(), 2000.0);
    EXPECT_FALSE(conhecimentoPendente().has_value());
    EXPECT_FALSE(l.PosicaoListaSalva.has_value());
    EXPECT_TRUE(tela_.chamadas.contains(QStringLiteral("posicao Cliente 77")));
    EXPECT_TRUE(tela_.chamadas.contains(QStringLiteral("historico 1")));
    // The lock went with the edit: another station may alter it now.
    auto outra = amb().outraConexao();
    EXPECT_TRUE(outra->travaRegistro(QStringLiteral("Notas"), QStringLiteral("1|119|1|5|2026-03-10"), 78));
}

// A consult that only printed leaves its position unused; the cancel of a
// later alteration of another document goes back to that document's row,
// not to the consulted one. A deletion goes back to no earlier action's row.
TEST_P(Alteracao, CancelamentoVoltaAPosicaoDaPropriaAlteracao)
{
    documento({{"Vlr_Descon", 0.0}});
    QVariantMap outra = chave();
    outra["Num_Nota"] = 118;
    outra["Nat_Oper"] = 5102;
    outra["SISTEMA"] = "F";
    gravaLinha("Notas", outra);
    MovFaturaLogica& l = lista();
    JanelaFaturaLogica janela(l, DMMovPed());
    int impressas = 0;
    janela.imprimeNota = [&] { ++impressas; };
    Table& notas = DMMovPed().TNotas;
    ASSERT_TRUE(notas.Locate("Filial;Num_Nota", {1, 118}));
    janela.BotaoConsultarClick();
    EXPECT_EQ(impressas, 1);
    ASSERT_TRUE(l.PosicaoListaSalva);
    EXPECT_EQ(l.PosicaoListaSalva->chave.Num_Nota, 118);

    ASSERT_TRUE(notas.Locate("Filial;Num_Nota", {1, 119}));
    l.BotaoAlterarClick();
    ASSERT_TRUE(emAlteracao());
    tela_.chamadas.clear();
    l.CabecalhoBotaoCancelarClick();
    EXPECT_TRUE(tela_.chamadas.contains(QStringLiteral("posicao Nota 119"))) << tela_.chamadas.join(", ").toStdString();
    EXPECT_FALSE(tela_.chamadas.contains(QStringLiteral("posicao Nota 118")));
    EXPECT_FALSE(l.PosicaoListaSalva);

    // consulted again, then a deletion of the other refused for a settled
    // receivable (where the list's sort is put back)
    banco().executa("UPDATE FATURCFG SET CreCob = 'S' WHERE Filial = 1");
    gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "119/1"},
                            {"DATA_ENT", kDia}, {"Nota", 119}, {"VALOR", 10.0}});
    gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "119/1"},
                            {"DATA_ENT", kDia}, {"VALOR", 10.0}});
    ASSERT_TRUE(notas.Locate("Filial;Num_Nota", {1, 118}));
    janela.BotaoConsultarClick();
    ASSERT_TRUE(notas.Locate("Filial;Num_Nota", {1, 119}));
    tela_.chamadas.clear();
    DialogosRoteiro r;
    r.mensagem(Casa::contem("Confirma exclusao da nota"), Botao::Sim)
        .entrada(Casa::texto("Motivo :"), QStringLiteral("1234567890"))
        .mensagem(Casa::contem("Impossivel excluir NF com duplicata ja baixada Nota : 119"), Botao::Ok);
    l.BotaoExcluirClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 119").toInt(), 1);
    EXPECT_FALSE(tela_.chamadas.contains(QStringLiteral("posicao Nota 118"))) << tela_.chamadas.join(", ").toStdString();
    EXPECT_FALSE(l.PosicaoListaSalva);
}

KRAV_NOS_DOIS_MOTORES(Alteracao);

} // namespace
