// The print of a 100-item document on every invoice layout built (the
// layout family's forms, multi-page or one page, and the plain-line
// sheets) and its consult listing, on a company of a million items
// (KRAV_BENCH_ITENS sets another size), each beside the same reads in bare
// SQL on the SQLite C API plus the same bytes written to the same file by
// hand. The print's dialogs are answered at once (the preview with
// "Imprimir", "Confirma Emissao" with Yes, one copy), so both sides do the
// work that follows them. A one-page form prints the rows its page holds.

#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/sessao.h"
#include "invoiceprint/consulta_nota.h"
#include "invoiceprint/folha_linhas.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>

using namespace krav;

namespace {

/// Every question answered Yes, every dialog declined but the preview,
/// which prints.
class DialogosImprime : public Dialogos {
public:
    Botao mensagem(const Pergunta&) override { return Botao::Sim; }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog& d) override
    {
        return d.inherits("krav::TfoNFGobezPreview") ? QDialog::Accepted : QDialog::Rejected;
    }
};

struct Cenario {
    bench::EmpresaComDocumento empresa;
    ChaveImpressaoNota chave;
    QString saida;
};

Cenario& cenario()
{
    static Cenario c = [] {
        Cenario r;
        r.empresa = bench::empresaComDocumento(bench::arquivoBench("impressao_nota"));
        defineBancoEmpresa(Banco::abreSQLite(r.empresa.arquivo));
        const QVariantList& k = r.empresa.chave;
        r.chave = {k[0].toInt(), k[1].toInt(), k[2].toInt(), k[3].toInt(), k[4].toDate()};
        contexto().FilialAtual = r.chave.filial;
        contexto().SistemaDuplicata = QStringLiteral("0");
        r.saida = QDir::temp().filePath(QStringLiteral("krav_bench_impressao_nota.prn"));
        instalaDialogos(std::make_unique<DialogosImprime>());
        MotorImpressao& m = motorImpressao();
        m.DestinoImpressao = QLatin1Char('I');
        m.ModoImpressao = QLatin1Char('T');
        return r;
    }();
    return c;
}

/// A print of the document: a layout member, a plain-line sheet or the
/// consult listing.
using Impressao = std::function<void(const EntradaImpressaoNota&, MotorImpressao&)>;

Impressao leiaute(const ConfigLeiauteNota& c)
{
    return [&c](const EntradaImpressaoNota& e, MotorImpressao& m) { ImprimeLeiauteNota(c, e, m); };
}
Impressao folha(const ConfigFolhaLinhas& c)
{
    return [&c](const EntradaImpressaoNota& e, MotorImpressao& m) { ImprimeFolhaLinhas(c, e, m); };
}

void imprime(const Impressao& impressao)
{
    Cenario& c = cenario();
    MotorImpressao& m = motorImpressao();
    m.PortaImpressora = c.saida;
    m.QuantidadeCopias = 1;
    const EntradaImpressaoNota e = LeEntradaImpressao(bancoEmpresa(), c.chave, c.chave.codClifor, QStringLiteral("0"));
    impressao(e, m);
}

