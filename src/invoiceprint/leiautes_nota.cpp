/*
 * Fills the map through which the print dispatcher finds a layout routine by name. Some entries
 * call a routine directly, some first ask which of two forms to use, and the rest are made in two
 * loops that take the name from each configuration's `rotina`. A later assignment to the same name
 * replaces the earlier one, so the order inside registraLeiautesNota() matters.
 */
#include "invoiceprint/leiautes_nota.h"

#include "core/dialogos.h"
#include "invoiceprint/folha_linhas.h"
#include "invoiceprint/impressao_nota.h"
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
    // The dialog is local and its result is dropped, so the answer is read from the shared
    // escolhaModeloNota(). One choice therefore serves later prints too, even of another model
    // that uses this selector.
    if (!escolhaModeloNota().criada) {
        TfoEscolheNota escolha;
        dialogos().executa(escolha);
    }
    return escolhaModeloNota().indice;
}

void registraLeiautesNota()
{
    auto& r = rotinasImpressaoNota();
    // Prints the form straight away; the entry "ImprimeNotaModelo187" at the end goes through the
    // dialog first.
    r[QStringLiteral("ImprimeNotaModelo187Formulario")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        ImprimeLeiauteNota(configModelo187(), e, m);
    };
    r[QStringLiteral("ImprimeNotaModelo71")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        ImprimeLeiauteNota(configModelo71(), e, m);
    };
    r[QStringLiteral("ImprimeNotaModelo86")] = ImprimeNotaModelo86;
    r[QStringLiteral("ImprimeNotaModelo95")] = ImprimeNotaModelo95;
    r[QStringLiteral("ImprimeNotaModelo45")] = ImprimeNotaModelo45;
    // The routine has a second overload taking a `Banco`, so a lambda picks the one with the map's
    // signature.
    r[QStringLiteral("ImprimeNotaModelo99Consumidor")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        ImprimeNotaModelo99Consumidor(e, m);
    };
    // Model 99's selector: its invoice form is not built here, so its
    // first choice says so; the other prints the quote.
    r[QStringLiteral("ImprimeNotaModelo99")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        if (EscolhaFormularioNota() == 0)
            dialogos().avisa(QString::fromUtf16(SemLeiauteNota) + QStringLiteral("99"));
        else
            ImprimeNotaModelo99Consumidor(e, m);
    };
    r[QStringLiteral("ImprimeConhecimentoModelo191")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        ImprimeConhecimentoModelo191(e, m);
    };
    r[QStringLiteral("ImprimeNotaModelo207Grafico")] = ImprimeNotaModelo207Grafico;
    r[QStringLiteral("ImprimeNotaModelo13")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        ImprimeNotaModelo13e43(configModelo13Unica(), e, m);
    };
    r[QStringLiteral("ImprimeNotaModelo43")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        ImprimeNotaModelo13e43(configModelo43Unica(), e, m);
    };
    // Each lambda copies the pointer, not the configuration, so the configurations must live as
    // long as the map.
    for (const ConfigLeiauteNota* c : {&configModelo56(), &configModelo62(), &configModelo65(), &configModelo75(), &configModelo82(),
                                         &configModelo137(), &configModelo13Unica(), &configModelo43Unica(),
                                         &configModelo83(), &configModelo90(), &configModelo95Unica(), &configModelo207(),
                                         &configModelo191(), &configModelo198(), &configModelo45Unica(), &configModelo101(), &configModelo102(), &configModelo190(), &configModelo194(), &configModelo7()})
        r[c->rotina] = [c](const EntradaImpressaoNota& e, MotorImpressao& m) { ImprimeLeiauteNota(*c, e, m); };
    // The result of ImprimeFolhaLinhas() is dropped here: when the user declines the confirmation
    // or the output fails, the dispatcher is not told and goes on to its offers. Model 99's quote
    // is absent because it has its own entry above.
    for (const ConfigFolhaLinhas* c : {&configModelo170(), &configModelo192(), &configModelo193(), &configModelo13Consumidor(),
                                       &configModelo131Consumidor(), &configModelo200(), &configModelo45Consumidor()})
        r[c->rotina] = [c](const EntradaImpressaoNota& e, MotorImpressao& m) { ImprimeFolhaLinhas(*c, e, m); };
    // Model 187 has one form: the model dialog is shown on the first print
    // of the run and its choice does not matter.
    r[QStringLiteral("ImprimeNotaModelo187")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        EscolhaFormularioNota();
        ImprimeLeiauteNota(configModelo187(), e, m);
    };
    // Likewise model 192's sale sheet.
    r[QStringLiteral("ImprimeNotaModelo192")] = [](const EntradaImpressaoNota& e, MotorImpressao& m) {
        EscolhaFormularioNota();
        ImprimeFolhaLinhas(configModelo192(), e, m);
    };
}

} // namespace krav
