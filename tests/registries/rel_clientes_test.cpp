// The client listings: the pages they print, byte for byte, from small
// fixtures, and the bounds they refuse.
#include "core/contexto.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "print/TfoTipoImpr.h"
#include "print/motor_fixture.h"
#include "registries/rel_clientes.h"
#include "services/log_sistema.h"
#include "support/ambiente_teste.h"
#include "support/linhas_teste.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QVariantMap>

using namespace krav;
using krav::teste::Casa;

namespace {

using teste::completa;
using teste::linha;
using teste::topo;
using teste::tracos;

// Expected page top, 11 rows in all: 4 from topo, the 5 column rows, the rule and one blank row.
// The row totals given to completa in the tests depend on this count, so a row added or dropped
// here shifts each of them.
QByteArray cabecalhoCompleto(int pagina)
{
    constexpr int L = 132;
    return topo(L, "RELATORIO DE CLIENTES", pagina)
           + linha(L, {{1, "CODIGO"}, {8, "NOME"}, {49, "ENDERECO"}, {90, "CIDADE"}, {111, "CEP"}, {121, "UF"},
                       {124, "DAT.CAD."}})
           + linha(L, {{8, "FANTASIA"}, {49, "ENDERECO COBRANCA"}, {90, "CIDADE COBRANCA"}, {111, "CEP COBR."},
                       {122, "UF"}, {125, "COD.CONC"}})
           + linha(L, {{8, "CGC"}, {26, "INSCRICAO EST."}, {41, "CX.POST"}, {49, "ENDERECO ENTREGA"},
                       {90, "CIDADE ENTREGA"}, {111, "CEP ENTR."}, {122, "UF"}})
           + linha(L, {{8, "ICM"}, {14, "TELE"}, {29, "FAX"}, {44, "TELEFONE-1"}, {59, "TELEFONE-2"},
                       {73, "ULT.COMPR."}, {91, "VALOR COMPR."}, {112, "COMPRA MAIOR"}})
           + linha(L, {{8, "COMIS"}, {14, "VEND.1"}, {21, "VEND.2"}, {28, "REGIAO"}, {35, "BANCO"},
                       {44, "CONTATO"}, {65, "OBSERVACOES"}})
           + tracos(L) + " \r\n";
}

/// The five rows of a client with only code, name, address and city.
QByteArray blocoSimples(int codigo, const QString& nome, const QString& endereco = {}, const QString& cidade = {})
{
    // Five rows for one client: code and name, two blank rows, the two amounts and the seller
    // code. Missing amounts print as 0,00 padded to 14 characters and a missing seller as 000000.
    // City goes in at column 89, one to the left of its heading at 90.
    constexpr int L = 132;
    return linha(L, {{1, QString::asprintf("%06d", codigo)}, {8, nome}, {49, endereco}, {89, cidade}})
           + " \r\n \r\n" + linha(L, {{82, "          0,00"}, {103, "          0,00"}})
           + linha(L, {{13, "000000"}});
}

// Prints real listings into a file and compares its bytes. Each test saves rows with cliente(),
// queues the answers to the coming dialogs in roteiro, runs the listing's button method with
// motor, then reads the result through saida() or codigos().
class RelClientes : public teste::TesteMotores, public teste::MotorTeste {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        registraTabelasClifor();
        // contexto() is state shared by the whole program, so the copy is taken before the first
        // change and put back in TearDown. Without that, the branch, user and settings below would
        // leak into later tests.
        antes_ = contexto();
        contexto().FilialAtual = 1;
        contexto().UsuarioAtual = "ANA";
        contexto().SistemaDuplicata = "0";
        // Zero keeps the CONC column out of the city listing; the test that expects the column
        // sets 132 instead.
        contexto().FatModNf = 0;
        // An empty printer list keeps the result from depending on the printers installed on the
        // machine that runs the tests.
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.DestinoImpressao = 'I';
        // The port is a file path, so the pages land on disk where saida() can read them.
        motor.PortaImpressora = caminho("saida.prn");
        motor.LinhasPorPagina = 66;
    }

