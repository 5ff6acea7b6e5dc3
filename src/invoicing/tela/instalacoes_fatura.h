#pragma once
// Which installations (FatModNf) the invoice inclusion, its numbering and
// its header dialog treat apart: every list of installation numbers they
// depend on, in one place, each read through a named predicate.

#include <QList>
#include <QString>

namespace krav::instalacoes {

// ---- numbering --------------------------------------------------------------
/// The series chooser is shown before the number is taken.
inline const QList<int> MostraEscolhaSerie = {10,  95,  90,  19,  74,  103, 119, 121, 115, 13,  43,  129, 131, 134, 137,
                                              176, 180, 99,  172, 187, 188, 45,  185, 82,  192, 198, 200, 205, 218, 226, 239};
/// Installation 86 shows it too, except for the branch whose name starts so.
inline constexpr int EscolhaSerieSalvoFilial = 86;
inline const QString FilialSemEscolhaSerie = QStringLiteral("FOLIDU");
/// Every document of the installation takes the consumer series.
inline constexpr int SempreSerieConsumidor = 207;
/// Mode 6 ("CFR") numbers from the invoice counter, left to the caller.
inline constexpr int CfrNumeraPelaNota = 51;
/// The chooser's second entry reads "SERVIÇOS".
inline constexpr int SegundaSerieServicos = 119;
/// The chooser starts on its second entry.
inline constexpr int EscolhaComecaConsumidor = 103;

/// The consumer series stores its documents as type 3.
inline const QList<int> ConsumidorTipo3 = {7,   74,  95,  13,  43,  131, 90,  176, 99,  172, 19,  187, 45,  185,
                                           82,  192, 198, 200, 205, 207, 86,  218, 226, 103, 199, 132, 241, 277};
/// Items allowed in a document without limit.
inline const QList<int> ItensSemLimite = {53, 203};

// ---- header defaults -------------------------------------------------------
/// Nature 5101 / 6101 for clients that do not resell.
inline constexpr int NaturezaRevenda = 150;
/// Natures 5101/5102/6101/6102 take the complement "X" (not for "CFC").
inline const QList<int> ComplementoX = {7, 241};
/// Natures 594/694/5902/6902 take the complement "D".
inline const QList<int> ComplementoD = {75, 82, 54, 101, 115, 116, 121, 153, 156, 95};
/// The walk-in consumer keeps the nature the branch gives.
inline const QList<int> ConsumidorMantemNatureza = {7, 8};
/// Stock history of the consumer series.
inline const QList<int> HistoricoConsumidor4 = {10, 90, 121, 129, 134};
inline constexpr int HistoricoConsumidorDaFilial = 119;
inline const QList<int> HistoricoConsumidor61 = {95, 131, 43, 86};
/// The seller combo is enabled for the document.
inline constexpr int VendedorEditavel = 241;
/// Physical quantities of every product are refreshed on inclusion; no
/// processing balances.
inline constexpr int AtualizaQtdFisica = 144;
/// Processing balances keep the link count and origin text.
inline constexpr int BeneficiamentoDetalhado = 75;

// ---- client checks ------------------------------------------------------------
/// Password 139 may release an expired limit date or too many overdue days.
inline const QList<int> LiberaAtrasoComSenha = {102, 147, 180, 188, 280};

// ---- header dialog ---------------------------------------------------------------
/// The number may be typed.
inline const QList<int> NumeroEditavel = {122, 101, 126, 82, 53, 5, 165, 75, 172, 178, 144, 194, 130};
/// The client search starts on the code.
inline const QList<int> PesquisaPorCodigo = {150, 90};
/// The client's store is chosen.
inline constexpr int EscolheLoja = 134;
/// A client must have a seller.
inline constexpr int ExigeVendedor = 241;
/// A blank or exempt state registration is pointed out.
inline constexpr int AvisaInscricaoIsenta = 7;
/// Documents other than type 3 need no tax number of the client.
inline const QList<int> DispensaCnpj = {99, 13, 43, 175, 176, 164, 200, 172, 86};
/// No check of the number against the last invoices.
inline const QList<int> SemConferenciaNumero = {10, 86, 165, 239};
/// A repeated number is only pointed out, without password.
inline const QList<int> NumeroRepetidoSemSenha = {45, 75, 150, 8};
/// The number check also leaves out type 8 and reads from 1 April 2009 on.
inline constexpr int ConferenciaDesde2009 = 144;

// ---- the invoice window -------------------------------------------------------------
/// The window opens at the top of the screen, at the left.
inline constexpr int TelaFaturaNoTopo = 7;
/// The processing tab's product filter and origin barcode are shown.
inline constexpr int FiltroProdutoBeneficiamento = 144;
/// The item's deposit is chosen from the colour list.
inline const QList<int> DepositoPorCores = {51, 132, 142, 148, 277};
/// The product search starts on the code, or shows the reference.
inline const QList<int> PesquisaProdutoPorCodigo = {90, 150, 222};
inline const QList<int> PesquisaProdutoPorReferencia = {207, 208, 241};
/// The commission query is opened and the item description is not typed.
inline const QList<int> DescricaoItemFechada = {10, 121, 126};
/// The list shows only the invoicing system's documents.
inline constexpr int ListaSoFaturamento = 162;
/// "Venda a Prazo" is shown on the header.
inline constexpr int VendaAPrazoNoCabecalho = 103;
/// A double click on the item list opens the item observations.
inline const QList<int> ObservacoesNoDuploClique = {173, 95};
/// Entering "Itens" puts the product search on the code.
inline constexpr int ItensPesquisaPorCodigo = 47;
/// Items are frozen on natures that make receivables (not imports, not
/// histories 20 and 23).
inline constexpr int ItensFechadosComDuplicatas = 95;

inline bool contem(const QList<int>& lista, int fatModNf) { return lista.contains(fatModNf); }

inline bool mostraEscolhaSerie(int fatModNf, const QString& nomeFilial, bool habilitaScan)
{
    if (fatModNf == EscolhaSerieSalvoFilial && nomeFilial.left(6).toUpper() != FilialSemEscolhaSerie)
        return true;
    return contem(MostraEscolhaSerie, fatModNf) || habilitaScan;
}

} // namespace krav::instalacoes
