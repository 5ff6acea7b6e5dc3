// The checks that open the invoice save: each case changes a valid
// document and lists the messages it must show, in order, with the answer.
#include "invoicing/gravacao/verificacoes_nota.h"
#include "support/moeda_teste.h"
#include "support/dialogos_roteiro.h"

#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

using krav::teste::m;

// Gives both bases the same value, so a case that needs an item without an ICMS base has to clear
// btIcms itself.
ItemVerificado item(int num, int natureza, double bt)
{
    ItemVerificado i;
    i.numItem = num;
    i.natOper = natureza;
    i.btIcms = m(bt);
    i.btIpi = m(bt);
    return i;
}

// The starting point of every case: it must pass with no message, which the first row of the table
// proves. The expected amounts rest on its two items, 100 + 50 = 150, so changing them shifts the
// discount limit and the credit totals in the tests below. Client and branch share a state because
// 5102 is refused when they differ.
DocumentoVerificado valido()
{
    DocumentoVerificado d;
    d.tipoNota = 1;
    d.natOper = 5102;
    d.dtEntrada = QDate(2026, 3, 10);
    d.codClifor = 5;
    d.numNota = 10;
    d.estadoCliente = d.estadoFilial = "SP";
    d.paramHist = 51;
    d.itens = {item(1, 5102, 100), item(2, 5102, 50)};
    return d;
}

// One expected dialog. The text is matched as a fragment, so a case quotes just enough of the
// message to identify it.
struct Msg {
    const char* parte;
    Botao resposta = Botao::Ok;
};

struct Senhas {
    QList<int> pedidas;
    bool concede = true;
};

// One row of a table, filled by position, so the order of the fields matters. A null muda leaves
// the valid document as it is; senhas lists the password codes that must be requested, in order,
// and concede answers all of them alike.
struct Caso {
    const char* nome;
    std::function<void(DocumentoVerificado&, ParametrosVerificacao&)> muda;
    std::vector<Msg> mensagens;
    bool segue;
    QList<int> senhas = {};
    bool concede = true;
};

// Runs one case and returns whether the save may go on. The result and the requested password
// codes come back through r and senhas, so the caller can compare them.
bool roda(const Caso& c, ResultadoVerificacao& r, QList<int>& senhas)
{
    DocumentoVerificado d = valido();
    ParametrosVerificacao p;
    // By default every nature is found; an empty optional is how a case says that it does not
    // exist.
    p.geracaoDuplicatas = [](int, const QString&) { return std::optional<QString>("S"); };
    p.saldoCliente = [] { return std::optional<Moeda>(m(1000)); };
    const bool concede = c.concede;
    // Records the code before answering, so a refused request is listed too.
    p.senha = [&senhas, concede](int codigo) {
        senhas << codigo;
        return concede;
    };
    // Runs after the defaults above, so that a case can replace any of them.
    if (c.muda)
        c.muda(d, p);
    // The answers must be queued before the checks run, since the dialogs take them from this
    // script.
    DialogosRoteiro roteiro;
    for (const Msg& msg : c.mensagens)
        roteiro.mensagem(Casa::contem(QString::fromUtf8(msg.parte)), msg.resposta);
    const bool segue = verificaDocumento(d, p, r);
    // An expected message that never appeared is still pending here and fails the case, even if
    // the return value was right.
    EXPECT_EQ(roteiro.pendentes(), 0);
    return segue;
}

// Runs a whole table and returns the results in the same order, for tests that look further than
// messages and answers. N is deduced from the array.
template <size_t N>
std::vector<ResultadoVerificacao> confere(const Caso (&casos)[N])
{
    std::vector<ResultadoVerificacao> resultados;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ResultadoVerificacao r;
        QList<int> senhas;
        // A failed expectation does not stop the loop, so one run reports every broken case, each
        // under its traced name.
        EXPECT_EQ(roda(c, r, senhas), c.segue);
        EXPECT_EQ(senhas, c.senhas);
        resultados.push_back(r);
    }
    return resultados;
}

