// The order header's save and cancel, and the totals of the current order.

#include "core/contexto.h"
#include "orders/edicao_cursor.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "orders/impressao_pedido.h"
#include "orders/instalacoes_pedidos.h"
#include "orders/item_orcamento_pedido.h"
#include "orders/movpedidos_logica.h"
#include "services/log_sistema.h"
#include "services/parametros.h"
#include "services/registro.h"
#include "services/senhas.h"

namespace krav {

namespace {

const QString kJanela = QStringLiteral("foMovPedidos");
const QString kNaoGravado = QStringLiteral(
    "O pedido esta em modo ALTERAÇÃO e você promoveu alterações nos itens. Para sair grave a nota...");

using pedidos::emEdicao;

/// The order's key as the statements bind it.
struct ChavePedido {
    int filial = 0;
    QString sistema;
    int numero = 0;
    int cliente = 0;
    // The order here is the order of the placeholders in every statement that takes this list:
    // Filial, SISTEMA, number, Cod_Clifor. A statement that needs more values puts them before or
    // after these four, as the item dates update does with its two dates.
    QVariantList valores() const { return {filial, sistema, numero, cliente}; }
};

// Copies the key out of the header's current row, so it can still be used after the row is posted,
// cancelled or deleted.
ChavePedido chaveDe(Table& h)
{
    return {int(h[QStringLiteral("Filial")].AsInteger()), h[QStringLiteral("SISTEMA")].AsString(),
            int(h[QStringLiteral("Num_PdCp")].AsInteger()), int(h[QStringLiteral("Cod_Clifor")].AsInteger())};
}

} // namespace

// The table definitions are registered before the loop asks the database for each table. The
// constructor calls this, so the statements below can name these tables from the first click.
void garanteTabelasPedido(Banco& b)
{
    registraTabelasMovPed();
    registraTabelasFilial();
    for (const char* t : {"Pdcps", "Pdcpi", "PdCpO", "pdcpscv2", "Lotepcp", "PREVPROD", "ObsPdcpi", "PEDIDCFG", "COMPRCFG",
                          "Vendedor", "Clifor", "Estproma", "Vencto", "Precocli", "CLPRVEND"})
        b.garanteTabela(QString::fromLatin1(t));
}

// Runs parallel to SituacoesCaixa: the text at a position describes the code at the same position.
// An entry added to one list must be added to the other at the same place.
const QStringList& TextosSituacaoCaixa()
{
    static const QStringList t = {QStringLiteral("Nao Impresso"), QStringLiteral("Impresso"), QStringLiteral("Atendido "),
                                  QStringLiteral("Produzido"), QStringLiteral("Não Liberado")};
    return t;
}

// The stored code is not the position, because the list has no "2". Position 2 is "3" (Atendido)
// and position 4 is "5" (Não Liberado), so conversions go through this list and not through
// arithmetic.
const QStringList& SituacoesCaixa()
{
    static const QStringList s = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"),
                                  QStringLiteral("5")};
    return s;
}

// Keeps the addresses of the screen and the data module and binds lista_ to the module's query, so
// both must outlive this object. The password check starts as AutorizaSenhaFuncao but is held in a
// member and can be replaced.
MovPedidosLogica::MovPedidosLogica(TelaMovPedidos& tela, TDMMovPed& dm)
    : lista_(dm.QPdcps), tela_(&tela), dm_(&dm)
{
    autorizaSenha = AutorizaSenhaFuncao;
    garanteTabelasPedido(dm.TPdcps.banco());
}

// Reads the items from the database by the header's key, not from the open item table. The results
// stay in members that the save uses later: the total for the purchase limit of installation 144,
// and the quantity for QT_VOLUME in installation 192. Item changes made after the last call are
// not in those members.
TotaisPedido MovPedidosLogica::CalculaTotaisPedidoAtual()
{
    Table& h = dm_->TPdcps;
    const ChavePedido k = chaveDe(h);
    const TotaisPedido t = CalculaTotaisPedido(LeItensTotalPedido(h.banco(), k.filial, k.sistema, k.numero, k.cliente),
                                               h[QStringLiteral("Tipo")].AsString().trimmed(), contexto().FatModNf);
    ValorTotalPedido = t.valorTotal;
    TotalIpiPedido = t.ipi;
    QuantidadeTotalItens = t.quantidade;
    // Installation 121 sees the total without IPI: a total of 1100 with 100 of IPI is shown as
    // 1000. Only the display changes, since ValorTotalPedido keeps the 1100.
    if (tela_)
        tela_->mostraTotais(t, contexto().FatModNf == 121 ? t.valorTotal - t.ipi : t.valorTotal);
    return t;
}

