// The invoice window's own rules on both engines: the parameters read at
// creation, what creation leaves, the close rules, the list's colours,
// filter, printed list and refresh, the print and consult commands, the
// block rights and the item list's buttons; then the window itself.

#include "fatura_fixture.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/TfoMovFatura.h"
#include "invoicing/tela/acoes_nfe_fatura.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/lista_notas.h"
#include "invoicing/tela/painel_lista_notas.h"

#include "data/dataset.h"
#include "print/layouts.h"
#include "print/letras_alt.h"
#include "services/log_sistema.h"
#include "services/permissoes.h"
#include "services/tabelas_servicos.h"
#include "support/dialogos_roteiro.h"
#include "support/letras_teste.h"
#include "ui/edit_dados.h"
#include "ui/grade_dados.h"
#include "ui/janela_documento.h"

#include <stdexcept>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTableView>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest/QTest>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Print and consult both raise this text when the current document can no longer be found,
// although its wording speaks of altering; ConsultarEDocumentoSumido scripts it for the two
// commands.
const QString kNaoLocalizou = QStringLiteral("Erro ao tentar localizar a nf para alteração!");

// Writes a small set of documents, then builds the header logic and the window logic over the
// shared data module. Printing and the transport screen are replaced by recorders, so a test can
// read what a command did without a window. Creation is not run by SetUp: a test calls cria(), or
// FormCreate() itself once it has set the parameters and the installation it wants.
class JanelaFatura : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasMovPed();
        // Natuoper serves the nature rules of printing and of the item list, NomLista the price
        // lists read at creation, and Estproma the item search.
        for (const char* t : {"Natuoper", "NomLista", "Histest", "Estproma"})
            banco().garanteTabela(QString::fromLatin1(t));
        // The two natures differ in what printing sets: 5102 leads to "0" in SistemaDuplicata and
        // 199 to "1". Nature 5405 is not written, and that is what makes document 124 fail when
        // printed.
        natureza(5102, "");
        natureza(199, "");
        // 120..125 of branch 1, one of branch 2
        nota(120, {{"Nat_Oper", 5102}, {"DT_ENTRADA", QDate(2026, 3, 10)}});
        // The one annulled document and the one with nature 199. Its date of 12 March also makes
        // it the single match for 11 to 12 March, since 120 is dated the 10th and the others keep
        // the default 15th.
        nota(121, {{"Nat_Oper", 199}, {"DT_ENTRADA", QDate(2026, 3, 12)}, {"Anulada", true}});
        // Key and protocol together make this the authorised NF-e: blue in the list, and the
        // document for which printing asks about the DANFE.
        nota(122, {{"Nat_Oper", 5102}, {"ChaveAcesso", QString(44, QLatin1Char('1'))}, {"Protocolo", "135"}});
        // It has a key but no protocol, and another system's letter. The electronic filter still
        // finds it, while consulting it goes to the listing instead of the NF-e manager.
        nota(123, {{"Nat_Oper", 5102}, {"SISTEMA", "S"}, {"ChaveAcesso", QString(44, QLatin1Char('2'))}});
        nota(124, {{"Nat_Oper", 5405}, {"COMPLNATOP", "X"}});
        // Type 4 and already delivered, so both the type filter and "Entrega realizada" find this
        // document alone. The rights and item list tests also use it or its type as the
        // counterexample to type 1.
        nota(125, {{"Nat_Oper", 5102}, {"Tipo_Nota", 4}, {"RetornoCanhoto", true}});
        // This row must stay out of the list: the table holds seven documents, the branch shows
        // six.
        teste::gravaLinha("Notas", {{"Filial", 2}, {"Num_Nota", 126}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                    {"DT_ENTRADA", QDate(2026, 3, 1)}, {"SISTEMA", "F"}});
        // The window logic keeps working on *logica_, so logica_ is built first and, in TearDown,
        // released after it.
        logica_ = std::make_unique<MovFaturaLogica>(tela_, DMMovPed());
        janela_ = std::make_unique<JanelaFaturaLogica>(*logica_, DMMovPed());
        // Notes the mode and the document current at the moment of printing. A plain print of 120
        // gives ":120", a consult gives "C:120", so a wrong mode or a moved cursor shows in the
        // same text.
        janela_->imprimeNota = [this] { impressoes_ << logica_->ModoEdicaoNota + QLatin1Char(':') + numero(); };
        janela_->mostraTransporte = [this] { ++transportes_; };
    }
    void TearDown() override
    {
        lista_.reset();
        janela_.reset();
        logica_.reset();
        // The callback lives in an object shared by the whole program, and tests store lambdas
        // there that refer to their own local counters. Left in place, it would outlive those
        // counters.
        acoesNfeFatura().ConsultaNfe = nullptr;
        EmpresaFatura::TearDown();
    }

    static void natureza(int codigo, const char* complemento)
    {
        // GERA_DUPL is "S" for each nature written through this helper; a test that needs one
        // without receivables inserts it by SQL, as ListaItensMostrada does with 5101-D.
        teste::gravaLinha("Natuoper", {{"Cod_NatOpe", codigo}, {"COMPLNATOP", complemento}, {"GERA_DUPL", "S"}});
    }
    static void nota(int numero, const QVariantMap& campos)
    {
        // Defaults for a plain invoicing document. The loop below writes the caller's fields over
        // them, so nota(121, ...) ends with nature 199 and its own date, while nota(124, {}) keeps
        // every default.
        QVariantMap c{{"Filial", 1},           {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                      {"DT_ENTRADA", QDate(2026, 3, 15)}, {"SISTEMA", "F"}, {"Nat_Oper", 5102}};
        for (auto it = campos.begin(); it != campos.end(); ++it)
            c[it.key()] = it.value();
        teste::gravaLinha("Notas", c);
    }
    Table& notas() { return DMMovPed().TNotas; }
    QString numero() { return notas()[QStringLiteral("Num_Nota")].AsString(); }
    /// The documents the list shows, in its order.
    QStringList listados()
    {
        QStringList r;
        Table& n = notas();
        // The walk uses the table's own cursor and leaves it at the end. A test that cares about
        // the current document checks numero() before calling this, or goes back with vaiPara().
        n.First();
        while (!n.Eof()) {
            r << numero();
            n.Next();
        }
        return r;
    }
    // Creation as most tests need it. The fixture keeps ownership of the list and the window logic
    // gets a bare pointer, so a test that drops lista_ has to drop janela_ as well before it goes
    // on.
    void cria()
    {
        janela_->FormCreate();
        lista_ = std::make_unique<ListaNotasLogica>(notas(), 1);
        janela_->lista = lista_.get();
    }
    void vaiPara(int numero)
    {
        // Branch and number are both in the key, so the document of branch 2 cannot be reached
        // this way. A failed assertion leaves this helper but not the calling test, which runs on
        // and reports its own failures too.
        ASSERT_TRUE(notas().Locate(QStringLiteral("Filial;Num_Nota"), {1, numero}));
    }

    // Declared before logica_, which is built on it: members are destroyed in reverse order, so
    // the screen outlives the logic that refers to it.
    TelaMovFaturaSemJanela tela_;
    std::unique_ptr<MovFaturaLogica> logica_;
    std::unique_ptr<JanelaFaturaLogica> janela_;
    std::unique_ptr<ListaNotasLogica> lista_;
    QStringList impressoes_;
    // Runs on through a whole test unless the test sets it back. The consult test relies on that:
    // a single zero check covers the cases run so far.
    int transportes_ = 0;
};

} // namespace

// ---- creation ------------------------------------------------------------------------------

TEST_P(JanelaFatura, ParametrosLidosUmaVezNaOrdemDaTabela)
{
    // Both readers append to the same list, so the order is checked across booleans and texts
    // together and not just within each kind.
    QStringList lidos;
    const ParametrosTelaFatura p = ParametrosTelaFatura::le(
        [&](const QString& n) {
            lidos << n;
            return n == QLatin1String("GeraNfeAutomaticamente");
        },
        [&](const QString& n) {
            lidos << n;
            return n == QLatin1String("OrdemItensPesquisaFaturamento") ? QStringLiteral("CODIGO") : QString();
        });
    // Fatal, because the lines below index the list up to position 23; with fewer names they would
    // read outside it.
    ASSERT_EQ(lidos.size(), 32);
    EXPECT_EQ(lidos.first(), "PermiteAlterarItemNfSaiBenef");
    EXPECT_EQ(lidos[7], "OrdemItensPesquisaFaturamento");
    EXPECT_EQ(lidos[17], "BloqueiaDescontoItensFat");
    EXPECT_EQ(lidos[23], "ListaPrecosFaturamentoPadrao");
    EXPECT_EQ(lidos.last(), "NaoAtualizaSaldoDuranteMovimento");
    // removeDuplicates() returns how many entries it removed, so zero proves that no parameter was
    // asked for twice.
    EXPECT_EQ(lidos.removeDuplicates(), 0);
    EXPECT_TRUE(p.b("GeraNfeAutomaticamente"));
    EXPECT_FALSE(p.b("EmiteBoletosAposNfe"));
    EXPECT_EQ(p.t("OrdemItensPesquisaFaturamento"), "CODIGO");
    EXPECT_EQ(p.t("ListaPrecosFaturamentoPadrao"), "");

    // from the company's store: absent reads false or empty; another
    // opening after the store changed, or after a screen wrote over its
    // copy, reads what the store holds then
    const auto guarda = [&](bool somaRef, const char* lista) {
        // Writes one boolean and one text for branch 1, then drops the parameter cache so that the
        // reading which follows takes the values just written.
        GravaParametro(banco(), "1", "SomaRefItemNfFat", 1, somaRef, 0, QString());
        GravaParametro(banco(), "1", "ListaPrecosFaturamentoPadrao", 2, false, 0, lista);
        LiberaCacheParametros();
        return ParametrosTelaFatura::le();
    };
    const ParametrosTelaFatura q = guarda(true, "3");
    EXPECT_TRUE(q.b("SomaRefItemNfFat"));
    EXPECT_FALSE(q.b("BloqueiaDescontoItensFat"));
    EXPECT_EQ(q.t("ListaPrecosFaturamentoPadrao"), "3");
    EXPECT_EQ(q.t("EmpresasDispClonagemEntreEmp"), "");
    // The maps of this object are changed directly, as a screen may do with its copy. The next two
    // readings must still give false and "3", the values in the store.
    ParametrosTelaFatura escrita = ParametrosTelaFatura::le();
    escrita.booleanos[QStringLiteral("BloqueiaDescontoItensFat")] = true;
    escrita.textos[QStringLiteral("ListaPrecosFaturamentoPadrao")] = QStringLiteral("9");
    EXPECT_FALSE(ParametrosTelaFatura::le().b("BloqueiaDescontoItensFat"));
    EXPECT_EQ(ParametrosTelaFatura::le().t("ListaPrecosFaturamentoPadrao"), "3");
    const ParametrosTelaFatura r = guarda(false, "4");
    EXPECT_FALSE(r.b("SomaRefItemNfFat"));
    EXPECT_EQ(r.t("ListaPrecosFaturamentoPadrao"), "4");
    // Back to the first pair of values, so the boolean has gone true, false, true and the text
    // "3", "4", "3": a value kept from an earlier opening would show in one of the rounds.
    const ParametrosTelaFatura s = guarda(true, "3");
    EXPECT_TRUE(s.b("SomaRefItemNfFat"));
    EXPECT_FALSE(s.b("BloqueiaDescontoItensFat"));
    EXPECT_EQ(s.t("ListaPrecosFaturamentoPadrao"), "3");
}

