/*
 * Opens a new invoice by taking a number and inserting its header, and undoes that on cancel. The
 * key returned by the first function identifies the document in the second, which must receive it
 * as the rows hold it at that moment. Both do their writes in a transaction and turn exceptions
 * into a message and an empty or false result.
 */
#include "invoicing/beneficiamento/entrada_nota_simples.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "services/duplica2.h"


namespace krav {

namespace {

void garanteTabelas(Banco& b)
{
    registraTabelasFilial();
    registraTabelasFatura();
    defineTabelaDuplica2();
    for (const char* t : {"Filial", "Notas", "Notai", "Duplicat", "duplica2"})
        b.garanteTabela(QString::fromLatin1(t));
}

} // namespace

std::optional<ChaveDocumento> IniciaNotaSimples(Banco& b, int filial, const QDate& hoje)
{
    garanteTabelas(b);
    try {
        Transacao tr(b);
        // The increment shares the transaction with the INSERT below, so a header that fails to
        // insert does not use up a number.
        const int numero = int(b.incrementaContador(QStringLiteral("Filial"), {QStringLiteral("Filial")}, {filial},
                                                    QStringLiteral("UltimaNota"), 1, EsperaNumeracaoMs));
        const QVariant historico =
            b.escalar(QStringLiteral("SELECT FATHISTEST FROM Filial WHERE Filial = ?"), {filial});
        // The document starts as type 1 with client 0, and both values are part of its key.
        const ChaveDocumento k{filial, numero, 1, 0, hoje};
        b.executaPreparada(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, "
                                          "DT_EMISSAO, SISTEMA, SERIE, Est_Hist) VALUES (?, ?, ?, ?, ?, ?, 'F', 'M1', ?)"),
                           valoresChaveNota(b, k) + QVariantList{b.paraMotor(hoje, TipoCampo::Date), historico.toInt()});
        tr.confirma();
        return k;
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// Failing to lock the branch does not stop the cancel: the document is still deleted, and only the
// number is not given back.
bool CancelaNotaSimples(Banco& b, const ChaveDocumento& k)
{
    garanteTabelas(b);
    // The counter is given back only under the branch row's lock: a station
    // holding it may be numbering from the value it read.
    const quint64 dono = novoDonoNotaSimples();
    const bool travouFilial = b.travaRegistro(QStringLiteral("Filial"), QString::number(k.filial), dono);
    try {
        Transacao tr(b);
        // Cancelling 120 while the counter is 120 sets it to 119. If it already stands at 121 no
        // row matches, and 120 stays unused.
        if (travouFilial)
            b.executaPreparada(QStringLiteral("UPDATE Filial SET UltimaNota = UltimaNota - 1 WHERE Filial = ? AND "
                                              "UltimaNota = ? AND UltimaNota > 0"),
                               {k.filial, k.numNota});
        const QVariant entrada = b.paraMotor(k.dtEntrada, TipoCampo::Date);
        // The keys are collected before anything is deleted, because the due date in a `duplica2`
        // key comes from the `Duplicat` row about to go.
        std::vector<ChaveDuplica2> chaves;
        ConsultaLinhas(b,
                       QStringLiteral("SELECT DUPLICATA, DATA_VEN FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND "
                                      "Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ?"),
                       {k.filial, k.codClifor, entrada, k.numNota}, [&](const LinhaConsulta& q) {
                           chaves.push_back({k.filial, QStringLiteral("0"), q.data(1), q.texto(0), k.codClifor, k.dtEntrada});
                       });
        for (const ChaveDuplica2& c : chaves) {
            ExcluiDuplica2(b, c);
            b.executaPreparada(QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? "
                                              "AND DATA_ENT = ? AND DUPLICATA = ?"),
                               {k.filial, k.codClifor, entrada, c.duplicata});
        }
        // The lines go before their header, both by the full document key.
        b.executaPreparada(QStringLiteral("DELETE FROM Notai") + OndeDocumentoNota, valoresChaveNota(b, k));
        b.executaPreparada(QStringLiteral("DELETE FROM Notas") + OndeDocumentoNota, valoresChaveNota(b, k));
        tr.confirma();
    } catch (const std::exception& e) {
        b.liberaTudo(dono);
        dialogos().erro(QString::fromUtf8(e.what()));
        return false;
    }
    b.liberaTudo(dono);
    return true;
}

} // namespace krav
