#pragma once
// Fixed-width records of the exchange files: each field declared by its
// position (from 1), width, alignment, fill and number form. A record is
// built field by field in order; a field that does not start where the
// previous one ended, a number wider than its field, or a record of another
// length than declared makes the record refused (with the reason) instead of
// shifting or cutting what the other program reads.

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace krav {

enum class Alinhamento { Esquerda, Direita };

/// How a number becomes the digits of a field. Every form fills with "0" on
/// the left; a negative value keeps its "-" right before its digits, after
/// the zeros.
enum class FormaNumero {
    Texto,       ///< not a number: the text, cut at the width
    Inteiro,     ///< whole number (decimals of the value rounded)
    Implicito,   ///< rounded to `decimais`, written without a separator
    Cortado,     ///< cut (toward zero) to `decimais`, without a separator
    Ponto,       ///< rounded to `decimais`, "." before the decimals
};

struct CampoFixo {
    int posicao = 1;
    int largura = 1;
    FormaNumero forma = FormaNumero::Texto;
    int decimais = 0;
    Alinhamento alinhamento = Alinhamento::Esquerda;
    QChar preenchimento = u' ';
};

/// The digits of `valor` in a numeric form, zero-filled to `largura`;
/// nothing when it does not fit (or is not a finite number). Amounts are
/// taken through their shortest exact decimal text and 64-bit units, so
/// 2.75 x 250 cuts to 687 and 21,474,836.48 keeps every unit.
std::optional<QString> numeroFixo(double valor, FormaNumero forma, int decimais, int largura);

class RegistroFixo {
public:
    explicit RegistroFixo(int comprimento) : comprimento_(comprimento) { texto_.reserve(comprimento); }

    /// A text field: aligned and filled, cut at the width.
    RegistroFixo& texto(const CampoFixo& campo, QStringView valor);
    RegistroFixo& texto(int posicao, int largura, QStringView valor)
    {
        return texto(CampoFixo{posicao, largura}, valor);
    }
    /// A run of one character (spaces, zeros).
    RegistroFixo& repete(int posicao, int largura, QChar c = u' ');
    /// A numeric field in its form; refused when wider than the field.
    RegistroFixo& numero(const CampoFixo& campo, double valor);
    RegistroFixo& inteiro(int posicao, int largura, qint64 valor)
    {
        return numero(CampoFixo{posicao, largura, FormaNumero::Inteiro}, double(valor));
    }

    /// The record when every field fitted and its length is the declared
    /// one; otherwise nothing, with erro() saying why.
    std::optional<QString> linha() const;
    QString erro() const;

private:
    bool confere(const CampoFixo& campo);

    int comprimento_;
    QString texto_;
    QString erro_;
};

/// A field of a record table: where it goes, how it is written and what it
/// holds: `valor` names a value of the record, "'" + text is that text as
/// it stands, and "" is a run of the fill character.
struct CampoTabela {
    int posicao = 1;
    int largura = 1;
    const char* valor = "";
    FormaNumero forma = FormaNumero::Texto;
    int decimais = 0;
    Alinhamento alinhamento = Alinhamento::Esquerda;
    QChar preenchimento = u' ';
};

/// Short builders of the fields most tables list.
namespace campos_tabela {
inline CampoTabela texto(int p, int l, const char* v) { return {p, l, v}; }
inline CampoTabela inteiro(int p, int l, const char* v) { return {p, l, v, FormaNumero::Inteiro}; }
} // namespace campos_tabela

/// A record as a table: its declared length and its fields in order.
struct TabelaRegistro {
    int comprimento = 0;
    std::vector<CampoTabela> campos;
};

/// The values of one record, by the names its table uses: a short list
/// looked up in order (a record has a few dozen values, built once each).
class ValoresRegistro {
public:
    using Par = std::pair<QString, QVariant>;
    ValoresRegistro() = default;
    ValoresRegistro(std::initializer_list<Par> valores) : v_(valores) {}
    /// `valores` with room for `mais` values set later without moving them.
    ValoresRegistro(std::initializer_list<Par> valores, size_t mais)
    {
        v_.reserve(valores.size() + mais);
        v_.insert(v_.end(), valores);
    }

    /// Sets `nome` (replacing its value when it is there).
    void insert(const QString& nome, const QVariant& valor);
    /// Sets every value of `outros`.
    void insert(const ValoresRegistro& outros);
    /// The value of `nome`; null when there is none.
    const QVariant* acha(QStringView nome) const;
    const QVariant* acha(QLatin1StringView nome) const;
    QVariant value(QStringView nome) const
    {
        const QVariant* v = acha(nome);
        return v ? *v : QVariant();
    }
    std::vector<Par>::const_iterator begin() const { return v_.begin(); }
    std::vector<Par>::const_iterator end() const { return v_.end(); }

private:
    std::vector<Par> v_;
};

/// The record of `tabela` with `valores`; nothing when a named value is
/// missing, a number does not fit or the length is not the declared one,
/// with the reason in `erro`.
std::optional<QString> montaRegistro(const TabelaRegistro& tabela, const ValoresRegistro& valores, QString* erro = nullptr);

} // namespace krav
