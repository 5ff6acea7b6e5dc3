// The prescription data of a controlled-medicine item: the fixed lists,
// the row that exists from the dialog's opening, the codes stored from
// the lists' texts (what the controlled-medicine export carries).

#include "invoicing/fatura_fixture.h"
#include "pos/receita_controlada.h"
#include "support/dialogos_roteiro.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace krav;
using krav::teste::DialogosRoteiro;

namespace {

TEST(ReceitaControlada, ListasFixas)
{
    // The lists are pinned by size and by the entries at their ends, since the order here is the
    // order in which the dialog offers them.
    EXPECT_EQ(TiposReceita().size(), 5);
    EXPECT_EQ(TiposReceita().last(), " ");
    EXPECT_EQ(EstadosConselho().size(), 27);
    // RS stands ahead of AC, so the order is not alphabetical and must not be sorted.
    EXPECT_EQ(EstadosConselho().first(), "RS");
    EXPECT_EQ(EstadosConselho().value(1), "AC");
    EXPECT_EQ(EstadosExpedidor().size(), 28);
    // EstadosExpedidor has one entry more than the 27 of EstadosConselho: a single space, which
    // lets the state be left blank.
    EXPECT_EQ(EstadosExpedidor().last(), " ");
    // 20 kinds and 5 empty items; 52 bodies in 10 groups, each group ended.
    EXPECT_EQ(TiposDocumento().size(), 25);
    EXPECT_EQ(TiposDocumento().first(), QStringLiteral("2    CARTEIRA DE IDENTIDADE"));
    EXPECT_TRUE(TiposDocumento().value(1).isEmpty());
    // QString() compares equal to an empty string but not to " ", so only the empty items are
    // counted.
    EXPECT_EQ(TiposDocumento().count(QString()), 5);
    EXPECT_EQ(OrgaosExpedidores().size(), 62);
    EXPECT_EQ(OrgaosExpedidores().count(QString()), 10);
    EXPECT_EQ(OrgaosExpedidores().first(), QString::fromUtf8("SSP - SECRETARIA DE SEGURANÇA PÚBLICA"));
    EXPECT_TRUE(OrgaosExpedidores().contains(QStringLiteral("CRM -   CONSELHO REGIONAL DE MEDICINA")));
    EXPECT_TRUE(OrgaosExpedidores().last().isEmpty());

    struct Caso {
        const char* item;
        const char* codigo;
    };
    // The code is the text before the first space: "62   CNPJ" gives "62", "RS" has no space and
    // stays whole, and " " has nothing before its space and gives "".
    for (const Caso& c : {Caso{"1 - Receita de Controle Especial em 2 vias (Receita Branca)", "1"},
                          Caso{"62   CNPJ", "62"}, Caso{"CREFITO - CONSELHO", "CREFITO"}, Caso{"RS", "RS"}, Caso{" ", ""},
                          Caso{"", ""}})
        EXPECT_EQ(CodigoItemReceita(QString::fromUtf8(c.item)), QString::fromLatin1(c.codigo)) << c.item;
    // A stored code, or a whole text stored by an older writer, finds its item.
    EXPECT_EQ(ItemReceita(TiposDocumento(), "62"), TiposDocumento().indexOf(QStringLiteral("62   CNPJ")));
    EXPECT_EQ(ItemReceita(TiposDocumento(), "62   CNPJ"), ItemReceita(TiposDocumento(), "62"));
    EXPECT_EQ(ItemReceita(OrgaosExpedidores(), "CRM"), OrgaosExpedidores().indexOf(QStringLiteral("CRM -   CONSELHO REGIONAL DE MEDICINA")));
    EXPECT_EQ(ItemReceita(ConselhosProfissionais(), "CRMV"), 1);
    // An empty or unknown code yields -1, which is also QComboBox's index for no selection, and
    // not a fallback to the first state.
    EXPECT_EQ(ItemReceita(EstadosConselho(), ""), -1);
    EXPECT_EQ(ItemReceita(EstadosConselho(), "XX"), -1);
}

class ReceitaControladaTeste : public teste::EmpresaFatura {
protected:
    // Counts by note number alone, so a second row added by a later opening would show up as 2.
    int linhas() { return banco().escalar("SELECT COUNT(*) FROM notai2 WHERE Num_Nota = 120").toInt(); }
    // Every opening uses this one key, so all of them meet the same row; its 120 is the Num_Nota
    // the queries filter on.
    ChaveItemReceita chave{1, 120, 1, 5, QDate(2026, 3, 10), 2};
};

// Cancelling the dialog of a new item still leaves its row with "RS" in
// both states; "OK" stores the lists' codes, which the next opening shows
// again as the lists' items.
TEST_P(ReceitaControladaTeste, LinhaCriadaAoAbrirECodigosGravados)
{
    DialogosRoteiro r;
    // The step is queued before the call that opens the dialog, because that call returns only
    // once the dialog has ended.
    r.dialogo(QStringLiteral("TfoRecebeDadosSNGPC"), [](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>("UFConselho")->currentText(), "RS");
        d.findChild<QLineEdit*>("NumeroReceita")->setText("NAO FICA");
        auto* cancelar = d.findChild<QPushButton*>("btCancelar");
        // A fatal ASSERT would not compile in a lambda that returns a value; hence the check and
        // the reject() below, which still ends the dialog if the button is gone.
        EXPECT_NE(cancelar, nullptr);
        if (cancelar)
            cancelar->click();
        else
            d.reject();
        return d.result();
    });
    EXPECT_FALSE(MostraRecebeDadosSngpc(banco(), chave));
    ASSERT_EQ(linhas(), 1);
    EXPECT_EQ(banco().escalar("SELECT UFConselho || UFExpedidor FROM notai2 WHERE Num_Nota = 120").toString(), "RSRS");
    // COALESCE and trimmed() make NULL, empty and blank-padded columns equal, so this says only
    // that the typed text was not kept.
    EXPECT_EQ(banco().escalar("SELECT COALESCE(NumeroReceita, '') FROM notai2 WHERE Num_Nota = 120").toString().trimmed(), "");

