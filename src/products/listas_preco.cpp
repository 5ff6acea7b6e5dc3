/*
 * Prints product price lists on a text print engine, driven by a configuration that supplies
 * columns, titles, levels and tests. ImprimeListaPreco sets up the listing and hands its pages to
 * escreveListaPreco, which prepares the options and runs Execucao. That class reads products in
 * the chosen order, places each row in the range, and prints level titles, lines and page heads;
 * the engine's LinhaAtual and NumeroPagina carry the page position between these steps.
 * ListaAvulsa uses the same printing for single products, keeping the output open until fecha.
 */
#include "products/listas_preco.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "print/listagem_texto.h"
#include "products/TFoCadNivel.h"
#include "products/listas_preco_colunas.h"
#include "products/tabelas_precos.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace krav {

namespace lista_preco {

// Builds the number backwards from the end of t's buffer and returns a view into t, so the text
// lasts only while t lives and until t is used again. For example 1234.5 under "%10.4n" is
// 12345000 units and gives ten characters, with four decimals and one thousands separator.
QStringView fmtEm(TextoNumero& t, const char* padrao, Moeda v)
{
    // "%" width "." decimals "n" or "f", nothing else.
    const char* p = padrao;
    // A precision of -1 means the pattern gave none; it becomes 2 further down.
    int largura = 0, casas = -1;
    bool simples = *p++ == '%';
    // Reading stops once the width passes 64, so a long run of digits cannot overflow the integer;
    // such a pattern then goes to Format.
    while (simples && *p >= '0' && *p <= '9' && largura <= 64)
        largura = largura * 10 + (*p++ - '0');
    if (simples && *p == '.') {
        ++p;
        casas = 0;
        while (*p >= '0' && *p <= '9' && casas <= 4)
            casas = casas * 10 + (*p++ - '0');
    }
    const char tipo = *p;
    // The type is tested first, so p[1] is read only after an "n" or "f". Whatever the short path
    // does not cover goes to Format.
    if (!simples || (tipo != 'n' && tipo != 'f') || p[1] != '\0' || largura > 64 || casas > 4) {
        // The text is kept in t because the returned view needs an owner that outlives this call.
        t.outro = Format(QString::fromLatin1(padrao), {v});
        return t.outro;
    }
    if (casas < 0)
        casas = 2;
    // Half away from zero on the ten-thousandths, as Format rounds.
    static constexpr quint64 Potencia[] = {1, 10, 100, 1000, 10000};
    const qint64 unidades = v.unidades();
    // Negating as unsigned also covers the lowest qint64, whose absolute value does not fit the
    // signed type.
    const quint64 absoluto = unidades < 0 ? 0 - quint64(unidades) : quint64(unidades);
    // The divisor drops the decimals not shown. With 2 decimals, 12.345 is 123450 units: divided
    // by 100 it leaves 1234 and a remainder of 50, which rounds up to 1235, that is 12.35.
    const quint64 divisor = Potencia[4 - casas];
    quint64 q = absoluto / divisor;
    if ((absoluto % divisor) * 2 >= divisor && divisor > 1)
        ++q;
    // The sign is decided after rounding, so -0.004 with 2 decimals prints as zero without a
    // minus.
    const bool negativo = unidades < 0 && q != 0;
    quint64 inteiros = q / Potencia[casas], fracao = q % Potencia[casas];
    char16_t* const fim = t.b.data() + t.b.size();
    char16_t* i = fim;
    for (int k = 0; k < casas; ++k) {
        *--i = char16_t(u'0' + fracao % 10);
        fracao /= 10;
    }
    if (casas > 0)
        *--i = SeparadorDecimal;
    // The separator goes in just before a fourth digit of a group, so 123456 gets one separator
    // and no leading one. The do loop writes one "0" when the integer part is zero.
    int noGrupo = 0;
    do {
        if (tipo == 'n' && noGrupo == 3) {
            *--i = SeparadorMilhar;
            noGrupo = 0;
        }
        *--i = char16_t(u'0' + inteiros % 10);
        inteiros /= 10;
        ++noGrupo;
    } while (inteiros != 0);
    if (negativo)
        *--i = u'-';
    // The width is a minimum: a longer number is not cut and runs into the columns to its right.
    while (fim - i < largura)
        *--i = u' ';
    return QStringView(i, fim);
}

// Copies the text out, since the buffer ends with this call.
QString fmt(const char* padrao, Moeda v)
{
    TextoNumero t;
    return fmtEm(t, padrao, v).toString();
}

// Fills with zeros to six digits and puts the sign before them: 42 gives "000042", -42 gives
// "-000042", and 1234567 keeps its seven digits. The view points into t, as in fmtEm.
QStringView seisDigitosEm(TextoNumero& t, qint64 v)
{
    char16_t* const fim = t.b.data() + t.b.size();
    char16_t* i = fim;
    quint64 a = v < 0 ? 0 - quint64(v) : quint64(v);
    do {
        *--i = char16_t(u'0' + a % 10);
        a /= 10;
    } while (a != 0);
    while (fim - i < 6)
        *--i = u'0';
    if (v < 0)
        *--i = u'-';
    return QStringView(i, fim);
}

QString seisDigitos(qint64 v)
{
    TextoNumero t;
    return seisDigitosEm(t, v).toString();
}

// Orders two texts as their UTF-8 bytes would, without converting them in the common case; returns
// -1, 0 or 1. The range tests depend on it agreeing with the byte order of the database keys.
int comparaBytes(QStringView a, QStringView b)
{
    // UTF-8 orders as the code points do, and so does UTF-16 up to U+FFFF;
    // a difference on a surrogate (a character beyond, or a stray half) is
    // rare and goes through UTF-8.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        if (QChar::isSurrogate(x) || QChar::isSurrogate(y)) {
            // The whole texts are converted, because half of a surrogate pair has no UTF-8 form
            // that could be compared alone.
            const QByteArray u = a.toUtf8(), w = b.toUtf8();
            return u < w ? -1 : (w < u ? 1 : 0);
        }
        return x < y ? -1 : 1;
    }
    // With an equal beginning the shorter text comes first, so "90" is before "901".
    return a.size() < b.size() ? -1 : (b.size() < a.size() ? 1 : 0);
}

} // namespace lista_preco

