// The processing-service invoice's screens: the entry flow without its
// window, the entry window's way out, the list window and the remittance
// picker's window, driven by keys and the scripted dialogs.
#include "fatura_fixture.h"
#include "invoicing/beneficiamento/TfoEscolheBeneficiamento.h"
#include "invoicing/beneficiamento/TfoEscolheNotaSarvi.h"
#include "invoicing/beneficiamento/TfoMovFaturaSarvi.h"
#include "invoicing/beneficiamento/dm_notas.h"
#include "invoicing/beneficiamento/gravacao_nota_simples.h"
#include "products/tabelas_estoque.h"
#include "services/copia.h"
#include "services/duplica2.h"
#include "services/registro.h"
#include "support/dialogos_roteiro.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/cadastro_base.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <tuple>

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
    /// The entry window on a new document, its window active.
    static void abreEntrada(TfoMovFaturaSarvi& w)
    {
        w.setTag(1);
        w.show();
        QApplication::setActiveWindow(&w);
    }
    /// Takes an installed single-choice look-up away at the end of a test.
    struct RestauraEscolha {
        ~RestauraEscolha() { defineEscolhaUnica(nullptr); }
    };
    /// Focus on `w`, the text typed there key by key over what it held.
    static void digita(QWidget* w, const QString& texto)
    {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
        for (QChar c : texto) {
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &e);
        }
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
    // A save that fails keeps the document on the screen.
    banco().garanteTabela("Obserfat");
    banco().executa("ALTER TABLE Obserfat RENAME TO ObserfatFora");
    {
        DialogosRoteiro r;
        r.mensagem(Casa::qualquer().tipo(TipoMensagem::Erro), Botao::Ok);
        EXPECT_FALSE(l.btnOK());
        EXPECT_EQ(r.pendentes(), 0);
    }
    banco().executa("ALTER TABLE ObserfatFora RENAME TO Obserfat");
    ASSERT_TRUE(l.chave.has_value());
    EXPECT_EQ(l.chave->numNota, 120);
    EXPECT_EQ(linhasNaImpressao, -1);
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

TEST_P(TelasNotaSimples, TotaisMantemOCabecalhoNoDocumentoMesmoComONumeroRepetido)
{
    // Documents of other types and clients already carry the number the
    // branch counter gives next.
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 0}, {"Cod_Clifor", 950002},
                         {"DT_ENTRADA", QDate(2026, 1, 7)}, {"Nat_Oper", 1102}});
    gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 120}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                         {"DT_ENTRADA", QDate(2026, 1, 6)}, {"Nat_Oper", 6101}});
    MovFaturaSarviLogica l;
    l.Tag = 1;
    ASSERT_TRUE(l.FormShow());
    ASSERT_EQ(l.chave->numNota, 120);
    Table& n = l.cabecalho();
    ASSERT_TRUE(TravaRegistro(n));
    n["Cod_Clifor"].SetAsInteger(5);
    l.clienteSaiu();
    auto noDocumento = [&] {
        EXPECT_EQ(n["Num_Nota"].AsInteger(), 120);
        EXPECT_EQ(n["Tipo_Nota"].AsInteger(), 1);
        EXPECT_EQ(n["Cod_Clifor"].AsInteger(), 5);
        EXPECT_EQ(n["DT_ENTRADA"].AsDate(), l.chave->dtEntrada);
    };
    EXPECT_TRUE(l.calculaTotais());
    noDocumento();
    // A nature missing stops the pass: the header stays put too.
    ASSERT_TRUE(TravaRegistro(n));
    n["Nat_Oper"].SetAsInteger(9999);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem("Natureza de operacao nao cadastrada"), Botao::Ok);
        r.mensagem(Casa::texto("Tributacao da nota esta errada"), Botao::Ok);
        EXPECT_FALSE(l.calculaTotais());
        EXPECT_EQ(r.pendentes(), 0);
    }
    noDocumento();
    l.btnCancelar();
    EXPECT_EQ(notas(120), 2);
}

