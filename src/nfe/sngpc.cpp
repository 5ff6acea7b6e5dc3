/*
 * Gathers the controlled-product movements of a period into the work table tmp077, then turns its
 * purchase and sale rows into an XML message that is checked against an embedded schema before a
 * file is written. The collection has to run first, because the XML builder reads tmp077 and does
 * not fill it. Both steps take the branch from the context and the dates from the options, so
 * these must stay the same between them. An empty error text is what lets the file be written.
 */
#include "nfe/sngpc.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/moeda.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "nfe/arquivo_exportacao.h"
#include "nfe/tabelas_nfe.h"
#include "products/tabelas_produtos.h"
#include "services/tabelas_trabalho.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlwriter.h>

#include <memory>

namespace krav {

namespace {

// The INSERT and SELECT texts below spell this name out, so a rename has to reach them as well.
const QString kTrabalho = QStringLiteral("tmp077");

// An invalid date becomes empty text, which the schema accepts for the prescription date but
// refuses for elements of type data.
QString iso(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

void garanteTabelas(Banco& b)
{
    // The registrations come before the loop, which asks for the tables by name. Both ColetaSngpc
    // and MontaXmlSngpc call this, so neither relies on the other having prepared the tables.
    registraTabelasNfe();
    registraTabelasFilial();
    registraTabelasProdutos();
    for (const char* t : {"Notas", "Notai", "Clifor", "Estproma", "BENEF", "notai2", "Filial"})
        b.garanteTabela(QString::fromLatin1(t));
}

// ---- the XML writer ---------------------------------------------------------

/// libxml2's text writer over a memory buffer, one element per line.
class EscritorXml {
public:
    // The writer takes UTF-8 and the output buffer converts to ISO-8859-1, so the callback
    // receives bytes that are already encoded. The writer owns the buffer, and freeing the writer
    // frees both.
    EscritorXml()
    {
        xmlCharEncodingHandlerPtr latin1 = xmlFindCharEncodingHandler("ISO-8859-1");
        xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(&EscritorXml::escreve, nullptr, this, latin1);
        w_ = xmlNewTextWriter(saida);
    }
    // Covers a build that is left early, for instance when a query throws. Freeing still flushes
    // into bytes_, which is alive because members are destroyed after this body.
    ~EscritorXml()
    {
        if (w_)
            xmlFreeTextWriter(w_);
    }
    // The output buffer holds this object's address, so a copy would leave the writer sending its
    // bytes to the first object.
    EscritorXml(const EscritorXml&) = delete;
    EscritorXml& operator=(const EscritorXml&) = delete;

    /// Text written as it stands (the declaration and the line ends).
    void cru(const char* texto) { xmlTextWriterWriteRaw(w_, reinterpret_cast<const xmlChar*>(texto)); }
    void fimDeLinha() { cru("\r\n"); }
    // The raw line end also closes the start tag, so no attribute can be added after this call;
    // abreRaiz therefore writes its namespace before the line end.
    void abre(const char* nome)
    {
        xmlTextWriterStartElement(w_, reinterpret_cast<const xmlChar*>(nome));
        fimDeLinha();
    }
    void abreRaiz(const char* nome, const char* espaco)
    {
        xmlTextWriterStartElement(w_, reinterpret_cast<const xmlChar*>(nome));
        xmlTextWriterWriteAttribute(w_, reinterpret_cast<const xmlChar*>("xmlns"), reinterpret_cast<const xmlChar*>(espaco));
        fimDeLinha();
    }
    /// Closes the innermost element; a line end follows unless it is the last.
    void fecha(bool ultimo = false)
    {
        // The writer would put an empty element as "<x/>": its opening tag
        // was already ended by the line end written after it.
        xmlTextWriterFullEndElement(w_);
        if (!ultimo)
            fimDeLinha();
    }
    /// A simple element with its value, escaped by the writer.
    void elemento(const char* nome, const QString& valor)
    {
        // The UTF-8 bytes need a named variable, since the writer is handed a bare pointer into
        // them.
        const QByteArray v = valor.toUtf8();
        xmlTextWriterStartElement(w_, reinterpret_cast<const xmlChar*>(nome));
        xmlTextWriterWriteString(w_, reinterpret_cast<const xmlChar*>(v.constData()));
        // The full form gives an empty value an opening and a closing tag instead of a self-closed
        // element.
        xmlTextWriterFullEndElement(w_);
        fimDeLinha();
    }
    QByteArray termina()
    {
        xmlFreeTextWriter(w_);  // flushes through the encoder and closes
        // Keeps the destructor from freeing the writer a second time; no other writing method may
        // be called from here on.
        w_ = nullptr;
        return bytes_;
    }

private:
    static int escreve(void* contexto, const char* dados, int n)
    {
        static_cast<EscritorXml*>(contexto)->bytes_.append(dados, n);
        // Returning n tells libxml2 that the whole block was taken; a negative value would report
        // a failure.
        return n;
    }

    xmlTextWriterPtr w_ = nullptr;
    QByteArray bytes_;
};

// The schema types the quantity as xs:integer, so the amount is rounded before it becomes text.
QString quantidade(double q) { return QString::number(Round(Moeda::deDouble(q))); }

} // namespace

// Returns the refusal as text, empty when the period is accepted. The collection and the XML
// builder do not call it, so the caller has to do so first.
QString VerificaPeriodoSngpc(const QDate& inicio, const QDate& fim)
{
    if (fim < inicio)
        return QStringLiteral("Data final deve ser maior ou igual a inicial");
    // Compares the distance between the dates: 1 to 8 March gives 7 and passes, 1 to 9 March gives
    // 8 and is refused.
    if (inicio.daysTo(fim) > 7)
        return QStringLiteral("O periodo não pode ser superior a 7 (sete) dias");
    return QString();
}

// Rebuilds tmp077 for the period and returns the number of rows put in it, 0 when nothing matched.
int ColetaSngpc(Banco& b, const OpcoesSngpc& o)
{
    garanteTabelas(b);
    Table trabalho(QString(), &b);
    CriaTabelaTemporaria(
        tabelaCompacta(kTrabalho,
                       QStringLiteral("Sequencia:I;TipoRegistro:S1;Num_Nota:I;Tipo_Nota:SI;Cod_Clifor:I;Dt_Entrada:D;Num_Item:SI;"
                                      "CNPJ_Origem:S18;CNPJ_Destino:S18;RegistroMS:S13;CodigoDCB:S5;TipoOperacaoNotaFiscal:S1;"
                                      "Lote:S20;Quantidade:F"),
                       QStringLiteral("Sequencia")),
        trabalho);
    const int filial = contexto().FilialAtual;
    const QString cnpjFilial = ConsultaValor(b, QStringLiteral("SELECT CGC FROM Filial WHERE Filial = ?"), {filial}).toString();
    const QString insere = QStringLiteral(
        "INSERT INTO tmp077 (Sequencia, TipoRegistro, Num_Nota, Tipo_Nota, Cod_Clifor, Dt_Entrada, Num_Item, CNPJ_Origem, "
        "CNPJ_Destino, RegistroMS, CodigoDCB, TipoOperacaoNotaFiscal, Lote, Quantidade) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The lambda below reads these columns by position, 0 to 10. Column 10 follows BENEF from this
    // item, on its D side, to the item on the O side and takes that one's lot; the ORDER BY makes
    // LIMIT 1 pick the same link each time when there are several. A note without a client row is
    // kept, while an item without a product row, or with an empty RegistroMS, drops out.
    const QString leitura = QStringLiteral(
        "SELECT i.Num_Nota, i.Tipo_Nota, i.Cod_Clifor, i.DT_ENTRADA, i.Num_Item, c.CGC, p.RegistroMS, p.CodigoDCB, i.Lote, "
        "i.QUANTIDADE, (SELECT o.Lote FROM BENEF x JOIN Notai o ON o.Filial = x.Filial AND o.Num_Nota = x.ONum_Nota AND "
        "o.Tipo_Nota = x.OTipo_Nota AND o.Cod_Clifor = x.OCodClifor AND o.DT_ENTRADA = x.OData_Ent AND o.Num_Item = x.ONum_Item "
        "WHERE x.Filial = i.Filial AND x.DCodClifor = i.Cod_Clifor AND x.DNum_Nota = i.Num_Nota AND x.DTipo_Nota = i.Tipo_Nota "
        "AND x.DData_Ent = i.DT_ENTRADA AND x.DNum_Item = i.Num_Item ORDER BY x.OCodClifor, x.ONum_Nota, x.OTipo_Nota, "
        "x.OData_Ent, x.ONum_Item LIMIT 1) "
        "FROM Notas n JOIN Notai i ON i.Filial = n.Filial AND i.Num_Nota = n.Num_Nota AND i.Tipo_Nota = n.Tipo_Nota AND "
        "i.Cod_Clifor = n.Cod_Clifor AND i.DT_ENTRADA = n.DT_ENTRADA "
        "JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
        "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
        "WHERE n.Filial = ? AND n.DT_ENTRADA >= ? AND n.DT_ENTRADA <= ? AND n.Est_Hist = ? AND p.ProdutoControlado = ? "
        "AND COALESCE(p.RegistroMS, '') <> '' "
        "ORDER BY n.DT_ENTRADA, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, i.Num_Item");
    // Runs on through the four types without a reset: it is the key of tmp077 and also the order
    // in which the XML builder reads the rows.
    int sequencia = 0;
    // The entry transfers are asked for but gather nothing.
    const std::pair<int, int> tipos[] = {{1, o.compra}, {2, o.venda}, {3, o.transferenciaSaida}, {4, o.perda}};
    Transacao t(b);
    // Each pass pairs a record type with the movement code that Est_Hist must equal, for example
    // type 2 with o.venda.
    for (const auto& [tipo, historico] : tipos) {
        // Rows are held in memory and inserted after the query has ended, so no INSERT runs while
        // its result is still being read.
        std::vector<QVariantList> linhas;
        ConsultaLinhas(b, leitura,
                       {filial, b.paraMotor(o.inicio, TipoCampo::Date), b.paraMotor(o.fim, TipoCampo::Date), historico,
                        b.paraMotor(true, TipoCampo::Boolean)},
                       [&](const LinhaConsulta& l) {
                           const bool compra = tipo == 1;
                           // A purchase carries its own lot; the other types take the lot of the
                           // linked origin item. Column 10 is null both when there is no link and
                           // when the origin's lot is null, and either way the fixed text goes in.
                           QString lote = compra ? l.texto(8) : (l.nulo(10) ? QStringLiteral("nao cadastrado") : l.texto(10));
                           // The values follow the INSERT's column order. Both CNPJs and the
                           // operation type are filled just for purchases, RegistroMS for types 1
                           // and 2, and CodigoDCB for types 3 and 4.
                           linhas.push_back({++sequencia, QString::number(tipo), l.inteiro(0), l.inteiro(1), l.inteiro(2),
                                             b.paraMotor(l.data(3), TipoCampo::Date), l.inteiro(4),
                                             compra ? l.texto(5) : QString(), compra ? cnpjFilial : QString(),
                                             tipo <= 2 ? l.texto(6) : QString(), tipo >= 3 ? l.texto(7) : QString(),
                                             compra ? QStringLiteral("1") : QString(), lote, l.real(9)});
                       });
        for (const QVariantList& v : linhas)
            b.executaPreparada(insere, v);
    }
    t.confirma();
    // Equals the rows inserted, since the counter goes up once per row.
    return sequencia;
}

// Returns the document even when it fails the schema, so a caller that passes no erro cannot tell
// the two apart.
QByteArray MontaXmlSngpc(Banco& b, const OpcoesSngpc& o, QString* erro)
{
    garanteTabelas(b);
    EscritorXml x;
    // Written by hand, so the encoding named here has to match the encoder chosen in the
    // constructor of EscritorXml.
    x.cru("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n");
    x.abreRaiz("mensagemSNGPC", "urn:sngpc-schema");
    x.abre("cabecalho");
    x.elemento("cnpjEmissor",
               ConsultaValor(b, QStringLiteral("SELECT CGC FROM Filial WHERE Filial = ?"), {contexto().FilialAtual}).toString());
    x.elemento("cpfTransmissor", o.cpfResponsavel);
    x.elemento("dataInicio", iso(o.inicio));
    x.elemento("dataFim", iso(o.fim));
    x.fecha();
    x.abre("corpo");

    const int filial = contexto().FilialAtual;
    // The medicamentos element is opened by the first row. With no rows the body holds just
    // insumos, which the schema permits through minOccurs 0.
    bool medicamentos = false;
    QString documento;
    int tipoAberto = 0;  // 1: entradaMedicamentos, 2: saidaMedicamentoVendaAoConsumidor
    // Sorting by type puts purchases before sales, as the schema's sequence demands, and Sequencia
    // keeps the items of one note together, which the grouping below relies on. Types 3 and 4 stay
    // out of the message. The two left joins show whether the item still exists (column 11) and
    // whether it has prescription data (column 12).
    ConsultaLinhas(
        b,
        QStringLiteral(
            "SELECT w.TipoRegistro, w.Num_Nota, w.Tipo_Nota, w.Cod_Clifor, w.Dt_Entrada, w.Num_Item, w.CNPJ_Origem, "
            "w.CNPJ_Destino, w.RegistroMS, w.Lote, w.Quantidade, i.Num_Item, r.Num_Item, r.TipoReceita, r.NumeroReceita, "
            "r.DataReceita, r.NomeMedico, r.NumRegistroProf, r.Conselho, r.UFConselho, r.UsoMedicamento, r.NomeComprador, "
            "r.TipoDocumento, r.NumeroDocumento, r.OrgaoExpedidor, r.UFExpedidor "
            "FROM tmp077 w LEFT JOIN Notai i ON i.Filial = ? AND i.Num_Nota = w.Num_Nota AND i.Tipo_Nota = w.Tipo_Nota AND "
            "i.Cod_Clifor = w.Cod_Clifor AND i.DT_ENTRADA = w.Dt_Entrada AND i.Num_Item = w.Num_Item "
            "LEFT JOIN notai2 r ON r.Filial = ? AND r.Num_Nota = w.Num_Nota AND r.Tipo_Nota = w.Tipo_Nota AND "
            "r.Cod_Clifor = w.Cod_Clifor AND r.DT_ENTRADA = w.Dt_Entrada AND r.Num_Item = w.Num_Item "
            "WHERE w.TipoRegistro IN ('1', '2') ORDER BY w.TipoRegistro, w.Sequencia"),
        {filial, filial}, [&](const LinhaConsulta& l) {
            const int tipo = l.texto(0).toInt();
            if (!medicamentos) {
                x.abre("medicamentos");
                medicamentos = true;
            }
            const QDate dia = l.data(4);
            const QString doc = QStringLiteral("%1-%2-%3-%4").arg(l.inteiro(1)).arg(l.inteiro(2)).arg(l.inteiro(3)).arg(iso(dia));
            // Closes the open group when the note or the type changes. For items A1, A2 and B1,
            // the group of A stays open over the first two rows and is closed when B1 arrives. The
            // type is compared as well, so one note found under both types still gets two groups.
            if (tipoAberto != 0 && (doc != documento || tipoAberto != tipo)) {
                x.fecha();
                tipoAberto = 0;
            }
            documento = doc;
            if (tipo == 1) {
                // The note's header goes in once, with its first item; later items of the same
                // note add only the pair below.
                if (tipoAberto == 0) {
                    x.abre("entradaMedicamentos");
                    tipoAberto = 1;
                    x.abre("notaFiscalEntradaMedicamento");
                    x.elemento("numeroNotaFiscal", QString::number(l.inteiro(1)));
                    x.elemento("tipoOperacaoNotaFiscal", QStringLiteral("1"));
                    x.elemento("dataNotaFiscal", iso(dia));
                    x.elemento("cnpjOrigem", l.texto(6));
                    x.elemento("cnpjDestino", l.texto(7));
                    x.fecha();
                }
                x.abre("medicamentoEntrada");
                x.elemento("registroMSMedicamento", l.texto(8));
                x.elemento("numeroLoteMedicamento", l.texto(9));
                x.elemento("quantidadeMedicamento", quantidade(l.real(10)));
                x.fecha();
                // The date is repeated after each item, because the schema repeats item and date
                // together as one pair.
                x.elemento("dataRecebimentoMedicamento", iso(dia));
                return;
            }
            // Only sales get this far, as purchases have returned and the query admits no other
            // type.
            if (tipoAberto == 0) {
                x.abre("saidaMedicamentoVendaAoConsumidor");
                tipoAberto = 2;
            }
            // The group is already open here, so a sale whose items are all gone leaves an empty
            // group, which the schema accepts.
            if (l.nulo(11))
                return;  // the sale item is gone
            // A sale without prescription data has empty elements (its
            // prescription date included).
            const bool receita = !l.nulo(12);
            auto t = [&](int i) { return receita ? l.texto(i) : QString(); };
            x.elemento("tipoReceituarioMedicamento", t(13));
            x.elemento("numeroNotificacaoMedicamento", t(14));
            x.elemento("dataPrescricaoMedicamento", receita ? iso(l.data(15)) : QString());
            x.abre("prescritorMedicamento");
            x.elemento("nomePrescritor", t(16));
            // A null registration number is written as empty text instead of being read as an
            // integer.
            x.elemento("numeroRegistroProfissional", receita && !l.nulo(17) ? QString::number(l.inteiro(17)) : QString());
            x.elemento("conselhoProfissional", t(18));
            x.elemento("UFConselho", t(19));
            x.fecha();
            x.elemento("usoMedicamento", t(20));
            x.abre("compradorMedicamento");
            x.elemento("nomeComprador", t(21));
            x.elemento("tipoDocumento", t(22));
            x.elemento("numeroDocumento", t(23));
            x.elemento("orgaoExpedidor", t(24));
            x.elemento("UFEmissaoDocumento", t(25));
            x.fecha();
            x.abre("medicamentoVenda");
            x.elemento("registroMSMedicamento", l.texto(8));
            x.elemento("numeroLoteMedicamento", l.texto(9));
            x.elemento("quantidadeMedicamento", quantidade(l.real(10)));
            x.fecha();
            x.elemento("dataVendaMedicamento", iso(dia));
        });
    // A group is closed in the loop only when another follows, so the last one is closed here,
    // before the medicamentos element around it.
    if (tipoAberto != 0)
        x.fecha();
    if (medicamentos)
        x.fecha();
    // The line end written by abre leaves white space inside insumos, which the schema's pattern
    // allows.
    x.abre("insumos");
    x.fecha();
    x.fecha();                // corpo
    x.fecha(/*ultimo=*/true);  // mensagemSNGPC
    QByteArray r = x.termina();
    // Validates the very bytes that are returned, encoding included. On success erro is set to
    // empty, replacing an older message.
    const QString problema = ValidaXml(r, EsquemaSngpc());
    if (erro)
        *erro = problema;
    return r;
}

// The elements stand in sequences, so the order of the calls in MontaXmlSngpc is part of this
// contract and the two have to change together. The type dataOuVazio accepts empty text or the
// digit pattern, while data requires a real date.
const char* EsquemaSngpc()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns="urn:sngpc-schema" targetNamespace="urn:sngpc-schema" elementFormDefault="qualified">
  <xs:simpleType name="data"><xs:restriction base="xs:date"/></xs:simpleType>
  <xs:simpleType name="dataOuVazio"><xs:restriction base="xs:string"><xs:pattern value="(\d{4}-\d{2}-\d{2})?"/></xs:restriction></xs:simpleType>
  <xs:complexType name="medicamento">
    <xs:sequence>
      <xs:element name="registroMSMedicamento" type="xs:string"/>
      <xs:element name="numeroLoteMedicamento" type="xs:string"/>
      <xs:element name="quantidadeMedicamento" type="xs:integer"/>
    </xs:sequence>
  </xs:complexType>
  <xs:element name="mensagemSNGPC">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="cabecalho">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="cnpjEmissor" type="xs:string"/>
              <xs:element name="cpfTransmissor" type="xs:string"/>
              <xs:element name="dataInicio" type="data"/>
              <xs:element name="dataFim" type="data"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
        <xs:element name="corpo">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="medicamentos" minOccurs="0">
                <xs:complexType>
                  <xs:sequence>
                    <xs:element name="entradaMedicamentos" minOccurs="0" maxOccurs="unbounded">
                      <xs:complexType>
                        <xs:sequence>
                          <xs:element name="notaFiscalEntradaMedicamento">
                            <xs:complexType>
                              <xs:sequence>
                                <xs:element name="numeroNotaFiscal" type="xs:integer"/>
                                <xs:element name="tipoOperacaoNotaFiscal" type="xs:string"/>
                                <xs:element name="dataNotaFiscal" type="data"/>
                                <xs:element name="cnpjOrigem" type="xs:string"/>
                                <xs:element name="cnpjDestino" type="xs:string"/>
                              </xs:sequence>
                            </xs:complexType>
                          </xs:element>
                          <xs:sequence maxOccurs="unbounded">
                            <xs:element name="medicamentoEntrada" type="medicamento"/>
                            <xs:element name="dataRecebimentoMedicamento" type="data"/>
                          </xs:sequence>
                        </xs:sequence>
                      </xs:complexType>
                    </xs:element>
                    <xs:element name="saidaMedicamentoVendaAoConsumidor" minOccurs="0" maxOccurs="unbounded">
                      <xs:complexType>
                        <xs:sequence minOccurs="0" maxOccurs="unbounded">
                          <xs:element name="tipoReceituarioMedicamento" type="xs:string"/>
                          <xs:element name="numeroNotificacaoMedicamento" type="xs:string"/>
                          <xs:element name="dataPrescricaoMedicamento" type="dataOuVazio"/>
                          <xs:element name="prescritorMedicamento">
                            <xs:complexType>
                              <xs:sequence>
                                <xs:element name="nomePrescritor" type="xs:string"/>
                                <xs:element name="numeroRegistroProfissional" type="xs:string"/>
                                <xs:element name="conselhoProfissional" type="xs:string"/>
                                <xs:element name="UFConselho" type="xs:string"/>
                              </xs:sequence>
                            </xs:complexType>
                          </xs:element>
                          <xs:element name="usoMedicamento" type="xs:string"/>
                          <xs:element name="compradorMedicamento">
                            <xs:complexType>
                              <xs:sequence>
                                <xs:element name="nomeComprador" type="xs:string"/>
                                <xs:element name="tipoDocumento" type="xs:string"/>
                                <xs:element name="numeroDocumento" type="xs:string"/>
                                <xs:element name="orgaoExpedidor" type="xs:string"/>
                                <xs:element name="UFEmissaoDocumento" type="xs:string"/>
                              </xs:sequence>
                            </xs:complexType>
                          </xs:element>
                          <xs:element name="medicamentoVenda" type="medicamento"/>
                          <xs:element name="dataVendaMedicamento" type="data"/>
                        </xs:sequence>
                      </xs:complexType>
                    </xs:element>
                  </xs:sequence>
                </xs:complexType>
              </xs:element>
              <xs:element name="insumos">
                <xs:simpleType><xs:restriction base="xs:string"><xs:pattern value="\s*"/></xs:restriction></xs:simpleType>
              </xs:element>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";
}

namespace {

// The context is the QString given to libxml2 in ValidaXml. Messages are joined by line breaks,
// with none before the first.
void juntaErro(void* contexto, const xmlError* e)
{
    auto* texto = static_cast<QString*>(contexto);
    if (!texto->isEmpty())
        *texto += u'\n';
    *texto += QStringLiteral("linha %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed());
}

void ignoraErro(void*, const char*, ...) {}

} // namespace

// Returns empty text when the document conforms, otherwise the messages, one per line.
QString ValidaXml(const QByteArray& xml, const char* esquema)
{
    QString erros;
    // Silences libxml2's default printing to stderr; the handler belongs to the library's
    // settings, so it stays in place after this call returns.
    xmlSetGenericErrorFunc(nullptr, &ignoraErro);
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!doc)
        return QStringLiteral("o documento não é XML bem formado");
    // The holders are destroyed in reverse order, so the validation context goes before the schema
    // it was made from.
    std::unique_ptr<xmlSchemaParserCtxt, void (*)(xmlSchemaParserCtxtPtr)> pc(xmlSchemaNewMemParserCtxt(esquema, int(qstrlen(esquema))),
                                                                             &xmlSchemaFreeParserCtxt);
    std::unique_ptr<xmlSchema, void (*)(xmlSchemaPtr)> s(xmlSchemaParse(pc.get()), &xmlSchemaFree);
    if (!s)
        return QStringLiteral("o esquema não pôde ser lido");
    std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> vc(xmlSchemaNewValidCtxt(s.get()), &xmlSchemaFreeValidCtxt);
    xmlSchemaSetValidStructuredErrors(vc.get(), reinterpret_cast<xmlStructuredErrorFunc>(&juntaErro), &erros);
    // A nonzero result without a collected message, such as an internal failure, still gets a
    // text, because an empty return would be read as valid.
    if (xmlSchemaValidateDoc(vc.get(), doc.get()) != 0 && erros.isEmpty())
        erros = QStringLiteral("o documento não confere com o esquema");
    return erros;
}

bool GravaArquivoSngpc(Banco& b, const OpcoesSngpc& o, const QString& caminho)
{
    QString erro;
    const QByteArray xml = MontaXmlSngpc(b, o, &erro);
    // Checked before the file is opened, so a refused document leaves the target path untouched.
    if (!erro.isEmpty()) {
        dialogos().avisa(QStringLiteral("O arquivo SNGPC não foi gravado: o conteúdo gerado não confere com o esquema.\n") + erro);
        return false;
    }
    ArquivoExportacao a(caminho, QStringLiteral("ISO-8859-1"));
    if (!a.abre())
        return false;
    // The bytes are already in ISO-8859-1 from the XML writer.
    const bool escrito = a.bytes(xml);
    // Closing comes first in the condition so that it happens even after a failed write; with the
    // operands swapped, the && would skip it.
    return a.fecha() && escrito;
}

} // namespace krav
