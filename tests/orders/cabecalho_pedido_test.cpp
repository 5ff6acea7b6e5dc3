/*
 * Drives the save and cancel buttons of the order screen through MovPedidosLogica, with a
 * windowless screen object and scripted dialogs in place of the user. The fixture writes order 12,
 * logica() opens it for an action ("I" inclusion, "A" alteration, "C" consultation), the test
 * adjusts the header, logic flags or screen, and then clicks. Results are read back from the
 * database, the audit lines and the calls the screen recorded. Locking and sudden death are tested
 * with a second process on the same company, since neither can be shown from inside one.
 */
#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "orders/impressao_pedido.h"
#include "orders/movpedidos_logica.h"
#include "services/log_sistema.h"
#include "services/parametros.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/estacao_auxiliar.h"
#include "orders/pedido_fixture.h"
#include "support/linhas_teste.h"

#include <QDate>
#include <QProcess>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::EmpresaPedido;

namespace {

// ---------------------------------------------------------------- header save

TEST_P(EmpresaPedido, GravacaoDoCabecalhoRegraARegra)
{
    // One row per rule of the save. The installation number goes into FatModNf and selects
    // customer-specific rules; sistema is "0" for a sale and "1" for a purchase.
    struct Caso {
        const char* nome;
        int instalacao;
        const char* sistema;
        const char* acao;
        // Runs after logica() has opened the order, so it changes the live header, flags and
        // screen that the click will see, not the stored row.
        std::function<void(Table&, MovPedidosLogica&, TelaMovPedidosSemJanela&)> prepara;
        bool senha;                ///< the answer to an operation password
        const char* mensagem;      ///< the one box expected, or empty
        bool gravado;
        const char* situacao;      ///< stored afterwards
        QList<int> senhas;         ///< passwords asked, in order
    };
    // The returned closure captures by copy because it is stored in the table and runs long after
    // this call's parameters are gone.
    const auto vale = [](const char* campo, QVariant v) {
        return [campo, v](Table& h, MovPedidosLogica&, TelaMovPedidosSemJanela&) { h[QString::fromLatin1(campo)].SetValue(v); };
    };
    // How the stored situation is reached: the screen's choice 2 is stored as "3". "5" marks an
    // order not released, either because PedidoLiberado is false at 86, because a purchase
    // included at 144 passes 9999999.00 (9999999.01 does, the exact ceiling does not), or because
    // an order at 86 went over the credit limit. Elsewhere password 133 lets an order over the
    // limit through with its situation unchanged, and 121 refuses without asking.
    const std::vector<Caso> casos = {
        {"situacao da caixa", 7, "0", "A", [](Table&, MovPedidosLogica&, TelaMovPedidosSemJanela& t) { t.situacao = 2; },
         true, "", true, "3", {}},
        {"sem vendedor", 7, "0", "A", vale("Cod_Vend1", 0), true, "Vendedor em branco", false, "0", {}},
        {"compra sem vendedor grava", 7, "1", "A", vale("Cod_Vend1", 0), true, "", true, "0", {}},
        {"82 sem transportador", 82, "0", "A", vale("Tr_Codigo", 0), true, "Transportador em branco", false, "0", {}},
        {"86 sem balconista", 86, "0", "A", vale("Cod_Vend2", 0), true, "Balconista em branco", false, "0", {}},
        {"86 nao liberado vence a caixa", 86, "0", "A",
         [](Table& h, MovPedidosLogica& l, TelaMovPedidosSemJanela& t) {
             // Installation 86 refuses an order without Cod_Vend2, as the case before shows, so it
             // is filled in to let the save get as far as the rule under test.
             h["Cod_Vend2"].SetAsInteger(4);
             l.PedidoLiberado = false;
             t.situacao = 1;
         },
         true, "", true, "5", {}},
        {"86 atendido fica atendido", 86, "0", "A",
         [](Table& h, MovPedidosLogica& l, TelaMovPedidosSemJanela&) {
             // An order already at "3" keeps it even when not released, so the not-released rule
             // must look at the present situation before writing "5".
             h["Cod_Vend2"].SetAsInteger(4);
             h["SITUACAO"].SetAsString("3");
             l.PedidoLiberado = false;
         },
         true, "", true, "3", {}},
        {"144 compra acima do teto na inclusao", 144, "1", "I",
         [](Table&, MovPedidosLogica& l, TelaMovPedidosSemJanela&) { l.ValorTotalPedido = Moeda::deDouble(9999999.01); },
         true, "", true, "5", {}},
        {"144 compra no teto", 144, "1", "I",
         [](Table&, MovPedidosLogica& l, TelaMovPedidosSemJanela&) { l.ValorTotalPedido = Moeda::deDouble(9999999.00); },
         true, "", true, "0", {}},
        {"144 compra acima do teto na alteracao", 144, "1", "A",
         [](Table&, MovPedidosLogica& l, TelaMovPedidosSemJanela&) { l.ValorTotalPedido = Moeda::deDouble(20000000); },
         true, "", true, "0", {}},
        {"limite liberado pela 133", 7, "0", "A",
         [](Table&, MovPedidosLogica& l, TelaMovPedidosSemJanela&) { l.LimiteCreditoExcedido = true; }, true, "", true,
         "0", {133}},
        {"limite recusado", 7, "0", "A",
         [](Table&, MovPedidosLogica& l, TelaMovPedidosSemJanela&) { l.LimiteCreditoExcedido = true; }, false,
         "Impossivel gravar com limite estourado", false, "0", {133}},
        {"121 nao pergunta a 133", 121, "0", "A",
         [](Table&, MovPedidosLogica& l, TelaMovPedidosSemJanela&) { l.LimiteCreditoExcedido = true; }, true,
         "Impossivel gravar com limite estourado", false, "0", {}},
        {"86 no limite fica nao liberado e pede duas vezes", 86, "0", "I",
         [](Table& h, MovPedidosLogica& l, TelaMovPedidosSemJanela&) {
             // With the password refused, 133 is asked twice before the box appears; with it
             // accepted, in the next case, once is enough and the order is stored as "5".
             h["Cod_Vend2"].SetAsInteger(4);
             l.LimiteCreditoExcedido = true;
         },
         false, "Impossivel gravar com limite estourado", false, "0", {133, 133}},
        {"86 no limite liberado grava nao liberado", 86, "0", "I",
         [](Table& h, MovPedidosLogica& l, TelaMovPedidosSemJanela&) {
             h["Cod_Vend2"].SetAsInteger(4);
             l.LimiteCreditoExcedido = true;
         },
         true, "", true, "5", {133}},
        {"historico obrigatorio", 7, "0", "A", vale("Est_Hist", 0), true,
         "É obrigatória a seleção do histórico no pedido...", false, "0", {}},
        {"historico obrigatorio na consulta", 7, "0", "C", [](Table&, MovPedidosLogica&, TelaMovPedidosSemJanela&) {},
         true, "É obrigatória a seleção do histórico no pedido...", false, "0", {}},
    };
    // The cases share one fixture, so whatever a case can leave behind is reset here: the order,
    // the data module, the parameter cache, the screen and the password list. The data module is
    // released before logica() so that it reopens on the new rows.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pedido(c.sistema);
        liberaDMMovPed();
        LiberaCacheParametros();
        // The case's name is part of its setup: a name containing "historico" turns on the
        // parameter that makes the history mandatory. Renaming a case can therefore change what it
        // tests.
        const bool historico = std::string(c.nome).find("historico") != std::string::npos;
        GravaParametro(banco(), QStringLiteral("1"), QStringLiteral("ObrigaSelecaoHistPedido"), 0, historico, 0, QString());
        contexto().FatModNf = c.instalacao;
        tela_ = TelaMovPedidosSemJanela();
        senhas_.clear();
        senhaAceita_ = c.senha;
        // A consultation does not put the header in edit, so its missing history is written to the
        // table, and before logica() reads the order.
        if (historico && std::string(c.acao) == "C")
            banco().executa(QStringLiteral("UPDATE Pdcps SET Est_Hist = 0"));
        MovPedidosLogica& l = logica(c.acao, c.sistema);
        c.prepara(DMMovPed().TPdcps, l, tela_);
        bool gravou = false;
        {
            DialogosRoteiro roteiro;
            if (*c.mensagem)
                roteiro.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
            gravou = l.btnGravarPedidoClick();
        }
        EXPECT_EQ(gravou, c.gravado);
        EXPECT_EQ(situacao(), QLatin1String(c.situacao));
        EXPECT_EQ(senhas_, c.senhas);
        const Table& h = DMMovPed().TPdcps;
        if (c.gravado) {
            // After a save the screen goes back to its list, placed on order 12.
            EXPECT_TRUE(tela_.chamadas.contains(QStringLiteral("lista:12")));
            EXPECT_EQ(h.State(), dsBrowse);
        } else if (std::string(c.acao) != "C") {
            EXPECT_EQ(h.State(), dsEdit); // left for the user to correct
        }
    }
}

