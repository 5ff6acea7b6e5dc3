/*
 * Exercises invoice and NSU numbering when several stations share the same counters. Other
 * stations run as separate processes that take numbers, hold a row or get killed, while the test
 * process calls the numbering functions and reads the stored counters back. Expected values build
 * on the fixture's starting counters, so a number such as 120 means one past a stored 119. Where a
 * lock conflict is expected, a scripted dialog answers the prompt with cancel.
 */
#include "fatura_fixture.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QSet>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::OutraEstacao;

namespace {

class Numeracao : public teste::EmpresaFatura {};

TEST_P(Numeracao, OitoEstacoesNumeramAoMesmoTempoSemPergunta)
{
    constexpr int estacoes = 8, porEstacao = 20;
    std::vector<std::unique_ptr<OutraEstacao>> outras;
    for (int i = 0; i < estacoes; ++i)
        outras.push_back(std::make_unique<OutraEstacao>(QStringList{"numera", "EMPRESA", QString::number(porEstacao)},
                                                        "pronto"));
    // Every station is constructed before the first one gets its go-ahead, so their numbering can
    // overlap instead of running one after another.
    for (auto& e : outras) {
        e->processo().write("vai\n");
        e->processo().closeWriteChannel();
    }
    QList<int> modo0, modo1;
    for (auto& e : outras) {
        QProcess& p = e->processo();
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        const QByteArray saida = p.readAllStandardOutput();
        EXPECT_FALSE(saida.contains("pergunta")) << saida.constData();
        // Result lines have the form mode:number. Anything that does not split into exactly two
        // parts is skipped, including the empty piece after the last newline.
        for (const QByteArray& l : saida.split('\n')) {
            const QList<QByteArray> partes = l.trimmed().split(':');
            if (partes.size() == 2)
                (partes[0] == "0" ? modo0 : modo1) << partes[1].toInt();
        }
    }
    // Distinct and without gaps, each mode from its own counter.
    auto confere = [](QList<int> numeros, int primeiro) {
        // Stations finish in no fixed order, so the numbers are sorted first. Duplicates are kept,
        // so a repeated number fails the comparison just as a gap does.
        std::sort(numeros.begin(), numeros.end());
        QList<int> esperado;
        for (int i = 0; i < estacoes * porEstacao / 2; ++i)
            esperado << primeiro + i;
        EXPECT_EQ(numeros, esperado);
    };
    // 8 stations taking 20 numbers each give 160, half per mode: mode 0 must cover 120 to 199 and
    // mode 1 must cover 51 to 130.
    confere(modo0, 120);
    confere(modo1, 51);
    EXPECT_EQ(contador("UltimaNota"), 119 + estacoes * porEstacao / 2);
    EXPECT_EQ(contador("UltimCupom"), 50 + estacoes * porEstacao / 2);
}

TEST_P(Numeracao, EstacaoQueMorreSegurandoAContingenciaNaoMudaOContador)
{
    {
        OutraEstacao outra({"contingencia", "EMPRESA"});
        outra.mata();
    }
    EXPECT_EQ(contador("UltimoNumeroNfScan"), 10);
    // The lock went with the process: this station numbers without a question.
    numeracaoNota().NumeracaoScanAtiva = true;
    EXPECT_EQ(ProximoNumeroNota(0), 11);
    // In contingency the number is returned with the row still in edit; the Post below is what
    // stores 11.
    EXPECT_EQ(DMFilial().TFilial.State(), dsEdit);
    DMFilial().TFilial.Post();
    EXPECT_EQ(contador("UltimoNumeroNfScan"), 11);
}

TEST_P(Numeracao, ContadoresDeCadaModoEQuemFicaEmEdicao)
{
    struct Caso {
        const char* nome;
        int fatModNf;
        bool scan;
        int modo;
        const char* campo;
        int esperado;
        bool emEdicao;
        bool scanDepois;
    };
    const Caso casos[] = {
        {"serie unica", 1, false, 0, "UltimaNota", 120, false, false},
        {"consumidor", 1, false, 1, "UltimCupom", 51, false, false},
        {"contingencia", 1, true, 0, "UltimoNumeroNfScan", 11, true, true},
        {"CFR da 51 pela nota", 51, false, 6, "UltimaNota", 120, true, false},
        {"CFR de outra instalacao", 1, false, 6, "UltimCupom", 51, false, false},
        // The contingency series serves mode 0 only: a forced mode takes its
        // own counter and never leaves the row locked.
        {"contingencia com modo forcado", 1, true, 4, "UltimCupom", 51, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().FatModNf = c.fatModNf;
        numeracaoNota().NumeracaoScanAtiva = c.scan;
        const int antes = contador(c.campo);
        EXPECT_EQ(ProximoNumeroNota(c.modo), c.esperado);
        Table& f = DMFilial().TFilial;
        EXPECT_EQ(f.State() == dsEdit, c.emEdicao);
        EXPECT_EQ(numeracaoNota().NumeracaoScanAtiva, c.scanDepois);
        // A held number is not stored yet: the contingency case returns 11 while the counter still
        // reads 10. The other cases have already stored theirs.
        EXPECT_EQ(contador(c.campo), c.emEdicao ? antes : c.esperado);
        // Cancelling a held number gives it back by itself.
        if (f.State() == dsEdit)
            f.Cancel();
        EXPECT_EQ(contador(c.campo), c.emEdicao ? antes : c.esperado);
        // Puts the counter back so the next case starts from the same value; two cases both expect
        // 120 from UltimaNota.
        defineFilial(QString::fromLatin1(c.campo), antes);
    }
}

TEST_P(Numeracao, LinhaPresaEmOutraEstacaoPerguntaEDesistirDaZero)
{
    OutraEstacao outra({"trava", "EMPRESA", "Filial", "1"});
    // One locked Filial row blocks both the normal and the contingency counter, and giving up must
    // return 0 with the table back in browse.
    for (bool scan : {false, true}) {
        numeracaoNota().NumeracaoScanAtiva = scan;
        DialogosRoteiro roteiro;
        roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        EXPECT_EQ(ProximoNumeroNota(0), 0);
        EXPECT_EQ(DMFilial().TFilial.State(), dsBrowse);
    }
    outra.libera();
    EXPECT_EQ(contador("UltimaNota"), 119);
    EXPECT_EQ(contador("UltimoNumeroNfScan"), 10);
}

TEST_P(Numeracao, NsuTravadoAntesDaTransacaoEGravadoDentroDela)
{
    EXPECT_EQ(ProximoNsu(), 8);
    {
        // Declared before the transaction, so it is also destroyed after it: the reservation
        // outlives the commit.
        ReservaNsu r;
        ASSERT_TRUE(r.trava());
        Transacao tr(banco());
        EXPECT_EQ(r.toma(), 9);
        tr.confirma();
    }
    EXPECT_EQ(banco().escalar("SELECT NSU FROM FATURCFG WHERE Filial = 1").toInt(), 9);
    OutraEstacao outra({"trava", "EMPRESA", "FATURCFG", "1"});
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
    EXPECT_EQ(ProximoNsu(), 0);
}

KRAV_NOS_DOIS_MOTORES(Numeracao);

} // namespace
