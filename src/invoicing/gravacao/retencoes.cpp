/*
 * Lets the user confirm or correct a document's tax retentions, carrying them between a
 * ValoresRetencao and five text boxes. The constructor lays out the boxes and attaches their
 * checks; each call of mostra then fills them from the caller's struct, runs the dialog and reads
 * the texts back into the same struct. The dialog object lives as long as the class and serves
 * repeated calls, so its boxes are cleared before each filling.
 */
#include "invoicing/gravacao/retencoes.h"

#include "core/dialogos.h"
#include "core/formato.h"

namespace krav {

namespace {

const QString kPercMP135 = QStringLiteral("PercMP135");
const QString kPercIrrf = QStringLiteral("PercIRRF");
const QString kVlrMP135 = QStringLiteral("eVlrMp135");
const QString kVlrIrrf = QStringLiteral("eVlrIRRF");
const QString kVlrInss = QStringLiteral("eVlrInss");

} // namespace

CampoValores caixaValores(const QString& nome, const char* rotulo, int maximo, bool somenteLeitura, bool visivel)
{
    CampoValores c;
    c.nome = nome;
    c.rotulo = QString::fromUtf8(rotulo);
    c.maximo = maximo;
    c.somenteLeitura = somenteLeitura;
    c.visivel = visivel;
    return c;
}

// Callers must tell none from zero: a blank box gives 0.0 and passes, while "abc" gives no value
// and fails the check.
std::optional<double> numeroDaCaixa(const DialogoValores& d, const QString& campo, bool avisa)
{
    const QString t = d.valor(campo).trimmed();
    if (t.isEmpty())
        return 0.0;
    try {
        return StrToFloat(t);
    } catch (const ErroConversao& e) {
        if (avisa)
            dialogos().erro(e.mensagem());
        return std::nullopt;
    }
}

CalculoRetencoes::CalculoRetencoes()
    : dialogo(QStringLiteral("TfoCalcMP135"), QStringLiteral("Cálculo dos impostos"),
              {caixaValores(kPercMP135, "% Mp 135"), caixaValores(kPercIrrf, "% IRRF"), caixaValores(kVlrMP135, "Valor Mp 135"),
               caixaValores(kVlrIrrf, "Valor IRRF"), caixaValores(kVlrInss, "Valor Inss")},
              QStringLiteral("Continuar"))
{
    dialogo.aoSair = [](DialogoValores& d, const QString& campo) { return numeroDaCaixa(d, campo).has_value(); };
    // Gives back the name of the first box that does not convert. The loop stops there, so one
    // message is shown even when several boxes are wrong.
    dialogo.aoConfirmar = [](DialogoValores& d) -> std::optional<QString> {
        for (const QString& c : {kPercMP135, kPercIrrf, kVlrMP135, kVlrIrrf, kVlrInss})
            if (!numeroDaCaixa(d, c))
                return c;
        return std::nullopt;
    };
}

bool CalculoRetencoes::mostra(ValoresRetencao& v)
{
    dialogo.limpa();
    dialogo.define(kPercMP135, FloatToStr(v.percMP135));
    dialogo.define(kPercIrrf, FloatToStr(v.percIrrf));
    dialogo.define(kVlrMP135, FloatToStr(v.mp135.paraDouble()));
    dialogo.define(kVlrIrrf, FloatToStr(v.irrf));
    dialogo.define(kVlrInss, FloatToStr(v.inss));
    const bool ok = dialogo.mostra();
    // A percentage left unreadable keeps what the row had.
    const auto le = [this](const QString& c, double& destino) {
        const QString t = dialogo.valor(c).trimmed();
        try {
            destino = t.isEmpty() ? 0.0 : StrToFloat(t);
        } catch (const ErroConversao&) {
        }
    };
    le(kPercMP135, v.percMP135);
    le(kPercIrrf, v.percIrrf);
    if (ok) {
        // Starts from the current amount because le leaves its target untouched when the text does
        // not convert.
        double mp135 = v.mp135.paraDouble();
        le(kVlrMP135, mp135);
        v.mp135 = Moeda::deDouble(mp135);
        le(kVlrIrrf, v.irrf);
        le(kVlrInss, v.inss);
    }
    return ok;
}

} // namespace krav
