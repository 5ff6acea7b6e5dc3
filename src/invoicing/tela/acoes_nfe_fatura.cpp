/*
 * Keeps one shared set of NF-e action hooks and two tables that tie the panel's buttons and the
 * pop-up's items to them. Each table row points to a member of the hook set, not to a function, so
 * a row is combined with acoesNfeFatura() to reach the action. A button and a menu item that name
 * the same member therefore run the same hook.
 */
#include "invoicing/tela/acoes_nfe_fatura.h"

namespace krav {

// Built on the first call, so code that fills hooks during start-up doesn't depend on the
// initialization order of globals.
AcoesNfeFatura& acoesNfeFatura()
{
    static AcoesNfeFatura a;
    return a;
}

const std::vector<ControleNfe>& botoesNfe()
{
    using A = AcoesNfeFatura;
    // The rows hold member addresses, so a hook filled after this table is built is still found
    // through it.
    static const std::vector<ControleNfe> b{
        {"btnGerarNfe", u"&Gerar NF-e", &A::GerarNfe},
        {"btnConsultaNfe", u"Consulta NF-&e", &A::ConsultaNfe},
        {"btnImprimeDanfeNfe", u"Imprime &Danfe", &A::ImprimeDanfe},
        {"btnEnviarEmailNfe", u"En&viar por Email", &A::EnviarEmail},
        {"btnBuscaAutUsoNfe", u"Autori&zação de Uso", &A::BuscaAutUso},
        {"btnSincronizarNfe", u"Sincroni&zar NF-e", &A::Sincronizar},
        {"btnInutilizaNumNfe", u"Inutiliza &Num. NF-e", &A::InutilizaNumeros},
        {"btnAnularCancelarNfe", u"A&nular / Cancelar", &A::AnularCancelar},
        {"BotaoEstornoNFe", u"&Estorno NF-e", &A::EstornoNfe},
        {"JvXPButton2", u"&Gerar CC-e", &A::GerarCCe},
    };
    return b;
}

const std::vector<ControleNfe>& itensMenuNfe()
{
    using A = AcoesNfeFatura;
    static const std::vector<ControleNfe> m{
        {"AnulareCancelarNotaFiscal1", u"Anular e Cancelar Nota Fiscal", &A::AnularCancelar},
        {"GerarNotaFiscalEletronica1", u"Gerar Nota Fiscal Eletrônica", &A::GerarNfe},
        {"ConsultarDadosdaNotaEletronica1", u"Consultar Dados da Nota Eletrônica", &A::ConsultaNfe},
        {"SicronizarNfcNfe1", u"Sicronizar Nf c/ Nf-e", &A::Sincronizar},
        {"InutilizarNumeracaodeNotasFiscaisNfe1", u"Inutilizar Numeração de Notas Fiscais (Nf-e)", &A::InutilizaNumeros},
        {"EstornoNFe1", u"Estorno NF-e", &A::EstornoNfe},
        {"GerarCCe1", u"Gerar CC-e", &A::GerarCCe},
        {"RemoverChavedeAcessoeProtocolo1", u"Remover Chave de Acesso e Protocolo", &A::RemoverChave},
    };
    return m;
}

} // namespace krav
