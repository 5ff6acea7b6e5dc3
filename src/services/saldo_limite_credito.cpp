/*
 * Adds up what a client still owes on the current branch. One joined query returns a row per
 * receivable and settlement; PercorreDuplicatasCliente folds consecutive rows with the same key
 * into one DuplicataCliente and hands it to a callback. SaldoLimiteCredito is such a callback: it
 * filters, subtracts settlements and collects unregistered histories for a single message at the
 * end. The folding relies on the query's order, so the SQL and the row handler must change
 * together.
 */
#include "services/saldo_limite_credito.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/apoio_modulos.h"
#include "data/dialeto.h"
#include "data/sessao.h"
#include "data/consulta_linhas.h"



namespace krav {

void defineTabelasSaldoCliente()
{
    defineCompactaSeAusente(QStringLiteral("Histcc"),
                            QStringLiteral("Cod_Histo:SI;DESC_HISTO:S40;Tipo_Histo:S1;DEVE_HISTO:S1;TipoContabil:S1;Cta_Juros:I"),
                            QStringLiteral("Cod_Histo"));
}

namespace {

// The read, written once per engine. The settlements have no key: they are
// joined on their index's expressions, and on SQLite the receivable's side
// is written without affinity ("+d.x"), which is what lets the engine seek
// that index from a join instead of scanning the table.
const QString& leituraDuplicatas(Banco& b)
{
    // One text per engine, built on first use and then kept. The engine number is used as the
    // index, so it has to stay within 0 and 1.
    static QString porMotor[2];
    QString& sql = porMotor[dialeto::numeroDoMotor(b)];
    if (sql.isEmpty()) {
        static const std::pair<const char*, TipoCampo> kLigacao[] = {{"Filial", TipoCampo::Smallint},
                                                                     {"SISTEMA", TipoCampo::String},
                                                                     {"Cod_Clifor", TipoCampo::Integer},
                                                                     {"DUPLICATA", TipoCampo::String},
                                                                     {"DATA_ENT", TipoCampo::Date}};
        QStringList ligacao;
        for (const auto& [campo, tipo] : kLigacao)
            ligacao << expressaoOrdem(b, QStringLiteral("bx.") + QLatin1String(campo), tipo, true, false) +
                           QStringLiteral(" = ") + dialeto::semIndice(b, QStringLiteral("d.") + QLatin1String(campo));
        // The row handler reads these columns by position, 0 to 12, so a new column belongs at the
        // end. The left joins keep receivables without settlements, and settlements whose history
        // is not registered. A settlement with a null history code looks for history 0.
        sql = QStringLiteral("SELECT d.VALOR, d.DUPLICATA, d.DATA_ENT, d.Nota, d.DATA_VEN, c.DTINILIMAT, "
                             "bx.Filial, bx.Cod_Histo, bx.VALOR, h.Cod_Histo, h.Tipo_Histo, d.TIPO_VCTO, bx.DATA_PAG "
                             "FROM Duplicat d "
                             "LEFT JOIN Clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor "
                             "LEFT JOIN Baixadpl bx ON %1 "
                             "LEFT JOIN Histcc h ON h.Cod_Histo = COALESCE(bx.Cod_Histo, 0) "
                             "WHERE d.Filial = ? AND d.SISTEMA = '0' AND d.Cod_Clifor = ? "
                             "ORDER BY d.DUPLICATA, d.DATA_ENT")
                  .arg(ligacao.join(QStringLiteral(" AND ")));
    }
    return sql;
}

} // namespace

// The same object is refilled for each receivable, so a callback that wants to keep one must copy
// it. Exceptions from the callback are not caught here.
void PercorreDuplicatasCliente(int cliente, const std::function<void(const DuplicataCliente&)>& cada)
{
    defineTabelasSaldoCliente();
    Banco& b = bancoEmpresa();
    for (const char* t : {"Duplicat", "Baixadpl", "Histcc", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));
    // One pass over the receivables in key order, each followed by its
    // settlements.
    DuplicataCliente d;
    // The entry date is compared as the text the engine returned, which avoids converting it for
    // rows that continue the same receivable.
    QString data;
    bool tem = false;
    ConsultaLinhas(b, leituraDuplicatas(b), {contexto().FilialAtual, cliente}, [&](const LinhaConsulta& l) {
        const QString duplicata = l.texto(1);
        const QString entrada = l.texto(2);
        // A change in number or entry date starts a new receivable, and only then is the previous
        // one complete and delivered. Three settlements of one receivable arrive as three rows:
        // the first fills the header fields, the other two only add to baixas.
        if (!tem || duplicata != d.duplicata || entrada != data) {
            if (tem)
                cada(d);
            tem = true;
            data = entrada;
            d.duplicata = duplicata;
            d.valor = l.real(0);
            d.nota = int(l.inteiro(3));
            d.entrada = l.data(2);
            d.vencimento = l.data(4);
            d.tipoVencimento = l.texto(11);
            d.inicioLimite = l.data(5);
            d.baixas.clear();
        }
        // Filial comes from the settlement's own table, so null here means the join found none and
        // the receivable stays without baixas. Column 9 answers the same question for the history.
        if (!l.nulo(6))
            d.baixas.push_back({int(l.inteiro(7)), l.real(8), !l.nulo(9), l.texto(10), l.data(12)});
    });
    // No later key follows the last receivable, so it is delivered here; a client without rows
    // gets no call.
    if (tem)
        cada(d);
}

std::optional<Moeda> SaldoLimiteCredito(int cliente, int notaExcluida)
{
    QString relatorio;
    Moeda total;
    try {
        PercorreDuplicatasCliente(cliente, [&](const DuplicataCliente& d) {
            // With a start date of 10 March, a receivable due on the 10th is left out and one due
            // on the 11th counts; one without a due date is left out too. Without a start date
            // nothing is filtered. Those left out also do not report unregistered histories.
            if (d.inicioLimite.isValid() && (!d.vencimento.isValid() || d.vencimento <= d.inicioLimite))
                return;
            // The stored values carry at most four decimals: their difference
            // read back to four decimals is exact.
            double aberto = d.valor;
            bool zerada = false;
            // A receivable of 100 with settlements of 30 under type "1" and 20 under another type
            // stays open at 70. If either history were missing it would add 0 instead. The loop
            // goes on after a missing one so that the others are listed as well.
            for (const DuplicataCliente::Baixa& b : d.baixas) {
                if (!b.historicoExiste) {
                    zerada = true;
                    relatorio += QStringLiteral("\rDuplicata : ") + d.duplicata + QStringLiteral(" *** Histórico : ") +
                                 QString::number(b.historico);
                } else if (b.tipoHistorico == QLatin1String("1")) {
                    aberto -= b.valor;
                }
            }
            // The excluded invoice is tested only here, after the settlements were checked, so its
            // unregistered histories still appear in the report.
            if (!zerada && !(notaExcluida != 0 && d.nota == notaExcluida))
                total += Moeda::deDouble(aberto);
        });
    } catch (const std::exception& e) {
        dialogos().erro(QStringLiteral("Erro ao ler saldo limite crédito cliente\\fornecedor!\r\r") +
                        QString::fromUtf8(e.what()));
        // Returning the partial total would understate the debt; the empty optional forces the
        // caller to tell a failed read from a zero balance.
        return std::nullopt;
    }
    if (!relatorio.isEmpty())
        dialogos().erro(QStringLiteral("Historico baixa duplicata não cadastrado:\r") + relatorio);
    return total;
}

} // namespace krav
