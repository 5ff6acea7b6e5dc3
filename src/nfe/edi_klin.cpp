/*
 * Writes one fixed-width text file for each of a client's invoices in a period. The headers are
 * read first, in an order that puts two headers of the same note side by side, and each note then
 * becomes a "C" record, an "I" record per item group followed by its "G" size records, and a "V"
 * record if it has receivables. Field tables give the positions and name the values, and a map
 * filled per record supplies them. The lines stay in memory until the whole note has been built,
 * so a record that cannot be built costs that note its file and leaves the other notes alone.
 */
#include "nfe/edi_klin.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "nfe/duplicatas_exportacao.h"
#include "nfe/edi_notas.h"
#include "nfe/registro_fixo.h"
#include "registries/nome_clifor.h"

#include <vector>

namespace krav {

namespace {

using F = FormaNumero;

using campos_tabela::inteiro;
using campos_tabela::texto;
// The amount fields are all 12 wide, which is why runs of them in the tables advance by 12.
CampoTabela valor(int p, const char* v) { return {p, 12, v, F::Implicito, 2}; }
CampoTabela implicito(int p, int l, const char* v, int d) { return {p, l, v, F::Implicito, d}; }

/// The start every record shares: type, number, blanks, branch CNPJ.
std::vector<CampoTabela> inicio(const char* tipo)
{
    // These four fields end at position 25 (1 + 7 + 3 + 14), so each record's own fields start at
    // 26.
    return {texto(1, 1, tipo), inteiro(2, 7, "Num_Nota"), texto(9, 3, ""), texto(12, 14, "CnpjFilial")};
}

// Positions in the added fields are absolute, not relative to the shared start, and the length is
// that of the whole record.
TabelaRegistro com(int comprimento, const char* tipo, std::initializer_list<CampoTabela> resto)
{
    TabelaRegistro t{comprimento, inicio(tipo)};
    t.campos.insert(t.campos.end(), resto);
    return t;
}

// A name is a key of the value map, while one with a leading apostrophe carries its own text. The
// fields must stay contiguous: the last starts at 277 with 7 characters and so ends at 283, the
// record's length.
const TabelaRegistro& tabelaC()
{
    static const TabelaRegistro t = com(
        283, "'C",
        {texto(26, 14, "CnpjCliente"), texto(40, 14, "'00000000000000"), texto(54, 8, "Entrada"), texto(62, 1, "VB"),
         inteiro(63, 4, "Nat1"), inteiro(67, 4, "Nat2"), valor(71, "Vlr_Icms"), valor(83, "Bt_Icms"), valor(95, "Bi_Icms"),
         valor(107, "Bo_Icms"), texto(119, 12, "'000000000000"), valor(131, "Vlr_Ipi"), valor(143, "Bt_Ipi"),
         valor(155, "Bi_Ipi"), valor(167, "Bo_Ipi"), valor(179, "Frete_No"), valor(191, "Icms_Frete"),
         texto(203, 14, "'00000000000000"), texto(217, 12, "'000000000000"), texto(229, 12, "'000000000000"),
         valor(241, "Liquido"), valor(253, "Vlr_Nota"), valor(265, "Vlr265"), texto(277, 7, "")});
    return t;
}

/// Record "I": 24 characters of processing origin without one, 25 with one
/// (the positions after it move by one).
const TabelaRegistro& tabelaI(bool origem)
{
    // The shift d widens the origin field and moves all that follows: CfopItem starts at 147 or
    // 148, and the record ends at 282 or 283. A field added after the origin needs the same shift.
    const auto monta = [](int d) {
        return com(282 + d, "'I",
                   {inteiro(26, 2, "Seq"), texto(28, 15, "ProdutoCliente"), texto(43, 10, "OrdCompCli"),
                    implicito(53, 9, "Quantidade", 3), texto(62, 3, "Unid_Pad"), texto(65, 10, ""), valor(75, "Preco_Unit"),
                    valor(87, "Vlr_Ipi"), implicito(99, 4, "Aliq_Icms", 2), texto(103, 2, "Sit23"),
                    implicito(105, 4, "AliquotaIpi", 2), texto(109, 1, "TI"), texto(110, 1, "'N"), texto(111, 24 + d, "Origem"),
                    texto(135 + d, 12, "'000000000000"),
                    CampoTabela{147 + d, 4, "CfopItem", F::Texto, 0, Alinhamento::Direita},
                    texto(151 + d, 1, "'R"), texto(152 + d, 9, "'000000000"),
                    texto(161 + d, 36, "'000000000000000000000000000000000000"), texto(197 + d, 86, "")});
    };
    static const TabelaRegistro sem = monta(0), com1 = monta(1);
    return origem ? com1 : sem;
}

// One size of an item group. The quantity at 57 is 9 wide and closes the record at 65.
const TabelaRegistro& tabelaG()
{
    static const TabelaRegistro t =
        com(65, "'G",
            {texto(26, 10, "OrdCompCli"), texto(36, 15, "ProdutoG"), texto(51, 3, "Situacao"), texto(54, 3, "Tamanho"),
             implicito(57, 9, "QtdTamanho", 3)});
    return t;
}

/// CNPJ without ".", "/" and "-", right-aligned in 14, cut at 14.
QString cnpjKlin(QString cgc)
{
    // An 11-digit number gets three blanks in front, and an empty one becomes 14 blanks, so the
    // field width holds in each case.
    cgc.remove(u'.').remove(u'/').remove(u'-');
    return cgc.left(14).rightJustified(14, u' ');
}

// One row of Notas. The same note may have two rows of different types, which the generator treats
// as one invoice.
struct CabecalhoKlin {
    int numero = 0, tipo = 0, cliente = 0, natOper = 0;
    QDate entrada;
    double v[13] = {};
    // The type and nature are left out on purpose of the comparison's result: two headers that
    // differ only there count as the same note.
    bool mesmaNota(const CabecalhoKlin& o) const { return numero == o.numero && cliente == o.cliente && entrada == o.entrada; }
};
// Vlr_Nota, Vlr_Icms, Bt_Icms, Bi_Icms, Bo_Icms, Vlr_Ipi, Bt_Ipi, Bi_Ipi, Bo_Ipi, Frete_No, Icms_Frete
enum { kNota, kIcms, kBtIcms, kBiIcms, kBoIcms, kIpi, kBtIpi, kBiIpi, kBoIpi, kFrete, kIcmsFrete };

// One item as read, before grouping. The map v already holds the "I" values that depend on the
// item alone; sequence, total quantity and origin are added when its group closes.
struct ItemKlin {
    int num = 0, codigo = 0;
    double quantidade = 0, bases = 0;
    QString tamanho, situacaoPedido;
    bool temSituacao = false;
    // Empty when the item has no processing link; this decides which of the two "I" layouts is
    // used.
    std::optional<int> origemNota;
    QString produtoOrigem;
    bool temCodigo = false, temCodigoOrigem = false;
    ValoresRegistro v;
};

// One future "G" record, with the order situation already settled when the item was gathered.
struct Tamanho {
    QString situacao, tamanho;
    double quantidade;
};
// The limit applies to one item group, not to the note, since the list is cleared when a group
// closes.
constexpr int kMaxTamanhos = 50;

} // namespace

// Note 123 gives "0000123.TXT", or "KD0000123.TXT" when FatModNf is 135.
QString nomeArquivoEdiKlin(int numero)
{
    return (contexto().FatModNf == 135 ? QStringLiteral("KD") : QString()) + QString::number(numero).rightJustified(7, u'0') +
           QStringLiteral(".TXT");
}

// The generator takes an empty result as a client that is not registered and stops before reading
// any invoice.
std::optional<QString> clienteEdiKlin(Banco& b, int cliente)
{
    return LeNomeClifor(b, contexto().FilialAtual, cliente);
}

// Returns the paths of the files written. Cancelling ends the run at the next note and keeps the
// files already saved in the result.
ResultadoEdiKlin GeraArquivosEdiKlin(Banco& b, const OpcoesEdiKlin& o, const AndamentoExportacao& andamento)
{
    ResultadoEdiKlin res;
    const int filial = contexto().FilialAtual;
    garanteTabelasEdi(b);
    b.garanteTabela(QStringLiteral("BENEF"));
    if (!clienteEdiKlin(b, o.cliente)) {
        dialogos().mostra(QStringLiteral("Cliente não cadastrado"));
        return res;
    }
    const QString cgcFilial =
        cnpjKlin(ConsultaValor(b, QStringLiteral("SELECT CGC FROM Filial WHERE Filial = ?"), {filial}).toString());
    const QString cgcCliente = cnpjKlin(
        ConsultaValor(b, QStringLiteral("SELECT CGC FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {filial, o.cliente})
            .toString());

    // The client's headers of the period in the order of the entry-date
    // index; the twin of a header is the next one with the same date,
    // number and client.
    std::vector<CabecalhoKlin> cabs;
    // The loop below looks for a twin only in the next element, so this order must stay; Tipo_Nota
    // comes last and decides which of the two headers leads.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Nat_Oper, VLR_NOTA, VLR_ICMS, BT_ICMS, "
                                  "BI_ICMS, BO_ICMS, VLR_IPI, BT_IPI, BI_IPI, BO_IPI, FRETE_NO, ICMS_FRETE FROM Notas "
                                  "WHERE Filial = ? AND Cod_Clifor = ? AND DT_ENTRADA >= ? AND DT_ENTRADA <= ? "
                                  "ORDER BY DT_ENTRADA, Num_Nota, Cod_Clifor, Tipo_Nota"),
                   {filial, o.cliente, o.inicio, o.fim}, [&](const LinhaConsulta& l) {
                       CabecalhoKlin c{int(l.inteiro(0)), int(l.inteiro(1)), int(l.inteiro(2)), int(l.inteiro(4)), l.data(3)};
                       // Columns 5 to 15 go into v in the order of the enum above; the SELECT and
                       // the enum must change together.
                       for (int i = 0; i < 11; ++i)
                           c.v[i] = l.real(5 + i);
                       cabs.push_back(c);
                   });

    // BENEF links an item to the origin note's item, and the second PREDIUN5 join finds the code
    // of that origin product. The LEFT JOINs keep items without a link or a client code. The
    // reader below takes the columns by position, so a new one belongs at the end.
    const QString itensSql = QStringLiteral(
        "SELECT i.Num_Item, i.Cod_Reduz, i.QUANTIDADE, i.TAMANHO, "
        "COALESCE(i.BT_ICMS, 0) + COALESCE(i.BI_ICMS, 0) + COALESCE(i.BO_ICMS, 0), i.ORDCOMPCLI, i.PRECO_UNIT, i.VLR_IPI, "
        "i.ALIQ_ICMS, i.SIT_TRIBUT, i.AliquotaIPI, i.Nat_Oper, i.Unid_Pad, p.Produto, "
        "(SELECT d.SITUACAO FROM Pdcpi d WHERE d.Filial = i.Filial AND d.SISTEMA = '0' AND d.Num_Pdcp = i.Ord_Compra "
        "AND d.Cod_Clifor = i.Cod_Clifor AND d.Num_Item = i.It_OrdComp), "
        "bf.ONum_Nota, op.Produto, e.UNID_PAD "
        "FROM Notai i LEFT JOIN Estproma e ON e.Filial = i.Filial AND e.Cod_Reduz = i.Cod_Reduz "
        "LEFT JOIN PREDIUN5 p ON p.Filial = i.Filial AND p.Cod_Clifor = i.Cod_Clifor AND p.Cod_Reduz = i.Cod_Reduz "
        "LEFT JOIN BENEF bf ON bf.Filial = i.Filial AND bf.DCodClifor = i.Cod_Clifor AND bf.DNum_Nota = i.Num_Nota "
        "AND bf.DTipo_Nota = i.Tipo_Nota AND bf.DData_Ent = i.DT_ENTRADA AND bf.DNum_Item = i.Num_Item "
        "LEFT JOIN Notai oi ON oi.Filial = bf.Filial AND oi.Cod_Clifor = bf.OCodClifor AND oi.Num_Nota = bf.ONum_Nota "
        "AND oi.Tipo_Nota = bf.OTipo_Nota AND oi.DT_ENTRADA = bf.OData_Ent AND oi.Num_Item = bf.ONum_Item "
        "LEFT JOIN PREDIUN5 op ON op.Filial = i.Filial AND op.Cod_Clifor = oi.Cod_Clifor AND op.Cod_Reduz = oi.Cod_Reduz "
        "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? "
        "ORDER BY i.Num_Item");

    // The period's receivables of the client, read once.
    const DuplicatasDoPeriodo duplicatas(b, filial, o.inicio, o.fim, o.cliente);

    // Points into cabs, as seg does, so the vector must not grow or be reordered during the loop.
    const CabecalhoKlin* enviado = nullptr;
    for (size_t k = 0; k < cabs.size(); ++k) {
        const CabecalhoKlin& c = cabs[k];
        if (c.numero < o.notaInicial || c.numero > o.notaFinal || c.tipo == 3 || c.tipo == 8 || c.natOper == 0)
            continue;
        // This is the second header of a note already handled; its amounts were taken through seg.
        if (enviado && c.mesmaNota(*enviado))
            continue;
        if (!andamento.passo(QStringLiteral("Nota: %1").arg(c.numero)))
            return res;
        enviado = &c;
        // The twin, if there is one. soma adds its amount to the leading header's, so 100 and 40
        // give 140, and without a twin the leading amount stands alone.
        const CabecalhoKlin* seg = k + 1 < cabs.size() && cabs[k + 1].mesmaNota(c) ? &cabs[k + 1] : nullptr;
        const auto soma = [&](int i) { return c.v[i] + (seg ? seg->v[i] : 0.0); };
        // Nature 6101 alone writes "V" and the note's own total at position 265. Any other nature
        // writes "B" and the twin's total there, or 0 without a twin.
        const bool venda = c.natOper == 6101;

        QStringList linhas;
        QString erro;
        // The first error sticks: later records of the note are skipped, and the check before
        // saving discards the lines gathered so far.
        const auto grava = [&](const TabelaRegistro& t, const ValoresRegistro& v) {
            if (!erro.isEmpty())
                return;
            if (const std::optional<QString> l = montaRegistro(t, v, &erro))
                linhas << *l;
        };
        const ValoresRegistro base{{QStringLiteral("Num_Nota"), c.numero}, {QStringLiteral("CnpjFilial"), cgcFilial}};
        ValoresRegistro vc = base;
        // The net amount takes IPI and freight off the leading header's total: 1100 with 80 of IPI
        // and 20 of freight gives 1000.
        vc.insert({{QStringLiteral("CnpjCliente"), cgcCliente},
                   {QStringLiteral("Entrada"), c.entrada.toString(QStringLiteral("yyyyMMdd"))},
                   {QStringLiteral("VB"), venda ? QStringLiteral("V") : QStringLiteral("B")},
                   {QStringLiteral("Nat1"), c.natOper},
                   {QStringLiteral("Nat2"), seg ? seg->natOper : 0},
                   {QStringLiteral("Vlr_Icms"), soma(kIcms)},
                   {QStringLiteral("Bt_Icms"), soma(kBtIcms)},
                   {QStringLiteral("Bi_Icms"), c.v[kBiIcms]},
                   {QStringLiteral("Bo_Icms"), soma(kBoIcms)},
                   {QStringLiteral("Vlr_Ipi"), c.v[kIpi]},
                   {QStringLiteral("Bt_Ipi"), c.v[kBtIpi]},
                   {QStringLiteral("Bi_Ipi"), c.v[kBiIpi]},
                   {QStringLiteral("Bo_Ipi"), c.v[kBoIpi]},
                   {QStringLiteral("Frete_No"), c.v[kFrete]},
                   {QStringLiteral("Icms_Frete"), c.v[kIcmsFrete]},
                   {QStringLiteral("Liquido"), c.v[kNota] - (c.v[kIpi] + c.v[kFrete])},
                   {QStringLiteral("Vlr_Nota"), c.v[kNota]},
                   {QStringLiteral("Vlr265"), venda ? c.v[kNota] : seg ? seg->v[kNota] : 0.0}});
        grava(tabelaC(), vc);

        // The items, gathered into groups each closed by an item with a tax
        // base; the last item closes the group still open.
        std::vector<ItemKlin> itens;
        ConsultaLinhas(b, itensSql, {filial, c.numero, c.tipo, c.cliente, c.entrada}, [&](const LinhaConsulta& l) {
            // The joins can return an item more than once. As the rows come in item order,
            // comparing with the last one kept is enough, and the first link wins.
            if (!itens.empty() && itens.back().num == int(l.inteiro(0)))
                return; // a second processing link of the same item
            ItemKlin it;
            it.num = int(l.inteiro(0));
            it.codigo = int(l.inteiro(1));
            it.quantidade = l.real(2);
            it.tamanho = l.texto(3).left(3);
            it.bases = l.real(4);
            it.temCodigo = !l.texto(13).trimmed().isEmpty();
            it.temSituacao = !l.nulo(14);
            // Brought to exactly three characters so that it can be compared with the "000"
            // default below.
            it.situacaoPedido = l.texto(14).left(3).leftJustified(3, u' ');
            if (!l.nulo(15))
                it.origemNota = int(l.inteiro(15));
            it.temCodigoOrigem = !l.texto(16).trimmed().isEmpty();
            it.produtoOrigem = l.texto(16);
            const double vlrIpi = l.real(7);
            const int natItem = int(l.inteiro(11));
            // The situation is padded to three before its last two characters are taken, so "010"
            // gives "10" and a short code gives blanks, not a shifted digit. An item without a
            // nature uses the header's, cut to four digits.
            it.v = {{QStringLiteral("ProdutoCliente"), it.temCodigo ? l.texto(13) : QStringLiteral("NAO CADASTRADO*")},
                    {QStringLiteral("OrdCompCli"), l.texto(5)},
                    {QStringLiteral("Unid_Pad"), l.nulo(17) ? QString() : l.texto(17)},
                    {QStringLiteral("Preco_Unit"), l.real(6)},
                    {QStringLiteral("Vlr_Ipi"), vlrIpi},
                    {QStringLiteral("Aliq_Icms"), l.real(8)},
                    {QStringLiteral("Sit23"), l.texto(9).leftJustified(3, u' ').mid(1, 2)},
                    {QStringLiteral("AliquotaIpi"), l.real(10)},
                    {QStringLiteral("TI"), vlrIpi == 0 ? QStringLiteral("T") : QStringLiteral("I")},
                    {QStringLiteral("CfopItem"), QString::number(natItem != 0 ? natItem : c.natOper).left(4)}};
            itens.push_back(std::move(it));
        });
        // Quantity, sizes and situation belong to the open group and start afresh after each
        // close; seq runs on through the note. Quantities 10, 20 and 5 with tax bases 0, 0 and 300
        // make one "I" record of 35 and three "G" records.
        double qtd = 0;
        std::vector<Tamanho> tamanhos;
        QString situacao = QStringLiteral("000");
        int seq = 0;
        for (size_t i = 0; i < itens.size(); ++i) {
            const ItemKlin& it = itens[i];
            qtd += it.quantidade;
            // An item with quantity zero gets no size record. Beyond the limit an item still
            // counts in the group's total but adds no size.
            if (it.quantidade != 0 && int(tamanhos.size()) < kMaxTamanhos) {
                // The first order situation found holds for the rest of the group; sizes gathered
                // before it keep "000".
                if (situacao == u"000" && it.temSituacao)
                    situacao = it.situacaoPedido;
                tamanhos.push_back({situacao, it.tamanho, it.quantidade});
            }
            // An item without a tax base leaves the group open unless it is the last, since
            // otherwise the final quantities would never be written.
            if (it.bases == 0 && i + 1 < itens.size())
                continue;
            // The message does not stop the note: the "I" record goes out with "NAO CADASTRADO*"
            // as its product code.
            if (!it.temCodigo)
                dialogos().mostra(QStringLiteral("Produto sem cadastro de produtos para EDI: %1").arg(it.codigo));
            ValoresRegistro vi = base;
            // The closing item supplies the price, taxes and product code for the whole group;
            // only the quantity is a sum.
            vi.insert(it.v);
            vi.insert(QStringLiteral("Seq"), ++seq);
            vi.insert(QStringLiteral("Quantidade"), qtd);
            // A look-up that finds nothing writes blanks, never another row's code.
            const QString codigoOrigem = it.temCodigoOrigem ? it.produtoOrigem : QString();
            // Note 4567 with code ABC gives "0004567", three blanks and ABC padded to 15, 25
            // characters in all. Without a link the fixed text has 24, so this choice and the
            // table chosen below must follow the same test.
            vi.insert(QStringLiteral("Origem"),
                      it.origemNota ? QString::number(*it.origemNota).rightJustified(7, u'0') + QStringLiteral("   ") +
                                          codigoOrigem.leftJustified(15, u' ').left(15)
                                    : QStringLiteral("000000   000000000000000"));
            grava(tabelaI(it.origemNota.has_value()), vi);
            // The size records name the origin product when there is a link, otherwise the
            // client's code, and stay blank where no code was found.
            const QString produtoG = it.origemNota ? codigoOrigem : it.temCodigo ? it.v.value(QStringLiteral("ProdutoCliente")).toString() : QString();
            for (const Tamanho& t : tamanhos)
                grava(tabelaG(), {{QStringLiteral("Num_Nota"), c.numero},
                                  {QStringLiteral("CnpjFilial"), cgcFilial},
                                  {QStringLiteral("OrdCompCli"), it.v.value(QStringLiteral("OrdCompCli"))},
                                  {QStringLiteral("ProdutoG"), produtoG},
                                  {QStringLiteral("Situacao"), t.situacao},
                                  {QStringLiteral("Tamanho"), t.tamanho},
                                  {QStringLiteral("QtdTamanho"), t.quantidade}});
            qtd = 0;
            tamanhos.clear();
            situacao = QStringLiteral("000");
        }

        // Record "V": every receivable, padded to 204, then 76 blanks.
        std::vector<QByteArray> nomes;
        ValoresRegistro vv = base;
        for (const DuplicataExportada& d : duplicatas.daNota(c.cliente, c.entrada, c.numero)) {
            // The names are added in threes, so the size before adding gives 0, 1, 2 and so on,
            // which keeps each receivable's keys apart.
            const QString n = QString::number(nomes.size() / 3);
            nomes.push_back(("D" + n).toLatin1());
            nomes.push_back(("V" + n).toLatin1());
            nomes.push_back(("X" + n).toLatin1());
            vv.insert(QStringLiteral("D") + n, d.numero);
            vv.insert(QStringLiteral("V") + n, d.valor);
            vv.insert(QStringLiteral("X") + n, d.vencimento.toString(QStringLiteral("yyyyMMdd")));
        }
        if (!nomes.empty()) {
            // This table is built per note because its length follows the number of receivables.
            // The names remain in nomes until grava returns, so the character pointers given to
            // the fields stay valid.
            TabelaRegistro tv{0, inicio("'V")};
            int p = 26;
            for (size_t i = 0; i < nomes.size(); i += 3, p += 30) {
                tv.campos.push_back(texto(p, 10, nomes[i].constData()));
                tv.campos.push_back(valor(p + 10, nomes[i + 1].constData()));
                tv.campos.push_back(texto(p + 22, 8, nomes[i + 2].constData()));
            }
            // Each receivable takes 30 positions from 26 on. Two end at 85, so 119 blanks fill 86
            // to 204 and the record is 280 long. Six already end at 205, so no filler is added and
            // the length is 281.
            if (p < 205) {
                tv.campos.push_back(texto(p, 205 - p, ""));
                p = 205;
            }
            tv.campos.push_back(texto(p, 76, ""));
            tv.comprimento = p + 75;
            grava(tv, vv);
        }
        if (!erro.isEmpty()) {
            dialogos().erro(QStringLiteral("Nota %1: %2\nO arquivo desta nota nao foi gravado.").arg(c.numero).arg(erro));
            // The other notes go on; this one still counts as handled, so its second header is not
            // tried in its place.
            continue;
        }

        // Without a chooser, or when it returns no path, the note is not saved and the run
        // continues. A failed save likewise just leaves the path out of the result.
        const std::optional<QString> caminho = o.escolheArquivo ? o.escolheArquivo(nomeArquivoEdiKlin(c.numero)) : std::nullopt;
        if (caminho && ArquivoExportacao::gravaTudo(*caminho, linhas))
            res.arquivos << *caminho;
    }
    // Still null only when no header passed the filters. Notes that failed or were not saved do
    // not bring up this message.
    if (!enviado)
        dialogos().mostra(QStringLiteral("Nenhuma nota fiscal do cliente no período e na faixa de notas."));
    return res;
}

} // namespace krav
