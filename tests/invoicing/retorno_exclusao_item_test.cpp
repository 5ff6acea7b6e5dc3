// The invoice window's processing return ("Confirma" of the remittance
// list) and item deletion on both engines: what each writes in its one
// transaction, what a refused lock or a short balance leaves, a second
// station killed inside that transaction, and two stations on one origin
// or one document.

#include "fatura_fixture.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/itens/exclusao_item.h"
#include "invoicing/itens/retorno_beneficiamento.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/tela/painel_retorno_beneficiamento.h"
#include "invoicing/tela/popup_lista_notas.h"
#include "products/busca_produto.h"
#include "products/cadastro_produto.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "services/log_sistema.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"
#include "ui/edit_dados.h"
#include "ui/janela_documento.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

const QDate kDia(2026, 3, 10);
const QDate kRemessa(2026, 3, 1);
const QString kTravado = QStringLiteral("Existe outro usuário alterando este registro");

TEST(RetornoBeneficiamento, ChaveECodigoDeBarrasDaOrigem)
{
    EXPECT_EQ(chaveRemessa(4567, 3), QStringLiteral("4567      3  "));
    struct Caso {
        const char* nome;
        QString codigo;
        std::optional<OrigemCodigoBarras> esperado;
    };
    const QString bom = QStringLiteral("004567") + "1" + "002345" + "15082023" + "003" + "123456";
    const Caso casos[] = {
        {"30 caracteres", bom, OrigemCodigoBarras{4567, 1, 2345, 3, QDate(2023, 8, 15)}},
        {"29 caracteres", bom.left(29), std::nullopt},
        {"31 caracteres", bom + "0", std::nullopt},
        {"letra no numero", QString(bom).replace(2, 1, "A"), std::nullopt},
        {"letra no que nao se usa", QString(bom).replace(29, 1, "x"), std::nullopt},
        {"data impossivel", QString(bom).replace(13, 2, "32"), std::nullopt},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(leCodigoBarrasOrigem(c.codigo), c.esperado) << c.nome;
    EXPECT_EQ(sistemaPedidoDoCfop(5102), QStringLiteral("0"));
    EXPECT_EQ(sistemaPedidoDoCfop(1102), QStringLiteral("1"));
}

class RetornoExclusaoItem : public teste::EmpresaFatura {
protected:
    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica;
    QList<int> senhas;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        if (HasFatalFailure())
            return;
        registraTabelasEstoque();
        registraTabelasCadastroProduto();
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"Param_Hist", 60}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5902}, {"COMPLNATOP", "D"}, {"GERA_DUPL", "N"}});
        for (const char* t : {"Sldpr", "Pdcps", "Pdcpi", "BENEF", "ObsNotai", "NOTAI3", "Condicio", "OrcaOfic",
                              "nfe_notai_medicamentos", "nfe_notai_veic", "Nfe_notai_imp"})
            banco().garanteTabela(QString::fromLatin1(t));
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "TECIDO"}, {"UNID_PAD", "UN"}, {"CONVERSAO", 1.0},
                                {"SIT_TRIBUT", "0"}});
    }
    void TearDown() override
    {
        janela.reset();
        if (DMMovPed().TNotas.Active())
            DMMovPed().TNotas.Cancel();
        logica.reset();
        servicosGravacaoNota().marco = nullptr;
        EmpresaFatura::TearDown();
    }

    static void documento(int numero, const QVariantMap& campos)
    {
        QVariantMap c{{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                      {"SISTEMA", "F"}, {"SERIE", "1"}, {"Est_Hist", 51}};
        for (auto it = campos.begin(); it != campos.end(); ++it)
            c[it.key()] = it.value();
        gravaLinha("Notas", c);
    }
    static void item(int numero, int numItem, const QVariantMap& campos, const QDate& dia = kDia)
    {
        QVariantMap c{{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia},
                      {"Num_Item", numItem}, {"Cod_Reduz", 10}, {"Cod_Deposi", 1}, {"ANO_MES", "202603"},
                      {"Parametro", 60}, {"QUANTIDADE", 40.0}, {"PRECO_UNIT", 7.5}, {"Nat_Oper", 5102}};
        for (auto it = campos.begin(); it != campos.end(); ++it)
            c[it.key()] = it.value();
        gravaLinha("Notai", c);
    }
    /// A remittance item of client 5 (document `numero`, item 1) with its
    /// open balance.
    static void origem(int numero, double saldo)
    {
        item(numero, 1, {{"QUANTIDADE", 10.0}, {"DESCR_PROD", "TECIDO CRU"}, {"Nat_Oper", 1901}}, kRemessa);
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", numero}, {"OTipo_Nota", 1}, {"OData_Ent", kRemessa},
                             {"ONum_Item", 1}, {"DCodClifor", 0}, {"Saldo", saldo}, {"Saldo2", saldo}, {"Cod_Reduz", 10}});
    }
    static void vinculo(int origemNota, int numero, int numItem, double quantidade)
    {
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", origemNota}, {"OTipo_Nota", 1},
                             {"OData_Ent", kRemessa}, {"ONum_Item", 1}, {"DCodClifor", 5}, {"DNum_Nota", numero},
                             {"DTipo_Nota", 1}, {"DData_Ent", kDia}, {"DNum_Item", numItem}, {"Quantidade", quantidade}});
    }
    QVariant valor(const QString& sql, const QVariantList& v = {}) { return banco().escalar(sql, v); }
    double saldoOrigem(int numero)
    {
        return valor("SELECT Saldo FROM BENEF WHERE ONum_Nota = ? AND DNum_Nota IS NULL", {numero}).toDouble();
    }
    int vinculos(int numero) { return valor("SELECT COUNT(*) FROM BENEF WHERE DNum_Nota = ?", {numero}).toInt(); }
    int itens(int numero) { return valor("SELECT COUNT(*) FROM Notai WHERE Num_Nota = ?", {numero}).toInt(); }

    /// The screen on document `numero`: in edit as while items are typed
    /// (`edita`), and the logic over it.
    MovFaturaLogica& tela_(int numero, bool edita)
    {
        Table& n = DMMovPed().TNotas;
        if (!n.Active())
            n.Open();
        n.Cancel();
        n.Refresh();
        EXPECT_TRUE(n.FindKey({1, numero, 1, 5, kDia}));
        if (edita)
            n.Edit();
        if (!DMMovPed().TNotai.Active())
            DMMovPed().TNotai.Open();
        DMMovPed().TNotai.Refresh();
        logica = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        logica->calculaImpostosItem = [] {
            Table& i = DMMovPed().TNotai;
            i[QStringLiteral("BT_ICMS")].SetAsFloat(i[QStringLiteral("QUANTIDADE")].AsFloat() *
                                                    i[QStringLiteral("PRECO_UNIT")].AsFloat());
        };
        logica->custoItemNota = [] {};
        logica->temPermissao = [](const QString&, bool) { return true; };
        logica->autorizaSenha = [this](int s) {
            senhas << s;
            return false;
        };
        logica->ModoEdicaoNota = edita ? QStringLiteral("I") : QStringLiteral("A");
        logica->MaxItensNota = 30;
        tela.unidade = QStringLiteral("UN");
        tela.ncm = QStringLiteral("12345678");
        return *logica;
    }
    /// The window's tab on a return document 500 with a new item, shown
    /// and active as a clerk has it.
    /// The window's tab inside a document window, whose Enter walk sees
    /// the keys first.
    PainelRetornoBeneficiamento* painel()
    {
        documento(500, {{"Nat_Oper", 5902}, {"COMPLNATOP", "D"}});
        MovFaturaLogica& l = tela_(500, true);
        l.ListaBotaoIncluirClick();
        janela = std::make_unique<JanelaDocumento>(QStringLiteral("TfoMovFatura"));
        auto* p = new PainelRetornoBeneficiamento(l);
        janela->adicionaAba(p, QStringLiteral("Beneficiamento"));
        janela->resize(1200, 600);
        janela->show();
        janela->activateWindow();
        QApplication::setActiveWindow(janela.get());
        p->mostrada();
        return p;
    }
    std::unique_ptr<JanelaDocumento> janela;
    static void tecla(QWidget* w, int k, const QString& texto = QString())
    {
        QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier, texto);
        QApplication::sendEvent(w, &ev);
    }
    static void digita(QWidget* w, const QString& texto)
    {
        for (QChar c : texto)
            tecla(w, Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
    }
    /// A remittance item (item 1) of `cliente` for `produto`, its origin
    /// open with `saldo`.
    static void origemDe(int numero, int cliente, int produto, double saldo)
    {
        item(numero, 1, {{"Cod_Clifor", cliente}, {"Cod_Reduz", produto}, {"QUANTIDADE", 10.0}, {"Nat_Oper", 1901}}, kRemessa);
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", cliente}, {"ONum_Nota", numero}, {"OTipo_Nota", 1},
                             {"OData_Ent", kRemessa}, {"ONum_Item", 1}, {"DCodClifor", 0}, {"Saldo", saldo}, {"Saldo2", saldo},
                             {"Cod_Reduz", produto}});
    }
    static QList<int> notas(const RetornoBeneficiamento& r)
    {
        QList<int> n;
        for (const RemessaAberta& a : r.remessas())
            n << a.oNumNota;
        return n;
    }

    /// A return document 500 (nature 5902 "D") whose new item stands on the
    /// remittance list's row of origin `origemNota`, quantity `quantidade`.
    std::unique_ptr<RetornoBeneficiamento> retorno(int origemNota, double quantidade)
    {
        documento(500, {{"Nat_Oper", 5902}, {"COMPLNATOP", "D"}});
        MovFaturaLogica& l = tela_(500, true);
        l.ListaBotaoIncluirClick();
        EXPECT_EQ(DMMovPed().TNotai.State(), dsInsert);
        auto r = std::make_unique<RetornoBeneficiamento>(l);
        r->TabSheet7Show();
        for (int k = 0; k < int(r->remessas().size()); ++k)
            if (r->remessas()[size_t(k)].oNumNota == origemNota)
                r->DBEdit23Change(k);
        DMMovPed().TNotai[QStringLiteral("QUANTIDADE")].SetAsFloat(quantidade);
        return r;
    }
};

