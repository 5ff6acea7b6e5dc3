/*
 * Tests how text typed by a user travels into the database and back: parsed into typed fields,
 * turned into search conditions, bound as statement values, and bound again to a statement that is
 * kept and reused. The cases run against the engine the fixture is parameterised with, and each
 * one first creates the rows it later reads. Expected results come from literal lists beside the
 * inputs, so a changed input needs its expected value or row number changed too. Text holding a
 * NUL character is followed through searches, fields and bound values, and must end in ErroBanco
 * on each of those routes.
 */
#include "auxiliar/tabelas_teste.h"
#include "data/busca_texto.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/motor_direto.h"
#include "support/ambiente_teste.h"

#include <QSqlQuery>
#include <optional>

using namespace krav;
using krav::teste::TesteMotores;

namespace {

class TextoDigitado : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        teste::defineTabelasTeste();
        banco();
    }
};

TEST_P(TextoDigitado, NumerosEDatasLidosComoOModuloDeFormatosLe)
{
    struct Caso {
        const char* campo;
        const char* digitado;
        // The two layers differ: an empty optional means SetAsString must throw, while an optional
        // holding an invalid QVariant means the text is accepted and leaves the field null.
        std::optional<QVariant> esperado; // nullopt: refused; invalid: empty
    };
    // A point groups thousands and a comma marks decimals, so "1.234" is 1234 but "1.5" is
    // refused, its group not having three digits. Limite takes exponents and Saldo does not; Saldo
    // also rounds to four places, 12,34567 becoming 12.3457. 3000000000 exceeds the signed 32-bit
    // maximum of 2147483647, and 40000 the 16-bit one of 32767.
    const std::vector<Caso> casos = {
        {"Limite", "1.234", 1234.0},
        {"Limite", "1.234,5", 1234.5},
        {"Limite", "12,5", 12.5},
        {"Limite", "1E3", 1000.0},
        {"Limite", "  ", QVariant()},
        {"Limite", "1.5", std::nullopt},
        {"Limite", "1E400", std::nullopt},
        {"Saldo", "1.234,5", 1234.5},
        {"Saldo", "12,34567", 12.3457},
        {"Saldo", "1E3", std::nullopt},
        {"Saldo", "99999999999999999999", std::nullopt},
        {"Codigo", "1.234", std::nullopt},
        {"Codigo", "12,5", std::nullopt},
        {"Codigo", "3000000000", std::nullopt},
        {"Codigo", " 42 ", qint64(42)},
        {"Filial", "40000", std::nullopt},
        {"Cadastro", "15/03/2024", QDate(2024, 3, 15)},
        {"Cadastro", "31/02/2024", std::nullopt},
        {"Cadastro", "", QVariant()},
    };
    Table t("Cliente");
    t.Open();
    t.Append();
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " <- '" + c.digitado + "'");
        Field& f = t[c.campo];
        // One appended row serves all the cases, so the value left by the previous case is cleared
        // first.
        f.Clear();
        if (!c.esperado) {
            EXPECT_THROW(f.SetAsString(c.digitado), ErroBanco);
            continue;
        }
        f.SetAsString(c.digitado);
        if (!c.esperado->isValid())
            EXPECT_TRUE(f.IsNull());
        else if (f.DataType() == TipoCampo::Date)
            EXPECT_EQ(f.AsDate(), c.esperado->toDate());
        else
            EXPECT_DOUBLE_EQ(f.AsFloat(), c.esperado->toDouble());
    }
    // Reading back does not repeat the typed form: the thousands point is gone and the decimal
    // comma stays.
    t["Limite"].SetAsString("1.234,5");
    EXPECT_EQ(t["Limite"].AsString(), "1234,5");
    t.Cancel();
}

