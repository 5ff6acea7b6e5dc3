#pragma once
// Which installations enter labour as items or as one line, when the save
// opens a labour dialog and when a labour companion document is made. The
// save's list and the companion's list differ (162 enters items but its
// companion takes the line; 205 and 207 the other way), so each has its
// own predicate.

#include "core/moeda.h"

namespace krav::instalacoes {

/// The save shows the labour items editor (207 only with history 69).
bool itensMaoDeObraNaGravacao(int fatModNf, int estHist);
/// The companion copies the labour items (else it takes the labour line).
bool itensMaoDeObraNaCompanheira(int fatModNf);

enum class DialogoMaoDeObra { Nenhum, Itens, Linha };

struct SituacaoMaoDeObra {
    bool filialMaoObra = false;      ///< the branch's `MaoObra` "S"
    int fatModNf = 0, estHist = 0, tipoNota = 0, natOper = 0;
    bool regravaDuplicatas = false;
    bool mostrarTelaServicos = false; ///< "MostrarTelaMaoObraServicos"
};
/// Whether the save deals with labour at all (its totals are cleared then,
/// whatever dialog follows): a labour branch, or 207's history 69 on a
/// type 3 document, and a nature other than 5124, 6124, 5933, 6933.
bool maoDeObraNaGravacao(const SituacaoMaoDeObra& s);
/// The labour dialog the save opens, if any.
DialogoMaoDeObra dialogoMaoDeObra(const SituacaoMaoDeObra& s);

struct SituacaoCompanheira {
    bool filialMaoObra = false;
    int fatModNf = 0, estHist = 0, tipoOrigem = 0;
    Moeda totalMaoDeObra;
};
/// Whether the saved goods document gets a labour companion.
bool fazNotaMaoDeObra(const SituacaoCompanheira& s);

} // namespace krav::instalacoes