// The list follows the client's open origins; a row fills the new item;
// "Confirma" writes the item, its link and the lowered origin together:
// all of the balance gives "t", part of it "p"; more than the balance, read
// again under the origin's lock, writes nothing.
TEST_P(RetornoExclusaoItem, ConfirmaBaixaAOrigem)
{
    struct Caso {
        const char* nome;
        double quantidade;
        bool gravado;
        const char* ordem;
        double saldo;
        int linhasDepois;
    };
    const Caso casos[] = {
        {"todo o saldo", 10, true, "t40", 0, 0},
        {"parte do saldo", 4, true, "p40", 6, 1},
        {"mais que o saldo", 12, false, "", 10, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"Notas", "Notai", "NOTAI3", "BENEF"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        origem(40, 10);
        origem(41, 0); // settled: not listed
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 6}, {"ONum_Nota", 42}, {"OTipo_Nota", 1}, {"OData_Ent", kRemessa},
                             {"ONum_Item", 1}, {"DCodClifor", 0}, {"Saldo", 5.0}}); // another client's
        auto r = retorno(40, 10);
        ASSERT_EQ(r->remessas().size(), 1u);
        EXPECT_EQ(r->remessas()[0].chave, chaveRemessa(40, 1));
        EXPECT_EQ(r->descricao, QStringLiteral("TECIDO CRU"));
        EXPECT_DOUBLE_EQ(DMMovPed().TNotai[QStringLiteral("PRECO_UNIT")].AsFloat(), 7.5);
        DMMovPed().TNotai[QStringLiteral("QUANTIDADE")].SetAsFloat(c.quantidade);
        {
            DialogosRoteiro roteiro;
            if (!c.gravado)
                roteiro.mensagem(Casa::texto("Quantidade maior que o saldo"), Botao::Ok);
            EXPECT_EQ(r->btnGravaBenefClick(), c.gravado);
        }
        EXPECT_EQ(itens(500), c.gravado ? 1 : 0);
        EXPECT_EQ(vinculos(500), c.gravado ? 1 : 0);
        EXPECT_DOUBLE_EQ(saldoOrigem(40), c.saldo);
        EXPECT_EQ(int(r->remessas().size()), c.linhasDepois);
        if (c.gravado) {
            EXPECT_EQ(valor("SELECT ORDCOMPCLI FROM Notai WHERE Num_Nota = 500").toString(), QLatin1String(c.ordem));
            EXPECT_EQ(valor("SELECT DESCR_PROD FROM Notai WHERE Num_Nota = 500").toString(), QStringLiteral("TECIDO CRU"));
            EXPECT_DOUBLE_EQ(valor("SELECT Quantidade FROM BENEF WHERE DNum_Nota = 500").toDouble(), c.quantidade);
        }
        DMMovPed().TNotas.Cancel();
    }
}

