/*
 * Keeps the register of clients and suppliers: a large form configuration, the logic that
 * includes, alters, cancels and saves a row, and the window that ties its controls to that logic.
 * An edit holds up to three rows open together: the client, its CLIFOR2 complement and, on some
 * includes, an account for the books. FormShow has to run first, since it chooses the databases
 * and opens the side tables. Modo, "I" or "A" during an edit and empty otherwise, and the flags
 * for pending rows tell save and cancel what to post or undo. After a save come the log, a repair
 * of categories, the replication and the return to the list.
 */
#include "registries/TFoCadastroCliFor.h"
#include "registries/acoes_clifor.h"
#include "registries/TFoCadEmailsClifor.h"
#include "registries/TfoCadEnderecos.h"
#include "registries/ajudas_cadastro_clifor.h"
#include "registries/paginas_clifor.h"

#include "core/contexto.h"
#include "core/digitos.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "registries/codigos_clifor.h"
#include "registries/instalacoes_cadastros.h"
#include "registries/listas_clifor.h"
#include "registries/pesquisas_clifor.h"
#include "registries/replicacao_clifor.h"
#include "print/selecao_multipla.h"
#include "ui/TFoSelecaoMultipla.h"
#include "services/copia.h"
#include "services/log_sistema.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/registro.h"
#include "ui/grade_dados.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QRadioButton>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

namespace krav {

namespace {

// One name for the form, the audit window and the log rows this screen writes, so that they can be
// matched with each other.
const QString kJanela = QStringLiteral("FoCadastroCliFor");
// The page names are used twice, in the list of pages and in each field's entry; sharing the
// constants keeps a renamed page and its fields together.
const QString kPagEndereco = QStringLiteral("Endereço");
const QString kPagComplementares = QStringLiteral("Dados Complementares");
const QString kPagObservacoes = QStringLiteral("Observações");
const QString kPagCredito = QStringLiteral("Crédito");
const QString kPagContabilidade = QStringLiteral("Contabilidade");

// Behaviour that differs between installations hangs on one number, FatModNf: each list holds the
// numbers for which a behaviour is on, and a number outside the list gets the ordinary one.
bool instalacao(const QList<int>& lista) { return lista.contains(contexto().FatModNf); }
// Named rights count only when the program was entered through the external login and a user is
// identified. Without both, the rules below fall back to their own defaults instead of asking for
// a right.
bool direitosLigados() { return contexto().LoginExterno && contexto().UsuarioLogado; }
QString filialTexto() { return QString::number(contexto().FilialAtual); }

// Takes the text as it is, blanks included, and never refuses, unlike the code's key below.
std::optional<QVariantList> chaveTexto(const QString& t) { return QVariantList{t}; }
// A code refused by the search: the digits read before the first that is not one.
QString numeroLido(const QString& t)
{
    // For " 12a4" the blanks go, the count stops at the letter and the result is "12"; "a12" gives
    // an empty text.
    const QString s = t.trimmed();
    qsizetype n = 0;
    while (n < s.size() && s.at(n).isDigit())
        ++n;
    return s.left(n);
}
// Blanks around the number are accepted. An empty text, a letter or a number too large for 64 bits
// fails the conversion; that is told, and no key is returned.
std::optional<QVariantList> chaveCodigoCliente(const QString& t)
{
    bool ok = false;
    const qint64 n = t.trimmed().toLongLong(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("Codigo invalido"));
        return std::nullopt;
    }
    return QVariantList{n};
}

// One line of the table in configCliFor. An empty campo marks a value worked out by the logic
// rather than a column of the row, and a tamanho of 0 means that no length is given. The buffer
// flag matters in the save: buffered controls are read there through valor and reach the row with
// escreveValores, while the others are read from the table's own field.
struct Entrada {
    const char* campo;
    const char* controle;
    const char* rotulo;
    QString pagina;
    QString grupo;
    bool buffer;
    int tamanho;
};

} // namespace

// The list's orders; the last four search through the general search.
std::vector<OrdemPesquisa> ordensCliFor()
{
    // The positions in this list are used as numbers elsewhere: the form starts on 1, the name,
    // and the window's two look-up buttons switch to 0, the code. A new order is best added where
    // it does not shift those two.
    const QString codigo = QStringLiteral("Código");
    auto pesquisaGeral = [] { return PesquisaClientes(); };
    // The first character is the category and up to twenty more are the number: "1123" is sought
    // as category 1, number "123". A first character that is not a digit converts to 0.
    auto cgc = [](const QString& t) -> std::optional<QVariantList> {
        // The category's digit, then the number.
        return QVariantList{t.left(1).toInt(), t.mid(1, 20)};
    };
    // A text that is not a number converts to 0 here without a message, where the client code's
    // key refuses it.
    auto vendedor = [](const QString& t) -> std::optional<QVariantList> { return QVariantList{t.trimmed().toLongLong()}; };
    return {
        {QStringLiteral("Codigo"), QString(), codigo, chaveCodigoCliente, {}, numeroLido},
        {QStringLiteral("Nome"), QStringLiteral("Nome do Cliente/Fornecedo"), QStringLiteral("Nome"), chaveTexto, {}, {}},
        {QStringLiteral("Fantasia"), QStringLiteral("Fantasia/Cidade"), QStringLiteral("Fantasia"), chaveTexto, {}, {}},
        {QStringLiteral("Cgc"), QStringLiteral("Tipo/Cgc"), QStringLiteral("Cgc"), cgc, {}, {}},
        {QStringLiteral("Vendedor / Cidade"), QStringLiteral("Vendedor/Cidade/Nome"), QStringLiteral("Vendedor"), vendedor, {}, {}},
        {QStringLiteral("Vendedor / Nome"), QStringLiteral("Vendedor/Nome"), QStringLiteral("Vendedor"), vendedor, {}, {}},
        {QStringLiteral("Fone"), QString(), codigo, chaveCodigoCliente, pesquisaGeral, numeroLido},
        {QStringLiteral("Cidade"), QString(), codigo, chaveCodigoCliente, pesquisaGeral, numeroLido},
        {QStringLiteral("Bairro"), QString(), codigo, chaveCodigoCliente, pesquisaGeral, numeroLido},
        {QStringLiteral("Endereço"), QString(), codigo, chaveCodigoCliente, pesquisaGeral, numeroLido},
    };
}

// The side tables' fields this screen reads, until their owners declare them.
void registraTabelasCadastroClientes()
{
    // These definitions are needed before the tables are opened, so FormShow calls this ahead of
    // any reading.
    defineTabelasListasClifor();
    registraTabelasMovPed(); // payment terms, listed on the credit page
}

