// Taking back a till sale on both engines: one item (on the simulated
// printer first, the tables only once it took the cancel) and the whole
// sale (all of it or nothing, a till killed inside it included).

#include "invoicing/fatura_fixture.h"
#include "data/modulos/dm_movped.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/cancelamento_caixa.h"
#include "pos/cupom_itens_ecf.h"
#include "pos/itens_caixa.h"
#include "pos/impressora_fiscal.h"
#include "pos/impressora_simulada.h"
#include "products/cadastro_produto.h"
#include "products/tabelas_produtos.h"
#include "receivables/tabelas_receber.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Puts sale 120, with four items, in the tables and a simulated fiscal printer behind the ECF
// calls. The tests cancel through venda() and then compare the tables with the simulator's state.
// The station directory, the wait hook and the printer library are shared by the whole process, so
// TearDown has to put them back.
class CancelamentoCaixaTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasMovPed();
        registraTabelasProdutos();
        ASSERT_TRUE(dir_.isValid());
        // Kept to be restored later. qgetenv gives a null array for an unset variable, and
        // TearDown uses that to choose between unsetting it and writing the old value back.
        antiga_ = qgetenv("KRAV_ESTACAO");
        qputenv("KRAV_ESTACAO", dir_.path().toLocal8Bit());
        auto sim = std::make_unique<ImpressoraSimulada>(dir_.path());
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards. It
        // owns nothing and must not be deleted here.
        sim_ = sim.get();
        instalaBibliotecasEcf(std::move(sim));
        esperaAnterior_ = esperaEcf();
        // Waits made through this hook return at once, which keeps the printer cases fast. The
        // previous function was saved on the line above.
        esperaEcf() = [](int) {};
        sim_->relogio = [] { return QDateTime(QDate(2026, 12, 16), QTime(10, 30, 0)); };
        sim_->altera([](EstadoSimulado& e) {
            e.formas = {QStringLiteral("Dinheiro")};
            e.aliquotas = {{QStringLiteral("1800"), false}};
        });
        for (const char* t : {"NOTAI3", "Sldpr"})
            banco().garanteTabela(QString::fromLatin1(t));
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", hoje},
                                    {"Nat_Oper", 6002}, {"Vlr_Nota", 10.0}});
        // Product codes follow the item numbers, 11 to 14, so a row can still be recognised after
        // renumbering: product 13 under number 2 means that item 2 went and item 3 moved up.
        for (int n = 1; n <= 4; ++n)
            teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", hoje},
                                        {"Num_Item", n}, {"Cod_Reduz", 10 + n}, {"Cod_Deposi", 1}, {"Quantidade", 1.0},
                                        {"Bt_Icms", 2.5}, {"Parametro", 51}, {"Ano_Mes", hoje.toString("yyyyMM")}});
    }
    // The hook and the library are undone before the base class tears down its own part, the
    // reverse of the order in SetUp.
    void TearDown() override
    {
        esperaEcf() = esperaAnterior_;
        instalaBibliotecasEcf(nullptr);
        if (antiga_.isNull())
            qunsetenv("KRAV_ESTACAO");
        else
            qputenv("KRAV_ESTACAO", antiga_);
        EmpresaFatura::TearDown();
    }
    /// The coupon open on the simulated printer with the sale's four items.
    void abreCupom(const QString& modelo)
    {
        contexto().ModoFaturamento = QStringLiteral("CUP");
        contexto().ModeloEcf = modelo;
        contexto().PortaEcf = QStringLiteral("1");
        // Raised only while the four items are registered and lowered at the end, so the cancel
        // under test starts with it off.
        RegistroDoCaixa() = true;
        for (int n = 1; n <= 4; ++n) {
            ItemCupom i;
            i.numItem = n;
            i.codReduz = 10 + n;
            i.descricao = QStringLiteral("ITEM %1").arg(n);
            i.unidade = QStringLiteral("PC");
            i.quantidade = Moeda::deDouble(1);
            i.precoUnit = i.totalItem = Moeda::deDouble(2.5);
            i.codigoTributario = modelo == QLatin1String("EPSON") ? QStringLiteral("01") : QStringLiteral("FF");
            i.slot = 1;
            // Only item 1 asks for a new coupon; items 2 to 4 join the one it opened.
            i.abreCupom = n == 1;
            EXPECT_TRUE(RegistraItemCupom(modelo, *sim_, i)) << modelo.toStdString();
        }
        RegistroDoCaixa() = false;
    }
    /// (Num_Item, Cod_Reduz, bases) of the sale's items.
    QList<QList<double>> itens(int tipo = 1)
    {
        QList<QList<double>> r;
        // COALESCE makes a NULL base read as 0, so the comparisons treat both alike. The order by
        // Num_Item puts item 2 at index 1 as long as the numbering has no gap.
        QSqlQuery q = banco().executa("SELECT Num_Item, Cod_Reduz, COALESCE(Bt_Icms, 0) FROM Notai WHERE Num_Nota = 120 AND "
                                      "Tipo_Nota = ? ORDER BY Num_Item",
                                      {tipo});
        while (q.next())
            r.append({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()});
        return r;
    }
    int conta(const char* sql) { return banco().escalar(QString::fromLatin1(sql)).toInt(); }
    // These values must match the seeded Notas and Notai rows, or the cancel would look for
    // another sale.
    VendaCaixa venda() const { return {1, 120, 1, 5, hoje}; }
    ImpressoraSimulada& sim() { return *sim_; }

    // Taken once when the fixture is built, so the rows and the sale's key carry the same date
    // even if midnight passes during a test.
    const QDate hoje = QDate::currentDate();
    QTemporaryDir dir_;
    QByteArray antiga_;
    ImpressoraSimulada* sim_ = nullptr;
    std::function<void(int)> esperaAnterior_;
};

