/*
 * Builds one product's stock card for a month as ready-formatted text, split into pages, for the
 * full and the colour variant. MontaFichaEstoque checks the installation's period limits, has the
 * month revalued if it is still open, reads the opening from Sldpr and then carries a running
 * quantity through the Notai items to the closing figures. The revaluation has to come before the
 * item query, because it rewrites the VLR_MEDIO that the card prints and closes with. One set of
 * filter conditions goes into both statements, so the opening and the movements cover the same
 * sizes and deposits.
 */
#include "products/ficha_estoque.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "products/custo_medio.h"
#include "products/instalacoes_estoque.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "services/processamento.h"

#include <QSqlQuery>
#include <array>

namespace krav {

namespace {

QString f4(double v) { return Format(QStringLiteral("%12.4f"), {v}); }

/// The condition of the filters on an item or balance row (alias `a`).
struct Filtros {
    QString sql;
    QVariantList valores;
};

// Each condition is added together with its values, so placeholders and values stay in step. Every
// piece starts with " AND", so the text must follow an existing condition, and the caller must
// bind its own values before these. The full card ignores `cor`; the colour card ignores the typed
// range.
Filtros filtrosDe(VarianteFicha v, const FiltroFicha& f)
{
    Filtros r;
    if (!f.tamanho.isEmpty()) {
        r.sql += QStringLiteral(" AND a.Tamanho = ?");
        r.valores << f.tamanho;
    }
    if (v == VarianteFicha::Completa) {
        // Typed "2" and "" give 2 to 2 and filter on deposit 2. Typed "" and "5" give 0 to 5,
        // which is not active, so all deposits pass.
        const FaixaDeposito faixa = faixaDeposito(f.depositoDe, f.depositoAte);
        if (faixa.ativa()) {
            r.sql += QStringLiteral(" AND a.Cod_Deposi BETWEEN ? AND ?");
            r.valores << faixa.de << faixa.ate;
        }
    } else if (f.cor != 0) {
        r.sql += QStringLiteral(" AND a.Cod_Deposi = ?");
        r.valores << f.cor;
    }
    return r;
}

/// Price labels of the full card by installation: caption and text.
void precosDoProduto(Banco& b, const Contexto& c, int produto, FichaEstoque& ficha)
{
    ficha.rotulosPrecos = {QStringLiteral("Lista 1"), QStringLiteral("Lista 2"), QStringLiteral("Lista 3"),
                           QStringLiteral("Lista 4"), QStringLiteral("Lista 5")};
    // Five slots must exist before the indexed writes below. They stay blank when the product is
    // not found or the installation has no case in the switch.
    ficha.precos = QStringList(5, QString());
    if (c.FatModNf == 113)
        ficha.rotulosPrecos = {QStringLiteral("Pr.Custo"), QStringLiteral("% Aumento"), QStringLiteral("Pr.vda"), QString(), QString()};
    std::array<double, 7> valores{};
    bool achou = false;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT LISTA1, LISTA2, LISTA3, LISTA4, LISTA5, LISTA6, ULTIMOCUST FROM Estproma "
                                  "WHERE Filial = ? AND Cod_Reduz = ?"),
                   {c.FilialAtual, produto}, [&](const LinhaConsulta& l) {
                       achou = true;
                       for (size_t i = 0; i < valores.size(); ++i)
                           valores[i] = l.real(int(i));
                   });
    if (!achou)
        return;
    // Takes the list number counted from 1: lista(1) is LISTA1 in valores[0] and lista(6) is the
    // last list. Index 6 holds ULTIMOCUST, so 7 would return the cost.
    const auto lista = [&](int n) { return valores[size_t(n - 1)]; };
    switch (c.FatModNf) {
    case 8:
        ficha.precos[0] = Format(QStringLiteral("%10.2n"), {lista(1)});
        break;
    case 10:
    case 126: {
        // The letters go with LISTA2 to LISTA6: the first label is "C" with LISTA2, the last "Q"
        // with LISTA6. LISTA1 is not shown here.
        const char* letras[] = {"C", "B", "A", "a", "Q"};
        for (int n = 0; n < 5; ++n)
            ficha.precos[n] = QString::fromLatin1(letras[n]) + Format(QStringLiteral("%10.4f"), {lista(n + 2)});
        break;
    }
    case 113: {
        const double custo = valores[6];
        ficha.precos[0] = Format(QStringLiteral("%10.4f"), {custo});
        ficha.precos[1] = Format(QStringLiteral("%10.4f"), {lista(1)});
        // The price is the cost divided by LISTA1: 12 over 0.8 shows 15.0000. If either is zero
        // the label stays blank, which also avoids a division by zero.
        if (custo != 0 && lista(1) != 0)
            ficha.precos[2] = Format(QStringLiteral("%10.4f"), {custo / lista(1)});
        break;
    }
    case 191:
        for (int n = 0; n < 4; ++n)
            ficha.precos[n] = Format(QStringLiteral("%10.2f"), {lista(n + 1)});
        break;
    default:
        break;
    }
}