// Built in passes: grid columns, the table of entries, the accounting page, the fields other
// modules add, and then loops that adjust fields by the name of their control. The adjusting loops
// must stay after all the additions. A control renamed in the table must be renamed in the loops
// and in the window as well, since they find it by that text.
ConfigCadastro configCliFor()
{
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadastroCliFor");
    c.nomeForm = kJanela;
    c.titulo = QStringLiteral("Cadastro de Clientes / Fornecedores");
    c.tabela = QStringLiteral("CLIFOR");
    // Browsing starts on the search text: a name typed at once finds the client.
    c.focoNaPesquisa = true;
    // The form works on the data module's client table instead of one of its own, so the logic can
    // reach the same row through Tabela and its neighbours through dm.
    c.tabelaDoModulo = [] () -> Table& { return DMClifor().TClifor; };
    c.campoFilial = QStringLiteral("Filial");
    c.campoCodigo = QStringLiteral("Cod_Clifor");
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.direitoIncluir = QStringLiteral("IncClifor");
    c.direitoAlterar = QStringLiteral("EditarCliente");
    // The listed installations get 0 in place of operation password 14. The same password may
    // still be asked at each include and alteration, by another list.
    c.senhaAbertura = instalacao(instalacoes::CliforSemSenhaAbertura) ? 0 : 14;
    c.momentoSenha = MomentoSenha::NaExibicao;
    c.janelaAuditoria = kJanela;
    c.consulta = true;
    c.tituloRelatorio = QStringLiteral("Relatório de Clientes e Fornecedores");
    c.colunasGuardadas = true;
    c.avisoTelaSeraFechada = true;
    c.guardaPosicao = true;
    c.enterProximoControle = true;
    c.ordens = ordensCliFor();
    c.ordemInicial = 1;
    // The second text of a page names a rule in c.regras further down; those two pages depend on
    // the mode and on the user's rights.
    c.paginas = {{kPagEndereco, {}},
                 {kPagComplementares, {}},
                 {kPagObservacoes, {}},
                 {kPagCredito, QStringLiteral("credito")},
                 {kPagContabilidade, QStringLiteral("contabilidade")}};

    // The list's columns, in their order.
    const char* grade[] = {"Filial", "Cod_Clifor=Codigo", "Sistema", "NOME=Nome", "FANTASIA", "CIDADE", "CID_COB",
                           "CID_ENT", "ESTADO=Uf", "EST_COB", "EST_ENT", "COD_CEPEND=Cep", "COD_CEPCOB", "COD_CEPENT",
                           "ENDERECO", "END_COB", "END_ENT", "COMPLEMENTO", "COMPLCOB", "BAIRRO", "BAICOB", "BAIENT",
                           "NUMERO", "NUM_COB", "NUM_ENT", "FAX", "TELEFONE1", "TELEFONE2", "CGC=Cnpj", "INSC_EST",
                           "DATA_ULTC=Dt Ult Compra", "VALOR_ULTC", "DTMAIORCOM", "MAIOR_COM", "NOM_CONTAT",
                           "LIMITCRED", "MAXDIASATR", "DT_VALCONC", "DATA_CAD", "DDDFone1", "DDDFone2", "DDDFax",
                           "E_Mail", "IpiSuspenso", "Transf_ICMS", "Cod_Pais", "Simples", "Revenda", "Cod_Sacado",
                           "Ult_Aditivo", "VlrMinPed", "CodMunicipio", "NomeConc=Nome Conc", "Cod_Vend1=Cod. Vend"};
    int posicao = 0;
    for (const char* g : grade) {
        // Each item is a field with an optional title after "=": "CGC=Cnpj" gives the field CGC
        // titled Cnpj, and "FAX" has no second part, so value(1) returns an empty title. The
        // position grows with the list, so reordering the items reorders the grid.
        const QStringList partes = QString::fromLatin1(g).split(QLatin1Char('='));
        c.campos.push_back(colunaGrade(partes[0], posicao++, partes.value(1)));
    }

    const QString normal = QStringLiteral("Endereco Normal  ");
    const QString cobranca = QStringLiteral("Endereco de Cobranca  ");
    const QString entrega = QStringLiteral("Endereco de Entrega  ");
    const Entrada entradas[] = {
        {"Cod_Clifor", "EdCodigo", "Codigo", kPagEndereco, {}, false, 0},
        {"", "LbCgcEndereco", "CPF/CNPJ", kPagEndereco, {}, true, 0},
        {"", "LbInscEndereco", "Insc. Estadual", kPagEndereco, {}, true, 0},
        {"NOME", "EdNome", "Nome", kPagEndereco, {}, true, 40},
        {"FANTASIA", "EdFantasia", "Fantasia", kPagEndereco, {}, true, 40},
        {"E_Mail", "EdEmail", "E-mail", kPagEndereco, {}, true, 40},
        {"Cod_Pais", "edCodPais", "Código Pais", kPagEndereco, {}, true, 4},
        {"Sistema", "EdSistema", "Sistema", kPagEndereco, {}, false, 0},
        {"Ativo", "CbAtivo", "Ativo", kPagEndereco, {}, false, 0},
        {"Simples", "CbSimples", "Optante pelo simples", kPagEndereco, {}, false, 0},
        {"Revenda", "CbRevenda", "Revenda", kPagEndereco, {}, false, 0},
        {"CodEnquadra", "DBLCBoxEnquadra", "Enquadramento", kPagEndereco, {}, false, 0},
        {"HomePage", "EdHomePage", "Home Page", kPagEndereco, {}, true, 0},
        {"ENDERECO", "EdEndereco", "Endereco", kPagEndereco, normal, true, 40},
        {"NUMERO", "MeNumero", "Numero", kPagEndereco, normal, false, 0},
        {"COMPLEMENTO", "EdComplemento", "Complemento", kPagEndereco, normal, true, 0},
        {"BAIRRO", "EdBairro", "Bairro", kPagEndereco, normal, true, 20},
        {"CIDADE", "EdCidade", "Cidade", kPagEndereco, normal, true, 40},
        {"ESTADO", "EdEstado", "Estado", kPagEndereco, normal, true, 2},
        {"COD_CEPEND", "EdCepEnd", "Cep", kPagEndereco, normal, true, 8},
        {"END_COB", "EdEndCob", "Endereco", kPagEndereco, cobranca, true, 40},
        {"NUM_COB", "MeNumeroCob", "Numero", kPagEndereco, cobranca, true, 0},
        {"COMPLCOB", "EdComplCob", "Complemento", kPagEndereco, cobranca, true, 0},
        {"BAICOB", "EdBaiCob", "Bairro", kPagEndereco, cobranca, true, 20},
        {"CID_COB", "EdCidCob", "Cidade", kPagEndereco, cobranca, true, 40},
        {"EST_COB", "EdEstCob", "Estado", kPagEndereco, cobranca, true, 2},
        {"COD_CEPCOB", "EdCepCob", "Cep", kPagEndereco, cobranca, true, 8},
        {"END_ENT", "EdEndEnt", "Endereco", kPagEndereco, entrega, true, 40},
        {"NUM_ENT", "MeNumeroEnt", "Numero", kPagEndereco, entrega, true, 0},
        {"COMPLENT", "EdComplEnt", "Complemento", kPagEndereco, entrega, true, 0},
        {"BAIENT", "EdBaiEnt", "Bairro", kPagEndereco, entrega, true, 20},
        {"CID_ENT", "EdCidEnt", "Cidade", kPagEndereco, entrega, true, 40},
        {"EST_ENT", "EdEstEnt", "Estado", kPagEndereco, entrega, true, 2},
        {"COD_CEPENT", "EdCepEnt", "Cep", kPagEndereco, entrega, true, 8},
        {"DDDFone1", "EdDDDFone1", "DDD", kPagEndereco, QStringLiteral(" Fone 1 "), true, 0},
        {"TELEFONE1", "EdFone1", "Fone", kPagEndereco, QStringLiteral(" Fone 1 "), true, 0},
        {"DDDFone2", "EdDDDFone2", "DDD", kPagEndereco, QStringLiteral(" Fone 2 "), true, 0},
        {"TELEFONE2", "EdFone2", "Fone", kPagEndereco, QStringLiteral(" Fone 2 "), true, 0},
        {"TELEX", "edFone3", "Fone", kPagEndereco, QStringLiteral(" Fone 3 "), true, 0},
        {"DDDFax", "EdDDDFax", "DDD", kPagEndereco, QStringLiteral(" Fax "), true, 0},
        {"FAX", "EdFax", "Fax", kPagEndereco, QStringLiteral(" Fax "), true, 0},
        {"CGC", "MeCgc", "CPF/CNPJ", kPagComplementares, {}, false, 0},
        {"INSC_EST", "EdInscEst", "Insc. Estadual", kPagComplementares, {}, false, 0},
        {"CaixaPostal", "EdCaixaPostal", "Caixa Postal", kPagComplementares, {}, false, 0},
        {"COMISSAO", "EdComissao", "Comissão", kPagComplementares, {}, false, 0},
        {"NOM_CONTAT", "EdContato", "Contato", kPagComplementares, {}, true, 0},
        {"CIFFOB", "EdCifFob", "Cif/Fob", kPagComplementares, {}, true, 1},
        {"DATA_CAD", "MeDataCad", "Data Cadastro", kPagComplementares, {}, true, 0},
        {"Cod_Vend1", "EdVendedor", "Vendedor", kPagComplementares, {}, false, 0},
        {"Cod_Vend2", "DBLCBoxVendedor2", "Vendedor 2", kPagComplementares, {}, false, 0},
        {"Cod_Regiao", "EdRegiao", "Região", kPagComplementares, {}, false, 0},
        {"Cod_Banco", "DBLCBoxBanco", "Banco", kPagComplementares, {}, false, 0},
        {"QTD_VISITA", "EdVisitas", "Visitas", kPagComplementares, {}, false, 0},
        {"Cod_Transp", "DBLCBoxTranspor", "Transportadora", kPagComplementares, {}, false, 0},
        {"Cod_Moeda", "EdMoeda", "Moeda", kPagComplementares, {}, false, 0},
        {"DESP_FINAN", "EdDespFinan", "Desp. Financeira", kPagComplementares, {}, false, 0},
        {"Cod_Sintel", "EdCodSintel", "Código EDI", kPagComplementares, {}, true, 0},
        {"Sigla_AVEB", "EdSiglaAveb", "Sigla AVEB", kPagComplementares, {}, true, 0},
        {"TipoContrato", "EdTipoContrato", "Tipo Contrato", kPagComplementares, {}, true, 0},
        {"Contrato", "EdContrato", "Nº Contrato", kPagComplementares, {}, false, 0},
        {"Praca_Banc", "DBLCBoxPraca", "Praça", kPagComplementares, {}, false, 0},
        {"Cod_RamoAtiv", "DBLCBoxRamo", "Ramo de Atividade", kPagComplementares, {}, false, 0},
        {"Cod_RamoAtiv2", "DBLCBoxRamo2", "Ramo de Atividade 2", kPagComplementares, {}, false, 0},
        {"Cod_RamoAtiv3", "DBLCBoxRamo3", "Ramo de Atividade 3", kPagComplementares, {}, false, 0},
        {"NumRadio", "EdNumRadio", "Unid. Compra", kPagComplementares, {}, true, 0},
        {"Data_Renov", "MeDataRenov", "Vct", kPagComplementares, {}, true, 0},
        {"EmailCompr", "EdEmailCompr", "E-mail Compras", kPagComplementares, {}, true, 0},
        {"DataAberturaEmp", "MeDataAbertura", "Data Abertura Empresa", kPagComplementares, {}, true, 0},
        {"ListaPrecoPref", "CbxListaPreco", "Lista de preço ", kPagComplementares, {}, false, 0},
        {"NumOnLine", "EdNumOnLine", "Num. On Line", kPagComplementares, {}, false, 0},
        {"Cod_Contab", "DBLCBoxContab", "Cód. Contabil", kPagComplementares, {}, false, 0},
        {"CODCONTABI", "EdCodContabil2", "Cód. Contabil - 2", kPagComplementares, {}, false, 0},
        {"Transf_ICMS", "DbeTransfIcms", "% Transf. ICMS", kPagComplementares, QStringLiteral("Impostos e NF-e"), false, 0},
        {"ICM", "CbIcms", "Não calcular icms com base reduzida", kPagComplementares, QStringLiteral("Impostos e NF-e"), true, 0},
        {"IpiSuspenso", "CbIpiSuspenso", "Ipi Suspenso", kPagComplementares, QStringLiteral("Impostos e NF-e"), false, 0},
        {"DataConcedeSuspIPI", "MeDataSuspIpi", "Data Concessão", kPagComplementares, QStringLiteral("Impostos e NF-e"), true, 0},
        {"CodCarimbosAdiNFE", "DbeCodCarimbosAdiNFE", "Carimbos Nfe", kPagComplementares, QStringLiteral("Impostos e NF-e"), true, 0},
        {"InscSuframa", "EdSuframa", "Insc. Suframa", kPagComplementares, QStringLiteral("Impostos e NF-e"), true, 0},
        {"OBSERVACAO", "EdObserv", "Observacao", kPagObservacoes, {}, true, 80},
        {"Observa2", "edObserv2", "", kPagObservacoes, {}, true, 80},
        {"Cod_Conc", "EdConceito", "Conceito", kPagCredito, {}, false, 0},
        {"DATA_ULTC", "EdDataUltC", "Ult. Compra", kPagCredito, {}, false, 0},
        {"LIMITCRED", "DBEdit8", "Limite Cred", kPagCredito, {}, false, 0},
        {"MAXDIASATR", "EdMaxDiasAtr", "Max. dias atraso", kPagCredito, {}, false, 0},
        {"DTINILIMAT", "MeDtIniLimAt", "Início Atraso", kPagCredito, {}, true, 0},
        {"Vct_Codigo", "DBLCBoxVenc", "Cond. Pagamento", kPagCredito, {}, false, 0},
        {"", "LbDiasVenc", "", kPagCredito, {}, true, 0},
        {"MaxDiasPrz", "EdMaxDiasPrz", "Max. dias prazo", kPagCredito, {}, false, 0},
        {"DT_VALCONC", "MeDtValConc", "Validade Conceito", kPagCredito, {}, true, 0},
        {"OBSERVCRED", "EdObsCred", "Obs. Crédito", kPagCredito, {}, true, 0},
        {"VlrMinPed", "EdVlrMinPed", "Pedido Mínimo", kPagCredito, {}, false, 0},
        {"Web_Factoring", "CbWebFactoring", "Cliente Web Factoring", kPagCredito, {}, true, 0},
    };
    for (const Entrada& e : entradas) {
        CampoCadastro k;
        k.campo = QString::fromLatin1(e.campo);
        k.controle = QString::fromLatin1(e.controle);
        // The labels carry accented letters and are decoded as UTF-8; the field and control names
        // are plain ASCII.
        k.rotulo = QString::fromUtf8(e.rotulo);
        k.pagina = e.pagina;
        k.grupo = e.grupo;
        k.buffer = e.buffer;
        k.tamanho = e.tamanho;
        c.campos.push_back(k);
    }
    // "Contabilidade": the account made with a new client, its code and its
    // eight classification levels, each chosen among the branch's.
    c.cursores[QStringLiteral("CONTAS")] = {
        [](CadastroLogica& l) -> Table* { return &static_cast<ClienteLogica&>(l).dm.TCadCon; }, QString()};
    {
        CampoCadastro k;
        k.campo = QStringLiteral("Cod_Reduz");
        k.controle = QStringLiteral("EdContaCodigo");
        k.rotulo = QStringLiteral("Conta");
        k.pagina = kPagContabilidade;
        k.cursor = QStringLiteral("CONTAS");
        k.buffer = true;
        // The account's code is fixed by the include, which gives it the client's own code, so it
        // is shown and not typed.
        k.somenteLeitura = true;
        c.campos.push_back(k);
        const char* niveis[] = {"DBLookupComboBox6", "DBLookupComboBox7", "DBLookupComboBox8", "DBLookupComboBox9",
                                "DBLookupComboBox10", "DBLookupComboBox16", "DBLookupComboBox19", "DBLookupComboBox20"};
        // The control names do not run in sequence, so they are listed, while the rest follows the
        // number: level 3 uses DBLookupComboBox8, the field Nivel3, the table Conniv3 and its text
        // Descric3.
        for (int n = 1; n <= 8; ++n) {
            CampoCadastro v;
            v.campo = QStringLiteral("Nivel%1").arg(n);
            v.controle = QString::fromLatin1(niveis[n - 1]);
            v.rotulo = QStringLiteral("Nível %1").arg(n);
            v.pagina = kPagContabilidade;
            v.cursor = QStringLiteral("CONTAS");
            v.buffer = true;
            v.tipo = TipoControle::ComboLookup;
            v.tabelaLookup = QStringLiteral("Conniv%1").arg(n);
            v.chaveLookup = QStringLiteral("Nivel%1").arg(n);
            v.descricaoLookup = QStringLiteral("Descric%1").arg(n);
            c.campos.push_back(v);
        }
    }
    // These add their own fields to the list. They come before the loops below so that their
    // controls are adjusted too, as happens with EdCli2DATANASC, which gets its rule from here on.
    acrescentaMunicipiosCadastro(c);
    acrescentaDadosPessoais(c);
    acrescentaPaginasListas(c);
    // In this chain the first match wins, so the order of the tests counts. CbxListaPreco is
    // tested before the "Cb" prefix, or it would turn into a check box like CbSimples; in the same
    // way the named controls come ahead of the general patterns.
    for (auto& k : c.campos) {
        if (k.controle == QLatin1String("EdEmail")) {
            k.caixa = Caixa::Minuscula;
            k.dica = QStringLiteral("Endereco eletronico para correspondencia pela internet");
        } else if (k.campo.isEmpty() && !k.controle.isEmpty()) {
            k.somenteLeitura = true; // shown beside the row, never typed
        } else if (k.controle == QLatin1String("EdCodigo") || k.controle == QLatin1String("EdSistema")) {
            k.somenteLeitura = true;
            if (k.controle == QLatin1String("EdSistema"))
                k.dica = QStringLiteral("Sistema 0 = Cliente 1 = Fornecedor");
        } else if (k.controle.startsWith(QLatin1String("MeData")) || k.controle == QLatin1String("MeDtIniLimAt")
                   || k.controle == QLatin1String("MeDtValConc")) {
            k.tipo = TipoControle::Data;
            k.mascara = QStringLiteral("90/90/0000;1;_");
            // This date belongs to the complement row and not to the client's, so it is pointed at
            // that cursor.
            if (k.controle == QLatin1String("MeDataSuspIpi"))
                k.cursor = QStringLiteral("CLIFOR2");
        } else if (k.controle == QLatin1String("EdDataUltC")) {
            k.somenteLeitura = true;
        } else if (k.controle == QLatin1String("CbxListaPreco")) {
            // Shown, chosen elsewhere.
            k.tipo = TipoControle::ComboFixo;
            k.somenteLeitura = true;
            // The number itself is the stored value: 3 shows "Lista 3". Values outside 1 to 10
            // have no option.
            for (int n = 1; n <= 10; ++n)
                k.opcoes.push_back({QStringLiteral("Lista %1").arg(n), n});
        } else if (k.controle == QLatin1String("MeNumeroCob") || k.controle == QLatin1String("MeNumeroEnt")) {
            k.tipo = TipoControle::Mascara;
            k.mascara = QStringLiteral("99999;1; ");
        } else if (k.controle.startsWith(QLatin1String("Cb"))) {
            k.tipo = TipoControle::Check;
        }
        // Number beside the street, state and postal code beside the city,
        // each telephone beside its area code.
        static const QStringList aoLado = {"MeNumero", "MeNumeroCob", "MeNumeroEnt", "EdEstado", "EdEstCob", "EdEstEnt",
                                           "EdCepEnd", "EdCepCob", "EdCepEnt", "EdFone1", "EdFone2", "EdFax",
                                           "EdBaiCob", "EdBaiEnt", "EdBairro", "LbInscEndereco", "LbDiasVenc",
                                           "EdComplemento", "EdComplCob", "EdComplEnt"};
        k.mesmaLinha = aoLado.contains(k.controle);
        // Each line gives a control, the table it looks in, the key that is stored and the text
        // that is shown. It is applied after the chain above and so has the last word on the type.
        // Several controls may share one table, as the three lines of business do.
        const struct {
            const char* controle;
            const char* tabela;
            const char* chave;
            const char* descricao;
        } listas[] = {{"EdVendedor", "Vendedor", "Cod_Vende", "NOME_VENDE"},
                      {"EdRegiao", "Regiao", "Cod_Regiao", "Descricao"},
                      {"EdConceito", "Conceito", "Cod_Conc", "DESC_CONC"},
                      {"DBLCBoxVenc", "Vencto", "Vct_Codigo", "Descricao"},
                      {"DBLCBoxEnquadra", "Enquadra", "Cod_Enq", "Descricao"},
                      {"DBLCBoxVendedor2", "Vendedor", "Cod_Vende", "NOME_VENDE"},
                      {"DBLCBoxBanco", "Banco", "Cod_Banco", "NOME"},
                      {"DBLCBoxTranspor", "Transpor", "Tr_Codigo", "TR_NOME"},
                      {"DBLCBoxPraca", "Praca", "Codigo", "Nome"},
                      {"DBLCBoxRamo", "RamoAtiv", "Codigo", "Descricao"},
                      {"DBLCBoxRamo2", "RamoAtiv", "Codigo", "Descricao"},
                      {"DBLCBoxRamo3", "RamoAtiv", "Codigo", "Descricao"}};
        for (const auto& x : listas)
            if (k.controle == QLatin1String(x.controle)) {
                k.tipo = TipoControle::ComboLookup;
                k.tabelaLookup = QString::fromLatin1(x.tabela);
                k.chaveLookup = QString::fromLatin1(x.chave);
                k.descricaoLookup = QString::fromLatin1(x.descricao);
            }
    }
    // The account code: typed, or chosen among the accounts (of branch 3
    // on one installation).
    for (auto& k : c.campos)
        if (k.controle == QLatin1String("DBLCBoxContab")) {
            // The control's name depends on this choice. Where the code is typed it becomes
            // EdCodContab, and the window's search for DBLCBoxContab then finds nothing and
            // attaches nothing.
            if (instalacao(instalacoes::CliforContaPorEscolha)) {
                k.tipo = TipoControle::ComboLookup;
                k.tabelaLookup = QStringLiteral("Contas");
                k.chaveLookup = QStringLiteral("Cod_Reduz");
                k.descricaoLookup = QStringLiteral("Nome");
                if (instalacao(instalacoes::CliforContasDaFilial3))
                    k.filialLookup = 3;
            } else {
                k.controle = QStringLiteral("EdCodContab");
            }
        } else if (k.controle == QLatin1String("EdNumOnLine")) {
            // The text is the key of a rule set in c.regras below; both must be spelt alike for
            // the field to follow it.
            k.visivel = QStringLiteral("numOnLine");
        } else if (k.controle == QLatin1String("DBLCBoxEnquadra")) {
            k.visivel = QStringLiteral("enquadramento");
        } else if (k.controle == QLatin1String("CbWebFactoring")) {
            k.visivel = QStringLiteral("webFactoring");
        } else if (k.controle == QLatin1String("EdVendedor")) {
            k.habilitado = QStringLiteral("vendedor");
        }
    c.regras[QStringLiteral("numOnLine")] = [](const CadastroLogica&) { return instalacao(instalacoes::CliforNumOnLine); };
    c.regras[QStringLiteral("enquadramento")] = [](const CadastroLogica&) { return instalacao(instalacoes::CliforEnquadramento); };
    c.regras[QStringLiteral("webFactoring")] = [](const CadastroLogica& l) {
        // Holds for codes from 900000 on, and only with an open table. The save asks the same rule
        // before it writes the flag, so what is hidden on screen is not changed in the row.
        return l.Tabela.Active() && l.Tabela[QStringLiteral("Cod_Clifor")].AsInteger() > 899999;
    };
    c.regras[QStringLiteral("vendedor")] = [](const CadastroLogica& l) {
        // The seller's field is enabled by the logic's own state, which changes during an edit
        // when a password is refused.
        return static_cast<const ClienteLogica&>(l).vendedorLivre();
    };
    // Some installations keep the name, trade name, first observation and
    // CPF/CNPJ of an existing client to their administrators.
    c.regras[QStringLiteral("dadosPrincipais")] = [](const CadastroLogica& l) {
        // Includes and consults pass at once; only an alteration on a listed installation goes on
        // to the user's level, where ADM and SUP are let through.
        if (!instalacao(instalacoes::CliforDadosSoAdmSup) || l.Modo != QLatin1String("A"))
            return true;
        const QString nivel = contexto().NivelUsuario;
        return nivel == QLatin1String("ADM") || nivel == QLatin1String("SUP");
    };
    // ... and, on the personal page, the parents' panel and the birth date.
    for (auto& k : c.campos)
        if (QStringList{"EdNome", "EdFantasia", "EdObserv", "MeCgc", "EdCli2DATANASC"}.contains(k.controle)
            || k.grupo == QLatin1String("[PainelDocumentos]"))
            k.habilitado = QStringLiteral("dadosPrincipais");
    c.regras[QStringLiteral("credito")] = [](const CadastroLogica& l) {
        // Without named rights this is false at once and the permission is not looked up. An
        // alteration then still shows the page through the first test below, while a consult does
        // not.
        const bool direito = direitosLigados() && TemPermissaoAtual(QStringLiteral("AcessoCadCliGuiaCredito"), false);
        // An alteration shows it without named rights; an include also to a
        // launcher start whose user is not identified; a consult only by the
        // right.
        if (l.Modo == QLatin1String("A"))
            return !direitosLigados() || direito;
        if (l.Modo == QLatin1String("I"))
            return direito || (contexto().LoginExterno && !contexto().UsuarioLogado);
        return direito;
    };
    // With named rights the e-mail and the telephones follow their rights.
    c.regras[QStringLiteral("email")] = [](const CadastroLogica&) {
        return !direitosLigados() || TemPermissaoAtual(QStringLiteral("EditarEmailCliforTelaCadastro"), false);
    };
    c.regras[QStringLiteral("fones")] = [](const CadastroLogica&) {
        return !direitosLigados() || TemPermissaoAtual(QStringLiteral("EditarTelefonesCliforCadastro"), false);
    };
    // The leading blank is part of the test: the telephone and fax groups are named " Fone 1 ", "
    // Fax " and so on. Trimming those names in the table would leave their fields without the
    // rule.
    for (auto& k : c.campos) {
        if (k.controle == QLatin1String("EdEmail"))
            k.habilitado = QStringLiteral("email");
        else if (k.grupo.startsWith(QLatin1String(" F")))
            k.habilitado = QStringLiteral("fones");
    }
    // True only during an include that really opened an account row, so the page stays away when
    // the books are not in use or the account already existed.
    c.regras[QStringLiteral("contabilidade")] = [](const CadastroLogica& l) {
        return l.Modo == QLatin1String("I") && static_cast<const ClienteLogica&>(l).dm.TCadCon.State() == dsInsert;
    };
    return c;
}

