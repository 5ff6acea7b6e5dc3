#include "registries/TfoInfCadastrais.h"
#include "registries/inf_cadastrais.h"
#include "support/dialogos_roteiro.h"
#include "support/titulos_teste.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;

namespace {

const QDate kInicio(2026, 1, 1);
const QDate kFim(2026, 12, 31);

class InfCadastraisTeste : public teste::TitulosCliente {
protected:
    struct Baixa {
        int diasAtraso;
        double valor;
        int historico;
    };
    /// A receivable entered on `entrada`, due on March 1st, with its settlements.
    static void titulo(int cliente, const QString& numero, double valor, const QString& tipo,
                       const std::vector<Baixa>& baixas, const QDate& entrada = QDate(2026, 2, 1),
                       const QString& sistema = QStringLiteral("0"), int nota = 0)
    {
        const QDate venc(2026, 3, 1);
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", sistema}, {"Cod_Clifor", cliente}, {"DUPLICATA", numero},
                                {"DATA_ENT", entrada}, {"VALOR", valor}, {"DATA_VEN", venc}, {"TIPO_VCTO", tipo},
                                {"Nota", nota}});
        for (const Baixa& b : baixas)
            gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", sistema}, {"Cod_Clifor", cliente}, {"DUPLICATA", numero},
                                    {"DATA_ENT", entrada}, {"DATA_PAG", venc.addDays(b.diasAtraso)},
                                    {"VALOR", b.valor}, {"Cod_Histo", b.historico}});
    }
    static InfCadastrais consulta(int cliente, const QString& historicos = QString())
    {
        return ConsultaInfCadastrais(1, cliente, kInicio, kFim, historicos);
    }
};

// How the client pays, from its settlements: the kind of term, the average
// delay (cut toward zero), early and on-time counts, the delay table in order
// of first occurrence and the open receivables.
TEST_P(InfCadastraisTeste, HabitoDePagamento)
{
    struct Caso {
        const char* nome;
        std::vector<std::pair<const char*, std::vector<Baixa>>> titulos; // TIPO_VCTO, settlements of 100
        const char* pagamento;
        int antecipados, emDia, abertos;
        QStringList atrasos;
    };
    const std::vector<Caso> casos = {
        {"sem titulos", {}, "A VISTA", 0, 0, 0, {}},
        {"a vista pago", {{"A", {{0, 100, 1}}}}, "A VISTA", 0, 1, 0, {"0 dia(s) - 1 título(s)"}},
        {"soma zero", {{"N", {{-3, 100, 1}}}, {"N", {{3, 100, 1}}}}, "Pontual", 1, 0, 0,
         {"-3 dia(s) - 1 título(s)", "3 dia(s) - 1 título(s)"}},
        {"media 5", {{"N", {{4, 100, 1}}}, {"N", {{6, 100, 1}}}}, "Pontual", 0, 0, 0,
         {"4 dia(s) - 1 título(s)", "6 dia(s) - 1 título(s)"}},
        {"media 6", {{"N", {{6, 100, 1}}}, {"N", {{7, 100, 1}}}, {"N", {{6, 100, 1}}}}, "Média de 6 dias de atraso", 0, 0, 0,
         {"6 dia(s) - 2 título(s)", "7 dia(s) - 1 título(s)"}},
        {"antecipado e atrasado", {{"N", {{-10, 100, 1}}}, {"N", {{30, 30, 1}}}}, "Média de 10 dias de atraso", 1, 0,
         1, {"-10 dia(s) - 1 título(s)", "30 dia(s) - 1 título(s)"}},
        // A history of another type is not a payment; one nobody registered is.
        {"historicos", {{"N", {{8, 100, 2}}}, {"N", {{2, 100, 9}}}}, "Pontual", 0, 0, 1, {"2 dia(s) - 1 título(s)"}},
    };
    int cliente = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++cliente;
        int n = 0;
        for (const auto& [tipo, baixas] : c.titulos)
            titulo(cliente, QString::number(++n), 100, QString::fromLatin1(tipo), baixas);
        DialogosRoteiro roteiro; // the open balance names the unregistered history
        if (QLatin1String(c.nome) == QLatin1String("historicos"))
            roteiro.mensagem(Casa::contem("Historico baixa duplicata não cadastrado"), Botao::Ok);
        const InfCadastrais r = consulta(cliente);
        EXPECT_EQ(r.pagamento, QString::fromUtf8(c.pagamento));
        EXPECT_EQ(r.antecipados, c.antecipados);
        EXPECT_EQ(r.emDia, c.emDia);
        EXPECT_EQ(r.abertos, c.abertos);
        EXPECT_EQ(r.atrasos, c.atrasos);
    }
}

// Only the client's receivables (Sistema "0") entered in the period count,
// and each takes only the settlements of its whole key: a receivable of the
// same number entered on another day keeps its own.
TEST_P(InfCadastraisTeste, PeriodoEChaveInteira)
{
    titulo(1, "A", 100, "N", {{1, 100, 1}}, QDate(2026, 2, 1));
    titulo(1, "A", 80, "N", {}, QDate(2026, 2, 2));           // same number, still open
    titulo(1, "B", 70, "N", {{20, 70, 1}}, QDate(2025, 12, 31)); // before the period
    titulo(1, "C", 90, "N", {{20, 90, 1}}, QDate(2026, 2, 1), QStringLiteral("1")); // a payable
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 1}, {"NOME", "ANA"}, {"LIMITCRED", 150.0}});

    const InfCadastrais r = consulta(1);
    EXPECT_EQ(r.nome, QStringLiteral("ANA"));
    EXPECT_EQ(r.atrasos, QStringList{"1 dia(s) - 1 título(s)"});
    EXPECT_EQ(r.abertos, 1);
    EXPECT_EQ(r.ultimoPagamento, QDate(2026, 3, 2));
    EXPECT_EQ(r.valorUltimoPagamento, Moeda::deInteiro(100));
    // The open balance has no period: B's settlement is type "1", so 80 is open.
    ASSERT_TRUE(r.saldoAberto.has_value());
    EXPECT_EQ(*r.saldoAberto, Moeda::deInteiro(80));
    EXPECT_EQ(formataValorInf(r.saldoLimite), QStringLiteral("70,00"));
    EXPECT_FALSE(r.limiteAbaixoDoSaldo);
}

