// Layouts of the tables of the central movement module: fiscal documents
// and their companions, orders, receivables, payment terms and products.
// The field lists are the stored layouts, in table order.

#include "data/modulos/dm_movped.h"

#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_clifor.h"

#include <mutex>

namespace krav {

namespace {

// Each entry is name, colon, type, with semicolons between entries. The compiler joins the
// adjacent literals with nothing in between, so every line but the last must end in a semicolon:
// without it, "Ctb_Hist:SI" and "Nota_Final:I" would fuse into "Ctb_Hist:SINota_Final:I" and a
// field would be lost. The first five names are the ones kChaveDocumento lists, so renaming one
// here means renaming it there as well.
constexpr const char* kNotas =
    "Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;DT_ENTRADA:D;Nat_Oper:SI;Est_Hist:SI;Ctb_Hist:SI;"
    "Nota_Final:I;Cod_Vend1:I;Cod_Vend2:I;Cod_Vende2:I;Tr_Codigo:I;Cod_Banco:I;NotaCupom:I;SISTEMA:S1;"
    "DT_LANCAM:D;DT_EMISSAO:D;VLR_NOTA:F;VLR_DESCON:F;VLR_ICMS:F;VLR_IPI:F;VLR_OUTICM:F;VLR_OUTIPI:F;"
    "VLR_CREIPI:F;BT_ICMS:F;BI_ICMS:F;BO_ICMS:F;BT_IPI:F;BI_IPI:F;BO_IPI:F;VLR_DOLAR:F;FRETE_NO:F;"
    "FRETE_CO:F;ICMS_FRETE:F;COMPLNATOP:S1;PERC_ICMS:F;SERIE:S3;ESTADO:S2;PERC_BONIF:F;VLR_BONIFI:F;"
    "FRT_CIFFOB:SI;QT_VOLUME:F;ESPEC_VOLU:S15;MARCA:S10;NUMER_VOLU:S15;PESO_BRUT:F;PESO_LIQUI:F;"
    "BT_ISSQN:F;PERC_ISSQN:F;VLR_ISSQN:F;OBSERVACAO:S50;DESPES_TRI:F;DESPES_ISE:F;BT_SUBSTIT:F;"
    "VLR_ICMSUB:F;VLR_FRURAL:F;VLR_INSS:F;VLR_IRRF:F;Cod_Contab:I;Prazo:S20;Desc_Venc:F;Desp_Financ:F;"
    "Vct_Codigo:SI;Comis1_Dupli:F;Vlr_EntrDupli:F;Dt_EntrDupli:D;Dias_DescDupli:SI;Transf_Icms:F;"
    "TDoc_Cod:I;TIPO_EDI:S1;PercReduBaseIcms:F;IpiSuspenso:B;OC_DOCLIE:S50;Hora_Emissao:S5;"
    "RetornoCanhoto:B;Emissao_AE:B;CPF:S11;Resiscomex:S12;Cod_Moeda:S3;Despsiscom:S11;AnoEnt:SI;"
    "Vlr_MP135:F;Anulada:B;Loja:SI;Emitente:S1;VlrNotaDolar:F;Insc_Est:S16;Vlr_Seguro:F;Sintegra:B;"
    "Vlr_Vale:F;Vlr_Pis:F;Vlr_Cofins:F;Vlr_ContSocial:F;Bi_SGaucho:F;NSU:I;APrazo:B;StatusCUP:S3;"
    "PercIcmsSimples:F;ValorIcmsSimples:F;Placa:S7;UFPlaca:S2;Situacao:S1;Sequencial:DT;"
    "ChaveAcesso:S44;Protocolo:S20;FormaPagto:I;Desp_Aduaneira:F;Vlr_ImpImport:F;Vlr_TotProd:F;"
    "PercPis:F;PercCofins:F";

// The first five fields copy the key of the invoice header and Num_Item tells the lines apart, so
// a header whose number, client or entry date changes needs its items rewritten too. ANO_MES is
// stored beside DT_ENTRADA although both place the line in time. The AnoMes index reads the stored
// text, so a new date must be followed by a matching ANO_MES or the line is found under the old
// month.
constexpr const char* kNotai =
    "Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;DT_ENTRADA:D;Num_Item:SI;Parametro:SI;Cod_Reduz:I;"
    "Cod_Deposi:I;Ord_Compra:I;It_OrdComp:SI;Cod_Contab:I;Car_Codigo:SI;ConsCodigo:I;ConsPedido:I;"
    "ConsItem:SI;Nota_Saida:I;ANO_MES:S6;DESCR_PROD:S60;TAMANHO:S4;QUANTIDADE:F;PRECO_UNIT:F;BT_ICMS:F;"
    "BI_ICMS:F;BO_ICMS:F;BT_IPI:F;BI_IPI:F;BO_IPI:F;VLR_CUSTO:F;VLR_MEDIO:F;CTB_MEDIO:F;VLR_ICMS:F;"
    "VLR_IPI:F;VLR_CREIPI:F;VLR_DOLAR:F;FRETE_NO:F;FRETE_CO:F;ICMS_FRETE:F;VLR_DESCIT:F;DESCIT_PV:S1;"
    "COD_CCUSTO:S10;DT_LANCAM:D;COD_VENDA:S1;CUSTO_INF:F;ALIQ_ICMS:F;COMPRIMENT:F;LARGURA:F;ALTURA:F;"
    "ORDCOMPCLI:S10;VLR_COMISS:F;ULTIMOCUST:F;PRECO_VENDA:F;Vlr_inss:F;Vlr_irrf:F;Bt_Substit:F;"
    "Vlr_IcmSub:F;Cod_Vend2:I;Cod_Vend1:I;Per_Comis1:F;Per_Comis2:F;TipoPreco:S1;Lista3:F;Unid_Pad:S3;"
    "QTD_PECAS:F;UnidPreco:S3;Cod_Embal:SI;Formula:S10;Qt_Volumes:F;Lista2:F;DifIcms:F;SIT_TRIBUT:S3;"
    "Quantidade2:F;Vlr_Remessa:F;VlrComis2:F;CalcIcmIpi:S1;AliquotaIPI:F;Nat_Oper:SI;ComplNatOp:S1;"
    "NumOS:I;ItemOS:SI;Vlr_Mp135:F;Bi_SGaucho:F;Dt_Validade:D;Lote:S20;Descr_Pro2:S45;"
    "CodRastreabilidade:S20;Cod_Deposi2:I;NumCertificado:S10;Data_Ent:D;Desp_Aduaneira:F;"
    "Vlr_ImpImport:F;Vlr_Pis:F;Vlr_Cofins:F;Vlr_BasePisCofins:F;Vlr_BaseImpImport:F";

// Opens with the same five key fields as kNotas, in the same order and with the same types, which
// lets a row here be found from its header without any other link. The NfReferenciada fields
// describe a single referenced document, since they are plain columns and not rows of their own.
constexpr const char* kNotas3 =
    "Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;DT_ENTRADA:D;UFEmbarq:S2;XLocEmbarq:S60;RefNfe:S44;"
    "XNotaEmpenho:S22;XPedEmpenho:S60;XContratoEmpenho:S60;VersaoNfe:S5;ProtConsultaLoteNfe:S30;"
    "VlrISSQNRetido:F;VlrBaseISSQNRetido:F;CrtFilial:S1;PercMP135:F;VlrDescontoVencto:F;"
    "VlrAcrescVencto:F;PercIRRF:F;Redespacho:S30;Bt_Substit_Retencao:F;Vlr_IcmSub_Retencao:F;"
    "FinalidadeNFe:I;ModeloNFe:S3;SituacaoDocSped:S2;TipoDocImportacao:S1;VlrBasePis:F;VlrBaseCofins:F;"
    "DataSaida:D;HoraSaida:S5;Cod_Ecf:I;Ecf_CRO:I;Ecf_CRZ:I;Ecf_Num_Coo_Fin:I;Ecf_Gt_Fin:F;"
    "Ecf_Vl_Bruto:F;Ecf_RegistroRedZ:S1;ProtocoloCancNFE:S20;CstIcms_NF:S3;CstIpi_NF:S3;CstPis_NF:S3;"
    "CstCofins_NF:S3;SubSerie:S3;ChaveCTe:S44;TipoCTe:S1;ImportadaXmlOutroSist:S1;VlrBaseIrrf:F;"
    "VlrBaseInss:F;NAT_BC_CRED_PisCofins:S3;DataDI:D;ModeloTotalizadorECF_Z:S9;CodTotalizadorECF_Z:S7;"
    "NumTotalizadorECF_Z:S2;NfReferenciada_Modelo:S3;NfReferenciada_Serie:S3;NfReferenciada_Numero:I;"
    "NfReferenciada_DataEmi:D;NfReferenciada_nECF:I;NfReferenciada_nCOO:I;Status:S10;Csosn_Nf:S3";

constexpr const char* kNotasCarimbos =
    "Filial:I;Num_Nota:I;Tipo_Nota:I;Cod_Clifor:I;Dt_Entrada:D;Cod_Carimbo:I;Origem:S30";

// Carries the whole document key with the types of kNotas, which is why kChaveDocumento can serve
// as its key unchanged. The validation key is an ordinary column of up to 200 characters, so a
// document holds one validation at a time.
constexpr const char* kNotasDataSoft =
    "Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;DT_ENTRADA:D;ChaveValidacaoDataSoft:S200;"
    "DataValidacao:D;NumAgencia:I";

// The eight leading fields place the row under an invoice item and are all part of its key; the
// vehicle data starts at TpOp. Several codes that look numeric are stored as text with a fixed
// width, such as Pot:S4 or PesoL:S9, while others such as RENAVAM and AnoMod are F, so check the
// type of each field before filling it.
constexpr const char* kNfeNotaiVeic =
    "Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;DT_ENTRADA:D;Num_Item:SI;Parametro:SI;Cod_Reduz:I;"
    "TpOp:F;Chassi:S17;CCor:S4;XCor:S40;Pot:S4;CM3:S4;PesoL:S9;PesoB:S9;NSerie:S9;TpComb:S8;NMotor:S21;"
    "CMKG:S9;Dist:S4;RENAVAM:F;AnoMod:F;AnoFab:F;TpPint:S1;TpVeic:F;EspVeic:F;VIN:S1;CondVeic:F;CMod:F;"
    "Cilindradas:S4;TipoCombustivel:S2;CapacidadeMaxTracao:S9;CodigoCor:S2;CapacidadeMaxLotacao:S3;"
    "Restricao:S1;VlrIcmsDesoneracao:F;MotivoDesoneracaoIcms:S1";

// NLote is not part of the key, which stops at Parametro and Cod_Reduz. One item can therefore
// keep one lot with its quantity and dates, and a second lot under the same eight key values would
// clash with the first.
constexpr const char* kNfeNotaiMedicamentos =
    "Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;DT_ENTRADA:D;Num_Item:SI;Parametro:SI;Cod_Reduz:I;"
    "NLote:S20;QLote:F;DFab:D;DVal:D;VPmc:F";

// Unlike the vehicle and medicine companions, this one has no Parametro, and its key ends at
// Cod_reduz. NAdic and NSeqAdic stay outside the key, so an item holds a single addition of a
// single import declaration.
constexpr const char* kNfeNotaiImp =
    "Filial:I;Num_nota:I;Tipo_nota:I;Cod_clifor:I;Dt_entrada:D;Num_item:I;Cod_reduz:I;Ndi:S12;Ddi:D;"
    "Xlocdesemb:S60;Ufdesemb:S2;Ddesemb:D;Cexportador:S60;NAdic:S3;NSeqAdic:S3;Cfabricante:S60;"
    "VDescDi:F;Dt_manutencao:D";

// The manager may keep the key in its XML form, "NFe" and the 44 digits.
constexpr const char* kNfeEnvioNf =
    "Filial:SI;Num_nota:I;Tipo_nota:SI;Cod_clifor:I;Dt_entrada:D;Txt_xml_nfe_enviada:M;Chave_nfe:S47;"
    "Protocolo_autorizauso:S255;Status:S10;Protocolo_Cancelamento:S20";

// ChaveAcesso holds the bare 44 characters, while Chave_nfe in kNfeEnvioNf has room for 47, the
// three letters "NFe" plus 44 digits. Code that compares the two must drop that prefix first.
// There is no Tipo_Nota here, so the row alone does not give the full key of a header in Notas.
constexpr const char* kNfeRecebeNf =
    "ChaveAcesso:S44;Filial:I;Num_Nota:I;Cod_Clifor:I;Dt_Entrada:D;DataCad:D;DataManutencao:D;"
    "Conferida:S1;Status:S1";

// Codigo is the key and Modelo a separate column with its own index, so several codes may share
// one model. A search by Modelo has to be ready for more than one row.
constexpr const char* kModelosNotasFiscais =
    "Codigo:S3;Descricao:S100;Modelo:S3;CodigoTabSpedPisCofins:S3";

// The rate depends on all of the first four fields, which form the key: the same product may have
// one percentage for each country and operation in each branch. A lookup that leaves one of them
// out may meet several rates.
constexpr const char* kAliqBaseImportacao =
    "Filial:I;Cod_Reduz:I;CodPais:S4;Operacao:S1;PercImpImportacao:F";

// The operation code is split into Cfop and Complemento, as Natuoper splits it into Cod_NatOpe and
// COMPLNATOP, so both halves are needed to reach the nature of operation. Only CodigoCfg is a key,
// so nothing in the layout prevents two active rows for the same TipoProdSped.
constexpr const char* kConfigCfop =
    "CodigoCfg:I;TipoProdSped:S2;Cfop:I;Complemento:S1;Ativa:S1";

// There is no branch column, so one equipment code means the same machine for all branches. NOTAS3
// keeps a Cod_Ecf of the same type, I.
constexpr const char* kEcfEquipamentos =
    "Codigo:I;Descricao:S30;ECF_Mod:S20;ECF_Fab:S20;ECF_CX:S3;ECF_Serial:S50";

// CListServ is five characters wide here and also in Estproma and NOTAI3. Widen it in the three
// layouts together, or a longer code would fit in one table and not in the others.
constexpr const char* kCodListaServicos =
    "CListServ:S5;Descricao:S255";

// The ten due terms do not follow one naming pattern: PRZ_VENC1 to PRZ_VENC9 are followed by
// PRZ_VEN10, without the C. A loop that builds "PRZ_VENC" plus the number finds nine fields and
// fails on the tenth. The free text comes in two forms as well, the 50-character OBSER1 and OBSER2
// and the ObservMemo memo.
constexpr const char* kPdcps =
    "Filial:SI;SISTEMA:S1;Cod_Clifor:I;Num_PdCp:I;Num_Progr:I;Cod_Moeda:SI;Cod_Banco:I;Nat_Oper:SI;"
    "Est_Hist:SI;Cod_Vend1:I;Cod_Vend2:I;Vct_Codigo:SI;Tr_Codigo:I;CONSIGNAC:S1;DT_EMISSAO:D;"
    "DT_LANCAM:D;DT_INIENT:D;DT_FIMENT:D;VLR_PDCP:F;VLRENTPDCP:F;CRIA_DUPL:S1;DESC_DUPL:F;ICMS_TRANS:F;"
    "VLR_SEGURO:F;COMPLNATOP:S1;SOLICI_VIA:S1;COMIS1:F;COMIS2:F;PRZ_VENC1:SI;PRZ_VENC2:SI;PRZ_VENC3:SI;"
    "PRZ_VENC4:SI;PRZ_VENC5:SI;PRZ_VENC6:SI;PRZ_VENC7:SI;PRZ_VENC8:SI;PRZ_VENC9:SI;PRZ_VEN10:SI;"
    "BONIPERVLR:S1;VLR_BONIFI:F;REDESPACHO:S20;COD_MOTORI:S3;FRT_CIFFOB:SI;QT_VOLUME:F;ESPEC_VOLU:S15;"
    "MARCA:S10;NUMER_VOLU:S15;PESO_BRUT:F;PESO_LIQUI:F;COMPRADOR:S10;SITUACAO:S1;OBSER1:S50;OBSER2:S50;"
    "ORDCOMPCLI:S20;DESEN_ORIG:S20;Tipo:S3;Vendedor:S15;Desp_Financ:F;ObservMemo:M;Vlr_Frete:F;"
    "HoraEntrega:S5;EndEntrega:I;FoneEntrega:I;HoraEmissao:S5;Dt_OCCli:D;LojaOC:I;Producao:S1;"
    "ImprimiuTalao:B;Cod_Atelier:I";

// LARGURA is a one-character text in this table although it is a number in Notai; the numeric
// width is Largura2. Saldo is a stored column next to QUANTIDADE, QT_CANCELA and QT_ENTREGE, so
// whoever changes one of those quantities must bring the balance up to date as well. The first
// four fields are those that form the key of Pdcps, though not in key order.
constexpr const char* kPdcpi =
    "Filial:SI;SISTEMA:S1;Num_Pdcp:I;Cod_Clifor:I;Num_Item:SI;Cod_Reduz:I;Sequencia:SI;Cod_Deposi:I;"
    "NotaFiscal:I;Car_Codigo:SI;Num_Petic:I;NumOrdServ:I;DESCR_PROD:S60;DESCR_PRO2:S35;DESCR_PRO3:S35;"
    "SIT_TRIBUT:S2;TAMANHO:S4;QUANTIDADE:F;QT_CANCELA:F;QT_ENTREGE:F;PRECO_UNIT:F;PER_IPI:F;"
    "DT_ENTITEM:D;DES_PR_VLR:S1;VLR_DESCIT:F;PERCACREC:F;COD_CCUSTO:S10;DT_LANCAM:D;DT_FATURA:D;"
    "OBS_CANCEL:S30;DESENHO:S20;DT_ENTINI:D;DT_ENTPREV:D;SITUACAO:S3;QTD_FORMAS:SI;GEROU_LOTE:S1;"
    "LARGURA:S1;PERC_COMIS:F;COMPLFICHA:S2;Observacao:S60;Cod_Venda:S1;Per_Comis1:F;Per_Comis2:F;"
    "TipoPreco:S1;Saldo:F;ARequisitar:B;Largura2:F;Altura:F;Compriment:F;Qtd_Pecas:F;ListaPreco:F;"
    "Unid_Pad:S3;UnidPreco:S3;Num_Progr:I;Formula:S10;Cod_Embal:SI;QT_PRODUCAO:F;Fabrica:S10;Plano:S10;"
    "Ficha:S10;PercDescPreco:F;Lista2:F;DifIcms:F;Cobertura:SI;DataFimProd:D;Preco_Orig:F;Lista:S1;"
    "QtdItens:SI;Cod_Trilho:SI;Nat_Oper:SI;ComplNatOp:S1;Cod_Contab:I;Quantid2:F;Unid2:S3;NumOrca:I;"
    "ItemOrca:SI;CalcIcmIpi:S1;Cod_Ferramenta:SI;HoraEntrega:S5;Lote:S20";

// Name and address are stored with the order itself, so a later change in the client's registry
// does not reach them. Cep has eight characters: "12345678" fits, while the punctuated "12345-678"
// has nine and does not.
constexpr const char* kDadosCon =
    "Filial:SI;Sistema:S1;Num_Pdcp:I;Cod_Clifor:I;Nome:S40;Endereco:S40;Numero:SI;Bairro:S20;Cep:S8;"
    "Cidade:S20;Estado:S2;Fone:S15;CGC:S20;Insc_Est:S16";

// Spells the client field Cod_CliFor and the order field Num_PdCp, where Pdcpi has Cod_Clifor and
// Num_Pdcp. kPrevisao repeats the spelling used here. Sequencia ties the row to an order line and
// Seq_Prev numbers the scheduled rows within that line.
constexpr const char* kPrevProd =
    "Filial:SI;Sistema:S1;Cod_CliFor:I;Num_PdCp:I;Sequencia:SI;Seq_Prev:SI;Tamanho:S4;Num_Talao:I;Cod_CCusto:S10;"
    "Num_Lote:I;Cod_Trilho:SI;Cod_Deposi:I;Quantidade:F;Qtd_Saldo:F;Qtd_Hora:F;Tempo_Prod:F;Ini_Prev:D;Fim_Prev:D;"
    "Tempo_Fixo:B;QuantPlacas:F;Qtd_SaldoPl:F;Data_Inicio:D;Data_Fim:D;NumItemPed:SI";

// Serves twice: as the whole key of PREVPROD and as the start of the key of BxPrvPrd. A column
// added here enters both keys, so it must exist in both field lists.
const QString kPrevisao = QStringLiteral("Filial;Sistema;Cod_CliFor;Num_PdCp;Sequencia;Seq_Prev");

// The receivable is identified by Filial, SISTEMA, Cod_Clifor, DUPLICATA and DATA_ENT, and
// Baixadpl repeats these five with the same types to tie settlements to it. Changing the width of
// DUPLICATA or the type of another of them means changing both layouts. DATA_VEN and Data_VcOri
// are separate columns, and the due-date indexes follow DATA_VEN.
constexpr const char* kDuplicat =
    "Filial:SI;SISTEMA:S1;Cod_Clifor:I;DUPLICATA:S10;DATA_ENT:D;Nota:I;TDoc_Cod:I;Cod_Banco:I;"
    "Cod_Histo:SI;Cod_Moeda:SI;Cod_Vend1:I;Cod_Vend2:I;Reduzido:SI;Contr_Redu:SI;Cod_CCusto:SI;"
    "Instr_Banc:SI;PEDIDO:S10;VALOR:F;VALOR_ICMS:F;VALOR_IPI:F;VALOR_MERC:F;VALOR_NOTA:F;PER_DESC:F;"
    "DESCATEVCT:SI;DATA_EMI:D;DATA_VEN:D;TIPO_VCTO:S1;COMISS1:F;VLRCOMISS1:F;COMISS2:F;VLRCOMISS2:F;"
    "OBS1:S50;OBS2:S50;NUM_REGIST:S20;DTA_REMESS:D;PERC_JURO:F;DEVE_JURO:S1;DPL_JURCOB:F;PROTEST_DD:SI;"
    "Nome:S40;Contrato:S8;COD_CONTAB:SI;Vlr_Inss:F;Saldo:F;Dias:F;Data_VcOri:D;Contratant:I;"
    "Vlr_Desag:F;Vlr_AdVal:F;Taxa_Cobr:F;Vlr_IOF:F;Vlr_CPMF:F;Dias_Prorr:F;Vlr_Frete:F;"
    "Tipo_Cobranca:S1;Banco_Favorecido:I;Ag_Favorecido:S5;Conta_Favorecido:S10;Cod_Barras:S50;"
    "UsoDoBanco:S20;NossoNumero_Favorecido:S20;Usuario:S60;Seq_Cartas:SI;TipoMovimento:S1;RegSpc:B;"
    "EmitiuDuplicata:B;EmitiuBoleto:B;Vlr_MP135:F;NumRegSpc:S10;PrazoAdicional:SI;Cobrador:S40;Ano:SI;"
    "Mes:SI";

// Twelve groups of four fields, but not in one run: groups 1 to 10 are followed by VCT_PACRES,
// VCT_PDESC and Descricao before groups 11 and 12. Counting fields from 0, group n would start at
// 2 + 4(n - 1); that gives 38 for group 10, which is right, but 42 for group 11, which really
// starts at 45. Reach them by name, not by position. VCT_DDES11 and VCT_DDES12 are F, while the
// first ten VCT_DDES fields are SI.
constexpr const char* kVencto =
    "Filial:SI;Vct_Codigo:SI;VCT_VENC1:SI;VCT_PERC1:F;VCT_PDES1:F;VCT_DDES1:SI;VCT_VENC2:SI;"
    "VCT_PERC2:F;VCT_PDES2:F;VCT_DDES2:SI;VCT_VENC3:SI;VCT_PERC3:F;VCT_PDES3:F;VCT_DDES3:SI;"
    "VCT_VENC4:SI;VCT_PERC4:F;VCT_PDES4:F;VCT_DDES4:SI;VCT_VENC5:SI;VCT_PERC5:F;VCT_PDES5:F;"
    "VCT_DDES5:SI;VCT_VENC6:SI;VCT_PERC6:F;VCT_PDES6:F;VCT_DDES6:SI;VCT_VENC7:SI;VCT_PERC7:F;"
    "VCT_PDES7:F;VCT_DDES7:SI;VCT_VENC8:SI;VCT_PERC8:F;VCT_PDES8:F;VCT_DDES8:SI;VCT_VENC9:SI;"
    "VCT_PERC9:F;VCT_PDES9:F;VCT_DDES9:SI;VCT_VENC10:SI;VCT_PERC10:F;VCT_PDES10:F;VCT_DDES10:SI;"
    "VCT_PACRES:F;VCT_PDESC:F;Descricao:S40;VCT_VENC11:SI;VCT_PERC11:F;VCT_PDES11:F;VCT_DDES11:F;VCT_VENC12:SI;"
    "VCT_PERC12:F;VCT_PDES12:F;VCT_DDES12:F";

// The ten price lists each have a date, a price and a commission: DATA_L, LISTA and PER_COMIS plus
// the number. Numbers 1 to 6 and 7 to 10 stand in different places of the layout, but the names
// keep one pattern, so a loop by name covers all ten while one by position does not. NOME1, the
// name that the indexes use, likewise comes long after NOME2 and NOME3.
constexpr const char* kEstproma =
    "Filial:SI;Cod_Reduz:I;NOME2:S35;NOME3:S35;UNID_PAD:S3;UNID_DIPI:S3;CONVERSAO:F;PESO:F;"
    "SIT_TRIBUT:S1;QTD_FIS:F;QTD_MIN:F;QTD_PTOENC:F;QTD_ENC:F;QTD_PED:F;QTD_EMP1:F;QTD_EMP2:F;"
    "QTD_EMB:F;PER_IPI_E:F;RED_IPI_E:F;PER_ICM_E:F;RED_ICM_E:F;DATA_ORDC:D;DATA_ENTR:D;QTD_ENTR:F;"
    "PRECO_ENTR:F;ULTIMOCUST:F;COMPRADOR:S6;PER_IPI_S:F;RED_IPI_S:F;PER_ICM_S:F;RED_ICM_S:F;QTD_VEND:F;"
    "PRECO_VEND:F;DATA_VEND:D;DATA_PED:D;DATA_L1:D;DATA_L2:D;DATA_L3:D;DATA_L4:D;DATA_L5:D;DATA_L6:D;"
    "LISTA1:F;LISTA2:F;LISTA3:F;LISTA4:F;LISTA5:F;LISTA6:F;PER_COMIS1:F;PER_COMIS2:F;PER_COMIS3:F;"
    "PER_COMIS4:F;PER_COMIS5:F;PER_COMIS6:F;GRADE:S1;PRECO_S_PC:S1;SITUACAO:S1;SUBST_TRIB:S1;"
    "REFERENCIA:S20;GRAU:S1;TRANSF_ICM:F;PESOBRUTO:F;VALORDIPI:F;TIPO:S1;LOCALIZA:S20;MARCA:S20;"
    "CONTRCOMOD:S12;OBSERV1:S65;OBSERV2:S65;LISTAPRECO:S1;Cod_For1:I;Cod_For2:I;Cod_For3:I;Cod_For4:I;"
    "Cod_For5:I;Cod_For6:I;Cod_Ult_Fo:I;Cod_Ult_Cl:I;Nr_Ult_Nf:I;NOME1:S45;Nivel1:S2;Nivel2:S3;"
    "Nivel3:S4;Nivel4:S3;Nivel5:S6;Nivel6:S6;CLAS_FISC:S8;Multiplicador:F;CT:F;Classe:S2;Cod_Onu:S4;"
    "DATA_L7:D;DATA_L8:D;DATA_L9:D;DATA_L10:D;LISTA7:F;LISTA8:F;LISTA9:F;LISTA10:F;PER_COMIS7:F;"
    "PER_COMIS8:F;PER_COMIS9:F;PER_COMIS10:F;Comprimento:F;Producao:S1;Lote:S10;DataLote:D;"
    "Proporcao:S8;RefFornec:S16;Densidade:F;Origem:S1;Margem:F;Din:S5;Formula:S10;CustoIntermediario:F;"
    "TempoOperacao:F;CodCT:SI;CustoMedio:F;Largura:F;Altura:F;Pr_cus_zun:S13;RegistroMS:S13;CodigoDCB:S5;"
    "ProdutoControlado:B;TipoComplementoNfe:I;Unid_Consumo:S3;Qtd_Conv:F;CodServico:S4;Validade:I;"
    "TipoValidade:S1;DataCadastro:D;Codigo_Markup:I;ClasseDeRisco:S6;GrupoEmbalagem:S6;"
    "Cod_Ferramenta:SI;PercPis:F;PercCofins:F;CListServ:S5;IssqnRetido:S1;TipoItemSped:S2;"
    "GTIN_cEAN:S14;PisAliqQtd:S1;CofinsAliqQtd:S1";

// Lista is a single character, as in Precocli and Pdcpi, so a list code has to fit in one position
// in all three tables.
constexpr const char* kNomLista =
    "Filial:SI;Lista:S1;Descricao:S20";

// One row for each client in a branch, as the key has only these two fields. Prazo has the same 20
// characters as in Notas, so a term copied from here into an invoice fits whole.
constexpr const char* kClifor3 =
    "Filial:SI;Cod_Clifor:I;Prazo:S20;Tabela:S10;Desp_Financ:F;Observacao:S50";

// The item's 1:1 extension: tax situation codes, contribution, service-tax,
// Simples and substitution fields, and the item's shares of the expenses.
constexpr const char* kNotai3Campos =
    ";NaoAtualizaSaldos:S1;IndTotal:S1;ModBC_Icms:S1;PercRedBaseCalcICMS:F;SitTribut_Ipi:S3;SitTribut_Pis:S3;"
    "PisAliqQtd:S1;PercPis:F;VlrBasePis:F;SitTribut_Cofins:S3;CofinsAliqQtd:S1;PercCofins:F;VlrBaseCofins:F;"
    "PercIssqn:F;VlrIssqn:F;BaseIssqn:F;VlrIssqnRetido:F;VlrBaseISSQNRetido:F;CSitTribIssqn:S1;IssqnRetido:S1;"
    "CListServ:S5;CSOSN:S3;CSOSN_pCredSN:F;CSOSN_vCredSN:F;ModBC_IcmsST:S1;PICMSST:F;VlrBaseIcmsST_RetAnt:F;"
    "VlrIcmsST_RetAnt:F;Vlr_Frete:F;Vlr_Seguro:F;Vlr_Outras_Despesas:F;Bt_Icms_Despesas:F;Bi_Icms_Despesas:F;"
    "Bo_Icms_Despesas:F;Vlr_Icms_Despesas:F;Ncm:S8;GTIN_cEAN:S14";

// Natures of operation (CFOP and complement) with the tax flags items
// issued under them follow.
constexpr const char* kNatuoper =
    "Cod_NatOpe:SI;COMPLNATOP:S1;DESC_NATOP:S40;ICMS:S1;IPI:S1;ICMS_SIMPLES:S1;PIS:S1;COFINS:S1;ISSQN:S1;IRRF:S1;"
    "GERA_DUPL:S1;EMITCUPFIS:S1;Car_Codigo:SI;NatOpeDipi:SI;LivroCaixa:S1;ApuracaoEPP:S1;Est_Hist:SI;Servicos:B;"
    "BaseSIGA:B;GeraCredIpiAutomatico:S1;OmitirDoSintegra:S1;NaoSomaTotalProdServ:S1;Nat_Subst:SI;ComplSubst:S1;"
    "CfopEntImportXml:I;ComplCfopEntImportXml:S1;CodCtbAV:I;CodCtbPZ:I;GiaBase:S1;GiaMensal_Codigo:S3;LEI:S100;"
    "VLR_CONTAB:F;VLR_BASET:F;VLR_IMPOST:F;VLR_BASEI:F;VLR_BASEO:F;AutoIncremento:A;Tipo:S1;GIA_Quadro:S1;"
    "GIA_Campo:SI;GiaB_Anexo2:S1";

// The two-letter state is the whole key and there is no branch field, so a change of a rate here
// applies to all branches at once.
constexpr const char* kEstado =
    "ESTADO:S2;DESCRICAO:S25;ICMS_ENT:F;ICMS_SAI:F;REGIAOFISC:S1;PercIcms:F;Subst_Trib:B";

// The six fields that open the layout of NOTAI3, with the same names and types as in kNotai. The
// text must end without a semicolon, because kNotai3Campos starts with one: the join reads
// "Num_Item:SI;NaoAtualizaSaldos:S1".
const QString kItemCampos = QStringLiteral("Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;DT_ENTRADA:D;Num_Item:SI");

// A document is known by all five fields together, not by its number alone: number 100 of client 7
// and number 100 of client 8 are two documents. The names must match the field lists of the tables
// that use this key, and their order decides which partial searches the key can serve, beginning
// with Filial.
const QString kChaveDocumento = QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA");
// Built by concatenation when the program starts, so kChaveDocumento must stay above it. For the
// same reason registraTabelasMovPed must not be called while another source file's global objects
// are being initialised: these strings might not exist yet, and the tables would be defined with
// empty keys.
const QString kChaveItem = kChaveDocumento + QStringLiteral(";Num_Item");

// Registers the layouts, keys and indexes in the catalogue, from the constants above or from text
// written in place. defineCompacta takes the tables this module owns, while defineSeAusente is
// used mainly for those that another module may also register. When adding a table, choose between
// the two by who owns its layout, and check each key and index name against the field list.
void defineTabelas()
{

    // ---- fiscal documents
    // The number check of a new invoice reads the branch's last days only.
    defineCompacta(QStringLiteral("Notas"), kNotas, kChaveDocumento,
        {indiceCompacto(QStringLiteral("Entrada"), QStringLiteral("Filial;DT_ENTRADA")),
         indiceCompacto(QStringLiteral("Cliente"), QStringLiteral("Filial;Cod_Clifor;DT_ENTRADA")),
         // the document list's search by nature of operation; the last
         // number of one document type (transport documents) by one seek
         indiceCompacto(QStringLiteral("CFOP"), QStringLiteral("Filial;Nat_Oper")),
         indiceCompacto(QStringLiteral("Tipo"), QStringLiteral("Filial;Tipo_Nota;Num_Nota"))});
    // The first five columns of AnoMes are the same ones that key Sldpr: branch, month, product,
    // size and deposit. The movements behind one monthly balance can so be reached with one seek
    // and read in entry-date order. Reduzido follows a product by date without regard to month,
    // size or deposit.
    defineCompacta(QStringLiteral("Notai"), kNotai, kChaveItem,
        {indiceCompacto(QStringLiteral("AnoMes"), QStringLiteral("Filial;ANO_MES;Cod_Reduz;TAMANHO;Cod_Deposi;DT_ENTRADA;Parametro"), true),
         indiceCompacto(QStringLiteral("Reduzido"), QStringLiteral("Filial;Cod_Reduz;DT_ENTRADA"))});
    // Shares the full key of Notas, so there is at most one companion row for each header and it
    // is reached straight from the header's key. That is why it needs no index of its own for that
    // link.
    defineCompacta(QStringLiteral("NOTAS3"), kNotas3, kChaveDocumento);
    // The field list is put together here from two pieces as a QString, so this table goes through
    // tabelaCompacta and the catalogue directly instead of defineCompacta, which is given plain
    // character constants in this function. The key is that of Notai, which keeps the extension at
    // one row per item.
    Catalogo::global().define(tabelaCompacta(QStringLiteral("NOTAI3"), kItemCampos + QLatin1String(kNotai3Campos), kChaveItem));
    // Line texts carry the longest fixed texts the module writes (62 characters).
    defineCompacta(QStringLiteral("Obserfat"), "Filial:SI;Cod_Clifor:I;Num_Nota:I;DT_ENTRADA:D;Seq_Obs:SI;OBSERFAT:S100",
        QStringLiteral("Filial;Cod_Clifor;Num_Nota;DT_ENTRADA;Seq_Obs"));
    // The stamp code closes the key, so a document may have several stamps but the same one only
    // once. The key is written out because the date is spelled Dt_Entrada in this layout, where
    // kChaveDocumento has DT_ENTRADA.
    defineCompacta(QStringLiteral("NOTAS_Carimbos"), kNotasCarimbos, QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;Dt_Entrada;Cod_Carimbo"));
    // As the key is just the document's, validating a document again has to update its row; a
    // second insert would repeat the key.
    defineCompacta(QStringLiteral("NotasDataSoft"), kNotasDataSoft, kChaveDocumento);
    // Parametro and Cod_Reduz come after the item key, so a search on the first six columns still
    // finds the vehicle rows of an item. To reach one exact row all eight values are needed.
    defineCompacta(QStringLiteral("nfe_notai_veic"), kNfeNotaiVeic, kChaveItem + QStringLiteral(";Parametro;Cod_Reduz"));
    // Has the same eight-column key as the vehicle table, so both companions can be looked up from
    // an item with the same values.
    defineCompacta(QStringLiteral("nfe_notai_medicamentos"), kNfeNotaiMedicamentos, kChaveItem + QStringLiteral(";Parametro;Cod_Reduz"));
    // The key is spelled out in this layout's own lower-case style and has no Parametro, so the
    // eight values used for the vehicle and medicine tables do not apply here; the seven listed
    // are needed.
    defineCompacta(QStringLiteral("Nfe_notai_imp"), kNfeNotaiImp, QStringLiteral("Filial;Num_nota;Tipo_nota;Cod_clifor;Dt_entrada;Num_item;Cod_reduz"));
    // id_nf lists the same five columns as the key, in the same order, so a change to one calls
    // for the same change in the other. With one row per document, a second sending replaces the
    // stored XML and protocol instead of adding a row to a history.
    defineCompacta(QStringLiteral("NfeEnvio_nf"), kNfeEnvioNf, QStringLiteral("Filial;Num_nota;Tipo_nota;Cod_clifor;Dt_entrada"),
        {indiceCompacto(QStringLiteral("id_nf"), QStringLiteral("Filial;Num_nota;Tipo_nota;Cod_clifor;Dt_entrada"))});
    // Filial is left out of the key, so an access key can be recorded once for all branches
    // together. A document already registered under one branch cannot be inserted again under
    // another.
    defineCompacta(QStringLiteral("NfeRecebe_nf"), kNfeRecebeNf, QStringLiteral("ChaveAcesso"));
    // The index on Modelo lets a row be found from the model when its Codigo is not known.
    defineCompacta(QStringLiteral("ModelosNotasFiscais"), kModelosNotasFiscais, QStringLiteral("Codigo"),
        {indiceCompacto(QStringLiteral("ModeloNF"), QStringLiteral("Modelo"))});
    // Product comes before country and operation in the key, so the rates of one product can be
    // listed with a search on Filial and Cod_Reduz alone.
    defineCompacta(QStringLiteral("ALIQBASE_Importacao"), kAliqBaseImportacao, QStringLiteral("Filial;Cod_Reduz;CodPais;Operacao"));
    // A lookup by TipoProdSped or by Cfop has no index to use, since only the configuration code
    // is a key.
    defineCompacta(QStringLiteral("ConfigCfopAutomaticaItensMov"), kConfigCfop, QStringLiteral("CodigoCfg"));
    defineCompacta(QStringLiteral("Ecf_Equipamentos"), kEcfEquipamentos, QStringLiteral("Codigo"));
    defineCompacta(QStringLiteral("CodListaServicos"), kCodListaServicos, QStringLiteral("CListServ"));

    // ---- orders, receivables, payment terms, products
    // The invoice's order picker lists one client's orders of the branch.
    defineCompacta(QStringLiteral("Pdcps"), kPdcps, QStringLiteral("Filial;SISTEMA;Num_PdCp;Cod_Clifor"),
        {indiceCompacto(QStringLiteral("Cliente"), QStringLiteral("Filial;Cod_Clifor;SITUACAO"))});
    // Num_Item tells the stored rows apart and Sequencia groups them into order lines. A line
    // ordered in two sizes may be items 1 and 2, both with Sequencia 1: reading it by Num_Item
    // gives one size, reading it by Sequencia gives both.
    defineCompacta(QStringLiteral("Pdcpi"), kPdcpi, QStringLiteral("Filial;SISTEMA;Num_Pdcp;Cod_Clifor;Num_Item"),
        {indiceCompacto(QStringLiteral("Reduzido/Pedido/Clifor"), QStringLiteral("Filial;Cod_Reduz;Num_Pdcp;Cod_Clifor")),
         // the size rows of one order line (its `Sequencia`), read by the
         // transfer into an invoice once per line
         indiceCompacto(QStringLiteral("Pedido/Clifor/Sequencia"), QStringLiteral("Filial;SISTEMA;Num_Pdcp;Cod_Clifor;Sequencia"))});
    // Observation lines of an order item, carried into its invoice items.
    defineSeAusente(tabelaCompacta(QStringLiteral("ObsPdcpi"),
                                   QStringLiteral("Filial:SI;SISTEMA:S1;Num_Pdcp:I;Cod_Clifor:I;Num_Item:SI;Seq_Obs:SI;Observacao:S60"),
                                   QStringLiteral("Filial;SISTEMA;Num_Pdcp;Cod_Clifor;Num_Item;Seq_Obs")));
    // The key has the same four columns as that of Pdcps, so an order has at most one such record
    // and may have none.
    defineCompacta(QStringLiteral("DadosCon"), kDadosCon, QStringLiteral("Filial;Sistema;Num_Pdcp;Cod_Clifor"));
    // Observation lines of an order (at most six), in line order.
    defineCompacta(QStringLiteral("PdCpO"), "Filial:SI;SISTEMA:S1;Num_PdCp:I;Cod_Clifor:I;Seq_Obs:SI;Observacao:S60",
                   QStringLiteral("Filial;SISTEMA;Num_PdCp;Cod_Clifor;Seq_Obs"));
    // The orders of a client: one row per order, walked by client.
    defineCompacta(QStringLiteral("pdcpscv2"), "Filial:SI;Sistema:S1;Cod_Clifor:I;Num_Pdcp:I",
                   QStringLiteral("Filial;Sistema;Cod_Clifor;Num_Pdcp"));
    // The branch's last purchase-order number (sales orders count in PEDIDCFG).
    defineCompacta(QStringLiteral("COMPRCFG"), "Filial:SI;UltOrdComp:I", QStringLiteral("Filial"));
    // Production batches of an order item (its `Sequencia`), numbered by
    // the branch's batch counter.
    defineCompacta(QStringLiteral("Lotepcp"), "Filial:SI;Cod_Clifor:I;Num_PdCp:I;Sequencia:SI;Num_Lote:I",
                   QStringLiteral("Filial;Cod_Clifor;Num_PdCp;Sequencia;Num_Lote"));
    // Production schedule of an order item and the postings against each
    // scheduled row.
    defineCompacta(QStringLiteral("PREVPROD"), kPrevProd, kPrevisao);
    // Seq_Baixa extends the schedule's key, so one scheduled row can take several postings: 100
    // pieces may be posted as 60 under Seq_Baixa 1 and 40 under 2. A search on the first six
    // columns returns all of them in sequence.
    defineCompacta(QStringLiteral("BxPrvPrd"),
                   "Filial:SI;Sistema:S1;Cod_CliFor:I;Num_PdCp:I;Sequencia:SI;Seq_Prev:SI;Seq_Baixa:SI;Data_Baixa:D;"
                   "Quantidade:F",
                   kPrevisao + QStringLiteral(";Seq_Baixa"));
    // A client's receivables by due date: the settlement screen's list.
    defineCompacta(QStringLiteral("Duplicat"), kDuplicat, QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT"),
        {indiceCompacto(QStringLiteral("Cliente/Vencimento"), QStringLiteral("Filial;SISTEMA;Cod_Clifor;DATA_VEN")),
         // The receivables of a range of due dates (the inquiry by due date).
         indiceCompacto(QStringLiteral("Vencimento"), QStringLiteral("Filial;SISTEMA;DATA_VEN")),
         // The receivables of a range of emission dates (the note and slip runs).
         indiceCompacto(QStringLiteral("Emissao"), QStringLiteral("Filial;SISTEMA;DATA_ENT"))});
    // The branch is part of the key, so the same term code may have different due dates and
    // percentages in different branches. Filial has to come from the document that uses the term.
    defineCompacta(QStringLiteral("Vencto"), kVencto, QStringLiteral("Filial;Vct_Codigo"));
    // The indexes start with Filial, so none of them helps a search across branches.
    // "Classificacao" and "Nivel / Alfa" share the first five levels and then part: the first goes
    // on with Nivel6, the second with NOME1, which lists the products of a group alphabetically. A
    // search by level must fill the levels from the left, as a value for Nivel3 alone cannot use
    // either index.
    defineCompacta(QStringLiteral("Estproma"), kEstproma, QStringLiteral("Filial;Cod_Reduz"),
        {indiceCompacto(QStringLiteral("Nome"), QStringLiteral("Filial;NOME1"), true),
         indiceCompacto(QStringLiteral("Classificacao"), QStringLiteral("Filial;Nivel1;Nivel2;Nivel3;Nivel4;Nivel5;Nivel6")),
         indiceCompacto(QStringLiteral("Classificacao fiscal"), QStringLiteral("Filial;CLAS_FISC")),
         indiceCompacto(QStringLiteral("Nivel / Alfa"), QStringLiteral("Filial;Nivel1;Nivel2;Nivel3;Nivel4;Nivel5;NOME1"), true),
         indiceCompacto(QStringLiteral("referencia do produto"), QStringLiteral("Filial;REFERENCIA"), true),
         indiceCompacto(QStringLiteral("Marca do produto"), QStringLiteral("Filial;MARCA"), true),
         indiceCompacto(QStringLiteral("Ref Fornec"), QStringLiteral("Filial;RefFornec"), true),
         // The invoice's item search by a formula's first letters.
         indiceCompacto(QStringLiteral("Formula"), QStringLiteral("Filial;Formula"), true)});
    defineCompacta(QStringLiteral("NomLista"), kNomLista, QStringLiteral("Filial;Lista"));
    defineCompacta(QStringLiteral("Clifor3"), kClifor3, QStringLiteral("Filial;Cod_Clifor"));
    // The complement belongs to the key, so one operation code may have several rows with
    // different tax flags, and a lookup by code alone may pick the wrong one. AutoIncremento is an
    // ordinary column here and does not identify the row.
    defineCompacta(QStringLiteral("Natuoper"), kNatuoper, QStringLiteral("Cod_NatOpe;COMPLNATOP"),
        {indiceCompacto(QStringLiteral("Descricao"), QStringLiteral("DESC_NATOP"), true)});
    defineCompacta(QStringLiteral("Estado"), kEstado, QStringLiteral("ESTADO"));

    // ---- tables whose layouts belong to other modules: the fields the
    // cursors, links and handlers here rely on.
    defineSeAusente(tabelaCompacta(QStringLiteral("Sldpr"),
                                   QStringLiteral("Filial:SI;Ano_Mes:S6;Cod_Reduz:I;Tamanho:S4;Cod_Deposi:I;Fisico:F;Fisico2:F;"
                                                  "Financeiro:F;Dolar:F;Medio:F"),
                                   QStringLiteral("Filial;Ano_Mes;Cod_Reduz;Tamanho;Cod_Deposi")));
    // Keyed by Est_Hist, which Notas, Pdcps and Natuoper hold with the same type, SI. There is no
    // branch column, so a history code reads the same in all branches.
    defineSeAusente(tabelaCompacta(QStringLiteral("HISTEST"),
                                   QStringLiteral("Est_Hist:SI;DESCR_HIST:S30;Param_Hist:SI;Hist_Trans:SI;ATUCADPROD:S1;"
                                                  "CONVERSAO:F;TIPO_EDI:S2;Tipo_SNGPC:S2"),
                                   QStringLiteral("Est_Hist"), {indiceCompacto(QStringLiteral("Descricao"), QStringLiteral("DESCR_HIST"), true)}));
    // Prescription data of a controlled-medicine sale item, written by the
    // till's dialog and read by the controlled-medicine export: each list
    // box stores its item's code ("1", "2", "SSP", "CRM", "RS"), which is
    // what the export file carries; the dialog shows the lists' whole texts.
    defineSeAusente(tabelaCompacta(QStringLiteral("notai2"),
                                   QStringLiteral("Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;DT_ENTRADA:D;Num_Item:SI;"
                                                  "TipoReceita:S1;NumeroReceita:S10;DataReceita:D;NomeMedico:S100;"
                                                  "NumRegistroProf:SI;Conselho:S5;UFConselho:S2;UsoMedicamento:S1;"
                                                  "NomeComprador:S100;TipoDocumento:S2;NumeroDocumento:S30;"
                                                  "OrgaoExpedidor:S10;UFExpedidor:S2"),
                                   QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA;Num_Item")));
    // The Pedido index goes from an order item back to its quotation line through Num_Pedido and
    // It_Pedido. Pdcpi holds the opposite link in NumOrca and ItemOrca, so code that breaks or
    // moves one link has to deal with both.
    defineSeAusente(tabelaCompacta(QStringLiteral("Orcam_I"),
                                   QStringLiteral("Filial:SI;Num_Orcam:I;Num_Item:SI;Cod_Reduz:I;Descr_Prod:S45;Quantidade:F;"
                                                  "Preco_Unit:F;Num_Pedido:I;It_Pedido:SI;Formula:S10"),
                                   QStringLiteral("Filial;Num_Orcam;Num_Item"),
                                   {indiceCompacto(QStringLiteral("Pedido"), QStringLiteral("Filial;Num_Pedido;It_Pedido"))}));
    // The O and D fields hold the five-part identity of an invoice item twice, once for origin and
    // once for destination, under a shared Filial. DCodClifor ends the Origem index so that, among
    // the rows of one origin item, the one with an empty destination can be told from those that
    // have one. Without a key nothing rejects a repeated row, so the writer has to look before
    // inserting.
    defineSeAusente(tabelaCompacta(
        QStringLiteral("BENEF"),
        QStringLiteral("Filial:SI;OCodClifor:I;ONum_Nota:I;OTipo_Nota:SI;OData_Ent:D;ONum_Item:SI;DCodClifor:I;DNum_Nota:I;"
                       "DTipo_Nota:SI;DData_Ent:D;DNum_Item:SI;Saldo:F;Saldo2:F;Cod_Reduz:I;Localizacao:S20;Observacao:S100;"
                       "Quantidade:F"),
        // Origin rows leave the destination empty, so no key: rows are
        // found through the two indexes.
        QString(),
        {indiceCompacto(QStringLiteral("Origem"), QStringLiteral("Filial;OCodClifor;ONum_Nota;OTipo_Nota;OData_Ent;ONum_Item;DCodClifor")),
         indiceCompacto(QStringLiteral("Destino"), QStringLiteral("Filial;DCodClifor;DNum_Nota;DTipo_Nota;DData_Ent;DNum_Item"))}));
    // Settlements: each one under its receivable's key and `Num_Seq`, which
    // the settlement writer takes under the receivable's lock (older rows
    // written without a sequence stay readable, hence no primary key).
    defineSeAusente(tabelaCompacta(QStringLiteral("Baixadpl"),
                                   QStringLiteral("Filial:SI;SISTEMA:S1;Cod_Clifor:I;DUPLICATA:S10;DATA_ENT:D;DATA_PAG:D;VALOR:F;Cod_Histo:SI;"
                                                  "NR_CHEQUE:S10;Cod_Banco:I;FormaPagto:SI;Num_Seq:SI;DATA_LANC:D;DATA_CON:D;"
                                                  "TDoc_Cod:I;Reduzido:SI;Contr_Redu:SI;CodHisBx1:SI;CodHisBx2:SI;Cod_Contab:I;"
                                                  "Nro_Autent:I;Cod_Caixa:I;PAGOVEND:S6;Hora_Lanc:T;TipoBaixa:S1;NumRecibo:I;"
                                                  "CodNegocio:I;OBS1:S100;Obs2:S100"),
                                   QString(),
                                   {indiceCompacto(QStringLiteral("Duplicata"), QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT"))}));
    // Stamps printed on the documents of a nature of operation.
    QString carimbo = QStringLiteral("Car_Codigo:SI;Descricao:S30");
    // Each pass adds one field with its own leading semicolon, from ";CAR_DESC1:S70" to
    // ";CAR_DESC6:S70", so the starting text must not end in one. The finished layout has eight
    // fields: code, description and six lines of 70 characters.
    for (int i = 1; i <= 6; ++i)
        carimbo += QStringLiteral(";CAR_DESC%1:S70").arg(i);
    // Car_Codigo is the whole key, and Notai, Pdcpi and Natuoper carry a field of that name and
    // type. The text must be complete before this call, so the loop has to stay above it.
    defineSeAusente(tabelaCompacta(QStringLiteral("Carimbo"), carimbo, QStringLiteral("Car_Codigo"),
                                   {indiceCompacto(QStringLiteral("Descricao"), QStringLiteral("Descricao"), true)}));
    // Client prices: one row per client, product and colour formula; the
    // plain price has an empty formula.
    defineSeAusente(tabelaCompacta(QStringLiteral("Precocli"),
                                   QStringLiteral("Filial:SI;Cod_Clifor:I;Cod_Reduz:I;PRECO:F;Formula:S10;Data_Dolar:D;"
                                                  "Observacao:S10;UnidPreco:S3;Lista:S1;Per_Comis1:F;QtdMinima:F;Margem:F;"
                                                  "Icms:F;MP135:F;MargemContr:F;DataManutencao:D;DataCad:D"),
                                   QStringLiteral("Filial;Cod_Clifor;Cod_Reduz;Formula"),
                                   {indiceCompacto(QStringLiteral("Produto"), QStringLiteral("Filial;Cod_Reduz;Lista"))}));
    // The client's further addresses (their registry keeps the same layout)
    // and the branch's colour formulas, read by the invoice's order lines and
    // item descriptions.
    defineSeAusente(tabelaCompacta(QStringLiteral("Endereco"),
                                   QStringLiteral("Filial:I;Cod_Clifor:I;Codigo:I;Endereco:S40;Numero:SI;"
                                                  "Complemento:S20;Bairro:S20;Cep:S8;Cidade:S20;Estado:S2;"
                                                  "Horario:S25;Obra:S40;Responsavel:S30;Fone1:S15;Fone2:S15"),
                                   QStringLiteral("Filial;Cod_Clifor;Codigo")));
    // A formula may be made for one client (`Cod_Clifor`) and carry a
    // special price (`PrecoEspecial` "S"): the order items warn of both and
    // the formula search filters by the client.
    defineSeAusente(tabelaCompacta(QStringLiteral("Formula"),
                                   QStringLiteral("Filial:SI;Formula:S10;Cod_Reduz:I;COR:S30;UltimoCusto:F;QtdTotal:F;"
                                                  "UltimoCust:F;Densidade:F;PrecoSugerido:F;PercDifPreco:F;MargemContrib:F;"
                                                  "Cod_Clifor:I;PrecoEspecial:S1;DataCad:D"),
                                   QStringLiteral("Filial;Formula"),
                                   {indiceCompacto(QStringLiteral("Produto"), QStringLiteral("Filial;Cod_Reduz;Formula"))}));

    // ---- consignment rows and accounting lot lines an invoice deletion
    // removes (their layouts belong to the stock and accounting modules).
    defineSeAusente(tabelaCompacta(QStringLiteral("Condicio"), QStringLiteral("Filial:SI;Cod_Reduz:I;Tamanho:S4;Cod_Cor:I"),
                                   QStringLiteral("Filial;Cod_Reduz;Tamanho;Cod_Cor")));
    // Autoincremento closes the key and keeps the lines of a lot apart even when their other
    // values are equal. The index leads from client, document and settlement number to the lines,
    // which serves a caller that does not know the lot number the key asks for.
    defineSeAusente(tabelaCompacta(
        QStringLiteral("Loteictb"),
        QStringLiteral("Filial:SI;Num_Lote:I;Tipo_Lote:SI;Autoincremento:A;NUM_ITEM:S2;HISTORICO:S60;HISTO1:S60;VLR_CONTAB:F;"
                       "VLR_DOLAR:F;ANO_MES:S6;DT_MOVIM:D;DT_LANCAM:D;COD_CCUSTO:S10;D_C:SI;Cod_Clifor:I;Num_Baixa:SI;"
                       "Cod_Reduz:I;DOCUMENTO:S20;MARCACAO:S2;CodNegocio:I;Cheque:S10"),
        QStringLiteral("Filial;Num_Lote;Tipo_Lote;Autoincremento"),
        {indiceCompacto(QStringLiteral("Cod_Clifor/documento/baix"), QStringLiteral("Filial;Cod_Clifor;DOCUMENTO;Num_Baixa"))}));
}

} // namespace

// May be called any number of times and from several threads, as this module's own definitions run
// only once. Call it before using a table defined here.
void registraTabelasMovPed()
{
    // Comes first so that tables the client module registers are already in the catalogue when
    // defineSeAusente is reached for the shared ones, such as the addresses. It stands outside the
    // once-only part and so runs on each call, which means it has to bear being repeated.
    registraTabelasClifor();
    // Being static, the flag is shared by all calls for the life of the process. As a plain local
    // variable it would be new each time and the tables would be defined again on every call.
    static std::once_flag feito;
    // A thread that arrives while another is still defining the tables waits here until the work
    // is done, so no caller returns to a half-filled catalogue. If defineTabelas throws, the flag
    // stays unset and the exception reaches the caller; the next call then starts the definitions
    // again from the first table, including those already made.
    std::call_once(feito, defineTabelas);
}

} // namespace krav