// With "BloqSldNeg" on, an outgoing history and no stock, the balance is
// told and password 127 asked; refused, nothing is written. Off, no check.
TEST_P(RetornoExclusaoItem, EstoqueDoConfirma)
{
    for (const char* bloqueia : {"S", "N"}) {
        SCOPED_TRACE(bloqueia);
        for (const char* t : {"Notas", "Notai", "NOTAI3", "BENEF"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        banco().executa("UPDATE Filial SET BloqSldNeg = ? WHERE Filial = 1", {QString::fromLatin1(bloqueia)});
        DMFilial().TFilial.Refresh();
        senhas.clear();
        origem(40, 10);
        auto r = retorno(40, 3);
        const bool s = bloqueia == std::string("S");
        {
            DialogosRoteiro roteiro;
            if (s) {
                roteiro.mensagem(Casa::texto(QStringLiteral("Produto sem saldo: ") + QString(8, QLatin1Char(' ')) + "0,00"),
                                 Botao::Ok);
            }
            EXPECT_EQ(r->btnGravaBenefClick(), !s);
        }
        EXPECT_EQ(senhas, s ? QList<int>{127} : QList<int>{});
        EXPECT_EQ(itens(500), s ? 0 : 1);
        EXPECT_DOUBLE_EQ(saldoOrigem(40), s ? 10 : 7);
        DMMovPed().TNotas.Cancel();
    }
}

// Installation 144's barcode locates the origin item in the list; a wrong
// code is refused with its message.
TEST_P(RetornoExclusaoItem, CodigoDeBarrasLocalizaAOrigem)
{
    origem(40, 10);
    origem(4567, 6);
    auto r = retorno(40, 1);
    ASSERT_EQ(r->remessas().size(), 2u);
    const QString codigo = QStringLiteral("004567") + "1" + "000005" + "01032026" + "001" + "000000";
    EXPECT_TRUE(r->Edit2Exit(codigo));
    EXPECT_EQ(r->remessas()[size_t(r->atual())].oNumNota, 4567);
    EXPECT_DOUBLE_EQ(DMMovPed().TNotai[QStringLiteral("QUANTIDADE")].AsFloat(), 6.0);
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Codigo inválido."), Botao::Ok);
    EXPECT_FALSE(r->Edit2Exit(codigo.left(29)));
}

// Installation 144 with the keyboard: the list starts on the document's
// client; "Produto" ticked empties it and opens the products by name; Enter
// on a product (in the list, or in the name box after typing) lists every
// client's open origins of that product, by number then client, and moves
// on to "Quant"; cleared, the client's list comes back.
TEST_P(RetornoExclusaoItem, ListaDeProdutosFiltraAsRemessas)
{
    contexto().FatModNf = 144;
    gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 11}, {"NOME1", "ALGODAO"}, {"UNID_PAD", "UN"}, {"CONVERSAO", 1.0},
                            {"SIT_TRIBUT", "0"}});
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 6}, {"Nome", "OUTRO"}});
    origemDe(44, 6, 10, 5);
    origemDe(40, 5, 10, 10);
    origemDe(43, 5, 11, 8);
    origemDe(41, 6, 10, 0); // settled
    origemDe(42, 6, 11, 3);
    auto p = painel();
    ASSERT_TRUE(p->produtos && p->buscaProduto);
    EXPECT_FALSE(p->produtos->isEnabled());
    EXPECT_EQ(notas(p->logica), (QList<int>{40, 43}));

    p->CheckBox1->click();
    EXPECT_TRUE(p->produtos->isEnabled());
    EXPECT_TRUE(p->buscaProduto->EdDescricao->hasFocus());
    EXPECT_EQ(notas(p->logica), QList<int>{});

    // The list on a new first row: the item takes its balance.
    struct Passo {
        const char* nome;
        std::function<void()> escolhe;
        QList<int> notas;
        double quantidade;
    };
    const Passo passos[] = {
        {"Enter na lista, no primeiro por nome", [&] {
             p->produtos->setFocus();
             tecla(p->produtos, Qt::Key_Return);
         }, {42, 43}, 3},
        {"nome digitado e Enter", [&] {
             p->buscaProduto->EdDescricao->setFocus();
             digita(p->buscaProduto->EdDescricao, QStringLiteral("tec"));
             tecla(p->buscaProduto->EdDescricao, Qt::Key_Return);
         }, {40, 44}, 10},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        passo.escolhe();
        EXPECT_EQ(notas(p->logica), passo.notas);
        EXPECT_DOUBLE_EQ(DMMovPed().TNotai[QStringLiteral("QUANTIDADE")].AsFloat(), passo.quantidade);
        EXPECT_TRUE(p->Quant->hasFocus());
    }
    const RemessaAberta& a = p->logica.remessas()[1];
    EXPECT_EQ(a.oCodClifor, 6);
    EXPECT_EQ(a.codReduz, 10);

    p->CheckBox1->click();
    EXPECT_FALSE(p->produtos->isEnabled());
    EXPECT_EQ(notas(p->logica), (QList<int>{40, 43}));
}

