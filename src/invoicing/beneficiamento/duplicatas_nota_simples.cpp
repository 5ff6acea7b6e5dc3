/*
 * Rebuilds the instalments of one invoice in `Duplicat` and checks their sum afterwards. The
 * rebuild reads the old rows, the typed fields and the header first, then turns them into a plan
 * with no database access, and only then opens a transaction that deletes, updates the header and
 * inserts. The amount due comes from one function used by both the rebuild and the sum check, so
 * the two agree as long as the caller passes the same totals. Each `Duplicat` row written or
 * deleted has its `duplica2` key handled beside it in the same transaction.
 */
#include "invoicing/beneficiamento/duplicatas_nota_simples.h"

#include "core/arredondamento.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dialeto.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "services/duplica2.h"

#include <algorithm>
#include <cmath>

namespace krav {

// Document 1234 with suffix "-2" gives "0001234-2". Seven is a minimum width: a longer number is
// kept whole, not cut.
QString numeroDuplicataSimples(int numNota, const QString& sufixo)
{
    return QStringLiteral("%1").arg(numNota, 7, 10, QLatin1Char('0')) + sufixo;
}

// Works only on its arguments. The transfer share is taken out of `valor` first, the rest is split
// evenly, and rounding differences go to the last ordinary instalment, so the parts add up to the
// amount passed in.
PlanoDuplicatasSimples planoDuplicatasSimples(const std::array<int, 6>& dias, Moeda percentualTransferencia,
                                              Moeda valor, const QDate& entrada)
{
    PlanoDuplicatasSimples p;
    const int n = int(std::count_if(dias.begin(), dias.end(), [](int d) { return d != 0; }));
    std::optional<ParcelaNotaSimples> transferencia;
    if (percentualTransferencia != Moeda()) {
        Moeda t = ArredondaAbnt(2, valor * percentualTransferencia / 100);
        // A share under 1.00 is dropped and stays in the amount to split: 1% of 50.00 is 0.50, so
        // no "TI" instalment is made.
        if (t < Moeda::deInteiro(1))
            t = Moeda();
        valor -= t;
        if (t != Moeda()) {
            // Due on the last day of the month before the date 31 days on.
            const QDate adiante = entrada.addDays(31);
            // Entry on 10 March: 31 days on is 10 April, and taking off its 10 days gives 31
            // March, so `dias` is 21.
            const QDate fimMes = adiante.addDays(-adiante.day());
            transferencia = ParcelaNotaSimples{QStringLiteral("TI"), int(entrada.daysTo(fimMes)), t, true};
        }
    }
    // Days 30, 60 and 90 give "030060090". The transfer instalment adds nothing to this text.
    for (int i = 0; i < n; ++i)
        p.prazo += QStringLiteral("%1").arg(dias[size_t(i)], 3, 10, QLatin1Char('0'));

    if (n > 0) {
        // 100.00 over three days gives 33.33 each and leaves 0.01, which makes the last one 33.34.
        // Over six days each is 16.67, two cents too much in total, so the last becomes 16.65.
        const Moeda parcela = ArredondaAbnt(2, valor / qint64(n));
        for (size_t i = 0; i < dias.size(); ++i) {
            if (dias[i] == 0) {
                // The first zero day ends the list, and whatever is still unassigned joins the
                // last instalment made. Clearing `valor` afterwards keeps the check after the loop
                // from adding it twice.
                if (!p.parcelas.empty())
                    p.parcelas.back().valor += valor;
                valor = Moeda();
                break;
            }
            p.parcelas.push_back({QStringLiteral("-%1").arg(i + 1), dias[i], parcela, false});
            valor -= parcela;
        }
        // Reached with a remainder when all six days are filled, since the loop then ends without
        // meeting a zero.
        if (valor != Moeda() && !p.parcelas.empty())
            p.parcelas.back().valor += valor;
    }
    if (transferencia)
        p.parcelas.push_back(*transferencia);
    // Suffixes are already set, so the survivors keep their positions: 0.01 over three days rounds
    // to 0.00 each, the cent goes to the last, and only "-3" remains.
    std::erase_if(p.parcelas, [](const ParcelaNotaSimples& x) { return x.valor == Moeda(); });
    return p;
}

// Labour 500.00 with a 50.00 discount on it and a 200.00 note whose nature makes receivables gives
// 650.00. A discount that does not fall on the labour is left out of this sum.
Moeda valorDevidoNotaSimples(const EntradaDuplicatasSimples& e, Moeda vlrNota, bool naturezaGera)
{
    Moeda a = e.totalMaoDeObra;
    if (e.descontoNaMaoDeObra)
        a -= e.desconto;
    if (naturezaGera)
        a += vlrNota;
    return a;
}

namespace {

/// The document's receivables (branch, "0", client, entry date, number).
QVariantList valoresDuplicatas(Banco& b, const ChaveDocumento& k)
{
    // The order must follow the four placeholders of `kOndeDuplicatas`; the "0" is a literal in
    // that text and takes no value.
    return {k.filial, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date), k.numNota};
}
// The columns carry the alias `d`, so a query using this condition must name the table `Duplicat
// d`.
const QString kOndeDuplicatas =
    QStringLiteral("d.Filial = ? AND d.SISTEMA = '0' AND d.Cod_Clifor = ? AND d.DATA_ENT = ? AND d.Nota = ?");

// The definitions are registered before the tables are requested, because `garanteTabela` receives
// nothing but a name. Both database entry points call this before their first query.
void garanteTabelas(Banco& b)
{
    registraTabelasFilial();
    registraTabelasFatura();
    defineTabelaDuplica2();
    for (const char* t : {"Notas", "Natuoper", "Filial", "Duplicat", "Baixadpl", "duplica2"})
        b.garanteTabela(QString::fromLatin1(t));
}

// The due date is kept because the `duplica2` key includes it; the number alone would be enough
// for the `Duplicat` row.
struct Existente {
    QString numero;
    QDate vencimento;
};

/// The old receivables; nullopt (its message shown) when one is settled.
std::optional<std::vector<Existente>> existentes(Banco& b, const ChaveDocumento& k)
{
    std::vector<Existente> r;
    bool baixada = false;
    // The subquery marks each row that has a settlement in `Baixadpl`. One marked row is enough to
    // refuse the whole rebuild, while a document with no receivables yields an empty list, not
    // nullopt.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT d.DUPLICATA, d.DATA_VEN, CASE WHEN EXISTS (SELECT 1 FROM Baixadpl x WHERE "
                                  "x.Filial = d.Filial AND x.SISTEMA = d.SISTEMA AND x.Cod_Clifor = d.Cod_Clifor AND "
                                  "x.DUPLICATA = d.DUPLICATA AND x.DATA_ENT = d.DATA_ENT) THEN 1 ELSE 0 END "
                                  "FROM Duplicat d WHERE ") +
                       kOndeDuplicatas + QStringLiteral(" ORDER BY d.DUPLICATA"),
                   valoresDuplicatas(b, k), [&](const LinhaConsulta& q) {
                       r.push_back({q.texto(0), q.data(1)});
                       baixada = baixada || q.inteiro(2) != 0;
                   });
    if (baixada) {
        dialogos().erro(QStringLiteral("Impossivel alterar NF com duplicata ja baixada"));
        return std::nullopt;
    }
    return r;
}

