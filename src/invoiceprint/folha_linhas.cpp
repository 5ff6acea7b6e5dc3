#include "invoiceprint/folha_linhas.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "invoiceprint/familia_leiaute.h"
#include "print/motor_impressao.h"

namespace krav {

void FolhaLinhas::linha(const QString& texto)
{
    if (config.pagina) {
        linhaAbaixo(1, texto);
        return;
    }
    motor.EscreveLinha(texto);
    ++motor.LinhaAtual;
}

void FolhaLinhas::linhaAbaixo(int n, const QString& texto)
{
    motor.LinhaAtual += n;
    if (!noCabecalho_ && motor.LinhaAtual > motor.QtdLinhasPagina) {
        mudaPagina();
        ++motor.LinhaAtual;
    }
    motor.ImprimeTextoPosicao(motor.LinhaAtual, 1, texto);
}

void FolhaLinhas::mudaPagina()
{
    motor.ImprimePagina();
    motor.LimpaPagina();
    motor.LinhaAtual = 0;
    noCabecalho_ = true;
    config.cabecalho(*this);
    noCabecalho_ = false;
}

void FolhaLinhas::novaPagina(int inicio)
{
    motor.LinhaAtual = inicio;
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
    m.QtdLinhasPagina = c.pagina && m.LinhasPorPagina > 0 ? m.LinhasPorPagina : c.linhas;
    m.QtdColunasPagina = c.colunas;
    m.LinhaAtual = 99;
    if (!m.AbreSaidaImpressao())
        return false;
    FolhaLinhas f(c, e, m);
    for (int copia = 0; copia < m.QuantidadeCopias && !m.falhou(); ++copia) {
        f.soma = Moeda();
        f.quantidade = 0;
        if (c.pagina) {
            // Past the page's last row, whatever its size: the first line
            // starts the copy's first page.
            m.LinhaAtual = m.QtdLinhasPagina;
        } else {
            m.NumeroPagina = 0;
            c.cabecalho(f);
        }
        for (const ItemImpressao& i : e.itens) {
            if (m.falhou())
                break;
            if (!i.produto) {
                dialogos().mostra(QString::fromUtf16(ProdutoNaoCadastrado));
                continue;
            }
            if (!c.pagina && m.LinhaAtual + 1 > c.limite)
                c.cabecalho(f);
            f.linha(c.linhaItem(f, i));
        }
        if (!m.falhou())
            c.fechamento(f);
    }
    if (c.pagina && m.NumeroPagina > 0 && !m.falhou())
        m.ImprimePagina();
    const bool ok = !m.falhou();
    m.FechaSaidaImpressao();
    return ok;
}

void EscreveParcelasLinhas(FolhaLinhas& f, const FormatoParcelasLinhas& p)
{
    const EntradaImpressaoNota& e = f.nota;
    QString linha;
    int k = 0;
    for (const ParcelaImpressao& d : e.parcelasDoDocumento(p.maximo)) {
        linha += d.duplicata + p.separador + textoVencimento(d, true) + p.separador +
                 Format(QStringLiteral("%10.2n"), {d.valor});
        if (!p.comBanco) {
            linha += p.cauda;
        } else if (!d.tipoVcto.isEmpty()) {
            linha += QString(14, QLatin1Char(' '));
        } else {
            const auto it = e.bancos.find(d.codBanco);
            linha += QStringLiteral("  ") +
                     Format(QStringLiteral("%10.10s"), {it == e.bancos.end() ? QString() : it->second}) +
                     QStringLiteral("  ");
        }
        if (++k % p.porLinha == 0) {
            f.linha(linha);
            linha.clear();
        }
    }
    if (!linha.isEmpty())
        f.linha(linha);
}

void EscreveLinhasCliente(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
    f.linha(QStringLiteral("Cliente.: ") + Format(QStringLiteral("%6.6d"), {e.chave.codClifor}) + QStringLiteral(" - ") +
            c.nome.trimmed() + QStringLiteral("    [") + c.fantasia.trimmed() + QLatin1Char(']'));
    f.linha(QStringLiteral("CGC.....: ") + Format(QStringLiteral("%-14s"), {c.cgc}) + QString(16, QLatin1Char(' ')) +
            QStringLiteral("Insc.Estad: ") + c.inscEst);
    f.linha(QStringLiteral("Endereco: ") + c.endereco + QLatin1Char(',') + c.numero + QLatin1Char(' ') + c.complemento +
            QLatin1Char(' ') + c.bairro + QStringLiteral(" - ") + c.cidade + QLatin1Char('/') + c.estado +
            QStringLiteral(" - ") + c.cep);
}

void EscreveLinhaEntrega(FolhaLinhas& f)
{
    const ClienteImpressao c = f.nota.cliente.value_or(ClienteImpressao{});
    if (!c.endEnt.isEmpty())
        f.linha(QStringLiteral("Entrega.: ") + c.endEnt + QLatin1Char(',') + c.numEnt + QLatin1Char(' ') + c.complEnt +
                QLatin1Char(' ') + c.baiEnt + QStringLiteral(" - ") + c.cidEnt + QLatin1Char('/') + c.estEnt +
                QStringLiteral(" - ") + c.cepEnt);
}

void EscreveLinhasFoneVendedor(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
    f.linha(QStringLiteral("Fone....: ") + Format(QStringLiteral("%-10.10s"), {c.telefone1}) + QStringLiteral("  ") +
            Format(QStringLiteral("%-10.10s"), {c.telefone2}) + QString(8, QLatin1Char(' ')) +
            QStringLiteral("Transporte: ") +
            Format(QStringLiteral("%-25.25s"), {e.transportadora ? e.transportadora->nome : QString()}));
    f.linha(QStringLiteral("Vendedor: ") + Format(QStringLiteral("%3.3d"), {e.codVend1}) + QStringLiteral("  ") +
            Format(QStringLiteral("%-20.20s"), {e.vendedor1.value_or(QString())}) + QStringLiteral("     "));
    if (!c.endEnt.isEmpty()) {
        EscreveLinhaEntrega(f);
        f.linha(QStringLiteral("Bairro..: ") + c.baiEnt);
    }
}

void PreencheAteFechamento(FolhaLinhas& f)
{
    const int alvo = f.motor.LinhaAtual > 27 ? 60 : 28;
    while (f.motor.LinhaAtual < alvo && !f.motor.falhou())
        f.linha(QStringLiteral(" "));
}

void PreencheAteFim(FolhaLinhas& f)
{
    const int fim = f.motor.LinhaAtual > 60 ? 67 : 34;
    while (f.motor.LinhaAtual < fim && !f.motor.falhou())
        f.linha(QStringLiteral(" "));
}

// ---- model 170 --------------------------------------------------------------------

namespace {

QString n(const char* padrao, Moeda v) { return Format(QString::fromLatin1(padrao), {v}); }

/// The sale sheets' page header: the branch, the document, the client,
/// the seller, the instalments and the items' column titles.
struct CabecalhoVenda {
    int largura = 105, inicio = 0;
    QString formatoFilial;
    bool comObservacao = false;
    QString titulos;
};

void cabecalhoVenda(FolhaLinhas& f, const CabecalhoVenda& v)
{
    const EntradaImpressaoNota& e = f.nota;
    const ClienteImpressao c = e.cliente.value_or(ClienteImpressao{});
    f.novaPagina(v.inicio);
    const QString traco(v.largura, QLatin1Char('-'));
    f.linha(QStringLiteral("\x12*") + QString(77, QLatin1Char('=')) + QLatin1Char('*'));
    f.linha(QStringLiteral("\x1BW\x01") + e.filial.nome + QStringLiteral("\x1BW") + QChar(0));
    f.linha(Format(v.formatoFilial, {QStringLiteral("CGC: ") + e.filial.cgc + QStringLiteral("   INSC.EST: ") +
                                              e.filial.inscEst + QStringLiteral("   FONE: ") + e.filial.fone}) +
            QStringLiteral("Pagina:") + QString::number(f.motor.NumeroPagina));
    f.linha(QStringLiteral(" "));
    f.linha(QStringLiteral("NF: ") + Format(QStringLiteral("%7.7d"), {e.chave.numNota}) + QStringLiteral("    ") +
            DateToStr(e.chave.dtEntrada));
    f.linha(QStringLiteral(" "));
    EscreveLinhasCliente(f);
    f.linha(QStringLiteral("Fone....: ") + Format(QStringLiteral("%-10.10s"), {c.telefone1}) + QStringLiteral("  ") +
            Format(QStringLiteral("%-10.10s"), {c.telefone2}) + QStringLiteral("     Vendedor: ") +
            Format(QStringLiteral("%3.3d"), {e.codVend1}) + QStringLiteral("  ") +
            Format(QStringLiteral("%-20.20s"), {e.vendedor1.value_or(QString())}) + QStringLiteral("     "));
    EscreveLinhaEntrega(f);
    if (v.comObservacao && !e.observacao.isEmpty())
        f.linha(QStringLiteral("Observ..: ") + e.observacao);
    f.linha(QStringLiteral("\x0F") + traco);
    EscreveParcelasLinhas(f, {});
    f.linha(QStringLiteral("\x0F") + traco);
    f.linha(v.titulos);
    f.linha(traco);
}

void cabecalho170(FolhaLinhas& f)
{
    cabecalhoVenda(f, {105, 0, QStringLiteral("%-70s"), false,
                       QStringLiteral("ITEM CODIGO DESCRICAO") + QString(44, QLatin1Char(' ')) +
                           QStringLiteral("QUANT.  UN.    VLR.UNIT.       VLR.TOTAL")});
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
    if (e.vlrDescon != Moeda()) {
        f.linha(QString(80, QLatin1Char(' ')) + QStringLiteral("DESCONTO:  ") + n("%14.2n", e.vlrDescon));
        f.soma -= e.vlrDescon;
    }
    f.linha(QString(83, QLatin1Char(' ')) + QStringLiteral("TOTAL:  ") + n("%14.2n", f.soma));
    PreencheAteFechamento(f);
    const QString igual(105, QLatin1Char('='));
    f.linha(igual);
    f.linha(QStringLiteral("Assinatura: ") + QString(40, QLatin1Char('_')) + QString(25, QLatin1Char(' ')) +
            QStringLiteral("TOTAL GERAL:  ") + n("%14.2n", f.soma));
    f.linha(igual);
    PreencheAteFim(f);
}

// ---- model 193 --------------------------------------------------------------------

void cabecalho193(FolhaLinhas& f)
{
    cabecalhoVenda(f, {136, 1, QStringLiteral("%-70.70s"), true,
                       QStringLiteral("Item  Codigo   Vlr.Unit.  Un.  Quant.  E S P E C I F I C A C A O") +
                           QString(40, QLatin1Char(' ')) + QStringLiteral("Vlr.Item   Desconto    Vlr.Total")});
}

QString item193(FolhaLinhas& f, const ItemImpressao& i)
{
    const bool percentual = f.nota.filial.tipoDescIt == QLatin1String("P");
    const Moeda valor = Moeda::deDouble(i.quantidade * i.precoUnit.paraDouble());
    const Moeda desconto = percentual ? Moeda::deDouble(i.vlrDescit.paraDouble() * valor.paraDouble() / 100) : i.vlrDescit;
    f.soma += i.bases();
    return Format(QStringLiteral("%4.4d"), {i.numItem}) + QStringLiteral("  ") +
           Format(QStringLiteral("%6.6d"), {i.codReduz}) + QLatin1Char(' ') + n("%11.2n", i.precoUnit) +
           QStringLiteral("  ") + Format(QStringLiteral("%-3.3s"), {i.unidPad}) + QLatin1Char(' ') +
           Format(QStringLiteral("%7.2f"), {i.quantidade}) + QStringLiteral("  ") +
           Format(QStringLiteral("%-60.60s"), {i.descrProd}) + QLatin1Char(' ') + n("%12.2n", valor) + QLatin1Char(' ') +
           n("%9.2n", i.vlrDescit) + (percentual ? QStringLiteral("% ") : QStringLiteral("$ ")) +
           n("%12.2n", valor - desconto);
}

void fechamento193(FolhaLinhas& f)
{
    PreencheAteFechamento(f);
    const QString igual(136, QLatin1Char('='));
    f.linha(igual);
    f.linha(QStringLiteral("Assinatura: ") + QString(97, QLatin1Char(' ')) + QStringLiteral("Total geral:") +
            n("%14.2n", f.soma));
    f.linha(igual);
    PreencheAteFim(f);
}

// ---- the quote of models 13 and 43 -----------------------------------------------------

void cabecalhoOrcamento(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.novaPagina();
    const QString traco(132, QLatin1Char('-'));
    f.linha(QStringLiteral("\x12*") + QString(77, QLatin1Char('=')) + QLatin1Char('*'));
    f.linha(QStringLiteral("\x1BW\x01 \x1BW") + QChar(0) + QString(10, QLatin1Char(' ')) + QStringLiteral("ORCAMENTO: ") +
            Format(QStringLiteral("%7.7d"), {e.chave.numNota}) + QStringLiteral("    ") + DateToStr(e.chave.dtEntrada) +
            QLatin1Char(' '));
    f.linha(QString(54, QLatin1Char(' ')) + QStringLiteral("Pagina.:") + QString::number(f.motor.NumeroPagina));
    f.linha(QStringLiteral(" "));
    EscreveLinhasCliente(f);
    EscreveLinhasFoneVendedor(f);
    f.linha(QStringLiteral("\x0F") + traco);
    EscreveParcelasLinhas(f, {9, 3, QString(5, QLatin1Char(' ')), false, QString(12, QLatin1Char(' '))});
    f.linha(QStringLiteral("\x0F") + traco);
    f.linha(QStringLiteral("Item    Cod. Unid. Qt.total E S P E C I F I C A C A O") + QString(24, QLatin1Char(' ')) +
            QStringLiteral("       $ Unit.     Desc       $ Total"));
    f.linha(traco);
    // The items start on row 12 however many lines the header took.
    f.motor.LinhaAtual = 12;
}

QString itemOrcamento(FolhaLinhas& f, const ItemImpressao& i)
{
    // Sold by the piece: the pieces and the price of one.
    const bool pecas = i.qtdPecas != 0;
    const QString unidade = pecas ? i.unidPreco : i.unidPad;
    const double quantidade = pecas ? i.qtdPecas : i.quantidade;
    const Moeda preco = pecas ? Moeda::deDouble(i.precoUnit.paraDouble() * i.quantidade / i.qtdPecas) : i.precoUnit;
    f.quantidade += i.quantidade;
    return Format(QStringLiteral("%4.4d"), {i.numItem}) + QStringLiteral("  ") +
           Format(QStringLiteral("%6.6d"), {i.codReduz}) + QLatin1Char(' ') + Format(QStringLiteral("%3.3s"), {unidade}) +
           QStringLiteral("   ") + Format(QStringLiteral("%8.2f"), {quantidade}) + QLatin1Char(' ') +
           Format(QStringLiteral("%-50.50s"), {i.descrProd}) + QLatin1Char(' ') + n("%11.2n", preco) +
           QString(5, QLatin1Char(' ')) + n("%5.2n", i.vlrDescit) + n("%14.2n", i.bases());
}

void fechamentoOrcamento(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    MotorImpressao& m = f.motor;
    // Neither the discount nor the filler moves the row counter.
    if (e.vlrDescon != Moeda())
        m.EscreveLinha(QString(103, QLatin1Char(' ')) + QStringLiteral("DESCONTO: ") + n("%12.2n", e.vlrDescon));
    for (int k = 24 - m.LinhaAtual; k > 0; --k)
        m.EscreveLinha(QStringLiteral(" "));
    const QString igual(132, QLatin1Char('='));
    f.linha(igual);
    for (int k = 0; k < 2 && k < e.observacoes.size(); ++k)
        f.linha(e.observacoes[k]);
    f.linha(QString());
    f.linha(QStringLiteral("Assinatura: ________________________________________________") + QString(10, QLatin1Char(' ')) +
            QStringLiteral("Quant. total:") + Format(QStringLiteral("%14.2n"), {f.quantidade}) + QString(5, QLatin1Char(' ')) +
            QStringLiteral("Total geral:") + n("%14.2n", e.vlrNota));
    f.linha(igual);
    m.Escreve(QStringLiteral("\n"));
}

// ---- model 192 --------------------------------------------------------------------

void cabecalho192(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    const QString traco(80, QLatin1Char('-'));
    f.linha(QStringLiteral("\x12*") + QString(77, QLatin1Char('=')) + QLatin1Char('*'));
    f.linha(e.filial.nome + QString(10, QLatin1Char(' ')) + QStringLiteral("NF: ") +
            Format(QStringLiteral("%7.7d"), {e.chave.numNota}) + QStringLiteral("    ") + DateToStr(e.chave.dtEntrada));
    f.linha(Format(QStringLiteral("%-70.70s"), {QStringLiteral("CGC: ") + e.filial.cgc + QStringLiteral("     INSC.EST:") +
                                                e.filial.inscEst}) +
            QStringLiteral("Pagina.:") + QString::number(f.motor.NumeroPagina));
    EscreveLinhasCliente(f);
    EscreveLinhasFoneVendedor(f);
    f.linha(traco);
    EscreveParcelasLinhas(f, {6, 2});
    f.linha(traco);
    f.linha(QStringLiteral("ITEM CODIGO VLR.UNIT UN     QUANT E S P E C I F I C A C A O            VLR.TOTAL"));
    f.linha(traco);
    // One empty row between the header and the first item.
    ++f.motor.LinhaAtual;
}

QString item192(FolhaLinhas& f, const ItemImpressao& i)
{
    const Moeda valor = Moeda::deDouble(i.quantidade * i.precoUnit.paraDouble());
    f.soma += valor;
    return Format(QStringLiteral("%4.4d"), {i.numItem}) + QLatin1Char(' ') + Format(QStringLiteral("%6.6d"), {i.codReduz}) +
           QLatin1Char(' ') + n("%8.2n", i.precoUnit) + QLatin1Char(' ') + Format(QStringLiteral("%-3.3s"), {i.unidPad}) +
           QLatin1Char(' ') + Format(QStringLiteral("%8.2f"), {i.quantidade}) + QLatin1Char(' ') +
           Format(QStringLiteral("%-35.35s"), {i.descrProd}) + QLatin1Char(' ') + n("%10.2n", valor);
}

void fechamento192(FolhaLinhas& f)
{
    const EntradaImpressaoNota& e = f.nota;
    f.linhaAbaixo(1, QString(61, QLatin1Char(' ')) + QStringLiteral("TOTAL: ") + n("%12.2n", f.soma));
    if (e.vlrDescon != Moeda()) {
        f.linhaAbaixo(1, QString(58, QLatin1Char(' ')) + QStringLiteral("DESCONTO: ") + n("%12.2n", e.vlrDescon));
        f.soma -= e.vlrDescon;
    }
    const QString igual(80, QLatin1Char('='));
    f.linhaAbaixo(4, igual);
    f.linhaAbaixo(2, QStringLiteral("Assinatura:") + QString(42, QLatin1Char(' ')) + QStringLiteral("Total geral: ") +
                         n("%14.2n", f.soma));
    f.linhaAbaixo(1, igual);
}

} // namespace

const ConfigFolhaLinhas& configModelo192()
{
    static const ConfigFolhaLinhas c{QStringLiteral("ImprimeNotaModelo192Formulario"), 66, 80, 0, cabecalho192, item192,
                                     fechamento192, true};
    return c;
}

const ConfigFolhaLinhas& configModelo193()
{
    static const ConfigFolhaLinhas c{QStringLiteral("ImprimeNotaModelo193"), 66, 136, 57, cabecalho193, item193, fechamento193};
    return c;
}

const ConfigFolhaLinhas& configModelo13Consumidor()
{
    static const ConfigFolhaLinhas c{QStringLiteral("ImprimeNotaModelo13Consumidor"), 33, 132, 30, cabecalhoOrcamento,
                                     itemOrcamento, fechamentoOrcamento};
    return c;
}

const ConfigFolhaLinhas& configModelo170()
{
    static const ConfigFolhaLinhas c{QStringLiteral("ImprimeNotaModelo170"), 66, 105, 57, cabecalho170, item170, fechamento170};
    return c;
}

} // namespace krav
