#include "auxiliar/tabelas_teste.h"
#include "core/formato.h"
#include "data/consulta_so_avanca.h"
#include "data/dataset_interno.h"
#include "data/dataset.h"
#include "data/motor_direto.h"
#include "data/motor_interno.h"
#include "data/sessao.h"
#include "support/ambiente_teste.h"
#include "support/estacao_auxiliar.h"
#include "support/leituras_sqlite.h"
#include "data/indice_no_fim.h"
#include "data/indice_na_busca.h"
#include "data/modulos/apoio_modulos.h"

#include <QProcess>
#include <QSqlQuery>
#include <sqlite3.h>
#include <QThread>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

using namespace krav;
using krav::teste::TesteMotores;

namespace {

class Dataset : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        teste::defineTabelasTeste();
        banco();
    }

    // Items 1..n of order 1 of branch 1: quantity i at 2.5.
    static void itensDoPedidoUm(int n)
    {
        Table carga("PedidoItem");
        carga.Open();
        for (int i = 1; i <= n; ++i) {
            carga.Append();
            carga["Filial"].SetAsInteger(1);
            carga["Numero"].SetAsInteger(1);
            carga["Item"].SetAsInteger(i);
            carga["Quantidade"].SetAsFloat(i);
            carga["Preco"].SetAsFloat(2.5);
            carga.Post();
        }
    }

    // Clients 1..n of branch 1, names mixing case so orders can be checked.
    void clientes(int n)
    {
        Table t("Cliente");
        t.Open();
        Transacao tr(banco());
        for (int i = 1; i <= n; ++i) {
            t.Append();
            t["Filial"].SetAsInteger(1);
            t["Codigo"].SetAsInteger(i);
            t["Nome"].SetAsString((i % 2 ? "nome " : "NOME ") + QString::number(1000 + (i * 37) % n));
            t["Cidade"].SetAsString(i % 3 ? QString("Cidade %1").arg(i % 3) : QString());
            t["Limite"].SetAsFloat(i * 1.5);
            t.Post();
        }
        tr.confirma();
    }

    // Orders 1..n of branch 1, each of client `codigo(i)`; with `comTotal`
    // a total of i.
    void pedidos(int n, const std::function<int(int)>& codigo, bool comTotal = false)
    {
        Table p("Pedido");
        p.Open();
        Transacao tr(banco());
        for (int i = 1; i <= n; ++i) {
            p.Append();
            p["Filial"].SetAsInteger(1);
            p["Numero"].SetAsInteger(i);
            p["Codigo"].SetAsInteger(codigo(i));
            if (comTotal)
                p["Total"].SetAsFloat(i);
            p.Post();
        }
        tr.confirma();
    }

    // An extension row of an order item.
    static void defineExtensaoItens()
    {
        Catalogo::global().define(Tabela("PedidoItemExt")
                                      .smallint("Filial").integer("Numero").smallint("Item").str("Nota", 20)
                                      .chave("Filial;Numero;Item"));
    }

    // Orders 1..n of branch 1, their clients in another order than their
    // numbers, p % 4 items each ("Pp-i"); with `extensoes` an extension row
    // per item ("Ep-i").
    void pedidosComItens(int n, bool extensoes = false)
    {
        Table ped("Pedido"), itens("PedidoItem");
        std::optional<Table> ext;
        ped.Open();
        itens.Open();
        if (extensoes) {
            ext.emplace("PedidoItemExt");
            ext->Open();
        }
        Transacao tr(banco());
        for (int p = 1; p <= n; ++p) {
            ped.Append();
            ped["Filial"].SetAsInteger(1);
            ped["Numero"].SetAsInteger(p);
            ped["Codigo"].SetAsInteger((p * 7) % 13);
            ped.Post();
            for (int i = 1; i <= p % 4; ++i) {
                itens.Append();
                itens["Filial"].SetAsInteger(1);
                itens["Numero"].SetAsInteger(p);
                itens["Item"].SetAsInteger(i);
                itens["Produto"].SetAsString(QString("P%1-%2").arg(p).arg(i));
                itens.Post();
                if (!extensoes)
                    continue;
                ext->Append();
                (*ext)["Filial"].SetAsInteger(1);
                (*ext)["Numero"].SetAsInteger(p);
                (*ext)["Item"].SetAsInteger(i);
                (*ext)["Nota"].SetAsString(QString("E%1-%2").arg(p).arg(i));
                ext->Post();
            }
        }
        tr.confirma();
    }

    // Orders 1..pedidos of branch 1 with `itens` items each ("Pp-i"), in
    // one transaction; `porItem` writes what else an item has.
    void pedidosLongos(int pedidos, int itens, const std::function<void(int, int)>& porItem = {})
    {
        Table ped("Pedido"), it("PedidoItem");
        ped.Open();
        it.Open();
        Transacao tr(banco());
        for (int p = 1; p <= pedidos; ++p) {
            ped.Append();
            ped["Filial"].SetAsInteger(1);
            ped["Numero"].SetAsInteger(p);
            ped.Post();
            for (int i = 1; i <= itens; ++i) {
                it.Append();
                it["Filial"].SetAsInteger(1);
                it["Numero"].SetAsInteger(p);
                it["Item"].SetAsInteger(i);
                it["Produto"].SetAsString(QString("P%1-%2").arg(p).arg(i));
                it.Post();
                if (porItem)
                    porItem(p, i);
            }
        }
        tr.confirma();
    }

    static QList<qint64> codigos(DataSet& d, bool paraTras = false)
    {
        QList<qint64> r;
        if (paraTras) {
            for (d.Last(); !d.Bof(); d.Prior())
                r << d["Codigo"].AsInteger();
        } else {
            for (d.First(); !d.Eof(); d.Next())
                r << d["Codigo"].AsInteger();
        }
        return r;
    }
};

TEST_P(Dataset, PercorreEmOrdemDaChaveEDeIndicesNosDoisSentidos)
{
    clientes(300); // crosses several page boundaries both ways
    Table t("Cliente");
    t.Open();
    QList<qint64> esperado;
    for (int i = 1; i <= 300; ++i)
        esperado << i;
    EXPECT_EQ(codigos(t), esperado);
    QList<qint64> inverso = esperado;
    std::reverse(inverso.begin(), inverso.end());
    EXPECT_EQ(codigos(t, true), inverso);

    // Case-insensitive index: "nome 1005" and "NOME 1005" sort together,
    // ties broken by the key.
    t.SetIndexName("Nome");
    QList<QPair<QString, qint64>> lidos;
    for (t.First(); !t.Eof(); t.Next())
        lidos << qMakePair(t["Nome"].AsString().toUpper(), t["Codigo"].AsInteger());
    auto ordenado = lidos;
    std::sort(ordenado.begin(), ordenado.end());
    EXPECT_EQ(lidos, ordenado);
    EXPECT_EQ(lidos.size(), 300);

    // A walk that turns back in the middle of the set.
    t.SetIndexName(QString());
    t.First();
    for (int i = 0; i < 150; ++i)
        t.Next();
    EXPECT_EQ(t["Codigo"].AsInteger(), 151);
    for (int i = 0; i < 100; ++i)
        t.Prior();
    EXPECT_EQ(t["Codigo"].AsInteger(), 51);
    EXPECT_EQ(t.RecordCount(), 300);
}

// A module sets its cursors' orders when it is made, often long before a
// screen opens them: the order follows the layout declared when the cursor
// opens, and a screen's own choice in between wins.
TEST_P(Dataset, OrdemInicialSegueOLeiauteDeQuandoOCursorAbre)
{
    const auto declara = [](const QString& indice) {
        Catalogo::global().define(Tabela("OrdemTardia").smallint("Codigo").str("Nome", 10).chave("Codigo")
                                      .indice(indice, "Nome"));
    };
    Table antes("OrdemTardia"), daTela("OrdemTardia"), redeclarada("OrdemTardia");
    ordemInicial(antes, "Nome"); // not declared yet
    ordemInicial(daTela, "Nome");
    declara("PorNome");
    ordemInicial(redeclarada, "Nome");
    daTela.SetIndexName(QString());
    EXPECT_EQ(antes.IndexName(), "PorNome");
    declara("NomeAgora"); // the index a cursor matched before opening is gone

    Table carga("OrdemTardia");
    carga.Open();
    for (const auto& [codigo, nome] : {std::pair{1, "B"}, std::pair{2, "A"}, std::pair{3, "C"}}) {
        carga.Append();
        carga["Codigo"].SetAsInteger(codigo);
        carga["Nome"].SetAsString(nome);
        carga.Post();
    }
    redeclarada.Open();
    EXPECT_EQ(redeclarada.IndexName(), "NomeAgora");
    EXPECT_EQ(codigos(redeclarada), (QList<qint64>{2, 1, 3}));
    daTela.Open();
    EXPECT_EQ(daTela.IndexName(), QString());
    EXPECT_EQ(codigos(daTela), (QList<qint64>{1, 2, 3}));
    antes.Open();
    EXPECT_EQ(codigos(antes), (QList<qint64>{2, 1, 3}));

    // chosen by the index's name, which the new declaration dropped: refused
    // at the open, as a name the layout lacks is refused when set
    Table porNome("OrdemTardia");
    porNome.SetIndexName("NomeAgora");
    declara("OutroNome");
    EXPECT_TRUE(porNome.IndexFields().isEmpty());
    EXPECT_THROW(porNome.Open(), ErroBanco);
    EXPECT_FALSE(porNome.Active());
    porNome.SetIndexName("OutroNome");
    porNome.Open();
    EXPECT_EQ(codigos(porNome), (QList<qint64>{2, 1, 3}));
}

