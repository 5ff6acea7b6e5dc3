// The invoice list's client names and its pop-up on both engines: the
// names read by key for the rows shown, the enabling rules as a table, the
// receivables inquiry's system, the certificate's checks and the delivery
// marks with their audit row and lock.

#include "fatura_fixture.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/lista_notas.h"
#include "invoicing/tela/popup_lista_notas.h"

#include "core/formularios.h"
#include "data/dataset.h"
#include "services/log_sistema.h"
#include "support/dialogos_roteiro.h"

#include <QDialog>
#include <QLineEdit>
#include <QSqlQuery>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Runs the invoice list's logic without a window: TelaMovFaturaSemJanela takes the screen's place,
// and rights come from negados_. Notes 120 to 123 belong to branch 1 and differ in client, nature,
// NF-e key and delivery mark; note 124 is in branch 2.
class PopupLista : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        registraTabelasMovPed();
        for (const char* t : {"Natuoper", "NomLista", "Histest", "Estproma"})
            banco().garanteTabela(QString::fromLatin1(t));
        cliente(6, {{"NOME", "SEGUNDO"}});
        cliente(7, {{"NOME", "TERCEIRO"}});
        // the same code in branch 2 is another client
        teste::gravaLinha("Clifor", {{"Filial", 2}, {"Cod_Clifor", 6}, {"Sistema", "0"}, {"NOME", "OUTRA FILIAL"}});
        nota(120, 5, {});
        nota(121, 6, {{"Nat_Oper", 1102}});
        nota(122, 7, {{"ChaveAcesso", QString(44, QLatin1Char('1'))}, {"Protocolo", "135"}});
        nota(123, 9, {{"RetornoCanhoto", true}}); // a client missing from the registry
        teste::gravaLinha("Notas", {{"Filial", 2}, {"Num_Nota", 124}, {"Tipo_Nota", 1}, {"Cod_Clifor", 6},
                                    {"DT_ENTRADA", QDate(2026, 3, 1)}, {"SISTEMA", "F"}});
        logica_ = std::make_unique<MovFaturaLogica>(tela_, DMMovPed());
        // The hook looks in negados_ at each question, so a test can withdraw a right halfway
        // through, with no need to rebuild the logic. It is set before the window logic is
        // created.
        logica_->temPermissao = [this](const QString& nome, bool) { return !negados_.contains(nome); };
        janela_ = std::make_unique<JanelaFaturaLogica>(*logica_, DMMovPed());
        janela_->FormCreate();
    }
    void TearDown() override
    {
        // The window logic goes first because it was built on *logica_, and both go before the
        // base class takes down its own set-up.
        janela_.reset();
        logica_.reset();
        EmpresaFatura::TearDown();
    }
    // A type 1 note of nature 5102 unless campos says otherwise; values in campos replace the
    // defaults by field name.
    static void nota(int numero, int cliente, const QVariantMap& campos)
    {
        QVariantMap c{{"Filial", 1},           {"Num_Nota", numero}, {"Tipo_Nota", 1}, {"Cod_Clifor", cliente},
                      {"DT_ENTRADA", QDate(2026, 3, 15)}, {"SISTEMA", "F"}, {"Nat_Oper", 5102}};
        for (auto it = campos.begin(); it != campos.end(); ++it)
            c[it.key()] = it.value();
        teste::gravaLinha("Notas", c);
    }
    Table& notas() { return DMMovPed().TNotas; }
    void vaiPara(int numero) { ASSERT_TRUE(notas().Locate(QStringLiteral("Filial;Num_Nota"), {1, numero})); }
    // Asks the database for note 120's mark, not the dataset, so a change that never left the edit
    // buffer would not count.
    bool entregue()
    {
        return banco().escalar(QStringLiteral("SELECT RetornoCanhoto FROM Notas WHERE Filial = 1 AND Num_Nota = 120")).toBool();
    }

    // Declared before logica_, which was built on it: members are destroyed in reverse order, so
    // the screen outlives its user.
    TelaMovFaturaSemJanela tela_;
    std::unique_ptr<MovFaturaLogica> logica_;
    std::unique_ptr<JanelaFaturaLogica> janela_;
    QStringList negados_;
};

} // namespace

