// The service order's prints and list, and the contact log with its
// agenda: pages byte for byte where the layout is the point, rows where a
// rule is.
#include "orders/orcamentos/documentos_fixture.h"

#include "orders/orcamentos/contato_cliente.h"
#include "orders/orcamentos/impressao_ordem_servico.h"
#include "orders/orcamentos/TFoCadOrdServ.h"
#include "ui/titulos_amarelos.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>

#include <QFile>
#include <QHeaderView>

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;
using krav::teste::linha;

namespace {

const QString R = "+--+-------+------+---------------------------------------+---------+----------+";
const QString C = "|It| Quant.|  Cod.| Descricao                             |Preco Un.|     Total|";

class ImpressoesOrdemServico : public teste::EmpresaDocumentos {
protected:
    void ordem(int numero, int cliente, const QVariantMap& campos = {})
    {
        QVariantMap r{{"Filial", 1}, {"Num_OS", numero}, {"Cod_CliFor", cliente}, {"Data_Cad", QDate(2026, 12, 1)},
                      {"Nome_Clifor", "CLIENTE CINCO"}, {"Contato", "JOSE"}};
        r.insert(campos);
        gravaLinha("OrdSer_C", r);
    }
    void itens(int numero, int quantos, double preco = 2)
    {
        for (int n = 1; n <= quantos; ++n)
            gravaLinha("OrdSer_I", {{"Filial", 1}, {"Num_OS", numero}, {"Num_Item", n}, {"Cod_Reduz", 1}, {"Descr_Prod", "PECA"},
                                    {"Quantidade", 1.0}, {"Preco_Unit", preco}});
    }
    QList<QStringList> paginas(int altura) const
    {
        const QStringList l = linhas();
        QList<QStringList> r;
        for (int i = 0; i + altura <= l.size(); i += altura)
            r << l.mid(i, altura);
        return r;
    }
};

/// The print screen: ten items fill rows 17 to 25; the tenth starts a
/// continuation page (the rule closing the first) with the heading from
/// row 18 and the item on row 22; totals; each page twice for two copies.
TEST_P(ImpressoesOrdemServico, EmissaoComContinuacao)
{
    ordem(3, 5, {{"Serv_Solic", "TROCAR PECA"}});
    itens(3, 10);
    configura();
    ASSERT_TRUE(ImprimeEmissaoOrdemServico(motor, banco(), 1, 3, 7, 2));
    const auto p = paginas(33);
    ASSERT_EQ(p.size(), 4);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[2], p[3]);
    QByteArray primeira;
    for (const QString& s : p[0])
        primeira += s.toLatin1() + "\r\n";
    QByteArray e = linha(80, {{38, "MATRIZ"}}) + linha(80, {{26, "SANTOS - SP - Fone:1332221111"}}) + " \r\n"
                   + linha(80, {{29, "ORDEM DE SERVICO  Nr: 3"}}) + " \r\n" + linha(80, {{36, "01/12/2026"}}) + " \r\n"
                   + linha(80, {{3, "Solicitante: CLIENTE CINCO"}, {58, "Fone: 1133334444"}})
                   + linha(80, {{3, "Endereco: RUA A, 10 - "}})
                   + linha(80, {{3, "Bairro: CENTRO"}, {34, "Cidade: SANTOS"}, {65, "Estado: SP"}})
                   + linha(80, {{3, "Contato: JOSE"}, {34, "Ligar Antes: "}, {47, "NAO"}})
                   + linha(80, {{3, "Serv.Solicitado: "}, {20, "TROCAR PECA"}}) + linha(80, {{28, "ITENS DA ORDEM DE SERVICO"}})
                   + linha(80, {{1, R}}) + linha(80, {{1, C}}) + linha(80, {{1, R}});
    for (int n = 1; n <= 9; ++n)
        e += linha(80, {{1, QString("|%1|   1,00|     1| PECA").arg(n, 2)}, {59, "|     2,00|      2,00|"}});
    e += linha(80, {{1, R}}) + teste::completa(26, 33);
    EXPECT_EQ(primeira, e);
    QByteArray segunda;
    for (const QString& s : p[2])
        segunda += s.toLatin1() + "\r\n";
    e = teste::completa(0, 17) + linha(80, {{28, "ITENS DA ORDEM DE SERVICO"}}) + linha(80, {{1, R}}) + linha(80, {{1, C}})
        + linha(80, {{1, R}}) + linha(80, {{1, "|10|   1,00|     1| PECA"}, {59, "|     2,00|      2,00|"}})
        + linha(80, {{1, R}}) + linha(80, {{43, "Total dos Itens..........:      20,00"}})
        + linha(80, {{43, "TOTAL DA ORDEM DE SERVICO:      20,00"}}) + teste::completa(25, 33);
    EXPECT_EQ(segunda, e);