// One item cancelled on each model and mode; refusals change nothing.
TEST_P(CancelamentoCaixaTeste, CancelaItemPorModeloEModo)
{
    // Read before any case runs. It serves both to rebuild the rows for each case and as the
    // expected result when nothing may change.
    const QList<QList<double>> inteiros = itens();
    struct Caso {
        const char* nome;
        const char* modelo;  ///< empty: invoicing mode
        int numero;
        const char* falha;   ///< a printer call made to refuse
        int numOS;
        ItemCancelado esperado;
        QStringList mensagens;
    };
    // The cases aim at item 2, except the last, whose number 9 matches no row. An empty model runs
    // in FAT mode and opens no coupon.
    const Caso casos[] = {
        {"FAT: 2 de 4 renumerados", "", 2, nullptr, 0, ItemCancelado::Cancelado, {}},
        {"BEMAFI32", "BEMAFI32", 2, nullptr, 0, ItemCancelado::Cancelado, {}},
        {"MP2100", "MP2100", 2, nullptr, 0, ItemCancelado::Cancelado, {}},
        {"DARUMA345", "DARUMA345", 2, nullptr, 0, ItemCancelado::Cancelado, {}},
        {"EPSON", "EPSON", 2, nullptr, 0, ItemCancelado::Cancelado, {}},
        {"BEMATECH", "BEMATECH", 2, nullptr, 0, ItemCancelado::Cancelado, {}},
        {"SWEDA", "SWEDA", 2, nullptr, 0, ItemCancelado::Cancelado, {}},
        {"SCHALTER30", "SCHALTER30", 2, nullptr, 0, ItemCancelado::Cancelado, {}},
        {"BEMAFI32 recusa", "BEMAFI32", 2, "Bematech_FI_CancelaItemGenerico", 0, ItemCancelado::Recusado,
         {"Ocorreu erro no Cancelamento do item"}},
        {"BEMATECH recusa", "BEMATECH", 2, "FormataTX", 0, ItemCancelado::Recusado, {"Ocorreu erro no Cancelamento do item"}},
        {"item de OS", "", 2, nullptr, 7, ItemCancelado::ItemDeOs, {QString::fromUtf8("Item de OS não pode ser cancelado")}},
        {"item ausente", "BEMAFI32", 9, nullptr, 0, ItemCancelado::Ausente, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString modelo = QString::fromLatin1(c.modelo);
        // The case before may have deleted, renumbered or zeroed rows, so the items are written
        // again from the snapshot. Only item 2 receives the case's service order number; the
        // others keep 0.
        banco().executa("DELETE FROM Notai WHERE Num_Nota = 120");
        for (const auto& i : inteiros)
            teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", hoje},
                                        {"Num_Item", int(i[0])}, {"Cod_Reduz", int(i[1])}, {"Bt_Icms", i[2]},
                                        {"NumOS", int(i[0]) == 2 ? c.numOS : 0}, {"Cod_Deposi", 1}});
        // A refused cancel leaves its coupon open, so coupon and items are cleared before
        // abreCupom starts a new one.
        sim().altera([](EstadoSimulado& e) {
            e.cupomAberto = false;
            e.itens.clear();
        });
        if (modelo.isEmpty())
            contexto().ModoFaturamento = QStringLiteral("FAT");
        else
            abreCupom(modelo);
        // Armed after abreCupom, so that the four items register normally and the failure meets
        // the cancel alone.
        if (c.falha)
            sim().falha(QString::fromLatin1(c.falha), QByteArray(c.falha) == "FormataTX" ? 1 : 0);
        // Set to true first, so that the check at the end of the case can tell whether the cancel
        // turned it off.
        estadoEcf().OperacaoLiberada = true;
        DialogosRoteiro roteiro;
        for (const QString& m : c.mensagens)
            roteiro.mensagem(Casa::texto(m), Botao::Ok);
        EXPECT_EQ(CancelaItemVenda(venda(), c.numero, QStringLiteral("ERRO")), c.esperado);
        EXPECT_EQ(roteiro.pendentes(), 0);
        // Without this the failure could still be armed when the next case registers its items.
        sim().limpaFalhas();
        QList<QList<double>> esperados = inteiros;
        // In FAT mode the row of product 12 goes and products 13 and 14 become items 2 and 3. With
        // a printer all four rows stay under their numbers and only the base of item 2 drops to 0.
        // For the other outcomes the snapshot stands unchanged.
        if (c.esperado == ItemCancelado::Cancelado && modelo.isEmpty())
            esperados = {{1, 11, 2.5}, {2, 13, 2.5}, {3, 14, 2.5}};
        else if (c.esperado == ItemCancelado::Cancelado)
            esperados[1][2] = 0;
        EXPECT_EQ(itens(), esperados);
        // Skipped for FAT, which has no coupon, and for item 9. Index 1 in the simulator's list is
        // item 2.
        if (!modelo.isEmpty() && c.numero <= 4) {
            EXPECT_EQ(sim().estado().itens.value(1).cancelado, c.esperado == ItemCancelado::Cancelado);
            // Of the two printer refusals only the BEMATECH one leaves this false; after the
            // BEMAFI32 refusal it is still true.
            EXPECT_EQ(estadoEcf().OperacaoLiberada, !(c.falha && modelo == QLatin1String("BEMATECH")));
        }
    }
}

