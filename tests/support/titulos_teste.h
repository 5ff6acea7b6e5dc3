#pragma once
// A company with settlement histories and helpers that write a client's
// receivables and settlements, for the credit-check tests (open balance,
// overdue days). Header only: the programs that include it link the
// services area.

#include "core/contexto.h"
#include "data/modulos/dm_movped.h"
#include "services/saldo_limite_credito.h"
#include "support/ambiente_teste.h"
#include "support/linhas_teste.h"

namespace krav::teste {

class TitulosCliente : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        contexto().FilialAtual = 1;
        registraTabelasMovPed();
        defineTabelasSaldoCliente();
        gravaLinha("Histcc", {{"Cod_Histo", 1}, {"Tipo_Histo", "1"}});
        gravaLinha("Histcc", {{"Cod_Histo", 2}, {"Tipo_Histo", "2"}});
    }
    void TearDown() override
    {
        TesteMotores::TearDown();
        reiniciaContexto();
    }
    static void duplicata(int cliente, const QString& numero, double valor, const QDate& vencimento, int nota = 0,
                          const QString& sistema = QStringLiteral("0"))
    {
        gravaLinha("Duplicat", {{"Filial", 1}, {"SISTEMA", sistema}, {"Cod_Clifor", cliente}, {"DUPLICATA", numero},
                                {"DATA_ENT", QDate(2026, 1, 2)}, {"VALOR", valor}, {"DATA_VEN", vencimento}, {"Nota", nota}});
    }
    static void baixa(int cliente, const QString& numero, double valor, int historico)
    {
        gravaLinha("Baixadpl", {{"Filial", 1}, {"SISTEMA", "0"}, {"Cod_Clifor", cliente}, {"DUPLICATA", numero},
                                {"DATA_ENT", QDate(2026, 1, 2)}, {"VALOR", valor}, {"Cod_Histo", historico}});
    }
};

} // namespace krav::teste