// ================================================================ logic

ClienteLogica::ClienteLogica(ConfigCadastro cfg, RegrasCliFor regras)
    : CadastroLogica(std::move(cfg)), dm(DMClifor()), regrasCliFor(std::move(regras))
{
    // A copy is kept because FormShow and the replication change the caption while the screen is
    // open, and the configuration must not change with it.
    titulo_ = config().titulo;
}

ClienteLogica::~ClienteLogica() = default;

// Adds to the condition the caller has begun. Each call of igual appends one placeholder, so its
// value has to be pushed right after it to keep the two lists in step. A plain user on a listed
// installation with the active clients chosen gets "Sistema = ? AND Ativo = ?" with "0" and true.
// reparaCategorias uses it as well, so its repair is limited to the rows the user may see.
void ClienteLogica::filtroExtra(QString& condicao, QVariantList& valores)
{
    Banco& b = Tabela.banco();
    const Contexto& c = contexto();
    auto igual = [&](const QString& campo) {
        condicao += (condicao.isEmpty() ? QString() : QStringLiteral(" AND ")) + b.nomeSql(campo) + QStringLiteral(" = ?");
    };
    // Plain users of these installations see the clients only, whatever
    // the situation chosen.
    if (instalacao(instalacoes::CliforUsuSoClientes) && c.NivelUsuario == QLatin1String("USU")) {
        igual(QStringLiteral("Sistema"));
        valores << QStringLiteral("0");
    }
    if (situacao_ != SituacaoCliente::Todos) {
        igual(QStringLiteral("Ativo"));
        valores << (situacao_ == SituacaoCliente::Ativos);
    }
}

void ClienteLogica::mudaSituacao(SituacaoCliente s)
{
    situacao_ = s;
    reaplicaFiltro();
}

