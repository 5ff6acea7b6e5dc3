// The till's remote coupon: the header takes the closing screen's values,
// the items their price after discounts and bases, and the hand-off lands
// whole at the client's root.

#include "invoicing/fatura_fixture.h"
#include "support/moeda_teste.h"
#include "core/contexto.h"
#include "data/modulos/dm_movped.h"
#include "pos/cupom_remoto_caixa.h"
#include "products/tabelas_produtos.h"
#include "receivables/tabelas_receber.h"
#include "support/dialogos_roteiro.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

using namespace krav;

namespace {

using krav::teste::m;

// Both tests work on one sale, note 120 of client 5 on 10/03/2026, which SetUp writes with two
// items and one receivable. The readers find it by branch, note, client and date, so these values
// must stay the same in the fixture and in the calls.
class CupomRemotoCaixaTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        // The tables are registered and ensured before gravaLinha and the SQL below name them, so
        // new rows belong after this block.
        EmpresaFatura::SetUp();
        registraTabelasMovPed();
        registraTabelasProdutos();
        registraTabelasReceber();
        garanteTabelasReceber(banco());
        for (const char* t : {"Estproma", "Aliqbase", "Estado", "Natuoper", "Vendedor"})
            banco().garanteTabela(QString::fromLatin1(t));
        // The Aliqbase row of product 10 carries the same region S, which lets the item find its
        // base and coupon rate. Product 11 gets no such row on purpose, to give the second item
        // its missing-tax case.
        banco().executa("UPDATE Estado SET REGIAOFISC = 'S' WHERE ESTADO = 'SP'");
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "PARAFUSO"}, {"UNID_PAD", "UN"}});
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 11}, {"NOME1", "PORCA"}, {"UNID_PAD", "PC"}});
        teste::gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 10}, {"REGIAOFISC", "S"}, {"BaseIcms", 100.0}, {"AliqCupom", 18.0}});
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia},
                                    {"VLR_NOTA", 27.0}, {"Cod_Vend1", 3}});
        // PRECO_UNIT is 9 on both items and no expected price is 9, so a reader that returned the
        // stored price would fail. The price has to come from the bases over the quantity.
        auto item = [&](int n, int produto, const char* descr, double qt, double bt, double bi, double aliq) {
            teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", dia},
                                        {"Num_Item", n}, {"Cod_Reduz", produto}, {"DESCR_PROD", descr}, {"QUANTIDADE", qt},
                                        {"PRECO_UNIT", 9.0}, {"BT_ICMS", bt}, {"BI_ICMS", bi}, {"BO_ICMS", 0.0}, {"ALIQ_ICMS", aliq}});
        };
        // The first item holds its value in BT_ICMS, 15 over 2 pieces giving 7.50; the second
        // holds it in BI_ICMS, 12 over 4 giving 3.00. Between them they show that both bases
        // count.
        item(1, 10, "PARAFUSO SEXTAVADO M8", 2, 15, 0, 18);
        item(2, 11, "PORCA M8", 4, 0, 12, 12);
        // Due 30 days after 10/03/2026, that is 09/04/2026, with 1,234.50: the two parts of the
        // header's due line. The dates pass through paraMotor because the same statement runs on
        // both engines.
        banco().executa("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, DATA_VEN, Nota, VALOR) "
                        "VALUES (1, '0', 5, '0000120-A', ?, ?, 120, 1234.5)",
                        {banco().paraMotor(dia, TipoCampo::Date), banco().paraMotor(dia.addDays(30), TipoCampo::Date)});
    }
    // Initialised when the fixture object is built, so SetUp can already use it although it is
    // declared below.
    const QDate dia{2026, 3, 10};
};

