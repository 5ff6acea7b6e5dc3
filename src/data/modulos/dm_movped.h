#pragma once
// The central movement module: one set of cursors over the fiscal
// documents and their companions, orders, receivables, payment terms,
// products, clients and the look-ups the issuing screens need beside a
// document. Screens open what they need, position or insert the current
// document here and hand over to the next step, which works on the same
// current rows. Nothing is opened when the module is created.

#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace krav {

/// Declares the tables of this module (and of the client module, whose
/// client tables it shares) in the catalogue. Safe to call again.
void registraTabelasMovPed();

class TDMMovPed {
public:
    TDMMovPed();
    ~TDMMovPed();
    TDMMovPed(const TDMMovPed&) = delete;
    TDMMovPed& operator=(const TDMMovPed&) = delete;

    // ---- fiscal documents -----------------------------------------------
    Table TNotas{QStringLiteral("Notas")};
    Table TNotai{QStringLiteral("Notai")};
    Table TNotas_3{QStringLiteral("NOTAS3")};
    Table TNotai_3{QStringLiteral("NOTAI3")};
    Table TObserfat{QStringLiteral("Obserfat")};
    Table TObsCompl{QStringLiteral("Obserfat")};
    Table TCarimbosNotas{QStringLiteral("NOTAS_Carimbos")};
    Table TNotasDataSoft{QStringLiteral("NotasDataSoft")};
    Table tbNFE_Notai_Veic{QStringLiteral("nfe_notai_veic")};
    Table Tbnfe_notai_medicamentos{QStringLiteral("nfe_notai_medicamentos")};
    Table TNfe_notai_imp{QStringLiteral("Nfe_notai_imp")};
    Table Tnfeenvio_Nf{QStringLiteral("NfeEnvio_nf")};
    Table TNfeRecebe_nf{QStringLiteral("NfeRecebe_nf")};
    Table TModeloNf{QStringLiteral("ModelosNotasFiscais")};
    Table TNatuoperNotai{QStringLiteral("Natuoper")};
    Table TbImpostoImp{QStringLiteral("ALIQBASE_Importacao")};
    Table TVales_I{QStringLiteral("Orcam_I")};
    Table TNotai_3QMobra{QStringLiteral("NOTAI3")};
    Table TBenef{QStringLiteral("BENEF")};
    Table TConfigCfopItens{QStringLiteral("ConfigCfopAutomaticaItensMov")};
    Table TCadECF{QStringLiteral("Ecf_Equipamentos")};
    Table TCodListServ{QStringLiteral("CodListaServicos")};
    /// Names of the clients of one branch (parameter `Filial`), for `NomeClifor`.
    Query QNomeClifor;
    /// Open processing receipts of the current header's client.
    Query QEntrada;
    /// Returns already issued for the current receipt item of QEntrada.
    Query QSaida;
    /// Labour items (numbers above 1000) of the current header.
    Query QMObra;
    Query QGrvTrDep, QGrvTrLoja, qrNumNota;

    // ---- orders -----------------------------------------------------------
    Table TPdcps{QStringLiteral("Pdcps")};
    Table TPdcpi{QStringLiteral("Pdcpi")};
    Table TPdcpo{QStringLiteral("PdCpO")};
    Table TDadosCon{QStringLiteral("DadosCon")};
    Table TPdcpscv2{QStringLiteral("pdcpscv2")};
    Table TLotePcp{QStringLiteral("Lotepcp")};
    Table TFicha{QStringLiteral("FICHATEC")};
    Table TPedidCfg{QStringLiteral("PEDIDCFG")};
    Table TComprCfg{QStringLiteral("COMPRCFG")};
    Query QPdcps, QSldPed;

    // ---- receivables and payment terms --------------------------------------
    Table TDuplicata{QStringLiteral("Duplicat")};
    Table TBaixaDpl{QStringLiteral("Baixadpl")};
    Query QDupli;
    Table TDup2{QStringLiteral("duplica2")};
    Table TVencto{QStringLiteral("Vencto")};