using namespace lista_preco;

namespace {

// Put into a remembered title to make it non-empty, which lets titulo print a level title on pages
// after the first.
const QChar PontoMedio(0xB7);
/// Rows read at a time by the walk.
constexpr int Lote = 500;

/// Upper case of ASCII letters only, as the engines' UPPER under byte order.
QString maiusculasAscii(QString s)
{
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}


// produtoDe reads these columns by position, and caminha reads the sort key from the positions
// right after them. A column added or moved here must be changed in produtoDe as well.
const char* const Campos[] = {"Cod_Reduz", "NOME1",  "NOME2", "UNID_PAD", "CLAS_FISC", "SITUACAO", "LISTAPRECO", "REFERENCIA",
                              "LOCALIZA",  "MARCA",  "SIT_TRIBUT", "SUBST_TRIB", "Nivel1", "Nivel2", "Nivel3", "Nivel4", "Nivel5",
                              "Nivel6",    "LISTA1", "LISTA2", "LISTA3", "LISTA4", "LISTA5", "LISTA6", "PER_IPI_S",
                              "PER_COMIS1", "CustoIntermediario", "CT", "DATA_L1", "DATA_L2"};

ProdutoLista produtoDe(const LinhaConsulta& r)
{
    ProdutoLista p;
    p.codReduz = int(r.inteiro(0));
    // Same order as columns 1 to 11 of Campos; the counter then runs on through the levels, the
    // lists and the remaining values.
    QString* textos[] = {&p.nome1, &p.nome2, &p.unidPad, &p.clasFisc, &p.situacao, &p.listaPreco, &p.referencia,
                         &p.localiza, &p.marca, &p.sitTribut, &p.substTrib};
    int i = 1;
    for (QString* t : textos)
        *t = r.texto(i++);
    // Levels and lists are stored at their own number, leaving slot 0 unused, so nivel[2] is
    // Nivel2 and lista[2] is LISTA2.
    for (int n = 1; n <= 6; ++n)
        p.nivel[size_t(n)] = r.texto(i++);
    for (int n = 1; n <= 6; ++n)
        p.lista[size_t(n)] = r.moeda(i++);
    p.perIpi = r.moeda(i++);
    p.perComis1 = r.moeda(i++);
    p.custoIntermediario = r.moeda(i++);
    p.ct = r.moeda(i++);
    p.dataL1 = r.data(i++);
    p.dataL2 = r.data(i++);
    return p;
}

// Joins the level codes without a separator, so comparing keys equals comparing level by level
// only when the codes of a level share one length: "1" with "23" and "12" with "3" both give
// "123".
QString chaveNiveis(const std::array<QString, 7>& n, int ate = 5)
{
    QString k;
    for (int i = 1; i <= ate; ++i)
        k += n[size_t(i)];
    return k;
}

// The same key for the start and end levels of the options, whose array stops at level 5. Both
// overloads must join alike, since posicao compares their results.
QString chaveNiveis(const std::array<QString, 6>& n)
{
    QString k;
    for (int i = 1; i <= 5; ++i)
        k += n[size_t(i)];
    return k;
}

/// The index's columns after the branch: (column, case folded as the index).
std::vector<std::pair<QString, bool>> colunasOrdem(OrdemLista o)
{
    auto niveis = [](int ate, bool semCaixa) {
        std::vector<std::pair<QString, bool>> c;
        for (int n = 1; n <= ate; ++n)
            c.push_back({QStringLiteral("Nivel%1").arg(n), semCaixa});
        return c;
    };
    switch (o) {
    case OrdemLista::NivelAlfa: {
        auto c = niveis(5, true);
        c.push_back({QStringLiteral("NOME1"), true});
        return c;
    }
    case OrdemLista::Classificacao: return niveis(6, false);
    case OrdemLista::Nome: return {{QStringLiteral("NOME1"), true}};
    case OrdemLista::Referencia: return {{QStringLiteral("REFERENCIA"), true}};
    case OrdemLista::ClasFisc: return {{QStringLiteral("CLAS_FISC"), false}};
    // No column is needed here: caminha appends Cod_Reduz to the other orders as well, and the
    // picked products follow the user's order instead of an index.
    case OrdemLista::Codigo:
    case OrdemLista::Selecionados: break;
    }
    return {};
}

/// Model 1's start: the five start levels and the start name.
QVariantList inicioNiveisNome(const OpcoesLista& o, OrdemLista ordem)
{
    QVariantList v;
    // The values must match colunasOrdem position by position: five levels and the name in the
    // NivelAlfa order, the name alone for the single column of the Nome order.
    if (ordem == OrdemLista::NivelAlfa)
        for (int n = 1; n <= 5; ++n)
            v << o.nivelInicial[size_t(n)];
    v << o.nomeInicial;
    return v;
}

/// One run of the list: the engine's page state plus what the run caches.
class Execucao {
public:
    // The configuration and the options are kept by reference and must outlive the object. The
    // chosen order is clamped to the offered ones: with three orders, -1 takes the first and 7 the
    // last.
    Execucao(MotorImpressao& m, Banco& b, const ConfigListaPreco& c, const OpcoesLista& o, int filial, int fatModNf)
        : m_(m), b_(b), c_(c), o_(o), filial_(filial), fatModNf_(fatModNf), linha_(c.linha(fatModNf)),
          seguintes_(c.linhasSeguintes ? c.linhasSeguintes(o) : std::vector<std::vector<ColunaLista>>()),
          ordem_(c.ordens.empty() ? c.ordem : c.ordens.at(size_t(std::clamp(o.ordemEscolhida, 0, int(c.ordens.size()) - 1))).second),
          niveisIniciais_(chaveNiveis(o.nivelInicial)), niveisFinais_(chaveNiveis(o.nivelFinal)),
          chaveInicial_(niveisIniciais_ + o.nomeInicial), chaveFinal_(niveisFinais_ + o.nomeFinal)
    {
    }