TEST_P(CupomRemotoCaixaTeste, CabecalhoEItensDoCaixa)
{
    ResultadoFechamentoCaixa f;
    // The typed Cgc, "123", differs from the number on the client's record, which keeps the
    // header's cnpj (typed) and cgc (from the record) apart in the checks.
    f.clienteBloco = {{"Nome", "CONSUMIDOR DIGITADO"}, {"Endereco", "RUA A"}, {"Numero", "10"}, {"Cgc", "123"},
                      {"Insc_Est", "ISENTO"}, {"Observacao", "ENTREGAR"}, {"Telefone", "11 5555"}};
    f.letraForma = "C";
    f.posicaoForma = 2;
    f.textoForma = "Cheque";
    f.valorValeDinheiro = m(30);
    f.numeroValeTroco = 7;
    const CabecalhoCupomRemoto c = LeCabecalhoCupomRemotoCaixa(banco(), 1, 120, 5, dia, f);
    EXPECT_EQ(c.cliente, "CONSUMIDOR DIGITADO");
    EXPECT_EQ(c.cnpj, "123");
    EXPECT_EQ(c.cgc.trimmed(), "12345678000199");  // the client's own
    EXPECT_EQ(c.observ, "ENTREGAR");
    EXPECT_EQ(c.tipoPagAlf, "C");
    EXPECT_EQ(c.tipoPagNum, 2);
    EXPECT_EQ(c.formaPag, "Cheque");
    EXPECT_EQ(c.vlrDinheiro, m(30));
    EXPECT_EQ(c.numValeTroco, 7);
    // The due line is compared with its inner and trailing spaces, so a change of padding fails
    // here too.
    EXPECT_EQ(c.linhaVenc, "09/04/2026  1.234,50  ");

    // The two installation numbers must give the same prices, bases and rates. The expected
    // description alone differs: for 51 it ends before "M8".
    for (int fat : {1, 51}) {
        SCOPED_TRACE(fat);
        const auto itens = LeItensCupomRemotoCaixa(banco(), 1, 120, 5, dia, fat);
        ASSERT_EQ(itens.size(), 2u);
        EXPECT_EQ(itens[0].precoUnit, m(7.5));  // 15 over 2
        EXPECT_EQ(itens[0].baseIcms, m(100));
        EXPECT_EQ(itens[0].aliqCupom, m(18));
        EXPECT_EQ(itens[0].btIcms, m(15));
        EXPECT_EQ(itens[1].precoUnit, m(3));
        // A base of -1 marks a product without a tax row, which a base of 0 could not be told
        // from; the coupon rate is then empty instead of zero.
        EXPECT_EQ(itens[1].baseIcms, m(-1));    // no tax row
        EXPECT_FALSE(itens[1].aliqCupom);
        EXPECT_EQ(itens[0].aliqIcms, m(12));    // the sale's last rate on every row
        EXPECT_EQ(itens[1].aliqIcms, m(12));
        EXPECT_EQ(itens[0].descrProd.trimmed(), fat == 51 ? "PARAFUSO SEXTAVADO" : "PARAFUSO SEXTAVADO M8");
    }

    QTemporaryDir raiz;
    // The hand-off gets neither folder nor closing as an argument: it takes the root from the
    // context and the closing from UltimoFechamentoCaixa(), so both are set before the call. Zero
    // means it succeeded.
    contexto().RaizClienteTs = raiz.path();
    UltimoFechamentoCaixa() = f;
    EXPECT_EQ(EntregaCupomRemotoCaixa(banco(), 120, 5, dia), 0);
    EXPECT_EQ(QDir(raiz.path()).entryList(QDir::Files).size(), 4);
}

