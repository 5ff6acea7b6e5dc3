// The counter's deletion of an incomplete sale ("Excluir Nota") of 100
// items in a company of a million items (KRAV_BENCH_ITENS sets another
// size): the header's lock, the items and extension rows deleted, the
// deleted-sale row numbered under its lock, the header deleted and each
// balance key rebuilt from its months' items, one transaction; beside the
// same lock, reads, writes and rebuild in bare SQL on the SQLite C API.
// The document is put back from copies kept in the file before each
// round, outside the timing.

#include "comum/copias_documento.h"
#include "comum/empresa_gerada.h"
#include "comum/filial_fatura.h"
#include "comum/relator.h"
#include "comum/saldo_cru.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "pos/operacoes_balcao.h"
#include "products/tabelas_produtos.h"

#include <benchmark/benchmark.h>
#include <set>
#include <sqlite3.h>
#include <tuple>

using namespace krav;

namespace {

using Empresa = bench::EmpresaComDocumento;

// One list drives the tables ensured, the copies kept and the restore, so a table added here takes
// part in all three.
const char* const kCopias[] = {"Notas", "NOTAS3", "Notai", "NOTAI3", "ExcVenda"};

// The condition is complete text with the values written in, as it serves both the Banco and the
// bare connection. ExcVenda is matched by invoice number alone, since the row written for a
// deleted sale does not carry the rest of the key.
QString linhasDoDocumento(const Empresa& e, const QString& tabela)
{
    if (tabela == QLatin1String("ExcVenda"))
        return QStringLiteral("Num_Nota = %1").arg(e.chave[1].toInt());
    return QStringLiteral("Filial = %1 AND Num_Nota = %2 AND Tipo_Nota = %3 AND Cod_Clifor = %4 AND DT_ENTRADA = '%5'")
        .arg(e.chave[0].toInt())
        .arg(e.chave[1].toInt())
        .arg(e.chave[2].toInt())
        .arg(e.chave[3].toInt())
        .arg(e.chave[4].toDate().toString(Qt::ISODate));
}

void prepara(Banco& b, const Empresa& e)
{
    registraTabelasFilial();
    registraTabelasFatura();
    registraTabelasMovPed();
    registraTabelasProdutos();
    registraTabelasBalcao();
    for (const char* t : kCopias)
        b.garanteTabela(QString::fromLatin1(t));
    // These tables are needed by the deletion but are not among the saved copies.
    for (const char* t : {"Filial", "Clifor", "Sldpr", "HISTEST", "Duplicat", "Baixadpl"})
        b.garanteTabela(QString::fromLatin1(t));
    // Copies already in the file are kept. Taking them again could save the document in a
    // half-deleted state left by a run that was cut short.
    if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'copia_Notas'")).toInt() > 0)
        return;
    // All copies are committed together, so finding copia_Notas means that the others are there as
    // well.
    Transacao tr(b);
    bench::guardaCopias(b, "copia_", kCopias, [&](const QString& t) { return linhasDoDocumento(e, t); });
    tr.confirma();
}

Empresa& empresa()
{
    static Empresa e = bench::empresaPreparada("exclui_venda", prepara);
    return e;
}

void restaura(sqlite3* db, const Empresa& e)
{
    bench::restauraCopias(db, "copia_", kCopias, [&](const QString& t) { return linhasDoDocumento(e, t); });
}

/// The counter's confirmation answered yes; any other question stops the run.
class Confirma : public Dialogos {
public:
    // Only a question offering Sim is expected. Anything else is printed and ends the program, so
    // an unforeseen message cannot pass unnoticed into the timing.
    Botao mensagem(const Pergunta& p) override
    {
        if (p.botoes & Botao::Sim)
            return Botao::Sim;
        std::fprintf(stderr, "mensagem: %s\n", qPrintable(p.texto));
        std::abort();
    }
    // No typed entry is expected, because the reason comes through pedeMotivo.
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { std::abort(); }
    int executa(QDialog&) override { std::abort(); }
};

void BM_ExcluiVendaIncompleta(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::abreFilialFatura(e.chave[0].toInt());
    contexto().FilialAtual = e.chave[0].toInt();
    instalaDialogos(std::make_unique<Confirma>());
    bench::SqlCru c(e.arquivo, true);
    ExclusoesBalcao x;
    // The password check and the reason are answered by callbacks. The reason is the same
    // 'BENCHMARK' that the bare side inserts.
    x.autorizaSenha = [](int) { return true; };
    x.pedeMotivo = [](int) { return std::optional<QString>(QStringLiteral("BENCHMARK")); };
    const DocumentoBalcao d{e.chave[0].toInt(), e.chave[1].toInt(), e.chave[2].toInt(), e.chave[3].toInt(), e.chave[4].toDate()};
    for (auto _ : st) {
        st.PauseTiming();
        c.terminaLeituras();
        restaura(c.db_, e);
        st.ResumeTiming();
        if (!x.ExcluirNota(d))
            st.SkipWithError("venda não excluída");
    }
    restaura(c.db_, e);
}

void BM_ExcluiVendaIncompletaSqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::SqlCru c(e.arquivo, true);
    sqlite3* db = c.db_;
    const int filial = e.chave[0].toInt(), numero = e.chave[1].toInt(), cliente = e.chave[3].toInt();
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    // Binds the five key parts in the order of onde: i from 0 to 3 fills parameters 1 to 4, and
    // the date is the fifth. It fits only statements whose placeholders are exactly those.
    auto chave = [&](sqlite3_stmt* s) {
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_int(s, 1 + i, e.chave[i].toInt());
        sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_STATIC);
    };
    const char* onde = " WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?";
    // Extension rows go before the rows they extend, for the items here and for the header below.
    const std::string apagaItens[] = {std::string("DELETE FROM NOTAI3") + onde, std::string("DELETE FROM Notai") + onde};
    const std::string apagaCabecalho[] = {std::string("DELETE FROM NOTAS3") + onde, std::string("DELETE FROM Notas") + onde};
    // The lock's key is the document's own key as text. The object is made once, while the lock is
    // taken and released in each round.
    bench::TravasCru travas(c, {{"Notas", e.textoChave()}});
    for (auto _ : st) {
        st.PauseTiming();
        c.terminaLeituras();
        restaura(db, e);
        st.ResumeTiming();
        // The value has to be read before the header is deleted, because the ExcVenda row needs
        // it.
        sqlite3_stmt* s = c.prepara((std::string("SELECT Vlr_Nota FROM Notas") + onde).c_str());
        chave(s);
        const double valor = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : 0;
        // The set keeps each combination of month, product, size and deposit once: two items
        // sharing all four cause one rebuild. It must be filled while the items still exist.
        std::set<std::tuple<std::string, int, std::string, int>> saldos;
        s = c.prepara((std::string("SELECT Ano_Mes, Cod_Reduz, Tamanho, Cod_Deposi FROM Notai") + onde).c_str());
        chave(s);
        auto texto = [](sqlite3_stmt* q, int k) {
            // SQLite returns a null pointer for a NULL column, and a std::string must not be built
            // from one, so NULL becomes empty text.
            const unsigned char* t = sqlite3_column_text(q, k);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        while (sqlite3_step(s) == SQLITE_ROW)
            saldos.insert({texto(s, 0), sqlite3_column_int(s, 1), texto(s, 2), sqlite3_column_int(s, 3)});
        if (travas.trava() != 1)
            st.SkipWithError("trava");
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const std::string& sql : apagaItens) {
            s = c.prepara(sql.c_str());
            chave(s);
            sqlite3_step(s);
        }
        s = c.prepara("SELECT Nome, Telefone1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        std::string nome, fone;
        if (sqlite3_step(s) == SQLITE_ROW) {
            nome = texto(s, 0);
            fone = texto(s, 1);
        }
        // The aggregate yields one row even on an empty table, where MAX is NULL and COALESCE
        // makes the first Codigo 1. With a highest code of 7 the new row gets 8.
        s = c.prepara("INSERT INTO ExcVenda (Codigo, Num_Nota, Data, Valor, Cliente, Fone, Motivo) SELECT COALESCE(MAX(Codigo), 0) + 1, "
                      "?, ?, ?, ?, ?, 'BENCHMARK' FROM ExcVenda");
        sqlite3_bind_int(s, 1, numero);
        sqlite3_bind_text(s, 2, data.constData(), int(data.size()), SQLITE_STATIC);
        sqlite3_bind_double(s, 3, valor);
        sqlite3_bind_text(s, 4, nome.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 5, fone.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
        // The header goes last, after its items and after the deleted-sale row is written.
        for (const std::string& sql : apagaCabecalho) {
            s = c.prepara(sql.c_str());
            chave(s);
            sqlite3_step(s);
        }
        // The rebuild follows the deletes, so the balances are worked out without this document's
        // items. It is in the same transaction, so both are committed together.
        for (const auto& [mes, produto, tamanho, deposito] : saldos)
            bench::refazSaldosDesdeMesCru(c, filial, mes, produto, tamanho, deposito);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Released only after the commit, so the next holder finds the sale already gone.
        travas.libera();
        c.terminaLeituras();
    }
    // The last round leaves the sale deleted, so it is put back for the next call or the other
    // benchmark.
    restaura(db, e);
}

BENCHMARK(BM_ExcluiVendaIncompleta)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExcluiVendaIncompletaSqlCru)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv, {{"BM_ExcluiVendaIncompleta", "BM_ExcluiVendaIncompletaSqlCru"}},
                                    [] { empresa(); });
}
