// Rows the dialogs add to an item: the size grid (the typed item spread over the product's
// sizes) and the observation lines, written in the item's own transaction
// when the item was not yet stored.

#include "fatura_fixture.h"
#include "invoicing/itens/grade_nota.h"
#include "invoicing/cupom/cupom_nota.h"
#include "invoicing/cupom/impressora_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/itens/obs_itens_nota.h"
#include "invoicing/itens/pendentes_item.h"
#include "support/dialogos_roteiro.h"
#include "support/grade_roteiro.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlRecord>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

const QDate kDia(2026, 3, 10);

QPushButton* botao(QDialog& d, const char* nome) { return d.findChild<QPushButton*>(QString::fromLatin1(nome)); }
QString caixa(QDialog& d, const char* nome) { return d.findChild<QLineEdit*>(QString::fromLatin1(nome))->text(); }

int distribui(QDialog& d, const QList<int>& quantidades) { return teste::distribuiGrade(d, quantidades); }

class ItensPendentes : public teste::EmpresaFatura {
protected:
    TelaMovFaturaSemJanela tela;
    std::unique_ptr<MovFaturaLogica> logica;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        if (HasFatalFailure())
            return;
        gravaLinha("HISTEST", {{"Est_Hist", 1}, {"Param_Hist", 40}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"GERA_DUPL", "N"}});
        for (const char* t : {"Sldpr", "NOTAI3", "ObsNotai", "Tamanho"})
            banco().garanteTabela(QString::fromLatin1(t));
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 2}, {"NOME1", "CAMISA"}, {"UNID_PAD", "UN"}, {"CONVERSAO", 2.0},
                                {"SIT_TRIBUT", "0"}, {"GRADE", "1"}});
        for (const char* t : {"P", "M", "G"})
            gravaLinha("Tamanho", {{"Filial", 1}, {"Cod_Reduz", 2}, {"Tamanho", t}});
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                             {"Nat_Oper", 5102}, {"Est_Hist", 1}, {"PercPis", 1.65}});
        // Items 1 to 4 are stored: the typed one is item 5.
        for (int k = 1; k <= 4; ++k)
            gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                                 {"Num_Item", k}, {"Cod_Reduz", 2}, {"QUANTIDADE", 2.0}});
        Table& n = DMMovPed().TNotas;
        n.Open();
        ASSERT_TRUE(n.FindKey({1, 500, 1, 5, kDia}));
        n.Edit();
        DMMovPed().TNotai.Open();
        logica = std::make_unique<MovFaturaLogica>(tela, DMMovPed());
        logica->calculaImpostosItem = [] {};
        logica->custoItemNota = [] {};
        logica->autorizaSenha = [](int) { return false; };
        logica->ModoEdicaoNota = QStringLiteral("I");
        logica->MaxItensNota = 99;
        logica->UltimoTipoDesconto = QStringLiteral("P");
        pendentesItem().limpa();
        CupomEncerrado();
    }
    void TearDown() override
    {
        logica.reset();
        pendentesItem().limpa();
        DMMovPed().TNotas.Cancel();
        EmpresaFatura::TearDown();
    }

    /// Item 5: 10 x 20,00 with its bases, a discount and an extension row.
    void novoItem()
    {
        logica->ListaBotaoIncluirClick();
        Table& i = DMMovPed().TNotai;
        ASSERT_EQ(i.State(), dsInsert);
        const QVariantMap v{{"Cod_Reduz", 2}, {"QUANTIDADE", 10.0}, {"PRECO_UNIT", 20.0}, {"BT_ICMS", 200.0},
                            {"BI_ICMS", 5.0}, {"VLR_ICMS", 36.0}, {"VLR_IPI", 10.0}, {"VLR_DESCIT", 3.0}};
        for (auto it = v.begin(); it != v.end(); ++it)
            i[it.key()].SetValue(it.value());
        DMMovPed().TNotai_3[QStringLiteral("SitTribut_Pis")].SetAsString(QStringLiteral("049"));
        ASSERT_TRUE(DMMovPed().TEstProma.FindKey({1, 2}));
        tela.unidade = QStringLiteral("UN");
        tela.ncm = QStringLiteral("12345678");
        tela.descricao = QStringLiteral("CAMISA");
    }
    QVariantList linha(const QString& sql, int numItem)
    {
        QSqlQuery q = banco().executaPreparada(sql, {numItem});
        QVariantList r;
        if (q.next())
            for (int k = 0; k < q.record().count(); ++k)
                r << q.value(k);
        return r;
    }
    int contagem(const char* tabela)
    {
        return banco().escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Num_Nota = 500 AND Num_Item > 4").arg(QLatin1String(tabela))).toInt();
    }
};

} // namespace

