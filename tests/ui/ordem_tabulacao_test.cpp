// The tab-order file: the editor's new order, the file written and read
// back, and the restore.
#include "ui/ordem_tabulacao.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace krav {
namespace {

// Each case makes a full round trip: one object reorders and writes, a second one built from the
// same defaults reads the file back, so the checks see what the file holds and not what the first
// object remembers.
TEST(OrdemTabulacaoArquivo, NovaOrdemGravadaERestaurada)
{
    // Each line is control;label. Dbe_Larg and Dbe_Alt carry the same label on purpose, so a label
    // alone does not name one control.
    const QStringList padrao{"Dbe_Qtd;Quantidade do Item", "Dbe_Preco;Preço", "Parar Aqui...;Parar Aqui...",
                             "Dbe_Larg;Largura", "Dbe_Alt;Largura"};
    struct Caso {
        const char* nome;
        QStringList ordem;
        QStringList paradas; // control:index:stop
    } casos[] = {
        {"stop moved below the quantity",
         {"Quantidade do Item", "Parar Aqui...", "Preço", "Largura", "Largura"},
         {"Dbe_Qtd:0:S", "Parar Aqui...:1:N", "Dbe_Preco:2:N", "Dbe_Larg:3:N", "Dbe_Alt:4:N"}},
        {"stop first",
         {"Parar Aqui...", "Quantidade do Item", "Preço", "Largura", "Largura"},
         {"Parar Aqui...:0:N", "Dbe_Qtd:1:N", "Dbe_Preco:2:N", "Dbe_Larg:3:N", "Dbe_Alt:4:N"}},
        {"nothing moved",
         {"Quantidade do Item", "Preço", "Parar Aqui...", "Largura", "Largura"},
         {"Dbe_Qtd:0:S", "Dbe_Preco:1:S", "Parar Aqui...:2:N", "Dbe_Larg:3:N", "Dbe_Alt:4:N"}},
        {"equal labels: the first line each time",
         {"Largura", "Largura", "Quantidade do Item", "Preço", "Parar Aqui..."},
         {"Dbe_Larg:0:S", "Dbe_Alt:1:S", "Dbe_Qtd:2:S", "Dbe_Preco:3:S", "Parar Aqui...:4:N"}},
    };
    for (const Caso& c : casos) {
        // A new folder for each case, so no case can read the file of the one before.
        QTemporaryDir pasta;
        OrdemTabulacao o(QStringLiteral("CfgTabOrder_Teste.ini"), padrao);
        // The new order is given by labels only. With "Largura" twice, the first takes Dbe_Larg
        // and the second Dbe_Alt, in the order of the default lines.
        o.reordena(c.ordem);
        ASSERT_TRUE(o.grava(pasta.path())) << c.nome;

        OrdemTabulacao lida(QStringLiteral("CfgTabOrder_Teste.ini"), padrao);
        ASSERT_TRUE(lida.carrega(pasta.path())) << c.nome;
        QStringList paradas;
        // Only controls placed before "Parar Aqui..." stop on Tab, and the marker itself does not.
        // With the marker at index 1 only Dbe_Qtd gets S; with it at index 0 nothing does.
        for (const auto& p : lida.posicoes())
            paradas << QStringLiteral("%1:%2:%3").arg(p.controle).arg(p.indice).arg(p.paraComTab ? "S" : "N");
        EXPECT_EQ(paradas, c.paradas) << c.nome;
        EXPECT_EQ(lida.linhas, o.linhas) << c.nome;

        // Windows-1252, every line ended by CR LF.
        QFile f(pasta.filePath(QStringLiteral("CfgTabOrder_Teste.ini")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.contains("Dbe_Preco;Pre\xe7o\r\n")) << c.nome;
        // One line end for each of the five entries. Equal counts of CR LF and of LF mean that no
        // line ends in a bare LF.
        EXPECT_EQ(bytes.count("\r\n"), 5) << c.nome;
        EXPECT_EQ(bytes.count('\n'), 5) << c.nome;
        f.close();

        // Restore: the file goes, the next screen starts from the defaults.
        EXPECT_TRUE(lida.restaura(pasta.path()));
        EXPECT_FALSE(QFile::exists(f.fileName()));
        OrdemTabulacao nova(QStringLiteral("CfgTabOrder_Teste.ini"), padrao);
        // With no file, carrega answers false and must leave the default lines untouched.
        EXPECT_FALSE(nova.carrega(pasta.path()));
        EXPECT_EQ(nova.linhas, padrao);
    }
}

} // namespace
} // namespace krav
