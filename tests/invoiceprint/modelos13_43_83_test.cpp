// Models 13, 43 and 83: the marks, the classes the forms print beforehand,
// model 83's cubic-metre lines, total in words and discount; the labour
// CFOP rules every processing form shares.
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"

#include <QComboBox>

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;

namespace {

class Modelos13e43e83 : public teste::ImpressaoNotaFixture {
protected:
    void dialogos(const ConfigLeiauteNota& c)
    {
        if (&c == &configModelo83())
            roteiro.dialogo("TFoDadosComplementares", [](QDialog&) { return QDialog::Accepted; })
                .dialogo("TfoDataHoraNota", [](QDialog&) { return QDialog::Rejected; });
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
            .dialogo("TfoNFGobezPreview", [](QDialog&) { return QDialog::Accepted; });
    }
    QString linha(int l) const { return QString::fromLatin1(saida().split('\n').value(l - 1)).remove('\r'); }
};

/// Exit and entry marks: "XX" at the mark for an exit; for an entry a
/// single "X" further right (13, 43) or "XX" (83).
TEST_P(Modelos13e43e83, MarcasDeEntradaESaida)
{
    struct Caso {
        const ConfigLeiauteNota& config;
        int natureza, linha, coluna;
        QString marca;
    };
    const Caso casos[] = {{configModelo13Unica(), 5102, 6, 83, "XX"}, {configModelo13Unica(), 1102, 6, 110, "X "},
                          {configModelo43Unica(), 5102, 5, 75, "XX"}, {configModelo43Unica(), 1102, 5, 84, "X "},
                          {configModelo83(), 5102, 2, 90, "XX"},      {configModelo83(), 1102, 2, 102, "XX"}};
    cabecalhoNota();
    produto(1, "84000001");
    item(1, 1, 1, 10);
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.config.rotina + " " + QString::number(c.natureza)).toStdString());
        banco().executa(QString("UPDATE Notas SET Nat_Oper = %1").arg(c.natureza));
        dialogos(c.config);
        ASSERT_TRUE(ImprimeLeiauteNota(c.config, entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);
        EXPECT_EQ(linha(c.linha).mid(c.coluna - 1, 2), c.marca);
        EXPECT_EQ(linha(c.linha).count('X'), c.marca.count('X'));
    }
}

/// Model 13 starts with six classes it does not print: a preset class
/// prints its slot (04); new ones take 07 to 09 and print alone on rows
/// 75 to 77; a fourth new one prints 00. Model 43's one preset class
/// leaves 02 to 05 for new ones, printed on rows 59 to 62.
TEST_P(Modelos13e43e83, ClassesPreDefinidas)
{
    cabecalhoNota();
    const QStringList classes{"39239000", "11111111", "22222222", "33333333", "44444444", "55555555"};
    for (int k = 0; k < classes.size(); ++k) {
        produto(k + 1, classes[k]);
        item(k + 1, k + 1, 1, 10);
    }
    dialogos(configModelo13Unica());
    ASSERT_TRUE(ImprimeLeiauteNota(configModelo13Unica(), entrada(), motor));
    const char* esperadas13[] = {"04", "07", "08", "09", "00", "00"};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(linha(27 + k).mid(55, 2), esperadas13[k]) << k;
    EXPECT_EQ(linha(75).trimmed(), "11111111");
    EXPECT_EQ(linha(76).trimmed(), "22222222");
    EXPECT_EQ(linha(77).trimmed(), "33333333");
    EXPECT_FALSE(saida().contains("39239000"));

    dialogos(configModelo43Unica());
    ASSERT_TRUE(ImprimeLeiauteNota(configModelo43Unica(), entrada(), motor));
    const char* esperadas43[] = {"02", "03", "04", "05", "00", "00"};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(linha(24 + k).mid(52, 2), esperadas43[k]) << k;
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(linha(59 + k).left(8), classes[k]) << k;
}

