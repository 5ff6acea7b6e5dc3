// The invoice list's clone into another company on both engines: the
// companies offered by the branch's parameter, a destination outside it or
// without data refused, a copy made once and refused the second time.

#include "fatura_fixture.h"
#include "invoicing/tela/clonagem_nota.h"
#include "invoicing/tela/janela_fatura_logica.h"

#include "data/dataset.h"
#include "data/sessao.h"
#include "services/copia.h"
#include "support/dialogos_roteiro.h"

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// Drives the clone of note 300 from company 1 into another company's database and then counts the
// rows that arrived. The fixture builds the company list in the installation database, the
// destination databases by directory, and a source note of one header and one item. clona() runs
// the command with a selection callback that records the companies offered, while DialogosRoteiro
// answers the questions. The parameter parser is checked on its own, without a database.
const QDate kDia(2026, 3, 15);

class ClonagemNotaTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it is tested here before
        // anything uses the database.
        if (HasFatalFailure())
            return;
        registraTabelasMovPed();
        for (const char* t : {"Natuoper", "HISTEST", "NOTAI3"})
            banco().garanteTabela(QString::fromLatin1(t));
        // The company table is read from the installation's database, which is set apart from
        // banco(), where the source note is.
        defineBancoInstalacao(abreBancoDaInstalacao());
        Table emp(QStringLiteral("Empresa"), &bancoInstalacao());
        emp.Open();
        // Company 1 is the current one. Company 3 is listed but gets no database below, which
        // gives the "sem dados" case.
        for (const auto& [codigo, nome, dir] :
             {std::tuple{1, "Matriz", "EMPRESA"}, {2, "Loja 2", "LOJA2"}, {3, "Sem dados", "SEMDADOS"}, {4, "Loja 4", "LOJA4"}}) {
            emp.Append();
            emp["Codigo"].SetAsInteger(codigo);
            emp["Nome"].SetAsString(nome);
            emp["Diretorio"].SetAsString(dir);
            emp.Post();
        }
        // Notas must exist in a destination before any clone, because the refusal test counts its
        // rows there after nothing was copied.
        for (const char* dir : {"LOJA2", "LOJA4"})
            abreBancoDoDiretorio(QString::fromLatin1(dir))->garanteTabela(QStringLiteral("Notas"));
        teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 300}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                                    {"SISTEMA", "F"}, {"SERIE", "1"}, {"VLR_NOTA", 30.5}});
        // The item repeats the header's branch, number, type, client and date, the fields that tie
        // it to note 300.
        teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 300}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5}, {"DT_ENTRADA", kDia},
                                    {"Num_Item", 1}, {"Cod_Reduz", 10}, {"ANO_MES", "202603"}});
        logica_ = std::make_unique<MovFaturaLogica>(tela_, DMMovPed());
        // Every permission is granted, so access rules cannot end the command before the step
        // under test.
        logica_->temPermissao = [](const QString&, bool) { return true; };
        janela_ = std::make_unique<JanelaFaturaLogica>(*logica_, DMMovPed());
        janela_->FormCreate();
    }
    void TearDown() override
    {
        // The window logic is built over logica_, so it goes first. The destination databases are
        // closed once both objects are gone.
        janela_.reset();
        logica_.reset();
        fechaBancosPorNome();
        EmpresaFatura::TearDown();
    }
    /// Runs the command on document 300 with the parameter `disponiveis`;
    /// the lookup notes the codes it was offered and picks `escolha`.
    bool clona(const QString& disponiveis, const QString& escolha)
    {
        // Set on each call, so a case never inherits the list of the one before. An empty text
        // offers every company.
        copiasTelaFatura().parametros.textos[QStringLiteral("EmpresasDispClonagemEntreEmp")] = disponiveis;
        Table& n = DMMovPed().TNotas;
        n.Refresh();
        EXPECT_TRUE(n.Locate(QStringLiteral("Filial;Num_Nota"), {1, 300}));
        ClonagemNota c(*janela_);
        // Takes the place of the selection window but runs its real search, so the codes noted are
        // the ones an operator would see. It returns `escolha` even when that code is not in the
        // list, which lets a test try a company outside it.
        c.escolheEmpresa = [&](const PedidoSelecaoMultipla& p) -> std::optional<QString> {
            SelecaoMultiplaLogica l(p, &bancoInstalacao());
            l.BtnLocalizaClick();
            oferecidas_.clear();
            for (l.QLista.First(); !l.QLista.Eof(); l.QLista.Next())
                oferecidas_ << l.QLista.FieldByName("Codigo").AsString();
            return escolha;
        };
        return c.ClonarNotaFiscalPOutraEmpresa1Click();
    }
    qint64 naLoja(const char* dir, const char* tabela)
    {
        return abreBancoDoDiretorio(QString::fromLatin1(dir))
            ->escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Num_Nota = 300").arg(QLatin1String(tabela)))
            .toLongLong();
    }

    // Declared before logica_, which is constructed with it, so it is also destroyed after it.
    TelaMovFaturaSemJanela tela_;
    std::unique_ptr<MovFaturaLogica> logica_;
    std::unique_ptr<JanelaFaturaLogica> janela_;
    QStringList oferecidas_;
};

