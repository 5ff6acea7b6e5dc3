/*
 * Exercises the order header's field handlers without a window: a recording screen keeps the focus
 * and disable requests as text, and the fixture keeps the password numbers asked. A typical pass
 * sets the installation, lets logica() open the shared DMMovPed module, puts values in the header
 * record, calls a handler and compares result, record and requests. It then cancels the pending
 * edit and releases the module, so that nothing unsaved reaches the next pass. The last test
 * follows the observation lines through include, alter, save and cancel.
 */
#include "orders/editores_cabecalho_pedido.h"
#include "orders/observacoes_pedido.h"
#include "orders/pedido_fixture.h"
#include "support/dialogos_roteiro.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::EmpresaPedido;

namespace {

// Reads the table's current record, so a value a handler has set but not posted is visible; the
// QVariant keeps null apart from 0.
QVariant cab(const char* campo) { return DMMovPed().TPdcps[QString::fromLatin1(campo)].Value(); }

} // namespace

// Password 103 on entering the seller box, per installation, action and
// client; a refusal sends the focus to the carrier. Leaving the seller at
// inclusion gives an empty first commission the seller's.
TEST_P(EmpresaPedido, SenhaDoVendedorPorInstalacao)
{
    // senha is the answer given, senhas the numbers that must be asked and entra the result. For
    // 121 at inclusion, client 5 is asked for 103 and refused, while client 40000 enters unasked;
    // action C asks nothing either.
    const struct {
        int instalacao;
        const char* acao;
        int cliente;
        bool senha;
        QList<int> senhas;
        bool entra;
    } casos[] = {
        {7, "A", 5, false, {}, true},       {86, "A", 5, false, {103}, false}, {239, "I", 5, true, {103}, true},
        {10, "I", 5, false, {103}, false},  {126, "A", 5, true, {103}, true},  {121, "A", 5, false, {103}, false},
        {121, "I", 5, false, {103}, false}, {121, "I", 40000, false, {}, true}, {121, "C", 5, false, {}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.instalacao) + c.acao + std::to_string(c.cliente));
        contexto().FatModNf = c.instalacao;
        // The fixture collects the numbers asked, so those of the last row must go before
        // comparing.
        senhas_.clear();
        senhaAceita_ = c.senha;
        MovPedidosLogica& l = logica(c.acao);
        // The fixture's order belongs to client 5; another one is written only while the header is
        // in edit.
        if (c.cliente != 5 && DMMovPed().TPdcps.State() == dsEdit)
            DMMovPed().TPdcps["Cod_Clifor"].SetAsInteger(c.cliente);
        TelaCabecalhoPedidoSemJanela tela;
        EditoresCabecalhoPedido ed(l, DMMovPed(), tela);
        EXPECT_EQ(ed.VendedorEnter(), c.entra);
        EXPECT_EQ(senhas_, c.senhas);
        EXPECT_EQ(tela.chamadas, c.entra ? QStringList() : QStringList{QStringLiteral("foca DblTransportadora")});
        if (DMMovPed().TPdcps.State() == dsEdit)
            DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }

    contexto().FatModNf = 7;
    teste::gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "ZE"}, {"COMISSAO", 4.5}});
    for (const auto& [acao, comis1, espera] :
         {std::tuple{"I", 0.0, 4.5}, std::tuple{"I", 2.0, 2.0}, std::tuple{"A", 0.0, 0.0}}) {
        MovPedidosLogica& l = logica(acao);
        DMMovPed().TPdcps["COMIS1"].SetAsFloat(comis1);
        TelaCabecalhoPedidoSemJanela tela;
        EditoresCabecalhoPedido(l, DMMovPed(), tela).VendedorExit();
        EXPECT_DOUBLE_EQ(cab("COMIS1").toDouble(), espera) << acao << comis1;
        DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }
}

