/*
 * Runs the closing of a sale as a small state machine behind the payment screen. FormShow must
 * come first: it resets the state, works out the amount due and loads the payment forms, and
 * Button2Click only cancels until it has finished. The field events then keep reg up to date.
 * Button2Click validates in steps, queues its writes in escritas and hands them to gravaTudo,
 * while btnCancelaCupomClick drops them. Many branches depend on the installation number in
 * FatModNf, and several later steps deliberately override what earlier ones set.
 */
#include "pos/pagamento_caixa.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/modulos/apoio_modulos.h"
#include "pos/frente_caixa.h"
#include "pos/impressora_fiscal.h"
#include "pos/tef_configuracao.h"
#include "pos/tef_troca.h"
#include "receivables/tabelas_receber.h"
#include "services/senhas.h"

#include <QSqlQuery>

#include <algorithm>
#include <mutex>

namespace krav {

void defineTabelaValetick()
{
    // The definition runs once per process, even with several threads calling. If it throws, the
    // flag stays unset and the next call tries again.
    static std::once_flag feito;
    std::call_once(feito, [] {
        defineSeAusente(tabelaCompacta(QStringLiteral("Valetick"),
                                       QStringLiteral("Numero:A;Emissao:D;Valor:F;CupomOrigem:I;CupomBaixa:I;DataBaixa:D"),
                                       QStringLiteral("Numero")));
    });
}

namespace {

bool em(int v, std::initializer_list<int> l) { return std::find(l.begin(), l.end(), v) != l.end(); }

// For these operation codes Button2Click does not ask for saved due dates, and FormShow hides the
// instalment panel in the installations of its step 3.
bool naturezaSemDuplicatas(int nat) { return em(nat, {599, 699, 5949, 6949}); }

// Where the printer or the table does not replace this list, its order has meaning: the index
// gives LetraFormaPagamento, and installation 125 starts on index 1. The trailing space in one
// entry is why readers trim.
const QStringList kFormasPadrao{QStringLiteral("Dinheiro"), QStringLiteral("A Prazo "), QStringLiteral("Cheque"),
                                QStringLiteral("Cheque-Pre"), QStringLiteral("Cartao"), QStringLiteral("Ticket")};

QString modelo() { return contexto().ModeloEcf.trimmed().toUpper(); }

} // namespace

PagamentoCaixa::PagamentoCaixa(Banco& b, EstadoVendaCaixa& estado) : b_(b), estado_(estado)
{
    // Built here so that duplicatas() has an object to return before the first FormShow, which
    // replaces it on each showing.
    duplicatas_ = std::make_unique<DuplicatasCupom>(b_, dados, escritas);
}

PagamentoCaixa::~PagamentoCaixa() = default;

bool PagamentoCaixa::senha(int codigo) { return autorizaSenha ? autorizaSenha(codigo) : AutorizaSenhaFuncao(codigo); }

QString PagamentoCaixa::textoForma() const
{
    // An index outside the list gives an empty text, which matches neither TEF nor CHQ and which
    // installation 46 refuses.
    return forma >= 0 && forma < formas.size() ? formas.at(forma).trimmed() : QString();
}

void PagamentoCaixa::leFormas()
{
    const QString m = modelo();
    // Returning here leaves the default forms that FormShow has just put in place.
    if (m == QLatin1String("BEMATECH") && contexto().FatModNf == 136)
        return;
    std::optional<QStringList> lidas = leFormasImpressora ? leFormasImpressora() : impressoraAtual().formasPagamento();
    if (lidas) {
        formas = *lidas;
        return;
    }
    // A failed reading marks the printer as off. The two models below still get a cash entry so
    // that FormShow can run to its end and let the screen cancel itself.
    ImpressoraDisponivel = false;
    if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100"))
        formas = {QStringLiteral("Dinheiro")};
}

void PagamentoCaixa::formaCartao()
{
    const QString m = modelo();
    // Compares trimmed text but with exact case, and gives -1 when the form is absent.
    auto acha = [&](const QString& t) {
        for (int i = 0; i < formas.size(); ++i)
            if (formas.at(i).trimmed() == t)
                return i;
        return -1;
    };
    if (acha(QStringLiteral("CHQ")) < 0) {
        if (m == QLatin1String("BEMAFI32"))
            formas << QStringLiteral("CHQ");
        else
            dialogos().mostra(QStringLiteral("Forma de pagamento CHQ não cadastrada"));
    }
    // New entries go at the end, so existing indexes keep their meaning. On BEMAFI32 a list
    // holding only Dinheiro becomes Dinheiro, CHQ, TEF, and forma ends as 2.
    int tef = acha(QStringLiteral("TEF"));
    if (tef < 0 && m == QLatin1String("BEMAFI32")) {
        formas << QStringLiteral("TEF");
        tef = int(formas.size()) - 1;
    }
    if (tef >= 0)
        forma = tef;
    else if (ImpressoraDisponivel)
        dialogos().mostra(QStringLiteral("Forma de pagamento TEF não cadastrada"));
    // These override the panels set earlier in FormShow, which is why the card layout is applied
    // after them.
    layoutCartao = true;
    painelParcelas = false;
    painelCliente = false;
    focoInicial = QStringLiteral("Forma");
}

void PagamentoCaixa::FormShow()
{
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    garanteTabelasReceber(b_);
    defineTabelaValetick();
    // The queries below and the writes at F9 use these tables, so they have to exist first.
    for (const char* t : {"Notas", "FormaPgt", "Valetick"})
        b_.garanteTabela(QString::fromLatin1(t));
    // A new showing starts from nothing kept.
    escritas.descarta();
    vales.clear();
    cheques.clear();
    StatusCUP.clear();
    preparado = false;
    cancelaSozinha = false;
    layoutCartao = false;
    focoInicial.clear();
    LetraFormaPagamento = QStringLiteral(" ");

    // Stays 0 when the header is not found; 0 is in none of the lists below, so the sale is then
    // treated as an ordinary one.
    int natureza = 0;
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT Nat_Oper FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 1 AND "
                                  "Cod_Clifor = ? AND DT_ENTRADA = ?"),
                   {dados.filial, dados.numNota, dados.cliente, b_.paraMotor(dados.entrada, TipoCampo::Date)},
                   [&](const LinhaConsulta& q) { natureza = int(q.inteiro(0)); });

    // 1, 2.
    DiferencaTef() = Moeda();
    ImpressoraDisponivel = true;
    TeclasLiberadas = false;
    gravarHabilitado = !(dados.cliente == ClienteConsumidorCupom && fat == 193);
    botaoCheques = em(fat, {51, 132, 277});
    botaoBanco = botaoManual = fat != 51;
    painelParcelas = fat != 114;
    painelCliente = linhaCheque = botaoCalculo = true;
    prazoHabilitado = true;
    dados.codPrazo = 0;
    dados.tdoc = 0;
    dados.dataEntrada = QDate();
    dados.valorEntrada = Moeda();
    dados.valorTroca = Moeda();
    // 3.
    if (em(fat, {51, 132, 148, 177, 193, 277})) {
        painelParcelas = true;
        prazoHabilitado = botaoManual = true;
        // For the counter-sale client the panel survives only in installations 51, 148 and 193.
        if (naturezaSemDuplicatas(natureza) || (dados.cliente == ClienteConsumidorCupom && !em(fat, {51, 148, 193})))
            painelParcelas = false;
        // A consumer sale here has its term and document type fixed at 1 and the choice locked.
        // The type set here also keeps step 7 from reading the branch's default.
        if ((fat == 51 || fat == 148) && estado_.VendaConsumidor) {
            dados.codPrazo = 1;
            dados.tdoc = 1;
            prazoHabilitado = botaoManual = false;
        }
        if (em(natureza, {512, 612, 5102, 6102}) && comTroca && trocaMercadoria) {
            if (const std::optional<Moeda> t = trocaMercadoria())
                dados.valorTroca = *t;
        }
    }
    // 4.
    duplicatas_ = std::make_unique<DuplicatasCupom>(b_, dados, escritas);
    // The exchange credit has to be known by now: a total of 100.00 with 30.00 in exchange leaves
    // 70.00 due. With nothing due there is nothing to split into instalments.
    ValorAPagar = dados.totalNota - dados.valorTroca;
    if (ValorAPagar == Moeda())
        painelParcelas = false;
    // 5. The payment forms: the printer's in coupon mode; installation
    // 51 lists its payment-form table.
    formas = kFormasPadrao;
    if (fat == 51) {
        formas.clear();
        // Cleared and filled together with formas, row by row, so one index finds both the text
        // and its code.
        codigosForma_.clear();
        ConsultaLinhas(b_,
                       estado_.VendaConsumidor
                           ? QStringLiteral("SELECT Codigo, Descricao FROM FormaPgt WHERE VendaNaoCrediario = ? ORDER BY Codigo")
                           : QStringLiteral("SELECT Codigo, Descricao FROM FormaPgt WHERE ? = ? ORDER BY Codigo"),
                       estado_.VendaConsumidor ? QVariantList{b_.paraMotor(true, TipoCampo::Boolean)} : QVariantList{1, 1},
                       [&](const LinhaConsulta& q) {
                           codigosForma_ << int(q.inteiro(0));
                           formas << q.texto(1);
                       });
    } else if (ctx.ModoFaturamento == QLatin1String("CUP") && modelo() == QLatin1String("SCHALTER30")) {
        // This printer lists no forms: it gives the coupon's total instead.
        if (const std::optional<Moeda> v =
                leValorAPagarImpressora ? leValorAPagarImpressora() : impressoraAtual().valorAPagarCupom())
            ValorAPagar = *v;
    } else if (ctx.ModoFaturamento == QLatin1String("CUP")) {
        leFormas();
        const QString m = modelo();
        // Other models stop with preparado and TeclasLiberadas still false, which limits
        // Button2Click to cancelling. The two exempted ones go on to set cancelaSozinha below.
        if (!ImpressoraDisponivel && m != QLatin1String("BEMAFI32") && m != QLatin1String("MP2100"))
            return;  // the reading's message was shown; only F8 is left
    }
    // 6.
    rotuloTroco.clear();
    // The screen opens as if the whole amount were paid in cash, with vouchers and ticket at zero.
    reg = RegistroFechamento();
    reg.total = ValorAPagar;
    reg.recebido = ValorAPagar;
    reg.dinheiro = ValorAPagar;
    // 7.
    forma = fat == 125 && formas.size() > 1 ? 1 : 0;
    // Keeps a type chosen in step 3 and otherwise takes the branch's own.
    dados.tdoc = dados.tdoc != 0 ? dados.tdoc
                                 : int(ConsultaValor(b_, QStringLiteral("SELECT TDoc_Cod FROM Filial WHERE Filial = ?"), {dados.filial}).toInt());
    // Comes after the zero-amount check, so installation 50 shows the panel even with nothing due,
    // unless the card layout hides it below.
    if (fat == 50)
        painelParcelas = true;
    if (fat == 150) {
        linhaCheque = painelCliente = botaoCalculo = false;
        focoInicial = QStringLiteral("Ticket");
    }
    // 8.
    TeclasLiberadas = true;
    // Runs after the initial form is chosen because it moves the selection to TEF when that form
    // exists.
    if (ConfiguracaoTef().Ativo)
        formaCartao();
    // 9.
    cancelaSozinha = !ImpressoraDisponivel;
    preparado = true;
}