// Runs creation once for each row on the same window logic, changing the installation, the
// parameters and the login in between, and compares the whole creation state each time.
TEST_P(JanelaFatura, CriacaoPorInstalacaoEParametros)
{
    // Written in the order 2, 1 and with descriptions that sort the other way, so the expected
    // VAREJO, ATACADO can only come from ordering by the list's code. OUTRA belongs to branch 2
    // and must not appear.
    teste::gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "2"}, {"Descricao", "ATACADO"}});
    teste::gravaLinha("NomLista", {{"Filial", 1}, {"Lista", "1"}, {"Descricao", "VAREJO"}});
    teste::gravaLinha("NomLista", {{"Filial", 2}, {"Lista", "1"}, {"Descricao", "OUTRA"}});
    // The fields down to direito are what the case sets up; those from desconto on are what
    // creation must leave.
    struct Caso {
        int fat;
        const char* sub;
        const char* ordemParametro;
        bool bloqueiaDesconto, login, direito;
        bool desconto, descricao, imprimir, cores, topo;
        const char* ordem;
        const char* indice;
    };
    // The discount box closes only under its parameter, and then opens again only with both a
    // login and the right: row two has the right but no login and stays closed. The search order
    // follows the parameter, but "REF. FORNECEDOR" becomes REFERENCIA while keeping the index
    // "Nome", whereas "REFERENCIA" brings its own index. With no order set, the rows for 1 fall to
    // NOME and the one for 90 to CODIGO.
    const Caso casos[] = {
        {1, "NFC", "", false, false, false, true, true, true, false, false, "NOME", "Nome"},
        {1, "NFC", "", true, false, true, false, true, true, false, false, "NOME", "Nome"}, // no launcher: stays off
        {1, "NFC", "", true, true, false, false, true, true, false, false, "NOME", "Nome"},
        {1, "NFC", "", true, true, true, true, true, true, false, false, "NOME", "Nome"},
        {90, "CTR", "", false, false, false, true, true, false, false, false, "CODIGO", ""},
        {207, "NFC", "REF. FORNECEDOR", false, false, false, true, true, true, false, false, "REFERENCIA", "Nome"},
        {7, "NFC", "REFERENCIA", false, false, false, true, true, true, false, true, "REFERENCIA", "Referencia do produto"},
        {121, "NFC", "NOME", false, false, false, true, false, true, false, false, "NOME", "Nome"},
        {148, "NFC", "CODIGO", false, false, false, true, true, true, true, false, "CODIGO", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fat);
        contexto().FatModNf = c.fat;
        contexto().SubModoFaturamento = QString::fromLatin1(c.sub);
        contexto().LoginExterno = contexto().UsuarioLogado = c.login;
        GravaParametro(banco(), "1", "BloqueiaDescontoItensFat", 10, c.bloqueiaDesconto, 0, QString());
        GravaParametro(banco(), "1", "OrdemItensPesquisaFaturamento", 11, false, 0, QString::fromLatin1(c.ordemParametro));
        LiberaCacheParametros();
        QStringList pedidos;
        // Answers with the case's right and records each name asked for, so the test also sees the
        // cases in which nothing may be asked.
        logica_->temPermissao = [&](const QString& n, bool) {
            pedidos << n;
            return c.direito;
        };
        // Put to false first, so that finding it true afterwards shows creation itself allowed the
        // exit.
        logica_->SaidaPermitida = false;
        janela_->FormCreate();
        const EstadoCriacaoFatura& e = janela_->criacao;
        EXPECT_TRUE(logica_->SaidaPermitida);
        EXPECT_EQ(e.descontoItemHabilitado, c.desconto);
        // The right is consulted only when the parameter blocks the discount and someone is logged
        // in. Row two, without a login, must close the box without asking.
        EXPECT_EQ(pedidos, c.bloqueiaDesconto && c.login ? QStringList{"AcessoAplDescontoItNfFat"} : QStringList());
        EXPECT_EQ(e.descricaoItemHabilitada, c.descricao);
        EXPECT_EQ(e.imprimirConsultarVisiveis, c.imprimir);
        EXPECT_EQ(e.depositoPorCores, c.cores);
        EXPECT_EQ(e.noTopo, c.topo);
        EXPECT_EQ(e.ordemPesquisaProduto, c.ordem);
        EXPECT_EQ(e.indiceProduto, c.indice);
        EXPECT_EQ(e.listasPreco, (QStringList{"VAREJO", "ATACADO"}));
        EXPECT_EQ(numero(), "120"); // nearest to the branch's last number, 119
        EXPECT_EQ(listados().size(), 6); // the branch's documents only
        EXPECT_TRUE(janela_->acessoPendente()); // written once the window is up
    }
    // one audit row per creation, action "A": a queued one is written by the
    // next creation, the window's first show or its close, never twice
    janela_->gravaAcesso();
    // A repeated call has nothing left to write. Of the nine rows counted below, eight were
    // written by the creation that followed each one and the ninth by the call above.
    janela_->gravaAcesso();
    EXPECT_FALSE(janela_->acessoPendente());
    // The log table's name depends on the date, so it is asked for with today's date, the day on
    // which the rows were written.
    QSqlQuery q = banco().executa(QStringLiteral("SELECT COUNT(*), MIN(Log), MIN(Acao) FROM %1 WHERE Janela = 'foMovFatura'")
                                      .arg(TabelaLogSistema(QDate::currentDate())));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), int(std::size(casos)));
    EXPECT_EQ(q.value(1).toString(), "Acesso Cad Nota Fiscal Completa");
    EXPECT_EQ(q.value(2).toString(), "A");
}

TEST_P(JanelaFatura, RegrasDeFechamento)
{
    cria();
    // Opens the tables of the document's tabs, the client and the items among them. The end of the
    // test checks that closing the window closes them again.
    janela_->abreDadosDoDocumento();
    vaiPara(121);
    ASSERT_TRUE(DMMovPed().TClifor.Active());
    EXPECT_EQ(DMMovPed().TClifor[QStringLiteral("Cod_Clifor")].AsInteger(), 5); // the header's client
    struct Caso {
        bool podeFechar;
        bool emInclusao; ///< header in insert, mode "I"
        const char* modo;
        const char* mensagem; ///< null: closes
    };
    // The exit flag is looked at before the insert: the last row has both reasons to refuse and
    // must give the message about altered items. Refusing for an insert takes the header in insert
    // and mode "I" together, so the fourth row, in insert but with mode "A", closes.
    const Caso casos[] = {
        {true, false, "", nullptr},
        {false, false, "A", "A nota esta em modo ALTERAÇÃO e você promoveu alterações nos itens. Para sair grave a nota..."},
        {true, true, "I", "A nota esta em modo INCLUSÃO. Para sair cancele ou grave a nota..."},
        {true, true, "A", nullptr},
        {false, true, "I", "A nota esta em modo ALTERAÇÃO e você promoveu alterações nos itens. Para sair grave a nota..."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        logica_->SaidaPermitida = c.podeFechar;
        logica_->ModoEdicaoNota = QString::fromLatin1(c.modo);
        // The documents' table stays open even after a close that was allowed, which is why later
        // rows can still append to it. The Cancel() at the end of the round puts it back to
        // browsing for the next row.
        if (c.emInclusao)
            notas().Append();
        DialogosRoteiro r;
        if (c.mensagem)
            r.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        // The return value tells whether the window may close, so a row without a message expects
        // true.
        EXPECT_EQ(janela_->FormClose(), c.mensagem == nullptr);
        EXPECT_EQ(r.pendentes(), 0);
        if (c.emInclusao)
            notas().Cancel();
    }
    // an allowed close closed what the window opened and wrote its audit row
    EXPECT_FALSE(janela_->acessoPendente());
    EXPECT_FALSE(DMMovPed().TClifor.Active());
    EXPECT_FALSE(DMMovPed().TNotai.Active());
}

// ---- the list ----------------------------------------------------------------------------------

TEST(CoresListaNotas, RegrasNaOrdem)
{
    // The style is worked out from four plain values, so this test needs neither a database nor an
    // engine.
    const QString chave(44, QLatin1Char('3'));
    const QColor preto(0, 0, 0), azul(0, 0, 255), verdeAzulado(0, 128, 128), vermelho(255, 0, 0), oliva(128, 128, 0),
        marrom(128, 0, 0), roxo(128, 0, 128), laranja(255, 128, 0);
    struct Caso {
        QString chave;
        const char* protocolo;
        bool anulada;
        const char* sistema;
        QColor cor;
        bool negrito;
    };
    // Later rules write over earlier ones, and colour and bold are settled separately. A denied
    // key gives olive and bold; annulled as well, the colour turns brown but the bold stays. A
    // cancelled key gives red, and the same row with system "E" ends orange. Without a key, system
    // "E" changes nothing and "Inutil." keeps its purple.
    const Caso casos[] = {
        {"", "", false, "F", preto, false},
        {chave, "1352", false, "F", azul, false},
        {chave, "", false, "F", verdeAzulado, true},
        {chave, "Cancelada", true, "F", vermelho, true}, // annulled too: rule 5 does not apply
        {chave, "Denegada", false, "F", oliva, true},
        {chave, "Denegada", true, "F", marrom, true},    // bold stays from rule 4
        {"", "", true, "F", marrom, false},
        {"", "Inutil.", false, "F", roxo, true},
        {chave, "Cancelada", false, "E", laranja, true},
        {chave, "Inutil.", true, "E", laranja, true},
        {"", "Inutil.", false, "E", roxo, true},         // no key: not a stock NF-e
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.protocolo) + "/" + c.sistema);
        const EstiloLinhaNota e = estiloLinhaNota(c.chave, QString::fromLatin1(c.protocolo), c.anulada, QString::fromLatin1(c.sistema));
        EXPECT_EQ(e.cor, c.cor);
        EXPECT_EQ(e.negrito, c.negrito);
    }
    // Eight entries, one for each colour that the table above can produce, with the stock NF-e
    // last.
    EXPECT_EQ(legendaCoresNotas().size(), 8u);
    EXPECT_EQ(legendaCoresNotas().back().second, "NF-e de Estoque");
}

