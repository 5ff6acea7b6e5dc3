/*
 * Writes the companion service document of a saved goods invoice, under the same key but with
 * another note type. `notaMaoDeObraDepoisDaGravacao` gathers the totals and, when there is one,
 * the labour editor's choices, and hands them to `GravaNotaMaoDeObra`. That function reads both
 * documents through `le`, locks the records it is about to touch, and opens one transaction.
 * Inside it the header goes first, because the items take their nature and stock parameter from
 * it. Then either the items numbered above 1000 move over or a single summary line is written. The
 * `Leitura` taken before the locks feeds these steps, so the goods header's values stay at hand
 * even after its row is deleted.
 */
#include "invoicing/mao_de_obra/nota_mao_de_obra.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/beneficiamento/companheira_nota_simples.h"
#include "invoicing/pedidos/escolha_pedidos.h"
#include "invoicing/impostos/impostos_rotinas.h"
#include "invoicing/mao_de_obra/instalacoes_mao_obra.h"
#include "invoicing/mao_de_obra/mao_de_obra_gravacao.h"
#include "invoicing/mao_de_obra/mao_de_obra_itens.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/gravacao/travas_registros.h"
#include "products/beneficiamento.h"
#include "products/saldo_estoque.h"
#include "services/parametros.h"

#include <set>
#include <tuple>

