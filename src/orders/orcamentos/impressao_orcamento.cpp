/*
 * Prints a quote as fixed 80-column text. The quote is first loaded whole from the database into
 * one DadosOrcamento value, so the writing that follows runs no queries. Control goes from
 * ImprimeOrcamentoTexto through executaDocumentoTexto, which prepares the engine and opens the
 * output, to escreveOrcamentoTexto, which places text by row and column on a page held by the
 * engine. That page is shared state: LinhaAtual marks the row being filled, a page is output
 * before it is cleared, and the page height must be set before the writer runs.
 */
#include "orders/orcamentos/impressao_orcamento.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "orders/orcamentos/instalacoes_orcamentos.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "print/motor_impressao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <set>

namespace krav {

namespace {

// Looks the column up by name in the current row. A column the table does not have gives an empty
// string instead of an error, which suits the SELECT * queries below.
QString texto(const QSqlQuery& q, const char* campo)
{
    const int i = q.record().indexOf(QString::fromLatin1(campo));
    return i < 0 ? QString() : q.value(i).toString().trimmed();
}

// A missing column gives a null QDate; a present one is converted by Banco::doMotor, so the stored
// form of dates stays out of this code.
QDate data(const QSqlQuery& q, const char* campo)
{
    const int i = q.record().indexOf(QString::fromLatin1(campo));
    return i < 0 ? QDate() : Banco::doMotor(q.value(i), TipoCampo::Date).toDate();
}

double valorNum(const QSqlQuery& q, const char* campo)
{
    const int i = q.record().indexOf(QString::fromLatin1(campo));
    return i < 0 ? 0.0 : q.value(i).toDouble();
}

const QString kRegua = QStringLiteral("--+-------+------+-----------------------------------------+---------+----------");

/// Item heading from `linha`: "ITENS", rule, captions, rule.
void cabecalhoItens(MotorImpressao& m, int linha, int instalacao)
{
    m.ImprimeTextoPosicao(linha, 32, QStringLiteral("ITENS"));
    m.ImprimeTextoPosicao(linha + 1, 1, kRegua);
    // The heading fills four rows, linha to linha + 3, so callers put the first item on linha + 4:
    // heading at 12, items from 16.
    m.ImprimeTextoPosicao(
        linha + 2, 1,
        instalacoes::documentoDeFornecedor(instalacao)
            ? QStringLiteral("It| Quant.|Referencia       Descricao                     |Preco Un.|     Total")
            : QStringLiteral("It| Quant.|  Cod.|Descricao                                |Preco Un.|     Total"));
    m.ImprimeTextoPosicao(linha + 3, 1, kRegua);
}

void imprimeCopias(MotorImpressao& m, int copias)
{
    // The page text stays in place between outputs, so each pass prints the same page again; zero
    // copies print nothing.
    for (int c = 0; c < copias; ++c)
        m.ImprimePagina();
}

} // namespace

void centralizaTexto(MotorImpressao& m, int linha, const QString& t)
{
    // A text of 21 characters gives 59 / 2 = 29, so it starts on column 30. The width is fixed at
    // 80, whatever the engine's own column setting.
    m.ImprimeTextoPosicao(linha, (80 - int(t.size())) / 2 + 1, t);
}

QString TimbreFilial::cidadeEstadoFone(bool comFax) const
{
    QString r = cidade;
    if (!estado.isEmpty())
        r += QStringLiteral(" - ") + estado;
    if (!fone.isEmpty())
        r += QStringLiteral(" - Fone:") + fone;
    if (comFax && !fax.isEmpty())
        r += QStringLiteral(" - Fax:") + fax;
    return r;
}

TimbreFilial TimbreFilial::le(Banco& b, int filial)
{
    TimbreFilial f;
    QSqlQuery q = b.executa(QStringLiteral("SELECT * FROM Filial WHERE Filial = ?"), {filial});
    // A missing branch is not reported: the caller gets blank letterhead fields and the document
    // still prints.
    if (!q.next())
        return f;
    f.nome = texto(q, "NOME");
    f.endereco = texto(q, "FIL_ENDERE");
    f.numero = texto(q, "FIL_NUMERO");
    f.bairro = texto(q, "FIL_BAIRRO");
    f.cidade = texto(q, "FIL_CIDADE");
    f.estado = texto(q, "FIL_ESTADO");
    f.cep = texto(q, "FIL_CEP");
    f.fone = texto(q, "FIL_FONE");
    f.fax = texto(q, "FIL_FAX");
    f.email = texto(q, "Email");
    // The picture is taken as raw bytes rather than through texto, whose conversion to a string
    // and trimming would damage binary data.
    const int logo = q.record().indexOf(QStringLiteral("Logomarca"));
    if (logo >= 0)
        f.logomarca = q.value(logo).toByteArray();
    return f;
}

bool DadosOrcamento::le(Banco& b, int filial_, int numero_)
{
    // Must come before the first query on the quote tables. The reset that follows drops an
    // earlier load; without it the items read below would be appended to the old ones.
    garanteTabelasOrcamentos(b);
    *this = DadosOrcamento();
    // Set after the reset, so both keys are filled in even when the header is not found and the
    // result is false.
    filial = filial_;
    numero = numero_;
    QSqlQuery h = b.executa(QStringLiteral("SELECT * FROM Orcam_C WHERE Filial = ? AND Num_Orcam = ?"), {filial, numero});
    if (!h.next())
        return false;
    dataCad = data(h, "Data_Cad");
    dataEnt = data(h, "Data_Ent");
    dataVal = data(h, "Data_Val");
    nomeSolic = texto(h, "Nome_Solic");
    foneSolic = texto(h, "Fone_Solic");
    validade = texto(h, "Validade");
    observacao = texto(h, "Observacao");
    // Kept with its leading and trailing blanks, unlike the other header texts.
    observacao2 = h.value(h.record().indexOf(QStringLiteral("Observacao2"))).toString();
    nomeContato = texto(h, "Nome_Contato");
    emailContato = texto(h, "Email_Contato");
    // A null code becomes 0 here, and the tests for > 0 below then skip the lookup and leave the
    // related fields empty.
    const int cliente = int(valorNum(h, "Cod_Clifor"));
    const int vencimento = int(valorNum(h, "Vct_Codigo"));
    const int transportador = int(valorNum(h, "Tr_Codigo"));
    if (cliente > 0) {
        QSqlQuery c = b.executa(QStringLiteral("SELECT * FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {filial, cliente});
        if (c.next()) {
            endereco = texto(c, "ENDERECO");
            numeroEndereco = texto(c, "NUMERO");
            // A stored "0" stands for no house number; clearing it keeps ", 0" out of the printed
            // address.
            if (numeroEndereco == QLatin1String("0"))
                numeroEndereco.clear();
            complemento = texto(c, "COMPLEMENTO");
            bairro = texto(c, "BAIRRO");
            cidade = texto(c, "CIDADE");
            estado = texto(c, "ESTADO");
            contato = texto(c, "NOM_CONTAT");
            fax = texto(c, "FAX");
            email = texto(c, "E_Mail");
            valorMinimoPedido = valorNum(c, "VlrMinPed");
        }
    }
    if (vencimento > 0) {
        QSqlQuery v = b.executa(QStringLiteral("SELECT Descricao FROM Vencto WHERE Filial = ? AND Vct_Codigo = ?"),
                                {filial, vencimento});
        if (v.next())
            condicaoPagamento = v.value(0).toString().trimmed();
    }
    if (transportador > 0) {
        // Carriers are looked up by code alone, while clients and payment terms are also keyed by
        // branch.
        QSqlQuery t = b.executa(QStringLiteral("SELECT TR_NOME FROM Transpor WHERE Tr_Codigo = ?"), {transportador});
        if (t.next())
            transportadora = t.value(0).toString().trimmed();
    }
    empresa = TimbreFilial::le(b, filial);
    // The left joins keep items whose product or formula no longer has a row; their reference and
    // colour are then empty. The loop below reads columns by position, so a change in the select
    // list must be matched there.
    QSqlQuery i = b.executa(
        QStringLiteral("SELECT i.Num_Item, i.Cod_Reduz, i.Descr_Prod, i.Quantidade, i.Preco_Unit, i.Num_Pedido, i.Formula,"
                       " p.REFERENCIA, f.COR"
                       "  FROM Orcam_I i"
                       "  LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz"
                       "  LEFT JOIN Formula f ON f.Filial = i.Filial AND f.Formula = i.Formula"
                       " WHERE i.Filial = ? AND i.Num_Orcam = ?"
                       " ORDER BY i.Num_Item"),
        {filial, numero});
    while (i.next()) {
        ItemOrcamentoImpressao it;
        it.item = i.value(0).toInt();
        it.codigo = i.value(1).toInt();
        it.descricao = i.value(2).toString();
        it.quantidade = i.value(3).toDouble();
        it.preco = i.value(4).toDouble();
        it.pedido = i.value(5).toInt();
        it.formula = i.value(6).toString().trimmed();
        it.referencia = i.value(7).toString().trimmed();
        it.cor = i.value(8).toString().trimmed();
        itens.push_back(std::move(it));
    }
    return true;
}

Moeda valorItemOrcamento(double quantidade, double preco) { return Moeda::deDouble(quantidade * preco); }

// Expects a cleared page and QtdLinhasPagina already set. The heading is placed relative to L,
// items follow on LinhaAtual with page breaks, then come totals and signature on the last page.
void escreveOrcamentoTexto(MotorImpressao& m, const DadosOrcamento& d, const OpcoesEmissaoOrcamento& o)
{
    const int inst = o.instalacao;
    const int altura = m.QtdLinhasPagina;
    const TimbreFilial& f = d.empresa;

    // Letterhead: L is its last row.
    centralizaTexto(m, 1, f.nome);
    centralizaTexto(m, 2, f.cidadeEstadoFone(true));
    // L shifts the whole heading by one row when there is an e-mail. Without it the title is on
    // row 4 and the first item on row 19; with it they move to rows 5 and 20.
    int L = 2;
    if (!f.email.isEmpty())
        centralizaTexto(m, ++L, QStringLiteral("Email: ") + f.email);

    centralizaTexto(m, L + 2,
               (instalacoes::tituloKits(inst) ? QStringLiteral("KITS  Nr: ") : QStringLiteral("ORCAMENTO  Nr: "))
                   + QString::number(d.numero));
    m.ImprimeTextoPosicao(L + 4, 36, DateToStr(d.dataCad));
    m.ImprimeTextoPosicao(L + 6, 1,
                          (instalacoes::documentoDeFornecedor(inst) ? QStringLiteral("Fornecedor.: ")
                                                                    : QStringLiteral("Solicitante: "))
                              + d.nomeSolic);
    m.ImprimeTextoPosicao(L + 6, 58, QStringLiteral("Fone: ") + d.foneSolic);
    QString endereco = QStringLiteral("Endereco...: ") + d.endereco;
    if (!d.numeroEndereco.isEmpty())
        endereco += QStringLiteral(", ") + d.numeroEndereco;
    if (!d.complemento.isEmpty())
        endereco += QStringLiteral(" - ") + d.complemento;
    m.ImprimeTextoPosicao(L + 7, 1, endereco);
    m.ImprimeTextoPosicao(L + 8, 1, QStringLiteral("Bairro.....: ") + d.bairro);
    m.ImprimeTextoPosicao(L + 8, 40, QStringLiteral("Cidade: ") + d.cidade);
    m.ImprimeTextoPosicao(L + 8, 70, QStringLiteral("Estado: ") + d.estado);
    m.ImprimeTextoPosicao(L + 9, 1, QStringLiteral("Contato....: ") + d.contato);
    m.ImprimeTextoPosicao(L + 9, 58, QStringLiteral("Fax.: ") + d.fax);
    m.ImprimeTextoPosicao(L + 10, 1, QStringLiteral("Email......: ") + d.email);
    m.ImprimeTextoPosicao(L + 11, 1,
                          QStringLiteral("Entrega....: ") + DateToStr(d.dataEnt) + QStringLiteral("     Cond.Pgto.: ")
                              + d.condicaoPagamento);
    // Where this row is not printed it stays blank, so the item heading starts on L + 13 in both
    // cases.
    if (instalacoes::orcamentoQuatroCasas(inst))
        m.ImprimeTextoPosicao(L + 12, 1,
                              QStringLiteral("Validade...: ") + DateToStr(d.dataVal) + QStringLiteral("     Transp.: ")
                                  + d.transportadora);
    cabecalhoItens(m, L + 13, inst);
    m.LinhaAtual = L + 17;

    Moeda totalQuantidade, totalValor;
    std::set<int> pedidos;
    std::vector<int> ordemPedidos;
    for (const ItemOrcamentoImpressao& it : d.itens) {
        // The margin of 8 leaves room for the closing block. With 33 rows the last item row is 25;
        // the rule then takes row 26, the totals 27 and the signature 30 and 31.
        if (m.LinhaAtual > altura - 8) {
            m.ImprimeTextoPosicao(m.LinhaAtual, 1, kRegua);
            imprimeCopias(m, o.copias);
            // Clearing must follow the output of the copies, or the full page would be lost.
            // Continuation pages carry the item heading on row 12 but no letterhead.
            m.LimpaPagina();
            cabecalhoItens(m, 12, inst);
            m.LinhaAtual = 16;
        }
        const Moeda quantidade = Moeda::deDouble(it.quantidade);
        const Moeda valor = valorItemOrcamento(it.quantidade, it.preco);
        const bool comFormula = instalacoes::itemComFormula(inst);
        const QString descricaoFormula = it.formula + QLatin1Char('-') + it.descricao + QLatin1Char(' ') + it.cor;
        // Such a line is shown as one unit priced at its whole value, so the printed row still
        // multiplies out: 0.5 at 30.00 prints as 1,00, 15,00 and 15,00. The quantity total below
        // still adds the real 0.5.
        const bool umaUnidade = instalacoes::quantidadeMinimaUm(inst) && it.quantidade < 1 && d.valorMinimoPedido == 1
                                && it.referencia.toUpper() != QLatin1String("CAT");
        QString esquerda;
        // The order of the cases matters: the supplier layout wins over the one-unit line, and
        // that one over the formula texts. Each layout is 59 characters wide, truncating long
        // texts, so the right part can start on column 60 and end on column 80.
        if (instalacoes::documentoDeFornecedor(inst))
            esquerda = Format(QStringLiteral("%2d|%7.2n|%-16.16s|%-31.31s"), {it.item, it.quantidade, it.referencia, it.descricao});
        else if (umaUnidade)
            esquerda = Format(QStringLiteral("%2d|   1,00|%6d|%-41.41s"), {it.item, it.codigo, descricaoFormula});
        else if (comFormula && instalacoes::emissaoEmVias(inst))
            esquerda = Format(QStringLiteral("%2d|%7.2n|%6d|%-41.41s"), {it.item, quantidade, it.codigo, descricaoFormula});
        else if (comFormula)
            esquerda = Format(QStringLiteral("%2d|%7.2n|%6d|%-41.41s"), {it.item, it.quantidade, it.codigo, descricaoFormula});
        else
            esquerda = Format(QStringLiteral("%2d|%7.2n|%6d|%-41.41s"), {it.item, it.quantidade, it.codigo, it.descricao});
        QString direita;
        if (umaUnidade)
            direita = Format(QStringLiteral("|%9.2n|%10.2n"), {valor, valor});
        else if (instalacoes::orcamentoQuatroCasas(inst))
            direita = Format(QStringLiteral("|%9.4n|%10.4n"), {it.preco, valor});
        else
            direita = Format(QStringLiteral("|%9.2n|%10.2n"), {it.preco, valor});
        m.ImprimeTextoPosicao(m.LinhaAtual, 1, esquerda);
        m.ImprimeTextoPosicao(m.LinhaAtual, 60, direita);
        ++m.LinhaAtual;
        totalQuantidade += quantidade;
        totalValor += valor;
        // The set filters repeats while the vector keeps the order of first appearance: items with
        // orders 70, 12 and 70 print as 70/12. An order number of 0 means none.
        if (it.pedido != 0 && pedidos.insert(it.pedido).second)
            ordemPedidos.push_back(it.pedido);
    }

    m.ImprimeTextoPosicao(m.LinhaAtual, 1, kRegua);
    ++m.LinhaAtual;
    QStringList refs;
    for (int p : ordemPedidos)
        refs << QString::number(p);
    m.ImprimeTextoPosicao(m.LinhaAtual, 1, QStringLiteral("REF.PEDIDO(S): ") + refs.join(QLatin1Char('/')));
    QString total;
    // Each variant is padded so that the value fills columns 71 to 80, under the items' total
    // column; the supplier layout leaves out the quantity.
    if (instalacoes::documentoDeFornecedor(inst))
        total = QStringLiteral("TOTAL:              ") + Format(QStringLiteral("%10.2n"), {totalValor});
    else if (instalacoes::orcamentoQuatroCasas(inst))
        total = QStringLiteral("TOTAL:   ") + Format(QStringLiteral("%10.2n %10.4n"), {totalQuantidade, totalValor});
    else
        total = QStringLiteral("TOTAL:   ") + Format(QStringLiteral("%10.2n %10.2n"), {totalQuantidade, totalValor});
    m.ImprimeTextoPosicao(m.LinhaAtual, 51, total);

    const int assinatura = m.LinhaAtual + 3;
    if (instalacoes::assinaturaSimples(inst)) {
        m.ImprimeTextoPosicao(assinatura, 50, QString(30, QLatin1Char('-')));
        m.ImprimeTextoPosicao(assinatura + 1, 60, QStringLiteral("Assinatura"));
    } else {
        // The signer is the branch in a supplier document and the requester otherwise. A name of
        // 20 characters gets a line on columns 52 to 75 and stands on 54 to 73; max keeps very
        // long names from starting before column 1.
        const QString nome = instalacoes::documentoDeFornecedor(inst) ? f.nome : d.nomeSolic;
        const int n = int(nome.size());
        m.ImprimeTextoPosicao(assinatura, std::max(1, 72 - n), QString(n + 4, QLatin1Char('-')));
        m.ImprimeTextoPosicao(assinatura + 1, std::max(1, 74 - n), nome);
    }
    m.LinhaAtual = assinatura + 1;

    // The copy number is written over the previous one just before each output. It appears on the
    // last page alone, since earlier pages went out through imprimeCopias.
    for (int c = 1; c <= o.copias; ++c) {
        if (instalacoes::viaNumerada(inst))
            m.ImprimeTextoPosicao(1, 74, QString::number(c) + QStringLiteral("a VIA"));
        m.ImprimePagina();
    }
}

bool executaDocumentoTexto(MotorImpressao& m, int altura, const std::function<void()>& escreve,
                           const std::function<void()>& depoisConfiguracao)
{
    m.SelecionaTipoImpressao();
    // The further question is optional; calling an empty std::function would throw.
    if (depoisConfiguracao)
        depoisConfiguracao();
    m.NumeroPagina = 1;
    // LinhasPorPagina is read after the dialog, and serves as the height when the caller passes 0.
    m.QtdLinhasPagina = altura > 0 ? altura : m.LinhasPorPagina;
    m.QtdColunasPagina = 80;
    m.LinhaAtual = 1;
    if (!m.AbreSaidaImpressao())
        return false;
    m.LimpaPagina();
    escreve();
    m.FechaSaidaImpressao();
    // Checked after closing, so a failure raised while the output is being closed is reported too.
    if (m.falhou()) {
        dialogos().erro(m.erroSaida());
        return false;
    }
    return true;
}

bool ImprimeOrcamentoTexto(MotorImpressao& m, Banco& b, int filial, int numero, const OpcoesEmissaoOrcamento& o)
{
    DadosOrcamento d;
    // Loading comes first, so a missing quote returns before any dialog is shown.
    if (!d.le(b, filial, numero))
        return false;
    return executaDocumentoTexto(m, o.meiaPagina ? 33 : 0, [&] { escreveOrcamentoTexto(m, d, o); });
}

} // namespace krav
