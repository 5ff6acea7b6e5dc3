/*
 * Gathers what is needed to print one invoice into a single EntradaImpressaoNota and derives its
 * totals and stamps from it. LeEntradaImpressao makes sure the tables exist, reads the header, and
 * then the items, because the item query needs the fiscal region found with the header's client.
 * Observations, receivables and banks follow. valoresDoDocumento then works on the filled
 * structure alone, and the stamp texts are read last because it decides which codes are wanted.
 * LeLotesOrigem is a separate step that fills the origin lots of a structure already loaded. The
 * two long queries are decoded by column position, so their SELECT lists and the readers must
 * change together.
 */
#include "invoiceprint/entrada_impressao.h"

#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dialeto.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "products/tabelas_produtos.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace krav {

// Keeps the stamp codes distinct and in order of first appearance, in a fixed array where 0 marks
// a free slot. With 5 in the first slot and the rest free, adding 5 changes nothing and adding 7
// fills the second slot. Once no slot is free, a new code is dropped silently.
void ValoresDocumento::adicionaCarimbo(int codigo)
{
    // A code of 0 means no stamp; storing it would be indistinguishable from a free slot.
    if (codigo == 0)
        return;
    // Slots fill from the front with no gaps, so reaching a 0 proves that the code is not further
    // on.
    for (int& c : carimbos) {
        if (c == codigo)
            return;
        if (c == 0) {
            c = codigo;
            return;
        }
    }
}

// Returns the leading receivables that belong to the document's own client, at most `maximo` of
// them. The list was read for the client passed as `clienteDuplicatas`, so when that differs from
// the key's client the first entry already stops the loop and the result is empty. A `maximo` of 0
// or less also gives an empty list.
std::vector<ParcelaImpressao> EntradaImpressaoNota::parcelasDoDocumento(int maximo) const
{
    std::vector<ParcelaImpressao> r;
    for (const ParcelaImpressao& p : parcelas) {
        // The first receivable of another client ends the walk.
        if (p.codClifor != chave.codClifor || int(r.size()) >= maximo)
            break;
        r.push_back(p);
    }
    return r;
}

namespace {

/// A number field as its text: empty when blank, else the general format.
QString textoNumero(const LinhaConsulta& q, int i) { return q.nulo(i) ? QString() : FloatToStr(q.real(i)); }
// Same rule for whole numbers: a NULL column stays an empty text, so the page can tell a blank
// from a real 0.
QString textoInteiro(const LinhaConsulta& q, int i) { return q.nulo(i) ? QString() : QString::number(q.inteiro(i)); }

// Runs at the start of a load, before any query, so that a table the document does not use still
// exists when a join names it.
void garanteTabelas(Banco& b)
{
    static std::once_flag registradas;
    // Registration happens once per process, even with several threads: the others wait here until
    // it has finished. It comes before the loop below, which asks for the tables by name.
    std::call_once(registradas, [] {
        registraTabelasMovPed();
        registraTabelasClifor();
        registraTabelasFilial();
        registraTabelasGravacaoNota();
        registraTabelasFatura();
        registraTabelasProdutos();
    });
    // Unlike the registration, this is repeated on each call, because `b` may be another database.
    // A table newly named in one of this load's queries belongs in this list too.
    for (const char* t : {"Notas", "Notai", "Clifor", "Estado", "Natuoper", "Transpor", "Vendedor", "Filial", "Estproma",
                          "Aliqbase", "Carimbo", "Obserfat", "Duplicat", "Banco", "ObsNotai", "Orcam_I", "ObseProd", "Formula"})
        b.garanteTabela(QString::fromLatin1(t));
}

} // namespace

