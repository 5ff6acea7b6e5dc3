/*
 * Brings the stored days late of a client's receivables up to date, gathers the pending expenses
 * and shows both in a window. `AtualizaSaldoDevedorCliente` reads the receivables once without
 * locks to learn which need a new value, locks those, then reads again inside a transaction and
 * writes. It uses `DiasAtrasoDuplicata` for the figure in both readings. The result is a plain
 * structure, which `MostraSaldoDevedorCliente` only formats, so the update has to run first.
 */
#include "orders/saldo_devedor_cliente.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "data/travas_adotadas.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoicing/gravacao/travas_registros.h"
#include "services/registro.h"
#include "services/saldo_limite_credito.h"

#include <atomic>
#include <set>
#include <utility>

namespace krav {

// Negative results are valid and mean early. Due on 10 March with a balance and today 15 March
// gives 5; settled with the last payment on 8 March gives -2. A balance of zero or below counts as
// settled, and without a valid due date there is no result.
std::optional<double> DiasAtrasoDuplicata(double saldo, const QDate& vencimento, const QDate& ultimoPagamento,
                                          const QDate& hoje)
{
    if (!vencimento.isValid())
        return std::nullopt;
    if (saldo > 0)
        return double(vencimento.daysTo(hoje));
    if (!ultimoPagamento.isValid())
        return std::nullopt;
    return double(vencimento.daysTo(ultimoPagamento));
}

SaldoDevedorCliente AtualizaSaldoDevedorCliente(Banco& b, int filial, const QString& sistema, int cliente,
                                                const QDate& hoje)
{
    registraTabelasMovPed();
    defineTabelasSaldoCliente();
    for (const char* t : {"Duplicat", "Baixadpl", "Histcc", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));
    // The receivables in key order, each with the days it is late as of now.
    const auto le = [&](std::vector<DuplicataDevedora>& duplicatas, std::vector<std::optional<double>>& novos) {
        // Both vectors are emptied first because the lambda runs twice, and the second run reuses
        // `novos`.
        duplicatas.clear();
        novos.clear();
        // The subquery brings the latest payment of each receivable along in the same row, so no
        // further query per receivable is needed. It is null when there is no payment.
        ConsultaLinhas(b,
                       QStringLiteral("SELECT D.DUPLICATA, D.DATA_ENT, D.DATA_EMI, D.DATA_VEN, D.VALOR, D.Saldo, D.Dias, "
                                      "(SELECT MAX(B.DATA_PAG) FROM Baixadpl B WHERE B.Filial = D.Filial AND B.SISTEMA = "
                                      "D.SISTEMA AND B.Cod_Clifor = D.Cod_Clifor AND B.DUPLICATA = D.DUPLICATA AND "
                                      "B.DATA_ENT = D.DATA_ENT) FROM Duplicat D WHERE D.Filial = ? AND D.SISTEMA = ? AND "
                                      "D.Cod_Clifor = ? ORDER BY D.DUPLICATA, D.DATA_ENT"),
                       {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
                           DuplicataDevedora d;
                           d.duplicata = l.texto(0);
                           d.entrada = l.data(1);
                           d.emissao = l.data(2);
                           d.vencimento = l.data(3);
                           d.valor = l.real(4);
                           d.saldo = l.real(5);
                           d.dias = l.real(6);
                           // One entry is pushed for each receivable, even an empty one, so index
                           // i means the same receivable in both vectors.
                           novos.push_back(DiasAtrasoDuplicata(d.saldo, d.vencimento, l.data(7), hoje));
                           duplicatas.push_back(d);
                       });
    };
    SaldoDevedorCliente s;
    std::vector<std::optional<double>> novos;
    le(s.duplicatas, novos);

    // Every lock before the transaction; one the user gives up keeps its days.
    Table duplicat(QStringLiteral("Duplicat"), &b);
    // One owner identifies all locks taken in this call. The guard after it is declared outside
    // the `try`, so it outlives the transaction and the locks are still held at the commit.
    const quint64 dono = NovoDonoTravas();
    LiberaTravasAoSair libera{b, dono};
    std::set<std::pair<QString, QDate>> travadas;
    for (size_t i = 0; i < s.duplicatas.size(); ++i) {
        const DuplicataDevedora& d = s.duplicatas[i];
        // Receivables without a computable figure, or whose stored figure is already right, are
        // neither locked nor written; when nothing has changed no transaction is opened at all.
        if (!novos[i] || *novos[i] == d.dias)
            continue;
        const auto [tabela, chave] = registroTrava(duplicat, {filial, sistema, cliente, d.duplicata, d.entrada});
        bool travou = false;
        // Retries the same record for as long as the user answers to try again; leaving by the
        // second `break` keeps `travou` false.
        for (;;) {
            if ((travou = b.travaRegistro(tabela, chave, dono)))
                break;
            if (!PerguntaRegistroBloqueado())
                break;
        }
        // Identified by number and entry date, not by index, because the second reading may return
        // a different set of rows.
        if (travou)
            travadas.insert({d.duplicata, d.entrada});
        else
            ++s.recusadas;
    }
    if (!travadas.empty()) {
        // Read again under the locks: a receivable settled or changed by
        // the station that held it is late by what it holds now.
        try {
            Transacao t(b);
            std::vector<DuplicataDevedora> atuais;
            // Replaces `novos` as well, so from here its indexes belong to `atuais` and no longer
            // to `s.duplicatas`.
            le(atuais, novos);
            for (size_t i = 0; i < atuais.size(); ++i) {
                DuplicataDevedora& d = atuais[i];
                // A row that appeared since the first reading is not in `travadas` and is skipped,
                // as is one that someone else has meanwhile brought to the right figure.
                if (!travadas.count({d.duplicata, d.entrada}) || !novos[i] || *novos[i] == d.dias)
                    continue;
                b.executaPreparada(QStringLiteral("UPDATE Duplicat SET Dias = ? WHERE Filial = ? AND SISTEMA = ? AND "
                                                  "Cod_Clifor = ? AND DUPLICATA = ? AND DATA_ENT = ?"),
                                   {*novos[i], filial, sistema, cliente, d.duplicata, b.paraMotor(d.entrada, TipoCampo::Date)});
                // Keeps the copy in memory equal to the row, since this list becomes the result.
                d.dias = *novos[i];
            }
            t.confirma();
            // Only after the commit. If anything fails before it, the result keeps the first
            // reading with the former days, the error is shown and the expenses are still read.
            s.duplicatas = std::move(atuais);
        } catch (const std::exception& e) {
            dialogos().erro(QStringLiteral("Não foi possível gravar os dias de atraso: ") + QString::fromUtf8(e.what()));
        }
    }

    // The pending expenses: settlements whose history is an expense.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT B.DUPLICATA, B.DATA_PAG, B.VALOR, H.DESC_HISTO FROM Baixadpl B JOIN Histcc H ON "
                                  "H.Cod_Histo = B.Cod_Histo WHERE B.Filial = ? AND B.SISTEMA = ? AND B.Cod_Clifor = ? AND "
                                  "H.DEVE_HISTO IN ('4', '5') ORDER BY B.DATA_PAG, B.DUPLICATA"),
                   {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
                       // The total grows in the same pass as the list, so it is the sum of exactly
                       // the rows shown.
                       s.despesas.push_back({l.texto(0), l.data(1), l.real(2), l.texto(3).trimmed()});
                       s.totalDespesas += l.real(2);
                   });
    return s;
}