// Runs the checks in a fixed order, fills the header fields, then writes everything in one chain
// and goes on to printing and the list. A refusal in the checks returns false before anything is
// written; once the header has been locked, it is left in edit so the user can complete it.
bool MovPedidosLogica::btnGravarPedidoClick()
{
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    Table& h = dm_->TPdcps;
    Banco& b = h.banco();
    const auto campo = [&h](const char* n) -> Field& { return h[QString::fromLatin1(n)]; };

    // 1, 2
    tela_->habilitaIncluir(true);
    // The history is demanded only where the branch's parameter asks for it. This test comes
    // before the lock, so a refusal here does not put the header in edit.
    if (LeParametroBooleano(b, QString::number(c.FilialAtual), QStringLiteral("ObrigaSelecaoHistPedido"))
        && campo("Est_Hist").AsInteger() == 0) {
        dialogos().erro(QStringLiteral("É obrigatória a seleção do histórico no pedido..."));
        return false;
    }
    // 3
    if (!emEdicao(h) && !TravaRegistro(h))
        return false;
    // Only "C" and "I" are tested here; any other action is handled as an alteration and logged as
    // "Edição".
    const bool consulta = AcaoPedido == QLatin1String("C");
    const bool inclusao = AcaoPedido == QLatin1String("I");
    // Anything other than "1" counts as a sale, an empty system included.
    const bool venda = c.SistemaPedido != QLatin1String("1");
    // Both the screen's choice and the field have to change. Further down the position chosen on
    // screen is copied over SITUACAO, so a "5" set in the field alone would be overwritten by the
    // old choice.
    const auto naoLiberado = [&] {
        tela_->escolheSituacao(SituacoesCaixa().indexOf(QStringLiteral("5")));
        campo("SITUACAO").SetAsString(QStringLiteral("5"));
    };
    QString textoLog;
    if (consulta) {
        // Leaves edit without writing. With the header out of edit and textoLog empty, the chain
        // below skips both the Post and the audit line.
        h.Cancel(); // 4
    } else {
        // 5
        if (venda) {
            // Only a warning, the save goes on. The comparison is between texts, so order 123
            // matches "123" or " 123 " but not "00123".
            if (inst == 169 && QString::number(campo("Num_PdCp").AsInteger()) != campo("ORDCOMPCLI").AsString().trimmed())
                dialogos().mostra(QStringLiteral("Numero da OC está diferente..."));
            if (campo("Cod_Vend1").AsInteger() == 0) {
                dialogos().mostra(QStringLiteral("Vendedor em branco"));
                return false;
            }
            // The three fields are tested in the order of the list and the first one at zero stops
            // the save, so the user sees one message at a time.
            if (inst == 82) {
                const std::pair<const char*, const char*> exigidos[] = {{"Tr_Codigo", "Transportador em branco"},
                                                                        {"FRT_CIFFOB", "CIF/FOB em branco"},
                                                                        {"Vct_Codigo", "Prazo em branco"}};
                for (const auto& [nome, msg] : exigidos)
                    if (campo(nome).AsInteger() == 0) {
                        dialogos().mostra(QString::fromUtf8(msg));
                        return false;
                    }
            }
            if (instalacoes::balconistaObrigatorio(inst)) {
                if (campo("Cod_Vend2").AsInteger() == 0) {
                    dialogos().mostra(QStringLiteral("Balconista em branco"));
                    return false;
                }
                // An order that has not been released goes to "5", except one already at "3",
                // which keeps its situation. IncluiPedido and AbrePedido both start with
                // PedidoLiberado true.
                if (!PedidoLiberado && campo("SITUACAO").AsString() != QLatin1String("3"))
                    naoLiberado();
            }
            // Unlike the tests for the seller and the balconista, this one only reminds the user
            // and does not stop the save.
            if (inst == 185 && campo("Tipo").AsString().trimmed().isEmpty())
                dialogos().mostra(QStringLiteral("Você esqueceu de informar o tipo do pedido."));
        }
        // 6
        if (!venda && inclusao && inst == 144 && ValorTotalPedido > Moeda::deDouble(9999999.00))
            naoLiberado();
        // 7, 8, 9
        if (LimiteCreditoExcedido && instalacoes::balconistaObrigatorio(inst)) {
            // These context fields describe the record the password is asked for, so they are
            // filled before autorizaSenha runs. Order 10 of client 5 gives "Pedido: 10 / Cliente:
            // 5".
            c.TabelaLogSenha = QStringLiteral("CLIFOR");
            c.RegistroLogSenha = QStringLiteral("Pedido: %1 / Cliente: %2")
                                     .arg(campo("Num_PdCp").AsInteger())
                                     .arg(campo("Cod_Clifor").AsInteger());
            c.OperacaoLogSenha.clear();
            // Set before the password is asked and not undone by it: a granted password lets the
            // save continue, but the order is still stored as "5".
            if (inclusao || ItensEntradosNaAlteracao)
                naoLiberado();
            if (autorizaSenha(133))
                LimiteCreditoExcedido = false;
        }
        // Reached by installations without a compulsory balconista, and by the others when the
        // first request was refused, which makes this a second chance. Installation 121 is not
        // asked here.
        if (LimiteCreditoExcedido && inst != 121 && autorizaSenha(133))
            LimiteCreditoExcedido = false;
        // The flag is still set only when no password was granted, and that ends the save.
        if (LimiteCreditoExcedido) {
            dialogos().mostra(QStringLiteral("Impossivel gravar com limite estourado"));
            return false;
        }
        // 10
        if (inst == 82 && campo("ORDCOMPCLI").AsString().trimmed().isEmpty()) {
            // Counts the items whose Nat_Oper begins with 59 or 69. The code is cast to text so
            // that LIKE can test the prefix: 5901 and 6949 match, 5102 does not. One such item is
            // enough to require ORDCOMPCLI.
            const ChavePedido k = chaveDe(h);
            const QVariant n = b.escalar(
                QStringLiteral("SELECT COUNT(*) FROM Pdcpi WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND "
                               "Cod_Clifor = ? AND (CAST(Nat_Oper AS VARCHAR(10)) LIKE '59%' OR "
                               "CAST(Nat_Oper AS VARCHAR(10)) LIKE '69%')"),
                k.valores());
            if (n.toInt() > 0) {
                dialogos().mostra(QStringLiteral("A Nota Fiscal do Cliente deve ser informada."));
                return false;
            }
        }
        // 11, 12
        const int pos = tela_->situacaoEscolhida();
        // With nothing chosen the position is -1 and the field keeps its value. Otherwise position
        // 2 stores "3". This comes after the calls to naoLiberado, so the position they set is
        // what gets stored.
        if (pos >= 0 && pos < SituacoesCaixa().size())
            campo("SITUACAO").SetAsString(SituacoesCaixa()[pos]);
        // A header without financial expenses is stored with 0 instead of null.
        if (campo("Desp_Financ").IsNull())
            campo("Desp_Financ").SetAsFloat(0);
        // 13 (written below, in the save's transaction)
        textoLog = QStringLiteral("%1 de Pedido |Numero: %2|Rep: %3|Balc: %4|Prazo: %5")
                       .arg(inclusao ? QStringLiteral("Inclusão") : QStringLiteral("Edição"))
                       .arg(campo("Num_PdCp").AsInteger())
                       .arg(tela_->textoVendedor(), tela_->textoBalconista(), tela_->textoPrazo());
        // 14
        if (inst == 192)
            campo("QT_VOLUME").SetAsFloat(QuantidadeTotalItens.paraDouble());
    }

    // 13, 15, 17, 18: the audit line, the header and its items' dates
    // written together or not at all.
    const ChavePedido k = chaveDe(h);
    // In these two installations the header's delivery dates are copied to all items of the order,
    // replacing dates the items had of their own.
    const bool datasItens = inst == 185 || inst == 192;
    const QDate inicio = campo("DT_INIENT").AsDate(), fim = campo("DT_FIMENT").AsDate();
    const bool gravado = GravaCadeia(
        b,
        [&](Transacao&) {
            // Empty in consult mode, where nothing was changed and there is nothing to audit.
            if (!textoLog.isEmpty()) {
                GravaLogSistema(c.FilialAtual, kJanela, inclusao ? QStringLiteral("I") : QStringLiteral("E"),
                                c.UsuarioAtual, QStringLiteral("Pdcps"), textoLog);
                ponto("auditoria");
            }
            // In consult mode the Cancel above has already left edit, so there is nothing to post.
            if (emEdicao(h))
                h.Post();
            ponto("cabecalho");
            if (datasItens) {
                // A date that is not valid goes in as null and clears the item's date. The two
                // dates come first and the four key values follow, matching the six placeholders
                // of the UPDATE.
                QVariantList v{b.paraMotor(inicio.isValid() ? QVariant(inicio) : QVariant(), TipoCampo::Date),
                               b.paraMotor(fim.isValid() ? QVariant(fim) : QVariant(), TipoCampo::Date)};
                v += k.valores();
                b.executa(QStringLiteral("UPDATE Pdcpi SET DT_ENTINI = ?, DT_ENTITEM = ? WHERE Filial = ? AND "
                                         "SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ?"),
                          v);
                ponto("itens");
            }
        },
        {&h});
    if (!gravado) {
        // The header stays in edit for the user to correct and save again.
        if (!consulta && !emEdicao(h))
            TravaRegistro(h);
        return false;
    }
    // 16
    PedidoGravado = true;
    // The UPDATE went straight to the database, so an open item table would go on showing the old
    // dates until it is read again.
    if (datasItens && dm_->TPdcpi.Active())
        dm_->TPdcpi.Refresh();
    // 19, 20
    ImprimePedido();
    // The number comes from the copy of the key taken before the write, and the list uses it to
    // show the order just saved.
    tela_->mostraLista(k.numero);
    return true;
}