    void roda()
    {
        // Each copy reads the products again, while the level descriptions and list names stay
        // cached. ImprimePagina after the walk sends the last page, which no later page break
        // would send.
        for (int copia = 0; copia < o_.copias; ++copia) {
            iniciaCopia();
            caminha();
            m_.ImprimePagina();
        }
    }

    void iniciaCopia()
    {
        m_.NumeroPagina = 0;
        m_.LinhaAtual = 99;
        // Forgetting the titles makes a second copy print its first level titles again.
        lembrados_.fill(QString());
        primeira_ = true;
    }

    void imprime(const ProdutoLista& p)
    {
        // The page test comes before the titles, and titulo repeats it after its own advance,
        // because a title can use up the space the product line needs.
        m_.LinhaAtual += c_.avancoAntesTeste;
        if (passouDaPagina())
            novaPagina(&p);
        if (!c_.niveisSoNaOrdem || *c_.niveisSoNaOrdem == ordem_)
            for (const TituloNivel& t : c_.niveis)
                titulo(t, p);
        m_.LinhaAtual += c_.avancoAntesLinha;
        escreve(m_.LinhaAtual, linha_, p);
        for (const std::vector<ColunaLista>& l : seguintes_) {
            ++m_.LinhaAtual;
            if (passouDaPagina())
                novaPagina(&p);
            escreve(m_.LinhaAtual, l, p);
        }
    }

private:
    void caminha()
    {
        // The table definitions are registered before garanteTabela asks for one of them by name.
        registraTabelasPrecos();
        b_.garanteTabela(QStringLiteral("Estproma"));
        if (ordem_ == OrdemLista::Selecionados)
            return caminhaSelecionados();
        QStringList campos;
        for (const char* c : Campos)
            campos << QString::fromLatin1(c);
        // The index's columns, compared as the index orders them; a NULL
        // level is "" on both engines.
        QStringList ordem;
        QVariantList inicioSql;
        const QVariantList inicio = c_.inicio ? c_.inicio(o_, ordem_) : inicioNiveisNome(o_, ordem_);
        const auto colunas = colunasOrdem(ordem_);
        for (size_t i = 0; i < colunas.size(); ++i) {
            ordem << expressaoOrdem(b_, colunas[i].first, TipoCampo::String, true, colunas[i].second);
            // A start value the configuration does not supply counts as empty text, which bounds
            // that column at its beginning.
            const QString v = i < size_t(inicio.size()) ? inicio[qsizetype(i)].toString() : QString();
            // The start value is folded as the index column is; a lower-case start would otherwise
            // sort after the upper-case keys and skip products.
            inicioSql << (colunas[i].second ? maiusculasAscii(v) : v);
        }
        const int nOrdem = int(ordem.size());
        // The code breaks ties, so a batch can stop between equal names. If it ends at "ABC" code
        // 10, the next one continues with "ABC" code 20, neither repeating nor losing a product.
        ordem << QStringLiteral("Cod_Reduz");
        // In the code order no other column exists, so nOrdem is 0 and the start is a number, 0
        // when none was given.
        if (ordem_ == OrdemLista::Codigo)
            inicioSql << (inicio.isEmpty() ? 0 : inicio[0].toLongLong());
        auto marcadores = [](int n) { return QStringList(n, QStringLiteral("?")).join(QStringLiteral(", ")); };
        // The sort expressions are selected too, after the columns of Campos, so the next batch
        // can restart from the key as the database computed it.
        const QString selecao = QStringLiteral("SELECT %1, %2 FROM Estproma WHERE Filial = ? AND ")
                                    .arg(campos.join(QStringLiteral(", ")), ordem.join(QStringLiteral(", ")));
        const QString fimSql = QStringLiteral(" ORDER BY %1 LIMIT %2").arg(ordem.join(QStringLiteral(", "))).arg(Lote);
        // The first batch seeks the start key; each next one continues after
        // the last row read. A batch is read whole before it is printed, so
        // the level and list names may be read meanwhile.
        // The key's first column is also bounded on its own: SQLite seeks
        // an index of expressions on that, not on the whole key.
        const QString chave = ordem.mid(0, nOrdem).join(QStringLiteral(", "));
        const QString condicao = ordem_ == OrdemLista::Codigo
                                     ? QStringLiteral("Cod_Reduz >= ?")
                                     : QStringLiteral("%1 >= ? AND (%2) >= (%3)").arg(ordem.at(0), chave, marcadores(nOrdem));
        const QString primeira = selecao + condicao + fimSql;
        const QString seguinte = selecao + QStringLiteral("(%1) > (%2)").arg(ordem.join(QStringLiteral(", ")), marcadores(nOrdem + 1)) + fimSql;
        // The order of the values follows the marks in the SQL: the branch, then the first start
        // value for the separate bound, then the whole start key. The code order has a single mark
        // and skips the extra value.
        QVariantList valores = QVariantList{filial_};
        if (ordem_ != OrdemLista::Codigo)
            valores << inicioSql.at(0);
        valores += inicioSql;
        // The SQLite statement has no LIMIT, since it is stepped through to the end instead of
        // being restarted per batch.
        if (b_.sqlite())
            return caminhaNumaLeitura(selecao + condicao + QStringLiteral(" ORDER BY %1").arg(ordem.join(QStringLiteral(", "))), valores);
        bool prim = true;
        for (;;) {
            std::vector<ProdutoLista> lote;
            lote.reserve(Lote); // a product is never copied as the batch grows
            std::vector<int> posicoes;
            posicoes.reserve(Lote);
            QVariantList ultimo;
            // The walk ends at the first row past the range: the rows read
            // after it in its batch are not built.
            bool passou = false;
            ConsultaLinhas(b_, prim ? primeira : seguinte, valores, [&](const LinhaConsulta& r) {
                if (passou)
                    return;
                lote.push_back(produtoDe(r));
                const ProdutoLista& p = lote.back();
                const bool conta = p.situacao != QLatin1String("0") || o_.inativos;
                // An inactive product left out of the list gets position 0 without a range test,
                // so it cannot end the walk; considera drops it before looking at the position.
                posicoes.push_back(conta ? posicao(p) : 0);
                passou = c_.terminaNoFim && posicoes.back() > 0;
                // The next batch starts after the last row of a full one.
                if (int(lote.size()) == Lote)
                    for (int i = 0; i < nOrdem; ++i)
                        ultimo << r.texto(int(std::size(Campos)) + i);
            });
            // The balances are read once the batch is complete, one statement for up to 500
            // products, and before considera can print a line that uses them.
            leSaldos(lote);
            for (size_t i = 0; i < lote.size(); ++i)
                if (!considera(lote[i], posicoes[i]))
                    return;
            // A batch that is not full was the last. A row past the range also leaves the batch
            // short, but considera has already ended the walk in that case.
            if (int(lote.size()) < Lote)
                return;
            // Matches the marks of the follow-up statement: the branch, the last key column by
            // column, then the last code.
            valores = QVariantList{filial_} + ultimo;
            valores << lote.back().codReduz;
            prim = false;
        }
    }

