/*
 * Turns the boxes of the receipt screen into one `ReciboGenerico` and prints it copy by copy. A
 * typed code goes through the nearest-client lookup as it changes; the print button then checks
 * the boxes, reads the branch and hands the whole record to the printing routine, which asks,
 * pages the copies and logs them. One row writer serves both directions and swaps the declaring
 * side and the paying side by `sistema`. The presets are a single object shared by the process,
 * read when the screen opens.
 */
#include "receivables/recibo.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/extenso.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "print/motor_impressao.h"
#include "services/log_sistema.h"

namespace krav {

PresetsRecibo& presetsRecibo()
{
    // Built on the first call and handed out by reference, so what a caller writes here is what
    // `FormShow` later reads.
    static PresetsRecibo p;
    return p;
}

QString dataRecibo(const QString& cidade, const QDate& data)
{
    // An invalid date is a legal input and yields underscores to fill in by hand. In the other
    // branch the quotes keep DE out of the date pattern, and only the date part is put in upper
    // case, so the city prints as stored.
    if (!data.isValid())
        return cidade + QStringLiteral(",  _____ DE ____________________ DE _______");
    return cidade + QLatin1Char(',') + FormatDateTime(QStringLiteral(" dd 'DE' MMMM 'DE' yyyy"), data).toUpper();
}

namespace {

/// Characters `de`..`de + 49` of the words over a row of 50 "*".
QString trechoExtenso(const QString& extenso, int de)
{
    // A start beyond the end of the words gives an empty slice, hence a full row of asterisks.
    // With 60 characters of words, `de` 0 gives 50 of them, `de` 50 gives the last 10 plus 40
    // asterisks, and `de` 100 gives 50 asterisks.
    QString t = extenso.mid(de, 50);
    return t + QString(50 - t.size(), QLatin1Char('*'));
}

QString cabecalhoCnpj(const PessoaRecibo& p)
{
    return QStringLiteral("CNPJ: ") + p.cgc + QStringLiteral("     Inscr.Est.: ") + p.inscEst
           + QStringLiteral("     Fone: ") + p.fone;
}

} // namespace

void EscreveRecibo(MotorImpressao& m, const ReciboGenerico& r, int base)
{
    // Every value other than "1" counts as receivable. `topo` is the party that declares having
    // received the money: it supplies the heading and also the city of the date line, while the
    // other party goes after "RECEBEMOS DE".
    const bool receber = r.sistema != QStringLiteral("1");
    const int b = receber ? base : 1;
    const PessoaRecibo& topo = receber ? r.filial : r.clifor;
    const QString extenso = TValorPorExtenso::porExtenso(r.valor.paraDouble());
    // Rows below are relative to `b`, so base 1 puts the name on row 3 and base 34 puts it on row
    // 36. The 33 rows between the two bases match `LinhasPorPagina`.
    auto escreve = [&](int linha, int coluna, const QString& t) { m.ImprimeTextoPosicao(b + linha, coluna, t); };

    escreve(2, 1, topo.nome);
    escreve(3, 1, topo.endereco + QStringLiteral(", ") + topo.numero + QStringLiteral(" - ") + topo.cidade
                      + QLatin1Char('/') + topo.estado);
    escreve(4, 1, cabecalhoCnpj(topo));
    // The rule takes its width from the engine, so `QtdColunasPagina` must be set before this
    // routine runs.
    escreve(5, 1, QString(m.QtdColunasPagina, QLatin1Char('-')));
    escreve(7, 1, QStringLiteral("\x0E          *** R E C I B O ***"));
    escreve(9, 1, QStringLiteral("RECEBEMOS DE "));
    if (receber) {
        escreve(9, 14, r.clifor.nome);
        escreve(9, 54, Format(QStringLiteral("%6.6d"), {r.clifor.codigo}));
    } else {
        escreve(9, 14, r.filial.nome);
        escreve(9, 54, r.filial.cgc);
    }
    escreve(10, 1, QStringLiteral("A QUANTIA DE R$"));
    escreve(10, 22, Format(QStringLiteral("%12.2n"), {r.valor}));
    // Three rows of 50 hold at most 150 characters of words; what goes beyond that is not printed.
    for (int i = 0; i < 3; ++i)
        escreve(11 + i, 1, trechoExtenso(extenso, 50 * i));
    if (!r.cheque.isEmpty())
        escreve(15, 1, QStringLiteral("MEDIANTE CHEQUE NUM: ") + r.cheque);
    if (!r.banco.isEmpty())
        escreve(16, 1, QStringLiteral("BANCO: ") + r.banco);
    // The branch number of the bank shares row 16 with the bank's name, each shown only when
    // filled.
    if (!r.agencia.isEmpty())
        escreve(16, 20, QStringLiteral("AGENCIA: ") + r.agencia);
    escreve(18, 1, QStringLiteral("REF. PAGTO: ") + r.referencia1);
    escreve(19, 1, r.referencia2);
    escreve(24, 15, dataRecibo(topo.cidade, r.data));
    escreve(27, 18, QString(32, QLatin1Char('-')));
    escreve(28, 30, QStringLiteral("Assinatura"));
}

bool ImprimeRecibo(MotorImpressao& m, const ReciboGenerico& r)
{
    m.LinhasPorPagina = 33;
    m.SelecionaTipoImpressao();
    // Declining returns before the output is opened, so there is nothing to close and no audit row
    // is written.
    if (dialogos().confirma(QStringLiteral("Confirma Emissao")) != Botao::Sim)
        return false;
    m.NumeroPagina = 1;
    m.QtdLinhasPagina = m.LinhasPorPagina;
    m.QtdColunasPagina = 80;
    m.LinhaAtual = 0;
    m.AbreSaidaImpressao();

    const bool receber = r.sistema != QStringLiteral("1");
    const bool grafico = m.ModoImpressao == QLatin1Char('G');
    const Contexto& ctx = contexto();
    // Built once before the loop because every copy logs the same text; an invalid date leaves its
    // field empty.
    const QString log = (receber ? QStringLiteral("Impressao de recibo (CR) |Clifor: ")
                                 : QStringLiteral("Impressao de recibo (CP) |Clifor: "))
                        + QString::number(r.clifor.codigo) + QLatin1Char('-') + r.clifor.nome
                        + QStringLiteral("|Valor: ") + FormatFloat(QStringLiteral("###,###,##0.00"), r.valor)
                        + QStringLiteral("|Data: ") + (r.data.isValid() ? DateToStr(r.data) : QString())
                        + QStringLiteral("|Linhas: ") + r.referencia1 + QLatin1Char(' ') + r.referencia2;
    for (int k = 1; k <= r.vias; ++k) {
        // Only graphic receivables pair up, the even copy going to the lower half of the sheet.
        // That copy must not clear the page, or the odd copy already written above it would be
        // lost.
        const bool segundaDaFolha = receber && grafico && k % 2 == 0;
        if (!segundaDaFolha)
            m.LimpaPagina();
        EscreveRecibo(m, r, segundaDaFolha ? 34 : 1);
        // With 3 graphic receivable copies, copy 1 waits, copy 2 sends the sheet, and copy 3 waits
        // for the print after the loop. Outside that case each copy is a page of its own.
        if (!receber || !grafico || segundaDaFolha)
            m.ImprimePagina();
        GravaLogSistema(ctx.FilialAtual, QStringLiteral("foEmiteRecibo"), QStringLiteral("E"), ctx.UsuarioAtual,
                        QString(), log);
    }
    // Sends the half-filled sheet of an odd count. With 0 copies the remainder is 0, so no empty
    // sheet goes out.
    if (receber && grafico && r.vias % 2 == 1)
        m.ImprimePagina();
    m.FechaSaidaImpressao();
    return !m.falhou();
}

PessoaRecibo filialRecibo(Banco& b, int filial)
{
    PessoaRecibo p;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT NOME, FIL_ENDERE, FIL_NUMERO, FIL_CIDADE, FIL_ESTADO, CGC, INSCEST, FIL_FONE "
                                  "FROM Filial WHERE Filial = ?"),
                   {filial}, [&](const LinhaConsulta& l) {
                       // The values fill the struct by position, so the column order of the SELECT
                       // has to follow the field order of `PessoaRecibo`. A branch that is not
                       // found leaves the record blank with code 0.
                       p = {filial,       l.texto(0), l.texto(1), l.nulo(2) ? QString() : l.texto(2),
                            l.texto(3),   l.texto(4), l.texto(5), l.texto(6),
                            l.texto(7)};
                   });
    return p;
}

