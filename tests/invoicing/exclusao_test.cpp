// Deleting an invoice on both engines: the questions as scripted dialogs,
// then what the one transaction leaves (receivables, orders, stock,
// counter), and a second station killed inside that transaction.

#include "fatura_fixture.h"
#include "invoicing/alteracao/exclusao_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// The day falls in the month 202603 that the items carry in ANO_MES, so the balance helper finds
// them. It is also part of the document key, which lets a test give a second document the same
// number on another day.
const QDate kDia(2026, 3, 10);
const Casa kConfirma = Casa::contem("Confirma exclusao da nota ?");
const Casa kMotivo = Casa::texto("Motivo :");

// Checks two plain functions with no database. The document's own series, its type and its flags
// choose the counter: series 1 against branch series 1 leads to UltimaNota, 900 to
// UltimoNumeroNfScan, while series CUP and type 4 both lead to UltimCupom.
TEST(ContadorDaExclusao, PelaSerieDoDocumento)
{
    struct Caso {
        const char* nome;
        NumeroExcluido n;
        const char* contador;
    };
    const Caso casos[] = {
        {"serie da filial", {"1", 1, "1", false, false}, "UltimaNota"},
        {"nfe autorizada", {"1", 1, "1", true, false}, ""},
        {"companheira 207", {"1", 8, "1", false, true}, ""},
        {"contingencia", {"900", 1, "1", false, false}, "UltimoNumeroNfScan"},
        {"contingencia autorizada", {"900", 1, "1", true, false}, ""},
        {"cupom", {"CUP", 1, "1", false, false}, "UltimCupom"},
        {"tipo 4", {"", 4, "1", false, false}, "UltimCupom"},
        {"cupom da 207", {"CUP", 8, "1", false, true}, ""},
        {"outra serie", {"2", 1, "1", false, false}, ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(contadorDaExclusao(c.n), QLatin1String(c.contador)) << c.nome;
    // Stock units are divided by the product's conversion: 8 over 2 gives 4. A default Moeda as
    // the conversion leaves the 8 as it is.
    EXPECT_EQ(quantidadeDevolvidaPedido(Moeda::deInteiro(8), Moeda::deInteiro(2)), Moeda::deInteiro(4));
    EXPECT_EQ(quantidadeDevolvidaPedido(Moeda::deInteiro(8), Moeda()), Moeda::deInteiro(8));
}

// Shared ground for the parameterised tests: the helpers write rows straight into the tables,
// lista() puts the real logic on one of them, and the checks read the database back by SQL instead
// of trusting the dataset.
class Exclusao : public teste::EmpresaFatura {
public:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        // The tables are registered before the rows and garanteTabela calls below name them.
        registraTabelasGravacaoNota();
        registraTabelasEstoque();
        // Keeps a copy of the global services so that TearDown can put them back and a change made
        // by one test does not reach the next.
        servicos_ = servicosGravacaoNota();
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"GERA_DUPL", "S"}});
        // The conversion of 2 stands behind the order figures in the tests: 8 stock units on an
        // item are 4 units on the order.
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "PRODUTO"}, {"CONVERSAO", 2.0}});
        // The tests empty or count these tables even where no row was written to them, so they
        // have to exist beforehand.
        for (const char* t : {"Sldpr", "Pdcps", "Pdcpi", "Obserfat", "ObsNotai", "NOTAI3", "Condicio", "Loteictb"})
            banco().garanteTabela(QString::fromLatin1(t));
        banco().executa("UPDATE FATURCFG SET CreCob = 'S' WHERE Filial = 1");
    }
    void TearDown() override
    {
        // The logic was built on tela_ and the data module, so it goes before the base class tears
        // its part down.
        logica_.reset();
        servicosGravacaoNota() = servicos_;
        EmpresaFatura::TearDown();
    }

    // The five columns that identify a document. Header, items and observations all start from
    // this map, so changing the day or type here moves the whole document to another key.
    static QVariantMap chave(int numero, const QDate& dia = kDia, int tipo = 1)
    {
        return {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia}};
    }
    /// A document of two items of product 10 (8 and 4 stock units), the
    /// first delivering order 30's item 1, with one receivable.
    static void documento(int numero, const QVariantMap& cabecalho = {}, const QDate& dia = kDia, int tipo = 1)
    {
        QVariantMap c = chave(numero, dia, tipo);
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"Nat_Oper", 5102}, {"SISTEMA", "F"}, {"SERIE", "1"}, {"VLR_NOTA", 120.0}})
            c[k] = v;
        // Runs after the defaults so that the caller's values win: passing SISTEMA "E" replaces
        // the "F" set just above.
        for (auto it = cabecalho.begin(); it != cabecalho.end(); ++it)
            c[it.key()] = it.value();
        gravaLinha("Notas", c);
        gravaLinha("NOTAS3", chave(numero, dia, tipo));
        // Only item 1 points at order 30, so order checks follow from its 8 units (or its second
        // quantity, 6) and not from item 2's 4. Tests that skip pedido() leave that order missing,
        // and the deletion is still expected to complete.
        for (int item : {1, 2}) {
            QVariantMap r = chave(numero, dia, tipo);
            for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                     {"Num_Item", item}, {"Parametro", 51}, {"Cod_Reduz", 10}, {"Cod_Deposi", 1}, {"ANO_MES", "202603"},
                     {"QUANTIDADE", item == 1 ? 8.0 : 4.0}, {"Quantidade2", 6.0}, {"Nat_Oper", 5102},
                     {"Ord_Compra", item == 1 ? 30 : 0}, {"It_OrdComp", item == 1 ? 1 : 0}})
                r[k] = v;
            gravaLinha("Notai", r);
            QVariantMap o = chave(numero, dia, tipo);
            o["Num_Item"] = item;
            o["Seq_Obs"] = 1;
            o["Observacao"] = "LINHA";
            gravaLinha("ObsNotai", o);
        }
        // The receivable is named after the number, 119/1 for document 119. The settled-receivable
        // case relies on that name.
        duplicata(numero, QString::number(numero) + "/1", dia);
    }
    static void duplicata(int numero, const QString& duplicata, const QDate& dia = kDia)
    {
        // Nota holds only the document number, so two documents sharing a number are told apart
        // here by DATA_ENT.
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", duplicata},
                                {"DATA_ENT", dia}, {"VALOR", 10.0}, {"Nota", numero}, {"DATA_VEN", dia.addDays(30)}});
    }
    static void pedido()
    {
        // The order starts fully delivered: 10 ordered, 10 delivered, balance 0, status "3".
        // Whatever a deletion gives back then shows as a drop in QT_ENTREGE and an equal rise in
        // Saldo.
        gravaLinha("Pdcps", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_PdCp", 30}, {"Cod_Clifor", 5}, {"SITUACAO", "3"}});
        gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 30}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                             {"QUANTIDADE", 10.0}, {"QT_ENTREGE", 10.0}, {"QT_CANCELA", 0.0}, {"Saldo", 0.0}});
    }
    /// The list on the document and the logic over it.
    MovFaturaLogica& lista(int numero, const QDate& dia = kDia)
    {
        // Rows are written behind the dataset's back, so an open table is refreshed first;
        // otherwise Locate would search the rows of the previous case.
        Table& notas = DMMovPed().TNotas;
        if (!notas.Active())
            notas.Open();
        else
            notas.Refresh();
        // An EXPECT because a GoogleTest ASSERT cannot be used in a function that returns a value.
        // After a failure here the test goes on with the cursor on the wrong row.
        EXPECT_TRUE(notas.Locate("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA", {1, numero, 1, 5, dia}));
        // Each call builds a new logic object and destroys the former one, so flags start fresh
        // and a reference returned by an earlier call must no longer be used.
        logica_ = std::make_unique<MovFaturaLogica>(tela_, DMMovPed());
        logica_->temPermissao = [](const QString&, bool) { return true; };
        // Grants each password request but notes its number, which lets a test prove whether a
        // deletion asked for one.
        logica_->autorizaSenha = [this](int s) {
            senhas_ << s;
            return true;
        };
        return *logica_;
    }
    int conta(const char* tabela, int numero)
    {
        // Counts by number alone, over types and days, so a companion document or a namesake from
        // another day is included.
        return banco().escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Num_Nota = ?").arg(QLatin1String(tabela)), {numero}).toInt();
    }
    void sql(const char* comando) { banco().executa(QString::fromLatin1(comando)); }
    int duplicatas(int numero) { return banco().escalar("SELECT COUNT(*) FROM Duplicat WHERE Nota = ?", {numero}).toInt(); }
    double pedidoItem(const char* campo)
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM Pdcpi WHERE Num_Pdcp = 30").arg(QLatin1String(campo))).toDouble();
    }
    std::optional<SaldoMes> saldo() { return leSaldoMes(banco(), 1, "202603", 10, "", 1); }
    /// The document on the list goes: its inclusion cancelled from the
    /// header, or deleted in silence.
    static void tiraDocumento(MovFaturaLogica& l, bool cancela)
    {
        // Both ways act on the row lista() stopped at. Cancelling needs the header in edit state,
        // inclusion mode "I" and SaidaPermitida on; with that flag off, the cancel button of an
        // alteration only shows a message and stays in edit.
        if (cancela) {
            DMMovPed().TNotas.Edit();
            l.ModoEdicaoNota = QStringLiteral("I");
            l.SaidaPermitida = true;
            l.CabecalhoBotaoCancelarClick();
        } else {
            l.ExclusaoSilenciosa = true;
            l.BotaoExcluirClick();
        }
    }

    // Declared before logica_, so it is destroyed after the logic that refers to it.
    TelaMovFaturaSemJanela tela_;
    std::unique_ptr<MovFaturaLogica> logica_;
    // Belongs to the fixture and not to the logic, so it gathers the requests of successive logic
    // objects within one test.
    QList<int> senhas_;
    ServicosGravacaoNota servicos_;
};

