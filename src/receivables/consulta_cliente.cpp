/*
 * Recomputes the balance and day count of one client's receivables from their settlements, then
 * lists them with late interest, totals and credit margin. Control starts in abre, which binds the
 * three queries to the company database and loads the clients; the OK handler then runs
 * RecalculaDuplicatasCliente, reopens the receivables list and fills the display texts. Scrolling
 * that list reloads the settlements of the current row. The recalculation locks first, reads
 * second and writes last, in one transaction under an owner number of its own. The daily rate and
 * grace days of the last OK stay in Dados, so a single row's interest agrees with the listed
 * column.
 */
#include "receivables/consulta_cliente.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/resultado.h"
#include "data/sessao.h"
#include "receivables/baixas_sql.h"
#include "receivables/instalacoes_consultas.h"
#include "receivables/saldo_duplicata.h"
#include "receivables/tabelas_receber.h"
#include "services/falha_gravacao.h"

#include <QSet>
#include <atomic>
#include <optional>

namespace krav {

namespace {

// Gives each walk its own lock owner number; the atomic increment keeps two threads from drawing
// the same one.
quint64 novoDono()
{
    static std::atomic<quint64> dono{0xB8000000ULL};
    return ++dono;
}

} // namespace

// Rounding to four decimals makes very small rates vanish: a monthly 0.10 gives 0.0000, hence no
// interest at all.
Moeda taxaDiariaJuros(Moeda taxaMes) { return ArredondaAbnt(4, taxaMes / qint64(30) / qint64(100)); }

// Past the grace period interest runs over all the days, not just those beyond it. With balance
// 100.00, 10 days, rate 0.0010 and 5 grace days the factor is 0.0100 and the result 101.00; at
// exactly 5 days it is still 100.00.
Moeda comJuros(Moeda saldo, int dias, Moeda taxaDiaria, int diasSemJuro)
{
    if (dias <= diasSemJuro)
        return saldo;
    const Moeda fator = ArredondaAbnt(4, taxaDiaria * qint64(dias));
    return saldo + ArredondaAbnt(2, saldo * fator);
}

// Collects the locks, loads the settlements into a hash by receivable, then walks the receivables
// once, adding up totals and updating rows that changed. A database error is rethrown after the
// locks are given back, so the caller gets either complete totals or an exception.
TotaisCliente RecalculaDuplicatasCliente(Banco& b, int filial, const QString& sistema, int cliente, const QDate& hoje,
                                         int fatModNf)
{
    garanteTabelasReceber(b);
    TotaisCliente t;
    Moeda taxaMes;
    int diasSemJuro = 0;
    // Without a settings row for the branch the rate and the grace days stay zero, and the walk
    // adds no interest.
    ConsultaLinhas(b, QStringLiteral("SELECT Taxa_Mes, DiasSemJuro FROM CRECFG WHERE Filial = ?"), {filial},
                   [&](const LinhaConsulta& l) {
                       taxaMes = l.moeda(0);
                       diasSemJuro = int(l.inteiro(1));
                   });
    const Moeda diaria = taxaDiariaJuros(taxaMes);
    // Two separate rules, both chosen by fatModNf: one for days counted up to a payment, the other
    // for days counted up to today.
    const bool pagaSemNegativo = instalacoes::diasSemNegativoPagaNaConsulta(fatModNf);
    const bool abertaSemNegativo = instalacoes::diasSemNegativoAbertaNaConsulta(fatModNf);

    // One transaction holds the walk and its locks.
    const quint64 dono = novoDono();
    // Declared outside the try so that the error path can still release what was locked.
    QList<Banco::RegistroTrava> registros;
    try {
        Transacao tr(b);
        // Every lock first, with no question: a receivable held elsewhere is
        // being settled there and keeps what it has.
        QSet<std::pair<QString, QDate>> presas;
        if (b.sqlite()) {
            // The transaction holds the write lock, so no one takes a lock
            // row until it ends and rows of ours would be gone before anyone
            // saw them: only the rows already held matter, read by the
            // client's key prefix and asked for one by one (a dead holder's
            // row is taken over as every lock does).
            const QString modelo = ChaveDuplicata::registrosTrava(filial, sistema, cliente, {{QStringLiteral("X"), QDate(2000, 1, 1)}})
                                       .value(0)
                                       .second;
            // The key of a made-up receivable is built and its known 12-character tail cut off,
            // which leaves the part shared by all of this client's keys. This relies on keys
            // ending in number, bar and ISO date; a change to that format must be repeated here
            // and in the split below.
            const QString prefixo = modelo.left(modelo.size() - int(qstrlen("X|2000-01-01")));
            QList<Banco::RegistroTrava> achados;
            std::vector<std::pair<QString, QDate>> chavesAchadas;
            // The lock table may not have been created yet; querying it then would fail, and there
            // are no held rows to find.
            if (b.escalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'krav_travas'")).isValid()) {
                // Raising the last character by one gives the exclusive upper bound of a prefix
                // range: a prefix ending in "|" gets a bound ending in "}", and every key starting
                // with the prefix falls between the two. The prefix must not be empty.
                QString fim = prefixo;
                fim.back() = QChar(fim.back().unicode() + 1);
                ConsultaLinhas(b, QStringLiteral("SELECT chave FROM krav_travas WHERE tabela = 'duplicat' AND chave >= ? AND chave < ?"),
                               {prefixo, fim}, [&](const LinhaConsulta& l) {
                                   const QString chave = l.texto(0);
                                   const QString resto = chave.mid(prefixo.size());
                                   // Splits at the last bar because the date never contains one
                                   // while the number might: "123/1|2024-05-10" becomes "123/1"
                                   // and 10 May 2024. Both lists grow together, since the loop
                                   // below pairs them by index.
                                   const int barra = int(resto.lastIndexOf(QLatin1Char('|')));
                                   achados.emplace_back(QStringLiteral("Duplicat"), chave);
                                   chavesAchadas.emplace_back(resto.left(barra), QDate::fromString(resto.mid(barra + 1), Qt::ISODate));
                               });
            }
            if (!achados.isEmpty()) {
                const QList<Banco::RegistroTrava> recusados = b.travaRegistros(achados, dono);
                QSet<QString> fora;
                for (const auto& r : recusados)
                    fora.insert(r.second);
                // Refused keys mark receivables to skip; the others are now locked under our owner
                // number and must be released at the end.
                for (qsizetype i = 0; i < achados.size(); ++i) {
                    if (fora.contains(achados[i].second))
                        presas.insert(chavesAchadas[size_t(i)]);
                    else
                        registros << achados[i];
                }
                t.travadas = int(recusados.size());
            }
        } else {
            // Just the keys are read here. Amounts and balances are read after the locks have been
            // asked for, so a settlement finished in between is not missed through values read too
            // early.
            std::vector<std::pair<QString, QDate>> chaves;
            ConsultaLinhas(b,
                           QStringLiteral("SELECT DUPLICATA, DATA_ENT FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ?"),
                           {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
                               chaves.emplace_back(l.texto(0), l.data(1));
                           });
            // Entry i of registros must belong to entry i of chaves, because the refused ones are
            // matched back to their receivables by position.
            registros = ChaveDuplicata::registrosTrava(filial, sistema, cliente, chaves);
            const QList<Banco::RegistroTrava> recusados = b.travaRegistros(registros, dono);
            t.travadas = int(recusados.size());
            if (!recusados.isEmpty()) {
                QSet<QString> fora;
                for (const auto& r : recusados)
                    fora.insert(r.second);
                for (qsizetype i = 0; i < registros.size(); ++i)
                    if (fora.contains(registros[i].second))
                        presas.insert(chaves[size_t(i)]);
            }
        }

        // The client's settlements in sequence order with their histories
        // (missing: null), in one read on the settlements' client prefix,
        // kept by receivable; then the receivables in key order.
        struct BaixaLida {
            Moeda valor;
            QDate pagamento;
            qint64 historico = 0;
            // semHistorico means the join found no history row; paga requires a history of type
            // "1", and only such settlements reduce the balance.
            bool semHistorico = false, paga = false;
        };
        QHash<std::pair<QString, QDate>, QList<BaixaLida>> baixas;
        // The sequence order matters: the last paying settlement of a receivable decides its day
        // count.
        ConsultaLinhas(b,
                       QStringLiteral("SELECT bx.DUPLICATA, bx.DATA_ENT, bx.VALOR, bx.DATA_PAG, COALESCE(bx.Cod_Histo, 0), h.Cod_Histo, "
                                      "h.Tipo_Histo FROM Baixadpl bx LEFT JOIN Histcc h ON h.Cod_Histo = COALESCE(bx.Cod_Histo, 0) "
                                      "WHERE %1 ORDER BY COALESCE(bx.Num_Seq, 0)")
                           .arg(baixas_sql::doCliente(b, QStringLiteral("bx"))),
                       {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
                           // Column 5 is the code from the history table, not from the settlement,
                           // so null there means the history is missing. The settlement's own code
                           // is kept for the message.
                           baixas[{l.texto(0), l.data(1)}].append(
                               {l.moeda(2), l.data(3), l.inteiro(4), l.nulo(5), !l.nulo(5) && l.texto(6) == QLatin1String("1")});
                       });
        ConsultaLinhas(b,
                       QStringLiteral("SELECT DUPLICATA, DATA_ENT, VALOR, DATA_VEN, Saldo, Dias FROM Duplicat WHERE Filial = ? AND "
                                      "SISTEMA = ? AND Cod_Clifor = ? ORDER BY Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT"),
                       {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
                           const std::pair<QString, QDate> chave{l.texto(0), l.data(1)};
                           const QDate vencimento = l.data(3);
                           const Moeda valor = l.moeda(2), saldo = l.moeda(4);
                           const double diasGuardados = l.real(5);
                           t.total += valor;
                           // A held receivable leaves before any comparison or update, so its
                           // settlements enter neither the paid total nor the messages.
                           if (!presas.isEmpty() && presas.contains(chave))
                               return;
                           // With 100.00 and paying settlements of 30.00 and 50.00, 20.00 remains
                           // and the days run to today. With settlements adding up to 100.00
                           // nothing remains and the days stop at the last payment.
                           Moeda resta = valor;
                           int dias = 0;
                           const auto bx = baixas.constFind(chave);
                           if (bx != baixas.cend()) {
                               for (const BaixaLida& x : *bx) {
                                   // A settlement without history is reported and not subtracted,
                                   // so its amount stays in the open balance.
                                   if (x.semHistorico) {
                                       t.mensagens << QStringLiteral("Historico nao cadastrado: ") + QString::number(x.historico);
                                       continue;
                                   }
                                   if (!x.paga)
                                       continue;
                                   t.pago += x.valor;
                                   resta -= x.valor;
                                   // Overwritten by each paying settlement; the value survives
                                   // only if the receivable turns out fully paid.
                                   dias = diasDesdeVencimento(vencimento, x.pagamento, pagaSemNegativo);
                               }
                           }
                           // Tests for a difference from zero, not for a positive rest, so an
                           // overpaid receivable with a negative rest is also counted up to today.
                           if (resta != Moeda()) {
                               dias = diasDesdeVencimento(vencimento, hoje, abertaSemNegativo);
                               t.saldoComJuros += comJuros(resta, dias, diaria, diasSemJuro);
                           }
                           t.saldo += resta;
                           // Unchanged rows are not written. The placeholders take the two new
                           // values first and then the five key values, in the order of the WHERE
                           // clause.
                           if (resta != saldo || dias != diasGuardados)
                               rodaPreparada(b,
                                             QStringLiteral("UPDATE Duplicat SET Saldo = ?, Dias = ? WHERE Filial = ? AND SISTEMA = ? AND "
                                                            "Cod_Clifor = ? AND DUPLICATA = ? AND DATA_ENT = ?"),
                                             QVariantList{resta.paraDouble(), double(dias)} +
                                                 ChaveDuplicata{filial, sistema, cliente, chave.first, chave.second}.valores(b));
                       });
        // SQLite lets no one else write before the commit, so its lock rows
        // can go with it; PostgreSQL keeps its locks until the rows are in.
        if (b.sqlite())
            b.liberaRegistros(registros, dono);
        tr.confirma();
    } catch (const ErroBanco&) {
        // A failing commit ends up here too. The transaction object belongs to the try block, so
        // it is already destroyed when the locks are released.
        b.liberaRegistros(registros, dono);
        throw;
    }
    b.liberaRegistros(registros, dono);
    return t;
}

// Values what is neither delivered nor cancelled, one sum per order: 10 ordered, 4 delivered and 1
// cancelled at 2.00 leave 10.00. Fully served items are filtered out, and an order with no status
// counts as open.
PedidosCliente PedidosAEntregar(Banco& b, int filial, int cliente)
{
    PedidosCliente p;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT s.DT_EMISSAO, SUM(i.PRECO_UNIT * (i.QUANTIDADE - COALESCE(i.QT_ENTREGE, 0) - "
                                  "COALESCE(i.QT_CANCELA, 0))) FROM Pdcps s JOIN Pdcpi i ON i.Filial = s.Filial AND "
                                  "i.SISTEMA = s.SISTEMA AND i.Num_Pdcp = s.Num_PdCp AND i.Cod_Clifor = s.Cod_Clifor "
                                  "WHERE s.Filial = ? AND s.SISTEMA = '0' AND s.Cod_Clifor = ? AND COALESCE(s.SITUACAO, '') <= '2' "
                                  "AND s.Tipo = 'VAL' AND i.QUANTIDADE - COALESCE(i.QT_ENTREGE, 0) - COALESCE(i.QT_CANCELA, 0) > 0 "
                                  "GROUP BY s.Num_PdCp, s.DT_EMISSAO"),
                   {filial, cliente}, [&](const LinhaConsulta& l) {
                       const QDate emissao = l.data(0);
                       const Moeda v = Moeda::deDouble(l.real(1));
                       (emissao.isValid() && emissao.day() <= 15 ? p.dia15 : p.dia30) += v;
                   });
    return p;
}

// ---- the screen's logic -------------------------------------------------------------

struct ConsDupliCliForLogica::Dados {
    // Null until abre succeeds; the handlers test it before touching the database.
    Banco* banco = nullptr;
    Query clientes, duplicatas, baixas;
    Moeda taxaDiaria;
    int diasSemJuro = 0;
};

ConsDupliCliForLogica::ConsDupliCliForLogica() : d_(std::make_unique<Dados>()) {}
// Defined here because the unique_ptr can destroy Dados only where that type is complete.
ConsDupliCliForLogica::~ConsDupliCliForLogica() = default;

Query& ConsDupliCliForLogica::clientes() { return d_->clientes; }
Query& ConsDupliCliForLogica::duplicatas() { return d_->duplicatas; }
Query& ConsDupliCliForLogica::baixas() { return d_->baixas; }

QString ConsDupliCliForLogica::rotuloBusca() const
{
    switch (ordem) {
    case Ordem::Codigo:
        return QStringLiteral("Codigo");
    case Ordem::Fantasia:
        return QStringLiteral("Nome Fantasia");
    default:
        return QStringLiteral("Nome");
    }
}

// Returns false and leaves the queries unbound when no company database is open. The receivables
// list stays closed until the first OK.
bool ConsDupliCliForLogica::abre()
{
    if (!temBancoEmpresa())
        return false;
    d_->banco = &bancoEmpresa();
    garanteTabelasReceber(*d_->banco);
    for (Query* q : {&d_->clientes, &d_->duplicatas, &d_->baixas})
        q->setBanco(d_->banco);
    // Ties the settlements to the list: each move to another receivable reloads them.
    d_->duplicatas.AfterScroll = [this](DataSet&) { duplicataMudou(); };
    MontaListaClientes();
    return true;
}

// The sort order is fixed in the SQL text, so this must run again after ordem changes. The client
// code breaks ties between equal names.
void ConsDupliCliForLogica::MontaListaClientes()
{
    Query& q = d_->clientes;
    q.Close();
    const QString ordemSql = ordem == Ordem::Codigo     ? QStringLiteral("Cod_Clifor")
                             : ordem == Ordem::Fantasia ? QStringLiteral("Fantasia, Cod_Clifor")
                                                        : QStringLiteral("Nome, Cod_Clifor");
    q.SetSQL(QStringLiteral("SELECT Filial, Sistema, Cod_Clifor, Nome, Fantasia, Cgc, Cod_Conc, Cod_Vend1, DDDFone1, Telefone1, "
                            "MaxDiasAtr, Dt_Valconc, Dtinilimat, Cidade, Estado, Limitcred FROM Clifor "
                            "WHERE Filial = :FIL AND Sistema = :SIS ORDER BY ") +
             ordemSql);
    q.ParamByName(QStringLiteral("FIL"), contexto().FilialAtual);
    q.ParamByName(QStringLiteral("SIS"), contexto().SistemaDuplicata);
    q.Open();
}

// Only moves the position in the open list. In code order, text that is not a whole number leaves
// the position alone; otherwise the text is searched as typed, untrimmed, in the column the list
// is sorted by.
void ConsDupliCliForLogica::buscaAlterada(const QString& texto)
{
    Query& q = d_->clientes;
    if (!q.Active())
        return;
    if (ordem == Ordem::Codigo) {
        if (const std::optional<qint64> c = LeInteiro(texto.trimmed()))
            q.Locate(QStringLiteral("Cod_Clifor"), QVariantList{*c});
        return;
    }
    q.Locate(ordem == Ordem::Fantasia ? QStringLiteral("Fantasia") : QStringLiteral("Nome"), QVariantList{texto},
             loBoth);
}

void ConsDupliCliForLogica::duplicataMudou()
{
    if (d_->banco)
        baixas_sql::abreBaixasDaDuplicata(d_->baixas, *d_->banco, baixas_sql::chaveDaLinha(d_->duplicatas));
}

// Applies the rate kept from the last OK to the current row, and returns zero when the list is
// closed or empty.
Moeda ConsDupliCliForLogica::comJurosAtual()
{
    Query& q = d_->duplicatas;
    if (!q.Active() || q.IsEmpty())
        return Moeda();
    return comJuros(Moeda::deDouble(q[QStringLiteral("Saldo")].AsFloat()), int(q[QStringLiteral("Dias")].AsFloat()), d_->taxaDiaria,
                    d_->diasSemJuro);
}

// A bad date or a failed recalculation returns before the list is closed, so the previous list and
// totals stay on display.
void ConsDupliCliForLogica::btnOKClick()
{
    Query& c = d_->clientes;
    if (!d_->banco || !c.Active() || c.IsEmpty())
        return;
    Banco& b = *d_->banco;
    const Contexto& ctx = contexto();
    const int filial = ctx.FilialAtual;
    const int cliente = int(c[QStringLiteral("Cod_Clifor")].AsInteger());
    std::optional<QDate> aPartir;
    // Parsed before anything is written. Blank text leaves aPartir empty, which means no date
    // filter.
    if (!desde.trimmed().isEmpty() && !(aPartir = LeData(desde.trimmed(), hoje))) {
        dialogos().erro(QStringLiteral("Data inválida: ") + desde);
        return;
    }
    TotaisCliente t;
    try {
        t = RecalculaDuplicatasCliente(b, filial, ctx.SistemaDuplicata, cliente, hoje, ctx.FatModNf);
    } catch (const ErroBanco& e) {
        mostraFalhaGravacao(QStringLiteral("DUPLICAT"), e);
        return;
    }
    for (const QString& m : t.mensagens)
        dialogos().mostra(m);

    Query& q = d_->duplicatas;
    q.Close();
    // "Com Juros" of every listed row, with the rate of this "OK".
    QString sql = QStringLiteral("SELECT d.*, CASE WHEN COALESCE(d.Dias, 0) > :SEMJURO THEN COALESCE(d.Saldo, 0) + "
                                 "ROUND(CAST(COALESCE(d.Saldo, 0) * ROUND(CAST(COALESCE(d.Dias, 0) * :DIARIA AS NUMERIC), 4) AS NUMERIC), 2) "
                                 "ELSE COALESCE(d.Saldo, 0) "
                                 "END AS COMJURO, b.ABREV AS NomeBanco FROM Duplicat d LEFT JOIN Banco b ON b.Filial = d.Filial AND "
                                 "b.Cod_Banco = d.Cod_Banco WHERE d.Filial = :FIL AND d.SISTEMA = :SIS AND d.Cod_Clifor = :CLI");
    // Any other value of tipo lists everything. The filter uses the stored balance, which the
    // recalculation has just refreshed except on held rows.
    if (tipo == QLatin1String("ABERTO"))
        sql += QStringLiteral(" AND COALESCE(d.Saldo, 0) <> 0");
    else if (tipo == QLatin1String("PAGAS"))
        sql += QStringLiteral(" AND COALESCE(d.Saldo, 0) = 0");
    if (aPartir)
        sql += QStringLiteral(" AND d.DATA_VEN >= :DESDE");
    sql += duplicatasPor == QLatin1String("DUPLICATA") ? QStringLiteral(" ORDER BY d.DUPLICATA, d.DATA_ENT")
           : duplicatasPor == QLatin1String("EMISSAO") ? QStringLiteral(" ORDER BY d.DATA_ENT, d.DUPLICATA")
                                                       : QStringLiteral(" ORDER BY d.DATA_VEN, d.DUPLICATA");
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("FIL"), filial);
    q.ParamByName(QStringLiteral("SIS"), ctx.SistemaDuplicata);
    q.ParamByName(QStringLiteral("CLI"), cliente);
    // The parameter exists only when the date clause was appended above, so both places must test
    // the same condition.
    if (aPartir)
        q.ParamByName(QStringLiteral("DESDE"), b.paraMotor(*aPartir, TipoCampo::Date));
    Moeda taxaMes;
    ConsultaLinhas(b, QStringLiteral("SELECT Taxa_Mes, DiasSemJuro FROM CRECFG WHERE Filial = ?"), {filial},
                   [&](const LinhaConsulta& l) {
                       taxaMes = l.moeda(0);
                       d_->diasSemJuro = int(l.inteiro(1));
                   });
    d_->taxaDiaria = taxaDiariaJuros(taxaMes);
    q.ParamByName(QStringLiteral("SEMJURO"), d_->diasSemJuro);
    q.ParamByName(QStringLiteral("DIARIA"), d_->taxaDiaria.paraDouble());
    q.Open();
    // Loads the settlements for the row the reopened list stands on, without depending on a scroll
    // event.
    duplicataMudou();

    const auto f = [](Moeda v) { return Format(QStringLiteral("%14.2n"), {v}); };
    const Moeda limiteCredito = Moeda::deDouble(c[QStringLiteral("Limitcred")].AsFloat());
    // These totals cover the whole client and ignore the type and date filters of the list.
    total = f(t.total);
    pago = f(t.pago);
    saldo = f(t.saldo);
    limite = f(limiteCredito);
    // Goes negative once the balance passes the limit: 1000.00 against 1200.00 shows -200.00.
    saldoLimite = f(limiteCredito - t.saldo);
    saldoComJuros = f(t.saldoComJuros);
    juroMensal = Format(QStringLiteral("%6.2n"), {taxaMes});
    // Cleared first so that figures of an earlier client do not remain when this installation
    // shows no orders.
    dia15.clear();
    dia30.clear();
    if (instalacoes::pedidosNaConsultaCliente(ctx.FatModNf)) {
        const PedidosCliente p = PedidosAEntregar(b, filial, cliente);
        dia15 = f(p.dia15);
        dia30 = f(p.dia30);
    }
    abaDuplicatas = true;
}

} // namespace krav
