#pragma once
// "Clonar Nota Fiscal P/ Outra Empresa" of the invoice list's pop-up: the
// current document, under its own number, into another company of the
// installation. The copy itself is the shared ClonaNotaFiscal
// (services/copia.h); this command finds the document, checks the right,
// lets the user pick the destination among the companies the branch may
// clone into and hands over.

#include "print/selecao_multipla.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace krav {

class JanelaFaturaLogica;

/// The company codes of "EmpresasDispClonagemEntreEmp" (codes separated
/// by commas, blanks around them allowed). Empty text: every company (an
/// empty list). Nothing when a piece is not a whole number.
std::optional<std::vector<int>> empresasDisponiveisClonagem(const QString& parametro);

/// The company list's lookup, one pick, restricted to `codigos` when any
/// are given (each a bound value).
PedidoSelecaoMultipla pedidoEmpresasClonagem(const std::vector<int>& codigos);

class ClonagemNota {
public:
    explicit ClonagemNota(JanelaFaturaLogica& j);

    /// The command. True when a copy was made (NumeroNotaClonada set).
    bool ClonarNotaFiscalPOutraEmpresa1Click();

    /// The company lookup (the multi-selection window over the
    /// installation's list by default); the picked code, or nothing.
    std::function<std::optional<QString>(const PedidoSelecaoMultipla&)> escolheEmpresa;

private:
    JanelaFaturaLogica& j_;
};

} // namespace krav
