/*
 * Carries out commands on a whole order straight in the database: cancelling its items, reversing
 * delivered quantities and cloning it into another company. Rights, passwords and step marks
 * arrive through ServicosComandosPedido, and a missing right or password function counts as a
 * refusal. Cancel and reversal share one path: confirm, lock the items under a new owner, open a
 * transaction, read the items again, write and commit, with the locks released on leaving. The
 * clone resolves the chosen company to a folder first and leaves the copying to
 * CopiaPedidoOutraBase.
 */
#include "orders/comandos_pedido.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/travas_adotadas.h"
#include "invoicing/gravacao/travas_registros.h"
#include "services/auxiliares.h"
#include "services/confirma_senha.h"
#include "services/copia.h"
#include "services/log_sistema.h"

#include <atomic>
#include <QDir>

namespace krav {

namespace {

// Has no WHERE of its own, so callers can add conditions after it. Its four placeholders are
// filled by valoresChave, and values for added conditions must follow those four.
const QString kChaveItens =
    QStringLiteral("Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ?");

QVariantList valoresChave(const ChavePedido& k) { return {k.filial, k.sistema, k.numero, k.cliente}; }

// The lock of every item of `itens` (empty: all of the order); the items
// found go to `numeros`.
RegistrosTravados travasItens(Banco& b, const ChavePedido& k, const QList<int>& itens, QList<int>* numeros = nullptr)
{
    // The table serves only to build the lock entries, and no row is opened through it.
    Table pdcpi(QStringLiteral("Pdcpi"), &b);
    RegistrosTravados r;
    // Read in item order, so two stations list the locks of the same order in the same sequence.
    ConsultaLinhas(b, QStringLiteral("SELECT Num_Item FROM Pdcpi WHERE ") + kChaveItens + QStringLiteral(" ORDER BY Num_Item"),
                   valoresChave(k), [&](const LinhaConsulta& l) {
                       const int n = int(l.inteiro(0));
                       if (itens.isEmpty() || itens.contains(n)) {
                           // A lock is identified by the order's key plus the item number, so
                           // items of one order can be held separately.
                           r << registroTrava(pdcpi, {k.filial, k.sistema, k.numero, k.cliente, n});
                           if (numeros)
                               *numeros << n;
                       }
                   });
    return r;
}

// " AND Num_Item IN (?, ...)" for `n` items.
QString soOsItens(qsizetype n)
{
    // For 3 items the result is " AND Num_Item IN (?, ?, ?)". With 0 it would be an empty list,
    // which is not standard SQL, so callers must have at least one item.
    QStringList marcas;
    for (qsizetype i = 0; i < n; ++i)
        marcas << QStringLiteral("?");
    return QStringLiteral(" AND Num_Item IN (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Key first, items after, as in kChaveItens followed by soOsItens: items 2 and 5 give six values
// for six placeholders.
QVariantList comOsItens(const ChavePedido& k, const QList<int>& itens)
{
    QVariantList v = valoresChave(k);
    for (int n : itens)
        v << n;
    return v;
}

// Reports a step reached inside a transaction, if the caller gave a function for it. An exception
// thrown there takes the same path as a database error, before the commit.
void ponto(const ServicosComandosPedido& s, const char* nome)
{
    if (s.marco)
        s.marco(nome);
}

} // namespace

// Works on the items' cancelled quantity and does not touch the header. False covers a refusal, a
// lock not obtained and a failed write alike; the last one shows its own message.
bool CancelaPedido(Banco& b, const ChavePedido& k, const ServicosComandosPedido& s)
{
    registraTabelasMovPed();
    b.garanteTabela(QStringLiteral("Pdcpi"));
    if (dialogos().confirma(QStringLiteral("Confirma cancelamento do pedido ?")) != Botao::Sim)
        return false;
    // Asked after the confirmation, so a user who gives up is not asked for a password.
    if (!s.autorizaSenha || !s.autorizaSenha(187))
        return false;
    const quint64 dono = NovoDonoTravas();
    // Declared before the locks are taken and outside the try block, so it covers every return
    // below and releases the locks only after the transaction has ended.
    LiberaTravasAoSair libera{b, dono};
    QList<int> travados;
    if (!travaRegistros(b, travasItens(b, k, {}, &travados), dono))
        return false;
    bool incluido = false;
    try {
        Transacao t(b);
        // Only the items held are written. One another station added after
        // their list was read would stay open beside the cancelled ones, or
        // be written without its lock: the order is cancelled whole or not
        // at all, and the clerk asked again.
        ConsultaLinhas(b, QStringLiteral("SELECT Num_Item FROM Pdcpi WHERE ") + kChaveItens, valoresChave(k),
                       [&](const LinhaConsulta& l) { incluido = incluido || !travados.contains(int(l.inteiro(0))); });
        // The list must not be empty because it becomes an IN clause. For quantity 10, a delivered
        // 4 cancels 6, a delivered 12 cancels 0, and a null delivered cancels all 10. If an item
        // was added, the block ends without a commit.
        if (!incluido && !travados.isEmpty()) {
            // What was delivered beyond the quantity stays delivered; nothing
            // is cancelled below zero.
            b.executaPreparada(QStringLiteral("UPDATE Pdcpi SET QT_CANCELA = CASE WHEN QUANTIDADE - COALESCE(QT_ENTREGE, 0) > 0 "
                                              "THEN QUANTIDADE - COALESCE(QT_ENTREGE, 0) ELSE 0 END WHERE ")
                                   + kChaveItens + soOsItens(travados.size()),
                               comOsItens(k, travados));
            ponto(s, "cancela-itens");
            t.confirma();
        }
    } catch (const std::exception& e) {
        dialogos().erro(QStringLiteral("Não foi possível cancelar o pedido: ") + QString::fromUtf8(e.what()));
        return false;
    }
    // Reported after the transaction is closed, so it does not stay open while the message waits
    // for the user.
    if (incluido) {
        dialogos().erro(QStringLiteral("Não foi possível cancelar o pedido: outra estação incluiu itens nele. Confirme o "
                                       "cancelamento novamente."));
        return false;
    }
    return true;
}

QString SenhaSupervisorEstorno()
{
    const QString ini = caminhos::achaSemCaixa(caminhos::instalacao(), QStringLiteral("ConfigTirvel.ini"));
    // A missing file and a missing entry both give an empty text, which the caller reports as a
    // password not configured.
    return ini.isEmpty() ? QString()
                         : LeStringIni(ini, QStringLiteral("Supervisor"), QStringLiteral("SenhaEstornoItens")).trimmed();
}

// The result has three meanings: no value when refused or failed, 0 when no chosen item had a
// delivered quantity, and otherwise the number of items reversed.
std::optional<int> EstornaItensPedido(Banco& b, const ChavePedido& k, const QList<int>& itens,
                                      const ServicosComandosPedido& s,
                                      const std::function<bool(const QString&)>& confirmaSenha)
{
    registraTabelasMovPed();
    b.garanteTabela(QStringLiteral("Pdcpi"));
    // 1
    if (itens.isEmpty()) {
        dialogos().erro(QStringLiteral("Você precisa selecionar ao menos um item..."));
        return std::nullopt;
    }
    // 2: the right, or the supervisor's password (a hash in the settings)
    if (!s.temDireito || !s.temDireito(QStringLiteral("AcessoEstornaItPed"))) {
        if (dialogos().confirma(QStringLiteral("Você não possui permissão para este acesso, vamos tentar uma senha?"))
            != Botao::Sim)
            return std::nullopt;
        const QString guardada = SenhaSupervisorEstorno();
        // Stops before the prompt, as there is nothing to compare a typed password with.
        if (guardada.isEmpty()) {
            dialogos().erro(QStringLiteral("Senha de supervisor não configurada."));
            return std::nullopt;
        }
        // The caller's function, when given, replaces the standard password dialog.
        if (!(confirmaSenha ? confirmaSenha(guardada) : ConfirmaSenha(guardada)))
            return std::nullopt;
    }
    // 3
    if (dialogos().confirma(QStringLiteral("Tem certeza que deseja continuar?\n\nEste procedimento retorna o saldo dos itens "
                                           "selecionados, permitindo realizar vendas novamente"))
        != Botao::Sim)
        return std::nullopt;
    // 4: the items with a delivered quantity, locked, then read again and
    // written together: what another station changed before letting an
    // item go is what the audit line and the write see.
    struct Item {
        // The values as they were before the write. numItem finds the row to update, while produto
        // is what the audit line shows after "Item:".
        int numItem, produto;
        QString descricao;
        double quantidade, entregue;
        QDate fatura;
    };
    // Run twice, first to find what to lock and then under the locks. The column order of the
    // query must match the indexes read below. A null QT_ENTREGE fails the "> 0" test, so such an
    // item is left out.
    const auto entregues = [&](const QList<int>& escolhidos) {
        std::vector<Item> r;
        ConsultaLinhas(b,
                       QStringLiteral("SELECT Num_Item, Cod_Reduz, DESCR_PROD, QUANTIDADE, QT_ENTREGE, DT_FATURA FROM Pdcpi WHERE ")
                           + kChaveItens + QStringLiteral(" AND QT_ENTREGE > 0 ORDER BY Num_Item"),
                       valoresChave(k), [&](const LinhaConsulta& l) {
                           if (escolhidos.contains(int(l.inteiro(0))))
                               r.push_back({int(l.inteiro(0)), int(l.inteiro(1)), l.texto(2).trimmed(), l.real(3),
                                            l.real(4), l.data(5)});
                       });
        return r;
    };
    // Returns 0 and not an empty result, so the caller can tell "nothing to do" from a refusal.
    const auto nadaEntregue = [] {
        dialogos().erro(QStringLiteral("Não encontrei itens com saldo entregue para estornar...então, não fiz nada..."));
        return 0;
    };
    std::vector<Item> mudam = entregues(itens);
    if (mudam.empty())
        return nadaEntregue();
    // Only the items with something delivered are locked: of the chosen 1, 2 and 3, with 2 not
    // delivered, just 1 and 3.
    QList<int> numeros;
    for (const Item& i : mudam)
        numeros << i.numItem;
    const quint64 dono = NovoDonoTravas();
    LiberaTravasAoSair libera{b, dono};
    if (!travaRegistros(b, travasItens(b, k, numeros), dono))
        return std::nullopt;
    const Contexto& c = contexto();
    try {
        Transacao t(b);
        // Limited to the locked numbers, so an item not held cannot enter the list. One that
        // another station has meanwhile brought to zero drops out.
        mudam = entregues(numeros);
        for (const Item& i : mudam) {
            // Written before the UPDATE from the values just read, since the UPDATE clears the
            // delivered quantity and the date. Being in the same transaction, the line disappears
            // if the write fails.
            GravaLogSistema(c.FilialAtual, QStringLiteral("foMovPedidos"), QStringLiteral("E"), c.UsuarioAtual,
                            QStringLiteral("Pdcpi"),
                            QStringLiteral("Estorno de quantidade movimentada de item de pedido|Numero: %1|Item: %2|Desc: "
                                           "%3|Quant: %4|Quant Mov: %5|Data Venda: %6")
                                .arg(k.numero)
                                .arg(i.produto)
                                .arg(i.descricao, FloatToStr(i.quantidade), FloatToStr(i.entregue), DateToStr(i.fatura)));
            ponto(s, "estorno-auditoria");
            // The right-hand sides use the values from before the statement, so Saldo receives the
            // old delivered quantity. An item with 4 delivered ends with Saldo 4, QT_ENTREGE 0 and
            // no DT_FATURA.
            b.executaPreparada(QStringLiteral("UPDATE Pdcpi SET Saldo = QT_ENTREGE, QT_ENTREGE = 0, DT_FATURA = NULL WHERE ")
                                   + kChaveItens + QStringLiteral(" AND Num_Item = ?"),
                               valoresChave(k) + QVariantList{i.numItem});
            ponto(s, "estorno-item");
        }
        t.confirma();
    } catch (const std::exception& e) {
        dialogos().erro(QStringLiteral("Não foi possível estornar os itens: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    // Possible only when all locked items lost their delivered quantity between the two readings;
    // the transaction then wrote nothing.
    if (mudam.empty())
        return nadaEntregue();
    // The order's situation is not changed here, so the message asks the user to save the order.
    dialogos().informa(QString::number(mudam.size())
                       + QStringLiteral(" itens alterados, grave o pedido para alterar a situação para NÃO IMPRESSO, e "
                                        "permitr faturar novamente;"));
    return int(mudam.size());
}

std::optional<QString> DestinoClonagem(Banco& instalacao, int codigo, const QList<int>& permitidas, QString* erro)
{
    // Each refusal leaves its reason in `erro`, which may be null when the caller does not want
    // it.
    const auto recusa = [erro](const QString& m) -> std::optional<QString> {
        if (erro)
            *erro = m;
        return std::nullopt;
    };
    // An empty list sets no restriction. With {2, 3}, company 5 is refused before the database is
    // read.
    if (!permitidas.isEmpty() && !permitidas.contains(codigo))
        return recusa(QStringLiteral("Empresa %1 não está entre as empresas de destino permitidas.").arg(codigo));
    registraTabelasFilial();
    instalacao.garanteTabela(QStringLiteral("Empresa"));
    // Kept apart from the directory so that an unknown company and a company without a directory
    // get different messages.
    bool existe = false;
    QString dir;
    ConsultaLinhas(instalacao, QStringLiteral("SELECT Codigo, Diretorio FROM Empresa WHERE Codigo = ?"), {codigo},
                   [&](const LinhaConsulta& l) {
                       existe = true;
                       dir = l.texto(1).trimmed();
                   });
    if (!existe)
        return recusa(QStringLiteral("Erro ao selecionar empresa de destino!!!"));
    if (dir.isEmpty())
        return recusa(QStringLiteral("Empresa de destino sem diretório."));
    // Under the data root whatever the row holds (a drive, "..").
    return caminhos::pastaEmpresa(dir);
}

bool ClonaPedido(Banco& origem, Banco& instalacao, const ChavePedido& k, const QList<int>& permitidas,
                 const ServicosComandosPedido& s,
                 const std::function<std::optional<int>(const QList<int>&)>& escolheEmpresa)
{
    // Without the right the command ends silently, before any question is asked.
    if (!s.temDireito || !s.temDireito(QStringLiteral("AcessoClonarPedEmpresapOutra")))
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma clonagem do pedido ?")) != Botao::Sim)
        return false;
    Contexto& c = contexto();
    // Cleared before the choice, so giving up does not leave the previous clone's company in the
    // context.
    c.EmpresaDestinoCopia.clear();
    // Without a function to choose with, the result is the same as the user choosing nothing.
    const std::optional<int> codigo = escolheEmpresa ? escolheEmpresa(permitidas) : std::nullopt;
    if (!codigo)
        return false;
    c.EmpresaDestinoCopia = QString::number(*codigo);
    QString erro;
    // The permitted list goes to the chooser and is checked again here, so its answer has to pass
    // the same test.
    const std::optional<QString> destino = DestinoClonagem(instalacao, *codigo, permitidas, &erro);
    if (!destino) {
        dialogos().mostra(erro);
        return false;
    }
    // The copy opens a company by its directory name under the data root,
    // as the company's own session does; the full folder would name
    // another (empty) company there.
    const QString diretorio = QDir(caminhos::dados()).relativeFilePath(*destino);
    // The arguments do not follow the key's usual order: the system comes last, after the source
    // database and the directory.
    if (!CopiaPedidoOutraBase(k.filial, k.numero, k.cliente, origem, diretorio, k.sistema))
        return false;
    dialogos().informa(QStringLiteral("Procedimento concluído!"));
    return true;
}

} // namespace krav