TEST_P(TextoDigitado, BuscasLiteraisEComAcentosAchamAsMesmasLinhas)
{
    // Each name whose wildcard reading would also match the next one.
    const QStringList nomes = {"AXB", "A_B", "MARIA 1000", "Maria 100%", "C:/dir", "C:\\dir",
                               "O'Neil", "JOÃO DA SILVA", "joão souza", "Joana"};
    {
        Table t("Cliente");
        t.Open();
        for (int i = 0; i < nomes.size(); ++i) {
            t.Append();
            t["Filial"].SetAsInteger(1);
            // Codigo is the list index plus one, which the Locate checks below rely on: "A_B" is
            // 2, "Maria 100%" is 4 and "joão souza" is 9. Inserting a name in the middle shifts
            // them.
            t["Codigo"].SetAsInteger(i + 1);
            t["Nome"].SetAsString(nomes[i]);
            t.Post();
        }
    }
    auto achados = [&](const QString& digitado, bool soInicio) {
        // The condition carries the placeholder ":v" and the text travels apart in b.valor, so
        // both must reach the same query; ParamByName takes the name without its colon.
        const BuscaTexto b = buscaTexto("Nome", digitado, soInicio, ":v");
        Query q;
        q.SetSQL("SELECT Nome FROM Cliente WHERE " + b.condicao + " ORDER BY Codigo");
        q.ParamByName("v", b.valor);
        q.Open();
        QStringList r;
        for (q.First(); !q.Eof(); q.Next())
            r << q["Nome"].AsString();
        return r;
    };
    // In LIKE an underscore stands for any one character, so an unescaped "a_b" would bring back
    // "AXB" as well.
    EXPECT_EQ(achados("a_b", true), QStringList{"A_B"});
    // An unescaped % would also let "MARIA 1000" through, since it contains "100".
    EXPECT_EQ(achados("100%", false), QStringList{"Maria 100%"});
    EXPECT_EQ(achados("\\", false), QStringList{"C:\\dir"});
    EXPECT_EQ(achados("o'n", true), QStringList{"O'Neil"});
    EXPECT_EQ(achados("joão", true), (QStringList{"JOÃO DA SILVA", "joão souza"}));
    EXPECT_EQ(achados("JOAO", false), (QStringList{"JOÃO DA SILVA", "joão souza"}));

    Table t("Cliente");
    t.Open();
    ASSERT_TRUE(t.Locate("Nome", "A_", loPartialKey));
    EXPECT_EQ(t["Codigo"].AsInteger(), 2);
    // Row 3, "MARIA 1000", comes first and would be the answer if % were a wildcard.
    ASSERT_TRUE(t.Locate("Nome", "maria 100%", loBoth));
    EXPECT_EQ(t["Codigo"].AsInteger(), 4);
    ASSERT_TRUE(t.Locate("Nome", "joao souza", loCaseInsensitive));
    EXPECT_EQ(t["Codigo"].AsInteger(), 9);
    // With no options the comparison is exact, so the missing tilde alone makes the search fail.
    EXPECT_FALSE(t.Locate("Nome", "joao souza", LocateOptions{}));

    // The same through a query the engine cannot search (read in order).
    Query q;
    q.SetSQL("SELECT Codigo, Nome FROM Cliente ORDER BY Codigo");
    q.Open();
    ASSERT_TRUE(q.Locate("Nome", "JOAO S", loBoth));
    EXPECT_EQ(q["Codigo"].AsInteger(), 9);

    // A NUL is refused before it reaches the engine, with a clear message.
    const QString comNulo = QString("ab") + QChar(0) + "c";
    try {
        buscaTexto("Nome", comNulo, true);
        ADD_FAILURE();
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.mensagem().contains("caractere nulo"));
    }
    t.Edit();
    EXPECT_THROW(t["Nome"].SetAsString(comNulo), ErroBanco);
    t.Cancel();
    EXPECT_THROW(t.Locate("Nome", comNulo, loBoth), ErroBanco);
}