std::optional<PessoaRecibo> clienteRecibo(Banco& b, int filial, const QString& codigoDigitado)
{
    const std::optional<qint64> codigo = LeInteiro(codigoDigitado.trimmed());
    if (!codigo)
        return std::nullopt;
    // Both lookups share this column list because `le` reads it by position; a change here needs
    // the same change there.
    static const QString campos = QStringLiteral(
        "SELECT Cod_Clifor, NOME, ENDERECO, NUMERO, CIDADE, ESTADO, CGC, INSC_EST, TELEFONE1 FROM Clifor ");
    std::optional<PessoaRecibo> p;
    auto le = [&](const LinhaConsulta& l) {
        p = PessoaRecibo{int(l.inteiro(0)), l.texto(1), l.texto(2), l.nulo(3) ? QString() : l.texto(3),
                         l.texto(4),        l.texto(5), l.texto(6), l.texto(7),
                         l.texto(8)};
    };
    // With codes 10, 20 and 30 in the branch, typing 15 finds 20. Typing 35 finds nothing here,
    // and the second query falls back to 30, the last one.
    ConsultaLinhas(b, campos + QStringLiteral("WHERE Filial = ? AND Cod_Clifor >= ? ORDER BY Cod_Clifor LIMIT 1"),
                   {filial, *codigo}, le);
    if (!p)
        ConsultaLinhas(b, campos + QStringLiteral("WHERE Filial = ? ORDER BY Cod_Clifor DESC LIMIT 1"), {filial}, le);
    return p;
}