// Each case rebuilds document and counter, applies its own preparation, scripts the dialogs and
// presses the delete button. The outcome is then checked in the tables, in the counter and in the
// flags.
TEST_P(Exclusao, CasosDeExclusao)
{
    using Prepara = std::function<void(Exclusao&)>;
    using Roteiro = std::function<void(DialogosRoteiro&)>;
    // Ten characters is the shortest reason the cases show being accepted; the first case gives
    // nine and is refused.
    const Roteiro confirmaCom = [](DialogosRoteiro& r) {
        r.mensagem(kConfirma, Botao::Sim).entrada(kMotivo, QStringLiteral("1234567890"));
    };
    // Both functions may be left empty: no preparation, or no dialog expected. duplicatasDepois is
    // counted by number, whatever the day.
    struct Caso {
        const char* nome;
        int numero;
        Prepara prepara;
        Roteiro roteiro;
        bool excluida;
        int contador; ///< `UltimaNota` after
        int duplicatasDepois;
    };
    const Casa nfe = Casa::texto("Confirme : ");
    // The counter steps back only when the deleted number is the last one issued: deleting 119
    // with the counter at 119 gives 118, deleting 100 leaves 119. An authorised electronic invoice
    // is the exception: its rows go and the counter stays.
    const Caso casos[] = {
        {"motivo de 9 caracteres", 119, {},
         [](DialogosRoteiro& r) {
             // The confirmation was already given, yet the short reason ends the deletion:
             // document, receivable and counter all stay.
             r.mensagem(kConfirma, Botao::Sim)
                 .entrada(kMotivo, QStringLiteral("123456789"))
                 .mensagem(Casa::texto(QString::fromUtf16(MotivoExclusaoCurto)), Botao::Ok);
         },
         false, 119, 1},
        {"motivo de 10: a ultima devolve o numero", 119, {}, confirmaCom, true, 118, 0},
        {"uma antiga deixa o contador", 100, {}, confirmaCom, true, 119, 0},
        {"silenciosa", 119, {}, {}, true, 118, 0},
        {"duplicata baixada",
         119,
         [](Exclusao&) {
             // Same key as the receivable documento() wrote, which marks it as settled. The
             // refusal comes only after the question and the reason have been answered.
             gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "119/1"},
                                     {"DATA_ENT", kDia}, {"VALOR", 10.0}});
         },
         [](DialogosRoteiro& r) {
             r.mensagem(kConfirma, Botao::Sim)
                 .entrada(kMotivo, QStringLiteral("1234567890"))
                 .mensagem(Casa::contem("Impossivel excluir NF com duplicata ja baixada Nota : 119"), Botao::Ok);
         },
         false, 119, 1},
        {"25 duplicatas", 119,
         [](Exclusao&) {
             // Adds 2 to 25 to the one documento() already wrote, making 25, and all of them must
             // go.
             for (int i = 2; i <= 25; ++i)
                 duplicata(119, QStringLiteral("119/%1").arg(i));
         },
         confirmaCom, true, 118, 0},
        // Another document of the client with the same number, another day.
        {"numero compartilhado", 119, [](Exclusao&) { documento(119, {}, kDia.addDays(-40)); }, confirmaCom, true, 118,
         1},
        {"nfe: ok em minusculas", 119,
         [](Exclusao& t) { t.sql("UPDATE Notas SET ChaveAcesso = '3526' WHERE Num_Nota = 119"); },
         [&](DialogosRoteiro& r) {
             // The electronic invoice has its own confirmation ahead of the ordinary one. "ok"
             // passes in either case of letters; another answer such as "sim" ends the deletion
             // before the usual question.
             r.mensagem(Casa::contem("é ELETRÔNICA"), Botao::Ok).entrada(nfe, QStringLiteral("ok"));
             confirmaCom(r);
         },
         true, 118, 0},
        {"nfe: outra resposta", 119,
         [](Exclusao& t) { t.sql("UPDATE Notas SET ChaveAcesso = '3526' WHERE Num_Nota = 119"); },
         [&](DialogosRoteiro& r) { r.mensagem(Casa::contem("é ELETRÔNICA"), Botao::Ok).entrada(nfe, QStringLiteral("sim")); },
         false, 119, 1},
        {"nfe autorizada nao devolve o numero", 119,
         [](Exclusao& t) {
             // The protocol, added to the access key, is what separates this case from the "ok"
             // one: the document is still deleted, but the counter must remain at 119.
             t.sql("UPDATE Notas SET ChaveAcesso = '3526', Protocolo = '1' WHERE Num_Nota = 119");
         },
         [&](DialogosRoteiro& r) {
             r.mensagem(Casa::contem("é ELETRÔNICA"), Botao::Ok).entrada(nfe, QStringLiteral("OK"));
             confirmaCom(r);
         },
         true, 119, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // An earlier case may have left the counter at 118. It is reset by SQL, so the branch
        // dataset is refreshed to see the 119 as well.
        banco().executa("UPDATE Filial SET UltimaNota = 119 WHERE Filial = 1");
        DMFilial().TFilial.Refresh();
        // A refused case leaves its document behind, and the next one writes the same key again.
        for (const char* t : {"Notas", "NOTAS3", "Notai", "ObsNotai", "Duplicat", "Baixadpl"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        documento(c.numero);
        if (c.prepara)
            c.prepara(*this);
        MovFaturaLogica& l = lista(c.numero);
        // The silent run is picked by the case's name, so renaming that case would turn it into a
        // manual deletion with no dialogs scripted.
        l.ExclusaoSilenciosa = QLatin1String(c.nome) == QLatin1String("silenciosa");
        {
            // The script covers just the click. No pending entries afterwards means that each
            // expected dialog really appeared; on failure the texts are printed.
            DialogosRoteiro r;
            if (c.roteiro)
                c.roteiro(r);
            l.BotaoExcluirClick();
            EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
        }
        EXPECT_EQ(l.NotaExcluida, c.excluida);
        // Checked after refusals as well as deletions: the silent flag serves one click only.
        EXPECT_FALSE(l.ExclusaoSilenciosa);
        // The day is part of the count because the shared-number case keeps another 119, dated 40
        // days earlier, which has to survive.
        const int resta = banco().escalar("SELECT COUNT(*) FROM Notas WHERE Num_Nota = ? AND DT_ENTRADA = ?",
                                          {c.numero, banco().paraMotor(kDia, TipoCampo::Date)}).toInt();
        EXPECT_EQ(resta, c.excluida ? 0 : 1);
        if (c.excluida) {
            // Filtering by day is enough here: the tables were emptied, and this document is the
            // only one written on kDia.
            for (const char* t : {"Notai", "ObsNotai", "NOTAS3"})
                EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DT_ENTRADA = ?").arg(QLatin1String(t)),
                                          {banco().paraMotor(kDia, TipoCampo::Date)}).toInt(), 0) << t;
        }
        EXPECT_EQ(contador("UltimaNota"), c.contador);
        EXPECT_EQ(duplicatas(c.numero), c.duplicatasDepois);
    }
}

