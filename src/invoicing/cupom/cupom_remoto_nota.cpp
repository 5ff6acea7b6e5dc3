/*
 * Reads a saved invoice back from the database as one header and a list of items and hands both to
 * the remote coupon service. The header and item queries filter on the same five-value key, and
 * the instalment line comes from the receivables reader shared with the printer closing. Nothing
 * runs until `registraCupomRemotoNota` has put its callback into the save's step table; the
 * callback then takes the document from the movement module's current header row.
 */
#include "invoicing/cupom/cupom_remoto_nota.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/inclusao/numeracao_nota.h"

#include <QSqlQuery>

namespace krav {

namespace {

// Values in the order of the placeholders that close both queries below: branch, number, type,
// client, entry date. A condition added to either WHERE clause needs its value here, at the same
// place.
QVariantList chave(Banco& b, const DocumentoCupom& d)
{
    return {d.filial, d.numNota, d.tipoNota, d.codClifor, b.paraMotor(d.dtEntrada, TipoCampo::Date)};
}

} // namespace

CabecalhoCupomRemoto LeCabecalhoCupomRemoto(Banco& b, const DocumentoCupom& d)
{
    for (const char* t : {"Notas", "Clifor", "Vendedor", "Natuoper"})
        b.garanteTabela(QString::fromLatin1(t));
    CabecalhoCupomRemoto c;
    c.filial = d.filial;
    c.numNota = d.numNota;
    c.tipoNota = d.tipoNota;
    c.codClifor = d.codClifor;
    c.dtEntrada = d.dtEntrada;
    c.tipoPagAlf = QStringLiteral("A");
    // The left joins keep the invoice row when its client, seller or nature is missing; those
    // columns then read as empty text or zero. COALESCE lets a null COMPLNATOP match a nature
    // stored with an empty one.
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT n.Cod_Vend1, n.VLR_NOTA, o.ICMS, c.CGC, v.Nome_Vende, c.NOME, c.ENDERECO, c.NUMERO, "
                       "c.BAIRRO, c.CIDADE, c.ESTADO, c.COD_CEPEND, c.TELEFONE1, c.INSC_EST FROM Notas n "
                       "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
                       "LEFT JOIN Vendedor v ON v.Filial = n.Filial AND v.Cod_Vende = n.Cod_Vend1 "
                       "LEFT JOIN Natuoper o ON o.Cod_NatOpe = n.Nat_Oper AND o.COMPLNATOP = COALESCE(n.COMPLNATOP, '') "
                       "WHERE n.Filial = ? AND n.Num_Nota = ? AND n.Tipo_Nota = ? AND n.Cod_Clifor = ? AND "
                       "n.DT_ENTRADA = ?"),
        chave(b, d));
    if (q.next()) {
        // `k` advances one column per read, so the statements below must follow the SELECT list
        // exactly. One read per statement also keeps the order fixed.
        int k = 0;
        auto t = [&] { return q.value(k++).toString(); };
        c.codVend1 = q.value(k++).toInt();
        c.vlrNota = Moeda::deDouble(q.value(k++).toDouble());
        c.icms = t();
        // One column fills both fields; a second `t()` here would shift every later field by one.
        c.cgc = c.cnpj = t();
        c.nomeVende = t();
        c.cliente = t();
        c.endereco = t();
        c.numero = t();
        c.bairro = t();
        c.cidade = t();
        c.estado = t();
        c.cep = t();
        c.telefone = t();
        c.inscrEst = t();
    }
    // Stands outside the `if` because it needs only the key in `d`, not the header row.
    c.linhaVenc = MontaLinhaVencimentos(
        ParcelasCupom(b, d.filial, d.sistemaDuplicata, d.codClifor, d.numNota, d.dtEntrada));
    return c;
}

std::vector<ItemCupomRemoto> LeItensCupomRemoto(Banco& b, const DocumentoCupom& d)
{
    for (const char* t : {"Notai", "Estproma", "Aliqbase", "Clifor", "Estado"})
        b.garanteTabela(QString::fromLatin1(t));
    // The tax row of the product for the fiscal region of the client's state.
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT i.Num_Item, i.Cod_Reduz, i.QUANTIDADE, i.VLR_DESCIT, i.PRECO_UNIT, i.DESCR_PROD, "
                       "i.ALIQ_ICMS, p.UNID_PAD, p.NIVEL1, p.SUBST_TRIB, a.Cod_Reduz, a.BaseIcms, a.AliqCupom "
                       "FROM Notai i "
                       "LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
                       "LEFT JOIN Clifor c ON c.Filial = i.Filial AND c.Cod_Clifor = i.Cod_Clifor "
                       "LEFT JOIN Estado e ON e.ESTADO = c.ESTADO "
                       "LEFT JOIN Aliqbase a ON a.Filial = i.Filial AND a.Cod_Reduz = i.Cod_Reduz AND "
                       "a.REGIAOFISC = e.REGIAOFISC "
                       "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND "
                       "i.DT_ENTRADA = ? ORDER BY i.Num_Item"),
        chave(b, d));
    std::vector<ItemCupomRemoto> r;
    auto m = [&](int k) { return Moeda::deDouble(q.value(k).toDouble()); };
    while (q.next()) {
        ItemCupomRemoto i;
        i.numItem = q.value(0).toInt();
        i.codReduz = q.value(1).toInt();
        i.quantidade = q.value(2).toDouble();
        i.vlrDescit = m(3);
        i.precoUnit = m(4);
        i.descrProd = q.value(5).toString();
        i.aliqIcms = m(6);
        i.unidPad = q.value(7).toString();
        i.nivel1 = q.value(8).toString();
        i.substTrib = q.value(9).toString();
        // A matched tax row has a non-null Cod_Reduz, since the join compares it, so null here
        // means no row. That keeps a stored base of 0 apart from a missing row, which counts as a
        // full base of 100 and leaves `aliqCupom` at its default.
        const bool temLinha = !q.value(10).isNull();
        i.baseIcms = temLinha ? m(11) : Moeda::deInteiro(100);
        if (temLinha)
            i.aliqCupom = m(12);
        r.push_back(i);
    }
    return r;
}

void registraCupomRemotoNota()
{
    // After the commit, so a save taken back hands nothing over.
    etapasGravacaoNota().CupomRemoto.depois = [](MovFaturaLogica& l) {
        // Any other numbering kind leaves before a query is made.
        if (numeracaoNota().TipoNumeracaoNota != 6)
            return;
        const DocumentoCupom d = DocumentoCupomAtual(l);
        Banco& b = l.moduloMovimento().TNotas.banco();
        CabecalhoCupomRemoto c = LeCabecalhoCupomRemoto(b, d);
        // Refreshes the line kept in the logic object, and the header then carries that same text.
        l.MontaLinhaVencimentosCupom();
        c.linhaVenc = l.LinhaVencimentosCupom;
        EntregaCupomRemoto(contexto().RaizClienteTs, c, LeItensCupomRemoto(b, d));
    };
}

} // namespace krav
