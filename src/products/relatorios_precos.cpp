/*
 * Prints two price listings through the shared listing engine: client prices grouped by client,
 * and the gap between sale price and last cost per product. Each pairs a ConfigListagem, which
 * describes headings, columns and grouping, with a forward-only query on the current branch. The
 * small helpers at the top build the cells both listings use. The query order matters: it forms
 * the client groups in one listing and ranks the differences in the other.
 */
#include "products/relatorios_precos.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/moeda.h"
#include "data/banco.h"
#include "data/consulta_so_avanca.h"
#include "data/dataset.h"
#include "print/listagem_texto.h"
#include "products/listas_preco_colunas.h"
#include "products/tabelas_precos.h"

#include <memory>

namespace krav {

namespace {

using Campo = std::shared_ptr<CampoDaListagem>;
// Shared, because the cell functions that capture it may be copied and all copies then use the
// same field object.
Campo campo(const char* nome) { return std::make_shared<CampoDaListagem>(QString::fromLatin1(nome)); }

/// A null amount reads as 0.
Moeda moeda(DataSet& d, const Campo& c) { return Moeda::deDouble(c->em(d).AsFloat()); }
/// The amount through "%10.2n", written into the page.
CelulaListagem moeda10(int coluna, const char* nome)
{
    // The field object is made once, when the cell is built, and reused for each row. The text
    // takes ten positions, right-aligned, with two decimals, so a cell at column 71 ends at 80.
    return CelulaListagem::escrevendo(coluna, [c = campo(nome)](DataSet& d, SaidaCelula& s) {
        lista_preco::TextoNumero t;
        s.escreve(lista_preco::fmtEm(t, "%10.2n", moeda(d, c)));
    });
}
/// The code through "%6.6d", written into the page.
CelulaListagem codigo6(int coluna, const char* nome)
{
    // Code 42 prints as 000042, filling columns 1 to 6 when the cell starts at 1.
    return CelulaListagem::escrevendo(coluna, [c = campo(nome)](DataSet& d, SaidaCelula& s) {
        lista_preco::TextoNumero t;
        s.escreve(lista_preco::seisDigitosEm(t, int(c->em(d).AsInteger())));
    });
}

/// A client code as typed; told to the user when it is not a number.
std::optional<qint64> codigoCliente(const QString& texto)
{
    // Spaces around the number are accepted. An empty text, one such as "12a" or a number too
    // large for 64 bits leaves ok false.
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok) {
        dialogos().mostra(QStringLiteral("'%1' não é um código de cliente válido.").arg(texto));
        return std::nullopt;
    }
    return v;
}

} // namespace