    void TearDown() override
    {
        contexto() = antes_;
        TesteMotores::TearDown();
    }

    // The map is taken by value, so the two keys can be set in it without touching the caller's.
    // They replace any Filial or Cod_Clifor already passed.
    void cliente(int filial, int codigo, QVariantMap campos)
    {
        campos["Filial"] = filial;
        campos["Cod_Clifor"] = codigo;
        teste::gravaLinha("CLIFOR", campos);
    }

    /// The set-up dialog closed as it came and "Confirma Emissao" answered
    /// yes, in the order the listing asks them.
    void confirmaDepoisConfigura()
    {
        // The answers are queued in the order they will be asked: the complete listing confirms
        // first, then opens the set-up dialog. Rejecting that dialog doesn't cancel the run; it
        // prints with the settings made in SetUp.
        roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    }
    void configuraDepoisConfirma()
    {
        // The city listing asks the other way round, set-up first and then the confirmation, hence
        // a second helper.
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
        roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
    }

    // Each run replaces the file, so this gives the latest listing alone. A test that compares two
    // runs must keep the first result before starting the second.
    QByteArray saida() const { return le(caminho("saida.prn")); }

    /// The codes printed at the start of the listing's rows, in order.
    QStringList codigos(int coluna) const
    {
        QStringList r;
        // coluna counts from 1. A row counts when the six bytes from there are all digits and what
        // stands before them is blank: with coluna 5, "    000013 CAIO" gives 000013. The seller
        // code at column 13 is not picked up, and rows too short for six bytes fail the size
        // check.
        for (const QByteArray& l : saida().split('\n')) {
            const QByteArray c = l.mid(coluna - 1, 6);
            if (c.size() == 6 && std::all_of(c.begin(), c.end(), [](char x) { return x >= '0' && x <= '9'; })
                && (coluna == 1 || l.left(coluna - 1).trimmed().isEmpty()))
                r << QString::fromLatin1(c);
        }
        return r;
    }

    // Holds the scripted answers; pendentes() at 0 proves that every dialog a test expected was
    // really shown.
    teste::DialogosRoteiro roteiro;
    Contexto antes_;
};

