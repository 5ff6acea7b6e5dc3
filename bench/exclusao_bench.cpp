// Deleting a 100-item invoice (its order items given back, its three
// receivables, its stock balances rebuilt from their months' items, the
// audit row, one transaction) through the list's "Excluir", and valuing
// its items again as the alteration does, each beside the same statements
// in bare SQL on the SQLite C API (the same record locks taken and given
// back inside the write, the balances rebuilt reading what the data
// layer's rebuild reads of each item; the items' tax columns written as
// the engine writes them, their values not computed by the engine), on a
// company of a million items (KRAV_BENCH_ITENS sets another size). The document is put back from
// copies kept in the file before each run, outside the timing.
//
// The re-valuation is measured twice: on a document whose items already
// hold the values the engine gives (a second valuation: the program writes
// nothing, the bare side writes every row as before), and on one whose
// computed-only tax columns were emptied before each run, outside the
// timing, through a connection of their own (every row written on both
// sides). KRAV_BENCH_MOTORES=postgres runs the re-valuation on PostgreSQL
// instead (the server of the KRAV_TEST_PG_* settings, a schema per size),
// beside the same statements on libpq with the same advisory locks taken
// before the write, as the program takes them there. KRAV_VOLTAS=n runs
// each re-valuation case n times (for instruction counts).

#include "comum/filial_fatura.h"
#include "comum/dialogos_recusa.h"
#include "comum/copias_documento.h"
#include "comum/empresa_gerada.h"
#include "comum/empresa_pg.h"
#include "comum/pg_teste.h"
#include "comum/relator.h"
#include "comum/saldo_cru.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/alteracao/alteracao_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "services/log_sistema.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

using namespace krav;