// The order matters: table definitions, then the choice of database, then title and starting
// situation, then the frame's own opening, and last the side tables that hang on the open client
// list. False comes back if the client table cannot be prepared, the frame refuses or a side table
// fails.
bool ClienteLogica::FormShow()
{
    const Contexto& c = contexto();
    registraTabelasClifor();
    registraTabelasFilial();
    registraTabelasCadastroClientes();
    if (regrasCliFor.registraAcesso)
        GravaLogSistema(c.FilialAtual, kJanela, QStringLiteral("A"), c.UsuarioAtual, QString(),
                        QStringLiteral("Acesso Cad Clifor"));
    Banco& empresa = bancoEmpresa();
    // The parameters come from the company's own database, even where the clients themselves are
    // moved to the head office's below.
    maiusculas = LeParametroBooleano(empresa, filialTexto(), QStringLiteral("CAPSAutomaticoCadClifor"));
    refCliente_ = LeParametroTexto(empresa, filialTexto(), QStringLiteral("CodContaRefContabCliente"));
    refFornecedor_ = LeParametroTexto(empresa, filialTexto(), QStringLiteral("CodContaRefContabFornec"));

    // Shared registries: the codes (and, on some installations, the
    // clients) live in the head office's folder.
    const bool matriz = instalacao(instalacoes::CliforNaMatriz);
    // Two degrees of sharing. With one client register over several companies only the code ranges
    // are read from the head office; on the listed installations the client and complement tables
    // move there too. Each table is closed before it is pointed at another database, and nothing
    // moves when there is no head office folder.
    if (!c.DiretorioMatriz.isEmpty()
        && (matriz || (c.ClienteUnico && c.QuantidadeEmpresas > 1))) {
        Banco& m = bancoPorNome(c.DiretorioMatriz);
        dm.TLimitCod.Close();
        dm.TLimitCod.setBanco(&m);
        if (matriz) {
            Tabela.Close();
            dm.TCliFor2.Close();
            Tabela.setBanco(&m);
            dm.TCliFor2.setBanco(&m);
        }
    }
    // Runs after the database is settled: the table is made sure of first, and only then does
    // Query7 run on that same database. A failure here is told and ends the opening before any
    // list is shown.
    if (!executaComAviso([&] {
            Tabela.banco().garanteTabela(QStringLiteral("CLIFOR"));
            dm.Query7.setBanco(&Tabela.banco());
            dm.Query7.ExecSQL();
        }))
        return false;

    // "0" gives the clients' title and any other value the suppliers'. A save later puts the
    // clients' caption in its place.
    titulo_ = c.SistemaDuplicata == QLatin1String("0") ? QStringLiteral("Cadastro de clientes")
                                                        : QStringLiteral("Cadastro de fornecedores");
    // The situation is settled before the frame's FormShow, so the filter built from then on
    // already counts it.
    if (regrasCliFor.situacaoDoParametro)
        situacao_ = LeParametroBooleano(empresa, filialTexto(), QStringLiteral("MostrarClientesAtivosCadCli"))
            ? SituacaoCliente::Ativos
            : SituacaoCliente::Todos;
    if (!CadastroLogica::FormShow())
        return false;

    // Everything to the end runs under one guard: the first error is told, the remaining steps are
    // skipped and the result is false.
    return executaComAviso([&] {
        Banco& b = Tabela.banco();
        if (instalacao(instalacoes::CliforBancoPadrao041)) {
            empresa.garanteTabela(QStringLiteral("Banco"));
            // Looks up the branch's own code for the bank numbered 041. It is kept for the
            // includes, which test that it is there, since a branch may have no such bank.
            bancoPadrao_ = empresa.escalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?")
                                               .arg(empresa.nomeSql(QStringLiteral("Cod_Banco")), empresa.nomeSql(QStringLiteral("Banco")),
                                                    empresa.nomeSql(QStringLiteral("Filial")), empresa.nomeSql(QStringLiteral("NUMERO"))),
                                           {c.FilialAtual, QStringLiteral("041")});
        }
        empresa.garanteTabela(QStringLiteral("Filial"));
        // True only when the branch's flag is exactly "S"; a missing row or a null reads as an
        // empty text and gives false.
        dadosPessoais_ = empresa.escalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                             .arg(empresa.nomeSql(QStringLiteral("DADOSPESSO")), empresa.nomeSql(QStringLiteral("Filial")),
                                                  empresa.nomeSql(QStringLiteral("Filial"))),
                                         {c.FilialAtual})
                             .toString()
            == QLatin1String("S");
        // The complement and the accounts are narrowed to the current branch before they are
        // opened. The sight of the filter is by branch alone; finding the client's own row is left
        // to Locate.
        const QString filtroFilial = b.nomeSql(QStringLiteral("Filial")) + QStringLiteral(" = ?");
        dm.TCliFor2.SetFilter(filtroFilial, {c.FilialAtual});
        dm.TCliFor2.SetFiltered(true);
        dm.TCliFor2.Open();
        dm.TConceito.Open();
        dm.TCadCon.SetFilter(filtroFilial, {c.FilialAtual});
        dm.TCadCon.SetFiltered(true);
        dm.TCadCon.Open();

        // The side tables: observations and contacts follow the client.
        for (Table* t : {&tbObsCli, &tbPess}) {
            // The table is made sure of before it is opened, and the link on branch and code is
            // set before that too, so the first rows read are already those of the current client.
            t->banco().garanteTabela(t->TableName());
            t->SetMasterSource(&Tabela, QStringLiteral("Filial;Cod_Clifor"));
            t->Open();
        }
        // Lists that only feed look-ups. The framing and the product groups are opened just on the
        // installations that use them, so the others do not need those tables.
        QList<Table*> listas = {&tbUF, &dm.tbMunic, &tbRamo, &dm.TPaises, &dm.TVencto};
        if (instalacao(instalacoes::CliforEnquadramento))
            listas << &tbEnquadra;
        if (instalacao(instalacoes::CliforGrupoProduto))
            listas << &dm.Tclprvend;
        for (Table* t : listas) {
            t->banco().garanteTabela(t->TableName());
            t->Open();
        }

        // A first row of branch 0 is the branch 1's (older installations).
        Banco& bl = dm.TLimitCod.banco();
        bl.garanteTabela(QStringLiteral("Limitcod"));
        // If the database refuses the change the rows stay as they are and the opening goes on;
        // the ranges are then read as they stand.
        try {
            bl.executa(QStringLiteral("UPDATE %1 SET %2 = 1 WHERE %2 = 0").arg(bl.nomeSql(QStringLiteral("Limitcod")), bl.nomeSql(QStringLiteral("Filial"))));
        } catch (const ErroBanco&) {
        }
        // The table is only given its filter here and stays closed. The ranges are read and
        // advanced by functions that take its database, not its cursor.
        dm.TLimitCod.Close();
        dm.TLimitCod.SetFilter(bl.nomeSql(QStringLiteral("Filial")) + QStringLiteral(" = ?"), {c.FilialAtual});
        dm.TLimitCod.SetFiltered(true);
    });
}

// Runs after the frame has filled the values from the row and completes those that have no direct
// field. The callback comes last, so the window shows the finished set.
void ClienteLogica::CarregaCamposTela()
{
    CadastroLogica::CarregaCamposTela();
    // A row without a registration date shows today's. Only the screen value changes here; the row
    // gets it if the user saves.
    if (valor(QStringLiteral("MeDataCad")).toString().isEmpty())
        defineValor(QStringLiteral("MeDataCad"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // The column is a number and the control a check box: any value above 0 shows it ticked, and a
    // save writes back 1 or 0. A row being inserted counts as a row even when the list is empty.
    if (Tabela.Active() && (Tabela.State() == dsInsert || !Tabela.IsEmpty()))
        defineValor(QStringLiteral("CbIcms"), Tabela[QStringLiteral("ICM")].AsFloat() > 0);
    copiaIdentificacaoPessoal(*this);
    atualizaRotulos();
    if (aoCarregarCampos)
        aoCarregarCampos();
}

// Leaves the client's CLIFOR2 row in edit, adding it first if there is none. The count is asked of
// the database, and a missing row is appended with its defaults, posted at once and then opened
// again for the user's changes. When the row exists but the cursor does not find it, nothing is
// put in edit, which is why the save tests the state before posting.
void ClienteLogica::garanteComplemento(qint64 codigo)
{
    Table& t2 = dm.TCliFor2;
    Banco& b = t2.banco();
    const bool existe = b.escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                                      .arg(b.nomeSql(QStringLiteral("CLIFOR2")), b.nomeSql(QStringLiteral("Filial")),
                                           b.nomeSql(QStringLiteral("Cod_Clifor"))),
                                  {contexto().FilialAtual, codigo})
                            .toInt()
        > 0;
    if (!existe) {
        t2.Append();
        t2[QStringLiteral("Filial")].SetAsInteger(contexto().FilialAtual);
        t2[QStringLiteral("Cod_Clifor")].SetAsInteger(codigo);
        t2[QStringLiteral("Sexo")].SetAsString(QStringLiteral("M"));
        t2[QStringLiteral("CASA")].SetAsString(QStringLiteral("P"));
        if (!GravaRegistro(t2))
            Abort();
        // Set only for an include. Cancelling deletes the complement in that case, while one added
        // during an alteration stays, because its client stays.
        complementoIncluido_ = Modo == QLatin1String("I");
    } else if (!t2.Locate(QStringLiteral("Filial;Cod_Clifor"), QVariantList{contexto().FilialAtual, codigo})) {
        return;
    }
    // Rows with a blank Sexo or CASA get the same defaults as new ones, "M" and "P". They are only
    // set in the row being edited, so a cancel drops them.
    if (t2[QStringLiteral("Sexo")].AsString().isEmpty() || t2[QStringLiteral("CASA")].AsString().isEmpty()) {
        t2.Edit();
        if (t2[QStringLiteral("Sexo")].AsString().isEmpty())
            t2[QStringLiteral("Sexo")].SetAsString(QStringLiteral("M"));
        if (t2[QStringLiteral("CASA")].AsString().isEmpty())
            t2[QStringLiteral("CASA")].SetAsString(QStringLiteral("P"));
        return;
    }
    t2.Edit();
}

// Nothing is appended until the code has passed every test: a number, the supplier password, not
// yet in use, and inside one of the branch's ranges. Then the last code is advanced, and the
// account, the client and the complement are opened. On success the client row is left in insert
// and the complement in edit for the user to fill.
bool ClienteLogica::BotaoIncluirClick()
{
    const Contexto& c = contexto();
    if (!acessoLiberado() || editando() || !Tabela.Active())
        return false;
    if (!direito(config().direitoIncluir))
        return false;
    if (instalacao(instalacoes::CliforSenha14Edicao) && !senha(14))
        return false;
    Modo = QStringLiteral("I");
    // Modo is set before the questions, so each refusal leaves through here; otherwise the screen
    // would still hold "I" with no row being included.
    auto fim = [this] {
        Modo.clear();
        return false;
    };
    // No answer at all means the user gave up and ends the include. An empty answer is different:
    // it goes on to the choice of a category below.
    const std::optional<QString> resposta = dialogos().entrada(QStringLiteral("Incluir Novo"), QStringLiteral("Codigo"), QString(), false);
    if (!resposta)
        return fim();
    QString proximo = *resposta;
    LimitesCodigo limites;
    if (!executaComAviso([&] { limites = leLimites(dm.TLimitCod.banco(), c.FilialAtual); }))
        return fim();
    // An empty text or one of more than six characters is taken to the category question, which
    // returns the code to use; "1234567" goes there, "123456" does not.
    if (proximo.isEmpty() || proximo.size() > 6)
        proximo = PedeCodigoCategoria(limites, proximo, c.FatModNf);
    if (proximo.trimmed().isEmpty())
        return fim();
    // Letters, an empty number and 0 are refused here. From this point on the code is a number
    // other than 0.
    bool ok = false;
    const qint64 codigo = proximo.trimmed().toLongLong(&ok);
    if (!ok || codigo == 0) {
        dialogos().erro(QStringLiteral("Codigo invalido"));
        return fim();
    }
    // The supplier gate looks at the code being included.
    if (codigo > 949999 && (!c.LoginExterno || regrasCliFor.senhaFornecedorNoLancador) && !senha(131))
        return fim();
    Banco& b = Tabela.banco();
    bool existe = false;
    if (!executaComAviso([&] {
            // Asked of the database and not of the list, so a client hidden by the chosen
            // situation still counts as existing.
            existe = b.escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                                   .arg(b.nomeSql(QStringLiteral("CLIFOR")), b.nomeSql(QStringLiteral("Filial")),
                                        b.nomeSql(QStringLiteral("Cod_Clifor"))),
                               {c.FilialAtual, codigo})
                         .toInt()
                > 0;
        }))
        return fim();
    if (existe) {
        dialogos().informa(QStringLiteral("Codigo ja existe"));
        return fim();
    }
    // The range that holds the code gives the category. It is stored in the new row's Tipo and
    // kept in the member, because a cancel needs it to give the code back.
    CategoriaCodigo = categoriaDoCodigo(limites, codigo);
    if (CategoriaCodigo == 0) {
        // A branch without its ranges refuses every code.
        dialogos().informa(QStringLiteral("Codigo Fora Dos Intervalos Autorizado"));
        return fim();
    }
    // Done before the row is written, so the code counts as used while the user fills the form. A
    // failure is told but does not stop the include; BotaoCancelarClick undoes the step.
    executaComAviso([&] { avancaUltimoCodigo(dm.TLimitCod.banco(), c.FilialAtual, codigo); });

    // Clears what an earlier edit left behind, before garanteComplemento and the account step set
    // the flags for this one.
    complementoIncluido_ = false;
    contaPendente_ = false;
    vendedorTravado_ = false;
    const bool pronto = executaComAviso([&] {
        Banco& e = bancoEmpresa();
        e.garanteTabela(QStringLiteral("FATURCFG"));
        const QString contabil = e.escalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                               .arg(e.nomeSql(QStringLiteral("Contabil")), e.nomeSql(QStringLiteral("FATURCFG")),
                                                    e.nomeSql(QStringLiteral("Filial"))),
                                           {c.FilialAtual})
                                     .toString();
        // An account is opened only when the branch's setting is among those the rules accept. If
        // the code already has an account the user is told and the client is included without a
        // pending one.
        if (regrasCliFor.contabil.contains(contabil)) {
            Table& conta = dm.TCadCon;
            if (conta.Locate(QStringLiteral("Filial;Cod_Reduz"), QVariantList{c.FilialAtual, codigo})) {
                dialogos().informa(QStringLiteral("Conta ja cadastrada na contabilidade"));
            } else {
                conta.Append();
                conta[QStringLiteral("Filial")].SetAsInteger(c.FilialAtual);
                conta[QStringLiteral("Cod_Reduz")].SetAsInteger(codigo);
                // The level is the code filled with zeros to six digits: 1234 becomes "001234". A
                // longer code would be written whole.
                conta[regrasCliFor.nivelConta].SetAsString(QString::asprintf("%6.6lld", codigo));
                // The code's range decides the reference account. A code in neither range leaves
                // the field as Append made it.
                if (limites.faixa(CategoriaClientes).contem(codigo))
                    conta[QStringLiteral("ContaReferencialSped")].SetAsString(refCliente_);
                if (limites.faixa(CategoriaFornecedores).contem(codigo))
                    conta[QStringLiteral("ContaReferencialSped")].SetAsString(refFornecedor_);
                // The account stays in insert. Its name is not known yet, so the save fills it in
                // and posts it, and a cancel drops it.
                contaPendente_ = true;
            }
        }
        Tabela.Append();
        Tabela[QStringLiteral("Filial")].SetAsInteger(c.FilialAtual);
        Tabela[QStringLiteral("Cod_Clifor")].SetAsInteger(codigo);
        // A new client is active from the start, so it also shows in a list narrowed to the active
        // ones. Seller and number begin at 0 and not null, which the later checks read as not
        // filled in.
        Tabela[QStringLiteral("Ativo")].SetAsBoolean(true);
        Tabela[QStringLiteral("Cod_Vend1")].SetAsInteger(0);
        Tabela[QStringLiteral("NUMERO")].SetAsInteger(0);
        if (instalacao(instalacoes::CliforBancoPadrao041) && bancoPadrao_.isValid() && !bancoPadrao_.isNull())
            Tabela[QStringLiteral("Cod_Banco")].SetValue(bancoPadrao_);
        if (instalacao(instalacoes::CliforEstadoRS))
            Tabela[QStringLiteral("ESTADO")].SetAsString(QStringLiteral("RS"));
        if (instalacao(instalacoes::CliforPedidoMinimo))
            Tabela[QStringLiteral("VlrMinPed")].SetAsFloat(1.0);
        Tabela[QStringLiteral("Tipo")].SetAsInteger(CategoriaCodigo);
        if (instalacao(instalacoes::CliforPais1058))
            Tabela[QStringLiteral("Cod_Pais")].SetAsString(QStringLiteral("1058"));
        // Comes last because it already posts a row of its own; the account and the client are
        // still unposted at this point.
        garanteComplemento(codigo);
    });
    // The error may have come before either row was appended, so each state is tested before the
    // row is dropped.
    if (!pronto) {
        if (Tabela.State() == dsInsert)
            Tabela.Cancel();
        if (dm.TCadCon.State() == dsInsert)
            dm.TCadCon.Cancel();
        return fim();
    }
    mudaEstado(true);
    // The parameter's country goes into the screen value and not into the row. As that control is
    // buffered, the save writes this value over a country set on the row above. The callback
    // follows, so the window shows it.
    const QString pais = LeParametroTexto(bancoEmpresa(), filialTexto(), QStringLiteral("CodPaisPadraoCadClifor"));
    if (!pais.isEmpty())
        defineValor(QStringLiteral("edCodPais"), pais);
    if (aoCarregarCampos)
        aoCarregarCampos();
    return true;
}

