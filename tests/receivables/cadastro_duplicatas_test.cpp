// The receivable registry on both engines: nothing stored until "Gravar",
// which writes the row, its observation, its key copy and its balance
// together (also against a station killed inside it); the save's rules as
// one table; deletion with its reason and the key copy; the listing's
// question.
#include "baixa_fixture.h"

#include "receivables/cadastro_duplicatas.h"
#include "receivables/TFoCadastroDuplicatas.h"
#include "services/log_sistema.h"
#include "support/estacao_auxiliar.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;
using krav::teste::kEntradaBaixa;
using krav::teste::kHojeBaixa;
using krav::teste::OutraEstacao;

namespace {

// Holds the logic under test and the answer its inclusion dialog will give. Tests that go through
// a real window or another process leave both members unused.
class CadastroDuplicatas : public teste::EmpresaBaixa {
protected:
    // Tests here overwrite these two context values, which outlive a single test. They go back to
    // 0 and "0" so that a case run with 51 or 239 does not carry over into the next test.
    void TearDown() override
    {
        contexto().FatModNf = 0;
        contexto().SistemaDuplicata = QStringLiteral("0");
        EmpresaBaixa::TearDown();
    }
    // Builds a new logic on each call and destroys the previous one, so a reference from an
    // earlier call must not be used afterwards. The date is fixed before opening to keep results
    // independent of the machine's clock. The opening is checked with EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    CadastroDuplicatasLogica& abre()
    {
        l_ = std::make_unique<CadastroDuplicatasLogica>();
        l_->hoje = kHojeBaixa;
        EXPECT_TRUE(l_->abre());
        l_->dialogoInclusao = [this](const QString&) { return inclusao_; };
        return *l_;
    }
    // The left joins keep a Duplicat row in the result even when its key copy or observation is
    // missing, so a half-written save shows up as a different line. The joins match on DUPLICATA
    // alone, so documents in a test need distinct numbers.
    QStringList gravadas()
    {
        return linhas("SELECT d.DUPLICATA, d.VALOR, d.Saldo, d.TIPO_VCTO, k.DATA_VEN, o.Observacao FROM Duplicat d "
                      "LEFT JOIN duplica2 k ON k.DUPLICATA = d.DUPLICATA LEFT JOIN ObserDupli o ON o.DUPLICATA = d.DUPLICATA "
                      "ORDER BY d.DUPLICATA",
                      6);
    }
    // Read when the dialog callback runs, not when abre() installs it, so a test may set or change
    // it after opening.
    std::optional<InclusaoDocumento> inclusao_;
    std::unique_ptr<CadastroDuplicatasLogica> l_;
};

} // namespace

// Each call corrects one more argument than the one before, so the expected text moves on to the
// next rule. The first call breaks all three rules and must still name the inactive customer. This
// suite has its own name because a plain TEST cannot share a suite with a fixture class.
TEST(CadastroDuplicatasInclusao, RecusasDoDialogoEmOrdem)
{
    EXPECT_EQ(recusaInclusao(false, QDate(), QString()), "Cliente/Fornecedor inativo");
    EXPECT_EQ(recusaInclusao(true, QDate(), QString()), "Data em branco.");
    // A single space counts as blank, not just an empty string.
    EXPECT_EQ(recusaInclusao(true, QDate(2026, 3, 1), " "), "Documento em branco.");
    EXPECT_EQ(recusaInclusao(true, QDate(2026, 3, 1), "D1"), QString());
}