TEST_P(ItensPendentes, SizeRowsNumberedOnWithTheTaxesOnTheLast)
{
    novoItem();
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeGradeNota"), [](QDialog& d) {
            EXPECT_EQ(caixa(d, "Edit1"), QStringLiteral("G")); // the key's order
            EXPECT_FALSE(botao(d, "btnAnterior")->isEnabled());
            EXPECT_TRUE(botao(d, "btnProximo")->isEnabled());
            // 4 + 3 of 10: refused, the dialog stays open
            EXPECT_EQ(distribui(d, {3, 4}), QDialog::Rejected);
            EXPECT_FALSE(d.result() == QDialog::Accepted);
            EXPECT_EQ(caixa(d, "Edit1"), QStringLiteral("M"));
            botao(d, "btnProximo")->click();
            d.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("3"));
            botao(d, "btnProximo")->click(); // past the last size: it stays, the button goes off
            EXPECT_EQ(caixa(d, "Edit1"), QStringLiteral("P"));
            EXPECT_FALSE(botao(d, "btnProximo")->isEnabled());
            botao(d, "btnAnterior")->click();
            EXPECT_EQ(caixa(d, "Edit2"), QStringLiteral("4"));
            EXPECT_TRUE(botao(d, "btnProximo")->isEnabled());
            botao(d, "btOK")->click();
            return d.result();
        });
        r.mensagem(Casa::texto(" Grade nao fecha: "), Botao::Ok);
        logica->ItensBotaoOKClick();
    }
    // G 3, M 4, P 3: items 5, 6, 7; the whole item's values on 7 only,
    // every quantity in stock units (conversion 2), no discount anywhere.
    const QString sql = QStringLiteral("SELECT Tamanho, QUANTIDADE, BT_ICMS, BI_ICMS, VLR_ICMS, VLR_IPI, VLR_DESCIT, PRECO_UNIT "
                                       "FROM Notai WHERE Num_Nota = 500 AND Num_Item = ?");
    EXPECT_EQ(linha(sql, 5), (QVariantList{"G", 6.0, 0.0, 0.0, 0.0, 0.0, 0.0, 20.0}));
    EXPECT_EQ(linha(sql, 6), (QVariantList{"M", 8.0, 0.0, 0.0, 0.0, 0.0, 0.0, 20.0}));
    EXPECT_EQ(linha(sql, 7), (QVariantList{"P", 6.0, 200.0, 5.0, 36.0, 10.0, 0.0, 20.0}));
    // each row with its own copy of the typed item's extension row
    const QString ext = QStringLiteral("SELECT SitTribut_Pis, PercPis FROM NOTAI3 WHERE Num_Nota = 500 AND Num_Item = ?");
    for (int k : {5, 6, 7})
        EXPECT_EQ(linha(ext, k), (QVariantList{"049", 1.65})) << k;
    EXPECT_TRUE(pendentesItem().vazio());

    // The next item is spread afresh; sizes left at 0 use no numbers.
    novoItem();
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeGradeNota"), [](QDialog& d) { return distribui(d, {0, 10}); });
        logica->ItensBotaoOKClick();
    }
    EXPECT_EQ(linha(QStringLiteral("SELECT Tamanho, QUANTIDADE, BT_ICMS FROM Notai WHERE Num_Nota = 500 AND Num_Item = ?"), 8),
              (QVariantList{"M", 20.0, 200.0}));
    EXPECT_EQ(contagem("Notai"), 4);
}