// Rights and passwords are asked before the row is locked, so a refusal leaves nothing to undo
// except Modo. Once the row is locked, a failure in the complement also has to cancel the client's
// edit.
bool ClienteLogica::BotaoAlterarClick()
{
    if (!acessoLiberado() || editando() || !Tabela.Active() || Tabela.IsEmpty())
        return false;
    if (!direito(config().direitoAlterar))
        return false;
    if (instalacao(instalacoes::CliforSenha14Edicao) && !senha(14))
        return false;
    Modo = QStringLiteral("A");
    // Codes from 950000 on ask password 131, the same limit the include uses; here it is asked
    // however the program was started.
    if (Tabela[QStringLiteral("Cod_Clifor")].AsInteger() >= 950000 && !senha(131)) {
        Modo.clear();
        return false;
    }
    if (!TravaRegistro(Tabela)) {
        Modo.clear();
        return false;
    }
    // Armed for the row's coming post. A cancel or a failed save disarms it, and the save arms it
    // again just before posting.
    dm.LogAlteracaoClienteArmado = true;
    // The values before the edit. The save compares them with the row to ask the password for a
    // changed concept and, on one installation, to note a changed seller.
    conceitoAnterior_ = Tabela[QStringLiteral("Cod_Conc")].Value();
    vendedorAnterior_ = Tabela[QStringLiteral("Cod_Vend1")].Value();
    complementoIncluido_ = false;
    contaPendente_ = false;
    if (!executaComAviso([&] { garanteComplemento(Tabela[QStringLiteral("Cod_Clifor")].AsInteger()); })) {
        Tabela.Cancel();
        Modo.clear();
        return false;
    }
    // This right takes something away: the user who has it cannot change the seller during this
    // edit.
    vendedorTravado_ = direitosLigados() && TemPermissaoAtual(QStringLiteral("Bloqueia(o)AltVendedorCliFor"), false);
    mudaEstado(true);
    return true;
}

// True when the seller may be changed. On the listed installations a refused password locks the
// seller for the rest of this edit, and the callback lets the window disable the control. The next
// include or alteration sets the lock anew.
bool ClienteLogica::entraVendedor()
{
    if (!editando() || vendedorTravado_)
        return false;
    if (instalacao(instalacoes::CliforSenha103Vendedor) && !senha(103)) {
        vendedorTravado_ = true;
        if (aoMudarEstado)
            aoMudarEstado();
        return false;
    }
    return true;
}

// 0 is the value an include starts with, so clearing returns to having no seller. Outside an edit,
// or with the seller locked, nothing happens.
void ClienteLogica::limpaVendedor()
{
    if (editando() && vendedorLivre())
        Tabela[QStringLiteral("Cod_Vend1")].SetAsInteger(0);
}

// Only the length decides the form: "01234567890123" becomes "01.234.567/8901-23" and
// "01234567890" becomes "012.345.678-90". Any other length, an empty text included, gives an empty
// text. The digits are not checked here.
QString ClienteLogica::formataCgc(const QString& cgc)
{
    const QString t = cgc.trimmed();
    if (t.size() == 14)
        return t.mid(0, 2) + QLatin1Char('.') + t.mid(2, 3) + QLatin1Char('.') + t.mid(5, 3) + QLatin1Char('/') + t.mid(8, 4)
            + QLatin1Char('-') + t.mid(12, 2);
    if (t.size() == 11)
        return t.mid(0, 3) + QLatin1Char('.') + t.mid(3, 3) + QLatin1Char('.') + t.mid(6, 3) + QLatin1Char('-') + t.mid(9, 2);
    return QString();
}

// The days of a term's first ten instalments: 30, 60, 90 and then zeros give "30/60/90". A row
// with no term chosen gives an empty text without a query, and so does a code the current branch
// does not have.
QString ClienteLogica::diasParcelas(const QVariant& prazo)
{
    if (!prazo.isValid() || prazo.isNull())
        return QString();
    Banco& b = dm.TVencto.banco();
    QStringList colunas;
    for (int i = 1; i <= 10; ++i)
        colunas << b.nomeSql(QStringLiteral("VCT_VENC%1").arg(i));
    QSqlQuery q = b.executa(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?")
                                .arg(colunas.join(QStringLiteral(", ")), b.nomeSql(QStringLiteral("Vencto")),
                                     b.nomeSql(QStringLiteral("Filial")), b.nomeSql(QStringLiteral("Vct_Codigo"))),
                            {contexto().FilialAtual, prazo});
    QStringList dias;
    if (q.next())
        for (int i = 0; i < 10; ++i)
            if (q.value(i).toInt() > 0) // unused instalments are left out
                dias << QString::number(q.value(i).toInt());
    return dias.join(QLatin1Char('/'));
}

// Works out the three values shown beside the row, which are no columns of their own controls.
// They are only stored as screen values; mostraRotulos in the window carries them to the edits.
// Without a row all three are emptied, so nothing of the previous client stays on screen.
void ClienteLogica::atualizaRotulos()
{
    const bool temLinha = Tabela.Active() && (Tabela.State() == dsInsert || !Tabela.IsEmpty());
    defineValor(QStringLiteral("LbCgcEndereco"), temLinha ? formataCgc(Tabela[QStringLiteral("CGC")].AsString()) : QString());
    defineValor(QStringLiteral("LbInscEndereco"), temLinha ? Tabela[QStringLiteral("INSC_EST")].AsString() : QString());
    QString dias;
    if (temLinha)
        executaComAviso([&] { dias = diasParcelas(Tabela[QStringLiteral("Vct_Codigo")].Value()); });
    defineValor(QStringLiteral("LbDiasVenc"), dias);
}

// Only a real date in day, month and year passes; "31/02/2020" is refused and told. An empty text
// is refused as well, so callers that accept a blank date test for it first.
bool ClienteLogica::ValidaData(const QString& texto)
{
    const QString t = texto.trimmed();
    if (QDate::fromString(t, QStringLiteral("dd/MM/yyyy")).isValid())
        return true;
    dialogos().erro(QStringLiteral("Data Invalida:") + texto);
    return false;
}

// Only tells; it returns nothing and does not hold the save. Blanks are taken out first, so "1 2"
// reads as 12. "12A" is told as invalid, and 0 is told only when there is a street to go with it.
// A blank number is passed over.
void ClienteLogica::VerificaNumeroEndereco(const QString& endereco, const QString& numero)
{
    if (numero.trimmed().isEmpty())
        return;
    QString semBrancos = numero;
    semBrancos.remove(QLatin1Char(' '));
    bool ok = false;
    const int n = semBrancos.toInt(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("Numero invalido : ") + numero + QStringLiteral("\r\r")
                        + QStringLiteral("'%1' is not a valid integer value").arg(semBrancos));
        return;
    }
    if (n == 0 && !endereco.trimmed().isEmpty())
        dialogos().mostra(QStringLiteral("Falta o numero no endereco ") + endereco);
}

// False means that another client of the same branch and category already has the number; the
// window then sends the focus back. The row's own code is left out of the query, so an unchanged
// client does not clash with itself. A blank number passes, as the installations that require one
// test for it in the save.
bool ClienteLogica::verificaCgc(const QString& textoDigitado)
{
    const Contexto& c = contexto();
    const qint64 codigo = Tabela[QStringLiteral("Cod_Clifor")].AsInteger();
    if (c.NomeFilialAtual.left(8).toUpper() == QLatin1String("DOSMIRAL") && codigo >= 940000 && codigo <= 949999)
        return true;
    if (c.FatModNf == 123)
        return true;
    const QString t = textoDigitado.trimmed();
    if (t.isEmpty())
        return true;
    // The length of the typed text picks the check: up to eleven characters are taken as a CPF,
    // more as a CNPJ.
    if (t.size() <= 11)
        ValidaCpf(t, true);
    else
        ValidaCnpj(t, true);
    // The number named in this environment variable may be shared by several clients. When the
    // variable is not set it reads as empty and matches nothing, since a blank number has already
    // returned.
    if (t == qEnvironmentVariable("KRAV_CNPJ_ISENTO").trimmed())
        return true;
    Banco& b = Tabela.banco();
    QSqlQuery q = b.executa(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ? AND %1 <> ? ORDER BY %1")
                                .arg(b.nomeSql(QStringLiteral("Cod_Clifor")), b.nomeSql(QStringLiteral("CLIFOR")),
                                     b.nomeSql(QStringLiteral("Filial")), b.nomeSql(QStringLiteral("Tipo")),
                                     b.nomeSql(QStringLiteral("CGC"))),
                            {c.FilialAtual, Tabela[QStringLiteral("Tipo")].AsInteger(), t, codigo});
    // The rows come in order of code and each one overwrites the last, so with clients 10 and 25
    // holding the number the message names 25.
    QString outro;
    while (q.next())
        outro = q.value(0).toString();
    if (outro.isEmpty())
        return true;
    dialogos().mostra(QStringLiteral("CNPJ ja cadastrado no cliente: ") + outro);
    return false;
}

// Runs when the limit gets the focus. The value noted for an alteration is what saiLimite compares
// with and puts back, so the two must stay paired: entering again after an accepted change makes
// the new value the one to return to.
void ClienteLogica::entraLimite()
{
    const qint64 codigo = Tabela[QStringLiteral("Cod_Clifor")].AsInteger();
    if (contexto().FatModNf == 51 && Modo == QLatin1String("I")) {
        const LimitesCodigo l = leLimites(dm.TLimitCod.banco(), contexto().FilialAtual);
        if (l.existe && l.faixa(CategoriaDiversos).contem(codigo))
            dialogos().mostra(QStringLiteral("ESTE CADASTRO É DE CLIENTE À VISTA."));
    }
    if (Modo == QLatin1String("A"))
        limiteAnterior_ = Tabela[QStringLiteral("LIMITCRED")].AsFloat();
}

