// The till item screen's commands: codes read per installation, the
// discount that needs a registration or password 122, the description
// change with its audit row, the trace mailed to the support desk.

#include "invoicing/fatura_fixture.h"
#include "pos/cancelamento_caixa.h"
#include "pos/comandos_itens_caixa.h"
#include "pos/TFoFrenteCaixa.h"
#include "pos/TfoFrenteCaixaFechamento.h"
#include "core/formularios.h"
#include "products/tabelas_produtos.h"

#include <QComboBox>
#include <QLineEdit>
#include "registries/cadastros_codigos.h"
#include "services/log_sistema.h"
#include "support/dialogos_roteiro.h"

#include <QFile>
#include <QTemporaryDir>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Checks the rules behind the till's item entry: how a scanned code splits, when a discount needs
// a password, how a description change is audited, which price fills the item, and how the window,
// the closing screen and the support mail behave. The decoding and price tests feed tables of
// cases to functions that take all their input as arguments. The others work on a planted invoice
// line or on environment variables, with the answers to message and input boxes scripted
// beforehand. Global settings such as FatModNf are set before the call or window that depends on
// them.
TEST(ReferenciaCaixa, LidaPorInstalacao)
{
    struct Caso {
        int inst;
        const char* texto;
        char modo;
        bool porReferencia;
        qint64 codigo;
        const char* cor;
        const char* tamanho;
        bool valido;
    };
    // For installation 51 a 14-digit code splits 8 + 3 + 3: 12345678, colour 004, size 012.
    // Installation 277 keeps the first eight of 13 digits and gives no colour or size. At
    // installation 1 mode R keeps ABC-9 as a reference, while mode C refuses 7X as a code.
    const Caso casos[] = {
        {51, "12345678004012", 'R', false, 12345678, "004", "012", true},
        {51, "1234567", 'C', false, 1234567, "", "", true},
        {277, "1234567800401", 'C', false, 12345678, "", "", true},
        {150, "2012345", 'R', false, 123, "", "", true},
        {150, "ABC1234", 'C', true, 0, "", "", true},
        {150, "123", 'R', false, 123, "", "", true},
        {1, "ABC-9", 'R', true, 0, "", "", true},
        {1, "77", 'C', false, 77, "", "", true},
        {1, "7X", 'C', false, 0, "", "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.inst) + " " + c.texto);
        const ReferenciaCaixa r = DecodificaReferenciaCaixa(c.inst, QString::fromLatin1(c.texto), QLatin1Char(c.modo));
        EXPECT_EQ(r.porReferencia, c.porReferencia);
        // Cases kept as a reference have no numeric code to compare; their 0 in the table is a
        // filler.
        if (!c.porReferencia)
            EXPECT_EQ(r.codigo, c.codigo);
        EXPECT_EQ(r.cor, QString::fromLatin1(c.cor));
        EXPECT_EQ(r.tamanho, QString::fromLatin1(c.tamanho));
        EXPECT_EQ(r.valido, c.valido);
    }
    // The size is written as three digits over the last three. Installation 222 also zeroes the
    // colour, 004 becoming 000, where 51 leaves it alone.
    EXPECT_EQ(ReferenciaComTamanho(222, "12345678004012", 7), "12345678000007");
    EXPECT_EQ(ReferenciaComTamanho(51, "12345678004012", 7), "12345678004007");
    EXPECT_EQ(ReferenciaComCor("12345678004012", 9), "12345678009012");
}

// Adds to the company fixture one line of invoice 120, customer 5, item 1 described as PARAFUSO,
// which the description test edits.
class ComandosItensCaixa : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        banco().garanteTabela(QStringLiteral("Notai"));
        teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", hoje},
                                    {"Num_Item", 1}, {"Cod_Reduz", 10}, {"DESCR_PROD", "PARAFUSO"}});
    }
    // A fixed day, because it is printed inside the audit text as 16/12/2026. As a member
    // initialiser it is set before SetUp uses it.
    const QDate hoje = QDate(2026, 12, 16);
};

