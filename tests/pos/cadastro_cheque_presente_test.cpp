// The gift-cheque registry: the store's cheques newest first, corrected or
// deleted from the list's row; none is made here.
#include "data/banco.h"
#include "data/dataset.h"
#include "pos/TfoCadChequePresente.h"
#include "ui/grade_dados.h"
#include "registries/cadastro_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"

#include <QCoreApplication>
#include <QAbstractItemModel>
#include <QHeaderView>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;

namespace {

// Seeds three cheques afresh for each test. One test drives the registry's logic object directly,
// the other goes through the window, and both read the same CheqPres rows.
class CadastroChequePresente : public teste::TesteCadastro {
protected:
    void SetUp() override
    {
        TesteCadastro::SetUp();
        configChequePresente();
        banco().garanteTabela(QStringLiteral("CheqPres"));
        // Date order and code order differ on purpose of the check: days 5, 9 and 7 give 502, 503,
        // 501 newest first, which sorting by code in either direction cannot produce.
        for (auto [codigo, dia] : {std::pair{501, 5}, std::pair{502, 9}, std::pair{503, 7}})
            teste::gravaLinha("CheqPres", {{"Codigo", codigo}, {"Valor", 50.0}, {"DataCompra", QDate(2026, 1, dia)},
                                           {"NotaCompra", 10}, {"NotaTroca", 0}});
    }
    // Walks the list's own query, so its cursor ends past the last row. A caller must Locate a
    // cheque again before acting on the current row.
    static QList<int> lista(CadastroLogica& l)
    {
        QList<int> r;
        Query& q = *l.Lista();
        for (q.First(); !q.Eof(); q.Next())
            r << q["Codigo"].AsInteger();
        return r;
    }
};

TEST_P(CadastroChequePresente, ListaAlteraEExcluiSemIncluir)
{
    ChequePresenteLogica l;
    ASSERT_TRUE(l.FormShow());
    EXPECT_EQ(lista(l), QList<int>({502, 503, 501}));  // newest purchase first
    EXPECT_FALSE(l.BotaoIncluirClick());
    ASSERT_TRUE(l.Lista()->Locate("Codigo", 503));
    ASSERT_TRUE(l.BotaoAlterarClick());
    l.Tabela["Valor"].SetAsFloat(75);
    // A cleared date has to reach the table as NULL, which the isNull check after the save tells
    // apart from a stored blank date.
    l.limpaData(QStringLiteral("DataCompra"));
    ASSERT_TRUE(l.BotaoGravarClick());
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT Valor FROM CheqPres WHERE Codigo = 503").toDouble(), 75);
    EXPECT_TRUE(banco().escalar("SELECT DataCompra FROM CheqPres WHERE Codigo = 503").isNull());
    ASSERT_TRUE(l.Lista()->Locate("Codigo", 502));
    {
        // The answer is scripted before the click, because the exclusion asks for confirmation
        // while BotaoExcluirClick is still running.
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8("Confirma exclusão do registro?")), Botao::Sim);
        ASSERT_TRUE(l.BotaoExcluirClick());
    }
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM CheqPres").toInt(), 2);
    l.FormClose();
}

// The window as a clerk meets it: the eight list columns seen whole at
// 1366x768, and "Alterar" lands on "Valor".
TEST_P(CadastroChequePresente, JanelaColunasEFocoNoValor)
{
    TfoCadChequePresente tela;
    tela.show();
    QCoreApplication::processEvents();
    EXPECT_LE(tela.Grade->horizontalHeader()->length(), tela.Grade->viewport()->width());
    EXPECT_LE(tela.width(), 1366);
    // Money with its two decimals and the dates whole in their columns.
    const QAbstractItemModel* m = tela.Grade->model();
    // -1 stands for a title not found, and the two asserts below stop the test before it could
    // serve as a column index.
    int colunaValor = -1, colunaData = -1;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString titulo = m->headerData(c, Qt::Horizontal).toString();
        if (titulo == "Valor")
            colunaValor = c;
        if (titulo == "Data Co.")
            colunaData = c;
    }
    ASSERT_GE(colunaValor, 0);
    ASSERT_GE(colunaData, 0);
    // Row 0 is cheque 502, the newest, hence 9 January in the date check below.
    EXPECT_EQ(m->index(0, colunaValor).data().toString(), "50,00");
    const QString data = m->index(0, colunaData).data().toString();
    EXPECT_EQ(data, "09/01/2026");
    EXPECT_GT(tela.Grade->columnWidth(colunaData), tela.Grade->fontMetrics().horizontalAdvance(data));
    tela.BotaoAlterarClick();
    ASSERT_TRUE(tela.logica().editando());
    EXPECT_EQ(tela.focusWidget(), tela.controle("EdValor"));
    tela.BotaoCancelarClick();
    tela.close();
}

// A TEST_P body runs only once its suite is instantiated, so the fixture must be named here.
KRAV_NOS_DOIS_MOTORES(CadastroChequePresente);

} // namespace
