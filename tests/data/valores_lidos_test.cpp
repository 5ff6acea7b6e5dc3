// Every kind of column the catalogue makes, written through a cursor and read
// back on each path a row comes by: a table's page, a seek, a query (its own
// copy of the rows) and a single value. Each must give back what was written.
#include "data/dataset.h"
#include "data/motor_direto.h"
#include "data/numero_do_motor.h"
#include "data/pagina_bruta.h"
#include "data/sem_valor.h"
#include "support/ambiente_teste.h"
#include "support/locale_virgula.h"

#include <QDateTime>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <libpq-fe.h>
#include <random>
#include <sqlite3.h>

using namespace krav;
using krav::teste::TesteMotores;

namespace {

// The data layer's own tests of a value (holding nothing, its type) answer
// as Qt's calls do, for every kind of value a row or a statement holds.
TEST(SemValor, ComoOQtResponde)
{
    QObject* nenhum = nullptr;
    QObject dono;
    const QVariant casos[] = {QVariant(), QVariant(QMetaType(QMetaType::Int)), QVariant(QMetaType(QMetaType::QString)),
                              QVariant(QMetaType(QMetaType::Double)), QVariant(QMetaType(QMetaType::QDate)), QVariant(0),
                              QVariant(qint64(7)), QVariant(0.0), QVariant(QString()), QVariant(QStringLiteral("A")),
                              QVariant(QDate()), QVariant(QDate(2026, 3, 10)), QVariant(QByteArray()), QVariant(false),
                              QVariant::fromValue(nullptr), QVariant::fromValue(nenhum), QVariant::fromValue(&dono),
                              QVariant(QStringList{QStringLiteral("x")}), QVariant(qint64(1) << 40), QVariant(-2.5),
                              QVariant(QMetaType(QMetaType::LongLong)), QVariant(QStringLiteral("12"))};
    for (const QVariant& v : casos) {
        EXPECT_EQ(semValor(v), !v.isValid() || v.isNull()) << v.metaType().name() << " " << v.toString().toStdString();
        EXPECT_EQ(tipoDoValor(v), v.typeId()) << v.metaType().name();
        EXPECT_EQ(inteiroDoValor(v), v.toInt()) << v.metaType().name();
        EXPECT_EQ(realDoValor(v), v.toDouble()) << v.metaType().name();
    }
}

class ValoresLidos : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        Catalogo::global().define(Tabela("TodosTipos")
                                      .integer("Codigo").str("Texto", 60).smallint("Pequeno").integer("Inteiro")
                                      .autoinc("Contador").flt("Real").currency("Moeda").bcd("Decimal")
                                      .date("Dia").time("Hora").datetime("Momento").boolean("Sim").memo("Nota")
                                      .blob("Bytes")
                                      .chave("Codigo"));
        banco();
    }
};

struct Linha {
    int codigo;
    QString texto;
    qint64 pequeno, inteiro;
    double real, moeda, decimal;
    QDate dia;
    QTime hora;
    QDateTime momento;
    bool sim;
    QString nota;
    QByteArray bytes;
};

