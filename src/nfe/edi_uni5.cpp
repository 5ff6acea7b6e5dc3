/*
 * Turns the invoices of a period into "C", "I" and "V" lines and marks the headers that were sent.
 * GeraArquivoEdiUni5 loads the headers into memory, reads the receivables once, then walks the
 * headers in date order and appends the lines of each accepted one to a single list. The position
 * helpers give the records their common first 24 columns and their money fields. Questions and
 * refusals come while the list is being built, so the list is written in one go and the marks
 * follow from the headers kept in `tomadas`.
 */
#include "nfe/edi_uni5.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "nfe/duplicatas_exportacao.h"
#include "nfe/marcas_exportacao.h"
#include "nfe/registro_fixo.h"
#include "nfe/tabelas_nfe.h"

#include <QHash>
#include <vector>

namespace krav {

namespace {

// One row of the header query, held in memory for the whole run. `tomadas` later points into the
// vector of these rows, so the vector must not grow or be reordered after the query.
struct Cabecalho {
    int numero = 0, tipo = 0, cliente = 0, estHist = 0, natOper = 0, trCodigo = 0, notaFinal = 0;
    QDate entrada, emissao;
    QString serie, cgcCliente, sigla, cgcTransp;
    double pesoBrut = 0, vlrIcms = 0, btIcms = 0, biIcms = 0, boIcms = 0, vlrIpi = 0, btIpi = 0, biIpi = 0, boIpi = 0,
           freteNo = 0, vlrNota = 0;
    bool marcada = false;
};

// A blank series becomes "1" and two spaces, filling the three columns 8 to 10. A series that has
// text goes on as stored, its own spaces included.
QString serieOuPadrao(const QString& serie)
{
    return serie.trimmed().isEmpty() ? QStringLiteral("1  ") : serie;
}

QString digitosNatureza(int nat)
{
    return QString::number(nat);
}

/// The parts every record starts with: number, series, branch CNPJ.
void inicio(RegistroFixo& r, QChar tipo, const Cabecalho& c, const QString& cgcFilial)
{
    // The four fields end at 1, 7, 10 and 24, which is why the fields proper to each record start
    // at column 25.
    r.texto(1, 1, QString(tipo)).inteiro(2, 6, c.numero).texto(8, 3, serieOuPadrao(c.serie)).texto(11, 14, cgcFilial);
}

// Money fields share a width of 12 with 2 decimals, so neighbours start 12 apart: 70, 82, 94, 106
// in record "C".
CampoFixo valor(int pos)
{
    return CampoFixo{pos, 12, FormaNumero::Implicito, 2};
}

} // namespace

QString nomeArquivoEdiUni5(const QString& sigla, const QDate& inicio)
{
    QString s;
    // isLetterOrNumber also accepts accented letters, so the test below 128 drops them from the
    // name. "AB-Ç1" with a start of 5 March gives "AB10503.TXT"; a blank abbreviation leaves just
    // "0503.TXT".
    for (const QChar c : sigla)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            s += c;
    return s + inicio.toString(QStringLiteral("ddMM")) + QStringLiteral(".TXT");
}

// Every return before the file is written hands back `res` with its defaults, so an empty
// `arquivo` tells the caller that the run was refused, cancelled or had nothing to send.
ResultadoEdiUni5 GeraArquivoEdiUni5(Banco& b, const OpcoesEdiUni5& o, const AndamentoExportacao& andamento)
{
    ResultadoEdiUni5 res;
    const int filial = contexto().FilialAtual;
    // A zero is an unused slot of the options and is left out. Both lists are joined here because
    // the query only needs to know which histories count; sale and processing are told apart again
    // for each header.
    QList<QVariant> historicos;
    for (int h : o.vendas)
        if (h != 0)
            historicos << h;
    for (int h : o.beneficiamento)
        if (h != 0)
            historicos << h;
    // Without this return the query would end in "IN ()", which is not valid SQL.
    if (historicos.isEmpty()) {
        dialogos().mostra(QStringLiteral("Informe ao menos um histórico de venda ou de beneficiamento."));
        return res;
    }
    registraTabelasNfe();
    b.garanteTabela(QStringLiteral("PREDIUN5"));
    const QString cgcFilial = b.escalar(QStringLiteral("SELECT CGC FROM Filial WHERE Filial = ?"), {filial}).toString();

    // The headers of the period, in entry-date order, with client and carrier.
    QString marcas;
    // One marker per history, so two histories give "?,?". The values below must keep the order of
    // the markers in the SQL: branch, first date, last date, EDI code, then the histories.
    for (qsizetype i = 0; i < historicos.size(); ++i)
        marcas += i ? QStringLiteral(",?") : QStringLiteral("?");
    QVariantList valores{filial, o.inicio, o.fim, o.codigoEdi};
    valores += historicos;
    std::vector<Cabecalho> cabecalhos;
    // The inner join with Clifor restricts the run to clients with the EDI code, while the outer
    // join with Transpor keeps invoices that have no carrier. Both end dates are included.
    ConsultaLinhas(
        b,
        QStringLiteral("SELECT n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.Est_Hist, n.Nat_Oper, n.Tr_Codigo, n.Nota_Final, "
                       "n.DT_ENTRADA, n.DT_EMISSAO, n.SERIE, c.CGC, c.Sigla_AVEB, t.TR_CGC, n.PESO_BRUT, n.VLR_ICMS, n.BT_ICMS, "
                       "n.BI_ICMS, n.BO_ICMS, n.VLR_IPI, n.BT_IPI, n.BI_IPI, n.BO_IPI, n.FRETE_NO, n.VLR_NOTA, n.Emissao_AE "
                       "FROM Notas n JOIN Clifor c ON c.Cod_Clifor = n.Cod_Clifor "
                       "LEFT JOIN Transpor t ON t.Tr_Codigo = n.Tr_Codigo "
                       "WHERE n.Filial = ? AND n.DT_ENTRADA >= ? AND n.DT_ENTRADA <= ? AND c.Cod_Sintel = ? "
                       "AND n.Est_Hist IN (%1) "
                       "ORDER BY n.DT_ENTRADA, n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor")
            .arg(marcas),
        valores, [&](const LinhaConsulta& l) {
            Cabecalho c;
            c.numero = int(l.inteiro(0));
            c.tipo = int(l.inteiro(1));
            c.cliente = int(l.inteiro(2));
            c.estHist = int(l.inteiro(3));
            c.natOper = int(l.inteiro(4));
            c.trCodigo = int(l.inteiro(5));
            c.notaFinal = int(l.inteiro(6));
            c.entrada = l.data(7);
            c.emissao = l.data(8);
            c.serie = l.texto(9);
            c.cgcCliente = l.texto(10);
            c.sigla = l.texto(11);
            c.cgcTransp = l.texto(12);
            // The pointers follow the select list from column 13 (PESO_BRUT) to column 23
            // (VLR_NOTA). A column added or moved in the SQL must be moved here too, and the 24 of
            // Emissao_AE with it.
            double* v[] = {&c.pesoBrut, &c.vlrIcms, &c.btIcms, &c.biIcms, &c.boIcms, &c.vlrIpi,
                           &c.btIpi,    &c.biIpi,   &c.boIpi,  &c.freteNo, &c.vlrNota};
            for (int i = 0; i < 11; ++i)
                *v[i] = l.real(13 + i);
            c.marcada = l.inteiro(24) != 0;
            cabecalhos.push_back(std::move(c));
        });

    // The period's receivables, read once.
    std::optional<DuplicatasDoPeriodo> duplicatas;
    // Filled only when there are headers. The loop below runs only in that case, so its use of
    // `duplicatas` always finds a value.
    if (!cabecalhos.empty())
        duplicatas.emplace(b, filial, o.inicio, o.fim);

    // Choose the headers, then build every record before a file is asked for.
    QStringList linhas;
    std::vector<const Cabecalho*> tomadas;
    QString sigla;
    bool temSigla = false;
    for (const Cabecalho& c : cabecalhos) {
        // A false answer stops the whole run. The lines made so far exist only in memory, so
        // nothing has to be undone.
        if (!andamento.passo(c.entrada.toString(QStringLiteral("dd/MM/yyyy"))))
            return res;
        // Just a notice: the invoice still goes into the file.
        if (c.sigla.trimmed().isEmpty())
            dialogos().mostra(QStringLiteral("Cadastro do cliente: %1 com sigla EDI em branco").arg(c.cliente));
        // The question is asked only for a header already marked. Any answer but yes leaves that
        // invoice out of the file and of the new marks, and the run goes on.
        if (c.marcada && dialogos().confirma(QStringLiteral("Nota ja gravada:  %1  deseja regravar ?").arg(c.numero)) != Botao::Sim)
            continue;
        // The proposed file name uses the abbreviation of the first accepted header, even a blank
        // one; later headers do not change it.
        if (!temSigla) {
            sigla = c.sigla;
            temSigla = true;
        }
        // Shows the reason and gives back the still empty result, so that `return recusa(...)`
        // ends the run in one step.
        const auto recusa = [&](const QString& texto) {
            dialogos().erro(QStringLiteral("Nota %1: %2\nNenhum arquivo foi gravado.").arg(c.numero).arg(texto));
            return res;
        };

        // Record "C".
        QString cgcTransp = c.cgcTransp;
        const int modelo = contexto().FatModNf;
        // With these two pairs of invoicing model and carrier code, the client's own CNPJ is sent
        // in place of the carrier's.
        if ((modelo == 121 && c.trCodigo == 2) || (modelo == 8 && c.trCodigo == 1))
            cgcTransp = c.cgcCliente.left(14);
        // The number is padded to 14 before it is compared with fourteen zeros. Zeros or blanks
        // only bring a notice, and the record is built all the same.
        if (cgcTransp.leftJustified(14, u' ') == QStringLiteral("00000000000000") || cgcTransp.trimmed().isEmpty())
            dialogos().mostra(QStringLiteral("CGC da transportadora nao cadastrado"));
        // A history present in both lists counts as a sale. The zeros still in `o.vendas` match
        // nothing, since the query never asks for history 0.
        const bool venda = std::find(o.vendas.begin(), o.vendas.end(), c.estHist) != o.vendas.end();
        const QString nat = digitosNatureza(c.natOper);
        // The length must equal the end of the last field: 324 + 9 - 1 = 332. Column 240 carries
        // the total less IPI and columns 252 and 264 the full total, so 110.00 with 10.00 of IPI
        // gives 100.00, 110.00 and 110.00.
        RegistroFixo rc(332);
        inicio(rc, u'C', c, cgcFilial);
        rc.texto(25, 14, c.cgcCliente)
            .repete(39, 14, u'0')
            .texto(53, 8, c.emissao.toString(QStringLiteral("yyyyMMdd")))
            .texto(61, 1, venda ? u"V" : u"B")
            .texto(62, 4, nat)
            .repete(66, 4, u'0')
            .numero(valor(70), c.vlrIcms)
            .numero(valor(82), c.btIcms)
            .numero(valor(94), c.biIcms)
            .numero(valor(106), c.boIcms)
            .repete(118, 12, u'0')
            .numero(valor(130), c.vlrIpi)
            .numero(valor(142), c.btIpi)
            .numero(valor(154), c.biIpi)
            .numero(valor(166), c.boIpi)
            .numero(valor(178), c.freteNo)
            .repete(190, 12, u'0')
            .texto(202, 14, cgcTransp)
            .repete(216, 24, u'0')
            .numero(valor(240), c.vlrNota - c.vlrIpi)
            .numero(valor(252), c.vlrNota)
            .numero(valor(264), c.vlrNota)
            .repete(276, 7)
            .repete(283, 36, u'0')
            .inteiro(319, 5, c.notaFinal)
            .numero(CampoFixo{324, 9, FormaNumero::Implicito, 3}, c.pesoBrut);
        // A value that did not fit shows up only here, as a record without a line, and `erro()`
        // holds the reason.
        const std::optional<QString> linhaC = rc.linha();
        if (!linhaC)
            return recusa(rc.erro());
        linhas << *linhaC;

        // Records "I": the items with the client's purchase order.
        struct Item {
            // `temCodigo` tells whether the client's product table had a row and `temProduto`
            // whether the branch's product did. They keep an absent row apart from a blank code or
            // a zero factor.
            int num, codigo;
            QString ordem, unidade, sitTribut, produtoCliente;
            double quantidade, preco, vlrIpi, btIpi, aliqIcms, conversao;
            bool temCodigo, temProduto;
        };
        std::vector<Item> itens;
        // The last two columns are join keys of the outer-joined tables, so they are null exactly
        // when the join found no row.
        ConsultaLinhas(b,
                       QStringLiteral("SELECT i.Num_Item, i.Cod_Reduz, i.ORDCOMPCLI, e.UNID_PAD, i.SIT_TRIBUT, p.Produto, "
                                      "i.QUANTIDADE, i.PRECO_UNIT, i.VLR_IPI, i.BT_IPI, i.ALIQ_ICMS, e.CONVERSAO, "
                                      "p.Cod_Reduz, e.Cod_Reduz "
                                      "FROM Notai i LEFT JOIN Estproma e ON e.Filial = i.Filial AND e.Cod_Reduz = i.Cod_Reduz "
                                      "LEFT JOIN PREDIUN5 p ON p.Filial = i.Filial AND p.Cod_Clifor = i.Cod_Clifor "
                                      "AND p.Cod_Reduz = i.Cod_Reduz "
                                      "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? "
                                      "AND i.DT_ENTRADA = ? ORDER BY i.Num_Item"),
                       {filial, c.numero, c.tipo, c.cliente, c.entrada}, [&](const LinhaConsulta& l) {
                           itens.push_back(Item{int(l.inteiro(0)), int(l.inteiro(1)), l.texto(2), l.texto(3), l.texto(4),
                                                l.texto(5), l.real(6), l.real(7), l.real(8), l.real(9), l.real(10),
                                                l.real(11), !l.nulo(12), !l.nulo(13)});
                       });
        for (const Item& it : itens) {
            if (!it.temCodigo) {
                dialogos().mostra(QStringLiteral("Cliente:%1 Produto:%2 nao cadastrado no arquivo de produtos EDI")
                                      .arg(c.cliente)
                                      .arg(it.codigo));
                dialogos().mostra(QStringLiteral("Arquivo sera gerado com erros"));
            }
            // An item without an order is left out of the file while the invoice stays. The test
            // comes before the factor and IPI checks, so such an item cannot refuse the run.
            if (it.ordem.trimmed().isEmpty()) {
                dialogos().mostra(
                    QStringLiteral("Nota: %1 item: %2 sem numero de ordem de compra").arg(c.numero).arg(it.num));
                continue;
            }
            // A division by zero would write nonsense: refused, naming the item.
            if (!it.temProduto || it.conversao == 0)
                return recusa(QStringLiteral("item %1, produto %2 sem fator de conversao").arg(it.num).arg(it.codigo));
            // The rate is worked out as value over base, so IPI without a base cannot be
            // expressed. An item with no IPI passes and gets rate 0.
            if (it.vlrIpi != 0 && it.btIpi == 0)
                return recusa(QStringLiteral("item %1 com valor de IPI sem base de IPI").arg(it.num));
            // The quantity goes out in the converted unit: 24 with a factor of 12 becomes 2. The
            // line total at column 306 is the price times this converted quantity, so a price of
            // 30.00 gives 60.00.
            const double qtd = it.quantidade / it.conversao;
            // IPI of 10.00 on a base of 200.00 gives a rate of 5.
            const double aliqIpi = it.vlrIpi != 0 ? ArredondaAbnt(2, it.vlrIpi / it.btIpi * 100) : 0.0;
            RegistroFixo ri(404);
            inicio(ri, u'I', c, cgcFilial);
            ri.inteiro(25, 2, it.num)
                .texto(27, 15, it.temCodigo ? it.produtoCliente : QString())
                .texto(42, 10, it.ordem)
                .numero(CampoFixo{52, 10, FormaNumero::Implicito, 4}, qtd)
                .texto(62, 3, it.unidade)
                .repete(65, 10)
                .numero(CampoFixo{75, 12, FormaNumero::Cortado, 2}, it.preco)
                .numero(valor(87), it.vlrIpi)
                .numero(CampoFixo{99, 5, FormaNumero::Implicito, 3}, it.aliqIcms)
                .texto(104, 3, it.sitTribut)
                .numero(CampoFixo{107, 5, FormaNumero::Implicito, 3}, aliqIpi)
                .texto(112, 1, it.btIpi == 0 ? u"T" : u"I")
                .texto(113, 1, u"N")
                .repete(114, 6, u'0')
                .repete(120, 18)
                .repete(138, 12, u'0')
                .texto(150, 4, nat)
                .texto(154, 1, u"V")
                .repete(155, 45, u'0')
                .repete(200, 86)
                .inteiro(286, 6, it.codigo)
                .repete(292, 14)
                .numero(CampoFixo{306, 12, FormaNumero::Cortado, 2}, it.preco * qtd)
                .repete(318, 12, u'0')
                .repete(330, 55)
                .repete(385, 20, u'0');
            const std::optional<QString> linhaI = ri.linha();
            if (!linhaI)
                return recusa(QStringLiteral("item %1: %2").arg(it.num).arg(ri.erro()));
            linhas << *linhaI;
        }

        // Records "V": the header's receivables.
        int seq = 0;
        // The first receivable that does not fit gives the message; the refusal comes once the
        // loop is over. `seq` restarts at 1 for each header.
        QString erroV;
        for (const DuplicataExportada& d : duplicatas->daNota(c.cliente, c.entrada, c.numero)) {
            const QString tipo = d.tipoVencimento.trimmed();
            // Due types "P" and "A" send a fixed code in place of a date; any other type sends the
            // due date, 5 March 2024 as 20240305.
            const QString venc = tipo == u"P"   ? QStringLiteral("99999999")
                                 : tipo == u"A" ? QStringLiteral("88888888")
                                                : d.vencimento.toString(QStringLiteral("yyyyMMdd"));
            RegistroFixo rv(152);
            inicio(rv, u'V', c, cgcFilial);
            rv.inteiro(25, 2, ++seq)
                .texto(27, 10, d.numero)
                .numero(valor(37), d.valor)
                .texto(CampoFixo{49, 8, FormaNumero::Texto, 0, Alinhamento::Esquerda, u'0'}, venc)
                .repete(57, 20, u'0')
                .repete(77, 76);
            if (const std::optional<QString> lv = rv.linha())
                linhas << *lv;
            else if (erroV.isEmpty())
                erroV = rv.erro();
        }
        if (!erroV.isEmpty())
            return recusa(erroV);
        // Reached only when all the lines of the header are in the list, so `tomadas` and `linhas`
        // describe the same invoices.
        tomadas.push_back(&c);
    }
    if (tomadas.empty()) {
        // Said, so that an empty period is never taken for a file written.
        if (cabecalhos.empty())
            dialogos().mostra(QStringLiteral("Nenhuma nota fiscal no período com este código EDI e estes históricos."));
        return res;
    }

    // The file: asked for, written, closed.
    const std::optional<QString> caminho = o.escolheArquivo ? o.escolheArquivo(nomeArquivoEdiUni5(sigla, o.inicio)) : std::nullopt;
    if (!caminho)
        return res;
    // A failed write returns before the marks, so the next run offers these invoices again without
    // asking whether to repeat them.
    if (!ArquivoExportacao::gravaTudo(*caminho, linhas))
        return res;
    // Set before the marking, because by now the file exists whatever becomes of the marks.
    res.arquivo = *caminho;
    res.notas = int(tomadas.size());

    // The marks: every header's lock first, then one transaction.
    std::vector<ChaveNotaExportada> chaves;
    for (const Cabecalho* c : tomadas)
        chaves.push_back({c->numero, c->tipo, c->cliente, c->entrada});
    res.marcadas = MarcaNotasExportadas(b, chaves, QStringLiteral("Emissao_AE"), true, o.marco);
    return res;
}

} // namespace krav