// An empty parameter gives an empty list, while a malformed one gives nullopt. Blanks around a
// code are dropped, but "2 4" is refused because a blank does not separate codes.
TEST(ClonagemNota, ListaDeEmpresasDoParametro)
{
    EXPECT_EQ(empresasDisponiveisClonagem(""), std::vector<int>{});
    EXPECT_EQ(empresasDisponiveisClonagem(" 2, 4 "), (std::vector<int>{2, 4}));
    for (const char* ruim : {"2;4", "2,,4", "2,x", "2 4"})
        EXPECT_EQ(empresasDisponiveisClonagem(QString::fromLatin1(ruim)), std::nullopt) << ruim;
}

// Refusals: a malformed parameter, a pick outside it, a company without
// data; nothing copied and no "concluido".
TEST_P(ClonagemNotaTeste, DestinosRecusados)
{
    struct Caso {
        const char* nome;
        QString disponiveis, escolha, erro;
        bool perguntou;
    };
    // Code 3 appears twice: with "2,4" it is outside the offered list, and with an empty parameter
    // it is offered but has no data. Code 9 is not in the company table at all.
    const Caso casos[] = {
        {"parametro malformado", "2;4", "2", "O parâmetro EmpresasDispClonagemEntreEmp", false},
        {"fora da lista", "2,4", "3", "Erro ao selecionar empresa de destino!!!", true},
        {"inexistente", "", "9", "Erro ao selecionar empresa de destino!!!", true},
        {"sem dados", "", "3", "Os dados da empresa de destino não foram encontrados", true},
        {"a propria", "", "1", "A empresa de destino é a empresa atual. Nada foi copiado.", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new script for each case. With none pending at the end, both the confirmation and the
        // error were really shown.
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma clonagem da nota ?"), Botao::Sim);
        // Matched by part of the text, since the malformed parameter case gives only the beginning
        // of its message.
        r.mensagem(Casa::contem(c.erro), Botao::Ok);
        EXPECT_FALSE(clona(c.disponiveis, c.escolha));
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(naLoja("LOJA2", "Notas"), 0);
}

// The parameter's companies are offered; the copy keeps the number and
// says so; a second clone finds the number there and copies nothing.
TEST_P(ClonagemNotaTeste, CopiaFeitaUmaVez)
{
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma clonagem da nota ?"), Botao::Sim);
        r.entrada(Casa::texto("Digite F ou E :"), QString());
        r.mensagem(Casa::texto("Você deseja alterar o histórico de estoque na nota resultante ?"), Botao::Nao);
        r.mensagem(Casa::texto("Nota fiscal de numero 300 lançada com sucesso.!"), Botao::Ok);
        r.mensagem(Casa::texto("Procedimento concluido!!!"), Botao::Ok);
        EXPECT_TRUE(clona("2, 4", "2"));
        EXPECT_EQ(r.pendentes(), 0);
    }
    // Only the codes of "2, 4" were offered, although the table has four companies.
    EXPECT_EQ(oferecidas_, (QStringList{"2", "4"}));
    EXPECT_EQ(contexto().NumeroNotaClonada, "300");
    EXPECT_EQ(naLoja("LOJA2", "Notas"), 1);
    EXPECT_EQ(naLoja("LOJA2", "Notai"), 1);
    // LOJA4 was offered too, but only the chosen company receives the note.
    EXPECT_EQ(naLoja("LOJA4", "Notas"), 0);
    {
        DialogosRoteiro r;
        r.mensagem(Casa::texto("Confirma clonagem da nota ?"), Botao::Sim);
        r.entrada(Casa::texto("Digite F ou E :"), QString());
        // The duplicate is found before the stock history question, so that question is not
        // scripted this time.
        r.mensagem(Casa::texto("Nota já existente! Operação cancelada!"), Botao::Ok);
        EXPECT_FALSE(clona("", "2"));
        EXPECT_EQ(r.pendentes(), 0);
    }
    EXPECT_EQ(oferecidas_, (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(naLoja("LOJA2", "Notas"), 1);
    // The first clone left "300" here; the refused one leaves it empty, so an old number is not
    // taken for a new copy.
    EXPECT_TRUE(contexto().NumeroNotaClonada.isEmpty());
    // "No" to the question ends at once.
    DialogosRoteiro r;
    r.mensagem(Casa::texto("Confirma clonagem da nota ?"), Botao::Nao);
    EXPECT_FALSE(clona("", "2"));
}

// Runs the TEST_P cases on both engines. The parser test is a plain TEST and runs once.
KRAV_NOS_DOIS_MOTORES(ClonagemNotaTeste);

} // namespace
