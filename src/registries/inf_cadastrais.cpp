/*
 * Gathers one client's figures for a period: registry data, receivables with their payments,
 * outgoing invoices and the credit position. ConsultaInfCadastrais lets leCadastro, leRecebimentos
 * and leNotas each fill its part of one InfCadastrais, then derives the average delay, the payment
 * text and the credit balance from what they left there. The registry row is read in the branch
 * the caller gives, the invoices in the context's current branch. The order matters at the end:
 * the average needs the settlement totals, and the credit balance needs the limit from the
 * registry row.
 */
#include "registries/inf_cadastrais.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dialeto.h"
#include "data/consulta_linhas.h"
#include "data/lista_codigos.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "services/saldo_limite_credito.h"

#include <vector>

namespace krav {

QString formataValorInf(Moeda v) { return FormatFloat(QStringLiteral("##,###,##0.00"), v); }

// A blank text, one that leListaCodigos cannot read and a list without codes all give nullopt, so
// a returned list is never empty. leNotas then leaves its join out and takes the invoices of every
// history.
std::optional<QList<qint64>> historicosNotas(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return std::nullopt;
    std::optional<QList<qint64>> r = leListaCodigos(texto);
    if (r && r->isEmpty())
        return std::nullopt;
    return r;
}

namespace {

const QString kTabelaHistoricos = QStringLiteral("ListaHistNotasInf");

// The client's row with its bank, concept and payment term, in one read.
const QString& sqlCadastro()
{
    // The loop appends VCT_VENC1 to VCT_VENC10 after the term's description, as columns 15 to 24.
    // leCadastro reads by position, so a column added or moved here must be changed there too. The
    // LEFT JOINs keep the client's row when it has no bank, concept or payment term.
    static const QString sql = [] {
        QString dias;
        for (int i = 1; i <= 10; ++i)
            dias += QStringLiteral(", v.VCT_VENC%1").arg(i);
        return QStringLiteral("SELECT c.NOME, c.FANTASIA, c.CGC, c.TELEFONE1, c.E_Mail, c.OBSERVACAO, c.Observa2, "
                              "c.DATA_CAD, c.DATA_ULTC, c.VALOR_ULTC, c.LIMITCRED, b.NOME, k.Cod_Conc, k.DESC_CONC, "
                              "v.Descricao%1 FROM Clifor c "
                              "LEFT JOIN Banco b ON b.Filial = c.Filial AND b.Cod_Banco = c.Cod_Banco "
                              "LEFT JOIN Conceito k ON k.Cod_Conc = c.Cod_Conc "
                              "LEFT JOIN Vencto v ON v.Filial = c.Filial AND v.Vct_Codigo = c.Vct_Codigo "
                              "WHERE c.Filial = ? AND c.Cod_Clifor = ?")
            .arg(dias);
    }();
    return sql;
}

void leCadastro(Banco& b, int filial, int cliente, InfCadastrais& r)
{
    ConsultaLinhas(b, sqlCadastro(), {filial, cliente}, [&](const LinhaConsulta& l) {
        r.nome = l.texto(0);
        r.fantasia = l.texto(1);
        r.cgc = l.texto(2);
        r.fone = l.texto(3);
        r.email = l.texto(4);
        r.observacao = l.texto(5);
        r.observacao2 = l.texto(6);
        r.clienteDesde = l.data(7);
        // The last purchase and its value are stored in the registry row, so the period asked for
        // does not limit them.
        r.ultimaCompra = l.data(8);
        r.valorUltimaCompra = Moeda::deDouble(l.real(9));
        r.limite = Moeda::deDouble(l.real(10));
        r.banco = l.texto(11);
        // The code tells whether the join found a concept; without one the text stays empty
        // instead of showing a lone " - ".
        if (!l.nulo(12))
            r.conceito = QString::number(l.inteiro(12)) + QStringLiteral(" - ") + l.texto(13);
        // VCT_VENC1 stands for the whole term: when it is null, the description and the ten days
        // all stay blank.
        if (!l.nulo(15)) {
            r.condicao = l.texto(14);
            QStringList d;
            for (int i = 15; i < 25; ++i)
                d << QString::number(l.inteiro(i));
            r.prazo = d.join(QLatin1Char(' '));
        }
    });
}

// Receivables of the period and how they were paid. Settlements belong to
// their receivable by the whole key, entry date included, so two
// receivables of one number never share their payments.
void leRecebimentos(int cliente, const QDate& inicio, const QDate& fim, InfCadastrais& r, bool& aVista)
{
    std::vector<std::pair<qint64, int>> tabela; // delay, payments
    PercorreDuplicatasCliente(cliente, [&](const DuplicataCliente& d) {
        // The entry date alone puts a receivable in the period, both ends included. Its
        // settlements then count whatever their own dates are.
        if (!d.entrada.isValid() || d.entrada < inicio || d.entrada > fim)
            return;
        // One receivable of another type is enough to clear the flag. With no receivable in the
        // period it stays true, and the payment text becomes "A VISTA".
        if (d.tipoVencimento != QLatin1String("A"))
            aVista = false;
        Moeda aberto = Moeda::deDouble(d.valor);
        for (const DuplicataCliente::Baixa& b : d.baixas) {
            // A history nobody registered counts as a payment here.
            if (b.historicoExiste && b.tipoHistorico != QLatin1String("1"))
                continue;
            ++r.pagamentos;
            // Signed days from due date to payment: due on the 10th, a payment on the 13th gives 3
            // and one on the 8th gives -2. Early payments therefore offset late ones in
            // somaAtrasos.
            const qint64 atraso = d.vencimento.daysTo(b.pagamento);
            r.somaAtrasos += atraso;
            if (atraso < 0)
                ++r.antecipados;
            else if (atraso == 0)
                ++r.emDia;
            // A vector searched in sequence, not a map, because the lines must come out in the
            // order the delays were first met.
            auto it = std::find_if(tabela.begin(), tabela.end(), [&](const auto& e) { return e.first == atraso; });
            if (it == tabela.end())
                tabela.emplace_back(atraso, 1);
            else
                ++it->second;
            aberto -= Moeda::deDouble(b.valor);
            // The comparison is strict, so of several settlements on the latest day the first one
            // met gives the value.
            if (b.pagamento.isValid() && (!r.ultimoPagamento.isValid() || b.pagamento > r.ultimoPagamento)) {
                r.ultimoPagamento = b.pagamento;
                r.valorUltimoPagamento = Moeda::deDouble(b.valor);
            }
        }
        // Settlements skipped above did not reduce the balance, so a receivable closed only by
        // those still counts as open. An overpaid one falls below zero and does not count.
        if (aberto > Moeda())
            ++r.abertos;
    });
    for (const auto& [atraso, n] : tabela)
        r.atrasos << QStringLiteral("%1 dia(s) - %2 título(s)").arg(atraso).arg(n);
}

// The outgoing invoices of the period, each with whether it has
// receivables, in one read ordered by value: the client's invoice numbers
// with receivables are gathered once, not searched again per invoice. The nature is compared as text
// ("51" and "5102" sort after "499", "1102" before it) on both engines.
void leNotas(Banco& b, int cliente, const QDate& inicio, const QDate& fim, const QString& historicos,
             const std::function<void(int, int)>& progresso, InfCadastrais& r)
{
    QString junta;
    // The codes are stored before the query runs because the join reads them from that table.
    // Being an inner join, it keeps only invoices whose Est_Hist is listed.
    if (const std::optional<QList<qint64>> codigos = historicosNotas(historicos)) {
        preencheListaCodigos(b, kTabelaHistoricos, *codigos);
        junta = QStringLiteral(" JOIN %1 h ON h.Codigo = n.Est_Hist").arg(kTabelaHistoricos);
    }
    const QString natureza = dialeto::numeroComoTexto(b, QStringLiteral("n.Nat_Oper"), 6);
    // The subquery's two placeholders come first in the text, so branch and client are bound
    // twice, then the dates. COALESCE ranks a null value as zero instead of leaving its place to
    // each engine's own null order.
    const QString sql =
        QStringLiteral("SELECT n.Num_Nota, n.VLR_NOTA, n.DT_ENTRADA, "
                       "CASE WHEN n.Num_Nota IN (SELECT d.Nota FROM Duplicat d WHERE d.Filial = ? "
                       "AND d.SISTEMA = '0' AND d.Cod_Clifor = ?) THEN 1 ELSE 0 END "
                       "FROM Notas n%1 "
                       "WHERE n.Filial = ? AND n.Cod_Clifor = ? AND %2 > '499' AND n.DT_ENTRADA BETWEEN ? AND ? "
                       "ORDER BY COALESCE(n.VLR_NOTA, 0), n.DT_ENTRADA, n.Num_Nota")
            .arg(junta, natureza);
    struct Nota {
        Moeda valor;
        QDate entrada;
        bool temDuplicatas;
    };
    // The rows are collected before the walk so that progresso knows the total from its first
    // call.
    std::vector<Nota> notas;
    ConsultaLinhas(b, sql,
                   {contexto().FilialAtual, cliente, contexto().FilialAtual, cliente, b.paraMotor(inicio, TipoCampo::Date),
                    b.paraMotor(fim, TipoCampo::Date)},
                   [&](const LinhaConsulta& l) {
                       notas.push_back({Moeda::deDouble(l.real(1)), l.data(2), l.inteiro(3) != 0});
                   });
    const int total = int(notas.size());
    for (int i = 0; i < total; ++i) {
        const Nota& n = notas[size_t(i)];
        // Looks at every invoice, with or without receivables. On equal dates the one met first
        // stays, which is the one of lowest value.
        if (n.entrada.isValid() && (!r.primeiraCompra.isValid() || n.entrada < r.primeiraCompra)) {
            r.primeiraCompra = n.entrada;
            r.valorPrimeiraCompra = n.valor;
        }
        if (n.temDuplicatas) {
            // No comparison is needed: the rows come in rising value, so the last one with
            // receivables is the largest. With 100, 250 and 900, where 900 has none, 250 remains.
            // On equal values the later date wins.
            ++r.notas;
            r.maiorFatura = n.entrada;
            r.valorMaiorFatura = n.valor;
        }
        if (progresso)
            progresso(i + 1, total);
    }
}

} // namespace

InfCadastrais ConsultaInfCadastrais(int filialCliente, int cliente, const QDate& inicio, const QDate& fim,
                                    const QString& historicos, const std::function<void(int, int)>& progresso)
{
    registraTabelasClifor();
    registraTabelasMovPed();
    defineTabelasSaldoCliente();
    Banco& b = bancoEmpresa();
    for (const char* t : {"Clifor", "Banco", "Conceito", "Vencto", "Notas", "Duplicat", "Baixadpl", "Histcc"})
        b.garanteTabela(QString::fromLatin1(t));

    InfCadastrais r;
    leCadastro(b, filialCliente, cliente, r);
    bool aVista = true;
    leRecebimentos(cliente, inicio, fim, r, aVista);
    leNotas(b, cliente, inicio, fim, historicos, progresso, r);

    // Integer division drops the fraction: 17 days over 3 payments give 5, which still reads
    // "Pontual" below. With no payments the sum is zero and so is the average.
    r.mediaAtraso = r.somaAtrasos != 0 && r.pagamentos > 0 ? r.somaAtrasos / r.pagamentos : r.somaAtrasos;
    if (aVista)
        r.pagamento = QStringLiteral("A VISTA");
    else if (r.mediaAtraso <= 5)
        r.pagamento = QStringLiteral("Pontual");
    else
        r.pagamento = QStringLiteral("Média de %1 dias de atraso").arg(r.mediaAtraso);

    r.saldoAberto = SaldoLimiteCredito(cliente, 0);
    // An unread balance counts as zero here, so the whole limit shows as available, and the flag
    // below stays false. With a limit of 1000 and 1200 open, the result is -200 and the flag is
    // set.
    r.saldoLimite = r.limite - r.saldoAberto.value_or(Moeda());
    r.limiteAbaixoDoSaldo = r.saldoAberto && r.limite < *r.saldoAberto;
    return r;
}

} // namespace krav