QByteArray saida()
{
    QFile f(cenario().saida);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void BM_Krav(benchmark::State& st, const Impressao& impressao)
{
    for (auto _ : st)
        imprime(impressao);
    st.counters["bytes"] = double(saida().size());
}

/// The document's reads as the print makes them, on the C API, and the
/// print's bytes written to the same file.
void BM_Sql(benchmark::State& st, const Impressao& impressao)
{
    Cenario& c = cenario();
    imprime(impressao);
    const QByteArray bytes = saida();
    const std::string arquivo = c.saida.toStdString();
    bench::SqlCru sql(c.empresa.arquivo);
    const std::string data = c.chave.dtEntrada.toString(Qt::ISODate).toStdString();
    const char* const leituras[] = {
        "SELECT n.Nat_Oper, n.VLR_NOTA, n.BT_ICMS, n.VLR_ICMS, c.NOME, c.ENDERECO, c.CIDADE, e.REGIAOFISC, t.DESC_NATOP, "
        "r.TR_NOME, v.NOME_VENDE, f.NOME FROM Notas n LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
        "LEFT JOIN Estado e ON e.ESTADO = c.ESTADO LEFT JOIN Natuoper t ON t.Cod_NatOpe = n.Nat_Oper AND "
        "COALESCE(t.COMPLNATOP, '') = COALESCE(n.COMPLNATOP, '') LEFT JOIN Transpor r ON r.Tr_Codigo = n.Tr_Codigo "
        "LEFT JOIN Vendedor v ON v.Filial = n.Filial AND v.Cod_Vende = n.Cod_Vend1 LEFT JOIN Filial f ON f.Filial = n.Filial "
        "WHERE n.Filial = ?1 AND n.Num_Nota = ?2 AND n.Tipo_Nota = ?3 AND n.Cod_Clifor = ?4 AND n.DT_ENTRADA = ?5",
        "SELECT i.Num_Item, i.Cod_Reduz, i.DESCR_PROD, i.QUANTIDADE, i.PRECO_UNIT, i.BT_ICMS, i.BI_ICMS, i.BO_ICMS, "
        "p.CLAS_FISC, p.UNID_PAD, p.CONVERSAO, cb.Car_Codigo FROM Notai i LEFT JOIN Estproma p ON p.Filial = i.Filial AND "
        "p.Cod_Reduz = i.Cod_Reduz LEFT JOIN Aliqbase a ON a.Filial = i.Filial AND a.Cod_Reduz = i.Cod_Reduz AND "
        "a.REGIAOFISC = 'A' LEFT JOIN Carimbo cb ON cb.Car_Codigo = a.COD_CARIMB WHERE i.Filial = ?1 AND i.Num_Nota = ?2 "
        "AND i.Tipo_Nota = ?3 AND i.Cod_Clifor = ?4 AND i.DT_ENTRADA = ?5 ORDER BY i.Num_Item",
        "SELECT Seq_Obs, OBSERFAT FROM Obserfat WHERE Filial = ?1 AND Cod_Clifor = ?4 AND Num_Nota = ?2 AND "
        "DT_ENTRADA = ?5 ORDER BY Seq_Obs",
        "SELECT Cod_Clifor, DUPLICATA, DATA_VEN, VALOR FROM Duplicat WHERE Filial = ?1 AND SISTEMA = '0' AND "
        "Cod_Clifor = ?4 AND DATA_ENT = ?5 AND Nota = ?2 ORDER BY DATA_VEN, DUPLICATA",
    };
    for (auto _ : st) {
        double soma = 0;
        for (const char* texto : leituras) {
            sqlite3_stmt* s = sql.prepara(texto);
            sqlite3_bind_int(s, 1, c.chave.filial);
            sqlite3_bind_int(s, 2, c.chave.numNota);
            sqlite3_bind_int(s, 3, c.chave.tipoNota);
            sqlite3_bind_int(s, 4, c.chave.codClifor);
            sqlite3_bind_text(s, 5, data.c_str(), -1, SQLITE_STATIC);
            while (sqlite3_step(s) == SQLITE_ROW)
                for (int k = 0; k < sqlite3_column_count(s); ++k) {
                    soma += sqlite3_column_double(s, k);
                    benchmark::DoNotOptimize(sqlite3_column_text(s, k));
                }
            sqlite3_reset(s);
        }
        std::FILE* f = std::fopen(arquivo.c_str(), "wb");
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        std::fclose(f);
        benchmark::DoNotOptimize(soma);
    }
}

void registra()
{
    const std::vector<std::pair<std::string, Impressao>> casos{
        {"Modelo187", leiaute(configModelo187())},
        {"Modelo90", leiaute(configModelo90())},
        {"Modelo207", leiaute(configModelo207())},
        {"Modelo190", leiaute(configModelo190())},
        {"Modelo45", leiaute(configModelo45Unica())},
        {"Modelo191", leiaute(configModelo191())},
        {"Modelo194", leiaute(configModelo194())},
        {"Modelo198", leiaute(configModelo198())},
        {"Modelo7", leiaute(configModelo7())},
        {"Modelo95", leiaute(configModelo95Unica())},
        {"Modelo56", leiaute(configModelo56())},
        {"Modelo62", leiaute(configModelo62())},
        {"Modelo65", leiaute(configModelo65())},
        {"Modelo137", leiaute(configModelo137())},
        {"Modelo75", leiaute(configModelo75())},
        {"Modelo82", leiaute(configModelo82())},
        {"Modelo13", leiaute(configModelo13Unica())},
        {"Modelo43", leiaute(configModelo43Unica())},
        {"Modelo83", leiaute(configModelo83())},
        {"Modelo192", folha(configModelo192())},
        {"Modelo193", folha(configModelo193())},
        {"Orcamento13", folha(configModelo13Consumidor())},
        {"Vale131", folha(configModelo131Consumidor())},
        {"Modelo200", folha(configModelo200())},
        {"Consulta", [](const EntradaImpressaoNota& e, MotorImpressao& m) { ImprimeNotaConsulta(e, m); }},
    };
    for (const auto& [nome, impressao] : casos) {
        benchmark::RegisterBenchmark((nome + "/krav").c_str(), BM_Krav, impressao)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((nome + "/sql").c_str(), BM_Sql, impressao)->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::ArgumentosBenchmark args(argc, argv);
    benchmark::Initialize(&args.argc(), args.argv());
    cenario();
    registra();
    bench::RelatorRazoes r;
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    defineBancoEmpresa(nullptr);
    return 0;
}
