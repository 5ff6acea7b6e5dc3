/*
 * Runs the payment dialogs of the till's closing: adding machine, vouchers, cheques, card
 * instalments, manual split and instalment view. Each sets up a DialogoValores, or a
 * TfoMovDuplManual for the split, whose handlers work on local state, while the rules stand apart
 * in functions such as LocalizaVale and ParcelasCartaoCredito. Results reach the closing in
 * different ways: vouchers go into the PagamentoCaixa on OK, and cheques into the caller's list
 * one by one. The card forecast and the manual split write nothing themselves but return a
 * function that writes later, on the Banco it is given.
 */
#include "pos/dialogos_pagamento.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/modulos/apoio_modulos.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "receivables/TfoMovDuplManual.h"
#include "registries/nome_clifor.h"

#include <algorithm>
#include <mutex>

namespace krav {

namespace {

using campos::botao;
using campos::campo;
using campos::lista;

// Makes a box the operator can't type in; the dialogs fill it through define().
CampoValores leitura(const char* nome, const char* rotulo, bool fixa = false)
{
    CampoValores c = campo(nome, rotulo);
    c.somenteLeitura = true;
    c.fixa = fixa;
    return c;
}

// The pattern's width pads the text on the left, so callers that show a single amount trim it.
QString n2(Moeda v, const char* padrao = "%8.2n") { return Format(QString::fromLatin1(padrao), {v}); }

} // namespace

// Reads an amount as typed. A blank is zero, while an unreadable text or one of 1e12 and above
// gives an empty optional, so callers can tell "nothing typed" from "wrong".
std::optional<Moeda> ValorDigitadoCaixa(const QString& texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return Moeda();
    // A comma makes the dots thousands marks: "1.234,56" is 1234.56. Without a comma the dot is
    // the decimal point, so "1.234" is a little over one.
    if (t.contains(QLatin1Char(',')))
        t = t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || std::abs(v) >= 1e12)
        return std::nullopt;
    return Moeda::deDouble(v);
}

// ---- adding machine ----------------------------------------------------------

void Calculadora::soma(Moeda v, Moeda multiplicador, bool subtrai)
{
    // With a total of 50, a value of 10 and a multiplier of 3, subtracting leaves 20 and adding
    // gives 80.
    const Moeda parcela = v * multiplicador;
    total += subtrai ? -parcela : parcela;
    fita << n2(v, "%10.2n") + (subtrai ? QStringLiteral(" -") : QStringLiteral(" +"));
}

void Calculadora::zera()
{
    // The total goes to zero, not back to the received amount MostraCalculo began with.
    total = Moeda();
    fita.clear();
}

