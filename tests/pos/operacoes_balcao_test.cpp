// The counter's operations on both engines: the credit note's page, the
// incomplete-sale and conditional-return deletions (refusals change
// nothing; a station killed inside leaves all or nothing; balances are a
// recomputation), the receivable deletion's audit row, the till handover.

#include "invoicing/fatura_fixture.h"
#include "data/modulos/dm_movped.h"
#include "pos/dialogos_pagamento.h"
#include "pos/operacoes_balcao.h"
#include "pos/telas_balcao.h"
#include "ui/grade_dados.h"
#include "print/motor_impressao.h"
#include "print/ambiente_impressao.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_produtos.h"
#include "services/hash_senha.h"
#include "services/log_sistema.h"
#include "services/usuarios.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"

#include <QComboBox>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// ---- the credit note ------------------------------------------------------------

QStringList pagina(const DadosAutorizacaoCredito& d, const QDate& hoje)
{
    MotorImpressao& m = motorImpressao();
    EscreveAutorizacaoCredito(m, d, hoje);
    QStringList r;
    for (int l = 1; l <= m.QtdLinhasPagina; ++l)
        r.push_back(m.textoLinha(l));
    return r;
}

// Pads to the 40 columns of the page, and the last argument also cuts what is longer. An expected
// text may therefore be written too long: the 41 characters ending in "PEREI" further down are
// compared as the 40 ending in "PERE".
QString l40(const QString& t) { return t.leftJustified(40, QLatin1Char(' '), true); }

TEST(AutorizacaoCredito, PaginaDaNota)
{
    DadosAutorizacaoCredito d;
    d.nomeFilial = QStringLiteral("LOJA CENTRO");
    d.endereco = QStringLiteral("RUA DAS FLORES");
    d.numero = 120;
    d.complemento = QStringLiteral("SALA 2");
    d.bairro = QStringLiteral("CENTRO");
    d.cep = QStringLiteral("01001000");
    d.cidade = QStringLiteral("SAO PAULO");
    d.estado = QStringLiteral("SP");
    d.cgc = QStringLiteral("12.345.678/0001-99");
    d.inscEst = QStringLiteral("123456789");
    d.fone = QStringLiteral("1133334444");
    d.cliente = 5;
    d.nomeCliente = QStringLiteral("MARIA");
    d.autorizado = QStringLiteral("JOAO");
    const QDate hoje(2026, 12, 19);
    const QString tracos(40, QLatin1Char('-')), linha(40, QLatin1Char('_')), branco(40, QLatin1Char(' '));
    // The whole page is compared as one list, so a missing, extra or shifted line fails as surely
    // as a wrong text. There are 29 lines up to the second signature, blanks included.
    QStringList esperado{branco,
                                  branco,
                                  branco,
                                  l40("LOJA CENTRO"),
                                  l40("RUA DAS FLORES, 120-SALA 2"),
                                  l40("CENTRO"),
                                  l40("01001000-SAO PAULO-SP"),
                                  l40("CNPJ:12.345.678/0001-99"),
                                  l40("I.E.:123456789"),
                                  l40("FONE:1133334444"),
                                  branco,
                                  tracos,
                                  "         AUTORIZACAO DE CREDITO         ",
                                  tracos,
                                  l40("EMISSAO:19/12/2026"),
                                  l40("CLIENTE: 5"),
                                  l40("MARIA"),
                                  branco,
                                  l40("Autorizo a, JOAO"),
                                  "efetuar compras em meu nome, e  me  res-",
                                  l40("ponsabilizo pelo pagamento das mesmas."),
                                  branco,
                                  branco,
                                  linha,
                                  l40(QString(18, QLatin1Char(' ')) + "MARIA"),  // column (40 - 5) / 2 + 1, rounded: 19
                                  branco,
                                  branco,
                                  linha,
                                  l40(QString(18, QLatin1Char(' ')) + "JOAO")};
    // Nine blank lines close the page and count towards its length, which makes 38 lines here.
    for (int i = 0; i < 9; ++i)
        esperado.push_back(branco);
    EXPECT_EQ(pagina(d, hoje), esperado);

    // No neighbourhood, no zip code: the city follows the address; a long
    // authorised name is cut in the sentence and printed whole below.
    d.bairro.clear();
    // With no zip code the line holds only city and state, and with no complement the dash after
    // the street number goes too.
    d.cep.clear();
    d.complemento.clear();
    d.autorizado = QStringLiteral("ANA CAROLINA DOS SANTOS PEREIRA DA SILVA");
    const QStringList p = pagina(d, hoje);
    // The dropped neighbourhood takes its line with it, so there are 28 lines before the nine
    // blanks instead of 29, and what follows the address moves up by one: the sentence from index
    // 18 to 17, the last name from 28 to 27. It is an ASSERT because the indexes below would run
    // past a shorter list.
    ASSERT_EQ(p.size(), 28 + 9);
    EXPECT_EQ(p[4], l40("RUA DAS FLORES, 120"));
    EXPECT_EQ(p[5], l40("SAO PAULO-SP"));
    EXPECT_EQ(p[17], l40("Autorizo a, ANA CAROLINA DOS SANTOS PEREI"));
    // This name has exactly 40 characters, so it fills the line from column 1 and needs neither
    // padding nor a cut.
    EXPECT_EQ(p[27], "ANA CAROLINA DOS SANTOS PEREIRA DA SILVA");
}