// Installations 99 and 179: the cancelled item's processing link gives its
// quantity back to the origin and goes, with the item.
TEST_P(CancelamentoCaixaTeste, CancelaItemDesfazBeneficiamento)
{
    contexto().FatModNf = 179;
    contexto().ModoFaturamento = QStringLiteral("FAT");
    banco().garanteTabela(QStringLiteral("BENEF"));
    const QDate origem = hoje.addDays(-9);
    // The origin (no destination) and the link from item 2 of the sale.
    teste::gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", 40}, {"OTipo_Nota", 0}, {"OData_Ent", origem},
                                {"ONum_Item", 1}, {"DCodClifor", 0}, {"Saldo", 1.0}});
    // The O columns repeat the origin's key and the D columns point at item 2 of sale 120, which
    // is how the cancelled item leads back to the balance.
    teste::gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", 40}, {"OTipo_Nota", 0}, {"OData_Ent", origem},
                                {"ONum_Item", 1}, {"DCodClifor", 5}, {"DNum_Nota", 120}, {"DTipo_Nota", 1}, {"DData_Ent", hoje},
                                {"DNum_Item", 2}, {"Quantidade", 3.0}});
    EXPECT_EQ(CancelaItemVenda(venda(), 2, QString()), ItemCancelado::Cancelado);
    // The origin's balance of 1 takes back the link's quantity of 3, giving 4. The origin is then
    // the only BENEF row left.
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT Saldo FROM BENEF WHERE DCodClifor = 0").toDouble(), 4);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM BENEF"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120"), 3);
}

