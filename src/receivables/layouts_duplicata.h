#pragma once
// The two receivable-note layouts that do not depend on the installation:
// the complete note drawn with text rules on plain paper (two to a page of
// 66 rows, the place on the page kept in the engine's LinhaAtual between
// calls) and the rough copy (one page of 33 rows per note, always text).

#include "receivables/emissao_duplicatas.h"

namespace krav {

class MotorImpressao;

/// DupCopias copies of the complete note, continuing on the page the
/// previous call left open; a page left with one note is printed by the run.
void ImprimeDuplicataCompleta(MotorImpressao& m, const NotaDuplicata& n);
/// One rough-copy page.
void ImprimeDuplicataRascunho(MotorImpressao& m, const NotaDuplicata& n);

} // namespace krav
