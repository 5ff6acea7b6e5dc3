#pragma once
// A company open on branch 1 for user ANA with the client registry's tables
// declared; the registry's logic opened with the passwords it asks noted
// (and those listed as refused, refused).
#include "core/contexto.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "registries/TFoCadastroCliFor.h"
#include "cadastro_fixture.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"

#include <QList>
#include <gtest/gtest.h>
#include <memory>

namespace krav::teste {

class TesteClientes : public TesteCadastro {
protected:
    void SetUp() override
    {
        TesteCadastro::SetUp();
        contexto().SistemaDuplicata = QStringLiteral("0");
        registraTabelasClifor();
        registraTabelasFilial();
        registraTabelasCadastroClientes();
    }
    void TearDown() override
    {
        liberaDMClifor();
        TesteCadastro::TearDown();
    }

    template <class Logica = ClienteLogica>
    std::unique_ptr<Logica> abre()
    {
        auto l = std::make_unique<Logica>();
        l->autorizaSenha = [this](int c) {
            senhas_ << c;
            return !recusadas_.contains(c);
        };
        EXPECT_TRUE(l->FormShow());
        return l;
    }
    /// Includes `codigo` typed in the prompt; true when in edit.
    static bool inclui(ClienteLogica& l, const QString& codigo)
    {
        DialogosRoteiro roteiro;
        roteiro.entrada(Casa::texto(QStringLiteral("Codigo")).titulo(QStringLiteral("Incluir Novo")), codigo);
        return l.BotaoIncluirClick();
    }

    QList<int> senhas_;
    QList<int> recusadas_;
};

} // namespace krav::teste