TEST_P(TextoDigitado, ValoresLigadosVoltamComoForamGravados)
{
    // Short plain text is bound from a copy on the stack; accents, long
    // texts and a NUL take the general path: each must come back as sent.
    const QString longo = QString(128, QLatin1Char('A')), maisLongo = QString(129, QLatin1Char('B'));
    const QStringList textos{"", "JOSE DA SILVA", QString::fromUtf8("AÇÃO É"), longo, maisLongo,
                             longo.left(127) + QString::fromUtf8("É"), QString::fromUtf8("ÉA") + longo};
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("Cliente"));
    int codigo = 0;
    for (const QString& t : textos) {
        SCOPED_TRACE(t.left(20).toStdString());
        ++codigo;
        // Too large for 32 bits, so a 64-bit integer is bound among the other types; its condition
        // holds for each row and filters nothing.
        const qint64 grande = 9000000000LL + codigo;
        b.executa("INSERT INTO Cliente (Filial, Codigo, Nome, Obs, Limite) VALUES (?, ?, ?, ?, ?)",
                  {1, codigo, t.left(40), t, 1.25 * codigo});
        QSqlQuery q = b.executa("SELECT Obs, Limite, Nome FROM Cliente WHERE Filial = ? AND Codigo = ? AND CAST(? AS BIGINT) > 0",
                                {1, codigo, QVariant(grande)});
        ASSERT_TRUE(q.next());
        // QString compares null and empty as equal, so the first text passes whether it comes back
        // as '' or as NULL.
        EXPECT_EQ(q.value(0).toString(), t);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1.25 * codigo);
        EXPECT_EQ(q.value(2).toString(), t.left(40));
    }
    // A field's empty value (a typed null) is stored as NULL, whatever its kind.
    b.executa("INSERT INTO Cliente (Filial, Codigo, Nome, Obs, Limite, Saldo) VALUES (?, ?, ?, ?, ?, ?)",
              {1, 98, QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<QString>()),
               QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<qlonglong>())});
    EXPECT_EQ(b.escalar("SELECT COUNT(*) FROM Cliente WHERE Codigo = 98 AND Nome IS NULL AND Obs IS NULL AND "
                        "Limite IS NULL AND Saldo IS NULL").toInt(), 1);
    // Limite is already NULL from the insert; setting it to 1 first shows that the typed null of
    // the next update is what clears it.
    b.executa("UPDATE Cliente SET Limite = 1 WHERE Codigo = 98");
    b.executa("UPDATE Cliente SET Limite = ? WHERE Codigo = 98", {QVariant(QMetaType::fromType<int>())});
    EXPECT_EQ(b.escalar("SELECT COUNT(*) FROM Cliente WHERE Codigo = 98 AND Limite IS NULL").toInt(), 1);
    const QString comNulo = QString("ab") + QChar(0) + "c";
    EXPECT_THROW(b.executa("INSERT INTO Cliente (Filial, Codigo, Nome) VALUES (?, ?, ?)", {1, 99, comNulo}), ErroBanco);
    EXPECT_EQ(b.escalar("SELECT COUNT(*) FROM Cliente WHERE Codigo = 99").toInt(), 0);
}

// A statement kept prepared and run again: each run sees only its own
// values, after a run that failed half bound too, and on SQLite a
// parameter a shorter list leaves out is NULL, not the last run's value.
TEST_P(TextoDigitado, SentencaGuardadaSoVeOsValoresDaVez)
{
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("Cliente"));
    b.executa("INSERT INTO Cliente (Filial, Codigo, Nome, Obs) VALUES (1, 97, 'A', 'B')");
    const QString sql = QStringLiteral("UPDATE Cliente SET Nome = ?, Obs = ? WHERE Filial = ? AND Codigo = ?");
    // Shows the row as "Nome/Obs", spelling out NULL to tell it from an empty text. EXPECT is used
    // because ASSERT cannot return from a lambda that yields a value.
    const auto linha = [&] {
        QSqlQuery q = b.executa("SELECT Nome, Obs FROM Cliente WHERE Codigo = 97");
        EXPECT_TRUE(q.next());
        return q.value(0).toString() + QLatin1Char('/') + (q.value(1).isNull() ? QStringLiteral("NULL") : q.value(1).toString());
    };
    EXPECT_EQ(executaDireto(b, sql, {"NOME 1", "OBS 1", 1, 97}), 1);
    EXPECT_EQ(linha(), QStringLiteral("NOME 1/OBS 1"));
    EXPECT_EQ(executaDireto(b, sql, {QString::fromUtf8("NOME É"), "OBS 2", 1, 97}), 1);
    EXPECT_EQ(linha(), QString::fromUtf8("NOME É/OBS 2"));
    const QString comNulo = QString("ab") + QChar(0) + "c";
    // Nome comes before the refused value, so "NOME 3" must reach neither the row now nor the next
    // run.
    EXPECT_THROW(executaDireto(b, sql, {"NOME 3", comNulo, 1, 97}), ErroBanco);
    EXPECT_EQ(linha(), QString::fromUtf8("NOME É/OBS 2"));
    EXPECT_EQ(executaDireto(b, sql, {"NOME 4", QVariant(QMetaType::fromType<QString>()), 1, 97}), 1);
    EXPECT_EQ(linha(), QStringLiteral("NOME 4/NULL"));
    if (!b.sqlite())
        return;
    // The numbers, not the order in the SQL, pick the values: ?1 takes the first of the list
    // although ?2 is written before it.
    const QString curta = QStringLiteral("UPDATE Cliente SET Obs = ?2, Nome = ?1 WHERE Codigo = 97");
    EXPECT_EQ(executaDireto(b, curta, {"NOME 5", "OBS 5"}), 1);
    EXPECT_EQ(linha(), QStringLiteral("NOME 5/OBS 5"));
    // SQLite keeps bindings across a reset, so without clearing them "OBS 5" would be written
    // again here.
    EXPECT_EQ(executaDireto(b, curta, {"NOME 6"}), 1);
    EXPECT_EQ(linha(), QStringLiteral("NOME 6/NULL"));
}

KRAV_NOS_DOIS_MOTORES(TextoDigitado);

} // namespace
