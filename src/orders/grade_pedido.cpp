/*
 * Splits a newly typed order item into one row per size of the product. RecebeGradePedido copies
 * the typed item, cancels its insert, reads the product's sizes and opens the grid; on acceptance
 * it builds complete item rows as maps in LinhasGrade. GravaLinhasGradePedido later appends and
 * posts those maps. The list is the link between the two calls, so whatever the second must write
 * has to be in the maps already, and a new run of the first empties it.
 */
#include "orders/grade_pedido.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoicing/itens/grade_nota.h"
#include "orders/dialogos_item_pedido.h"
#include "orders/movpedidos_logica.h"
#include "orders/preco_item_pedido.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace krav {

namespace {

// The typed item's fields every size row takes over.
const char* const kCopiados[] = {"Filial",     "SISTEMA",    "Num_Pdcp",   "Cod_Clifor", "Cod_Reduz",  "DT_ENTINI",
                                 "DT_ENTITEM", "DT_ENTPREV", "DESENHO",    "DES_PR_VLR", "VLR_DESCIT", "Cod_Deposi",
                                 "COD_CCUSTO", "Observacao", "LARGURA",    "PERC_COMIS", "Num_Progr",  "Fabrica",
                                 "Plano",      "Ficha",      "COMPLFICHA", "SITUACAO",   "Unid_Pad",   "DESCR_PROD",
                                 "QtdItens",   "Cod_Ferramenta"};

struct TamanhoLido {
    QString tamanho;
    Moeda lista1;
};

// One row more than kMaximo is read, so a product with too many sizes shows up as too long a list
// instead of being cut to fit.
std::vector<TamanhoLido> tamanhosDoProduto(Banco& b, int filial, int produto)
{
    b.garanteTabela(QStringLiteral("Tamanho"));
    QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT * FROM Tamanho WHERE Filial = ? AND Cod_Reduz = ? "
                                                    "ORDER BY Tamanho LIMIT %1")
                                         .arg(DistribuicaoGrade::kMaximo + 1),
                                     {filial, produto});
    const int lista1 = q.record().indexOf(QStringLiteral("Lista1"));
    const int tamanho = q.record().indexOf(QStringLiteral("Tamanho"));
    std::vector<TamanhoLido> r;
    while (q.next())
        r.push_back({q.value(tamanho).toString(), lista1 < 0 ? Moeda() : Moeda::deDouble(q.value(lista1).toDouble())});
    return r;
}

} // namespace

