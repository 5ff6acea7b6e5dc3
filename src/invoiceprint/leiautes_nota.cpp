#include "invoiceprint/leiautes_nota.h"

#include "core/dialogos.h"
#include "invoiceprint/folha_linhas.h"
#include "invoicing/inclusao/TfoEscolheNota.h"
#include "invoicing/inclusao/escolha_serie.h"

namespace krav {

std::map<QString, RotinaImpressaoNota>& rotinasImpressaoNota()
{
    static std::map<QString, RotinaImpressaoNota> r;
    return r;
}

int EscolhaFormularioNota()
{
    if (!escolhaModeloNota().criada) {
        TfoEscolheNota escolha;
        dialogos().executa(escolha);
    }
    return escolhaModeloNota().indice;
}

void registraLeiautesNota()
{
    auto& r = rotinasImpressaoNota();
    r[QStringLiteral("ImprimeNotaModelo187Formulario")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        ImprimeLeiauteNota(configModelo187(), e, m);
    };
    r[QStringLiteral("ImprimeNotaModelo71")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        ImprimeLeiauteNota(configModelo71(), e, m);
    };
    r[QStringLiteral("ImprimeNotaModelo86")] = ImprimeNotaModelo86;
    r[QStringLiteral("ImprimeNotaModelo170")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        ImprimeFolhaLinhas(configModelo170(), e, m);
    };
    // Model 187 has one form: the model dialog is shown on the first print
    // of the run and its choice does not matter.
    r[QStringLiteral("ImprimeNotaModelo187")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        EscolhaFormularioNota();
        ImprimeLeiauteNota(configModelo187(), e, m);
    };
}

} // namespace krav
