// The multi-selection lookup: pre-selection from the target box, the result
// lists, the search, and what a typed value can and cannot do to the SQL.
#include "core/contexto.h"
#include "data/catalogo.h"
#include "data/sessao.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/letras_teste.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/grade_dados.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;

namespace {

// Some tests go through the real dialog with abre, others drive SelecaoMultiplaLogica directly
// with no window. Both work on the same small tables, and the expected codes throughout come from
// the rows inserted here.
class SelecaoMultipla : public ::testing::Test {
protected:
    SelecaoMultipla()
    {
        inst.abreEmpresa();
        auto& c = Catalogo::global();
        c.define(Tabela("ProdTeste").integer("Cod_Reduz").str("Nome1", 40).chave("Cod_Reduz"));
        c.define(Tabela("NivelTeste").str("Nivel1", 2).str("DESCRIC1", 40).chave("Nivel1"));
        c.define(Tabela("ListaCodTeste").str("Codigo", 20));
        Table(QStringLiteral("ProdTeste")).Open();
        Table(QStringLiteral("NivelTeste")).Open();
        // "Caderno" is in mixed case so that a search for "CA" has to ignore case to find it
        // together with "CANETA AZUL".
        bancoEmpresa().executa("INSERT INTO ProdTeste (Cod_Reduz, Nome1) VALUES (1, 'CANETA AZUL'), (2, 'LAPIS'), "
                               "(9, 'Caderno'), (12, 'BORRACHA')");
        bancoEmpresa().executa("INSERT INTO NivelTeste (Nivel1, DESCRIC1) VALUES ('01', 'ALIMENTOS'), "
                               "('02', 'BEBIDAS'), ('03', 'LIMPEZA')");
        // A marker value: a test that finds it still there knows that the lookup wrote no result.
        contexto().ResultadoSelecaoMultipla = "antes";
    }

    // Numeric codes, so the result has no quotes. The rows come as 1, 2, 9 and 12, an order the
    // tests rely on when they pick a row by its index.
    static PedidoSelecaoMultipla produtos(int maximo = 999999)
    {
        PedidoSelecaoMultipla p;
        p.selectPart = "SELECT Cod_Reduz as Codigo, Nome1 as Descricao FROM ProdTeste";
        p.orderPart = "Order by Cod_Reduz";
        p.colunaCodigo = "Cod_Reduz";
        p.colunaDescricao = "Nome1";
        p.maximo = maximo;
        return p;
    }

    // Text codes: aspas is put around each code of the result, as in '03','01'.
    static PedidoSelecaoMultipla niveis()
    {
        PedidoSelecaoMultipla p;
        p.selectPart = "SELECT Nivel1 as Codigo, DESCRIC1 as Descricao FROM NivelTeste";
        p.orderPart = "Order by Nivel1";
        p.colunaCodigo = "Nivel1";
        p.colunaDescricao = "DESCRIC1";
        p.aspas = "'";
        return p;
    }

    // Sends the press straight to the widget and returns once it is handled. It does not pass
    // through the shortcut map, so it tests the widget's own key handling.
    static void tecla(QWidget& w, int tecla)
    {
        QKeyEvent ev(QEvent::KeyPress, tecla, Qt::NoModifier);
        QApplication::sendEvent(&w, &ev);
    }

    static QStringList selecionados(TFoSelecaoMultipla& d)
    {
        QStringList r;
        for (int i = 0; i < d.DBGrid2->rowCount(); ++i)
            r << d.DBGrid2->item(i, 0)->text();
        return r;
    }

    /// Opens the lookup on `alvo` with the dialog worked by `acao`.
    std::optional<QString> abre(const PedidoSelecaoMultipla& p, const std::function<int(TFoSelecaoMultipla&)>& acao)
    {
        // The answer has to be scripted before the call, which opens the dialog and returns only
        // when it is done. An empty optional means the user gave up; an empty string is a
        // confirmed empty selection.
        roteiro.dialogo("TFoSelecaoMultipla", [acao](QDialog& d) { return acao(static_cast<TFoSelecaoMultipla&>(d)); });
        return PesquisaSelecaoMultipla(nullptr, p, &alvo);
    }

