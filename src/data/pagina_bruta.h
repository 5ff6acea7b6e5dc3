#pragma once
// Rows of one read kept as the engine handed them: one buffer for the whole
// page, and each value turned into the field type's value only when a field
// of that row is read. A walk that reads four fields of a wide table pays
// for four values a row, not for all of them.

#include "data/catalogo.h"

#include <QVariant>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;
struct sqlite3_value;
struct pg_result;

namespace krav {

class PaginaBruta {
public:
    /// `previstas`: the rows the read may bring, to size the buffers once.
    /// `extras`: columns of the page's own after the engine's (filled by
    /// adicionaNumero after each row), so the engine gives `colunas - extras`.
    explicit PaginaBruta(int colunas, int previstas = 0, int extras = 0);
    ~PaginaBruta();
    PaginaBruta(const PaginaBruta&) = delete;
    PaginaBruta& operator=(const PaginaBruta&) = delete;

    /// Copies the current row of a SQLite statement (its first `colunas`).
    void adicionaSqlite(sqlite3_stmt* st);
    /// Copies a row handed over as the arguments of a SQL function (see
    /// Banco::consultaSqlitePagina): `n` values, the page's columns.
    void adicionaValores(sqlite3_value** v, int n);
    /// The columns the engine fills in each row.
    int colunasDoMotor() const { return doMotor_; }
    /// Copies row `linha` of a PostgreSQL result in text form.
    void adicionaPg(const pg_result* r, int linha);
    /// Takes a PostgreSQL result whole, on an empty page whose columns are
    /// all the engine's: its rows are read where libpq keeps them, and the
    /// page frees the result. A read copies nothing of the rows it keeps.
    void adotaPg(pg_result* r);

    /// Ends the row just added with a number of the caller's (a row number).
    void adicionaNumero(qint64 n);

    int linhas() const
    {
        if (pg_)
            return linhasPg_;
        return colunas_ ? int(celulas_.size() / size_t(colunas_)) : 0;
    }
    int colunas() const { return colunas_; }

    /// A page read with only some of a cursor's fields: `mapa[slot]` is the
    /// column holding that slot, kNaoLida for a field left out, kSemColuna
    /// for a slot no read fills. Without a map slot i is column i.
    static constexpr int kNaoLida = -2;
    static constexpr int kSemColuna = -1;
    void defineMapa(std::shared_ptr<const std::vector<int>> mapa) { mapa_ = std::move(mapa); }
    int colunaDe(int slot) const
    {
        if (!mapa_)
            return slot >= 0 && slot < colunas_ ? slot : kSemColuna;
        return slot >= 0 && size_t(slot) < mapa_->size() ? (*mapa_)[size_t(slot)] : kSemColuna;
    }
    bool nulo(int linha, int coluna) const { return pg_ ? nuloPg(linha, coluna) : celula(linha, coluna).tipo == Nulo; }
    /// The value as the field type's canonical value (as Banco::doMotor).
    QVariant valor(int linha, int coluna, TipoCampo tipo) const;

    // The same values for the getters of the usual field types, read
    // straight from the cell without a QVariant between (a walk reads a few
    // fields of every row).
    /// Null, or an empty text.
    bool vazioEm(int linha, int coluna) const
    {
        const Celula& c = vista(linha, coluna).c;
        return c.tipo == Nulo || ((c.tipo == Texto || c.tipo == Bytes) && c.t.tamanho == 0);
    }
    /// A text field's value: empty for a null or empty cell.
    QString textoEm(int linha, int coluna) const;
    /// The same text written into `destino`, in the block it already has
    /// when nothing else shares it (a grid's texts made again at every
    /// seek keep their blocks).
    void textoEm(int linha, int coluna, QString& destino) const;
    /// An integer field's value (0 for null).
    qint64 inteiroEm(int linha, int coluna) const { return pg_ ? inteiroPg(linha, coluna) : inteiro(vista(linha, coluna)); }
    /// A floating field's value (0 for null); money types keep four decimals.
    double realEm(int linha, int coluna, TipoCampo tipo) const;
    /// inteiroEm's and realEm's value of a cell that is not null, with one
    /// look at the cell (a PostgreSQL number's text is never empty: only an
    /// empty one is asked whether it is a null). False for a null.
    bool inteiroSeNaoNulo(int linha, int coluna, qint64& n) const
    {
        if (pg_)
            return inteiroSeNaoNuloPg(linha, coluna, n);
        const Vista v = vista(linha, coluna);
        if (v.c.tipo == Nulo)
            return false;
        n = inteiro(v);
        return true;
    }
    bool realSeNaoNulo(int linha, int coluna, TipoCampo tipo, double& d) const;
    /// A date field's cell in the engine's "yyyy-mm-dd" form and a valid
    /// date (the date valor gives): its parts. False for anything else.
    bool dataIsoEm(int linha, int coluna, int& ano, int& mes, int& dia) const;
    /// The cell is a non-empty ASCII text equal to `s`: false for anything
    /// else (a caller then makes the value as it always did).
    bool mesmoTextoAscii(int linha, int coluna, const QString& s) const;

