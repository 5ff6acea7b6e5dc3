/*
 * Checks the values the shared context holds right after a reset, and that a reset undoes what was
 * written into it later. Both tests work on the one object contexto() returns, so values written
 * by one test would reach the next in the same process. Each therefore calls reiniciaContexto()
 * before comparing fields with their starting values.
 */
#include "core/contexto.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace {

using namespace krav;

TEST(Contexto, ValoresDoInicioDoProcesso)
{
    // Needed first: another test run earlier in this process may have left values in the shared
    // object, and the table below copies the fields at once.
    reiniciaContexto();
    const Contexto& c = contexto();
    const struct {
        const char* nome;
        QVariant valor;
        QVariant esperado;
    } casos[] = {
        {"AliasBanco", c.AliasBanco, QStringLiteral("Tirvel")},
        {"EmpresaDbAberta", c.EmpresaDbAberta, false},
        {"EmpresaMatriz", c.EmpresaMatriz, false},
        {"LojaAtual", c.LojaAtual, 0},
        {"QuantidadeEmpresas", c.QuantidadeEmpresas, 0},
        {"LoginExterno", c.LoginExterno, false},
        {"UsuarioLogado", c.UsuarioLogado, false},
        {"FilialAtual", c.FilialAtual, 0},
        {"FatModNf", c.FatModNf, 0},
        {"ModeloNF", c.ModeloNF, 0},
        {"HandlePortaSweda", c.HandlePortaSweda, 0},
        {"ImpressaoViaTs", c.ImpressaoViaTs, false},
        {"ControlaLimiteCredito", c.ControlaLimiteCredito, false},
        {"UsuarioAtual", c.UsuarioAtual, QString()},
        {"NivelUsuario", c.NivelUsuario, QString()},
        {"ModoFaturamento", c.ModoFaturamento, QString()},
        {"SubModoFaturamento", c.SubModoFaturamento, QString()},
        {"RegraArredondamento", c.RegraArredondamento, QString()},
        {"SistemaPedido", c.SistemaPedido, QString()},
        {"ClientePesquisado", c.ClientePesquisado, 0},
        {"NumeroNotaClonada", c.NumeroNotaClonada, QString()},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(caso.valor, caso.esperado) << caso.nome;
    EXPECT_FALSE(c.GrupoEmpresa.has_value());
    for (const EntradaEmpresa& e : c.TabelaEmpresas)
        EXPECT_TRUE(e.Loja.isEmpty() && e.Diretorio.isEmpty() && e.Nome.isEmpty());
}

TEST(Contexto, ReiniciaDesfazOQueAEscolhaDeixou)
{
    Contexto& c = contexto();
    c.AliasBanco = QStringLiteral("/login/");
    c.FatModNf = 177;
    c.GrupoEmpresa = 3;
    c.TabelaEmpresas[49].Nome = QStringLiteral("LOJA");
    c.ModoFaturamento = QStringLiteral("CUP");
    // c was taken before this reset and is read after it, so the reset has to restore the object
    // in place; a context rebuilt elsewhere would leave this reference showing the old values.
    reiniciaContexto();
    EXPECT_EQ(c.AliasBanco, QStringLiteral("Tirvel"));
    EXPECT_EQ(c.FatModNf, 0);
    EXPECT_FALSE(c.GrupoEmpresa.has_value());
    EXPECT_TRUE(c.TabelaEmpresas[49].Nome.isEmpty());
    EXPECT_TRUE(c.ModoFaturamento.isEmpty());
}

} // namespace