// ---- deletions -----------------------------------------------------------------------

class BalcaoTeste : public teste::EmpresaFatura {
protected:
    // Builds the state each deletion test starts from: product 10 in deposit 1, an entry document
    // 50, the sale 120 with two items, and one balance row for the current month. The table
    // definitions are registered before garanteTabela is asked for the tables.
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasMovPed();
        registraTabelasProdutos();
        registraTabelasBalcao();
        for (const char* t : {"NOTAI3", "Sldpr", "Estproma", "HISTEST", "ExcVenda", "FechCaii"})
            banco().garanteTabela(QString::fromLatin1(t));
        banco().executa("UPDATE Clifor SET Telefone1 = ? WHERE Cod_Clifor = 5", {QString("1133335555")});
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "PARAFUSO"}, {"LISTA1", 2.5}, {"CONVERSAO", 1.0}});
        // An entry of 10 and the sale of 3 (two items), and a balance that
        // still counts the sale.
        documento(50, 0, 0, 1, {10.0});
        documento(120, 1, 51, 51, {1.0, 2.0});
        // 7 is the entry of 10 less the sale of 1 + 2. Once the sale is deleted the same row must
        // read 10, the figure the tests below look for.
        teste::gravaLinha("Sldpr", {{"Filial", 1}, {"Ano_Mes", mes}, {"Cod_Reduz", 10}, {"Tamanho", ""}, {"Cod_Deposi", 1},
                                    {"Fisico", 7.0}});
    }
    // Writes a document as a header in Notas, an extension row in NOTAS3 and one Notai row for
    // each quantity, with items numbered from 1. It never touches Sldpr, so a document added after
    // SetUp leaves the stored balance stale until a deletion recomputes it.
    void documento(int numero, int tipo, int hist, int parametro, const QList<double>& quantidades, int cliente = 5)
    {
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", cliente},
                                    {"DT_ENTRADA", hoje}, {"EST_HIST", hist}, {"Vlr_Nota", 7.5}});
        teste::gravaLinha("NOTAS3", {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", cliente},
                                     {"DT_ENTRADA", hoje}});
        int n = 0;
        for (double q : quantidades)
            teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", cliente},
                                        {"DT_ENTRADA", hoje}, {"Num_Item", ++n}, {"Cod_Reduz", 10}, {"Cod_Deposi", 1},
                                        {"Quantidade", q}, {"Parametro", parametro}, {"Ano_Mes", mes}, {"Tamanho", ""}});
    }
    // Writes one receivable of sale 120 and its payments, numbered 1 to baixas; with 0 the
    // receivable has no row in Baixadpl. Note and client are fixed, which is why the counts by
    // Nota = 120 find every receivable made here.
    void duplicata(const char* numero, int baixas)
    {
        teste::gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", numero}, {"DATA_ENT", hoje},
                                       {"Nota", 120}, {"VALOR", 5.0}});
        for (int s = 1; s <= baixas; ++s)
            teste::gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", 5}, {"DUPLICATA", numero},
                                           {"DATA_ENT", hoje}, {"Num_Seq", s}, {"VALOR", 1.0}});
    }
    int conta(const QString& sql) { return banco().escalar(sql).toInt(); }
    // Filters by product and month only. That is enough while SetUp's row is the one balance of
    // product 10 in the month.
    double fisico() { return banco().escalar("SELECT Fisico FROM Sldpr WHERE Cod_Reduz = 10 AND Ano_Mes = ?", {mes}).toDouble(); }
    /// The balance as a rebuild from the items left makes it.
    double recalculado()
    {
        // Recomputes inside a transaction that is never committed, so a test can compare the
        // stored balance with a rebuild without changing it. The value has to be read while the
        // transaction is still open, since leaving the function undoes the update.
        Transacao tr(banco());
        AtualizaSaldosEstoque(tr, {{mes, 10, QString(), 1}});
        const double r = fisico();
        return r;  // rolled back with `tr`
    }
    /// Everything the deletions touch, as counts.
    QList<int> estado()
    {
        // The order is Notas, Notai, NOTAS3, Duplicat, Baixadpl, ExcVenda: the sale with one
        // receivable paid once reads {1, 2, 1, 1, 1, 0}. The first three filter by number and not
        // by type, so an exchange document with the same number is counted as well; the last two
        // count the whole table.
        return {conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120"), conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120"),
                conta("SELECT COUNT(*) FROM NOTAS3 WHERE Num_Nota = 120"), conta("SELECT COUNT(*) FROM Duplicat WHERE Nota = 120"),
                conta("SELECT COUNT(*) FROM Baixadpl"), conta("SELECT COUNT(*) FROM ExcVenda")};
    }
    // Gives the deletion logic scripted answers in place of the password and reason prompts. A
    // motivo of nullopt stands for a cancelled prompt. The password callback holds a pointer to
    // the fixture, so the result must not outlive the test that made it.
    ExclusoesBalcao exclusoes(std::optional<QString> motivo = QStringLiteral("DESISTIU"), bool senha = true)
    {
        ExclusoesBalcao e;
        e.autorizaSenha = [this, senha](int codigo) {
            senhas.push_back(codigo);
            // The log text is copied at the moment the password is asked for, which proves that it
            // was already set by then and not only after the deletion.
            registroSenha = contexto().RegistroLogSenha;
            return senha;
        };
        e.pedeMotivo = [motivo](int) { return motivo; };
        return e;
    }
    // The key in the order branch, number, type, client, date. It matches what documento(120, 1,
    // ...) writes.
    DocumentoBalcao venda() const { return {1, 120, 1, 5, hoje}; }

    // Kept for the whole test, so the rows written and the keys that look them up carry the same
    // date.
    const QDate hoje = QDate::currentDate();
    const QString mes = QDate::currentDate().toString("yyyyMM");
    QList<int> senhas;
    QString registroSenha;
};

