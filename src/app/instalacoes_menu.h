#pragma once
// Which installations (FatModNf) see which menu strip and which items: every
// list of installation numbers the menus depend on, in one place. The item
// tables (itens_menu.cpp) name these lists; the menus' own rules call the
// predicates below.

#include <QList>
#include <QString>

namespace krav {

using ListaInstalacoes = QList<int>;

namespace instalacoes {

// ---- choice of the strip ----------------------------------------------------
/// Store strip for plain users (neither "ADM" nor "SUP").
inline const ListaInstalacoes MenuLojas = {51, 167};
/// Reduced strip for level "USU".
inline const ListaInstalacoes MenuReduzido = {132};

// ---- items shown only for these installations -------------------------------
inline const ListaInstalacoes ChequePresente = {51};
inline const ListaInstalacoes ExcluirVendaIncompleta = {51};
inline const ListaInstalacoes Representantes = {86};
inline const ListaInstalacoes Promocoes = {167};
inline const ListaInstalacoes VendasPorIndice = {132};
inline const ListaInstalacoes NotasConversao = {147};

// ---- items hidden or disabled for these installations -----------------------
/// "Históricos" and "Níveis" disabled.
inline const ListaInstalacoes SemHistoricosNiveis = {10, 121, 126};
/// Store strip: "Curva ABC Produtos" and "Parametrização" hidden.
inline const ListaInstalacoes LojasSemCurvaAbcParametrizacao = {167};

// ---- behaviour ----------------------------------------------------------------
/// The caption follows the user level, refreshed every second.
inline const ListaInstalacoes LegendaComNivel = {51};
/// "Consulta" and "Relatórios" guarded by operation password 150.
inline const ListaInstalacoes ConsultaRelatoriosComSenha = {86};
/// "Nota Fiscal" > "Completo" asks operation password 207.
inline const ListaInstalacoes NotaCompletaComSenha = {193};
/// The cash drawer is configured before the till opens.
inline const ListaInstalacoes GavetaAntesDoCaixa = {150};
/// The till operator dialog comes before the till.
inline const ListaInstalacoes OperadorAntesDoCaixa = {69};

// ---- screens chosen by installation -------------------------------------------
inline const ListaInstalacoes CadastroCliForSimples = {177};
inline const ListaInstalacoes MetasNivel2 = {5};
inline const ListaInstalacoes MetasVorTelunha = {95};
inline const ListaInstalacoes ListaPrecosDesVotaga = {150, 160};
inline const ListaInstalacoes RotulosSarvimol = {90};
inline const ListaInstalacoes RotuloVorTelunha = {95};
inline const ListaInstalacoes RotuloNebralToscuda = {102, 147};
inline const ListaInstalacoes RotuloDornaMistu = {131};
inline const ListaInstalacoes RelMetasExport = {102};
inline const ListaInstalacoes ProdutosSemVenda2 = {8};
inline const ListaInstalacoes ProdutosSemVenda3 = {7};

} // namespace instalacoes

inline bool pertence(const ListaInstalacoes& lista, int fatModNf)
{
    return lista.contains(fatModNf);
}

inline const QString ClasseMenuFatura = QStringLiteral("TFoMenuFatura");
inline const QString ClasseMenuFatLojas = QStringLiteral("TFoMenuFatLojas");
inline const QString ClasseMenuFatRulbem = QStringLiteral("TFoMenuFatRulbem");

/// The strip the branch choice opens for this installation and user level:
/// the store strip, the reduced strip or the full one.
QString classeMenuFaturamento(int fatModNf, const QString& nivelUsuario);

} // namespace krav