// True lets the focus go. A change in an alteration asks password 136, except on the listed
// installations; a refusal restores the noted limit and returns false, and the window goes back to
// the field. An include asks nothing, and neither does leaving for the cancel button.
bool ClienteLogica::saiLimite(bool paraCancelar)
{
    if (!editando())
        return true;
    Field& limite = Tabela[QStringLiteral("LIMITCRED")];
    // The ceiling applies in includes too, as it comes before the test of the mode.
    if (limite.AsFloat() > 999999999.99)
        limite.SetAsFloat(999999999.99);
    // qFuzzyCompare does not work when one of the values is 0, so 1 is added to both: a limit of 0
    // left at 0 counts as unchanged and asks for nothing.
    if (Modo != QLatin1String("A") || paraCancelar || qFuzzyCompare(1 + limite.AsFloat(), 1 + limiteAnterior_))
        return true;
    Contexto& c = contexto();
    // These describe the operation for the password's log and have to be set before the password
    // is asked.
    c.OperacaoLogSenha.clear();
    c.TabelaLogSenha = QStringLiteral("CLIFOR");
    c.RegistroLogSenha = QStringLiteral("Cliente: ") + Tabela[QStringLiteral("Cod_Clifor")].AsString();
    if (instalacao(instalacoes::CliforLimiteSemSenha) || senha(136))
        return true;
    limite.SetAsFloat(limiteAnterior_);
    return false;
}

void ClienteLogica::entraTransfIcms() { transfAnterior_ = Tabela[QStringLiteral("Transf_ICMS")].AsString(); }

// The change is logged when the field is left and not at the save. The new text then becomes the
// one to compare with, so leaving the field again without a change writes no second row.
void ClienteLogica::saiTransfIcms()
{
    const QString agora = Tabela[QStringLiteral("Transf_ICMS")].AsString();
    if (!editando() || agora == transfAnterior_)
        return;
    const Contexto& c = contexto();
    GravaLogSistema(c.FilialAtual, kJanela, QStringLiteral("E"), c.UsuarioAtual, QString(),
                    QStringLiteral("Alterou % de Transf. de Icms de ") + transfAnterior_ + QStringLiteral(" para ") + agora
                        + QStringLiteral("| ") + Tabela[QStringLiteral("Cod_Clifor")].AsString() + QStringLiteral(" |")
                        + valor(QStringLiteral("EdNome")).toString() + QStringLiteral(" Cgc ")
                        + Tabela[QStringLiteral("CGC")].AsString());
    transfAnterior_ = agora;
}

bool ClienteLogica::BotaoExcluirClick() { return ExcluiCliente(*this); }

bool ClienteLogica::BotaoGravarClick()
{
    if (!editando())
        return false;
    return salva();
}

// Runs in two halves. The first only asks and checks, and can stop with the rows still open as the
// user has them. The second posts inside a transaction on the client's database. The log, the end
// of the edit, the category repair and the replication follow only once that has succeeded.
bool ClienteLogica::salva()
{
    const Contexto& c = contexto();
    Contexto& cm = contexto();
    Table& t = Tabela;
    const bool inclusao = Modo == QLatin1String("I");
    const qint64 codigo = t[QStringLiteral("Cod_Clifor")].AsInteger();
    // Reads what the screen holds now, which for buffered controls has not reached the row yet.
    // The checks below use this for those controls and the table's field for the others, following
    // the buffer flag in configCliFor.
    auto v = [this](const char* controle) { return valor(QString::fromLatin1(controle)).toString(); };
    auto semBrancos = [](QString s) { return s.remove(QLatin1Char(' ')); };
    // Shows the message and returns false, so a failed check can tell the user and leave the save
    // in one statement.
    auto para = [](const QString& msg) {
        dialogos().mostra(msg);
        return false;
    };

    // ---- the questions, before anything is written ----------------------------
    if (v("EdNome").trimmed().isEmpty())
        return para(QStringLiteral("O campo nome deve ser preenchido!"));
    // The masked numbers may be left blank; they become "0" so that the rest of the save has a
    // number to work with.
    for (const char* n : {"MeNumeroCob", "MeNumeroEnt"})
        if (v(n).trimmed().isEmpty())
            defineValor(QString::fromLatin1(n), QStringLiteral("0"));
    if (t[QStringLiteral("NUMERO")].IsNull())
        t[QStringLiteral("NUMERO")].SetAsInteger(0);

    // A concept that was null and still is does not count as changed, whatever the comparison of
    // the two values says.
    if (Modo == QLatin1String("A") && t[QStringLiteral("Cod_Conc")].Value() != conceitoAnterior_
        && !(t[QStringLiteral("Cod_Conc")].IsNull() && conceitoAnterior_.isNull())) {
        cm.OperacaoLogSenha = QStringLiteral("A");
        cm.TabelaLogSenha = QStringLiteral("CLIFOR");
        cm.RegistroLogSenha = QStringLiteral("Conceito anterior: ") + conceitoAnterior_.toString() + QStringLiteral("|Alterado para: ")
            + t[QStringLiteral("Cod_Conc")].AsString() + QStringLiteral("|Cliente: ") + QString::number(codigo) + QLatin1Char('-')
            + v("EdNome");
        // A refused password does not stop the save: the former concept goes back into the row,
        // the user is told, and the remaining checks go on with it.
        if (!senha(215)) {
            t[QStringLiteral("Cod_Conc")].SetValue(conceitoAnterior_);
            dialogos().erro(QStringLiteral("Atenção : como você não digitou a senha para alterar conceito, este permanece igual a :\r\r")
                            + conceitoAnterior_.toString() + QLatin1Char('-') + t[QStringLiteral("NomeConc")].DisplayText());
        }
    }

    auto logSenhaCliente = [&](const QString& operacao) {
        cm.OperacaoLogSenha = operacao;
        cm.TabelaLogSenha = QStringLiteral("CLIFOR");
        cm.RegistroLogSenha = QStringLiteral("Cliente: ") + QString::number(codigo);
    };
    // Two different rules for password 41. This installation asks it for includes and alterations
    // alike, but not after the external login; the others ask it only for alterations, however the
    // user came in.
    if (c.FatModNf == 82) {
        logSenhaCliente(Modo);
        if (!c.LoginExterno && !senha(41))
            return false;
    } else if (Modo == QLatin1String("A")) {
        logSenhaCliente(QStringLiteral("A"));
        if (!senha(41))
            return false;
    }
    // This installation also limits new clients: a credit limit of exactly 1000 passes and
    // anything above it stops the save, before the password is asked.
    if (c.FatModNf == 51 && inclusao) {
        if (t[QStringLiteral("LIMITCRED")].AsFloat() > 1000.0)
            return para(QStringLiteral("Limite de crédito não pode ser maior que R$ 1.000,00"));
        if (!c.LoginExterno && !senha(41))
            return false;
    }
    // These are reminders only; the save goes on after them, unlike the checks that return.
    if (instalacao(instalacoes::CliforAvisaInscricaoRegiao)) {
        if (t[QStringLiteral("INSC_EST")].AsString().trimmed().isEmpty())
            dialogos().mostra(QStringLiteral("Inscrição Estadual em branco!"));
        if (t[QStringLiteral("Cod_Regiao")].AsInteger() == 0)
            dialogos().mostra(QStringLiteral("Região em branco!"));
    }
    const QString cgc = semBrancos(t[QStringLiteral("CGC")].AsString());
    const QString cep = semBrancos(v("EdCepEnd"));
    // The ranges are read again at the save and serve twice: for the exceptions in the checks just
    // below and for choosing between client and supplier in the writing.
    LimitesCodigo limites;
    if (!executaComAviso([&] { limites = leLimites(dm.TLimitCod.banco(), c.FilialAtual); }))
        return false;
    // Codes in this range are excused from the CPF/CNPJ and the postal code on the installation
    // tested next.
    const bool diverso = limites.existe && limites.faixa(CategoriaDiversos).contem(codigo);
    if (c.FatModNf == 51) {
        if (semBrancos(v("EdEstado")).isEmpty())
            return para(QStringLiteral("UF em branco!"));
        if (semBrancos(v("EdNome")).isEmpty())
            return para(QStringLiteral("Nome em branco!"));
        if (cgc.isEmpty() && !diverso)
            return para(QStringLiteral("CPF/CNPJ em branco!"));
        if (cep.isEmpty() && !diverso)
            return para(QStringLiteral("CEP em branco!"));
    }
    if (instalacao(instalacoes::CliforExigeCnpjInscricao)) {
        if (cgc.isEmpty())
            return para(QStringLiteral("CNPJ em branco!"));
        if (semBrancos(t[QStringLiteral("INSC_EST")].AsString()).isEmpty())
            return para(QStringLiteral("Inscrição Estadual em branco!"));
    }
    if (c.FatModNf == 82) {
        if (cgc.isEmpty())
            return para(QStringLiteral("CPF/CNPJ em branco!"));
        if (cep.isEmpty())
            return para(QStringLiteral("CEP em branco!"));
    }
    // Here the exception is by fixed codes, 940000 to 949999, and not by the branch's ranges. All
    // others need both telephones besides the document and the postal code.
    if (c.FatModNf == 163 && !(codigo >= 940000 && codigo <= 949999)) {
        if (cgc.isEmpty())
            return para(QStringLiteral("CPF/CNPJ em branco!"));
        if (cep.isEmpty())
            return para(QStringLiteral("CEP em branco!"));
        if (semBrancos(v("EdFone1")).isEmpty())
            return para(QStringLiteral("Fone1 em branco!"));
        if (semBrancos(v("EdFone2")).isEmpty())
            return para(QStringLiteral("Fone2 em branco!"));
    }
    // The three addresses are checked one after the other. The first number is read from the row
    // and the other two from the screen, as their controls are bound.
    VerificaNumeroEndereco(v("EdEndereco"), t[QStringLiteral("NUMERO")].AsString());
    VerificaNumeroEndereco(v("EdEndCob"), v("MeNumeroCob"));
    VerificaNumeroEndereco(v("EdEndEnt"), v("MeNumeroEnt"));
    if (instalacao(instalacoes::CliforEnquadramento) && t[QStringLiteral("CodEnquadra")].AsInteger() == 0)
        return para(QStringLiteral("Enquadramento em branco"));
    if (regrasCliFor.exigePais && v("edCodPais").trimmed().isEmpty())
        return para(QStringLiteral("Código País em branco."));
    // The date is read before anything is written, so a bad one leaves no
    // renewal row behind.
    const QString data = v("MeDataCad");
    // An untouched date still holds the slashes of its mask, so they are taken out before testing
    // for blank; only a date with something typed has to be valid.
    if (!data.trimmed().remove(QLatin1Char('/')).trimmed().isEmpty() && !ValidaData(data))
        return false;

    // ---- the writing: client, complement, account, services -------------------
    Banco& b = t.banco();
    Table& t2 = dm.TCliFor2;
    Table& conta = dm.TCadCon;
    const bool gravou = executaComAviso([&] {
        // The mask fills unused places with blanks; "12   " has to become "12" before it is
        // written to the row.
        for (const char* n : {"MeNumeroCob", "MeNumeroEnt"})
            defineValor(QString::fromLatin1(n), semBrancos(v(n)));
        // Kept aside because escreveValores writes the buffered controls, this check box among
        // them. Where the rule hides the box, the stored value is put back afterwards.
        const QVariant webFactoring = t[QStringLiteral("Web_Factoring")].Value();
        escreveValores();
        // The flag is stored as "S" or "N", and only where the screen shows it.
        if (regra(QStringLiteral("webFactoring")))
            t[QStringLiteral("Web_Factoring")].SetAsString(valor(QStringLiteral("CbWebFactoring")).toBool() ? QStringLiteral("S")
                                                                                                            : QStringLiteral("N"));
        else
            t[QStringLiteral("Web_Factoring")].SetValue(webFactoring);
        t[QStringLiteral("ICM")].SetAsFloat(valor(QStringLiteral("CbIcms")).toBool() ? 1 : 0);
        // Clients are stored as "0" and everything else as "1". A code in the miscellaneous range
        // counts as a client only on the listed installations.
        const bool cliente = limites.faixa(CategoriaClientes).contem(codigo)
            || (diverso && instalacao(instalacoes::CliforDiversosSaoClientes));
        t[QStringLiteral("Sistema")].SetAsString(cliente ? QStringLiteral("0") : QStringLiteral("1"));
        // On this installation a change of seller in an alteration leaves its date in NumRadio,
        // written over what was typed there.
        if (c.FatModNf == 121 && Modo == QLatin1String("A") && t[QStringLiteral("Cod_Vend1")].Value() != vendedorAnterior_)
            t[QStringLiteral("NumRadio")].SetAsString(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        if (c.FatModNf == 51 && inclusao)
            t[QStringLiteral("UsuInclusao")].SetAsString(c.UsuarioAtual);

        // The row's fields are filled before this; the posts come after it. confirma is the last
        // step inside, so an error anywhere between leaves the work unconfirmed.
        Transacao tr(b);
        // This installation keeps a renewal row, with date, time and user, for each alteration
        // saved. It is posted in the same transaction, so a save that fails does not add one.
        if (c.FatModNf == 51 && Modo == QLatin1String("A")) {
            b.garanteTabela(QStringLiteral("RenovCli"));
            Table renov(QStringLiteral("RenovCli"), &b);
            renov.Open();
            renov.Append();
            renov[QStringLiteral("Filial")].SetAsInteger(c.FilialAtual);
            renov[QStringLiteral("Cod_Clifor")].SetAsInteger(codigo);
            renov[QStringLiteral("Data_Renov")].SetAsDate(QDate::currentDate());
            renov[QStringLiteral("Hora_Renov")].SetAsTime(QTime::currentTime());
            renov[QStringLiteral("Usuario")].SetAsString(c.UsuarioAtual);
            renov.Post();
        }
        // The state is tested because garanteComplemento may have returned without opening the
        // row, and posting a row that is not being edited would fail.
        if (t2.State() == dsEdit || t2.State() == dsInsert)
            t2.Post();
        // Set again right before the post, since an earlier failed try of the same edit has
        // switched it off.
        dm.LogAlteracaoClienteArmado = true;
        t.Post();
        // The client's name is final only now, so the account gets it here. When no account was
        // opened for this include there is nothing to post.
        if (contaPendente_ && conta.State() == dsInsert) {
            conta[QStringLiteral("Nome")].SetAsString(t[QStringLiteral("NOME")].AsString());
            conta.Post();
        }
        // Only a new client receives the services of its framing, each with quantity 1. The four
        // values follow the placeholders: client and framing for the new rows, then the framing
        // sought, then the client whose existing services are left out.
        if (instalacao(instalacoes::CliforEnquadramento) && inclusao && t[QStringLiteral("CodEnquadra")].AsInteger() != 0) {
            b.garanteTabela(QStringLiteral("SERVENQ"));
            b.garanteTabela(QStringLiteral("SERVCLIE"));
            // One statement: every service of the framing the client lacks.
            b.executa(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) SELECT ?, s.%3, 1, ? FROM %6 s WHERE s.%7 = ? AND NOT EXISTS "
                                     "(SELECT 1 FROM %1 x WHERE x.%2 = ? AND x.%3 = s.%3)")
                          .arg(b.nomeSql(QStringLiteral("SERVCLIE")), b.nomeSql(QStringLiteral("Cod_Clifor")),
                               b.nomeSql(QStringLiteral("Cod_Serv")), b.nomeSql(QStringLiteral("Quantidade")),
                               b.nomeSql(QStringLiteral("Enquadra")), b.nomeSql(QStringLiteral("SERVENQ")),
                               b.nomeSql(QStringLiteral("Cod_Enq"))),
                      {codigo, t[QStringLiteral("CodEnquadra")].AsInteger(), t[QStringLiteral("CodEnquadra")].AsInteger(), codigo});
        }
        // Others may add their own writing here. It comes before confirma, so an error raised in
        // it also keeps the client from being confirmed.
        if (aoGravarNaTransacao)
            aoGravarNaTransacao();
        tr.confirma();
    });
    if (!gravou) {
        // The rows stay as the user left them, ready for another try.
        dm.LogAlteracaoClienteArmado = false;
        // A row that was already posted has gone back to browsing; it is opened again so the
        // user's next try finds it in edit. A row still open is left alone.
        if (t.State() == dsBrowse)
            executaComAviso([&] { t.Edit(); });
        if (t2.State() == dsBrowse && !t2.IsEmpty())
            executaComAviso([&] { t2.Edit(); });
        return false;
    }
    // Written after the transaction is confirmed, so a refused save leaves no line in the log.
    GravaLogSistema(c.FilialAtual, kJanela, inclusao ? QStringLiteral("I") : QStringLiteral("E"), c.UsuarioAtual, QString(),
                    (inclusao ? regrasCliFor.textoInclusao : regrasCliFor.textoEdicao) + QString::number(codigo)
                        + QStringLiteral(" |") + t[QStringLiteral("NOME")].AsString() + regrasCliFor.antesCgc
                        + t[QStringLiteral("CGC")].AsString());
    // The result of AbreCadastroClientesModal, which reads it after the window closes.
    cm.ClienteCadastrado = int(codigo);
    codigoGravado = QString::number(codigo);
    // Kept because Modo is cleared before the replication, which still has to know whether this
    // was an include or an alteration.
    const QString modo = Modo;
    contaPendente_ = false;
    complementoIncluido_ = false;
    Modo.clear();
    mudaEstado(false);

    // Comes after the edit has ended, as it may update rows of the same table.
    reparaCategorias();
    // The caption shows the target being copied into; the screen takes no
    // input until the copies end.
    replicando_ = true;
    if (regrasCliFor.replica)
        replicaCliente(Tabela.banco(), codigo, modo, [this](int posicao) {
            titulo_ = QStringLiteral("Cadastro de Clientes ") + QString::number(posicao);
            if (aoReplicar)
                aoReplicar();
        });
    replicando_ = false;
    titulo_ = QStringLiteral("Cadastro de Clientes");
    // With the flag down and the caption restored, this last call is the one that enables the
    // window again.
    if (aoReplicar)
        aoReplicar();
    voltaLista(codigo);
    return true;
}