// Installation 51 sends the note to the remote client's share: with no
// share configured it says so and writes no file anywhere; with one, the
// file lands in the client's folder and the message names it.
TEST(AutorizacaoCredito, Instalacao51NaPastaDoClienteRemoto)
{
    struct Caso {
        const char* nome;
        bool comPasta;
    };
    // Both cases run through the same shared engine and context, so each iteration changes them,
    // prints, and puts them back before its checks.
    for (const Caso& c : {Caso{"sem pasta do cliente", false}, Caso{"com pasta do cliente", true}}) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir estacao, cliente;
        QDir(cliente.path()).mkpath(QStringLiteral("C"));  // the client's drive C
        MotorImpressao& m = motorImpressao();
        // The replacement below captures this iteration's temporary folders by reference. The
        // previous source must be back before they go out of scope, or a later print would call a
        // function whose captures no longer exist.
        const auto fonte = m.fonteAmbiente;
        m.fonteAmbiente = [&] {
            AmbienteImpressao a;
            a.FatModNf = 51;
            a.ImpressaoViaTs = true;
            // Station and installation share one temporary folder, so a single search of it shows
            // that no spool file landed in either.
            a.pastaEstacao = estacao.path();
            a.pastaInstalacao = estacao.path();
            a.pastaClienteRemoto = c.comPasta ? cliente.path() : QString();
            return a;
        };
        const int instalacao = contexto().FatModNf;
        // The installation number is set in the context as well as in the printing environment, so
        // that both sources agree on 51 during the call.
        contexto().FatModNf = 51;
        DadosAutorizacaoCredito d;
        d.cliente = 5;
        d.nomeCliente = QStringLiteral("MARIA");
        d.autorizado = QStringLiteral("JOAO");
        bool impresso = false;
        {
            DialogosRoteiro r;
            if (c.comPasta) {
                // The second copy is declined, which is why exactly one file is expected in the
                // client's folder.
                r.mensagem(Casa::texto(QString::fromUtf8("Imprimir 2ª Via?")), Botao::Nao);
                r.mensagem(Casa::contem(QStringLiteral("o arquivo foi gerado na pasta")), Botao::Ok);
            } else {
                r.mensagem(Casa::texto(QStringLiteral("A pasta do cliente remoto não está configurada (KRAV_CLIENTE_REMOTO).")),
                           Botao::Ok);
            }
            impresso = ImprimeAutorizacaoCredito(m, d, QDate(2026, 12, 19));
            EXPECT_EQ(r.pendentes(), 0);
        }
        // Restored before the first check that follows the call, so the rest of the program sees
        // the old source and installation whatever the result was.
        m.fonteAmbiente = fonte;
        contexto().FatModNf = instalacao;
        EXPECT_EQ(impresso, c.comPasta);
        // Searches subfolders too, because the file may land below the folder given, as in the
        // client's drive C created above.
        auto spools = [](const QString& raiz) {
            QStringList r;
            QDirIterator it(raiz, {QStringLiteral("*.IMP")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                r << it.next();
            return r;
        };
        EXPECT_TRUE(spools(estacao.path()).isEmpty());
        EXPECT_EQ(spools(cliente.path()).size(), c.comPasta ? 1 : 0);
    }
}

TEST_P(BalcaoTeste, ExcluirNotaRefazOEstoqueENumeraAExclusao)
{
    duplicata("0000120-A", 1);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma exclusão desta nota ?"), Botao::Sim);
        ASSERT_TRUE(exclusoes().ExcluirNota(venda()));
        EXPECT_EQ(r.pendentes(), 0);
    }
    // The password is asked for once, with code 143; a second request would make the list longer.
    EXPECT_EQ(senhas, QList<int>{143});
    EXPECT_EQ(registroSenha, "Cliente: 5 Nota: 120");
    // The document, its items and extension rows go; receivables stay
    // (they have their own button).
    EXPECT_EQ(estado(), (QList<int>{0, 0, 0, 1, 1, 1}));
    // Stock goes from 7 to 10 because the sale's 3 units are no longer counted. The next check
    // compares that stored figure with a fresh rebuild, so the two cannot drift apart unnoticed.
    EXPECT_DOUBLE_EQ(fisico(), 10);
    EXPECT_DOUBLE_EQ(recalculado(), fisico());
    QSqlQuery q = banco().executa("SELECT Codigo, Num_Nota, Data, Valor, Cliente, Fone, Motivo FROM ExcVenda");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 120);
    EXPECT_EQ(q.value(2).toDate(), hoje);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 7.5);
    EXPECT_EQ(q.value(4).toString(), "CLIENTE 5");
    EXPECT_EQ(q.value(5).toString(), "1133335555");
    EXPECT_EQ(q.value(6).toString(), "DESISTIU");
    // Releases the open result set before the next deletion writes to the same table over this
    // connection.
    q.finish();
    // The next deletion takes the next number.
    documento(121, 1, 3, 51, {1.0});
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma exclusão desta nota ?"), Botao::Sim);
    ASSERT_TRUE(exclusoes().ExcluirNota({1, 121, 1, 5, hoje}));
    EXPECT_EQ(conta("SELECT MAX(Codigo) FROM ExcVenda"), 2);
}