namespace {

ConfigListagem configListaPrecoCliente(int fatModNf)
{
    ConfigListagem c;
    c.largura = 132;
    c.ordem = ConfigListagem::Ordem::ConfiguraEDepoisConfirma;
    c.titulo = [] { return QStringLiteral("LISTA DE PRECO POR CLIENTE"); };
    // The start columns must agree with those of c.registro below, which places the values under
    // these headings.
    c.cabecalho = {{CelulaListagem::texto(1, QStringLiteral("CODIGO")), CelulaListagem::texto(8, QStringLiteral("DESCRICAO DO PRODUTO")),
                    CelulaListagem::texto(54, QStringLiteral("UNP")), CelulaListagem::texto(58, QStringLiteral("FORMULA")),
                    CelulaListagem::texto(71, QStringLiteral("PRECO")), CelulaListagem::texto(83, QStringLiteral("COR"))},
                   LinhaListagem::tracos()};
    c.margemInferior = 4;
    // A new client: an empty row, the client's row and another empty row.
    GrupoListagem cliente;
    // A change of this value starts a new group. It relies on the query sorting by Cod_Clifor
    // first; otherwise the same client could be headed several times.
    cliente.chave = [c = campo("Cod_Clifor")](DataSet& d) { return QVariant(c->em(d).AsInteger()); };
    // Gives "CLIENTE: 12 - " and the name; for model 150 the FANTASIA field follows in
    // parentheses.
    cliente.cabecalho = {{CelulaListagem::expressao(1, [fatModNf](DataSet& d) {
                             QString t = QStringLiteral("CLIENTE: ") + d.FieldByName(QStringLiteral("Cod_Clifor")).AsString() + QStringLiteral(" - ")
                                         + d.FieldByName(QStringLiteral("NomeCliente")).AsString();
                             if (fatModNf == 150)
                                 t += QStringLiteral(" (") + d.FieldByName(QStringLiteral("Fantasia")).AsString() + QLatin1Char(')');
                             return t;
                         })},
                         LinhaListagem::branco()};
    c.grupos = {cliente};
    c.registro = {{codigo6(1, "Cod_Reduz"), CelulaListagem::campo(8, QStringLiteral("NOME1")),
                   CelulaListagem::campo(54, QStringLiteral("UNID_PAD")), CelulaListagem::campo(58, QStringLiteral("Formula")),
                   moeda10(71, "PRECO"), CelulaListagem::campo(83, QStringLiteral("COR"))}};
    return c;
}

/// The rows of the client range in key order, each with its client,
/// product and formula (none of them needed to list the price).
void consultaPrecoCliente(Query& q, Banco& b, qint64 ini, qint64 fim)
{
    registraTabelasPrecos();
    for (const char* t : {"Precocli", "Clifor", "Estproma", "Formula"})
        b.garanteTabela(QString::fromLatin1(t));
    // Both bounds are included, so equal codes list one client and a first code above the last
    // lists nothing. Each join also matches Filial, which keeps the names and colours of other
    // branches out.
    q.SetSQL(QStringLiteral(
        "SELECT p.Cod_Clifor, p.Cod_Reduz, p.Formula, p.PRECO, c.NOME AS NomeCliente, c.FANTASIA AS Fantasia, e.NOME1, e.UNID_PAD, "
        "f.COR FROM Precocli p "
        "LEFT JOIN Clifor c ON c.Filial = p.Filial AND c.Cod_Clifor = p.Cod_Clifor "
        "LEFT JOIN Estproma e ON e.Filial = p.Filial AND e.Cod_Reduz = p.Cod_Reduz "
        "LEFT JOIN Formula f ON f.Filial = p.Filial AND f.Formula = p.Formula "
        "WHERE p.Filial = :CodFil AND p.Cod_Clifor >= :CodIni AND p.Cod_Clifor <= :CodFim "
        "ORDER BY p.Cod_Clifor, p.Cod_Reduz, p.Formula"));
    q.ParamByName(QStringLiteral("CodFil"), contexto().FilialAtual);
    q.ParamByName(QStringLiteral("CodIni"), ini);
    q.ParamByName(QStringLiteral("CodFim"), fim);
    defineSoAvanca(q, true); // printed once, front to back
}

} // namespace

bool ImprimeListaPrecoCliente(MotorImpressao& motor, Banco& b, const QString& clienteInicial, const QString& clienteFinal)
{
    // Both texts are converted before either is tested, so two wrong entries bring two messages.
    const std::optional<qint64> ini = codigoCliente(clienteInicial), fim = codigoCliente(clienteFinal);
    if (!ini || !fim)
        return false;
    Query q(&b);
    consultaPrecoCliente(q, b, *ini, *fim);
    // The query has its text and parameters by now but is opened inside the function passed on, so
    // it runs only when the listing asks for its rows.
    return ExecutaListagem(motor, configListaPrecoCliente(contexto().FatModNf), [&]() -> DataSet& {
        q.Open();
        return q;
    });
}

// The same listing for codes that are already numbers: it opens the query at once and hands the
// rows to escreveListagem, with no text to check.
bool escreveListaPrecoCliente(MotorImpressao& motor, Banco& b, qint64 clienteInicial, qint64 clienteFinal)
{
    Query q(&b);
    consultaPrecoCliente(q, b, clienteInicial, clienteFinal);
    q.Open();
    return escreveListagem(motor, configListaPrecoCliente(contexto().FatModNf), q);
}

