/*
 * Lays out a document as a plain text listing, shows it in the preview and prints it if the user
 * goes on. The top of the page has fixed rows; from the items down, a running row number is passed
 * along, and each block moves it before writing. The item loop also feeds two collectors printed
 * further down: the size grid, drawn as a table after the totals of the items, and the fiscal
 * classes, whose numbers in the item rows are explained by a legend near the end.
 */
#include "invoiceprint/consulta_nota.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/formato.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoiceprint/familia_leiaute.h"
#include "print/TfoNFGobezPreview.h"
#include "print/motor_impressao.h"

namespace krav {

namespace {

/// "%N.Nd": a grid entry is built for every sized item of a print, so the
/// usual numbers skip the pattern's parse; a negative one keeps its sign
/// where the pattern puts it.
QString comZeros(qint64 v, int largura)
{
    // Padding a negative number from the left would put the zeros before the sign, -5 becoming
    // "00-5", so it goes through the pattern instead. Both marks take the width: 6 makes "%6.6d".
    // A number wider than the field is kept whole.
    if (v < 0)
        return Format(QStringLiteral("%%1.%1d").arg(largura), {v});
    return QString::number(v).rightJustified(largura, QLatin1Char('0'));
}

} // namespace

// Entries beyond the limit are dropped silently, as is an entry whose size would need one column
// too many. Sizes already known go on being accepted after the columns have run out.
void GradeTamanhos::adiciona(int item, const QString& tamanho, qint64 quantidade, int pedido, int itemPedido)
{
    if (int(entradas_.size()) >= MaximoEntradas)
        return;
    // "%4.4s": the first four characters, right-aligned in four.
    const QString t = tamanho.left(4).rightJustified(4, QLatin1Char(' '));
    // Sizes are compared after the cut and the padding, so "GRANDE" and "GRAN" share a column.
    if (!tamanhos_.contains(t)) {
        if (tamanhos_.size() >= MaximoTamanhos)
            return;
        tamanhos_ << t;
    }
    entradas_.push_back({comZeros(item, 2), t, QString::number(quantidade).rightJustified(4, QLatin1Char(' ')),
                         comZeros(pedido, 6), comZeros(itemPedido, 2)});
}

// Sorts a copy by character code and leaves the stored order alone. As the texts are
// right-aligned, shorter numbers come first: "  38" sorts before " 100".
QStringList GradeTamanhos::tamanhos() const
{
    QStringList t = tamanhos_;
    std::sort(t.begin(), t.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return t;
}

// Draws the empty frame of one row for k sizes; the caller then writes the values over it. The
// left part fills columns 13 to 25, size i starts at 21 + 5 * i, and the order part follows at 26
// + 5 * k, which is 41 for three sizes.
void ImprimeLinhaGradeVazia(MotorImpressao& m, int linha, int k)
{
    m.LinhaAtual = linha;
    m.ImprimeTextoPosicao(linha, 13, QStringLiteral("|        |  |"));
    for (int i = 1; i <= k; ++i)
        m.ImprimeTextoPosicao(linha, 21 + 5 * i, QStringLiteral("    |"));
    m.ImprimeTextoPosicao(linha, 26 + 5 * k, QStringLiteral("      |    |"));
}

// Returns the last row written, or the row it was given when there are no entries, so the caller
// can go on from the result either way.
int ImprimeGradeTamanhos(MotorImpressao& m, int linha, const GradeTamanhos& g)
{
    if (g.entradas().empty())
        return linha;
    const QStringList tamanhos = g.tamanhos();
    const int k = int(tamanhos.size());
    // The first size gets column 26 and each further one 5 more. The lookup finds a column for
    // each entry because adiciona stores the size before the entry.
    auto coluna = [&](const QString& t) { return 21 + 5 * (int(tamanhos.indexOf(t)) + 1); };
    // With its two corners the border is 5 * k + 25 wide, as the rows are: 13 on the left, 5 per
    // size and 12 on the right. Three sizes give 40 characters, columns 13 to 52.
    const QString borda = QLatin1Char('+') + QString(5 * k + 23, QLatin1Char('-')) + QLatin1Char('+');
    QString separador = QStringLiteral("|-----------|");
    for (int i = 0; i < k; ++i)
        separador += QStringLiteral("----|");
    separador += QStringLiteral("------|----|");

    int r = linha;
    m.ImprimeTextoPosicao(++r, 13, borda);
    m.ImprimeTextoPosicao(++r, 13, QStringLiteral("|Grade      |"));
    for (const QString& t : tamanhos)
        m.ImprimeTextoPosicao(r, coluna(t), t + QLatin1Char('|'));
    m.ImprimeTextoPosicao(r, 26 + 5 * k, QStringLiteral("Pedido|Item|"));
    m.ImprimeTextoPosicao(++r, 13, separador);
    ImprimeLinhaGradeVazia(m, ++r, k);
    m.ImprimeTextoPosicao(r, 13, QStringLiteral(" Item/Qtd "));
    const EntradaGrade* anterior = nullptr;
    for (const EntradaGrade& e : g.entradas()) {
        // A new row starts when the item changes, so the sizes of an item share a row as long as
        // its entries follow each other, which holds for entries added in item order.
        if (anterior && anterior->item != e.item) {
            m.ImprimeTextoPosicao(++r, 13, separador);
            ImprimeLinhaGradeVazia(m, ++r, k);
        }
        m.ImprimeTextoPosicao(r, 23, e.item + QLatin1Char(' '));
        m.ImprimeTextoPosicao(r, 26 + 5 * k, e.pedido + QLatin1Char(' '));
        m.ImprimeTextoPosicao(r, 35 + 5 * k, e.itemPedido + QLatin1Char(' '));
        m.ImprimeTextoPosicao(r, coluna(e.tamanho), e.quantidade + QLatin1Char(' '));
        anterior = &e;
    }
    m.ImprimeTextoPosicao(++r, 13, borda);
    return r;
}

namespace {

QString n12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }

// The client's state picks the group and the year the length: RS gives 5124 from 2003 on and 513
// before, other states 6124 and 613. A document without a client counts as outside RS.
QString cfopMaoDeObra(const EntradaImpressaoNota& e)
{
    const bool rs = e.cliente && e.cliente->estado == QLatin1String("RS");
    if (e.chave.dtEntrada.year() >= 2003)
        return rs ? QStringLiteral("5124") : QStringLiteral("6124");
    return rs ? QStringLiteral("513") : QStringLiteral("613");
}

} // namespace

void ImprimeNotaConsulta(const EntradaImpressaoNota& e, MotorImpressao& m)
{
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    const bool gunrivas = ctx.NomeFilialAtual.contains(QStringLiteral("GUNRIVAS"));
    const ValoresDocumento& v = e.valores;
    // A missing client or nature becomes an empty value, so the captions still print, with blanks
    // after them.
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    auto escreve = [&](int l, int col, const QString& texto) { m.ImprimeTextoPosicao(l, col, texto); };

    m.ModoImpressao = QLatin1Char('T');
    m.NumeroPagina = 1;
    m.QtdLinhasPagina = fat == 209 ? 130 : 66;
    m.QtdColunasPagina = 136;
    m.LinhaAtual = 1;
    m.LimpaPagina();

    escreve(4, 1, QStringLiteral("Nota Fiscal Nro :") + Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    // This compares text, character by character, not numbers: "512" and "5102" both count as
    // Saida, while "500" itself and "1102" are Entrada.
    escreve(4, 50, e.natOper > QLatin1String("500") ? QStringLiteral("Saida: XX") : QStringLiteral("Entrada: XX"));
    escreve(8, 1, QStringLiteral("Natureza Operacao:"));
    escreve(8, 20, t.descNatOp);
    escreve(8, 50, t.codNatOpe);
    if (!t.codNatOpe.isEmpty())
        escreve(8, 54, QLatin1Char('.') + t.complNatOp);
    if (v.totalMaoDeObra != Moeda()) {
        escreve(9, 20, QStringLiteral("MAO DE OBRA"));
        escreve(9, 50, cfopMaoDeObra(e));
    }
    escreve(11, 1, QStringLiteral("CLIENTE"));
    escreve(12, 1, QStringLiteral("Nome..:") + c.nome);
    escreve(12, 50, QStringLiteral("Codigo:") + QString::number(e.chave.codClifor));
    escreve(12, 80, QStringLiteral("CGC:") + c.cgc);
    escreve(12, 110, QStringLiteral("Data:") + DateToStr(e.chave.dtEntrada));
    escreve(14, 1, QStringLiteral("Ender.:") + c.endereco.trimmed() + QLatin1Char(',') + c.numero);
    escreve(14, 50, QStringLiteral("Bairro:") + c.bairro);
    escreve(14, 80, QStringLiteral("Cep:") + c.cep);
    escreve(16, 1, QStringLiteral("Cidade: ") + c.cidade);
    escreve(16, 50, QStringLiteral("Fone..: ") + c.ddd);
    escreve(16, 60, c.telefone1);
    escreve(16, 72, QStringLiteral("UF:") + c.estado);
    escreve(16, 80, QStringLiteral("I.E: ") + c.inscEst);

    escreve(19, 1, QStringLiteral("DUPLICATAS"));
    escreve(20, 1, QStringLiteral("Duplicata     Vencimento      Valor   Duplicata     Vencimento      Valor   "
                                  "Duplicata     Vencimento      Valor   "));
    {
        // Three instalments per row, at columns 1, 39 and 77; the next step gives 115, which
        // passes 100 and wraps to the following row.
        int r = 21, col = 1;
        for (const ParcelaImpressao& p : e.parcelasDoDocumento(int(e.parcelas.size()))) {
            escreve(r, col, p.duplicata);
            escreve(r, col + 14, textoVencimento(p, true));
            escreve(r, col + 25, Format(QStringLiteral("%10.2n"), {p.valor}));
            col += 38;
            if (col > 100) {
                col = 1;
                ++r;
            }
        }
    }

    escreve(23, 1, QStringLiteral("ITENS"));
    escreve(24, 1, QStringLiteral("Codigo  Descricao dos Produtos                         C.F  S.T  Unid.  Quantidade  "
                                  "Valor Unit  valor Total  % ICMS % IPI  Valor IPI "));
    // Holds the last row used, here the column titles' second row at most, and the writers below
    // advance it before writing, so the first line of the items lands on row 26.
    int linha = 25;
    ClassesFiscais classes;
    GradeTamanhos grade;
    // Quantity of the items without a base, waiting for the next item that has one.
    double carregada = 0;
    int numero = 1;
    Moeda totalProdutos, totalOperacao, ultimoTotal;
    bool servicos = false;
    for (const ItemImpressao& i : e.itens) {
        if (v.totalMaoDeObra != Moeda()) {
            if (i.numItem == 1) {
                escreve(++linha, 13, t.descNatOp.trimmed());
                totalOperacao = Moeda();
            }
            // The heading for services appears once, at the first labour item. A positive subtotal
            // of the goods before it is printed first, and the sum then restarts for the services.
            if (i.maoDeObra() && !servicos) {
                if (totalOperacao > Moeda()) {
                    escreve(++linha, 13, QStringLiteral("TOTAL DESTA OPERACAO:"));
                    escreve(linha, 104, n12(totalOperacao));
                }
                escreve(++linha, 13, QStringLiteral("SERVICOS"));
                totalOperacao = Moeda();
                servicos = true;
            }
        }
        // An item without a base gets no row; its quantity is added to the next item with one.
        // Quantities 3 and 2 without a base followed by 5 with one print as a single row of 10,
        // when the conversion is 1.
        if (!i.temBase()) {
            carregada += i.quantidade;
        } else {
            ++linha;
            escreve(linha, 1, Format(QStringLiteral("%6.6d"), {i.codReduz}));
            QString descricao = i.descrProd;
            const bool pesado = fat == 95 && !gunrivas;
            if (fat == 75 && e.complNatOp == QLatin1String("D") && i.numItem < 1000)
                descricao += QStringLiteral(" S/NF") + i.ordCompCli;
            if (fat == 131 || (fat == 95 && gunrivas)) {
                // Cut to 35 characters, the description runs from column 9 to 43 and leaves the
                // formula at column 45 free.
                descricao = descricao.left(35);
                escreve(linha, 45, i.formula);
            } else if (pesado) {
                // The weight is appended before the cut, so that the text with it stays within the
                // 35 characters too.
                if (i.quantidade < 1)
                    descricao += QStringLiteral(" (") + Format(QStringLiteral("%.4n"), {i.quantidade}) + QStringLiteral(" gr)");
                descricao = descricao.left(35);
                escreve(linha, 45, i.formula);
            }
            escreve(linha, 9, descricao);
            double conversao = 1;
            if (i.produto) {
                escreve(linha, 57, Format(QStringLiteral("%2.2d"), {classes.posicao(i.produto->clasFisc)}));
                escreve(linha, 66, i.produto->unidPad);
                conversao = i.produto->conversao;
            }
            escreve(linha, 62, i.sitTribut);
            // The carried quantity is included and the sum converted to the product's unit; an
            // item without a product uses 1. The total is then rounded from the unrounded
            // quantity, not from the two decimals printed.
            const double quantidade = (carregada + i.quantidade) / conversao;
            const Moeda total = Moeda::deDouble(ArredondaAbnt(2, i.precoUnit.paraDouble() * quantidade));
            // Less than one unit is shown as a quantity of 1.00 with the row's total as its price,
            // so that the printed figures still multiply out: 0.25 at 80.00 prints as 1.00 at
            // 20.000.
            if (pesado && i.quantidade < 1) {
                escreve(linha, 74, Format(QStringLiteral("%9.2n"), {1.0}));
                escreve(linha, 85, Format(QStringLiteral("%10.3n"), {total}));
            } else {
                escreve(linha, 74, Format(QStringLiteral("%9.2n"), {quantidade}));
                escreve(linha, 85, Format(QStringLiteral("%10.3n"), {i.precoUnit}));
            }
            escreve(linha, 96, n12(total));
            escreve(linha, 114, Format(QStringLiteral("%2.2d"), {Trunc(i.aliqIcms)}));
            // The rate is worked back from the amounts and loses its decimals: 10.00 on a base of
            // 200.00 gives 5. A zero base prints 0 and avoids the division.
            const qint64 ipi = i.btIpi == Moeda() ? 0 : Trunc(i.vlrIpi.paraDouble() / i.btIpi.paraDouble() * 100);
            escreve(linha, 120, Format(QStringLiteral("%2.2d"), {ipi}));
            escreve(linha, 127, Format(QStringLiteral("%6.2n"), {i.vlrIpi}));
            totalProdutos += total;
            totalOperacao += total;
            ultimoTotal = total;
        }
        // Items without a base enter the grid as well, under the number of the row their quantity
        // is carried to, since numero moves on after an item with a base.
        if (!i.tamanho.isEmpty())
            grade.adiciona(numero, i.tamanho, Trunc(i.quantidade), i.ordCompra, i.itOrdComp);
        if (i.temBase()) {
            carregada = 0;
            ++numero;
        }
    }

    if (e.percBonif != 0) {
        linha += 2;
        escreve(linha, 1, QStringLiteral("Bonificacao:"));
        escreve(linha, 27, n12(e.vlrBonifi + ultimoTotal));
        escreve(linha, 39, QStringLiteral("%"));
        escreve(linha, 41, Format(QStringLiteral("%5.2f"), {e.percBonif}));
        escreve(linha, 47, QStringLiteral("="));
        escreve(linha, 49, n12(e.vlrBonifi));
        escreve(linha, 65, n12(e.vlrNota));
    }
    // The discount is the difference between the rows' totals and the document's three base
    // amounts: 1000.00 of products against 950.00 prints 50.00. A zero difference leaves the block
    // out.
    const Moeda desconto = totalProdutos - (e.btIcms + e.biIcms + e.boIcms);
    if (desconto != Moeda()) {
        linha += 2;
        escreve(linha, 1, QStringLiteral("TOTAL DESCONTO:"));
        escreve(linha, 96, n12(desconto));
    }
    linha += 2;
    m.LinhaAtual = linha;
    // The grid returns its last row, so the stamps continue below it; without sizes the row is
    // unchanged.
    linha = ImprimeGradeTamanhos(m, linha, grade);

    for (int codigo : v.carimbos) {
        // Code 0 marks an empty slot and is sent straight to the end iterator, like a code that
        // has no stamp, so both are skipped.
        const auto it = codigo ? e.carimbos.find(codigo) : e.carimbos.end();
        if (it == e.carimbos.end())
            continue;
        const CarimboImpressao& s = it->second;
        // The second text is split at 35 characters: the first part completes line one, the next
        // 35 open line two ahead of the third text. A line left empty takes no row.
        const QString l1 = (s.desc1.trimmed() + s.desc2.left(35)).trimmed();
        const QString l2 = s.desc2.mid(35, 35).trimmed() + s.desc3.trimmed();
        for (const QString& l : {l1, l2})
            if (!l.isEmpty())
                escreve(++linha, 1, l);
    }
    for (const QString& o : e.observacoes) {
        linha += 2;
        escreve(linha, 10, o);
    }
    if (!c.endEnt.trimmed().isEmpty()) {
        linha += 2;
        escreve(linha, 10, QStringLiteral("LOCAL DE ENTREGA:"));
        escreve(linha, 28, c.endEnt.trimmed() + QLatin1Char(',') + c.numEnt.trimmed() + QStringLiteral(" - ") +
                               c.baiEnt.trimmed() + QStringLiteral(" - ") + c.cidEnt.trimmed() + QStringLiteral(" - ") +
                               c.estEnt.trimmed());
    }
    if (v.totalMaoDeObra != Moeda() && e.filial.percIssqn != 0) {
        linha += 2;
        escreve(linha, 1, QStringLiteral("VALORES DA MAO DE OBRA"));
        ++linha;
        escreve(linha, 1, QStringLiteral("% ISSQN :") + Format(QStringLiteral("%4.2n"), {e.filial.percIssqn}));
        // The tax is worked out here from the branch's percentage: 5 percent of 300.00 of labour
        // gives 15.00.
        escreve(linha, 50, QStringLiteral("Valor ISSQN:") +
                               Format(QStringLiteral("%10.2n"), {e.filial.percIssqn * v.totalMaoDeObra.paraDouble() / 100}));
        escreve(linha, 100, QStringLiteral("Valor Mao Obra:") + n12(v.totalMaoDeObra));
    }
    linha += 5;
    escreve(linha, 1, QStringLiteral("TOTAIS"));
    ++linha;
    escreve(linha, 1, QStringLiteral("Base de Calculo:") + n12(e.btIcms));
    escreve(linha, 50, QStringLiteral("Valor ICMS.:") + n12(e.vlrIcms));
    escreve(linha, 100, QStringLiteral("Valor Produtos: ") + n12(e.boIcms + e.biIcms + e.btIcms));
    linha += 2;
    escreve(linha, 1, QStringLiteral("Valor Frete....:") + n12(e.freteNo));
    escreve(linha, 50, QStringLiteral("Valor IPI..:") + n12(e.vlrIpi));
    // Labour is added on top of the note's value here, while the products' value above is the sum
    // of the three base amounts without it.
    escreve(linha, 100, QStringLiteral("Valor Total...: ") + n12(e.vlrNota + v.totalMaoDeObra));

    // The vehicle's plate and state come from the values entered in the transport dialog; the
    // carrier's own data comes from the document.
    const DialogosNota& d = dialogosNota();
    const TransportadoraImpressao tr = e.transportadora.value_or(TransportadoraImpressao{});
    linha += 2;
    escreve(linha, 1, QStringLiteral("TRANSPORTADORA"));
    ++linha;
    escreve(linha, 1, QStringLiteral("Nome   :") + tr.nome);
    escreve(linha, 50, QStringLiteral("Frete por Conta : ") + e.frtCifFob);
    escreve(linha, 75, QStringLiteral("Placa: ") + d.transporte.valor(QStringLiteral("EPlacaVeiculo")));
    escreve(linha, 92, QStringLiteral("UF: ") + d.transporte.valor(QStringLiteral("EUfVeiculo")));
    escreve(linha, 107, QStringLiteral("CGC:") + tr.cgc);
    linha += 2;
    // A carrier named DESTINATARIO means the recipient carries the goods, so the client's address
    // fills the carrier's fields.
    if (tr.nome.trimmed() != QLatin1String("DESTINATARIO")) {
        escreve(linha, 1, QStringLiteral("Ender:") + tr.endereco);
        escreve(linha, 50, QStringLiteral("Cidade: ") + tr.cidade);
        escreve(linha, 92, QStringLiteral("UF: ") + tr.estado);
        escreve(linha, 107, QStringLiteral("I.E: ") + tr.inscEst);
    } else {
        escreve(linha, 1, QStringLiteral("Ender: ") + c.endereco);
        escreve(linha, 50, QStringLiteral("Cidade: ") + c.cidade);
        escreve(linha, 92, QStringLiteral("UF: ") + c.estado);
        escreve(linha, 107, QStringLiteral("I.E: ") + c.inscEst);
    }
    linha += 2;
    escreve(linha, 1, QStringLiteral("Volumes: ") + e.qtVolume);
    escreve(linha, 30, QStringLiteral("Especie: ") + e.especVolu);
    escreve(linha, 60, QStringLiteral("Marca: ") + e.marca);
    escreve(linha, 88, QStringLiteral("Numero: ") + e.numerVolu);
    escreve(linha, 105, QStringLiteral("P.Bruto: ") + e.pesoBrut);
    escreve(linha, 122, QStringLiteral("P.Liquido: ") + e.pesoLiqui);

    linha += 2;
    escreve(linha, 1, QStringLiteral("Cl.Fiscal: "));
    {
        // The legend numbers the classes from 1 in list order, and this must agree with the
        // positions printed in column 57 of the items. Five fit on the first line, at columns 12
        // to 60; k isn't reset at the wrap because it is the printed number.
        int col = 12, k = 0;
        for (const QString& classe : classes.classes()) {
            ++k;
            escreve(linha, col, Format(QStringLiteral("%2.2d"), {k}) + QLatin1Char('-'));
            escreve(linha, col + 3, classe);
            col += 12;
            if (k == 5) {
                ++linha;
                col = 12;
            }
        }
    }
    if (e.vendedor1) {
        ++linha;
        escreve(linha, 1, QStringLiteral("VENDEDOR:"));
        escreve(linha, 10, QString::number(e.codVend1));
        escreve(linha, 20, *e.vendedor1);
    }
    linha += 2;
    const QString edit1 = d.dadosComplementares.valor(QStringLiteral("Edit1"));
    const QString edit2 = d.dadosComplementares.valor(QStringLiteral("Edit2"));
    if (!edit1.isEmpty())
        escreve(linha, 1, edit1);
    ++linha;
    // The second complementary line is printed just while its row is below 59; its row is taken
    // even when the first line was empty.
    if (!edit2.isEmpty() && linha < 59)
        escreve(linha, 1, edit2);

    // Closed without printing, the listing opens no output at all: an empty
    // spool file would only reach the viewer.
    if (!MostraPreviewPagina(m))
        return;
    m.SelecionaTipoImpressao();
    if (m.AbreSaidaImpressao()) {
        // The control character enters the page after the preview has closed, so the user doesn't
        // see it there. Page and character are written just when the output opened; the close
        // below runs in both cases.
        m.ImprimeTextoPosicao(1, 3, QStringLiteral("\x0F"));
        m.ImprimePagina();
    }
    m.FechaSaidaImpressao();
}

} // namespace krav