TEST_P(JanelaFatura, FiltroComValoresLigados)
{
    cria();
    struct Caso {
        // Starts from an empty filter, so a case sets only the boxes it is about.
        FiltroNotas f;
        const char* erro; ///< refused: the list keeps what it showed
        QStringList notas;
    };
    // Builds a default filter and lets the case change it, so that each row names just the fields
    // that matter to it.
    auto filtro = [](std::function<void(FiltroNotas&)> ajusta) {
        FiltroNotas f;
        ajusta(f);
        return f;
    };
    const QStringList todas{"120", "121", "122", "123", "124", "125"};
    // The rows depend on their order. Each refused filter expects document 125 because the last
    // accepted one, "Entrega realizada", left only that in the list; an accepted row put among
    // them would change what they all expect. A range counts only with both ends, and an untouched
    // date mask is an empty end. "Notas Ok" drops the annulled 121, and "Entrega por realizar"
    // drops 125.
    const Caso casos[] = {
        {FiltroNotas(), nullptr, todas},
        {filtro([](FiltroNotas& f) { f.numeroInicial = "121", f.numeroFinal = "123"; }), nullptr, {"121", "122", "123"}},
        {filtro([](FiltroNotas& f) { f.numeroInicial = "121"; }), nullptr, todas}, // one end: ignored
        {filtro([](FiltroNotas& f) { f.dataInicial = "11/03/2026", f.dataFinal = "12/03/2026"; }), nullptr, {"121"}},
        {filtro([](FiltroNotas& f) { f.dataInicial = "  /  /    ", f.dataFinal = "12/03/2026"; }), nullptr, todas},
        {filtro([](FiltroNotas& f) { f.cfop = "199"; }), nullptr, {"121"}},
        {filtro([](FiltroNotas& f) { f.tipo = "4"; }), nullptr, {"125"}},
        {filtro([](FiltroNotas& f) { f.cliente = "5", f.somenteEletronicas = true; }), nullptr, {"122", "123"}},
        {filtro([](FiltroNotas& f) { f.sistema = "S - Escrita Fiscal"; }), nullptr, {"123"}},
        {filtro([](FiltroNotas& f) { f.situacao = "Anuladas"; }), nullptr, {"121"}},
        {filtro([](FiltroNotas& f) { f.situacao = "Notas Ok", f.entrega = "Entrega por realizar"; }), nullptr,
         {"120", "122", "123", "124"}},
        {filtro([](FiltroNotas& f) { f.entrega = "Entrega realizada"; }), nullptr, {"125"}},
        // hostile texts stay values: refused, the previous filter stays
        {filtro([](FiltroNotas& f) { f.cfop = "1 or 1=1"; }), "Nat_Oper", {"125"}},
        {filtro([](FiltroNotas& f) { f.cliente = "5'; DELETE FROM Notas; --"; }), "Cod_Clifor", {"125"}},
        {filtro([](FiltroNotas& f) { f.numeroInicial = "1", f.numeroFinal = "9) OR (1=1"; }), "numeração final", {"125"}},
        {filtro([](FiltroNotas& f) { f.dataInicial = "1/03/2026", f.dataFinal = "12/03/2026"; }), "Data inválida", {"125"}},
        {filtro([](FiltroNotas& f) { f.dataInicial = "31/02/2026", f.dataFinal = "12/03/2026"; }), "Data inválida", {"125"}},
        {filtro([](FiltroNotas& f) { f.dataInicial = "11/03/2026", f.dataFinal = "1a/03/2026"; }), "Data inválida", {"125"}},
        {filtro([](FiltroNotas& f) { f.dataInicial = "11-03-2026", f.dataFinal = "12/03/2026"; }), "Data inválida", {"125"}},
        {filtro([](FiltroNotas& f) { f.dataInicial = "11/13/2026", f.dataFinal = "12/03/2026"; }), "Data inválida", {"125"}},
        {filtro([](FiltroNotas& f) { f.dataInicial = "00/03/2026", f.dataFinal = "12/03/2026"; }), "Data inválida", {"125"}},
        {filtro([](FiltroNotas& f) { f.dataInicial = "11/03/0000", f.dataFinal = "12/03/2026"; }), "Data inválida", {"125"}},
        {filtro([](FiltroNotas& f) { f.tipo = "99999999999"; }), "Tipo_Nota", {"125"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.notas.join(QLatin1Char(',')).toStdString());
        DialogosRoteiro r;
        if (c.erro)
            r.mensagem(Casa::contem(QString::fromUtf8(c.erro)), Botao::Ok);
        // True when the filter was applied. A refusal returns false after its message, and the
        // list is then compared with what it showed before.
        EXPECT_EQ(janela_->BotaoFiltrarClick(c.f), c.erro == nullptr);
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(listados(), c.notas);
    }
    // Still the seven rows of SetUp, so the DELETE typed into the client box was not run as a
    // statement.
    EXPECT_EQ(banco().escalar("SELECT COUNT(*) FROM Notas").toInt(), 7);

    // "Limpar Filtro" clears all but the type and the delivery, and applies nothing
    FiltroNotas f = filtro([](FiltroNotas& f) {
        f.tipo = "1", f.entrega = "Entrega realizada", f.cfop = "199", f.numeroInicial = "1", f.numeroFinal = "2";
        f.sistema = "F - Faturamento", f.situacao = "Anuladas", f.somenteEletronicas = true, f.dataInicial = "01/01/2026";
    });
    f.limpa();
    EXPECT_EQ(f.tipo, "1");
    EXPECT_EQ(f.entrega, "Entrega realizada");
    EXPECT_TRUE(f.cfop.isEmpty() && f.numeroInicial.isEmpty() && f.dataInicial.isEmpty());
    EXPECT_EQ(f.sistema, "Todos");
    EXPECT_EQ(f.situacao, "Todas");
    EXPECT_FALSE(f.somenteEletronicas);
    EXPECT_EQ(listados(), QStringList{"125"});
}

// The limit is exclusive: 500 documents are listed at once and 501 bring the question.
TEST_P(JanelaFatura, ListarPerguntaAcimaDe500)
{
    cria();
    {
        Transacao tr(banco());
        // The numbers 1000 to 1493 make 494 documents and stay clear of those written by SetUp.
        // All of them go in under one transaction instead of one each.
        for (int n = 1000; n < 1494; ++n) // 494 + the 6 of the branch = 500
            banco().executa(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA) VALUES (1, ?, 1, 5, ?)"),
                            {n, banco().paraMotor(QDate(2026, 4, 1), TipoCampo::Date)});
        tr.confirma();
    }
    int relatorios = 0;
    // Counts the times the listing would have been produced, in place of the report itself.
    janela_->relatorioLista = [&] { ++relatorios; };
    const QString pergunta = QStringLiteral("A listagem de notas desta consulta tem mais de 500 registros");
    // The rows were inserted by SQL, past the open table, so it has to read again before the count
    // is asked for.
    notas().Refresh();
    janela_->BotaoListarClick(); // 500: no question
    EXPECT_EQ(relatorios, 1);
    // Document number 501. The table is not refreshed after it, and the question must come all the
    // same.
    banco().executa(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA) VALUES (1, 2000, 1, 5, ?)"),
                    {banco().paraMotor(QDate(2026, 4, 1), TipoCampo::Date)});
    // Answering no leaves the counter at 1 and answering yes takes it to 2, so the question really
    // decides whether the report runs.
    for (const auto& [resposta, depois] : {std::pair{Botao::Nao, 1}, std::pair{Botao::Sim, 2}}) {
        DialogosRoteiro r;
        r.mensagem(Casa::contem(pergunta), resposta);
        janela_->BotaoListarClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(relatorios, depois);
    }
    // under a filter the count is the filtered one
    FiltroNotas f;
    // The numbers 1000 to 1010 are 11 documents. The table still holds 501 for the branch, yet no
    // question is scripted, because the listing covers only what the filter selects.
    f.numeroInicial = "1000", f.numeroFinal = "1010";
    ASSERT_TRUE(janela_->BotaoFiltrarClick(f));
    janela_->BotaoListarClick();
    EXPECT_EQ(relatorios, 3);
}

TEST_P(JanelaFatura, AtualizarMostraAOutraEstacaoNaMesmaPosicao)
{
    cria();
    vaiPara(122);
    // A second connection plays the other station: it writes to the database without the open list
    // taking part.
    auto outra = amb().outraConexao();
    outra->executa(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, SISTEMA) "
                                  "VALUES (1, 130, 1, 5, ?, 'F')"),
                   {outra->paraMotor(QDate(2026, 3, 20), TipoCampo::Date)});
    janela_->BotaoAtualizarClick();
    // Checked before listados(), whose walk would move the cursor away from 122.
    EXPECT_EQ(numero(), "122");
    EXPECT_TRUE(listados().contains("130"));
}

