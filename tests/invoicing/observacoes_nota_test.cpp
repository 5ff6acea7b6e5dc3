// The invoice window's observation lines on both engines: numbering after
// the highest line, typed blocks, the type-4 warning at the sixth line, the
// "º" rule, deletion, and installation 134's canned lines written once.

#include "fatura_fixture.h"
#include "invoicing/tela/observacoes_nota.h"

#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "services/parametros.h"
#include "support/dialogos_roteiro.h"

#include <QSqlQuery>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Expected wording of the type-4 warning, kept whole because the sixth-line test scripts it
// through Casa::texto; the spaces around the colons belong to it.
const QString kAvisoTipo4 = QStringLiteral(
    "Nota fiscal complementar : Atenção não inserir mais de 5 linhas de observação pois poderá ser cortada na nota "
    "eletrônica : campo desc produto com no máximo 120 caracteres!");

// Every test starts with three notes of client 5 in branch 1: 120 (type 1, nature 5102), 121 (type
// 4) and 122 (nature 5949). The type drives the warning test and the nature drives the canned-line
// test.
class Observacoes : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasMovPed();
        banco().garanteTabela(QStringLiteral("Obserfat"));
        nota(120, 1, 5102);
        nota(121, 4, 5102);
        nota(122, 1, 5949);
        Table& n = DMMovPed().TNotas;
        n.Open();
    }
    static void nota(int numero, int tipo, int natureza)
    {
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5},
                                    {"DT_ENTRADA", QDate(2026, 3, 15)}, {"SISTEMA", "F"}, {"Nat_Oper", natureza}});
    }
    // Stores an observation line directly, past the class under test. Branch, client, number and
    // entry date must repeat what nota() wrote, or the line would not belong to that note.
    static void linha(int numero, int seq, const char* texto)
    {
        teste::gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Num_Nota", numero},
                                       {"DT_ENTRADA", QDate(2026, 3, 15)}, {"Seq_Obs", seq}, {"OBSERFAT", texto}});
    }
    // ASSERT_TRUE returns from this helper only, so a note that is not found is recorded as a
    // failure while the calling test runs on.
    void vaiPara(int numero)
    {
        ASSERT_TRUE(DMMovPed().TNotas.Locate(QStringLiteral("Filial;Num_Nota"), {1, numero}));
    }
    /// "seq:text" of the document's lines as stored.
    QStringList gravadas(int numero)
    {
        // Reads by SQL and not through TObserfat, so the result shows what reached the database,
        // whatever the dataset holds in memory.
        QSqlQuery q = banco().executa(QStringLiteral("SELECT Seq_Obs, OBSERFAT FROM Obserfat WHERE Num_Nota = ? ORDER BY Seq_Obs"),
                                      {numero});
        QStringList r;
        while (q.next())
            r << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return r;
    }
};

} // namespace

// Takes one note through single lines and then a block, checking after each step both the stored
// rows and the state of the controls.
TEST_P(Observacoes, NumeracaoDepoisDaMaiorLinha)
{
    vaiPara(120);
    ObservacoesNota o(DMMovPed());
    o.TabSheet6Show();
    o.btIncluirObsClick();
    EXPECT_TRUE(o.estado().linha);
    EXPECT_FALSE(o.estado().incluir || o.estado().grade);
    ASSERT_TRUE(o.btGravarObsClick(QStringLiteral("PRIMEIRA")));
    EXPECT_EQ(gravadas(120), QStringList{"1:PRIMEIRA"});
    // A default EstadoObservacoes is the resting state, so this equality checks that saving puts
    // every control back.
    EXPECT_EQ(o.estado(), EstadoObservacoes());

    // lines 1, 2 and 5: the next is 6, even when another station took 6
    // between the "Incluir" and the "Gravar"
    linha(120, 2, "B");
    // Leaves a gap at 3 and 4 so that numbering by count shows up: three lines would give 4, while
    // the highest line gives 6.
    linha(120, 5, "C");
    o.btIncluirObsClick();
    // Takes number 6 after the inclusion has begun. The new line must come out as 7, so the number
    // has to be settled when saving, not when "Incluir" is pressed.
    linha(120, 6, "OUTRA ESTACAO");
    ASSERT_TRUE(o.btGravarObsClick(QStringLiteral("NOVA")));
    EXPECT_EQ(gravadas(120), (QStringList{"1:PRIMEIRA", "2:B", "5:C", "6:OUTRA ESTACAO", "7:NOVA"}));

    // a block of typed text: three lines after the highest, in one go
    EXPECT_TRUE(o.btInsereObsClick());
    EXPECT_TRUE(o.estado().painelTexto);
    EXPECT_FALSE(o.estado().incluir || o.estado().gravarNota || o.estado().digitarTexto);
    // Three texts with a line break after the last one too: the trailing break must not produce a
    // fourth, empty line.
    ASSERT_TRUE(o.btInsereTextoObsClick(QStringLiteral("X\r\nY\r\nZ\r\n")));
    // Skips the five lines already checked (1, 2, 5, 6 and 7); the block goes on from 7 with 8, 9
    // and 10.
    EXPECT_EQ(gravadas(120).mid(5), (QStringList{"8:X", "9:Y", "10:Z"}));
    EXPECT_EQ(o.estado(), EstadoObservacoes());
    // Five earlier lines plus the block's three: the object's own list has to match the table
    // without being shown again.
    EXPECT_EQ(o.linhas().size(), 8);
}

