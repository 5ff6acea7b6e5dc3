/*
 * Prints invoices as lines of text, each layout being a ConfigFolhaLinhas with a header, an item
 * and a closing function. ImprimeFolhaLinhas runs these for each copy, while FolhaLinhas carries
 * the running totals and the engine's LinhaAtual serves as the shared row count. In line mode the
 * text goes straight out and the print loop repeats the header past the layout's limit; in page
 * mode the text is placed on a page that linhaAbaixo changes when it is full. Item functions add
 * to the totals, so they must run once per item and before the closing.
 */
#include "invoiceprint/folha_linhas.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "invoiceprint/familia_leiaute.h"
#include "print/motor_impressao.h"

namespace krav {

// Line mode counts the row by hand because EscreveLinha leaves LinhaAtual alone. Page mode goes
// through linhaAbaixo, which also watches for the end of the page. Shared helpers such as
// EscreveLinhasCliente write through this method, so they serve both modes.
void FolhaLinhas::linha(const QString& texto)
{
    if (config.pagina) {
        linhaAbaixo(1, texto);
        return;
    }
    motor.EscreveLinha(texto);
    ++motor.LinhaAtual;
}

void FolhaLinhas::linhaAbaixo(int n, const QString& texto)
{
    motor.LinhaAtual += n;
    // noCabecalho_ keeps the header's own lines from starting another page while mudaPagina is
    // still writing it, which would recurse. On a page of 66 rows, a line due at row 67 changes
    // the page and lands one row further down than the header left the count; a larger step n is
    // not carried over to the new page.
    if (!noCabecalho_ && motor.LinhaAtual > motor.QtdLinhasPagina) {
        mudaPagina();
        ++motor.LinhaAtual;
    }
    motor.ImprimeTextoPosicao(motor.LinhaAtual, 1, texto);
}

// The order matters: the full page goes out before it is cleared, and the count returns to 0 so
// that the header's first line falls on row 1.
void FolhaLinhas::mudaPagina()
{
    motor.ImprimePagina();
    motor.LimpaPagina();
    motor.LinhaAtual = 0;
    noCabecalho_ = true;
    config.cabecalho(*this);
    noCabecalho_ = false;
}

// Only sets the counters. No form feed or blank line is written, so moving the paper is left to
// the lines themselves and to the closing functions.
void FolhaLinhas::novaPagina(int inicio)
{
    motor.LinhaAtual = inicio;
    ++motor.NumeroPagina;
}

bool ImprimeFolhaLinhas(const ConfigFolhaLinhas& c, const EntradaImpressaoNota& e, MotorImpressao& m)
{
    const MotorImpressao::AmbienteDaImpressao ambiente(m);
    m.SelecionaTipoImpressao();
    // The set-up and the number of copies are asked before the confirmation; any answer but Yes
    // returns before an output is opened.
    m.PerguntaQtdCopias(1);
    if (dialogos().confirma(QStringLiteral("Confirma Emissao")) != Botao::Sim)
        return false;
    // The lines go to the text output, whatever the set-up chose.
    m.ModoImpressao = QLatin1Char('T');
    m.NumeroPagina = 0;
    // Page mode takes the set-up's row count when it is positive and else the layout's own; line
    // mode keeps to the layout's.
    m.QtdLinhasPagina = c.pagina && m.LinhasPorPagina > 0 ? m.LinhasPorPagina : c.linhas;
    m.QtdColunasPagina = c.colunas;
    m.LinhaAtual = 99;
    if (!m.AbreSaidaImpressao())
        return false;
    FolhaLinhas f(c, e, m);
    for (int copia = 0; copia < m.QuantidadeCopias && !m.falhou(); ++copia) {
        // The sums start afresh for each copy. Without this, the second copy of an invoice of
        // 100.00 would close with 200.00.
        f.soma = Moeda();
        f.quantidade = 0;
        if (c.pagina) {
            // Past the page's last row, whatever its size: the first line
            // starts the copy's first page.
            m.LinhaAtual = m.QtdLinhasPagina;
        } else {
            m.NumeroPagina = 0;
            c.cabecalho(f);
        }
        for (const ItemImpressao& i : e.itens) {
            if (m.falhou())
                break;
            // An item without its product is reported and skipped, so it is in neither the lines
            // nor the sums, and the message comes again with each copy. item170 reads i.produto
            // with no check of its own and depends on this one.
            if (!i.produto) {
                dialogos().mostra(QString::fromUtf16(ProdutoNaoCadastrado));
                continue;
            }
            // The test looks one row ahead. With a limit of 30, a count of 29 still takes the item
            // as row 30, while a count of 30 brings the header first. Page mode skips this, since
            // linhaAbaixo changes the page there.
            if (!c.pagina && m.LinhaAtual + 1 > c.limite) {
                c.cabecalho(f);
                if (c.itemNaUltimaLinhaDoCabecalho)
                    --m.LinhaAtual;
            }
            // linhaItem runs before the line is written, so the item is already in the sums when
            // its line is the one that starts a new page.
            f.linha(c.linhaItem(f, i));
        }
        if (!m.falhou())
            c.fechamento(f);
    }
    // mudaPagina sends a page out only when the next one begins, so the last page is still waiting
    // here.
    if (c.pagina && m.NumeroPagina > 0 && !m.falhou())
        m.ImprimePagina();
    // The lines leave with the close: its write error fails the print too.
    m.FechaSaidaImpressao();
    return !m.falhou();
}

// Gathers instalments in one string and writes it whenever porLinha of them are in; the rest
// follows after the loop. Seven instalments at three a line give lines of three, three and one,
// and no instalments give no line. porLinha is a divisor, so it must not be 0.
void EscreveParcelasLinhas(FolhaLinhas& f, const FormatoParcelasLinhas& p)
{
    const EntradaImpressaoNota& e = f.nota;
    QString linha;
    int k = 0;
    for (const ParcelaImpressao& d : e.parcelasDoDocumento(p.maximo)) {
        linha += d.duplicata + p.separador + textoVencimento(d, true) + p.separador +
                 Format(QStringLiteral("%10.2n"), {d.valor});
        // With comBanco each instalment ends in 14 columns, either 14 blanks when tipoVcto is set
        // or the bank's name as 2 + 10 + 2, so the next instalment on the line stays aligned. A
        // bank code that e.bancos does not have prints as blanks.
        if (!p.comBanco) {
            linha += p.cauda;
        } else if (!d.tipoVcto.isEmpty()) {
            linha += QString(14, QLatin1Char(' '));
        } else {
            const auto it = e.bancos.find(d.codBanco);
            linha += QStringLiteral("  ") +
                     Format(QStringLiteral("%10.10s"), {it == e.bancos.end() ? QString() : it->second}) +
                     QStringLiteral("  ");
        }
        if (++k % p.porLinha == 0) {
            f.linha(linha);
            linha.clear();
        }
    }
    if (!linha.isEmpty())
        f.linha(linha);
}

// Writes three lines even without a client, whose fields then come out blank. A positive
// corteEndereco cuts the whole address line, its 10-character label included, so 70 leaves 60 for
// the address, and the CEP is not added. With 0 the line stays whole and ends in the CEP.
void EscreveLinhasCliente(FolhaLinhas& f, int corteEndereco)
{
    const EntradaImpressaoNota& e = f.nota;
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
    f.linha(QStringLiteral("Cliente.: ") + Format(QStringLiteral("%6.6d"), {e.chave.codClifor}) + QStringLiteral(" - ") +
            c.nome.trimmed() + QStringLiteral("    [") + c.fantasia.trimmed() + QLatin1Char(']'));
    f.linha(QStringLiteral("CGC.....: ") + Format(QStringLiteral("%-14s"), {c.cgc}) + QString(16, QLatin1Char(' ')) +
            QStringLiteral("Insc.Estad: ") + c.inscEst);
    const QString endereco = QStringLiteral("Endereco: ") + c.endereco + QLatin1Char(',') + c.numero + QLatin1Char(' ') +
                             c.complemento + QLatin1Char(' ') + c.bairro + QStringLiteral(" - ") + c.cidade +
                             QLatin1Char('/') + c.estado;
    f.linha(corteEndereco > 0 ? endereco.left(corteEndereco) : endereco + QStringLiteral(" - ") + c.cep);
}

// Writes nothing when endEnt is empty, so the length of a header depends on the client. The CEP is
// joined on before the cut here, so a cut takes it off first.
void EscreveLinhaEntrega(FolhaLinhas& f, int corte)
{
    const ClienteImpressao c = f.nota.cliente.value_or(ClienteImpressao{});
    const QString t = QStringLiteral("Entrega.: ") + c.endEnt + QLatin1Char(',') + c.numEnt + QLatin1Char(' ') + c.complEnt +
                      QLatin1Char(' ') + c.baiEnt + QStringLiteral(" - ") + c.cidEnt + QLatin1Char('/') + c.estEnt +
                      QStringLiteral(" - ") + c.cepEnt;
    if (!c.endEnt.isEmpty())
        f.linha(corte > 0 ? t.left(corte) : t);
}

// depoisDoVendedor lets a layout put lines between the seller's and the delivery ones. It is
// called at once and not kept, so it may capture locals by reference. The function writes two
// lines, whatever the callback adds, and two more when there is a delivery address.
void EscreveLinhasFoneVendedor(FolhaLinhas& f, const std::function<void()>& depoisDoVendedor, int corteEntrega)
{
    const EntradaImpressaoNota& e = f.nota;
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
    f.linha(QStringLiteral("Fone....: ") + Format(QStringLiteral("%-10.10s"), {c.telefone1}) + QStringLiteral("  ") +
            Format(QStringLiteral("%-10.10s"), {c.telefone2}) + QString(8, QLatin1Char(' ')) +
            QStringLiteral("Transporte: ") +
            Format(QStringLiteral("%-25.25s"), {e.transportadora ? e.transportadora->nome : QString()}));
    f.linha(QStringLiteral("Vendedor: ") + Format(QStringLiteral("%3.3d"), {e.codVend1}) + QStringLiteral("  ") +
            Format(QStringLiteral("%-20.20s"), {e.vendedor1.value_or(QString())}) + QStringLiteral("     "));
    if (depoisDoVendedor)
        depoisDoVendedor();
    if (!c.endEnt.isEmpty()) {
        EscreveLinhaEntrega(f, corteEntrega);
        f.linha(QStringLiteral("Bairro..: ") + c.baiEnt);
    }
}

// Brings the closing to a fixed row: a sheet of up to 27 rows is filled to 28, a longer one to 60.
// A count of 27 therefore gets one blank line and a count of 28 gets 32. The falhou test ends the
// filler early once a write has failed.
void PreencheAteFechamento(FolhaLinhas& f)
{
    const int alvo = f.motor.LinhaAtual > 27 ? 60 : 28;
    while (f.motor.LinhaAtual < alvo && !f.motor.falhou())
        f.linha(QStringLiteral(" "));
}

// Runs after the closing lines and tells a short sheet from a long one by the count they leave.
// From 28, three closing lines give 31 and the fill goes to 34; from 60 they give 63 and it goes
// to 67. These thresholds have to change together with those of PreencheAteFechamento.
void PreencheAteFim(FolhaLinhas& f)
{
    const int fim = f.motor.LinhaAtual > 60 ? 67 : 34;
    while (f.motor.LinhaAtual < fim && !f.motor.falhou())
        f.linha(QStringLiteral(" "));
}

// ---- model 170 --------------------------------------------------------------------

namespace {

QString n(const char* padrao, Moeda v) { return Format(QString::fromLatin1(padrao), {v}); }

/// The sale sheets' page header: the branch, the document, the client,
/// the seller, the instalments and the items' column titles.
struct CabecalhoVenda {
    // The headers below fill this struct by position, so the field order matters. inicio is the
    // row count that the header starts from.
    int largura = 105, inicio = 0;
    QString formatoFilial;
    bool comObservacao = false;
    QString titulos;
};

// Writes 14 fixed lines plus those of the instalments, the delivery address and the observation,
// when there are any. LinhaAtual is left at the real count, so the items start wherever the header
// ended, unlike in cabecalhoVale.
void cabecalhoVenda(FolhaLinhas& f, const CabecalhoVenda& v)
{
    const EntradaImpressaoNota& e = f.nota;
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
    f.novaPagina(v.inicio);
    const QString traco(v.largura, QLatin1Char('-'));
    // In ESC/P, 0x12 ends condensed print and 0x0F starts it, so the top of the header prints at
    // normal width and the table below it condensed, until the next header. ESC W takes one byte,
    // 1 to start double width and 0 to end it; that 0 is joined on as a QChar.
    f.linha(QStringLiteral("\x12*") + QString(77, QLatin1Char('=')) + QLatin1Char('*'));
    f.linha(QStringLiteral("\x1BW\x01") + e.filial.nome + QStringLiteral("\x1BW") + QChar(0));
    f.linha(Format(v.formatoFilial, {QStringLiteral("CGC: ") + e.filial.cgc + QStringLiteral("   INSC.EST: ") +
                                              e.filial.inscEst + QStringLiteral("   FONE: ") + e.filial.fone}) +
            QStringLiteral("Pagina:") + QString::number(f.motor.NumeroPagina));
    f.linha(QStringLiteral(" "));
    f.linha(QStringLiteral("NF: ") + Format(QStringLiteral("%7.7d"), {e.chave.numNota}) + QStringLiteral("    ") +
            DateToStr(e.chave.dtEntrada));
    f.linha(QStringLiteral(" "));
    EscreveLinhasCliente(f);
    f.linha(QStringLiteral("Fone....: ") + Format(QStringLiteral("%-10.10s"), {c.telefone1}) + QStringLiteral("  ") +
            Format(QStringLiteral("%-10.10s"), {c.telefone2}) + QStringLiteral("     Vendedor: ") +
            Format(QStringLiteral("%3.3d"), {e.codVend1}) + QStringLiteral("  ") +
            Format(QStringLiteral("%-20.20s"), {e.vendedor1.value_or(QString())}) + QStringLiteral("     "));
    EscreveLinhaEntrega(f);
    if (v.comObservacao && !e.observacao.isEmpty())
        f.linha(QStringLiteral("Observ..: ") + e.observacao);
    f.linha(QStringLiteral("\x0F") + traco);
    EscreveParcelasLinhas(f, {});
    f.linha(QStringLiteral("\x0F") + traco);
    f.linha(v.titulos);
    f.linha(traco);
}

void cabecalho170(FolhaLinhas& f)
{
    cabecalhoVenda(f, {105, 0, QStringLiteral("%-70s"), false,
                       QStringLiteral("ITEM CODIGO DESCRICAO") + QString(44, QLatin1Char(' ')) +
                           QStringLiteral("QUANT.  UN.    VLR.UNIT.       VLR.TOTAL")});
}

// The fields and blanks add up to 105 columns, the same as the header's rule, so a wider field
// also needs new titles and a new largura. The total added to the sum is the very value the line
// prints.
QString item170(FolhaLinhas& f, const ItemImpressao& i)
{
    const Moeda total = Moeda::deDouble(i.quantidade * i.precoUnit.paraDouble());
    f.soma += total;
    return Format(QStringLiteral("%4.4d"), {i.numItem}) + QLatin1Char(' ') + Format(QStringLiteral("%6.6d"), {i.codReduz}) +
           QLatin1Char(' ') + Format(QStringLiteral("%-50.50s"), {i.descrProd}) + QStringLiteral("  ") +
           Format(QStringLiteral("%7.2f"), {i.quantidade}) + QStringLiteral("  ") +
           Format(QStringLiteral("%-3.3s"), {i.produto->unidPad}) + QStringLiteral("  ") + n("%11.2n", i.precoUnit) +
           QStringLiteral("  ") + n("%14.2n", total);
}

void fechamento170(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    // The discount comes off soma itself, so both totals below are net: items of 500.00 with a
    // discount of 50.00 print 450.00 in the TOTAL line and again in TOTAL GERAL.
    if (e.vlrDescon != Moeda()) {
        f.linha(QString(80, QLatin1Char(' ')) + QStringLiteral("DESCONTO:  ") + n("%14.2n", e.vlrDescon));
        f.soma -= e.vlrDescon;
    }
    f.linha(QString(83, QLatin1Char(' ')) + QStringLiteral("TOTAL:  ") + n("%14.2n", f.soma));
    PreencheAteFechamento(f);
    const QString igual(105, QLatin1Char('='));
    f.linha(igual);
    f.linha(QStringLiteral("Assinatura: ") + QString(40, QLatin1Char('_')) + QString(25, QLatin1Char(' ')) +
            QStringLiteral("TOTAL GERAL:  ") + n("%14.2n", f.soma));
    f.linha(igual);
    PreencheAteFim(f);
}

// ---- model 193 --------------------------------------------------------------------

void cabecalho193(FolhaLinhas& f)
{
    // With the count starting at 1, the fill targets on a single sheet match the 66-line form: a
    // count of 34 means 33 lines written, half the form, and 67 means all 66.
    cabecalhoVenda(f, {136, 1, QStringLiteral("%-70.70s"), true,
                       QStringLiteral("Item  Codigo   Vlr.Unit.  Un.  Quant.  E S P E C I F I C A C A O") +
                           QString(40, QLatin1Char(' ')) + QStringLiteral("Vlr.Item   Desconto    Vlr.Total")});
}

QString item193(FolhaLinhas& f, const ItemImpressao& i)
{
    // With "P" vlrDescit is a percentage of the line, else an amount. Ten units at 5.00 with a
    // vlrDescit of 10 print a total of 45.00 in the first case and 40.00 in the second. The sum
    // takes i.bases(), not the total worked out here.
    const bool percentual = f.nota.filial.tipoDescIt == QLatin1String("P");
    const Moeda valor = Moeda::deDouble(i.quantidade * i.precoUnit.paraDouble());
    const Moeda desconto = percentual ? Moeda::deDouble(i.vlrDescit.paraDouble() * valor.paraDouble() / 100) : i.vlrDescit;
    f.soma += i.bases();
    return Format(QStringLiteral("%4.4d"), {i.numItem}) + QStringLiteral("  ") +
           Format(QStringLiteral("%6.6d"), {i.codReduz}) + QLatin1Char(' ') + n("%11.2n", i.precoUnit) +
           QStringLiteral("  ") + Format(QStringLiteral("%-3.3s"), {i.unidPad}) + QLatin1Char(' ') +
           Format(QStringLiteral("%7.2f"), {i.quantidade}) + QStringLiteral("  ") +
           Format(QStringLiteral("%-60.60s"), {i.descrProd}) + QLatin1Char(' ') + n("%12.2n", valor) + QLatin1Char(' ') +
           n("%9.2n", i.vlrDescit) + (percentual ? QStringLiteral("% ") : QStringLiteral("$ ")) +
           n("%12.2n", valor - desconto);
}

void fechamento193(FolhaLinhas& f)
{
    // No discount line is printed and nothing is taken off here: the total is the sum of the
    // items' bases() as item193 gathered it.
    PreencheAteFechamento(f);
    const QString igual(136, QLatin1Char('='));
    f.linha(igual);
    f.linha(QStringLiteral("Assinatura: ") + QString(97, QLatin1Char(' ')) + QStringLiteral("Total geral:") +
            n("%14.2n", f.soma));
    f.linha(igual);
    PreencheAteFim(f);
}

// ---- the half-page vouchers: the quote of models 13 and 43, "VALE:", 200 ------------

/// What sets one half-page voucher apart from the others.
struct FormatoVale {
    QString titulo;                               ///< "ORCAMENTO: ", "VALE: "
    QString formatoNumero = QStringLiteral("%7.7d");
    bool nomeFilial226 = false;                   ///< installation 226: the branch name in double width
    bool frete = false;                           ///< the "Frete: " line after the seller's
    QString titulos;                              ///< the items' column titles
    bool codigoReferencia = false;                ///< the product's reference up to its first "." for the code
    bool quantidadeAntesUnidade = false;          ///< quantity then unit (else unit then quantity)
    bool quantidadeNoFim = false;                 ///< sold by the piece: the quantity again at the end
    bool observacoes131 = false;                  ///< installation 131: the observations after the items, counted as rows
    bool assinaturaComQuantidade = true;          ///< the quantity total in the signature line
    // The full-page quotes of models 99 and 45:
    /// The title line starts with this name (none: the double-width title).
    std::function<QString()> empresa;
    /// The page line starts with this telephone line (none: blanks).
    std::function<QString()> fone;
    /// Whether the header is the full one (none: always).
    std::function<bool()> cabecalhoCompleto;
    /// The address lines cut to this length, without the CEP (0: whole).
    int corteEndereco = 0;
    QString formatoUnidade = QStringLiteral("%3.3s");
    bool pecas = true; ///< an item with pieces listed by the piece
    /// The description's columns (none: "%-50.50s" and a blank).
    std::function<QString(FolhaLinhas&, const ItemImpressao&)> descricao;
    QStringList avisoFinal; ///< lines after the items, before the discount
    int alvoPreenchimento = 24; ///< blank lines up to this row count
    QString fim = QStringLiteral("\n"); ///< written after the last line
};

void cabecalhoVale(FolhaLinhas& f, const FormatoVale& v)
{
    const EntradaImpressaoNota& e = f.nota;
    f.novaPagina();
    const QString traco(132, QLatin1Char('-'));
    // The answer is taken once per header. When it is no, the page number, address, telephone,
    // seller, freight and delivery lines are left out, and only the line with the client's code
    // and names stays.
    const bool completo = !v.cabecalhoCompleto || v.cabecalhoCompleto();
    f.linha(QStringLiteral("\x12*") + QString(77, QLatin1Char('=')) + QLatin1Char('*'));
    QString titulo;
    if (v.empresa) {
        titulo = v.empresa() + QStringLiteral("   ");
    } else {
        titulo = QStringLiteral("\x1BW\x01 \x1BW") + QChar(0);
        if (v.nomeFilial226 && contexto().FatModNf == 226)
            titulo += e.filial.nome + QChar(0);
        titulo += QString(10, QLatin1Char(' '));
    }
    f.linha(titulo + v.titulo + Format(v.formatoNumero, {e.chave.numNota}) + QStringLiteral("    ") +
            DateToStr(e.chave.dtEntrada) + QLatin1Char(' '));
    if (completo) {
        f.linha((v.fone ? v.fone() + QString(21, QLatin1Char(' ')) : QString(54, QLatin1Char(' '))) +
                QStringLiteral("Pagina.:") + QString::number(f.motor.NumeroPagina));
        f.linha(QStringLiteral(" "));
    }
    if (completo) {
        EscreveLinhasCliente(f, v.corteEndereco);
        EscreveLinhasFoneVendedor(
            f,
            [&] {
                if (v.frete)
                    f.linha(QStringLiteral("Frete: ") + n("%10.2n", e.freteNo));
            },
            v.corteEndereco);
    } else {
        const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
        f.linha(QStringLiteral("Cliente.: ") + Format(QStringLiteral("%6.6d"), {e.chave.codClifor}) +
                QStringLiteral(" - ") + c.nome.trimmed() + QStringLiteral("    [") + c.fantasia.trimmed() + QLatin1Char(']'));
    }
    f.linha(QStringLiteral("\x0F") + traco);
    EscreveParcelasLinhas(f, {9, 3, QString(5, QLatin1Char(' ')), false, QString(12, QLatin1Char(' '))});
    f.linha(QStringLiteral("\x0F") + traco);
    f.linha(v.titulos);
    f.linha(traco);
    // The items start on row 12 however many lines the header took.
    f.motor.LinhaAtual = 12;
}

QString itemVale(FolhaLinhas& f, const ItemImpressao& i, const FormatoVale& v)
{
    // Sold by the piece: the pieces and the price of one.
    const bool pecas = v.pecas && i.qtdPecas != 0;
    const QString unidade = Format(v.formatoUnidade, {pecas ? i.unidPreco : i.unidPad});
    const QString quantidade = Format(QStringLiteral("%8.2f"), {pecas ? i.qtdPecas : i.quantidade});
    const Moeda preco = pecas ? Moeda::deDouble(i.precoUnit.paraDouble() * i.quantidade / i.qtdPecas) : i.precoUnit;
    // The total counts the item's own quantity even when the line shows pieces, so the signature
    // line does not mix the two.
    f.quantidade += i.quantidade;
    QString codigo = Format(QStringLiteral("%6.6d"), {i.codReduz});
    if (v.codigoReferencia)
        codigo = referenciaAtePonto(i);
    QString linha = Format(QStringLiteral("%4.4d"), {i.numItem}) + QStringLiteral("  ") + codigo + QLatin1Char(' ') +
                    (v.quantidadeAntesUnidade ? quantidade + QLatin1Char(' ') + unidade + QStringLiteral("   ")
                                              : unidade + QStringLiteral("   ") + quantidade + QLatin1Char(' ')) +
                    (v.descricao ? v.descricao(f, i) : Format(QStringLiteral("%-50.50s"), {i.descrProd}) + QLatin1Char(' ')) +
                    n("%11.2n", preco) +
                    QString(5, QLatin1Char(' ')) + n("%5.2n", i.vlrDescit) + n("%14.2n", i.bases());
    if (v.quantidadeNoFim && pecas)
        linha += QLatin1Char(' ') + Format(QStringLiteral("%7.2f"), {i.quantidade}) + QLatin1Char(' ');
    return linha;
}

void fechamentoVale(FolhaLinhas& f, const FormatoVale& v)
{
    const EntradaImpressaoNota& e = f.nota;
    MotorImpressao& m = f.motor;
    if (v.observacoes131 && contexto().FatModNf == 131) {
        // The empty entry in front leaves a blank line between the items and the observations.
        // Each entry counts as a row under the same limit as the items, so a long list brings the
        // header again.
        for (const QString& linha : QStringList{QString()} + e.observacoes) {
            if (m.LinhaAtual + 1 > f.config.limite)
                f.config.cabecalho(f);
            f.linha(linha);
        }
    }
    // Neither the notice, the discount nor the filler moves the row counter.
    for (const QString& l : v.avisoFinal)
        m.EscreveLinha(l);
    if (e.vlrDescon != Moeda())
        m.EscreveLinha(QString(103, QLatin1Char(' ')) + QStringLiteral("DESCONTO: ") + n("%12.2n", e.vlrDescon));
    // The number of blanks is settled before the loop because EscreveLinha does not move
    // LinhaAtual, and a loop testing the counter would not end. Five items after a header leave
    // the count at 17, so a target of 24 gives 7 blanks; at or past the target there are none.
    for (int k = v.alvoPreenchimento - m.LinhaAtual; k > 0; --k)
        m.EscreveLinha(QStringLiteral(" "));
    const QString igual(132, QLatin1Char('='));
    f.linha(igual);
    const QString assinatura = QStringLiteral("Assinatura: ________________________________________________");
    if (v.assinaturaComQuantidade) {
        // At most two observations fit here, and the second test covers a shorter list. The total
        // in both forms of the signature line is the invoice's own vlrNota, since itemVale adds
        // nothing to soma.
        for (int k = 0; k < 2 && k < e.observacoes.size(); ++k)
            f.linha(e.observacoes[k]);
        f.linha(QString());
        f.linha(assinatura + QString(10, QLatin1Char(' ')) + QStringLiteral("Quant. total:") +
                Format(QStringLiteral("%14.2n"), {f.quantidade}) + QString(5, QLatin1Char(' ')) +
                QStringLiteral("Total geral:") + n("%14.2n", e.vlrNota));
    } else {
        f.linha(QString());
        f.linha(assinatura + QString(40, QLatin1Char(' ')) + QStringLiteral("Total geral:") + n("%14.2n", e.vlrNota));
    }
    f.linha(igual);
    // The closing runs once per copy, so each copy ends with this text. It carries its own line
    // feed or form feed and so goes out through Escreve.
    m.Escreve(v.fim);
}

// The functions capture v by value because they outlive the caller's local FormatoVale. With the
// default limit of 30 and a header that leaves the count at 12, 18 items fit before the header is
// repeated.
ConfigFolhaLinhas configVale(const char* rotina, const FormatoVale& v, int linhas = 33, int limite = 30)
{
    return {QString::fromLatin1(rotina),
            linhas,
            132,
            limite,
            [v](FolhaLinhas& f) { cabecalhoVale(f, v); },
            [v](FolhaLinhas& f, const ItemImpressao& i) { return itemVale(f, i, v); },
            [v](FolhaLinhas& f) { fechamentoVale(f, v); }};
}

const QString kTitulosOrcamento = QStringLiteral("Item    Cod. Unid. Qt.total E S P E C I F I C A C A O") +
                                  QString(24, QLatin1Char(' ')) + QStringLiteral("       $ Unit.     Desc       $ Total");

// ---- model 192 --------------------------------------------------------------------

void cabecalho192(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const QString traco(80, QLatin1Char('-'));
    f.linha(QStringLiteral("\x12*") + QString(77, QLatin1Char('=')) + QLatin1Char('*'));
    f.linha(e.filial.nome + QString(10, QLatin1Char(' ')) + QStringLiteral("NF: ") +
            Format(QStringLiteral("%7.7d"), {e.chave.numNota}) + QStringLiteral("    ") + DateToStr(e.chave.dtEntrada));
    f.linha(Format(QStringLiteral("%-70.70s"), {QStringLiteral("CGC: ") + e.filial.cgc + QStringLiteral("     INSC.EST:") +
                                                e.filial.inscEst}) +
            QStringLiteral("Pagina.:") + QString::number(f.motor.NumeroPagina));
    EscreveLinhasCliente(f);
    EscreveLinhasFoneVendedor(f);
    f.linha(traco);
    EscreveParcelasLinhas(f, {6, 2});
    f.linha(traco);
    f.linha(QStringLiteral("ITEM CODIGO VLR.UNIT UN     QUANT E S P E C I F I C A C A O            VLR.TOTAL"));
    f.linha(traco);
    // One empty row between the header and the first item.
    ++f.motor.LinhaAtual;
}

// The fields and blanks add up to 80 columns, the full width given in configModelo192, so widening
// one field means narrowing another.
QString item192(FolhaLinhas& f, const ItemImpressao& i)
{
    const Moeda valor = Moeda::deDouble(i.quantidade * i.precoUnit.paraDouble());
    f.soma += valor;
    return Format(QStringLiteral("%4.4d"), {i.numItem}) + QLatin1Char(' ') + Format(QStringLiteral("%6.6d"), {i.codReduz}) +
           QLatin1Char(' ') + n("%8.2n", i.precoUnit) + QLatin1Char(' ') + Format(QStringLiteral("%-3.3s"), {i.unidPad}) +
           QLatin1Char(' ') + Format(QStringLiteral("%8.2f"), {i.quantidade}) + QLatin1Char(' ') +
           Format(QStringLiteral("%-35.35s"), {i.descrProd}) + QLatin1Char(' ') + n("%10.2n", valor);
}

// TOTAL is printed before the discount comes off and Total geral after it: 300.00 with a discount
// of 20.00 shows 300.00, 20.00 and 280.00. The step of 4 leaves three empty rows above the rule,
// unless the page changes there.
void fechamento192(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.linhaAbaixo(1, QString(61, QLatin1Char(' ')) + QStringLiteral("TOTAL: ") + n("%12.2n", f.soma));
    if (e.vlrDescon != Moeda()) {
        f.linhaAbaixo(1, QString(58, QLatin1Char(' ')) + QStringLiteral("DESCONTO: ") + n("%12.2n", e.vlrDescon));
        f.soma -= e.vlrDescon;
    }
    const QString igual(80, QLatin1Char('='));
    f.linhaAbaixo(4, igual);
    f.linhaAbaixo(2, QStringLiteral("Assinatura:") + QString(42, QLatin1Char(' ')) + QStringLiteral("Total geral: ") +
                         n("%14.2n", f.soma));
    f.linhaAbaixo(1, igual);
}

} // namespace

const ConfigFolhaLinhas& configModelo192()
{
    // The last value turns on page mode. The limit of 0 then goes unread, and the 66 rows serve
    // only when the set-up gives no positive LinhasPorPagina.
    static const ConfigFolhaLinhas c{QStringLiteral("ImprimeNotaModelo192Formulario"), 66, 80, 0, cabecalho192, item192,
                                     fechamento192, true};
    return c;
}

const ConfigFolhaLinhas& configModelo193()
{
    static const ConfigFolhaLinhas c{QStringLiteral("ImprimeNotaModelo193"), 66, 136, 57, cabecalho193, item193, fechamento193};
    return c;
}

const ConfigFolhaLinhas& configModelo13Consumidor()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid. The other layouts here are held the same way.
    static const ConfigFolhaLinhas c = [] {
        FormatoVale v;
        v.titulo = QStringLiteral("ORCAMENTO: ");
        v.titulos = kTitulosOrcamento;
        return configVale("ImprimeNotaModelo13Consumidor", v);
    }();
    return c;
}

