// The print of a 100-item document on every invoice layout built (the
// layout family's forms, multi-page or one page, and the plain-line
// sheets) and its consult listing, on a company of a million items
// (KRAV_BENCH_ITENS sets another size), each beside the same reads in bare
// SQL on the SQLite C API plus the same bytes written to the same file by
// hand. The print's dialogs are answered at once (the preview with
// "Imprimir", "Confirma Emissao" with Yes, one copy), so both sides do the
// work that follows them. A one-page form prints the rows its page holds.
// Each run works in a folder of its own under the temporary folder (named
// with its process id): a copy of the generated company, which it writes
// to, and the file it prints to, so runs side by side never meet.

#include "comum/empresa_gerada.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoiceprint/consulta_nota.h"
#include "invoiceprint/entrada_impressao.h"
#include "invoiceprint/folha_linhas.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/motor_impressao.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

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

/// The generator writes no quotes: a quote table of a size to match the
/// company (an item in ten, on orders of ten items) and the document's
/// items on orders, every other one quoted, so the print's quote read
/// runs as a store using quotes makes it. Written once into the company.
void ligaOrcamentos(Banco& b, const ChaveImpressaoNota& k)
{
    registraTabelasMovPed();
    b.garanteTabela(QStringLiteral("Orcam_I"));
    if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM Orcam_I LIMIT 1) x")).toInt() > 0)
        return;
    const qint64 linhas = std::max<qint64>(1000, bench::itensBench() / 10);
    b.executa(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x + 1 < ?) "
                             "INSERT INTO Orcam_I (Filial, Num_Orcam, Num_Item, Cod_Reduz, Descr_Prod, Quantidade, "
                             "Preco_Unit, Num_Pedido, It_Pedido) "
                             "SELECT ?, x / 10 + 1, x % 10 + 1, x % 5000 + 1, 'ORCADO', 1, 1, x / 10 + 1, x % 10 + 1 FROM n"),
              {linhas, k.filial});
    // Orders 1 to 100 of the document's items, the odd ones quoted.
    const QVariant data = b.paraMotor(k.dtEntrada, TipoCampo::Date);
    b.executa(QStringLiteral("UPDATE Notai SET Ord_Compra = Num_Item, It_OrdComp = CASE WHEN Num_Item % 2 = 1 THEN 1 ELSE 20 END "
                             "WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
              {k.filial, k.numNota, k.tipoNota, k.codClifor, data});
}

struct Cenario {
    std::unique_ptr<QTemporaryDir> pasta; ///< the run's folder, removed at its end
    bench::EmpresaComDocumento empresa;
    ChaveImpressaoNota chave;
    QString saida;
};

