/*
 * Lists the open origins of a product and settles a returning line against them one at a time.
 * `FormShow` must run first, since it loads the quantity and the list that `Baixar` works on. Each
 * successful settlement lowers the quantity left and reloads the list, so the caller can go on
 * until `concluido` is true.
 */
#include "invoicing/beneficiamento/escolha_beneficiamento.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "products/tabelas_estoque.h"

namespace krav {

namespace {

void garanteTabelas(Banco& b)
{
    registraTabelasFatura();
    registraTabelasEstoque();
    for (const char* t : {"BENEF", "Notai", "Estproma"})
        b.garanteTabela(QString::fromLatin1(t));
}

// Values in the column order branch, client, number, type, date, line. The UPDATE and the INSERT
// in `Baixar` both rely on this order.
QVariantList valores(Banco& b, const LinhaBeneficiamento& l)
{
    return {l.filial, l.codClifor, l.numNota, l.tipoNota, b.paraMotor(l.dataEnt, TipoCampo::Date), l.numItem};
}

} // namespace

// `BENEF` holds origins and links alike; a row with no destination number is an origin. The inner
// joins leave out an origin whose invoice line or product does not exist.
std::vector<OrigemBeneficiamento> origensAbertasBeneficiamento(Banco& b, int filial, int codReduz)
{
    garanteTabelas(b);
    std::vector<OrigemBeneficiamento> r;
    ConsultaLinhas(
        b,
        QStringLiteral("SELECT B.OCodClifor, B.ONum_Nota, B.OTipo_Nota, B.OData_Ent, B.ONum_Item, B.Saldo, E.NOME1 "
                       "FROM BENEF B JOIN Notai I ON I.Filial = B.Filial AND I.Num_Nota = B.ONum_Nota AND "
                       "I.Tipo_Nota = B.OTipo_Nota AND I.Cod_Clifor = B.OCodClifor AND I.DT_ENTRADA = B.OData_Ent AND "
                       "I.Num_Item = B.ONum_Item JOIN Estproma E ON E.Filial = I.Filial AND E.Cod_Reduz = I.Cod_Reduz "
                       "WHERE B.Filial = ? AND (B.DNum_Nota IS NULL OR B.DNum_Nota = 0) AND B.Saldo > 0 AND "
                       "COALESCE(I.Cod_Reduz, 0) = ? ORDER BY B.ONum_Nota, B.ONum_Item"),
        {filial, codReduz}, [&](const LinhaConsulta& q) {
            OrigemBeneficiamento o;
            o.origem = {filial, int(q.inteiro(0)), int(q.inteiro(1)), int(q.inteiro(2)), q.data(3), int(q.inteiro(4))};
            o.saldo = Moeda::deDouble(q.real(5));
            o.produto = q.texto(6);
            r.push_back(o);
        });
    return r;
}

// Only stores its arguments; nothing is read from the database until `FormShow`.
EscolheBeneficiamentoLogica::EscolheBeneficiamentoLogica(Banco& b, const LinhaBeneficiamento& destino, Moeda quantidade,
                                                         int codReduz)
    : b_(b), destino_(destino), quantidade_(quantidade), codReduz_(codReduz)
{
}

void EscolheBeneficiamentoLogica::FormShow()
{
    QuantidadeABaixar = quantidade_;
    origens_ = origensAbertasBeneficiamento(b_, destino_.filial, codReduz_);
}

bool EscolheBeneficiamentoLogica::Baixar(int indice)
{
    // Without an origin the original wrote a link with empty origin fields.
    if (indice < 0 || size_t(indice) >= origens_.size())
        return true;
    const OrigemBeneficiamento& o = origens_[size_t(indice)];
    // With 10 to settle, an origin of 4 is used up and leaves 6. A next origin of 9 then gives 6
    // and keeps a balance of 3.
    Moeda valor = QuantidadeABaixar;
    if (o.saldo > Moeda() && o.saldo <= QuantidadeABaixar)
        valor = o.saldo;
    if (valor <= Moeda())
        return true;
    try {
        Transacao tr(b_);
        // Link rows carry the same origin columns as the origin itself, so the condition on
        // `DCodClifor` keeps their balance out of this update.
        QSqlQuery q = b_.executaPreparada(
            QStringLiteral("UPDATE BENEF SET Saldo = Saldo - ? WHERE Filial = ? AND OCodClifor = ? AND ONum_Nota = ? AND "
                           "OTipo_Nota = ? AND OData_Ent = ? AND ONum_Item = ? AND COALESCE(DCodClifor, 0) = 0"),
            QVariantList{valor.paraDouble()} + valores(b_, o.origem));
        // The origin must still be there: a link never stands without it.
        if (q.numRowsAffected() < 1)
            throw ErroBanco(QStringLiteral("Origem do beneficiamento nao encontrada"));
        // Origin and destination share the single `Filial` column, so `mid(1)` drops the
        // destination's branch: 6 + 5 + 1 values fill the twelve placeholders.
        b_.executaPreparada(
            QStringLiteral("INSERT INTO BENEF (Filial, OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, DCodClifor, "
                           "DNum_Nota, DTipo_Nota, DData_Ent, DNum_Item, Quantidade) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            valores(b_, o.origem) + valores(b_, destino_).mid(1) + QVariantList{valor.paraDouble()});
        tr.confirma();
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
        return false;
    }
    // Lowered only after the commit, so a failed write leaves the full quantity for another try.
    QuantidadeABaixar -= valor;
    // `o` points into this list, so the reload must follow its last use. A used-up origin drops
    // out and positions shift: an index chosen earlier must not be reused.
    origens_ = origensAbertasBeneficiamento(b_, destino_.filial, codReduz_);
    return true;
}

} // namespace krav
