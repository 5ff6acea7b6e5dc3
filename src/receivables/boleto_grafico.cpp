/*
 * Lays out, numbers, prints and marks bank slips on plain paper. PreparaBoletoGrafico takes a
 * bank-slip number, builds the barcode and the typeable line, has PreencheBoletoGrafico turn it
 * all into text and TBoleto set that text as three copies on one band. ImprimeBoletoGrafico does
 * this for one slip, previews it, prints it and then calls MarcaBoletosGraficos. The number is
 * taken before the user decides, so a slip refused, declined or not printed after that point hands
 * it back through DevolveNossoNumero. Once the slip is out the number stays used, even when
 * marking fails.
 */
#include "receivables/boleto_grafico.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/digitos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "print/motor_impressao.h"
#include "services/parametros.h"
#include "services/registro.h"

#include <QPrinter>
#include <QSqlQuery>

namespace krav {

namespace {

QString data(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
QString valor12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }

const FonteItem kLegenda{QStringLiteral("Arial"), 6, false};
const FonteItem kValor{QStringLiteral("Arial"), 8, false};
const FonteItem kMiudo{QStringLiteral("Arial"), 7, false};
const FonteItem kCodigo{QStringLiteral("Arial"), 14, true};
const FonteItem kTitulo{QStringLiteral("Arial"), 10, true};

/// Where each copy starts on the band, and the band's height.
constexpr double kTopoCopia[3] = {0, 345, 690};
// The last copy starts at 690 and its bars end at 690 + 292 + 49 = 1031, so the band has to stay
// taller than that.
constexpr double kAlturaBanda = 1040;
constexpr double kLargura = 718;
// The cells on the left fill 0 to 540; the amounts column gets the remaining 718 - 540 = 178.
constexpr double kColunaDireita = 540;
/// Where the compensation copy's bars start below its top.
constexpr double kYBarras = 292;

// Adds the items of one copy: x and y count from the copy's own top, and topo moves them to its
// place on the band. It keeps a reference to the band's list, so it must not outlive that list.
struct Desenho {
    std::vector<ItemRelatorio>& itens;
    double topo;

