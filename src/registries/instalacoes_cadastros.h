#pragma once
// Which installations (FatModNf) the client registry treats apart: every
// list of installation numbers its screens, codes, saves and copies depend
// on, in one place.

#include <QList>

namespace krav::instalacoes {

// ---- opening -------------------------------------------------------------------
/// The registry opens without operation password 14.
inline const QList<int> CliforSemSenhaAbertura = {19, 144};
/// The window is placed at the top left.
inline const QList<int> CliforJanelaNoTopo = {7};
/// New codes get the bank whose number is "041".
inline const QList<int> CliforBancoPadrao041 = {102, 147, 180, 188, 280};
/// The client tables and the code ranges live in the head office's folder.
inline const QList<int> CliforNaMatriz = {172};
/// Users of level "USU" see the clients (system "0") only.
inline const QList<int> CliforUsuSoClientes = {132, 277};
/// Operation password 14 on include and alter.
inline const QList<int> CliforSenha14Edicao = {19};
/// The product-group sellers are kept per client.
inline const QList<int> CliforGrupoProduto = {10, 121, 126};
/// The children and their sacraments ("Civil").
inline const QList<int> CliforPaginaCivil = {39};

// ---- the screen's fields ---------------------------------------------------------
/// The account code is chosen among the accounts instead of typed.
inline const QList<int> CliforContaPorEscolha = {78, 260};
/// The account choice lists branch 3's accounts, whatever the branch.
inline const QList<int> CliforContasDaFilial3 = {78};
/// Entering the seller asks operation password 103; a refusal locks it.
inline const QList<int> CliforSenha103Vendedor = {121};
/// "Num. On Line" is shown.
inline const QList<int> CliforNumOnLine = {123};
/// Only levels "ADM" and "SUP" alter the name, trade name, first
/// observation and CPF/CNPJ.
inline const QList<int> CliforDadosSoAdmSup = {51};

// ---- new codes ---------------------------------------------------------------------
/// Captions of the code-category dialog's rows.
inline const QList<int> CategoriaClientesAVista = {51, 142, 167};
inline const QList<int> CategoriaVistoriadores = {97, 145};
inline const QList<int> CategoriaAgencias = {132, 277};
/// New clients get the state "RS".
inline const QList<int> CliforEstadoRS = {73, 83, 51, 167, 221, 304};
/// New clients get a minimum order of 1.00.
inline const QList<int> CliforPedidoMinimo = {95};
/// New clients get the country "1058".
inline const QList<int> CliforPais1058 = {46, 51};

// ---- save --------------------------------------------------------------------------
/// Blank state registration and region are warned about.
inline const QList<int> CliforAvisaInscricaoRegiao = {73, 83, 221, 304};
/// CNPJ and state registration are required.
inline const QList<int> CliforExigeCnpjInscricao = {8, 128};
/// A code in the miscellaneous-creditor range is a client ("0").
inline const QList<int> CliforDiversosSaoClientes = {51, 132, 142, 167, 277};
/// A changed credit limit needs no operation password 136.
inline const QList<int> CliforLimiteSemSenha = {78, 212, 260};
/// The service framing is kept per client.
inline const QList<int> CliforEnquadramento = {152};

} // namespace krav::instalacoes
