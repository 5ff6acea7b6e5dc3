// The controlled-medicines file: the work table gathered from the period's
// purchases, sales and losses, the message byte for byte (escaped values,
// CR LF between lines and none after the last), validated against its
// schema and read back; the period's limits; an empty period.

#include "invoicing/fatura_fixture.h"

#include "nfe/sngpc.h"
#include "nfe/tabelas_nfe.h"
#include "products/tabelas_produtos.h"
#include "support/dialogos_roteiro.h"

#include <QDir>
#include <QFile>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaLinha;

namespace {

// Every row here feeds a fixed expectation: the first test compares the whole message with
// kMensagem, so a changed quantity, date, lot or name in the setup needs the same change there.
// The history code of a note (10, 51 or 60) decides whether it counts as purchase, sale or loss,
// through the options filled in at the end of SetUp.
class Sngpc : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasNfe();
        registraTabelasProdutos();
        // The branch's number is stored with punctuation and supplier 30's as bare digits;
        // kMensagem shows both exactly as stored, so the message must not reformat either.
        banco().executa(QStringLiteral("UPDATE Filial SET CGC = '12.345.678/0001-95' WHERE Filial = 1"));
        cliente(30, {{"NOME", "Distribuidora"}, {"CGC", "11222333000144"}});
        // Product 10 is controlled and registered, 11 is controlled without a registration, and 12
        // is not controlled although it has a number. Together they show that a registration
        // number alone does not bring a line into the message.
        for (const auto& [codigo, registro, controlado] :
             {std::tuple{10, "1234567890123", true}, std::tuple{11, "", true}, std::tuple{12, "9999999999999", false}})
            gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", "Remedio"}, {"RegistroMS", registro},
                                    {"CodigoDCB", "01234"}, {"ProdutoControlado", controlado}});
        // Quantities 2.5 and 3.5 are both ties and come out as 2 and 4 in the message: a tie goes
        // to the even number. Rounding half up would give 3 and 4, so the first line is the one
        // that tells the two apart.
        documento(301, 30, QDate(2026, 3, 2), 10, {{1, 10, "L1", 2.5}, {2, 11, "LX", 1.0}, {3, 10, "L2", 3.5}, {4, 12, "LZ", 1.0}});
        documento(302, 30, QDate(2026, 3, 3), 10, {{1, 10, "L3", 1.0}});
        documento(303, 30, QDate(2026, 3, 20), 10, {{1, 10, "L9", 1.0}});  // after the period
        documento(401, 5, QDate(2026, 3, 4), 51, {{1, 10, "", 1.0}});
        documento(402, 5, QDate(2026, 3, 5), 51, {{1, 10, "", 2.0}});
        documento(501, 5, QDate(2026, 3, 6), 60, {{1, 10, "", 1.0}});
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 30}, {"ONum_Nota", 301}, {"OTipo_Nota", 1}, {"OData_Ent", QDate(2026, 3, 2)},
                             {"ONum_Item", 1}, {"DCodClifor", 5}, {"DNum_Nota", 401}, {"DTipo_Nota", 1},
                             {"DData_Ent", QDate(2026, 3, 4)}, {"DNum_Item", 1}});
        // Prescription and buyer of sale 401, under the same key as its Notai line. Sale 402 has
        // no row here, and its block must still carry the same elements, only empty. The names
        // hold an ampersand, angle brackets, quotes and an accented letter, so escaping and the
        // Latin-1 encoding are tested together.
        gravaLinha("notai2", {{"Filial", 1}, {"Num_Nota", 401}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", QDate(2026, 3, 4)},
                              {"Num_Item", 1}, {"TipoReceita", "2"}, {"NumeroReceita", "A123"}, {"DataReceita", QDate(2026, 3, 1)},
                              {"NomeMedico", "Dr. João & <Filhos>"}, {"NumRegistroProf", 1234}, {"Conselho", "CRM"},
                              {"UFConselho", "SP"}, {"UsoMedicamento", "1"}, {"NomeComprador", "Maria \"Souza\" & Cia"},
                              {"TipoDocumento", "1"}, {"NumeroDocumento", "123"}, {"OrgaoExpedidor", "SSP"}, {"UFExpedidor", "SP"}});
        // From the 1st to the 8th is a difference of 7 days, the longest period
        // VerificaPeriodoSngpc accepts. Note 303, of the 20th, falls outside it.
        o_.inicio = QDate(2026, 3, 1);
        o_.fim = QDate(2026, 3, 8);
        o_.cpfResponsavel = QStringLiteral("123.456.789-09");
        o_.compra = 10;
        o_.venda = 51;
        o_.perda = 60;
    }
    struct Item {
        int numero, produto;
        const char* lote;
        double quantidade;
    };
    // Header and lines repeat the same five fields, from Filial to DT_ENTRADA, which together
    // identify the note. Tipo_Nota is fixed at 1, and the BENEF and notai2 rows above rely on that
    // value.
    static void documento(int numero, int cliente, const QDate& dia, int historico, std::initializer_list<Item> itens)
    {
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", cliente}, {"DT_ENTRADA", dia},
                             {"Est_Hist", historico}, {"SISTEMA", "F"}});
        for (const Item& i : itens)
            gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", cliente}, {"DT_ENTRADA", dia},
                                 {"Num_Item", i.numero}, {"Cod_Reduz", i.produto}, {"Lote", i.lote}, {"QUANTIDADE", i.quantidade}});
    }
    // googletest builds a new fixture for each test, so the test that moves the period to April
    // leaves the other one with March.
    OpcoesSngpc o_;
};

