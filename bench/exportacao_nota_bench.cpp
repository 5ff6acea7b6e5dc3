// The support export of the 100-item document (fifteen tables written as
// Paradox files: the registries whole, the document's headers, items and
// installments by its key), beside the same rows read through the SQLite C
// API and written with the same Paradox writer, so the ratio measures the
// reading; on a company of a million items (KRAV_BENCH_ITENS sets another
// size). Then one item's description correction (lock, the item's update
// and its audit row in one transaction), alone: its median, compared
// between a small and a large company, shows it follows the document's
// rows and not the tables'.

#include "comum/copias_documento.h"
#include "comum/empresa_gerada.h"
#include "comum/filial_fatura.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/tela/correcoes_nota.h"
#include "invoicing/tela/exportacao_nota.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/movfatura_logica.h"
#include "services/tabela_paradox.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace krav;

namespace {

using Empresa = bench::EmpresaComDocumento;

/// The tables of the export in its order, with the key columns of the
/// document's rows (none: the whole table).
struct TabelaCrua {
    const char* tabela;
    // The column holding the note's number, which is Nota in Duplicat and Num_Nota in the others.
    // A null here is what marks a table read whole.
    const char* nota;
    // The entry date's column, set whenever nota is, since the WHERE uses both.
    const char* data;
};
const TabelaCrua kTabelas[] = {
    {"estproma", nullptr, nullptr},         {"PrecoCli", nullptr, nullptr},
    {"AliqBase", nullptr, nullptr},         {"ALIQBASE_Importacao", nullptr, nullptr},
    {"Clifor", nullptr, nullptr},           {"Filial", nullptr, nullptr},
    {"Pdcps", nullptr, nullptr},            {"Pdcpi", nullptr, nullptr},
    {"Pdcpo", nullptr, nullptr},            {"BaixaDpl", nullptr, nullptr},
    {"Notas", "Num_Nota", "DT_ENTRADA"},    {"Notai", "Num_Nota", "DT_ENTRADA"},
    {"Notas3", "Num_Nota", "DT_ENTRADA"},   {"Notai3", "Num_Nota", "DT_ENTRADA"},
    {"Duplicat", "Nota", "Data_Ent"},
};

// The note type, element 2 of the key, is not passed on. The bare SQL leaves it out of its WHERE
// too, so both sides select by branch, note, client and date.
DocumentoExportado documento(const Empresa& e)
{
    return {e.chave[0].toInt(), e.chave[1].toInt(), e.chave[3].toInt(), e.chave[4].toDate()};
}

void prepara(Banco& b, const Empresa& e)
{
    registraTabelasMovPed();
    registraTabelasFatura();
    registraTabelasGravacaoNota();
    b.garanteTabela(QStringLiteral("Filial"));
    // Inserts the branch only when it is missing, so preparing an already prepared company adds
    // nothing. The key is passed twice, once for the value and once for the test.
    b.executa(QStringLiteral("INSERT INTO Filial (Filial) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM Filial WHERE Filial = ?)"),
              {e.chave[0], e.chave[0]});
    // The export makes the tables it reads that the company lacks, so the
    // bare side finds them too.
    QTemporaryDir d;
    // The files of this export are thrown away with the temporary folder; what counts is the
    // tables it leaves in the company.
    const QString erro = ExportaNotaSuporte(b, documento(e), d.path());
    if (!erro.isEmpty())
        std::fprintf(stderr, "exportação: %s\n", qPrintable(erro));
}

// Built on the first call, which main makes during the setup, and shared by the three benchmarks.
Empresa& empresa()
{
    static Empresa e = bench::empresaPreparada("exportacao_nota", prepara);
    return e;
}

// One temporary folder for the whole process, removed when it ends. Each side writes in a
// subfolder of its own, so neither overwrites the other's files.
QTemporaryDir& pasta()
{
    static QTemporaryDir d;
    return d;
}

void BM_ExportacaoNota(benchmark::State& st)
{
    Empresa& e = empresa();
    const DocumentoExportado doc = documento(e);
    const QString destino = pasta().filePath(QStringLiteral("krav"));
    for (auto _ : st) {
        // The whole export is timed, files included. Each repetition writes to the same
        // destination as the one before.
        const QString erro = ExportaNotaSuporte(bancoEmpresa(), doc, destino);
        if (!erro.isEmpty()) {
            st.SkipWithError(qPrintable(erro));
            break;
        }
    }
}

/// A column's value as the writer takes it, by its declared type.
QVariant valorCru(sqlite3_stmt* s, int c, TipoCampo tipo)
{
    // Tested first because SQLite converts NULL to 0 or to no text, and the writer would then get
    // a value where the column has none.
    if (sqlite3_column_type(s, c) == SQLITE_NULL)
        return QVariant();
    auto texto = [&] {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
    };
    switch (tipo) {
    case TipoCampo::Smallint:
    case TipoCampo::Integer:
    case TipoCampo::AutoInc:
    case TipoCampo::Boolean:
        return QVariant(qlonglong(sqlite3_column_int64(s, c)));
    case TipoCampo::Float:
        return sqlite3_column_double(s, c);
    case TipoCampo::Currency:
    case TipoCampo::BCD:
        // Money is rounded to four decimals: 12.34567 becomes 123457 / 10000, that is 12.3457.
        return std::round(sqlite3_column_double(s, c) * 10000.0) / 10000.0;
    case TipoCampo::Date:
        // Only the first ten characters are parsed, so a date stored with a time, such as
        // 2024-03-05 00:00:00, is still read as a date.
        return QDate::fromString(texto().left(10), Qt::ISODate);
    case TipoCampo::Time:
        return QTime::fromString(texto(), Qt::ISODateWithMs);
    case TipoCampo::DateTime:
        return QDateTime::fromString(texto(), Qt::ISODateWithMs);
    case TipoCampo::Blob:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c));
    default: {
        const QString t = texto();
        // Empty text is handed over as null, so the two cases look the same to the writer.
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    }
}

