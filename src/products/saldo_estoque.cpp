#include "products/saldo_estoque.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/motor_direto.h"
#include "data/resultado.h"
#include "data/sessao.h"
#include "products/historicos.h"
#include "products/instalacoes_estoque.h"
#include "products/tabelas_estoque.h"
#include "services/auxiliares.h"
#include "services/parametros.h"
#include "services/registro.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSqlQuery>
#include <QWidget>

#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

namespace krav {

namespace {

// ---------------------------------------------------------------- the window

class JanelaAndamento : public AndamentoSaldo {
public:
    JanelaAndamento()
    {
        janela_.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        janela_.setWindowTitle(QStringLiteral("Andamento..."));
        janela_.setFixedSize(300, 32);
        if (QScreen* tela = QGuiApplication::primaryScreen())
            janela_.move(tela->availableGeometry().center() - janela_.rect().center());
        janela_.show();
    }
    void mostra(const QString& legenda) override
    {
        janela_.setWindowTitle(legenda);
        QCoreApplication::processEvents();
    }

private:
    QWidget janela_;
};

FabricaAndamentoSaldo& fabricaAndamento()
{
    static FabricaAndamentoSaldo f = []() -> std::unique_ptr<AndamentoSaldo> {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return nullptr;
        return std::make_unique<JanelaAndamento>();
    };
    return f;
}

// ------------------------------------------------------------- the item query

QString coluna(const Banco& b, const QString& apelido, const DefTabela& t, const QString& campo)
{
    const DefCampo* c = t.campo(campo);
    if (!c)
        throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(campo, t.nome));
    return apelido + QLatin1Char('.') + b.nomeSql(c->nome);
}

// The items of one product, size and deposit of a month with what the
// balances need of their header, history and complement. The conditions
// and the order are the expressions of the items' "AnoMes" index, so the
// engine reads that index's range and nothing else.
//
// With `chaves` > 0, the items of that many (month, product, size,
// deposit) keys at once: the keys are rows of a list `k` joined with the
// items on the same index expressions (one range read per key), each item
// row ending with its key's number `k.n`. A key whose values are NULL
// (the padding of the list) matches no item; the order is left out.
QString sqlItensDoMes(const Banco& b, int chaves = 0)
{
    const Catalogo& cat = Catalogo::global();
    const DefTabela& ti = cat.obtem(QStringLiteral("Notai"));
    const DefTabela& ts = cat.obtem(QStringLiteral("Notas"));
    const DefTabela& th = cat.obtem(QStringLiteral("HISTEST"));
    const DefTabela& tc = cat.obtem(QStringLiteral("NOTAI3"));
    const DefIndice* ix = ti.indice(QStringLiteral("AnoMes"));
    if (!ix || ix->campos.size() < 7)
        throw ErroBanco(QStringLiteral("Índice AnoMes da tabela Notai incompleto"));

    auto i = [&](const char* c) { return coluna(b, QStringLiteral("i"), ti, QString::fromLatin1(c)); };
    auto s = [&](const char* c) { return coluna(b, QStringLiteral("s"), ts, QString::fromLatin1(c)); };
    auto h = [&](const char* c) { return coluna(b, QStringLiteral("h"), th, QString::fromLatin1(c)); };
    auto c3 = [&](const char* c) { return coluna(b, QStringLiteral("c"), tc, QString::fromLatin1(c)); };

    auto expressao = [&](const QString& campo) {
        const DefCampo* c = ti.campo(campo);
        return expressaoOrdem(b, coluna(b, QStringLiteral("i"), ti, campo), c->tipo, !ti.naChave(campo), ix->semCaixa);
    };
    // The list's column for each of the index's first five fields (the
    // branch is one bound value for all keys).
    auto daLista = [&](const QString& campo) -> QString {
        static const std::pair<const char*, const char*> colunas[] = {
            {"ANO_MES", "k.m"}, {"Cod_Reduz", "k.p"}, {"TAMANHO", "k.t"}, {"Cod_Deposi", "k.d"}};
        for (const auto& [nome, col] : colunas)
            if (campo.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(col);
        if (campo.compare(QLatin1String("Filial"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("?");
        throw ErroBanco(QStringLiteral("Índice AnoMes da tabela Notai: campo %1 inesperado").arg(campo));
    };
    QStringList onde, ordem;
    for (int k = 0; k < 5; ++k) {
        const QString& campo = ix->campos[k];
        const QString valor = chaves > 0 ? daLista(campo) : QStringLiteral("?");
        // A listed key's values are never NULL but in the padding, which
        // must match nothing: no COALESCE on its side.
        onde << expressao(campo) + QStringLiteral(" = ")
                + expressaoOrdem(b, valor, ti.campo(campo)->tipo, valor == QLatin1String("?"), ix->semCaixa);
    }
    for (const QString& campo : ix->campos.mid(5))
        ordem << expressao(campo);
    for (const QString& k : ti.chave) {
        if (!ix->campos.contains(k, Qt::CaseInsensitive))
            ordem << coluna(b, QStringLiteral("i"), ti, k);
    }

    QStringList doc, item;
    for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"}) {
        doc << s(k) + QStringLiteral(" = ") + i(k);
        item << c3(k) + QStringLiteral(" = ") + i(k);
    }
    item << c3("Num_Item") + QStringLiteral(" = ") + i("Num_Item");

    const QString colunas =
        QStringLiteral("%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, ")
            .arg(i("DT_ENTRADA"), i("Num_Nota"), i("Tipo_Nota"), i("Num_Item"), i("Cod_Clifor"), i("QUANTIDADE"),
                 i("Quantidade2"), i("Parametro"), i("CUSTO_INF"))
            .arg(i("VLR_CUSTO"), i("VLR_MEDIO"))
        + QStringLiteral("%1, %2, %3, %4, %5").arg(s("Filial"), s("COMPLNATOP"), h("Est_Hist"), h("Param_Hist"),
                                                    c3("NaoAtualizaSaldos"));
    const QString juntas = QStringLiteral("LEFT JOIN %1 s ON %2 LEFT JOIN %3 h ON %4 = %5 LEFT JOIN %6 c ON %7")
                               .arg(b.nomeSql(ts.nome), doc.join(QStringLiteral(" AND ")), b.nomeSql(th.nome),
                                    h("Est_Hist"), s("Est_Hist"), b.nomeSql(tc.nome), item.join(QStringLiteral(" AND ")));
    if (chaves <= 0)
        return QStringLiteral("SELECT %1 FROM %2 i %3 WHERE %4 ORDER BY %5")
            .arg(colunas, b.nomeSql(ti.nome), juntas, onde.join(QStringLiteral(" AND ")), ordem.join(QStringLiteral(", ")));

    const QString linha = QStringLiteral("(%1, %2, %3, %4, %5)")
                              .arg(dialeto::marcadorTipado(b, TipoCampo::Integer), dialeto::marcadorTipado(b, TipoCampo::String),
                                   dialeto::marcadorTipado(b, TipoCampo::Integer), dialeto::marcadorTipado(b, TipoCampo::String),
                                   dialeto::marcadorTipado(b, TipoCampo::Integer));
    QStringList linhas;
    for (int k = 0; k < chaves; ++k)
        linhas << linha;
    // The list drives (CROSS JOIN: SQLite keeps it as the outer loop, and
    // reads one index range per key instead of the branch's items); the
    // branch's value is bound after the list.
    return QStringLiteral("WITH k (n, m, p, t, d) AS (VALUES %1) SELECT %2, k.n FROM k CROSS JOIN %3 i %4 WHERE %5")
        .arg(linhas.join(QStringLiteral(", ")), colunas, b.nomeSql(ti.nome), juntas, onde.join(QStringLiteral(" AND ")));
}

QString condicaoIgual(const Banco& b, const DefTabela& t, const QString& campo)
{
    const DefCampo* c = t.campo(campo);
    if (!c)
        throw ErroBanco(QStringLiteral("Campo %1 não existe na tabela %2").arg(campo, t.nome));
    // An empty text or number reaches the engine as NULL: the bound side
    // reads it as the stored empty value, as the cursors' look-ups do.
    return expressaoOrdem(b, b.nomeSql(c->nome), c->tipo, !t.naChave(c->nome), false) + QStringLiteral(" = ")
        + expressaoOrdem(b, QStringLiteral("?"), c->tipo, true, false);
}

QString chaveSaldo(const Banco& b)
{
    const DefTabela& t = Catalogo::global().obtem(QStringLiteral("Sldpr"));
    QStringList onde;
    for (const QString& k : t.chave)
        onde << condicaoIgual(b, t, k);
    return onde.join(QStringLiteral(" AND "));
}

QString sqlLinhaSaldo(const Banco& b, const QString& campos)
{
    const DefTabela& t = Catalogo::global().obtem(QStringLiteral("Sldpr"));
    QStringList cols;
    for (const QString& c : campos.split(QLatin1Char(';')))
        cols << b.nomeSql(c);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(QStringLiteral(", ")), b.nomeSql(t.nome), chaveSaldo(b));
}

void preparaTabelas(Banco& b)
{
    registraTabelasEstoque();
    for (const char* t : {"Notai", "Notas", "HISTEST", "NOTAI3", "Sldpr"})
        b.garanteTabela(QString::fromLatin1(t));
}

Moeda paraMoeda(const QVariant& v) { return v.isNull() ? Moeda() : Moeda::deDouble(v.toDouble()); }

/// A text bound against a key field: '' for an empty one, never NULL.
QString naChave(const QString& s) { return s.isEmpty() ? QStringLiteral("") : s; }

// ---------------------------------------------------------- the rewrite

// Months of one balance key read by one statement: from the month before
// the rebuilt one on. A chain of rows longer than that reads on.
constexpr int kMesesPorLeitura = 14;

struct SqlSaldos {
    QString meses, atualiza, insere;
};

const SqlSaldos& sqlSaldos(Banco& b)
{
    static SqlSaldos sql[2];
    SqlSaldos& s = sql[dialeto::numeroDoMotor(b)];
    if (!s.meses.isEmpty())
        return s;
    const DefTabela& t = Catalogo::global().obtem(QStringLiteral("Sldpr"));
    QStringList onde, lista;
    for (const char* k : {"Filial", "Cod_Reduz", "Tamanho", "Cod_Deposi"})
        onde << condicaoIgual(b, t, QString::fromLatin1(k));
    const QString mes = expressaoOrdem(b, QStringLiteral("?"), t.campo(QStringLiteral("Ano_Mes"))->tipo, true, false);
    for (int i = 0; i < kMesesPorLeitura; ++i)
        lista << mes;
    auto n = [&](const char* c) { return b.nomeSql(QString::fromLatin1(c)); };
    s.meses = QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 AND %1 IN (%6)")
                  .arg(n("Ano_Mes"), n("Fisico"), n("Fisico2"), b.nomeSql(t.nome), onde.join(QStringLiteral(" AND ")),
                       lista.join(QStringLiteral(", ")));
    s.atualiza = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4")
                     .arg(b.nomeSql(t.nome), n("Fisico"), n("Fisico2"), chaveSaldo(b));
    s.insere = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)")
                   .arg(b.nomeSql(t.nome), n("Filial"), n("Ano_Mes"), n("Cod_Reduz"), n("Tamanho"), n("Cod_Deposi"),
                        n("Fisico"), n("Fisico2"), n("Financeiro"))
                   .arg(n("Dolar"));
    return s;
}

/// The key's stored rows of `kMesesPorLeitura` months from `desde`; `ate`
/// receives the last month read.
std::map<QString, SaldoMes> leMeses(Banco& b, int filial, const ChaveSaldo& k, const QString& desde, QString& ate)
{
    QVariantList valores{filial, k.codReduz, naChave(k.tamanho), k.codDeposi};
    QString mes = desde;
    for (int i = 0; i < kMesesPorLeitura; ++i, mes = mesSeguinte(mes)) {
        valores << mes;
        ate = mes;
    }
    Resultado q = rodaPreparada(b, sqlSaldos(b).meses, valores);
    std::map<QString, SaldoMes> r;
    while (q.proxima())
        r[q.valor(0).toString()] = SaldoMes{Moeda::deDouble(q.valor(1).toDouble()), Moeda::deDouble(q.valor(2).toDouble())};
    q.fecha();
    return r;
}

QVariantList valoresChave(int filial, const ChaveSaldo& k, const QString& mes)
{
    return {filial, mes, k.codReduz, naChave(k.tamanho), k.codDeposi};
}

void atualizaLinha(Banco& b, int filial, const ChaveSaldo& k, const QString& mes, const SaldoMes& saldo)
{
    executaDireto(b, sqlSaldos(b).atualiza,
                  QVariantList{saldo.fisico.paraDouble(), saldo.fisico2.paraDouble()} + valoresChave(filial, k, mes));
}

// The advisory-lock class of the balance rows (two-key form, apart from
// the record locks' one-key form).
constexpr int kClasseTravaSaldo = 0x53414C44;

// Rebuilds the key's month (from the previous month's row and the month's
// items, or from `doMes` when the caller summed them already) and the
// months after it that exist without a gap. Returns the month's balance.
SaldoMes regrava(Banco& b, int filial, int modelo, const ChaveSaldo& k, const SaldoMes* doMes)
{
    // Two stations saving the same product: the second waits here until
    // the first commits, and then reads the first one's items too. Without
    // it each would rebuild the row from the items it alone can see.
    // SQLite needs nothing: a writing transaction already holds the whole
    // database. One key for every month, as a rebuild runs on into the
    // following ones.
    dialeto::travaNaTransacao(b, kClasseTravaSaldo,
                              QStringLiteral("%1|%2|%3|%4").arg(filial).arg(k.codReduz).arg(k.tamanho.toUpper()).arg(k.codDeposi));
    QString ate;
    std::map<QString, SaldoMes> guardados = leMeses(b, filial, k, mesAnterior(k.anoMes), ate);
    auto guardado = [&](const QString& mes) -> const SaldoMes* {
        if (mes > ate)
            guardados = leMeses(b, filial, k, mes, ate);
        auto it = guardados.find(mes);
        return it == guardados.end() ? nullptr : &it->second;
    };

    SaldoMes corrente;
    if (doMes) {
        corrente = *doMes;
    } else {
        const SaldoMes* anterior = guardado(mesAnterior(k.anoMes));
        corrente = calculaSaldoMes(anterior ? *anterior : SaldoMes{},
                                   itensDoMesEstoque(b, filial, k.anoMes, k.codReduz, k.tamanho, k.codDeposi), modelo);
    }
    const SaldoMes saldo = corrente;
    if (guardado(k.anoMes))
        atualizaLinha(b, filial, k, k.anoMes, saldo);
    else
        executaDireto(b, sqlSaldos(b).insere,
                      valoresChave(filial, k, k.anoMes) + QVariantList{saldo.fisico.paraDouble(), saldo.fisico2.paraDouble()});

    for (QString mes = mesSeguinte(k.anoMes);; mes = mesSeguinte(mes)) {
        const SaldoMes* g = guardado(mes);
        if (!g)
            break;
        corrente = calculaSaldoMes(corrente, itensDoMesEstoque(b, filial, mes, k.codReduz, k.tamanho, k.codDeposi), modelo);
        if (corrente != *g)
            atualizaLinha(b, filial, k, mes, corrente);
    }
    return saldo;
}

// ---------------------------------------------------- many keys at once

/// An item row of sqlItensDoMes.
ItemMovimento itemLido(const LinhaConsulta& q)
{
    auto in = [&](int c) { return int(q.inteiro(c)); };
    ItemMovimento it;
    it.dtEntrada = q.data(0);
    it.numNota = in(1);
    it.tipoNota = in(2);
    it.numItem = in(3);
    it.codClifor = in(4);
    it.quantidade = q.real(5);
    it.quantidade2 = q.real(6);
    it.parametroItem = in(7);
    it.custoInf = q.real(8);
    it.vlrCusto = q.real(9);
    it.vlrMedio = q.real(10);
    it.temCabecalho = !q.nulo(11);
    it.complNatOp = q.texto(12);
    it.temHistorico = !q.nulo(13);
    it.paramHist = in(14);
    it.naoAtualizaSaldos = q.texto(15);
    return it;
}

// Keys per statement of the batch: a list of keys is padded with NULL rows
// up to the next power of two (at most this), so a few texts serve every
// count and stay prepared.
constexpr int kChavesPorLeitura = 128;
// Rows per write: a write cannot be padded, so a count is written in
// pieces of powers of two.
constexpr int kLinhasPorEscrita = 64;

int potenciaAcima(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

/// One balance line: a product, size and deposit of the current branch,
/// all its months.
struct LinhaLote {
    int codReduz = 0;
    QString tamanho;
    int codDeposi = 0;
    std::set<QString> pedidos;                      ///< the months asked for
    std::map<QString, std::optional<SaldoMes>> lidos; ///< months read: the stored row or none
    std::set<QString> aLer;                         ///< months still to read
    std::vector<QString> refazer;                   ///< the months rebuilt, in order
    std::map<QString, std::vector<ItemMovimento>> itens;
    std::map<QString, SaldoMes> novos;
};

/// "n, p, t, d" of a balance line in a list of lines; NULLs for padding.
QString sqlMesesDasLinhas(const Banco& b, int linhas, int meses)
{
    const DefTabela& t = Catalogo::global().obtem(QStringLiteral("Sldpr"));
    auto n = [&](const char* c) { return b.nomeSql(QString::fromLatin1(c)); };
    const QString linha = QStringLiteral("(%1, %2, %3, %4)")
                              .arg(dialeto::marcadorTipado(b, TipoCampo::Integer), dialeto::marcadorTipado(b, TipoCampo::Integer),
                                   dialeto::marcadorTipado(b, TipoCampo::String), dialeto::marcadorTipado(b, TipoCampo::Integer));
    QStringList ls, ms;
    for (int i = 0; i < linhas; ++i)
        ls << linha;
    for (int i = 0; i < meses; ++i)
        ms << QStringLiteral("?");
    // The list drives, as in sqlItensDoMes.
    return QStringLiteral("WITH k (n, p, t, d) AS (VALUES %1) SELECT k.n, s.%2, s.%3, s.%4 FROM k CROSS JOIN %5 s WHERE "
                          "s.%6 = ? AND s.%2 IN (%7) AND s.%8 = k.p AND s.%9 = k.t AND s.%10 = k.d")
        .arg(ls.join(QStringLiteral(", ")), n("Ano_Mes"), n("Fisico"), n("Fisico2"), b.nomeSql(t.nome), n("Filial"),
             ms.join(QStringLiteral(", ")), n("Cod_Reduz"), n("Tamanho"))
        .arg(n("Cod_Deposi"));
}

QString sqlGravaLinhas(const Banco& b, int linhas)
{
    const DefTabela& t = Catalogo::global().obtem(QStringLiteral("Sldpr"));
    auto n = [&](const char* c) { return b.nomeSql(QString::fromLatin1(c)); };
    QStringList ls;
    for (int i = 0; i < linhas; ++i)
        ls << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, 0, 0)");
    return QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10) VALUES %11 ON CONFLICT (%2, %3, %4, %5, %6) "
                          "DO UPDATE SET %7 = excluded.%7, %8 = excluded.%8")
        .arg(b.nomeSql(t.nome), n("Filial"), n("Ano_Mes"), n("Cod_Reduz"), n("Tamanho"), n("Cod_Deposi"), n("Fisico"),
             n("Fisico2"), n("Financeiro"))
        .arg(n("Dolar"), ls.join(QStringLiteral(", ")));
}