// Installation 51: the sale's card forecasts of the current store go with it.
TEST_P(BalcaoTeste, Instalacao51LevaAsPrevisoesDaLoja)
{
    defineTabelaPrevisaoCartao();
    banco().garanteTabela("PrevCartaoCredito");
    // Four forecasts of the same sale: Parcela 11 and 12 for store 1, 21 and 22 for store 2. No
    // two rows share a Parcela, and Loja is what decides which of them go.
    for (int loja : {1, 2})
        for (int parcela : {1, 2})
            teste::gravaLinha("PrevCartaoCredito", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                                    {"Dt_Entrada", hoje}, {"Parcela", parcela + 10 * loja}, {"Loja", loja},
                                                    {"Valor", 5.0}});
    contexto().FatModNf = 51;
    // Store 2 is the current one, so its two rows must disappear and the two of store 1 must stay,
    // although all four belong to the deleted sale.
    contexto().LojaAtual = 2;
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma exclusão desta nota ?"), Botao::Sim);
    ASSERT_TRUE(exclusoes().ExcluirNota(venda()));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PrevCartaoCredito WHERE Loja = 2"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PrevCartaoCredito WHERE Loja = 1"), 2);
}

// Each refusal stops before anything is written.
TEST_P(BalcaoTeste, RecusasNaoExcluemNada)
{
    struct Caso {
        const char* nome;
        Botao confirma;
        bool senha;
        std::optional<QString> motivo;
        QStringList mensagens;
    };
    // Each row spoils one answer and leaves the others good, so a refusal can only come from that
    // step. A cancelled reason ends in silence, while three spaces count as no reason and are told
    // to the user.
    const Caso casos[] = {
        {"nao confirmada", Botao::Nao, true, QStringLiteral("X"), {}},
        {"senha recusada", Botao::Sim, false, QStringLiteral("X"), {}},
        {"motivo cancelado", Botao::Sim, true, std::nullopt, {}},
        {"motivo vazio", Botao::Sim, true, QStringLiteral("   "), {"É necessário informar o motivo da exclusão!"}},
    };
    duplicata("0000120-A", 2);
    // Taken once before the loops, since no case may change it: {1, 2, 1, 1, 2, 0} with the two
    // payments. An unchanged last count also shows that a refusal leaves no row in ExcVenda.
    const QList<int> antes = estado();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every refusal is tried on all three deletions, except the unconfirmed one on the
        // conditional return: 11 combinations over the same untouched sale.
        for (const char* botao : {"nota", "duplicata", "condicional"}) {
            SCOPED_TRACE(botao);
            const QByteArray b(botao);
            if (b == "condicional" && c.confirma == Botao::Nao)
                continue;  // it asks no confirmation
            DialogosRoteiro r;
            if (b != "condicional")
                r.mensagem(Casa::texto(b == "nota" ? "Confirma exclusão desta nota ?" : "Confirma exclusão desta duplicata ?"),
                           c.confirma);
            for (const QString& m : c.mensagens)
                r.mensagem(Casa::texto(m), Botao::Ok);
            ExclusoesBalcao e = exclusoes(c.motivo, c.senha);
            const bool feito = b == "nota"        ? e.ExcluirNota(venda())
                               : b == "duplicata" ? e.ExcluirDuplicata({1, 5, "0", "0000120-A", hoje})
                                                  : e.ExcluirCondicional(venda());
            EXPECT_FALSE(feito);
            EXPECT_EQ(r.pendentes(), 0);
            EXPECT_EQ(estado(), antes);
            EXPECT_DOUBLE_EQ(fisico(), 7);
        }
    }
}