    // ---- products -----------------------------------------------------------
    Table TEstProma{QStringLiteral("Estproma")};
    Table TComponente{QStringLiteral("Estproma")};
    Table TSaldoProd{QStringLiteral("sldpr")};
    Table TSldProd{QStringLiteral("Sldpr")};
    Table tbObsPro{QStringLiteral("ObseProd")};
    Table TPrecoCli{QStringLiteral("Precocli")};
    Table TNomLista{QStringLiteral("NomLista")};
    Table TTamanho{QStringLiteral("Tamanho")};
    Table tbEstNiv5{QStringLiteral("ESTNIV5")};
    Table TFormula{QStringLiteral("Formula")};
    Table TFormulaI{QStringLiteral("Formulai")};
    Table TEmbal{QStringLiteral("Embalage")};
    Table TResp{QStringLiteral("Resptec")};
    Table TMatizador{QStringLiteral("Matizador")};
    Table TCobert{QStringLiteral("Cobertur")};

    // ---- clients and look-ups ---------------------------------------------
    Table TClifor{QStringLiteral("Clifor")};
    Table TCliFor2{QStringLiteral("Clifor2")};
    Table Table1{QStringLiteral("CLIFOR2")};
    Table TCond{QStringLiteral("Clifor3")};
    Table TEstado{QStringLiteral("Estado")};
    Table TConc{QStringLiteral("CONCEITO")};
    Table TClprvend{QStringLiteral("CLPRVEND")};
    Table TVendedor{QStringLiteral("Vendedor")};
    Table TMotorista{QStringLiteral("VENDEDOR")};
    Table TTranspor{QStringLiteral("Transpor")};
    Table TNatuOper{QStringLiteral("Natuoper")};
    Query QCFop;
    Table THistEst{QStringLiteral("Histest")};
    Table THistCC{QStringLiteral("Histcc")};
    Table TCarimbo{QStringLiteral("Carimbo")};
    Table TAliqBase{QStringLiteral("Aliqbase")};
    Table TValores{QStringLiteral("Valores")};
    Table TBanco{QStringLiteral("Banco")};
    Table TEstoqCfg{QStringLiteral("Estoqcfg")};
    Table TFichaTec{QStringLiteral("Fichatec")};
    Table TFichaTecIt{QStringLiteral("Fichatit")};
    Table TAplicacao{QStringLiteral("Aplica")};
    Table TOs{QStringLiteral("Os")};
    Table TOsi{QStringLiteral("Osi")};
    Table TOrcaOfic{QStringLiteral("OrcaOfic")};
    Table TPlanoContas{QStringLiteral("PLNCTAFC")};
    Table TTipoDoc{QStringLiteral("TIPOD_CC")};
    Query QSituacao, QDeposito, QCentCusto, QPerComis, Query1, qrAux;

    // ---- handlers -------------------------------------------------------
    // Every post is committed by the data layer, so the after-post handlers
    // that only saved their table to disk have nothing left to do.

    /// Observation lines the installation wants on every document (A1-A3).
    void TNotasAfterPost(DataSet& ds);
    /// Deletes the document's complement, DataSoft row and stamps.
    void TNotasBeforeDelete(DataSet& ds);
    /// Cancels a pending change of the complement; its failure is ignored.
    void TNotasBeforeCancel(DataSet& ds);
    /// Deletes the item's complement, vehicle, medicine and import rows.
    void TNotaiBeforeDelete(DataSet& ds);
    /// `Vlr_TotItem` and `CalcTotalItem`, in four-decimal fixed point.
    void TNotaiCalcFields(DataSet& ds);
    /// `CALC_DESCRICAO` := `Modelo` + " - " + `Descricao`.
    void TModeloNfCalcFields(DataSet& ds);
    /// `SaldoMes`: this month's physical balance of the product, over all
    /// sizes and deposits, while `TSaldoProd` is open.
    void TEstPromaCalcFields(DataSet& ds);

    /// Reads a boolean company parameter of the current branch (the
    /// parameter store plugs itself in here). Unset, every parameter reads
    /// as False, as a missing parameter does.
    std::function<bool(const QString&)> LeParametroBooleano;

    /// The fields of the document key, in the header's order.
    static const QString& CamposDocumento();

private:
    bool parametro(const QString& nome) const;
    std::vector<std::unique_ptr<ParametrosDoMestre>> ligacoes_;
};

/// The process's module, created on first use.
TDMMovPed& DMMovPed();
/// Frees the module (before the databases close, at the end of the run).
void liberaDMMovPed();

} // namespace krav
