#pragma once
// The consultations the product registry opens for the product under the
// list's cursor: the list's pop-up items and the two buttons beside them,
// each with the right it asks, and the description-log viewer.

#include "ui/janela_consulta.h"

#include <QString>
#include <functional>
#include <vector>

class QPushButton;

namespace krav {

class ProdutoLogica;
class TFoCadProduto;

/// One consultation: its menu text, the right it asks while named rights
/// are on (empty: none) and what it opens for the product's code.
struct ConsultaProduto {
    QString rotulo;
    QString direito;
    std::function<void(TFoCadProduto&, int codigo)> acao;
};

/// The pop-up items in their order.
std::vector<ConsultaProduto> consultasProduto();

/// The description log of the product under the cursor: the names it had
/// before each change, one row a day.
ConfigJanelaConsulta configLogDescricaoProduto(ProdutoLogica& l);
/// "Consulta Log de Alteração de Descrição do Produto": the right, then the
/// viewer, modal and freed on closing.
void ConsultaLogDescricaoProduto(ProdutoLogica& l, QWidget* pai = nullptr);

/// Runs one consultation for the list's current product (nothing while
/// editing or on an empty list; a refused right ends it quietly).
void executaConsultaProduto(TFoCadProduto& tela, const ConsultaProduto& c);

/// Puts the items on the list's pop-up menu, ahead of the frame's own, and
/// returns the buttons "Movimentação" and "Imp Importação" wired to theirs.
std::pair<QPushButton*, QPushButton*> ligaConsultasProduto(TFoCadProduto& tela);

} // namespace krav