const ConfigFolhaLinhas& configModelo131Consumidor()
{
    static const ConfigFolhaLinhas c = [] {
        FormatoVale v;
        v.titulo = QStringLiteral("VALE: ");
        // These titles go with the flags below: quantity before unit, and the last Quant column
        // for quantidadeNoFim. Changing a flag without the titles puts values under the wrong
        // heading.
        v.titulos = QStringLiteral("Item    Cod. Qt.total Unid. Formula    E S P E C I F I C A C A O") +
                    QString(24, QLatin1Char(' ')) + QStringLiteral("       $ Unit.     Desc       $ Total  Quant");
        v.quantidadeAntesUnidade = true;
        v.quantidadeNoFim = true;
        v.observacoes131 = true;
        v.assinaturaComQuantidade = false;
        return configVale("ImprimeNotaModelo131Consumidor", v);
    }();
    return c;
}

// Hands out one shared object by reference. The header of model 99 reads it each time it is
// written, so texts have to be in place before printing starts.
TextosOrcamento& textosOrcamento99()
{
    static TextosOrcamento t;
    return t;
}

TextosOrcamento& textosOrcamento45()
{
    static TextosOrcamento t;
    return t;
}

// Empty means the question has not been asked. An "S" or "N" stored here beforehand answers it
// without a dialog, and clearing the string brings the question back.
QString& respostaCabecalhoCompleto99()
{
    static QString r;
    return r;
}

