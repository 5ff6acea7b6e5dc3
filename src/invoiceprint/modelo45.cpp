// Model 45's full form ("UNICA"), 88 x 136, items on rows 28 to 54 of as
// many pages as they need, the last one previewed. Items without an ICMS
// base are left out; the ICMS boxes show "DIFERIDO" for the deferred
// natures and a row of "X" for a Simples branch; the stub line carries
// the recipient's name with the products total.
#include "core/formato.h"
#include "data/modulos/dm_movped.h"
#include "invoiceprint/folha_linhas.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

namespace krav {

namespace m45 {
namespace {

// Describes one form as a configuration of callbacks and chooses at print time between it and a
// consumer form. On the full form the engine calls the header, the item rows, the closing lines
// and the totals, which share the sheet's current row and its sum of items; a continued page gets
// asterisks where the totals would be. The consumer forms go through a different engine, based on
// line sheets. The last two functions print one of those after loading lot data into a copy of the
// input.
QString n(const char* formato, Moeda v) { return Format(QString::fromLatin1(formato), {v}); }

const QString kSimples = QStringLiteral("XXXXXXXXXXXX");

// Feeds both the products box and the stub line in rodape, so the two agree. Type 4 documents show
// zero in both.
Moeda produtos(const EntradaImpressaoNota& e)
{
    return e.chave.tipoNota == 4 ? Moeda() : e.btIcms + e.biIcms + e.boIcms;
}

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {7, 85}, 16);
    f.escreve(7, 125, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    if (e.valores.totalMaoDeObra != Moeda()) {
        f.escreve(9, 1, QStringLiteral("MAO DE OBRA"));
        f.escreve(9, 44, cfopMaoDeObraModelo137(e));
    }
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    f.escreve(12, 1, t.descNatOp);
    f.escreve(12, 45, t.codNatOpe);
    GeometriaDestinatario d;
    d.nome = {15, 1};
    d.codigo = {15, 70};
    d.cgc = {15, 90};
    d.data = {15, 120};
    d.endereco = {17, 1};
    d.bairro = {17, 75};
    d.cep = {17, 100};
    d.cidade = {19, 1};
    d.fone = {19, 59};
    d.estado = {19, 80};
    d.inscEst = {19, 90};
    EscreveDestinatario(f, d);
    // The area code goes in the four columns before the phone at 59, so it needs its own write
    // beside the shared recipient block. Without a client it is blank.
    f.escreve(19, 55, e.cliente ? e.cliente->ddd : QString());
    EscreveParcelas(f, {22, 6, {1, 48, 95}, 33, 15, QStringLiteral("%10.2n"), true});
}

/// Over the totals of a continued page, five rows of 19 "*" on each row.
void continuacao(FolhaNota& f)
{
    // Rows 57 and 59 are those of the totals in rodape; keep the two in step.
    for (int l : {57, 59})
        for (int c : {1, 30, 55, 83, 110})
            f.escreve(l, c, QString(19, QLatin1Char('*')));
}

// Sets neither a total rule nor a values function, so the amounts follow the defaults of
// LinhaItem. The quantity column takes the converted quantity.
LinhaItem linhaItem()
{
    LinhaItem l;
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 12},
                 {CampoItem::Classe, 75, QStringLiteral("%2.2d")},
                 {CampoItem::SitTribut, 79},
                 {CampoItem::Unidade, 84},
                 {CampoItem::QuantidadeConvertida, 90, QStringLiteral("%8.2f")},
                 {CampoItem::Unitario, 101, QStringLiteral("%9.2n")},
                 {CampoItem::Total, 118, QStringLiteral("%10.2n")}};
    return l;
}