    // Copies 0 or below print nothing; no items: the blank table.
    QFile::remove(caminho("saida.prn"));
    configura();
    ASSERT_TRUE(ImprimeEmissaoOrdemServico(motor, banco(), 1, 3, 7, 0));
    EXPECT_TRUE(saida().isEmpty());
    ordem(4, 5);
    configura();
    ASSERT_TRUE(ImprimeEmissaoOrdemServico(motor, banco(), 1, 4, 7, 1));
    const QStringList l = linhas();
    ASSERT_EQ(l.size(), 33);
    EXPECT_EQ(l[14], R);
    EXPECT_TRUE(l[15].startsWith("|  |       |      |"));
    EXPECT_TRUE(l[16].startsWith("|..|.......|......|..."));
    EXPECT_TRUE(l[29].startsWith("|  |       |      |"));
    EXPECT_EQ(l[30], R);
}

/// The general form of installation 113: no prices, the totals only the
/// services; 80 items run over two pages and the blank rows, totals and
/// closing block continue on a third instead of falling off the form.
TEST_P(ImpressoesOrdemServico, FormaGeral113ContinuaEmNovaPagina)
{
    ordem(5, 5, {{"Vlr_Servico", 50.0}, {"CondPagto", "A VISTA"}});
    itens(5, 80);
    configura();
    roteiro.dialogo("TfoQtdCopias", [](QDialog&) { return QDialog::Rejected; });
    motor.QuantidadeCopias = 1;
    ASSERT_TRUE(ImprimeOrdemServico(motor, banco(), 1, 5, 113));
    const auto p = paginas(66);
    ASSERT_EQ(p.size(), 3);
    EXPECT_TRUE(p[0][5].startsWith("Fornecedor.: CLIENTE CINCO"));
    EXPECT_EQ(p[0][13], "|It| Quant.|Referencia       Descricao                    |Preco Un.|     Total|");
    EXPECT_EQ(p[0][15].mid(58), "|         |          |");
    EXPECT_TRUE(p[0][15].startsWith("| 1|   1,00|REF1            |PECA"));
    EXPECT_EQ(p[0][58], R);
    EXPECT_TRUE(p[1][21].startsWith("|44|"));
    EXPECT_TRUE(p[1][57].startsWith("|80|"));
    // Ten blank rows from row 59: eight here, two on the next page.
    EXPECT_TRUE(p[1][65].startsWith("|  |       |          "));
    EXPECT_TRUE(p[2][1].startsWith("|  |"));
    EXPECT_EQ(p[2][2], R);
    EXPECT_TRUE(p[2][3].trimmed().isEmpty()); // no materials' total
    EXPECT_EQ(p[2][4].mid(19).trimmed(), "Total dos Servicos..............................:      50,00");
    EXPECT_TRUE(p[2][5].startsWith("| O.F.____________________   Cond.Pgto: A VISTA"));
    EXPECT_EQ(p[2][11].left(42), QString(42, '-'));
    EXPECT_EQ(p[2][11].mid(42, 37), "TOTAL DA ORDEM DE SERVICO:      50,00");
}