// A new order is already in the database while it is being edited, because IncluiPedido posts it.
// Cancelling in mode "I" therefore has to delete it, while in the other modes dropping the pending
// edit is enough.
bool MovPedidosLogica::btnCancelarPedidoClick()
{
    Table& h = dm_->TPdcps;
    tela_->habilitaIncluir(true);
    // While this flag is false the user cannot leave by cancelling; only a successful save sets it
    // back to true here.
    if (!PedidoGravado) {
        dialogos().erro(kNaoGravado);
        return false;
    }
    // 1
    if (AcaoPedido == QLatin1String("A") && LimiteCreditoExcedido) {
        // Leaving an altered order over its credit limit needs the same password as saving it.
        // Once granted, the flag is cleared and a later save does not ask again.
        if (autorizaSenha(133))
            LimiteCreditoExcedido = false;
        if (LimiteCreditoExcedido) {
            dialogos().mostra(QStringLiteral("Impossivel cancelar com limite estourado"));
            return false;
        }
    }
    // 2
    const ChavePedido k = chaveDe(h);
    // The pending edit is dropped first, because removePedido opens the same row for edit through
    // a table of its own.
    if (emEdicao(h))
        h.Cancel();
    // 3: the new order removed, its number given back
    if (AcaoPedido == QLatin1String("I") && !removePedido(k.filial, k.sistema, k.numero, k.cliente, true))
        return false;
    // 4
    tela_->mostraLista(0);
    return true;
}