TEST_P(JanelaFatura, ReabertaLeOQueOutraEstacaoGravouComAJanelaFechada)
{
    // The data module outlives the window, and its list's cursor stays
    // open: a later window reads the list again, not the rows it held.
    cria();
    vaiPara(122);
    ASSERT_TRUE(janela_->FormClose());
    // Only the window's objects go. The header logic and the data module stay, with the table's
    // cursor open, and that is the state a second opening meets.
    lista_.reset();
    janela_.reset();
    auto outra = amb().outraConexao();
    outra->executa(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, SISTEMA) "
                                  "VALUES (1, 130, 1, 5, ?, 'F')"),
                   {outra->paraMotor(QDate(2026, 3, 20), TipoCampo::Date)});
    outra->executa(QStringLiteral("UPDATE Notas SET Protocolo = '140' WHERE Filial = 1 AND Num_Nota = 120"));
    // The client's name is not a field of the document, so showing the new one takes more than
    // reading the document rows again.
    outra->executa(QStringLiteral("UPDATE Clifor SET NOME = 'OUTRO NOME' WHERE Filial = 1 AND Cod_Clifor = 5"));
    janela_ = std::make_unique<JanelaFaturaLogica>(*logica_, DMMovPed());
    cria();
    EXPECT_EQ(numero(), "120"); // nearest to the branch's last number, 119
    EXPECT_EQ(notas()[QStringLiteral("Protocolo")].AsString(), "140");
    EXPECT_EQ(notas()[QStringLiteral("NomeClifor")].AsString(), "OUTRO NOME");
    EXPECT_TRUE(listados().contains("130"));
}

TEST_P(JanelaFatura, PesquisaLeONomeQueOutraEstacaoGravou)
{
    cria();
    vaiPara(121);
    // Reads the name once while it is still the old one. Documents 121 and 124 share client 5, so
    // a name kept from this reading would come back after the search below.
    EXPECT_EQ(notas()[QStringLiteral("NomeClifor")].AsString(), "CLIENTE 5");
    auto outra = amb().outraConexao();
    outra->executa(QStringLiteral("UPDATE Clifor SET NOME = 'OUTRO NOME' WHERE Filial = 1 AND Cod_Clifor = 5"));
    // Nothing refreshes the list between the other station's change and this search; the search
    // itself has to bring the current name.
    ASSERT_TRUE(lista_->pesquisa(QStringLiteral("124")));
    EXPECT_EQ(numero(), "124");
    EXPECT_EQ(notas()[QStringLiteral("NomeClifor")].AsString(), "OUTRO NOME");
}

TEST_P(JanelaFatura, CoresDaListaSeguemCadaNota)
{
    // The list's grid keeps each row's colours with its texts, from the
    // row's hidden key, protocol and annulment, made again as the row changes.
    cria();
    // The panel works on the same table as the window logic, so what is typed or refreshed through
    // that table reaches the rows of its grid.
    PainelListaNotas painel(notas(), banco(), 1);
    ModeloDataSet& m = painel.DbGrid_foMovFatura->modelo();
    // The number's column is found by its field name, so the test does not depend on where the
    // panel places it.
    const int colunaNumero = int(painel.campos().indexOf(QStringLiteral("Num_Nota")));
    // Finds the row by the number shown, not by position, since a refresh may move it. A number
    // that is missing is recorded as a failure and an empty style returned, so the other checks
    // still run.
    const auto estilo = [&](int numero) {
        for (int l = 0; l < m.rowCount(); ++l)
            if (m.texto(l, colunaNumero) == QString::number(numero))
                return m.estiloLinha(l);
        ADD_FAILURE() << numero << " fora da lista";
        return EstiloLinha{};
    };
    const QColor preto(0, 0, 0), azul(0, 0, 255), verdeAzulado(0, 128, 128), marrom(128, 0, 0);
    EXPECT_EQ(estilo(120), (EstiloLinha{preto, false}));
    EXPECT_EQ(estilo(121), (EstiloLinha{marrom, false}));
    EXPECT_EQ(estilo(122), (EstiloLinha{azul, false}));
    EXPECT_EQ(estilo(123), (EstiloLinha{verdeAzulado, true}));
    // typed on this station: the colours of what is typed, the stored ones
    // back after a cancel
    vaiPara(124);
    notas().Edit();
    // A key typed without a protocol follows the rule for a document not yet authorised: from
    // black to teal and bold, before anything is saved.
    notas()[QStringLiteral("ChaveAcesso")].SetAsString(QString(44, QLatin1Char('4')));
    EXPECT_EQ(estilo(124), (EstiloLinha{verdeAzulado, true}));
    notas().Cancel();
    EXPECT_EQ(estilo(124), (EstiloLinha{preto, false}));
    // another station's authorisation, seen after "Atualizar" (which reads
    // the list again from the note the clerk stands on)
    vaiPara(120);
    auto outra = amb().outraConexao();
    // Key and protocol arrive together, so 120 must go straight from black to blue without bold. A
    // protocol read without its key, or the reverse, would give another style.
    outra->executa(QStringLiteral("UPDATE Notas SET ChaveAcesso = ?, Protocolo = '140' WHERE Filial = 1 AND Num_Nota = 120"),
                   {QString(44, QLatin1Char('5'))});
    janela_->BotaoAtualizarClick();
    EXPECT_EQ(estilo(120), (EstiloLinha{azul, false}));
    EXPECT_EQ(estilo(122), (EstiloLinha{azul, false}));
}

TEST_P(JanelaFatura, RestaurarPadraoDesligaAGravacaoDasColunas)
{
    cria();
    int apagados = 0;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Para concluir esta alteração, a tela deverá ser fechada!!!"), Botao::Ok);
        // The callback erases the saved layout and the flag decides about the message. Turning the
        // saving off matters as much as erasing, since closing the window would otherwise write
        // the present columns back.
        janela_->RestauraPadraoGrade([&] { ++apagados; }, false);
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_FALSE(janela_->GravarColunasAoFechar);
    janela_->RestauraPadraoGrade([&] { ++apagados; }, true); // the product grid: no message
    EXPECT_EQ(apagados, 2);
}

// ---- print and consult --------------------------------------------------------------------------

TEST_P(JanelaFatura, ImprimirPorNaturezaEChave)
{
    cria();
    int consultasNfe = 0;
    acoesNfeFatura().ConsultaNfe = [&](MovFaturaLogica&) { ++consultasNfe; };
    ListaNotasLogica::Mudanca m;
    struct Caso {
        int nota;
        // An empty value means that the DANFE question is not scripted for that document;
        // otherwise it holds the clerk's answer.
        std::optional<Botao> danfe;
        const char* sistema; ///< SistemaDuplicata afterwards; null: unchanged
        bool imprime, consultaNfe;
        std::vector<const char*> mensagens;
    };
    // The nature is judged after the text layout has been chosen: 124 already has "0" in
    // SistemaDuplicata when its unregistered nature 5405-X stops it with two messages. Document
    // 122 answered with yes goes to the NF-e manager and leaves the value untouched, while the
    // same document answered with no prints like any other.
    const Caso casos[] = {
        {121, std::nullopt, "1", true, false, {}},      // nature 199: the supplier's payables
        {120, std::nullopt, "0", true, false, {}},      // 5102: receivables
        {122, Botao::Sim, nullptr, false, true, {}},    // the DANFE through the NF-e manager
        {122, Botao::Nao, "0", true, false, {}},        // the text layout
        {124, std::nullopt, "0", false, false, {"Natureza de operacao nao cadastrada: 5405-X", "Tributacao da nota esta incorreta"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nota);
        // Chosen again for each case, because a case that does not print leaves the list ordered
        // by "Nota" and the next one needs a different order to see it restored.
        ASSERT_TRUE(lista_->mudaOrdem(QStringLiteral("Data Entrada"), {}, m));
        vaiPara(c.nota);
        // The "x" is a mark no rule writes. Finding it afterwards shows that the path through the
        // NF-e manager did not touch either value.
        contexto().SistemaDuplicata = contexto().SistemaPedido = "x";
        logica_->SaidaPermitida = false;
        // The mode an earlier consult would leave. Printing has to clear it first, which is why
        // the recorder expects ":120" and not "C:120".
        logica_->ModoEdicaoNota = "C";
        impressoes_.clear();
        consultasNfe = 0;
        transportes_ = 0;
        DialogosRoteiro r;
        if (c.danfe)
            r.mensagem(Casa::texto("Nota Eletrônica : Deseja imprimir Danfe ?"), *c.danfe);
        for (const char* t : c.mensagens)
            r.mensagem(Casa::texto(QString::fromLatin1(t)), Botao::Ok);
        janela_->BotaoImprimirClick();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_TRUE(logica_->SaidaPermitida);
        EXPECT_EQ(impressoes_, c.imprime ? QStringList{":" + QString::number(c.nota)} : QStringList());
        EXPECT_EQ(consultasNfe, c.consultaNfe ? 1 : 0);
        // An optional without a value does not compare equal to Sim, so documents without the
        // question also expect the transport screen once. That includes 124, where the screen
        // comes although nothing is printed in the end.
        EXPECT_EQ(transportes_, c.danfe == Botao::Sim ? 0 : 1);
        EXPECT_EQ(contexto().SistemaDuplicata, c.sistema ? c.sistema : "x");
        EXPECT_EQ(contexto().SistemaPedido, contexto().SistemaDuplicata);
        EXPECT_EQ(numero(), QString::number(c.nota)); // the printed document stays current
        // printed: the order chosen before comes back; else the list stays on the number
        EXPECT_EQ(lista_->ordem(), c.imprime ? "Data Entrada" : "Nota");
        EXPECT_EQ(notas().IndexName(), c.imprime ? "Entrada" : "");
    }
    // a deleted nature: both messages with that nature, nothing printed
    banco().executa("DELETE FROM Natuoper WHERE Cod_NatOpe = 199");
    // The nature was deleted by SQL, past the open table, which would otherwise still find 199
    // among the rows it holds.
    DMMovPed().TNatuOper.Refresh();
    vaiPara(121);
    impressoes_.clear();
    DialogosRoteiro r;
    // The text joins nature and complement with a dash. Document 121 has no complement, so it ends
    // right after the dash.
    r.mensagem(Casa::texto("Natureza de operacao nao cadastrada: 199-"), Botao::Ok);
    r.mensagem(Casa::texto("Tributacao da nota esta incorreta"), Botao::Ok);
    janela_->BotaoImprimirClick();
    EXPECT_EQ(r.pendentes(), 0);
    EXPECT_TRUE(impressoes_.isEmpty());
}

TEST_P(JanelaFatura, ConsultarEDocumentoSumido)
{
    cria();
    int consultasNfe = 0;
    acoesNfeFatura().ConsultaNfe = [&](MovFaturaLogica&) { ++consultasNfe; };
    struct Caso {
        int nota;
        bool imprime, consultaNfe;
    };
    // The NF-e manager needs both a key and a document of the invoicing itself. Document 123 has a
    // key but system "S", so it gets the listing.
    const Caso casos[] = {
        {120, true, false},  // no key: the consult listing
        {122, false, true},  // invoicing with a key: the NF-e manager, no question
        {123, true, false},  // another system with a key: the listing
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nota);
        vaiPara(c.nota);
        // Cleared for each case, so that a "C" found afterwards was put there by this consult.
        // Document 122 goes to the NF-e manager and must leave it empty.
        logica_->ModoEdicaoNota.clear();
        impressoes_.clear();
        consultasNfe = 0;
        janela_->BotaoConsultarClick();
        EXPECT_EQ(impressoes_, c.imprime ? QStringList{"C:" + QString::number(c.nota)} : QStringList());
        EXPECT_EQ(consultasNfe, c.consultaNfe ? 1 : 0);
        EXPECT_EQ(transportes_, 0);
        // Fatal, because the next line reads through it. The consult keeps the position it started
        // from, and the key saved there must be that of the document consulted.
        ASSERT_TRUE(logica_->PosicaoListaSalva);
        EXPECT_EQ(logica_->PosicaoListaSalva->chave.Num_Nota, c.nota);
        EXPECT_EQ(logica_->ModoEdicaoNota, c.imprime ? "C" : "");
    }
    // the document went away at another station: both commands stop
    auto outra = amb().outraConexao();
    // Both commands run through the same steps by way of a pointer to the method, so neither can
    // drift from the other in how it treats a lost document.
    for (auto comando : {&JanelaFaturaLogica::BotaoImprimirClick, &JanelaFaturaLogica::BotaoConsultarClick}) {
        // Each round needs document 124 in place again, as the round before ended by deleting it.
        // Written afresh with the defaults, it has nature 5102, so the nature messages cannot get
        // in the way.
        banco().executa("DELETE FROM Notas WHERE Num_Nota = 124");
        nota(124, {});
        notas().Refresh();
        vaiPara(124);
        // Deleted after the refresh and from the other connection: the list still shows the row
        // while the database no longer has it.
        outra->executa("DELETE FROM Notas WHERE Num_Nota = 124");
        impressoes_.clear();
        DialogosRoteiro r;
        r.mensagem(Casa::texto(kNaoLocalizou), Botao::Ok);
        ((*janela_).*comando)();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_TRUE(impressoes_.isEmpty());
        EXPECT_EQ(notas().IndexName(), ""); // left on the number, branch filter
    }
}