/// The general form of other installations: letterhead with the date on
/// the e-mail row (blank e-mail), "Ligar Antes", the memo lines, the
/// writing lines, prices and both totals, the signature; the client
/// missing prints nothing.
TEST_P(ImpressoesOrdemServico, FormaGeralComTotais)
{
    ordem(6, 5, {{"Vlr_Servico", 10.0}, {"Ligar_Antes", true}, {"Serv_Exec", "FEITO\n\nCONFERIDO"}});
    itens(6, 2, 3.5);
    configura();
    roteiro.dialogo("TfoQtdCopias", [](QDialog&) { return QDialog::Rejected; });
    motor.QuantidadeCopias = 2;
    ASSERT_TRUE(ImprimeOrdemServico(motor, banco(), 1, 6, 7));
    const auto p = paginas(66);
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0], p[1]);
    const QStringList& l = p[0];
    EXPECT_EQ(l[0].trimmed(), "ORDEM DE SERVICO Nr: 6");
    EXPECT_EQ(l[3], linha(80, {{49, "DATA: 01/12/2026"}}).chopped(2));
    EXPECT_EQ(l[9].mid(39, 16), "Ligar Antes: SIM");
    EXPECT_EQ(l[11], linha(80, {{1, "Serv. Executado: "}, {18, "FEITO"}}).chopped(2));
    EXPECT_EQ(l[12].trimmed(), "CONFERIDO");
    EXPECT_EQ(l[14].trimmed(), QString(63, '-'));
    EXPECT_EQ(l[22].trimmed(), QString(63, '-'));
    EXPECT_EQ(l[23].trimmed(), "ITENS DA ORDEM DE SERVICO");
    EXPECT_EQ(l[27].mid(58), "|     3,50|      3,50|");
    // 15 blank rows, the dotted ones between them, then the closing rule.
    EXPECT_EQ(l[29].left(4), "|  |");
    EXPECT_EQ(l[30].left(3), "|..");
    EXPECT_EQ(l[58], R);
    EXPECT_TRUE(l[59].contains("Total dos Materiais") && l[59].trimmed().endsWith(" 7,00"));
    EXPECT_TRUE(l[60].contains("Total dos Servicos") && l[60].trimmed().endsWith(" 10,00"));
    EXPECT_EQ(l[63].left(46), "ASSINATURA:" + QString(31, '_') + "TOTA");
    EXPECT_TRUE(l[63].trimmed().endsWith("TOTAL DA ORDEM DE SERVICO:      17,00"));

    banco().executa("DELETE FROM Clifor WHERE Cod_Clifor = 5");
    QFile::remove(caminho("saida.prn"));
    roteiro.mensagem(Casa::texto("Cliente nao cadastrado"), Botao::Ok);
    EXPECT_FALSE(ImprimeOrdemServico(motor, banco(), 1, 6, 7));
    EXPECT_TRUE(saida().isEmpty());
}

/// Installations 8 and 146: the form with the travel grid's placeholders,
/// the parts, and the delivery receipt with the support e-mail.
TEST_P(ImpressoesOrdemServico, Modelo8EComprovante)
{
    ordem(9, 5, {{"Origem_OS", 2}, {"Hora_Saida", QTime(8, 30)}, {"Km_Saida", 1200}, {"Descr_Equip", "BOMBA"}});
    itens(9, 1, 100);
    DadosOrdemServico d;
    ASSERT_TRUE(d.le(banco(), 1, 9));
    motor.QtdLinhasPagina = 65;
    motor.QtdColunasPagina = 80;
    motor.NumeroPagina = 1;
    ASSERT_TRUE(motor.AbreSaidaImpressao());
    motor.LimpaPagina();
    escreveOrdemServicoModelo8(motor, d, "suporte@x.com");
    escreveComprovanteEntrega(motor, d, "suporte@x.com");
    motor.FechaSaidaImpressao();
    const QStringList l = linhas();
    ASSERT_EQ(l.size(), 130);
    EXPECT_TRUE(l[3].contains("Email: suporte@x.com"));
    EXPECT_EQ(l[5].trimmed(), "\x0ERQ AT 02 - ORDEM DE SERVICO NR:9");
    EXPECT_EQ(l[6].trimmed(), "Origem: GARANTIA");
    EXPECT_TRUE(l[15].startsWith("Data 1: 01") == false);
    EXPECT_TRUE(l[15].startsWith("Data 1: ..../..../........"));
    EXPECT_TRUE(l[17].startsWith("Hora Saida Mertuv: 08:30"));
    EXPECT_EQ(l[17].mid(27, 26), "Hora Saida Mertuv:........");
    EXPECT_TRUE(l[19].startsWith("KM Saida Mertuv: 1200"));
    EXPECT_EQ(l[29].trimmed(), "Equipamento: BOMBA");
    EXPECT_EQ(l[65 + 4].trimmed(), "\x0E      ORDEM DE SERVICO NR:9");
    EXPECT_EQ(l[65 + 2].trimmed(), "suporte@x.com");
    EXPECT_TRUE(l[65 + 13].startsWith("mesmo nao for retirado no prazo de 30 dias apos o contato."));
}

