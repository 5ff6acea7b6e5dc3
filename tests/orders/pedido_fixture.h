/*
 * Seeds one branch, one client and one order, then gives tests the order screen's logic with no
 * window behind it. SetUp() fills the tables; a test then calls logica(), which finds the header
 * and normally puts it in edit, and novoItem(), which leaves an appended item on the shared data
 * module for the test to save or cancel. The context, the modules and the logic are shared state,
 * so TearDown() releases them in a fixed order. Password requests are answered from senhaAceita_
 * and recorded in senhas_.
 */
#pragma once
// Branch 1 with an order of client 5, the screen's logic over the order
// module without a window.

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
#include "support/linhas_teste.h"

#include <QDate>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace krav::teste {

// Branch 1 with order 12 of client 5 (sales) just included: two items (the
// second one with a schedule row and a batch), its client index entry and
// an observation line; the branch's counter stands on 12.
class EmpresaPedido : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        reiniciaContexto();
        Contexto& c = contexto();
        c.FilialAtual = 1;
        c.FilialAtualTexto = QStringLiteral("1");
        c.FatModNf = 7;
        c.SistemaPedido = QStringLiteral("0");
        c.UsuarioAtual = QStringLiteral("ANA");
        registraTabelasFilial();
        registraTabelasMovPed();
        gravaLinha("Filial", {{"Filial", 1}, {"NOME", "MATRIZ"}, {"UsaOs", "N"}});
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 5}, {"NOME", "CLIENTE 5"}, {"Cod_Vend1", 3}});
        DMFilial().AbreTabelas();
        // Needs the Filial row written and the tables opened above. A failed ASSERT leaves SetUp()
        // at once, so no order is seeded without its branch.
        ASSERT_TRUE(DMFilial().PosicionaFilial(1));
        pedido();
    }
    void TearDown() override
    {
        // The logic was built on DMMovPed(), so it has to go before that module is released.
        logica_.reset();
        liberaDMMovPed();
        liberaDMFilial();
        LiberaCacheParametros();
        impressoesPedido() = ImpressoesPedido();
        TesteMotores::TearDown();
        reiniciaContexto();
    }

    void pedido(const char* sistema = "0")
    {
        // The DELETE has no filter: calling pedido() again with another `sistema` replaces the
        // order instead of adding a second one.
        for (const char* t : {"Pdcps", "Pdcpi", "PREVPROD", "Lotepcp", "pdcpscv2", "PdCpO", "PEDIDCFG", "COMPRCFG", "ObsPdcpi"}) {
            banco().garanteTabela(QString::fromLatin1(t));
            banco().executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        }
        const QVariantMap k{{"Filial", 1}, {"SISTEMA", sistema}, {"Num_PdCp", 12}, {"Cod_Clifor", 5}};
        QVariantMap h = k;
        h.insert({{"Cod_Vend1", 3}, {"SITUACAO", "0"}, {"DT_INIENT", QDate(2026, 3, 1)}, {"DT_FIMENT", QDate(2026, 3, 9)},
                  {"Est_Hist", 51}});
        gravaLinha("Pdcps", h);
        // Both items are written without a product, so a test that needs one sets Cod_Reduz
        // itself. Numbers 1 and 2 are taken, which is why novoItem() starts at 3.
        for (int item = 1; item <= 2; ++item)
            gravaLinha("Pdcpi", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_Pdcp", 12}, {"Cod_Clifor", 5},
                                        {"Num_Item", item}, {"Sequencia", item}, {"QUANTIDADE", 2.0},
                                        {"PRECO_UNIT", 10.0}, {"DT_ENTINI", QDate(2026, 1, 1)}});
        gravaLinha("PREVPROD", {{"Filial", 1}, {"Sistema", sistema}, {"Cod_CliFor", 5}, {"Num_PdCp", 12},
                                       {"Sequencia", 2}, {"Seq_Prev", 1}, {"Quantidade", 2.0}});
        gravaLinha("Lotepcp", {{"Filial", 1}, {"Cod_Clifor", 5}, {"Num_PdCp", 12}, {"Sequencia", 2}, {"Num_Lote", 70}});
        gravaLinha("pdcpscv2", {{"Filial", 1}, {"Sistema", sistema}, {"Cod_Clifor", 5}, {"Num_Pdcp", 12}});
        gravaLinha("PdCpO", {{"Filial", 1}, {"SISTEMA", sistema}, {"Num_PdCp", 12}, {"Cod_Clifor", 5},
                                    {"Seq_Obs", 1}, {"Observacao", "ENTREGAR PELA MANHA"}});
        gravaLinha("PEDIDCFG", {{"Filial", 1}, {"UltPedido", 12}});
        gravaLinha("COMPRCFG", {{"Filial", 1}, {"UltOrdComp", 12}});
    }

    /// The screen's logic standing on order 12, its header in edit.
    MovPedidosLogica& logica(const char* acao, const char* sistema = "0")
    {
        // Has to come before novoItem(), because abreItens() filters the items by the SISTEMA held
        // in the context.
        contexto().SistemaPedido = QString::fromLatin1(sistema);
        // The assignment destroys the logic of an earlier call, so a reference kept from that call
        // must not be used afterwards.
        logica_ = std::make_unique<MovPedidosLogica>(tela_, DMMovPed());
        logica_->AcaoPedido = QString::fromLatin1(acao);
        // Answers at the time of the request, so a test can change senhaAceita_ after calling
        // logica(). The codes add up over calls until the test clears senhas_.
        logica_->autorizaSenha = [this](int codigo) {
            senhas_ << codigo;
            return senhaAceita_;
        };
        Table& h = DMMovPed().TPdcps;
        h.Open();
        EXPECT_TRUE(h.Locate(QStringLiteral("Filial;SISTEMA;Num_PdCp;Cod_Clifor"), {1, sistema, 12, 5}));
        // With "C" the header stays out of edit, so a test that cancels it checks the state first.
        if (QLatin1String(acao) != QLatin1String("C"))
            h.Edit();
        return *logica_;
    }

    /// Product `codigo` of branch 1, active, lists 10.00 to 15.00 and
    /// `campos` over them.
    void produto(int codigo, const QVariantMap& campos = {})
    {
        QVariantMap r{{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", QStringLiteral("PRODUTO %1").arg(codigo)},
                      {"UNID_PAD", "UN"}, {"SITUACAO", "1"}, {"CLAS_FISC", "12345678"}, {"Nivel2", "001"},
                      {"CONVERSAO", 1.0}};
        // LISTA1 is 9.0 + 1 = 10 and LISTA6 is 9.0 + 6 = 15.
        for (int i = 1; i <= 6; ++i)
            r.insert(QStringLiteral("LISTA%1").arg(i), 9.0 + i);
        // Map keys are case-sensitive: a field replaces its default only when spelled as above,
        // otherwise both spellings end up in the row.
        for (auto it = campos.begin(); it != campos.end(); ++it)
            r[it.key()] = it.value();
        gravaLinha("Estproma", r);
    }

    /// A new item of order 12 being entered: the product grid on
    /// `codigo`, the item appended with its key, quantity and price.
    void novoItem(MovPedidosLogica& l, int codigo, double quantidade, double preco, int item = 3)
    {
        TDMMovPed& dm = DMMovPed();
        Table& p = dm.TEstProma;
        if (!p.Active())
            p.Open();
        EXPECT_TRUE(p.Locate(QStringLiteral("Filial;Cod_Reduz"), {1, codigo}));
        Table& i = dm.TPdcpi;
        // Reopens the items on this order's key before the Append, so the new row is added to the
        // filtered set.
        abreItens();
        i.Append();
        const QVariantMap k{{"Filial", 1}, {"SISTEMA", contexto().SistemaPedido}, {"Num_Pdcp", 12}, {"Cod_Clifor", 5},
                            {"Num_Item", item}, {"Sequencia", item}};
        for (auto it = k.begin(); it != k.end(); ++it)
            i[it.key()].SetValue(it.value());
        l.AcaoItem = QStringLiteral("I");
        // The product handler runs with the key and AcaoItem in place. Quantity and price are set
        // after it, so the caller's values stand whatever the handler filled in.
        l.DBEditCodRedChange();
        i["QUANTIDADE"].SetAsFloat(quantidade);
        i["PRECO_UNIT"].SetAsFloat(preco);
    }
    void abreItens()
    {
        Table& i = DMMovPed().TPdcpi;
        i.Close();
        i.SetFiltroIgual({"Filial", "SISTEMA", "Num_Pdcp", "Cod_Clifor"}, {1, contexto().SistemaPedido, 12, 5});
        i.Open();
    }

    // `filtro` is the whole clause, with the word WHERE; left empty, every row is counted.
    int conta(const char* tabela, const char* filtro = "")
    {
        return banco().escalar(QStringLiteral("SELECT COUNT(*) FROM %1 %2").arg(QLatin1String(tabela), QLatin1String(filtro))).toInt();
    }
    // Reads without a key, which is enough because pedido() leaves a single header.
    QString situacao() { return banco().escalar(QStringLiteral("SELECT SITUACAO FROM Pdcps")).toString(); }
    QStringList auditoria()
    {
        // The log table's name depends on the day, and it may not exist yet; that counts as an
        // empty log, not as an error.
        const QString t = TabelaLogSistema(QDate::currentDate());
        if (!banco().existeTabela(t))
            return {};
        QStringList r;
        QSqlQuery q = banco().executa(QStringLiteral("SELECT Acao, Log FROM %1 WHERE Janela = 'foMovPedidos'").arg(t));
        while (q.next())
            r << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return r;
    }

    // Declared before logica_, so it is destroyed after the logic that was given a reference to
    // it.
    TelaMovPedidosSemJanela tela_;
    std::unique_ptr<MovPedidosLogica> logica_;
    QList<int> senhas_;
    bool senhaAceita_ = true;
};

} // namespace krav::teste
