// Deleting one item of a 100-item processing return through the item
// list's "Excluir" (the order item it delivered given back, its processing
// link removed and the origin's balance raised, its dependent rows, the
// month's stock balance rebuilt, the list read again), beside the same
// statements in bare SQL on the SQLite C API in one transaction (the same
// record locks taken and given back inside it), on a company of a million
// items (KRAV_BENCH_ITENS sets another size). The item, its order and its
// processing rows are put back from copies before each run, outside the
// timing.

#include "comum/filial_fatura.h"
#include "comum/copias_documento.h"
#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/saldo_cru.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/itens/exclusao_item.h"
#include "invoicing/tela/movfatura_logica.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using namespace krav;

namespace {

using Empresa = bench::EmpresaComDocumento;

/// The question of the deletion answered yes; any other stops the run.
class DialogosSim : public Dialogos {
public:
    Botao mensagem(const Pergunta& p) override
    {
        if (p.texto == QStringLiteral("Confirma exclusao do item ?"))
            return Botao::Sim;
        std::fprintf(stderr, "pergunta inesperada: %s\n", qPrintable(p.texto));
        std::abort();
    }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }
};

const char* const kCopias[] = {"Notai", "NOTAI3", "ObsNotai", "Pdcpi", "Pdcps", "BENEF"};

QString ondeItem(const Empresa& e)
{
    return QStringLiteral("Filial = %1 AND Num_Nota = %2 AND Tipo_Nota = %3 AND Cod_Clifor = %4 AND DT_ENTRADA = '%5' AND "
                          "Num_Item = 1")
        .arg(e.chave[0].toInt())
        .arg(e.chave[1].toInt())
        .arg(e.chave[2].toInt())
        .arg(e.chave[3].toInt())
        .arg(e.chave[4].toDate().toString(Qt::ISODate));
}

/// The rows the deletion changes, by table, as a WHERE.
QString linhas(const Empresa& e, const QString& tabela)
{
    if (tabela.startsWith(QLatin1String("Pdcp")))
        return QStringLiteral("Filial = %1 AND Num_Pdcp = 900101").arg(e.chave[0].toInt());
    if (tabela == QLatin1String("BENEF"))
        return QStringLiteral("Filial = %1 AND ONum_Nota = 900102").arg(e.chave[0].toInt());
    return ondeItem(e);
}

