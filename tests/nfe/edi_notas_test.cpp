// The EDI invoice files of layout A and of the three members of layout B:
// one small company written whole, byte for byte, in each; the summary of
// a number's two headers; the marks set after the file (all or none, also
// when the station dies inside the marking); and the number forms.

#include "nfe_fixture.h"

#include "nfe/TfoGeraArqEDI.h"
#include "nfe/TfoGeraArquivoEDIKlin.h"
#include "nfe/edi_klin.h"
#include "nfe/edi_notas.h"
#include "nfe/registro_fixo.h"
#include "products/tabelas_produtos.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace krav;
using teste::arquivo;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaItem;
using teste::gravaLinha;
using teste::gravaNota;
using teste::le;
using teste::kHoje;

namespace {

// The company of the fixture below, inclusion, each buyer.
const char* const kAzaleia = R"(11112223330001440004711   12345678000195VN2026031098765432000110CIF000030000037.5000000035.250CAI000000000308.640000000000000030.860000000000000800.000000000000000096.000000000000000000.000000000000000000.000000000000000950.000000000000000005.000000000000000003.000000000000000000.000000000000000010.000000000000000000.000000000000000000.000000000000001037.250000
20120260409000000000493.630000
20220260310000000000493.620000
20320260509000000000050.000000
300000900
300000901
400106101TENIS CORRIDA MPR 00000000002.50000000000000.000000000000123.456700010.000000012.000000000.000000012.000000000.000000REF-10       
5112223330001440003211  
400206101PALMILHA       UN 00000000003.00000000000000.000000000000010.000000000.000000012.000000000.000000000.000000000.000000REF-11       
412006101TENIS CORRIDA MPR 00000000001.00000000000000.000000000000001.000000010.000000000.000000000.000000012.000000000.000000REF-10       
412105933PALMILHA       UN 00000000001.00000000000000.000000000000050.123500000.000000000.000000000.000000000.000000000.000000REF-11       
11112223330001440004712   12345678000195VN2026031100000000000000FOB000000000000.0000000000.000   000000000000.000000000000000000.000000000021474836.480000000000000000.000000000000000000.000000000000000000.000000000021474836.480000000000000000.000000000000000000.000000000000000000.000000000000000000.000000000000000000.000000000000000000.000000000021474836.480000
400105102TENIS CORRIDA MPR 00000000001.00000000000000.000000021474836.480000010.000000000.000000000.000000012.000000000.000000REF-10       
)";
const char* const kBison = R"(C0004711   12345678000195112223330001440000000000000020260310V6101593300000000960000000008000000000000000000000000000000000000000000000000308600000003086400000000000000000000000000000000100000000000000098765432000110000000000300000000000250000000095000000000103725000000005000       
I0004711   1234567800019501CLI-10         OC-1      000002500PR F01-PLANO-00000123456700000000308612000010000TN000000                  0000000000006101V000000000000000000000000000000000000000000000                                                                                      
I0004711   1234567800019502               OC-2      000003000UN           00000010000000000000000012004000000IN000000                  0000000000006101V000000000000000000000000000000000000000000000                                                                                      
I0004711   1234567800019500CLI-10                   000001000PR F01-PLANO-00000001000000000000000000000000000IN000000                  0000000000006101V000000000000000000000000000000000000000000000                                                                                      
V0004711   123456780001950004711-A 00000004936320260409                                                                            
V0004711   123456780001950004711-B 00000004936220260310                                                                            
V0004711   123456780001950004711-U 00000000500020260509                                                                            
C0004712   12345678000195112223330001440000000000000020260311V5102000000000000000000214748364800000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000002147483648002147483648002147483648       
I0004712   1234567800019501CLI-10                   000001000PR           21474836480000000000000000000000000IN000000                  0000000000005102V000000000000000000000000000000000000000000000                                                                                      
)";
const char* const kPaqueta = R"(C0004711   123456780001951122233300014420260310V6101593300000000960000000008000000000000000000000000000000000000000000000000308600000003086400000000000000000000000000000000100000000000000098765432000110000000000300000000000250000000095000000000103725000000005000       00000000000000000000000000000000050000020
I0004711   1234567800019501CLI-10         OC-1      0000025000PR F01-PLANO-0000000123456700000000003086120000010000TN000000                  0000000000006101V000000000000000000000000000000000000000000000                                                                                      000010              000000000000000000000000                                 64029990            00000000000000030864
I0004711   1234567800019502               OC-2      0000030000UN           0000000010000000000000000000120004000000IN000000                  0000000000006101V000000000000000000000000000000000000000000000                                                                                      000011              000000000000000000000000                                 64069090            00000000000000000000
I0004711   1234567800019500CLI-10                   0000010000PR F01-PLANO-0000000001000000000000000000000000000000IN000000                  0000000000006101V000000000000000000000000000000000000000000000                                                                                      000010              000000000000000000000000                                 64029990            00000000000000000000
V0004711   12345678000195030004711-A 0000000493632026040900000000000000000000                                                                            
V0004711   12345678000195030004711-B 0000000493622026031000000000000000000000                                                                            
V0004711   12345678000195030004711-U 0000000050002026050900000000000000000000                                                                            
C0004712   123456780001951122233300014420260311V5102000000000000000000214748364800000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000002147483648002147483648002147483648       00000000000000000000000000000000000000000
I0004712   1234567800019501CLI-10                   0000010000PR           0021474836480000000000000000000000000000IN000000                  0000000000005102V000000000000000000000000000000000000000000000                                                                                      000010              000000000000000000000000                                 64029990            00000000000000000000
)";
// Here the note number has six digits, the receivables share one V line of six slots, and unused
// slots are blanks and zeros, so 4712 has a V line though it owes nothing. The receivable due on
// the entry date carries 88888888 in place of its date. The plan keeps seven characters,
// "PLANO-7", where kBison keeps six.
const char* const kWestCoast = R"(C004711   12345678000195112223330001440000000000000020260310V6101593300000000960000000008000000000000000000000000000000000000000000000000308600000003086400000000000000000000000000000000100000000000000098765432000110000000000300000000000250000000095000000000103725000000005000       
I004711   1234567800019501CLI-10         OC-1      000025000PR F01-PLANO-70000012345670000000030861200001000TN000000                  0000000000006101V000000000000000000000000000000000000000000000                                                                                      
I004711   1234567800019502               OC-2      000030000UN            0000001000000000000000001200400000IN000000                  0000000000006101V000000000000000000000000000000000000000000000                                                                                      
I004711   1234567800019500CLI-10                   000010000PR F01-PLANO-70000000100000000000000000000000000IN000000                  0000000000006101V000000000000000000000000000000000000000000000                                                                                      
V004711   123456780001950004711-A 000000049363202604090004711-B 000000049362888888880004711-U 00000000500020260509          000000000000                  000000000000                  000000000000                                                                                    
C004712   12345678000195112223330001440000000000000020260311V5102000000000000000000214748364800000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000002147483648002147483648002147483648       
I004712   1234567800019501CLI-10                   000010000PR            2147483648000000000000000000000000IN000000                  0000000000005102V000000000000000000000000000000000000000000000                                                                                      
V004712   12345678000195          000000000000                  000000000000                  000000000000                  000000000000                  000000000000                  000000000000                                                                                    
)";

