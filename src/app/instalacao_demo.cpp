#include "app/instalacao_demo.h"

#include "app/escolha_empresa.h"
#include "core/caminhos.h"
#include "data/catalogo.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "gerador/gerador.h"
#include "pos/impressora_simulada.h"
#include "products/tabelas_estoque.h"
#include "registries/cadastros_codigos.h"
#include "registries/tabelas_somente_leitura.h"
#include "services/hash_senha.h"
#include "services/usuarios.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QVariant>
#include <utility>
#include <vector>

namespace krav {

namespace {

using Campos = std::vector<std::pair<QString, QVariant>>;

struct LinhaDemo {
    QString tabela;
    Campos campos;
};

/// What sets the two demonstration companies apart.
struct EmpresaDemo {
    int codigo;
    QString nome;       // company list, at most 30 characters
    QString diretorio;
    int loja;           // 0: the head office
    QString cnpj;
    QString fantasia;
};

const std::vector<EmpresaDemo>& empresasDemo()
{
    static const std::vector<EmpresaDemo> e = {
        {1, QStringLiteral("KRAV Demonstração Matriz"), QStringLiteral("DEMO\\MATRIZ"), 0,
         QStringLiteral("11.222.333/0001-81"), QStringLiteral("KRAV Demo Matriz")},
        {2, QStringLiteral("KRAV Demonstração Loja 1"), QStringLiteral("DEMO\\LOJA1"), 1,
         QStringLiteral("11.222.333/0002-62"), QStringLiteral("KRAV Demo Loja 1")},
    };
    return e;
}

constexpr int FilialDemo = 1;
/// An installation number that no per-installation rule names: the
/// program's general behaviour.
constexpr int FatModNfDemo = 1;
/// The model the simulated fiscal printer plays for the demonstration.
const QString ModeloEcfDemo = QStringLiteral("BEMAFI32");

/// The rows a company needs to start: its branch with the configuration
/// rows of every module, the code ranges, and the administrator.
std::vector<LinhaDemo> linhasEmpresa(const EmpresaDemo& e)
{
    const QVariant f = FilialDemo;
    return {
        // The cost centres' places: a fixed list the program only reads.
        {QStringLiteral("LocalCC"), {{"Codigo", 1}, {"Descricao", QStringLiteral("ADMINISTRATIVO")}}},
        {QStringLiteral("LocalCC"), {{"Codigo", 2}, {"Descricao", QStringLiteral("COMERCIAL")}}},
        {QStringLiteral("LocalCC"), {{"Codigo", 3}, {"Descricao", QStringLiteral("PRODUCAO")}}},
        {QStringLiteral("Filial"),
         {{"Filial", f}, {"FATMODNF", FatModNfDemo}, {"NOME", e.nome.toUpper()},
          {"FIL_ENDERE", QStringLiteral("Rua dos Andradas")}, {"FIL_NUMERO", 1000 + e.loja},
          {"FIL_CIDADE", QStringLiteral("Porto Alegre")}, {"FIL_BAIRRO", QStringLiteral("Centro")},
          {"FIL_ESTADO", QStringLiteral("RS")}, {"FIL_CEP", QStringLiteral("90020000")},
          {"FIL_FONE", QStringLiteral("5132120000")}, {"CGC", e.cnpj}, {"INSCEST", QStringLiteral("ISENTO")},
          {"FATQTITNF", 30}, {"FATLIMCRED", QStringLiteral("N")}, {"FATDESCPRO", QStringLiteral("S")},
          // New orders and invoices form their nature from it: 5102 inside
          // the state, 6102 outside, both among the demonstration's natures.
          {"FATNATOPER", QStringLiteral("102")},
          // New orders take it as their stock history: a sale.
          {"FATHISTEST", 51},
          {"FATPRECOCL", QStringLiteral("N")}, {"FATDIASATR", QStringLiteral("N")}, {"MAOOBRA", QStringLiteral("N")},
          {"USATAMANHO", QStringLiteral("N")}, {"USAMETRCUB", QStringLiteral("N")},
          {"BLOQSLDNEG", QStringLiteral("N")}, {"USA3NOMENF", QStringLiteral("N")}, {"USAOS", QStringLiteral("N")},
          {"DADOSPESSO", QStringLiteral("N")}, {"UltimaNota", 0}, {"UltOrdComp", 0}, {"UltOrdServ", 0},
          {"UltimCupom", 0}, {"UltPedido", 0}, {"Fantasia1", e.fantasia}, {"Fantasia2", QStringLiteral("KRAV Demo")},
          {"Email", QStringLiteral("demo@krav.invalid")}, {"TermServ", false}, {"Simples", true}, {"ModeloNF", 0},
          {"FechaCaixa", false}, {"CodMunicipio", QStringLiteral("4314902")}, {"SerieNf", QStringLiteral("1")},
          {"UltimoNumeroNfScan", 0}, {"HabilitaNfScan", QStringLiteral("N")},
          {"Crt_CodRegTributario", QStringLiteral("1")}, {"ModeloEcf", ModeloEcfDemo},
          {"PortaEcf", QStringLiteral("COM1")}}},
        {QStringLiteral("Filial2"), {{"Filial", f}, {"DddFone1", QStringLiteral("51")}}},
        {QStringLiteral("Estoqcfg"),
         {{"Filial", f}, {"CRECOB", QStringLiteral("N")}, {"CONTABIL", QStringLiteral("N")}, {"UltimaNota", 0}}},
        {QStringLiteral("FATURCFG"), {{"Filial", f}, {"Contabil", QStringLiteral("N")}, {"CreCob", QStringLiteral("N")}}},
        {QStringLiteral("CRECFG"), {{"Filial", f}, {"Contabil", QStringLiteral("N")}, {"NumRecibo", 0}}},
        {QStringLiteral("Escricfg"), {{"Filial", f}}},
        {QStringLiteral("CONTCFG"), {{"Filial", f}}},
        {QStringLiteral("PEDIDCFG"), {{"Filial", f}, {"UltPedido", 0}}},
        // Clients below 950000, suppliers from 950000; each range's last
        // code starts just below the range.
        {QStringLiteral("LIMITCOD"),
         {{"Filial", f},
          {"Cod_IniCli", 1}, {"Cod_FimCli", 899999}, {"UltCod_Cli", 0},
          {"Cod_IniVen", 900000}, {"Cod_FimVen", 909999}, {"UltCod_Ven", 899999},
          {"Cod_IniFor", 950000}, {"Cod_FimFor", 999999}, {"UltCod_For", 949999},
          {"Cod_IniBan", 920000}, {"Cod_FimBan", 929999}, {"UltCod_Ban", 919999},
          {"Cod_IniTra", 910000}, {"Cod_FimTra", 919999}, {"UltCod_Tra", 909999},
          {"Cod_IniOut", 940000}, {"Cod_FimOut", 949999}, {"UltCod_Out", 939999},
          {"Cod_IniDiv", 930000}, {"Cod_FimDiv", 939999}, {"UltCod_Div", 929999}}},
        {QStringLiteral("Usuarios"),
         {{"Codigo", UsuarioDemo}, {"Nome", QStringLiteral("Administrador")},
          {"Senha", HashSenha(senhaDemo(), FormaSenha::Usuario)}, {"Nivel", QStringLiteral("ADM")},
          {"Loja", e.loja}, {"Ativo", QStringLiteral("S")}}},
    };
}

/// The natures, sellers and carriers the generated documents name, so their
/// descriptions show and a new document can take them from the lists.
std::vector<LinhaDemo> linhasCadastrosDemo()
{
    const QVariant f = FilialDemo;
    const QString sim = QStringLiteral("S"), nao = QStringLiteral("N");
    // ICMS "T": the sales and purchases of the demonstration are taxed.
    const QString tributada = QStringLiteral("T");
    auto natureza = [&](int cfop, const char* descricao, int hist, const QString& duplicata) {
        return LinhaDemo{QStringLiteral("Natuoper"),
                         {{"Cod_NatOpe", cfop}, {"COMPLNATOP", QString()}, {"DESC_NATOP", QString::fromLatin1(descricao)},
                          {"ICMS", tributada}, {"IPI", nao}, {"PIS", nao}, {"COFINS", nao}, {"ISSQN", nao}, {"IRRF", nao},
                          {"GERA_DUPL", duplicata}, {"EMITCUPFIS", nao}, {"Est_Hist", hist}}};
    };
    std::vector<LinhaDemo> r{
        natureza(1102, "COMPRA PARA COMERCIALIZACAO", 1, sim),
        natureza(5102, "VENDA DE MERCADORIA", 51, sim),
        natureza(6102, "VENDA DE MERCADORIA FORA DO ESTADO", 51, sim),
        // The till's sales: in the branch's state and outside it.
        natureza(5000, "VENDA NO CAIXA", 51, sim),
        natureza(6000, "VENDA NO CAIXA FORA DO ESTADO", 51, sim),
        // The stock histories the natures name: an entry and a sale.
        {QStringLiteral("HISTEST"), {{"Est_Hist", 1}, {"DESCR_HIST", QStringLiteral("COMPRA")}, {"Param_Hist", 1}}},
        {QStringLiteral("HISTEST"), {{"Est_Hist", 51}, {"DESCR_HIST", QStringLiteral("VENDA")}, {"Param_Hist", 51}}},
        {QStringLiteral("Transpor"),
         {{"Tr_Codigo", 1}, {"TR_NOME", QStringLiteral("TRANSPORTES DEMONSTRACAO LTDA")},
          {"TR_CIDADE", QStringLiteral("Porto Alegre")}, {"TR_ESTADO", QStringLiteral("RS")}}},
        {QStringLiteral("Transpor"),
         {{"Tr_Codigo", 2}, {"TR_NOME", QStringLiteral("RODOVIARIO EXEMPLO LTDA")},
          {"TR_CIDADE", QStringLiteral("Caxias do Sul")}, {"TR_ESTADO", QStringLiteral("RS")}}},
    };
    // The generator draws the documents' sellers from 1 to 20.
    for (int v = 1; v <= 20; ++v)
        r.push_back({QStringLiteral("Vendedor"),
                     {{"Filial", f}, {"Cod_Vende", v},
                      {"NOME_VENDE", QStringLiteral("VENDEDOR %1").arg(v, 2, 10, QLatin1Char('0'))},
                      {"COMISSAO", 2.0}, {"Loja", 0}}});
    return r;
}

/// The states with their IBGE codes and ICMS rates as seen from the
/// demonstration's company in RS (17% inside the state, 12% to and from the
/// South and South-East but Espírito Santo, 7% to and from the rest), the
/// municipalities the generated clients live in and a few countries: the
/// address lists of the client registry read them.
std::vector<LinhaDemo> linhasEnderecosDemo()
{
    const struct {
        const char* uf;
        const char* codigo;
        const char* nome;
    } estados[] = {{"RO", "11", "RONDONIA"},         {"AC", "12", "ACRE"},
                   {"AM", "13", "AMAZONAS"},         {"RR", "14", "RORAIMA"},
                   {"PA", "15", "PARA"},             {"AP", "16", "AMAPA"},
                   {"TO", "17", "TOCANTINS"},        {"MA", "21", "MARANHAO"},
                   {"PI", "22", "PIAUI"},            {"CE", "23", "CEARA"},
                   {"RN", "24", "RIO GRANDE DO NORTE"}, {"PB", "25", "PARAIBA"},
                   {"PE", "26", "PERNAMBUCO"},       {"AL", "27", "ALAGOAS"},
                   {"SE", "28", "SERGIPE"},          {"BA", "29", "BAHIA"},
                   {"MG", "31", "MINAS GERAIS"},     {"ES", "32", "ESPIRITO SANTO"},
                   {"RJ", "33", "RIO DE JANEIRO"},   {"SP", "35", "SAO PAULO"},
                   {"PR", "41", "PARANA"},           {"SC", "42", "SANTA CATARINA"},
                   {"RS", "43", "RIO GRANDE DO SUL"}, {"MS", "50", "MATO GROSSO DO SUL"},
                   {"MT", "51", "MATO GROSSO"},      {"GO", "52", "GOIAS"},
                   {"DF", "53", "DISTRITO FEDERAL"}};
    const QStringList sulSudeste = {"MG", "RJ", "SP", "PR", "SC"};
    std::vector<LinhaDemo> r;
    for (const auto& e : estados) {
        const QString uf = QString::fromLatin1(e.uf);
        const double aliquota = uf == QLatin1String("RS") ? 17.0 : sulSudeste.contains(uf) ? 12.0 : 7.0;
        r.push_back({QStringLiteral("Estado"),
                     {{"ESTADO", uf}, {"DESCRICAO", QString::fromLatin1(e.nome)}, {"ICMS_ENT", aliquota},
                      {"ICMS_SAI", aliquota}, {"Subst_Trib", false}}});
        r.push_back({QStringLiteral("UF"), {{"SgUF", uf}, {"coUF", QString::fromLatin1(e.codigo)}}});
    }
    const struct {
        const char* codigo;
        const char* nome;
    } municipios[] = {{"4314902", "PORTO ALEGRE"}, {"4305108", "CAXIAS DO SUL"}, {"4314407", "PELOTAS"},
                      {"4304606", "CANOAS"},       {"4316907", "SANTA MARIA"},   {"4313409", "NOVO HAMBURGO"},
                      {"4318705", "SAO LEOPOLDO"}, {"4314100", "PASSO FUNDO"},   {"4106902", "CURITIBA"},
                      {"3550308", "SAO PAULO"}};
    for (const auto& m : municipios)
        r.push_back({QStringLiteral("MUNIC"),
                     {{"CoMunicipio", QString::fromLatin1(m.codigo)}, {"NoMunicipio", QString::fromLatin1(m.nome)}}});
    const struct {
        const char* codigo;
        const char* nome;
    } paises[] = {{"1058", "BRASIL"}, {"0639", "ARGENTINA"}, {"5860", "PARAGUAI"}, {"8451", "URUGUAI"},
                  {"2496", "ESTADOS UNIDOS"}};
    for (const auto& p : paises)
        r.push_back({QStringLiteral("PAISES"), {{"CODIGO", QString::fromLatin1(p.codigo)}, {"NOME", QString::fromLatin1(p.nome)}}});
    return r;
}

Campos linhaLista(const EmpresaDemo& e)
{
    return {{"Codigo", e.codigo}, {"Nome", e.nome}, {"Diretorio", e.diretorio}, {"Loja", e.loja},
            {"MultiEmpresas", true}, {"ClienteUnico", false}, {"ProdutoUnico", false}, {"Grupo", 1}};
}

void insere(Banco& b, const DefTabela& def, const Campos& campos)
{
    QStringList colunas, marcas;
    QVariantList valores;
    for (const auto& [nome, valor] : campos) {
        const DefCampo* c = def.campo(nome);
        if (!c)
            throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(nome, def.nome));
        colunas << b.nomeSql(c->nome);
        marcas << QStringLiteral("?");
        valores << b.paraMotor(valor, c->tipo);
    }
    b.executa(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(b.nomeSql(def.nome), colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
              valores);
}

/// Inserts the row unless a row with its key is there already.
void insereSeAusente(Banco& b, const LinhaDemo& linha)
{
    const DefTabela& def = Catalogo::global().obtem(linha.tabela);
    b.garanteTabela(def);
    QStringList condicoes;
    QVariantList chave;
    for (const QString& k : def.chave) {
        for (const auto& [nome, valor] : linha.campos) {
            if (nome.compare(k, Qt::CaseInsensitive) == 0) {
                condicoes << b.nomeSql(k) + QStringLiteral(" = ?");
                chave << b.paraMotor(valor, def.campo(k)->tipo);
            }
        }
    }
    if (!condicoes.isEmpty()
        && b.escalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2")
                         .arg(b.nomeSql(def.nome), condicoes.join(QStringLiteral(" AND "))),
                     chave)
               .isValid())
        return;
    insere(b, def, linha.campos);
}

/// A small trading history (clients, products, documents) so the screens
/// and reports have something to show; written once, on an empty company.
void preencheMovimentoDemo(Banco& b, const EmpresaDemo& e)
{
    const DefTabela& produtos = Catalogo::global().obtem(QStringLiteral("Estproma"));
    b.garanteTabela(produtos);
    if (b.escalar(QStringLiteral("SELECT 1 FROM %1").arg(b.nomeSql(produtos.nome))).isValid())
        return;
    gerador::Config c;
    c.filiais = FilialDemo;
    c.clientes = 40;
    c.produtos = 120;
    c.documentos = 60;
    c.itensMedio = 4;
    c.fim = QDate::currentDate();
    c.semente = quint32(e.codigo);
    gerador::gera(b, c);
    // The branch's counter follows the sales generated, so the next document
    // takes a number of its own.
    b.executa(QStringLiteral("UPDATE %1 SET %2 = (SELECT COALESCE(MAX(%3), 0) FROM %4 WHERE %5 = ? AND %6 = 1) WHERE %5 = ?")
                  .arg(b.nomeSql(QStringLiteral("Filial")), b.nomeSql(QStringLiteral("UltimaNota")),
                       b.nomeSql(QStringLiteral("Num_Nota")), b.nomeSql(QStringLiteral("Notas")),
                       b.nomeSql(QStringLiteral("Filial")), b.nomeSql(QStringLiteral("Tipo_Nota"))),
              {FilialDemo, FilialDemo});
}

void declaraTabelas()
{
    registraTabelaEmpresa();
    registraTabelasFilial();
    defineTabelasUsuarios();
    registraTabelasCodigos();
    registraTabelasMovPed();
    registraTabelasEstoque();
    registraTabelasSomenteLeitura();
}

} // namespace