/// The list of a period: the kind chosen, both dates inclusive, parts by
/// item to four decimals, totals; a period without orders prints nothing.
TEST_P(ImpressoesOrdemServico, RelacaoDoPeriodo)
{
    ordem(1, 5, {{"Data_Cad", QDate(2026, 11, 30)}});
    ordem(2, 5, {{"Data_Cad", QDate(2026, 12, 1)}, {"Vlr_Servico", 1000.0}});
    ordem(3, 6, {{"Data_Cad", QDate(2026, 12, 31)}, {"Data_Fatura", QDate(2027, 1, 2)}});
    ordem(4, 6, {{"Data_Cad", QDate(2027, 1, 1)}});
    gravaLinha("OrdSer_I", {{"Filial", 1}, {"Num_OS", 2}, {"Num_Item", 1}, {"Quantidade", 3.0}, {"Preco_Unit", 0.33335}});
    gravaLinha("OrdSer_I", {{"Filial", 1}, {"Num_OS", 2}, {"Num_Item", 2}, {"Quantidade", 1.0}, {"Preco_Unit", 0.00015}});
    const auto imprime = [&](TipoRelacaoOrdens t, const QDate& a, const QDate& b) {
        QFile::remove(caminho("saida.prn"));
        configura();
        roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
        EXPECT_TRUE(ImprimeRelacaoOrdensServico(motor, banco(), 1, a, b, t));
        return linhas();
    };
    QStringList l = imprime(TipoRelacaoOrdens::Todas, QDate(2026, 12, 1), QDate(2026, 12, 31));
    ASSERT_EQ(l.size(), 66);
    EXPECT_TRUE(l[0].startsWith("\x0F\x1B\x32"));
    EXPECT_TRUE(l[2].contains("RELATORIO DE ORDENS DE SERVICO"));
    const int c = int(l.indexOf(QRegularExpression("^Ficha   Emissao     Cliente.*")));
    ASSERT_GT(c, 0);
    EXPECT_EQ(l[c].mid(75).trimmed(), "Servicos         Pecas  Fatura");
    EXPECT_EQ(l[c + 1], QString(110, '-'));
    EXPECT_EQ(l[c + 2].trimmed(), "000002  01/12/2026  000005 - CLIENTE CINCO" + QString(29, ' ') + "    1.000,00" + "  " + "        1,00");
    EXPECT_EQ(l[c + 3].mid(99, 10), "02/01/2027");
    EXPECT_EQ(l[c + 4].mid(69).trimmed(), "----------------------------");
    EXPECT_EQ(l[c + 5].mid(57).trimmed(), "TOTAL GERAL:      1.000,00          1,00");

    l = imprime(TipoRelacaoOrdens::EmAberto, QDate(2026, 12, 1), QDate(2026, 12, 31));
    EXPECT_TRUE(l[c + 2].startsWith("000002"));
    EXPECT_TRUE(l[c + 3].startsWith("    ") && l[c + 3].contains("----"));
    l = imprime(TipoRelacaoOrdens::Faturadas, QDate(2026, 12, 2), QDate(2026, 12, 30));
    EXPECT_TRUE(l.isEmpty());
}

/// The list's screen: an empty or impossible date is refused with the
/// conversion message and prints nothing.
TEST_P(ImpressoesOrdemServico, RelacaoRecusaDataInvalida)
{
    ordem(2, 5);
    for (const char* inicial : {"", "31/02/2026"}) {
        SCOPED_TRACE(inicial);
        TfoRelOrdensServico w;
        w.EdInicial->setText(QString::fromLatin1(inicial));
        w.EdFinal->setText("31/12/2026");
        roteiro.mensagem(Casa::contem("is not a valid date"), Botao::Ok);
        EXPECT_FALSE(w.Button1Click());
    }
    EXPECT_TRUE(saida().isEmpty());
}

// ---- the contact log -------------------------------------------------------------

