// Settlements written by other stations (tests/auxiliar): a station killed
// anywhere inside the write leaves the whole settlement or none of it, with
// the balance a rebuild gives; two stations settling one receivable at once
// take distinct sequence and authentication numbers and leave the right
// balance.
#include "baixa_fixture.h"

#include "receivables/gravacao_baixa.h"
#include "support/estacao_auxiliar.h"

#include <QRegularExpression>
#include <QThread>

using namespace krav;
using krav::teste::kHojeBaixa;
using krav::teste::OutraEstacao;
using krav::teste::gravaLinha;

namespace {

// Runs settlements, deletions and receipts in separate station processes, then judges them from
// this process by the rows and the balance they leave stored.
class EstacoesBaixa : public teste::EmpresaBaixa {
protected:
    /// "settlements cheques lines balance" of one receivable.
    QString escrito(const QString& numero)
    {
        // saldo() gives two numbers, balance and days, so the text has five: "0 0 0 100 0" is no
        // settlement, no cheque, no accounting line, balance 100 and 0 days.
        const auto n = [&](const char* sql) { return banco().escalar(QString::fromLatin1(sql), {numero}).toInt(); };
        return QStringLiteral("%1 %2 %3 %4")
            .arg(n("SELECT COUNT(*) FROM Baixadpl WHERE DUPLICATA = ?"))
            .arg(n("SELECT COUNT(*) FROM Cheque WHERE Documento = ?"))
            .arg(n("SELECT COUNT(*) FROM Loteictb WHERE DOCUMENTO = ?"))
            .arg(saldo(numero));
    }
    /// The server ends a killed station's session, and with it its record
    /// locks, a moment after the process is gone: wait for that moment.
    void esperaTravaDaEstacaoMorta(const QString& numero)
    {
        // The probe asks for the lock of the receivable's own key, so it waits on that record
        // alone.
        const auto registro = chave(numero).registroTrava();
        constexpr quint64 dono = 0x7E57;
        // An empty answer means the probe got the lock. 200 tries 50 ms apart allow about ten
        // seconds; after that the method returns without failing and leaves the verdict to the
        // caller's next assertions.
        for (int i = 0; i < 200; ++i) {
            if (banco().travaRegistros({registro}, dono).isEmpty())
                break;
            QThread::msleep(50);
        }
        // The lock was taken only to learn that it was free, so it is given back before the caller
        // goes on to rebuild the balance.
        banco().liberaTudo(dono);
    }
};

} // namespace

TEST_P(EstacoesBaixa, EstacaoMortaDeixaABaixaInteiraOuNada)
{
    int n = 0;
    // Each point gets its own receivable, M1 to M6, so what one killed station leaves behind
    // cannot colour the next check.
    for (const char* ponto : {"baixa", "seguintes", "cheque", "lote", "saldo", "fim"}) {
        SCOPED_TRACE(ponto);
        const QString numero = QStringLiteral("M%1").arg(++n);
        duplicata(numero, 100, kHojeBaixa);
        {
            OutraEstacao outra({"baixa", "EMPRESA", numero, QStringLiteral("mata:") + QLatin1String(ponto)}, "");
            EXPECT_TRUE(outra.processo().waitForFinished(30000));
            // A normal exit here would mean the station never reached the point, and the zeros
            // below would then prove nothing about a kill.
            EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit)
                << outra.processo().readAllStandardOutput().constData() << outra.processo().readAllStandardError().constData();
        }
        // Even at the last point the expected state is the untouched receivable: nothing counts
        // until the whole settlement does.
        EXPECT_EQ(escrito(numero), QStringLiteral("0 0 0 100 0"));
        esperaTravaDaEstacaoMorta(numero);
        // The stored balance is the rebuilt one, and the dead station's lock
        // is no obstacle.
        ASSERT_TRUE(AtualizaSaldoDuplicata(banco(), chave(numero), kHojeBaixa));
        EXPECT_EQ(saldo(numero), QStringLiteral("100 0"));
    }
    // The control run: no point above is called "nenhum", so this station finishes. It shows what
    // a whole settlement looks like, without which the zeros above could come from a station that
    // writes nothing.
    duplicata("M9", 100, kHojeBaixa);
    OutraEstacao inteira({"baixa", "EMPRESA", "M9", "mata:nenhum"}, "autenticacao");
    EXPECT_TRUE(inteira.processo().waitForFinished(30000));
    // Two settlement rows, one cheque, two accounting lines, and 100 less the 70 settled leaves
    // 30.
    EXPECT_EQ(escrito("M9"), QStringLiteral("2 1 2 30 0"));
}