TEST_P(TelasNotaSimples, JanelaDeEntradaSoSaiPorCancelar)
{
    TfoMovFaturaSarvi w;
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Linha 1\nLinha 2\nLinha 3\nLinha 4"));
    w.setTag(1);
    w.show();
    ASSERT_TRUE(w.logica.chave.has_value());
    EXPECT_EQ(w.DBEdit1->text(), QStringLiteral("120"));
    EXPECT_EQ(w.Memo1->toPlainText(), QString()); // a new document starts empty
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

TEST_P(TelasNotaSimples, EntradaPorTecladoListasTransporteEPainelDeAlteracao)
{
    for (const char* t : {"Vendedor", "Transpor", "Banco"})
        banco().garanteTabela(QString::fromLatin1(t));
    banco().executa("UPDATE Natuoper SET DESC_NATOP = 'VENDA' WHERE Cod_NatOpe = 6101");
    gravaLinha("Natuoper", {{"Cod_NatOpe", 6101}, {"COMPLNATOP", "D"}, {"DESC_NATOP", "RETORNO"}, {"ICMS", "T"}, {"IPI", "O"},
                            {"GERA_DUPL", "S"}});
    gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 3}, {"NOME_VENDE", "JOAO"}});
    gravaLinha("Vendedor", {{"Filial", 1}, {"Cod_Vende", 4}, {"NOME_VENDE", "MARIA"}});
    gravaLinha("Transpor", {{"Tr_Codigo", 8}, {"TR_NOME", "RAPIDO"}});
    gravaLinha("Banco", {{"Filial", 1}, {"Cod_Banco", 7}, {"ABREV", "BCO SETE"}});
    cliente(6, {{"NOME", "SEM BANCO"}, {"Cod_Banco", 0}});
    // The stand-in list answers by table and keeps what it was asked.
    QStringList pedidos;
    QMap<QString, QString> respostas{{"Clifor", "5"}, {"Vendedor", "4"}, {"Transpor", "8"}, {"Estproma", "10"}};
    defineEscolhaUnica([&](const PedidoEscolhaUnica& p) -> std::optional<QString> {
        pedidos << p.tabela + QLatin1Char(':') + p.preSelecionado;
        if (!respostas.contains(p.tabela))
            return std::nullopt;
        return respostas[p.tabela];
    });
    RestauraEscolha restaura;

    TfoMovFaturaSarvi w;
    abreEntrada(w);
    ASSERT_TRUE(w.logica.chave.has_value());

    // A client without a bank leads to the bank; the client's list fills
    // the defaults and every description reads its own key.
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Cliente sem banco definido"), Botao::Ok);
        digita(w.DBEdit2, "6");
        tecla(w.DBEdit2, Qt::Key_Return);
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(QApplication::focusWidget(), w.DBLookupComboBox2);
    EXPECT_EQ(w.DBLookupComboBox1->text(), QStringLiteral("SEM BANCO"));
    w.DBEdit2->setFocus();
    tecla(w.DBEdit2, Qt::Key_F2);
    EXPECT_EQ(w.DBLookupComboBox1->text(), QStringLiteral("CLIENTE 5"));
    EXPECT_EQ(w.DBLookupComboBox4->text(), QStringLiteral("JOAO"));
    EXPECT_EQ(w.edNomeBanco->text(), QStringLiteral("BCO SETE"));
    EXPECT_EQ(w.DBEdit46->text(), QStringLiteral("VENDA"));
    w.DBEdit6->setFocus();
    tecla(w.DBEdit6, Qt::Key_F2);
    EXPECT_EQ(w.DBLookupComboBox4->text(), QStringLiteral("MARIA"));
    // The history's list: given up, nothing changes.
    w.DBEdit5->setFocus();
    tecla(w.DBEdit5, Qt::Key_F2);
    EXPECT_EQ(w.logica.cabecalho()["Est_Hist"].AsInteger(), 51);
    EXPECT_EQ(pedidos, (QStringList{"Clifor:6", "Vendedor:3", "HISTEST:51"}));

    // The nature chooser stands on the header's nature; Down and Enter
    // take the next row, nature and complement.
    w.DBEdit3->setFocus();
    tecla(w.DBEdit3, Qt::Key_F2);
    ASSERT_TRUE(w.DBGrid4->isVisible());
    EXPECT_EQ(DMNotas().TCFop["COMPLNATOP"].AsString().trimmed(), QString());
    tecla(w.DBGrid4, Qt::Key_Down);
    tecla(w.DBGrid4, Qt::Key_Return);
    EXPECT_FALSE(w.DBGrid4->isVisible());
    EXPECT_EQ(w.logica.cabecalho()["COMPLNATOP"].AsString(), QStringLiteral("D"));
    EXPECT_EQ(w.DBEdit46->text(), QStringLiteral("RETORNO"));

    // Carrier from its list, weight typed.
    w.DBLookupComboBox5->setFocus();
    tecla(w.DBLookupComboBox5, Qt::Key_F2);
    EXPECT_EQ(w.edNomeTransportadora->text(), QStringLiteral("RAPIDO"));
    digita(w.DBEdit24, "12");
    tecla(w.DBEdit24, Qt::Key_Return);

    // A product line from the product list; F6 to the grid, Enter opens the
    // change panel over that line; Enter on its last field posts it.
    w.DBEdit11->setFocus();
    tecla(w.DBEdit11, Qt::Key_F2);
    EXPECT_EQ(w.DBEdit12->text(), QStringLiteral("FIO"));
    digita(w.DBEdit13, "3");
    tecla(w.DBEdit13, Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), w.DBGrid1);
    ASSERT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120 AND Num_Item = 1 AND QUANTIDADE = 3"), 1);
    tecla(w.DBGrid1, Qt::Key_Return);
    ASSERT_TRUE(w.pnlAltPro->isVisible());
    EXPECT_EQ(w.pnlAltPro->pos(), QPoint(5, 126)); // laid over the screen
    EXPECT_EQ(QApplication::focusWidget(), w.altPro[1]);
    digita(w.altPro[4], "7");
    w.altPro[8]->setFocus();
    tecla(w.altPro[8], Qt::Key_Return);
    EXPECT_FALSE(w.pnlAltPro->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.DBGrid1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notai WHERE Num_Nota = 120 AND Num_Item = 1 AND QUANTIDADE = 7"), 1);
    // An unknown product keeps the change panel open on the code.
    tecla(w.DBGrid1, Qt::Key_Return);
    digita(w.altPro[0], "99");
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Produto não cadastrado"), Botao::Ok);
        r.mensagem(Casa::texto("Produto não cadastrado"), Botao::Ok);
        w.altPro[8]->setFocus();
        tecla(w.altPro[8], Qt::Key_Return);
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_TRUE(w.pnlAltPro->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.altPro[0]);
    digita(w.altPro[0], "10");
    w.altPro[8]->setFocus();
    tecla(w.altPro[8], Qt::Key_Return);
    EXPECT_FALSE(w.pnlAltPro->isVisible());

    ASSERT_TRUE(w.logica.postaPendentes());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Notas WHERE Num_Nota = 120 AND Tipo_Nota = 1 AND Cod_Clifor = 5 AND "
                    "Cod_Vend1 = 4 AND Tr_Codigo = 8 AND PESO_BRUT = 12 AND COMPLNATOP = 'D'"),
              1);
    w.btnCancelar->click();
    EXPECT_EQ(notas(120), 0);
    EXPECT_EQ(banco().liberacoesPendentes(), 0);
}