// Purchases are grouped by note: 301 has one block with two medicines, each followed by its own
// receipt date. Sales get a block per sale. Lot LX and the loss of note 501 do not appear,
// although the collection handles both. The literal ends right at the closing tag, which is what
// makes the comparison reject a final line break.
const char* const kMensagem = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<mensagemSNGPC xmlns="urn:sngpc-schema">
<cabecalho>
<cnpjEmissor>12.345.678/0001-95</cnpjEmissor>
<cpfTransmissor>123.456.789-09</cpfTransmissor>
<dataInicio>2026-03-01</dataInicio>
<dataFim>2026-03-08</dataFim>
</cabecalho>
<corpo>
<medicamentos>
<entradaMedicamentos>
<notaFiscalEntradaMedicamento>
<numeroNotaFiscal>301</numeroNotaFiscal>
<tipoOperacaoNotaFiscal>1</tipoOperacaoNotaFiscal>
<dataNotaFiscal>2026-03-02</dataNotaFiscal>
<cnpjOrigem>11222333000144</cnpjOrigem>
<cnpjDestino>12.345.678/0001-95</cnpjDestino>
</notaFiscalEntradaMedicamento>
<medicamentoEntrada>
<registroMSMedicamento>1234567890123</registroMSMedicamento>
<numeroLoteMedicamento>L1</numeroLoteMedicamento>
<quantidadeMedicamento>2</quantidadeMedicamento>
</medicamentoEntrada>
<dataRecebimentoMedicamento>2026-03-02</dataRecebimentoMedicamento>
<medicamentoEntrada>
<registroMSMedicamento>1234567890123</registroMSMedicamento>
<numeroLoteMedicamento>L2</numeroLoteMedicamento>
<quantidadeMedicamento>4</quantidadeMedicamento>
</medicamentoEntrada>
<dataRecebimentoMedicamento>2026-03-02</dataRecebimentoMedicamento>
</entradaMedicamentos>
<entradaMedicamentos>
<notaFiscalEntradaMedicamento>
<numeroNotaFiscal>302</numeroNotaFiscal>
<tipoOperacaoNotaFiscal>1</tipoOperacaoNotaFiscal>
<dataNotaFiscal>2026-03-03</dataNotaFiscal>
<cnpjOrigem>11222333000144</cnpjOrigem>
<cnpjDestino>12.345.678/0001-95</cnpjDestino>
</notaFiscalEntradaMedicamento>
<medicamentoEntrada>
<registroMSMedicamento>1234567890123</registroMSMedicamento>
<numeroLoteMedicamento>L3</numeroLoteMedicamento>
<quantidadeMedicamento>1</quantidadeMedicamento>
</medicamentoEntrada>
<dataRecebimentoMedicamento>2026-03-03</dataRecebimentoMedicamento>
</entradaMedicamentos>
<saidaMedicamentoVendaAoConsumidor>
<tipoReceituarioMedicamento>2</tipoReceituarioMedicamento>
<numeroNotificacaoMedicamento>A123</numeroNotificacaoMedicamento>
<dataPrescricaoMedicamento>2026-03-01</dataPrescricaoMedicamento>
<prescritorMedicamento>
<nomePrescritor>Dr. João &amp; &lt;Filhos&gt;</nomePrescritor>
<numeroRegistroProfissional>1234</numeroRegistroProfissional>
<conselhoProfissional>CRM</conselhoProfissional>
<UFConselho>SP</UFConselho>
</prescritorMedicamento>
<usoMedicamento>1</usoMedicamento>
<compradorMedicamento>
<nomeComprador>Maria &quot;Souza&quot; &amp; Cia</nomeComprador>
<tipoDocumento>1</tipoDocumento>
<numeroDocumento>123</numeroDocumento>
<orgaoExpedidor>SSP</orgaoExpedidor>
<UFEmissaoDocumento>SP</UFEmissaoDocumento>
</compradorMedicamento>
<medicamentoVenda>
<registroMSMedicamento>1234567890123</registroMSMedicamento>
<numeroLoteMedicamento>L1</numeroLoteMedicamento>
<quantidadeMedicamento>1</quantidadeMedicamento>
</medicamentoVenda>
<dataVendaMedicamento>2026-03-04</dataVendaMedicamento>
</saidaMedicamentoVendaAoConsumidor>
<saidaMedicamentoVendaAoConsumidor>
<tipoReceituarioMedicamento></tipoReceituarioMedicamento>
<numeroNotificacaoMedicamento></numeroNotificacaoMedicamento>
<dataPrescricaoMedicamento></dataPrescricaoMedicamento>
<prescritorMedicamento>
<nomePrescritor></nomePrescritor>
<numeroRegistroProfissional></numeroRegistroProfissional>
<conselhoProfissional></conselhoProfissional>
<UFConselho></UFConselho>
</prescritorMedicamento>
<usoMedicamento></usoMedicamento>
<compradorMedicamento>
<nomeComprador></nomeComprador>
<tipoDocumento></tipoDocumento>
<numeroDocumento></numeroDocumento>
<orgaoExpedidor></orgaoExpedidor>
<UFEmissaoDocumento></UFEmissaoDocumento>
</compradorMedicamento>
<medicamentoVenda>
<registroMSMedicamento>1234567890123</registroMSMedicamento>
<numeroLoteMedicamento>nao cadastrado</numeroLoteMedicamento>
<quantidadeMedicamento>2</quantidadeMedicamento>
</medicamentoVenda>
<dataVendaMedicamento>2026-03-05</dataVendaMedicamento>
</saidaMedicamentoVendaAoConsumidor>
</medicamentos>
<insumos>
</insumos>
</corpo>
</mensagemSNGPC>)";