// A silent deletion that stops early must not leave the next manual one
// without its password and reason.
TEST_P(Exclusao, SilenciosaParadaCedoNaoSobrevive)
{
    // SISTEMA "E" in place of "F" makes the deletion stop at its first message, before anything is
    // removed.
    documento(119, {{"SISTEMA", "E"}});
    MovFaturaLogica& l = lista(119);
    l.ExclusaoSilenciosa = true;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Nota nao pertence ao faturamento"), Botao::Ok);
        l.BotaoExcluirClick();
    }
    // Read before the next lista() call, which destroys the object l refers to.
    EXPECT_FALSE(l.ExclusaoSilenciosa);
    banco().executa("UPDATE Notas SET SISTEMA = 'F'");
    lista(119);
    {
        DialogosRoteiro r;
        // The question showing up at all proves the second deletion is a manual one; answering no
        // keeps the document for the last check.
        r.mensagem(kConfirma, Botao::Nao);
        logica_->BotaoExcluirClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    // The list spans both clicks: the silent one asked for no password and the manual one asked
    // once, for 76.
    EXPECT_EQ(senhas_, QList<int>{76});
    EXPECT_EQ(conta("Notas", 119), 1);
}

// The order gets its delivered quantity back in its own units (8 stock
// units over a conversion of 2; installation 172 takes the second
// quantity, 6), opens again, and the month's balance loses the items.
TEST_P(Exclusao, PedidoESaldo)
{
    // In installation 1 item 1 gives back 8 / 2 = 4, so 10 delivered becomes 6 and the balance 4.
    // In 172 it gives back 6 / 2 = 3, leaving 7 and 3.
    for (int fat : {1, 172}) {
        SCOPED_TRACE(fat);
        contexto().FatModNf = fat;
        for (const char* t : {"Notas", "Notai", "Duplicat", "Pdcps", "Pdcpi", "Sldpr"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        pedido();
        documento(119);
        // A second document's item of the same product and month, which stays. It leaves the month
        // something to be computed from after 119 is gone.
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 50}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                             {"Num_Item", 1}, {"Parametro", 51}, {"Cod_Reduz", 10}, {"Cod_Deposi", 1}, {"ANO_MES", "202603"},
                             {"QUANTIDADE", 3.0}, {"Nat_Oper", 5102}});
        lista(119).ExclusaoSilenciosa = true;
        logica_->BotaoExcluirClick();
        ASSERT_TRUE(logica_->NotaExcluida);
        EXPECT_DOUBLE_EQ(pedidoItem("QT_ENTREGE"), fat == 172 ? 7.0 : 6.0);
        EXPECT_DOUBLE_EQ(pedidoItem("Saldo"), fat == 172 ? 3.0 : 4.0);
        // The order began with status "3", so this shows that returning a quantity also changes
        // the order's header.
        EXPECT_EQ(banco().escalar("SELECT SITUACAO FROM Pdcps WHERE Num_PdCp = 30").toString(), QStringLiteral("0"));
        const std::optional<SaldoMes> s = saldo();
        ASSERT_TRUE(s.has_value());
        // The expected balance is computed from the items still in the month, starting from an
        // empty previous balance, so what the deletion stored must equal a full recalculation.
        EXPECT_EQ(*s, calculaSaldoMes({}, itensDoMesEstoque(banco(), 1, "202603", 10, "", 1), fat));
    }
}

