// The processing-service invoice's screens: the entry flow without its
// window, the entry window's way out, the list window and the remittance
// picker's window, driven by keys and the scripted dialogs.
#include "fatura_fixture.h"
#include "invoicing/TfoEscolheBeneficiamento.h"
#include "invoicing/TfoEscolheNotaSarvi.h"
#include "invoicing/TfoMovFaturaSarvi.h"
#include "invoicing/dm_notas.h"
#include "invoicing/gravacao_nota_simples.h"
#include "products/tabelas_estoque.h"
#include "services/duplica2.h"
#include "services/registro.h"
#include "support/dialogos_roteiro.h"
#include "ui/edit_dados.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;
using krav::teste::gravaLinha;

namespace {

class TelasNotaSimples : public teste::EmpresaFatura {
protected:
    ServicosGravacaoNota servicos;

    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasEstoque();
        defineTabelaDuplica2();
        servicos = servicosGravacaoNota();
        for (const char* t : {"Natuoper", "Estproma", "Aliqbase", "duplica2", "Obserfat", "HISTEST", "BENEF", "Estoqcfg"})
            banco().garanteTabela(QString::fromLatin1(t));
        banco().executa("UPDATE Clifor SET Cod_Banco = 7 WHERE Cod_Clifor = 5");
        banco().executa("UPDATE Filial SET Est_Hist = 51 WHERE Filial = 1");
        gravaLinha("HISTEST", {{"Est_Hist", 51}, {"Param_Hist", 51}});
        gravaLinha("Natuoper", {{"Cod_NatOpe", 6101}, {"COMPLNATOP", ""}, {"ICMS", "T"}, {"IPI", "O"}, {"GERA_DUPL", "S"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 10}, {"NOME1", "FIO"}, {"LISTA1", 10.0}, {"UNID_PAD", "KG"},
                                {"SIT_TRIBUT", "0"}});
        gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 20}, {"NOME1", "TINGIMENTO"}, {"LISTA1", 50.0}, {"UNID_PAD", "UN"}});
    }
    void TearDown() override
    {
        servicosGravacaoNota() = servicos;
        liberaDMNotas();
        EmpresaFatura::TearDown();
    }
    int conta(const QString& sql) { return banco().escalar(sql).toInt(); }
    static void tecla(QWidget* w, int k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

TEST_P(TelasNotaSimples, InclusaoGravaImprimeEComecaAProxima)
{
    MovFaturaSarviLogica l;
    l.Tag = 1;
    ASSERT_TRUE(l.FormShow());
    ASSERT_TRUE(l.chave.has_value());
    EXPECT_EQ(l.chave->numNota, 120);
    Table& n = l.cabecalho();
    ASSERT_TRUE(TravaRegistro(n));
    n["Cod_Clifor"].SetAsInteger(5);
    l.clienteSaiu();
    EXPECT_EQ(n["Nat_Oper"].AsInteger(), 6101);
    EXPECT_DOUBLE_EQ(n["PERC_ICMS"].AsFloat(), 18);

    // A product line and a labour line; an unknown code says so.
    ASSERT_TRUE(l.novoItem(false));
    l.linhas(false)["Cod_Reduz"].SetAsInteger(99);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Produto não cadastrado"), Botao::Ok);
        EXPECT_FALSE(l.codigoSaiu(false));
    }
    l.linhas(false)["Cod_Reduz"].SetAsInteger(10);
    ASSERT_TRUE(l.codigoSaiu(false));
    l.linhas(false)["QUANTIDADE"].SetAsFloat(3);
    ASSERT_TRUE(l.novoItem(true));
    EXPECT_EQ(l.linhas(true)["Num_Item"].AsInteger(), 1001);
    l.linhas(true)["Cod_Reduz"].SetAsInteger(20);
    ASSERT_TRUE(l.codigoSaiu(true));
    l.linhas(true)["QUANTIDADE"].SetAsFloat(2);
    ASSERT_TRUE(l.calculaTotais());
    EXPECT_EQ(l.totais->totalMaoDeObra, Moeda::deInteiro(100));
    EXPECT_EQ(l.totais->vlrNota, Moeda::deInteiro(30));
    l.observacoes = {"PRIMEIRA"};

    int linhasNaImpressao = -1;
    servicosGravacaoNota().ImprimeNotaFiscal = [&] {
        linhasNaImpressao = conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120 AND Tipo_Nota = 1");
    };
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma emissao da nota fiscal"), Botao::Ok);
        EXPECT_FALSE(l.btnOK()); // mode 1 stays open on the next document
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(linhasNaImpressao, 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120 AND Tipo_Nota = 2"), 1);
    EXPECT_EQ(banco().escalar("SELECT OBSERFAT FROM Obserfat WHERE Num_Nota = 120 AND Seq_Obs = 1001").toString(),
              QStringLiteral("PRIMEIRA"));
    ASSERT_TRUE(l.chave.has_value());
    EXPECT_EQ(l.chave->numNota, 121);

    // Altering document 120: a panel entered edits the line its grid
    // stands on, under its lock.
    {
        MovFaturaSarviLogica a;
        a.Tag = 2;
        AlteracaoNotaSimples alt;
        alt.chave = {1, 120, 1, 5, l.chave->dtEntrada};
        ASSERT_TRUE(a.FormShow(alt));
        ASSERT_TRUE(a.editaLinha(false));
        EXPECT_EQ(a.linhas(false).State(), dsEdit);
        EXPECT_EQ(a.linhas(false)["Num_Item"].AsInteger(), 1);
        a.linhas(false)["QUANTIDADE"].SetAsFloat(4);
        ASSERT_TRUE(a.postaPendentes());
        EXPECT_DOUBLE_EQ(banco().escalar("SELECT QUANTIDADE FROM Notai WHERE Num_Nota = 120 AND Tipo_Nota = 1 AND "
                                         "Num_Item = 1").toDouble(), 4);
        a.btnCancelar();
        EXPECT_EQ(notas(120), 2); // an alteration's cancel deletes nothing
    }

    // "Cancelar" of the run's last, empty document gives its number back.
    l.btnCancelar();
    EXPECT_EQ(contador("UltimaNota"), 120);
    EXPECT_EQ(notas(121), 0);
    EXPECT_EQ(notas(120), 2); // the goods and their labour companion
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

TEST_P(TelasNotaSimples, JanelaDeEntradaSoSaiPorCancelar)
{
    TfoMovFaturaSarvi w;
    w.setTag(1);
    w.show();
    ASSERT_TRUE(w.logica.chave.has_value());
    EXPECT_EQ(w.DBEdit1->text(), QStringLiteral("120"));
    w.close(); // the title bar offers no way out
    EXPECT_TRUE(w.isVisible());
    int fechadas = 0;
    QObject::connect(&w, &TfoMovFaturaSarvi::fechada, [&] { ++fechadas; });
    w.btnCancelar->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(fechadas, 1);
    EXPECT_EQ(w.tag(), 0);
    EXPECT_EQ(contador("UltimaNota"), 119);
    EXPECT_EQ(notas(120), 0);
}

TEST_P(TelasNotaSimples, ListaPesquisaEExclui)
{
    for (int n : {300, 301})
        gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", n}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", QDate(2026, 1, 5)},
                             {"SISTEMA", "F"}, {"Nat_Oper", 6101}});
    TfoEscolheNotaSarvi w;
    QList<int> senhas;
    w.manutencao.autorizaSenha = [&](int s) {
        senhas << s;
        return true;
    };
    w.show();
    w.edNota->setText("301");
    ASSERT_TRUE(w.lista.selecionada().has_value());
    EXPECT_EQ(w.lista.selecionada()->numNota, 301);
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma exclusao da nota?"), Botao::Sim);
    w.btnExcluir->click();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(senhas, (QList<int>{76, 76}));
    EXPECT_EQ(notas(301), 0);
    EXPECT_EQ(notas(300), 1);
    // Enter in the search field moves to the list.
    w.edNota->setFocus();
    tecla(w.edNota, Qt::Key_Return);
    EXPECT_TRUE(w.lista.QNotas.Active());
}