// The nature of operation: its history when found and not 0; a missing
// pair is reported; the complement only reports.
TEST_P(EmpresaPedido, NaturezaDaOperacao)
{
    banco().garanteTabela(QStringLiteral("Natuoper"));
    teste::gravaLinha("Natuoper", {{"Cod_NatOpe", 5102}, {"COMPLNATOP", "A"}, {"Est_Hist", 61}});
    teste::gravaLinha("Natuoper", {{"Cod_NatOpe", 5405}, {"COMPLNATOP", ""}, {"Est_Hist", 0}});
    // 51 is the history the order already has. 5102-A brings 61 when left from the code, but 51
    // stays when left from the complement; 5405 is found with history 0, so 51 stays there too.
    const struct {
        int codigo;
        const char* compl_;
        bool doCodigo, achada;
        int historico;
    } casos[] = {{5102, "A", true, true, 61}, {5102, "A", false, true, 51}, {5405, "", true, true, 51},
                 {5102, "B", true, false, 51}, {6102, "", false, false, 51}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.codigo) + c.compl_ + (c.doCodigo ? " codigo" : " complemento"));
        MovPedidosLogica& l = logica("A");
        Table& h = DMMovPed().TPdcps;
        h["Nat_Oper"].SetAsInteger(c.codigo);
        h["COMPLNATOP"].SetAsString(QString::fromLatin1(c.compl_));
        TelaCabecalhoPedidoSemJanela tela;
        DialogosRoteiro r;
        // A message is scripted only for a missing pair; with no complement the text ends in the
        // dash, as in 6102-.
        if (!c.achada)
            r.mensagem(Casa::texto(QStringLiteral("Natureza de operacao nao cadastrada: %1-%2").arg(c.codigo).arg(c.compl_)),
                       Botao::Ok);
        EXPECT_EQ(EditoresCabecalhoPedido(l, DMMovPed(), tela).NaturezaExit(c.doCodigo), c.achada);
        EXPECT_EQ(cab("Est_Hist").toInt(), c.historico);
        h.Cancel();
        liberaDMMovPed();
    }
}

// "% Desp.Financ" and the payment term: 10/121/126 lock the expense;
// choosing a term copies its ten instalment days; 86/129/239 lock the term.
TEST_P(EmpresaPedido, DespesaEPrazo)
{
    QVariantMap prazo{{"Filial", 1}, {"Vct_Codigo", 3}};
    // Ten different values, 30 to 300, so an instalment copied to the wrong field would show.
    for (int i = 1; i <= 10; ++i)
        prazo.insert(QStringLiteral("VCT_VENC%1").arg(i), i * 30);
    banco().garanteTabela(QStringLiteral("Vencto"));
    teste::gravaLinha("Vencto", prazo);
    for (int inst : {7, 10, 86}) {
        SCOPED_TRACE(inst);
        contexto().FatModNf = inst;
        MovPedidosLogica& l = logica("A");
        TelaCabecalhoPedidoSemJanela tela;
        EditoresCabecalhoPedido ed(l, DMMovPed(), tela);
        // The term must be in the record before PrazoChange, which takes the days from the Vencto
        // row with this code.
        DMMovPed().TPdcps["Vct_Codigo"].SetAsInteger(3);
        DialogosRoteiro r;
        if (inst == 10)
            r.mensagem(Casa::texto(QStringLiteral("O campo despesa financeira nao pode ser alterado")), Botao::Ok);
        if (inst == 86)
            r.mensagem(Casa::texto(QStringLiteral("O campo Prazo de Pagamento nao Pode ser Mudado")), Botao::Ok);
        ed.DespFinancExit();
        ed.PrazoChange();
        ed.PrazoExit();
        // The tenth field is spelled PRZ_VEN10, without the C, so its name cannot be built like
        // the others. The days are expected at 86 too: locking the term does not stop the copy.
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(DMMovPed().TPdcps[i < 10 ? QStringLiteral("PRZ_VENC%1").arg(i) : QStringLiteral("PRZ_VEN10")].AsInteger(),
                      i * 30);
        QStringList esperado;
        if (inst == 10)
            esperado << QStringLiteral("desabilita DbeDespFinanc");
        if (inst == 86)
            esperado << QStringLiteral("desabilita DBLCBoxVenc");
        EXPECT_EQ(tela.chamadas, esperado);
        // Shows that the scripted refusals were really displayed, not just that the boxes were
        // disabled.
        EXPECT_EQ(r.pendentes(), 0);
        DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }
}

