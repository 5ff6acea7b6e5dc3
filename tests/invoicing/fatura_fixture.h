/*
 * Gives invoice tests a small seeded company to start from. SetUp resets the shared context and
 * numbering state, registers the tables, writes the rows and only then opens the branch module and
 * places it on branch 1. A derived fixture calls this SetUp first, adds its own rows, and calls
 * this TearDown last. The helpers query the database directly, so they see stored values and not
 * what a module's cursor holds.
 */
#pragma once
// A company with branch 1, a few clients and states, for the invoice
// inclusion and numbering tests, on both engines.

#include "core/contexto.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "services/parametros.h"
#include "support/ambiente_teste.h"
#include "support/linhas_teste.h"

#include <QVariantMap>

namespace krav::teste {

class EmpresaFatura : public TesteMotores {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        reiniciaContexto();
        Contexto& c = contexto();
        c.FilialAtual = 1;
        c.FilialAtualTexto = QStringLiteral("1");
        c.NomeFilialAtual = QStringLiteral("MATRIZ");
        c.FatModNf = 1;
        c.ModoFaturamento = QStringLiteral("FAT");
        registraTabelasFilial();
        registraTabelasFatura();
        numeracaoNota() = EstadoNumeracao();
        gravaLinha("Filial", {{"Filial", 1}, {"NOME", "MATRIZ"}, {"FIL_ESTADO", "SP"}, {"UltimaNota", 119},
                              {"UltimCupom", 50}, {"UltimoNumeroNfScan", 10}, {"SerieNf", "1"}, {"SerieNfScan", "900"},
                              {"FATNATOPER", "02"}, {"FATHISTEST", 51}, {"FATQTITNF", 30}});
        gravaLinha("FATURCFG", {{"Filial", 1}, {"NSU", 7}});
        gravaLinha("Estado", {{"ESTADO", "SP"}, {"Icms_Sai", 18.0}});
        gravaLinha("Estado", {{"ESTADO", "RJ"}, {"Icms_Sai", 12.0}});
        cliente(5, {});
        // These tables start without rows; a test that writes none can still query them and count
        // zero.
        for (const char* t : {"Notas", "NOTAS3", "Notai", "Duplicat", "Baixadpl", "Histcc", "CONCEITO"})
            banco().garanteTabela(QString::fromLatin1(t));
        DMFilial().AbreTabelas();
        // A failure here leaves only this SetUp; a derived one goes on unless it checks
        // HasFatalFailure.
        ASSERT_TRUE(DMFilial().PosicionaFilial(1));
    }
    void TearDown() override
    {
        // The modules and the parameter cache go before the base TearDown, in the reverse of the
        // order in SetUp.
        liberaDMMovPed();
        liberaDMFilial();
        LiberaCacheParametros();
        TesteMotores::TearDown();
        reiniciaContexto();
    }

    /// A client of branch 1: active, in SP, with a tax number, unless `campos`
    /// says otherwise.
    static void cliente(int codigo, const QVariantMap& campos)
    {
        QVariantMap c{{"Filial", 1}, {"Cod_Clifor", codigo}, {"Sistema", "0"}, {"NOME", QString("CLIENTE %1").arg(codigo)},
                      {"ESTADO", "SP"}, {"CGC", "12345678000199"}, {"Ativo", true}, {"Cod_Vend1", 3}};
        // Map keys are case-sensitive, so an override must spell the field as above: "NOME"
        // replaces the name, while "Nome" would add a second entry for it.
        for (auto it = campos.begin(); it != campos.end(); ++it)
            c[it.key()] = it.value();
        gravaLinha("Clifor", c);
    }

    /// A value of the branch row as stored now.
    int contador(const char* campo)
    {
        return banco().escalar(QStringLiteral("SELECT %1 FROM Filial WHERE Filial = 1").arg(QLatin1String(campo))).toInt();
    }
    /// Changes the branch row behind the module's cursor (another station).
    void defineFilial(const QString& campo, const QVariant& valor)
    {
        auto outra = amb().outraConexao();
        // The field name is pasted into the statement because a column cannot be a bound
        // parameter; the value is bound.
        outra->executa(QStringLiteral("UPDATE Filial SET %1 = ? WHERE Filial = 1").arg(campo), {valor});
        // Without the refresh the module's cursor could still hold the row as it was before the
        // other connection's update.
        DMFilial().TFilial.Refresh();
    }
    int notas(int numero)
    {
        return banco().escalar(QStringLiteral("SELECT COUNT(*) FROM Notas WHERE Filial = 1 AND Num_Nota = ?"), {numero}).toInt();
    }
};

} // namespace krav::teste