Cenario& cenario()
{
    static Cenario c = [] {
        Cenario r;
        r.pasta = std::make_unique<QTemporaryDir>(QDir::temp().filePath(
            QStringLiteral("krav_bench_impressao_nota_%1_XXXXXX").arg(QCoreApplication::applicationPid())));
        if (!r.pasta->isValid()) {
            std::fprintf(stderr, "sem pasta temporaria: %s\n", qPrintable(r.pasta->errorString()));
            std::exit(1);
        }
        {
            // One run generates the shared company while the others wait;
            // each then takes its own copy.
            const QString modelo = bench::arquivoBench("impressao_nota");
            QLockFile trava(modelo + QStringLiteral(".trava"));
            trava.setStaleLockTime(0);
            trava.lock();
            r.empresa = bench::empresaComDocumento(modelo);
            const QString copia = r.pasta->filePath(QStringLiteral("empresa.sqlite"));
            for (const char* sufixo : {"", "-wal"})
                if (QFile::exists(modelo + QLatin1String(sufixo)) &&
                    !QFile::copy(modelo + QLatin1String(sufixo), copia + QLatin1String(sufixo))) {
                    std::fprintf(stderr, "sem copia da empresa em %s\n", qPrintable(copia));
                    std::exit(1);
                }
            r.empresa.arquivo = copia;
        }
        defineBancoEmpresa(Banco::abreSQLite(r.empresa.arquivo));
        const QVariantList& k = r.empresa.chave;
        r.chave = {k[0].toInt(), k[1].toInt(), k[2].toInt(), k[3].toInt(), k[4].toDate()};
        ligaOrcamentos(bancoEmpresa(), r.chave);
        contexto().FilialAtual = r.chave.filial;
        contexto().SistemaDuplicata = QStringLiteral("0");
        r.saida = r.pasta->filePath(QStringLiteral("impressao_nota.prn"));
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
/// print's bytes written to the same file: the header, the items with their
/// product, tax base, stamp and formula, the products' observations, the
/// quotes the items' orders point at, the labour nature, the item and
/// document observations, the receivables, then each bank and stamp once.
void BM_Sql(benchmark::State& st, const Impressao& impressao)
{
    Cenario& c = cenario();
    imprime(impressao);
    const QByteArray bytes = saida();
    const std::string arquivo = c.saida.toStdString();
    bench::SqlCru sql(c.empresa.arquivo);
    const std::string data = c.chave.dtEntrada.toString(Qt::ISODate).toStdString();
    // The two large reads run the print's own statements.
    const QByteArray cabecalhoTexto = TextoCabecalhoImpressao().toUtf8(), itensTexto = TextoItensImpressao().toUtf8();
    const char* const cabecalho = cabecalhoTexto.constData();
    const int colRegiao = 53, colIcms = 57, colCarimboNatureza = 58;
    const char* const itens = itensTexto.constData();
    const int colNumItem = 0, colCarimboItem = 2, colOrdCompra = 3, colNatItem = 5, colCarimboBase = 43;
    const char* const depois[] = {
        "SELECT o.Cod_Reduz, o.Observacao FROM ObseProd o WHERE o.Filial = ?1 AND o.Cod_Reduz IN (SELECT i.Cod_Reduz "
        "FROM Notai i WHERE i.Filial = ?1 AND i.Num_Nota = ?2 AND i.Tipo_Nota = ?3 AND i.Cod_Clifor = ?4 AND "
        "i.DT_ENTRADA = ?5) ORDER BY o.Cod_Reduz, o.Sequencia",
        "SELECT Num_Item, Observacao FROM ObsNotai WHERE Filial = ?1 AND Num_Nota = ?2 AND Tipo_Nota = ?3 AND "
        "Cod_Clifor = ?4 AND DT_ENTRADA = ?5 ORDER BY Num_Item, Seq_Obs",
        "SELECT Seq_Obs, OBSERFAT FROM Obserfat WHERE Filial = ?1 AND Cod_Clifor = ?4 AND Num_Nota = ?2 AND "
        "DT_ENTRADA = ?5 ORDER BY Seq_Obs",
    };
    // The quote read seeks the quotes' order index, whose columns are kept
    // as their sort expressions.
    const char* const orcados =
        "SELECT i.Num_Item FROM Notai i WHERE i.Filial = ?1 AND i.Num_Nota = ?2 AND i.Tipo_Nota = ?3 AND "
        "i.Cod_Clifor = ?4 AND i.DT_ENTRADA = ?5 AND i.Ord_Compra <> 0 AND EXISTS (SELECT 1 FROM Orcam_I o WHERE "
        "o.Filial = i.Filial AND COALESCE(o.Num_Pedido, 0) = +i.Ord_Compra AND COALESCE(o.It_Pedido, 0) = +i.It_OrdComp "
        "AND o.It_Pedido = i.It_OrdComp)";
    const char* const natureza =
        "SELECT DESC_NATOP FROM Natuoper WHERE Cod_NatOpe = ?1 ORDER BY COALESCE(COMPLNATOP, '')";
    const char* const duplicatas =
        "SELECT Cod_Clifor, Cod_Banco, DUPLICATA, TIPO_VCTO, DATA_VEN, VALOR, PER_DESC FROM Duplicat WHERE Filial = ?1 "
        "AND SISTEMA = '0' AND Cod_Clifor = ?4 AND DATA_ENT = ?5 AND Nota = ?2 ORDER BY DATA_VEN, DUPLICATA";
    const char* const banco = "SELECT ABREV, NOME FROM Banco WHERE Filial = ?1 AND Cod_Banco = ?2";
    const char* const carimbo = "SELECT CAR_DESC1, CAR_DESC2, CAR_DESC3 FROM Carimbo WHERE Car_Codigo = ?1";

    double soma = 0;
    // The document's key from parameter `primeiro` on.
    auto chave = [&](sqlite3_stmt* s, int primeiro = 1) {
        sqlite3_bind_int(s, primeiro, c.chave.filial);
        sqlite3_bind_int(s, primeiro + 1, c.chave.numNota);
        sqlite3_bind_int(s, primeiro + 2, c.chave.tipoNota);
        sqlite3_bind_int(s, primeiro + 3, c.chave.codClifor);
        sqlite3_bind_text(s, primeiro + 4, data.c_str(), -1, SQLITE_STATIC);
    };
    // Every column of every row read as the print reads it; `linha` sees
    // the row before the next step.
    auto le = [&](sqlite3_stmt* s, const std::function<void(sqlite3_stmt*)>& linha) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int k = 0; k < sqlite3_column_count(s); ++k) {
                soma += sqlite3_column_double(s, k);
                benchmark::DoNotOptimize(sqlite3_column_text(s, k));
            }
            if (linha)
                linha(s);
        }
        sqlite3_reset(s);
    };
    for (auto _ : st) {
        std::string regiao;
        bool tributa = false;
        std::vector<int> carimbos, bancos;
        auto carimboNovo = [&](int codigo) {
            if (codigo != 0 && std::find(carimbos.begin(), carimbos.end(), codigo) == carimbos.end())
                carimbos.push_back(codigo);
        };
        sqlite3_stmt* s = sql.prepara(cabecalho);
        chave(s);
        le(s, [&](sqlite3_stmt* q) {
            if (const unsigned char* t = sqlite3_column_text(q, colRegiao))
                regiao = reinterpret_cast<const char*>(t);
            const std::string icms = sqlite3_column_text(q, colIcms) ? reinterpret_cast<const char*>(sqlite3_column_text(q, colIcms)) : "";
            tributa = icms == "T" || icms == "S";
            carimboNovo(sqlite3_column_int(q, colCarimboNatureza));
        });
        bool comPedido = false;
        int naturezaMaoDeObra = 0;
        s = sql.prepara(itens);
        sqlite3_bind_text(s, 1, regiao.c_str(), -1, SQLITE_STATIC);
        chave(s, 2);
        le(s, [&](sqlite3_stmt* q) {
            comPedido = comPedido || sqlite3_column_int(q, colOrdCompra) != 0;
            if (sqlite3_column_int(q, colNumItem) > 1000) {
                if (naturezaMaoDeObra == 0)
                    naturezaMaoDeObra = sqlite3_column_int(q, colNatItem);
                return;
            }
            if (tributa)
                carimboNovo(sqlite3_column_int(q, colCarimboBase));
            carimboNovo(sqlite3_column_int(q, colCarimboItem));
        });
        s = sql.prepara(depois[0]);
        chave(s);
        le(s, {});
        if (comPedido) {
            s = sql.prepara(orcados);
            chave(s);
            le(s, {});
        }
        if (naturezaMaoDeObra != 0) {
            s = sql.prepara(natureza);
            sqlite3_bind_int(s, 1, naturezaMaoDeObra);
            le(s, {});
        }
        for (const char* texto : {depois[1], depois[2], duplicatas}) {
            s = sql.prepara(texto);
            chave(s);
            le(s, texto == duplicatas ? std::function<void(sqlite3_stmt*)>([&](sqlite3_stmt* q) {
                const int b = sqlite3_column_int(q, 1);
                if (std::find(bancos.begin(), bancos.end(), b) == bancos.end())
                    bancos.push_back(b);
            })
                                      : std::function<void(sqlite3_stmt*)>());
        }
        for (int b : bancos) {
            s = sql.prepara(banco);
            sqlite3_bind_int(s, 1, c.chave.filial);
            sqlite3_bind_int(s, 2, b);
            le(s, {});
        }
        for (int k : carimbos) {
            s = sql.prepara(carimbo);
            sqlite3_bind_int(s, 1, k);
            le(s, {});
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
    cenario().pasta.reset();
    return 0;
}
