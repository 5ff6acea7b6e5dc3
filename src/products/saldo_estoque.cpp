#include "products/saldo_estoque.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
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
QString sqlItensDoMes(const Banco& b)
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
    QStringList onde, ordem;
    for (int k = 0; k < 5; ++k) {
        const QString& campo = ix->campos[k];
        onde << expressao(campo) + QStringLiteral(" = ")
                + expressaoOrdem(b, QStringLiteral("?"), ti.campo(campo)->tipo, true, ix->semCaixa);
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

    return QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, ")
               .arg(i("DT_ENTRADA"), i("Num_Nota"), i("Tipo_Nota"), i("Num_Item"), i("Cod_Clifor"), i("QUANTIDADE"),
                    i("Quantidade2"), i("Parametro"), i("CUSTO_INF"))
               .arg(i("VLR_CUSTO"), i("VLR_MEDIO"))
        + QStringLiteral("%1, %2, %3, %4, %5 ").arg(s("Filial"), s("COMPLNATOP"), h("Est_Hist"), h("Param_Hist"),
                                                     c3("NaoAtualizaSaldos"))
        + QStringLiteral("FROM %1 i LEFT JOIN %2 s ON %3 LEFT JOIN %4 h ON %5 = %6 LEFT JOIN %7 c ON %8 ")
              .arg(b.nomeSql(ti.nome), b.nomeSql(ts.nome), doc.join(QStringLiteral(" AND ")), b.nomeSql(th.nome),
                   h("Est_Hist"), s("Est_Hist"), b.nomeSql(tc.nome), item.join(QStringLiteral(" AND ")))
        + QStringLiteral("WHERE %1 ORDER BY %2").arg(onde.join(QStringLiteral(" AND ")), ordem.join(QStringLiteral(", ")));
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
    Resultado q = rodaPreparada(b, texto, {filial, anoMes, codReduz, tamanho, codDeposi});
    std::vector<ItemMovimento> r;
    while (q.proxima()) {
        ItemMovimento it;
        it.dtEntrada = Banco::doMotor(q.valor(0), TipoCampo::Date).toDate();
        it.numNota = q.valor(1).toInt();
        it.tipoNota = q.valor(2).toInt();
        it.numItem = q.valor(3).toInt();
        it.codClifor = q.valor(4).toInt();
        it.quantidade = q.valor(5).toDouble();
        it.quantidade2 = q.valor(6).toDouble();
        it.parametroItem = q.valor(7).toInt();
        it.custoInf = q.valor(8).toDouble();
        it.vlrCusto = q.valor(9).toDouble();
        it.vlrMedio = q.valor(10).toDouble();
        it.temCabecalho = !q.nulo(11);
        it.complNatOp = q.valor(12).toString();
        it.temHistorico = !q.nulo(13);
        it.paramHist = q.valor(14).toInt();
        it.naoAtualizaSaldos = q.valor(15).toString();
        r.push_back(std::move(it));
    }
    q.fecha();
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

QString mesAnterior(const QString& anoMes)
{
    int ano = QStringView(anoMes).left(4).toInt();
    int mes = QStringView(anoMes).mid(4, 2).toInt();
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
    int ano = QStringView(anoMes).left(4).toInt();
    int mes = QStringView(anoMes).mid(4, 2).toInt();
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

std::vector<SaldoMes> AtualizaSaldosEstoque(Transacao& tr, const std::vector<ChaveSaldo>& chaves)
{
    registraTabelasEstoque();
    Banco& b = tr.banco();
    if (!b.emTransacao())
        throw ErroBanco(QStringLiteral("AtualizaSaldosEstoque: sem a transação do chamador"));
    preparaTabelas(b);
    const Contexto& ctx = contexto();
    // Each key once, in the order it first appears.
    std::vector<ChaveSaldo> unicas;
    {
        std::set<ChaveSaldo> vistas;
        for (const ChaveSaldo& k : chaves)
            if (vistas.insert(k).second)
                unicas.push_back(k);
    }
    // Rebuilt in key order, so two saves never wait on each other crosswise.
    std::vector<size_t> ordem(unicas.size());
    std::iota(ordem.begin(), ordem.end(), size_t(0));
    std::sort(ordem.begin(), ordem.end(), [&](size_t x, size_t y) { return unicas[x] < unicas[y]; });
    std::vector<SaldoMes> r(unicas.size());
    for (size_t i : ordem)
        r[i] = regrava(b, ctx.FilialAtual, ctx.FatModNf, unicas[i], nullptr);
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