// The table is read again first, so that the search for the client runs over current rows. The
// callback then lets the window show the row the cursor ended on.
void ClienteLogica::voltaLista(qint64 codigo)
{
    executaComAviso([&] {
        Tabela.Refresh();
        Tabela.Locate(QStringLiteral("Filial;Cod_Clifor"), QVariantList{contexto().FilialAtual, codigo});
    });
    if (aoMudarEstado)
        aoMudarEstado();
}

void ClienteLogica::reparaCategorias()
{
    // Rows without a category are sought through the Tipo/Cgc index, never
    // by walking the list.
    executaComAviso([&] {
        Banco& b = Tabela.banco();
        // The branch is compared as an expression so the engine seeks the
        // category's index instead of walking the branch's key.
        QString condicao = QStringLiteral("(%1 + 0) = ?").arg(b.nomeSql(QStringLiteral("Filial")));
        QVariantList valores;
        const QString tipo = expressaoOrdem(b, b.nomeSql(QStringLiteral("Tipo")), TipoCampo::Smallint, true, false);
        // The statement tests the category first and then the condition, so the 0 must go ahead of
        // the branch although the condition was written earlier. The values filtroExtra adds
        // follow at the end, as its text does.
        valores << 0 << contexto().FilialAtual;
        filtroExtra(condicao, valores);
        QSqlQuery q = b.executa(QStringLiteral("SELECT %1 FROM %2 WHERE %4 <= ? AND %3 ORDER BY %4, %1")
                                    .arg(b.nomeSql(QStringLiteral("Cod_Clifor")), b.nomeSql(QStringLiteral("CLIFOR")), condicao, tipo),
                                valores);
        // The codes are gathered before any update, so the query is not read while its own table
        // is being changed.
        std::vector<qint64> codigos;
        while (q.next())
            codigos.push_back(q.value(0).toLongLong());
        if (codigos.empty())
            return;
        const LimitesCodigo limites = leLimites(dm.TLimitCod.banco(), contexto().FilialAtual);
        // The codes come in ascending order within the category expression. The first one outside
        // every range is told and ends the repair; those already handled keep their new category,
        // and the rest wait for a later save.
        for (qint64 codigo : codigos) {
            const int categoria = categoriaDoCodigo(limites, codigo);
            if (categoria == 0) {
                dialogos().mostra(QStringLiteral("Codigo fora do limite: ") + QString::number(codigo));
                dialogos().mostra(QStringLiteral("Verificar arquivo limitcod.db"));
                break;
            }
            b.executa(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4 = ?")
                          .arg(b.nomeSql(QStringLiteral("CLIFOR")), b.nomeSql(QStringLiteral("Tipo")),
                               b.nomeSql(QStringLiteral("Filial")), b.nomeSql(QStringLiteral("Cod_Clifor"))),
                      {categoria, contexto().FilialAtual, codigo});
        }
    });
}

// A consult is ended by the frame. For an edit the two groups of steps are guarded apart, so that
// an error in the complement or in giving back the code does not keep the client row from being
// cancelled.
void ClienteLogica::BotaoCancelarClick()
{
    if (consultando() && !editando()) {
        CadastroLogica::BotaoCancelarClick();
        return;
    }
    if (!editando())
        return;
    Table& t = Tabela;
    // Read before anything is cancelled, since an included row is gone afterwards. It serves to
    // find the complement, to give back the code and to return to the row at the end.
    const qint64 codigo = t[QStringLiteral("Cod_Clifor")].AsInteger();
    auto v = [this](const char* controle) { return valor(QString::fromLatin1(controle)).toString(); };
    VerificaNumeroEndereco(v("EdEndereco"), t[QStringLiteral("NUMERO")].AsString());
    VerificaNumeroEndereco(v("EdEndCob"), v("MeNumeroCob"));
    VerificaNumeroEndereco(v("EdEndEnt"), v("MeNumeroEnt"));
    Table& t2 = dm.TCliFor2;
    executaComAviso([&] {
        if (Modo == QLatin1String("I")) {
            // Only the complement this include added goes with it.
            if (t2.State() == dsEdit || t2.State() == dsInsert)
                t2.Cancel();
            if (complementoIncluido_
                && t2.Locate(QStringLiteral("Filial;Cod_Clifor"), QVariantList{contexto().FilialAtual, codigo}))
                t2.Delete();
            // The counterpart of the advance made in BotaoIncluirClick; it needs the category as
            // well, because each range has its own last code.
            devolveUltimoCodigo(dm.TLimitCod.banco(), contexto().FilialAtual, CategoriaCodigo, codigo);
        } else if (t2.State() == dsEdit || t2.State() == dsInsert) {
            t2.Cancel();
        }
    });
    executaComAviso([&] {
        if (t.State() == dsEdit || t.State() == dsInsert)
            t.Cancel();
        if (dm.TCadCon.State() == dsInsert || dm.TCadCon.State() == dsEdit)
            dm.TCadCon.Cancel();
    });
    // Without this the flag armed by the alteration would stay on after its edit is over.
    dm.LogAlteracaoClienteArmado = false;
    complementoIncluido_ = false;
    contaPendente_ = false;
    Modo.clear();
    mudaEstado(false);
    executaComAviso([&] { t.Locate(QStringLiteral("Filial;Cod_Clifor"), QVariantList{contexto().FilialAtual, codigo}); });
}

// =============================================================== window

TFoCadastroCliFor::TFoCadastroCliFor(QWidget* parent) : TFoCadastroCliFor(std::make_unique<ClienteLogica>(), parent) {}