    // Thrown from inside the row callback to leave the statement early and caught in
    // caminhaNumaLeitura; it signals a normal end, not an error.
    struct FimDaCaminhada {};

    /// SQLite: the walk is one statement stepped from the start key to the
    /// end, a batch printed while it waits (the engine does not seek on a
    /// key of expressions, so a batch restarting after the last key would
    /// scan the index from the branch's start). The level, list and balance
    /// reads meanwhile are other statements of the same connection.
    void caminhaNumaLeitura(const QString& sql, const QVariantList& valores)
    {
        garanteTabelasDaCaminhada();
        std::vector<ProdutoLista> lote;
        lote.reserve(Lote);
        std::vector<int> posicoes;
        posicoes.reserve(Lote);
        bool passou = false;
        // Prints and empties the collected batch; false means the walk is over, either because
        // considera said so or because the last row was past the range.
        auto imprimeLote = [&] {
            leSaldos(lote);
            for (size_t i = 0; i < lote.size(); ++i)
                if (!considera(lote[i], posicoes[i]))
                    return false;
            lote.clear();
            posicoes.clear();
            return !passou;
        };
        try {
            ConsultaLinhas(b_, sql, valores, [&](const LinhaConsulta& r) {
                lote.push_back(produtoDe(r));
                const ProdutoLista& p = lote.back();
                const bool conta = p.situacao != QLatin1String("0") || o_.inativos;
                posicoes.push_back(conta ? posicao(p) : 0);
                passou = c_.terminaNoFim && posicoes.back() > 0;
                // The rows past the end are never stepped.
                if ((passou || int(lote.size()) == Lote) && !imprimeLote())
                    throw FimDaCaminhada{};
            });
        } catch (const FimDaCaminhada&) {
            return;
        }
        // Prints the rows left over from a batch that never filled. After an early end the catch
        // has returned, so no row is printed twice.
        imprimeLote();
    }

    /// The tables the walk reads besides the products, made before it
    /// starts (none is created while its statement is open).
    void garanteTabelasDaCaminhada()
    {
        // The level definitions must be registered before nivelProduto's tables are asked for by
        // name.
        registraTabelasNiveis();
        for (int n = 1; n <= 5; ++n)
            b_.garanteTabela(QString::fromLatin1(nivelProduto(n).tabela));
        b_.garanteTabela(QStringLiteral("NomLista"));
        b_.garanteTabela(QStringLiteral("Sldpr"));
    }

    /// The range test of a row: <0 before the range, >0 past it.
    int posicao(const ProdutoLista& p)
    {
        // A configuration with its own range rule replaces the test below completely.
        if (c_.posicao)
            return c_.posicao(p, o_, ordem_);
        // Model 1's range: the whole key in the "Nivel / Alfa" order; the
        // name and the levels each in their range in the "Nome" order.
        chave_.resize(0);
        for (int i = 1; i <= 5; ++i)
            chave_ += p.nivel[size_t(i)];
        // Levels and name are compared as one text: the name bounds matter only where the levels
        // equal the start or the end levels, and a product between those is in range whatever its
        // name.
        if (ordem_ == OrdemLista::NivelAlfa) {
            chave_ += p.nome1;
            return comparaBytes(chave_, chaveInicial_) < 0 ? -1 : comparaBytes(chave_, chaveFinal_) > 0 ? 1 : 0;
        }
        // Here a row outside gives 1 even when it lies before the range. With terminaNoFim set,
        // the first product whose levels do not fit would end the walk; model 9, in the name
        // order, turns that setting off.
        const bool dentro = comparaBytes(p.nome1, o_.nomeInicial) >= 0 && comparaBytes(p.nome1, o_.nomeFinal) <= 0
                            && comparaBytes(chave_, niveisIniciais_) >= 0 && comparaBytes(chave_, niveisFinais_) <= 0;
        return dentro ? 0 : 1;
    }

    /// The walk's tests on a row with its range position; false ends the walk.
    bool considera(const ProdutoLista& p, int lugar)
    {
        // Taking the titles of the first row read as already printed means no title appears until
        // a level changes. This happens before the inactive test, so even a product left out can
        // set them.
        if (primeira_ && c_.niveisDaPrimeiraLinha)
            for (const TituloNivel& t : c_.niveis)
                lembrados_[size_t(t.nivel)] = chaveTitulo(t, p);
        primeira_ = false;
        // This must precede the position tests, because such a row carries position 0 and would
        // otherwise count as in range.
        if (p.situacao == QLatin1String("0") && !o_.inativos)
            return true;
        if (lugar > 0 && c_.terminaNoFim)
            return false;
        // A row outside the range that does not end the walk is passed over and reading goes on.
        if (lugar == 0 && !(c_.omite && c_.omite(p, o_)))
            imprime(p);
        return true;
    }

