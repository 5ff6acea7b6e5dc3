/*
 * Decides, without a window, what the inclusion dialog lists and whether its OK may close it.
 * OkClick checks the client row and the number text, and may replace that text with a number from
 * the seller's own counter. The chosen seller goes into the shared escolhasPedido, which the
 * inclusion command reads afterwards. PreparaDadosConsumidor leaves a fresh consumer row in insert
 * and GravaDadosConsumidor posts it, so they must run in that order on the same table.
 */
#include "orders/incluir_pedido_logica.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/digitos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "orders/inclusao_pedido.h"
#include "services/parametros.h"
#include "services/registro.h"

#include <QSqlQuery>

namespace krav {

FiltroClientesPedido FiltroClientesInclusao(int filial, bool vendedorUnicoPorCliente, bool venda, int vendedorEscolhido,
                                            bool independe)
{
    // The values go in the order of the question marks: branch 1 with seller 7 gives 1, true, 7. A
    // client whose Cod_Vend1 is 0 or null counts as having no seller.
    FiltroClientesPedido f;
    f.condicao = QStringLiteral("Filial = ? AND Ativo = ?");
    f.valores = {filial, true};
    if (vendedorUnicoPorCliente && venda && !independe) {
        f.condicao += QStringLiteral(" AND (Cod_Vend1 = ? OR Cod_Vend1 = 0 OR Cod_Vend1 IS NULL)");
        f.valores << vendedorEscolhido;
    }
    return f;
}

bool numeroPedidoTravado(int instalacao)
{
    static const QList<int> travados = {81, 83, 85, 86, 87, 73, 304, 92, 10, 121, 129, 126};
    return travados.contains(instalacao);
}

bool IncluirPedidoLogica::OkClick(Table& cli, QString& numero)
{
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    const bool venda = c.SistemaPedido != QLatin1String("1");
    const auto fc = [&cli](const char* n) -> Field& { return cli[QString::fromLatin1(n)]; };
    QString descConceito, msgConceito;
    {
        b_.garanteTabela(QStringLiteral("Conceito"));
        QSqlQuery q = b_.executa(QStringLiteral("SELECT DESC_CONC, MSG_TELA FROM Conceito WHERE Cod_Conc = ?"),
                                 {fc("Cod_Conc").AsInteger()});
        if (q.next()) {
            descConceito = q.value(0).toString().trimmed();
            msgConceito = q.value(1).toString().trimmed();
        }
    }
    // The early checks clear this flag and go on, so the user gets the messages of several
    // refusals in one OK. The inactive client and the missing seller return at once instead.
    bool passa = true;
    // 1
    const QString texto = numero.trimmed();
    // toInt gives 0 for text that is not a number, so letters are refused like an empty box.
    if (texto.isEmpty() || texto.toInt() == 0) {
        dialogos().erro(QStringLiteral("Numero do pedido não pode ser vazio"));
        if (focaNumero)
            focaNumero();
        passa = false;
    }
    // 2
    if (descConceito.toUpper() == QLatin1String("RUIM")) {
        dialogos().erro(QStringLiteral("CONCEITO DO CLIENTE NÃO PERMITE FATURAMENTO"));
        // Password 108 overrides the refusal; with no autorizaSenha set the check fails.
        if (!autorizaSenha || !autorizaSenha(108))
            passa = false;
    }
    // 3
    const QString sistemaCliente = fc("Sistema").AsString().trimmed();
    if (!venda && sistemaCliente == QLatin1String("0")) {
        dialogos().erro(QStringLiteral("Você está selecionando um CLIENTE para uma ORDEM DE COMPRA, selecione um FORNECEDOR "
                                       "e continue..."));
        passa = false;
    } else if (venda && sistemaCliente == QLatin1String("1")) {
        dialogos().erro(QStringLiteral("Você está selecionando um FORNECEDOR para um PEDIDO, selecione um CLIENTE e "
                                       "continue..."));
        passa = false;
    }
    // 4
    if (msgConceito == QLatin1String("PP")) {
        dialogos().avisa(QStringLiteral("FALAR COM FINANCEIRO"));
        passa = false;
    }
    // 5
    if ((inst == 10 || inst == 121 || inst == 126) && fc("IpiSuspenso").AsBoolean())
        dialogos().mostra(QStringLiteral("Cliente com ipi suspenso"));
    // 6
    if ((inst == 95 || inst == 131) && !fc("Ativo").AsBoolean()) {
        dialogos().mostra(QStringLiteral("Cliente desativado!"));
        if (focaGrade)
            focaGrade();
        return false;
    }
    // 7: the seller's own numbering, taken once per opening
    const int vendedor = int(fc("Cod_Vend1").AsInteger());
    if (inst == 102 && vendedor > 800000) {
        // The number is remembered in the object, so a second OK after a refusal does not take
        // another one from the seller.
        if (numeroDoVendedor_ == 0) {
            Table cfg(QStringLiteral("PEDIDCFG"), &b_);
            cfg.Close();
            cfg.DefineFiltro(QString(), {}, {QStringLiteral("Filial")}, {c.FilialAtual});
            cfg.Open();
            if (!cfg.IsEmpty() && TravaRegistro(cfg, EsperaNumeracaoMs)) {
                // The branch number goes back only while the counter still holds it: with 120
                // proposed and UltPedido at 120 it becomes 119, but at 121 someone has taken a
                // later number and the counter stays.
                if (cfg[QStringLiteral("UltPedido")].AsInteger() == texto.toInt()) {
                    cfg[QStringLiteral("UltPedido")].SetAsInteger(texto.toInt() - 1);
                    if (!GravaRegistro(cfg))
                        cfg.Cancel();
                } else {
                    cfg.Cancel();
                }
            }
            Table vend(QStringLiteral("Vendedor"), &b_);
            vend.DefineFiltro(QString(), {}, {QStringLiteral("Filial"), QStringLiteral("Cod_Vende")},
                              {c.FilialAtual, vendedor});
            vend.Open();
            if (!vend.IsEmpty() && TravaRegistro(vend, EsperaNumeracaoMs)) {
                const int n = int(vend[QStringLiteral("UltiPedido")].AsInteger()) + 1;
                vend[QStringLiteral("UltiPedido")].SetAsInteger(n);
                // The number counts as taken only once the row is written; otherwise the box keeps
                // the proposed number.
                if (GravaRegistro(vend))
                    numeroDoVendedor_ = n;
                else
                    vend.Cancel();
            }
        }
        if (numeroDoVendedor_ != 0)
            numero = QString::number(numeroDoVendedor_);
    }
    // 8, 9
    const bool porVendedor =
        LeParametroBooleano(b_, QString::number(c.FilialAtual), QStringLiteral("NumeroPedidoPorVendedor"));
    if ((inst == 121 || inst == 241) && venda && !porVendedor) {
        escolhasPedido().VendedorEscolhido = vendedor;
        // Installation 121 lets client 40000 pass without a seller; 241 makes no exception.
        if (vendedor == 0 && (inst == 241 || fc("Cod_Clifor").AsInteger() != 40000)) {
            dialogos().mostra(QStringLiteral("Cliente sem vendedor."));
            return false;
        }
    }
    // 10
    return passa;
}

bool ConfirmaEscolhaVendedor(int vendedor, int cliente)
{
    if (vendedor == 0) {
        dialogos().erro(QStringLiteral("Selecione ao menos o vendedor..."));
        return false;
    }
    escolhasPedido().VendedorEscolhido = vendedor;
    escolhasPedido().ClienteEscolhido = cliente;
    return true;
}

// Seller 0 means no choice, so the inclusion does not override the client's own seller.
void CancelaEscolhaVendedor() { escolhasPedido().VendedorEscolhido = 0; }

bool PreparaDadosConsumidor(Table& dados, Table& h)
{
    const Contexto& c = contexto();
    // Sistema is fixed at 0, so the data row belongs to a sales order.
    const QVariantList chave{c.FilialAtual, QStringLiteral("0"), h[QStringLiteral("Num_PdCp")].AsInteger(),
                             h[QStringLiteral("Cod_Clifor")].AsInteger()};
    dados.Close();
    dados.DefineFiltro(QString(), {},
                       {QStringLiteral("Filial"), QStringLiteral("Sistema"), QStringLiteral("Num_Pdcp"), QStringLiteral("Cod_Clifor")},
                       chave);
    dados.Open();
    if (!dados.IsEmpty()) {
        if (!TravaRegistro(dados))
            return false;
        dados.Delete();
    }
    // The new row is left in insert with its key filled; its other fields are for the dialog and
    // the post for GravaDadosConsumidor.
    dados.Append();
    dados[QStringLiteral("Filial")].SetValue(chave[0]);
    dados[QStringLiteral("Sistema")].SetValue(chave[1]);
    dados[QStringLiteral("Num_Pdcp")].SetValue(chave[2]);
    dados[QStringLiteral("Cod_Clifor")].SetValue(chave[3]);
    return true;
}

bool GravaDadosConsumidor(Table& dados, int instalacao)
{
    const QString cpf = dados[QStringLiteral("CGC")].AsString().trimmed();
    // Refused without a message and without touching the row, which stays as typed.
    if ((instalacao == 10 || instalacao == 126) && cpf.isEmpty())
        return false;
    return GravaRegistro(dados);
}

} // namespace krav