    r.dialogo(QStringLiteral("TfoRecebeDadosSNGPC"), [](QDialog& d) {
        // findText gives -1 for a text the list lacks, and the ASSERT reports it. It leaves only
        // this lambda, so the choices after it still run.
        auto escolhe = [&](const char* nome, const QString& texto) {
            auto* c = d.findChild<QComboBox*>(QString::fromLatin1(nome));
            c->setCurrentIndex(c->findText(texto));
            ASSERT_GE(c->currentIndex(), 0) << nome;
        };
        escolhe("TipoReceita", TiposReceita().value(1));
        escolhe("Conselho", "CRO");
        escolhe("UFConselho", "SC");
        escolhe("UsoMedicamento", QString::fromUtf8("2 - Veterinário"));
        escolhe("TipoDocumento", QStringLiteral("62   CNPJ"));
        escolhe("OrgaoExpedidor", QStringLiteral("CREFITO -   CONSELHO REGIONAL DE FISIOTERAPIA E TERAPIA OCUPACIONAL"));
        d.findChild<QLineEdit*>("NumeroReceita")->setText("A-77");
        // The 31st of February does not exist, so the first OK must show the message and keep the
        // dialog open; the second, with a real date, accepts.
        d.findChild<QLineEdit*>("DataReceita")->setText("31/02/2026");
        d.findChild<QLineEdit*>("NumRegistroProf")->setText("1234");
        d.findChild<QLineEdit*>("NomeMedico")->setText("DRA. ANA");
        d.findChild<QPushButton*>("btOK")->click();
        EXPECT_FALSE(d.result() == QDialog::Accepted);
        d.findChild<QLineEdit*>("DataReceita")->setText("28/02/2026");
        d.findChild<QPushButton*>("btOK")->click();
        return d.result();
    });
    // Queued after the dialog's step because the message appears while that dialog is already
    // open.
    r.mensagem(teste::Casa::texto(QString::fromUtf8("Data da receita inválida")), Botao::Ok);
    EXPECT_TRUE(MostraRecebeDadosSngpc(banco(), chave));
    QSqlQuery q = banco().executa("SELECT TipoReceita, Conselho, UFConselho, UsoMedicamento, TipoDocumento, OrgaoExpedidor, "
                                  "UFExpedidor, NumeroReceita, NumRegistroProf, NomeMedico FROM notai2 WHERE Num_Nota = 120");
    ASSERT_TRUE(q.next());
    // Same order as the SELECT. UFExpedidor was not touched in the dialog, so it still holds the
    // "RS" the row was created with.
    const QStringList esperado{"2", "CRO", "SC", "2", "62", "CREFITO", "RS", "A-77", "1234", "DRA. ANA"};
    for (int k = 0; k < esperado.size(); ++k)
        EXPECT_EQ(q.value(k).toString().trimmed(), esperado[k]) << k;
    // The date is checked through the reading function, as a QDate, and reading an existing row
    // must not add another.
    const DadosReceita d = AbreDadosReceita(banco(), chave);
    EXPECT_EQ(d.dataReceita, QDate(2026, 2, 28));
    EXPECT_EQ(linhas(), 1);

    r.dialogo(QStringLiteral("TfoRecebeDadosSNGPC"), [](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>("OrgaoExpedidor")->currentText().left(7), "CREFITO");
        EXPECT_EQ(d.findChild<QComboBox*>("TipoDocumento")->currentText(), "62   CNPJ");
        EXPECT_EQ(d.findChild<QLineEdit*>("DataReceita")->text(), "28/02/2026");
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(MostraRecebeDadosSngpc(banco(), chave));
}

// A TEST_P body runs only for the parameters its suite is instantiated with, which this macro
// supplies.
KRAV_NOS_DOIS_MOTORES(ReceitaControladaTeste);

} // namespace
