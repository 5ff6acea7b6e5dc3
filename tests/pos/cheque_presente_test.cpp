// Gift cheques across the stores: the open ones listed, the amount
// checked, every chosen cheque looked up before any is marked, and one
// cheque taken by one sale only.

#include "core/caminhos.h"
#include "support/moeda_teste.h"
#include "core/contexto.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "pos/cheque_presente.h"
#include "support/ambiente_teste.h"

#include "support/dialogos_roteiro.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>

using namespace krav;

namespace {

using krav::teste::m;

// Runs the gift cheque engine over two store directories on each database engine. The fixture
// plants two cheques in store 0 and two in store 2, one of them redeemed, and keeps in abre the
// opener through which the engine reaches a store's database. The tests take a cheque through its
// life: the check and the row written at the sale, the sale window driven by a script, then
// listing, checking against an amount and marking across both stores. The marking test relies on
// its own order, since the later refusals need the cheques already taken by sale 120.
class ChequePresenteTeste : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        {
            // QSettings writes its pending values when it is destroyed, so the inner block puts
            // both directories on disk before the stores below are opened.
            QSettings ini(caminhos::junta(caminhos::instalacao(), "Lojas.ini"), QSettings::IniFormat);
            ini.setValue("Diretorios/0", "CPMATRIZ");
            ini.setValue("Diretorios/2", "CPLOJA2");
        }
        defineTabelaChequePresente();
        for (auto [loja, dir] : {std::pair{0, "CPMATRIZ"}, std::pair{2, "CPLOJA2"}}) {
            auto b = abreBancoDoDiretorio(QString::fromLatin1(dir));
            b->garanteTabela(QStringLiteral("CheqPres"));
            // Emptied on each set-up so that the counts below depend on nothing but the rows
            // planted here.
            b->executa("DELETE FROM CheqPres");
            // The code is loja * 100 + 100 + k: 101 and 102 for store 0, 301 and 302 for store 2.
            // NotaTroca 0 leaves a cheque open.
            for (int k = 1; k <= 2; ++k)
                b->executa("INSERT INTO CheqPres (Codigo, Valor, DataCompra, NotaCompra, LojaCompra, NotaTroca) VALUES (?, ?, ?, 7, ?, 0)",
                           {loja * 100 + 100 + k, 50.0, b->paraMotor(QDate(2026, 1, 5), TipoCampo::Date), loja});
        }
        // Store 2's second cheque already redeemed.
        abreBancoDoDiretorio("CPLOJA2")->executa("UPDATE CheqPres SET NotaTroca = 55 WHERE Codigo = 302");
        // Each call opens the store anew and hands ownership to the caller; a store number outside
        // the two planted gives null.
        abre = [](int loja) -> std::unique_ptr<Banco> {
            if (loja == 0)
                return abreBancoDoDiretorio("CPMATRIZ");
            if (loja == 2)
                return abreBancoDoDiretorio("CPLOJA2");
            return nullptr;
        };
    }
    // Counts the cheques of one directory redeemed by the given invoice, through a connection of
    // its own rather than through abre.
    int marcados(const char* dir, int nota)
    {
        return abreBancoDoDiretorio(QString::fromLatin1(dir))->escalar("SELECT COUNT(*) FROM CheqPres WHERE NotaTroca = ?", {nota}).toInt();
    }
    AbreLoja abre;
};

// The sale of a gift cheque: a value, a number no other sale sold; the
// same sale selling the number again replaces its row.
TEST_P(ChequePresenteTeste, VendaConfereONumeroEGravaALinha)
{
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("CheqPres"));
    b.executa("DELETE FROM CheqPres");
    const QDate dia(2026, 2, 3);
    // Number 900 now belongs to invoice 12, which is what the table's third and fourth cases turn
    // on.
    GravaChequePresenteVendido(b, 900, m(50), dia, 12, 3);
    struct Caso {
        int codigo;
        double valor;
        int nota;
        const char* mensagem;
    };
    // A null message means the sale may go on. Invoice 13 is refused number 900 because invoice 12
    // sold it, while 12 itself may sell it again; 901 has no row and passes once it has a value.
    const Caso casos[] = {
        {901, 0, 13, "Informe o valor do Cheque Presente!"},
        {0, 10, 13, "Informe o número do Cheque Presente!"},
        {900, 10, 13, "Cheque presente já cadastrado!"},
        {900, 10, 12, nullptr},
        {901, 10, 13, nullptr},
    };
    // No message and a null expectation both become an empty string, so one comparison serves the
    // refused and the accepted cases.
    for (const Caso& c : casos)
        EXPECT_EQ(ConfereChequePresenteVendido(b, c.codigo, m(c.valor), c.nota).value_or(QString()),
                  c.mensagem ? QString::fromUtf8(c.mensagem) : QString())
            << c.codigo << " " << c.nota;
    GravaChequePresenteVendido(b, 900, m(60), dia, 12, 3);
    QSqlQuery q = b.executa("SELECT Valor, LojaCompra, NotaTroca, DataCompra FROM CheqPres WHERE Codigo = 900");
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 60);
    EXPECT_EQ(q.value(1).toInt(), 3);
    EXPECT_EQ(q.value(2).toInt(), 0);
    // A second row would mean the resale had inserted beside the 50 instead of replacing it with
    // the 60.
    EXPECT_FALSE(q.next());
}

