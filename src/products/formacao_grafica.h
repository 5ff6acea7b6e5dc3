#pragma once
// "Gráfico - Totais da Lista" and "Grafico Detalhado" of the client price
// screen: one line per price row of the grid, on the graphic report frame
// (A4 landscape). The lines are kept in memory; the totals report saves
// every row it prints first (one row at a time, so a question about one
// row leaves the others saved), the detailed report reads them as stored.

#include "core/moeda.h"
#include "print/relatorio_grafico.h"
#include "products/formacao_impressa.h"
#include "products/precos_cliente.h"

#include <functional>
#include <vector>

namespace krav {

class Banco;

struct LinhaTotaisFormacao {
    int codigo = 0;
    QString descricao;
    Moeda subTotal, perda, perdaTotal, indice, indiceTotal, sugerido, negociado, difCustoVenda;
    Moeda venda;
    CascataMargem cascata;
};

struct LinhaDetalhadaFormacao {
    int codigo = 0;
    QString descricao, unidade;
    LinhaDetalhada figuras;
};

/// Saves each row of `grade` through the screen's alteration (no password
/// 142, the installation's minimum-margin check on) and reads its line.
/// `progresso` hears the number of rows done.
std::vector<LinhaTotaisFormacao> ColetaTotaisFormacao(PrecoClienteLogica& logica, const std::vector<ChavePreco>& grade,
                                                      const std::function<void(int)>& progresso = {});
/// The detailed lines of `grade`, every row read by one query.
std::vector<LinhaDetalhadaFormacao> ColetaDetalhadaFormacao(Banco& b, int fatModNf, const std::vector<ChavePreco>& grade);

RelatorioGrafico RelatorioTotaisFormacao(const QString& nomeFilial, const std::vector<LinhaTotaisFormacao>& linhas);
RelatorioGrafico RelatorioDetalhadoFormacao(const QString& nomeFilial, const QString& nomeCliente,
                                            const std::vector<LinhaDetalhadaFormacao>& linhas);

/// "Confirma Emissao", the saves, then the preview. False when declined.
bool ImprimeTotaisFormacao(PrecoClienteLogica& logica, const std::vector<ChavePreco>& grade,
                           const std::function<void(int)>& progresso = {});
void ImprimeDetalhadoFormacao(Banco& b, const std::vector<ChavePreco>& grade, const QString& nomeCliente);

} // namespace krav