TEST_P(TelasNotaSimples, ListasMostramSoAFilialDoDocumento)
{
    banco().garanteTabela(QStringLiteral("Vendedor"));
    for (auto [filial, codigo, nome] : {std::tuple{1, 3, "JOAO"}, {1, 4, "MARIA"}, {2, 3, "OUTRA FILIAL"}, {2, 9, "SO NA DOIS"}})
        gravaLinha("Vendedor", {{"Filial", filial}, {"Cod_Vende", codigo}, {"NOME_VENDE", nome}});
    gravaLinha("HISTEST", {{"Est_Hist", 52}, {"DESCR_HIST", "OUTRO"}, {"Param_Hist", 52}});
    instalaEscolhaUnicaJanela();
    RestauraEscolha restaura;

    TfoMovFaturaSarvi w;
    abreEntrada(w);
    ASSERT_TRUE(w.logica.chave.has_value());
    // The real list: what it offers and what it came with; its second row
    // is taken by Enter.
    auto escolhe = [&](EditDados* edit, const char* digitado) {
        QStringList lista, marcados;
        DialogosRoteiro r;
        r.dialogo("TFoSelecaoMultipla", [&](QDialog& d) {
            auto& s = static_cast<TFoSelecaoMultipla&>(d);
            SelecaoMultiplaLogica& l = s.logica();
            for (l.QLista.First(); !l.QLista.Eof(); l.QLista.Next())
                lista << l.QLista.FieldByName("Codigo").AsString() + QLatin1Char(' ') +
                             l.QLista.FieldByName("Descricao").AsString().trimmed();
            for (const ItemSelecionado& i : l.JSel)
                marcados << i.Codigo + QLatin1Char(' ') + i.Descricao.trimmed();
            l.QLista.First();
            l.QLista.Next();
            s.DbgLista->setFocus();
            tecla(s.DbgLista, Qt::Key_Return);
            return s.result();
        });
        digita(edit, digitado);
        tecla(edit, Qt::Key_F2);
        EXPECT_EQ(r.pendentes(), 0);
        lista.sort();
        return std::pair{lista, marcados};
    };
    // Sellers are kept per branch: the list, its search and the code it
    // comes with are the document's branch's.
    auto [vendedores, vendedorMarcado] = escolhe(w.DBEdit6, "3");
    EXPECT_EQ(vendedores, (QStringList{"3 JOAO", "4 MARIA"}));
    EXPECT_EQ(vendedorMarcado, QStringList{"3 JOAO"});
    EXPECT_EQ(w.logica.cabecalho()["Cod_Vend1"].AsInteger(), 4);
    EXPECT_EQ(w.DBLookupComboBox4->text(), QStringLiteral("MARIA"));
    // A code of another branch only comes with nothing chosen.
    EXPECT_EQ(escolhe(w.DBEdit6, "9").second, QStringList());
    // The stock histories are shared by every branch.
    auto [historicos, historicoMarcado] = escolhe(w.DBEdit5, "51");
    EXPECT_EQ(historicos.size(), 2);
    EXPECT_EQ(historicoMarcado.size(), 1);
    EXPECT_EQ(w.logica.cabecalho()["Est_Hist"].AsInteger(), 52);
    w.btnCancelar->click();
}