TEST_P(Dataset, RangesBuscasELocate)
{
    clientes(60);
    Table t("Cliente");
    t.Open();
    t.SetRange({1, 10}, {1, 19});
    EXPECT_EQ(codigos(t), QList<qint64>({10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(codigos(t, true).size(), 10);
    EXPECT_EQ(t.RecordCount(), 10);
    t.CancelRange();
    EXPECT_EQ(t.RecordCount(), 60);

    EXPECT_TRUE(t.FindKey({1, 42}));
    EXPECT_EQ(t["Codigo"].AsInteger(), 42);
    t.Next();
    EXPECT_EQ(t["Codigo"].AsInteger(), 43);
    t.Prior();
    t.Prior();
    EXPECT_EQ(t["Codigo"].AsInteger(), 41);
    EXPECT_FALSE(t.FindKey({1, 999}));
    EXPECT_EQ(t["Codigo"].AsInteger(), 41) << "a failed FindKey keeps the current row";

    t.FindNearest({2});
    EXPECT_TRUE(t.Eof()) << "nothing at or after branch 2: the cursor goes to the end";
    EXPECT_EQ(t["Codigo"].AsInteger(), 60);

    t.SetIndexName("Nome");
    t.FindNearest({"nome 1030"});
    EXPECT_EQ(t["Nome"].AsString().toUpper(), "NOME 1030");

    EXPECT_TRUE(t.Locate("Nome", "NoMe 1007", loCaseInsensitive));
    EXPECT_EQ(t["Nome"].AsString().toUpper(), "NOME 1007");
    EXPECT_FALSE(t.Locate("Nome", "NoMe 1007"));
    EXPECT_TRUE(t.Locate("Nome", "NOME 10", loBoth));
    EXPECT_TRUE(t["Nome"].AsString().toUpper().startsWith("NOME 10"));
    EXPECT_TRUE(t.Locate("Cidade;Filial", QVariantList{"Cidade 2", 1}));
    EXPECT_EQ(t["Cidade"].AsString(), "Cidade 2");
    EXPECT_EQ(t.Lookup("Codigo", {7}, "Limite").toDouble(), 10.5);
}

// Locates by the same fields on cursors of other shapes, and by other
// fields or options on one cursor, each finding by its own condition: a
// search numbered in one shape and taken for another would read by another
// search's statement.
TEST_P(Dataset, LocatesRepetidosEmFormasECamposDiferentes)
{
    clientes(60);
    Table a("Cliente"), b("Cliente");
    a.Open();
    b.SetFilter("Limite > ?", {45});
    b.SetFiltered(true);
    b.Open();
    for (int volta = 0; volta < 3; ++volta) {
        SCOPED_TRACE(volta);
        ASSERT_TRUE(a.Locate("Codigo", 7));
        EXPECT_EQ(a["Codigo"].AsInteger(), 7);
        EXPECT_FALSE(b.Locate("Codigo", 7)) << "its filter leaves client 7 out";
        ASSERT_TRUE(b.Locate("Codigo", 40));
        EXPECT_EQ(b["Codigo"].AsInteger(), 40);
        ASSERT_TRUE(a.Locate("Nome;Filial", QVariantList{"nome 1019", 1}));
        EXPECT_EQ(a["Codigo"].AsInteger(), 7);
        EXPECT_FALSE(a.Locate("Nome", "NOME 1019"));
        ASSERT_TRUE(a.Locate("Nome", "NOME 1019", loCaseInsensitive));
        EXPECT_EQ(a["Codigo"].AsInteger(), 7);
    }
    a.SetFilter("Codigo > ?", {30});
    a.SetFiltered(true);
    EXPECT_FALSE(a.Locate("Codigo", 7));
    ASSERT_TRUE(a.Locate("Codigo", 31));
    EXPECT_EQ(a["Codigo"].AsInteger(), 31);
    a.SetFiltered(false);
    ASSERT_TRUE(a.Locate("Codigo", 7));
    EXPECT_EQ(a["Codigo"].AsInteger(), 7);
}

TEST_P(Dataset, VaziosGravamNuloELeemVazioOuZero)
{
    Table t("Cliente");
    t.Open();
    t.Append();
    t["Filial"].SetAsInteger(1);
    t["Codigo"].SetAsInteger(1);
    t["Nome"].SetAsString("");
    t["Limite"].SetAsString("");
    t.Post();
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Cliente WHERE Nome IS NULL AND Limite IS NULL AND Cadastro IS NULL").toInt(), 1);
    EXPECT_EQ(t["Nome"].AsString(), "");
    EXPECT_TRUE(t["Nome"].IsNull());
    EXPECT_EQ(t["Limite"].AsFloat(), 0.0);
    EXPECT_FALSE(t["Cadastro"].AsDate().isValid());

    // Values survive the round trip with their types.
    t.Edit();
    t["Cadastro"].SetAsString("31/12/2025");
    t["Saldo"].SetAsFloat(10.123456);
    t["Ativo"].SetAsBoolean(true);
    t["Nome"].SetAsString(QString(50, 'x'));
    t.Post();
    Table u("Cliente");
    u.Open();
    EXPECT_EQ(u["Cadastro"].AsDate(), QDate(2025, 12, 31));
    EXPECT_EQ(u["Cadastro"].AsString(), "31/12/2025");
    EXPECT_DOUBLE_EQ(u["Saldo"].AsCurrency(), 10.1235);
    EXPECT_TRUE(u["Ativo"].AsBoolean());
    EXPECT_EQ(u["Nome"].AsString().size(), 40) << "text is cut to the field's size";
    EXPECT_THROW(u["Codigo"].SetAsInteger(3), ErroBanco) << "browse state refuses writes";
}

// jaGuarda tells a write that would change nothing: only for a field this
// edit wrote already, holding the very value of the same kind, with no
// OnChange. A write skipped on its word is still posted.
TEST_P(Dataset, JaGuardaSoOQueAEdicaoEscreveuIgual)
{
    Table t("Cliente");
    t.Open();
    t.Append();
    t["Filial"].SetAsInteger(1);
    t["Codigo"].SetAsInteger(7);
    t["Nome"].SetAsString("ANA");
    t["Limite"].SetAsFloat(2.5);
    t["Cidade"].SetAsString("");
    struct Caso {
        const char* campo;
        QVariant valor;
        bool guarda;
    };
    const Caso casos[] = {
        {"Nome", QStringLiteral("ANA"), true},        {"Nome", QStringLiteral("ANA "), false}, {"Nome", QVariant(), false},
        {"Codigo", QVariant(qint64(7)), true},        {"Codigo", QVariant(7), false},         {"Codigo", QVariant(qint64(8)), false},
        {"Limite", 2.5, true},                        {"Limite", 2.50001, false},             {"Cidade", QVariant(), true},
        {"Cidade", QStringLiteral(""), false},        {"Saldo", QVariant(), false},           {"Ativo", QVariant(), false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(t[c.campo].jaGuarda(c.valor), c.guarda) << c.campo << " " << c.valor.toString().toStdString();
    // a text cut to the field's size is not the text given
    t["Nome"].SetAsString(QString(50, 'x'));
    EXPECT_FALSE(t["Nome"].jaGuarda(QString(50, 'x')));
    EXPECT_TRUE(t["Nome"].jaGuarda(QString(40, 'x')));
    int avisos = 0;
    t["Nome"].OnChange = [&avisos](Field&) { ++avisos; };
    EXPECT_FALSE(t["Nome"].jaGuarda(QString(40, 'x'))) << "its watcher is told of every write";
    t["Nome"].OnChange = nullptr;
    if (!t["Nome"].jaGuarda(QString(40, 'x')))
        t["Nome"].SetValue(QString(40, 'x'));
    t.Post();
    EXPECT_FALSE(t["Nome"].jaGuarda(QString(40, 'x'))) << "no edit";
    EXPECT_EQ(banco().escalar("SELECT Nome FROM Cliente WHERE Codigo = 7").toString(), QString(40, 'x'));
    t.Edit();
    EXPECT_FALSE(t["Nome"].jaGuarda(QString(40, 'x'))) << "not yet written in this edit";
    t.Cancel();
}

// A Field* kept beside the cursor's field generation is good while the
// generation holds: a field list declared anew, or a cursor made again at
// the same address, gives another.
TEST_P(Dataset, GeracaoDosCamposMudaComOsCampos)
{
    std::optional<Table> t;
    t.emplace("Cliente");
    t->Open();
    const quint64 g = t->geracaoCampos();
    Field* nome = t->FindField("Nome");
    t->Close();
    t->Open();
    EXPECT_TRUE(t->geracaoCampos() != g || t->FindField("Nome") == nome);
    const DataSet* endereco = &*t;
    const quint64 antes = t->geracaoCampos();
    t.reset();
    t.emplace("Pedido");
    ASSERT_EQ(&*t, endereco);
    EXPECT_NE(t->geracaoCampos(), antes);
    Table outra("Pedido");
    EXPECT_NE(outra.geracaoCampos(), t->geracaoCampos());
    t->Close();
    t->AdicionaCalculado(QStringLiteral("Extra"), TipoCampo::Integer);
    EXPECT_NE(t->geracaoCampos(), antes);
}

// A post writes only the fields that hold a value, its statement kept per
// set of them: rows of different sets posted in turn through one cursor each
// read back as written, a field left empty as NULL even right after a row
// that filled it.
TEST_P(Dataset, InclusoesAlternandoCamposPreenchidos)
{
    struct Caso {
        int codigo;
        QString nome, cidade;
        double limite;
        QDate cadastro;
    };
    const std::vector<Caso> casos = {
        {1, "cheio", "Curitiba", 12.5, QDate(2025, 1, 2)},
        {2, "", "", 0, {}},
        {3, "só nome", "", 0, {}},
        {4, "", "Lapa", 3, QDate(2024, 2, 29)},
        {5, "cheio de novo", "Castro", 1, QDate(2023, 3, 4)},
        {6, "", "", 0, {}},
    };
    Table t("Cliente");
    t.Open();
    Transacao tr(banco());
    for (const auto& c : casos) {
        t.Append();
        t["Filial"].SetAsInteger(1);
        t["Codigo"].SetAsInteger(c.codigo);
        if (!c.nome.isEmpty())
            t["Nome"].SetAsString(c.nome);
        if (!c.cidade.isEmpty())
            t["Cidade"].SetAsString(c.cidade);
        if (c.limite != 0)
            t["Limite"].SetAsFloat(c.limite);
        if (c.cadastro.isValid())
            t["Cadastro"].SetAsDate(c.cadastro);
        t.Post();
    }
    tr.confirma();
    Table u("Cliente");
    u.Open();
    size_t i = 0;
    for (u.First(); !u.Eof(); u.Next(), ++i) {
        ASSERT_LT(i, casos.size());
        const Caso& c = casos[i];
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(u["Codigo"].AsInteger(), c.codigo);
        EXPECT_EQ(u["Nome"].AsString(), c.nome);
        EXPECT_EQ(u["Nome"].IsNull(), c.nome.isEmpty());
        EXPECT_EQ(u["Cidade"].AsString(), c.cidade);
        EXPECT_DOUBLE_EQ(u["Limite"].AsFloat(), c.limite);
        EXPECT_EQ(u["Limite"].IsNull(), c.limite == 0);
        EXPECT_EQ(u["Cadastro"].AsDate(), c.cadastro);
    }
    EXPECT_EQ(i, casos.size());
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Cliente WHERE Nome IS NULL AND Cidade IS NULL AND Limite IS NULL").toInt(), 2);
}

// The row shown where there is none (an empty cursor, an insertion
// cancelled) is one row kept by the cursor: what an insertion or a
// calculation wrote stays out of the next one shown, on this cursor and on
// another of the same table.
TEST_P(Dataset, LinhaVaziaMostradaNaoGuardaOQueSeEscreveu)
{
    Table t("Cliente");
    Field& extra = t.AdicionaCalculado(QStringLiteral("Extra"), TipoCampo::Integer);
    int calculos = 0;
    // Only the first calculation writes: a row shown later holds a value
    // only if it came with the row.
    t.OnCalcFields = [&](DataSet&) {
        if (++calculos == 1)
            extra.SetAsInteger(7);
    };
    t.Open();
    ASSERT_TRUE(t.Eof());
    for (int vez = 1; vez <= 3; ++vez) {
        SCOPED_TRACE(vez);
        t.Append();
        EXPECT_TRUE(t["Nome"].IsNull());
        EXPECT_TRUE(t["Codigo"].IsNull());
        t["Filial"].SetAsInteger(1);
        t["Codigo"].SetAsInteger(vez);
        t["Nome"].SetAsString(QStringLiteral("ESCRITO"));
        t.Cancel();
        EXPECT_TRUE(t["Nome"].IsNull()) << "the row shown after the cancel";
        EXPECT_TRUE(t["Codigo"].IsNull());
        EXPECT_TRUE(extra.IsNull() || calculos == 1);
    }
    EXPECT_GE(calculos, 2);
    Table u("Cliente");
    u.Open();
    EXPECT_TRUE(u["Nome"].IsNull());
    t.Close();
    t.Open();
    EXPECT_TRUE(t["Codigo"].IsNull());
    EXPECT_TRUE(extra.IsNull());
}

TEST_P(Dataset, OrdemDeTextoPorBytes)
{
    Table t("Cliente");
    t.Open();
    const QStringList nomes = {"b", "B", "a", "A", "Ábaco", "Zebra", "zebra", "1"};
    int c = 0;
    for (const auto& n : nomes) {
        t.Append();
        t["Filial"].SetAsInteger(1);
        t["Codigo"].SetAsInteger(++c);
        t["Cidade"].SetAsString(n);
        t.Post();
    }
    t.SetIndexName("Cidade");
    QStringList lidos;
    for (t.First(); !t.Eof(); t.Next())
        lidos << t["Cidade"].AsString();
    EXPECT_EQ(lidos, QStringList({"1", "A", "B", "Zebra", "a", "b", "zebra", "Ábaco"}));
    t.SetRange({"A"}, {"Z~"});
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST_P(Dataset, ChaveDuplicadaDizKeyViolation)
{
    Table t("Cliente");
    t.Open();
    for (int i = 0; i < 2; ++i) {
        t.Append();
        t["Filial"].SetAsInteger(1);
        t["Codigo"].SetAsInteger(5);
        if (i == 0) {
            t.Post();
        } else {
            try {
                t.Post();
                FAIL() << "duplicate key accepted";
            } catch (const ErroChaveDuplicada& e) {
                EXPECT_EQ(e.mensagem(), "Violação de chave.");
            }
            EXPECT_EQ(t.State(), dsInsert) << "a failed post leaves the row being inserted";
            t.Cancel();
        }
    }
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST_P(Dataset, MestreDetalheFiltroECalculados)
{
    Table ped("Pedido"), itens("PedidoItem");
    ped.Open();
    itens.Open();
    for (int p = 1; p <= 3; ++p) {
        ped.Append();
        ped["Filial"].SetAsInteger(1);
        ped["Numero"].SetAsInteger(p);
        ped.Post();
        for (int i = 1; i <= p * 2; ++i) {
            itens.Append();
            itens["Filial"].SetAsInteger(1);
            itens["Numero"].SetAsInteger(p);
            itens["Item"].SetAsInteger(i);
            itens["Produto"].SetAsString(i % 2 ? "CAMISA" : "CALCA");
            itens["Quantidade"].SetAsFloat(i);
            itens["Preco"].SetAsFloat(2.5);
            itens.Post();
        }
    }
    itens.Close();
    Field& total = itens.AdicionaCalculado("Total", TipoCampo::Currency);
    (void)total;
    itens.OnCalcFields = [](DataSet& d) {
        d["Total"].SetAsCurrency(d["Quantidade"].AsFloat() * d["Preco"].AsFloat());
    };
    itens.AdicionaLookup("Pedido_Numero", TipoCampo::Integer, 0, "Filial;Numero", "Pedido", "Filial;Numero", "Numero");
    itens.SetMasterSource(&ped, "Filial;Numero");
    itens.Open();

    ped.First();
    EXPECT_EQ(itens.RecordCount(), 2);
    ped.Next();
    EXPECT_EQ(itens.RecordCount(), 4);
    ped.Next();
    int n = 0;
    double soma = 0;
    for (itens.First(); !itens.Eof(); itens.Next()) {
        ++n;
        soma += itens["Total"].AsCurrency();
        EXPECT_EQ(itens["Pedido_Numero"].AsInteger(), 3);
    }
    EXPECT_EQ(n, 6);
    EXPECT_DOUBLE_EQ(soma, 2.5 * 21);

    // A new detail row takes the master's link values.
    itens.Append();
    EXPECT_EQ(itens["Numero"].AsInteger(), 3);
    itens["Item"].SetAsInteger(7);
    itens["Quantidade"].SetAsFloat(2);
    itens["Preco"].SetAsFloat(1);
    EXPECT_DOUBLE_EQ(itens["Total"].AsCurrency(), 2.0) << "calculated fields follow the edit";
    itens.Post();
    EXPECT_EQ(itens.RecordCount(), 7);

    itens.SetFilter("Produto = ? AND Quantidade > ?", {"CAMISA", 1});
    itens.SetFiltered(true);
    QList<qint64> filtrados;
    for (itens.First(); !itens.Eof(); itens.Next())
        filtrados << itens["Item"].AsInteger();
    EXPECT_EQ(filtrados, QList<qint64>({3, 5}));
}

TEST_P(Dataset, CalculadosAoLerDaoOsMesmosValoresSoQuandoLidos)
{
    itensDoPedidoUm(6);
    // The same steps on an eager cursor and on one that sums when read:
    // every value read must match; only the number of runs differs.
    struct Passos {
        QList<double> lidos;
        int corridas = 0;
        int corridasAoPreencher = 0, corridasAoAndar = 0;
        QVariant registro;
    };
    auto executa = [](bool aoLer) {
        Passos p;
        Table itens("PedidoItem");
        itens.AdicionaCalculado("Total", TipoCampo::Currency);
        itens.AdicionaCalculado("Dobro", TipoCampo::Currency);
        itens.OnCalcFields = [&p](DataSet& d) {
            ++p.corridas;
            d["Total"].SetAsCurrency(d["Quantidade"].AsFloat() * d["Preco"].AsFloat());
            // a handler reading what it just set does not run itself again
            d["Dobro"].SetAsCurrency(d["Total"].AsCurrency() * 2);
        };
        itens.CalculaAoLer(aoLer);
        itens.Open();
        int antes = p.corridas;
        for (itens.First(); !itens.Eof(); itens.Next())
            (void)itens["Item"].AsInteger();
        p.corridasAoAndar = p.corridas - antes;
        for (itens.First(); !itens.Eof(); itens.Next())
            p.lidos << itens["Dobro"].AsCurrency() << itens["Total"].AsCurrency();
        itens.Append();
        antes = p.corridas;
        itens["Filial"].SetAsInteger(1);
        itens["Numero"].SetAsInteger(1);
        itens["Item"].SetAsInteger(7);
        for (int k = 1; k <= 5; ++k)
            itens["Quantidade"].SetAsFloat(k);
        itens["Preco"].SetAsFloat(3);
        p.corridasAoPreencher = p.corridas - antes;
        p.lidos << itens["Total"].AsCurrency() << itens["Dobro"].AsCurrency();
        itens["Preco"].SetAsFloat(4);
        p.lidos << itens["Total"].AsCurrency();
        // the whole row, as a grid takes it, carries the values too
        for (const QVariant& v : itens.registroAtual())
            if (!v.isNull() && v.toDouble() == 40)
                p.registro = v.toDouble();
        itens.Cancel();
        // an insert undone on a row left shows that row's values
        p.lidos << itens["Total"].AsCurrency();
        itens.Edit();
        itens["Quantidade"].SetAsFloat(10);
        itens.Cancel();
        p.lidos << itens["Total"].AsCurrency();
        itens.Close();
        return p;
    };
    const Passos ja = executa(false), aoLer = executa(true);
    EXPECT_EQ(aoLer.lidos, ja.lidos);
    EXPECT_EQ(aoLer.registro, ja.registro);
    EXPECT_EQ(aoLer.registro.toDouble(), 40.0) << "the doubled total is in the row";
    ASSERT_EQ(ja.lidos.size(), 17);
    EXPECT_EQ(ja.lidos.mid(12), QList<double>({15, 30, 20, 15, 15}));
    EXPECT_GE(ja.corridasAoPreencher, 8);
    EXPECT_EQ(aoLer.corridasAoPreencher, 0) << "a row filled field by field and not read is not summed";
    EXPECT_GE(ja.corridasAoAndar, 6);
    EXPECT_EQ(aoLer.corridasAoAndar, 0) << "rows walked without reading their totals are not summed";
    EXPECT_LT(aoLer.corridas, ja.corridas);
}

// A calculated field with its own calculation, on a cursor that calculates
// on reading, is brought up to date alone when read alone (once a row, and
// again after any set of a field), while a field without one, or the whole
// row, still runs the handler for all: every value read is the handler's.
TEST_P(Dataset, CalculoDeUmCampoSoCorreQuandoEleELidoESegueCadaEdicao)
{
    itensDoPedidoUm(4);
    int doTotal = 0, todos = 0;
    auto total = [&doTotal](DataSet& d) {
        ++doTotal;
        d["Total"].SetAsCurrency(d["Quantidade"].AsFloat() * d["Preco"].AsFloat());
    };
    Table itens("PedidoItem");
    itens.AdicionaCalculado("Total", TipoCampo::Currency).Calculo = total;
    itens.AdicionaCalculado("Dobro", TipoCampo::Currency);
    itens.OnCalcFields = [&](DataSet& d) {
        ++todos;
        total(d);
        d["Dobro"].SetAsCurrency(d["Quantidade"].AsFloat() * d["Preco"].AsFloat() * 2);
    };
    itens.CalculaAoLer(true);
    itens.Open();
    QList<double> totais;
    for (itens.First(); !itens.Eof(); itens.Next())
        totais << itens["Total"].AsCurrency() << itens["Total"].AsCurrency();
    EXPECT_EQ(totais, QList<double>({2.5, 2.5, 5, 5, 7.5, 7.5, 10, 10}));
    EXPECT_EQ(doTotal, 4) << "once a row, only where read";
    EXPECT_EQ(todos, 0);

    itens.First();
    EXPECT_DOUBLE_EQ(itens["Dobro"].AsCurrency(), 5.0) << "a field without its own runs the handler";
    EXPECT_EQ(todos, 1);
    EXPECT_DOUBLE_EQ(itens["Total"].AsCurrency(), 2.5);

    // Each field the total reads, set in an edit and in an insert: the total
    // read right after, before the other calculated field and after it.
    struct Caso {
        const char* campo;
        double valor, total, dobro;
    };
    const Caso casos[] = {{"Quantidade", 3, 7.5, 15}, {"Preco", 4, 12, 24}, {"Quantidade", 0.5, 2, 4}};
    itens.Edit();
    for (const Caso& c : casos) {
        itens[c.campo].SetAsFloat(c.valor);
        EXPECT_DOUBLE_EQ(itens["Total"].AsCurrency(), c.total) << c.campo;
        EXPECT_DOUBLE_EQ(itens["Dobro"].AsCurrency(), c.dobro) << c.campo;
        EXPECT_DOUBLE_EQ(itens["Total"].AsCurrency(), c.total) << c.campo;
    }
    itens.Cancel();
    EXPECT_DOUBLE_EQ(itens["Total"].AsCurrency(), 2.5) << "the row's own values again";
    itens.Append();
    itens["Quantidade"].SetAsFloat(2);
    itens["Preco"].SetAsFloat(6);
    EXPECT_DOUBLE_EQ(itens["Total"].AsCurrency(), 12.0);
    itens["Preco"].SetAsFloat(7);
    EXPECT_DOUBLE_EQ(itens["Total"].AsCurrency(), 14.0);
    bool vinteOito = false, quatorze = false;
    for (const QVariant& v : itens.registroAtual()) {
        vinteOito = vinteOito || (!v.isNull() && v.toDouble() == 28);
        quatorze = quatorze || (!v.isNull() && v.toDouble() == 14);
    }
    EXPECT_TRUE(vinteOito && quatorze) << "the whole row carries both";
    itens.Cancel();
    itens.Close();
}

TEST_P(Dataset, CursoresDaMesmaTabelaAchamCamposSemCaixaECadaUmOsSeus)
{
    clientes(3);
    Table a("Cliente"), b("Cliente");
    // Declared before the open: found beside the table's own fields, and
    // its one key field spelt with spaces around it.
    b.AdicionaLookup("NomeDoCodigo", TipoCampo::String, 40, " Codigo ", "Cliente", "Codigo", "Nome");
    for (int vez = 0; vez < 2; ++vez) {
        a.Open();
        b.Open();
        const struct {
            const char* pedido;
            const char* achado;
        } casos[] = {{"Nome", "Nome"}, {"NOME", "Nome"}, {"cIdAdE", "Cidade"}, {"obs", "Obs"}, {"nomedocodigo", "NomeDoCodigo"}};
        for (const auto& c : casos) {
            ASSERT_NE(b.FindField(c.pedido), nullptr) << c.pedido;
            EXPECT_EQ(b[c.pedido].FieldName(), c.achado);
            EXPECT_EQ(&b[c.pedido].dataSet(), &b);
            if (QString(c.achado) != "NomeDoCodigo") {
                EXPECT_EQ(a[c.pedido].FieldName(), c.achado);
                EXPECT_EQ(&a[c.pedido].dataSet(), &a);
            }
        }
        EXPECT_EQ(a.FindField("NomeDoCodigo"), nullptr);
        EXPECT_EQ(a.FindField("Nom"), nullptr);

        b.Last();
        EXPECT_EQ(b["nomedocodigo"].AsString(), b["Nome"].AsString());
        EXPECT_EQ(b["NomeDoCodigo"].DisplayText(), b["Nome"].AsString());
        EXPECT_EQ(b["NomeDoCodigo"].Value().toString(), b["Nome"].AsString());
        a.Close();
        b.Close();
    }
    // A row with no key looks nothing up.
    b.Open();
    b.Append();
    EXPECT_TRUE(b["NomeDoCodigo"].IsNull());
    EXPECT_EQ(b["NomeDoCodigo"].AsString(), QString());
    b.Cancel();
}

TEST_P(Dataset, LookupGuardaCadaChaveAParte)
{
    // Keys whose texts run together ("1" "12" and "11" "2"), a sign and
    // several digits: each row finds its own value, on the first walk and
    // from the field's cache on the second.
    {
        Table t("Cliente");
        t.Open();
        const std::tuple<int, int, const char*> linhas[] = {{1, 12, "UM-DOZE"}, {11, 2, "ONZE-DOIS"}, {1, -5, "MENOS CINCO"},
                                                            {1, 5, "CINCO"},    {11, 125, "CENTO E VINTE E CINCO"}};
        for (const auto& [filial, codigo, nome] : linhas) {
            t.Append();
            t["Filial"].SetAsInteger(filial);
            t["Codigo"].SetAsInteger(codigo);
            t["Nome"].SetAsString(nome);
            t.Post();
        }
    }
    Table t("Cliente");
    t.AdicionaLookup("PelaChave", TipoCampo::String, 40, "Filial;Codigo", "Cliente", "Filial;Codigo", "Nome");
    t.AdicionaLookup("PeloCodigo", TipoCampo::String, 40, "Codigo", "Cliente", "Codigo", "Nome");
    t.Open();
    for (int vez = 0; vez < 2; ++vez) {
        int n = 0;
        for (t.First(); !t.Eof(); t.Next(), ++n) {
            EXPECT_EQ(t["PelaChave"].AsString(), t["Nome"].AsString()) << t["Codigo"].AsInteger();
            EXPECT_EQ(t["PeloCodigo"].AsString(), t["Nome"].AsString()) << t["Codigo"].AsInteger();
        }
        EXPECT_EQ(n, 5);
    }
}

TEST_P(Dataset, LookupNumCursorDeTabelaLeAPaginaDeUmaVez)
{
    // A look-up on a table's cursor reads the keys of the rows at hand in
    // one statement, not one per row, and finds what the cursor's own
    // keyed read finds.
    clientes(120);
    Table nomes("Cliente");
    nomes.Open();
    Table t("Cliente");
    t.SetIndexName("Nome");
    t.SetPaginaInicial(31);
    t.AdicionaLookup("NomeDoCursor", TipoCampo::String, 40, "Filial;Codigo", "Cliente", "Filial;Codigo", "Nome")
        .lookup().LookupDataSet = &nomes;
    t.Open();
    teste::LeiturasSqlite leituras(banco());
    for (int i = 0; i < 30; ++i, t.Next())
        EXPECT_EQ(t["NomeDoCursor"].AsString(), t["Nome"].AsString()) << i;
    if (leituras.conta())
        EXPECT_EQ(leituras.total(), 1);
    int n = 0;
    for (t.First(); !t.Eof(); t.Next(), ++n)
        EXPECT_EQ(t["NomeDoCursor"].AsString(), nomes.Lookup("Filial;Codigo", {1, t["Codigo"].AsInteger()}, "Nome").toString());
    EXPECT_EQ(n, 120);
}

TEST_P(Dataset, OrdemDosEventos)
{
    QStringList ev; // outlives the table, whose destructor still closes it
    Table t("Cliente");
    auto marca = [&](const char* n) { return [&ev, n](DataSet&) { ev << n; }; };
    t.BeforeOpen = marca("BeforeOpen");
    t.AfterOpen = marca("AfterOpen");
    t.BeforeInsert = marca("BeforeInsert");
    t.OnNewRecord = [&](DataSet& d) {
        ev << "OnNewRecord";
        d["Filial"].SetAsInteger(1);
        d["Codigo"].SetAsInteger(1);
    };
    t.AfterInsert = marca("AfterInsert");
    t.BeforePost = marca("BeforePost");
    t.AfterPost = marca("AfterPost");
    t.BeforeEdit = marca("BeforeEdit");
    t.AfterEdit = marca("AfterEdit");
    t.BeforeCancel = marca("BeforeCancel");
    t.AfterCancel = marca("AfterCancel");
    t.BeforeDelete = marca("BeforeDelete");
    t.AfterDelete = marca("AfterDelete");
    t.AfterScroll = marca("AfterScroll");
    t.BeforeClose = marca("BeforeClose");
    t.AfterClose = marca("AfterClose");
    t.Open();
    t.Append();
    t.Post();
    t.Edit();
    t.Cancel();
    t.Delete();
    t.Close();
    EXPECT_EQ(ev, QStringList({"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeInsert", "OnNewRecord",
                               "AfterInsert", "BeforePost", "AfterPost", "BeforeEdit", "AfterEdit",
                               "BeforeCancel", "AfterCancel", "BeforeDelete", "AfterDelete", "AfterScroll",
                               "BeforeClose", "AfterClose"}));
    // Abort in BeforePost stops the post and keeps the edit.
    t.BeforePost = [](DataSet&) { Abort(); };
    t.Open();
    t.Append();
    EXPECT_THROW(t.Post(), Abortar);
    EXPECT_EQ(t.State(), dsInsert);
}

TEST_P(Dataset, TabelaSemChaveGuardaOrdemDeEscritaEQueryComParametros)
{
    Table d("Diario");
    d.Open();
    for (const char* s : {"terceiro", "primeiro", "segundo"}) {
        d.Append();
        d["Texto"].SetAsString(s);
        d["Dia"].SetAsDate(QDate(2026, 1, 2));
        d.Post();
    }
    QStringList lidos;
    for (d.First(); !d.Eof(); d.Next())
        lidos << d["Texto"].AsString();
    EXPECT_EQ(lidos, QStringList({"terceiro", "primeiro", "segundo"}));
    d.First();
    d.Next();
    d.Edit();
    d["Texto"].SetAsString("alterado");
    d.Post();
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Diario WHERE Texto = 'alterado'").toInt(), 1);

    Query q;
    q.SetSQL("SELECT Texto, Dia FROM Diario WHERE Dia = :P-DIA AND Texto <> ':nao' ORDER BY Texto");
    EXPECT_EQ(q.ParamNames(), QStringList({"P-DIA"}));
    q.ParamByName("P-DIA", QDate(2026, 1, 2));
    q.Open();
    EXPECT_EQ(q["Dia"].AsDate(), QDate(2026, 1, 2)) << "a date column reads back as a date";
    QStringList ordem;
    for (; !q.Eof(); q.Next())
        ordem << q["Texto"].AsString();
    EXPECT_EQ(ordem, QStringList({"alterado", "segundo", "terceiro"}));
    q.Last();
    q.Prior();
    EXPECT_EQ(q["Texto"].AsString(), "segundo");
    EXPECT_THROW(q.ParamByName("outro", 1), ErroBanco);

    Query u;
    u.SetSQL("DELETE FROM Diario WHERE Texto = :t");
    u.ParamByName("t", "segundo");
    EXPECT_EQ(u.ExecSQL(), 1);
}

TEST_P(Dataset, QueryDeMuitasPaginasComOutrasEscritasNoMeio)
{
    clientes(1500);
    Query q;
    q.SetSQL("SELECT Codigo, Nome, Limite FROM Cliente WHERE Filial = :F AND Codigo > :DE ORDER BY Codigo");
    Table t("Cliente");
    t.Open();
    for (int de : {0, 700}) { // opened again with other values
        q.ParamByName("F", 1);
        q.ParamByName("DE", de);
        q.Open();
        QList<qint64> lidos;
        for (int i = 0; !q.Eof(); q.Next(), ++i) {
            lidos << q["Codigo"].AsInteger();
            if (i % 300 == 0) {
                // Other statements on the same connection while the read is
                // open neither end it nor lose its rows.
                t.FindKey({1, 1 + i});
                t.Edit();
                t["Cidade"].SetAsString("Outra");
                t.Post();
                EXPECT_GT(banco().escalar("SELECT COUNT(*) FROM Cliente").toInt(), 0);
            }
        }
        QList<qint64> esperados;
        for (int c = de + 1; c <= 1500; ++c)
            esperados << c;
        EXPECT_EQ(lidos, esperados);
        q.Prior();
        EXPECT_EQ(q["Codigo"].AsInteger(), 1499);
        EXPECT_EQ(q["Limite"].AsFloat(), 1499 * 1.5);
        q.First();
        EXPECT_EQ(q["Codigo"].AsInteger(), de + 1);
        q.Close();
    }
    q.SetSQL("SELECT COUNT(*) AS N, MAX(Nome) AS Maior FROM Cliente WHERE Codigo > :DE");
    q.ParamByName("DE", 10000);
    q.Open();
    EXPECT_EQ(q["N"].AsInteger(), 0);
    EXPECT_TRUE(q["Maior"].IsNull());
}

TEST_P(Dataset, QuerySoAvancaLeAsMesmasLinhasEmPaginasERecusaVoltar)
{
    clientes(1500);
    using Linha = std::tuple<qint64, QString, double>;
    auto percorre = [](Query& q) {
        QList<Linha> r;
        for (q.First(); !q.Eof(); q.Next())
            r << Linha{q["Codigo"].AsInteger(), q["Nome"].AsString(), q["Limite"].AsFloat()};
        return r;
    };
    auto prepara = [](Query& q, int de, int pagina) {
        q.SetSQL("SELECT Codigo, Nome, Limite FROM Cliente WHERE Filial = :F AND Codigo > :DE ORDER BY Codigo");
        q.ParamByName("F", 1);
        q.ParamByName("DE", de);
        q.SetPaginaInicial(pagina);
    };
    struct Caso {
        int de;
        int pagina;
        bool emTransacao;
        bool ligadaDepoisDeAbrir; // as a listing turns it on
    };
    for (const Caso c : {Caso{0, 7, false, false}, Caso{700, 31, true, false}, Caso{0, 31, false, true},
                         Caso{1490, 31, false, false}, Caso{1500, 7, false, false}}) {
        SCOPED_TRACE(testing::Message() << "de " << c.de << " pagina " << c.pagina << " transacao " << c.emTransacao
                                        << " depois " << c.ligadaDepoisDeAbrir);
        Query normal;
        prepara(normal, c.de, c.pagina);
        normal.Open();
        const QList<Linha> esperadas = percorre(normal);
        EXPECT_EQ(esperadas.size(), 1500 - c.de);

        std::optional<Transacao> tr;
        if (c.emTransacao)
            tr.emplace(banco());
        Query q;
        prepara(q, c.de, c.pagina);
        if (!c.ligadaDepoisDeAbrir)
            defineSoAvanca(q, true);
        Table t("Cliente");
        t.Open();
        for (int vez = 0; vez < 2; ++vez) { // opened again
            q.Open();
            if (c.ligadaDepoisDeAbrir)
                defineSoAvanca(q, true);
            q.First(); // still on the first page: allowed
            QList<Linha> lidas;
            for (int i = 0; !q.Eof(); q.Next(), ++i) {
                lidas << Linha{q["Codigo"].AsInteger(), q["Nome"].AsString(), q["Limite"].AsFloat()};
                if (i % 400 == 1) {
                    // Other statements on the connection in the middle of the walk.
                    t.FindKey({1, 1 + i});
                    t.Edit();
                    t["Cidade"].SetAsString("Outra");
                    t.Post();
                }
            }
            EXPECT_EQ(lidas, esperadas);
            if (esperadas.size() > c.pagina) {
                EXPECT_THROW(q.Prior(), ErroBanco);
                EXPECT_THROW(q.Last(), ErroBanco);
                EXPECT_THROW(q.MoveBy(-1), ErroBanco);
                EXPECT_THROW(q.First(), ErroBanco);
                EXPECT_THROW(defineSoAvanca(q, false), ErroBanco);
            }
            q.Close();
        }
        if (tr)
            tr->confirma();
        EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Cliente").toInt(), 1500);
    }
}

TEST_P(Dataset, TransacaoDesfeitaNaoDeixaMetade)
{
    Table t("Cliente");
    t.Open();
    try {
        Transacao tr(banco());
        for (int i = 1; i <= 3; ++i) {
            t.Append();
            t["Filial"].SetAsInteger(1);
            t["Codigo"].SetAsInteger(i == 3 ? 1 : i);
            t.Post();
        }
        tr.confirma();
        FAIL();
    } catch (const ErroChaveDuplicada&) {
    }
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST_P(Dataset, TrocaDeIndiceNoFimLeUmaPaginaDeTras)
{
    // A list that stands on its latest rows changes order straight onto its
    // last row: one backward page, no walk, and Last then reads nothing.
    clientes(500);
    const QList<qint64> porNome = [&] {
        Table t("Cliente");
        t.SetIndexName("Nome");
        t.Open();
        return codigos(t);
    }();
    ASSERT_EQ(porNome.size(), 500);
    for (const bool comFiltro : {false, true}) {
        Table t("Cliente");
        t.SetPaginaInicial(20);
        if (comFiltro)
            t.SetFiltroIgual({"Filial"}, {1});
        t.Open();
        teste::LeiturasSqlite leituras(banco());
        int rolou = 0;
        t.AfterScroll = [&](DataSet&) { ++rolou; };
        SetIndexNameNoFim(t, "Nome");
        EXPECT_EQ(t["Codigo"].AsInteger(), porNome.back()) << comFiltro;
        EXPECT_TRUE(t.Eof());
        if (leituras.conta())
            EXPECT_EQ(leituras.total(), 1) << comFiltro;
        leituras.zera();
        t.Last();
        EXPECT_EQ(rolou, 1);
        EXPECT_EQ(t["Codigo"].AsInteger(), porNome.back());
        if (leituras.conta())
            EXPECT_EQ(leituras.total(), 0) << comFiltro;
        // Walking back from there reads the order's rows backwards.
        QList<qint64> tras;
        for (; !t.Bof(); t.Prior())
            tras << t["Codigo"].AsInteger();
        std::reverse(tras.begin(), tras.end());
        EXPECT_EQ(tras, porNome) << comFiltro;
        // A write in between: Last reads the end again and finds the new row.
        SetIndexNameNoFim(t, "");
        Table outro("Cliente");
        outro.Open();
        outro.Append();
        outro["Filial"].SetAsInteger(1);
        outro["Codigo"].SetAsInteger(9000);
        outro["Nome"].SetAsString("Z");
        outro.Post();
        t.Last();
        EXPECT_EQ(t["Codigo"].AsInteger(), 9000) << comFiltro;
        outro.Delete();
    }
}

TEST_P(Dataset, BuscaAlemDoFimParaNaUltimaLinha)
{
    // A search after every name lands on the last row as Last does: Eof
    // on, Bof only when the set is empty, and Prior walks the whole order
    // back to its first row, whatever the set holds.
    clientes(300);
    {
        Table t("Cliente");
        t.Open();
        t.Append();
        t["Filial"].SetAsInteger(2);
        t["Codigo"].SetAsInteger(1);
        t["Nome"].SetAsString("UNICO");
        t.Post();
    }
    struct Caso {
        const char* nome;
        QVariantList filial;
    };
    for (const auto& [nome, filial] : {Caso{"sem filtro", {}}, Caso{"filial 1", {1}}, Caso{"uma linha", {2}}, Caso{"vazio", {3}}}) {
        auto abre = [&, &filial = filial](Table& t) {
            t.SetIndexName("Nome");
            if (!filial.isEmpty())
                t.SetFiltroIgual({"Filial"}, filial);
            t.Open();
        };
        Table lista("Cliente");
        abre(lista);
        const QList<qint64> porNome = codigos(lista);
        Table t("Cliente");
        t.SetPaginaInicial(20);
        abre(t);
        t.FindNearest({"ZZZ"});
        EXPECT_TRUE(t.Eof()) << nome;
        EXPECT_EQ(t.Bof(), porNome.isEmpty()) << nome;
        if (!porNome.isEmpty())
            EXPECT_EQ(t["Codigo"].AsInteger(), porNome.back()) << nome;
        t.Next();
        EXPECT_TRUE(t.Eof()) << nome;
        QList<qint64> tras;
        for (; !t.Bof(); t.Prior())
            tras << t["Codigo"].AsInteger();
        std::reverse(tras.begin(), tras.end());
        EXPECT_EQ(tras, porNome) << nome;
    }
}

namespace {
// The statements `f` sends: SQLite's reads of the program's own statements,
// PostgreSQL's round trips.
quint64 statementsDe(Banco& b, const std::function<void()>& f)
{
    teste::LeiturasSqlite leituras(b);
    const quint64 antes = direto(b).idas;
    f();
    return b.sqlite() ? quint64(leituras.total()) : direto(b).idas - antes;
}

QList<qint64> codigosAdiante(Table& t)
{
    QList<qint64> r;
    for (int i = 0; i < 25 && !t.Eof(); ++i, t.Next())
        r << t["Codigo"].AsInteger();
    return r;
}

// Where a landing on a searched row of the clients' orders goes.
struct CasoPouso {
    const char* indice;
    QVariantList valores;
    const char* como;
};
const CasoPouso kCasosPouso[] = {
    {"Nome", {"NOME 1250"}, "a name in the middle"},
    {"Nome", {"ZZZ"}, "past the last name: the last row"},
    {"Cidade", {"Cidade 2", "NOME 1100"}, "two values"},
    {"Cidade", {"Cidade 1", "ZZZ"}, "past a city's last name: the next city"},
};
} // namespace

TEST_P(Dataset, TrocaDeIndiceQuePousaNumaBuscaLeUmaPagina)
{
    // A change of order straight onto a searched row: the rows, the scroll
    // event and the walk on either side are those of SetIndexName followed
    // by FindNearest, in one statement, read after a write in between.
    clientes(500);
    const auto statements = [&](const std::function<void()>& f) { return statementsDe(banco(), f); };
    const auto janela = codigosAdiante;
    for (const CasoPouso& c : kCasosPouso) {
        for (const bool comFiltro : {false, true}) {
            const auto abre = [&](Table& t) {
                t.SetPaginaInicial(20);
                if (comFiltro)
                    t.SetFiltroIgual({"Filial"}, {1});
                t.Open();
            };
            Table esperada("Cliente");
            abre(esperada);
            esperada.SetIndexName(c.indice);
            // what the search alone costs, in an order already set (its
            // statements already prepared, as the landing finds them)
            esperada.FindNearest(c.valores);
            const quint64 daBusca = statements([&] { esperada.FindNearest(c.valores); });
            const qint64 achado = esperada["Codigo"].AsInteger();
            const QList<qint64> adiante = janela(esperada);
            Table t("Cliente");
            abre(t);
            int rolou = 0;
            t.AfterScroll = [&](DataSet&) { ++rolou; };
            bool pousou = false;
            const quint64 idas = statements([&] { pousou = SetIndexNameEm(t, c.indice, c.valores); });
            EXPECT_EQ(idas, daBusca) << c.como << comFiltro;
            if (c.valores.size() == 1 && c.valores[0] != "ZZZ")
                EXPECT_EQ(idas, 1u) << c.como << comFiltro;
            EXPECT_TRUE(pousou) << c.como;
            EXPECT_EQ(rolou, 1) << c.como;
            EXPECT_EQ(t.IndexName(), QString(c.indice));
            EXPECT_EQ(t["Codigo"].AsInteger(), achado) << c.como << comFiltro;
            EXPECT_EQ(janela(t), adiante) << c.como << comFiltro;
            // and back from the row found
            esperada.FindNearest(c.valores);
            t.FindNearest(c.valores);
            for (int i = 0; i < 25 && !esperada.Bof(); ++i, esperada.Prior(), t.Prior())
                ASSERT_EQ(t["Codigo"].AsInteger(), esperada["Codigo"].AsInteger()) << c.como << i;
            EXPECT_TRUE(t.Bof() == esperada.Bof()) << c.como;
        }
    }
    // Another cursor writes a row where the search lands while the list
    // stands in another order: the landing shows it.
    Table t("Cliente");
    t.SetPaginaInicial(20);
    t.Open();
    Table outro("Cliente");
    outro.Open();
    outro.Append();
    outro["Filial"].SetAsInteger(1);
    outro["Codigo"].SetAsInteger(9000);
    outro["Nome"].SetAsString("NOME 1250");
    outro.Post();
    ASSERT_TRUE(SetIndexNameEm(t, "Nome", {"NOME 1250"}));
    QList<qint64> mesmoNome;
    for (; !t.Eof() && t["Nome"].AsString().toUpper() == "NOME 1250"; t.Next())
        mesmoNome << t["Codigo"].AsInteger();
    EXPECT_TRUE(mesmoNome.contains(9000));
    // Already in that order, or closed: only the order is set, no landing.
    EXPECT_FALSE(SetIndexNameEm(t, "Nome", {"NOME 1100"}));
    t.Close();
    EXPECT_FALSE(SetIndexNameEm(t, "Cidade", {"Cidade 1"}));
    EXPECT_EQ(t.IndexName(), "Cidade");
    EXPECT_FALSE(t.Active());
}

TEST_P(Dataset, AberturaQuePousaNumaBuscaLeUmaPagina)
{
    // Opening straight onto a searched row: the row, the walk on either
    // side and the events are those of Open followed by FindNearest, with
    // only the search's statements.
    clientes(500);
    const auto statements = [&](const std::function<void()>& f) { return statementsDe(banco(), f); };
    for (const CasoPouso& c : kCasosPouso) {
        for (const bool comFiltro : {false, true}) {
            const auto prepara = [&](Table& t) {
                t.SetPaginaInicial(20);
                if (comFiltro)
                    t.SetFiltroIgual({"Filial"}, {1});
                t.SetIndexName(c.indice);
            };
            Table esperada("Cliente");
            prepara(esperada);
            esperada.Open();
            esperada.FindNearest(c.valores);
            const quint64 daBusca = statements([&] { esperada.FindNearest(c.valores); });
            const QList<qint64> adiante = codigosAdiante(esperada);
            esperada.FindNearest(c.valores);
            Table t("Cliente");
            prepara(t);
            int abriu = 0, rolou = 0;
            t.AfterOpen = [&](DataSet&) { ++abriu; };
            t.AfterScroll = [&](DataSet&) { ++rolou; };
            bool pousou = false;
            const quint64 idas = statements([&] { pousou = OpenEm(t, c.valores); });
            EXPECT_TRUE(pousou) << c.como;
            EXPECT_EQ(idas, daBusca) << c.como << comFiltro;
            EXPECT_EQ(abriu, 1) << c.como;
            EXPECT_EQ(rolou, 1) << c.como;
            ASSERT_EQ(t["Codigo"].AsInteger(), esperada["Codigo"].AsInteger()) << c.como << comFiltro;
            for (int i = 0; i < 25 && !esperada.Bof(); ++i, esperada.Prior(), t.Prior())
                ASSERT_EQ(t["Codigo"].AsInteger(), esperada["Codigo"].AsInteger()) << c.como << i;
            EXPECT_TRUE(t.Bof() == esperada.Bof()) << c.como;
            t.FindNearest(c.valores);
            EXPECT_EQ(codigosAdiante(t), adiante) << c.como << comFiltro;
            // Already open: nothing is read and the cursor stays.
            t.First();
            const qint64 primeiro = t["Codigo"].AsInteger();
            EXPECT_EQ(statements([&] { EXPECT_FALSE(OpenEm(t, c.valores)); }), 0u);
            EXPECT_EQ(t["Codigo"].AsInteger(), primeiro);
        }
    }
}

TEST_P(Dataset, CampoDeixadoForaLidoUmaVezPorPaginaGuardada)
{
    // A cursor reading only the name: the city and the limit, asked on
    // every row of its first page as a walk or a grid asks, come in one
    // read for the page, each equal to a full read; the next page brings
    // them with its own read.
    clientes(60);
    Table cheia("Cliente");
    cheia.Open();
    auto confere = [&](Table& t, const char* como) {
        ASSERT_TRUE(cheia.FindKey({t["Filial"].AsInteger(), t["Codigo"].AsInteger()})) << como;
        for (const char* c : {"Nome", "Cidade", "Limite", "Saldo", "Obs"})
            EXPECT_EQ(t[c].Value(), cheia[c].Value()) << como << " " << c << " " << t["Codigo"].AsInteger();
    };
    // The rows of one page: the move onto the next page is the next walk's.
    auto anda = [](Table& t, int n, const std::function<void()>& le) {
        for (int i = 0; i < n && !t.Eof(); ++i) {
            if (i > 0)
                t.Next();
            le();
        }
    };
    auto proxima = [&](Table& t, const std::function<void()>& le) {
        t.Next();
        anda(t, 20, le);
    };
    Table so("Cliente");
    so.SetCamposLidos({"Nome"});
    so.SetPaginaInicial(20);
    Table t("Cliente");
    t.SetCamposLidos({"Nome"});
    t.SetPaginaInicial(20);
    const quint64 semFalta = statementsDe(banco(), [&] {
        so.Open();
        anda(so, 20, [&] { so["Nome"].AsString(); });
    });
    EXPECT_EQ(statementsDe(banco(), [&] {
                  t.Open();
                  anda(t, 20, [&] {
                      t["Nome"].AsString();
                      t["Cidade"].AsString();
                      t["Limite"].AsFloat();
                  });
              }),
              // PostgreSQL prepares a statement's first text in a round trip of its own.
              semFalta + (banco().sqlite() ? 1u : 2u));
    const quint64 proximaSemFalta = statementsDe(banco(), [&] { proxima(so, [&] { so["Nome"].AsString(); }); });
    EXPECT_EQ(statementsDe(banco(), [&] {
                  proxima(t, [&] {
                      t["Cidade"].AsString();
                      t["Limite"].AsFloat();
                  });
              }),
              proximaSemFalta);
    for (t.First(); !t.Eof(); t.Next())
        confere(t, "cursor");

    // A grid's rows: the page they come from is read again once.
    Table g("Cliente");
    g.SetCamposLidos({"Nome"});
    g.SetPaginaInicial(20);
    g.Open();
    const auto linhas = g.leLinhas(nullptr, 20);
    ASSERT_EQ(linhas.size(), 20u);
    std::vector<QString> textos;
    EXPECT_EQ(statementsDe(banco(), [&] {
                  for (const auto& r : linhas)
                      textos.push_back(g.textoEm(r, g["Cidade"]));
              }),
              1u);
    for (size_t i = 0; i < linhas.size(); ++i) {
        ASSERT_TRUE(cheia.FindKey({1, g.valorEm(linhas[i], "Codigo")}));
        EXPECT_EQ(textos[i], cheia["Cidade"].AsString()) << i;
    }

    // Edited and posted after the fill: no column is written empty for
    // not having been read.
    t.First();
    t.Next();
    const qint64 codigo = t["Codigo"].AsInteger();
    t.Edit();
    t["Nome"].SetAsString("MUDADO");
    t.Post();
    ASSERT_TRUE(cheia.FindKey({1, codigo}));
    EXPECT_EQ(cheia["Nome"].AsString(), "MUDADO");
    EXPECT_EQ(cheia["Limite"].AsFloat(), codigo * 1.5);
    EXPECT_EQ(cheia["Cidade"].AsString(), codigo % 3 ? QString("Cidade %1").arg(codigo % 3) : QString());
}

TEST_P(Dataset, CampoDeixadoForaNaoJuntaVersoesDeUmaLinhaMudadaPorOutraEstacao)
{
    // Between the page's read and the first left-out field asked, another
    // station changes a read field of one row, only a left-out field of
    // another, and removes a third: no row shows an old field beside a
    // new one.
    clientes(30);
    Table t("Cliente");
    t.SetCamposLidos({"Nome"});
    t.SetPaginaInicial(30);
    t.Open();
    {
        auto outra = amb().outraConexao();
        outra->executa("UPDATE Cliente SET Nome = ?, Cidade = ?, Limite = ? WHERE Filial = 1 AND Codigo = 5",
                       {QString("NOVO 5"), QString("NOVA 5"), 555.0});
        outra->executa("UPDATE Cliente SET Cidade = ? WHERE Filial = 1 AND Codigo = 7", {QString("NOVA 7")});
        outra->executa("DELETE FROM Cliente WHERE Filial = 1 AND Codigo = 9");
    }
    Table cheia("Cliente");
    cheia.Open();
    std::map<qint64, std::pair<QString, QString>> vistos;
    int excluidos = 0;
    // Still on the page read before the changes (First would read again).
    for (; !t.Eof(); t.Next()) {
        const qint64 c = t["Codigo"].AsInteger();
        try {
            const QString cidade = t["Cidade"].AsString();
            vistos[c] = {t["Nome"].AsString(), cidade};
            EXPECT_EQ(t["Limite"].AsFloat(), c == 5 ? 555.0 : c * 1.5) << c;
        } catch (const ErroBanco&) {
            EXPECT_EQ(c, 9);
            ++excluidos;
        }
    }
    EXPECT_EQ(excluidos, 1);
    EXPECT_EQ(vistos.size(), 29u);
    EXPECT_EQ(vistos[5], std::make_pair(QString("NOVO 5"), QString("NOVA 5")));
    EXPECT_EQ(vistos[7].second, "NOVA 7");
    for (const auto& [c, v] : vistos) {
        ASSERT_TRUE(cheia.FindKey({1, c}));
        EXPECT_EQ(v.first, cheia["Nome"].AsString()) << c;
        EXPECT_EQ(v.second, cheia["Cidade"].AsString()) << c;
    }
}

TEST_P(Dataset, LookupDeTabelaVemNaLeituraQueSeguiuUmaRecarga)
{
    // A cursor reading some fields, with a client's name looked up by key:
    // the read after an open, a reload or a change of order brings the
    // names in the same statement; the rows a later page brings still get
    // theirs. The names follow an edited key, and another cursor's change
    // of a name shows after the reload.
    clientes(60);
    // 999 is no client.
    pedidos(70, [](int i) { return i % 7 ? (i * 13) % 60 + 1 : 999; }, true);
    Table nomes("Cliente");
    nomes.Open();
    auto nomeDe = [&](const Field& codigo) {
        return nomes.Lookup("Filial;Codigo", {1, codigo.AsInteger()}, "Nome").toString();
    };
    Table t("Pedido");
    t.SetCamposLidos({"Numero", "Codigo"});
    t.SetPaginaInicial(31);
    t.AdicionaLookup("NomeCliente", TipoCampo::String, 40, "Filial;Codigo", "Cliente", "Filial;Codigo", "Nome");
    // A page's names as the grid reads them; then the same from the keyed
    // reads, outside the count.
    std::vector<std::pair<QString, QVariant>> lidos;
    auto le = [&] {
        lidos.clear();
        for (int i = 0; i < 30 && !t.Eof(); ++i, t.Next())
            lidos.emplace_back(t["NomeCliente"].AsString(), t["Codigo"].Value());
    };
    auto confere = [&](const char* como) {
        EXPECT_FALSE(lidos.empty()) << como;
        for (const auto& [nome, codigo] : lidos)
            EXPECT_EQ(nome, nomes.Lookup("Filial;Codigo", {1, codigo}, "Nome").toString())
                << como << " " << codigo.toString().toStdString();
    };
    // The same reads on a cursor without the look-up: the names add none.
    Table semNomes("Pedido");
    semNomes.SetCamposLidos({"Numero", "Codigo"});
    semNomes.SetPaginaInicial(31);
    auto anda = [&] {
        for (int i = 0; i < 30 && !semNomes.Eof(); ++i, semNomes.Next())
            semNomes["Codigo"].AsInteger();
    };
    const quint64 abertura = statementsDe(banco(), [&] {
        semNomes.Open();
        anda();
    });
    EXPECT_EQ(statementsDe(banco(), [&] {
                  t.Open();
                  le();
              }),
              abertura);
    confere("abertura");
    // The next pages' names, not known yet, come by the look-up's own read.
    le();
    confere("segunda página");
    le();
    confere("terceira página");
    EXPECT_TRUE(t.Eof());

    t.First();
    t.Next();
    t.Next();
    t.Edit();
    t["Codigo"].SetAsInteger(42);
    EXPECT_EQ(t["NomeCliente"].AsString(), nomeDe(t["Codigo"]));
    t.Cancel();
    EXPECT_EQ(t["NomeCliente"].AsString(), nomeDe(t["Codigo"]));

    // Refresh stands on the first row again.
    t.First();
    const qint64 codigo = t["Codigo"].AsInteger();
    {
        Table outro("Cliente");
        outro.Open();
        ASSERT_TRUE(outro.FindKey({1, codigo}));
        outro.Edit();
        outro["Nome"].SetAsString("NOVO NOME");
        outro.Post();
    }
    EXPECT_EQ(statementsDe(banco(), [&] {
                  t.Refresh();
                  EXPECT_EQ(t["NomeCliente"].AsString(), "NOVO NOME");
              }),
              1u);
    // A change of order: the names come with the new order's page, on an
    // order led by the client's code too (a join on SQLite, a subquery per
    // row on PostgreSQL: either costs less than a second statement's
    // round trip).
    for (const char* campos : {"Filial;Total", "Filial;Codigo;Numero"}) {
        const quint64 troca = statementsDe(banco(), [&] {
            semNomes.SetIndexFieldNames(campos);
            anda();
        });
        const quint64 comNomes = statementsDe(banco(), [&] {
            t.SetIndexFieldNames(campos);
            le();
        });
        EXPECT_EQ(comNomes, troca) << campos;
        confere(campos);
    }
}

TEST_P(Dataset, LookupNaLeituraComFiltroDeNomesComunsEChaveParcial)
{
    // The names read with the page: a filter and an order on columns the
    // looked-up table has too (Filial, Codigo) keep meaning the cursor's
    // own; a look-up on part of the other table's key (the code without
    // the branch, two branches having each code) still gives one row per
    // order, named after one of the clients of that code.
    {
        Table c("Cliente");
        c.Open();
        Table p("Pedido");
        p.Open();
        Transacao tr(banco());
        for (int f = 1; f <= 2; ++f)
            for (int i = 1; i <= 20; ++i) {
                c.Append();
                c["Filial"].SetAsInteger(f);
                c["Codigo"].SetAsInteger(i);
                c["Nome"].SetAsString(QStringLiteral("F%1 C%2").arg(f).arg(i));
                c.Post();
            }
        for (int i = 1; i <= 40; ++i) {
            p.Append();
            p["Filial"].SetAsInteger(1);
            p["Numero"].SetAsInteger(i);
            p["Codigo"].SetAsInteger(i % 20 + 1);
            p["Total"].SetAsFloat(100 - i);
            p.Post();
        }
        tr.confirma();
    }
    const struct {
        const char* chave;
        const char* chaveLk;
        const char* filtro; // besides the branch held equal
        int linhas;
    } casos[] = {
        {"Filial;Codigo", "Filial;Codigo", "Codigo > 5", 30},
        {"Filial;Codigo", "Filial;Codigo", "", 40},
        {"Codigo", "Codigo", "Codigo <= 5", 10},
        {"Codigo", "Codigo", "", 40},
    };
    for (const auto& c : casos) {
        const QString como = QStringLiteral("%1 / %2").arg(c.chave, c.filtro);
        Table t("Pedido");
        t.SetCamposLidos({"Numero", "Codigo", "Total"});
        t.SetPaginaInicial(12);
        t.AdicionaLookup("NomeCliente", TipoCampo::String, 40, c.chave, "Cliente", c.chaveLk, "Nome");
        t.SetFiltroIgual({"Filial"}, {1});
        if (*c.filtro) {
            t.SetFilter(c.filtro);
            t.SetFiltered(true);
        }
        t.SetIndexFieldNames("Filial;Total");
        t.Open();
        QSet<qint64> numeros;
        double anterior = -1;
        for (t.First(); !t.Eof(); t.Next()) {
            const qint64 codigo = t["Codigo"].AsInteger();
            const qint64 numero = t["Numero"].AsInteger();
            EXPECT_FALSE(numeros.contains(numero)) << qPrintable(como) << " " << numero;
            numeros.insert(numero);
            EXPECT_GE(t["Total"].AsFloat(), anterior) << qPrintable(como);
            anterior = t["Total"].AsFloat();
            const QString nome = t["NomeCliente"].AsString();
            if (QString(c.chave) == "Codigo")
                EXPECT_TRUE(nome == QStringLiteral("F1 C%1").arg(codigo) || nome == QStringLiteral("F2 C%1").arg(codigo))
                    << qPrintable(como + " " + nome);
            else
                EXPECT_EQ(nome, QStringLiteral("F1 C%1").arg(codigo)) << qPrintable(como);
        }
        EXPECT_EQ(numeros.size(), c.linhas) << qPrintable(como);
        // A new order reads the names along again.
        t.SetIndexFieldNames("Filial;Numero");
        int linhas = 0;
        for (t.Last(); !t.Bof(); t.Prior(), ++linhas)
            EXPECT_FALSE(t["NomeCliente"].AsString().isEmpty()) << qPrintable(como);
        EXPECT_EQ(linhas, c.linhas) << qPrintable(como);
    }
}

TEST_P(Dataset, LookupAchaSeusCamposDeChaveOutraVezQuandoMudam)
{
    // A look-up finds its key fields once per field list: the cursor moved
    // to a table whose key fields sit elsewhere, and the key itself
    // changed, each names every row by its own client; so does an order
    // that begins with the look-up's key.
    Catalogo::global().define(Tabela("PedidoOutro")
                                  .str("Obs", 10).integer("Codigo").smallint("Filial").integer("Numero")
                                  .chave("Filial;Numero"));
    clientes(3);
    {
        Table p("Pedido");
        p.Open();
        Table o("PedidoOutro");
        o.Open();
        Transacao tr(banco());
        for (int i = 1; i <= 9; ++i)
            for (Table* t : {&p, &o}) {
                t->Append();
                (*t)["Filial"].SetAsInteger(1);
                (*t)["Numero"].SetAsInteger(i);
                (*t)["Codigo"].SetAsInteger(t == &p ? i % 3 + 1 : 3 - i % 3);
                t->Post();
            }
        tr.confirma();
    }
    Table nomes("Cliente");
    nomes.Open();
    Table t("Pedido");
    Field& nome = t.AdicionaLookup("NomeCliente", TipoCampo::String, 40, "Filial;Codigo", "Cliente", "Filial;Codigo", "Nome");
    const auto confere = [&](const char* como) {
        t.Open();
        int linhas = 0;
        for (t.First(); !t.Eof(); t.Next(), ++linhas)
            EXPECT_EQ(t["NomeCliente"].AsString(), nomes.Lookup("Filial;Codigo", {1, t["Codigo"].AsInteger()}, "Nome").toString())
                << como << " " << t["Numero"].AsInteger();
        EXPECT_EQ(linhas, 9) << como;
        t.Close();
    };
    confere("Pedido");
    // an order led by the look-up's own key reads the names with its page too
    t.SetIndexName("Cliente");
    confere("Pedido por cliente");
    t.SetIndexName(QString());
    t.SetTableName("PedidoOutro");
    confere("PedidoOutro");
    nome.lookup().KeyFields = QStringLiteral("Codigo");
    nome.lookup().LookupKeyFields = QStringLiteral("Codigo");
    confere("so o codigo");
}

TEST_P(Dataset, LookupsDeCursoresDoMesmoLeiauteLeemCadaUmOSeu)
{
    // Cursors on one layout whose look-ups differ (the column brought, the
    // key), opened one after the other and again, and a looked-up table
    // declared anew with its columns elsewhere: each reads its own values.
    clientes(5);
    pedidos(6, [](int i) { return i % 5 + 1; });
    Table clientes("Cliente");
    clientes.Open();
    const auto confere = [&](Table& t, const char* resultado, const char* como) {
        t.Open();
        int linhas = 0;
        for (t.First(); !t.Eof(); t.Next(), ++linhas)
            EXPECT_EQ(t["Buscado"].AsString(),
                      clientes.Lookup("Filial;Codigo", {1, t["Codigo"].AsInteger()}, resultado).toString())
                << como << " " << t["Numero"].AsInteger();
        EXPECT_EQ(linhas, 6) << como;
        t.Close();
    };
    for (int vez = 0; vez < 2; ++vez) {
        Table nome("Pedido");
        nome.AdicionaLookup("Buscado", TipoCampo::String, 40, "Filial;Codigo", "Cliente", "Filial;Codigo", "Nome");
        confere(nome, "Nome", "nome");
        Table cidade("Pedido");
        cidade.AdicionaLookup("Buscado", TipoCampo::String, 40, "Filial;Codigo", "Cliente", "Filial;Codigo", "Cidade");
        confere(cidade, "Cidade", "cidade");
        Table parcial("Pedido");
        parcial.AdicionaLookup("Buscado", TipoCampo::String, 40, "Codigo", "Cliente", "Codigo", "Nome");
        confere(parcial, "Nome", "so o codigo");
    }

    // The looked-up table declared again, its columns in another order.
    DefTabela outra = Catalogo::global().obtem("Cliente");
    std::reverse(outra.campos.begin(), outra.campos.end());
    outra.nome = QStringLiteral("ClienteAoContrario");
    Catalogo::global().define(outra);
    banco().executa("CREATE TABLE ClienteAoContrario AS SELECT * FROM Cliente");
    Table contrario("Pedido");
    contrario.AdicionaLookup("Buscado", TipoCampo::String, 40, "Filial;Codigo", "ClienteAoContrario", "Filial;Codigo", "Nome");
    confere(contrario, "Nome", "outra tabela");
    banco().executa("UPDATE ClienteAoContrario SET Nome = 'X' || Nome");
    DefTabela denovo = outra;
    std::swap(denovo.campos.front(), denovo.campos.back());
    Catalogo::global().define(denovo);
    Table deNovo("Pedido");
    deNovo.AdicionaLookup("Buscado", TipoCampo::String, 40, "Filial;Codigo", "ClienteAoContrario", "Filial;Codigo", "Nome");
    deNovo.Open();
    for (deNovo.First(); !deNovo.Eof(); deNovo.Next())
        EXPECT_TRUE(deNovo["Buscado"].AsString().startsWith('X')) << deNovo["Numero"].AsInteger();
}

TEST_P(Dataset, PaginasSeguidasNumIndiceDePoucosValoresIniciais)
{
    // "Cidade" has three values (one of them empty), so every page boundary
    // falls inside a long run of equal leading values.
    clientes(2000);
    using Linha = std::tuple<QString, QString, qint64>;
    std::vector<Linha> esperado;
    {
        Table t("Cliente");
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            esperado.emplace_back(t["Cidade"].AsString(), t["Nome"].AsString(), t["Codigo"].AsInteger());
    }
    std::sort(esperado.begin(), esperado.end());
    Table t("Cliente");
    t.SetIndexName("Cidade");
    t.Open();
    std::vector<Linha> frente, tras;
    for (t.First(); !t.Eof(); t.Next())
        frente.emplace_back(t["Cidade"].AsString(), t["Nome"].AsString(), t["Codigo"].AsInteger());
    for (t.Last(); !t.Bof(); t.Prior())
        tras.emplace_back(t["Cidade"].AsString(), t["Nome"].AsString(), t["Codigo"].AsInteger());
    std::reverse(tras.begin(), tras.end());
    EXPECT_EQ(frente, esperado);
    EXPECT_EQ(tras, esperado);

    // A range on the leading value walks the same way.
    t.SetRange({"Cidade 2"}, {"Cidade 2"});
    std::vector<Linha> faixa;
    for (t.First(); !t.Eof(); t.Next())
        faixa.emplace_back(t["Cidade"].AsString(), t["Nome"].AsString(), t["Codigo"].AsInteger());
    std::vector<Linha> daCidade;
    std::copy_if(esperado.begin(), esperado.end(), std::back_inserter(daCidade),
                 [](const Linha& l) { return std::get<0>(l) == "Cidade 2"; });
    EXPECT_EQ(faixa, daCidade);

    // The nearest row on two leading values, within the city and past its
    // end (the next city's first rows), and the walk on from there.
    t.CancelRange();
    for (const auto& [cidade, nome] : {std::pair<QString, QString>{"Cidade 1", "NOME 1500"}, {"Cidade 1", "zz"},
                                       {"", "nome 1"}, {"Cidade 2", "zz"}}) {
        const auto de = std::lower_bound(esperado.begin(), esperado.end(), Linha{cidade, nome, 0});
        t.FindNearest({cidade, nome});
        std::vector<Linha> lidas;
        for (int i = 0; i < 40 && !t.Eof(); ++i, t.Next())
            lidas.emplace_back(t["Cidade"].AsString(), t["Nome"].AsString(), t["Codigo"].AsInteger());
        EXPECT_EQ(lidas, std::vector<Linha>(de, std::min(de + 40, esperado.end()))) << qPrintable(cidade + "|" + nome);
    }
}

TEST_P(Dataset, TiposDasColunasDaQueryVemDoComando)
{
    Table d("Diario");
    d.Open();
    d.Append();
    d["Texto"].SetAsString("um");
    d["Dia"].SetAsDate(QDate(2026, 1, 2));
    d.Post();
    // A renamed column keeps its origin's type; an aggregate named like a
    // field of a table the statement reads takes that field's type.
    Query q;
    q.SetSQL("SELECT x.Dia AS Quando, MAX(x.Dia) AS Dia, COUNT(*) AS Quantos FROM Diario x GROUP BY x.Dia");
    for (int vez = 0; vez < 2; ++vez) { // the second open reads the kept types
        q.Open();
        EXPECT_EQ(q["Quando"].DataType(), TipoCampo::Date);
        EXPECT_EQ(q["Quando"].Value().typeId(), QMetaType::QDate);
        EXPECT_EQ(q["Dia"].AsDate(), QDate(2026, 1, 2));
        EXPECT_EQ(q["Dia"].Value().typeId(), QMetaType::QDate);
        EXPECT_EQ(q["Quantos"].AsInteger(), 1);
        q.Close();
    }
    // The same text after the table gained a column reads the new layout.
    Query todas;
    todas.SetSQL("SELECT * FROM Diario WHERE Texto = :T");
    todas.ParamByName("T", "um");
    todas.Open();
    EXPECT_EQ(todas.FindField("Extra"), nullptr);
    todas.Close();
    banco().executa(QStringLiteral("ALTER TABLE Diario ADD COLUMN Extra INTEGER"));
    todas.Open();
    ASSERT_NE(todas.FindField("extra"), nullptr);
    EXPECT_EQ(todas["Texto"].AsString(), "um");
}

// ---- between stations --------------------------------------------------

class Estacoes : public Dataset {};

TEST_P(Estacoes, TravaDeOutroProcessoLiberadaAoTerminarOuMorrer)
{
    clientes(3);
    Table t("Cliente");
    t.Open();
    ASSERT_TRUE(t.FindKey({1, 2}));

    for (bool mata : {false, true}) {
        teste::OutraEstacao outra({"trava", "EMPRESA", "Cliente", "1", "2"});
        EXPECT_THROW(t.Edit(), ErroRegistroBloqueado);
        EXPECT_EQ(t.State(), dsBrowse);
        // Another row is free meanwhile.
        t.Next();
        t.Edit();
        t.Cancel();
        t.Prior();
        if (mata)
            outra.mata();
        else
            outra.libera();
        bool editou = false;
        for (int i = 0; i < 50 && !editou; ++i) {
            try {
                t.Edit();
                editou = true;
            } catch (const ErroRegistroBloqueado&) {
                QThread::msleep(100); // the server notices the dead connection
            }
        }
        EXPECT_TRUE(editou) << (mata ? "lock of a killed station" : "lock released on cancel");
        t.Cancel();
    }
    // Two cursors of one process exclude each other too.
    Table outra("Cliente");
    outra.Open();
    ASSERT_TRUE(outra.FindKey({1, 2}));
    t.Edit();
    EXPECT_THROW(outra.Edit(), ErroRegistroBloqueado);
    t.Post();
    outra.Edit();
    outra.Cancel();
}

TEST_P(Estacoes, OitoProcessosTiramNumerosDistintos)
{
    Table c("Contador");
    c.Open();
    c.Append();
    c["Filial"].SetAsInteger(1);
    c["Ultimo"].SetAsInteger(0);
    c.Post();
    std::vector<std::unique_ptr<teste::OutraEstacao>> estacoes;
    for (int i = 0; i < 8; ++i)
        estacoes.push_back(std::make_unique<teste::OutraEstacao>(QStringList{"contador", "EMPRESA", "25"}, ""));
    QSet<qint64> vistos;
    int total = 0;
    for (auto& e : estacoes) {
        QProcess* p = &e->processo();
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        for (const auto& l : p->readAllStandardOutput().split('\n'))
            if (!l.trimmed().isEmpty()) {
                vistos.insert(l.toLongLong());
                ++total;
            }
    }
    EXPECT_EQ(total, 200);
    EXPECT_EQ(vistos.size(), 200);
    EXPECT_EQ(banco().escalar("SELECT Ultimo FROM Contador WHERE Filial = 1").toInt(), 200);
}

TEST_P(Dataset, NomesQueSaoPalavrasDoSqlVaoEntreAspas)
{
    // A name that is a word of either engine's SQL, in any case, is quoted
    // (folded, as the tables are made); any other stands as written.
    const struct {
        const char* nome;
        const char* sql;
    } nomes[] = {{"Order", "\"order\""}, {"DESC", "\"desc\""}, {"lImIt", "\"limit\""}, {"Cod_Clifor", "Cod_Clifor"},
                 {"Ordem", "Ordem"}, {"Descrição", "Descrição"}, {"", ""}};
    for (const auto& n : nomes)
        EXPECT_EQ(banco().nomeSql(QString::fromUtf8(n.nome)), QString::fromUtf8(n.sql)) << n.nome;
    // and such columns are written, sought and walked in their order
    Catalogo::global().define(Tabela("Palavras").smallint("Filial").integer("Order").str("Desc", 10)
                                  .chave("Filial;Order").indice("Desc", "Desc"));
    Table t("Palavras");
    t.Open();
    for (int i = 1; i <= 3; ++i) {
        t.Append();
        t["Filial"].SetAsInteger(1);
        t["Order"].SetAsInteger(i);
        t["Desc"].SetAsString(QStringLiteral("D%1").arg(4 - i));
        t.Post();
    }
    ASSERT_TRUE(t.FindKey({1, 2}));
    EXPECT_EQ(t["Desc"].AsString(), "D2");
    t.SetIndexName("Desc");
    QStringList ordem;
    for (t.First(); !t.Eof(); t.Next())
        ordem << t["Desc"].AsString();
    EXPECT_EQ(ordem, QStringList({"D1", "D2", "D3"}));
}

TEST_P(Dataset, NomeEscritoNoCodigoAchaOMesmoCampoQueOTexto)
{
    // Names as the code writes them, found lately or not, in any case,
    // more of them than the places kept, against the text's own look-up.
    Table t("Cliente");
    t.Open();
    const char* const nomes[] = {"Filial", "Codigo", "Nome", "Cidade", "Limite", "Saldo", "Cadastro", "Ativo", "Obs",
                                 "codigo", "NOME", "cIdAdE", "Inexistente", "", "Cod", "Codigos",
                                 "C\xc3\xb3" "digo", "Nom\xc3\xa9"};
    for (int volta = 0; volta < 3; ++volta)
        for (const char* n : nomes) {
            SCOPED_TRACE(n);
            EXPECT_EQ(t.FindField(n), t.FindField(QString::fromUtf8(n)));
            if (Field* f = t.FindField(n))
                EXPECT_EQ(&t[n], f);
            else
                EXPECT_THROW(t[n], ErroBanco);
        }
    EXPECT_EQ(t["Nome"].FieldName(), QStringLiteral("Nome"));
}

TEST_P(Dataset, NomeEmOutraCaixaSoSeDobraNaPrimeiraBusca)
{
    // A loop that spells a field in another case than the layout's asks
    // for it on every row: only the first look-up may fold the name.
    Table t("Cliente");
    t.Open();
    const struct {
        const char* pedido;
        const char* proprio;
    } casos[] = {{"NOME", "Nome"}, {"cidade", "Cidade"}, {"CoDiGo", "Codigo"}, {"OBS", "Obs"}};
    std::vector<Field*> achados;
    for (const auto& c : casos)
        achados.push_back(t.FindField(c.pedido));
    EXPECT_EQ(t.buscasDobradas(), 4);
    for (int volta = 0; volta < 3; ++volta)
        for (size_t i = 0; i < std::size(casos); ++i) {
            EXPECT_EQ(t.FindField(casos[i].pedido), achados[i]) << casos[i].pedido;
            EXPECT_EQ(t.FindField(QString::fromLatin1(casos[i].pedido)), achados[i]) << casos[i].pedido;
        }
    EXPECT_EQ(t.buscasDobradas(), 4);
    for (size_t i = 0; i < std::size(casos); ++i)
        EXPECT_EQ(achados[i], &t[casos[i].proprio]) << casos[i].pedido;
    // A name no field has keeps folding, and is never taken for another.
    EXPECT_EQ(t.FindField("NOMES"), nullptr);
    EXPECT_EQ(t.FindField("nome "), nullptr);
}

KRAV_NOS_DOIS_MOTORES(Dataset);
KRAV_NOS_DOIS_MOTORES(Estacoes);

} // namespace

namespace {

TEST_P(Dataset, OutraEmpresaTabelasDoMesETemporarias)
{
    // A statement of this company reaches another company's table.
    {
        auto outra = amb().outraConexao("LOJA 2");
        outra->garanteTabela("Cliente");
        outra->executa("INSERT INTO Cliente (Filial, Codigo, Nome) VALUES (1, 9, 'DA LOJA')");
    }
    banco().garanteTabela("Cliente");
    const QString loja = localDoDiretorio("LOJA 2");
    const QString pre = banco().anexa(loja);
    banco().executa(QString("INSERT INTO Cliente (Filial, Codigo, Nome) SELECT Filial, Codigo, Nome FROM %1Cliente").arg(pre));
    banco().desanexa(loja);
    Table t("Cliente");
    t.Open();
    EXPECT_EQ(t["Nome"].AsString(), "DA LOJA");

    // Monthly tables share one layout and are created on first use.
    Catalogo::global().defineComo("Diario_01_2027", "Diario");
    Table m("Diario_01_2027");
    m.Open();
    m.Append();
    m["Texto"].SetAsString("janeiro");
    m.Post();
    EXPECT_TRUE(banco().existeTabela("Diario_01_2027"));

    // A work table of one connection is not seen by another.
    Catalogo::global().define(Tabela("TmpTrabalho").integer("N").chave("N"));
    banco().criaTabelaTemporaria(Catalogo::global().obtem("TmpTrabalho"));
    banco().executa("INSERT INTO TmpTrabalho (N) VALUES (1)");
    auto segunda = amb().outraConexao();
    EXPECT_FALSE(segunda->existeTabela("TmpTrabalho"));
    segunda->criaTabelaTemporaria(Catalogo::global().obtem("TmpTrabalho"));
    EXPECT_EQ(segunda->escalar("SELECT COUNT(*) FROM TmpTrabalho").toInt(), 0);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM TmpTrabalho").toInt(), 1);
    banco().criaTabelaTemporaria(Catalogo::global().obtem("TmpTrabalho"));
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM TmpTrabalho").toInt(), 0) << "emptied when created again";
}

} // namespace

namespace {

TEST_P(Dataset, TabelaDeTrabalhoNuncaEsvaziaTabelaDaEmpresa)
{
    banco().garanteTabela("Cliente");
    banco().executa("INSERT INTO Cliente (Filial, Codigo) VALUES (1, 1)");
    EXPECT_THROW(banco().criaTabelaTemporaria(Catalogo::global().obtem("Cliente")), ErroBanco);
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Cliente").toInt(), 1);
}

TEST_P(Dataset, MascarasDeExibicao)
{
    Table t("Cliente");
    t.Open();
    t.Append();
    t["Filial"].SetAsInteger(1);
    t["Codigo"].SetAsInteger(7);
    t["Limite"].SetAsFloat(1234.5);
    t["Cadastro"].SetAsDate(QDate(2026, 3, 9));
    t.Post();
    t["Codigo"].DisplayFormat = "000";
    t["Limite"].DisplayFormat = "#,##0.00";
    t["Cadastro"].DisplayFormat = "dd/mm/yyyy";
    EXPECT_EQ(t["Codigo"].DisplayText(), "007");
    EXPECT_EQ(t["Limite"].DisplayText(), "1.234,50");
    EXPECT_EQ(t["Cadastro"].DisplayText(), "09/03/2026");
}

} // namespace

namespace {

TEST_P(Dataset, LinhaGravadaForaDoRangeNaoAbreORange)
{
    clientes(40);
    Table t("Cliente");
    t.Open();
    t.SetRange({1, 20}, {1, 29});
    ASSERT_TRUE(t.FindKey({1, 25}));
    // The key is moved below the range: the cursor stays on it, and walking
    // on never shows rows outside the range.
    t.Edit();
    t["Codigo"].SetAsInteger(0);
    t.Post();
    EXPECT_EQ(t["Codigo"].AsInteger(), 0);
    QList<qint64> depois;
    for (t.Next(); !t.Eof(); t.Next())
        depois << t["Codigo"].AsInteger();
    EXPECT_EQ(depois, QList<qint64>({20, 21, 22, 23, 24, 26, 27, 28, 29}));
    QList<qint64> todos;
    for (t.Last(); !t.Bof(); t.Prior())
        todos.prepend(t["Codigo"].AsInteger());
    EXPECT_EQ(todos, QList<qint64>({20, 21, 22, 23, 24, 26, 27, 28, 29}));
}

} // namespace

namespace {

// A value already of its field's kind is kept as it comes, with every check
// a converted one gets: each case set once as that kind and once as text,
// both ending the same, read back and posted.
TEST_P(Dataset, ValorDoProprioTipoPassaPelasMesmasRegras)
{
    Catalogo::global().define(Tabela("ProprioTipo")
                                  .integer("Id").str("Curto", 5).smallint("Pequeno").integer("Inteiro").currency("Moeda")
                                  .flt("Real").memo("Nota")
                                  .chave("Id"));
    Table t("ProprioTipo");
    t.Open();
    struct Caso {
        const char* campo;
        QVariant valor;    // of the field's own kind
        QVariant esperado; // what the field then holds; invalid: refused
    };
    const QString longo(300, QChar('m'));
    const std::vector<Caso> casos = {
        {"Curto", QString("abc"), QString("abc")},
        {"Curto", QString("abcdefgh"), QString("abcde")}, // cut at its size
        {"Curto", QString(), QVariant()},
        {"Curto", QString(""), QVariant()},
        {"Curto", QString("a") + QChar(0) + "b", QVariant()},
        {"Nota", longo, longo}, // a memo is never cut
        {"Pequeno", qint64(32767), qint64(32767)},
        {"Pequeno", qint64(40000), QVariant()},
        {"Inteiro", qint64(-2147483648LL), qint64(-2147483648LL)},
        {"Inteiro", qint64(2147483648LL), QVariant()},
        {"Inteiro", QVariant(QMetaType(QMetaType::LongLong)), QVariant()},
        {"Moeda", 1.234567, 1.2346}, // four places
        {"Moeda", std::numeric_limits<double>::infinity(), QVariant()},
        {"Real", 1.234567, 1.234567},
        {"Real", QVariant(QMetaType(QMetaType::Double)), QVariant()},
    };
    int id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.valor.toString().left(20).toStdString());
        t.Append();
        t["Id"].SetAsInteger(++id);
        const bool refusado = !c.esperado.isValid() && c.valor.isValid() && !c.valor.isNull() &&
                              !(c.valor.typeId() == QMetaType::QString && c.valor.toString().isEmpty());
        if (refusado) {
            EXPECT_THROW(t[c.campo].SetValue(c.valor), ErroBanco);
            EXPECT_THROW(t[c.campo].SetValue(QVariant(c.valor.toString())), ErroBanco) << "as text";
            EXPECT_TRUE(t[c.campo].IsNull());
            t.Cancel();
            continue;
        }
        t[c.campo].SetValue(c.valor);
        EXPECT_EQ(t[c.campo].Value(), c.esperado);
        EXPECT_EQ(t[c.campo].Value().typeId(), c.esperado.typeId());
        if (c.valor.typeId() != QMetaType::Double && !c.valor.isNull()) {
            t[c.campo].SetValue(QVariant(c.valor.toString()));
            EXPECT_EQ(t[c.campo].Value(), c.esperado) << "as text";
        }
        t.Post();
        EXPECT_EQ(t[c.campo].Value(), c.esperado) << "posted";
    }
}

// Every field type, read back from the engine's pages on both engines and
// rewritten field set by field set.
TEST_P(Dataset, CadaTipoVoltaDoMotorComoFoiGravado)
{
    Catalogo::global().define(Tabela("TodosTipos")
                                  .integer("Id").str("Texto", 20).smallint("Pequeno").flt("Real").currency("Moeda")
                                  .bcd("Fixo").date("Dia").time("Hora").datetime("Momento").boolean("Sim")
                                  .memo("Nota").blob("Bytes")
                                  .chave("Id"));
    const QByteArray bytes("\x00\x01\xff\\x'%", 7);
    const QDateTime momento(QDate(2025, 2, 28), QTime(23, 59, 58, 125));
    struct Caso {
        QVariantList valores; // Texto .. Bytes
    };
    const std::vector<Caso> casos = {
        {{"João 100% _x\\", -32768, -1.5e-7, 1234.5678, 0.0001, QDate(1900, 1, 1), QTime(0, 0), momento, true,
          QString(300, QChar(0x00e7)), bytes}},
        {{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
          QVariant(), QVariant()}},
        {{"'aspas'", 32767, 1e300, -12345678901.2345, 99.5, QDate(2099, 12, 31), QTime(12, 30, 15, 999),
          QDate(2024, 1, 1).startOfDay(), false, "linha\nlinha", QByteArray("texto")}},
        // A year of fewer than four digits.
        {{"ano 99", 1, 0.5, 1.0, 2.0, QDate(99, 3, 7), QTime(1, 2, 3), QDate(2000, 1, 1).startOfDay(), true, "n",
          QByteArray("b")}},
    };
    Table t("TodosTipos");
    t.Open();
    for (size_t i = 0; i < casos.size(); ++i) {
        t.Append();
        t["Id"].SetAsInteger(qint64(i) + 1);
        for (int k = 0; k < casos[i].valores.size(); ++k)
            t.Fields(k + 1).SetValue(casos[i].valores[k]);
        t.Post();
    }
    auto confere = [&](const std::vector<Caso>& esperado, const char* quando) {
        Table u("TodosTipos");
        u.Open();
        size_t i = 0;
        for (u.First(); !u.Eof(); u.Next(), ++i) {
            ASSERT_LT(i, esperado.size()) << quando;
            const auto& e = esperado[i].valores;
            const DataSet::Registro r = u.registroAtual();
            for (int k = 0; k < e.size(); ++k) {
                Field& f = u.Fields(k + 1);
                const QVariant lido = f.Value();
                SCOPED_TRACE(QStringLiteral("%1, linha %2, campo %3").arg(quando).arg(i + 1).arg(f.FieldName()).toStdString());
                EXPECT_EQ(lido.isNull(), e[k].isNull());
                if (e[k].isNull())
                    continue;
                if (f.DataType() == TipoCampo::Float)
                    EXPECT_DOUBLE_EQ(f.AsFloat(), e[k].toDouble());
                else if (tipoNumerico(f.DataType()))
                    EXPECT_DOUBLE_EQ(f.AsCurrency(), e[k].toDouble());
                else if (f.DataType() == TipoCampo::Time)
                    EXPECT_EQ(f.AsTime(), e[k].toTime());
                else if (f.DataType() == TipoCampo::DateTime)
                    EXPECT_EQ(f.AsDateTime(), e[k].toDateTime());
                else
                    EXPECT_EQ(lido, e[k]);
                // The whole row a grid reads holds the same values.
                EXPECT_EQ(r.value(k + 1), lido);
            }
        }
        EXPECT_EQ(i, esperado.size()) << quando;
    };
    confere(casos, "gravado");

    // Edits of different sets of fields, one after the other on one cursor.
    std::vector<Caso> depois = casos;
    ASSERT_TRUE(t.FindKey({1}));
    t.Edit();
    t["Real"].SetAsFloat(2.25);
    t.Post();
    depois[0].valores[2] = 2.25;
    ASSERT_TRUE(t.FindKey({3}));
    t.Edit();
    t["Dia"].Clear();
    t["Bytes"].SetAsBytes(bytes);
    t.Post();
    depois[2].valores[5] = QVariant();
    depois[2].valores[10] = bytes;
    ASSERT_TRUE(t.FindKey({1}));
    t.Edit();
    t["Texto"].SetAsString("outro");
    t.Post();
    depois[0].valores[0] = "outro";
    ASSERT_TRUE(t.FindKey({2}));
    t.Edit();
    t["Real"].SetAsFloat(-7);
    t.Post();
    depois[1].valores[2] = -7.0;
    confere(depois, "alterado");

    // Searches of one shape with values of other lengths.
    EXPECT_TRUE(t.Locate("Texto", "out", loPartialKey));
    EXPECT_EQ(t["Id"].AsInteger(), 1);
    EXPECT_TRUE(t.Locate("Texto", "'asp", loPartialKey));
    EXPECT_EQ(t["Id"].AsInteger(), 3);
    EXPECT_FALSE(t.Locate("Texto", "'aspas'x", loPartialKey));
    EXPECT_EQ(t.Lookup("Id", {3}, "Dia"), QVariant());
    EXPECT_EQ(t.Lookup("Id", {1}, "Texto").toString(), "outro");
    EXPECT_EQ(t.Lookup("Dia", {QDate(99, 3, 7)}, "Id").toInt(), 4);
    EXPECT_EQ(t.Lookup("Dia", {QDate(2099, 12, 31)}, "Id"), QVariant());
    EXPECT_EQ(t.Lookup("Dia", {QDate(1900, 1, 1)}, "Id").toInt(), 1);
}

// Dates go to SQLite as ISO text written without Qt's formatter: the same
// text as Qt's, padded years and the ends of its range included.
TEST_P(Dataset, DatasVaoAoMotorComoOTextoIsoDoQt)
{
    const QList<QDate> datas = {QDate(2024, 6, 1),  QDate(1, 1, 1),       QDate(999, 12, 31), QDate(1900, 2, 28),
                                QDate(2000, 2, 29), QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-1, 5, 5),
                                QDate()};
    for (const QDate& d : datas) {
        const QVariant esperado = banco().sqlite() ? QVariant(d.toString(Qt::ISODate)) : QVariant(d);
        EXPECT_EQ(banco().paraMotor(d, TipoCampo::Date), esperado) << d.toString(Qt::ISODate).toStdString();
    }
}

// A field of a row still as the engine handed it is read straight from
// the page's cell; once the row is decoded (registroAtual, as a grid does)
// from the decoded value. Both ways give the same values, for empty texts,
// nulls, limits, money roundings and, on SQLite, values stored in another
// class than their column's.
TEST_P(Dataset, GettersLeemDaPaginaOMesmoQueDoRegistroDecodificado)
{
    Catalogo::global().define(Tabela("Leituras")
                                  .integer("Id").str("Texto", 20).memo("Nota").smallint("Pequeno").integer("Inteiro")
                                  .flt("Real").currency("Moeda").bcd("Fixo")
                                  .chave("Id"));
    banco().garanteTabela("Leituras");
    const QString insere = QStringLiteral(
        "INSERT INTO Leituras (Id, Texto, Nota, Pequeno, Inteiro, Real, Moeda, Fixo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariant nulo;
    const std::vector<QVariantList> linhas = {
        {1, nulo, nulo, nulo, nulo, nulo, nulo, nulo},
        {2, "", "", 0, 0, 0.0, 0.0, 0.0},
        {3, "João", "linha\nlinha", -32768, 2147483647, -1.5e-7, 1234.56785, 0.00005},
        {4, " 12,5 ", "x", 32767, qint64(-2147483648LL), 1e300, -0.00005, 99.99995},
    };
    for (const auto& l : linhas)
        banco().executa(insere, l);
    if (banco().sqlite())
        banco().executa(QStringLiteral("INSERT INTO Leituras (Id, Texto, Nota, Inteiro, Real, Moeda) "
                                       "VALUES (5, x'4142', x'', 2.5, 7, '3.14159')"));
    struct Lido {
        bool nulo = false;
        qint64 inteiro = 0;
        double real = 0, moeda = 0;
        QString texto;
        bool operator==(const Lido&) const = default;
    };
    // Numbers first: a number's text is not read from the cell, and reading
    // it decodes the field.
    auto le = [](Field& f) {
        Lido l;
        l.nulo = f.IsNull();
        if (tipoNumerico(f.DataType())) {
            l.inteiro = f.AsInteger();
            l.real = f.AsFloat();
            l.moeda = f.AsCurrency();
        }
        l.texto = f.AsString();
        return l;
    };
    Table t("Leituras");
    t.Open();
    size_t n = 0;
    for (t.First(); !t.Eof(); t.Next(), ++n) {
        std::vector<Lido> daPagina;
        for (int k = 0; k < t.FieldCount(); ++k)
            daPagina.push_back(le(t.Fields(k)));
        (void)t.registroAtual();
        for (int k = 0; k < t.FieldCount(); ++k) {
            const Lido decodificado = le(t.Fields(k));
            SCOPED_TRACE(QStringLiteral("linha %1, campo %2: '%3' / '%4'")
                             .arg(n + 1)
                             .arg(t.Fields(k).FieldName(), daPagina[size_t(k)].texto, decodificado.texto)
                             .toStdString());
            EXPECT_TRUE(daPagina[size_t(k)] == decodificado);
        }
    }
    EXPECT_EQ(n, linhas.size() + (banco().sqlite() ? 1 : 0));
    ASSERT_TRUE(t.FindKey({2}));
    EXPECT_TRUE(t["Texto"].IsNull()) << "an empty text reads as empty";
    EXPECT_FALSE(t["Inteiro"].IsNull());
    ASSERT_TRUE(t.FindKey({3}));
    EXPECT_EQ(t["Texto"].AsString(), "João");
    EXPECT_EQ(t["Inteiro"].AsInteger(), 2147483647);
    EXPECT_DOUBLE_EQ(t["Fixo"].AsFloat(), 0.0001) << "money keeps four decimals";
}

TEST_P(Dataset, RangesDeFormasDiferentesNoMesmoCursor)
{
    clientes(150);
    Table t("Cliente");
    t.Open();
    // A range's first page is larger than a walk's: the wide ones here
    // run past it, forwards and back.
    QList<qint64> de5a140;
    for (qint64 i = 5; i <= 140; ++i)
        de5a140 << i;
    const struct {
        QVariantList de, ate;
        QList<qint64> esperado;
    } casos[] = {
        {{1, 10}, {1, 13}, {10, 11, 12, 13}},
        {{1, 20}, {1, 20}, {20}},
        {{1}, {1}, {}},
        {{1, 148}, {1, 160}, {148, 149, 150}},
        {{1, 5}, {1, 140}, de5a140},
        {{1, 11}, {1, 12}, {11, 12}},
        {{1, 3}, {1, 3}, {3}},
    };
    for (const auto& c : casos) {
        t.SetRange(c.de, c.ate);
        QList<qint64> esperado = c.esperado;
        if (c.de.size() == 1)
            for (int i = 1; i <= 150; ++i)
                esperado << i;
        EXPECT_EQ(codigos(t), esperado);
        std::reverse(esperado.begin(), esperado.end());
        EXPECT_EQ(codigos(t, true), esperado);
    }
}

TEST_P(Dataset, CampoFixadoNoFiltroLeSoAsLinhasDaPagina)
{
    // Two branches; the list holds the second one equal, as a registry does.
    {
        Table t("Cliente");
        t.Open();
        Transacao tr(banco());
        for (int f = 1; f <= 2; ++f)
            for (int i = 1; i <= 700; ++i) {
                t.Append();
                t["Filial"].SetAsInteger(f);
                t["Codigo"].SetAsInteger(i);
                t["Nome"].SetAsString(QString("nome %1").arg(1000 + (i * 37) % 700));
                t["Cidade"].SetAsString(i % 3 ? QString("Cidade %1").arg(i % 3) : QString());
                t.Post();
            }
        tr.confirma();
    }
    // What the engine did per statement: sorts and virtual-machine steps
    // (which follow the rows it looked at). The statements are kept
    // prepared, so each run is counted on its own.
    struct Custo {
        int ordenacoes = 0, passos = 0;
    } custo;
    sqlite3* db = banco().sqlite() ? sqliteDe(banco()) : nullptr;
    if (db)
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE,
                         [](unsigned, void* c, void* p, void*) {
                             auto* st = static_cast<sqlite3_stmt*>(p);
                             static_cast<Custo*>(c)->ordenacoes += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 1);
                             static_cast<Custo*>(c)->passos += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
                             return 0;
                         },
                         &custo);
    struct Caso {
        const char* indice;
        QStringList iguais;
        QVariantList valores;
        QString filtro;
        QVariantList valoresFiltro;
        QList<qint64> esperado;
        bool semOrdenar; // the held fields lead the index, nothing else to seek on
    };
    QList<qint64> todos, cidade2, nome;
    std::vector<std::pair<int, int>> porNome;
    for (int i = 1; i <= 700; ++i) {
        todos << i;
        porNome.emplace_back((i * 37) % 700, i);
    }
    std::sort(porNome.begin(), porNome.end());
    for (const auto& [n, c] : porNome) {
        nome << c;
        if (c % 3 == 2)
            cidade2 << c << c; // one of each branch
    }
    const Caso casos[] = {
        {"", {"Filial"}, {2}, {}, {}, todos, true},
        {"", {"Filial"}, {2}, "Codigo > ?", {650}, todos.mid(650), true},
        {"Cidade", {"Cidade"}, {"Cidade 2"}, {}, {}, cidade2, true},
        {"Nome", {"Filial"}, {2}, {}, {}, nome, false},
    };
    for (const Caso& c : casos) {
        Table t("Cliente");
        t.SetIndexName(c.indice);
        t.SetFilter(c.filtro, c.valoresFiltro);
        t.SetFiltroIgual(c.iguais, c.valores);
        t.SetFiltered(true);
        t.Open();
        custo = {};
        EXPECT_EQ(codigos(t), c.esperado) << c.indice;
        EXPECT_EQ(codigos(t, true), QList<qint64>(c.esperado.rbegin(), c.esperado.rend())) << c.indice;
        if (db && c.semOrdenar) {
            EXPECT_EQ(custo.ordenacoes, 0) << c.indice << ": the pages sorted the rest of the table";
            // A page costs the same near the end of the set as near its
            // start: it seeks to its first row instead of passing the others.
            const auto linhas = t.leLinhas(nullptr, c.esperado.size());
            auto custoDaPagina = [&](size_t depoisDe) {
                custo = {};
                EXPECT_EQ(t.leLinhas(&linhas[depoisDe], 10).size(), 10u);
                return custo.passos;
            };
            const int noInicio = custoDaPagina(5), noFim = custoDaPagina(linhas.size() - 20);
            EXPECT_LT(noFim, 2 * noInicio + 50) << c.indice << ": " << noInicio << " steps near the start, " << noFim
                                                << " near the end";
        }
        for (const auto& linha : t.leLinhas(nullptr, 3))
            EXPECT_EQ(t.valorEm(linha, c.iguais[0]).toString(), c.valores[0].toString());
    }
    if (db)
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
}

TEST_P(Dataset, CamposLidosDeixamOsOutrosParaQuandoForemUsados)
{
    {
        Table t("Cliente");
        t.Open();
        Transacao tr(banco());
        for (int i = 1; i <= 120; ++i) {
            t.Append();
            t["Filial"].SetAsInteger(1);
            t["Codigo"].SetAsInteger(i);
            t["Nome"].SetAsString(QString("nome %1").arg(i));
            t["Cidade"].SetAsString(QString("Cidade %1").arg(i));
            t["Limite"].SetAsFloat(i * 1.5);
            t["Saldo"].SetAsCurrency(i + 0.25);
            t["Cadastro"].SetAsDate(QDate(2024, 1, 1).addDays(i));
            t["Ativo"].SetAsBoolean(i % 2);
            t["Obs"].SetAsString(QString("obs %1").arg(i));
            t.Post();
        }
        tr.confirma();
    }
    auto slot = [](Table& t, const char* campo) { return t.def().posicao(campo); };
    // Every field as stored, read by a cursor that reads them all.
    auto confere = [&](int codigo, const QString& nome) {
        Table c("Cliente");
        c.Open();
        ASSERT_TRUE(c.FindKey({1, codigo}));
        EXPECT_EQ(c["Nome"].AsString(), nome);
        EXPECT_EQ(c["Cidade"].AsString(), QString("Cidade %1").arg(codigo));
        EXPECT_DOUBLE_EQ(c["Limite"].AsFloat(), codigo * 1.5);
        EXPECT_DOUBLE_EQ(c["Saldo"].AsCurrency(), codigo + 0.25);
        EXPECT_EQ(c["Cadastro"].AsDate(), QDate(2024, 1, 1).addDays(codigo));
        EXPECT_EQ(c["Ativo"].AsBoolean(), bool(codigo % 2));
        EXPECT_EQ(c["Obs"].AsString(), QString("obs %1").arg(codigo));
    };

    Table t("Cliente");
    t.SetCamposLidos({"Nome"});
    t.Open();
    // The page holds the key and the name only.
    EXPECT_FALSE(DataSet::naoLido(t.registroAtual()[slot(t, "Nome")]));
    EXPECT_FALSE(DataSet::naoLido(t.registroAtual()[slot(t, "Codigo")]));
    EXPECT_TRUE(DataSet::naoLido(t.registroAtual()[slot(t, "Cidade")]));
    // A field left out is read on first use, and with the next pages after.
    EXPECT_EQ(t["Cidade"].AsString(), "Cidade 1");
    EXPECT_EQ(t["Limite"].AsFloat(), 1.5);
    t.MoveBy(60);
    EXPECT_EQ(t["Codigo"].AsInteger(), 61);
    EXPECT_FALSE(DataSet::naoLido(t.registroAtual()[slot(t, "Cidade")]));
    EXPECT_TRUE(DataSet::naoLido(t.registroAtual()[slot(t, "Obs")]));
    // A grid's row read without a field gives it all the same.
    const auto linhas = t.leLinhas(nullptr, 5);
    ASSERT_EQ(linhas.size(), 5u);
    EXPECT_EQ(t.valorEm(linhas[3], "Obs").toString(), "obs 4");
    {
        Table cheia("Cliente");
        cheia.Open();
        cheia.FindKey({1, 3});
        EXPECT_EQ(t.textoEm(linhas[2], t["Saldo"]), cheia["Saldo"].DisplayText());
    }

    // However the row became current, an edit of one field posts that field
    // alone: the fields the page left out keep what they held.
    struct Caso {
        const char* como;
        int codigo;
        std::function<void(Table&)> vai;
    };
    const Caso casos[] = {
        {"página", 7, [](Table& x) { x.First(); x.MoveBy(6); }},
        {"linha da grade", 9,
         [](Table& x) {
             for (const auto& r : x.leLinhas(nullptr, 12))
                 if (x.valorEm(r, "Codigo").toInt() == 9)
                     x.vaiPara(r);
         }},
        {"FindKey", 90, [](Table& x) { x.FindKey({1, 90}); }},
        {"Locate", 100, [](Table& x) { x.Locate("Nome", QString("nome 100")); }},
        {"FindNearest", 110, [](Table& x) { x.SetIndexName("Nome"); x.FindNearest({"NOME 110"}); }},
    };
    for (const Caso& c : casos) {
        Table e("Cliente");
        e.SetCamposLidos({"Nome"});
        e.Open();
        c.vai(e);
        ASSERT_EQ(e["Codigo"].AsInteger(), c.codigo) << c.como;
        const QString nome = QString("novo %1").arg(c.codigo);
        e.Edit();
        e["Nome"].SetAsString(nome);
        e.Post();
        confere(c.codigo, nome);
        // And deleting from a partial row deletes that row.
        e.Delete();
        Table k("Cliente");
        k.Open();
        EXPECT_FALSE(k.FindKey({1, c.codigo})) << c.como;
    }

    // A name the table lacks is refused when the cursor opens.
    Table errada("Cliente");
    errada.SetCamposLidos({"NaoExiste"});
    EXPECT_THROW(errada.Open(), ErroBanco);
}

TEST_P(Dataset, LinhasQueUmCursorLargouNaoLevamSeusValoresAoSeguinte)
{
    const int n = 40;
    clientes(n);
    auto nome = [n](qint64 i) { return (i % 2 ? "nome " : "NOME ") + QString::number(1000 + (i * 37) % n); };
    // A cursor's rows left with no reader go on to the next cursor of their
    // width: each must show its own row, whatever order, slots or values the
    // one before held (the name order writes every row's name at once; the
    // key order reads it from the page when shown).
    struct Caso {
        const char* como;
        const char* ordemAntes;
        const char* ordemDepois;
        bool fecha;
    };
    const Caso casos[] = {
        {"nome, depois chave, fechado", "Nome", "", true},
        {"nome, depois chave, destruído", "Nome", "", false},
        {"chave, depois nome", "", "Nome", true},
        {"nome, depois nome", "Nome", "Nome", false},
    };
    int volta = 0;
    for (const Caso& c : casos) {
        {
            auto antes = std::make_unique<Table>("Cliente");
            if (*c.ordemAntes)
                antes->SetIndexName(c.ordemAntes);
            antes->Open();
            ASSERT_EQ(antes->leLinhas(nullptr, 30).size(), 30u) << c.como;
            if (c.fecha)
                antes->Close();
        }
        // Another writer changes a name the rows before held.
        ++volta;
        {
            Table w("Cliente");
            w.Open();
            ASSERT_TRUE(w.FindKey({1, 5}));
            w.Edit();
            w["Nome"].SetAsString(QString("outro %1").arg(volta));
            w.Post();
        }
        Table depois("Cliente");
        if (*c.ordemDepois)
            depois.SetIndexName(c.ordemDepois);
        depois.Open();
        const auto linhas = depois.leLinhas(nullptr, 30);
        ASSERT_EQ(linhas.size(), 30u) << c.como;
        Table cheia("Cliente");
        cheia.Open();
        for (const auto& r : linhas) {
            const qint64 codigo = depois.valorEm(r, "Codigo").toLongLong();
            ASSERT_TRUE(cheia.FindKey({1, codigo})) << c.como;
            const QString esperado = codigo == 5 ? QString("outro %1").arg(volta) : nome(codigo);
            EXPECT_EQ(cheia["Nome"].AsString(), esperado) << c.como;
            EXPECT_EQ(depois.textoEm(r, depois["Nome"]), esperado) << c.como << " " << codigo;
            EXPECT_EQ(depois.valorEm(r, "Nome").toString(), esperado) << c.como << " " << codigo;
            EXPECT_EQ(depois.textoEm(r, depois["Cidade"]), cheia["Cidade"].AsString()) << c.como << " " << codigo;
        }
    }
}

TEST_P(Dataset, LinhasEscritasOutraVezTrazemAsDatasDaOrdemDeCadaLinha)
{
    // Orders of one client: the "Cliente" order puts the issue date among
    // the slots a row handed out is written with, and a row written again
    // takes the next row's date over its own (or a null).
    Table carga("Pedido");
    carga.Open();
    {
        Transacao tr(banco());
        for (int i = 1; i <= 60; ++i) {
            carga.Append();
            carga["Filial"].SetAsInteger(1);
            carga["Numero"].SetAsInteger(i);
            carga["Codigo"].SetAsInteger(7);
            if (i % 5)
                carga["Emissao"].SetAsDate(QDate(2024, 1, 1).addDays(i));
            carga.Post();
        }
        tr.confirma();
    }
    auto esperada = [](qint64 numero) { return numero % 5 ? QVariant(QDate(2024, 1, 1).addDays(int(numero))) : QVariant(); };
    Table t("Pedido");
    t.SetIndexName("Cliente");
    t.Open();
    std::vector<DataSet::Registro> antes = t.leLinhas(nullptr, 20);
    ASSERT_EQ(antes.size(), 20u);
    const DataSet::Registro ultima = antes.back();
    for (int volta = 0; volta < 2; ++volta) {
        // the first rows let go: the next ones are written over them
        antes.clear();
        const auto linhas = volta ? t.leLinhas(nullptr, 20) : t.leLinhas(&ultima, 20);
        ASSERT_EQ(linhas.size(), 20u) << volta;
        for (const auto& r : linhas) {
            const qint64 numero = t.valorEm(r, "Numero").toLongLong();
            const QVariant data = t.valorEm(r, "Emissao");
            EXPECT_EQ(data.isNull(), esperada(numero).isNull()) << numero;
            if (!data.isNull())
                EXPECT_EQ(data.toDate(), esperada(numero).toDate()) << numero;
        }
    }
}

TEST_P(Dataset, PrimeiraPaginaDoTamanhoDaGradeLidaUmaVez)
{
    clientes(200);
    teste::LeiturasSqlite leituras(banco());
    Table t("Cliente");
    t.SetPaginaInicial(31);
    t.Open();
    leituras.zera();
    // The grid's first rows come from the cursor's page, and walking the
    // thirty rows it shows reads nothing more.
    const auto grade = t.leLinhas(nullptr, 31);
    ASSERT_EQ(grade.size(), 31u);
    QList<qint64> lidos;
    for (int i = 0; i < 30; ++i, t.Next())
        lidos << t["Codigo"].AsInteger();
    if (leituras.conta())
        EXPECT_EQ(leituras.total(), 0);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(lidos[i], i + 1);
        EXPECT_EQ(t.valorEm(grade[size_t(i)], "Codigo").toLongLong(), i + 1);
    }
    // The rest still follows in order.
    t.First();
    QList<qint64> todos, esperado;
    for (; !t.Eof(); t.Next())
        todos << t["Codigo"].AsInteger();
    for (int i = 1; i <= 200; ++i)
        esperado << i;
    EXPECT_EQ(todos, esperado);
    // A cursor standing elsewhere does not hand its rows as the first ones.
    ASSERT_TRUE(t.FindKey({1, 150}));
    const auto primeiras = t.leLinhas(nullptr, 3);
    ASSERT_EQ(primeiras.size(), 3u);
    EXPECT_EQ(t.valorEm(primeiras[0], "Codigo").toLongLong(), 1);
}

TEST_P(Dataset, LinhasDaGradeVemDoQueOCursorTemELidasCelulaACelula)
{
    clientes(200);
    // Every cell of a grid's row reads as the field does on that row, in
    // the search's order (by name) and the key's.
    auto confere = [](Table& t, const DataSet::Registro& r, const char* como) {
        Table cheia("Cliente");
        cheia.Open();
        cheia["Limite"].DisplayFormat = "#,##0.00";
        const qint64 codigo = t.valorEm(r, "Codigo").toLongLong();
        ASSERT_TRUE(cheia.FindKey({1, codigo})) << como;
        for (int i = 0; i < t.FieldCount(); ++i) {
            Field& f = t.Fields(i);
            EXPECT_EQ(t.textoEm(r, f), cheia[f.FieldName()].DisplayText()) << como << " " << f.FieldName().toStdString();
            EXPECT_EQ(t.valorEm(r, f.FieldName()), cheia[f.FieldName()].Value()) << como << " " << f.FieldName().toStdString();
        }
    };
    for (const char* indice : {"", "Nome"}) {
        teste::LeiturasSqlite leituras(banco());
        Table t("Cliente");
        t.SetIndexName(indice);
        t.SetPaginaInicial(20);
        t.Open();
        t["Limite"].DisplayFormat = "#,##0.00";
        t.FindNearest(*indice ? QVariantList{"NOME 1050"} : QVariantList{1, 50});
        const qint64 achado = t["Codigo"].AsInteger();
        // A search grid starting again at the row found takes the rows the
        // search read, and the rows after one it holds come from it too.
        leituras.zera();
        const auto grade = t.leLinhasDesdeAtual(10);
        ASSERT_EQ(grade.size(), 10u) << indice;
        EXPECT_TRUE(t.eLinhaAtual(grade[0])) << indice;
        EXPECT_FALSE(t.eLinhaAtual(grade[1])) << indice;
        const auto mais = t.leLinhas(&grade.back(), 5);
        ASSERT_EQ(mais.size(), 5u) << indice;
        if (leituras.conta())
            EXPECT_EQ(leituras.total(), 0) << indice;
        EXPECT_EQ(t.valorEm(grade[0], "Codigo").toLongLong(), achado);
        // The same rows as a fresh read after the row found.
        Table outra("Cliente");
        outra.SetIndexName(indice);
        outra.Open();
        const DataSet::Registro daOutra = [&] {
            outra.Locate("Codigo", achado);
            return outra.registroAtual();
        }();
        const auto frescas = outra.leLinhas(&daOutra, 14);
        ASSERT_EQ(frescas.size(), 14u);
        for (size_t i = 0; i < 14; ++i)
            EXPECT_EQ(t.valorEm(i < 9 ? grade[i + 1] : mais[i - 9], "Codigo"), outra.valorEm(frescas[i], "Codigo")) << indice << i;
        confere(t, grade[3], indice);
        confere(t, mais[4], indice);
        // Going to one of them moves the cursor there.
        t.vaiPara(grade[4]);
        EXPECT_EQ(t["Codigo"].AsInteger(), t.valorEm(grade[4], "Codigo").toLongLong());
        EXPECT_EQ(t["Nome"].AsString(), t.valorEm(grade[4], "Nome").toString());
        // The grid finds it among its rows, looking beside a hint first.
        EXPECT_EQ(t.posicaoDaAtual(grade, 3), 4) << indice;
        EXPECT_EQ(t.posicaoDaAtual(grade, 9), 4) << indice;
        EXPECT_EQ(t.posicaoDaAtual(mais), -1) << indice;
        // A key being edited is the row's as typed, not as its page holds it.
        t.Edit();
        t["Codigo"].SetAsInteger(int(t.valorEm(grade[7], "Codigo").toLongLong()));
        EXPECT_EQ(t.posicaoDaAtual(grade, 4), 7) << indice;
        t.Cancel();
        EXPECT_EQ(t.posicaoDaAtual(grade, 7), 4) << indice;
        // Rows kept past the cursor's closing are read again by their key.
        t.Close();
        t.Open();
        confere(t, grade[5], indice);
        t.vaiPara(grade[6]);
        EXPECT_EQ(t["Cidade"].AsString(), t.valorEm(grade[6], "Cidade").toString()) << indice;
        EXPECT_TRUE(t.eLinhaAtual(grade[6])) << indice;
        EXPECT_EQ(t.posicaoDaAtual(grade, 0), 6) << indice; // by its key now
    }
}

TEST_P(Dataset, TextosDaGradeSaoOsDosCamposEmCadaTipoEFormato)
{
    // A grid's cell shows what the field shows with the cursor on that row,
    // for every type, masked or not, however the row reached the grid.
    Catalogo::global().define(Tabela("TextosGrade")
                                  .integer("Codigo").smallint("Pequeno").str("Nome", 30).flt("Valor").currency("Preco")
                                  .bcd("Taxa").date("Dia").datetime("Quando").time("Hora").boolean("Ativo").memo("Obs")
                                  .chave("Codigo"));
    struct Caso {
        QVariantList valores; // Pequeno .. Obs
        QStringList textos;   // the texts without masks, Codigo first
    };
    const QVariant nulo;
    const Caso casos[] = {
        {{-5, QString::fromUtf8("Ação São João"), 1234567.891, 0.0005, -12.5, QDate(2024, 2, 29),
          QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)), QTime(8, 5, 9), true, "linha"},
         {"1", "-5", QString::fromUtf8("Ação São João"), "1234567,891", "0,0005", "-12,5", "29/02/2024",
          "31/12/2024 23:59:58", "08:05:09", "True", "linha"}},
        {{nulo, nulo, nulo, nulo, nulo, nulo, nulo, nulo, nulo, nulo}, {"2", "", "", "", "", "", "", "", "", "", ""}},
        {{0, "simples", 0.0, -1234.5, 0.0, QDate(1999, 12, 31), QDateTime(QDate(2023, 1, 1), QTime(0, 0)), QTime(0, 0),
          false, ""},
         {"3", "0", "simples", "0", "-1234,5", "0", "31/12/1999", "01/01/2023", "00:00:00", "False", ""}},
        {{32767, "x", 1e-6, 99999999.9999, 1e-4, QDate(2000, 1, 1), nulo, nulo, nulo, nulo},
         {"4", "32767", "x", "1E-6", "99999999,9999", "0,0001", "01/01/2000", "", "", "", ""}},
        {{-32768, "y", 1.0 / 3, -0.01, 100000.0, nulo, nulo, nulo, nulo, nulo},
         {"5", "-32768", "y", "0,333333333333333", "-0,01", "100000", "", "", "", "", ""}},
        {{1, "z", -0.00001, 1e-4, 0.0, nulo, nulo, nulo, nulo, nulo},
         {"6", "1", "z", "-0,00001", "0,0001", "0", "", "", "", "", ""}},
        {{2, "w", 0.1 + 0.2, 12.34, 0.0, nulo, nulo, nulo, nulo, nulo},
         {"7", "2", "w", "0,3", "12,34", "0", "", "", "", "", ""}},
        {{3, "v", 12.3456789, 0.0, 0.0, nulo, nulo, nulo, nulo, nulo},
         {"8", "3", "v", "12,3456789", "0", "0", "", "", "", "", ""}},
        {{4, "u", 1e11, 0.0, 0.0, nulo, nulo, nulo, nulo, nulo},
         {"9", "4", "u", "100000000000", "0", "0", "", "", "", "", ""}},
        {{5, "t", -98765.4321, 0.0, 0.0, nulo, nulo, nulo, nulo, nulo},
         {"10", "5", "t", "-98765,4321", "0", "0", "", "", "", "", ""}},
    };
    const QStringList nomes{"Codigo", "Pequeno", "Nome", "Valor", "Preco", "Taxa", "Dia", "Quando", "Hora", "Ativo", "Obs"};
    {
        Table t("TextosGrade");
        t.Open();
        int codigo = 0;
        for (const Caso& c : casos) {
            t.Append();
            t["Codigo"].SetAsInteger(++codigo);
            for (int i = 0; i < c.valores.size(); ++i)
                t[nomes[i + 1]].SetValue(c.valores[i]);
            t.Post();
        }
    }
    const QHash<QString, QString> mascaras{{"Pequeno", "000"},
                                           {"Valor", "#,##0.00"},
                                           {"Preco", "#,##0.0000;(#,##0.00);'zero'"},
                                           {"Taxa", "0.0"},
                                           {"Dia", "dd/mm/yy"},
                                           {"Nome", "#"}};
    for (const bool comMascaras : {false, true}) {
        const auto mascara = [&](Table& t) {
            for (auto it = mascaras.begin(); it != mascaras.end(); ++it)
                t[it.key()].DisplayFormat = comMascaras ? it.value() : QString();
        };
        Table t("TextosGrade");
        t.SetPaginaInicial(4);
        t.Open();
        mascara(t);
        Table cursor("TextosGrade");
        cursor.Open();
        mascara(cursor);
        const auto confere = [&](const DataSet::Registro& r, const char* como) {
            const qint64 codigo = t.valorEm(r, "Codigo").toLongLong();
            ASSERT_TRUE(codigo >= 1 && codigo <= qint64(std::size(casos))) << como;
            ASSERT_TRUE(cursor.FindKey({codigo})) << como;
            const Caso& c = casos[codigo - 1];
            for (int i = 0; i < nomes.size(); ++i) {
                const std::string onde = std::string(como) + " " + std::to_string(codigo) + " " + nomes[i].toStdString() +
                                         (comMascaras ? " mask" : "");
                Field& f = t[nomes[i]];
                const QString texto = t.textoEm(r, f);
                EXPECT_EQ(texto, cursor[nomes[i]].DisplayText()) << onde;
                if (!comMascaras || !mascaras.contains(nomes[i]))
                    EXPECT_EQ(texto, c.textos[i]) << onde;
                else if (tipoNumerico(f.DataType()) && !cursor[nomes[i]].IsNull())
                    EXPECT_EQ(texto, FormatFloat(mascaras[nomes[i]], cursor[nomes[i]].AsFloat())) << onde;
            }
        };
        // the rows of a page, read on past the first, and those a seek hands
        // over with their key slots already filled
        const auto linhas = t.leLinhas(nullptr, int(std::size(casos)));
        ASSERT_EQ(linhas.size(), std::size(casos));
        for (const auto& r : linhas)
            confere(r, "page");
        ASSERT_TRUE(t.FindKey({3}));
        for (const auto& r : t.leLinhasDesdeAtual(5))
            confere(r, "seek");
        // rows kept across a reopening: read again by their key
        t.Close();
        t.Open();
        mascara(t);
        confere(linhas[0], "kept");
        confere(linhas[8], "kept");
    }
    // A few masked texts spelt out.
    Table t("TextosGrade");
    t.Open();
    t["Valor"].DisplayFormat = "#,##0.00";
    t["Preco"].DisplayFormat = "#,##0.0000;(#,##0.00);'zero'";
    t["Pequeno"].DisplayFormat = "000";
    t["Dia"].DisplayFormat = "dd/mm/yy";
    const auto l = t.leLinhas(nullptr, 5);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(t.textoEm(l[0], t["Valor"]), "1.234.567,89");
    EXPECT_EQ(t.textoEm(l[0], t["Pequeno"]), "-005");
    EXPECT_EQ(t.textoEm(l[0], t["Dia"]), "29/02/24");
    EXPECT_EQ(t.textoEm(l[2], t["Preco"]), "(1.234,50)");
    EXPECT_EQ(t.textoEm(l[3], t["Preco"]), "99.999.999,9999");
    EXPECT_EQ(t.textoEm(l[4], t["Valor"]), "0,33");
    EXPECT_EQ(t.textoEm(l[2], t["Valor"]), "0,00");
    EXPECT_EQ(t.textoEm(l[1], t["Valor"]), "");
    // a mask changed on the same field is taken at once
    t["Valor"].DisplayFormat = "0.0";
    EXPECT_EQ(t.textoEm(l[0], t["Valor"]), "1234567,9");
}

TEST_P(Dataset, LinhasDeUmLeitorFicamComoForamLidasEnquantoOutrasSaoLidas)
{
    // A search grid drops its rows at each keystroke and takes the next
    // screenful: the rows a reader still holds, or wrote to, never change
    // under it, and a row read later never shows a value of one before it
    // (the city, in the order here, is empty on every third client).
    clientes(200);
    Table t("Cliente");
    t.SetIndexFieldNames("Filial;Cidade;Codigo");
    t.SetPaginaInicial(10);
    t.Open();
    Table fresca("Cliente");
    fresca.Open();
    struct Lido {
        qint64 codigo;
        QVariant cidade, nome;
    };
    auto le = [&](const std::vector<DataSet::Registro>& linhas) {
        std::vector<Lido> r;
        for (const auto& l : linhas)
            r.push_back({t.valorEm(l, "Codigo").toLongLong(), t.valorEm(l, "Cidade"), t.valorEm(l, "Nome")});
        return r;
    };
    auto confere = [&](const std::vector<Lido>& lidos, const char* como) {
        for (const auto& l : lidos) {
            ASSERT_TRUE(fresca.FindKey({1, l.codigo})) << como;
            EXPECT_EQ(l.cidade.toString(), fresca["Cidade"].AsString()) << como << " " << l.codigo;
            EXPECT_EQ(l.cidade.isNull() || l.cidade.toString().isEmpty(), fresca["Cidade"].AsString().isEmpty()) << como;
            EXPECT_EQ(l.nome.toString(), fresca["Nome"].AsString()) << como << " " << l.codigo;
        }
    };
    const struct {
        QVariantList onde;
        const char* como;
    } buscas[] = {{{1, QVariant(), 0}, "sem cidade"}, {{1, "Cidade 1", 50}, "cidade 1"}, {{1, "Cidade 2", 0}, "cidade 2"},
                  {{1, QVariant(), 150}, "sem cidade de novo"}, {{1, "Cidade 1", 0}, "cidade 1 de novo"}};
    std::vector<DataSet::Registro> guardadas; // held by a reader through every search
    std::vector<Lido> comoEram;
    for (const auto& b : buscas) {
        for (int vez = 0; vez < 4; ++vez) {
            t.FindNearest(b.onde);
            auto grade = t.leLinhasDesdeAtual(10, 10);
            ASSERT_FALSE(grade.empty()) << b.como;
            const auto lidas = le(grade);
            confere(lidas, b.como);
            if (guardadas.empty()) {
                guardadas = grade;
                comoEram = lidas;
            }
            // A reader that writes to its row writes to its own copy.
            grade.front().fill(QStringLiteral("ESCRITO PELO LEITOR"));
        }
    }
    const auto agora = le(guardadas);
    ASSERT_EQ(agora.size(), comoEram.size());
    for (size_t i = 0; i < agora.size(); ++i) {
        EXPECT_EQ(agora[i].codigo, comoEram[i].codigo) << i;
        EXPECT_EQ(agora[i].nome, comoEram[i].nome) << i;
        EXPECT_EQ(agora[i].cidade, comoEram[i].cidade) << i;
    }
}

TEST_P(Dataset, OrdemSemIndiceLeAsMesmasLinhasQueComIndice)
{
    // SQLite copies a page's rows as its statement makes them. Without the
    // index behind an order the engine makes every row before it sorts;
    // the cursor must see that and read the plain columns instead.
    if (!banco().sqlite())
        GTEST_SKIP() << "SQLite only";
    clientes(300);
    struct Lido {
        QString nome, cidade;
        qint64 codigo;
        double limite;
        bool operator==(const Lido&) const = default;
    };
    auto le = [](bool paraTras) {
        Table t("Cliente");
        t.SetIndexName("Nome");
        t.Open();
        QList<Lido> r;
        auto um = [&] { r << Lido{t["Nome"].AsString(), t["Cidade"].AsString(), t["Codigo"].AsInteger(), t["Limite"].AsFloat()}; };
        if (paraTras)
            for (t.Last(); !t.Bof(); t.Prior())
                um();
        else
            for (t.First(); !t.Eof(); t.Next())
                um();
        return r;
    };
    const QList<Lido> comIndice = le(false);
    ASSERT_EQ(comIndice.size(), 300);
    sqlite3* db = sqliteDe(banco());
    QStringList indices;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                     "AND lower(tbl_name) = 'cliente'", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        indices << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    ASSERT_FALSE(indices.isEmpty());
    for (const auto& i : indices)
        ASSERT_EQ(sqlite3_exec(db, ("DROP INDEX \"" + i + "\"").toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(le(false), comIndice);
    QList<Lido> inverso = comIndice;
    std::reverse(inverso.begin(), inverso.end());
    EXPECT_EQ(le(true), inverso);
    // Nobody else's statement takes the copy for a page of its own.
    Query q;
    q.SetSQL("SELECT krav_linha(1, 'a') AS n");
    q.Open();
    EXPECT_EQ(q["n"].AsInteger(), -1);
}

TEST_P(Dataset, CursoresDeFormasDiferentesNaMesmaConexaoLeemCadaUmAsSuas)
{
    // Cursors of one table on one connection keep their statements
    // together by shape: open side by side, walked in turns and opened
    // again, each reads its own order, columns and filter.
    clientes(40);
    auto codigosOnde = [](const std::function<bool(int)>& f) {
        QList<qint64> r;
        for (int i = 1; i <= 40; ++i)
            if (f(i))
                r << i;
        return r;
    };
    QList<qint64> porNome = codigosOnde([](int) { return true; });
    std::sort(porNome.begin(), porNome.end(), [](qint64 a, qint64 b) { return (a * 37) % 40 < (b * 37) % 40; });
    const struct {
        std::function<void(Table&)> forma;
        QList<qint64> esperado;
    } casos[] = {
        {[](Table&) {}, codigosOnde([](int) { return true; })},
        {[](Table& t) { t.SetIndexName("Nome"); }, porNome},
        {[](Table& t) { t.SetCamposLidos({"Nome"}); }, codigosOnde([](int) { return true; })},
        {[](Table& t) { t.DefineFiltro("Limite > ?", {30.0}, {}, {}); }, codigosOnde([](int i) { return i > 20; })},
        {[](Table& t) { t.DefineFiltro("Limite < ?", {30.0}, {}, {}); }, codigosOnde([](int i) { return i * 1.5 < 30; })},
        {[](Table& t) { t.DefineFiltro(QString(), {}, {"Cidade"}, {"Cidade 1"}); }, codigosOnde([](int i) { return i % 3 == 1; })},
        {[](Table& t) { t.DefineFiltro(QString(), {}, {"Cidade"}, {QVariant()}); }, {}},
    };
    std::vector<std::unique_ptr<Table>> cursores;
    for (const auto& c : casos) {
        cursores.push_back(std::make_unique<Table>("Cliente"));
        cursores.back()->SetPaginaInicial(4);
        c.forma(*cursores.back());
    }
    for (int vez = 0; vez < 2; ++vez) {
        for (auto& t : cursores)
            t->Open();
        std::vector<QList<qint64>> lidos(cursores.size());
        for (bool algum = true; algum;) {
            algum = false;
            for (size_t k = 0; k < cursores.size(); ++k) {
                Table& t = *cursores[k];
                if (t.Eof())
                    continue;
                lidos[k] << t["Codigo"].AsInteger();
                EXPECT_EQ(t["Nome"].AsString().mid(5).toInt(), 1000 + (lidos[k].back() * 37) % 40);
                t.Next();
                algum = true;
            }
        }
        for (size_t k = 0; k < cursores.size(); ++k)
            EXPECT_EQ(lidos[k], casos[k].esperado) << "cursor " << k << ", vez " << vez;
        for (auto& t : cursores)
            t->Close();
    }

    // Searches of different fields on two cursors of one shape.
    Table a("Cliente"), b("Cliente");
    a.Open();
    b.Open();
    const QString nome5 = QStringLiteral("nome %1").arg(1000 + (5 * 37) % 40);
    ASSERT_TRUE(a.Locate("Nome", nome5));
    ASSERT_TRUE(b.Locate("Cidade", "Cidade 2"));
    EXPECT_EQ(a["Codigo"].AsInteger(), 5);
    EXPECT_EQ(b["Codigo"].AsInteger(), 2);
    ASSERT_TRUE(a.Locate("Cidade", "Cidade 1"));
    ASSERT_TRUE(b.Locate("Nome", nome5));
    EXPECT_EQ(a["Codigo"].AsInteger(), 1);
    EXPECT_EQ(b["Codigo"].AsInteger(), 5);
    EXPECT_EQ(a.Lookup("Codigo", {7}, "Nome").toString(), QStringLiteral("nome %1").arg(1000 + (7 * 37) % 40));
    EXPECT_EQ(b.Lookup("Nome", {nome5}, "Codigo").toLongLong(), 5);
}

TEST_P(Dataset, TabelaDeclaradaDeNovoLidaComONovoLeiaute)
{
    // A layout declared again under the same name (an index over other
    // fields, one more column): cursors opened afterwards follow it.
    auto declara = [](const char* indice, bool comExtra) {
        Tabela t("FormaNova");
        t.integer("Codigo").str("Nome", 20).integer("Valor");
        if (comExtra)
            t.str("Extra", 10);
        Catalogo::global().define(t.chave("Codigo").indice("Ordem", indice));
    };
    declara("Nome", false);
    {
        Table t("FormaNova");
        t.Open();
        for (int i = 1; i <= 3; ++i) {
            t.Append();
            t["Codigo"].SetAsInteger(i);
            t["Nome"].SetAsString(QStringLiteral("n%1").arg(4 - i));
            t["Valor"].SetAsInteger(i % 2 ? 10 * i : -i);
            t.Post();
        }
    }
    Table t("FormaNova");
    t.SetIndexName("Ordem");
    t.Open();
    EXPECT_EQ(codigos(t), (QList<qint64>{3, 2, 1}));
    t.Close();
    declara("Valor", true);
    banco().esqueceTabelas(); // the new column is added on the next use
    t.Open();
    EXPECT_EQ(codigos(t), (QList<qint64>{2, 1, 3}));
    ASSERT_NE(t.FindField("Extra"), nullptr);
    t.First();
    t.Edit();
    t["Extra"].SetAsString("x");
    t.Post();
    t.Close();
    Table outra("FormaNova");
    outra.Open();
    ASSERT_TRUE(outra.Locate("Extra", "x"));
    EXPECT_EQ(outra["Codigo"].AsInteger(), 2);
}

} // namespace

TEST_P(Dataset, LeiturasDePaginaGanhamOPlanoGuardadoNoPostgres)
{
    // Seeks of one shape run again and again (a search per keystroke, a
    // detail per move): PostgreSQL must come to reuse their plan, not plan
    // each run anew, which costs the server more than the seek.
    if (GetParam() != Motor::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL's plans";
    {
        Table c("Cliente");
        c.Open(); // its table made
    }
    // A table the planner knows to be large: a tenth of it is many pages.
    QSqlQuery q(banco().db());
    ASSERT_TRUE(q.exec("INSERT INTO Cliente (Filial, Codigo, Nome) SELECT 1, g, 'nome ' || (100000 + g) "
                       "FROM generate_series(1, 50000) g"));
    ASSERT_TRUE(q.exec("ANALYZE Cliente"));
    Table t("Cliente");
    t.SetIndexName("Nome");
    t.Open();
    for (int i = 1; i <= 12; ++i) {
        const QString nome = QString("nome %1").arg(100000 + i * 997);
        t.FindNearest({nome});
        EXPECT_EQ(t["Nome"].AsString(), nome);
    }
    ASSERT_TRUE(q.exec("SELECT statement, generic_plans, custom_plans FROM pg_prepared_statements "
                       "WHERE statement ILIKE '%FROM cliente%' AND statement ILIKE '%LIMIT%' AND statement LIKE '%>=%'"));
    qint64 genericos = 0, proprios = 0;
    QStringList vistos;
    while (q.next()) {
        vistos << q.value(0).toString();
        genericos += q.value(1).toLongLong();
        proprios += q.value(2).toLongLong();
    }
    ASSERT_FALSE(vistos.isEmpty());
    EXPECT_GE(genericos, 6) << vistos.join('\n').toStdString();
    EXPECT_LE(proprios, 6) << vistos.join('\n').toStdString();
}

TEST_P(Dataset, PaginaPedidaAntesDeOutrosComandosLeOQueElesMudaram)
{
    // On PostgreSQL a walk's next page is sent before it is asked for;
    // whatever else runs on the connection meanwhile (through Qt's driver,
    // on the connection's own interface, in a transaction) comes first, and
    // the page shows what it changed.
    clientes(2000);
    const bool pg = GetParam() == Motor::PostgreSQL;
    Table t("Cliente");
    t.Open();
    QList<std::pair<qint64, QString>> lidos;
    int i = 0;
    for (t.First(); !t.Eof(); t.Next(), ++i) {
        lidos.append({t["Codigo"].AsInteger(), t["Cidade"].AsString()});
        if (i != 20 && i != 120 && i != 500)
            continue;
        // The rows changed lie in the page on its way.
        EXPECT_EQ(direto(banco()).antecipada.has_value(), pg) << i;
        if (i == 20) {
            QSqlQuery q(banco().db());
            ASSERT_TRUE(q.exec("DELETE FROM Cliente WHERE Codigo = 100"));
        } else if (i == 120) {
            EXPECT_EQ(executaDireto(banco(), "UPDATE Cliente SET Cidade = ? WHERE Codigo = ?", {"Nova", 300}), 1);
        } else {
            Transacao tr(banco());
            banco().executa("DELETE FROM Cliente WHERE Codigo = ?", {1500});
            tr.confirma();
        }
    }
    QList<std::pair<qint64, QString>> esperados;
    for (int c = 1; c <= 2000; ++c)
        if (c != 100 && c != 1500)
            esperados.append({c, c == 300 ? QString("Nova") : c % 3 ? QString("Cidade %1").arg(c % 3) : QString()});
    EXPECT_EQ(lidos, esperados);

    // Two cursors of one shape walking side by side: each takes its own
    // pages, never the one sent ahead for the other.
    Table a("Cliente"), b("Cliente");
    a.Open();
    b.Open();
    a.First();
    ASSERT_TRUE(b.FindKey({1, 700}));
    QList<qint64> la, lb;
    while (!a.Eof() || !b.Eof()) {
        for (DataSet* d : {static_cast<DataSet*>(&a), static_cast<DataSet*>(&b)})
            if (!d->Eof()) {
                (d == &a ? la : lb) << (*d)["Codigo"].AsInteger();
                d->Next();
            }
    }
    QList<qint64> todos;
    for (const auto& [c, _] : esperados)
        todos << c;
    EXPECT_EQ(la, todos);
    EXPECT_EQ(lb, todos.mid(todos.indexOf(700)));
}

TEST_P(Dataset, DetalheDeMestreQueAndaLeSuasLinhasDeUmaVezEVeOQueSeEscreve)
{
    // An extension row per even item, following the items of one order as
    // they are walked: the extension's rows come in a fixed number of reads
    // whatever the number of items, and every write of the connection (a
    // cursor's post, bare SQL, a rollback) shows on the next move.
    defineExtensaoItens();
    constexpr int kItens = 30;
    {
        Table itens("PedidoItem"), ext("PedidoItemExt");
        itens.Open();
        ext.Open();
        Transacao tr(banco());
        for (int p = 1; p <= 2; ++p)
            for (int i = 1; i <= kItens; ++i) {
                itens.Append();
                itens["Filial"].SetAsInteger(1);
                itens["Numero"].SetAsInteger(p);
                itens["Item"].SetAsInteger(i);
                itens.Post();
                if (i % 2)
                    continue;
                ext.Append();
                ext["Filial"].SetAsInteger(1);
                ext["Numero"].SetAsInteger(p);
                ext["Item"].SetAsInteger(i);
                ext["Nota"].SetAsString(QString("p%1 i%2").arg(p).arg(i));
                ext.Post();
            }
        tr.confirma();
    }
    Table itens("PedidoItem"), ext("PedidoItemExt"), outro("PedidoItemExt");
    itens.Open();
    ext.SetMasterSource(&itens, "Filial;Numero;Item");
    ext.Open();
    outro.Open();
    auto esperado = [](int p, int i) { return i % 2 ? QString() : QString("p%1 i%2").arg(p).arg(i); };
    auto lido = [&] { return ext.Eof() ? QString() : ext["Nota"].AsString(); };
    for (int p = 1; p <= 2; ++p) {
        itens.SetRange({1, p}, {1, p});
        teste::LeiturasSqlite leituras(banco());
        int n = 0;
        for (itens.First(); !itens.Eof(); itens.Next(), ++n) {
            const int i = int(itens["Item"].AsInteger());
            EXPECT_EQ(lido(), esperado(p, i)) << p << " " << i;
            EXPECT_EQ(ext.Eof(), i % 2 == 1) << i;
        }
        EXPECT_EQ(n, kItens);
        if (leituras.conta())
            EXPECT_LE(leituras.total(), 4) << "items, their first extension, then the order's extensions at once";
    }
    // Writes while walking: each is seen on the next move.
    itens.SetRange({1, 1}, {1, 1});
    QString nota12, nota14, nota16, nota18;
    for (itens.First(); !itens.Eof(); itens.Next()) {
        const int i = int(itens["Item"].AsInteger());
        if (i == 10) {
            ASSERT_TRUE(outro.FindKey({1, 1, 12}));
            outro.Edit();
            outro["Nota"].SetAsString("editada");
            outro.Post();
            banco().executa("UPDATE PedidoItemExt SET Nota = ? WHERE Filial = 1 AND Numero = 1 AND Item = 14", {"sql"});
        } else if (i == 12) {
            nota12 = lido();
        } else if (i == 14) {
            nota14 = lido();
            Transacao tr(banco());
            banco().executa("UPDATE PedidoItemExt SET Nota = ? WHERE Filial = 1 AND Numero = 1 AND Item = 16", {"desfeita"});
            itens.Next();
            itens.Next();
            EXPECT_EQ(lido(), "desfeita") << "the transaction's own write";
            itens.Prior();
            itens.Prior();
        } else if (i == 16) {
            nota16 = lido();
        } else if (i == 18) {
            ext.Edit();
            ext["Nota"].SetAsString("no detalhe");
            ext.Post();
            itens.Prior();
            itens.Next();
            nota18 = lido();
        }
    }
    EXPECT_EQ(nota12, "editada");
    EXPECT_EQ(nota14, "sql");
    EXPECT_EQ(nota16, "p1 i16") << "undone";
    EXPECT_EQ(nota18, "no detalhe");
}

TEST_P(Dataset, DetalheQueSegueOMestreLeOsCamposDoMestreOndeEstiverem)
{
    // Extensions following items walked under a range: once an order's
    // block is read, each item gives only its item number, the order's
    // values standing for the items' read. A new range (also halfway
    // through a walk), another master with the link's fields at other
    // places, and the link spelt in another case each show their own rows.
    defineExtensaoItens();
    pedidosComItens(12, true);
    Table itens("PedidoItem"), ext("PedidoItemExt");
    itens.Open();
    ext.SetMasterSource(&itens, "filial;NUMERO;Item");
    ext.Open();
    auto esperado = [](int p) {
        QStringList r;
        for (int i = 1; i <= p % 4; ++i)
            r << QString("E%1-%2").arg(p).arg(i);
        return r;
    };
    auto anda = [&](DataSet& mestre) {
        QStringList r;
        for (mestre.First(); !mestre.Eof(); mestre.Next())
            r << (ext.Eof() ? QString("-") : ext["Nota"].AsString());
        return r;
    };
    for (const int p : {3, 7, 3, 11, 6}) {
        itens.SetRange({1, p}, {1, p});
        EXPECT_EQ(anda(itens), esperado(p)) << p;
    }
    itens.SetRange({1, 3}, {1, 3});
    itens.First();
    itens.Next();
    EXPECT_EQ(ext["Nota"].AsString(), "E3-2");
    itens.SetRange({1, 7}, {1, 7});
    itens.First();
    itens.Next();
    EXPECT_EQ(ext["Nota"].AsString(), "E7-2") << "the new range's order, not the block of the last";
    itens.Next();
    EXPECT_EQ(ext["Nota"].AsString(), "E7-3");

    Query q;
    q.SetSQL("SELECT Item, Numero, Filial FROM PedidoItem WHERE Filial = 1 AND Numero = 11 ORDER BY Item");
    q.Open();
    ext.SetMasterSource(&q, "Filial;Numero;Item");
    EXPECT_EQ(anda(q), esperado(11));
    ext.SetMasterSource(&itens, "Filial;Numero;Item");
    itens.SetRange({1, 2}, {1, 2});
    EXPECT_EQ(anda(itens), esperado(2));
}

TEST_P(Dataset, DetalheDeMestreEmInclusaoMostraAsLinhasDaInclusao)
{
    // A master going into insertion with a placeholder item number (order
    // 3's item 3, as a template row would): its detail shows the rows of
    // the link values of that moment through its own Append, Cancel and
    // Post, though the master's item number changes meanwhile (to item 2,
    // which has its own row): not the rows of the item walked before (a
    // reload lost), nor of the master's later values.
    defineExtensaoItens();
    pedidosComItens(4, true);
    Table ped("Pedido"), itens("PedidoItem"), ext("PedidoItemExt");
    ped.Open();
    ASSERT_TRUE(ped.FindKey({1, 3}));
    itens.SetMasterSource(&ped, "Filial;Numero");
    itens.Open();
    ext.SetMasterSource(&itens, "Filial;Numero;Item");
    ext.Open();
    itens.OnNewRecord = [](DataSet& d) { d["Item"].SetAsInteger(3); };
    auto nota = [&] { return ext.Eof() ? QString("-") : ext["Nota"].AsString(); };
    ASSERT_EQ(nota(), "E3-1");

    {
        teste::LeiturasSqlite leituras(banco());
        itens.Append();
        itens["Item"].SetAsInteger(2);
        ext.Append();
        EXPECT_EQ(ext["Item"].AsInteger(), 2) << "a new row takes the master's values as they stand";
        ext["Nota"].SetAsString("modelo");
        EXPECT_EQ(ext["Nota"].AsString(), "modelo");
        ext.Cancel();
        if (leituras.conta())
            EXPECT_EQ(leituras.total(), 0) << "nothing read the rows yet";
    }
    EXPECT_EQ(nota(), "E3-3") << "the rows of the master's values as it went into insertion";
    EXPECT_FALSE(ext.Eof());
    ext.Next();
    EXPECT_TRUE(ext.Eof());
    itens.Cancel();
    EXPECT_EQ(nota(), "E3-1");

    // A move of the detail while inserting gives the new row up first.
    itens.Append();
    itens["Item"].SetAsInteger(2);
    ext.Append();
    ext.First();
    EXPECT_EQ(ext.State(), dsBrowse);
    EXPECT_EQ(nota(), "E3-3");
    itens.Cancel();

    // A row posted while the rows are still owed is the one shown.
    itens.Append();
    itens["Item"].SetAsInteger(2);
    ext.Append();
    ext["Item"].SetAsInteger(9);
    ext["Nota"].SetAsString("gravada");
    ext.Post();
    EXPECT_EQ(nota(), "gravada");
    EXPECT_EQ(ext["Item"].AsInteger(), 9);
    itens.Cancel();
    EXPECT_EQ(nota(), "E3-1");

    // The master posted: the detail follows the master's new row.
    itens.Append();
    itens["Item"].SetAsInteger(9);
    itens["Produto"].SetAsString("P3-9");
    itens.Post();
    EXPECT_EQ(nota(), "gravada");
    itens.First();
    EXPECT_EQ(nota(), "E3-1");
    Table conferida("PedidoItemExt");
    conferida.Open();
    EXPECT_FALSE(conferida.FindKey({1, 3, 2}) && conferida["Nota"].AsString() != "E3-2") << "the cancelled row wrote nothing";
    EXPECT_TRUE(conferida.FindKey({1, 3, 9}));
}

TEST_P(Dataset, DetalheComMaisLinhasQueUmaPaginaVoltaAoInicioDelas)
{
    // Orders of 150 items walked under a branch's range, forwards, back and
    // to the same order again: an order's items exceed the items' first
    // page, and every visit of an order shows all its items from the first,
    // whichever order came before.
    constexpr int kItens = 150;
    pedidosLongos(3, kItens);
    Table ped("Pedido"), itens("PedidoItem");
    ped.SetRange({1}, {1});
    ped.Open();
    itens.SetMasterSource(&ped, "Filial;Numero");
    itens.Open();
    auto confere = [&](int p) {
        ASSERT_EQ(ped["Numero"].AsInteger(), p);
        int n = 0;
        for (itens.First(); !itens.Eof(); itens.Next())
            EXPECT_EQ(itens["Produto"].AsString(), QString("P%1-%2").arg(p).arg(++n)) << p;
        EXPECT_EQ(n, kItens) << p;
    };
    ped.First();
    confere(1);
    for (int vez = 0; vez < 2; ++vez) { // the same order again, nothing between
        ASSERT_TRUE(ped.FindKey({1, 1}));
        confere(1);
    }
    ped.Next();
    confere(2);
    ped.Prior();
    confere(1);
    ped.Next();
    confere(2);
    ped.Next();
    confere(3);
    ped.First();
    confere(1);
}

TEST_P(Dataset, ExtensaoLidaEmParteLeOQueForPedidoNumaLeituraPorDocumento)
{
    // Items' extension rows read with one of their fields, under orders of
    // 30 items: fields left out and asked on every item (one, then every
    // field of the row) show each row's value and are read with the
    // order's block, not once per item; the next order reads them with the
    // rest and costs what a walk of the first field alone cost. Counted on
    // a second set of cursors, whose statements the connection already has.
    Catalogo::global().define(Tabela("PedidoItemLargo")
                                  .smallint("Filial").integer("Numero").smallint("Item").str("Nota", 20)
                                  .flt("Peso").str("Obs", 30).integer("Caixa")
                                  .chave("Filial;Numero;Item"));
    constexpr int kItens = 30;
    auto nota = [](int p, int i) { return QString("N%1-%2").arg(p).arg(i); };
    auto obs = [](int p, int i) { return i % 5 ? QString("O%1-%2").arg(p).arg(i) : QString(); };
    {
        Table ext("PedidoItemLargo");
        ext.Open();
        pedidosLongos(8, kItens, [&](int p, int i) {
            ext.Append();
            ext["Filial"].SetAsInteger(1);
            ext["Numero"].SetAsInteger(p);
            ext["Item"].SetAsInteger(i);
            ext["Nota"].SetAsString(nota(p, i));
            ext["Peso"].SetAsFloat(i * 0.25);
            ext["Obs"].SetAsString(obs(p, i));
            ext["Caixa"].SetAsInteger(p * 100 + i);
            ext.Post();
        });
    }
    for (int base : {0, 4}) {
        SCOPED_TRACE(base);
        Table ped("Pedido"), itens("PedidoItem"), ext("PedidoItemLargo");
        ped.SetRange({1}, {1});
        ped.Open();
        itens.SetMasterSource(&ped, "Filial;Numero");
        itens.Open();
        ext.SetCamposLidos({"Nota"});
        ext.SetMasterSource(&itens, "Filial;Numero;Item");
        ext.Open();
        enum Le { SoNota, NotaEPeso, Todos };
        auto anda = [&](int p, Le le) {
            p += base;
            if (!ped.FindKey({1, p})) {
                ADD_FAILURE() << p;
                return;
            }
            int i = 0;
            for (itens.First(); !itens.Eof(); itens.Next()) {
                ++i;
                EXPECT_EQ(ext["Nota"].AsString(), nota(p, i)) << p << "/" << i;
                if (le == SoNota)
                    continue;
                EXPECT_EQ(ext["Peso"].AsFloat(), i * 0.25) << p << "/" << i;
                if (le == NotaEPeso)
                    continue;
                for (int k = 0; k < ext.FieldCount(); ++k)
                    (void)ext.Fields(k).Value();
                EXPECT_EQ(ext["Obs"].AsString(), obs(p, i)) << p << "/" << i;
                EXPECT_EQ(ext["Caixa"].AsInteger(), p * 100 + i) << p << "/" << i;
                EXPECT_EQ(ext["Item"].AsInteger(), i);
            }
            EXPECT_EQ(i, kItens) << p;
        };
        anda(1, SoNota);
        anda(2, SoNota);
        const quint64 soNota = statementsDe(banco(), [&] { anda(1, SoNota); });
        const quint64 umMais = statementsDe(banco(), [&] { anda(3, NotaEPeso); });
        const quint64 todos = statementsDe(banco(), [&] { anda(4, Todos); });
        const quint64 comOResto = statementsDe(banco(), [&] { anda(2, Todos); });
        const quint64 depois = statementsDe(banco(), [&] { anda(3, SoNota); });
        if (base == 0)
            continue;
        EXPECT_EQ(soNota, 2u) << "the items and, at the first item, the extension rows of them all";
        EXPECT_LE(umMais, soNota + 2) << "one field more";
        EXPECT_LE(todos, soNota + 2) << "every field";
        EXPECT_EQ(comOResto, soNota) << "read with the rest";
        EXPECT_EQ(depois, soNota);
    }
}

TEST_P(Dataset, DetalheDeMestreEmOutraOrdemLeAsLinhasDasChavesAdiante)
{
    // Orders walked by client (no field of the link held fixed): the items
    // of the orders the cursor holds ahead come in one read, not one read
    // per order, and each order still shows its own items only.
    constexpr int kPedidos = 40;
    pedidosComItens(kPedidos);
    Table ped("Pedido"), itens("PedidoItem");
    ped.SetIndexName("Cliente");
    ped.Open();
    itens.SetMasterSource(&ped, "Filial;Numero");
    itens.Open();
    teste::LeiturasSqlite leituras(banco());
    int vistos = 0;
    for (ped.First(); !ped.Eof(); ped.Next(), ++vistos) {
        const int p = int(ped["Numero"].AsInteger());
        QStringList lidos, esperados;
        for (itens.First(); !itens.Eof(); itens.Next())
            lidos << itens["Produto"].AsString();
        for (int i = 1; i <= p % 4; ++i)
            esperados << QString("P%1-%2").arg(p).arg(i);
        EXPECT_EQ(lidos, esperados) << p;
    }
    EXPECT_EQ(vistos, kPedidos);
    if (leituras.conta()) {
        EXPECT_LE(leituras.total(), 12) << "the orders' pages (in steps: the order has expressions) and four reads of "
                                            "the items, where one read per order would be more than forty";
        for (const QString& sql : leituras.varreduras()) // each order's items found by the key
            EXPECT_FALSE(sql.contains("PedidoItem")) << sql.toStdString();
    }
}

TEST_P(Dataset, DetalheRelidoPelaInclusaoDoMestreNaoLeOutraVez)
{
    // An extension put off at its item's move, then owing the rows of a
    // new item being included (the item screen's template), owes only
    // those: neither the inclusion of the item nor its own sends a
    // statement. Given up, both show the item they stood on.
    defineExtensaoItens();
    pedidosComItens(8, true);
    Table ped("Pedido"), itens("PedidoItem"), ext("PedidoItemExt");
    ped.Open();
    itens.SetMasterSource(&ped, "Filial;Numero");
    itens.Open();
    ext.SetMasterSource(&itens, "Filial;Numero;Item");
    ext.Open();
    auto idas = [&](const std::function<void()>& f) {
        teste::LeiturasSqlite leituras(banco());
        const quint64 antes = direto(banco()).idas;
        f();
        return banco().sqlite() ? quint64(leituras.total()) : direto(banco()).idas - antes;
    };
    ASSERT_TRUE(ped.Locate("Filial;Numero", QVariantList{1, 7}));
    itens.First();
    itens.Next(); // the extension is put off
    EXPECT_EQ(idas([&] { itens.Append(); }), 0u) << "nothing reads the extension yet";
    itens["Filial"].SetAsInteger(1);
    itens["Numero"].SetAsInteger(7);
    itens["Item"].SetAsInteger(9);
    EXPECT_EQ(idas([&] {
                  ext.Append();
                  EXPECT_EQ(ext["Item"].AsInteger(), 9);
                  ext.Cancel();
              }),
              0u);
    itens.Cancel();
    EXPECT_EQ(itens["Produto"].AsString(), "P7-2");
    EXPECT_EQ(ext["Nota"].AsString(), "E7-2");
}

TEST_P(Dataset, DetalheQueNinguemLeSoLeQuandoForLido)
{
    // Orders by client, their items and the items' extensions: a walk of
    // the orders that reads neither details costs what the orders alone
    // cost; what a detail shows when it is read is what it would have
    // read at the move, also for an extension read before its items.
    defineExtensaoItens();
    constexpr int kPedidos = 40;
    pedidosComItens(kPedidos, true);
    auto produtos = [](DataSet& d) {
        QStringList r;
        for (d.First(); !d.Eof(); d.Next())
            r << d["Produto"].AsString();
        return r;
    };
    auto esperados = [](int p) {
        QStringList r;
        for (int i = 1; i <= p % 4; ++i)
            r << QString("P%1-%2").arg(p).arg(i);
        return r;
    };
    // Statements sent while `f` runs.
    auto idas = [&](const std::function<void()>& f) {
        teste::LeiturasSqlite leituras(banco());
        const quint64 antes = direto(banco()).idas;
        f();
        return banco().sqlite() ? quint64(leituras.total()) : direto(banco()).idas - antes;
    };
    auto anda = [](Table& ped) {
        int n = 0;
        for (ped.First(); !ped.Eof(); ped.Next())
            n += int(ped["Numero"].AsInteger());
        return n;
    };
    quint64 soPedidos = 0;
    {
        Table ped("Pedido");
        ped.SetIndexName("Cliente");
        ped.Open();
        anda(ped);
        soPedidos = idas([&] { anda(ped); });
    }
    Table ped("Pedido"), itens("PedidoItem"), ext("PedidoItemExt");
    ped.SetIndexName("Cliente");
    ped.Open();
    itens.SetMasterSource(&ped, "Filial;Numero");
    itens.Open();
    ext.SetMasterSource(&itens, "Filial;Numero;Item");
    ext.Open();
    anda(ped);
    EXPECT_EQ(idas([&] { anda(ped); }), soPedidos) << "details nobody reads";

    struct Caso {
        const char* nome;
        int pedido;
        std::function<void()> antes; // between the move and the read
        std::function<void()> depois;
    };
    const Caso casos[] = {
        {"lido logo", 7, [] {}, [] {}},
        {"pedido sem itens", 8, [] {}, [] {}},
        {"extensão lida antes dos itens",
         14,
         [&] { EXPECT_EQ(ext["Nota"].AsString(), "E14-1"); },
         [] {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(ped.Locate("Filial;Numero", QVariantList{1, c.pedido}));
        ped.Next();
        ped.Prior(); // moves in between, nothing read
        c.antes();
        EXPECT_EQ(produtos(itens), esperados(c.pedido));
        c.depois();
    }
    // The extension follows the item the cursor stands on.
    ASSERT_TRUE(ped.Locate("Filial;Numero", QVariantList{1, 15}));
    itens.Last();
    EXPECT_EQ(ext["Nota"].AsString(), "E15-3");

    // A detail whose moves something watches reads at the move: its
    // scroll event sees the master's row.
    QStringList vistos;
    itens.AfterScroll = [&](DataSet& d) { vistos << (d.Eof() ? QString() : d["Produto"].AsString()); };
    ASSERT_TRUE(ped.Locate("Filial;Numero", QVariantList{1, 2}));
    EXPECT_EQ(vistos, QStringList({"P2-1"}));
}

TEST_P(Dataset, LinhaDeUmaAberturaAnteriorNaoSeLeDaPaginaDela)
{
    // A grid may still hold rows a cursor handed out before it was opened
    // again on a table of the same width and another order of fields:
    // their pages name the opening that handed them out, so the new
    // opening reads such a row again by its key instead of taking its
    // fields' slots from the old page (where the name is the city).
    clientes(8);
    // The client's fields with the name and the city changed round.
    Catalogo::global().define(Tabela("ClienteOutraOrdem")
                                  .smallint("Filial").integer("Codigo").str("Cidade", 30).str("Nome", 40)
                                  .flt("Limite").currency("Saldo").date("Cadastro").boolean("Ativo").memo("Obs")
                                  .chave("Filial;Codigo"));
    {
        Table o("ClienteOutraOrdem");
        o.Open();
        for (int i = 1; i <= 8; ++i) {
            o.Append();
            o["Filial"].SetAsInteger(1);
            o["Codigo"].SetAsInteger(i);
            o["Cidade"].SetAsString("LUGAR");
            o["Nome"].SetAsString(QString("OUTRO %1").arg(i));
            o.Post();
        }
    }
    Table t("Cliente");
    t.Open();
    const auto antigas = t.leLinhasDesdeAtual(5, 5);
    ASSERT_EQ(antigas.size(), 5u);
    for (const auto& r : antigas)
        EXPECT_TRUE(t.valorEm(r, "Nome").toString().startsWith("nome", Qt::CaseInsensitive));
    t.Close();
    t.SetTableName("ClienteOutraOrdem");
    t.Open();
    for (const auto& r : antigas) {
        const qint64 codigo = r.at(1).toLongLong();
        EXPECT_EQ(t.valorEm(r, "Nome").toString(), QString("OUTRO %1").arg(codigo));
        EXPECT_EQ(t.valorEm(r, "Cidade").toString(), "LUGAR");
    }
}

// A grid's rows are rewritten in place through this: a value it takes for
// an integer must be one that is an integer, not a null of the type (the
// engine's null: written over, it would stay null) nor another kind, and a
// write must not reach a copy handed out before.
TEST(Dataset, ProprioDoTipoSoDaOValorQueEDoTipo)
{
    struct Caso {
        const char* nome;
        QVariant v;
        bool inteiro;
    };
    const Caso casos[] = {{"inteiro", QVariant::fromValue(qlonglong(42)), true},
                          {"nulo do tipo", QVariant(QMetaType::fromType<qlonglong>()), false},
                          {"int", QVariant(42), false},
                          {"texto", QVariant(QStringLiteral("42")), false},
                          {"vazio", QVariant(), false}};
    for (const Caso& c : casos) {
        QVariant v = c.v;
        const QVariant antes = v;
        qlonglong* n = cursores::proprioDoTipo<qlonglong>(v);
        EXPECT_EQ(n != nullptr, c.inteiro) << c.nome;
        if (!n)
            continue;
        *n = 7;
        EXPECT_EQ(v.toLongLong(), 7) << c.nome;
        EXPECT_FALSE(v.isNull()) << c.nome;
        EXPECT_EQ(antes.toLongLong(), 42) << c.nome;
    }
}
