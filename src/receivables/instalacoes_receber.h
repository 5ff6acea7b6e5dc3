#pragma once
// Installation rules of the receivable splits, one named predicate each.

#include <algorithm>
#include <initializer_list>

namespace krav::instalacoes {

namespace detalhe {
inline bool em(int fat, std::initializer_list<int> lista) { return std::find(lista.begin(), lista.end(), fat) != lista.end(); }
} // namespace detalhe

/// The split does not require the accounting accounts.
inline bool contasDesdobramentoDispensadas(int fat) { return detalhe::em(fat, {8, 21, 97, 95}); }
/// A collecting bank is required.
inline bool exigeBancoDesdobramento(int fat) { return detalhe::em(fat, {90, 186}); }
/// A document type is required.
inline bool exigeTipoDocumentoDesdobramento(int fat) { return fat == 90; }
/// Term days are checked against the client's longest term.
inline bool limitaPrazoAoCliente(int fat) { return fat == 5; }
/// The transfer is the document's ICMS.
inline bool transferenciaIgualAoIcms(int fat) { return fat == 169; }
/// The transfer never exceeds the document's ICMS unless the client
/// transfers 100 %.
inline bool transferenciaAteOIcms(int fat) { return fat == 95; }
/// The transfer row and every row after it take document type 1001.
inline bool tipoDocumentoTransferencia(int fat) { return fat == 102; }
/// The bank the transfer row ends with.
inline int bancoTransferencia(int fat)
{
    if (detalhe::em(fat, {10, 121, 126}))
        return 1;
    if (fat == 95)
        return 8;
    if (fat == 169)
        return 2;
    return 99999999;
}
/// The IPI stays in the instalments' shares.
inline bool ipiNasParcelas(int fat) { return fat == 90; }
/// Each row carries its share of the freight instead of the first one
/// taking it whole.
inline bool fretePorParcela(int fat) { return detalhe::em(fat, {73, 83, 221, 304}); }
/// Instalment numbers with "/" before the letter.
inline bool numeroComBarra(int fat) { return fat == 25; }
/// A single instalment is numbered "-U".
inline bool parcelaUnicaU(int fat) { return fat == 115; }
/// The commission follows the average term.
inline bool comissaoPeloPrazoMedio(int fat) { return fat == 7; }
/// No accounting lot from the split.
inline bool semLoteContabilDesdobramento(int fat) { return detalhe::em(fat, {8, 10, 21, 97, 5}); }
/// Commission and discount fields are not editable.
inline bool comissaoEDescontoFixos(int fat) { return detalhe::em(fat, {10, 121, 126}); }
/// The commission field is not editable.
inline bool comissaoFixa(int fat) { return fat == 164; }
/// The split cannot be cancelled.
inline bool desdobramentoObrigatorio(int fat) { return fat == 75; }
/// A new document takes the header's payment term.
inline bool vencimentoDoCabecalho(int fat) { return detalhe::em(fat, {86, 90}); }
/// A document filled from client orders takes their payment term.
inline bool vencimentoDosPedidos(int fat) { return fat == 192; }
/// The bank's slip number is asked for each receivable of the split.
inline bool pedeNossoNumero(int fat) { return fat == 119; }
/// Manual entry: the number is proposed and cannot be changed, due dates
/// are limited from the entry date.
inline bool manualNumeroFixo(int fat) { return fat == 51; }
/// Manual entry: document type and bank are required.
inline bool manualExigeTipoEBanco(int fat) { return fat == 90; }
/// Manual entry: a supplier client's rows are payables.
inline bool manualFornecedorAPagar(int fat) { return fat == 122; }
/// Manual entry: the balance can be typed.
inline bool manualSaldoEditavel(int fat) { return fat == 89; }
/// Manual entry: the plate and mileage go to the first observation.
inline bool manualPlacaKilo(int fat) { return fat == 50; }
/// Manual entry: the caller's observation goes to the second one.
inline bool manualObservacaoChamador(int fat) { return fat == 177; }
/// The document type follows the document's type and history.
inline bool tipoDocumentoPelaNota(int fat) { return fat == 95; }

} // namespace krav::instalacoes
