// The settlement screen's deletions, receipts and second copies, on both
// engines: a settlement deleted with its reason (its accounting lines
// with it, whatever the lot kind), a faulty row deleted plainly, the
// numbered receipt and its number, the generic receipt, the payment
// booklet byte for byte and the generic receipt screen refusing a code
// nobody has.
#include "baixa_fixture.h"
#include "support/moeda_teste.h"

#include "print/TfoTipoImpr.h"
#include "print/motor_fixture.h"
#include "receivables/TfoEmiteRecibo.h"
#include "receivables/baixa_tela.h"
#include "receivables/carne.h"
#include "receivables/recibo.h"
#include "receivables/recibo_baixa.h"
#include "services/log_sistema.h"
#include "services/usuarios.h"

#include <QLineEdit>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;
using krav::teste::kEntradaBaixa;
using krav::teste::kHojeBaixa;
using krav::teste::linha;

namespace {

using krav::teste::m;

// Joins the settlement company with the print engine's fixture, so one test can click through the
// screen and then compare the stored rows and the printed bytes.
class RecibosBaixa : public teste::EmpresaBaixa, public teste::MotorTeste {
protected:
    void SetUp() override
    {
        EmpresaBaixa::SetUp();
        // No system printers and a printer dialog that does nothing: the outcome must not depend
        // on the machine that runs the tests.
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.tipoImpr().mostraDialogoImpressora = [] {};
        motor.DestinoImpressao = 'I';
        // The port is a file, which is what lets the tests read the output back with le().
        motor.PortaImpressora = caminho("saida.prn");
        motor.CodigoCompactacao = MotorImpressao::Normal;
        motor.ModoImpressao = 'T';
        banco().executa("UPDATE Filial SET FIL_CIDADE = 'CAMPINAS', CGC = '11222333000181' WHERE Filial = 1");
        banco().executa("UPDATE Clifor SET CGC = '12345678909' WHERE Cod_Clifor = 7");
        // The presets sit behind a function that returns a reference and outlive a test, so they
        // are cleared here and again in TearDown.
        presetsRecibo() = {};
    }
    void TearDown() override
    {
        presetsRecibo() = {};
        // Tests set FatModNf to 152, 164 or 46 in the shared context; left there, it would change
        // what the next test's screen does.
        contexto().FatModNf = 0;
        EmpresaBaixa::TearDown();
    }
    /// The screen on client 7's receivable `numero`, its settlement `seq` current.
    BaixaDupliLogica& abre(const QString& numero, int seq = 1)
    {
        // Replaces the screen of an earlier call, so a reference that call returned must not be
        // used any more.
        l_ = std::make_unique<BaixaDupliLogica>();
        // The date and the engine are set before FormShow, so the screen opens with both in place.
        l_->hoje = kHojeBaixa;
        l_->motor = &motor;
        EXPECT_TRUE(l_->FormShow());
        l_->edCodCliforChange(QStringLiteral("7"));
        l_->Button1Click();
        EXPECT_TRUE(l_->duplicatas().Locate("DUPLICATA", QVariantList{numero}));
        // Called by hand after moving in the list, so that the screen follows the new receivable
        // before its settlements are searched.
        l_->dsqDupliDataChange();
        if (seq > 0)
            EXPECT_TRUE(l_->baixas().Locate("Num_Seq", QVariantList{seq}));
        // The checks above are EXPECT and not ASSERT because GoogleTest's ASSERT macros return
        // without a value, which a method returning a reference cannot do.
        return *l_;
    }
    void lote(const QString& numero, int numBaixa, int dc)
    {
        gravaLinha("Loteictb", {{"Filial", 1}, {"Num_Lote", 20260310}, {"Tipo_Lote", 6}, {"DOCUMENTO", numero},
                                {"Num_Baixa", numBaixa}, {"D_C", dc}, {"Cod_Clifor", 7}});
    }
    QStringList auditoria()
    {
        // The log table is named from the machine's real date and not from kHojeBaixa. If no table
        // exists the list is empty, which is why callers may use value(0).
        const QString tabela = TabelaLogSistema(QDate::currentDate());
        return banco().existeTabela(tabela)
                   ? linhas(QStringLiteral("SELECT Acao, Log FROM %1 WHERE Janela = 'FoBaixaDupli'").arg(tabela), 2)
                   : QStringList();
    }
    void tipoImpressao(DialogosRoteiro& r)
    {
        // Rejecting this dialog does not stop the printing: the receipt still goes on to its
        // confirmation and the booklet is still printed with the engine's current settings.
        r.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; });
    }
    std::unique_ptr<BaixaDupliLogica> l_;
};