// The client's name is not a column of the note but is looked up by key, and both ways of reading
// it, by grid row and by cursor, have to agree.
TEST_P(PopupLista, NomesDosClientesPorChaveNasLinhasMostradas)
{
    Table& n = notas();
    // the grid's rows and the cursor's walk give the same names
    const auto linhas = n.leLinhas(nullptr, 10);
    QStringList daGrade, doCursor;
    for (const auto& r : linhas)
        daGrade << n.textoEm(r, n[QStringLiteral("NomeClifor")]);
    for (n.First(); !n.Eof(); n.Next())
        doCursor << n[QStringLiteral("NomeClifor")].AsString();
    // Client 6 must read "SEGUNDO" and not branch 2's "OUTRA FILIAL", so the branch is part of the
    // lookup. Client 9 has no registry row and gives an empty name, and branch 2's note 124 is not
    // listed.
    const QStringList esperados{"CLIENTE 5", "SEGUNDO", "TERCEIRO", ""};
    EXPECT_EQ(daGrade, esperados);
    EXPECT_EQ(doCursor, esperados);
    // a name changed at the registry shows after "Atualizar"
    banco().executa(QStringLiteral("UPDATE Clifor SET NOME = 'NOVO NOME' WHERE Filial = 1 AND Cod_Clifor = 6"));
    // The UPDATE above went past the datasets, so the new name is expected only once the list has
    // been refreshed.
    janela_->BotaoAtualizarClick();
    vaiPara(121);
    EXPECT_EQ(n[QStringLiteral("NomeClifor")].AsString(), "NOVO NOME");
    // the list reads its own columns; an opened document reads its whole row
    EXPECT_EQ(n.CamposLidos(), ListaNotasLogica::camposLidos());
    EXPECT_EQ(n[QStringLiteral("OBSERVACAO")].AsString(), QString());
    // Showing the list again must leave the same reduced set of columns in force.
    janela_->listaMostrada();
    EXPECT_EQ(n.CamposLidos(), ListaNotasLogica::camposLidos());
}