bool RecebeGradePedido(MovPedidosLogica& l, TDMMovPed& dm)
{
    Table& i = dm.TPdcpi;
    Table& p = dm.TEstProma;
    Contexto& c = contexto();
    // Rows left by a save that stopped must not be posted with this item.
    l.LinhasGrade.clear();

    // The typed item is kept as a copy, then withdrawn.
    QVariantMap copia;
    // Everything needed later is read before Cancel, after which the dataset no longer stands on
    // the typed item.
    for (const char* k : kCopiados)
        copia.insert(QString::fromLatin1(k), i[QString::fromLatin1(k)].Value());
    const Moeda quantidade = Moeda::deDouble(i[QStringLiteral("QUANTIDADE")].AsFloat());
    const Moeda preco = Moeda::deDouble(i[QStringLiteral("PRECO_UNIT")].AsFloat());
    const int numItem = int(i[QStringLiteral("Num_Item")].AsInteger());
    const int sequencia = int(i[QStringLiteral("Sequencia")].AsInteger());
    const int produto = int(i[QStringLiteral("Cod_Reduz")].AsInteger());
    const int cliente = int(i[QStringLiteral("Cod_Clifor")].AsInteger());
    const double perIpi = p[QStringLiteral("PER_IPI_S")].AsFloat();
    i.Cancel();

    Banco& b = i.banco();
    const std::vector<TamanhoLido> lidos = tamanhosDoProduto(b, c.FilialAtual, produto);
    QStringList nomes;
    for (const TamanhoLido& t : lidos)
        nomes << t.tamanho;
    DistribuicaoGrade grade;
    grade.decimais = true; // the item's quantity may be a fraction of its unit
    if (!grade.carrega(nomes))
        dialogos().mostra(QStringLiteral("Grade com mais de 40 posicoes"));
    // Just 172 looks for a client price. Of the two flags passed to DivideGradePedido at most one
    // is true, and elsewhere both are false.
    const bool de172 = c.FatModNf == 172;
    const bool precoCliente = de172 && TemPrecoCliente(b, c.FilialAtual, cliente, produto);

    std::vector<LinhaGradePedido> linhas;
    // Sizes start at zero and take the quantity typed against the same name: sizes P, M and G with
    // 5 typed at M give 0, 5, 0. Sizes beyond the end of either list are left out.
    const auto divide = [&](const DistribuicaoGrade& g) {
        std::vector<TamanhoGrade> tamanhos;
        for (int k = 0; k < g.tamanhos() && k < int(lidos.size()); ++k)
            tamanhos.push_back({lidos[size_t(k)].tamanho, Moeda(), lidos[size_t(k)].lista1});
        for (const DistribuicaoGrade::Linha& x : g.linhas())
            for (TamanhoGrade& t : tamanhos)
                if (t.tamanho == x.tamanho)
                    t.quantidade = x.quantidade;
        return DivideGradePedido(tamanhos, quantidade, numItem, preco, precoCliente, de172 && !precoCliente);
    };
    DialogoValores d = DialogoDistribuicaoGrade(QStringLiteral("TfoRecebeGradePedido"), QStringLiteral("Grade"), grade,
                                                [&](const DistribuicaoGrade& g) {
                                                    // A division that fails shows its message and
                                                    // answers false to the dialog; linhas is filled just
                                                    // by a division that succeeds, so it holds what was
                                                    // accepted.
                                                    auto r = divide(g);
                                                    if (const QString* erro = std::get_if<QString>(&r)) {
                                                        l.OperacaoLiberada = false;
                                                        dialogos().mostra(*erro);
                                                        return false;
                                                    }
                                                    linhas = std::get<std::vector<LinhaGradePedido>>(std::move(r));
                                                    return true;
                                                });
    mostraEntradaGrade(d, grade);
    l.OperacaoLiberada = true;
    if (!d.mostra())
        return false;
    for (const LinhaGradePedido& x : linhas) {
        // Starts from the copy, and the settings below replace or add fields. For 12 pieces both
        // QUANTIDADE and Saldo are 12, as nothing is delivered or cancelled yet.
        QVariantMap r = copia;
        r[QStringLiteral("Sequencia")] = sequencia;
        r[QStringLiteral("TAMANHO")] = x.tamanho;
        r[QStringLiteral("QUANTIDADE")] = x.quantidade.paraDouble();
        r[QStringLiteral("Saldo")] = x.quantidade.paraDouble();
        r[QStringLiteral("Num_Item")] = x.numItem;
        r[QStringLiteral("PRECO_UNIT")] = x.preco.paraDouble();
        r[QStringLiteral("NumOrdServ")] = l.OrdemServicoAtual;
        r[QStringLiteral("QT_ENTREGE")] = 0.0;
        r[QStringLiteral("QT_CANCELA")] = 0.0;
        r[QStringLiteral("PER_IPI")] = perIpi;
        l.LinhasGrade.push_back(r);
    }
    return true;
}

void GravaLinhasGradePedido(MovPedidosLogica& l, TDMMovPed& dm)
{
    Table& i = dm.TPdcpi;
    for (const QVariantMap& r : l.LinhasGrade) {
        i.Append();
        // QMap hands out its keys sorted, so the fields are set in alphabetical order and not in
        // that of kCopiados.
        for (auto it = r.cbegin(); it != r.cend(); ++it)
            i[it.key()].SetValue(it.value());
        i.Post();
    }
    // Reached after the last Post; an exception before it leaves the rows in the list.
    l.LinhasGrade.clear();
}

} // namespace krav