/// The rest of the product's open orders: sales vouchers, sales orders and
/// purchases, one aggregate.
void pedidosEmAberto(Banco& b, const Contexto& c, int produto, FichaEstoque& ficha)
{
    // What is left of one item, never below zero: 10 ordered, 7 delivered and 5 cancelled count as
    // 0, not -2. Without that floor one over-served item would lower the total of the others.
    const QString resto = QStringLiteral(
        "CASE WHEN COALESCE(i.QUANTIDADE, 0) - COALESCE(i.QT_ENTREGE, 0) - COALESCE(i.QT_CANCELA, 0) < 0 THEN 0 "
        "ELSE COALESCE(i.QUANTIDADE, 0) - COALESCE(i.QT_ENTREGE, 0) - COALESCE(i.QT_CANCELA, 0) END");
    // Outside installation 10 the orders sum takes every item of SISTEMA '0', vouchers included,
    // even one without its header. With the extra condition an item lacking a header drops out,
    // because its p.Tipo is null.
    const QString pedidosTipo = c.FatModNf == 10 ? QStringLiteral(" AND p.Tipo = 'RES'") : QString();
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT SUM(CASE WHEN i.SISTEMA = '0' AND p.Tipo = 'VAL' THEN %1 ELSE 0 END), "
                       "SUM(CASE WHEN i.SISTEMA = '0'%2 THEN %1 ELSE 0 END), "
                       "SUM(CASE WHEN i.SISTEMA = '1' THEN %1 ELSE 0 END) "
                       "FROM Pdcpi i LEFT JOIN Pdcps p ON p.Filial = i.Filial AND p.SISTEMA = i.SISTEMA "
                       "AND p.Num_PdCp = i.Num_Pdcp AND p.Cod_Clifor = i.Cod_Clifor "
                       "WHERE i.Filial = ? AND COALESCE(i.Cod_Reduz, 0) = ?")
            .arg(resto, pedidosTipo),
        {c.FilialAtual, produto});
    q.next();
    ficha.vales = f4(q.value(0).toDouble());
    ficha.pedidos = f4(q.value(1).toDouble());
    ficha.compras = f4(q.value(2).toDouble());
    q.finish(); // the cached statement lets go of the engine until its next run
}

} // namespace

QString LinhaFicha::texto() const
{
    return QStringList{dia, nota, cliente, hst, quantidade, custoMedio, precoUnit, saldo}.join(QStringLiteral(" | "));
}

FaixaDeposito faixaDeposito(const QString& de, const QString& ate)
{
    // Text that is not a whole number becomes 0, just as an empty bound does.
    FaixaDeposito f{de.trimmed().toInt(), ate.trimmed().toInt()};
    if (f.ate < f.de)
        f.ate = f.de;
    return f;
}

bool fichaPeriodoRecusado(VarianteFicha v, int fatModNf, const QDate& mes)
{
    // The limits are exclusive: December 2003 is refused and January 2004 passes. The 2007 list
    // concerns the full card only.
    if (v == VarianteFicha::Cores)
        return instalacoes::FichaCoresRecusaAte2003.contains(fatModNf) && mes < QDate(2004, 1, 1);
    return (instalacoes::FichaRecusaAte2003.contains(fatModNf) && mes < QDate(2004, 1, 1))
        || (instalacoes::FichaRecusaAte2007.contains(fatModNf) && mes < QDate(2008, 1, 1));
}

