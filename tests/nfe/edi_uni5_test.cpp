// The Uni5 EDI invoice file: the records of two invoices field by field,
// the header marks set only after the file is written, and the runs that
// are refused (nothing written, nothing marked).

#include "nfe_fixture.h"

#include "nfe/TfoGeraArquivoNotasEDIUni5.h"
#include "nfe/edi_uni5.h"
#include "nfe/tabelas_nfe.h"
#include "products/tabelas_produtos.h"
#include "support/dialogos_roteiro.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

using namespace krav;
using teste::Casa;
using teste::DialogosRoteiro;
using teste::gravaItem;
using teste::gravaLinha;
using teste::gravaNota;

namespace {

// All four invoices are issued on this day, inside the 5 to 31 March range of opcoes(). The range
// starts on another day, so the 0503 in the proposed file name comes from the start of the range
// and not from the invoices.
const QDate kDia(2026, 3, 10);

// Holds four invoices, of which opcoes() selects 201 and 202, and replaces the file dialogue with
// a function that records the proposed name. A case that spoils a row and then runs again has to
// put the row back itself.
class EdiUni5 : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasNfe();
        registraTabelasProdutos();
        contexto().FatModNf = 99;
        banco().garanteTabela(QStringLiteral("PREDIUN5"));
        pasta_ = amb().pasta() + QStringLiteral("/edi");
        QDir().mkpath(pasta_);
        banco().executa(QStringLiteral("UPDATE Filial SET CGC = '12345678000195' WHERE Filial = 1"));
        banco().executa(QStringLiteral("DELETE FROM Clifor"));
        // The blank in the abbreviation does not reach the file name: "A B" is expected as the AB
        // of AB0503.TXT.
        cliente(5, {{"CGC", "11222333000144"}, {"Cod_Sintel", "EDI001"}, {"Sigla_AVEB", "A B"}});
        cliente(6, {{"CGC", "99888777000166"}, {"Cod_Sintel", "OUTRO"}, {"Sigla_AVEB", "ZZ"}});
        // Only invoice 201 points at this carrier. Invoice 202 has none, so a run that gets as far
        // as its header raises the message about the carrier's CGC.
        gravaLinha("Transpor", {{"Tr_Codigo", 20}, {"TR_NOME", "Transp"}, {"TR_CGC", "98765432000110"}});
        // CONVERSAO divides the invoiced quantity, so it must not be zero for a product that is
        // written. Factor 1 leaves product 11 as invoiced.
        for (const auto& [codigo, unidade, conversao] : {std::tuple{10, "PR", 4.0}, std::tuple{11, "UN", 1.0}})
            gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", "P"}, {"UNID_PAD", unidade},
                                    {"CONVERSAO", conversao}});
        // Product 11 gets no row here, which is what raises the "nao cadastrado" message and
        // leaves the client's code blank in the second item record.
        gravaLinha("PREDIUN5", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Cod_Reduz", 10}, {"Produto", "CLI-10"}});

        // The total of 123.40 less the IPI of 1.50 gives the 121.90 expected at position 240,
        // followed twice by the full total.
        gravaNota(201, 5, {{"Est_Hist", 501}, {"Tr_Codigo", 20}, {"DT_EMISSAO", kDia}, {"Nat_Oper", 5102}, {"VLR_ICMS", 18.0},
                      {"BT_ICMS", 100.0}, {"VLR_IPI", 1.5}, {"BT_IPI", 15.0}, {"VLR_NOTA", 123.4}, {"NOTA_FINAL", 7},
                      {"PESO_BRUT", 12.5}});
        // 10 divided by the factor 4 is 2.5, written with four decimals as 0000025000. At 2.75
        // that makes 6.875, written in cents as 687.
        gravaItem(201, 1, 5, 1, {{"Cod_Reduz", 10}, {"ORDCOMPCLI", "OC1"}, {"QUANTIDADE", 10.0}, {"PRECO_UNIT", 2.75},
                         {"ALIQ_ICMS", 18.0}, {"SIT_TRIBUT", "000"}});
        gravaItem(201, 1, 5, 2, {{"Cod_Reduz", 11}, {"ORDCOMPCLI", "OC2"}, {"QUANTIDADE", 3.0}, {"PRECO_UNIT", 5.0}, {"VLR_IPI", 1.5},
                         {"BT_IPI", 15.0}, {"SIT_TRIBUT", "010"}});
        gravaItem(201, 1, 5, 3, {{"Cod_Reduz", 10}, {"QUANTIDADE", 1.0}, {"PRECO_UNIT", 1.0}});
        // One receivable for each way the due date is written: "A" gives 88888888, a blank type
        // gives the date itself and "P" gives 99999999.
        for (const auto& [dup, tipo, venc] : {std::tuple{"0000201-A", "A", kDia}, std::tuple{"0000201-B", "", QDate(2026, 4, 9)},
                                              std::tuple{"0000201-C", "P", QDate(2026, 5, 9)}})
            gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", dup}, {"DATA_ENT", kDia},
                                    {"Nota", 201}, {"DATA_VEN", venc}, {"VALOR", 41.13}, {"TIPO_VCTO", tipo}});
        // A processing invoice of the same client; one of another EDI code; one of another history.
        gravaNota(202, 5, {{"Est_Hist", 601}, {"DT_EMISSAO", kDia}, {"Nat_Oper", 5901}, {"VLR_NOTA", -5.0}});
        gravaNota(203, 6, {{"Est_Hist", 501}, {"DT_EMISSAO", kDia}, {"Nat_Oper", 5102}});
        gravaNota(204, 5, {{"Est_Hist", 777}, {"DT_EMISSAO", kDia}, {"Nat_Oper", 5102}});
    }
    // Builds the options afresh on each call, so a case can change its copy. The chooser captures
    // the fixture and accepts whatever name is proposed, inside pasta_.
    OpcoesEdiUni5 opcoes()
    {
        OpcoesEdiUni5 o;
        o.inicio = QDate(2026, 3, 5);
        o.fim = QDate(2026, 3, 31);
        o.codigoEdi = QStringLiteral("EDI001");
        // The list a history stands in decides the letter before the CFOP in the header: 501 here
        // gives V5102, 601 in the next list gives B5901. Zeros fill the unused places.
        o.vendas = {501, 0, 0};
        o.beneficiamento = {0, 601, 0};
        o.escolheArquivo = [this](const QString& nome) {
            propostos_ << nome;
            return std::optional<QString>(pasta_ + u'/' + nome);
        };
        return o;
    }
    // Counts over the whole table, so a mark set on an invoice outside the selection would show up
    // too.
    int marcadas()
    {
        return banco().escalar(QStringLiteral("SELECT COUNT(*) FROM Notas WHERE Emissao_AE = ?"), {true}).toInt();
    }
    QString pasta_;
    // Grows each time the run asks for a file. Empty means the run stopped before that point.
    QStringList propostos_;
};

