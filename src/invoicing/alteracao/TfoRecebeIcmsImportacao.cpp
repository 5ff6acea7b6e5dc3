/*
 * Lets the user overwrite three totals of an import invoice in a dialog that shows its tax bases
 * and values read-only. The header row is locked first, then the dialog's callbacks fill the
 * fields, check and post the values, and cancel the edit if it is still open at closing. They
 * share the table's edit state and the gravou flag, which becomes the function's result.
 */
#include "invoicing/alteracao/TfoRecebeIcmsImportacao.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/campo_moeda.h"
#include "data/dataset.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "services/registro.h"

#include <iterator>

namespace krav {

namespace {

/// The header's bases and taxes, shown read-only.
const char* const kSomenteLeitura[][2] = {
    {"BT_ICMS", "Base Tribut. Icms"}, {"BI_ICMS", "Base Isenta Icms"}, {"BO_ICMS", "Base Outros Icms"},
    {"BT_IPI", "Base Tribut. Ipi"},   {"BI_IPI", "Base Isenta Ipi"},   {"BO_IPI", "Base Outros Ipi"},
    {"VLR_IPI", "Valor do Ipi"},      {"VLR_ICMS", "Valor do Icms"}};

DialogoValores dialogoAjuste()
{
    std::vector<CampoValores> campos;
    for (const auto& [nome, rotulo] : kSomenteLeitura)
        campos.push_back({QString::fromLatin1(nome), QString::fromUtf8(rotulo), 0, false, {}, true, true});
    for (const auto& [nome, rotulo] : CamposAjusteImportacao)
        campos.push_back({QString::fromLatin1(nome), QString::fromUtf8(rotulo), 20});
    // The cancel button is a field of the dialog, so its click reaches aoMudar under this name.
    campos.push_back({QStringLiteral("BotaoCancelar"), QStringLiteral("Cancelar"), 0, false, {}, true, false, false, true});
    return DialogoValores(QStringLiteral("TfoRecebeIcmsImportacao"),
                          QStringLiteral("Tirvel - Ajustar Valores de Nota de Importação :"), std::move(campos),
                          QStringLiteral("Gravar"));
}

QString texto(Field& f) { return FormatFloat(QStringLiteral("0.00"), leMoeda(f).paraDouble()); }

} // namespace

bool AjustaValoresImportacao(Table& notas, const std::function<void()>& aoTravar, const std::function<void()>& aoGravar)
{
    // A row already in edit or insert is taken as held. A refused lock ends here, before aoTravar
    // has run.
    if (notas.State() != dsEdit && notas.State() != dsInsert && !TravaRegistro(notas))
        return false;
    if (aoTravar)
        aoTravar();
    DialogoValores d = dialogoAjuste();
    bool gravou = false;
    d.aoMostrar = [&](DialogoValores& x) {
        x.limpa();
        for (const auto& [nome, rotulo] : kSomenteLeitura)
            x.define(QLatin1String(nome), texto(notas[QLatin1String(nome)]));
        for (const auto& [nome, rotulo] : CamposAjusteImportacao)
            x.define(QLatin1String(nome), texto(notas[QLatin1String(nome)]));
        x.focoInicial = QLatin1String(CamposAjusteImportacao[0][0]);
    };
    d.aoMudar = [](DialogoValores& x, const QString& campo) {
        if (campo == QLatin1String("BotaoCancelar"))
            x.fecharJanela = true;
    };
    d.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        // All three texts are read before any field is written, so a bad third value leaves the
        // record untouched. Blank text counts as zero.
        Moeda valores[std::size(CamposAjusteImportacao)];
        for (size_t k = 0; k < std::size(CamposAjusteImportacao); ++k) {
            const QString nome = QLatin1String(CamposAjusteImportacao[k][0]);
            const QString t = x.valor(nome).trimmed();
            const std::optional<Moeda> v = t.isEmpty() ? std::optional<Moeda>(Moeda()) : LeMoeda(t);
            if (!v) {
                dialogos().erro(QStringLiteral("Valor inválido: ") + t);
                return nome;
            }
            valores[k] = *v;
        }
        for (size_t k = 0; k < std::size(CamposAjusteImportacao); ++k)
            gravaMoeda(notas[QLatin1String(CamposAjusteImportacao[k][0])], valores[k]);
        // A failed plain post returns the first field's name, as an invalid value returns its own.
        // A failed post with aoGravar returns nothing, as a success does, but gravou stays false.
        if (!aoGravar) {
            if (!GravaRegistro(notas))
                return QLatin1String(CamposAjusteImportacao[0][0]);
        } else if (!GravaComRegistroJunto(notas, aoGravar,
                                          QStringLiteral("Os valores não foram gravados; nada foi alterado.\r"))) {
            return std::nullopt;
        }
        gravou = true;
        return std::nullopt;
    };
    d.aoFechar = [&](DialogoValores&, bool) {
        // Not saved: the header's pending changes go, its lock with them.
        if (notas.State() == dsEdit || notas.State() == dsInsert)
            notas.Cancel();
    };
    d.mostra();
    return gravou;
}

} // namespace krav
