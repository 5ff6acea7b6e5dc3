/*
 * Splits a document's value into instalments and turns the rows into a PlanoDesdobramento. mostra
 * comes first: it keeps the document, loads the choices and restores rows entered earlier. The two
 * simulations each work out pairs of days and value and hand them to simula, which replaces the
 * rows. continua accepts the rows only when they add up to the document's value, then fills
 * `plano`; cancela leaves an empty plan marked as cancelled. No receivable is saved here:
 * settlements are written when the plan's gravaBaixas is run with a transaction.
 */
#include "receivables/desdobramento_baixa.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "receivables/gravacao_baixa.h"
#include "receivables/leitura_receber.h"
#include "receivables/tabelas_receber.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace krav {

namespace {

const QString kDiferente = QStringLiteral("Valor Lançado diferente do valor da nota fiscal!!!");

} // namespace

DesdobBaixaLogica::DesdobBaixaLogica(Banco& b) : b_(b) {}

void DesdobBaixaLogica::mostra(const EntradaDesdobramento& e)
{
    // Kept because the simulations and continua work from this copy later.
    e_ = e;
    plano = PlanoDesdobramento();
    garanteTabelasReceber(b_);
    const int filial = e.documento.filial;
    vencimentos = leVencimentos(b_, std::nullopt);
    // Emptied before filling, as are the lists below, so showing a second document does not double
    // the choices.
    formas.clear();
    {
        QSqlQuery q = b_.executa(QStringLiteral("SELECT Codigo, Descricao, TipoTef FROM FormaPgt ORDER BY Codigo"));
        while (q.next())
            formas.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    }
    bancos.clear();
    {
        QSqlQuery q = b_.executa(QStringLiteral("SELECT Cod_Banco, ABREV FROM Banco WHERE Filial = ? ORDER BY Cod_Banco"), {filial});
        while (q.next())
            bancos.push_back({q.value(0).toInt(), q.value(1).toString()});
    }
    historicos.clear();
    {
        QSqlQuery q = b_.executa(QStringLiteral("SELECT Cod_Histo, DESC_HISTO FROM Histcc WHERE Tipo_Histo = '1' ORDER BY Cod_Histo"));
        while (q.next())
            historicos.push_back({q.value(0).toInt(), q.value(1).toString()});
    }
    {
        // The branch's default codes, which continua uses for rows without their own.
        QSqlQuery q = b_.executa(QStringLiteral("SELECT Cod_Histo, TDoc_Cod, Reduzido FROM Filial WHERE Filial = ?"), {filial});
        if (q.next())
            filial_ = {{QStringLiteral("Cod_Histo"), q.value(0)}, {QStringLiteral("TDoc_Cod"), q.value(1)},
                       {QStringLiteral("Reduzido"), q.value(2)}};
    }
    // Rows from an earlier pass come back with their labels and button state. Otherwise the list
    // starts empty and continuing stays disabled until a simulation has run.
    if (e.baixa) {
        linhas = e.baixa->linhas;
        totalLancado = e.baixa->totalLancado;
        totalNf = e.baixa->totalNf;
        continuarHabilitado = e.baixa->continuarHabilitado;
    } else {
        linhas.clear();
        totalNf = QStringLiteral("Total NF : ") + Format(QStringLiteral("%.2f"), {e.valor});
        mostraTotal();
        continuarHabilitado = false;
    }
    // "Cancelar" always leaves the document's receivables as they were.
    cancelarHabilitado = true;
    for (QString& d : dias)
        d.clear();
    vencimento.reset();
}

// The pointer leads into `formas`, so it holds only until mostra reloads that list. Null for an
// unknown code.
const FormaPagamento* DesdobBaixaLogica::forma(int codigo) const
{
    for (const FormaPagamento& f : formas)
        if (f.codigo == codigo)
            return &f;
    return nullptr;
}

Moeda DesdobBaixaLogica::total() const
{
    Moeda t;
    for (const LinhaBaixaDuplicata& l : linhas)
        t += l.valor;
    return t;
}

