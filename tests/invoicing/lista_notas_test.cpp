// The invoice screen's document list: each order's quick search on both
// engines, the name search reached from the sort chooser, and the tab's
// keyboard path.

#include "fatura_fixture.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/lista_notas.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/tela/painel_lista_notas.h"

#include "data/dataset.h"
#include "data/indice_na_busca.h"
#include "data/modulos/dm_movped.h"
#include "roteiro_pesquisa_nome.h"
#include "support/dialogos_roteiro.h"
#include "support/leituras_sqlite.h"
#include "ui/grade_dados.h"
#include "ui/modelo_dataset.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

using namespace krav;
using krav::teste::DialogosRoteiro;

class ListaNotas : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        cliente(11, {{"NOME", "SOUZA"}});
        cliente(12, {{"NOME", "SILVA"}});
        struct Doc {
            int filial, numero, cliente, natureza;
            QDate entrada;
        };
        const Doc docs[] = {
            {1, 120, 12, 512, QDate(2026, 3, 10)}, {1, 121, 11, 102, QDate(2026, 3, 12)},
            {1, 122, 12, 102, QDate(2026, 3, 15)}, {1, 125, 5, 610, QDate(2026, 2, 1)},
            {2, 130, 11, 102, QDate(2026, 4, 1)}, // another branch: never listed
        };
        for (const Doc& d : docs)
            teste::gravaLinha("Notas", {{"Filial", d.filial}, {"Num_Nota", d.numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", d.cliente},
                                 {"DT_ENTRADA", d.entrada}, {"Nat_Oper", d.natureza}, {"SISTEMA", "F"},
                                 {"RetornoCanhoto", d.numero == 121}});
        tabela_ = std::make_unique<Table>(QStringLiteral("Notas"), &banco());
        tabela_->SetFilter(QStringLiteral("Filial = ?"), {1});
        tabela_->SetFiltered(true);
        tabela_->Open();
    }
    void TearDown() override
    {
        janela_.reset();
        logica_.reset();
        tabela_.reset();
        EmpresaFatura::TearDown();
    }
    int atual() { return int(notas()[QStringLiteral("Num_Nota")].AsInteger()); }
    Table& notas() { return *tabela_; }
    /// `documentos` more documents of branch 1 over 45 new clients, and the
    /// window's own cursor (the module's, with its client-name look-up) open
    /// on the branch.
    Table& listaDaJanela(int documentos)
    {
        for (int i = 0; i < documentos; ++i) {
            if (i < 45)
                cliente(20 + i, {});
            teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 300 + i}, {"Tipo_Nota", 1}, {"Cod_Clifor", 20 + i % 45},
                                        {"DT_ENTRADA", QDate(2026, 5, 1).addDays(i)}, {"Nat_Oper", 102 + i % 3},
                                        {"SISTEMA", "F"}});
        }
        Table& t = DMMovPed().TNotas;
        t.SetCamposLidos(ListaNotasLogica::camposLidos());
        t.SetFilter(QStringLiteral("Filial = ?"), {1});
        t.SetFiltered(true);
        t.Open();
        return t;
    }

    /// The window's logic on the module's list, for its "Atualizar".
    JanelaFaturaLogica& janela()
    {
        if (!janela_) {
            logica_ = std::make_unique<MovFaturaLogica>(tela_, DMMovPed());
            janela_ = std::make_unique<JanelaFaturaLogica>(*logica_, DMMovPed());
        }
        return *janela_;
    }
    /// PageDown `vezes` on the grid, the view fetching as it scrolls.
    static void desce(GradeDados& g, int vezes)
    {
        for (int i = 0; i < vezes; ++i) {
            QKeyEvent ev(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&g, &ev);
            QApplication::processEvents();
        }
    }

    std::unique_ptr<Table> tabela_;
    TelaMovFaturaSemJanela tela_;
    std::unique_ptr<MovFaturaLogica> logica_;
    std::unique_ptr<JanelaFaturaLogica> janela_;
};

