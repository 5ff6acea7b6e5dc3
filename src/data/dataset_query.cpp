// Query: any statement, its column types from the statement itself, rows
// kept so the cursor can go back.
#include "data/dataset.h"
#include "data/dataset_interno.h"
#include "data/consulta_so_avanca.h"

#include "data/sessao.h"

#include "core/formato.h"
#include "data/busca_texto.h"
#include "data/motor_direto.h"
#include "data/pagina_bruta.h"
#include "data/textos_por_endereco.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <cmath>


namespace krav {

using namespace cursores;

// ===================================================================== Query

QString traduzParametros(const QString& sql, QStringList& nomes)
{
    nomes.clear();
    QString r;
    r.reserve(sql.size());
    QChar aspas;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!aspas.isNull()) {
            r += c;
            if (c == aspas)
                aspas = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            aspas = c;
            r += c;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size()) {
            const QChar n = sql[i + 1];
            const bool anterior = i > 0 && sql[i - 1] == QLatin1Char(':');
            if (n == QLatin1Char(':') || anterior) {
                r += c;
                continue;
            }
            if (n.isLetter() || n == QLatin1Char('_')) {
                int j = i + 1;
                while (j < sql.size()
                       && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')
                           || (sql[j] == QLatin1Char('-') && j + 1 < sql.size() && sql[j + 1].isLetterOrNumber())))
                    ++j;
                nomes << sql.mid(i + 1, j - i - 1);
                r += QLatin1Char('?');
                i = j - 1;
                continue;
            }
        }
        r += c;
    }
    return r;
}

namespace {

// The type and size are kept, not the catalogue's field: a table declared
// again replaces its layout, and the old one is freed.
struct ColunaDeclarada {
    bool conhecida = false;
    TipoCampo tipo = TipoCampo::String;
    int tamanho = 0;
    void de(const DefCampo* c)
    {
        if (!c)
            return;
        conhecida = true;
        tipo = c->tipo;
        tamanho = c->tamanho;
    }
};

// The read of an open Query. SQLite: the statement is the Query's own,
// stepped as rows are asked for and kept between opens of the same text;
// its first row is stepped on open (`pendente`). PostgreSQL: the whole
// result in one page (`tudo`), handed out as asked. Rows carry their
// number in the hidden slot, so the cursor can go back over those kept.
struct LeituraQuery {
    sqlite3_stmt* st = nullptr;
    Banco* banco = nullptr;
    quint64 serie = 0;
    quint64 geracao = 0;
    bool pendente = false;
    std::shared_ptr<PaginaBruta> tudo;
    int entregues = 0;
    QStringList nomes; // the columns the fields were made for
    // PostgreSQL, forward only: a cursor of the server's, fetched a page at
    // a time into `tudo`; its name is the Query's own, kept between opens.
    QByteArray cursor;
    bool cursorAberto = false;
    bool cursorAcabou = false;
    // Forward only (defineSoAvanca): kept when the text changes.
    bool soAvanca = false;
    bool inicioGuardado = true; // the Query's rows hold every row read, from the first
    qint64 lidas = 0;           // rows read from the engine since the open
    // The result's columns as an open found them, and the catalogue field
    // behind each: kept while the statement stays as prepared (SQLite) or
    // the columns come back with the same names.
    struct Colunas {
        bool prontas = false;
        bool sqlite = false;
        quint64 serie = 0; // SQLite: the statement they were read from,
        int refeito = -1;  // and its re-preparations by then
        QStringList nomes;
        std::vector<int> declarado; // SQLite: the type its declaration gives, -1 for an expression
        std::vector<ColunaDeclarada> declaradas;
    } colunas;