// A receivable's reason is kept in the audit log with its key.
TEST_P(BalcaoTeste, ExcluirDuplicataGravaOMotivoNoLog)
{
    // The second receivable is the control: deleting the first must take its two payments and
    // leave one receivable with one payment.
    duplicata("0000120-A", 2);
    duplicata("0000120-B", 1);
    contexto().UsuarioAtual = QStringLiteral("CAIXA1");
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma exclusão desta duplicata ?"), Botao::Sim);
    ASSERT_TRUE(exclusoes(QStringLiteral("DUPLICADA NO CAIXA")).ExcluirDuplicata({1, 5, "0", "0000120-A", hoje}));
    EXPECT_EQ(registroSenha, "Cliente: 5 Duplicata: 0000120-A");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Baixadpl"), 1);
    // The log table's name depends on the date, so it is asked for and not written out here.
    QSqlQuery q = banco().executa(QStringLiteral("SELECT * FROM %1").arg(TabelaLogSistema(QDate::currentDate())));
    bool achou = false;
    while (q.next()) {
        QStringList valores;
        for (int i = 0; i < q.record().count(); ++i)
            valores << q.value(i).toString();
        // All columns are joined into one text, so the check does not depend on the log's column
        // names. The row is found by its reason, and the key and the user must then be in that
        // same row.
        const QString linha = valores.join('|');
        if (linha.contains("DUPLICADA NO CAIXA")) {
            achou = true;
            EXPECT_TRUE(linha.contains("Duplicata: 0000120-A")) << linha.toStdString();
            EXPECT_TRUE(linha.contains("CAIXA1")) << linha.toStdString();
        }
    }
    // Without this an empty log would pass, because the checks inside the loop would never run.
    EXPECT_TRUE(achou);
}

TEST_P(BalcaoTeste, RetornoCondicionalLevaDuplicatasEstoqueETroca)
{
    // Done before the exchange document is added below. The filter is by number alone, so run
    // later it would change that document's history as well.
    banco().executa("UPDATE Notas SET EST_HIST = 54 WHERE Num_Nota = 120");
    duplicata("0000120-A", 2);
    duplicata("0000120-B", 0);
    documento(120, 2, 3, 1, {1.0});  // the exchange document of the same sale
    // Nothing is scripted for the first deletion or the second, as a conditional return asks for
    // no confirmation.
    DialogosRoteiro r;
    ASSERT_TRUE(exclusoes().ExcluirCondicional(venda()));
    EXPECT_EQ(registroSenha, "Cliente: 5 Documento: 120");
    // Both documents numbered 120 are gone along with both receivables and their payments, yet the
    // whole operation leaves a single row in ExcVenda.
    EXPECT_EQ(estado(), (QList<int>{0, 0, 0, 0, 0, 1}));
    // The exchange document's entry of 1 left the balance with it.
    EXPECT_DOUBLE_EQ(fisico(), 10);
    EXPECT_DOUBLE_EQ(recalculado(), fisico());
    EXPECT_EQ(banco().escalar("SELECT Cliente FROM ExcVenda").toString(), "CLIENTE 5");
    // A return document itself: nothing further to find.
    documento(130, 2, 3, 1, {1.0});
    ASSERT_TRUE(exclusoes().ExcluirCondicional({1, 130, 2, 5, hoje}));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 130"), 0);
    EXPECT_EQ(conta("SELECT MAX(Codigo) FROM ExcVenda"), 2);
}

// The items' situation and prices: a value outside the list is told and
// kept; "Gravar" posts the item shown, "Fechar" a pending one.
TEST_P(BalcaoTeste, RetornoCondicionalGravaSituacaoEPrecos)
{
    struct Caso {
        const char* situacao;
        bool avisa;
    };
    // Empty, lower case "d" and "V" pass without a message; "X" is told and returns false.
    for (const Caso& c : {Caso{"", false}, Caso{"d", false}, Caso{"V", false}, Caso{"X", true}}) {
        SCOPED_TRACE(c.situacao);
        DialogosRoteiro r;
        if (c.avisa)
            r.mensagem(Casa::texto("Situação inválida!"), Botao::Ok);
        EXPECT_EQ(ConfereSituacaoCondicional(c.situacao), !c.avisa);
    }
    // The situation is given in lower case and read back as "X": it is stored in upper case, and a
    // value outside the list does not stop the save.
    EXPECT_TRUE(GravaItemCondicional(venda(), {2, "x", 3.5, 3.25}));
    // The sale has only items 1 and 2, so there is no row 9 to update and the result is false.
    EXPECT_FALSE(GravaItemCondicional(venda(), {9, "D", 1, 1}));
    QSqlQuery q = banco().executa("SELECT COD_VENDA, PRECO_UNIT, PRECO_VENDA FROM Notai WHERE Num_Nota = 120 AND Num_Item = 2");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "X");
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 3.25);
    q.finish();
    // The window: the first item edited, then the second chosen, posts the first.
    TfoRetornoCondicional w;
    w.show();
    // Index 2 lists the documents with history 51, which SetUp gave to sale 120; its two items
    // then fill the lower grid.
    w.rgTipo->setCurrentIndex(2);
    ASSERT_EQ(w.gItens->model()->rowCount(), 2);
    w.edUnitBruto->setText("4,00");
    // QLineEdit does not emit textEdited when setText changes it, so the signal is sent by hand to
    // stand for typing.
    Q_EMIT w.edUnitBruto->textEdited("4,00");
    w.cbSituacao->setEditText("D");
    // Moving to the second row is what posts the first one; no save button has been pressed up to
    // here.
    w.gItens->setCurrentIndex(w.gItens->model()->index(1, 0));
    EXPECT_EQ(banco().escalar("SELECT COD_VENDA FROM Notai WHERE Num_Nota = 120 AND Num_Item = 1").toString(), "D");
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT PRECO_UNIT FROM Notai WHERE Num_Nota = 120 AND Num_Item = 1").toDouble(), 4);
    // The fields now show item 2 as saved directly above, with 3.5 written as "3,50". This proves
    // that the edits to item 1 were not carried over to the next item.
    EXPECT_EQ(w.edUnitBruto->text(), "3,50");
    EXPECT_EQ(w.cbSituacao->currentText(), "X");
    w.edUnitLiquido->setText("2,00");
    Q_EMIT w.edUnitLiquido->textEdited("2,00");
    // Posts the item on display without leaving its row, unlike the step before.
    EXPECT_TRUE(w.GravarClick());
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT PRECO_VENDA FROM Notai WHERE Num_Nota = 120 AND Num_Item = 2").toDouble(), 2);
}

