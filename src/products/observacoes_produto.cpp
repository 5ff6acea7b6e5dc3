/*
 * Does the product screen's work outside its widgets: numbers and saves observation lines, lists
 * recent entries and collects the figures of the additional-information panel. The panel takes the
 * longest path. The balances of three neighbouring months are read in one query, the stored
 * balance is compared with one recomputed from the previous month and the items, and a rebuild
 * that writes is started just when that check does not pass. The check takes its branch and
 * installation number from the shared `contexto()`, not from the product record.
 */
#include "products/observacoes_produto.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "products/gravacao_produto.h"
#include "products/instalacoes_estoque.h"
#include "products/instalacoes_produtos.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "products/tabelas_produtos.h"
#include "ui/campo_dados.h"

#include <utility>

namespace krav {

namespace {
// SUM over no rows gives NULL, which counts as zero here.
Moeda moeda(const QVariant& v) { return v.isNull() ? Moeda() : Moeda::deDouble(v.toDouble()); }
} // namespace

// ---- observation lines ----------------------------------------------------------

int proximaSequenciaObservacao(Banco& b, int filial, int codReduz)
{
    registraTabelasProdutos();
    b.garanteTabela(QStringLiteral("ObseProd"));
    return b.escalar(QStringLiteral("SELECT MAX(Sequencia) FROM ObseProd WHERE Filial = ? AND Cod_Reduz = ?"), {filial, codReduz}).toInt()
        + 1;
}

ObservacoesProduto::ObservacoesProduto(DataSet& produto, Banco* banco) : AbaDetalheProduto(QStringLiteral("ObseProd"), produto, banco)
{
}

// Starts a new line without saving it: the row waits, with its key filled, until Button5Click
// posts it. Edit mode is switched on after the whole block has succeeded, so a failed open or read
// does not change it.
bool ObservacoesProduto::Button2Click()
{
    if (!botoesHabilitados())
        return false;
    if (!executaComAviso([&] {
            if (!Linhas.Active())
                Linhas.Open();
            const QVariant filial = produto_[QStringLiteral("Filial")].Value();
            const QVariant codigo = produto_[QStringLiteral("Cod_Reduz")].Value();
            const int seq = proximaSequenciaObservacao(Linhas.banco(), filial.toInt(), codigo.toInt());
            Linhas.Append();
            Linhas[QStringLiteral("Filial")].SetValue(filial);
            Linhas[QStringLiteral("Cod_Reduz")].SetValue(codigo);
            Linhas[QStringLiteral("Sequencia")].SetAsInteger(seq);
        }))
        return false;
    mudaEdicao(true);
    return true;
}

bool ObservacoesProduto::Button4Click() { return exclui(QString::fromUtf8("Confirma exclusão do registro?")); }

bool ObservacoesProduto::Button5Click()
{
    if (!editando_)
        return false;
    // When the post fails, edit mode stays on, so the user can correct the line and save again.
    if (!executaComAviso([&] { Linhas.Post(); }))
        return false;
    mudaEdicao(false);
    return true;
}

void garanteObservacoesFornecedor(Banco& b, int filial, int codReduz)
{
    registraTabelasProdutos();
    b.garanteTabela(QStringLiteral("ObsFornProd"));
    // An invalid value means that no row was found; selecting the constant 1 keeps this apart from
    // a row holding NULL. The new row carries just its key, and a repeated call leaves an existing
    // row untouched.
    if (!b.escalar(QStringLiteral("SELECT 1 FROM ObsFornProd WHERE Filial = ? AND Cod_Reduz = ?"), {filial, codReduz}).isValid())
        b.executa(QStringLiteral("INSERT INTO ObsFornProd (Filial, Cod_Reduz) VALUES (?, ?)"), {filial, codReduz});
}

// ---- entries --------------------------------------------------------------------

QDate desdeEntradas(int fatModNf, const QDate& hoje)
{
    return hoje.addDays(instalacoes::ProdutoEntradas180Dias.contains(fatModNf) ? -180 : -30);
}

// The inner join on Notas drops items whose header is missing or has another `Est_Hist`; the left
// join on Clifor keeps an entry whose supplier is missing. Branch, product and dates are bound at
// each call, which is why the cached text can serve different products.
std::vector<EntradaProduto> entradasProduto(Banco& b, int filial, int codReduz, const QDate& desde, const QDate& hoje)
{
    registraTabelasEstoque();
    static const QString tabelas[] = {QStringLiteral("Notai"), QStringLiteral("Notas"), QStringLiteral("Clifor")};
    for (const QString& t : tabelas)
        b.garanteTabela(t);
    // The items are read on their "Reduzido" key (branch, product, date):
    // the cost follows the product's entries, not the table. The text is
    // built once per engine: the tab reloads on every visit.
    static QString sql[2];
    QString& texto = sql[dialeto::numeroDoMotor(b)];
    if (texto.isEmpty())
        texto = QStringLiteral("SELECT i.Cod_Clifor, c.Nome, i.Num_Nota, i.DT_ENTRADA, i.QUANTIDADE, i.VLR_CUSTO, "
                       "COALESCE(i.BT_ICMS, 0) + COALESCE(i.BI_ICMS, 0) + COALESCE(i.BO_ICMS, 0) "
                       "FROM Notai i JOIN Notas n ON n.Filial = i.Filial AND n.Num_Nota = i.Num_Nota AND n.Tipo_Nota = i.Tipo_Nota "
                       "AND n.Cod_Clifor = i.Cod_Clifor AND n.DT_ENTRADA = i.DT_ENTRADA "
                       "LEFT JOIN Clifor c ON c.Filial = i.Filial AND c.Cod_Clifor = i.Cod_Clifor "
                       "WHERE i.Filial = ? AND %1 = ? AND i.DT_ENTRADA >= ? AND i.DT_ENTRADA <= ? AND n.Est_Hist = 1 "
                       "ORDER BY i.DT_ENTRADA DESC, i.Num_Nota DESC, i.Num_Item DESC")
            .arg(expressaoOrdem(b, QStringLiteral("i.") + b.nomeSql(QStringLiteral("Cod_Reduz")), TipoCampo::Integer, true, false));
    std::vector<EntradaProduto> r;
    ConsultaLinhas(b, texto, {filial, codReduz, desde, hoje}, [&](const LinhaConsulta& l) {
        EntradaProduto& e = r.emplace_back();
        e.codClifor = int(l.inteiro(0));
        e.nome = l.texto(1).left(40);
        e.numNota = int(l.inteiro(2));
        e.dtEntrada = l.data(3);
        e.quantidade = l.moeda(4);
        const Moeda custo = l.moeda(5);
        const Moeda icms = l.moeda(6);
        // Cost and price are per unit. With quantity 10, VLR_CUSTO 150 and the ICMS columns adding
        // up to 120, the cost is 15 and the price 12. A zero quantity leaves both at zero instead
        // of dividing by it; a total of zero or less gives zero too.
        if (e.quantidade != Moeda()) {
            e.custo = custo > Moeda() ? custo / e.quantidade : Moeda();
            e.preco = icms > Moeda() ? icms / e.quantidade : Moeda();
        }
    });
    return r;
}

// ---- the additional-information panel ---------------------------------------------

namespace {

/// The product's balance rows of a month and of the months either side of
/// it in one branch, read together.
struct SaldosEmVolta {
    std::optional<SaldoMes> anterior, atual, seguinte; ///< no size, deposit 1
    Moeda fisicoDoMes;                                 ///< the month's, every size and deposit
};

// `anoMes` is year and month as yyyyMM text, so comparing it as text follows the calendar, and the
// inclusive range returns at most the three months wanted.
SaldosEmVolta leSaldosEmVolta(Banco& b, int filial, const QString& anoMes, int codReduz)
{
    registraTabelasEstoque();
    b.garanteTabela(QStringLiteral("Sldpr"));
    SaldosEmVolta s;
    const QString anterior = mesAnterior(anoMes), seguinte = mesSeguinte(anoMes);
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Ano_Mes, Tamanho, Cod_Deposi, Fisico, Fisico2 FROM Sldpr "
                                  "WHERE Filial = ? AND Ano_Mes >= ? AND Ano_Mes <= ? AND Cod_Reduz = ?"),
                   {filial, anterior, seguinte, codReduz}, [&](const LinhaConsulta& r) {
                       const QString mes = r.texto(0);
                       const Moeda fisico = r.moeda(3);
                       // Summed before the filter below, which drops other sizes and deposits.
                       // With 8 in deposit 1 without size, 5 in a size and 3 in deposit 2,
                       // `fisicoDoMes` is 16 while `atual` holds 8.
                       if (mes == anoMes)
                           s.fisicoDoMes += fisico;
                       if (!r.texto(1).trimmed().isEmpty() || r.inteiro(2) != 1)
                           return;
                       const SaldoMes v{fisico, r.moeda(4)};
                       (mes == anterior ? s.anterior : mes == anoMes ? s.atual : s.seguinte) = v;
                   });
    return s;
}