// The header query, with parameters in the order branch, number, type, client, entry date. Every
// lookup is a LEFT JOIN, so an invoice whose client, carrier or seller is gone still returns its
// row. The joined keys are selected as well, so that the reader can tell a missing row from one
// with blank fields. Natuoper is matched on code and complement, with NULL and '' taken as equal.
const QString& TextoCabecalhoImpressao()
{
    static const QString t = QStringLiteral(
        "SELECT n.Nat_Oper, n.COMPLNATOP, n.OC_DOCLIE, n.ESPEC_VOLU, n.MARCA, n.NUMER_VOLU, n.QT_VOLUME, n.PESO_BRUT, "
        "n.PESO_LIQUI, n.ChaveAcesso, n.Cod_Vend1, n.Cod_Vend2, n.FRT_CIFFOB, n.VLR_NOTA, n.VLR_BONIFI, n.VLR_DESCON, "
        "n.BT_ICMS, n.BI_ICMS, n.BO_ICMS, n.VLR_ICMS, n.VLR_OUTICM, n.FRETE_NO, n.DESPES_TRI, n.VLR_IPI, n.PERC_BONIF, "
        "n.IpiSuspenso, n.BT_SUBSTIT, n.VLR_ICMSUB, n.Vlr_Seguro, n.ValorIcmsSimples, n.PercIcmsSimples, "
        "c.Cod_Clifor, c.NOME, c.FANTASIA, c.CGC, c.INSC_EST, c.ENDERECO, c.NUMERO, c.COMPLEMENTO, c.BAIRRO, c.CIDADE, "
        "c.ESTADO, c.COD_CEPEND, c.DDDFone1, c.TELEFONE1, c.TELEFONE2, c.END_ENT, c.NUM_ENT, c.COMPLENT, c.BAIENT, "
        "c.CID_ENT, c.EST_ENT, c.COD_CEPENT, e.REGIAOFISC, "
        "t.Cod_NatOpe, t.DESC_NATOP, t.COMPLNATOP, t.ICMS, t.Car_Codigo, "
        "r.Tr_Codigo, r.TR_NOME, r.TR_CGC, r.TR_ENDEREC, r.TR_CIDADE, r.TR_ESTADO, r.TR_INSCEST, "
        "v1.Cod_Vende, v1.NOME_VENDE, v2.Cod_Vende, v2.NOME_VENDE, "
        "f.NOME, f.CGC, f.INSCEST, f.FIL_FONE, f.PERC_ISSQN, f.Simples, f.TIPODESCIT, n.OBSERVACAO, n.Transf_Icms, n.DT_EMISSAO, f.PercIcmsSimples, f.INSCMUN, "
        "n.Est_Hist, n.Cod_Banco, n.Comis1_Dupli, n.VLR_IRRF, n.VLR_INSS, n.Vlr_MP135, f.Perc_MP135 "
        "FROM Notas n "
        "LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
        "LEFT JOIN Estado e ON e.ESTADO = c.ESTADO "
        "LEFT JOIN Natuoper t ON t.Cod_NatOpe = n.Nat_Oper AND COALESCE(t.COMPLNATOP, '') = COALESCE(n.COMPLNATOP, '') "
        "LEFT JOIN Transpor r ON r.Tr_Codigo = n.Tr_Codigo "
        "LEFT JOIN Vendedor v1 ON v1.Filial = n.Filial AND v1.Cod_Vende = n.Cod_Vend1 "
        "LEFT JOIN Vendedor v2 ON v2.Filial = n.Filial AND v2.Cod_Vende = n.Cod_Vend2 "
        "LEFT JOIN Filial f ON f.Filial = n.Filial "
        "WHERE n.Filial = ? AND n.Num_Nota = ? AND n.Tipo_Nota = ? AND n.Cod_Clifor = ? AND n.DT_ENTRADA = ?");
    return t;
}

