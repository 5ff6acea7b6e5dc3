/*
 * Includes an invoice through BotaoIncluirClick without a window, with scripted answers in place
 * of the user, and then reads the counters and notes back from the database. A number is drawn
 * before the header dialog opens, so much here is about what becomes of it when the inclusion
 * fails: it goes back to the counter, or stays as a gap if another station has drawn since or the
 * branch row is locked. Answers have to be queued before the click, because the click itself opens
 * the dialogs. The scenarios share one data module, so the loop puts counters, tables and dataset
 * state back between them.
 */
#include "fatura_fixture.h"
#include "invoicing/inclusao/TFoIncNota.h"
#include "invoicing/inclusao/TfoEscolheNota.h"
#include "invoicing/cupom/impressora_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"
#include "ui/edit_dados.h"

#include <QCheckBox>
#include <QComboBox>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

// Holds the scripted answers and database helpers that the tests below share.
class Inclusao : public teste::EmpresaFatura {
protected:
    /// The header dialog as a user answers it: the client by code, a typed
    /// number when given, `durante` while it is open, then Confirm (or
    /// Cancel).
    static DialogosRoteiro::RespostaDialogo cabecalho(int cliente, int numero = 0, std::function<void()> durante = {},
                                                      bool confirma = true)
    {
        // Captured by copy, because the answer runs only when the dialog opens, long after this
        // function has returned.
        return [=](QDialog& d) {
            // The cast to a reference throws if some other dialog turns up, so a wrong sequence of
            // dialogs cannot pass as the right one.
            auto& f = dynamic_cast<TFoIncNota&>(d);
            // The search order is set first, so that the text searched next is taken as a client
            // code.
            f.logica.mudaOrdem("Codigo");
            f.logica.pesquisa(QString::number(cliente));
            if (numero != 0) {
                f.DBNota->setText(QString::number(numero));
                // Setting the text from code leaves a Qt line edit marked as not modified. The
                // mark is raised by hand so the number counts as typed.
                f.DBNota->setModified(true);
            }
            // By now the number is drawn and the header is not yet confirmed, which is the moment
            // for another station to step in.
            if (durante)
                durante();
            if (!confirma)
                return int(QDialog::Rejected);
            f.BotaoConfirmaClick();
            // The form's own result is handed back, so a confirmation that the form turns down is
            // not reported as accepted.
            return f.result();
        };
    }
    /// The series chooser answered with an entry and the contingency box.
    static DialogosRoteiro::RespostaDialogo escolha(int entrada, bool scan)
    {
        return [=](QDialog& d) {
            auto& f = dynamic_cast<TfoEscolheNota&>(d);
            // The change handler is called directly with the entry's index. The entry and the box
            // both have to be set before Confirm reads them.
            f.ComboBox1Change(entrada);
            f.chkAmbienteScan->setChecked(scan);
            f.BotaoConfirmaClick();
            return f.result();
        };
    }
    void outraTiraNumero(const char* contador = "UltimaNota")
    {
        // Goes through a second connection, so the counter moves behind the back of the logic
        // under test, as when 120 is drawn here and 121 elsewhere.
        amb().outraConexao()->incrementaContador("Filial", {"Filial"}, {1}, contador, 1, 5000);
    }
    QVariant daNota(int numero, const char* campo, const char* tabela = "Notas")
    {
        // Reads the database and not the open dataset, so it tells what was really stored. Field
        // and table are spliced into the SQL, which also allows COUNT(*) as the field, and only
        // the number is bound.
        return banco().escalar(QStringLiteral("SELECT %1 FROM %2 WHERE Filial = 1 AND Num_Nota = ?")
                                   .arg(QLatin1String(campo), QLatin1String(tabela)),
                               {numero});
    }
};

const Casa kRuim = Casa::texto("CONCEITO DO CLIENTE NÃO PERMITE FATURAMENTO");
const Casa kBloqueado = Casa::texto("Existe outro usuário alterando este registro");

