// Models 101 and 102 (also 147 and 180): one page of 66 x 136 each,
// previewed. 101 prints a processing document's goods and industrial
// service as two operations and its number struck twice; 102 prints the
// dangerous goods' UN numbers and notices, the packaging text, the order
// numbers, the redispatch and the bank. Item lines past the free rows run
// over the blocks below, as the forms have them, and the user is told.
#include "core/contexto.h"
#include "core/formato.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

namespace krav {

namespace m101 {
namespace {

// Lays out two invoice forms as text at set rows and columns. Each config function at the end
// fills one ConfigLeiauteNota with a column table and the callbacks for header, after-items block
// and footer, which the shared layout engine runs against a FolhaNota. That sheet carries the
// state: the document, the dialog answers, the current row in f.linha and the running sum in
// f.somaItens. Headers and footer amounts write at absolute rows, while the after-items blocks
// follow f.linha and so depend on where the items stopped.
QString n(const char* formato, ArgFormato v) { return Format(QString::fromLatin1(formato), {v}); }
// Pads with zeros to seven digits, so 1234 prints as 0001234; a longer number is not cut.
QString numero7(int numero) { return n("%7.7d", numero); }

// ---- model 101 --------------------------------------------------------------------

void cabecalho101(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {4, 84}, 19);
    f.escreve(3, 121, numero7(e.chave.numNota));
    // The number again in one cell after a carriage return: the printer
    // strikes it twice at the same place.
    f.escreve(3, 136, QLatin1Char('\r') + QString(120, QLatin1Char(' ')) + numero7(e.chave.numNota));
    // The suffix decides two cells: when it is empty the description and the code stand alone,
    // otherwise both are extended, so they agree about the service.
    const QString sufixo = sufixoCfopMaoDeObra(e, e.valores.totalMaoDeObra, RegraCfopMaoDeObra::PorEstado);
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    f.escreve(9, 1, t.descNatOp.trimmed() + (sufixo.isEmpty() ? QString() : QStringLiteral("/INDUSTRIALIZACAO")));
    f.escreve(9, 45, t.codNatOpe + sufixo);
    GeometriaDestinatario d = destinatarioEmTresLinhas(12);
    d.foneComDdd = true;
    EscreveDestinatario(f, d);
}

LinhaItem linhaItem101()
{
    LinhaItem l;
    // The last column starts at 130 and is seven wide, so it ends at 136, the form's last column;
    // a wider format or a later start would run off the sheet.
    l.colunas = {{CampoItem::Codigo, 4, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 12},
                 {CampoItem::Classe, 72, QStringLiteral("%2.2d")},
                 {CampoItem::SitTribut, 75},
                 {CampoItem::UnidadeItem, 79},
                 {CampoItem::Quantidade, 85, QStringLiteral("%7.2f")},
                 {CampoItem::Unitario, 93, QStringLiteral("%9.4f")},
                 {CampoItem::Total, 107, QStringLiteral("%12.2f")},
                 {CampoItem::AliqIcmsArredondada, 122, QStringLiteral("%2d")},
                 {CampoItem::IpiArredondada, 127, QStringLiteral("%2d")},
                 {CampoItem::ValorIpi, 130, QStringLiteral("%7.2n")}};
    l.descricao = descricaoImpressaModelos75e82;
    // The goods under the nature's description, the service under
    // "INDUSTRIALIZACAO"; each operation's total takes its IPI.
    l.secoes = GeometriaSecoes{12, 107, QString(), QStringLiteral("INDUSTRIALIZACAO"),
                               QStringLiteral("VALOR TOTAL DO DESCONTO:"), false};
    l.somaComIpi = true;
    return l;
}

void depoisDosItens101(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // Dereferences the optional that linhaItem101 fills, so the sections must stay set there.
    // Closing them comes first, so that the last operation is finished before the bonus line and
    // the observations take the next rows.
    FechaSecoes(f, *f.config.linhaItem.secoes);
    GeometriaBonificacao b{{12, 24, 39, 41, 47, 49, 65}, QStringLiteral("%12.2f")};
    b.baseDoDocumento = true;
    EscreveBonificacao(f, b);
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 12, o);
    }
    EscreveLocalEntregaCidade(f, 12, 31);
}

