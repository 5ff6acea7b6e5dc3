/*
 * Checks how passwords are hashed, compared and converted. A hash carries its own salt and
 * iteration count, so ConfereSenha can verify it after the configured count has changed, and
 * SenhaPrecisaNovoHash can tell that it was made at a lower cost. Letter case is ignored in
 * comparisons, while FormaSenha decides whether outer blanks count. The conversion test then
 * applies the same functions to the two password tables. The iteration count is a shared setting,
 * so it is set before any hash is made.
 */
#include "services/hash_senha.h"
#include "services/senhas.h"
#include "support/ambiente_teste.h"

#include <gtest/gtest.h>

using namespace krav;

namespace {

class IteracoesBaixas : public ::testing::Test {
protected:
    // A low count keeps the many hashes quick, and the tests rely on the exact number: it appears
    // as $1000$ in the stored text.
    void SetUp() override { defineIteracoesHashSenha(1000); }
};

TEST_F(IteracoesBaixas, HashComSalNaFormaComparada)
{
    const QString a = HashSenha("Segredo", FormaSenha::Usuario);
    const QString b = HashSenha("Segredo", FormaSenha::Usuario);
    EXPECT_NE(a, b);  // salted
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$1000$"));
    EXPECT_FALSE(a.contains("SEGREDO", Qt::CaseInsensitive));
    EXPECT_LE(a.size(), 128);

    struct Caso {
        const char* guardada;
        const char* digitada;
        FormaSenha forma;
        bool confere;
    };
    // For Operacao, blanks at either end are ignored on both sides, but an inner one counts: "a
    // bc" does not match "ABC". Case folding also covers accented letters.
    const Caso casos[] = {
        {"ABC", " abc ", FormaSenha::Operacao, true},
        {" abc", "ABC", FormaSenha::Operacao, true},
        {"ABC", "a bc", FormaSenha::Operacao, false},
        {"Xy", "xY", FormaSenha::Usuario, true},
        {"Xy", "xY ", FormaSenha::Usuario, false},  // users' blanks count
        {"", "", FormaSenha::Usuario, true},
        {"çã", "ÇÃ", FormaSenha::Usuario, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.guardada) + " / " + c.digitada);
        const QString guardada = QString::fromUtf8(c.guardada);
        const QString digitada = QString::fromUtf8(c.digitada);
        EXPECT_EQ(ConfereSenha(HashSenha(guardada, c.forma), digitada, c.forma), c.confere);
        // A password an older installation kept in clear compares the same way.
        EXPECT_EQ(ConfereSenha(guardada, digitada, c.forma), c.confere);
    }
    EXPECT_TRUE(ConfereSenha(a, "segredo", FormaSenha::Usuario));
    EXPECT_TRUE(ConfereSenha(b, "SEGREDO", FormaSenha::Usuario));
}

TEST_F(IteracoesBaixas, ValoresQueNaoSaoHashNemSenhaAntiga)
{
    QString h = HashSenha("abc", FormaSenha::Operacao);
    EXPECT_FALSE(SenhaPrecisaNovoHash(h));
    // Raising the count makes the existing hash outdated but not invalid, since it is verified
    // with the 1000 written in it.
    defineIteracoesHashSenha(2000);
    EXPECT_TRUE(SenhaPrecisaNovoHash(h));  // made at a lower cost
    EXPECT_TRUE(ConfereSenha(h, "abc", FormaSenha::Operacao));
    EXPECT_TRUE(SenhaPrecisaNovoHash("abc"));

    QString trocada = h;
    // Guarantees a real change whatever the character was: an A becomes B, anything else becomes
    // A.
    trocada[trocada.size() - 3] = trocada[trocada.size() - 3] == QLatin1Char('A') ? 'B' : 'A';
    // An iteration count beyond the cap is refused without being computed.
    for (const QString& s : {trocada, QString(h).replace("$1000$", "$0$"), QString(h).replace("$1000$", "$2147483647$"),
                             QString("pbkdf2-sha256$1000$$"),
                             QString(h).left(40), QString(25, QLatin1Char('a'))}) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_FALSE(ConfereSenha(s, "abc", FormaSenha::Operacao));
        // A damaged hash must not fall back to being compared as clear text, where it would match
        // itself. The run of 25 letters is refused in the same way, although short clear texts are
        // accepted.
        EXPECT_FALSE(ConfereSenha(s, s, FormaSenha::Operacao));
    }
    EXPECT_FALSE(ConfereSenha(h, h, FormaSenha::Operacao));  // the stored text is not the password
}

class ConversaoSenhas : public teste::TesteMotores {};

TEST_P(ConversaoSenhas, SenhasEmClaroViramHash)
{
    // This fixture does not derive from IteracoesBaixas, so the count is set here.
    defineIteracoesHashSenha(1000);
    defineTabelasSenhas();
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("Acesso"));
    b.garanteTabela(QStringLiteral("Usuarios"));
    const QString ja = HashSenha("ana", FormaSenha::Usuario);
    // One user for each state: already hashed, in clear, and without a password.
    b.executa("INSERT INTO Usuarios (Codigo, Senha) VALUES ('ANA', ?), ('BIA', 'bia1'), ('CAU', NULL)", {ja});
    b.executa("INSERT INTO Acesso (FILIAL, CODIGO, CONTEUDO) VALUES (1, 1, ' xyz '), (1, 2, '   '), (2, 1, NULL)");

    // Two rows change: BIA and the ' xyz ' operation password. The existing hash, the blank and
    // both nulls are passed over.
    EXPECT_EQ(ConverteSenhasEmClaro(b), 2);
    // Same text as before, salt included, so the value was not hashed a second time.
    EXPECT_EQ(b.escalar("SELECT Senha FROM Usuarios WHERE Codigo = 'ANA'").toString(), ja);
    EXPECT_TRUE(ConfereSenha(b.escalar("SELECT Senha FROM Usuarios WHERE Codigo = 'BIA'").toString(), "BIA1",
                             FormaSenha::Usuario));
    EXPECT_TRUE(b.escalar("SELECT Senha FROM Usuarios WHERE Codigo = 'CAU'").isNull());
    EXPECT_TRUE(ConfereSenha(b.escalar("SELECT CONTEUDO FROM Acesso WHERE FILIAL = 1 AND CODIGO = 1").toString(),
                             "XYZ", FormaSenha::Operacao));
    // A blank operation password frees its code: it stays blank.
    EXPECT_EQ(b.escalar("SELECT CONTEUDO FROM Acesso WHERE FILIAL = 1 AND CODIGO = 2").toString().trimmed(), "");
    // A second run finds nothing left to convert, so it can be repeated without harm.
    EXPECT_EQ(ConverteSenhasEmClaro(b), 0);
}

KRAV_NOS_DOIS_MOTORES(ConversaoSenhas);

} // namespace
