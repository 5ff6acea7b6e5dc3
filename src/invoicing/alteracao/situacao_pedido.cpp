/*
 * Recalculates the situation of the orders that an invoice's items refer to, as one step of the
 * save. The preparation reads those orders from the items and keeps the ones whose header lock
 * could be obtained; the write then recomputes each from its item sums and updates the header only
 * when the result differs. The list passes between the phases through a shared vector, so
 * preparation has to run before the write, and the last phase empties it.
 */
#include "invoicing/alteracao/situacao_pedido.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/tela/movfatura_logica.h"
#include "products/correcoes.h"
#include "services/registro.h"

#include <atomic>
#include <memory>

namespace krav {

namespace {

/// A float column summed exactly: each value taken to whole ten-thousandths
/// before the sum, the same on both engines.
QString unidades(const char* coluna)
{
    // NULL counts as 0. A quantity of 1.5 becomes 15000, so three items of 0.1 add up to exactly
    // 3000 instead of a float approximation.
    return QStringLiteral("CAST(ROUND(COALESCE(%1, 0) * 10000) AS BIGINT)").arg(QLatin1String(coluna));
}

// Each call gives a new lock owner number, the first being 0xB3000001; the atomic increment keeps
// two threads from getting the same one.
quint64 donoTravasPedidos()
{
    static std::atomic<quint64> dono{0xB3000000ULL};
    return ++dono;
}

// Reads the record the table is positioned on; the values are filled by position, so their order
// must follow the fields of `ChaveDocumento`.
ChaveDocumento chaveDoCabecalho(Table& n)
{
    return {int(n[QStringLiteral("Filial")].AsInteger()), int(n[QStringLiteral("Num_Nota")].AsInteger()),
            int(n[QStringLiteral("Tipo_Nota")].AsInteger()), int(n[QStringLiteral("Cod_Clifor")].AsInteger()),
            n[QStringLiteral("DT_ENTRADA")].AsDate()};
}

/// Probes every order header's lock, asking again while another station
/// holds one; the orders the user gives up are left out. Nothing stays
/// locked: the write only changes the situation field. All are probed in
/// one statement and given back in one; a refused one is asked alone.
std::vector<PedidoDocumento> pedidosLiberados(Banco& b, const std::vector<PedidoDocumento>& pedidos)
{
    const QString tabela = QStringLiteral("Pdcps");
    const quint64 dono = donoTravasPedidos();
    QList<Banco::RegistroTrava> registros;
    for (const PedidoDocumento& p : pedidos)
        registros.append({tabela, p.textoChave()});
    const QList<Banco::RegistroTrava> recusados = b.travaRegistros(registros, dono);
    b.liberaRegistros(registros, dono);
    std::vector<PedidoDocumento> livres;
    for (const PedidoDocumento& p : pedidos) {
        const QString chave = p.textoChave();
        bool livre = !recusados.contains({tabela, chave});
        // The user is asked before each new attempt, and the loop ends on a lock obtained or a
        // negative answer. An order that was not refused never gets here.
        while (!livre && PerguntaRegistroBloqueado()) {
            if (b.travaRegistro(tabela, chave, dono)) {
                b.liberaRegistro(tabela, chave, dono);
                livre = true;
            }
        }
        if (livre)
            livres.push_back(p);
    }
    return livres;
}

} // namespace

// Branch, system, number and client, such as "1|0|123|45". Refused locks are matched to their
// orders by this text, so every lock call must use the same order and separator.
QString PedidoDocumento::textoChave() const
{
    return QStringList{QString::number(filial), sistema, QString::number(numero), QString::number(cliente)}.join(
        QLatin1Char('|'));
}

std::vector<PedidoDocumento> pedidosDoDocumento(Banco& b, const ChaveDocumento& k)
{
    for (const char* t : {"Notai", "Pdcps", "Pdcpi"})
        b.garanteTabela(QString::fromLatin1(t));
    std::vector<PedidoDocumento> r;
    // DISTINCT reduces several items of one order to one row. Natures above 5000 give system '0'
    // and those below give '1', so order 12 under both 5102 and 1102 comes back twice, as two
    // different orders.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT DISTINCT Ord_Compra, CASE WHEN Nat_Oper > 5000 THEN '0' ELSE '1' END FROM Notai "
                                  "WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? "
                                  "AND Nat_Oper <> 5000 AND Ord_Compra <> 0 ORDER BY 2, 1"),
                   {k.filial, k.numNota, k.tipoNota, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date)},
                   [&](const LinhaConsulta& l) {
                       // The order's branch is the current one of the context, not the branch in
                       // the document's key; the client does come from the key.
                       r.push_back({contexto().FilialAtual, l.texto(1), int(l.inteiro(0)), k.codClifor});
                   });
    return r;
}

