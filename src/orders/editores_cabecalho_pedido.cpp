/*
 * Applies the rules of the order header's boxes to the TPdcps cursor as focus enters or leaves
 * them. The handlers read the installation number from contexto(), the action from l_.AcaoPedido
 * and the current header row, and write that row only while emEdicao says it is being edited or
 * inserted. Lookups run on the cursor's own Banco. Focus and enabling go back to the window
 * through tela_, and a false result tells the caller that the entry or choice does not stand. The
 * delivery-address methods share enderecoVisto_, the last address seen, so that only a real change
 * clears the telephone.
 */
#include "orders/editores_cabecalho_pedido.h"
#include "orders/edicao_cursor.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "orders/movpedidos_logica.h"

namespace krav {

namespace {

using pedidos::emEdicao;

Field& campo(Table& t, const char* nome) { return t[QString::fromLatin1(nome)]; }

// Whether the seller box needs password 103 on this installation.
bool vendedorPedeSenha(int inst, const QString& acao, int cliente)
{
    // Installation 121 depends on the action: "A" asks for the password, "I" asks unless the
    // client is 40000, and other actions pass freely.
    switch (inst) {
    case 10: case 86: case 126: case 239:
        return true;
    case 121:
        return acao == QLatin1String("A") || (acao == QLatin1String("I") && cliente != 40000);
    default:
        return false;
    }
}

} // namespace

const QStringList& CaixasPrazosPedido()
{
    // Built once, on the first call, as DbePrazo1 to DbePrazo10; callers get a reference that
    // stays valid for the rest of the program.
    static const QStringList caixas = [] {
        QStringList l;
        for (int i = 1; i <= 10; ++i)
            l << QStringLiteral("DbePrazo%1").arg(i);
        return l;
    }();
    return caixas;
}

bool EditoresCabecalhoPedido::VendedorEnter()
{
    Table& h = dm_.TPdcps;
    if (!vendedorPedeSenha(contexto().FatModNf, l_.AcaoPedido, int(campo(h, "Cod_Clifor").AsInteger())))
        return true;
    // With no password function set the answer counts as a refusal, so the focus still moves away.
    if (l_.autorizaSenha && l_.autorizaSenha(103))
        return true;
    tela_.focaCaixa(QStringLiteral("DblTransportadora"));
    return false;
}

void EditoresCabecalhoPedido::VendedorExit()
{
    Table& h = dm_.TPdcps;
    // The seller's rate only fills a gap: outside inclusion, or with a rate already in COMIS1,
    // nothing is read or written.
    if (l_.AcaoPedido != QLatin1String("I") || !emEdicao(h) || campo(h, "COMIS1").AsFloat() != 0)
        return;
    const QVariant comissao = h.banco().escalar(
        QStringLiteral("SELECT COMISSAO FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?"),
        {contexto().FilialAtual, campo(h, "Cod_Vend1").AsInteger()});
    if (!comissao.isNull())
        campo(h, "COMIS1").SetAsFloat(comissao.toDouble());
}

void EditoresCabecalhoPedido::LimpaBalconista()
{
    Table& h = dm_.TPdcps;
    if (emEdicao(h))
        campo(h, "Cod_Vend2").SetValue(QVariant());
}

void EditoresCabecalhoPedido::TipoChange(const QString& texto)
{
    Table& h = dm_.TPdcps;
    if (!emEdicao(h))
        return;
    const QString tipo = texto.left(3);
    campo(h, "Tipo").SetAsString(tipo);
    const int inst = contexto().FatModNf;
    if (inst != 10 && inst != 121 && inst != 126)
        return;
    // On these three installations the type also sets the stock history: a text starting with
    // "RES" writes 2, one starting with "CON" writes 4. A type outside the four listed keeps the
    // history the order had.
    if (tipo == QLatin1String("CON"))
        campo(h, "Est_Hist").SetAsInteger(4);
    else if (tipo == QLatin1String("OUT"))
        campo(h, "Est_Hist").SetAsInteger(5);
    else if (tipo == QLatin1String("RES") || tipo == QLatin1String("VAL"))
        campo(h, "Est_Hist").SetAsInteger(2);
}

bool EditoresCabecalhoPedido::NaturezaExit(bool doCodigo)
{
    Table& h = dm_.TPdcps;
    Banco& b = h.banco();
    const int codigo = int(campo(h, "Nat_Oper").AsInteger());
    const QString compl_ = campo(h, "COMPLNATOP").AsString().trimmed();
    b.garanteTabela(QStringLiteral("Natuoper"));
    QSqlQuery q = b.executa(QStringLiteral("SELECT Est_Hist FROM Natuoper WHERE Cod_NatOpe = ? AND COMPLNATOP = ?"),
                            {codigo, compl_});
    if (!q.next()) {
        dialogos().mostra(QStringLiteral("Natureza de operacao nao cadastrada: %1-%2").arg(codigo).arg(compl_));
        return false;
    }
    const int historico = q.value(0).toInt();
    // A history of 0 in Natuoper means the nature imposes none, so the order's own history is
    // kept.
    if (doCodigo && historico != 0 && emEdicao(h))
        campo(h, "Est_Hist").SetAsInteger(historico);
    return true;
}

void EditoresCabecalhoPedido::DespFinancExit()
{
    const int inst = contexto().FatModNf;
    if (inst != 10 && inst != 121 && inst != 126)
        return;
    dialogos().mostra(QStringLiteral("O campo despesa financeira nao pode ser alterado"));
    // The box is disabled after the first exit, so the message is not met again by going back into
    // it.
    tela_.habilitaCaixa(QStringLiteral("DbeDespFinanc"), false);
}

void EditoresCabecalhoPedido::PrazoChange()
{
    Table& h = dm_.TPdcps;
    if (!emEdicao(h))
        return;
    Banco& b = h.banco();
    b.garanteTabela(QStringLiteral("Vencto"));
    QString colunas;
    // The columns are listed in order 1 to 10, so value(i - 1) in the loop below belongs to
    // instalment i.
    for (int i = 1; i <= 10; ++i)
        colunas += (i > 1 ? QStringLiteral(", ") : QString()) + QStringLiteral("VCT_VENC%1").arg(i);
    QSqlQuery q = b.executa(QStringLiteral("SELECT %1 FROM Vencto WHERE Filial = ? AND Vct_Codigo = ?").arg(colunas),
                            {contexto().FilialAtual, campo(h, "Vct_Codigo").AsInteger()});
    if (!q.next())
        return;
    // The header's tenth column is PRZ_VEN10, without the second C, while Vencto keeps the regular
    // name VCT_VENC10.
    for (int i = 1; i <= 10; ++i)
        h[i < 10 ? QStringLiteral("PRZ_VENC%1").arg(i) : QStringLiteral("PRZ_VEN10")].SetAsInteger(q.value(i - 1).toInt());
}

void EditoresCabecalhoPedido::PrazoExit()
{
    Table& h = dm_.TPdcps;
    Table& v = dm_.TVencto;
    // Only moves TVencto to the chosen term, and only when it is already open; the header row is
    // not written here.
    if (v.Active())
        v.Locate(QStringLiteral("Filial;Vct_Codigo"), {contexto().FilialAtual, campo(h, "Vct_Codigo").AsInteger()});
    const int inst = contexto().FatModNf;
    if (inst == 86 || inst == 129 || inst == 239) {
        dialogos().mostra(QStringLiteral("O campo Prazo de Pagamento nao Pode ser Mudado"));
        tela_.habilitaCaixa(QStringLiteral("DBLCBoxVenc"), false);
    }
}

bool EditoresCabecalhoPedido::TransportadoraClick()
{
    Table& h = dm_.TPdcps;
    if (!pesquisaTransportadora || !emEdicao(h))
        return false;
    const std::optional<int> escolhida = pesquisaTransportadora();
    if (!escolhida)
        return false;
    Banco& b = h.banco();
    b.garanteTabela(QStringLiteral("Transpor"));
    // The code is checked before it is written, so a carrier that is not in Transpor never reaches
    // the header.
    if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM Transpor WHERE Tr_Codigo = ?"), {*escolhida}).toInt() == 0) {
        dialogos().mostra(QStringLiteral("Transportadora não cadastrada: %1").arg(*escolhida));
        return false;
    }
    campo(h, "Tr_Codigo").SetAsInteger(*escolhida);
    return true;
}