// Outgoing invoices only (the nature read as text after "499"), in the
// period, of the histories typed; an invoice counts when it has receivables
// and the largest such one is kept.
TEST_P(InfCadastraisTeste, NotasPorNaturezaEHistorico)
{
    auto nota = [](int numero, int natureza, double valor, const QDate& data, int historico) {
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 1},
                             {"DT_ENTRADA", data}, {"Nat_Oper", natureza}, {"VLR_NOTA", valor}, {"Est_Hist", historico}});
    };
    nota(1, 51, 300, QDate(2026, 3, 5), 51);
    nota(2, 5102, 500, QDate(2026, 2, 5), 61);
    nota(3, 1102, 900, QDate(2026, 1, 5), 51);   // incoming
    nota(4, 5102, 800, QDate(2026, 4, 5), 51);   // no receivables
    nota(5, 5102, 950, QDate(2025, 12, 5), 51);  // before the period
    nota(6, 5405, 200, QDate(2026, 5, 5), 70);
    for (int n : {1, 2, 3, 5, 6})
        titulo(1, QStringLiteral("N%1").arg(n), 10, "A", {}, QDate(2026, 2, 1), QStringLiteral("0"), n);
    // Another client's receivable of invoice 4 does not give it receivables.
    titulo(2, QStringLiteral("N4"), 10, "A", {}, QDate(2026, 2, 1), QStringLiteral("0"), 4);

    struct Caso {
        const char* historicos;
        int notas;
        QDate primeira;
        double valorPrimeira, maior;
    };
    for (const Caso& c : {Caso{"", 3, QDate(2026, 2, 5), 500, 500}, Caso{"51, 61", 2, QDate(2026, 2, 5), 500, 500},
                          Caso{"51", 1, QDate(2026, 3, 5), 300, 300}, Caso{"51;61", 3, QDate(2026, 2, 5), 500, 500}}) {
        SCOPED_TRACE(c.historicos);
        const InfCadastrais r = consulta(1, QString::fromLatin1(c.historicos));
        EXPECT_EQ(r.notas, c.notas);
        EXPECT_EQ(r.primeiraCompra, c.primeira);
        EXPECT_EQ(r.valorPrimeiraCompra, Moeda::deDouble(c.valorPrimeira));
        EXPECT_EQ(r.valorMaiorFatura, Moeda::deDouble(c.maior));
    }
}

// The window lists the clients (not the suppliers) of every branch, seeks
// the typed code, and shows the query's page for the current one, the
// balance against the limit in red when the limit is below it.
TEST_P(InfCadastraisTeste, TelaListaSeekEConsulta)
{
    gravaLinha("Clifor", {{"Filial", 2}, {"Cod_Clifor", 7}, {"NOME", "SETE"}, {"SISTEMA", "0"}});
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 8}, {"NOME", "OITO"}, {"SISTEMA", "1"}});
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 9}, {"NOME", "NOVE"}, {"SISTEMA", "0"}, {"LIMITCRED", 10.0}});
    titulo(9, "A", 100, "N", {{6, 40, 1}});

    TfoInfCadastrais tela;
    tela.edDataIni->setDate(kInicio);
    tela.edDataFim->setDate(kFim);
    Table& lista = tela.lista().Clifor;
    QList<int> codigos;
    for (lista.First(); !lista.Eof(); lista.Next())
        codigos << int(lista["Cod_Clifor"].AsInteger());
    EXPECT_EQ(codigos, (QList<int>{7, 9}));
    for (const auto& [texto, esperado] : {std::pair{"9", 9}, {"7", 7}, {"8", 7}, {"x", 7}}) {
        tela.edPesq->setText(QString::fromLatin1(texto));
        tela.edPesqChange();
        EXPECT_EQ(lista["Cod_Clifor"].AsInteger(), esperado) << texto;
    }
    tela.edPesq->setText("9");
    tela.edPesqChange();
    tela.BotaoConsultarClick();
    EXPECT_EQ(tela.Paginas->currentIndex(), 1);
    EXPECT_EQ(tela.mostrado("Nome"), "NOVE");
    EXPECT_EQ(tela.mostrado("Pagamento"), "Média de 6 dias de atraso");
    EXPECT_EQ(tela.mostrado("Saldo Limite"), "-50,00");
    EXPECT_TRUE(tela.resultado().limiteAbaixoDoSaldo);
    // The page with its buttons fits a 1366x768 screen.
    tela.show();
    QCoreApplication::processEvents();
    EXPECT_LE(tela.sizeHint().height(), 768 - 48);
    EXPECT_LE(tela.sizeHint().width(), 1366);
    tela.BotaoVoltarClick();
    EXPECT_EQ(tela.Paginas->currentIndex(), 0);
}

KRAV_NOS_DOIS_MOTORES(InfCadastraisTeste);

} // namespace
