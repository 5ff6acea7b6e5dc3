/*
 * Lists a branch's receivables or payables by issue and due date, totals them and runs the actions
 * offered on the rows. ConsDupliVenctoLogica keeps the filters as typed text and owns two queries,
 * the list and the settlements of its current row, which the scroll event keeps in step. A
 * successful abre has to come before a run, since it chooses the database both queries read.
 * IniciarClick then checks the dates and passo builds, opens and totals the list. The bank change
 * stands apart in TrocaBancoDuplicatas, which locks the rows and writes in one transaction.
 * Branch, user and system come from the shared contexto().
 */
#include "receivables/consulta_vencimento.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/erros.h"
#include "data/resultado.h"
#include "data/sessao.h"
#include "invoicing/gravacao/travas_registros.h"
#include "print/recibo_pagamento.h"
#include "print/selecao_multipla.h"
#include "receivables/baixas_sql.h"
#include "receivables/gravacao_baixa.h"
#include "receivables/instalacoes_consultas.h"
#include "receivables/recibo_baixa.h"
#include "receivables/tabelas_receber.h"
#include "services/falha_gravacao.h"
#include "services/log_sistema.h"
#include "services/permissoes.h"
#include "ui/TFoSelecaoMultipla.h"

#include <QDialog>
#include <atomic>