/// The statement texts of the batch, built once per engine and size.
const QString& textoLote(Banco& b, int tipo, int linhas, int meses = 0)
{
    static std::map<std::tuple<int, int, int, int>, QString> textos;
    QString& t = textos[{dialeto::numeroDoMotor(b), tipo, linhas, meses}];
    if (t.isEmpty())
        t = tipo == 0 ? sqlMesesDasLinhas(b, linhas, meses) : tipo == 1 ? sqlItensDoMes(b, linhas) : sqlGravaLinhas(b, linhas);
    return t;
}

/// Reads the stored rows of every line's months still to read: lines that
/// need the same months share statements.
void leMesesDasLinhas(Banco& b, int filial, std::vector<LinhaLote>& linhas)
{
    std::map<std::vector<QString>, std::vector<int>> porMeses;
    for (int i = 0; i < int(linhas.size()); ++i) {
        LinhaLote& l = linhas[i];
        if (l.aLer.empty())
            continue;
        porMeses[std::vector<QString>(l.aLer.begin(), l.aLer.end())].push_back(i);
        for (const QString& m : l.aLer)
            l.lidos[m] = std::nullopt;
        l.aLer.clear();
    }
    for (const auto& [meses, quais] : porMeses) {
        for (size_t ini = 0; ini < quais.size(); ini += kChavesPorLeitura) {
            const int n = int(std::min<size_t>(kChavesPorLeitura, quais.size() - ini));
            const int tamanho = potenciaAcima(n);
            QVariantList v;
            for (int j = 0; j < tamanho; ++j) {
                if (j < n) {
                    const LinhaLote& l = linhas[quais[ini + j]];
                    v << quais[ini + j] << l.codReduz << naChave(l.tamanho) << l.codDeposi;
                } else {
                    v << QVariant() << QVariant() << QVariant() << QVariant();
                }
            }
            v << filial;
            for (const QString& m : meses)
                v << m;
            ConsultaLinhas(b, textoLote(b, 0, tamanho, int(meses.size())), v, [&](const LinhaConsulta& q) {
                linhas[size_t(q.inteiro(0))].lidos[q.texto(1)] = SaldoMes{q.moeda(2), q.moeda(3)};
            });
        }
    }
}