void MostraSaldoDevedorCliente(QWidget*, const SaldoDevedorCliente& s, const QString& nomeCliente)
{
    using namespace campos;
    // The names given here are the keys that `define` and `defineLinhas` use below. The number
    // sets are column positions counted from 0: 3, 4 and 5 are value, balance and days late.
    DialogoValores d(QStringLiteral("TfoConsSaldoDevCliente"), QStringLiteral("Consulta Saldo Devedor do Cliente"),
                     {somenteLeitura(campo("lbCliente", "Cliente")),
                      numeros(grade("gdDuplicatas", "Duplicatas",
                                    {QStringLiteral("Duplicata"), QStringLiteral("Emissão"), QStringLiteral("Vencimento"),
                                     QStringLiteral("Valor"), QStringLiteral("Saldo"), QStringLiteral("Atraso")}),
                              {3, 4, 5}),
                      numeros(grade("gdDespesas", "Despesas Pendentes",
                                    {QStringLiteral("Duplicata"), QStringLiteral("Data Lanç."), QStringLiteral("Valor"),
                                     QStringLiteral("Histórico")}),
                              {2}),
                      somenteLeitura(campo("edTotal", "Total"))},
                     QStringLiteral("&Fechar"));
    // A missing date becomes an empty cell.
    const auto data = [](const QDate& dt) { return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy")) : QString(); };
    const auto valor = [](double v) { return FormatFloat(QStringLiteral("#,###,##0.00"), v); };
    std::vector<QStringList> duplicatas;
    // Cells follow the order of the column titles above; changing one means changing the other.
    for (const DuplicataDevedora& x : s.duplicatas)
        duplicatas.push_back({x.duplicata.trimmed(), data(x.emissao), data(x.vencimento), valor(x.valor), valor(x.saldo),
                              FormatFloat(QStringLiteral("#,##0"), x.dias)});
    std::vector<QStringList> despesas;
    for (const DespesaPendente& x : s.despesas)
        despesas.push_back({x.duplicata.trimmed(), data(x.pagamento), valor(x.valor), x.historico});
    d.define(QStringLiteral("lbCliente"), nomeCliente);
    d.defineLinhas(QStringLiteral("gdDuplicatas"), std::move(duplicatas));
    // Selects the first row, or none (-1) when the client has no receivables.
    d.defineEscolha(QStringLiteral("gdDuplicatas"), s.duplicatas.empty() ? -1 : 0);
    d.defineLinhas(QStringLiteral("gdDespesas"), std::move(despesas));
    d.define(QStringLiteral("edTotal"), valor(s.totalDespesas));
    d.focoInicial = QStringLiteral("gdDuplicatas");
    d.mostra();
}

} // namespace krav