TEST_P(JanelaFatura, ImpressaoLevaOModoDaTelaSoEnquantoImprime)
{
    // The window's own print (not the recorder above): the dispatcher sees
    // "C" during a consult, and no later print inherits it, even a failed one.
    JanelaFaturaLogica padrao(*logica_, DMMovPed());
    // The services are shared by the whole program, so the print function found there is kept and
    // put back at the end. Left behind, the replacement would refer to this test's own variables.
    ServicosGravacaoNota& s = servicosGravacaoNota();
    const auto antes = s.ImprimeNotaFiscal;
    QStringList vistos;
    bool falha = false;
    s.ImprimeNotaFiscal = [&] {
        // Reads the mode from the shared services during the print itself, the only moment at
        // which it may be set.
        vistos << s.ModoEdicaoNotaImpressao;
        if (falha)
            throw std::runtime_error("saida");
    };
    logica_->ModoEdicaoNota = "C";
    padrao.imprimeNota();
    EXPECT_TRUE(s.ModoEdicaoNotaImpressao.isEmpty());
    falha = true;
    // The error must reach the caller, and the mode must be cleared on the way out as well;
    // otherwise a later plain print would pass for a consult.
    EXPECT_THROW(padrao.imprimeNota(), std::runtime_error);
    EXPECT_TRUE(s.ModoEdicaoNotaImpressao.isEmpty());
    s.ImprimeNotaFiscal = antes;
    EXPECT_EQ(vistos, (QStringList{"C", "C"}));
}

TEST_P(JanelaFatura, OutraEstacaoAlterandoImprimeMasNaoAltera)
{
    cria();
    // station B alters 120: its lock is held
    auto outra = amb().outraConexao();
    // The lock's text is the document's key: branch 1, number 120, type 1, client 5 and the entry
    // date. It has to equal what altering 120 asks for, or the two stations would not collide.
    ASSERT_TRUE(outra->travaRegistro(QStringLiteral("Notas"), QStringLiteral("1|120|1|5|2026-03-10"), 78));
    vaiPara(120);
    // Printing changes nothing in the document, so it goes ahead without a message although
    // another station holds the lock.
    janela_->BotaoImprimirClick();
    EXPECT_EQ(impressoes_, QStringList{":120"});
    {
        DialogosRoteiro r;
        // Cancelar gives up waiting for the lock. The header must then stay in browse and the mode
        // must not become "A".
        r.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        logica_->BotaoAlterarClick();
        EXPECT_EQ(r.pendentes(), 0) << r.textos().join(" | ").toStdString();
    }
    EXPECT_EQ(notas().State(), dsBrowse);
    EXPECT_NE(logica_->ModoEdicaoNota, "A");
    outra->liberaTudo(78);
}

// ---- tabs and rights --------------------------------------------------------------------------------

TEST_P(JanelaFatura, DireitosDeBloqueioSoNaAlteracaoDoTipo1)
{
    cria();
    const QStringList cabecalho{"PCab_Principal", "PCab_Importacao", "PCab_Exportacao", "PCab_Compras", "PCab_Nfe"};
    const QStringList escrita{"PEsc_Icms", "PEsc_Ipi", "PEsc_Totais", "PEsc_OutrosImp", "PEsc_OutrasInf"};
    struct Caso {
        const char* modo;
        int nota; ///< 120 type 1, 125 type 4
        bool verificacoes;
        bool bloqueia;
    };
    // The first row meets the three conditions: altering, type 1 and someone logged in. Each of
    // the other four misses exactly one of them and must bar nothing, although the answer below
    // grants every block.
    const Caso casos[] = {
        {"A", 120, true, true}, {"A", 120, false, false}, {"I", 120, true, false},
        {"C", 120, true, false}, {"A", 125, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.modo) + std::to_string(c.nota) + (c.verificacoes ? " on" : " off"));
        vaiPara(c.nota);
        logica_->ModoEdicaoNota = QString::fromLatin1(c.modo);
        contexto().LoginExterno = contexto().UsuarioLogado = c.verificacoes;
        QStringList pedidos;
        logica_->temPermissao = [&](const QString& n, bool mensagem) {
            // The rights are asked for silently. Not holding a block is the normal case, so no
            // refusal may reach the clerk.
            EXPECT_FALSE(mensagem);
            pedidos << n;
            return true; // every block granted
        };
        EXPECT_EQ(janela_->paineisBloqueados("Cabecalho"), c.bloqueia ? cabecalho : QStringList());
        EXPECT_EQ(janela_->paineisBloqueados("Escrita"), c.bloqueia ? escrita : QStringList());
        // Five panels on each of the two tabs, one question for each. When the conditions are not
        // met, no right is asked for at all.
        EXPECT_EQ(pedidos.size(), c.bloqueia ? 10 : 0);
        if (c.bloqueia)
            EXPECT_EQ(pedidos.first(), "Bloqueia(o)AltCabNfTipo1");
    }

    // the rights store: a granted block bars its panel; a supervisor
    // without the block is not barred by its absence
    defineTabelasServicos();
    for (const char* t : {"GruposUsuarios", "GruposPorUsuario", "PermissoesPorGrupo", "permissoes"})
        banco().garanteTabela(QString::fromLatin1(t));
    // ANA belongs to one group, which holds a single block, so just one of the ten panels closes
    // for her. These rights work in reverse: holding one takes something away.
    banco().executa("INSERT INTO GruposUsuarios (CodigoGrupo, Ativo) VALUES ('VEND', 'S')");
    banco().executa("INSERT INTO GruposPorUsuario (CodFilGrupo, CodGrupo, CodUsuario) VALUES (1, 'VEND', 'ANA')");
    banco().executa("INSERT INTO PermissoesPorGrupo (CodGrupoUsuario, Permissao, NomePermissao) VALUES ('VEND', 1, "
                    "'Bloqueia(o)AltNfEscIpiTipo1')");
    logica_->temPermissao = TemPermissaoAtual;
    contexto().LoginExterno = contexto().UsuarioLogado = true;
    logica_->ModoEdicaoNota = "A";
    vaiPara(120);
    for (const auto& [usuario, nivel, bloqueados] :
         {std::tuple{"ANA", "USU", QStringList{"PEsc_Ipi"}}, std::tuple{"ZE", "SUP", QStringList()}}) {
        // The rights are kept in a cache, so it is dropped before the user changes; otherwise the
        // second user could get the answers found for the first.
        LiberaCachePermissoes();
        contexto().UsuarioAtual = QString::fromLatin1(usuario);
        contexto().NivelUsuario = QString::fromLatin1(nivel);
        EXPECT_EQ(janela_->paineisBloqueados("Escrita"), bloqueados);
        EXPECT_TRUE(janela_->paineisBloqueados("Cabecalho").isEmpty());
    }
    // Leaves no cached rights of these two users for the tests that follow.
    LiberaCachePermissoes();
}

