#include "nfe/impressoes_apos_nfe.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/campo_moeda.h"
#include "data/dataset.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "receivables/recibo.h"

#include <QWidget>
#include <algorithm>

namespace krav {

const std::vector<LinhaImpressoesAposNfe>& tabelaImpressoesAposNfe()
{
    using I = ImpressaoAposNfe;
    static const std::vector<LinhaImpressoesAposNfe> t{
        {{8, 19, 47, 73, 75, 81, 83, 86, 89, 128, 129, 130, 133, 166, 172, 273, 304, 309}, I::Presets},
        {{73, 83, 130, 133, 153, 172, 304}, I::MostraDuplicata},
        {{47, 86, 129, 178, 309, 313}, I::Escolha},
        {{8, 19, 81, 89, 128, 136, 166, 273}, I::BoletoBanrisul},
    };
    return t;
}

std::vector<ImpressaoAposNfe> impressoesAposNfe(int modeloNf)
{
    std::vector<ImpressaoAposNfe> r;
    for (const LinhaImpressoesAposNfe& l : tabelaImpressoesAposNfe())
        if (std::find(l.modelos.begin(), l.modelos.end(), modeloNf) != l.modelos.end())
            r.push_back(l.efeito);
    return r;
}

void OfereceImpressoesAposNfe(int modeloNf, int fatModNf, const DocumentoImpressoesNfe& d)
{
    if (dialogos().confirma(QStringLiteral("Deseja emitir as duplicatas ref. a esta nota fiscal?")) != Botao::Sim)
        return;
    PresetsTelasReceber presets;
    for (ImpressaoAposNfe e : impressoesAposNfe(modeloNf)) {
        switch (e) {
        case ImpressaoAposNfe::Presets:
            presets.duplicata =
                presetsTelaReceber(false, d.codClifor, d.numNota, d.dtEntrada, QStringLiteral("9999999"));
            presets.boleto = presetsTelaReceber(true, d.codClifor, d.numNota, d.dtEntrada, QStringLiteral("999999"));
            presetsRecibo() = {d.codClifor, d.vlrNota};
            break;
        case ImpressaoAposNfe::MostraDuplicata: {
            QObject* tela = CriaTelaRegistrada(QStringLiteral("TfoEmiteDuplicata"), presets.duplicata);
            if (auto* janela = qobject_cast<QWidget*>(tela)) {
                janela->setAttribute(Qt::WA_DeleteOnClose);
                janela->show();
            } else {
                delete tela;
            }
            break;
        }
        case ImpressaoAposNfe::Escolha:
            EscolheImpressaoReceber(fatModNf, d.numNota, d.dtEntrada, presets);
            break;
        case ImpressaoAposNfe::BoletoBanrisul: {
            QVariantMap boleto = presets.boleto;
            boleto.insert(QStringLiteral("cbBanco"), 6);
            AbreTelaRegistrada(QStringLiteral("TfoEmiteBoleto"), boleto);
            break;
        }
        }
    }
}

void OfereceImpressoesAposNfe(Table& n)
{
    const Contexto& ctx = contexto();
    OfereceImpressoesAposNfe(ctx.ModeloNF, ctx.FatModNf,
                             {int(n[QStringLiteral("Cod_Clifor")].AsInteger()), int(n[QStringLiteral("Num_Nota")].AsInteger()),
                              n[QStringLiteral("DT_ENTRADA")].AsDate(), leMoeda(n[QStringLiteral("VLR_NOTA")])});
}

} // namespace krav
