#include "app/ligacoes.h"

#include "app/menu_fatura.h"
#include "app/TfoMenuEmpresa.h"
#include "app/TMenuFilial.h"
#include "core/contexto.h"
#include "data/modulos/dm_as.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "registries/TFoCadEmailsClifor.h"
#include "registries/TfoCadEnderecos.h"
#include "registries/TfoConsultaCnpj.h"
#include "registries/TfoInfCadastrais.h"
#include "invoicing/inclusao/formularios_fatura.h"
#include "orders/TfoMovPedidos.h"
#include "orders/orcamentos/formularios_orcamentos.h"
#include "invoicing/cupom/impressora_nota.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/cupom_itens_ecf.h"
#include "pos/fechamento_cupom_ecf.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/gravacao/transporte_nota.h"
#include "invoicing/mao_de_obra/mao_de_obra_gravacao.h"
#include "invoicing/gravacao/conhecimento_tela.h"
#include "invoicing/cupom/cupom_remoto_nota.h"
#include "invoicing/alteracao/exclusao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoiceprint/impressao_nota.h"
#include "nfe/acoes_nfe.h"
#include "receivables/telas_desdobramento.h"
#include "receivables/TfoEmiteBoleto.h"
#include "receivables/TFoBaixaDupli.h"
#include "receivables/TFoCadastroDuplicatas.h"
#include "receivables/TFoConsDupliCliFor.h"
#include "receivables/TFoConsDupliVencto.h"
#include "receivables/TfoConsDupliCliente.h"
#include "receivables/telas_impressao_receber.h"
#include "registries/pesquisas_clifor.h"
#include "pos/impressora_fiscal.h"
#include "pos/TfoFrenteCaixaCliente.h"
#include "pos/TfoCadChequePresente.h"
#include "pos/TfoFrenteCaixaOperador.h"
#include "pos/TfoFrenteCaixaFechamento.h"
#include "pos/telas_operador_fiscal.h"
#include "pos/telas_balcao.h"
#include "print/motor_impressao.h"
#include "print/saida_impressao.h"
#include "products/TFoCadDeposito.h"
#include "products/TFoCadHistEst.h"
#include "registries/TFoCadastroCliFor.h"
#include "registries/TFoCadastroCliForSimples.h"
#include "registries/medidas_confec.h"
#include "registries/rel_clientes.h"
#include "registries/cadastros_fiscais.h"
#include "registries/cadastros_codigos.h"
#include "services/copia.h"
#include "services/email.h"
#include "services/parametros.h"
#include "ui/TfoCadUsuarios.h"
#include "ui/cadastro_ibge.h"
#include "ui/cadastro_base.h"