QString senhaDemo()
{
    const QString s = QString::fromLocal8Bit(qgetenv("KRAV_SENHA_DEMO"));
    return s.isEmpty() ? QStringLiteral("demo") : s;
}

QStringList diretoriosDemo()
{
    QStringList d;
    for (const EmpresaDemo& e : empresasDemo())
        d << e.diretorio;
    return d;
}

void criaInstalacaoDemo()
{
    declaraTabelas();
    for (const EmpresaDemo& e : empresasDemo()) {
        std::unique_ptr<Banco> b = abreBancoDoDiretorio(e.diretorio);
        Transacao t(*b);
        for (const LinhaDemo& l : linhasEmpresa(e))
            insereSeAusente(*b, l);
        for (const LinhaDemo& l : linhasCadastrosDemo())
            insereSeAusente(*b, l);
        for (const LinhaDemo& l : linhasEnderecosDemo())
            insereSeAusente(*b, l);
        // Banks, accounts and exemption codes: read by the lists, kept by no screen.
        for (const LinhaSomenteLeitura& l : linhasDemoSomenteLeitura(FilialDemo))
            insereSeAusente(*b, {l.tabela, l.campos});
        t.confirma();
        preencheMovimentoDemo(*b, e);
    }

    Banco& inst = bancoInstalacao();
    const DefTabela& lista = Catalogo::global().obtem(QStringLiteral("Empresa"));
    inst.garanteTabela(lista);
    Transacao t(inst);
    // The list has no key: it is written whole, and only when empty.
    if (!inst.escalar(QStringLiteral("SELECT 1 FROM Empresa")).isValid()) {
        for (const EmpresaDemo& e : empresasDemo())
            insere(inst, lista, linhaLista(e));
    }
    t.confirma();
}

