/*
 * Prints the receipt of one settlement and gives that settlement a lasting number. After the
 * confirmation the data is read first, then the number is fetched or assigned in its own
 * transaction, and only then is the output opened and the page written. Keeping that order means a
 * settlement that does not exist takes no number, and one whose print fails keeps the number it
 * got. A separate helper fills the generic payment receipt from values its caller already has,
 * without touching the database.
 */
#include "receivables/recibo_baixa.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/extenso.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/resultado.h"
#include "print/motor_impressao.h"
#include "receivables/baixas_sql.h"
#include "receivables/gravacao_baixa.h"
#include "receivables/tabelas_receber.h"
#include "services/usuarios.h"

namespace krav {

// Rows down to 15 are fixed; from the origins on, each position is counted from the last row
// written. The caller clears the page beforehand and sends it afterwards.
void EscreveReciboBaixa(MotorImpressao& m, const ReciboBaixa& r)
{
    const auto escreve = [&](int linha, int coluna, const QString& t) { m.ImprimeTextoPosicao(linha, coluna, t); };
    const QString traco(80, QLatin1Char('-'));
    escreve(1, 1, traco);
    escreve(2, 23, QStringLiteral("R E C I B O   D E   P A G A M E N T O"));
    escreve(3, 1, traco);
    escreve(5, 4, QStringLiteral("NUMERO......: ") + Format(QStringLiteral("%6.6d"), {r.numero}));
    escreve(5, 59, QStringLiteral("VALOR: ") + Format(QStringLiteral("%12.2n"), {r.valor}));
    escreve(7, 4, QStringLiteral("RECEBEMOS DE: ") + r.nomeCliente);
    escreve(8, 4, QStringLiteral("CPF/CNPJ....: ") + r.cgcCliente);
    // The 120 asterisks guarantee that both 60-character slices are full. Words of 75 characters
    // fill the first row and put 15 characters plus 45 asterisks on the second; text past 120 is
    // cut. Column 18 lines the second row up with the first, whose 14-character label starts at
    // column 4.
    const QString extenso = TValorPorExtenso::porExtenso(r.valor.paraDouble()) + QString(120, QLatin1Char('*'));
    escreve(9, 4, QStringLiteral("A QUANTIA DE: ") + extenso.left(60));
    escreve(10, 18, extenso.mid(60, 60));
    escreve(12, 4, QStringLiteral("REF. TITULO.: ") + r.duplicata);
    escreve(12, 34, QStringLiteral("DE: ") + DateToStr(r.emissao));
    escreve(12, 56, QStringLiteral("VENCIMENTO: ") + DateToStr(r.vencimento));
    escreve(14, 4, QStringLiteral("ORIGEM DO VALOR"));
    escreve(15, 4, QString(44, QLatin1Char('-')));
    // Starts on the dashed row, since the loop steps down before it writes. Two origins take rows
    // 16 and 17, so the date falls on row 19 and the CNPJ on row 25; ten origins bring the CNPJ to
    // row 33, the page length set by the caller.
    int linha = 15;
    for (const auto& [servico, valor] : r.origens) {
        ++linha;
        // Cut to 30 characters, ending at column 33, so that a long service name stays clear of
        // the value at column 36.
        escreve(linha, 4, servico.left(30));
        escreve(linha, 36, Format(QStringLiteral("%12.2n"), {valor}));
    }
    const int R = linha + 2;
    escreve(R, 34, r.cidadeFilial + QStringLiteral(", ") + FormatDateTime(QStringLiteral("dd \"de\" mmmm \"de\" yyyy"), r.pagamento) +
                       QLatin1Char('.'));
    escreve(R + 4, 33, QString(45, QLatin1Char('_')));
    escreve(R + 5, 34, r.nomeFilial + QStringLiteral(" - ") + r.operador);
    escreve(R + 6, 34, QStringLiteral("CNPJ: ") + r.cgcFilial);
}

std::optional<ReciboBaixa> LeReciboBaixa(Banco& b, const ChaveDuplicata& c, int seq, const QString& usuario)
{
    registraTabelasReceber();
    // The origins query below reads these two tables, so they are made sure of before any reading
    // starts.
    for (const char* t : {"OrigDupl", "Servico"})
        b.garanteTabela(QString::fromLatin1(t));
    std::optional<ReciboBaixa> r;
    // A null `Num_Seq` is treated as sequence 0, here and in the number queries, so all of them
    // find the same settlement. The key values bind first and `seq` last, in the order of the
    // placeholders.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT x.VALOR, x.DATA_PAG, x.NumRecibo FROM Baixadpl x WHERE %1 AND COALESCE(x.Num_Seq, 0) = ?")
                       .arg(baixas_sql::daDuplicata(b, QStringLiteral("x"))),
                   c.valores(b) + QVariantList{seq}, [&](const LinhaConsulta& l) {
                       r = ReciboBaixa();
                       r->valor = l.moeda(0);
                       r->pagamento = l.data(1);
                       r->numero = l.inteiro(2);
                   });
    if (!r)
        return r;
    r->duplicata = c.duplicata;
    // The client is joined from the left, so a receivable whose client is gone still delivers its
    // dates.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT d.DATA_EMI, d.DATA_VEN, c.NOME, c.CGC FROM Duplicat d LEFT JOIN Clifor c ON "
                                  "c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor WHERE d.Filial = ? AND d.SISTEMA = ? AND "
                                  "d.Cod_Clifor = ? AND d.DUPLICATA = ? AND d.DATA_ENT = ?"),
                   c.valores(b), [&](const LinhaConsulta& l) {
                       r->emissao = l.data(0);
                       r->vencimento = l.data(1);
                       r->nomeCliente = l.texto(2);
                       r->cgcCliente = l.texto(3);
                   });
    // Ordering by service and then value keeps the rows in the same order on a reprint. Service
    // code 0 has a fixed label instead of the name from the service table.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT o.Cod_Serv, s.Desc_Serv, o.Vlr_Serv FROM OrigDupl o LEFT JOIN Servico s ON "
                                  "s.Cod_Serv = o.Cod_Serv WHERE o.Filial = ? AND o.Sistema = ? AND o.Cod_Clifor = ? AND "
                                  "o.Duplicata = ? AND o.Data_Ent = ? ORDER BY o.Cod_Serv, o.Vlr_Serv"),
                   c.valores(b), [&](const LinhaConsulta& l) {
                       r->origens.push_back({l.inteiro(0) == 0 ? QStringLiteral("HONORARIOS") : l.texto(1), l.moeda(2)});
                   });
    ConsultaLinhas(b, QStringLiteral("SELECT FIL_CIDADE, NOME, CGC FROM Filial WHERE Filial = ?"), {c.filial},
                   [&](const LinhaConsulta& l) {
                       r->cidadeFilial = l.texto(0);
                       r->nomeFilial = l.texto(1);
                       r->cgcFilial = l.texto(2);
                   });
    defineTabelasUsuarios();
    b.garanteTabela(QStringLiteral("Usuarios"));
    // The name printed is that of the user passed in, not of anyone recorded on the settlement, so
    // a reprint by another user shows that other name.
    r->operador = ConsultaValor(b, QStringLiteral("SELECT Nome FROM Usuarios WHERE Codigo = ?"), {usuario}).toString();
    return r;
}