/// The months a line rebuilds, as the one-key rebuild runs them: each
/// month asked for that an earlier one's run did not reach, then the
/// stored months after it up to the first missing one. False (with the
/// months to read next in `aLer`) while a month it depends on is unread.
bool mesesARefazer(LinhaLote& l)
{
    auto lido = [&](const QString& m) {
        if (l.lidos.count(m))
            return true;
        // A run goes on month by month: read the next months in one go.
        QString x = m;
        for (int i = 0; i < kMesesPorLeitura; ++i, x = mesSeguinte(x))
            if (!l.lidos.count(x))
                l.aLer.insert(x);
        return false;
    };
    std::vector<QString> r;
    std::set<QString> feitos;
    for (const QString& m : l.pedidos) {
        if (feitos.count(m))
            continue;
        if (!lido(mesAnterior(m)) || !lido(m))
            return false;
        r.push_back(m);
        feitos.insert(m);
        for (QString x = mesSeguinte(m);; x = mesSeguinte(x)) {
            if (!lido(x))
                return false;
            if (!l.lidos[x])
                break;
            r.push_back(x);
            feitos.insert(x);
        }
    }
    l.refazer = std::move(r);
    return true;
}

/// Reads the items of every line's months to rebuild, many keys a statement.
void leItensDasLinhas(Banco& b, int filial, std::vector<LinhaLote>& linhas)
{
    std::vector<std::pair<int, QString>> pares;
    for (int i = 0; i < int(linhas.size()); ++i)
        for (const QString& m : linhas[i].refazer)
            pares.push_back({i, m});
    for (size_t ini = 0; ini < pares.size(); ini += kChavesPorLeitura) {
        const int n = int(std::min<size_t>(kChavesPorLeitura, pares.size() - ini));
        const int tamanho = potenciaAcima(n);
        QVariantList v;
        for (int j = 0; j < tamanho; ++j) {
            if (j < n) {
                const auto& [i, m] = pares[ini + j];
                const LinhaLote& l = linhas[i];
                v << int(ini) + j << m << l.codReduz << naChave(l.tamanho) << l.codDeposi;
            } else {
                v << QVariant() << QVariant() << QVariant() << QVariant() << QVariant();
            }
        }
        v << filial;
        ConsultaLinhas(b, textoLote(b, 1, tamanho), v, [&](const LinhaConsulta& q) {
            const auto& [i, m] = pares[size_t(q.inteiro(16))];
            linhas[i].itens[m].push_back(itemLido(q));
        });
    }
}