TEST_P(ListaNotas, PesquisaRapidaEmCadaOrdem)
{
    ListaNotasLogica l(notas(), 1);
    struct Caso {
        const char* ordem;
        const char* digitado;
        bool moveu;
        int nota; ///< the current document afterwards
    };
    const Caso casos[] = {
        {"Nota", "121", true, 121},
        {"Nota", "123", true, 125},        // nearest above
        {"Nota", "12a", false, 125},       // not a number: stays
        {"Cod.Cliente", "12", true, 120},  // the client's first entry
        {"Cod.Cliente", "6", true, 121},   // next client: 11
        {"Nat.Operação", "200", true, 120}, // 512
        {"Nat.Operação", "102", true, 121},
        {"Data Entrada", "12/03/2026", true, 121},
        {"Data Entrada", "12/03/26", false, 121},   // only whole dates
        {"Data Entrada", "31/02/2026", false, 121},
        {"Data Entrada", "", false, 121},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ordem) + " / " + c.digitado);
        const QString ordem = QString::fromUtf8(c.ordem);
        if (l.ordem() != ordem) {
            ListaNotasLogica::Mudanca m;
            ASSERT_TRUE(l.mudaOrdem(ordem, {}, m));
            EXPECT_EQ(m.rotulo, ordem);
            EXPECT_TRUE(m.focaPesquisa);
            if (ordem == QLatin1String("Data Entrada"))
                EXPECT_EQ(atual(), 122); // the latest entry, of this branch
        }
        EXPECT_EQ(l.pesquisa(QString::fromUtf8(c.digitado)), c.moveu);
        EXPECT_EQ(atual(), c.nota);
    }
    ListaNotasLogica::Mudanca m;
    EXPECT_FALSE(l.mudaOrdem(QStringLiteral("Outra"), {}, m));
    EXPECT_EQ(l.ordem(), QStringLiteral("Data Entrada"));
}

TEST_P(ListaNotas, NomeClienteEscreveOCodigoEVoltaAoCodigo)
{
    PainelListaNotas p(notas(), banco(), 1);
    EXPECT_EQ(p.CbxOrdena->currentText(), QStringLiteral("Nota"));
    EXPECT_EQ(p.CbxOrdena->count(), 5);
    p.EdNota->setText(QStringLiteral("125"));
    ASSERT_EQ(atual(), 125);
    // "OK" on "souz": client 11's first document; "Cancelar": the list stays
    for (const auto& [botao, pesquisa, nota] :
         {std::tuple{"Button2", "", 125}, std::tuple{"Button1", "11", 121}}) {
        SCOPED_TRACE(botao);
        DialogosRoteiro r;
        teste::respondePesquisaNome(r, "souz", botao);
        p.CbxOrdena->setCurrentText(QStringLiteral("Nome Cliente"));
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(p.CbxOrdena->currentText(), QStringLiteral("Cod.Cliente"));
        EXPECT_EQ(p.Label1->text(), QStringLiteral("Cod.Cliente"));
        EXPECT_EQ(p.EdNota->text(), QString::fromLatin1(pesquisa));
        EXPECT_EQ(atual(), nota);
        p.CbxOrdena->setCurrentText(QStringLiteral("Nota"));
        p.EdNota->setText(QStringLiteral("125"));
    }
    // the grid follows the list and shows the receipt flag as a word
    p.EdNota->setText(QStringLiteral("121"));
    GradeDados& g = *p.DbGrid_foMovFatura;
    const auto coluna = [&](const char* titulo) {
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (g.model()->headerData(c, Qt::Horizontal).toString() == QLatin1String(titulo))
                return c;
        return -1;
    };
    const int linha = g.currentIndex().row();
    ASSERT_GE(linha, 0);
    EXPECT_EQ(g.model()->index(linha, coluna("Numero")).data().toString(), QStringLiteral("121"));
    const QModelIndex entregue = g.model()->index(linha, coluna("Entregue"));
    EXPECT_EQ(static_cast<QStyledItemDelegate*>(g.itemDelegateForIndex(entregue))->displayText(entregue.data(), QLocale()),
              QStringLiteral("Sim"));
}

// What the grid's delegate of a cell hands the style to paint it with.
struct OpcaoDaCelula : QStyledItemDelegate {
    static QStyleOptionViewItem de(QAbstractItemDelegate* d, const QModelIndex& i)
    {
        QStyleOptionViewItem o;
        (static_cast<QStyledItemDelegate*>(d)->*&OpcaoDaCelula::initStyleOption)(&o, i);
        return o;
    }
};