FichaEstoque MontaFichaEstoque(Banco& b, const Contexto& c, VarianteFicha v, const FiltroFicha& f)
{
    registraTabelasEstoque();
    for (const char* t : {"Notai", "Notas", "HISTEST", "Sldpr", "Clifor", "Estproma", "Pdcpi", "Pdcps"})
        b.garanteTabela(QString::fromLatin1(t));
    FichaEstoque ficha;
    // The item loop calls back() on the pages, which needs at least one to exist.
    ficha.paginas.emplace_back();
    const QDate inicio(f.mes.year(), f.mes.month(), 1);
    if (fichaPeriodoRecusado(v, c.FatModNf, inicio)) {
        ficha.recusada = true;
        ficha.avisos << QStringLiteral("Periodo Sem Acesso");
        return ficha;
    }
    const bool quant2 = v == VarianteFicha::Completa && f.quant2;
    const Filtros filtros = filtrosDe(v, f);
    const QString anoMes = inicio.toString(QStringLiteral("yyyyMM"));

    // A month closed to postings keeps its stored costs. The product is both ends of the range, so
    // no other is revalued, and the call takes no size or deposit, so the card's filters do not
    // narrow it.
    if (ValidaDataProcessamento(QStringLiteral("ESTOQUE"), inicio)) {
        Table notas(QStringLiteral("Notas"), &b), notai(QStringLiteral("Notai"), &b), produtos(QStringLiteral("Estproma"), &b),
            saldos(QStringLiteral("Sldpr"), &b), historicos(QStringLiteral("HISTEST"), &b);
        RecalculaCustoMedio(inicio.toString(QStringLiteral("MMyyyy")), f.produto, f.produto, notas, notai, produtos, saldos,
                            historicos);
    }
    if (v == VarianteFicha::Completa)
        precosDoProduto(b, c, f.produto, ficha);

    // Opening: the previous month's rows that pass the filters.
    QVariantList valores{c.FilialAtual, mesAnterior(anoMes), f.produto};
    // The values follow the order of the placeholders: the three fixed ones, then those of the
    // filter text appended to the statement.
    valores += filtros.valores;
    QSqlQuery ant = b.executaPreparada(QStringLiteral("SELECT SUM(a.%1), SUM(a.Medio) FROM Sldpr a WHERE a.Filial = ? AND a.Ano_Mes = ? "
                                             "AND a.Cod_Reduz = ?")
                                      .arg(quant2 ? QStringLiteral("Fisico2") : QStringLiteral("Fisico"))
                                  + filtros.sql,
                              valores);
    ant.next();
    const double qtdAnterior = ant.value(0).toDouble();
    const double valorAnterior = ant.value(1).toDouble();
    ant.finish();
    ficha.anteriorQuantidade = f4(qtdAnterior);
    ficha.anteriorValor = f4(valorAnterior);
    // `Medio` summed above is a stock value, so the unit average is value over quantity: 25 over
    // 10 gives 2.5. If either is zero no division is made and the value itself is taken.
    double medio = qtdAnterior != 0 && valorAnterior != 0 ? valorAnterior / qtdAnterior : valorAnterior;
    double saldo = qtdAnterior;

    // The month's items in the order of the "AnoMes" index, with their
    // header, history and client in the same statement. The conditions
    // are written as the index's expressions, so the engine seeks the
    // product's month instead of walking the branch's items.
    valores = {c.FilialAtual, anoMes, f.produto};
    valores += filtros.valores;
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT a.DT_ENTRADA, a.Num_Nota, a.Tipo_Nota, a.Cod_Clifor, a.QUANTIDADE, a.Quantidade2, a.VLR_MEDIO, "
                       "a.BT_ICMS, a.BI_ICMS, a.BO_ICMS, a.Parametro, n.Num_Nota, n.Est_Hist, h.Param_Hist, cl.NOME "
                       "FROM Notai a LEFT JOIN Notas n ON n.Filial = a.Filial AND n.Num_Nota = a.Num_Nota "
                       "AND n.Tipo_Nota = a.Tipo_Nota AND n.Cod_Clifor = a.Cod_Clifor AND n.DT_ENTRADA = a.DT_ENTRADA "
                       "LEFT JOIN HISTEST h ON h.Est_Hist = n.Est_Hist "
                       "LEFT JOIN Clifor cl ON cl.Filial = a.Filial AND cl.Cod_Clifor = a.Cod_Clifor "
                       "WHERE a.Filial = ? AND UPPER(COALESCE(a.ANO_MES, '')) = ? AND COALESCE(a.Cod_Reduz, 0) = ?")
            + filtros.sql
            + QStringLiteral(" ORDER BY a.TAMANHO, a.Cod_Deposi, a.DT_ENTRADA, a.Parametro, a.Num_Nota, a.Tipo_Nota, "
                             "a.Cod_Clifor, a.Num_Item"),
        valores);
    while (q.next()) {
        // A new page is opened only when another line has arrived, so 11 items give one page and
        // 12 give two, never an empty page at the end.
        if (int(ficha.paginas.back().size()) == LinhasPorPagina)
            ficha.paginas.emplace_back();
        const QDate dia = Banco::doMotor(q.value(0), TipoCampo::Date).toDate();
        const double quantidade = quant2 ? q.value(5).toDouble() : q.value(4).toDouble();
        // Num_Nota is part of the join condition, so it is null only when no header matched.
        const bool temCabecalho = !q.value(11).isNull();
        // The item is reported but not skipped: it still gets its line and still moves the
        // balance, by its own Parametro.
        if (!temCabecalho) {
            ficha.avisos << QStringLiteral("Nota nao cadastrada: ") + q.value(1).toString() + QLatin1Char('-')
                                + q.value(2).toString() + QLatin1Char(' ') + q.value(3).toString() + QLatin1Char(' ')
                                + dia.toString(QStringLiteral("dd/MM/yyyy"));
            ficha.avisos << QStringLiteral("Saldo incorreto");
        }
        LinhaFicha l;
        l.dia = Format(QStringLiteral("%2.2d"), {dia.day()});
        l.nota = q.value(1).toString();
        l.cliente = v == VarianteFicha::Completa ? q.value(3).toString() + QLatin1Char(' ') + q.value(14).toString()
                                                 : q.value(14).toString();
        l.hst = temCabecalho ? q.value(12).toString() : QString();
        l.quantidade = f4(quantidade);
        l.custoMedio = f4(q.value(6).toDouble());
        if (v == VarianteFicha::Completa) {
            // The unit price divides by the main quantity even when the card shows the second
            // unit. Amounts of 90, 10 and 0 over a quantity of 8 print 12.50; a quantity of zero
            // prints 0.00.
            const double qtdItem = q.value(4).toDouble();
            const double total = q.value(7).toDouble() + q.value(8).toDouble() + q.value(9).toDouble();
            l.precoUnit = Format(QStringLiteral("%12.2f"), {qtdItem != 0 ? ArredondaAbnt(4, total / qtdItem) : 0.0});
        }
        // Without its header or history the item's own copy of the
        // parameter gives the direction, as the balances take it.
        const int parametro = temCabecalho && !q.value(13).isNull() ? q.value(13).toInt() : q.value(10).toInt();
        // Below 50 enters and above 50 leaves; exactly 50 changes nothing, though its line is
        // printed. From 100, an entry of 20 and an exit of 5 leave 115.
        if (parametro < 50)
            saldo += quantidade;
        else if (parametro > 50)
            saldo -= quantidade;
        // The current line is not in the page yet, so a size of 10 means it becomes the eleventh.
        // That line shows its balance with three decimals instead of four.
        const bool ultimaDaPagina = int(ficha.paginas.back().size()) == LinhasPorPagina - 1;
        l.saldo = Format(ultimaDaPagina ? QStringLiteral("%12.3f") : QStringLiteral("%12.4f"), {saldo});
        // After the loop this holds the average of the last line read; without items it remains
        // the opening average.
        medio = q.value(6).toDouble();
        ficha.paginas.back().push_back(l);
    }
    ficha.finalQuantidade = f4(saldo);
    // The closing value is derived, not read from the balance rows: 115 at an average of 2.5 gives
    // 287.5000.
    ficha.finalValor = f4(saldo * medio);
    if (v == VarianteFicha::Completa)
        pedidosEmAberto(b, c, f.produto, ficha);
    return ficha;
}

} // namespace krav
