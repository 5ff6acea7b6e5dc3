#include "core/nome_literal.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using krav::nomeLiteral;

TEST(NomeLiteral, UmLiteralVoltaOMesmoTexto)
{
    const QString& a = nomeLiteral("Cod_Reduz");
    EXPECT_EQ(a, QStringLiteral("Cod_Reduz"));
    EXPECT_EQ(&nomeLiteral("Cod_Reduz"), &a);
}

// A name built in a buffer that later holds another name must give the
// new text, not the one first seen at that address.
TEST(NomeLiteral, EnderecoReusadoPorOutroNome)
{
    char buf[32];
    std::strcpy(buf, "QUANTIDADE");
    EXPECT_EQ(nomeLiteral(buf), QStringLiteral("QUANTIDADE"));
    std::strcpy(buf, "PRECO_UNIT");
    EXPECT_EQ(nomeLiteral(buf), QStringLiteral("PRECO_UNIT"));
    std::strcpy(buf, "PRECO");
    EXPECT_EQ(nomeLiteral(buf), QStringLiteral("PRECO"));
    std::strcpy(buf, "PRECO_UNIT");
    EXPECT_EQ(nomeLiteral(buf), QStringLiteral("PRECO_UNIT"));
    std::strcpy(buf, "");
    EXPECT_EQ(nomeLiteral(buf), QString());
}

} // namespace
