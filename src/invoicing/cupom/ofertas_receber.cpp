/*
 * Runs the receivable screens that a table assigns to an invoice model, one effect after another
 * in table order. One set of presets lives for the whole run: the `Presets` effect fills it and
 * later effects open their screens with it.
 */
#include "invoicing/cupom/ofertas_receber.h"

#include "invoicing/cupom/fechamento_cupom_nota.h"

#include <QWidget>
#include <algorithm>

namespace krav {

// A model may appear in several rows; each adds its effect, and a model in none gives an empty
// list.
std::vector<OfertaReceber> ofertasDoModelo(const std::vector<LinhaOfertasReceber>& tabela, int modeloNf)
{
    std::vector<OfertaReceber> r;
    for (const LinhaOfertasReceber& l : tabela)
        if (std::find(l.modelos.begin(), l.modelos.end(), modeloNf) != l.modelos.end())
            r.push_back(l.efeito);
    return r;
}

void ExecutaOfertasReceber(const std::vector<LinhaOfertasReceber>& tabela, int modeloNf, int fatModNf,
                           const DocumentoOfertas& d, const QString& docFinalDuplicata)
{
    PresetsTelasReceber presets;
    // `Presets` must precede the effects that use it in the table, or their screens open without
    // the document's values.
    for (OfertaReceber e : ofertasDoModelo(tabela, modeloNf)) {
        switch (e) {
        case OfertaReceber::Presets:
            presets.duplicata = presetsTelaReceber(false, d.codClifor, d.numNota, d.dtEntrada, docFinalDuplicata);
            presets.boleto = presetsTelaReceber(true, d.codClifor, d.numNota, d.dtEntrada, QStringLiteral("999999"));
            // The chooser hands these to the receipt it opens.
            presets.escolha = {{QStringLiteral("Cod_Clifor"), d.codClifor}, {QStringLiteral("Vlr_Nota"), d.vlrNota.paraDouble()}};
            // The receipt's presets are the chooser's values: made, filled
            // and dropped unseen, it leaves them for the receipt.
            delete CriaTelaRegistrada(QStringLiteral("TfoEscolheDupBole"), presets.escolha);
            break;
        case OfertaReceber::MostraDuplicata: {
            QObject* tela = CriaTelaRegistrada(QStringLiteral("TfoEmiteDuplicata"), presets.duplicata);
            // Shown without blocking, so the window frees itself on closing. Anything that is not
            // a widget is deleted at once, and deleting null does nothing.
            if (auto* janela = qobject_cast<QWidget*>(tela)) {
                janela->setAttribute(Qt::WA_DeleteOnClose);
                janela->show();
            } else {
                delete tela;
            }
            break;
        }
        case OfertaReceber::Escolha:
            EscolheImpressaoReceber(fatModNf, d.numNota, d.dtEntrada, presets);
            break;
        case OfertaReceber::BoletoBanrisul: {
            // Works on a copy, so the bank index does not reach later effects.
            QVariantMap boleto = presets.boleto;
            boleto.insert(QStringLiteral("cbBanco"), 6);
            AbreTelaRegistrada(QStringLiteral("TfoEmiteBoleto"), boleto);
            break;
        }
        }
    }
}

} // namespace krav
