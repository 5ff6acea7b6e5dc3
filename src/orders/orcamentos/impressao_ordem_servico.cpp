/*
 * Prints service orders in three text layouts, and a list of the orders of a period. For a single
 * order, header, client, branch and items are loaded into DadosOrdemServico, and a writer then
 * places them by row and column on the engine's page, inside executaDocumentoTexto. The
 * installation number chooses the layout and many details within it. Memo texts are wrapped by
 * measured width before printing, so the rows below them move and the writers carry a running row.
 * The period list instead streams query rows and groups them by order as they arrive.
 */
#include "orders/orcamentos/impressao_ordem_servico.h"

#include "core/caminhos.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "orders/orcamentos/instalacoes_orcamentos.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "print/listagem_texto.h"
#include "print/motor_impressao.h"
#include "services/auxiliares.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>
#include <QSqlQuery>

#include <algorithm>

namespace krav {

namespace {

// The bars stand on columns 1, 4, 12, 19, 59, 69 and 80. The row helpers below repeat these
// positions, so a change here must be made there too.
const QString R = QStringLiteral("+--+-------+------+---------------------------------------+---------+----------+");
const QString C = QStringLiteral("|It| Quant.|  Cod.| Descricao                             |Preco Un.|     Total|");
const QString C113Tela = QStringLiteral("|It| Quant.|Referencia       Descricao                    |Preco Un.|     Total|");
const QString C113Emissao = QStringLiteral("|It| Quant.|Referencia        |Descricao                  |Preco Un.|     Total|");

// Draws the column bars of an empty table row. In the supplier layout the fourth bar moves from
// column 19 to 29, because a 16-character reference takes the place of the 6-digit code.
void linhaBranca(MotorImpressao& m, int linha, bool modelo113)
{
    for (int c : {1, 4, 12, modelo113 ? 29 : 19, 59, 69, 80})
        m.ImprimeTextoPosicao(linha, c, QStringLiteral("|"));
}

// Dotted row for the layout with its bar on column 19; each piece is just long enough to reach the
// next bar.
void linhaPontilhada(MotorImpressao& m, int linha)
{
    m.ImprimeTextoPosicao(linha, 1, QStringLiteral("|.."));
    m.ImprimeTextoPosicao(linha, 4, QStringLiteral("|......."));
    m.ImprimeTextoPosicao(linha, 12, QStringLiteral("|......"));
    m.ImprimeTextoPosicao(linha, 19, QStringLiteral("|") + QString(39, QLatin1Char('.')));
    m.ImprimeTextoPosicao(linha, 59, QStringLiteral("|........."));
    m.ImprimeTextoPosicao(linha, 69, QStringLiteral("|.........."));
    m.ImprimeTextoPosicao(linha, 80, QStringLiteral("|"));
}

// Builds the row up to the description, cutting long texts to a fixed width so they end before the
// bar on column 59. The print-screen variant has one blank before the description.
QString esquerdaItem(const ItemOrdemServicoImpressao& i, bool modelo113, bool emissao)
{
    if (modelo113)
        return Format(QStringLiteral("|%2d|%7.2n|%-16.16s|%-25.25s"), {i.item, i.quantidade, i.referencia, i.descricao});
    return Format(emissao ? QStringLiteral("|%2d|%7.2n|%6d| %-35.35s") : QStringLiteral("|%2d|%7.2n|%6d|%-35.35s"),
                  {i.item, i.quantidade, i.codigo, i.descricao});
}

// Always 22 characters for values that fit their fields, so from column 59 the closing bar lands
// on column 80.
QString direitaItem(double preco, Moeda valor) { return Format(QStringLiteral("|%9.2n|%10.2n|"), {preco, valor}); }

} // namespace

// A field the record does not have gives an invalid QVariant, which reads as an empty string; the
// accessors below rest on the same rule.
QString DadosOrdemServico::texto(const char* campo) const { return os.value(QString::fromLatin1(campo)).toString().trimmed(); }
QDate DadosOrdemServico::data(const char* campo) const
{
    return Banco::doMotor(os.value(QString::fromLatin1(campo)), TipoCampo::Date).toDate();
}
double DadosOrdemServico::valor(const char* campo) const { return os.value(QString::fromLatin1(campo)).toDouble(); }
// Reads empty for each field when the client was not found, since the record is then still blank.
// A "0" is treated as no value for NUMERO alone, and the comparison is case-sensitive, so callers
// must spell that name in capitals.
QString DadosOrdemServico::doCliente(const char* campo) const
{
    const QString t = cliente.value(QString::fromLatin1(campo)).toString().trimmed();
    return t == QLatin1String("0") && QLatin1String(campo) == QLatin1String("NUMERO") ? QString() : t;
}

// Returns false only when the order header is missing. A missing client is recorded in temCliente
// and left to the caller to judge.
bool DadosOrdemServico::le(Banco& b, int filial_, int numero_)
{
    // Runs before the order tables are queried. The reset after it empties the item list and the
    // client record, so an object can be loaded again for another order.
    garanteTabelasOrcamentos(b);
    *this = DadosOrdemServico();
    filial = filial_;
    numero = numero_;
    QSqlQuery h = b.executa(QStringLiteral("SELECT * FROM OrdSer_C WHERE Filial = ? AND Num_OS = ?"), {filial, numero});
    if (!h.next())
        return false;
    // The whole row is copied, so fields can be read by name long after the query has gone.
    os = h.record();
    QSqlQuery c = b.executa(QStringLiteral("SELECT * FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                            {filial, os.value(QStringLiteral("Cod_CliFor")).toInt()});
    temCliente = c.next();
    if (temCliente)
        cliente = c.record();
    empresa = TimbreFilial::le(b, filial);
    QSqlQuery i = b.executa(QStringLiteral("SELECT i.Num_Item, i.Cod_Reduz, i.Descr_Prod, i.Quantidade, i.Preco_Unit, p.REFERENCIA"
                                           "  FROM OrdSer_I i"
                                           "  LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz"
                                           " WHERE i.Filial = ? AND i.Num_OS = ? ORDER BY i.Num_Item"),
                            {filial, numero});
    // The braces follow the member order of the item type, not the select list: the reference,
    // column 5, is placed before quantity and price.
    while (i.next())
        itens.push_back({i.value(0).toInt(), i.value(1).toInt(), i.value(2).toString(), i.value(5).toString().trimmed(),
                         i.value(3).toDouble(), i.value(4).toDouble()});
    return true;
}

QFont fonteMemoImpressao()
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    // 8 points at 96 dpi are 8 x 96 / 72 = 10.67 pixels, rounded to 11. A size in pixels keeps the
    // line breaks independent of the display's resolution.
    f.setPixelSize(11); // 8 points at 96 dpi
    return f;
}

// The memo's frame and inner margins take 4 pixels on each side.
int larguraTextoMemo(int larguraPixels) { return std::max(1, larguraPixels - 8); }

// Turns a memo into printable rows: it splits at line breaks, drops blank lines and wraps the rest
// to the width in pixels. An empty memo gives an empty list, which the writers use to leave out a
// block or draw ruled rows instead.
QStringList linhasMemo(const QString& memo, int larguraPixels)
{
    QStringList r;
    const int largura = larguraTextoMemo(larguraPixels);
    // Measuring text needs Qt's font system, which exists only under a QGuiApplication; a plain
    // QCoreApplication takes the character-count path.
    const bool comFontes = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    const QFont fonte = fonteMemoImpressao();
    for (const QString& bruta : memo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (bruta.trimmed().isEmpty())
            continue;
        if (!comFontes) {
            // No font to measure with (a command-line run): an average
            // character of the memo font is 6 pixels.
            const int caracteres = std::max(1, largura / 6);
            QString l = bruta;
            while (!l.trimmed().isEmpty()) {
                if (l.size() <= caracteres) {
                    r << l;
                    break;
                }
                // The search runs backwards from index caracteres, so a blank just after a full
                // line still counts. With 10 characters, "troca de filtro" is cut at index 8 into
                // "troca de" and "filtro".
                int corte = int(l.lastIndexOf(QLatin1Char(' '), caracteres));
                // With no blank to break at, or just one at the very start, the line is cut at
                // full width; this avoids an empty row.
                if (corte <= 0)
                    corte = caracteres;
                r << l.left(corte);
                l = l.mid(corte).trimmed();
            }
            continue;
        }
        QTextLayout layout(bruta, fonte);
        QTextOption opcao;
        // Breaks between words where it can, and inside a word that alone is wider than the line,
        // so no text runs past the width.
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opcao);
        layout.beginLayout();
        for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
            // The width must be set before textLength is read, since it decides how many
            // characters the line takes and where the next one starts.
            linha.setLineWidth(largura);
            // The blanks a line breaks at are not printed.
            QString texto = bruta.mid(linha.textStart(), linha.textLength());
            while (texto.endsWith(QLatin1Char(' ')))
                texto.chop(1);
            if (!texto.trimmed().isEmpty())
                r << texto;
        }
        layout.endLayout();
    }
    return r;
}

