/*
 * Computes the numbers a bank slip (boleto) carries for banks 001, 041, 237 and 341, and the bars
 * of its barcode. ProximoNossoNumero takes the next number from the bank row and fills the
 * ContaBoleto; with both, MontaCodigoBarras builds the 44 digits, from which MontaLinhaDigitavel
 * derives the typed line and BarrasSimbolo25 the bars. The Modulo functions supply check digits
 * along the way. A number or barcode that cannot be built comes back empty, the barcode with erro
 * set, so callers have to test before going on.
 */
#include "receivables/codigo_barras_boleto.h"

#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "services/registro.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace krav {

namespace {

/// Sum of the digits weighted from the right by `peso(i)`, i from 0;
/// -1 when a character is not a digit.
template <typename Peso>
int somaPonderada(const QString& texto, Peso peso)
{
    int soma = 0;
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(texto.size() - 1 - i);
        if (!c.isDigit() || c.unicode() > '9')
            return -1;
        soma += (c.unicode() - '0') * peso(i);
    }
    return soma;
}

QString digito(int d) { return QString(QChar(u'0' + d)); }

QString numero(const char* padrao, qint64 n) { return Format(QString::fromLatin1(padrao), {n}); }

/// A bank-row text read as a whole number, as the layouts print it.
bool inteiro(const QString& texto, qint64& n)
{
    bool ok = false;
    n = texto.trimmed().toLongLong(&ok);
    return ok;
}

// True for an empty text as well, so the callers test the length too.
bool soDigitos(const QString& texto)
{
    for (QChar c : texto)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

} // namespace

// Weights run 2, 1, 2, 1 from the right, and a product above 9 counts as the sum of its digits.
// For 1234: 8 + 3 + 4 + 1 = 16, so the digit is 4. Dots and blanks use up no weight, which lets
// MontaLinhaDigitavel pass fields with their dot. Another character or a zero sum gives an empty
// text.
QString Modulo10(const QString& texto)
{
    int soma = 0, peso = 2;
    for (int i = texto.size() - 1; i >= 0; --i) {
        const char16_t c = texto.at(i).unicode();
        if (c == u'.' || c == u' ')
            continue;
        if (c < u'0' || c > u'9')
            return {};
        int p = (c - u'0') * peso;
        if (p > 9)
            p -= 9;
        soma += p;
        peso = peso == 2 ? 1 : 2;
    }
    if (soma == 0)
        return {};
    return digito(soma % 10 == 0 ? 0 : 10 - soma % 10);
}

// Weights run 9 down to 2 from the right and start over; the remainder itself is the digit, with X
// for 10. For 12: 2 × 9 + 1 × 8 = 26, remainder 4.
QString Modulo11Pesos9a2(const QString& texto)
{
    const int soma = somaPonderada(texto, [](int i) { return 9 - i % 8; });
    if (soma <= 0)
        return {};
    const int r = soma % 11;
    return r == 10 ? QStringLiteral("X") : digito(r);
}

// Weights run 2 to 7 from the right and the digit is 11 minus the remainder. A remainder of 1
// would give 10, written as P: 6 alone sums to 12 and gives P.
QString Modulo11Base7(const QString& texto)
{
    const int soma = somaPonderada(texto, [](int i) { return 2 + i % 6; });
    if (soma <= 0)
        return {};
    const int r = soma % 11;
    if (r == 1)
        return QStringLiteral("P");
    return digito(r == 0 ? 0 : 11 - r);
}

QString Modulo11Banrisul(QString& texto)
{
    // Raising the last digit moves the sum by 2 (by -18 on the wrap), so
    // the remainder leaves 1 within ten turns.
    for (int volta = 0; volta < 10; ++volta) {
        const int soma = somaPonderada(texto, [](int i) { return 2 + i % 6; });
        if (soma <= 0)
            return {};
        const int r = soma % 11;
        if (r == 0)
            return digito(0);
        if (r != 1)
            return digito(11 - r);
        // A remainder of 1 would need the digit 10, so texto itself is changed: 6 sums to 12,
        // becomes 7, sums to 14, remainder 3, digit 8. The caller sees the new text.
        const int ultimo = texto.back().unicode() - '0';
        texto.back() = QChar(u'0' + (ultimo + 1) % 10);
    }
    return {};
}