std::optional<SaldoMes> emDia(Banco& b, const SaldosEmVolta& s, const QString& anoMes, int codReduz)
{
    // A later month's row would be rebuilt too: leave that to the rebuild.
    if (!s.atual || s.seguinte)
        return std::nullopt;
    const Contexto& ctx = contexto();
    // A missing previous month starts from zero. `s` must have been read for the current branch,
    // because the items are. An empty result means that the balance needs a rebuild, not that it
    // is zero.
    const SaldoMes calculado = calculaSaldoMes(s.anterior.value_or(SaldoMes{}),
                                               itensDoMesEstoque(b, ctx.FilialAtual, anoMes, codReduz, QString(), 1), ctx.FatModNf);
    if (calculado != *s.atual)
        return std::nullopt;
    return s.atual;
}

/// Reads that must see one state of the data, in one read transaction on
/// SQLite (one lock and snapshot for all, not one per statement). Nothing
/// inside a transaction already open, nor on PostgreSQL, where the two
/// statements more would be two round trips more.
class LeituraUnica {
public:
    // `b_` is set just when this object opens the transaction and so has to end it; otherwise the
    // destructor finds nothing to do.
    explicit LeituraUnica(Banco& b) : b_(b.sqlite() && !b.emTransacao() ? &b : nullptr)
    {
        if (b_)
            b_->consultaSqlite(QStringLiteral("BEGIN"), {}, [](sqlite3_stmt*) {});
    }
    ~LeituraUnica() { termina(); }
    LeituraUnica(const LeituraUnica&) = delete;
    LeituraUnica& operator=(const LeituraUnica&) = delete;
    void termina()
    {
        // Clearing the pointer first lets this run twice: the explicit call in
        // `informacoesAdicionais` is followed by the destructor's.
        Banco* b = std::exchange(b_, nullptr);
        if (!b)
            return;
        // The destructor calls this, and an exception leaving it would end the program. If COMMIT
        // fails, ROLLBACK is tried so that the connection does not stay inside a transaction.
        try {
            b->consultaSqlite(QStringLiteral("COMMIT"), {}, [](sqlite3_stmt*) {});
        } catch (...) {
            try {
                b->consultaSqlite(QStringLiteral("ROLLBACK"), {}, [](sqlite3_stmt*) {});
            } catch (...) {
            }
        }
    }

private:
    Banco* b_;
};

} // namespace