namespace krav {

namespace {

const QString kJanela = QStringLiteral("FoConsDupliVencto");

// Each call in this process gets a different number, even from several threads, so two bank
// changes do not share a lock owner. The increment comes first, so the start value itself is not
// handed out.
quint64 novoDono()
{
    static std::atomic<quint64> dono{0xB7000000ULL};
    return ++dono;
}

// Calls the hook behind marcoBaixa() when one is set and does nothing otherwise.
void marco(const char* nome)
{
    if (marcoBaixa())
        marcoBaixa()(nome);
}

} // namespace

// Overdue means strictly before `hoje`: 100.00 due yesterday with 30.00 paid adds 70.00 to the
// overdue sum, while the same row due today adds nothing. A row paid beyond its value lowers the
// sum.
TotaisVencimento totaisVencimento(const std::vector<LinhaTotalVencimento>& linhas, const QDate& hoje)
{
    TotaisVencimento t;
    for (const LinhaTotalVencimento& l : linhas) {
        const bool vencida = hoje > l.vencimento;
        t.total += l.valor;
        t.pago += l.pago;
        if (vencida)
            t.atraso += l.valor - l.pago;
    }
    return t;
}

// Works in three stages: lock all rows, write inside one transaction, release the locks. Both
// exits after the locks were obtained release them with the same owner number.
bool TrocaBancoDuplicatas(Banco& b, const TrocaBanco& t)
{
    // Gathered first so that one call asks for all the locks, before any write.
    RegistrosTravados registros;
    for (const ChaveDuplicata& c : t.duplicatas)
        registros.append(c.registroTrava());
    const quint64 dono = novoDono();
    // Nothing has been written at this point, so a refusal simply leaves.
    if (!travaRegistros(b, registros, dono))
        return false;
    const Contexto& ctx = contexto();
    try {
        Transacao tr(b);
        GravaLogSistema(ctx.FilialAtual, t.janela, QStringLiteral("E"), ctx.UsuarioAtual, QString(), t.textoGeral);
        // Shared by the read and the update, so both hit the same row. The order of the five marks
        // has to match the order of c.valores(b).
        const QString onde = QStringLiteral(" WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DUPLICATA = ? AND DATA_ENT = ?");
        for (const ChaveDuplicata& c : t.duplicatas) {
            // Read again here because the audit text needs the bank being replaced. A key with no
            // row is skipped, without audit row or update.
            Resultado r = rodaPreparada(b, QStringLiteral("SELECT Cod_Banco, DATA_VEN FROM Duplicat") + onde, c.valores(b));
            if (!r.proxima())
                continue;
            const QString antigo = r.valor(0).isNull() ? QString() : r.valor(0).toString();
            const QDate vencimento = r.valor(1).toDate();
            // Closed once both values are copied out, before the writes on the same table.
            r.fecha();
            GravaLogSistema(ctx.FilialAtual, QStringLiteral("QDupli"), QStringLiteral("E"), ctx.UsuarioAtual, QString(),
                            QStringLiteral("Edição de duplicatas troca de banco de ") + antigo + QStringLiteral(" para codigo ") +
                                QString::number(t.banco) + QStringLiteral(" Duplicata ") + c.duplicata + QStringLiteral(" Clifor ") +
                                QString::number(c.cliente) + QStringLiteral(" Data Ent ") + DateToStr(c.entrada) +
                                QStringLiteral(" Vencto ") + DateToStr(vencimento));
            // The new bank's mark stands first in the statement, so its value goes before those of
            // the key.
            rodaPreparada(b, QStringLiteral("UPDATE Duplicat SET Cod_Banco = ?") + onde, QVariantList{t.banco} + c.valores(b));
            marco("troca-banco");
        }
        // One confirmation for the run's audit row, the rows' audit entries and all updates, so
        // they are kept together.
        tr.confirma();
    } catch (const ErroBanco& e) {
        // Leaving the try block has already destroyed the transaction, so the locks outlast it.
        // They are released before the failure is shown.
        b.liberaRegistros(registros, dono);
        mostraFalhaGravacao(QStringLiteral("DUPLICAT"), e);
        return false;
    }
    b.liberaRegistros(registros, dono);
    return true;
}

// State kept out of the header. `banco` is declared before the queries that use it, so on
// destruction they go first. `corrente` is the day a run has reached and `fim` its last day.
struct ConsDupliVenctoLogica::Dados {
    BancoDadosReceber banco;
    QString diretorio;  ///< another company's, empty for the company's
    Query lista;
    Query baixas;
    QDate corrente, fim;
};

// Gives two of the replaceable screens their defaults, while abreCadastro stays empty until
// somebody sets it.
ConsDupliVenctoLogica::ConsDupliVenctoLogica() : d_(std::make_unique<Dados>())
{
    abreBaixa = [](const QVariantMap& chamada) {
        std::unique_ptr<QObject> tela(formularios().cria(QStringLiteral("TFoBaixaDupli")));
        auto* d = qobject_cast<QDialog*>(tela.get());
        // A form that is not a dialog is not shown; the unique_ptr still frees it.
        if (!d)
            return;
        // The call-in values become Qt properties named after their keys, all set before the
        // dialog runs.
        for (auto it = chamada.cbegin(); it != chamada.cend(); ++it)
            d->setProperty(it.key().toLatin1().constData(), it.value());
        dialogos().executa(*d);
    };
    escolheBanco = []() -> std::optional<QString> {
        Banco& b = bancoEmpresa();
        PedidoSelecaoMultipla p =
            pedidoCodigoDescricao(b, QStringLiteral("Banco"), QStringLiteral("Cod_Banco"), QStringLiteral("ABREV"));
        // The name `:Fil` in this text has to match the parameter inserted below it.
        p.wherePart = QStringLiteral(" Where Filial = :Fil");
        p.parametros.insert(QStringLiteral("Fil"), contexto().FilialAtual);
        // One choice at most, because the caller reads the whole answer as a single integer.
        p.maximo = 1;
        return PesquisaSelecaoMultipla(&b, p, nullptr);
    };
}

// Defined here because Dados is complete only in this file, and unique_ptr needs the full type to
// delete it.
ConsDupliVenctoLogica::~ConsDupliVenctoLogica() = default;

Query& ConsDupliVenctoLogica::lista() { return d_->lista; }
Query& ConsDupliVenctoLogica::baixas() { return d_->baixas; }

QString ConsDupliVenctoLogica::rotuloCliente() const
{
    // System "1" stands for payables, so the other party is a supplier; other values are labelled
    // as clients.
    return contexto().SistemaDuplicata == QLatin1String("1") ? QStringLiteral("Fornec.:") : QStringLiteral("Cliente:");
}

// Switches both queries to the chosen data. May be called again to change company.
bool ConsDupliVenctoLogica::abre(const QString& diretorio)
{
    // Both are closed before the bank object they may still be reading through is replaced.
    d_->lista.Close();
    d_->baixas.Close();
    d_->banco = BancoDadosReceber(diretorio);
    Banco* b = d_->banco.banco();
    if (!b)
        return false;
    d_->diretorio = diretorio;
    garanteTabelasReceber(*b);
    d_->lista.setBanco(b);
    d_->baixas.setBanco(b);
    d_->baixas.ClearSQL();
    // Capturing `this` holds because the class cannot be copied and owns the query that keeps the
    // handler.
    d_->lista.AfterScroll = [this](DataSet&) { listaMudou(); };
    return true;
}

QString ConsDupliVenctoLogica::nomeBanco() const
{
    // The company's own data goes by a fixed name; another company's goes by its directory in
    // capitals.
    return d_->diretorio.isEmpty() ? QStringLiteral("TIRVEL") : d_->diretorio.toUpper();
}

std::optional<ChaveDuplicata> ConsDupliVenctoLogica::duplicataAtual() { return baixas_sql::chaveDaLinha(d_->lista); }

// Reached from the scroll event, and directly from passo once the list has been refilled. With no
// current row it passes on an empty key.
void ConsDupliVenctoLogica::listaMudou()
{
    if (Banco* b = d_->banco.banco())
        baixas_sql::abreBaixasDaDuplicata(d_->baixas, *b, duplicataAtual());
}

// ---- the run ---------------------------------------------------------------------

void ConsDupliVenctoLogica::IniciarClick()
{
    datasEmAmarelo = false;
    // All four dates are read before anything changes, so a bad one leaves a run as it was,
    // whether this press would start or stop it.
    const std::optional<QDate> vd = LeData(vencimentoDe.trimmed(), hoje), va = LeData(vencimentoAte.trimmed(), hoje);
    const std::optional<QDate> ed = LeData(emissaoDe.trimmed(), hoje), ea = LeData(emissaoAte.trimmed(), hoje);
    if (vencimentoDe.trimmed().isEmpty() || vencimentoAte.trimmed().isEmpty() || emissaoDe.trimmed().isEmpty() ||
        emissaoAte.trimmed().isEmpty() || !vd || !va || !ed || !ea) {
        datasEmAmarelo = true;
        dialogos().erro(QStringLiteral("Você deve selecionar datas de vencimento e emissão para filtrar o relatório..."));
        return;
    }
    // The same button starts and stops: `rodando` decides which, and only a start goes on to
    // passo.
    if (!rodando) {
        d_->corrente = *vd;
        d_->fim = *va;
        rodando = true;
        passo();
    } else {
        rodando = false;
        d_->corrente = *ea;
    }
}

void ConsDupliVenctoLogica::ProximoClick()
{
    // With due dates from the 1st to the 3rd, two presses after the start reach the 2nd and the
    // 3rd; the next one passes `fim` and lets IniciarClick stop the run. Before a first run
    // `corrente` is an invalid date, which addDays leaves invalid, so the press starts a run
    // instead.
    d_->corrente = d_->corrente.addDays(1);
    if (!d_->corrente.isValid() || !d_->fim.isValid() || d_->corrente > d_->fim) {
        IniciarClick();
        return;
    }
    passo();
}

// Builds the statement from the filters, optionally rebuilds the balances, then opens the list and
// fills the texts the window shows.
void ConsDupliVenctoLogica::passo()
{
    Banco* bp = d_->banco.banco();
    if (!bp)
        return;
    Banco& b = *bp;
    const Contexto& ctx = contexto();
    const QDate vd = *LeData(vencimentoDe.trimmed(), hoje), va = *LeData(vencimentoAte.trimmed(), hoje);
    const QDate ed = *LeData(emissaoDe.trimmed(), hoje), ea = *LeData(emissaoAte.trimmed(), hoje);
    // Zero means no filter. Text that is not a number also becomes 0 and therefore lists every
    // client; the contractor below works alike.
    const qint64 codCliente = LeInteiro(cliente.trimmed()).value_or(0);
    const qint64 codContratante = LeInteiro(contratante.trimmed()).value_or(0);

    // The due dates on the expression of their index, so a step reads the
    // rows of its range only.
    const QString vencimento = expressaoOrdem(b, QStringLiteral("d.DATA_VEN"), TipoCampo::Date, true, false);
    // The paid part of each row comes with it, from the settlements whose
    // history pays.
    QString sql = QStringLiteral(
                      "SELECT d.*, c.NOME AS NomeCli, b.ABREV AS NomeBanco, k.NOME AS NomeContrat, "
                      "(SELECT SUM(x.VALOR) FROM Baixadpl x JOIN Histcc h ON h.Cod_Histo = x.Cod_Histo "
                      "WHERE %1 AND h.Tipo_Histo = '1') AS PagoLista "
                      "FROM Duplicat d JOIN Clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor "
                      "LEFT JOIN Banco b ON b.Filial = d.Filial AND b.Cod_Banco = d.Cod_Banco "
                      "LEFT JOIN Clifor k ON k.Filial = d.Filial AND k.Cod_Clifor = d.Contratant "
                      "WHERE d.Filial = :FIL AND d.SISTEMA = :SIS AND d.DATA_EMI >= :EMI1 AND d.DATA_EMI <= :EMI2 "
                      "AND %2 >= :VEN1 AND %2 <= :VEN2")
                      .arg(baixas_sql::ligacao(b, QStringLiteral("x"), QStringLiteral("d")), vencimento);
    // A null balance counts as zero, so it is listed under "PAGAS" and not under "ABERTO". Other
    // values of `tipo`, such as "TODAS", add no condition.
    if (tipo == QLatin1String("ABERTO"))
        sql += QStringLiteral(" AND COALESCE(d.Saldo, 0) <> 0");
    else if (tipo == QLatin1String("PAGAS"))
        sql += QStringLiteral(" AND COALESCE(d.Saldo, 0) = 0");
    if (codCliente != 0)
        sql += QStringLiteral(" AND d.Cod_Clifor = :CLI");
    // The five characters include the space: "FUNC 12" is left out, "FUNCIONAL" stays.
    if (instalacoes::semClientesFuncionarios(ctx.FatModNf))
        sql += QStringLiteral(" AND SUBSTR(COALESCE(c.NOME, ''), 1, 5) <> 'FUNC '");
    if (codContratante != 0)
        sql += QStringLiteral(" AND d.Contratant = :CON");
    // Leaves out rows due on the day they were issued.
    if (soAPrazo)
        sql += QStringLiteral(" AND d.DATA_EMI <> d.DATA_VEN");
    // Sorts on the same expression the range filters on.
    sql += QStringLiteral(" ORDER BY d.Filial, d.SISTEMA, %1, d.Cod_Clifor, d.DUPLICATA").arg(vencimento);

    Query& q = d_->lista;
    q.Close();
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("FIL"), ctx.FilialAtual);
    q.ParamByName(QStringLiteral("SIS"), ctx.SistemaDuplicata);
    q.ParamByName(QStringLiteral("EMI1"), b.paraMotor(ed, TipoCampo::Date));
    q.ParamByName(QStringLiteral("EMI2"), b.paraMotor(ea, TipoCampo::Date));
    q.ParamByName(QStringLiteral("VEN1"), b.paraMotor(vd, TipoCampo::Date));
    q.ParamByName(QStringLiteral("VEN2"), b.paraMotor(va, TipoCampo::Date));
    // Bound under the same test that added the condition, so statement and parameters agree.
    // Change both together.
    if (codCliente != 0)
        q.ParamByName(QStringLiteral("CLI"), codCliente);
    if (codContratante != 0)
        q.ParamByName(QStringLiteral("CON"), codContratante);
    // For display: the statement binds the typed due range, not this day.
    dataAtual = DateToStr(d_->corrente);