// The product is rounded once, on conversion to Moeda; the form totals add these converted values,
// so they agree with the lines.
Moeda valorItemOrdemServico(double quantidade, double preco) { return Moeda::deDouble(quantidade * preco); }

// ---- the general form ---------------------------------------------------------------

void escreveOrdemServicoGeral(MotorImpressao& m, const DadosOrdemServico& d, int inst, int copias)
{
    // Rows 1 to 10 are fixed. From row 12 on, r carries the current row through the memos, the
    // item table, the empty rows and the totals. The caller must have cleared the page and set
    // QtdLinhasPagina.
    const bool m113 = instalacoes::documentoDeFornecedor(inst);
    const bool m163 = instalacoes::ordemServicoEquipamento(inst);
    const int altura = m.QtdLinhasPagina;
    const TimbreFilial& f = d.empresa;
    m.ImprimeTextoPosicao(1, 30, QStringLiteral("ORDEM DE SERVICO Nr: ") + QString::number(d.numero));
    m.ImprimeTextoPosicao(2, 1, f.nome);
    m.ImprimeTextoPosicao(3, 1, f.cidadeEstadoFone(false));
    if (!f.fax.isEmpty())
        m.ImprimeTextoPosicao(3, 49, QStringLiteral("Fax:") + f.fax);
    if (!f.email.isEmpty())
        m.ImprimeTextoPosicao(4, 1, QStringLiteral("Email: ") + f.email);
    m.ImprimeTextoPosicao(4, 49, QStringLiteral("DATA: ") + DateToStr(d.data("Data_Cad")));

    // The supplier layout takes the name from the client row; the others use the name stored on
    // the order itself.
    m.ImprimeTextoPosicao(6, 1, m113 ? QStringLiteral("Fornecedor.: ") + d.doCliente("NOME")
                                     : QStringLiteral("Solicitante: ") + d.texto("Nome_Clifor"));
    m.ImprimeTextoPosicao(7, 1, QStringLiteral("Fone.......: ") + d.doCliente("TELEFONE1") + QLatin1Char('/')
                                    + d.doCliente("TELEFONE2") + QLatin1Char('/') + d.doCliente("TELEX"));
    QString endereco = QStringLiteral("Endereco...: ") + d.doCliente("ENDERECO");
    if (!d.doCliente("NUMERO").isEmpty())
        endereco += QStringLiteral(", ") + d.doCliente("NUMERO");
    if (!d.doCliente("COMPLEMENTO").isEmpty())
        endereco += QStringLiteral(" - ") + d.doCliente("COMPLEMENTO");
    if (!d.doCliente("COD_CEPEND").isEmpty())
        endereco += QStringLiteral("   Cep : ") + d.doCliente("COD_CEPEND");
    m.ImprimeTextoPosicao(8, 1, endereco);
    m.ImprimeTextoPosicao(9, 1, QStringLiteral("Bairro.....: ") + d.doCliente("BAIRRO"));
    m.ImprimeTextoPosicao(9, 40, QStringLiteral("Cidade: ") + d.doCliente("CIDADE"));
    m.ImprimeTextoPosicao(9, 70, QStringLiteral("Estado: ") + d.doCliente("ESTADO"));
    m.ImprimeTextoPosicao(10, 1, QStringLiteral("Contato....: ") + d.texto("Contato"));
    // One layout prints boxes to be ticked, the supplier layout prints nothing, and the rest show
    // the stored flag.
    if (m163)
        m.ImprimeTextoPosicao(10, 40, QStringLiteral("Ligar Antes: __ Sim   __ Nao"));
    else if (!m113) {
        m.ImprimeTextoPosicao(10, 40, QStringLiteral("Ligar Antes: "));
        m.ImprimeTextoPosicao(10, 53, d.os.value(QStringLiteral("Ligar_Antes")).toBool() ? QStringLiteral("SIM") : QStringLiteral("NAO"));
    }

    // The blocks of the memos, each from the current row.
    int r = 12;
    if (instalacoes::ordemServicoQuadro(inst))
        m.ImprimeTextoPosicao(r, 1, QStringLiteral("Quadro : ") + d.texto("Descr_Equip"));
    // The label shares the row of the first text line, and r ends on the row after the last one.
    // Two lines from row 12 use rows 12 and 13 and leave r at 14; an empty memo prints no label
    // and leaves r alone.
    const auto bloco = [&](const char* rotulo, const char* campo, int coluna) {
        const QStringList l = linhasMemo(d.texto(campo));
        if (l.isEmpty())
            return;
        m.ImprimeTextoPosicao(r, 1, QString::fromLatin1(rotulo));
        for (const QString& s : l)
            m.ImprimeTextoPosicao(r++, coluna, s);
    };
    bloco("Ref.Endereco: ", "Ref_Endereco", 17);
    if (m163 && !d.texto("Descr_Equip").isEmpty())
        m.ImprimeTextoPosicao(r++, 1, QStringLiteral("Equipamento....: ") + d.texto("Descr_Equip"));
    bloco("Serv.Solicitado: ", "Serv_Solic", 18);
    if (m163 && !d.texto("Nome_Exec").isEmpty())
        m.ImprimeTextoPosicao(r++, 1, QStringLiteral("Executado por..: ") + d.texto("Nome_Exec"));
    bloco("Serv. Executado: ", "Serv_Exec", 18);
    // Last row used so far; the ruled lines and the table are placed relative to it.
    int ultima = r - 1;
    if (!m113) {
        // Five ruled lines on every second row. With ultima at 14 they fall on 16, 18, 20, 22 and
        // 24, and ultima then becomes 24, the last of them.
        for (int k = 0; k < 5; ++k)
            m.ImprimeTextoPosicao(ultima + 2 + 2 * k, 18, QString(63, QLatin1Char('-')));
        ultima += 10;
    }

    // Takes four rows, so the first item goes four rows below linha. That is why r becomes ultima
    // + 5 after a table at ultima + 1, and 22 after one at 18.
    const auto tabela = [&](int linha) {
        m.ImprimeTextoPosicao(linha, 28, QStringLiteral("ITENS DA ORDEM DE SERVICO"));
        m.ImprimeTextoPosicao(linha + 1, 1, R);
        m.ImprimeTextoPosicao(linha + 2, 1, m113 ? C113Tela : C);
        m.ImprimeTextoPosicao(linha + 3, 1, R);
    };
    tabela(ultima + 1);
    r = ultima + 5;
    Moeda total;
    for (const ItemOrdemServicoImpressao& i : d.itens) {
        // Keeps the last rows of the page free of items; the rule closing the table is written on
        // the row where the next item would have gone.
        if (r > altura - 8) {
            m.ImprimeTextoPosicao(r, 1, R);
            m.ImprimePagina();
            m.LimpaPagina();
            tabela(18);
            r = 22;
        }
        m.ImprimeTextoPosicao(r, 1, esquerdaItem(i, m113, false));
        if (m113)
            // The price columns left empty, the table's right border kept on
            // column 80.
            m.ImprimeTextoPosicao(r, 59, QStringLiteral("|         |          |"));
        else {
            // Only this branch feeds total. In the supplier layout, where the prices are left
            // empty, it is still zero when the materials row is reached.
            const Moeda v = valorItemOrdemServico(i.quantidade, i.preco);
            m.ImprimeTextoPosicao(r, 59, direitaItem(i.preco, v));
            total += v;
        }
        ++r;
    }

    // From here on a row past the page's end continues on a new page
    // instead of falling outside the printed form.
    const auto em = [&](int linha) {
        // Returns the row to write on, which is 1 after a page change, so callers must store the
        // result back in r. The new page starts without the table heading.
        if (linha > altura) {
            m.ImprimePagina();
            m.LimpaPagina();
            return 1;
        }
        return linha;
    };
    const int brancas = instalacoes::dezLinhasEmBranco(inst) ? 10 : 15;
    for (int k = 0; k < brancas; ++k) {
        r = em(r);
        linhaBranca(m, r, m113);
        ++r;
        // A dotted row goes between two empty ones but not after the last, so 15 empty rows take
        // 29 rows of paper and 10 take 19. The supplier layout has no dotted rows.
        if (!m113 && k + 1 < brancas) {
            r = em(r);
            linhaPontilhada(m, r);
            ++r;
        }
    }
    r = em(r);
    m.ImprimeTextoPosicao(r, 1, R);
    r = em(r + 1);
    // The row is passed over even when nothing is printed on it, so the spacing of the closing
    // block does not depend on the amounts.
    if (total > Moeda()) {
        m.ImprimeTextoPosicao(r, 20, QStringLiteral("Total dos Materiais.............................: "));
        m.ImprimeTextoPosicao(r, 70, Format(QStringLiteral("%10.2n"), {total}));
    }
    r = em(r + 1);
    const Moeda servicos = Moeda::deDouble(d.valor("Vlr_Servico"));
    if (servicos > Moeda()) {
        m.ImprimeTextoPosicao(r, 20, QStringLiteral("Total dos Servicos..............................: "));
        m.ImprimeTextoPosicao(r, 70, Format(QStringLiteral("%10.2n"), {servicos}));
        // Added after the materials row is printed, so that row shows items alone while the
        // closing total includes the services.
        total += servicos;
    }
    r = em(r + 1);
    // Closing frame of the supplier layout, with bars on columns 1 and 80. Each row goes through
    // em separately, so the frame may continue on a new page.
    if (m113) {
        m.ImprimeTextoPosicao(r, 1, QStringLiteral("| O.F.____________________"));
        m.ImprimeTextoPosicao(r, 30, QStringLiteral("Cond.Pgto: ") + d.texto("CondPagto"));
        m.ImprimeTextoPosicao(r, 57, QStringLiteral("Valor Total:____________"));
        m.ImprimeTextoPosicao(r, 80, QStringLiteral("|"));
        r = em(r + 1);
        m.ImprimeTextoPosicao(r, 1, QStringLiteral("|") + QString(78, QLatin1Char('-')) + QStringLiteral("|"));
        for (int k = 0; k < 2; ++k) {
            r = em(r + 1);
            m.ImprimeTextoPosicao(r, 1, QStringLiteral("|"));
            m.ImprimeTextoPosicao(r, 80, QStringLiteral("|"));
        }
        r = em(r + 1);
        m.ImprimeTextoPosicao(r, 1, QStringLiteral("|"));
        m.ImprimeTextoPosicao(r, 40, QString(35, QLatin1Char('_')));
        m.ImprimeTextoPosicao(r, 80, QStringLiteral("|"));
        r = em(r + 1);
        m.ImprimeTextoPosicao(r, 1, QStringLiteral("|"));
        m.ImprimeTextoPosicao(r, 40, f.nome);
        m.ImprimeTextoPosicao(r, 80, QStringLiteral("|"));
        r = em(r + 1);
        m.ImprimeTextoPosicao(r, 1, QString(80, QLatin1Char('-')));
    } else if (m163) {
        // This layout prints its grand total here and is left out of the total printed further
        // down, so the amount appears once.
        if (total > Moeda()) {
            m.ImprimeTextoPosicao(r, 20, QStringLiteral("Total Geral.....................................: "));
            m.ImprimeTextoPosicao(r, 70, Format(QStringLiteral("%10.2n"), {total}));
        }
    } else {
        r = em(r + 2);
        m.ImprimeTextoPosicao(r, 1, QStringLiteral("ASSINATURA:"));
        m.ImprimeTextoPosicao(r, 12, QString(35, QLatin1Char('_')));
    }
    if (!m163 && total > Moeda())
        m.ImprimeTextoPosicao(r, 43, QStringLiteral("TOTAL DA ORDEM DE SERVICO: ") + Format(QStringLiteral("%10.2n"), {total}));
    for (int c = 0; c < copias; ++c)
        m.ImprimePagina();
}