/// Writes the rows, inserted or replaced, in as few statements as sizes allow.
void gravaLinhas(Banco& b, int filial, const std::vector<std::tuple<const LinhaLote*, QString, SaldoMes>>& linhas)
{
    size_t ini = 0;
    while (ini < linhas.size()) {
        int tamanho = kLinhasPorEscrita;
        while (tamanho > int(linhas.size() - ini))
            tamanho /= 2;
        QVariantList v;
        for (int j = 0; j < tamanho; ++j) {
            const auto& [l, m, saldo] = linhas[ini + size_t(j)];
            v << filial << m << l->codReduz << naChave(l->tamanho) << l->codDeposi << saldo.fisico.paraDouble()
              << saldo.fisico2.paraDouble();
        }
        executaDireto(b, textoLote(b, 2, tamanho), v);
        ini += size_t(tamanho);
    }
}

void gravaQtdFis(Table& TEstProma, int filial, int codReduz, const SaldoMes& saldo)
{
    UsaIndice(TEstProma, QString());
    if (!TEstProma.FindKey({filial, codReduz}))
        return;
    try {
        TEstProma.Edit();
        TEstProma[QStringLiteral("QTD_FIS")].SetAsFloat(saldo.fisico.paraDouble());
        TEstProma.Post();
    } catch (...) {
        TEstProma.Cancel();
        throw;
    }
}

} // namespace

