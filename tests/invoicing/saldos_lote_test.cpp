// The balances a deletion rebuilds, many keys at once, on both engines:
// every row must come out as the key-by-key rebuild leaves it (the month
// from the previous month's row, a missing month created, the following
// months that exist carried on, sizes matched without case).

#include "fatura_fixture.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::gravaLinha;

namespace {

class SaldosLote : public teste::EmpresaFatura {
public:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasEstoque();
        for (const char* t : {"Sldpr", "Estproma", "HISTEST", "NOTAI3"})
            banco().garanteTabela(QString::fromLatin1(t));
        // Items without a header: their own parameter gives the direction.
        struct Item {
            int numero, produto;
            const char* tamanho;
            const char* mes;
            int parametro;
            double quantidade;
        };
        const Item itens[] = {{1, 10, "P", "202603", 1, 10}, {2, 10, "p", "202603", 51, 3}, {3, 10, "P", "202604", 51, 2},
                              {4, 11, "", "202603", 1, 7},   {5, 11, "", "202605", 1, 1},   {6, 10, "P", "202606", 1, 50}};
        for (const Item& i : itens)
            gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 500 + i.numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                 {"DT_ENTRADA", QDate(2026, 3, 1)}, {"Num_Item", 1}, {"Cod_Reduz", i.produto},
                                 {"TAMANHO", i.tamanho}, {"Cod_Deposi", 1}, {"ANO_MES", i.mes}, {"Parametro", i.parametro},
                                 {"QUANTIDADE", i.quantidade}, {"Quantidade2", i.quantidade * 2}});
    }
    /// The stored rows before any rebuild: a previous month for product 10,
    /// a stale following month for both (the chain for 11 stops at the gap
    /// of 202604), and a row of a product with no items.
    void linhasIniciais()
    {
        banco().executa("DELETE FROM Sldpr");
        struct Linha {
            const char* mes;
            int produto;
            const char* tamanho;
            double fisico;
        };
        const Linha linhas[] = {{"202602", 10, "P", 100}, {"202604", 10, "P", 1}, {"202605", 10, "P", 1},
                                {"202605", 11, "", 99},   {"202603", 12, "", 5}};
        for (const Linha& l : linhas)
            gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", l.mes}, {"Cod_Reduz", l.produto}, {"Tamanho", l.tamanho},
                                 {"Cod_Deposi", 1}, {"Fisico", l.fisico}, {"Fisico2", l.fisico}, {"Financeiro", 0.0},
                                 {"Dolar", 0.0}});
    }
    QList<QVariantList> linhas()
    {
        QList<QVariantList> r;
        QSqlQuery q = banco().executaPreparada("SELECT Ano_Mes, Cod_Reduz, Tamanho, Fisico, Fisico2 FROM Sldpr ORDER BY Ano_Mes, "
                                               "Cod_Reduz, Tamanho",
                                               {});
        while (q.next())
            r << QVariantList{q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toDouble(),
                              q.value(4).toDouble()};
        return r;
    }
};

TEST_P(SaldosLote, IgualAoDeUmaChavePorVez)
{
    const std::vector<ChaveSaldo> chaves = {
        {"202603", 10, "P", 1}, {"202603", 10, "p", 1}, {"202603", 11, "", 1}, {"202603", 12, "", 1}, {"202603", 10, "P", 1}};

    linhasIniciais();
    {
        // The one-key rebuild of the balance screen, each in its own chain.
        Table sldpr(QStringLiteral("Sldpr")), itens(QStringLiteral("Notai")), produtos(QStringLiteral("Estproma"));
        sldpr.Open();
        produtos.Open();
        for (const ChaveSaldo& k : chaves)
            AtualizaSaldoEstoque(k.anoMes, k.codReduz, k.tamanho, k.codDeposi, sldpr, itens, produtos, false);
    }
    const QList<QVariantList> umaPorVez = linhas();

    linhasIniciais();
    {
        Transacao tr(banco());
        AtualizaSaldosEstoque(tr, chaves);
        tr.confirma();
    }
    EXPECT_EQ(linhas(), umaPorVez);
    // 100 + 10 - 3 in March, then -2 in April and May as it follows; the
    // June row does not exist, so its item is left alone.
    EXPECT_TRUE(umaPorVez.contains(QVariantList{"202603", 10, "P", 107.0, 114.0}));
    EXPECT_TRUE(umaPorVez.contains(QVariantList{"202605", 10, "P", 105.0, 110.0}));
    EXPECT_TRUE(umaPorVez.contains(QVariantList{"202605", 11, "", 99.0, 99.0}));
    EXPECT_TRUE(umaPorVez.contains(QVariantList{"202603", 12, "", 0.0, 0.0}));
}

KRAV_NOS_DOIS_MOTORES(SaldosLote);

} // namespace
