#pragma once
// Which installations (FatModNf) the product registry treats apart: the
// tabs an action shows, the search order it opens with, the code it
// proposes and every price rule, each a named list or a table row here.

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace krav::instalacoes {

// ---- the list ----------------------------------------------------------------------
/// The list opens in the "Referencia" order.
inline const QList<int> ProdutoOrdemReferencia = {74, 97, 113, 207, 241};
/// The list opens in the "Codigo" order.
inline const QList<int> ProdutoOrdemCodigo = {160};
/// "Filtrar" asks operation password 171.
inline const QList<int> ProdutoFiltroComSenha = {86, 239};
/// The "Pesquisa" tab (code, Nome1, Nome3) is shown.
inline const QList<int> ProdutoAbaPesquisa = {95};
/// "Alterar" asks operation password 142 once per opening.
inline const QList<int> ProdutoAlterarComSenha = {86, 95, 160, 239};
/// The physical balance of "Alterar" sums every deposit, not deposit 1.
inline const QList<int> ProdutoSaldoTodosDepositos = {176};
/// A refused password 23 leaves the screen open, read-only.
inline const QList<int> ProdutoSomenteLeituraSemSenha = {8};
/// Incluir and Alterar only at the head office.
inline const QList<int> ProdutoSoMatrizAltera = {51, 124, 167};
/// ... and there only for the levels "ADM" and "SUP".
inline const QList<int> ProdutoMatrizSoAdmAltera = {51, 167};
/// "Excluir" shows for a company named "LISTAS DE PRECO".
inline const QList<int> ProdutoExcluirListasDePreco = {83};
/// The reference edit is disabled.
inline const QList<int> ProdutoSemReferencia = {51};
/// NOME1 takes at most 35 characters.
inline const QList<int> ProdutoNome35 = {8};
/// The branch named "GUNRIVAS" shows the tool field.
inline const QList<int> ProdutoFerramentas = {95};

/// The branch name that shows the tool field of installation 95.
inline bool filialComFerramentas(const QString& nomeFilial)
{
    return nomeFilial.contains(QStringLiteral("GUNRIVAS"));
}
/// The company whose "Excluir" shows for installation 83.
inline bool empresaListasDePreco(const QString& nomeEmpresa) { return nomeEmpresa == QStringLiteral("LISTAS DE PRECO"); }

// ---- the record -------------------------------------------------------------------
/// A new product's unit is "PC".
inline const QList<int> ProdutoUnidadePc = {51, 112, 132, 142, 148, 167, 177, 182, 201, 277};
/// A new product keeps its defaults: no values of the last one saved.
inline const QList<int> ProdutoSemValoresAnteriores = {75};
/// Code proposal: one more than the highest code below the limit.
struct LimiteCodigo {
    int fatModNf;
    int abaixoDe;
};
inline const std::vector<LimiteCodigo> ProdutoLimiteCodigo = {{114, 20001}, {51, 4014510}};
/// Code proposal from the head store's product table.
inline const QList<int> ProdutoCodigoDaMatriz = {123};
/// No duplicate-reference check.
inline const QList<int> ProdutoReferenciaLivre = {168, 184, 185, 192, 196, 209, 255};
/// A duplicate reference is not told.
inline const QList<int> ProdutoReferenciaSemAviso = {90};
/// Leaving RefFornec copies it into the reference.
inline const QList<int> ProdutoRefFornecEhReferencia = {167, 182};
/// Leaving the level-5 box writes its description into MARCA.
inline const QList<int> ProdutoNivel5EhMarca = {51, 112, 142, 148, 160, 167, 177, 182, 201, 213};
/// Entering the NCM asks operation password 128.
inline const QList<int> ProdutoNcmComSenha = {10, 121, 126};
/// The DIPI unit list ("EANCOM") is shown.
inline const QList<int> ProdutoListaUnidadeDipi = {90};
/// The commission and physical-balance panel of the main tab is shown.
inline const QList<int> ProdutoPainelComissao = {7};
/// "Grade Secund." (TIPO) is shown.
inline const QList<int> ProdutoGradeSecundaria = {130};
/// The "Entradas" tab starts 180 days back instead of 30.
inline const QList<int> ProdutoEntradasDesde180 = {160};
/// The screen opens at the top left corner of the desktop.
inline const QList<int> ProdutoNoCanto = {7};

/// A caption an installation gives a control of the record.
struct RotuloProduto {
    QList<int> fatModNf;
    const char* controle;
    const char* rotulo;
};
inline const std::vector<RotuloProduto> RotulosProduto = {
    {{51}, "DBEdit18", "Modelo"},
    {{86, 239}, "DBEdit18", "Cod. Barras"},
    {{224}, "DBEdit27", "Altura"},
};

/// Leaving a control sends the focus to another (typing a product at the
/// counter of one store: unit, list 1, classification, level 3, save).
struct SaltoProduto {
    QList<int> fatModNf;
    int loja;
    const char* de;
    const char* para;
};
inline const std::vector<SaltoProduto> SaltosProduto = {
    {{83}, 2, "DBEdit10", "DBEdit80"},
    {{83}, 2, "DBEdit80", "DBEdit12"},
    {{83}, 2, "DBLookupComboBox3", "BotaoGravar"},
};

// ---- the tabs an action shows ---------------------------------------------------
/// What one rule decides when it holds.
struct RegraAbaProduto {
    QString nome;
    /// "lista de preco sem direito", "instalacao", "loja 4", "usuario USU",
    /// "bloqueio estatisticos": which condition of the screen it reads.
    QString condicao;
    QList<int> fatModNf; ///< empty: any installation
    bool incluir, alterar, consultar;
    QStringList ocultas = {};    ///< tab names hidden
    bool lista1Desabilitada = false;
    QString rotuloLista1 = {};   ///< the main tab's "Lista 1" caption, when it changes
};
inline const std::vector<RegraAbaProduto> RegrasAbasProduto = {
    {QStringLiteral("lista de preço sem direito"), QStringLiteral("sem AcessoAltPrecoCadProd"), {}, false, true, true,
     {QStringLiteral("TabSheet5")}},
    {QStringLiteral("lista de preço fechada ao alterar"), QStringLiteral("instalacao"), {177, 193}, false, true, false,
     {QStringLiteral("TabSheet5")}},
    {QStringLiteral("varejo da loja 4"), QStringLiteral("loja 4"), {97}, true, true, true,
     {QStringLiteral("TabSheet3"), QStringLiteral("TabSheet4"), QStringLiteral("TabSheet5"), QStringLiteral("TabSheet6"),
      QStringLiteral("TabSheet7"), QStringLiteral("TabSheet10"), QStringLiteral("TabSheet11")},
     false, QStringLiteral("Varejo")},
    {QStringLiteral("estatísticos do usuário USU"), QStringLiteral("usuario USU"), {170}, true, true, true,
     {QStringLiteral("TabSheet4")}},
    {QStringLiteral("lista de preço do usuário USU"), QStringLiteral("usuario USU"), {170}, true, true, false,
     {QStringLiteral("TabSheet5")}},
    {QStringLiteral("lista 1 do usuário USU"), QStringLiteral("usuario USU"), {170}, false, true, false, {}, true},
    {QStringLiteral("lista 1 fechada ao alterar"), QStringLiteral("instalacao"), {160}, false, true, false, {}, true},
    {QStringLiteral("estatísticos bloqueados"), QStringLiteral("Bloqueia(o)AbaEsttistcProd"), {}, true, true, true,
     {QStringLiteral("TabSheet4")}},
};

// ---- prices ---------------------------------------------------------------------
/// Derived lists are cut to cents after rounding.
inline const QList<int> ListasDerivadasCortadas = {47};
/// Sale price rule: LISTA6 = margin of LISTA1 over the intermediate cost
/// (also when an alteration starts, at save and entering the statistics).
inline const QList<int> MargemSobreCustoIntermediario = {150};
/// Sale price rule: LISTA6 = margin of LISTA1 over the last cost.
inline const QList<int> MargemSobreUltimoCusto = {160, 170, 175};
/// The margin and the markup price are rounded to 2 decimals and cut to cents.
inline const QList<int> PrecoMarkupEmCentavos = {170, 175};
/// Markup rule: LISTA1 = last cost plus LISTA6 percent.
inline const QList<int> MarkupSobreUltimoCusto = {160, 170, 171, 175};
/// Markup rule that never lowers LISTA1 and derives lists 2 to 4.
inline const QList<int> MarkupSemQueda = {81};
/// Second pair: LISTA7 "Mark Up 2" and LISTA2 "Preço Venda 2".
inline const QList<int> SegundoParMarkup = {160};
/// LISTA2 = price per kilogram times the price factor.
inline const QList<int> PrecoPorQuilo = {121};
/// The price-list tab shows the extra cost/sale panel.
inline const QList<int> PainelCustoVenda = {10, 121, 126};
/// Client price rows follow lists 1 to 6.
inline const QList<int> PrecosClienteSeguemListas = {86, 239};
/// The "Preços" tab: purchase prices, margins and indexes.
inline const QList<int> AbaPrecosCompra = {86, 132, 239, 277};
/// A group margin multiplies the net price by (1 + margin / 100); the
/// per-row recalculation divides it by the margin. Both are kept as they
/// are used.
inline const QList<int> MargemGrupoMultiplica = {86, 239};
/// A group margin divides the net price by the margin, as the row does.
inline const QList<int> MargemGrupoDivide = {132, 277};
/// The "Preços" button of the main tab (password 196) opens the price lists.
inline const QList<int> BotaoPrecosAbreListas = {193};

// ---- save, delete and copies to the stores ---------------------------------------
/// Password 58 at "Gravar" only while altering.
inline const QList<int> ProdutoSenhaGravarSoAlterando = {51, 112, 53, 135, 8, 167, 177, 182, 201};
/// Password 58 at "Gravar" only for users of level "USU".
inline const QList<int> ProdutoSenhaGravarSoUsu = {132, 277};
/// A product is deactivated whatever its balance.
inline const QList<int> ProdutoDesativaComSaldo = {86, 239};
/// The reference is the supplier's reference.
inline const QList<int> ProdutoReferenciaDoFornecedor = {51, 167, 182};
/// The reference is "1" + Nivel1 + Nivel2 + the six-digit code.
inline const QList<int> ProdutoReferenciaDosNiveis = {112};
/// A zero markup (LISTA6) is pointed out at the save.
inline const QList<int> ProdutoAvisaMarkupZerado = {160, 170, 175, 81};
/// "Cancelar" of an include takes the product's PRECOS row back.
inline const QList<int> ProdutoCancelaPrecos = {132, 86, 239, 277};
/// Every saved product is copied into every company of the company table.
inline const QList<int> ProdutoReplicaEmpresas = {172};
/// A failed store copy is told in the framed message.
inline const QList<int> ProdutoCopiaLojasMensagemMoldurada = {160};
/// The stock card opened from the registry is the second one.
inline const QList<int> ProdutoFichaEstoque2 = {51, 132, 142, 148, 167, 277};
/// The "Entradas" tab starts 180 days back (30 elsewhere).
inline const QList<int> ProdutoEntradas180Dias = {160};
/// QTD_EMP1 is read-only while altering unless password 58 is granted.
inline const QList<int> ProdutoEmpenhoComSenha = {160};
/// The supplier observations dialog.
inline const QList<int> ProdutoObservacoesFornecedor = {95};

/// One store the saved product is copied into.
struct LojaReplicacao {
    QString numero;    ///< shown in the caption
    QString diretorio; ///< company directory below the data root
    int loja = -1;     ///< store number; -1: never skipped
};
/// The fixed store copies of each installation when the setting
/// DiretoriosReplicacaoProduto does not name them.
inline std::vector<LojaReplicacao> lojasReplicacaoPadrao(int fatModNf)
{
    std::vector<LojaReplicacao> r;
    auto serie = [&](const QString& prefixo, int de, int ate, bool comLoja) {
        for (int n = de; n <= ate; ++n)
            r.push_back({QString::number(n), prefixo + QString::number(n), comLoja ? n : -1});
    };
    switch (fatModNf) {
    case 51:
    case 124: serie(QStringLiteral("Tirvel\\Loja0"), 1, 7, false); break;
    case 167: serie(QStringLiteral("Tirvel\\Sipelu\\Loja0"), 1, 7, false); break;
    case 160:
        r.push_back({QStringLiteral("1"), QStringLiteral("Tirvel\\Ribosu"), -1});
        r.push_back({QStringLiteral("1"), QStringLiteral("Tirvel\\Tivra"), -1});
        break;
    case 123: serie(QStringLiteral("Tirvel\\Wumol0"), 0, 2, true); break;
    case 65:
    case 111: serie(QStringLiteral("Tirvel\\Klibe0"), 0, 1, true); break;
    default: break;
    }
    return r;
}

} // namespace krav::instalacoes
