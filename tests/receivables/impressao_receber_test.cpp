// The print chooser after an invoice, the generic receipt's pages and the
// coupon closing opening each receivable print screen through the registry.
#include "impressao_fixture.h"

#include "core/formularios.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "receivables/TfoEmiteRecibo.h"
#include "receivables/TfoEscolheDupBole.h"
#include "receivables/recibo.h"
#include "receivables/telas_impressao_receber.h"
#include "services/log_sistema.h"

#include <QLineEdit>
#include <QRadioButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;
using krav::teste::linha;

namespace {

// Its written form, "05 DE MARÇO DE 2026", puts both the zero-padded day and an accented month
// name on the expected page.
const QDate kDia(2026, 3, 5);
Moeda M(double v) { return Moeda::deDouble(v); }

class ImpressaoReceber : public teste::ImpressaoReceberFixture {
protected:
    // The presets and the remembered choice live outside the fixture object, so a value left by
    // one test would reach the next. Boleto is the starting choice that the chooser test expects
    // to find as RadioButton1.
    void SetUp() override
    {
        ImpressaoReceberFixture::SetUp();
        contexto().UsuarioAtual = QStringLiteral("ANA");
        presetsRecibo() = {};
        escolhaImpressaoLembrada() = EscolhaImpressao::Boleto;
    }
    // The presets are emptied again before the base teardown. The remembered choice is not touched
    // here; SetUp puts it back.
    void TearDown() override
    {
        presetsRecibo() = {};
        EmpresaFatura::TearDown();
    }