void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveBonificacao(f, {{12, 27, 39, 41, 47, 49, 65}});
    // The discount is derived, not read: items adding up to 100.00 over bases of 90.00 give 10.00.
    // It relies on f.somaItens, so it must run after the item rows. A difference of either sign
    // prints, except on type 4, whose products are shown as zero.
    const Moeda desconto = f.somaItens - (e.btIcms + e.biIcms + e.boIcms);
    if (desconto != Moeda() && e.chave.tipoNota != 4) {
        f.avanca();
        f.escreve(f.linha, 12, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 110, n("%10.2n", desconto));
    }
    EscreveCarimboNatureza(f, 55, 9);
    EscreveCarimbosDocumento(f, 12, carimboEmDuasLinhas);
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 12, o);
    }
    EscreveLocalEntrega(f, 12, 31, true);
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    const bool simples = e.filial.simples;
    const bool icmsMaoDeObra = v.icmsMaoDeObra != Moeda();
    f.escreve(57, 1, simples ? kSimples : n("%19.2n", e.btIcms + (icmsMaoDeObra ? v.totalMaoDeObra : Moeda())));
    // Deferral is tested before the Simples regime, so a Simples branch with a deferred nature
    // prints "DIFERIDO" here and the "X" row in the base box beside it.
    f.escreve(57, 35, naturezaDiferida(e) ? QStringLiteral("DIFERIDO")
                      : simples           ? kSimples
                                          : n("%14.2n", e.vlrIcms + v.icmsMaoDeObra));
    f.escreve(57, 115, n("%15.2n", produtos(e)));
    f.escreve(59, 1, n("%19.2n", e.freteNo));
    f.escreve(59, 90, n("%15.2n", e.vlrIpi));
    // Labour is added to the total whether or not it bore ICMS, unlike in the base box on row 57.
    f.escreve(59, 115, n("%15.2n", e.vlrNota + v.totalMaoDeObra));
    GeometriaTransportadora t{{62, 1}, {62, 82}, {62, 87}, {62, 101}, {62, 110}, {64, 1}, {64, 65}, {64, 101}, {64, 110}};
    t.motoristaNoNome = false;
    EscreveTransportadora(f, t);
    GeometriaVolumes vol{66, {1, 20, 45, 70, 100, 120}, false};
    vol.formatoPeso = QStringLiteral("%8.3n");
    vol.pesoZeroEmBranco = true;
    EscreveVolumes(f, vol);
    EscreveLegenda(f, 68, {{{1, 13, 25, 37, 49}, {61, 73, 85, 97, 109}}});
    // Name and amount form one string, so the amount moves with the name: after 20 characters it
    // fills columns 70 to 84. Names of up to 55 characters keep it clear of the number at column
    // 120.
    f.escreve(84, 50, (e.cliente ? e.cliente->nome : QString()) + n("%15.2n", produtos(e)));
    f.escreve(84, 120, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    // ESC 2 sets the line spacing back to 1/6 inch on ESC/P printers, so it goes after the last
    // printed row. The literal is split because "\x1B2" would be read as a single hexadecimal
    // escape.
    f.escreve(88, 132, QStringLiteral("\x1B" "2"));
}

} // namespace
} // namespace m45

const ConfigLeiauteNota& configModelo45Unica()
{
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c = ConfigFormularioTexto("ImprimeNotaModelo45Unica", 88, 136, 28);
        c.passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::ModoTexto, PassoPreImpressao::TipoImpressao};
        c.ultimaLinhaItens = 54;
        c.omiteSemBase = true;
        c.depoisDosItensSemQuebra = true;
        // Matches the position of the number in rodape, so continued and last pages carry it in
        // the same place.
        c.numeroContinuacao = {84, 120};
        c.continuacao = m45::continuacao;
        c.cabecalho = m45::cabecalho;
        c.linhaItem = m45::linhaItem();
        c.depoisDosItens = m45::depoisDosItens;
        c.rodape = m45::rodape;
        return c;
    }();
    return c;
}

// Asks for the form on every call. Answer 0 prints the full form and any other value the consumer
// one.
void ImprimeNotaModelo45(const EntradaImpressaoNota& e, MotorImpressao& m)
{
    if (EscolhaFormularioNota() == 0)
        ImprimeLeiauteNota(configModelo45Unica(), e, m);
    else
        ImprimeFolhaLinhas(configModelo45Consumidor(), e, m);
}

} // namespace krav

namespace krav {

// The input is const, so the lots are read into a copy and the caller's document stays unchanged.
// They must be loaded before printing, since the form is given only that copy.
bool ImprimeNotaModelo99Consumidor(Banco& b, const EntradaImpressaoNota& e, MotorImpressao& m)
{
    EntradaImpressaoNota comLotes = e;
    LeLotesOrigem(b, comLotes);
    return ImprimeFolhaLinhas(configModelo99Consumidor(), comLotes, m);
}

// For callers without a database at hand: it uses the one behind the orders module and drops the
// result of the other overload.
void ImprimeNotaModelo99Consumidor(const EntradaImpressaoNota& e, MotorImpressao& m)
{
    ImprimeNotaModelo99Consumidor(DMMovPed().TNotas.banco(), e, m);
}

} // namespace krav