// F8 at the item screen: the dialog's number and observation reach the
// cancel; a number that is no integer is refused where it is typed.
TEST_P(CancelamentoCaixaTeste, F8PeloDialogo)
{
    contexto().ModoFaturamento = QStringLiteral("FAT");
    DialogosRoteiro roteiro;
    roteiro.dialogo(QStringLiteral("TfoCancelamentoItem"), [](QDialog& d) {
        d.show();
        // Keyboard focus needs an active window, so the dialog is shown, activated and given its
        // events before the field takes the focus that is checked after Enter.
        d.activateWindow();
        QCoreApplication::processEvents();
        auto* numero = d.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        numero->setFocus();
        numero->setText(QStringLiteral("x"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(numero, &enter);
        EXPECT_EQ(QApplication::focusWidget(), numero);
        // The same dialog goes on after the refusal: the bad text is replaced and the second
        // attempt names item 3, product 13.
        numero->setText(QStringLiteral("3"));
        d.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("TROCA"));
        d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
        return d.result();
    });
    // The handler above runs only when BtnCancelarItemClick opens the dialog, so this answer is in
    // place before the "x" is typed.
    roteiro.mensagem(Casa::texto(QString::fromUtf8("Número do item inválido")), Botao::Ok);
    EstadoVendaCaixa estado;
    TelaItensCaixaSemJanela tela;
    ItensFrenteCaixa itens(tela, estado, 120, 5);
    // Starts on another field, so that finding edReferencia at the end shows that the cancel moved
    // the focus.
    tela.foco = QStringLiteral("edQuantidade");
    BtnCancelarItemClick(itens, tela);
    EXPECT_EQ(roteiro.pendentes(), 0);
    // The local itens hides the fixture's method, hence this->. Product 14 has moved from number 4
    // to 3.
    EXPECT_EQ(this->itens(), (QList<QList<double>>{{1, 11, 2.5}, {2, 12, 2.5}, {3, 14, 2.5}}));
    // Entry goes on at number 4, one past the three items that remain.
    EXPECT_EQ(itens.item().numItem, 4);
    EXPECT_EQ(tela.foco, "edReferencia");
}

// The whole sale goes: receivables with their settlements, cheques, the
// items with the service order they came from, the labour companion and
// the header; the number goes back while the counter still holds it.
TEST_P(CancelamentoCaixaTeste, CancelaVendaNaoDeixaNada)
{
    registraTabelasReceber();
    registraTabelasCadastroProduto();
    for (const char* t : {"Cheque", "OrcaOfic"})
        banco().garanteTabela(QString::fromLatin1(t));
    // With the counter at 120 the cancelled number is still the last one and the counter returns
    // to 119. With 121 a later number has been issued, and stepping back would hand it out twice.
    for (int ultima : {120, 121}) {
        SCOPED_TRACE(ultima);
        contexto().FatModNf = 132;
        banco().executa("UPDATE Filial SET UltimaNota = ?", {ultima});
        // The UPDATE went straight to the table, so the open dataset is refreshed to pick up the
        // new counter.
        DMFilial().TFilial.Refresh();
        // The first round removed the whole sale. One item is enough here, as only item 1 is tied
        // to the service order.
        if (ultima == 121) {
            // A second sale to be cancelled the same way.
            teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                        {"DT_ENTRADA", hoje}, {"Vlr_Nota", 10.0}});
            teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                        {"DT_ENTRADA", hoje}, {"Num_Item", 1}, {"Cod_Reduz", 11}, {"Bt_Icms", 2.5}});
        }
        // Ties the sale to order 33, stored below with Situacao "F"; the cancel is expected to
        // leave it at "E".
        banco().executa("UPDATE Notai SET NumOS = 33 WHERE Num_Nota = 120 AND Num_Item = 1");
        teste::gravaLinha("OrcaOfic", {{"Filial", 1}, {"Tipo", "Osv"}, {"Codigo", 33}, {"Situacao", "F"}});
        // The settlement rows carry no sale number. They share the receivable's DUPLICATA and the
        // rest of its key, so they must be found through it before that link is lost.
        for (const char* d : {"0000120-A", "0000120-B"}) {
            teste::gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", d},
                                           {"DATA_ENT", hoje}, {"Nota", 120}, {"VALOR", 5.0}});
            teste::gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", d},
                                           {"DATA_ENT", hoje}, {"Num_Seq", 1}});
        }
        // Another sale's receivable and cheque stay.
        teste::gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", "0000099-A"},
                                       {"DATA_ENT", hoje}, {"Nota", 99}, {"VALOR", 5.0}});
        teste::gravaLinha("Cheque", {{"Filial", 1}, {"Sistema", "0"}, {"Cod_Clifor", 5}, {"Num_Nota", 120}, {"NumCheque", "1"}});
        teste::gravaLinha("Cheque", {{"Filial", 1}, {"Sistema", "0"}, {"Cod_Clifor", 5}, {"Num_Nota", 99}, {"NumCheque", "2"}});
        // Same number and customer under Tipo_Nota 2. The counts after the cancel do not filter by
        // type, so they cover this companion too.
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 2}, {"Cod_Clifor", 5}, {"DT_ENTRADA", hoje}});
        teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 2}, {"Cod_Clifor", 5}, {"DT_ENTRADA", hoje},
                                    {"Num_Item", 1}, {"Cod_Reduz", 99}});
        teste::gravaLinha("NOTAS3", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", hoje}});

        EXPECT_TRUE(CancelaVendaCaixa(venda()));
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTAS3 WHERE Num_Nota = 120"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat WHERE Nota = 120"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Baixadpl"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat WHERE Nota = 99"), 1);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Cheque WHERE Num_Nota = 120"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Cheque WHERE Num_Nota = 99"), 1);
        EXPECT_EQ(banco().escalar("SELECT Situacao FROM OrcaOfic WHERE Codigo = 33").toString(), "E");
        // Another till numbered 121 meanwhile: the counter stays.
        EXPECT_EQ(banco().escalar("SELECT UltimaNota FROM Filial WHERE Filial = 1").toInt(), ultima == 120 ? 119 : 121);
        // Removes what the cancel rightly left, such as the rows of sale 99, so the second round
        // can insert the same keys again.
        banco().executa("DELETE FROM OrcaOfic");
        banco().executa("DELETE FROM Duplicat");
        banco().executa("DELETE FROM Cheque");
    }
}

