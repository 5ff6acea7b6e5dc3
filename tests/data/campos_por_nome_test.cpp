#include "auxiliar/tabelas_teste.h"
#include "data/campo_por_literal.h"
#include "data/dataset.h"
#include "data/lugar_por_literal.h"
#include "support/ambiente_teste.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace krav;

namespace {

class CamposPorNomeTeste : public teste::TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        teste::defineTabelasTeste();
        banco();
    }
};

// The fields a cursor remembers by name follow its field list (a list
// declared anew would leave the remembered ones freed), a name built in a
// buffer that then holds another gives the other's field, and a row set
// field by field finds every one of its fields, however many.
TEST_P(CamposPorNomeTeste, SeguemAListaDoCursorEOTextoDoNome)
{
    Table itens("PedidoItem");
    itens.Open();
    Field& quantidade = itens.FieldByName(QStringLiteral("Quantidade"));
    EXPECT_EQ(&itens.FieldByName("Quantidade"), &quantidade);
    EXPECT_EQ(&itens.FieldByName("Quantidade"), &quantidade);
    EXPECT_EQ(&itens.FieldByName("preco"), &itens.FieldByName(QStringLiteral("Preco"))); // any case

    char buf[16];
    std::strcpy(buf, "Produto");
    EXPECT_EQ(itens.FieldByName(buf).FieldName(), QStringLiteral("Produto"));
    std::strcpy(buf, "Item");
    EXPECT_EQ(itens.FieldByName(buf).FieldName(), QStringLiteral("Item"));

    for (int volta = 0; volta < 2; ++volta)
        for (int k = 0; k < itens.FieldCount(); ++k) {
            const QByteArray nome = itens.Fields(k).FieldName().toUtf8();
            EXPECT_EQ(&itens.FieldByName(nome.constData()), &itens.Fields(k)) << nome.constData();
        }

    itens.Close();
    itens.AdicionaCalculado("Total", TipoCampo::Currency);
    itens.Open();
    EXPECT_EQ(&itens.FieldByName("Total"), &itens.FieldByName(QStringLiteral("Total")));
    EXPECT_EQ(&itens.FieldByName("Quantidade"), &itens.FieldByName(QStringLiteral("Quantidade")));
    EXPECT_EQ(&itens.FieldByName("preco"), &itens.FieldByName(QStringLiteral("Preco")));
    EXPECT_THROW(itens.FieldByName("NaoExiste"), ErroBanco);
}

// A field asked for by its literal again and again is the one FieldByName
// gives, also after the cursor's fields are declared anew, for another
// cursor made where the last one stood on another layout (the same name at
// another place) and for a name in another case; an unknown name fails as
// FieldByName does.
TEST_P(CamposPorNomeTeste, CampoPorLiteralSegueOCursor)
{
    auto confere = [](Table& t) {
        for (int volta = 0; volta < 3; ++volta)
            for (const char* nome : {"Filial", "Numero", "Codigo", "codigo", "FILIAL"})
                if (t.FindField(QString::fromLatin1(nome)))
                    EXPECT_EQ(&campoPorLiteral(t, nome), &t.FieldByName(QString::fromLatin1(nome))) << nome;
    };
    {
        Table t("Pedido");
        t.Open();
        confere(t);
        t.Close();
        t.AdicionaCalculado("Dobro", TipoCampo::Float);
        t.Open();
        confere(t);
        EXPECT_EQ(&campoPorLiteral(t, "Dobro"), &t.FieldByName(QStringLiteral("Dobro")));
    }
    {
        Table t("Cliente"); // "Codigo" second here, third in "Pedido"
        t.Open();
        confere(t);
        EXPECT_THROW(campoPorLiteral(t, "Numero"), ErroBanco);
    }
}