std::vector<Linha> linhas()
{
    QByteArray todos;
    for (int i = 0; i < 256; ++i)
        todos += char(i);
    QString longo;
    for (int i = 0; i < 300; ++i)
        longo += QString::fromUtf8("linha %1 ação ÉÇ\n").arg(i);
    const double maior = std::numeric_limits<double>::max(), menor = std::numeric_limits<double>::min();
    return {
        {1, QString::fromUtf8("JOSÉ DA SILVA ÇÃO"), 0, 0, 0.1, 1234.5678, 0.0001, QDate(2024, 2, 29), QTime(23, 59, 59, 999),
         QDateTime(QDate(2026, 12, 19), QTime(16, 45, 14, 123)), true, longo, todos},
        {2, QStringLiteral("  espaços antes e depois  "), -32768, -2147483648LL, -1234567.891, -0.0001, -99999999.9999,
         QDate(1, 1, 1), QTime(0, 0), QDateTime(QDate(1900, 1, 1), QTime(0, 0)), false, QStringLiteral("x"),
         QByteArray("\0\1\2", 3)},
        {3, QStringLiteral("0123456789"), 32767, 2147483647LL, maior, 99999999999.9999, 12.5, QDate(9999, 12, 31),
         QTime(12, 0, 0, 1), QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0, 10)), true, QString::fromUtf8("€ ü ñ"),
         QByteArray("\\x00'\"", 6)},
        {4, QStringLiteral("1.5e3"), 7, 1000000, menor, 1e-4 * 3, 100, QDate(2026, 1, 2), QTime(1, 2, 3),
         QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), false, QStringLiteral("0"), QByteArray("a")},
        {5, QString(), 0, 0, 0, 0, 0, QDate(), QTime(), QDateTime(), false, QString(), QByteArray()}, // every field empty
        {6, QStringLiteral("-0"), -1, -1, -0.5, 0.3, 1e-4, QDate(1899, 12, 30), QTime(0, 0, 0, 1),
         QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1)), true, QStringLiteral("''"), QByteArray(1000, '\xff')},
    };
}

double quatroCasas(double d) { return std::round(d * 10000.0) / 10000.0; }

void grava(DataSet& t, const Linha& l)
{
    t["Codigo"].SetAsInteger(l.codigo);
    if (l.codigo == 5) // left empty: every field null
        return;
    t["Texto"].SetAsString(l.texto);
    t["Pequeno"].SetAsInteger(l.pequeno);
    t["Inteiro"].SetAsInteger(l.inteiro);
    t["Real"].SetAsFloat(l.real);
    t["Moeda"].SetAsFloat(l.moeda);
    t["Decimal"].SetAsFloat(l.decimal);
    t["Dia"].SetAsDate(l.dia);
    t["Hora"].SetAsTime(l.hora);
    t["Momento"].SetAsDateTime(l.momento);
    t["Sim"].SetAsBoolean(l.sim);
    t["Nota"].SetAsString(l.nota);
    t["Bytes"].SetAsBytes(l.bytes);
}

// The row the cursor stands on against what was written.
void confere(DataSet& t, const Linha& l)
{
    SCOPED_TRACE("linha " + std::to_string(l.codigo));
    EXPECT_EQ(t["Codigo"].AsInteger(), l.codigo);
    EXPECT_EQ(t["Texto"].AsString(), l.texto);
    EXPECT_EQ(t["Texto"].IsNull(), l.texto.isEmpty());
    EXPECT_EQ(t["Nota"].AsString(), l.nota);
    const bool vazia = l.codigo == 5;
    for (const char* c : {"Pequeno", "Inteiro", "Real", "Moeda", "Decimal", "Dia", "Hora", "Momento", "Sim", "Bytes"})
        EXPECT_EQ(t[c].IsNull(), vazia) << c;
    EXPECT_EQ(t["Pequeno"].AsInteger(), l.pequeno);
    EXPECT_EQ(t["Inteiro"].AsInteger(), l.inteiro);
    EXPECT_EQ(t["Inteiro"].AsString(), vazia ? QString() : QString::number(l.inteiro));
    EXPECT_EQ(t["Inteiro"].Value(), vazia ? QVariant() : QVariant(l.inteiro));
    EXPECT_GT(t["Contador"].AsInteger(), 0);
    // Exactly, bit for bit: the engine's text of a double is the shortest
    // that reads back the same, and a fixed-point value keeps four decimals.
    EXPECT_EQ(t["Real"].AsFloat(), l.real);
    EXPECT_EQ(t["Real"].Value().toDouble(), l.real);
    EXPECT_EQ(t["Moeda"].AsFloat(), quatroCasas(l.moeda));
    EXPECT_EQ(t["Moeda"].Value().toDouble(), quatroCasas(l.moeda));
    EXPECT_EQ(t["Moeda"].AsCurrency(), quatroCasas(l.moeda));
    EXPECT_EQ(t["Decimal"].AsFloat(), quatroCasas(l.decimal));
    EXPECT_EQ(t["Moeda"].AsInteger(), vazia ? 0 : qint64(std::nearbyint(quatroCasas(l.moeda))));
    EXPECT_EQ(t["Dia"].AsDate(), l.dia);
    EXPECT_EQ(t["Hora"].AsTime(), l.hora);
    EXPECT_EQ(t["Momento"].AsDateTime(), l.momento);
    EXPECT_EQ(t["Sim"].AsBoolean(), l.sim);
    EXPECT_EQ(t["Bytes"].AsBytes(), l.bytes);
}