// One character under the minimum and exactly at it; the blanks in "PAGO EM DU" count.
const QString kMotivo9 = QStringLiteral("123456789");
const QString kMotivo10 = QStringLiteral("PAGO EM DU");

} // namespace

// Each case deletes settlement 1 of a receivable that also has a discount as settlement 2.
// Contabil decides whether the accounting lines go too, and the length of the reason decides
// whether anything goes at all.
TEST_P(RecibosBaixa, ExcluirPedeMotivoDeDezELevaOsLancamentos)
{
    struct Caso {
        const char* nome;
        const char* contabil;
        QString motivo;
        bool exclui;
        QStringList loteFica;  ///< "Num_Baixa D_C" left
    };
    // With "S" and "A" both lines of settlement 1 go, D_C 0 and 1, and the line of settlement 2
    // stays. With "N" all three stay although the settlement itself is deleted.
    const std::vector<Caso> casos = {
        {"nove caracteres: nada sai", "S", kMotivo9, false, {"1 0", "1 1", "2 1"}},
        {"dez caracteres, lote completo: as duas linhas", "S", kMotivo10, true, {"2 1"}},
        {"so contrapartida: a linha dela tambem sai", "A", kMotivo10, true, {"2 1"}},
        {"sem lote: os lancamentos ficam", "N", kMotivo10, true, {"1 0", "1 1", "2 1"}},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString numero = QStringLiteral("E%1").arg(++n);
        banco().executa("UPDATE CRECFG SET Contabil = ? WHERE Filial = 1", {QString::fromLatin1(c.contabil)});
        duplicata(numero, 100, kHojeBaixa);
        baixa(numero, 60, 1, kHojeBaixa, 1);
        baixa(numero, 10, 9, kHojeBaixa, 2);  // the discount beside it stays
        gravaLinha("Cheque", {{"Filial", 1}, {"Documento", numero}, {"Valor", 60.0}});
        // Stores 100 - 60 - 10 = 30 before the screen opens, so a refused deletion can be told
        // from one that rebuilt the balance.
        ASSERT_TRUE(AtualizaSaldoDuplicata(banco(), chave(numero), kHojeBaixa));
        for (auto [b, dc] : {std::pair{1, 0}, {1, 1}, {2, 1}})
            lote(numero, b, dc);
        BaixaDupliLogica& l = abre(numero);
        // The answers are queued in the order the dialogs come up: confirmation, reason and, for
        // the short reason only, the refusal.
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8("Confirma exclusao da baixa ?\r\rNa tela a seguir, informe o motivo da "
                                                 "exclusão com no mínimo 10 caracteres...")),
                   Botao::Sim);
        r.entrada(Casa::texto("Motivo :").titulo(QString::fromUtf8("Informe o motivo da exclusão :")), c.motivo);
        if (!c.exclui)
            r.mensagem(Casa::texto(QString::fromUtf8("ATENÇÃO : Baixa de duplicata não excluida, você precisa informar o "
                                                     "motivo da exclusão... tente novamente!")),
                       Botao::Ok);
        l.BotaoExcluirClick();
        // Nothing left in the queue proves that each expected dialog was really shown.
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(linhas("SELECT Num_Seq FROM Baixadpl WHERE DUPLICATA = ? ORDER BY Num_Seq", 1, {numero}),
                  c.exclui ? QStringList({"2"}) : QStringList({"1", "2"}));
        // Deleting the 60 leaves only the discount: 100 - 10 = 90. A refusal keeps 30.
        EXPECT_EQ(saldo(numero), c.exclui ? QStringLiteral("90 0") : QStringLiteral("30 0"));
        EXPECT_EQ(linhas("SELECT Num_Baixa, D_C FROM Loteictb WHERE DOCUMENTO = ? ORDER BY Num_Baixa, D_C", 2, {numero}),
                  c.loteFica);
        // The cheque row survives in all four cases; deleting the settlement does not take it
        // along.
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM Cheque WHERE Documento = ?", 1, {numero}), QStringList({"1"}));
        // The list shows the rebuilt balance.
        if (c.exclui)
            EXPECT_EQ(l.duplicatas()["Saldo"].AsFloat(), 90.0);
    }
    // Three of the four cases delete. The refused one, E1, writes no entry, so the first entry is
    // E2's, with the typed reason at its end.
    const QStringList a = auditoria();
    ASSERT_EQ(a.size(), 3);
    EXPECT_TRUE(a[0].startsWith("X Exclusao de Baixa de Duplicata E2 |CodClifor 7")) << a[0].toStdString();
    EXPECT_TRUE(a[0].endsWith("|Motivo:" + kMotivo10)) << a[0].toStdString();
}

