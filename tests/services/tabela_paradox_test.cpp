// The Paradox table writer on a table of many data blocks: every row read
// back once and in order, the long memos in the memo file, and a primary index the
// library accepts for the table.

#include "services/tabela_paradox.h"

#include "support/leitura_paradox.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace krav;

TEST(TabelaParadox, MilharesDeLinhasEmOrdemComIndiceEMemos)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("Grande.db"));
    const QString mb = dir.filePath(QStringLiteral("Grande.mb"));
    const QString px = dir.filePath(QStringLiteral("Grande.px"));
    // The third value is the field size. Observ has 30, far less than the 200 characters of the
    // memos below, so their full text has to be looked for in the memo file.
    const std::vector<CampoParadox> campos = {{"Numero", pxfLong, 0},        {"Serie", pxfAlpha, 3},
                                              {"Descricao", pxfAlpha, 40},   {"Valor", pxfCurrency, 0},
                                              {"Dia", pxfDate, 0},           {"Observ", pxfMemoBLOb, 30}};
    const int n = 5000; // a few dozen data blocks
    const QDate dia(2024, 1, 1);
    // Five rows get a memo: 7, 1007, 2007, 3007 and 4007, each with 200 copies of its own letter
    // from a to e. Every other row has an empty one.
    auto memo = [](int r) { return r % 1000 == 7 ? QString(200, QLatin1Char('a' + r / 1000)) : QString(); };
    {
        TabelaParadox t;
        // The writer's methods return an error text, empty on success, so comparing with QString()
        // also prints the reason when a step fails.
        ASSERT_EQ(t.cria(db, campos, 2, mb), QString());
        for (int r = 0; r < n; ++r)
            ASSERT_EQ(t.insere({r, QStringLiteral("S%1").arg(r % 3), QString::fromUtf8("ITEM Nº %1").arg(r),
                                r * 0.5, dia.addDays(r % 400), memo(r)}),
                      QString())
                << r;
        // Closing receives the index path, and the table must be closed before the readers below
        // open its files.
        ASSERT_EQ(t.fecha(px), QString());
    }
    const auto linhas = teste::leTabelaParadox(db);
    ASSERT_EQ(linhas.size(), size_t(n));
    // Dates are read back as day numbers, so the expected value is the number of the first day
    // plus the offset used when writing; row 401 gives dia0 + 1.
    const long dia0 = PX_GregorianToSdn(2024, 1, 1) - 1721425;
    for (int r = 0; r < n; ++r) {
        const QStringList& l = linhas[size_t(r)];
        // A wrong number here means a lost, repeated or misplaced row, so the test stops at the
        // first one instead of reporting thousands.
        ASSERT_EQ(l.value(0), QString::number(r)) << r;
        EXPECT_EQ(l.value(2), QString::fromUtf8("ITEM Nº %1").arg(r));
        EXPECT_EQ(l.value(1), QStringLiteral("S%1").arg(r % 3));
        EXPECT_EQ(l.value(3), QString::number(r * 0.5));
        EXPECT_EQ(l.value(4), QString::number(dia0 + r % 400));
    }
    QFile m(mb);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    const QByteArray memos = m.readAll();
    for (int r = 7; r < n; r += 1000)
        EXPECT_TRUE(memos.contains(memo(r).toLatin1())) << r;

    pxdoc_t* tabela = PX_new();
    pxdoc_t* indice = PX_new();
    ASSERT_GE(PX_open_file(tabela, QFile::encodeName(db).constData()), 0);
    ASSERT_GE(PX_open_file(indice, QFile::encodeName(px).constData()), 0);
    // The index has to be read before it can be attached to the table. Attaching it is the check
    // that the library accepts the two files as a pair.
    EXPECT_EQ(PX_read_primary_index(indice), 0);
    EXPECT_EQ(PX_add_primary_index(tabela, indice), 0);
    EXPECT_EQ(PX_get_num_records(tabela), n);
    PX_close(tabela);
    PX_delete(tabela);
}