    if (atualizarSaldo) {
        // The balances first, so the list read after shows them.
        q.Open();
        // The keys are copied and the list closed before any balance is rebuilt, so no row changes
        // under an open cursor.
        std::vector<ChaveDuplicata> chaves;
        for (q.First(); !q.Eof(); q.Next())
            chaves.push_back(*duplicataAtual());
        q.Close();
        for (const ChaveDuplicata& c : chaves)
            AtualizaSaldoDuplicata(b, c, hoje);
    }
    // Runs with the balances as they now stand: under "ABERTO", a row whose rebuilt balance is
    // zero no longer appears.
    q.Open();
    std::vector<LinhaTotalVencimento> linhas;
    for (q.First(); !q.Eof(); q.Next())
        linhas.push_back({Moeda::deDouble(q[QStringLiteral("VALOR")].AsFloat()), q[QStringLiteral("DATA_VEN")].AsDate(),
                          Moeda::deDouble(q[QStringLiteral("PagoLista")].AsFloat())});
    // Totalling left the list at its end, so it returns to the first row and that row's
    // settlements are loaded.
    q.First();
    listaMudou();
    const TotaisVencimento t = totaisVencimento(linhas, hoje);
    const auto f = [](Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); };
    total = f(t.total);
    pago = f(t.pago);
    // Computed from value less settlements, not from the Saldo column.
    saldo = f(t.total - t.pago);
    totalAtraso = f(t.atraso);
    // The overdue share of the total: 50.00 out of 200.00 gives 50 * 100 / 200 = 25.00. The test
    // avoids a division by zero.
    percentual = t.total > Moeda() ? Format(QStringLiteral("%6.2n"), {t.atraso * qint64(100) / t.total})
                                   : QStringLiteral("0,00");
}