// Returns an empty list when the file cannot be opened, which the size checks of the callers then
// report.
QStringList linhas(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 gives one character per byte, so string positions and lengths are those of the
    // fixed-width record.
    QString t = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(t.endsWith(QStringLiteral("\r\n")));
    // Dropping the last line break keeps the split from adding an empty record at the end.
    t.chop(2);
    return t.split(QStringLiteral("\r\n"));
}

} // namespace

// The messages are scripted in the order the run raises them: the items of 201 first, then the
// missing carrier of 202. They are warnings, and both invoices are still written and marked.
TEST_P(EdiUni5, RegistrosDasNotasEMarcasDepoisDoArquivo)
{
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Cliente:5 Produto:11 nao cadastrado no arquivo de produtos EDI"), Botao::Ok);
    r.mensagem(Casa::texto("Arquivo sera gerado com erros"), Botao::Ok);
    r.mensagem(Casa::texto("Nota: 201 item: 3 sem numero de ordem de compra"), Botao::Ok);
    r.mensagem(Casa::texto("CGC da transportadora nao cadastrado"), Botao::Ok);
    const ResultadoEdiUni5 res = GeraArquivoEdiUni5(banco(), opcoes());
    ASSERT_EQ(propostos_, QStringList{QStringLiteral("AB0503.TXT")});
    EXPECT_EQ(res.notas, 2);
    EXPECT_EQ(res.marcadas, 2);
    EXPECT_EQ(marcadas(), 2);

    const QStringList l = linhas(res.arquivo);
    // Must stop the case on failure, because the loops below index the list by fixed line numbers.
    ASSERT_EQ(l.size(), 7); // C I I V V V of 201, C of 202
    const int comprimentos[] = {332, 404, 404, 152, 152, 152, 332};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(l[i].size(), comprimentos[i]) << i;
    // linha counts from 0, as in the list, and posicao from 1, as in the record layout. The check
    // below subtracts 1 from the position only.
    struct Campo {
        int linha, posicao, largura;
        const char* esperado;
    };
    const Campo campos[] = {
        {0, 1, 24, "C0002011  12345678000195"},
        {0, 25, 14, "11222333000144"},
        {0, 53, 17, "20260310V51020000"},
        {0, 70, 12, "000000001800"},
        {0, 82, 12, "000000010000"},
        {0, 130, 12, "000000000150"},
        {0, 202, 14, "98765432000110"},
        {0, 240, 36, "000000012190000000012340000000012340"},
        {0, 319, 14, "00007000012500"},
        // the item of a product converted 4:1, 10 at 2.75: 2.5 units, 6.875 cut
        {1, 25, 50, "01CLI-10         OC1       0000025000PR           "},
        {1, 75, 12, "000000000275"},
        {1, 99, 14, "1800000000000T"},
        {1, 150, 5, "5102V"},
        {1, 286, 6, "000010"},
        {1, 306, 12, "000000000687"},
        // no client code: blank; IPI 1.50 on 15.00 is 10%
        {2, 25, 17, "02               "},
        {2, 87, 26, "0000000001500000001010000I"},
        {2, 306, 12, "000000001500"},
        // receivables: "A" due on entry, dated, "P"
        {3, 25, 32, "010000201-A 00000000411388888888"},
        {4, 25, 32, "020000201-B 00000000411320260409"},
        {5, 25, 32, "030000201-C 00000000411399999999"},
        {5, 57, 20, "00000000000000000000"},
        // the processing invoice, negative total
        {6, 1, 7, "C000202"},
        {6, 61, 5, "B5901"},
        {6, 252, 12, "00000000-500"},
    };
    for (const Campo& c : campos)
        EXPECT_EQ(l[c.linha].mid(c.posicao - 1, c.largura), QString::fromLatin1(c.esperado))
            << "linha " << c.linha << " posicao " << c.posicao;
}

