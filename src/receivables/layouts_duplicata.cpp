/*
 * Draws receivable notes as positioned text on a print engine, in a complete framed form and in a
 * rough copy. Small helpers turn amounts, numbers and dates into fixed-width text, because both
 * layouts rely on exact columns. The complete form is written relative to a base row, so the same
 * routine fills the upper or the lower half of a page; the engine's LinhaAtual carries that
 * position from one copy or call to the next. The rough copy uses absolute rows and finishes its
 * page in each call. Whether the output is opened and closed here depends on ImpressaoViaTs.
 */
#include "receivables/layouts_duplicata.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "print/motor_impressao.h"
#include "receivables/instalacoes_duplicatas.h"

namespace krav {

namespace {

// Builds the format string itself: the first percent sign stays literal, so width 12 with ".2f"
// becomes "%12.2f".
QString padrao(int w, const char* tipo) { return QStringLiteral("%%1%2").arg(w).arg(QLatin1String(tipo)); }
QString F(double v, int w) { return Format(padrao(w, ".2f"), {v}); }
QString F(Moeda v, int w) { return Format(padrao(w, ".2f"), {v}); }
QString G(Moeda v, int w) { return Format(padrao(w, ".2n"), {v}); }
// Pads on the left only; text already as wide as the field is returned whole, never cut.
QString R(const QString& t, int w) { return t.size() >= w ? t : QString(w - t.size(), QLatin1Char(' ')) + t; }
QString R(int v, int w) { return R(QString::number(v), w); }
// Both %1 marks take the width, giving "%7.7d" for 7, so the number is filled with zeros: 45
// prints as 0000045.
QString Z(int v, int w) { return Format(QStringLiteral("%%1.%1d").arg(w), {v}); }
QString data(const QDate& d) { return d.isValid() ? DateToStr(d) : QString(); }

struct Endereco {
    QString linha, cidade, cep, estado;
};

/// The drawee's address on the complete note: the billing one when its
/// street holds more than blanks.
Endereco enderecoSacado(const ClienteNota& c)
{
    // Decided once for the whole address, so street, number, district, city and state come from
    // the same set and are never mixed.
    const bool cobranca = !c.endCob.trimmed().isEmpty();
    Endereco e;
    e.linha = (cobranca ? c.endCob : c.endereco) + QStringLiteral(", ") + (cobranca ? c.numCob : c.numero).trimmed();
    const QString compl_ = cobranca ? c.complCob : c.complemento;
    const QString bairro = cobranca ? c.baiCob : c.bairro;
    if (!compl_.isEmpty())
        e.linha += QStringLiteral(", ") + compl_;
    if (!bairro.isEmpty())
        e.linha += QStringLiteral(" - ") + bairro;
    e.cidade = cobranca ? c.cidCob : c.cidade;
    e.cep = cobranca ? c.cepCob : c.cep;
    e.estado = cobranca ? c.estCob : c.estado;
    return e;
}

// Writes one note from row r down, with offsets 0 to 31. Rows are framed by a left part of 13
// columns and a bar at column 80, which margem adds where the row's own text does not end in it.
// It neither opens the output nor moves LinhaAtual; the caller does both.
void escreveNotaCompleta(MotorImpressao& m, const NotaDuplicata& n, int r, bool canhoto, const QStringList& pedacos)
{
    const int fat = contexto().FatModNf;
    const ContextoDuplicata& x = n.ctx;
    const DuplicataNota& d = n.dup;
    auto t = [&](int linha, int coluna, const QString& s) { m.ImprimeTextoPosicao(r + linha, coluna, s); };
    auto margem = [&](int linha) { t(linha, 80, QStringLiteral("|")); };
    // Offsets 7 to 14 show either the plain frame or, on a stub copy, one piece of the observation
    // each. "| " plus a six-character piece plus "    |" is 13 columns, the same as "|      |
    // |", so what follows still starts at column 14. A missing piece reads as empty text.
    auto canhotoOu = [&](int i, const QString& sem, const QString& depois) {
        return canhoto ? QStringLiteral("| ") + pedacos.value(i) + depois : sem;
    };
    const QString regra = QStringLiteral("+") + QString(78, QLatin1Char('-')) + QStringLiteral("+");
    const QString igual66 = QString(66, QLatin1Char('='));

    t(0, 1, regra);
    t(1, 1, QStringLiteral("| ") + x.DupEmpNome);
    t(1, 44, QStringLiteral("|  C.N.P.J. : ") + x.DupEmpCnpj);
    margem(1);
    t(2, 1, QStringLiteral("| ") + x.DupEmpEndereco);
    t(2, 44, QStringLiteral("| Inscr.Est.: ") + x.DupEmpIE);
    margem(2);
    t(3, 1, QStringLiteral("| ") + x.DupEmpBairro);
    t(3, 44, QStringLiteral("| "));
    if (instalacoes::duplicataCompletaComBancoVendedor(fat))
        t(3, 46, n.bancoAbrev);
    margem(3);
    t(4, 1, QStringLiteral("|"));
    t(4, 3, x.DupEmpCepCidadeUf);
    t(4, 44, QStringLiteral("|"));
    if (instalacoes::duplicataCompletaComBancoVendedor(fat))
        t(4, 46, n.vendedorNome);
    margem(4);
    t(5, 1, QStringLiteral("| Fone: ") + x.DupEmpFone);
    if (!x.DupEmpFax.isEmpty())
        t(5, 24, QStringLiteral("Fax: ") + x.DupEmpFax);
    t(5, 44, QStringLiteral("| Data de Emissao: "));
    t(5, 63, data(d.dataEmi));
    margem(5);
    t(6, 1, QStringLiteral("|") + QString(78, QLatin1Char('=')) + QStringLiteral("|"));
    const QString cabecalhos[] = {QStringLiteral("|Fatura/Duplicata| Duplicata  | "),
                                  QStringLiteral("|----------------+------------| ")};
    for (int i = 0; i < 2; ++i) {
        t(7 + i, 1, canhotoOu(i, QStringLiteral("|"), QString()));
        t(7 + i, 13, QStringLiteral("|"));
        t(7 + i, 25, cabecalhos[i]);
        t(7 + i, 66, QStringLiteral("|"));
        margem(7 + i);
    }
    t(9, 1, canhotoOu(2, QStringLiteral("|"), QString()));
    t(9, 13, QStringLiteral("|FATURA NRO |     VALOR      |Nro de Ordem|VENCIMENTO|"));
    margem(9);
    t(10, 1, canhotoOu(3, QStringLiteral("|"), QString()));
    t(10, 13, QStringLiteral("|-----------+----------------+------------+----------|"));
    margem(10);
    t(11, 1, canhotoOu(4, QStringLiteral("|      |"), QString()));
    t(11, 13, QStringLiteral("|  ") + R(d.notaNula ? QString() : QString::number(d.nota), 6) + QStringLiteral("   |"));
    t(11, 28, G(d.valor, 13));
    t(11, 42, QStringLiteral("| ") + R(d.duplicata, 10) + QStringLiteral(" |"));
    t(11, 56, x.DupVencTexto.left(10));
    t(11, 66, QStringLiteral("|"));
    margem(11);
    t(12, 1, canhotoOu(5, QStringLiteral("|      |    |"), QStringLiteral("    |")) + igual66.left(52) + QStringLiteral("|"));
    margem(12);
    t(13, 1, canhotoOu(6, QStringLiteral("|      |    |"), QStringLiteral("    |")) + QStringLiteral("Desconto de R$ "));
    t(13, 48, QStringLiteral("Ate:"));
    if (d.perDesc != 0) {
        // The percentage is turned into an amount: 5 percent on 200.00 prints 10.00. Without a
        // discount, amount and date stay blank but the captions remain.
        t(13, 29, F(d.valor.paraDouble() * d.perDesc / 100, 12));
        t(13, 54, data(x.DupDataDesc));
    }
    t(13, 66, QStringLiteral("|"));
    margem(13);
    t(14, 1, canhotoOu(7, QStringLiteral("|      |    |"), QStringLiteral("    |")) + QStringLiteral("Cond.Especiais:"));
    t(14, 66, QStringLiteral("|"));
    margem(14);
    if (x.DupJuroDia != Moeda()) {
        t(14, 14, QStringLiteral("Encargos por Dia de Atraso R$:"));
        t(14, 45, F(x.DupJuroDia, 12));
    }
    const QString vazio = QStringLiteral("|      |    |");
    // 13 columns of frame and 66 equals signs put the closing bar at column 80, so this row needs
    // no margem.
    t(15, 1, vazio + igual66 + QStringLiteral("|"));
    const Endereco e = enderecoSacado(n.cliente);
    t(16, 1, vazio + QStringLiteral("Nome do Sacado.: ") + n.cliente.nome);
    t(16, 71, n.cliente.encontrado ? R(n.cliente.codClifor, 6) : QString());
    margem(16);
    // The caption ends at column 30; 49 characters fill columns 31 to 79 and leave the bar at 80
    // untouched.
    t(17, 1, vazio + QStringLiteral("Endereco.......: ") + e.linha.left(49));
    margem(17);
    t(18, 1, vazio + QStringLiteral("Municipio......: ") + e.cidade);
    t(18, 51, e.cep);
    t(18, 71, QStringLiteral("UF: ") + e.estado);
    margem(18);
    t(19, 1, vazio + QStringLiteral("Praca Pagamento: "));
    t(19, 31, e.cidade.trimmed() + QStringLiteral(" E/OU ") + x.DupEmpCidade);
    margem(19);
    t(20, 1, vazio + QStringLiteral("C.G.C..........: "));
    t(20, 31, n.cliente.cgc);
    t(20, 53, QStringLiteral("Inscr.Est: "));
    t(20, 64, n.cliente.inscEst);
    margem(20);
    t(21, 1, vazio + igual66 + QStringLiteral("|"));
    const QString rotulos[] = {QStringLiteral(" VALOR  | "), QStringLiteral("  POR   | "), QStringLiteral("EXTENSO | ")};
    for (int i = 0; i < 3; ++i) {
        // The amount in words is cut by position, not at word ends, into three slices starting at
        // characters 0, 54 and 108; anything past 162 is not printed.
        t(22 + i, 1, vazio + rotulos[i] + n.extenso.mid(54 * i, 54));
        margem(22 + i);
    }
    t(25, 1, vazio + igual66 + QStringLiteral("|"));
    t(26, 1, vazio);
    t(26, 14, QStringLiteral("Reconheco(emos) a exatidao desta duplicata de VENDA MERCANTIL na "));
    margem(26);
    t(27, 1, QStringLiteral("|      |    | "));
    t(27, 14, QStringLiteral("importancia acima,que pagarei(emos) a ") + x.DupEmpNome.left(28));
    margem(27);
    t(28, 1, QStringLiteral("|           |"));
    t(28, 14, QStringLiteral("ou a sua ordem na praca e vencimentos indicados."));
    margem(28);
    t(29, 1, QStringLiteral("|           |       ____/____/____"));
    t(29, 51, QString(25, QLatin1Char('_')));
    margem(29);
    t(30, 1, QStringLiteral("|           |       Data do Aceite"));
    t(30, 53, QStringLiteral("Assinatura do Sacado"));
    margem(30);
    // Leaving out this rule makes the note one row shorter, which the height used by
    // ImprimeDuplicataCompleta has to match.
    if (!instalacoes::duplicataCompletaSemRodape(fat))
        t(31, 1, regra);
}

} // namespace

void ImprimeDuplicataCompleta(MotorImpressao& m, const NotaDuplicata& n)
{
    const int fat = contexto().FatModNf;
    m.CodigoCompactacao = MotorImpressao::Normal;
    m.QtdLinhasPagina = 66;
    m.QtdColunasPagina = 80;
    QStringList pedacos;
    // Cuts the observation into six-character pieces, stopping at its end, so an empty observation
    // gives an empty list.
    for (int i = 0; i < 9 && i * 6 < n.dup.obs1.size(); ++i)
        pedacos << n.dup.obs1.mid(i * 6, 6);
    const bool ts = m.ImpressaoViaTs();
    // The rows of the note plus one blank one. At 33 the second note starts on row 34 and ends on
    // 65; at 32 it starts on row 33 and ends on 63, both within the 66 rows.
    const int altura = instalacoes::duplicataCompletaSemRodape(fat) ? 32 : 33;
    for (int copia = 1; copia <= n.ctx.DupCopias; ++copia) {
        // Row 1 means a fresh page. On any other row the page is already open with a note in its
        // upper half, perhaps from an earlier call, and must not be cleared.
        if (m.LinhaAtual == 1) {
            if (!ts)
                m.AbreSaidaImpressao();
            m.LimpaPagina();
        }
        const int r = m.LinhaAtual;
        // Only the second copy carries the observation on its stub, and only where the
        // installation wants it.
        escreveNotaCompleta(m, n, r, copia == 2 && instalacoes::duplicataCompletaComCanhoto(fat), pedacos);
        m.LinhaAtual = r + altura;
        // Tests the row where this note began, since LinhaAtual has already moved on. A note that
        // began lower down completes the page, which is printed and the position reset to 1; one
        // that began on row 1 leaves the page waiting for the next note.
        if (r != 1) {
            if (instalacoes::duplicataCompletaComCanhoto(fat))
                m.ImprimeTextoPosicao(66, 1, QStringLiteral("\x0C"));
            m.LinhaAtual = 1;
            m.ImprimePagina();
            if (!ts)
                m.FechaSaidaImpressao();
        }
    }
}

// Works on a page of its own and leaves LinhaAtual alone. The page settings and text mode are set
// before the output is opened.
void ImprimeDuplicataRascunho(MotorImpressao& m, const NotaDuplicata& n)
{
    const ContextoDuplicata& x = n.ctx;
    const DuplicataNota& d = n.dup;
    const ClienteNota& c = n.cliente;
    m.NumeroPagina = 1;
    m.QtdLinhasPagina = 33;
    m.QtdColunasPagina = 80;
    m.ModoImpressao = QLatin1Char('T');
    const bool ts = m.ImpressaoViaTs();
    // With remote printing the run keeps one output open, but only when
    // text mode was chosen for it: otherwise this opens it.
    if (!ts || !m.saidaAberta())
        m.AbreSaidaImpressao();
    m.LimpaPagina();
    auto t = [&](int linha, int coluna, const QString& s) { m.ImprimeTextoPosicao(linha, coluna, s); };
    t(1, 1, MotorImpressao::Normal);
    t(6, 40, QStringLiteral("Data de Emissao: ") + data(d.dataEmi));
    t(10, 6, QStringLiteral("   Vlr. Nota     Nota        Valor      Duplicata     Vencimento "));
    t(11, 6, F(d.valorNota, 12));
    // A receivable without an invoice number leaves the column blank instead of printing zeros.
    if (!d.notaNula)
        t(11, 21, Z(d.nota, 7));
    t(11, 28, F(d.valor, 12));
    t(11, 46, d.duplicata);
    t(11, 60, x.DupVencTexto);
    if (d.perDesc != 0) {
        t(13, 8, QStringLiteral("Desconto de: ") + F(d.perDesc, 5) + QStringLiteral("%"));
        t(13, 30, F(d.valor.paraDouble() * d.perDesc / 100, 12));
        t(13, 52, data(x.DupDataDesc));
    }
    if (x.DupJuroDia != Moeda()) {
        t(14, 8, QStringLiteral("Cond. Especiais: R$:"));
        t(14, 30, F(x.DupJuroDia, 12));
    }
    t(16, 8, QStringLiteral("Nome Sacado:    ") + c.nome);
    // The code comes from the receivable, not from the client record as on the complete note.
    t(16, 72, Z(d.codClifor, 6));
    if (!c.endCob.isEmpty()) {
        t(17, 8, QStringLiteral("Endereco   :    ") + c.endCob + QStringLiteral(", ") + c.numCob);
        t(18, 8, QStringLiteral("Cidade     :    ") + c.cidCob);
        t(18, 57, QStringLiteral("UF: ") + c.estCob);
        t(18, 67, QStringLiteral("CEP : ") + c.cepCob);
        t(19, 8, QStringLiteral("End. Cobr  :    ") + c.cidCob.trimmed() + QStringLiteral(" OU ") + x.DupEmpCidade);
    } else {
        t(17, 8, QStringLiteral("Endereco   :    ") + c.endereco.trimmed() + QStringLiteral(", ") + c.numero);
        t(18, 8, QStringLiteral("Cidade     :    ") + c.cidade);
        t(18, 57, QStringLiteral("UF: ") + c.estado);
        t(18, 67, QStringLiteral("CEP: ") + c.cep);
        t(19, 8, QStringLiteral("End. Cobr  :    ") + c.cidade.trimmed() + QStringLiteral(" OU ") + x.DupEmpCidade);
    }
    t(20, 8, QStringLiteral("C.G.C.     :    ") + c.cgc);
    t(20, 51, QStringLiteral("Insc.Est.  : ") + c.inscEst);
    for (int i = 0; i < 3; ++i)
        t(22 + i, 24, n.extenso.mid(58 * i, 58));
    m.ImprimePagina();
    // With ImpressaoViaTs the output stays open after the page, so the next call can find it open
    // and go on with it.
    if (!ts)
        m.FechaSaidaImpressao();
}

} // namespace krav