    /// The picked codes in the order picked, read a batch at a time.
    void caminhaSelecionados()
    {
        // Codes are taken 500 at a time, which bounds the number of marks in the IN list.
        for (qsizetype i = 0; i < o_.codigos.size(); i += Lote) {
            const QList<int> parte = o_.codigos.mid(i, Lote);
            QStringList campos;
            for (const char* c : Campos)
                campos << QString::fromLatin1(c);
            QVariantList valores{filial_};
            for (int c : parte)
                valores << c;
            // The database returns the rows in an order of its own, so they are first kept by
            // code. The loop over the picked codes restores the chosen order; a code without a
            // product is dropped and one picked twice in a batch prints twice.
            QHash<int, ProdutoLista> lidos;
            ConsultaLinhas(b_,
                           QStringLiteral("SELECT %1 FROM Estproma WHERE Filial = ? AND Cod_Reduz IN (%2)")
                               .arg(campos.join(QStringLiteral(", ")), QStringList(parte.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                           valores, [&](const LinhaConsulta& r) {
                               ProdutoLista p = produtoDe(r);
                               lidos.insert(p.codReduz, p);
                           });
            std::vector<ProdutoLista> lote;
            for (int c : parte)
                if (lidos.contains(c))
                    lote.push_back(lidos.value(c));
            leSaldos(lote);
            for (const ProdutoLista& p : lote) {
                // Picked products follow stricter rules than considera: inactive ones are left out
                // whatever the inativos option says, as are those marked "N" and, when a balance
                // month is chosen, those whose balance is zero or negative.
                if (p.situacao == QLatin1String("0") || p.listaPreco == QLatin1String("N")
                    || (!o_.mesSaldo.isEmpty() && p.saldo <= Moeda()) || (c_.omite && c_.omite(p, o_)))
                    continue;
                imprime(p);
            }
        }
    }

    /// The month's physical balance of a batch of products in one read:
    /// the picked month over every size and deposit, or (model 10) this
    /// month's balance of deposit 1.
    void leSaldos(std::vector<ProdutoLista>& lote)
    {
        const bool filtro = !o_.mesSaldo.isEmpty();
        // Without a month filter or a wish for the balance nothing is read, and the products keep
        // the balance they were created with.
        if (lote.empty() || !(filtro || (c_.leSaldos && o_.comSaldo)))
            return;
        b_.garanteTabela(QStringLiteral("Sldpr"));
        // The chosen month wins over today's. Without one, the date in the options is used if
        // valid, else the system date.
        const QString mes = filtro ? o_.mesSaldo : (o_.hoje.isValid() ? o_.hoje : QDate::currentDate()).toString(QStringLiteral("yyyyMM"));
        QVariantList valores{filial_, mes};
        for (const ProdutoLista& p : lote)
            valores << p.codReduz;
        QHash<int, Moeda> saldos;
        ConsultaLinhas(b_,
                       QStringLiteral("SELECT Cod_Reduz, SUM(Fisico) FROM Sldpr WHERE Filial = ? AND Ano_Mes = ?%1 AND Cod_Reduz IN (%2) "
                                      "GROUP BY Cod_Reduz")
                           .arg(filtro ? QString() : QStringLiteral(" AND Cod_Deposi = 1"),
                                QStringList(qsizetype(lote.size()), QStringLiteral("?")).join(QStringLiteral(", "))),
                       valores, [&](const LinhaConsulta& r) { saldos.insert(int(r.inteiro(0)), r.moeda(1)); });
        // A product without balance rows gets a default Moeda, so the month filter treats it like
        // one with a zero balance.
        for (ProdutoLista& p : lote)
            p.saldo = saldos.value(p.codReduz);
    }

    bool passouDaPagina() const { return m_.LinhaAtual > m_.LinhasPorPagina - c_.margem; }

    // Gives the text whose change triggers a title. By default it is the description, so two
    // neighbouring codes with the same description share one title. With cascata it joins the
    // codes down to this level, so going from "01" "05" to "02" "05" repeats the lower title
    // although its own code stayed the same.
    QString chaveTitulo(const TituloNivel& t, const ProdutoLista& p)
    {
        if (!t.porCodigo) {
            // Rows come grouped by level: most rows repeat the last code.
            const size_t n = size_t(t.nivel);
            // The optional tells "no code seen yet" from an empty code, which is a valid value to
            // look up.
            if (!ultimoCodigo_[n] || *ultimoCodigo_[n] != p.nivel[n]) {
                ultimaDescricao_[n] = descricaoNivel(t.nivel, p.nivel[n]);
                ultimoCodigo_[n] = p.nivel[n];
            }
            return ultimaDescricao_[n];
        }
        return t.cascata ? chaveNiveis(p.nivel, t.nivel) : p.nivel[size_t(t.nivel)];
    }

    void titulo(const TituloNivel& t, const ProdutoLista& p)
    {
        QString& lembrado = lembrados_[size_t(t.nivel)];
        const QString atual = chaveTitulo(t, p);
        if (atual == lembrado)
            return;
        if (t.paginaNova && t.paginaNova(fatModNf_) && !lembrado.isEmpty() && m_.LinhaAtual > 7)
            novaPagina(&p);
        if (t.regraPrimeiraPagina && o_.niveisPrimeiraPagina)
            lembrado = QString(PontoMedio);
        // Under the first-page rule a title with nothing remembered prints on page 1 only; once a
        // title is remembered, its changes print on later pages too.
        if (!t.regraPrimeiraPagina || m_.NumeroPagina == 1 || !lembrado.isEmpty()) {
            m_.LinhaAtual += t.linhasAntes;
            m_.ImprimeTextoPosicao(m_.LinhaAtual, t.coluna,
                                   t.porCodigo ? descricaoNivel(t.nivel, p.nivel[size_t(t.nivel)]) : atual);
            m_.LinhaAtual += t.linhasDepois;
            if (passouDaPagina())
                novaPagina(&p);
        }
        // Remembered even when the title was not printed, so the next product of the same level
        // does not bring it up again.
        lembrado = atual;
    }

    void escreve(int linha, const std::vector<ColunaLista>& colunas, const ProdutoLista& p)
    {
        for (const ColunaLista& c : colunas) {
            const QString t = c.valor(p, o_);
            // An empty text writes nothing, so columns that depend on opposite options can share a
            // position without one erasing the other.
            if (!t.isEmpty())
                m_.ImprimeTextoPosicao(linha, c.coluna, t);
        }
    }

    // Sends the finished page if there is one and writes the head of the next. The product is
    // passed on because a head may show its data. The remembered level titles are left alone, so a
    // page break by itself does not repeat them.
    void novaPagina(const ProdutoLista* p)
    {
        DadosCabecalho dados{o_, nomesListas(), fatModNf_, p,
                             [this](int nivel, const QString& codigo) { return descricaoNivel(nivel, codigo); }};
        const QString tracos(m_.QtdColunasPagina, QLatin1Char('-'));
        int linha = 0;
        if (c_.tituloPadrao) {
            m_.NovaPaginaRelatorio(c_.tituloPadrao(dados), o_.subtitulo);
            linha = m_.LinhaAtual + 1;
        } else {
            // The previous page goes out before LimpaPagina clears the buffer; the other way round
            // its lines would be lost.
            if (m_.NumeroPagina != 0)
                m_.ImprimePagina();
            else
                m_.NumeroPagina = c_.usaPaginaInicial ? std::max(o_.paginaInicial, 1) : 1; // page 0 would never be output
            m_.LimpaPagina();
            const AmbienteImpressao amb = m_.ambiente();
            // The engine's own clock, when set, replaces the system time, so the date and hour in
            // the head can be fixed from outside.
            const QDateTime agora = m_.relogio ? m_.relogio() : QDateTime::currentDateTime();
            // The right-hand block begins 15 columns before the page's last one: at width 132 it
            // starts at column 117, and the 16 characters of "DATA.:" with the date end exactly at
            // 132.
            const int direita = m_.QtdColunasPagina - 15;
            m_.ImprimeTextoPosicao(1, 1, amb.NomeModulo + c_.separadorModulo + amb.NomeFilialAtual);
            m_.ImprimeTextoPosicao(1, direita, QStringLiteral("DATA.:") + agora.date().toString(QStringLiteral("dd/MM/yyyy")));
            m_.ImprimeTextoPosicao(2, 1, QStringLiteral("SISTEMA: ") + MotorImpressao::NomeSistema);
            m_.ImprimeTextoPosicao(2, direita, QStringLiteral("HORA.:") + agora.time().toString(QStringLiteral("hh:mm:ss")));
            m_.ImprimeTextoPosicao(3, 1, c_.titulo ? c_.titulo(o_) : QStringLiteral("LISTA DE PRECOS"));
            m_.ImprimeTextoPosicao(3, direita, QStringLiteral("PAG..:") + QString::number(m_.NumeroPagina));
            linha = 4;
            if (c_.linha4)
                m_.ImprimeTextoPosicao(linha++, 1, c_.linha4(dados));
            m_.ImprimeTextoPosicao(linha++, 1, tracos);
        }
        // A title row the options leave out takes no row.
        auto escreveTitulos = [&](const std::vector<TitulosLista>& linhas) {
            for (const TitulosLista& t : linhas) {
                const auto textos = t(dados);
                if (textos.empty())
                    continue;
                for (const auto& [coluna, texto] : textos)
                    m_.ImprimeTextoPosicao(linha, coluna, texto);
                ++linha;
            }
        };
        escreveTitulos(c_.titulos);
        // The closing dashes are left out only when the standard title is used and no column
        // titles are configured.
        if (!c_.titulos.empty() || !c_.tituloPadrao)
            m_.ImprimeTextoPosicao(linha++, 1, tracos);
        escreveTitulos(c_.aposTracos);
        // The row the product goes on, before the member's own advance.
        m_.LinhaAtual = linha - c_.avancoAntesLinha;
    }

    /// The branch's list names, read once a run.
    const QStringList& nomesListas()
    {
        if (!nomesLidos_) {
            // Six empty names are set up first, so a list without a row still has an entry and the
            // titles can index lists 1 to 6.
            nomes_ = QStringList(6, QString());
            b_.garanteTabela(QStringLiteral("NomLista"));
            ConsultaLinhas(b_, QStringLiteral("SELECT Lista, Descricao FROM NomLista WHERE Filial = ?"), {filial_},
                           [&](const LinhaConsulta& r) {
                               // The list number is stored as text: " 3" fills the third name,
                               // while a text that is not a number gives 0 and is ignored.
                               const int n = r.texto(0).trimmed().toInt();
                               if (n >= 1 && n <= 6)
                                   nomes_[n - 1] = r.texto(1);
                           });
            nomesLidos_ = true;
        }
        return nomes_;
    }

    /// A level's description, read once a run per code.
    QString descricaoNivel(int nivel, const QString& codigo)
    {
        // One cache per level, since the same code can stand for different things at different
        // levels.
        QHash<QString, QString>& cache = descricoes_[size_t(nivel)];
        const auto i = cache.constFind(codigo);
        if (i != cache.cend())
            return *i;
        registraTabelasNiveis();
        const NivelProduto& n = nivelProduto(nivel);
        b_.garanteTabela(QString::fromLatin1(n.tabela));
        QString d;
        ConsultaLinhas(b_,
                       QStringLiteral("SELECT %1 FROM %2 WHERE Filial = ? AND %3 = ?")
                           .arg(QString::fromLatin1(n.descricao), QString::fromLatin1(n.tabela), QString::fromLatin1(n.campo)),
                       {filial_, codigo}, [&](const LinhaConsulta& r) { d = r.texto(0); });
        // A code that was not found is cached as an empty description, so it is not asked for
        // again during the run.
        cache.insert(codigo, d);
        return d;
    }

    MotorImpressao& m_;
    Banco& b_;
    const ConfigListaPreco& c_;
    const OpcoesLista& o_;
    int filial_, fatModNf_;
    // Last title key of each level, indexed by level number with slot 0 unused; an empty text
    // means no title yet.
    std::array<QString, 7> lembrados_;
    std::array<QHash<QString, QString>, 7> descricoes_;
    const std::vector<ColunaLista> linha_;
    const std::vector<std::vector<ColunaLista>> seguintes_;
    const OrdemLista ordem_;
    bool primeira_ = true;
    // The declaration order matters: members are initialised in it, and the two full keys are
    // built from the level keys before them.
    const QString niveisIniciais_, niveisFinais_, chaveInicial_, chaveFinal_;
    QString chave_; ///< a row's key, its buffer kept between rows
    std::array<std::optional<QString>, 7> ultimoCodigo_;
    std::array<QString, 7> ultimaDescricao_;
    QStringList nomes_;
    bool nomesLidos_ = false;
};


} // namespace

// Prints lists 2 to 6 side by side, or the fiscal classification in their place. The configuration
// is built at the first call and shared afterwards.
const ConfigListaPreco& listaPrecoModelo1()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membroComSenha("TfoListaPreco1", 132);
        c.titulos = {[](const DadosCabecalho& d) {
            std::vector<std::pair<int, QString>> t = {{1, QStringLiteral("CODIGO")}, {18, QStringLiteral("PRODUTO")},
                                                      {64, QStringLiteral("UNP")}, {68, QStringLiteral("IPI")}};
            if (d.opcoes.classFiscal)
                t.push_back({72, QStringLiteral("CLASSIFICACAO")});
            else
                for (int n = 2; n <= 6; ++n)
                    t.push_back(nomeAte(81 + (n - 2) * 11, d.nomesListas[n - 1]));
            t.push_back({128, QStringLiteral("COMI.")});
            return t;
        }};
        // A change of level 2 starts a new page in every installation; the deeper levels have no
        // page rule and just print their title.
        c.niveis = {{2, 10, [](int) { return true; }}, {3, 12, {}}, {4, 14, {}}, {5, 16, {}}};
        c.linha = [](int) {
            std::vector<ColunaLista> l = {{1, codigo}, campo(18, &ProdutoLista::nome1), campo(64, &ProdutoLista::unidPad),
                                          {68, ipiInteiro}, classFiscal(72)};
            for (int n = 2; n <= 6; ++n)
                l.push_back(preco(72 + (n - 2) * 11, n, "%10.4n", semClassFiscal));
            l.push_back({127, [](const ProdutoLista& p, const OpcoesLista& o) {
                             return o.comissao ? fmt("%6.2f", p.perComis1) : QString();
                         }});
            return l;
        };
        c.ficaAberta = {10};
        return c;
    }();
    return c;
}

