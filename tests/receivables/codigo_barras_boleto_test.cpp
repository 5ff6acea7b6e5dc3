// Bank-slip numbers, barcodes and typeable lines of the four plain-paper
// banks, the check-digit rules and the bars of the interleaved 2 of 5
// symbol, worked by hand from the rules.
#include "receivables/codigo_barras_boleto.h"

#include "leitura_barras.h"

#include <gtest/gtest.h>

using namespace krav;

namespace {

TEST(DigitosBoleto, RegrasDeVerificacao)
{
    struct Caso {
        const char* regra;
        QString (*f)(const QString&);
        const char* entrada;
        const char* digito;
    };
    auto banrisul = [](const QString& t) {
        QString c = t;
        return Modulo11Banrisul(c);
    };
    const Caso casos[] = {
        // 3x2=6, 3, 5x2=10-9=1, 1, 6x2=12-9=3, 2: 16 -> 4.
        {"módulo 10", Modulo10, "261533", "4"},
        {"módulo 10 salta ponto e espaço sem mudar o peso", Modulo10, "26.15 33", "4"},
        {"módulo 10 com soma múltipla de 10", Modulo10, "19", "0"},
        {"módulo 10 de zeros", Modulo10, "000", ""},
        // 9x2 = 18 - 9 = 9, then 1: 10, remainder 0.
        {"módulo 10 do início de campo do banco 001", Modulo10, "0019", "0"},
        // 3x9 + 2x8 + 1x7 = 50, remainder 6.
        {"pesos 9 a 2: o da direita pesa 9", Modulo11Pesos9a2, "123", "6"},
        {"pesos 9 a 2: resto 10 é X", Modulo11Pesos9a2, "6", "X"},
        {"pesos 9 a 2: o nono dígito volta ao peso 9", Modulo11Pesos9a2, "100000000", "9"},
        {"pesos 9 a 2 de zeros", Modulo11Pesos9a2, "0000", ""},
        {"base 7: resto 1 é P", Modulo11Base7, "6", "P"},
        {"base 7: resto 0 é 0", Modulo11Base7, "31", "0"},
        {"base 7: o sétimo dígito volta ao peso 2", Modulo11Base7, "1000000", "9"},
        {"base 7 de zeros", Modulo11Base7, "00", ""},
        {"Banrisul: resto 3", banrisul, "000000167", "8"},
        {"Banrisul de zeros", banrisul, "0000", ""},
        {"letra no lugar de dígito", Modulo11Base7, "12A", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.f(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.digito)) << c.regra;

    // Remainder 1 over 000000166 raises its last digit: 000000167, digit 8.
    QString t = QStringLiteral("000000166");
    EXPECT_EQ(Modulo11Banrisul(t), "8");
    EXPECT_EQ(t, "000000167");
    EXPECT_EQ(ComDigitosBanrisul("00000016"), "0000001678");
    // 9 wraps to 0: 99 (18 + 27 = 45, remainder 1) -> 90 (27, remainder 5).
    t = QStringLiteral("99");
    EXPECT_EQ(Modulo11Banrisul(t), "6");
    EXPECT_EQ(t, "90");
}

TEST(DigitosBoleto, FatorDeVencimento)
{
    const std::pair<QDate, const char*> casos[] = {
        {QDate(1997, 10, 7), "0000"},  {QDate(1997, 10, 8), "0001"},  {QDate(2000, 7, 3), "1000"},
        {QDate(2025, 2, 21), "9999"},  {QDate(2025, 2, 22), "1000"},  {QDate(2026, 4, 10), "1412"},
        {QDate(1997, 10, 6), "-0001"},
    };
    for (const auto& [data, fator] : casos)
        EXPECT_EQ(FatorVencimento(data), fator) << data.toString(Qt::ISODate).toStdString();
}

TEST(DigitosBoleto, NossoNumeroCodigoDeBarrasELinhaDigitavel)
{
    ContaBoleto conta;
    conta.agencia = QStringLiteral("1234");
    conta.conta = QStringLiteral("00012345");
    conta.carteira = QStringLiteral("18");
    conta.codigoCedente = QStringLiteral("7654321");
    conta.agenciaConta = QStringLiteral("1234");
    conta.numeroConta = QStringLiteral("12345");
    struct Caso {
        const char* nome;
        const char* banco;
        std::function<void(ContaBoleto&)> ajuste;
        qint64 sequencia;
        const char* nosso;
        const char* codigo;
        const char* linha;
        QDate vencimento = QDate(2026, 4, 10);
        double valor = 1234.5699;
    };
    const QDate maio(2024, 5, 10);
    const Caso casos[] = {
        // 12345600007: 7x9 + 6x4 + 5x3 + 4x2 + 3x9 + 2x8 + 1x7 = 160, remainder 6.
        {"001, convênio de 6", "001", [](ContaBoleto& c) { c.convenio = "123456"; }, 7, "123456000076",
         "00192141200001234561234560000712340001234518",
         "00191.23454 60000.712343 00012.345187 2 14120000123456"},
        {"001, convênio de 7", "001", [](ContaBoleto& c) { c.convenio = "1234567"; }, 7, "12345670000000007",
         "00196141200001234560000001234567000000000718",
         "00190.00009 01234.567004 00000.007187 6 14120000123456"},
        // The number's remainder 1 raises its first digit: 00000016 6 -> 7, 8.
        {"041, com ajuste de dois dígitos", "041", {}, 16, "0000001678",
         "04198141200001234562112347654321000000164072",
         "04192.11230  47654.321000  00001.640721  8  14120000123456"},
        // 09 00000000007: 7x2 + 9x7 = 77, remainder 0.
        {"237", "237", [](ContaBoleto& c) { c.carteira = "09"; }, 7, "000000000070",
         "23794141200001234561234090000000000700123450",
         "23791.23405  90000.000001  07001.234504  4  14120000123456"},
        {"237, dígito P", "237", [](ContaBoleto& c) { c.carteira = "09"; }, 2, "00000000002P", nullptr, nullptr},
        {"341", "341", [](ContaBoleto& c) { c.carteira = "09"; c.conta = "12345"; }, 7, "00000007-5",
         "34191141200001234561090000000771234123451000",
         "34191.09008  00000.771238  41234.510000  1  14120000123456"},
        {"001, convênio de 5", "001", [](ContaBoleto& c) { c.convenio = "12345"; }, 7, "", nullptr, nullptr},
        // Worked again from the rules by a separate computation: 341, 237 and
        // 001 (agreement of 7) with sequence 42, due 2024-05-10 (factor
        // 9712), 1234,56.
        {"341, conta 56789", "341", [](ContaBoleto& c) { c.carteira = "09"; c.conta = "56789"; }, 42, "00000042-2",
         "34192971200001234561090000004241234567897000",
         "34191.09008  00004.241238  45678.970000  2  97120000123456", maio, 1234.56},
        {"237, conta 56789", "237", [](ContaBoleto& c) { c.carteira = "09"; c.numeroConta = "56789"; }, 42,
         "000000000429", "23794971200001234561234090000000004200567890",
         "23791.23405  90000.000001  42005.678901  4  97120000123456", maio, 1234.56},
        {"001, convênio de 7, carteira 17", "001", [](ContaBoleto& c) { c.convenio = "1234567"; c.carteira = "17"; }, 42,
         "12345670000000042", "00191971200001234560000001234567000000004217",
         "00190.00009 01234.567004 00000.042176 1 97120000123456", maio, 1234.56},
        {"banco sem boleto gráfico", "104", {}, 7, "", nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        ContaBoleto k = conta;
        if (c.ajuste)
            c.ajuste(k);
        const QString banco = QString::fromLatin1(c.banco);
        const QString nosso = ComporNossoNumero(banco, k, c.sequencia);
        EXPECT_EQ(nosso, c.nosso) << c.nome;
        if (!c.codigo)
            continue;
        const CodigoBarras cb = MontaCodigoBarras(banco, k, c.vencimento, Moeda::deDouble(c.valor), nosso);
        EXPECT_EQ(cb.codigo, c.codigo) << c.nome << " " << cb.erro.toStdString();
        EXPECT_EQ(MontaLinhaDigitavel(banco, cb.codigo), c.linha) << c.nome;
    }
}

TEST(DigitosBoleto, CodigoDeBarrasRecusado)
{
    ContaBoleto conta;
    conta.convenio = QStringLiteral("123456");
    conta.agencia = QStringLiteral("1234");
    conta.conta = QStringLiteral("00012345");
    conta.carteira = QStringLiteral("18");
    conta.agenciaConta = QStringLiteral("12A4");
    const QDate venc(2026, 4, 10);
    // 0.999 is 99 cents: cut, never rounded.
    CodigoBarras cb = MontaCodigoBarras("001", conta, venc, Moeda::deDouble(0.999), "123456000076");
    EXPECT_EQ(cb.codigo.mid(9, 10), "0000000099");
    // A short account leaves the body short; a due date before the base
    // date gives a five-character factor.
    conta.conta = QStringLiteral("123");
    cb = MontaCodigoBarras("001", conta, venc, Moeda::deDouble(1), "123456000076");
    EXPECT_TRUE(cb.codigo.isEmpty());
    EXPECT_EQ(cb.erro, "Código de barras inválido: 00191412000000010012345600007123412318");
    conta.conta = QStringLiteral("00012345");
    cb = MontaCodigoBarras("001", conta, QDate(1997, 10, 6), Moeda::deDouble(1), "123456000076");
    EXPECT_TRUE(cb.erro.startsWith("Código de barras inválido: 0019-0001")) << cb.erro.toStdString();
    // An account of letters is refused by name, not turned into zeros.
    cb = MontaCodigoBarras("237", conta, venc, Moeda::deDouble(1), "000000000070");
    EXPECT_TRUE(cb.codigo.isEmpty());
    EXPECT_EQ(cb.erro, "'12A4' não é um número válido");
    // The line of a refused barcode is built all the same, from nothing.
    EXPECT_EQ(MontaLinhaDigitavel("001", QString()), "0019.0 . .  ");
}

TEST(DigitosBoleto, DigitoGeralNuncaZero)
{
    // 43 zeros: remainder 0 -> 11 -> 1.
    EXPECT_EQ(DigitoCodigoBarras(QString(43, '0')), QString("00001") + QString(39, '0'));
    // A single 1 at the right weighs 2: remainder 2 -> 9.
    EXPECT_EQ(DigitoCodigoBarras(QString(42, '0') + "1").mid(4, 1), "9");
    // 6 at the right weighs 12: remainder 1 -> 10 -> 1.
    EXPECT_EQ(DigitoCodigoBarras(QString(42, '0') + "6").mid(4, 1), "1");
}

TEST(DigitosBoleto, BarrasLidasDevolvemOsDigitos)
{
    // The library's bars, measured and read back by the symbology's table,
    // give the 44 digits our check digits made.
    for (const char* codigo : {"34192971200001234561090000004241234567897000", "23794971200001234561234090000000004200567890",
                               "00191971200001234560000001234567000000004217", "04198141200001234562112347654321000000164072"}) {
        const std::vector<BarraSimbolo> barras = BarrasSimbolo25(codigo);
        ASSERT_FALSE(barras.empty()) << codigo;
        QString larguras;
        for (size_t i = 0; i < barras.size(); ++i) {
            larguras += QString::number(qRound(barras[i].largura));
            if (i + 1 < barras.size())
                larguras += QString::number(qRound(barras[i + 1].x - barras[i].x - barras[i].largura));
        }
        EXPECT_EQ(teste::leIntercalado25(larguras), codigo);
    }
}

TEST(DigitosBoleto, BarrasIntercaladas)
{
    // Start 1111; 1 (wnnnw) on the bars and 2 (nwnnw) on the spaces; stop 311.
    EXPECT_EQ(BarrasIntercalado25("12"), "1111" "3113111133" "311");
    EXPECT_EQ(BarrasIntercalado25("123"), "");
    EXPECT_EQ(BarrasIntercalado25(""), "");
    EXPECT_EQ(BarrasIntercalado25("1a"), "");
    // 44 digits: start, 22 pairs of ten elements, stop.
    EXPECT_EQ(BarrasIntercalado25(QString(44, '0')).size(), 4 + 22 * 10 + 3);
}

} // namespace
