/*
 * Lays out an invoice's payment booklet as rows of text and sends them to the printer. NotaDoCarne
 * reads the invoice, ParcelasDaNota its receivables, and PaginasCarne feeds these one by one to a
 * Composicao, which appends each coupon to shared row buffers. Closing a page copies the buffers
 * into both strips, so upper and lower coupons match beside different stubs. EmiteCarne runs
 * query, composition and printing in turn.
 */
#include "receivables/carne.h"

#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "print/motor_impressao.h"

#include <array>

namespace krav {

namespace {

constexpr int kLinhas = 33;
constexpr int kColunas = 80;
constexpr int kCupons = 4;

/// The eleven rows of a strip that coupons append to.
enum Buffer { Borda, Branco, Cliente, NomeCli, Documento, TituloVenc, Venc, TituloValor, Valor, Pontos, Total, NBuffers };

// Pads but never cuts: a text longer than 16 characters would push the coupons to its right out of
// line, so names and document numbers are cut with left() before they come here.
QString segmento(const QString& t) { return t.leftJustified(16, QLatin1Char(' ')); }
QString toco(const QString& t) { return t.leftJustified(15, QLatin1Char(' ')); }

QString textoVencimento(const ParcelaCarne& p)
{
    if (p.tipoVencimento == QLatin1String("P"))
        return QStringLiteral("APRESENT.");
    if (p.tipoVencimento == QLatin1String("A"))
        return QStringLiteral("A VISTA");
    return p.vencimento.toString(QStringLiteral("dd/MM/yyyy"));
}

class Composicao {
public:
    Composicao(const NotaCarne& n, Moeda total) : n_(n), total_(total) {}

    void acrescenta(const ParcelaCarne& p)
    {
        // A full page is closed only when a further coupon arrives, so exactly four coupons make
        // one page and no empty second one; after the last coupon the caller has to call
        // fechaPagina.
        if (cupons_ == kCupons)
            fechaPagina();
        ++cupons_;
        // Each row grows by 16 characters. The sixteenth is a blank, dash or dot that carries no
        // data, because fechaPagina overwrites it on the page's last coupon with the closing
        // border.
        b_[Borda] += QStringLiteral("+---------------");
        b_[Branco] += segmento(QStringLiteral("|"));
        b_[Cliente] += segmento(QStringLiteral("|Cliente:") + Format(QStringLiteral("%6.6d"), {n_.cliente}) + QLatin1Char(' '));
        b_[NomeCli] += segmento(QStringLiteral("| ") + n_.nomeCliente.left(13) + QLatin1Char(' '));
        b_[Documento] += segmento(QStringLiteral("|Doc: ") + p.duplicata.left(9) + QLatin1Char(' '));
        b_[TituloVenc] += segmento(QStringLiteral("|Data Vencto:"));
        b_[Venc] += segmento(QStringLiteral("|    ") + textoVencimento(p) + QLatin1Char(' '));
        b_[TituloValor] += segmento(QStringLiteral("|Valor :"));
        b_[Valor] += segmento(QStringLiteral("| ") + Format(QStringLiteral("%13.2n"), {p.valor}) + QLatin1Char(' '));
        b_[Pontos] += QStringLiteral("|") + QString(15, QLatin1Char('.'));
        b_[Total] += QStringLiteral("|Tot.:") + QString(9, QLatin1Char('.')) + QLatin1Char(' ');
    }

    /// The page composed so far; the rows emptied for the next one.
    void fechaPagina()
    {
        // Without a coupon the buffers are empty and have no last character to replace, hence the
        // test.
        for (int i = 0; i < NBuffers; ++i)
            if (!b_[i].isEmpty())
                b_[i][b_[i].size() - 1] = i == Borda ? QLatin1Char('+') : QLatin1Char('|');
        // Rows 1 and 33 stay empty; the upper strip takes rows 2 to 17, the lower one 18 to 32.
        // With four coupons a row is 15 + 4 × 16 = 79 characters, within the 80 columns.
        std::vector<QString> p(kLinhas);
        const QString vazio = QStringLiteral("|");
        const auto linha = [&](int l, const QString& stub, Buffer buf) { p[l - 1] = toco(stub) + b_[buf]; };
        linha(2, QStringLiteral("+--------------"), Borda);
        const Buffer superior[] = {Cliente, NomeCli, Branco, Documento, Branco, TituloVenc, Venc, Branco,
                                   TituloValor, Valor, Branco, Pontos, Branco, Total, Branco};
        for (int i = 0; i < 15; ++i)
            linha(3 + i, vazio, superior[i]);
        linha(18, QStringLiteral("|Cliente:") + Format(QStringLiteral("%6.6d"), {n_.cliente}), Cliente);
        linha(19, QStringLiteral("| ") + n_.nomeCliente.left(13), NomeCli);
        linha(20, vazio, Branco);
        linha(21, QStringLiteral("|Nota..:") + Format(QStringLiteral("%7.7d"), {n_.numNota}), Documento);
        linha(22, vazio, Branco);
        linha(23, QStringLiteral("|Data Compra:"), TituloVenc);
        linha(24, QStringLiteral("|    ") + n_.emissao.toString(QStringLiteral("dd/MM/yyyy")), Venc);
        linha(25, vazio, Branco);
        linha(26, QStringLiteral("|Valor Compra:"), TituloValor);
        linha(27, QStringLiteral("|") + Format(QStringLiteral("%14.2n"), {total_}), Valor);
        linha(28, vazio, Branco);
        linha(29, QStringLiteral("|Vend. : ") + Format(QStringLiteral("%6.6d"), {n_.vendedor}), Pontos);
        linha(30, vazio, Branco);
        // The coupons this page holds.
        linha(31, QStringLiteral("|Parcelas : ") + Format(QStringLiteral("%2.2d"), {cupons_}) + QLatin1Char(' '), Total);
        linha(32, QStringLiteral("+--------------"), Borda);
        paginas.push_back(std::move(p));
        for (QString& s : b_)
            s.clear();
        cupons_ = 0;
    }

