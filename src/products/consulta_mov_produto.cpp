/*
 * Turns the typed filters into one statement tail and runs it two ways. prepara leaves a FROM
 * clause, a list of conditions and the named parameters; sqlDe joins the first two, and both
 * sqlLinhas and totais put their own SELECT list before the result, so rows and sums cover the
 * same items. prepara must have returned nothing before either is used, since a refused filter
 * leaves those members half built. Longer code lists live in work tables filled by prepara, so the
 * statement also depends on what those tables hold when it runs.
 */
#include "products/consulta_mov_produto.h"

#include "core/formato.h"
#include "data/banco.h"
#include "data/lista_codigos.h"
#include "products/tabelas_estoque.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>

namespace krav {

namespace {

// Shared by the row column, its sort and the SUM, so the three cannot disagree. Without COALESCE
// one null part would make the item's whole total null: 100, null and 20 give 120 here.
const QString TotalItem = QStringLiteral("(COALESCE(i.BT_ICMS, 0) + COALESCE(i.BO_ICMS, 0) + COALESCE(i.BI_ICMS, 0))");

// `campo` is both the column's alias and the name a sort is asked by; `expressao` carries the
// table prefix because names such as Filial and Cod_Clifor exist in several of the joined tables.
struct Origem {
    const char* campo;
    const char* expressao;
};

// Where each result column comes from.
const Origem kOrigens[] = {
    {"Filial", "i.Filial"},           {"Num_Nota", "i.Num_Nota"},       {"Tipo_Nota", "i.Tipo_Nota"},
    {"Cod_Clifor", "i.Cod_Clifor"},   {"DT_ENTRADA", "i.DT_ENTRADA"},   {"Num_Item", "i.Num_Item"},
    {"Cod_Reduz", "i.Cod_Reduz"},     {"DESCR_PROD", "i.DESCR_PROD"},   {"TAMANHO", "i.TAMANHO"},
    {"QUANTIDADE", "i.QUANTIDADE"},   {"PRECO_UNIT", "i.PRECO_UNIT"},   {"BT_ICMS", "i.BT_ICMS"},
    {"BI_ICMS", "i.BI_ICMS"},         {"BO_ICMS", "i.BO_ICMS"},         {"AliquotaIPI", "i.AliquotaIPI"},
    {"Est_Hist", "n.Est_Hist"},       {"DT_EMISSAO", "n.DT_EMISSAO"},   {"DESCR_HIST", "h.DESCR_HIST"},
    {"NOME", "c.NOME"},               {"REFERENCIA", "p.REFERENCIA"},   {"RefFornec", "p.RefFornec"},
    {"MARCA", "p.MARCA"},             {"Nivel1", "p.Nivel1"},           {"Nivel2", "p.Nivel2"},
    {"Nivel3", "p.Nivel3"},           {"Nivel4", "p.Nivel4"},           {"Nivel5", "p.Nivel5"},
    {"Nivel6", "p.Nivel6"},
};

// Three outcomes: blank gives nothing with `vazia` true, an unreadable date gives nothing with
// `vazia` false, and a good one gives the date. The slashes are dropped first so that an empty
// mask, slashes and spaces alone, counts as blank.
std::optional<QDate> leData(const QString& texto, bool& vazia)
{
    QString t = texto;
    t.remove(QLatin1Char('/'));
    vazia = t.trimmed().isEmpty();
    if (vazia)
        return std::nullopt;
    // Parses the original text, as `t` has lost the slashes the format needs. Day 31 of month 02
    // is invalid and ends as unreadable, not as blank.
    const QDate d = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

const std::vector<ColunaMovProduto>& colunasMovProduto()
{
    static const std::vector<ColunaMovProduto> c = {
        {"Num_Nota", "Nota"},        {"Tipo_Nota", "Tipo Nf"},       {"Cod_Clifor", "Cliente"},
        {"NOME", "Nome"},            {"DT_ENTRADA", "Dt Entrada"},   {"DT_EMISSAO", "Dt Emissão"},
        {"Est_Hist", "Historico"},   {"DESCR_HIST", "Desc. Historico"}, {"Cod_Reduz", "Produto"},
        {"DESCR_PROD", "Descrição"}, {"REFERENCIA", "Referência"},   {"RefFornec", "Ref. Fornecedor"},
        {"MARCA", "Marca"},          {"TAMANHO", "Tamanho"},         {"QUANTIDADE", "Qtd"},
        {"PRECO_UNIT", "Preco Unit"}, {"AliquotaIPI", "% Ipi"},      {"Calc_TOTALITEM", "Total Item"},
    };
    return c;
}

QString TotaisMovProduto::textoQuantidade() const
{
    return QStringLiteral("Quantidade : ") + FormatFloat(QStringLiteral("#,##0.00"), quantidade);
}

QString TotaisMovProduto::textoValor() const
{
    return QStringLiteral("Valor : R$ ") + FormatFloat(QStringLiteral("#,##0.00"), valor);
}

// Stops at the first bad filter and returns its message. The dates are checked before the code
// lists, so a bad date returns before a work table is filled.
std::optional<QString> ConsultaMovProduto::prepara(const FiltroMovProduto& f, int filial)
{
    registraTabelasEstoque();
    for (const char* t : {"Notai", "Notas", "Clifor", "Estproma", "HISTEST"})
        b_.garanteTabela(QString::fromLatin1(t));
    // Lets the same object be prepared again: old conditions would otherwise add to the new ones,
    // and the parameter numbering restarts at P1 because it follows the size of the list.
    condicoes_.clear();
    parametros_.clear();
    // All joins are inner: an item lacking its header, client, product or history row is left out
    // of the rows and of the totals alike.
    de_ = QStringLiteral(
        "FROM Notai i "
        "JOIN Notas n ON n.Filial = i.Filial AND n.Num_Nota = i.Num_Nota AND n.Tipo_Nota = i.Tipo_Nota "
        "AND n.Cod_Clifor = i.Cod_Clifor AND n.DT_ENTRADA = i.DT_ENTRADA "
        "JOIN Clifor c ON c.Filial = i.Filial AND c.Cod_Clifor = i.Cod_Clifor "
        "JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
        "JOIN HISTEST h ON h.Est_Hist = n.Est_Hist");
    // Stores the value under the next name and returns the placeholder to put in the SQL. The
    // branch comes first, so it is stored as "P1" and written as ":P1"; the colon is not part of
    // the stored name.
    const auto parametro = [&](const QVariant& v) {
        const QString nome = QStringLiteral("P%1").arg(parametros_.size() + 1);
        parametros_.emplace_back(nome, v);
        return QLatin1Char(':') + nome;
    };
    condicoes_ << QStringLiteral("i.Filial = ") + parametro(filial);

    bool inicialVazia = false, finalVazia = false;
    const std::optional<QDate> inicial = leData(f.dataInicial, inicialVazia);
    const std::optional<QDate> final_ = leData(f.dataFinal, finalVazia);
    if ((!inicialVazia && !inicial) || (!finalVazia && !final_))
        return QStringLiteral("Data inválida.");
    // The period needs both ends and includes both. With one of them blank no date condition is
    // added.
    if (inicial && final_) {
        const QString de = parametro(b_.paraMotor(*inicial, TipoCampo::Date));
        const QString ate = parametro(b_.paraMotor(*final_, TipoCampo::Date));
        condicoes_ << QStringLiteral("i.DT_ENTRADA BETWEEN %1 AND %2").arg(de, ate);
    }

    const struct {
        const QString* texto;
        const char* tabela;
        const char* expressao;
        const char* rotulo;
    } listas[] = {{&f.historicos, "ListaHistoricos", "n.Est_Hist", "Historicos"},
                  {&f.produtos, "ListaProdutos", "COALESCE(i.Cod_Reduz, 0)", "Produto"},
                  {&f.clientes, "ListaClientes", "i.Cod_Clifor", "Cliente"}};
    for (const auto& l : listas) {
        if (l.texto->trimmed().isEmpty())
            continue;
        const std::optional<QList<qint64>> codigos = leListaCodigos(*l.texto);
        if (!codigos)
            return QStringLiteral("Código inválido em %1: %2").arg(QString::fromLatin1(l.rotulo), l.texto->trimmed());
        if (codigos->size() == 1) {
            // One code (the screen opened for a product or a client) is a
            // bound equality on the indexed expression, so the engine seeks
            // that code's items rather than guessing over a work table.
            condicoes_ << QStringLiteral("%1 = %2").arg(QString::fromLatin1(l.expressao), parametro(codigos->first()));
            continue;
        }
        // The join itself is the filter: items whose code is not in the work table drop out. Each
        // list has its own table, so all three can be joined in one statement.
        preencheListaCodigos(b_, QString::fromLatin1(l.tabela), *codigos);
        de_ += QStringLiteral(" JOIN %1 ON %1.Codigo = %2").arg(QString::fromLatin1(l.tabela), QString::fromLatin1(l.expressao));
    }

    const struct {
        const QString* texto;
        const char* expressao;
    } iguais[] = {{&f.referencia, "p.REFERENCIA"}, {&f.referenciaFornec, "p.RefFornec"}, {&f.marca, "p.MARCA"}};
    for (const auto& c : iguais) {
        if (!c.texto->trimmed().isEmpty())
            condicoes_ << QStringLiteral("%1 = %2").arg(QString::fromLatin1(c.expressao), parametro(c.texto->trimmed()));
    }

    // A level typed as "000" means no filter, the same as a blank one; spaces between the zeros
    // are accepted too.
    const auto soZeros = [](const QString& s) {
        return std::all_of(s.begin(), s.end(), [](QChar ch) { return ch == QLatin1Char('0') || ch.isSpace(); });
    };
    // The array counts from 0 and the columns from 1: niveis[1] filters p.Nivel2.
    for (int n = 0; n < 5; ++n) {
        const QString nivel = f.niveis[size_t(n)].trimmed();
        if (!nivel.isEmpty() && !soZeros(nivel))
            condicoes_ << QStringLiteral("p.Nivel%1 = %2").arg(n + 1).arg(parametro(nivel));
    }
    return std::nullopt;
}

QString ConsultaMovProduto::sqlDe() const
{
    return de_ + QStringLiteral(" WHERE ") + condicoes_.join(QStringLiteral(" AND "));
}

// `ordem` is only compared with known names, ignoring case, and never copied into the SQL; an
// unknown name leaves the entry date as the order. The placeholders stay named, so the caller
// binds them from parametros().
QString ConsultaMovProduto::sqlLinhas(const QString& ordem) const
{
    QStringList colunas;
    QString ordemSql = QStringLiteral("i.DT_ENTRADA");
    for (const Origem& o : kOrigens) {
        colunas << QStringLiteral("%1 AS %2").arg(QString::fromLatin1(o.expressao), QString::fromLatin1(o.campo));
        if (ordem.compare(QString::fromLatin1(o.campo), Qt::CaseInsensitive) == 0)
            ordemSql = QString::fromLatin1(o.expressao);
    }
    colunas << TotalItem + QStringLiteral(" AS Calc_TOTALITEM");
    if (ordem.compare(QStringLiteral("Calc_TOTALITEM"), Qt::CaseInsensitive) == 0)
        ordemSql = TotalItem;
    // The key closes the order, so equal values keep one order on both engines.
    return QStringLiteral("SELECT %1 %2 ORDER BY %3, i.Num_Nota, i.Tipo_Nota, i.Cod_Clifor, i.DT_ENTRADA, i.Num_Item")
        .arg(colunas.join(QStringLiteral(", ")), sqlDe(), ordemSql);
}

// Rewrites the named statement for executaPreparada, which gets its values as a plain list.
// "i.Filial = :P1 AND n.Est_Hist = :P2" becomes "i.Filial = ? AND n.Est_Hist = ?" with the values
// of P1 and P2 in that order.
TotaisMovProduto ConsultaMovProduto::totais()
{
    // Named parameters become positional in the order they appear.
    const QString nomeado = QStringLiteral("SELECT SUM(i.QUANTIDADE), SUM(%1) %2").arg(TotalItem, sqlDe());
    // Takes all the digits, so ":P12" is matched whole and not as P1 followed by a 2.
    static const QRegularExpression marca(QStringLiteral(":(P\\d+)"));
    QString sql;
    QVariantList valores;
    qsizetype depois = 0;
    for (auto it = marca.globalMatch(nomeado); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sql += nomeado.mid(depois, m.capturedStart() - depois) + QLatin1Char('?');
        depois = m.capturedEnd();
        // Looked up by name at each placeholder, so the values follow the text and not the order
        // they were stored in; a name used twice would give its value twice, one for each question
        // mark.
        for (const auto& [nome, valor] : parametros_) {
            if (nome == m.captured(1))
                valores << valor;
        }
    }
    sql += nomeado.mid(depois);
    QSqlQuery q = b_.executaPreparada(sql, valores);
    TotaisMovProduto t;
    if (q.next()) {
        t.quantidade = Moeda::deDouble(q.value(0).toDouble());
        t.valor = Moeda::deDouble(q.value(1).toDouble());
    }
    q.finish();
    return t;
}

} // namespace krav