// An order item held by another station: the deletion stops rather than
// leave the delivered quantity behind.
TEST_P(Exclusao, PedidoPresoParaAExclusao)
{
    pedido();
    documento(119);
    auto outra = amb().outraConexao();
    // The lock key is the item's key joined by bars, as pedido() wrote it: branch 1, SISTEMA 0,
    // order 30, client 5, item 1.
    ASSERT_TRUE(outra->travaRegistro(QStringLiteral("Pdcpi"), QStringLiteral("1|0|30|5|1"), 77));
    lista(119).ExclusaoSilenciosa = true;
    {
        DialogosRoteiro r;
        // Silence covers the confirmation, not a lock conflict: the message still appears, and
        // Cancelar gives up the whole deletion.
        r.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        logica_->BotaoExcluirClick();
    }
    EXPECT_FALSE(logica_->NotaExcluida);
    EXPECT_EQ(conta("Notas", 119), 1);
    EXPECT_DOUBLE_EQ(pedidoItem("QT_ENTREGE"), 10.0);
}

// A station killed at each point of the deletion's transaction, or of the
// inclusion cancel's, leaves the document whole, its receivable, order,
// balance and counter as they were.
TEST_P(Exclusao, EstacaoMortaNaTransacao)
{
    // Two actions at four stopping points, each on newly written rows, because the test has to
    // start from a whole document every time.
    for (const char* acao : {"exclui", "cancela"}) {
        for (const char* ponto : {"auditoria", "itens", "saldos", "cabecalho"}) {
            SCOPED_TRACE(std::string(acao) + " " + ponto);
            for (const char* t : {"Notas", "NOTAS3", "Notai", "ObsNotai", "Duplicat", "Pdcps", "Pdcpi", "Sldpr"})
                banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
            banco().executa("UPDATE Filial SET UltimaNota = 119 WHERE Filial = 1");
            DMFilial().TFilial.Refresh();
            pedido();
            documento(119);
            // Sldpr has just been emptied, so this may hold no value; comparing the optionals
            // below also catches a balance row that should not have been left.
            const std::optional<SaldoMes> antes = saldo();
            {
                // A separate process performs the action on document 119 and is told at which
                // point to die.
                teste::OutraEstacao outra({acao, "EMPRESA", "119", QStringLiteral("mata:") + QLatin1String(ponto)}, "");
                EXPECT_TRUE(outra.processo().waitForFinished(30000));
                // A normal exit would mean the helper never reached the point, and the unchanged
                // rows below would then prove nothing.
                EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit)
                    << outra.processo().readAllStandardOutput().constData();
            }
            EXPECT_EQ(conta("Notas", 119), 1);
            // Two items, two observation lines and one receivable are exactly what documento()
            // wrote.
            EXPECT_EQ(conta("Notai", 119), 2);
            EXPECT_EQ(conta("ObsNotai", 119), 2);
            EXPECT_EQ(duplicatas(119), 1);
            EXPECT_DOUBLE_EQ(pedidoItem("QT_ENTREGE"), 10.0);
            EXPECT_EQ(saldo(), antes);
            EXPECT_EQ(contador("UltimaNota"), 119);
        }
        // The dead station's locks are gone: this one finishes the job.
        MovFaturaLogica& l = lista(119);
        // Works on the document left by the last stopping point. The comparison goes through
        // std::string because acao is a plain pointer.
        if (acao == std::string("exclui")) {
            l.ExclusaoSilenciosa = true;
            l.BotaoExcluirClick();
            EXPECT_TRUE(l.NotaExcluida);
        } else {
            DMMovPed().TNotas.Edit();
            l.ModoEdicaoNota = QStringLiteral("I");
            l.SaidaPermitida = true;
            l.CabecalhoBotaoCancelarClick();
            EXPECT_DOUBLE_EQ(pedidoItem("QT_ENTREGE"), 6.0);
        }
        EXPECT_EQ(conta("Notas", 119), 0);
        // The number is given back once, by the action that completes; the four killed attempts
        // took nothing off the counter.
        EXPECT_EQ(contador("UltimaNota"), 118);
    }
}