void rodape101(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    const Moeda produtos = e.btIcms + e.biIcms + e.boIcms;
    f.escreve(42, 8, n("%12.2n", e.btIcms));
    f.escreve(42, 35, n("%12.2n", e.vlrIcms + v.icmsMaoDeObra));
    f.escreve(42, 122, n("%12.2n", produtos));
    f.escreve(44, 8, n("%12.2n", e.freteNo));
    f.escreve(44, 90, n("%12.2n", e.vlrIpi));
    // Freight 10.00, bases 100.00, labour 50.00 and IPI 5.00 give 165.00; for type 4, where
    // vlrNota replaces the bases, a vlrNota of 80.00 gives 145.00.
    f.escreve(44, 122, n("%12.2n", e.freteNo + (e.chave.tipoNota == 4 ? e.vlrNota : produtos) + v.totalMaoDeObra + e.vlrIpi));
    GeometriaTransportadora t{{47, 1}, {47, 79}, {47, 89}, {47, 102}, {47, 115}, {49, 1}, {49, 65}, {49, 108}, {49, 115}};
    t.nomeECgcDestinatario = true;
    EscreveTransportadora(f, t);
    EscreveVolumes(f, {51, {1, 20, 58, 90, 108, 125}, false});
    f.linha = EscreveLegendaRotulada(f, {53, 1}, {2, 14, 26, 38, 50});
    EscreveCarimboNatureza(f, 67, 1);
    // One row left empty; the first line below row 56, the second below 57.
    const int vazia = f.linha + 1;
    // value() yields an empty text past the end of the list, so a missing answer is harmless. An
    // empty first line does not pull the second one up.
    const QString l1 = f.dialogos.complementares.value(0), l2 = f.dialogos.complementares.value(1);
    if (vazia < 56 && !l1.isEmpty())
        f.escreve(vazia + 1, 1, l1);
    // With f.linha at 53 the lines go to rows 55 and 56; at 54 the first still goes to 56 and the
    // second is dropped without notice.
    if (vazia + 2 < 57 && !l2.isEmpty())
        f.escreve(vazia + 2, 1, l2);
    if (!e.ocDoClie.isEmpty())
        f.escreve(58, 1, e.ocDoClie);
    if (e.codVend1 != 0 && e.vendedor1) {
        f.escreve(59, 16, QString::number(e.codVend1));
        f.escreve(59, 27, *e.vendedor1);
    }
    f.escreve(63, 125, numero7(e.chave.numNota));
}

// ---- model 102 --------------------------------------------------------------------

/// The data texts of model 102's form, kept as the form has them.
const QString kInflamaveis = QStringLiteral("-->LIQUIDOS INFLAMAVEIS N.E.: NO.ONU 1993, CLASSE RISCO:3, EMBALAGEM:2");
// rodape102 reads entries 0 and 1 by index, for rows 35 and 36; a third text added here would not
// print, and removing one would read past the end.
const QStringList kSemOnu{QStringLiteral("PRODUTOS C/No DA ONU \"0\" NAO CONSTAM NA LISTA DE PRODUTOS PERIGOSOS E NAO ESTAO"),
                          QStringLiteral("SUJEITOS AS EXIGENCIAS DO DECRETO 95.044 DE 05/88 E PORTARIA No 2941 DE 05/88")};
const QStringList kAcondicionamento{QStringLiteral("Os produtos constantes nesta NF estao devidamente acondicionados"),
                                    QStringLiteral("para suportar os riscos normais de carga, transporte e descarga")};
const QStringList kSuspensaoIpi102{QStringLiteral("SAIDA COM SUSPENSAO DE IPI - MEDIDA PROVISORIA 66,"),
                                   QStringLiteral("ARTIGO 31, INCISO II, PARAGRAFO 6.")};

// Spaces count as no number, and so does a lone "0"; "00" would count as one.
bool semOnu(const QString& c) { return c.trimmed().isEmpty() || c.trimmed() == QLatin1String("0"); }

/// Which UN kinds the printed products have: any without a number, any
/// with one.
std::pair<bool, bool> produtosOnu(const EntradaImpressaoNota& e)
{
    // Both flags can be true for a mixed document, and both stay false when no item has a product.
    // The second brings the flammable-liquids line after the items, the first the notice in the
    // footer.
    bool sem = false, com = false;
    for (const ItemImpressao& i : e.itens)
        if (i.produto)
            (semOnu(i.produto->codOnu) ? sem : com) = true;
    return {sem, com};
}

/// The items' order numbers, each new one followed by "/".
QString listaPedidos(const EntradaImpressaoNota& e)
{
    // Merges only neighbouring repeats: 5, 5, 7, 5 gives "5/7/5/". Items with order 0 are passed
    // over without being remembered, so 5, 0, 5 gives "5/".
    QString r;
    int ultimo = 0;
    for (const ItemImpressao& i : e.itens)
        if (i.ordCompra != 0 && i.ordCompra != ultimo) {
            ultimo = i.ordCompra;
            r += QString::number(i.ordCompra) + QLatin1Char('/');
        }
    return r;
}