// Each case starts from the company written by fixture() and an empty output folder. opcoes()
// answers the file question without a dialog, and marcas() reads back which headers were marked as
// sent.
class EdiNotas : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasNfe();
        registraTabelasProdutos();
        pasta_ = amb().pasta() + QStringLiteral("/edi");
        QDir().mkpath(pasta_);
        // Runs last, since it inserts into the tables registered above.
        fixture(banco());
    }

public:
    /// Two invoices of client 5: 4711 with a type-2 twin (sizes 34, 35, 36,
    /// an item numbered 120, a remittance, three receivables of which one
    /// is due on the entry date), and 4712 of 21,474,836.48 without
    /// receivables; headers of a coupon series, another client and nature
    /// 0 stay out.
    static void fixture(Banco& b)
    {
        garanteTabelasEdi(b);
        // The letters number the instalments: "-A" is 1 and "-B" is 2 although B falls due first.
        // "-U" is not among them and takes its order by due date, 3.
        b.executa(QStringLiteral("UPDATE Filial SET CGC = '12345678000195', TIPO_DUPL = 'ABCDEFGHIJKL' WHERE Filial = 1"));
        b.executa(QStringLiteral("DELETE FROM Clifor"));
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 5}, {"NOME", "Calcados Sul"}, {"CGC", "11222333000144"}});
        // Exists so that note 4714 has a valid owner other than the client asked for.
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 6}, {"NOME", "Outro"}, {"CGC", "12345678909"}});
        // Only 4711 names this carrier; in layout A the CGC field of 4712 is filled with zeros
        // instead.
        gravaLinha("Transpor", {{"Tr_Codigo", 20}, {"TR_NOME", "Transp"}, {"TR_CGC", "98765432000110"}});
        // This TIPO_EDI is the operation code that layout A prints after the branch's CGC. The
        // column of the same name in Notas is something else: the mark of the last function sent.
        gravaLinha("HISTEST", {{"Est_Hist", 501}, {"DESCR_HIST", "VENDA"}, {"TIPO_EDI", "VN"}});
        // Layout A cuts NOME3 to 15 characters, "TENIS CORRIDA M", and the unit follows directly.
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "Tenis"}, {"NOME3", "TENIS CORRIDA MASCULINO"},
                                {"UNID_DIPI", "PR"}, {"PER_IPI_S", 10.0}, {"REFERENCIA", "REF-10"}, {"CLAS_FISC", "64029990"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 11}, {"NOME1", "Palmilha"}, {"NOME3", "PALMILHA"},
                                {"UNID_DIPI", "UN"}, {"PER_IPI_S", 0.0}, {"REFERENCIA", "REF-11"}, {"CLAS_FISC", "64069090"}});
        // Two regions with different rates: layout A shows 12 for product 10 even in item 120,
        // which has no rate of its own, so the row of region 1 is the one used and the 7 of region
        // 2 must not appear.
        gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 10}, {"REGIAOFISC", "2"}, {"ALIQUOTA", 7.0}});
        gravaLinha("Aliqbase", {{"Filial", 1}, {"Cod_Reduz", 10}, {"REGIAOFISC", "1"}, {"ALIQUOTA", 12.0}});
        // Only product 10 has a client code. Product 11 leaves the field blank in layout B, and in
        // the files made per invoice it brings up a message.
        gravaLinha("PREDIUN5", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 10}, {"Produto", "CLI-10"}});
        // Order 900 exists and order 901 does not, so item 2 has no factory and plan. The fields
        // are cut: "F01-SUL" gives "F01-" and "PLANO-77" gives "PLANO-".
        gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", "0"}, {"Num_Pdcp", 900}, {"Cod_Clifor", 5}, {"Num_Item", 1},
                             {"Sequencia", 1}, {"Cod_Reduz", 10}, {"Fabrica", "F01-SUL"}, {"Plano", "PLANO-77"}});

        // Values that change form on the way out: FRT_CIFFOB 1 is written "CIF" (4712, without it,
        // gets "FOB"), "CAIXA" is cut to "CAI", and the expenses 1.0 + 2.0 are one amount of 3.00.
        gravaNota(4711, 5, {{"Nat_Oper", 6101}, {"Est_Hist", 501}, {"Tr_Codigo", 20}, {"FRT_CIFFOB", 1}, {"QT_VOLUME", 3.0},
                            {"PESO_BRUT", 37.5}, {"PESO_LIQUI", 35.25}, {"ESPEC_VOLU", "CAIXA"}, {"VLR_NOTA", 987.25},
                            {"BT_IPI", 308.64}, {"VLR_IPI", 30.86}, {"BT_ICMS", 800.0}, {"BI_ICMS", 100.0}, {"VLR_ICMS", 96.0},
                            {"VLR_DESCON", 5.0}, {"DESPES_ISE", 1.0}, {"DESPES_TRI", 2.0}, {"FRETE_NO", 10.0}});
        // The amounts agree with each other: 2.5 x 123.4567 is 308.64 after rounding, and 10 % of
        // that is 30.86.
        gravaItem(4711, 1, 5, 1, {{"Cod_Reduz", 10}, {"QUANTIDADE", 2.5}, {"PRECO_UNIT", 123.4567}, {"ALIQ_ICMS", 12.0},
                                  {"AliquotaIPI", 10.0}, {"VLR_IPI", 30.86}, {"BT_IPI", 308.64}, {"SIT_TRIBUT", "000"},
                                  {"Unid_Pad", "PR"}, {"Nat_Oper", 6101}, {"ORDCOMPCLI", "OC-1"}, {"Ord_Compra", 900},
                                  {"It_OrdComp", 1}, {"TAMANHO", "34"}});
        gravaItem(4711, 1, 5, 2, {{"Cod_Reduz", 11}, {"QUANTIDADE", 3.0}, {"PRECO_UNIT", 10.0}, {"ALIQ_ICMS", 12.0},
                                  {"SIT_TRIBUT", "040"}, {"Unid_Pad", "UN"}, {"Nat_Oper", 6101}, {"ORDCOMPCLI", "OC-2"},
                                  {"Ord_Compra", 901}, {"It_OrdComp", 1}, {"TAMANHO", "35"}});
        // The number 120 tests the width of the item field: three digits hold it in layout A, two
        // do not in layout B. It shares order 900 with item 1, and layout A must still list that
        // order once.
        gravaItem(4711, 1, 5, 120, {{"Cod_Reduz", 10}, {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 1.0}, {"SIT_TRIBUT", "000"},
                                    {"Unid_Pad", "PR"}, {"Nat_Oper", 6101}, {"Ord_Compra", 900}, {"It_OrdComp", 1},
                                    {"TAMANHO", "36"}});
        // Belongs to item 1 alone, so layout A writes its "5" line with remittance 321, series 1,
        // right after that item.
        gravaLinha("NFREMESSA", {{"Filial", 1}, {"Num_Nota", 4711}, {"Tipo_Nota", 1}, {"Cod_clifor", 5}, {"Dt_Entrada", kHoje},
                                 {"Num_Item", 1}, {"Item", 1}, {"Nf_Remessa", 321}, {"Serie", "1"}});
        // The twin has the same number and client but type 2. Its amounts are added to those of
        // the type-1 header, and its nature 5933 stands beside 6101 in layout B.
        gravaNota(4711, 5, {{"Nat_Oper", 5933}, {"Est_Hist", 501}, {"VLR_NOTA", 50.0}, {"VLR_ISSQN", 2.5}, {"BO_ICMS", 50.0}}, 2);
        // Layout A numbers this item 121, one after the last of the type-1 header, so that numbers
        // do not repeat within the note. The price is rounded to four decimals and filled up to
        // six: 50.123456 becomes 50.123500.
        gravaItem(4711, 2, 5, 1, {{"Cod_Reduz", 11}, {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 50.123456}, {"SIT_TRIBUT", "090"},
                                  {"Unid_Pad", "UN"}, {"Nat_Oper", 5933}});
        // 493.63 + 493.62 make the 987.25 of the type-1 header and 50.00 is the twin's total. B is
        // due on the entry date itself, the case that kWestCoast writes differently.
        for (const auto& [dup, venc, valor] : {std::tuple{"0004711-A", QDate(2026, 4, 9), 493.63},
                                               std::tuple{"0004711-B", kHoje, 493.62}, std::tuple{"0004711-U", QDate(2026, 5, 9), 50.0}})
            gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", dup}, {"DATA_ENT", kHoje},
                                    {"Nota", 4711}, {"DATA_VEN", venc}, {"VALOR", valor}});

        // 21474836.48 is 2147483648 in cents, one more than a signed 32-bit integer holds, so a
        // conversion through such an integer would show in the files.
        gravaNota(4712, 5, {{"Nat_Oper", 5102}, {"Est_Hist", 501}, {"VLR_NOTA", 21474836.48}, {"BT_ICMS", 21474836.48}},
                  1, kHoje.addDays(1));
        // The item must carry the header's date, one day after kHoje, to belong to it.
        gravaItem(4712, 1, 5, 1, {{"Cod_Reduz", 10}, {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 21474836.48}, {"SIT_TRIBUT", "000"},
                                  {"Unid_Pad", "PR"}, {"Nat_Oper", 5102}}, kHoje.addDays(1));

        // These three notes lie in the period and the number range; each has exactly one reason to
        // be left out, so a filter that is lost shows as an extra note.
        gravaNota(4713, 5, {{"Nat_Oper", 5102}, {"SERIE", "CUP"}, {"VLR_NOTA", 1.0}});
        gravaNota(4714, 6, {{"Nat_Oper", 5102}, {"VLR_NOTA", 1.0}});
        gravaNota(4715, 5, {{"Nat_Oper", 0}, {"VLR_NOTA", 1.0}});
    }

    OpcoesEdi opcoes(DestinoEdi destino, FuncaoEdi funcao = FuncaoEdi::Inclusao)
    {
        OpcoesEdi o;
        o.destino = destino;
        o.funcao = funcao;
        o.cliente = 5;
        o.inicio = QDate(2026, 3, 1);
        o.fim = QDate(2026, 3, 31);
        // The first number of the range also names the file: 4700 gives "AZ004700.TXT".
        o.notaInicial = 4700;
        // Stands in for the save dialog: it notes the proposed name for the case to check and
        // accepts it inside the test folder. It captures this, so the options must not outlive the
        // fixture.
        o.escolheArquivo = [this](const QString& nome) {
            propostos_ << nome;
            return std::optional<QString>(pasta_ + u'/' + nome);
        };
        return o;
    }
    // Lists the marked headers as "number/type=function", for example "4711/2=1" for the twin
    // after an inclusion. Headers with an empty mark are not listed, so an empty list means that
    // nothing was marked.
    QStringList marcas()
    {
        QStringList r;
        QSqlQuery q = banco().executa(
            QStringLiteral("SELECT Num_Nota, Tipo_Nota, TIPO_EDI FROM Notas WHERE TIPO_EDI <> '' ORDER BY Num_Nota, Tipo_Nota"));
        while (q.next())
            r << q.value(0).toString() + u'/' + q.value(1).toString() + u'=' + q.value(2).toString();
        return r;
    }

    QString pasta_;
    QStringList propostos_;
};

} // namespace