    // Counts the receipt screen's rows in the log table whose name is worked out from today's date
    // at each call. The first test expects an absolute 1, while the refusal test compares with a
    // count taken just before.
    int linhasLog()
    {
        return ConsultaValor(banco(),
                             QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Janela = 'foEmiteRecibo'")
                                 .arg(TabelaLogSistema(QDate::currentDate())),
                             {})
            .toInt();
    }

};

TEST_P(ImpressaoReceber, ReciboDeRecebimentoPaginaInteira)
{
    // The invoice's presets fill the screen; the nearest client is read.
    presetsRecibo() = {7, M(10)};
    EmiteReciboLogica l(banco());
    l.FormShow(kDia);
    ASSERT_TRUE(l.cliente);
    EXPECT_EQ(l.cliente->nome, "JOSE DA SILVA");
    EXPECT_EQ(l.data, "05/03/2026");
    l.cheque = "000123";
    l.banco = "BANCO X";
    l.referencia1 = "NF 4521";
    l.vias = "1";
    contexto().SistemaDuplicata = "0";
    motor.ModoImpressao = 'T';

    // Both answers are queued before the click, because the dialogs come up inside
    // BotaoImprimirClick. Rejecting the set-up dialog does not stop the print; it is the answer to
    // "Confirma Emissao" that decides.
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
    ASSERT_TRUE(l.BotaoImprimirClick(motor));

    constexpr int L = 80;
    const QByteArray vazia = linha(L, {});
    // The amount in words fills three rows of 50 columns: "DEZ REAIS" has 9 characters and 41
    // asterisks complete the first row, then two rows of 50 asterisks leave no room to add to the
    // amount.
    const QByteArray estrelas = linha(L, {{1, QString(50, '*')}});
    // One copy is 33 rows, counting the blank ones: the branch name is row 3, "RECEBEMOS DE" row
    // 10 and the dated line row 25. The next test relies on the same positions. The comparison
    // covers the whole file, so a missing blank row or trailing space fails it too.
    const QByteArray esperado =
        QByteArray("\x12\x1B\x32") + vazia + vazia + linha(L, {{1, "MATRIZ"}})
        + linha(L, {{1, "RUA A, 10 - CAMPINAS/SP"}})
        + linha(L, {{1, "CNPJ: 11222333000181     Inscr.Est.: 123456     Fone: 1933334444"}})
        + teste::tracos(L) + vazia
        + QByteArray("\x0E          *** R E C I B O ***") + QByteArray(L - 1, ' ') + "\r\n" + vazia
        + linha(L, {{1, "RECEBEMOS DE "}, {14, "JOSE DA SILVA"}, {54, "000007"}})
        + linha(L, {{1, "A QUANTIA DE R$"}, {22, "       10,00"}})
        + linha(L, {{1, "DEZ REAIS" + QString(41, '*')}}) + estrelas + estrelas + vazia
        + linha(L, {{1, "MEDIANTE CHEQUE NUM: 000123"}}) + linha(L, {{1, "BANCO: BANCO X"}}) + vazia
        + linha(L, {{1, "REF. PAGTO: NF 4521"}}) + vazia + vazia + vazia + vazia + vazia
        + linha(L, {{15, QString::fromUtf8("CAMPINAS, 05 DE MARÇO DE 2026")}}) + vazia + vazia
        + linha(L, {{18, QString(32, '-')}}) + linha(L, {{30, "Assinatura"}}) + vazia + vazia + vazia + vazia;
    EXPECT_EQ(le(caminho("saida.prn")), esperado);
    EXPECT_EQ(linhasLog(), 1);
}

TEST_P(ImpressaoReceber, CopiasPorModoESistema)
{
    struct Caso {
        const char* nome;
        char modo;
        const char* sistema;
        int vias;
        bool comData;
        // Rows are numbered from 1. An empty text asks for a blank row and any other text is
        // matched as a prefix. The outer size is also the number of pages expected, so an empty
        // list means no page.
        std::vector<std::vector<std::pair<int, QString>>> paginas;  ///< rows of each page checked
    };
    const QString blank = QStringLiteral("CAMPINAS,  _____ DE ____________________ DE _______");
    // A graphic page of 66 rows holds two copies of 33, so the second copy's branch name is at 3 +
    // 33 = 36 and its "RECEBEMOS DE" at 10 + 33 = 43. With three copies the last page has row 36
    // blank. With system "1" the parties swap: the supplier heads the page and the branch becomes
    // the payer.
    const std::vector<Caso> casos = {
        {"tres vias graficas: duas na primeira folha, a terceira sozinha",
         'G', "0", 3, true,
         {{{3, "MATRIZ"}, {36, "MATRIZ"}, {43, "RECEBEMOS DE JOSE DA SILVA"}},
          {{3, "MATRIZ"}, {36, ""}}}},
        {"texto: uma folha por via", 'T', "0", 2, true, {{{3, "MATRIZ"}}, {{3, "MATRIZ"}}}},
        {"nenhuma via: nada impresso", 'T', "0", 0, true, {}},
        {"pagar: o fornecedor declara, data em branco", 'G', "1", 1, false,
         {{{3, "JOSE DA SILVA"}, {4, "RUA B, 20 - SUMARE/SP"}, {10, "RECEBEMOS DE MATRIZ"},
           {25, "              SUMARE,  _____ DE ____________________ DE _______"}, {36, ""}}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both outputs outlive a case. Without this clearing, pages from the previous case would
        // be counted, and the check that the file exists could pass on an old file.
        paginasGraficas.clear();
        QFile::remove(caminho("saida.prn"));
        ReciboGenerico r;
        r.sistema = QString::fromLatin1(c.sistema);
        r.filial = filialRecibo(banco(), 1);
        r.clifor = *clienteRecibo(banco(), 1, "7");
        r.valor = M(1234.5);
        r.vias = c.vias;
        if (c.comData)
            r.data = kDia;
        motor.ModoImpressao = QLatin1Char(c.modo);
        // The set-up dialog leaves its lines: 66 for a graphic page.
        roteiro.dialogo("TfoTipoImpr", [&](QDialog&) {
            motor.LinhasPorPagina = c.modo == 'G' ? 66 : 33;
            return QDialog::Rejected;
        });
        roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
        ASSERT_TRUE(ImprimeRecibo(motor, r));
        // Graphic pages are taken as captured by the fixture; text pages are cut from the file
        // below and added to the same list, so one set of checks serves both modes.
        std::vector<QStringList> paginas = paginasGraficas;
        if (c.modo == 'T') {
            // The output is opened and closed even with no copy.
            ASSERT_TRUE(QFile::exists(caminho("saida.prn")));
            const QList<QByteArray> linhas = le(caminho("saida.prn")).split('\n');
            // The split leaves one piece after the last line break, hence the - 1. Two copies give
            // 67 pieces and pages starting at 0 and 33; no copy gives a single piece and the loop
            // does not run.
            for (int i = 0; i + 33 <= linhas.size() - 1; i += 33) {
                QStringList p;
                for (int j = 0; j < 33; ++j)
                    p << QString::fromLatin1(linhas[i + j]).remove(QLatin1Char('\r')).remove(QStringLiteral("\x12\x1B\x32"));
                paginas.push_back(p);
            }
        }
        // This has to stop the test on a mismatch, since the loop below uses the same index for
        // both lists.
        ASSERT_EQ(paginas.size(), c.paginas.size());
        for (size_t p = 0; p < paginas.size(); ++p)
            for (const auto& [linha, texto] : c.paginas[p])
                EXPECT_TRUE(texto.isEmpty() ? paginas[p].value(linha - 1).trimmed().isEmpty()
                                            : paginas[p].value(linha - 1).startsWith(texto))
                    << "page " << p + 1 << " row " << linha << ": " << paginas[p].value(linha - 1).toStdString();
    }
    // "Confirma Emissao" answered No: nothing is printed, nothing logged.
    const int antes = linhasLog();
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Nao);
    EXPECT_FALSE(ImprimeRecibo(motor, ReciboGenerico()));
    EXPECT_EQ(linhasLog(), antes);
}

TEST_P(ImpressaoReceber, ReciboRecusaViasEDataInvalidas)
{
    EmiteReciboLogica l(banco());
    l.FormShow(kDia);
    // Each row has a single wrong field, so the message tells which check refused it. 31/02/2026
    // is well formed but no such day exists. No set-up dialog is queued, as the refusal is
    // expected before it.
    for (auto [codigo, vias, data, mensagem] : std::vector<std::tuple<QString, QString, QString, QString>>{
             {"7", "x", "05/03/2026", QString::fromUtf8("Número de vias inválido: \"x\".")},
             {"7", "2", "31/02/2026", QString::fromUtf8("Data inválida: \"31/02/2026\".")},
             {"abc", "2", "05/03/2026", QString::fromUtf8("Código do cliente/fornecedor inválido: \"abc\".")}}) {
        l.codigoAlterado(codigo);
        l.vias = vias;
        l.data = data;
        roteiro.mensagem(Casa::texto(mensagem), Botao::Ok);
        EXPECT_FALSE(l.BotaoImprimirClick(motor));
    }
    // A code past the last client stays on the nearest one; text finds none.
    l.codigoAlterado("50");
    EXPECT_EQ(l.cliente->nome, "MARIA");
    l.codigoAlterado("abc");
    EXPECT_FALSE(l.cliente);
}

TEST_P(ImpressaoReceber, EscolhaLembradaEFechamentoAbreCadaTela)
{
    // Made anew each time, the chooser shows the choice made last; its close
    // box answers as OK.
    {
        TfoEscolheDupBole d;
        EXPECT_TRUE(d.RadioButton1->isChecked());
        d.RadioButton3->setChecked(true);
        // reject() stands for the close box. It has to store the choice as well as answer
        // Accepted, because the next dialog is a new object and can learn of RadioButton3 only
        // from the remembered value.
        d.reject();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    {
        TfoEscolheDupBole d;
        EXPECT_TRUE(d.RadioButton3->isChecked());
        EXPECT_EQ(d.escolha(), EscolhaImpressao::Recibo);
    }

    // The coupon closing of model 47 through the registered screens: the
    // invoice's client and value reach the receipt.
    registraTelasImpressaoReceber();
    struct Caso {
        const char* nome;
        const char* radio;  ///< checked by the user; null: closed as it came
        const char* tela;
    };
    // This case depends on the block above having left Recibo remembered: no radio is touched, so
    // the choice alone leads to the receipt screen. Run on its own, it would start from Boleto.
    for (const Caso& c : std::vector<Caso>{{"fechada sem OK: a escolha lembrada", nullptr, "TfoEmiteRecibo"}}) {
        SCOPED_TRACE(c.nome);
        QString codigo, valor, aberta;
        roteiro.dialogo("TfoEscolheDupBole", [&](QDialog& d) {
            if (c.radio)
                d.findChild<QRadioButton*>(QString::fromLatin1(c.radio))->setChecked(true);
            return int(QDialog::Rejected);
        });
        // The variable is filled only from inside this handler, so the check on it further down
        // proves that the screen was really opened. The fields are looked up by object name, and
        // one that is not found leaves its text empty.
        roteiro.dialogo(QString::fromLatin1(c.tela), [&](QDialog& d) {
            aberta = QString::fromLatin1(c.tela);
            if (auto* e = d.findChild<QLineEdit*>("edCodigo"))
                codigo = e->text();
            if (auto* e = d.findChild<QLineEdit*>("edValor"))
                valor = e->text();
            return int(QDialog::Rejected);
        });
        TelasDuplicatasCupom(1, 47, 7, 4521, kDia, M(10.5));
        EXPECT_EQ(aberta, c.tela);
        if (aberta == "TfoEmiteRecibo") {
            EXPECT_EQ(codigo, "7");
            EXPECT_EQ(valor, "10,50");
        }
    }
}

KRAV_NOS_DOIS_MOTORES(ImpressaoReceber);

} // namespace
