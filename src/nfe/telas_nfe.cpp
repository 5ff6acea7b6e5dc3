#include "nfe/telas_nfe.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "nfe/TfoInutilizarNumeroNf.h"
#include "nfe/TfoPesquisaNFeReferenciada.h"
#include "print/selecao_multipla.h"
#include "ui/TFoSelecaoMultipla.h"

namespace krav {

void registraTelasNfe()
{
    formularios().registra(QStringLiteral("TfoInutilizarNumeroNf"), [] { return new TfoInutilizarNumeroNf; });
    formularios().registra(QStringLiteral("TfoPesquisaNFeReferenciada"), [] { return new TfoPesquisaNFeReferenciada; });
}

void PesquisaClienteFilial(QLineEdit* alvo)
{
    PedidoSelecaoMultipla p{QStringLiteral(" SELECT Cod_Clifor as Codigo, Nome as Descricao FROM Clifor Clifor "),
                            QStringLiteral(" Where filial = :FILIAL"), QString(), QStringLiteral("Cod_Clifor"),
                            QStringLiteral("Nome")};
    p.maximo = 1;
    p.parametros.insert(QStringLiteral("FILIAL"), contexto().FilialAtual);
    PesquisaSelecaoMultipla(nullptr, p, alvo);
}

} // namespace krav
