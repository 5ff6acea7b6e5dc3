#pragma once
// "Cadastro / Emissão de Conhecimentos de Transporte Rodoviário": the
// companion row of a road transport document, edited on the kept-values
// frame when "Incluir" or "Alterar" opens the invoice screen's transport
// document. "Gravar" writes the header's client, freight payer and value;
// the companion row waits for the header's transaction (the save writes it
// in its own, with the header), so no row is left without its header.

#include "invoicing/gravacao/conhecimento.h"
#include "invoicing/gravacao/dialogos_nota.h"

#include <QDialog>
#include <functional>
#include <optional>

namespace krav {

class Banco;
class Table;

/// The row "Gravar" accepted, until the save writes it.
std::optional<Conhecimento>& conhecimentoPendente();

/// The client search of the "Pesquisar" buttons: the chosen code, 0 for
/// none (the registry's search, filled at start-up).
std::function<int()>& pesquisaClienteConhecimento();

/// A party's row as the checks read it; none for code 0 or a missing row.
std::optional<ParteConhecimento> LeParteConhecimento(Banco& b, int filial, int codigo);

/// The dialog over `notas`, the header in insert or edit. Inclusion: a new
/// row numbered `numeroIncluido`, dated with the header; alteration: the
/// stored row, parties and freight payer fixed. True when "Gravar" saved.
bool MostraConhecimento(Table& notas, bool inclusao, int numeroIncluido);

/// The dialog as the form registry hands it to the invoice screen: with
/// the property "NumeroConhecimentoIncluido" an inclusion of that number,
/// else the alteration of the current header's row; run on the movement
/// module's current header.
class TfoMovConhecTransp : public QDialog {
public:
    TfoMovConhecTransp();
    int exec() override;
};

/// Fills the save's step that writes the waiting row, and the payer of a
/// CIF document's receivables.
void registraConhecimentoNota();

} // namespace krav
