// The NF-e import files: the four files of three invoices byte for byte,
// the tables of tax situations and groups, the text clean-up, and the file
// frame's rules (overwrite refused, a failing file beside written ones,
// a failing write), with the stored rows left as they were.

#include "nfe_fixture.h"

#include "nfe/TfoGeraArquivosNFe.h"
#include "nfe/arquivo_exportacao.h"
#include "nfe/arquivos_nfe.h"
#include "nfe/tabelas_nfe.h"
#include "products/tabelas_produtos.h"
#include "support/dialogos_roteiro.h"
#include "support/locale_virgula.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <tuple>

using namespace krav;
using teste::arquivo;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaItem;
using teste::gravaLinha;
using teste::gravaNota;
using teste::le;

namespace {

// The date of the invoices to be written and the "Emissao" the run starts from. The expected files
// below contain it as 2026-03-10 and must change with it.
const QDate kDiaArquivos(2026, 3, 10);

// SetUp() stores one small set of registrations and invoices, and the constants after the class
// are the exact files that set must give. The rows reach particular rules of the output, so a
// change to one has to be carried into the expected text by hand. opcoes() asks for the whole set,
// and a test then narrows the range or the file, or changes FatModNf.
class ArquivosNfe : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        // The base comes first, because the database, the context and the folder used below belong
        // to it.
        EmpresaFatura::SetUp();
        registraTabelasNfe();
        registraTabelasProdutos();
        // The expected files hold for this value. DescricoesETextosPorInstalacao sets others, and
        // under those the item texts and the closing Z line can change and the lot's K line is
        // left out.
        contexto().FatModNf = 99;
        contexto().SistemaDuplicata = QStringLiteral("0");
        pasta_ = amb().pasta() + QStringLiteral("/exporta nfe");
        QDir().mkpath(pasta_);
        // Punctuation goes from the CGC, which is written as 12345678000195. INSCMUN and Cod_CNAE
        // reach the C line of invoice 201 alone, the one with a service item.
        sql(QStringLiteral("UPDATE Filial SET Fantasia1 = 'KRAV MATRIZ', INSCEST = '111222333', INSCMUN = '4455', "
                           "Cod_CNAE = '4751201', CGC = '12.345.678/0001-95', FIL_ENDERE = 'Rua São João', FIL_NUMERO = 100, "
                           "FIL_COMPLE = 'Sala 2', FIL_BAIRRO = 'Centro', CodMunicipio = '3550308', FIL_CIDADE = 'São Paulo' "
                           "WHERE Filial = 1"));
        sql(QStringLiteral("UPDATE Estado SET REGIAOFISC = '1'"));
        sql(QStringLiteral("DELETE FROM Clifor"));
        // Customer 5 has fourteen digits and is written as CNPJ. The full delivery address gives
        // invoice 201 its G line, and the city in the E05 line comes from MUNIC, hence the
        // capitals of CAMPINAS.
        cliente(5, {{"NOME", "Açúcar Avó & Filhos Ltda."}, {"CGC", "12345678000199"}, {"INSC_EST", "123.456.789-0"},
                    {"ENDERECO", "Rua das Flores"}, {"NUMERO", 45}, {"COMPLEMENTO", "Apto 3"}, {"BAIRRO", "Jardim"},
                    {"CIDADE", "Campinas"}, {"COD_CEPEND", "13010000"}, {"CodMunicipio", "3509502"}, {"END_ENT", "Av. Brasil"},
                    {"NUM_ENT", 900}, {"BAIENT", "Vila Nova"}, {"CodMuniEnt", "3509502"}, {"CID_ENT", "Campinas"},
                    {"EST_ENT", "SP"}});
        // State EX marks a customer abroad, who is left out of the clients file. Invoice 202 has
        // an empty E03 line for this one, and 9999999, EXTERIOR and EX in the address.
        cliente(6, {{"NOME", "Global Imports Inc"}, {"CGC", ""}, {"ESTADO", "EX"}, {"ENDERECO", "5th Avenue"},
                    {"CIDADE", "New York"}, {"INSC_EST", "X-1"}});
        // Eleven digits make this one a CPF. The delivery street alone, with no city or
        // municipality code, yields no G line in invoice 203.
        cliente(7, {{"NOME", "José da Silva"}, {"CGC", "123.456.789-09"}, {"INSC_EST", "ISENTO"}, {"ENDERECO", "Rua B"},
                    {"NUMERO", 7}, {"CIDADE", "Santos"}, {"END_ENT", "Rua C"}});
        gravaLinha("MUNIC", {{"CoMunicipio", "3509502"}, {"NoMunicipio", "CAMPINAS"}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", ""}, {"DESC_NATOP", "VENDA PRODUÇÃO"}, {"ICMS", "T"},
                                {"Car_Codigo", 3}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 1102}, {"COMPLNATOP", ""}, {"DESC_NATOP", "COMPRA"}, {"ICMS", "N"}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 5933}, {"COMPLNATOP", ""}, {"DESC_NATOP", "SERVICO"}, {"ICMS", "N"}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 7102}, {"COMPLNATOP", ""}, {"DESC_NATOP", "EXPORTACAO"}, {"ICMS", "N"}});
        gravaLinha("Carimbo", {{"Car_Codigo", 3}, {"CAR_DESC1", "Carimbo A"}, {"CAR_DESC2", "linha 2"}, {"CAR_DESC3", "linha 3"}});
        // Stamp 3 comes from the nature 5102 and stamp 4 from product 10's Aliqbase row, so
        // invoice 201 prints them as (1) and (2). The empty middle line of stamp 4 leaves two
        // blanks before "fim".
        gravaLinha("Carimbo", {{"Car_Codigo", 4}, {"CAR_DESC1", "Carimbo B"}, {"CAR_DESC2", ""}, {"CAR_DESC3", "fim"}});
        gravaLinha("Transpor", {{"Tr_Codigo", 20}, {"TR_NOME", "Transportes Rápido Ltda"}, {"TR_CGC", "98765432000110"},
                                {"TR_INSCEST", "555.666"}, {"TR_ENDEREC", "Rod. BR 116"}, {"TR_CIDADE", "Curitiba"},
                                {"TR_ESTADO", "PR"}});
        // With this name the customer takes the carrier's place: invoice 202 has Global Imports in
        // X03, and the carriers file lists only carrier 20.
        gravaLinha("Transpor", {{"Tr_Codigo", 21}, {"TR_NOME", "o proprio"}});
        // These four take the products file through several tax situations: base 100 without
        // substitution gives 00, 58.33 with it 70, no base row 00, and base 0 with substitution
        // 60. The lower-case "s" counts as S.
        produto(10, "Parafuso Sextavado 1/4", "PC", "N", 0, std::optional<double>(100), 4);
        produto(11, "Porca", "UN", "s", 10, std::optional<double>(58.33), 0);
        produto(12, "Serviço de montagem", "HR", "N", 0, std::nullopt, 0);
        produto(13, "Arruela", "UN", "S", 0, std::optional<double>(0), 0);

        // The header totals match the two items: base 158.33 is 100.00 plus 58.33, and ICMS 28.50
        // is 18.00 plus 10.50. The file's total is 250.00, the 200.00 here plus the 50.00 of the
        // service note. The bar in MARCA would split the field, so it comes out as a blank.
        gravaNota(201, 5, {{"Nat_Oper", 5102}, {"Tr_Codigo", 20}, {"FRT_CIFFOB", 1}, {"BT_ICMS", 158.33}, {"BI_ICMS", 41.67},
                      {"VLR_ICMS", 28.5}, {"VLR_NOTA", 200.0}, {"FRETE_NO", 10.0}, {"Placa", "ABC1234"}, {"QT_VOLUME", 3.0},
                      {"ESPEC_VOLU", "CAIXA"}, {"MARCA", "ACME|X"}, {"NUMER_VOLU", "1-3"}, {"PESO_LIQUI", 10.5},
                      {"PESO_BRUT", 12.0}, {"OC_DOCLIE", "OC-77"}, {"IpiSuspenso", true}});
        gravaItem(201, 1, 5, 1, {{"Cod_Reduz", 10}, {"SIT_TRIBUT", "000"}, {"QUANTIDADE", 10.0}, {"PRECO_UNIT", 10.0},
                            {"BT_ICMS", 100.0}, {"ALIQ_ICMS", 18.0}, {"VLR_ICMS", 18.0}, {"DESCR_PROD", "Parafuso 1/4"}});
        // Reduced base: 58.33 taxed and 41.67 exempt make 100.00, so the N04 line gives 58.33 as
        // the percentage and again as the base.
        gravaItem(201, 1, 5, 2, {{"Cod_Reduz", 11}, {"SIT_TRIBUT", "020"}, {"QUANTIDADE", 4.0}, {"PRECO_UNIT", 25.0},
                            {"BT_ICMS", 58.33}, {"BI_ICMS", 41.67}, {"ALIQ_ICMS", 18.0}, {"VLR_ICMS", 10.5}, {"Nat_Oper", 5102},
                            {"DESCR_PROD", "Porca M6"}});
        // The service note of invoice 201, its service item without a tax situation.
        gravaNota(201, 5, {{"Nat_Oper", 5933}, {"BT_ISSQN", 50.0}, {"PERC_ISSQN", 5.0}, {"VLR_ISSQN", 2.5}}, 2);
        // Although stored under document type 2, this item continues the numbering of invoice 201
        // as H|3. Its ISSQN figures in the U line come from the service note's header.
        gravaItem(201, 2, 5, 1, {{"Cod_Reduz", 12}, {"SIT_TRIBUT", ""}, {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 50.0}, {"BO_ICMS", 50.0},
                            {"Nat_Oper", 5933}, {"DESCR_PROD", "Montagem"}});
        // The lot the first item of 201 came from.
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 150}, {"Tipo_Nota", 1}, {"Cod_Clifor", 30}, {"DT_ENTRADA", QDate(2026, 3, 1)},
                             {"Num_Item", 1}, {"Cod_Reduz", 10}, {"QUANTIDADE", 10.0}, {"Lote", "L-2026A"},
                             {"Dt_Validade", QDate(2027, 3, 1)}});
        // The O columns name the item a lot came from and the D columns the item it went to.
        // Following the link from 201 back to 150 gives the K line its lot, the quantity 10.000
        // and both dates.
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 30}, {"ONum_Nota", 150}, {"OTipo_Nota", 1}, {"OData_Ent", QDate(2026, 3, 1)},
                             {"ONum_Item", 1}, {"DCodClifor", 5}, {"DNum_Nota", 201}, {"DTipo_Nota", 1}, {"DData_Ent", kDiaArquivos},
                             {"DNum_Item", 1}});
        // Each receivable appears twice in the output, as a Y07 line and in the closing text,
        // there with a day-first date and a decimal comma.
        for (const auto& [duplicata, vencimento] : {std::pair{"201-1", QDate(2026, 4, 9)}, std::pair{"201-2", QDate(2026, 5, 9)}})
            gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", duplicata}, {"DATA_ENT", kDiaArquivos},
                                    {"Nota", 201}, {"DATA_VEN", vencimento}, {"VALOR", 100.0}});
        gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Num_Nota", 201}, {"DT_ENTRADA", kDiaArquivos}, {"Seq_Obs", 1},
                                {"OBSERFAT", "Observação de entrega"}});

        gravaNota(202, 6, {{"Nat_Oper", 7102}, {"Tr_Codigo", 21}, {"FRT_CIFFOB", 2}, {"VLR_NOTA", 150.0}, {"VLR_IPI", 4.0}});
        gravaItem(202, 1, 6, 1, {{"Cod_Reduz", 13}, {"SIT_TRIBUT", "060"}, {"QUANTIDADE", 2.5}, {"PRECO_UNIT", 10.0}, {"BO_ICMS", 25.0},
                            {"DESCR_PROD", "Arruela"}});
        // The item's value is written as 36.00, which is 4 times 10.00 less the 4.00 of IPI, with
        // CalcIcmIpi set to S. ICMS stays on the full 40.00, at 25 percent 10.00, and the 5.00 of
        // substitution appears beside 50.00, its percentage of that ICMS.
        gravaItem(202, 1, 6, 2, {{"Cod_Reduz", 11}, {"SIT_TRIBUT", "110"}, {"QUANTIDADE", 4.0}, {"PRECO_UNIT", 10.0}, {"BT_ICMS", 40.0},
                            {"ALIQ_ICMS", 25.0}, {"VLR_ICMS", 10.0}, {"Vlr_IcmSub", 5.0}, {"BT_IPI", 40.0}, {"VLR_IPI", 4.0},
                            {"AliquotaIPI", 10.0}, {"CalcIcmIpi", "S"}, {"DESCR_PROD", "Porca M8"}});

        // Carrier 99 has no registration: the run warns and leaves out the X03 line. The empty
        // series is written as 0, and nature 1102 puts 0 after the two dates of the B line, where
        // 5102 and 7102 put 1.
        gravaNota(203, 7, {{"Nat_Oper", 1102}, {"Tr_Codigo", 99}, {"SERIE", ""}, {"VLR_NOTA", 30.0}});
        gravaItem(203, 1, 7, 1, {{"Cod_Reduz", 10}, {"SIT_TRIBUT", "030"}, {"QUANTIDADE", 3.0}, {"PRECO_UNIT", 10.0},
                            {"BT_ICMS", 30.0}, {"DESCR_PROD", "Parafuso"}});
        // Not written: a nature that is not registered, a coupon series, an
        // entry before "Emissao".
        gravaNota(204, 5, {{"Nat_Oper", 5999}});
        gravaItem(204, 1, 5, 1, {{"Cod_Reduz", 10}, {"SIT_TRIBUT", "000"}});
        gravaNota(205, 5, {{"Nat_Oper", 5102}, {"SERIE", "ECF"}});
        gravaNota(206, 5, {{"Nat_Oper", 5102}}, 1, kDiaArquivos.addDays(-1));
    }

    void sql(const QString& s) { banco().executa(s); }
    // A base of nullopt stores no Aliqbase row, which is not the same as a base of 0: without
    // substitution the first gives 00 and the second 40.
    static void produto(int codigo, const char* nome, const char* unidade, const char* st, double ipi, std::optional<double> base,
                        int carimbo)
    {
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", QString::fromUtf8(nome)}, {"UNID_PAD", unidade},
                                {"CLAS_FISC", "73181500"}, {"SIT_TRIBUT", "0"}, {"SUBST_TRIB", st}, {"PER_IPI_S", ipi},
                                {"CodServico", "0701"}, {"LISTA3", 12.5}});
        if (base)
            gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", codigo}, {"REGIAOFISC", "1"}, {"BASEICMS", *base},
                                    {"COD_CARIMB", carimbo}});
    }
    OpcoesArquivosNfe opcoes() const
    {
        // Only the date and the folder are set; the number range and the choice of file keep their
        // defaults, which take in all the stored numbers.
        OpcoesArquivosNfe o;
        o.emissao = kDiaArquivos;
        o.pasta = pasta_;
        return o;
    }
    QString caminho(const char* nome) const { return pasta_ + u'/' + QLatin1String(nome); }
    /// Values of the stored rows a run must leave alone.
    QStringList guardados()
    {
        QStringList r;
        QSqlQuery q = banco().executa(QStringLiteral(
            "SELECT Num_Nota, Tipo_Nota, Num_Item, Nat_Oper, SIT_TRIBUT FROM Notai ORDER BY Num_Nota, Tipo_Nota, Num_Item"));
        // A null nature is spelled out as "null", since toString() would turn it into the same
        // text as an empty value.
        while (q.next())
            r << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).isNull() ? QStringLiteral("null") : q.value(3).toString(), q.value(4).toString()}
                     .join(u'/');
        return r;
    }

    QString pasta_;
};

