/*
 * Rebuilds a list of monthly stock balances inside a transaction the caller has already opened. It
 * locks the keys, then loads the stored balances and the movement items into two maps keyed by
 * month, product, size and deposit, and computes from those maps. The balances have to be read
 * before the items, because the rows found decide how many following months need their items.
 * sqlItens builds the item query from the catalogue's index definition and reports whether that
 * index ignores case, which the lookups by size then follow. Writes go out key by key, each key's
 * own month first and then the months after it.
 */
#include "products/saldo_estoque_lote.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/dialeto.h"
#include "data/erros.h"
#include "products/instalacoes_estoque.h"
#include "products/tabelas_estoque.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace krav {

// The month leads the order, so a std::set of keys starts at the earliest month. The set also
// treats two keys as duplicates when neither sorts before the other, so a new field of the key
// must be added to both sides here, or distinct rows would merge into one.
bool ChaveSaldoEstoque::operator<(const ChaveSaldoEstoque& o) const
{
    return std::tie(anoMes, codReduz, tamanho, codDeposi) < std::tie(o.anoMes, o.codReduz, o.tamanho, o.codDeposi);
}

namespace {

// The single-key rebuild's lock class: both serialise on the same keys.
constexpr int kClasseTravaSaldo = 0x53414C44;

/// A balance row's product, size and deposit, and its month.
using Lugar = std::tuple<int, QString, int>;
using Linha = std::pair<QString, Lugar>;

// Joins `n` copies of the marker for an IN list: 3 and "?" give "?, ?, ?". Zero copies would leave
// the list empty, so callers pass at least one value.
QString marcas(qsizetype n, const QString& marca)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << marca;
    return m.join(QStringLiteral(", "));
}

/// The months' items of the products, with what the balances need of
/// their header, history and complement, in the items' "AnoMes" order.
/// Conditions on that index's expressions, so the engine reads its ranges.
QString sqlItens(const Banco& b, bool& semCaixa, qsizetype meses, qsizetype produtos)
{
    const Catalogo& cat = Catalogo::global();
    const DefTabela& ti = cat.obtem(QStringLiteral("Notai"));
    const DefIndice* ix = ti.indice(QStringLiteral("AnoMes"));
    // The first three fields of the index become the conditions and the remaining ones the sort
    // order, so a missing or shorter index stops here instead of producing a query with other
    // conditions or another order.
    if (!ix || ix->campos.size() < 7)
        throw ErroBanco(QStringLiteral("Índice AnoMes da tabela Notai incompleto"));
    // Handed back to the caller, which must fold the sizes of its lookups the same way as the
    // index.
    semCaixa = ix->semCaixa;
    // Used for a column and also for the "?" compared with it: both sides get the same type and
    // case setting, so they stay comparable.
    auto expr = [&](const QString& campo, const QString& coluna) {
        const DefCampo* c = ti.campo(campo);
        return expressaoOrdem(b, coluna, c->tipo, coluna == QLatin1String("?") || !ti.naChave(campo), ix->semCaixa);
    };
    auto col = [&](const QString& campo) { return expr(campo, QStringLiteral("i.") + b.nomeSql(campo)); };
    const QString filial = ix->campos[0], mes = ix->campos[1], produto = ix->campos[2];
    QStringList ordem;
    for (const QString& campo : ix->campos.mid(3))
        ordem << col(campo);
    // Key fields the index lacks go last, so items that tie on every index field still come in a
    // fixed order.
    for (const QString& k : ti.chave)
        if (!ix->campos.contains(k, Qt::CaseInsensitive))
            ordem << QStringLiteral("i.") + b.nomeSql(k);
    QStringList doc, item;
    for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"}) {
        doc << QStringLiteral("s.%1 = i.%1").arg(QLatin1String(k));
        item << QStringLiteral("c.%1 = i.%1").arg(QLatin1String(k));
    }
    // The complement is matched per item, while the header above is matched per document and
    // repeats on each of its items.
    item << QStringLiteral("c.Num_Item = i.Num_Item");
    // The LEFT JOINs keep an item whose header, history or complement is missing; s.Filial and
    // h.Est_Hist then come back null, and the caller turns that into temCabecalho and
    // temHistorico. The caller reads the columns by position, 0 to 19, so a new one belongs at the
    // end. The placeholders are bound in the order branch, months, products.
    return QStringLiteral("SELECT i.ANO_MES, i.Cod_Reduz, i.TAMANHO, i.Cod_Deposi, i.DT_ENTRADA, i.Num_Nota, i.Tipo_Nota, "
                          "i.Num_Item, i.Cod_Clifor, i.QUANTIDADE, i.Quantidade2, i.Parametro, i.CUSTO_INF, i.VLR_CUSTO, "
                          "i.VLR_MEDIO, s.Filial, s.COMPLNATOP, h.Est_Hist, h.Param_Hist, c.NaoAtualizaSaldos FROM Notai i "
                          "LEFT JOIN Notas s ON %1 LEFT JOIN HISTEST h ON h.Est_Hist = s.Est_Hist LEFT JOIN NOTAI3 c ON %2 "
                          "WHERE %3 = %4 AND %5 IN (%6) AND %7 IN (%8) ORDER BY %5, %7, %9")
        .arg(doc.join(QStringLiteral(" AND ")), item.join(QStringLiteral(" AND ")), col(filial),
             expr(filial, QStringLiteral("?")), col(mes), marcas(meses, expr(mes, QStringLiteral("?"))), col(produto),
             marcas(produtos, expr(produto, QStringLiteral("?"))), ordem.join(QStringLiteral(", ")));
}

} // namespace