// The order removed in one transaction, the records it changes locked
// first; with `devolveNumero` the number goes back to its counter only
// while it is still the last one taken.
bool MovPedidosLogica::removePedido(int filial, const QString& sistema, int numero, int cliente, bool devolveNumero)
{
    const int inst = contexto().FatModNf;
    Table& h = dm_->TPdcps;
    Banco& b = h.banco();
    const ChavePedido k{filial, sistema, numero, cliente};
    const bool venda = k.sistema != QLatin1String("1");
    // Zero means that the general counter is used; any other value is the seller whose own counter
    // is used.
    int vendedorNumero = 0;
    // In installation 102 the client's seller decides the counter for a sale. Code 800005 uses
    // UltiPedido in that seller's row of Vendedor, while code 1200 or no seller leaves the general
    // UltPedido in PEDIDCFG.
    if (venda && inst == 102) {
        const QVariant v = b.escalar(QStringLiteral("SELECT Cod_Vend1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                     {k.filial, k.cliente});
        if (v.toLongLong() >= 800001)
            vendedorNumero = int(v.toLongLong());
    }
    // Declared outside the chain because the message about it is shown only after the chain has
    // succeeded.
    bool semChaveDois = false;
    // The table here and the field name below are chosen by the same two tests and must be changed
    // together, since each counter table has its own column for the last number.
    Table contador(!venda ? QStringLiteral("COMPRCFG") : vendedorNumero ? QStringLiteral("Vendedor")
                                                                         : QStringLiteral("PEDIDCFG"));
    const QString campoNumero = !venda ? QStringLiteral("UltOrdComp") : vendedorNumero ? QStringLiteral("UltiPedido")
                                                                                       : QStringLiteral("UltPedido");
    Table cabecalho(QStringLiteral("Pdcps"));
    const bool feito = GravaCadeia(
        b,
        [&](Transacao&) {
            // This reset and the Close calls below make the body start from the same state each
            // time it is run.
            semChaveDois = false;
            // locks: the header, then the counter
            cabecalho.Close();
            cabecalho.SetFiltroIgual({QStringLiteral("Filial"), QStringLiteral("SISTEMA"), QStringLiteral("Num_PdCp"),
                                      QStringLiteral("Cod_Clifor")},
                                     k.valores());
            cabecalho.Open();
            // A header that is not found does not stop the removal: the statements below still
            // clear whatever rows remain under that key.
            if (!cabecalho.IsEmpty())
                cabecalho.Edit();
            contador.Close();
            if (vendedorNumero)
                contador.SetFiltroIgual({QStringLiteral("Filial"), QStringLiteral("Cod_Vende")}, {k.filial, vendedorNumero});
            else
                contador.SetFiltroIgual({QStringLiteral("Filial")}, {k.filial});
            contador.Open();
            // The counter is put in edit before it is compared, so the number tested is still the
            // current one when it is written. With the counter at 150, cancelling order 150 sets
            // it to 149; if another station has already taken 151, the counter stays as it is.
            if (devolveNumero && !contador.IsEmpty()) {
                contador.Edit();
                if (contador[campoNumero].AsInteger() == k.numero) {
                    contador[campoNumero].SetAsInteger(k.numero - 1);
                    contador.Post();
                } else {
                    contador.Cancel();
                }
            }
            ponto("travas");
            const QVariantList chave = k.valores();
            // Begins with a space because it is appended to statements, and takes the four values
            // of the key in their usual order.
            const QString doPedido = QStringLiteral(" WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ?");
            // Installation 116 keeps its PREVPROD rows when the order goes.
            if (inst != 116)
                b.executa(QStringLiteral("DELETE FROM PREVPROD WHERE Filial = ? AND Sistema = ? AND Num_PdCp = ? AND "
                                         "Cod_CliFor = ?"),
                          chave);
            // Needs three things: a sale, a handler set in excluiOrdemServico, and a branch whose
            // UsaOs is "S". Without a handler the service orders are left alone.
            if (venda && excluiOrdemServico
                && DMFilial().TFilial[QStringLiteral("UsaOs")].AsString() == QLatin1String("S")) {
                // The numbers are read completely before the first service order is removed, so
                // the handler does not run while the query is still being stepped through. This
                // has to come before the items are deleted, because the numbers are stored in
                // them.
                QList<int> ordens;
                QSqlQuery q = b.executa(QStringLiteral("SELECT NumOrdServ FROM Pdcpi") + doPedido
                                            + QStringLiteral(" AND NumOrdServ > 0"),
                                        chave);
                while (q.next())
                    ordens << q.value(0).toInt();
                for (int o : ordens)
                    excluiOrdemServico(o);
            }
            b.executa(QStringLiteral("DELETE FROM Lotepcp WHERE Filial = ? AND Num_PdCp = ? AND Cod_Clifor = ?"),
                      {k.filial, k.numero, k.cliente});
            b.executa(QStringLiteral("DELETE FROM ObsPdcpi") + doPedido, chave);
            // the quote parts this purchase order bought are free again
            if (!venda)
                LiberaPartesOrcamento(b, k.filial, k.cliente, k.numero);
            b.executa(QStringLiteral("DELETE FROM Pdcpi") + doPedido, chave);
            ponto("itens");
            QSqlQuery x = b.executa(QStringLiteral("DELETE FROM pdcpscv2 WHERE Filial = ? AND Sistema = ? AND "
                                                   "Num_Pdcp = ? AND Cod_Clifor = ?"),
                                    chave);
            // No row deleted here is not a failure: the removal continues and the user is told
            // about it at the end.
            semChaveDois = x.numRowsAffected() == 0;
            b.executa(QStringLiteral("DELETE FROM PdCpO WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? AND "
                                     "Cod_Clifor = ?"),
                      chave);
            // The table leaves edit before its row is deleted by the statement below, so no
            // pending edit remains on a row that is gone.
            if (emEdicao(cabecalho))
                cabecalho.Cancel();
            b.executa(QStringLiteral("DELETE FROM Pdcps WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? AND "
                                     "Cod_Clifor = ?"),
                      chave);
            ponto("cabecalho");
        },
        {&cabecalho, &contador});
    if (!feito)
        return false;
    // Information only, the order has already been removed at this point.
    if (semChaveDois)
        dialogos().mostra(QStringLiteral("Registro inexistente na chave dois"));
    // The rows were deleted by statements and not through these tables, so the open ones are read
    // again to drop them.
    if (h.Active())
        h.Refresh();
    if (dm_->TPdcpi.Active())
        dm_->TPdcpi.Refresh();
    return true;
}

// ---- the list's commands ----------------------------------------------------------------------

bool MovPedidosLogica::IncluiPedido(int cliente)
{
    Contexto& c = contexto();
    Table& h = dm_->TPdcps;
    Banco& b = h.banco();
    const bool venda = c.SistemaPedido != QLatin1String("1");
    // A client without a seller gives 0 in Cod_Vend1, and the save then refuses a sale with
    // "Vendedor em branco" until one is chosen.
    const QVariant vendedor = b.escalar(QStringLiteral("SELECT Cod_Vend1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                        {c.FilialAtual, cliente});
    if (!b.escalar(QStringLiteral("SELECT COUNT(*) FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {c.FilialAtual, cliente})
             .toInt()) {
        dialogos().mostra(QStringLiteral("Cliente não cadastrado: %1").arg(cliente));
        return false;
    }
    const QString contador = venda ? QStringLiteral("PEDIDCFG") : QStringLiteral("COMPRCFG");
    const QString campoNumero = venda ? QStringLiteral("UltPedido") : QStringLiteral("UltOrdComp");
    b.garanteTabela(contador);
    // The counter holds the last number taken, so a branch that has no row yet starts with 0.
    if (!b.escalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Filial = ?").arg(contador), {c.FilialAtual}).toInt())
        b.executa(QStringLiteral("INSERT INTO %1 (Filial, %2) VALUES (?, 0)").arg(contador, campoNumero), {c.FilialAtual});
    int numero = 0;
    try {
        // The number is taken before the header's chain begins, and a failure in that chain does
        // not give it back.
        numero = int(b.incrementaContador(contador, {QStringLiteral("Filial")}, {c.FilialAtual}, campoNumero));
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
        return false;
    }
    const QDateTime agora = QDateTime::currentDateTime();
    // The header and its pdcpscv2 row are created together, so a failure in the second leaves no
    // header without it.
    const bool ok = GravaCadeia(
        b,
        [&](Transacao&) {
            if (!h.Active())
                h.Open();
            h.Append();
            h[QStringLiteral("Filial")].SetAsInteger(c.FilialAtual);
            // An empty system is stored as "0", which agrees with the test above that treats
            // everything but "1" as a sale. The Locate below must repeat the same substitution to
            // find the row.
            h[QStringLiteral("SISTEMA")].SetAsString(c.SistemaPedido.isEmpty() ? QStringLiteral("0") : c.SistemaPedido);
            h[QStringLiteral("Num_PdCp")].SetAsInteger(numero);
            h[QStringLiteral("Cod_Clifor")].SetAsInteger(cliente);
            h[QStringLiteral("SITUACAO")].SetAsString(QStringLiteral("0"));
            h[QStringLiteral("DT_EMISSAO")].SetAsDate(agora.date());
            h[QStringLiteral("DT_LANCAM")].SetAsDate(agora.date());
            h[QStringLiteral("HoraEmissao")].SetAsString(agora.toString(QStringLiteral("hh:mm")));
            if (venda)
                h[QStringLiteral("Cod_Vend1")].SetAsInteger(vendedor.toLongLong());
            h.Post();
            b.garanteTabela(QStringLiteral("pdcpscv2"));
            // This is the row removePedido looks for when it reports "chave dois".
            b.executa(QStringLiteral("INSERT INTO pdcpscv2 (Filial, Sistema, Cod_Clifor, Num_Pdcp) VALUES (?, ?, ?, ?)"),
                      {c.FilialAtual, h[QStringLiteral("SISTEMA")].AsString(), cliente, numero});
        },
        {&h});
    if (!ok)
        return false;
    // The Post ended the edit, so the new row is found again by its full key and locked; the
    // screen then works on a header in edit, as with an opened order.
    h.Locate(QStringLiteral("Filial;SISTEMA;Num_PdCp;Cod_Clifor"),
             {c.FilialAtual, c.SistemaPedido.isEmpty() ? QStringLiteral("0") : c.SistemaPedido, numero, cliente});
    if (!TravaRegistro(h))
        return false;
    // The state of a fresh order. PedidoGravado is true because no item has been changed yet, so
    // the user can still cancel at once.
    AcaoPedido = QStringLiteral("I");
    PedidoGravado = true;
    PedidoLiberado = true;
    LimiteCreditoExcedido = false;
    ItensEntradosNaAlteracao = false;
    VendedorItens = 0;
    OrdemServicoAtual = 0;
    // Stays disabled while the new order is open; the save and the cancel enable it again.
    tela_->habilitaIncluir(false);
    return true;
}

// Opens the order selected in the list with the action given, "C" to consult or "A" to alter being
// the values tested elsewhere in this class.
bool MovPedidosLogica::AbrePedido(const QString& acao)
{
    Table& h = dm_->TPdcps;
    if (lista_.IsEmpty())
        return false;
    if (!h.Active())
        h.Open();
    const QVariantList chave{lista_[QStringLiteral("Filial")].Value(), lista_[QStringLiteral("Sistema")].Value(),
                             lista_[QStringLiteral("Num_Pdcp")].Value(), lista_[QStringLiteral("Cod_Clifor")].Value()};
    // The list and the header are separate datasets, so the header is positioned by the full key.
    // It may fail when the order was removed after the list was read.
    if (!h.Locate(QStringLiteral("Filial;SISTEMA;Num_PdCp;Cod_Clifor"), chave)) {
        dialogos().mostra(QStringLiteral("Pedido não encontrado"));
        return false;
    }
    // Consulting takes no lock, so an order held by another station can still be looked at.
    if (acao != QLatin1String("C") && !TravaRegistro(h))
        return false;
    // Clears what the previous order left behind; a credit flag kept from it would make this one
    // ask for a password.
    AcaoPedido = acao;
    PedidoGravado = true;
    PedidoLiberado = true;
    LimiteCreditoExcedido = false;
    ItensEntradosNaAlteracao = false;
    VendedorItens = 0;
    return true;
}

// Takes the key from the list's row, so the order does not have to be open.
bool MovPedidosLogica::ExcluiPedido()
{
    if (lista_.IsEmpty())
        return false;
    const int numero = int(lista_[QStringLiteral("Num_Pdcp")].AsInteger());
    if (dialogos().confirma(QStringLiteral("Confirma exclusão do pedido %1 ?").arg(numero)) != Botao::Sim)
        return false;
    // The final false keeps the counter unchanged: only a new order that is cancelled gives its
    // number back, not an existing one that is deleted.
    if (!removePedido(int(lista_[QStringLiteral("Filial")].AsInteger()), lista_[QStringLiteral("Sistema")].AsString(), numero,
                      int(lista_[QStringLiteral("Cod_Clifor")].AsInteger()), false))
        return false;
    tela_->mostraLista(0);
    return true;
}

} // namespace krav