void DesdobBaixaLogica::mostraTotal()
{
    totalLancado = QStringLiteral("Total Lançado : ") + Format(QStringLiteral("%.2f"), {total()});
}

// Discards the current rows, including what was typed in them.
void DesdobBaixaLogica::simula(const std::vector<std::pair<int, Moeda>>& parcelas)
{
    linhas.clear();
    const QString nota = e_.cabecalho.value(QStringLiteral("Num_Nota")).toString();
    for (size_t n = 0; n < parcelas.size(); ++n) {
        LinhaBaixaDuplicata l;
        // Numbered from 1: note 1234 in three parts gives 1234-1, 1234-2 and 1234-3.
        l.duplicata = nota + QLatin1Char('-') + QString::number(n + 1);
        l.dataVen = hoje.addDays(parcelas[n].first);
        l.valor = parcelas[n].second;
        l.dataEmi = hoje;
        linhas.push_back(l);
    }
    // The first row takes what rounding left, over or under: 200.00 in
    // three gives 66.66 first, not a total of 200.01 nobody can leave.
    const Moeda t = total();
    // The whole difference goes to the first row, not just cents: parts of 50% and 30% of 100.00
    // make 80.00, so the first becomes 70.00.
    if (!linhas.empty() && t != e_.valor)
        linhas.front().valor += e_.valor - t;
    mostraTotal();
    continuarHabilitado = true;
}

bool DesdobBaixaLogica::simulaPorDia()
{
    // The filled fields are counted, then that many are read from the first one on, so they have
    // to be filled without gaps.
    int quantos = 0;
    for (const QString& d : dias)
        quantos += d.trimmed().isEmpty() ? 0 : 1;
    std::vector<std::pair<int, Moeda>> parcelas;
    for (int n = 0; n < quantos; ++n) {
        const std::optional<int> d = receber::leDias(n, dias[n]);
        // Leaves before simula, so the rows on screen stay as they were.
        if (!d)
            return false;
        // Every part gets the same rounded value and simula evens out the sum. `quantos` cannot be
        // zero inside this loop.
        parcelas.push_back({*d, ArredondaAbnt(2, e_.valor / quantos)});
    }
    simula(parcelas);
    return true;
}

bool DesdobBaixaLogica::simulaPorVencimento()
{
    std::vector<std::pair<int, Moeda>> parcelas;
    for (const Vencimento& v : vencimentos) {
        // With no condition chosen nothing matches, and simula then receives no parts and empties
        // the rows.
        if (!vencimento || v.codigo != *vencimento)
            continue;
        // Of the twelve slots only those with a percentage above zero count: 30% of 250.00 is 30 *
        // 250 / 100 = 75.00.
        for (int n = 0; n < 12; ++n)
            if (v.percentual[n] > Moeda())
                parcelas.push_back({v.dias[n], ArredondaAbnt(2, v.percentual[n] * e_.valor / Moeda::deInteiro(100))});
    }
    simula(parcelas);
    return true;
}