class ContatosCliente : public teste::EmpresaDocumentos {
protected:
    void SetUp() override
    {
        EmpresaDocumentos::SetUp();
        gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 7}, {"NOME_VENDE", "SETE"}});
        gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 9}, {"NOME_VENDE", "NOVE"}});
    }
    std::unique_ptr<ContatoClienteLogica> logica()
    {
        auto l = std::make_unique<ContatoClienteLogica>();
        EXPECT_TRUE(l->FormShow());
        return l;
    }
};

/// Contacts of branch 1 whatever the current branch (left as it was):
/// "OK" needs a seller; numbers per client; the items take the product
/// chosen when saved; "Cancelar" right after "Incluir" leaves no row; a
/// deleted contact takes its items.
TEST_P(ContatosCliente, NumeracaoItensCancelarExcluir)
{
    contexto().FilialAtual = 2;
    auto l = logica();
    roteiro.mensagem(Casa::texto("O Vendedor deve ser informado!"), Botao::Ok);
    EXPECT_FALSE(l->okVendedor());
    l->vendedor = 7;
    ASSERT_TRUE(l->okVendedor());
    ASSERT_EQ(l->Clientes.RecordCount(), 1);
    EXPECT_EQ(l->cliente(), 5);
    for (int esperado : {1, 2}) {
        ASSERT_TRUE(l->BotaoIncluirClick());
        EXPECT_EQ(l->numero(), esperado);
        l->Tabela["Comprador"].SetAsString("ANA");
        l->Tabela["ProxContato"].SetAsDate(QDate(2030, 1, esperado));
        ASSERT_TRUE(l->BotaoGravarClick());
    }
    EXPECT_EQ(contexto().FilialAtual, 2);
    EXPECT_EQ(conta("Contatos", "WHERE Filial = 1 AND Cod_CliFor = 5 AND Cod_Vend = 7"), 2);

    ASSERT_TRUE(l->Tabela.Locate("NumContato", QVariantList{2}));
    ASSERT_TRUE(l->BotaoAlterarClick());
    for (int p : {1, 2, 1}) {
        ASSERT_TRUE(l->incluirItem());
        ASSERT_TRUE(l->Produtos()->Locate("Filial;Cod_Reduz", {1, p}));
        EXPECT_TRUE(l->Itens()["Cod_Reduz"].IsNull());
        ASSERT_TRUE(l->gravarItem());
    }
    ASSERT_TRUE(l->BotaoGravarClick());
    EXPECT_EQ(banco().escalar("SELECT Descricao FROM ContatIt WHERE NumItem = 2").toString(), "PRODUTO 2");
    EXPECT_EQ(conta("ContatIt", "WHERE Filial = 1 AND NumContato = 2"), 3);

    ASSERT_TRUE(l->BotaoIncluirClick());
    EXPECT_EQ(l->numero(), 3);
    l->BotaoCancelarClick();
    EXPECT_EQ(conta("Contatos"), 2);

    ASSERT_TRUE(l->Tabela.Locate("NumContato", QVariantList{2}));
    roteiro.mensagem(Casa::texto("Confirma exclusão do registro"), Botao::Sim);
    ASSERT_TRUE(l->BotaoExcluirClick());
    EXPECT_EQ(conta("Contatos"), 1);
    EXPECT_EQ(conta("ContatIt"), 0);

    // Another client starts at 1.
    banco().executa("UPDATE Clifor SET Cod_Vend1 = 7 WHERE Cod_Clifor = 6");
    l->AtualizaClientesContato();
    ASSERT_TRUE(l->pesquisaCliente("6"));
    ASSERT_TRUE(l->BotaoIncluirClick());
    EXPECT_EQ(l->numero(), 1);
    l->BotaoCancelarClick();
    roteiro.mensagem(Casa::texto("'x' is not a valid integer value"), Botao::Ok);
    EXPECT_FALSE(l->pesquisaCliente("x"));
    l->somenteComContatos = true;
    l->AtualizaClientesContato();
    EXPECT_EQ(l->Clientes.RecordCount(), 1);
}