void BM_ExportacaoNotaSqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::SqlCru c(e.arquivo);
    const QDir destino(pasta().filePath(QStringLiteral("sql")));
    QDir().mkpath(destino.path());
    // Lives until the function returns, which lets the loop bind it with SQLITE_STATIC and no
    // copy.
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    // Statements and field lists made once, outside the timing.
    struct Preparada {
        std::string sql;
        const DefTabela* def;
        std::vector<CampoParadox> campos;
        bool memo;
        QString arquivo;
        bool documento;
    };
    std::vector<Preparada> tabelas;
    for (const TabelaCrua& t : kTabelas) {
        const DefTabela& def = Catalogo::global().obtem(QString::fromLatin1(t.tabela));
        std::string sql = "SELECT ";
        bool memo = false;
        // The columns are named in the catalogue's order instead of using *, so column k of the
        // result is campos[k] of the definition. The conversion and the Paradox field list both
        // rely on that match.
        for (size_t k = 0; k < def.campos.size(); ++k) {
            sql += (k ? ", \"" : "\"") + def.campos[k].nome.toStdString() + "\"";
            // A single Memo or Blob column is enough for the table to need the .MB file beside its
            // .db.
            memo = memo || def.campos[k].tipo == TipoCampo::Memo || def.campos[k].tipo == TipoCampo::Blob;
        }
        sql += std::string(" FROM ") + t.tabela;
        // Only the document's tables get a WHERE. Its four parameters are branch, note, client and
        // date, bound in that order in the loop.
        if (t.nota)
            sql += std::string(" WHERE Filial = ? AND ") + t.nota + " = ? AND Cod_Clifor = ? AND " + t.data + " = ?";
        tabelas.push_back({sql, &def, camposParadox(def), memo, QStringLiteral("BKP_%1").arg(QLatin1String(t.tabela)),
                           t.nota != nullptr});
    }
    for (auto _ : st) {
        for (const Preparada& t : tabelas) {
            // Creating and closing the file are inside the timing, since the program's export also
            // has to write its files.
            TabelaParadox arquivo;
            arquivo.cria(destino.filePath(t.arquivo + QStringLiteral(".db")), t.campos, 0,
                         t.memo ? destino.filePath(t.arquivo + QStringLiteral(".MB")) : QString());
            sqlite3_stmt* s = c.prepara(t.sql.c_str());
            if (t.documento) {
                sqlite3_bind_int(s, 1, e.chave[0].toInt());
                sqlite3_bind_int(s, 2, e.chave[1].toInt());
                sqlite3_bind_int(s, 3, e.chave[3].toInt());
                sqlite3_bind_text(s, 4, data.constData(), int(data.size()), SQLITE_STATIC);
            }
            const int n = int(t.def->campos.size());
            QVariantList linha;
            while (sqlite3_step(s) == SQLITE_ROW) {
                // The list is reused from row to row and must be emptied, or the values of earlier
                // rows would be written again.
                linha.clear();
                for (int k = 0; k < n; ++k)
                    linha << valorCru(s, k, t.def->campos[size_t(k)].tipo);
                arquivo.insere(linha);
            }
            arquivo.fecha();
        }
    }
}

