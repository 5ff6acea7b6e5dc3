/*
 * Describes the branch parameters screen as data and leaves the work to the generic registration
 * form. configParametrizacao() lists table, key and fields; the constructor hands that list to a
 * CadastroLogica owned by FormCadastro and then only relabels two buttons. A new parameter
 * therefore needs just one more entry in the list.
 */
#include "registries/TfoParametrizacao.h"

#include "data/modulos/dm_filial.h"

#include <QPushButton>

namespace krav {

ConfigCadastro configParametrizacao()
{
    // The branch tables are registered before the configuration names "Filial" as its table.
    registraTabelasFilial();
    ConfigCadastro c;
    c.classe = QStringLiteral("TfoParametrizacao");
    c.nomeForm = QStringLiteral("foParametrizacao");
    c.titulo = QStringLiteral("Parametrização");
    c.tabela = QStringLiteral("Filial");
    c.campoFilial = QStringLiteral("Filial");
    c.emLugar = true;
    c.campoFoco = QStringLiteral("UltimaNota");

    QString grupo;
    // Adds one field under the group current at that moment. grupo is captured by reference, so
    // assigning it moves the fields that follow into a new group: the ones up to PERC_ISSQN have
    // none, and the ones from UltimoNumeroNfScan on share the contingency title. The returned
    // reference lets a single entry be adjusted in the same statement.
    auto campo = [&](const char* nome, const char* controle, const char* rotulo) -> CampoCadastro& {
        CampoCadastro& e = acrescentaCampo(c.campos, nome, controle, rotulo);
        e.grupo = grupo;
        return e;
    };
    campo("UltimaNota", "DbeUltimaNota", "Ultima Nota");
    campo("UltimCupom", "DbeUltimCupom", "Ultimo Cupom");
    campo("SerieNf", "DbeSerieNf", "Série Nfe");
    campo("FATMODNF", "DbeFatModNf", "Modelo Nota Fiscal");
    campo("FATQTITNF", "DbeFatQtItNf", "Numero Itens Nf");
    campo("TDoc_Cod", "DbeTDocCod", "Tipo Documento");
    campo("Cod_Histo", "DbeCodHisto", "Historico");
    campo("Reduzido", "DbeReduzido", "Fluxo de Caixa");
    campo("TIPO_DUPL", "DbeTipoDupl", "Tipo Duplcatai");
    campo("Cod_CCusto", "DbeCodCCusto", "Centro Custo");
    campo("Est_Hist", "DbeEstHist", "Hist. Mao Obra");
    campo("FATHISTEST", "DbeFatHistEst", "Hst. do Estoque");
    campo("FATNATOPER", "DbeFatNatOper", "Natureza Operação");
    campo("FATDESCPRO", "DbeFatDescPro", "Alt.Descr.Produto");
    campo("FATPRECOCL", "DbeFatPrecoCl", "Preço por Cliente");
    campo("FATCODREFE", "DbeFatCodRefe", "Codigo/Referencia");
    campo("TIPODESCIT", "DbeTipoDescIt", "Tipo de Desconto");
    campo("MAOOBRA", "DbeMaoObra", "Mão de Obra");
    campo("USATAMANHO", "DbeUsaTamanho", "Grade/Tamanho");
    campo("USA3NOMENF", "DbeUsa3NomeNf", "3 Nomes da NF");
    campo("PERC_ISSQN", "DbePercIssqn", "(%) Issqn");

    grupo = QStringLiteral("Nota Fiscal Eletrônica - Ambiente de Contingência SCAN :");
    campo("UltimoNumeroNfScan", "DbeUltimoNumeroNfScan", "Ultima Nota Nfe Scan");
    campo("SerieNfScan", "DbeSerieNfScan", "Série Nfe Scan");
    // Turned into a box here, while the other switches stay plain edits.
    caixaSN(campo("HabilitaNfScan", "CkHabilitaNfScan", "Scan Habilitado para as próx. notas (exige confirmação do usuário)"));
    campo("DhEmiNfeContingencia", "DbeDhEmiNfeContingencia", "Data Contingência").tipo = TipoControle::Data;
    campo("HrEmiNfeContingencia", "DbeHrEmiNfeContingencia", "Hora Contingência");
    campo("JustEmiNfeContingencia", "DbeJustEmiNfeContingencia", "Justificativa");
    return c;
}

// The base constructor has already built the buttons when the body runs, so they can be renamed
// here. Code looking them up by object name must use btnOK and btnCancelar.
TfoParametrizacao::TfoParametrizacao(QWidget* parent)
    : FormCadastro(std::make_unique<CadastroLogica>(configParametrizacao()), parent)
{
    BotaoGravar->setText(QStringLiteral("OK"));
    BotaoGravar->setObjectName(QStringLiteral("btnOK"));
    BotaoCancelar->setObjectName(QStringLiteral("btnCancelar"));
}

} // namespace krav