    void solta()
    {
        if (st)
            soltaSqlitePropria(st, serie);
        st = nullptr;
        banco = nullptr;
        pendente = false;
    }
};

std::mutex g_leiturasM;
std::unordered_map<const Query*, LeituraQuery> g_leituras;

LeituraQuery& leituraDe(const Query* q)
{
    std::lock_guard trava(g_leiturasM);
    return g_leituras[q];
}

void esqueceLeitura(const Query* q, bool mantemModo = false)
{
    std::lock_guard trava(g_leiturasM);
    auto it = g_leituras.find(q);
    if (it == g_leituras.end())
        return;
    const bool soAvanca = it->second.soAvanca;
    it->second.solta();
    g_leituras.erase(it);
    if (mantemModo && soAvanca)
        g_leituras[q].soAvanca = true;
}

// `chaves`: the parameters' names lower-cased, as the values are kept.
QVariantList valoresParametros(const QStringList& chaves, const QHash<QString, QVariant>& valores)
{
    QVariantList r;
    r.reserve(chaves.size());
    for (const auto& n : chaves)
        r << valores.value(n);
    return r;
}

QString textoErro(const Query& q, const char* texto)
{
    return QStringLiteral("%1: %2").arg(q.Name.isEmpty() ? QStringLiteral("Consulta") : q.Name, QString::fromUtf8(texto));
}

// Only a plain read can be a server cursor.
bool leituraSimples(const QString& sql)
{
    static const QRegularExpression inicio(QStringLiteral("^\\s*\\(*\\s*(SELECT|WITH|VALUES)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return inicio.match(sql).hasMatch();
}

// The next `n` rows of the cursor into `l.tudo`, numbered from `base`.
void buscaCursor(Banco& b, LeituraQuery& l, int n, qint64 base, int colunas,
                 const std::function<void(const pg_result*)>& colunasDe = {})
{
    pg_result* r = executaPg(b, QStringLiteral("FETCH FORWARD %1 FROM %2").arg(n).arg(QString::fromLatin1(l.cursor)), {});
    if (!r)
        throw ErroBanco(QStringLiteral("A leitura do cursor %1 foi interrompida").arg(QString::fromLatin1(l.cursor)));
    try {
        const int total = PQntuples(r);
        if (colunasDe)
            colunasDe(r);
        if (colunas < 0)
            colunas = PQnfields(r);
        l.tudo = std::make_shared<PaginaBruta>(colunas + 1, total, 1);
        for (int i = 0; i < total; ++i) {
            l.tudo->adicionaPg(r, i);
            l.tudo->adicionaNumero(base + i);
        }
        l.entregues = 0;
        l.cursorAcabou = total < n;
    } catch (...) {
        PQclear(r);
        throw;
    }
    PQclear(r);
}

// Closes the cursor when it is still there: inside a transaction a CLOSE of
// a cursor the transaction no longer holds would undo the transaction, so
// it is asked for first.
void fechaCursor(Banco& b, LeituraQuery& l)
{
    if (!l.cursorAberto)
        return;
    l.cursorAberto = false;
    try {
        if (b.emTransacao()) {
            pg_result* r = executaPg(b, QStringLiteral("SELECT 1 FROM pg_cursors WHERE name = ?"),
                                     {QString::fromLatin1(l.cursor)});
            const bool existe = r && PQntuples(r) > 0;
            PQclear(r);
            if (!existe)
                return;
        }
        PQclear(executaPg(b, QStringLiteral("CLOSE ") + QString::fromLatin1(l.cursor), {}));
    } catch (const std::exception&) {
        // The transaction already failed: its cursors went with it.
    }
}

} // namespace

void defineSoAvanca(Query& q, bool s)
{
    LeituraQuery& l = leituraDe(&q);
    if (s == l.soAvanca)
        return;
    if (!s && q.Active() && !l.inicioGuardado)
        throw ErroBanco(textoErro(q, "a leitura já passou da primeira página; só avança até ser aberta de novo"));
    l.soAvanca = s;
}

bool soAvanca(const Query& q)
{
    std::lock_guard trava(g_leiturasM);
    auto it = g_leituras.find(&q);
    return it != g_leituras.end() && it->second.soAvanca;
}

Query::Query(Banco* banco) : DataSet(banco) {}

Query::~Query()
{
    try {
        Close();
    } catch (...) {
    }
    esqueceLeitura(this);
}

void Query::SetSQL(const QString& sql)
{
    if (Active())
        Close();
    if (sql != sql_)
        esqueceLeitura(this, true);
    sql_ = sql;
    // A module declares its queries each time it is made: the same texts,
    // translated once.
    struct Traduzida {
        QString sql;
        QStringList nomes;
        QStringList chaves; // the names folded, as the values are kept
    };
    thread_local QHash<QString, Traduzida> traduzidas;
    // Found by the text's address first: hashing a statement of a thousand
    // characters costs more than the rest of the declaration.
    thread_local TextosPorEndereco<Traduzida> recentes;
    const Traduzida* achada = recentes.acha(sql_);
    if (!achada) {
        if (auto it = traduzidas.constFind(sql_); it != traduzidas.cend()) {
            recentes.lembra(sql_, *it);
            achada = &*it;
        }
    }
    if (achada) {
        sqlMotor_ = achada->sql;
        nomes_ = achada->nomes;
        chavesParametros_ = achada->chaves;
        return;
    }
    sqlMotor_ = traduzParametros(sql_, nomes_);
    chavesParametros_.clear();
    chavesParametros_.reserve(nomes_.size());
    for (const auto& n : nomes_)
        chavesParametros_ << n.toLower();
    // Texts made anew with their values in must not grow this forever.
    if (traduzidas.size() > 512)
        traduzidas.clear();
    traduzidas.insert(textoProprio(sql_), Traduzida{sqlMotor_, nomes_, chavesParametros_});
    recentes.lembra(sql_, Traduzida{sqlMotor_, nomes_, chavesParametros_});
}

void Query::AddSQL(const QString& linha) { SetSQL(sql_.isEmpty() ? linha : sql_ + QLatin1Char('\n') + linha); }

void Query::ParamByName(const QString& nome, const QVariant& valor)
{
    for (qsizetype i = 0; i < nomes_.size(); ++i)
        if (nomes_[i].compare(nome, Qt::CaseInsensitive) == 0) {
            // Spelled as in the text (nearly always): its key is ready.
            valores_.insert(nomes_[i] == nome ? chavesParametros_[i] : nome.toLower(), valor);
            return;
        }
    throw ErroBanco(QStringLiteral("Parâmetro '%1' não encontrado").arg(nome));
}

static TipoCampo tipoQt(const QMetaType& t)
{
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TipoCampo::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return TipoCampo::Float;
    case QMetaType::QDate: return TipoCampo::Date;
    case QMetaType::QTime: return TipoCampo::Time;
    case QMetaType::QDateTime: return TipoCampo::DateTime;
    case QMetaType::Bool: return TipoCampo::Boolean;
    case QMetaType::QByteArray: return TipoCampo::Blob;
    default: return TipoCampo::String;
    }
}

namespace {

// The catalogue field behind each result column, learned from the statement
// itself and kept per text: the column's origin where the engine tells it
// (SQLite), else a field of that name in a table the FROM/JOIN clauses name
// (aliases of aggregates, and PostgreSQL, whose own types are already
// right but say nothing of sizes).
const std::vector<ColunaDeclarada>& colunasDeclaradas(Banco& b, const QString& sql, const QStringList& nomes,
                                                      sqlite3_stmt* st)
{
    static QHash<QString, std::vector<ColunaDeclarada>> cache;
    const QString chave = (b.sqlite() ? QStringLiteral("S|") : QStringLiteral("P|")) + sql;
    auto it = cache.find(chave);
    if (it != cache.end() && int(it->size()) == nomes.size())
        return *it;
    std::vector<const DefTabela*> citadas;
    static const QRegularExpression de(QStringLiteral("\\b(?:FROM|JOIN)\\s+(?:\\w+\\.)?(\\w+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    for (auto m = de.globalMatch(sql); m.hasNext();)
        if (const DefTabela* d = Catalogo::global().procura(m.next().captured(1)))
            citadas.push_back(d);
    std::vector<ColunaDeclarada> r(size_t(nomes.size()));
    for (int i = 0; i < nomes.size(); ++i) {
        const char* tabela = st ? sqlite3_column_table_name(st, i) : nullptr;
        const char* origem = st ? sqlite3_column_origin_name(st, i) : nullptr;
        if (tabela && origem) {
            if (const DefTabela* d = Catalogo::global().procura(QString::fromUtf8(tabela)))
                r[size_t(i)].de(d->campo(QString::fromUtf8(origem)));
            continue;
        }
        for (const auto* d : citadas)
            if (const DefCampo* c = d->campo(nomes[i])) {
                r[size_t(i)].de(c);
                break;
            }
    }
    return cache.insert(chave, std::move(r)).value();
}

} // namespace

namespace {

// The type SQLite gives a column: its declared type as the column's
// affinity names it (-1: none, an expression), else the type of its first
// value (tipoValorSqlite).
int tipoDeclaradoSqlite(sqlite3_stmt* st, int i)
{
    const QByteArray declarado = QByteArray(sqlite3_column_decltype(st, i)).toLower();
    if (declarado.isEmpty())
        return -1;
    if (declarado == "integer" || declarado == "int" || declarado == "smallint" || declarado == "bigint")
        return int(TipoCampo::Integer);
    if (declarado == "real" || declarado == "double" || declarado == "float" || declarado.startsWith("numeric"))
        return int(TipoCampo::Float);
    if (declarado == "blob")
        return int(TipoCampo::Blob);
    if (declarado == "boolean" || declarado == "bool")
        return int(TipoCampo::Boolean);
    return int(TipoCampo::String);
}

TipoCampo tipoValorSqlite(sqlite3_stmt* st, int i, bool temLinha)
{
    switch (temLinha ? sqlite3_column_type(st, i) : SQLITE_NULL) {
    case SQLITE_INTEGER: return TipoCampo::Integer;
    case SQLITE_FLOAT: return TipoCampo::Float;
    case SQLITE_BLOB: return TipoCampo::Blob;
    default: return TipoCampo::String;
    }
}

// PostgreSQL's built-in type numbers (pg_type.dat).
TipoCampo tipoPg(unsigned oid)
{
    switch (oid) {
    case 16: return TipoCampo::Boolean;
    case 17: return TipoCampo::Blob;
    case 20:
    case 21:
    case 23:
    case 26: return TipoCampo::Integer;
    case 700:
    case 701:
    case 1700: return TipoCampo::Float;
    case 1082: return TipoCampo::Date;
    case 1083: return TipoCampo::Time;
    case 1114:
    case 1184: return TipoCampo::DateTime;
    default: return TipoCampo::String;
    }
}

} // namespace

void Query::abre()
{
    Banco& b = banco();
    LeituraQuery& l = leituraDe(this);
    const QVariantList valores = valoresParametros(chavesParametros_, valores_);
    esgotada_ = false;
    l.inicioGuardado = true;
    l.lidas = 0;
    l.entregues = 0;
    l.tudo.reset();
    QStringList nomes;
    std::vector<TipoCampo> tipos;
    auto declara = [&] {
        LeituraQuery::Colunas& c = l.colunas;
        if (!c.prontas || c.sqlite != b.sqlite() || c.nomes != nomes) {
            c = {};
            c.sqlite = b.sqlite();
            c.nomes = nomes;
            c.declaradas = colunasDeclaradas(b, sqlMotor_, nomes, nullptr);
            c.prontas = true;
        }
        const std::vector<ColunaDeclarada>& declaradas = c.declaradas;
        std::vector<TipoCampo> finais;
        std::vector<int> tamanhos;
        finais.reserve(size_t(nomes.size()));
        tamanhos.reserve(size_t(nomes.size()));
        for (int i = 0; i < nomes.size(); ++i) {
            const QString& nome = nomes[i];
            TipoCampo t = tipos[size_t(i)];
            int tam = 0;
            if (!tipos_.isEmpty() && tipos_.contains(nome.toLower())) {
                t = tipos_.value(nome.toLower());
            } else if (size_t(i) < declaradas.size() && declaradas[size_t(i)].conhecida) {
                t = declaradas[size_t(i)].tipo;
                tam = declaradas[size_t(i)].tamanho;
            }
            finais.push_back(t);
            tamanhos.push_back(tam);
        }
        // Opened again with the same columns: the fields stay as they are.
        if (finais == tiposColunas_ && nomes == l.nomes && slotsDados() == int(nomes.size()))
            return;
        limpaCamposDados();
        tiposColunas_ = finais;
        l.nomes = nomes;
        for (int i = 0; i < nomes.size(); ++i)
            adicionaCampoDados(nomes[i], finais[size_t(i)], tamanhos[size_t(i)]);
    };
    if (b.sqlite()) {
        // A statement kept from an earlier open of the same text is used
        // again while the connection has not thrown its statements away.
        if (l.st && (l.banco != &b || l.geracao != b.geracaoSqlite() || !sqlitePropriaViva(l.st, l.serie)))
            l.solta();
        if (!l.st) {
            l.st = preparaSqlitePropria(b, sqlMotor_, l.serie);
            l.banco = &b;
            l.geracao = b.geracaoSqlite();
        }
        sqlite3_reset(l.st);
        sqlite3_clear_bindings(l.st);
        ligaSqlite(b, l.st, valores);
        const int rc = sqlite3_step(l.st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            sqlite3_reset(l.st);
            lancaErroSqlite(b);
        }
        l.pendente = rc == SQLITE_ROW;
        esgotada_ = !l.pendente;
        // The names and declared types are the statement's own: read again
        // only when it was prepared again (here, or by SQLite itself after a
        // change of the schema).
        LeituraQuery::Colunas& c = l.colunas;
        const int refeito = sqlite3_stmt_status(l.st, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (!c.prontas || !c.sqlite || c.serie != l.serie || c.refeito != refeito) {
            c = {};
            for (int i = 0, n = sqlite3_column_count(l.st); i < n; ++i) {
                c.nomes << QString::fromUtf8(sqlite3_column_name(l.st, i));
                c.declarado.push_back(tipoDeclaradoSqlite(l.st, i));
            }
            c.declaradas = colunasDeclaradas(b, sqlMotor_, c.nomes, l.st);
            c.sqlite = true;
            c.serie = l.serie;
            c.refeito = refeito;
            c.prontas = true;
        }
        nomes = c.nomes;
        tipos.reserve(c.declarado.size());
        for (size_t i = 0; i < c.declarado.size(); ++i)
            tipos.push_back(c.declarado[i] >= 0 ? TipoCampo(c.declarado[i]) : tipoValorSqlite(l.st, int(i), l.pendente));
        declara();
        return;
    }
    if (l.soAvanca && leituraSimples(sqlMotor_) && !b.sqlite()) {
        // A cursor of the server's, read a page at a time. Outside a
        // transaction it is held past the implicit commit of its DECLARE.
        if (l.cursor.isEmpty()) {
            static std::atomic<quint64> g_cursores{0};
            l.cursor = "krav_c" + QByteArray::number(++g_cursores);
        }
        fechaCursor(b, l);
        const QString declaracao = QStringLiteral("DECLARE %1 NO SCROLL CURSOR %2FOR %3")
                                       .arg(QString::fromLatin1(l.cursor),
                                            b.emTransacao() ? QString() : QStringLiteral("WITH HOLD "), sqlMotor_);
        if (pg_result* r = executaPg(b, declaracao, valores)) {
            PQclear(r);
            l.cursorAberto = true;
            l.cursorAcabou = false;
            try {
                // The first page comes with the columns' names and types.
                buscaCursor(b, l, std::max(PaginaInicial(), 1), 0, -1, [&](const pg_result* p) {
                    for (int i = 0, n = PQnfields(p); i < n; ++i) {
                        nomes << QString::fromUtf8(PQfname(p, i));
                        tipos.push_back(tipoPg(PQftype(p, i)));
                    }
                });
                declara();
            } catch (...) {
                fechaCursor(b, l);
                throw;
            }
            return;
        }
    }
    const bool lida = resultadoPg(b, sqlMotor_, valores, [&](const pg_result* r) {
        const int n = PQnfields(r);
        for (int i = 0; i < n; ++i) {
            nomes << QString::fromUtf8(PQfname(r, i));
            tipos.push_back(tipoPg(PQftype(r, i)));
        }
        l.tudo = std::make_shared<PaginaBruta>(n + 1, PQntuples(r), 1);
        for (int i = 0, total = PQntuples(r); i < total; ++i) {
            l.tudo->adicionaPg(r, i);
            l.tudo->adicionaNumero(i);
        }
    });
    if (lida) {
        declara();
        return;
    }
    // The connection still streams a read of Qt's: this one goes through
    // Qt too, its rows decoded at once.
    QSqlQuery q = b.prepara(sqlMotor_);
    for (const auto& v : valores)
        q.addBindValue(b.paraMotor(v));
    if (!q.exec())
        b.lancaErro(q, sql_);
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        nomes << rec.fieldName(i);
        tipos.push_back(tipoQt(rec.field(i).metaType()));
    }
    declara();
    while (q.next()) {
        Registro linha(int(nomes.size()) + 1);
        for (int i = 0; i < nomes.size(); ++i)
            linha[i] = Banco::doMotor(q.value(i), tiposColunas_[size_t(i)]);
        linha[int(nomes.size())] = qint64(cache_.size());
        cache_.emplace_back(std::move(linha));
    }
    l.lidas = qint64(cache_.size());
    q.finish();
    esgotada_ = true;
}

void Query::fecha()
{
    LeituraQuery& l = leituraDe(this);
    if (l.st && !sqlitePropriaViva(l.st, l.serie)) {
        l.st = nullptr; // its connection has closed
    } else if (l.st) {
        // The statement is kept for the next open; only its read ends.
        sqlite3_reset(l.st);
        sqlite3_clear_bindings(l.st);
        l.pendente = false;
    }
    if (l.cursorAberto)
        fechaCursor(banco(), l);
    l.tudo.reset();
    cache_.clear();
    l.inicioGuardado = true;
    l.lidas = 0;
}

void Query::Refresh()
{
    if (!Active())
        return;
    Close();
    Open();
}

DataSet::Linhas Query::le(int n)
{
    Linhas r;
    if (esgotada_ || n <= 0)
        return r;
    LeituraQuery& l = leituraDe(this);
    if (l.tudo || l.cursorAberto) {
        r.reserve(size_t(n));
        while (int(r.size()) < n) {
            if (!l.tudo || l.entregues >= l.tudo->linhas()) {
                if (!l.cursorAberto || l.cursorAcabou)
                    break;
                buscaCursor(banco(), l, n - int(r.size()), l.lidas + qint64(r.size()), int(tiposColunas_.size()));
                if (l.tudo->linhas() == 0)
                    break;
            }
            std::shared_ptr<const PaginaBruta> p = l.tudo;
            const int ate = std::min(l.entregues + n - int(r.size()), p->linhas());
            for (; l.entregues < ate; ++l.entregues)
                r.emplace_back(p, l.entregues);
        }
        esgotada_ = l.entregues >= (l.tudo ? l.tudo->linhas() : 0) && (!l.cursorAberto || l.cursorAcabou);
        if (esgotada_ && l.cursorAberto)
            fechaCursor(banco(), l); // the server lets go of it at once
        l.lidas += qint64(r.size());
        return r;
    }
    if (!l.st)
        return r;
    // Each read is one page, its values decoded when a field is read.
    auto p = std::make_shared<PaginaBruta>(int(tiposColunas_.size()) + 1, n, 1);
    while (p->linhas() < n) {
        if (!l.pendente) {
            const int rc = sqlite3_step(l.st);
            if (rc != SQLITE_ROW) {
                esgotada_ = true;
                sqlite3_reset(l.st);
                if (rc != SQLITE_DONE)
                    lancaErroSqlite(banco());
                break;
            }
        }
        l.pendente = false;
        p->adicionaSqlite(l.st);
        p->adicionaNumero(l.lidas + p->linhas());
    }
    l.lidas += p->linhas();
    return linhasDe(p);
}

// All read rows are kept, so the cursor can go back over them; forward
// only, those of the first page until a read passes them.
DataSet::Linhas Query::buscaInicio(int n)
{
    if (!leituraDe(this).inicioGuardado)
        throw ErroBanco(textoErro(*this, "esta leitura só avança; não volta ao primeiro registro"));
    if (int(cache_.size()) < n)
        {
        auto mais = le(n - int(cache_.size()));
        cache_.insert(cache_.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
    }
    return Linhas(cache_.begin(), cache_.begin() + std::min<long>(n, long(cache_.size())));
}

DataSet::Linhas Query::buscaDepois(const Linha& ref, int n)
{
    const long i = valorDe(ref, int(tiposColunas_.size())).toLongLong() + 1;
    LeituraQuery& l = leituraDe(this);
    if (l.soAvanca) {
        // Rows past those held come from the engine, and then nothing
        // behind them is kept.
        Linhas r;
        if (l.inicioGuardado && i < long(cache_.size()))
            r.assign(cache_.begin() + i, cache_.begin() + std::min<long>(i + n, long(cache_.size())));
        else if (i != l.lidas)
            throw ErroBanco(textoErro(*this, "esta leitura só avança; as linhas lidas antes não foram guardadas"));
        if (int(r.size()) < n && !esgotada_) {
            auto mais = le(n - int(r.size()));
            if (r.empty())
                r = std::move(mais); // past the first page: the rows as read, not copied
            else
                r.insert(r.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
            cache_.clear();
            l.inicioGuardado = false;
        }
        return r;
    }
    while (long(cache_.size()) < i + n && !esgotada_) {
        auto mais = le(int(i + n - long(cache_.size())));
        if (mais.empty())
            break;
        cache_.insert(cache_.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
    }
    if (i >= long(cache_.size()))
        return {};
    return Linhas(cache_.begin() + i, cache_.begin() + std::min<long>(i + n, long(cache_.size())));
}

DataSet::Linhas Query::buscaAntes(const Linha& ref, int n)
{
    if (leituraDe(this).soAvanca)
        throw ErroBanco(textoErro(*this, "esta leitura só avança; não volta a linhas já lidas"));
    const long i = valorDe(ref, int(tiposColunas_.size())).toLongLong();
    const long de = std::max<long>(0, i - n);
    return Linhas(cache_.begin() + de, cache_.begin() + i);
}

DataSet::Linhas Query::buscaFim(int n)
{
    if (leituraDe(this).soAvanca)
        throw ErroBanco(textoErro(*this, "esta leitura só avança; não vai ao último registro"));
    while (!esgotada_) {
        auto mais = le(kPaginaMaxima);
        if (mais.empty())
            break;
        cache_.insert(cache_.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
    }
    const long de = std::max<long>(0, long(cache_.size()) - n);
    return Linhas(cache_.begin() + de, cache_.end());
}

int Query::ExecSQL()
{
    Banco& b = banco();
    const QVariantList valores = valoresParametros(chavesParametros_, valores_);
    b.isolaFalha([&] { afetadas_ = executaDireto(b, sqlMotor_, valores); });
    return afetadas_;
}


} // namespace krav
