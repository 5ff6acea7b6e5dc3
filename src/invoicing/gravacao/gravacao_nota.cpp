/*
 * Recalculates a document's items in memory for the save and moves them between the database and
 * `ItemNotaGravacao`. `leItensNota` loads each item with its related rows, `rateiaDescontoNota`
 * scales the bases, `percorreItensMercadoria` adds the goods items up into `TotaisNota`, and
 * `gravaItensNota` stores what changed. The discount has to be spread before the walk, because the
 * walk sums the bases the spread rewrites. The flags `basesMudaram` and `comissaoMudou` link the
 * calculation to the write: a changed value without its flag is not stored. The shared tables of
 * save steps and services are also built here.
 */
#include "invoicing/gravacao/gravacao_nota.h"

#include "data/consulta_linhas.h"
#include "invoicing/gravacao/endereco_entrega.h"

#include "core/arredondamento.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/instalacoes_gravacao.h"
#include "invoicing/itens/preco_comissao.h"
#include "invoicing/gravacao/despesas_gravacao.h"
#include "invoicing/gravacao/duplicatas_nota.h"
#include "invoicing/gravacao/verificacoes_nota.h"
#include "invoicing/alteracao/situacao_pedido.h"
#include "invoicing/alteracao/exclusao_nota.h"
#include "products/tabelas_produtos.h"

#include <cmath>

#include <cstdio>