TEST(VerificacoesNota, TabelaDeVerificacoes)
{
    using D = DocumentoVerificado;
    using P = ParametrosVerificacao;
    // A row with messages that still ends in true is a warning or a granted password; false means
    // the save stops. The discount rows use 10% of 150: 15.00 passes, 15.01 asks for password 122.
    // The date rows sit on both sides of the change from 3 to 4 digits, 2002-12-31 and 2003-01-01.
    // In the SINTEGRA row the items disagree (5102 and 6102), so the header keeps 5405, which no
    // item has.
    const Caso casos[] = {
        {"valido", nullptr, {}, true},
        {"chave sem modelo 55", [](D& d, P&) { d.refModelo = "01 - Nota"; d.refChave = "3526"; },
         {{"Preencheu chave de acesso"}}, false},
        {"modelo 55 sem chave", [](D& d, P&) { d.refModelo = "55"; }, {{"mas selecionou modelo 55!"}}, false},
        {"modelo 04 sem serie", [](D& d, P&) { d.refModelo = "04"; d.refNumero = 7; },
         {{"modelo 04, preencher série da nota"}}, false},
        {"cupom sem COO", [](D& d, P&) { d.refModelo = "2D"; d.refNumero = 7; d.refData = QDate(2026, 1, 2); d.refNEcf = 1; },
         {{"preencher numero do COO do cupom"}}, false},
        {"historico inexistente", [](D& d, P&) { d.paramHist.reset(); }, {{"Historico não cadastrado"}}, false},
        {"vendedor obrigatorio", [](D&, P& p) { p.obrigaVendedor = true; }, {{"Seleção de vendedor obrigatória"}}, false},
        {"tipo 4 sem CST do PIS", [](D& d, P&) { d.tipoNota = 4; d.cstIcms = d.cstIpi = d.cstCofins = "00"; },
         {{"CST de Icms, Ipi, Pis e Cofins"}}, false},
        {"importacao sem DI segue; sem tipo para",
         [](D& d, P&) { d.natOper = 3102; d.estadoCliente = "EX"; for (auto& i : d.itens) i.natOper = 3102; },
         {{"Favor informar numero da DI!!!"}}, true},
        {"DI sem tipo", [](D& d, P&) { d.resiscomex = "123"; }, {{"Favor informar tipo da DI"}}, false},
        {"venda a fornecedor", [](D& d, P& p) { p.bloqueiaVendaFornecedor = true; d.sistemaCliente = "1"; },
         {{"não efetuar venda para Fornecedor"}}, false},
        {"cliente do exterior com natureza nacional", [](D& d, P&) { d.codPais = "0249"; }, {{"cliente de fora do Brasil"}},
         false},
        {"pais vazio passa", [](D& d, P&) { d.codPais = ""; }, {}, true},
        {"5102 em 2002: 3 digitos", [](D& d, P&) { d.dtEntrada = QDate(2002, 12, 31); }, {{"deve ter 3 dígitos"}}, false},
        {"512 em 2003: 4 digitos", [](D& d, P&) { d.natOper = 512; d.dtEntrada = QDate(2003, 1, 1); },
         {{"deve ter 4 dígitos"}}, false},
        {"999 passa nos dois", [](D& d, P&) { d.natOper = 999; d.estadoCliente = "RJ"; for (auto& i : d.itens) i.natOper = 999; },
         {}, true},
        {"complementar sem referencia e exportacao sem embarque seguem",
         [](D& d, P&) {
             d.finalidadeNFe = 2;
             d.natOper = 7101;
             d.estadoCliente = "EX";
             // The items follow the header; left at 5102 they would all agree, and the header
             // would take their nature instead of 7101.
             for (auto& i : d.itens) i.natOper = 7101;
         },
         {{"Nota fiscal COMPLEMENTAR"}, {"UF Embarque"}}, true},
        {"item sem bases: Nao para", [](D& d, P&) { d.itens[1].btIcms = Moeda(); },
         {{"3 bases de icms zerada: Item: 2\r", Botao::Nao}}, false},
        {"item sem bases com tamanho nao pergunta", [](D& d, P&) { d.itens[1].btIcms = Moeda(); d.itens[1].tamanho = "G"; }, {},
         true},
        {"natureza sem item avisa SINTEGRA",
         [](D& d, P&) { d.natOper = 5405; d.itens[1].natOper = 6102; d.estadoCliente = "SP"; },
         {{"vai gerar erros no SINTEGRA"}}, true},
        {"desconto no limite passa",
         [](D& d, P& p) { p.controlaDescontoVendedor = true; d.codVend1 = 3; d.descontoVendedor = m(10); d.vlrDescon = m(15); },
         {}, true},
        {"um centavo acima pede a senha 122",
         [](D& d, P& p) { p.controlaDescontoVendedor = true; d.codVend1 = 3; d.descontoVendedor = m(10); d.vlrDescon = m(15.01); },
         {{"O desconto máximo é de R$ 15,00\rPercentual máximo do vendedor : 10"}}, true, {122}},
        {"senha 122 recusada",
         [](D& d, P& p) { p.controlaDescontoVendedor = true; d.codVend1 = 3; d.descontoVendedor = m(10); d.vlrDescon = m(20); },
         {{"Desconto maior que o limite!"}, {"Digite o valor do desconto novamente"}}, false, {122}, false},
        {"natureza inexistente",
         [](D&, P& p) { p.geracaoDuplicatas = [](int, const QString&) { return std::optional<QString>(); }; },
         {{"Natureza de operação selecionada (5102-) não foi encontrada"}}, false},
        {"estado do cliente com 6102", [](D& d, P&) { d.natOper = 6102; for (auto& i : d.itens) i.natOper = 6102; },
         {{"Estado não fecha com a natureza..."}}, false},
        {"estado do cliente com 5933", [](D& d, P&) { d.natOper = 5933; for (auto& i : d.itens) i.natOper = 5933; }, {}, true},
        {"fora do estado com 5102", [](D& d, P&) { d.estadoCliente = "RJ"; }, {{"Estado não fecha"}}, false},
    };
    confere(casos);
}