void PagamentoCaixa::RecalculaValoresFechamento()
{
    // With a total of 100, an exchange of 20, a voucher of 10 and 50 in cash, 80 is due and 60
    // received: saldo is 20, troco is -20 and the label reads Saldo Devedor. An exact payment
    // counts as Troco, with zero.
    const Moeda devido = dados.totalNota - dados.valorTroca;
    reg.recebido = reg.vale + reg.dinheiro + reg.ticket;
    reg.saldo = devido - reg.recebido;
    reg.troco = reg.recebido - devido;
    rotuloTroco = reg.troco >= Moeda() ? QStringLiteral("Troco") : QStringLiteral("Saldo Devedor");
}

void PagamentoCaixa::saiTicket()
{
    // A ticket replaces whatever cash was typed with the remainder of the total: 30 on a sale of
    // 100 sets cash to 70, and 120 sets it to zero. A zero ticket leaves the cash alone.
    if (reg.ticket != Moeda()) {
        reg.dinheiro = Moeda();
        if (reg.ticket <= dados.totalNota)
            reg.dinheiro = dados.totalNota - reg.ticket;
    }
    RecalculaValoresFechamento();
}

PagamentoCaixa::Fim PagamentoCaixa::Button2Click()
{
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    // 1. A preparation that stopped (printer off, a reading error) leaves
    // only the cancel: the sale has no payment forms to take.
    if (!preparado || (ctx.ModoFaturamento == QLatin1String("CUP") && !ImpressoraDisponivel))
        return Fim::Cancela;
    // 2. The card payment.
    const QString texto = textoForma();
    if (ConfiguracaoTef().Ativo && (texto == QLatin1String("TEF") || texto == QLatin1String("CHQ"))) {
        const bool cartao = texto == QLatin1String("TEF");
        StatusCUP = cartao ? QStringLiteral("TEF") : QStringLiteral("CHQ");
        // Without a pagaTef callback the result is empty, the same as a cancelled card payment.
        const std::optional<QString> r = pagaTef ? pagaTef(cartao ? QStringLiteral("PGT") : QStringLiteral("CHQ"), dados.totalNota)
                                                 : std::nullopt;
        if (!r) {
            // NEG stays in StatusCUP while the clerk picks another form, so a later close with
            // cash writes it to the header.
            StatusCUP = QStringLiteral("NEG");
            dialogos().mostra(QStringLiteral("Selecione outra forma de pagamento"));
            if (cartao)
                focoInicial = QStringLiteral("Forma");
            return Fim::Fica;
        }
        StatusCUP = *r;
    }
    // 3. Installation 46: the payment form named by the text.
    std::optional<int> formaPagto;
    if (fat == 46) {
        if (texto.isEmpty()) {
            dialogos().mostra(QStringLiteral("Forma de pagamento não foi informada."));
            return Fim::Fica;
        }
        const QString alto = texto.toUpper();
        // The search does not stop at the first hit, so the highest matching code wins: with 3
        // CARTAO and 7 CARTAO CREDITO, the text CARTAO CREDITO gives 7. Blank descriptions are
        // skipped because every text contains the empty string.
        ConsultaLinhas(b_, QStringLiteral("SELECT Codigo, Descricao FROM FormaPgt ORDER BY Codigo"), {}, [&](const LinhaConsulta& q) {
            const QString d = q.texto(1).trimmed().toUpper();
            if (!d.isEmpty() && alto.contains(d))
                formaPagto = int(q.inteiro(0));
        });
        // This only warns; the closing goes on and FormaPagto is left out of the header update.
        if (!formaPagto)
            dialogos().mostra(QStringLiteral("Forma de pagamento não encontrada no banco de dados."));
    }
    // Entries added by formaCartao have no code in the list, so the bound check leaves FormaPagto
    // unset for them.
    if (fat == 51 && forma >= 0 && forma < codigosForma_.size())
        formaPagto = codigosForma_.at(forma);
    // 4.
    if (reg.dinheiro < Moeda())
        reg.dinheiro = Moeda();
    // 5. Installation 150: tickets, vouchers and the change voucher.
    bool valeTroco = false;
    if (fat == 150) {
        if (reg.dinheiro != Moeda() && forma == 2)
            forma = 0;
        NumeroValeTroco = 0;
        ValorValeTroco = Moeda();
        // Change becomes a voucher only when no cash was given: a ticket of 120 on a sale of 100
        // yields one of 20. reg.troco is not recomputed here, so RecalculaValoresFechamento must
        // have run after the last edit.
        valeTroco = reg.dinheiro == Moeda() && reg.troco > Moeda();
        ValorTicketVenda = reg.ticket;
        ValorValeDinheiro = reg.vale + reg.dinheiro;
        // A ticket above the total is accepted only by itself; adding vouchers or cash to it would
        // just increase the change.
        if (ValorValeDinheiro > Moeda() && reg.ticket > dados.totalNota) {
            dialogos().mostra(QStringLiteral("Valor do ticket maior que o valor do cupom"));
            return Fim::Fica;
        }
        if (ValorAPagar > reg.ticket + reg.vale + reg.dinheiro) {
            dialogos().mostra(QStringLiteral("Valor do pagamento menor que o valor do cupom"));
            return Fim::Fica;
        }
    }
    // 7. The minimum down payment.
    if (em(fat, {51, 148, 177})) {
        const double perc = ConsultaValor(b_, QStringLiteral("SELECT Per_Entr FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                          {dados.filial, dados.cliente})
                                .toDouble();
        // With a total of 200, an exchange of 50 and Per_Entr at 20, the down payment must reach
        // 30. Below that, only the password for function 13 lets the closing go on.
        if (dados.valorEntrada < (dados.totalNota - dados.valorTroca) * Moeda::deDouble(perc) / 100) {
            dialogos().mostra(QStringLiteral("O valor da entrada é menor que o estipulado!"));
            if (!senha(13))
                return Fim::Fica;
        }
    }
    // 8.
    LetraFormaPagamento = formas.isEmpty() || forma < 0 || forma >= 16 ? QStringLiteral(" ") : QString(QChar(u'A' + forma));
    // 9. The forgotten instalments.
    int natureza = 0;
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT Nat_Oper FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 1 AND "
                                  "Cod_Clifor = ? AND DT_ENTRADA = ?"),
                   {dados.filial, dados.numNota, dados.cliente, b_.paraMotor(dados.entrada, TipoCampo::Date)},
                   [&](const LinhaConsulta& q) { natureza = int(q.inteiro(0)); });
    if (em(fat, {46, 51, 132, 148, 177, 179, 193, 277}) && !naturezaSemDuplicatas(natureza)) {
        // For the counter-sale client the due dates are saved on the clerk's behalf, except in
        // installations 46, 51 and 148. The check below then looks at the result of that save as
        // well.
        if (dados.cliente == ClienteConsumidorCupom && !em(fat, {46, 51, 148}) && duplicatas_->VencimentosGravados != QLatin1String("S"))
            duplicatas_->btGravarClick();
        if (painelParcelas && duplicatas_->VencimentosGravados == QLatin1String("N")) {
            dialogos().mostra(QStringLiteral("Você esqueceu de gravar os vencimentos"));
            return Fim::Fica;
        }
    }
    // 11. The result.
    const Moeda devido = dados.totalNota - dados.valorTroca;
    // Nothing due is accepted only when an exchange covered the sale, and only in the listed
    // installations: 100 less 100 in exchange closes, while a zero total without exchange cancels.
    const bool ok = devido > Moeda() || (em(fat, {51, 132, 148, 177, 277}) && devido == Moeda() && dados.valorTroca > Moeda());
    if (!ok) {
        escritas.descarta();
        return Fim::Cancela;
    }
    // What F9 writes joins the receivables: the cheques, the vouchers taken
    // (installation 150, with a voucher amount), the change voucher and the
    // header's fields.
    if (!cheques.empty()) {
        const std::vector<ChequeCaixa> cs = cheques;
        // The queued function runs later, inside grava, so it works on copies instead of the
        // members.
        const DadosFechamentoCupom d = dados;
        escritas.define(QStringLiteral("cheques"), [cs, d](Banco& b) {
            // Sistema '0' with the branch, client and document number is the key
            // btnCancelaCupomClick uses to delete these rows; change both together.
            for (const ChequeCaixa& c : cs)
                b.executaPreparada(QStringLiteral("INSERT INTO Cheque (Filial, Sistema, Cod_Banco, Conta, NumCheque, Valor, Emissao, "
                                                  "Vencimento, Documento, Cod_Clifor, Num_Nota) VALUES (?, '0', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                   {d.filial, c.banco, c.conta, c.numero, c.valor.paraDouble(), b.paraMotor(c.emissao, TipoCampo::Date),
                                    b.paraMotor(c.vencimento, TipoCampo::Date), c.sacado, d.cliente, d.numNota});
        });
    }
    if (fat == 150 && reg.vale != Moeda() && !vales.empty()) {
        const std::vector<ValeRecebido> vs = vales;
        const DadosFechamentoCupom d = dados;
        escritas.define(QStringLiteral("vales"), [vs, d](Banco& b) {
            for (const ValeRecebido& v : vs) {
                // Taken only while still open: two tills taking one voucher,
                // the second finds it gone and writes nothing.
                QSqlQuery q = b.executaPreparada(QStringLiteral("UPDATE Valetick SET CupomBaixa = ?, DataBaixa = ? WHERE Numero = ? AND "
                                                                "(CupomBaixa = 0 OR CupomBaixa IS NULL)"),
                                                 {d.numNota, b.paraMotor(d.entrada, TipoCampo::Date), v.numero});
                // Throwing abandons the closing instead of letting the coupon count a voucher that
                // was not taken. A number missing from the table ends here too.
                if (q.numRowsAffected() != 1)
                    throw ErroComMensagem<std::runtime_error>(QStringLiteral("Vale %1 já foi recebido em outro cupom").arg(v.numero));
            }
        });
    }
    if (valeTroco) {
        const Moeda valor = reg.troco;
        const DadosFechamentoCupom d = dados;
        // Captures this because the new number is handed back through members, so the object must
        // outlive the write; gravaTudo runs it within this same click.
        escritas.define(QStringLiteral("vale-troco"), [this, valor, d](Banco& b) {
            // One insert gives the number (no empty row posted first).
            QSqlQuery q = b.executaPreparada(QStringLiteral("INSERT INTO Valetick (Emissao, Valor, CupomOrigem, CupomBaixa) VALUES (?, ?, ?, 0) "
                                                            "RETURNING Numero"),
                                             {b.paraMotor(d.entrada, TipoCampo::Date), valor.paraDouble(), d.numNota});
            NumeroValeTroco = q.next() ? q.value(0).toInt() : 0;
            ValorValeTroco = valor;
        });
    }
    {
        // Each entry in sets needs its value added to v at the same moment, since the placeholders
        // are positional and the five key values follow. TEF with form 3 gives two assignments and
        // the values TEF, 3.
        QStringList sets;
        QVariantList v;
        if (!StatusCUP.isEmpty()) {
            sets << QStringLiteral("StatusCUP = ?");
            v << StatusCUP;
        }
        if (formaPagto) {
            sets << QStringLiteral("FormaPagto = ?");
            v << *formaPagto;
        }
        const QString obs = clienteBloco.value(QStringLiteral("Observacao")).toString().trimmed();
        if (fat == 193 && !obs.isEmpty()) {
            // COALESCE is needed because joining text to a NULL gives NULL, which would lose the
            // new note.
            sets << QStringLiteral("Observacao = COALESCE(Observacao, '') || ?");
            v << obs;
        }
        // With no assignment the UPDATE would be invalid SQL, so nothing is queued.
        if (!sets.isEmpty()) {
            const DadosFechamentoCupom d = dados;
            escritas.define(QStringLiteral("cabecalho"), [sets, v, d](Banco& b) {
                b.executaPreparada(QStringLiteral("UPDATE Notas SET %1 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 1 AND "
                                                  "Cod_Clifor = ? AND DT_ENTRADA = ?")
                                       .arg(sets.join(QStringLiteral(", "))),
                                   v + QVariantList{d.filial, d.numNota, d.cliente, b.paraMotor(d.entrada, TipoCampo::Date)});
            });
        }
    }
    // A failure keeps the screen open with the typed data still held, and the instalment view
    // opens only after the writes went through.
    if (!gravaTudo())
        return Fim::Fica;
    // 10.
    if (fat == 177 && visualizaParcelas)
        visualizaParcelas();
    return Fim::Ok;
}