// The carrier search writes only a known carrier; the delivery address's
// change clears the telephone, Delete clears both.
TEST_P(EmpresaPedido, TransportadoraEEnderecoDeEntrega)
{
    banco().garanteTabela(QStringLiteral("Transpor"));
    teste::gravaLinha("Transpor", {{"Tr_Codigo", 7}, {"TR_NOME", "RAPIDO"}});
    teste::gravaLinha("Endereco", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Codigo", 2}, {"Endereco", "RUA B"}, {"Numero", 40}});
    MovPedidosLogica& l = logica("A");
    TelaCabecalhoPedidoSemJanela tela;
    EditoresCabecalhoPedido ed(l, DMMovPed(), tela);
    std::optional<int> escolhida;
    // Captured by reference, so changing escolhida below changes what the next search returns;
    // empty stands for a search left without a choice.
    ed.pesquisaTransportadora = [&] { return escolhida; };
    EXPECT_FALSE(ed.TransportadoraClick());
    escolhida = 99;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Transportadora não cadastrada: 99")), Botao::Ok);
        EXPECT_FALSE(ed.TransportadoraClick());
    }
    // The refused 99 left the carrier null, so the 7 further down comes from the accepted search.
    EXPECT_TRUE(cab("Tr_Codigo").isNull());
    escolhida = 7;
    EXPECT_TRUE(ed.TransportadoraClick());
    EXPECT_EQ(cab("Tr_Codigo").toInt(), 7);

    Table& h = DMMovPed().TPdcps;
    EXPECT_EQ(ed.TextoEnderecoEntrega(), QString());
    h["FoneEntrega"].SetAsInteger(1);
    ed.EnderecoEntregaChange(); // unchanged: the telephone stays
    EXPECT_EQ(cab("FoneEntrega").toInt(), 1);
    // Now the address goes from null to 2, so the same call that kept the telephone clears it.
    h["EndEntrega"].SetAsInteger(2);
    ed.EnderecoEntregaChange();
    EXPECT_TRUE(cab("FoneEntrega").isNull());
    EXPECT_EQ(ed.TextoEnderecoEntrega(), QStringLiteral("RUA B; 40"));
    // Filled again, because the change above emptied it and Delete would have nothing to clear.
    h["FoneEntrega"].SetAsInteger(1);
    ed.EnderecoEntregaDelete();
    EXPECT_TRUE(cab("EndEntrega").isNull());
    EXPECT_TRUE(cab("FoneEntrega").isNull());
    h.Cancel();
}

// Password 192 releases a blocked order through the situation box.
TEST_P(EmpresaPedido, LiberacaoPelaSenha192)
{
    // Only situation 5 outside action C asks here, and not at 7. A refusal at 239 keeps the user
    // out, but at 144 the box is entered without a release.
    const struct {
        int instalacao;
        const char* acao;
        const char* situacao;
        bool senha;
        QList<int> senhas;
        bool liberado, limite;
        bool entra;
    } casos[] = {
        {86, "A", "5", true, {192}, true, false, true},   {239, "A", "5", false, {192}, false, true, false},
        {144, "A", "5", true, {192}, false, true, true},  {86, "A", "1", true, {}, false, true, true},
        {86, "C", "5", true, {}, false, true, true},      {7, "A", "5", true, {}, false, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.instalacao) + c.acao + c.situacao);
        banco().executa(QStringLiteral("UPDATE Pdcps SET SITUACAO = ?"), {QString::fromLatin1(c.situacao)});
        contexto().FatModNf = c.instalacao;
        senhas_.clear();
        senhaAceita_ = c.senha;
        MovPedidosLogica& l = logica(c.acao);
        // Starting values opposite to a release, so a row expecting false and true proves the
        // flags were not touched. At 86 an accepted 192 turns them into true and false.
        l.PedidoLiberado = false;
        l.LimiteCreditoExcedido = true;
        TelaCabecalhoPedidoSemJanela tela;
        EXPECT_EQ(EditoresCabecalhoPedido(l, DMMovPed(), tela).SituacaoEnter(), c.entra);
        EXPECT_EQ(senhas_, c.senhas);
        EXPECT_EQ(l.PedidoLiberado, c.liberado);
        EXPECT_EQ(l.LimiteCreditoExcedido, c.limite);
        EXPECT_EQ(tela.chamadas, c.entra ? QStringList() : QStringList{QStringLiteral("foca btnCancelarPedido")});
        if (DMMovPed().TPdcps.State() == dsEdit)
            DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }
}