void cabecalho102(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.escreve(3, 128, numero7(e.chave.numNota));
    EscreveMarca(f, {3, 83}, 20);
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    f.escreve(8, 1, t.descNatOp.left(30));
    f.escreve(8, 40, t.codNatOpe);
    GeometriaDestinatario d = destinatarioEmTresLinhas(11);
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {18, 6, {1, 49, 97}, 14, 30, QStringLiteral("%10.2n"), false});
}

/// Sold by the litre with pieces: the pieces under the price's unit.
ValoresLinhaItem valores102(const FolhaNota&, const ItemImpressao& i, double quantidade)
{
    // The total is worked out first and kept, so swapping the quantity below changes only what is
    // shown. With 60 litres at 2.00 in 3 pieces the line reads LT, 3, 2.00 and 120.00.
    ValoresLinhaItem v = valoresLinhaItem(i, quantidade, RegraTotalItem::PrecoVezesQuantidade);
    if (i.unidPreco.toUpper() == QLatin1String("LT") && i.qtdPecas > 0) {
        v.unidade = i.unidPreco;
        v.quantidade = i.qtdPecas;
    } else {
        v.unidade = i.unidPad;
    }
    return v;
}

LinhaItem linhaItem102()
{
    LinhaItem l;
    // The description's 32 characters end at column 34, which leaves room for the formula item102
    // writes at 37; the risk class goes at 48, between the UN number and the fiscal class.
    l.colunas = {{CampoItem::Descricao, 3},
                 {CampoItem::CodigoOnu, 44, {}, 0, true},
                 {CampoItem::ClasseFiscalTexto, 52},
                 {CampoItem::SitTribut, 65},
                 {CampoItem::UnidadeLinha, 70},
                 {CampoItem::Quantidade, 77, QStringLiteral("%9.2f")},
                 {CampoItem::Unitario, 91, QStringLiteral("%7.2f")},
                 {CampoItem::Total, 106, QStringLiteral("%12.2n")},
                 {CampoItem::AliqIcmsInteira, 122, QStringLiteral("%2.2d")},
                 {CampoItem::IpiArredondada, 126, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 130, QStringLiteral("%7.2n")}};
    // The product's second name, else the item's; the formula's colour.
    l.descricao = [](const EntradaImpressaoNota&, const ItemImpressao& i) {
        QString nome = i.produto && !i.produto->nome2.isEmpty() ? i.produto->nome2 : i.descrProd;
        if (i.corFormula)
            nome += QLatin1Char(' ') + *i.corFormula;
        return Format(QStringLiteral("%-32s"), {nome});
    };
    l.valores = valores102;
    return l;
}

/// Installation 147 marks an item with a taxed base and an exempt or
/// other one; the formula and the product's risk class beside the UN
/// number.
void item102(FolhaNota& f, const ItemImpressao& i, double quantidade)
{
    if (contexto().FatModNf == 147 && i.btIcms != Moeda() && i.biIcms + i.boIcms != Moeda())
        f.escreve(f.linha, 1, QStringLiteral("*"));
    // The mark before this call and the fields after it all aim at f.linha, so they share the
    // item's row only while the call leaves f.linha where it was.
    EscreveLinhaItem(f, f.config.linhaItem, i, quantidade);
    f.escreve(f.linha, 37, i.formula);
    if (i.produto)
        f.escreve(f.linha, 48, QLatin1Char('-') + i.produto->classeRisco);
}

void depoisDosItens102(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    if (produtosOnu(e).second) {
        f.avanca();
        f.escreve(f.linha, 4, kInflamaveis);
    }
    EscreveBonificacao(f, {{15, 27, 39, 41, 47, 49, 65}});
    // vlrDescon only decides whether the line appears; the amount is derived. Freight 10.00 plus
    // items 200.00 less bases 190.00 prints 20.00, so f.somaItens must be complete by now.
    if (e.vlrDescon != Moeda()) {
        f.avanca();
        f.escreve(f.linha, 15, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 102, n("%12.2n", e.freteNo + f.somaItens - (e.btIcms + e.biIcms + e.boIcms)));
    }
    // Leaves a row free only when the nature has a stamp in the table, so a document without one
    // gets no gap.
    if (e.natureza && e.carimbos.count(e.natureza->carCodigo))
        ++f.linha;
    EscreveCarimboNatureza(f, 55, 4);
    EscreveCarimbosDocumento(f, 1, carimboEmDuasLinhas);
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 1, o);
    }
    EscreveLocalEntrega(f, 1, 19, false);
}