bool PagamentoCaixa::gravaTudo()
{
    try {
        escritas.grava(b_, marco);
    } catch (const std::exception& e) {
        // The voucher insert may have filled these before a later write failed, and they must not
        // announce a voucher that was not kept.
        NumeroValeTroco = 0;
        ValorValeTroco = Moeda();
        dialogos().erro(QString::fromUtf8(e.what()));
        return false;
    }
    // Emptied only after success, so that a failed F9 can be tried again with the same cheques and
    // vouchers.
    escritas.descarta();
    vales.clear();
    cheques.clear();
    return true;
}

PagamentoCaixa::Fim PagamentoCaixa::btnCancelaCupomClick()
{
    const int fat = contexto().FatModNf;
    escritas.descarta();
    vales.clear();
    cheques.clear();
    // These two installations also remove the sale's cheque rows already in the table. An error is
    // shown but does not hold back the cancel.
    if (fat == 132 || fat == 277) {
        try {
            b_.executaPreparada(QStringLiteral("DELETE FROM Cheque WHERE Filial = ? AND Sistema = '0' AND Cod_Clifor = ? AND Num_Nota = ?"),
                                {dados.filial, dados.cliente, dados.numNota});
        } catch (const std::exception& e) {
            dialogos().erro(QString::fromUtf8(e.what()));
        }
    }
    return Fim::Cancela;
}

void PagamentoCaixa::FormClose()
{
    // Takes the last calculated figure; if no field was touched, that is the amount due set by
    // FormShow.
    ValorRecebidoFechamento = reg.recebido;
}

} // namespace krav