TEST_P(ValoresLidos, CadaTipoVoltaComoFoiGravadoPorCadaCaminho)
{
    const auto casos = linhas();
    {
        Table t("TodosTipos");
        t.Open();
        for (const Linha& l : casos) {
            t.Append();
            grava(t, l);
            t.Post();
        }
    }
    // A page read by a walk, and by a seek on each key.
    Table t("TodosTipos");
    t.Open();
    for (const Linha& l : casos) {
        ASSERT_FALSE(t.Eof());
        confere(t, l);
        t.Next();
    }
    EXPECT_TRUE(t.Eof());
    for (auto it = casos.rbegin(); it != casos.rend(); ++it) {
        ASSERT_TRUE(t.FindKey({it->codigo}));
        confere(t, *it);
    }
    // A query's rows, the columns' kinds told by the engine.
    Query q;
    q.SetSQL(QStringLiteral("SELECT * FROM TodosTipos WHERE Codigo > :DE ORDER BY Codigo"));
    q.ParamByName(QStringLiteral("DE"), 0);
    q.Open();
    for (const Linha& l : casos) {
        ASSERT_FALSE(q.Eof());
        confere(q, l);
        q.Next();
    }
    // One value at a time.
    Banco& b = banco();
    for (const Linha& l : casos) {
        SCOPED_TRACE("escalar " + std::to_string(l.codigo));
        const QVariant real = b.escalar(QStringLiteral("SELECT Real FROM TodosTipos WHERE Codigo = ?"), {l.codigo});
        EXPECT_EQ(real.isNull(), l.codigo == 5);
        EXPECT_EQ(real.toDouble(), l.real);
        EXPECT_EQ(b.escalar(QStringLiteral("SELECT Inteiro FROM TodosTipos WHERE Codigo = ?"), {l.codigo}).toLongLong(),
                  l.inteiro);
        EXPECT_EQ(b.escalar(QStringLiteral("SELECT Texto FROM TodosTipos WHERE Codigo = ?"), {l.codigo}).toString(),
                  l.texto);
    }
}

KRAV_NOS_DOIS_MOTORES(ValoresLidos);

// The engines' number texts read bit for bit as strtod and strtoll read
// them, the short path's edges and the texts it leaves to them alike.
TEST(NumeroDoMotor, LeComoABibliotecaDoC)
{
    const char* const textos[] = {"0", "-0", "5.", ".5", "-.5", "0.0001", "-0.0001", "1234.5000", "123456789012345",
                                  "-999999999999999", "1234567890123456", "99999999999.9999", "0.1", "0.30000000000000004",
                                  "1.7976931348623157e+308", "2.2250738585072014e-308", "1e5", "1E-3", " 1", "+1", "1 ",
                                  "-", "", ".", "NaN", "Infinity", "-Infinity", "12a", "0x10", "00000000000000000001.5",
                                  "922337203685477580", "9223372036854775807", "-9223372036854775808",
                                  "99999999999999999999"};
    auto mesmosBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); };
    for (const char* t : textos) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(mesmosBits(realDoMotor(t), std::strtod(t, nullptr)));
        EXPECT_EQ(inteiroDoMotor(t), std::strtoll(t, nullptr, 10));
    }
    // Money and quantities as a numeric column writes them, and doubles.
    std::mt19937_64 g(49);
    char t[64];
    for (int i = 0; i < 200000; ++i) {
        const qint64 inteiro = qint64(g() % 1000000000000000ULL) * (g() % 2 ? 1 : -1);
        const int casas = int(g() % 8);
        std::snprintf(t, sizeof t, "%lld", static_cast<long long>(inteiro));
        std::string s(t);
        if (casas > 0 && s.size() > size_t(casas) + 1)
            s.insert(s.size() - size_t(casas), ".");
        ASSERT_TRUE(mesmosBits(realDoMotor(s.c_str()), std::strtod(s.c_str(), nullptr))) << s;
        ASSERT_EQ(inteiroDoMotor(s.c_str()), std::strtoll(s.c_str(), nullptr, 10)) << s;
        std::snprintf(t, sizeof t, "%.17g", std::ldexp(double(g() >> 11), int(g() % 80) - 60));
        ASSERT_TRUE(mesmosBits(realDoMotor(t), std::strtod(t, nullptr))) << t;
    }
}