// "Cancelar" of an inclusion undoes it: the order item gets its delivered
// quantity back (item 1 has stock history 51), the rows and the number go;
// the coupon is cancelled on the printer only when an item existed.
TEST_P(Exclusao, CancelamentoDaInclusao)
{
    int cupons = 0;
    // Replaces the printer's cancel hook with a counter. The lambda refers to a local variable, so
    // the hook is emptied again at the end of the test.
    cancelaCupomNota() = [&] { ++cupons; };
    struct Caso {
        const char* nome;
        const char* modo;
        bool itens;
        int cupons;
    };
    for (const Caso c : {Caso{"nota com itens de pedido", "FAT", true, 0}, Caso{"cupom com itens", "CUP", true, 1},
                         Caso{"cupom sem itens", "CUP", false, 0}}) {
        SCOPED_TRACE(c.nome);
        cupons = 0;
        contexto().ModoFaturamento = QLatin1String(c.modo);
        for (const char* t : {"Notas", "NOTAS3", "Notai", "ObsNotai", "Duplicat", "Pdcps", "Pdcpi"})
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // Both counters start at 119, and the check below reads the one that belongs to the mode:
        // UltimCupom for a coupon, UltimaNota otherwise.
        banco().executa("UPDATE Filial SET UltimaNota = 119, UltimCupom = 119 WHERE Filial = 1");
        DMFilial().TFilial.Refresh();
        pedido();
        documento(119, {{"SERIE", c.modo == QLatin1String("CUP") ? "CUP" : "1"}});
        // With no items there is nothing to return, so the order stays at 10 delivered and balance
        // 0. The observation lines remain and must still be removed by the cancel.
        if (!c.itens)
            banco().executa("DELETE FROM Notai");
        MovFaturaLogica& l = lista(119);
        DMMovPed().TNotas.Edit();
        l.ModoEdicaoNota = QStringLiteral("I");
        l.SaidaPermitida = true;
        // Cancelling the inclusion must also end a clone in progress, or the flag would outlive
        // the document it was about.
        l.ClonagemEmAndamento = true;
        l.CabecalhoBotaoCancelarClick();
        EXPECT_FALSE(l.ClonagemEmAndamento);
        EXPECT_EQ(conta("Notas", 119), 0);
        EXPECT_EQ(conta("Notai", 119), 0);
        EXPECT_EQ(conta("ObsNotai", 119), 0);
        EXPECT_DOUBLE_EQ(pedidoItem("QT_ENTREGE"), c.itens ? 6.0 : 10.0);
        EXPECT_DOUBLE_EQ(pedidoItem("Saldo"), c.itens ? 4.0 : 0.0);
        EXPECT_EQ(contador(c.modo == QLatin1String("CUP") ? "UltimCupom" : "UltimaNota"), 118);
        EXPECT_EQ(cupons, c.cupons);
        EXPECT_TRUE(tela_.chamadas.contains(QStringLiteral("soLista")));
    }
    cancelaCupomNota() = {};
}

