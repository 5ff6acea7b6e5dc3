// The remote coupon hand-off: the two tables read back through the Paradox
// library, and the copies to the client's drive.

#include "services/cupom_remoto.h"

#include "support/dialogos_roteiro.h"
#include "support/leitura_paradox.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

Moeda M(double v) { return Moeda::deDouble(v); }

// The read-back test compares these literals column by column, so a change here needs the same
// change there. The accented name exercises the code page conversion.
CabecalhoCupomRemoto cabecalho()
{
    CabecalhoCupomRemoto c;
    c.filial = 1;
    c.numNota = 4521;
    c.tipoNota = 1;
    c.codClifor = 77;
    c.dtEntrada = QDate(2026, 3, 10);
    c.codVend1 = 3;
    c.vlrNota = M(19.99);
    c.cliente = QString::fromUtf8("JOSÉ DA CONCEIÇÃO");
    c.tipoPagAlf = QStringLiteral("A");
    // Inner and trailing blanks are part of the value: the read-back expects the line unchanged,
    // with its two blanks at the end.
    c.linhaVenc = QStringLiteral("09/04/2026     9,99  ");
    return c;
}

// The second item starts as a copy of the first and then gets a coupon rate, which the first
// leaves unset. The pair thus covers both outcomes of column 18: empty for row 0 and 12 for row 1.
std::vector<ItemCupomRemoto> itens()
{
    ItemCupomRemoto a;
    a.numItem = 1;
    a.codReduz = 123;
    a.quantidade = 1.5;
    a.precoUnit = M(10);
    a.descrProd = QStringLiteral("PARAFUSO");
    a.baseIcms = M(100);
    a.aliqIcms = M(18);
    ItemCupomRemoto b = a;
    b.numItem = 2;
    b.aliqCupom = M(12);
    b.baseIcms = M(41.67);
    return {a, b};
}

std::vector<QStringList> le(const QString& arquivo) { return teste::leTabelaParadox(arquivo); }

} // namespace

TEST(CupomRemoto, TabelasLidasDeVoltaComIndice)
{
    // pxlib wants its start-up call before its other functions are used.
    PX_boot();
    QTemporaryDir d;
    // Success is an empty text; a null QString compares equal to an empty one, so QString()
    // matches either.
    ASSERT_EQ(EscreveCupomRemoto(d.path(), cabecalho(), itens()), QString());
    for (const QString& f : kArquivosCupomRemoto)
        EXPECT_TRUE(QFile::exists(d.filePath(f))) << f.toStdString();
    const std::vector<QStringList> cab = le(d.filePath(QStringLiteral("cfCabec.db")));
    ASSERT_EQ(cab.size(), 1u);
    // The table holds a date as a day count in which 1 January of year 1 is day 1, so the serial
    // day number is shifted: 2461110 - 1721425 = 739685.
    const long dia = PX_GregorianToSdn(2026, 3, 10) - 1721425;
    EXPECT_EQ(cab[0].mid(0, 7), (QStringList{"1", "4521", "1", "77", QString::number(dia), "3", "19.99"}));
    EXPECT_EQ(cab[0][10], QString::fromUtf8("JOSÉ DA CONCEIÇÃO")); // Windows-1252 on disk
    EXPECT_EQ(cab[0][23], QStringLiteral("09/04/2026     9,99  "));
    const std::vector<QStringList> it = le(d.filePath(QStringLiteral("cfItens.db")));
    ASSERT_EQ(it.size(), 2u);
    // Each item row repeats the header's branch, number, type, client and date before its own item
    // number, product code and quantity.
    EXPECT_EQ(it[0].mid(0, 8), (QStringList{"1", "4521", "1", "77", QString::number(dia), "1", "123", "1.5"}));
    // fields not written (the invoice's bases, a rate without tax row) read
    // back as the format's empty number
    for (int k : {13, 14, 15, 18})
        EXPECT_TRUE(it[0][k].isEmpty() || it[0][k] == QLatin1String("0")) << k;
    EXPECT_EQ(it[0][17], QStringLiteral("100"));
    EXPECT_EQ(it[1][18], QStringLiteral("12"));

    // the primary index reads back and points at every row
    pxdoc_t* doc = PX_new();
    pxdoc_t* px = PX_new();
    ASSERT_GE(PX_open_file(doc, QFile::encodeName(d.filePath(QStringLiteral("cfItens.db"))).constData()), 0);
    ASSERT_GE(PX_open_file(px, QFile::encodeName(d.filePath(QStringLiteral("cfItens.px"))).constData()), 0);
    // The index is a document of its own, and its data must be loaded before it can be attached to
    // the table. Both steps answer 0 on success, while opening a file only has to answer something
    // not negative.
    EXPECT_EQ(PX_read_primary_index(px), 0);
    EXPECT_EQ(PX_add_primary_index(doc, px), 0);
    EXPECT_EQ(PX_get_num_records(doc), 2);
    PX_close(doc);
    PX_delete(doc);

    // a second hand-off replaces the first
    QTemporaryDir e;
    ASSERT_EQ(EscreveCupomRemoto(e.path(), cabecalho(), {itens()[0]}), QString());
    EXPECT_EQ(le(e.filePath(QStringLiteral("cfItens.db"))).size(), 1u);
}