bool ImprimeDiferencaPreco(MotorImpressao& motor, Banco& b, const std::array<QString, 6>& inicial, const std::array<QString, 6>& final_)
{
    registraTabelasPrecos();
    b.garanteTabela(QStringLiteral("Estproma"));
    QString de, ate;
    // Levels are numbered 1 to 5, so element 0 of both arrays is ignored. The five parts are
    // joined into one lower and one upper bound.
    for (size_t n = 1; n <= 5; ++n) {
        de += inicial[n];
        ate += final_[n];
    }
    ConfigListagem c;
    c.largura = 80;
    c.codigoCompactacao = QString();
    c.ordem = ConfigListagem::Ordem::ConfiguraEDepoisConfirma;
    c.titulo = [] { return QStringLiteral("DIFERENCA ENTRE PRECO E CUSTO"); };
    // VENDA, CUSTO and DIFERENCA end at columns 58, 69 and 80, the same columns where the
    // ten-position amounts below end.
    c.cabecalho = {{CelulaListagem::texto(1, QStringLiteral("CODIGO")), CelulaListagem::texto(8, QStringLiteral("NOME")),
                    CelulaListagem::texto(54, QStringLiteral("VENDA")), CelulaListagem::texto(65, QStringLiteral("CUSTO")),
                    CelulaListagem::texto(72, QStringLiteral("DIFERENCA"))},
                   LinhaListagem::tracos()};
    c.margemInferior = 4;
    const Campo lista1 = campo("LISTA1"), custo = campo("ULTIMOCUST");
    // The name is cut at 40 characters, so it fills columns 8 to 47 and leaves 48 blank before the
    // price at 49. The last amount ends at column 80, the full width of the page.
    c.registro = {{codigo6(1, "Cod_Reduz"),
                   CelulaListagem::expressao(8, [n = campo("NOME1")](DataSet& d) { return n->em(d).AsString().left(40); }),
                   moeda10(49, "LISTA1"), moeda10(60, "ULTIMOCUST"),
                   CelulaListagem::expressao(71, [lista1, custo](DataSet& d) {
                       // Computed again from the two amounts instead of reading dif. Nulls count
                       // as 0 here as in the query, so the printed value agrees with the sort
                       // order.
                       return Format(QStringLiteral("%10.2n"), {moeda(d, lista1) - moeda(d, custo)});
                   })}};
    // The bounds are compared byte by byte on the five levels, a NULL
    // level counting as "".
    std::vector<Campo> niveis;
    for (const char* n : {"Nivel1", "Nivel2", "Nivel3", "Nivel4", "Nivel5"})
        niveis.push_back(campo(n));
    // The level range is applied here, row by row, since the query filters only by branch and
    // SITUACAO. The five levels are joined as the bounds were and compared as one text: between
    // "AA01" and "AB99", "AA50" prints and "AC01" does not.
    c.imprime = [de, ate, niveis](DataSet& d) {
        QString k;
        for (const Campo& n : niveis)
            k += n->em(d).AsString();
        return lista_preco::comparaBytes(k, de) >= 0 && lista_preco::comparaBytes(k, ate) <= 0;
    };
    Query q(&b);
    // Sorted by rising difference: a product sold at 10 with a cost of 12 has -2 and comes before
    // one with a gain. Cod_Reduz settles ties, so the order is repeatable.
    q.SetSQL(QStringLiteral("SELECT Cod_Reduz, NOME1, LISTA1, ULTIMOCUST, Nivel1, Nivel2, Nivel3, Nivel4, Nivel5, "
                            "(COALESCE(LISTA1, 0) - COALESCE(ULTIMOCUST, 0)) AS dif FROM Estproma "
                            "WHERE Filial = :CodFil AND SITUACAO = '1' ORDER BY dif, Cod_Reduz"));
    q.ParamByName(QStringLiteral("CodFil"), contexto().FilialAtual);
    defineSoAvanca(q, true);
    return ExecutaListagem(motor, c, [&]() -> DataSet& {
        q.Open();
        return q;
    });
}

} // namespace krav