TEST_P(EdiNotas, ArquivoInteiroDeCadaDestinoEMarcasDepois)
{
    const std::tuple<DestinoEdi, const char*, const char*> casos[] = {
        {DestinoEdi::Azaleia, "AZ004700.TXT", kAzaleia},
        {DestinoEdi::Bison, "BZ004700.TXT", kBison},
        {DestinoEdi::Paqueta, "PQ004700.TXT", kPaqueta},
        {DestinoEdi::WestCoast, "WC004700.TXT", kWestCoast},
    };
    for (const auto& [destino, nome, esperado] : casos) {
        SCOPED_TRACE(nome);
        // Without this reset the second destination would find its headers already sent and ask
        // whether to write them again, a question for which this case has no answer ready.
        banco().executa(QStringLiteral("UPDATE Notas SET TIPO_EDI = ''"));
        propostos_.clear();
        const ResultadoEdi r = GeraArquivoEdi(banco(), opcoes(destino));
        EXPECT_EQ(propostos_, QStringList{QString::fromLatin1(nome)});
        EXPECT_EQ(le(r.arquivo), arquivo(esperado));
        // 4711 counts once although it has two headers.
        EXPECT_EQ(r.notas, 2);
        // Both headers of 4711 and the one of 4712, with the function code.
        EXPECT_EQ(marcas(), (QStringList{"4711/1=1", "4711/2=1", "4712/1=1"}));
    }
    // Every line has its table's length.
    for (DestinoEdi d : {DestinoEdi::Bison, DestinoEdi::Paqueta, DestinoEdi::WestCoast})
        for (char reg : {'C', 'I', 'V'}) {
            const TabelaRegistro& t = tabelaEdiB(d, reg);
            // Positions start at 1, so a last field at position 10 with width 3 ends at 10 + 3 - 1
            // = 12, which has to be the length of the record.
            EXPECT_EQ(t.campos.back().posicao + t.campos.back().largura - 1, t.comprimento) << int(d) << reg;
        }
}