// A single-price layout: it shows list 2 or the fiscal classification, and on request DATA_L2, the
// date read for that same list.
const ConfigListaPreco& listaPrecoModelo8()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membroComSenha("TfoListaPreco8", 91);
        c.titulos = {[](const DadosCabecalho& d) {
            std::vector<std::pair<int, QString>> t = {{1, QStringLiteral("CODIGO")}, {16, QStringLiteral("PRODUTO")},
                                                      {62, QStringLiteral("UNP")}, {64, QStringLiteral("IPI")},
                                                      {76, d.opcoes.classFiscal ? QStringLiteral("CLASSIFIC.") : QStringLiteral("PRECO")}};
            if (d.opcoes.dataAlteracao)
                t.push_back({87, QStringLiteral("DATA")});
            return t;
        }};
        c.niveis = {{2, 8, {}}, {3, 10, [](int fat) { return fat == 10 || fat == 126; }}, {4, 12, {}}, {5, 14, {}}};
        // The return type is spelled out because a lambda cannot deduce one from a braced list.
        c.linha = [](int) -> std::vector<ColunaLista> {
            return {{1, codigo}, campo(16, &ProdutoLista::nome1), campo(62, &ProdutoLista::unidPad), {66, ipiInteiro},
                    classFiscal(70), preco(70, 2, "%11.4n", semClassFiscal),
                    {82, [](const ProdutoLista& p, const OpcoesLista& o) { return o.dataAlteracao ? DateToStr(p.dataL2) : QString(); }}};
        };
        c.ficaAberta = {10};
        return c;
    }();
    return c;
}