// The item query. Its first parameter is the client's fiscal region, since the placeholder in the
// Aliqbase join comes before those in the WHERE clause; the five key values follow. The stamp is
// reached through the rate row, so an item without a rule for that region has no such stamp.
const QString& TextoItensImpressao()
{
    static const QString t = QStringLiteral(
        "SELECT i.Num_Item, i.Cod_Reduz, i.Car_Codigo, i.Ord_Compra, i.It_OrdComp, i.Nat_Oper, i.DESCR_PROD, "
        "i.Descr_Pro2, i.Unid_Pad, i.UnidPreco, i.QTD_PECAS, i.SIT_TRIBUT, i.TAMANHO, i.Formula, i.ORDCOMPCLI, i.QUANTIDADE, i.ALIQ_ICMS, i.AliquotaIPI, i.PRECO_UNIT, "
        "i.BT_ICMS, i.BI_ICMS, i.BO_ICMS, i.BT_IPI, i.VLR_IPI, i.VLR_ICMS, i.VLR_DESCIT, i.LARGURA, i.ALTURA, i.COMPRIMENT, "
        "p.Cod_Reduz, p.CLAS_FISC, p.UNID_PAD, p.NOME2, p.CONVERSAO, p.REFERENCIA, p.NOME3, p.SUBST_TRIB, p.Classe, p.Cod_Onu, p.Nivel1, p.Nivel2, p.Nivel3, p.Nivel4, "
        "cb.Car_Codigo, a.Cod_Reduz, a.BaseIcms, fo.Formula, fo.COR "
        "FROM Notai i "
        "LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
        "LEFT JOIN Aliqbase a ON a.Filial = i.Filial AND a.Cod_Reduz = i.Cod_Reduz AND a.REGIAOFISC = ? "
        "LEFT JOIN Carimbo cb ON cb.Car_Codigo = a.COD_CARIMB "
        "LEFT JOIN Formula fo ON fo.Filial = i.Filial AND fo.Formula = i.Formula "
        "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? "
        "ORDER BY i.Num_Item");
    return t;
}

