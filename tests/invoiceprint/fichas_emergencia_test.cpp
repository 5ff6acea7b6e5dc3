// Emergency sheets and their envelope on both engines: the risk class and
// its texts and colours, the sheets per UN number (numbers that are no
// number left out), the envelope's page byte for byte, and the save's call
// opening them through the dialogs service.

#include "impressao_fixture.h"
#include "invoiceprint/TfoFichaEmergencia.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QTableWidget>

using namespace krav;
using namespace krav::teste;

namespace {

/// The label texts of a report, in order, with their left edge in mm.
QStringList textos(const RelatorioGrafico& r)
{
    QStringList t;
    for (const BandaRelatorio& b : r.bandas)
        for (const ItemRelatorio& i : b.itens)
            t << QStringLiteral("%1@%2,%3").arg(i.texto).arg(qRound(i.x * 254 / 96) / 10.0).arg(qRound(i.y * 254 / 96) / 10.0);
    return t;
}

TEST(FichasEmergencia, ClasseDeRisco)
{
    struct Caso {
        const char* classe;
        int esperada;
    };
    for (const Caso& c : {Caso{"3", 3}, {"3 ", 3}, {" 3", 3}, {"03", 3}, {"30", 0}, {"9", 9}, {" 9", 9}, {"09", 9},
                          {"90", 0}, {"", 0}, {"8", 0}})
        EXPECT_EQ(classeRiscoProduto(QString::fromLatin1(c.classe)), c.esperada) << c.classe;
    const RelatorioGrafico r = relatorioFichaEmergencia("TINTA", "F-10", "ESMALTE", true);
    EXPECT_DOUBLE_EQ(r.larguraPagina, 8.5 * 96);
    EXPECT_DOUBLE_EQ(r.alturaPagina, 11 * 96);
    EXPECT_EQ(textos(r), (QStringList{"NOME APROPRIADO PARA EMBARQUE@70.1,10.1", "Nome Comercial: TINTA - F-10@70.1,14.8",
                                      "Nome Técnico: ESMALTE@70.1,19.3", "Material relacionado com tintas@70.1,23.8",
                                      "30@177.3,31.5", "Grupo de embalagem: II@131.2,60.9"}));
    EXPECT_EQ(textos(relatorioFichaEmergencia("TINTA", "F-10", "ESMALTE", false)).size(), 4);
}

class FichasEmergenciaTeste : public ImpressaoNotaFixture {
protected:
    void SetUp() override
    {
        ImpressaoNotaFixture::SetUp();
        cabecalhoNota();
        mostraFichaEmergencia() = [this](const RelatorioGrafico& r) { fichas << r; };
    }
    void TearDown() override
    {
        mostraFichaEmergencia() = [](const RelatorioGrafico& r) { mostraRelatorio(compoeRelatorio(r), r.titulo); };
        ImpressaoNotaFixture::TearDown();
    }
    static void produtoOnu(int codigo, const QString& classe, const QVariant& onu)
    {
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", QString("COMERCIAL %1").arg(codigo)},
                                {"NOME2", QString("TECNICO %1").arg(codigo)}, {"Classe", classe}, {"Cod_Onu", onu}});
    }
    static ChaveFichaOnu chave() { return {1, 4567, 1, 123, kDiaNota}; }
    QList<RelatorioGrafico> fichas;
};

// The sheet per product: the panel's colour and the class-3 texts follow
// the current item's class.
TEST_P(FichasEmergenciaTeste, FichaPorProduto)
{
    produtoOnu(1, " 3", "1263");
    produtoOnu(2, "30", "1263");
    produtoOnu(3, "09", "3082");
    for (int i : {1, 2, 3})
        item(i, i, 1, 10, {}, {{"Formula", QString("F%1").arg(i)}});
    TfoFichaEmergencia f(banco(), chave());
    ASSERT_EQ(f.grade->rowCount(), 3);
    struct Caso {
        int linha;
        QColor cor;
        int textos;
    };
    const QColor botao = f.palette().color(QPalette::Button);
    for (const Caso& c : {Caso{0, Qt::red, 6}, Caso{1, botao, 4}, Caso{2, Qt::green, 4}}) {
        SCOPED_TRACE(c.linha);
        f.grade->setCurrentCell(c.linha, 0);
        EXPECT_EQ(f.painel->palette().color(QPalette::Window), c.cor);
        f.Button1->click();
        ASSERT_FALSE(fichas.isEmpty());
        EXPECT_EQ(textos(fichas.last()).size(), c.textos);
    }
    EXPECT_TRUE(textos(fichas[0]).contains("Nome Comercial: COMERCIAL 1 - F1@70.1,14.8"));
    EXPECT_EQ(f.Classe->text(), "09");
    EXPECT_EQ(f.Cod_Onu->text(), "3082");
}