// The sale's window: a cheque number that is not a number is refused with
// its message and sells nothing; a number then sells.
TEST_P(ChequePresenteTeste, JanelaDaVendaRecusaNumeroQueNaoENumero)
{
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("CheqPres"));
    teste::DialogosRoteiro r;
    // The script is laid before the window is asked for, because MostraCompraChequePresente
    // returns only after the handler has filled the fields and clicked.
    r.dialogo(QStringLiteral("TfoCompraChequePresente"), [](QDialog& d) {
        d.show();
        QCoreApplication::processEvents();
        auto* codigo = d.findChild<QLineEdit*>("edCodigo");
        auto* ok = d.findChild<QPushButton*>("btOK");
        codigo->setText("abc");
        ok->click();
        // Still visible after the first OK, so the refused text did not close the window and the
        // same window takes 77.
        EXPECT_TRUE(d.isVisible());
        codigo->setText("77");
        ok->click();
        return d.result();
    });
    r.mensagem(teste::Casa::texto(QStringLiteral("Nº do cheque inválido: \"abc\" não é um número.")), Botao::Ok);
    r.mensagem(teste::Casa::texto(QStringLiteral("Confirma os dados do Cheque?")), Botao::Sim);
    EXPECT_EQ(MostraCompraChequePresente(b, m(50), QDate(2026, 2, 3), 12), std::optional<int>(77));
    // Nothing pending means both the refusal and the confirmation were really shown.
    EXPECT_EQ(r.pendentes(), 0);
}

TEST_P(ChequePresenteTeste, ListaConfereEMarcaNasLojas)
{
    const std::vector<ChequePresente> abertos = ChequesPresenteAbertos(abre);
    // Four cheques were planted and 302 carries NotaTroca 55, which leaves 101, 102 and 301, in
    // store order.
    ASSERT_EQ(abertos.size(), 3u);
    EXPECT_EQ(abertos[0].codigo, 101);
    EXPECT_EQ(abertos[2].codigo, 301);
    EXPECT_EQ(abertos[2].lojaCompra, 2);

    struct Caso {
        const char* nome;
        double parcelar;
        const char* mensagem;
        double excedente;
    };
    // The three cheques add up to 150: against 200 they leave 50 over, against 150 nothing, and
    // 149.99 is one cent short and is refused.
    for (const Caso& c : {Caso{"tres de 50 em 200", 200, nullptr, 50}, Caso{"em 150", 150, nullptr, 0},
                          Caso{"em 149,99", 149.99, "Valor da compra é menor que o valor do cheque presente!", 0}}) {
        SCOPED_TRACE(c.nome);
        const auto r = ConfereChequesPresente(abertos, m(c.parcelar));
        if (c.mensagem) {
            EXPECT_EQ(std::get<QString>(r), QString::fromUtf8(c.mensagem));
            continue;
        }
        EXPECT_EQ(std::get<ResgateChequesPresente>(r).excedente, m(c.excedente));
        EXPECT_EQ(std::get<ResgateChequesPresente>(r).usados, "101/102/301");
    }
    // Eight codes of three digits with seven slashes would take 31 characters, but the list of
    // used cheques stops at 22. The amount of 1000 is well above the 400 they are worth, so the
    // check passes.
    std::vector<ChequePresente> muitos(8, abertos[0]);
    EXPECT_EQ(std::get<ResgateChequesPresente>(ConfereChequesPresente(muitos, m(1000))).usados.size(), 22);

    // A cheque missing in its store: nothing marked anywhere.
    std::vector<ChequePresente> comFalta = abertos;
    // The missing cheque goes last, after three that could be marked, so marking while still
    // looking up would show in the counts below.
    comFalta.push_back({999, m(10), {}, 7, 2, {}});
    const VendaResgate venda{QDate(2026, 3, 10), 120, 3, 4};
    EXPECT_EQ(MarcaChequesPresente(abre, comFalta, venda), QString::fromUtf8("Cheque não existe na loja 02"));
    EXPECT_EQ(marcados("CPMATRIZ", 120) + marcados("CPLOJA2", 120), 0);

    // Marked in the stores that sold them; the head office's own table.
    EXPECT_EQ(MarcaChequesPresente(abre, abertos, venda), QString());
    EXPECT_EQ(marcados("CPMATRIZ", 120), 2);
    EXPECT_EQ(marcados("CPLOJA2", 120), 1);
    // The rows already carry invoice 120, and a repeat by that same invoice is not taken for a
    // second redemption.
    EXPECT_EQ(MarcaChequesPresente(abre, abertos, venda), QString());  // again by the same sale
    // Another till taking one of them afterwards: refused, nothing changed.
    EXPECT_EQ(MarcaChequesPresente(abre, {abertos[0]}, {QDate(2026, 3, 10), 121, 1, 4}),
              QString::fromUtf8("Cheque presente 101 já foi trocado"));
    EXPECT_EQ(marcados("CPMATRIZ", 121), 0);
    EXPECT_TRUE(ChequesPresenteAbertos(abre).empty());
}

KRAV_NOS_DOIS_MOTORES(ChequePresenteTeste);

} // namespace