// Loads the whole document for key `k`. `clienteDuplicatas` and `sistema` only select the
// receivables; everything else follows the key. If no header row is found, the header fields keep
// their defaults and the remaining queries still run.
EntradaImpressaoNota LeEntradaImpressao(Banco& b, const ChaveImpressaoNota& k, int clienteDuplicatas,
                                        const QString& sistema)
{
    garanteTabelas(b);
    EntradaImpressaoNota e;
    e.chave = k;
    // The date is converted once to the form the engine compares with, and the same value is used
    // by the queries keyed on the entry date.
    const QVariant data = b.paraMotor(k.dtEntrada, TipoCampo::Date);
    // The order matches the WHERE clauses that take this list whole: branch, number, type, client,
    // date. Queries with another order build their own list.
    const QVariantList chave{k.filial, k.numNota, k.tipoNota, k.codClifor, data};

    QString regiao;
    ConsultaLinhas(b, TextoCabecalhoImpressao(), chave, [&](const LinhaConsulta& q) {
        // `c` walks the SELECT list from left to right, and each read moves it by one column.
        // Adding, removing or swapping a column without the same change here shifts every later
        // field without an error.
        int c = 0;
        auto tx = [&] { return q.texto(c++); };
        auto mo = [&] { return q.moeda(c++); };
        e.natOper = textoInteiro(q, c++);
        e.complNatOp = tx();
        e.ocDoClie = tx();
        e.especVolu = tx();
        e.marca = tx();
        e.numerVolu = tx();
        e.qtVolume = textoNumero(q, c++);
        e.pesoBrut = textoNumero(q, c++);
        e.pesoLiqui = textoNumero(q, c++);
        e.chaveAcesso = tx();
        e.codVend1 = int(q.inteiro(c++));
        e.codVend2 = int(q.inteiro(c++));
        e.frtCifFob = textoInteiro(q, c++);
        e.vlrNota = mo();
        e.vlrBonifi = mo();
        e.vlrDescon = mo();
        e.btIcms = mo();
        e.biIcms = mo();
        e.boIcms = mo();
        e.vlrIcms = mo();
        e.vlrOutIcm = mo();
        e.freteNo = mo();
        e.despesTri = mo();
        e.vlrIpi = mo();
        e.percBonif = q.real(c++);
        e.ipiSuspenso = q.inteiro(c++) != 0;
        e.btSubstit = mo();
        e.vlrIcmSub = mo();
        e.vlrSeguro = mo();
        e.valorIcmsSimples = mo();
        e.percIcmsSimples = q.real(c++);
        // This column is the joined client's key, tested only for presence: NULL means that the
        // join found no client, and `e.cliente` then stays unset.
        if (!q.nulo(c++)) {
            ClienteImpressao l;
            for (QString* s : {&l.nome, &l.fantasia, &l.cgc, &l.inscEst, &l.endereco})
                *s = tx();
            l.numero = textoInteiro(q, c++);
            for (QString* s : {&l.complemento, &l.bairro, &l.cidade, &l.estado, &l.cep, &l.ddd, &l.telefone1,
                               &l.telefone2, &l.endEnt})
                *s = tx();
            l.numEnt = textoInteiro(q, c++);
            for (QString* s : {&l.complEnt, &l.baiEnt, &l.cidEnt, &l.estEnt, &l.cepEnt})
                *s = tx();
            e.cliente = l;
        } else {
            // Skips the client's 21 remaining columns (5 + 1 + 9 + 1 + 5 in the reads above), so
            // that the region is read from its own column in both cases.
            c += 21;
        }
        regiao = tx();
        // No increment in the test here, because the key column is itself the first field read.
        // The other branch therefore skips all 5 columns, key included.
        if (!q.nulo(c)) {
            NaturezaImpressao t;
            t.codNatOpe = textoInteiro(q, c++);
            t.descNatOp = tx();
            t.complNatOp = tx();
            t.icms = tx();
            t.carCodigo = int(q.inteiro(c++));
            e.natureza = t;
        } else {
            c += 5;
        }
        // The key's position is kept because the test below moves past it, while the code still
        // has to be read from it. That leaves 6 columns to read or skip.
        const int colunaTransportadora = c;
        if (!q.nulo(c++)) {
            TransportadoraImpressao t;
            t.codigo = int(q.inteiro(colunaTransportadora));
            for (QString* s : {&t.nome, &t.cgc, &t.endereco, &t.cidade, &t.estado, &t.inscEst})
                *s = tx();
            e.transportadora = t;
        } else {
            c += 6;
        }
        // Each seller takes two columns, key and name. The test steps over the key, and the
        // increment after it steps over the name whether or not it was read. A missing seller
        // leaves the optional unset.
        for (std::optional<QString>* v : {&e.vendedor1, &e.vendedor2}) {
            if (!q.nulo(c++))
                *v = q.texto(c);
            ++c;
        }
        e.filial.nome = tx();
        e.filial.cgc = tx();
        e.filial.inscEst = tx();
        e.filial.fone = tx();
        e.filial.percIssqn = q.real(c++);
        e.filial.simples = q.inteiro(c++) != 0;
        e.filial.tipoDescIt = tx();
        e.observacao = tx();
        e.transfIcms = mo();
        e.dtEmissao = q.data(c++);
        e.filial.percIcmsSimples = q.real(c++);
        e.filial.inscMun = tx();
        e.estHist = int(q.inteiro(c++));
        e.codBanco = int(q.inteiro(c++));
        e.comis1Dupli = q.real(c++);
        e.vlrIrrf = mo();
        e.vlrInss = mo();
        e.vlrMp135 = mo();
        e.filial.percMp135 = q.real(c++);
    });

    // The region goes first, to match the placeholder in the join; the key values follow in their
    // usual order.
    QVariantList v{regiao};
    v += chave;
    ConsultaLinhas(b, TextoItensImpressao(), v, [&](const LinhaConsulta& q) {
        ItemImpressao i;
        int c = 0;
        auto in = [&] { return int(q.inteiro(c++)); };
        auto tx = [&] { return q.texto(c++); };
        auto mo = [&] { return q.moeda(c++); };
        i.numItem = in();
        i.codReduz = in();
        i.carCodigo = in();
        i.ordCompra = in();
        i.itOrdComp = in();
        i.natOper = textoInteiro(q, c++);
        i.descrProd = tx();
        i.descrPro2 = tx();
        i.unidPad = tx();
        i.unidPreco = tx();
        i.qtdPecas = q.real(c++);
        i.sitTribut = tx();
        i.tamanho = tx();
        i.formula = tx();
        i.ordCompCli = tx();
        i.quantidade = q.real(c++);
        i.aliqIcms = q.real(c++);
        i.aliquotaIpi = q.real(c++);
        i.precoUnit = mo();
        i.btIcms = mo();
        i.biIcms = mo();
        i.boIcms = mo();
        i.btIpi = mo();
        i.vlrIpi = mo();
        i.vlrIcms = mo();
        i.vlrDescit = mo();
        i.largura = q.real(c++);
        i.altura = q.real(c++);
        i.compriment = q.real(c++);
        if (!q.nulo(c++)) {
            ProdutoImpressao p;
            p.clasFisc = tx();
            p.unidPad = tx();
            p.nome2 = tx();
            const double conversao = q.real(c++);
            // A conversion factor of 0 becomes 1, so a loaded product never carries a zero factor;
            // 12 stays 12.
            p.conversao = conversao == 0 ? 1 : conversao;
            p.referencia = tx();
            p.nome3 = tx();
            p.substituicao = tx() == QLatin1String("S");
            p.classeRisco = tx();
            p.codOnu = tx();
            p.nivel1 = tx();
            p.nivel2 = tx();
            p.nivel3 = tx();
            p.nivel4 = tx();
            i.produto = p;
        } else {
            // Passes over the 13 product columns that follow the key, keeping the stamp and rule
            // columns aligned when the product is missing.
            c += 13;
        }
        i.carimboAliqBase = in();
        // The rule's key decides whether a rule exists, and only then is the base in the next
        // column taken. Without a rule the field keeps its default, which differs from a rule
        // whose base is 0. The formula's colour below follows the same pattern.
        if (!q.nulo(c++))
            i.baseIcmsRegra = q.real(c);
        ++c;
        if (!q.nulo(c++))
            i.corFormula = q.texto(c);
        ++c;
        e.itens.push_back(std::move(i));
    });

    // The products' first observation lines and the items quotes point at,
    // each in one read for the whole document: a look-up inside the item
    // read would run once an item.
    static const QString observacoesProdutos = QStringLiteral(
        "SELECT o.Cod_Reduz, o.Observacao FROM ObseProd o WHERE o.Filial = ? AND o.Cod_Reduz IN "
        "(SELECT i.Cod_Reduz FROM Notai i WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND "
        "i.Cod_Clifor = ? AND i.DT_ENTRADA = ?) ORDER BY o.Cod_Reduz, o.Sequencia");
    // emplace does not replace an existing key, and the rows arrive by product and sequence, so
    // the first line of each product is the one kept. Using operator[] here would keep the last
    // one instead.
    std::map<int, QString> primeiraObservacao;
    // The branch is passed twice: once for ObseProd and once as the first key value of the
    // subquery.
    ConsultaLinhas(b, observacoesProdutos, QVariantList{k.filial} + chave, [&](const LinhaConsulta& q) {
        primeiraObservacao.emplace(int(q.inteiro(0)), q.texto(1));
    });
    if (!primeiraObservacao.empty())
        for (ItemImpressao& i : e.itens)
            if (i.produto)
                if (const auto it = primeiraObservacao.find(i.codReduz); it != primeiraObservacao.end())
                    i.produto->observacao = it->second;
    // When no item points at a quote the query is skipped, and `noOrcamento` keeps its default.
    if (std::any_of(e.itens.begin(), e.itens.end(), [](const ItemImpressao& i) { return i.ordCompra != 0; })) {
        // The quotes' order index holds its columns as their sort
        // expressions, so the look-up names them the same way to seek it; the
        // item's columns are kept from the planner, else SQLite takes the
        // comparison as a constraint on them and walks the branch's quotes.
        // The plain comparison of the item number keeps a blank one from
        // matching item 0.
        static QString orcados[2];
        // The text depends on the engine's dialect, so it is built on first use and kept in one
        // slot per engine. The engine number must be 0 or 1 to fit the array.
        QString& texto = orcados[dialeto::numeroDoMotor(b)];
        if (texto.isEmpty())
            texto = QStringLiteral(
                        "SELECT i.Num_Item FROM Notai i "
                        "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? "
                        "AND i.Ord_Compra <> 0 AND EXISTS (SELECT 1 FROM Orcam_I o WHERE o.Filial = i.Filial AND "
                        "%1 = %2 AND %3 = %4 AND o.It_Pedido = i.It_OrdComp)")
                        .arg(expressaoOrdem(b, QStringLiteral("o.") + b.nomeSql(QStringLiteral("Num_Pedido")),
                                            TipoCampo::Integer, true, false),
                             dialeto::semIndice(b, QStringLiteral("i.Ord_Compra")),
                             expressaoOrdem(b, QStringLiteral("o.") + b.nomeSql(QStringLiteral("It_Pedido")),
                                            TipoCampo::Smallint, true, false),
                             dialeto::semIndice(b, QStringLiteral("i.It_OrdComp")));
        // The query returns only the numbers of the items whose quote line exists; the loop below
        // then sets the flag on every item, true or false.
        std::set<int> numeros;
        ConsultaLinhas(b, texto, chave, [&](const LinhaConsulta& q) { numeros.insert(int(q.inteiro(0))); });
        for (ItemImpressao& i : e.itens)
            i.noOrcamento = numeros.count(i.numItem) > 0;
    }

    // Only the first labour item counts: its operation code and description stand for all the
    // labour in the document, and the loop ends there.
    for (const ItemImpressao& i : e.itens)
        if (i.maoDeObra()) {
            e.cfopMaoDeObra = i.natOper;
            static const QString natureza = QStringLiteral(
                "SELECT DESC_NATOP FROM Natuoper WHERE Cod_NatOpe = ? ORDER BY COALESCE(COMPLNATOP, '')");
            bool primeira = true;
            ConsultaLinhas(b, natureza, {i.natOper.toInt()}, [&](const LinhaConsulta& q) {
                // std::exchange returns true for the first row alone, so the description comes
                // from the lowest complement, a blank one sorting first. Later rows are ignored.
                if (std::exchange(primeira, false))
                    e.descMaoDeObra = q.texto(0);
            });
            break;
        }

    static const QString observacoesItens = QStringLiteral(
        "SELECT Num_Item, Observacao FROM ObsNotai "
        "WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? "
        "ORDER BY Num_Item, Seq_Obs");
    // Lines are appended in the order of item and sequence, so an item's list keeps its reading
    // order. A line whose number matches no loaded item is left out.
    ConsultaLinhas(b, observacoesItens, chave, [&](const LinhaConsulta& q) {
        const int numero = int(q.inteiro(0));
        for (ItemImpressao& i : e.itens)
            if (i.numItem == numero)
                i.observacoes << q.texto(1);
    });

    static const QString observacoes = QStringLiteral(
        "SELECT Seq_Obs, OBSERFAT FROM Obserfat WHERE Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND DT_ENTRADA = ? "
        "ORDER BY Seq_Obs");
    // Here the client comes before the number and the type is not a parameter, so `chave` cannot
    // be reused.
    ConsultaLinhas(b, observacoes, {k.filial, k.codClifor, k.numNota, data}, [&](const LinhaConsulta& q) {
        const qint64 seq = q.inteiro(0);
        // The delivery address marker is looked for in every line, before the split by sequence,
        // so it is noticed even in a line that goes to neither list.
        if (q.texto(1).contains(QLatin1String("End de Entrega: ")))
            e.enderecoEntregaNasObservacoes = true;
        // Sequence 999 goes to the main observations and 1001 to the complementary ones; a line
        // numbered exactly 1000 is in neither list.
        if (seq < 1000)
            e.observacoes << q.texto(1);
        else if (seq > 1000)
            e.observacoesComplementares << q.texto(1);
    });

    e.parcelas = LeParcelasImpressao(b, k.filial, sistema, clienteDuplicatas, k.dtEntrada, k.numNota);

    for (const ParcelaImpressao& p : e.parcelas) {
        if (e.bancos.count(p.codBanco))
            continue;
        // Creates an empty entry before the query, so a bank with no row is not looked up again
        // for the next instalment. `nomesBancos` gets no such entry, so a missing key there has to
        // be expected.
        e.bancos[p.codBanco];
        ConsultaLinhas(b, QStringLiteral("SELECT ABREV, NOME FROM Banco WHERE Filial = ? AND Cod_Banco = ?"),
                       {k.filial, p.codBanco}, [&](const LinhaConsulta& q) {
                           e.bancos[p.codBanco] = q.texto(0);
                           e.nomesBancos[p.codBanco] = q.texto(1);
                       });
    }

    // Must come after the header and items are read, since it uses the operation's ICMS code and
    // the item list.
    e.valores = valoresDoDocumento(e);
    // Collects the operation's own stamp first, then those of the items; zeros are left out
    // because they mean no stamp.
    std::vector<int> codigos;
    if (e.natureza && e.natureza->carCodigo)
        codigos.push_back(e.natureza->carCodigo);
    for (int c : e.valores.carimbos)
        if (c)
            codigos.push_back(c);
    for (int c : codigos) {
        // The operation and an item may share a code, and a text already loaded is not read again.
        // A code with no Carimbo row gets no entry in the map.
        if (e.carimbos.count(c))
            continue;
        ConsultaLinhas(b, QStringLiteral("SELECT CAR_DESC1, CAR_DESC2, CAR_DESC3 FROM Carimbo WHERE Car_Codigo = ?"), {c},
                       [&](const LinhaConsulta& q) { e.carimbos[c] = {q.texto(0), q.texto(1), q.texto(2)}; });
    }
    return e;
}