void avisaSaldoNegativo(const SaldoMes& saldo)
{
    if (instalacoes::AvisaSaldoNegativo.contains(contexto().FatModNf) && saldo.fisico < Moeda())
        dialogos().mostra(QStringLiteral("Produto sem saldo: ") + Format(QStringLiteral("%12.2f"), {saldo.fisico}));
}

// ============================================================== items

QString ItemMovimento::legenda() const
{
    return DateToStr(dtEntrada) + QLatin1Char(' ') + QString::number(numNota) + QLatin1Char('-') + QString::number(tipoNota)
        + QLatin1Char('/') + QString::number(numItem) + QLatin1Char(' ') + QString::number(codClifor);
}

std::vector<ItemMovimento> itensDoMesEstoque(Banco& b, int filial, const QString& anoMes, int codReduz,
                                             const QString& tamanho, int codDeposi)
{
    preparaTabelas(b);
    // Two engines, two texts; each is built once.
    static QString sql[2];
    QString& texto = sql[dialeto::numeroDoMotor(b)];
    if (texto.isEmpty())
        texto = sqlItensDoMes(b);
    std::vector<ItemMovimento> r;
    ConsultaLinhas(b, texto, {filial, anoMes, codReduz, tamanho, codDeposi},
                   [&](const LinhaConsulta& q) { r.push_back(itemLido(q)); });
    return r;
}

