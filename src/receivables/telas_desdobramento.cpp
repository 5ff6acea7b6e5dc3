/*
 * Installs the handler that shows one of two modal split dialogs, chosen by the entry's baixa
 * flag, and turns the outcome into a PlanoDesdobramento.
 */
#include "receivables/telas_desdobramento.h"

#include "core/dialogos.h"
#include "data/sessao.h"
#include "receivables/TFoDesdobDupli.h"
#include "receivables/TfoDesdobDupli_Baixa.h"

namespace krav {

void registraTelasDesdobramento()
{
    telaDesdobramento() = [](const EntradaDesdobramento& e) {
        Banco& b = bancoEmpresa();
        if (e.baixa) {
            TfoDesdobDupli_Baixa w(b, e);
            if (dialogos().executa(w) == QDialog::Accepted)
                return w.logica.plano;
            // A refused dialog yields a fresh plan with just the cancelled flag set, dropping
            // whatever w.logica had built.
            PlanoDesdobramento cancelado;
            cancelado.cancelado = true;
            return cancelado;
        }
        TFoDesdobDupli w(b, e);
        // Closed without its buttons: as "Cancelar".
        if (dialogos().executa(w) != QDialog::Accepted && w.logica.plano.auditoria.empty())
            w.logica.planoCancelado();
        return w.logica.plano;
    };
}

} // namespace krav