/// A typed whole number of days (empty = 0); nullopt after the
/// conversion message.
std::optional<int> leDias(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    // The whole text must be a number: "30.5" or "30d" is refused, not shortened to 30.
    const int v = t.toInt(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("'%1' is not a valid integer value").arg(texto));
        return std::nullopt;
    }
    return v;
}

// Reads the transfer percentage, with an empty field counting as 0, which means no transfer
// instalment. Nullopt means a message was already shown.
std::optional<Moeda> lePercentual(const QString& texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return Moeda();
    // "2,5" and "2.5" read alike. A thousands separator is not supported: "1.234,5" becomes
    // "1.234.5" and is refused.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > 1e9) {
        dialogos().erro(QStringLiteral("'%1' is not a valid floating point value").arg(texto));
        return std::nullopt;
    }
    return Moeda::deDouble(v);
}

// Everything the rebuild takes from the header, its nature and its branch, read once before the
// transaction starts.
struct DadosCabecalho {
    Moeda vlrNota, vlrIcms, vlrIpi, frete, comissao;
    int vendedor = 0, banco = 0, tdoc = 0, historico = 0, reduzido = 0, centroCusto = 0;
    QDate emissao;
    bool naturezaGera = false;
};

// The outer joins keep a header whose nature or branch row does not exist; without a nature row
// `naturezaGera` is false. Nullopt therefore means that the header itself was not found.
std::optional<DadosCabecalho> leCabecalho(Banco& b, const ChaveDocumento& k)
{
    std::optional<DadosCabecalho> r;
    ConsultaLinhas(
        b,
        QStringLiteral("SELECT n.VLR_NOTA, n.VLR_ICMS, n.VLR_IPI, n.FRETE_NO, n.Comis1_Dupli, n.Cod_Vend1, n.Cod_Banco, "
                       "f.TDoc_Cod, f.Cod_Histo, f.Reduzido, f.Cod_CCusto, n.DT_EMISSAO, o.GERA_DUPL "
                       "FROM Notas n LEFT JOIN Natuoper o ON o.Cod_NatOpe = n.Nat_Oper AND "
                       "o.COMPLNATOP = COALESCE(n.COMPLNATOP, '') LEFT JOIN Filial f ON f.Filial = n.Filial "
                       "WHERE n.Filial = ? AND n.Num_Nota = ? AND n.Tipo_Nota = ? AND n.Cod_Clifor = ? AND n.DT_ENTRADA = ?"),
        valoresChaveNota(b, k), [&](const LinhaConsulta& q) {
            // The indexes below follow the order of the SELECT list, so a column inserted in its
            // middle shifts all those after it.
            DadosCabecalho c;
            auto m = [&](int i) { return Moeda::deDouble(q.real(i)); };
            c.vlrNota = m(0);
            c.vlrIcms = m(1);
            c.vlrIpi = m(2);
            c.frete = m(3);
            c.comissao = m(4);
            c.vendedor = int(q.inteiro(5));
            c.banco = int(q.inteiro(6));
            c.tdoc = int(q.inteiro(7));
            c.historico = int(q.inteiro(8));
            c.reduzido = int(q.inteiro(9));
            c.centroCusto = int(q.inteiro(10));
            c.emissao = q.data(11);
            c.naturezaGera = q.texto(12) == QLatin1String("S");
            r = c;
        });
    return r;
}

} // namespace

