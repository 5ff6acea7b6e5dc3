/*
 * Selects receivables, gathers them into bank slips, sends these out as text forms, labels,
 * plain-paper slips or PDF files, and then marks the receivables as issued. ExecutaBoletos picks
 * the mode; both modes read the rows with leDuplicatasBoleto and walk them with percorreBoletos,
 * which fills a slip through AcumulaDuplicataBoleto and hands it to a printing callback. In text
 * mode formaBanco supplies the rows and columns that imprimeFormaBanco and instrucoes follow.
 * Pointers to the rows travel on to the marking, so the vector read must stay alive and unchanged
 * until then.
 */
#include "receivables/boletos_texto.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/resultado.h"
#include "print/motor_impressao.h"
#include "receivables/boleto_grafico.h"
#include "receivables/instalacoes_boleto.h"
#include "receivables/saldo_duplicata.h"
#include "services/registro.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <atomic>
#include <functional>
#include <iterator>

namespace krav {

namespace {

// The counter is atomic, so each call in this process gets a different number, and the locks of
// one run can be told from those of another.
quint64 novoDonoMarcas()
{
    static std::atomic<quint64> dono{0xB9000000ULL};
    return ++dono;
}

// The literal is split after the escape because a hex escape takes in every hex digit that follows
// it: written together, the "0" would become part of the character code. The same holds for the
// "2" below.
const QString kEsc0 = QStringLiteral("\x1B" "0");  // line spacing of 1/8 inch
const QString kEsc2 = QStringLiteral("\x1B" "2");  // line spacing back to normal
const QString kSi = QStringLiteral("\x0F");        // condensed
const QString kDc2 = QStringLiteral("\x12");       // pitch back to normal

QString data(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
QString valor12(Moeda v) { return Format(QStringLiteral("%12.2n"), {v}); }

/// How a form prints the row below the address.
enum class FormaCep {
    Separados,        ///< postal code, city and state each at its column
    CidadeTraco,      ///< postal code; city + " - " + state
    CidadeEspaco,     ///< postal code; city + " " + state
    Completa,         ///< "99999-999 - city - state" at one column
    CompletaOuFilial  ///< the same + " ou " + the branch's city
};

/// A text at a fixed cell of the last row(s) of a form.
struct Fecho {
    int linha, coluna;
    QString texto;
    bool soNaUltima = false;  ///< only on the slip of the query's last row
};

/// One pre-printed bank form. A step is the rows moved down before a
/// line; a line whose step is 0 is not on the form. Instruction lines
/// follow each other: a line left out (its value zero) takes no rows.
struct FormaBanco {
    // Columns and rows left at 0 switch their item off where imprimeFormaBanco tests them, as it
    // does for the place of payment, "NF", "N", "R$", the fee and the surcharge.
    int linhaCabecalho = 1;
    bool controlesNoCabecalho = false;  ///< ESC "0" and SI on the header row (else row 1)
    int colLocal = 0;                   ///< place of payment
    int colVencimento = 0;
    bool textoVencimento = false;       ///< "APRESENT." / "A VISTA" in place of the date
    // Counted from the header row, as passoValor is counted from the row this one reaches.
    // Changing one step therefore moves everything below it, down to the last instruction line.
    int passoDocumento = 0, colData = 0, colNumero = 0, colNF = 0, colN = 0;
    int passoValor = 2, colRS = 0, colValor = 0;
    int passoInstrucoes = 0;  ///< rows from the amount row to where the instructions start
    int colInstrucoes = 0, colEntradas = 0;
    int passoEntradas = 1;    ///< before the first entry line; the others follow at once
    int passoDesconto = 0, passoEncargo = 0, passoProtesto = 0, passoTaxa = 0;
    // From here on the rows are absolute: they stay put however many instruction lines come out,
    // and do not follow linhaCabecalho either.
    int linhaTaxaValor = 0, colTaxaValor = 0;
    int linhaAcrescimo = 0, linhaTotalAcrescimo = 0, colAcrescimo = 0;
    int linhaCliente = 0, colCliente = 0, colCgc = 0;
    bool nomeComCodigo = true;  ///< name + " " + the client's code
    bool cnpjOuCpf = false;     ///< "CNPJ:" or "CPF:" by the length, else "CGC:"
    bool foneNaLoja = false;    ///< "Fone:" at column 100 where the phone is printed
    FormaCep cep = FormaCep::Separados;
    int colCep = 0, colCidade = 0, colEstado = 0;
    std::vector<Fecho> fechos;
};

// Row 32 is the last one of the page that preparaPagina sets up for the bank forms.
const Fecho kPonto{32, 1, QStringLiteral(".")};

/// The forms of the ten banks as the installations print them.
FormaBanco formaBanco(EscolhaBoleto e, int fat)
{
    // Each case writes only what differs from the defaults, so an instruction step that is not
    // mentioned stays 0 and its line is not printed. `fat` chooses the variations between
    // installations.
    FormaBanco f;
    switch (e) {
    case EscolhaBoleto::Hsbc:
        // Traced for an ungrouped slip with every instruction: header on row 1, document on 1 + 5
        // = 6, amount on 6 + 2 = 8, then discount on 10, daily charge on 12, protest on 14 and fee
        // on 15, all above the client on row 20.
        f.colLocal = 4, f.colVencimento = 100;
        f.passoDocumento = 5, f.colData = 4, f.colNumero = 20;
        f.colRS = 35, f.colValor = 100;
        f.colInstrucoes = 4, f.colEntradas = 4;
        f.passoDesconto = 2, f.passoEncargo = 2, f.passoProtesto = 2, f.passoTaxa = 1;
        f.linhaCliente = 20, f.colCliente = 6, f.colCgc = 50, f.nomeComCodigo = false;
        f.colCep = 10, f.colCidade = 23, f.colEstado = 45;
        f.fechos = {{31, 2, kEsc2}};
        break;
    case EscolhaBoleto::Meridional:
        f.colLocal = 6, f.colVencimento = 100;
        f.passoDocumento = 4, f.colData = 4, f.colNumero = 34, f.colNF = 57;
        f.colValor = 98;
        f.passoInstrucoes = 2, f.colInstrucoes = 4, f.colEntradas = 5;
        f.passoDesconto = f.passoEncargo = f.passoProtesto = f.passoTaxa = 1;
        f.linhaCliente = 18, f.colCliente = 4, f.colCgc = 70;
        f.cep = FormaCep::CidadeTraco, f.colCep = 4, f.colCidade = 15;
        f.fechos = {kPonto, {32, 120, kEsc2}};
        break;
    case EscolhaBoleto::Caixa:
        f.colLocal = 6, f.colVencimento = 90;
        f.passoDocumento = 4, f.colData = 6, f.colNumero = 25, f.colNF = 47;
        f.colValor = 96;
        f.passoInstrucoes = 2, f.colInstrucoes = 5, f.colEntradas = 5;
        f.passoDesconto = f.passoEncargo = f.passoProtesto = f.passoTaxa = 1;
        f.linhaCliente = 19, f.colCliente = 9, f.colCgc = 70;
        f.cep = FormaCep::CidadeTraco, f.colCep = 18, f.colCidade = 28;
        f.fechos = {kPonto, {32, 120, kEsc2}};
        break;
    case EscolhaBoleto::Unibanco:
        f.colLocal = 6, f.colVencimento = 100;
        f.passoDocumento = 4, f.colData = 6, f.colNumero = 34, f.colNF = 60;
        f.colValor = 98;
        f.passoInstrucoes = 2, f.colInstrucoes = 5, f.colEntradas = 5;
        f.passoDesconto = f.passoEncargo = f.passoProtesto = f.passoTaxa = 1;
        f.linhaAcrescimo = 15, f.linhaTotalAcrescimo = 17, f.colAcrescimo = 98;
        f.linhaCliente = 19, f.colCliente = 12, f.colCgc = 80;
        f.cep = FormaCep::CidadeTraco, f.colCep = 18, f.colCidade = 28;
        // The two codes that restore pitch and spacing go out only on the slip flagged as the
        // query's last.
        f.fechos = {kPonto, {32, 119, kDc2, true}, {32, 120, kEsc2, true}};
        break;
    case EscolhaBoleto::Brasil: {
        // With this option the form sits one row lower. The steps follow the header by themselves,
        // but the fee and client rows are absolute, so desce is added to each of them: header 2,
        // fee 17 and client 21 in place of 1, 16 and 20.
        const int desce = instalacoes::boletoProtestoAutomatico5Dias(fat) ? 1 : 0;
        f.linhaCabecalho = 1 + desce, f.controlesNoCabecalho = desce > 0;
        f.colVencimento = 100;
        f.passoDocumento = 5, f.colData = 6, f.colNumero = 35, f.colNF = 57, f.colN = 68;
        f.colValor = 100;
        f.colInstrucoes = 6, f.colEntradas = 5, f.passoEntradas = 2;
        f.passoDesconto = 2, f.passoEncargo = 2, f.passoProtesto = 2, f.passoTaxa = 1;
        f.linhaTaxaValor = 16 + desce, f.colTaxaValor = 100;
        f.linhaCliente = 20 + desce, f.colCliente = 10, f.colCgc = 70, f.cnpjOuCpf = true;
        f.cep = FormaCep::CidadeEspaco, f.colCep = 10, f.colCidade = 25;
        break;
    }
    case EscolhaBoleto::Bradesco:
        f.linhaCabecalho = 3, f.colLocal = 6, f.colVencimento = 93, f.textoVencimento = true;
        f.passoDocumento = 4, f.colData = 6, f.colNumero = 24, f.colNF = 47, f.colN = 59;
        f.colValor = 95;
        f.passoInstrucoes = 2, f.colInstrucoes = 6, f.colEntradas = 5, f.passoEntradas = 2;
        // Where the supplier discount is in use the general discount line is dropped by a step of
        // 0; instrucoes then prints the discount itself, for that supplier alone.
        f.passoDesconto = instalacoes::boletoDescontoDoisPorCentoFornecedor(fat) ? 0 : 2;
        f.passoEncargo = 2, f.passoProtesto = 2, f.passoTaxa = 2;
        f.linhaTaxaValor = 17, f.colTaxaValor = 95;
        f.linhaCliente = 21, f.colCliente = 10, f.colCgc = 70;
        f.cep = FormaCep::CidadeEspaco, f.colCep = 10, f.colCidade = 25;
        break;
    case EscolhaBoleto::Banrisul: {
        // With no extra rows and the usual steps, the header is on row 4, the document on 7, the
        // amount on 9, and the first instruction line on 9 + 2 + 1 = 12. Extra rows here shift all
        // of these but not the client or the surcharge.
        f.linhaCabecalho = 4 + instalacoes::boletoBanrisulDescidaCabecalho(fat);
        f.colLocal = 6, f.colVencimento = 104;
        f.passoDocumento = instalacoes::boletoBanrisulDocumentoMaisAbaixo(fat) ? 4 : 3;
        f.colData = 6, f.colNumero = 34, f.colNF = 56;
        f.colValor = 105;
        // With observations the instructions start one row higher and the client block begins at
        // row 22, which gives the added lines their room. Keep this test in step with the one for
        // linhaCliente below.
        f.passoInstrucoes = instalacoes::boletoBanrisulObservacoes(fat) ? 1 : 2;
        f.colInstrucoes = 5, f.colEntradas = 5;
        f.passoDesconto = f.passoEncargo = f.passoProtesto = f.passoTaxa = 1;
        f.linhaAcrescimo = 17, f.linhaTotalAcrescimo = 19, f.colAcrescimo = 105;
        f.linhaCliente = instalacoes::boletoBanrisulObservacoes(fat)       ? 22
                         : instalacoes::boletoBanrisulClienteLinha21(fat) ? 21
                                                                           : 20;
        f.colCliente = 12, f.colCgc = 80, f.foneNaLoja = true;
        f.cep = FormaCep::CidadeTraco, f.colCep = 12, f.colCidade = 22;
        f.fechos = {kPonto};
        break;
    }
    case EscolhaBoleto::Sicredi:
        f.linhaCabecalho = 2, f.controlesNoCabecalho = true, f.colVencimento = 106;
        f.passoDocumento = 4, f.colData = 6, f.colNumero = 32, f.colNF = 56;
        f.colValor = 102;
        f.passoInstrucoes = 2, f.colInstrucoes = 10, f.colEntradas = 5;
        f.linhaCliente = instalacoes::boletoSicrediEncargosAoDia(fat) ? 19 : 21;
        f.colCliente = 10, f.colCgc = 78, f.cnpjOuCpf = true, f.foneNaLoja = true;
        f.cep = FormaCep::Completa, f.colCep = 10;
        f.fechos = {kPonto, {32, 119, kDc2}, {32, 120, kEsc2}};
        break;
    case EscolhaBoleto::Itau:
        f.linhaCabecalho = 3, f.controlesNoCabecalho = true, f.colVencimento = 95;
        // No instruction steps are set because imprimeFormaBanco leaves the usual instruction
        // texts off this form and prints just the grouped receivables.
        f.passoDocumento = 4, f.colData = 5, f.colNumero = 30, f.colNF = 56;
        f.colValor = 90;
        f.passoInstrucoes = 2, f.colInstrucoes = 5, f.colEntradas = 5;
        f.linhaCliente = 21, f.colCliente = 10, f.colCgc = 78, f.foneNaLoja = true;
        f.cep = FormaCep::Completa, f.colCep = 10;
        f.fechos = {kPonto, {32, 119, kDc2}, {32, 120, kEsc2}};
        break;
    case EscolhaBoleto::Banespa:
        f.linhaCabecalho = 4, f.colVencimento = 97;
        f.passoDocumento = 4, f.colData = 4, f.colNumero = 30;
        f.colValor = 95;
        f.colInstrucoes = 4, f.colEntradas = 4;
        f.linhaCliente = 22, f.colCliente = 5, f.colCgc = 75, f.foneNaLoja = true;
        f.cep = FormaCep::CompletaOuFilial, f.colCep = 5;
        f.fechos = {kPonto};
        break;
    // These two do not use a bank form: the continuous form has a function of its own and the
    // labels go through EtiquetasBoleto. They would get the bare defaults here.
    case EscolhaBoleto::FormularioContinuo:
    case EscolhaBoleto::Etiquetas:
        break;
    }
    return f;
}

// The district is the one part left out with its separator when blank: RUA A, 10, CASA 2 and
// CENTRO give "RUA A,10 CASA 2 - CENTRO".
QString linhaEndereco(const ClienteBoleto& c)
{
    QString r = c.endereco + QLatin1Char(',') + c.numero + QLatin1Char(' ') + c.complemento;
    if (!c.bairro.isEmpty())
        r += QStringLiteral(" - ") + c.bairro;
    return r;
}

// Expects the postal code as eight digits without a dash: 90010000 becomes 90010-000.
QString cepCompleto(const ClienteBoleto& c)
{
    return c.cep.left(5) + QLatin1Char('-') + c.cep.mid(5, 3) + QStringLiteral(" - ") + c.cidade + QStringLiteral(" - ")
           + c.estado;
}

/// Writes a page's lines one below the other from a running row.
struct Escrita {
    MotorImpressao& m;
    int linha;
    // Moves first and prints after, so linha stays on the row just written and the next step
    // counts from there.
    void em(int passo, int coluna, const QString& texto)
    {
        linha += passo;
        m.ImprimeTextoPosicao(linha, coluna, texto);
    }
};

// Every slip or label is a page of its own, so the page number goes back to 1 and the size is set
// anew: 32 by 120 for bank forms, 22 by 120 for the continuous form and 6 by 45 for labels.
void preparaPagina(MotorImpressao& m, int linhas, int colunas)
{
    m.NumeroPagina = 1;
    m.QtdLinhasPagina = linhas;
    m.QtdColunasPagina = colunas;
    m.ModoImpressao = QLatin1Char('T');
    m.LimpaPagina();
}

void entradas(Escrita& w, const FormaBanco& f, const BoletoEmAndamento& b)
{
    // The label is 28 characters long, so from column 5 the receivables begin at column 33, which
    // is where the following lines are placed. InstrucoesBoleto gets the same alignment with 28
    // blanks.
    w.em(f.passoEntradas, f.colEntradas, QStringLiteral("PAGTO. REF. DUPLICATA NRO : ") + b.linhas[0]);
    for (int i = 1; i < 4; ++i)
        if (!b.linhas[i].isEmpty())
            w.em(1, 33, b.linhas[i]);
}

// The amount is worked out on the whole slip, but the percentage and the last day for it are those
// of the receivable added last.
QString textoDesconto(const BoletoEmAndamento& b)
{
    return QStringLiteral("Desconto de R$ ") + valor12(b.desconto()) + QStringLiteral(" Ate ") + data(b.limiteDesconto);
}

QString textoEncargo(const BoletoEmAndamento& b)
{
    return QStringLiteral("Encargos por Dia de Atraso R$ ") + valor12(b.somaEncargos);
}

/// The forms print the days with zeros ("005"), the plain-paper slip with
/// blanks ("  5").
QString textoProtesto(int dias, bool comZeros = true)
{
    return QStringLiteral("PROTESTAR ") + Format(comZeros ? QStringLiteral("%3.3d") : QStringLiteral("%3d"), {dias})
           + QStringLiteral(" DIAS APOS O VENCIMENTO");
}

QString textoTaxa(Moeda taxa)
{
    return QStringLiteral("TAXA BANCARIA DE R$ ") + Format(QStringLiteral("%6.2n"), {taxa})
           + QStringLiteral(" OU NA LOJA SEM TAXA BANCARIA ");
}

/// The instruction lines of the forms that print the usual ones.
void instrucoes(Escrita& w, EscolhaBoleto e, const FormaBanco& f, const BoletoEmAndamento& b, const ContextoBoleto& c)
{
    const int fat = c.fatModNf;
    const ValoresBoleto& v = c.valores;
    auto seis = [](Moeda x) { return Format(QStringLiteral("%6.2n"), {x}); };
    // This form has its own wording and order and skips everything below: the daily charge two
    // rows under the amount, the protest line after it and the grouped receivables at the end.
    if (e == EscolhaBoleto::Banespa) {
        if (b.somaEncargos != Moeda())
            w.em(2, f.colInstrucoes,
                 QStringLiteral("Cobrar Juros de R$ ") + Format(QStringLiteral("%8.2n"), {b.somaEncargos}) + QStringLiteral(" ao dia"));
        w.em(1, f.colInstrucoes, QStringLiteral("Protestar apos ") + Format(QStringLiteral("%2.2d"), {v.diasProtesto})
                                     + QStringLiteral(" dias do vencimento"));
        if (c.agrupa)
            entradas(w, f, b);
        return;
    }
    // Moves the running row without printing; each line that follows adds its own step to it.
    w.linha += f.passoInstrucoes;
    // A supplier of 0 means none was given. ImprimeBoletoBanco sets the percentage to 2 under this
    // same condition, so the two tests must change together. The text and its amount are put on
    // the current row without moving it, so the next line counts from here.
    if (e == EscolhaBoleto::Bradesco && instalacoes::boletoDescontoDoisPorCentoFornecedor(fat) && c.fornecedor != 0
        && c.fornecedor == b.ultima.codClifor) {
        w.m.ImprimeTextoPosicao(w.linha, 5, textoDesconto(b));
        w.m.ImprimeTextoPosicao(w.linha, 95, valor12(b.desconto()));
    }
    if (c.agrupa)
        entradas(w, f, b);
    // An observation left blank takes no row, and the lines under it move up.
    if (e == EscolhaBoleto::Banrisul && instalacoes::boletoBanrisulObservacoes(fat))
        for (const QString& o : {b.ultima.obs1, b.ultima.obs2})
            if (!o.isEmpty())
                w.em(1, f.colInstrucoes, o);
    // Each line needs both a step on the form and a value. On a form with its amount on row 8 and
    // steps of 2, the discount falls on row 10 and the daily charge on 12; without a discount the
    // charge moves up to 10.
    if (f.passoDesconto && b.desconto() != Moeda())
        w.em(f.passoDesconto, f.colInstrucoes, textoDesconto(b));
    if (f.passoEncargo && b.somaEncargos != Moeda())
        w.em(f.passoEncargo, f.colInstrucoes, textoEncargo(b));
    if (f.passoProtesto && v.diasProtesto > 0)
        w.em(f.passoProtesto, f.colInstrucoes, textoProtesto(v.diasProtesto));
    if (f.passoTaxa && v.taxaBancaria > Moeda())
        w.em(f.passoTaxa, f.colInstrucoes, textoTaxa(v.taxaBancaria));

    const bool brasilOuSicredi = e == EscolhaBoleto::Brasil || e == EscolhaBoleto::Sicredi;
    if (brasilOuSicredi && instalacoes::boletoProtestoAutomatico5Dias(fat)) {
        // These are fixed texts that do not look at the run's protest days or charges. The two
        // observations after them are written even when blank and still take their rows.
        w.em(1, 10, QStringLiteral("PROTESTO AUTOMATICO 5 DIAS APOS VENCTO."));
        w.em(1, 10, QStringLiteral("JUROS DE 5% AO MES."));
        w.em(2, 10, b.ultima.obs1);
        w.em(1, 10, b.ultima.obs2);
    }
    // This form sets no instruction steps, so its own lines come from the options below. They are
    // separate tests: an installation that has more than one gets the lines of each, one group
    // under the other.
    if (e != EscolhaBoleto::Sicredi)
        return;
    if (instalacoes::boletoSicrediJurosAoDia(fat)) {
        w.em(1, f.colInstrucoes, QStringLiteral("PROTESTO AUTOMATICO ") + QString::number(v.diasProtesto)
                                     + QStringLiteral(" DIAS APOS VENCTO."));
        // encargoDia is the daily charge of the receivable added last, not the slip's sum that
        // textoEncargo prints.
        w.em(1, f.colInstrucoes, QStringLiteral("JUROS DE R$") + seis(b.encargoDia) + QStringLiteral(" AO DIA"));
        if (v.desconto > Moeda())
            w.em(1, f.colInstrucoes, QStringLiteral("DESCONTO DE ") + seis(v.desconto) + QStringLiteral(" %  ATE O VENCIMENTO"));
    }
    if (instalacoes::boletoSicrediReferenciaNota(fat)) {
        if (b.somaEncargos != Moeda())
            w.em(1, f.colInstrucoes, textoEncargo(b));
        if (v.diasProtesto > 0)
            w.em(1, f.colInstrucoes, textoProtesto(v.diasProtesto));
        w.em(1, f.colInstrucoes, QStringLiteral("REF. NF.: ") + Format(QStringLiteral("%7.7d"), {b.ultima.nota}));
    }
    if (instalacoes::boletoSicrediEncargosAoDia(fat))
        w.em(1, f.colInstrucoes, QStringLiteral("ENCARGOS DE R$") + seis(b.encargoDia) + QStringLiteral(" AO DIA"));
}

// Fills one page in two ways: running steps from the header down to the instructions, then
// absolute rows for the fee, the surcharge and the client. The result is that of ImprimePagina,
// and ExecutaBoletos counts the slip only when it is true.
bool imprimeFormaBanco(MotorImpressao& m, EscolhaBoleto e, const BoletoEmAndamento& b, const ContextoBoleto& c)
{
    const int fat = c.fatModNf;
    const FormaBanco f = formaBanco(e, fat);
    const DuplicataBoleto& d = b.ultima;
    const ClienteBoleto& cli = d.cliente;
    preparaPagina(m, 32, 120);
    // The codes are written into the page like text, in columns 1 and 2. Unless the form asks for
    // its header row they go on row 1, above a header that starts lower.
    const int linhaControles = f.controlesNoCabecalho ? f.linhaCabecalho : 1;
    m.ImprimeTextoPosicao(linhaControles, 1, kEsc0);
    m.ImprimeTextoPosicao(linhaControles, 2, kSi);

    Escrita w{m, f.linhaCabecalho};
    if (f.colLocal)
        m.ImprimeTextoPosicao(w.linha, f.colLocal, LocalPagamentoBoleto(fat));
    m.ImprimeTextoPosicao(w.linha, f.colVencimento, f.textoVencimento ? TextoVencimentoBoleto(d.dataVen, d.tipoVcto) : data(d.dataVen));

    w.linha += f.passoDocumento;
    // A grouped slip can hold several receivables, so date and number stay blank. The running row
    // has already moved, and the amount keeps its place either way.
    if (!c.agrupa) {
        m.ImprimeTextoPosicao(w.linha, f.colData, data(d.dataEmi));
        m.ImprimeTextoPosicao(w.linha, f.colNumero, d.duplicata);
    }
    if (f.colNF)
        m.ImprimeTextoPosicao(w.linha, f.colNF, QStringLiteral("NF"));
    if (f.colN)
        m.ImprimeTextoPosicao(w.linha, f.colN, QStringLiteral("N"));

    w.linha += f.passoValor;
    if (f.colRS)
        m.ImprimeTextoPosicao(w.linha, f.colRS, QStringLiteral("R$"));
    m.ImprimeTextoPosicao(w.linha, f.colValor, valor12(b.valor));

    const bool textosGerais = e != EscolhaBoleto::Itau;
    if (textosGerais) {
        instrucoes(w, e, f, b, c);
    } else {
        w.linha += f.passoInstrucoes;
        if (c.agrupa)
            entradas(w, f, b);
    }
    // Puts the fee as a figure in the amounts column; its wording is one of the instruction lines.
    if (f.linhaTaxaValor && c.valores.taxaBancaria > Moeda())
        m.ImprimeTextoPosicao(f.linhaTaxaValor, f.colTaxaValor, valor12(c.valores.taxaBancaria));
    // Only slips below the limit get the surcharge: with 3.00 and a limit of 100.00, a slip of
    // 45.00 prints 3.00 and, two rows lower, 48.00. A slip of exactly 100.00 prints neither.
    if (f.linhaAcrescimo && c.valores.acrescimo > Moeda() && c.valores.acrescimoAbaixoDe > b.valor) {
        m.ImprimeTextoPosicao(f.linhaAcrescimo, f.colAcrescimo, valor12(c.valores.acrescimo));
        m.ImprimeTextoPosicao(f.linhaTotalAcrescimo, f.colAcrescimo, valor12(b.valor + c.valores.acrescimo));
    }

    // The client takes three rows from this fixed one, so the instruction lines of a form have to
    // end above it.
    const int l = f.linhaCliente;
    const QString nome = f.nomeComCodigo ? cli.nome + QLatin1Char(' ') + Format(QStringLiteral("%6.6d"), {d.codClifor}) : cli.nome;
    m.ImprimeTextoPosicao(l, f.colCliente, nome);
    // The length is that of the text as stored: 14 characters or more are labelled CNPJ and fewer
    // CPF. Forms without the flag print "CGC:" for both.
    const QString rotulo = !f.cnpjOuCpf ? QStringLiteral("CGC:") : cli.cgc.size() >= 14 ? QStringLiteral("CNPJ:") : QStringLiteral("CPF:");
    m.ImprimeTextoPosicao(l, f.colCgc, rotulo + cli.cgc);
    if (f.foneNaLoja && instalacoes::boletoPagavelNaLoja(fat))
        m.ImprimeTextoPosicao(l, 100, QStringLiteral("Fone:") + cli.fone);
    m.ImprimeTextoPosicao(l + 1, f.colCliente, linhaEndereco(cli));
    m.ImprimeTextoPosicao(l + 1, f.colCgc, QStringLiteral("I.E.:") + cli.inscricao);
    switch (f.cep) {
    case FormaCep::Separados:
        m.ImprimeTextoPosicao(l + 2, f.colCep, cli.cep);
        m.ImprimeTextoPosicao(l + 2, f.colCidade, cli.cidade);
        m.ImprimeTextoPosicao(l + 2, f.colEstado, cli.estado);
        break;
    case FormaCep::CidadeTraco:
    case FormaCep::CidadeEspaco:
        m.ImprimeTextoPosicao(l + 2, f.colCep, cli.cep);
        m.ImprimeTextoPosicao(l + 2, f.colCidade,
                              cli.cidade + (f.cep == FormaCep::CidadeTraco ? QStringLiteral(" - ") : QStringLiteral(" ")) + cli.estado);
        break;
    case FormaCep::Completa:
        m.ImprimeTextoPosicao(l + 2, f.colCep, cepCompleto(cli));
        break;
    case FormaCep::CompletaOuFilial:
        m.ImprimeTextoPosicao(l + 2, f.colCep, cepCompleto(cli) + QStringLiteral(" ou ") + c.cidadeFilial);
        break;
    }
    // Entries meant for the last slip depend on ultimaDaConsulta, which percorreBoletos sets just
    // before it hands over each slip.
    for (const Fecho& x : f.fechos)
        if (!x.soNaUltima || c.ultimaDaConsulta)
            m.ImprimeTextoPosicao(x.linha, x.coluna, x.texto);
    return m.ImprimePagina();
}

// A fixed layout without instructions, fee or surcharge. A grouped slip shows the number of its
// last receivable next to the amount of the whole slip.
bool imprimeFormularioContinuo(MotorImpressao& m, const BoletoEmAndamento& b)
{
    const DuplicataBoleto& d = b.ultima;
    const ClienteBoleto& cli = d.cliente;
    preparaPagina(m, 22, 120);
    m.ImprimeTextoPosicao(1, 2, kSi);
    m.ImprimeTextoPosicao(1, 49, QStringLiteral("VENCIMENTO: "));
    m.ImprimeTextoPosicao(1, 61, TextoVencimentoBoleto(d.dataVen, d.tipoVcto));
    m.ImprimeTextoPosicao(5, 1, QStringLiteral("DUPLICATA:") + d.duplicata);
    m.ImprimeTextoPosicao(7, 51, QStringLiteral("VALOR:"));
    m.ImprimeTextoPosicao(7, 57, valor12(b.valor));
    // The name is cut at 35 characters: after a six-digit code and a blank it ends at column 42,
    // short of the CNPJ at 47.
    m.ImprimeTextoPosicao(14, 1, Format(QStringLiteral("%6.6d"), {d.codClifor}) + QLatin1Char(' ') + cli.nome.left(35));
    m.ImprimeTextoPosicao(14, 47, QStringLiteral("CNPJ: ") + cli.cgc);
    m.ImprimeTextoPosicao(15, 1, linhaEndereco(cli));
    m.ImprimeTextoPosicao(15, 47, QStringLiteral("I.E.:") + cli.inscricao);
    m.ImprimeTextoPosicao(16, 7, cli.cep);
    m.ImprimeTextoPosicao(16, 26, cli.cidade + QLatin1Char('/') + cli.estado);
    m.ImprimeTextoPosicao(21, 1, QStringLiteral("."));
    return m.ImprimePagina();
}

QString campo(const QSqlQuery& q, int i) { return q.value(i).toString(); }

} // namespace

// Lets PreencheBoletoGrafico write the address just as the text forms do.
QString LinhaEnderecoBoleto(const ClienteBoleto& c) { return linhaEndereco(c); }

QString LocalPagamentoBoleto(int fatModNf)
{
    QString local = QStringLiteral("PAGAVEL EM QUALQUER AGENCIA ATE O VENCIMENTO");
    if (instalacoes::boletoPagavelNaLoja(fatModNf))
        local += QStringLiteral(" OU NA LOJA");
    return local;
}

// The plain-paper counterpart of instrucoes: it returns the lines as a list, without rows or
// columns, and takes the wording from the same helpers. No bank or installation variation applies
// here, and a line whose value is zero is left out.
QStringList InstrucoesBoleto(const BoletoEmAndamento& b, const ContextoBoleto& c)
{
    QStringList r;
    if (c.agrupa) {
        r << QStringLiteral("PAGTO. REF. DUPLICATA NRO : ") + b.linhas[0];
        for (int i = 1; i < 4; ++i)
            if (!b.linhas[i].isEmpty())
                r << QString(28, QLatin1Char(' ')) + b.linhas[i];
    }
    if (b.desconto() != Moeda())
        r << textoDesconto(b);
    if (b.somaEncargos != Moeda())
        r << textoEncargo(b);
    if (c.valores.diasProtesto > 0)
        r << textoProtesto(c.valores.diasProtesto, false);
    if (c.valores.taxaBancaria > Moeda())
        r << textoTaxa(c.valores.taxaBancaria);
    return r;
}

QStringList nomesEscolhaBoleto()
{
    return {QStringLiteral("HSBC"),     QStringLiteral("BRASIL"),  QStringLiteral("MERIDIONAL"),  QStringLiteral("BRADESCO"),
            QStringLiteral("CAIXA FEDERAL"), QStringLiteral("UNIBANCO"), QStringLiteral("BANRISUL"), QStringLiteral("SICREDI"),
            QStringLiteral("ITAU"),     QStringLiteral("BANESPA"), QStringLiteral("FORM. CONT."), QStringLiteral("ETIQUETAS")};
}

QStringList nomesOrdemBoleto()
{
    return {QStringLiteral("CLIENTE"), QStringLiteral("EMISSAO"), QStringLiteral("VENCIMENTO"), QStringLiteral("BANCO")};
}

// Builds the text and its values side by side; each condition added must append its value in the
// same order as its placeholder. The issue-date range tests DATA_ENT, not DATA_EMI.
SelecaoBoletos selecaoBoletos(const FaixasBoleto& f)
{
    SelecaoBoletos s;
    // leDuplicatasBoleto reads these columns by position: 0 to 15 the receivable, 16 to 20 the
    // client, 21 to 27 the billing address and 28 to 34 the main one. Both addresses must keep the
    // same seven fields in the same order. The left join keeps receivables whose client row is not
    // found.
    s.sql = QStringLiteral(
        "SELECT d.Filial, d.SISTEMA, d.Cod_Clifor, d.DUPLICATA, d.DATA_ENT, d.DATA_VEN, d.DATA_EMI, d.Nota, d.DESCATEVCT, "
        "d.TDoc_Cod, d.Cod_Banco, d.TIPO_VCTO, d.OBS1, d.OBS2, d.VALOR, d.PER_DESC, "
        "c.NOME, c.CGC, c.DDDFone1, c.TELEFONE1, c.INSC_EST, "
        "c.END_COB, c.NUM_COB, c.COMPLCOB, c.BAICOB, c.COD_CEPCOB, c.CID_COB, c.EST_COB, "
        "c.ENDERECO, c.NUMERO, c.COMPLEMENTO, c.BAIRRO, c.COD_CEPEND, c.CIDADE, c.ESTADO "
        "FROM Duplicat d LEFT JOIN Clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor "
        "WHERE d.Filial = ? AND d.SISTEMA = ? AND d.Cod_Clifor >= ? AND d.Cod_Clifor <= ? "
        "AND d.DUPLICATA >= ? AND d.DUPLICATA <= ? AND d.DATA_ENT >= ? AND d.DATA_ENT <= ? "
        "AND d.DATA_VEN >= ? AND d.DATA_VEN <= ? ");
    s.valores = {f.filial,         f.sistema,        f.clienteInicial,    f.clienteFinal,     f.duplicataInicial,
                 f.duplicataFinal, f.emissaoInicial, f.emissaoFinal,      f.vencimentoInicial, f.vencimentoFinal};
    // NULL counts as not issued, so receivables that never had the mark written are selected too.
    if (!f.emitirJaEmitido) {
        s.sql += QStringLiteral("AND (d.EmitiuBoleto IS NULL OR d.EmitiuBoleto = ?) ");
        s.valores << false;
    }
    // The whole key after the chosen order, so equal rows come out alike on
    // every engine.
    const QString chave = QStringLiteral("d.Filial, d.SISTEMA, d.DATA_ENT, d.DUPLICATA, d.Cod_Clifor");
    switch (f.ordem) {
    case OrdemBoleto::Cliente: s.sql += QStringLiteral("ORDER BY d.Cod_Clifor, ") + chave; break;
    case OrdemBoleto::Emissao: s.sql += QStringLiteral("ORDER BY d.DATA_ENT, ") + chave; break;
    case OrdemBoleto::Vencimento: s.sql += QStringLiteral("ORDER BY d.DATA_VEN, ") + chave; break;
    // A receivable without a bank sorts as bank 0, the value leDuplicatasBoleto also reads for it.
    // percorreBoletos stops at the first bank above the range and depends on this order.
    case OrdemBoleto::Banco: s.sql += QStringLiteral("ORDER BY COALESCE(d.Cod_Banco, 0), ") + chave; break;
    }
    return s;
}

std::vector<DuplicataBoleto> leDuplicatasBoleto(Banco& b, const FaixasBoleto& f)
{
    for (const char* t : {"Duplicat", "Clifor"})
        b.garanteTabela(QString::fromLatin1(t));
    SelecaoBoletos s = selecaoBoletos(f);
    // Each value is put in the engine's own form before it is bound, the dates and the "not
    // issued" flag among them.
    for (QVariant& v : s.valores)
        v = b.paraMotor(v);
    QSqlQuery q = b.executa(s.sql, s.valores);
    std::vector<DuplicataBoleto> r;
    auto moeda = [&](int i) { return Moeda::deDouble(q.value(i).toDouble()); };
    while (q.next()) {
        DuplicataBoleto d;
        d.filial = q.value(0).toInt();
        d.sistema = campo(q, 1);
        d.codClifor = q.value(2).toInt();
        d.duplicata = campo(q, 3);
        d.dataEnt = q.value(4).toDate();
        d.dataVen = q.value(5).toDate();
        d.dataEmi = q.value(6).toDate();
        d.nota = q.value(7).toInt();
        d.descAteVct = q.value(8).toInt();
        d.tdoc = q.value(9).toLongLong();
        d.codBanco = q.value(10).toLongLong();
        d.tipoVcto = campo(q, 11);
        d.obs1 = campo(q, 12);
        d.obs2 = campo(q, 13);
        d.valor = moeda(14);
        d.perDesc = moeda(15);
        ClienteBoleto& c = d.cliente;
        c.nome = campo(q, 16);
        c.cgc = campo(q, 17);
        c.fone = campo(q, 18) + QLatin1Char(' ') + campo(q, 19);
        c.inscricao = campo(q, 20);
        // A filled billing street chooses the whole billing block; otherwise the seven fields come
        // from the main address. The two are not mixed, even when some billing field is blank.
        c.cobranca = !campo(q, 21).isEmpty();
        const int base = c.cobranca ? 21 : 28;
        c.endereco = campo(q, base);
        c.numero = campo(q, base + 1);
        c.complemento = campo(q, base + 2);
        c.bairro = campo(q, base + 3);
        c.cep = campo(q, base + 4);
        c.cidade = campo(q, base + 5);
        c.estado = campo(q, base + 6);
        r.push_back(std::move(d));
    }
    return r;
}

QString TextoVencimentoBoleto(const QDate& vencimento, const QString& tipoVcto)
{
    if (tipoVcto == QLatin1String("P"))
        return QStringLiteral("APRESENT.");
    if (tipoVcto == QLatin1String("A"))
        return QStringLiteral("A VISTA");
    return data(vencimento);
}

// The share of one day in a monthly percentage, counting a month as 30 days and cut to whole
// cents.
Moeda encargoDiario(Moeda valor, Moeda encargoMes)
{
    if (valor == Moeda() || encargoMes == Moeda())
        return Moeda();
    // The exact quotient is cut, never a rounded one: 128,57 at 0,7 % is
    // 2,99997 a day, 0,02 and not 0,03.
    const __int128 produto = __int128(valor.unidades()) * encargoMes.unidades();
    // Both factors carry Escala, so their product carries it twice; 128 bits keep it from
    // overflowing. Divided by Escala squared it is value times percent, which already reads as
    // cents, because a percent's division by 100 and the 100 cents cancel out. 128.57 x 0.7 =
    // 89.999, and over 30 days that leaves 2 whole cents.
    const __int128 escala = __int128(Moeda::Escala) * Moeda::Escala;
    const qint64 centavos = qint64(produto / (escala * 30));
    // Turns cents back into units, which needs Escala to be a multiple of 100.
    return Moeda::deUnidades(centavos * (Moeda::Escala / 100));
}

// Value times percent is the discount in cents; the fraction is cut, not rounded, before going
// back to currency: 123.45 at 2 % gives 246.90, then 246, then 2.46.
Moeda BoletoEmAndamento::desconto() const { return (valor * perDesc).trunca(0) / 100; }

// Adds one receivable to the slip. Amount and daily charges are summed, while the discount terms
// and `ultima` are replaced each time, so the receivable added last decides them.
void AcumulaDuplicataBoleto(BoletoEmAndamento& b, const DuplicataBoleto& d, Moeda encargoMes)
{
    b.encargoDia = Moeda();
    ++b.entradas;
    // Three receivables share a line: 1 to 3 go on the first, 4 to 6 on the second, 7 to 9 on the
    // third and 10 to 12 on the fourth. linhaAtual has to be 0 on a new slip, since the text goes
    // to index linhaAtual - 1.
    if (b.entradas == 1 || b.entradas == 4 || b.entradas == 7 || b.entradas == 10)
        ++b.linhaAtual;
    // From the thirteenth on the receivable is no longer listed, but its amount and charge still
    // count in the slip.
    if (b.entradas < 13)
        b.linhas[b.linhaAtual - 1] += d.duplicata + QStringLiteral(" de ") + data(d.dataEnt) + QStringLiteral(" / ");
    b.encargoDia = encargoDiario(d.valor, encargoMes);
    b.ultima = d;
    // descAteVct is a number of days before the due date: 5 days with a due date of 20/05 gives
    // 15/05.
    b.limiteDesconto = d.dataVen.addDays(-d.descAteVct);
    b.perDesc = d.perDesc;
    b.somaEncargos += b.encargoDia;
    b.valor += d.valor;
}

bool ImprimeBoletoBanco(MotorImpressao& m, EscolhaBoleto escolha, const BoletoEmAndamento& b, const ContextoBoleto& c)
{
    if (escolha == EscolhaBoleto::FormularioContinuo)
        return imprimeFormularioContinuo(m, b);
    // Works on a copy, so the supplier's fixed 2 % replaces the receivable's own percentage for
    // this printing only and the caller's slip keeps its value.
    BoletoEmAndamento slip = b;
    if (escolha == EscolhaBoleto::Bradesco && instalacoes::boletoDescontoDoisPorCentoFornecedor(c.fatModNf) && c.fornecedor != 0
        && c.fornecedor == b.ultima.codClifor)
        slip.perDesc = Moeda::deInteiro(2);
    return imprimeFormaBanco(m, escolha, slip, c);
}

// Prints one label for each client: a client already seen returns true without printing, so the
// caller does not take it for a failure.
bool EtiquetasBoleto::imprime(MotorImpressao& m, const DuplicataBoleto& d)
{
    if (impressos_.contains(d.codClifor))
        return true;
    // At most 999 clients are remembered. Past that a new client still gets its label, but is not
    // recognised when it comes again.
    if (impressos_.size() < 999)
        impressos_.insert(d.codClifor);
    // Offered once for each EtiquetasBoleto object, before its first label, and repeated for as
    // long as the user says yes. The rows of X start where the four lines of a real label do, and
    // a failed test page ends the call.
    if (!testeOferecido_) {
        testeOferecido_ = true;
        while (dialogos().confirma(QStringLiteral("Testar posicionamento")) == Botao::Sim) {
            preparaPagina(m, 6, 45);
            const QString xs(35, QLatin1Char('X'));
            m.ImprimeTextoPosicao(1, 1, kSi);
            m.ImprimeTextoPosicao(1, 2, xs);
            for (int l = 2; l <= 4; ++l)
                m.ImprimeTextoPosicao(l, 1, xs);
            if (!m.ImprimePagina())
                return false;
        }
    }
    const ClienteBoleto& c = d.cliente;
    preparaPagina(m, 6, 45);
    m.ImprimeTextoPosicao(1, 1, kSi);
    m.ImprimeTextoPosicao(1, 2, c.nome);
    QString rua = c.endereco + QStringLiteral(", ") + c.numero;
    if (!c.complemento.isEmpty())
        rua += QStringLiteral(" - ") + c.complemento;
    m.ImprimeTextoPosicao(2, 1, rua);
    m.ImprimeTextoPosicao(3, 1, c.bairro);
    m.ImprimeTextoPosicao(4, 1, c.cep + QStringLiteral(" - ") + c.cidade + QLatin1Char('/') + c.estado);
    return m.ImprimePagina();
}

namespace {

using ImprimeSlip = std::function<void(const BoletoEmAndamento&, const std::vector<const DuplicataBoleto*>&)>;

/// Walks a run's receivables into slips, one per receivable or one per
/// client and due date when grouping, and prints each through `imprime`
/// with the receivables it holds. Returns every receivable walked.
std::vector<const DuplicataBoleto*> percorreBoletos(const std::vector<DuplicataBoleto>& linhas, const ExecucaoBoleto& e,
                                                    ContextoBoleto& c, const std::function<bool()>& parou,
                                                    const ImprimeSlip& imprime)
{
    const int fat = c.fatModNf;
    std::vector<const DuplicataBoleto*> marcar, doSlip;
    BoletoEmAndamento slip;
    // Hands over the slip and then empties it together with its list; emptying only one would mix
    // the receivables of two slips. The flag is set first because the callback reads it through c.
    auto fecha = [&](bool ultima) {
        c.ultimaDaConsulta = ultima;
        imprime(slip, doSlip);
        slip = BoletoEmAndamento();
        doSlip.clear();
    };
    for (size_t i = 0; i < linhas.size() && !parou(); ++i) {
        const DuplicataBoleto& d = linhas[i];
        // Sales at sight due on the day of entry are skipped unless the installation always issues
        // them, or leaves it to the user's option and that option is on.
        const bool aVistaNaEntrada = d.tipoVcto == QLatin1String("A") && d.dataVen == d.dataEnt;
        if (aVistaNaEntrada && !instalacoes::boletoEmiteAVistaSempre(fat)
            && !(instalacoes::boletoAVistaPelaOpcao(fat) && e.imprimirAVista))
            continue;
        // In bank order every row after this one is above the range too, so the walk can stop. In
        // the other orders later rows may still qualify, and the test below passes over just this
        // one.
        if (e.faixas.ordem == OrdemBoleto::Banco && d.codBanco > e.faixas.bancoFinal)
            break;
        if (d.tdoc < e.faixas.documentoInicial || d.tdoc > e.faixas.documentoFinal || d.codBanco < e.faixas.bancoInicial
            || d.codBanco > e.faixas.bancoFinal)
            continue;
        if (c.agrupa) {
            // A row with another due date or client closes the slip in progress before it starts
            // its own, so only neighbouring rows share a slip. A slip that adds up to zero is
            // dropped without being printed.
            if (!slip.vazio() && (d.dataVen != slip.ultima.dataVen || d.codClifor != slip.ultima.codClifor)) {
                if (slip.valor != Moeda())
                    fecha(false);
                else {
                    slip = BoletoEmAndamento();
                    doSlip.clear();
                }
            }
            AcumulaDuplicataBoleto(slip, d, e.valores.encargoMes);
            doSlip.push_back(&d);
        } else {
            AcumulaDuplicataBoleto(slip, d, e.valores.encargoMes);
            doSlip.push_back(&d);
            fecha(i + 1 == linhas.size());
        }
        marcar.push_back(&d);
    }
    // No further row comes to close the last group, so it is closed here, unless the output has
    // already failed.
    if (c.agrupa && slip.valor != Moeda() && !parou())
        fecha(true);
    return marcar;
}

/// A file name of the run in `pasta` that no file has yet.
QString arquivoLivre(const QString& pasta, const QString& nome)
{
    // Tries "nome.pdf", then "nome_2.pdf", "nome_3.pdf" and so on until a name is free.
    QString caminho = QDir(pasta).filePath(nome + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(caminho); ++n)
        caminho = QDir(pasta).filePath(nome + QStringLiteral("_%1.pdf").arg(n));
    return caminho;
}

/// The run in graphic mode: on the printer each slip is previewed,
/// printed and marked on its own once the user confirms; to PDF files each
/// file is written and then its slips marked. A slip that does not go out
/// gives its number back.
ResultadoBoleto ExecutaBoletosGraficos(Banco& b, MotorImpressao& m, const ExecucaoBoleto& e, ContextoBoleto& c,
                                       const QString& banco)
{
    ResultadoBoleto r;
    const std::vector<DuplicataBoleto> linhas = leDuplicatasBoleto(b, e.faixas);
    const CedenteBoleto cedente = LeCedenteBoleto(b, e.faixas.filial, banco);
    // This walk is not stopped by a slip that is declined or fails: the slip is not counted, and
    // the next one is still offered.
    if (e.destino == DestinoBoleto::Impressora) {
        percorreBoletos(
            linhas, e, c, [] { return false; },
            [&](const BoletoEmAndamento& slip, const std::vector<const DuplicataBoleto*>& duplicatas) {
                if (ImprimeBoletoGrafico(b, m, banco, slip, c, cedente, duplicatas, r.marcadas))
                    ++r.boletos;
            });
        r.impresso = r.marcado = r.boletos > 0;
        return r;
    }

    // mkpath also succeeds when the folder is already there. The test comes before any number is
    // taken, so nothing has to be given back on this return.
    if (!QDir().mkpath(e.pastaPdf)) {
        dialogos().avisa(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(e.pastaPdf));
        return r;
    }
    // The time is read once, so all the files of a run share the same stem.
    const QString nome =
        QStringLiteral("Boletos_%1_%2").arg(banco, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const bool porBoleto = e.destino == DestinoBoleto::PdfPorBoleto;
    std::vector<BoletoGraficoPronto> prontos;
    bool falhou = false;
    // Numbers taken for a file that could not be written go back, the
    // latest first, so the counter can step down over each.
    auto devolve = [&](std::vector<BoletoGraficoPronto>& ps) {
        for (auto it = ps.rbegin(); it != ps.rend(); ++it)
            DevolveNossoNumero(b, it->filial, it->codBanco, it->sequencia);
        ps.clear();
    };
    auto grava = [&](std::vector<BoletoGraficoPronto>& ps, const QString& arquivo) {
        // The slips' pages lent to the file and handed back after it.
        std::vector<PaginaPosta> paginas;
        // Moves the pages out but leaves each slip's vector at its size. The loop after the
        // writing counts on those emptied places to return every page to its slip, in the same
        // order.
        for (BoletoGraficoPronto& p : ps)
            std::move(p.paginas.begin(), p.paginas.end(), std::back_inserter(paginas));
        const bool gravado = gravaPdf(arquivo, paginas, QStringLiteral("Boleto"));
        auto pagina = paginas.begin();
        for (BoletoGraficoPronto& p : ps)
            for (PaginaPosta& x : p.paginas)
                x = std::move(*pagina++);
        // falhou ends the walk before the next slip. What was written of the file is removed, and
        // the numbers go back because nobody can use those slips.
        if (!gravado) {
            falhou = true;
            QFile::remove(arquivo);
            dialogos().avisa(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(arquivo));
            devolve(ps);
            return;
        }
        // The file is listed before the marking because it exists whatever happens next; slips and
        // pages are counted only once they are marked.
        r.arquivos << arquivo;
        if (MarcaBoletosGraficos(b, ps, r.marcadas)) {
            r.boletos += int(ps.size());
            for (BoletoGraficoPronto& p : ps)
                r.paginas.push_back(std::move(p.paginas));
        }
        ps.clear();
    };
    percorreBoletos(
        linhas, e, c, [&] { return falhou; },
        [&](const BoletoEmAndamento& slip, const std::vector<const DuplicataBoleto*>& duplicatas) {
            std::optional<BoletoGraficoPronto> p = PreparaBoletoGrafico(b, banco, slip, c, cedente, duplicatas);
            // A slip refused for its number or its barcode is left out and the run goes on with
            // the next.
            if (!p)
                return;
            prontos.push_back(std::move(*p));
            // With a file for each slip prontos holds one slip at a time, and the names end in
            // _001, _002 and so on from the count of marked slips; arquivoLivre settles a name
            // that repeats. Otherwise the slips gather here and go into one file after the walk.
            if (porBoleto)
                grava(prontos, arquivoLivre(e.pastaPdf, nome + QStringLiteral("_%1").arg(r.boletos + 1, 3, 10, QLatin1Char('0'))));
        });
    if (!porBoleto && !prontos.empty())
        grava(prontos, arquivoLivre(e.pastaPdf, nome));
    r.impresso = !falhou && !r.arquivos.isEmpty();
    r.marcado = r.boletos > 0;
    return r;
}

} // namespace

ResultadoBoleto ExecutaBoletos(Banco& b, MotorImpressao& m, const ExecucaoBoleto& e)
{
    ResultadoBoleto r;
    const int fat = contexto().FatModNf;
    ContextoBoleto c;
    c.fatModNf = fat;
    // Grouping is accepted only in due-date order, since percorreBoletos closes a slip as soon as
    // the due date changes.
    c.agrupa = e.agrupa && e.faixas.ordem == OrdemBoleto::Vencimento;
    c.fornecedor = e.fornecedor;
    c.valores = e.valores;
    b.garanteTabela(QStringLiteral("Filial"));
    {
        // Finished at once: a statement left standing would hold this
        // station's view of the database for the whole run, and its writes
        // would fail once another station wrote.
        QSqlQuery filial = b.executa(QStringLiteral("SELECT FIL_CIDADE FROM Filial WHERE Filial = ?"), {e.faixas.filial});
        if (filial.next())
            c.cidadeFilial = filial.value(0).toString();
        filial.finish();
    }

    // Graphic mode prints the plain-paper slip of the banks that have one;
    // every other layout goes out as text whatever the set-up dialog chose.
    m.ModoImpressao = instalacoes::boletoGraficoPadrao(fat) ? QLatin1Char('G') : QLatin1Char('T');
    // The mode set above is the starting choice; it is read again after this call, which may have
    // changed it.
    m.SelecionaTipoImpressao();
    const QString bancoGrafico = m.ModoImpressao == QLatin1Char('G') ? BancoBoletoGrafico(e.escolha) : QString();
    if (!bancoGrafico.isEmpty())
        return ExecutaBoletosGraficos(b, m, e, c, bancoGrafico);
    m.ModoImpressao = QLatin1Char('T');
    // Kept to be put back both when the output does not open and after it is closed, so that later
    // print jobs find the setting as it was.
    const QString compactacao = m.CodigoCompactacao;
    m.CodigoCompactacao.clear();  // the forms send their own pitch codes
    m.QtdLinhasPagina = 32;
    m.QtdColunasPagina = 120;
    if (!m.AbreSaidaImpressao()) {
        m.CodigoCompactacao = compactacao;
        return r;
    }

    const std::vector<DuplicataBoleto> linhas = leDuplicatasBoleto(b, e.faixas);
    EtiquetasBoleto etiquetas;
    // A printer failure stops the walk; r.impresso then ends up false and the function returns
    // before any marking.
    const std::vector<const DuplicataBoleto*> marcar = percorreBoletos(
        linhas, e, c, [&] { return m.falhou(); },
        [&](const BoletoEmAndamento& slip, const std::vector<const DuplicataBoleto*>&) {
            // Labels use only the slip's last receivable, which is enough because a label shows
            // nothing but the client.
            if (e.escolha == EscolhaBoleto::Etiquetas ? etiquetas.imprime(m, slip.ultima)
                                                      : ImprimeBoletoBanco(m, e.escolha, slip, c))
                ++r.boletos;
        });
    // Some forms do not send the codes that undo condensed pitch and narrow spacing, so a last
    // page brings the printer back to normal. The continuous form and the installations that opt
    // out go without it.
    if (e.escolha != EscolhaBoleto::FormularioContinuo && !instalacoes::boletoSemPaginaFinal(fat)) {
        m.NumeroPagina = 1;
        m.LimpaPagina();
        m.ImprimeTextoPosicao(1, 1, kDc2);
        m.ImprimeTextoPosicao(1, 2, kEsc2);
        m.ImprimePagina();
    }
    m.FechaSaidaImpressao();
    m.CodigoCompactacao = compactacao;
    r.impresso = !m.falhou();
    if (!r.impresso || marcar.empty())
        return r;

    // Marked only once the slips are out, all together: every lock in one
    // go, the marks, and on SQLite the locks given back with the commit.
    QList<Banco::RegistroTrava> registros;
    std::vector<ChaveDuplicata> chaves;
    for (const DuplicataBoleto* d : marcar) {
        chaves.push_back({d->filial, d->sistema, d->codClifor, d->duplicata, d->dataEnt});
        registros << chaves.back().registroTrava();
    }
    const quint64 dono = novoDonoMarcas();
    try {
        r.marcado = GravaCadeia(b, [&](Transacao&) {
            // An answer that is not empty counts as a refusal: the locks taken under this owner
            // are given back, and the exception ends the chain before any mark is written.
            if (!b.travaRegistros(registros, dono).isEmpty()) {
                b.liberaRegistros(registros, dono);
                throw ErroRegistroBloqueado();
            }
            // The new value is bound first and the key after it, so k.valores has to yield its
            // five values in the order of the WHERE.
            for (const ChaveDuplicata& k : chaves)
                rodaPreparada(b,
                              QStringLiteral("UPDATE Duplicat SET EmitiuBoleto = ? WHERE Filial = ? AND SISTEMA = ? AND "
                                             "Cod_Clifor = ? AND DUPLICATA = ? AND DATA_ENT = ?"),
                              QVariantList{b.paraMotor(true)} + k.valores(b));
            if (b.sqlite())
                b.liberaRegistros(registros, dono);
        }, {});
    } catch (...) {
        // Whatever gets out of the chain, the locks are released before it is passed on; otherwise
        // these receivables would stay locked under an owner number that is not used again.
        b.liberaRegistros(registros, dono);
        throw;
    }
    // On engines other than SQLite the locks are held until here, past the end of the transaction,
    // so this release is needed whether or not the marking worked.
    b.liberaRegistros(registros, dono);
    // Without the marks the slips are still on paper, so the user is only told: r.impresso stays
    // true, r.marcado is false and no key is listed.
    if (r.marcado)
        for (const DuplicataBoleto* d : marcar)
            r.marcadas << d->duplicata + QLatin1Char('/') + QString::number(d->codClifor);
    else
        dialogos().avisa(QStringLiteral("Os boletos foram impressos, mas as duplicatas não foram marcadas como emitidas."));
    return r;
}

} // namespace krav