namespace {

/// The quote of models 99 and 45: a page of 66 lines, the header again
/// past line 60, the notice lines after the items, the fill up to line
/// 55 and a form feed at the end of each copy.
FormatoVale formatoOrcamento(int colunasTitulo)
{
    FormatoVale v;
    v.titulo = QStringLiteral("ORCAMENTO: ");
    v.titulos = QStringLiteral("Item    Cod. Unid. Qt.total E S P E C I F I C A C A O") +
                QString(colunasTitulo, QLatin1Char(' ')) + QStringLiteral("       $ Unit.     Desc       $ Total");
    v.assinaturaComQuantidade = false;
    v.corteEndereco = 70;
    v.formatoUnidade = QStringLiteral("%-3.3s");
    // With this off, itemVale prints the item's own quantity, unit and price even when it has
    // pieces.
    v.pecas = false;
    v.alvoPreenchimento = 55;
    v.fim = QStringLiteral("\x0C");
    return v;
}

ConfigFolhaLinhas configOrcamento(const char* rotina, const FormatoVale& v)
{
    ConfigFolhaLinhas c = configVale(rotina, v, 66, 60);
    // A repeated header gives one row back, so later pages hold one item more than the first: 48
    // items take the count from 12 to 60, then 49 take it from 11 to 60.
    c.itemNaUltimaLinhaDoCabecalho = true;
    return c;
}

} // namespace

