#pragma once
// The item's contribution and substitution taxes, each a function of plain
// values returning the fields it writes: PIS and COFINS (one routine on two
// field sets), the service tax, the Simples operation code with its credit,
// the generic ICMS substitution and the IPI code alone. The tax engine calls
// them while it values an item; the cursor wrappers call them alone.

#include "invoicing/impostos/impostos_dados.h"

namespace krav {

/// The fields and standard rates of PIS or COFINS.
struct Contribuicao {
    const char* campoPerc;     ///< `PercPis` (extension and product)
    const char* campoBase;     ///< `VlrBasePis`
    const char* campoCodigo;   ///< `SitTribut_Pis`
    const char* campoAliqQtd;  ///< `PisAliqQtd` (extension and product)
    const char* campoValor;    ///< item `Vlr_Pis`
    const char* campoNatureza; ///< the nature's `PIS` flag
    Moeda padrao1, padrao2;    ///< rates of code 01
    Moeda excluida;            ///< a product rate equal to it is not taken
    /// The field names above as texts, made once (empty: made at each use).
    QString nomePerc, nomeBase, nomeCodigo, nomeAliqQtd, nomeValor;
};
const Contribuicao& contribuicaoPis();
const Contribuicao& contribuicaoCofins();

struct EntradaContribuicao {
    QString flag;   ///< the item nature's flag
    QString origem; ///< the product's origin digit
    Moeda base, perc; ///< as the extension row holds them
    std::optional<Moeda> percProduto;
    QString aliqQtdProduto;
    Moeda quantidade;
};
EscritaImposto calculaContribuicao(const Contribuicao& c, const EntradaContribuicao& e);
/// The same written straight into the lists of an item being valued, as
/// merging the fields returned into them would leave them.
void calculaContribuicao(const Contribuicao& c, const EntradaContribuicao& e, CamposEscritos& item,
                         CamposEscritos& extensao);

struct EntradaIssqn {
    Moeda base, percCabecalho;
    bool servicos = false;
    QString flag, retido;
};
EscritaImposto calculaIssqn(const EntradaIssqn& e);
/// The same into the extension's list (the only one it writes).
void calculaIssqn(const EntradaIssqn& e, CamposEscritos& extensao);

struct EntradaSimples {
    Moeda base;
    bool simples = false;
    QString crt, flag;
    Moeda percCredito;
    QString sitTributItem;
    Moeda btSubstitItem;
};
EscritaImposto calculaCreditoSimples(const EntradaSimples& e);
/// The same into the extension's list (the only one it writes).
void calculaCreditoSimples(const EntradaSimples& e, CamposEscritos& extensao);

struct EntradaSubstituicao {
    Moeda baseSubst, basePropria;
    const ProdutoImposto* produto = nullptr; ///< null: not found
    ClienteImposto cliente;
    std::optional<EstadoImposto> estado;
    ProcuraAliqBase aliqBase;
    QString sitTributItem;
    NaturezaImposto naturezaItem;
    QString icmsNaturezaMotor; ///< `Icms` flag of the nature the engine looked up
    int tipoNotaCabecalho = 0;
    Moeda quantidade, precoUnit;
};
struct ResultadoSubstituicao {
    EscritaImposto escrita;
    Moeda base, valor;
    bool cst30 = false; ///< the CST being built becomes origin + "30"
};
ResultadoSubstituicao calculaIcmsSubst(const EntradaSubstituicao& e);

/// The two IPI digits of the flags I, O, N, E and S, by the CFOP's side
/// (above 4999 or not); null for any other flag.
const char* digitosIpi(bool saida, const QString& flag);

/// The IPI code of a labour item or a reversal: origin digit + two digits.
QString cstIpi(int cfop, const QString& flagIpi, const QString& origem);

} // namespace krav
