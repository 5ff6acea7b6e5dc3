#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/dataset_interno.h"
#include "data/textos_por_endereco.h"

#include <gtest/gtest.h>

#include <vector>

using namespace krav;

namespace {

/// A text over a buffer of the test's own, changed in place under the same
/// address and size, as raw data allows.
struct TextoCru {
    explicit TextoCru(const char* inicial) { muda(inicial); }
    void muda(const char* novo)
    {
        const QString s = QString::fromLatin1(novo);
        buf.assign(s.utf16(), s.utf16() + s.size());
        texto = QString::fromRawData(reinterpret_cast<const QChar*>(buf.data()), qsizetype(buf.size()));
    }
    std::vector<char16_t> buf;
    QString texto;
};

// Whatever is found by address must be what the text now says: a text
// changed in place under a kept address, a string changed by its owner
// after it was kept, and another string of the same text elsewhere.
TEST(TextosPorEndereco, AchaSoOMesmoTexto)
{
    TextosPorEndereco<int> t;
    TextoCru cru("Filial;Num_Nota");
    t.lembra(cru.texto, 1);
    ASSERT_NE(t.acha(cru.texto), nullptr);
    EXPECT_EQ(*t.acha(cru.texto), 1);
    const char16_t* antes = cru.buf.data();
    cru.buf[7] = u'X'; // same address, same size, another text
    ASSERT_EQ(cru.buf.data(), antes);
    EXPECT_EQ(t.acha(cru.texto), nullptr);

    QString proprio = QStringLiteral("Filial;") + QStringLiteral("Cod_Clifor");
    t.lembra(proprio, 2);
    ASSERT_NE(t.acha(proprio), nullptr);
    proprio[0] = u'X'; // the owner writes: its buffer detaches from the kept one
    EXPECT_EQ(t.acha(proprio), nullptr);

    const QString outro = QStringLiteral("Filial;") + QStringLiteral("Cod_Clifor");
    EXPECT_EQ(t.acha(outro), nullptr);
    t.lembra(outro, 3);
    EXPECT_EQ(*t.acha(outro), 3);
    t.esqueceTodos();
    EXPECT_EQ(t.acha(outro), nullptr);
}

// The caches the declarations go through answer from the text as it is now.
TEST(TextosPorEndereco, DeclaracoesSeguemOTextoMudadoNoLugar)
{
    TextoCru campos("Filial;Num_Nota");
    EXPECT_EQ(cursores::listaCamposGuardada(campos.texto), (QStringList{"Filial", "Num_Nota"}));
    campos.muda("Filial;Cod_Nota");
    EXPECT_EQ(cursores::listaCamposGuardada(campos.texto), (QStringList{"Filial", "Cod_Nota"}));

    TextoCru sql("SELECT * FROM T WHERE A = :Aaa");
    Query q;
    q.SetSQL(sql.texto);
    EXPECT_EQ(q.ParamNames(), QStringList{"Aaa"});
    sql.muda("SELECT * FROM T WHERE A = :Bbb");
    Query q2;
    q2.SetSQL(sql.texto);
    EXPECT_EQ(q2.ParamNames(), QStringList{"Bbb"});

    Catalogo& c = Catalogo::global();
    DefTabela d;
    d.nome = QStringLiteral("TesteEnderecoAaa");
    DefCampo f;
    f.nome = QStringLiteral("A");
    f.tipo = TipoCampo::Integer;
    d.campos.push_back(f);
    d.chave = QStringList{QStringLiteral("A")};
    c.define(d);
    TextoCru nome("TesteEnderecoAaa");
    ASSERT_NE(c.procura(nome.texto), nullptr);
    nome.muda("TesteEnderecoBbb");
    EXPECT_EQ(c.procura(nome.texto), nullptr);
    d.nome = QStringLiteral("TesteEnderecoBbb");
    c.define(d);
    ASSERT_NE(c.procura(nome.texto), nullptr);
    EXPECT_EQ(c.procura(nome.texto)->nome, QStringLiteral("TesteEnderecoBbb"));
}

} // namespace
