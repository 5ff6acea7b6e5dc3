#pragma once
// The closing screen's small dialogs: the adding machine, the vouchers
// taken as payment, the cheques, the card instalment forecast and the
// instalment view. Each is a configuration of the kept-values frame over a
// plain rule class below; nothing they gather is written before the
// closing's F9 (the forecast is written with the receivables).

#include "core/moeda.h"
#include "pos/pagamento_caixa.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace krav {

class Banco;

/// An amount typed at the till ("1.234,56" or "1234.56"); 0 when empty,
/// nothing when not a number.
std::optional<Moeda> ValorDigitadoCaixa(const QString& texto);

/// "Calculo": a running total with its tape.
struct Calculadora {
    Moeda total;
    QStringList fita;
    /// "+" or "-": the value times its multiplier.
    void soma(Moeda valor, Moeda multiplicador, bool subtrai);
    void zera();
};
/// The adding machine from the amount received; the total it closed with.
std::optional<Moeda> MostraCalculo(Moeda recebido);

/// "Recebe Vale Ticket": the open vouchers taken, up to twenty.
class RecebeVales {
public:
    RecebeVales(Banco& b, Moeda vlrNota);
    static constexpr int Maximo = 20;
    std::vector<ValeRecebido> tomados;
    /// Takes the open voucher `numero`; false when there is none, it is
    /// taken already or the list is full.
    bool toma(int numero);
    void devolve(int numero);
    Moeda total() const;
    /// "Vales" and "Saldo" into the closing's record: the vouchers, and the
    /// cash for the rest, not below 0.
    void aplica(RegistroFechamento& reg) const;
    Moeda vlrNota() const { return vlrNota_; }

private:
    Banco& b_;
    Moeda vlrNota_;
};
/// An open voucher as the voucher dialog's grid shows it.
struct ValeAberto {
    int numero = 0;
    QDate emissao;
    Moeda valor;
    int cupomOrigem = 0;
};
/// The vouchers not yet taken back, by number.
std::vector<ValeAberto> ValesAbertos(Banco& b);
/// The open voucher numbered `digitado`, else the first whose number starts
/// with it; -1 for none.
int LocalizaVale(const std::vector<ValeAberto>& abertos, const QString& digitado);

/// The voucher dialog on the closing: each opening starts with an empty
/// list (what an earlier opening took is dropped); Cancel leaves no
/// voucher amount and nothing taken.
bool MostraRecebeValeTicket(Banco& b, PagamentoCaixa& p);

/// A cheque typed in "Cadastramento de Cheques": "Cheque já cadastrado!"
/// when its bank, account and number are in the table or already typed in
/// this sale; nothing when it was taken.
std::optional<QString> IncluiChequeCaixa(Banco& b, const DadosFechamentoCupom& d, std::vector<ChequeCaixa>& cheques,
                                         const ChequeCaixa& c);
void MostraInformaCheques(Banco& b, const DadosFechamentoCupom& d, std::vector<ChequeCaixa>& cheques);

/// "Informa Parcelas Cartão de Crédito": `n` instalments of `valor`, each
/// cut to the cent, the first taking what the cut left.
std::vector<Moeda> ParcelasCartaoCredito(Moeda valor, int n);
inline constexpr int MaximoParcelasCartao = 6;
/// Declares `PrevCartaoCredito`. Safe to call again.
void defineTabelaPrevisaoCartao();
/// The dialog; the forecast rows' write, nothing when it was left.
std::optional<EscritasFechamento::Escrita> MostraParcelasCartaoCredito(const DadosFechamentoCupom& d, Moeda valor);

/// The manual split of the receivables on `restante` (the receivables'
/// own dialog): its plan's write and what it left unsplit.
std::optional<DuplicatasCupom::Manual> MostraDuplicatasManuais(Banco& b, const DadosFechamentoCupom& d, Moeda restante,
                                                               const QString& nome);

/// "Visualiza Parcelas": the sale's receivables.
void MostraVisualizaParcelas(Banco& b, const DadosFechamentoCupom& d);

} // namespace krav