/// The window: the contacts' list and the contact's fields on one page, the
/// list usable only while browsing and the fields only while editing; an
/// item's "Observações" is a memo where Enter makes a new line and Tab
/// leaves, saved with the item.
TEST_P(ContatosCliente, JanelaListaEEdicaoNaMesmaPagina)
{
    auto* w = new TFoCadContatoCliente;
    w->show();
    QCoreApplication::processEvents();
    w->CbVendedor->setCurrentIndex(w->CbVendedor->findData(7));
    w->BtnOK->click();
    // A title click orders the clients by that column, its title yellow.
    auto* titulos = static_cast<TitulosAmarelos*>(w->GradeClientes->horizontalHeader());
    emit titulos->sectionClicked(1);
    EXPECT_EQ(w->logica().ordemClientes, 1);
    EXPECT_EQ(titulos->amarela, 1);
    emit titulos->sectionClicked(0);
    EXPECT_EQ(titulos->amarela, 0);
    w->BtnContatos->click();
    FormCabecalhoItens* c = w->Contatos;
    auto* comprador = c->controle("EdComprador");
    ASSERT_NE(comprador, nullptr);
    EXPECT_EQ(c->Paginas->currentIndex(), 0);
    EXPECT_TRUE(c->Paginas->widget(0)->isAncestorOf(comprador));
    EXPECT_TRUE(c->Grade->isEnabled());
    EXPECT_FALSE(comprador->isEnabled());

    c->BotaoIncluir->click();
    EXPECT_FALSE(w->BtnVoltarClientes->isEnabled());
    EXPECT_TRUE(comprador->isVisible());
    EXPECT_TRUE(comprador->isEnabled());
    EXPECT_FALSE(c->Grade->isEnabled());
    qobject_cast<QLineEdit*>(comprador)->setText("ANA");
    qobject_cast<QLineEdit*>(comprador)->setModified(true);
    c->BotaoGravar->click();
    EXPECT_FALSE(c->logica().editando());
    EXPECT_TRUE(c->Grade->isEnabled());
    EXPECT_FALSE(comprador->isEnabled());
    EXPECT_EQ(banco().escalar("SELECT Comprador FROM Contatos WHERE NumContato = 1").toString(), "ANA");

    // "Itens" stands with the list's commands, not while the contact is
    // edited; its page shows the item panel disabled until an item is.
    c->BotaoAlterar->click();
    EXPECT_FALSE(c->BotaoItens->isVisible());
    c->BotaoCancelar->click();
    ASSERT_TRUE(c->BotaoItens->isVisible());
    c->BotaoItens->click();
    EXPECT_TRUE(c->PaginaItens->isVisible());
    EXPECT_FALSE(c->Grade->isVisible());
    EXPECT_TRUE(c->PainelItem->isVisible());
    EXPECT_FALSE(c->PainelItem->isEnabled());
    EXPECT_FALSE(c->BotaoIncluir->isEnabled());
    EXPECT_EQ(c->BotaoEncerrar->text().remove(QLatin1Char('&')), "Voltar");
    EXPECT_FALSE(c->RotuloTotal->isVisible()); // a contact's items have no total
    EXPECT_FALSE(w->BtnVoltarClientes->isEnabled());
    c->BotaoIncItem->click();
    EXPECT_TRUE(c->PainelItem->isEnabled());
    auto* memo = c->PainelItem->findChild<QPlainTextEdit*>("MmObservacoes");
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    QTest::keyClicks(memo, "PRECO");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "PRAZO");
    EXPECT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), memo);
    c->BotaoGravarItem->click();
    EXPECT_EQ(banco().escalar("SELECT Observacoes FROM ContatIt WHERE NumItem = 1").toString(), "PRECO\nPRAZO");
    c->BotaoIncItem->click();
    EXPECT_TRUE(memo->toPlainText().isEmpty()); // a new item starts empty
    c->BotaoCancelarItem->click();
    EXPECT_FALSE(c->PainelItem->isEnabled());
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM ContatIt").toInt(), 1);
    c->BotaoEncerrar->click(); // "Voltar": the contacts again, nothing else written
    EXPECT_FALSE(c->logica().editando());
    EXPECT_FALSE(c->logicaItens().mostrandoItens());
    EXPECT_TRUE(c->Grade->isVisible());
    EXPECT_TRUE(c->BotaoIncluir->isEnabled());
    EXPECT_TRUE(w->BtnVoltarClientes->isEnabled());
    // Browsing, the memo under the list shows the contact's notes.
    auto* notas = c->findChild<QPlainTextEdit*>("MeObservacoes");
    ASSERT_NE(notas, nullptr);
    banco().executa("UPDATE Contatos SET Observacoes = 'LIGAR CEDO' WHERE NumContato = 1");
    w->logica().escolheCliente();
    EXPECT_EQ(notas->toPlainText(), "LIGAR CEDO");
    // Escape leaves the screen open wherever the focus is ("Fechar" closes it).
    for (QWidget* onde : {static_cast<QWidget*>(c->Grade), static_cast<QWidget*>(w->CbVendedor)}) {
        if (onde == w->CbVendedor)
            w->BtnVoltarClientes->click(), w->BtnVoltarVendedor->click();
        onde->setFocus();
        QTest::keyClick(onde, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
    }
    w->close();
    QCoreApplication::processEvents();
}

