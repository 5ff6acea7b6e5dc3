/*
 * Prepares a database, the global context and a print engine for the tests of documents, and
 * offers helpers to add products, count rows and read back what was printed. A derived fixture
 * calls this SetUp first and then adds its own rows. Printed output goes to a file, which the
 * tests read either as raw bytes or as lines.
 */
#pragma once
// Branch 1 with two clients and two products, the tables of quotes, service
// orders and contacts, and a print engine writing to a file.

#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "print/TfoTipoImpr.h"
#include "print/motor_fixture.h"
#include "services/parametros.h"
#include "support/ambiente_teste.h"
#include "support/dialogos_roteiro.h"
#include "support/linhas_teste.h"
#include "support/qt_gtest.h"

#include <QDate>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace krav::teste {

class EmpresaDocumentos : public TesteMotores, public MotorTeste {
protected:
    void SetUp() override
    {
        TesteMotores::SetUp();
        banco();
        // Must come before the assignments below, which write to the shared context through a
        // reference.
        antes_ = contexto();
        Contexto& c = contexto();
        c.FilialAtual = 1;
        c.FilialAtualTexto = QStringLiteral("1");
        c.FatModNf = 7;
        c.UsuarioAtual = QStringLiteral("ANA");
        registraTabelasFilial();
        registraTabelasClifor();
        registraTabelasOrcamentos();
        garanteTabelasOrcamentos(banco());
        gravaLinha("Filial", {{"Filial", 1}, {"NOME", "MATRIZ"}, {"FIL_CIDADE", "SANTOS"}, {"FIL_ESTADO", "SP"},
                              {"FIL_FONE", "1332221111"}, {"FATNATOPER", "12"}, {"FATHISTEST", 51}});
        // A second branch, so that a test can make it the current one and check which branch the
        // code under test uses.
        gravaLinha("Filial", {{"Filial", 2}, {"NOME", "FILIAL 2"}});
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 5}, {"NOME", "CLIENTE CINCO"}, {"TELEFONE1", "1133334444"},
                              {"ENDERECO", "RUA A"}, {"NUMERO", 10}, {"BAIRRO", "CENTRO"}, {"CIDADE", "SANTOS"},
                              {"ESTADO", "SP"}, {"NOM_CONTAT", "JOSE"}, {"Cod_Vend1", 7}, {"SISTEMA", "0"}});
        gravaLinha("Clifor", {{"Filial", 1}, {"Cod_Clifor", 6}, {"NOME", "CLIENTE SEIS"}, {"TELEFONE1", "1155556666"},
                              {"Cod_Vend1", 9}, {"SISTEMA", "0"}, {"ESTADO", "RJ"}});
        produto(1);
        produto(2);
        // An empty printer list keeps the tests independent of the printers installed on the
        // machine.
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.DestinoImpressao = 'I';
        motor.PortaImpressora = caminho("saida.prn");
        motor.LinhasPorPagina = 66;
        motor.CodigoCompactacao.clear();
    }
    void TearDown() override
    {
        LiberaCacheParametros();
        // Undoes the changes of SetUp and also those of a test, such as one that switches the
        // current branch.
        contexto() = antes_;
        TesteMotores::TearDown();
    }

    /// Product `codigo` of branch 1, active, lists 10.00 to 15.00.
    void produto(int codigo, const QVariantMap& campos = {})
    {
        QVariantMap r{{"Filial", 1}, {"Cod_Reduz", codigo}, {"NOME1", QStringLiteral("PRODUTO %1").arg(codigo)},
                      {"UNID_PAD", "UN"}, {"SITUACAO", "1"}, {"REFERENCIA", QStringLiteral("REF%1").arg(codigo)}};
        // LISTA1 is 10.0 and each list adds 1, up to 19.0 in LISTA10.
        for (int i = 1; i <= 10; ++i)
            r.insert(QStringLiteral("LISTA%1").arg(i), 9.0 + i);
        // Applied last, so the caller's fields win over the defaults. Map keys are case-sensitive:
        // "Nome1" would be a second entry beside "NOME1", not a replacement.
        for (auto it = campos.begin(); it != campos.end(); ++it)
            r[it.key()] = it.value();
        gravaLinha("Estproma", r);
    }

    // The filter is pasted after the table name and must bring its own WHERE; left empty, the
    // whole table is counted.
    int conta(const QString& tabela, const QString& filtro = {})
    {
        return banco().escalar(QStringLiteral("SELECT COUNT(*) FROM %1 %2").arg(tabela, filtro)).toInt();
    }

    /// The print set-up dialog closed as it came.
    void configura() { roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; }); }

    QByteArray saida() const { return le(caminho("saida.prn")); }
    /// The output's rows, without CR LF.
    QStringList linhas() const
    {
        // Latin-1 keeps one character per byte, so columns and printer control codes stay where
        // they were. The closing CR LF yields one empty element, which is dropped; blank lines
        // before it remain, since tests count lines per page.
        QStringList l = QString::fromLatin1(saida()).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }

    DialogosRoteiro roteiro;
    // Held by value: a reference would change along with the context and leave nothing to restore.
    Contexto antes_;
};

} // namespace krav::teste