// Starts the total at the received amount and lets the operator add to it or subtract from it. The
// optional returned is always filled, because closing the window has no cancel meaning here.
std::optional<Moeda> MostraCalculo(Moeda recebido)
{
    Calculadora c;
    c.total = recebido;
    DialogoValores d(QStringLiteral("TFoCalculo"), QStringLiteral("Calculo"),
                     {campo("Valor1", "Valor"), campo("Valor2", "*"), botao("btMais", "+"), botao("btMenos", "-"),
                      botao("btZera", "Zera"), leitura("Fita", "", true), leitura("Total", "Total")},
                     QStringLiteral("Fechar"));
    // Shows the tape and total, then readies the boxes for the next entry. The multiplier returns
    // to 1 so that one entry's factor does not carry over to the next.
    auto mostra = [&](DialogoValores& x) {
        x.define(QStringLiteral("Fita"), c.fita.join(QStringLiteral("  ")));
        x.define(QStringLiteral("Total"), n2(c.total, "%30.2n").trimmed());
        x.define(QStringLiteral("Valor1"), QString());
        x.define(QStringLiteral("Valor2"), QStringLiteral("1"));
        x.focoInicial = QStringLiteral("Valor1");
    };
    auto lanca = [&](DialogoValores& x, bool subtrai) {
        const auto v = ValorDigitadoCaixa(x.valor(QStringLiteral("Valor1")));
        const auto m = ValorDigitadoCaixa(x.valor(QStringLiteral("Valor2")));
        // An unreadable box or a zero value posts nothing and leaves the boxes as typed, so the
        // operator can correct them.
        if (!v || !m || *v == Moeda())
            return;
        // A blank multiplier reads as zero, and zero counts as 1; otherwise clearing the box would
        // make the entry worth nothing.
        c.soma(*v, *m == Moeda() ? Moeda::deInteiro(1) : *m, subtrai);
        mostra(x);
    };
    d.aoMostrar = mostra;
    d.aoMudar = [&](DialogoValores& x, const QString& nome) {
        if (nome == QLatin1String("btZera")) {
            c.zera();
            mostra(x);
        } else if (nome == QLatin1String("btMais") || nome == QLatin1String("btMenos")) {
            lanca(x, nome == QLatin1String("btMenos"));
        }
    };
    // "+" and "-" typed in either box are the buttons; the arrows walk
    // between the two boxes.
    d.aoTecla = [&](DialogoValores& x, const QString& nome, int tecla, const QString& texto) {
        if (nome != QLatin1String("Valor1") && nome != QLatin1String("Valor2"))
            return false;
        // The sign posts the entry and is reported as handled, so it isn't also taken as part of
        // the number.
        if (texto == QLatin1String("+") || texto == QLatin1String("-")) {
            lanca(x, texto == QLatin1String("-"));
            return true;
        }
        if (tecla == Qt::Key_Down || tecla == Qt::Key_Up) {
            // Only Down from the first box leads to the second; the other arrow moves end in the
            // first.
            x.focoInicial = tecla == Qt::Key_Down && nome == QLatin1String("Valor1") ? QStringLiteral("Valor2")
                                                                                     : QStringLiteral("Valor1");
            return true;
        }
        return false;
    };
    d.mostra();
    // Closing, by "Fechar" or Esc, gives the total back.
    return c.total;
}

// ---- vouchers ------------------------------------------------------------------

RecebeVales::RecebeVales(Banco& b, Moeda vlrNota) : b_(b), vlrNota_(vlrNota) {}

// Takes an open voucher into the list; false leaves the list as it was. It refuses a number
// already taken, a list already holding Maximo vouchers, and a number with no open row in
// Valetick.
bool RecebeVales::toma(int numero)
{
    if (std::any_of(tomados.begin(), tomados.end(), [&](const ValeRecebido& v) { return v.numero == numero; }))
        return false;
    if (int(tomados.size()) >= Maximo)
        return false;
    // Stays empty when no row is found, which keeps a missing voucher apart from one whose value
    // is zero. Reading the table again also refuses a voucher settled after the dialog listed it.
    std::optional<Moeda> v;
    ConsultaLinhas(b_, QStringLiteral("SELECT Valor FROM Valetick WHERE Numero = ? AND (CupomBaixa = 0 OR CupomBaixa IS NULL)"),
                   {numero}, [&](const LinhaConsulta& q) { v = q.moeda(0); });
    if (!v)
        return false;
    tomados.push_back({numero, *v});
    return true;
}

void RecebeVales::devolve(int numero)
{
    // A number that was not taken removes nothing, so callers may pass the 0 that stands for no
    // voucher.
    std::erase_if(tomados, [&](const ValeRecebido& v) { return v.numero == numero; });
}

Moeda RecebeVales::total() const
{
    Moeda t;
    for (const ValeRecebido& v : tomados)
        t += v.valor;
    return t;
}

void RecebeVales::aplica(RegistroFechamento& reg) const
{
    // The vouchers count in full and cash covers the rest, never below zero. On a sale of 100,
    // vouchers of 30 leave 70 in cash; vouchers of 120 leave 0, with vale still 120.
    reg.vale = total();
    reg.dinheiro = std::max(Moeda(), vlrNota_ - reg.vale);
}

// Lists the vouchers with no settling coupon, whether that column holds 0 or null. The order by
// number decides which one LocalizaVale picks for a partial number.
std::vector<ValeAberto> ValesAbertos(Banco& b)
{
    std::vector<ValeAberto> r;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Numero, Emissao, Valor, CupomOrigem FROM Valetick WHERE CupomBaixa = 0 OR CupomBaixa IS NULL "
                                  "ORDER BY Numero"),
                   {}, [&](const LinhaConsulta& q) { r.push_back({int(q.inteiro(0)), q.data(1), q.moeda(2), int(q.inteiro(3))}); });
    return r;
}