bool DesdobBaixaLogica::continua()
{
    mostraTotal();
    // Compared exactly, as rows may have changed since a simulation. A refusal leaves `plano`
    // untouched.
    if (total() != e_.valor) {
        dialogos().mostra(kDiferente);
        return false;
    }
    const Contexto& ctx = contexto();
    const QVariantMap& c = e_.cabecalho;
    // Finds a header field whatever the case of its key; a missing one gives an invalid QVariant,
    // which toInt() turns into 0.
    const auto campo = [&c](const char* nome) {
        for (auto it = c.cbegin(); it != c.cend(); ++it)
            if (it.key().compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                return it.value();
        return QVariant();
    };
    DocumentoDuplicatas doc = e_.documento;
    doc.cliente = campo("Cod_Clifor").toInt();
    plano = PlanoDesdobramento();
    plano.substitui = doc;
    plano.chavesVencimento = true;
    std::vector<BaixaPreparada> baixas;
    // A row's own code wins when above zero: 0 with a branch default of 12 gives 12.
    const auto acima = [](int v, const QVariant& padrao) { return v > 0 ? QVariant(v) : padrao; };
    for (LinhaBaixaDuplicata& l : linhas) {
        // The balance starts at the full value even for rows paid at once, since the settlement
        // brings it down. Year and month follow the due date.
        QVariantMap d{{"Filial", doc.filial},
                      {"SISTEMA", doc.sistema},
                      {"Cod_Clifor", doc.cliente},
                      {"DUPLICATA", l.duplicata},
                      {"DATA_ENT", doc.entrada},
                      {"Nota", doc.numNota},
                      {"VALOR", l.valor.paraDouble()},
                      {"DATA_EMI", l.dataEmi},
                      {"DATA_VEN", l.dataVen},
                      {"Cod_Histo", acima(l.codHisto, filial_.value(QStringLiteral("Cod_Histo")))},
                      {"TDoc_Cod", acima(l.tdocCod, filial_.value(QStringLiteral("TDoc_Cod")))},
                      {"Reduzido", acima(l.reduzido, filial_.value(QStringLiteral("Reduzido")))},
                      {"VALOR_NOTA", e_.valor.paraDouble()},
                      {"OBS1", l.obs1},
                      {"OBS2", l.obs2},
                      {"Saldo", l.valor.paraDouble()},
                      {"Data_VcOri", l.dataVen},
                      {"Usuario", ctx.UsuarioAtual},
                      {"Ano", l.dataVen.year()},
                      {"Mes", l.dataVen.month()}};
        // Left out of the map when not above zero, as are the next two, so no 0 is passed as a
        // code.
        if (l.codBanco > 0)
            d.insert(QStringLiteral("Cod_Banco"), l.codBanco);
        if (l.codCCusto > 0)
            d.insert(QStringLiteral("Cod_CCusto"), l.codCCusto);
        if (l.codContab > 0)
            d.insert(QStringLiteral("COD_CONTAB"), l.codContab);
        // Holds for a single row due today; one of several rows due today does not get it.
        if (linhas.size() == 1 && l.dataVen == hoje)
            d.insert(QStringLiteral("TIPO_VCTO"), QStringLiteral("A"));
        // An unknown form gives null, and the row then stays open without a settlement.
        const FormaPagamento* f = forma(l.formaPag);
        // Paid at once: settled through the settlement writer, the balance
        // rebuilt from the row (its history decides), never set by hand.
        if (f && f->tipoTef > 0 && f->tipoTef != 4) {
            BaixaPreparada b;
            b.duplicata = {doc.filial, doc.sistema, doc.cliente, l.duplicata, doc.entrada};
            b.principal = {{"DATA_PAG", doc.entrada},       {"VALOR", l.valor.paraDouble()}, {"DATA_LANC", doc.entrada},
                           {"NR_CHEQUE", l.nroCheque},      {"Cod_Banco", l.codBanco},      {"FormaPagto", l.formaPag},
                           {"Cod_Histo", l.codHistBaixa}};
            // The plan's own copy of the settlement adds the receivable's key and sequence 1; the
            // writer gets the key through `b.duplicata`.
            QVariantMap linha = b.principal;
            linha.insert({{"Filial", doc.filial}, {"SISTEMA", doc.sistema}, {"Cod_Clifor", doc.cliente},
                          {"DUPLICATA", l.duplicata}, {"DATA_ENT", doc.entrada}, {"Num_Seq", 1}});
            plano.baixas.push_back(linha);
            baixas.push_back(b);
        }
        plano.duplicatas.push_back(d);
    }
    // Captured by value because the function runs after continua has returned. It stays unset when
    // no row is paid at once.
    if (!baixas.empty())
        plano.gravaBaixas = [baixas, dia = hoje](Transacao& tr) {
            for (const BaixaPreparada& b : baixas)
                GravaBaixa(tr, b, dia);
        };
    return true;
}

bool DesdobBaixaLogica::cancela()
{
    // Only the plan is dropped; the rows remain.
    mostraTotal();
    plano = PlanoDesdobramento();
    plano.cancelado = true;
    return true;
}

} // namespace krav