/// "Itens" has something only where the client has a contact: disabled
/// without one, enabled once one is saved, disabled again when it is
/// deleted. On the items' page the product list's order is chosen by a
/// click on "Código" or "Descrição" (no drop-down), the chosen title
/// yellow, the search following it; altering an item goes back to code.
TEST_P(ContatosCliente, JanelaItensSoComContatoEOrdemPeloTitulo)
{
    produto(3, {{"NOME1", "ABACAXI"}});
    auto* w = new TFoCadContatoCliente;
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->CbVendedor->setCurrentIndex(w->CbVendedor->findData(7));
    w->BtnOK->click();
    w->BtnContatos->click();
    FormCabecalhoItens* c = w->Contatos;
    ASSERT_TRUE(c->BotaoItens->isVisible());
    EXPECT_FALSE(c->BotaoItens->isEnabled());
    c->BotaoIncluir->click();
    c->BotaoGravar->click();
    ASSERT_FALSE(c->logica().editando());
    EXPECT_TRUE(c->BotaoItens->isEnabled());

    c->BotaoItens->click();
    ASSERT_TRUE(c->PaginaItens->isVisible());
    EXPECT_EQ(c->ComboOrdemProduto, nullptr);
    ASSERT_NE(c->TitulosProduto, nullptr);
    ASSERT_EQ(c->GradeProdutos->horizontalHeader(), c->TitulosProduto);
    EXPECT_EQ(c->TitulosProduto->amarela, 0);
    Table& produtos = *c->logicaItens().Produtos();
    c->BotaoIncItem->click();
    emit c->TitulosProduto->sectionClicked(1);
    EXPECT_EQ(c->logicaItens().ordemProduto(), 1);
    EXPECT_EQ(c->TitulosProduto->amarela, 1);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(c->EdProduto));
    QTest::keyClicks(c->EdProduto, "aba");
    EXPECT_EQ(produtos["Cod_Reduz"].AsInteger(), 3);
    emit c->TitulosProduto->sectionClicked(0);
    EXPECT_EQ(c->TitulosProduto->amarela, 0);
    EXPECT_TRUE(c->EdProduto->text().isEmpty());
    QTest::keyClicks(c->EdProduto, "2");
    EXPECT_EQ(produtos["Cod_Reduz"].AsInteger(), 2);
    emit c->TitulosProduto->sectionClicked(1);
    c->BotaoGravarItem->click();
    EXPECT_EQ(banco().escalar("SELECT Cod_Reduz FROM ContatIt WHERE NumItem = 1").toInt(), 2);
    c->EdProduto->setText("PRO");
    c->BotaoAltItem->click();
    EXPECT_EQ(c->TitulosProduto->amarela, 0);
    EXPECT_TRUE(c->EdProduto->text().isEmpty());
    c->BotaoCancelarItem->click();
    c->BotaoEncerrar->click();

    roteiro.mensagem(Casa::texto("Confirma exclusão do registro"), Botao::Sim);
    c->BotaoExcluir->click();
    EXPECT_EQ(conta("Contatos"), 0);
    EXPECT_FALSE(c->BotaoItens->isEnabled());
    w->close();
    QCoreApplication::processEvents();
}