// Fills `loteOrigem` of the items with the lot of the invoice item they came from. It needs the
// key and items already loaded in `e`, and changes nothing else there.
void LeLotesOrigem(Banco& b, EntradaImpressaoNota& e)
{
    b.garanteTabela(QStringLiteral("BENEF"));
    // `d` is the link row that has this document as its destination; `o` is the row of the same
    // origin item with destination client 0; `oi` is that origin item, which holds the lot. The
    // joins are inner, so an item lacking any of the three gives no row. The client comes before
    // the number in the parameters.
    static const QString lotes = QStringLiteral(
        "SELECT d.DNum_Item, oi.Lote FROM BENEF d "
        "JOIN BENEF o ON o.Filial = d.Filial AND o.OCodClifor = d.OCodClifor AND o.ONum_Nota = d.ONum_Nota AND "
        "o.OTipo_Nota = d.OTipo_Nota AND o.OData_Ent = d.OData_Ent AND o.ONum_Item = d.ONum_Item AND o.DCodClifor = 0 "
        "JOIN Notai oi ON oi.Filial = o.Filial AND oi.Cod_Clifor = o.OCodClifor AND oi.Num_Nota = o.ONum_Nota AND "
        "oi.Tipo_Nota = o.OTipo_Nota AND oi.DT_ENTRADA = o.OData_Ent AND oi.Num_Item = o.ONum_Item "
        "WHERE d.Filial = ? AND d.DCodClifor = ? AND d.DNum_Nota = ? AND d.DTipo_Nota = ? AND d.DData_Ent = ? "
        "ORDER BY d.DNum_Item");
    const ChaveImpressaoNota& k = e.chave;
    // If an item has several origins, the first row returned gives its lot and the others are
    // ignored.
    std::map<int, QString> porItem;
    ConsultaLinhas(b, lotes, {k.filial, k.codClifor, k.numNota, k.tipoNota, b.paraMotor(k.dtEntrada, TipoCampo::Date)},
                   [&](const LinhaConsulta& q) { porItem.emplace(int(q.inteiro(0)), q.texto(1)); });
    for (ItemImpressao& i : e.itens) {
        const auto it = porItem.find(i.numItem);
        // An item without an origin gets an empty text, which also clears a lot left by an earlier
        // call.
        i.loteOrigem = it == porItem.end() ? QString() : it->second;
    }
}

