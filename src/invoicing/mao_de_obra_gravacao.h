#pragma once
// The labour of a goods invoice during its save (prepare phase): the
// dialog the branch and installation get (instalacoes_mao_obra.h: the
// labour items editor or the one labour line), what the line leaves for the
// companion service invoice, and the labour MP 135 retention with its
// question and, for installation 8, the retention dialog.

#include "core/moeda.h"

#include <QString>
#include <functional>
#include <memory>

namespace krav {

class MaoDeObraItens;
class MovFaturaLogica;

/// What the labour dialogs leave for the rest of the save, the companion
/// service invoice and the print layouts.
struct DadosMaoDeObra {
    std::unique_ptr<MaoDeObraItens> editor; ///< kept after its window closed
    int codigoProduto = 0;
    QString unidade;
    double quantidade = 0;
    Moeda precoUnitario;
    QString descricao;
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
/// Plugs the step into the invoice save.
void registraMaoDeObraNota();

} // namespace krav