// A registered, active discount passes; any other asks password 122, whose
// refusal keeps the discount editor; installations without the rule pass.
TEST_P(ComandosItensCaixa, DescontoRegistradoOuSenha122)
{
    registraTabelasCodigos();
    banco().garanteTabela(QStringLiteral("Desconto"));
    // 5 is registered and active, 7 registered but inactive, and 3 in the cases below has no row
    // at all.
    teste::gravaLinha("Desconto", {{"Cod_Desconto", 1}, {"Desconto", 5.0}, {"Ativo", true}});
    teste::gravaLinha("Desconto", {{"Cod_Desconto", 2}, {"Desconto", 7.0}, {"Ativo", false}});
    struct Caso {
        int inst;
        double desconto;
        bool habilitado;
        bool senha;  ///< the answer at 122
        bool pedida, liberado;
    };
    // For 51, the active 5 passes unasked, the inactive 7 asks and is refused, and 0 needs no
    // permission. For 148 the unregistered 3 passes on the password's answer. For 177 the
    // habilitado flag decides whether the rule applies, and installation 1 has no such rule.
    const Caso casos[] = {
        {51, 5, true, false, false, true},  {51, 7, true, false, true, false}, {148, 3, true, true, true, true},
        {177, 3, false, false, false, true}, {177, 3, true, false, true, false}, {1, 3, true, false, false, true},
        {51, 0, true, false, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.inst) + " " + std::to_string(c.desconto));
        bool pedida = false;
        // The callback stands in for the password prompt. It records that it was asked, so a
        // discount let through without asking can be told from one let through by the password.
        EXPECT_EQ(DescontoItemLiberado(c.inst, c.desconto, c.habilitado, [&](int codigo) {
                      EXPECT_EQ(codigo, 122);
                      // The log text must be in place before the prompt appears, so it is checked
                      // from inside the callback: 7 reads as Desconto: 7,00.
                      EXPECT_EQ(contexto().RegistroLogSenha, QStringLiteral("Desconto: %1,00").arg(int(c.desconto)));
                      pedida = true;
                      return c.senha;
                  }),
                  c.liberado);
        EXPECT_EQ(pedida, c.pedida);
    }
}

// The new description and its audit row together; an unchanged one writes
// nothing.
TEST_P(ComandosItensCaixa, AlteraDescricaoComAuditoria)
{
    const QString texto = TextoAuditoriaDescricao(120, 5, hoje, "PARAFUSO", "PARAFUSO INOX");
    EXPECT_EQ(texto, QString::fromUtf8("Edição de item de nf alteração de descrição |NF 120 |CLIFOR 5 |DATA 16/12/2026 "
                                       "Descrição alterada de ***PARAFUSO*** PARA***PARAFUSO INOX"));
    const VendaCaixa v{1, 120, 1, 5, hoje};
    {
        // The first answer repeats the present description and the change reports false. The block
        // ends this script before the next one is set up.
        DialogosRoteiro r;
        r.entrada(Casa::texto(QString::fromUtf8("Descrição")), QStringLiteral("PARAFUSO"));
        EXPECT_FALSE(AlteraDescricaoItem(v, 1));
    }
    DialogosRoteiro r;
    r.entrada(Casa::texto(QString::fromUtf8("Descrição")).titulo(QString::fromUtf8("Informe Descrição")),
              QStringLiteral("PARAFUSO INOX"));
    EXPECT_TRUE(AlteraDescricaoItem(v, 1));
    EXPECT_EQ(banco().escalar("SELECT DESCR_PROD FROM Notai WHERE Num_Item = 1").toString().trimmed(), "PARAFUSO INOX");
    // The log table is chosen by the day the test runs, not by the invoice's fixed date.
    const QString tabela = TabelaLogSistema(QDate::currentDate());
    // The expected text is cut to the length of the stored one, so a column that holds less than
    // the whole sentence still compares by its beginning.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Log FROM %1 WHERE Acao = 'E'").arg(tabela)).toString(), texto.left(
                  banco().escalar(QStringLiteral("SELECT Log FROM %1 WHERE Acao = 'E'").arg(tabela)).toString().size()));
    // One row after two calls: the unchanged description left no audit.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)).toInt(), 1);
}

