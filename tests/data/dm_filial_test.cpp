/*
 * Tests branch selection, per-branch numbering and the company list through the object that
 * DMFilial() returns. Rows are written with separate Table cursors and read back through the
 * module's cursors once PosicionaFilial has chosen a branch. The numbering tests add a second
 * connection that competes for the same counter row.
 */
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "support/ambiente_teste.h"

#include <QSet>
#include <thread>

using namespace krav;
using krav::teste::TesteMotores;

namespace {

class ModuloFilial : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        registraTabelasFilial();
    }
    void TearDown() override
    {
        // The module is released before the base class tears down, the reverse of the SetUp order.
        liberaDMFilial();
        TesteMotores::TearDown();
    }

    // Appends one posted row holding only the branch and one field. Every call appends, so two
    // calls can't fill two fields of the same row.
    static void linha(const QString& tabela, int filial, const QString& campo, const QVariant& valor,
                      Banco* b = nullptr)
    {
        Table t(tabela, b);
        t.Open();
        t.Append();
        t["Filial"].SetAsInteger(filial);
        t[campo].SetValue(valor);
        t.Post();
    }
};

TEST_P(ModuloFilial, ConfiguracoesSeguemAFilialEscolhida)
{
    for (int f : {1, 2}) {
        linha("Filial", f, "NOME", QString("FILIAL %1").arg(f));
        // The month is the branch number, 2024-01-10 for branch 1 and 2024-02-10 for branch 2, so
        // a row of the wrong branch is noticed.
        linha("Estoqcfg", f, "Data", QDate(2024, f, 10));
        linha("FATURCFG", f, "CreCob", f == 1 ? "S" : "N");
        linha("Filial2", f, "Nire", QString("NIRE%1").arg(f));
    }
    TDMFilial& dm = DMFilial();
    dm.AbreTabelas();
    dm.TDadosFilialCompl.Open();
    dm.TFil.Open();
    // Going to 2 and back to 1 makes every cursor move again; one left on the previous branch
    // fails.
    for (int f : {2, 1}) {
        ASSERT_TRUE(dm.PosicionaFilial(f));
        EXPECT_EQ(dm.TEstoqCfg["Data"].AsDate(), QDate(2024, f, 10));
        EXPECT_EQ(dm.TFaturCfg["CreCob"].AsString(), f == 1 ? "S" : "N");
        EXPECT_EQ(dm.TDadosFilialCompl["Nire"].AsString(), QString("NIRE%1").arg(f));
        EXPECT_EQ(dm.TFil["NOME"].AsString(), QString("FILIAL %1").arg(f));
        EXPECT_EQ(dm.TFil.RecordCount(), 1);
    }
    EXPECT_FALSE(dm.PosicionaFilial(9));
    dm.FechaTabelas();
    EXPECT_FALSE(dm.TFilial.Active());
    EXPECT_FALSE(dm.TEstoqCfg.Active());
}

TEST_P(ModuloFilial, NumeracaoNuncaRepeteEntreDuasEstacoes)
{
    // Starting from 0, the two stations together should take exactly 1 to 80.
    linha("Filial", 1, "UltimaNota", 0);
    TDMFilial& dm = DMFilial();
    ASSERT_TRUE(dm.PosicionaFilial(1));

    constexpr int porEstacao = 40;
    QList<qint64> outra;
    std::thread estacao2([&] {
        auto b = amb().outraConexao();
        for (int i = 0; i < porEstacao; ++i)
            outra << b->incrementaContador("Filial", {"Filial"}, {1}, "UltimaNota", 1, 60000);
    });
    QList<qint64> daqui;
    for (int i = 0; i < porEstacao; ++i)
        daqui << dm.ProximoNumero("UltimaNota");
    // The thread fills outra without a lock, so it may be read only after the join.
    estacao2.join();

    QSet<qint64> todos(daqui.begin(), daqui.end());
    todos.unite(QSet<qint64>(outra.begin(), outra.end()));
    // The set drops duplicates: 80 distinct numbers with a maximum of 80 mean none repeated and
    // none skipped.
    EXPECT_EQ(todos.size(), 2 * porEstacao);
    EXPECT_EQ(*std::max_element(todos.begin(), todos.end()), 2 * porEstacao);
    // The shared cursor shows the last number taken here or later.
    EXPECT_GE(dm.TFilial["UltimaNota"].AsInteger(), daqui.last());
}

TEST_P(ModuloFilial, NumeracaoRespeitaAFilialEmEdicaoEContadoresDesconhecidos)
{
    linha("Filial", 1, "UltPedido", 7);
    TDMFilial& dm = DMFilial();
    ASSERT_TRUE(dm.PosicionaFilial(1));
    // A screen holding the branch row (TravaRegistro) keeps other stations
    // from numbering until it posts.
    dm.TFilial.Edit();
    auto b = amb().outraConexao();
    // The refused increment leaves the counter at 7, hence 8 and 9 below.
    EXPECT_THROW(b->incrementaContador("Filial", {"Filial"}, {1}, "UltPedido", 1, 200), ErroRegistroBloqueado);
    dm.TFilial.Post();
    EXPECT_EQ(b->incrementaContador("Filial", {"Filial"}, {1}, "UltPedido", 1, 200), 8);
    EXPECT_EQ(dm.ProximoNumero("UltPedido"), 9);

    EXPECT_THROW(dm.ProximoNumero("NOME"), ErroBanco);
    EXPECT_THROW(dm.ProximoNumero("NaoExiste"), ErroBanco);
}

TEST_P(ModuloFilial, ListaDeEmpresasPorNomeComCodigoETresDigitos)
{
    Banco& inst = bancoInstalacao();
    Table e("Empresa", &inst);
    e.Open();
    const QList<QPair<int, QString>> empresas{{7, "ZETA COMERCIO"}, {112, "ALFA LTDA"}, {3, "MEIO SA"}};
    // Inserted as 7, 112, 3 but expected by name; code 3 is padded to "003".
    for (const auto& [codigo, nome] : empresas) {
        e.Append();
        e["Codigo"].SetAsInteger(codigo);
        e["Nome"].SetAsString(nome);
        e["Diretorio"].SetAsString("DADOS\\" + nome.left(4));
        e.Post();
    }
    TDMFilial& dm = DMFilial();
    dm.QListaEmpresasDb.Open();
    QStringList lidos;
    for (dm.QListaEmpresasDb.First(); !dm.QListaEmpresasDb.Eof(); dm.QListaEmpresasDb.Next())
        lidos << dm.QListaEmpresasDb["CalcCodNome"].AsString();
    EXPECT_EQ(lidos, (QStringList{"112 - ALFA LTDA", "003 - MEIO SA", "007 - ZETA COMERCIO"}));
}

KRAV_NOS_DOIS_MOTORES(ModuloFilial);

TEST(ModeloNotaFiscal, ZeroUsaOModeloDaInstalacao)
{
    EXPECT_EQ(ModeloNotaFiscal(0, 51), 51);
    EXPECT_EQ(ModeloNotaFiscal(12, 51), 12);
}

} // namespace