// Installation 147: three items of two UN numbers give two sheets, the
// number on the first line only; numbers that are no number get none.
TEST_P(FichasEmergenciaTeste, FichasPorOnu)
{
    produtoOnu(1, "3", "1263");
    produtoOnu(2, "3", "1993");
    produtoOnu(3, "3", "1263");
    produtoOnu(4, "3", "0000");
    produtoOnu(5, "3", "0");
    produtoOnu(6, "3", QVariant());
    for (int i = 1; i <= 6; ++i)
        item(i, i, 1, 10);
    EXPECT_EQ(onusDaNota(banco(), chave()), (QStringList{"1263", "1993"}));
    TfoFichaEmergenciaExport f(banco(), chave());
    EXPECT_EQ(f.edOnu->text(), "1263");
    EXPECT_EQ(f.grade->rowCount(), 2);
    f.btImprimirClick();
    EXPECT_EQ(f.edOnu->text(), "1993");
    f.btImprimirClick();
    EXPECT_EQ(f.edOnu->text(), "");
    ASSERT_EQ(fichas.size(), 2);
    EXPECT_EQ(textos(fichas[0]), (QStringList{"Nome Apropriado para Embarque:@62,6.4", "Líquido Inflamável N.E.@62,11",
                                              "PRODUTO 1@61.2,0", "1263@161.9,0", "PRODUTO 3@61.2,0"}));
    EXPECT_EQ(textos(fichas[1]).size(), 4);
    // Nothing more to print: "Imprimir" prints nothing.
    f.btImprimirClick();
    EXPECT_EQ(fichas.size(), 2);
}

TEST_P(FichasEmergenciaTeste, EnvelopeNaPagina)
{
    const QString transp = QString(40, QLatin1Char('T'));
    struct Caso {
        const char* nome;
        bool nota;
    };
    for (const Caso& c : {Caso{"com nota", true}, Caso{"sem nota", false}}) {
        SCOPED_TRACE(c.nome);
        MotorImpressao m;
        compoeEnvelope(m, {true, true, c.nota, "4567", transp, "CLIENTE TESTE LTDA", "SAO PAULO"});
        Pagina p(80, 136);
        p.poe(1, 1, "\x1b" "0").poe(20, 48, "XX").poe(22, 48, "XX");
        if (c.nota)
            p.poe(24, 48, "XX").poe(24, 70, "4567");
        p.poe(54, 1, transp.left(26)).poe(54, 32, "CLIENTE TESTE LTDA").poe(54, 72, "SAO PAULO").poe(58, 80, "\x1b" "2");
        EXPECT_EQ(m.bytesPagina(), p.bytes());
    }
}

// The save's call: the envelope is made once, filled by the save, and its
// boxes keep the user's last choice.
TEST_P(FichasEmergenciaTeste, EnvelopeDaGravacao)
{
    registraFichasEmergencia();
    DMMovPed().TNotas.Open();
    ASSERT_TRUE(DMMovPed().TNotas.Locate(QStringLiteral("Num_Nota"), 4567));
    envelopeFichaEmergencia().CheckBox3->setChecked(true); // made once per run
    for (int vez : {1, 2}) {
        SCOPED_TRACE(vez);
        roteiro.dialogo(QStringLiteral("TfoEnvelopeFichaEmergencia"), [vez](QDialog& d) {
            auto& e = static_cast<TfoEnvelopeFichaEmergencia&>(d);
            EXPECT_EQ(e.Edit2->text(), "4567");
            EXPECT_EQ(e.Edit1->text(), "TRANSP");
            EXPECT_EQ(e.CheckBox3->isChecked(), vez == 1);
            e.CheckBox3->setChecked(false);
            e.Button2->click();
            return d.result();
        });
        servicosGravacaoNota().FichaEmergencia(QStringLiteral("TfoEnvelopeFichaEmergencia"),
                                               {4567, QStringLiteral("TRANSP"), QStringLiteral("CLI"), QStringLiteral("CID")});
        EXPECT_EQ(roteiro.pendentes(), 0);
    }
    servicosGravacaoNota().FichaEmergencia = nullptr;
}

KRAV_NOS_DOIS_MOTORES(FichasEmergenciaTeste);

} // namespace