TEST_P(ListaNotas, CadaColunaNaCorDaLinha)
{
    banco().executa(QStringLiteral("UPDATE Notas SET Protocolo = 'Cancelada' WHERE Filial = 1 AND Num_Nota = 121"));
    notas().Refresh();
    PainelListaNotas p(notas(), banco(), 1);
    GradeDados& g = *p.DbGrid_foMovFatura;
    p.EdNota->setText(QStringLiteral("121"));
    const int linha = g.currentIndex().row();
    ASSERT_GE(linha, 0);
    int vistas = 0;
    for (int c = 0; c < g.model()->columnCount(); ++c) {
        if (g.isColumnHidden(c))
            continue;
        const QModelIndex i = g.model()->index(linha, c);
        SCOPED_TRACE(g.model()->headerData(c, Qt::Horizontal).toString().toStdString());
        const QStyleOptionViewItem o = OpcaoDaCelula::de(g.itemDelegateForIndex(i), i);
        EXPECT_EQ(o.palette.color(QPalette::Text), QColor(255, 0, 0));
        EXPECT_TRUE(o.font.bold());
        ++vistas;
    }
    EXPECT_GT(vistas, 10);
}

TEST_P(ListaNotas, TecladoDoSeletorAGrade)
{
    PainelListaNotas p(notas(), banco(), 1);
    p.show();
    p.activateWindow();
    QApplication::setActiveWindow(&p);
    p.CbxOrdena->setFocus();
    const auto tecla = [](QWidget* w, int k) {
        QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &ev);
    };
    tecla(p.CbxOrdena, Qt::Key_Return);
    EXPECT_TRUE(p.EdNota->hasFocus());
    p.EdNota->setText(QStringLiteral("122"));
    tecla(p.EdNota, Qt::Key_Return);
    EXPECT_TRUE(p.DbGrid_foMovFatura->hasFocus());
    EXPECT_EQ(atual(), 122);
    // a new order from the chooser empties the box and gives it the focus
    p.CbxOrdena->setFocus();
    p.CbxOrdena->setCurrentText(QStringLiteral("Cod.Cliente"));
    EXPECT_TRUE(p.EdNota->text().isEmpty());
    EXPECT_TRUE(p.EdNota->hasFocus());
}

TEST_P(ListaNotas, NomesDaGradeSeguemOutraEstacaoAoTrocarOrdem)
{
    // The window's list: the module's cursor with its client-name look-up,
    // on the panel's grid, which reads its own rows beside the cursor's
    // (more than one page of them). Another station renames clients spread
    // over the list between order switches: every name the grid holds is
    // the stored one after each switch and after "Atualizar"'s reload.
    Table& notas = listaDaJanela(45);
    PainelListaNotas p(notas, banco(), 1);
    p.resize(900, 600);
    p.show();
    QAbstractItemModel& g = *p.DbGrid_foMovFatura->model();
    const auto coluna = [&](const char* titulo) {
        for (int c = 0; c < g.columnCount(); ++c)
            if (g.headerData(c, Qt::Horizontal).toString() == QLatin1String(titulo))
                return c;
        return -1;
    };
    const int cCliente = coluna("Cliente/Fornec."), cNome = coluna("Nome");
    ASSERT_GE(cCliente, 0);
    ASSERT_GE(cNome, 0);
    auto outra = amb().outraConexao();
    ModeloDataSet& m = p.DbGrid_foMovFatura->modelo();
    const auto confere = [&](const QString& quando) {
        SCOPED_TRACE(quando.toStdString());
        // the grid may start down the list (a switch or reload that landed
        // there): the rows above it, as going up reads them, and below
        while (!m.noInicio() && m.leAntesDaPrimeira() > 0) {
        }
        while (g.canFetchMore({}))
            g.fetchMore({});
        ASSERT_GE(g.rowCount(), 45);
        for (int r = 0; r < g.rowCount(); ++r) {
            const QVariant codigo = g.index(r, cCliente).data();
            const QString guardado =
                banco().escalar(QStringLiteral("SELECT NOME FROM Clifor WHERE Filial = 1 AND Cod_Clifor = ?"), {codigo}).toString();
            EXPECT_EQ(g.index(r, cNome).data().toString(), guardado) << "linha " << r << ", cliente " << codigo.toInt();
        }
    };
    confere(QStringLiteral("abertura"));
    int rodada = 0;
    const auto renomeia = [&] {
        ++rodada;
        for (int c : {5, 11, 20, 21, 37, 50, 63, 64})
            outra->executa(QStringLiteral("UPDATE Clifor SET NOME = ? WHERE Filial = 1 AND Cod_Clifor = ?"),
                           {QStringLiteral("NOVO %1 %2").arg(c).arg(rodada), c});
    };
    for (const char* o : {"Data Entrada", "Nota", "Cod.Cliente", "Nat.Operação", "Data Entrada", "Cod.Cliente"}) {
        renomeia();
        p.CbxOrdena->setCurrentText(QString::fromUtf8(o));
        ASSERT_EQ(p.CbxOrdena->currentText(), QString::fromUtf8(o));
        confere(QString::fromUtf8(o));
    }
    renomeia();
    notas.Refresh();
    confere(QStringLiteral("Refresh"));
    // the window's "Atualizar" after the clerk went down the list
    p.CbxOrdena->setCurrentText(QStringLiteral("Nota"));
    desce(*p.DbGrid_foMovFatura, 3);
    const qint64 nota = notas[QStringLiteral("Num_Nota")].AsInteger();
    ASSERT_GT(nota, 320);
    JanelaFaturaLogica& j = janela();
    renomeia();
    j.BotaoAtualizarClick();
    EXPECT_EQ(notas[QStringLiteral("Num_Nota")].AsInteger(), nota);
    confere(QStringLiteral("Atualizar"));
}

