/*
 * Decides which series a new invoice may take and whether it goes out under SCAN, and leaves the
 * result in the shared `escolhaModeloNota()` and `numeracaoNota()`. The index is shared as soon as
 * it is selected, the numbering type and SCAN flag when `confirma` succeeds.
 */
#include "invoicing/inclusao/escolha_serie.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "invoicing/tela/instalacoes_fatura.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "services/permissoes.h"

namespace krav {

namespace {
const QString kUnica = QStringLiteral("UNICA");
}

EscolhaModeloNota& escolhaModeloNota()
{
    static EscolhaModeloNota e;
    return e;
}

EscolhaSerieLogica::EscolhaSerieLogica() : temPermissao(TemPermissaoAtual)
{
    escolhaModeloNota().criada = true;
    const int fat = contexto().FatModNf;
    itens = {kUnica, fat == instalacoes::SegundaSerieServicos ? QStringLiteral("SERVIÇOS") : QStringLiteral("CONSUMIDOR")};
    // SCAN needs a series that isn't blank and the flag "S" in the branch row, which is read when
    // the table is open and has one.
    Table& f = DMFilial().TFilial;
    if (f.Active() && !f.IsEmpty())
        filialPermiteScan_ = !f[QStringLiteral("SerieNfScan")].AsString().trimmed().isEmpty() &&
                             f[QStringLiteral("HabilitaNfScan")].AsString() == QLatin1String("S");
    scanVisivel = filialPermiteScan_;
    numeracaoNota().TipoNumeracaoNota = 0;
    // Runs last because it relies on `itens` and `filialPermiteScan_`.
    seleciona(fat == instalacoes::EscolhaComecaConsumidor ? 1 : 0);
}

void EscolhaSerieLogica::seleciona(int indice)
{
    selecionado = indice;
    escolhaModeloNota().indice = indice;
    scanVisivel = filialPermiteScan_;
    // An index outside the list, such as -1, yields an empty text and lands here too. The mark is
    // cleared along with the box, so a hidden tick can't reach `confirma`.
    if (itens.value(indice) != kUnica) {
        scanVisivel = false;
        scanMarcado = false;
    }
}

bool EscolhaSerieLogica::confirma()
{
    // This permission works in reverse: having it blocks the single series.
    if (itens.value(selecionado) == kUnica && temPermissao(QStringLiteral("Bloqueia(o)NfSerieUnicaFat"), true))
        return false;
    if (scanMarcado) {
        const Botao b = dialogos().caixa(
            QStringLiteral("Você tem certeza que deseja iniciar uma nf para meissão de nfe em ambiente SCAN ?"),
            tituloPadrao(TipoMensagem::Aviso), Botao::Sim | Botao::Nao, TipoMensagem::Aviso);
        if (b != Botao::Sim)
            return false;
        dialogos().mostra(QStringLiteral("A série e numeração das notas eletrônicas em ambiente SCAN são diferenciadas!!!"));
    }
    // Written after the checks have passed, so a refusal leaves the numbering as it was.
    numeracaoNota().NumeracaoScanAtiva = scanMarcado;
    numeracaoNota().TipoNumeracaoNota = selecionado;
    return true;
}

} // namespace krav
