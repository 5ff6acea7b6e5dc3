#pragma once
// The labour of a goods invoice during its save: in the prepare phase the
// dialog the branch and installation get (instalacoes_mao_obra.h: the
// labour items editor or the one labour line), then the labour items'
// share of the expenses the goods left and their taxes on values, the
// labour MP 135 retention with its question and, for installation 8, the
// retention dialog; in the save's transaction the labour items' shares and
// taxes and the header's IRRF. What it leaves feeds the receivables and
// the companion service invoice.

#include "core/moeda.h"
#include "invoicing/gravacao/despesas_gravacao.h"
#include "invoicing/gravacao/despesas_nota.h"
#include "invoicing/gravacao/totais_nota.h"

#include <QString>
#include <functional>
#include <memory>

namespace krav {

class MaoDeObraItens;
class MovFaturaLogica;

/// The labour totals of a save, apart from the goods totals.
struct TotaisMaoDeObra {
    Moeda btDespesas, biDespesas, boDespesas; ///< the labour share of the expenses (taxed, exempt, other)
    Moeda pis, basePis, cofins, baseCofins, icmsSimples;
    Moeda issqn, baseIssqn, issqnRetido, baseIssqnRetido;
    Moeda irrf;                 ///< `ValorRetencaoIrrf`
};

/// The labour totals of an item pass over the labour items.
TotaisMaoDeObra totaisMaoDeObra(const RateioDespesas& rateio, const TotaisNota& itens);

/// `TotalMaoDeObra` after the labour expense pass: a document whose value
/// is 0 adds the three labour expense bases to it.
Moeda totalMaoDeObraComDespesas(Moeda total, Moeda valorNota, const TotaisMaoDeObra& t);

/// What the labour dialogs and passes leave for the rest of the save, the
/// companion service invoice and the print layouts.
struct DadosMaoDeObra {
    std::unique_ptr<MaoDeObraItens> editor; ///< kept after its window closed
    int codigoProduto = 0;
    QString unidade;
    double quantidade = 0;
    Moeda precoUnitario;
    QString descricao;
    TotaisMaoDeObra totais;
    Moeda retencaoInss;           ///< `ValorRetencaoInss` as the save left it
    Moeda frete, seguro, outras;  ///< the expense remainders of the goods pass
    /// The labour items' writes, made in the save's transaction.
    std::vector<ItemDespesaPreparado> escritas;
    /// The goods header's `VLR_IRRF` when the labour items carry IRRF.
    std::optional<Moeda> irrfCabecalho;
    /// The goods IRRF total of the save, once the labour step has run.
    std::optional<Moeda> irrfMercadorias;
    ~DadosMaoDeObra();
};

/// The labour of this save: created on first use.
DadosMaoDeObra& dadosMaoDeObra(MovFaturaLogica& l);

/// The MP 135 retention on a labour total; 0 when negative or for a client
/// in the Simples regime. `perguntaOmitir` is asked for totals below
/// 5000.00 and true zeroes it.
Moeda retencaoMP135MaoDeObra(Moeda total, double percMP135, bool clienteSimples, const std::function<bool(Moeda)>& perguntaOmitir);

/// The save's labour step, prepare phase. The windows are replaceable in
/// tests.
struct JanelasMaoDeObra {
    std::function<void(MaoDeObraItens&, MovFaturaLogica&)> itens;
    std::function<bool(DadosMaoDeObra&, Moeda& total)> linha;
};
JanelasMaoDeObra& janelasMaoDeObra();
bool preparaMaoDeObraNota(MovFaturaLogica& l);
void gravaMaoDeObraNota(MovFaturaLogica& l);
/// Plugs the step into the invoice save.
void registraMaoDeObraNota();

} // namespace krav