// The order of two steps matters here. An empty text is refused, but "º" alone passes that test,
// loses the sign afterwards and is stored as an empty line, "1:".
TEST_P(Observacoes, GravarTestaOVazioAntesDeTirarOOrdinal)
{
    vaiPara(120);
    ObservacoesNota o(DMMovPed());
    o.btIncluirObsClick();
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Primeiro, preencha algum texto na linha de observação"), Botao::Ok);
        EXPECT_FALSE(o.btGravarObsClick(QString()));
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_TRUE(o.estado().gravar); // still editing
    // Saves without another "Incluir": the refused attempt left the inclusion open, and the result
    // is one line, numbered 1.
    ASSERT_TRUE(o.btGravarObsClick(QStringLiteral("º")));
    ASSERT_EQ(gravadas(120).size(), 1);
    EXPECT_EQ(gravadas(120).front(), "1:");

    // altered and deleted
    DMMovPed().TObserfat.Refresh();
    ASSERT_TRUE(o.btAlterarObsClick());
    ASSERT_TRUE(o.btGravarObsClick(QStringLiteral("Nº 5")));
    EXPECT_EQ(gravadas(120), QStringList{"1:N 5"});
    // "Digitar Texto" while a line is in edit only warns
    o.btIncluirObsClick();
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Primeiro Grave a Observação que esta digitando..."), Botao::Ok);
        EXPECT_FALSE(o.btInsereObsClick());
    }
    o.btCancelarObsClick();
    {
        DialogosRoteiro r;
        // Answering "Nao" must return false and keep the line; the second call, answered "Sim",
        // then finds it still there to delete.
        r.mensagem(Casa::texto("Confirma exclusao do registro"), Botao::Nao);
        EXPECT_FALSE(o.btExcluirObsClick());
        r.mensagem(Casa::texto("Confirma exclusao do registro"), Botao::Sim);
        EXPECT_TRUE(o.btExcluirObsClick());
    }
    EXPECT_TRUE(gravadas(120).isEmpty());
}

TEST_P(Observacoes, Tipo4AvisaNaSextaLinha)
{
    vaiPara(121);
    for (int i = 1; i <= 4; ++i)
        linha(121, i, "L");
    ObservacoesNota o(DMMovPed());
    {
        // Nothing is scripted in this block, and the empty textos() confirms that no dialog
        // appeared for line five.
        DialogosRoteiro r; // the fifth: no warning
        o.btIncluirObsClick();
        ASSERT_TRUE(o.btGravarObsClick(QStringLiteral("QUINTA")));
        EXPECT_TRUE(r.textos().isEmpty());
    }
    DialogosRoteiro r;
    r.mensagem(Casa::texto(kAvisoTipo4), Botao::Ok);
    o.btIncluirObsClick();
    // Checked before the save, which ties the warning to "Incluir" and not to "Gravar".
    EXPECT_EQ(r.pendentes(), 0);
    ASSERT_TRUE(o.btGravarObsClick(QStringLiteral("SEXTA"))); // the inclusion goes on
    EXPECT_EQ(gravadas(121).size(), 6);
}

TEST_P(Observacoes, Instalacao134EscreveAsLinhasUmaVez)
{
    contexto().FatModNf = 134;
    GravaParametro(banco(), "1", "LinhasRemessaSimbolica", 901, false, 0,
                   "FIRMA RECEBEDORA|CIDADE - UF|CNPJ 00.000.000/0001-00 NF 0000");
    // Parameters are cached, so the value just written is seen only after the cache is released.
    LiberaCacheParametros();
    ObservacoesNota o(DMMovPed());
    vaiPara(120); // 5102: nothing
    o.TabSheet6Show();
    EXPECT_TRUE(gravadas(120).isEmpty());
    vaiPara(122);
    o.TabSheet6Show();
    // The second showing finds the lines in place and must add none: four rows are expected, not
    // eight.
    o.TabSheet6Show();
    EXPECT_EQ(gravadas(122), (QStringList{"1:REMESSA SIMBOLICA, OC.NR. 99999, ENTREGUE NA EMPRESA", "2:FIRMA RECEBEDORA",
                                          "3:CIDADE - UF", "4:CNPJ 00.000.000/0001-00 NF 0000"}));
}

KRAV_NOS_DOIS_MOTORES(Observacoes);
