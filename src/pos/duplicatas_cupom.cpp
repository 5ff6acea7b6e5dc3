/*
 * Works out the receivables of a till sale and keeps their database writes pending until the
 * closing is confirmed. Both button handlers read the branch, client and note rows first, run
 * their dialogs, and then store closures under group names in the shared EscritasFechamento.
 * "Gravar" turns the payment term into rows through PlanoDuplicatasCupom, while "Manual" writes
 * only the down payment itself and leaves the rest to the split dialog. Until grava runs those
 * closures, GeraDuplicatasCupom inserts nothing. The handlers share the sale's data by reference
 * with the closing screen.
 */
#include "pos/duplicatas_cupom.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "receivables/tabelas_receber.h"
#include "services/duplica2.h"
#include "services/senhas.h"

#include <algorithm>

namespace krav {

// ---- pending writes ----------------------------------------------------------

void EscritasFechamento::define(const QString& grupo, Escrita escrita)
{
    // Dropping the name from both lists first keeps a group in exactly one of them, so it cannot
    // run twice. A redefined group also moves to the end of the writing order.
    remove(grupo);
    grupos_.emplace_back(grupo, std::move(escrita));
}

void EscritasFechamento::defineAntes(const QString& grupo, Escrita escrita)
{
    // Same rule as in define: a group that used to run inside the transaction moves out of it
    // instead of being written in both places.
    remove(grupo);
    antes_.emplace_back(grupo, std::move(escrita));
}

void EscritasFechamento::remove(const QString& grupo)
{
    std::erase_if(grupos_, [&](const auto& g) { return g.first == grupo; });
    std::erase_if(antes_, [&](const auto& g) { return g.first == grupo; });
}

bool EscritasFechamento::tem(const QString& grupo) const
{
    auto e = [&](const auto& g) { return g.first == grupo; };
    return std::any_of(grupos_.begin(), grupos_.end(), e) || std::any_of(antes_.begin(), antes_.end(), e);
}

void EscritasFechamento::grava(Banco& b, const std::function<void(const char*)>& marco) const
{
    // These run before the transaction opens, so an exception here leaves the function with none
    // of the regular groups started.
    for (const auto& [nome, escrita] : antes_) {
        escrita(b);
        if (marco)
            marco(("grupo:" + nome.toStdString()).c_str());
    }
    Transacao tr(b);
    for (const auto& [nome, escrita] : grupos_) {
        escrita(b);
        if (marco)
            marco(("grupo:" + nome.toStdString()).c_str());
    }
    // Reached only when every group's write has returned; an exception from one of them skips the
    // confirmation.
    tr.confirma();
}

// ---- the plan ----------------------------------------------------------------

PrazoCupom LePrazoCupom(Banco& b, int filial, int codigo)
{
    PrazoCupom p;
    QStringList campos;
    // Each pass adds a day column and its percentage column, so slot i (from 0) is read at columns
    // 2i and 2i+1: the third slot comes from columns 4 and 5.
    for (int i = 1; i <= 10; ++i)
        campos << QStringLiteral("VCT_VENC%1, VCT_PERC%1").arg(i);
    ConsultaLinhas(b,
                   QStringLiteral("SELECT %1 FROM Vencto WHERE Filial = ? AND Vct_Codigo = ?").arg(campos.join(QStringLiteral(", "))),
                   {filial, codigo}, [&](const LinhaConsulta& q) {
                       for (int i = 0; i < 10; ++i) {
                           p.dias[size_t(i)] = int(q.inteiro(2 * i));
                           // The fraction of a percentage is cut, so 33.33 becomes 33. What the
                           // cut leaves over reaches the last instalment through the remainder in
                           // PlanoDuplicatasCupom.
                           p.percentuais[size_t(i)] = int(q.real(2 * i + 1));
                       }
                   });
    // With no matching row the slots stay at zero, which the plan treats as a term without
    // instalments.
    return p;
}

QString DiasPrazoCupom(const PrazoCupom& p)
{
    QStringList d;
    // Unused slots are shown too, so a 30 and 60 day term reads "30/60/0/0/0/0/0/0/0/0".
    for (int x : p.dias)
        d << QString::number(x);
    return d.join(QLatin1Char('/'));
}

namespace {

bool em(int v, std::initializer_list<int> l) { return std::find(l.begin(), l.end(), v) != l.end(); }

// Pads to seven digits, so note 1234 becomes "0001234"; a longer number is not cut.
QString numeroNota(int n) { return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')); }

/// The N-th instalment letter of the branch; past its letters, the
/// alphabet's, so two instalments never share a number.
QChar letra(const QString& tipoDupl, int n)
{
    // Positions count from 1, so n must be at least 1. With "ABC", n = 2 gives B and n = 4 falls
    // through to D; a blank inside the branch's string falls through as well.
    if (n <= tipoDupl.size() && tipoDupl.at(n - 1) != QLatin1Char(' '))
        return tipoDupl.at(n - 1);
    return QChar(u'A' + (n - 1));
}

/// The walk-in client's sale is a single at-sight receivable, outside the
/// installations that keep the chosen term.
bool consumidorAVista(int cliente, int fat) { return cliente == ClienteConsumidorCupom && !em(fat, {51, 142, 148}); }

} // namespace

std::vector<ParcelaDuplicataCupom> PlanoDuplicatasCupom(const EntradaPlanoCupom& e)
{
    std::vector<ParcelaDuplicataCupom> r;
    // Two amounts run side by side: parcelar is the fixed base of the percentages, while resto is
    // what no instalment has taken yet. Each deduction before the loop must hit both, or the
    // difference would end up on the last instalment.
    Moeda parcelar = e.totalNota - e.valorTroca;
    Moeda resto = parcelar;
    parcelar -= e.chequesPresente;
    resto -= e.chequesPresente;
    if (e.valorEntrada != Moeda()) {
        resto -= e.valorEntrada;
        parcelar -= e.valorEntrada;
        r.push_back({0, 0, numeroNota(e.numNota) + QStringLiteral("AV"),
                     e.dataEntrada.isValid() ? e.dataEntrada : e.entrada, e.valorEntrada, QStringLiteral("A")});
    }
    // IPI leaves the base so that the percentages do not spread it; the first instalment gets it
    // back whole. A negative value counts as 0.
    const Moeda ipi = e.vlrIpi > Moeda() ? e.vlrIpi : Moeda();
    parcelar -= ipi;
    resto -= ipi;

    // For the walk-in client the stored term is ignored: a single slot of 0 days and 100 percent
    // is used.
    const bool consumidor = consumidorAVista(e.cliente, e.fatModNf);
    const int ultimo = consumidor ? 1 : 10;
    std::vector<ParcelaDuplicataCupom> fatias;
    for (int n = 1; n <= ultimo; ++n) {
        const int dias = consumidor ? 0 : e.prazo.dias[size_t(n - 1)];
        const int perc = consumidor ? 100 : e.prazo.percentuais[size_t(n - 1)];
        // Only a slot with both values at zero ends the term. 0 days with 100 percent is a real
        // at-sight instalment, and anything after an empty slot is not read.
        if (dias == 0 && perc == 0)
            break;
        // The percentage applies to the full base, not to what is left. 100.00 at 33/33/33 gives
        // three times 33.00 and leaves 1.00 in resto.
        Moeda valor = ArredondaAbnt(2, parcelar * qint64(perc) / 100);
        resto -= valor;
        if (n == 1)
            valor += ipi;
        // The cut part goes back to resto, so the last instalment collects it. 100.50 at 50/50
        // gives twice 50.25, cut to 50.00 each; resto ends at 0.50 and the last one becomes 50.50.
        // The cut comes after IPI is added, so it covers that too.
        if (e.fatModNf == 177) {
            const Moeda inteiro = valor.trunca(0);
            resto += valor - inteiro;
            valor = inteiro;
        }
        fatias.push_back({n, dias, QString(), QDate(), valor, QString()});
    }
    // A term without slots gets one zero-day instalment to carry the remainder. Otherwise the last
    // slot absorbs it: the 1.00 left by 33/33/33 makes 34.00. The remainder is negative when the
    // slots took too much, and then lowers the last one.
    if (resto != Moeda()) {
        if (fatias.empty())
            fatias.push_back({1, 0, QString(), QDate(), Moeda(), QString()});
        fatias.back().valor += resto;
    }
    for (ParcelaDuplicataCupom& p : fatias) {
        // When the down payment covers a sale without IPI, the slots come to zero and no
        // instalment is added after the down payment.
        if (p.valor == Moeda())
            break;
        // Note 1234 with letter A gives "0001234-A", or "0001234/A" on installation 25.
        p.duplicata = numeroNota(e.numNota) + (e.fatModNf == 25 ? QLatin1Char('/') : QLatin1Char('-')) + letra(e.tipoDupl, p.posicao);
        // 999 and 666 are markers in the day slot, not day counts: both fall due on the sale's
        // date, the first typed "P" and the second "A" like a zero. Adding them as days would push
        // the due date out by years.
        if (p.dias == 999) {
            p.tipoVcto = QStringLiteral("P");
            p.vencimento = e.entrada;
        } else if (p.dias == 0 || p.dias == 666) {
            p.tipoVcto = QStringLiteral("A");
            p.vencimento = e.entrada;
        } else {
            p.tipoVcto = QStringLiteral(" ");
            p.vencimento = e.entrada.addDays(p.dias);
        }
        r.push_back(p);
    }
    return r;
}

bool BaixaEntradaNaHora(int fatModNf) { return em(fatModNf, {51, 132, 148, 170, 175, 177, 179, 193, 277}); }

void GeraDuplicatasCupom(Banco& b, const LinhaDuplicataCupom& l, const std::optional<BaixaEntradaCupom>& baixa)
{
    auto d = [](Moeda v) { return v.paraDouble(); };
    auto data = [&](const QDate& x) { return b.paraMotor(x, TipoCampo::Date); };
    const ParcelaDuplicataCupom& p = l.parcela;
    // Tax and merchandise values go on the first instalment alone, so summing a sale's rows counts
    // them once. The down payment, at position 0, carries zeros there.
    const bool primeira = p.posicao == 1;
    // Both conditions are needed: an at-sight row whose settlement was not given keeps its full
    // value as open balance.
    const bool quitada = p.tipoVcto == QLatin1String("A") && baixa.has_value();
    // The order must follow the placeholders of the INSERT below. SISTEMA, Vlr_Inss and DEVE_JURO
    // are literals in the SQL and have no entry here, and the sale's date appears twice, for
    // DATA_ENT and DATA_EMI. Empty user and movement type are bound as null.
    QVariantList v{l.filial,
                   l.cliente,
                   p.duplicata,
                   data(l.entrada),
                   data(l.entrada),
                   data(p.vencimento),
                   l.nota,
                   d(p.valor),
                   quitada ? 0.0 : d(p.valor),
                   d(l.valorNota),
                   primeira ? d(l.valorIcms) : 0.0,
                   primeira ? d(l.valorIpi) : 0.0,
                   primeira ? d(l.valorNota - l.valorIpi) : 0.0,
                   l.tdoc,
                   l.banco,
                   l.historico,
                   l.reduzido,
                   l.centroCusto,
                   l.vendedor1,
                   l.vendedor2,
                   d(l.comissao1),
                   d(l.comissao2),
                   l.obs1,
                   l.obs2,
                   p.tipoVcto,
                   l.usuario.isEmpty() ? QVariant() : QVariant(l.usuario),
                   l.tipoMovimento.isEmpty() ? QVariant() : QVariant(l.tipoMovimento)};
    b.executaPreparada(
        QStringLiteral("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, DATA_EMI, DATA_VEN, Nota, VALOR, "
                       "Saldo, VALOR_NOTA, VALOR_ICMS, VALOR_IPI, VALOR_MERC, TDoc_Cod, Cod_Banco, Cod_Histo, Reduzido, "
                       "Cod_CCusto, Cod_Vend1, Cod_Vend2, COMISS1, COMISS2, OBS1, OBS2, Vlr_Inss, DEVE_JURO, TIPO_VCTO, "
                       "Usuario, TipoMovimento) VALUES (?, '0', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, 0, 'N', ?, ?, ?)"),
        v);
    // Comes before the early return so that open and settled receivables both get their key.
    AtualizaDuplica2(b, {l.filial, QStringLiteral("0"), p.vencimento, p.duplicata, l.cliente, l.entrada});
    if (!quitada)
        return;
    int seq = 0;
    for (const BaixaEntradaCupom::Parte& parte : baixa->partes) {
        // Skipped parts do not use up a number because seq grows only on insertion: values 50, 0
        // and 30 are written as Num_Seq 1 and 2.
        if (parte.valor <= Moeda())
            continue;
        b.executaPreparada(QStringLiteral("INSERT INTO Baixadpl (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, DATA_PAG, "
                                          "Num_Seq, DATA_CON, VALOR, OBS1, DATA_LANC, Cod_Histo, Cod_Caixa, PAGOVEND, FormaPagto) "
                                          "VALUES (?, '0', ?, ?, ?, ?, ?, ?, ?, 'BAIXA AUTOMATICA', ?, ?, ?, ?, ?)"),
                           {l.filial, l.cliente, p.duplicata, data(l.entrada), data(l.entrada), ++seq, data(l.entrada),
                            d(parte.valor), data(l.entrada), baixa->codHisto, baixa->codCaixa,
                            contexto().UsuarioAtual.left(6), parte.formaPagto});
    }
}

// ---- "Gravar" and "Manual" ---------------------------------------------------

DuplicatasCupom::DuplicatasCupom(Banco& b, DadosFechamentoCupom& dados, EscritasFechamento& escritas)
    : b_(b), d_(dados), escritas_(escritas)
{
}

bool DuplicatasCupom::senha(int codigo) { return autorizaSenha ? autorizaSenha(codigo) : AutorizaSenhaFuncao(codigo); }

void DuplicatasCupom::leCabecalho()
{
    garanteTabelasReceber(b_);
    for (const char* t : {"Notas", "FormaPgt"})
        b_.garanteTabela(QString::fromLatin1(t));
    // Cleared so that a branch or client without a row reads as 0 or empty text instead of keeping
    // the values of an earlier call.
    filial_.clear();
    cliente_.clear();
    ConsultaLinhas(b_, QStringLiteral("SELECT TIPO_DUPL, TDoc_Cod, Cod_Histo, Reduzido, Cod_CCusto FROM Filial WHERE Filial = ?"),
                   {d_.filial}, [&](const LinhaConsulta& q) {
                       filial_ = {{QStringLiteral("TIPO_DUPL"), q.texto(0)},
                                  {QStringLiteral("TDoc_Cod"), q.inteiro(1)},
                                  {QStringLiteral("Cod_Histo"), q.inteiro(2)},
                                  {QStringLiteral("Reduzido"), q.inteiro(3)},
                                  {QStringLiteral("Cod_CCusto"), q.inteiro(4)}};
                   });
    ConsultaLinhas(b_, QStringLiteral("SELECT MaxDiasPrz, LIMITCRED FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                   {d_.filial, d_.cliente}, [&](const LinhaConsulta& q) {
                       cliente_ = {{QStringLiteral("MaxDiasPrz"), q.inteiro(0)}, {QStringLiteral("LIMITCRED"), q.real(1)}};
                   });
    // The sale's note must already be stored under this number, client and date, since its amounts
    // and sellers are taken from that row.
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT VLR_NOTA, VLR_ICMS, VLR_IPI, Cod_Vend1, Cod_Vend2 FROM Notas WHERE Filial = ? AND "
                                  "Num_Nota = ? AND Tipo_Nota = 1 AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
                   {d_.filial, d_.numNota, d_.cliente, b_.paraMotor(d_.entrada, TipoCampo::Date)}, [&](const LinhaConsulta& q) {
                       vlrNota_ = Moeda::deDouble(q.real(0));
                       vlrIcms_ = Moeda::deDouble(q.real(1));
                       vlrIpi_ = Moeda::deDouble(q.real(2));
                       vendedor1_ = int(q.inteiro(3));
                       vendedor2_ = int(q.inteiro(4));
                   });
}

// Fills everything but the instalment, which the caller sets. Needs leCabecalho before it, and in
// "Gravar" the credit check too, because the override mark depends on LimiteLiberado.
LinhaDuplicataCupom DuplicatasCupom::base(const QString& obs1, const QString& obs2, int tdoc)
{
    const int fat = contexto().FatModNf;
    LinhaDuplicataCupom l;
    l.filial = d_.filial;
    l.cliente = d_.cliente;
    l.nota = d_.numNota;
    l.entrada = d_.entrada;
    l.valorNota = vlrNota_;
    l.valorIcms = vlrIcms_;
    l.valorIpi = vlrIpi_;
    l.tdoc = tdoc;
    l.banco = d_.banco;
    l.historico = filial_.value(QStringLiteral("Cod_Histo")).toInt();
    l.reduzido = filial_.value(QStringLiteral("Reduzido")).toInt();
    l.centroCusto = filial_.value(QStringLiteral("Cod_CCusto")).toInt();
    l.vendedor1 = vendedor1_;
    l.vendedor2 = vendedor2_;
    l.comissao1 = d_.percComissao1;
    l.comissao2 = d_.percComissao2;
    l.obs1 = obs1;
    l.obs2 = obs2;
    if (fat == 51 || fat == 177) {
        l.usuario = contexto().UsuarioAtual;
        if (LimiteLiberado)
            l.tipoMovimento = QStringLiteral("*");
    }
    return l;
}

// Runs the checks and dialogs in order and touches the pending writes only after the last one has
// passed, so a refusal on the way gathers nothing new.
bool DuplicatasCupom::btGravarClick()
{
    const int fat = contexto().FatModNf;
    leCabecalho();
    const int tdocFilial = filial_.value(QStringLiteral("TDoc_Cod")).toInt();
    const int tdoc = d_.tdoc != 0 ? d_.tdoc : tdocFilial;
    PrazoCupom prazo;
    // The plan ignores the term for this client, so the one read here matters only to installation
    // 5's check of the longest term.
    if (d_.cliente == ClienteConsumidorCupom && !em(fat, {51, 142, 148})) {
        // The term list's first row.
        const QVariant primeiro = ConsultaValor(b_, QStringLiteral("SELECT MIN(Vct_Codigo) FROM Vencto WHERE Filial = ?"), {d_.filial});
        prazo = LePrazoCupom(b_, d_.filial, primeiro.toInt());
    } else {
        prazo = LePrazoCupom(b_, d_.filial, d_.codPrazo);
    }
    // 1. The payment form and the document type against the term.
    if (fat == 51) {
        if (d_.formaPagto == 0) {
            dialogos().mostra(QStringLiteral("A forma de pagamento deve ser informada!"));
            return false;
        }
        const bool emAberto = ConsultaValor(b_, QStringLiteral("SELECT EmAberto FROM TIPOD_CC WHERE TDoc_Cod = ?"), {tdoc}).toBool();
        // A document type not marked as open accepts only a term whose first two slots have no
        // days: 0/0 passes, 30/60 is refused.
        if (!emAberto && prazo.dias[0] + prazo.dias[1] > 0) {
            dialogos().mostra(QStringLiteral("Tipo de documento não combina com vencimento!"));
            return false;
        }
    }
    // 3, 4. The amount to split; installation 5's longest term.
    ValorParcelar = d_.totalNota - d_.valorTroca;
    OperacaoLiberada = true;
    if (fat == 5) {
        const int maximo = cliente_.value(QStringLiteral("MaxDiasPrz")).toInt();
        for (int i = 0; i < 9 && OperacaoLiberada; ++i) {
            const int dias = prazo.dias[size_t(i)];
            // 999 is exempt because it marks a pre-dated receivable, not a term. A client with no
            // maximum reads as 0, so any other positive day count is refused.
            if (dias != 999 && dias > maximo) {
                dialogos().informa(QStringLiteral("Vencimento maior que o prazo maximo"));
                OperacaoLiberada = false;
            }
        }
    }
    if (!OperacaoLiberada)
        return false;
    // Set ahead of the remaining steps; each refusal below puts it back to "N".
    VencimentosGravados = QStringLiteral("S");
    // 6. Gift cheques and the card forecast (installation 51).
    std::optional<EscritasFechamento::Escrita> marcas, previsao;
    if (fat == 51) {
        ValorChequesPresente = Moeda();
        const QString nomeTipo =
            ConsultaValor(b_, QStringLiteral("SELECT TDOC_NOME FROM TIPOD_CC WHERE TDoc_Cod = ?"), {tdoc}).toString().trimmed().toUpper();
        if (nomeTipo == QLatin1String("CHEQUE-PRESENTE")) {
            // Without a dialog set, the exchange counts as cancelled and "Gravar" stops.
            const auto r = trocaChequePresente ? trocaChequePresente(ValorParcelar) : std::nullopt;
            if (!r) {
                VencimentosGravados = QStringLiteral("N");
                return false;
            }
            ValorChequesPresente = r->valor;
            marcas = r->marcas;
            // Cheques covering the whole amount hide the panel, but the flow goes on so that their
            // marks are still gathered below.
            if (ValorParcelar - ValorChequesPresente == Moeda()) {
                painelParcelas = false;
                VencimentosGravados = QStringLiteral("N");
            }
        }
        const bool temPrevisao =
            ConsultaValor(b_, QStringLiteral("SELECT Previsao FROM FormaPgt WHERE Codigo = ?"), {d_.formaPagto}).toBool();
        if (temPrevisao && parcelasCartao) {
            // The forecast is made on what the gift cheques left. Leaving the dialog cancels
            // "Gravar", while a missing dialog merely skips the forecast.
            previsao = parcelasCartao(ValorParcelar - ValorChequesPresente);
            if (!previsao) {
                VencimentosGravados = QStringLiteral("N");
                return false;
            }
        }
    }
    // 8. The credit limit (installation 51), unless the term is at sight.
    EntradaPlanoCupom e{d_.numNota, d_.cliente, fat, filial_.value(QStringLiteral("TIPO_DUPL")).toString(), d_.entrada,
                        d_.totalNota, d_.valorTroca, vlrIpi_, d_.valorEntrada, d_.dataEntrada, ValorChequesPresente, prazo};
    const Moeda aParcelar = ValorParcelar - ValorChequesPresente - d_.valorEntrada;
    // At sight means a first slot of less than one day that takes the full 100 percent. 0 days at
    // 50 percent followed by 30 days is still checked.
    if (fat == 51 && !(prazo.dias[0] < 1 && prazo.percentuais[0] >= 100)) {
        const Moeda limite = Moeda::deDouble(cliente_.value(QStringLiteral("LIMITCRED")).toDouble());
        // The down payment does not count against the limit. With 800.00 open, 250.00 to split and
        // a limit of 1000.00, the 1050.00 asks for the password; exactly 1000.00 would pass.
        if (d_.saldoAbertoVenda + aParcelar > limite) {
            auto n = [](Moeda v) { return Format(QStringLiteral("%10.2n"), {v}); };
            dialogos().mostra(QStringLiteral("Valor em aberto: ") + n(d_.saldoAbertoVenda) + QStringLiteral(" + valor da compra: ") +
                              n(aParcelar) + QStringLiteral(", é maior que limite de crédito: ") + n(limite) +
                              QStringLiteral(" - E SÓ LIBERA COM SENHA DE ADMINISTRADOR!"));
            Contexto& c = contexto();
            c.TabelaLogSenha = QStringLiteral("CLIFOR");
            c.RegistroLogSenha = QStringLiteral("Cliente: ") + QString::number(d_.cliente);
            c.OperacaoLogSenha.clear();
            LimiteLiberado = false;
            const bool ok = senha(160);
            const QString nivel = contexto().NivelUsuario;
            // An accepted password is not enough: the user level read after it must also be ADM or
            // SUP. A refusal cancels the whole sale through the hook, not just this step.
            if (!ok || (nivel != QLatin1String("ADM") && nivel != QLatin1String("SUP"))) {
                VencimentosGravados = QStringLiteral("N");
                if (cancelaVenda)
                    cancelaVenda();
                return false;
            }
            LimiteLiberado = true;
        }
    }
    // 9. The values common to the rows.
    QString obs1, obs2;
    if (fat == 50 && placaKm) {
        const auto [placa, km] = placaKm();
        obs1 = QStringLiteral("Placa: ") + placa + QStringLiteral("  ") + QStringLiteral("Km: ") + km;
    }
    if (fat == 177) {
        obs2 = d_.nomeConsumidor;
        if (!d_.observacao.isEmpty())
            obs1 = d_.observacao;
    }
    // 10-14. The rows; each at-sight one asks its settlement now, before
    // anything is written.
    std::vector<LinhaDuplicataCupom> linhas;
    std::vector<std::optional<BaixaEntradaCupom>> baixas;
    for (const ParcelaDuplicataCupom& p : PlanoDuplicatasCupom(e)) {
        LinhaDuplicataCupom l = base(obs1, obs2, tdoc);
        l.parcela = p;
        std::optional<BaixaEntradaCupom> baixa;
        // The instalment is already in the row here, so the dialog sees its number and value. An
        // empty answer is kept in step with the rows and leaves that receivable open.
        if (p.tipoVcto == QLatin1String("A") && BaixaEntradaNaHora(fat) && baixaEntrada)
            baixa = baixaEntrada(l);
        linhas.push_back(l);
        baixas.push_back(baixa);
    }
    // 15. Installation 7: the commission follows the average term.
    if (fat == 7) {
        int soma = 0, quantas = 0;
        for (const LinhaDuplicataCupom& l : linhas)
            if (l.parcela.posicao > 0) {
                soma += l.parcela.dias;
                ++quantas;
            }
        if (quantas > 0) {
            // For 30/60/90 days the average is 60, so (28 - 60) * 0.011 lowers the commission by
            // 0.352, from 3 to 2.648. An average under 28 days raises it. The down payment is left
            // out of the average.
            const Moeda media = Moeda::deInteiro(soma) / qint64(quantas);
            const Moeda acrescimo = (Moeda::deInteiro(28) - media) * Moeda::deDouble(0.011);
            for (LinhaDuplicataCupom& l : linhas)
                if (l.parcela.posicao > 0)
                    l.comissao1 = d_.percComissao1 + acrescimo;
            d_.percComissao1 = d_.percComissao1 + acrescimo;
        }
    }
    linhas_ = linhas;
    // Rows and settlements are captured by value and paired by index, so the later write does not
    // depend on what this object holds by then.
    escritas_.define(GrupoDuplicatasCupom, [linhas, baixas](Banco& b) {
        for (size_t i = 0; i < linhas.size(); ++i)
            GeraDuplicatasCupom(b, linhas[i], baixas[i]);
    });
    if (marcas)
        escritas_.defineAntes(GrupoChequesPresenteCupom, *marcas);
    else
        escritas_.remove(GrupoChequesPresenteCupom);
    if (previsao)
        escritas_.define(GrupoPrevisaoCartaoCupom, *previsao);
    else
        escritas_.remove(GrupoPrevisaoCartaoCupom);
    return true;
}

bool DuplicatasCupom::btManualClick()
{
    // The password comes first, so a refusal leaves the pending writes as they were.
    if (!senha(216))
        return false;
    leCabecalho();
    const int fat = contexto().FatModNf;
    const Moeda restante = d_.totalNota - d_.valorTroca - d_.valorEntrada;
    std::vector<LinhaDuplicataCupom> linhas;
    if (d_.valorEntrada != Moeda()) {
        LinhaDuplicataCupom l = base(QString(), fat == 177 ? d_.nomeConsumidor : QString(),
                                     filial_.value(QStringLiteral("TDoc_Cod")).toInt());
        l.parcela = {0, 0, numeroNota(d_.numNota) + QStringLiteral("AV"),
                     d_.dataEntrada.isValid() ? d_.dataEntrada : d_.entrada, d_.valorEntrada, QStringLiteral("A")};
        linhas.push_back(l);
    }
    std::optional<Manual> m;
    if (desdobramentoManual)
        m = desdobramentoManual(restante, fat == 177 ? d_.nomeConsumidor : QString());
    linhas_ = linhas;
    // Replaces the rows of an earlier "Gravar", so its computed instalments are not written beside
    // the manual ones. With no down payment the group is stored with nothing to insert, and a down
    // payment written here stays open.
    escritas_.define(GrupoDuplicatasCupom, [linhas](Banco& b) {
        for (const LinhaDuplicataCupom& l : linhas)
            GeraDuplicatasCupom(b, l, std::nullopt);
    });
    if (m && m->grava)
        escritas_.define(GrupoManualCupom, m->grava);
    // Only a split that leaves nothing counts as done. A partial one keeps its write pending but
    // returns false.
    if (m && m->restante == Moeda()) {
        VencimentosGravados = QStringLiteral("S");
        return true;
    }
    return false;
}

} // namespace krav
