/*
 * Reads a receivable joined to its settlements in one query, folds the rows into a balance and a
 * day count, and writes both back. One entry point does this inside a transaction whose caller
 * already holds the lock; the other makes the tables, takes the record lock and opens the
 * transaction itself. The same five-part key feeds the SQL parameters and the lock text, so its
 * order matters throughout. The class at the end decides which database a caller works on.
 */
#include "receivables/saldo_duplicata.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/resultado.h"
#include "data/sessao.h"
#include "data/travas_adotadas.h"
#include "invoicing/pedidos/transferencia_nota.h"
#include "receivables/baixas_sql.h"
#include "receivables/instalacoes_baixa.h"
#include "receivables/tabelas_receber.h"

namespace krav {

QVariantList ChaveDuplicata::valores(const Banco& b) const
{
    // The order is that of the placeholders in the key conditions; changing it would bind values
    // to the wrong columns without a compile error. The date is converted to the form the engine
    // in use expects.
    return {filial, sistema, cliente, duplicata, b.paraMotor(entrada, TipoCampo::Date)};
}

std::pair<QString, QString> ChaveDuplicata::registroTrava() const
{
    // Registration comes before the static `Table`, which is built only once, on the first call.
    registraTabelasReceber();
    static const Table duplicat(QStringLiteral("Duplicat"));
    return krav::registroTrava(duplicat, {filial, sistema, cliente, duplicata, entrada});
}

QList<std::pair<QString, QString>> ChaveDuplicata::registrosTrava(int filial, const QString& sistema, int cliente,
                                                                  const std::vector<std::pair<QString, QDate>>& titulos)
{
    registraTabelasReceber();
    static const Table duplicat(QStringLiteral("Duplicat"));
    const DefTabela& d = duplicat.def();
    // One record serves every key: only the number and the date change.
    DataSet::Registro r(qsizetype(d.campos.size()));
    // Maps the k-th key column to its place in the record. This relies on the table's key being
    // declared as branch, system, client, number and entry date.
    const auto slot = [&](int k) { return d.posicao(d.chave[k]); };
    const int iFilial = slot(0), iSistema = slot(1), iCliente = slot(2), iDup = slot(3), iEnt = slot(4);
    r[iFilial] = Banco::doMotor(filial, d.campos[size_t(iFilial)].tipo);
    r[iSistema] = Banco::doMotor(sistema, d.campos[size_t(iSistema)].tipo);
    r[iCliente] = Banco::doMotor(cliente, d.campos[size_t(iCliente)].tipo);
    QList<std::pair<QString, QString>> lista;
    lista.reserve(qsizetype(titulos.size()));
    // Each value is converted to its column's type so that the key text matches the one
    // `registroTrava` gives. The list keeps the order of `titulos`, with one entry per pair even
    // if pairs repeat.
    for (const auto& [numero, entrada] : titulos) {
        r[iDup] = Banco::doMotor(numero, d.campos[size_t(iDup)].tipo);
        r[iEnt] = Banco::doMotor(entrada, d.campos[size_t(iEnt)].tipo);
        lista.emplace_back(d.nome, duplicat.textoChave(r));
    }
    return lista;
}

int diasDesdeVencimento(const QDate& vencimento, const QDate& ate, bool semNegativo)
{
    if (!vencimento.isValid() || !ate.isValid())
        return 0;
    // Due on the 10th, the 15th gives 5 and the 8th gives -2, or 0 with `semNegativo`. A missing
    // date counts as 0 days.
    const int d = int(vencimento.daysTo(ate));
    return semNegativo && d < 0 ? 0 : d;
}

namespace {

// The receivable followed by its settlements in sequence order, each with
// its history (missing: null), in one read.
const QString& leituraSaldo(Banco& b)
{
    // One text per database engine, composed on first use and kept, because the join condition
    // depends on the engine.
    static QString porMotor[2];
    QString& sql = porMotor[dialeto::numeroDoMotor(b)];
    if (sql.isEmpty())
        sql = QStringLiteral("SELECT d.VALOR, d.DATA_VEN, d.Dias, bx.VALOR, bx.DATA_PAG, COALESCE(bx.Cod_Histo, 0), "
                             "h.Cod_Histo, h.Tipo_Histo, %2 FROM Duplicat d "
                             "LEFT JOIN Baixadpl bx ON %1 "
                             "LEFT JOIN Histcc h ON h.Cod_Histo = COALESCE(bx.Cod_Histo, 0) "
                             "WHERE d.Filial = ? AND d.SISTEMA = ? AND d.Cod_Clifor = ? AND d.DUPLICATA = ? AND d.DATA_ENT = ? "
                             "ORDER BY COALESCE(bx.Num_Seq, 0)")
                  .arg(baixas_sql::ligacao(b, QStringLiteral("bx"), QStringLiteral("d")), baixas_sql::existe(QStringLiteral("bx")));
    return sql;
}

} // namespace

SaldoDuplicata AtualizaSaldoDuplicata(Transacao& tr, const ChaveDuplicata& c, const QDate& hoje)
{
    Banco& b = tr.banco();
    const int fat = contexto().FatModNf;
    SaldoDuplicata r;
    double diasGuardados = 0;
    QList<int> semHistorico;
    std::optional<int> diasPagamento;
    ConsultaLinhas(b, leituraSaldo(b), c.valores(b), [&](const LinhaConsulta& l) {
        // The receivable's columns repeat on every joined row, so they are taken from the first
        // one only; resetting the balance later would undo the subtractions.
        if (!r.achada) {
            r.achada = true;
            r.valor = l.moeda(0);
            r.saldo = r.valor;
            r.vencimento = l.data(1);
            diasGuardados = l.real(2);
        }
        // The left join returns one row even without settlements; this column tells that row from
        // a real settlement.
        if (l.inteiro(8) == 0)
            return; // no settlement
        if (l.nulo(6)) {
            semHistorico << int(l.inteiro(5));
            return;
        }
        // Value 100.00 with reducing settlements of 60.00 and 40.00 ends at 0.00. The days are
        // overwritten each time, so the last reducing settlement by sequence decides them, even if
        // its payment date is earlier.
        if (l.texto(7) == QLatin1String("1")) {
            r.saldo -= l.moeda(3);
            diasPagamento = diasDesdeVencimento(r.vencimento, l.data(4), instalacoes::diasSemNegativoNaBaixa(fat));
        }
    });
    for (int codigo : semHistorico)
        dialogos().mostra(QStringLiteral("Histórico não cadastrado: ") + QString::number(codigo));
    if (!r.achada)
        return r;
    // A negative balance also takes this branch and counts days up to `hoje`. At zero with no
    // reducing settlement, such as a receivable of value 0, the stored days are kept.
    if (r.saldo != Moeda())
        r.dias = diasDesdeVencimento(r.vencimento, hoje, instalacoes::diasSemNegativoEmAberto(fat));
    else
        r.dias = diasPagamento ? *diasPagamento : int(diasGuardados);
    rodaPreparada(b,
                  QStringLiteral("UPDATE Duplicat SET Saldo = ?, Dias = ? WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? "
                                 "AND DUPLICATA = ? AND DATA_ENT = ?"),
                  QVariantList{r.saldo.paraDouble(), double(r.dias)} + c.valores(b));
    return r;
}

bool GravaSobTravaDuplicata(Banco& b, const ChaveDuplicata& c, const std::function<void(Transacao&)>& escrita)
{
    // The lock is requested before the transaction begins, so waiting for another station does not
    // hold a transaction open.
    TravasLinhaPedido travas(b);
    static const Table duplicat(QStringLiteral("Duplicat"));
    travas.pede(duplicat, {c.filial, c.sistema, c.cliente, c.duplicata, c.entrada});
    if (!travas.trava())
        return false;
    travas.iniciaEscrita();
    {
        // The inner block ends the transaction before the locks are confirmed. If `escrita`
        // throws, `tr` is destroyed first and rolls back, and `travas` goes after it.
        Transacao tr(b);
        escrita(tr);
        tr.confirma();
    }
    travas.confirma();
    return true;
}

std::optional<SaldoDuplicata> AtualizaSaldoDuplicata(Banco& b, const ChaveDuplicata& c, const QDate& hoje)
{
    garanteTabelasReceber(b);
    SaldoDuplicata s;
    // No value means the user gave up on the lock; a receivable that does not exist still returns
    // a result, with `achada` false.
    if (!GravaSobTravaDuplicata(b, c, [&](Transacao& tr) { s = AtualizaSaldoDuplicata(tr, c, hoje); }))
        return std::nullopt;
    return s;
}

// ---- the database a caller names ------------------------------------------------

BancoDadosReceber::BancoDadosReceber(const QString& nome) : nome_(nome.trimmed().toUpper())
{
    if (nome_.isEmpty())
        nome_ = QStringLiteral("TIRVEL");
    if (nome_ == QLatin1String("TIRVEL"))
        return;
    // Existence is tested before opening, and with the name in its original case: the upper-case
    // copy serves the comparison and `nome()` only.
    if (!existeBancoDoDiretorio(nome.trimmed())) {
        ausente_ = true;
        dialogos().erro(QStringLiteral("Dados da empresa não encontrados: ") + lugarDoDiretorio(nome.trimmed()));
        return;
    }
    proprio_ = abreBancoDoDiretorio(nome.trimmed());
}

// Defined here rather than in the header because destroying the `unique_ptr` needs the complete
// `Banco` type.
BancoDadosReceber::~BancoDadosReceber() = default;
BancoDadosReceber::BancoDadosReceber(BancoDadosReceber&&) noexcept = default;
BancoDadosReceber& BancoDadosReceber::operator=(BancoDadosReceber&&) noexcept = default;

Banco* BancoDadosReceber::banco() const
{
    // Tested first so that a refused name cannot fall through to the company's database. Callers
    // must also expect null when no company database is open.
    if (ausente_)
        return nullptr;
    if (proprio_)
        return proprio_.get();
    return temBancoEmpresa() ? &bancoEmpresa() : nullptr;
}

} // namespace krav
