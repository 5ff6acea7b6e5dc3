/*
 * Recomputes three kinds of stored value and writes back those that differ. Each run first reads
 * stored and source values, collects the differences in a local Mudanca list, then updates in
 * batches of lote, each in its own transaction. Quantities are compared as whole ten-thousandths,
 * so equality is exact. The order and balance runs share gravaEmLotes; the municipality run has
 * its own loop because it takes record locks around each batch.
 */
#include "products/correcoes.h"

#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/travas_adotadas.h"
#include "products/instalacoes_precos.h"
#include "products/tabelas_estoque.h"
#include "products/tabelas_precos.h"

#include <QDate>
#include <algorithm>
#include <QHash>
#include <QSet>
#include <vector>

namespace krav {

namespace {

/// A float column summed exactly: each value taken to whole ten-thousandths
/// before the sum, on both engines.
QString unidades(const QString& coluna)
{
    // COALESCE makes a null quantity count as zero, and rounding before the cast keeps float noise
    // out: 12.34567 becomes 123457.
    return QStringLiteral("CAST(ROUND(COALESCE(%1, 0) * 10000) AS BIGINT)").arg(coluna);
}

/// Runs `grava(i)` for 0..n-1, committing every `lote` writes.
void gravaEmLotes(Banco& b, qint64 n, int lote, const std::function<void(qint64)>& grava,
                  const AndamentoCorrecao& andamento)
{
    // lote must be above zero, being the step of the loop. With n = 2500 and lote = 1000 the
    // batches end at 1000, 2000 and 2500; with n = 0 andamento is not called.
    for (qint64 inicio = 0; inicio < n; inicio += lote) {
        Transacao tr(b);
        const qint64 fim = std::min(n, inicio + lote);
        for (qint64 i = inicio; i < fim; ++i)
            grava(i);
        // Progress is reported after the commit, so its count covers stored rows; a failing write
        // leaves the earlier batches committed.
        tr.confirma();
        if (andamento)
            andamento(fim, n);
    }
}

} // namespace

QString SituacaoPedido(Moeda restante, Moeda produzido, int fatModNf)
{
    // Nothing left to deliver closes the order even when a production quantity remains; an order
    // without items sums to zero and closes too.
    if (restante == Moeda())
        return QStringLiteral("3");
    QString s = QStringLiteral("2");
    // Over-delivery, such as 10 ordered and 12 delivered giving -2, closes the order only for the
    // installations in this set; elsewhere it stays open.
    if (restante < Moeda() && instalacoes::PedidoExcedidoFechado.contains(fatModNf))
        s = QStringLiteral("3");
    // Tested last so that production overrides both results above, including an over-delivered
    // order just set to closed.
    if (produzido > Moeda())
        s = QStringLiteral("4");
    return s;
}

qint64 CorrigeSituacaoPedidos(Banco& b, int fatModNf, const AndamentoCorrecao& andamento, int lote)
{
    registraTabelasPrecos();
    b.garanteTabela(QStringLiteral("Pdcps"));
    b.garanteTabela(QStringLiteral("Pdcpi"));
    struct Mudanca {
        int filial;
        QString sistema;
        int numero, cliente;
        QString situacao;
    };
    std::vector<Mudanca> mudancas;
    // The LEFT JOIN keeps orders without items, whose sums COALESCE turns into 0. Each quantity is
    // rounded to units before the subtraction, so a fully delivered order gives exactly 0.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT c.Filial, c.SISTEMA, c.Num_PdCp, c.Cod_Clifor, c.SITUACAO, "
                                  "COALESCE(SUM(%1 - %2 - %3), 0), COALESCE(SUM(%4), 0) FROM Pdcps c "
                                  "LEFT JOIN Pdcpi i ON i.Filial = c.Filial AND i.SISTEMA = c.SISTEMA AND "
                                  "i.Num_Pdcp = c.Num_PdCp AND i.Cod_Clifor = c.Cod_Clifor "
                                  "WHERE c.SISTEMA <> '1' GROUP BY c.Filial, c.SISTEMA, c.Num_PdCp, c.Cod_Clifor, c.SITUACAO")
                       .arg(unidades(QStringLiteral("i.QUANTIDADE")), unidades(QStringLiteral("i.QT_ENTREGE")),
                            unidades(QStringLiteral("i.QT_CANCELA")), unidades(QStringLiteral("i.QT_PRODUCAO"))),
                   {}, [&](const LinhaConsulta& r) {
                       const QString nova =
                           SituacaoPedido(Moeda::deUnidades(r.inteiro(5)), Moeda::deUnidades(r.inteiro(6)), fatModNf);
                       if (r.texto(4) != nova)
                           mudancas.push_back({int(r.inteiro(0)), r.texto(1), int(r.inteiro(2)), int(r.inteiro(3)), nova});
                   });
    gravaEmLotes(
        b, qint64(mudancas.size()), lote,
        [&](qint64 i) {
            const Mudanca& m = mudancas[size_t(i)];
            b.executaPreparada(QStringLiteral("UPDATE Pdcps SET SITUACAO = ? WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? AND "
                                              "Cod_Clifor = ?"),
                               {m.situacao, m.filial, m.sistema, m.numero, m.cliente});
        },
        andamento);
    return qint64(mudancas.size());
}