    void texto(double x, double y, const QString& t, const FonteItem& f)
    {
        // A blank text adds no item, so a cell without a value still gets its frame and caption.
        if (!t.isEmpty())
            itens.push_back(ItemRelatorio::rotulo(x, topo + y, t, f));
    }
    /// A framed cell with its caption on top and its value below.
    void celula(double x, double y, double largura, double altura, const QString& legenda, const QString& valor,
                const FonteItem& f = kValor)
    {
        itens.push_back(ItemRelatorio::caixa(x, topo + y, largura, altura));
        texto(x + 2, y + 1, legenda, kLegenda);
        // The value is placed from the cell's lower edge, 14 units up for fonts above 7 points and
        // 10 for smaller ones: an 8-point value in a cell 24 high starts 10 below its top, a
        // 7-point one in a cell 19 high starts 9 below.
        texto(x + 2, y + altura - (f.pontos > 7 ? 14 : 10), valor, f);
    }
};

// Stretches the symbol to the fixed width kLarguraBarras, however many modules the code needs.
void barras(std::vector<ItemRelatorio>& itens, double y, const QString& codigo)
{
    // Without bars nothing is drawn, and back() below is not reached on an empty vector.
    const std::vector<BarraSimbolo> simbolo = BarrasSimbolo25(codigo);
    if (simbolo.empty())
        return;
    // The right end of the last bar is the symbol's width in modules. If that were 208, a module
    // would be 416 / 208 = 2 units, and a bar at module 10, 3 wide, would be drawn at 20, 6 wide.
    const double modulos = simbolo.back().x + simbolo.back().largura;
    const double modulo = kLarguraBarras / modulos;
    for (const BarraSimbolo& b : simbolo)
        itens.push_back(ItemRelatorio::barra(kXBarras + b.x * modulo, y, b.largura * modulo, kAlturaBarras));
}

// Draws copy n, from 0 to 2. The copies share the grid and differ in the heading, the cashier's
// amounts and the foot. Items pushed straight into itens must add w.topo themselves; those that go
// through w must not, or they would be shifted twice.
void copia(std::vector<ItemRelatorio>& itens, int n, const DadosBoletoGrafico& d)
{
    Desenho w{itens, kTopoCopia[n]};
    itens.push_back(ItemRelatorio::figura(0, w.topo, 110, 26, d.logo));
    w.texto(120, 4, d.codigoBanco, kCodigo);
    if (n == 0)
        w.texto(220, 10, QStringLiteral("Ficha de Caixa"), kTitulo);
    else if (n == 1)
        w.texto(220, 10, QStringLiteral("Recibo do Sacado"), kTitulo);
    else
        w.texto(220, 10, d.linhaDigitavel, kTitulo);
    itens.push_back(ItemRelatorio::linha(0, w.topo + 30, kLargura));

    const double dir = kLargura - kColunaDireita;
    w.celula(0, 32, kColunaDireita, 24, QStringLiteral("Local de Pagamento"), d.localPagamento);
    w.celula(kColunaDireita, 32, dir, 24, QStringLiteral("Vencimento"), d.vencimento);
    w.celula(0, 56, kColunaDireita, 24, QStringLiteral("Cedente"), d.cedente);
    w.celula(kColunaDireita, 56, dir, 24, QStringLiteral("Agência/Código Cedente"), d.agenciaCodigoCedente);
    w.celula(0, 80, 100, 24, QStringLiteral("Data do Documento"), d.dataDocumento);
    w.celula(100, 80, 130, 24, QStringLiteral("Número do Documento"), d.numeroDocumento);
    w.celula(230, 80, 70, 24, QStringLiteral("Espécie Doc."), d.especieDocumento);
    w.celula(300, 80, 60, 24, QStringLiteral("Aceite"), d.aceite);
    w.celula(360, 80, 180, 24, QStringLiteral("Data do Processamento"), d.dataProcessamento);
    w.celula(kColunaDireita, 80, dir, 24, QStringLiteral("Nosso Número"), d.nossoNumero);
    w.celula(0, 104, 100, 24, QStringLiteral("Uso do Banco"), {});
    w.celula(100, 104, 80, 24, QStringLiteral("Carteira"), d.carteira);
    w.celula(180, 104, 70, 24, QStringLiteral("Espécie"), d.especieMoeda);
    w.celula(250, 104, 130, 24, QStringLiteral("Quantidade"), {});
    w.celula(380, 104, 160, 24, QStringLiteral("Valor"), {});
    w.celula(kColunaDireita, 104, dir, 24, QStringLiteral("(=) Valor do Documento"), d.valorDocumento);

    // The box is 95 high, the same as the five right-hand cells of 19 beside it, so both end at
    // 128 + 95 = 223, where the payer's box begins. Changing one height means changing the others.
    itens.push_back(ItemRelatorio::caixa(0, w.topo + 128, kColunaDireita, 95));
    w.texto(2, 129, QStringLiteral("Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do cedente.)"),
            kLegenda);
    // Ends at 138 + 84 = 222, one unit inside the box.
    if (!d.instrucoes.isEmpty())
        itens.push_back(ItemRelatorio::memo(2, w.topo + 138, kColunaDireita - 4, 84, d.instrucoes, kMiudo));
    const bool primeira = n == 0;
    // Caption and value of the five right-hand cells from top to bottom. The surcharge goes in the
    // fourth cell, below the one that carries its caption, so the order of the rows matters.
    const QString direita[5][2] = {{QStringLiteral("(-) Desconto/Abatimento"), {}},
                                   {{}, {}},
                                   {QStringLiteral("(+) Mora/Multa"), {}},
                                   {{}, primeira ? d.moraMulta : QString()},
                                   {QStringLiteral("(=) Valor Cobrado"), primeira ? d.valorCobrado : QString()}};
    for (int i = 0; i < 5; ++i)
        w.celula(kColunaDireita, 128 + 19 * i, dir, 19, direita[i][0], direita[i][1], kMiudo);

    itens.push_back(ItemRelatorio::caixa(0, w.topo + 223, kLargura, 55));
    w.texto(2, 224, QStringLiteral("Sacado"), kLegenda);
    w.texto(40, 224, d.sacadoNome, kValor);
    w.texto(450, 224, QStringLiteral("CPF/CNPJ do Sacado"), kLegenda);
    w.texto(450, 232, d.sacadoCpfCgc, kValor);
    w.texto(40, 236, d.sacadoEndereco, kValor);
    w.texto(40, 248, d.sacadoCepCidade, kValor);
    w.texto(2, 266, QStringLiteral("Código de Baixa"), kLegenda);
    if (n == 2)
        w.texto(480, 280, QStringLiteral("Autenticação mecânica - Ficha de Compensação"), kLegenda);
    else
        w.texto(kColunaDireita, 280, QStringLiteral("Autenticação mecânica"), kLegenda);
    if (n == 0) {
        // The run of blanks leaves room for the cheque's number.
        w.texto(2, 282, QStringLiteral("Recebimento através do cheque núm.                             do banco"), kMiudo);
        w.texto(2, 292, QStringLiteral("Esta quitação só terá validade após o pagamento do cheque pelo"), kMiudo);
        w.texto(2, 302, QStringLiteral("banco sacado."), kMiudo);
    } else if (n == 1) {
        w.texto(2, 282, d.foneBanco, kMiudo);
    } else {
        // barras takes a position on the band, so the copy's top is added here; texto adds it by
        // itself on the next line.
        barras(itens, w.topo + kYBarras, d.codigoBarras);
        w.texto(430, kYBarras + 8, d.codigoBarras, kMiudo);
    }
}

// The same "number/client" form that ExecutaBoletos puts in its list of marked keys, such as
// "1234/56", so the results of both modes read alike.
QString chave(const DuplicataBoleto& d) { return d.duplicata + QLatin1Char('/') + QString::number(d.codClifor); }

} // namespace

// An empty answer is also what makes ExecutaBoletos fall back to text output, so a bank added here
// needs its logo and number format in PreencheBoletoGrafico too.
QString BancoBoletoGrafico(EscolhaBoleto e)
{
    switch (e) {
    case EscolhaBoleto::Brasil: return QStringLiteral("001");
    case EscolhaBoleto::Bradesco: return QStringLiteral("237");
    case EscolhaBoleto::Banrisul: return QStringLiteral("041");
    case EscolhaBoleto::Itau: return QStringLiteral("341");
    default: return {};
    }
}

QString FormataCgcBoleto(const QString& c)
{
    // The stripped digits decide only whether this is a CPF, whatever punctuation it came with.
    // Otherwise the pieces are cut from the text as given, by position: 12345678000199 becomes
    // 12.345.678/0001-99.
    const QString digitos = SomenteDigitos(c);
    if (digitos.size() == 11)
        return digitos.mid(0, 3) + QLatin1Char('.') + digitos.mid(3, 3) + QLatin1Char('.') + digitos.mid(6, 3)
               + QLatin1Char('-') + digitos.mid(9, 2);
    return c.mid(0, 2) + QLatin1Char('.') + c.mid(2, 3) + QLatin1Char('.') + c.mid(5, 3) + QLatin1Char('/') + c.mid(8, 4)
           + QLatin1Char('-') + c.mid(12, 2);
}

DadosBoletoGrafico PreencheBoletoGrafico(const QString& banco, const BoletoEmAndamento& b, const ContextoBoleto& c,
                                         const ContaBoleto& conta, const CedenteBoleto& cedente,
                                         const QString& nossoNumero, const QString& codigoBarras,
                                         const QString& linhaDigitavel, const QDate& hoje)
{
    // Dates, client and number come from the slip's last receivable, while the amount is the sum
    // of the whole slip.
    const DuplicataBoleto& dup = b.ultima;
    const ClienteBoleto& cli = dup.cliente;
    DadosBoletoGrafico d;
    d.banco = banco;
    d.codigoBanco = CodigoBancoComDigito(banco);
    d.pastaLogos = cedente.pastaLogos;
    if (banco == QLatin1String("001"))
        d.logo = QStringLiteral("logoBB.jpg");
    else if (banco == QLatin1String("237"))
        d.logo = QStringLiteral("LogoBradesco.jpg");
    else if (banco == QLatin1String("041"))
        d.logo = QStringLiteral("logoBanri.jpg");
    else if (banco == QLatin1String("341"))
        d.logo = QStringLiteral("LogoItau.jpg");
    d.localPagamento = banco == QLatin1String("237")
                           ? QStringLiteral("PAGÁVEL PREFERENCIALMENTE NA REDE BRADESCO OU BRADESCO EXPRESSO")
                           : LocalPagamentoBoleto(c.fatModNf);
    d.vencimento = data(dup.dataVen);
    d.cedente = cedente.nome + QStringLiteral(" - CNPJ:") + FormataCgcBoleto(cedente.cgc);
    d.agenciaCodigoCedente = conta.agencia + QStringLiteral(" / ") + conta.codigoCedente;
    // A grouped slip can hold several receivables, so its document date and number stay blank; the
    // instructions list the receivables instead.
    if (!c.agrupa) {
        d.dataDocumento = data(dup.dataEnt);
        d.numeroDocumento = dup.duplicata;
    }
    d.dataProcessamento = data(hoje);
    // Bank 237 shows the portfolio, eleven characters of the number and the twelfth after a dash:
    // portfolio 09 with 123456789012 gives 09/12345678901-2. Bank 341 puts a 1 before its
    // portfolio, and the other banks show the number as it is.
    if (banco == QLatin1String("237"))
        d.nossoNumero = conta.carteira + QLatin1Char('/') + nossoNumero.left(11) + QLatin1Char('-') + nossoNumero.mid(11, 1);
    else if (banco == QLatin1String("341"))
        d.nossoNumero = QLatin1Char('1') + conta.carteira + QLatin1Char('/') + nossoNumero;
    else
        d.nossoNumero = nossoNumero;
    d.carteira = conta.carteira;
    d.especieMoeda = conta.especie;
    d.valorDocumento = valor12(b.valor);
    const ValoresBoleto& v = c.valores;
    // The surcharge is only for slips below the limit: with 2.00 and a limit of 50.00, a slip of
    // 30.00 shows 2.00 and 32.00, while one of exactly 50.00 leaves both cells blank.
    if (v.acrescimo > Moeda() && v.acrescimoAbaixoDe > b.valor) {
        d.moraMulta = valor12(v.acrescimo);
        d.valorCobrado = valor12(b.valor + v.acrescimo);
    }
    d.instrucoes = InstrucoesBoleto(b, c);
    // The client's code is filled with zeros to six digits, so 42 follows the name as 000042.
    d.sacadoNome = cli.nome + QLatin1Char(' ') + Format(QStringLiteral("%6.6d"), {dup.codClifor});
    d.sacadoCpfCgc = FormataCgcBoleto(cli.cgc);
    d.sacadoEndereco = LinhaEnderecoBoleto(cli);
    d.sacadoCepCidade = cli.cep + QLatin1Char(' ') + cli.cidade.trimmed() + QStringLiteral(" / ") + cli.estado;
    d.linhaDigitavel = linhaDigitavel;
    d.codigoBarras = codigoBarras;
    if (banco == QLatin1String("041"))
        d.foneBanco = QStringLiteral("SAC: ") + cedente.foneSac + QStringLiteral("  OUVIDORIA: ") + cedente.foneOuvidoria;
    return d;
}

RelatorioGrafico TBoleto(const DadosBoletoGrafico& d)
{
    RelatorioGrafico r;
    r.titulo = QStringLiteral("Boleto");
    r.pastaFiguras = d.pastaLogos;
    BandaRelatorio banda;
    banda.tipo = BandaRelatorio::Tipo::Detalhe;
    banda.altura = kAlturaBanda;
    for (int n = 0; n < 3; ++n)
        copia(banda.itens, n, d);
    // The dividing lines lie five units above the second and third copies, at 340 and 685.
    banda.itens.push_back(ItemRelatorio::linha(0, kTopoCopia[1] - 5, kLargura));
    banda.itens.push_back(ItemRelatorio::linha(0, kTopoCopia[2] - 5, kLargura));
    r.bandas.push_back(std::move(banda));
    return r;
}

CedenteBoleto LeCedenteBoleto(Banco& b, int filial, const QString& banco)
{
    CedenteBoleto cedente;
    b.garanteTabela(QStringLiteral("Filial"));
    QSqlQuery q = b.executa(QStringLiteral("SELECT NOME, CGC FROM Filial WHERE Filial = ?"), {filial});
    // Without a row for the branch, name and CNPJ stay empty and the slip's settings are still
    // read.
    if (q.next()) {
        cedente.nome = q.value(0).toString();
        cedente.cgc = q.value(1).toString();
    }
    // Finished before the settings are read, so the statement does not stay open across those
    // reads.
    q.finish();
    const QString f = QString::number(filial);
    cedente.pastaLogos = LeParametroTexto(b, f, QStringLiteral("PastaLogosBoleto")).trimmed();
    // PreencheBoletoGrafico prints these lines for bank 041 alone, so the other banks skip both
    // reads.
    if (banco == QLatin1String("041")) {
        cedente.foneSac = LeParametroTexto(b, f, QStringLiteral("BoletoFoneSac041"));
        cedente.foneOuvidoria = LeParametroTexto(b, f, QStringLiteral("BoletoFoneOuvidoria041"));
    }
    return cedente;
}

std::optional<BoletoGraficoPronto> PreparaBoletoGrafico(Banco& b, const QString& banco, const BoletoEmAndamento& slip,
                                                        const ContextoBoleto& c, const CedenteBoleto& cedente,
                                                        const std::vector<const DuplicataBoleto*>& duplicatas)
{
    // The slip's own last receivable: its bank row and, once printed, the
    // number.
    const DuplicataBoleto& d = slip.ultima;
    b.garanteTabela(QStringLiteral("Banco"));
    BoletoGraficoPronto p;
    p.filial = d.filial;
    p.codBanco = d.codBanco;
    p.duplicatas = duplicatas;
    ContaBoleto conta;
    // This call also fills conta, which the barcode and the texts need, and p.sequencia, which is
    // what gives the number back later.
    p.nossoNumero = ProximoNossoNumero(b, d.filial, d.codBanco, banco, conta, &p.sequencia);
    if (p.nossoNumero.isEmpty()) {
        dialogos().avisa(QStringLiteral("Erro na geração do nosso número"));
        return std::nullopt;
    }
    // A slip without its barcode cannot be paid: it is not printed, and its
    // number is given back.
    const CodigoBarras cb = MontaCodigoBarras(banco, conta, d.dataVen, slip.valor, p.nossoNumero);
    if (!cb.erro.isEmpty()) {
        DevolveNossoNumero(b, p.filial, p.codBanco, p.sequencia);
        dialogos().avisa(cb.erro);
        return std::nullopt;
    }
    const QString linha = MontaLinhaDigitavel(banco, cb.codigo);
    p.paginas = compoeRelatorio(
        TBoleto(PreencheBoletoGrafico(banco, slip, c, conta, cedente, p.nossoNumero, cb.codigo, linha, QDate::currentDate())));
    return p;
}

// The slips hold pointers to receivables kept by the caller, so the vector those came from must
// still be alive and unmoved here.
bool MarcaBoletosGraficos(Banco& b, const std::vector<BoletoGraficoPronto>& boletos, QStringList& marcadas)
{
    Table t(QStringLiteral("Duplicat"), &b);
    t.Open();
    const bool marcado = GravaCadeia(
        b,
        [&](Transacao&) {
            for (const BoletoGraficoPronto& p : boletos)
                for (const DuplicataBoleto* x : p.duplicatas) {
                    if (!t.FindKey({x->filial, x->sistema, x->codClifor, x->duplicata, x->dataEnt}))
                        continue;
                    t.Edit();
                    t[QStringLiteral("EmitiuBoleto")].SetAsBoolean(true);
                    // Compares addresses, not keys, so it picks out the last element of this
                    // slip's own list; back() is valid because the loop is running over that list.
                    if (x == p.duplicatas.back())
                        t[QStringLiteral("NUM_REGIST")].SetAsString(p.nossoNumero);
                    t.Post();
                }
        },
        {&t});
    // The slips are already out at this point, so a failed transaction is only reported: no number
    // is given back, and marcadas is left as it was.
    if (!marcado) {
        dialogos().avisa(QStringLiteral("O boleto foi impresso, mas as duplicatas não foram marcadas como emitidas."));
        return false;
    }
    for (const BoletoGraficoPronto& p : boletos)
        for (const DuplicataBoleto* x : p.duplicatas)
            marcadas << chave(*x);
    return true;
}

bool ImprimeBoletoGrafico(Banco& b, MotorImpressao& m, const QString& banco, const BoletoEmAndamento& slip,
                          const ContextoBoleto& c, const CedenteBoleto& cedente,
                          const std::vector<const DuplicataBoleto*>& duplicatas, QStringList& marcadas)
{
    // From here on a number is held, so every return before the marking has to give it back.
    std::optional<BoletoGraficoPronto> p = PreparaBoletoGrafico(b, banco, slip, c, cedente, duplicatas);
    if (!p)
        return false;
    const QString titulo = QStringLiteral("Boleto");
    mostraRelatorio(p->paginas, titulo);
    // Any answer other than Sim counts as a refusal, closing the question included.
    if (dialogos().confirma(QStringLiteral("Desejas Imprimir?")) != Botao::Sim) {
        DevolveNossoNumero(b, p->filial, p->codBanco, p->sequencia);
        return false;
    }
    QPrinter& impressora = m.impressoraGrafica();
    impressora.setDocName(titulo);
    // With full page on, Qt counts from the paper's corner instead of the printable area's, so the
    // setting has to be in place before the pages are drawn.
    impressora.setFullPage(true);
    // Handled like a refusal: the number goes back and no receivable is marked, so the slip can be
    // issued again.
    if (!desenhaPaginas(impressora, p->paginas)) {
        DevolveNossoNumero(b, p->filial, p->codBanco, p->sequencia);
        dialogos().avisa(QStringLiteral("Não foi possível imprimir na impressora \"%1\".").arg(impressora.printerName()));
        return false;
    }
    // Marked only once the slip went to the printer.
    return MarcaBoletosGraficos(b, {*p}, marcadas);
}

} // namespace krav
