/*
 * Computes late-payment interest, splits what the client pays into principal and interest, and
 * runs the dialog's field events on top of those functions. The settlement fills the inputs and
 * calls abre, which seeds the fields and calculates; leaving a field leads to recalcula, directly
 * or through saiData, and that refreshes calculo_. ok splits the payment with this stored
 * calculation, so it must be current by then.
 */
#include "receivables/juros_baixa.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "receivables/instalacoes_baixa.h"
#include "services/senhas.h"

namespace krav {

Moeda TaxaDiaria(Moeda taxaMes) { return taxaMes / qint64(30) / qint64(100); }

Moeda FatorJuros(int dias, Moeda taxaDiaria) { return Moeda::deInteiro(1) + taxaDiaria * qint64(dias); }

CalculoJuros calculaJuros(Moeda valor, Moeda taxaMes, int dias)
{
    CalculoJuros c;
    c.taxaDiaria = TaxaDiaria(taxaMes);
    c.fator = FatorJuros(dias, c.taxaDiaria);
    c.total = ArredondaAbnt(2, valor * c.fator);
    c.juros = c.total - valor;
    return c;
}

ResultadoJuros resultadoJuros(Moeda valor, Moeda aPagar, const CalculoJuros& c, bool baixaTotal)
{
    if (baixaTotal)
        return {valor, aPagar - valor};
    if (aPagar >= c.total)
        return {valor, c.total - valor};
    // The payment already contains its interest, whose share is (factor - 1) / factor: for a value
    // of 100.00 at factor 1.0100, paying 50.50 gives 0.50 of interest and 50.00 of principal.
    const Moeda juros = ArredondaAbnt(2, aPagar * (c.fator - Moeda::deInteiro(1)) / c.fator);
    return {aPagar - juros, juros};
}

ResultadoJuros resultadoSemJuros(Moeda valor, Moeda aPagar) { return {valor > aPagar ? aPagar : valor, Moeda()}; }

// ---- the dialog's handlers ---------------------------------------------------

int BaixaJurosLogica::diasCalculo() const
{
    // Unless the installation takes typed days or saiData has set them, the text in dias is
    // ignored and the receivable's own days count.
    if (!instalacoes::diasDigitadosNosJuros(contexto().FatModNf) && !diasDaData_)
        return diasDuplicata;
    bool ok = false;
    const double d = QString(dias).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    // Text that is not a number counts as 0 days; a fraction is cut, so "2,9" gives 2.
    return ok ? int(d) : 0;
}

void BaixaJurosLogica::abre()
{
    const int fat = contexto().FatModNf;
    dataPagamento = hoje;
    dataEditavel = instalacoes::dataPagamentoJurosEditavel(fat);
    baixaTotalVisivel = baixaTotal = false;
    semJurosVisivel = !instalacoes::semJurosOculto(fat);
    taxa = taxaMes;
    dias = QString::number(diasDuplicata);
    diasDaData_ = false;
    desistiu = false;
    recalcula();
}

void BaixaJurosLogica::recalcula()
{
    calculo_ = calculaJuros(valor, taxa, diasCalculo());
    total = calculo_.total;
    juros = calculo_.juros;
    // Replaces an amount typed before, so each recalculation puts the payment back to the full
    // total.
    aPagar = total;
}

void BaixaJurosLogica::saiData()
{
    if (!dataPagamento.isValid() || dataPagamento < hoje)
        return;
    // Added to diasDuplicata rather than to dias, so leaving the date twice does not count the
    // days twice: 5 days overdue and a date 3 days ahead give 8.
    dias = QString::number(diasDuplicata + hoje.daysTo(dataPagamento));
    diasDaData_ = true;
    recalcula();
}

void BaixaJurosLogica::entraAPagar() { baixaTotalVisivel = baixaTotal = false; }

void BaixaJurosLogica::saiAPagar()
{
    // Offered only strictly between value and total; with 100.00 and 101.00, a payment of 100.50
    // can settle everything with 0.50 as interest.
    if (aPagar < total && aPagar > valor) {
        baixaTotalVisivel = true;
        baixaTotal = false;
    }
}

void BaixaJurosLogica::logSenha() const
{
    Contexto& ctx = contexto();
    ctx.OperacaoLogSenha.clear();
    ctx.TabelaLogSenha = QStringLiteral("BAIXADPL");
    ctx.RegistroLogSenha = QStringLiteral("Cli.: ") + QString::number(cliente) + QStringLiteral("  Dup.: ") + duplicata;
}

void BaixaJurosLogica::marcaBaixaTotal(bool marcado)
{
    if (!marcado) {
        baixaTotal = false;
        return;
    }
    logSenha();
    baixaTotal = AutorizaSenhaFuncao(144);
}

bool BaixaJurosLogica::saiRecebido()
{
    if (recebido == Moeda())
        return false;
    troco = recebido - aPagar;
    return true;
}

bool BaixaJurosLogica::ok()
{
    if (taxa == Moeda()) {
        dialogos().mostra(QStringLiteral("A Taxa Mensal deve ser informada!"));
        return false;
    }
    if (aPagar == Moeda()) {
        dialogos().mostra(QStringLiteral("O Valor Recebido deve ser informado!"));
        return false;
    }
    resultado = resultadoJuros(valor, aPagar, calculo_, baixaTotalVisivel && baixaTotal);
    return true;
}

bool BaixaJurosLogica::semJuros()
{
    logSenha();
    if (!AutorizaSenhaFuncao(144))
        return false;
    resultado = resultadoSemJuros(valor, aPagar);
    return true;
}

void BaixaJurosLogica::desiste() { desistiu = true; }

} // namespace krav