// On the coupon the open coupon is cancelled after the tables, only when
// the sale has a total; a refusal is told and the tables stay clean.
TEST_P(CancelamentoCaixaTeste, CancelaVendaNoCupom)
{
    struct Caso {
        const char* nome;
        const char* modelo;
        // Written to Bt_Icms of the items; 0 makes a sale without a total, for which the printer
        // must not be called.
        double bases;
        const char* falha;
        bool cancelado;
        QStringList mensagens;
    };
    const Caso casos[] = {
        {"BEMAFI32", "BEMAFI32", 2.5, nullptr, true, {}},
        {"total zero: sem chamada", "BEMAFI32", 0, nullptr, false, {}},
        {"BEMATECH recusa", "BEMATECH", 2.5, "FormataTX", false,
         {QString::fromUtf8("Ocorreu o erro número no Cancelamento do Cupom 1")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The first case uses the sale from SetUp. Each cancel empties the tables, even when the
        // printer refuses, so later cases need it written again.
        if (!banco().escalar("SELECT 1 FROM Notas WHERE Num_Nota = 120").isValid()) {
            teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", hoje}});
            for (int n = 1; n <= 4; ++n)
                teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                            {"DT_ENTRADA", hoje}, {"Num_Item", n}, {"Cod_Reduz", 10 + n}});
        }
        // Done after the rebuild, because the rows inserted there carry no base.
        banco().executa("UPDATE Notai SET Bt_Icms = ?", {c.bases});
        sim().altera([](EstadoSimulado& e) {
            e.cupomAberto = false;
            e.itens.clear();
        });
        abreCupom(QString::fromLatin1(c.modelo));
        if (c.falha)
            sim().falha(QString::fromLatin1(c.falha), 1);
        // The simulator's count runs on from case to case, so the check compares it with the value
        // before this cancel.
        const int cancelados = sim().estado().cuponsCancelados;
        DialogosRoteiro roteiro;
        for (const QString& m : c.mensagens)
            roteiro.mensagem(Casa::texto(m), Botao::Ok);
        // True in all three cases: the result follows the tables, which are done first, and a
        // printer refusal shows only as the scripted message and a coupon still open.
        EXPECT_TRUE(CancelaVendaCaixa(venda()));
        EXPECT_EQ(roteiro.pendentes(), 0);
        sim().limpaFalhas();
        EXPECT_EQ(sim().estado().cuponsCancelados, cancelados + (c.cancelado ? 1 : 0));
        EXPECT_EQ(sim().estado().cupomAberto, !c.cancelado);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120"), 0);
        // In the coupon kind no number goes back.
        EXPECT_EQ(banco().escalar("SELECT UltimaNota FROM Filial WHERE Filial = 1").toInt(), 119);
    }
}