TEST_P(RecibosBaixa, BaixaComProblemaSaiSemMotivoNemLote)
{
    // "S" is the setting under which an ordinary deletion takes the accounting lines, so a line
    // that stays here is due to this command and not to the configuration.
    banco().executa("UPDATE CRECFG SET Contabil = 'S' WHERE Filial = 1");
    duplicata("P1", 100, kHojeBaixa);
    baixa("P1", 40, 1, kHojeBaixa, 1);  // no accounting or writing date
    lote("P1", 1, 0);
    ASSERT_TRUE(AtualizaSaldoDuplicata(banco(), chave("P1"), kHojeBaixa));
    BaixaDupliLogica& l = abre("P1");
    EXPECT_TRUE(l.baixaComProblema());
    DialogosRoteiro r;
    // One question and no request for a reason: this is the whole dialogue of the plain deletion.
    r.mensagem(Casa::texto("Confirma exclusao da baixa ?"), Botao::Sim);
    l.ExcluirBaixacomproblema1Click();
    EXPECT_EQ(conta("Baixadpl"), 0);
    // The balance is rebuilt here too: 100 - 40 was 60, and without the row it is 100 again.
    EXPECT_EQ(saldo("P1"), QStringLiteral("100 0"));
    EXPECT_EQ(conta("Loteictb"), 1);
    // The "(Error)" in the text sets this entry apart from an ordinary deletion in the log.
    EXPECT_TRUE(auditoria().value(0).startsWith("X Exclusao de Baixa de Duplicata (Error) P1"));
}