namespace krav {

// Installation 8 keeps the goods nature and complement unless that nature is 5102 or 6102.
// Elsewhere the year picks the format: three digits before 2003, and from then on a "5" or "6"
// joined to `mocfop`. With "124" the same state gives 5124 and another state 6124; an empty
// `mocfop` leaves just 5 or 6.
NaturezaMaoDeObra naturezaNotaMaoDeObra(int fat, int natMercadoria, const QString& complMercadoria, bool mesmoEstado, int ano,
                                        const QString& mocfop)
{
    if (fat == 8 && natMercadoria != 5102 && natMercadoria != 6102)
        return {natMercadoria, complMercadoria};
    NaturezaMaoDeObra n;
    if (ano < 2003)
        n.natureza = mesmoEstado ? 513 : 613;
    else
        n.natureza = (QLatin1String(mesmoEstado ? "5" : "6") + mocfop.trimmed()).toInt();
    // Runs after the year rule and replaces its result, so these two goods natures ignore
    // `mocfop`, the year and `mesmoEstado`: 5925 gives 5125 even when the states differ.
    if (natMercadoria == 5925)
        n.natureza = 5125;
    else if (natMercadoria == 6925)
        n.natureza = 6125;
    return n;
}

namespace {

/// A named point of the companion's transaction (helper stations of the
/// tests stop there).
void marco(const char* nome)
{
    // The hook is optional; with none set the point is passed without effect.
    if (servicosGravacaoNota().marco)
        servicosGravacaoNota().marco(nome);
}

// The goods header's fields the companion takes when it is created.
const char* const kCamposCabecalho[] = {"Tr_Codigo",  "Placa",         "UFPlaca",      "Frt_CifFob",   "QT_VOLUME",
                                        "ESPEC_VOLU", "MARCA",         "NUMER_VOLU",   "PESO_BRUT",    "PESO_LIQUI",
                                        "DT_EMISSAO", "Hora_Emissao",  "Vlr_EntrDupli", "Transf_Icms", "Comis1_Dupli",
                                        "Desc_Venc",  "Dias_DescDupli", "Dt_EntrDupli", "Cod_Vend1",   "Cod_Vend2",
                                        "Vct_codigo", "Cod_Banco",     "TDoc_Cod"};

// The row maps are looked up by upper-case field name, whatever case the caller writes. A field
// that is not there comes back as an invalid QVariant, which reads as 0, false or an empty text,
// so the callers need no check for an empty row.
QVariant de(const QVariantMap& m, const char* campo) { return m.value(QString::fromLatin1(campo).toUpper()); }

double d(Moeda v) { return v.paraDouble(); }

// The item number goes last, to match both the `SetRange` bounds and the conditions that add "AND
// Num_Item = ?" after `OndeDocumentoNota`.
QVariantList comItem(Banco& b, const ChaveDocumento& k, int numItem)
{
    QVariantList v = valoresChaveNota(b, k);
    v << numItem;
    return v;
}

/// UPDATE of the named fields (those the table has) of the row of `onde`.
void atualiza(Banco& b, Table& formato, const QString& tabela, const QVariantMap& campos, const QString& onde,
              const QVariantList& chave)
{
    // `sets` and `v` must grow together: each accepted field adds one placeholder and one value,
    // and the values of `chave` follow for the placeholders in `onde`. `formato` lends just the
    // field names and types; the values go straight to the SQL, not through its current row.
    QStringList sets;
    QVariantList v;
    for (auto it = campos.begin(); it != campos.end(); ++it) {
        Field* f = formato.FindField(it.key());
        if (!f)
            continue;
        sets << b.nomeSql(f->FieldName()) + QStringLiteral(" = ?");
        // An empty text in a number column is an empty field.
        const bool vazio = f->DataType() != TipoCampo::String && it.value().typeId() == QMetaType::QString &&
                           it.value().toString().isEmpty();
        v << (vazio ? QVariant() : b.paraMotor(it.value(), f->DataType()));
    }
    // When the table has none of the fields there is nothing to set, and an UPDATE with an empty
    // SET list would be invalid SQL.
    if (!sets.isEmpty())
        b.executaPreparada(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + onde,
                           v + chave);
}

// A field the table lacks is skipped silently, so the same code serves tables whose columns
// differ. A misspelt name is therefore not reported either.
void poe(DataSet& t, const char* campo, const QVariant& v)
{
    if (Field* f = t.FindField(QString::fromLatin1(campo)))
        f->SetValue(v);
}

// Matches fields by name and leaves out calculated ones and `AutoIncremento`, whose value belongs
// to the source row. The document key and `Num_Item` are copied like the rest, so the caller has
// to set the destination's own key after this call, as `moveItens` does.
void copiaPorNome(DataSet& origem, DataSet& destino)
{
    for (int i = 0; i < origem.FieldCount(); ++i) {
        Field& f = origem.Fields(i);
        if (f.Calculated() || f.FieldName().compare(QLatin1String("AutoIncremento"), Qt::CaseInsensitive) == 0)
            continue;
        if (Field* g = destino.FindField(f.FieldName()))
            g->SetValue(f.Value());
    }
}

void poeChave(DataSet& t, const ChaveDocumento& k)
{
    poe(t, "Filial", k.filial);
    poe(t, "Num_Nota", k.numNota);
    poe(t, "Tipo_Nota", k.tipoNota);
    poe(t, "Cod_Clifor", k.codClifor);
    poe(t, "DT_ENTRADA", k.dtEntrada);
}

/// What the chain reads before it locks.
struct Leitura {
    QVariantMap mercadoria, mercadoria3; // goods header and its extension row
    bool existe = false;                 // the companion header
    // Item numbers as stored: `itensOrigem` holds the goods document's labour items, still above
    // 1000, while `itensCompanheira` holds what the companion already has.
    QList<int> itensCompanheira, itensOrigem;
    int itensMercadoria = 0;
    double perPis = 0, perCofins = 0, percIssqnFilial = 0;
    int estHistFilial = 0, depositoFilial = 0;
    bool simples = false;
    QString estadoFilial, estadoCliente, mocfop;
    double icmsSai = 0;
};

// Takes no lock and writes nothing. Missing rows are not an error: the maps stay empty and the
// numbers stay zero, and the steps that follow work with those defaults.
Leitura le(Banco& b, const EntradaNotaMaoDeObra& e, const ChaveDocumento& c)
{
    const ChaveDocumento& k = e.origem;
    Leitura r;
    const auto cab = leLinhasPedido(b, {QStringLiteral("SELECT * FROM Notas") + OndeDocumentoNota, valoresChaveNota(b, k)});
    if (!cab.empty())
        r.mercadoria = cab.front();
    const auto cab3 = leLinhasPedido(b, {QStringLiteral("SELECT * FROM NOTAS3") + OndeDocumentoNota, valoresChaveNota(b, k)});
    if (!cab3.empty())
        r.mercadoria3 = cab3.front();
    r.existe = b.escalar(QStringLiteral("SELECT 1 FROM Notas") + OndeDocumentoNota, valoresChaveNota(b, c)).isValid();
    for (const QVariantMap& i :
         leLinhasPedido(b, {QStringLiteral("SELECT Num_Item FROM Notai") + OndeDocumentoNota, valoresChaveNota(b, c)}))
        r.itensCompanheira << de(i, "Num_Item").toInt();
    for (const QVariantMap& i :
         leLinhasPedido(b, {QStringLiteral("SELECT Num_Item FROM Notai") + OndeDocumentoNota, valoresChaveNota(b, k)})) {
        const int n = de(i, "Num_Item").toInt();
        // 1000 still counts as a goods item and 1001 is the first labour item. The two counts
        // decide later whether the goods header may be dropped.
        if (n > 1000)
            r.itensOrigem << n;
        else
            ++r.itensMercadoria;
    }
    const auto filial = leLinhasPedido(
        b, {QStringLiteral("SELECT Per_Pis, Per_Cofins, PERC_ISSQN, Est_Hist, Cod_Deposi, Simples, FIL_ESTADO FROM Filial WHERE Filial = ?"),
            {k.filial}});
    if (!filial.empty()) {
        const QVariantMap& f = filial.front();
        r.perPis = de(f, "Per_Pis").toDouble();
        r.perCofins = de(f, "Per_Cofins").toDouble();
        r.percIssqnFilial = de(f, "PERC_ISSQN").toDouble();
        r.estHistFilial = de(f, "Est_Hist").toInt();
        r.depositoFilial = de(f, "Cod_Deposi").toInt();
        r.simples = de(f, "Simples").toBool();
        r.estadoFilial = de(f, "FIL_ESTADO").toString().trimmed();
    }
    r.mocfop = b.escalar(QStringLiteral("SELECT MOCFOP FROM FATURCFG WHERE Filial = ?"), {k.filial}).toString();
    r.estadoCliente = b.escalar(QStringLiteral("SELECT ESTADO FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {k.filial, k.codClifor})
                          .toString()
                          .trimmed();
    // The rate comes from the client's state, so it depends on `estadoCliente` having been read
    // just before.
    r.icmsSai = b.escalar(QStringLiteral("SELECT Icms_Sai FROM Estado WHERE ESTADO = ?"), {r.estadoCliente}).toDouble();
    return r;
}

/// The companion's header and extension row (steps of values, nature,
/// sellers and the editor's choices).
void gravaCabecalho(Banco& b, const EntradaNotaMaoDeObra& e, const ChaveDocumento& c, const Leitura& r, NaturezaMaoDeObra& nat,
                    NaturezaMaoDeObra& gravada, int& estHist)
{
    // Works in two passes: a missing row is first created with its key and starting values, then
    // one UPDATE sets the computed fields for new and existing rows alike. Two natures go back to
    // the caller: `nat` is the computed one, `gravada` the one stored after the editor's choice.
    // The caller names them `natPasso8` and `nat`, so keep the argument order in mind when
    // changing either side.
    const QVariantMap& g = r.mercadoria;
    Table formato(QStringLiteral("Notas"), &b);
    formato.SetRange(valoresChaveNota(b, c), valoresChaveNota(b, c));
    formato.Open();
    // The carrier, volumes, due dates and the other fields of `kCamposCabecalho` are taken just
    // once, when the companion is created. Saving again does not refresh them from the goods
    // header, apart from those the second pass sets as well, such as the sellers.
    if (!r.existe) {
        formato.Append();
        poeChave(formato, c);
        // A starting value: the loop below replaces it with the goods header's own issue date when
        // that row was read.
        poe(formato, "DT_EMISSAO", c.dtEntrada);
        poe(formato, "SISTEMA", QStringLiteral("F"));
        poe(formato, "Emitente", QStringLiteral("P"));
        for (const char* campo : kCamposCabecalho)
            if (g.contains(QString::fromLatin1(campo).toUpper()))
                poe(formato, campo, de(g, campo));
        poe(formato, "PercPis", r.perPis);
        poe(formato, "PercCofins", r.perCofins);
        poe(formato, "PERC_ISSQN", r.percIssqnFilial);
        formato.Post();
    }

    QVariantMap v;
    auto p = [&](const char* campo, const QVariant& valor) { v.insert(QString::fromLatin1(campo), valor); };
    // Installation 90 falls back on the carrier selected in the transport cursor, and only while
    // the goods header has none of its own.
    if (e.fatModNf == 90 && de(g, "Tr_Codigo").toInt() == 0 && e.transportadoraAtual != 0)
        p("Tr_Codigo", e.transportadoraAtual);
    p("VLR_NOTA", d(e.total + e.baseDespesasTributada));
    if (e.icms == Moeda()) {
        p("BT_ICMS", 0.0);
        p("BO_ICMS", d(e.total + e.baseDespesasIsenta));
        p("VLR_ICMS", 0.0);
        p("PERC_ICMS", 0.0);
    } else {
        // The expense share is taxed at the client state's rate, the one
        // the header keeps, not at the rate the row held before.
        p("BT_ICMS", d(e.total + e.baseDespesasTributada));
        p("BO_ICMS", 0.0);
        // The expense share's tax is worked out here and added to the labour ICMS that came in
        // ready. With a labour total of 1000.00 carrying 180.00 of ICMS, taxed expenses of 100.00
        // and a rate of 18, the base is 1100.00 and the tax 18.00 + 180.00 = 198.00.
        p("VLR_ICMS", d(ArredondaAbnt(2, Moeda::deDouble(r.icmsSai) * e.baseDespesasTributada / 100) + e.icms));
        p("PERC_ICMS", r.icmsSai);
    }
    for (const char* z : {"BI_ICMS", "BT_IPI", "BI_IPI", "VLR_IPI"})
        p(z, 0.0);
    p("BO_IPI", d(e.total));
    p("VLR_DESCON", d(e.desconto));
    // Taken from the goods header on every save, so it replaces the branch's rate put in when the
    // row was created.
    p("PERC_ISSQN", de(g, "PERC_ISSQN"));
    p("FRETE_NO", d(e.frete));
    p("Vlr_Seguro", d(e.seguro));
    p("DESPES_TRI", d(e.outras));
    p("Vlr_pis", d(e.pis));
    p("Vlr_Cofins", d(e.cofins));
    p("ValorIcmsSimples", d(e.icmsSimples));
    p("Bt_Issqn", d(e.baseIssqn));
    p("Vlr_Issqn", d(e.issqn));

    const bool mesmoEstado = r.estadoCliente == r.estadoFilial;
    nat = naturezaNotaMaoDeObra(e.fatModNf, de(g, "Nat_Oper").toInt(), de(g, "COMPLNATOP").toString(), mesmoEstado,
                                c.dtEntrada.year(), r.mocfop);
    estHist = r.estHistFilial;
    p("Cod_Vend1", de(g, "Cod_Vend1"));
    p("Cod_Vend2", de(g, "Cod_Vend2"));
    p("SERIE", QStringLiteral(" "));
    p("Vlr_MP135", d(e.mp135));
    // The goods share comes from the caller when it supplies one, even a zero; otherwise the value
    // stored in the goods header is used. The labour share is added in both cases.
    p("VLR_IRRF", d(e.irrfMercadorias.value_or(Moeda::deDouble(de(g, "VLR_IRRF").toDouble())) + e.irrfMaoDeObra));
    p("Vlr_INSS", d(e.inss));
    p("ESTADO", r.estadoCliente.isEmpty() ? QVariant() : QVariant(r.estadoCliente));
    if (e.historicoEditor > 0)
        estHist = e.historicoEditor;
    // An editor nature that is not blank replaces number and complement together, so an empty
    // editor complement also clears the computed one. `nat` is left alone because the summary line
    // of installation 21 still needs it.
    gravada = nat;
    if (!e.naturezaEditor.trimmed().isEmpty())
        gravada = {e.naturezaEditor.trimmed().toInt(), e.complementoEditor};
    p("Est_Hist", estHist);
    p("Nat_Oper", gravada.natureza);
    p("COMPLNATOP", gravada.complemento.isEmpty() ? QVariant() : QVariant(gravada.complemento));
    atualiza(b, formato, QStringLiteral("Notas"), v, OndeDocumentoNota, valoresChaveNota(b, c));
    formato.Close();

    Table formato3(QStringLiteral("NOTAS3"), &b);
    formato3.SetRange(valoresChaveNota(b, c), valoresChaveNota(b, c));
    formato3.Open();
    // The extension row is created with its key alone; the UPDATE below fills it, as it does for a
    // row that already existed.
    if (formato3.Eof()) {
        formato3.Append();
        poeChave(formato3, c);
        formato3.Post();
    }
    const QVariantMap& g3 = r.mercadoria3;
    const QVariantMap v3{{QStringLiteral("VlrBaseISSQNRetido"), d(e.baseIssqnRetido)},
                         {QStringLiteral("VlrIssqnRetido"), d(e.issqnRetido)},
                         {QStringLiteral("PercIRRF"), de(g3, "PercIRRF")},
                         {QStringLiteral("PercMP135"), de(g3, "PercMP135")},
                         {QStringLiteral("DataSaida"), de(g3, "DataSaida")},
                         {QStringLiteral("HoraSaida"), de(g3, "HoraSaida")},
                         {QStringLiteral("VlrBasePis"), d(e.basePis)},
                         {QStringLiteral("VlrBaseCofins"), d(e.baseCofins)}};
    atualiza(b, formato3, QStringLiteral("NOTAS3"), v3, OndeDocumentoNota, valoresChaveNota(b, c));
}

/// The labour items of the goods document become the companion's items.
void moveItens(Banco& b, const EntradaNotaMaoDeObra& e, const ChaveDocumento& c, const Leitura& r, const NaturezaMaoDeObra& nat,
               const QVariant& parametro, bool tributada, std::vector<ChaveSaldo>& saldos)
{
    const ChaveDocumento& k = e.origem;
    // The companion's items are replaced, not merged: clearing them first keeps the renumbered
    // rows from colliding with those of an earlier save. For that reason this must not run with an
    // empty `itensOrigem`, which would leave the companion without items; the caller tests for it.
    for (const char* t : {"NOTAI3", "Notai"})
        b.executaPreparada(QStringLiteral("DELETE FROM ") + QLatin1String(t) + OndeDocumentoNota, valoresChaveNota(b, c));
    const QString ipi =
        b.escalar(QStringLiteral("SELECT IPI FROM Natuoper WHERE Cod_NatOpe = ? AND COALESCE(COMPLNATOP, '') = ?"),
                  {nat.natureza, nat.complemento.trimmed()})
            .toString();
    // Taxed labour comes first, so the Simples regime matters only when `tributada` is false.
    const QString sitTribut = tributada ? QStringLiteral("000") : r.simples ? QStringLiteral("041") : QStringLiteral("050");
    const QString anoMes = c.dtEntrada.toString(QStringLiteral("yyyyMM"));

    Table origem(QStringLiteral("Notai"), &b), destino(QStringLiteral("Notai"), &b);
    Table origem3(QStringLiteral("NOTAI3"), &b), destino3(QStringLiteral("NOTAI3"), &b);
    destino.SetRange(valoresChaveNota(b, c), valoresChaveNota(b, c));
    destino.Open();
    destino3.SetRange(valoresChaveNota(b, c), valoresChaveNota(b, c));
    destino3.Open();
    for (int n : r.itensOrigem) {
        origem.SetRange(comItem(b, k, n), comItem(b, k, n));
        origem.Open();
        // The numbers were read before the locks were taken, so a row may be gone by now; it is
        // skipped along with its extension row.
        if (origem.Eof()) {
            origem.Close();
            continue;
        }
        const int produto = int(origem[QStringLiteral("Cod_Reduz")].AsInteger());
        const auto prod = leLinhasPedido(
            b, {QStringLiteral("SELECT CONVERSAO, SIT_TRIBUT FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"), {contexto().FilialAtual, produto}});
        // A product without a conversion factor holds its quantity as is.
        double conversao = prod.empty() ? 0 : de(prod.front(), "CONVERSAO").toDouble();
        if (conversao == 0)
            conversao = 1;
        const QString origemProduto = prod.empty() ? QString() : de(prod.front(), "SIT_TRIBUT").toString();
        int deposito = int(origem[QStringLiteral("Cod_Deposi")].AsInteger());
        if (deposito == 0)
            deposito = 1;
        // Two stock keys are kept per item. This one is where the quantity was, with the source's
        // month, size and warehouse exactly as stored, even warehouse 0. The one pushed after the
        // post is where it goes: the companion's month, no size, and warehouse 1 in place of 0.
        // Both balances change, so both have to be recalculated.
        saldos.push_back({origem[QStringLiteral("ANO_MES")].AsString(), produto, origem[QStringLiteral("Tamanho")].AsString(),
                       int(origem[QStringLiteral("Cod_Deposi")].AsInteger())});

        destino.Append();
        // The full copy comes first and the lines below overwrite what differs in the companion.
        // Setting the key or any of those fields earlier would let the copy put the source's
        // values back.
        copiaPorNome(origem, destino);
        poeChave(destino, c);
        // Labour numbering drops its offset here: item 1003 of the goods document becomes item 3
        // of the companion.
        poe(destino, "Num_Item", n - 1000);
        poe(destino, "ANO_MES", anoMes);
        poe(destino, "Parametro", parametro);
        poe(destino, "Cod_Deposi", deposito);
        poe(destino, "Tamanho", QString());
        // The quantity changes unit on the way: 3 with a conversion factor of 12 is stored as 36.
        // The unit price is copied without that factor.
        poe(destino, "QUANTIDADE", origem[QStringLiteral("QUANTIDADE")].AsFloat() * conversao);
        poe(destino, "COD_CCUSTO", QStringLiteral("0100000000"));
        poe(destino, "VLR_CREIPI", 0.0);
        poe(destino, "CalcIcmIpi", QStringLiteral("N"));
        poe(destino, "Nat_Oper", nat.natureza);
        poe(destino, "ComplNatOp", nat.complemento.isEmpty() ? QVariant() : QVariant(nat.complemento));
        poe(destino, "SIT_TRIBUT", sitTribut);
        destino.Post();
        saldos.push_back({anoMes, produto, QString(), deposito});
        origem.Close();

        origem3.SetRange(comItem(b, k, n), comItem(b, k, n));
        origem3.Open();
        if (!origem3.Eof()) {
            destino3.Append();
            copiaPorNome(origem3, destino3);
            poeChave(destino3, c);
            poe(destino3, "Num_Item", n - 1000);
            // Depends on the nature actually stored in the header, on that nature's IPI letter and
            // on the product's own `SIT_TRIBUT`; the last is empty when the product is not found.
            poe(destino3, "SitTribut_Ipi", cstIpi(nat.natureza, ipi, origemProduto));
            destino3.Post();
        }
        origem3.Close();
    }
    // Has to stay after the loop, which reads these rows one at a time. Goods items, numbered up
    // to 1000, remain in the document.
    for (const char* t : {"NOTAI3", "Notai"})
        b.executaPreparada(QStringLiteral("DELETE FROM ") + QLatin1String(t) + OndeDocumentoNota + QStringLiteral(" AND Num_Item > 1000"),
                           valoresChaveNota(b, k));
}

/// The one labour line of the companion.
void gravaLinha(Banco& b, const EntradaNotaMaoDeObra& e, const ChaveDocumento& c, const Leitura& r, const NaturezaMaoDeObra& natPasso8,
                const QVariant& parametro)
{
    // Item 1 is created with its key alone when the companion lacks it, and the UPDATE at the end
    // gives it its values. Saving again thus rewrites the same line instead of adding a second
    // one.
    if (!r.itensCompanheira.contains(1)) {
        Table t(QStringLiteral("Notai"), &b);
        t.SetRange(comItem(b, c, 1), comItem(b, c, 1));
        t.Open();
        t.Append();
        poeChave(t, c);
        poe(t, "Num_Item", 1);
        t.Post();
    }
    // The whole total goes to one side: to `BT_ICMS` when there is labour ICMS, to `BO_ICMS` when
    // there is none. The expense shares enter the header's bases but not this line.
    const bool comIcms = e.icms != Moeda();
    QVariantMap v;
    auto p = [&](const char* campo, const QVariant& valor) { v.insert(QString::fromLatin1(campo), valor); };
    p("ANO_MES", c.dtEntrada.toString(QStringLiteral("yyyyMM")));
    p("Parametro", parametro);
    p("Cod_Reduz", e.codProduto);
    p("DESCR_PROD", e.descricao);
    p("Cod_Deposi", r.depositoFilial != 0 ? r.depositoFilial : 1);
    p("Tamanho", QString());
    p("QUANTIDADE", 1.0);
    p("PRECO_UNIT", d(e.total));
    p("Unid_Pad", e.unidade);
    p("BT_ICMS", d(comIcms ? e.total : Moeda()));
    p("BI_ICMS", 0.0);
    p("BO_ICMS", d(comIcms ? Moeda() : e.total));
    p("VLR_ICMS", d(comIcms ? e.icms : Moeda()));
    for (const char* z : {"BT_IPI", "BI_IPI", "VLR_IPI", "VLR_CREIPI", "VLR_DESCIT"})
        p(z, 0.0);
    p("BO_IPI", d(e.total));
    p("Ord_Compra", QString());
    p("It_OrdComp", QString());
    p("COD_CCUSTO", QStringLiteral("0100000000"));
    p("CalcIcmIpi", QStringLiteral("N"));
    p("SIT_TRIBUT", QStringLiteral("   "));
    // Installation 21 stores the computed nature, not the editor's, with the goods header's
    // complement. Inserting `SIT_TRIBUT` again replaces the blank value set just above, so this
    // block must come after it.
    if (e.fatModNf == 21) {
        p("Nat_Oper", natPasso8.natureza);
        p("ComplNatOp", de(r.mercadoria, "COMPLNATOP"));
        p("Aliq_Icms", 0.0);
        p("SIT_TRIBUT", QStringLiteral("000"));
    }
    Table formato(QStringLiteral("Notai"), &b);
    formato.SetRange(comItem(b, c, 1), comItem(b, c, 1));
    formato.Open();
    atualiza(b, formato, QStringLiteral("Notai"), v, OndeDocumentoNota + QStringLiteral(" AND Num_Item = ?"), comItem(b, c, 1));
}

} // namespace

bool GravaNotaMaoDeObra(Banco& b, const EntradaNotaMaoDeObra& e)
{
    // The tables are registered and ensured before the first read, and outside the transaction
    // opened further down.
    registraTabelasFilial();
    registraTabelasFatura();
    registraTabelasMovPed();
    for (const char* t : {"Filial", "FATURCFG", "Notas", "NOTAS3", "Notai", "NOTAI3", "HISTEST", "Estproma", "Natuoper", "Estado", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));

    const ChaveDocumento& k = e.origem;
    // Differs from the goods document's key in the note type alone, which is how the two documents
    // are found from each other.
    const ChaveDocumento c{k.filial, k.numNota, tipoNotaMaoDeObra(k.tipoNota), k.codClifor, k.dtEntrada};
    const Leitura r = le(b, e, c);
    const Moeda basesIcms = Moeda::deDouble(de(r.mercadoria, "BT_ICMS").toDouble()) + Moeda::deDouble(de(r.mercadoria, "BI_ICMS").toDouble()) +
                            Moeda::deDouble(de(r.mercadoria, "BO_ICMS").toDouble());
    // Moving the labour items off may leave the goods header without any;
    // it is only dropped when no goods item hangs on it either.
    const int itensMercadoriaRestantes = e.itens ? r.itensMercadoria : r.itensMercadoria + int(r.itensOrigem.size());
    // When the items move, only goods items count as remaining; otherwise the labour items stay in
    // the document and count too. With no goods items and three labour items that makes 0 in the
    // first case and 3 in the second. A goods header that was not found is never marked for
    // deletion.
    const bool apaga = !r.mercadoria.isEmpty() && apagaCabecalhoMercadoria(basesIcms, itensMercadoriaRestantes);

    RegistrosTravados registros{{QStringLiteral("Notas"), textoCabecalhoNota(c)}};
    if (apaga)
        registros.append({QStringLiteral("Notas"), textoCabecalhoNota(k)});
    // Collects the companion numbers to lock: those that exist, which may be rewritten or deleted,
    // and those about to be created. With items 1 and 2 there and 1001 and 1003 coming over, the
    // list is 1, 2 and 3, without repeating 1.
    QList<int> novos = r.itensCompanheira;
    if (e.itens)
        for (int n : r.itensOrigem) {
            registros.append({QStringLiteral("Notai"), k.textoItem(n)});
            if (!novos.contains(n - 1000))
                novos << n - 1000;
        }
    else if (!novos.contains(1))
        novos << 1;
    for (int n : novos)
        registros.append({QStringLiteral("Notai"), c.textoItem(n)});

    const quint64 dono = novoDonoNotaSimples();
    // The records are locked before any write, so a refusal here leaves both documents as they
    // were.
    if (!travaRegistros(b, registros, dono)) {
        dialogos().avisa(QString::fromUtf16(CompanheiraNaoGravada));
        return false;
    }

    // The balances are recalculated only if the caller asks for it and they are not being deferred
    // during the movement.
    const bool atualizaSaldo = e.atualizaSaldo && !SaldoAdiadoDuranteMovimento();
    bool semHistorico = false;
    try {
        Transacao tr(b);
        if (apaga)
            b.executaPreparada(QStringLiteral("DELETE FROM Notas") + OndeDocumentoNota, valoresChaveNota(b, k));
        NaturezaMaoDeObra natPasso8, nat;
        int estHist = 0;
        gravaCabecalho(b, e, c, r, natPasso8, nat, estHist);
        marco("mao-de-obra:cabecalho");
        // Looked up with the history that `gravaCabecalho` settled on, the editor's or else the
        // branch's, so it cannot be read any earlier. A missing parameter does not stop the save;
        // the user is told once it has been committed.
        const QVariant parametro = b.escalar(QStringLiteral("SELECT Param_Hist FROM HISTEST WHERE Est_Hist = ?"), {estHist});
        semHistorico = !parametro.isValid();

        if (e.itens && r.itensOrigem.isEmpty()) {
            // The labour items went over on an earlier save and were not
            // brought back: the companion keeps them.
        } else if (e.itens) {
            // Needs labour ICMS as well as a positive base; ICMS over a zero total still counts as
            // untaxed.
            const bool tributada = e.icms != Moeda() && e.total + e.baseDespesasTributada > Moeda();
            std::vector<ChaveSaldo> saldos;
            moveItens(b, e, c, r, nat, parametro, tributada, saldos);
            marco("mao-de-obra:itens");
            // Opened after the move, so that the range covers the items just written to the
            // companion.
            Table itens(QStringLiteral("Notai"), &b);
            itens.SetRange(valoresChaveNota(b, c), valoresChaveNota(b, c));
            itens.Open();
            if (nat.complemento.trimmed() == QLatin1String("O")) {
                Table benef(QStringLiteral("BENEF"), &b);
                benef.Open();
                RegistraOrigemBeneficiamento(tr, benef, itens);
            }
            // Runs on the same transaction as the move, so items and balances are confirmed
            // together. Keys with product code 0 are left out, as they name no product.
            if (atualizaSaldo) {
                std::vector<ChaveSaldo> chaves;
                for (const ChaveSaldo& s : saldos)
                    if (s.codReduz != 0)
                        chaves.push_back(s);
                for (const SaldoMes& s : AtualizaSaldosEstoque(tr, chaves))
                    avisaSaldoNegativo(s);
            }
            marco("mao-de-obra:saldos");
        } else {
            gravaLinha(b, e, c, r, natPasso8, parametro);
        }
        // Has to come before the confirmation, while the transaction is still open. The
        // `liberaTudo` calls below then run for the same owner on both the success and the failure
        // path.
        dialeto::liberaComACadeia(b, dono);
        tr.confirma();
    } catch (const std::exception& x) {
        // Unwinding has already destroyed `tr` when this point is reached, so the locks are let go
        // after the transaction object has ended, not while it is still open.
        b.liberaTudo(dono);
        dialogos().erro(QString::fromUtf8(x.what()));
        dialogos().avisa(QString::fromUtf16(CompanheiraNaoGravada));
        return false;
    }
    b.liberaTudo(dono);
    if (semHistorico)
        dialogos().avisa(QString::fromUtf16(HistoricoMaoDeObraAusente));
    return true;
}

void notaMaoDeObraDepoisDaGravacao(MovFaturaLogica& l)
{
    // Expects `TNotas` to be on the goods document just saved, since the key, history and note
    // type are read from its current row. Nothing is written when `fazNotaMaoDeObra` says the
    // document gets no companion.
    const Contexto& ctx = contexto();
    Table& notas = l.moduloMovimento().TNotas;
    instalacoes::SituacaoCompanheira s;
    s.filialMaoObra = DMFilial().TFilial[QStringLiteral("MAOOBRA")].AsString() == QLatin1String("S");
    s.fatModNf = ctx.FatModNf;
    s.estHist = int(notas[QStringLiteral("Est_Hist")].AsInteger());
    s.tipoOrigem = int(notas[QStringLiteral("Tipo_Nota")].AsInteger());
    s.totalMaoDeObra = l.TotalMaoDeObra;
    if (!instalacoes::fazNotaMaoDeObra(s))
        return;
    EntradaNotaMaoDeObra e;
    e.origem = {int(notas[QStringLiteral("Filial")].AsInteger()), int(notas[QStringLiteral("Num_Nota")].AsInteger()), s.tipoOrigem,
                int(notas[QStringLiteral("Cod_Clifor")].AsInteger()), notas[QStringLiteral("DT_ENTRADA")].AsDate()};
    e.fatModNf = ctx.FatModNf;
    // Chooses between the two forms of the companion: item by item when the parameter or the
    // installation asks for it, otherwise one line holding the total.
    e.itens = LeParametroBooleano(notas.banco(), QString::number(ctx.FilialAtual), QStringLiteral("MostrarTelaMaoObraServicos")) ||
              instalacoes::itensMaoDeObraNaCompanheira(ctx.FatModNf);
    e.total = l.TotalMaoDeObra;
    e.icms = l.IcmsMaoDeObra;
    e.mp135 = l.ValorRetencaoMP135;
    DadosMaoDeObra& dados = dadosMaoDeObra(l);
    const TotaisMaoDeObra& t = dados.totais;
    e.baseDespesasTributada = t.btDespesas;
    e.baseDespesasIsenta = t.biDespesas;
    e.frete = dados.frete;
    e.seguro = dados.seguro;
    e.outras = dados.outras;
    e.pis = t.pis;
    e.cofins = t.cofins;
    e.icmsSimples = t.icmsSimples;
    e.baseIssqn = t.baseIssqn;
    e.issqn = t.issqn;
    e.baseIssqnRetido = t.baseIssqnRetido;
    e.issqnRetido = t.issqnRetido;
    e.basePis = t.basePis;
    e.baseCofins = t.baseCofins;
    e.irrfMaoDeObra = t.irrf;
    // May be empty; `gravaCabecalho` then uses the IRRF stored in the goods header.
    e.irrfMercadorias = dados.irrfMercadorias;
    e.inss = dados.retencaoInss;
    // The carrier the transport dialog left the module's carrier cursor on.
    Table& transportadoras = l.moduloMovimento().TTranspor;
    if (transportadoras.Active() && !transportadoras.Eof())
        e.transportadoraAtual = int(transportadoras[QStringLiteral("Tr_Codigo")].AsInteger());
    e.descricao = dados.descricao;
    e.unidade = dados.unidade;
    e.codProduto = dados.codigoProduto;
    // Without an editor these fields keep their defaults, and `gravaCabecalho` falls back on the
    // branch's history and the computed nature.
    if (dados.editor) {
        e.historicoEditor = dados.editor->Historico;
        e.naturezaEditor = dados.editor->Cfop;
        e.complementoEditor = dados.editor->ComplementoCfop;
        e.desconto = dados.editor->DescontoMaoDeObra;
    }
    // The result is not passed on: the call shows its own messages, and the goods invoice has
    // already been saved by this point.
    GravaNotaMaoDeObra(notas.banco(), e);
}

} // namespace krav