// The literal is UTF-8 with bare line feeds, while the file is Latin-1 with CR LF. The line ends
// are changed while the text is still a QString, and toLatin1 then turns "ã" into the single byte
// the XML declaration promises.
QByteArray mensagem(const char* texto) { return QString::fromUtf8(texto).replace(u'\n', QStringLiteral("\r\n")).toLatin1(); }

/// The text of the first element of that name, read back by the parser.
QString leValor(const QByteArray& xml, const char* elemento)
{
    // No encoding is passed, so the parser follows the declaration inside the document; a
    // declaration that disagreed with the bytes would show up as a wrong name in the callers.
    // NONET keeps the parser off the network.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        return QStringLiteral("(não lido)");
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    // In XPath 1.0 a name without a prefix matches only elements in no namespace. The message uses
    // a default namespace, so without this prefix the search would find nothing.
    xmlXPathRegisterNs(ctx, BAD_CAST "s", BAD_CAST "urn:sngpc-schema");
    // string() over several matches takes the first in document order, and gives an empty text
    // when there is none. For nomePrescritor that is sale 401's name, not the empty element of
    // 402.
    const QByteArray expr = QByteArray("string(//s:") + elemento + ")";
    xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST expr.constData(), ctx);
    // libxml2 returns UTF-8 whatever the document's encoding was. The text is copied into a
    // QString here because the result object that owns it is freed next.
    const QString valor = r && r->stringval ? QString::fromUtf8(reinterpret_cast<const char*>(r->stringval)) : QString();
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    return valor;
}