// Reads the receivables of one client for one invoice number and entry date, ordered by due date
// and then by number. The order matters to parcelasDoDocumento, whose limit therefore keeps the
// earliest due ones. No match gives an empty list.
std::vector<ParcelaImpressao> LeParcelasImpressao(Banco& b, int filial, const QString& sistema, int cliente,
                                                  const QDate& dataEntrada, int nota)
{
    static const QString duplicatas = QStringLiteral(
        "SELECT Cod_Clifor, Cod_Banco, DUPLICATA, TIPO_VCTO, DATA_VEN, VALOR, PER_DESC FROM Duplicat "
        "WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ? ORDER BY DATA_VEN, DUPLICATA");
    std::vector<ParcelaImpressao> r;
    ConsultaLinhas(b, duplicatas, {filial, sistema, cliente, b.paraMotor(dataEntrada, TipoCampo::Date), nota},
                   [&](const LinhaConsulta& q) {
                       ParcelaImpressao p;
                       p.codClifor = int(q.inteiro(0));
                       p.codBanco = int(q.inteiro(1));
                       p.duplicata = q.texto(2);
                       p.tipoVcto = q.texto(3);
                       p.dataVen = q.data(4);
                       p.valor = q.moeda(5);
                       p.perDesc = q.real(6);
                       r.push_back(p);
                   });
    return r;
}