// A receipt takes its number once, on the first confirmed print, and is owed until then. The
// second pass of the loop prints the same settlement again and must give the same number and the
// same bytes.
TEST_P(RecibosBaixa, ReciboNumeradoUmaVezEDevido)
{
    contexto().FatModNf = 152;
    contexto().UsuarioAtual = QStringLiteral("ANA");
    defineTabelasUsuarios();
    gravaLinha("Usuarios", {{"Codigo", "ANA"}, {"Nome", "ANA PAULA"}});
    // The last number given out, so the receipt must be 18.
    banco().executa("UPDATE CRECFG SET NumRecibo = 17 WHERE Filial = 1");
    registraTabelasReceber();
    gravaLinha("Servico", {{"Cod_Serv", 5}, {"Desc_Serv", "CONSULTORIA TRIBUTARIA E CONTABIL MENSAL"}});
    // The two origins add up to the receivable, 100.00 + 150.50 = 250.50. The one with service
    // code 0 has no service row and prints as "HONORARIOS"; the one with code 5 prints that
    // service's description.
    gravaLinha("OrigDupl", {{"Filial", 1}, {"Sistema", "0"}, {"Cod_Clifor", 7}, {"Duplicata", "R1"}, {"Data_Ent", kEntradaBaixa},
                            {"Cod_Serv", 0}, {"Vlr_Serv", 100.0}});
    gravaLinha("OrigDupl", {{"Filial", 1}, {"Sistema", "0"}, {"Cod_Clifor", 7}, {"Duplicata", "R1"}, {"Data_Ent", kEntradaBaixa},
                            {"Cod_Serv", 5}, {"Vlr_Serv", 150.5}});
    duplicata("R1", 250.5, QDate(2026, 3, 5), {{"DATA_EMI", kEntradaBaixa}});
    baixa("R1", 250.5, 1, kHojeBaixa, 1);
    baixa("R1", 2.5, 2, kHojeBaixa, 2);  // interest: no receipt

    BaixaDupliLogica& l = abre("R1");
    EXPECT_TRUE(l.reciboHabilitado());
    // Set directly, to put the screen in the state where a receipt is owed.
    l.ReciboPendente = true;
    {
        // Two messages for two clicks: both buttons are held back while the receipt is owed, and
        // the screen does not ask to close.
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8("Você deve imprimir o recibo!")), Botao::Ok);
        r.mensagem(Casa::texto(QString::fromUtf8("Você deve imprimir o recibo!")), Botao::Ok);
        l.Button3Click();
        l.BotaoFecharClick();
        EXPECT_FALSE(l.tela.fechar);
        // "Confirma Emissao" answered No: still owed, no number taken.
        tipoImpressao(r);
        r.mensagem(Casa::texto("Confirma Emissao"), Botao::Nao);
        l.Button4Click();
        EXPECT_TRUE(l.ReciboPendente);
        EXPECT_EQ(linhas("SELECT NumRecibo FROM CRECFG", 1), QStringList{"17"});
    }
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        // Removes the previous pass's output, so the comparison below sees only what this pass
        // printed.
        QFile::remove(caminho("saida.prn"));
        DialogosRoteiro r;
        tipoImpressao(r);
        r.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
        l.Button4Click();
        EXPECT_FALSE(l.ReciboPendente);
        // The branch counter moves for the first receipt only.
        EXPECT_EQ(linhas("SELECT NumRecibo FROM CRECFG", 1), QStringList{"18"});
        // The number is stored on the settlement itself, where the second pass finds it. The
        // interest row keeps a null, shown as "-".
        EXPECT_EQ(linhas("SELECT Num_Seq, NumRecibo FROM Baixadpl ORDER BY Num_Seq", 2), QStringList({"1 18", "2 -"}));
        constexpr int L = 80;
        const QByteArray v = linha(L, {});
        // The amount in words is filled with asterisks to 60 characters: the text has 46, so 14
        // follow. A second row of 60 starts at column 18, right under the text, since the
        // 14-character label starts at column 4.
        const QString extenso = QStringLiteral("DUZENTOS E CINQUENTA REAIS, CINQUENTA CENTAVOS");
        // The service description is cut at 30 characters, which is why "CONTABIL MENSAL" ends as
        // "CONTA". The signature joins the branch name and the name stored for user ANA, and the
        // number is padded to six digits.
        const QByteArray esperado =
            QByteArray("\x12\x1B\x32") + teste::tracos(L) + linha(L, {{23, "R E C I B O   D E   P A G A M E N T O"}}) +
            teste::tracos(L) + v + linha(L, {{4, "NUMERO......: 000018"}, {59, "VALOR:       250,50"}}) + v +
            linha(L, {{4, "RECEBEMOS DE: JOSE DA SILVA"}}) + linha(L, {{4, "CPF/CNPJ....: 12345678909"}}) +
            linha(L, {{4, "A QUANTIA DE: " + extenso + QString(60 - extenso.size(), '*')}}) +
            linha(L, {{18, QString(60, '*')}}) + v +
            linha(L, {{4, "REF. TITULO.: R1"}, {34, "DE: 01/02/2026"}, {56, "VENCIMENTO: 05/03/2026"}}) + v +
            linha(L, {{4, "ORIGEM DO VALOR"}}) + linha(L, {{4, QString(44, '-')}}) +
            linha(L, {{4, "HONORARIOS"}, {36, "      100,00"}}) +
            linha(L, {{4, "CONSULTORIA TRIBUTARIA E CONTA"}, {36, "      150,50"}}) + v +
            linha(L, {{34, QString::fromUtf8("CAMPINAS, 10 de março de 2026.")}}) + v + v + v +
            linha(L, {{33, QString(45, '_')}}) + linha(L, {{34, "MATRIZ - ANA PAULA"}}) +
            linha(L, {{34, "CNPJ: 11222333000181"}}) + v + v + v + v + v + v + v + v;
        EXPECT_EQ(le(caminho("saida.prn")), esperado);
    }
    // An interest row takes no receipt.
    ASSERT_TRUE(l.baixas().Locate("Num_Seq", QVariantList{2}));
    // Settlement 2 uses history 2, the interest one; the button goes by the current settlement and
    // not by the receivable.
    EXPECT_FALSE(l.reciboHabilitado());
}