// The first line carries the number of records, here 2 for customers 5 and 7. In the name only
// some letters have a plain counterpart: ç and ó give c and o, while ú becomes a blank.
const char* const kClientes = R"(CLIENTE|2|
A|1.01
E|CNPJ|12345678000199|Ac car Avo E Filhos Ltda |1234567890||Rua das Flores|45|Apto 3|Jardim||Campinas|SP|13010000||||
A|1.01
E|CPF|12345678909|Jose da Silva|ISENTO||Rua B|7||||Santos|SP|||||
)";

const char* const kProdutos = R"(PRODUTO|4|
A|1.01
I|10|Parafuso Sextavado 1 4||73181500|||PC||||||
M|0|1|
N|00|0|||||||
A|1.01
I|11|Porca||73181500|||UN||||||
M|0|1|
N|70|0|||||||
A|1.01
I|12|Servico de montagem||73181500|||HR||||||
M|0|1|
N|00|0|||||||
A|1.01
I|13|Arruela||73181500|||UN||||||
M|0|1|
N|60|0|||||||
)";

const char* const kTransportadoras = R"(TRANSPORTADORA|1|
A|1.01
X|CNPJ|98765432000110|Transportes R pido Ltda|555.666|Rod  BR 116|Curitiba|PR|
)";