/// The document becomes a processing return whose item 1 delivered an
/// order item and settled a remittance origin; copies kept beside.
void prepara(Banco& b, const Empresa& e)
{
    registraTabelasGravacaoNota();
    registraTabelasFatura();
    for (const char* t : kCopias)
        b.garanteTabela(QString::fromLatin1(t));
    for (const char* t : {"Filial", "Condicio", "nfe_notai_medicamentos", "nfe_notai_veic", "Nfe_notai_imp"})
        b.garanteTabela(QString::fromLatin1(t));
    if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'copiaitem_Notai'")).toInt() > 0)
        return;
    const int filial = e.chave[0].toInt(), cliente = e.chave[3].toInt();
    const QVariant data = b.paraMotor(e.chave[4].toDate(), TipoCampo::Date);
    Transacao tr(b);
    b.executa(QStringLiteral("INSERT INTO Filial (Filial) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM Filial WHERE Filial = ?)"),
              {filial, filial});
    b.executa(QStringLiteral("UPDATE Notas SET SISTEMA = 'F', COMPLNATOP = 'D' WHERE Filial = ? AND Num_Nota = ? AND "
                             "Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
              {filial, e.chave[1], e.chave[2], cliente, data});
    b.executa(QStringLiteral("UPDATE Notai SET Ord_Compra = 900101, It_OrdComp = 1, Nat_Oper = 5902 WHERE ") + ondeItem(e));
    b.executa(QStringLiteral("INSERT INTO Pdcps (Filial, SISTEMA, Num_PdCp, Cod_Clifor, SITUACAO) VALUES (?, '0', 900101, ?, '3')"),
              {filial, cliente});
    b.executa(QStringLiteral("INSERT INTO Pdcpi (Filial, SISTEMA, Num_Pdcp, Cod_Clifor, Num_Item, Cod_Reduz, QUANTIDADE, "
                             "QT_ENTREGE, QT_CANCELA, Saldo) SELECT Filial, '0', 900101, Cod_Clifor, 1, Cod_Reduz, QUANTIDADE, "
                             "QUANTIDADE, 0, 0 FROM Notai WHERE ") +
              ondeItem(e));
    const QVariant remessa = b.paraMotor(e.chave[4].toDate().addDays(-20), TipoCampo::Date);
    b.executa(QStringLiteral("INSERT INTO BENEF (Filial, OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, DCodClifor, "
                             "Saldo, Saldo2) VALUES (?, ?, 900102, 1, ?, 1, 0, 0, 0)"),
              {filial, cliente, remessa});
    b.executa(QStringLiteral("INSERT INTO BENEF (Filial, OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, DCodClifor, "
                             "DNum_Nota, DTipo_Nota, DData_Ent, DNum_Item, Quantidade) SELECT Filial, Cod_Clifor, 900102, 1, "
                             "?, 1, Cod_Clifor, Num_Nota, Tipo_Nota, DT_ENTRADA, Num_Item, QUANTIDADE FROM Notai WHERE ") +
                  ondeItem(e),
              {remessa});
    b.executa(QStringLiteral("INSERT INTO ObsNotai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, Seq_Obs, "
                             "Observacao) VALUES (?, ?, ?, ?, ?, 1, 1, 'LINHA')"),
              {filial, e.chave[1], e.chave[2], cliente, data});
    bench::guardaCopias(b, "copiaitem_", kCopias, [&](const QString& t) { return linhas(e, t); });
    tr.confirma();
}

void restaura(sqlite3* db, const Empresa& e)
{
    bench::restauraCopias(db, "copiaitem_", kCopias, [&](const QString& t) { return linhas(e, t); });
}

Empresa& empresa()
{
    static Empresa e = bench::empresaPreparada("exclusao_item", prepara);
    return e;
}

const char* texto(sqlite3_stmt* s, int c)
{
    const unsigned char* t = sqlite3_column_text(s, c);
    return t ? reinterpret_cast<const char*>(t) : "";
}

/// The item key (?desde .. ?desde+5).
void chaveItem(sqlite3_stmt* s, int desde, const Empresa& e)
{
    for (int i = 0; i < 4; ++i)
        sqlite3_bind_int(s, desde + i, e.chave[i].toInt());
    static const QByteArray d = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    sqlite3_bind_text(s, desde + 4, d.constData(), int(d.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, desde + 5, 1);
}

void BM_ExclusaoItem(benchmark::State& st)
{
    Empresa& e = empresa();
    instalaDialogos(std::make_unique<DialogosSim>());
    bench::SqlCru c(e.arquivo, true);
    bench::abreFilialFatura(e.chave[0].toInt());
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica logica(tela, DMMovPed());
    logica.ModoEdicaoNota = QStringLiteral("A");
    Table& n = DMMovPed().TNotas;
    Table& i = DMMovPed().TNotai;
    n.Open();
    bool falhou = false;
    for (auto _ : st) {
        st.PauseTiming();
        restaura(c.db_, e);
        n.Refresh();
        const bool posto = n.FindKey(e.chave) && (i.Active() || (i.Open(), true)) && (i.Refresh(), true) &&
                           i.Locate(QStringLiteral("Num_Item"), 1);
        st.ResumeTiming();
        if (!posto || !ExcluiItemCorrente(logica)) {
            falhou = true;
            break;
        }
    }
    if (falhou)
        st.SkipWithError("o item não foi excluído");
    restaura(c.db_, e);
}

void BM_ExclusaoItemSqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    bench::SqlCru c(e.arquivo, true);
    const int filial = e.chave[0].toInt(), cliente = e.chave[3].toInt();
    const std::string chaveTexto = e.textoChave();
    const char* const filhos[] = {
        "DELETE FROM ObsNotai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND "
        "Num_Item = ?",
        "DELETE FROM NOTAI3 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND "
        "Num_Item = ?",
        "DELETE FROM nfe_notai_medicamentos WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
        "DT_ENTRADA = ? AND Num_Item = ?",
        "DELETE FROM nfe_notai_veic WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? "
        "AND Num_Item = ?",
        "DELETE FROM Nfe_notai_imp WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? "
        "AND Num_Item = ?",
        "DELETE FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND "
        "Num_Item = ?"};
    bool falhou = false;
    for (auto _ : st) {
        st.PauseTiming();
        restaura(c.db_, e);
        st.ResumeTiming();
        sqlite3_exec(c.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = c.prepara("SELECT i.Ord_Compra, i.It_OrdComp, i.QUANTIDADE, p.CONVERSAO, i.ANO_MES, i.Cod_Reduz, "
                                    "i.TAMANHO, i.Cod_Deposi FROM Notai i LEFT JOIN Estproma p ON p.Filial = i.Filial AND "
                                    "p.Cod_Reduz = i.Cod_Reduz WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND "
                                    "i.Cod_Clifor = ? AND i.DT_ENTRADA = ? AND i.Num_Item = ?");
        chaveItem(s, 1, e);
        if (sqlite3_step(s) != SQLITE_ROW) {
            falhou = true;
            sqlite3_exec(c.db_, "ROLLBACK", nullptr, nullptr, nullptr);
            break;
        }
        const int pedido = sqlite3_column_int(s, 0), itemPedido = sqlite3_column_int(s, 1);
        const double conv = sqlite3_column_double(s, 3) == 0 ? 1 : sqlite3_column_double(s, 3);
        const double quantidade = sqlite3_column_double(s, 2);
        const std::string mes = texto(s, 4), tamanho = texto(s, 6);
        const int produto = sqlite3_column_int(s, 5), deposito = sqlite3_column_int(s, 7);
        const std::string ped = std::to_string(filial) + "|0|" + std::to_string(pedido) + "|" + std::to_string(cliente);
        // The links of the item as a destination, and their origins.
        s = c.prepara("SELECT OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, COALESCE(Quantidade, 0) FROM BENEF WHERE "
                      "Filial = ? AND DCodClifor = ? AND DNum_Nota = ? AND DTipo_Nota = ? AND DData_Ent = ? AND DNum_Item = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_bind_int(s, 3, e.chave[1].toInt());
        sqlite3_bind_int(s, 4, e.chave[2].toInt());
        const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 6, 1);
        struct Origem {
            int cliente, nota, tipo, item;
            std::string data;
            double q;
        };
        std::vector<Origem> origens;
        while (sqlite3_step(s) == SQLITE_ROW)
            origens.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int(s, 2),
                               sqlite3_column_int(s, 4), texto(s, 3), sqlite3_column_double(s, 5)});
        std::vector<std::pair<std::string, std::string>> travas{{"notai", chaveTexto + "|1"},
                                                                 {"pdcpi", ped + "|" + std::to_string(itemPedido)},
                                                                 {"pdcps", ped}};
        for (const Origem& o : origens)
            travas.emplace_back("benef", std::to_string(filial) + "|" + std::to_string(o.cliente) + "|" +
                                             std::to_string(o.nota) + "|" + std::to_string(o.tipo) + "|" + o.data + "|" +
                                             std::to_string(o.item));
        bench::TravasCru bloqueio(c, travas);
        bloqueio.trava();
        s = c.prepara("SELECT QUANTIDADE, QT_CANCELA, QT_ENTREGE FROM Pdcpi WHERE Filial = ? AND SISTEMA = '0' AND Num_Pdcp = ? "
                      "AND Cod_Clifor = ? AND Num_Item = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, pedido);
        sqlite3_bind_int(s, 3, cliente);
        sqlite3_bind_int(s, 4, itemPedido);
        if (sqlite3_step(s) == SQLITE_ROW) {
            const double entregue = sqlite3_column_double(s, 2) - quantidade / conv;
            const double saldo = sqlite3_column_double(s, 0) - (sqlite3_column_double(s, 1) + entregue);
            s = c.prepara("UPDATE Pdcpi SET QT_ENTREGE = ?, Saldo = ?, NotaFiscal = 0 WHERE Filial = ? AND SISTEMA = '0' AND "
                          "Num_Pdcp = ? AND Cod_Clifor = ? AND Num_Item = ?");
            sqlite3_bind_double(s, 1, entregue);
            sqlite3_bind_double(s, 2, saldo);
            sqlite3_bind_int(s, 3, filial);
            sqlite3_bind_int(s, 4, pedido);
            sqlite3_bind_int(s, 5, cliente);
            sqlite3_bind_int(s, 6, itemPedido);
            sqlite3_step(s);
            s = c.prepara("UPDATE Pdcps SET SITUACAO = '0' WHERE Filial = ? AND SISTEMA = '0' AND Num_PdCp = ? AND Cod_Clifor = ?");
            sqlite3_bind_int(s, 1, filial);
            sqlite3_bind_int(s, 2, pedido);
            sqlite3_bind_int(s, 3, cliente);
            sqlite3_step(s);
        }
        s = c.prepara("DELETE FROM BENEF WHERE Filial = ? AND DCodClifor = ? AND DNum_Nota = ? AND DTipo_Nota = ? AND "
                      "DData_Ent = ? AND DNum_Item = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_bind_int(s, 3, e.chave[1].toInt());
        sqlite3_bind_int(s, 4, e.chave[2].toInt());
        sqlite3_bind_text(s, 5, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 6, 1);
        sqlite3_step(s);
        for (const Origem& o : origens) {
            s = c.prepara("UPDATE BENEF SET Saldo = COALESCE(Saldo, 0) + ? WHERE Filial = ? AND OCodClifor = ? AND ONum_Nota = ? "
                          "AND OTipo_Nota = ? AND OData_Ent = ? AND ONum_Item = ? AND (DCodClifor IS NULL OR DCodClifor = 0)");
            sqlite3_bind_double(s, 1, o.q != 0 ? o.q : quantidade);
            sqlite3_bind_int(s, 2, filial);
            sqlite3_bind_int(s, 3, o.cliente);
            sqlite3_bind_int(s, 4, o.nota);
            sqlite3_bind_int(s, 5, o.tipo);
            sqlite3_bind_text(s, 6, o.data.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 7, o.item);
            sqlite3_step(s);
        }
        for (const char* f : filhos) {
            s = c.prepara(f);
            chaveItem(s, 1, e);
            sqlite3_step(s);
        }
        // The item's balance month and the later months that exist.
        s = c.prepara("SELECT Ano_Mes FROM Sldpr WHERE Filial = ? AND Cod_Reduz = ? AND Tamanho = ? AND Cod_Deposi = ? AND "
                      "Ano_Mes >= ? ORDER BY Ano_Mes");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, produto);
        sqlite3_bind_text(s, 3, tamanho.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 4, deposito);
        sqlite3_bind_text(s, 5, mes.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> meses;
        while (sqlite3_step(s) == SQLITE_ROW)
            meses.emplace_back(texto(s, 0));
        if (meses.empty())
            meses.push_back(mes);
        for (const std::string& m : meses)
            bench::refazSaldoMesCruComDocumento(c, filial, m, produto, tamanho, deposito);
        bloqueio.libera();
        sqlite3_exec(c.db_, "COMMIT", nullptr, nullptr, nullptr);
        // The item list read again with its totals, as the screen shows it.
        s = c.prepara("SELECT * FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
                      "DT_ENTRADA = ? ORDER BY Num_Item LIMIT 100");
        chaveItem(s, 1, e);
        int lidas = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            ++lidas;
        s = c.prepara("SELECT SUM(BT_ICMS + BI_ICMS + BO_ICMS + VLR_IPI), SUM(QUANTIDADE) FROM Notai WHERE Filial = ? AND "
                      "Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
        chaveItem(s, 1, e);
        sqlite3_step(s);
        benchmark::DoNotOptimize(lidas);
    }
    if (falhou)
        st.SkipWithError("item não encontrado");
    restaura(c.db_, e);
}

BENCHMARK(BM_ExclusaoItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExclusaoItemSqlCru)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::executaBenchmarks(argc, argv, {{"BM_ExclusaoItem", "BM_ExclusaoItemSqlCru"}}, [] { empresa(); });
}
