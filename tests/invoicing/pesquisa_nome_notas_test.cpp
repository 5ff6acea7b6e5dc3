// The name search of the invoice list: the branch's clients in name order,
// positioned by what is typed, on both engines, and the dialog through the
// dialogs service.

#include "fatura_fixture.h"
#include "invoicing/tela/pesquisa_nome_notas.h"

#include "roteiro_pesquisa_nome.h"
#include "support/dialogos_roteiro.h"
#include "support/leituras_sqlite.h"

#include <QLineEdit>
#include <QPushButton>

using namespace krav;
using krav::teste::DialogosRoteiro;

class PesquisaNomeNotas : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        const std::pair<int, const char*> nomes[] = {{11, "SOUZA"},     {12, "silva e filhos"}, {13, "SILVA"},
                                                     {14, "ALMEIDA"},   {15, "SILVEIRA"},       {16, "Sil Tintas"}};
        for (const auto& [codigo, nome] : nomes)
            cliente(codigo, {{"NOME", nome}});
        cliente(20, {{"Filial", 2}, {"NOME", "SIL AAA OUTRA FILIAL"}});
    }
};

TEST_P(PesquisaNomeNotas, PosicionaPeloInicioDoNomeSemCaixa)
{
    PesquisaNomeCliNotas p(banco(), 1);
    struct Caso {
        const char* digitado;
        bool achou;
        int codigo;  ///< the row after the keystroke
    };
    const Caso casos[] = {
        {"sil", true, 16},    // "Sil Tintas" before "SILVA" in upper-case order
        {"silva ", true, 12}, // "silva e filhos"
        {"silvx", false, 12}, // no match: stays
        {"al", true, 14},
        {"z", false, 14},
        {"", true, 14},       // empty: the first row
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        EXPECT_EQ(p.posiciona(QString::fromLatin1(c.digitado)), c.achou);
        EXPECT_EQ(p.codigoAtual(), c.codigo);
    }
    // A keystroke that finds no name is one read, and the cursor keeps the
    // rows it held: the row after it is still the grid's next one.
    ASSERT_TRUE(p.posiciona(QStringLiteral("silva")));
    {
        teste::LeiturasSqlite leituras(banco());
        EXPECT_FALSE(p.posiciona(QStringLiteral("silvx")));
        if (leituras.conta())
            EXPECT_EQ(leituras.total(), 1);
    }
    EXPECT_EQ(p.codigoAtual(), 13);
    p.clientes().Next();
    EXPECT_EQ(p.codigoAtual(), 12);
    // only branch 1 is listed: clients and suppliers alike
    int n = 0;
    for (p.clientes().First(); !p.clientes().Eof(); p.clientes().Next())
        ++n;
    EXPECT_EQ(n, 7); // the fixture's client 5 too
    // a branch without clients: nothing to choose
    PesquisaNomeCliNotas vazia(banco(), 3);
    EXPECT_FALSE(vazia.posiciona(QStringLiteral("a")));
    EXPECT_EQ(vazia.codigoAtual(), 0);
}

TEST_P(PesquisaNomeNotas, DialogoDevolveOCodigoEscolhido)
{
    // "OK" gives the row's code, "Cancelar" 0
    for (const auto& [botao, esperado] : {std::pair{"Button1", 11}, std::pair{"Button2", 0}}) {
        SCOPED_TRACE(botao);
        DialogosRoteiro r;
        teste::respondePesquisaNome(r, "souz", botao);
        EXPECT_EQ(PesquisaNomeClienteNotas(banco(), 1), esperado);
        EXPECT_EQ(ClientePesquisadoNotas(), esperado);
    }
}

KRAV_NOS_DOIS_MOTORES(PesquisaNomeNotas);