namespace krav {

namespace {

QString filialAtual() { return QString::number(contexto().FilialAtual); }

} // namespace

void ligaAreas()
{
    registraFormulariosSenhas();
    registraFormulariosMenus();
    registraFormulariosProdutos();
    registraFormularioHistoricos();
    registraFormulariosIbge();
    registraFormulariosFatura();
    registraTelaMovPedidos();
    registraFormulariosOrcamentos();
    // The invoice screen reaches the till's printer only through these.
    impressoraNota().numeroCupom = [] {
        estadoEcf().OperacaoLiberada = true;
        const NumeroCupom n = impressoraAtual().numeroCupomNota();
        return NumeroCupomNota{n.situacao == NumeroCupom::Situacao::Lido ? n.proximo : 0, estadoEcf().OperacaoLiberada};
    };
    impressoraNota().imprimeCabecalho = [] { return impressoraAtual().imprimeCabecalhoCupom(); };
    // Coupon items: the till's rate tables and the model's item calls.
    impressoraNota().aliquotas = [] {
        TabelasAliquotasCupom t;
        const AliquotasEcf& a = aliquotasEcf();
        for (size_t k = 0; k < 16; ++k) {
            t.aliquotas[k] = {a.TabelaAliquotasEcf[k].taxa, a.TabelaAliquotasEcf[k].iss};
            t.codigos[k] = {a.IndicesAliquotasEcf[k].codigo, a.IndicesAliquotasEcf[k].taxa};
        }
        return t; // no table of EPSON codes is loaded anywhere: its taxed items find no code
    };
    impressoraNota().registraItem = [](const ItemCupom& item) {
        return RegistraItemCupom(contexto().ModeloEcf, bibliotecasEcf(), item);
    };
    registraFormulariosCadastros();
    registraFormulariosRelClientes();
    registraFormulariosListasClifor();
    registraFormulariosEnderecos();
    registraFormulariosMedidas();
    registraFormulariosCliForSimples();
    registraFormularioInfCadastrais();
    registraFormularioConsultaCnpj();
    registraFormulariosFiscais();
    registraFormulariosCodigos();
    // The invoice save's receivable splits.
    registraTelasDesdobramento();
    // The bank-slip screen (menu, coupon closing).
    registraTelaEmiteBoleto();
    // The receivable prints after an invoice and from the menu.
    registraTelasImpressaoReceber();
    // The settlement of receivables, for the screens that open it.
    registraTelaBaixaDuplicatas();
    // The inquiry by due date, for the invoice and point-of-sale screens.
    registraTelaConsDupliVencto();
    registraTelaConsDupliCliFor();
    registraTelaConsDupliCliente();
    registraTelaCadastroDuplicatas();
    // The till's client window.
    registraFormularioFrenteCaixa();
    registraFormularioFechamentoCaixa();
    registraFormularioOperadorCaixa();
    registraFormularioChequePresente();
    // The fiscal operator's screens.
    registraTelasOperadorFiscal();
    // The counter's screens beside the till.
    registraTelasBalcao();
    instalaEscolhaUnicaJanela();
    registraEscolhaEmpresa();
    registraEscolhaFilial();
    DMMovPed().LeParametroBooleano = [](const QString& nome) {
        return temBancoEmpresa() && LeParametroBooleano(bancoEmpresa(), filialAtual(), nome);
    };
    motorImpressao().fonteAmbiente = [] {
        AmbienteImpressao a = ambienteImpressaoDoPrograma();
        if (temBancoEmpresa())
            a.ParametroDirImpTmp = LeParametroTexto(bancoEmpresa(), filialAtual(), QStringLiteral("DirImpTmp"));
        return a;
    };
    ganchosEmail().codifica = [](const QString& texto) {
        return CodificadorImpressao(ambienteImpressaoDaEstacao().paginaCodigo).codifica(texto);
    };

    // ---- coupon closing of the invoice save (the till's printer) ----
    impressoraNota().fechaCupom = [](const FechamentoCupom& f) {
        return FechaCupomEcf(contexto().ModeloEcf, bibliotecasEcf(), f);
    };
    registraFechamentoCupomNota();
    registraTransporteNota();
    registraConhecimentoNota();
    registraCupomRemotoNota();
    // An invoice header cancelled in coupon mode cancels the open coupon after its commit.
    cancelaCupomNota() = [] {
        CancelaCupomNota(contexto().ModeloEcf, bibliotecasEcf());
        CupomEncerrado();
    };
    pesquisaClienteConhecimento() = [] { return PesquisaClientes(); };
    formularios().registra(QStringLiteral("TfoMovConhecTransp"), [] { return new TfoMovConhecTransp; });

    // ---- coupon items of the invoice screen taken back on the printer ----
    impressoraNota().cancelaItem = [](int numero) { return CancelaItemCupom(contexto().ModeloEcf, bibliotecasEcf(), numero); };

    // ---- labour dialogs of the invoice save ----
    registraMaoDeObraNota();

    // ---- the invoice screen's NF-e actions and the save's generation ----
    registraAcoesNfe();

    // ---- the invoice print dispatcher and its layouts ----
    registraImpressaoNota();
    fonteImpressaoNota().modoEdicaoNota = [] { return servicosGravacaoNota().ModoEdicaoNotaImpressao; };
    // The NF-e generation on the current document, with no screen: the
    // dispatcher runs after the save, from the processing-service invoice
    // and from the till alike.
    fonteImpressaoNota().geraNotaFiscalEletronica = [] {
        TelaMovFaturaSemJanela tela;
        MovFaturaLogica l(tela, DMMovPed());
        GeraNfeAutomatica(l);
    };
}

void encerraAreas()
{
    liberaDMAS();
    liberaDMMovPed();
    liberaDMClifor();
    liberaDMFilial();
    fechaBancosPorNome();
    fechaBancos();
}

} // namespace krav