// In mode "A" the document existed before the edit, so cancelling only drops the unsaved changes:
// items and number stay, unlike the cancel of an inclusion.
TEST_P(Exclusao, CancelamentoDaAlteracao)
{
    documento(119);
    MovFaturaLogica& l = lista(119);
    l.ModoEdicaoNota = QStringLiteral("A");
    Table& notas = DMMovPed().TNotas;
    notas.Edit();
    // Never posted, so a return to 120 shows that the edit was discarded.
    notas["VLR_NOTA"].SetAsFloat(999);
    l.SaidaPermitida = false;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem("A nota esta em modo ALTERAÇÃO"), Botao::Ok);
        l.CabecalhoBotaoCancelarClick();
    }
    // The refused cancel must keep the edit open, with the typed values still in it.
    EXPECT_EQ(notas.State(), dsEdit);
    l.SaidaPermitida = true;
    l.CabecalhoBotaoCancelarClick();
    EXPECT_EQ(notas.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(notas["VLR_NOTA"].AsFloat(), 120.0);
    EXPECT_EQ(conta("Notai", 119), 2);
    EXPECT_EQ(contador("UltimaNota"), 119);
}

// A line of 8 settled over two processing origins (5 and 3): deleting the
// document, or cancelling its inclusion, gives each origin what its own
// link took; a cancelled return ("D") reopens them for the next inclusion.
TEST_P(Exclusao, OrigensDeBeneficiamentoRecebemOQueSeuVinculoBaixou)
{
    // Adds nature 5102 with complement "D" beside the row from SetUp; the return cases put that
    // complement on their header.
    gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", "D"}, {"ICMS", "T"}, {"GERA_DUPL", "S"}});
    banco().garanteTabela("BENEF");
    struct Caso {
        const char* nome;
        bool cancela;
        int fat;
        const char* complemento;
        double saldo40, saldo41;
    };
    // The origins start at balance 0. Deleting gives back the linked 5 and 3, even for a return;
    // only the cancelled return sets both to 1, which reopens them without restoring the
    // quantities.
    const Caso casos[] = {
        {"exclusao na instalacao 99", false, 99, "", 5, 3},
        {"exclusao de um retorno", false, 1, "D", 5, 3},
        {"cancelamento na instalacao 99", true, 99, "", 5, 3},
        {"cancelamento de um retorno reabre", true, 1, "D", 1, 1},
    };
    // An origin and its links share the origin columns, so the balance is read from the row
    // without a destination client, whether that is stored as 0 or null.
    const auto saldo = [this](int origem) {
        return banco().escalar("SELECT Saldo FROM BENEF WHERE ONum_Nota = ? AND COALESCE(DCodClifor, 0) = 0", {origem}).toDouble();
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().FatModNf = c.fat;
        for (const char* t : {"Notas", "NOTAS3", "Notai", "ObsNotai", "Duplicat", "BENEF"})
            sql((std::string("DELETE FROM ") + t).c_str());
        documento(119, {{"COMPLNATOP", c.complemento}});
        // Each origin gets its own fully settled row and a link to item 1 of document 119. The
        // links' 5 and 3 add up to that item's 8, so splitting it evenly or giving it all to one
        // origin would fail.
        for (auto [origem, quantidade] : {std::pair{40, 5.0}, std::pair{41, 3.0}}) {
            const QVariantMap o{{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", origem}, {"OTipo_Nota", 1},
                                {"OData_Ent", kDia.addDays(-9)}, {"ONum_Item", 1}};
            QVariantMap linha = o;
            linha.insert({{"DCodClifor", 0}, {"Saldo", 0.0}});
            gravaLinha("BENEF", linha);
            QVariantMap vinculo = o;
            vinculo.insert({{"DCodClifor", 5}, {"DNum_Nota", 119}, {"DTipo_Nota", 1}, {"DData_Ent", kDia}, {"DNum_Item", 1},
                            {"Quantidade", quantidade}});
            gravaLinha("BENEF", vinculo);
        }
        tiraDocumento(lista(119), c.cancela);
        EXPECT_EQ(conta("Notas", 119), 0);
        EXPECT_DOUBLE_EQ(saldo(40), c.saldo40);
        EXPECT_DOUBLE_EQ(saldo(41), c.saldo41);
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM BENEF WHERE DNum_Nota = 119").toInt(), 0);
    }
}

// Another station raises the order item's delivered quantity (10 to 12)
// while this one waits for its lock: deleting the document, or cancelling
// its inclusion, takes its own 4 off what stands once the lock is held.
TEST_P(Exclusao, PedidoMudadoDuranteAEsperaDaTrava)
{
    for (const char* acao : {"exclui", "cancela"}) {
        SCOPED_TRACE(acao);
        for (const char* t : {"Notas", "NOTAS3", "Notai", "ObsNotai", "Duplicat", "Pdcps", "Pdcpi"})
            sql((std::string("DELETE FROM ") + t).c_str());
        pedido();
        documento(119);
        MovFaturaLogica& l = lista(119);
        // The helper station raises item 1 of order 30 to 12 delivered and holds its lock until
        // the script releases it.
        teste::OutraEstacao outra({"entrega", "EMPRESA", "30", "1", "12"});
        {
            // The other station writes and lets its lock go while the
            // question waits; OK then tries again.
            DialogosRoteiro roteiro;
            roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Ok, [&] { outra.libera(); });
            tiraDocumento(l, acao == std::string("cancela"));
        }
        EXPECT_EQ(conta("Notas", 119), 0);
        // 12 less 4 leaves 8, and 10 ordered less 8 leaves a balance of 2. Working from the 10
        // read before the wait would give 6 and lose the other station's delivery.
        EXPECT_DOUBLE_EQ(pedidoItem("QT_ENTREGE"), 8.0);
        EXPECT_DOUBLE_EQ(pedidoItem("Saldo"), 2.0);
    }
}