// Matching on the invoice number alone would let both extra rows in. Client and entry date have to
// agree as well, so 201 keeps its three V records and the file its seven lines.
TEST_P(EdiUni5, DuplicatasSoDaPropriaNota)
{
    // The period's receivables of every client are read at once: another
    // client's under the same number and date, or the note's number on
    // another entry date, stay out.
    for (const auto& [cliente, entrada, dup] : {std::tuple{6, kDia, "0000201-Z"}, std::tuple{5, kDia.addDays(1), "0000201-Y"}})
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", cliente}, {"DUPLICATA", dup}, {"DATA_ENT", entrada},
                                {"Nota", 201}, {"DATA_VEN", entrada}, {"VALOR", 1.0}});
    DialogosRoteiro r;
    r.mensagem(Casa::contem("nao cadastrado no arquivo de produtos EDI"), Botao::Ok);
    r.mensagem(Casa::texto("Arquivo sera gerado com erros"), Botao::Ok);
    r.mensagem(Casa::contem("sem numero de ordem de compra"), Botao::Ok);
    r.mensagem(Casa::texto("CGC da transportadora nao cadastrado"), Botao::Ok);
    const QStringList l = linhas(GeraArquivoEdiUni5(banco(), opcoes()).arquivo);
    ASSERT_EQ(l.size(), 7);
    // Index 26 is position 27, just after the two-digit sequence. The ten characters there are the
    // receivable's number padded with a blank.
    EXPECT_EQ(l[3].mid(26, 10) + l[4].mid(26, 10) + l[5].mid(26, 10), QStringLiteral("0000201-A 0000201-B 0000201-C "));
}

