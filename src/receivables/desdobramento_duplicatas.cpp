/*
 * Computes the receivable rows of a payment term from plain values, without database or dialogs.
 * calculaDesdobramento() keeps a fixed order: discount and surcharge, then transfer, down payment,
 * IPI and freight come off the amount, then the percentages split the remainder, and last come the
 * commission and the accounting totals. Two running amounts carry this: valor is the base of the
 * percentages, resta is what has not been handed out yet. The number and transfer-date functions
 * also serve the other splits, so a change to them reaches those too.
 */
#include "receivables/desdobramento_duplicatas.h"

#include "core/arredondamento.h"
#include "receivables/instalacoes_receber.h"

#include <QSet>
#include <algorithm>

namespace krav {

namespace {

Moeda R(Moeda v) { return ArredondaAbnt(2, v); }
Moeda cem() { return Moeda::deInteiro(100); }
QVariant dinheiro(Moeda v) { return v.paraDouble(); }

bool aVista(int dias) { return dias == 0 || dias == 666; }

} // namespace

QString descricaoVencimento(const Vencimento& v)
{
    // Days 0, 30, 60 read "00/30/60" and days 28, 56 read "28/56": the leading "00" stands in for
    // a first position the loop skips.
    QString s = v.dias[0] < 1 ? QStringLiteral("00") : QString();
    for (int n = 0; n < 12; ++n)
        if (v.dias[n] > 0)
            s += (n > 0 ? QStringLiteral("/") : QString()) + QString::number(v.dias[n]);
    return s;
}

QString numeroDuplicata(int numNota, const QString& sufixo)
{
    // Pads but does not cut: 1234 with "-A" gives 0001234-A, while an eight-digit number keeps its
    // eight digits.
    return QStringLiteral("%1").arg(numNota, 7, 10, QLatin1Char('0')) + sufixo;
}

QDate vencimentoTransferencia(const QDate& entrada)
{
    // Going back by the day of the month lands on the last day of the month before. Entry on 10
    // March gives 10 April, then 31 March; entry on 31 March gives 1 May, then 30 April. 31 days
    // always reach a later month, so the result is not before the entry date.
    const QDate d = entrada.addDays(31);
    return d.addDays(-d.day());
}

void tiraMaoDeObra(Moeda& aVista, Moeda& aPrazo, Moeda maoDeObra)
{
    if (aVista > Moeda()) {
        // With cash 100, term 50 and labour 120, cash covers 100 and drops to 0, and the other 20
        // leave 30 in term.
        const Moeda coberto = std::min(aVista, maoDeObra);
        aVista -= coberto;
        maoDeObra -= coberto;
    }
    aPrazo = std::max(Moeda(), aPrazo - maoDeObra);
}

ResultadoDesdobramento calculaDesdobramento(const DadosDesdobramento& d)
{
    namespace in = instalacoes;
    ResultadoDesdobramento r;
    const int fat = d.fatModNf;
    const Vencimento& v = d.vencimento;
    Moeda valor = d.valor;
    if (v.desconto > Moeda()) {
        r.desconto = R(v.desconto * valor / cem());
        valor -= r.desconto;
    }
    if (v.acrescimo > Moeda()) {
        // The surcharge is taken on the discounted amount less the down payment. 1000 with 10%
        // discount, 100 down and 5% surcharge: 900, then 5% of 800 is 40, so 940 is split.
        r.acrescimo = R(v.acrescimo * (valor - d.vlrEntrada) / cem());
        valor += r.acrescimo;
    }
    r.valor = valor;
    Moeda resta = valor;

    // ICMS transfer.
    Moeda transf;
    if (d.transfIcms != Moeda()) {
        const Moeda base = std::min(d.baseTransferencia, valor);
        transf = R(d.transfIcms * base / cem());
        if (transf < Moeda::deInteiro(1))
            transf = Moeda();
        const Moeda dif = transf - d.vlrIcms;
        // This and the next two tests can each replace the percentage's result by the document's
        // ICMS: when the two nearly agree, when the installation caps the transfer at the ICMS, or
        // when it wants them equal.
        if ((dif < Moeda() ? -dif : dif) <= Moeda::deUnidades(1000))
            transf = d.vlrIcms;
        if (in::transferenciaAteOIcms(fat) && d.transfCliente != cem() && d.vlrIcms < transf)
            transf = d.vlrIcms;
        if (in::transferenciaIgualAoIcms(fat))
            transf = d.vlrIcms;
        resta -= transf;
        valor -= transf;
    }
    r.transferencia = transf;
    if (d.vlrEntrada != Moeda()) {
        resta -= d.vlrEntrada;
        valor -= d.vlrEntrada;
    }

    int tdoc = d.tdocCod;
    const DocumentoDuplicatas& doc = d.documento;
    // One row as the split writes it; `primeira` is position 1 (the down
    // payment and the first instalment).
    const auto linha = [&](const QString& numero, Moeda v, const QDate& venc, const QString& tipo, Moeda inss,
                           bool primeira, bool transferencia) {
        // Inside this lambda v is the row's amount and hides the payment term of the same name.
        QVariantMap l{{"Filial", doc.filial},          {"SISTEMA", doc.sistema},   {"Cod_Clifor", doc.cliente},
                      {"DUPLICATA", numero},           {"DATA_ENT", doc.entrada},  {"Nota", doc.numNota},
                      {"DATA_EMI", doc.entrada},       {"DATA_VEN", venc},         {"VALOR", dinheiro(v)},
                      {"Saldo", dinheiro(v)},          {"VALOR_NOTA", dinheiro(d.valor)},
                      {"TDoc_Cod", tdoc},              {"Cod_Histo", d.codHisto},  {"Reduzido", d.reduzido},
                      {"Cod_CCusto", d.codCCusto},     {"OBS1", d.observacao},     {"Vlr_Inss", dinheiro(inss)},
                      {"COMISS1", dinheiro(d.comissao1)}, {"COMISS2", dinheiro(d.comissao2)}};
        if (!tipo.isEmpty())
            l.insert(QStringLiteral("TIPO_VCTO"), tipo);
        if (!d.banco.isNull())
            l.insert(QStringLiteral("Cod_Banco"), d.banco);
        if (!d.vendedor1.isNull())
            l.insert(QStringLiteral("Cod_Vend1"), d.vendedor1);
        if (!d.vendedor2.isNull())
            l.insert(QStringLiteral("Cod_Vend2"), d.vendedor2);
        if (!d.pedido.isEmpty())
            l.insert(QStringLiteral("PEDIDO"), d.pedido);
        Moeda ipiLinha;
        if (primeira) {
            ipiLinha = d.vlrIpi;
            l.insert(QStringLiteral("VALOR_ICMS"), dinheiro(d.vlrIcms));
            l.insert(QStringLiteral("VALOR_IPI"), dinheiro(d.vlrIpi));
            l.insert(QStringLiteral("Vlr_Frete"), dinheiro(d.freteNo));
            l.insert(QStringLiteral("VALOR_MERC"), dinheiro(d.vlrNota - d.vlrIpi - d.freteNo));
        }
        if (in::fretePorParcela(fat)) {
            // Each row's share of the freight; a document made only of IPI
            // has no share to give.
            const Moeda divisor = d.valor - d.vlrIpi;
            const Moeda razao = divisor == Moeda() ? Moeda() : (v - ipiLinha) / divisor;
            // Replaces the whole freight a first row was given above. With amount 1100, IPI 100
            // and freight 50, a first row of 600 gets (600 - 100) / 1000 of it, 25.
            l.insert(QStringLiteral("Vlr_Frete"), dinheiro(R(d.freteNo * razao)));
        }
        if (!transferencia) {
            if (d.descVenc != Moeda())
                l.insert(QStringLiteral("PER_DESC"), dinheiro(d.descVenc));
            if (d.diasDesc != 0)
                l.insert(QStringLiteral("DESCATEVCT"), d.diasDesc);
        }
        r.linhas.push_back(l);
    };

    if (transf != Moeda()) {
        if (in::tipoDocumentoTransferencia(fat))
            tdoc = 1001;
        linha(numeroDuplicata(doc.numNota, QStringLiteral("TI")), transf, vencimentoTransferencia(doc.entrada), QString(),
              Moeda(), false, true);
        // Set after the row is written, so it overrides the bank chosen for the other rows.
        r.linhas.back().insert(QStringLiteral("Cod_Banco"), in::bancoTransferencia(fat));
    }
    if (d.vlrEntrada != Moeda())
        linha(numeroDuplicata(doc.numNota, QStringLiteral("AV")), d.vlrEntrada, d.dtEntrada, QStringLiteral("A"), Moeda(),
              true, false);

    Moeda ipi, frete;
    // Taken out of both running amounts so the percentages do not spread it; it returns whole in
    // the first instalment. The freight below works the same way.
    if (!in::ipiNasParcelas(fat) && !d.ratearIpi && d.vlrIpi > Moeda()) {
        ipi = d.vlrIpi;
        valor -= ipi;
        resta -= ipi;
    }
    if (!in::fretePorParcela(fat) && d.freteNo > Moeda()) {
        frete = d.freteNo;
        valor -= frete;
        resta -= frete;
    }

    // The instalment table, up to the first position without days and
    // percentage.
    struct Posicao {
        int dias = 0;
        Moeda valor, inss;
    };
    std::vector<Posicao> tabela;
    for (int n = 0; n < 12; ++n) {
        if (v.dias[n] == 0 && v.percentual[n] == Moeda())
            break;
        Posicao p;
        p.dias = v.dias[n];
        p.valor = R(v.percentual[n] * valor / cem());
        // resta collects what rounding and percentages short of 100 leave over: 200 at three times
        // 33.33% gives 66.66 each and 0.02 left, so the last instalment becomes 66.68.
        resta -= p.valor;
        p.inss = R(d.retencaoInss * v.percentual[n] / cem());
        tabela.push_back(p);
    }
    // The last position takes what is left; a term without positions is one
    // cash instalment. The first one always carries the IPI and the freight
    // taken out above, so the rows add up to the amount.
    if (tabela.empty())
        tabela.push_back({});
    tabela.back().valor += resta;
    Moeda outras;
    for (size_t k = 0; k + 1 < tabela.size(); ++k)
        outras += tabela[k].inss;
    // The last share is the retention less the other shares, not its own rounded percentage, so
    // the shares add up to the retention exactly.
    tabela.back().inss = d.retencaoInss - outras;
    tabela.front().valor += ipi + frete;

    int comValor = 0;
    for (const Posicao& p : tabela)
        comValor += p.valor != Moeda() ? 1 : 0;
    const QString separador = in::numeroComBarra(fat) ? QStringLiteral("/") : QStringLiteral("-");
    int escritas = 0, somaDias = 0;
    for (size_t k = 0; k < tabela.size() && tabela[k].valor != Moeda(); ++k) {
        const Posicao& p = tabela[k];
        // Past the branch's last letter mid() gives an empty string, so two such instalments get
        // the same number; the check at the end reports it.
        QString sufixo = separador + d.tipoDupl.mid(int(k), 1);
        if (in::parcelaUnicaU(fat) && comValor < 2)
            sufixo = QStringLiteral("-U");
        QString tipo;
        QDate venc = doc.entrada.addDays(p.dias);
        // 999 and 666 are codes, not day counts: added to the entry date they would push the due
        // date years ahead, so both fall due on entry.
        if (p.dias == 999) {
            tipo = QStringLiteral("P");
            venc = doc.entrada;
        } else if (aVista(p.dias)) {
            tipo = QStringLiteral("A");
            venc = doc.entrada;
        }
        linha(numeroDuplicata(doc.numNota, sufixo), p.valor, venc, tipo, p.inss, k == 0, false);
        ++escritas;
        somaDias += p.dias;
    }

    r.comissao1 = d.comissao1.paraDouble();
    if (in::comissaoPeloPrazoMedio(fat) && escritas > 0) {
        const double media = double(somaDias) / escritas;
        // An average of 28 days leaves the commission alone. Terms of 30 and 60 average 45, so 3%
        // becomes 3 + (28 - 45) * 0.011 = 2.813.
        r.comissao1 = d.comissao1.paraDouble() + (28 - media) * 0.011;
        for (QVariantMap& l : r.linhas)
            l.insert(QStringLiteral("COMISS1"), r.comissao1);
    }

    // Accounting totals.
    r.aVista = d.vlrEntrada;
    r.aPrazo = transf;
    // Instalments on presentation (999) count as term here, although they fall due on the entry
    // date.
    for (size_t k = 0; k < tabela.size() && tabela[k].valor != Moeda(); ++k)
        (aVista(tabela[k].dias) ? r.aVista : r.aPrazo) += tabela[k].valor;
    tiraMaoDeObra(r.aVista, r.aPrazo, d.totalMaoDeObra);

    QSet<QString> numeros;
    for (const QVariantMap& l : r.linhas) {
        const QString n = l.value(QStringLiteral("DUPLICATA")).toString();
        if (numeros.contains(n) && r.repetida.isEmpty())
            r.repetida = n;
        numeros.insert(n);
    }
    return r;
}

} // namespace krav