TEST_P(EstacoesBaixa, DuasEstacoesNaMesmaDuplicata)
{
    // The value has to cover two settlements of 70 each.
    duplicata("N1", 200, kHojeBaixa);
    // The first pauses inside its write, holding the receivable; the second
    // waits for it.
    OutraEstacao primeira({"baixa", "EMPRESA", "N1", "pausa:baixa"}, "pausa");
    OutraEstacao segunda({"baixa", "EMPRESA", "N1", "nenhum"}, "");
    QByteArray saidas;
    for (OutraEstacao* e : {&primeira, &segunda}) {
        EXPECT_TRUE(e->processo().waitForFinished(60000));
        EXPECT_EQ(e->processo().exitCode(), 0) << e->processo().readAllStandardError().constData();
        saidas += e->processo().readAllStandardOutput();
    }
    // Which station gets which number is not fixed by the test, so both lists are sorted and
    // compared as sets.
    QStringList sequencias, autenticacoes;
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("(baixa|autenticacao):(\\d+)")).globalMatch(QString::fromLatin1(saidas)))
        (m.captured(1) == QLatin1String("baixa") ? sequencias : autenticacoes) << m.captured(2);
    sequencias.sort();
    autenticacoes.sort();
    // Each station writes two rows and reports the number of its first: 1 and 2 for one, 3 and 4
    // for the other. A shared number would show as "1" twice.
    EXPECT_EQ(sequencias, QStringList({"1", "3"})) << saidas.constData();
    // The fixture leaves Nro_Autent at 41, so the next two numbers are 42 and 43.
    EXPECT_EQ(autenticacoes, QStringList({"42", "43"})) << saidas.constData();
    EXPECT_EQ(linhas("SELECT Num_Seq FROM Baixadpl WHERE DUPLICATA = 'N1' ORDER BY Num_Seq", 1), QStringList({"1", "2", "3", "4"}));
    // 200 - 70 - 70 = 60; a station that worked from the balance it read before the other's write
    // would leave 130.
    EXPECT_EQ(saldo("N1"), QStringLiteral("60 0"));
}

// The deletion is held to the same rule as the write: killed at any of three points it leaves the
// settlement, its accounting line and the balance of 30; left alone it removes them and the
// balance returns to 100.
TEST_P(EstacoesBaixa, EstacaoMortaNaExclusaoDeixaABaixaOuNada)
{
    int n = 0;
    for (const char* ponto : {"exclusao-lote", "exclusao-linha", "exclusao-fim", "nenhum"}) {
        SCOPED_TRACE(ponto);
        const QString numero = QStringLiteral("X%1").arg(++n);
        duplicata(numero, 100, kHojeBaixa);
        baixa(numero, 70, 1, kHojeBaixa, 1);
        gravaLinha("Loteictb", {{"Filial", 1}, {"DOCUMENTO", numero}, {"Num_Baixa", 1}, {"D_C", 0}, {"Cod_Clifor", 7}});
        // baixa() only adds its row, so the stored balance is still 100 until this rebuild brings
        // it to 30, the figure a killed deletion must keep.
        ASSERT_TRUE(AtualizaSaldoDuplicata(banco(), chave(numero), kHojeBaixa));
        const bool inteira = QLatin1String(ponto) == QLatin1String("nenhum");
        {
            OutraEstacao outra({"exclui-baixa", "EMPRESA", numero, "1", QStringLiteral("mata:") + QLatin1String(ponto)}, "");
            EXPECT_TRUE(outra.processo().waitForFinished(30000));
            EXPECT_EQ(outra.processo().exitStatus(), inteira ? QProcess::NormalExit : QProcess::CrashExit)
                << outra.processo().readAllStandardOutput().constData() << outra.processo().readAllStandardError().constData();
        }
        EXPECT_EQ(escrito(numero), inteira ? QStringLiteral("0 0 0 100 0") : QStringLiteral("1 0 1 30 0"));
    }
}

TEST_P(EstacoesBaixa, RecibosDeDuasEstacoesTomamNumerosDistintos)
{
    // The counter holds the last number given out, so the two receipts must take 18 and 19.
    banco().executa("UPDATE CRECFG SET NumRecibo = 17 WHERE Filial = 1");
    for (const char* numero : {"R1", "R2"}) {
        duplicata(numero, 100, kHojeBaixa);
        baixa(numero, 100, 1, kHojeBaixa, 1);
    }
    OutraEstacao primeira({"recibo", "EMPRESA", "R1", "1"}, "");
    OutraEstacao segunda({"recibo", "EMPRESA", "R2", "1"}, "");
    QStringList numeros;
    for (OutraEstacao* e : {&primeira, &segunda}) {
        EXPECT_TRUE(e->processo().waitForFinished(60000));
        EXPECT_EQ(e->processo().exitCode(), 0) << e->processo().readAllStandardError().constData();
        numeros << QString::fromLatin1(e->processo().readAllStandardOutput()).trimmed();
    }
    numeros.sort();
    EXPECT_EQ(numeros, QStringList({"recibo:18", "recibo:19"}));
    // Each settlement holds its own; a reprint takes none.
    const QStringList guardados = linhas("SELECT NumRecibo FROM Baixadpl ORDER BY DUPLICATA", 1);
    EXPECT_EQ(QStringList(guardados).join(' ').split(' ').size(), 2);
    // R1 and R2 may hold 18 and 19 in either order; only their being different is required.
    EXPECT_NE(guardados.value(0), guardados.value(1));
    OutraEstacao outraVez({"recibo", "EMPRESA", "R1", "1"}, "");
    EXPECT_TRUE(outraVez.processo().waitForFinished(30000));
    // The rows are ordered by DUPLICATA, so the first stored number is R1's, and the reprint must
    // repeat it.
    EXPECT_EQ(QString::fromLatin1(outraVez.processo().readAllStandardOutput()).trimmed(), "recibo:" + guardados.value(0));
    EXPECT_EQ(linhas("SELECT NumRecibo FROM CRECFG", 1), QStringList{"19"});
}

KRAV_NOS_DOIS_MOTORES(EstacoesBaixa);
