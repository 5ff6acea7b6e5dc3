/*
 * Registers the layouts of the branch tables in the catalogue and wires the cursors that read
 * them. TFilial leads: seven other cursors are tied to it by the field Filial, so placing it on a
 * branch with PosicionaFilial brings them along. The constructor registers the layouts before it
 * links cursors and handlers, and the destructor closes the cursors with TFilial last.
 * ProximoNumero draws a counter's next value in the database itself and only then brings the
 * shared cursor up to date.
 */
#include "data/modulos/dm_filial.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "data/modulos/apoio_modulos.h"
#include "data/sessao.h"

#include <memory>
#include <mutex>

namespace krav {

namespace {

// The branch row as the registry screens and every subsystem read it. The
// module flags and protection fields of older files are not declared: the
// program never touches them, and columns a database already has are kept.
// FATNATOPER is the operation code the natures are formed from ("5" or "6"
// followed by it): three digits ("102" gives 5102), two in older rows.
const char* const CamposFilial =
    "Filial:I;FATMODNF:SI;NOME:S60;FIL_ENDERE:S40;FIL_NUMERO:SI;FIL_COMPLE:S20;FIL_CIDADE:S20;"
    "FIL_BAIRRO:S17;FIL_ESTADO:S2;FIL_CEP:S8;FIL_FONE:S11;FIL_FAX:S11;"
    "PERCENT_L2:F;PERCENT_L3:F;PERCENT_L4:F;PERCENT_L5:F;PERCENT_L6:F;COMIS_PVE:S1;"
    "CGC:S18;INSCEST:S16;INSCMUN:S16;PERCL1SCDE:F;PERCL2SCDE:F;PERCL1SCFE:F;PERCL2SCFE:F;"
    "TIPO_DUPL:S12;FATMODDPL:SI;FATMODBLOQ:SI;FATQTITNF:SI;FATTAM_OBS:SI;FATLIMCRED:S1;"
    "FATDESCPRO:S1;FATPRECOCL:S1;FATCODREFE:S1;FATHISTEST:SI;FATNATOPER:S3;FATVDACUST:S1;"
    "FATDIASATR:S1;FATOBSCOMP:SI;MAOOBRA:S1;USATAMANHO:S1;USAMETRCUB:S1;BLOQSLDNEG:S1;"
    "PERC_ISSQN:F;USA3NOMENF:S1;USAPETICAO:S1;USAOS:S1;DIRCOBOL:S40;INSCSCI:S11;"
    "DIREMP1:S30;DIREMP2:S30;DIREMP3:S30;PERTRIBFRE:F;MODFICHTEC:SI;MODORDSERV:SI;"
    "OBSERVPROD:S1;DADOSPESSO:S1;TIPODESCIT:S1;TIPOTRIBUT:S2;DATAPROCES:D;VELPORTSER:F;"
    "UltimaNota:I;UltOrdComp:I;UltOrdServ:I;TDoc_Cod:I;Cod_Histo:SI;Reduzido:SI;Cod_CCusto:SI;"
    "UltimCupom:I;NumLotePcp:SI;UltPedido:I;Est_Hist:SI;PortaEcf:S5;ModeloEcf:S10;"
    "Fantasia1:S30;Fantasia2:S15;PrecoAB:F;Cod_Deposi:I;Nro_Autent:I;Troca_Merc:S1;Email:S50;"
    "Perc_MP135:F;TermServ:B;Banco:S25;Agencia:S25;Conta:S10;Simples:B;ModeloNF:SI;"
    "FechaCaixa:B;Cod_Rural:I;CodMunicipio:S7;PercIcmsSimples:F;Cod_CNAE:S7;Logomarca:G;"
    "Site_HomePage:S60;Per_Pis:F;Per_Cofins:F;SerieNf:S3;SerieNfScan:S3;UltimoNumeroNfScan:I;"
    "HabilitaNfScan:S1;DhEmiNfeContingencia:D;HrEmiNfeContingencia:S8;"
    "JustEmiNfeContingencia:S200;IeSubstTributaria:S14;Crt_CodRegTributario:S1;PERC_IRRF:F";

// Each layout is one text of name:type entries parted by semicolons, S60 being a string of 60,
// followed by the table's key fields. Handlers and screens find fields by these names at run time,
// so a renamed entry still compiles and shows up only where the old name is asked for.
void defineTabelas()
{
    Catalogo& c = Catalogo::global();
    c.define(tabelaCompacta(QStringLiteral("Filial"), QString::fromLatin1(CamposFilial), QStringLiteral("Filial")));
    c.define(tabelaCompacta(QStringLiteral("Estoqcfg"),
                            QStringLiteral("Filial:SI;CRECOB:S1;CONTABIL:S1;Data:D;UltimaNota:I;Perc_MP135:F"),
                            QStringLiteral("Filial")));
    c.define(tabelaCompacta(QStringLiteral("LIMITCOD"),
                            QStringLiteral("Filial:SI;"
                                           "Cod_IniCli:I;Cod_FimCli:I;UltCod_Cli:I;Cod_IniVen:I;Cod_FimVen:I;UltCod_Ven:I;"
                                           "Cod_IniFor:I;Cod_FimFor:I;UltCod_For:I;Cod_IniBan:I;Cod_FimBan:I;UltCod_Ban:I;"
                                           "Cod_IniTra:I;Cod_FimTra:I;UltCod_Tra:I;Cod_IniOut:I;Cod_FimOut:I;UltCod_Out:I;"
                                           "Cod_IniDiv:I;Cod_FimDiv:I;UltCod_Div:I"),
                            QStringLiteral("Filial")));
    // Keyed by Filial like the branch table itself, which lets TDadosFilialCompl follow the branch
    // cursor.
    c.define(tabelaCompacta(QStringLiteral("Filial2"),
                            QStringLiteral("Filial:I;SpedCTB_Sign_Nome:S60;SpedCTB_Sign_Cpf:S11;SpedCTB_NumLivro:S10;"
                                           "SpedCTB_NatLivro:S20;DataArqConstitutivos:D;Nire:S20;Cod_municipal_servicos:S8;"
                                           "SpedEFD_IndNatPessJur:S2;SpedEFD_AtivPredom:S1;DddFone1:S3"),
                            QStringLiteral("Filial")));

    // Module configuration rows, one per branch. Their fields are the ones
    // the screens and subsystems read and write by name.
    c.define(tabelaCompacta(QStringLiteral("Escricfg"), QStringLiteral("Filial:SI;Data:D"), QStringLiteral("Filial")));
    c.define(tabelaCompacta(QStringLiteral("CONTCFG"), QStringLiteral("Filial:SI;Data:D"), QStringLiteral("Filial")));
    c.define(tabelaCompacta(QStringLiteral("CRECFG"),
                            QStringLiteral("Filial:SI;Data:D;Contabil:S1;HistDesc:SI;Taxa_Mes:F;DiasSemJuro:SI;"
                                           "Nro_Autent:I;NumRecibo:I"),
                            QStringLiteral("Filial")));
    c.define(tabelaCompacta(QStringLiteral("FATURCFG"),
                            QStringLiteral("Filial:SI;Data:D;Contabil:S1;CreCob:S1;MOCFOP:S4;NSU:I"),
                            QStringLiteral("Filial")));
    c.define(tabelaCompacta(QStringLiteral("PEDIDCFG"), QStringLiteral("Filial:SI;UltPedido:I"), QStringLiteral("Filial")));

    // Tables this module opens but other modules own. The password column
    // holds a hash, not the password: wider than the older files' 20.
    defineSeAusente(tabelaCompacta(QStringLiteral("Acesso"),
                                   QStringLiteral("FILIAL:SI;CODIGO:SI;CONTEUDO:S128;DESCRICAO:S60;Inf_Usuario:S1"),
                                   QStringLiteral("FILIAL;CODIGO")));
    // Has no Filial field and no link to TFilial: QListaEmpresasDb reads it from the
    // installation's database.
    defineSeAusente(tabelaCompacta(QStringLiteral("Empresa"),
                                   QStringLiteral("Codigo:SI;Nome:S30;Diretorio:S30;Loja:SI;MultiEmpresas:B;ClienteUnico:B;"
                                                  "ProdutoUnico:B;Grupo:I"),
                                   QString()));
}

// Runs after each open of TFilial and of TFil, so both cursors on the branch table show the rates
// alike: 5 reads 5.00, while PercIcmsSimples keeps five places and shows 1.25 as 1.25000.
void formatosFilial(DataSet& ds)
{
    ds["PERC_ISSQN"].DisplayFormat = QStringLiteral("#0.00");
    ds["Perc_MP135"].DisplayFormat = QStringLiteral("#0.00");
    ds["PercIcmsSimples"].DisplayFormat = QStringLiteral("#0.00000");
    ds["PERC_IRRF"].DisplayFormat = QStringLiteral("#0.00");
}

// Post handlers receive the base DataSet, while the flush is made through Table; a data set of
// another kind is passed over without an error.
void salvaEmDisco(DataSet& ds)
{
    if (auto* t = dynamic_cast<Table*>(&ds))
        t->FlushBuffers();
}


} // namespace

void registraTabelasFilial()
{
    // A second thread waits here until the first has finished. If defineTabelas throws, the flag
    // stays unset and the next call runs it again from the start.
    static std::once_flag feito;
    std::call_once(feito, defineTabelas);
}

// With modeloNF 0 and fatModNf 21 the result is 21; with modeloNF 3 it is 3 whatever the other
// holds. Two zeros give 0, which callers have to expect.
int ModeloNotaFiscal(int modeloNF, int fatModNf) { return modeloNF != 0 ? modeloNF : fatModNf; }

TDMFilial::TDMFilial()
{
    registraTabelasFilial();

    TFilial.Name = QStringLiteral("TFilial");
    TEscriCfg.Name = QStringLiteral("TEscriCfg");
    TEstoqCfg.Name = QStringLiteral("TEstoqCfg");
    TCreCfg.Name = QStringLiteral("TCreCfg");
    TFaturCfg.Name = QStringLiteral("TFaturCfg");
    TPedidCfp.Name = QStringLiteral("TPedidCfp");
    TFil.Name = QStringLiteral("TFil");
    TContCfg.Name = QStringLiteral("TContCfg");
    TAcesso.Name = QStringLiteral("TAcesso");
    TLimitCod.Name = QStringLiteral("TLimitCod");
    TDadosFilialCompl.Name = QStringLiteral("TDadosFilialCompl");
    QListaEmpresasDb.Name = QStringLiteral("QListaEmpresasDb");

    // Each of these shows just the rows of TFilial's current branch. A cursor left out of the
    // list, such as TLimitCod, keeps its own position when the branch changes.
    for (Table* t : {&TEscriCfg, &TEstoqCfg, &TCreCfg, &TFaturCfg, &TPedidCfp, &TFil, &TDadosFilialCompl})
        t->SetMasterSource(&TFilial, QStringLiteral("Filial"));

    TFilial.AfterOpen = formatosFilial;
    TFil.AfterOpen = formatosFilial;
    // The handlers hold a pointer to this module, which stays good because the class can be
    // neither copied nor assigned.
    TFilial.AfterPost = [this](DataSet& ds) { TFilialAfterPost(ds); };
    TEscriCfg.AfterPost = [this](DataSet& ds) { TEscriCfgAfterPost(ds); };
    TEstoqCfg.AfterPost = [this](DataSet& ds) { TEstoqCfgAfterPost(ds); };
    TDadosFilialCompl.AfterPost = [this](DataSet& ds) { TDadosFilialComplAfterPost(ds); };

    // Codigo and Nome have to stay among the columns: QListaEmpresasDbCalcFields builds
    // CalcCodNome from them.
    QListaEmpresasDb.SetSQL(QStringLiteral("SELECT Codigo, Nome, Diretorio, LOJA, MULTIEMPRESAS, CLIENTEUNICO, "
                                           "PRODUTOUNICO FROM Empresa ORDER BY Nome"));
    QListaEmpresasDb.AdicionaCalculado(QStringLiteral("CalcCodNome"), TipoCampo::String, 30);
    // The company list lives in the installation's database, which may be
    // opened after this module is created.
    QListaEmpresasDb.BeforeOpen = [](DataSet& ds) { ds.setBanco(&bancoInstalacao()); };
    // The same mask is written out in QListaEmpresasDbCalcFields; change both together, or the
    // code column and CalcCodNome show the code differently.
    QListaEmpresasDb.AfterOpen = [](DataSet& ds) { ds["Codigo"].DisplayFormat = QStringLiteral("000"); };
    QListaEmpresasDb.OnCalcFields = [this](DataSet& ds) { QListaEmpresasDbCalcFields(ds); };
}

TDMFilial::~TDMFilial()
{
    // Details first, so closing the master reloads nothing.
    for (DataSet* d : std::initializer_list<DataSet*>{&QListaEmpresasDb, &TDadosFilialCompl, &TLimitCod, &TAcesso,
                                                      &TContCfg, &TFil, &TPedidCfp, &TFaturCfg, &TCreCfg,
                                                      &TEstoqCfg, &TEscriCfg, &TFilial}) {
        // Each close has its own guard, so one that fails does not keep the others from closing,
        // and no exception leaves the destructor, which would end the program.
        try {
            d->Close();
        } catch (...) {
        }
    }
}

void TDMFilial::TFilialAfterPost(DataSet& ds) { salvaEmDisco(ds); }
void TDMFilial::TEscriCfgAfterPost(DataSet& ds) { salvaEmDisco(ds); }
void TDMFilial::TEstoqCfgAfterPost(DataSet& ds) { salvaEmDisco(ds); }
void TDMFilial::TDadosFilialComplAfterPost(DataSet& ds) { salvaEmDisco(ds); }

void TDMFilial::QListaEmpresasDbCalcFields(DataSet& ds)
{
    const Field& codigo = ds["Codigo"];
    // Code 7 with the name Alfa gives "007 - Alfa". A null code is tested apart so that it shows
    // as " - Alfa" and is not taken for company 000.
    const QString mostrado = codigo.IsNull() ? QString() : FormatFloat(QStringLiteral("000"), double(codigo.AsInteger()));
    ds["CalcCodNome"].SetAsString(mostrado + QStringLiteral(" - ") + ds["Nome"].AsString());
}

void TDMFilial::AbreTabelas()
{
    // The master opens before its details, so the configuration cursors find a current branch to
    // follow. An open that throws leaves the tables after it closed.
    TFilial.Open();
    TEscriCfg.Open();
    TEstoqCfg.Open();
    TFaturCfg.Open();
    TCreCfg.Open();
    TAcesso.Open();
    TLimitCod.Open();
    TLimitCod.Close();
}

void TDMFilial::FechaTabelas()
{
    TAcesso.Close();
    TCreCfg.Close();
    TEscriCfg.Close();
    TLimitCod.Close();
    TEstoqCfg.Close();
    TFaturCfg.Close();
    // Last, after the details opened by AbreTabelas, so that they do not follow the master as it
    // closes. Cursors not named here, such as TPedidCfp, stay as they are until the destructor.
    TFilial.Close();
}

bool TDMFilial::PosicionaFilial(int filial)
{
    // Opened here so that a branch can be chosen without calling AbreTabelas first.
    TFilial.Open();
    return TFilial.FindKey({filial});
}

int TDMFilial::filialCorrente()
{
    // An open cursor on an empty table has no row to read, so that case takes the context's branch
    // too.
    if (TFilial.Active() && !TFilial.IsEmpty())
        return int(TFilial["Filial"].AsInteger());
    return contexto().FilialAtual;
}

qint64 TDMFilial::ProximoNumero(const QString& contador)
{
    const DefTabela& def = Catalogo::global().obtem(TFilial.TableName());
    const DefCampo* campo = def.campo(contador);
    // An unknown name, or a text field such as NOME, is refused before the row is touched.
    if (!campo || !tipoNumerico(campo->tipo))
        throw ErroBanco(QStringLiteral("%1 não é um contador da filial").arg(contador));
    // Taken once and used for both the count and the repositioning below, so the two concern the
    // same branch.
    const int filial = filialCorrente();
    // The value comes from the database and not from the cursor, whose copy may be older than
    // another station's last number. The field name passed on is the catalogue's spelling, not the
    // caller's text.
    const qint64 numero = TFilial.banco().incrementaContador(def.nome, def.chave, {filial}, campo->nome);
    // The shared cursor shows the number just taken.
    if (TFilial.Active() && TFilial.State() == dsBrowse)
        TFilial.FindKey({filial});
    return numero;
}

TDMFilial& DMFilial() { return modulo<TDMFilial>(); }

void liberaDMFilial() { liberaModulo<TDMFilial>(); }

} // namespace krav
