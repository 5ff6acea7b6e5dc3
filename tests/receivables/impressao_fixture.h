#pragma once
// A company whose branch has its heading filled and client 7 with an
// address, and a print engine of the test's own: text pages go to a file,
// graphic pages to `paginasGraficas`, and every question is scripted.

#include "invoicing/fatura_fixture.h"

#include "print/TfoTipoImpr.h"
#include "print/motor_fixture.h"
#include "support/dialogos_roteiro.h"

#include <QStringList>
#include <vector>

namespace krav::teste {

class ImpressaoReceberFixture : public EmpresaFatura, public MotorTeste {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        banco().executa("UPDATE Filial SET FIL_ENDERE = 'RUA A', FIL_NUMERO = 10, FIL_CIDADE = 'CAMPINAS', "
                        "FIL_CEP = '13000000', CGC = '11222333000181', INSCEST = '123456', FIL_FONE = '1933334444' "
                        "WHERE Filial = 1");
        cliente(7, {{"NOME", "JOSE DA SILVA"}, {"ENDERECO", "RUA B"}, {"NUMERO", 20}, {"CIDADE", "SUMARE"},
                    {"CGC", "12345678909"}, {"INSC_EST", "ISENTO"}, {"TELEFONE1", "38881111"}});
        cliente(9, {{"NOME", "MARIA"}});
        contexto().SistemaDuplicata = "0";
        motor.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
        motor.tipoImpr().mostraDialogoImpressora = [] {};
        motor.DestinoImpressao = 'I';
        motor.PortaImpressora = caminho("saida.prn");
        motor.CodigoCompactacao = MotorImpressao::Normal;
        motor.ModoImpressao = 'T';
        motor.recebePaginaGrafica = [this](const MotorImpressao& m) {
            QStringList p;
            for (int l = 1; l <= m.QtdLinhasPagina; ++l)
                p << m.textoLinha(l);
            paginasGraficas.push_back(p);
        };
    }

    std::vector<QStringList> paginasGraficas;
    DialogosRoteiro roteiro;
};

} // namespace krav::teste