// Installation 136 with too little stock: "Confirma" tells the balance and
// puts the focus back on the tab's "Quant"; no password is asked and
// nothing is written.
TEST_P(RetornoExclusaoItem, EstoqueCurtoDa136VoltaAQuant)
{
    contexto().FatModNf = 136;
    banco().executa("UPDATE Filial SET BloqSldNeg = 'S' WHERE Filial = 1");
    DMFilial().TFilial.Refresh();
    origem(40, 10);
    auto p = painel();
    ASSERT_EQ(p->logica.remessas().size(), 1u);
    p->btnGravaBenef->setFocus();
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(QStringLiteral("Produto sem saldo: ") + QString(8, QLatin1Char(' ')) + "0,00"), Botao::Ok);
        p->btnGravaBenef->click();
    }
    EXPECT_TRUE(p->Quant->hasFocus());
    EXPECT_EQ(senhas, QList<int>{});
    EXPECT_EQ(itens(500), 0);
    EXPECT_EQ(vinculos(500), 0);
    EXPECT_DOUBLE_EQ(saldoOrigem(40), 10);
    EXPECT_EQ(DMMovPed().TNotai.State(), dsInsert);
}

// Deleting an item puts back what it moved, each case on its own
// document: the order item (conversion 2, and 0 read as 1), on the order
// side its CFOP names; the processing origin a return took from (on any
// document the link was made on); the
// origin a remittance opened (its returns' links kept); the consignment
// row of the item's colour (kept in its deposit); the service order.
TEST_P(RetornoExclusaoItem, ExclusaoDoItemDevolveOQueMoveu)
{
    using Prepara = std::function<void()>;
    using Confere = std::function<void()>;
    const auto pedido = [](const char* sistema) {
        gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_PdCp", 30}, {"Cod_Clifor", 5}, {"SITUACAO", "3"}});
        gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_Pdcp", 30}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                             {"QUANTIDADE", 100.0}, {"QT_ENTREGE", 60.0}, {"QT_CANCELA", 10.0}, {"Saldo", 30.0},
                             {"NotaFiscal", 600}});
    };
    const auto confPedido = [this](double entregue, double saldo, const char* situacao) {
        return [=, this] {
            EXPECT_DOUBLE_EQ(valor("SELECT QT_ENTREGE FROM Pdcpi").toDouble(), entregue);
            EXPECT_DOUBLE_EQ(valor("SELECT Saldo FROM Pdcpi").toDouble(), saldo);
            EXPECT_EQ(valor("SELECT SITUACAO FROM Pdcps").toString(), QLatin1String(situacao));
            if (entregue != 60)
                EXPECT_EQ(valor("SELECT NotaFiscal FROM Pdcpi").toInt(), 0);
        };
    };
    // A return of 8 linked to an origin left with 2.
    const Prepara vinculado = [this] {
        origem(40, 2);
        vinculo(40, 600, 1, 8);
    };
    const Confere devolvido = [this] {
        EXPECT_DOUBLE_EQ(saldoOrigem(40), 10);
        EXPECT_EQ(vinculos(600), 0);
    };
    struct Caso {
        const char* nome;
        QVariantMap cabecalho, item;
        Prepara prepara;
        Confere confere;
    };
    const Caso casos[] = {
        {"pedido com conversao 2", {{"Nat_Oper", 5102}}, {{"Ord_Compra", 30}, {"It_OrdComp", 1}},
         [&] {
             pedido("0");
             banco().executa("UPDATE Estproma SET CONVERSAO = 2");
         },
         confPedido(40, 50, "0")},
        {"conversao 0 vale 1", {{"Nat_Oper", 5102}}, {{"Ord_Compra", 30}, {"It_OrdComp", 1}},
         [&] {
             pedido("0");
             banco().executa("UPDATE Estproma SET CONVERSAO = 0");
         },
         confPedido(20, 70, "0")},
        {"pedido sem item de pedido", {{"Nat_Oper", 5102}}, {{"Ord_Compra", 30}, {"It_OrdComp", 0}}, [&] { pedido("0"); },
         confPedido(60, 30, "3")},
        {"pedido de compra", {{"Nat_Oper", 1102}}, {{"Ord_Compra", 30}, {"It_OrdComp", 1}, {"Nat_Oper", 1102}},
         [&] { pedido("1"); }, confPedido(20, 70, "0")},
        {"retorno devolve a origem", {{"Nat_Oper", 5902}, {"COMPLNATOP", "D"}}, {}, vinculado, devolvido},
        {"retorno nunca vinculado", {{"Nat_Oper", 5902}, {"COMPLNATOP", "D"}}, {}, [this] { origem(40, 2); },
         [this] { EXPECT_DOUBLE_EQ(saldoOrigem(40), 2); }},
        // the tab reaches any document: a link made there is undone too
        {"retorno numa nota sem D", {{"Nat_Oper", 5102}}, {}, vinculado, devolvido},
        {"remessa com retornos", {{"Nat_Oper", 1901}, {"COMPLNATOP", "O"}}, {},
         [] {
             gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", 600}, {"OTipo_Nota", 1}, {"OData_Ent", kDia},
                                  {"ONum_Item", 1}, {"DCodClifor", 0}, {"Saldo", 30.0}});
             gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", 600}, {"OTipo_Nota", 1}, {"OData_Ent", kDia},
                                  {"ONum_Item", 1}, {"DCodClifor", 5}, {"DNum_Nota", 700}, {"DTipo_Nota", 1},
                                  {"DData_Ent", kDia}, {"DNum_Item", 1}, {"Quantidade", 10.0}});
         },
         [this] {
             EXPECT_EQ(valor("SELECT COUNT(*) FROM BENEF WHERE ONum_Nota = 600 AND DNum_Nota IS NULL").toInt(), 0);
             EXPECT_EQ(vinculos(700), 1);
         }},
        {"consignacao da instalacao 51", {{"Nat_Oper", 5949}}, {},
         [] {
             contexto().FatModNf = 51;
             gravaLinha("Condicio", {{"Filial", 1}, {"Cod_Reduz", 10}, {"Cod_Cor", 1}});
             gravaLinha("Condicio", {{"Filial", 1}, {"Cod_Reduz", 10}, {"Cod_Cor", 2}});
         },
         [this] { EXPECT_EQ(valor("SELECT COUNT(*) FROM Condicio").toInt(), 1); }},
        {"ordem de servico", {{"Nat_Oper", 5102}}, {{"NumOS", 77}},
         [] { gravaLinha("OrcaOfic", {{"Filial", 1}, {"Tipo", "Osv"}, {"Codigo", 77}, {"Situacao", "F"}}); },
         [this] { EXPECT_EQ(valor("SELECT Situacao FROM OrcaOfic").toString(), QStringLiteral("E")); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"Notas", "Notai", "BENEF", "Pdcps", "Pdcpi", "OrcaOfic", "ObsNotai", "NOTAI3", "Sldpr", "Condicio"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        banco().executa("UPDATE Estproma SET CONVERSAO = 1");
        contexto().FatModNf = 1;
        documento(600, c.cabecalho);
        item(600, 1, c.item);
        item(600, 2, {{"QUANTIDADE", 5.0}});
        gravaLinha("ObsNotai", {{"Filial", 1}, {"Num_Nota", 600}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                                {"Num_Item", 1}, {"Seq_Obs", 1}, {"Observacao", "LINHA"}});
        gravaLinha("NOTAI3", {{"Filial", 1}, {"Num_Nota", 600}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                              {"Num_Item", 1}});
        if (c.prepara)
            c.prepara();
        MovFaturaLogica& l = tela_(600, true);
        l.ModoEdicaoNota = QStringLiteral("A");
        l.SaidaPermitida = true;
        ASSERT_TRUE(DMMovPed().TNotai.Locate("Num_Item", 1));
        {
            DialogosRoteiro roteiro;
            roteiro.mensagem(Casa::texto("Confirma exclusao do item ?"), Botao::Sim);
            EXPECT_TRUE(ExcluiItemCorrente(l));
        }
        EXPECT_EQ(valor("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 600 AND Num_Item = 1").toInt(), 0);
        EXPECT_EQ(itens(600), 1);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM ObsNotai").toInt(), 0);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM NOTAI3").toInt(), 0);
        // The month's balance rebuilt from the item left: 5 out.
        const std::optional<SaldoMes> s = leSaldoMes(banco(), 1, "202603", 10, "", 1);
        ASSERT_TRUE(s.has_value());
        EXPECT_FALSE(l.SaidaPermitida);
        c.confere();
        DMMovPed().TNotas.Cancel();
    }
}