// Invoices follow in number order, each from its A line to its Z line. The B line keeps the
// accents of the nature's description, unlike names and addresses, which pass through the
// clean-up.
const char* const kNotas = R"(NOTA FISCAL|3|
A|1.10|NFe|
B|35||VENDA PRODUÇÃO|1|55|1|201|2026-03-10|2026-03-10|1|3550308|1|1||1|1|3|1.3.2|
C|MATRIZ|KRAV MATRIZ|111222333||4455|4751201|
C02|12345678000195|
C05|Rua Sao Joao|100|Sala 2|Centro|3550308|Sao Paulo|SP|||||
E|Ac car Avo E Filhos Ltda |1234567890||
E02|12345678000199|
E05|Rua das Flores|45|Apto 3|Jardim|3509502|CAMPINAS|SP|13010000|1058|BRASIL||
G|12345678000199|Av  Brasil|900||Vila Nova|3509502|Campinas|SP|
H|1||
I|10||Parafuso 1 4|73181500|||5102|PC|10.0000|10.0000|100.00||PC|10.0000|10.0000||||
K|L-2026A|10.000|2026-03-01|2027-03-01|12.50|
M|
N|
N02|0|00|0|100.00|18.00|18.00|
Q|
Q04|08
S|
S04|08
H|2||
I|11||Porca M6|73181500|||5102|UN|4.0000|25.0000|100.00||UN|4.0000|25.0000||||
M|
N|
N04|0|20|0|58.33|58.33|18.00|10.50|
O|||||999|
O08|01|
Q|
Q04|08
S|
S04|08
H|3||
I|12||Montagem|73181500|||5933|HR|1.0000|50.0000|50.00||HR|1.0000|50.0000||||
M|
N|
N06|0|50|0|
Q|
Q04|08
S|
S04|08
U|50.00|5.00|2.50|3550308|0701|
W|
W02|158.33|28.50|0.00|0.00|250.00|10.00|0.00|0.00||0.00||||250.00|
W17|50.00|50.00|2.50|||
X|0|
X03|Transportes R pido Ltda|555 666|Rod  BR 116|PR|Curitiba|
X04|98765432000110|
X18|ABC1234|RS|
X26|3|CAIXA|ACME X|1-3|10.500|12.000|
Y|
Y07|201-1|2026-04-09|100.00|
Y07|201-2|2026-05-09|100.00|
Z||201-1 09/04/2026          100,00 201-2 09/05/2026          100,00  (1)-Carimbo A linha 2 linha 3 (2)-Carimbo B  fim Observação de entrega  SAIDA COM SUSPENSAO DE IPI - LEI 10637/2002,ARTIGO 29, INCISO II E III
A|1.10|NFe|
B|35||EXPORTACAO|1|55|1|202|2026-03-10|2026-03-10|1|3550308|1|1||1|1|3|1.3.2|
C|MATRIZ|KRAV MATRIZ|111222333||||
C02|12345678000195|
C05|Rua Sao Joao|100|Sala 2|Centro|3550308|Sao Paulo|SP|||||
E|Global Imports Inc|||
E03||
E05|5th Avenue||||9999999|EXTERIOR|EX|||||
H|1||
I|13||Arruela|73181500|||7102|UN|2.5000|10.0000|25.00||UN|2.5000|10.0000||||
M|
N|
N08|0|60|0|0|
Q|
Q04|08
S|
S04|08
H|2||
I|11||Porca M8|73181500|||7102|UN|4.0000|10.0000|36.00||UN|4.0000|10.0000||||
M|
N|
N03|1|10|0|40.00|25.00|10.00|0|||10.00|50.00|5.00|
O|||||999|
O07|00|4.00|
O10|40.00|10.00|
Q|
Q04|08
S|
S04|08
W|
W02|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00||4.00||||150.00|
W17||||||
X|1|
X03|Global Imports Inc|X-1|5th Avenue|EX|New York|
X05||
X18||RS|
X26|||||0.000|0.000|
Z|| 
A|1.10|NFe|
B|35||COMPRA|1|55|0|203|2026-03-10|2026-03-10|0|3550308|1|1||1|1|3|1.3.2|
C|MATRIZ|KRAV MATRIZ|111222333||||
C02|12345678000195|
C05|Rua Sao Joao|100|Sala 2|Centro|3550308|Sao Paulo|SP|||||
E|Jose da Silva|ISENTO||
E03|12345678909|
E05|Rua B|7||||Santos|SP||1058|BRASIL||
H|1||
I|10||Parafuso|73181500|||1102|PC|3.0000|10.0000|30.00||PC|3.0000|10.0000||||
M|
N|
Q|
Q04|08
S|
S04|08
W|
W02|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00||0.00||||30.00|
W17||||||
X|1|
Z|| 
)";