QString ComDigitosBanrisul(const QString& texto)
{
    const QString d1 = Modulo10(texto);
    if (d1.isEmpty())
        return {};
    // The result is built from t, because Modulo11Banrisul may change d1 inside it. For 00000001:
    // d1 is 8, then 8 × 2 + 1 × 3 = 19 leaves 8, so d2 is 3 and the result 0000000183.
    QString t = texto + d1;
    const QString d2 = Modulo11Banrisul(t);
    return d2.isEmpty() ? QString() : t + d2;
}

QString FatorVencimento(const QDate& vencimento)
{
    // Four digits last until 2025-02-21 (9999); from the next day the
    // factor starts again at 1000 and climbs in the same way.
    qint64 dias = QDate(1997, 10, 7).daysTo(vencimento);
    // Day 10000 gives 1000 + 9000 % 9000 = 1000; day 18999 gives 9999 and day 19000 is 1000 again.
    if (dias > 9999)
        dias = 1000 + (dias - 1000) % 9000;
    return numero("%4.4d", dias);
}

QString DigitoCodigoBarras(const QString& corpo)
{
    const int soma = somaPonderada(corpo, [](int i) { return 2 + i % 8; });
    if (soma < 0)
        return {};
    // 11 minus the remainder lies between 1 and 11; 10 and 11 both become 1, so the digit is never
    // 0. It goes in as the fifth character, turning 43 digits into 44.
    const int d = 11 - soma % 11;
    return corpo.left(4) + digito(d >= 10 ? 1 : d) + corpo.mid(4);
}

QString ComporNossoNumero(const QString& banco, const ContaBoleto& conta, qint64 n)
{
    if (banco == QLatin1String("001")) {
        if (!soDigitos(conta.convenio))
            return {};
        // Six digits take a five-digit number and a check digit: 123456 and 42 give 12345600042
        // and then 4. Seven digits take a ten-digit number and no check digit.
        if (conta.convenio.size() == 6) {
            const QString base = conta.convenio + numero("%5.5d", n);
            const QString d = Modulo11Pesos9a2(base);
            return d.isEmpty() ? QString() : base + d;
        }
        if (conta.convenio.size() == 7)
            return conta.convenio + numero("%10.10d", n);
        return {};
    }
    if (banco == QLatin1String("041"))
        return ComDigitosBanrisul(numero("%8.8d", n));
    if (banco == QLatin1String("237")) {
        // The check digit covers carteira too, but mid(2, 12) then drops its two digits, leaving
        // the eleven of the number and the check digit.
        const QString base = conta.carteira + numero("%11.11d", n);
        const QString d = Modulo11Base7(base);
        return d.isEmpty() ? QString() : (base + d).mid(2, 12);
    }
    if (banco == QLatin1String("341")) {
        const QString base = numero("%8.8d", n);
        return base + QLatin1Char('-') + Modulo10(base);
    }
    return {};
}