TEST(RetornoCondicional, ExcluirSoNasInstalacoesDaLista)
{
    for (int n : {51, 112, 142, 148, 167, 177, 201})
        EXPECT_TRUE(ExcluiRetornoCondicional(n)) << n;
    // 50 and 202 sit just outside the ends of the list and 160 falls inside a gap, so a range test
    // in place of the list would fail here.
    for (int n : {1, 50, 160, 202})
        EXPECT_FALSE(ExcluiRetornoCondicional(n)) << n;
}

// A station killed inside either deletion leaves the sale whole or gone,
// and the balance is always what a rebuild gives.
TEST_P(BalcaoTeste, EstacaoMortaNaExclusao)
{
    for (const char* modo : {"nota", "condicional"}) {
        // "nenhum" comes last because it is the run that really deletes the sale; the five before
        // it must each leave the sale intact for the next.
        for (const char* ponto : {"mata:duplicatas", "mata:itens", "mata:estoque", "mata:excvenda", "mata:cabecalho", "nenhum"}) {
            SCOPED_TRACE(std::string(modo) + " " + ponto);
            const bool feito = QByteArray(ponto) == "nenhum";
            // Receivables are cleared and one is made again on each pass, as the note deletion
            // leaves it behind and the conditional return takes it away. Either way the pass
            // starts from exactly one.
            banco().executa("DELETE FROM Duplicat");
            banco().executa("DELETE FROM Baixadpl");
            duplicata("0000120-A", 1);
            {
                teste::OutraEstacao outra({"balcao-exclui", "EMPRESA", modo, ponto}, feito ? "feito" : "");
                // A station that is to be killed never reports "feito", so the test waits for the
                // process to end, up to 20 seconds, before it reads the counts.
                if (!feito)
                    outra.processo().waitForFinished(20000);
            }
            const bool condicional = QByteArray(modo) == "condicional";
            EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120"), feito ? 0 : 1);
            EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120"), feito ? 0 : 2);
            // Only a completed conditional return takes the receivable; a completed note deletion
            // leaves it, as does any killed run.
            EXPECT_EQ(conta("SELECT COUNT(*) FROM Duplicat"), feito && condicional ? 0 : 1);
            EXPECT_EQ(conta("SELECT COUNT(*) FROM ExcVenda"), feito ? 1 : 0);
            EXPECT_DOUBLE_EQ(fisico(), feito ? 10 : 7);
            if (feito)
                EXPECT_DOUBLE_EQ(recalculado(), fisico());
            if (feito) {
                // The sale back for the next mode.
                banco().executa("DELETE FROM ExcVenda");
                // The balance is set back by hand to 7, since documento writes the sale but not
                // its effect on stock.
                banco().executa("UPDATE Sldpr SET Fisico = 7");
                documento(120, 1, 51, 51, {1.0, 2.0});
            }
        }
    }
}