TEST_P(CadastroDuplicatas, NadaGravadoAteOGravarEDepoisTudoJunto)
{
    CadastroDuplicatasLogica& l = abre();
    inclusao_ = InclusaoDocumento{7, kEntradaBaixa, QStringLiteral("N1")};
    l.IncluirClick();
    ASSERT_EQ(l.modo, "I");
    l.valores["VALOR"] = 150.0;
    l.valores["DATA_VEN"] = kHojeBaixa;
    // Writing to valores does not pass through the due date field, so the handler for leaving it
    // is called by hand.
    l.saiVencimento();
    l.valores["TDoc_Cod"] = 2;
    l.valores["Cod_Banco"] = 9;
    l.observacao = QStringLiteral("entregar na portaria");
    // Cancelled: nothing was ever stored.
    l.CancelarClick();
    // Counts cannot be negative, so a sum of 0 proves that each of the three tables is empty.
    EXPECT_EQ(conta("Duplicat") + conta("ObserDupli") + conta("duplica2"), 0);
    // The same N1 and entry date are used again. Had the cancelled attempt left a row, this
    // inclusion would meet the duplicate refusal tested further down.
    l.IncluirClick();
    l.valores["VALOR"] = 150.0;
    l.valores["DATA_VEN"] = kHojeBaixa;
    l.saiVencimento();
    l.valores["TDoc_Cod"] = 2;
    l.valores["Cod_Banco"] = 9;
    l.observacao = QStringLiteral("entregar na portaria");
    ASSERT_TRUE(l.GravarClick());
    // The balance equals the value, 150, as nothing has been settled. The three spaces before the
    // date are two separators around a TIPO_VCTO of one blank.
    EXPECT_EQ(gravadas(), QStringList({"N1 150 150   2026-03-10 entregar na portaria"}));
    EXPECT_EQ(linhas("SELECT Data_VcOri, DATA_EMI FROM Duplicat", 2), QStringList({"2026-03-10 2026-02-01"}));
    // The same document and entry date again: told before anything is typed.
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Registro ja existe - Violação de chave.\rTabela : DUPLICAT"), Botao::Ok);
    l.IncluirClick();
    // An empty mode shows that the refused inclusion never entered editing.
    EXPECT_TRUE(l.modo.isEmpty());
}