namespace {

qint64 numeroDaBaixa(Banco& b, const ChaveDuplicata& c, int seq)
{
    Resultado r = roda(b,
                       QStringLiteral("SELECT x.NumRecibo FROM Baixadpl x WHERE %1 AND COALESCE(x.Num_Seq, 0) = ?")
                           .arg(baixas_sql::daDuplicata(b, QStringLiteral("x"))),
                       c.valores(b) + QVariantList{seq});
    // Gives 0 both when the settlement has no number yet and when it is not found; callers that
    // need to tell these apart must check for the settlement first.
    return r.proxima() ? r.valor(0).toLongLong() : 0;
}

} // namespace

// Expects an existing settlement, which `ImprimeReciboBaixa` ensures by reading it first. The
// first test answers reprints without a transaction or the counter's lock.
qint64 NumeroReciboBaixa(Banco& b, const ChaveDuplicata& c, int seq)
{
    if (const qint64 n = numeroDaBaixa(b, c, seq); n != 0)
        return n;
    Transacao tr(b);
    // The counter's lock orders two stations receipting the same settlement:
    // the second finds the first one's number.
    const qint64 novo = ProximoContadorReceber(b, c.filial, QStringLiteral("NumRecibo"));
    // Must be read again after the counter, not before. If the counter stood at 41 and another
    // station has just committed 42, this one draws 43, finds 42 on the settlement and returns it;
    // leaving without `confirma` rolls the raise back, so 43 is not used up.
    if (const qint64 n = numeroDaBaixa(b, c, seq); n != 0)
        return n;
    // Number and counter are committed together, so a failure here leaves neither changed.
    roda(b,
         QStringLiteral("UPDATE Baixadpl SET NumRecibo = ? WHERE %1 AND COALESCE(Num_Seq, 0) = ?")
             .arg(baixas_sql::daDuplicata(b, QStringLiteral("Baixadpl"))),
         QVariantList{novo} + c.valores(b) + QVariantList{seq});
    tr.confirma();
    return novo;
}