TEST_P(ItensPendentes, CancelledGridOrItemLeavesNothing)
{
    // "Cancelar" of the grid: the typed item is gone.
    novoItem();
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeGradeNota"), [](QDialog& d) {
            botao(d, "btnCancelar")->click();
            return d.result();
        });
        logica->ItensBotaoOKClick();
    }
    EXPECT_NE(DMMovPed().TNotai.State(), dsInsert);
    EXPECT_EQ(contagem("Notai"), 0);

    // Spread, then stopped in coupon mode (no tax code on the printer): the
    // last size stays on the panel and is not spread again when saved once
    // more; cancelled instead, its earlier sizes go with it.
    struct CodigoCupom : DialogosItemNota {
        bool codigo = false;
        bool codigoTributacaoCupom() override { return codigo; }
    };
    auto dlg = std::make_shared<CodigoCupom>();
    logica->dialogosItem = dlg;
    contexto().ModoFaturamento = QStringLiteral("CUP");
    for (bool cancela : {true, false}) {
        novoItem();
        {
            DialogosRoteiro r;
            r.dialogo(QStringLiteral("TfoRecebeGradeNota"), [](QDialog& d) { return distribui(d, {5, 5}); });
            logica->ItensBotaoOKClick();
        }
        EXPECT_EQ(DMMovPed().TNotai.State(), dsInsert);
        EXPECT_EQ(pendentesItem().grade.size(), 1u);
        if (cancela) {
            // an import row typed for it goes with it too
            pendentesItem().importacao = QVariantMap{{QStringLiteral("Num_item"), 5}};
            logica->ItensBotaoCancelarClick();
            EXPECT_TRUE(pendentesItem().vazio());
            EXPECT_EQ(contagem("Notai"), 0);
        } else {
            dlg->codigo = true;
            logica->ItensBotaoOKClick(); // no grid this time
            EXPECT_EQ(contagem("Notai"), 2);
        }
    }
}

TEST_P(ItensPendentes, FailedTransactionWritesNoSize)
{
    // Another station stored item 6 meanwhile: the second size row meets
    // it and the whole item is undone.
    novoItem();
    gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                         {"Num_Item", 6}, {"Cod_Reduz", 2}, {"QUANTIDADE", 1.0}});
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeGradeNota"), [](QDialog& d) { return distribui(d, {2, 3, 5}); });
        r.mensagem(Casa::qualquer(), Botao::Ok);
        logica->ItensBotaoOKClick();
    }
    EXPECT_EQ(contagem("Notai"), 1); // only the other station's item 6
    EXPECT_EQ(contagem("NOTAI3"), 0);
    // the last size is back on the panel, its earlier sizes still waiting
    EXPECT_EQ(DMMovPed().TNotai.State(), dsInsert);
    EXPECT_EQ(pendentesItem().grade.size(), 2u);
    logica->ItensBotaoCancelarClick();
    EXPECT_TRUE(pendentesItem().vazio());
}

TEST(DistribuicaoGrade, FortyPositionsAtMost)
{
    QStringList tamanhos;
    for (int k = 1; k <= 45; ++k)
        tamanhos << QString::number(k);
    DistribuicaoGrade g;
    EXPECT_FALSE(g.carrega(tamanhos));
    EXPECT_EQ(g.tamanhos(), 40);
    for (int k = 0; k < 39; ++k)
        g.proximo();
    EXPECT_EQ(g.tamanho(), QStringLiteral("40"));
    EXPECT_FALSE(g.proximoHabilitado());
    g.guarda(QStringLiteral(" 7 "));
    g.anterior();
    g.guarda(QString()); // an empty box keeps the entry
    g.guarda(QStringLiteral("x"));
    EXPECT_EQ(g.soma(), Moeda::deInteiro(7));
    EXPECT_TRUE(g.carrega({QStringLiteral("U")}));
    EXPECT_EQ(g.soma(), Moeda());
}