// Finds the index of the voucher meant by the typed digits, or -1 for a blank or no match. An
// exact number wins over a prefix wherever it stands: with 12, 120 and 1205 open, "120" gives
// index 1, while "1" gives index 0, the first that starts with it.
int LocalizaVale(const std::vector<ValeAberto>& abertos, const QString& digitado)
{
    const QString t = digitado.trimmed();
    if (t.isEmpty())
        return -1;
    int parcial = -1;
    for (size_t k = 0; k < abertos.size(); ++k) {
        const QString n = QString::number(abertos[k].numero);
        if (n == t)
            return int(k);
        if (parcial < 0 && n.startsWith(t))
            parcial = int(k);
    }
    return parcial;
}

// Lets the operator settle the sale with open vouchers. The payment's voucher list is emptied on
// entry and filled only on OK, so a cancelled dialog leaves no vouchers from an earlier visit.
bool MostraRecebeValeTicket(Banco& b, PagamentoCaixa& p)
{
    // The table is defined and then ensured before the queries below read it.
    defineTabelaValetick();
    b.garanteTabela(QStringLiteral("Valetick"));
    RecebeVales r(b, p.dados.totalNota);
    p.vales.clear();
    // Read once and not changed afterwards. The grid rows are built in the same order, so a row's
    // index is also the voucher's index here, and a voucher already taken can still be located to
    // be given back.
    const std::vector<ValeAberto> abertos = ValesAbertos(b);
    std::vector<QStringList> linhasAbertos;
    for (const ValeAberto& v : abertos)
        linhasAbertos.push_back({QString::number(v.numero), v.emissao.toString(QStringLiteral("dd/MM/yyyy")), n2(v.valor).trimmed(),
                                 QString::number(v.cupomOrigem)});
    DialogoValores d(QStringLiteral("TfoRecebeValeTicket"), QStringLiteral("Recebe Vale Ticket"),
                     {campo("edNumero", "Numero", 9), botao("btToma", "+"), botao("btDevolve", "-"),
                      campos::numeros(campos::grade("Abertos", "Vales em aberto", {"Numero", "Emissao", "Valor", "CupomOrigem"}),
                                      {0, 2, 3}),
                      campos::numeros(campos::grade("Tomados", "Vales recebidos", {"Numero", "Valor"}), {0, 1}), leitura("Venda", "Venda"),
                      leitura("Vales", "Vales"), leitura("Saldo", "Saldo"), botao("btCancelar", "Cancelar", true)});
    d.defineLinhas(QStringLiteral("Abertos"), linhasAbertos);
    // Redraws the taken vouchers and the amounts after each change. The rows follow r.tomados,
    // which is what lets the grid's choice be used as an index into it. The balance goes negative
    // when the vouchers exceed the sale.
    auto mostra = [&](DialogoValores& x) {
        std::vector<QStringList> linhas;
        for (const ValeRecebido& v : r.tomados)
            linhas.push_back({QString::number(v.numero), n2(v.valor).trimmed()});
        x.defineLinhas(QStringLiteral("Tomados"), linhas);
        x.define(QStringLiteral("Venda"), n2(r.vlrNota()).trimmed());
        x.define(QStringLiteral("Vales"), n2(r.total()).trimmed());
        x.define(QStringLiteral("Saldo"), n2(r.vlrNota() - r.total()).trimmed());
        x.define(QStringLiteral("edNumero"), QString());
        x.focoInicial = QStringLiteral("edNumero");
    };
    // The voucher in view: the one the typed number locates, else the
    // open grid's current row.
    auto localizado = [&](DialogoValores& x) {
        int k = LocalizaVale(abertos, x.valor(QStringLiteral("edNumero")));
        // The grid's row counts only while the number box is blank. A typed number that matches
        // nothing gives 0, so a mistyped number can't take whichever voucher happens to be
        // selected.
        if (k < 0 && x.valor(QStringLiteral("edNumero")).trimmed().isEmpty())
            k = x.escolha(QStringLiteral("Abertos"));
        return k >= 0 && k < int(abertos.size()) ? abertos[size_t(k)].numero : 0;
    };
    auto toma = [&](DialogoValores& x) {
        if (const int n = localizado(x))
            r.toma(n);
        // The screen is redrawn even when the voucher was refused, which also clears the number
        // box.
        mostra(x);
    };
    auto devolve = [&](DialogoValores& x, int numero) {
        r.devolve(numero);
        mostra(x);
    };
    d.aoMostrar = mostra;
    d.aoMudar = [&](DialogoValores& x, const QString& nome) {
        if (nome == QLatin1String("edNumero")) {
            // Typing only moves the grid's selection to the match; taking the voucher needs the
            // button, the grid or a key.
            const int k = LocalizaVale(abertos, x.valor(nome));
            if (k >= 0)
                x.defineEscolha(QStringLiteral("Abertos"), k);
        } else if (nome == QLatin1String("btToma") || nome == QLatin1String("Abertos")) {
            // The number is cleared first, because localizado prefers a typed number to the row
            // just chosen.
            if (nome == QLatin1String("Abertos"))
                x.define(QStringLiteral("edNumero"), QString());
            toma(x);
        } else if (nome == QLatin1String("btDevolve")) {
            devolve(x, localizado(x));
        } else if (nome == QLatin1String("Tomados")) {
            const int k = x.escolha(nome);
            if (k >= 0 && k < int(r.tomados.size()))
                devolve(x, r.tomados[size_t(k)].numero);
        }
    };
    // In the number box "+" or Enter takes the voucher in view, "-" gives it back.
    d.aoTecla = [&](DialogoValores& x, const QString& nome, int tecla, const QString& texto) {
        if (nome != QLatin1String("edNumero"))
            return false;
        if (texto == QLatin1String("+") || tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            toma(x);
            return true;
        }
        if (texto == QLatin1String("-")) {
            // The located number comes from the open list; if that voucher was not taken, devolve
            // changes nothing.
            devolve(x, localizado(x));
            return true;
        }
        return false;
    };
    const bool ok = d.mostra();
    if (!ok) {
        // Cancelling drops the voucher amount; the cash amount in the record is not touched.
        p.reg.vale = Moeda();
        return false;
    }
    // Only OK carries the vouchers over, amounts and list together, so the record's voucher total
    // matches the list kept in the payment.
    r.aplica(p.reg);
    p.vales = r.tomados;
    return true;
}

