/*
 * Builds a document's receivables one at a time from typed fields, then writes them. mostra()
 * loads the lists and the defaults; each accepted grava() adds a row to plano, lowers saldo and
 * has proximaLinha() propose the next row while a balance remains. Nothing reaches the database
 * until GravaDuplicatasManuais() writes the finished plan in one transaction. parcelas_, letra_
 * and saldo must move together, since they decide the first row's extra fields, the next number
 * and the next value.
 */
#include "receivables/desdobramento_manual.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "receivables/desdobramento_duplicatas.h"
#include "receivables/instalacoes_receber.h"
#include "receivables/leitura_receber.h"
#include "receivables/tabelas_receber.h"
#include "data/banco.h"
#include "data/erros.h"
#include "data/resultado.h"
#include "services/duplica2.h"
#include "services/falha_gravacao.h"
#include "services/log_sistema.h"

namespace krav {

using namespace receber;

namespace {

/// The latest day instalment n (from 1) may fall due at installation 51,
/// counted from the entry date; none from the eighth on.
std::optional<int> limiteDias(int n)
{
    if (n == 1)
        return 45;
    // Gives 75 days for the second, 105 for the third and so on, up to 225 for the seventh.
    if (n <= 7)
        return 75 + 30 * (n - 2);
    return std::nullopt;
}

} // namespace

DuplManualLogica::DuplManualLogica(Banco& b) : b_(b) {}

void DuplManualLogica::mostra(const EntradaManual& e)
{
    namespace in = instalacoes;
    e_ = e;
    const int fat = contexto().FatModNf;
    const int filial = e.documento.filial;
    garanteTabelasReceber(b_);
    tiposDocumento = lista(b_, QStringLiteral("SELECT TDoc_Cod, TDOC_NOME FROM TIPOD_CC ORDER BY TDOC_NOME"));
    bancos = lista(b_, QStringLiteral("SELECT Cod_Banco, NOME FROM Banco WHERE Filial = ? ORDER BY NOME"), {filial});
    historicos = lista(b_, QStringLiteral("SELECT Cod_Histo, DESC_HISTO FROM Histcc ORDER BY DESC_HISTO"));
    fluxos = lista(b_, QStringLiteral("SELECT Reduzido, DESCRICAO FROM PLNCTAFC ORDER BY DESCRICAO"));
    vendedores =
        lista(b_, QStringLiteral("SELECT Cod_Vende, NOME_VENDE FROM Vendedor WHERE Filial = ? ORDER BY NOME_VENDE"), {filial});

    // plano and the counters start again here, so opening another document does not carry over
    // rows from the last one.
    plano = PlanoDesdobramento();
    plano.chavesVencimento = true;
    totalAVista = totalAPrazo = Moeda();
    saldo = e.saldo;
    saldoHabilitado = in::manualSaldoEditavel(fat);
    tipoDupl_ = de(e.filial, "TIPO_DUPL").toString();
    parcelas_ = 0;
    letra_ = 1;
    // Asked once per opening; grava() puts the same text in each row.
    placaKilo_ = in::manualPlacaKilo(fat) ? dialogosNota().linhaPlacaKilo() : QString();

    tipoDocumento = codigo(de(e.filial, "TDoc_Cod"));
    banco = codigo(de(e.cliente, "Cod_Banco"));
    historico = codigo(de(e.filial, "Cod_Histo"));
    fluxo = codigo(de(e.filial, "Reduzido"));
    comissao = moeda(de(e.cabecalho, "Comis1_Dupli"));
    vencimento = QDate();
    tipoVcto.clear();
    obs1.clear();
    obs2.clear();
    // Needs saldo, tipoDupl_ and letra_ already set: it builds the number from the letter and
    // proposes the balance as the value.
    proximaLinha();
    numeroHabilitado = !in::manualNumeroFixo(fat);
    foco = numeroHabilitado ? QStringLiteral("numero") : QStringLiteral("valor");
}

void DuplManualLogica::proximaLinha()
{
    // The sellers go back to the header's for each row, so a change made for one row does not
    // carry to the next. Bank, document type, due date and commission are left as typed.
    vendedor1 = codigo(de(e_.cabecalho, "Cod_Vend1"));
    vendedor2 = codigo(de(e_.cabecalho, "Cod_Vend2"));
    numero = numeroDuplicata(e_.documento.numNota, QStringLiteral("-") + tipoDupl_.mid(letra_ - 1, 1));
    valor = saldo;
}

void DuplManualLogica::saiValor()
{
    foco.clear();
    // The value stays as typed; the message and the focus send the user back to it. A value equal
    // to the balance passes and closes the document.
    if (valor > saldo) {
        dialogos().erro(QStringLiteral("Valor maior que o saldo"));
        foco = QStringLiteral("valor");
    }
}

bool DuplManualLogica::grava()
{
    namespace in = instalacoes;
    const int fat = contexto().FatModNf;
    const QDate entrada = e_.documento.entrada;
    const QDate emissao = de(e_.cabecalho, "DT_EMISSAO").toDate();
    foco.clear();
    // The checks run before plano, saldo or the counters change, so a refused row can be corrected
    // and sent again.
    if (!vencimento.isValid()) {
        dialogos().erro(QStringLiteral("Informe a data de vencimento da duplicata!"));
        foco = QStringLiteral("vencimento");
        return false;
    }
    const bool exige = in::manualExigeTipoEBanco(fat);
    // The || stops at the first blank one: the bank is looked at once the document type has
    // passed.
    if (tipoDocumentoEmBranco(exige, tipoDocumento, foco) || bancoEmBranco(exige, banco, foco))
        return false;
    if (in::manualNumeroFixo(fat)) {
        if (vencimento < entrada) {
            dialogos().mostra(QStringLiteral("Vencimento inválido !"));
            foco = QStringLiteral("vencimento");
            return false;
        }
        // parcelas_ counts the rows accepted so far, so the row being typed is parcelas_ + 1: with
        // two accepted, the third may fall due up to 105 days after entry. Without a limit the
        // test is skipped.
        if (const std::optional<int> limite = limiteDias(parcelas_ + 1); limite && entrada.daysTo(vencimento) > *limite) {
            dialogos().mostra(QStringLiteral("Prazo maior que %1 dias !").arg(*limite));
            foco = QStringLiteral("vencimento");
            return false;
        }
    }
    // A number this document already has, or another document's row with
    // the same key.
    QStringList planejados = e_.existentes;
    for (const QVariantMap& l : plano.duplicatas)
        planejados << l.value(QStringLiteral("DUPLICATA")).toString();
    QString sistema = e_.documento.sistema;
    const int cliente = de(e_.cabecalho, "Cod_Clifor").toInt();
    // Decided before the query because SISTEMA is part of the key it looks for, and the row must
    // be stored under the same value.
    if (in::manualFornecedorAPagar(fat) && cliente > 949999)
        sistema = QStringLiteral("1");
    // Looks for the same key under another document number; this document's own numbers come from
    // e_.existentes instead. A valid result means a row was found.
    const bool outraNota =
        b_.escalar(QStringLiteral("SELECT 1 FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DUPLICATA = ? "
                                  "AND DATA_ENT = ? AND Nota <> ?"),
                   {e_.documento.filial, sistema, cliente, numero, b_.paraMotor(entrada, TipoCampo::Date),
                    e_.documento.numNota})
            .isValid();
    if (planejados.contains(numero) || outraNota) {
        dialogos().informa(QStringLiteral("Duplicata ja existe"));
        foco = QStringLiteral("numero");
        return false;
    }

    QVariantMap l{{QStringLiteral("Filial"), e_.documento.filial},
                  {QStringLiteral("SISTEMA"), sistema},
                  {QStringLiteral("Cod_Clifor"), cliente},
                  {QStringLiteral("DUPLICATA"), numero},
                  {QStringLiteral("DATA_ENT"), entrada},
                  {QStringLiteral("Nota"), e_.documento.numNota},
                  {QStringLiteral("VALOR"), valor.paraDouble()},
                  {QStringLiteral("Saldo"), valor.paraDouble()},
                  {QStringLiteral("DATA_VEN"), vencimento},
                  {QStringLiteral("DATA_EMI"), emissao},
                  {QStringLiteral("VALOR_NOTA"), de(e_.cabecalho, "VLR_NOTA").toDouble()},
                  {QStringLiteral("DEVE_JURO"), QStringLiteral("N")},
                  {QStringLiteral("COMISS1"), comissao.paraDouble()},
                  {QStringLiteral("OBS1"), obs1},
                  {QStringLiteral("OBS2"), obs2}};
    if (!tipoVcto.isEmpty())
        l.insert(QStringLiteral("TIPO_VCTO"), tipoVcto.left(1));
    // Only the first accepted row carries the document's ICMS, IPI and goods value, so adding up
    // the rows counts them once. The test has to come before ++parcelas_.
    if (parcelas_ == 0) {
        const Moeda nota = moeda(de(e_.cabecalho, "VLR_NOTA")), ipi = moeda(de(e_.cabecalho, "VLR_IPI"));
        l.insert(QStringLiteral("VALOR_ICMS"), de(e_.cabecalho, "VLR_ICMS").toDouble());
        l.insert(QStringLiteral("VALOR_IPI"), ipi.paraDouble());
        l.insert(QStringLiteral("VALOR_MERC"), (nota - ipi).paraDouble());
    }
    const std::pair<const char*, const std::optional<int>*> escolhas[] = {
        {"TDoc_Cod", &tipoDocumento}, {"Cod_Histo", &historico}, {"Reduzido", &fluxo}, {"Cod_Banco", &banco},
        {"Cod_Vend1", &vendedor1},    {"Cod_Vend2", &vendedor2}};
    // An unset choice leaves its field out of the row instead of storing a zero.
    for (const auto& [campo, valorEscolhido] : escolhas)
        if (*valorEscolhido)
            l.insert(QString::fromLatin1(campo), **valorEscolhido);
    // insert() overwrites, so at these installations the text replaces the observation typed by
    // the user; the same goes for OBS2 below.
    if (in::manualPlacaKilo(fat))
        l.insert(QStringLiteral("OBS1"), placaKilo_);
    if (in::manualObservacaoChamador(fat))
        l.insert(QStringLiteral("OBS2"), e_.observacao);

    // Saved: the totals, the audit row, the header's bank and sellers.
    ++parcelas_;
    (vencimento == emissao ? totalAVista : totalAPrazo) += valor;
    plano.auditoria.push_back(
        {QStringLiteral("E"),
         QStringLiteral("Alt/Inc Duplicata  |Duplicata ") + numero + QStringLiteral(" |Valor ") + FloatToStr(valor.paraDouble()) +
             QStringLiteral(" |Vencto ") + DateToStr(vencimento) + QStringLiteral(" |Bco ") + textoLista(bancos, banco) +
             QStringLiteral(" |Historico ") + textoLista(historicos, historico) + QStringLiteral(" |Tipo Doc ") +
             textoLista(tiposDocumento, tipoDocumento),
         QStringLiteral("foMovDuplManual")});
    plano.duplicatas.push_back(l);
    // The header has one bank and one pair of sellers, so the latest row that has a value wins; a
    // row left blank keeps the earlier one.
    if (banco)
        plano.cabecalho.insert(QStringLiteral("Cod_Banco"), *banco);
    if (vendedor1)
        plano.cabecalho.insert(QStringLiteral("Cod_Vend1"), *vendedor1);
    if (vendedor2)
        plano.cabecalho.insert(QStringLiteral("Cod_Vend2"), *vendedor2);
    plano.cabecalho.insert(QStringLiteral("Comis1_Dupli"), comissao.paraDouble());

    // With 100 open and 40 entered, 60 remain: the letter moves from the first to the second and
    // 60 is proposed. At zero the fields are left alone, and the caller can tell from saldo that
    // the document is complete.
    saldo -= valor;
    if (saldo != Moeda()) {
        ++letra_;
        obs2.clear();
        proximaLinha();
        foco = QStringLiteral("numero");
    }
    return true;
}

bool GravaDuplicatasManuais(Banco& b, const DocumentoDuplicatas& doc, const PlanoDesdobramento& plano)
{
    garanteTabelasReceber(b);
    const Contexto& ctx = contexto();
    try {
        // Audit rows, receivables and header fields share one transaction: an ErroBanco in one of
        // them skips confirma(), so they are not confirmed in part.
        Transacao tr(b);
        for (const AuditoriaDesdobramento& a : plano.auditoria)
            GravaLogSistema(ctx.FilialAtual, a.janela.isEmpty() ? QStringLiteral("foMovDuplManual") : a.janela, a.acao,
                            ctx.UsuarioAtual, QString(), a.texto);
        for (const QVariantMap& d : plano.duplicatas) {
            insereLinhaPlano(b, QStringLiteral("Duplicat"), d);
            // Runs after the insert and inside the same transaction, with the key of the row just
            // written.
            AtualizaDuplica2(b, {d.value(QStringLiteral("Filial")).toInt(), d.value(QStringLiteral("SISTEMA")).toString(),
                                 d.value(QStringLiteral("DATA_VEN")).toDate(), d.value(QStringLiteral("DUPLICATA")).toString(),
                                 d.value(QStringLiteral("Cod_Clifor")).toInt(), d.value(QStringLiteral("DATA_ENT")).toDate()});
        }
        // The header's fields the rows chose (bank, sellers, commission).
        QStringList sets;
        QVariantList valores;
        // Names and values are collected in the same pass, so the placeholders match; the four key
        // values must follow them, as the WHERE comes after the SET.
        for (auto it = plano.cabecalho.cbegin(); it != plano.cabecalho.cend(); ++it) {
            sets << b.nomeSql(it.key()) + QStringLiteral(" = ?");
            valores << it.value();
        }
        // An empty header would give an UPDATE with nothing to set, which is not valid SQL.
        if (!sets.isEmpty())
            roda(b,
                 QStringLiteral("UPDATE Notas SET %1 WHERE Filial = ? AND Num_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?")
                     .arg(sets.join(QStringLiteral(", "))),
                 valores + QVariantList{doc.filial, doc.numNota, doc.cliente, b.paraMotor(doc.entrada, TipoCampo::Date)});
        tr.confirma();
    } catch (const ErroBanco& e) {
        // A database error ends here as a message and false; other exceptions go on to the caller.
        mostraFalhaGravacao(QStringLiteral("DUPLICAT"), e);
        return false;
    }
    return true;
}

} // namespace krav