// First the generic receipt's data, then the screen that FatModNf 164 opens in place of the
// numbered receipt.
TEST_P(RecibosBaixa, ReciboGenericoEReciboDoInstalacao164)
{
    struct Caso {
        const char* sistema;
        const char* pagador;
        const char* declarante;
    };
    // The system decides who pays: with "0" the client pays and the branch signs, with "1" the two
    // change places.
    for (const Caso& c : {Caso{"0", "JOSE DA SILVA", "MATRIZ"}, Caso{"1", "MATRIZ", "JOSE DA SILVA"}}) {
        const DadosRecibo r = reciboGenericoDaBaixa(QString::fromLatin1(c.sistema), "JOSE DA SILVA", "MATRIZ", kHojeBaixa, "G1",
                                                    QDate(2026, 3, 5), m(1234.5));
        EXPECT_EQ(r.pagador, QString::fromLatin1(c.pagador));
        EXPECT_EQ(r.declarante, QString::fromLatin1(c.declarante));
        EXPECT_EQ(r.valor, QStringLiteral("R$ 1.234,50"));
        EXPECT_EQ(r.dataPagamento + " " + r.vencimento + " " + r.documento, QStringLiteral("10/03/2026 05/03/2026 G1"));
    }
    // 164: the receipt screen opens on the settlement's client, value and number.
    contexto().FatModNf = 164;
    // The receivable and its settlement differ, 300 against 120, so the check on the screen's
    // value shows which of them was taken.
    duplicata("G1", 300, kHojeBaixa);
    baixa("G1", 120, 1, kHojeBaixa, 1);
    BaixaDupliLogica& l = abre("G1");
    DialogosRoteiro r;
    r.dialogo("TfoEmiteRecibo", [](QDialog& d) {
        // The cast relies on the script handing over the dialog registered under this very name.
        auto& w = static_cast<TfoEmiteRecibo&>(d);
        EXPECT_EQ(w.edCodigo->text(), QStringLiteral("7"));
        EXPECT_EQ(w.edNome->text(), QStringLiteral("JOSE DA SILVA"));
        EXPECT_EQ(w.logica.valor, Moeda::deDouble(120));
        EXPECT_EQ(w.edRefPagto1->text(), QStringLiteral("G1"));
        return QDialog::Rejected;
    });
    l.Button4Click();
    EXPECT_EQ(r.pendentes(), 0);
}

// The code typed and the client found are kept apart: the list may settle on the nearest client,
// but printing needs an exact match.
TEST_P(RecibosBaixa, ReciboGenericoRecusaCodigoSemCliente)
{
    EmiteReciboLogica l(banco());
    l.FormShow(kHojeBaixa);
    l.codigoAlterado("6");  // the list stands on client 7, the nearest
    // Must stop the test on failure, because the next line reads through `cliente`.
    ASSERT_TRUE(l.cliente);
    EXPECT_EQ(l.cliente->codigo, 7);
    DialogosRoteiro r;
    r.mensagem(Casa::texto(QString::fromUtf8("Cliente/fornecedor não cadastrado: \"6\".")), Botao::Ok);
    EXPECT_FALSE(l.BotaoImprimirClick(motor));
    // Refusing has to come before any output, so not even an empty file may be left.
    EXPECT_FALSE(QFile::exists(caminho("saida.prn")));
}

namespace {

/// A stub then the coupons' segments as printed.
QString fila(const QString& toco, std::initializer_list<QString> segmentos)
{
    // The stub is 15 characters wide and each coupon 16, the last one with its closing border;
    // three coupons make a row of 15 + 48 = 63.
    QString r = toco;
    for (const QString& s : segmentos)
        r += s;
    return r;
}

} // namespace