// ---- cheques -------------------------------------------------------------------

std::optional<QString> IncluiChequeCaixa(Banco& b, const DadosFechamentoCupom& d, std::vector<ChequeCaixa>& cheques,
                                         const ChequeCaixa& c)
{
    // A cheque is the same when bank, account and number all agree. It is looked for among those
    // typed for this sale and then, within the branch, among those saved in Cheque. A match in
    // either returns the message and adds nothing.
    const bool digitado = std::any_of(cheques.begin(), cheques.end(), [&](const ChequeCaixa& x) {
        return x.banco == c.banco && x.conta == c.conta && x.numero == c.numero;
    });
    const bool gravado =
        ConsultaValor(b, QStringLiteral("SELECT COUNT(*) FROM Cheque WHERE Filial = ? AND Cod_Banco = ? AND Conta = ? AND NumCheque = ?"),
                      {d.filial, c.banco, c.conta, c.numero})
            .toInt() > 0;
    if (digitado || gravado)
        return QStringLiteral("Cheque já cadastrado!");
    cheques.push_back(c);
    return std::nullopt;
}

// Enters cheques one after another in the same window. Each accepted one goes straight into the
// caller's list, so closing the window keeps those already entered.
void MostraInformaCheques(Banco& b, const DadosFechamentoCupom& dados, std::vector<ChequeCaixa>& cheques)
{
    // Filled in step with the names shown, so the list's chosen index gives the bank code.
    QList<int> codigos;
    QStringList nomes;
    ConsultaLinhas(b, QStringLiteral("SELECT Cod_Banco, ABREV FROM Banco WHERE Filial = ? ORDER BY Cod_Banco"), {dados.filial},
                   [&](const LinhaConsulta& q) {
                       codigos << int(q.inteiro(0));
                       nomes << q.texto(1).trimmed();
                   });
    DialogoValores d(QStringLiteral("TfoInformaCheques"), QStringLiteral("Cadastramento de Cheques"),
                     {lista("cbBanco", "Banco", nomes), campo("edConta", "Conta", 16), campo("edNumCheque", "Nº Cheque", 10),
                      campo("edValor", "Valor"), campo("edEmissao", "Emissão", 10), campo("edVencimento", "Vencimento", 10),
                      campo("edSacado", "Sacado", 30), botao("btFechar", "Fechar", true)},
                     QStringLiteral("Gravar"));
    // Empties the form for a new cheque. The issue date is set after the clearing, which would
    // otherwise wipe it.
    auto novo = [&](DialogoValores& x) {
        x.limpa();
        x.define(QStringLiteral("edEmissao"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        x.focoInicial = QStringLiteral("cbBanco");
    };
    d.aoMostrar = novo;
    d.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        const int i = x.escolha(QStringLiteral("cbBanco"));
        const auto v = ValorDigitadoCaixa(x.valor(QStringLiteral("edValor")));
        // A blank value reads as zero and is refused here with the negative ones.
        if (!v || *v <= Moeda()) {
            dialogos().erro(QStringLiteral("Valor inválido"));
            return QStringLiteral("edValor");
        }
        ChequeCaixa c;
        // With no bank chosen the cheque gets code 0.
        c.banco = i >= 0 && i < codigos.size() ? codigos.at(i) : 0;
        c.conta = x.valor(QStringLiteral("edConta")).trimmed();
        c.numero = x.valor(QStringLiteral("edNumCheque")).trimmed();
        c.valor = *v;
        c.emissao = QDate::fromString(x.valor(QStringLiteral("edEmissao")), QStringLiteral("dd/MM/yyyy"));
        c.vencimento = QDate::fromString(x.valor(QStringLiteral("edVencimento")), QStringLiteral("dd/MM/yyyy"));
        c.sacado = x.valor(QStringLiteral("edSacado")).trimmed();
        if (const auto m = IncluiChequeCaixa(b, dados, cheques, c)) {
            dialogos().informa(*m);
            return QStringLiteral("edNumCheque");
        }
        // Returning a field name after a successful entry keeps the window open, ready at the bank
        // list.
        novo(x);
        return QStringLiteral("cbBanco");  // the next cheque
    };
    d.mostra();
}

// ---- card forecast -------------------------------------------------------------

std::vector<Moeda> ParcelasCartaoCredito(Moeda v, int n)
{
    // Splits the value into n instalments; a count below 1 gives an empty list, which also
    // protects the access to the first element below.
    if (n < 1)
        return {};
    // Cutting to cents keeps the instalments from adding up to more than a positive value, and the
    // first one takes the cents left over. For 100 in 3, each is 33.33 and the first is 100 -
    // 99.99 + 33.33 = 33.34.
    const Moeda parcela = (v / qint64(n)).trunca(2);
    std::vector<Moeda> r(size_t(n), parcela);
    r[0] = v - parcela * qint64(n) + parcela;
    return r;
}

void defineTabelaPrevisaoCartao()
{
    static std::once_flag feito;
    // The definition is made once per process, however often the writes ask for it. The instalment
    // number is part of the key, so one sale can hold several rows.
    std::call_once(feito, [] {
        defineSeAusente(tabelaCompacta(QStringLiteral("PrevCartaoCredito"),
                                       QStringLiteral("Filial:SI;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;Dt_Entrada:D;Parcela:SI;"
                                                      "Bandeira:S20;Valor:F;Vencimento:D;Loja:SI"),
                                       QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;Dt_Entrada;Parcela")));
    });
}

// Asks for the card's brand and number of instalments and returns the write of the forecast, or
// nothing on Cancel. No row is written while the window is open.
std::optional<EscritasFechamento::Escrita> MostraParcelasCartaoCredito(const DadosFechamentoCupom& dados, Moeda v)
{
    const QStringList bandeiras{QStringLiteral("AMEX"), QStringLiteral("BANRICOMPRAS"), QStringLiteral("HIPERCARD"),
                                QStringLiteral("MASTERCARD"), QStringLiteral("VISA")};
    std::vector<Moeda> parcelas;
    QString bandeira;
    DialogoValores d(QStringLiteral("TfoInformaParcelasCartaoCredito"), QStringLiteral("Informa Parcelas Cartão de Crédito"),
                     {lista("cbBandeira", "Bandeira", bandeiras), campo("edQtdParcelas", "Qtd. Parcelas", 2),
                      leitura("edValorParcela", "Vlr. Parcela")},
                     QStringLiteral("Gravar"));
    d.aoMostrar = [](DialogoValores& x) { x.focoInicial = QStringLiteral("cbBandeira"); };
    // Leaving the quantity works the instalments out (and so does "Gravar").
    auto quantidade = [&](DialogoValores& x) {
        // A blank or unreadable quantity becomes 0, and decimals are cut, so "2,7" counts as 2.
        // Zero passes here with an empty list, so the box can be left; the confirmation refuses
        // it.
        const int n = int(ValorDigitadoCaixa(x.valor(QStringLiteral("edQtdParcelas"))).value_or(Moeda()).trunca(0).paraDouble());
        if (n > MaximoParcelasCartao) {
            dialogos().mostra(QStringLiteral("Quantidade máxima de parcelas é 6"));
            return false;
        }
        parcelas = ParcelasCartaoCredito(v, n);
        // Shows the last instalment, the regular amount, since the first may carry extra cents.
        x.define(QStringLiteral("edValorParcela"), parcelas.empty() ? QString() : n2(parcelas.back()).trimmed());
        return true;
    };
    // Only the quantity box can hold the operator back; the others may be left freely.
    d.aoSair = [&](DialogoValores& x, const QString& nome) { return nome != QLatin1String("edQtdParcelas") || quantidade(x); };
    d.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        if (!quantidade(x))
            return QStringLiteral("edQtdParcelas");
        const int i = x.escolha(QStringLiteral("cbBandeira"));
        if (i < 0) {
            dialogos().mostra(QStringLiteral("A bandeira do cartão deve ser informada!"));
            return QStringLiteral("cbBandeira");
        }
        if (parcelas.empty()) {
            dialogos().mostra(QStringLiteral("A quantidade de parcelas deve ser informada!"));
            return QStringLiteral("edQtdParcelas");
        }
        // Catches values too small to split: 0.05 in 6 cuts to 0.00 each, with the whole amount on
        // the first.
        if (parcelas.back() == Moeda()) {
            dialogos().mostra(QStringLiteral("O valor das parcelas deve ser informado!"));
            return QStringLiteral("edQtdParcelas");
        }
        if (dialogos().confirma(QStringLiteral("Confirma os dados informados?")) != Botao::Sim)
            return QStringLiteral("cbBandeira");
        bandeira = bandeiras.at(i);
        return std::nullopt;
    };
    if (!d.mostra())
        return std::nullopt;
    // The shop is read now, so the write uses the one current when the operator confirmed.
    const int loja = contexto().LojaAtual;
    // Everything is captured by value, because the dialog's locals are gone when the closing runs
    // the write.
    return [dados, parcelas, bandeira, loja](Banco& b) {
        defineTabelaPrevisaoCartao();
        b.garanteTabela(QStringLiteral("PrevCartaoCredito"));
        // Instalments are numbered from 1 and fall due every 30 days from the entry date: the
        // second after 60 days, the third after 90.
        for (size_t i = 0; i < parcelas.size(); ++i)
            b.executaPreparada(QStringLiteral("INSERT INTO PrevCartaoCredito (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, Dt_Entrada, "
                                              "Parcela, Bandeira, Valor, Vencimento, Loja) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?)"),
                               {dados.filial, dados.numNota, dados.cliente, b.paraMotor(dados.entrada, TipoCampo::Date), int(i + 1),
                                bandeira, parcelas[i].paraDouble(),
                                b.paraMotor(dados.entrada.addDays(30 * int(i + 1)), TipoCampo::Date), loja});
    };
}

// ---- manual split --------------------------------------------------------------

std::optional<DuplicatasCupom::Manual> MostraDuplicatasManuais(Banco& b, const DadosFechamentoCupom& dados, Moeda restante,
                                                               const QString& nome)
{
    // Gathers what the manual split window needs (the sale's key, header, branch defaults,
    // customer name and amount still open), runs it, and returns the remaining balance with the
    // write of its plan.
    EntradaManual m;
    m.documento = {dados.filial, QStringLiteral("0"), dados.cliente, dados.numNota, dados.entrada};
    // Reads one record into a map under the given names. The names must stand in the order of the
    // SELECT's columns, since values are taken by position; without a row the map stays empty.
    auto linha = [&](const QString& sql, const QVariantList& v, const QStringList& nomes) {
        QVariantMap r;
        ConsultaLinhas(b, sql, v, [&](const LinhaConsulta& q) {
            for (int i = 0; i < nomes.size(); ++i)
                r.insert(nomes.at(i), q.valor(i));
        });
        return r;
    };
    m.cabecalho = linha(QStringLiteral("SELECT COD_VEND1, COD_VEND2, COMIS1_DUPLI, DT_EMISSAO, COD_BANCO, VLR_NOTA FROM Notas WHERE "
                                       "Filial = ? AND Num_Nota = ? AND Tipo_Nota = 1 AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
                        {dados.filial, dados.numNota, dados.cliente, b.paraMotor(dados.entrada, TipoCampo::Date)},
                        {QStringLiteral("COD_VEND1"), QStringLiteral("COD_VEND2"), QStringLiteral("COMIS1_DUPLI"),
                         QStringLiteral("DT_EMISSAO"), QStringLiteral("COD_BANCO"), QStringLiteral("VLR_NOTA")});
    m.filial = linha(QStringLiteral("SELECT TIPO_DUPL, TDOC_COD, COD_HISTO, REDUZIDO, COD_CCUSTO FROM Filial WHERE Filial = ?"),
                     {dados.filial},
                     {QStringLiteral("TIPO_DUPL"), QStringLiteral("TDOC_COD"), QStringLiteral("COD_HISTO"), QStringLiteral("REDUZIDO"),
                      QStringLiteral("COD_CCUSTO")});
    if (const std::optional<QString> nomeCliente = LeNomeClifor(b, dados.filial, dados.cliente))
        m.cliente.insert(QStringLiteral("NOME"), *nomeCliente);
    m.saldo = restante;
    m.observacao = nome;
    TfoMovDuplManual w(b, m);
    // Only a window that was not accepted and holds no instalments counts as given up. If the plan
    // has instalments, it is used even when the window was closed another way.
    if (dialogos().executa(w) != QDialog::Accepted && w.logica.plano.duplicatas.empty())
        return std::nullopt;
    // Copied out because the window is destroyed on return, while the write below runs later.
    const PlanoDesdobramento plano = w.logica.plano;
    const DocumentoDuplicatas doc = m.documento;
    DuplicatasCupom::Manual r;
    r.restante = w.logica.saldo;
    // A refused write is turned into an exception, so the caller's save can't go on as if the
    // instalments were stored.
    r.grava = [doc, plano](Banco& banco) {
        if (!GravaDuplicatasManuais(banco, doc, plano))
            throw ErroComMensagem<std::runtime_error>(QStringLiteral("Duplicatas manuais nao gravadas"));
    };
    return r;
}

// ---- instalment view -----------------------------------------------------------

void MostraVisualizaParcelas(Banco& b, const DadosFechamentoCupom& dados)
{
    // Shows the sale's receivables in number order, joined into a single read-only text. Number
    // and value are padded to 10 and 14 places; a sale without receivables shows an empty box.
    QStringList linhas;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT DUPLICATA, VALOR, DATA_VEN FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? "
                                  "AND Nota = ? ORDER BY DUPLICATA"),
                   {dados.filial, QStringLiteral("0"), dados.cliente, dados.numNota}, [&](const LinhaConsulta& q) {
                       linhas << q.texto(0).leftJustified(10) + QLatin1Char(' ') + FormatFloat(QStringLiteral("###,###,##0.00"), q.moeda(1)).rightJustified(14) +
                                     QLatin1Char(' ') + q.data(2).toString(QStringLiteral("dd/MM/yyyy"));
                   });
    DialogoValores d(QStringLiteral("TfoVisualizaParcelas"), QStringLiteral("Visualiza Parcelas"),
                     {leitura("Parcelas", "", true)});
    d.define(QStringLiteral("Parcelas"), linhas.join(QStringLiteral("  |  ")));
    d.mostra();
}

} // namespace krav