TEST_P(CadastroDuplicatas, RegrasDoGravar)
{
    struct Caso {
        const char* nome;
        const char* sistema;
        int fat;
        QDate emissao, vencimento;
        QString escolha;
        QVariantMap mais;
        QString mensagem;  ///< the refusal, empty when saved
        QString tipo;      ///< TIPO_VCTO saved
        QString usuario;   ///< Usuario saved
    };
    // 54 + 6 = 60 characters. The last case expects the first 6 dropped and the current user
    // added: 48 x, OLDONE and ANA, 57 characters in all.
    const QString sessenta = QString(54, 'x') + QStringLiteral("OLDONE");
    // With equal issue and due dates the type is the user's choice, or A when none was made; with
    // different dates it becomes a blank even if P was chosen. Document type and bank are demanded
    // under system "0" but not under "1".
    const std::vector<Caso> casos = {
        {"a vista sem escolha", "0", 0, kEntradaBaixa, kEntradaBaixa, "", {{"TDoc_Cod", 2}, {"Cod_Banco", 9}}, "", "A", ""},
        {"apresentacao", "0", 0, kEntradaBaixa, kEntradaBaixa, "P", {{"TDoc_Cod", 2}, {"Cod_Banco", 9}}, "", "P", ""},
        {"datas diferentes: em branco", "0", 0, kEntradaBaixa, kHojeBaixa, "P", {{"TDoc_Cod", 2}, {"Cod_Banco", 9}}, "", " ", ""},
        {"receber sem tipo", "0", 0, kEntradaBaixa, kHojeBaixa, "", {{"Cod_Banco", 9}}, "Tipo documento em branco", "", ""},
        {"receber sem banco", "0", 0, kEntradaBaixa, kHojeBaixa, "", {{"TDoc_Cod", 2}}, "Banco em branco", "", ""},
        {"pagar sem tipo nem banco", "1", 0, kEntradaBaixa, kHojeBaixa, "", {}, "", " ", ""},
        {"51 acumula os usuarios", "0", 51, kEntradaBaixa, kHojeBaixa, "", {{"TDoc_Cod", 2}, {"Cod_Banco", 9}, {"Usuario", sessenta}},
         "", " ", sessenta.mid(6) + "ANA"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        contexto().SistemaDuplicata = QString::fromLatin1(c.sistema);
        contexto().FatModNf = c.fat;
        // The customer is created active and under the case's own system, because an inactive one
        // would be refused before the save rules are reached.
        cliente(20 + n, {{"Sistema", QString::fromLatin1(c.sistema)}, {"Ativo", true}});
        CadastroDuplicatasLogica& l = abre();
        inclusao_ = InclusaoDocumento{20 + n, kEntradaBaixa, QStringLiteral("R%1").arg(n)};
        // Raised after both the customer code and the document number have used it. Rows saved by
        // earlier cases stay in the table, so each case needs its own pair: 20 with R0, 21 with
        // R1.
        ++n;
        l.IncluirClick();
        ASSERT_EQ(l.modo, "I");
        l.valores["VALOR"] = 10.0;
        l.valores["DATA_EMI"] = c.emissao;
        l.valores["DATA_VEN"] = c.vencimento;
        l.escolhaVencimento = c.escolha;
        for (auto it = c.mais.cbegin(); it != c.mais.cend(); ++it)
            l.valores[it.key()] = it.value();
        DialogosRoteiro r;
        // A message is scripted just for the cases that expect a refusal; the others must save
        // without one.
        if (!c.mensagem.isEmpty())
            r.mensagem(Casa::texto(c.mensagem), Botao::Ok);
        EXPECT_EQ(l.GravarClick(), c.mensagem.isEmpty());
        const QStringList g = linhas("SELECT TIPO_VCTO, Usuario FROM Duplicat WHERE DUPLICATA = ?", 2, {inclusao_->documento});
        // An empty user is expected as "-", so the first case reads "A -".
        if (c.mensagem.isEmpty())
            EXPECT_EQ(g, QStringList({c.tipo + " " + (c.usuario.isEmpty() ? QStringLiteral("-") : c.usuario)}));
        else
            EXPECT_TRUE(g.isEmpty());
    }
}

TEST_P(CadastroDuplicatas, EdicaoProrrogaERecalculaPelaBaixa)
{
    duplicata("E1", 100, kHojeBaixa, {{"Data_VcOri", kHojeBaixa}, {"Cod_Banco", 9}});
    // The key copy is inserted here because duplicata() fills Duplicat alone. Raw SQL needs its
    // dates converted to the form of the engine in use.
    banco().executa("INSERT INTO duplica2 (Filial, Sistema, Data_Ven, Duplicata, Cod_Clifor, Data_Ent) VALUES (1, '0', ?, 'E1', 7, ?)",
                    {banco().paraMotor(kHojeBaixa, TipoCampo::Date), banco().paraMotor(kEntradaBaixa, TipoCampo::Date)});
    baixa("E1", 30, 1, kHojeBaixa, 1);
    CadastroDuplicatasLogica& l = abre();
    ASSERT_TRUE(l.posiciona(chave("E1")));
    // Settled: not deleted.
    {
        // The inner block ends this script before the edits begin. It holds no confirmation or
        // reason prompt, so a settled document has to be refused before either is asked.
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Duplicata com baixa"), Botao::Ok);
        l.ExcluirClick();
        EXPECT_EQ(conta("Duplicat"), 1);
    }
    // Cancelling an edit leaves the row and its key copy as they were.
    l.AlterarClick();
    l.valores["DATA_VEN"] = kHojeBaixa.addDays(5);
    l.CancelarClick();
    EXPECT_EQ(linhas("SELECT DATA_VEN FROM duplica2", 1), QStringList({"2026-03-10"}));
    // Five days later: extension 5, the first due date kept; the balance
    // rebuilt from the settlement.
    ASSERT_TRUE(l.posiciona(chave("E1")));
    l.AlterarClick();
    l.valores["VALOR"] = 120.0;
    l.valores["DATA_VEN"] = kHojeBaixa.addDays(5);
    l.saiVencimento();
    ASSERT_TRUE(l.GravarClick());
    // 120 - 30 settled = 90, and 15 March is 5 days after 10 March.
    EXPECT_EQ(linhas("SELECT VALOR, Saldo, Dias_Prorr, Data_VcOri FROM Duplicat", 4), QStringList({"120 90 5 2026-03-10"}));
    EXPECT_EQ(linhas("SELECT DATA_VEN FROM duplica2", 1), QStringList({"2026-03-15"}));
    // Brought before the first due date: that date moves instead.
    ASSERT_TRUE(l.posiciona(chave("E1")));
    l.AlterarClick();
    l.valores["DATA_VEN"] = kHojeBaixa.addDays(-3);
    l.saiVencimento();
    ASSERT_TRUE(l.GravarClick());
    // 10 March - 3 days = 7 March, earlier than the stored first due date, so Data_VcOri follows
    // it while the extension stays at the 5 of the previous save.
    EXPECT_EQ(linhas("SELECT Dias_Prorr, Data_VcOri FROM Duplicat", 2), QStringList({"5 2026-03-07"}));
    // The log table is looked up by the machine's date, not by the date abre() fixes.
    const QString tabela = TabelaLogSistema(QDate::currentDate());
    // value(0) gives an empty string when no log row exists, so the check fails instead of reading
    // past the list. The expected text is that of the first saved edit, with the due date and
    // value before and after it.
    EXPECT_TRUE(linhas(QStringLiteral("SELECT Log FROM %1 WHERE Acao = 'E'").arg(tabela), 1)
                    .value(0)
                    .startsWith(QString::fromUtf8("Edição de Duplicata E1 |CodClifor 7 |Vencimento15/03/2026|Valor: 120,00|Vencto "
                                                  "Anterior:10/03/2026|Valor Anterior: 100,00")));
}

TEST_P(CadastroDuplicatas, ExcluirComMotivoLevaAChaveEAObservacao)
{
    duplicata("X1", 100, kHojeBaixa);
    banco().executa("INSERT INTO duplica2 (Filial, Sistema, Data_Ven, Duplicata, Cod_Clifor, Data_Ent) VALUES (1, '0', ?, 'X1', 7, ?)",
                    {banco().paraMotor(kHojeBaixa, TipoCampo::Date), banco().paraMotor(kEntradaBaixa, TipoCampo::Date)});
    gravaLinha("ObserDupli", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 7}, {"DUPLICATA", "X1"}, {"DATA_ENT", kEntradaBaixa},
                              {"Observacao", "obs"}});
    CadastroDuplicatasLogica& l = abre();
    // Nine characters and then ten, either side of the minimum length of the reason. The short one
    // must come first: it leaves the document in place for the second pass, which deletes it.
    for (const QString& motivo : {QStringLiteral("123456789"), QStringLiteral("1234567890")}) {
        SCOPED_TRACE(motivo.size());
        ASSERT_TRUE(l.posiciona(chave("X1")));
        DialogosRoteiro r;
        r.mensagem(Casa::contem("Confirma exclusao do registro"), Botao::Sim);
        r.entrada(Casa::texto("Motivo :"), motivo);
        if (motivo.size() < 10)
            r.mensagem(Casa::contem("Duplicata não excluida"), Botao::Ok);
        l.ExcluirClick();
        // 3 is one row in each table, so the refused deletion must have touched none of them.
        EXPECT_EQ(conta("Duplicat") + conta("duplica2") + conta("ObserDupli"), motivo.size() < 10 ? 3 : 0);
    }
    const QString tabela = TabelaLogSistema(QDate::currentDate());
    EXPECT_TRUE(linhas(QStringLiteral("SELECT Log FROM %1 WHERE Acao = 'X'").arg(tabela), 1).value(0).endsWith("|Motivo:1234567890"));
}

