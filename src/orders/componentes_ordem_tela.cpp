#include "orders/componentes_ordem_tela.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "orders/instalacoes_producao.h"
#include "services/copia.h"

namespace krav {

DialogosComponentes DialogosComponentesTela(QWidget* dono)
{
    DialogosComponentes d;
    d.confirmaComponente = [dono](ComponenteOrdem& c) {
        const int inst = contexto().FatModNf;
        PedidoEscolhaUnica p;
        p.tabela = QStringLiteral("Estproma");
        p.campoCodigo = QStringLiteral("Cod_Reduz");
        p.campoDescricao = QStringLiteral("NOME1");
        p.dono = dono;
        if (instalacoes::confirmaComponentePorNome(inst)) {
            const QVariant codigo = bancoEmpresa().escalar(
                QStringLiteral("SELECT MIN(Cod_Reduz) FROM Estproma WHERE NOME1 = ?"), {NomeUltimoComponente()});
            p.preSelecionado = codigo.isNull() ? QString() : codigo.toString();
        } else {
            p.preSelecionado = QString::number(c.componente);
        }
        const std::optional<QString> escolhido = escolheUm(p);
        if (!escolhido)
            return; // "Fechar": the copied component stays
        bool ok = false;
        const int codigo = escolhido->toInt(&ok);
        if (!ok)
            return;
        c.componente = codigo;
        const QVariant nome =
            bancoEmpresa().escalar(QStringLiteral("SELECT MIN(NOME1) FROM Estproma WHERE Cod_Reduz = ?"), {codigo});
        NomeUltimoComponente() = nome.toString().trimmed();
    };
    d.confirmaComprimento = [](ComponenteOrdem& c) {
        using namespace campos;
        DialogoValores v(QStringLiteral("TfoConfirmaComprimento"), QStringLiteral("Comprimento"),
                         {somenteLeitura(campo("NOME1", "Componente", 45)), campo("Comprimento", "Comprimento", 14)});
        v.define(QStringLiteral("NOME1"), c.nome1);
        v.define(QStringLiteral("Comprimento"), Format(QStringLiteral("%.2n"), {c.comprimento}));
        v.focoInicial = QStringLiteral("Comprimento");
        v.aoConfirmar = [](DialogoValores& x) -> std::optional<QString> {
            if (!LeMoeda(x.valor(QStringLiteral("Comprimento")).trimmed())) {
                dialogos().mostra(QStringLiteral("'%1' não é um valor válido").arg(x.valor(QStringLiteral("Comprimento"))));
                return QStringLiteral("Comprimento");
            }
            return std::nullopt;
        };
        if (v.mostra())
            c.comprimento = LeMoeda(v.valor(QStringLiteral("Comprimento")).trimmed())->paraDouble();
    };
    return d;
}

} // namespace krav