// Returns the order's situation, or an empty text with nothing written when the header is not
// found. The LEFT JOIN keeps an order without items, with both sums 0. With 10 ordered, 4
// delivered and 1 cancelled, the open sum is 100000 - 40000 - 10000 = 50000 units, which is 5.
QString AtualizaSituacaoPedido(Banco& b, const PedidoDocumento& p, int fatModNf)
{
    for (const char* t : {"Pdcps", "Pdcpi"})
        b.garanteTabela(QString::fromLatin1(t));
    // Same order as the placeholders in both statements; the UPDATE puts the new situation in
    // front of it.
    const QVariantList chave{p.filial, p.sistema, p.numero, p.cliente};
    bool achou = false;
    Moeda aberto, producao;
    QString atual;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT c.SITUACAO, COALESCE(SUM(%1 - %2 - %3), 0), COALESCE(SUM(%4), 0) FROM Pdcps c "
                                  "LEFT JOIN Pdcpi i ON i.Filial = c.Filial AND i.SISTEMA = c.SISTEMA AND "
                                  "i.Num_Pdcp = c.Num_PdCp AND i.Cod_Clifor = c.Cod_Clifor "
                                  "WHERE c.Filial = ? AND c.SISTEMA = ? AND c.Num_PdCp = ? AND c.Cod_Clifor = ? "
                                  "GROUP BY c.SITUACAO")
                       .arg(unidades("i.QUANTIDADE"), unidades("i.QT_ENTREGE"), unidades("i.QT_CANCELA"),
                            unidades("i.QT_PRODUCAO")),
                   chave, [&](const LinhaConsulta& l) {
                       achou = true;
                       atual = l.texto(0);
                       aberto = Moeda::deUnidades(l.inteiro(1));
                       producao = Moeda::deUnidades(l.inteiro(2));
                   });
    if (!achou)
        return {};
    const QString nova = SituacaoPedido(aberto, producao, fatModNf);
    if (nova != atual)
        b.executaPreparada(QStringLiteral("UPDATE Pdcps SET SITUACAO = ? WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? "
                                          "AND Cod_Clifor = ?"),
                           QVariantList{nova} + chave);
    return nova;
}

// The lambdas outlive this call, hence the shared pointer. Locks and questions stay in `prepara`,
// which returns true even when orders were given up: those merely keep their old situation.
// `grava` sums the items as they stand at that moment, so quantities changed later are not
// counted.
EtapaGravacao etapaSituacaoPedidos()
{
    auto pedidos = std::make_shared<std::vector<PedidoDocumento>>();
    EtapaGravacao e;
    e.prepara = [pedidos](MovFaturaLogica& l) {
        Table& n = l.moduloMovimento().TNotas;
        Banco& b = n.banco();
        *pedidos = pedidosLiberados(b, pedidosDoDocumento(b, chaveDoCabecalho(n)));
        return true;
    };
    e.grava = [pedidos](MovFaturaLogica& l, Transacao&) {
        Banco& b = l.moduloMovimento().TNotas.banco();
        for (const PedidoDocumento& p : *pedidos)
            AtualizaSituacaoPedido(b, p, contexto().FatModNf);
    };
    // `prepara` replaces the whole list anyway, so orders left from a save that did not get this
    // far are not carried into the next.
    e.depois = [pedidos](MovFaturaLogica&) { pedidos->clear(); };
    return e;
}

} // namespace krav