QString MaiusculasAZ(const QString& s)
{
    QString r = s;
    // Works on the copy in place; in this range subtracting 32 gives the capital, so São Paulo
    // becomes SãO PAULO. Both sides of a comparison must go through here to match.
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

qint64 AtualizaCodigosMunicipio(Banco& b, const AndamentoCorrecao& andamento, int lote, qint64* clientesRecusados)
{
    registraTabelasPrecos();
    for (const char* t : {"UF", "MUNIC", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));
    QHash<QString, int> estados;
    ConsultaLinhas(b, QStringLiteral("SELECT SgUF, coUF FROM UF"), {},
                   [&](const LinhaConsulta& r) { estados.insert(r.texto(0), r.texto(1).left(2).toInt()); });
    // (state code, name in upper case) -> municipality code; the first row wins.
    QHash<QPair<int, QString>, QString> municipios;
    ConsultaLinhas(b, QStringLiteral("SELECT CoMunicipio, NoMunicipio FROM MUNIC ORDER BY CoMunicipio"), {}, [&](const LinhaConsulta& r) {
        const QString codigo = r.texto(0);
        // The first two digits of the municipality code are its state: a code beginning with 35 is
        // filed under state 35, which keeps equal city names of different states apart.
        const auto chave = qMakePair(codigo.left(2).toInt(), MaiusculasAZ(r.texto(1)));
        if (!municipios.contains(chave))
            municipios.insert(chave, codigo);
    });
    // Empty when the state, matched as typed, or the city is unknown; the caller then leaves the
    // stored code alone.
    auto codigo = [&](const QString& uf, const QString& cidade) -> QString {
        const auto e = estados.constFind(uf);
        if (e == estados.constEnd())
            return {};
        return municipios.value(qMakePair(*e, MaiusculasAZ(cidade)));
    };
    struct Mudanca {
        int filial, cliente;
        QString campo, codigo;
    };
    std::vector<Mudanca> mudancas;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Filial, Cod_Clifor, ESTADO, CIDADE, CodMunicipio, EST_ENT, CID_ENT, CodMuniEnt FROM Clifor"),
                   {}, [&](const LinhaConsulta& r) {
                       // A client adds up to two entries, one for each address, pushed one after
                       // the other; the lock loop below relies on that adjacency to ask for each
                       // client once.
                       const QString principal = codigo(r.texto(2), r.texto(3));
                       if (!principal.isEmpty() && principal != r.texto(4))
                           mudancas.push_back({int(r.inteiro(0)), int(r.inteiro(1)), QStringLiteral("CodMunicipio"), principal});
                       const QString entrega = codigo(r.texto(5), r.texto(6));
                       if (!entrega.isEmpty() && entrega != r.texto(7))
                           mudancas.push_back({int(r.inteiro(0)), int(r.inteiro(1)), QStringLiteral("CodMuniEnt"), entrega});
                   });
    // A client another station holds in edit is left as it is: its own
    // post would put back the city it read, and a later run mends it.
    // Each batch takes its clients' locks in one statement and gives them
    // back after its commit.
    Table clifor(QStringLiteral("Clifor"), &b);
    // The table's address serves as the owner number of the locks, so clifor must outlive every
    // batch.
    const quint64 dono = quint64(reinterpret_cast<quintptr>(&clifor));
    QSet<QPair<int, int>> recusados;
    qint64 gravados = 0;
    const qint64 n = qint64(mudancas.size());
    for (qint64 inicio = 0; inicio < n; inicio += lote) {
        const qint64 fim = std::min(n, inicio + lote);
        QList<Banco::RegistroTrava> travas;
        for (qint64 i = inicio; i < fim; ++i) {
            const Mudanca& m = mudancas[size_t(i)];
            const auto r = registroTrava(clifor, {m.filial, m.cliente});
            if (travas.isEmpty() || travas.constLast() != r)
                travas.append(r);
        }
        const QList<Banco::RegistroTrava> presas = b.travaRegistros(travas, dono);
        try {
            Transacao tr(b);
            for (qint64 i = inicio; i < fim; ++i) {
                const Mudanca& m = mudancas[size_t(i)];
                // presas holds the refused locks; such a client's codes are skipped while the rest
                // of the batch is still written.
                if (presas.contains(registroTrava(clifor, {m.filial, m.cliente}))) {
                    recusados.insert({m.filial, m.cliente});
                    continue;
                }
                b.executaPreparada(QStringLiteral("UPDATE Clifor SET %1 = ? WHERE Filial = ? AND Cod_Clifor = ?").arg(m.campo),
                                   {m.codigo, m.filial, m.cliente});
                ++gravados;
            }
            tr.confirma();
        } catch (...) {
            // Unwinding has already destroyed tr here, so the locks are given back after the
            // transaction ends, and the error then goes on to the caller.
            b.liberaRegistros(travas, dono);
            throw;
        }
        b.liberaRegistros(travas, dono);
        if (andamento)
            andamento(fim, n);
    }
    if (clientesRecusados)
        *clientesRecusados = qint64(recusados.size());
    return gravados;
}

