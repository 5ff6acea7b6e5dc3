/*
 * Checks how the default printer is chosen, first against an in-memory printer list put in place
 * of the system's and then on the text of a user's options file. The first test installs the fake,
 * follows it through a raw pointer and puts the previous one back at the end; the second needs no
 * installed list.
 */
#include "print/regional_impressora.h"

#include <gtest/gtest.h>

using namespace krav;

namespace {

class ImpressorasFalsas final : public ImpressorasSistema {
public:
    QStringList instaladas;
    QString atual;
    int gravacoes = 0;
    QStringList nomes() const override { return instaladas; }
    QString padrao() const override { return atual; }
    bool gravaPadrao(const QString& nome) override
    {
        ++gravacoes;
        atual = nome;
        return true;
    }
};

TEST(DefineImpressoraPadrao, SoImpressoraInstaladaComONomeExato)
{
    auto falsas = std::make_unique<ImpressorasFalsas>();
    // The installed list owns the object, so `f` is valid only until the previous list is put
    // back.
    auto* f = falsas.get();
    f->instaladas = {"Caixa", "Deposito_HP"};
    f->atual = "Caixa";
    auto anterior = instalaImpressorasSistema(std::move(falsas));

    EXPECT_FALSE(DefineImpressoraPadrao("Escritorio"));
    EXPECT_FALSE(DefineImpressoraPadrao("deposito_hp"));
    EXPECT_EQ(f->atual, "Caixa");
    EXPECT_EQ(f->gravacoes, 0);

    EXPECT_TRUE(DefineImpressoraPadrao("Deposito_HP"));
    EXPECT_EQ(f->atual, "Deposito_HP");
    // Choosing the printer that is already the default succeeds without another write, so the
    // count stays at 1.
    EXPECT_TRUE(DefineImpressoraPadrao("Deposito_HP"));
    EXPECT_EQ(f->gravacoes, 1);

    instalaImpressorasSistema(std::move(anterior));
}

TEST(DefineImpressoraPadrao, ArquivoDeOpcoesDoUsuario)
{
    struct Caso {
        // Making one printer the default turns the old `Default` line into `Dest`; both keep their
        // options and places. A printer without a line gets one at the end, and "HP2" does not
        // count as "HP".
        QString antes, impressora, depois;
    } casos[] = {
        {"", "HP", "Default HP\n"},
        {"Default Velha\n", "HP", "Dest Velha\nDefault HP\n"},
        {"Dest HP sides=two-sided\nDefault Velha copies=2\n", "HP",
         "Default HP sides=two-sided\nDest Velha copies=2\n"},
        {"Default HP\n", "HP", "Default HP\n"},
        {"Dest HP2\n", "HP", "Dest HP2\nDefault HP\n"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(lpoptionsComPadrao(c.antes, c.impressora), c.depois) << c.antes.toStdString();
}

} // namespace
