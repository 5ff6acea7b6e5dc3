/*
 * Chooses the tax code a fiscal printer needs for one coupon item. The printer model picks a row
 * of a fixed table, which gives its special codes and the way its rates are searched. The item is
 * then classed as taxed, substituted, exempt or untaxed from the nature, product, base row or
 * deposit. The last three classes return the model's fixed code at once, while a taxed item has
 * its rate looked up in the tables read from the printer. Nothing here touches the database or the
 * printer, so the result depends only on the arguments.
 */
#include "invoicing/cupom/cupom_nota.h"

#include <vector>

namespace krav {

namespace {

/// How a model finds the code of a taxed rate in its tables.
enum class Busca {
    Slot,            ///< SCHALTER: first slot of `aliquotas` with the rate
    Posicao,         ///< last entry of `aliquotas` with the rate, "%2.2d" of its number
    PosicaoIcmsIss,  ///< as Posicao, ICMS entries; services among ISS entries
    TextoInteiro,    ///< FS345: `codigos` whose text is the whole part as "%2.2d"
    TextoCentesimos, ///< DARUMA: `codigos` whose text is the rate in hundredths
    Epson,           ///< `codigosEpson`, goods and service entries apart
    Sweda,           ///< "T" + Posicao
};

// One row per printer model. The search reads indexes 0 to entradas - 1 of the printer tables
// without a bounds check, so entradas must not exceed their size.
struct Modelo {
    std::array<const char*, 2> nomes;  ///< a second name or nullptr
    const char* substituicao;
    const char* isento;
    const char* naoTributado;
    Busca busca;
    int entradas;         ///< entries searched
    bool schalter;        ///< nature before substitution; no "99" or `Nao_Trib` rule
    bool servicoNivel1;   ///< product `Nivel1` "90": service rate among ISS entries
    const char* naoEncontrado;
    bool soFrenteCaixa = false;
};

// The first matching row wins. A new model needs its three special codes exactly as the printer
// expects them, trailing blanks included.
const std::vector<Modelo>& modelos()
{
    static const std::vector<Modelo> tabela{
        {{"SCHALTER2", nullptr}, "12", "13", "13", Busca::Slot, 10, true, false, "Taxa não cadastrada"},
        {{"SCHALTER30", nullptr}, "16", "17", "17", Busca::Slot, 16, true, false, "Taxa não cadastrada"},
        {{"FS345", "FS300"}, "F ", "I ", "N ", Busca::TextoInteiro, 16, false, false,
         "Percentual de Tributacao nao Encontrado"},
        {{"BEMATECH", nullptr}, "FF", "II", "NN", Busca::Posicao, 16, false, false, "Percentual de Tributacao nao Encontrado"},
        {{"DARUMA345", "FS600"}, "FF", "II", "NN", Busca::TextoCentesimos, 16, false, false,
         "Percentual de Tributacao nao Encontrado"},
        {{"BEMAFI32", "MP2100"}, "FF", "II", "NN", Busca::PosicaoIcmsIss, 16, false, true,
         "Percentual de issqn nao encontrado"},
        {{"EPSON", nullptr}, "F ", "I ", "N ", Busca::Epson, 16, false, false,
         "Codigo tributario em branco : Percentual de Icms ou de issqn nao encontrado"},
        {{"SWEDA", nullptr}, "F  ", "I  ", "N  ", Busca::Sweda, 16, false, false, "Percentual de Tributacao nao Encontrado", true},
    };
    return tabela;
}

/// The cells where the till's coupon departs from the invoice screen's.
Modelo naVariante(Modelo m, VarianteCupom v)
{
    if (v != VarianteCupom::FrenteCaixa)
        return m;
    const QString nome = QString::fromLatin1(m.nomes[0]);
    if (nome == QLatin1String("EPSON")) {
        m.substituicao = "F";
        m.isento = "I";
        m.naoTributado = "N";
    } else if (nome == QLatin1String("BEMATECH")) {
        // Under this variant a product of level "90" takes the service rate and is searched among
        // the entries marked as ISS.
        m.servicoNivel1 = true;
    }
    return m;
}

// Names match after trimming and upper-casing, so " epson " finds EPSON. A row marked
// soFrenteCaixa is passed over outside the till, as if the model were unknown.
std::optional<Modelo> modeloDe(const QString& nome, VarianteCupom v)
{
    const QString chave = nome.trimmed().toUpper();
    for (const Modelo& m : modelos()) {
        if (m.soFrenteCaixa && v != VarianteCupom::FrenteCaixa)
            continue;
        for (const char* n : m.nomes)
            if (n && chave == QLatin1String(n))
                return naVariante(m, v);
    }
    return std::nullopt;
}

enum class Classe { Tributado, Substituicao, Isento, NaoTributado };

// Compares as Moeda, not as double, so both sides have the same fixed precision and binary noise
// in the printer's rate does not spoil the match.
bool mesmaTaxa(double taxa, Moeda r)
{
    return Moeda::deDouble(taxa) == r;
}

QString doisDigitos(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

/// Last entry among `aliquotas` whose rate equals `r` and whose mark passes.
template <typename Filtro>
int ultimaPosicao(const TabelasAliquotasCupom& t, int entradas, Moeda r, Filtro passa)
{
    int achou = -1;
    for (int k = 0; k < entradas; ++k)
        if (passa(t.aliquotas[size_t(k)].iss) && mesmaTaxa(t.aliquotas[size_t(k)].taxa, r))
            achou = k;
    return achou;
}

} // namespace

// Asks with the till variant because it admits every row of the table, including those marked
// soFrenteCaixa.
bool modeloRegistraItens(const QString& modelo)
{
    return modeloDe(modelo, VarianteCupom::FrenteCaixa).has_value();
}

// Works in three steps: class, rate, search. A rate left at zero means "not decided yet" and is
// replaced by aliquotaPadrao before the search.
CodigoCupom CodigoTributacaoCupom(const EntradaCodigoCupom& e, const TabelasAliquotasCupom& t)
{
    CodigoCupom saida;
    const std::optional<Modelo> achado = modeloDe(e.modelo, e.variante);
    if (!achado)
        return saida; // a model that registers nothing
    const Modelo& m = *achado;

    const bool naturezaTributada = e.icmsNatureza == QLatin1String("T");
    const bool servicoProduto = m.servicoNivel1 && e.nivel1Produto == QLatin1String("90");
    // On EPSON the item's nature decides: a filled ISSQN mark other than "I" makes it a service.
    const bool servicoEpson = m.busca == Busca::Epson && !e.issqnNaturezaItem.isEmpty() &&
                              e.issqnNaturezaItem != QLatin1String("I");
    const bool servico = servicoProduto || servicoEpson;
    // EPSON ignores the deposit rule and goes by product and nature even under "DP".
    const bool porDeposito = e.tipoTribut == QLatin1String("DP") && m.busca != Busca::Epson;

    Classe classe = Classe::Tributado;
    Moeda r;
    // A service skips the classes altogether: neither substitution nor an untaxed nature changes
    // its code.
    if (servico) {
        r = e.percIssqn;
    } else if (!porDeposito) {
        const bool subst = e.substTribProduto == QLatin1String("S");
        // The order matters: with an untaxed nature and a substituted product, the SCHALTER models
        // answer untaxed and the others substitution.
        if (m.schalter && !naturezaTributada)
            classe = Classe::NaoTributado;
        else if (subst)
            classe = Classe::Substituicao;
        else if (!naturezaTributada)
            classe = Classe::NaoTributado;
        else if (e.aliqBase) {
            const Moeda cem = Moeda::deInteiro(100);
            // Base 0 is exempt and base 60 takes the row's coupon rate. Base 100 leaves the rate
            // at zero, so the standard rate applies.
            if (e.aliqBase->baseIcms == Moeda())
                classe = Classe::Isento;
            else if (e.aliqBase->baseIcms < cem)
                r = e.aliqBase->aliqCupom;
            // Tested after the base, so a rate of 99 turns even a zero-base, exempt product into
            // untaxed.
            if (!m.schalter && e.aliqBase->aliqCupom == Moeda::deInteiro(99))
                classe = Classe::NaoTributado;
        }
    } else if (!naturezaTributada) {
        classe = Classe::NaoTributado;
    } else if (e.deposito) {
        const LinhaDepositoCupom& d = *e.deposito;
        if (d.substTrib == QLatin1String("S"))
            classe = Classe::Substituicao;
        else if (!m.schalter && d.naoTrib == QLatin1String("S"))
            classe = Classe::NaoTributado;
        else if (d.baseIcms != Moeda())
            r = d.aliqCupom;
        else
            classe = Classe::Isento;
    }

    // For slot printers the fixed code is also the slot number: "12" gives slot 12.
    auto especial = [&](const char* codigo) {
        saida.codigo = QString::fromUtf8(codigo);
        if (m.busca == Busca::Slot)
            saida.slot = saida.codigo.toInt();
        return saida;
    };
    switch (classe) {
    case Classe::Substituicao: return especial(m.substituicao);
    case Classe::Isento: return especial(m.isento);
    case Classe::NaoTributado: return especial(m.naoTributado);
    case Classe::Tributado: break;
    }

    // Reached by full-base products, by items without a base or deposit row, and by services whose
    // branch rate is zero.
    if (r == Moeda())
        r = e.aliquotaPadrao;

    switch (m.busca) {
    case Busca::Slot:
        // Slots are numbered from 0 and the code is the bare index: a rate found at index 3 gives
        // slot 3 and code "3".
        for (int k = 0; k < m.entradas; ++k)
            if (mesmaTaxa(t.aliquotas[size_t(k)].taxa, r)) {
                saida.slot = k;
                saida.codigo = QString::number(k);
                return saida;
            }
        break;
    case Busca::Posicao:
    case Busca::Sweda:
    case Busca::PosicaoIcmsIss: {
        const bool icmsIss = m.busca == Busca::PosicaoIcmsIss;
        // Services accept only entries with a nonzero ISS mark. Goods skip mark 1 on
        // PosicaoIcmsIss models and accept any entry on the others.
        const int k = ultimaPosicao(t, m.entradas, r, [&](int iss) {
            if (servico)
                return iss != 0;
            return !icmsIss || iss != 1;
        });
        if (k >= 0) {
            // Printer positions start at 1, so index 0 gives "01", or "T01" on SWEDA.
            saida.codigo = (m.busca == Busca::Sweda ? QStringLiteral("T") : QString()) + doisDigitos(k + 1);
            return saida;
        }
        break;
    }
    case Busca::TextoInteiro:
    case Busca::TextoCentesimos: {
        const qint64 inteiro = r.unidades() / Moeda::Escala;
        // The whole-part text drops decimals: 7.00 and 7.50 both look for "07". In hundredths,
        // 18.00 looks for "1800" and 5.00 for "0500".
        const QString procurado = m.busca == Busca::TextoInteiro
                                      ? doisDigitos(inteiro)
                                      : QStringLiteral("%1").arg(r.unidades() / 100, 4, 10, QLatin1Char('0'));
        int achou = -1;
        for (int k = 0; k < m.entradas; ++k)
            if (t.codigos[size_t(k)].taxa == procurado)
                achou = k;
        if (achou >= 0) {
            const QString& texto = t.codigos[size_t(achou)].taxa;
            // FS345 answers with the code stored beside the text; DARUMA builds it from the text
            // itself, "1800" becoming "18,00".
            saida.codigo = m.busca == Busca::TextoInteiro ? t.codigos[size_t(achou)].codigo
                                                         : texto.left(2) + QLatin1Char(',') + texto.mid(2, 2);
            return saida;
        }
        break;
    }
    case Busca::Epson: {
        // Here the text has no leading zero: 18.00 gives "1800" but 5.00 gives "500".
        const QString procurado = QString::number(r.paraDouble(), 'f', 2).remove(QLatin1Char('.'));
        int achou = -1;
        for (int k = 0; k < m.entradas; ++k) {
            const auto& c = t.codigosEpson[size_t(k)];
            if (c.codigo.isEmpty())
                continue;
            const bool deServico = c.codigo == QLatin1String("FS") || c.codigo == QLatin1String("NS") ||
                                   c.codigo == QLatin1String("IS");
            // Goods and services may share a rate, so the kind of entry must match as well as the
            // text.
            if (deServico == servico && c.taxa == procurado)
                achou = k;
        }
        if (achou >= 0) {
            saida.codigo = t.codigosEpson[size_t(achou)].codigo;
            return saida;
        }
        break;
    }
    }
    // Reached only when a taxed rate is in none of the searched entries; the caller shows the
    // model's message and stops.
    saida.encontrado = false;
    saida.mensagem = QString::fromUtf8(m.naoEncontrado);
    return saida;
}

} // namespace krav