TEST_P(CadastroDuplicatas, ListagemPerguntaPassandoDeQuinhentas)
{
    // Numbers are padded to three digits, L000 to L500, which makes 501 rows, one over the limit.
    for (int i = 0; i < 501; ++i)
        duplicata(QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')), 1, kHojeBaixa);
    CadastroDuplicatasLogica& l = abre();
    ASSERT_TRUE(l.posiciona(chave("L000")));
    DialogosRoteiro r;
    r.mensagem(Casa::contem("mais de 500 registros"), Botao::Nao);
    EXPECT_FALSE(l.podeListar());
    // Leaves exactly 500 rows, which must pass with no question. The row is removed directly in
    // the database, so the filter is run again before asking.
    banco().executa("DELETE FROM Duplicat WHERE DUPLICATA = 'L500'");
    l.FiltrarClick();
    EXPECT_TRUE(l.podeListar());
}

TEST_P(CadastroDuplicatas, ListasDeConsultaDaFilialEDaInstalacao)
{
    // Banks, sellers and contractors of the branch; cash-flow accounts of
    // level 5 only; carriers' names only where the collector is shown.
    banco().garanteTabela("Transpor");
    banco().garanteTabela("Vendedor");
    gravaLinha("Banco", {{"Filial", 2}, {"Cod_Banco", 77}, {"ABREV", "OUTRA"}});
    gravaLinha("PLNCTAFC", {{"Reduzido", 10}, {"DESCRICAO", "RECEITAS"}, {"Nivel", 5}});
    gravaLinha("PLNCTAFC", {{"Reduzido", 11}, {"DESCRICAO", "GRUPO"}, {"Nivel", 4}});
    gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "ANA"}});
    gravaLinha("Vendedor", {{"Filial", 2}, {"Cod_Vende", 4}, {"NOME_VENDE", "BIA"}});
    gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 500}, {"Sistema", "1"}, {"NOME", "CONTRATANTE SA"}});
    gravaLinha("Transpor", {{"Tr_Codigo", 1}, {"TR_NOME", "JOAO COBRADOR"}});
    // Flattens each item to "code text", so that a wrong code and a wrong name both break the
    // comparison.
    const auto codigos = [](const std::vector<ItemLista>& l) {
        QStringList r;
        for (const ItemLista& i : l)
            r << QString::number(i.codigo) + " " + i.texto;
        return r;
    };
    // 86 and 239 show the collector, 65 and 111 show who included the document, and 0 shows
    // neither.
    struct Caso {
        int fat;
        bool cobrador, incluidoPor;
    } casos[] = {{0, false, false}, {86, true, false}, {239, true, false}, {65, false, true}, {111, false, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fat);
        // Set before abre() because the collectors' list differs with this value; each case opens
        // a new logic.
        contexto().FatModNf = c.fat;
        CadastroDuplicatasLogica& l = abre();
        EXPECT_FALSE(codigos(l.listas.bancos).contains("77 OUTRA"));
        EXPECT_EQ(codigos(l.listas.fluxos), QStringList{"10 RECEITAS"});
        EXPECT_EQ(codigos(l.listas.vendedores), QStringList{"3 ANA"});
        EXPECT_EQ(codigos(l.listas.contratantes), QStringList{"500 CONTRATANTE SA"});
        EXPECT_EQ(l.mostraCobrador(), c.cobrador);
        EXPECT_EQ(l.mostraIncluidoPor(), c.incluidoPor);
        EXPECT_EQ(l.listas.cobradores, c.cobrador ? QStringList{"JOAO COBRADOR"} : QStringList());
    }
}