// A branch that keeps labour apart loses the document's labour companion
// with it, the companion's order item given back too; a consignment
// installation loses the items' consignment rows on a 5949; the
// document's own accounting lot lines go (a settlement's stay); the list
// goes back to the position its "Consultar" saved.
TEST_P(Exclusao, CompanheiraConsignacaoELote)
{
    contexto().FatModNf = 51;
    banco().executa("UPDATE Filial SET MAOOBRA = 'S' WHERE Filial = 1");
    DMFilial().TFilial.Refresh();
    pedido();
    // Installation 51 together with nature 5949 is what brings the consignment rows into the
    // deletion.
    documento(119, {{"Nat_Oper", 5949}});
    // The companion has the same number, client and day and differs in type, 2 instead of 1.
    QVariantMap c = chave(119, kDia, 2);
    c.insert({{"Nat_Oper", 5949}, {"SISTEMA", "F"}, {"SERIE", "1"}});
    gravaLinha("Notas", c);
    QVariantMap i = chave(119, kDia, 2);
    i.insert({{"Num_Item", 1}, {"Parametro", 51}, {"Cod_Reduz", 10}, {"Cod_Deposi", 1}, {"ANO_MES", "202603"},
              {"QUANTIDADE", 2.0}, {"Nat_Oper", 5949}, {"Ord_Compra", 30}, {"It_OrdComp", 1}});
    gravaLinha("Notai", i);
    // Product 11 is not on the document, so its consignment row has to stay.
    for (int produto : {10, 11})
        gravaLinha("Condicio", {{"Filial", 1}, {"Cod_Reduz", produto}, {"Tamanho", ""}, {"Cod_Cor", 1}});
    // Both lines carry the same document text, so Num_Baixa alone tells the document's own line
    // (1) from the settlement's (2).
    for (int baixa : {1, 2})
        gravaLinha("Loteictb", {{"Filial", 1}, {"Num_Lote", 1}, {"Tipo_Lote", 1}, {"Autoincremento", baixa},
                                {"Cod_Clifor", 5}, {"DOCUMENTO", documentoLoteContabil(119, 1, kDia)}, {"Num_Baixa", baixa}});
    // The text is number, type and day as yyyymmdd, joined by asterisks.
    EXPECT_EQ(documentoLoteContabil(119, 1, kDia), QStringLiteral("119*1*20260310"));

    lista(119).ExclusaoSilenciosa = true;
    // No document 50 is written in this test; what is checked is that the saved position is used
    // up by the deletion.
    logica_->PosicaoListaSalva = MovFaturaLogica::PosicaoLista{QStringLiteral("Cliente"), {1, 50, 1, 5, kDia}};
    logica_->BotaoExcluirClick();
    ASSERT_TRUE(logica_->NotaExcluida);
    EXPECT_EQ(conta("Notas", 119), 0);
    EXPECT_EQ(conta("Notai", 119), 0);
    // 8 stock units of the document and 2 of its companion over a conversion of 2.
    EXPECT_DOUBLE_EQ(pedidoItem("QT_ENTREGE"), 5.0);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Condicio WHERE Cod_Reduz = 10").toInt(), 0);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Condicio WHERE Cod_Reduz = 11").toInt(), 1);
    EXPECT_EQ(banco().escalar("SELECT Num_Baixa FROM Loteictb").toInt(), 2);
    EXPECT_FALSE(logica_->PosicaoListaSalva.has_value());
    // Both conditions are needed: 6949 counts as well as 5949 in installation 51, but 5102 does
    // not, nor does 5949 in installation 1.
    EXPECT_TRUE(excluiConsignacao(51, 6949));
    EXPECT_FALSE(excluiConsignacao(51, 5102));
    EXPECT_FALSE(excluiConsignacao(1, 5949));
}