CodigoBarras MontaCodigoBarras(const QString& banco, const ContaBoleto& conta, const QDate& vencimento, Moeda valor,
                               const QString& nossoNumero)
{
    CodigoBarras r;
    // Bank 3, the 9, factor 4 and amount 10 make 18 digits. The amount is in cents: 150.75 becomes
    // 0000015075.
    const QString inicio = banco + QLatin1Char('9') + FatorVencimento(vencimento)
                           + numero("%10.10d", valor.trunca(2).unidades() / 100);
    // Each layout below has to fill exactly 25 digits, which with the first 18 makes the 43 tested
    // at the end. left() on nossoNumero cuts off its check digits.
    QString livre;
    if (banco == QLatin1String("001")) {
        if (conta.convenio.size() == 7)
            livre = QStringLiteral("000000") + nossoNumero + conta.carteira;
        else
            livre = nossoNumero.left(11) + conta.agencia.left(4) + conta.conta.left(8) + conta.carteira;
    } else if (banco == QLatin1String("041")) {
        const QString base = QStringLiteral("21") + conta.agencia.left(4) + conta.codigoCedente.left(7)
                             + nossoNumero.left(8) + QStringLiteral("40");
        livre = ComDigitosBanrisul(base);
        // If no check digits come out, base stays at 23 digits, so the length test below refuses
        // it and shows it in erro.
        if (livre.isEmpty())
            livre = base;
    } else if (banco == QLatin1String("237")) {
        qint64 agencia = 0, carteira = 0, conta7 = 0;
        for (const auto& [texto, alvo] : {std::pair{conta.agenciaConta, &agencia}, std::pair{conta.carteira, &carteira},
                                          std::pair{conta.numeroConta, &conta7}})
            if (!inteiro(texto, *alvo)) {
                r.erro = QStringLiteral("'%1' não é um número válido").arg(texto);
                return r;
            }
        livre = numero("%4.4d", agencia) + numero("%2.2d", carteira) + nossoNumero.left(11) + numero("%7.7d", conta7)
                + QLatin1Char('0');
    } else if (banco == QLatin1String("341")) {
        const QString carteira = QLatin1Char('1') + Format(QStringLiteral("%-2s"), {conta.carteira});
        const QString ag = conta.agencia.left(4), cc = conta.conta.left(5), nn = nossoNumero.left(8);
        livre = carteira + nn + Modulo10(ag + cc + carteira + nn) + ag + cc + Modulo10(ag + cc) + QStringLiteral("000");
    }
    const QString corpo = inicio + livre;
    if (corpo.size() != 43 || !soDigitos(corpo)) {
        r.erro = QStringLiteral("Código de barras inválido: ") + corpo;
        return r;
    }
    r.codigo = DigitoCodigoBarras(corpo);
    return r;
}

QString MontaLinhaDigitavel(const QString& banco, const QString& b)
{
    // Positions as counted from 1 on the printed code.
    auto pos = [&](int de, int ate) { return b.mid(de - 1, ate - de + 1); };
    auto comDigito = [](const QString& campo) { return campo + Modulo10(campo); };
    const QString campo1 = comDigito(banco + QLatin1Char('9') + pos(20, 20) + QLatin1Char('.') + pos(21, 24));
    const QString campo2 = comDigito(pos(25, 29) + QLatin1Char('.') + pos(30, 34));
    const QString campo3 = comDigito(pos(35, 39) + QLatin1Char('.') + pos(40, 44));
    const QString sep = banco == QLatin1String("001") ? QStringLiteral(" ") : QStringLiteral("  ");
    // The line is not in barcode order: positions 20 to 44 come first, then the overall check
    // digit from position 5, and the due-date factor and amount last.
    return QStringList{campo1, campo2, campo3, pos(5, 5), pos(6, 9) + pos(10, 19)}.join(sep);
}

std::vector<BarraSimbolo> BarrasSimbolo25(const QString& digitos)
{
    // Interleaved 2 of 5 encodes digits in pairs, so an odd count has no symbol.
    if (digitos.isEmpty() || digitos.size() % 2 != 0 || !soDigitos(digitos))
        return {};
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s)
        return {};
    s->symbology = BARCODE_C25INTER;
    s->show_hrt = 0;
    const QByteArray dados = digitos.toLatin1();
    if (ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(dados.constData()), int(dados.size())) >= ZINT_ERROR
        || ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector)
        return {};
    std::vector<BarraSimbolo> r;
    for (const zint_vector_rect* v = s->vector->rectangles; v; v = v->next)
        r.push_back({v->x, v->width});
    if (r.empty())
        return {};
    std::sort(r.begin(), r.end(), [](const BarraSimbolo& a, const BarraSimbolo& b) { return a.x < b.x; });
    // The library's units depend on its scale: the narrowest bar is a module.
    double modulo = r.front().largura;
    for (const BarraSimbolo& b : r)
        modulo = std::min(modulo, b.largura);
    // Saved first, since the loop changes the front bar. Bars at 10 and 14 with widths 2 and 6
    // become 0 and 2 with widths 1 and 3.
    const double inicio = r.front().x;
    for (BarraSimbolo& b : r) {
        b.x = (b.x - inicio) / modulo;
        b.largura /= modulo;
    }
    return r;
}