TEST_P(CadastroDuplicatas, JanelaPeloTecladoComListasEDataRecusada)
{
    // The edit by keyboard: the bank typed picks its name in the list, a
    // letter in a code is refused as typed, and a date that does not exist
    // is told on leaving it, the focus kept on it.
    duplicata("J1", 100, kHojeBaixa);
    gravaLinha("Banco", {{"Filial", 1}, {"Cod_Banco", 19}, {"ABREV", "BANCO DEZENOVE"}, {"NOME", "BANCO DEZENOVE"}});
    // The window carries its own logic, so neither abre() nor its fixed date applies here.
    TFoCadastroDuplicatas w;
    w.show();
    // Keyboard focus needs an active window; without it the focus check at the end could not hold.
    w.activateWindow();
    ASSERT_TRUE(w.logica.posiciona(chave("J1")));
    w.btAlterar->click();
    QApplication::processEvents();
    ASSERT_EQ(w.logica.modo, "A");
    const auto campo = [&](const char* nome) -> const TFoCadastroDuplicatas::CampoEdicao& {
        for (const auto& c : w.campos)
            if (c.campo == QLatin1String(nome))
                return c;
        // A reference has to be returned even for an unknown name, so the test is marked as failed
        // and the first field stands in.
        ADD_FAILURE() << nome;
        return w.campos.front();
    };
    // Events are sent straight to the widget and handled before sendEvent returns. Anything but a
    // digit goes as Key_X, with its own character as the text.
    const auto teclas = [](QWidget* alvo, const QString& texto) {
        for (const QChar c : texto) {
            QKeyEvent e(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_X, Qt::NoModifier, QString(c));
            QApplication::sendEvent(alvo, &e);
        }
    };
    const auto& banco = campo("Cod_Banco");
    ASSERT_NE(banco.lista, nullptr);
    banco.edit->setFocus();
    // The typed digits must replace the code already there, not join it. With the x refused, 1x9
    // leaves 19, the bank inserted above.
    banco.edit->selectAll();
    teclas(banco.edit, QStringLiteral("1x9"));
    EXPECT_EQ(banco.edit->text(), "19");
    EXPECT_EQ(banco.lista->currentText(), "BANCO DEZENOVE");
    const auto& vencimento = campo("DATA_VEN");
    vencimento.edit->setFocus();
    QApplication::processEvents();
    // The eight digits have to fill the date from its first position to read 31/02/2026.
    vencimento.edit->setCursorPosition(0);
    teclas(vencimento.edit, QStringLiteral("31022026"));
    // Scripted before the Tab is sent, since leaving the field brings up the message at once.
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Data inválida: 31/02/2026"), Botao::Ok);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(vencimento.edit, &tab);
    QApplication::processEvents();
    // Nothing left in the script proves that the message did appear.
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(QApplication::focusWidget(), vencimento.edit);
    w.btCancelar->click();
}