// A till killed inside the cancel leaves the whole sale or none of it.
TEST_P(CancelamentoCaixaTeste, CaixaMortoNoCancelamentoDaVenda)
{
    // Matches the sale's number, so a completed cancel brings the counter to 119 and an
    // interrupted one must leave 120.
    banco().executa("UPDATE Filial SET UltimaNota = 120");
    // "nenhum" has to come last: it is the round that removes the sale, and the rounds before it
    // each need the sale whole.
    for (const char* ponto : {"mata:duplicatas", "mata:itens", "mata:cabecalho", "nenhum"}) {
        SCOPED_TRACE(ponto);
        const bool feito = QByteArray(ponto) == "nenhum";
        // Deleting before inserting gives each round exactly these two receivables, whatever the
        // round before left behind.
        for (const char* d : {"0000120-A", "0000120-B"}) {
            banco().executa("DELETE FROM Duplicat WHERE DUPLICATA = ?", {QString::fromLatin1(d)});
            teste::gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", d},
                                           {"DATA_ENT", hoje}, {"Nota", 120}, {"VALOR", 5.0}});
        }
        {
            // The cancel runs in a process of its own, since a kill inside the test would end the
            // test too. The braces close the helper before the tables are read.
            teste::OutraEstacao outra({"caixa-cancela", "EMPRESA", ponto}, feito ? "feito" : "");
            if (!feito)
                outra.processo().waitForFinished(20000);
        }
        // The counts go together: 1 header, 4 items, 2 receivables and counter 120 after a kill,
        // or 0, 0, 0 and 119 after a full run. Any mix would mean that part of the work was kept.
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120"), feito ? 0 : 1);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120"), feito ? 0 : 4);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat WHERE Nota = 120"), feito ? 0 : 2);
        EXPECT_EQ(banco().escalar("SELECT UltimaNota FROM Filial WHERE Filial = 1").toInt(), feito ? 119 : 120);
    }
}

// A till killed inside the item cancel leaves the sale as it was: item 2
// still there and items 3 and 4 under their numbers; let run, item 2 is gone
// and the later items closed the gap.
TEST_P(CancelamentoCaixaTeste, CaixaMortoNoCancelamentoDoItem)
{
    // The full run again comes last, because the killed rounds must each find all four items.
    for (const char* ponto : {"mata:item", "mata:confirma", "nenhum"}) {
        SCOPED_TRACE(ponto);
        const bool feito = QByteArray(ponto) == "nenhum";
        {
            teste::OutraEstacao outra({"caixa-cancela-item", "EMPRESA", ponto}, feito ? "feito" : "");
            if (!feito) {
                outra.processo().waitForFinished(20000);
                // CrashExit tells a process that was killed from one that ended by itself with an
                // error, which would also leave the tables untouched.
                EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit);  // died where it was told
            }
        }
        QList<int> produtos;
        QSqlQuery q = banco().executa("SELECT Cod_Reduz FROM Notai WHERE Num_Nota = 120 ORDER BY Num_Item");
        while (q.next())
            produtos << q.value(0).toInt();
        EXPECT_EQ(produtos, feito ? QList<int>({11, 13, 14}) : QList<int>({11, 12, 13, 14}));
        // The product list alone would look the same with a gap left at number 2; a highest number
        // of 3 shows that the gap was closed.
        EXPECT_EQ(conta("SELECT MAX(Num_Item) FROM Notai WHERE Num_Nota = 120"), feito ? 3 : 4);
    }
}

KRAV_NOS_DOIS_MOTORES(CancelamentoCaixaTeste);

} // namespace

#include "ecf_fixture.h"

