/*
 * Sets up the cursors of the processing-service invoice and the rules that run when their rows
 * change. The constructor links lines and observations to the header cursor TNotas, so they follow
 * its current row, while the receivables in QDupli follow it through a filter that ligaAoCabecalho
 * must set again for each document. Insert events number new lines or refuse them, and post events
 * refresh the separate grid cursors. Editing a receivable first removes its key copy, which
 * restauraChavesDuplicatas later puts back.
 */
#include "invoicing/beneficiamento/dm_notas.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/erros.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_clifor.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "services/duplica2.h"

namespace krav {

namespace {

const QString kDocumento = QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA");
// Has no Tipo_Nota, so documents that differ just in type share their observations.
const QString kObservacao = QStringLiteral("Filial;Cod_Clifor;Num_Nota;DT_ENTRADA");

void filtra(DataSet& d, const QString& condicao)
{
    d.SetFilter(condicao);
    d.SetFiltered(true);
}

// Opens the cursor if needed and leaves it on the last row. That row has the highest number
// because the line cursors are ordered by Num_Item within the document; an empty cursor gives 0.
int ultimoNumero(Table& t)
{
    if (!t.Active())
        t.Open();
    t.Last();
    return t.IsEmpty() ? 0 : int(t[QStringLiteral("Num_Item")].AsInteger());
}

} // namespace

std::optional<int> proximoNumeroLinhaSimples(int ultimo, bool maoDeObra)
{
    if (maoDeObra) {
        const int n = (ultimo == 0 ? 1000 : ultimo) + 1;
        return n <= 1020 ? std::optional<int>(n) : std::nullopt;
    }
    const int n = ultimo + 1;
    return n <= 20 ? std::optional<int>(n) : std::nullopt;
}

TDMNotas::TDMNotas()
{
    registraTabelasFatura();
    registraTabelasClifor();
    defineTabelaDuplica2();
    // One look-up field of the header. The fields in chave and chaveTabela pair up by position and
    // may differ in name, as Nat_Oper does from Cod_NatOpe.
    struct Descricao {
        const char *nome, *chave;
        Table* tabela;
        const char *chaveTabela, *campo;
        int tamanho;
    };
    for (const Descricao& d : {Descricao{"NomeCliente", "Filial;Cod_Clifor", &TClifor, "Filial;Cod_Clifor", "NOME", 40},
                               Descricao{"DESC_NATOP", "Nat_Oper;COMPLNATOP", &TCFop, "Cod_NatOpe;COMPLNATOP", "DESC_NATOP", 40},
                               Descricao{"DESCR_HIST", "Est_Hist", &THistEst, "Est_Hist", "DESCR_HIST", 30},
                               Descricao{"NOME_VENDE", "Filial;Cod_Vend1", &TVendedor, "Filial;Cod_Vende", "NOME_VENDE", 35},
                               Descricao{"TR_NOME", "Tr_Codigo", &TTranspor, "Tr_Codigo", "TR_NOME", 40},
                               Descricao{"ABREV", "Filial;Cod_Banco", &TBanco, "Filial;Cod_Banco", "ABREV", 20}})
        // A keyed read on the module's cursor (which the read leaves where
        // it stands), rather than a cursor opened for each key.
        TNotas
            .AdicionaLookup(QString::fromLatin1(d.nome), TipoCampo::String, d.tamanho, QString::fromLatin1(d.chave),
                            d.tabela->TableName(), QString::fromLatin1(d.chaveTabela), QString::fromLatin1(d.campo))
            .lookup().LookupDataSet = d.tabela;
    ordemInicial(TCFop, QStringLiteral("Cod_NatOpe;COMPLNATOP"));
    // Five independent cursors on the same table: moving or editing in one does not move the
    // others. The order starts with the link's fields and ends with the line number, which
    // ultimoNumero relies on.
    for (Table* t : {&TNotai, &TNotaIDisp, &TNotaiMO, &TNotaiMODisp, &QMObra}) {
        ordemInicial(*t, kDocumento + QStringLiteral(";Num_Item"));
        t->SetMasterSource(&TNotas, kDocumento);
    }
    // The two filters split the document's lines between products and labour; number 1000 itself
    // belongs to neither.
    for (Table* t : {&TNotai, &TNotaIDisp})
        filtra(*t, QStringLiteral("Num_Item < 1000"));
    for (Table* t : {&TNotaiMO, &TNotaiMODisp, &QMObra})
        filtra(*t, QStringLiteral("Num_Item > 1000"));
    ordemInicial(TObserfat, kObservacao + QStringLiteral(";Seq_Obs"));
    TObserfat.SetMasterSource(&TNotas, kObservacao);
    filtra(TObserfat, QStringLiteral("Seq_Obs > 1000"));
    // These two get an order but no link to the header: QDupli is filtered in ligaAoCabecalho, and
    // new TDupli rows take their key in TDupliAfterInsert.
    for (Table* t : {&TDupli, &QDupli})
        ordemInicial(*t, QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT"));
    ordemInicial(TClifor, QStringLiteral("Filial;Cod_Clifor"));
    ordemInicial(TEstado, QStringLiteral("ESTADO"));
    // The state follows the client cursor, not the header, so TClifor must stand on the wanted
    // client first.
    TEstado.SetMasterSource(&TClifor, QStringLiteral("ESTADO"));

    TNotai.BeforeInsert = [this](DataSet& d) { TNotaiBeforeInsert(d); };
    TNotaiMO.BeforeInsert = [this](DataSet& d) { TNotaiMOBeforeInsert(d); };
    // The grid has its own cursor and would not show the posted line without a refresh; a closed
    // one is left closed.
    TNotai.AfterPost = [this](DataSet&) {
        if (TNotaIDisp.Active())
            TNotaIDisp.Refresh();
    };
    TNotaiMO.AfterPost = [this](DataSet&) {
        if (TNotaiMODisp.Active())
            TNotaiMODisp.Refresh();
    };
    TDupli.AfterInsert = [this](DataSet& d) { TDupliAfterInsert(d); };
    QDupli.BeforeEdit = [this](DataSet& d) { QDupliBeforeEdit(d); };
}

const QStringList& TDMNotas::tabelasDasDescricoes()
{
    // Must match the tables of the look-ups added in the constructor; a new look-up there needs
    // its table here.
    static const QStringList tabelas = {QStringLiteral("Clifor"),   QStringLiteral("Natuoper"), QStringLiteral("HISTEST"),
                                        QStringLiteral("Vendedor"), QStringLiteral("Transpor"), QStringLiteral("Banco")};
    return tabelas;
}

// The header's values are copied into the filter at the time of the call, so it has to be called
// again after TNotas moves to another document or its key changes.
void TDMNotas::ligaAoCabecalho()
{
    // The receivables of the document: its branch, receivable system, client,
    // entry date and number; `Sistema` stays the text "0".
    QDupli.SetFilter(QStringLiteral("SISTEMA = '0' AND Filial = ? AND Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ?"),
                     {TNotas[QStringLiteral("Filial")].Value(), TNotas[QStringLiteral("Cod_Clifor")].Value(),
                      TNotas[QStringLiteral("DT_ENTRADA")].Value(), TNotas[QStringLiteral("Num_Nota")].Value()});
    QDupli.SetFiltered(true);
    // Reopening makes an open cursor read with the new values; a closed one takes them when it is
    // next opened.
    if (QDupli.Active()) {
        QDupli.Close();
        QDupli.Open();
    }
}

// Moves TNotai to its last row as a side effect. When the limit is reached ProximoItem becomes 21,
// a number outside the range, and the result is false.
bool TDMNotas::ProximoItemProduto()
{
    const std::optional<int> n = proximoNumeroLinhaSimples(ultimoNumero(TNotai), false);
    ProximoItem = n.value_or(21);
    return n.has_value();
}

bool TDMNotas::ProximoItemMaoDeObra()
{
    const std::optional<int> n = proximoNumeroLinhaSimples(ultimoNumero(TNotaiMO), true);
    ProximoItem = n.value_or(1021);
    return n.has_value();
}

// Runs before the new row exists, so Abort leaves no half-made line behind. When it passes,
// ProximoItem already holds the number for the line.
void TDMNotas::TNotaiBeforeInsert(DataSet&)
{
    if (!ProximoItemProduto()) {
        dialogos().avisa(QString::fromUtf16(NumeroMaximoItens));
        Abort();
    }
}

void TDMNotas::TNotaiMOBeforeInsert(DataSet&)
{
    if (!ProximoItemMaoDeObra()) {
        dialogos().avisa(QString::fromUtf16(NumeroMaximoItens));
        Abort();
    }
}

void TDMNotas::TDupliAfterInsert(DataSet& ds)
{
    ds[QStringLiteral("Filial")].SetValue(TNotas[QStringLiteral("Filial")].Value());
    ds[QStringLiteral("SISTEMA")].SetAsString(QStringLiteral("0"));
    ds[QStringLiteral("Cod_Clifor")].SetValue(TNotas[QStringLiteral("Cod_Clifor")].Value());
    // Pads the invoice number with zeros to seven digits: 1234 becomes "0001234". A longer number
    // is kept whole.
    ds[QStringLiteral("DUPLICATA")].SetAsString(
        QStringLiteral("%1").arg(TNotas[QStringLiteral("Num_Nota")].AsInteger(), 7, 10, QLatin1Char('0')));
    ds[QStringLiteral("DATA_ENT")].SetValue(TNotas[QStringLiteral("DT_ENTRADA")].Value());
}

// The key has to be taken before the edit, while the row still holds the old values; afterwards
// the old copy could no longer be found from it.
void TDMNotas::QDupliBeforeEdit(DataSet& ds) { ExcluiDuplica2(ds.banco(), chaveDuplica2(ds)); }

// Covers the rows that the filter last set by ligaAoCabecalho lets through, edited or not, and
// leaves QDupli open past its last row.
void TDMNotas::restauraChavesDuplicatas()
{
    if (!QDupli.Active())
        QDupli.Open();
    QDupli.First();
    while (!QDupli.Eof()) {
        AtualizaDuplica2(QDupli.banco(), chaveDuplica2(QDupli));
        QDupli.Next();
    }
}

TDMNotas& DMNotas() { return modulo<TDMNotas>(); }

void liberaDMNotas() { liberaModulo<TDMNotas>(); }

} // namespace krav