/// After the items, each on the next row: the discount; model 13's
/// document stamps (the second line four columns in); the observation at
/// 9; the delivery place two rows down on 13, with the complement, the
/// district and "/" before the state, and on the next row on 43, with the
/// city and state only. Model 43 prints its stamp in its box instead.
TEST_P(Modelos13e43e83, LinhasDepoisDosItens)
{
    cabecalhoNota({{"VLR_DESCON", 5.0}});
    banco().executa("UPDATE Clifor SET END_ENT = 'RUA ENTREGA', NUM_ENT = 10, BAIENT = 'BAIRRO', COMPLENT = 'FUNDOS', "
                    "CID_ENT = 'CAMPINAS', EST_ENT = 'SP'");
    gravaLinha("Carimbo", {{"Car_Codigo", 7}, {"CAR_DESC1", "CARIMBO SETE "}, {"CAR_DESC2", QString(35, 'B') + "SEGUNDA"}});
    gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 123}, {"Num_Nota", 4567}, {"DT_ENTRADA", teste::kDiaNota},
                            {"Seq_Obs", 1}, {"OBSERFAT", "OBSERVACAO UM"}});
    produto(1, "84000001");
    item(1, 1, 1, 10, {}, {{"Car_Codigo", 7}});
    using Textos = std::vector<std::pair<int, QString>>;
    struct Caso {
        const ConfigLeiauteNota& config;
        int largura, primeira;
        std::vector<Textos> linhas; ///< the rows after the item's, in order
    };
    const QString valor = "        5,00";
    const Caso casos[] = {
        {configModelo13Unica(), 136, 28,
         {{{10, "TOTAL DESCONTO:"}, {102, valor}},
          {{10, "7 - CARIMBO SETE " + QString(35, 'B')}},
          {{14, "SEGUNDA"}},
          {{9, "OBSERVACAO UM"}},
          {},
          {{9, "LOCAL DE ENTREGA:"}, {28, "RUA ENTREGA,10 FUNDOS - BAIRRO CAMPINAS/SP"}}}},
        {configModelo43Unica(), 132, 25,
         {{{9, "TOTAL DESCONTO:"}, {88, valor}},
          {{9, "OBSERVACAO UM"}},
          {{9, "LOCAL DE ENTREGA:"}, {28, "RUA ENTREGA,10 - CAMPINAS - SP"}}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.config.rotina.toStdString());
        dialogos(c.config);
        ASSERT_TRUE(ImprimeLeiauteNota(c.config, entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);
        int l = c.primeira;
        for (const Textos& textos : c.linhas) {
            QString esperada = textos.empty() ? " " : QString(c.largura, ' ');
            for (const auto& [coluna, texto] : textos)
                esperada.replace(coluna - 1, texto.size(), texto);
            EXPECT_EQ(linha(l), esperada) << l;
            ++l;
        }
        EXPECT_FALSE(linha(l).contains("ENTREGA"));
    }
}

/// Model 83's cubic-metre lines (quantity, unit price, total) and the
/// plain rule where a piece count or a dimension is missing.
TEST_P(Modelos13e43e83, Modelo83MetroCubico)
{
    struct Caso {
        const char* nome;
        QString unidade, unidPreco;
        double preco, quantidade, pecas, largura, altura, comprimento;
        double qtdLinha, unitario, total;
    };
    const Caso casos[] = {
        {"por metro cubico", "M3", "M3", 100, 2.4, 12, 0, 0, 0, 12, 20, 240},
        {"por peca", "M3", "PC", 10, 0.1, 10, 2, 0.1, 0.05, 10, 10, 100},
        {"sem pecas", "M3", "M3", 100, 2.4, 0, 0, 0, 0, 2.4, 100, 240},
        {"sem dimensao", "M3", "PC", 10, 0.1, 10, 0, 0.1, 0.05, 0.1, 10, 1},
        {"outra unidade", "UN", "UN", 7.5, 4, 2, 0, 0, 0, 4, 7.5, 30},
    };
    for (const Caso& c : casos) {
        ItemImpressao i;
        i.produto = ProdutoImpressao{};
        i.produto->unidPad = c.unidade;
        i.unidPreco = c.unidPreco;
        i.precoUnit = Moeda::deDouble(c.preco);
        i.quantidade = c.quantidade;
        i.qtdPecas = c.pecas;
        i.largura = c.largura;
        i.altura = c.altura;
        i.compriment = c.comprimento;
        const LinhaMetroCubico l = linhaMetroCubicoModelo83(i);
        EXPECT_DOUBLE_EQ(l.quantidade, c.qtdLinha) << c.nome;
        EXPECT_NEAR(l.unitario, c.unitario, 1e-9) << c.nome;
        EXPECT_EQ(l.total, Moeda::deDouble(c.total)) << c.nome;
    }
}

/// Model 83 on a page: the description up to "{", the dates with
/// "APRESENT. " and the values on the row below, the total in words over
/// rows 17 and 18, the discount from the freight plus the lines less the
/// header's bases.
TEST_P(Modelos13e43e83, Modelo83Pagina)
{
    cabecalhoNota({{"VLR_NOTA", 1050.0}, {"BT_ICMS", 1000.0}, {"FRETE_NO", 50.0}});
    produto(1, "84000001");
    item(1, 1, 10, 100, {}, {{"DESCR_PROD", "TABUA {LOTE 7}"}});
    duplicata("4567/1", QDate(2023, 9, 15), 500, "P");
    duplicata("4567/2", QDate(2023, 10, 15), 550);
    dialogos(configModelo83());
    ASSERT_TRUE(ImprimeLeiauteNota(configModelo83(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_EQ(linha(22).mid(11, 12), "TABUA       ");
    EXPECT_TRUE(linha(17).startsWith("UM MIL E CINQUENTA REAIS***")) << linha(17).toStdString();
    EXPECT_EQ(linha(18).left(54), QString(54, '*'));
    EXPECT_EQ(linha(17).mid(73, 10), "APRESENT. ");
    EXPECT_EQ(linha(17).mid(90, 10), "15/10/2023");
    EXPECT_EQ(linha(18).mid(71, 10), "    500,00");
    EXPECT_EQ(linha(18).mid(88, 10), "    550,00");
    EXPECT_EQ(linha(23).mid(11, 15), "TOTAL DESCONTO:");
    EXPECT_EQ(linha(23).mid(101, 13), "        50,00");
}

/// A negative total is told before anything is asked or opened.
TEST_P(Modelos13e43e83, Modelo83TotalNegativo)
{
    cabecalhoNota({{"VLR_NOTA", -5.0}});
    roteiro.mensagem(Casa::texto("O valor deve ser maior ou igual a 0,00"), Botao::Ok);
    EXPECT_FALSE(ImprimeLeiauteNota(configModelo83(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_FALSE(QFile::exists(caminho("saida.prn")));
}

/// Models 13 and 43: the selector's second choice prints the shared quote.
TEST_P(Modelos13e43e83, SeletorImprimeOrcamento)
{
    cabecalhoNota();
    produto(1, "84000001");
    item(1, 1, 1, 10);
    roteiro.dialogo("TfoEscolheNota", [](QDialog& d) {
        auto* c = d.findChild<QComboBox*>("ComboBox1");
        c->setCurrentIndex(1);
        Q_EMIT c->activated(1);
        return QDialog::Accepted;
    });
    roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
        .dialogo("TfoQtdCopias", [](QDialog&) { return QDialog::Rejected; })
        .mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
    ImprimeNotaModelo13e43(configModelo43Unica(), entrada(), motor);
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_TRUE(saida().contains("ORCAMENTO: 0004567"));
}

/// The labour CFOP: the service's own CFOP or the state's from 2003, the
/// state's 513/613 before; nothing without labour or for a labour CFOP.
TEST_P(Modelos13e43e83, SufixoCfopDeMaoDeObra)
{
    using R = RegraCfopMaoDeObra;
    struct Caso {
        R regra;
        QString natureza, estado;
        int ano;
        Moeda maoDeObra;
        QString sufixo;
    };
    const Moeda m = Moeda::deInteiro(10);
    const Caso casos[] = {
        {R::CfopDoServico, "512", "RS", 2002, m, "/513"}, {R::CfopDoServico, "512", "RS", 2003, m, "/5933"},
        {R::CfopDoServico, "512", "SP", 2002, m, "/613"}, {R::CfopDoServico, "5124", "SP", 2003, m, ""},
        {R::PorEstado, "5102", "SP", 2005, m, "/6124"},   {R::PorEstado, "5102", "RS", 2005, m, "/5124"},
        {R::PorEstado, "5102", "RS", 2002, m, "/513"},    {R::PorEstado, "613", "SP", 2005, m, ""},
        {R::PorEstado, "5102", "SP", 2005, Moeda(), ""},
    };
    for (const Caso& c : casos) {
        EntradaImpressaoNota e;
        e.natureza = NaturezaImpressao{c.natureza};
        e.cliente = ClienteImpressao{};
        e.cliente->estado = c.estado;
        e.chave.dtEntrada = QDate(c.ano, 6, 1);
        e.cfopMaoDeObra = "5933";
        EXPECT_EQ(sufixoCfopMaoDeObra(e, c.maoDeObra, c.regra), c.sufixo)
            << c.natureza.toStdString() << " " << c.estado.toStdString() << " " << c.ano;
    }
}

} // namespace

KRAV_NOS_DOIS_MOTORES(Modelos13e43e83);
