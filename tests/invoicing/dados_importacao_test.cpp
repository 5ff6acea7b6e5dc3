// The import data of an item and the import totals adjustment, on both
// engines, driven through the scripted dialogs: the completeness rule of
// "Gravar", "Buscar Dados" on an exact key only, the row of an item not yet
// stored written only by that item's transaction, and the totals dialog
// leaving the header as stored when cancelled.

#include "fatura_fixture.h"
#include "data/campo_moeda.h"
#include "invoicing/impostos/TfoMovFatura_mt_dados_imp_item.h"
#include "invoicing/alteracao/TfoRecebeIcmsImportacao.h"
#include "invoicing/itens/pendentes_item.h"
#include "support/dialogos_roteiro.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

const QDate kDia(2026, 3, 10);

QVariantMap chaveItem(int item)
{
    return {{"Filial", 1}, {"Num_nota", 119}, {"Tipo_nota", 1}, {"Cod_clifor", 5}, {"Dt_entrada", kDia},
            {"Num_item", item}, {"Cod_reduz", 10}};
}

void digita(QDialog& d, const char* nome, const QString& texto)
{
    auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(nome));
    ASSERT_TRUE(e) << nome;
    e->setText(texto);
    emit e->textEdited(texto);
}

QPushButton* botao(QDialog& d, const char* nome) { return d.findChild<QPushButton*>(QString::fromLatin1(nome)); }

QString caixa(QDialog& d, const char* nome) { return d.findChild<QLineEdit*>(QString::fromLatin1(nome))->text(); }

const std::vector<std::pair<const char*, QString>> kDados = {
    {"Dbe_NumDoc", "2601234567"}, {"Dbe_DataDoc", "01/03/2026"}, {"Dbe_local", "SANTOS"}, {"Dbe_uf", "SP"},
    {"Dbe_dataDesemb", "05/03/2026"}, {"Dbe_CodExportador", "EXP1"}, {"Dbe_numAdi", "1"}, {"DbeNumSeqAdi", "2"},
    {"DbeValDesc", "0"}, {"DbeFabEstrang", "FAB9"}};

class DadosImportacao : public teste::EmpresaFatura {
public:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        banco().garanteTabela(QStringLiteral("Nfe_notai_imp"));
        pendentesItem().limpa();
    }
    void TearDown() override
    {
        pendentesItem().limpa();
        EmpresaFatura::TearDown();
    }
    /// The import row of `item` opened as the item save opens it: in edit
    /// when stored, else appended with its key.
    std::unique_ptr<Table> linha(int item)
    {
        auto t = std::make_unique<Table>(QStringLiteral("Nfe_notai_imp"));
        t->Open();
        const QVariantMap k = chaveItem(item);
        QVariantList chave;
        for (const char* c : {"Filial", "Num_nota", "Tipo_nota", "Cod_clifor", "Dt_entrada", "Num_item", "Cod_reduz"})
            chave << k.value(QLatin1String(c));
        if (t->FindKey(chave)) {
            t->Edit();
        } else {
            t->Append();
            for (auto it = k.cbegin(); it != k.cend(); ++it)
                (*t)[it.key()].SetValue(it.value());
        }
        return t;
    }
    int linhas() { return banco().escalar("SELECT COUNT(*) FROM Nfe_notai_imp").toInt(); }
    QString ndi(int item)
    {
        return banco().escalar("SELECT Ndi FROM Nfe_notai_imp WHERE Num_item = ?", {item}).toString();
    }
};

