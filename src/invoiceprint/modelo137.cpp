// Model 137: one page of 66 x 136, previewed. Items without an ICMS base
// fold their quantity into the next printed one; the sized items are
// listed in the consult listing's size grid (not for installation 33).
#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/formato.h"
#include "invoiceprint/consulta_nota.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

namespace krav {

namespace m137 {
namespace {

QString n(const char* formato, Moeda v) { return Format(QString::fromLatin1(formato), {v}); }

// Returns a pointer into e.itens, valid while that list is untouched, or null when no item is
// labour; depoisDosItens tests for the null.
const ItemImpressao* primeiroItemMaoDeObra(const EntradaImpressaoNota& e)
{
    for (const ItemImpressao& i : e.itens)
        if (i.maoDeObra())
            return &i;
    return nullptr;
}

} // namespace
} // namespace m137

// From 2003 on the labour code follows the trimmed nature code through a fixed table, so 5902
// gives 5124 and a nature outside the table gives an empty string. Up to 2002 the nature is
// ignored and the recipient's state decides, a missing recipient counting as out of state.
// cabecalho writes the result as it comes, so an empty code leaves its field blank.
QString cfopMaoDeObraModelo137(const EntradaImpressaoNota& e)
{
    const QString natureza = e.natureza ? e.natureza->codNatOpe.trimmed() : QString();
    if (e.chave.dtEntrada.year() > 2002) {
        static const std::map<QString, QString> porNatureza{{QStringLiteral("5902"), QStringLiteral("5124")},
                                                            {QStringLiteral("6902"), QStringLiteral("6124")},
                                                            {QStringLiteral("5925"), QStringLiteral("5125")},
                                                            {QStringLiteral("6925"), QStringLiteral("6125")}};
        const auto it = porNatureza.find(natureza);
        return it == porNatureza.end() ? QString() : it->second;
    }
    return e.cliente && e.cliente->estado == QLatin1String("RS") ? QStringLiteral("513") : QStringLiteral("613");
}

// Numbers the grid entries by printed item row. An item without a base keeps the number of the
// next one that has it: with A (no base), B (base) and C (base), A and B go in under 1 and C under
// 2. Sized items after the last base get a number one past the last printed row.
GradeTamanhos gradeModelo137(const EntradaImpressaoNota& e)
{
    GradeTamanhos g;
    int numero = 1;
    for (const ItemImpressao& i : e.itens) {
        const bool impresso = i.temBase();
        // The entry goes in before numero moves, so a printed item stands under its own row. The
        // cast drops the fraction: 2.9 is listed as 2.
        if (!i.tamanho.isEmpty())
            g.adiciona(numero, i.tamanho, qint64(i.quantidade), i.ordCompra, i.itOrdComp);
        if (impresso)
            ++numero;
    }
    return g;
}

namespace m137 {
namespace {

void cabecalho(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    EscreveMarca(f, {4, 83}, 19);
    f.escreve(4, 123, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
    if (e.valores.totalMaoDeObra != Moeda()) {
        f.escreve(8, 1, QStringLiteral("MAO DE OBRA"));
        f.escreve(8, 44, cfopMaoDeObraModelo137(e));
    }
    const NaturezaImpressao t = e.natureza.value_or(NaturezaImpressao{});
    f.escreve(9, 1, t.descNatOp);
    f.escreve(9, 44, t.codNatOpe);
    // A four-digit code from column 44 ends at 47, so the point and the complement continue it at
    // 48. Without a code neither is written.
    if (!t.codNatOpe.isEmpty())
        f.escreve(9, 48, QLatin1Char('.') + t.complNatOp);
    GeometriaDestinatario d;
    d.nome = {12, 1};
    d.codigo = {12, 70};
    d.cgc = {12, 90};
    d.data = {12, 123};
    d.endereco = {14, 1};
    d.bairro = {14, 70};
    d.cep = {14, 105};
    d.dataSaida = {14, 123};
    d.cidade = {16, 1};
    d.fone = {16, 50};
    d.foneComDdd = true;
    d.estado = {16, 80};
    d.inscEst = {16, 90};
    d.horaSaida = {16, 123};
    EscreveDestinatario(f, d);
    EscreveParcelas(f, {19, 9, {1, 47, 93}, 14, 31, QStringLiteral("%10.2n"), true});
}

/// The carried quantity over the product's divisor; the IPI rate cut.
LinhaItem linhaItem()
{
    LinhaItem l;
    l.colunas = {{CampoItem::Codigo, 1, QStringLiteral("%6.6d")},
                 {CampoItem::Descricao, 10},
                 {CampoItem::Classe, 53, QStringLiteral("%2.2d")},
                 {CampoItem::Unidade, 62},
                 {CampoItem::SitTribut, 57},
                 {CampoItem::QuantidadeConvertida, 67, QStringLiteral("%9.2n")},
                 {CampoItem::Unitario, 83, QStringLiteral("%10.3n")},
                 {CampoItem::Total, 100, QStringLiteral("%12.2n")},
                 {CampoItem::AliqIcmsInteira, 121, QStringLiteral("%2.2d")},
                 {CampoItem::IpiTruncada, 126, QStringLiteral("%2.2d")},
                 {CampoItem::ValorIpi, 130, QStringLiteral("%6.2n")}};
    return l;
}

// Stacks its blocks below the items through f.linha, moving on before writing, so the order of the
// calls is the order on paper.
void depoisDosItens(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    if (e.valores.totalMaoDeObra != Moeda()) {
        // The total can be nonzero with no labour item in the list; the row then shows code 000000
        // and no description.
        const ItemImpressao* m = primeiroItemMaoDeObra(e);
        f.avanca();
        f.escreve(f.linha, 1, Format(QStringLiteral("%6.6d"), {m ? m->codReduz : 0}));
        f.escreve(f.linha, 10, m ? m->descrProd : QString());
        f.escreve(f.linha, 100, n("%12.2n", e.valores.totalMaoDeObra));
    }
    EscreveBonificacao(f, {{10, 27, 39, 41, 47, 49, 65}});
    // The discount is what the item sum has above the three ICMS bases: 1000.00 against 900.00 +
    // 50.00 + 0.00 prints 50.00. The test is for any difference, so a negative one is printed too.
    const Moeda desconto = f.somaItens - (e.btIcms + e.biIcms + e.boIcms);
    if (desconto != Moeda() && e.chave.tipoNota != 4) {
        f.avanca();
        f.escreve(f.linha, 10, QStringLiteral("TOTAL DESCONTO:"));
        f.escreve(f.linha, 100, n("%12.2n", desconto));
    }
    if (contexto().FatModNf != 33) {
        const GradeTamanhos g = gradeModelo137(e);
        if (!g.entradas().empty()) {
            // The loop brings f.linha past the grid: from 30, with a last grid row of 33, four
            // advances leave it on 34 and the following blocks go on from there.
            const int ultima = ImprimeGradeTamanhos(f.motor, f.linha, g);
            // The grid ends with an empty row.
            while (f.linha < ultima + 1)
                f.avanca();
        }
    }
    EscreveCarimbosDocumento(f, 1, carimboEmDuasLinhas);
    for (const QString& o : e.observacoes) {
        f.avanca();
        f.escreve(f.linha, 10, o);
    }
    EscreveLocalEntrega(f, 10, 28, true);
}

void rodape(FolhaNota& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ValoresDocumento& v = e.valores;
    // Labour joins the base only when it carries ICMS: 800.00 of base and 200.00 of labour print
    // 1000.00 with labour ICMS and 800.00 without. The ICMS value below needs no such test, since
    // adding zero changes nothing.
    const bool icmsMaoDeObra = v.icmsMaoDeObra != Moeda();
    f.escreve(42, 1, n("%19.2n", e.btIcms + (icmsMaoDeObra ? v.totalMaoDeObra : Moeda())));
    f.escreve(42, 35, naturezaDiferida(e) ? QStringLiteral("DIFERIDO") : n("%14.2n", e.vlrIcms + v.icmsMaoDeObra));
    f.escreve(42, 121, n("%15.2n", e.chave.tipoNota == 4 ? Moeda() : e.btIcms + e.biIcms + e.boIcms));
    f.escreve(44, 1, n("%19.2n", e.freteNo));
    f.escreve(44, 86, n("%15.2n", e.vlrIpi));
    f.escreve(44, 121, n("%15.2n", e.vlrNota + v.totalMaoDeObra));
    GeometriaTransportadora t{{47, 1}, {47, 74}, {47, 80}, {47, 94}, {47, 102}, {49, 1}, {49, 60}, {49, 94}, {49, 102}};
    t.motoristaNoNome = false;
    EscreveTransportadora(f, t);
    GeometriaVolumes vol{51, {1, 20, 40, 65, 95, 118}, false};
    vol.pesoZeroEmBranco = true;
    EscreveVolumes(f, vol);
    // r holds the last row used: the seller, when there is one, takes the next row, and the
    // complementary lines are given the row reached.
    int r = EscreveLegenda(f, 54, {{{1, 13, 25, 37, 49}, {61, 73, 85, 97, 109}}});
    if (e.vendedor1) {
        ++r;
        f.escreve(r, 1, QStringLiteral("VENDEDOR:"));
        f.escreve(r, 10, QString::number(e.codVend1));
        f.escreve(r, 20, *e.vendedor1);
    }
    EscreveLinhasComplementares(f, r, 59, 1);
    f.escreve(59, 1, QStringLiteral("RECLAMACAO/DEVOLUCAO ATE 48 HORAS APOS O RECEBIMENTO DA MERCADORIA."));
    f.escreve(63, 127, Format(QStringLiteral("%7.7d"), {e.chave.numNota}));
}

} // namespace
} // namespace m137

const ConfigLeiauteNota& configModelo137()
{
    // Built on the first call and shared by later ones, so callers get a reference that stays
    // valid to the end of the program.
    static const ConfigLeiauteNota c = [] {
        ConfigLeiauteNota c;
        c.rotina = QStringLiteral("ImprimeNotaModelo137");
        c.linhas = 66;
        c.colunas = 136;
        c.passos = {PassoPreImpressao::DadosComplementares, PassoPreImpressao::DataHora, PassoPreImpressao::ModoTexto,
                    PassoPreImpressao::TipoImpressao};
        c.controles = {{{1, 3}, QStringLiteral("\x0F")}};
        c.primeiraLinhaItens = 24;
        // gradeModelo137 must count rows the same way: items without a base get no row number of
        // their own.
        c.carregaSemBase = true;
        c.fechamento = FechamentoNota::Preview;
        c.cabecalho = m137::cabecalho;
        c.linhaItem = m137::linhaItem();
        c.depoisDosItens = m137::depoisDosItens;
        c.rodape = m137::rodape;
        return c;
    }();
    return c;
}

} // namespace krav