bool itemMovimentaSaldo(const ItemMovimento& item, int fatModNf)
{
    if (instalacoes::SaldoIgnoraAte2003.contains(fatModNf)
        && item.dtEntrada.toString(QStringLiteral("yyyyMMdd")) < QLatin1String("20031231"))
        return false;
    if (instalacoes::SaldoSoComplementoOD.contains(fatModNf) && item.complNatOp != QLatin1String("O")
        && item.complNatOp != QLatin1String("D"))
        return false;
    return item.naoAtualizaSaldos != QLatin1String("S");
}

QString textoAnoMes(int ano, int mes)
{
    char s[32];
    const int n = std::snprintf(s, sizeof s, "%04d%02d", ano, mes);
    return QString::fromLatin1(s, n);
}

namespace {
/// Year and month of "yyyymm" (digits only; anything else reads as 0).
std::pair<int, int> anoEMes(const QString& anoMes)
{
    auto numero = [&](int de, int ate) {
        int n = 0;
        for (int i = de; i < ate && i < anoMes.size(); ++i) {
            const char16_t c = anoMes.at(i).unicode();
            if (c < u'0' || c > u'9')
                return QStringView(anoMes).mid(de, ate - de).toInt();
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    return {numero(0, 4), numero(4, 6)};
}
} // namespace

QString mesAnterior(const QString& anoMes)
{
    auto [ano, mes] = anoEMes(anoMes);
    if (mes == 1) {
        mes = 12;
        --ano;
    } else {
        --mes;
    }
    return textoAnoMes(ano, mes);
}

QString mesSeguinte(const QString& anoMes)
{
    auto [ano, mes] = anoEMes(anoMes);
    if (mes >= 12) {
        mes = 1;
        ++ano;
    } else {
        ++mes;
    }
    return textoAnoMes(ano, mes);
}

SaldoMes calculaSaldoMes(SaldoMes saldo, const std::vector<ItemMovimento>& itens, int fatModNf,
                         const std::function<void(const ItemMovimento&)>& aCadaItem)
{
    for (const ItemMovimento& it : itens) {
        if (aCadaItem)
            aCadaItem(it);
        if (!itemMovimentaSaldo(it, fatModNf))
            continue;
        switch (sentidoDoHistorico(it.parametro())) {
        case SentidoEstoque::Entrada:
            saldo.fisico += Moeda::deDouble(it.quantidade);
            saldo.fisico2 += Moeda::deDouble(it.quantidade2);
            break;
        case SentidoEstoque::Saida:
            saldo.fisico -= Moeda::deDouble(it.quantidade);
            saldo.fisico2 -= Moeda::deDouble(it.quantidade2);
            break;
        case SentidoEstoque::Nenhum: break;
        }
    }
    return saldo;
}

std::optional<LinhaSaldo> leLinhaSaldo(Banco& b, int filial, const QString& anoMes, int codReduz, const QString& tamanho,
                                       int codDeposi)
{
    preparaTabelas(b);
    static QString sql[2];
    QString& texto = sql[dialeto::numeroDoMotor(b)];
    if (texto.isEmpty())
        texto = sqlLinhaSaldo(b, QStringLiteral("Fisico;Fisico2;Medio"));
    QSqlQuery q = b.executaPreparada(texto, {filial, anoMes, codReduz, tamanho, codDeposi});
    std::optional<LinhaSaldo> linha;
    if (q.next())
        linha = LinhaSaldo{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()};
    // The cached statement left open would keep this connection on an old
    // snapshot (SQLite) until its next use.
    q.finish();
    return linha;
}

std::optional<SaldoMes> leSaldoMes(Banco& b, int filial, const QString& anoMes, int codReduz, const QString& tamanho,
                                   int codDeposi)
{
    const std::optional<LinhaSaldo> l = leLinhaSaldo(b, filial, anoMes, codReduz, tamanho, codDeposi);
    if (!l)
        return std::nullopt;
    return SaldoMes{Moeda::deDouble(l->fisico), Moeda::deDouble(l->fisico2)};
}

// ============================================================ the routine

void AtualizaSaldoEstoque(const QString& anoMes, int codReduz, const QString& tamanho, int codDeposi, Table& TSldpr,
                          Table& /*TNotai*/, Table& TEstProma, bool atualizaQtdFis)
{
    registraTabelasEstoque();
    const Contexto& ctx = contexto();
    const int filial = ctx.FilialAtual;
    const int modelo = ctx.FatModNf;
    if (!TrocaIndiceTabela(TSldpr, QString()))
        return;
    if (atualizaQtdFis && !TrocaIndiceTabela(TEstProma, QString()))
        return;
    Banco& b = TSldpr.banco();

    // The month is read and summed before the transaction starts, so the
    // progress window's pauses never hold the database.
    SaldoMes saldo;
    {
        std::unique_ptr<AndamentoSaldo> andamento;
        if (!instalacoes::SaldoSemAndamento.contains(modelo) && fabricaAndamento())
            andamento = fabricaAndamento()();
        const SaldoMes inicio = leSaldoMes(b, filial, mesAnterior(anoMes), codReduz, tamanho, codDeposi).value_or(SaldoMes{});
        saldo = calculaSaldoMes(inicio, itensDoMesEstoque(b, filial, anoMes, codReduz, tamanho, codDeposi), modelo,
                                [&](const ItemMovimento& it) {
                                    if (andamento)
                                        andamento->mostra(it.legenda());
                                });
    }

    const ChaveSaldo k{anoMes, codReduz, tamanho, codDeposi};
    const bool gravou = GravaCadeia(
        b,
        [&](Transacao&) {
            regrava(b, filial, modelo, k, &saldo);
            if (atualizaQtdFis)
                gravaQtdFis(TEstProma, filial, codReduz, saldo);
        },
        {&TSldpr, &TEstProma});
    if (!gravou)
        return;
    // The cursor is left on the month's row.
    TSldpr.FindKey(valoresChave(filial, k, anoMes));
    avisaSaldoNegativo(saldo);
}

bool ChaveSaldo::operator<(const ChaveSaldo& o) const
{
    return std::tie(anoMes, codReduz, tamanho, codDeposi) < std::tie(o.anoMes, o.codReduz, o.tamanho, o.codDeposi);
}

namespace {

/// The balance locks of the keys, one per line whatever the month, in the
/// one order every writer takes them.
std::set<QString> travasDosSaldos(const std::vector<ChaveSaldo>& chaves)
{
    const int filial = contexto().FilialAtual;
    std::set<QString> travas;
    for (const ChaveSaldo& k : chaves)
        travas.insert(QStringLiteral("%1|%2|%3|%4").arg(filial).arg(k.codReduz).arg(naChave(k.tamanho).toUpper()).arg(k.codDeposi));
    return travas;
}

} // namespace

void TravaSaldosEstoque(Transacao& tr, const std::vector<ChaveSaldo>& chaves)
{
    Banco& b = tr.banco();
    if (!b.emTransacao())
        throw ErroBanco(QStringLiteral("TravaSaldosEstoque: sem a transação do chamador"));
    // SQLite needs nothing: a writing transaction already holds the whole
    // database. One lock per line for every month, all in one statement and
    // in one order for every writer, so two chains never wait on each other
    // crosswise. A lock the transaction holds already is taken again at
    // once, so a caller may lock ahead what a later rebuild locks again.
    const std::set<QString> travas = travasDosSaldos(chaves);
    dialeto::travaNaTransacao(b, kClasseTravaSaldo, QStringList(travas.begin(), travas.end()));
}

bool TravaSaldosEstoqueSeLivres(Transacao& tr, const std::vector<ChaveSaldo>& chaves)
{
    Banco& b = tr.banco();
    if (!b.emTransacao())
        throw ErroBanco(QStringLiteral("TravaSaldosEstoqueSeLivres: sem a transação do chamador"));
    // Rare (rows created while a chain read its keys): one key a statement.
    for (const QString& t : travasDosSaldos(chaves))
        if (!dialeto::travaSeLivre(b, kClasseTravaSaldo, t))
            return false;
    return true;
}

std::vector<SaldoMes> AtualizaSaldosEstoque(Transacao& tr, const std::vector<ChaveSaldo>& chaves)
{
    registraTabelasEstoque();
    Banco& b = tr.banco();
    if (!b.emTransacao())
        throw ErroBanco(QStringLiteral("AtualizaSaldosEstoque: sem a transação do chamador"));
    preparaTabelas(b);
    const Contexto& ctx = contexto();
    const int filial = ctx.FilialAtual;
    // The lines (product, size, deposit) in order, each with its months.
    std::vector<LinhaLote> linhas;
    std::vector<std::pair<size_t, QString>> deCadaChave; // line and month of each key
    {
        std::map<std::tuple<int, QString, int>, size_t> indice;
        for (const ChaveSaldo& k : chaves) {
            const auto chave = std::make_tuple(k.codReduz, naChave(k.tamanho), k.codDeposi);
            auto it = indice.find(chave);
            if (it == indice.end()) {
                it = indice.emplace(chave, linhas.size()).first;
                linhas.push_back(LinhaLote{k.codReduz, naChave(k.tamanho), k.codDeposi});
            }
            linhas[it->second].pedidos.insert(k.anoMes);
            deCadaChave.push_back({it->second, k.anoMes});
        }
    }
    // Two stations saving the same product: the second waits here until the
    // first commits, and then reads the first one's items too. Without it
    // each would rebuild the row from the items it alone can see.
    {
        std::vector<ChaveSaldo> travas;
        for (const LinhaLote& l : linhas)
            travas.push_back({QString(), l.codReduz, l.tamanho, l.codDeposi});
        TravaSaldosEstoque(tr, travas);
    }

    // The stored months each line depends on, read until every run ends.
    for (LinhaLote& l : linhas)
        for (const QString& m : l.pedidos)
            for (const QString& x : {mesAnterior(m), m, mesSeguinte(m)})
                l.aLer.insert(x);
    for (;;) {
        leMesesDasLinhas(b, filial, linhas);
        bool pronto = true;
        for (LinhaLote& l : linhas)
            pronto = mesesARefazer(l) && pronto;
        if (pronto)
            break;
    }
    leItensDasLinhas(b, filial, linhas);

    // Each month from the month before (rebuilt now or stored, zero when
    // missing) and its items; the month asked for is always written, a
    // later one when it changes.
    std::vector<std::tuple<const LinhaLote*, QString, SaldoMes>> escritas;
    for (LinhaLote& l : linhas) {
        const std::set<QString> pedidos = l.pedidos;
        for (const QString& m : l.refazer) {
            const QString antes = mesAnterior(m);
            SaldoMes inicio;
            if (auto it = l.novos.find(antes); it != l.novos.end())
                inicio = it->second;
            else if (const std::optional<SaldoMes>& g = l.lidos[antes])
                inicio = *g;
            const SaldoMes saldo = calculaSaldoMes(inicio, l.itens[m], ctx.FatModNf);
            l.novos[m] = saldo;
            const std::optional<SaldoMes>& guardado = l.lidos[m];
            if (pedidos.count(m) || !guardado || *guardado != saldo)
                escritas.emplace_back(&l, m, saldo);
        }
    }
    gravaLinhas(b, filial, escritas);

    // Each key once, in the order it first appears.
    std::vector<SaldoMes> r;
    std::set<std::pair<size_t, QString>> vistas;
    for (const auto& [i, m] : deCadaChave)
        if (vistas.insert({i, m}).second)
            r.push_back(linhas[i].novos[m]);
    return r;
}

SaldoMes AtualizaSaldoEstoque(Transacao& tr, const QString& anoMes, int codReduz, const QString& tamanho, int codDeposi,
                              Table& TSldpr, Table& TEstProma, bool atualizaQtdFis)
{
    Banco& b = TSldpr.banco();
    if (&tr.banco() != &b)
        throw ErroBanco(QStringLiteral("AtualizaSaldoEstoque: a transação do chamador não é a do banco de saldos"));
    const SaldoMes saldo = AtualizaSaldosEstoque(tr, {ChaveSaldo{anoMes, codReduz, tamanho, codDeposi}}).front();
    if (atualizaQtdFis)
        gravaQtdFis(TEstProma, contexto().FilialAtual, codReduz, saldo);
    // Held with the chain's other messages until it ends.
    avisaSaldoNegativo(saldo);
    return saldo;
}

Moeda SaldoEstoque(Table& TSldpr, const QString& anoMes, int codReduz, const QString& tamanho, int codDeposi)
{
    Banco& b = TSldpr.banco();
    preparaTabelas(b);
    const DefTabela& t = Catalogo::global().obtem(QStringLiteral("Sldpr"));
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ?")
                      .arg(b.nomeSql(QStringLiteral("Fisico")), b.nomeSql(t.nome), b.nomeSql(QStringLiteral("Filial")),
                           b.nomeSql(QStringLiteral("Ano_Mes")), b.nomeSql(QStringLiteral("Cod_Reduz")));
    QVariantList valores{contexto().FilialAtual, anoMes, codReduz};
    if (!tamanho.isEmpty()) {
        sql += QStringLiteral(" AND %1 = ?").arg(b.nomeSql(QStringLiteral("Tamanho")));
        valores << tamanho;
    }
    if (codDeposi != 0) {
        sql += QStringLiteral(" AND %1 = ?").arg(b.nomeSql(QStringLiteral("Cod_Deposi")));
        valores << codDeposi;
    }
    QSqlQuery q = b.executaPreparada(sql, valores);
    Moeda total;
    while (q.next())
        total += paraMoeda(q.value(0));
    return total;
}

bool SaldoAdiadoDuranteMovimento()
{
    const Contexto& c = contexto();
    const QString filial = c.FilialAtualTexto.isEmpty() ? QString::number(c.FilialAtual) : c.FilialAtualTexto;
    return LeParametroBooleano(bancoEmpresa(), filial, QStringLiteral("NaoAtualizaSaldoDuranteMovimento"));
}

FabricaAndamentoSaldo defineAndamentoSaldo(FabricaAndamentoSaldo fabrica)
{
    FabricaAndamentoSaldo anterior = std::move(fabricaAndamento());
    fabricaAndamento() = std::move(fabrica);
    return anterior;
}

} // namespace krav