TEST_P(RelClientes, CompletoPorCodigoNosLimitesComEnderecoCobertoPelaCidade)
{
    const QString longo = "RUA DOS ANDRADAS DE SOUZA E MELLO FILHO"; // 39 characters
    cliente(1, 5, {{"NOME", "ANTES"}});
    // Shows how fields are joined and formatted: "RUA A  " and 12 give "RUA A12", blanks trimmed
    // and no separator; 011 and 5555 give 0115555; 1234567.891 gives 1.234.567,89; seller 7 gives
    // 000007.
    cliente(1, 100, {{"NOME", "CEM"}, {"ENDERECO", "RUA A  "}, {"NUMERO", 12}, {"DATA_CAD", QDate(2023, 2, 3)},
                     {"CIDADE", "SANTOS"}, {"COD_CEPEND", "11000000"}, {"ESTADO", "SP"},
                     {"FANTASIA", "CEM LTDA"}, {"END_COB", "RUA B"}, {"NUM_COB", 7}, {"CGC", "12345678000199"},
                     {"INSC_EST", "ISENTO"}, {"FAX", "1133"}, {"DDDFone1", "011"}, {"TELEFONE1", "5555"},
                     {"VALOR_ULTC", 1234.5}, {"MAIOR_COM", 1234567.891}, {"Cod_Vend1", 7},
                     {"NOM_CONTAT", "JOSE"}, {"OBSERVACAO", "BOM"}});
    // Address and number make 43 characters from column 49, which would end at column 91. The city
    // starts at 89 and is written over the tail, so only 40 characters show: the street and the
    // first digit of 1234.
    cliente(1, 150, {{"NOME", "CENTO E CINQUENTA"}, {"ENDERECO", longo}, {"NUMERO", 1234}, {"CIDADE", "CAMPINAS"}});
    cliente(1, 180, {{"NOME", "INATIVO"}, {"ATIVO", false}});
    cliente(1, 200, {{"NOME", "DUZENTOS"}, {"ATIVO", true}});
    cliente(1, 201, {{"NOME", "DEPOIS"}});
    cliente(2, 150, {{"NOME", "OUTRA FILIAL"}});

    RelCadCliForLogica l;
    l.ordem = RelCadCliForLogica::Codigo;
    // The bounds are compared as numbers, so "100" and "000200" both work, and both ends are
    // included: 100 and 200 print, 5 and 201 don't. Client 180 drops out as inactive, while 150,
    // saved without ATIVO, still prints.
    l.codigoInicial = "100";
    l.codigoFinal = "000200";
    l.imprimeInativos = false;
    confirmaDepoisConfigura();
    EXPECT_TRUE(l.btnOKClick(motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    constexpr int L = 132;
    const QByteArray cem =
        linha(L, {{1, "000100"}, {8, "CEM"}, {49, "RUA A12"}, {89, "SANTOS"}, {111, "11000000"}, {120, "SP"},
                  {123, "03/02/2023"}})
        + linha(L, {{8, "CEM LTDA"}, {49, "RUA B7"}})
        + linha(L, {{8, "12345678000199"}, {27, "ISENTO"}})
        + linha(L, {{28, "1133"}, {43, "0115555"}, {82, "      1.234,50"}, {103, "  1.234.567,89"}})
        + linha(L, {{13, "000007"}, {43, "JOSE"}, {64, "BOM"}});
    // 11 heading rows and three blocks of 5 end on row 26; completa accounts for the rest of the
    // 66-row page.
    const QByteArray esperado = cabecalhoCompleto(1) + cem
                                + blocoSimples(150, "CENTO E CINQUENTA", longo + "1234", "CAMPINAS")
                                + blocoSimples(200, "DUZENTOS") + completa(26, 66);
    EXPECT_EQ(saida(), esperado);

    // The run is audited with the screen's caption.
    EXPECT_EQ(banco()
                  .escalar("SELECT Janela || '|' || Acao || '|' || Usuario || '|' || Log FROM "
                           + TabelaLogSistema(QDate::currentDate()))
                  .toString(),
              "FoRelCadCliFor|R|ANA|Relatorio do Cadastro - Completo");
}

// ordem is left at its default, which sorts by name. Name and code limits apply together, whatever
// the order.
TEST_P(RelClientes, CompletoPorNomeAplicaOsCodigosEOsLimitesPadraoNaoCortamAcentos)
{
    cliente(1, 1, {{"NOME", "BEATRIZ"}});
    cliente(1, 2, {{"NOME", "\u00C1LVARO"}});
    cliente(1, 3, {{"NOME", "CARLOS"}});
    cliente(1, 60, {{"NOME", "CAIO"}});
    cliente(1, 4, {{"NOME", "MARIA"}});
    cliente(2, 5, {{"NOME", "BRUNO"}});

    struct Caso {
        QString nomeIni, nomeFim, codFim;
        QStringList esperados;
    };
    // With the default limits ÁLVARO comes last, because its first letter sorts after Z in byte
    // order, yet it is not cut off. In the second case CAIO fits the names but its code 60 is over
    // 50, and MARIA falls out because it sorts after the bare "M".
    const std::vector<Caso> casos = {
        {RelCadCliForLogica::NomeInicialPadrao, RelCadCliForLogica::NomeFinalPadrao, "999999",
         {"000001", "000060", "000003", "000004", "000002"}},
        {"B", "M", "000050", {"000001", "000003"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nomeIni.toStdString());
        RelCadCliForLogica l;
        l.nomeInicial = c.nomeIni;
        l.nomeFinal = c.nomeFim;
        l.codigoFinal = c.codFim;
        confirmaDepoisConfigura();
        l.btnOKClick(motor);
        EXPECT_EQ(codigos(1), c.esperados);
    }
}

// A client's five rows are never split: the block moves whole to the next page when its last row
// would pass LinhasPorPagina. The two lengths sit on either side of that limit.
TEST_P(RelClientes, QuebraAntesDoBlocoQueNaoCabe)
{
    for (int i = 1; i <= 11; ++i)
        cliente(1, i, {{"NOME", QString("CLIENTE %1").arg(i)}});
    // Blocks end on rows 16, 21 ... 61; the 11th needs rows 62 to 66.
    for (const int linhas : {65, 66}) {
        SCOPED_TRACE(linhas);
        motor.LinhasPorPagina = linhas;
        RelCadCliForLogica l;
        l.ordem = RelCadCliForLogica::Codigo;
        confirmaDepoisConfigura();
        l.btnOKClick(motor);
        QByteArray esperado = cabecalhoCompleto(1);
        for (int i = 1; i <= 10; ++i)
            esperado += blocoSimples(i, QString("CLIENTE %1").arg(i));
        // At 66 the last block ends exactly on the page's final row, so no filler follows. At 65
        // the first page is filled from row 61, the heading is repeated as page 2, and the block
        // ends on row 16 (11 + 5).
        const QByteArray ultimo = blocoSimples(11, "CLIENTE 11");
        if (linhas == 66)
            esperado += ultimo;
        else
            esperado += completa(61, linhas) + cabecalhoCompleto(2) + ultimo + completa(16, linhas);
        EXPECT_EQ(saida(), esperado);
    }
}

TEST_P(RelClientes, CodigosQueNaoSaoNumerosInteirosSaoRecusadosAntesDeImprimir)
{
    struct Caso {
        QString ini, fim, mensagem;
    };
    // Empty text, an inner blank and a decimal comma are each refused, and the message names the
    // bound at fault. Leading zeros are fine, as "000100" shows: there only the final code is
    // reported.
    for (const Caso& c : std::vector<Caso>{
             {"", "999999", "Código inicial inválido: informe um número inteiro."},
             {"000100", "12 4", "Código final inválido: informe um número inteiro."},
             {"1,5", "999999", "Código inicial inválido: informe um número inteiro."},
         }) {
        RelCadCliForLogica completo;
        completo.codigoInicial = c.ini;
        completo.codigoFinal = c.fim;
        roteiro.mensagem(Casa::texto(c.mensagem), Botao::Ok);
        EXPECT_FALSE(completo.btnOKClick(motor));
        RelClientesPorCidadeLogica porCidade;
        porCidade.codigoInicial = c.ini;
        porCidade.codigoFinal = c.fim;
        roteiro.mensagem(Casa::texto(c.mensagem), Botao::Ok);
        EXPECT_FALSE(porCidade.Button1Click(motor));
    }
    EXPECT_EQ(roteiro.pendentes(), 0);
    // Checked after all six attempts: a refusal has to come before the output file is even
    // created.
    EXPECT_FALSE(QFile::exists(caminho("saida.prn")));
}

// Adds five clients in four cities and two states. Their codes, names and cities sort differently,
// so a wrong order shows up in the output.
class RelPorCidade : public RelClientes {
protected:
    void SetUp() override
    {
        RelClientes::SetUp();
        // The table must exist before the direct INSERT. Client 10 alone refers to concept 3,
        // whose text is longer than its column.
        banco().garanteTabela("Conceito");
        banco().executa("INSERT INTO Conceito (Cod_Conc, MSG_TELA) VALUES (3, 'PAGA EM DIA SEMPRE')");
        cliente(1, 10, {{"NOME", "ZE"}, {"CIDADE", "SANTOS"}, {"ESTADO", "SP"}, {"ENDERECO", "RUA X"},
                        {"NUMERO", 5}, {"COD_CONC", 3}, {"BAIRRO", "CENTRO"}, {"DATA_ULTC", QDate(2023, 5, 6)}});
        cliente(1, 11, {{"NOME", "ANA"}, {"CIDADE", "SANTOS"}, {"ESTADO", "SP"}});
        cliente(1, 12, {{"NOME", "BIA"}, {"CIDADE", "CURITIBA"}, {"ESTADO", "PR"}});
        cliente(1, 13, {{"NOME", "CAIO"}, {"CIDADE", "AMERICANA"}, {"ESTADO", "SP"}});
        cliente(1, 14, {{"NOME", "DORA"}, {"CIDADE", "\u00C1GUAS"}, {"ESTADO", "SP"}});
    }

    // conc adds the CONC heading at column 109 and changes nothing else. The heading takes 7 rows,
    // with no blank row after the rule, unlike the complete listing.
    static QByteArray cabecalho(int pagina, bool conc)
    {
        constexpr int L = 136;
        QByteArray h = topo(L, "RELATORIO DE CLIENTES POR CIDADE: ", pagina)
                       + linha(L, {{5, "CODIGO"}, {12, "NOME"}, {53, "TELEFONE"}, {74, "CONTATO"}, {91, "ENDERECO"}});
        h += conc ? linha(L, {{53, "BAIRRO"}, {74, "CGC"}, {91, "INS.ESTADUAL"}, {109, "CONC"}, {126, "ULT.COMPRA"}})
                  : linha(L, {{53, "BAIRRO"}, {74, "CGC"}, {91, "INS.ESTADUAL"}, {126, "ULT.COMPRA"}});
        return h + tracos(L);
    }
    static QByteArray simples(int codigo, const QString& nome)
    {
        // The comma between street and number is printed even when both are missing, hence the
        // lone ", " at column 91. The second row is blank but still takes its place.
        return linha(136, {{5, QString::asprintf("%06d", codigo)}, {12, nome}, {91, ", "}}) + " \r\n";
    }
    static QByteArray cidade(const QString& c) { return linha(136, {{3, "CIDADE: " + c}}); }
};

TEST_P(RelPorCidade, EstadosECidadesAgrupadosComConceitoNasInstalacoesQueOMostram)
{
    contexto().FatModNf = 132;
    RelClientesPorCidadeLogica l;
    l.separaPorEstado = true;
    l.cidades.carrega(banco());
    configuraDepoisConfirma();
    EXPECT_TRUE(l.Button1Click(motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    constexpr int L = 136;
    // The concept text is cut to 15 characters, "PAGA EM DIA SEM", which keeps it clear of the
    // date at column 126. Here street and number are joined with ", ", unlike in the complete
    // listing.
    const QByteArray ze =
        linha(L, {{5, "000010"}, {12, "ZE"}, {91, "RUA X, 5"}})
        + linha(L, {{53, "CENTRO"}, {109, "PAGA EM DIA SEM"}, {126, "06/05/2023"}});
    // Accented names sort after the plain ones in byte order; the default
    // final bounds leave them in.
    const QByteArray esperado = cabecalho(1, true) + linha(L, {{1, "ESTADO: PR"}}) + cidade("CURITIBA / PR")
                                + simples(12, "BIA") + " \r\n" + linha(L, {{1, "ESTADO: SP"}})
                                + cidade("AMERICANA / SP") + simples(13, "CAIO") + " \r\n" + cidade("SANTOS / SP")
                                + simples(11, "ANA") + ze + " \r\n" + cidade("\u00C1GUAS / SP")
                                + simples(14, "DORA") + completa(26, 66);
    EXPECT_EQ(saida(), esperado);
}

// The city list only narrows the listing when something is in it, and choosing every city must
// print the same bytes as choosing none.
TEST_P(RelPorCidade, CidadesEscolhidasLimitamETodasEscolhidasValemNenhuma)
{
    RelClientesPorCidadeLogica l;
    l.cidades.carrega(banco());
    EXPECT_EQ(l.cidades.disponiveis, (QStringList{"AMERICANA", "CURITIBA", "SANTOS", "\u00C1GUAS"}));

    configuraDepoisConfirma();
    l.Button1Click(motor);
    // Kept in a variable because the next run overwrites the file.
    const QByteArray nenhuma = saida();
    EXPECT_EQ(codigos(5), (QStringList{"000013", "000012", "000011", "000010", "000014"}));

    l.cidades.adicionaTodas();
    configuraDepoisConfirma();
    l.Button1Click(motor);
    EXPECT_EQ(saida(), nenhuma);

    l.cidades.limpa();
    // The search ignores case and puts the cursor on SANTOS. Each adiciona() takes the city under
    // the cursor and steps forward, so the second call takes ÁGUAS. atual counts from 0, so 2 is
    // SANTOS again.
    l.cidades.localiza("san");
    l.cidades.adiciona();
    l.cidades.adiciona(); // the cursor moved on: the next city
    l.cidades.atual = 2;
    l.cidades.adiciona(); // already chosen: not twice
    EXPECT_EQ(l.cidades.escolhidas, (QStringList{"SANTOS", "\u00C1GUAS"}));
    // State, first city and chosen cities must all match. ÁGUAS passes a lower bound of "B"
    // because its accented initial sorts after the plain letters.
    l.estado = "SP";
    l.cidadeInicial = "B";
    configuraDepoisConfirma();
    l.Button1Click(motor);
    EXPECT_EQ(codigos(5), (QStringList{"000011", "000010", "000014"}));
    EXPECT_FALSE(saida().contains("CONC"));
}

// GoogleTest ties TEST_P tests to the fixture named in them, so RelPorCidade needs its own line
// although it derives from RelClientes.
KRAV_NOS_DOIS_MOTORES(RelClientes);
KRAV_NOS_DOIS_MOTORES(RelPorCidade);

} // namespace

namespace {

// Adds nothing to the fixture; the separate name gives the window tests a suite of their own.
class TelasRelClientes : public RelClientes {};

TEST_P(TelasRelClientes, OrdemHabilitaNomesCodigoRecusadoMantemATelaEFiltroDeCidadesAlargaAJanela)
{
    cliente(1, 1, {{"NOME", "ANA"}, {"CIDADE", "SANTOS"}});
    {
        // Created with new because this window deletes itself when closed. The QPointer turns null
        // at that moment, which lets the test see the deletion.
        auto* tela = new TFoRelCadCliFor;
        QPointer<TFoRelCadCliFor> viva(tela);
        tela->show();
        EXPECT_EQ(tela->windowTitle(), "Relatorio do Cadastro - Completo");
        EXPECT_TRUE(tela->EdNomeIni->isEnabled());
        tela->ComboBox1->setCurrentIndex(RelCadCliForLogica::Codigo);
        EXPECT_FALSE(tela->EdNomeIni->isEnabled());
        EXPECT_FALSE(tela->EdNomeFim->isEnabled());
        tela->EdCodFim->setText("12a");
        roteiro.mensagem(Casa::texto("Código final inválido: informe um número inteiro."), Botao::Ok);
        tela->btnOK->click();
        // A refused code must leave the window open so the clerk can correct it.
        EXPECT_TRUE(viva && viva->isVisible());
        tela->btnCancelar->click();
        // No event loop runs here, so the pending deletion has to be delivered by hand before the
        // pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(viva);
    }
    {
        TfoRelClientesPorCidade tela;
        // This window lives on the stack, so Qt must not delete it on close.
        tela.setAttribute(Qt::WA_DeleteOnClose, false);
        tela.show();
        EXPECT_EQ(tela.DBGrid1->count(), 1);
        EXPECT_EQ(tela.width(), 355);
        // Opening the filter moves the window to x 40 to make room for the wider form; closing it
        // must bring back both the old width and this position.
        const int x = tela.x();
        tela.Btn_FiltroCidades->click();
        EXPECT_EQ(tela.width(), 845);
        EXPECT_EQ(tela.x(), 40);
        EXPECT_EQ(tela.Btn_FiltroCidades->text(), "<<");
        EXPECT_EQ(tela.Btn_FiltroCidades->toolTip(), "Oculta filtro por cidades");
        tela.Btn_FiltroCidades->click();
        EXPECT_EQ(tela.width(), 355);
        EXPECT_EQ(tela.x(), x);
        EXPECT_EQ(tela.Btn_FiltroCidades->text(), ">>");
    }
    EXPECT_EQ(roteiro.pendentes(), 0);
}

KRAV_NOS_DOIS_MOTORES(TelasRelClientes);

} // namespace
