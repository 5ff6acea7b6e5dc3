/*
 * Turns a delivery address into observation lines of the document and stores them after the ones
 * it already has. The prepare phase reads the existing lines and the address and parks the
 * finished lines in `EnderecoEntregaPendente`; the write phase inserts what is parked there
 * without reading the address again. Preparing must come first, since it also finds the sequence
 * number the inserts start from. A document that already holds a delivery line gets no second one,
 * so saving it again does not repeat the address.
 */
#include "invoicing/gravacao/endereco_entrega.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/tela/movfatura_logica.h"

#include <QSqlQuery>

namespace krav {

namespace {

// Both line builders begin with this text and `temLinhaEntrega` searches for it. If it changed,
// lines stored earlier would no longer be recognised and the address would be added a second time.
const QString kInicioEntrega = QStringLiteral("End de Entrega: ");

// Null becomes an empty string and outer blanks go, so a street or postcode made of spaces counts
// as absent in the builders' tests.
QString texto(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

} // namespace

QStringList linhasEntregaDoCliente(const EnderecoEntregaNota& e)
{
    if (e.endereco.isEmpty())
        return {};
    return {kInicioEntrega + e.endereco + QStringLiteral(" Num: ") + e.numero,
            QStringLiteral("Bairro: ") + e.bairro + QStringLiteral(" Cidade: ") + e.cidade,
            QStringLiteral("Complemento: ") + e.complemento + QStringLiteral(" Uf: ") + e.estado};
}

// The street is not tested here: a row that was found gives three lines, or four with the works'
// name.
QStringList linhasEntregaCadastrada(const EnderecoEntregaNota& e)
{
    QStringList r{kInicioEntrega + e.endereco + QStringLiteral(" Num: ") + e.numero,
                  QStringLiteral("Bairro: ") + e.bairro + QStringLiteral(" Cidade: ") + e.cidade,
                  QStringLiteral("Complemento: ") + e.complemento +
                      (e.cep.isEmpty() ? QString() : QStringLiteral(" Cep: ") + e.cep) + QStringLiteral(" Uf: ") + e.estado};
    if (!e.obra.isEmpty())
        r << QStringLiteral("Obra : ") + e.obra;
    return r;
}

bool temLinhaEntrega(const QStringList& observacoes)
{
    for (const QString& l : observacoes)
        if (l.startsWith(kInicioEntrega))
            return true;
    return false;
}

ObservacoesEntrega preparaObservacoesEntrega(Banco& b, int filial, int codClifor, int numNota, const QDate& entrada,
                                             int codigoEndereco)
{
    for (const char* t : {"Obserfat", "Clifor", "Endereco"})
        b.garanteTabela(QString::fromLatin1(t));
    ObservacoesEntrega o;
    QStringList existentes;
    {
        QSqlQuery q = b.executa(QStringLiteral("SELECT Seq_Obs, OBSERFAT FROM Obserfat WHERE Filial = ? AND Cod_Clifor = ? AND "
                                               "Num_Nota = ? AND DT_ENTRADA = ? AND Seq_Obs < 1000 ORDER BY Seq_Obs"),
                                {filial, codClifor, numNota, b.paraMotor(entrada, TipoCampo::Date)});
        // Rows come in ascending order, so the last one read leaves the highest number below 1000
        // and the increment after the loop gives the next: 1, 2 and 5 lead to 6, gaps not being
        // filled.
        while (q.next()) {
            o.primeiraSeq = q.value(0).toInt();
            existentes << q.value(1).toString();
        }
    }
    ++o.primeiraSeq;
    if (temLinhaEntrega(existentes))
        return o;
    EnderecoEntregaNota e;
    if (codigoEndereco < 1) {
        QSqlQuery q = b.executa(QStringLiteral("SELECT END_ENT, NUM_ENT, BAIENT, CID_ENT, COMPLENT, EST_ENT FROM Clifor "
                                               "WHERE Filial = ? AND Cod_Clifor = ?"),
                                {filial, codClifor});
        if (q.next()) {
            // Values go by position in the order of the struct's fields; the two empty braces
            // stand for `cep` and `obra`, which this query does not supply.
            e = {texto(q.value(0)), texto(q.value(1)), texto(q.value(2)), texto(q.value(3)), texto(q.value(4)), {},
                 texto(q.value(5)), {}};
            o.linhas = linhasEntregaDoCliente(e);
        }
    } else {
        QSqlQuery q = b.executa(QStringLiteral("SELECT Endereco, Numero, Bairro, Cidade, Complemento, Cep, Estado, Obra "
                                               "FROM Endereco WHERE Filial = ? AND Cod_Clifor = ? AND Codigo = ?"),
                                {filial, codClifor, codigoEndereco});
        if (q.next()) {
            e = {texto(q.value(0)), texto(q.value(1)), texto(q.value(2)), texto(q.value(3)),
                 texto(q.value(4)), texto(q.value(5)), texto(q.value(6)), texto(q.value(7))};
            o.linhas = linhasEntregaCadastrada(e);
        }
    }
    return o;
}

void gravaObservacoesEntrega(Banco& b, int filial, int codClifor, int numNota, const QDate& entrada,
                             const ObservacoesEntrega& o)
{
    int seq = o.primeiraSeq;
    // Lines take consecutive numbers in list order, so reading by `Seq_Obs` gives the address back
    // in the order it was built.
    for (const QString& l : o.linhas)
        b.executaPreparada(QStringLiteral("INSERT INTO Obserfat (Filial, Cod_Clifor, Num_Nota, DT_ENTRADA, Seq_Obs, OBSERFAT) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           {filial, codClifor, numNota, b.paraMotor(entrada, TipoCampo::Date), seq++, l});
}

namespace {

struct ChaveObservacoes {
    int filial, codClifor, numNota;
    QDate entrada;
};

ChaveObservacoes chaveDoCabecalho(MovFaturaLogica& l)
{
    Table& n = l.moduloMovimento().TNotas;
    const auto i = [&n](const char* c) { return int(n.FieldByName(QString::fromLatin1(c)).AsInteger()); };
    return {i("Filial"), i("Cod_Clifor"), i("Num_Nota"), n.FieldByName(QStringLiteral("DT_ENTRADA")).AsDate()};
}

} // namespace

EtapaGravacao etapaEnderecoEntrega()
{
    EtapaGravacao e;
    e.prepara = [](MovFaturaLogica& l) {
        // Cleared before the setting is tested, otherwise lines left by an earlier save would be
        // inserted into this document when printing is off.
        l.EnderecoEntregaPendente = {};
        if (contexto().ImprimeObsEnderecoEntrega) {
            const ChaveObservacoes k = chaveDoCabecalho(l);
            l.EnderecoEntregaPendente = preparaObservacoesEntrega(l.moduloMovimento().TNotas.banco(), k.filial, k.codClifor,
                                                                  k.numNota, k.entrada, l.EnderecoEntregaPedido);
        }
        // A requested code serves one save; at 0 the next one falls back to the client's own
        // address.
        l.EnderecoEntregaPedido = 0;
        return true;
    };
    e.grava = [](MovFaturaLogica& l, Transacao&) {
        if (l.EnderecoEntregaPendente.linhas.isEmpty())
            return;
        // The key is read from the header again, so the lines go under the key it holds at writing
        // time.
        const ChaveObservacoes k = chaveDoCabecalho(l);
        gravaObservacoesEntrega(l.moduloMovimento().TNotas.banco(), k.filial, k.codClifor, k.numNota, k.entrada,
                                l.EnderecoEntregaPendente);
    };
    return e;
}

} // namespace krav