namespace {

void preparaEstacaoDemo()
{
    // The station's choice of the simulated printer, so the fiscal commands
    // of the menu work on a machine without a printer.
    if (!caminhos::existeSemCaixa(caminhos::estacao(), QStringLiteral("SIMULADA.TXT"))) {
        QDir().mkpath(caminhos::estacao());
        QFile marcador(caminhos::junta(caminhos::estacao(), QStringLiteral("SIMULADA.TXT")));
        if (marcador.open(QIODevice::WriteOnly))
            marcador.write(ModeloEcfDemo.toLatin1() + '\n');
    }
    // The simulated printer programmed as a shop's would be: the state's
    // ICMS rates, one service rate and the usual payment forms.
    ImpressoraSimulada(caminhos::estacao()).altera([](EstadoSimulado& e) {
        if (e.aliquotas.isEmpty())
            e.aliquotas = {{QStringLiteral("1700"), false}, {QStringLiteral("1200"), false},
                           {QStringLiteral("0700"), false}, {QStringLiteral("0500"), true}};
        if (e.formas.isEmpty())
            e.formas = {QStringLiteral("Dinheiro"), QStringLiteral("Cheque"), QStringLiteral("Cartao"),
                        QStringLiteral("A Prazo")};
    });
}

} // namespace

bool garanteInstalacaoDemo()
{
    // An empty list is a creation that stopped before its last step.
    const bool cria =
        !existeListaEmpresas() || !bancoInstalacao().escalar(QStringLiteral("SELECT 1 FROM Empresa")).isValid();
    if (cria)
        criaInstalacaoDemo();
    // Every station of the demonstration gets its simulated printer, not
    // only the one that created the installation.
    preparaEstacaoDemo();
    return cria;
}

} // namespace krav