    static QStringList codigosDaLista(SelecaoMultiplaLogica& l)
    {
        QStringList r;
        // A list whose query was not opened reads as empty here, so a test that must tell "no
        // match" from "not searched" has to check Active itself.
        if (!l.QLista.Active())
            return r;
        for (l.QLista.First(); !l.QLista.Eof(); l.QLista.Next())
            r << l.QLista.FieldByName("Codigo").AsString();
        return r;
    }

    teste::AmbienteTeste inst{Motor::SQLite};
    teste::DialogosRoteiro roteiro;
    QLineEdit alvo;
};

TEST_F(SelecaoMultipla, CodigosDoAlvoVoltamSelecionadosEF3GravaALista)
{
    struct Caso {
        const char* nome;
        PedidoSelecaoMultipla pedido;
        QString alvo;
        QStringList preSelecionados;
        QString resultado;
    };
    // Code 5 has no product, so it drops out of both the selection and the result. In the second
    // case 03 stays ahead of 01: the box's order wins over the Order by of the list.
    const Caso casos[] = {
        {"números, o 5 não existe", produtos(), "1,5,9", {"1", "9"}, "1,9"},
        {"códigos de texto entre aspas, na ordem da seleção", niveis(), "'03','01'", {"03", "01"}, "'03','01'"},
        {"alvo vazio", produtos(), "", {}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        alvo.setText(c.alvo);
        const auto r = abre(c.pedido, [&](TFoSelecaoMultipla& d) {
            EXPECT_EQ(selecionados(d), c.preSelecionados);
            tecla(d, Qt::Key_F3);
            return d.result();
        });
        // On confirmation the same text must reach all three places: the returned value, the
        // target box and the shared context.
        EXPECT_EQ(r, c.resultado);
        EXPECT_EQ(alvo.text(), c.resultado);
        EXPECT_EQ(contexto().ResultadoSelecaoMultipla, c.resultado);
    }
}

TEST_F(SelecaoMultipla, LimparEsvaziaEscNaoMexeNoAlvo)
{
    alvo.setText("1,9");
    // Clearing and then confirming gives an empty string, not an empty optional, and so it also
    // empties the target box.
    EXPECT_EQ(abre(produtos(), [](TFoSelecaoMultipla& d) {
                  d.SpeedButton2->click();
                  d.Btn_sel->click();
                  return d.result();
              }),
              "");
    EXPECT_EQ(alvo.text(), "");

    alvo.setText("1,9");
    // The confirmation above has overwritten the marker, so it is set again for the Esc run to
    // prove that nothing was written.
    contexto().ResultadoSelecaoMultipla = "antes";
    EXPECT_EQ(abre(produtos(), [](TFoSelecaoMultipla& d) {
                  d.BtnSel->click(); // changes made, then Esc
                  tecla(d, Qt::Key_Escape);
                  return d.result();
              }),
              std::nullopt);
    EXPECT_EQ(alvo.text(), "1,9");
    EXPECT_EQ(contexto().ResultadoSelecaoMultipla, "antes");
}

// Two ways to choose without building a selection first: a clicked row confirmed by F3, and, when
// only one code is allowed, a double click that finishes by itself.
TEST_F(SelecaoMultipla, LinhaClicadaSemSelecaoEDuploCliqueComMaximoUm)
{
    alvo.setText("");
    EXPECT_EQ(abre(produtos(), [](TFoSelecaoMultipla& d) {
                  d.DbgLista->setCurrentIndex(d.DbgLista->model()->index(2, 0)); // code 9
                  // Setting the current index from code does not emit the view's click signal, so
                  // the handler is called by hand.
                  d.DbgListaCellClick();
                  tecla(d, Qt::Key_F3);
                  return d.result();
              }),
              "9");

    alvo.setText("");
    EXPECT_EQ(abre(produtos(1), [](TFoSelecaoMultipla& d) {
                  d.DbgLista->setCurrentIndex(d.DbgLista->model()->index(3, 0)); // code 12
                  d.DbgListaDblClick();
                  return d.result();
              }),
              "12");
}

// Keyboard only: Enter on a row of the list does what a double click does.
TEST_F(SelecaoMultipla, EnterNaLinhaEscolheComoODuploClique)
{
    struct Caso {
        int maximo;
        const char* alvo;
        bool f3;
        const char* esperado;
    } casos[] = {
        {1, "2", false, "12"},     // single choice: the highlighted row, not the one it came with
        {999999, "", true, "12"},  // several: the row joins the selection
        {999999, "2", true, "2"},  // several with a selection: Enter confirms it, as before
    };
    for (const Caso& c : casos) {
        alvo.setText(c.alvo);
        EXPECT_EQ(abre(produtos(c.maximo), [&](TFoSelecaoMultipla& d) {
                      d.DbgLista->setCurrentIndex(d.DbgLista->model()->index(3, 0)); // code 12
                      d.DbgLista->setFocus();
                      // Through the grid, as a real key goes: it leaves Enter to the window.
                      tecla(*d.DbgLista, Qt::Key_Return);
                      // F3 is sent only while the dialog has no result yet. In the last case Enter
                      // already confirmed with "2"; had it added row 12 instead, F3 would have
                      // returned both codes and the test would fail.
                      if (c.f3 && d.result() == 0)
                          tecla(d, Qt::Key_F3);
                      return d.result();
                  }),
                  c.esperado)
            << c.maximo << " " << c.alvo;
    }
}

/// The list's yellow-title header keeps the columns sized from their
/// fields (the 40-character description wider than a plain default
/// column), and a search that reopens the list keeps the user's width.
TEST_F(SelecaoMultipla, ColunasDimensionadasSobOsTitulos)
{
    // Kept outside the lambda because the dialog and its header can only be measured while the
    // lookup is open.
    int descricao = 0, padrao = 0, aposPesquisa = 0;
    abre(produtos(), [&](TFoSelecaoMultipla& d) {
        QHeaderView* h = d.DbgLista->horizontalHeader();
        EXPECT_EQ(d.DbgLista->modelo().columnCount(), 2);
        descricao = h->sectionSize(1);
        padrao = h->defaultSectionSize();
        h->resizeSection(1, 333);
        d.EditLocaliza->setText("CA");
        // "Localizar" by its Alt letter from the list; F3 and Esc are their keys'.
        d.show();
        // Lets the show take effect before the focus and the Alt letter are tried, as both need a
        // visible window.
        QApplication::processEvents();
        EXPECT_EQ(teste::faltasDeLetras(&d), QStringList());
        d.DbgLista->setFocus();
        teste::apertaLetra(d.BtnLocaliza);
        // "CANETA AZUL" and "Caderno" match, which shows that the letter really ran the search
        // before the width is measured again.
        EXPECT_EQ(d.DbgLista->modelo().rowCount(), 2);
        aposPesquisa = h->sectionSize(1);
        // The dialog ends without a choice; this test looks only at the widths, so the value abre
        // returns is ignored.
        return 0;
    });
    EXPECT_GT(descricao, padrao);
    EXPECT_EQ(aposPesquisa, 333);
}

// Four products against a limit of two: selecting all the listed rows stops at the limit with a
// single message and keeps the first two codes.
TEST_F(SelecaoMultipla, MaximoNuncaEUltrapassado)
{
    SelecaoMultiplaLogica l(produtos(2));
    // With no dialog to show it, the logic has to be started by hand before its list can be used.
    l.FormShow();
    roteiro.mensagem(Casa::texto(SelecaoMultiplaLogica::MensagemMaximo), Botao::Ok);
    l.Btn_SelectFiltroClick({});
    EXPECT_EQ(l.Btn_selClick(), "1,2");
}

TEST_F(SelecaoMultipla, PesquisaIniciandoOuContendoSemCaixa)
{
    SelecaoMultiplaLogica l(produtos());
    l.FormShow();
    l.EditLocaliza = "CA";
    // "CA" at the start of the description finds 1 and 9. The later "AZ" is only in the middle of
    // "CANETA AZUL", so it finds a row because the mode has changed to "Contendo".
    l.CbxFtLogico = "Iniciando";
    l.BtnLocalizaClick();
    EXPECT_EQ(codigosDaLista(l), (QStringList{"1", "9"}));
    EXPECT_TRUE(l.Btn_SelectFiltroVisivel);
    l.CbxFtLogico = "Contendo";
    l.EditLocaliza = "AZ";
    l.BtnLocalizaClick();
    EXPECT_EQ(codigosDaLista(l), QStringList{"1"});
    // Until this is set the search runs on the description; from here on it runs on the code.
    l.campoPesquisa = "Codigo";
    l.EditLocaliza = "12";
    l.BtnLocalizaClick();
    EXPECT_EQ(codigosDaLista(l), QStringList{"12"});
}

TEST_F(SelecaoMultipla, ValorDigitadoNuncaMudaOSql)
{
    SelecaoMultiplaLogica l(produtos());
    l.FormShow();
    l.EditLocaliza = "ABC";
    // The statement for an ordinary value is the reference: any other typed value must give
    // exactly the same text, because it travels as a parameter.
    const QString sql = l.montaConsulta().sql;
    EXPECT_TRUE(sql.contains(":ValorPesquisa"));

    const QString hostil = "X' OR '1'='1'; DELETE FROM ProdTeste; --";
    l.EditLocaliza = hostil;
    EXPECT_EQ(l.montaConsulta().sql, sql);
    l.BtnLocalizaClick();
    // The whole typed text is compared as a description, and no product has it.
    EXPECT_EQ(codigosDaLista(l), QStringList{});

    // A search column that is not one of the list's own searches nothing.
    l.campoPesquisa = "1=1) OR (Nome1";
    l.EditLocaliza = "A";
    EXPECT_FALSE(l.montaConsulta().sql.contains("1=1"));

    // An integer column takes a whole number or nothing.
    l.campoPesquisa = "Codigo";
    l.EditLocaliza = "1 OR 1=1";
    roteiro.mensagem(Casa::texto("'1 OR 1=1' is not a valid integer value"), Botao::Ok);
    l.BtnLocalizaClick();
    // The refused value must leave the list closed, not open with every row. An empty result from
    // codigosDaLista could not tell a closed list from a search without matches.
    EXPECT_FALSE(l.QLista.Active());

    // Codes of the target box are bound too.
    alvo.setText("'01') OR 1=1 --,02");
    // The comma splits the box into two codes. The first, taken whole, matches no level; the
    // second is found although it came without quotes, and goes back with them.
    EXPECT_EQ(abre(niveis(), [](TFoSelecaoMultipla& d) {
                  EXPECT_EQ(selecionados(d), QStringList{"02"});
                  tecla(d, Qt::Key_F3);
                  return d.result();
              }),
              "'02'");
    // The four products are all still there after the searches above.
    EXPECT_EQ(Table("ProdTeste").RecordCount(), 4);
}

TEST_F(SelecaoMultipla, ListaDeCodigosViraLinhas)
{
    struct Caso {
        QString separador, texto;
        QStringList elementos;
    };
    // An empty piece between two separators is kept as an empty code, while a separator at the end
    // adds none: "A||B||" gives two codes and "1,,2" gives three. An empty text gives no codes at
    // all, not one empty code.
    const Caso casos[] = {
        {",", "1,2,3", {"1", "2", "3"}},
        {"||", "A||B||", {"A", "B"}},
        {",", "1,,2", {"1", "", "2"}},
        {",", "", {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(separaListaCodigos(c.separador, c.texto), c.elementos) << c.texto.toStdString();

    Table t("ListaCodTeste");
    CarregaListaCodigos(",", "7,8", t);
    // The second load must replace 7 and 8, not add to them, and here the separator is two
    // characters long.
    CarregaListaCodigos("||", "10||11||12", t); // empties it first
    QStringList lidos;
    for (t.First(); !t.Eof(); t.Next())
        lidos << t.FieldByName("Codigo").AsString();
    EXPECT_EQ(lidos, (QStringList{"10", "11", "12"}));
}

} // namespace
