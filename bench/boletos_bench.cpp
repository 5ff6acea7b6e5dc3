// The receivable prints on the generated company of a million receivables
// (KRAV_BENCH_ITENS sets another size), each beside the same pages filled
// by a bare loop over the rows read in bare SQL on the SQLite C API:
//   - a run of 100 receivable notes (the draft layout, text pages to a file);
//   - a run of 100 bank slips in text mode (Bradesco's form, to a file);
//   - 100 plain-paper slips in graphic mode written to one PDF file.
// The 100 receivables are client 1's emitted in the first 20 days of 2022,
// among the client's 5000 and the table's million; every run marks them
// and the marks (and the slip counter) are put back outside the timing.
// The bare sides read the rows with their client in one statement, put the
// same texts on the same pages, write them and the marks in one
// transaction. Costs must follow the selected rows, not `Duplicat`.

#include "comum/receber_gerado.h"
#include "comum/relator.h"
#include "comum/sql_cru.h"

#include "print/motor_impressao.h"
#include "core/formato.h"
#include "print/TfoTipoImpr.h"
#include "receivables/boletos_texto.h"
#include "receivables/emissao_duplicatas.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace krav;

namespace {

constexpr int kNotas = 100;
const QDate kDe(2022, 1, 1), kAte(2022, 1, 20);

QString arquivo()
{
    static const QString a = bench::arquivoReceber("boletos");
    return a;
}

QString saida() { return QDir::temp().filePath(QStringLiteral("krav_bench_boletos.prn")); }
QString pastaPdf() { return QDir::temp().filePath(QStringLiteral("krav_bench_boletos_pdf")); }

/// The branch's heading, the bank row with its slip fields and client 1's
/// address; client 1's receivables emitted on their entry date and due
/// through bank row 1.
void preparaDados(Banco& b)
{
    b.executa("UPDATE Filial SET NOME = 'LOJA', FIL_ENDERE = 'RUA A', FIL_NUMERO = 10, FIL_CIDADE = 'CAMPINAS', "
              "FIL_ESTADO = 'SP', FIL_CEP = '13000000', CGC = '11222333000181', INSCEST = '123456' WHERE Filial = 1");
    b.executa("DELETE FROM Banco WHERE Filial = 1 AND Cod_Banco = 1");
    b.executa("INSERT INTO Banco (Filial, Cod_Banco, ABREV, NOME, UltimoNossoNumero, BoletoCarteira, BoletoAgencia, "
              "BoletoCodigoCedente, Agencia, Bco_Conta) VALUES (1, 1, 'BRAD', 'BANCO', 6, '09', '1234', '7654321', '1234', "
              "'12345')");
    b.executa("UPDATE Clifor SET NOME = 'CLIENTE UM', ENDERECO = 'RUA B', NUMERO = 20, BAIRRO = 'CENTRO', CIDADE = 'SUMARE', "
              "ESTADO = 'SP', COD_CEPEND = '13170000', CGC = '12345678909', INSC_EST = 'ISENTO' WHERE Filial = 1 AND "
              "Cod_Clifor = 1");
    b.executa("UPDATE Duplicat SET DATA_EMI = DATA_ENT, Cod_Banco = 1, TIPO_VCTO = 'N' WHERE Filial = 1 AND SISTEMA = '0' "
              "AND Cod_Clifor = 1");
}

/// The marks and the slip counter as before a run.
void desmarca()
{
    Banco& b = bancoEmpresa();
    b.executa("UPDATE Duplicat SET EmitiuDuplicata = NULL, EmitiuBoleto = NULL, NUM_REGIST = NULL WHERE Filial = 1 AND "
              "SISTEMA = '0' AND Cod_Clifor = 1");
    b.executa("UPDATE Banco SET UltimoNossoNumero = 6 WHERE Filial = 1 AND Cod_Banco = 1");
}

void motorTexto()
{
    MotorImpressao& m = motorImpressao();
    m.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
    m.tipoImpr().mostraDialogoImpressora = {};
    m.DestinoImpressao = QLatin1Char('I');
    m.ModoImpressao = QLatin1Char('T');
    m.PortaImpressora = saida();
}

// ---- the program ---------------------------------------------------------------

int notas()
{
    contexto().FatModNf = 1;
    contexto().ModeloNF = 1;
    motorTexto();
    EmiteDuplicataLogica l(bancoEmpresa());
    l.meEmissaoIni = DateToStr(kDe);
    l.meEmissaoFim = DateToStr(kAte);
    l.FormShow(kAte);
    l.meCodigoInicial = l.meCodigoFinal = QStringLiteral("1");
    l.ChkImprRascunho = true;
    return l.BotaoGerarClick(motorImpressao()).marcadas;
}

ExecucaoBoleto execucao()
{
    ExecucaoBoleto e;
    e.faixas.filial = 1;
    e.faixas.clienteInicial = e.faixas.clienteFinal = 1;
    e.faixas.emissaoInicial = kDe;
    e.faixas.emissaoFinal = kAte;
    e.faixas.vencimentoInicial = QDate(2000, 1, 1);
    e.faixas.vencimentoFinal = QDate(2099, 12, 31);
    e.escolha = EscolhaBoleto::Bradesco;
    return e;
}

ResultadoBoleto boletosTexto()
{
    contexto().FatModNf = 1;
    motorTexto();
    return ExecutaBoletos(bancoEmpresa(), motorImpressao(), execucao());
}

ResultadoBoleto boletosPdf()
{
    contexto().FatModNf = 191;  // graphic mode
    motorTexto();
    ExecucaoBoleto e = execucao();
    e.destino = DestinoBoleto::PdfPorExecucao;
    e.pastaPdf = pastaPdf();
    return ExecutaBoletos(bancoEmpresa(), motorImpressao(), e);
}

template <typename F>
void executa(benchmark::State& st, F f)
{
    desmarca();
    for (auto _ : st) {
        const int n = f();
        st.PauseTiming();
        if (n != kNotas)
            st.SkipWithError(("saíram " + std::to_string(n) + " de 100").c_str());
        desmarca();
        st.ResumeTiming();
    }
}

void BM_Notas(benchmark::State& st) { executa(st, notas); }
void BM_BoletosTexto(benchmark::State& st) { executa(st, [] { return int(boletosTexto().marcadas.size()); }); }
void BM_BoletosPdf(benchmark::State& st) { executa(st, [] { return int(boletosPdf().marcadas.size()); }); }

// ---- the same pages, bare ----------------------------------------------------------

/// What the program wrote for the run, taken once: the bare side writes
/// pages of the same size with its own row's texts on them.
struct Molde {
    QByteArray bytes;
    std::vector<PaginaPosta> paginas;
};

class Cru {
public:
    Cru() : c_(arquivo(), true) {}