// The windows over the same data: the lists they show and a deletion
// started from one.
TEST_P(BalcaoTeste, JanelasListamEExcluem)
{
    // A client that the credit note's list must leave out, while client 5 appears in it.
    cliente(950001, {});
    duplicata("0000120-A", 1);
    teste::gravaLinha("Cores", {{"Codigo", 1}, {"Descricao", "AZUL"}});
    {
        TfoAutorizacaoCredito a;
        a.show();
        QAbstractItemModel* m = a.DBGrid1->model();
        QList<int> codigos;
        for (int r = 0; r < m->rowCount(); ++r)
            codigos << m->index(r, 0).data().toInt();
        EXPECT_TRUE(codigos.contains(5));
        EXPECT_FALSE(codigos.contains(950001));
    }
    {
        TfoRetornoCondicional r;
        r.show();
        EXPECT_EQ(r.btExcluir->isVisible(), false);  // installation 1
        r.rgTipo->setCurrentIndex(2);                 // "Vendas": history 51
        // Only the sale is listed: the entry document 50 has history 0.
        ASSERT_EQ(r.gDocumentos->model()->rowCount(), 1);
        EXPECT_EQ(r.gDocumentos->model()->index(0, 0).data().toInt(), 120);
        ASSERT_EQ(r.gItens->model()->rowCount(), 2);
        EXPECT_EQ(r.gItens->model()->index(0, 3).data().toString(), "AZUL");
    }
    TfoExcluiVendaIncompleta x;
    // Replaced before anything is clicked, so the window's own password and reason prompts are not
    // used and only the confirmation has to be scripted.
    x.logica = exclusoes();
    x.show();
    x.OKClick();
    EXPECT_EQ(x.gNotas->model()->rowCount(), 1);
    EXPECT_EQ(x.gDuplicatas->model()->rowCount(), 1);
    EXPECT_EQ(x.gBaixa->model()->rowCount(), 1);
    DialogosRoteiro roteiro;
    roteiro.mensagem(Casa::texto("Confirma exclusão desta nota ?"), Botao::Sim);
    x.ExcluirNotaClick();
    EXPECT_EQ(roteiro.pendentes(), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120"), 0);
    // The grid is empty without a second OKClick, so the window reloads its list after a deletion.
    EXPECT_EQ(x.gNotas->model()->rowCount(), 0);
}

// ---- till handover ---------------------------------------------------------------

class TransferenciaCaixaTeste : public BalcaoTeste {
protected:
    void SetUp() override
    {
        BalcaoTeste::SetUp();
        // Set before the hashes below are made, so they are made and later checked with the same
        // count.
        defineIteracoesHashSenha(1000);
        defineTabelasUsuarios();
        banco().garanteTabela("Usuarios");
        // One password is stored in lower case and another in upper case, while the cases below
        // also type them the other way round. They are accepted only if case is ignored.
        for (const auto& [u, s] : {std::pair{"A", "a"}, std::pair{"B", "b"}, std::pair{"MARIA", "SEGREDO"}})
            teste::gravaLinha("Usuarios", {{"Codigo", u}, {"Senha", HashSenha(s, FormaSenha::Usuario)}, {"Nivel", "USU"}});
        // The handover row takes this number as its Cupom, which is why the tests look for 345.
        banco().executa("UPDATE Filial SET UltimaNota = 345");
    }
    int seqs() { return conta("SELECT COUNT(*) FROM FechCaii"); }
};

TEST_P(TransferenciaCaixaTeste, ConferenciasESequencia)
{
    struct Caso {
        const char* nome;
        double valor;
        const char *sai, *senhaSai, *entra, *senhaEntra;
        const char* mensagem;  ///< null: confirmed and written
        int seq;
        QDate dia;
    };
    const QDate hoje = QDate::currentDate(), amanha = hoje.addDays(1);
    // The order matters from the first accepted row on: two handovers today take Seq 1 and 2, and
    // the one dated tomorrow starts again at 1. Refused rows have 0 because their Seq is never
    // read. "A" against "a" counts as the same user, so user names ignore case too.
    const Caso casos[] = {
        {"valor zero", 0, "A", "a", "B", "b", "O valor não pode ser zero!", 0, hoje},
        {"mesmo usuario", 10, "A", "a", "a", "a", "Os usuários não podem ser iguais!", 0, hoje},
        {"sai desconhecido", 10, "Z", "a", "B", "b", "Usuário Sai não cadastrado!", 0, hoje},
        {"senha sai errada", 10, "A", "x", "B", "b", "Senha do Usuário Sai é inválida!", 0, hoje},
        {"entra desconhecido", 10, "A", "a", "Z", "b", "Usuário Entra não cadastrado!", 0, hoje},
        {"senha entra errada", 10, "A", "a", "B", "bb", "Senha do Usuário Entra é inválida!", 0, hoje},
        {"senha em minusculas", 10, "A", "a", "MARIA", "segredo", nullptr, 1, hoje},
        {"segunda do dia", 25.5, "MARIA", "Segredo", "A", "A", nullptr, 2, hoje},
        {"dia seguinte", 5, "A", "a", "B", "b", nullptr, 1, amanha},
    };
    int escritas = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DialogosRoteiro r;
        if (c.mensagem)
            r.mensagem(Casa::texto(c.mensagem), Botao::Ok);
        else
            r.mensagem(Casa::texto("Confirma a Transferência?"), Botao::Sim);
        // Day and time are passed in and not read from the clock, so the next day can be tried at
        // once and the stored hour compared exactly.
        const bool ok = ConfirmaTransferenciaCaixa({Moeda::deDouble(c.valor), c.sai, c.senhaSai, c.entra, c.senhaEntra}, c.dia,
                                                   QTime(14, 5, 0));
        EXPECT_EQ(ok, c.mensagem == nullptr);
        EXPECT_EQ(r.pendentes(), 0);
        escritas += ok;
        // Checked after refusals as well: the count may grow by one on an accepted handover and
        // must stand still otherwise.
        EXPECT_EQ(seqs(), escritas);
        if (!ok)
            continue;
        // The date goes through paraMotor because the same query runs on both engines.
        QSqlQuery q = banco().executa("SELECT Valor, Usu_Anterior, Usu_Atual, Cupom, Hora FROM FechCaii WHERE Data = ? AND Seq = ?",
                                      {banco().paraMotor(c.dia, TipoCampo::Date), c.seq});
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), c.valor);
        EXPECT_EQ(q.value(1).toString(), QString(c.sai));
        EXPECT_EQ(q.value(2).toString(), QString(c.entra));
        EXPECT_EQ(q.value(3).toInt(), 345);
        EXPECT_EQ(q.value(4).toTime(), QTime(14, 5, 0));
    }
    // "No" to the confirmation leaves nothing.
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma a Transferência?"), Botao::Nao);
    EXPECT_FALSE(ConfirmaTransferenciaCaixa({Moeda::deInteiro(1), "A", "a", "B", "b"}, hoje, QTime(15, 0)));
    // Still 3, the number of handovers accepted in the table above.
    EXPECT_EQ(seqs(), escritas);
}