TEST_P(ArquivosNfe, TresNotasQuatroArquivosExatos)
{
    const QStringList antes = guardados();
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Transportadora da NF 203 não cadastrada"), Botao::Ok);
    r.mensagem(Casa::texto("CFOP não cadastrada: 5999"), Botao::Ok);
    QStringList andamento;
    AndamentoExportacao a;
    a.mostra = [&](const QString& t) { andamento << t; };
    GeraArquivosNfe(banco(), opcoes(), a);
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(andamento.first(), "Lendo nota fiscal: 201");

    EXPECT_EQ(le(caminho("NFE_CLI.TXT")), arquivo(kClientes));
    EXPECT_EQ(le(caminho("NFE_PRO.TXT")), arquivo(kProdutos));
    EXPECT_EQ(le(caminho("NFE_TRA.TXT")), arquivo(kTransportadoras));
    EXPECT_EQ(le(caminho("NFE_NFS.TXT")), arquivo(kNotas));
    // The item without a nature and the service item without a tax
    // situation were written with their invoice's nature and "050"; the
    // rows themselves stay as they were.
    EXPECT_EQ(guardados(), antes);
}

TEST_P(ArquivosNfe, DescricoesETextosPorInstalacao)
{
    // The second item of 201 gets a formula with its colour, a second name
    // and a hazard code; the first is sold by the piece.
    sql(QStringLiteral("UPDATE Estproma SET NOME2 = 'PORCA SEXT', Cod_Onu = '1993', Classe = '3' WHERE Cod_Reduz = 11"));
    sql(QStringLiteral("UPDATE Notai SET Formula = 'F1' WHERE Num_Nota = 201 AND Tipo_Nota = 1 AND Num_Item = 2"));
    sql(QStringLiteral("UPDATE Notai SET QTD_PECAS = 5, UnidPreco = 'CX' WHERE Num_Nota = 201 AND Tipo_Nota = 1 AND Num_Item = 1"));
    gravaLinha("Formula", {{"Filial", 1}, {"Formula", "F1"}, {"COR", "AZUL"}});
    const QString base = QStringLiteral("Z||201-1 09/04/2026          100,00 201-2 09/05/2026          100,00  (1)-Carimbo A linha 2 "
                                        "linha 3 (2)-Carimbo B  fim Observação de entrega  SAIDA COM SUSPENSAO DE IPI - LEI "
                                        "10637/2002,ARTIGO 29, INCISO II E III");
    struct Caso {
        int fat;
        const char* item1;
        const char* item2;
        const char* texto;
    };
    // For 95 the first item is sold by the piece: 5 at 20.00 in CX instead of 10 at 10.00 in PC,
    // with the total still 100.00. For 147 the second name replaces the item's description and the
    // formula's colour is added; 1 and 173 keep the plain item texts.
    for (const Caso& c :
         {Caso{1, "I|10||Parafuso 1 4|73181500|||5102|PC|10.0000|10.0000|100.00||PC|10.0000|10.0000||||",
               "I|11||Porca M6|73181500|||5102|UN|4.0000|25.0000|100.00||UN|4.0000|25.0000||||", ""},
          Caso{95, "I|10||Parafuso 1 4   |73181500|||5102|CX|5.0000|20.0000|100.00||PC|10.0000|10.0000||||",
               "I|11||Porca M6 PORCA SEXT  F1 1993 3|73181500|||5102|UN|4.0000|25.0000|100.00||UN|4.0000|25.0000||||",
               " Ord.Compra: OC-77"},
          Caso{147, "I|10||Parafuso 1 4   |73181500|||5102|PC|10.0000|10.0000|100.00||PC|10.0000|10.0000||||",
               "I|11||PORCA SEXT AZUL F1 1993 3|73181500|||5102|UN|4.0000|25.0000|100.00||UN|4.0000|25.0000||||",
               " Ord.Compra: OC-77 PRODUTOS C/No DA ONU \"0\" NAO CONSTAM NA LISTA DE PRODUTOS PERIGOSOS E NAO ESTAO SUJEITOS AS "
               "EXIGENCIAS DO DECRETO 95.044 DE 05/88 E PORTARIA No 2941 DE 05/88 -->LIQUIDOS INFLAMAVEIS N.E.: NO.ONU 1993, CLASSE "
               "RISCO:3, EMBALAGEM:2"},
          Caso{173, "I|10||Parafuso 1 4|73181500|||5102|PC|10.0000|10.0000|100.00||PC|10.0000|10.0000||||",
               "I|11||Porca M6|73181500|||5102|UN|4.0000|25.0000|100.00||UN|4.0000|25.0000||||",
               "Documento emitido por empresa optante pelo simples nacional nao gera direito a credito de iss e ipi, permite "
               "aproveitamento do credito de icms, nos termos do art. 23 da LC 123, no valor de R$ 0,00 correspondente a aliquota "
               "de 0%"}}) {
        contexto().FatModNf = c.fat;
        OpcoesArquivosNfe o = opcoes();
        // Stops before 203 and 204, whose warnings would need a script.
        o.nfFinal = 201;
        o.arquivo = QStringLiteral("Nota Fiscais");
        // With the old file gone the run has no overwrite question to ask, so no script is needed.
        QFile::remove(caminho("NFE_NFS.TXT"));
        GeraArquivosNfe(banco(), o, {});
        // The file is read as Latin-1 with CRLF line ends; reading it as UTF-8 would garble the
        // accents in the closing line.
        const QStringList linhas = QString::fromLatin1(le(caminho("NFE_NFS.TXT"))).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(linhas.contains(QString::fromLatin1(c.item1))) << c.fat << "\n" << linhas.join(u'\n').toStdString();
        EXPECT_TRUE(linhas.contains(QString::fromLatin1(c.item2))) << c.fat;
        EXPECT_TRUE(linhas.contains(base + QString::fromLatin1(c.texto))) << c.fat;
        // The lot of the first item is still stored, yet none of these four values writes a K
        // line.
        EXPECT_TRUE(linhas.filter(QRegularExpression(QStringLiteral("^K\\|"))).isEmpty()) << c.fat;
    }
}