// Entering the tab "Pedido": 86 without a payment term cancels the new
// order; with one the instalment days are locked; 73 makes it "CON".
TEST_P(EmpresaPedido, EntradaNaAbaPedido)
{
    contexto().FatModNf = 86;
    {
        MovPedidosLogica& l = logica("I");
        TelaCabecalhoPedidoSemJanela tela;
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Cliente sem condições de pagamento!")), Botao::Ok);
        EXPECT_FALSE(EditoresCabecalhoPedido(l, DMMovPed(), tela).AbaPedidoShow());
        EXPECT_EQ(conta("Pdcps"), 0); // the inclusion was cancelled
        // tela_ is the fixture's screen, not the local one above; the cancelled inclusion must
        // reach its list exactly once.
        EXPECT_EQ(tela_.chamadas.filter(QStringLiteral("lista")).size(), 1);
        liberaDMMovPed();
    }
    // The cancelled inclusion left no order, so one is created for the alteration.
    pedido();
    banco().executa(QStringLiteral("UPDATE Pdcps SET Vct_Codigo = 3"));
    {
        MovPedidosLogica& l = logica("A");
        TelaCabecalhoPedidoSemJanela tela;
        EXPECT_TRUE(EditoresCabecalhoPedido(l, DMMovPed(), tela).AbaPedidoShow());
        EXPECT_EQ(tela.chamadas.size(), 10);
        EXPECT_EQ(tela.chamadas.value(9), QStringLiteral("desabilita DbePrazo10"));
        DMMovPed().TPdcps.Cancel();
        liberaDMMovPed();
    }
    contexto().FatModNf = 73;
    MovPedidosLogica& l = logica("I");
    TelaCabecalhoPedidoSemJanela tela;
    EXPECT_TRUE(EditoresCabecalhoPedido(l, DMMovPed(), tela).AbaPedidoShow());
    EXPECT_EQ(cab("Tipo").toString(), QStringLiteral("CON"));
    DMMovPed().TPdcps.Cancel();
}

// ---------------------------------------------------------------- observation lines

TEST_P(EmpresaPedido, LinhasDeObservacao)
{
    logica("A");
    ObservacoesPedido o(DMMovPed());
    o.abre();
    EXPECT_TRUE(o.botoes().incluir && o.botoes().alterar && !o.botoes().gravar && !o.botoes().cancelar);
    // five more lines fit (the order has one)
    for (int n = 2; n <= 6; ++n) {
        // Each pass goes include, write, save; while a line is open only save and cancel are
        // enabled.
        ASSERT_TRUE(o.IncluirClick());
        EXPECT_TRUE(!o.botoes().incluir && !o.botoes().alterar && o.botoes().gravar && o.botoes().cancelar);
        DMMovPed().TPdcpo["Observacao"].SetAsString(QStringLiteral("LINHA %1").arg(n));
        ASSERT_TRUE(o.GravarClick());
    }
    // The order's own line counts as 1, so the fifth addition is stored under sequence 6.
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT Observacao FROM PdCpO WHERE Seq_Obs = 6")).toString().trimmed(),
              QStringLiteral("LINHA 6"));
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Máximo 6 itens por pedido/ordem de compra")), Botao::Ok);
        EXPECT_FALSE(o.IncluirClick());
    }
    // The refused seventh line must not leave an insertion open.
    EXPECT_FALSE(o.editando());
    // an alteration cancelled leaves the line as it was
    DMMovPed().TPdcpo.First();
    ASSERT_TRUE(o.AlterarClick());
    DMMovPed().TPdcpo["Observacao"].SetAsString(QStringLiteral("OUTRA"));
    o.CancelarClick();
    EXPECT_EQ(conta("PdCpO", "WHERE Observacao = 'OUTRA'"), 0);
    // The count stays at 6, so cancelling removed neither the altered line nor another.
    EXPECT_EQ(conta("PdCpO"), 6);
    DMMovPed().TPdcps.Cancel();
}