// Two stations handing over at once never take one Seq.
TEST_P(TransferenciaCaixaTeste, DuasEstacoesSequenciasDistintas)
{
    {
        teste::OutraEstacao a({"balcao-transfere", "EMPRESA", "15"}, "");
        // Started before the first is waited for, so that the two processes run side by side and
        // compete for the same numbers.
        teste::OutraEstacao b({"balcao-transfere", "EMPRESA", "15"}, "");
        EXPECT_TRUE(a.processo().waitForFinished(60000));
        EXPECT_TRUE(b.processo().waitForFinished(60000));
        EXPECT_FALSE(a.processo().readAllStandardOutput().contains("falhou"));
        EXPECT_FALSE(b.processo().readAllStandardOutput().contains("falhou"));
    }
    // Each station makes 15 handovers. 30 rows, 30 different numbers and a highest of 30 together
    // mean that the sequence is 1 to 30, with no repeat and no gap.
    EXPECT_EQ(seqs(), 30);
    EXPECT_EQ(conta("SELECT COUNT(DISTINCT Seq) FROM FechCaii"), 30);
    EXPECT_EQ(conta("SELECT MAX(Seq) FROM FechCaii"), 30);
}

// The screen appends its row on opening, with the Seq it would take; a
// cancel leaves no row, and OK takes the Seq again when another station
// handed over meanwhile.
TEST_P(TransferenciaCaixaTeste, TelaAcrescentaALinhaAoAbrir)
{
    const QDate hoje = QDate::currentDate();
    {
        auto* w = new TfoTransferenciaCaixa;
        // The row exists only in the window's insert state. Seq 1 is a proposal, and the table
        // stays empty when the window is cancelled.
        EXPECT_EQ(w->linha().State(), dsInsert);
        EXPECT_EQ(w->linha()["Seq"].AsInteger(), 1);
        EXPECT_EQ(w->linha()["Data"].AsDate(), hoje);
        EXPECT_DOUBLE_EQ(w->linha()["Valor"].AsFloat(), 0.0);
        w->btCancelar->click();
        EXPECT_EQ(seqs(), 0);
    }
    auto* w = new TfoTransferenciaCaixa;
    // The cancelled window used up no number, so the proposal is 1 again.
    EXPECT_EQ(w->linha()["Seq"].AsInteger(), 1);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma a Transferência?"), Botao::Sim);
        // Plays the other station: it takes Seq 1 while the open window still shows that number as
        // its own.
        ASSERT_TRUE(ConfirmaTransferenciaCaixa({Moeda::deInteiro(3), "B", "b", "A", "a"}, hoje, QTime(9, 0)));
    }
    w->edValor->setText("12,50");
    w->edUsuarioSai->setText("A");
    w->edSenhaSai->setText("a");
    w->edUsuarioEntra->setText("MARIA");
    w->edSenhaEntra->setText("segredo");
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma a Transferência?"), Botao::Sim);
        w->OKClick();
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(seqs(), 2);
    // The window had proposed 1 and is saved as 2. User and Cupom are checked in the same query,
    // so they must belong to that very row.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FechCaii WHERE Seq = 2 AND Usu_Atual = 'MARIA' AND Cupom = 345"), 1);
}

// TEST_P bodies run only for suites that are instantiated. The derived fixture is a suite of its
// own and needs its own line, and it does not repeat the tests of BalcaoTeste. The plain TEST
// cases above run once and need no entry here.
KRAV_NOS_DOIS_MOTORES(BalcaoTeste);
KRAV_NOS_DOIS_MOTORES(TransferenciaCaixaTeste);

} // namespace