namespace {

// Compares the text the simulated printer writes to its tape file, without the sale tables, so it
// runs as a plain TEST_F and not once per engine.
class FitaCancelamentoCaixa : public krav::teste::EstacaoEcf {
protected:
    void SetUp() override
    {
        EstacaoEcf::SetUp();
        esperaAnterior_ = esperaEcf();
        esperaEcf() = [](int) {};
        // The tape prints date and time, so a fixed clock is what lets the whole text be compared.
        sim().relogio = [] { return QDateTime(QDate(2026, 12, 16), QTime(10, 30, 0)); };
        sim().altera([](EstadoSimulado& e) {
            e.formas = {QStringLiteral("Dinheiro")};
            e.aliquotas = {{QStringLiteral("1800"), false}};
        });
    }
    void TearDown() override
    {
        esperaEcf() = esperaAnterior_;
        EstacaoEcf::TearDown();
    }
    // Item n sells n pieces at 2.50: item 1 comes to 2.50 and item 2 to 5.00. The ASSERT leaves
    // only this helper when it fails, and the calling test goes on.
    void vende(const QString& modelo, int itens)
    {
        usa(modelo);
        for (int n = 1; n <= itens; ++n) {
            ItemCupom i;
            i.numItem = n;
            i.codReduz = 100 + n;
            i.descricao = n == 1 ? QStringLiteral("PARAFUSO") : QStringLiteral("ARRUELA");
            i.unidade = QStringLiteral("PC");
            i.quantidade = Moeda::deDouble(n);
            i.precoUnit = Moeda::deDouble(2.5);
            i.totalItem = Moeda::deDouble(2.5 * n);
            i.codigoTributario = QStringLiteral("FF");
            i.slot = 1;
            i.abreCupom = n == 1;
            ASSERT_TRUE(RegistraItemCupom(modelo, sim(), i));
        }
    }
    // A tape that cannot be opened gives an empty string, so the comparison fails with a readable
    // difference.
    QString fita()
    {
        QFile f(sim().arquivoFita());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    std::function<void(int)> esperaAnterior_;
};

// The tape of a coupon whose second item was cancelled, then of a sale
// cancelled with its coupon open.
TEST_F(FitaCancelamentoCaixa, ItemCanceladoEVendaCancelada)
{
    vende(QStringLiteral("BEMAFI32"), 2);
    // Must come while the coupon is open. Of the 7.50 sold, cancelling item 2 takes off 5.00 and
    // leaves 2.50.
    ASSERT_TRUE(CancelaItemCaixaEcf(QStringLiteral("BEMAFI32"), sim(), 2, QStringLiteral("DESISTIU")));
    BibliotecaBemafi& b = sim().bemafi();
    ASSERT_EQ(b.Bematech_FI_IniciaFechamentoCupom(QStringLiteral("D"), QStringLiteral("%"), QStringLiteral("0000")), 1);
    // Pays exactly the 2.50 that is left, in the form of payment named in SetUp.
    ASSERT_EQ(b.Bematech_FI_EfetuaFormaPagamento(QStringLiteral("Dinheiro"), QStringLiteral("          2,50")), 1);
    ASSERT_EQ(b.Bematech_FI_TerminaFechamentoCupom(QStringLiteral("OBRIGADO")), 1);
    // A new coupon is opened here and never closed, so the cancel that follows meets it still
    // open.
    vende(QStringLiteral("BEMAFI32"), 1);
    ASSERT_TRUE(CancelaCupomVendaEcf(QStringLiteral("BEMAFI32"), sim()));
    const QString linha(40, QLatin1Char('-'));
    // The cancelled item keeps its line, with a mark, but is left out of the total. The second
    // sale's item is not on the tape at all, only the cancelled coupon's block. COO passes from
    // 000001 to 000003, as the coupon that was opened and the cancel each take a number.
    const QStringList esperada = {linha,
                                  QStringLiteral("CUPOM FISCAL          COO:000001"),
                                  QStringLiteral("16/12/2026 10:30:00"),
                                  QStringLiteral("001 000101 PARAFUSO"),
                                  QStringLiteral("    1.000 x 2,50 FF"),
                                  QStringLiteral("002 000102 ARRUELA"),
                                  QStringLiteral("    2.000 x 2,50 FF CANCELADO"),
                                  QStringLiteral("TOTAL R$ 2,50"),
                                  QStringLiteral("Dinheiro         2,50"),
                                  QStringLiteral("OBRIGADO"),
                                  linha,
                                  QStringLiteral("CUPOM CANCELADO       COO:000003"),
                                  QStringLiteral("16/12/2026 10:30:00")};
    EXPECT_EQ(fita(), esperada.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

} // namespace