// The application takes its locale from the environment: a decimal
// comma there changes nothing of what an engine's text reads as (a
// double's 16 or 17 digits are past the short path).
TEST(NumeroDoMotor, LeOPontoDecimalSejaQualForOLocale)
{
    const char* const textos[] = {"7305.469999999999", "-1241.9199999999998", "0.30000000000000004", "1e-05",
                                  "1.7976931348623157e+308"};
    std::vector<double> esperados;
    for (const char* t : textos)
        esperados.push_back(std::strtod(t, nullptr));
    const teste::LocaleComVirgula virgula;
    if (virgula.nome.empty())
        GTEST_SKIP() << "nenhum locale com vírgula decimal instalado";
    for (size_t i = 0; i < std::size(textos); ++i)
        EXPECT_EQ(realDoMotor(textos[i]), esperados[i]) << textos[i] << " em " << virgula.nome;
}

} // namespace

TEST(PaginaLida, TextoDaCelulaComparadoSemFazerOValor)
{
    // Equal only for a non-empty ASCII text cell holding exactly the text;
    // anything else (a letter, a case, the length, an accent, an empty or
    // null cell, a number) is not, and the caller makes the value.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT 'CLIENTE 1', 'CLIENTÉ 1', '', NULL, 12", -1, &st, nullptr), SQLITE_OK);
    PaginaBruta p(5);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    p.adicionaSqlite(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    const struct {
        int coluna;
        const char* texto;
        bool igual;
    } casos[] = {
        {0, "CLIENTE 1", true},  {0, "CLIENTE 7", false}, {0, "cliente 1", false}, {0, "CLIENTE 10", false},
        {0, "CLIENTE ", false},  {0, "", false},          {1, "CLIENTÉ 1", false}, {1, "CLIENTE 1", false},
        {2, "", false},          {3, "", false},          {4, "12", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(p.mesmoTextoAscii(0, c.coluna, QString::fromUtf8(c.texto)), c.igual) << c.coluna << " " << c.texto;
}
namespace {

TEST_P(ValoresLidos, TextosDeCadaTamanhoLidosDaPaginaComoOUtf8)
{
    // Every length up to past two sixteen-byte pieces, plain ASCII and with
    // an accented letter, a DEL or a byte of a three-byte character at each
    // place, a null and an empty text: the page's text of each cell is
    // what the UTF-8 decoder makes of its bytes, written into one reused
    // text and into a fresh one, and a copy taken before keeps its text.
    std::vector<QByteArray> textos;
    for (int n = 0; n <= 40; ++n) {
        QByteArray a;
        for (int i = 0; i < n; ++i)
            a += char('A' + (i * 7 + n) % 26);
        textos.push_back(a);
        for (int k = 0; k < n; ++k)
            for (const char* outro : {"\xC3\x89", "\x7F", "\xE2\x82\xAC"}) {
                QByteArray b = a;
                b.replace(k, 1, outro);
                textos.push_back(b);
            }
    }
    const size_t nulo = textos.size(); // the row read as a null
    std::unique_ptr<PaginaBruta> pagina;
    if (banco().sqlite()) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?", -1, &st, nullptr), SQLITE_OK);
        pagina = std::make_unique<PaginaBruta>(1, int(textos.size()) + 1);
        for (size_t i = 0; i <= textos.size(); ++i) {
            if (i == nulo)
                sqlite3_bind_null(st, 1);
            else
                sqlite3_bind_text(st, 1, textos[i].constData(), int(textos[i].size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            pagina->adicionaSqlite(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    } else {
        QByteArray lista = "{";
        for (const QByteArray& t : textos)
            lista += '"' + t + "\",";
        lista += "NULL}";
        PGresult* r = executaPg(banco(), QStringLiteral("SELECT t FROM unnest(CAST(? AS text[])) WITH ORDINALITY AS u(t, n) ORDER BY n"),
                                {QString::fromUtf8(lista)});
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
        ASSERT_EQ(PQntuples(r), int(textos.size()) + 1);
        pagina = std::make_unique<PaginaBruta>(1);
        pagina->adotaPg(r);
    }
    QString reusado = QStringLiteral("um texto qualquer");
    for (size_t i = 0; i <= textos.size(); ++i) {
        const QString esperado = i == nulo ? QString() : QString::fromUtf8(textos[i]);
        const QString antes = reusado;
        pagina->textoEm(int(i), 0, reusado);
        EXPECT_EQ(reusado, esperado) << i << " " << textos[std::min(i, nulo - 1)].toHex().constData();
        EXPECT_EQ(reusado.isEmpty(), esperado.isEmpty());
        QString novo;
        pagina->textoEm(int(i), 0, novo);
        EXPECT_EQ(novo, esperado) << i;
        EXPECT_EQ(pagina->textoEm(int(i), 0), esperado) << i;
        if (i > 0)
            EXPECT_EQ(antes, i - 1 == nulo ? QString() : QString::fromUtf8(textos[i - 1])) << "a copy changed " << i;
    }
}

TEST_P(ValoresLidos, NumeroPostoPorSetAsFloatEOMesmoQueOValorDoSetValue)
{
    // The number setters put a double in place of SetValue's QVariant: each
    // kind of field, data or calculated, holds what SetValue gives it, and
    // a value that is no number, or a cursor not being edited, is refused
    // alike.
    Table t("TodosTipos");
    t.AdicionaCalculado("Calc", TipoCampo::Currency);
    QVariant calculado;
    double aCalcular = 0;
    t.OnCalcFields = [&](DataSet& d) { d["Calc"].SetAsCurrency(aCalcular); };
    t.Open();
    const double valores[] = {0, 1.23456789, -0.00005, 0.00015, 2.5, 1e15, 0.1 + 0.2, -7.99995};
    for (const char* campo : {"Real", "Moeda", "Decimal", "Inteiro", "Texto"})
        for (const double v : valores) {
            t.Append();
            // The value held, or the refusal's text.
            auto poe = [&](const std::function<void(Field&)>& f) {
                t[campo].Clear();
                try {
                    f(t[campo]);
                } catch (const ErroBanco& e) {
                    return QVariant(QString::fromUtf8(e.what()));
                }
                return t[campo].Value();
            };
            const QVariant esperado = poe([&](Field& f) { f.SetValue(QVariant(v)); });
            EXPECT_EQ(poe([&](Field& f) { f.SetAsFloat(v); }), esperado) << campo << " " << v;
            EXPECT_EQ(poe([&](Field& f) { f.SetAsCurrency(v); }), esperado) << campo << " " << v;
            t.Cancel();
        }
    t.Append();
    t["Codigo"].SetAsInteger(1);
    for (const double v : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_THROW(t["Moeda"].SetAsCurrency(v), ErroBanco);
        EXPECT_THROW(t["Real"].SetAsFloat(v), ErroBanco);
    }
    t.Post();
    EXPECT_THROW(t["Moeda"].SetAsCurrency(1), ErroBanco) << "not being edited";
    EXPECT_THROW(t["Calc"].SetAsCurrency(1), ErroBanco) << "not being calculated";
    for (const double v : valores) {
        aCalcular = v;
        t.Refresh();
        Table q("TodosTipos");
        q.AdicionaCalculado("Calc", TipoCampo::Currency);
        q.OnCalcFields = [&](DataSet& d) { d["Calc"].SetValue(QVariant(aCalcular)); };
        q.Open();
        EXPECT_EQ(t["Calc"].Value(), q["Calc"].Value()) << v;
    }
}

} // namespace