QString BarrasIntercalado25(const QString& digitos)
{
    const std::vector<BarraSimbolo> barras = BarrasSimbolo25(digitos);
    QString r;
    // Bar and space widths alternate, ending on a bar: widths 1 and 3 at 0 and 2 leave a space of
    // 2 - 0 - 1 = 1 and give 113.
    for (size_t i = 0; i < barras.size(); ++i) {
        r += QString::number(qRound(barras[i].largura));
        if (i + 1 < barras.size())
            r += QString::number(qRound(barras[i + 1].x - barras[i].x - barras[i].largura));
    }
    return r;
}

QString CodigoBancoComDigito(const QString& banco)
{
    if (banco == QLatin1String("001"))
        return QStringLiteral("001-9");
    if (banco == QLatin1String("237"))
        return QStringLiteral("237-2");
    if (banco == QLatin1String("041"))
        return QStringLiteral("041-8");
    if (banco == QLatin1String("341"))
        return QStringLiteral("341-7");
    return banco;
}

QString ProximoNossoNumero(Banco& b, int filial, qint64 codBanco, const QString& banco, ContaBoleto& conta,
                           qint64* sequencia)
{
    Table t(QStringLiteral("Banco"), &b);
    t.Open();
    if (!t.FindKey({filial, codBanco}))
        return {};
    // The counter is read only after this succeeds; read earlier, it could give two users the same
    // number.
    if (!TravaRegistro(t))
        return {};
    auto texto = [&](const char* nome) { return t[QString::fromLatin1(nome)].AsString(); };
    conta.convenio = texto("BoletoConvenio");
    conta.agencia = texto("BoletoAgencia");
    conta.conta = texto("BoletoConta");
    conta.carteira = texto("BoletoCarteira");
    conta.codigoCedente = texto("BoletoCodigoCedente");
    conta.especie = texto("BoletoEspecie");
    conta.agenciaConta = texto("Agencia");
    conta.numeroConta = texto("Bco_Conta");
    const qint64 n = t[QStringLiteral("UltimoNossoNumero")].AsInteger() + 1;
    t[QStringLiteral("UltimoNossoNumero")].SetAsInteger(n);
    if (!GravaRegistro(t)) {
        t.Cancel();
        return {};
    }
    // Set before the number is composed, so it can hold a value although the result is empty;
    // callers have to go by the result.
    if (sequencia)
        *sequencia = n;
    const QString nosso = ComporNossoNumero(banco, conta, n);
    // Nothing can carry this number: it goes back.
    if (nosso.isEmpty())
        DevolveNossoNumero(b, filial, codBanco, n);
    return nosso;
}

bool DevolveNossoNumero(Banco& b, int filial, qint64 codBanco, qint64 sequencia)
{
    Table t(QStringLiteral("Banco"), &b);
    t.Open();
    if (!t.FindKey({filial, codBanco}))
        return false;
    try {
        t.Edit();  // re-reads the row under its lock
    } catch (const ErroRegistroBloqueado&) {
        return false;
    }
    // Only the last number issued can go back. With the counter at 43, returning 42 would lower it
    // to 41 and issue 42 and 43 again.
    if (t[QStringLiteral("UltimoNossoNumero")].AsInteger() != sequencia) {
        t.Cancel();
        return false;
    }
    t[QStringLiteral("UltimoNossoNumero")].SetAsInteger(sequencia - 1);
    try {
        t.Post();
    } catch (const ErroBanco&) {
        t.Cancel();
        return false;
    }
    return true;
}

} // namespace krav