// ---- installations 8 and 146 ------------------------------------------------------

void escreveOrdemServicoModelo8(MotorImpressao& m, const DadosOrdemServico& d, const QString& emailSuporte)
{
    // Rows 1 to 30 are fixed; below them r follows the length of the memos and the item list. Here
    // r is the last row used once the parts heading is written, so later steps advance it before
    // writing.
    const TimbreFilial& f = d.empresa;
    centralizaTexto(m, 1, f.nome);
    // As long as the name, so centring puts it exactly underneath.
    centralizaTexto(m, 2, QString(f.nome.size(), QLatin1Char('-')));
    centralizaTexto(m, 3, f.endereco + QStringLiteral(", ") + f.numero + QStringLiteral(" - ") + f.cidade + QStringLiteral(" - ") + f.estado);
    centralizaTexto(m, 4, QStringLiteral("Fone: ") + f.fone + QStringLiteral(" - Fax: ") + f.fax + QStringLiteral(" - Email: ") + emailSuporte);
    m.ImprimeTextoPosicao(6, 1, QStringLiteral("\x0E") + QStringLiteral("RQ AT 02 - ORDEM DE SERVICO NR:") + QString::number(d.numero));
    const int origem = d.os.value(QStringLiteral("Origem_OS")).toInt();
    static const char* const origens[] = {"", "Origem: ORCAMENTO", "Origem: GARANTIA", "Origem: CONTRATO DE MANUTENCAO"};
    // The test protects the array access: a null origin reads as 0, and it prints nothing, as does
    // any value outside 1 to 3.
    if (origem >= 1 && origem <= 3)
        m.ImprimeTextoPosicao(7, 1, QString::fromLatin1(origens[origem]));
    m.ImprimeTextoPosicao(8, 1, QStringLiteral("Cliente: ") + d.texto("Cod_CliFor") + QStringLiteral(" - ") + d.texto("Nome_Clifor"));
    m.ImprimeTextoPosicao(8, 65, QStringLiteral("DATA: ") + DateToStr(d.data("Data_Cad")));
    QString fantasia = QStringLiteral("Fantasia: ") + d.doCliente("FANTASIA");
    if (!d.texto("CPF_Clifor").isEmpty())
        fantasia += QStringLiteral("   CPF: ") + d.texto("CPF_Clifor");
    m.ImprimeTextoPosicao(9, 1, fantasia);
    m.ImprimeTextoPosicao(9, 65, QStringLiteral("Ficha Entr: ") + d.texto("Ficha_Entr"));
    QString endereco = QStringLiteral("Endereco: ");
    // An address stored on the order takes precedence; otherwise one is put together from the
    // client row, with separators for the parts that are filled in.
    if (!d.texto("End_Clifor").isEmpty())
        endereco += d.texto("End_Clifor");
    else {
        endereco += d.doCliente("ENDERECO");
        if (!d.doCliente("NUMERO").isEmpty())
            endereco += QStringLiteral(", ") + d.doCliente("NUMERO");
        if (!d.doCliente("COMPLEMENTO").isEmpty())
            endereco += QStringLiteral("  ") + d.doCliente("COMPLEMENTO");
        if (!d.doCliente("BAIRRO").isEmpty())
            endereco += QStringLiteral(" - ") + d.doCliente("BAIRRO");
    }
    m.ImprimeTextoPosicao(10, 1, endereco);
    m.ImprimeTextoPosicao(11, 1, QStringLiteral("Cidade: ") + d.doCliente("CIDADE") + QStringLiteral("   Fone: ") + d.doCliente("DDDFone1")
                                     + QLatin1Char('-') + d.doCliente("TELEFONE1"));
    m.ImprimeTextoPosicao(12, 1, QStringLiteral("Solicitada por: ") + d.texto("Nome_Solic"));
    m.ImprimeTextoPosicao(13, 1, QStringLiteral("Autorizada por: ") + d.texto("Nome_Autor"));
    m.ImprimeTextoPosicao(14, 1, QStringLiteral("Funcionario: ") + d.texto("Nome_Exec"));

    // One line of the three-column grid: the label for a filled value, the dotted text for an
    // empty one, and a field for each column. Where data is true, both texts hold %1 for the
    // column number.
    struct Linha {
        const char* rotulo;
        const char* vazio;
        const char* campos[3];
        bool data;
    };
    const Linha grade[] = {{"Data %1: ", "Data %1: ..../..../........", {"Data_Desloc1", "Data_Desloc2", "Data_Desloc3"}, true},
                           {"Hora Saida Mertuv: ", "Hora Saida Mertuv:........", {"Hora_Saida", "Hora_Saida2", "Hora_Saida3"}, false},
                           {"KM Saida Mertuv: ", "KM Saida Mertuv:..........", {"Km_Saida", "Km_Saida2", "Km_Saida3"}, false},
                           {"Hora Cheg.Cliente: ", "Hora Cheg.Cliente:........", {"Hora_CheCli1", "Hora_CheCli2", "Hora_CheCli3"}, false},
                           {"Hora Saida Cliente: ", "Hora Saida Cliente:.......", {"Hora_SaiCli1", "Hora_SaiCli2", "Hora_SaiCli3"}, false},
                           {"Hora Cheg.Mertuv: ", "Hora Cheg.Mertuv:.........", {"Hora_Chegada", "Hora_Chegada2", "Hora_Chegada3"}, false},
                           {"KM Cheg.Mertuv: ", "KM Cheg.Mertuv:...........", {"Km_Chegada", "Km_Chegada2", "Km_Chegada3"}, false}};
    for (int k = 0; k < 7; ++k)
        for (int v = 0; v < 3; ++v) {
            const Linha& l = grade[k];
            const QVariant bruto = d.os.value(QString::fromLatin1(l.campos[v]));
            QString valor;
            if (l.data)
                valor = DateToStr(Banco::doMotor(bruto, TipoCampo::Date).toDate());
            else if (QByteArray(l.campos[v]).startsWith("Km"))
                valor = bruto.isNull() ? QString() : bruto.toString();
            else
                valor = bruto.isNull() ? QString() : Banco::doMotor(bruto, TipoCampo::Time).toTime().toString(QStringLiteral("hh:mm"));
            const QString rot = l.data ? QString::fromLatin1(l.rotulo).arg(v + 1) : QString::fromLatin1(l.rotulo);
            const QString vazio = l.data ? QString::fromLatin1(l.vazio).arg(v + 1) : QString::fromLatin1(l.vazio);
            // Rows run from 16 to 28 in steps of 2, and the columns start at 1, 28 and 55. An
            // empty value prints the dotted text in place of label and value.
            m.ImprimeTextoPosicao(16 + 2 * k, 1 + 27 * v, valor.isEmpty() ? vazio : rot + valor);
        }
    m.ImprimeTextoPosicao(30, 1, QStringLiteral("Equipamento: ") + d.texto("Descr_Equip"));
    int r = 31;
    const QStringList solic = linhasMemo(d.texto("Serv_Solic"));
    if (!solic.isEmpty()) {
        m.ImprimeTextoPosicao(r, 1, QStringLiteral("Serv.Solicitado: "));
        for (const QString& s : solic)
            m.ImprimeTextoPosicao(r++, 20, s);
    }
    m.ImprimeTextoPosicao(r, 1, QStringLiteral("Servico Executado: "));
    const QStringList exec = linhasMemo(d.texto("Serv_Exec"));
    if (exec.isEmpty()) {
        // Five dotted rows on every second row, the first beside the label. From r = 33 they end
        // on row 41, and r moves to 42, the row after them.
        for (int k = 0; k < 5; ++k)
            m.ImprimeTextoPosicao(r + 2 * k, 20, QString(61, QLatin1Char('.')));
        r += 9;
    } else {
        for (const QString& s : exec)
            m.ImprimeTextoPosicao(r++, 20, s);
    }
    // Leaves one blank row before the parts heading, whichever branch ran above.
    ++r;
    const auto pecas = [&](int linha) {
        m.ImprimeTextoPosicao(linha, 27, QStringLiteral("PECAS E SERVICOS EMPREGADOS"));
        m.ImprimeTextoPosicao(linha + 1, 27, QStringLiteral("---------------------------"));
        m.ImprimeTextoPosicao(linha + 2, 1, QStringLiteral("Quantid. Codigo Descricao"));
        m.ImprimeTextoPosicao(linha + 2, 61, QStringLiteral("Preco Un. Preco Tot."));
        m.ImprimeTextoPosicao(linha + 3, 1, QString(80, QLatin1Char('-')));
    };
    pecas(r);
    // The heading takes four rows and r stops on its last one, the dashes; the item loop advances
    // before it writes.
    r += 3;
    Moeda total;
    const Moeda servicos = Moeda::deDouble(d.valor("Vlr_Servico"));
    if (!d.itens.empty()) {
        for (const ItemOrdemServicoImpressao& i : d.itens) {
            ++r;
            // A fixed limit, independent of QtdLinhasPagina. Row 58 takes the closing dashes, the
            // new heading fills rows 9 to 12, and the item that did not fit goes on row 13.
            if (r > 57) {
                m.ImprimeTextoPosicao(r, 1, QString(80, QLatin1Char('-')));
                m.ImprimePagina();
                m.LimpaPagina();
                pecas(9);
                r = 13;
            }
            const Moeda v = valorItemOrdemServico(i.quantidade, i.preco);
            // Quantities have three decimals in this layout, against two in the others.
            m.ImprimeTextoPosicao(r, 1, Format(QStringLiteral("%8.3n"), {i.quantidade}));
            m.ImprimeTextoPosicao(r, 10, Format(QStringLiteral("%6d"), {i.codigo}));
            m.ImprimeTextoPosicao(r, 17, Format(QStringLiteral("%-43.43s"), {i.descricao}));
            m.ImprimeTextoPosicao(r, 61, Format(QStringLiteral("%9.2n"), {i.preco}));
            m.ImprimeTextoPosicao(r, 71, Format(QStringLiteral("%10.2n"), {v}));
            total += v;
        }
        m.ImprimeTextoPosicao(++r, 70, QStringLiteral("-----------"));
        // Printed before the services are added, so it shows the parts alone. Parts worth nothing
        // leave the row out altogether.
        if (total > Moeda())
            m.ImprimeTextoPosicao(++r, 43, QStringLiteral("Valor Parcial............: ") + Format(QStringLiteral("%11.2n"), {total}));
        if (servicos > Moeda()) {
            m.ImprimeTextoPosicao(++r, 43, QStringLiteral("Valor da Instalacao......: ") + Format(QStringLiteral("%11.2n"), {servicos}));
            total += servicos;
        }
    } else {
        // Without items, eight dotted rows take the table's place. From r = 36 they fall on every
        // second row from 37 to 51, and r becomes 52.
        for (int k = 0; k < 8; ++k)
            m.ImprimeTextoPosicao(r + 1 + 2 * k, 1, QString(80, QLatin1Char('.')));
        r += 16;
        if (servicos > Moeda()) {
            m.ImprimeTextoPosicao(++r, 43, QStringLiteral("Valor da Instalacao......: ") + Format(QStringLiteral("%11.2n"), {servicos}));
            total += servicos;
        } else {
            // With no service value either, two more dotted rows follow where that amount would
            // have been.
            m.ImprimeTextoPosicao(r + 2, 1, QString(80, QLatin1Char('.')));
            m.ImprimeTextoPosicao(r + 4, 1, QString(80, QLatin1Char('.')));
            r += 4;
        }
    }
    if (total > Moeda()) {
        m.ImprimeTextoPosicao(++r, 70, QStringLiteral("-----------"));
        m.ImprimeTextoPosicao(++r, 43, QStringLiteral("VALOR TOTAL..............: ") + Format(QStringLiteral("%11.2n"), {total}));
    }
    m.ImprimePagina();
}