// The audit line and the items' delivery dates (installation 185) go with
// the header; the print runs after.
TEST_P(EmpresaPedido, GravacaoLevaAuditoriaEDatasDosItens)
{
    contexto().FatModNf = 185;
    bool impresso = false;
    // Replaces the print dispatch, so the test sees that printing was requested without needing a
    // printer.
    impressoesPedido().despacho = [&] { impresso = true; };
    MovPedidosLogica& l = logica("I");
    tela_.vendedor = QStringLiteral("JOAO");
    tela_.balconista = QStringLiteral("MARIA");
    tela_.prazo = QStringLiteral("30/60");
    DMMovPed().TPdcps["Tipo"].SetAsString(QStringLiteral("CON"));
    l.PedidoGravado = false;
    EXPECT_TRUE(l.btnGravarPedidoClick());
    EXPECT_TRUE(l.PedidoGravado);
    EXPECT_TRUE(impresso);
    // The names come from the screen's texts, not from the codes in the header.
    EXPECT_EQ(auditoria(), QStringList{QStringLiteral("I Inclusão de Pedido |Numero: 12|Rep: JOAO|Balc: MARIA|Prazo: 30/60")});
    EXPECT_EQ(conta("Pdcpi", "WHERE DT_ENTINI IS NOT NULL"), 2);
    Table itens(QStringLiteral("Pdcpi"));
    itens.Open();
    for (itens.First(); !itens.Eof(); itens.Next()) {
        // The items start with 2026-01-01, as the test of the killed station shows, so these dates
        // can only come from the save.
        EXPECT_EQ(itens["DT_ENTINI"].AsDate(), QDate(2026, 3, 1));
        EXPECT_EQ(itens["DT_ENTITEM"].AsDate(), QDate(2026, 3, 9));
    }
    // An alteration logs "Edição".
    MovPedidosLogica& a = logica("A");
    EXPECT_TRUE(a.btnGravarPedidoClick());
    EXPECT_EQ(auditoria().size(), 2);
    EXPECT_TRUE(auditoria().last().startsWith(QStringLiteral("E Edição de Pedido |Numero: 12")));
}

