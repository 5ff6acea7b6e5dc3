// The remittance references of a document's lines: numbering within the
// line, the series a new one takes, a cancelled include leaving nothing,
// the window's keyboard use, and the save showing it after its commit.
#include "fatura_fixture.h"
#include "data/banco.h"
#include "invoicing/gravacao/TFoCadNFRemessa.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"
#include "ui/painel_lista_detalhe.h"
#include "support/dialogos_roteiro.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

const QDate kDiaRemessa(2026, 3, 10);
const QString kExcluir = QStringLiteral("Confirma eliminação deste Nota ?");

class CadNFRemessa : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        for (int item : {1, 2})
            gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 700}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDiaRemessa},
                                 {"Num_Item", item}, {"DESCR_PROD", QString("LINHA %1").arg(item)}});
        registraTabelasRemessa();
        banco().garanteTabela("NFREMESSA");
    }
    const QVariantList documento{1, 700, 1, 5, kDiaRemessa};

    QStringList referencias(int item)
    {
        QStringList r;
        QSqlQuery q = banco().executa("SELECT Item, Nf_Remessa, Serie FROM NFREMESSA WHERE Num_Nota = 700 AND Num_Item = ? "
                                      "ORDER BY Item",
                                      {item});
        while (q.next())
            r << QString("%1:%2:%3")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).isNull() ? QString() : q.value(1).toString(), q.value(2).toString());
        return r;
    }
    static void tecla(QWidget* w, int k, const QString& texto = {})
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, texto);
        QApplication::sendEvent(w, &e);
    }
};

TEST_P(CadNFRemessa, ReferenciasNumeradasNaLinhaESerieUm)
{
    CadNFRemessaLogica l(documento);
    ListaDetalheLogica& r = l.referencias();
    // Three references on the first line, the first posted before its
    // number is typed.
    for (int numero : {111, 222, 333}) {
        ASSERT_TRUE(r.incluir());
        EXPECT_EQ(referencias(1).size(), numero / 111);
        r.tabela()["Nf_Remessa"].SetAsInteger(numero);
        ASSERT_TRUE(r.gravar());
    }
    EXPECT_EQ(referencias(1), QStringList({"1:111:1", "2:222:1", "3:333:1"}));
    // After the second is deleted the next is 4.
    ASSERT_TRUE(r.tabela().FindKey(documento + QVariantList{1, 2}));
    {
        DialogosRoteiro d;
        d.mensagem(Casa::texto(kExcluir), Botao::Sim);
        EXPECT_TRUE(r.excluir());
        EXPECT_EQ(d.pendentes(), 0);
    }
    ASSERT_TRUE(r.incluir());
    ASSERT_TRUE(r.gravar());
    EXPECT_EQ(referencias(1), QStringList({"1:111:1", "3:333:1", "4::1"}));

    // A fresh reference cancelled goes away (it used to stay without a
    // number).
    ASSERT_TRUE(r.incluir());
    r.cancelar();
    EXPECT_EQ(referencias(1).size(), 3);

    // The second line has none of its own; its first is 1.
    ASSERT_TRUE(l.linhas().Locate("Num_Item", QVariantList{2}));
    EXPECT_TRUE(r.vazia());
    ASSERT_TRUE(r.incluir());
    ASSERT_TRUE(r.gravar());
    EXPECT_EQ(referencias(2), QStringList({"1::1"}));
}

TEST_P(CadNFRemessa, JanelaPeloTeclado)
{
    TFoCadNFRemessa tela(documento);
    tela.show();
    // Down on the lines chooses the second line.
    tecla(tela.DBGrid1, Qt::Key_Down);
    EXPECT_EQ(tela.logica().referencias().mestre().last().toInt(), 2);
    tela.Painel->BotaoIncluir->click();
    EXPECT_FALSE(tela.DBGrid1->isEnabled());
    EXPECT_FALSE(tela.BotaoFechar->isEnabled());
    EXPECT_TRUE(tela.Painel->BotaoGravar->isEnabled());
    EditDados* numero = tela.Painel->edit("Nf_Remessa");
    EXPECT_EQ(numero->maxLength(), 6);
    for (QChar c : QString("1234567"))
        tecla(numero, Qt::Key_0 + c.digitValue(), c);
    EXPECT_EQ(numero->text(), "123456");
    tela.Painel->BotaoGravar->click();
    EXPECT_TRUE(tela.DBGrid1->isEnabled());
    EXPECT_EQ(referencias(2), QStringList({"1:123456:1"}));
    // Escape in edit cancels the fresh reference; a second one closes.
    tela.Painel->BotaoIncluir->click();
    tecla(&tela, Qt::Key_Escape);
    EXPECT_TRUE(tela.isVisible());
    EXPECT_FALSE(tela.logica().referencias().editando());
    EXPECT_EQ(referencias(2).size(), 1);
    tecla(&tela, Qt::Key_Escape);
    EXPECT_FALSE(tela.isVisible());
}

KRAV_NOS_DOIS_MOTORES(CadNFRemessa);

} // namespace