// "Não" to the question, or a lock held by another station and given up,
// writes nothing: the item and the order item stay as they were.
TEST_P(RetornoExclusaoItem, ExclusaoParadaNaoEscreve)
{
    documento(600, {{"Nat_Oper", 5102}});
    item(600, 1, {{"Ord_Compra", 30}, {"It_OrdComp", 1}});
    gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 30}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                         {"QUANTIDADE", 100.0}, {"QT_ENTREGE", 60.0}});
    auto outra = amb().outraConexao();
    ASSERT_TRUE(outra->travaRegistro(QStringLiteral("Pdcpi"), QStringLiteral("1|0|30|5|1"), 77));
    for (bool trava : {false, true}) {
        SCOPED_TRACE(trava ? "trava recusada" : "nao");
        MovFaturaLogica& l = tela_(600, false);
        ASSERT_TRUE(DMMovPed().TNotai.Locate("Num_Item", 1));
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Confirma exclusao do item ?"), trava ? Botao::Sim : Botao::Nao);
        if (trava)
            roteiro.mensagem(Casa::texto(kTravado), Botao::Cancelar);
        EXPECT_FALSE(ExcluiItemCorrente(l));
    }
    EXPECT_EQ(itens(600), 1);
    EXPECT_DOUBLE_EQ(valor("SELECT QT_ENTREGE FROM Pdcpi").toDouble(), 60.0);
}

