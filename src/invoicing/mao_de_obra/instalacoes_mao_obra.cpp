/*
 * Decides, from the installation number and the document's header values, whether a save deals
 * with labour, which dialog it opens and whether a companion document follows. The two item lists
 * share one base array and differ only in the numbers each predicate adds. The choice of dialog
 * builds on the test for labour, so a change there moves both. No state is kept: the caller fills
 * the situation structs first.
 */
#include "invoicing/mao_de_obra/instalacoes_mao_obra.h"

#include <QString>
#include <algorithm>
#include <array>

namespace krav::instalacoes {

namespace {

// Installations entering labour as items in both lists.
constexpr std::array kItensComuns{5,   7,   8,   13,  53,  54,  65,  73,  75,  82,  83,  90,  95,  101, 111, 115, 116,
                                  121, 122, 123, 127, 128, 131, 133, 134, 135, 144, 149, 151, 153, 156, 160, 165, 169,
                                  172, 173, 174, 178, 183, 185, 187, 190, 191, 194, 198, 200, 203, 208, 212};

bool comum(int fat) { return std::find(kItensComuns.begin(), kItensComuns.end(), fat) != kItensComuns.end(); }

} // namespace

bool itensMaoDeObraNaGravacao(int fat, int estHist) { return comum(fat) || fat == 162 || (fat == 207 && estHist == 69); }

bool itensMaoDeObraNaCompanheira(int fat) { return comum(fat) || fat == 205 || fat == 207; }

bool maoDeObraNaGravacao(const SituacaoMaoDeObra& s)
{
    if (!s.filialMaoObra && !(s.fatModNf == 207 && s.estHist == 69 && s.tipoNota == 3))
        return false;
    for (int n : {5124, 6124, 5933, 6933})
        if (s.natOper == n)
            return false;
    return true;
}

DialogoMaoDeObra dialogoMaoDeObra(const SituacaoMaoDeObra& s)
{
    if (!maoDeObraNaGravacao(s))
        return DialogoMaoDeObra::Nenhum;
    // Leaves maoDeObraNaGravacao true, so the save still clears its labour totals although no
    // dialog opens.
    if (!s.regravaDuplicatas || QString::number(s.natOper).startsWith(QLatin1Char('3')))
        return DialogoMaoDeObra::Nenhum;
    if (!s.mostrarTelaServicos && !itensMaoDeObraNaGravacao(s.fatModNf, s.estHist))
        return DialogoMaoDeObra::Linha;
    // Installations 172, 116 and 5 open the editor only for the type or natures given: 116 with
    // nature 5902 gets it, 116 with 5102 gets no dialog at all rather than the single line.
    const bool mostra = (s.fatModNf != 172 || s.tipoNota == 1) &&
                        (s.fatModNf != 116 || s.natOper == 5902 || s.natOper == 6902) &&
                        (s.fatModNf != 5 || s.natOper == 1902 || s.natOper == 2902);
    return mostra ? DialogoMaoDeObra::Itens : DialogoMaoDeObra::Nenhum;
}

bool fazNotaMaoDeObra(const SituacaoCompanheira& s)
{
    const bool total = s.totalMaoDeObra != Moeda();
    switch (s.fatModNf) {
    case 176:
        return false;
    case 207:
        return s.estHist == 69 && (total || s.tipoOrigem == 3);
    case 172:
        return s.filialMaoObra && total && s.tipoOrigem == 1;
    case 7:
    case 185:
    case 205:
    case 313:
    case 319:
        return s.filialMaoObra && total;
    default:
        // Origin 3 is enough even with a zero total; the cases above narrow or drop that path.
        return s.filialMaoObra && (total || s.tipoOrigem == 3);
    }
}

} // namespace krav::instalacoes
