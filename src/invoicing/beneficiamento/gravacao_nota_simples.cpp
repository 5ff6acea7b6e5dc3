/*
 * Finishes the saving of an invoice: stores its receivable keys, remarks and discount in one
 * transaction, then works out the labour values for printing, offers to print and writes the
 * companion document. The printing values live in one shared object that is overwritten by each
 * save that gets past the transaction. They are set before the print call and are also what the
 * companion receives.
 */
#include "invoicing/beneficiamento/gravacao_nota_simples.h"

#include "core/arredondamento.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/TFoCadNFRemessa.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/beneficiamento/companheira_nota_simples.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "services/duplica2.h"

namespace krav {

// One object for the whole program, created on first use; callers get a reference, so a change is
// seen by all of them.
ValoresImpressaoSimples& valoresImpressaoSimples()
{
    static ValoresImpressaoSimples v;
    return v;
}

// For these models `GravaNotaSimples` skips the question and the print call with it, and goes
// straight to the companion.
bool semPerguntaImpressaoSimples(int fatModNf)
{
    for (int f : {89, 73, 83, 221})
        if (f == fatModNf)
            return true;
    return false;
}

namespace {

/// The sale-documents module on the document, for the print dispatcher.
void posicionaParaImpressao(const ChaveDocumento& k)
{
    Table& n = DMMovPed().TNotas;
    if (!n.Active())
        n.Open();
    // The values follow the order branch, number, type, client, entry date, which the table's key
    // must match.
    n.FindKey({k.filial, k.numNota, k.tipoNota, k.codClifor, k.dtEntrada});
}

} // namespace

// False before the commit means a failed transaction; after it, the result is that of the
// companion, and the main document stays saved either way.
bool GravaNotaSimples(Banco& b, const EntradaGravacaoSimples& e)
{
    registraTabelasFatura();
    defineTabelaDuplica2();
    for (const char* t : {"Notas", "Notai", "Obserfat", "Duplicat", "duplica2", "HISTEST", "Estado"})
        b.garanteTabela(QString::fromLatin1(t));
    const ChaveDocumento& k = e.chave;
    const QVariant entrada = b.paraMotor(k.dtEntrada, TipoCampo::Date);

    int estHist = 0;
    QString estado;
    ConsultaLinhas(b, QStringLiteral("SELECT Est_Hist, ESTADO FROM Notas") + OndeDocumentoNota, valoresChaveNota(b, k),
                   [&](const LinhaConsulta& q) {
                       estHist = int(q.inteiro(0));
                       estado = q.texto(1).trimmed();
                   });
    try {
        Transacao tr(b);
        // The grid took the key copies away while it edited.
        std::vector<ChaveDuplica2> chaves;
        // There is no filter on `SISTEMA` here; its value is read from each row because it is part
        // of the key to restore.
        ConsultaLinhas(b,
                       QStringLiteral("SELECT SISTEMA, DATA_VEN, DUPLICATA FROM Duplicat WHERE Filial = ? AND Cod_Clifor = ? "
                                      "AND DATA_ENT = ? AND Nota = ?"),
                       {k.filial, k.codClifor, entrada, k.numNota}, [&](const LinhaConsulta& q) {
                           chaves.push_back({k.filial, q.texto(0), q.data(1), q.texto(2), k.codClifor, k.dtEntrada});
                       });
        for (const ChaveDuplica2& c : chaves)
            AtualizaDuplica2(b, c);
        // Lines past the memo's last are left as they are.
        for (qsizetype i = 0; i < e.observacoes.size(); ++i) {
            // Remarks are numbered from 1001: the first line is 1001, the second 1002.
            const QVariantList chave{k.filial, k.codClifor, k.numNota, entrada, int(1001 + i)};
            const int feitas = b.executaPreparada(QStringLiteral("UPDATE Obserfat SET OBSERFAT = ? WHERE Filial = ? AND "
                                                                 "Cod_Clifor = ? AND Num_Nota = ? AND DT_ENTRADA = ? AND Seq_Obs = ?"),
                                                  QVariantList{e.observacoes[i]} + chave)
                                   .numRowsAffected();
            // No row updated means this remark is new. The text is bound first in the UPDATE but
            // last in the INSERT.
            if (feitas == 0)
                b.executaPreparada(QStringLiteral("INSERT INTO Obserfat (Filial, Cod_Clifor, Num_Nota, DT_ENTRADA, Seq_Obs, "
                                                  "OBSERFAT) VALUES (?, ?, ?, ?, ?, ?)"),
                                   chave + QVariantList{e.observacoes[i]});
        }
        // When the discount falls on the labour, `VLR_DESCON` keeps its stored value and the
        // discount is taken from the labour values below.
        if (!e.descontoNaMaoDeObra)
            b.executaPreparada(QStringLiteral("UPDATE Notas SET VLR_DESCON = ?") + OndeDocumentoNota,
                               QVariantList{e.desconto.paraDouble()} + valoresChaveNota(b, k));
        tr.confirma();
    } catch (const std::exception& ex) {
        dialogos().erro(QString::fromUtf8(ex.what()));
        return false;
    }

    // From here on the document is committed, so the steps below work on stored data and cannot
    // undo it.
    const QString tipoEdi =
        b.escalar(QStringLiteral("SELECT TIPO_EDI FROM HISTEST WHERE Est_Hist = ?"), {estHist}).toString().trimmed();
    if (tipoEdi == QLatin1String("01") || tipoEdi == QLatin1String("03"))
        exibeCadNFRemessa()({k.filial, k.numNota, k.tipoNota, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date)});

    const Moeda icmsSai =
        Moeda::deDouble(b.escalar(QStringLiteral("SELECT Icms_Sai FROM Estado WHERE ESTADO = ?"), {estado}).toDouble());
    ValoresImpressaoSimples& v = valoresImpressaoSimples();
    v = {e.totalMaoDeObra, e.icmsMaoDeObra};
    if (e.descontoNaMaoDeObra) {
        v.totalMaoDeObra -= e.desconto;
        // Labour 1000.00 with ICMS 180.00, a discount of 100.00 and a rate of 18 give 900.00 and
        // 162.00. An ICMS of zero is left alone, otherwise it would turn negative.
        if (v.icmsMaoDeObra != Moeda())
            v.icmsMaoDeObra -= ArredondaAbnt(2, Moeda::deDouble(icmsSai.paraDouble() * e.desconto.paraDouble() / 100));
    }
    if (!semPerguntaImpressaoSimples(e.fatModNf) &&
        dialogos().confirma(QString::fromUtf16(ConfirmaEmissao), Botao::Ok | Botao::Cancelar) == Botao::Ok &&
        servicosGravacaoNota().ImprimeNotaFiscal) {
        // The print handler takes no arguments, so the module's `TNotas` has to be on this
        // document before the call.
        posicionaParaImpressao(k);
        servicosGravacaoNota().ImprimeNotaFiscal();
    }

    // The labour and ICMS passed here already have any labour discount taken off; `desconto` goes
    // along as a separate value.
    const MaoDeObraCompanheira mo{v.totalMaoDeObra, v.icmsMaoDeObra, e.desconto, icmsSai, estado};
    return GravaCompanheiraNotaSimples(b, k, mo, e.fatModNf);
}

} // namespace krav