// ---------------------------------------------------------------- cancel

TEST_P(EmpresaPedido, CancelaInclusaoApagaTudoEDevolveONumero)
{
    // The number is handed back only while the counter still stands at the cancelled order: with
    // 12 it returns to 11. At 13 another station has numbered an order since, and stepping back
    // would hand out a used number, so it stays.
    struct Caso {
        const char* nome;
        const char* sistema;
        int contadorAntes;   ///< the counter when cancelling
        int contadorDepois;
    };
    const Caso casos[] = {
        {"venda", "0", 12, 11},
        {"compra", "1", 12, 11},
        {"outra estacao ja numerou", "0", 13, 13},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pedido(c.sistema);
        liberaDMMovPed();
        const bool venda = std::string(c.sistema) == "0";
        // Sales and purchases are numbered by different counters, in different tables.
        const char* contador = venda ? "PEDIDCFG" : "COMPRCFG";
        const char* campo = venda ? "UltPedido" : "UltOrdComp";
        banco().executa(QStringLiteral("UPDATE %1 SET %2 = %3").arg(QLatin1String(contador), QLatin1String(campo)).arg(c.contadorAntes));
        tela_ = TelaMovPedidosSemJanela();
        MovPedidosLogica& l = logica("I", c.sistema);
        // Leaves an unsaved change in the header, so the cancel has to drop the edit as well as
        // delete the row.
        DMMovPed().TPdcps["OBSER1"].SetAsString(QStringLiteral("DESCARTADO"));
        EXPECT_TRUE(l.btnCancelarPedidoClick());
        for (const char* t : {"Pdcps", "Pdcpi", "PREVPROD", "Lotepcp", "pdcpscv2", "PdCpO"})
            EXPECT_EQ(conta(t), 0) << t;
        EXPECT_EQ(banco().escalar(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(campo), QLatin1String(contador))).toInt(),
                  c.contadorDepois);
        EXPECT_TRUE(tela_.chamadas.contains(QStringLiteral("lista:0")));
    }
}

TEST_P(EmpresaPedido, CancelamentoRecusadoOuSoDescarta)
{
    // after an item changed in alteration: nothing but the box
    MovPedidosLogica& l = logica("A");
    // The three steps share one logic object and build on each other: the refusals must leave the
    // order in edit for the next step to work.
    l.PedidoGravado = false;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem(QStringLiteral("Para sair grave a nota")), Botao::Ok);
        EXPECT_FALSE(l.btnCancelarPedidoClick());
    }
    EXPECT_EQ(DMMovPed().TPdcps.State(), dsEdit);
    // over the limit in alteration: 133 refused stops it
    l.PedidoGravado = true;
    l.LimiteCreditoExcedido = true;
    senhaAceita_ = false;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Impossivel cancelar com limite estourado")), Botao::Ok);
        EXPECT_FALSE(l.btnCancelarPedidoClick());
    }
    // an alteration's cancel only discards the header's changes
    senhaAceita_ = true;
    // LimiteCreditoExcedido is still true here; what lets this cancel through is the password now
    // being accepted.
    DMMovPed().TPdcps["OBSER1"].SetAsString(QStringLiteral("DESCARTADO"));
    EXPECT_TRUE(l.btnCancelarPedidoClick());
    EXPECT_EQ(conta("Pdcpi"), 2);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT OBSER1 FROM Pdcps")).toString().trimmed(), QString());
}