TEST_P(ArquivosNfe, RegravarCanceladoEArquivoQueFalhaNaoParamOsOutros)
{
    // The clients file exists and its overwrite is refused: it stays as it
    // was. The invoice file's name is taken by a folder: that file fails
    // with the opening message; products and carriers are written.
    QFile antigo(caminho("NFE_CLI.TXT"));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("ANTIGO\r\n");
    antigo.close();
    ASSERT_TRUE(QDir().mkpath(caminho("NFE_NFS.TXT")));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Transportadora da NF 203 não cadastrada"), Botao::Ok);
        r.mensagem(Casa::texto("ARQUIVO " + caminho("NFE_CLI.TXT") + " Ja existe. Regravar ? ").titulo("Regravar"), Botao::Cancelar);
        // The order of the script shows the order of the run: carriers are checked before the
        // clients file is written, and the unregistered nature comes up only after that, ahead of
        // the invoice file's opening. That is why the run for "Produtos" below meets the carrier's
        // warning alone.
        r.mensagem(Casa::texto("CFOP não cadastrada: 5999"), Botao::Ok);
        r.mensagem(Casa::contem("NFE_NFS.TXT Ja existe. Regravar ?"), Botao::Ok);
        r.mensagem(Casa::texto("Erro na abertura do Arquivo 21").tipo(TipoMensagem::Aviso), Botao::Ok);
        GeraArquivosNfe(banco(), opcoes(), {});
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(le(caminho("NFE_CLI.TXT")), QByteArray("ANTIGO\r\n"));
    EXPECT_EQ(le(caminho("NFE_PRO.TXT")), arquivo(kProdutos));
    EXPECT_EQ(le(caminho("NFE_TRA.TXT")), arquivo(kTransportadoras));

    // "Arquivo" = "Produtos": only that file, after the same reading; a
    // range with no invoice writes nothing at all.
    QDir(pasta_).removeRecursively();
    QDir().mkpath(pasta_);
    OpcoesArquivosNfe o = opcoes();
    o.arquivo = QStringLiteral("Produtos");
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Transportadora da NF 203 não cadastrada"), Botao::Ok);
        GeraArquivosNfe(banco(), o, {});
    }
    EXPECT_EQ(QDir(pasta_).entryList(QDir::Files), QStringList{"NFE_PRO.TXT"});
    o.arquivo = QStringLiteral("Todos");
    // Above all the stored numbers, so no invoice is found. The listing still shows the products
    // file of the previous run and nothing new.
    o.nfInicial = 300;
    GeraArquivosNfe(banco(), o, {});
    EXPECT_EQ(QDir(pasta_).entryList(QDir::Files), QStringList{"NFE_PRO.TXT"});
}