void escreveComprovanteEntrega(MotorImpressao& m, const DadosOrdemServico& d, const QString& emailSuporte)
{
    const TimbreFilial& f = d.empresa;
    // The writer clears the page itself because it follows the order on the same open output, and
    // the order's text is still on the page.
    m.LimpaPagina();
    centralizaTexto(m, 1, f.nome);
    centralizaTexto(m, 2, f.endereco + QStringLiteral(", ") + f.numero + QStringLiteral(" - ") + f.cidade + QLatin1Char('/') + f.estado
                         + QStringLiteral(" - Fone:") + f.fone);
    centralizaTexto(m, 3, emailSuporte);
    m.ImprimeTextoPosicao(5, 1, QStringLiteral("\x0E") + QStringLiteral("      ORDEM DE SERVICO NR:") + QString::number(d.numero));
    m.ImprimeTextoPosicao(6, 1, QStringLiteral("Cliente: ") + d.texto("Nome_Clifor"));
    m.ImprimeTextoPosicao(7, 1, QStringLiteral("Data de entrada: ") + DateToStr(d.data("Data_Cad")));
    m.ImprimeTextoPosicao(8, 1, QStringLiteral("Equipamento: ") + d.texto("Descr_Equip"));
    m.ImprimeTextoPosicao(10, 1, QStringLiteral("Esta etiqueta e seu comprovante de entrega do produto enviado para  conserto  em"));
    m.ImprimeTextoPosicao(11, 1, QStringLiteral("nossa oficina. O produto somente sera entregue mediante a apresentacao da mesma."));
    m.ImprimeTextoPosicao(13, 1, QStringLiteral("O proprietario esta sujeito a perda do equipamento deixado para conserto, caso o"));
    m.ImprimeTextoPosicao(14, 1, QStringLiteral("mesmo nao for retirado no prazo de 30 dias apos o contato."));
    m.ImprimePagina();
}