namespace krav {

// ---- discount spread -------------------------------------------------------------

bool rateiaDescontoNota(std::vector<ItemNotaGravacao>& itens, Moeda desconto)
{
    // The item with the largest positive base is chosen before scaling; on a tie the strict
    // comparison keeps the first. The pointer stays valid because the vector is not resized in
    // this function.
    Moeda soma;
    ItemNotaGravacao* maior = nullptr;
    for (ItemNotaGravacao& i : itens) {
        soma += i.baseIcms();
        if (i.baseIcms() > Moeda() && (!maior || i.baseIcms() > maior->baseIcms()))
            maior = &i;
    }
    // Nothing to take the discount: the original divided by zero here.
    if (!maior || soma == Moeda())
        return false;
    // One factor serves every item. Bases 3.33, 3.33 and 3.34 with a discount of 1.00 give a
    // target of 9.00 and a factor of 0.9; they round to 3.00, 3.00 and 3.01, which is 0.01 too
    // much, so the third item goes back to 3.00.
    const Moeda alvo = soma - desconto;
    const Moeda fator = alvo / soma;
    Moeda novas;
    for (ItemNotaGravacao& i : itens) {
        for (Moeda* v : {&i.btIcms, &i.biIcms, &i.boIcms, &i.vlrIcms})
            *v = ArredondaAbnt(2, *v * fator);
        novas += i.baseIcms();
        i.basesMudaram = true;
    }
    const Moeda diferenca = alvo - novas;
    if (diferenca == Moeda())
        return true;
    // The base compared here is the one already scaled. On this refusal the items hold the scaled
    // values and their flags, so the caller must not go on with them.
    if (diferenca > maior->baseIcms())
        return false;
    // The whole difference goes into one base, so the bases sum exactly to the target; the ICMS
    // value keeps its own rounding.
    for (Moeda* v : {&maior->btIcms, &maior->biIcms, &maior->boIcms}) {
        if (*v != Moeda()) {
            *v += diferenca;
            break;
        }
    }
    return true;
}

// ---- goods walk ------------------------------------------------------------------

namespace {

qint64 arredondaParaCima(Moeda quantidade, Moeda conteudo)
{
    if (conteudo <= Moeda())
        return 0; // a package without content gives no volumes
    // Both amounts are on the same scale, so their raw units divide directly. A started package
    // counts as a whole one: 10 in packages of 4 gives 3.
    return qint64(std::ceil(static_cast<long double>(quantidade.unidades()) / conteudo.unidades()));
}

void pesosEVolumes(const ItemNotaGravacao& i, int fat, TotaisNota& t)
{
    using namespace instalacoes;
    // A product without a conversion counts its stored quantity as is.
    const Moeda conversao = i.conversao == Moeda() ? Moeda::deInteiro(1) : i.conversao;
    // Stored quantity turned into selling units: 24 with a conversion of 12 is 2. The weights per
    // product below apply to this figure, while the first two branches weigh the stored quantity
    // itself.
    const Moeda emVenda = i.quantidade / conversao;
    if (contem(VolumesPorEmbalagem, fat)) {
        if (i.temEmbalagem) {
            // The packaging's `pesoLiq` is the content of one package. A quantity of 100 with 30
            // per package makes 4 volumes, and packages of 0.5 each bring the gross weight to 102.
            // An item without packaging adds neither weight nor volume in this branch.
            const qint64 n = arredondaParaCima(i.quantidade, i.pesoLiq);
            t.Volumes += Moeda::deInteiro(n);
            t.PesoLiquido += i.quantidade;
            t.PesoBruto += i.quantidade + i.pesoEmbal * n;
        }
    } else if (fat == VolumesDoItem) {
        t.Volumes += i.qtVolumes;
        t.PesoLiquido += i.quantidade;
        t.PesoBruto += i.quantidade2;
    } else if (contem(VolumesPorEmbalagemConvertida, fat)) {
        // The item's own packaging (the original read whichever row the
        // packaging table stood on).
        const qint64 n = i.temEmbalagem ? arredondaParaCima(emVenda, i.pesoLiq) : 0;
        t.Volumes += Moeda::deInteiro(n);
        t.PesoLiquido += emVenda * i.peso;
        t.PesoBruto += emVenda * i.peso + i.pesoEmbal * n;
    } else {
        t.PesoLiquido += emVenda * i.peso;
        t.PesoBruto += emVenda * i.pesoBruto;
    }
    // Tested apart from the branches above, so for these installations the cubic metres add to
    // whatever volumes the item already gave.
    if (contem(VolumesEmMetroCubico, fat) && i.unidPad.trimmed().toUpper() == QLatin1String("M3"))
        t.Volumes += i.quantidade;
}

} // namespace

bool percorreItensMercadoria(std::vector<ItemNotaGravacao>& itens, const ParametrosCaminhada& p, TotaisNota& t,
                             Moeda& totalControle)
{
    // The control total starts afresh here, whereas `t` is added to as it stands; walking twice
    // over the same `t` would double its sums.
    totalControle = p.frete + p.seguro;
    for (ItemNotaGravacao& i : itens) {
        if (i.maoDeObra())
            continue;
        const Moeda bases = i.baseIcms();
        // With "S" the ICMS bases already contain the IPI. Bases of 110 including IPI of 10, or
        // bases of 100 with IPI of 10 outside, both give 110 to the control total and 100 to the
        // product value.
        const bool ipiNaBase = i.calcIcmIpi == QLatin1String("S");
        totalControle += bases;
        if (!ipiNaBase)
            totalControle += i.vlrIpi;
        // Overwritten on each pass, so the last goods item in the list decides it.
        t.ParametroEstoqueUltimoItem = i.parametro;

        t.BaseIcmsTributada += i.btIcms;
        t.BaseIcmsIsenta += i.biIcms;
        t.BaseIcmsOutras += i.boIcms;
        t.BaseIpiTributada += i.btIpi;
        t.BaseIpiIsenta += i.biIpi;
        t.BaseIpiOutras += i.boIpi;
        t.ValorIpi += i.vlrIpi;
        t.ValorCreditoIpiNota += i.vlrCreIpi;
        t.ValorIcms += i.vlrIcms;
        t.BaseSubstRetencaoNota += i.baseStRetida;
        t.ValorSubstRetencaoNota += i.valorStRetido;
        t.BaseSubstituicao += i.btSubstit;
        t.ValorSubstituicao += i.vlrIcmSub;
        t.BaseReducaoGaucha += i.biSGaucho;
        t.ValorImpImportacaoNota += i.vlrImpImport;
        t.ValorPisNota += i.vlrPis;
        t.ValorCofinsNota += i.vlrCofins;
        t.BasePisNota += i.basePis;
        t.BaseCofinsNota += i.baseCofins;
        // An item's ISSQN goes to one pair of totals or the other, so withheld and ordinary
        // amounts are not mixed.
        if (i.issqnRetido) {
            t.ValorIssqnRetidoNota += i.vlrIssqnRetido;
            t.BaseIssqnRetidoNota += i.baseIssqnRetido;
        } else {
            t.ValorIssqnNota += i.vlrIssqn;
            t.BaseIssqnNota += i.baseIssqn;
        }
        // An item marked as outside the total is left out of the product value alone; its bases,
        // taxes and weights still count, as does its share of the control total.
        if (!i.foraDoTotal)
            t.ValorProdutosNota += ipiNaBase ? bases - i.vlrIpi : bases;

        pesosEVolumes(i, p.fatModNf, t);

        // `transfIcm` is a percentage of the item's bases: 5 on 200 adds 10.
        t.TransferenciaIcms += i.transfIcm * bases / 100;
        if (instalacoes::contem(instalacoes::TransferenciaComIpi, p.fatModNf))
            t.TransferenciaIcms += i.vlrIpi;
        if (ipiNaBase && i.btIpi > Moeda())
            t.CorrecaoIpiNaBase += bases - i.btIpi;
        if (p.bonificacao) {
            // The price is per selling unit: the stored quantity is in
            // stock units (the original multiplied by it).
            const Moeda conversao = i.conversao == Moeda() ? Moeda::deInteiro(1) : i.conversao;
            // The bonus is the full price less what the bases hold: a quantity of 24 with
            // conversion 12 at 50 is 100, and bases of 90 leave 10.
            t.ValorBonificacaoNota += ((i.quantidade / conversao) * i.precoUnit - bases).paraDouble();
        }

        if (p.icmsNaturezaTributa)
            t.adicionaCarimbo(i.carimboAliqBase);
        t.adicionaCarimbo(i.carCodigo);

        if (p.comissoes) {
            const ComissaoItem c = calculaComissaoItem(p.fatModNf, p.fatModNf,
                                                       {bases, i.perComis1, i.perComis2, i.perComis1Produto, i.lista1,
                                                        i.precoUnit});
            if (c.abaixoDoMinimo) {
                dialogos().informa(QStringLiteral("Comissao abaixo de 1,5%"));
                // Asked once: a refusal stops the save (it used to be asked
                // again until granted).
                if (!p.senhaComissao || !p.senhaComissao())
                    return false;
            }
            if (c.duasComissoes) {
                i.vlrComiss = c.vlrComiss;
                i.vlrComis2 = c.vlrComis2;
                t.ComissaoVendedor1 += c.vlrComiss;
                t.ComissaoVendedor2 += c.vlrComis2;
                // The flag makes `gravaItensNota` store both commission values. When neither
                // branch applies, the item keeps the commission it was read with and no update is
                // written for it.
                i.comissaoMudou = true;
            } else if (c.valor != Moeda()) {
                t.ComissaoVendedor1 += c.valor;
                i.vlrComiss = c.valor;
                i.comissaoMudou = true;
            }
        }
    }
    return true;
}

void percentuaisComissao(TotaisNota& t)
{
    const Moeda base = t.baseIcmsTotal();
    // Cleared before the base is tested, so a zero base leaves 0 and not an earlier percentage. A
    // commission of 30 on a base of 1000 gives 3.00.
    t.PercComissaoVendedor1 = t.PercComissaoVendedor2 = Moeda();
    if (base == Moeda())
        return;
    t.PercComissaoVendedor1 = ArredondaAbnt(2, t.ComissaoVendedor1 / base * 100);
    t.PercComissaoVendedor2 = ArredondaAbnt(2, t.ComissaoVendedor2 / base * 100);
}

EtapasGravacaoNota& etapasGravacaoNota()
{
    // Built on the first call and then shared by reference, so a step filled in later is seen by
    // every caller. Steps not assigned here start with empty phases. Both receivable steps share
    // one write function and differ in how they prepare.
    static EtapasGravacaoNota e = [] {
        EtapasGravacaoNota p;
        p.Verificacoes = {preparaVerificacoes, gravaVerificacoes, {}};
        p.Duplicatas = {preparaDuplicatas, gravaExclusaoDuplicatas, {}};
        p.ExclusaoDuplicatas = {preparaExclusaoDuplicatas, gravaExclusaoDuplicatas, {}};
        p.DespesasEImpostos = {preparaDespesasEImpostos, gravaDespesasEImpostos, depoisDespesasEImpostos};
        // Orders brought in and labour items (endereco_entrega.h).
        p.EnderecoEntrega = etapaEnderecoEntrega();
        p.SituacaoPedidos = etapaSituacaoPedidos();
        p.ExclusaoOrigemClonada = etapaExclusaoOrigemClonada();
        return p;
    }();
    return e;
}

ServicosGravacaoNota& servicosGravacaoNota()
{
    // The callbacks start empty, and calling an empty `std::function` throws, so each must be
    // tested or filled before use.
    static ServicosGravacaoNota s;
    return s;
}

// ---- tables, reads and writes --------------------------------------------------------

void registraTabelasGravacaoNota()
{
    registraTabelasFilial();
    registraTabelasMovPed();
    registraTabelasProdutos();
    defineSeAusente(tabelaCompacta(QStringLiteral("Embalage"),
                                   QStringLiteral("Codigo:SI;Descricao:S30;Peso_Liq:F;Peso_Embal:F"), QStringLiteral("Codigo")));
    defineSeAusente(tabelaCompacta(QStringLiteral("Valores"), QStringLiteral("Cod_Moeda:S2;Data:D;Valor:F"),
                                   QStringLiteral("Cod_Moeda;Data")));
}

namespace {

/// `v` in decimal at `p` (a '-' first when negative); the end written.
char* escreveInteiro(char* p, int v)
{
    // Through unsigned so the smallest int has its digits too.
    unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
    if (v < 0)
        *p++ = '-';
    // Ten digits hold the largest 32-bit unsigned value. They come out lowest first and are copied
    // back in reverse.
    char d[10];
    int n = 0;
    do {
        d[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    while (n)
        *p++ = d[--n];
    return p;
}

/// `v` (0 to 9999) in `largura` digits with leading zeros.
char* escreveFixo(char* p, int v, int largura)
{
    // Filled from the right, which produces the zeros on the left: 7 in two digits is "07".
    for (int k = largura - 1; k >= 0; --k, v /= 10)
        p[k] = char('0' + v % 10);
    return p + largura;
}

} // namespace

QString ChaveDocumento::textoItem(int numItem) const
{
    // One per item of a save, a deletion and a re-valuation, each a record
    // lock: written in one buffer without a formatter (the same text as
    // "%d|%d|%d|%d|" and the ISO day, empty outside years 0 to 9999).
    char texto[96];
    // Five integers of at most 11 characters, five bars and a day of 10 need 70 characters, within
    // the 96 reserved. No terminator is written, so the length passed at the end matters.
    char* p = texto;
    for (int v : {filial, numNota, tipoNota, codClifor}) {
        p = escreveInteiro(p, v);
        *p++ = '|';
    }
    int ano = 0, mes = 0, dia = 0;
    if (dtEntrada.isValid())
        dtEntrada.getDate(&ano, &mes, &dia);
    // Without a usable day its place stays empty but the bar remains, as in "1|1234|0|56||2" for
    // item 2, so the item number keeps its position.
    if (dtEntrada.isValid() && ano >= 0 && ano <= 9999) {
        p = escreveFixo(p, ano, 4);
        *p++ = '-';
        p = escreveFixo(p, mes, 2);
        *p++ = '-';
        p = escreveFixo(p, dia, 2);
    }
    *p++ = '|';
    p = escreveInteiro(p, numItem);
    return QString::fromLatin1(texto, p - texto);
}

namespace {

// The order must follow the placeholders of `kOndeItem` and of the WHERE in `leItensNota`, since
// values are bound by position.
QVariantList valoresChave(Banco& b, const ChaveDocumento& k)
{
    return {k.filial, k.numNota, k.tipoNota, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date)};
}

const QString kOndeItem = QStringLiteral(
    "Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item = ?");

} // namespace

std::vector<ItemNotaGravacao> leItensNota(Banco& b, const ChaveDocumento& k, const QString& regiao)
{
    registraTabelasGravacaoNota();
    for (const char* t : {"Notai", "NOTAI3", "Estproma", "Embalage", "Aliqbase", "Carimbo"})
        b.garanteTabela(QString::fromLatin1(t));
    // The left joins keep an item that has no extension row, product, packaging or stamp. Columns
    // are read back by position, so any change to this list needs the same change in the reading
    // sequence below.
    static const QString sql = QStringLiteral(
        "SELECT i.Num_Item, i.Cod_Reduz, i.Cod_Deposi, i.Parametro, i.Car_Codigo, i.Cod_Embal, i.Nat_Oper, i.ANO_MES, "
        "i.TAMANHO, i.CalcIcmIpi, i.Formula, i.QUANTIDADE, i.Quantidade2, i.Qt_Volumes, i.PRECO_UNIT, i.VLR_DESCIT, "
        "i.BT_ICMS, i.BI_ICMS, i.BO_ICMS, i.VLR_ICMS, i.BT_IPI, i.BI_IPI, i.BO_IPI, i.VLR_IPI, i.VLR_CREIPI, "
        "i.Bt_Substit, i.Vlr_IcmSub, i.Bi_SGaucho, i.Vlr_ImpImport, i.Vlr_Pis, i.Vlr_Cofins, i.Per_Comis1, "
        "i.Per_Comis2, i.VLR_COMISS, i.VlrComis2, "
        "e.VlrBaseIcmsST_RetAnt, e.VlrIcmsST_RetAnt, e.VlrBasePis, e.VlrBaseCofins, e.VlrIssqnRetido, "
        "e.VlrBaseISSQNRetido, e.VlrIssqn, e.BaseIssqn, e.IssqnRetido, e.IndTotal, "
        "p.Cod_Reduz, p.CONVERSAO, p.PESO, p.PESOBRUTO, p.TRANSF_ICM, p.LISTA1, p.PER_COMIS1, p.UNID_PAD, p.Cod_Onu, "
        "m.Codigo, m.Peso_Liq, m.Peso_Embal, c.Car_Codigo, i.DT_ENTRADA "
        "FROM Notai i "
        "LEFT JOIN NOTAI3 e ON e.Filial = i.Filial AND e.Num_Nota = i.Num_Nota AND e.Tipo_Nota = i.Tipo_Nota "
        "AND e.Cod_Clifor = i.Cod_Clifor AND e.DT_ENTRADA = i.DT_ENTRADA AND e.Num_Item = i.Num_Item "
        "LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
        "LEFT JOIN Embalage m ON m.Codigo = i.Cod_Embal "
        "LEFT JOIN Aliqbase a ON a.Filial = i.Filial AND a.Cod_Reduz = i.Cod_Reduz AND a.REGIAOFISC = ? "
        "LEFT JOIN Carimbo c ON c.Car_Codigo = a.COD_CARIMB "
        "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? "
        "ORDER BY i.Num_Item");
    // The region comes first because its placeholder stands in a join, ahead of those in the
    // WHERE.
    QVariantList v{regiao};
    v += valoresChave(b, k);
    std::vector<ItemNotaGravacao> itens;
    // On the engine's own interface, the statement kept prepared.
    ConsultaLinhas(b, sql, v, [&](const LinhaConsulta& q) {
        auto in = [&](int c) { return int(q.inteiro(c)); };
        ItemNotaGravacao i;
        int c = 0;
        i.numItem = in(c++);
        i.codReduz = in(c++);
        i.codDeposi = in(c++);
        i.parametro = in(c++);
        i.carCodigo = in(c++);
        i.codEmbal = in(c++);
        i.natOper = in(c++);
        i.anoMes = q.texto(c++);
        i.tamanho = q.texto(c++);
        i.calcIcmIpi = q.texto(c++);
        i.formula = q.texto(c++);
        // The list crosses from the item's own columns into the extension row's at `baseStRetida`;
        // its order is the order of the SELECT.
        for (Moeda* x : {&i.quantidade, &i.quantidade2, &i.qtVolumes, &i.precoUnit, &i.vlrDescit, &i.btIcms, &i.biIcms,
                         &i.boIcms, &i.vlrIcms, &i.btIpi, &i.biIpi, &i.boIpi, &i.vlrIpi, &i.vlrCreIpi, &i.btSubstit,
                         &i.vlrIcmSub, &i.biSGaucho, &i.vlrImpImport, &i.vlrPis, &i.vlrCofins, &i.perComis1,
                         &i.perComis2, &i.vlrComiss, &i.vlrComis2, &i.baseStRetida, &i.valorStRetido, &i.basePis,
                         &i.baseCofins, &i.vlrIssqnRetido, &i.baseIssqnRetido, &i.vlrIssqn, &i.baseIssqn})
            *x = q.moeda(c++);
        i.issqnRetido = q.texto(c++) == QLatin1String("S");
        i.foraDoTotal = q.texto(c++) == QLatin1String("N");
        // The joined table's own key is null when no row matched, which tells a missing product
        // from one whose values are zero. The packaging is tested the same way.
        i.temProduto = !q.nulo(c++);
        for (Moeda* x : {&i.conversao, &i.peso, &i.pesoBruto, &i.transfIcm, &i.lista1, &i.perComis1Produto})
            *x = q.moeda(c++);
        i.unidPad = q.texto(c++);
        i.codOnu = q.texto(c++);
        i.temEmbalagem = !q.nulo(c++);
        i.pesoLiq = q.moeda(c++);
        i.pesoEmbal = q.moeda(c++);
        i.carimboAliqBase = in(c++);
        i.dtEntrada = q.data(c++);
        itens.push_back(std::move(i));
    });
    return itens;
}

void gravaItensNota(Banco& b, const ChaveDocumento& k, const std::vector<ItemNotaGravacao>& itens)
{
    static const QString bases =
        QStringLiteral("UPDATE Notai SET BT_ICMS = ?, BI_ICMS = ?, BO_ICMS = ?, VLR_ICMS = ? WHERE ") + kOndeItem;
    static const QString comissoes = QStringLiteral("UPDATE Notai SET VLR_COMISS = ?, VlrComis2 = ? WHERE ") + kOndeItem;
    const QVariantList chave = valoresChave(b, k);
    for (const ItemNotaGravacao& i : itens) {
        // The item number completes the key as the sixth value. The new amounts are placed before
        // it because SET comes ahead of WHERE in the statement.
        QVariantList onde = chave;
        onde << i.numItem;
        if (i.basesMudaram)
            b.executaPreparada(bases, QVariantList{i.btIcms.paraDouble(), i.biIcms.paraDouble(), i.boIcms.paraDouble(),
                                                   i.vlrIcms.paraDouble()} + onde);
        // Independent of the test above: an item with both flags gets two updates, one with
        // neither is left untouched.
        if (i.comissaoMudou)
            b.executaPreparada(comissoes, QVariantList{i.vlrComiss.paraDouble(), i.vlrComis2.paraDouble()} + onde);
    }
}

} // namespace krav