TEST(CupomRemoto, CopiasParaOClienteEFalhas)
{
    QTemporaryDir cliente;
    // Kept so that the end of the test can put the setting back; a null array means the variable
    // was not set at all.
    const QByteArray antigo = qgetenv("KRAV_CLIENTE_REMOTO");
    qputenv("KRAV_CLIENTE_REMOTO", cliente.path().toLocal8Bit());
    struct Caso {
        const char* nome;
        const char* pasta;   ///< made under the client share; nullptr: none
        bool raiz;           ///< the root set to a folder of its own
        int falhas;
    };
    // The cases share one client folder, so their order matters. The first needs it empty, because
    // the second creates c/ecf and leaves it there. That lower-case folder must be found although
    // the usual spelling is C/ECF. The third never looks at the share, since a root of its own is
    // given.
    const Caso casos[] = {
        {"sem pasta ECF: nada criado, quatro avisos", nullptr, false, 4},
        {"pasta achada sem caixa", "c/ecf", false, 0},
        {"raiz do cliente direto, sem ECF", nullptr, true, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir raiz;
        if (c.pasta)
            QDir(cliente.path()).mkpath(QString::fromLatin1(c.pasta));
        DialogosRoteiro r;
        // One message is expected for each file that could not be delivered, in the order of
        // kArquivosCupomRemoto; a case with no failures scripts none.
        for (int k = 0; k < c.falhas; ++k)
            r.mensagem(Casa::texto(QString::fromUtf8("Erro na criação do cupom fiscal: ") + kArquivosCupomRemoto[k]), Botao::Ok);
        // The result is the number of files that failed, so 0 means the whole set arrived.
        EXPECT_EQ(EntregaCupomRemoto(c.raiz ? raiz.path() : QString(), cabecalho(), itens()), c.falhas);
        const QString destino = c.raiz ? raiz.path() : cliente.filePath(QString::fromLatin1(c.pasta ? c.pasta : "C/ECF"));
        for (const QString& f : kArquivosCupomRemoto)
            EXPECT_EQ(QFile::exists(QDir(destino).filePath(f)), c.falhas == 0) << f.toStdString();
        if (!c.pasta && !c.raiz)
            EXPECT_FALSE(QDir(cliente.filePath(QStringLiteral("C"))).exists());
    }
    // A copy that fails names its file and leaves the last whole hand-off.
    {
        QTemporaryDir raiz;
        // A first hand-off with a single item gives the destination a complete set whose items
        // table differs from the two-item one tried next.
        ASSERT_EQ(EntregaCupomRemoto(raiz.path(), cabecalho(), {itens()[0]}), 0);
        QFile velho(QDir(raiz.path()).filePath(QStringLiteral("cfItens.db")));
        ASSERT_TRUE(velho.open(QIODevice::ReadOnly));
        const QByteArray antes = velho.readAll();
        velho.close();
        // A folder occupying the temporary name blocks just this file, hence one message and a
        // result of 1.
        QDir(raiz.path()).mkdir(QStringLiteral("cfItens.db.tmp"));  // the copy cannot be made
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8("Erro na criação do cupom fiscal: cfItens.db")), Botao::Ok);
        EXPECT_EQ(EntregaCupomRemoto(raiz.path(), cabecalho(), itens()), 1);
        // Opened again by name, so the bytes come from whatever file now stands at that path. Had
        // the failed hand-off replaced the table, two items would be found instead of one.
        ASSERT_TRUE(velho.open(QIODevice::ReadOnly));
        EXPECT_EQ(velho.readAll(), antes);
        // The header table's temporary copy must not stay behind when another file of the set
        // fails.
        EXPECT_FALSE(QFile::exists(QDir(raiz.path()).filePath(QStringLiteral("cfCabec.db.tmp"))));
        QDir(raiz.path()).rmdir(QStringLiteral("cfItens.db.tmp"));
        // With the obstacle gone the same call succeeds, which shows that the failure left nothing
        // that blocks a retry.
        EXPECT_EQ(EntregaCupomRemoto(raiz.path(), cabecalho(), itens()), 0);
        // Four plain files are the whole set; a fifth would be a leftover temporary copy.
        EXPECT_EQ(QDir(raiz.path()).entryList(QDir::Files).size(), 4);
    }
    // Setting a null value would leave the variable defined but empty, which is not the state
    // found at the start.
    if (antigo.isNull())
        qunsetenv("KRAV_CLIENTE_REMOTO");
    else
        qputenv("KRAV_CLIENTE_REMOTO", antigo);
}