TEST_P(EdiNotas, DuplicatasSoDaPropriaNota)
{
    // The period's receivables are read at once: those under the same note
    // number of another client, entry date, system or branch stay out.
    for (const auto& [filial, sistema, cliente, entrada, nota, dup] :
         {std::tuple{1, "0", 6, kHoje, 4711, "0004711-Z"}, std::tuple{1, "0", 5, kHoje.addDays(2), 4711, "0004711-Y"},
          std::tuple{1, "F", 5, kHoje, 4711, "0004711-X"}, std::tuple{2, "0", 5, kHoje, 4711, "0004711-W"},
          std::tuple{1, "0", 5, kHoje, 4712, "0004712-A"}}) // 4712 was entered the next day
        gravaLinha("Duplicat", {{"Filial", filial}, {"SISTEMA", sistema}, {"Cod_Clifor", cliente}, {"DUPLICATA", dup},
                                {"DATA_ENT", entrada}, {"Nota", nota}, {"DATA_VEN", entrada}, {"VALOR", 1.0}});
    // The files must stay byte for byte those of the company without the extra rows. Both ways of
    // writing receivables are tried: a line for each in layout A, slots of one line in the other.
    // A row let in by mistake would show as an instalment of 1.00.
    for (const auto& [destino, esperado] : {std::pair{DestinoEdi::Azaleia, kAzaleia}, std::pair{DestinoEdi::WestCoast, kWestCoast}}) {
        // Clears the marks of the previous round, which would otherwise bring up the question
        // about notes already sent.
        banco().executa(QStringLiteral("UPDATE Notas SET TIPO_EDI = ''"));
        EXPECT_EQ(le(GeraArquivoEdi(banco(), opcoes(destino)).arquivo), arquivo(esperado)) << int(destino);
    }
}

TEST_P(EdiNotas, FuncoesPerguntasEExclusao)
{
    // 4711 was sent before, 4712 never: an exclusion asks about 4712 and
    // leaves it out on "No"; layout A writes only the header record of
    // each note and marks nothing.
    banco().executa(QStringLiteral("UPDATE Notas SET TIPO_EDI = '1' WHERE Num_Nota = 4711"));
    {
        DialogosRoteiro r;
        // The single scripted question is about 4712. The headers of 4711 are marked as sent,
        // which is what an exclusion expects, so nothing is asked about them.
        r.mensagem(Casa::texto("Registro EDI desta nota fiscal nao foi gerado. 4712 Regravar ?"), Botao::Nao);
        const ResultadoEdi res = GeraArquivoEdi(banco(), opcoes(DestinoEdi::Azaleia, FuncaoEdi::Exclusao));
        // The header record of 4711 is 363 characters long; 365 bytes take its line end along and
        // stop before the receivables.
        QByteArray linha1 = arquivo(kAzaleia).left(365);
        // The second character of the record is the function code: the expected text was written
        // for an inclusion, "1", and an exclusion has "3".
        linha1[1] = '3';
        EXPECT_EQ(le(res.arquivo), linha1);
        EXPECT_EQ(res.marcadas, 0);
    }
    // Still the marks set by hand at the start, "1" and not "3".
    EXPECT_EQ(marcas(), (QStringList{"4711/1=1", "4711/2=1"}));
    // Layout B marks in every function.
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Registro EDI desta nota fiscal nao foi gerado. 4712 Regravar ?"), Botao::Nao);
        GeraArquivoEdi(banco(), opcoes(DestinoEdi::WestCoast, FuncaoEdi::Exclusao));
    }
    // Here the exclusion replaces the mark of both headers of 4711. 4712, left out by the answer,
    // stays unmarked.
    EXPECT_EQ(marcas(), (QStringList{"4711/1=3", "4711/2=3"}));
    // An inclusion over sent headers asks; "No" on the type-1 header
    // leaves its number out, twin included (it has no summary row).
    {
        DialogosRoteiro r;
        // The same text comes twice because each header of 4711 asks for itself: first the type-1
        // header, answered "No", then the twin, answered "Yes".
        r.mensagem(Casa::texto("Registro EDI desta nota fiscal ja foi gerado. 4711 Regravar ?"), Botao::Nao);
        r.mensagem(Casa::texto("Registro EDI desta nota fiscal ja foi gerado. 4711 Regravar ?"), Botao::Sim);
        const ResultadoEdi res = GeraArquivoEdi(banco(), opcoes(DestinoEdi::Bison));
        EXPECT_EQ(res.notas, 1);
        EXPECT_TRUE(le(res.arquivo).startsWith("C0004712"));
    }
    // The "Yes" for the twin had no effect: both headers of 4711 keep the 3 of the exclusion and
    // just 4712 is marked with 1.
    EXPECT_EQ(marcas(), (QStringList{"4711/1=3", "4711/2=3", "4712/1=1"}));
}