TEST_P(ItensPendentes, CouponTakesEverySizeRowAndGetsThemBackWhenTheSaveFails)
{
    struct CodigoCupom : DialogosItemNota {
        bool codigoTributacaoCupom() override { return true; }
    };
    logica->dialogosItem = std::make_shared<CodigoCupom>();
    contexto().ModoFaturamento = QStringLiteral("CUP");
    DMMovPed().TClifor.Open();
    QStringList impressora;
    int recusa = 0; // the item number the printer refuses
    impressoraNota().registraItem = [&](const ItemCupom& i) {
        if (i.numItem == recusa)
            return false;
        impressora << QStringLiteral("item %1 qtd %2%3")
                          .arg(i.numItem)
                          .arg(i.quantidade.paraDouble())
                          .arg(i.abreCupom ? QStringLiteral(" abre") : QString());
        return true;
    };
    impressoraNota().cancelaItem = [&](int lugar) {
        impressora << QStringLiteral("cancela %1").arg(lugar);
        return true;
    };
    struct Restaura {
        ~Restaura() { impressoraNota() = ImpressoraNota(); }
    } restaura;

    // Every size in order, in selling units; the coupon opens with the
    // document's first line, whatever its number.
    novoItem();
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeGradeNota"), [](QDialog& d) { return distribui(d, {2, 3, 5}); });
        logica->ItensBotaoOKClick();
    }
    EXPECT_EQ(impressora, (QStringList{"item 5 qtd 2 abre", "item 6 qtd 3", "item 7 qtd 5"}));
    EXPECT_EQ(contagem("Notai"), 3);

    // The printer refuses the second size: the first one is taken back and
    // the item stays open.
    impressora.clear();
    novoItem();
    recusa = 9;
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeGradeNota"), [](QDialog& d) { return distribui(d, {4, 6}); });
        logica->ItensBotaoOKClick();
    }
    EXPECT_EQ(impressora, (QStringList{"item 8 qtd 4", "cancela 4"}));
    EXPECT_EQ(DMMovPed().TNotai.State(), dsInsert);
    EXPECT_EQ(contagem("Notai"), 3);

    // Sent again, but the save's transaction fails (another station took
    // item 9): both places are cancelled on the printer.
    impressora.clear();
    recusa = 0;
    gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                         {"Num_Item", 9}, {"Cod_Reduz", 2}, {"QUANTIDADE", 1.0}});
    {
        DialogosRoteiro r;
        r.mensagem(Casa::qualquer(), Botao::Ok);
        logica->ItensBotaoOKClick();
    }
    EXPECT_EQ(impressora, (QStringList{"item 8 qtd 4", "item 9 qtd 6", "cancela 5", "cancela 6"}));
    EXPECT_EQ(contagem("Notai"), 4); // the three of the first item and the other station's
}

// ---- observation lines ---------------------------------------------------------------

namespace {

QVariantList chaveItem(int numItem) { return {1, 500, 1, 5, kDia, numItem}; }

QStringList linhas(Banco& b, const QString& tabela, int numItem)
{
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT Seq_Obs, Observacao FROM %1 WHERE Num_Nota = 500 AND Num_Item = ? ORDER BY Seq_Obs").arg(tabela),
        {numItem});
    QStringList r;
    while (q.next())
        r << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    return r;
}

} // namespace

TEST_P(ItensPendentes, ObservationLinesOfAStoredItemNumberOnKeepingGaps)
{
    // Another item's lines do not count.
    gravaLinha("ObsNotai", {{"Filial", 1}, {"Num_Nota", 500}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                            {"Num_Item", 2}, {"Seq_Obs", 9}, {"Observacao", "OUTRO"}});
    ObsItensLogica l(ItemObservado{chaveItem(1), QStringLiteral("CAMISA"), false}, &banco());
    EXPECT_EQ(l.config().titulo, QStringLiteral("Tirvel - Observação item nota : 1 - CAMISA"));
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.BotaoIncluirClick());
    EXPECT_EQ(l.Tabela["Seq_Obs"].AsInteger(), 1);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Primeiro, preencha algum texto na linha de observação"), Botao::Ok);
        EXPECT_FALSE(l.BotaoGravarClick());
    }
    EXPECT_TRUE(l.editando());
    l.Tabela["Observacao"].SetAsString("PRIMEIRA");
    ASSERT_TRUE(l.BotaoGravarClick());
    // the memo: one line each, cut to 55 characters, numbered on
    EXPECT_EQ(l.confirmaTexto(QStringLiteral("SEGUNDA\r\n") + QString(60, QLatin1Char('X')) + QStringLiteral("\n")), 2);
    EXPECT_EQ(linhas(banco(), "ObsNotai", 1),
              (QStringList{"1:PRIMEIRA", "2:SEGUNDA", "3:" + QString(55, QLatin1Char('X'))}));
    // deleting line 2 leaves a gap the next line does not fill
    ASSERT_TRUE(l.Tabela.Locate("Seq_Obs", 2));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma exclusão deste item ?"), Botao::Sim);
        EXPECT_TRUE(l.BotaoExcluirClick());
    }
    ASSERT_TRUE(l.BotaoIncluirClick());
    EXPECT_EQ(l.Tabela["Seq_Obs"].AsInteger(), 4);
    l.BotaoCancelarClick();
    EXPECT_EQ(linhas(banco(), "ObsNotai", 1).size(), 2);
    EXPECT_EQ(linhas(banco(), "ObsNotai", 2), QStringList{"9:OUTRO"});
}

