#include "auxiliar/tabelas_teste.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/motor_direto.h"
#include "data/resultado.h"
#include "support/ambiente_teste.h"

#include <QDate>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>
#include <algorithm>
#include <thread>

using namespace krav;
using krav::teste::TesteMotores;

namespace {

// Statements run on the engines' own interfaces, read as Resultado and, by
// code written for Qt's driver, as QSqlQuery.
class Comandos : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        teste::defineTabelasTeste();
        banco().garanteTabela("Cliente");
        for (int i = 1; i <= 3; ++i)
            roda(banco(), "INSERT INTO Cliente (Filial, Codigo, Nome, Cidade, Limite, Cadastro) VALUES (?, ?, ?, ?, ?, ?)",
                         {1, i, QString("Cliente %1").arg(i), i == 2 ? QVariant() : QVariant("Cidade"), i * 1.5,
                          QDate(2024, 1, i)});
    }
};

TEST_P(Comandos, LinhasPorNumeroENomeNulosEAfetadas)
{
    Resultado r = roda(banco(), "SELECT Codigo, Nome, Cidade, Limite, Cadastro FROM Cliente WHERE Filial = ? ORDER BY Codigo", {1});
    ASSERT_TRUE(r.leitura());
    EXPECT_EQ(r.colunas(), 5);
    EXPECT_EQ(r.coluna("nome"), 1) << "names are found whatever their case";
    EXPECT_EQ(r.coluna("Falta"), -1);
    QList<qint64> codigos;
    while (r.proxima()) {
        const qint64 c = r.valor(0).toLongLong();
        codigos << c;
        EXPECT_EQ(r.valor("NOME").toString(), QString("Cliente %1").arg(c));
        EXPECT_EQ(r.nulo(2), c == 2);
        EXPECT_DOUBLE_EQ(r.valor(3).toDouble(), c * 1.5);
        EXPECT_EQ(Banco::doMotor(r.valor(4), TipoCampo::Date).toDate(), QDate(2024, 1, int(c)));
    }
    EXPECT_EQ(codigos, (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(r.proxima()) << "the end stays the end";

    Resultado u = roda(banco(), "UPDATE Cliente SET Saldo = ? WHERE Codigo >= ?", {10, 2});
    EXPECT_FALSE(u.leitura());
    EXPECT_EQ(u.afetadas(), 2);
    EXPECT_FALSE(u.proxima());
}

TEST_P(Comandos, QSqlQueryDeCodigoEscritoParaOQt)
{
    QSqlQuery q = banco().executa("SELECT Codigo, Nome FROM Cliente WHERE Codigo > ? ORDER BY Codigo", {1});
    EXPECT_EQ(q.record().count(), 2);
    QStringList nomes;
    while (q.next())
        nomes << q.value("Nome").toString() + "/" + q.value(0).toString();
    EXPECT_EQ(nomes, (QStringList{"Cliente 2/2", "Cliente 3/3"}));
    q.finish();

    EXPECT_EQ(banco().executaPreparada("DELETE FROM Cliente WHERE Codigo = ?", {3}).numRowsAffected(), 1);
    EXPECT_EQ(banco().executaPreparada("DELETE FROM Cliente WHERE Codigo = ?", {3}).numRowsAffected(), 0);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Cliente").toInt(), 2);
}

TEST_P(Comandos, PreparadaDeNovoEnquantoAPrimeiraAindaLe)
{
    const QString sql = "SELECT Codigo FROM Cliente WHERE Filial = ? ORDER BY Codigo";
    Resultado fora = rodaPreparada(banco(), sql, {1});
    ASSERT_TRUE(fora.proxima());
    EXPECT_EQ(fora.valor(0).toInt(), 1);
    {
        // The same text run again in the middle of the first read (a
        // routine calling itself) reads on its own, leaving the first as it was.
        Resultado dentro = rodaPreparada(banco(), sql, {1});
        int n = 0;
        while (dentro.proxima())
            ++n;
        EXPECT_EQ(n, 3);
    }
    QList<int> resto;
    while (fora.proxima())
        resto << fora.valor(0).toInt();
    EXPECT_EQ(resto, (QList<int>{2, 3}));
    // Kept and run again once both are done.
    Resultado depois = rodaPreparada(banco(), sql, {2});
    EXPECT_FALSE(depois.proxima());
}

// A kept statement's columns keep their names run after run, also once the
// connection forgot its kept statements while one of them was being read
// (the one being read is handed back at its end, then kept again).
TEST_P(Comandos, PreparadaGuardadaComOsSeusNomesDepoisDeEsquecida)
{
    const QString sql = "SELECT Codigo, Nome FROM Cliente WHERE Filial = ? AND Codigo >= ? ORDER BY Codigo";
    auto le = [&](int desde) {
        Resultado r = rodaPreparada(banco(), sql, {1, desde});
        EXPECT_EQ(r.colunas(), 2);
        EXPECT_EQ(r.coluna("nome"), 1);
        QStringList nomes;
        while (r.proxima())
            nomes << r.valor("Nome").toString();
        return nomes;
    };
    for (int volta = 0; volta < 3; ++volta)
        EXPECT_EQ(le(2), (QStringList{"Cliente 2", "Cliente 3"})) << volta;
    {
        Resultado lendo = rodaPreparada(banco(), sql, {1, 1});
        ASSERT_TRUE(lendo.proxima());
        if (banco().sqlite())
            esqueceRepetidasSqlite(banco(), false);
        EXPECT_EQ(le(3), QStringList{"Cliente 3"});
        QStringList resto;
        while (lendo.proxima())
            resto << lendo.valor("Nome").toString();
        EXPECT_EQ(resto, (QStringList{"Cliente 2", "Cliente 3"}));
    }
    for (int volta = 0; volta < 2; ++volta)
        EXPECT_EQ(le(1), (QStringList{"Cliente 1", "Cliente 2", "Cliente 3"})) << volta;
}

// The same text read again after its table changed gives the columns as
// they now are, though the names were kept from the runs before.
TEST_P(Comandos, NomesGuardadosSeguemATabelaMudada)
{
    roda(banco(), "CREATE TABLE nomes_mudam (a INTEGER, b INTEGER)");
    roda(banco(), "INSERT INTO nomes_mudam (a, b) VALUES (1, 2)");
    const QString sql = QString("SELECT * FROM nomes_mudam WHERE a = ?");
    auto nomes = [&] {
        Resultado r = rodaPreparada(banco(), sql, {1});
        QStringList n;
        for (int i = 0; i < r.colunas(); ++i)
            n << r.nomeColuna(i).toLower();
        EXPECT_TRUE(r.proxima());
        return n;
    };
    for (int volta = 0; volta < 2; ++volta)
        EXPECT_EQ(nomes(), (QStringList{"a", "b"})) << volta;
    roda(banco(), "ALTER TABLE nomes_mudam RENAME COLUMN b TO c");
    EXPECT_EQ(nomes(), (QStringList{"a", "c"})) << "a name renamed, the count the same";
    roda(banco(), "ALTER TABLE nomes_mudam ADD COLUMN d INTEGER");
    EXPECT_EQ(nomes(), (QStringList{"a", "c", "d"}));
}

// Kept statements are found by the text's address: two equal texts at
// different addresses run the same statement, and a text changed in place
// after its run, at the same length, runs as it now reads.
TEST_P(Comandos, TextosGuardadosPeloEnderecoSeguemOTexto)
{
    const auto primeira = [&](const QString& sql) {
        Resultado r = rodaPreparada(banco(), sql, {2});
        EXPECT_TRUE(r.proxima()) << sql.toStdString();
        return r.valor(0).toString();
    };
    const QString um = QString("SELECT Nome FROM Cliente WHERE Codigo = ?");
    const QString outro = QString("SELECT Nome FROM Cliente WHERE Codigo = ?");
    ASSERT_NE(um.constData(), outro.constData());
    for (int volta = 0; volta < 2; ++volta) {
        EXPECT_EQ(primeira(um), "Cliente 2") << volta;
        EXPECT_EQ(primeira(outro), "Cliente 2") << volta;
    }
    QString mudado = QString("SELECT Nome FROM Cliente WHERE Codigo = ?");
    EXPECT_EQ(primeira(mudado), "Cliente 2");
    mudado.replace(7, 4, QString("'xy'"));
    EXPECT_EQ(primeira(mudado), "xy");
    EXPECT_EQ(primeira(um), "Cliente 2");
    if (banco().sqlite()) {
        QString texto = QString("SELECT 1 AS a");
        sqlite3_stmt* antes = banco().preparaSqlite(texto);
        EXPECT_EQ(banco().preparaSqlite(QString("SELECT 1 AS a")), antes) << "an equal text at another address";
        texto[12] = QChar(u'b');
        sqlite3_stmt* depois = banco().preparaSqlite(texto);
        EXPECT_NE(depois, antes);
        EXPECT_STREQ(sqlite3_sql(depois), "SELECT 1 AS b");
    }
}

TEST_P(Comandos, FalhasViramErrosDoBanco)
{
    EXPECT_THROW(roda(banco(), "INSERT INTO Cliente (Filial, Codigo) VALUES (?, ?)", {1, 2}), ErroChaveDuplicada);
    EXPECT_THROW(banco().executa("SELECT Nada FROM Cliente"), ErroBanco);
    EXPECT_THROW(rodaPreparada(banco(), "INSERT INTO Cliente (Filial, Codigo) VALUES (?, ?)", {1, 1}), ErroChaveDuplicada);
    // A failure caught inside a transaction undoes only itself.
    {
        Transacao t(banco());
        roda(banco(), "INSERT INTO Cliente (Filial, Codigo) VALUES (?, ?)", {1, 7});
        EXPECT_THROW(banco().isolaFalha([&] { roda(banco(), "INSERT INTO Cliente (Filial, Codigo) VALUES (?, ?)", {1, 7}); }),
                     ErroChaveDuplicada);
        t.confirma();
    }
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Cliente").toInt(), 4);
}

// Dates bound as values find the rows their stored text holds.
TEST_P(Comandos, DatasLigadasComoOMotorGuarda)
{
    int achados = 0;
    ConsultaLinhas(banco(), "SELECT Codigo, Cadastro FROM Cliente WHERE Cadastro >= ? AND Cadastro <= ? ORDER BY Codigo",
                   {QDate(2024, 1, 2), QDate(2024, 1, 3)}, [&](const LinhaConsulta& l) {
                       ++achados;
                       EXPECT_EQ(l.data(1), QDate(2024, 1, int(l.inteiro(0))));
                   });
    EXPECT_EQ(achados, 2);
}

// The row reader reads each column as the general result gives it:
// whole numbers, reals (a float column, an expression, a numeric), texts,
// nulls and dates.
TEST_P(Comandos, LinhasLidasComoOResultadoGeral)
{
    const QString sql = "SELECT Codigo, Nome, Cidade, Limite, Cadastro, Limite * 2, Codigo + 0.5, COUNT(*) OVER ()"
                        "  FROM Cliente WHERE Filial = ? ORDER BY Codigo";
    enum Tipo { Inteiro, Real, Texto, Data };
    const Tipo tipos[] = {Inteiro, Texto, Texto, Real, Data, Real, Real, Inteiro};
    Resultado r = roda(banco(), sql, {1});
    int linhas = 0;
    ConsultaLinhas(banco(), sql, {1}, [&](const LinhaConsulta& l) {
        ASSERT_TRUE(r.proxima());
        ++linhas;
        for (int i = 0; i < r.colunas(); ++i) {
            SCOPED_TRACE(testing::Message() << "linha " << linhas << " coluna " << i);
            EXPECT_EQ(l.nulo(i), r.nulo(i));
            EXPECT_EQ(l.valor(i), r.nulo(i) ? QVariant() : r.valor(i));
            switch (tipos[i]) {
            case Inteiro: EXPECT_EQ(l.inteiro(i), r.valor(i).toLongLong()); break;
            case Real: EXPECT_DOUBLE_EQ(l.real(i), r.valor(i).toDouble()); break;
            case Texto: EXPECT_EQ(l.texto(i), r.valor(i).toString()); break;
            case Data: EXPECT_EQ(l.data(i), Banco::doMotor(r.valor(i), TipoCampo::Date).toDate()); break;
            }
        }
        EXPECT_EQ(l.data(4), QDate(2024, 1, linhas));
        EXPECT_EQ(l.texto(2).isEmpty(), linhas == 2);
    });
    EXPECT_EQ(linhas, 3);
}

// Short texts repeated from row to row, then another of the same length, a
// shorter one, an empty one, a null, a long one, accented ones: each row
// reads its own text.
TEST_P(Comandos, TextosCurtosRepetidosLidosLinhaALinha)
{
    const QVariantList textos{"AB", "AB", "AC", "A", "", QVariant(), "AB", "ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTV",
                              QString::fromUtf8("ção"), QString::fromUtf8("çãx"), "AB"};
    for (int i = 0; i < textos.size(); ++i)
        roda(banco(), "INSERT INTO Cliente (Filial, Codigo, Nome) VALUES (2, ?, ?)", {100 + i, textos[i]});
    int linha = 0;
    ConsultaLinhas(banco(), "SELECT Nome FROM Cliente WHERE Filial = 2 ORDER BY Codigo", {}, [&](const LinhaConsulta& l) {
        ASSERT_LT(linha, textos.size());
        SCOPED_TRACE(testing::Message() << "linha " << linha);
        EXPECT_EQ(l.nulo(0), textos[linha].isNull());
        EXPECT_EQ(l.texto(0), textos[linha].toString());
        EXPECT_EQ(l.texto(0), textos[linha].toString());
        ++linha;
    });
    EXPECT_EQ(linha, textos.size());
}

// Rows handed while the engine makes them read every column as the
// statement's own reader does (numbers, reals, short texts repeated from
// row to row, long and accented ones, nulls, dates); what the reader throws comes out of
// the read, which leaves the connection fit for the next one, and a call
// of another shape than asked for fails the read instead of dropping rows.
TEST_P(Comandos, LinhasLidasNoPassoComoAsDoComando)
{
    for (int i = 0; i < 6; ++i)
        roda(banco(), "INSERT INTO Cliente (Filial, Codigo, Nome, Limite, Cadastro) VALUES (1, ?, ?, ?, ?)",
             {10 + i, i % 3 ? QVariant("AB") : QVariant(QString::fromUtf8("ação longa demais para um texto curto")),
              i == 4 ? QVariant() : QVariant(i * 0.25), QDate(2025, 2, 1 + i)});
    const QString colunas = "Codigo, Nome, Cidade, Limite, Cadastro, Limite * 2, Codigo + 0.5";
    const QString resto = "FROM Cliente WHERE Filial = ?";
    const auto le = [](const LinhaConsulta& l) {
        QVariantList v;
        for (int i = 0; i < 7; ++i)
            v << l.nulo(i) << l.valor(i) << l.inteiro(i) << l.real(i) << l.texto(i) << l.texto(i) << l.data(i);
        return v;
    };
    QMap<qint64, QVariantList> esperado, lido;
    ConsultaLinhas(banco(), "SELECT " + colunas + " " + resto, {1},
                   [&](const LinhaConsulta& l) { esperado.insert(l.inteiro(0), le(l)); });
    ConsultaLinhasNoPasso(banco(), colunas, 7, resto, {1}, [&](const LinhaConsulta& l) {
        EXPECT_FALSE(lido.contains(l.inteiro(0))) << "each row once";
        lido.insert(l.inteiro(0), le(l));
    });
    EXPECT_EQ(esperado.size(), 9);
    EXPECT_EQ(lido.keys(), esperado.keys());
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
        for (qsizetype k = 0; k < it->size(); ++k) {
            SCOPED_TRACE(testing::Message() << "Codigo " << it.key() << " leitura " << k);
            EXPECT_EQ(lido.value(it.key()).value(k), it->at(k));
        }

    int vistas = 0;
    EXPECT_THROW(ConsultaLinhasNoPasso(banco(), colunas, 7, resto, {1},
                                       [&](const LinhaConsulta&) {
                                           if (++vistas == 2)
                                               throw std::runtime_error("parou");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(vistas, 2) << "the read stops at the throw";
    if (banco().sqlite())
        EXPECT_THROW(ConsultaLinhasNoPasso(banco(), colunas, 6, resto, {1}, [](const LinhaConsulta&) {}), ErroBanco);
    int depois = 0;
    ConsultaLinhasNoPasso(banco(), colunas, 7, resto, {1}, [&](const LinhaConsulta&) { ++depois; });
    EXPECT_EQ(depois, 9);
    EXPECT_EQ(roda(banco(), "UPDATE Cliente SET Saldo = 1 WHERE Filial = ?", {1}).afetadas(), 9);
}

// Each read has a hand-off of its own for its rows: a read in steps and a
// cursor's pages started from inside another read's reader (on a
// connection of their own), and the same reads on another thread while the
// outer one runs, each get exactly their own rows, and the outer read goes
// on with its own after them.
TEST_P(Comandos, LeiturasUmasDentroDasOutrasEEmOutraThreadRecebemCadaUmaAsSuas)
{
    {
        Transacao t(banco());
        for (int i = 0; i < 300; ++i)
            roda(banco(), "INSERT INTO Cliente (Filial, Codigo, Nome) VALUES (2, ?, ?)", {100 + i, QString("N%1").arg(i)});
        t.confirma();
    }
    const auto codigos = [](Banco& b, int filial) {
        QList<qint64> r;
        ConsultaLinhasNoPasso(b, "Codigo, Nome", 2, "FROM Cliente WHERE Filial = ?", {filial},
                              [&](const LinhaConsulta& l) {
                                  // each code with its own row's name
                                  const qint64 c = l.inteiro(0);
                                  const QString nome = filial == 1 ? QString("Cliente %1").arg(c) : QString("N%1").arg(c - 100);
                                  r << (l.texto(1) == nome ? c : -c);
                              });
        std::sort(r.begin(), r.end());
        return r;
    };
    const auto paginas = [](Banco& b, int filial) {
        Table t("Cliente", &b);
        t.DefineFiltro(QString(), {}, {"Filial"}, {filial});
        t.Open();
        QList<qint64> r;
        for (; !t.Eof(); t.Next())
            r << t["Codigo"].AsInteger();
        return r;
    };
    QList<qint64> filial1, filial2;
    for (int i = 1; i <= 3; ++i)
        filial1 << i;
    for (int i = 0; i < 300; ++i)
        filial2 << 100 + i;

    const std::unique_ptr<Banco> outra = amb().outraConexao();
    QList<qint64> externa, dentroPassos, dentroPaginas;
    QList<QList<qint64>> daThread;
    std::thread thread;
    struct Junta {
        std::thread& t;
        ~Junta()
        {
            if (t.joinable())
                t.join();
        }
    } junta{thread};
    ConsultaLinhasNoPasso(banco(), "Codigo", 1, "FROM Cliente WHERE Filial = ?", {2}, [&](const LinhaConsulta& l) {
        externa << l.inteiro(0);
        if (externa.size() == 1)
            thread = std::thread([&] {
                try {
                    const std::unique_ptr<Banco> b = amb().outraConexao();
                    for (int i = 0; i < 3; ++i)
                        daThread << codigos(*b, 2) << paginas(*b, 2);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                }
            });
        if (externa.size() == 2) {
            dentroPassos = codigos(*outra, 1);
            dentroPaginas = paginas(*outra, 2);
        }
    });
    thread.join();
    std::sort(externa.begin(), externa.end());
    EXPECT_EQ(externa, filial2);
    EXPECT_EQ(dentroPassos, filial1);
    EXPECT_EQ(dentroPaginas, filial2);
    ASSERT_EQ(daThread.size(), 6);
    for (const QList<qint64>& lidos : daThread)
        EXPECT_EQ(lidos, filial2);
}

// Each value bound reaches the engine as itself, whatever the statement
// before bound at the same place: a short number after a long one, a null
// after a number, a date after a text (PostgreSQL reads a text value up to
// its end, so what a longer value left behind must never ride along).
TEST_P(Comandos, ValoresLigadosChegamInteirosDepoisDeOutrosMaisLongos)
{
    const QString sql = QStringLiteral("SELECT CAST(? AS VARCHAR(40)), CAST(? AS VARCHAR(40)), CAST(? AS VARCHAR(40))");
    struct Caso {
        QVariantList valores;
        QStringList esperado; // "<nulo>" for a null
    };
    const QString nulo = QStringLiteral("<nulo>");
    const std::vector<Caso> casos = {
        {{qlonglong(-1234567890123456789), 123456789.125, QStringLiteral("texto bem comprido")},
         {"-1234567890123456789", "123456789.125", "texto bem comprido"}},
        {{7, 0.5, QStringLiteral("x")}, {"7", "0.5", "x"}},
        {{qlonglong(123456789012345), -98765.4321, QDate(2024, 2, 29)}, {"123456789012345", "-98765.4321", "2024-02-29"}},
        {{QVariant(QMetaType(QMetaType::Int)), 3.25, 3}, {nulo, "3.25", "3"}},
        {{qlonglong(9), 12.5, QString::fromUtf8("ção")}, {"9", "12.5", QString::fromUtf8("ção")}},
    };
    for (size_t k = 0; k < casos.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "caso " << k);
        // Twice: prepared at the first run, taken again at the second.
        for (int vez = 0; vez < 2; ++vez) {
            Resultado r = rodaPreparada(banco(), sql, casos[k].valores);
            ASSERT_TRUE(r.proxima());
            for (int c = 0; c < 3; ++c) {
                const QString& e = casos[k].esperado[c];
                if (e == nulo)
                    EXPECT_TRUE(r.nulo(c)) << c;
                else
                    EXPECT_EQ(r.valor(c).toString(), e) << c;
            }
        }
    }
}

// Short texts and dates of a write are bound in a room of the run's own
// rather than copied by the engine: every value arrives as given, those
// that no longer fit in the room too, at each run of a kept statement and
// through each way of running one.
TEST_P(Comandos, TextosDeUmaEscritaChegamInteirosAlemDoQueCabe)
{
    banco().garanteTabela("Diario");
    constexpr int kLinhas = 40; // 40 texts of 50 and 40 dates: more than the room holds
    QString sql = QStringLiteral("INSERT INTO Diario (Texto, Dia) VALUES ");
    for (int l = 0; l < kLinhas; ++l)
        sql += l ? QStringLiteral(", (?, ?)") : QStringLiteral("(?, ?)");
    const auto valores = [&](QChar letra, int rodada) {
        QVariantList v;
        for (int l = 0; l < kLinhas; ++l)
            v << QString(50, letra).replace(0, 3, QString::number(100 + l)) << QDate(2024, 1 + rodada, 1 + l % 28);
        return v;
    };
    const auto esperado = [&](QChar letra, int rodada) {
        QStringList r;
        const QVariantList v = valores(letra, rodada);
        for (int l = 0; l < kLinhas; ++l)
            r << v[2 * l].toString() + QLatin1Char('|') + v[2 * l + 1].toDate().toString(Qt::ISODate);
        return r;
    };
    const auto lidos = [&](QChar letra) {
        QStringList r;
        Resultado q = roda(banco(), "SELECT Texto, Dia FROM Diario WHERE Texto LIKE ? ORDER BY Texto", {QString("___") + letra + "%"});
        while (q.proxima())
            r << q.valor(0).toString() + QLatin1Char('|') + Banco::doMotor(q.valor(1), TipoCampo::Date).toDate().toString(Qt::ISODate);
        return r;
    };
    executaDireto(banco(), sql, valores('a', 0));
    executaDireto(banco(), sql, valores('b', 1)); // the kept statement again
    EXPECT_EQ(rodaPreparada(banco(), sql, valores('c', 2)).afetadas(), kLinhas);
    EXPECT_EQ(lidos('a'), esperado('a', 0));
    EXPECT_EQ(lidos('b'), esperado('b', 1));
    EXPECT_EQ(lidos('c'), esperado('c', 2));

    // A kept update run again with other texts writes those.
    const QString troca = QStringLiteral("UPDATE Diario SET Texto = ? WHERE Texto = ?");
    for (const char* par : {"ab", "bc"}) {
        const QString de = valores(QChar(par[0]), 0)[0].toString(), para = QString(de).replace(QChar(par[0]), QChar(par[1]));
        EXPECT_EQ(rodaPreparada(banco(), troca, {para + "x", de}).afetadas(), 1) << par;
    }
    Resultado n = roda(banco(), "SELECT COUNT(*) FROM Diario WHERE Texto LIKE '%x'");
    ASSERT_TRUE(n.proxima());
    EXPECT_EQ(n.valor(0).toInt(), 2);
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Comandos);