// Nine boxes filled leave "Gravar" off; the tenth turns it on. A stored
// item's row is posted at once.
TEST_P(DadosImportacao, GravarSoComAsDezCaixas)
{
    auto imp = linha(1);
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoMovFatura_mt_dados_imp_item"), [](QDialog& d) {
        // Shown in edit: the three boxes that may be zero start so.
        EXPECT_EQ(caixa(d, "DbeValDesc"), QStringLiteral("0"));
        EXPECT_EQ(caixa(d, "DbeFabEstrang"), QStringLiteral("0"));
        EXPECT_EQ(caixa(d, "Dbe_CodExportador"), QStringLiteral("0"));
        QPushButton* gravar = botao(d, "btOK");
        EXPECT_FALSE(gravar->isEnabled());
        for (size_t k = 0; k + 1 < kDados.size(); ++k)
            digita(d, kDados[k].first, kDados[k].second);
        digita(d, "DbeFabEstrang", QString());
        EXPECT_FALSE(gravar->isEnabled());
        digita(d, "DbeFabEstrang", kDados.back().second);
        EXPECT_TRUE(gravar->isEnabled());
        gravar->click();
        return d.result();
    });
    EXPECT_TRUE(MostraDadosImportacaoItem(*imp, QStringLiteral("PRODUTO"), true));
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(ndi(1), QStringLiteral("2601234567"));
    EXPECT_EQ(banco().escalar("SELECT Ufdesemb FROM Nfe_notai_imp").toString(), QStringLiteral("SP"));
    EXPECT_EQ(Banco::doMotor(banco().escalar("SELECT Ddesemb FROM Nfe_notai_imp"), TipoCampo::Date).toDate(),
              QDate(2026, 3, 5));
}

// "Buscar Dados" copies the row of the typed item of the same document;
// an item without a row, another document's row with that number, a
// cancelled question and a text that is no number change nothing.
TEST_P(DadosImportacao, BuscarDadosSoComAChaveExata)
{
    QVariantMap outro = chaveItem(2);
    outro.insert({{"Ndi", "99"}, {"Ddi", kDia}, {"Xlocdesemb", "ITAJAI"}, {"Ufdesemb", "SC"}, {"Ddesemb", kDia},
                  {"Cexportador", "E"}, {"NAdic", "3"}, {"NSeqAdic", "4"}, {"VDescDi", 1.5}, {"Cfabricante", "F"}});
    gravaLinha("Nfe_notai_imp", outro);
    QVariantMap outraNota = chaveItem(3);
    outraNota["Num_nota"] = 120;
    outraNota["Ndi"] = "77";
    gravaLinha("Nfe_notai_imp", outraNota);

    struct Caso {
        const char* nome;
        Botao pergunta;
        std::optional<QString> numero;
        const char* ndi; ///< the declaration box after the search
    };
    const Caso casos[] = {{"item 2", Botao::Sim, QStringLiteral("2"), "99"},
                          {"item sem linha", Botao::Sim, QStringLiteral("5"), ""},
                          {"linha de outra nota", Botao::Sim, QStringLiteral("3"), ""},
                          {"nao", Botao::Nao, std::nullopt, ""},
                          {"resposta vazia", Botao::Sim, QString(), ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto imp = linha(1);
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoMovFatura_mt_dados_imp_item"), [&](QDialog& d) {
            botao(d, "BitBtn3")->click();
            EXPECT_EQ(caixa(d, "Dbe_NumDoc"), QLatin1String(c.ndi));
            if (QLatin1String(c.ndi) == QLatin1String("99")) {
                EXPECT_EQ(caixa(d, "Dbe_uf"), QStringLiteral("SC"));
                EXPECT_EQ(caixa(d, "Dbe_DataDoc"), QStringLiteral("10/03/2026"));
                EXPECT_EQ(caixa(d, "DbeValDesc"), QStringLiteral("1,5"));
            }
            botao(d, "BitBtn2")->click();
            return d.result();
        });
        r.mensagem(Casa::texto("Deseja buscar os dados de importação de outro item?"), c.pergunta);
        if (c.numero)
            r.entrada(Casa::texto("Numero :"), c.numero->isEmpty() ? std::optional<QString>() : c.numero);
        EXPECT_FALSE(MostraDadosImportacaoItem(*imp, QString(), true));
        EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
        // "Cancelar": nothing written for item 1.
        EXPECT_EQ(ndi(1), QString());
        EXPECT_NE(imp->State(), dsInsert);
    }
}