    std::vector<std::vector<QString>> paginas;

private:
    // Held by reference: the invoice must outlive the composition.
    const NotaCarne& n_;
    Moeda total_;
    std::array<QString, NBuffers> b_;
    int cupons_ = 0;
};

} // namespace

std::vector<std::vector<QString>> PaginasCarne(const NotaCarne& n, const std::vector<ParcelaCarne>& parcelas)
{
    Moeda total;
    for (const ParcelaCarne& p : parcelas)
        total += p.valor;
    Composicao c(n, total);
    const int comCupom = std::min<int>(int(parcelas.size()), MaximoParcelasCarne);
    // Runs backwards over the first ten: with twelve receivables, indexes 9 to 6 fill the first
    // page, 5 to 2 the second, 1 and 0 the third, and 10 and 11 get no coupon.
    for (int i = comCupom - 1; i >= 0; --i)
        c.acrescenta(parcelas[size_t(i)]);
    // Closes the last, perhaps partial page. It also runs for an empty list, which gives one page
    // of stubs showing 00 coupons.
    c.fechaPagina();
    // A member of a local is not moved on return by itself; without std::move the pages would be
    // copied.
    return std::move(c.paginas);
}

std::vector<ParcelaCarne> ParcelasDaNota(Banco& b, const NotaCarne& n)
{
    std::vector<ParcelaCarne> r;
    // The order decides which receivables PaginasCarne keeps when there are more than ten;
    // DUPLICATA orders those due on the same day.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT DUPLICATA, VALOR, DATA_VEN, TIPO_VCTO FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND "
                                  "Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ? ORDER BY DATA_VEN, DUPLICATA"),
                   {n.filial, n.sistema, n.cliente, b.paraMotor(n.entrada, TipoCampo::Date), n.numNota},
                   [&](const LinhaConsulta& l) { r.push_back({l.texto(0), l.moeda(1), l.data(2), l.texto(3)}); });
    return r;
}

std::optional<NotaCarne> NotaDoCarne(Banco& b, int filial, int numNota, int cliente, const QDate& entrada)
{
    std::optional<NotaCarne> n;
    // The LEFT JOIN keeps an invoice whose client has no row. The system is set to "0", which
    // ParcelasDaNota later uses as a filter.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT n.DT_EMISSAO, n.Cod_Vend1, c.NOME FROM Notas n LEFT JOIN Clifor c ON c.Filial = n.Filial "
                                  "AND c.Cod_Clifor = n.Cod_Clifor WHERE n.Filial = ? AND n.Num_Nota = ? AND n.Tipo_Nota = 1 "
                                  "AND n.Cod_Clifor = ? AND n.DT_ENTRADA = ?"),
                   {filial, numNota, cliente, b.paraMotor(entrada, TipoCampo::Date)}, [&](const LinhaConsulta& l) {
                       n = NotaCarne{filial, QStringLiteral("0"), numNota, cliente, entrada, l.data(0), int(l.inteiro(1)),
                                     l.texto(2)};
                   });
    return n;
}

bool EmiteCarne(MotorImpressao& m, Banco& b, const NotaCarne& n)
{
    m.SelecionaTipoImpressao();
    m.ModoImpressao = QLatin1Char('T');
    m.NumeroPagina = 1;
    m.QtdLinhasPagina = kLinhas;
    m.QtdColunasPagina = kColunas;
    m.LinhaAtual = 1;
    m.AbreSaidaImpressao();
    for (const std::vector<QString>& p : PaginasCarne(n, ParcelasDaNota(b, n))) {
        m.LimpaPagina();
        for (int l = 0; l < kLinhas; ++l)
            if (!p[size_t(l)].isEmpty())
                m.ImprimeTextoPosicao(l + 1, 1, p[size_t(l)]);
        m.ImprimePagina();
    }
    m.FechaSaidaImpressao();
    // Asked once, after closing; a failure on one page does not stop the loop from sending the
    // next.
    return !m.falhou();
}

} // namespace krav