void AtualizaSaldosEstoque(Transacao& tr, const std::vector<ChaveSaldoEstoque>& lista)
{
    // The code below takes the first key and builds IN lists, so it needs at least one key.
    if (lista.empty())
        return;
    registraTabelasEstoque();
    Banco& b = tr.banco();
    // The locks must last until the caller commits, and the writes must stand or fall with the
    // caller's own; this routine neither opens nor confirms a transaction.
    if (!b.emTransacao())
        throw ErroBanco(QStringLiteral("AtualizaSaldosEstoque: sem transação aberta"));
    for (const char* t : {"Notai", "Notas", "HISTEST", "NOTAI3", "Sldpr"})
        b.garanteTabela(QString::fromLatin1(t));
    const Contexto& ctx = contexto();
    const int filial = ctx.FilialAtual;
    const int modelo = ctx.FatModNf;

    const std::set<ChaveSaldoEstoque> chaves(lista.begin(), lista.end());
    std::set<int> produtos;
    QString primeiro = chaves.begin()->anoMes;
    for (const ChaveSaldoEstoque& k : chaves) {
        // In key order, as the single-key rebuild takes them one by one.
        dialeto::travaNaTransacao(
            b, kClasseTravaSaldo,
            QStringLiteral("%1|%2|%3|%4").arg(filial).arg(k.codReduz).arg(k.tamanho.toUpper()).arg(k.codDeposi));
        produtos.insert(k.codReduz);
        primeiro = std::min(primeiro, k.anoMes);
    }
    QVariantList listaProdutos;
    for (int p : produtos)
        listaProdutos << p;

    // Every stored row of the products from the month before the first one.
    std::map<Linha, SaldoMes> guardados;
    // No upper limit on the month, since the length of the chains is not known yet. For keys in
    // 202403 and 202405 it reads from 202402 on; "YYYYMM" compares as text in date order. Sizes
    // and deposits nobody asked for are loaded too, but the lookups by full key pass over them.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, Fisico2 FROM Sldpr WHERE Filial = ? "
                                  "AND Ano_Mes >= ? AND Cod_Reduz IN (%1)")
                       .arg(marcas(listaProdutos.size(), QStringLiteral("?"))),
                   QVariantList{filial, mesAnterior(primeiro)} + listaProdutos, [&](const LinhaConsulta& l) {
                       guardados[{l.texto(0), {int(l.inteiro(1)), l.texto(2), int(l.inteiro(3))}}] =
                           SaldoMes{Moeda::deDouble(l.real(4)), Moeda::deDouble(l.real(5))};
                   });

    // The months each key's chain reaches: its own, then the following
    // ones while their rows exist.
    std::set<QString> meses;
    for (const ChaveSaldoEstoque& k : chaves) {
        meses.insert(k.anoMes);
        // For a key in 202403 with rows in 202404 and 202405 but none in 202406, the months are
        // 202403 to 202405. A later row in 202407 is not reached through this key.
        for (QString m = mesSeguinte(k.anoMes); guardados.count({m, {k.codReduz, k.tamanho, k.codDeposi}}); m = mesSeguinte(m))
            meses.insert(m);
    }
    QVariantList listaMeses;
    for (const QString& m : meses)
        listaMeses << m;

    bool semCaixa = false;
    const QString sql = sqlItens(b, semCaixa, listaMeses.size(), listaProdutos.size());
    // Relies on sqlItens having set semCaixa just above. Both the storing and the finding of items
    // go through it, so "p" and "P" meet in one entry when the index ignores case.
    auto tamanhoItem = [&](const QString& t) { return semCaixa ? t.toUpper() : t; };
    std::map<Linha, std::vector<ItemMovimento>> itens;
    // The items are appended as they arrive, so each list keeps the query's order when it reaches
    // calculaSaldoMes.
    ConsultaLinhas(b, sql, QVariantList{filial} + listaMeses + listaProdutos, [&](const LinhaConsulta& l) {
        ItemMovimento it;
        it.dtEntrada = l.data(4);
        it.numNota = int(l.inteiro(5));
        it.tipoNota = int(l.inteiro(6));
        it.numItem = int(l.inteiro(7));
        it.codClifor = int(l.inteiro(8));
        it.quantidade = l.real(9);
        it.quantidade2 = l.real(10);
        it.parametroItem = int(l.inteiro(11));
        it.custoInf = l.real(12);
        it.vlrCusto = l.real(13);
        it.vlrMedio = l.real(14);
        it.temCabecalho = !l.nulo(15);
        it.complNatOp = l.texto(16);
        it.temHistorico = !l.nulo(17);
        it.paramHist = int(l.inteiro(18));
        it.naoAtualizaSaldos = l.texto(19);
        itens[{l.texto(0), {int(l.inteiro(1)), tamanhoItem(l.texto(2)), int(l.inteiro(3))}}].push_back(std::move(it));
    });
    // doMes returns a reference, so a month without items needs an empty list that outlives the
    // call.
    static const std::vector<ItemMovimento> nenhum;
    auto doMes = [&](const QString& mes, const ChaveSaldoEstoque& k) -> const std::vector<ItemMovimento>& {
        auto it = itens.find({mes, {k.codReduz, tamanhoItem(k.tamanho), k.codDeposi}});
        return it == itens.end() ? nenhum : it->second;
    };

    const QString onde = QStringLiteral(" WHERE Filial = ? AND Ano_Mes = ? AND Cod_Reduz = ? AND Tamanho = ? AND Cod_Deposi = ?");
    // The order matches the conditions in `onde` and also the first five columns of the INSERT
    // below. A null QString would bind as SQL NULL, and `Tamanho = NULL` matches no row, hence the
    // non-null replacement.
    auto chaveLinha = [&](const QString& mes, const ChaveSaldoEstoque& k) {
        return QVariantList{filial, mes, k.codReduz, k.tamanho.isNull() ? QString(QLatin1String("")) : k.tamanho,
                            k.codDeposi};
    };
    auto atualiza = [&](const QString& mes, const ChaveSaldoEstoque& k, const SaldoMes& s) {
        b.executaPreparada(QStringLiteral("UPDATE Sldpr SET Fisico = ?, Fisico2 = ?") + onde,
                           QVariantList{s.fisico.paraDouble(), s.fisico2.paraDouble()} + chaveLinha(mes, k));
    };
    for (const ChaveSaldoEstoque& k : chaves) {
        const Lugar lugar{k.codReduz, k.tamanho, k.codDeposi};
        auto anterior = guardados.find({mesAnterior(k.anoMes), lugar});
        const SaldoMes saldo =
            calculaSaldoMes(anterior == guardados.end() ? SaldoMes{} : anterior->second, doMes(k.anoMes, k), modelo);
        // An update touches only the two quantities, so Financeiro and Dolar of an existing row
        // keep their values; a new row starts them at 0.
        if (guardados.count({k.anoMes, lugar}))
            atualiza(k.anoMes, k, saldo);
        else
            b.executaPreparada(QStringLiteral("INSERT INTO Sldpr (Filial, Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi, Fisico, "
                                              "Fisico2, Financeiro, Dolar) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                               chaveLinha(k.anoMes, k) + QVariantList{saldo.fisico.paraDouble(), saldo.fisico2.paraDouble()});
        SaldoMes corrente = saldo;
        // Each month's result opens the next one. The loop stops at the first month without a row,
        // the same rule that chose `meses`, so the items it needs are already in memory and no
        // missing month is created.
        for (QString m = mesSeguinte(k.anoMes);; m = mesSeguinte(m)) {
            auto g = guardados.find({m, lugar});
            if (g == guardados.end())
                break;
            corrente = calculaSaldoMes(corrente, doMes(m, k), modelo);
            if (corrente != g->second)
                atualiza(m, k, corrente);
        }
        // Strictly below zero, so a balance of exactly zero gives no message. The key's writes
        // have already been issued by this point.
        if (instalacoes::AvisaSaldoNegativo.contains(modelo) && saldo.fisico < Moeda())
            dialogos().mostra(QStringLiteral("Produto sem saldo: ") + Format(QStringLiteral("%12.2f"), {saldo.fisico}));
    }
}

} // namespace krav