    /// One page of `colunas` x `linhas` per row, the row's texts at fixed
    /// places, pages padded to the program's size, in one output or (the
    /// notes) each in its own; then the marks.
    void texto(const char* marca, int colunas, qint64 bytesPorPagina, bool saidaPorPagina)
    {
        const QByteArray nome = saida().toLocal8Bit();
        std::FILE* f = saidaPorPagina ? nullptr : std::fopen(nome.constData(), "wb");
        std::string pagina;
        int n = 0;
        le([&](sqlite3_stmt* s) {
            pagina.assign(size_t(bytesPorPagina), ' ');
            const int linhas = int(bytesPorPagina / (colunas + 2));
            for (int l = 0; l < linhas; ++l) {
                pagina[size_t(l * (colunas + 2) + colunas)] = '\r';
                pagina[size_t(l * (colunas + 2) + colunas + 1)] = '\n';
            }
            int l = 2;
            for (int k = 0; k < sqlite3_column_count(s) && l < linhas; ++k, ++l) {
                char campo[64];
                const int t = std::snprintf(campo, sizeof campo, "%s", reinterpret_cast<const char*>(sqlite3_column_text(s, k)));
                std::memcpy(&pagina[size_t(l * (colunas + 2) + 8)], campo, size_t(std::min(t, colunas - 10)));
            }
            if (saidaPorPagina)
                f = std::fopen(nome.constData(), "wb");
            std::fwrite(pagina.data(), 1, pagina.size(), f);
            if (saidaPorPagina)
                std::fclose(f);
            ++n;
        });
        if (!saidaPorPagina)
            std::fclose(f);
        marca_(marca, saidaPorPagina);
        soma_ += n;
    }