void EditoresCabecalhoPedido::EnderecoEntregaDelete()
{
    Table& h = dm_.TPdcps;
    if (!emEdicao(h))
        return;
    campo(h, "EndEntrega").SetValue(QVariant());
    // Called directly because setting the field from code must clear the telephone too; if the
    // address was already null when last seen, the telephone stays.
    EnderecoEntregaChange();
}

void EditoresCabecalhoPedido::EnderecoEntregaChange()
{
    Table& h = dm_.TPdcps;
    const QVariant agora = campo(h, "EndEntrega").Value();
    if (agora == enderecoVisto_)
        return;
    // Remembered even when the row is not in editing, so an address seen while browsing does not
    // count as a change once editing starts.
    enderecoVisto_ = agora;
    if (emEdicao(h))
        campo(h, "FoneEntrega").SetValue(QVariant());
}

QString EditoresCabecalhoPedido::TextoEnderecoEntrega()
{
    Table& h = dm_.TPdcps;
    // Showing the text also marks the address as seen. After a new row is shown,
    // EnderecoEntregaChange finds no difference and keeps that row's telephone.
    enderecoVisto_ = campo(h, "EndEntrega").Value();
    if (enderecoVisto_.isNull())
        return {};
    Banco& b = h.banco();
    b.garanteTabela(QStringLiteral("Endereco"));
    QSqlQuery q = b.executa(QStringLiteral("SELECT Endereco, Numero FROM Endereco WHERE Filial = ? AND Cod_Clifor = ? AND "
                                           "Codigo = ?"),
                            {contexto().FilialAtual, campo(h, "Cod_Clifor").AsInteger(), enderecoVisto_});
    if (!q.next())
        return {};
    return q.value(0).toString().trimmed() + QStringLiteral("; ") + q.value(1).toString().trimmed();
}