const ConfigFolhaLinhas& configModelo45Consumidor()
{
    static const ConfigFolhaLinhas c = [] {
        FormatoVale v = formatoOrcamento(35);
        // The layout is built only once, but this function and the one for the telephone run with
        // each header, so a change of branch or of texts shows in the next print.
        v.empresa = [] { return contexto().NomeFilialAtual; };
        v.formatoNumero = QStringLiteral("%6.6d");
        v.fone = [] { return textosOrcamento45().fone; };
        // The text of 45 columns and the 15 blanks make a fixed 60, which keeps the price columns
        // in line from item to item.
        v.descricao = [](FolhaLinhas&, const ItemImpressao& i) {
            return Format(QStringLiteral("%-45.45s"), {i.descrProd}) + QString(15, QLatin1Char(' '));
        };
        v.avisoFinal = {QString(), QStringLiteral("*** FAVOR CONFERIR A MERCADORIA NO ATO DA ENTREGA ***"), QString()};
        return configOrcamento("ImprimeNotaModelo45Consumidor", v);
    }();
    return c;
}

const ConfigFolhaLinhas& configModelo99Consumidor()
{
    static const ConfigFolhaLinhas c = [] {
        FormatoVale v = formatoOrcamento(35);
        v.empresa = [] { return textosOrcamento99().empresa; };
        v.fone = [] { return textosOrcamento99().fone; };
        // Asked once in the program's run; any answer but Yes: the short header.
        v.cabecalhoCompleto = [] {
            // The question comes up while the first header is being written, with the output
            // already open. The reference r points at the stored answer, so later pages, copies
            // and invoices reuse it.
            QString& r = respostaCabecalhoCompleto99();
            if (r.isEmpty())
                r = dialogos().confirma(QString::fromUtf8("Imprimir cabeçalho completo?")) == Botao::Sim ? QStringLiteral("S")
                                                                                                   : QStringLiteral("N");
            return r == QLatin1String("S");
        };
        // Description and lot take 40 + 1 + 20 + 1 = 62 columns against the usual 51, which is why
        // the titles get 35 blanks here and not 24.
        v.descricao = [](FolhaLinhas&, const ItemImpressao& i) {
            return Format(QStringLiteral("%-40.40s"), {i.descrProd.left(40)}) + QLatin1Char(' ') +
                   Format(QStringLiteral("%-20.20s"), {i.loteOrigem}) + QLatin1Char(' ');
        };
        return configOrcamento("ImprimeNotaModelo99Consumidor", v);
    }();
    return c;
}

const ConfigFolhaLinhas& configModelo200()
{
    static const ConfigFolhaLinhas c = [] {
        FormatoVale v;
        v.titulo = QStringLiteral("ORCAMENTO: ");
        v.formatoNumero = QStringLiteral("%6.6d");
        // This has an effect only when contexto().FatModNf is 226. The freight line enabled next
        // lengthens the header without costing an item row, since cabecalhoVale sets the count to
        // 12 afterwards.
        v.nomeFilial226 = true;
        v.frete = true;
        v.titulos = QStringLiteral("Item      Cod. Unid. Qt.total E S P E C I F I C A C A O") + QString(24, QLatin1Char(' ')) +
                    QStringLiteral("       $ Unit.     Desc       $ Total");
        v.codigoReferencia = true;
        return configVale("ImprimeNotaModelo200", v);
    }();
    return c;
}

const ConfigFolhaLinhas& configModelo170()
{
    // The limit of 57 goes with the fill target of 60: after an item on row 57 the discount and
    // total lines reach row 59, and the signature block still starts where it should.
    static const ConfigFolhaLinhas c{QStringLiteral("ImprimeNotaModelo170"), 66, 105, 57, cabecalho170, item170, fechamento170};
    return c;
}

} // namespace krav