// After a clone's save its original goes: in silence with the company's
// parameter, else through the ordinary questions.
TEST_P(Exclusao, OrigemDaClonagem)
{
    documento(100);
    documento(119);
    MovFaturaLogica& l = lista(119);
    l.ClonagemEmAndamento = true;
    // The key follows the order of the Locate columns: branch, number, type, client, day. The list
    // itself stands on 119, so the original must be found by this key.
    l.ChaveNotaOrigemClonagem = {1, 100, 1, 5, kDia};
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem("Na tela a seguir, você será solicitado a excluir a nf de origem."), Botao::Ok)
            .mensagem(kConfirma, Botao::Nao);
        l.ExcluiNotaOrigemClonada();
        EXPECT_EQ(r.pendentes(), 0);
    }
    // The clone is over once the question was put, even though the answer was no and document 100
    // stays.
    EXPECT_FALSE(l.ClonagemEmAndamento);
    EXPECT_EQ(conta("Notas", 100), 1);
    GravaParametro(banco(), "1", "ExcluirNotaOrigemAposClonar", 1, true, 0, QString());
    // The parameter was just written to the database; dropping the cache makes the next read see
    // it.
    LiberaCacheParametros();
    {
        DialogosRoteiro r;
        // With the parameter on there is one notice and no question. The clone flag is already off
        // by now, so this second call works from the stored key alone.
        r.mensagem(Casa::texto("A nota fiscal de origem será excluida automaticamente..."), Botao::Ok);
        l.ExcluiNotaOrigemClonada();
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(conta("Notas", 100), 0);
    // Only the original goes; the clone on the list must be untouched.
    EXPECT_EQ(conta("Notas", 119), 1);
    EXPECT_FALSE(l.ExclusaoSilenciosa);
}

// A TEST_P suite runs only once it is instantiated. This does so for both engines, while the plain
// counter test above runs once.
KRAV_NOS_DOIS_MOTORES(Exclusao);

} // namespace