// The three receivables share note 4711 through duplicata()'s default, and that note is what
// gathers them into one booklet although the screen stands on B.
TEST_P(RecibosBaixa, SegundaViaDoCarnePaginaInteira)
{
    contexto().FatModNf = 46;
    duplicata("0004711-A", 100, QDate(2026, 2, 10));
    duplicata("0004711-B", 200, QDate(2026, 3, 10));
    duplicata("0004711-C", 300.5, QDate(2026, 4, 10));
    // 0 because these receivables have no settlement to stand on.
    BaixaDupliLogica& l = abre("0004711-B", 0);
    {
        // No Notas row exists yet, so the first click ends in the message. The same screen prints
        // once the row is there, which shows that the note is looked up at each click.
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8("Nota fiscal não existe")), Botao::Ok);
        l.btSegViaClick();
    }
    // Entry and issue dates differ on purpose: the stub's purchase date must be 05/01/2026, the
    // issue date.
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 4711}, {"Tipo_Nota", 1}, {"Cod_Clifor", 7}, {"DT_ENTRADA", kEntradaBaixa},
                         {"DT_EMISSAO", QDate(2026, 1, 5)}, {"Cod_Vend1", 3}});
    DialogosRoteiro r;
    tipoImpressao(r);
    l.btSegViaClick();
    const QString b = QStringLiteral("|              ");
    const QString s = QStringLiteral("|               ");
    // The coupons run from the latest due date to the earliest, C, B, A, while the stub sums up
    // the purchase: 100 + 200 + 300.50 = 600,50 in 3 instalments, seller 000003.
    const QStringList corpo = {
        fila("+--------------", {"+---------------", "+---------------", "+--------------+"}),
        fila(b, {"|Cliente:000007 ", "|Cliente:000007 ", "|Cliente:000007|"}),
        fila(b, {"| JOSE DA SILVA ", "| JOSE DA SILVA ", "| JOSE DA SILVA|"}),
        fila(b, {s, s, "|              |"}),
        fila(b, {"|Doc: 0004711-C ", "|Doc: 0004711-B ", "|Doc: 0004711-A|"}),
        fila(b, {s, s, "|              |"}),
        fila(b, {"|Data Vencto:   ", "|Data Vencto:   ", "|Data Vencto:  |"}),
        fila(b, {"|    10/04/2026 ", "|    10/03/2026 ", "|    10/02/2026|"}),
        fila(b, {s, s, "|              |"}),
        fila(b, {"|Valor :        ", "|Valor :        ", "|Valor :       |"}),
        fila(b, {"|        300,50 ", "|        200,00 ", "|        100,00|"}),
        fila(b, {s, s, "|              |"}),
        fila(b, {"|...............", "|...............", "|..............|"}),
        fila(b, {s, s, "|              |"}),
        fila(b, {"|Tot.:......... ", "|Tot.:......... ", "|Tot.:.........|"}),
        fila(b, {s, s, "|              |"}),
        fila("|Cliente:000007", {"|Cliente:000007 ", "|Cliente:000007 ", "|Cliente:000007|"}),
        fila("| JOSE DA SILVA", {"| JOSE DA SILVA ", "| JOSE DA SILVA ", "| JOSE DA SILVA|"}),
        fila(b, {s, s, "|              |"}),
        fila("|Nota..:0004711", {"|Doc: 0004711-C ", "|Doc: 0004711-B ", "|Doc: 0004711-A|"}),
        fila(b, {s, s, "|              |"}),
        fila("|Data Compra:  ", {"|Data Vencto:   ", "|Data Vencto:   ", "|Data Vencto:  |"}),
        fila("|    05/01/2026", {"|    10/04/2026 ", "|    10/03/2026 ", "|    10/02/2026|"}),
        fila(b, {s, s, "|              |"}),
        fila("|Valor Compra: ", {"|Valor :        ", "|Valor :        ", "|Valor :       |"}),
        fila("|        600,50", {"|        300,50 ", "|        200,00 ", "|        100,00|"}),
        fila(b, {s, s, "|              |"}),
        fila("|Vend. : 000003", {"|...............", "|...............", "|..............|"}),
        fila(b, {s, s, "|              |"}),
        fila("|Parcelas : 03 ", {"|Tot.:......... ", "|Tot.:......... ", "|Tot.:.........|"}),
        fila("+--------------", {"+---------------", "+---------------", "+--------------+"}),
    };
    // A blank row before and after the 31 rows of the body makes a page of 33.
    QByteArray esperado = QByteArray("\x12\x1B\x32") + linha(80, {});
    for (const QString& c : corpo)
        esperado += linha(80, {{1, c}});
    esperado += linha(80, {});
    EXPECT_EQ(le(caminho("saida.prn")), esperado);
}

