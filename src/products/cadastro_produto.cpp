/*
 * Configures and runs the product registration screen. configProduto describes pages, controls,
 * search orders and named rules as data for the base class; ProdutoLogica adds what depends on the
 * installation, such as visible tabs, passwords, price rules and stock balance. Opening a record
 * clears the list's filter, lets the base class act, and then recalculates the tabs. On leaving a
 * control, saiCampo notes a typed list price and runs the matching price rule, while the client
 * prices wait in precosCliente_ until the record is posted. Control names tie the configuration to
 * the logic, so both sides must change together.
 */
#include "products/cadastro_produto.h"
#include "products/texto_utf8.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dialeto.h"
#include "data/campo_moeda.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "products/TFoCadNivel.h"
#include "products/TfoPesqAvancadaProdutos.h"
#include "products/gravacao_produto.h"
#include "products/precos_compra.h"
#include "products/instalacoes_produtos.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "products/tabelas_produtos.h"
#include "services/copia.h"
#include "services/diretorios_lojas.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/registro.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/campo_dados.h"

#include <QDate>
#include <mutex>

namespace krav {

namespace {

using produtos::S;

const Contexto& ctx() { return contexto(); }

} // namespace

// The constructor calls this in front of configProduto() in one comma expression, so the layouts
// are registered before the base class receives its configuration. The once_flag makes later
// screens in the same process skip the work.
void registraTabelasCadastroProduto()
{
    static std::once_flag feito;
    std::call_once(feito, [] {
        registraTabelasProdutos();
        registraTabelasEstoque();
        registraTabelasMovPed();
        registraTabelasFilial(); // the branch's list percentages
        registraTabelasNiveis(); // the five level lists, by their registry
        QString precos = QStringLiteral("Filial:I;Cod_Reduz:I;Descricao:S45;Marca:S20;PrecoCompra:F;DescPer:F;DescVlr:F;"
                                        "AcrePer:F;AcrePer2:F;AcrePer3:F;AcreVlr1:F;AcreVlr2:F;PrecoCompraLiq:F");
        QString margens;
        // The seven margins go into two layouts. The price layout already has fields, so each
        // addition starts with a semicolon; the margin layout starts empty, so k = 1 gives
        // "Margem1:F" and k = 2 gives ";Margem2:F".
        for (int k = 1; k <= 7; ++k) {
            precos += QStringLiteral(";Margem%1:F").arg(k);
            margens += QStringLiteral("%1Margem%2:F").arg(k > 1 ? QStringLiteral(";") : QString()).arg(k);
        }
        precos += QStringLiteral(";PrecoVarejo:F;PrecoAtacado:F;IndiceAtacado:I");
        defineSeAusente(tabelaCompacta(QStringLiteral("Precos"), precos, QStringLiteral("Filial;Cod_Reduz"),
                                       {indiceCompacto(QStringLiteral("DescrMarca"), QStringLiteral("Descricao;Marca"), true),
                                        indiceCompacto(QStringLiteral("MarcaDescr"), QStringLiteral("Marca;Descricao"), true)}));
        defineSeAusente(tabelaCompacta(QStringLiteral("Margens"), margens, QString()));
        defineSeAusente(tabelaCompacta(QStringLiteral("Indices"), QStringLiteral("Codigo:I;Indice:F"), QStringLiteral("Codigo")));
        defineSeAusente(tabelaCompacta(QStringLiteral("EstpromaNCM"), QStringLiteral("NCM:S8;Descricao:S120"),
                                       QStringLiteral("NCM")));
        defineSeAusente(tabelaCompacta(QStringLiteral("Ferramentas"), QStringLiteral("Cod_Ferramenta:SI;Descricao:S40"),
                                       QStringLiteral("Cod_Ferramenta")));
        defineSeAusente(tabelaCompacta(QStringLiteral("OrcaOfic"),
                                       QStringLiteral("Filial:SI;Tipo:S3;Codigo:I;Cod_Clifor:I;DataEntrada:D;Situacao:S1;"
                                                      "ValorPecas:F;ValorMO:F;ValorTotal:F;DataFimOS:D;TipoServ:S20"),
                                       QStringLiteral("Filial;Tipo;Codigo")));
        // The quotes' parts, with the purchase-order item each is bought by
        // (the orders' quote link writes `FornOC`..`DtPrevisao`). One layout
        // for every reader: a shorter one would leave a table made by the
        // registry without the link for the rest of the session.
        defineSeAusente(tabelaCompacta(QStringLiteral("OrcaOfii"),
                                       QStringLiteral("Filial:SI;Tipo:S3;NumOrca:I;Item:SI;TipoItem:S4;Cod_Reduz:I;Quantidade:F;"
                                                      "PrecoUniLiq:F;Descr_Prod:S45;FornOC:I;NumOC:I;ItemOC:SI;DtPrevisao:D"),
                                       QStringLiteral("Filial;Tipo;NumOrca;Item"),
                                       {indiceCompacto(QStringLiteral("Produto"), QStringLiteral("Filial;Cod_Reduz")),
                                        indiceCompacto(QStringLiteral("OrdemCompra"), QStringLiteral("Filial;NumOC;ItemOC"))}));
    });
}

// ---- search ---------------------------------------------------------------------

QVariantList cortaClassificacao(const QString& texto, int niveis)
{
    // These are the widths of the successive pieces of a classification. "010020003" is cut into
    // "01", "002" and "0003", and the pieces past the end of the text come out empty. The first
    // five add up to 18 characters, on which the "Nivel / Alfa" order and the calculated field
    // "Classi" rely. Asking for more than six levels still gives six.
    static const int larguras[] = {2, 3, 4, 3, 6, 6};
    QVariantList r;
    int inicio = 0;
    for (int i = 0; i < niveis && i < 6; ++i) {
        r << texto.mid(inicio, larguras[i]);
        inicio += larguras[i];
    }
    return r;
}

// The position of each order in this vector is used as its number elsewhere: ordemInicialProduto
// returns 0, 5 or 6, and the searches by code call mudaOrdem(0). Inserting or moving an entry
// changes what those numbers select.
std::vector<OrdemPesquisa> ordensProduto()
{
    using Chave = std::function<std::optional<QVariantList>(const QString&)>;
    const Chave texto = [](const QString& t) -> std::optional<QVariantList> { return QVariantList{t}; };
    // Indexes without case take the text as they compare it.
    const Chave semCaixa = [](const QString& t) -> std::optional<QVariantList> { return QVariantList{t.toUpper()}; };
    std::vector<OrdemPesquisa> o = {
        {QStringLiteral("Codigo"), QString(), QStringLiteral("Codigo"),
         [](const QString& t) -> std::optional<QVariantList> {
             // A text that is no code keys the branch alone.
             bool ok = false;
             const int n = t.trimmed().toInt(&ok);
             return ok ? QVariantList{n} : QVariantList{};
         },
         {}},
        {S("Classificação"), QStringLiteral("Classificacao"), S("Classificação"),
         [](const QString& t) -> std::optional<QVariantList> { return cortaClassificacao(t, 6); }, {}},
        {S("Classificação Fiscal"), QStringLiteral("Classificacao fiscal"), S("Classificação Fiscal"), texto, {}},
        {QStringLiteral("Marca"), QStringLiteral("Marca do produto"), QStringLiteral("Marca"), semCaixa, {}},
        {QStringLiteral("Nivel / Alfa"), QStringLiteral("Nivel / Alfa"), QStringLiteral("Nivel / Alfa"),
         [](const QString& t) -> std::optional<QVariantList> {
             // The five levels take the first 18 characters, so the name starts at position 18 and
             // gives at most 30 more. A text of 18 digits followed by "parafuso" yields five
             // pieces and then "PARAFUSO".
             QVariantList k = cortaClassificacao(t, 5);
             k << t.mid(18, 30).toUpper();
             return k;
         },
         {}},
        {QStringLiteral("Nome"), QStringLiteral("Nome"), QStringLiteral("Nome"), semCaixa, {}},
        {QStringLiteral("Referencia"), QStringLiteral("referencia do produto"), QStringLiteral("Referencia"), semCaixa, {}},
        {QStringLiteral("Ref. Fornecedor"), QStringLiteral("Ref Fornec"), QStringLiteral("Ref. Fornecedor"), semCaixa, {}},
        {QStringLiteral("Formula"), QString(), QStringLiteral("Formula"), {}, {}},
    };
    // This order has no function that builds a key; it names the field for a prefix search
    // instead. It must stay the last entry for back() to reach it.
    o.back().campoPrefixo = QStringLiteral("Formula");
    return o;
}

// The results are positions in ordensProduto: 6 is "Referencia", 0 is "Codigo" and 5 is "Nome". An
// installation found in both lists opens by reference, because that list is tested first.
int ordemInicialProduto(int fatModNf)
{
    if (instalacoes::ProdutoOrdemReferencia.contains(fatModNf))
        return 6;
    if (instalacoes::ProdutoOrdemCodigo.contains(fatModNf))
        return 0;
    return 5;
}

// ---- filters --------------------------------------------------------------------

FiltroProdutos FiltroProdutos::semFiltro()
{
    FiltroProdutos f;
    f.situacao = SituacaoProduto::Todos;
    return f;
}

// Appends to both outputs in step: each "?" put into the text has its value added in the same
// order, so a new condition must keep the two aligned. Text already in `condicao` is continued
// with AND, and empty filter fields add nothing.
void condicaoFiltroProdutos(const Banco& b, const FiltroProdutos& f, QString& condicao, QVariantList& valores)
{
    auto junta = [&](const QString& c) {
        condicao += condicao.isEmpty() ? c : QStringLiteral(" AND ") + c;
    };
    const QString situacao = b.nomeSql(QStringLiteral("SITUACAO"));
    if (f.situacao == SituacaoProduto::Ativos) {
        junta(situacao + QStringLiteral(" = ?"));
        valores << QStringLiteral("1");
    } else if (f.situacao == SituacaoProduto::Inativos) {
        // A product whose situation is null counts as inactive. Without COALESCE the comparison
        // with null would not be true, and such a product would appear under neither choice.
        junta(QStringLiteral("COALESCE(%1, '') <> ?").arg(situacao));
        valores << QStringLiteral("1");
    }
    // Fields with a case-folded index are compared folded too, so the
    // engine seeks the index; the plain equality keeps the value exact.
    const struct {
        const char* campo;
        const QString* valor;
        bool dobrado;
    } iguais[] = {{"REFERENCIA", &f.referencia, true}, {"RefFornec", &f.refFornec, true}, {"NOME2", &f.nome2, false},
                  {"NOME3", &f.nome3, false},          {"CLAS_FISC", &f.ncm, false},       {"UNID_PAD", &f.unidade, false},
                  {"MARCA", &f.marca, true}};
    for (const auto& i : iguais) {
        if (i.valor->isEmpty())
            continue;
        const QString coluna = b.nomeSql(QString::fromLatin1(i.campo));
        // A folded field puts two placeholders into the text and so needs its value twice: once
        // here and once after the branches. A brand "Abc" gives the folded comparison and the
        // exact one, each bound to "Abc"; a plain field gets the second value alone.
        if (i.dobrado) {
            junta(QStringLiteral("%1 = UPPER(?)").arg(expressaoOrdem(b, coluna, TipoCampo::String, true, true)));
            valores << *i.valor;
            // SQLite would carry the exact value into the folded expression.
            junta(dialeto::semIndice(b, coluna) + QStringLiteral(" = ?"));
        } else {
            junta(coluna + QStringLiteral(" = ?"));
        }
        valores << *i.valor;
    }
}

// ---- tabs -----------------------------------------------------------------------

AbasProduto abasDaAcao(const SituacaoAbas& s, AcaoProduto acao)
{
    // The tabs the installation has are collected first, then the rules that fit installation,
    // action and user gather the hidden ones, and what is left becomes visible. A rule can
    // therefore hide a tab but not bring in one the installation lacks, such as "TabSheet9".
    AbasProduto r;
    QStringList abas;
    for (int n : {2, 3, 4, 5, 6, 7})
        abas << QStringLiteral("TabSheet%1").arg(n);
    if (instalacoes::AbaPrecosCompra.contains(s.fatModNf))
        abas << QStringLiteral("TabSheet9");
    abas << QStringLiteral("TabSheet10") << QStringLiteral("TabSheet11");
    QSet<QString> ocultas;
    for (const auto& regra : instalacoes::RegrasAbasProduto) {
        const bool naAcao = acao == AcaoProduto::Incluir ? regra.incluir
            : acao == AcaoProduto::Alterar              ? regra.alterar
                                                        : regra.consultar;
        if (!naAcao || (!regra.fatModNf.isEmpty() && !regra.fatModNf.contains(s.fatModNf)))
            continue;
        // A rule with no condition, or with one not named below, applies as it stands. A new
        // condition text therefore needs its own branch here, or the rule would hold for everyone
        // in its installations.
        bool vale = true;
        if (regra.condicao == QLatin1String("sem AcessoAltPrecoCadProd"))
            vale = !s.acessoAltPreco;
        else if (regra.condicao == QLatin1String("loja 4"))
            vale = s.loja == 4;
        else if (regra.condicao == QLatin1String("usuario USU"))
            vale = s.nivelUsuario == QLatin1String("USU");
        else if (regra.condicao == QLatin1String("Bloqueia(o)AbaEsttistcProd"))
            vale = s.bloqueiaEstatisticos;
        if (!vale)
            continue;
        for (const QString& a : regra.ocultas)
            ocultas.insert(a);
        // The rules add up: one that disables list 1 is enough, whatever the others say. For the
        // label, the last applicable rule that gives one wins.
        r.lista1Desabilitada = r.lista1Desabilitada || regra.lista1Desabilitada;
        if (!regra.rotuloLista1.isEmpty())
            r.rotuloLista1 = regra.rotuloLista1;
    }
    // This comes after the rules, so lists released by password show the price tab even when a
    // rule hides it. The release counts for an alteration only.
    if (s.listasLiberadas && acao == AcaoProduto::Alterar)
        ocultas.remove(QStringLiteral("TabSheet5"));
    // The result is built by walking `abas` rather than the set, because a QSet has no order and
    // the tabs must keep theirs.
    for (const QString& a : abas)
        if (!ocultas.contains(a))
            r.visiveis << a;
    return r;
}

// ---- codes and references -------------------------------------------------------

int propoeCodigoProduto(Banco& b, int filial, int fatModNf)
{
    // The proposal is the highest code of the branch plus one. With no products MAX gives null,
    // which toInt turns into 0, so the first code proposed is 1.
    b.garanteTabela(QStringLiteral("Estproma"));
    if (instalacoes::ProdutoCodigoDaMatriz.contains(fatModNf)) {
        // Here the maximum comes from the head office's product table, reached through the
        // attached company's prefix, but still for the branch number passed in.
        EmpresaAnexada matriz(b, DiretorioDaLoja(0, fatModNf), {QStringLiteral("Estproma")});
        return b.escalar(QStringLiteral("SELECT MAX(COD_REDUZ) FROM %1ESTPROMA WHERE FILIAL = ?").arg(matriz.prefixo()), {filial})
                   .toInt()
            + 1;
    }
    // Codes at or above the limit are left out of the maximum, so a separate high range does not
    // push the proposal up. With a limit of 90000 and the codes 10, 11 and 95000, the proposal is
    // 12.
    for (const auto& l : instalacoes::ProdutoLimiteCodigo)
        if (l.fatModNf == fatModNf)
            return b.escalar(QStringLiteral("SELECT MAX(COD_REDUZ) FROM ESTPROMA WHERE FILIAL = ? AND COD_REDUZ < ?"),
                             {filial, l.abaixoDe})
                       .toInt()
                + 1;
    return b.escalar(QStringLiteral("SELECT MAX(COD_REDUZ) FROM ESTPROMA WHERE FILIAL = ?"), {filial}).toInt() + 1;
}

// Both comparisons must hold: "ab1" and "AB1" fold to the same text but are not exact equals, so
// they are not duplicates. The product's own code is left out, or a product being altered would
// collide with itself.
bool referenciaDuplicada(Banco& b, int filial, int codReduz, const QString& referencia)
{
    // Products without a reference do not count as duplicates of one another.
    if (referencia.isEmpty())
        return false;
    b.garanteTabela(QStringLiteral("Estproma"));
    // The folded comparison is the reference index's own, so the engine
    // seeks it; the plain one keeps the equality exact.
    const QString dobrada = expressaoOrdem(b, b.nomeSql(QStringLiteral("REFERENCIA")), TipoCampo::String, true, true);
    // SQLite would carry the exact value into the folded expression (the
    // column equals a constant) and so no longer match the index: the
    // exact comparison is made on an expression of the column there.
    const QString exata = dialeto::semIndice(b, QStringLiteral("REFERENCIA"));
    // The engine folds the typed text as it folded the index.
    return ConsultaValor(b,
                         QStringLiteral("SELECT 1 FROM ESTPROMA WHERE FILIAL = ? AND %1 = UPPER(?) AND %2 = ? AND "
                                        "COD_REDUZ <> ? LIMIT 1")
                             .arg(dobrada, exata),
                         {filial, referencia, referencia, codReduz})
        .isValid();
}

// Adds up the quantity of one product in the parts of the branch's "Osv" orders, leaving out
// orders in situation B or F. COALESCE keeps orders whose situation is null in the sum, since NOT
// IN on a null would drop them. With no matching part SUM gives null, which becomes zero at the
// end.
Moeda compromissoOrdensServico(Banco& b, int filial, int codReduz)
{
    b.garanteTabela(QStringLiteral("OrcaOfic"));
    b.garanteTabela(QStringLiteral("OrcaOfii"));
    const QVariant v = ConsultaValor(b,
        QStringLiteral("SELECT SUM(I.Quantidade) FROM OrcaOfii I JOIN OrcaOfic C ON C.Filial = I.Filial AND C.Tipo = I.Tipo "
                       "AND C.Codigo = I.NumOrca WHERE I.Filial = ? AND I.Cod_Reduz = ? AND I.Tipo = ? AND I.NumOrca < ? "
                       "AND I.TipoItem = ? AND COALESCE(C.Situacao, '') NOT IN ('B', 'F')"),
        {filial, codReduz, QStringLiteral("Osv"), 999999, QStringLiteral("Peca")});
    return v.isNull() ? Moeda() : Moeda::deDouble(v.toDouble());
}

// ---- the configuration ----------------------------------------------------------

namespace {

// The rules receive the base class, while what they ask for lives in ProdutoLogica. The cast is
// not checked at run time, so this configuration may only be given to a ProdutoLogica.
const ProdutoLogica& produto(const CadastroLogica& l) { return static_cast<const ProdutoLogica&>(l); }

// The rule holds just the tab's name and looks it up in abas() at each call, so the same rule
// follows the tabs as mudaAbas changes them.
RegraCadastro aba(const QString& nome)
{
    return [nome](const CadastroLogica& l) { return produto(l).abas().visiveis.contains(nome); };
}

// One row of the control table in configProduto. The last two members name entries of the
// configuration's rules, so a name used there must also be registered in c.regras. The texts are
// literals, which is why bare pointers are enough.
struct Entrada {
    const char* campo;
    const char* controle;
    const char* rotulo;
    const char* pagina;
    const char* habilitado = "";
    const char* visivel = "";
};

} // namespace

ConfigCadastro configProduto()
{
    // The installation number is read once and copied into the rules that need it, so they keep
    // the value from the time the configuration was built. propoeCodigo, on the other hand, reads
    // the context again at each proposal.
    const int fat = ctx().FatModNf;
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadProduto");
    c.nomeForm = QStringLiteral("FoCadProduto");
    c.titulo = QStringLiteral("Cadastro de Produtos");
    c.tabela = QStringLiteral("Estproma");
    c.campoFilial = QStringLiteral("Filial");
    c.campoCodigo = QStringLiteral("Cod_Reduz");
    c.estilo = EstiloInclusao::ChavePostada;
    c.mensagemExiste = QStringLiteral("Produto ja existe");
    c.campoFoco = QStringLiteral("NOME1");
    c.direitoIncluir = QStringLiteral("IncProdutos");
    c.direitoAlterar = QStringLiteral("EditarProduto");
    c.direitoExcluir = QStringLiteral("ExcluirProduto");
    // The installations in this list get no opening password from the configuration:
    // primeiraPintura asks for the same number 23 itself, and there a refusal leaves the screen
    // open for reading.
    if (!instalacoes::ProdutoSomenteLeituraSemSenha.contains(fat)) {
        c.senhaAbertura = 23;
        c.momentoSenha = MomentoSenha::NaPrimeiraPintura;
    }
    c.janelaAuditoria = QStringLiteral("FoCadProduto");
    // "A" gives a fixed access text, "I" and "E" describe the product, and other actions give an
    // empty text. The product's fields come from the current row, so the table must still stand on
    // that product when this is called.
    c.textoAuditoria = [](CadastroLogica& l, const QString& acao) {
        if (acao == QLatin1String("A"))
            return QStringLiteral("Acesso Cad Produto ");
        if (acao != QLatin1String("I") && acao != QLatin1String("E"))
            return QString();
        return textoAuditoriaProduto(acao, l.Tabela[QStringLiteral("Cod_Reduz")].AsString(), l.Tabela[QStringLiteral("NOME1")].AsString(),
                                     l.Tabela[QStringLiteral("CLAS_FISC")].AsString(), l.Tabela[QStringLiteral("Producao")].AsString());
    };
    c.enterProximoControle = true;
    c.guardaPosicao = true;
    c.consulta = true;
    c.tituloRelatorio = S("Relatório de produtos");
    c.colunasGuardadas = true;
    c.avisoTelaSeraFechada = true;
    c.ordens = ordensProduto();
    c.ordemInicial = ordemInicialProduto(fat);
    // The list opens with the keyboard in its search box.
    c.focoNaPesquisa = true;
    c.propoeCodigo = [] {
        return QString::number(propoeCodigoProduto(bancoEmpresa(), ctx().FilialAtual, ctx().FatModNf));
    };

    const std::pair<const char*, const char*> paginas[] = {
        {"TabSheet2", "Principal"},     {"TabSheet3", "Secundário"},  {"TabSheet4", "Estatísticos"},
        {"TabSheet5", "Lista de Preço"}, {"TabSheet6", "Região Fiscal"}, {"TabSheet7", "Tamanho"},
        {"TabSheet9", "Preços"},        {"TabSheet10", "Observações"}, {"TabSheet11", "Entradas"}};
    // Each page is registered under its control name, and the rule of the same name decides
    // whether it shows. These names must match those abasDaAcao uses, or the page would never be
    // found among the visible ones.
    for (const auto& [nome, titulo] : paginas) {
        c.paginas.push_back({S(titulo), QString::fromLatin1(nome)});
        c.regras[QString::fromLatin1(nome)] = aba(QString::fromLatin1(nome));
    }
    // List 1 needs two consents: no tab rule may disable it, and the user's lists must not be
    // blocked. The "listas" rule below asks for the second alone.
    c.regras[QStringLiteral("lista1")] = [](const CadastroLogica& l) {
        return !produto(l).abas().lista1Desabilitada && !produto(l).listasBloqueadas();
    };
    c.regras[QStringLiteral("listas")] = [](const CadastroLogica& l) { return !produto(l).listasBloqueadas(); };

    // The list's columns.
    const std::pair<const char*, const char*> colunas[] = {
        {"Filial", "Filial"},        {"Cod_Reduz", "Codigo"},   {"REFERENCIA", "Referência"}, {"NOME1", "Descrição"},
        {"RefFornec", "Ref. Fornec"}, {"MARCA", "Marca"},        {"QTD_EMB", "Qtd. Emb."},     {"CLAS_FISC", "NCM"},
        {"PER_IPI_S", "% Ipi"},      {"UNID_PAD", "Unid."}};
    // One counter runs through the three groups of columns: the first ten take positions 0 to 9,
    // the price lists 10 to 19, and the remaining eight 20 to 27. A column added in an early group
    // moves those after it.
    int pos = 0;
    for (const auto& [campo, titulo] : colunas)
        c.campos.push_back(colunaGrade(QString::fromLatin1(campo), pos++, S(titulo)));
    for (int n = 1; n <= 10; ++n)
        c.campos.push_back(colunaGrade(QStringLiteral("LISTA%1").arg(n), pos++, QStringLiteral("Lista %1").arg(n)));
    // "Classi" and "NomeNivel3" are not stored columns: the constructor adds them to the table as
    // calculated fields, and their names must agree with these.
    const std::pair<const char*, const char*> resto[] = {
        {"LOCALIZA", "Localiza"},        {"Classi", "Classificação"}, {"NOME2", "Descrição 2"},
        {"NomeNivel3", "Nivel 3"},       {"PRECO_ENTR", "Preço Entrada"}, {"QTD_FIS", "Saldo"},
        {"OBSERV1", "Observação 1"},     {"OBSERV2", "Observação 2"}};
    for (const auto& [campo, titulo] : resto)
        c.campos.push_back(colunaGrade(QString::fromLatin1(campo), pos++, S(titulo)));

    // The record's controls, page by page.
    const Entrada entradas[] = {
        {"Cod_Reduz", "DBEdit1", "Codigo", "Principal"},
        {"NOME1", "DBEdit2", "Nome", "Principal"},
        {"NOME2", "DBEdit3", "Nome 2", "Principal"},
        {"NOME3", "DBEdit4", "Nome 3", "Principal"},
        {"UNID_PAD", "DBEdit10", "Unidade", "Principal"},
        {"CONVERSAO", "DBEdit11", "Conversão", "Principal"},
        {"CLAS_FISC", "DbeNCM", "Class.Fiscal - NCM", "Principal"},
        {"Nivel1", "DBEdit12", "Nivel 1", "Principal"},
        {"Nivel2", "DBEdit13", "Nivel 2", "Principal"},
        {"Nivel3", "DBEdit14", "Nivel 3", "Principal"},
        {"Nivel4", "DBEdit15", "Nivel 4", "Principal"},
        {"Nivel5", "DBEdit16", "Nivel 5", "Principal"},
        {"MARCA", "DBEdit17", "Marca", "Principal"},
        {"RefFornec", "DBEdit111", "Ref.Fornec.", "Principal"},
        {"LOCALIZA", "DBEdit18", "Localização", "Principal"},
        {"LISTA1", "DBEdit80", "Lista 1", "Principal", "lista1"},
        {"PER_IPI_S", "DBEdit19", "Aliquota Ipi", "Principal"},
        {"GTIN_cEAN", "DBEdit20", "Codigo EAN", "Principal"},
        {"UNID_DIPI", "DBEdit21", "Unidade DIPI", "Secundário"},
        {"PESO", "DBEdit22", "Peso Liquido", "Secundário"},
        {"PESOBRUTO", "DBEdit23", "Peso Bruto", "Secundário"},
        {"Densidade", "DBEdit24", "Densidade", "Secundário"},
        {"Formula", "DBEdit25", "Formula", "Secundário"},
        {"CustoIntermediario", "DBEdit26", "Custo interm", "Secundário"},
        {"Comprimento", "DBEdit27", "Comprimento", "Secundário"},
        {"Largura", "DBEdit28", "Largura", "Secundário"},
        {"Altura", "DBEdit29", "Altura", "Secundário"},
        {"Validade", "DBEdit30", "Validade", "Secundário"},
        {"ULTIMOCUST", "DBEdit133", "Ultimo Custo", "Estatísticos"},
        {"LISTA6", "DBEdit65", "Mark up", "Estatísticos"},
        {"Pr_cus_zun", "DBEdit66", "Custo", "Estatísticos"},
        {"QTD_EMP1", "DBEdit67", "Empenho 1", "Estatísticos"},
        {"QTD_EMP2", "DBEdit68", "Empenho 2", "Estatísticos"},
        {"QTD_MIN", "DBEdit69", "Minima", "Estatísticos"},
        {"LISTA1", "DBEdit134", "Preço venda", "Estatísticos", "lista1"},
        {"LISTA7", "DBEdit5", "Mark Up 2", "Estatísticos", "", "par2"},
        {"LISTA2", "DBEdit54", "Preço Venda 2", "Estatísticos", "", "par2"},
        {"TIPO", "DBEdit31", "Grade Secund.", "Secundário", "", "gradeSecundaria"},
        {"PER_COMIS1", "DBEdit32", "Comissão", "Principal", "", "painelComissao"},
        {"SUBST_TRIB", "DbeSubstTrib", "Subst.Tribut.", "Principal"},
        {"TRANSF_ICM", "DbeTransfIcm", "Transf.Icms", "Principal"},
        {"LISTAPRECO", "DbeListaPreco", "Imprimir na Lista", "Principal"},
        {"Producao", "DbeProducao", "Produção", "Principal"},
        {"CONTRCOMOD", "DbeContrato", "Contrato", "Principal"},
        {"OBSERV1", "DbeObserv1", "Observacao 1", "Principal"},
        {"OBSERV2", "DbeObserv2", "Observacao 2", "Principal"},
        {"PER_IPI_E", "DbePerIpiE", "Ipi Entrada", "Secundário"},
        {"RED_IPI_E", "DbeRedIpiE", "Red. Ipi Entrada", "Secundário"},
        {"PER_ICM_E", "DbePerIcmE", "Icms Entrada", "Secundário"},
        {"RED_ICM_E", "DbeRedIcmE", "Red. Icms Entrada", "Secundário"},
        {"RED_IPI_S", "DbeRedIpiS", "Red. Ipi Saída", "Secundário"},
        {"PER_ICM_S", "DbePerIcmS", "Icms Saída", "Secundário"},
        {"RED_ICM_S", "DbeRedIcmS", "Red. Icms Saída", "Secundário"},
        {"Multiplicador", "DbeMultiplicador", "Multiplicador", "Secundário"},
        {"Classe", "DbeClasse", "Classe", "Secundário"},
        {"Cod_Onu", "DbeCodOnu", "Nº ONU", "Secundário"},
        {"ClasseDeRisco", "DbeClasseRisco", "Classe de Risco", "Secundário"},
        {"GrupoEmbalagem", "DbeGrupoEmbalagem", "Grupo Embalagem", "Secundário"},
        {"Lote", "DbeLote", "Lote", "Secundário"},
        {"DataLote", "DbeDataLote", "Data Lote", "Secundário"},
        {"Origem", "DbeOrigem", "Origem", "Secundário"},
        {"Margem", "DbeMargem", "Margem", "Secundário"},
        {"Din", "DbeDin", "Din", "Secundário"},
        {"TempoOperacao", "DbeTempoOperacao", "Tempo Operação", "Secundário"},
        {"RegistroMS", "DbeRegistroMS", "Registo MS", "Secundário"},
        {"CodigoDCB", "DbeCodigoDCB", "Codigo DCB", "Secundário"},
        {"Unid_Consumo", "DbeUnidConsumo", "Unid.Consumo", "Secundário"},
        {"Qtd_Conv", "DbeQtdConv", "Qtd.Conversão", "Secundário"},
        {"PercPis", "DbePercPis", "% Pis", "Secundário"},
        {"PercCofins", "DbePercCofins", "% Cofins", "Secundário"},
        {"Cod_Ult_Fo", "DbeUltFornecedor", "Fornecedor", "Estatísticos"},
        {"DATA_ORDC", "DbeDataOrdc", "Ord.Compra", "Estatísticos"},
        {"DATA_ENTR", "DbeDataEntr", "Entrada", "Estatísticos"},
        {"PRECO_ENTR", "DbePrecoEntr", "Preço entrada", "Estatísticos"},
        {"QTD_ENTR", "DbeQtdEntr", "Quantidade", "Estatísticos"},
        {"Cod_Ult_Cl", "DbeUltCliente", "Cliente", "Estatísticos"},
        {"DATA_PED", "DbeDataPed", "Pedido", "Estatísticos"},
        {"DATA_VEND", "DbeDataVend", "Saida", "Estatísticos"},
        {"PRECO_VEND", "DbePrecoVend", "Preço", "Estatísticos"},
        {"QTD_VEND", "DbeQtdVend", "Quantidade", "Estatísticos"},
        {"QTD_EMB", "DbeQtdEmb", "Embalagem", "Estatísticos"},
        {"QTD_ENC", "DbeQtdEnc", "Encomenda", "Estatísticos"},
        {"QTD_PED", "DbeQtdPed", "Pedido", "Estatísticos"},
        {"QTD_PTOENC", "DbeQtdPtoEnc", "Pto Encomenta", "Estatísticos"},
        {"COMPRADOR", "DbeComprador", "Comprador", "Estatísticos"},
        {"CustoIntermediario", "DbeCustoInterm", "Custo interm", "Estatísticos"},
        // The cost and sale panel of the price-list tab.
        {"LISTA1", "DBEdit130", "Custo", "Lista de Preço", "listas", "painelCustoVenda"},
        {"DATA_L1", "DBEdit131", "Atualização", "Lista de Preço", "", "painelCustoVenda"},
        {"LISTA2", "DBEdit132", "Venda", "Lista de Preço", "listas", "painelCustoVenda"},
        {"DATA_L2", "DBEdit135", "Atualização", "Lista de Preço", "", "painelCustoVenda"},
        {"PER_COMIS2", "DBEdit136", "Com.Rep.", "Lista de Preço", "", "painelCustoVenda"},
        {"PER_COMIS1", "DBEdit139", "Com.Int.", "Lista de Preço", "", "painelCustoVenda"},
        {"Proporcao", "DBEdit140", "Proporção", "Lista de Preço", "", "painelCustoVenda"},
        {"CT", "DBEdit137", "Pr.KG", "Lista de Preço", "", "painelCustoVenda"},
        {"Densidade", "DBEdit138", "Fator preço", "Lista de Preço", "", "painelCustoVenda"},
    };
    const std::pair<const char*, const QList<int>*> visiveis[] = {
        {"par2", &instalacoes::SegundoParMarkup},
        {"gradeSecundaria", &instalacoes::ProdutoGradeSecundaria},
        {"painelComissao", &instalacoes::ProdutoPainelComissao},
        {"painelCustoVenda", &instalacoes::PainelCustoVenda},
        {"unidadeDipi", &instalacoes::ProdutoListaUnidadeDipi},
    };
    // Each of these rules keeps the address of an installation list and the installation number,
    // and looks one up in the other when asked. The lists have to outlive the configuration, which
    // holds for these namespace-level ones.
    for (const auto& [nome, lista] : visiveis)
        c.regras[QString::fromLatin1(nome)] = [fat, lista](const CadastroLogica&) { return lista->contains(fat); };
    c.regras[QStringLiteral("ferramenta")] = [](const CadastroLogica& l) { return produto(l).ferramentaVisivel(); };
    // A choice box over `tabela` (empty: the window fills it).
    auto caixaLista = [](const QString& campo, const QString& controle, const QString& pagina, const QString& tabela,
                         const QString& chave, const QString& descricao) {
        CampoCadastro cc;
        cc.campo = campo;
        cc.controle = controle;
        cc.pagina = pagina;
        cc.tipo = TipoControle::ComboLookup;
        cc.tabelaLookup = tabela;
        cc.chaveLookup = chave;
        cc.descricaoLookup = descricao;
        return cc;
    };
    for (const Entrada& e : entradas) {
        CampoCadastro cc;
        cc.campo = QString::fromLatin1(e.campo);
        cc.controle = QString::fromLatin1(e.controle);
        cc.rotulo = S(e.rotulo);
        cc.pagina = S(e.pagina);
        cc.habilitado = QString::fromLatin1(e.habilitado);
        cc.visivel = QString::fromLatin1(e.visivel);
        // The search does not stop at the first match, so when several entries fit the same
        // installation and control the last one gives the label.
        for (const auto& r : instalacoes::RotulosProduto)
            if (r.fatModNf.contains(fat) && cc.controle == QLatin1String(r.controle))
                cc.rotulo = S(r.rotulo);
        // The code is the record's key together with the branch, so it is shown here but not typed
        // over.
        if (cc.campo == QLatin1String("Cod_Reduz"))
            cc.somenteLeitura = true;
        if (cc.campo == QLatin1String("NOME1") && instalacoes::ProdutoNome35.contains(fat))
            cc.tamanho = 35;
        c.campos.push_back(cc);
        // Each level has its choice box beside the code.
        if (cc.campo.startsWith(QLatin1String("Nivel"))) {
            // The digit after "Nivel" builds the names of what belongs to the level: "Nivel3"
            // gives the box DBLookupComboBox3, the table Estniv3 and the description Descric3. The
            // box edits the same field as the code beside it.
            const QString n = cc.campo.mid(5);
            c.campos.push_back(caixaLista(cc.campo, QStringLiteral("DBLookupComboBox") + n, cc.pagina,
                                          QStringLiteral("Estniv") + n, cc.campo, QStringLiteral("Descric") + n));
            c.campos.back().mesmaLinha = true;
            c.campos.back().recarregaAoAbrir = true;
        }
    }
    // The physical balance of the month, filled by Alterar and Consultar.
    const std::pair<const char*, const char*> saldos[] = {
        {"EdSaldoFisico1", "Principal"}, {"EdSaldoFisico2", "Secundário"}, {"EdSaldoFisico3", "Estatísticos"}};
    // These three controls have no field behind them: mostraSaldo writes the balance into them by
    // control name, one copy for each page.
    for (const auto& [controle, pagina] : saldos) {
        CampoCadastro cc;
        cc.controle = QString::fromLatin1(controle);
        cc.rotulo = S("Saldo Físico");
        cc.pagina = S(pagina);
        cc.buffer = true;
        cc.somenteLeitura = true;
        if (cc.pagina == QLatin1String("Principal"))
            cc.visivel = QStringLiteral("painelComissao");
        c.campos.push_back(cc);
    }
    // Six suppliers; their boxes share one list the window reads once.
    for (int n = 1; n <= 6; ++n) {
        // The numbering continues after the five level boxes, so supplier 1 is DBLookupComboBox6
        // and supplier 6 is DBLookupComboBox11. No lookup table is named because the list comes
        // from listaFornecedores.
        c.campos.push_back(caixaLista(QStringLiteral("Cod_For%1").arg(n), QStringLiteral("DBLookupComboBox%1").arg(5 + n),
                                      S("Secundário"), QString(), QString(), QString()));
        c.campos.back().rotulo = QStringLiteral("Fornecedor %1").arg(n);
        c.campos.back().larguraLista = 360;
    }
    c.campos.push_back(caixaLista(QStringLiteral("Cod_Ferramenta"), QStringLiteral("DBLookupComboBox13"), S("Secundário"),
                                  QStringLiteral("Ferramentas"), QStringLiteral("Cod_Ferramenta"), QStringLiteral("Descricao")));
    c.campos.back().rotulo = QStringLiteral("Ferramenta");
    c.campos.back().visivel = QStringLiteral("ferramenta");
    c.campos.push_back(caixaLista(QStringLiteral("Codigo_Markup"), QStringLiteral("DBLookupComboBoxMarkup"), S("Estatísticos"),
                                  QStringLiteral("Markup"), QStringLiteral("Codigo_Markup"), QStringLiteral("Descricao")));
    c.campos.back().rotulo = QStringLiteral("Markup");
    // The reference is typed apart from the record and written by the save.
    CampoCadastro ref;
    ref.campo = QStringLiteral("REFERENCIA");
    ref.controle = QStringLiteral("edReferencia");
    ref.rotulo = QStringLiteral("Referencia");
    ref.pagina = QStringLiteral("Principal");
    ref.buffer = true;
    ref.habilitado = QStringLiteral("referencia");
    c.regras[QStringLiteral("referencia")] = [fat](const CadastroLogica&) {
        return !instalacoes::ProdutoSemReferencia.contains(fat);
    };
    c.campos.push_back(ref);

    auto fixo = [&](const char* campo, const char* controle, const char* rotulo, const char* pagina,
                    std::vector<OpcaoFixa> opcoes) {
        CampoCadastro cc;
        cc.campo = QString::fromLatin1(campo);
        cc.controle = QString::fromLatin1(controle);
        cc.rotulo = S(rotulo);
        cc.pagina = S(pagina);
        cc.tipo = TipoControle::ComboFixo;
        cc.opcoes = std::move(opcoes);
        c.campos.push_back(cc);
    };
    fixo("SITUACAO", "DBComboBox1", "Situação", "Principal",
         {{QStringLiteral("Ativo"), QStringLiteral("1")}, {QStringLiteral("Inativo"), QStringLiteral("0")}});
    fixo("SIT_TRIBUT", "DBComboBox2", "Sit.Trib(Origem)", "Principal",
         {{QStringLiteral("0 - Nacional"), QStringLiteral("0")},
          {S("1 - Estrangeira Importação direta"), QStringLiteral("1")},
          {QStringLiteral("2 - Estrangeira Adquirida no mercado interno"), QStringLiteral("2")}});
    std::vector<OpcaoFixa> tiposItem;
    const std::pair<const char*, const char*> tipos[] = {
        {"00", "Mercadoria para Revenda;"}, {"01", "Matéria-Prima;"},       {"02", "Embalagem;"},
        {"03", "Produto em Processo;"},     {"04", "Produto Acabado;"},     {"05", "Subproduto;"},
        {"06", "Produto Intermediário;"},   {"07", "Material de Uso e Consumo;"}, {"08", "Ativo Imobilizado;"},
        {"09", "Serviços;"},                {"10", "Outros insumos;"},      {"99", "Outras;"}};
    // The clerk sees code and description together, such as "01 Matéria-Prima;", while the field
    // receives just "01".
    for (const auto& [v, t] : tipos)
        tiposItem.push_back({QString::fromLatin1(v) + QLatin1Char(' ') + S(t), QString::fromLatin1(v)});
    fixo("TipoItemSped", "DBComboBox3", "Tipo Produto", "Principal", std::move(tiposItem));
    fixo("TipoComplementoNfe", "DBComboBox4", "Complemento NF-e", "Secundário",
         {{QStringLiteral("0 - Sem Complemento"), 0}, {S("1 - Veículos"), 1}, {QStringLiteral("2 - Medicamentos"), 2}});
    {
        std::vector<OpcaoFixa> unidades;
        // The stored code is cut from the shown text: its first three characters without blanks.
        // "KGM    - Quilograma" stores "KGM" and "EA        - Unidade" stores "EA", so the code
        // must stay at the very start of each text.
        for (const QString& u : ProdutoLogica::unidadesDipi())
            unidades.push_back({u, u.left(3).trimmed()});
        fixo("UNID_DIPI", "ComboBox2", "EANCOM", "Secundário", std::move(unidades));
        // fixo has just appended its control, so back() is the EANCOM box. Another control pushed
        // between the two lines would receive the rule instead.
        c.campos.back().visivel = QStringLiteral("unidadeDipi");
    }
    fixo("TipoValidade", "DBComboBox5", "Tipo Validade", "Secundário",
         {{QStringLiteral("Dias"), QStringLiteral("D")}, {S("Meses"), QStringLiteral("M")}, {QStringLiteral("Anos"), QStringLiteral("A")}});

    // Each pass adds three controls that share a line: price, date and commission. The field's
    // digits matter later, as saiCampo reads the list number from "LISTA10" and the like, and it
    // also tests for the name "EdLista1".
    for (int n = 1; n <= 10; ++n) {
        CampoCadastro l;
        l.campo = QStringLiteral("LISTA%1").arg(n);
        l.controle = QStringLiteral("EdLista%1").arg(n);
        l.rotulo = QStringLiteral("Lista %1").arg(n);
        l.pagina = S("Lista de Preço");
        l.habilitado = QStringLiteral("listas");
        c.campos.push_back(l);
        CampoCadastro d;
        d.campo = QStringLiteral("DATA_L%1").arg(n);
        d.controle = QStringLiteral("EdDataL%1").arg(n);
        d.tipo = TipoControle::Data;
        d.mesmaLinha = true;
        d.pagina = l.pagina;
        c.campos.push_back(d);
        CampoCadastro p;
        p.campo = QStringLiteral("PER_COMIS%1").arg(n);
        p.controle = QStringLiteral("EdComis%1").arg(n);
        p.mesmaLinha = true;
        p.pagina = l.pagina;
        c.campos.push_back(p);
    }
    return c;
}

// ---- the screen's logic ---------------------------------------------------------

ProdutoLogica::ProdutoLogica(Banco* banco)
    : CadastroLogica((registraTabelasCadastroProduto(), configProduto()), banco), qrProd(&Tabela.banco())
{
    // The purchase-price tab exists for these installations only, and the pointer stays null for
    // the others, so its users must test it first. It works on the same table and the same pending
    // client prices as the rest of the screen.
    if (instalacoes::AbaPrecosCompra.contains(ctx().FatModNf))
        abaPrecos_ = std::make_unique<AbaPrecosCompra>(Tabela, precosCliente_, ctx().FatModNf);
    // 18 characters hold the five levels at full width: 2 + 3 + 4 + 3 + 6.
    Tabela.AdicionaCalculado(QStringLiteral("Classi"), TipoCampo::String, 18);
    Tabela.AdicionaCalculado(QStringLiteral("SaldoFisico"), TipoCampo::Float);
    Tabela.AdicionaCalculado(QStringLiteral("NomeNivel3"), TipoCampo::String, kLarguraDescricaoNivel);
    // Fills the three calculated fields from the row at hand. The classification is the five
    // levels joined in order, and the balance is the stock less the quantity committed: 10 in
    // stock with 3 committed shows 7. The subtraction is made in Moeda and turned into a double
    // only for the field.
    Tabela.OnCalcFields = [this](DataSet& ds) {
        QString classi;
        for (int n = 1; n <= 5; ++n)
            classi += ds[QStringLiteral("Nivel%1").arg(n)].AsString();
        ds[QStringLiteral("Classi")].SetAsString(classi);
        ds[QStringLiteral("SaldoFisico")].SetAsFloat(
            (leMoeda(ds[QStringLiteral("QTD_FIS")]) - leMoeda(ds[QStringLiteral("QTD_EMP1")])).paraDouble());
        ds[QStringLiteral("NomeNivel3")].SetAsString(nomeNivel3(ds[QStringLiteral("Nivel3")].AsString()));
    };
    // Being on the table's event, these values also reach an insertion that does not pass through
    // novoRegistro.
    Tabela.AfterInsert = [](DataSet& ds) {
        ds[QStringLiteral("TipoComplementoNfe")].SetAsInteger(0);
        ds[QStringLiteral("DataCadastro")].SetAsDate(QDate::currentDate());
    };
    ligaLogDescricao();
    // The client prices written while editing go with the product's post.
    Tabela.BeforePost = [this](DataSet& ds) {
        // Pending client prices are written under the product's branch and code just before its
        // own post. The state is still dsEdit at this point; in an insertion it is dsInsert, so
        // nothing is written from here.
        if (!precosCliente_.vazio() && ds.State() == dsEdit)
            precosCliente_.grava(Tabela.banco(), int(ds[QStringLiteral("Filial")].AsInteger()),
                                 int(ds[QStringLiteral("Cod_Reduz")].AsInteger()));
    };
}

// Defined here because destroying the unique_ptr needs AbaPrecosCompra as a complete type, which
// it is in this source.
ProdutoLogica::~ProdutoLogica() = default;

// Gathers what the tab rules depend on into one plain value, so that abasDaAcao reads neither the
// session nor the permissions itself. It is built again at each change, and so picks up the
// current state of listasLiberadas_.
SituacaoAbas ProdutoLogica::situacaoAbas() const
{
    SituacaoAbas s;
    s.fatModNf = ctx().FatModNf;
    s.loja = ctx().LojaAtual;
    s.nivelUsuario = ctx().NivelUsuario;
    s.acessoAltPreco = TemPermissaoAtual(QStringLiteral("AcessoAltPrecoCadProd"), false);
    s.bloqueiaEstatisticos = TemPermissaoAtual(QStringLiteral("Bloqueia(o)AbaEsttistcProd"), false);
    s.listasLiberadas = listasLiberadas_;
    return s;
}

// The new tabs are stored before the window is told, because the rules the window then evaluates
// read them through abas(). Without a callback the state still changes.
void ProdutoLogica::mudaAbas(AcaoProduto acao)
{
    abas_ = abasDaAcao(situacaoAbas(), acao);
    if (aoMudarAbas)
        aoMudarAbas();
}

void ProdutoLogica::leNiveis3()
{
    // The level-3 choice list of the branch names the grid's "Nivel 3":
    // one read per opening, none per row.
    niveis3_.clear();
    Banco& b = Tabela.banco();
    b.garanteTabela(QStringLiteral("Estniv3"));
    QSqlQuery q = b.executa(QStringLiteral("SELECT Nivel3, Descric3 FROM Estniv3 WHERE Filial = ? ORDER BY Descric3"),
                            {ctx().FilialAtual});
    while (q.next())
        niveis3_.insert(q.value(0).toString(), q.value(1).toString());
}

void ProdutoLogica::leNomesListas()
{
    nomesListas_.clear();
    // The default names go in first, so a list without a row in the table still has one. Rows
    // numbered outside 1 to 9, or with a text that is no number, are passed over; list 10
    // therefore keeps "Lista 10".
    for (int n = 1; n <= 10; ++n)
        nomesListas_ << QStringLiteral("Lista %1").arg(n);
    Banco& b = Tabela.banco();
    b.garanteTabela(QStringLiteral("NomLista"));
    QSqlQuery q = b.executa(QStringLiteral("SELECT Lista, Descricao FROM NomLista WHERE Filial = ?"), {ctx().FilialAtual});
    while (q.next()) {
        const int n = q.value(0).toString().trimmed().toInt();
        if (n >= 1 && n <= 9)
            nomesListas_[n - 1] = q.value(1).toString();
    }
}

bool ProdutoLogica::FormShow()
{
    const QString filial = QString::number(ctx().FilialAtual);
    Banco& b = Tabela.banco();
    // What an earlier showing left behind is dropped: the read-only state, the granted password
    // 142 and the values remembered for the next inclusion. A password grant thus lasts for one
    // opening.
    somenteLeitura_ = false;
    senha142_ = false;
    lembrados_ = {};
    bool pronto = executaComAviso([&] {
        copiaNcm_ = LeParametroBooleano(b, filial, QStringLiteral("CopiaClassFiscCadNovoProduto"));
        permiteMesmaRef_ = LeParametroBooleano(b, filial, QStringLiteral("PermiteCadProdMesmaRef"));
        // Deleting is offered either by the branch's parameter or, for some installations, by the
        // company's name. The second part is looked at only when the parameter is off.
        excluirVisivel_ = LeParametroBooleano(b, filial, QStringLiteral("PermiteExcluirProdutos"))
            || (instalacoes::ProdutoExcluirListasDePreco.contains(ctx().FatModNf)
                && instalacoes::empresaListasDePreco(ctx().NomeEmpresa));
        if (abaPrecos_)
            abaPrecos_->margens(); // the single row of margins exists from now on
        leNiveis3();
        leNomesListas();
    });
    listasBloqueadas_ = TemPermissaoAtual(QStringLiteral("Bloqueia(o)AltListaPrCadProd"), false);
    // If a parameter or one of the lists could not be read, the opening stops here, before the
    // filter and the cursor are touched.
    if (!pronto)
        return false;
    filtro = FiltroProdutos();
    // The branch as the cursor's range, besides the filter: every order
    // leads with it, so each page seeks the rest of the order in the
    // branch instead of comparing the whole row, which the engine may
    // answer by sorting the branch.
    if (!Tabela.Active())
        executaComAviso([&] { Tabela.SetRange({ctx().FilialAtual}, {ctx().FilialAtual}); });
    return CadastroLogica::FormShow();
}

// Most of the work is the base class's, except for the installations that may look without a
// password. There 23 is asked directly, and a refusal sets somenteLeitura_, which incluirPermitido
// checks, instead of closing the screen; the answer is true either way.
bool ProdutoLogica::primeiraPintura()
{
    if (!instalacoes::ProdutoSomenteLeituraSemSenha.contains(ctx().FatModNf))
        return FormPaint();
    if (!senha(23))
        somenteLeitura_ = true;
    return true;
}

// Including needs everything altering needs, and more: the screen must not be read-only, and where
// the product file is shared only store 0 may add to it. With ProdutoUnico set, store 3 is refused
// while store 0 passes.
bool ProdutoLogica::incluirPermitido() const
{
    const Contexto& c = ctx();
    if (somenteLeitura_ || !alterarPermitido())
        return false;
    return !(c.ProdutoUnico && c.LojaAtual != 0);
}

// The two installation lists work in opposite directions. The first keeps companies other than the
// head office from altering; the second restricts the head office itself to users of level ADM or
// SUP. An installation in neither list alters freely.
bool ProdutoLogica::alterarPermitido() const
{
    const Contexto& c = ctx();
    if (!c.EmpresaMatriz && instalacoes::ProdutoSoMatrizAltera.contains(c.FatModNf))
        return false;
    if (c.EmpresaMatriz && instalacoes::ProdutoMatrizSoAdmAltera.contains(c.FatModNf)
        && c.NivelUsuario != QLatin1String("ADM") && c.NivelUsuario != QLatin1String("SUP"))
        return false;
    return true;
}

// The screen's own filter goes after whatever condition is already there. Its values are appended
// to the same list, so text and values keep the same order, and AND is added only when both sides
// have text.
void ProdutoLogica::filtroExtra(QString& condicao, QVariantList& valores)
{
    QString extra;
    condicaoFiltroProdutos(Tabela.banco(), filtro, extra, valores);
    if (!extra.isEmpty())
        condicao += (condicao.isEmpty() ? QString() : QStringLiteral(" AND ")) + extra;
}

// In the installations listed, filtering asks for password 171; a refusal returns before the
// filter is applied, so the list stays as it was.
bool ProdutoLogica::BotaoFiltrarClick()
{
    if (instalacoes::ProdutoFiltroComSenha.contains(ctx().FatModNf) && !senha(171))
        return false;
    reaplicaFiltro();
    return true;
}

void ProdutoLogica::BotaoSemFiltrosClick()
{
    filtro = FiltroProdutos::semFiltro();
    reaplicaFiltro();
}

void ProdutoLogica::semFiltroLocaliza()
{
    // Already without filter: the list stands as "Sem Filtro" would leave it.
    const FiltroProdutos sem = FiltroProdutos::semFiltro();
    // The test goes through the same fields condicaoFiltroProdutos turns into conditions. A field
    // added to the filter must be added here too, or the early return would leave it in force.
    if (Tabela.Active() && filtro.situacao == sem.situacao && filtro.referencia.isEmpty() && filtro.refFornec.isEmpty()
        && filtro.nome2.isEmpty() && filtro.nome3.isEmpty() && filtro.ncm.isEmpty() && filtro.unidade.isEmpty()
        && filtro.marca.isEmpty())
        return;
    // Applying the filter anew can move the cursor, so the product's code is taken first and
    // sought again afterwards. Without a row there is no code and nothing to seek.
    const bool temLinha = Tabela.Active() && !Tabela.IsEmpty();
    const QVariant codigo = temLinha ? Tabela[QStringLiteral("Cod_Reduz")].Value() : QVariant();
    BotaoSemFiltrosClick();
    if (codigo.isValid())
        executaComAviso([&] { Tabela.Locate(QStringLiteral("Filial;Cod_Reduz"), {ctx().FilialAtual, codigo}); });
}

std::optional<int> ProdutoLogica::pesquisaAvancada(const QString& texto)
{
    if (texto.isEmpty())
        return std::nullopt;
    const std::optional<int> codigo = PesquisaAvancadaProdutos(texto, nullptr, true);
    if (!codigo)
        return std::nullopt;
    // The search reads its text according to the order in use, so the list goes to order 0, the
    // code, before the number found is sought. An empty text or a search without a choice returns
    // earlier and leaves the order alone.
    mudaOrdem(0);
    pesquisa(QString::number(*codigo));
    return codigo;
}

void ProdutoLogica::novoRegistro()
{
    const int fat = ctx().FatModNf;
    Tabela[QStringLiteral("GRADE")].SetAsString(QStringLiteral("0"));
    Tabela[QStringLiteral("CONVERSAO")].SetAsFloat(1);
    Tabela[QStringLiteral("SITUACAO")].SetAsString(QStringLiteral("1"));
    Tabela[QStringLiteral("SIT_TRIBUT")].SetAsString(QStringLiteral("0"));
    // The fifth level is written at its full width of six characters, as cortaClassificacao cuts
    // it.
    Tabela[QStringLiteral("Nivel5")].SetAsString(QStringLiteral("000001"));
    Tabela[QStringLiteral("TRANSF_ICM")].SetAsFloat(100);
    Tabela[QStringLiteral("ProdutoControlado")].SetAsBoolean(false);
    Tabela[QStringLiteral("TipoComplementoNfe")].SetAsInteger(0);
    Tabela[QStringLiteral("DataCadastro")].SetAsDate(QDate::currentDate());
    if (instalacoes::ProdutoUnidadePc.contains(fat))
        Tabela[QStringLiteral("UNID_PAD")].SetAsString(QStringLiteral("PC"));
}

bool ProdutoLogica::BotaoIncluirClick()
{
    if (!incluirPermitido())
        return false;
    semFiltroLocaliza();
    // Client prices left over from an alteration that was not saved must not be carried into the
    // next record.
    precosCliente_.descarta();
    const int fat = ctx().FatModNf;
    if (!CadastroLogica::BotaoIncluirClick())
        return false;
    if (!instalacoes::ProdutoSemValoresAnteriores.contains(fat)) {
        // Unless the installation opts out, the new product starts with the values remembered in
        // lembrados_, and the fiscal classification follows only when the branch's parameter asks
        // for it. value() returns a default for a missing position, so the first inclusion after
        // an opening, with nothing remembered yet, does not read past the end.
        for (int n = 1; n <= 5; ++n)
            Tabela[QStringLiteral("Nivel%1").arg(n)].SetValue(lembrados_.niveis.value(n - 1));
        Tabela[QStringLiteral("MARCA")].SetValue(lembrados_.marca.value(0));
        Tabela[QStringLiteral("NOME1")].SetValue(lembrados_.nome1.value(0));
        if (copiaNcm_)
            Tabela[QStringLiteral("CLAS_FISC")].SetValue(lembrados_.clasFisc.value(0));
    }
    // The reference is kept apart from the record, so a new record does not empty it; without this
    // line the box would still show the previous product's.
    defineValor(QStringLiteral("edReferencia"), QString());
    // Taken after the new record has received its starting values, so that leaving a price box
    // untouched is not mistaken for a change.
    lembraListas();
    mudaAbas(AcaoProduto::Incluir);
    return true;
}

void ProdutoLogica::mostraSaldo(bool todosDepositos)
{
    const QString anoMes = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    const int codigo = int(Tabela[QStringLiteral("Cod_Reduz")].AsInteger());
    // The calculation gets cursors of its own on the same database, so it cannot move the screen's
    // table off the product being shown.
    Table sldpr(QStringLiteral("Sldpr"), &Tabela.banco());
    Table notai(QStringLiteral("Notai"), &Tabela.banco());
    Table produtos(QStringLiteral("Estproma"), &Tabela.banco());
    executaComAviso([&] {
        sldpr.Open();
        AtualizaSaldoEstoque(anoMes, codigo, QString(), 1, sldpr, notai, produtos, false);
        // The balance is read through the cursor AtualizaSaldoEstoque has just worked on, so the
        // two calls must stay in this order. Deposit 0 stands for all of them; otherwise deposit 1
        // is read.
        const Moeda saldo = SaldoEstoque(sldpr, anoMes, codigo, QString(), todosDepositos ? 0 : 1);
        saldoFisico = Format(QStringLiteral("%14.6n"), {saldo.paraDouble()});
    });
    // The names are the three buffer controls of configProduto. The values are set before the
    // callback, so that the window finds them when it reloads its boxes.
    for (const char* caixa : {"EdSaldoFisico1", "EdSaldoFisico2", "EdSaldoFisico3"})
        defineValor(QString::fromLatin1(caixa), saldoFisico);
    if (aoCarregarCampos)
        aoCarregarCampos();
}

bool ProdutoLogica::BotaoAlterarClick()
{
    const int fat = ctx().FatModNf;
    if (!alterarPermitido())
        return false;
    // The filter is removed before anything is read from the row, and the product is sought again,
    // so the values remembered below belong to the record about to be opened.
    semFiltroLocaliza();
    precosCliente_.descarta();
    if (instalacoes::ProdutoAlterarComSenha.contains(fat) && !senha142_) {
        // A refusal stops the alteration; a grant holds while the screen is open.
        if (!senha(142))
            return false;
        senha142_ = true;
    }
    // Levels and production flag are taken before the base class opens the record for editing,
    // while they still hold what is stored.
    nivel1Antes_ = Tabela[QStringLiteral("Nivel1")].AsString();
    nivel2Antes_ = Tabela[QStringLiteral("Nivel2")].AsString();
    // A release of the price lists belongs to one alteration and does not pass to the next.
    listasLiberadas_ = false;
    producaoAntes_ = Tabela[QStringLiteral("Producao")].AsString();
    if (!CadastroLogica::BotaoAlterarClick())
        return false;
    lembraListas();
    executaComAviso([&] {
        // The committed quantity is worked out again from the service orders and written into the
        // open record, so the screen shows the current figure and saving stores it.
        gravaMoeda(Tabela[QStringLiteral("QTD_EMP1")],
                   compromissoOrdensServico(Tabela.banco(), ctx().FilialAtual, int(Tabela[QStringLiteral("Cod_Reduz")].AsInteger())));
        if (Tabela[QStringLiteral("ProdutoControlado")].IsNull())
            Tabela[QStringLiteral("ProdutoControlado")].SetAsBoolean(false);
    });
    mudaAbas(AcaoProduto::Alterar);
    mostraSaldo(instalacoes::ProdutoSaldoTodosDepositos.contains(fat));
    // This has to come after the record is open, because aplicaRegraPreco does nothing outside
    // editing and inserting. The rule then starts from the prices just loaded.
    if (instalacoes::MargemSobreCustoIntermediario.contains(fat))
        aplicaRegraPreco(&RegraPrecoVenda);
    return true;
}

bool ProdutoLogica::consulta()
{
    // The same three values are kept as for an alteration, but the list may be closed or empty
    // here; they then become empty texts instead of being read from a row that is not there.
    producaoAntes_ = Tabela.Active() && !Tabela.IsEmpty() ? Tabela[QStringLiteral("Producao")].AsString() : QString();
    nivel1Antes_ = Tabela.Active() && !Tabela.IsEmpty() ? Tabela[QStringLiteral("Nivel1")].AsString() : QString();
    nivel2Antes_ = Tabela.Active() && !Tabela.IsEmpty() ? Tabela[QStringLiteral("Nivel2")].AsString() : QString();
    semFiltroLocaliza();
    if (!BotaoConsultarClick())
        return false;
    mudaAbas(AcaoProduto::Consultar);
    // Consulting shows the balance of deposit 1, whatever the installation; the choice of all
    // deposits is made for alterations only.
    mostraSaldo(false);
    return true;
}

bool ProdutoLogica::validaGravacao() { return true; }

// BotaoGravarClick, BotaoCancelarClick and BotaoExcluirClick: gravacao_produto.cpp.

bool ProdutoLogica::edReferenciaExit(bool paraCancelar)
{
    const int fat = ctx().FatModNf;
    // The check is skipped when the clerk leaves the box to cancel, since an unwanted duplicate
    // must not hold up giving up the record. It is also skipped where the branch's parameter or
    // the installation allows equal references.
    if (paraCancelar || permiteMesmaRef_ || instalacoes::ProdutoReferenciaLivre.contains(fat))
        return true;
    bool duplicada = false;
    executaComAviso([&] {
        duplicada = referenciaDuplicada(Tabela.banco(), ctx().FilialAtual, int(Tabela[QStringLiteral("Cod_Reduz")].AsInteger()),
                                        valor(QStringLiteral("edReferencia")).toString());
    });
    // Some installations accept the duplicate without a word; in the others the error is shown and
    // false tells the caller that the box was not left in order.
    if (!duplicada || instalacoes::ProdutoReferenciaSemAviso.contains(fat))
        return true;
    dialogos().erro(QStringLiteral("Referencia ja cadastrada"));
    return false;
}

// ---- prices ---------------------------------------------------------------------

void ProdutoLogica::aplicaRegraPreco(ListasAlteradas (*regra)(PrecosProduto&, int))
{
    if (Tabela.State() != dsEdit && Tabela.State() != dsInsert)
        return;
    const int fat = ctx().FatModNf;
    executaComAviso([&] {
        // The rule works on a copy of the record's prices and answers which lists it changed.
        // Those lists are what goes back to the record and into the pending client prices.
        PrecosProduto p = PrecosProduto::doRegistro(Tabela);
        const ListasAlteradas feitas = regra(p, fat);
        p.gravaListas(Tabela, feitas);
        precosCliente_.registra(p, feitas, fat);
        // The calculated prices become the known ones, so leaving one of their boxes later without
        // typing does not register them again as typed.
        lembraListas();
    });
}

// Derives the other price lists from the branch's percentages, with the same sequence as
// aplicaRegraPreco: copy the prices, calculate, write back the changed lists, note the client
// prices and renew the snapshot. Nothing happens unless the record is being edited or inserted.
void ProdutoLogica::DBEdit35Exit()
{
    if (Tabela.State() != dsEdit && Tabela.State() != dsInsert)
        return;
    const int fat = ctx().FatModNf;
    executaComAviso([&] {
        // Seven places let the list number be the index; places 0 and 1 are not filled and stay
        // zero. If the branch has no row, the other percentages stay zero too.
        std::array<Moeda, 7> percentual{};
        Banco& b = Tabela.banco();
        b.garanteTabela(QStringLiteral("Filial"));
        QSqlQuery q = b.executa(QStringLiteral("SELECT PERCENT_L2, PERCENT_L3, PERCENT_L4, PERCENT_L5, PERCENT_L6 FROM Filial "
                                               "WHERE Filial = ?"),
                                {ctx().FilialAtual});
        // The columns start with list 2, hence n - 2: list 2 reads column 0 and list 6 reads
        // column 4. A null percentage counts as zero.
        if (q.next())
            for (int n = 2; n <= 6; ++n)
                percentual[size_t(n)] = q.value(n - 2).isNull() ? Moeda() : Moeda::deDouble(q.value(n - 2).toDouble());
        PrecosProduto p = PrecosProduto::doRegistro(Tabela);
        const ListasAlteradas feitas = ListasDerivadas(p, percentual, fat);
        p.gravaListas(Tabela, feitas);
        precosCliente_.registra(p, feitas, fat);
        lembraListas();
    });
}

void ProdutoLogica::listaDigitada(int n)
{
    if (Tabela.State() != dsEdit && Tabela.State() != dsInsert)
        return;
    const Moeda v = leMoeda(Tabela[QStringLiteral("LISTA%1").arg(n)]);
    // A list left as it was is no change: its client prices stay.
    if (n >= 1 && n <= 6) {
        // With list 3 last seen at 10.00, leaving the box at 10.00 ends here, while 12.00 is
        // remembered and registered for the clients. Lists 7 to 10 have no remembered value, so
        // they are registered each time their box is left.
        if (v == listasVistas_[size_t(n)])
            return;
        listasVistas_[size_t(n)] = v;
    }
    precosCliente_.registra(n, v, ctx().FatModNf);
}

void ProdutoLogica::lembraListas()
{
    // A record being inserted can be read even when the table has no rows yet; when merely
    // browsing, an empty table has no prices to take, and the earlier snapshot stays.
    if (!Tabela.Active() || (Tabela.State() != dsEdit && Tabela.State() != dsInsert && Tabela.IsEmpty()))
        return;
    for (int n = 1; n <= 6; ++n)
        listasVistas_[size_t(n)] = leMoeda(Tabela[QStringLiteral("LISTA%1").arg(n)]);
}

// Releases the price tab during an alteration, in the installations where the button serves for
// that. Outside mode "A", or with no record being edited, it answers false without asking for the
// password.
bool ProdutoLogica::Button8Click()
{
    if (!instalacoes::BotaoPrecosAbreListas.contains(ctx().FatModNf) || Modo != QLatin1String("A") || !editando())
        return false;
    Contexto& c = contexto();
    // The table and the product are put into the shared context before the password is asked, so
    // that they are already there while senha runs.
    c.TabelaLogSenha = QStringLiteral("ESTPROMA");
    c.RegistroLogSenha = QStringLiteral("Produto: ") + Tabela[QStringLiteral("Cod_Reduz")].AsString();
    if (!senha(196))
        return false;
    // The flag must be set before the tabs are worked out, since situacaoAbas reads it and
    // abasDaAcao then takes "TabSheet5" out of the hidden ones.
    listasLiberadas_ = true;
    mudaAbas(AcaoProduto::Alterar);
    return true;
}

// Leaving the tab withdraws the release, and the tabs are worked out again, so the rules may hide
// the tab once more. When nothing was released, the tabs are left alone.
void ProdutoLogica::TabSheet5Exit()
{
    if (!listasLiberadas_)
        return;
    listasLiberadas_ = false;
    mudaAbas(AcaoProduto::Alterar);
}

// ---- leaving and entering the record's controls -----------------------------------

namespace {

using RegraPreco = ListasAlteradas (*)(PrecosProduto&, int);

/// The price rule leaving each control runs.
const QHash<QString, RegraPreco>& regrasDeSaida()
{
    // The key is the control and not its field, because one field can appear in several controls:
    // LISTA1 is in DBEdit80, DBEdit130, DBEdit134 and EdLista1, and among these only DBEdit134
    // runs a rule from this table.
    static const QHash<QString, RegraPreco> r = {
        {QStringLiteral("DBEdit134"), &RegraPrecoVenda},    // "Preço venda"
        {QStringLiteral("DBEdit65"), &RegraMarkup},         // "Mark up"
        {QStringLiteral("DBEdit66"), &RegraMarkup},         // "Custo"
        {QStringLiteral("DBEdit133"), &RegraUltimoCusto},   // "Ultimo Custo"
        {QStringLiteral("DBEdit5"), &RegraMarkup2},         // "Mark Up 2"
        {QStringLiteral("DBEdit54"), &RegraPrecoVenda2},    // "Preço Venda 2"
        {QStringLiteral("DBEdit137"), &RegraPrecoPorQuilo}, // "Pr.KG"
        {QStringLiteral("DBEdit138"), &RegraPrecoPorQuilo}, // "Fator preço"
    };
    return r;
}

} // namespace

ProdutoLogica::Saida ProdutoLogica::saiCampo(const QString& controle)
{
    Saida r;
    const int fat = ctx().FatModNf;
    // The jump to another control is settled before the state is checked, so it also works when
    // nothing is being edited. Both the installation and the current store must match, and the
    // last matching entry wins.
    for (const auto& salto : instalacoes::SaltosProduto)
        if (salto.fatModNf.contains(fat) && salto.loja == ctx().LojaAtual && controle == QLatin1String(salto.de))
            r.proximo = QString::fromLatin1(salto.para);
    if (Tabela.State() != dsEdit && Tabela.State() != dsInsert)
        return r;
    // The typed list price is registered before a rule runs, because the rule ends by renewing the
    // snapshot and the change could then no longer be seen. The number comes from the field's
    // name: "LISTA10" gives 10.
    for (const CampoCadastro& c : config().campos)
        if (c.controle == controle && c.campo.startsWith(QLatin1String("LISTA")) && !c.buffer)
            listaDigitada(c.campo.mid(5).toInt());
    // Leaving list 1 on the price tab derives the other lists from the branch's percentages. For
    // the remaining controls the rule table is asked next; a control without a rule gives a null
    // pointer and falls through to the special cases.
    if (controle == QLatin1String("EdLista1")) {
        DBEdit35Exit();
        r.mudou = true;
    } else if (const RegraPreco regra = regrasDeSaida().value(controle)) {
        aplicaRegraPreco(regra);
        r.mudou = true;
    } else if (controle == QLatin1String("DBLookupComboBox5") && instalacoes::ProdutoNivel5EhMarca.contains(fat)) {
        // The brand is the level-5 description the box shows.
        executaComAviso([&] {
            Banco& b = Tabela.banco();
            b.garanteTabela(QStringLiteral("Estniv5"));
            const QVariant d = b.escalar(QStringLiteral("SELECT Descric5 FROM Estniv5 WHERE Filial = ? AND Nivel5 = ?"),
                                         {ctx().FilialAtual, Tabela[QStringLiteral("Nivel5")].AsString()});
            // When the level has no row in the table, the description is empty and so the brand is
            // emptied as well.
            Tabela[QStringLiteral("MARCA")].SetAsString(d.toString());
        });
        r.mudou = true;
    } else if (controle == QLatin1String("DBEdit111") && instalacoes::ProdutoRefFornecEhReferencia.contains(fat)) {
        // The supplier's reference is copied into the separate reference box and not into the
        // record's field, where the save takes it from.
        defineValor(QStringLiteral("edReferencia"), Tabela[QStringLiteral("RefFornec")].AsString());
        r.mudou = true;
    }
    return r;
}

// Returns the control to send the clerk back to, or an empty name when the entry is allowed. A
// refused password sends DBEdit80 to DBEdit111 and the fiscal classification to DBEdit11, so a
// protected box does not keep the focus. Outside editing nothing is asked.
QString ProdutoLogica::entraCampo(const QString& controle)
{
    if (!editando())
        return QString();
    if (controle == QLatin1String("DBEdit80"))
        return DBEdit80Enter() ? QString() : QStringLiteral("DBEdit111");
    if (controle == QLatin1String("DbeNCM") && instalacoes::ProdutoNcmComSenha.contains(ctx().FatModNf) && !senha(128))
        return QStringLiteral("DBEdit11");
    return QString();
}

bool ProdutoLogica::Button11Click()
{
    if (!editando())
        return false;
    Banco& b = Tabela.banco();
    std::optional<QString> r;
    executaComAviso([&] {
        b.garanteTabela(QStringLiteral("EstpromaNCM"));
        PedidoSelecaoMultipla p =
            pedidoCodigoDescricao(b, QStringLiteral("EstpromaNCM"), QStringLiteral("NCM"), QStringLiteral("Descricao"));
        p.aspas = QStringLiteral("'");
        r = PesquisaSelecaoMultipla(&b, p, nullptr);
    });
    // There is no value both when the clerk chose nothing and when the selection failed; the
    // record keeps its classification in either case.
    if (!r)
        return false;
    QString codigo = r->trimmed();
    // The selection was asked for with quotes, which do not belong in the field: '12345678' is
    // stored as 12345678. The size test keeps a lone quote, which both begins and ends with
    // itself, from counting as a pair.
    if (codigo.startsWith(QLatin1Char('\'')) && codigo.endsWith(QLatin1Char('\'')) && codigo.size() >= 2)
        codigo = codigo.mid(1, codigo.size() - 2);
    return executaComAviso([&] { Tabela[QStringLiteral("CLAS_FISC")].SetAsString(codigo); });
}

// The code must fill the start of each text, because configProduto stores the first three
// characters without blanks. The texts hold plain ASCII, so fromLatin1 reads them exactly.
QStringList ProdutoLogica::unidadesDipi()
{
    static const char* const itens[] = {
        "            - Sem Unidade", "CMT   - Centimetro", "CJ       - Conjunto", "GLI      - Galao",
        "GRM  - Grama",              "GR      - Grosa",    "YRD   - Jarda",       "KWH  - Kwh",
        "LTR    - Litro",            "MTR   - Metro",      "MTQ   - Metro Cubico", "MTK    - Metro Quadrado",
        "MIL      - Milheiro",       "MMT   - Milimetro",  "INH      - Polegada", "KGM    - Quilograma",
        "NRL     - Rolo",            "TNE     - Tonelada", "PCE     - Peca",      "PAR     - Par",
        "EA        - Unidade",       "MLT     - Mililitro", "FOT     - Pe"};
    QStringList r;
    for (const char* i : itens)
        r << QString::fromLatin1(i);
    return r;
}

// The day to count from is passed in, so the start of the entries, 30 or 180 days earlier, depends
// on the arguments and the installation list and not on the clock.
QDate ProdutoLogica::desdeEntradas(int fatModNf, const QDate& hoje)
{
    return hoje.addDays(instalacoes::ProdutoEntradasDesde180.contains(fatModNf) ? -180 : -30);
}

std::optional<int> ProdutoLogica::BotaoPesquisaProdutoClick()
{
    // The list goes to code order before the selection opens, so that order remains even if the
    // clerk chooses nothing.
    mudaOrdem(0);
    Banco& b = Tabela.banco();
    const PedidoSelecaoMultipla p =
        pedidoCodigoDescricao(b, QStringLiteral("ESTPROMA"), QStringLiteral("Cod_Reduz"), QStringLiteral("NOME1"));
    std::optional<QString> r;
    executaComAviso([&] { r = PesquisaSelecaoMultipla(&b, p, nullptr); });
    // `ok` stays false when nothing was chosen and when the answer is not one whole number, such
    // as "12,15"; only a single code is sought in the list.
    bool ok = false;
    const int codigo = r ? r->trimmed().toInt(&ok) : 0;
    if (!ok)
        return std::nullopt;
    pesquisa(QString::number(codigo));
    return codigo;
}

// Supplies the six supplier boxes, which name no table of their own. If the reading fails, the
// caller gets the suppliers read up to then, possibly none.
QList<QPair<int, QString>> ProdutoLogica::listaFornecedores()
{
    QList<QPair<int, QString>> r;
    executaComAviso([&] {
        Banco& b = Tabela.banco();
        b.garanteTabela(QStringLiteral("Clifor"));
        QSqlQuery q = b.executa(QStringLiteral("SELECT Cod_Clifor, Nome FROM Clifor WHERE Filial = ? ORDER BY Nome"),
                                {ctx().FilialAtual});
        while (q.next())
            r.append({q.value(0).toInt(), q.value(1).toString()});
    });
    return r;
}

void ProdutoLogica::AbrePesquisaProdutos(int caixa)
{
    // Typing in the same box calls this again and again; an open query already in that box's order
    // is kept, and another box reopens it in its own.
    if (caixa == ordemPesquisaProdutos_ && qrProd.Active())
        return;
    static const char* const ordens[] = {" ORDER BY COD_REDUZ", " ORDER BY NOME1", " ORDER BY NOME3"};
    // The box number also picks the ORDER BY text, so it is held between 0 and 2: box 5 would use
    // the order of box 2.
    ordemPesquisaProdutos_ = qBound(0, caixa, 2);
    executaComAviso([&] {
        Tabela.banco().garanteTabela(QStringLiteral("Estproma"));
        qrProd.Close();
        qrProd.SetSQL(QStringLiteral("SELECT COD_REDUZ, NOME1, NOME3 FROM ESTPROMA")
                      + QString::fromLatin1(ordens[ordemPesquisaProdutos_]));
        qrProd.Open();
    });
}

bool ProdutoLogica::pesquisaProdutos(int caixa, const QString& texto)
{
    // The query is opened in the box's order even when the text is empty, so merely entering a box
    // sorts the list. The answer is then false, as nothing was sought.
    AbrePesquisaProdutos(caixa);
    if (texto.isEmpty() || !qrProd.Active())
        return false;
    bool achou = false;
    executaComAviso([&] {
        if (caixa == 0) {
            bool ok = false;
            // A code has to be a whole number and is sought as such; a text like "12a" finds
            // nothing and does not reach Locate.
            const int codigo = texto.trimmed().toInt(&ok);
            achou = ok && qrProd.Locate(QStringLiteral("COD_REDUZ"), codigo);
        } else {
            achou = qrProd.Locate(caixa == 1 ? QStringLiteral("NOME1") : QStringLiteral("NOME3"), texto, loBoth);
        }
    });
    return achou;
}

// Takes the product chosen in the search grid to the main list. The code is read first, then the
// list goes to code order and is searched with the current branch. The search query has no branch
// condition, so a code that exists only in another branch ends in false.
bool ProdutoLogica::DBGrid4DblClick()
{
    if (!qrProd.Active() || qrProd.IsEmpty())
        return false;
    const QVariant codigo = qrProd[QStringLiteral("COD_REDUZ")].Value();
    mudaOrdem(0);
    bool achou = false;
    executaComAviso([&] { achou = Tabela.Locate(QStringLiteral("Filial;Cod_Reduz"), {ctx().FilialAtual, codigo}); });
    return achou;
}

// Both must agree: the installation has to work with tools and so does the branch, judged by its
// name. It is asked each time the rule is evaluated and therefore follows a change of branch.
bool ProdutoLogica::ferramentaVisivel() const
{
    return instalacoes::ProdutoFerramentas.contains(ctx().FatModNf)
        && instalacoes::filialComFerramentas(ctx().NomeFilialAtual);
}

// Tells whether list 1 may be entered. Inclusions and records not being edited pass without a
// question; in an alteration the product is noted in the context and password 196 is asked. The
// method keeps no grant, so the next entry asks again.
bool ProdutoLogica::DBEdit80Enter()
{
    if (Modo == QLatin1String("I") || !editando())
        return true;
    Contexto& c = contexto();
    c.TabelaLogSenha = QStringLiteral("ESTPROMA");
    c.RegistroLogSenha = QStringLiteral("Produto: ") + Tabela[QStringLiteral("Cod_Reduz")].AsString();
    return senha(196);
}

} // namespace krav