// Installation 51's window: a scanned code shows its size and colour in the
// lists; a size chosen there rewrites the code.
TEST_P(ComandosItensCaixa, TamanhoECorNaJanela)
{
    // Set before the window is built, since the size list must exist by the time the constructor
    // ends.
    contexto().FatModNf = 51;
    registraTabelasProdutos();
    for (const char* t : {"Cores", "Tamanhos"})
        banco().garanteTabela(QString::fromLatin1(t));
    teste::gravaLinha("Cores", {{"Codigo", 4}, {"Descricao", "AZUL"}});
    teste::gravaLinha("Tamanhos", {{"Codigo", 7}, {"Tamanho", "P"}});
    teste::gravaLinha("Tamanhos", {{"Codigo", 12}, {"Tamanho", "G"}});
    EstadoVendaCaixa estado;
    TFoFrenteCaixa janela(estado, 120, 5);
    ASSERT_NE(janela.DBLookupComboBox1, nullptr);
    // Setting the text is enough to move both lists: 004 finds colour 4, AZUL, and 012 finds size
    // 12, G.
    janela.edReferencia->setText(QStringLiteral("12345678004012"));
    EXPECT_EQ(janela.DBLookupComboBox1->currentText(), "G");
    EXPECT_EQ(janela.DBLookupComboBox2->currentText(), "AZUL");
    const int p = janela.DBLookupComboBox1->findText(QStringLiteral("P"));
    janela.DBLookupComboBox1->setCurrentIndex(p);
    // Qt sends activated for a choice made by the user, not for setCurrentIndex, so the test emits
    // it to play the click.
    emit janela.DBLookupComboBox1->activated(p);
    // P is size 7, so the last three digits go from 012 to 007 and the colour 004 stays.
    EXPECT_EQ(janela.edReferencia->text(), "12345678004007");
}

// The entry screen's "Com Troca" reaches the closing screen, which shows
// the exchange of goods only when it is ticked.
TEST_P(ComandosItensCaixa, ComTrocaChegaAoFechamento)
{
    // Replaces the closing screen with one that opens nothing: its exec notes the ComTroca
    // property as it stands at that moment and returns Rejected, which mostraFechamento reports as
    // false.
    struct FechamentoFalso : QDialog {
        std::vector<bool>* vistos;
        int exec() override
        {
            vistos->push_back(property("ComTroca").toBool());
            return QDialog::Rejected;
        }
    };
    std::vector<bool> vistos;
    formularios().registra(QStringLiteral("TfoFrenteCaixaFechamento"), [&vistos] {
        auto* d = new FechamentoFalso;
        d->vistos = &vistos;
        return d;
    });
    EstadoVendaCaixa estado;
    TFoFrenteCaixa janela(estado, 120, 5);
    EXPECT_FALSE(janela.mostraFechamento(Moeda::deInteiro(10)));
    // Changed after the window was built; the second call must see it, so the window has to work
    // on this estado and not on a copy taken at construction.
    estado.ComTroca = true;
    EXPECT_FALSE(janela.mostraFechamento(Moeda::deInteiro(10)));
    // Puts the real form back, because the fake's factory refers to vistos, which dies with this
    // test.
    registraFormularioFechamentoCaixa();
    EXPECT_EQ(vistos, (std::vector<bool>{false, true}));
}