    /// Every row's page drawn on a PDF writer: the program's page with the
    /// row's texts in place of the first slip's.
    void pdf(const PaginaPosta& molde)
    {
        QDir().mkpath(pastaPdf());
        QPdfWriter pdf(QDir(pastaPdf()).filePath(QStringLiteral("cru.pdf")));
        pdf.setResolution(300);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&pdf);
        const double escala = pdf.logicalDpiY() / UnidadesPorPolegada;
        p.scale(pdf.logicalDpiX() / UnidadesPorPolegada, escala);
        bool primeira = true;
        sqlite3_stmt* numero = c_.prepara("UPDATE Banco SET UltimoNossoNumero = UltimoNossoNumero + 1 WHERE Filial = 1 AND "
                                          "Cod_Banco = 1");
        le([&](sqlite3_stmt* s) {
            // Each slip's number taken in a commit of its own, as two
            // stations need it.
            sqlite3_exec(c_.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_reset(numero);
            sqlite3_step(numero);
            sqlite3_exec(c_.db_, "COMMIT", nullptr, nullptr, nullptr);
            if (!primeira)
                pdf.newPage();
            primeira = false;
            const QString dup = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            int k = 0;
            for (const ItemPosto& i : molde) {
                switch (i.tipo) {
                case ItemRelatorio::Tipo::Rotulo:
                case ItemRelatorio::Tipo::Campo:
                case ItemRelatorio::Tipo::Memo: {
                    QFont f = i.fonte.qfont();
                    f.setPointSizeF(i.fonte.pontos / escala);
                    p.setFont(f);
                    p.drawText(i.area, Qt::AlignLeft | Qt::AlignTop, ++k % 7 == 0 ? dup : i.texto);
                    break;
                }
                case ItemRelatorio::Tipo::Linha: p.drawLine(i.area.topLeft(), i.area.topRight()); break;
                case ItemRelatorio::Tipo::Caixa: p.drawRect(i.area); break;
                case ItemRelatorio::Tipo::Figura: p.drawImage(i.area, i.figura); break;
                case ItemRelatorio::Tipo::Barra: p.fillRect(i.area, Qt::black); break;
                }
            }
        });
        p.end();
        marca_("EmitiuBoleto");
    }
    double soma_ = 0;

private:
    template <typename F>
    void le(F porLinha)
    {
        sqlite3_stmt* s = c_.prepara(
            "SELECT d.DUPLICATA, d.DATA_ENT, d.DATA_VEN, d.DATA_EMI, d.Nota, d.VALOR, d.TIPO_VCTO, d.Cod_Banco, b.ABREV, "
            "c.NOME, c.ENDERECO, c.NUMERO, c.BAIRRO, c.CIDADE, c.ESTADO, c.COD_CEPEND, c.CGC, c.INSC_EST FROM Duplicat d "
            "LEFT JOIN Clifor c ON c.Filial = d.Filial AND c.Cod_Clifor = d.Cod_Clifor LEFT JOIN Banco b ON b.Filial = "
            "d.Filial AND b.Cod_Banco = d.Cod_Banco WHERE d.Filial = 1 AND d.SISTEMA = '0' AND d.Cod_Clifor >= 1 AND "
            "d.Cod_Clifor <= 1 AND d.DATA_ENT >= '2022-01-01' AND d.DATA_ENT <= '2022-01-20' ORDER BY d.DATA_ENT, "
            "d.DUPLICATA");
        while (sqlite3_step(s) == SQLITE_ROW)
            porLinha(s);
    }
    /// The marks in one transaction, or (the notes) each note's lock row,
    /// mark and release in a commit of its own.
    void marca_(const char* campo, bool porNota = false)
    {
        const std::string sql = std::string("UPDATE Duplicat SET ") + campo + " = 1 WHERE Filial = 1 AND SISTEMA = '0' AND "
                                "Cod_Clifor = 1 AND DUPLICATA = ? AND DATA_ENT = ?";
        sqlite3_stmt* u = c_.prepara(sql.c_str());
        sqlite3_stmt* trava = c_.prepara("INSERT INTO krav_travas (tabela, chave, estacao, pid, inicio, dono, momento) VALUES "
                                         "('Duplicat', '1|0|1|' || ? || '|' || ?, 'bench', 1, 1, 7, '2026-01-20T00:00:00') "
                                         "ON CONFLICT (tabela, chave) DO NOTHING");
        sqlite3_stmt* libera = c_.prepara("DELETE FROM krav_travas WHERE dono = 7 AND pid = 1");
        if (!porNota)
            sqlite3_exec(c_.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        le([&](sqlite3_stmt* s) {
            const auto* dup = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            const auto* ent = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            if (porNota) {
                sqlite3_exec(c_.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                sqlite3_reset(trava);
                sqlite3_bind_text(trava, 1, dup, -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(trava, 2, ent, -1, SQLITE_TRANSIENT);
                sqlite3_step(trava);
            }
            sqlite3_reset(u);
            sqlite3_bind_text(u, 1, dup, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(u, 2, ent, -1, SQLITE_TRANSIENT);
            sqlite3_step(u);
            if (porNota) {
                sqlite3_reset(libera);
                sqlite3_step(libera);
                sqlite3_exec(c_.db_, "COMMIT", nullptr, nullptr, nullptr);
            }
        });
        if (!porNota)
            sqlite3_exec(c_.db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    bench::SqlCru c_;
};

QByteArray le(const QString& f)
{
    QFile a(f);
    return a.open(QIODevice::ReadOnly) ? a.readAll() : QByteArray();
}

template <typename F>
void executaCru(benchmark::State& st, F f)
{
    Cru c;
    desmarca();
    for (auto _ : st) {
        f(c);
        st.PauseTiming();
        desmarca();
        st.ResumeTiming();
    }
    benchmark::DoNotOptimize(c.soma_);
}

void BM_NotasSql(benchmark::State& st)
{
    desmarca();
    notas();
    // Each note is an output of its own: the file holds the last page.
    const qint64 pagina = le(saida()).size();
    executaCru(st, [&](Cru& c) { c.texto("EmitiuDuplicata", 80, pagina, true); });
}

void BM_BoletosTextoSql(benchmark::State& st)
{
    desmarca();
    boletosTexto();
    const qint64 pagina = le(saida()).size() / kNotas;
    executaCru(st, [&](Cru& c) { c.texto("EmitiuBoleto", 120, pagina, false); });
}

void BM_BoletosPdfSql(benchmark::State& st)
{
    desmarca();
    const ResultadoBoleto r = boletosPdf();
    if (r.paginas.empty() || r.paginas[0].empty()) {
        st.SkipWithError("o programa não compôs os boletos");
        return;
    }
    const PaginaPosta molde = r.paginas[0][0];
    executaCru(st, [&](Cru& c) { c.pdf(molde); });
}

} // namespace

BENCHMARK(BM_Notas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotasSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoletosTexto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoletosTextoSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoletosPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoletosPdfSql)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::ArgumentosBenchmark args(argc, argv);
    benchmark::Initialize(&args.argc(), args.argv());
    bench::abreEmpresaReceber(arquivo());
    preparaDados(bancoEmpresa());
    bench::RelatorRazoes r({{"BM_Notas", "BM_NotasSql"}, {"BM_BoletosTexto", "BM_BoletosTextoSql"},
                            {"BM_BoletosPdf", "BM_BoletosPdfSql"}});
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    defineBancoEmpresa(nullptr);
    return 0;
}