// The checks have a fixed order that decides the result: a settled receivable wins over an empty
// first day, and that wins over a bad percentage or day.
ResultadoDuplicatasSimples GeraDuplicatasNotaSimples(Banco& b, const ChaveDocumento& k,
                                                     const EntradaDuplicatasSimples& e)
{
    garanteTabelas(b);
    const std::optional<std::vector<Existente>> antigas = existentes(b, k);
    if (!antigas)
        return ResultadoDuplicatasSimples::Baixada;
    // Only the first field is tested and no message is shown. Leaving here keeps the old
    // receivables and the header's `Prazo` untouched.
    if (e.dias[0].trimmed().isEmpty())
        return ResultadoDuplicatasSimples::SemPrazo;
    const std::optional<Moeda> percentual = lePercentual(e.transferencia);
    if (!percentual)
        return ResultadoDuplicatasSimples::Recusada;
    // Every day is read and checked before the old receivables go: the
    // original deleted them first and then could stop on a bad day, on
    // six empty days, or write none after a first day of 0.
    std::array<int, 6> dias{};
    for (size_t i = 0; i < dias.size(); ++i) {
        const std::optional<int> d = leDias(e.dias[i]);
        if (!d)
            return ResultadoDuplicatasSimples::Recusada;
        dias[i] = *d;
    }
    // A typed "0" gets past the empty-field test above and is stopped here, so the plan below has
    // at least one ordinary day.
    if (dias[0] == 0) {
        dialogos().erro(QStringLiteral("Dias de prazo em branco"));
        return ResultadoDuplicatasSimples::Recusada;
    }
    const std::optional<DadosCabecalho> c = leCabecalho(b, k);
    if (!c)
        return ResultadoDuplicatasSimples::Recusada;
    const Moeda devido = valorDevidoNotaSimples(e, c->vlrNota, c->naturezaGera);
    const PlanoDuplicatasSimples plano = planoDuplicatasSimples(dias, *percentual, devido, k.dtEntrada);

    // Identifies the locks taken by this call, so that `liberaTudo` can release them on success
    // and on failure.
    const quint64 dono = novoDonoNotaSimples();
    auto d = [](Moeda v) { return v.paraDouble(); };
    auto data = [&](const QDate& x) { return x.isValid() ? b.paraMotor(x, TipoCampo::Date) : QVariant(); };
    try {
        // The header's lock is taken in the transaction (a refusal writes
        // nothing); see CalculaTotaisNotaSimples for when it is released.
        Transacao tr(b);
        // Throwing sends a refused lock through the same catch as a failed write: release,
        // message, `Recusada`.
        if (!b.travaRegistro(QStringLiteral("Notas"), textoCabecalhoNota(k), dono))
            throw ErroRegistroBloqueado();
        for (const Existente& x : *antigas) {
            // This needs the old due date, not the new one, since the old key was built with it.
            ExcluiDuplica2(b, {k.filial, QStringLiteral("0"), x.vencimento, x.numero, k.codClifor, k.dtEntrada});
            b.executaPreparada(QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? "
                                              "AND DATA_ENT = ? AND DUPLICATA = ?"),
                               {k.filial, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date), x.numero});
        }
        // `Transf_Icms` receives the percentage as typed, not the amount calculated from it.
        b.executaPreparada(QStringLiteral("UPDATE Notas SET Transf_Icms = ?, Prazo = ?") + OndeDocumentoNota,
                           QVariantList{d(*percentual), plano.prazo.isEmpty() ? QVariant() : QVariant(plano.prazo)} +
                               valoresChaveNota(b, k));
        // The invoice's ICMS, IPI, freight and goods value go on the first instalment written and
        // no other, so adding up the rows counts them once.
        bool primeira = true;
        for (const ParcelaNotaSimples& p : plano.parcelas) {
            const QString numero = numeroDuplicataSimples(k.numNota, p.sufixo);
            const QDate vencimento = c->emissao.isValid() ? c->emissao.addDays(p.dias) : QDate();
            // A row of another document under the same key is taken over,
            // as the original edited it in place.
            b.executaPreparada(QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? "
                                              "AND DATA_ENT = ? AND DUPLICATA = ?"),
                               {k.filial, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date), numero});
            // The values must stay in the order of `campos`, skipping `SISTEMA` and `DEVE_JURO`,
            // which are literals in `marcas`. The instalment's value is bound twice because the
            // opening `Saldo` equals `VALOR`.
            QVariantList v{k.filial,  k.codClifor,   numero,         b.paraMotor(k.dtEntrada, TipoCampo::Date),
                           data(vencimento), d(p.valor), d(p.valor), c->vendedor,
                           k.numNota, c->tdoc,       p.transferencia ? 99999999 : c->banco,
                           b.paraMotor(k.dtEntrada, TipoCampo::Date), d(c->comissao), c->historico, c->reduzido,
                           c->centroCusto};
            QString campos = QStringLiteral("Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, DATA_VEN, VALOR, Saldo, "
                                            "Cod_Vend1, Nota, TDoc_Cod, Cod_Banco, DATA_EMI, COMISS1, Cod_Histo, "
                                            "Reduzido, Cod_CCusto, DEVE_JURO");
            QString marcas = QStringLiteral("?, '0', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N'");
            if (primeira) {
                campos += QStringLiteral(", VALOR_ICMS, VALOR_IPI, Vlr_Frete, VALOR_MERC");
                marcas += QStringLiteral(", ?, ?, ?, ?");
                // The last value is what remains for the goods: a note of 1000.00 with 50.00 IPI
                // and 30.00 freight gives 920.00.
                v << d(c->vlrIcms) << d(c->vlrIpi) << d(c->frete) << d(c->vlrNota - c->vlrIpi - c->frete);
            }
            b.executaPreparada(QStringLiteral("INSERT INTO Duplicat (%1) VALUES (%2)").arg(campos, marcas), v);
            // Uses the same number and due date as the row just inserted, so a later rebuild can
            // find this key from the stored row.
            AtualizaDuplica2(b, {k.filial, QStringLiteral("0"), vencimento, numero, k.codClifor, k.dtEntrada});
            primeira = false;
        }
        dialeto::liberaComACadeia(b, dono);
        tr.confirma();
    } catch (const std::exception& ex) {
        b.liberaTudo(dono);
        dialogos().erro(QString::fromUtf8(ex.what()));
        return ResultadoDuplicatasSimples::Recusada;
    }
    b.liberaTudo(dono);
    return ResultadoDuplicatasSimples::Geradas;
}

// Adds up the stored rows, not a plan, so changes made to them after the rebuild count too. A
// header that is not found counts as 0 due, which no rows at all satisfy.
bool conferaSomaDuplicatasSimples(Banco& b, const ChaveDocumento& k, const EntradaDuplicatasSimples& e)
{
    garanteTabelas(b);
    const std::optional<DadosCabecalho> c = leCabecalho(b, k);
    const Moeda devido = c ? valorDevidoNotaSimples(e, c->vlrNota, c->naturezaGera) : Moeda();
    Moeda soma;
    ConsultaLinhas(b, QStringLiteral("SELECT d.VALOR FROM Duplicat d WHERE ") + kOndeDuplicatas, valoresDuplicatas(b, k),
                   [&](const LinhaConsulta& q) { soma += Moeda::deDouble(q.real(0)); });
    // The comparison allows no tolerance; it can hold because the plan puts every leftover cent on
    // the last instalment.
    if (soma == devido)
        return true;
    dialogos().avisa(QStringLiteral("Somatório das das duplicatas difere da nota"));
    return false;
}

} // namespace krav