TEST_P(CadastroDuplicatas, EstacaoMortaNoGravarNaoDeixaMetade)
{
    for (const char* ponto : {"cadastro-duplicata", "cadastro-observacao", "cadastro-fim"}) {
        SCOPED_TRACE(ponto);
        OutraEstacao outra({"cadastra-duplicata", "EMPRESA", "K1", QStringLiteral("mata:") + QLatin1String(ponto)}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        // A crash exit shows that the process was really killed. Without this check, a station
        // that ended early for another reason would also leave the tables empty and seem to pass.
        EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit) << outra.processo().readAllStandardOutput().constData();
        EXPECT_EQ(conta("Duplicat") + conta("ObserDupli") + conta("duplica2"), 0);
    }
    // The same command with no kill point must save K1 whole, which shows that the zeros above
    // come from the kill and not from a station unable to save.
    OutraEstacao inteira({"cadastra-duplicata", "EMPRESA", "K1", "nenhum"}, "");
    EXPECT_TRUE(inteira.processo().waitForFinished(30000));
    EXPECT_EQ(gravadas(), QStringList({"K1 80 80   2026-03-10 da outra estacao"}));
}

// Supplies the engine parameter to the TEST_P cases above. The dialog refusals, a plain TEST, need
// no engine and stay outside it.
KRAV_NOS_DOIS_MOTORES(CadastroDuplicatas);
