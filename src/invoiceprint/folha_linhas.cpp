#include "invoiceprint/folha_linhas.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "invoiceprint/familia_leiaute.h"
#include "print/motor_impressao.h"

namespace krav {

void FolhaLinhas::linha(const QString& texto)
{
    motor.EscreveLinha(texto);
    ++motor.LinhaAtual;
}

void FolhaLinhas::novaPagina()
{
    motor.LinhaAtual = 0;
    ++motor.NumeroPagina;
}

bool ImprimeFolhaLinhas(const ConfigFolhaLinhas& c, const EntradaImpressaoNota& e, MotorImpressao& m)
{
    m.SelecionaTipoImpressao();
    m.PerguntaQtdCopias(1);
    if (dialogos().confirma(QStringLiteral("Confirma Emissao")) != Botao::Sim)
        return false;
    // The lines go to the text output, whatever the set-up chose.
    m.ModoImpressao = QLatin1Char('T');
    m.NumeroPagina = 0;
    m.QtdLinhasPagina = c.linhas;
    m.QtdColunasPagina = c.colunas;
    m.LinhaAtual = 99;
    if (!m.AbreSaidaImpressao())
        return false;
    FolhaLinhas f(c, e, m);
    for (int copia = 0; copia < m.QuantidadeCopias && !m.falhou(); ++copia) {
        m.NumeroPagina = 0;
        f.soma = Moeda();
        c.cabecalho(f);
        for (const ItemImpressao& i : e.itens) {
            if (m.falhou())
                break;
            if (!i.produto) {
                dialogos().mostra(QString::fromUtf16(ProdutoNaoCadastrado));
                continue;
            }
            if (m.LinhaAtual + 1 > c.limite)
                c.cabecalho(f);
            f.linha(c.linhaItem(f, i));
        }
        if (!m.falhou())
            c.fechamento(f);
    }
    const bool ok = !m.falhou();
    m.FechaSaidaImpressao();
    return ok;
}

// ---- model 170 --------------------------------------------------------------------

namespace {

QString n(const char* padrao, Moeda v) { return Format(QString::fromLatin1(padrao), {v}); }

void cabecalho170(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
    f.novaPagina();
    const QString traco(105, QLatin1Char('-'));
    f.linha(QStringLiteral("\x12*") + QString(77, QLatin1Char('=')) + QLatin1Char('*'));
    f.linha(QStringLiteral("\x1BW\x01") + e.filial.nome + QStringLiteral("\x1BW") + QChar(0));
    f.linha(Format(QStringLiteral("%-70s"), {QStringLiteral("CGC: ") + e.filial.cgc + QStringLiteral("   INSC.EST: ") +
                                              e.filial.inscEst + QStringLiteral("   FONE: ") + e.filial.fone}) +
            QStringLiteral("Pagina:") + QString::number(f.motor.NumeroPagina));
    f.linha(QStringLiteral(" "));
    f.linha(QStringLiteral("NF: ") + Format(QStringLiteral("%7.7d"), {e.chave.numNota}) + QStringLiteral("    ") +
            DateToStr(e.chave.dtEntrada));
    f.linha(QStringLiteral(" "));
    f.linha(QStringLiteral("Cliente.: ") + Format(QStringLiteral("%6.6d"), {e.chave.codClifor}) + QStringLiteral(" - ") +
            c.nome.trimmed() + QStringLiteral("    [") + c.fantasia.trimmed() + QLatin1Char(']'));
    f.linha(QStringLiteral("CGC.....: ") + Format(QStringLiteral("%-14s"), {c.cgc}) + QString(16, QLatin1Char(' ')) +
            QStringLiteral("Insc.Estad: ") + c.inscEst);
    f.linha(QStringLiteral("Endereco: ") + c.endereco + QLatin1Char(',') + c.numero + QLatin1Char(' ') + c.complemento +
            QLatin1Char(' ') + c.bairro + QStringLiteral(" - ") + c.cidade + QLatin1Char('/') + c.estado +
            QStringLiteral(" - ") + c.cep);
    f.linha(QStringLiteral("Fone....: ") + Format(QStringLiteral("%-10.10s"), {c.telefone1}) + QStringLiteral("  ") +
            Format(QStringLiteral("%-10.10s"), {c.telefone2}) + QStringLiteral("     Vendedor: ") +
            Format(QStringLiteral("%3.3d"), {e.codVend1}) + QStringLiteral("  ") +
            Format(QStringLiteral("%-20.20s"), {e.vendedor1.value_or(QString())}) + QStringLiteral("     "));
    if (!c.endEnt.isEmpty())
        f.linha(QStringLiteral("Entrega.: ") + c.endEnt + QLatin1Char(',') + c.numEnt + QLatin1Char(' ') + c.complEnt +
                QLatin1Char(' ') + c.baiEnt + QStringLiteral(" - ") + c.cidEnt + QLatin1Char('/') + c.estEnt +
                QStringLiteral(" - ") + c.cepEnt);
    f.linha(QStringLiteral("\x0F") + traco);
    QString parcelas;
    int k = 0;
    for (const ParcelaImpressao& p : e.parcelasDoDocumento(9)) {
        parcelas += p.duplicata + QStringLiteral("  ") + textoVencimento(p, true) + QStringLiteral("  ") +
                    n("%10.2n", p.valor);
        if (!p.tipoVcto.isEmpty()) {
            parcelas += QString(14, QLatin1Char(' '));
        } else {
            const auto it = e.bancos.find(p.codBanco);
            parcelas += QStringLiteral("  ") +
                        Format(QStringLiteral("%10.10s"), {it == e.bancos.end() ? QString() : it->second}) +
                        QStringLiteral("  ");
        }
        if (++k % 3 == 0) {
            f.linha(parcelas);
            parcelas.clear();
        }
    }
    if (!parcelas.isEmpty())
        f.linha(parcelas);
    f.linha(QStringLiteral("\x0F") + traco);
    f.linha(QStringLiteral("ITEM CODIGO DESCRICAO") + QString(44, QLatin1Char(' ')) +
            QStringLiteral("QUANT.  UN.    VLR.UNIT.       VLR.TOTAL"));
    f.linha(traco);
}

QString item170(FolhaLinhas& f, const ItemImpressao& i)
{
    const Moeda total = Moeda::deDouble(i.quantidade * i.precoUnit.paraDouble());
    f.soma += total;
    return Format(QStringLiteral("%4.4d"), {i.numItem}) + QLatin1Char(' ') + Format(QStringLiteral("%6.6d"), {i.codReduz}) +
           QLatin1Char(' ') + Format(QStringLiteral("%-50.50s"), {i.descrProd}) + QStringLiteral("  ") +
           Format(QStringLiteral("%7.2f"), {i.quantidade}) + QStringLiteral("  ") +
           Format(QStringLiteral("%-3.3s"), {i.produto->unidPad}) + QStringLiteral("  ") + n("%11.2n", i.precoUnit) +
           QStringLiteral("  ") + n("%14.2n", total);
}

void fechamento170(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    MotorImpressao& m = f.motor;
    if (e.vlrDescon != Moeda()) {
        f.linha(QString(80, QLatin1Char(' ')) + QStringLiteral("DESCONTO:  ") + n("%14.2n", e.vlrDescon));
        f.soma -= e.vlrDescon;
    }
    f.linha(QString(83, QLatin1Char(' ')) + QStringLiteral("TOTAL:  ") + n("%14.2n", f.soma));
    const int alvo = m.LinhaAtual > 27 ? 60 : 28;
    while (m.LinhaAtual < alvo)
        f.linha(QStringLiteral(" "));
    const QString igual(105, QLatin1Char('='));
    f.linha(igual);
    f.linha(QStringLiteral("Assinatura: ") + QString(40, QLatin1Char('_')) + QString(25, QLatin1Char(' ')) +
            QStringLiteral("TOTAL GERAL:  ") + n("%14.2n", f.soma));
    f.linha(igual);
    const int fim = m.LinhaAtual > 60 ? 67 : 34;
    while (m.LinhaAtual < fim)
        f.linha(QStringLiteral(" "));
}

} // namespace

const ConfigFolhaLinhas& configModelo170()
{
    static const ConfigFolhaLinhas c{QStringLiteral("ImprimeNotaModelo170"), 66, 105, 57, cabecalho170, item170, fechamento170};
    return c;
}

} // namespace krav