bool EditoresCabecalhoPedido::SituacaoEnter()
{
    Table& h = dm_.TPdcps;
    const int inst = contexto().FatModNf;
    if (l_.AcaoPedido == QLatin1String("C") || (inst != 86 && inst != 144 && inst != 239)
        || campo(h, "SITUACAO").AsString().trimmed() != QLatin1String("5"))
        return true;
    if (!l_.autorizaSenha || !l_.autorizaSenha(192)) {
        tela_.focaCaixa(QStringLiteral("btnCancelarPedido"));
        return false;
    }
    // Password 192 opens the box in both cases, but on 144 the order stays marked as not released;
    // on 86 and 239 it is released and the exceeded-limit flag is dropped.
    if (inst == 144) {
        l_.PedidoLiberado = false;
    } else {
        l_.PedidoLiberado = true;
        l_.LimiteCreditoExcedido = false;
    }
    return true;
}

bool EditoresCabecalhoPedido::AbaPedidoShow()
{
    Table& h = dm_.TPdcps;
    const Contexto& c = contexto();
    const int inst = c.FatModNf;
    const bool inclusao = l_.AcaoPedido == QLatin1String("I");
    const bool venda = c.SistemaPedido != QLatin1String("1");
    if (inclusao && venda && inst == 121 && campo(h, "Cod_Vend1").AsInteger() == 0)
        tela_.focaCaixa(QStringLiteral("Dbl_Vendedor"));
    if (inclusao && (inst == 73 || inst == 83 || inst == 221 || inst == 304) && emEdicao(h))
        campo(h, "Tipo").SetAsString(QStringLiteral("CON"));
    if (inst == 86 || inst == 129 || inst == 239) {
        // These installations take the term from the client. With a term the ten day boxes are
        // locked; without one the order is cancelled at once and the caller gets false.
        if (campo(h, "Vct_Codigo").AsInteger() != 0) {
            for (const QString& caixa : CaixasPrazosPedido())
                tela_.habilitaCaixa(caixa, false);
        } else {
            dialogos().mostra(QStringLiteral("Cliente sem condições de pagamento!"));
            l_.btnCancelarPedidoClick();
            return false;
        }
    }
    if (inst == 5)
        tela_.focaCaixa(QStringLiteral("Dbl_Vendedor"));
    return true;
}

} // namespace krav