// The cancel of an inclusion puts the list back on the row that was current
// when "Incluir" was pressed, not on a row an earlier consult saved.
TEST_P(Inclusao, CancelamentoVoltaALinhaDeAntesDaInclusao)
{
    for (const char* t : {"Estproma", "Sldpr", "BENEF"})
        banco().garanteTabela(t);
    // Note 77 is the row an earlier consult left saved, and 100 is the one current at the click.
    // Both are real rows, so going back to the wrong one would be possible.
    for (int n : {77, 100})
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", n}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                             {"DT_ENTRADA", QDate(2026, 3, 1)}, {"SISTEMA", "F"}, {"Nat_Oper", 5102}});
    // Records the requested position instead of moving a list, as the order followed by the note
    // number.
    struct Tela : TelaMovFaturaSemJanela {
        QStringList posicoes;
        void restauraPosicaoLista(const QString& ordem, const ChaveNota& chave) override
        {
            posicoes << ordem + QLatin1Char(' ') + QString::number(chave.Num_Nota);
        }
    } tela;
    MovFaturaLogica l(tela, DMMovPed());
    l.autorizaSenha = [](int) { return true; };
    Table& notas = DMMovPed().TNotas;
    notas.Open();
    // as a consult that only printed left it
    l.PosicaoListaSalva = MovFaturaLogica::PosicaoLista{QStringLiteral("Nota"), {1, 77, 1, 5, QDate(2026, 3, 1)}};
    // Asserted, because unless 100 is the current row the rest of the test proves nothing.
    ASSERT_TRUE(notas.Locate("Filial;Num_Nota", {1, 100}));
    {
        // The script lives just for the click, and the check inside the block shows that the
        // header dialog really was opened and answered.
        DialogosRoteiro r;
        r.dialogo("TFoIncNota", cabecalho(5));
        l.BotaoIncluirClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    ASSERT_EQ(l.ModoEdicaoNota, "I");
    // The note is already stored while its header is still being edited, so the cancel has to
    // delete a row and not merely drop a pending edit.
    ASSERT_EQ(daNota(120, "COUNT(*)").toInt(), 1);
    l.CabecalhoBotaoCancelarClick();
    EXPECT_EQ(daNota(120, "COUNT(*)").toInt(), 0);
    // The whole list is compared, so a second restore, or one to 77, would fail too.
    EXPECT_EQ(tela.posicoes, QStringList{"Nota 100"});
    // The saved position is used up by the cancel, so it cannot serve a later one.
    EXPECT_FALSE(l.PosicaoListaSalva);
}

TEST_P(Inclusao, CenariosDeNumeracao)
{
    gravaLinha("CONCEITO", {{"Cod_Conc", 9}, {"DESC_CONC", "ruim"}});
    // Each client brings its own outcome: 6 has the refused concept, 30000 has no CGC, and 7 owes
    // 100 against a limit of 50. The debt of client 7 falls due today, so it is over the limit
    // without being late.
    cliente(6, {{"Cod_Conc", 9}});
    cliente(30000, {{"CGC", QVariant()}});
    cliente(7, {{"LIMITCRED", 50.0}, {"MAXDIASATR", 30}});
    gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 7}, {"DUPLICATA", "1"},
                            {"DATA_ENT", QDate::currentDate()}, {"VALOR", 100.0}, {"DATA_VEN", QDate::currentDate()}});

    // The script runs before the click and the remaining members are checked after it. A counter
    // or note that is not listed is not checked.
    struct Cenario {
        const char* nome;
        std::function<void(DialogosRoteiro&, MovFaturaLogica&)> roteiro;
        std::map<std::string, int> contadores;
        QList<int> notasGravadas;
        QList<int> notasAusentes;
        // Compared as a whole list, so a password asked for twice, or one too many, fails the
        // scenario. An empty list means none may be asked.
        QList<int> senhas;
        std::function<void()> confere;
    };
    // The scenario functions capture these variables by reference, which is how a script can plant
    // a lock or a hook that acts during the click.
    QList<int> senhasPedidas;
    bool recusaSenha = true;
    std::function<void()> aoPedirSenha;
    std::unique_ptr<teste::OutraEstacao> presa;
    // Both pointers aim at locals of the current turn of the loop and are valid only until that
    // turn ends.
    MovFaturaLogica* logicaAtual = nullptr;
    TelaMovFaturaSemJanela* telaAtual = nullptr;
    // The contingency series chosen, the header dialog confirmed or not.
    auto contingencia = [&](DialogosRoteiro& r, bool confirma) {
        contexto().FatModNf = 10;
        defineFilial("HabilitaNfScan", "S");
        r.dialogo("TfoEscolheNota", escolha(0, true));
        r.mensagem(Casa::contem("ambiente SCAN ?"), Botao::Sim);
        r.mensagem(Casa::contem("SCAN são diferenciadas"), Botao::Ok);
        r.dialogo("TFoIncNota", cabecalho(5, 0, {}, confirma));
    };

    const Cenario cenarios[] = {
        {"recusa do cliente devolve o numero",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             // Client 6 needs password 108, which is refused. Nobody else has drawn a number, so
             // 120 goes back and the counter reads 119 again.
             r.dialogo("TFoIncNota", cabecalho(6));
             r.mensagem(kRuim, Botao::Ok);
         },
         {{"UltimaNota", 119}}, {}, {120}, {108}, {}},
        {"recusa depois de outra estacao numerar deixa a lacuna",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             r.dialogo("TFoIncNota", cabecalho(6));
             r.mensagem(kRuim, Botao::Ok);
             // The other station draws 121 while the password is being asked. Giving 120 back
             // would now step over a number in use, so the counter stays at 121.
             aoPedirSenha = [&] { outraTiraNumero(); };
         },
         {{"UltimaNota", 121}}, {}, {120}, {108}, {}},
        {"cabecalho com os padroes da filial e do cliente",
         [&](DialogosRoteiro& r, MovFaturaLogica&) { r.dialogo("TFoIncNota", cabecalho(5)); },
         {{"UltimaNota", 120}}, {120}, {}, {},
         [&] {
             // The header stays in edit for the header tab.
             Table& n = DMMovPed().TNotas;
             EXPECT_EQ(n.State(), dsEdit);
             EXPECT_EQ(n["Nat_Oper"].AsInteger(), 5002); // 5000 + the branch's "02", same state
             EXPECT_EQ(n["Tr_Codigo"].AsInteger(), 1);
             EXPECT_EQ(n["SERIE"].AsString(), "1");
             EXPECT_EQ(n["Est_Hist"].AsInteger(), 51);
             EXPECT_EQ(n["PERC_ICMS"].AsFloat(), 18.0);
             EXPECT_EQ(n["Cod_Vend1"].AsInteger(), 3);
             EXPECT_EQ(n["Emitente"].AsString(), "P");
             // Read from NOTAS3, which shows that the inclusion also stores a row there beside the
             // one in Notas.
             EXPECT_EQ(daNota(120, "FinalidadeNFe", "NOTAS3").toInt(), 1);
             EXPECT_EQ(daNota(120, "SituacaoDocSped", "NOTAS3").toString(), "00");
             // The parts are joined without separators: branch 1, number 120, type 1 and client 5
             // make "112015", and the date follows.
             EXPECT_EQ(logicaAtual->ChaveNotaIncluida, "112015" + QDate::currentDate().toString("dd/MM/yyyy"));
             EXPECT_EQ(logicaAtual->ModoEdicaoNota, "I");
             EXPECT_EQ(logicaAtual->MaxItensNota, 30);
             EXPECT_TRUE(telaAtual->chamadas.contains("abas 0"));
             EXPECT_TRUE(telaAtual->chamadas.contains("lista 0"));
         }},
        {"saldos de beneficiamento do cliente refeitos",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             contexto().FatModNf = 75; // keeps the link count and the origin text
             const QDate dia(2026, 2, 3);
             auto item = [&](int nota, int numItem, double qtd) {
                 gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", nota}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                      {"DT_ENTRADA", dia}, {"Num_Item", numItem}, {"QUANTIDADE", qtd}, {"Cod_Reduz", 1}});
             };
             // The origin has 10 and the returns take 3 and 2, so its balance must come out as 5.
             item(10, 1, 10); // the origin item
             item(11, 1, 3);  // two returns already issued
             item(12, 1, 2);
             gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 1}});
             QVariantMap origem{{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", 10}, {"OTipo_Nota", 1},
                                {"OData_Ent", dia}, {"ONum_Item", 1}};
             QVariantMap o = origem;
             // A wrong balance on purpose: 99 can only turn into 5 if it is worked out again from
             // the items.
             o["Saldo"] = 99.0;
             gravaLinha("BENEF", o);
             for (int nota : {11, 12}) {
                 // A link repeats the origin's key and adds the returning item's. The origin's own
                 // row has no returning note, which is what the COALESCE in the checks looks for.
                 QVariantMap l = origem;
                 l["DCodClifor"] = 5;
                 l["DNum_Nota"] = nota;
                 l["DTipo_Nota"] = 1;
                 l["DData_Ent"] = dia;
                 l["DNum_Item"] = 1;
                 gravaLinha("BENEF", l);
             }
             r.dialogo("TFoIncNota", cabecalho(5));
         },
         {{"UltimaNota", 120}}, {120}, {}, {},
         [&] {
             EXPECT_EQ(banco().escalar("SELECT Saldo FROM BENEF WHERE COALESCE(DNum_Nota, 0) = 0").toDouble(), 5.0);
             // The number of links, two here, is kept as text in this field.
             EXPECT_EQ(banco().escalar("SELECT Localizacao FROM BENEF WHERE COALESCE(DNum_Nota, 0) = 0").toString(), "2");
             EXPECT_EQ(banco().escalar("SELECT Observacao FROM BENEF WHERE COALESCE(DNum_Nota, 0) = 0").toString(),
                       "1-5-10-1-03/02/2026-1-5");
         }},
        // The picker settles one returning line over several origins, each
        // link keeping its share: the line of 8 took 5 of origin 20 and 3 of
        // origin 21 (the line's whole quantity would take 8 from each).
        {"linha repartida entre duas origens",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             const QDate dia(2026, 2, 3);
             auto item = [&](int nota, double qtd) {
                 gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", nota}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                      {"DT_ENTRADA", dia}, {"Num_Item", 1}, {"QUANTIDADE", qtd}, {"Cod_Reduz", 1}});
             };
             item(20, 10);
             item(21, 6);
             item(22, 8); // the return
             gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 1}});
             for (auto [nota, parte] : {std::pair{20, 5.0}, std::pair{21, 3.0}}) {
                 const QVariantMap origem{{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", nota}, {"OTipo_Nota", 1},
                                          {"OData_Ent", dia}, {"ONum_Item", 1}};
                 QVariantMap o = origem;
                 o["Saldo"] = 99.0;
                 gravaLinha("BENEF", o);
                 QVariantMap l = origem;
                 // The link carries its own share in Quantidade. The links of the scenario before
                 // leave it out, and there the whole quantity of the returning line counts.
                 l.insert({{"DCodClifor", 5}, {"DNum_Nota", 22}, {"DTipo_Nota", 1}, {"DData_Ent", dia}, {"DNum_Item", 1},
                           {"Quantidade", parte}});
                 gravaLinha("BENEF", l);
             }
             r.dialogo("TFoIncNota", cabecalho(5));
         },
         {{"UltimaNota", 120}}, {120}, {}, {},
         [&] {
             // Origin 20 keeps 10 - 5 = 5 and origin 21 keeps 6 - 3 = 3. With the whole line of 8
             // taken from each they would be 2 and -2.
             for (auto [nota, saldo] : {std::pair{20, 5.0}, std::pair{21, 3.0}})
                 EXPECT_EQ(banco().escalar("SELECT Saldo FROM BENEF WHERE ONum_Nota = ? AND COALESCE(DNum_Nota, 0) = 0",
                                           {nota})
                               .toDouble(),
                           saldo)
                     << nota;
         }},
        {"quantidade fisica de cada produto na instalacao 144",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             contexto().FatModNf = 144;
             const QString mes = QDate::currentDate().toString("yyyyMM");
             for (int p : {1, 2})
                 gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", p}, {"QTD_FIS", 99.0}});
             // Product 1 has 3 in one deposit and 4 in another under a size, and the total of 7
             // must span both.
             gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", mes}, {"Cod_Reduz", 1}, {"Cod_Deposi", 1}, {"Fisico", 3.0}});
             gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", mes}, {"Cod_Reduz", 1}, {"Tamanho", "G"}, {"Cod_Deposi", 2},
                                  {"Fisico", 4.0}});
             // Product 2 has a balance in an old month and none in the current one, so its 99 must
             // become 0 and not 8.
             gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", "190001"}, {"Cod_Reduz", 2}, {"Cod_Deposi", 1}, {"Fisico", 8.0}});
             r.dialogo("TFoIncNota", cabecalho(5));
         },
         {{"UltimaNota", 120}}, {120}, {}, {},
         [&] {
             EXPECT_EQ(banco().escalar("SELECT QTD_FIS FROM Estproma WHERE Cod_Reduz = 1").toDouble(), 7.0);
             EXPECT_EQ(banco().escalar("SELECT QTD_FIS FROM Estproma WHERE Cod_Reduz = 2").toDouble(), 0.0);
         }},
        {"120 digitado como 90",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             contexto().FatModNf = 122; // the number may be typed
             // The typed 90 replaces the drawn 120, which nobody else has followed, so the counter
             // goes back to 119.
             r.dialogo("TFoIncNota", cabecalho(5, 90));
         },
         {{"UltimaNota", 119}}, {90}, {120}, {}, {}},
        {"90 digitado e a linha da filial presa: o cabecalho some e 120 fica lacuna",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             contexto().FatModNf = 122;
             // The lock is taken with the dialog open, after 120 was drawn. Taken before the
             // click, as in a later scenario, it stops the inclusion with the counter still at
             // 119.
             r.dialogo("TFoIncNota", cabecalho(5, 90, [&] {
                 presa = std::make_unique<teste::OutraEstacao>(QStringList{"trava", "EMPRESA", "Filial", "1"});
             }));
             r.mensagem(kBloqueado, Botao::Cancelar);
         },
         {{"UltimaNota", 120}}, {}, {90, 120}, {}, {}},
        {"90 digitado enquanto outra estacao tira 121",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             contexto().FatModNf = 122;
             // With 121 already drawn elsewhere, 120 cannot be returned even though the note is
             // stored as 90.
             r.dialogo("TFoIncNota", cabecalho(5, 90, [&] { outraTiraNumero(); }));
         },
         {{"UltimaNota", 121}}, {90}, {120}, {}, {}},
        {"contingencia abandonada",
         [&](DialogosRoteiro& r, MovFaturaLogica&) { contingencia(r, false); },
         {{"UltimoNumeroNfScan", 10}, {"UltimaNota", 119}}, {}, {11}, {}, {}},
        {"contingencia concluida",
         [&](DialogosRoteiro& r, MovFaturaLogica&) { contingencia(r, true); },
         {{"UltimoNumeroNfScan", 11}, {"UltimaNota", 119}}, {11}, {}, {},
         [&] { EXPECT_EQ(daNota(11, "SERIE").toString(), "900"); }},
        {"serie do consumidor pelo escolhedor",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             contexto().FatModNf = 13;
             // The second entry of the chooser draws from the coupon counter, 50 to 51, and the
             // note is stored with type 3.
             r.dialogo("TfoEscolheNota", escolha(1, false));
             r.dialogo("TFoIncNota", cabecalho(5));
         },
         {{"UltimCupom", 51}, {"UltimaNota", 119}}, {51}, {}, {},
         [&] { EXPECT_EQ(daNota(51, "Tipo_Nota").toInt(), 3); }},
        {"escolhedor cancelado nao numera",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             contexto().FatModNf = 10;
             r.dialogo("TfoEscolheNota", [](QDialog&) { return int(QDialog::Rejected); });
         },
         {{"UltimaNota", 119}}, {}, {120}, {}, {}},
        {"CFR da instalacao 51 numera pela nota e grava no fim",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             contexto().FatModNf = 51;
             // The series is the coupon's, but the number comes from UltimaNota: 120 is used and
             // UltimCupom stays at 50.
             contexto().SubModoFaturamento = "CFR";
             r.dialogo("TFoIncNota", cabecalho(5));
         },
         {{"UltimaNota", 120}, {"UltimCupom", 50}}, {120}, {}, {},
         [&] { EXPECT_EQ(daNota(120, "SERIE").toString(), "CUP"); }},
        {"numero que ja existe fica como lacuna",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             // The number about to be drawn is taken beforehand. The count of 1 at the end is this
             // row, so the inclusion added none, and the counter stays at 120.
             gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                  {"DT_ENTRADA", QDate::currentDate()}});
             r.dialogo("TFoIncNota", cabecalho(5));
             r.mensagem(Casa::texto("Nota Fiscal ja existe"), Botao::Ok);
         },
         {{"UltimaNota", 120}}, {}, {}, {},
         [&] { EXPECT_EQ(notas(120), 1); }},
        {"linha da filial presa e desistencia nao inclui",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             // The row is locked before the click, so the header dialog is never reached and no
             // answer is queued for it.
             presa = std::make_unique<teste::OutraEstacao>(QStringList{"trava", "EMPRESA", "Filial", "1"});
             r.mensagem(kBloqueado, Botao::Cancelar);
         },
         {{"UltimaNota", 119}}, {}, {120}, {}, {}},
        {"saldo acima do limite sem a senha 13 devolve o numero",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             defineFilial("FATLIMCRED", "S");
             defineFilial("FATDIASATR", "D");
             // The open 100 exceeds the limit of 50, which calls for password 13. It is refused,
             // and 120 goes back to the counter.
             r.dialogo("TFoIncNota", cabecalho(7));
             r.mensagem(Casa::texto("SALDO EM ABERTO MAIOR QUE CREDITO"), Botao::Ok);
         },
         {{"UltimaNota", 119}}, {}, {120}, {13}, {}},
        {"consumidor de balcao sem conferencia e natureza 5403",
         [&](DialogosRoteiro& r, MovFaturaLogica&) {
             defineFilial("FATLIMCRED", "S");
             // The limit check is on here as well, yet no password may be asked for this client.
             r.dialogo("TFoIncNota", cabecalho(30000));
         },
         {{"UltimaNota", 120}}, {120}, {}, {},
         // The header stays in edit for the header tab.
         [&] { EXPECT_EQ(DMMovPed().TNotas["Nat_Oper"].AsInteger(), 5403); }},
    };

    for (const Cenario& c : cenarios) {
        SCOPED_TRACE(c.nome);
        // Every scenario starts from the same counters.
        defineFilial("UltimaNota", 119);
        defineFilial("UltimCupom", 50);
        defineFilial("UltimoNumeroNfScan", 10);
        // A null value clears what an earlier scenario may have switched on, so each one starts
        // with these options unset.
        defineFilial("HabilitaNfScan", QVariant());
        defineFilial("FATLIMCRED", QVariant());
        defineFilial("FATDIASATR", QVariant());
        contexto().FatModNf = 1;
        contexto().SubModoFaturamento.clear();
        banco().executa("DELETE FROM Notas");
        banco().executa("DELETE FROM NOTAS3");
        banco().executa("DELETE FROM Notai");
        for (const char* t : {"Estproma", "Sldpr"}) {
            // The table has to exist before it can be emptied, so the order of these two calls
            // matters.
            banco().garanteTabela(t);
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        }
        banco().garanteTabela("BENEF");
        banco().executa("DELETE FROM BENEF");
        senhasPedidas.clear();
        recusaSenha = true;
        aoPedirSenha = {};

        TelaMovFaturaSemJanela tela;
        // Screen and logic are new for each scenario, but the data module passed in is the shared
        // one and keeps its state from turn to turn.
        MovFaturaLogica logica(tela, DMMovPed());
        logicaAtual = &logica;
        telaAtual = &tela;
        logica.autorizaSenha = [&](int codigo) {
            // The code is noted before the hook runs, and the hook before the answer, so another
            // station can act between the question and the refusal. No scenario turns the refusal
            // off.
            senhasPedidas << codigo;
            if (aoPedirSenha)
                aoPedirSenha();
            return !recusaSenha;
        };
        {
            // The block ends the script's life before the checks begin, so no scripted answer is
            // left standing for the next scenario.
            DialogosRoteiro roteiro;
            c.roteiro(roteiro, logica);
            logica.BotaoIncluirClick();
        }
        // Lets go of the other station's lock first, since the counters checked below and reset in
        // the next turn belong to the branch it may be holding.
        presa.reset();
        // However the inclusion ended, the branch must not stay in edit nor the note in insert. A
        // note in edit is allowed, because a finished inclusion leaves its header open.
        EXPECT_NE(DMFilial().TFilial.State(), dsEdit);
        EXPECT_NE(DMMovPed().TNotas.State(), dsInsert);
        for (const auto& [campo, valor] : c.contadores)
            EXPECT_EQ(contador(campo.c_str()), valor) << campo;
        for (int n : c.notasGravadas)
            EXPECT_EQ(notas(n), 1) << n;
        for (int n : c.notasAusentes)
            EXPECT_EQ(notas(n), 0) << n;
        EXPECT_EQ(senhasPedidas, c.senhas);
        // Runs while the header is still in edit, which some of these checks rely on, so it has to
        // come before the cancel below.
        if (c.confere)
            c.confere();
        // Closes the header left open by a successful inclusion. The dataset is shared, so the
        // next scenario would otherwise start in the middle of an edit.
        if (DMMovPed().TNotas.State() == dsEdit)
            DMMovPed().TNotas.Cancel();
    }
}

// Tests written with TEST_P do not run until their suite is instantiated, so without this line
// both tests above would be left out.
KRAV_NOS_DOIS_MOTORES(Inclusao);

} // namespace