TEST_P(Sngpc, CompraEVendaEscapadasValidadasELidasDeVolta)
{
    // Two purchase lines of 301 (one without registration, one not
    // controlled left out), one of 302, two sales and one loss.
    EXPECT_EQ(ColetaSngpc(banco(), o_), 6);
    // The line of product 11 is kept in the work table as a type '4' row, identified by its DCB
    // code. It is not one of the 6 counted above: 2 + 1 purchases, 2 sales and 1 loss already make
    // 6.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT COUNT(*) FROM tmp077 WHERE TipoRegistro = '4' AND CodigoDCB = '01234' "
                                             "AND COALESCE(RegistroMS, '') = ''")).toInt(),
              1);
    QString erro;
    const QByteArray xml = MontaXmlSngpc(banco(), o_, &erro);
    EXPECT_EQ(erro, QString());
    EXPECT_EQ(xml, mensagem(kMensagem));
    EXPECT_EQ(leValor(xml, "nomePrescritor"), QString::fromUtf8("Dr. João & <Filhos>"));
    EXPECT_EQ(leValor(xml, "nomeComprador"), QString::fromUtf8("Maria \"Souza\" & Cia"));

    // Written through the file frame, asked over when it exists.
    const QString caminho = amb().pasta() + QStringLiteral("/20260310.xml");
    // No box is scripted for this first write, since the file does not exist yet. The second write
    // below finds it, asks, and returns false when the answer is Cancel.
    ASSERT_TRUE(GravaArquivoSngpc(banco(), o_, caminho));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), xml);
    f.close();
    DialogosRoteiro r;
    r.mensagem(Casa::contem("20260310.xml Ja existe. Regravar ?"), Botao::Cancelar);
    EXPECT_FALSE(GravaArquivoSngpc(banco(), o_, caminho));
}

TEST_P(Sngpc, PeriodoVazioELimitesDoPeriodo)
{
    // A period of a single day with no notes. The expected tail has insumos directly after corpo:
    // with nothing collected the medicamentos element is left out, not written empty.
    o_.inicio = o_.fim = QDate(2026, 4, 1);
    EXPECT_EQ(ColetaSngpc(banco(), o_), 0);
    QString erro;
    const QByteArray xml = MontaXmlSngpc(banco(), o_, &erro);
    EXPECT_EQ(erro, QString());
    EXPECT_TRUE(xml.endsWith("<corpo>\r\n<insumos>\r\n</insumos>\r\n</corpo>\r\n</mensagemSNGPC>")) << xml.toStdString();

    // A document that does not match the schema is refused.
    EXPECT_FALSE(ValidaXml(QByteArray(xml).replace("<insumos>\r\n</insumos>", "<insumos>x</insumos>"), EsquemaSngpc()).isEmpty());
    // Replaces both dates of the header, as start and end are the same day. The replacement works
    // on a copy because QByteArray::replace changes its object.
    EXPECT_FALSE(ValidaXml(QByteArray(xml).replace("2026-04-01", "01/04/2026"), EsquemaSngpc()).isEmpty());

    struct Periodo {
        QDate inicio, fim;
        const char* erro;
    };
    // The limit is on the difference between the dates, not on the days covered: 1 to 8 March
    // differs by 7 and passes, 1 to 9 by 8 and is refused. Equal dates are valid; an end before
    // the start has its own message.
    for (const Periodo& p : {Periodo{QDate(2026, 3, 1), QDate(2026, 3, 8), ""}, Periodo{QDate(2026, 3, 1), QDate(2026, 3, 1), ""},
                             Periodo{QDate(2026, 3, 1), QDate(2026, 3, 9), "O periodo não pode ser superior a 7 (sete) dias"},
                             Periodo{QDate(2026, 3, 2), QDate(2026, 3, 1), "Data final deve ser maior ou igual a inicial"}})
        EXPECT_EQ(VerificaPeriodoSngpc(p.inicio, p.fim), QString::fromUtf8(p.erro));
}

// TEST_P bodies do not run until their suite is instantiated, so a new parameterised fixture needs
// this line too.
KRAV_NOS_DOIS_MOTORES(Sngpc);

} // namespace
