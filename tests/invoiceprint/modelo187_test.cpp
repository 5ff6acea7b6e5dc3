// Model 187, the family's reference form: whole pages, byte for byte,
// against the positions of the form.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

using namespace krav;
using krav::teste::gravaLinha;
using krav::teste::Casa;

namespace {

const QString kEstrelas(136, QLatin1Char('*'));

class Modelo187 : public teste::ImpressaoNotaFixture {
protected:
    /// The dialogs of a run in their order: complementary data (its first
    /// line typed), set-up, the exit date/time of the first page header,
    /// and the preview when the document took one page.
    void dialogos(const QString& linha1, bool dataHora, std::optional<bool> preview)
    {
        roteiro.dialogo("TFoDadosComplementares", [linha1](QDialog& d) {
            d.findChild<QLineEdit*>("Edit1")->setText(linha1);
            return QDialog::Accepted;
        });
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        roteiro.dialogo("TfoDataHoraNota", [dataHora](QDialog&) { return dataHora ? QDialog::Accepted : QDialog::Rejected; });
        if (preview)
            roteiro.dialogo("TfoNFGobezPreview", [p = *preview](QDialog&) { return p ? QDialog::Accepted : QDialog::Rejected; });
    }

    /// The emission header of the fixture's document on one page.
    static void cabecalho(Pagina& p, bool dataHora, const QString& natureza = "VENDA DE MERCADORIA",
                          const QString& cfop = "5102")
    {
        p.poe(1, 1, "\x1B" "2").poe(1, 3, "\x0F").poe(3, 86, "XX").poe(3, 126, "0004567");
        p.poe(7, 1, natureza).poe(7, 45, cfop);
        p.poe(10, 1, "CLIENTE TESTE LTDA").poe(10, 65, "123").poe(10, 90, "12345678000199").poe(10, 125, "15/08/2023");
        p.poe(12, 1, "RUA DAS FLORES,45").poe(12, 60, "CENTRO").poe(12, 100, "01001000");
        p.poe(14, 1, "SAO PAULO").poe(14, 60, "33334444").poe(14, 81, "SP").poe(14, 90, "110042490114");
        if (dataHora)
            p.poe(12, 125, "16/08/2023").poe(14, 125, "09:30:00");
    }
    static void parcelas(Pagina& p)
    {
        p.poe(17, 1, "4567/1").poe(17, 17, "15/09/2023").poe(17, 31, "      500,00");
        p.poe(17, 48, "4567/2").poe(17, 64, "APRESENT").poe(17, 78, "      500,00");
    }
    static void linhaItem(Pagina& p, int l, const QString& classe, const QString& qtd = "    2,000",
                          const QString& unit = "       50,00", const QString& total = "      100,00", int codigo = 10)
    {
        p.poe(l, 1, QString::asprintf("%06d", codigo)).poe(l, 10, QString("PRODUTO %1").arg(codigo)).poe(l, 63, classe);
        p.poe(l, 68, "000").poe(l, 73, "UN").poe(l, 78, qtd).poe(l, 89, unit).poe(l, 105, total);
        p.poe(l, 120, "18").poe(l, 125, "00").poe(l, 129, "    0,00");
    }
    /// Totals, carrier (none), volumes and the stub of the last page.
    static void rodape(Pagina& p, const QString& base, const QString& icms, const QString& produtos, const QString& total,
                       const QString& frete = "0")
    {
        p.poe(42, 12, base).poe(42, 41, icms).poe(42, 76, "        0,00").poe(42, 104, "        0,00").poe(42, 125, produtos);
        p.poe(44, 13, "        0,00").poe(44, 49, "        0,00").poe(44, 68, "        0,00").poe(44, 96, "        0,00");
        p.poe(44, 125, total).poe(47, 79, frete).poe(51, 108, " Kg").poe(51, 125, " Kg").poe(63, 126, "0004567");
    }
    static void continua(Pagina& p) { p.poe(42, 1, kEstrelas).poe(44, 1, kEstrelas).poe(63, 126, "0004567"); }
};

/// 17 items fill the first page, which is previewed; the 18th starts page
/// 2 on row 23, page 1 goes out with its "*" rows and stub, and the last
/// page is printed without a preview. A type-4 document always takes two
/// pages, its one item on row 24 of the first. A document with no printed
/// item still gets its page (the closing starts it).
TEST_P(Modelo187, PaginasPelasLinhasDeItens)
{
    struct Caso {
        int itens, tipo;
    };
    for (const Caso c : {Caso{17, 1}, Caso{18, 1}, Caso{1, 4}, Caso{0, 1}}) {
        SCOPED_TRACE(QString("%1 itens, tipo %2").arg(c.itens).arg(c.tipo).toStdString());
        banco().executa("DELETE FROM Notas");
        banco().executa("DELETE FROM Notai");
        banco().executa("DELETE FROM Duplicat");
        banco().executa("DELETE FROM Estproma");
        QFile::remove(caminho("saida.prn"));
        const double valor = 100.0 * c.itens;
        cabecalhoNota({{"BT_ICMS", valor}, {"VLR_ICMS", 18.0 * c.itens}, {"VLR_NOTA", valor}}, c.tipo);
        produto(10, "84713012");
        for (int k = 1; k <= c.itens; ++k)
            item(k, 10, 2, 50, {}, {}, c.tipo);
        duplicata("4567/1", QDate(2023, 9, 15), 500);
        duplicata("4567/2", QDate(2023, 9, 15), 500, "P");
        const bool umaPagina = c.itens <= 17 && c.tipo != 4;
        dialogos("LINHA UM", true, umaPagina ? std::optional<bool>(true) : std::nullopt);

        ASSERT_TRUE(ImprimeLeiauteNota(configModelo187(), entrada(c.tipo), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        const std::map<int, std::pair<QString, QString>> totais{{0, {"        0,00", "        0,00"}},
                                                                 {1, {"      100,00", "       18,00"}},
                                                                 {17, {"    1.700,00", "      306,00"}},
                                                                 {18, {"    1.800,00", "      324,00"}}};
        const auto& [base, icms] = totais.at(c.itens);
        auto ultima = [&](Pagina& p) {
            rodape(p, base, icms, base, base);
            // Without a class the complementary line takes the legend's row.
            if (c.itens == 0)
                p.poe(54, 1, "LINHA UM");
            else
                p.poe(54, 1, "01-84713012").poe(55, 1, "LINHA UM");
        };
        QByteArray esperado;
        if (c.tipo == 4) {
            Pagina p1(66, 136), p2(66, 136);
            cabecalho(p1, true);
            parcelas(p1);
            linhaItem(p1, 24, "01");
            continua(p1);
            cabecalho(p2, true);
            parcelas(p2);
            ultima(p2);
            esperado = p1.bytes() + p2.bytes();
        } else if (umaPagina) {
            Pagina p(66, 136);
            cabecalho(p, true);
            parcelas(p);
            for (int k = 0; k < c.itens; ++k)
                linhaItem(p, 23 + k, "01");
            ultima(p);
            esperado = p.bytes();
        } else {
            Pagina p1(66, 136), p2(66, 136);
            cabecalho(p1, true);
            parcelas(p1);
            for (int k = 0; k < 17; ++k)
                linhaItem(p1, 23 + k, "01");
            continua(p1);
            cabecalho(p2, true);
            parcelas(p2);
            linhaItem(p2, 23, "01");
            ultima(p2);
            esperado = p1.bytes() + p2.bytes();
        }
        EXPECT_EQ(saida(), esperado);
    }
}

/// One document with the rules of the item block and the closing blocks:
/// a labour document's captions and section totals, eleven fiscal classes
/// (the eleventh "00" and out of the legend), an item without ICMS base
/// carried into the next printed one, the recipient carrying the goods,
/// the document's own stamp cut in pieces of 60, and the exit date and
/// time left blank when their dialog is cancelled.
TEST_P(Modelo187, RegrasDosBlocos)
{
    cabecalhoNota({{"BT_ICMS", 150.0}, {"VLR_ICMS", 27.0}, {"VLR_NOTA", 150.0}, {"Tr_Codigo", 9}});
    gravaLinha("Transpor", {{"Tr_Codigo", 9}, {"TR_NOME", "DESTINATARIO"}, {"TR_ENDEREC", "RUA DA TRANSPORTADORA"}});
    gravaLinha("Carimbo", {{"Car_Codigo", 7}, {"CAR_DESC1", QString(50, 'A')}, {"CAR_DESC2", QString(30, 'B')}});
    for (int k = 1; k <= 11; ++k) {
        produto(k, QString::number(84000000 + k));
        item(k, k, 1, 10, {}, k == 1 ? QVariantMap{{"Car_Codigo", 7}} : QVariantMap{});
    }
    item(12, 1, 3, 10, 0.0);
    item(13, 1, 1, 10, 10.0);
    produto(50, "84000001");
    item(1001, 50, 1, 30);
    DialogosNota& d = dialogosNota();
    d.transporte.define("edMotorista", "JOAO MOTORISTA");
    d.transporte.define("EPlacaVeiculo", "ABC1234");
    d.transporte.define("EUfVeiculo", "SP");
    d.transporte.defineEscolha("Rg_FretePorContaDe", 1);
    dialogos("", false, true);

    ASSERT_TRUE(ImprimeLeiauteNota(configModelo187(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    Pagina p(66, 136);
    cabecalho(p, false, "VENDA DE MERCADORIA/MAO DE OBRA", "5102/6124");
    p.poe(23, 10, "DEVOLUCAO");
    for (int k = 1; k <= 11; ++k)
        linhaItem(p, 23 + k, k == 11 ? "00" : QString::asprintf("%02d", k), "    1,000", "       10,00", "       10,00", k);
    linhaItem(p, 35, "01", "    4,000", "       10,00", "       40,00", 1);
    p.poe(36, 10, "TOTAL DESTA OPERACAO:").poe(36, 105, "      150,00");
    p.poe(37, 10, "SERVICO DE BENEFICIAMENTO");
    linhaItem(p, 38, "01", "    1,000", "       30,00", "       30,00", 50);
    p.poe(39, 10, "TOTAL DESTA OPERACAO:").poe(39, 105, "       30,00");
    rodape(p, "      150,00", "       27,00", "      150,00", "      180,00", "2");
    p.poe(47, 1, "JOAO MOTORISTA").poe(47, 90, "ABC1234").poe(47, 103, "SP");
    p.poe(49, 1, "RUA DAS FLORES").poe(49, 65, "SAO PAULO").poe(49, 108, "SP").poe(49, 115, "110042490114");
    for (int k = 0; k < 10; ++k)
        p.poe(54 + k / 5, 1 + 12 * (k % 5), QString::asprintf("%02d-%d", k + 1, 84000001 + k));
    p.poe(56, 1, QString(50, 'A') + QString(10, 'B')).poe(57, 1, QString(20, 'B'));
    EXPECT_EQ(saida(), p.bytes());
}

/// An output that cannot be opened is told once and stops the layout: no
/// further dialog, no preview.
TEST_P(Modelo187, SaidaQueFalhaParaOLeiaute)
{
    cabecalhoNota();
    produto(10, "84713012");
    item(1, 10, 2, 50);
    QFile arquivo(caminho("arquivo"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    motor.PortaImpressora = caminho("arquivo/saida.prn");
    roteiro.dialogo("TFoDadosComplementares", [](QDialog&) { return QDialog::Accepted; })
        .dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
        .mensagem(Casa::qualquer(), Botao::Ok);
    EXPECT_FALSE(ImprimeLeiauteNota(configModelo187(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelo187);