QString emailSuporteOrdemServico()
{
    const QString ini = caminhos::achaSemCaixa(caminhos::instalacao(), QStringLiteral("ConfigTirvel.ini"));
    // When no settings file is found the address is empty, and the forms print without it.
    return ini.isEmpty() ? QString() : LeStringIni(ini, QStringLiteral("OrdemServico"), QStringLiteral("EmailSuporte"));
}

bool ImprimeOrdemServico(MotorImpressao& m, Banco& b, int filial, int numero, int inst)
{
    DadosOrdemServico d;
    if (!d.le(b, filial, numero))
        return false;
    // This print refuses an order without a client row, with a message, before the set-up dialog
    // appears.
    if (!d.temCliente) {
        dialogos().mostra(QStringLiteral("Cliente nao cadastrado"));
        return false;
    }
    const bool modelo8 = instalacoes::formaOrdemServicoModelo8(inst);
    // Runs after the set-up dialog and before the output is opened. The writer reads
    // QuantidadeCopias later, inside its lambda, and so sees the answer given here; the other
    // layout is not asked and prints once.
    const auto copias = [&] {
        if (!modelo8)
            m.PerguntaQtdCopias(2);
    };
    return executaDocumentoTexto(
        m, modelo8 ? 65 : 66,
        [&] {
            if (modelo8) {
                // Read once and handed to both writers, so the order and the voucher show the same
                // address.
                const QString email = emailSuporteOrdemServico();
                escreveOrdemServicoModelo8(m, d, email);
                // Asked after the order page has been output but before the output is closed, so
                // the voucher goes out with the order.
                if (dialogos().confirma(QStringLiteral("Imprimir comprovante de entrega ?")) == Botao::Sim)
                    escreveComprovanteEntrega(m, d, email);
            } else
                escreveOrdemServicoGeral(m, d, inst, m.QuantidadeCopias);
        },
        copias);
}