// Another station holding the order counter: the cancel asks, and giving
// up removes nothing.
TEST_P(EmpresaPedido, CancelaComContadorPresoNaoApagaNada)
{
    // A separate process holds row 1 of PEDIDCFG. The inclusion's cancel needs that counter to
    // return the number, so it must not delete anything it could not finish.
    teste::OutraEstacao outra({"trava", "EMPRESA", "PEDIDCFG", "1"});
    MovPedidosLogica& l = logica("I");
    DMMovPed().TPdcps.Cancel();
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QStringLiteral("Existe outro usuário alterando este registro")), Botao::Cancelar);
        EXPECT_FALSE(l.btnCancelarPedidoClick());
    }
    EXPECT_EQ(conta("Pdcps"), 1);
    EXPECT_EQ(conta("Pdcpi"), 2);
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT UltPedido FROM PEDIDCFG")).toInt(), 12);
    outra.libera();
}

// A station killed inside the save or the inclusion cancel leaves the order
// as it was; one not killed finishes the job.
TEST_P(EmpresaPedido, EstacaoMortaDeixaOPedidoInteiro)
{
    // Each point names a stage inside the operation at which the other process is killed, so
    // partial work exists at that moment and has to be undone.
    const struct {
        const char* acao;
        const char* ponto;
    } casos[] = {{"cancela-pedido", "travas"}, {"cancela-pedido", "itens"}, {"cancela-pedido", "cabecalho"},
                 {"grava-pedido", "auditoria"}, {"grava-pedido", "cabecalho"}, {"grava-pedido", "itens"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.acao) + " " + c.ponto);
        pedido();
        {
            teste::OutraEstacao outra({c.acao, "EMPRESA", "12", QStringLiteral("mata:") + QLatin1String(c.ponto)}, "");
            EXPECT_TRUE(outra.processo().waitForFinished(30000));
            // Without this check a misspelt point would let the process finish normally, and the
            // case would no longer test a death.
            EXPECT_EQ(outra.processo().exitStatus(), QProcess::CrashExit)
                << outra.processo().readAllStandardOutput().constData();
        }
        EXPECT_EQ(conta("Pdcps", "WHERE OBSER1 IS NULL OR OBSER1 = ''"), 1);
        EXPECT_EQ(conta("Pdcpi", "WHERE DT_ENTINI IS NOT NULL"), 2);
        for (const char* t : {"PREVPROD", "Lotepcp", "pdcpscv2", "PdCpO"})
            EXPECT_EQ(conta(t), 1) << t;
        EXPECT_EQ(banco().escalar(QStringLiteral("SELECT UltPedido FROM PEDIDCFG")).toInt(), 12);
        // Also covers the death at the "auditoria" stage: an audit line must not outlive the save
        // it describes.
        EXPECT_TRUE(auditoria().isEmpty());
        Table itens(QStringLiteral("Pdcpi"));
        itens.Open();
        EXPECT_EQ(itens["DT_ENTINI"].AsDate(), QDate(2026, 1, 1));
    }
    // The order matters: the save needs the order to exist, and the cancel then removes it. Of the
    // two only the save leaves an audit line, hence the single one, and the counter goes from 12
    // to 11.
    for (const char* acao : {"grava-pedido", "cancela-pedido"}) {
        teste::OutraEstacao outra({acao, "EMPRESA", "12", "nenhum"}, "");
        EXPECT_TRUE(outra.processo().waitForFinished(30000));
        EXPECT_EQ(outra.processo().exitCode(), 0) << outra.processo().readAllStandardOutput().constData();
    }
    for (const char* t : {"Pdcps", "Pdcpi", "PREVPROD", "Lotepcp", "pdcpscv2", "PdCpO"})
        EXPECT_EQ(conta(t), 0) << t;
    EXPECT_EQ(banco().escalar(QStringLiteral("SELECT UltPedido FROM PEDIDCFG")).toInt(), 11);
    EXPECT_EQ(auditoria().size(), 1);
}

// EmpresaPedido comes from a shared header; its tests in this source are instantiated here.
KRAV_NOS_DOIS_MOTORES(EmpresaPedido);

} // namespace