TEST(VerificacoesNota, JanelaMostraHistoricoEPaginaDoDesconto)
{
    using D = DocumentoVerificado;
    using P = ParametrosVerificacao;
    // A discount of 20 against a limit of 15, so password 122 is requested.
    const auto desconto = [](D& d, P& p) {
        p.controlaDescontoVendedor = true;
        d.codVend1 = 3;
        d.descontoVendedor = m(10);
        d.vlrDescon = m(20);
    };
    // Adds to a case the window callbacks that must fire, in order.
    struct CasoTela {
        Caso caso;
        QStringList chamadas;
    };
    const CasoTela casos[] = {
        {{"historico inexistente", [](D& d, P&) { d.paramHist.reset(); }, {{"Historico não cadastrado"}}, false},
         {"historico"}},
        {{"senha 122 concedida", desconto, {{"Desconto maior que o limite!"}}, true, {122}}, {"pagina"}},
        {{"senha 122 recusada", desconto, {{"Desconto maior"}, {"Digite o valor"}}, false, {122}, false}, {"pagina", "foco"}},
    };
    for (const CasoTela& c : casos) {
        SCOPED_TRACE(c.caso.nome);
        QStringList chamadas;
        Caso caso = c.caso;
        // Wraps the row's own change, taken from c and not from the copy, so the wrapper does not
        // call itself. The callbacks write to chamadas, which outlives the run.
        caso.muda = [&chamadas, muda = c.caso.muda](D& d, P& p) {
            muda(d, p);
            p.historicoInvalido = [&] { chamadas << "historico"; };
            p.paginaDesconto = [&] { chamadas << "pagina"; };
            p.descontoRecusado = [&] { chamadas << "foco"; };
        };
        ResultadoVerificacao r;
        QList<int> senhas;
        EXPECT_EQ(roda(caso, r, senhas), caso.segue);
        // A granted password leaves only the page change; a refused one adds the focus call after
        // it.
        EXPECT_EQ(chamadas, c.chamadas);
    }
}

