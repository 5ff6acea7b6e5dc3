// Layouts of the client registry's tables: clients and suppliers, personal
// data, children and the change log of the participant data.

#include "data/modulos/dm_clifor.h"

#include "data/modulos/apoio_modulos.h"

#include <mutex>

namespace krav {

namespace {

// Each layout is a list of name:type pairs parted by semicolons, where S carries a width, as in
// NOME:S40. The compiler joins the adjacent literals with nothing between them, so every line but
// the last must end in a semicolon; without the one after CID_ENT:S40, the text would run on as
// "CID_ENT:S40ESTADO:S2" and two columns would be lost. Code columns such as Cod_Conc, Cod_Regiao
// and Cod_Transp have the same types as the keys of the look-up tables registered below, so a type
// changed here has to change there too.
constexpr const char* kClifor =
    "Filial:SI;Cod_Clifor:I;Sistema:S1;NOME:S40;FANTASIA:S40;CIDADE:S40;CID_COB:S40;CID_ENT:S40;"
    "ESTADO:S2;EST_COB:S2;EST_ENT:S2;COD_CEPEND:S8;COD_CEPCOB:S8;COD_CEPENT:S8;ENDERECO:S40;"
    "END_COB:S40;END_ENT:S40;COMPLEMENTO:S20;COMPLCOB:S20;COMPLENT:S20;BAIRRO:S20;BAICOB:S20;"
    "BAIENT:S20;NUMERO:I;NUM_COB:SI;NUM_ENT:SI;TELEX:S11;FAX:S15;TELEFONE1:S15;TELEFONE2:S15;CGC:S14;"
    "INSC_EST:S16;DATA_ULTC:D;VALOR_ULTC:F;DTMAIORCOM:D;MAIOR_COM:F;ICM:F;NOM_CONTAT:S20;LIMITCRED:F;"
    "MAXDIASATR:SI;DTINILIMAT:D;DT_VALCONC:D;DATA_CAD:D;CODCONTABI:S15;QTD_VISITA:SI;CIFFOB:S1;"
    "OBSERVCRED:S50;DESP_FINAN:F;Cod_Vend1:I;Cod_Vend2:I;Cod_Regiao:SI;Cod_Banco:I;Cod_Conc:SI;"
    "Vct_Codigo:SI;Cod_Transp:I;Cod_Moeda:SI;Tipo:SI;MaxDiasPrz:SI;DDDFone1:S4;DDDFone2:S4;DDDFax:S4;"
    "E_Mail:S40;CaixaPostal:F;COMISSAO:F;Placa:S7;Veiculo:S20;HomePage:S40;Agencia:S10;Banco:S4;"
    "Conta:S15;Ativo:B;OBSERVACAO:S80;Observa2:S80;Data_Renov:D;Per_Entr:F;IpiSuspenso:B;SCI:B;"
    "Transf_ICMS:F;Cod_Sintel:S8;Sigla_AVEB:S3;Contrato:I;TipoContrato:S20;Cod_Pais:S4;Simples:B;"
    "Revenda:B;Praca_Banc:S6;Cod_Sacado:S5;Ult_Aditivo:I;VlrMinPed:F;Cod_RamoAtiv:SI;NumRadio:S10;"
    "NumOnLine:S10;CodEnquadra:SI;CodMunicipio:S7;CodMuniEnt:S7;EmailCompr:S60;UsuInclusao:S6;"
    "InscSuframa:S9;Cod_Contab:I;CodCarimbosAdiNFE:S100;DataAberturaEmp:D;Cod_RamoAtiv2:I;"
    "Cod_RamoAtiv3:I;Web_Factoring:S1;ListaPrecoPref:I";

// Extends the client row instead of standing alone: it repeats Filial and Cod_Clifor and is
// registered with the same key as Clifor, which leaves room for one row of personal data per
// client.
constexpr const char* kClifor2 =
    "Filial:SI;Cod_Clifor:I;NOMEPAI:S35;NOMEMAE:S35;CONJUGE:S35;LOCALTRAB:S35;ENDERTRAB:S35;CARGO:S20;"
    "DATAADMIS:D;PROFISSAO:S20;CASA:S1;LOCALNASC:S20;DATANASC:D;ESTCIVIL:S20;DTNASCONJ:D;LTRABCONJ:S35;"
    "DTADMCONJ:D;ETRABCONJ:S35;CARGOCONJ:S20;SALARCONJ:F;PARENTE:S35;ENDPARENT:S35;INFORMACO:S70;"
    "SPC:S70;SALARIO:F;CART_IDEN:F;CPROF_NR:F;CPROF_SERI:F;CPROF_UF:S2;CAS_CIVIL:S1;CAS_RELIG:S1;"
    "DTAULTPAG:D;VLRULTPAG:F;ENDERANT:S42;ENDERANTT:S15;EMPREANT:S42;EMPREANTT:S15;OUTRAREND:S70;"
    "BANCOS:S65;TempoResid:S10;TempoTrab:S10;VlrAluga:F;Org_EmisRg:S4;Sexo:S1;CIDADETRA:S20;UFTRAB:S2;"
    "CEPTRAB:S8;FONETRAB:S15;CIDTRCONJ:S20;UFTRACONJ:S2;CEPTRCONJ:S8;FONTRCONJ:S15;REFCOMERC:S65;"
    "Cod_Conven:I;Matricula:S20;Tempo_Cons:S5;Ini_AtendM:S5;Fim_AtendM:S5;Ini_AtendT:S5;Fim_AtendT:S5;"
    "Cod_GrInst:I;Cod_RendaF:I;Cod_Freq:I;Cod_Divulg:I;Cod_Profissao:I;BairroEmprego:S20;"
    "CpfConjuge:S14;DataConcedeSuspIPI:D";

// Numero is the third part of the key and tells the children of one client apart, so it has to be
// set before a row is stored. It has nothing to do with NUMERO in kClifor, which belongs to the
// address.
constexpr const char* kFilhos =
    "Filial:SI;Cod_Clifor:I;Numero:SI;NOME:S40;DATA_NASC:D;LOCALNASC:S20;BATISMO:S1;BT_DATA:D;"
    "BT_LOCAL:S20;BT_IGREJA:S20;BT_PADRIN1:S40;BT_PADRIN2:S40;BT_PADRIN3:S40;BT_PADRIN4:S40;"
    "BT_PADRIN5:S40;BT_PADRIN6:S40;BT_PADRIN7:S40;BT_PADRIN8:S40;BT_CELEBRA:S40;PRIM_COMUN:S1;"
    "PC_ANO:SI;PC_DATA:D;PC_LOCAL:S20;PC_IGREJA:S20;PC_CELEBRA:S40;PC_CATEQUI:S40;CRISMA:S1;CR_DATA:D;"
    "CR_LOCAL:S20;CR_IGREJA:S20;CR_CELEBRA:S40;CR_CATEQUI:S40;CR_PADRIN1:S40;Sexo:S1";

// Dt_Altera is a date without a time and closes the key, so two changes to one client on the same
// day meet on the same row. Cnpj and Cpf are separate columns here, while kClifor has the single
// CGC.
constexpr const char* kSpedAlteraClifor =
    "Filial:I;Cod_Clifor:I;Dt_Altera:D;AnoMes:S7;Nome:S100;Cod_Pais:S4;Cnpj:S14;Ie:S14;CodMunic:S10;"
    "Suframa:S10;Endereco:S60;Numero:S20;Complemento:S40;Bairro:S60;Cpf:S14";

// Seven groups of three columns sit side by side on one row, and the key is Filial alone, so a
// branch keeps all its groups in a single record. Filial comes last here and first in most other
// layouts; keys name their columns, so the position doesn't matter.
constexpr const char* kLimitCod =
    "Cod_IniCli:I;Cod_FimCli:I;UltCod_Cli:I;Cod_IniVen:I;Cod_FimVen:I;UltCod_Ven:I;Cod_IniFor:I;"
    "Cod_FimFor:I;UltCod_For:I;Cod_IniBan:I;Cod_FimBan:I;UltCod_Ban:I;Cod_IniTra:I;Cod_FimTra:I;"
    "UltCod_Tra:I;Cod_IniOut:I;Cod_FimOut:I;UltCod_Out:I;Cod_IniDiv:I;Cod_FimDiv:I;UltCod_Div:I;"
    "Filial:SI";

// Must stay without a closing semicolon, because the registration below appends one more column
// with a semicolon of its own.
constexpr const char* kVendedor =
    "COMISSAO:F;Filial:SI;Cod_Vende:I;NOME_VENDE:S35;CALC_IRPF:S1;UltiPedido:I;Desconto:F";

// CODIGO is text, like Cod_Pais:S4 in kClifor, so leading zeros are kept and both sides compare as
// strings.
constexpr const char* kPaises =
    "CODIGO:S4;NOME:S60;CodGiaRS:S3";

// CoMunicipio has the seven characters of CodMunicipio and CodMuniEnt in kClifor. CoCep holds
// five, against the eight of the client's COD_CEPEND, so the two can't be compared whole.
constexpr const char* kMunic =
    "NoMunicipio:S40;CoMunicipio:S7;InFaixa:S1;CoCep:S5;CodMunRsGiaB:S7";


// Registers the layouts in two ways: defineCompacta for the registry's own tables, defineSeAusente
// for those that another module may already have declared. In Clifor the primary key begins with
// Filial, so a search by code over all branches needs the separate index on Cod_Clifor. Likewise
// Cod_Vend1;CIDADE;NOME sorts names only within a city, which is why Cod_Vend1;NOME exists beside
// it.
void defineTabelasClifor()
{
    // The searches over every branch seek the code, telephone, city, district
    // and street alone; text ones ignore case as the searches do.
    defineCompacta(QStringLiteral("Clifor"), kClifor, QStringLiteral("Filial;Cod_Clifor"),
        {indiceCompacto(QStringLiteral("Nome do Cliente/Fornecedo"), QStringLiteral("NOME"), true),
         indiceCompacto(QStringLiteral("Fantasia/Cidade"), QStringLiteral("FANTASIA;CIDADE"), true),
         indiceCompacto(QStringLiteral("Tipo/Cgc"), QStringLiteral("Tipo;CGC")),
         indiceCompacto(QStringLiteral("Vendedor/Cidade/Nome"), QStringLiteral("Cod_Vend1;CIDADE;NOME"), true),
         indiceCompacto(QStringLiteral("Vendedor/Nome"), QStringLiteral("Cod_Vend1;NOME"), true),
         indiceCompacto(QStringLiteral("Codigo"), QStringLiteral("Cod_Clifor")),
         indiceCompacto(QStringLiteral("Fone"), QStringLiteral("TELEFONE1"), true),
         indiceCompacto(QStringLiteral("Cidade/Nome"), QStringLiteral("CIDADE;NOME"), true),
         indiceCompacto(QStringLiteral("Bairro"), QStringLiteral("BAIRRO"), true),
         indiceCompacto(QStringLiteral("Endereco"), QStringLiteral("ENDERECO"), true),
         // The city chooser of the listing by city reads the distinct cities.
         indiceCompacto(QStringLiteral("Cidade"), QStringLiteral("CIDADE"))});
    defineCompacta(QStringLiteral("Clifor2"), kClifor2, QStringLiteral("Filial;Cod_Clifor"));
    defineCompacta(QStringLiteral("Filhos"), kFilhos, QStringLiteral("Filial;Cod_Clifor;Numero"));
    // One row per client and day of change.
    defineCompacta(QStringLiteral("Sped_AlteraClifor"), kSpedAlteraClifor, QStringLiteral("Filial;Cod_Clifor;Dt_Altera"));
    // The client's further e-mail addresses, numbered within the client.
    defineCompacta(QStringLiteral("Nfe_email_clientes"),
                   "Filial:I;Cliente:I;Ordem:I;Tipo:S1;Nome:S60;Email:S255;Dt_manutencao:D",
                   QStringLiteral("Filial;Cliente;Ordem"));
    defineCompacta(QStringLiteral("PAISES"), kPaises, QStringLiteral("CODIGO"), {indiceCompacto(QStringLiteral("Nome"), QStringLiteral("NOME"), true)});
    // The key is the code because different municipalities can share a name; a search through the
    // name index may therefore find several rows.
    defineCompacta(QStringLiteral("MUNIC"), kMunic, QStringLiteral("CoMunicipio"),
        {indiceCompacto(QStringLiteral("Nome"), QStringLiteral("NoMunicipio"), true)});

    // Layouts owned by other modules: what the cursors and look-ups here use.
    defineSeAusente(tabelaCompacta(QStringLiteral("Limitcod"), QString::fromLatin1(kLimitCod), QStringLiteral("Filial")));
    // The seven columns of kVendedor plus NivelUsuario make eight. The semicolon that opens the
    // added text separates it from Desconto:F.
    defineSeAusente(tabelaCompacta(QStringLiteral("Vendedor"), QString::fromLatin1(kVendedor) + QStringLiteral(";NivelUsuario:S3"),
                                   QStringLiteral("Filial;Cod_Vende")));
    // Keyed without Filial, so all branches share the same rows. The blocking flags are
    // one-character text, not B like Ativo in kClifor, and have to be compared as text.
    defineSeAusente(tabelaCompacta(QStringLiteral("Conceito"), QStringLiteral("Cod_Conc:SI;DESC_CONC:S20;MSG_TELA:S20;BloqueioVenda:S1;"
                                                  "BloqueiaVendaSenha:S1;MsgTelaBloqueioVenda:S100;DESC_NF:F"),
                                   QStringLiteral("Cod_Conc")));
    // Banks, per branch, with the bank's own number ("041") and the
    // collection account the plain-paper bank slips print.
    defineSeAusente(tabelaCompacta(QStringLiteral("Banco"), QStringLiteral("Filial:SI;Cod_Banco:I;ABREV:S20;NOME:S40;NUMERO:S3;"
                                                  "Agencia:S10;Bco_Conta:S15;UltimoNossoNumero:I;BoletoConvenio:S10;"
                                                  "BoletoAgencia:S10;BoletoConta:S15;BoletoCarteira:S3;"
                                                  "BoletoCodigoCedente:S15;BoletoEspecie:S5"),
                                   QStringLiteral("Filial;Cod_Banco"),
                                   {indiceCompacto(QStringLiteral("Nome do Banco"), QStringLiteral("NOME"), true),
                                    indiceCompacto(QStringLiteral("Numero"), QStringLiteral("Filial;NUMERO"))}));
    // The client's account and the eight classification levels.
    defineCompacta(QStringLiteral("Contas"), "Filial:SI;Cod_Reduz:I;Nivel9:S6;ContaReferencialSped:S30;Nome:S40;"
                   "Nivel1:S6;Nivel2:S6;Nivel3:S6;Nivel4:S6;Nivel5:S6;Nivel6:S6;Nivel7:S6;Nivel8:S6",
                   QStringLiteral("Filial;Cod_Reduz"), {indiceCompacto(QStringLiteral("Nome"), QStringLiteral("Filial;NOME"), true)});
    // Creates Conniv1 to Conniv8, one table for each level column of Contas. arg() replaces every
    // %1 at once: n = 3 gives table Conniv3 with "Filial:SI;Nivel3:S6;Descric3:S40" and key
    // "Filial;Nivel3". The byte array behind constData() is a temporary that lives only until the
    // call returns, so the pointer must not be kept.
    for (int n = 1; n <= 8; ++n)
        defineCompacta(QStringLiteral("Conniv%1").arg(n),
                       QStringLiteral("Filial:SI;Nivel%1:S6;Descric%1:S40").arg(n).toLatin1().constData(),
                       QStringLiteral("Filial;Nivel%1").arg(n));
    // One row per renewal of a client's registration.
    defineCompacta(QStringLiteral("RenovCli"), "Filial:SI;Cod_Clifor:I;Data_Renov:D;Hora_Renov:T;Usuario:S6", QString());
    // Lines of business; clients point at them by Cod_RamoAtiv.
    defineCompacta(QStringLiteral("RamoAtiv"), "Codigo:SI;Descricao:S40", QStringLiteral("Codigo"),
                   {indiceCompacto(QStringLiteral("Descricao"), QStringLiteral("Descricao"), true)});
    defineCompacta(QStringLiteral("Regiao"), "Cod_Regiao:SI;Descricao:S30", QStringLiteral("Cod_Regiao"),
                   {indiceCompacto(QStringLiteral("Descricao"), QStringLiteral("Descricao"), true)});
    // The code is text of six characters, the same as Praca_Banc in kClifor.
    defineCompacta(QStringLiteral("Praca"), "Codigo:S6;Nome:S40", QStringLiteral("Codigo"),
                   {indiceCompacto(QStringLiteral("Nome"), QStringLiteral("Nome"), true)});
    // Service framing: framings, their services, and each client's services.
    defineCompacta(QStringLiteral("Enquadra"), "Cod_Enq:SI;Descricao:S40", QStringLiteral("Cod_Enq"),
                   {indiceCompacto(QStringLiteral("Alfa"), QStringLiteral("Descricao"), true)});
    // Both columns form the key: a service may belong to several framings, but only once to each.
    defineCompacta(QStringLiteral("SERVENQ"), "Cod_Enq:SI;Cod_Serv:I", QStringLiteral("Cod_Enq;Cod_Serv"));
    // Enquadra and Quantidade are outside the key, so a client has one row per service, and more
    // of the same service means a higher Quantidade, not a second row.
    defineCompacta(QStringLiteral("SERVCLIE"), "Cod_Clifor:I;Cod_Serv:I;Quantidade:F;Enquadra:SI",
                   QStringLiteral("Cod_Clifor;Cod_Serv"));
    defineCompacta(QStringLiteral("UF"), "SgUF:S2;coUF:S2", QStringLiteral("SgUF"));
    defineSeAusente(tabelaCompacta(QStringLiteral("Transpor"),
        QStringLiteral("Tr_Codigo:I;TR_NOME:S40;Fantasia:S40;TR_ENDEREC:S40;Tr_Bairro:S20;TR_CIDADE:S20;TR_ESTADO:S2;"
                       "CodMunic:S7;CodPais:S4;TR_CEP:S8;TR_FONE1:S11;TR_FONE2:S11;TR_FAX:S11;TR_CGC:S14;"
                       "TR_INSCEST:S16;TR_CONTATO:S40;Email:S100;TR_DTCAD:D;TR_VIATRAN:S20;TR_PERFRET:F;"
                       "Tr_placa:S8;Tr_uf:S2;TR_OBS:S50;TR_CAIXAP:S6"),
        QStringLiteral("Tr_Codigo"), {indiceCompacto(QStringLiteral("Nome"), QStringLiteral("TR_NOME"), true)}));
    // Nivel2 is part of the key and Cod_Vende is not, so a client can have a different seller for
    // each Nivel2, but only one for each. For example, client 50 may have seller 3 under "001" and
    // seller 7 under "002".
    defineSeAusente(tabelaCompacta(QStringLiteral("CLPRVEND"), QStringLiteral("Filial:SI;Cod_Clifor:I;Nivel2:S3;Cod_Vende:I"),
                                   QStringLiteral("Filial;Cod_Clifor;Nivel2")));
}

} // namespace

// Can be called from several places, since other modules share these tables; only the first
// completed call does the work.
void registraTabelasClifor()
{
    static std::once_flag feito;
    // Callers arriving together wait here until the definitions are finished, so none goes on with
    // half a catalogue. If defineTabelasClifor throws, the flag stays unset and the next call
    // starts again from the first table.
    std::call_once(feito, defineTabelasClifor);
}

} // namespace krav
