#include "data/pagina_bruta.h"

#include "data/banco.h"
#include "data/numero_do_motor.h"

#include <QDate>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <libpq-fe.h>
#include <sqlite3.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace krav {

namespace {

// Widens the bytes of an ASCII text into `d`, sixteen or eight at a time
// where the processor can: every text cell a grid paints comes through
// here. False at a byte that is not ASCII (what was written is then of no
// use: the caller decodes the text as UTF-8). Reads no byte past `n`.
inline bool alargaAscii(const char* p, qsizetype n, char16_t* d)
{
#if defined(__SSE2__)
    // The last piece overlaps the one before it, so a text of any length
    // from 4 bytes on needs no byte-by-byte tail.
    const __m128i zero = _mm_setzero_si128();
    if (n >= 8) {
        const auto oito = [&](qsizetype i) {
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i));
            if (_mm_movemask_epi8(b) != 0)
                return false;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi8(b, zero));
            return true;
        };
        qsizetype i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            if (_mm_movemask_epi8(b) != 0)
                return false;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), _mm_unpackhi_epi8(b, zero));
        }
        if (i + 8 <= n && !oito(i))
            return false;
        return i == n || oito(n - 8);
    }
    if (n >= 4) {
        const auto quatro = [&](qsizetype i) {
            qint32 w;
            std::memcpy(&w, p + i, 4);
            const __m128i b = _mm_cvtsi32_si128(w);
            if (_mm_movemask_epi8(b) != 0)
                return false;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi8(b, zero));
            return true;
        };
        return quatro(0) && quatro(n - 4);
    }
#endif
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        if (b >= 0x80)
            return false;
        d[i] = b;
    }
    return true;
}

// "yyyy-mm-dd" as both engines write dates, read without the general
// parser: this runs for every date read in a walk.
int digitos(const char* p, int n)
{
    int r = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        r = r * 10 + (p[i] - '0');
    }
    return r;
}

double quatroCasas(double d) { return std::round(d * 10000.0) / 10000.0; }

// The buffers of pages let go, kept for the next pages of this thread: a
// walk reads page after page of the same size, and buffers that large would
// otherwise go back to the system and fault in again, page by page, on
// every read (a third of a long walk's time).
template <class T>
struct Sobras {
    static constexpr size_t kMaximo = 4;
    std::vector<T> livres;
    T toma(size_t pedido)
    {
        T r;
        for (size_t i = 0; i < livres.size(); ++i)
            if (livres[i].capacity() >= pedido || i + 1 == livres.size()) {
                r = std::move(livres[i]);
                livres.erase(livres.begin() + qsizetype(i));
                break;
            }
        r.clear();
        r.reserve(pedido);
        return r;
    }
    void devolve(T&& v)
    {
        // Small buffers are cheap to make anew; keep the large ones.
        if (v.capacity() * sizeof(typename T::value_type) < 64 * 1024)
            return;
        if (livres.size() >= kMaximo)
            livres.erase(livres.begin());
        livres.push_back(std::move(v));
    }
};

// Pages that outlive their thread's buffers (held by statics destroyed
// after them) simply free their own.
thread_local bool t_sobrasEncerradas = false;

template <class T>
struct SobrasDaThread : Sobras<T> {
    ~SobrasDaThread() { t_sobrasEncerradas = true; }
};

template <class T>
Sobras<T>* sobras()
{
    if (t_sobrasEncerradas)
        return nullptr;
    thread_local SobrasDaThread<T> s;
    return &s;
}

template <class T>
T tomaSobra(size_t pedido)
{
    if (auto* s = sobras<T>())
        return s->toma(pedido);
    T r;
    r.reserve(pedido);
    return r;
}

template <class T>
void devolveSobra(T& v)
{
    if (auto* s = sobras<T>())
        s->devolve(std::move(v));
}

} // namespace

PaginaBruta::PaginaBruta(int colunas, int previstas, int extras)
    : colunas_(colunas), doMotor_(colunas - extras), previstas_(std::max(previstas, 0))
{
}

void PaginaBruta::tomaBuffers()
{
    // Taken at the first row copied: a page that adopts a PostgreSQL result
    // whole never needs them.
    buffersTomados_ = true;
    celulas_ = tomaSobra<std::vector<Celula>>(size_t(colunas_) * size_t(std::min(previstas_, 4096)));
    if (previstas_ > 1)
        dados_ = tomaSobra<std::string>(0);
}