namespace {

using Empresa = bench::EmpresaComDocumento;

const char* const kCopias[] = {"Notas", "NOTAS3", "Notai", "NOTAI3", "Duplicat", "Pdcpi", "Pdcps"};
const QString kOnde =
    QStringLiteral("Filial = %1 AND Num_Nota = %2 AND Tipo_Nota = %3 AND Cod_Clifor = %4 AND DT_ENTRADA = '%5'");

QString onde(const Empresa& e)
{
    return kOnde.arg(e.chave[0].toInt()).arg(e.chave[1].toInt()).arg(e.chave[2].toInt()).arg(e.chave[3].toInt())
        .arg(e.chave[4].toDate().toString(Qt::ISODate));
}

/// The rows a deletion removes or changes, by table, as a WHERE.
QString linhasDoDocumento(const Empresa& e, const QString& tabela)
{
    if (tabela == QLatin1String("Duplicat"))
        return QStringLiteral("Filial = %1 AND Cod_Clifor = %2 AND Nota = %3").arg(e.chave[0].toInt()).arg(e.chave[3].toInt())
            .arg(e.chave[1].toInt());
    if (tabela.startsWith(QLatin1String("Pdcp")))
        return QStringLiteral("Filial = %1 AND Num_Pdcp = 900001").arg(e.chave[0].toInt());
    return onde(e);
}

/// The document's items delivering one order of as many items, three
/// receivables and a header discount; copies of all of it kept beside.
void prepara(Banco& b, const Empresa& e)
{
    registraTabelasGravacaoNota();
    registraTabelasFatura();
    for (const char* t : kCopias)
        b.garanteTabela(QString::fromLatin1(t));
    // Every table either side reads, so that whichever case runs first (a
    // filter may leave only a bare one) finds them all.
    for (const char* t : {"Natuoper", "Filial", "FATURCFG", "Baixadpl", "ObsNotai", "Obserfat", "NotasDataSoft",
                          "nfe_notai_medicamentos", "nfe_notai_veic", "Nfe_notai_imp", "BENEF", "Condicio", "Loteictb",
                          "Aliqbase"})
        b.garanteTabela(QString::fromLatin1(t));
    if (b.existeTabela(QStringLiteral("copia_Notas")))
        return;
    const int filial = e.chave[0].toInt(), cliente = e.chave[3].toInt();
    Transacao tr(b);
    for (int nat : {5102, 6102})
        b.executa(QStringLiteral("INSERT INTO Natuoper (Cod_NatOpe, COMPLNATOP, ICMS, GERA_DUPL) SELECT ?, '', 'T', 'S' WHERE NOT "
                                 "EXISTS (SELECT 1 FROM Natuoper WHERE Cod_NatOpe = ?)"),
                  {nat, nat});
    b.executa(QStringLiteral("INSERT INTO FATURCFG (Filial, CreCob) SELECT ?, 'S' WHERE NOT EXISTS (SELECT 1 FROM FATURCFG WHERE "
                             "Filial = ?)"),
              {filial, filial});
    b.executa(QStringLiteral("UPDATE FATURCFG SET CreCob = 'S' WHERE Filial = ?"), {filial});
    b.executa(QStringLiteral("UPDATE Notai SET Ord_Compra = 900001, It_OrdComp = Num_Item, Parametro = 51 WHERE ") + onde(e));
    b.executa(QStringLiteral("UPDATE Notas SET SISTEMA = 'F', Vlr_Descon = 10 WHERE ") + onde(e));
    b.executa(QStringLiteral("INSERT INTO Pdcps (Filial, SISTEMA, Num_PdCp, Cod_Clifor, SITUACAO) VALUES (?, '0', 900001, ?, '3')"),
              {filial, cliente});
    b.executa(QStringLiteral("INSERT INTO Pdcpi (Filial, SISTEMA, Num_Pdcp, Cod_Clifor, Num_Item, Cod_Reduz, QUANTIDADE, "
                             "QT_ENTREGE, QT_CANCELA, Saldo) SELECT Filial, '0', 900001, Cod_Clifor, Num_Item, Cod_Reduz, "
                             "QUANTIDADE, QUANTIDADE, 0, 0 FROM Notai WHERE ") +
              onde(e));
    for (int k = 1; k <= 3; ++k)
        b.executa(QStringLiteral("INSERT INTO Duplicat (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, VALOR, Nota, DATA_VEN) "
                                 "VALUES (?, '0', ?, ?, ?, 100, ?, ?)"),
                  {filial, cliente, QStringLiteral("%1/%2").arg(e.chave[1].toInt()).arg(k),
                   b.paraMotor(e.chave[4].toDate(), TipoCampo::Date), e.chave[1].toInt(),
                   b.paraMotor(e.chave[4].toDate().addDays(30 * k), TipoCampo::Date)});
    bench::guardaCopias(b, "copia_", kCopias, [&](const QString& t) { return linhasDoDocumento(e, t); });
    tr.confirma();
}

/// The document back as the copies hold it.
void restaura(sqlite3* db, const Empresa& e)
{
    bench::restauraCopias(db, "copia_", kCopias, [&](const QString& t) { return linhasDoDocumento(e, t); });
}

bool noPostgres() { return qEnvironmentVariable("KRAV_BENCH_MOTORES").toLower().contains(QLatin1String("postgres")); }

QString esquemaPg() { return bench::esquemaBench(QStringLiteral("bench_exclusao_%1").arg(bench::itensBench())); }

/// The company on PostgreSQL as the program's, generated into its schema
/// when missing.
Empresa empresaPg()
{
    defineBancoEmpresa(Banco::abrePostgres(bench::configPgTeste(), esquemaPg()));
    Banco& b = bancoEmpresa();
    Empresa e;
    e.chave = bench::documentoGeradoPg(b, esquemaPg());
    prepara(b, e);
    return e;
}

Empresa& empresa()
{
    static Empresa e = noPostgres() ? empresaPg() : bench::empresaPreparada("exclusao", prepara);
    return e;
}

/// The tax columns only the engine computes (none of its inputs), emptied
/// through a connection of their own: every item row and extension row
/// then holds other values than the valuation gives.
void esvaziaValores(const Empresa& e)
{
    const QByteArray sql =
        ("UPDATE Notai SET Vlr_Pis = NULL, Vlr_Cofins = NULL, BT_ICMS = NULL, BO_ICMS = NULL, BI_ICMS = NULL, BT_IPI = NULL, "
         "BO_IPI = NULL, BI_IPI = NULL, VLR_ICMS = NULL, ALIQ_ICMS = NULL, Vlr_IcmSub = NULL, Bi_SGaucho = NULL WHERE " +
         onde(e) +
         "; UPDATE NOTAI3 SET IndTotal = NULL, ModBC_Icms = NULL, PercRedBaseCalcICMS = NULL, PercIssqn = NULL, VlrIssqn = "
         "NULL, BaseIssqn = NULL, VlrIssqnRetido = NULL, VlrBaseISSQNRetido = NULL, PisAliqQtd = NULL, SitTribut_Pis = NULL, "
         "CofinsAliqQtd = NULL, SitTribut_Cofins = NULL, SitTribut_Ipi = NULL, CSOSN = NULL, CSOSN_vCredSN = NULL WHERE " +
         onde(e) + ";")
            .toUtf8();
    if (noPostgres()) {
        static bench::PgCru outra(esquemaPg());
        outra.executa(("BEGIN;" + sql + "COMMIT;").constData());
        return;
    }
    static bench::SqlCru outra(e.arquivo, true);
    if (sqlite3_exec(outra.db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("sqlite: %s", sqlite3_errmsg(outra.db_));
}

using Conexao = bench::SqlCru;

/// Binds the document's key from `desde` on (one document a run: its date
/// is spelt once).
void chave(sqlite3_stmt* s, int desde, const Empresa& e)
{
    for (int i = 0; i < 4; ++i)
        sqlite3_bind_int(s, desde + i, e.chave[i].toInt());
    static const QByteArray d = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    sqlite3_bind_text(s, desde + 4, d.constData(), int(d.size()), SQLITE_STATIC);
}

const char* texto(sqlite3_stmt* s, int c)
{
    const unsigned char* t = sqlite3_column_text(s, c);
    return t ? reinterpret_cast<const char*>(t) : "";
}

/// The column of a statement's result by name (case as declared).
int coluna(sqlite3_stmt* s, const char* nome)
{
    for (int k = 0; k < sqlite3_column_count(s); ++k)
        if (sqlite3_stricmp(sqlite3_column_name(s, k), nome) == 0)
            return k;
    return 0;
}

/// The document's computed columns emptied before a run, outside its time.
void esvaziaForaDoTempo(benchmark::State& st, bool esvaziada, const Empresa& e)
{
    if (!esvaziada)
        return;
    st.PauseTiming();
    esvaziaValores(e);
    st.ResumeTiming();
}

/// The list positioned on the document, the logic over it.
struct Tela {
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica logica{tela, DMMovPed()};
    Tela()
    {
        bench::abreFilialFatura(empresa().chave[0].toInt());
        DMMovPed().TNotas.Open();
    }
    bool posiciona()
    {
        Table& n = DMMovPed().TNotas;
        n.Refresh();
        return n.FindKey(empresa().chave);
    }
};

void BM_Exclusao(benchmark::State& st)
{
    Empresa& e = empresa();
    instalaDialogos(std::make_unique<bench::DialogosRecusa>());
    Conexao c(e.arquivo, true);
    Tela t;
    for (auto _ : st) {
        st.PauseTiming();
        restaura(c.db_, e);
        if (!t.posiciona()) {
            // The timer stays paused: a skipped repetition may not resume it.
            st.SkipWithError("documento não encontrado");
            break;
        }
        st.ResumeTiming();
        t.logica.ExclusaoSilenciosa = true;
        t.logica.BotaoExcluirClick();
        if (!t.logica.NotaExcluida)
            st.SkipWithError("a nota não foi excluída");
    }
    restaura(c.db_, e);
}

void BM_ExclusaoSqlCru(benchmark::State& st)
{
    Empresa& e = empresa();
    Conexao c(e.arquivo, true);
    const char* const filhos[] = {
        "DELETE FROM ObsNotai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?",
        "DELETE FROM NOTAI3 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?",
        "DELETE FROM nfe_notai_medicamentos WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND "
        "DT_ENTRADA = ?",
        "DELETE FROM nfe_notai_veic WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?",
        "DELETE FROM Nfe_notai_imp WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?",
        "DELETE FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?",
        "DELETE FROM NotasDataSoft WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?",
        "DELETE FROM NOTAS3 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?",
        "DELETE FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?"};
    const int filial = e.chave[0].toInt(), cliente = e.chave[3].toInt();
    const QByteArray data = e.chave[4].toDate().toString(Qt::ISODate).toUtf8();
    for (auto _ : st) {
        st.PauseTiming();
        restaura(c.db_, e);
        st.ResumeTiming();
        sqlite3_exec(c.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = c.prepara("SELECT d.DUPLICATA, EXISTS (SELECT 1 FROM Baixadpl x WHERE x.Filial = d.Filial AND "
                                    "x.SISTEMA = d.SISTEMA AND x.Cod_Clifor = d.Cod_Clifor AND x.DUPLICATA = d.DUPLICATA AND "
                                    "x.DATA_ENT = d.DATA_ENT) FROM Duplicat d WHERE d.Filial = ? AND d.SISTEMA = '0' AND "
                                    "d.Cod_Clifor = ? AND d.Nota = ? AND d.DATA_ENT = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_bind_int(s, 3, e.chave[1].toInt());
        sqlite3_bind_text(s, 4, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        std::vector<std::string> duplicatas;
        while (sqlite3_step(s) == SQLITE_ROW)
            duplicatas.emplace_back(texto(s, 0));
        s = c.prepara("SELECT i.Num_Item, i.Ord_Compra, i.It_OrdComp, i.QUANTIDADE, p.CONVERSAO, i.ANO_MES, i.Cod_Reduz, "
                      "i.TAMANHO, i.Cod_Deposi FROM Notai i LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = "
                      "i.Cod_Reduz WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND "
                      "i.DT_ENTRADA = ? ORDER BY i.Num_Item");
        chave(s, 1, e);
        struct Item {
            int pedido, itemPedido;
            double devolvida;
        };
        std::vector<Item> itens;
        std::set<std::tuple<std::string, int, std::string, int>> saldos;
        std::vector<std::pair<std::string, std::string>> travas;
        std::set<int> pedidos;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const double conv = sqlite3_column_double(s, 4) == 0 ? 1 : sqlite3_column_double(s, 4);
            itens.push_back({sqlite3_column_int(s, 1), sqlite3_column_int(s, 2), sqlite3_column_double(s, 3) / conv});
            saldos.insert({texto(s, 5), sqlite3_column_int(s, 6), texto(s, 7), sqlite3_column_int(s, 8)});
            const std::string pedido = std::to_string(filial) + "|0|" + std::to_string(itens.back().pedido) + "|" +
                                       std::to_string(cliente);
            travas.emplace_back("pdcpi", pedido + "|" + std::to_string(itens.back().itemPedido));
            if (pedidos.insert(itens.back().pedido).second)
                travas.emplace_back("pdcps", pedido);
        }
        // The order items and headers locked, as the deletion does, and the
        // branch row whose counter gives the number back.
        travas.emplace_back("filial", std::to_string(filial));
        bench::TravasCru bloqueio(c, std::move(travas));
        if (bloqueio.trava() != 102)
            st.SkipWithError("travas");
        for (const Item& i : itens) {
            s = c.prepara("SELECT QUANTIDADE, QT_CANCELA, QT_ENTREGE FROM Pdcpi WHERE Filial = ? AND SISTEMA = '0' AND "
                          "Num_Pdcp = ? AND Cod_Clifor = ? AND Num_Item = ?");
            sqlite3_bind_int(s, 1, filial);
            sqlite3_bind_int(s, 2, i.pedido);
            sqlite3_bind_int(s, 3, cliente);
            sqlite3_bind_int(s, 4, i.itemPedido);
            if (sqlite3_step(s) != SQLITE_ROW)
                continue;
            const double entregue = sqlite3_column_double(s, 2) - i.devolvida;
            const double saldo = sqlite3_column_double(s, 0) - (sqlite3_column_double(s, 1) + entregue);
            s = c.prepara("UPDATE Pdcpi SET QT_ENTREGE = ?, Saldo = ? WHERE Filial = ? AND SISTEMA = '0' AND Num_Pdcp = ? AND "
                          "Cod_Clifor = ? AND Num_Item = ?");
            sqlite3_bind_double(s, 1, entregue);
            sqlite3_bind_double(s, 2, saldo);
            sqlite3_bind_int(s, 3, filial);
            sqlite3_bind_int(s, 4, i.pedido);
            sqlite3_bind_int(s, 5, cliente);
            sqlite3_bind_int(s, 6, i.itemPedido);
            sqlite3_step(s);
        }
        s = c.prepara("UPDATE Pdcps SET SITUACAO = '0' WHERE Filial = ? AND SISTEMA = '0' AND Num_PdCp = 900001 AND Cod_Clifor = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_step(s);
        for (const std::string& d : duplicatas) {
            s = c.prepara("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND DUPLICATA = ? AND "
                          "DATA_ENT = ?");
            sqlite3_bind_int(s, 1, filial);
            sqlite3_bind_int(s, 2, cliente);
            sqlite3_bind_text(s, 3, d.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, data.constData(), int(data.size()), SQLITE_TRANSIENT);
            sqlite3_step(s);
        }
        s = c.prepara("DELETE FROM Obserfat WHERE Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND DT_ENTRADA = ?");
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_int(s, 2, cliente);
        sqlite3_bind_int(s, 3, e.chave[1].toInt());
        sqlite3_bind_text(s, 4, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        for (int k = 0; k < 6; ++k) {
            s = c.prepara(filhos[k]);
            chave(s, 1, e);
            sqlite3_step(s);
        }
        // Each balance key: its month and the months after it that exist,
        // rebuilt from their items.
        for (const auto& [mes, produto, tamanho, deposito] : saldos)
            bench::refazSaldosDesdeMesCru(c, filial, mes, produto, tamanho, deposito);
        for (int k = 6; k < 9; ++k) {
            s = c.prepara(filhos[k]);
            chave(s, 1, e);
            sqlite3_step(s);
        }
        const QByteArray tabela = TabelaLogSistema(QDate::currentDate()).toUtf8();
        const QByteArray log = "INSERT INTO " + tabela + " (Filial, Data, Hora, Janela, Acao, Usuario, AutoInc, Log) "
                               "VALUES (?, ?, '10:00:00', 'foMovFatura', 'X', 'Nenhum', (SELECT COALESCE(MAX(AutoInc), 0) + 1 "
                               "FROM " + tabela + "), 'Exclusão de nota fiscal')";
        s = c.prepara(log.constData());
        sqlite3_bind_int(s, 1, filial);
        sqlite3_bind_text(s, 2, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        bloqueio.libera();
        sqlite3_exec(c.db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    restaura(c.db_, e);
}

/// The bare re-valuation's statements, the same text on SQLite and on
/// libpq (its connection turns "?" into "$n"): the four reads and the two
/// writes of each item.
const char* const kItensCru =
    "SELECT Num_Item, QUANTIDADE, Quantidade2, QTD_PECAS, PRECO_UNIT, VLR_DESCIT, DESCIT_PV, Nat_Oper, ComplNatOp, "
    "Cod_Reduz, Cod_Deposi, UnidPreco, LARGURA, ALTURA, COMPRIMENT, CalcIcmIpi, VLR_IPI, Tipo_Nota, SIT_TRIBUT, "
    "Bt_Substit FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? "
    "ORDER BY Num_Item";
const char* const kExtensoesCru =
    "SELECT Num_Item, PercPis, PercCofins, VlrBasePis, VlrBaseCofins, CSOSN_pCredSN, IssqnRetido FROM NOTAI3 WHERE "
    "Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? ORDER BY Num_Item";
const char* const kProdutosCru =
    "SELECT Cod_Reduz, SIT_TRIBUT, SUBST_TRIB, PER_IPI_S, UNID_PAD, Producao, TipoItemSped, Multiplicador, LISTA3, "
    "LISTA4, LISTA6, ULTIMOCUST, PercPis, PercCofins, PisAliqQtd, CofinsAliqQtd, CONVERSAO FROM Estproma WHERE "
    "Filial = ?1 AND Cod_Reduz IN (SELECT Cod_Reduz FROM Notai WHERE Filial = ?1 AND Num_Nota = ?2 AND Tipo_Nota = ?3 "
    "AND Cod_Clifor = ?4 AND DT_ENTRADA = ?5) ORDER BY Cod_Reduz";
const char* const kAliquotasCru =
    "SELECT Cod_Reduz, REGIAOFISC, BASEICMS, ALIQUOTA, PercSubst, ModBc, ModBcST, CstICMS, Base_IsentaOutras FROM "
    "Aliqbase WHERE Filial = ?1 AND Cod_Reduz IN (SELECT Cod_Reduz FROM Notai WHERE Filial = ?1 AND Num_Nota = ?2 AND "
    "Tipo_Nota = ?3 AND Cod_Clifor = ?4 AND DT_ENTRADA = ?5)";
// The columns the engine writes to each item and its extension row, with
// values derived from the base, not computed as the engine does.
const char* const kGravaItemCru =
    "UPDATE Notai SET Vlr_Pis = ?, Vlr_Cofins = ?, BT_ICMS = ?, BO_ICMS = 0, BI_ICMS = 0, BT_IPI = 0, BO_IPI = ?, "
    "BI_IPI = 0, SIT_TRIBUT = '000', VLR_IPI = 0, VLR_ICMS = ?, ALIQ_ICMS = 18, Bt_Substit = 0, Vlr_IcmSub = 0, "
    "Bi_SGaucho = 0 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND "
    "Num_Item = ?";
const char* const kGravaExtensaoCru =
    "UPDATE NOTAI3 SET IndTotal = '1', ModBC_Icms = '3', PercRedBaseCalcICMS = 0, PercIssqn = 0, VlrIssqn = 0, "
    "BaseIssqn = 0, VlrIssqnRetido = 0, VlrBaseISSQNRetido = 0, VlrBasePis = ?, VlrBaseCofins = ?, PisAliqQtd = 'N', "
    "SitTribut_Pis = '01', CofinsAliqQtd = 'N', SitTribut_Cofins = '01', SitTribut_Ipi = '53', CSOSN = '', "
    "CSOSN_vCredSN = 0 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND "
    "Num_Item = ?";

void BM_Revaloracao(benchmark::State& st, bool esvaziada)
{
    Empresa& e = empresa();
    instalaDialogos(std::make_unique<bench::DialogosRecusa>());
    Tela t;
    if (!t.posiciona())
        st.SkipWithError("documento não encontrado");
    DMMovPed().TNotai.Open();
    for (auto _ : st) {
        esvaziaForaDoTempo(st, esvaziada, e);
        const RevaloracaoItens r = revaloraItensNota(t.logica);
        if (r.valorados != 100 || (esvaziada && r.alterados != 100))
            st.SkipWithError("itens não valorados");
    }
    if (DMMovPed().TNotas.State() == dsEdit)
        DMMovPed().TNotas.Cancel();
    (void)e;
}

void BM_RevaloracaoSqlCru(benchmark::State& st, bool esvaziada)
{
    Empresa& e = empresa();
    Conexao c(e.arquivo, true);
    const std::string documento = e.textoChave();
    // Every column read taken, as a cursor's row is.
    const auto leLinha = [](sqlite3_stmt* s) {
        for (int k = 0, n = sqlite3_column_count(s); k < n; ++k)
            if (sqlite3_column_type(s, k) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(s, k));
            else
                benchmark::DoNotOptimize(sqlite3_column_double(s, k));
    };
    for (auto _ : st) {
        esvaziaForaDoTempo(st, esvaziada, e);
        // The same reads as the re-valuation: the items, their extension
        // rows, their products and their tax-table rows, one query each.
        sqlite3_stmt* s = c.prepara(kItensCru);
        chave(s, 1, e);
        const int cItem = coluna(s, "Num_Item"), cQtd = coluna(s, "QUANTIDADE"), cPreco = coluna(s, "PRECO_UNIT"),
                  cReduz = coluna(s, "Cod_Reduz");
        struct Linha {
            int item, produto;
            double quantidade, preco;
        };
        std::vector<Linha> linhas;
        std::vector<std::pair<std::string, std::string>> travas;
        while (sqlite3_step(s) == SQLITE_ROW) {
            leLinha(s);
            linhas.push_back({sqlite3_column_int(s, cItem), sqlite3_column_int(s, cReduz), sqlite3_column_double(s, cQtd),
                              sqlite3_column_double(s, cPreco)});
            travas.emplace_back("notai", documento + "|" + std::to_string(linhas.back().item));
        }
        // The items locked inside the write, as the re-valuation does.
        sqlite3_exec(c.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bench::TravasCru bloqueio(c, std::move(travas));
        if (bloqueio.trava() != 100)
            st.SkipWithError("travas");
        s = c.prepara(kExtensoesCru);
        chave(s, 1, e);
        while (sqlite3_step(s) == SQLITE_ROW)
            leLinha(s);
        s = c.prepara(kProdutosCru);
        chave(s, 1, e);
        const int cConv = coluna(s, "CONVERSAO"), cProduto = coluna(s, "Cod_Reduz");
        std::map<int, double> conversoes;
        while (sqlite3_step(s) == SQLITE_ROW) {
            leLinha(s);
            conversoes[sqlite3_column_int(s, cProduto)] = sqlite3_column_double(s, cConv);
        }
        s = c.prepara(kAliquotasCru);
        chave(s, 1, e);
        while (sqlite3_step(s) == SQLITE_ROW)
            leLinha(s);
        std::vector<std::pair<int, double>> bases;
        for (const Linha& l : linhas) {
            const double conv = conversoes[l.produto] == 0 ? 1 : conversoes[l.produto];
            bases.push_back({l.item, l.quantidade / conv * l.preco});
        }
        for (const auto& [item, base] : bases) {
            s = c.prepara(kGravaItemCru);
            sqlite3_bind_double(s, 1, base * 0.0165);
            sqlite3_bind_double(s, 2, base * 0.076);
            sqlite3_bind_double(s, 3, base);
            sqlite3_bind_double(s, 4, base);
            sqlite3_bind_double(s, 5, base * 0.18);
            chave(s, 6, e);
            sqlite3_bind_int(s, 11, item);
            if (sqlite3_step(s) != SQLITE_DONE || sqlite3_changes(c.db_) != 1)
                st.SkipWithError("item não gravado");
            s = c.prepara(kGravaExtensaoCru);
            sqlite3_bind_double(s, 1, base);
            sqlite3_bind_double(s, 2, base);
            chave(s, 3, e);
            sqlite3_bind_int(s, 8, item);
            if (sqlite3_step(s) != SQLITE_DONE)
                st.SkipWithError("extensão não gravada");
        }
        bloqueio.libera();
        sqlite3_exec(c.db_, "COMMIT", nullptr, nullptr, nullptr);
    }
}

/// The re-valuation on libpq: the items read, their advisory locks taken
/// (before the write, as the program takes them on PostgreSQL), the other
/// three reads, every item and extension row written in one transaction,
/// the locks given back.
void BM_RevaloracaoPgCru(benchmark::State& st, bool esvaziada)
{
    Empresa& e = empresa();
    bench::PgCru c(esquemaPg());
    const std::string documento = e.textoChave();
    const std::vector<std::string> k{e.chave[0].toString().toStdString(), e.chave[1].toString().toStdString(),
                                     e.chave[2].toString().toStdString(), e.chave[3].toString().toStdString(),
                                     e.chave[4].toDate().toString(Qt::ISODate).toStdString()};
    const auto chaveTrava = [&c](const std::string& s) { return c.chaveTrava(s); };
    // Every cell taken, numbers read as numbers, as a cursor's row is.
    const auto leLinhas = [](PGresult* r) {
        for (int i = 0, n = PQntuples(r); i < n; ++i)
            for (int j = 0, m = PQnfields(r); j < m; ++j) {
                if (PQgetisnull(r, i, j))
                    continue;
                const Oid t = PQftype(r, j);
                if (t == 20 || t == 21 || t == 23 || t == 700 || t == 701 || t == 1700)
                    benchmark::DoNotOptimize(std::strtod(PQgetvalue(r, i, j), nullptr));
                else
                    benchmark::DoNotOptimize(PQgetvalue(r, i, j));
            }
    };
    const auto coluna = [](PGresult* r, const char* nome) { return PQfnumber(r, nome); };
    const auto numero = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.17g", v);
        return std::string(b);
    };
    bool falhou = false;
    for (auto _ : st) {
        esvaziaForaDoTempo(st, esvaziada, e);
        PGresult* r = c.consulta(kItensCru, k);
        leLinhas(r);
        const int cItem = coluna(r, "num_item"), cQtd = coluna(r, "quantidade"), cPreco = coluna(r, "preco_unit"),
                  cReduz = coluna(r, "cod_reduz");
        struct Linha {
            std::string item;
            int produto;
            double quantidade, preco;
        };
        std::vector<Linha> linhas;
        std::string travas = "{";
        for (int i = 0; i < PQntuples(r); ++i) {
            linhas.push_back({PQgetvalue(r, i, cItem), std::atoi(PQgetvalue(r, i, cReduz)),
                              std::strtod(PQgetvalue(r, i, cQtd), nullptr), std::strtod(PQgetvalue(r, i, cPreco), nullptr)});
            travas += (i ? "," : "") + chaveTrava("notai|" + documento + "|" + linhas.back().item);
        }
        travas += "}";
        r = c.consulta("SELECT u.k FROM unnest($1::bigint[]) AS u(k) WHERE NOT pg_try_advisory_lock(u.k)", {travas});
        if (PQntuples(r) != 0 || linhas.size() != 100) {
            falhou = true;
            break;
        }
        r = c.consulta(kExtensoesCru, k);
        leLinhas(r);
        r = c.consulta(kProdutosCru, k);
        leLinhas(r);
        const int cConv = coluna(r, "conversao"), cProduto = coluna(r, "cod_reduz");
        std::map<int, double> conversoes;
        for (int i = 0; i < PQntuples(r); ++i)
            conversoes[std::atoi(PQgetvalue(r, i, cProduto))] = std::strtod(PQgetvalue(r, i, cConv), nullptr);
        r = c.consulta(kAliquotasCru, k);
        leLinhas(r);
        c.executa("BEGIN");
        for (const Linha& l : linhas) {
            const double conv = conversoes[l.produto] == 0 ? 1 : conversoes[l.produto];
            const double base = l.quantidade / conv * l.preco;
            std::vector<std::string> v{numero(base * 0.0165), numero(base * 0.076), numero(base), numero(base),
                                       numero(base * 0.18)};
            v.insert(v.end(), k.begin(), k.end());
            v.push_back(l.item);
            r = c.consulta(kGravaItemCru, v);
            falhou = falhou || std::atoi(PQcmdTuples(r)) != 1;
            std::vector<std::string> x{numero(base), numero(base)};
            x.insert(x.end(), k.begin(), k.end());
            x.push_back(l.item);
            c.consulta(kGravaExtensaoCru, x);
        }
        c.executa("COMMIT");
        c.consulta("SELECT count(pg_advisory_unlock(u.k)) FROM unnest($1::bigint[]) AS u(k)", {travas});
        c.limpa();
    }
    if (falhou)
        st.SkipWithError("itens não gravados");
}

} // namespace

int main(int argc, char** argv)
{
    const bool pg = noPostgres();
    const std::string cru = pg ? "PgCru" : "SqlCru";
    std::vector<std::pair<std::string, std::string>> pares;
    if (!pg)
        pares.emplace_back("BM_Exclusao", "BM_ExclusaoSqlCru");
    for (const char* caso : {"BM_Revaloracao", "BM_RevaloracaoEsvaziada"})
        pares.emplace_back(caso, caso + cru);
    return bench::executaBenchmarks(argc, argv, pares, [pg] {
        empresa();
        if (!pg) {
            benchmark::RegisterBenchmark("BM_Exclusao", BM_Exclusao)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_ExclusaoSqlCru", BM_ExclusaoSqlCru)->Unit(benchmark::kMillisecond);
        }
        const auto cruDe = pg ? BM_RevaloracaoPgCru : BM_RevaloracaoSqlCru;
        for (bool esvaziada : {false, true}) {
            const std::string caso = esvaziada ? "BM_RevaloracaoEsvaziada" : "BM_Revaloracao";
            bench::voltasFixas(benchmark::RegisterBenchmark(caso.c_str(), BM_Revaloracao, esvaziada)->Unit(benchmark::kMillisecond));
            bench::voltasFixas(benchmark::RegisterBenchmark((caso + (pg ? "PgCru" : "SqlCru")).c_str(), cruDe, esvaziada)
                                   ->Unit(benchmark::kMillisecond));
        }
    });
}