/// The agenda: contacts due from today on, a page per seller with its name
/// under the heading, in date order.
TEST_P(ContatosCliente, AgendaUmaPaginaPorVendedor)
{
    const QDate hoje(2026, 12, 19);
    const auto contato = [&](int filial, int cliente, int n, int vendedor, const QDate& prox) {
        gravaLinha("Contatos", {{"Filial", filial}, {"Cod_CliFor", cliente}, {"NumContato", n}, {"Cod_Vend", vendedor},
                                {"DataContato", QDate(2026, 12, 1)}, {"ProxContato", prox}});
    };
    contato(1, 5, 1, 7, QDate(2026, 12, 21));
    contato(1, 6, 1, 7, QDate(2026, 12, 19));
    contato(1, 5, 2, 9, QDate(2027, 1, 5));
    contato(1, 6, 2, 9, QDate(2026, 12, 18));
    configura();
    roteiro.mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
    ASSERT_TRUE(ImprimeAgendaContatos(motor, banco(), hoje));
    const QStringList l = linhas();
    ASSERT_EQ(l.size(), 132);
    const auto pagina = [&](int p) { return l.mid(66 * p, 66); };
    for (int p : {0, 1}) {
        const QStringList g = pagina(p);
        EXPECT_TRUE(g[0].startsWith("\x12\x1B\x32"));
        EXPECT_TRUE(g[2].contains("AGENDA DE CONTATOS COM CLIENTES APARTIR DE: 19/12/2026"));
    }
    const QStringList a = pagina(0), b = pagina(1);
    const int c = int(a.indexOf(QRegularExpression("^    Contatar   Cliente.*")));
    ASSERT_GT(c, 0);
    EXPECT_EQ(a[c], linha(80, {{5, "Contatar"}, {16, "Cliente"}, {55, "Fone"}, {71, "Contatado"}}).chopped(2));
    EXPECT_EQ(a[c + 1], QString(80, '-'));
    EXPECT_EQ(a[c + 2].trimmed(), "Vendedor: SETE");
    EXPECT_EQ(a[c + 3], linha(80, {{5, "19/12/2026"}, {16, "CLIENTE SEIS"}, {55, "1155556666"}, {71, "01/12/2026"}}).chopped(2));
    EXPECT_TRUE(a[c + 4].mid(15).startsWith("CLIENTE CINCO"));
    EXPECT_TRUE(a[c + 5].trimmed().isEmpty());
    EXPECT_EQ(b[c + 2].trimmed(), "Vendedor: NOVE");
    EXPECT_EQ(b[c + 3].mid(4, 10), "05/01/2027");
    EXPECT_TRUE(b[c + 4].trimmed().isEmpty());
}

/// A memo prints as a memo 400 pixels wide lays it out: whole words, each
/// line as full as the next word allows, a word wider than the line broken
/// inside it, empty lines left out.
TEST(MemoImpressao, QuebraComoOControleDeMemo)
{
    const QFontMetrics fm(fonteMemoImpressao());
    const int largura = larguraTextoMemo(400);
    EXPECT_EQ(linhasMemo("TROCAR O ROLAMENTO\r\n\n   \nCONFERIR"), QStringList({"TROCAR O ROLAMENTO", "CONFERIR"}));

    QStringList palavras;
    for (int i = 0; i < 60; ++i)
        palavras << QStringLiteral("palavra%1").arg(i * 7 % 13 == 0 ? QString("LARGA") : QString::number(i));
    const QStringList linhas = linhasMemo(palavras.join(' '));
    ASSERT_GT(linhas.size(), 2);
    EXPECT_EQ(linhas.join(' '), palavras.join(' '));
    for (int i = 0; i < linhas.size(); ++i) {
        EXPECT_LE(fm.horizontalAdvance(linhas[i]), largura) << linhas[i].toStdString();
        if (i + 1 < linhas.size()) {
            const QString seguinte = linhas[i + 1].section(' ', 0, 0);
            EXPECT_GT(fm.horizontalAdvance(linhas[i] + ' ' + seguinte), largura) << linhas[i].toStdString();
        }
    }

    const QString longa(120, 'W');
    const QStringList partes = linhasMemo(longa);
    ASSERT_GT(partes.size(), 1);
    EXPECT_EQ(partes.join(QString()), longa);
    for (const QString& p : partes)
        EXPECT_LE(fm.horizontalAdvance(p), largura);
}

KRAV_NOS_DOIS_MOTORES(ImpressoesOrdemServico);
KRAV_NOS_DOIS_MOTORES(ContatosCliente);

} // namespace