TEST_P(ArquivosNfe, TelaRecusaFaixaDigitadaECancelaEntreNotas)
{
    TfoGeraArquivosNFe tela;
    // The screen takes today from this function, which fixes the default date that FormShow()
    // fills in.
    tela.hoje = [] { return kDiaArquivos; };
    tela.FormShow();
    EXPECT_EQ(tela.MaskEdit1->text(), "10/03/2026");
    EXPECT_EQ(tela.Edit2->text(), "999999");
    EXPECT_EQ(tela.ComboBox1->currentText(), "Todos");
    // Text in a range field is refused before anything is asked or read.
    for (const auto& [campo, texto, erro] :
         {std::tuple{tela.Edit1, "12a", "NF Inicial: \"12a\" não é um número inteiro válido."},
          std::tuple{tela.Edit2, " ", "NF Final: \"\" não é um número inteiro válido."},
          std::tuple{tela.MaskEdit1, "31/02/2026", "Emissao: \"31/02/2026\" não é uma data válida."}}) {
        // Puts the defaults back, so just one field is wrong in each pass. The blank typed in the
        // second is trimmed, hence the empty quotes in its message.
        tela.FormShow();
        campo->setText(QString::fromUtf8(texto));
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8(erro)), Botao::Ok);
        tela.Button1Click();
        EXPECT_EQ(r.pendentes(), 0) << texto;
    }
    EXPECT_FALSE(QFile::exists(caminho("NFE_CLI.TXT")));

    // A run from the screen: the save dialog's folder takes the files.
    tela.FormShow();
    tela.ComboBox1->setCurrentText(QStringLiteral("Clientes"));
    {
        DialogosRoteiro r;
        r.dialogo("SaveDialog1", [&](QDialog& d) {
            // Only the folder of the chosen path counts: CLI.TXT is picked, and the file written
            // is NFE_CLI.TXT. The cast needs the dialog to be a QFileDialog.
            static_cast<QFileDialog&>(d).selectFile(caminho("CLI.TXT"));
            return int(QDialog::Accepted);
        });
        r.mensagem(Casa::texto("Transportadora da NF 203 não cadastrada"), Botao::Ok);
        tela.Button1Click();
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(QDir(pasta_).entryList(QDir::Files), QStringList{"NFE_CLI.TXT"});
    EXPECT_EQ(le(caminho("NFE_CLI.TXT")), arquivo(kClientes));

    // Cancel pressed while the invoices are read: nothing is written.
    QFile::remove(caminho("NFE_CLI.TXT"));
    bool cancelou = false;
    AndamentoExportacao a;
    // The first progress text raises the flag, so the cancel takes effect at invoice 201. That is
    // before the carrier of 203 is looked up, and no dialog is scripted.
    a.mostra = [&](const QString&) { cancelou = true; };
    a.cancelado = [&] { return cancelou; };
    GeraArquivosNfe(banco(), opcoes(), a);
    EXPECT_TRUE(QDir(pasta_).entryList(QDir::Files).isEmpty());
}

