#include "data/catalogo.h"

#include <gtest/gtest.h>

using namespace krav;

namespace {

DefTabela tabela(const QString& nome, std::initializer_list<const char*> campos)
{
    DefTabela t;
    t.nome = nome;
    for (const char* c : campos) {
        DefCampo f;
        f.nome = QString::fromLatin1(c);
        f.tipo = TipoCampo::Integer;
        t.campos.push_back(f);
    }
    t.chave = QStringList{QString::fromLatin1(*campos.begin())};
    return t;
}

// The catalogue keeps its answers per name asked: a declaration (a new
// table, a layout declared again, a copy under another name) must be seen
// by the next ask, in whatever case, and an answer "unknown" must not stay.
TEST(Catalogo, TabelaDeclaradaDepoisDeProcuradaAchadaNaFormaNova)
{
    Catalogo& c = Catalogo::global();
    EXPECT_EQ(c.procura(QStringLiteral("TesteCatalogoRedef")), nullptr);
    EXPECT_EQ(c.procura(QStringLiteral("TESTECATALOGOREDEF")), nullptr);
    c.define(tabela(QStringLiteral("TesteCatalogoRedef"), {"A"}));
    const DefTabela* primeira = c.procura(QStringLiteral("testecatalogoredef"));
    ASSERT_NE(primeira, nullptr);
    EXPECT_EQ(primeira->campos.size(), 1u);
    EXPECT_EQ(c.procura(QStringLiteral("TESTECATALOGOREDEF")), primeira);

    c.define(tabela(QStringLiteral("TesteCatalogoRedef"), {"A", "B"}));
    for (const char* nome : {"TesteCatalogoRedef", "testecatalogoredef", "TESTECATALOGOREDEF"}) {
        const DefTabela* d = c.procura(QString::fromLatin1(nome));
        ASSERT_NE(d, nullptr) << nome;
        EXPECT_EQ(d->campos.size(), 2u) << nome;
        EXPECT_EQ(&c.obtem(QString::fromLatin1(nome)), d) << nome;
    }

    EXPECT_EQ(c.procura(QStringLiteral("TesteCatalogoCopia")), nullptr);
    c.defineComo(QStringLiteral("TesteCatalogoCopia"), QStringLiteral("TesteCatalogoRedef"));
    const DefTabela* copia = c.procura(QStringLiteral("TesteCatalogoCopia"));
    ASSERT_NE(copia, nullptr);
    EXPECT_EQ(copia->campos.size(), 2u);
    EXPECT_NE(copia, c.procura(QStringLiteral("TesteCatalogoRedef")));
}

} // namespace
