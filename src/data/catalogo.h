#pragma once
// The table catalogue: every table the program knows, with its fields in
// order, its primary key and its named secondary indexes. DDL for both
// engines, the empty record and the orders of the cursors all come from here.

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace krav {

enum class TipoCampo {
    String,
    Smallint,
    Integer,
    AutoInc,
    Float,
    Currency, // fixed point, four decimals
    BCD,      // fixed point, four decimals
    Date,
    Time,
    DateTime,
    Boolean,
    Memo,
    Blob,
};

struct DefCampo {
    QString nome;
    TipoCampo tipo = TipoCampo::String;
    int tamanho = 0; // characters, for String
    bool obrigatorio = false;
};

struct DefIndice {
    QString nome;
    QStringList campos;
    bool semCaixa = false; // case-insensitive order and look-up
    bool unico = false;
};

struct DefTabela {
    QString nome;
    std::vector<DefCampo> campos;
    QStringList chave; // primary key; empty = rows kept in insertion order
    std::vector<DefIndice> indices;

    const DefCampo* campo(const QString& nome) const;
    int posicao(const QString& nome) const; // -1 when absent
    const DefIndice* indice(const QString& nome) const;
    bool naChave(const QString& campo) const;
    /// Index whose fields are exactly these names (a ';'-list), if any.
    const DefIndice* indicePorCampos(const QStringList& campos) const;
};

/// Builder used by the areas to declare their tables compactly:
///   DefTabela t = tabela("Notai")
///       .s("Filial").i("Num_Nota").str("DESCR_PROD", 60)...
///       .chave("Filial;Num_Nota").indice("Reduzido", "Filial;Cod_Reduz", ...);
class Tabela {
public:
    explicit Tabela(const QString& nome) { d_.nome = nome; }
    Tabela& campo(const QString& nome, TipoCampo tipo, int tamanho = 0, bool obrigatorio = false);
    Tabela& str(const QString& nome, int tamanho = 20) { return campo(nome, TipoCampo::String, tamanho); }
    Tabela& smallint(const QString& nome) { return campo(nome, TipoCampo::Smallint); }
    Tabela& integer(const QString& nome) { return campo(nome, TipoCampo::Integer); }
    Tabela& autoinc(const QString& nome) { return campo(nome, TipoCampo::AutoInc); }
    Tabela& flt(const QString& nome) { return campo(nome, TipoCampo::Float); }
    Tabela& currency(const QString& nome) { return campo(nome, TipoCampo::Currency); }
    Tabela& bcd(const QString& nome) { return campo(nome, TipoCampo::BCD); }
    Tabela& date(const QString& nome) { return campo(nome, TipoCampo::Date); }
    Tabela& time(const QString& nome) { return campo(nome, TipoCampo::Time); }
    Tabela& datetime(const QString& nome) { return campo(nome, TipoCampo::DateTime); }
    Tabela& boolean(const QString& nome) { return campo(nome, TipoCampo::Boolean); }
    Tabela& memo(const QString& nome) { return campo(nome, TipoCampo::Memo); }
    Tabela& blob(const QString& nome) { return campo(nome, TipoCampo::Blob); }
    /// "Filial;Num_Nota" style list.
    Tabela& chave(const QString& campos);
    Tabela& indice(const QString& nome, const QString& campos, bool semCaixa = false, bool unico = false);
    DefTabela def() const { return d_; }
    operator DefTabela() const { return d_; }

private:
    DefTabela d_;
};

/// Parses a compact field list "Nome:S30;Idade:I;Valor:F;Data:D" into fields.
/// Codes: S<n> String, SI Smallint, I Integer, A AutoInc, F Float,
/// C Currency, N BCD, D Date, T Time, DT DateTime, B Boolean, M Memo, G Blob.
/// A trailing "!" marks a required field. Throws std::invalid_argument.
std::vector<DefCampo> camposCompactos(const QString& lista);

class Catalogo {
public:
    static Catalogo& global();

    /// Declares (or redeclares identically) a table. A different layout under
    /// the same name replaces the earlier one.
    void define(const DefTabela& t);
    /// Looks a table up without regard to case; null when unknown.
    const DefTabela* procura(const QString& nome) const;
    const DefTabela& obtem(const QString& nome) const; // throws when unknown
    /// The layout as it stands now, kept alive for whoever holds it even if
    /// the table is declared again meanwhile (open cursors).
    std::shared_ptr<const DefTabela> compartilhada(const QString& nome) const;
    /// Run-time tables that share a layout (monthly logs): a copy of the
    /// model under the new name, declared and returned.
    const DefTabela& defineComo(const QString& nome, const QString& modelo);
    QStringList nomes() const;
    /// Changes at every declaration: a pointer procura gave stays valid
    /// while this is the same.
    quint64 geracao() const { return geracao_.load(std::memory_order_acquire); }

private:
    const DefTabela* procuraNoMapa(const QString& nome) const;
    mutable std::mutex m_;
    QHash<QString, std::shared_ptr<DefTabela>> tabelas_; // key: lower-case name
    /// Counts the declarations, for the answers procura keeps.
    std::atomic<quint64> geracao_{0};
};

QString nomeTipo(TipoCampo t);
bool tipoTexto(TipoCampo t);
bool tipoNumerico(TipoCampo t);

} // namespace krav