// Totals the items without touching the database, keeping labour apart from products. With a
// product whose bases come to 100 and a labour item of 50, totalProdutos is 100 and totalMaoDeObra
// is 50.
ValoresDocumento valoresDoDocumento(const EntradaImpressaoNota& e)
{
    ValoresDocumento v;
    const QString icms = e.natureza ? e.natureza->icms.trimmed() : QString();
    // Stamps from the rate table apply only when the operation's ICMS code is T or S after
    // trimming. With no operation found this is false, and only the items' own stamps are
    // collected.
    const bool tributa = icms == QLatin1String("T") || icms == QLatin1String("S");
    for (const ItemImpressao& i : e.itens) {
        if (i.maoDeObra()) {
            v.totalMaoDeObra += i.bases();
            v.descontoMaoDeObra += i.vlrDescit;
            v.icmsMaoDeObra += i.vlrIcms;
            // Leaves before the discount flag and the stamps, so a labour item affects neither:
            // its discount is only summed in descontoMaoDeObra.
            continue;
        }
        v.totalProdutos += i.bases();
        v.comDescontoItem = v.comDescontoItem || i.vlrDescit != Moeda();
        // The rate table's stamp is added before the item's own, which sets their order in the
        // array and which are dropped when it is full. Two items with rate stamp 3 and own stamps
        // 7 and 0 give 3, 7.
        if (tributa)
            v.adicionaCarimbo(i.carimboAliqBase);
        v.adicionaCarimbo(i.carCodigo);
    }
    return v;
}

} // namespace krav
