/*
 * Prints the authentication line of a settlement or a second copy of a payment coupon.
 * ImprAutenticacaoLogica::imprime takes a counter number when one is needed, opens the output,
 * lets one of the two Escreve functions place text on the page, then prints and closes. Those
 * functions set the page size and clear the page before writing, and the installation code picks
 * the layout.
 */
#include "receivables/autenticacao.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/erros.h"
#include "print/motor_impressao.h"
#include "receivables/gravacao_baixa.h"
#include "receivables/instalacoes_baixa.h"

namespace krav {

namespace {

// Cuts or pads to exactly n characters, so columns after it stay aligned: "ab" with n = 4 becomes
// "ab" and two spaces.
QString ajusta(const QString& t, int n) { return t.left(n).leftJustified(n, QLatin1Char(' ')); }

} // namespace

void EscreveAutenticacao(MotorImpressao& m, const DadosAutenticacao& d, int fatModNf, qint64 numero, const QDate& hoje)
{
    m.QtdLinhasPagina = 5;
    m.QtdColunasPagina = 40;
    m.LinhaAtual = 1;
    m.LimpaPagina();
    // The page is already sized and cleared here, so an installation without the line still gets a
    // blank page.
    if (!instalacoes::imprimeLinhaAutenticacao(fatModNf))
        return;
    const QString numeroImpresso =
        instalacoes::autenticaPelaDuplicata(fatModNf) ? d.duplicataBaixa : QString::number(numero);
    // The amount is settlement plus interest: 100.00 and 2.50 print as 102.50, right-aligned in
    // ten places.
    m.ImprimeTextoPosicao(1, 5,
                          d.nomeLoja + QLatin1Char(' ') + numeroImpresso + QStringLiteral(" RC ") + DateToStr(hoje) +
                              Format(QStringLiteral("%10.2n"), {d.valorBaixa + d.juros}) + QLatin1Char(' ') +
                              d.operador.trimmed());
}

void EscreveSegundaVia(MotorImpressao& m, const DadosAutenticacao& d, int fatModNf)
{
    if (instalacoes::segundaViaEmDuasPartes(fatModNf)) {
        m.QtdLinhasPagina = 22;
        m.QtdColunasPagina = 80;
        m.LimpaPagina();
        // Prints the same text on both halves. A 36-character text puts the bar at column 36 + 3 +
        // 1 = 40, where `separador` has it too, and the row ends at 36 + 6 + 36 = 78 of 80
        // columns.
        const auto dupla = [&m](int linha, const QString& t) { m.ImprimeTextoPosicao(linha, 1, t + QStringLiteral("   |  ") + t); };
        const QString separador = QString(39, QLatin1Char(' ')) + QLatin1Char('|');
        dupla(3, ajusta(d.nomeFilial, 36));
        dupla(4, QString(36, QLatin1Char('-')));
        dupla(5, QStringLiteral("PEDIDO: ") + Format(QStringLiteral("%6.6d"), {d.nota}) + QStringLiteral(" PARC:") +
                     d.duplicata.right(1) + QStringLiteral(" VLR:") + Format(QStringLiteral("%9.2n"), {d.valor}));
        m.ImprimeTextoPosicao(6, 1, separador);
        dupla(7, ajusta(d.nome, 28) + QStringLiteral("  ") + Format(QStringLiteral("%6.6d"), {d.cliente}));
        m.ImprimeTextoPosicao(8, 1, separador);
        // The monthly rate is shown per day over a fixed 30-day month: 6.00 prints as 0.20.
        dupla(9, QStringLiteral("VCTO:") + d.vencimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" JURO ATRASO:") +
                     Format(QStringLiteral("%4.2n"), {d.taxaMes / qint64(30)}) + QStringLiteral("% AD"));
        m.ImprimeTextoPosicao(10, 1, separador);
        dupla(11, QString(13, QLatin1Char(' ')) + QStringLiteral("Autenticacao") + QString(11, QLatin1Char(' ')));
        for (int l = 12; l <= 16; ++l)
            m.ImprimeTextoPosicao(l, 1, separador);
        return;
    }
    m.QtdLinhasPagina = 36;
    m.QtdColunasPagina = 40;
    m.LimpaPagina();
    int linha = 3;
    // Prints at `linha` and then moves it down, so the order of the calls sets the rows.
    const auto escreve = [&](const QString& t, int coluna = 1) { m.ImprimeTextoPosicao(linha++, coluna, t); };
    // Takes seven rows with an address and five without. With an address the first block fills
    // rows 5 to 11, the card line goes to 13, "RECEBIMENTO" to 16 and the second block to 20 to
    // 26.
    const auto cliente = [&] {
        escreve(QStringLiteral("CLIENTE:  ") + QString::number(d.cliente));
        escreve(d.nome);
        if (!d.endereco.isEmpty()) {
            escreve(d.endereco);
            escreve(d.cep + QLatin1Char('-') + d.bairro.left(14) + QLatin1Char('-') + d.cidade.left(13) + QLatin1Char('-') +
                    d.estado);
        }
        escreve(QStringLiteral("CONTROLE NRO: ") + d.duplicata);
        escreve(QStringLiteral("VENCIMENTO..: ") + DateToStr(d.vencimento));
        escreve(QStringLiteral("VALOR.......: ") + Format(QStringLiteral("%10.2n"), {d.saldo}));
    };
    escreve(d.nomeFilial);
    escreve(QStringLiteral("CARNE DE PAGAMENTO"));
    cliente();
    // The rows below keep their places whether the card line prints or not.
    linha += 1;
    if (instalacoes::linhaCartaoNaSegundaVia(fatModNf))
        m.ImprimeTextoPosicao(linha, 1, QStringLiteral(" * FACA VOCE TAMBEM O SEU CARTAO ") + d.nomeLoja.toUpper() +
                                            QStringLiteral(" *"));
    linha += 3;
    m.ImprimeTextoPosicao(linha, 13, QStringLiteral("RECEBIMENTO"));
    linha += 4;
    cliente();
}

ImprAutenticacaoLogica::ImprAutenticacaoLogica(Banco& b) : b_(b) {}

bool ImprAutenticacaoLogica::imprime(MotorImpressao& m)
{
    const int fat = contexto().FatModNf;
    // The number is taken before the output opens, so a counter error stops here with nothing
    // printed. A print that fails later has already used its number.
    if (escolha == 0) {
        try {
            numeroAutenticacao = ProximoContadorReceber(b_, dados.filial, QStringLiteral("Nro_Autent"));
        } catch (const ErroBanco& e) {
            dialogos().erro(e.mensagem());
            return false;
        }
    }
    if (instalacoes::autenticacaoNoCliente(fat))
        m.DestinoImpressao = QLatin1Char('T');
    m.ModoImpressao = QLatin1Char('T');
    m.NumeroPagina = 1;
    m.AbreSaidaImpressao();
    if (escolha == 0)
        EscreveAutenticacao(m, dados, fat, numeroAutenticacao, hoje);
    else
        EscreveSegundaVia(m, dados, fat);
    m.ImprimePagina();
    m.FechaSaidaImpressao();
    // The result comes from the print engine after the output is closed, so it covers the whole
    // run.
    return !m.falhou();
}

} // namespace krav