// A plain table over regrasPopupNotas, with no database: each row gives a document, three switches
// and the seven menu states expected, in the order of the comment above the cases.
TEST(RegrasPopupNotas, HabilitacaoNaOrdem)
{
    struct Caso {
        const char* nome;
        // Filled in order with access key, protocol, system, nature, cancelled and delivered; the
        // last two are false when left out.
        DocumentoPopupNotas d;
        // Whether NF-e is managed, whether the certificate is offered and whether the user holds
        // the receipt right. Without the first, neither consulting nor generating is enabled,
        // whatever the key says.
        bool nfe, certificado, canhoto;
        // With NF-e on, a key enables consulting and its absence enables generating, never both.
        // Cancelling needs system "F" and a note not yet cancelled. The two delivery marks exclude
        // each other, and both go off without the receipt right.
        EstadoPopupNotas e;
    };
    const QString chave(44, QLatin1Char('1'));
    // consultar, gerar, anular, certificado, importacao, entregue, nao entregue
    const Caso casos[] = {
        {"sem gerenciador nada de NF-e", {chave, "135", "F", "5102"}, false, false, true,
         {false, false, true, false, false, true, false}},
        {"com chave consulta", {chave, "135", "F", "5102"}, true, false, true, {true, false, true, false, false, true, false}},
        {"sem chave gera", {"", "", "F", "5102"}, true, false, true, {false, true, true, false, false, true, false}},
        {"anulada de faturamento", {"", "", "F", "5102", true}, false, false, true,
         {false, false, false, false, false, true, false}},
        {"estoque nao anulada", {"", "", "E", "5102"}, false, false, true, {false, false, false, false, false, true, false}},
        {"importacao e certificado", {"", "", "F", "3102"}, false, true, true, {false, false, true, true, true, true, false}},
        {"ja entregue so desmarca", {"", "", "F", "5102", false, true}, false, false, true,
         {false, false, true, false, false, false, true}},
        {"sem direito de canhoto", {"", "", "F", "5102"}, false, false, false, {false, false, true, false, false, false, false}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(regrasPopupNotas(c.d, c.nfe, c.certificado, c.canhoto), c.e);
    }
    EXPECT_EQ(sistemaDuplicataDaNatureza("1102"), "1");
    EXPECT_EQ(sistemaDuplicataDaNatureza("5102"), "0");
    // A three-digit nature also falls on the "0" side, though as a number 500 is smaller than
    // 1102; a plain less-than test would put it with the entries.
    EXPECT_EQ(sistemaDuplicataDaNatureza("500"), "0");
}

// Note 123 is already delivered, so only the opposite mark is offered.
TEST_P(PopupLista, PopupDoDocumentoAtualEDireitoDoCanhoto)
{
    PopupListaNotas p(*janela_);
    vaiPara(123);
    EstadoPopupNotas e = p.PopGridPopup();
    EXPECT_TRUE(e.marcarNaoEntregue);
    EXPECT_FALSE(e.marcarEntregue);
    // Withdrawn while the same pop-up object lives on: the right has to be asked at each opening,
    // not kept from the construction.
    negados_ << "AcessoEmissaoCanhotoNf";
    e = p.PopGridPopup();
    EXPECT_FALSE(e.marcarNaoEntregue || e.marcarEntregue);
}

// The note's nature chooses the system that the inquiry opens with, left in
// contexto().SistemaDuplicata, and the note's client arrives already filled in.
TEST_P(PopupLista, ConsultaDuplicatasPorNatureza)
{
    PopupListaNotas p(*janela_);
    // Registers a bare dialog under the inquiry's form name. The edit must be called edCliente,
    // since the script below finds it by that name; the dialog owns it as its Qt parent.
    formularios().registra(QStringLiteral("TFoConsDupliVencto"), [] {
        auto* d = new QDialog;
        (new QLineEdit(d))->setObjectName(QStringLiteral("edCliente"));
        return d;
    });
    QString titulo, cliente;
    // Takes the script as a parameter because each inquiry below has its own. Title and client are
    // copied out while the dialog exists, so they can be checked after it has closed.
    auto roteiro = [&](DialogosRoteiro& r) {
        r.dialogo(QStringLiteral(""), [&](QDialog& d) {
            titulo = d.windowTitle();
            cliente = d.findChild<QLineEdit*>(QStringLiteral("edCliente"))->text();
            return int(QDialog::Accepted);
        });
    };
    vaiPara(121);
    {
        DialogosRoteiro r;
        roteiro(r);
        EXPECT_TRUE(p.ConsultaDuplicatas1Click());
    }
    // Note 121 has nature 1102 and client 6, hence system "1" and "6" in the edit. Note 120,
    // nature 5102, must then turn the system back to "0".
    EXPECT_EQ(contexto().SistemaDuplicata, "1");
    EXPECT_EQ(titulo, "Consulta Duplicatas por Vencimento");
    EXPECT_EQ(cliente, "6");
    vaiPara(120);
    {
        DialogosRoteiro r;
        roteiro(r);
        EXPECT_TRUE(p.ConsultaDuplicatas1Click());
    }
    EXPECT_EQ(contexto().SistemaDuplicata, "0");
    negados_ << "AcessoConsDuplicatasReceber";
    // Nothing is scripted here: without the right the call has to return false before any dialog
    // opens.
    EXPECT_FALSE(p.ConsultaDuplicatas1Click());
    // Undoes the registration made by this test, so that the bare dialog does not stay behind for
    // later ones.
    formularios().remove(QStringLiteral("TFoConsDupliVencto"));
}

// Each refusal has its own message, and the checks run in a fixed order: key, then protocol, then
// the protocol's text. The first case lacks both key and protocol and must get the "not sent"
// message, not the "not authorised" one.
TEST_P(PopupLista, CertificadoSoDeNfeAutorizada)
{
    PopupListaNotas p(*janela_);
    struct Caso {
        const char* chave;
        const char* protocolo;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"", "", "Não é possível emitir esta certificação pois a nf ainda não foi enviada para Sefaz!!!"},
        {"1", "", "Não é possível emitir esta certificação pois a nf ainda não foi autorizada pela Sefaz!!!"},
        {"1", "Inutil.", "Não é possível emitir esta certificação de uma nf inutilizada!!!"},
        {"1", "Cancelada", "Não é possível emitir esta certificação de uma nf cancelada!!!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // Changes note 120 behind the dataset, so Refresh must follow before the row is looked up;
        // otherwise the check could still judge the previous case's values.
        banco().executa(QStringLiteral("UPDATE Notas SET ChaveAcesso = ?, Protocolo = ? WHERE Filial = 1 AND Num_Nota = 120"),
                        {QString::fromUtf8(c.chave), QString::fromUtf8(c.protocolo)});
        notas().Refresh();
        vaiPara(120);
        DialogosRoteiro r;
        r.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        EXPECT_FALSE(p.PopEmiteCertAnaliseQuimicaNfClick());
        EXPECT_EQ(r.pendentes(), 0);
    }
    // authorised, the right asked last
    vaiPara(122);
    // Note 122 has a key and a numeric protocol and so passes every document check. With no
    // message scripted, the false result comes from the missing right.
    negados_ << "AcessoEmiCertAnaliseQuim";
    EXPECT_FALSE(p.PopEmiteCertAnaliseQuimicaNfClick());
}

// Marks note 120 delivered and then not delivered, reads the two audit rows and last tries again
// while another connection holds the note.
TEST_P(PopupLista, MarcaDeEntregaComAuditoriaEmUmaTransacao)
{
    PopupListaNotas p(*janela_);
    vaiPara(120);
    ASSERT_TRUE(p.PopMarcarComoENTREGUEClick());
    EXPECT_TRUE(entregue());
    // The pop-up is asked again without moving the cursor, so the current row must already show
    // the new mark.
    EXPECT_TRUE(p.PopGridPopup().marcarNaoEntregue);
    ASSERT_TRUE(p.PopMarcarComoNAO_ENTREGUEClick());
    EXPECT_FALSE(entregue());
    // The audit table's name depends on the date, so it is asked for with today's. The rows are
    // sorted by text, and "ENTREGUE" comes before "NÃO ENTREGUE", which here is also the order of
    // the two clicks.
    QSqlQuery q = banco().executa(QStringLiteral("SELECT Log, Acao FROM %1 WHERE Janela = 'foMovFatura' AND Acao = 'E' "
                                                 "ORDER BY Log")
                                      .arg(TabelaLogSistema(QDate::currentDate())));
    QStringList logs;
    while (q.next())
        logs << q.value(0).toString();
    // Number, type, client, name and nature describe note 120 as stored; the access key ends the
    // text empty because this note has none.
    EXPECT_EQ(logs, (QStringList{"Marcou NF como ENTREGUE  |Num 120 |Tipo 1 |Clifor 5 |CLIENTE 5 |Cfop 5102 |Chave Acesso ",
                                 "Marcou NF como NÃO ENTREGUE  |Num 120 |Tipo 1 |Clifor 5 |CLIENTE 5 |Cfop 5102 |Chave Acesso "}));

    // another station holds the header: given up, nothing changes nor is logged
    auto outra = amb().outraConexao();
    // The lock's key is branch, number, type, client and entry date joined by bars, exactly the
    // values nota() stored for 120. It has to equal the key the marking locks, or the two would
    // not collide. 77 identifies the holder and is used again for the release.
    ASSERT_TRUE(outra->travaRegistro(QStringLiteral("Notas"), QStringLiteral("1|120|1|5|2026-03-15"), 77));
    {
        DialogosRoteiro r;
        // "Cancelar" gives up waiting for the record, and the click then reports false.
        r.mensagem(Casa::texto("Existe outro usuário alterando este registro"), Botao::Cancelar);
        EXPECT_FALSE(p.PopMarcarComoENTREGUEClick());
    }
    EXPECT_FALSE(entregue());
    // The table must not stay in edit after giving up, or the next move would meet a half-made
    // change.
    EXPECT_EQ(notas().State(), dsBrowse);
    outra->liberaTudo(77);
}

KRAV_NOS_DOIS_MOTORES(PopupLista);