// ---- the pop-up -------------------------------------------------------------------

bool ConsDupliVenctoLogica::baixarVisivel()
{
    Query& q = d_->lista;
    // Any balance other than zero qualifies, a negative one included.
    return q.Active() && !q.IsEmpty() && q[QStringLiteral("Saldo")].AsFloat() != 0;
}

void ConsDupliVenctoLogica::abreChamada(const QString& acao)
{
    // The key is copied before the screen opens; without a current row nothing opens. nomeBanco()
    // tells the screen which data the list came from.
    const std::optional<ChaveDuplicata> c = duplicataAtual();
    if (!c)
        return;
    abreBaixa({{QStringLiteral("BancoDadosBaixa"), nomeBanco()},
               {QStringLiteral("FilialChamada"), QString::number(c->filial)},
               {QStringLiteral("ClienteChamada"), QString::number(c->cliente)},
               {QStringLiteral("DuplicataChamada"), c->duplicata},
               {QStringLiteral("AcaoChamada"), acao}});
    IniciarClick();
}

void ConsDupliVenctoLogica::BaixarDuplicataSelecionada1Click()
{
    // Tested here as well, so a call on a settled row does nothing.
    if (!baixarVisivel())
        return;
    // Settling receivables and settling payables are separate permissions, and the current system
    // picks the one asked for.
    const bool receber = contexto().SistemaDuplicata != QLatin1String("1");
    if (!TemPermissaoAtual(receber ? QStringLiteral("AcessoBxManualDuplReceber") : QStringLiteral("AcessoBxManualDuplPagar")))
        return;
    abreChamada(QStringLiteral("Baixar"));
}