TEST_P(EdiNotas, RecusasNaoGravamNemMarcam)
{
    // An amount wider than its field refuses the run before the file.
    banco().executa(QStringLiteral("UPDATE Notas SET VLR_NOTA = 12345678901.23 WHERE Num_Nota = 4712"));
    {
        DialogosRoteiro r;
        // With two implied decimals the amount needs 13 digits, 1234567890123, and the field has
        // 12. Text and position are compared in full because they are all the user gets to find
        // the value.
        r.mensagem(Casa::texto("Nota 4712: O valor 12345678901.23 não cabe no campo da posição 253 (12 caracteres)\n"
                               "Nenhum arquivo foi gravado."),
                   Botao::Ok);
        EXPECT_TRUE(GeraArquivoEdi(banco(), opcoes(DestinoEdi::Bison)).arquivo.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(pasta_ + QStringLiteral("/BZ004700.TXT")));
    // 4711 fits its fields and is still not marked: one note that fails stops the whole run.
    EXPECT_TRUE(marcas().isEmpty());
    // A refused overwrite leaves the old file and marks nothing.
    banco().executa(QStringLiteral("UPDATE Notas SET VLR_NOTA = 1 WHERE Num_Nota = 4712"));
    QFile antigo(pasta_ + QStringLiteral("/BZ004700.TXT"));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("antigo");
    antigo.close();
    {
        DialogosRoteiro r;
        // The amount fits again, so the run gets as far as the overwrite question, and Cancel
        // there must undo nothing because nothing has been written.
        r.mensagem(Casa::contem("Ja existe. Regravar ?"), Botao::Cancelar);
        EXPECT_TRUE(GeraArquivoEdi(banco(), opcoes(DestinoEdi::Bison)).arquivo.isEmpty());
    }
    EXPECT_EQ(le(antigo.fileName()), QByteArray("antigo"));
    EXPECT_TRUE(marcas().isEmpty());
}

TEST_P(EdiNotas, EstacaoMortaNaMarcacaoDeixaTodasOuNenhuma)
{
    // The station dies inside the marking transaction: the file is whole
    // (closed before), and no header is marked.
    {
        // Runs the export in a second process, since a process killed on purpose would take the
        // test along. The "3" picks the destination, as the WC file name below shows, and
        // "mata:marca" names the point at which it dies.
        teste::OutraEstacao outra({"edi", "EMPRESA", "3", pasta_, "mata:marca"}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        // A crash exit proves that the process was killed at that point. A normal end would mean
        // that the point was never reached and the checks below would prove nothing. Its output is
        // printed on failure.
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
    }
    EXPECT_EQ(le(pasta_ + QStringLiteral("/WC004700.TXT")), arquivo(kWestCoast));
    EXPECT_TRUE(marcas().isEmpty());
    // Left alone, it marks all three.
    QFile::remove(pasta_ + QStringLiteral("/WC004700.TXT"));
    {
        // The same run without the kill shows that the marks missing above were due to the death
        // and not to the arguments. The old file is removed first so that no overwrite question
        // comes up.
        teste::OutraEstacao outra({"edi", "EMPRESA", "3", pasta_, "nenhum"}, "marcadas:3");
        outra.processo().waitForFinished(30000);
    }
    EXPECT_EQ(marcas(), (QStringList{"4711/1=1", "4711/2=1", "4712/1=1"}));
}

TEST_P(EdiNotas, DuasEstacoesComResumosProprios)
{
    // A station holding its summary rows while another runs the screen for
    // the same client and period keeps its own: both files are whole.
    teste::OutraEstacao outra({"edi", "EMPRESA", "3", pasta_, "espera:resumos"}, "espera");
    // Runs from start to end, marks included, while the other station is held with its summary
    // rows already gathered.
    EXPECT_EQ(le(GeraArquivoEdi(banco(), opcoes(DestinoEdi::Bison)).arquivo), arquivo(kBison));
    // Only now may the other station go on to write its file. If the run above had cleared or
    // replaced its rows, the comparison below would fail.
    outra.libera();
    EXPECT_EQ(le(pasta_ + QStringLiteral("/WC004700.TXT")), arquivo(kWestCoast));
    // Both runs are inclusions over the same headers, so the marks are the same whichever station
    // sets them last.
    EXPECT_EQ(marcas(), (QStringList{"4711/1=1", "4711/2=1", "4712/1=1"}));
}

TEST_P(EdiNotas, TelaConfereCamposERoda)
{
    TfoGeraArqEDI tela;
    // The choice in the box decides the layout, so the case pins the default before it selects
    // another entry by index.
    EXPECT_EQ(tela.ComboBox1->currentText(), QStringLiteral("Azaleia"));
    EXPECT_TRUE(tela.rbInc->isChecked());
    tela.edCodClifor->setText(QStringLiteral("5"));
    tela.meDataIni->setText(QStringLiteral("01/03/2026"));
    tela.meDataFim->setText(QStringLiteral("31/03/2026"));
    tela.edNotaIni->setText(QStringLiteral("4700"));
    // One wrong field at a time, with the whole message compared. 31/02/2026 has the right shape
    // but is no day of the calendar, so checking the digits alone would let it pass.
    for (const auto& [campo, texto, erro] :
         {std::tuple{tela.meDataFim, "31/02/2026", "Data Final: \"31/02/2026\" não é uma data válida."},
          std::tuple{tela.edNotaFim, "9x", "NF Final: \"9x\" não é um número inteiro válido."}}) {
        const QString antes = campo->text();
        campo->setText(QString::fromUtf8(texto));
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8(erro)), Botao::Ok);
        tela.Button1Click();
        EXPECT_EQ(r.pendentes(), 0) << texto;
        // Puts the good value back, so that the next round fails because of its own field and not
        // this one.
        campo->setText(antes);
    }
    // Index 3 must be the destination whose expected bytes are kWestCoast; the order of the
    // entries in the box is tied to the layout.
    tela.ComboBox1->setCurrentIndex(3);
    {
        DialogosRoteiro r;
        // The screen asks through a real file dialog. The handler picks a name other than the
        // proposed one, which shows that the user's choice is what gets written.
        r.dialogo("", [&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(pasta_ + QStringLiteral("/escolhido.txt"));
            return int(QDialog::Accepted);
        });
        tela.Button1Click();
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(le(pasta_ + QStringLiteral("/escolhido.txt")), arquivo(kWestCoast));
    EXPECT_EQ(marcas().size(), 3);
}

// The one buyer's files of the same company with its April invoice.
const char* const kKlin4711 = R"(C0004711   12345678000195112223330001440000000000000020260310V6101593300000000960000000008000000000001000000000000500000000000000000000000308600000003086400000000000000000000000000000000100000000000000000000000000000000000000000000000000000000000094639000000098725000000098725       
I0004711   1234567800019501CLI-10                   000006500             0000000001000000000000000000000000TN000000   0000000000000000000000000006101R000000000000000000000000000000000000000000000                                                                                      
G0004711   12345678000195          CLI-10         AB 34 000002500
G0004711   12345678000195          CLI-10         AB 35 000003000
G0004711   12345678000195          CLI-10         AB 36 000001000
V0004711   123456780001950004711-A 000000049363202604090004711-B 000000049362202603100004711-U 00000000500020260509                                                                                                                                                                     
)";
// An item without size or order still gets its G line, with "000" and a blank size. The letter
// after the date is "B" here and in the other two invoices without receivables, while kKlin4711
// has "V", and none of the three ends in a V line.
const char* const kKlin4712 = R"(C0004712   12345678000195112223330001440000000000000020260311B5102000000000000000000214748364800000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000002147483648002147483648000000000000       
I0004712   1234567800019501CLI-10                   000001000             0021474836480000000000000000000000TN000000   0000000000000000000000000005102R000000000000000000000000000000000000000000000                                                                                      
G0004712   12345678000195          CLI-10         000   000001000
)";
// The invoice of the coupon series, which the other layouts leave out, is written here. It has no
// items, so its file is the C line alone.
const char* const kKlin4713 = R"(C0004713   12345678000195112223330001440000000000000020260310B5102000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000100000000000100000000000000       
)";
const char* const kKlin4716 = R"(C0004716   12345678000195112223330001440000000000000020260402B5124000000000000000000000000150000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000012500000000000000000000000000000000000000000000010000000000010000000000000000       
I0004716   1234567800019501CLI-10         OC-9      000006000             0000000007500000000000001200510000TN0000150   CLI-10         0000000000005124R000000000000000000000000000000000000000000000                                                                                      
G0004716   12345678000195OC-9      CLI-10         AB 34 000002000
G0004716   12345678000195OC-9      CLI-10         AB 35 000003000
G0004716   12345678000195OC-9      CLI-10         AB 36 000001000
I0004716   1234567800019502NAO CADASTRADO*OC-9      000004000             0000000007500000000000001200510000TN000000   0000000000000000000000000005124R000000000000000000000000000000000000000000000                                                                                      
G0004716   12345678000195OC-9                     AB 37 000004000
I0004716   1234567800019503CLI-10         OC-9      000001000             0000000007500000000000001200510000TN000000   0000000000000000000000000005124R000000000000000000000000000000000000000000000                                                                                      
G0004716   12345678000195OC-9      CLI-10         AB 38 000001000
)";