// The default constructor passes a plain ClienteLogica; a caller with other rules can hand in its
// own. The frame builds the controls first, and the body then finds them by name and adds what the
// configuration cannot express. Each look-up is tested, because some controls exist only on
// certain installations.
TFoCadastroCliFor::TFoCadastroCliFor(std::unique_ptr<ClienteLogica> logica, QWidget* parent)
    : FormCadastro(std::move(logica), parent)
{
    if (instalacao(instalacoes::CliforJanelaNoTopo))
        move(0, 50);
    // "Situação do Cliente", "Pesquisa Avançada" and the look-up button
    // sit on the list page beside the search.
    if (auto* linha = EdPesquisa ? qobject_cast<QWidget*>(EdPesquisa->parent()) : nullptr) {
        // The extra row goes in at position 1, just under the first item of the box that holds the
        // search edit.
        auto* caixa = qobject_cast<QVBoxLayout*>(linha->layout());
        auto* extras = new QHBoxLayout;
        btnPesqClifor = new QPushButton(QStringLiteral("..."), linha);
        btnPesqClifor->setObjectName(QStringLiteral("btnPesqClifor"));
        Button10 = new QPushButton(QStringLiteral("Pesquisa Avançada"), linha);
        Button10->setObjectName(QStringLiteral("Button10"));
        CbxSituacao = new QComboBox(linha);
        CbxSituacao->setObjectName(QStringLiteral("CbxSituacao"));
        // The position in this list is converted directly to SituacaoCliente and back in
        // estadoMudou, so its order must be that of the type.
        CbxSituacao->addItems({QStringLiteral("Todos"), QStringLiteral("Ativos"), QStringLiteral("Inativos")});
        extras->addWidget(btnPesqClifor);
        extras->addWidget(Button10);
        extras->addWidget(new QLabel(QStringLiteral("Situação do Cliente"), linha));
        extras->addWidget(CbxSituacao);
        extras->addStretch(1);
        if (caixa)
            caixa->insertLayout(1, extras);
        connect(Button10, &QPushButton::clicked, this, &TFoCadastroCliFor::Button10Click);
        connect(btnPesqClifor, &QPushButton::clicked, this, &TFoCadastroCliFor::btnPesqCliforClick);
        // activated fires only for a choice by the user. When estadoMudou sets the index to match
        // the logic, the filter is not applied again.
        connect(CbxSituacao, qOverload<int>(&QComboBox::activated), this,
                [this](int i) { cliente().mudaSituacao(SituacaoCliente(i)); });
    }
    if (QWidget* email = controle(QStringLiteral("EdEmail")))
        email->installEventFilter(this);
    // The seller: entering it may ask a password; "-" beside it clears it.
    if (QWidget* vendedor = controle(QStringLiteral("EdVendedor"))) {
        // The focus events arrive in eventFilter, where the password for the seller is asked.
        vendedor->installEventFilter(this);
        if (linhaDoControle(QStringLiteral("EdVendedor"))) {
            BotaoLimpaVendedor = new QPushButton(QStringLiteral("-"), vendedor->parentWidget());
            BotaoLimpaVendedor->setObjectName(QStringLiteral("BotaoLimpaVendedor"));
            acrescentaNaLinha(QStringLiteral("EdVendedor"), BotaoLimpaVendedor);
            // Clearing goes through the logic, which tests the edit and the lock again, so the
            // button alone cannot change a locked seller.
            connect(BotaoLimpaVendedor, &QPushButton::clicked, this, [this] {
                executaComAviso([&] { cliente().limpaVendedor(); });
            });
        }
    }
    if (auto* contas = qobject_cast<QComboBox*>(controle(QStringLiteral("DBLCBoxContab"))))
        contas->installEventFilter(this);
    // The payment term: its list is wide while open; its days beside it.
    if (auto* prazo = qobject_cast<QComboBox*>(controle(QStringLiteral("DBLCBoxVenc")))) {
        // The open list is made wider than the control so that long descriptions can be read.
        prazo->view()->setMinimumWidth(500);
        connect(prazo, qOverload<int>(&QComboBox::activated), this, [this] { mostraRotulos(); });
    }
    if (Paginas)
        connect(Paginas, &QTabWidget::currentChanged, this, [this](int i) {
            // The constructor's parameter has the same name as the method and has already been
            // moved from, so the method has to be called through this. While browsing, a change of
            // page has nothing to bring up to date.
            if (!this->logica().editando() && !this->logica().consultando())
                return;
            mostraRotulos();
            // The personal pages repeat the name as it is typed now.
            const QString pagina = Paginas->tabText(i);
            if (pagina.startsWith(QLatin1String("Dados Pess"))) {
                // The name is taken from the edit and not from the row, since it may have been
                // typed moments ago and is not written until the save.
                if (auto* nome = qobject_cast<QLineEdit*>(controle(QStringLiteral("EdNome"))))
                    for (const char* n : {"EdPessNome", "EdAdicNome"})
                        if (auto* e = qobject_cast<QLineEdit*>(controle(QString::fromLatin1(n))))
                            e->setText(nome->text());
                if (QWidget* foco = controle(pagina == QLatin1String("Dados Pessoais") ? QStringLiteral("EdCli2ESTCIVIL")
                                                                                       : QStringLiteral("EdCli2PARENTE")))
                    if (foco->isEnabled())
                        foco->setFocus();
            }
        });
    // "Moradia": an own home has no rent; the focus goes on to "Tempo".
    if (QWidget* moradia = controle(QStringLiteral("DBRGMora")))
        for (auto* r : moradia->findChildren<QRadioButton*>())
            connect(r, &QRadioButton::clicked, this, [this, r] {
                // The button's own label decides the stored letter, "P" for "Própria" and "A" for
                // the other, so changing the label's text changes what is stored.
                const QString v = r->text() == QStringLiteral("Própria") ? QStringLiteral("P") : QStringLiteral("A");
                escolheMoradia(this->logica(), v);
                if (auto* aluguel = qobject_cast<QLineEdit*>(controle(QStringLiteral("EdCli2VlrAluga")))) {
                    if (v == QLatin1String("P"))
                        aluguel->setText(QStringLiteral("0"));
                    // The rent can be typed only for "A" and only during an edit; for "P" it has
                    // just been set to 0.
                    aluguel->setEnabled(this->logica().editando() && v == QLatin1String("A"));
                }
                if (QWidget* tempo = controle(QStringLiteral("EdCli2TempoResid")))
                    tempo->setFocus();
            });
    if (QWidget* sexo = controle(QStringLiteral("DBRGSexo")))
        for (auto* r : sexo->findChildren<QRadioButton*>())
            connect(r, &QRadioButton::clicked, this, [this] {
                if (QWidget* nasc = controle(QStringLiteral("EdCli2DATANASC")))
                    nasc->setFocus();
            });
    // Called by the logic for each copy and once more at the end, when replicando is false and the
    // window is enabled again.
    cliente().aoReplicar = [this] {
        // Only the caption changes while the copies run.
        setEnabled(!cliente().replicando());
        setWindowTitle(cliente().titulo());
        // Lets the new caption be painted while the copying holds the program, but leaves keys and
        // clicks waiting so that nothing starts in the middle of it.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // These attach to controls by name and so come after all of them exist. mostraEstado closes
    // the constructor, so the first display already counts the buttons and guards added here.
    ligaEmailsAoCadastro(*this);
    ligaEnderecosAoCadastro(*this);
    ligaAjudasAoCadastro(*this);
    ligaPaginasListas(*this);
    connect(Grade, &QAbstractItemView::doubleClicked, this, [this] { BotaoAlterarClick(); });
    ligaMenuCliFor(*this);
    ligaGuardas();
    mostraEstado();
}

// The three edits show values worked out by the logic, so they are recalculated and copied by hand
// each time.
void TFoCadastroCliFor::mostraRotulos()
{
    cliente().atualizaRotulos();
    for (const char* nome : {"LbCgcEndereco", "LbInscEndereco", "LbDiasVenc"})
        if (auto* e = qobject_cast<QLineEdit*>(controle(QString::fromLatin1(nome))))
            e->setText(cliente().valor(QString::fromLatin1(nome)).toString());
}

void TFoCadastroCliFor::estadoMudou(bool /*editando*/)
{
    setWindowTitle(cliente().titulo());
    // The clearing button follows the seller's control, which the "vendedor" rule enables or
    // disables.
    if (BotaoLimpaVendedor)
        if (QWidget* vendedor = controle(QStringLiteral("EdVendedor")))
            BotaoLimpaVendedor->setEnabled(vendedor->isEnabled());
    if (CbxSituacao)
        CbxSituacao->setCurrentIndex(int(cliente().situacao()));
    // Back in the list, the focus returns to the search text. The visibility is tested because
    // this also runs while the window is being built.
    if (EdPesquisa && !logica().editando() && !logica().consultando() && isVisible())
        EdPesquisa->setFocus();
}

// Without it the focus stays on whatever followed the disabled
// "Incluir"/"Alterar" (the e-mail "+"), and Enter opened that.
QWidget* TFoCadastroCliFor::controleFoco() { return controle(QStringLiteral("EdNome")); }

// Runs the logic's entry steps when a watched field gets the focus during an edit: the seller's
// password, the limit and the percentage to compare with later. Except for F1 on the e-mail,
// events are passed on to the frame, so the fields behave as usual.
bool TFoCadastroCliFor::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && logica().editando()) {
        if (alvo == controle(QStringLiteral("EdVendedor")) || alvo == controle(QStringLiteral("DBLCBoxContab"))) {
            // When the seller is refused, the focus moves to the next control. The account list
            // goes through the same check but keeps the focus.
            if (!cliente().entraVendedor() && alvo == controle(QStringLiteral("EdVendedor")))
                focusNextChild();
        } else if (alvo == controle(QStringLiteral("DBEdit8")))
            cliente().entraLimite();
        else if (alvo == controle(QStringLiteral("DbeTransfIcms")))
            cliente().entraTransfIcms();
    }
    if (alvo == controle(QStringLiteral("EdEmail")) && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
        dialogos().informa(QStringLiteral("Endereco eletronico para correspondencia\rpela internet"));
        // The key has been dealt with, so it is not passed on.
        return true;
    }
    return FormCadastro::eventFilter(alvo, e);
}

void TFoCadastroCliFor::aoSair(QLineEdit* e, std::function<void()> guarda)
{
    // A message the guard shows takes the focus from the field, which ends
    // its editing again: the guard must not run a second time inside itself.
    connect(e, &QLineEdit::editingFinished, this, [this, guarda = std::move(guarda)] {
        if (guardaAtiva_)
            return;
        guardaAtiva_ = true;
        // The destructor clears the flag on every way out, an exception in the guard included. The
        // flag is shared by all guarded fields, so leaving it set would silence every guard from
        // then on.
        struct Fim {
            bool& b;
            ~Fim() { b = false; }
        } fim{guardaAtiva_};
        guarda();
    });
}

// The limit and the percentage need both halves: the event filter notes the value on entry and the
// guard compares it on leaving. The document and the date only need the second.
void TFoCadastroCliFor::ligaGuardas()
{
    // The guards run once the field has taken what was typed.
    auto edit = [this](const char* nome) { return qobject_cast<QLineEdit*>(controle(QString::fromLatin1(nome))); };
    for (const char* nome : {"DBEdit8", "DbeTransfIcms"})
        if (QLineEdit* e = edit(nome))
            e->installEventFilter(this);
    if (QLineEdit* e = edit("DBEdit8"))
        aoSair(e, [this, e] {
            // When the user leaves the field by going to the cancel button, that button already
            // has the focus at this point; the limit then asks no password for a change about to
            // be dropped.
            const bool cancelar = BotaoCancelar->hasFocus();
            executaComAviso([&] {
                if (!cliente().saiLimite(cancelar))
                    e->setFocus();
            });
        });
    if (QLineEdit* e = edit("DbeTransfIcms"))
        aoSair(e, [this] { executaComAviso([&] { cliente().saiTransfIcms(); }); });
    if (QLineEdit* e = edit("MeCgc"))
        aoSair(e, [this, e] {
            if (logica().editando() && !cliente().verificaCgc(e->text()))
                e->setFocus();
        });
    if (QLineEdit* e = edit("MeDataCad"))
        aoSair(e, [this, e] {
            // A date with only its slashes counts as blank and is let through, as in the save.
            if (logica().editando() && !e->text().remove(QLatin1Char('/')).trimmed().isEmpty()
                && !ClienteLogica::ValidaData(e->text()))
                e->setFocus();
        });
}

// The chosen client comes back through the context. The order is switched to the code, in the
// logic and in the combo, before the code is put in the search text, because the search reads the
// text by the order in force. An empty text or no choice changes nothing.
void TFoCadastroCliFor::Button10Click()
{
    if (!EdPesquisa || EdPesquisa->text().isEmpty())
        return;
    if (PesquisaAvancadaClientes(EdPesquisa->text())) {
        logica().mudaOrdem(0);
        ComboOrdem->setCurrentIndex(0);
        EdPesquisa->setText(QString::number(contexto().ClientePesquisado));
        logica().pesquisa(EdPesquisa->text());
    }
}

void TFoCadastroCliFor::btnPesqCliforClick()
{
    // A name or a city left in the search would make no sense as a code, so the text is cleared
    // when the order changes; a code already typed is kept.
    if (logica().ordem() != 0) {
        EdPesquisa->clear();
        logica().mudaOrdem(0);
        ComboOrdem->setCurrentIndex(0);
    }
    Banco& b = logica().Tabela.banco();
    PedidoSelecaoMultipla p =
        pedidoCodigoDescricao(b, QStringLiteral("CLIFOR"), QStringLiteral("Cod_Clifor"), QStringLiteral("NOME"));
    // The placeholder in the condition and the parameter inserted below must have the same name,
    // Filial. They keep the look-up to the current branch.
    p.wherePart = QStringLiteral(" Where %1 = :Filial").arg(b.nomeSql(QStringLiteral("Filial")));
    p.parametros.insert(QStringLiteral("Filial"), contexto().FilialAtual);
    // With nothing chosen, the search text stays as it was set above and no search is made.
    if (const std::optional<QString> r = PesquisaSelecaoMultipla(&b, p, EdPesquisa)) {
        EdPesquisa->setText(r->trimmed());
        logica().pesquisa(EdPesquisa->text());
    }
}

// The windows are registered under their class names, with functions that build a new one on each
// call, so other modules can open them by name without including this screen.
void registraFormulariosCadastros()
{
    formularios().registra(QStringLiteral("TFoCadastroCliFor"), [] { return new TFoCadastroCliFor; });
    // The word search the invoice and order headers open with F5.
    formularios().registra(QStringLiteral("TfoConsClientePedido"),
                           [] { return new DialogoPesquisaClifor(TipoPesquisaClifor::PorPalavras); });
}

int AbreCadastroClientesModal(QWidget* pai)
{
    // Set to 0 first, so a result of 0 means that nothing was saved while the window was open. If
    // several clients were saved, the last one is returned.
    contexto().ClienteCadastrado = 0;
    TFoCadastroCliFor tela(pai);
    dialogos().executa(tela);
    return contexto().ClienteCadastrado;
}

} // namespace krav