TEST_P(JanelaFatura, ListaItensMostrada)
{
    cria();
    banco().executa("INSERT INTO Natuoper (Cod_NatOpe, COMPLNATOP, GERA_DUPL) VALUES (3102, '', 'S'), (5101, 'D', 'N')");
    // Closed so that its next use opens it again and finds the two natures just inserted by SQL.
    DMMovPed().TNatuOper.Close();
    struct Caso {
        int fat;
        QVariantMap campos; ///< the header changed for the case
        bool parametro;     ///< "PermiteAlterarItemNfSaiBenef"
        EstadoListaItens esperado;
    };
    // All rows start from document 120 with nature 5102, which makes receivables. That alone
    // closes both states at installation 95, and Est_Hist 20 or import nature 3102 opens them
    // again. Nature 5101-D makes no receivables and turns off the second state at installation 1,
    // unless the parameter allows it.
    const Caso casos[] = {
        {1, {}, false, {true, true}},
        {1, {{"Tipo_Nota", 4}}, false, {false, true}},                 // adjustments take no items
        {95, {}, false, {false, false}},                              // 5102 makes receivables
        {95, {{"Est_Hist", 20}}, false, {true, true}},
        {95, {{"Nat_Oper", 3102}}, false, {true, true}},              // imports stay open
        {1, {{"Nat_Oper", 5101}, {"COMPLNATOP", "D"}}, false, {true, false}},
        {1, {{"Nat_Oper", 5101}, {"COMPLNATOP", "D"}}, true, {true, true}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fat);
        contexto().FatModNf = c.fat;
        // Set directly in the screen's own copy of the parameters, after creation has filled it,
        // so neither the store nor its cache comes into play.
        copiasTelaFatura().parametros.booleanos[QStringLiteral("PermiteAlterarItemNfSaiBenef")] = c.parametro;
        vaiPara(120);
        notas().Edit();
        for (auto it = c.campos.begin(); it != c.campos.end(); ++it)
            notas()[it.key()].SetValue(it.value());
        // Set beforehand, so that finding it false shows that opening the item list drops an item
        // change left pending.
        logica_->ItemEmAlteracao = true;
        EXPECT_EQ(janela_->listaItensMostrada(), c.esperado);
        EXPECT_FALSE(logica_->ItemEmAlteracao);
        notas().Cancel();
    }
    EXPECT_TRUE(JanelaFaturaLogica::duploCliqueAbreObservacoes(95));
    EXPECT_TRUE(JanelaFaturaLogica::duploCliqueAbreObservacoes(173));
    EXPECT_FALSE(JanelaFaturaLogica::duploCliqueAbreObservacoes(1));
}

// Runs each test of the fixture once on each of the two engines.
KRAV_NOS_DOIS_MOTORES(JanelaFatura);

// ---- the window ---------------------------------------------------------------------------------------

class JanelaFaturaTela : public JanelaFatura {};

TEST_P(JanelaFaturaTela, AbasFechamentoETeclado)
{
    // The window deletes itself after closing, so the test keeps a QPointer, which turns null at
    // that moment, and does not delete the window by hand.
    auto* w = new TfoMovFatura(DMMovPed());
    QPointer<TfoMovFatura> vivo(w);
    QStringList abas;
    for (int i = 0; i < w->Abas->count(); ++i)
        abas << w->Abas->tabText(i);
    EXPECT_EQ(abas, (QStringList{"Lista", "Cabecalho", "Escrita", "Lista Itens", "Itens", "Beneficiamento", "Observações"}));
    for (int i = 0; i < w->Abas->count(); ++i)
        EXPECT_EQ(w->Abas->isTabVisible(i), i == 0);
    EXPECT_EQ(w->abaAtual(), "Lista");
    EXPECT_EQ(w->lista->CbxOrdena->currentText(), "Nota");
    EXPECT_EQ(w->windowTitle(), "Emissão de Nota Fiscal");
    EXPECT_TRUE(w->janela.acessoPendente());
    w->show();
    // Qt gives the keyboard focus only within the active window, and the focus checks further down
    // depend on it.
    QApplication::setActiveWindow(w);
    w->grab(); // the list painted: colours and client names read
    QApplication::processEvents();
    EXPECT_FALSE(w->janela.acessoPendente()); // the audit row once the window is up
    vaiPara(120);
    EXPECT_EQ(notas()[QStringLiteral("NomeClifor")].AsString(), "CLIENTE 5");

    // The caption opens the closed panel, and Enter moves on as Tab does
    // in it
    EXPECT_FALSE(w->EfD1->isVisibleTo(w));
    w->Label160->click();
    EXPECT_TRUE(w->EfD1->isVisibleTo(w));
    EXPECT_TRUE(w->BotaoFiltrar->isVisibleTo(w));
    // Tab walks the opened panel as it reads, every control once
    {
        // The names are in the order in which the panel reads, starting with the caption that
        // opens it.
        const QStringList esperada{"Label160", "EfD1", "Efd2", "EfNum1", "EfNum2", "EfSistema", "EfSituacao",
                                   "cbxEntrega", "ChkSomenteExibirEletronicas", "EfCodClifor",
                                   "BotaoPesquisaCliente", "EfCfop", "EfTipoNf", "BotaoFiltrar",
                                   "BotaoLimpaFiltros", "BotaoOcultarFiltro"};
        w->Label160->setFocus();
        QStringList vistas{QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()};
        // Sixteen names are expected and the loop presses Tab sixteen times, one more than the
        // list needs. The last press has to leave the panel and end the loop; if it stayed inside,
        // a seventeenth name would spoil the comparison.
        for (int i = 1; i < esperada.size() + 1; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* foco = QApplication::focusWidget();
            if (!foco || !w->PFiltros->isAncestorOf(foco))
                break;
            vistas << foco->objectName();
        }
        EXPECT_EQ(vistas, esperada);
    }
    w->EfNum1->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->EfNum1, &enter);
    EXPECT_FALSE(w->EfNum1->hasFocus());

    // Enter from the item search text and from its grid passes the panel's
    // buttons by and goes on to the item's description
    {
        w->mostraAbas({"Itens"}, "Itens");
        // Both starting points must lead to the same box, whichever of the two the clerk used to
        // find the product.
        for (QWidget* origem : {static_cast<QWidget*>(w->EditPesq), static_cast<QWidget*>(w->DbGrid_foMovFatura_ItensPesquisa)}) {
            origem->setFocus();
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(origem, &e);
            QWidget* foco = QApplication::focusWidget();
            ASSERT_NE(foco, nullptr);
            EXPECT_EQ(foco, static_cast<QWidget*>(w->Dbe_Itens_Desc)) << origem->objectName().toStdString() << " -> " << foco->objectName().toStdString();
        }
        // Leaving the panel prices the item; a dialog over the window (the
        // look-up, a message) is no leaving.
        teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 7}, {"NOME1", "TUBO"}, {"UNID_PAD", "UN"}, {"LISTA1", 18.5}});
        vaiPara(120);
        notas().Edit();
        Table& itens = DMMovPed().TNotai;
        itens.Open();
        itens.Append();
        // The window has its own header logic, apart from the fixture's. The search is driven
        // through it, and lands on product 7, whose list price is 18.5.
        w->logica.ComboBoxOrdemChange(0);
        w->EditPesq->setFocus();
        w->logica.EditPesqChange(QStringLiteral("7"));
        // Takes the activation and the focus away from the search box while the clerk is still at
        // the search. The price must stay empty, since pricing belongs to leaving the panel inside
        // the same window.
        QDialog sobre(w);
        auto* caixa = new QLineEdit(&sobre);
        sobre.show();
        QApplication::setActiveWindow(&sobre);
        caixa->setFocus();
        EXPECT_TRUE(itens[QStringLiteral("PRECO_UNIT")].IsNull());
        sobre.hide();
        QApplication::setActiveWindow(w);
        w->EditPesq->setFocus();
        // The quantity box lies outside the search panel, so this step is the real leaving and
        // brings in the 18.5.
        w->Dbe_Itens_Quantidade->setFocus();
        EXPECT_DOUBLE_EQ(itens[QStringLiteral("PRECO_UNIT")].AsFloat(), 18.5);
        // The item is given up before its header, so that neither change reaches the database and
        // the list tab starts from a table in browse.
        itens.Cancel();
        notas().Cancel();
        w->mostraAbas({"Lista"}, "Lista");
    }

    // the list's filter from the boxes
    w->EfCfop->setText("199");
    w->BotaoFiltrar->click();
    EXPECT_EQ(listados(), QStringList{"121"});
    w->BotaoLimpaFiltros->click();
    EXPECT_TRUE(w->EfCfop->text().isEmpty());
    EXPECT_EQ(listados(), QStringList{"121"}); // not applied again

    // a close refused by the rules keeps the window; whatever the keys
    w->logica.SaidaPermitida = false;
    {
        DialogosRoteiro r;
        r.mensagem(Casa::contem("modo ALTERAÇÃO"), Botao::Ok);
        QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        QApplication::sendEvent(w, &f4);
        EXPECT_FALSE(w->close());
        EXPECT_EQ(r.pendentes(), 0);
    }
    ASSERT_TRUE(vivo);
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(w, &f4); // F4 alone no longer forbids closing
    // The test last set the exit flag to false, and the same close was refused above. The button
    // still has to end the window.
    w->BotaoFechar->click();
    // The deletion is only queued by the close. No event loop runs here, so the queued deletions
    // are delivered by hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(vivo);
}

// The window opens just below the menu strip, inside the screen with every
// button of its list in it, when the station has no place kept for it;
// installation 7 keeps its own place (top 50, left 0).
TEST_P(JanelaFaturaTela, AbreAbaixoDaFaixaDeMenu)
{
    // A narrow window with a menu bar takes the place of the program's main strip, the thing the
    // new window has to stay below.
    QMainWindow faixa;
    faixa.menuBar()->addMenu(QStringLiteral("Cadastros"));
    faixa.setGeometry(0, 0, 800, 55);
    faixa.show();
    const QRect livre = faixa.screen()->availableGeometry();
    // The first opening finds no place kept, the second its own place as
    // the first kept it. The offscreen screen is narrower than the window:
    // only its height is checked against it.
    int vez = 0;
    // The installations opened in turn. The two rounds for 1 belong together: the close of the
    // first keeps the place that the second then finds.
    for (const int modelo : {1, 1, 7}) {
        SCOPED_TRACE(modelo);
        contexto().FatModNf = modelo;
        QPointer<TfoMovFatura> w = new TfoMovFatura(DMMovPed());
        w->show();
        QApplication::processEvents();
        const QRect quadro = w->frameGeometry();
        if (modelo == 7) {
            EXPECT_EQ(w->pos(), QPoint(0, 50));
        } else {
            // Only the first opening has an exact place, just under the strip. QRect::bottom() is
            // the last row inside the frame, so one is added. The second opening only has to stay
            // off the strip and within the screen's height.
            if (vez++ == 0)
                EXPECT_EQ(quadro.topLeft(), QPoint(0, faixa.frameGeometry().bottom() + 1));
            EXPECT_FALSE(quadro.intersects(faixa.frameGeometry()));
            EXPECT_LE(quadro.bottom(), livre.bottom());
            // Each button's corner is carried over into the window's own coordinates, so a button
            // nested in panels is still compared with the window's edges. Buttons on hidden tabs
            // are passed over.
            for (const QPushButton* b : w->findChildren<QPushButton*>())
                if (b->isVisibleTo(w))
                    EXPECT_TRUE(w->rect().contains(QRect(b->mapTo(w, QPoint(0, 0)), b->size()))) << b->text().toStdString();
        }
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w);
    }
}

