#pragma once
// The labour companion of a goods invoice: the service document (type 2, or
// 8 beside a type 3 document) with the goods invoice's number, client and
// entry date that carries its labour, written after the goods save and its
// print. Its own chain: every record lock first (the user may give up, and
// then nothing is written), then one transaction (header, values, nature,
// items or the one labour line, processing origin, stock balances), the
// messages after it.

#include "core/moeda.h"
#include "invoicing/gravacao/gravacao_nota.h"

#include <QString>
#include <optional>

namespace krav {

class Banco;
class MovFaturaLogica;

/// What the save hands the companion.
struct EntradaNotaMaoDeObra {
    /// The goods document; `tipoNota` is its type when the save began.
    ChaveDocumento origem;
    int fatModNf = 0;
    bool itens = false;         ///< the labour items move over (else one labour line)
    bool atualizaSaldo = true;  ///< stock balances recomputed in the transaction
    Moeda total, desconto, icms; ///< labour totals
    Moeda baseDespesasTributada, baseDespesasIsenta; ///< labour share of the expenses (taxed, exempt)
    Moeda frete, seguro, outras; ///< expense remainders
    Moeda pis, cofins, icmsSimples, baseIssqn, issqn, baseIssqnRetido, issqnRetido, basePis, baseCofins;
    Moeda irrfMaoDeObra, mp135, inss; ///< the header's IRRF adds the goods IRRF
    /// The goods IRRF total of the save; without it the goods header's.
    std::optional<Moeda> irrfMercadorias;
    QString descricao, unidade; ///< the labour line
    int codProduto = 0;
    int historicoEditor = 0;    ///< the items editor's history (0: none chosen)
    QString naturezaEditor, complementoEditor;
    int transportadoraAtual = 0; ///< installation 90: carrier of a header without one
};

/// Type of the companion of a document of type `tipoOrigem`.
inline int tipoNotaMaoDeObra(int tipoOrigem) { return tipoOrigem == 3 ? 8 : 2; }

struct NaturezaMaoDeObra {
    int natureza = 0;
    QString complemento;
};
/// The companion's nature: "5"/"6" + `mocfop` by whether the client is in
/// the branch's state (513/613 before 2003); 5925 and 6925 give 5125 and
/// 6125; installation 8 keeps the goods nature unless it is 5102 or 6102.
NaturezaMaoDeObra naturezaNotaMaoDeObra(int fatModNf, int naturezaMercadoria, const QString& complementoMercadoria,
                                       bool mesmoEstado, int anoEntrada, const QString& mocfop);

/// A goods header whose ICMS bases are all 0 gives way to its companion,
/// unless goods items (numbered up to 1000) still hang on it.
inline bool apagaCabecalhoMercadoria(Moeda basesIcms, int itensMercadoria)
{
    return basesIcms == Moeda() && itensMercadoria == 0;
}

/// "Historico Mao de obra nao cadastrado".
inline constexpr char16_t HistoricoMaoDeObraAusente[] = u"Historico Mao de obra nao cadastrado";

/// Writes the companion. False, with nothing written, when the user gave
/// up at a held row or the transaction failed (each is said after).
bool GravaNotaMaoDeObra(Banco& b, const EntradaNotaMaoDeObra& e);

/// The save's last step on the main route: the companion when the branch
/// and installation make one.
void notaMaoDeObraDepoisDaGravacao(MovFaturaLogica& l);

} // namespace krav