// The one buyer's files: a file per invoice, from the same company and an
// April invoice of groups of sizes.
class EdiKlin : public EdiNotas {
protected:
    void SetUp() override
    {
        // Has to come first: it creates the tables and the Pdcpi row that the statements below
        // change.
        EdiNotas::SetUp();
        banco().garanteTabela(QStringLiteral("BENEF"));
        // Sets the value that the G lines show in front of the size, "AB 34"; the base company
        // leaves it unset.
        banco().executa(QStringLiteral("UPDATE Pdcpi SET SITUACAO = 'AB'"));
        // A date in April keeps this invoice out of the March period that the cases of the base
        // class use.
        const QDate abril(2026, 4, 2);
        gravaNota(4716, 5, {{"Nat_Oper", 5124}, {"VLR_NOTA", 100.0}, {"BT_ICMS", 15.0}, {"ICMS_FRETE", 1.25}}, 1, abril);
        // Sizes 34, 35, 36 without a tax base, closed by an item of quantity
        // 0 with a base that came from a processing remittance; then a size
        // of its own; then an item after the last one with a base.
        const std::tuple<int, const char*, double, double, int> itens[] = {
            {1, "34", 2, 0, 10}, {2, "35", 3, 0, 10}, {3, "36", 1, 0, 10}, {4, "", 0, 10, 10}, {5, "37", 4, 5, 11}, {6, "38", 1, 0, 10}};
        // The six items must become three groups: items 1 to 4 close at the base of 10, item 5
        // closes itself with its base of 5, and item 6 is closed by the end of the invoice.
        for (const auto& [n, tamanho, qtd, base, produto] : itens)
            gravaItem(4716, 1, 5, n,
                      {{"Cod_Reduz", produto}, {"TAMANHO", tamanho}, {"QUANTIDADE", qtd}, {"BT_ICMS", base}, {"PRECO_UNIT", 7.5},
                       {"ALIQ_ICMS", 12.0}, {"SIT_TRIBUT", "051"}, {"ORDCOMPCLI", "OC-9"}, {"Ord_Compra", 900}, {"It_OrdComp", 1}},
                      abril);
        // The item of the remittance received, note 150; the BENEF row after it ties this item to
        // item 4 of 4716.
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 150}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", QDate(2026, 3, 1)},
                             {"Num_Item", 1}, {"Cod_Reduz", 10}, {"QUANTIDADE", 10.0}});
        // The columns with O name the item of the remittance and those with D the item of the
        // invoice. All parts of both keys, dates included, repeat the values of the rows above.
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", 150}, {"OTipo_Nota", 1}, {"OData_Ent", QDate(2026, 3, 1)},
                             {"ONum_Item", 1}, {"DCodClifor", 5}, {"DNum_Nota", 4716}, {"DTipo_Nota", 1}, {"DData_Ent", abril},
                             {"DNum_Item", 4}});
    }
    OpcoesEdiKlin opcoesKlin()
    {
        OpcoesEdiKlin o;
        o.cliente = 5;
        o.inicio = QDate(2026, 3, 1);
        // Reaches to the end of April so that 4716 is included.
        o.fim = QDate(2026, 4, 30);
        // Called once for each invoice here, so propostos_ also records the order in which the
        // files were proposed.
        o.escolheArquivo = [this](const QString& nome) {
            propostos_ << nome;
            return std::optional<QString>(pasta_ + u'/' + nome);
        };
        return o;
    }
};

