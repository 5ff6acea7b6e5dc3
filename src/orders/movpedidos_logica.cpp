/*
 * Turns the order list's filter boxes into one parameterised query, opens it, and works out the
 * money totals of an order and of a client's open vouchers. `CarregaListaPedidos` gets the SQL
 * text and its named values from `MontaListaPedidos`, keeps them with the filter that produced
 * them, and binds them to the list query before opening it. The totals run in two steps:
 * `LeItensTotalPedido` reads the items into plain structs, and `CalculaTotaisPedido` sums them
 * without touching the database. `TotalValesEmAberto` reads its own rows but shares the IPI and
 * discount arithmetic with the totals, so a change in `descontaEIpi` moves both results.
 */
#include "orders/movpedidos_logica.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/lista_codigos.h"
#include "orders/instalacoes_pedidos.h"

#include <QSet>

namespace krav {

namespace {

// Both strings are pasted into the SQL text, so they must stay compile-time constants. `campo` is
// also the result's column alias and the name a search field is matched against.
struct ColunaLista {
    const char* campo;
    const char* expressao;
};

// The grid's columns and where each comes from; a search field outside
// this list is never put into the query's text.
const ColunaLista kColunas[] = {
    {"Filial", "P.Filial"},         {"Sistema", "P.Sistema"},       {"Num_Pdcp", "P.Num_Pdcp"},
    {"Cod_Clifor", "P.Cod_Clifor"}, {"Nome", "C.Nome"},             {"Nat_Oper", "P.Nat_Oper"},
    {"Dt_Emissao", "P.Dt_Emissao"}, {"Dt_iniEnt", "P.Dt_iniEnt"},   {"Cod_Vend1", "P.Cod_Vend1"},
    {"OrdCompCli", "P.OrdCompCli"}, {"CGC", "C.CGC"},
};

// Matches without regard to case and gives null for an unknown name, which the caller must handle.
const ColunaLista* coluna(const QString& campo)
{
    for (const ColunaLista& c : kColunas)
        if (campo.compare(QLatin1String(c.campo), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The situation box's entries and the situations each one lists; "Todas"
// adds no condition.
struct Situacao {
    const char* texto;
    QStringList valores;
};

// The texts hold accents, so they are read as UTF-8 when compared with the box, and the match is
// exact, case included. "Todas" is tested before this table is consulted and has no entry here.
const std::vector<Situacao>& situacoes()
{
    static const std::vector<Situacao> s = {
        {"Cancelado", {"9"}},     {"Nao Impresso", {"0"}}, {"Impresso", {"1"}},
        {"Em Aberto", {"0", "1", "2"}}, {"Atendido", {"3"}}, {"Produzido", {"4"}},
        {"Não Liberado", {"5"}},
    };
    return s;
}

// Steps shared by the totals and the open vouchers: the IPI on the base,
// then the discount, a value ("V") or a percentage cut to cents. Returns
// the discounted base.
Moeda descontaEIpi(Moeda base, Moeda perIpi, Moeda desconto, const QString& desPrVlr, Moeda& ipi)
{
    const Moeda cem = Moeda::deInteiro(100);
    // The output is reset first, so an item without a rate yields zero whatever the caller passed
    // in. IPI is taken before the discount and is not lowered by it: a base of 200 at 10% with a
    // 5% discount gives IPI 20 and a returned base of 190.
    ipi = Moeda();
    if (perIpi != Moeda())
        ipi = base * perIpi / cem;
    if (desconto != Moeda()) {
        // Anything but exactly "V", an empty text included, counts as a percentage. Its amount is
        // cut, not rounded: 5% of 33.33 is 1.6665, so 1.66 comes off and 31.67 remains.
        if (desPrVlr == QLatin1String("V"))
            base -= desconto;
        else
            base -= (base * desconto / cem).trunca(2);
    }
    return base;
}

} // namespace

const QStringList& ColunasListaPedidos()
{
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const QStringList r = [] {
        QStringList l;
        for (const ColunaLista& c : kColunas)
            l << QString::fromLatin1(c.campo);
        return l;
    }();
    return r;
}

std::variant<ConsultaListaPedidos, QString> MontaListaPedidos(const FiltroListaPedidos& f)
{
    ConsultaListaPedidos r;
    QStringList condicoes;
    // Stores the value and returns its marker, numbered by how many are already stored. Each call
    // adds a parameter, so call it once for each marker placed in the text.
    const auto parametro = [&r](const QVariant& v) {
        const QString nome = QStringLiteral("P%1").arg(r.parametros.size() + 1);
        r.parametros.emplace_back(nome, v);
        return QLatin1Char(':') + nome;
    };
    condicoes << QStringLiteral("P.Filial = ") + parametro(f.filial);
    condicoes << QStringLiteral("P.Sistema = ") + parametro(f.sistema);

    // 1. situation
    const QString sit = f.situacao.trimmed();
    if (sit != QLatin1String("Todas")) {
        QStringList valores;
        // Stays true for an empty or unrecognised text, which then lists everything except
        // situation "9".
        bool exclui = true;
        for (const Situacao& s : situacoes())
            if (sit == QString::fromUtf8(s.texto)) {
                valores = s.valores;
                exclui = false;
            }
        if (exclui) {
            condicoes << QStringLiteral("P.Situacao <> ") + parametro(QStringLiteral("9"));
        } else {
            // Branch and system already took P1 and P2, so "Em Aberto" becomes `P.Situacao IN
            // (:P3, :P4, :P5)`.
            QStringList marcas;
            for (const QString& v : valores)
                marcas << parametro(v);
            condicoes << QStringLiteral("P.Situacao IN (%1)").arg(marcas.join(QStringLiteral(", ")));
        }
    }

    // 2, 3. client and seller codes, each one a bound value
    const struct {
        const QString* texto;
        const char* expressao;
        const char* rotulo;
    } listas[] = {{&f.clientes, "P.Cod_Clifor", "cliente"}, {&f.vendedores, "P.Cod_Vend1", "vendedor"}};
    for (const auto& l : listas) {
        if (l.texto->trimmed().isEmpty())
            continue;
        const std::optional<QList<qint64>> codigos = leListaCodigos(*l.texto);
        // A list that cannot be read refuses the whole filter instead of dropping the condition,
        // which would silently widen the list.
        if (!codigos)
            return QStringLiteral("Código de %1 inválido: %2. Informe números inteiros separados por vírgula.")
                .arg(QString::fromLatin1(l.rotulo), l.texto->trimmed());
        // Repeats go before the limit is checked, so they do not count towards it: "5, 5, 7" binds
        // two values. The order of first appearance is kept.
        QList<qint64> unicos;
        QSet<qint64> vistos;
        for (qint64 c : *codigos)
            if (!vistos.contains(c)) {
                vistos.insert(c);
                unicos << c;
            }
        // A list without codes adds no condition, since an empty `IN ()` is not valid SQL.
        if (unicos.isEmpty())
            continue;
        if (unicos.size() > MaximoCodigosLista)
            return QStringLiteral("Informe no máximo %1 códigos de %2.").arg(MaximoCodigosLista).arg(QString::fromLatin1(l.rotulo));
        QStringList marcas;
        for (qint64 c : unicos)
            marcas << parametro(c);
        condicoes << QStringLiteral("%1 IN (%2)").arg(QString::fromLatin1(l.expressao), marcas.join(QStringLiteral(", ")));
    }

    // 4, 5. issue and delivery dates, when both boxes are filled
    const struct {
        QDate de, ate;
        const char* expressao;
    } periodos[] = {{f.emissaoDe, f.emissaoAte, "P.Dt_Emissao"}, {f.entregaDe, f.entregaAte, "P.Dt_iniEnt"}};
    // One missing or invalid date drops the whole range; `BETWEEN` includes both end days. The two
    // `parametro` calls may run in either order, but each marker carries its own value, so the
    // dates cannot be swapped.
    for (const auto& p : periodos)
        if (p.de.isValid() && p.ate.isValid())
            condicoes << QStringLiteral("%1 BETWEEN %2 AND %3").arg(QString::fromLatin1(p.expressao), parametro(p.de), parametro(p.ate));

    // 6. order; the key closes it so equal values keep one order on both engines
    const ColunaLista* c = coluna(f.campoPesquisa);
    // An unknown search field falls back to the order number. That name must stay in `kColunas`,
    // because the pointer is used below without another test.
    if (!c)
        c = coluna(QStringLiteral("Num_Pdcp"));
    QString ordem = QString::fromLatin1(c->expressao);
    // Sorting by client puts that client's orders in issue-date order before the number decides.
    if (QLatin1String(c->campo) == QLatin1String("Cod_Clifor"))
        ordem += QStringLiteral(", P.Dt_Emissao");
    ordem += QStringLiteral(", P.Num_Pdcp, P.Cod_Clifor");

    QStringList colunas;
    for (const ColunaLista& col : kColunas)
        colunas << QStringLiteral("%1 AS %2").arg(QString::fromLatin1(col.expressao), QString::fromLatin1(col.campo));
    // The inner join leaves out orders whose client has no row in `Clifor`.
    r.sql = QStringLiteral("SELECT %1 FROM Pdcps P JOIN Clifor C ON C.Filial = P.Filial AND C.Cod_Clifor = P.Cod_Clifor "
                           "WHERE %2 ORDER BY %3")
                .arg(colunas.join(QStringLiteral(", ")), condicoes.join(QStringLiteral(" AND ")), ordem);
    return r;
}

TotaisPedido CalculaTotaisPedido(const std::vector<ItemTotalPedido>& itens, const QString& tipoPedido, int instalacao)
{
    const Moeda cem = Moeda::deInteiro(100);
    const bool regraConsumidor = instalacoes::totaisConsumidorSemIpi(instalacao);
    const bool consumidor = regraConsumidor && tipoPedido == QLatin1String("CON");
    const bool semIpi = regraConsumidor && tipoPedido == QLatin1String("OUT");
    // A percentage, applied to the discounted base without IPI: a base of 100 gains 6.80.
    const Moeda acrescimoConsumidor = Moeda::deDouble(6.8);
    const QString m3 = QStringLiteral("M3");

    TotaisPedido t;
    for (const ItemTotalPedido& i : itens) {
        const Moeda saldo = i.quantidade - (i.qtEntregue + i.qtCancelada);
        Moeda base;
        // With quantity 10, 3 delivered, 2 cancelled and price 4, a product not kept in M3 is
        // charged on the balance of 5, giving 20. An M3 product is charged on its pieces when
        // priced in another unit, and on the full quantity, giving 40, when priced in M3.
        if (i.unidPadProduto != m3)
            base = i.precoUnit * saldo;
        else if (i.unidPreco != m3)
            base = i.precoUnit * i.qtdPecas;
        else
            base = i.precoUnit * i.quantidade;
        Moeda ipi;
        base = descontaEIpi(base, i.perIpi, i.vlrDescIt, i.desPrVlr, ipi);
        Moeda acrescimo;
        if (consumidor)
            acrescimo = base * acrescimoConsumidor / cem;
        // Cleared before the sums, so the IPI leaves both the IPI total and the order's value.
        if (semIpi)
            ipi = Moeda();
        t.ipi += ipi;
        t.valorTotal += base + ipi + acrescimo;
        t.valorSaldo += base + ipi + acrescimo;
        // Delivered value is the bare unit price times the quantity, without IPI, discount or
        // surcharge.
        t.valorEntregue += i.precoUnit * i.qtEntregue;
        t.quantidade += i.quantidade;
        t.qtdEntregue += i.qtEntregue;
        t.qtdSaldo += saldo;
    }
    return t;
}

std::vector<ItemTotalPedido> LeItensTotalPedido(Banco& b, int filial, const QString& sistema, int numero, int cliente)
{
    // The callback below reads these columns by position, so the two must change together. The
    // left join keeps an item whose product row is absent; its flag is then 0 and it follows the
    // non-M3 rule.
    static const QString sql = QStringLiteral(
        "SELECT i.QUANTIDADE, i.QT_ENTREGE, i.QT_CANCELA, i.PRECO_UNIT, i.PER_IPI, i.VLR_DESCIT, i.Qtd_Pecas, "
        "CASE WHEN i.DES_PR_VLR = 'V' THEN 1 ELSE 0 END, CASE WHEN TRIM(i.UnidPreco) = 'M3' THEN 1 ELSE 0 END, "
        "CASE WHEN TRIM(p.UNID_PAD) = 'M3' THEN 1 ELSE 0 END FROM Pdcpi i "
        "LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
        "WHERE i.Filial = ? AND i.SISTEMA = ? AND i.Num_Pdcp = ? AND i.Cod_Clifor = ? ORDER BY i.Num_Item");
    for (const char* t : {"Pdcpi", "Estproma"})
        b.garanteTabela(QString::fromLatin1(t));
    // Only the letters the totals tell apart are read, as flags: no text
    // is copied per item.
    const QString v = QStringLiteral("V"), m3 = QStringLiteral("M3");
    std::vector<ItemTotalPedido> itens;
    itens.reserve(64);
    ConsultaLinhas(b, sql, {filial, sistema, numero, cliente}, [&](const LinhaConsulta& l) {
        ItemTotalPedido& i = itens.emplace_back();
        i.quantidade = l.moeda(0);
        i.qtEntregue = l.moeda(1);
        i.qtCancelada = l.moeda(2);
        i.precoUnit = l.moeda(3);
        i.perIpi = l.moeda(4);
        i.vlrDescIt = l.moeda(5);
        i.qtdPecas = l.moeda(6);
        // A flag of 0 leaves the text empty, which the totals read as a percentage discount or a
        // unit other than M3.
        if (l.inteiro(7))
            i.desPrVlr = v;
        if (l.inteiro(8))
            i.unidPreco = m3;
        if (l.inteiro(9))
            i.unidPadProduto = m3;
    });
    return itens;
}

Moeda TotalValesEmAberto(Banco& b, int filial, const QString& sistema, int cliente)
{
    for (const char* t : {"pdcpscv2", "Pdcps", "Pdcpi"})
        b.garanteTabela(QString::fromLatin1(t));
    b.executa(QStringLiteral("DELETE FROM pdcpscv2 WHERE Filial = ? AND Sistema = ? AND Cod_Clifor = ? AND NOT EXISTS "
                             "(SELECT 1 FROM Pdcps P WHERE P.Filial = pdcpscv2.Filial AND P.SISTEMA = pdcpscv2.Sistema "
                             "AND P.Num_PdCp = pdcpscv2.Num_Pdcp AND P.Cod_Clifor = pdcpscv2.Cod_Clifor)"),
              {filial, sistema, cliente});
    static const QString sql = QStringLiteral(
        "SELECT i.QUANTIDADE, i.QT_ENTREGE, i.QT_CANCELA, i.PRECO_UNIT, i.PER_IPI, i.VLR_DESCIT, i.DES_PR_VLR "
        "FROM pdcpscv2 x JOIN Pdcps P ON P.Filial = x.Filial AND P.SISTEMA = x.Sistema AND P.Num_PdCp = x.Num_Pdcp "
        "AND P.Cod_Clifor = x.Cod_Clifor "
        "JOIN Pdcpi i ON i.Filial = P.Filial AND i.SISTEMA = P.SISTEMA AND i.Num_Pdcp = P.Num_PdCp "
        "AND i.Cod_Clifor = P.Cod_Clifor "
        "WHERE x.Filial = ? AND x.Sistema = ? AND x.Cod_Clifor = ? AND P.Tipo = 'VAL'");
    Moeda total;
    bool algumAberto = false;
    ConsultaLinhas(b, sql, {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
        const Moeda quantidade = l.moeda(0);
        // An item is open while something is neither delivered nor cancelled: 10 with 6 and 4 is
        // skipped, 10 with 6 and 1 counts. The latter is valued on all 10: at price 2, 10% IPI and
        // 5% discount it adds 19 + 2 = 21.
        if (quantidade - (l.moeda(1) + l.moeda(2)) <= Moeda())
            return;
        algumAberto = true;
        Moeda ipi;
        const Moeda base = descontaEIpi(l.moeda(3) * quantidade, l.moeda(4), l.moeda(5), l.texto(6), ipi);
        total += base + ipi;
    });
    // The flag decides, not the amount, so open items that add up to zero are still reported. The
    // message waits until the rows have been read.
    if (algumAberto)
        dialogos().informa(QStringLiteral("Vales em aberto: ") + Format(QStringLiteral("%12.2n"), {total}));
    return total;
}

bool MovPedidosLogica::CarregaListaPedidos(const FiltroListaPedidos& f, QString* erro)
{
    // The stored pair is replaced only after a successful build, so a refused filter leaves both
    // it and the open list untouched.
    if (!ultimaLista_ || !(ultimaLista_->first == f)) {
        auto montada = MontaListaPedidos(f);
        if (auto* msg = std::get_if<QString>(&montada)) {
            if (erro)
                *erro = *msg;
            return false;
        }
        ultimaLista_.emplace(f, std::move(std::get<ConsultaListaPedidos>(montada)));
    }
    const ConsultaListaPedidos& c = ultimaLista_->second;
    lista_.Close();
    // The same filter shape again: only the values change.
    const bool mesmoTexto = lista_.SQL() == c.sql;
    if (!mesmoTexto)
        lista_.SetSQL(c.sql);
    // Values are bound on each load even when the text is unchanged, because two filters can share
    // one text, for example the same boxes with another branch.
    for (const auto& [nome, valor] : c.parametros)
        lista_.ParamByName(nome, valor);
    lista_.TipoDoCampo(QStringLiteral("Dt_Emissao"), TipoCampo::Date);
    lista_.TipoDoCampo(QStringLiteral("Dt_iniEnt"), TipoCampo::Date);
    lista_.Open();
    return true;
}

QString MovPedidosLogica::rotuloContagem() const
{
    return QString::number(lista_.RecordCount()) + QStringLiteral(" Registro(s) Encontrado(s)");
}

} // namespace krav
