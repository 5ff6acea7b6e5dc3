#pragma once
// What the item tax routines read and write, as plain values: the rows they
// look at (item, its extension, header, product, client, state, base-table
// row, deposit, natures, branch) and the fields they write, in the order
// written. The routines work on these alone; the cursor wrappers fill them
// from the movement module's current rows and write the fields back.

#include "core/moeda.h"

#include <QDate>
#include <QString>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace krav {

struct ItemImposto {
    Moeda quantidade, quantidade2, qtdPecas, precoUnit, vlrDescIt;
    QString descItPV; ///< "P": the discount is a percentage
    int natOper = 0;
    QString complNatOp;
    int codReduz = 0;
    int codDeposi = 0;
    QString unidPreco;
    Moeda largura, altura, compriment;
    QString calcIcmIpi; ///< "S": IPI enters the ICMS base
    Moeda vlrIpi;
    int tipoNota = 0;
    QString sitTribut; ///< as the row holds it when the routine starts
    Moeda btSubstit;   ///< idem
};

/// The fields of the item's extension row the routines read.
struct ExtensaoImposto {
    Moeda percPis, percCofins;
    Moeda vlrBasePis, vlrBaseCofins;
    Moeda csosnPCredSN;
    QString issqnRetido;
};

struct CabecalhoImposto {
    int natOper = 0;
    QString complNatOp;
    Moeda percIcms, percBonif, percIssqn;
    QDate dtEntrada;
    int tipoNota = 0;
};

struct ProdutoImposto {
    QString sitTribut; ///< origin digit of the tax codes
    QString substTrib;
    Moeda perIpiS;
    QString unidPad, producao, tipoItemSped;
    Moeda multiplicador, lista3, lista4, lista6, ultimoCust;
    /// Empty when the registry leaves the rate blank.
    std::optional<Moeda> percPis, percCofins;
    QString pisAliqQtd, cofinsAliqQtd;
};

struct ClienteImposto {
    int codRegiao = 0;
    Moeda icm;
    bool revenda = false;
    QString inscEst;
    bool ipiSuspenso = false;
};

struct EstadoImposto {
    QString regiaoFisc;
    bool substTrib = false;
    Moeda percIcms, icmsEnt, icmsSai;
};

/// A product's row of the tax table for one fiscal region.
struct LinhaAliqBase {
    Moeda baseIcms, aliquota, percSubst;
    QString modBc, modBcST, cstIcms, baseIsentaOutras;
};

struct DepositoImposto {
    Moeda baseIcms, aliquota;
    QString substTrib;
};

struct NaturezaImposto {
    int codNatOpe = 0;
    QString icms, ipi, pis, cofins, issqn, icmsSimples;
    QString naoSomaTotalProdServ, geraCredIpiAutomatico;
    bool servicos = false;
};

struct FilialImposto {
    int fatModNf = 0;
    QString tipoTributo; ///< "DP": tax settings per deposit
    bool simples = false;
    QString crt;
    QString nome;
};

/// The base-table row of the item's product for a region; empty when none.
using ProcuraAliqBase = std::function<std::optional<LinhaAliqBase>(const QString& regiao)>;

/// Fields written by a routine, in the order written; writing a field again
/// keeps its first place and the last value.
class CamposEscritos {
public:
    using Valor = std::variant<Moeda, QString, bool, double, QDate>;

    void define(const QString& campo, Valor valor) { poe(campo, std::move(valor)); }
    // Amounts and texts, most of what is written, go straight into their
    // entry without a value made and moved first.
    void define(const QString& campo, Moeda valor) { poe(campo, valor); }
    void define(const QString& campo, QString valor) { poe(campo, std::move(valor)); }
    /// Room for `n` fields, for a list known to take many.
    void reserva(size_t n);
    void mescla(const CamposEscritos& outros);
    bool contem(const QString& campo) const { return procura(campo) != nullptr; }
    const Valor* procura(const QString& campo) const;
    /// The written value, or the default of its kind when not written.
    Moeda moeda(const QString& campo) const;
    QString texto(const QString& campo) const;
    bool logico(const QString& campo) const;
    double real(const QString& campo) const;
    const std::vector<std::pair<QString, Valor>>& lista() const { return campos_; }
    bool vazio() const { return campos_.empty(); }

private:
    Valor* acha(const QString& campo);
    /// The value `campo` holds; none when it is not written, its place
    /// then taken by the next entry appended.
    Valor* lugar(const QString& campo);
    template <class T>
    void poe(const QString& campo, T&& valor)
    {
        if (Valor* v = lugar(campo)) {
            *v = std::forward<T>(valor);
            return;
        }
        campos_.emplace_back(std::piecewise_construct, std::forward_as_tuple(campo),
                             std::forward_as_tuple(std::forward<T>(valor)));
    }
    std::vector<std::pair<QString, Valor>> campos_;
    // One bit for each name held, by its length and folded first letter: a
    // name whose bit is clear is not there, and is not looked for. A bit
    // of one name only names its place; under a bit of several (or a name
    // outside ASCII) the list is walked.
    quint64 marcas_ = 0, repetidas_ = 0;
    std::array<quint8, 64> lugares_{};
};

/// What a routine writes to the item row and to its extension row.
struct EscritaImposto {
    CamposEscritos item, extensao;
    void mescla(const EscritaImposto& o)
    {
        item.mescla(o.item);
        extensao.mescla(o.extensao);
    }
};

/// Rounded to cents under the rounding rule in force.
Moeda centavos(Moeda valor);
/// The origin digit of a tax code followed by two digits.
inline QString codigoTributo(const QString& origem, const char* digitos)
{
    const QLatin1String d(digitos);
    const qsizetype n = origem.size() + d.size();
    if (n == 0) {
        // Empty, but not null, as a reserved text is.
        QString r;
        r.reserve(0);
        return r;
    }
    // A document's items mostly repeat the codes made last: those are
    // shared, not made again.
    struct Feito {
        QString origem;
        char digitos[4] = {};
        QString codigo;
    };
    thread_local Feito feitos[4];
    thread_local unsigned proximo = 0;
    const bool curtos = d.size() < qsizetype(sizeof(Feito::digitos));
    if (curtos)
        for (const Feito& f : feitos)
            if (!f.codigo.isNull() && f.origem == origem && d == QLatin1String(f.digitos))
                return f.codigo;
    // Written in place into one text of its final size: no appends.
    QString r(n, Qt::Uninitialized);
    QChar* p = r.data();
    std::copy_n(origem.constData(), origem.size(), p);
    for (qsizetype i = 0; i < d.size(); ++i)
        p[origem.size() + i] = QLatin1Char(d[i]);
    if (curtos) {
        Feito& f = feitos[proximo++ % 4];
        f.origem = origem;
        std::copy_n(digitos, d.size() + 1, f.digitos);
        f.codigo = r;
    }
    return r;
}

} // namespace krav