TEST_P(EdiKlin, UmArquivoInteiroPorNota)
{
    // 4711 and its twin in one file, the sizes gathered until the item with
    // a tax base (or the last item); 4713's coupon series is not this
    // layout's concern; 4716 has an item from a processing remittance.
    DialogosRoteiro r;
    // A single message although 4711 holds product 11 too: there it lies inside a group closed by
    // product 10, and just the closing item is looked up. The message comes from item 5 of 4716.
    r.mensagem(Casa::texto("Produto sem cadastro de produtos para EDI: 11"), Botao::Ok);
    const ResultadoEdiKlin res = GeraArquivosEdiKlin(banco(), opcoesKlin());
    // In entry-date order.
    EXPECT_EQ(propostos_, (QStringList{"0004711.TXT", "0004713.TXT", "0004712.TXT", "0004716.TXT"}));
    // Stops the case here if a file is missing, because the loop below reads four entries by
    // index.
    ASSERT_EQ(res.arquivos.size(), 4);
    // 4713 comes before 4712 because it was entered a day earlier; the lists must keep this order
    // to match.
    const char* esperados[] = {kKlin4711, kKlin4713, kKlin4712, kKlin4716};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(le(res.arquivos[i]), arquivo(esperados[i])) << i;
    // Unlike the export by destination, this one leaves the headers unmarked.
    EXPECT_TRUE(marcas().isEmpty());
}

TEST_P(EdiKlin, NotaRecusadaOuSemArquivoNaoParaAsOutras)
{
    // Installation 135 names its files "KD"; a cancelled dialog leaves that
    // invoice out; a value wider than its field leaves its invoice out.
    contexto().FatModNf = 135;
    // With two decimals the amount needs 13 digits, 1234567890150, for a field of 12.
    banco().executa(QStringLiteral("UPDATE Notas SET FRETE_NO = 12345678901.5 WHERE Num_Nota = 4712"));
    OpcoesEdiKlin o = opcoesKlin();
    // Ends the range before 4716, whose message about product 11 is not in this script.
    o.notaFinal = 4713;
    // Copied before the member is replaced, so that the new function can still pass names on to
    // the old one.
    const auto escolhe = o.escolheArquivo;
    o.escolheArquivo = [&](const QString& nome) {
        // An empty optional is how the callback reports a cancelled dialog.
        return nome == u"KD0004711.TXT" ? std::nullopt : escolhe(nome);
    };
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Nota 4712: O valor 12345678901.50 não cabe no campo da posição 179 (12 caracteres)\n"
                           "O arquivo desta nota nao foi gravado."),
               Botao::Ok);
    const ResultadoEdiKlin res = GeraArquivosEdiKlin(banco(), o);
    // The name for 4711 is turned down before it reaches the recording function, and 4712 is
    // refused before a name is proposed, so a single name is left.
    EXPECT_EQ(propostos_, QStringList{"KD0004713.TXT"});
    EXPECT_EQ(res.arquivos, QStringList{pasta_ + QStringLiteral("/KD0004713.TXT")});
    EXPECT_EQ(le(res.arquivos.value(0)), arquivo(kKlin4713));
}

TEST_P(EdiKlin, TelaPerguntaAPastaUmaVez)
{
    TfoGeraArquivoEDIKlin tela;
    tela.edCodClifor->setText(QStringLiteral("77"));
    // Calls the handler directly, since setting the text from code moves no focus.
    tela.edCodCliforExit();
    EXPECT_EQ(tela.lbNomeCli->text(), QStringLiteral("Cliente não cadastrado"));
    {
        DialogosRoteiro r;
        // The button checks the client again by itself: the dates are valid, and still no file
        // dialog may open.
        r.mensagem(Casa::texto("Cliente não cadastrado"), Botao::Ok);
        tela.meDataIni->setText(QStringLiteral("01/03/2026"));
        tela.meDataFim->setText(QStringLiteral("31/03/2026"));
        tela.Button1Click();
    }
    tela.edCodClifor->setText(QStringLiteral("5"));
    tela.edCodCliforExit();
    EXPECT_EQ(tela.lbNomeCli->text(), QStringLiteral("Calcados Sul"));
    // Limits the run to 4711 and 4712; 4713 would be a third file.
    tela.edNotaFim->setText(QStringLiteral("4712"));
    DialogosRoteiro r;
    // One dialog for two invoices: the folder chosen with the first file is used for the second,
    // whose own dialog would find nothing in the script.
    r.dialogo("", [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(pasta_ + QStringLiteral("/0004711.TXT"));
        return int(QDialog::Accepted);
    });
    tela.Button1Click();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(le(pasta_ + QStringLiteral("/0004711.TXT")), arquivo(kKlin4711));
    EXPECT_EQ(le(pasta_ + QStringLiteral("/0004712.TXT")), arquivo(kKlin4712));
    // A folder where no file could be written is asked again next time.
    TfoGeraArquivoEDIKlin outra;
    outra.edCodClifor->setText(QStringLiteral("5"));
    outra.meDataIni->setText(QStringLiteral("01/03/2026"));
    outra.meDataFim->setText(QStringLiteral("31/03/2026"));
    outra.edNotaFim->setText(QStringLiteral("4711"));
    // The first path lies in a folder that does not exist, so opening the file fails; the same
    // window must then ask again and accept the second path.
    for (const QString& escolhido : {pasta_ + QStringLiteral("/nao/existe/0004711.TXT"), pasta_ + QStringLiteral("/k/0004711.TXT")}) {
        QDir().mkpath(pasta_ + QStringLiteral("/k"));
        DialogosRoteiro r;
        r.dialogo("", [&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(escolhido);
            return int(QDialog::Accepted);
        });
        // Only the round with the missing folder expects the error. In the other round an error
        // message would have no answer in the script.
        if (escolhido.contains(QStringLiteral("nao")))
            r.mensagem(Casa::contem("Erro na abertura do Arquivo"), Botao::Ok);
        outra.Button1Click();
        EXPECT_EQ(r.pendentes(), 0);
    }
    // The second attempt wrote the complete file, with nothing left over from the failed one.
    EXPECT_EQ(le(pasta_ + QStringLiteral("/k/0004711.TXT")), arquivo(kKlin4711));
}