// ---- the print screen's half page -----------------------------------------------------

void escreveOrdemServicoEmissao(MotorImpressao& m, const DadosOrdemServico& d, int inst, int copias)
{
    // Compact variant of the form: memos start on row 12, and the item table follows directly with
    // no ruled lines between. Page height comes from QtdLinhasPagina, which the caller sets to 33.
    const bool m113 = instalacoes::documentoDeFornecedor(inst);
    const int altura = m.QtdLinhasPagina;
    const TimbreFilial& f = d.empresa;
    centralizaTexto(m, 1, f.nome);
    centralizaTexto(m, 2, f.cidadeEstadoFone(false));
    centralizaTexto(m, 4, QStringLiteral("ORDEM DE SERVICO  Nr: ") + QString::number(d.numero));
    m.ImprimeTextoPosicao(6, 36, DateToStr(d.data("Data_Cad")));
    m.ImprimeTextoPosicao(8, 3, (m113 ? QStringLiteral("Fornecedor : ") : QStringLiteral("Solicitante: ")) + d.doCliente("NOME"));
    m.ImprimeTextoPosicao(8, 58, QStringLiteral("Fone: ") + d.doCliente("TELEFONE1"));
    m.ImprimeTextoPosicao(9, 3, QStringLiteral("Endereco: ") + d.doCliente("ENDERECO") + QStringLiteral(", ") + d.doCliente("NUMERO")
                                    + QStringLiteral(" - ") + d.doCliente("COMPLEMENTO"));
    m.ImprimeTextoPosicao(10, 3, QStringLiteral("Bairro: ") + d.doCliente("BAIRRO"));
    m.ImprimeTextoPosicao(10, 34, QStringLiteral("Cidade: ") + d.doCliente("CIDADE"));
    m.ImprimeTextoPosicao(10, 65, QStringLiteral("Estado: ") + d.doCliente("ESTADO"));
    m.ImprimeTextoPosicao(11, 3, QStringLiteral("Contato: ") + d.texto("Contato"));
    m.ImprimeTextoPosicao(11, 34, QStringLiteral("Ligar Antes: "));
    m.ImprimeTextoPosicao(11, 47, d.os.value(QStringLiteral("Ligar_Antes")).toBool() ? QStringLiteral("SIM") : QStringLiteral("NAO"));
    int r = 12;
    const auto bloco = [&](const char* rotulo, const char* campo, int coluna) {
        const QStringList l = linhasMemo(d.texto(campo));
        if (l.isEmpty())
            return;
        m.ImprimeTextoPosicao(r, 3, QString::fromLatin1(rotulo));
        for (const QString& s : l)
            m.ImprimeTextoPosicao(r++, coluna, s);
    };
    bloco("Ref.Endereco: ", "Ref_Endereco", 17);
    bloco("Serv.Solicitado: ", "Serv_Solic", 20);
    bloco("Serv. Executado: ", "Serv_Exec", 20);
    const auto tabela = [&](int linha) {
        m.ImprimeTextoPosicao(linha, 28, QStringLiteral("ITENS DA ORDEM DE SERVICO"));
        m.ImprimeTextoPosicao(linha + 1, 1, R);
        m.ImprimeTextoPosicao(linha + 2, 1, m113 ? C113Emissao : C);
        m.ImprimeTextoPosicao(linha + 3, 1, R);
    };
    tabela(r);
    r += 4;
    Moeda total;
    // An order without items gets eight empty rows with seven dotted ones between them, 15 rows in
    // all.
    if (d.itens.empty()) {
        for (int k = 0; k < 8; ++k) {
            linhaBranca(m, r++, false);
            if (k < 7)
                linhaPontilhada(m, r++);
        }
    }
    for (const ItemOrdemServicoImpressao& i : d.itens) {
        // With 33 rows the last item row is 25, so a continuation page, whose items start on row
        // 22, holds four. The rule goes on row 26.
        if (r > altura - 8) {
            m.ImprimeTextoPosicao(r, 1, R);
            // The copies are made page by page: each full page goes out as many times as asked
            // before it is cleared for the next.
            for (int c = 0; c < copias; ++c)
                m.ImprimePagina();
            m.LimpaPagina();
            tabela(18);
            r = 22;
        }
        // Here the supplier layout is priced and totalled like the others, unlike in the general
        // form.
        const Moeda v = valorItemOrdemServico(i.quantidade, i.preco);
        m.ImprimeTextoPosicao(r, 1, esquerdaItem(i, m113, true));
        m.ImprimeTextoPosicao(r, 59, direitaItem(i.preco, v));
        total += v;
        ++r;
    }
    m.ImprimeTextoPosicao(r, 1, R);
    ++r;
    // Amounts of zero take no row here, so the totals move up and close the gap.
    if (total > Moeda()) {
        m.ImprimeTextoPosicao(r, 43, QStringLiteral("Total dos Itens..........: ") + Format(QStringLiteral("%10.2n"), {total}));
        ++r;
    }
    const Moeda servicos = Moeda::deDouble(d.valor("Vlr_Servico"));
    if (servicos > Moeda()) {
        m.ImprimeTextoPosicao(r, 43, QStringLiteral("Valor dos Servicos.......: ") + Format(QStringLiteral("%10.2n"), {servicos}));
        ++r;
        // Joins the total after the items row is printed, so the last row covers both items and
        // services.
        total += servicos;
    }
    if (total > Moeda())
        m.ImprimeTextoPosicao(r, 43, QStringLiteral("TOTAL DA ORDEM DE SERVICO: ") + Format(QStringLiteral("%10.2n"), {total}));
    for (int c = 0; c < copias; ++c)
        m.ImprimePagina();
}