// The forced exit mails the trace to the configured address; without one
// it says so and writes no request.
TEST(EnviaLogFinalizacao, EnderecoDoSuporteConfigurado)
{
    QTemporaryDir dir;
    // Kept to be put back at the end. qgetenv gives a null array for a variable that is not set,
    // which the last loop tells apart from an empty one.
    const QByteArray estacao = qgetenv("KRAV_ESTACAO"), email = qgetenv("KRAV_EMAIL"), suporte = qgetenv("KRAV_EMAIL_SUPORTE");
    qputenv("KRAV_ESTACAO", dir.path().toLocal8Bit());
    // The mail program becomes a command that ends at once with success, so the request file is
    // written but nothing is sent.
    qputenv("KRAV_EMAIL", "/bin/true");
    const QString pedido = dir.path() + QStringLiteral("/Email_Comp.txt");
    {
        qunsetenv("KRAV_EMAIL_SUPORTE");
        DialogosRoteiro r;
        r.mensagem(Casa::contem("envie o log deste erro"), Botao::Ok);
        // The second message names the variable to set, and without the address no request file
        // may appear.
        r.mensagem(Casa::contem("KRAV_EMAIL_SUPORTE"), Botao::Ok);
        EnviaLogFinalizacao(nullptr, QStringLiteral("\rTenta GravaCabNotas"));
        EXPECT_FALSE(QFile::exists(pedido));
    }
    qputenv("KRAV_EMAIL_SUPORTE", "suporte@exemplo.com.br");
    {
        DialogosRoteiro r;
        // With an address set, the request for the log is the sole message expected.
        r.mensagem(Casa::contem("envie o log deste erro"), Botao::Ok);
        EnviaLogFinalizacao(nullptr, QStringLiteral("\rTenta GravaCabNotas"));
    }
    QFile f(pedido);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    EXPECT_TRUE(conteudo.contains("suporte@exemplo.com.br"));
    EXPECT_TRUE(conteudo.contains("Erro cupom fiscal"));
    for (const auto& [nome, valor] : {std::pair{"KRAV_ESTACAO", estacao}, std::pair{"KRAV_EMAIL", email},
                                      std::pair{"KRAV_EMAIL_SUPORTE", suporte}}) {
        // A variable that was not set before is removed rather than left empty, since the two can
        // mean different things to later tests.
        if (valor.isNull())
            qunsetenv(nome);
        else
            qputenv(nome, valor);
    }
}

KRAV_NOS_DOIS_MOTORES(ComandosItensCaixa);

} // namespace

namespace {

// The suggested price is the list price of 10 or the Lista5 price of 8, chosen by installation,
// customer, price already on the item and the date Lista5 runs to. An empty result means the
// item's price is to be left as it is.
TEST(PrecoDoProdutoCaixa, PorInstalacao)
{
    const QDate hoje(2026, 12, 16);
    struct Caso {
        int inst;
        double precoItem;
        QDate dataL5;
        int cliente;
        std::optional<double> esperado;
    };
    // Lista5 still counts on its last day: with the date equal to hoje, customer 30000 gets 8 at
    // installation 150, and one day later 10. Customer 5 gets 10 there on the same day, but 8 at
    // installation 177.
    const Caso casos[] = {
        {1, 0, {}, 5, 10.0},                      // list price while the item has none
        {1, 7.5, {}, 5, std::nullopt},            // a typed price stays
        {51, 7.5, {}, 5, 10.0},                   // refilled on every product change
        {150, 0, hoje, 30000, 8.0},               // walk-in client, Lista5 up to its date
        {150, 0, hoje, 5, 10.0},
        {150, 0, hoje.addDays(-1), 30000, 10.0},  // Lista5 past its date
        {177, 3, hoje, 5, 8.0},                   // any client, refilled
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.inst) + " " + std::to_string(c.cliente));
        EXPECT_EQ(PrecoDoProduto(c.inst, c.precoItem, 10, 8, c.dataL5, hoje, c.cliente), c.esperado);
    }
    // Installation 150 locks the price field, while installation 1 leaves it open to typing.
    EXPECT_TRUE(PrecoSomenteLeitura(150));
    EXPECT_FALSE(PrecoSomenteLeitura(1));
}

} // namespace
