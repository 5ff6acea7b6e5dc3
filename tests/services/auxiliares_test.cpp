/*
 * Exercises text, date and INI helpers directly, and then helpers that work on database tables.
 * The first group are plain tests that need no fixture. The Auxiliares cases are parameterised and
 * run after a SetUp that calls banco(). They put table layouts into the global catalogue, open the
 * tables by name, fill them and check what the helper answers. Checks that expect a table to be
 * absent come before its definition, so the order of steps inside those cases matters.
 */
#include "core/contexto.h"
#include "data/dataset.h"
#include "data/sessao.h"
#include "services/auxiliares.h"
#include "services/tabelas_trabalho.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"

#include <QDir>
#include <QFile>

using namespace krav;
using krav::teste::Casa;
using krav::teste::TesteMotores;

namespace {

// ---------------------------------------------------------------- texts

TEST(SeparaTexto, PedacosVaziosEUltimoPedacoPorEscolha)
{
    // An empty piece in the middle is kept whatever the flag says; the flag decides only about an
    // empty last piece. So "um;" gives one piece with false and two with true. Empty text gives an
    // empty list, not a list with one empty string, and an empty separator returns the whole text
    // as one piece.
    struct Caso {
        QString texto, separador;
        bool ultimoVazio;
        QStringList esperado;
    } casos[] = {
        {"um;;dois", ";", false, {"um", "", "dois"}},
        {"um;", ";", false, {"um"}},
        {"um;", ";", true, {"um", ""}},
        {"", ";", false, {}},
        {"a<>b<>", "<>", true, {"a", "b", ""}},
        {"sem separador", "", false, {"sem separador"}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(SeparaTexto(c.texto, c.separador, c.ultimoVazio), c.esperado) << c.texto.toStdString();
}

TEST(TextosDeData, MesDiasEFormatoSql)
{
    // The month name needs day, month and year as two, two and four digits with slashes. ISO
    // order, month 13 and single digits give an empty string.
    EXPECT_EQ(NomeMesData("15/03/2024"), "Março");
    EXPECT_EQ(NomeMesData("01/12/2024"), "Dezembro");
    EXPECT_EQ(NomeMesData("2024-03-15"), "");
    EXPECT_EQ(NomeMesData("15/13/2024"), "");
    EXPECT_EQ(NomeMesData("1/3/2024"), "");

    // The second argument is the starting date. From 1 February to 1 March 2024 is 29 days,
    // because 2024 is a leap year. The result is text: when the first date is the earlier one, the
    // same return value carries a message, so a caller cannot assume it converts to a number.
    EXPECT_EQ(DiasEntreDatas(QDate(2024, 3, 1), QDate(2024, 3, 1)), "0");
    EXPECT_EQ(DiasEntreDatas(QDate(2024, 3, 1), QDate(2024, 2, 1)), "29");
    EXPECT_EQ(DiasEntreDatas(QDate(2024, 2, 1), QDate(2024, 3, 1)),
              "A data data atual não pode ser menor que a data inicial");

    // The order stays day, month, year; just the separator changes from slash to dot.
    EXPECT_EQ(FormataDataSql("01/02/2024"), "01.02.2024");
    EXPECT_EQ(FiltraDigitos("12.345.678/0001-95"), "12345678000195");
    EXPECT_EQ(ExtraiNumeros("(51) 3333-4444"), "5133334444");
}

TEST(LeStringIni, SecaoEChaveSemCaixaArquivoAchadoSemCaixa)
{
    QTemporaryDir dir;
    // The name differs in case from the one read below, so on a case-sensitive file system the
    // reader has to search the directory instead of opening the path as given.
    QFile f(dir.filePath("Login.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written by an older station: Windows code page and CR LF.
    f.write("; comentario\r\n[Geral]\r\nUsuario = JOSE \r\nPasta=\"C:\\Dados\"\r\n"
            "[Outra]\r\nUsuario=MARIA\r\nCidade=S\xE3o Paulo\r\n");
    // Closing flushes the buffered bytes, so the helper, which opens the file by its path, finds
    // the full text.
    f.close();
    const QString arq = dir.filePath("login.ini");
    // The line holds "Usuario = JOSE " with blanks around the equals sign and at the end; they are
    // not part of the value. The quotes around Pasta are dropped as well, while its backslash
    // stays as written.
    EXPECT_EQ(LeStringIni(arq, "geral", "USUARIO"), "JOSE");
    EXPECT_EQ(LeStringIni(arq, "Geral", "Pasta"), "C:\\Dados");
    EXPECT_EQ(LeStringIni(arq, "Outra", "Usuario"), "MARIA");
    // A lone byte E3 followed by "o" is not valid UTF-8, so this passes only if the text is
    // decoded with the Windows code page.
    EXPECT_EQ(LeStringIni(arq, "Outra", "Cidade"), QString::fromUtf8("São Paulo"));
    // Cidade exists in [Outra] alone: the search must stop at the end of the requested section. A
    // missing section and a missing file also answer with an empty string instead of an error.
    EXPECT_EQ(LeStringIni(arq, "Geral", "Cidade"), "");
    EXPECT_EQ(LeStringIni(arq, "Falta", "Usuario"), "");
    EXPECT_EQ(LeStringIni(dir.filePath("nao_existe.ini"), "Geral", "Usuario"), "");
}

// ----------------------------------------------------------------- data

class Auxiliares : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
    }
};

// Builds a layout from a compact list of name:type pairs. The key is fixed to Codigo, so the list
// passed in must contain that field.
DefTabela trabalho(const QString& campos)
{
    DefTabela t;
    t.nome = "TmpTeste";
    t.campos = camposCompactos(campos);
    t.chave = {"Codigo"};
    return t;
}

// Adds one row with just Codigo filled. The table must be open, and a repeated code would collide
// with the key.
void grava(Table& t, int codigo)
{
    t.Append();
    t["Codigo"].SetAsInteger(codigo);
    t.Post();
}

TEST_P(Auxiliares, TabelasDeTrabalhoSaoDeCadaEstacaoERecriadasVazias)
{
    Table aqui;
    CriaTabelaTemporaria(trabalho("Codigo:I;Nome:S20"), aqui);
    EXPECT_TRUE(QDir(contexto().DiretorioTmpDb).exists());
    aqui.Open();
    grava(aqui, 1);
    grava(aqui, 2);

    // Another station (its own connection) has its own table of that name.
    auto outra = amb().outraConexao();
    // Only the name is passed for this table, yet Codigo can be written to it below, so the layout
    // given in the first call is found again by name.
    Table ali(QString(), outra.get());
    CriaTabelaTemporaria(QStringLiteral("TmpTeste"), ali);
    ali.Open();
    EXPECT_EQ(ali.RecordCount(), 0);
    grava(ali, 9);
    EXPECT_EQ(aqui.RecordCount(), 2);
    // The count is checked before and after re-reading, so a row written by the other station
    // would show up even if the first count came from rows already held.
    aqui.Refresh();
    EXPECT_EQ(aqui.RecordCount(), 2);

    // Made again, with another layout: empty and with the new fields.
    CriaTabelaTemporaria(trabalho("Codigo:I;Valor:F"), aqui);
    aqui.Open();
    EXPECT_EQ(aqui.RecordCount(), 0);
    EXPECT_NE(aqui.FindField("Valor"), nullptr);
    EXPECT_EQ(aqui.FindField("Nome"), nullptr);
    // Remaking the table on one connection leaves the row of the other station alone.
    EXPECT_EQ(ali.RecordCount(), 1);
    ali.Close();
    aqui.Close();

    // A company table of that name is never dropped nor emptied.
    Catalogo::global().define(trabalho("Codigo:I"));
    // This connection has made no work table of that name, so opening it by name reaches the
    // company table defined just above.
    auto terceira = amb().outraConexao();
    Table real("TmpTeste", terceira.get());
    real.Open();
    grava(real, 5);
    Table t(QString(), terceira.get());
    EXPECT_THROW(CriaTabelaTemporaria(QStringLiteral("TmpTeste"), t), ErroBanco);
    // The refusal holds on the default connection too, although a work table of this name was made
    // there earlier.
    Table u;
    EXPECT_THROW(CriaTabelaTemporaria(QStringLiteral("TmpTeste"), u), ErroBanco);
    real.Refresh();
    EXPECT_EQ(real.RecordCount(), 1);
}

TEST_P(Auxiliares, HistoricoDeEstoqueUsadoEmNotasNaoPodeSerExcluido)
{
    EXPECT_TRUE(PodeExcluirHistoricoEstoque(5)); // no invoice table yet
    // The catalogue is global and this case runs more than once, so the layout may be there
    // already.
    if (!Catalogo::global().procura("Notas"))
        Catalogo::global().define(Tabela("Notas").smallint("Filial").integer("Num_Nota").smallint("Tipo_Nota")
                                      .integer("Cod_Clifor").date("DT_ENTRADA").smallint("Est_Hist")
                                      .chave("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA"));
    Table n("Notas");
    n.Open();
    // Invoice 1 uses history 7 while invoices 2 and 3 use history 5, which gives the 2 occurrences
    // named in the message below. Code 8 is on no invoice, so it can be deleted and no message is
    // scripted for it.
    for (int i = 1; i <= 3; ++i) {
        n.Append();
        n["Filial"].SetAsInteger(1);
        n["Num_Nota"].SetAsInteger(i);
        n["Tipo_Nota"].SetAsInteger(1);
        n["Cod_Clifor"].SetAsInteger(10);
        n["DT_ENTRADA"].SetAsDate(QDate(2024, 1, i));
        n["Est_Hist"].SetAsInteger(i == 1 ? 7 : 5);
        n.Post();
    }
    teste::DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Uma ou mais ocorrências impedem que o HISTORICO DE ESTOQUE seja excluido : \r\r"
                                 "Encontrada(s) 2 ocorrencia(s) do HISTORICO DE ESTOQUE selecionado para tabela de "
                                 "NOTAS FISCAIS..."),
                     Botao::Ok);
    EXPECT_FALSE(PodeExcluirHistoricoEstoque(5));
    EXPECT_TRUE(PodeExcluirHistoricoEstoque(8));
}

TEST_P(Auxiliares, CodigoIbgeDoMunicipioPeloEstado)
{
    EXPECT_EQ(CodigoMunicipioIbge("PORTO ALEGRE", "RS"), ""); // tables not there yet
    if (!Catalogo::global().procura("UF"))
        Catalogo::global().define(Tabela("UF").str("SgUF", 2).str("coUF", 2).chave("SgUF"));
    if (!Catalogo::global().procura("MUNIC"))
        Catalogo::global().define(Tabela("MUNIC").str("CoMunicipio", 7).str("NoMunicipio", 40).chave("CoMunicipio"));
    Table uf("UF");
    uf.Open();
    for (auto [sg, co] : {std::pair{"RS", "43"}, std::pair{"SC", "42"}}) {
        uf.Append();
        uf["SgUF"].SetAsString(sg);
        uf["coUF"].SetAsString(co);
        uf.Post();
    }
    Table m("MUNIC");
    m.Open();
    // Two towns share the name SÃO JOSÉ. They are told apart by the first two digits of the code,
    // which equal coUF: 42 for SC and 43 for RS.
    for (auto [co, nome] : {std::pair{"4314902", "PORTO ALEGRE"}, std::pair{"4205407", "FLORIANOPOLIS"},
                            std::pair{"4216909", "SÃO JOSÉ"}, std::pair{"4300000", "SÃO JOSÉ"}}) {
        m.Append();
        m["CoMunicipio"].SetAsString(co);
        m["NoMunicipio"].SetAsString(QString::fromUtf8(nome));
        m.Post();
    }
    // Town and state match without regard to case, accented letters included. The answer is empty
    // when the town lies in another state (Porto Alegre with SC), when the state is not listed
    // (XX), and when just the beginning of a name is given (Porto).
    struct Caso {
        const char *cidade, *uf, *codigo;
    } casos[] = {
        {"Porto Alegre", "rs", "4314902"},
        {"São José", "SC", "4216909"},
        {"São José", "RS", "4300000"},
        {"Porto Alegre", "SC", ""},
        {"Porto Alegre", "XX", ""},
        {"Porto", "RS", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CodigoMunicipioIbge(QString::fromUtf8(c.cidade), c.uf), c.codigo) << c.cidade << "/" << c.uf;
}

KRAV_NOS_DOIS_MOTORES(Auxiliares);

} // namespace