TEST_P(ListaNotas, TrocaDeOrdemDaJanelaLeAsLinhasUmaVez)
{
    // The window's road: the panel's grid on the module's cursor, at the
    // height the window gives it, the view fetching what it shows. Every
    // switch of order and "Atualizar" after the clerk went down the list
    // read the rows the grid shows once, with at most one batched read of
    // the names: the grid takes the rows the cursor's read brought, where
    // it landed (the first document, the last one for the date order, a
    // client's first, the document the clerk stood on), rather than
    // reading them again from the list's start.
    Table& notas = listaDaJanela(120);
    PainelListaNotas p(notas, banco(), 1);
    p.resize(1366, 600); // the list's grid in the window at 1366x768
    p.show();
    QApplication::processEvents();
    GradeDados& grade = *p.DbGrid_foMovFatura;
    ASSERT_LE(grade.linhasVisiveis(), PainelListaNotas::kLinhasGrade);
    QAbstractItemModel& g = *grade.model();
    const int cNome = int(p.campos().indexOf(QStringLiteral("NomeClifor")));
    const int cNota = int(p.campos().indexOf(QStringLiteral("Num_Nota")));
    const int cNatureza = int(p.campos().indexOf(QStringLiteral("Nat_Oper")));
    const int cCliente = int(p.campos().indexOf(QStringLiteral("Cod_Clifor")));
    ASSERT_GE(cNome, 0);
    ASSERT_GE(cNatureza, 0);
    ASSERT_GE(cCliente, 0);
    // what the view paints: every visible row's name
    const auto pinta = [&] {
        QApplication::processEvents();
        const int visiveis = grade.linhasVisiveis();
        for (int r = 0; r < std::min(visiveis, g.rowCount()); ++r)
            g.index(r, cNome).data();
    };
    pinta();
    const auto conta = [&](const QString& caso, const std::function<void()>& faz, int ate, int linhas) {
        SCOPED_TRACE(caso.toStdString());
        teste::LeiturasSqlite leituras(banco());
        faz();
        pinta();
        // the name search's own reads of the clients are its, not the list's
        const QStringList feitos = leituras.comandos();
        const auto daLista = std::count_if(feitos.begin(), feitos.end(), [](const QString& c) {
            return !c.contains(QLatin1String("FROM Clifor WHERE (Filial = ?) AND UPPER(COALESCE(NOME"))
                   && !c.contains(QLatin1String("FROM Clifor WHERE (Filial = ?) ORDER BY UPPER(COALESCE(NOME"));
        });
        if (leituras.conta() && ate > 0)
            EXPECT_LE(daLista, ate) << feitos.join(QLatin1Char('\n')).toStdString();
        EXPECT_GE(g.rowCount(), linhas);
        // every row shows its own document's values: a row the cursor hands
        // out again after another order's read holds nothing of that order
        for (int r = 0; r < std::min(g.rowCount(), PainelListaNotas::kLinhasGrade); ++r) {
            const QVariant n = g.index(r, cNota).data();
            for (const int c : {cNatureza, cCliente})
                EXPECT_EQ(g.index(r, c).data().toString(),
                          banco().escalar(QStringLiteral("SELECT %1 FROM Notas WHERE Filial = 1 AND Num_Nota = ?")
                                              .arg(p.campos()[c]), {n}).toString())
                    << "nota " << n.toInt() << ", " << p.campos()[c].toStdString();
        }
        // the grid and the cursor agree on where the list stands
        const int atual = grade.currentIndex().row();
        ASSERT_GE(atual, 0);
        EXPECT_EQ(g.index(atual, cNota).data().toInt(), notas[QStringLiteral("Num_Nota")].AsInteger());
    };
    const int cheia = grade.linhasVisiveis();
    struct Caso {
        const char* ordem;
        const char* nome; ///< typed into the client-name search
        int cliente;      ///< the client the list then stands on (0: any)
    };
    // client 50's first document lies near the hundredth in the client order
    const Caso casos[] = {{"Data Entrada", nullptr, 0}, {"Nota", nullptr, 0},        {"Cod.Cliente", nullptr, 0},
                          {"Nat.Operação", nullptr, 0}, {"Nome Cliente", "CLIENTE 50", 50}, {"Data Entrada", nullptr, 0},
                          {"Nome Cliente", "souz", 11},  {"Nota", nullptr, 0}};
    for (const Caso& c : casos) {
        const QString o = QString::fromUtf8(c.ordem);
        DialogosRoteiro r;
        if (c.nome)
            teste::respondePesquisaNome(r, c.nome, "Button1");
        conta(o, [&] { p.CbxOrdena->setCurrentText(o); }, 2, cheia);
        EXPECT_EQ(r.pendentes(), 0) << c.ordem;
        if (c.cliente)
            EXPECT_EQ(notas[QStringLiteral("Cod_Clifor")].AsInteger(), c.cliente);
        if (o == QLatin1String("Data Entrada"))
            EXPECT_EQ(notas[QStringLiteral("Num_Nota")].AsInteger(), 419); // the latest entry
    }
    conta(QStringLiteral("Refresh"), [&] { notas.Refresh(); }, 2, cheia);
    // "Atualizar" after PageDown past the first pages stays on the
    // document; going up from the grid's first row reads the rows above
    desce(grade, 3);
    const qint64 nota = notas[QStringLiteral("Num_Nota")].AsInteger();
    ASSERT_GT(nota, 330);
    JanelaFaturaLogica& j = janela();
    conta(QStringLiteral("Atualizar"), [&] { j.BotaoAtualizarClick(); }, 2, 1);
    EXPECT_EQ(notas[QStringLiteral("Num_Nota")].AsInteger(), nota);
    grade.setFocus();
    while (grade.currentIndex().row() > 0) {
        QKeyEvent ev(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(&grade, &ev);
    }
    const qint64 topo = notas[QStringLiteral("Num_Nota")].AsInteger();
    QKeyEvent acima(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&grade, &acima);
    EXPECT_EQ(notas[QStringLiteral("Num_Nota")].AsInteger(), topo - 1);
    EXPECT_EQ(g.index(grade.currentIndex().row(), cNota).data().toInt(), topo - 1);
    EXPECT_EQ(g.index(grade.currentIndex().row() + 1, cNota).data().toInt(), topo);
    // a search lands on its row (its own count is the search's, not this)
    conta(QStringLiteral("pesquisa"), [&] { p.EdNota->setText(QStringLiteral("390")); }, 0, 1);
    EXPECT_EQ(notas[QStringLiteral("Num_Nota")].AsInteger(), 390);
}

TEST_P(ListaNotas, GradeDaListaAbertaNaUltimaNotaLeSoAPaginaAntes)
{
    // The window opens its list straight on the branch's last number and
    // builds the panel after: the grid takes the row the list stands on and
    // reads the page before it, not the list's first rows as well.
    Table& notas = listaDaJanela(120);
    notas.Close();
    ASSERT_TRUE(OpenEm(notas, {1, 419}));
    teste::LeiturasSqlite leituras(banco());
    PainelListaNotas p(notas, banco(), 1);
    p.resize(1366, 600);
    p.show();
    QApplication::processEvents();
    QAbstractItemModel& g = *p.DbGrid_foMovFatura->model();
    const int cNota = int(p.campos().indexOf(QStringLiteral("Num_Nota")));
    for (int r = 0; r < g.rowCount(); ++r)
        g.index(r, int(p.campos().indexOf(QStringLiteral("NomeClifor")))).data();
    if (leituras.conta())
        EXPECT_LE(leituras.total(), 2) << leituras.comandos().join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(g.rowCount(), p.DbGrid_foMovFatura->linhasVisiveis());
    const int atual = p.DbGrid_foMovFatura->currentIndex().row();
    EXPECT_EQ(atual, g.rowCount() - 1);
    EXPECT_EQ(g.index(atual, cNota).data().toInt(), 419);
    EXPECT_EQ(g.index(atual - 1, cNota).data().toInt(), 418);
}

KRAV_NOS_DOIS_MOTORES(ListaNotas);