qint64 AtualizaSaldosBeneficiamento(Banco& b, int filial, const AndamentoCorrecao& andamento, int lote)
{
    registraTabelasPrecos();
    registraTabelasEstoque();
    b.garanteTabela(QStringLiteral("BENEF"));
    b.garanteTabela(QStringLiteral("Notai"));
    // Ties a return to its origin by the O columns they share; %1 and %2 take the two table
    // aliases.
    const QString origem = QStringLiteral("%1.Filial = %2.Filial AND %1.OCodClifor = %2.OCodClifor AND %1.ONum_Nota = %2.ONum_Nota "
                                          "AND %1.OTipo_Nota = %2.OTipo_Nota AND %1.OData_Ent = %2.OData_Ent AND "
                                          "%1.ONum_Item = %2.ONum_Item");
    struct Mudanca {
        int codClifor, nota, tipo, item, codReduz;
        QDate data;
        qint64 saldo;
    };
    std::vector<Mudanca> mudancas;
    // An origin row has no D document, while a return names its own Notai item in the D columns.
    // An entry of 100 with returns of 30 and 20.5 gives 1000000 - 505000 = 495000 units, a balance
    // of 49.5. The inner join leaves origins without an entry item untouched.
    ConsultaLinhas(
        b,
        QStringLiteral("SELECT o.OCodClifor, o.ONum_Nota, o.OTipo_Nota, o.OData_Ent, o.ONum_Item, %1, COALESCE(o.Cod_Reduz, 0), n.Cod_Reduz, "
                       "%2 - (SELECT COALESCE(SUM(%3), 0) FROM BENEF r JOIN Notai d ON d.Filial = r.Filial AND "
                       "d.Num_Nota = r.DNum_Nota AND d.Tipo_Nota = r.DTipo_Nota AND d.Cod_Clifor = r.DCodClifor AND "
                       "d.Dt_Entrada = r.DData_Ent AND d.Num_Item = r.DNum_Item WHERE %4 AND COALESCE(r.DCodClifor, 0) <> 0) "
                       "FROM BENEF o JOIN Notai n ON n.Filial = o.Filial AND n.Num_Nota = o.ONum_Nota AND "
                       "n.Tipo_Nota = o.OTipo_Nota AND n.Cod_Clifor = o.OCodClifor AND n.Dt_Entrada = o.OData_Ent AND "
                       "n.Num_Item = o.ONum_Item WHERE o.Filial = ? AND COALESCE(o.DNum_Nota, 0) = 0 "
                       "AND COALESCE(o.DCodClifor, 0) = 0")
            .arg(unidades(QStringLiteral("o.Saldo")), unidades(QStringLiteral("n.Quantidade")),
                 unidades(QStringLiteral("d.Quantidade")), origem.arg(QStringLiteral("r"), QStringLiteral("o"))),
        {filial}, [&](const LinhaConsulta& r) {
            const qint64 saldo = r.inteiro(8);
            // A different balance or a different product is enough for a rewrite; the product is
            // taken from the entry item, and a null one on the origin compares as 0.
            if (saldo != r.inteiro(5) || r.inteiro(6) != r.inteiro(7))
                mudancas.push_back({int(r.inteiro(0)), int(r.inteiro(1)), int(r.inteiro(2)), int(r.inteiro(4)),
                                    int(r.inteiro(7)), r.data(3), saldo});
        });
    gravaEmLotes(
        b, qint64(mudancas.size()), lote,
        [&](qint64 i) {
            const Mudanca& m = mudancas[size_t(i)];
            // Returns carry the same O columns as their origin, so the last two conditions keep
            // the update off them.
            b.executaPreparada(QStringLiteral("UPDATE BENEF SET Saldo = ?, Cod_Reduz = ? WHERE Filial = ? AND OCodClifor = ? AND "
                                              "ONum_Nota = ? AND OTipo_Nota = ? AND OData_Ent = ? AND ONum_Item = ? AND "
                                              "COALESCE(DNum_Nota, 0) = 0 AND COALESCE(DCodClifor, 0) = 0"),
                               {Moeda::deUnidades(m.saldo).paraDouble(), m.codReduz, filial, m.codClifor, m.nota, m.tipo,
                                b.paraMotor(m.data, TipoCampo::Date), m.item});
        },
        andamento);
    return qint64(mudancas.size());
}

} // namespace krav