TEST(ArquivoExportacao, GravacaoQueFalhaParaSoAqueleArquivo)
{
    // A device that refuses every write: the opening goes, the first line
    // fails with the system's code, later lines are refused silently.
    ArquivoExportacao a(QStringLiteral("/dev/full"));
    DialogosRoteiro r;
    r.mensagem(Casa::contem("Regravar ?"), Botao::Ok);
    // Scripted once for two calls to linha(): the second finds the file already failed and gives
    // no message. 28 is ENOSPC, which Linux returns for writes to /dev/full.
    r.mensagem(Casa::texto("Erro na gravacao: 28"), Botao::Ok);
    ASSERT_TRUE(a.abre());
    EXPECT_FALSE(a.linha(u"A|1.01"));
    EXPECT_FALSE(a.linha(u"B|"));
    EXPECT_TRUE(a.falhou());
    // fecha() reports the failure as well, so a caller that ignored the results of linha() still
    // learns of it.
    EXPECT_FALSE(a.fecha());
    EXPECT_EQ(r.pendentes(), 0);
}

TEST(ArquivosNfeTabelas, LimpezaNumerosSituacoesEGrupos)
{
    // The clean-up keeps the length; the mapped letters become plain ones.
    for (const auto& [entrada, saida] : {std::pair{"Açúcar Avó & Filhos Ltda.", "Ac car Avo E Filhos Ltda "},
                                         std::pair{"ÇÃÂÉÍÕÓ çãâéíõó", "CAAEIOO caaeioo"},
                                         std::pair{"á à ê ô ú ü ñ / , . | ;", "                       "},
                                         std::pair{"Rua 7-A", "Rua 7-A"}})
        EXPECT_EQ(LimpaTextoNfe(QString::fromUtf8(entrada)), QString::fromUtf8(saida)) << entrada;
    // Numbers: fixed decimals, a point, trimmed, no sign on a zero.
    EXPECT_EQ(numeroNfe(10.5, 3), "10.500");
    EXPECT_EQ(numeroNfe(12, 3), "12.000");
    EXPECT_EQ(numeroNfe(1234567.891, 2), "1234567.89");
    EXPECT_EQ(numeroNfe(-3.5, 2), "-3.50");
    // Rounds to zero at two places, and the minus sign must go with it.
    EXPECT_EQ(numeroNfe(-0.001, 2), "0.00");
    EXPECT_EQ(numeroNfe(2.5, 4), "2.5000");
    {
        // the same under a decimal-comma locale, as a Brazilian desktop runs
        const teste::LocaleComVirgula virgula;
        // The name is empty when the machine has no such locale, and the checks are then skipped
        // instead of failing.
        if (!virgula.nome.empty()) {
            EXPECT_EQ(numeroNfe(1234567.891, 2), "1234567.89") << virgula.nome;
            EXPECT_EQ(numeroNfe(-0.001, 2), "0.00") << virgula.nome;
        }
    }

    // The products file's tax situation: the first region's base and
    // substitution.
    struct Cst {
        std::optional<double> base;
        const char* sem;
        const char* com;
    };
    // No base and exactly 100 give 00, or 10 with substitution. Above 0 and below 100 is a reduced
    // base, 20 or 70. Zero, a negative value and one above 100 give 40 or 60, as 100.01 shows.
    for (const Cst& c : {Cst{std::nullopt, "00", "10"}, Cst{100.0, "00", "10"}, Cst{58.33, "20", "70"}, Cst{99.99, "20", "70"},
                         Cst{0.0, "40", "60"}, Cst{-1.0, "40", "60"}, Cst{100.01, "40", "60"}}) {
        EXPECT_EQ(CstProdutoNfe(c.base, false), c.sem) << c.base.value_or(-99);
        EXPECT_EQ(CstProdutoNfe(c.base, true), c.com) << c.base.value_or(-99);
    }

    // The item's ICMS group by the last two characters of its situation.
    const auto m = [](double v) { return Moeda::deDouble(v); };
    // In order: taxed base, exempt part, ICMS, substitution ICMS and rate. semIsento has neither
    // the exempt part nor the substitution.
    const IcmsItemNfe v{m(58.33), m(41.67), m(10.5), m(5.25), 18};
    const IcmsItemNfe semIsento{m(58.33), Moeda(), m(10.5), Moeda(), 18};
    struct Grupo {
        const char* sit;
        IcmsItemNfe valores;
        const char* linha;
    };
    // The situation's first character becomes the line's first value after the group, so 241 gives
    // N06|2|41. In N04 the percentage is 58.33 over 58.33 plus 41.67; without the exempt part it
    // is 0.00. In N03, 50.00 is 5.25 over 10.50 as a percentage. For 030 and 090 the text is
    // empty, as in invoice 203, where the N line stands alone.
    for (const Grupo& g : {Grupo{"000", v, "N02|0|00|0|58.33|18.00|10.50|"},
                           Grupo{"110", v, "N03|1|10|0|58.33|18.00|10.50|0|||10.50|50.00|5.25|"},
                           Grupo{"010", semIsento, "N03|0|10|0|58.33|18.00|10.50|0|||10.50|0.00|0.00|"},
                           Grupo{"020", v, "N04|0|20|0|58.33|58.33|18.00|10.50|"},
                           Grupo{"020", semIsento, "N04|0|20|0|0.00|58.33|18.00|10.50|"},
                           Grupo{"040", v, "N06|0|40|0|"},
                           Grupo{"241", v, "N06|2|41|0|"},
                           Grupo{"050", v, "N06|0|50|0|"},
                           Grupo{"051", v, "N07|0|51|0|0|0|0|0|"},
                           Grupo{"060", v, "N08|0|60|0|0|"},
                           Grupo{"070", v, "N09|0|70|0|58.33|58.33|18.00|10.50|0|0|0|0|0|0|"},
                           Grupo{"030", v, ""},
                           Grupo{"090", v, ""}})
        EXPECT_EQ(GrupoIcmsNfe(QString::fromLatin1(g.sit), g.valores), QString::fromLatin1(g.linha)) << g.sit;
}

// Covers the TEST_P cases only; the two plain TEST suites use no database and run once.
KRAV_NOS_DOIS_MOTORES(ArquivosNfe);

} // namespace