// The hand-off at the client is byte for byte the tables written for the
// sale (the text in Windows-1252), and a later sale's hand-off replaces all
// four files, leaving no temporary name behind.
TEST_P(CupomRemotoCaixaTeste, ArquivosNoClienteIguaisAosEscritos)
{
    // Reads a whole folder into a map from file name to bytes. QMap keeps its keys sorted, so
    // comparing keys() with kArquivosCupomRemoto also needs that list in sorted order.
    auto arquivos = [](const QString& pasta) {
        QMap<QString, QByteArray> r;
        for (const QString& n : QDir(pasta).entryList(QDir::Files)) {
            QFile f(pasta + QLatin1Char('/') + n);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << n.toStdString();
            r.insert(n, f.readAll());
        }
        return r;
    };
    // One folder receives the hand-off and the other the tables written directly, so neither can
    // overwrite what the other is compared with.
    QTemporaryDir raiz, escrita;
    contexto().RaizClienteTs = raiz.path();
    // The accented name goes first: the second round can then search the files for what the first
    // left behind. The folders outlive the loop for the same reason.
    for (const char* nome : {"JOÃO DA CONCEIÇÃO", "MARIA"}) {
        SCOPED_TRACE(nome);
        ResultadoFechamentoCaixa f;
        f.clienteBloco = {{"Nome", QString::fromUtf8(nome)}};
        f.letraForma = "A";
        f.posicaoForma = 0;
        f.textoForma = "Dinheiro";
        UltimoFechamentoCaixa() = f;
        ASSERT_EQ(EntregaCupomRemotoCaixa(banco(), 120, 5, dia), 0);
        // Writes the reference copy from the same closing, with branch 1 and installation 1 passed
        // explicitly. An empty string means no error.
        ASSERT_EQ(EscreveCupomRemoto(escrita.path(), LeCabecalhoCupomRemotoCaixa(banco(), 1, 120, 5, dia, f),
                                     LeItensCupomRemotoCaixa(banco(), 1, 120, 5, dia, 1)),
                  QString());
        const auto noCliente = arquivos(raiz.path());
        const auto escritos = arquivos(escrita.path());
        // Equality of the full name lists, not mere presence, is what catches a leftover temporary
        // file.
        EXPECT_EQ(noCliente.keys(), kArquivosCupomRemoto);
        for (const QString& n : kArquivosCupomRemoto) {
            ASSERT_TRUE(escritos.contains(n)) << n.toStdString();
            // Byte for byte: the header's leading counts and the blocks
            // of rows; the header's run-time pointer slots, which the
            // tables' library fills with its memory addresses, are not
            // the sale's.
            const QByteArray x = noCliente.value(n), y = escritos.value(n);
            ASSERT_EQ(x.size(), y.size()) << n.toStdString();
            // Guards the reads of bytes 2 and 3 and the comparison of the first 0x16 bytes.
            ASSERT_GE(x.size(), 0x16);
            // The header's length is stored in bytes 2 and 3, low byte first: 0x00 and 0x08 give
            // 0x0800, or 2048. The casts to quint8 stop a byte of 0x80 or more from turning
            // negative where char is signed.
            const int cabecalhoBytes = quint8(x[2]) | quint8(x[3]) << 8;
            ASSERT_GT(x.size(), cabecalhoBytes) << n.toStdString();
            EXPECT_EQ(x.left(0x16), y.left(0x16)) << n.toStdString();
            EXPECT_EQ(x.mid(cabecalhoBytes), y.mid(cabecalhoBytes)) << n.toStdString();
        }
        const QByteArray cabecalho = noCliente.value(QStringLiteral("cfCabec.db"));
        // For these letters Latin-1 and Windows-1252 have the same bytes: "Ã" is the single byte
        // C3, where UTF-8 would need C3 83.
        EXPECT_TRUE(cabecalho.contains(QString::fromUtf8(nome).toLatin1()));  // Windows-1252, not UTF-8
        // "MARIA" is plain ASCII and has the same bytes in either encoding, so the check that no
        // UTF-8 got through makes sense for the accented name alone.
        if (QByteArray(nome) != "MARIA")
            EXPECT_FALSE(cabecalho.contains(QByteArray(nome)));
        else
            EXPECT_FALSE(cabecalho.contains(QString::fromUtf8("JOÃO").toLatin1()));  // the last hand-off replaced whole
    }
}

// Runs both TEST_P bodies once per engine; without an instantiation they would not run at all.
KRAV_NOS_DOIS_MOTORES(CupomRemotoCaixaTeste);

} // namespace