PaginaBruta::~PaginaBruta()
{
    PQclear(pg_);
    devolveSobra(celulas_);
    devolveSobra(dados_);
}

void PaginaBruta::fimDaLinha()
{
    // The first row tells how much text the page will hold.
    if (previstas_ > 1 && celulas_.size() == size_t(colunas_))
        dados_.reserve(dados_.size() * size_t(std::min(previstas_, 4096)) * 5 / 4);
}

inline void PaginaBruta::copia(Celula& c, sqlite3_value* v)
{
    // Most cells of a registry row are null: that case comes first.
    const int tipo = sqlite3_value_type(v);
    if (tipo == SQLITE_NULL) {
        c.tipo = Nulo;
        c.i = 0;
        return;
    }
    if (tipo == SQLITE_TEXT) {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        texto(c, p, p ? sqlite3_value_bytes(v) : 0, Texto, false, true);
        return;
    }
    c.pg = false;
    if (tipo == SQLITE_INTEGER) {
        c.tipo = Inteiro;
        c.i = sqlite3_value_int64(v);
    } else if (tipo == SQLITE_FLOAT) {
        c.tipo = Real;
        c.d = sqlite3_value_double(v);
    } else {
        texto(c, static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v), Bytes, false);
    }
}

void PaginaBruta::adicionaSqlite(sqlite3_stmt* st)
{
    if (!buffersTomados_)
        tomaBuffers();
    // The row's cells are made at once and filled in place.
    const int n = doMotor_;
    const size_t primeira = celulas_.size();
    celulas_.resize(primeira + size_t(n));
    Celula* c = celulas_.data() + primeira;
    for (int i = 0; i < n; ++i)
        copia(c[i], sqlite3_column_value(st, i));
    fimDaLinha();
}

void PaginaBruta::adicionaValores(sqlite3_value** v, int n)
{
    if (!buffersTomados_)
        tomaBuffers();
    const size_t primeira = celulas_.size();
    celulas_.resize(primeira + size_t(n));
    Celula* c = celulas_.data() + primeira;
    for (int i = 0; i < n; ++i)
        copia(c[i], v[i]);
    fimDaLinha();
}

void PaginaBruta::adicionaPg(const pg_result* r, int linha)
{
    if (!buffersTomados_)
        tomaBuffers();
    for (int i = 0; i < doMotor_; ++i) {
        if (PQgetisnull(r, linha, i)) {
            Celula c;
            c.tipo = Nulo;
            c.pg = true;
            c.i = 0;
            celulas_.push_back(c);
            continue;
        }
        // libpq ends every value with a NUL.
        texto(celulas_.emplace_back(), PQgetvalue(r, linha, i), PQgetlength(r, linha, i), Texto, true, true);
    }
    fimDaLinha();
}

void PaginaBruta::adotaPg(pg_result* r)
{
    Q_ASSERT(!pg_ && celulas_.empty() && doMotor_ == colunas_);
    // Only the columns the page knows are ever read; a result of fewer is
    // copied, so a missing column reads as the copy's would.
    if (pg_ || !celulas_.empty() || doMotor_ != colunas_ || PQnfields(r) < colunas_) {
        try {
            for (int i = 0, n = PQntuples(r); i < n; ++i)
                adicionaPg(r, i);
        } catch (...) {
            PQclear(r);
            throw;
        }
        PQclear(r);
        return;
    }
    pg_ = r;
    linhasPg_ = PQntuples(r);
}

PaginaBruta::Vista PaginaBruta::vistaPg(int linha, int coluna) const
{
    Vista v;
    v.c.pg = true;
    // Every result is read in text form, where a value is a C string
    // (its length is its strlen, as libpq says) and a null reads as an
    // empty one: only an empty value is asked whether it is a null.
    const char* p = PQgetvalue(pg_, linha, coluna);
    if (!p || (*p == '\0' && PQgetisnull(pg_, linha, coluna))) {
        v.c.tipo = Nulo;
        v.c.i = 0;
        v.p = nullptr;
        return v;
    }
    // libpq ends every value with a NUL, as the copies do.
    v.c.tipo = Texto;
    v.c.t.inicio = 0;
    v.c.t.tamanho = quint32(std::strlen(p));
    v.p = p;
    return v;
}

bool PaginaBruta::nuloPg(int linha, int coluna) const { return PQgetisnull(pg_, linha, coluna); }

