/*
 * Turns a fiscal document into a printout by going from layout number to routine name to callable.
 * The overload without arguments builds the key from the current header row and passes it on; the
 * main one reads the document, then goes to the consult listing, the layout routine or the NF-e
 * hook, with the receivable offers last. rotinaDoModelo() yields only a name, which has to be a
 * key of rotinasImpressaoNota(), so registraImpressaoNota() must run before the first print.
 */
#include "invoiceprint/impressao_nota.h"
#include "invoiceprint/TfoEmiteCertificadoAnalise.h"
#include "invoiceprint/fichas_emergencia.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/duplicatas_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoiceprint/consulta_nota.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

#include <algorithm>

namespace krav {

namespace {

bool contem(const std::vector<int>& v, int n) { return std::find(v.begin(), v.end(), n) != v.end(); }

// The name doubles as the lookup key in rotinasImpressaoNota(), so 53 must give exactly
// "ImprimeNotaModelo53".
QString modelo(int n) { return QStringLiteral("ImprimeNotaModelo%1").arg(n); }

} // namespace

const std::vector<CasoLeiauteNota>& tabelaLeiautesNota()
{
    using D = DivisaoCaso;
    // Built once, on the first call. No number stands in two rows, and a new one must not either,
    // because the lookup stops at the first row that holds it. Numbers that share a form share a
    // routine name, as 146 does with 8.
    static const std::vector<CasoLeiauteNota> t = [] {
        std::vector<CasoLeiauteNota> t{
            {{7}, QStringLiteral("ImprimeNotaModelo7B"), D::NomeFilial, QStringLiteral("DORVIPASKUTE"), modelo(7)},
            {{8}, QStringLiteral("ImprimeNotaModelo8Filial"), D::NomeFilial, QStringLiteral("FILIAL"), modelo(8)},
            {{53, 151}, modelo(53)},
            {{81, 164, 175}, modelo(81)},
            {{102, 147, 180}, modelo(102)},
            {{146}, modelo(8)},
            {{191}, QStringLiteral("ImprimeConhecimentoModelo191"), D::Variante, QStringLiteral("CTR"), modelo(191)},
            // Type 3 prints on a graphic form: model 207's is drawn here,
            // model 198's is the installation's own and has no routine.
            {{198}, QString(), D::TipoNota3, QString(), modelo(198)},
            {{207}, QStringLiteral("ImprimeNotaModelo207Grafico"), D::TipoNota3, QString(), modelo(207)},
            {{200, 205}, modelo(200)},
            {{209}, modelo(198)},
        };
        // The installations whose case is their own routine.
        for (int n : {11,  13,  19,  21,  43,  45,  47,  51,  56,  58,  62,  65,  71,  75,  82,  83,  86,  90,
                      95,  97,  99,  101, 103, 111, 112, 115, 119, 121, 123, 127, 128, 130, 131, 133, 134, 135,
                      136, 137, 144, 148, 149, 150, 153, 158, 160, 165, 166, 167, 168, 169, 170, 172, 173, 174,
                      176, 178, 179, 182, 185, 186, 187, 190, 192, 193, 194, 201})
            t.push_back({{n}, modelo(n)});
        return t;
    }();
    return t;
}

bool modeloSoOfertas(int modeloNf) { return modeloNf == 89 || modeloNf == 129; }

// Model 8 in a branch "FILIAL SUL" gives "ImprimeNotaModelo8Filial", but "Filial Sul" gives
// "ImprimeNotaModelo8". Model 198 with type 3 gives an empty name, which the caller handles like a
// number without a case.
QString rotinaDoModelo(int modeloNf, const QString& nomeFilial, const QString& variante, int tipoNota)
{
    for (const CasoLeiauteNota& c : tabelaLeiautesNota()) {
        if (!contem(c.modelos, modeloNf))
            continue;
        switch (c.divisao) {
        case DivisaoCaso::Nenhuma:
            return c.rotina;
        case DivisaoCaso::NomeFilial:
            return nomeFilial.contains(c.texto, Qt::CaseSensitive) ? c.rotina : c.alternativa;
        case DivisaoCaso::Variante:
            return variante == c.texto ? c.rotina : c.alternativa;
        case DivisaoCaso::TipoNota3:
            return tipoNota == 3 ? c.rotina : c.alternativa;
        }
    }
    return QString();
}

// A model may stand in several rows, one per offer: 83 is listed for the pre-fill and the note
// screen, 47 for the pre-fill and the chooser.
const std::vector<LinhaOfertasReceber>& tabelaOfertasImpressao()
{
    using O = OfertaReceber;
    static const std::vector<LinhaOfertasReceber> t{
        {{8, 19, 47, 81, 83, 86, 89, 128, 129, 130, 133, 166, 172}, O::Presets},
        {{83, 130, 133, 153, 172}, O::MostraDuplicata},
        {{47, 86, 129, 178}, O::Escolha},
        {{8, 19, 81, 89, 128, 136, 166}, O::BoletoBanrisul},
    };
    return t;
}

bool mantemImpressora(int fatModNf, int modeloNf)
{
    // Only 53 is compared with `FatModNf`; the other three are layout numbers, so the two
    // arguments must not be swapped.
    return fatModNf == 53 || modeloNf == 66 || modeloNf == 87 || modeloNf == 135;
}

FonteImpressaoNota& fonteImpressaoNota()
{
    static FonteImpressaoNota f;
    return f;
}

void ImprimeNotaFiscal(const ChaveImpressaoNota& k, MotorImpressao& m)
{
    const Contexto& ctx = contexto();
    if (!mantemImpressora(ctx.FatModNf, ctx.ModeloNF)) {
        m.NomeImpressora.clear();
        m.PortaImpressora.clear();
    }

    // The receivables listed are the document client's, or for a road
    // transport document paid by its sender ("CIF"), the sender's.
    int clienteDuplicatas = k.codClifor;
    // The hook may be unset or may return no value; in both cases the document's own client stays.
    if (ctx.SubModoFaturamento == QLatin1String("CTR") && pagadorTransporte())
        if (const std::optional<int> remetente = pagadorTransporte()())
            clienteDuplicatas = *remetente;
    EntradaImpressaoNota e;
    // A failed read ends the print here: the message is shown, and no layout, NF-e or offer
    // follows.
    try {
        e = LeEntradaImpressao(DMMovPed().TNotas.banco(), k, clienteDuplicatas, ctx.SistemaDuplicata);
    } catch (const std::exception& erro) {
        dialogos().erro(QString::fromUtf8(erro.what()));
        return;
    }

    const FonteImpressaoNota& fonte = fonteImpressaoNota();
    // Returns before the NF-e and offer steps, so consulting a document only lists it.
    if (fonte.modoEdicaoNota && fonte.modoEdicaoNota() == QLatin1String("C")) {
        ImprimeNotaConsulta(e, m);
        return;
    }

    TDMMovPed& dm = DMMovPed();
    const bool nfeAutomatica =
        dm.LeParametroBooleano && dm.LeParametroBooleano(QStringLiteral("GeraNfeAutomaticamente"));
    // Type 3 runs its layout even with automatic NF-e, and then still enters the NF-e block below.
    if (!nfeAutomatica || k.tipoNota == 3) {
        const QString rotina = rotinaDoModelo(ctx.ModeloNF, ctx.NomeFilialAtual, ctx.SubModoFaturamento, k.tipoNota);
        const auto& rotinas = rotinasImpressaoNota();
        const auto it = rotinas.find(rotina);
        // An entry holding an empty function counts as missing, since calling it would throw.
        // Models 89 and 129 pass without a message, and after either outcome control goes on to
        // the steps below.
        if (it != rotinas.end() && it->second)
            it->second(e, m);
        else if (!modeloSoOfertas(ctx.ModeloNF))
            dialogos().avisa(QString::fromUtf16(SemLeiauteNota) + QString::number(ctx.ModeloNF));
    }
    if (nfeAutomatica) {
        // A document that already has an access key is not handed over again on a reprint. The
        // return applies either way, so automatic NF-e skips the offers.
        if (e.chaveAcesso.trimmed().isEmpty() && fonte.geraNotaFiscalEletronica)
            fonte.geraNotaFiscalEletronica();
        return;
    }
    ExecutaOfertasReceber(tabelaOfertasImpressao(), ctx.ModeloNF, ctx.FatModNf,
                          {k.codClifor, k.numNota, k.dtEntrada, e.vlrNota}, QStringLiteral("999999"));
}

void ImprimeNotaFiscal()
{
    Table& n = DMMovPed().TNotas;
    // Without an open table and a current row there is no key to build, so the call ends silently.
    if (!n.Active() || n.IsEmpty())
        return;
    const ChaveImpressaoNota k{int(n[QStringLiteral("Filial")].AsInteger()), int(n[QStringLiteral("Num_Nota")].AsInteger()),
                               int(n[QStringLiteral("Tipo_Nota")].AsInteger()),
                               int(n[QStringLiteral("Cod_Clifor")].AsInteger()), n[QStringLiteral("DT_ENTRADA")].AsDate()};
    ImprimeNotaFiscal(k, motorImpressao());
}

void registraImpressaoNota()
{
    registraLeiautesNota();
    // The lambda selects the overload without arguments, which takes its document from the
    // sale-documents module.
    servicosGravacaoNota().ImprimeNotaFiscal = [] { ImprimeNotaFiscal(); };
    registraFichasEmergencia();
    registraCertificadoAnalise();
}

} // namespace krav