// antes lists the warnings that come up before the refusal, which pins how far the run gets. The
// missing factor stops at item 1, before product 11 is looked at; the missing IPI base stops at
// item 2, after it.
TEST_P(EdiUni5, RecusasNaoGravamNemMarcam)
{
    // Each case spoils one value, runs, and puts the value back.
    const QString semCodigo = QStringLiteral("Cliente:5 Produto:11 nao cadastrado no arquivo de produtos EDI");
    const QString comErros = QStringLiteral("Arquivo sera gerado com erros");
    struct Caso {
        const char* estraga;
        const char* repoe;
        QStringList antes;
        const char* recusa;
    };
    // In the last case 12345678901.50 less 1.50 of IPI is 12345678900.00, or 1234567890000 in
    // cents: 13 digits for 12 places. No warning precedes it, since the header is built before the
    // items.
    const Caso casos[] = {
        {"UPDATE Estproma SET CONVERSAO = 0 WHERE Cod_Reduz = 10", "UPDATE Estproma SET CONVERSAO = 4 WHERE Cod_Reduz = 10", {},
         "Nota 201: item 1, produto 10 sem fator de conversao"},
        {"UPDATE Notai SET BT_IPI = 0 WHERE Num_Item = 2", "UPDATE Notai SET BT_IPI = 15 WHERE Num_Item = 2", {semCodigo, comErros},
         "Nota 201: item 2 com valor de IPI sem base de IPI"},
        {"UPDATE Notas SET VLR_NOTA = 12345678901.5 WHERE Num_Nota = 201", "UPDATE Notas SET VLR_NOTA = 123.4 WHERE Num_Nota = 201",
         {}, "Nota 201: O valor 12345678900.00 não cabe no campo da posição 240 (12 caracteres)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.estraga);
        banco().executa(QString::fromLatin1(c.estraga));
        {
            DialogosRoteiro r;
            for (const QString& m : c.antes)
                r.mensagem(Casa::texto(m), Botao::Ok);
            r.mensagem(Casa::texto(QString::fromUtf8(c.recusa) + QStringLiteral("\nNenhum arquivo foi gravado.")), Botao::Ok);
            EXPECT_TRUE(GeraArquivoEdiUni5(banco(), opcoes()).arquivo.isEmpty());
        }
        banco().executa(QString::fromLatin1(c.repoe));
        // The refusal comes before a file name is even proposed, so there is no half-written file
        // to remove.
        EXPECT_TRUE(propostos_.isEmpty());
        EXPECT_EQ(marcadas(), 0);
    }
}

// Three runs over invoice 202 alone, in a fixed order: the old file left by the first is what the
// third is asked to overwrite.
TEST_P(EdiUni5, RegravarRecusadoENotaJaGravada)
{
    // The file exists and its overwrite is refused: nothing is marked.
    QFile antigo(pasta_ + QStringLiteral("/AB0503.TXT"));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("antigo");
    antigo.close();
    OpcoesEdiUni5 o = opcoes();
    o.vendas = {0, 0, 0}; // only the processing invoice 202
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("CGC da transportadora nao cadastrado"), Botao::Ok);
        r.mensagem(Casa::contem("Ja existe. Regravar ?").titulo("Regravar"), Botao::Cancelar);
        EXPECT_TRUE(GeraArquivoEdiUni5(banco(), o).arquivo.isEmpty());
    }
    EXPECT_EQ(marcadas(), 0);
    QFile f(antigo.fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("antigo"));

    // A header sent before is asked about; No leaves it out (no file at all).
    banco().executa(QStringLiteral("UPDATE Notas SET Emissao_AE = ? WHERE Num_Nota = 202"), {true});
    // The first run did propose a name before its overwrite was refused. Without clearing it the
    // check below could not tell the runs apart.
    propostos_.clear();
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Nota ja gravada:  202  deseja regravar ?"), Botao::Nao);
        EXPECT_TRUE(GeraArquivoEdiUni5(banco(), o).arquivo.isEmpty());
    }
    EXPECT_TRUE(propostos_.isEmpty());

    // Another station holds the header: the file is written, no header is
    // marked and the clerk is told.
    banco().executa(QStringLiteral("UPDATE Notas SET Emissao_AE = ?"), {false});
    // Kept in a variable up to the end of the case, so that the second connection is still open
    // while the run tries to mark the header.
    auto outra = amb().outraConexao();
    ASSERT_TRUE(outra->travaRegistro(QStringLiteral("Notas"), QStringLiteral("1|202|1|5|2026-03-10"), 77));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("CGC da transportadora nao cadastrado"), Botao::Ok);
        r.mensagem(Casa::contem("Ja existe. Regravar ?"), Botao::Ok);
        r.mensagem(Casa::contem("as notas nao foram marcadas"), Botao::Ok);
        const ResultadoEdiUni5 res = GeraArquivoEdiUni5(banco(), o);
        EXPECT_EQ(res.notas, 1);
        EXPECT_EQ(res.marcadas, 0);
    }
    EXPECT_EQ(marcadas(), 0);
    // Also proves the old content was replaced: "antigo" has no line break at its end, which
    // linhas() checks for.
    EXPECT_EQ(linhas(antigo.fileName()).size(), 1);
}