TEST_P(TelasNotaSimples, LetrasNosNumerosSaoDitasEOFocoFica)
{
    TfoMovFaturaSarvi w;
    abreEntrada(w);
    ASSERT_TRUE(w.logica.chave.has_value());
    Table& n = w.logica.cabecalho();
    const QString inteiro = QStringLiteral("'abc' is not a valid integer value");
    struct Caso {
        EditDados* edit;
        int tecla;
        QString mensagem;
        const char* valido;
    };
    const QString real = QStringLiteral("'abc' is not a valid floating point value");
    // Header, footer, both entry panels (entering one starts its line), by
    // Tab and by Enter as Tab.
    const Caso casos[] = {
        {w.DBEdit2, Qt::Key_Tab, inteiro, "5"},
        {w.DBEdit2, Qt::Key_Return, inteiro, "5"},
        {w.DBEdit5, Qt::Key_Return, inteiro, "51"},
        {w.DBLookupComboBox2, Qt::Key_Tab, inteiro, "7"},
        {w.DBEdit9, Qt::Key_Return, inteiro, "20"},
        {w.DBEdit11, Qt::Key_Tab, inteiro, "10"},
        {w.DBEdit48, Qt::Key_Return, real, "1"},
        {w.DBEdit22, Qt::Key_Tab, real, "1"},
    };
    for (const Caso& c : casos) {
        const std::string nome = c.edit->objectName().toStdString();
        Table& t = *static_cast<Table*>(c.edit->dataSource());
        digita(c.edit, c.valido);
        ASSERT_TRUE(c.edit->confirmaTexto()) << nome;
        const QVariant antes = t[c.edit->dataField()].Value();
        {
            DialogosRoteiro r;
            r.mensagem(Casa::texto(c.mensagem).tipo(TipoMensagem::Erro), Botao::Ok);
            digita(c.edit, "abc");
            tecla(c.edit, c.tecla);
            EXPECT_EQ(r.pendentes(), 0) << nome;
        } // a second message fails here
        EXPECT_EQ(QApplication::focusWidget(), c.edit) << nome;
        EXPECT_EQ(c.edit->text(), QStringLiteral("abc")) << nome;
        EXPECT_EQ(t[c.edit->dataField()].Value(), antes) << nome;
        // The same key again says it again; leaving by a click (the focus
        // set elsewhere) says it once and brings the focus back.
        {
            DialogosRoteiro r;
            r.mensagem(Casa::texto(c.mensagem), Botao::Ok);
            r.mensagem(Casa::texto(c.mensagem), Botao::Ok);
            tecla(c.edit, c.tecla);
            w.DBEdit7->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
            EXPECT_EQ(r.pendentes(), 0) << nome;
        }
        EXPECT_EQ(QApplication::focusWidget(), c.edit) << nome;
        EXPECT_EQ(t[c.edit->dataField()].Value(), antes) << nome;
        // Mended, it is written and the focus moves on.
        digita(c.edit, c.valido);
        tecla(c.edit, c.tecla);
        EXPECT_NE(QApplication::focusWidget(), c.edit) << nome;
    }
    EXPECT_EQ(n["Cod_Clifor"].AsInteger(), 5);
    w.btnCancelar->click();
    EXPECT_EQ(notas(120), 0);
}

TEST_P(TelasNotaSimples, FocoEmOutraJanelaNaoSaiDoCampo)
{
    cliente(6, {{"NOME", "SEM BANCO"}, {"Cod_Banco", 0}});
    TfoMovFaturaSarvi w;
    abreEntrada(w);
    digita(w.DBEdit2, "6");
    ASSERT_TRUE(w.DBEdit2->confirmaTexto());
    // A message box or a look-up takes the focus and gives it back: the
    // client's defaults (and their message) wait for the field to be left.
    QLineEdit outra;
    outra.show();
    QApplication::setActiveWindow(&outra);
    outra.setFocus();
    QApplication::setActiveWindow(&w);
    w.DBEdit2->setFocus();
    EXPECT_EQ(w.logica.cabecalho()["Nat_Oper"].AsInteger(), 0);
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Cliente sem banco definido"), Botao::Ok);
    tecla(w.DBEdit2, Qt::Key_Tab);
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_EQ(w.logica.cabecalho()["Nat_Oper"].AsInteger(), 6101);
    EXPECT_EQ(QApplication::focusWidget(), w.DBLookupComboBox2);
    w.btnCancelar->click();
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