qint64 PaginaBruta::inteiroPg(int linha, int coluna) const
{
    const char* p = PQgetvalue(pg_, linha, coluna);
    return p && *p ? inteiroDoMotor(p) : 0;
}

double PaginaBruta::realPg(int linha, int coluna) const
{
    const char* p = PQgetvalue(pg_, linha, coluna);
    return p && *p ? realDoMotor(p) : 0;
}

void PaginaBruta::adicionaNumero(qint64 n)
{
    if (!buffersTomados_)
        tomaBuffers();
    Celula c;
    c.tipo = Inteiro;
    c.pg = false;
    c.i = n;
    celulas_.push_back(c);
}

QString PaginaBruta::textoDe(const Vista& v)
{
    switch (v.c.tipo) {
    case Inteiro: return QString::number(v.c.i);
    case Real: return QString::number(v.c.d, 'g', 15);
    case Texto:
    case Bytes: {
        // Most texts of a registry are plain ASCII: widened in one pass,
        // without the UTF-8 decoder; the first other byte hands the text to it.
        const qsizetype n = qsizetype(v.c.t.tamanho);
        if (n == 0)
            return QString::fromUtf8(v.p, 0);
        QString r(n, Qt::Uninitialized);
        if (!alargaAscii(v.p, n, reinterpret_cast<char16_t*>(r.data())))
            return QString::fromUtf8(v.p, n);
        return r;
    }
    default: return QString();
    }
}

qint64 PaginaBruta::inteiro(const Vista& v)
{
    switch (v.c.tipo) {
    case Nulo: return 0;
    case Inteiro: return v.c.i;
    case Real: return qint64(v.c.d);
    default: return inteiroDoMotor(v.p);
    }
}

double PaginaBruta::real(const Vista& v)
{
    switch (v.c.tipo) {
    case Nulo: return 0;
    case Real: return v.c.d;
    case Inteiro: return double(v.c.i);
    default: return realDoMotor(v.p);
    }
}

QString PaginaBruta::textoEm(int linha, int coluna) const
{
    const Vista v = vista(linha, coluna);
    if (v.c.tipo == Nulo || ((v.c.tipo == Texto || v.c.tipo == Bytes) && v.c.t.tamanho == 0))
        return QString();
    return textoDe(v);
}

void PaginaBruta::textoEm(int linha, int coluna, QString& destino) const
{
    const char* p;
    qsizetype n;
    if (pg_) {
        // A null and an empty value both read as the empty text here, so
        // the cell is not asked which one it is.
        p = PQgetvalue(pg_, linha, coluna);
        if (!p || *p == '\0') {
            destino = QString();
            return;
        }
        n = qsizetype(std::strlen(p));
    } else {
        const Celula& c = celula(linha, coluna);
        if (c.tipo != Texto && c.tipo != Bytes) {
            destino = textoEm(linha, coluna);
            return;
        }
        n = qsizetype(c.t.tamanho);
        if (n == 0) {
            destino = QString();
            return;
        }
        p = dados_.data() + c.t.inicio;
    }
    // Written only into a block no one else holds; a shared one is left to
    // its holders and a new block is made. A text of the same length (the
    // row before in the same column, often) keeps its size as it is.
    if (!destino.isDetached())
        destino = QString();
    if (destino.size() != n)
        destino.resize(n);
    if (!alargaAscii(p, n, reinterpret_cast<char16_t*>(destino.data())))
        destino = QString::fromUtf8(p, n);
}

bool PaginaBruta::dataIsoEm(int linha, int coluna, int& ano, int& mes, int& dia) const
{
    const Vista v = vista(linha, coluna);
    if (v.c.tipo != Texto || v.c.t.tamanho < 10 || v.p[4] != '-' || v.p[7] != '-')
        return false;
    ano = digitos(v.p, 4);
    mes = digitos(v.p + 5, 2);
    dia = digitos(v.p + 8, 2);
    return QDate::isValid(ano, mes, dia);
}

bool PaginaBruta::mesmoTextoAscii(int linha, int coluna, const QString& s) const
{
    const Vista v = vista(linha, coluna);
    if (v.c.tipo != Texto || v.c.t.tamanho == 0 || qsizetype(v.c.t.tamanho) != s.size())
        return false;
    const char16_t* q = reinterpret_cast<const char16_t*>(s.constData());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(v.p[i]);
        if (b >= 0x80 || char16_t(b) != q[i])
            return false;
    }
    return true;
}

