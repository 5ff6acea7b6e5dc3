/*
 * Sends orders through DespachoImpressaoPedido with the prints, the purchase dialog and the
 * opening of forms replaced by recorders, then compares what ran and in which order. The print
 * table, the print engine and the dialogs service are reached through global accessors, so state
 * left by one case could reach the next: the table and the settings are set again on each pass,
 * and the dialogs service is put back at teardown. A second test has the dispatcher find the order
 * from the open list.
 */
#include "orders/despacho_impressao_pedido.h"
#include "orders/dialogos_anotados.h"
#include "orders/pedido_fixture.h"
#include "print/motor_impressao.h"

#include <memory>

using namespace krav;
using krav::teste::gravaLinha;

namespace {

class DespachoTeste : public teste::EmpresaPedido {
protected:
    void TearDown() override
    {
        // The recorder a test installs writes to a QStringList local to that test, which is gone
        // by now, so the earlier service must be back before the base teardown can raise a
        // message. Null means no test replaced it.
        if (anterior_)
            instalaDialogos(std::move(anterior_));
        EmpresaPedido::TearDown();
    }
    std::unique_ptr<Dialogos> anterior_;
};

// The print each installation gets, the documents that follow it and the
// situation afterwards, on recording prints.
TEST_P(DespachoTeste, ImpressaoPorInstalacao)
{
    struct Caso {
        const char* nome;
        int instalacao;
        const char* sistema;
        const char* tipo;
        const char* acao;
        bool liberado;
        bool graficoSim;
        // What the purchase dialog reports back, true for printed. With action I, true moves the
        // situation from 0 to 1 and false leaves it at 0.
        bool dialogoImprime;
        QStringList chamadas;
        const char* situacao;
    };
    const std::vector<Caso> casos = {
        {"7 grafico", 7, "0", "CIF", "A", true, true, true, {"ImprimePedidoModelo7Grafico"}, "0"},
        {"7 texto", 7, "0", "CIF", "A", true, false, true, {"ImprimePedidoModelo5"}, "0"},
        {"176 vale", 176, "0", "VAL", "A", true, true, true, {"ImprimePedidoModelo176Vale"}, "0"},
        {"176 outro", 176, "0", "CIF", "A", true, true, true, {"ImprimePedidoModelo5"}, "0"},
        {"86 impresso", 86, "0", "CIF", "A", true, true, true, {"ImprimePedidoModelo86"}, "1"},
        {"102 com interno e rotulo", 102, "0", "CIF", "A", true, true, true,
         {"ImprimePedidoModelo102", "ImprimePedidoInternoModelo102", "form:TfoEmiteRotuloNebralToscuda:0:1"}, "0"},
        {"74 exportacao", 74, "0", "CIF", "A", true, true, true,
         {"ImprimePedidoModelo74", "ImprimePedidoInternoModelo74", "form:TfoEmiteProforma:1:0"}, "0"},
        {"fora da tabela so documentos", 97, "0", "CIF", "A", true, true, true,
         {"dialogo:TfoEmitePedComprVJWP:Emite Pedido:33:Modelo 4"}, "0"},
        {"compra generica impressa", 7, "1", "CIF", "I", true, true, true, {"dialogo:TfoEmitePedCompr:Emite Ord.Compra:33:"}, "1"},
        {"compra cancelada nao marca", 7, "1", "CIF", "I", true, true, false,
         {"dialogo:TfoEmitePedCompr:Emite Ord.Compra:33:"}, "0"},
        {"compra 8 em 66 linhas", 8, "1", "CIF", "A", true, true, true, {"dialogo:TfoEmitePedCompr:Emite Ord.Compra:66:"}, "0"},
        {"compra 144 liberada", 144, "1", "CIF", "I", true, true, true,
         {"dialogo:TfoEmitePedComprVJWP:Emite Ord.Compra:33:Modelo 4"}, "1"},
        {"compra 144 nao liberada", 144, "1", "CIF", "I", false, true, true, {}, "0"},
        {"compra 213 formulario", 213, "1", "CIF", "I", true, true, true, {"TFoQREmitePedidoTovime.OrTovime"}, "1"},
    };
    banco().executa(QStringLiteral("UPDATE Pdcps SET Nat_Oper = 7101"));
    gravaLinha("Natuoper", {{"Cod_NatOpe", 7101}, {"DESC_NATOP", "EXPORTACAO"}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pedido(c.sistema);
        banco().executa(QStringLiteral("UPDATE Pdcps SET Tipo = ?, Nat_Oper = 7101"), {QString::fromLatin1(c.tipo)});
        contexto().FatModNf = c.instalacao;
        QStringList chamadas, textos;
        ImpressoesPedido& t = impressoesPedido();
        // Drops the closures of the previous pass, which refer to its dead chamadas list, and
        // resets PedidoFoiImpresso, which the case of 86 leaves true.
        t = ImpressoesPedido();
        for (const QString& nome : NomesImpressoesPedido())
            t.entradas[nome] = [&chamadas, nome, &t, c] {
                chamadas << nome;
                // Only this print reports success, hence situation 1 for 86 where the other sales
                // rows stay at 0.
                if (c.instalacao == 86)
                    t.PedidoFoiImpresso = true;
            };
        auto anotados = std::make_unique<teste::DialogosAnotados>(textos);
        if (!c.graficoSim)
            anotados->respostas.insert(QStringLiteral("Imprimir modelo grafico"), Botao::Nao);
        auto velho = instalaDialogos(std::move(anotados));
        // Only the first pass finds the service that was there before the test; later passes get
        // back the previous recorder, which must not be kept.
        if (!anterior_)
            anterior_ = std::move(velho);
        MovPedidosLogica& l = logica("C", c.sistema);
        l.AcaoPedido = QString::fromLatin1(c.acao);
        l.PedidoLiberado = c.liberado;
        DespachoImpressaoPedido d(l, DMMovPed());
        d.dialogoCompra = [&](const DialogoOrdemCompra& o) {
            chamadas << QStringLiteral("dialogo:%1:%2:%3:%4").arg(o.classe, o.titulo).arg(o.linhas).arg(o.modelo);
            return c.dialogoImprime;
        };
        d.abreFormulario = [&](const QString& classe, bool modal, int tag) {
            chamadas << QStringLiteral("form:%1:%2:%3").arg(classe).arg(modal).arg(tag);
        };
        // Starts from 33 so that the 66 checked below can only come from the dispatch.
        motorImpressao().QtdLinhasPagina = 33;
        d.ImprimePedido(false);
        EXPECT_EQ(chamadas, c.chamadas);
        EXPECT_EQ(situacao(), QLatin1String(c.situacao));
        // The emptiness test comes before the index because the row of 144 not released expects no
        // calls and has no first element. The form of 213 and the sales dialog of 97 are left out.
        if (std::string(c.sistema) == "1" && !c.chamadas.isEmpty() && c.chamadas[0].startsWith(QLatin1String("dialogo"))) {
            EXPECT_EQ(motorImpressao().QtdLinhasPagina, 66);
        }
    }
}

// "Visualizar" repositions on the list's order; a missing one prints nothing.
TEST_P(DespachoTeste, ReposicionaPelaLista)
{
    QStringList chamadas, textos;
    impressoesPedido().entradas[QStringLiteral("ImprimePedidoModelo5")] = [&] { chamadas << QStringLiteral("5"); };
    anterior_ = instalaDialogos(std::make_unique<teste::DialogosAnotados>(textos));
    contexto().FatModNf = 5;
    MovPedidosLogica& l = logica("C");
    DespachoImpressaoPedido d(l, DMMovPed());
    Query& lista = DMMovPed().QPdcps;
    lista.SetSQL(QStringLiteral("SELECT Filial, SISTEMA AS Sistema, Num_PdCp AS Num_Pdcp, Cod_Clifor FROM Pdcps"));
    lista.Open();
    // With the header table closed, the order has to be found through the keys of the list row.
    DMMovPed().TPdcps.Close();
    d.ImprimePedido(true);
    EXPECT_EQ(chamadas, QStringList{QStringLiteral("5")});
    banco().executa(QStringLiteral("DELETE FROM Pdcps"));
    d.ImprimePedido(true);
    EXPECT_EQ(chamadas.size(), 1);
    EXPECT_TRUE(textos.contains(QStringLiteral("Pedido não existe")));
}

KRAV_NOS_DOIS_MOTORES(DespachoTeste);

} // namespace