/// The correction's questions answered: a new text each time, confirmed.
class DialogosCorrecao : public Dialogos {
public:
    Botao mensagem(const Pergunta& p) override
    {
        // Compares only the start of the question, so whatever text follows it does not matter.
        // Any other question stops the run.
        if (p.texto.startsWith(QStringLiteral("Confirma alteração da descrição deste item?")))
            return Botao::Sim;
        std::fprintf(stderr, "pergunta inesperada: %s\n", qPrintable(p.texto));
        std::abort();
    }
    std::optional<QString> entrada(const QString&, const QString&, const QString& atual, bool) override
    {
        // The answer differs from the current text in every case: A is answered with B, and
        // anything else with A. The correction thus has a real change to write in each repetition.
        return atual == QLatin1String("DESCRICAO CORRIGIDA A") ? QStringLiteral("DESCRICAO CORRIGIDA B")
                                                                : QStringLiteral("DESCRICAO CORRIGIDA A");
    }
    int executa(QDialog&) override { return 0; }
};

void BM_CorrecaoDescricaoItem(benchmark::State& st)
{
    Empresa& e = empresa();
    instalaDialogos(std::make_unique<DialogosCorrecao>());
    bench::abreFilialFatura(e.chave[0].toInt());
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica logica(tela, DMMovPed());
    // Grants every permission asked for, so the correction does not depend on the users registered
    // in the company.
    logica.temPermissao = [](const QString&, bool) { return true; };
    JanelaFaturaLogica janela(logica, DMMovPed());
    Table& n = DMMovPed().TNotas;
    Table& i = DMMovPed().TNotai;
    if (!n.Active())
        n.Open();
    // The document and its item are located once, before the loop, so finding them is not part of
    // the measured time. Each return here reports the error before any repetition has run.
    if (!n.FindKey(e.chave)) {
        st.SkipWithError("documento não encontrado");
        return;
    }
    if (!i.Active())
        i.Open();
    i.Refresh();
    if (!i.Locate(QStringLiteral("Num_Item"), 1)) {
        st.SkipWithError("item não encontrado");
        return;
    }
    for (auto _ : st) {
        // Each repetition leaves the item with the text the next one will replace, so nothing
        // needs restoring in between.
        if (!CorrecoesNota(janela).AlterarDescriodoItem1Click()) {
            st.SkipWithError("a descrição não foi corrigida");
            break;
        }
    }
}

BENCHMARK(BM_ExportacaoNota)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportacaoNotaSqlCru)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrecaoDescricaoItem)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Only the export has a bare side to be compared with; the correction is left out of the
    // pairs. The company is prepared by the function passed last.
    return bench::executaBenchmarks(argc, argv, {{"BM_ExportacaoNota", "BM_ExportacaoNotaSqlCru"}}, [] { empresa(); });
}