DadosRecibo reciboGenericoDaBaixa(const QString& sistema, const QString& nomeClifor, const QString& nomeFilial,
                                  const QDate& pagamento, const QString& duplicata, const QDate& vencimento, Moeda valor)
{
    // Any system other than "1" is treated as receivable, the same rule the generic receipt uses.
    const bool receber = sistema != QLatin1String("1");
    DadosRecibo r;
    r.dataPagamento = DateToStr(pagamento);
    r.pagador = receber ? nomeClifor : nomeFilial;
    r.declarante = receber ? nomeFilial : nomeClifor;
    r.valor = Format(QStringLiteral("%.2m"), {valor});
    r.vencimento = DateToStr(vencimento);
    r.documento = duplicata;
    return r;
}

bool ImprimeReciboBaixa(MotorImpressao& m, Banco& b, const ChaveDuplicata& c, int seq, const QString& usuario,
                        const std::function<void()>& aoConfirmar)
{
    // The page settings are in place before the set-up dialog opens and are set again after it, so
    // the page is laid out with these values whatever happened in between.
    m.NumeroPagina = 1;
    m.LinhasPorPagina = 33;
    m.QtdLinhasPagina = 33;
    m.QtdColunasPagina = 80;
    m.SelecionaTipoImpressao();
    if (dialogos().confirma(QStringLiteral("Confirma Emissao")) != Botao::Sim)
        return false;
    // Calling an empty `std::function` would throw, hence the test. The callback follows the
    // user's yes and runs before the database is read, so it does not tell the caller that a
    // receipt came out.
    if (aoConfirmar)
        aoConfirmar();
    std::optional<ReciboBaixa> r;
    try {
        r = LeReciboBaixa(b, c, seq, usuario);
        if (!r)
            return false;
        // Replaces the number just read, which is 0 on a first receipt.
        r->numero = NumeroReciboBaixa(b, c, seq);
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
        return false;
    }
    m.NumeroPagina = 1;
    m.QtdLinhasPagina = 33;
    m.QtdColunasPagina = 80;
    m.LinhaAtual = 1;
    m.AbreSaidaImpressao();
    m.LimpaPagina();
    EscreveReciboBaixa(m, *r);
    m.ImprimePagina();
    m.FechaSaidaImpressao();
    return !m.falhou();
}

} // namespace krav