// The row typed for an item not yet stored waits for that item's
// transaction: written with it, never for another item, gone with a
// cancel. "Apagar" removes a stored row and, without one, just closes.
TEST_P(DadosImportacao, ItemAindaNaoGravado)
{
    const auto preencheEGrava = [](QDialog& d) {
        for (const auto& [nome, v] : kDados)
            digita(d, nome, v);
        botao(d, "btOK")->click();
        return d.result();
    };
    {
        auto imp = linha(1);
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoMovFatura_mt_dados_imp_item"), preencheEGrava);
        EXPECT_TRUE(MostraDadosImportacaoItem(*imp, QString(), false));
    }
    EXPECT_EQ(linhas(), 0);
    ASSERT_TRUE(pendentesItem().importacao.has_value());
    EXPECT_FALSE(pendentesItem().vazio());

    banco().garanteTabela(QStringLiteral("Notai"));
    for (int item : {2, 1})
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 119}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                             {"Num_Item", item}, {"Cod_Reduz", 10}});
    Table itens(QStringLiteral("Notai"));
    itens.Open();
    // Another item's transaction does not write it.
    ASSERT_TRUE(itens.Locate(QStringLiteral("Num_Item"), QVariantList{2}));
    pendentesItem().grava(itens, 1);
    EXPECT_EQ(linhas(), 0);
    ASSERT_TRUE(itens.Locate(QStringLiteral("Num_Item"), QVariantList{1}));
    {
        Transacao tr(banco());
        pendentesItem().grava(itens, 1);
        tr.confirma();
    }
    pendentesItem().limpa();
    EXPECT_EQ(ndi(1), QStringLiteral("2601234567"));
    EXPECT_TRUE(pendentesItem().vazio());

    for (int item : {1, 4}) {
        SCOPED_TRACE(item);
        auto imp = linha(item);
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoMovFatura_mt_dados_imp_item"), [](QDialog& d) {
            botao(d, "BitBtn1")->click();
            return d.result();
        });
        EXPECT_FALSE(MostraDadosImportacaoItem(*imp, QString(), true));
        EXPECT_EQ(linhas(), 0);
    }
}

// A declaration typed with an impossible date is pointed out and nothing
// is kept.
TEST_P(DadosImportacao, DataInvalidaNaoGrava)
{
    auto imp = linha(1);
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoMovFatura_mt_dados_imp_item"), [](QDialog& d) {
        for (const auto& [nome, v] : kDados)
            digita(d, nome, v);
        digita(d, "Dbe_DataDoc", QStringLiteral("31/02/2026"));
        botao(d, "btOK")->click();
        EXPECT_EQ(d.result(), 0);
        botao(d, "BitBtn2")->click();
        return d.result();
    });
    r.mensagem(Casa::texto("Data inválida: 31/02/2026"), Botao::Ok);
    EXPECT_FALSE(MostraDadosImportacaoItem(*imp, QString(), true));
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(linhas(), 0);
}

// The totals adjustment edits the header under its lock: "Gravar" posts
// the three totals, "Cancelar" leaves them as stored.
TEST_P(DadosImportacao, AjusteDosTotais)
{
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 119}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                         {"Vlr_TotProd", 100.0}, {"DESPES_TRI", 5.0}, {"VLR_NOTA", 105.0}, {"BT_ICMS", 80.0}});
    Table notas(QStringLiteral("Notas"));
    notas.Open();
    for (bool grava : {false, true}) {
        SCOPED_TRACE(grava);
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoRecebeIcmsImportacao"), [&](QDialog& d) {
            EXPECT_EQ(caixa(d, "BT_ICMS"), QStringLiteral("80,00"));
            EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("BT_ICMS"))->isReadOnly());
            digita(d, "Vlr_TotProd", QStringLiteral("110,50"));
            digita(d, "VLR_NOTA", QStringLiteral("115,50"));
            botao(d, grava ? "btOK" : "BotaoCancelar")->click();
            return d.result();
        });
        EXPECT_EQ(AjustaValoresImportacao(notas), grava);
        EXPECT_EQ(notas.State(), dsBrowse);
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT Vlr_TotProd FROM Notas").toDouble(), grava ? 110.5 : 100.0);
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT VLR_NOTA FROM Notas").toDouble(), grava ? 115.5 : 105.0);
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT DESPES_TRI FROM Notas").toDouble(), 5.0);
    }
}

KRAV_NOS_DOIS_MOTORES(DadosImportacao);

} // namespace