// Checks the page builder without screen or printer: at most four coupons a page, the latest
// first, and each page's stub counting the coupons of that page.
TEST_P(RecibosBaixa, CarneQuatroPorPaginaComAContagemDaPagina)
{
    NotaCarne n{1, "0", 4711, 7, kEntradaBaixa, QDate(2026, 1, 5), 3, "JOSE DA SILVA"};
    // Instalment i is worth 10 and falls due on the 10th of month 2 + i % 10, so six of them run
    // from February to July. The remainder keeps the month at 11 or below; the eleventh falls back
    // on February. Only the first can carry a type.
    const auto parcelas = [](int quantas, const QString& tipoPrimeira = QString()) {
        std::vector<ParcelaCarne> r;
        for (int i = 0; i < quantas; ++i)
            r.push_back({QStringLiteral("0004711-%1").arg(QChar('A' + i)), m(10), QDate(2026, 2 + i % 10, 10),
                         i == 0 ? tipoPrimeira : QString()});
        return r;
    };
    struct Caso {
        const char* nome;
        std::vector<ParcelaCarne> parcelas;
        QString nome_cliente;
        QStringList parcelasPorPagina;  ///< row 31's stub of each page
        QStringList vencimentosPrimeira;  ///< row 9's coupons on the first page
        QString total;
    };
    // Eleven instalments give pages of 4, 4 and 2, ten coupons in all, yet the total is 110,00 for
    // all eleven. Types "A" and "P" print a word where the date would be, and an empty list still
    // gives one page with the stub alone.
    const std::vector<Caso> casos = {
        {"seis: quatro mais recentes, depois duas", parcelas(6), "JOSE DA SILVA",
         {"|Parcelas : 04 ", "|Parcelas : 02 "},
         {"|    10/07/2026 ", "|    10/06/2026 ", "|    10/05/2026 ", "|    10/04/2026|"}, "         60,00"},
        {"quatro: uma pagina", parcelas(4), "JOSE DA SILVA", {"|Parcelas : 04 "},
         {"|    10/05/2026 ", "|    10/04/2026 ", "|    10/03/2026 ", "|    10/02/2026|"}, "         40,00"},
        {"a vista", parcelas(1, "A"), "JOSE DA SILVA", {"|Parcelas : 01 "}, {"|    A VISTA   |"}, "         10,00"},
        {"apresentacao", parcelas(1, "P"), "JOSE DA SILVA", {"|Parcelas : 01 "}, {"|    APRESENT. |"}, "         10,00"},
        {"onze: dez cupons, o total conta todas", parcelas(11), "JOSE DA SILVA",
         {"|Parcelas : 04 ", "|Parcelas : 04 ", "|Parcelas : 02 "},
         {"|    10/11/2026 ", "|    10/10/2026 ", "|    10/09/2026 ", "|    10/08/2026|"}, "        110,00"},
        {"sem parcelas: so os tocos", {}, "JOSE DA SILVA", {"|Parcelas : 00 "}, {}, "          0,00"},
        {"nome curto nao desloca os cupons", parcelas(2), "ANA", {"|Parcelas : 02 "},
         {"|    10/03/2026 ", "|    10/02/2026|"}, "         20,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        n.nomeCliente = c.nome_cliente;
        const auto paginas = PaginasCarne(n, c.parcelas);
        // Stops here on a mismatch, since the loop below indexes the expected list by page.
        ASSERT_EQ(int(paginas.size()), c.parcelasPorPagina.size());
        for (size_t p = 0; p < paginas.size(); ++p) {
            // Indexes count from 0, so [30] is row 31; its first 15 characters are the stub.
            EXPECT_EQ(paginas[p][30].left(15), c.parcelasPorPagina[int(p)]);
            EXPECT_EQ(paginas[p][0], QString());
            EXPECT_EQ(paginas[p][32], QString());
            // Every row of a page is as wide as its coupons.
            const int largura = paginas[p][1].size();
            for (int l = 1; l <= 31; ++l)
                EXPECT_EQ(paginas[p][size_t(l)].size(), largura) << "row " << l + 1;
        }
        // The stub is blank on this row, so the expected text is 15 characters of empty stub
        // followed by the coupons' dates.
        QString venc = QStringLiteral("|    ").leftJustified(15, ' ');
        for (const QString& v : c.vencimentosPrimeira)
            venc += v;
        EXPECT_EQ(paginas[0][8], venc);
        // Only the stub is really compared: "|" and the 14 characters of the total, followed by
        // the row's own remainder from position 15 on.
        EXPECT_EQ(paginas[0][26], "|" + c.total + paginas[0][26].mid(15));
        // A three-letter name is padded to the width of its cell, in the coupons on row 4 and in
        // the stub on row 19, so the borders stay in line.
        if (c.nome_cliente == "ANA") {
            EXPECT_EQ(paginas[0][3], QStringLiteral("|              | ANA           | ANA          |"));
            EXPECT_EQ(paginas[0][18].left(15), QStringLiteral("| ANA          "));
        }
    }
}

// GoogleTest runs TEST_P cases only for a suite that has been instantiated, so a new fixture class
// needs a line like this one of its own.
KRAV_NOS_DOIS_MOTORES(RecibosBaixa);