TEST_P(TelasNotaSimples, EscolhaDeRemessaPorTeclado)
{
    for (auto [nota, saldo] : {std::pair{100, 4.0}, std::pair{101, 8.0}}) {
        gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", nota}, {"Tipo_Nota", 3}, {"Cod_Clifor", 5},
                             {"DT_ENTRADA", QDate(2026, 1, 2)}, {"Num_Item", 1}, {"Cod_Reduz", 10}, {"QUANTIDADE", saldo}});
        gravaLinha("BENEF", {{"Filial", 1}, {"OCodClifor", 5}, {"ONum_Nota", nota}, {"OTipo_Nota", 3},
                             {"OData_Ent", QDate(2026, 1, 2)}, {"ONum_Item", 1}, {"Saldo", saldo}, {"Cod_Reduz", 10}});
    }
    TfoEscolheBeneficiamento w(banco(), {1, 5, 200, 1, QDate(2026, 2, 1), 1}, Moeda::deInteiro(10), 10);
    EXPECT_EQ(w.size(), QSize(521, 281));
    w.show();
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    tecla(w.DBGrid1, Qt::Key_Return); // settles 4 against the first
    EXPECT_EQ(w.logica.QuantidadeABaixar, Moeda::deInteiro(6));
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    tecla(w.DBGrid1, Qt::Key_Return); // 6 of the second: done, the picker closes
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_DOUBLE_EQ(banco().escalar("SELECT Saldo FROM BENEF WHERE ONum_Nota = 101 AND DNum_Nota IS NULL").toDouble(), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM BENEF WHERE DNum_Nota = 200"), 2);
}

KRAV_NOS_DOIS_MOTORES(TelasNotaSimples);

} // namespace