std::optional<SaldoMes> saldoDoMesEmDia(Banco& b, const QString& anoMes, int codReduz)
{
    return emDia(b, leSaldosEmVolta(b, contexto().FilialAtual, anoMes, codReduz), anoMes, codReduz);
}

InformacoesAdicionais informacoesAdicionais(Banco& b, DataSet& produto, const QDate& hoje)
{
    registraTabelasEstoque();
    // Every table read is made before the reads' transaction.
    for (const char* t : {"Pdcpi", "Sldpr", "Notai", "Notas", "HISTEST", "NOTAI3"})
        b.garanteTabela(QString::fromLatin1(t));
    // The product's own branch, which may differ from the current one used for the balance check.
    const int filial = int(produto[QStringLiteral("Filial")].AsInteger());
    const int codigo = int(produto[QStringLiteral("Cod_Reduz")].AsInteger());
    InformacoesAdicionais r;
    static QString sqlPedidos[2];
    QString& pedidos = sqlPedidos[dialeto::numeroDoMotor(b)];
    if (pedidos.isEmpty())
        pedidos = QStringLiteral("SELECT SUM(Saldo) FROM Pdcpi WHERE Filial = ? AND %1 = ? AND Sistema = ? AND Saldo > 0")
                      .arg(expressaoOrdem(b, b.nomeSql(QStringLiteral("Cod_Reduz")), TipoCampo::Integer, true, false));
    const QString mes = hoje.toString(QStringLiteral("yyyyMM"));
    // The balance is rebuilt only when it is not what the items give, so an
    // up-to-date one costs reads alone.
    LeituraUnica leitura(b);
    r.saldoPedAberto = moeda(ConsultaValor(b, pedidos, {filial, codigo, QStringLiteral("0")}));
    const SaldosEmVolta saldos = leSaldosEmVolta(b, contexto().FilialAtual, mes, codigo);
    const std::optional<SaldoMes> saldo = emDia(b, saldos, mes, codigo);
    // Ended here because what follows may write, or may wait on a message box while the read is
    // still held.
    leitura.termina();
    if (saldo) {
        // Nothing to write; the warning the rebuild would give still comes.
        if (instalacoes::AvisaSaldoNegativo.contains(contexto().FatModNf) && saldo->fisico < Moeda())
            dialogos().mostra(QStringLiteral("Produto sem saldo: ") + Format(QStringLiteral("%12.2f"), {saldo->fisico}));
    } else {
        Table sldpr(QStringLiteral("Sldpr"), &b), notai(QStringLiteral("Notai"), &b), produtos(QStringLiteral("Estproma"), &b);
        sldpr.Open();
        AtualizaSaldoEstoque(mes, codigo, QString(), 1, sldpr, notai, produtos, false);
    }
    // The sum already read can be used when nothing was rebuilt and the product belongs to the
    // branch it was read for. Otherwise the rows may have changed, or were another branch's, and
    // the sum is read anew.
    r.estqFisico = saldo && filial == contexto().FilialAtual
                       ? saldos.fisicoDoMes
                       : moeda(valorPreparado(b, QStringLiteral("SELECT SUM(Fisico) FROM Sldpr WHERE Filial = ? AND Ano_Mes = ? AND Cod_Reduz = ?"),
                                              {filial, mes, codigo}));
    r.ultCusto = leMoeda(produto[QStringLiteral("ULTIMOCUST")]);
    r.estqMinimo = leMoeda(produto[QStringLiteral("QTD_MIN")]);
    r.estqPtoEncomenda = leMoeda(produto[QStringLiteral("QTD_PTOENC")]);
    r.precoEntrada = leMoeda(produto[QStringLiteral("PRECO_ENTR")]);
    return r;
}

QString fichaEstoqueDoProduto(int fatModNf)
{
    return instalacoes::ProdutoFichaEstoque2.contains(fatModNf) ? QStringLiteral("TfoConsFichaEstoque2")
                                                                 : QStringLiteral("TFoFichadeEstoque");
}

} // namespace krav