EmiteReciboLogica::EmiteReciboLogica(Banco& b) : banco_(b) {}

void EmiteReciboLogica::FormShow(const QDate& hoje)
{
    data = DateToStr(hoje);
    valor = Moeda();
    const PresetsRecibo& p = presetsRecibo();
    // The preset value is taken only together with a preset client; otherwise the value stays at
    // zero. The code and client already held are left alone when there is no preset.
    if (p.ReciboClientePadrao != 0) {
        codigoAlterado(QString::number(p.ReciboClientePadrao));
        valor = p.ReciboValorPadrao;
    }
}

void EmiteReciboLogica::codigoAlterado(const QString& texto)
{
    // The text is kept as typed beside the client found, since the two may disagree; printing
    // compares them again.
    codigo = texto;
    cliente = clienteRecibo(banco_, contexto().FilialAtual, texto);
}

// The checks run in order and the first failure stops with a message, before the branch is read.
// The number check must stay ahead of the client check, which dereferences the parsed code without
// testing it.
bool EmiteReciboLogica::BotaoImprimirClick(MotorImpressao& m)
{
    // A typed code that is no number names nobody: refuse it rather than
    // print a receipt with no client on it. An empty box stays allowed (a
    // receipt filled in by hand).
    if (!codigo.trimmed().isEmpty() && !LeInteiro(codigo.trimmed())) {
        dialogos().mostra(QStringLiteral("Código do cliente/fornecedor inválido: \"%1\".").arg(codigo));
        return false;
    }
    // The list stands on the nearest client of a code nobody has: a receipt
    // would name that other client. Only the client of the code prints.
    if (!codigo.trimmed().isEmpty() && (!cliente || cliente->codigo != *LeInteiro(codigo.trimmed()))) {
        dialogos().mostra(QStringLiteral("Cliente/fornecedor não cadastrado: \"%1\".").arg(codigo.trimmed()));
        return false;
    }
    // The range 0 to 99 is tested on the wide integer, so the later narrowing to int cannot lose
    // anything.
    const std::optional<qint64> n = LeInteiro(vias.trimmed());
    if (!n || *n < 0 || *n > 99) {
        dialogos().mostra(QStringLiteral("Número de vias inválido: \"%1\".").arg(vias));
        return false;
    }
    // An empty box leaves this without a value, which becomes an invalid date below and so prints
    // the blank form.
    std::optional<QDate> d;
    if (!data.trimmed().isEmpty() && !(d = LeData(data.trimmed()))) {
        dialogos().mostra(QStringLiteral("Data inválida: \"%1\".").arg(data));
        return false;
    }
    ReciboGenerico r;
    r.sistema = contexto().SistemaDuplicata == QStringLiteral("1") ? QStringLiteral("1") : QStringLiteral("0");
    r.filial = filialRecibo(banco_, contexto().FilialAtual);
    // With an empty code box there may be no client; a blank person stands in for it.
    r.clifor = cliente.value_or(PessoaRecibo());
    r.valor = valor;
    r.cheque = cheque;
    r.banco = banco;
    r.agencia = agencia;
    r.referencia1 = referencia1;
    r.referencia2 = referencia2;
    r.vias = int(*n);
    r.data = d.value_or(QDate());
    return ImprimeRecibo(m, r);
}

} // namespace krav