// Calculated and look-up fields added after the data fields are known,
// each by the name as written and in any case; one named as a data field
// takes that name in any other case from it (its exact name still finds
// the data field), as it did when every name was indexed again.
TEST_P(CamposPorNomeTeste, CalculadosDepoisDosDadosAchadosPeloNome)
{
    Table itens("PedidoItem");
    itens.Open();
    itens.Close();
    Field& preco = itens.FieldByName(QStringLiteral("Preco"));
    Field& quantidade = itens.FieldByName(QStringLiteral("Quantidade"));
    Field& total = itens.AdicionaCalculado("Total", TipoCampo::Currency);
    Field& outro = itens.AdicionaCalculado("QUANTIDADE", TipoCampo::Currency);
    Field& nome = itens.AdicionaLookup("NomeProduto", TipoCampo::String, 40, "Produto", "Produto", "Codigo", "Nome");
    const std::pair<const char*, Field*> casos[] = {{"Total", &total},       {"total", &total},
                                                    {"QUANTIDADE", &outro},  {"Quantidade", &quantidade},
                                                    {"quantidade", &outro},  {"NomeProduto", &nome},
                                                    {"nomeproduto", &nome},  {"Preco", &preco}};
    for (int volta = 0; volta < 2; ++volta) {
        for (const auto& [n, f] : casos) {
            EXPECT_EQ(&itens.FieldByName(QString::fromLatin1(n)), f) << n << " " << volta;
            EXPECT_EQ(&itens.FieldByName(n), f) << n << " " << volta;
        }
        itens.Open(); // the data fields declared again keep the calculated names
    }
    EXPECT_EQ(itens.FieldByName("quantidade").FieldKind(), TipoDeCampo::Calculado);
}

// A module declares calculated fields on cursors it never opened: they are
// found by name before the cursor opens (two whose names fold to one: the
// later in any other case, each by its exact name), after it opens and
// after a field declared after them.
TEST_P(CamposPorNomeTeste, CalculadosDeCursorNuncaAbertoAchadosAntesEDepoisDeAbrir)
{
    Table itens("PedidoItem");
    Field& saldo = itens.AdicionaCalculado("Saldo", TipoCampo::Currency);
    Field& maiusculo = itens.AdicionaCalculado("SALDO", TipoCampo::Currency);
    Field& nome = itens.AdicionaLookup("NomeProduto", TipoCampo::String, 40, "Produto", "Produto", "Codigo", "Nome");
    const std::pair<const char*, Field*> casos[] = {{"Saldo", &saldo},         {"SALDO", &maiusculo},
                                                    {"saldo", &maiusculo},     {"NomeProduto", &nome},
                                                    {"NOMEPRODUTO", &nome}};
    for (int volta = 0; volta < 2; ++volta) {
        for (const auto& [n, f] : casos) {
            EXPECT_EQ(itens.FindField(QString::fromLatin1(n)), f) << n << " " << volta;
            EXPECT_EQ(itens.FindField(n), f) << n << " " << volta;
        }
        itens.Open();
        EXPECT_EQ(&itens.FieldByName("quantidade"), &itens.FieldByName(QStringLiteral("Quantidade")));
        itens.Close();
    }
    Field& depois = itens.AdicionaCalculado("Dobro", TipoCampo::Float);
    EXPECT_EQ(itens.FindField(QStringLiteral("dobro")), &depois);
    EXPECT_EQ(itens.FindField(QStringLiteral("saldo")), &maiusculo);
    EXPECT_EQ(itens.FindField(QStringLiteral("Saldo")), &saldo);
}

INSTANTIATE_TEST_SUITE_P(Motores, CamposPorNomeTeste, ::testing::Values(krav::Motor::SQLite), krav::teste::nomeMotor);

} // namespace

// A list of names rebuilt where the last one stood, the same names at other
// places, gives each literal its new place; a name absent is absent each
// time, and one written in another case is found as the walk finds it.
TEST(LugarPorLiteral, SegueAListaRefeitaNoMesmoLugar)
{
    std::vector<QString> nomes;
    auto lugar = [&](const char* nome) {
        krav::LugarPorLiteral& l = krav::lugarPorLiteral(&nomes, nome);
        if (l.de(&nomes, nome, int(nomes.size())) && l.mesmoTexto(nomes[size_t(l.lugar)]))
            return l.lugar;
        for (size_t k = 0; k < nomes.size(); ++k)
            if (nomes[k].compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) {
                l = krav::LugarPorLiteral{&nomes, nome, int(k), nomes[k]};
                return int(k);
            }
        return -1;
    };
    const std::vector<std::vector<QString>> listas = {{"Filial", "Numero", "Codigo"},
                                                      {"Codigo", "Filial", "Numero"},
                                                      {"Numero", "Codigo"},
                                                      {"Filial", "Numero", "Codigo"}};
    for (const auto& l : listas) {
        nomes.assign(l.begin(), l.end()); // the same vector, names held anew
        for (int volta = 0; volta < 2; ++volta)
            for (const char* nome : {"Filial", "Numero", "Codigo", "CODIGO"}) {
                int esperado = -1;
                for (size_t k = 0; k < l.size(); ++k)
                    if (l[k].compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                        esperado = int(k);
                EXPECT_EQ(lugar(nome), esperado) << nome << " " << volta;
            }
    }
}