bool ImprimeEmissaoOrdemServico(MotorImpressao& m, Banco& b, int filial, int numero, int inst, int copias)
{
    DadosOrdemServico d;
    // No check on the client is made here: an order whose client is missing still prints, with
    // those fields blank.
    if (!d.le(b, filial, numero))
        return false;
    return executaDocumentoTexto(m, 33, [&] { escreveOrdemServicoEmissao(m, d, inst, copias); });
}

// ---- the list of a period -----------------------------------------------------------

void escreveRelacaoOrdensServico(MotorImpressao& m, Banco& b, int filial, const QDate& inicio, const QDate& fim,
                                 TipoRelacaoOrdens tipo)
{
    // Walks the rows once and prints one line per order. Item rows of the same order are added up
    // in pecas, and the held order is written when another number arrives or the rows end.
    garanteTabelasOrcamentos(b);
    // Both ends of the period are included. The left join on items gives an order one row per
    // item, or a single row with null quantity when it has none.
    QString sql = QStringLiteral(
        "SELECT o.Num_OS, o.Data_Cad, o.Cod_CliFor, c.NOME, o.Vlr_Servico, o.Data_Fatura, i.Quantidade, i.Preco_Unit"
        "  FROM OrdSer_C o"
        "  LEFT JOIN Clifor c ON c.Filial = o.Filial AND c.Cod_Clifor = o.Cod_CliFor"
        "  LEFT JOIN OrdSer_I i ON i.Filial = o.Filial AND i.Num_OS = o.Num_OS"
        " WHERE o.Filial = ? AND o.Data_Cad >= ? AND o.Data_Cad <= ?");
    // An order counts as open while its Data_Fatura is null; any other choice of tipo adds no
    // condition.
    if (tipo == TipoRelacaoOrdens::EmAberto)
        sql += QStringLiteral(" AND o.Data_Fatura IS NULL");
    else if (tipo == TipoRelacaoOrdens::Faturadas)
        sql += QStringLiteral(" AND o.Data_Fatura IS NOT NULL");
    // The grouping relies on this order: the rows of one order must arrive together, or it would
    // be printed in several lines.
    sql += QStringLiteral(" ORDER BY o.Data_Cad, o.Num_OS, i.Num_Item");
    // One row per item (an order without items reads one row with none).
    struct Linha {
        int numero = 0, cliente = 0;
        QDate data, fatura;
        QString nome;
        double servicos = 0;
    };
    const QString titulo = QStringLiteral("RELATORIO DE ORDENS DE SERVICO");
    const QString subtitulo = QStringLiteral("PERIODO: ") + DateToStr(inicio) + QStringLiteral(" A ") + DateToStr(fim);
    // Totals of the whole list; servicos and pecas below hold the order being gathered and start
    // afresh with each one.
    Moeda totalServicos, totalPecas;
    bool algum = false;
    Linha atual;
    Moeda servicos, pecas;
    // Writes the order held in atual and adds it to the totals, so these are the sum of the lines
    // printed. It must be called before atual is replaced.
    const auto escreve = [&] {
        ++m.LinhaAtual;
        // The column headings are written only through this test, so the first page gets them only
        // if LinhaAtual starts beyond the limit. The headings stop one row above the detail line.
        if (m.LinhaAtual > m.LinhasPorPagina - 4) {
            m.NovaPaginaRelatorio(titulo, subtitulo);
            m.ImprimeTextoPosicao(++m.LinhaAtual, 1, QStringLiteral("Ficha   Emissao     Cliente"));
            m.ImprimeTextoPosicao(m.LinhaAtual, 76, QStringLiteral("Servicos         Pecas  Fatura"));
            m.ImprimeTextoPosicao(++m.LinhaAtual, 1, QString(110, QLatin1Char('-')));
            ++m.LinhaAtual;
        }
        const int r = m.LinhaAtual;
        // Numbers are padded with zeros to six digits: 42 prints as 000042.
        m.ImprimeTextoPosicao(r, 1, Format(QStringLiteral("%6.6d"), {atual.numero}));
        m.ImprimeTextoPosicao(r, 9, DateToStr(atual.data));
        m.ImprimeTextoPosicao(r, 21, Format(QStringLiteral("%6.6d"), {atual.cliente}) + QStringLiteral(" - ") + atual.nome);
        m.ImprimeTextoPosicao(r, 72, Format(QStringLiteral("%12.2n"), {servicos}));
        m.ImprimeTextoPosicao(r, 86, Format(QStringLiteral("%12.2n"), {pecas}));
        // An order not yet billed has no valid date, and its last column stays blank.
        if (atual.fatura.isValid())
            m.ImprimeTextoPosicao(r, 100, DateToStr(atual.fatura));
        totalServicos += servicos;
        totalPecas += pecas;
    };
    // The values must stay in the order of the three placeholders: branch, start, end.
    const QVariantList valores{filial, b.paraMotor(inicio, TipoCampo::Date), b.paraMotor(fim, TipoCampo::Date)};
    ConsultaLinhas(b, sql, valores, [&](const LinhaConsulta& q) {
        const int numero = int(q.inteiro(0));
        // The order's own fields are read only when a new order starts.
        if (numero != atual.numero || !algum) {
            // The finished order is written before its fields are overwritten. At the very first
            // row there is none to write; algum tells that case apart, even for an order numbered
            // 0.
            if (algum)
                escreve();
            algum = true;
            atual = Linha();
            atual.numero = numero;
            atual.data = q.data(1);
            atual.cliente = int(q.inteiro(2));
            atual.nome = q.texto(3).trimmed();
            atual.servicos = q.real(4);
            atual.fatura = q.data(5);
            // Taken once per order, although the join repeats it on each item row: with three
            // items and services of 50, the line shows 50 and not 150.
            servicos = Moeda::deDouble(atual.servicos);
            pecas = Moeda();
        }
        // A null quantity marks an order without items. The quantity is rounded to Moeda before it
        // is multiplied, while valorItemOrdemServico rounds the product alone, so the last
        // decimals may differ from the printed form.
        if (!q.nulo(6))
            pecas += Moeda::deDouble(Moeda::deDouble(q.real(6)).paraDouble() * q.real(7));
    });
    // An empty period prints no heading and no totals.
    if (!algum)
        return;
    // The last order has no following row to trigger its line, so it is written here, before the
    // totals that include it.
    escreve();
    m.ImprimeTextoPosicao(++m.LinhaAtual, 70, QStringLiteral("----------------------------"));
    m.ImprimeTextoPosicao(++m.LinhaAtual, 58, QStringLiteral("TOTAL GERAL:"));
    m.ImprimeTextoPosicao(m.LinhaAtual, 72, Format(QStringLiteral("%12.2n"), {totalServicos}));
    m.ImprimeTextoPosicao(m.LinhaAtual, 86, Format(QStringLiteral("%12.2n"), {totalPecas}));
    // Puts out the last page, which holds the totals; without this call it would stay in the
    // engine.
    m.ImprimePagina();
}

bool ImprimeRelacaoOrdensServico(MotorImpressao& m, Banco& b, int filial, const QDate& inicio, const QDate& fim,
                                 TipoRelacaoOrdens tipo)
{
    ConfigListagem c;
    c.largura = 110;
    c.codigoCompactacao = MotorImpressao::Compactada;
    c.ordem = ConfigListagem::Ordem::ConfiguraEDepoisConfirma;
    // The lambda holds the arguments by reference, which works because the listing is run before
    // this function returns.
    c.paginas = [&](MotorImpressao& mo) { escreveRelacaoOrdensServico(mo, b, filial, inicio, fim, tipo); };
    return ExecutaListagem(m, c, {});
}

} // namespace krav