// Runs by product name with one chosen price per line. Installation 99 has a layout of its own
// with a wider brand and without the IPI columns.
const ConfigListaPreco& listaPrecoModelo9()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membroComSenha("TfoListaPreco9", 80);
        c.ordem = OrdemLista::Nome;
        c.separadorModulo = QStringLiteral(": ");
        c.titulo = [](const OpcoesLista& o) { return QStringLiteral("LISTA DE PRECOS - ") + o.identificacao; };
        c.titulos = {[](const DadosCabecalho& d) -> std::vector<std::pair<int, QString>> {
            if (d.fatModNf == 99)
                return {{1, QStringLiteral("CODIGO UNP PRODUTO")}, {58, QStringLiteral("MARCA             PRECO")}};
            return {{1, QStringLiteral("CODIGO UNP PRODUTO")}, {51, QStringLiteral("MARCA         PRECO  % VLR.IPI")}};
        }};
        // Compared without regard to case, so "n" leaves a product out as "N" does.
        c.omite = [](const ProdutoLista& p, const OpcoesLista&) { return p.listaPreco.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0; };
        // In the name order a product outside the level range can be followed by one inside it, so
        // the walk has to go on to the last product.
        c.terminaNoFim = false;
        c.linha = [](int fatModNf) {
            // Anything other than list 2 falls back to list 1.
            auto precoEscolhido = [](const ProdutoLista& p, const OpcoesLista& o) { return p.lista[o.lista == 2 ? 2 : 1]; };
            std::vector<ColunaLista> l = {{1, codigo}, campo(8, &ProdutoLista::unidPad)};
            if (fatModNf == 99) {
                // The column functions capture precoEscolhido by copy, because they are called
                // long after this builder has returned.
                l.insert(l.end(), {campo(12, &ProdutoLista::nome1), campo(58, &ProdutoLista::marca, 14),
                                   {73, [=](const ProdutoLista& p, const OpcoesLista& o) { return fmt("%8.2n", precoEscolhido(p, o)); }}});
                return l;
            }
            l.insert(l.end(),
                     {campo(12, &ProdutoLista::nome1, 38), campo(51, &ProdutoLista::marca, 10),
                      {62, [=](const ProdutoLista& p, const OpcoesLista& o) { return fmt("%8.2n", precoEscolhido(p, o)); }},
                      {71, [](const ProdutoLista& p, const OpcoesLista&) {
                           // The decimals of the percentage are cut, not rounded, and two digits
                           // are shown: 12.9 gives "12" and 5 gives "05".
                           return QString::asprintf("%2.2d", int(std::trunc(p.perIpi.paraDouble())));
                       }},
                      {74, [=](const ProdutoLista& p, const OpcoesLista& o) {
                           // The tax value uses the full percentage, decimals included: a price of
                           // 50.00 at 10 percent gives 5.00.
                           return fmt("%7.2n", precoEscolhido(p, o) * p.perIpi / 100);
                       }}});
            return l;
        };
        return c;
    }();
    return c;
}

