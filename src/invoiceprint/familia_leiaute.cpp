/*
 * Prints one invoice onto a form of text lines and columns, driven by a layout configuration and
 * by values gathered beforehand. `ImprimeLeiauteNota` runs the dialogs, opens the output, walks
 * the items, then writes the trailing blocks and the footer before it sends or cancels the job.
 * The `FolhaNota` it creates is the shared state: the current line, the running totals, the fiscal
 * classes and the stamps met so far. Item lines fill that state and the blocks further down read
 * it, so legends, stamps and totals have to be written after the items. Lines go down through
 * `avanca`, which is where a page break happens; blocks at fixed places write to their own line
 * numbers and leave the current line alone.
 */
#include "invoiceprint/familia_leiaute.h"

#include "core/arredondamento.h"

#include <algorithm>
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoiceprint/TfoDataHoraNota.h"
#include "print/TfoNFGobezPreview.h"
#include "print/motor_impressao.h"

namespace krav {

// Looks up a class and registers it on first sight, so the order of calls fixes the numbers
// printed. The result counts from 1; 0 means the class is new and the list already holds `vagas_`
// entries. With two slots, "A", "B", "A", "C" give 1, 2, 1, 0.
int ClassesFiscais::posicao(const QString& classe)
{
    const int i = classes_.indexOf(classe);
    if (i >= 0)
        return i + 1;
    if (classes_.size() >= vagas_)
        return 0;
    classes_ << classe;
    return int(classes_.size());
}

// The sheet starts with the stamps gathered for the document, so those added while items print go
// in after them.
FolhaNota::FolhaNota(const ConfigLeiauteNota& c, const EntradaImpressaoNota& e, MotorImpressao& m)
    : config(c), nota(e), motor(m), classes(c.vagasClasses, c.classesPreDefinidas), carimbos(e.valores.carimbos)
{
}

// Returns the slot of a stamp, counted from 1, adding the code when it is not there yet; 0 means
// no code or no free slot.
int FolhaNota::entraCarimbo(int codigo)
{
    if (codigo == 0)
        return 0;
    // Slots fill from the front, so the first 0 ends the list. Testing for equality before testing
    // for a free slot is what keeps a code from being entered twice.
    for (int k = 0; k < int(carimbos.size()); ++k) {
        if (carimbos[size_t(k)] == codigo)
            return k + 1;
        if (carimbos[size_t(k)] == 0) {
            carimbos[size_t(k)] = codigo;
            return k + 1;
        }
    }
    return 0;
}

void FolhaNota::escreve(int l, int c, const QString& texto) { motor.ImprimeTextoPosicao(l, c, texto); }

bool FolhaNota::falhou() const { return motor.falhou(); }

// A form without `ultimaLinhaItens` has a single page that counts as started from the beginning; a
// paginated one starts with its first `novaPagina`.
bool FolhaNota::paginaIniciada() const { return config.ultimaLinhaItens == 0 || motor.NumeroPagina > 0; }

void FolhaNota::avanca()
{
    ++linha;
    if (config.ultimaLinhaItens > 0 && linha > config.ultimaLinhaItens && !semQuebra) {
        novaPagina();
        linha = config.primeiraLinhaItens;
    } else if (config.ultimaLinhaItens == 0 && linha > config.linhas) {
        // Only single-page forms count here: each step below the form's last line is one document
        // line that finds no room, reported to the user after printing.
        ++linhasForaDaPagina;
    }
}

// An unconfirmed dialog clears both texts, so a date from an earlier question cannot stay on the
// sheet.
void FolhaNota::perguntaDataHora()
{
    const DataHoraSaida d = PerguntaDataHoraSaida();
    dialogos.dataHora = d.confirmada;
    dialogos.dataSaida = d.confirmada ? d.data : QString();
    dialogos.horaSaida = d.confirmada ? d.hora : QString();
}

// Closes the current page, when there is one, and prepares the next. It does not touch `linha`, so
// whoever calls it must set the line afterwards, as `avanca` does.
void FolhaNota::novaPagina()
{
    // These marks belong to the page being left, so they are written before it is sent and
    // cleared. At page number 0 there is no page to close, which also makes it the one moment to
    // ask for date and time before the first header.
    if (motor.NumeroPagina != 0) {
        for (int l : config.linhasEstrelas)
            escreve(l, 1, QString(config.colunas, QLatin1Char('*')));
        if (config.numeroContinuacao.linha)
            escreve(config.numeroContinuacao.linha, config.numeroContinuacao.coluna,
                    Format(QStringLiteral("%7.7d"), {nota.chave.numNota}));
        if (config.continuacao)
            config.continuacao(*this);
    } else if (config.dataHoraNoPrimeiroCabecalho) {
        perguntaDataHora();
    }
    motor.ImprimePagina();
    motor.LimpaPagina();
    // `LimpaPagina` has just emptied the page, so the control texts are written again for each new
    // one.
    for (const auto& [p, texto] : config.controles)
        escreve(p.linha, p.coluna, texto);
    if (config.cabecalho)
        config.cabecalho(*this);
}

namespace {

// Copies the dialogs' values to the sheet. It has to run after the configured steps, because those
// steps are what lets the user change the values.
void leDialogos(FolhaNota& f)
{
    DialogosNota& d = dialogosNota();
    // A `tamanhoLinhasComplementares` of 0 or less means the lines are taken uncut.
    for (const char* c : {"Edit1", "Edit2", "Edit3", "Edit4"})
        f.dialogos.complementares << (f.config.tamanhoLinhasComplementares > 0
                                          ? d.dadosComplementares.valor(QString::fromLatin1(c)).left(f.config.tamanhoLinhasComplementares)
                                          : d.dadosComplementares.valor(QString::fromLatin1(c)));
    // The choice counts from 0 and the form's code from 1, so the first option prints as 1.
    f.dialogos.fretePorConta = d.transporte.escolha(QStringLiteral("Rg_FretePorContaDe")) + 1;
    f.dialogos.placa = d.transporte.valor(QStringLiteral("EPlacaVeiculo"));
    f.dialogos.ufPlaca = d.transporte.valor(QStringLiteral("EUfVeiculo"));
    f.dialogos.motorista = d.motorista();
    f.dialogos.redespacho = d.transporte.valor(QStringLiteral("edTransporRedespacho"));
}

} // namespace

// Returns true only when the document went out without a failure; a refused check, an output that
// does not open and a preview closed without printing all give false.
bool ImprimeLeiauteNota(const ConfigLeiauteNota& c, const EntradaImpressaoNota& e, MotorImpressao& m)
{
    // The check comes before any dialog or output, so a refused document has nothing to undo.
    if (c.verificacao) {
        const QString erro = c.verificacao(e);
        if (!erro.isEmpty()) {
            dialogos().avisa(erro);
            return false;
        }
    }
    // A named local, so it lasts until the function returns, whichever return is taken.
    const MotorImpressao::AmbienteDaImpressao ambiente(m);
    FolhaNota f(c, e, m);
    // Steps run in the order the configuration lists them.
    for (PassoPreImpressao p : c.passos) {
        switch (p) {
        case PassoPreImpressao::DadosComplementares:
            dialogosNota().mostraDadosComplementares(contexto().FatModNf, {});
            break;
        case PassoPreImpressao::DadosComplementaresQuatroLinhas:
            // The third and fourth lines must be made visible before the dialog is shown.
            dialogosNota().dadosComplementares.mostraCampo(QStringLiteral("Edit3"), true);
            dialogosNota().dadosComplementares.mostraCampo(QStringLiteral("Edit4"), true);
            dialogosNota().mostraDadosComplementares(contexto().FatModNf, {});
            break;
        case PassoPreImpressao::DadosConsumidor:
            dialogosNota().mostraDadosConsumidor(contexto().FatModNf, {}, nullptr);
            break;
        case PassoPreImpressao::DataHora:
            f.perguntaDataHora();
            break;
        case PassoPreImpressao::TipoImpressao:
            m.SelecionaTipoImpressao();
            break;
        case PassoPreImpressao::ModoTexto:
            m.ModoImpressao = QLatin1Char('T');
            break;
        }
    }
    leDialogos(f);

    const bool paginado = c.ultimaLinhaItens > 0;
    // Page 0 makes the first `novaPagina` skip the closing marks of a previous page. A single-page
    // form begins at 1 because it never needs that call to get its page.
    m.NumeroPagina = paginado ? 0 : 1;
    m.QtdLinhasPagina = c.linhas;
    m.QtdColunasPagina = c.colunas;
    m.LinhaAtual = 1;
    if (!m.AbreSaidaImpressao())
        return false;
    m.LimpaPagina();
    for (const auto& [p, texto] : c.controles)
        f.escreve(p.linha, p.coluna, texto);
    // For a paginated form 99 stands below the item area, so the first `avanca` opens page one.
    // Otherwise the line sits just above the first item line, and the first `avanca` lands on it.
    f.linha = paginado ? 99 : c.primeiraLinhaItens - 1;
    if (!paginado && c.cabecalho)
        c.cabecalho(f);
    // Type 4 documents get their page at once, and the line is placed by the layout; the next
    // `avanca` writes just below `linhaComplementar`.
    if (paginado && c.linhaComplementar && e.chave.tipoNota == 4) {
        f.novaPagina();
        f.linha = c.linhaComplementar;
    }
    if (c.antesDosItens)
        c.antesDosItens(f);

    // Quantity of items without a tax base, held for the next item that prints. With
    // `carregaSemBase`, an item of 3 without base followed by one of 5 with base prints as a
    // single line of 8.
    double carregada = 0;
    for (const ItemImpressao& i : e.itens) {
        // This ends the walk rather than skipping one item, so nothing after the first labour item
        // is printed when `itensAteMaoDeObra` is set.
        if (f.falhou() || (c.itensAteMaoDeObra && i.maoDeObra()) || (c.fimDosItens && c.fimDosItens(e, i)))
            break;
        // Tested before `carregaSemBase`: when both options are on, the item is dropped and its
        // quantity is not carried.
        if (c.omiteSemBase && !i.temBase())
            continue;
        if (c.carregaSemBase && !i.temBase()) {
            carregada += i.quantidade;
            continue;
        }
        // The line is taken before the item is written, so a page break falls between items and
        // the item's code can use `linha` directly.
        f.avanca();
        // A layout's own item function replaces the column list altogether.
        if (c.item)
            c.item(f, i, i.quantidade + carregada);
        else if (!c.linhaItem.colunas.empty())
            EscreveLinhaItem(f, c.linhaItem, i, i.quantidade + carregada);
        carregada = 0;
    }
    // Lines that start no page of their own need one started for them.
    if (c.depoisDosItensSemQuebra && !f.paginaIniciada() && !f.falhou()) {
        f.novaPagina();
        // Without this the line would still be 99, and with breaks switched off the trailing lines
        // would go below the form.
        f.linha = c.primeiraLinhaItens - 1;
    }
    // From here `avanca` runs past the item area instead of opening a page; it is switched back as
    // soon as the trailing lines are done.
    f.semQuebra = c.depoisDosItensSemQuebra;
    if (c.depoisDosItens && !f.falhou())
        c.depoisDosItens(f);
    f.semQuebra = false;
    // Counts lines that ran into the boxes below the item area. With 66 lines, the last free one
    // 50 and the current one 53, that is 3. The minimum stops at the form's end, as lines beyond
    // it are counted in `linhasForaDaPagina`.
    if (c.ultimaLinhaLivre > 0 && f.linha > c.ultimaLinhaLivre)
        f.linhasSobreOsTotais = std::min(f.linha, c.linhas) - c.ultimaLinhaLivre;
    // A document none of whose lines started a page still gets its page,
    // so "Imprimir" never prints nothing.
    if (!f.paginaIniciada() && !f.falhou())
        f.novaPagina();
    // The footer goes onto the last page only, after the final line count is known.
    if (c.rodape && !f.falhou())
        c.rodape(f);

    bool imprime = !f.falhou();
    if (imprime) {
        // `PreviewUmaPagina` shows the preview only while the document has one page; longer ones
        // are printed directly.
        const bool preview = c.fechamento == FechamentoNota::Preview ||
                             (c.fechamento == FechamentoNota::PreviewUmaPagina && m.NumeroPagina <= 1);
        if (preview)
            imprime = MostraPreviewPagina(m);
        // Earlier pages were sent by `novaPagina`; this sends the last one, which is still in the
        // buffer.
        if (imprime)
            m.ImprimePagina();
    }
    // A preview closed without printing, or a run that failed, leaves
    // nothing behind: no spool file, no queued job, no viewer.
    if (imprime)
        m.FechaSaidaImpressao();
    else
        m.CancelaSaidaImpressao();
    // The failure state is read again because sending the last page and closing the output can
    // fail too. The warnings below depend on it, so they speak only of a document that was
    // printed.
    const bool impresso = imprime && !m.falhou();
    // The form has no room for them: say so rather than drop them unseen.
    if (impresso && f.linhasSobreOsTotais > 0)
        dialogos().avisa(QString::number(f.linhasSobreOsTotais) +
                         QStringLiteral(" linha(s) do documento passaram da area dos itens e foram impressas sobre os "
                                        "quadros de baixo do formulario."));
    if (impresso && f.linhasForaDaPagina > 0)
        dialogos().avisa(QString::number(f.linhasForaDaPagina) +
                         QStringLiteral(" linha(s) do documento nao couberam no formulario e nao foram impressas."));
    return impresso;
}

// Base configuration for text-mode forms: it sets text mode before the print type is chosen, and
// asks for a preview. Layouts add their own blocks to the result.
ConfigLeiauteNota ConfigFormularioTexto(const char* rotina, int linhas, int colunas, int primeira)
{
    ConfigLeiauteNota c;
    c.rotina = QString::fromLatin1(rotina);
    c.linhas = linhas;
    c.colunas = colunas;
    c.passos = {PassoPreImpressao::ModoTexto, PassoPreImpressao::TipoImpressao};
    // The first literal is split because a hexadecimal escape takes every hex digit that follows,
    // so "\x1B0" would be read as one character. That control is two characters long, hence the
    // next one starts at column 3.
    c.controles = {{{1, 1}, QStringLiteral("\x1B" "0")}, {{1, 3}, QStringLiteral("\x0F")}};
    c.primeiraLinhaItens = primeira;
    c.fechamento = FechamentoNota::Preview;
    return c;
}

// ---- item lines -----------------------------------------------------------------

ValoresLinhaItem valoresLinhaItem(const ItemImpressao& i, double quantidade, RegraTotalItem regra)
{
    ValoresLinhaItem v;
    // An item without a registered product is not converted.
    const double conversao = i.produto ? i.produto->conversao : 1;
    v.quantidade = quantidade;
    v.quantidadeConvertida = quantidade / conversao;
    v.unitario = i.precoUnit;
    // By `Bases` the total is the item's tax bases and does not depend on the quantity passed in.
    // Otherwise it is price times converted quantity, rounded to two places: 10 units with a
    // divisor of 4 at 3.30 give 2.5 x 3.30 = 8.25.
    v.total = regra == RegraTotalItem::Bases
                  ? i.bases()
                  : Moeda::deDouble(ArredondaAbnt(2, i.precoUnit.paraDouble() * v.quantidadeConvertida));
    v.aliqIcms = i.aliqIcms;
    return v;
}

// Gives the product's further names that are not empty. The document parameter is unused but keeps
// the shape in which `EscreveLinhaItem` calls its `linhasAbaixo` hook.
QStringList nomesDoProduto(const EntradaImpressaoNota&, const ItemImpressao& i)
{
    QStringList r;
    if (i.produto)
        for (const QString& nome : {i.produto->nome2, i.produto->nome3})
            if (!nome.isEmpty())
                r << nome;
    return r;
}

namespace {

// The rate in per cent worked out from value and base, unrounded; a zero base gives 0 instead of a
// division by zero.
double ipiCalculado(const ItemImpressao& i)
{
    return i.btIpi == Moeda() ? 0 : i.vlrIpi.paraDouble() / i.btIpi.paraDouble() * 100;
}

// A width of 0 means no limit.
QString corta(const QString& t, int largura) { return largura > 0 ? t.left(largura) : t; }

} // namespace

// Writes one item at the current line, column by column, and adds it to the running totals.
// `ImprimeLeiauteNota` has already advanced to the line; `quantidade` may include amounts carried
// from earlier items, so it is used instead of the item's own.
void EscreveLinhaItem(FolhaNota& f, const LinhaItem& l, const ItemImpressao& i, double quantidade)
{
    // Section headings come first: they can move the current line and reset the section sums
    // before this item is added to them.
    if (l.secoes)
        AbreSecaoItem(f, i, *l.secoes);
    // A layout's `valores` hook replaces the standard calculation, including the choice of total
    // rule.
    const ValoresLinhaItem v = l.valores ? l.valores(f, i, quantidade) : valoresLinhaItem(i, quantidade, l.total);
    for (const ColunaItem& c : l.colunas) {
        if (c.soComProduto && !i.produto)
            continue;
        // A format supplied with the item's values takes precedence over the column's own.
        auto numero = [&](ArgFormato a, const QString& formato = {}) {
            f.escreve(f.linha, c.coluna, Format(formato.isEmpty() ? c.formato : formato, {a}));
        };
        auto texto = [&](const QString& t) { f.escreve(f.linha, c.coluna, corta(t, c.largura)); };
        switch (c.campo) {
        case CampoItem::Codigo:
            texto(Format(c.formato, {i.codReduz}));
            break;
        case CampoItem::Referencia:
            if (i.produto)
                f.escreve(f.linha, c.coluna, corta(i.produto->referencia, c.largura));
            break;
        case CampoItem::ReferenciaAtePonto:
            if (i.produto)
                texto(referenciaAtePonto(i));
            break;
        // This field can use several lines and leaves `linha` on the last of them. Columns listed
        // before it print on the item's first line, those listed after it on the line where the
        // description ended, so the order of the column list matters.
        case CampoItem::Descricao: {
            // The line above is written uncut, and the description then moves one line down.
            if (l.linhaAntes) {
                const QString antes = l.linhaAntes(f.nota, i);
                if (!antes.isEmpty()) {
                    f.escreve(f.linha, c.coluna, antes);
                    f.avanca();
                }
            }
            f.escreve(f.linha, c.coluna, corta(l.descricao ? l.descricao(f.nota, i) : i.descrProd, c.largura));
            if (l.linhasAbaixo)
                for (const QString& t : l.linhasAbaixo(f.nota, i)) {
                    f.avanca();
                    f.escreve(f.linha, c.coluna, corta(t, c.largura));
                }
            break;
        }
        case CampoItem::NaturezaItem:
            f.escreve(f.linha, c.coluna, i.natOper);
            break;
        case CampoItem::SitTribut:
            f.escreve(f.linha, c.coluna, i.sitTribut);
            break;
        // Printing this column is also what registers the class for the legend.
        case CampoItem::Classe:
            if (i.produto)
                numero(f.classes.posicao(i.produto->clasFisc));
            break;
        case CampoItem::Unidade:
            if (i.produto)
                f.escreve(f.linha, c.coluna, i.produto->unidPad);
            break;
        case CampoItem::UnidadeItem:
            f.escreve(f.linha, c.coluna, i.unidPad);
            break;
        case CampoItem::Quantidade:
            numero(v.quantidade, v.formatoQuantidade);
            break;
        // Drops the fraction instead of rounding: 2.9 prints as 2.
        case CampoItem::QuantidadeInteira:
            numero(qint64(v.quantidade));
            break;
        case CampoItem::QuantidadeConvertida:
            numero(v.quantidadeConvertida);
            break;
        case CampoItem::Unitario:
            numero(v.unitario, v.formatoUnitario);
            break;
        case CampoItem::Total:
            numero(v.total);
            break;
        case CampoItem::AliqIcms:
            numero(v.aliqIcms);
            break;
        case CampoItem::AliqIcmsInteira:
            numero(int(v.aliqIcms));
            break;
        case CampoItem::AliqIcmsArredondada:
            numero(Round(v.aliqIcms));
            break;
        // The IPI fields differ in source and rounding. With base 200.00 and value 9.50 the rate
        // is 4.75: this one gives 5, `IpiTruncada` 4 and `IpiCalculada` 4.75. The `IpiTaxa` ones
        // go through `taxaIpi`, which prefers the rate stored on the item.
        case CampoItem::IpiArredondada:
            numero(taxaIpiArredondada(i));
            break;
        case CampoItem::IpiTruncada:
            numero(int(ipiCalculado(i)));
            break;
        case CampoItem::IpiCalculada:
            numero(ipiCalculado(i));
            break;
        case CampoItem::IpiTaxa:
            numero(taxaIpi(i));
            break;
        case CampoItem::IpiTaxaArredondada:
            numero(Round(taxaIpi(i)));
            break;
        case CampoItem::IpiTaxaInteira:
            numero(int(taxaIpi(i)));
            break;
        case CampoItem::ValorIpi:
            numero(i.vlrIpi);
            break;
        // Enters the item's stamps on the sheet as a side effect, so `EscreveCarimbosDocumento`
        // can print their texts later; nothing is written when no stamp was accepted.
        case CampoItem::Carimbo:
            if (const int carimbo = EntraCarimbosItem(f, i))
                numero(carimbo);
            break;
        case CampoItem::MarcaSubstituicao:
            if (i.produto && i.produto->substituicao)
                f.escreve(f.linha, c.coluna, QStringLiteral("#"));
            break;
        // Marks a reduced ICMS base: the nature must be taxed and the product must have a tax row
        // for the region with a base under 100 per cent.
        case CampoItem::MarcaReducao:
            if (naturezaTributada(f.nota) && i.baseIcmsRegra && *i.baseIcmsRegra < 100)
                f.escreve(f.linha, c.coluna, QStringLiteral("*"));
            break;
        case CampoItem::MarcaOrcamento:
            if (i.ordCompra != 0 && i.noOrcamento)
                f.escreve(f.linha, c.coluna, QStringLiteral("*"));
            break;
        case CampoItem::ClasseRisco:
            if (i.produto)
                texto(i.produto->classeRisco);
            break;
        case CampoItem::CodigoOnu:
            if (i.produto)
                texto(i.produto->codOnu);
            break;
        case CampoItem::ClasseFiscalTexto:
            if (i.produto)
                texto(i.produto->clasFisc);
            break;
        case CampoItem::UnidadeLinha:
            texto(v.unidade);
            break;
        // A stored rate is cut to its whole part; only when it is 0 is the rate worked out from
        // the IPI value.
        case CampoItem::IpiInteiraOuArredondada:
            numero(i.aliquotaIpi != 0 ? int(i.aliquotaIpi) : taxaIpiArredondada(i));
            break;
        }
    }
    // `somaItens` and `somaBases` cover the current section and are reset by `AbreSecaoItem`; the
    // two `Documento` sums run on across sections. `ultimoTotal` serves `EscreveBonificacao`.
    f.somaItens += l.somaComIpi ? v.total + i.vlrIpi : v.total;
    f.somaBases += i.bases();
    f.somaBasesDocumento += i.bases();
    f.somaTotaisDocumento += v.total;
    f.ultimoTotal = v.total;
}

// ---- blocks ---------------------------------------------------------------------

QString dataCurta(const QDate& d)
{
    const QString t = DateToStr(d);
    return t.left(6) + t.mid(8, 2);
}

// Types "P" and "A" print fixed words in place of the due date.
QString textoVencimento(const ParcelaImpressao& p, bool curta)
{
    if (p.tipoVcto == QLatin1String("P"))
        return QStringLiteral("APRESENT");
    if (p.tipoVcto == QLatin1String("A"))
        return QStringLiteral("A VISTA");
    return curta ? dataCurta(p.dataVen) : DateToStr(p.dataVen);
}

// The item's stored rate wins; without one, the rate is worked out from value and base and rounded
// to two places. With neither rate nor base the result is 0.
double taxaIpi(const ItemImpressao& i)
{
    if (i.aliquotaIpi != 0 || i.btIpi == Moeda())
        return i.aliquotaIpi;
    return ArredondaAbnt(2, i.vlrIpi.paraDouble() / i.btIpi.paraDouble() * 100);
}

// Gives the text added after the document's CFOP when it also has labour, starting with a slash;
// empty when there is no labour value.
QString sufixoCfopMaoDeObra(const EntradaImpressaoNota& e, Moeda maoDeObra, RegraCfopMaoDeObra regra)
{
    const QString cfop = e.natureza ? e.natureza->codNatOpe : QString();
    if (maoDeObra == Moeda())
        return QString();
    // A nature that is itself one of these labour codes gets no suffix, which would only repeat
    // it.
    for (const char* c : {"513", "613", "5124", "6124"})
        if (cfop == QLatin1String(c))
            return QString();
    // Without a client this is false, so the codes for other states are used.
    const bool rs = e.cliente && e.cliente->estado == QLatin1String("RS");
    // Entry dates from 2003 on use four-digit codes, earlier ones three digits. A client in RS
    // gives "/5124" in 2003 and "/513" in 2002. The labour items' own CFOP is used only in the
    // newer period.
    if (e.chave.dtEntrada.year() > 2002) {
        if (regra == RegraCfopMaoDeObra::CfopDoServico)
            return QLatin1Char('/') + e.cfopMaoDeObra;
        return rs ? QStringLiteral("/5124") : QStringLiteral("/6124");
    }
    return rs ? QStringLiteral("/513") : QStringLiteral("/613");
}

// Works from value and base alone and ignores the rate stored on the item, unlike `taxaIpi`.
int taxaIpiArredondada(const ItemImpressao& i)
{
    if (i.btIpi == Moeda())
        return 0;
    return int(ArredondaAbnt(0, i.vlrIpi.paraDouble() / i.btIpi.paraDouble() * 100));
}

// The result has `maximo` entries whatever the length of the text: short texts leave empty ones at
// the end, and the excess of long ones is dropped. With size 10 and two pieces, 25 characters lose
// the last five.
QStringList pedacos(const QString& texto, int tamanho, int maximo)
{
    QStringList r;
    for (int k = 0; k < maximo; ++k)
        r << texto.mid(k * tamanho, tamanho);
    return r;
}

// One position serves both boxes of the form: exits mark at the column itself, entries `brancos`
// columns further right.
void EscreveMarca(FolhaNota& f, Posicao p, int brancos, const QString& marca)
{
    f.escreve(p.linha, p.coluna, f.nota.saida() ? marca : QString(brancos, QLatin1Char(' ')) + marca);
}

// Lays the instalments out in rows, left to right. `colunas` must not be empty, since its size is
// the divisor. With three columns, the fifth instalment (k = 4) goes to the second row, second
// column.
void EscreveParcelas(FolhaNota& f, const GeometriaParcelas& g)
{
    const int porLinha = int(g.colunas.size());
    int k = 0;
    for (const ParcelaImpressao& p : f.nota.parcelasDoDocumento(g.maximo)) {
        const int l = g.linha + k / porLinha;
        const int c = g.colunas[size_t(k % porLinha)];
        const bool primeira = k % porLinha == 0;
        // The first column of a row may have its own offsets; a negative one means it uses the
        // same as the others.
        const int desvioData = primeira && g.desvioDataPrimeira >= 0 ? g.desvioDataPrimeira : g.desvioData;
        const int desvioValor = primeira && g.desvioValorPrimeira >= 0 ? g.desvioValorPrimeira : g.desvioValor;
        if (g.duplicata)
            f.escreve(l, c, p.duplicata);
        const QString vencimento = p.tipoVcto == QLatin1String("P")   ? g.apresentacao
                                   : p.tipoVcto == QLatin1String("A") ? g.aVista
                                   : g.dataCurta                      ? dataCurta(p.dataVen)
                                                                      : DateToStr(p.dataVen);
        f.escreve(l, c + desvioData, vencimento);
        // The value may stand on another row than the due date, `linhaValor` lines away.
        f.escreve(l + g.linhaValor, c + desvioValor, Format(g.formatoValor, {p.valor}));
        ++k;
    }
}

// Writes the classes with the same numbers `ClassesFiscais::posicao` gave the items, so it must
// follow them. Returns the last line written, or the line above `linha` when there are no classes.
int EscreveLegenda(FolhaNota& f, int linha, const GeometriaLegenda& g)
{
    const QStringList& cl = f.classes.classes();
    int ultima = linha - 1, k = 0;
    for (size_t r = 0; r < g.linhas.size(); ++r)
        for (int coluna : g.linhas[r]) {
            if (k >= cl.size())
                return ultima;
            ultima = linha + int(r);
            f.escreve(ultima, coluna, Format(QStringLiteral("%2.2d"), {k + 1}) + QLatin1Char('-') + cl[k]);
            ++k;
        }
    return ultima;
}

// Three rows, two lines apart, starting at `l`. Fields not set here keep the structure's defaults.
GeometriaDestinatario destinatarioEmTresLinhas(int l)
{
    GeometriaDestinatario d;
    d.nome = {l, 1};
    d.codigo = {l, 65};
    d.cgc = {l, 90};
    d.data = {l, 125};
    d.endereco = {l + 2, 1};
    d.bairro = {l + 2, 60};
    d.cep = {l + 2, 100};
    d.dataSaida = {l + 2, 125};
    d.cidade = {l + 4, 1};
    d.fone = {l + 4, 60};
    d.estado = {l + 4, 81};
    d.inscEst = {l + 4, 90};
    d.horaSaida = {l + 4, 125};
    return d;
}

// Without a client its fields are written empty, while the client code and the entry date still
// come from the document's key.
void EscreveDestinatario(FolhaNota& f, const GeometriaDestinatario& g)
{
    const EntradaImpressaoNota& e = f.nota;
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
    auto poe = [&](Posicao p, const QString& texto) {
        if (p.linha)
            f.escreve(p.linha, p.coluna, texto);
    };
    poe(g.nome, c.nome);
    poe(g.codigo, QString::number(e.chave.codClifor));
    poe(g.cgc, c.cgc);
    poe(g.data, DateToStr(e.chave.dtEntrada));
    // The number is both the switch and the maximum length of the joined text, and it takes
    // precedence over `enderecoComNumero`.
    if (g.enderecoComComplemento > 0)
        poe(g.endereco, (c.endereco.trimmed() + QLatin1Char(',') + c.numero + QLatin1Char(' ') + c.complemento)
                            .left(g.enderecoComComplemento));
    else
        poe(g.endereco, g.enderecoComNumero ? c.endereco.trimmed() + QLatin1Char(',') + c.numero : c.endereco);
    poe(g.bairro, c.bairro);
    poe(g.cep, c.cep);
    poe(g.cidade, c.cidade);
    poe(g.fone, g.foneComDdd ? c.ddd.trimmed() + QLatin1Char(' ') + c.telefone1 : c.telefone1);
    poe(g.estado, c.estado);
    poe(g.inscEst, c.inscEst);
    // Exit date and time are written only if the user confirmed them.
    if (f.dialogos.dataHora) {
        poe(g.dataSaida, f.dialogos.dataSaida);
        poe(g.horaSaida, f.dialogos.horaSaida);
    }
}

// Freight, plate and state come from the dialog, so they print even when the document has no
// carrier.
void EscreveTransportadora(FolhaNota& f, const GeometriaTransportadora& g)
{
    const TransportadoraImpressao t = f.nota.transportadora.value_or(TransportadoraImpressao{});
    auto poe = [&](Posicao p, const QString& texto) {
        if (p.linha)
            f.escreve(p.linha, p.coluna, texto);
    };
    // A carrier named "DESTINATARIO" stands for the client carrying the goods. Depending on the
    // layout, the name then becomes the driver's or the client's, and the address block is chosen
    // separately by `enderecoDestinatario`.
    const bool destinatario = t.nome.trimmed() == QLatin1String("DESTINATARIO");
    const bool proprio = destinatario && g.nomeECgcDestinatario;
    const ClienteImpressao c = f.nota.cliente.value_or(ClienteImpressao{});
    if (!proprio)
        poe(g.nome, destinatario && g.motoristaNoNome ? f.dialogos.motorista : t.nome);
    poe(g.frete, QString::number(f.dialogos.fretePorConta));
    poe(g.placa, f.dialogos.placa);
    poe(g.ufPlaca, f.dialogos.ufPlaca);
    if (!proprio)
        poe(g.cgc, t.cgc);
    if (destinatario && g.enderecoDestinatario) {
        poe(g.endereco, c.endereco);
        poe(g.cidade, c.cidade);
        poe(g.estado, c.estado);
        poe(g.inscEst, c.inscEst);
    } else {
        poe(g.endereco, t.endereco);
        poe(g.cidade, t.cidade);
        poe(g.estado, t.estado);
        poe(g.inscEst, t.inscEst);
    }
    if (proprio) {
        poe(g.nome, c.nome);
        poe(g.cgc, c.cgc);
    }
}

// Volumes and weights are held as text; they are turned into numbers only where the layout gives a
// format, and otherwise print as stored.
void EscreveVolumes(FolhaNota& f, const GeometriaVolumes& g)
{
    const EntradaImpressaoNota& n = f.nota;
    const QString kg = g.kg ? QStringLiteral(" Kg") : QString();
    const QString quantidade =
        g.formatoQuantidade.isEmpty() ? n.qtVolume : Format(g.formatoQuantidade, {numeroPeso(n.qtVolume)});
    // The blank-for-zero test differs: with a format only an exact zero is left out, without one a
    // weight that rounds to zero is too, so "0,4" stays blank.
    auto peso = [&](const QString& p) {
        if (!g.formatoPeso.isEmpty())
            return g.pesoZeroEmBranco && numeroPeso(p) == 0 ? QString() : Format(g.formatoPeso, {numeroPeso(p)});
        return g.pesoZeroEmBranco && qRound(numeroPeso(p)) == 0 ? QString() : p + kg;
    };
    const QString textos[6] = {quantidade, n.especVolu, n.marca, n.numerVolu, peso(n.pesoBrut), peso(n.pesoLiqui)};
    for (int k = 0; k < 6; ++k)
        f.escreve(g.linha, g.colunas[size_t(k)], textos[k]);
}

QString textoLocalEntrega(const ClienteImpressao& c, bool comBairro)
{
    QString t = c.endEnt.trimmed() + QLatin1Char(',') + c.numEnt.trimmed();
    if (comBairro)
        t += QStringLiteral(" - ") + c.baiEnt.trimmed();
    return t + QStringLiteral(" - ") + c.cidEnt.trimmed() + QStringLiteral(" - ") + c.estEnt.trimmed();
}

// Writes nothing, and takes no line, unless the client has a delivery address.
void EscreveLocalEntrega(FolhaNota& f, int coluna, int colunaTexto, bool comBairro)
{
    const EntradaImpressaoNota& e = f.nota;
    if (!e.cliente || e.cliente->endEnt.trimmed().isEmpty())
        return;
    f.avanca();
    f.escreve(f.linha, coluna, QStringLiteral("LOCAL DE ENTREGA:"));
    f.escreve(f.linha, colunaTexto, textoLocalEntrega(*e.cliente, comBairro));
}

void EscreveLocalEntregaCidade(FolhaNota& f, int coluna, int colunaTexto)
{
    const EntradaImpressaoNota& e = f.nota;
    if (!e.cliente || e.cliente->endEnt.trimmed().isEmpty())
        return;
    const ClienteImpressao& c = *e.cliente;
    f.avanca();
    f.escreve(f.linha, coluna, QStringLiteral("LOCAL DE ENTREGA:"));
    f.escreve(f.linha, colunaTexto,
              c.endEnt.trimmed() + QStringLiteral(" - ") + c.cidEnt.trimmed() + QStringLiteral(" - ") + c.estEnt.trimmed());
}

// Writes a label and the legend below it; with no classes the label is left out and its own line
// is returned.
int EscreveLegendaRotulada(FolhaNota& f, Posicao rotulo, const std::vector<int>& colunas)
{
    if (f.classes.classes().isEmpty())
        return rotulo.linha;
    f.escreve(rotulo.linha, rotulo.coluna, QStringLiteral("Cl.Fiscal:"));
    GeometriaLegenda g;
    // Repeats the row of columns until there is room for ten classes: three columns give four
    // rows. `colunas` must not be empty, or the loop would not advance.
    for (int k = 0; k < 10; k += int(colunas.size()))
        g.linhas.push_back(colunas);
    return EscreveLegenda(f, rotulo.linha + 1, g);
}

// Writes a stamp in pieces of fixed width from the line after `linha` and returns the last line
// used. Blank pieces take no line. It counts its own lines, so no page break can happen here.
int EscreveCarimboEmPedacos(FolhaNota& f, int linha, int codigo, int tamanho, int maximo, int coluna)
{
    const auto it = codigo ? f.nota.carimbos.find(codigo) : f.nota.carimbos.end();
    if (it == f.nota.carimbos.end())
        return linha;
    for (const QString& p : pedacos(it->second.texto().trimmed(), tamanho, maximo))
        if (!p.trimmed().isEmpty())
            f.escreve(++linha, coluna, p);
    return linha;
}

// Accepts a decimal comma or point: "12,5" gives 12.5. Text that is not a number gives 0.
double numeroPeso(const QString& texto)
{
    return QString(texto).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// Splits the items of a document with labour into goods and services, each with a heading. It runs
// before the item is added to the sums, so a reset here does not lose the item.
void AbreSecaoItem(FolhaNota& f, const ItemImpressao& i, const GeometriaSecoes& g)
{
    const EntradaImpressaoNota& e = f.nota;
    if (e.valores.totalMaoDeObra == Moeda())
        return;
    auto reinicia = [&] { f.somaItens = f.somaBases = Moeda(); };
    // The heading takes the line reserved for the item, and the item moves to the next one.
    if (i.numItem == 1) {
        const QString bens = !g.bens.isEmpty() ? g.bens : e.natureza ? e.natureza->descNatOp.trimmed() : QString();
        f.escreve(f.linha, g.colunaTexto, bens);
        ++f.linha;
        reinicia();
    }
    // The flag lets the change to services happen once, at the first labour item.
    if (i.maoDeObra() && !f.secaoServicos) {
        f.secaoServicos = true;
        // A document with labour only has no goods total to close.
        if (f.somaItens > Moeda()) {
            f.escreve(f.linha, g.colunaTexto, QStringLiteral("TOTAL DESTA OPERACAO:"));
            f.escreve(f.linha, g.colunaValor, Format(QStringLiteral("%12.2n"), {f.somaItens}));
            f.avanca();
            if (g.descontoNaTroca && e.vlrDescon != Moeda()) {
                f.escreve(f.linha, g.colunaRotuloDesconto ? g.colunaRotuloDesconto : g.colunaTexto,
                          QStringLiteral("VALOR TOTAL DO DESCONTO DA NOTA:"));
                f.escreve(f.linha, g.colunaValor, Format(QStringLiteral("%12.2n"), {e.vlrDescon}));
                f.avanca();
            }
        }
        f.escreve(f.linha, g.colunaTexto, g.servicos);
        f.avanca();
        // The sums start again so that `FechaSecoes` totals the services alone.
        reinicia();
    }
}

// Closes the section still open after the last item, so it belongs after the item walk and before
// anything resets the sums.
void FechaSecoes(FolhaNota& f, const GeometriaSecoes& g)
{
    const EntradaImpressaoNota& e = f.nota;
    if (e.valores.totalMaoDeObra == Moeda())
        return;
    auto linha = [&](int coluna, const QString& rotulo, Moeda valor) {
        f.avanca();
        f.escreve(f.linha, coluna, rotulo);
        f.escreve(f.linha, g.colunaValor, Format(QStringLiteral("%12.2n"), {valor}));
    };
    linha(g.colunaTexto, QStringLiteral("TOTAL DESTA OPERACAO:"), f.somaItens);
    // The items' discount is what the printed totals exceed the tax bases by: 100.00 against 95.00
    // prints 5.00.
    if (g.descontoDosItens && f.somaItens != f.somaBases)
        linha(g.colunaTexto, g.descontoItens, f.somaItens - f.somaBases);
    if (g.descontoNota && e.valores.descontoMaoDeObra != Moeda())
        linha(g.colunaRotuloDesconto ? g.colunaRotuloDesconto : g.colunaTexto, g.descontoServicos,
              e.valores.descontoMaoDeObra);
}

void EscreveBonificacao(FolhaNota& f, const GeometriaBonificacao& g)
{
    const EntradaImpressaoNota& e = f.nota;
    if (e.percBonif == 0)
        return;
    f.avanca();
    const int l = f.linha;
    const auto& c = g.colunas;
    f.escreve(l, c[0], QStringLiteral("Bonificacao:"));
    // The other base adds the bonus to the total of the last item printed, so it depends on the
    // items having been written.
    f.escreve(l, c[1], Format(g.formatoValor, {g.baseDoDocumento ? e.vlrNota + e.vlrBonifi : e.vlrBonifi + f.ultimoTotal}));
    f.escreve(l, c[2], QStringLiteral("%"));
    f.escreve(l, c[3], Format(g.formatoPercentual, {e.percBonif}));
    f.escreve(l, c[4], QStringLiteral("="));
    f.escreve(l, c[5], Format(g.formatoValor, {e.vlrBonifi}));
    f.escreve(l, c[6], Format(g.formatoValor, {e.vlrNota}));
}

void EscreveLinhasComplementares(FolhaNota& f, int ultima, int limite, int coluna)
{
    const int vazia = ultima + 1;
    const QString l1 = f.dialogos.complementares.value(0), l2 = f.dialogos.complementares.value(1);
    if (vazia < limite && !l1.isEmpty())
        f.escreve(vazia + 1, coluna, l1);
    if (vazia + 2 < limite && !l2.isEmpty())
        f.escreve(vazia + 2, coluna, l2);
}

// Prints the stamps in slot order, including those entered by item lines, so it must come after
// them. Codes without a registered text are passed over.
void EscreveCarimbosDocumento(FolhaNota& f, int coluna,
                             const std::function<QStringList(int codigo, const CarimboImpressao&)>& linhas, int recuo)
{
    for (int codigo : f.carimbos) {
        const auto it = codigo ? f.nota.carimbos.find(codigo) : f.nota.carimbos.end();
        if (it == f.nota.carimbos.end())
            continue;
        int k = 0;
        for (const QString& l : linhas(codigo, it->second)) {
            if (!l.trimmed().isEmpty()) {
                f.avanca();
                f.escreve(f.linha, k == 0 ? coluna : coluna + recuo, l.trimmed());
            }
            // Blank lines are counted too, so a second line keeps its indent even when the first
            // was empty.
            ++k;
        }
    }
}

// Spreads the three parts over two lines by cutting the middle one after 35 characters; the code
// is unused but is part of what `EscreveCarimbosDocumento` passes.
QStringList carimboEmDuasLinhas(int, const CarimboImpressao& c)
{
    return {c.desc1.trimmed() + c.desc2.left(35), c.desc2.mid(35, 35).trimmed() + c.desc3.trimmed()};
}

QStringList carimboComCodigoEmDuasLinhas(int codigo, const CarimboImpressao& c)
{
    return {QString::number(codigo) + QStringLiteral(" - ") + c.desc1 + c.desc2.left(35),
            c.desc2.mid(35, 35).trimmed() + c.desc3.trimmed()};
}

// Prints the nature's own stamp, one line for each part that is not blank, cut to `corte`
// characters. It reads the gathered texts directly and takes no stamp slot.
void EscreveCarimboNatureza(FolhaNota& f, int corte, int coluna)
{
    const EntradaImpressaoNota& e = f.nota;
    const auto it = e.natureza && e.natureza->carCodigo ? e.carimbos.find(e.natureza->carCodigo) : e.carimbos.end();
    if (it == e.carimbos.end())
        return;
    for (const QString& t : {it->second.desc1, it->second.desc2, it->second.desc3}) {
        const QString l = t.left(corte).trimmed();
        if (!l.isEmpty()) {
            f.avanca();
            f.escreve(f.linha, coluna, l);
        }
    }
}

bool naturezaDiferida(const EntradaImpressaoNota& e)
{
    static const QStringList diferidos{QStringLiteral("593"), QStringLiteral("594"), QStringLiteral("693"),
                                       QStringLiteral("694")};
    return e.natureza && diferidos.contains(e.natureza->codNatOpe.trimmed());
}

bool naturezaTributada(const EntradaImpressaoNota& e)
{
    return e.natureza && e.natureza->icms.trimmed() == QLatin1String("T");
}

// Enters both stamps of the item but returns one code, the item's own in preference to the tax
// row's. A stamp that finds no free slot is not returned, so an item does not show a code that the
// sheet does not list.
int EntraCarimbosItem(FolhaNota& f, const ItemImpressao& i)
{
    int mostrado = 0;
    if (naturezaTributada(f.nota) && i.carimboAliqBase && f.entraCarimbo(i.carimboAliqBase))
        mostrado = i.carimboAliqBase;
    if (i.carCodigo && f.entraCarimbo(i.carCodigo))
        mostrado = i.carCodigo;
    return mostrado;
}

// "ABC.12" gives "ABC"; a reference without a point is returned whole.
QString referenciaAtePonto(const ItemImpressao& i)
{
    const QString referencia = i.produto ? i.produto->referencia : QString();
    const qsizetype ponto = referencia.indexOf(QLatin1Char('.'));
    return ponto < 0 ? referencia : referencia.left(ponto);
}

// The labelled one-line form, with district and complement. An empty result means the client has
// no delivery address.
QString linhaLocalEntregaCompleta(const EntradaImpressaoNota& e)
{
    if (!e.cliente || e.cliente->endEnt.trimmed().isEmpty())
        return QString();
    const ClienteImpressao& c = *e.cliente;
    return QStringLiteral("LOCAL DE ENTREGA: ") + c.endEnt.trimmed() + QLatin1Char(',') + c.numEnt.trimmed() +
           QStringLiteral(" - ") + c.baiEnt.trimmed() + QStringLiteral(" - ") + c.complEnt.trimmed() +
           QStringLiteral(" - ") + c.cidEnt.trimmed() + QStringLiteral(" - ") + c.estEnt.trimmed();
}

// The short form without label, district or complement; only the street is trimmed, the other
// parts go in as stored.
QString localEntrega(const EntradaImpressaoNota& e)
{
    if (!e.cliente || e.cliente->endEnt.trimmed().isEmpty())
        return QString();
    const ClienteImpressao& c = *e.cliente;
    return c.endEnt.trimmed() + QLatin1Char(',') + c.numEnt + QStringLiteral(" - ") + c.cidEnt + QStringLiteral(" - ") + c.estEnt;
}

} // namespace krav