TEST_P(EdiKlin, TelasPeriodoVazioOuInvertidoEEnterNoOk)
{
    // Return on the focused "OK" runs; an end before the start is refused
    // with the end field ready for the fix; a period without invoices is
    // said, writes nothing and keeps the window open. Both screens of
    // this client's files share the frame.
    TfoGeraArqEDI a;
    TfoGeraArquivoEDIKlin k;
    // Sends the key straight to the widget, so the case does not depend on which window is active.
    // sendEvent returns after the handler has finished, dialogs included, so each script can be
    // checked right after the call.
    const auto enter = [](QWidget* w) {
        QKeyEvent ev(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &ev);
    };
    // The name layout A proposes when the first number is left at 0. It must exist beforehand to
    // show that an empty run does not truncate it.
    QFile antigo(pasta_ + QStringLiteral("/AZ000000.TXT"));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("antigo");
    antigo.close();
    // Carries what differs between the two screens, their own fields and the text for an empty
    // period; the button is reached through the shared base TelaExportacao.
    struct Caso {
        TelaExportacao* tela;
        QLineEdit *cliente, *inicio, *fim;
        const char* vazio;
    };
    for (const Caso& c : {Caso{&a, a.edCodClifor, a.meDataIni, a.meDataFim,
                               "Nenhuma nota fiscal a enviar no período e na faixa de notas: nenhum arquivo foi gravado."},
                          Caso{&k, k.edCodClifor, k.meDataIni, k.meDataFim,
                               "Nenhuma nota fiscal do cliente no período e na faixa de notas."}}) {
        SCOPED_TRACE(c.tela->objectName().toStdString());
        c.cliente->setText(QStringLiteral("5"));
        c.inicio->setText(QStringLiteral("01/03/2026"));
        c.fim->setText(QStringLiteral("28/02/2026"));
        // Puts the cursor at the end of the ten characters, so that finding it at 0 afterwards
        // proves that the screen moved it.
        c.fim->setCursorPosition(10);
        {
            DialogosRoteiro r;
            r.mensagem(Casa::texto("Data Final anterior à Data Inicial."), Botao::Ok);
            enter(c.tela->Button1);
            EXPECT_EQ(r.pendentes(), 0);
        }
        EXPECT_EQ(c.fim->cursorPosition(), 0);
        // January 2025 lies before the notes of the fixture, while the dates themselves are valid
        // and in order.
        c.inicio->setText(QStringLiteral("01/01/2025"));
        c.fim->setText(QStringLiteral("31/01/2025"));
        {
            DialogosRoteiro r;
            // The file is chosen here before the notes are looked up. The existing file is picked
            // on purpose, and since the script holds no overwrite question, none may come for an
            // empty period.
            if (c.tela == &a) // layout A proposes its file first
                r.dialogo("", [&](QDialog& d) {
                    static_cast<QFileDialog&>(d).selectFile(antigo.fileName());
                    return int(QDialog::Accepted);
                });
            r.mensagem(Casa::texto(QString::fromUtf8(c.vazio)), Botao::Ok);
            enter(c.tela->Button1);
            EXPECT_EQ(r.pendentes(), 0);
        }
        // Accepted would mean that the screen had closed as after a successful run.
        EXPECT_NE(c.tela->result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(le(antigo.fileName()), QByteArray("antigo"));
}

// The derived fixture is a suite of its own: it needs this line besides the one for EdiNotas, and
// the cases written for EdiNotas are not repeated under it.
KRAV_NOS_DOIS_MOTORES(EdiKlin);

TEST(EdiNotasFormas, ParcelasNomesENumeros)
{
    // The instalment: the letter's place in the branch's letters, else the
    // order by due date.
    const std::tuple<const char*, const char*, int, int> parcelas[] = {
        {"0004711-A", "ABCDEF", 4, 1}, {"0004711-C", "ABCDEF", 1, 3}, {"0004711/b", "ABCDEF", 1, 2},
        {"0004711-U", "ABCDEF", 2, 2}, {"0004711AV", "ABCDEF", 5, 5}, {"0004711-1", "ABCDEF", 3, 3},
        {"0004711TI", "", 1, 1},       {"47", "ABCDEF", 6, 6},
    };
    // "0004711-A" gives 1 although its order is 4, and "/b" shows that case and separator do not
    // matter. "-U", the digit "1", an empty list of letters and the short "47" fall back to the
    // order. "0004711AV" gives 5, so the A right after the number is not taken for the instalment.
    for (const auto& [dup, letras, ordem, esperado] : parcelas)
        EXPECT_EQ(parcelaEdi(QString::fromLatin1(dup), QString::fromLatin1(letras), ordem), esperado) << dup;
    // The number is filled with zeros to six digits, also when no first number was given.
    EXPECT_EQ(nomeArquivoEdi(DestinoEdi::Azaleia, 0), QStringLiteral("AZ000000.TXT"));
    EXPECT_EQ(nomeArquivoEdi(DestinoEdi::Bison, 4512), QStringLiteral("BZ004512.TXT"));
    // Layout A's forms (zeros on the left, "." and the decimals) and layout
    // B's implied decimals, in their field widths.
    const std::tuple<double, FormaNumero, int, int, const char*> formas[] = {
        {987.25, FormaNumero::Ponto, 6, 19, "000000000987.250000"},
        {37.5, FormaNumero::Ponto, 3, 11, "0000037.500"},
        {18, FormaNumero::Ponto, 6, 10, "018.000000"},
        {3, FormaNumero::Ponto, 3, 15, "00000000003.000"},
        {-5, FormaNumero::Ponto, 6, 19, "0000000000-5.000000"},
        {987.65, FormaNumero::Implicito, 2, 12, "000000098765"},
        {2.5, FormaNumero::Implicito, 3, 9, "000002500"},
        {2.5, FormaNumero::Implicito, 4, 10, "0000025000"},
        {21474836.48, FormaNumero::Implicito, 2, 12, "002147483648"},
        {214748.3648, FormaNumero::Implicito, 4, 12, "002147483648"},
    };
    // The refusal is turned into the word "recusado", so a value that unexpectedly does not fit
    // shows up as a readable difference. In the table, -5 keeps its sign directly before the digit
    // with the zeros on the left, and 214748.3648 with four decimals gives 2147483648, again past
    // a signed 32-bit integer.
    for (const auto& [valor, forma, decimais, largura, esperado] : formas)
        EXPECT_EQ(numeroFixo(valor, forma, decimais, largura).value_or(QStringLiteral("recusado")), QString::fromLatin1(esperado))
            << valor;
    // 1e12 with two implied decimals needs 15 digits. The function must return no value instead of
    // cutting the number to the 12 that fit.
    EXPECT_FALSE(numeroFixo(1e12, FormaNumero::Implicito, 2, 12));
}

KRAV_NOS_DOIS_MOTORES(EdiNotas);