double PaginaBruta::realEm(int linha, int coluna, TipoCampo tipo) const
{
    const double d = pg_ ? realPg(linha, coluna) : real(vista(linha, coluna));
    return tipo == TipoCampo::Currency || tipo == TipoCampo::BCD ? quatroCasas(d) : d;
}

const char* PaginaBruta::naoNuloPg(int linha, int coluna) const
{
    const char* p = PQgetvalue(pg_, linha, coluna);
    return !p || (*p == '\0' && PQgetisnull(pg_, linha, coluna)) ? nullptr : p;
}

bool PaginaBruta::inteiroSeNaoNuloPg(int linha, int coluna, qint64& n) const
{
    const char* p = naoNuloPg(linha, coluna);
    if (!p)
        return false;
    n = *p ? inteiroDoMotor(p) : 0;
    return true;
}

bool PaginaBruta::realSeNaoNulo(int linha, int coluna, TipoCampo tipo, double& d) const
{
    if (pg_) {
        const char* p = naoNuloPg(linha, coluna);
        if (!p)
            return false;
        d = *p ? realDoMotor(p) : 0;
    } else {
        const Vista v = vista(linha, coluna);
        if (v.c.tipo == Nulo)
            return false;
        d = real(v);
    }
    if (tipo == TipoCampo::Currency || tipo == TipoCampo::BCD)
        d = quatroCasas(d);
    return true;
}

QVariant PaginaBruta::valor(int linha, int coluna, TipoCampo tipo) const
{
    const Vista v = vista(linha, coluna);
    const Celula& c = v.c;
    if (c.tipo == Nulo)
        return QVariant();
    switch (tipo) {
    case TipoCampo::String:
    case TipoCampo::Memo:
        if (c.tipo == Texto && c.t.tamanho == 0)
            return QVariant();
        return textoDe(v);
    case TipoCampo::Smallint:
    case TipoCampo::Integer:
    case TipoCampo::AutoInc:
        return QVariant(inteiro(v));
    case TipoCampo::Float:
        return QVariant(real(v));
    case TipoCampo::Currency:
    case TipoCampo::BCD:
        return QVariant(quatroCasas(real(v)));
    case TipoCampo::Boolean:
        if (c.pg)
            return QVariant(c.t.tamanho > 0 && v.p[0] == 't');
        return QVariant(inteiro(v) != 0);
    case TipoCampo::Blob:
        if (c.pg) {
            // bytea as the connection writes it (hex or escape); the text
            // ends with the NUL the page puts after it.
            size_t n = 0;
            unsigned char* u = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v.p), &n);
            if (!u)
                throw std::bad_alloc();
            QByteArray r(reinterpret_cast<const char*>(u), qsizetype(n));
            PQfreemem(u);
            return r;
        }
        return v.p ? QByteArray(v.p, qsizetype(c.t.tamanho)) : textoDe(v).toUtf8();
    case TipoCampo::Date:
        if (c.tipo == Texto) {
            const char* p = v.p;
            if (c.t.tamanho == 0)
                return QVariant();
            if (c.t.tamanho >= 10 && p[4] == '-' && p[7] == '-') {
                const QDate d(digitos(p, 4), digitos(p + 5, 2), digitos(p + 8, 2));
                if (d.isValid())
                    return d;
            }
            if (c.pg) // "infinity" and its like: no date
                return QVariant();
        }
        break;
    case TipoCampo::Time:
    case TipoCampo::DateTime:
        if (c.pg) {
            // PostgreSQL writes up to six decimals of the second, trailing
            // zeros left out, none at all on a whole second; the fields
            // keep milliseconds, always written with three.
            QString s = textoDe(v);
            if (s.contains(QLatin1String("infinity")))
                return QVariant();
            const int dois = s.lastIndexOf(QLatin1Char(':'));
            int ponto = s.indexOf(QLatin1Char('.'), dois);
            if (dois > 0 && ponto < 0) {
                ponto = int(s.size());
                s += QLatin1Char('.');
            }
            if (ponto > 0) {
                s = s.left(ponto + 4);
                while (s.size() < ponto + 4)
                    s += QLatin1Char('0');
            }
            return Banco::doMotor(s, tipo);
        }
        break;
    }
    return Banco::doMotor(textoDe(v), tipo);
}

} // namespace krav