// A station killed at each point of the transaction of a confirmed return,
// and of an item deletion: the item, its link, the origin's balance, the
// order item and the month's balance all as before.
TEST_P(RetornoExclusaoItem, EstacaoMortaNaTransacao)
{
    for (const char* ponto : {"retorno-item", "retorno-vinculo", "retorno-origem"}) {
        SCOPED_TRACE(ponto);
        for (const char* t : {"Notas", "Notai", "NOTAI3", "BENEF"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        origem(40, 10);
        documento(500, {{"Nat_Oper", 5902}, {"COMPLNATOP", "D"}});
        teste::OutraEstacao outra({"retorno", "EMPRESA", "500", "40", "4", QStringLiteral("mata:") + QLatin1String(ponto)}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
        EXPECT_EQ(itens(500), 0);
        EXPECT_EQ(vinculos(500), 0);
        EXPECT_DOUBLE_EQ(saldoOrigem(40), 10);
    }
    for (const char* ponto : {"item-pedido", "item-beneficiamento", "item-linhas", "item-saldos"}) {
        SCOPED_TRACE(ponto);
        for (const char* t : {"Notas", "Notai", "BENEF", "Pdcpi", "Sldpr"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        origem(40, 2);
        documento(600, {{"Nat_Oper", 5902}, {"COMPLNATOP", "D"}});
        item(600, 1, {{"Ord_Compra", 30}, {"It_OrdComp", 1}});
        vinculo(40, 600, 1, 8);
        gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 30}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                             {"QUANTIDADE", 100.0}, {"QT_ENTREGE", 60.0}});
        teste::OutraEstacao outra({"exclui-item", "EMPRESA", "600", "1", QStringLiteral("mata:") + QLatin1String(ponto)}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
        EXPECT_EQ(itens(600), 1);
        EXPECT_EQ(vinculos(600), 1);
        EXPECT_DOUBLE_EQ(saldoOrigem(40), 2);
        EXPECT_DOUBLE_EQ(valor("SELECT QT_ENTREGE FROM Pdcpi").toDouble(), 60.0);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM Sldpr").toInt(), 0);
    }
    // The dead station's locks are gone: this one deletes the item.
    MovFaturaLogica& l = tela_(600, false);
    ASSERT_TRUE(DMMovPed().TNotai.Locate("Num_Item", 1));
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma exclusao do item ?"), Botao::Sim);
    EXPECT_TRUE(ExcluiItemCorrente(l));
    EXPECT_DOUBLE_EQ(saldoOrigem(40), 10);
    EXPECT_DOUBLE_EQ(valor("SELECT QT_ENTREGE FROM Pdcpi").toDouble(), 20.0);
}

// Two stations return 6 each from an origin of 10: the second waits for
// the first's lock, reads 4 left under it and is refused; never below 0.
TEST_P(RetornoExclusaoItem, DuasEstacoesNumaOrigem)
{
    origem(40, 10);
    documento(501, {{"Nat_Oper", 5902}, {"COMPLNATOP", "D"}});
    auto r = retorno(40, 6);
    teste::OutraEstacao outra({"retorno", "EMPRESA", "501", "40", "6", "espera:retorno-travada"}, "espera");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(kTravado), Botao::Ok, [&] { outra.libera(); });
        roteiro.mensagem(Casa::texto("Quantidade maior que o saldo"), Botao::Ok);
        EXPECT_FALSE(r->btnGravaBenefClick());
    }
    EXPECT_DOUBLE_EQ(saldoOrigem(40), 4);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM BENEF WHERE DNum_Nota IS NOT NULL").toInt(), 1);
    EXPECT_EQ(itens(500), 0);
    EXPECT_EQ(itens(501), 1);
}

// Two stations mark one document delivered: the second waits for the
// first's lock, finds the mark under it and writes nothing; one audit row.
TEST_P(RetornoExclusaoItem, DuasEstacoesMarcamUmaNota)
{
    documento(600, {{"Nat_Oper", 5102}});
    tela_(600, false);
    JanelaFaturaLogica janela(*logica, DMMovPed());
    PopupListaNotas popup(janela);
    EXPECT_TRUE(popup.PopGridPopup().marcarEntregue);
    teste::OutraEstacao outra({"marca", "EMPRESA", "600", "espera:canhoto-travado"}, "espera");
    {
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto(kTravado), Botao::Ok, [&] { outra.libera(); });
        EXPECT_FALSE(popup.PopMarcarComoENTREGUEClick());
    }
    EXPECT_TRUE(valor("SELECT RetornoCanhoto FROM Notas WHERE Num_Nota = 600").toBool());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Log LIKE '%ENTREGUE%'").arg(TabelaLogSistema(QDate::currentDate())))
                  .toInt(),
              1);
    EXPECT_FALSE(popup.PopGridPopup().marcarEntregue);
    EXPECT_TRUE(popup.PopGridPopup().marcarNaoEntregue);
}

KRAV_NOS_DOIS_MOTORES(RetornoExclusaoItem);

} // namespace