    /// The opening of the cursor that hands this page's rows to readers:
    /// the first one to ask takes it (a number no other opening of any
    /// cursor has), and the rows it hands out need carry only the page and
    /// their place to be known as its own. False: another opening has it.
    bool entreguePor(quint64 abertura) const
    {
        if (entreguePor_ == 0)
            entreguePor_ = abertura;
        return entreguePor_ == abertura;
    }
    bool entreguePorEla(quint64 abertura) const { return entreguePor_ != 0 && entreguePor_ == abertura; }

private:
    mutable quint64 entreguePor_ = 0;
    enum Tipo : quint8 { Nulo, Inteiro, Real, Texto, Bytes };
    struct Celula {
        // Made in place by the copies, which fill every member they use.
        Celula() {}
        union {
            qint64 i;
            double d;
            struct {
                quint32 inicio, tamanho;
            } t;
        };
        Tipo tipo;
        bool pg; // text as PostgreSQL writes it
    };
    const Celula& celula(int linha, int coluna) const { return celulas_[size_t(linha) * size_t(colunas_) + size_t(coluna)]; }
    /// A cell as the reads see it, wherever its row is kept: `p` is its
    /// text or bytes (a NUL after them) for a Texto or Bytes cell.
    struct Vista {
        Celula c;
        const char* p;
    };
    Vista vista(int linha, int coluna) const
    {
        if (pg_)
            return vistaPg(linha, coluna);
        Vista v;
        v.c = celula(linha, coluna);
        v.p = v.c.tipo == Texto || v.c.tipo == Bytes ? dados_.data() + v.c.t.inicio : nullptr;
        return v;
    }
    Vista vistaPg(int linha, int coluna) const;
    /// A number read where libpq keeps it: a number's text is never empty,
    /// so an empty one is a null (0), and its length is not needed.
    qint64 inteiroPg(int linha, int coluna) const;
    double realPg(int linha, int coluna) const;
    bool nuloPg(int linha, int coluna) const;
    /// The cell's text in the result, or nullptr for a null.
    const char* naoNuloPg(int linha, int coluna) const;
    bool inteiroSeNaoNuloPg(int linha, int coluna, qint64& n) const;
    /// `terminado`: the engine ends the text with a NUL, copied with it.
    /// Inline: every text cell of every page comes through here.
    [[gnu::always_inline]] void texto(Celula& c, const char* p, int n, Tipo tipo, bool pg, bool terminado = false)
    {
        c.t.inicio = quint32(dados_.size());
        c.t.tamanho = quint32(n);
        c.tipo = tipo;
        c.pg = pg;
        // NUL after each text, so numbers parse in place.
        if (p && terminado) {
            dados_.append(p, size_t(n) + 1);
            return;
        }
        if (p && n > 0)
            dados_.append(p, size_t(n));
        dados_.push_back('\0');
    }
    /// One SQLite value into its cell: every kind of value sets what its
    /// reads use (a null cell's reads look at its type alone).
    void copia(Celula& c, sqlite3_value* v);
    void fimDaLinha();
    void tomaBuffers();
    static QString textoDe(const Vista& v);
    static qint64 inteiro(const Vista& v);
    static double real(const Vista& v);

    int colunas_;
    std::shared_ptr<const std::vector<int>> mapa_;
    int doMotor_;
    int previstas_;
    std::vector<Celula> celulas_;
    std::string dados_;
    // A result taken whole (adotaPg): the rows are its own.
    pg_result* pg_ = nullptr;
    int linhasPg_ = 0;
    bool buffersTomados_ = false;
};

} // namespace krav
