/*
 * Adds, alters, saves and cancels the PdCpO rows that belong to the order header current in
 * TPdcps. Four key fields copied from that header tie the steps together: they filter the rows,
 * count them and fill the key of a new one. The state of TPdcpo decides what a command may do, so
 * no separate editing flag is kept.
 */
#include "orders/observacoes_pedido.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "services/registro.h"

namespace krav {

namespace {

const QStringList& chave()
{
    static const QStringList c{QStringLiteral("Filial"), QStringLiteral("SISTEMA"), QStringLiteral("Num_PdCp"),
                               QStringLiteral("Cod_Clifor")};
    return c;
}

} // namespace

void ObservacoesPedido::abre()
{
    Table& h = dm_.TPdcps;
    Table& o = dm_.TPdcpo;
    QVariantList valores;
    for (const QString& k : chave())
        valores << h[k].Value();
    // The filter is set while the table is closed, so Open reads this header's rows.
    o.Close();
    o.banco().garanteTabela(QStringLiteral("PdCpO"));
    o.SetFiltroIgual(chave(), valores);
    o.Open();
}

bool ObservacoesPedido::editando() const
{
    const Table& o = dm_.TPdcpo;
    return o.State() == dsEdit || o.State() == dsInsert;
}

ObservacoesPedido::Botoes ObservacoesPedido::botoes() const
{
    const bool e = editando();
    const bool temLinha = dm_.TPdcpo.Active() && !dm_.TPdcpo.IsEmpty();
    // The order is incluir, alterar, gravar, cancelar; at rest on an empty list this gives {true,
    // false, false, false}.
    return {!e, !e && temLinha, e, e};
}

bool ObservacoesPedido::IncluirClick()
{
    Table& h = dm_.TPdcps;
    Table& o = dm_.TPdcpo;
    if (editando())
        return false;
    if (!o.Active())
        abre();
    QVariantList valores;
    for (const QString& k : chave())
        valores << h[k].Value();
    const QString onde = QStringLiteral(" FROM PdCpO WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? AND Cod_Clifor = ?");
    Banco& b = o.banco();
    if (b.escalar(QStringLiteral("SELECT COUNT(*)") + onde, valores).toInt() >= MaximoObservacoesPedido) {
        dialogos().mostra(QStringLiteral("Máximo 6 itens por pedido/ordem de compra"));
        return false;
    }
    // An order without rows starts at 1; one holding 1, 2 and 5 gets 6, so gaps are not refilled.
    const int seq = b.escalar(QStringLiteral("SELECT COALESCE(MAX(Seq_Obs), 0) + 1") + onde, valores).toInt();
    o.Append();
    for (int i = 0; i < chave().size(); ++i)
        o[chave()[i]].SetValue(valores[i]);
    o[QStringLiteral("Seq_Obs")].SetAsInteger(seq);
    return true;
}

bool ObservacoesPedido::AlterarClick()
{
    Table& o = dm_.TPdcpo;
    if (editando() || !o.Active() || o.IsEmpty())
        return false;
    return TravaRegistro(o);
}

bool ObservacoesPedido::GravarClick()
{
    if (!editando())
        return false;
    return GravaRegistro(dm_.TPdcpo);
}

void ObservacoesPedido::CancelarClick()
{
    if (editando())
        dm_.TPdcpo.Cancel();
}

} // namespace krav