// Asks for no open balance, unlike settling, so paid rows can be viewed too.
void ConsDupliVenctoLogica::ConsultaBaixa1Click() { abreChamada(QStringLiteral("Consultar")); }

void ConsDupliVenctoLogica::ConsultaDuplicata1Click()
{
    const std::optional<ChaveDuplicata> c = duplicataAtual();
    if (!c || !abreCadastro)
        return;
    if (!TemPermissaoAtual(QStringLiteral("AcessoMovDupl")))
        return;
    contexto().SistemaDuplicata = QStringLiteral("0");
    abreCadastro(*c);
}

// The checks run from marked rows to permission, bank choice, valid code and confirmation; each
// one that fails ends the change before any lock or write.
void ConsDupliVenctoLogica::AlterarBancoDuplicatasSelecionadas1Click(const std::vector<ChaveDuplicata>& marcadas)
{
    Banco* b = d_->banco.banco();
    if (!b)
        return;
    if (marcadas.empty()) {
        dialogos().erro(QStringLiteral("Não selecionou nenhuma duplicata..."));
        return;
    }
    if (!TemPermissaoAtual(QStringLiteral("EditarBcoDplConsDpl")))
        return;
    const std::optional<QString> escolha = escolheBanco ? escolheBanco() : std::nullopt;
    // Closing the look-up and returning a blank code are treated alike.
    if (!escolha || escolha->trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("Não selecionou nenhuma banco..."));
        return;
    }
    const std::optional<qint64> codigo = LeInteiro(escolha->trimmed());
    if (!codigo) {
        dialogos().erro(QStringLiteral("Erro ao selecionar banco...") + *escolha + QStringLiteral("\r\r") +
                        QStringLiteral("'%1' is not a valid integer value").arg(*escolha));
        return;
    }
    // Every answer other than Sim cancels.
    if (dialogos().confirma(QStringLiteral("Deseja alterar o banco das duplicatas selecionadas para ") + QString::number(*codigo) +
                            QLatin1Char('?')) != Botao::Sim)
        return;
    TrocaBanco t;
    t.banco = int(*codigo);
    t.duplicatas = marcadas;
    t.janela = kJanela;
    // Records the filters as typed, so the audit row shows which list the rows were marked in.
    t.textoGeral = QStringLiteral("Edição de duplicatas troca de banco para codigo ") + QString::number(*codigo) +
                   QStringLiteral(" Periodo de vencimento de ") + vencimentoDe + QStringLiteral(" a ") + vencimentoAte +
                   QStringLiteral(" Periodo de emissao de ") + emissaoDe + QStringLiteral(" a ") + emissaoAte +
                   QStringLiteral(" tipo ") + tipo;
    if (TrocaBancoDuplicatas(*b, t))
        dialogos().informa(QStringLiteral("Ok procedimento realizado..."));
}

void ConsDupliVenctoLogica::ImprimirReciboGenerico1Click()
{
    const std::optional<ChaveDuplicata> c = duplicataAtual();
    Query& x = d_->baixas;
    // A receipt is for one settlement, so one has to be loaded. Payer and due date come from the
    // list's row, payment date and amount from the settlement; they belong together because
    // listaMudou follows the current row.
    if (!c || !x.Active() || x.IsEmpty())
        return;
    const DadosRecibo r = reciboGenericoDaBaixa(c->sistema, d_->lista[QStringLiteral("NomeCli")].AsString(),
                                                contexto().NomeFilialAtual, x[QStringLiteral("DATA_PAG")].AsDate(), c->duplicata,
                                                d_->lista[QStringLiteral("DATA_VEN")].AsDate(),
                                                Moeda::deDouble(x[QStringLiteral("VALOR")].AsFloat()));
    ImprimeReciboPagamento(r.dataPagamento, r.pagador, r.declarante, r.valor, r.vencimento, r.documento);
}

void ConsDupliVenctoLogica::SelecionarEmpresaClick(const QString& diretorio)
{
    // Without data in that directory no run is started.
    if (!abre(diretorio))
        return;
    IniciarClick();
}

} // namespace krav