// Below the strip at 1366x768, with or without a window manager's frames;
// shorter where the room below is less than the window, down to its least
// size, and only then over the strip; inside the screen across.
TEST(PosicaoJanelaDocumento, AbaixoDaFaixaDeMenu)
{
    // The screen is given as a value, so the placing is tested for 1366x768 whatever screen the
    // test runs on.
    const QRect tela(0, 0, 1366, 768);
    struct Caso {
        QRect faixa;
        QSize tamanho, minimo;
        QRect esperado;
    };
    // Row one fits: 55 + 700 = 755. Row two has 768 - 85 = 683 left below the strip and shrinks to
    // that. Row three may not go under 700, so it starts at 768 - 700 = 68, over the strip. Row
    // four would end at 200 + 1340 = 1540 and moves left to 1366 - 1340 = 26. Row five is larger
    // than the screen even at its least size and starts at 0, 0.
    const Caso casos[] = {
        {{0, 0, 800, 55}, {1340, 700}, {900, 500}, {0, 55, 1340, 700}},
        {{0, 0, 800, 85}, {1340, 725}, {900, 500}, {0, 85, 1340, 683}},
        {{0, 0, 800, 85}, {1340, 725}, {900, 700}, {0, 68, 1340, 700}},
        {{200, 0, 800, 55}, {1340, 700}, {900, 500}, {26, 55, 1340, 700}},
        {{0, 0, 800, 55}, {1500, 900}, {1400, 800}, {0, 0, 1400, 800}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(abaixoDaFaixaDeMenu(c.faixa, c.tamanho, c.minimo, tela), c.esperado) << c.faixa.height() << " " << c.tamanho.height();
}

// Escape on the new document's client choice gives the number back and
// leaves the list on the document the clerk stood on, not on the first.
TEST_P(JanelaFaturaTela, IncluirDesistidoNaEscolhaDoClienteFicaNaNotaDaLista)
{
    auto* w = new TfoMovFatura(DMMovPed());
    QPointer<TfoMovFatura> vivo(w);
    w->show();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    // Neither document is the first of the list, so a cursor thrown back to the top would be seen.
    for (const int nota : {123, 125}) {
        SCOPED_TRACE(nota);
        vaiPara(nota);
        {
            DialogosRoteiro r;
            r.dialogo("TFoIncNota", [](QDialog& d) {
                auto* clientes = d.findChild<QTableView*>(QStringLiteral("Dbg_FoIncNota"));
                // The assertion that stops a function needs one returning void, and this callback
                // returns the dialog's result. So the check only records, and the key goes to the
                // dialog itself if the grid is missing, which still gets the dialog closed.
                EXPECT_NE(clientes, nullptr);
                QTest::keyClick(clientes ? static_cast<QWidget*>(clientes) : &d, Qt::Key_Escape);
                return d.result();
            });
            w->BotaoIncluir->click();
            EXPECT_EQ(r.pendentes(), 0);
        }
        EXPECT_EQ(w->abaAtual(), "Lista");
        EXPECT_EQ(numero(), QString::number(nota));
        // the grid marks that row too
        const QTableView* grade = w->lista->DbGrid_foMovFatura;
        // Reads the number from the grid's marked row and not from the table, since the two could
        // differ after the cursor was moved. The column is found by its field name.
        QString marcada;
        for (int c = 0; c < grade->model()->columnCount(); ++c)
            if (campoDaColuna(*grade->model(), c).compare("Num_Nota", Qt::CaseInsensitive) == 0)
                marcada = grade->model()->index(grade->currentIndex().row(), c).data().toString().trimmed();
        EXPECT_EQ(marcada, QString::number(nota));
        EXPECT_TRUE(w->BotaoIncluir->isEnabled());
        // Still the number from before: giving up on the client must not leave a gap in the
        // numbering, in the second round either.
        EXPECT_EQ(contador("UltimaNota"), 119);
    }
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(vivo);
}

TEST_P(JanelaFaturaTela, EnterNaPesquisaDaItemSemProdutoTomaALinhaDaGrade)
{
    // An empty search text (or a code landing on the row already current)
    // moves no row: Enter takes the product the grid stands on, so the walk
    // never reaches a save that must refuse "Unidade Padrão em branco".
    teste::gravaLinha("Estproma", {{"Filial", 1}, {"Cod_Reduz", 7}, {"NOME1", "TUBO"}, {"UNID_PAD", "UN"}, {"LISTA1", 18.5}});
    auto* w = new TfoMovFatura(DMMovPed());
    w->show();
    QApplication::setActiveWindow(w);
    vaiPara(120);
    w->mostraAbas({"Itens"}, "Itens");
    Table& itens = DMMovPed().TNotai;
    Table& produtos = DMMovPed().TEstProma;
    struct Caso {
        const char* nome;
        bool produtosAbertos;
        // Zero leaves the new item without a product. In the third case it is 3, a code missing
        // from the product table, so a product taken from the grid by mistake would show as 7.
        int codigoNoItem; // an item altered already has its product
        bool naGrade;     // Enter on the grid, else on the search text
        int codigoDepois;
        bool focoFica;
    };
    // The first two cases take product 7 from the row the grid stands on and move on to the
    // description. An item that already has a product keeps it. With the product table closed
    // there is nothing to take, so the item stays empty and the focus stays where it was.
    const Caso casos[] = {
        {"texto vazio", true, 0, false, 7, false},
        {"grade", true, 0, true, 7, false},
        {"item alterado", true, 3, false, 3, false},
        {"nenhum produto a tomar", false, 0, false, 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // the grid left on product 7 by an earlier item
        w->logica.ComboBoxOrdemChange(0);
        // The text is emptied before the product table is placed on 7, so that whatever the box
        // does on a change cannot undo the placing.
        w->EditPesq->clear();
        produtos.FindNearest({1, 7});
        notas().Edit();
        itens.Open();
        itens.Append();
        if (c.codigoNoItem)
            itens[QStringLiteral("Cod_Reduz")].SetAsInteger(c.codigoNoItem);
        // Closed at the last moment, after the item has been appended, so that only the Enter
        // finds it closed.
        if (!c.produtosAbertos)
            produtos.Close();
        QWidget* origem = c.naGrade ? static_cast<QWidget*>(w->DbGrid_foMovFatura_ItensPesquisa) : w->EditPesq;
        origem->setFocus();
        QTest::keyClick(origem, Qt::Key_Return);
        EXPECT_EQ(itens[QStringLiteral("Cod_Reduz")].AsInteger(), c.codigoDepois);
        if (c.codigoDepois == 7) {
            // Code and unit must arrive together: a code without its unit is what the later save
            // would refuse.
            EXPECT_EQ(itens[QStringLiteral("Unid_Pad")].AsString().trimmed(), "UN");
            EXPECT_EQ(w->unidadeItem().trimmed(), "UN");
        }
        QWidget* esperado = c.focoFica ? origem : static_cast<QWidget*>(w->Dbe_Itens_Desc);
        EXPECT_EQ(QApplication::focusWidget(), esperado) << QApplication::focusWidget()->objectName().toStdString();
        itens.Cancel();
        notas().Cancel();
    }
    // The exit flag is set by hand so that closing at the end of the test cannot be refused by the
    // rules.
    w->logica.SaidaPermitida = true;
    w->mostraAbas({"Lista"}, "Lista");
    EXPECT_TRUE(w->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(JanelaFaturaTela, TabDaOrdemDaPesquisaVaiAoTexto)
{
    // Tab from the order box goes to the search text; choosing an order
    // puts the focus in the text itself, so the Tab after it goes on to
    // the look-up button, then the grid, then the item's first value.
    auto* w = new TfoMovFatura(DMMovPed());
    w->show();
    QApplication::setActiveWindow(w);
    vaiPara(120);
    w->mostraAbas({"Itens"}, "Itens");
    // Gives an empty name when nothing has the focus, so a lost focus shows as a difference in the
    // chain and not as a crash.
    auto foco = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    w->ComboBoxOrdem->setFocus();
    QStringList cadeia{foco()};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        cadeia << foco();
    }
    EXPECT_EQ(cadeia, (QStringList{"ComboBoxOrdem", "EditPesq", "BtnConsultaProduto", "DbGrid_foMovFatura_ItensPesquisa", "Dbe_Itens_Desc"}));
    w->ComboBoxOrdem->setFocus();
    // The arrow key changes the chosen order, and that alone carries the focus to the search text,
    // without a Tab.
    QTest::keyClick(w->ComboBoxOrdem, Qt::Key_Down);
    EXPECT_EQ(foco(), "EditPesq");
    // The way back still leads to the order box, so a wrong choice can be changed from the
    // keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(foco(), "ComboBoxOrdem");
    w->logica.SaidaPermitida = true;
    w->mostraAbas({"Lista"}, "Lista");
    EXPECT_TRUE(w->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(JanelaFaturaTela, EscapeNoCabecalhoNaoDesfazODocumento)
{
    // A working window leaves only by its buttons: Escape on the header
    // of a document being altered keeps what was typed and asks nothing;
    // the tab's Cancelar answers its Alt letter.
    auto* w = new TfoMovFatura(DMMovPed());
    w->show();
    QApplication::setActiveWindow(w);
    vaiPara(120);
    notas().Edit();
    // A value the clerk has typed but not saved, which an unwanted cancel would lose.
    notas()[QStringLiteral("Oc_DoClie")].SetAsString(QStringLiteral("OC-77"));
    w->logica.ModoEdicaoNota = QStringLiteral("A");
    w->mostraAbas({"Cabecalho", "Escrita", "Lista Itens", "Observações"}, "Cabecalho");
    QWidget* caixa = w->cabecalho.value("Nat_Oper");
    ASSERT_NE(caixa, nullptr);
    caixa->setFocus();
    {
        // No dialog is scripted: Escape must not even ask.
        DialogosRoteiro r;
        QTest::keyClick(caixa, Qt::Key_Escape);
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->abaAtual(), "Cabecalho");
    EXPECT_EQ(notas().State(), dsEdit);
    EXPECT_EQ(notas()[QStringLiteral("Oc_DoClie")].AsString(), "OC-77");
    // The same document, now left by its proper button: the typed value is given up, the header
    // returns to browse and the list comes back.
    teste::apertaLetra(w->CabecalhoBotaoCancelar);
    EXPECT_EQ(notas().State(), dsBrowse);
    EXPECT_EQ(w->abaAtual(), "Lista");
    w->logica.SaidaPermitida = true;
    EXPECT_TRUE(w->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(JanelaFaturaTela, BotoesDasAbasComLetrasProprias)
{
    // Every button a tab shows answers Alt and a letter no other button
    // shown with it (nor the menu strip) takes, and the letter does what the
    // button does, wherever the keyboard stands. The list's NF-e row holds
    // more buttons than its captions have letters left: those share theirs,
    // Alt going from one to the next.
    auto* w = new TfoMovFatura(DMMovPed());
    w->show();
    QApplication::setActiveWindow(w);
    // The emptiness of this document is what the last two cases need: both buttons answer with an
    // error that can be recognised.
    vaiPara(120); // no items, no customs expense
    struct Aba {
        const char* aba;
        bool filtroAberto;
        const char* partilhadas;
    };
    // The list is checked with its filter closed and open, since the opened panel brings more
    // buttons that need letters. The third value names the letters that may be shared on that tab;
    // an empty text allows none.
    const Aba abas[] = {
        {"Lista", false, "nezg"}, {"Lista", true, "nezg"}, {"Lista Itens", false, ""},
        {"Itens", false, ""},     {"Observações", false, ""},
    };
    for (const Aba& a : abas) {
        w->mostraAbas({QString::fromUtf8(a.aba)}, QString::fromUtf8(a.aba));
        QApplication::processEvents();
        if (a.filtroAberto) {
            // The focus is put in the grid first, to show that the letter works from there and not
            // only from beside the caption.
            w->lista->DbGrid_foMovFatura->setFocus();
            teste::apertaLetra(w->Label160);
            EXPECT_TRUE(w->EfD1->isVisible());
        }
        // Returns the list of what is wrong with the letters, so an empty list passes and a
        // failure names the buttons. The "m" is the letter already taken by the menu strip.
        EXPECT_EQ(teste::faltasDeLetras(w, QStringLiteral("m"), QString::fromLatin1(a.partilhadas)), QStringList())
            << a.aba << " " << a.filtroAberto;
        if (a.filtroAberto) {
            teste::apertaLetra(w->BotaoOcultarFiltro);
            EXPECT_FALSE(w->EfD1->isVisible());
        }
    }
    struct Caso {
        const char* aba;
        QPushButton* botao;
        // Where the keyboard stands when the letter is pressed, in each case a control that uses
        // keys itself.
        QWidget* foco;
        const char* erro;
    };
    // The error message is the proof that the letter reached the button: each text belongs to that
    // one button's refusal for a document without items or customs expense.
    const Caso casos[] = {
        {"Lista Itens", w->JvXPButton4, w->DbGrid_foMovFatura_ListaItens,
         "Nenhum item lançado na nota : Para inserir observações do item, primeiro insira o item na nota..."},
        {"Itens", w->JvXPButton1, w->EditPesq,
         "Não foi informado valor de despesa aduaneira total da importação, no cabeçalho da nota!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.aba);
        w->mostraAbas({QString::fromUtf8(c.aba)}, QString::fromUtf8(c.aba));
        c.foco->setFocus();
        DialogosRoteiro r;
        r.mensagem(Casa::texto(c.erro).tipo(TipoMensagem::Erro), Botao::Ok);
        teste::apertaLetra(c.botao);
        EXPECT_EQ(r.pendentes(), 0);
    }
    w->logica.SaidaPermitida = true;
    w->mostraAbas({"Lista"}, "Lista");
    EXPECT_TRUE(w->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(JanelaFaturaTela, RestaurarPadraoNasTresGrades)
{
    // Each grid's restore deletes its own file; the item list tells the
    // window must close, the product search says nothing; after any of them
    // the close writes none of the three grids' files.
    auto* w = new TfoMovFatura(DMMovPed());
    QPointer<TfoMovFatura> vivo(w);
    // The document's tabs are built on demand, so this call comes before the grids on them are put
    // in the list below.
    w->aba("Lista Itens"); // the document's tabs built
    const QList<QTableView*> grades{w->lista->DbGrid_foMovFatura, w->DbGrid_foMovFatura_ListaItens,
                                    w->DbGrid_foMovFatura_ItensPesquisa};
    for (QTableView* g : grades) {
        // Writes a layout file for each grid first; without it, a file missing later would prove
        // nothing.
        SalvaColunasGrid(true, *g);
        ASSERT_TRUE(QFile::exists(arquivoColunasGrid(*g))) << g->objectName().toStdString();
    }
    struct Caso {
        QTableView* grade;
        const char* acao;
        bool mensagem;
    };
    // The main list's restore is left out here; RestaurarPadraoDesligaAGravacaoDasColunas covers
    // the rule behind it.
    const Caso casos[] = {{grades[1], "ColunasdoGridRestaurarPadro2", true}, {grades[2], "RestaurarGrid1", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.acao);
        auto* a = c.grade->findChild<QAction*>(QString::fromLatin1(c.acao));
        ASSERT_TRUE(a);
        EXPECT_TRUE(c.grade->actions().contains(a)); // in the grid's own context menu
        DialogosRoteiro r;
        if (c.mensagem)
            r.mensagem(Casa::texto("Para concluir esta alteração, a tela deverá ser fechada!!!"), Botao::Ok);
        a->trigger();
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_FALSE(QFile::exists(arquivoColunasGrid(*c.grade)));
        EXPECT_FALSE(w->janela.GravarColunasAoFechar);
    }
    // Removed by hand, as its restore was not triggered. From here on none of the three files
    // exists, so one found after the close was written by the close.
    QFile::remove(arquivoColunasGrid(*grades[0]));
    // The paths are worked out from the grids, which go away with the window, so they are gathered
    // before it closes.
    QStringList arquivos;
    for (QTableView* g : grades)
        arquivos << arquivoColunasGrid(*g);
    EXPECT_TRUE(w->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(vivo);
    for (const QString& a : arquivos)
        EXPECT_FALSE(QFile::exists(a)) << a.toStdString();
}

TEST_P(JanelaFaturaTela, AbasDoDocumentoMontadasQuandoAparecem)
{
    // A station left the item list's columns widened.
    {
        auto* w = new TfoMovFatura(DMMovPed());
        vaiPara(120);
        w->mostraAbas({"Lista Itens"}, "Lista Itens");
        ASSERT_GT(w->DbGrid_foMovFatura_ListaItens->model()->columnCount(), 2);
        // An unusual width, so it cannot be taken for a default. The close of this first window
        // saves it, and the second window must find it again.
        w->DbGrid_foMovFatura_ListaItens->setColumnWidth(2, 217);
        EXPECT_TRUE(w->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto* w = new TfoMovFatura(DMMovPed());
    QPointer<TfoMovFatura> vivo(w);
    const QStringList documento{"Cabecalho", "Escrita", "Lista Itens", "Itens", "Beneficiamento", "Observações"};
    EXPECT_TRUE(w->abaMontada("Lista"));
    for (const QString& a : documento)
        EXPECT_FALSE(w->abaMontada(a)) << a.toStdString();
    w->show();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    for (const QString& a : documento)
        EXPECT_FALSE(w->abaMontada(a)) << a.toStdString(); // browsing the list builds none
    // Only four tabs are shown, yet all six of the document must be built afterwards: "Itens" and
    // "Beneficiamento" stay hidden but can already be used.
    w->mostraAbas({"Cabecalho", "Escrita", "Lista Itens", "Observações"}, "Cabecalho");
    for (const QString& a : documento)
        EXPECT_TRUE(w->abaMontada(a)) << a.toStdString();
    EXPECT_EQ(w->abaAtual(), "Cabecalho");
    EXPECT_TRUE(w->aba("Cabecalho")->isAncestorOf(w->cabecalho.value("Nat_Oper")));
    // the saved columns and the item tab's order, as at an eager build
    vaiPara(120);
    // The saved width has to be there when the tab is first looked at, although the tab was built
    // later than the window.
    w->ativaAba("Lista Itens");
    EXPECT_EQ(w->DbGrid_foMovFatura_ListaItens->columnWidth(2), 217);
    w->ativaAba("Cabecalho");
    EXPECT_EQ(w->Dbe_Itens_Preco->nextInFocusChain(), w->ItensBotaoOK);
    // A box with click focus is passed over by Tab but can still be reached with the mouse.
    EXPECT_EQ(w->Dbe_Itens_UnidadePadrao->focusPolicy(), Qt::ClickFocus); // past the stop line
    EXPECT_TRUE(w->ComboBox2->count() == w->janela.criacao.listasPreco.size());
    // Ctrl+Tab from the header's first box walks the step's tabs only
    w->cabecalho.value("Nat_Oper")->setFocus();
    QStringList vistas;
    // Four presses for the four tabs shown, so the last one must come round to "Cabecalho" again.
    // "Lista" and the two hidden tabs must not turn up in between.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        vistas << w->abaAtual();
    }
    EXPECT_EQ(vistas, (QStringList{"Escrita", "Lista Itens", "Observações", "Cabecalho"}));
    w->logica.SaidaPermitida = true;
    EXPECT_TRUE(w->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(vivo);
}

// The derived fixture is a test suite of its own, so it has to be given the two engines
// separately; the line for JanelaFatura does not cover it.
KRAV_NOS_DOIS_MOTORES(JanelaFaturaTela);