// Drives the same run through the form. The fields build on each other, so every block puts back
// the value it spoiled before the next one starts.
TEST_P(EdiUni5, TelaConfereCamposERoda)
{
    TfoGeraArquivoNotasEDIUni5 tela;
    tela.Edit1->setText(QStringLiteral("EDI001"));
    tela.MaskEdit2->setText(QStringLiteral("31/03/2026"));
    tela.MaskEdit4->setText(QStringLiteral("601"));
    // A value that cannot be read stops the run before anything is read.
    for (const auto& [campo, texto, erro] :
         {std::tuple{tela.MaskEdit1, "31/02/2026", "Data emissão inicial: \"31/02/2026\" não é uma data válida."},
          std::tuple{tela.MaskEdit1, "01/04/2026", "Data emissão final anterior à Data emissão inicial."},
          std::tuple{tela.meHist1, "", "Histórico: \"\" não é um número inteiro válido."}}) {
        campo->setText(QString::fromUtf8(texto));
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8(erro)), Botao::Ok);
        tela.Button1Click();
        EXPECT_EQ(r.pendentes(), 0) << texto;
        // After the loop the start date is valid and the first sales history is 0, leaving 601 as
        // the history that finds an invoice.
        campo->setText(campo == tela.meHist1 ? QStringLiteral("0") : QStringLiteral("05/03/2026"));
    }
    {
        // A code no client has: said, no file asked for.
        tela.Edit1->setText(QStringLiteral("XYZ'; --"));
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Nenhuma nota fiscal no período com este código EDI e estes históricos."), Botao::Ok);
        tela.Button1Click();
        EXPECT_EQ(r.pendentes(), 0);
        tela.Edit1->setText(QStringLiteral("EDI001"));
    }
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("CGC da transportadora nao cadastrado"), Botao::Ok);
        // The cast holds only while the form opens a QFileDialog object that the script can reach.
        // The chosen name differs from the proposed one, which shows that the user's choice is
        // used.
        r.dialogo("", [&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(pasta_ + QStringLiteral("/escolhido.txt"));
            return int(QDialog::Accepted);
        });
        tela.Button1Click();
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(linhas(pasta_ + QStringLiteral("/escolhido.txt")).size(), 1);
    EXPECT_EQ(marcadas(), 1);
}

KRAV_NOS_DOIS_MOTORES(EdiUni5);