void rodape102(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    if (produtosOnu(e).first)
        for (int k = 0; k < 2; ++k)
            f.escreve(35 + k, 1, kSemOnu[k]);
    const QString zero = n("%12.2n", Moeda());
    f.escreve(39, 1, n("%12.2n", e.btIcms));
    f.escreve(39, 35, n("%12.2n", e.vlrIcms));
    f.escreve(39, 70, zero);
    f.escreve(39, 100, zero);
    f.escreve(39, 120, n("%12.2n", e.btIcms + e.biIcms + e.boIcms));
    f.escreve(41, 1, n("%12.2n", e.freteNo));
    f.escreve(41, 43, zero);
    f.escreve(41, 70, zero);
    f.escreve(41, 92, n("%12.2n", e.vlrIpi));
    f.escreve(41, 120, n("%12.2n", e.vlrNota));
    EscreveTransportadora(f, {{44, 1}, {44, 60}, {44, 93}, {44, 108}, {44, 115}, {46, 1}, {46, 65}, {46, 108}, {46, 115}});
    GeometriaVolumes vol{48, {1, 20, 45, 70, 113, 127}, false};
    vol.formatoPeso = QStringLiteral("%10.3n");
    EscreveVolumes(f, vol);
    for (int k = 0; k < 2; ++k)
        f.escreve(51 + k, 1, kAcondicionamento[k]);
    // Row 52 holds the second packaging line; from here each optional line takes the next row, so
    // the texts close up when some are missing.
    int r = 52;
    if (e.ipiSuspenso)
        for (const QString& t : kSuspensaoIpi102)
            f.escreve(++r, 1, t);
    const QString pedidos = listaPedidos(e);
    if (contexto().FatModNf != 147 && !pedidos.isEmpty())
        f.escreve(++r, 1, QStringLiteral("Pedido: ") + pedidos);
    if (!e.ocDoClie.isEmpty())
        f.escreve(++r, 1, QStringLiteral("Ord.Compra: ") + e.ocDoClie);
    // The row is taken inside the test, so it is used up even if the text no longer fits. After
    // two suspension lines, the orders and the client's order, r is 56; the redispatch then gets
    // 57 and is dropped, which keeps that row for the seller.
    if (!f.dialogos.redespacho.isEmpty() && ++r < 57)
        f.escreve(r, 1, QStringLiteral("Redespacho: ") + f.dialogos.redespacho);
    const std::vector<ParcelaImpressao> parcelas = e.parcelasDoDocumento(1);
    // Looks up only the first instalment's bank. With no instalments the iterator is end(), which
    // avoids front() on an empty vector and skips the block.
    const auto banco = parcelas.empty() ? e.nomesBancos.end() : e.nomesBancos.find(parcelas.front().codBanco);
    if (banco != e.nomesBancos.end() && ++r < 57) {
        f.escreve(r, 1, QStringLiteral("Banco:"));
        f.escreve(r, 8, banco->second);
    }
    for (const QString& o : e.observacoesComplementares)
        if (r + 1 <= 56)
            f.escreve(++r, 1, o);
    if (e.vendedor1) {
        f.escreve(57, 1, QStringLiteral("Vendedor:"));
        f.escreve(57, 11, *e.vendedor1);
    }
    f.escreve(62, 127, numero7(e.chave.numNota));
}

} // namespace
} // namespace m101

const ConfigLeiauteNota& configModelo101()
{
    // Built on the first call and shared by later ones; the returned reference stays valid until
    // the program ends.
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo101", 66, 136, 24);
        c.controles = {{{1, 1}, QStringLiteral("\x0F")}};
        // The footer's first amounts are on row 42, so this limit must move together with
        // rodape101.
        c.ultimaLinhaLivre = 41;
        c.cabecalho = m101::cabecalho101;
        c.linhaItem = m101::linhaItem101();
        c.depoisDosItens = m101::depoisDosItens101;
        c.rodape = m101::rodape101;
        return c;
    }();
    return c;
}

const ConfigLeiauteNota& configModelo102()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo102", 66, 136, 23);
        c.passos = {PassoPreImpressao::TipoImpressao, PassoPreImpressao::ModoTexto};
        c.controles = {{{1, 1}, QStringLiteral("\x0F")}};
        c.ultimaLinhaLivre = 34;
        c.cabecalho = m101::cabecalho102;
        c.linhaItem = m101::linhaItem102();
        // item102 calls EscreveLinhaItem itself; without that call the columns set above would not
        // be printed.
        c.item = m101::item102;
        c.depoisDosItens = m101::depoisDosItens102;
        c.rodape = m101::rodape102;
        return c;
    }();
    return c;
}

} // namespace krav