TEST_P(ItensPendentes, ObservationLinesOfANewItemWaitForItsSave)
{
    gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 3}, {"NOME1", "CALCA"}, {"UNID_PAD", "UN"}, {"CONVERSAO", 1.0},
                            {"SIT_TRIBUT", "0"}});
    // Typed on the window: a line, then two through the text panel.
    auto digita = [](QDialog& d) {
        auto& t = static_cast<TfoObsItensNota&>(d);
        t.show();
        t.BotaoIncluir->click();
        EXPECT_FALSE(t.BotaoDigitarTexto->isEnabled());
        auto* linha = t.findChild<QLineEdit*>(QStringLiteral("DbeObs"));
        linha->setText(QStringLiteral("COR AZUL"));
        linha->setModified(true);
        t.BotaoGravar->click();
        t.BotaoDigitarTexto->click();
        EXPECT_TRUE(t.PTextoObsAutomatico->isVisible());
        EXPECT_FALSE(t.BotaoIncluir->isVisible());
        t.Memo1->setPlainText(QStringLiteral("LAVAR A SECO\nNAO PASSAR"));
        t.findChild<QPushButton*>(QStringLiteral("JvXPButton2"))->click();
        EXPECT_FALSE(t.PTextoObsAutomatico->isVisible());
        EXPECT_TRUE(t.BotaoIncluir->isVisible());
        t.BotaoFechar->click();
        return int(QDialog::Accepted);
    };
    for (bool grava : {false, true}) {
        logica->ListaBotaoIncluirClick();
        Table& i = DMMovPed().TNotai;
        for (auto [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"Cod_Reduz", 3}, {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 9.0}, {"BT_ICMS", 9.0}, {"DESCR_PROD", "CALCA"}})
            i[k].SetValue(v);
        ASSERT_TRUE(DMMovPed().TEstProma.FindKey({1, 3}));
        {
            DialogosRoteiro r;
            r.dialogo(QStringLiteral("TfoObsItensNota"), digita);
            ObservacoesItemNota();
        }
        // nothing in the company's table while the item is not stored
        EXPECT_TRUE(linhas(banco(), "ObsNotai", 5).isEmpty());
        EXPECT_EQ(linhas(banco(), tabelaObservacoesPendentes(), 5).size(), 3);
        if (!grava) {
            logica->ItensBotaoCancelarClick();
            EXPECT_TRUE(linhas(banco(), tabelaObservacoesPendentes(), 5).isEmpty());
            continue;
        }
        tela.unidade = QStringLiteral("UN");
        tela.ncm = QStringLiteral("12345678");
        tela.descricao = QStringLiteral("CALCA");
        logica->ItensBotaoOKClick();
    }
    EXPECT_EQ(linhas(banco(), "ObsNotai", 5), (QStringList{"1:COR AZUL", "2:LAVAR A SECO", "3:NAO PASSAR"}));
    EXPECT_TRUE(linhas(banco(), tabelaObservacoesPendentes(), 5).isEmpty());
}

KRAV_NOS_DOIS_MOTORES(ItensPendentes);