void escreveListaPreco(MotorImpressao& motor, Banco& b, const ConfigListaPreco& config, const OpcoesLista& opcoes,
                       int filial, int fatModNf)
{
    // prepara may change the options, so it works on a copy and the caller's stay as they were.
    // The copy lives until roda returns, as Execucao refers to it.
    OpcoesLista o = opcoes;
    if (config.prepara)
        config.prepara(b, filial, o);
    Execucao(motor, b, config, o, filial, fatModNf).roda();
}

namespace {

// Reads one product by its code alone, whether or not it is inactive or marked out of the price
// lists; the result is empty when the branch has no such code.
std::optional<ProdutoLista> leProduto(Banco& b, int filial, int codigo)
{
    registraTabelasPrecos();
    b.garanteTabela(QStringLiteral("Estproma"));
    QStringList campos;
    for (const char* c : Campos)
        campos << QString::fromLatin1(c);
    std::optional<ProdutoLista> p;
    ConsultaLinhas(b, QStringLiteral("SELECT %1 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?").arg(campos.join(QStringLiteral(", "))),
                   {filial, codigo}, [&](const LinhaConsulta& r) { p = produtoDe(r); });
    return p;
}

} // namespace

// A code without a product gives an empty name, the same as a product whose name is empty.
QString nomeProdutoLista(Banco& b, int filial, int codigo)
{
    const std::optional<ProdutoLista> p = leProduto(b, filial, codigo);
    return p ? p->nome1 : QString();
}

ListaAvulsa::ListaAvulsa(MotorImpressao& motor, Banco& b, const ConfigListaPreco& config) : motor_(motor), b_(b), config_(config) {}

// Prints one product on an output that stays open between calls, opening it at the first one. The
// product is read first, so an unknown code returns false without opening anything.
bool ListaAvulsa::produto(int codigo, const OpcoesLista& opcoes)
{
    const Contexto& ctx = contexto();
    const std::optional<ProdutoLista> p = leProduto(b_, ctx.FilialAtual, codigo);
    if (!p)
        return false;
    if (!aberta_) {
        motor_.ModoImpressao = QLatin1Char('T');
        motor_.CodigoCompactacao = QString();
        motor_.SelecionaTipoImpressao();
        motor_.QtdLinhasPagina = motor_.LinhasPorPagina;
        motor_.QtdColunasPagina = config_.largura;
        motor_.NumeroPagina = 0;
        // As in iniciaCopia, this makes the first product open a page.
        motor_.LinhaAtual = 99;
        // When the output cannot be opened, aberta_ stays false and the next call tries again.
        if (!motor_.AbreSaidaImpressao())
            return false;
        motor_.LimpaPagina();
        aberta_ = true;
    }
    // Each call makes a new Execucao, yet the page goes on because its position is held by the
    // engine; calling roda or iniciaCopia here would reset it. The remembered level titles do
    // start empty each time. No range test, omission test or balance read takes place on this
    // path.
    Execucao(motor_, b_, config_, opcoes, ctx.FilialAtual, ctx.FatModNf).imprime(*p);
    return true;
}

void ListaAvulsa::fecha()
{
    // Closing twice, or before any product was printed, does nothing.
    if (!aberta_)
        return;
    // The last page is still in the engine's buffer and has to be sent before the output closes.
    motor_.ImprimePagina();
    motor_.FechaSaidaImpressao();
    aberta_ = false;
}

// Installations listed in estreitaEm get 80 columns, which also keeps ImprimeListaPreco from
// choosing compressed print.
int larguraLista(const ConfigListaPreco& config, int fatModNf)
{
    return config.estreitaEm.contains(fatModNf) ? 80 : config.largura;
}

bool ImprimeListaPreco(MotorImpressao& motor, Banco& b, const ConfigListaPreco& config, const OpcoesLista& opcoes)
{
    const Contexto& ctx = contexto();
    ConfigListagem listagem;
    listagem.largura = larguraLista(config, ctx.FatModNf);
    listagem.codigoCompactacao = listagem.largura > 80 ? MotorImpressao::Compactada : QString();
    listagem.ordem = config.configuraAntes ? ConfigListagem::Ordem::ConfiguraEDepoisConfirma
                                           : ConfigListagem::Ordem::ConfirmaEDepoisConfigura;
    // The lambda refers to this function's parameters, so it must not be kept or run after the
    // call has returned.
    listagem.paginas = [&](MotorImpressao& m) { escreveListaPreco(m, b, config, opcoes, ctx.FilialAtual, ctx.FatModNf); };
    return ExecutaListagem(motor, listagem, {});
}

} // namespace krav