TEST(VerificacoesNota, CreditoPorInstalacao)
{
    // 150 of goods over 1000 owed, limit 1100.
    const auto excede = [](int fat) {
        // Captures fat by value because the returned function runs after excede has ended.
        return [fat](DocumentoVerificado& d, ParametrosVerificacao& p) {
            d.filialLimiteCredito = true;
            d.limiteCredito = m(1100);
            p.fatModNf = fat;
        };
    };
    // The first four rows share the same excess, 1000 + 150 = 1150 against 1100, and differ only
    // in fatModNf: 95 and 7 stop without a password, 102 asks for 139 and 86 for 134.
    const Caso casos[] = {
        {"95 mostra os valores e para", excede(95),
         {{"Limite de Crédito Ultrapassado!!!"}, {"Limite:     1.100,00\rDuplicatas:     1.000,00\rVl.Nota:       150,00"}}, false},
        {"102 segue com a senha 139", excede(102), {{"Limite de Crédito Ultrapassado!!!"}}, true, {139}},
        {"86 recusada para", excede(86), {{"Limite de Crédito Ultrapassado!!!"}}, false, {134}, false},
        {"7 para depois do aviso", excede(7), {{"Limite de Crédito Ultrapassado!!!"}}, false},
        {"no limite passa",
         [](DocumentoVerificado& d, ParametrosVerificacao&) {
             d.filialLimiteCredito = true;
             // Exactly 1000 + 150: reaching the limit is allowed, only passing it is not.
             d.limiteCredito = m(1150);
         },
         {}, true},
    };
    // The credit used is the 1000 already owed, without this invoice's 150, and is filled in
    // whether or not the case stops.
    for (const ResultadoVerificacao& r : confere(casos))
        EXPECT_EQ(r.creditoUtilizado, std::optional<Moeda>(m(1000)));
}

TEST(VerificacoesNota, CarimbosSomasENaturezaUnica)
{
    Caso c{"", [](DocumentoVerificado& d, ParametrosVerificacao&) {
               d.natOper = 6102;
               d.estadoCliente = "RJ";
               // Stamp 4 is on the header and on the first item, and 7 on both items, yet each
               // must come out once, with 4 keeping the header's description.
               d.carimboNatureza = 4;
               d.itens[0].carimboNatureza = 4;
               d.itens[0].carCodigo = 7;
               d.itens[1].carimboAliqBase = 9;
               d.itens[1].carCodigo = 7;
               d.itens[0].complNatOp = "A";
               d.itens[1].complNatOp = "A";
               d.itens[1].vlrIpi = m(5);
               d.itens[1].vlrDescit = m(2);
               for (auto& i : d.itens)
                   i.natOper = 5102;
           },
           {{"Estado não fecha"}}, false};
    // Every item agrees on 5102: the header takes it with its complement,
    // and a client of another state no longer matches.
    ResultadoVerificacao r;
    QList<int> senhas;
    // The state check stops the save, yet r must already hold the new nature, the stamps and the
    // sums read below.
    EXPECT_FALSE(roda(c, r, senhas));
    EXPECT_TRUE(r.naturezaMudou);
    EXPECT_EQ(r.natOper, 5102);
    EXPECT_EQ(r.complNatOp, "A");
    const std::vector<std::pair<int, QString>> carimbos{
        {4, "Cfop da NF"}, {7, "Carimbo manual Item da NF"}, {9, "Carimbo da aliqbase Item da NF"}};
    EXPECT_EQ(r.carimbos, carimbos);
    // 100 + 50 plus the 2 of vlrDescit; the IPI of 5 stays out.
    EXPECT_EQ(r.valorBruto, m(152));
    EXPECT_EQ(r.somaBases, m(150));
    // The bases, 150, plus the IPI of 5; here vlrDescit stays out.
    EXPECT_EQ(r.somaCredito, m(155));
    // A position in the list, not a numItem: the item of 100 is first, and its number is 1.
    EXPECT_EQ(r.maiorItem, 0);
    EXPECT_EQ(r.paramHist, 51);
}

} // namespace
