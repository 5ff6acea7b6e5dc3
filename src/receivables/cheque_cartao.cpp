/*
 * Prepares, checks and maps one cheque or card row. prepara resets the public cheque, fills in
 * what the settlement knows and loads the bank list and the client's name. The user then completes
 * cheque in place, confirma decides whether it may be kept, and linha gives it as column names and
 * values.
 */
#include "receivables/cheque_cartao.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "receivables/leitura_receber.h"
#include "receivables/tabelas_receber.h"

namespace krav {

QVariantMap ChequeCartao::linha() const
{
    return {{QStringLiteral("Filial"), filial},
            {QStringLiteral("Cod_Banco"), banco},
            {QStringLiteral("NumCheque"), numCheque},
            {QStringLiteral("Emissao"), emissao},
            {QStringLiteral("Documento"), documento},
            {QStringLiteral("Valor"), valor.paraDouble()},
            {QStringLiteral("Cod_Clifor"), cliente},
            {QStringLiteral("Observacoes"), observacoes},
            {QStringLiteral("Conta"), conta},
            {QStringLiteral("Agencia"), agencia},
            {QStringLiteral("Sistema"), sistema},
            {QStringLiteral("Vencimento"), vencimento},
            {QStringLiteral("Loja"), loja},
            {QStringLiteral("Num_Nota"), notaFiscal}};
}

InformaPrevCaixaLogica::InformaPrevCaixaLogica(Banco& b) : b_(b) {}

void InformaPrevCaixaLogica::prepara(int filial, int banco, int cliente, int notaFiscal, const QString& numCheque,
                                     const QString& documento, const QString& sistema, Moeda valor, const QDate& hoje)
{
    garanteTabelasReceber(b_);
    // Starting from a fresh row drops the conta, agencia and observacoes of an earlier call, which
    // the lines below do not set. conta and agencia therefore start blank, and confirma refuses
    // the row until both are typed.
    cheque = ChequeCartao();
    cheque.filial = filial;
    cheque.banco = banco;
    cheque.cliente = cliente;
    cheque.documento = documento;
    cheque.emissao = hoje;
    cheque.loja = contexto().LojaAtual;
    cheque.notaFiscal = notaFiscal;
    cheque.numCheque = numCheque;
    cheque.sistema = sistema;
    cheque.valor = valor;
    cheque.vencimento = hoje;
    bancos = receber::lista(b_, QStringLiteral("SELECT Cod_Banco, NOME FROM Banco WHERE Filial = ? ORDER BY Cod_Banco"), {filial});
    nomeCliente = b_.escalar(QStringLiteral("SELECT NOME FROM Clifor WHERE Filial = ? AND Cod_Clifor = ? AND Sistema = ?"),
                             {filial, cliente, sistema})
                      .toString();
}

bool InformaPrevCaixaLogica::confirma()
{
    // The chain stops at the first failure, so its order sets which message appears: with a cheque
    // number of blanks and a zero amount, only the number is reported. trimmed() serves the test
    // alone; the stored text keeps its spaces.
    const char* falta = nullptr;
    if (cheque.banco == 0)
        falta = "Banco não selecionado!!!";
    else if (cheque.numCheque.trimmed().isEmpty())
        falta = "Numero do cheque não selecionado!!!";
    else if (cheque.documento.trimmed().isEmpty())
        falta = "Documento não selecionado!!!";
    else if (cheque.conta.trimmed().isEmpty())
        falta = "Conta não selecionado!!!";
    else if (cheque.agencia.trimmed().isEmpty())
        falta = "Agencia não selecionado!!!";
    else if (!cheque.vencimento.isValid())
        falta = "Vencimento não selecionado!!!";
    else if (cheque.valor == Moeda())
        falta = "Valor não pode ser zero ou não selecionado!!!";
    // cheque is left as typed, so the user can correct it and confirm again.
    if (falta) {
        dialogos().mostra(QString::fromUtf8(falta));
        return false;
    }
    return true;
}

} // namespace krav
