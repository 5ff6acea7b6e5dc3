/*
 * Turns the invoices of a number range into pipe-separated text files of clients, products,
 * carriers and invoices. ColetaDadosNfe walks the invoices once and gathers the distinct codes;
 * each generator then looks up its own records, drops the ones it cannot write, and puts the count
 * of the rest in the file's first line. Repeated lookups go through Leituras, whose cache lives
 * for one generator's run. An invoice's lines are built by EscritaNota in a fixed order, because
 * its totals and closing text use what the items left behind. Writing and cancelling are handled
 * in escreveArquivo.
 */
#include "nfe/arquivos_nfe.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/digitos.h"
#include "core/moeda.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dialeto.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "nfe/instalacoes_nfe.h"
#include "products/tabelas_produtos.h"
#include "services/parametros.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace krav {

namespace {

// ---- rows read by name --------------------------------------------------

/// The columns of a statement by their upper-case names, worked out once
/// per statement text.
using IndiceColunas = QHash<QByteArray, int>;

/// One row, its columns by the name the statement gives them (any case).
class Reg {
public:
    // Shared by the rows of one statement, so a row carries only its values. In a default-made Reg
    // it is null and each lookup finds nothing, which GeraArquivoNotasNfe relies on for an
    // unregistered branch.
    std::shared_ptr<const IndiceColunas> colunas;
    QVariantList v;
    // The name is upper-cased in a local buffer and looked up without copying it. A name that is
    // not among the columns gives an invalid value, so a misspelt column reads as null, zero or
    // empty and raises no error.
    QVariant valor(const char* nome) const
    {
        char chave[64];
        qsizetype n = 0;
        for (; nome[n] && n < qsizetype(sizeof chave); ++n)
            chave[n] = nome[n] >= 'a' && nome[n] <= 'z' ? char(nome[n] - 'a' + 'A') : nome[n];
        const int i = colunas ? colunas->value(QByteArray::fromRawData(chave, n), -1) : -1;
        return i < 0 ? QVariant() : v.at(i);
    }
    bool nulo(const char* nome) const { return valor(nome).isNull(); }
    QString t(const char* nome) const
    {
        const QVariant x = valor(nome);
        return x.isNull() ? QString() : x.toString();
    }
    qint64 i(const char* nome) const { return valor(nome).toLongLong(); }
    double r(const char* nome) const { return valor(nome).toDouble(); }
    Moeda m(const char* nome) const { return Moeda::deDouble(r(nome)); }
    bool b(const char* nome) const { return valor(nome).toBool(); }
    // Takes a date, a date with time, or text whose first ten characters are an ISO date:
    // "2024-03-15 00:00:00" gives 15 March 2024. Null or other text gives an invalid date, which
    // iso() writes as an empty field.
    QDate d(const char* nome) const
    {
        const QVariant x = valor(nome);
        if (x.typeId() == QMetaType::QDate)
            return x.toDate();
        if (x.typeId() == QMetaType::QDateTime)
            return x.toDateTime().date();
        return QDate::fromString(x.toString().left(10), Qt::ISODate);
    }
    /// An integer field as stored: empty when null.
    QString n(const char* nome) const
    {
        // Differs from i(), which reads null as 0: here a missing house number leaves its field
        // empty and does not print "0".
        const QVariant x = valor(nome);
        return x.isNull() ? QString() : QString::number(x.toLongLong());
    }
};

std::shared_ptr<const IndiceColunas> indiceColunas(const QString& colunas)
{
    // Kept for the life of the program with the column list itself as key, so a list used for many
    // invoices is parsed once.
    static QHash<QString, std::shared_ptr<const IndiceColunas>> feitos;
    auto& r = feitos[colunas];
    if (r)
        return r;
    auto indice = std::make_shared<IndiceColunas>();
    int i = 0;
    // The list is cut at each comma, so a column expression with a comma inside, such as a
    // two-argument COALESCE, must not be put in it: it would shift the positions of the columns
    // after it.
    for (QString c : colunas.split(u',')) {
        c = c.trimmed();
        // The alias wins, then whatever follows the last point: "t.Tr_Codigo AS Tr_Achado" is
        // found as TR_ACHADO and "n.Num_Nota" as NUM_NOTA.
        const qsizetype as = c.lastIndexOf(QLatin1String(" AS "), -1, Qt::CaseInsensitive);
        if (as >= 0)
            c = c.mid(as + 4);
        const qsizetype ponto = c.lastIndexOf(u'.');
        if (ponto >= 0)
            c = c.mid(ponto + 1);
        indice->insert(c.trimmed().toUpper().toLatin1(), i++);
    }
    r = indice;
    return r;
}

std::vector<Reg> le(Banco& b, const QString& colunas, const QString& resto, const QVariantList& valores)
{
    const std::shared_ptr<const IndiceColunas> indice = indiceColunas(colunas);
    // The count comes from the index, so the names in a list must differ from one another; a
    // repeated name would make it smaller than the number of columns selected.
    const int n = int(indice->size());
    std::vector<Reg> r;
    ConsultaLinhas(b, QStringLiteral("SELECT ") + colunas + u' ' + resto, valores, [&](const LinhaConsulta& l) {
        Reg x;
        x.colunas = indice;
        x.v.reserve(n);
        // A null is stored as an invalid value, so that nulo() is true for it whatever the
        // column's type.
        for (int i = 0; i < n; ++i)
            x.v.append(l.nulo(i) ? QVariant() : l.valor(i));
        r.push_back(std::move(x));
    });
    return r;
}

std::optional<Reg> leUm(Banco& b, const QString& colunas, const QString& resto, const QVariantList& valores)
{
    // Reads the whole result and keeps its first row, so a query that can match several rows needs
    // an ORDER BY or a LIMIT to fix which one that is.
    std::vector<Reg> r = le(b, colunas, resto, valores);
    if (r.empty())
        return std::nullopt;
    return std::move(r.front());
}

QVariant data(Banco& b, const QDate& d) { return b.paraMotor(d, TipoCampo::Date); }

// ---- values in the files' forms ------------------------------------------

QString dinheiro(Moeda m) { return numeroNfe(m.paraDouble(), 2); }
QString taxa(double v) { return numeroNfe(v, 2); }
QString iso(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }
bool vazio(const QString& s) { return s.trimmed().isEmpty(); }
// Only the length decides: 14 digits are a CNPJ and every other length is labelled CPF. The
// registry writers drop documents under 11 digits before asking.
QString docTipo(const QString& digitos) { return digitos.size() == 14 ? QStringLiteral("CNPJ") : QStringLiteral("CPF"); }
QString semPontuacao(QString ie)
{
    for (QChar c : {u'.', u'/', u'-'})
        ie = RemoveCaractere(ie, c);
    return ie;
}
// A carrier whose name contains this text, in upper or lower case, stands for the customer
// fetching the goods himself; the customer's own data are then written in the carrier's place.
bool proprio(const QString& nomeTransportadora) { return nomeTransportadora.toUpper().contains(QLatin1String("O PROPRIO")); }

// Keeps the order of first appearance; the set only answers whether a value was seen. The type's
// default value is skipped, so codes 7, 0, 7, 3 leave 7 and 3.
template <typename T>
void acrescenta(std::vector<T>& lista, QSet<T>& vistos, const T& v)
{
    if (v != T() && !vistos.contains(v)) {
        vistos.insert(v);
        lista.push_back(v);
    }
}

const QString kCliente = QStringLiteral(
    "Cod_Clifor, NOME, CGC, INSC_EST, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, ESTADO, COD_CEPEND, CodMunicipio, "
    "END_ENT, NUM_ENT, COMPLENT, BAIENT, CodMuniEnt, CID_ENT, EST_ENT, Cod_Regiao");

// Each public generator calls this at its start, since each can be run on its own. A table that a
// new query here uses belongs in this list.
void garanteTabelas(Banco& b)
{
    registraTabelasMovPed();
    registraTabelasFilial();
    registraTabelasProdutos();
    for (const char* t : {"Notas", "Notai", "Clifor", "Estproma", "Aliqbase", "Transpor", "Natuoper", "Estado", "Carimbo",
                          "Duplicat", "Obserfat", "MUNIC", "Formula", "BENEF", "Filial"})
        b.garanteTabela(QString::fromLatin1(t));
}

/// The value kept under `chave`, read by `le` the first time.
template <typename K, typename V, typename F>
const V& lembra(std::map<K, V>& m, const K& chave, F&& le)
{
    // References into a std::map stay valid while other keys are added. The generators rely on
    // that: they keep pointers and references to cached rows while reading more. A container that
    // moves its elements would break them.
    auto it = m.find(chave);
    // What was not found is stored too, as an empty optional or an invalid value, so a missing
    // code is asked of the database once.
    if (it == m.end())
        it = m.emplace(chave, le()).first;
    return it->second;
}

/// Reads that repeat within a run, each kept after its first use.
class Leituras {
public:
    explicit Leituras(Banco& b)
        : b_(b)
        , filial_(contexto().FilialAtual)
    {
    }
    Banco& banco() { return b_; }
    int filial() const { return filial_; }

    const std::optional<Reg>& cliente(int codigo)
    {
        return lembra(clientes_, codigo, [&] {
            return leUm(b_, kCliente, QStringLiteral("FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {filial_, codigo});
        });
    }
    // Carriers are looked up by code alone, without the branch that clients and products are
    // filtered by.
    const std::optional<Reg>& transportadora(int codigo)
    {
        return lembra(transportadoras_, codigo, [&] {
            return leUm(b_, QStringLiteral("Tr_Codigo, TR_NOME, TR_INSCEST, TR_ENDEREC, TR_CIDADE, TR_ESTADO, TR_CGC"),
                        QStringLiteral("FROM Transpor WHERE Tr_Codigo = ?"), {codigo});
        });
    }
    const std::optional<Reg>& produto(int codigo)
    {
        return lembra(produtos_, codigo, [&] {
            return leUm(b_,
                        QStringLiteral("Cod_Reduz, NOME1, NOME2, CLAS_FISC, UNID_PAD, SIT_TRIBUT, SUBST_TRIB, PER_IPI_S, CodServico, "
                                       "LISTA3, Nivel1, Nivel2, Cod_Onu, Classe"),
                        QStringLiteral("FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"), {filial_, codigo});
        });
    }
    // The complement is part of the key: 5102 with "D" is kept as "5102|D", apart from plain 5102.
    // A null complement in the table matches an empty one here.
    const std::optional<Reg>& natureza(int cfop, const QString& complemento)
    {
        return lembra(naturezas_, QString::number(cfop) + u'|' + complemento, [&] {
            return leUm(b_, QStringLiteral("Cod_NatOpe, DESC_NATOP, ICMS, Car_Codigo"),
                        QStringLiteral("FROM Natuoper WHERE Cod_NatOpe = ? AND COALESCE(COMPLNATOP, '') = ?"), {cfop, complemento});
        });
    }
    /// The city of a party: the municipality's name when its code is known.
    QString cidade(const QString& cidade, const QString& codigoMunicipio)
    {
        // The city typed in the client's record is used both when there is no municipality code
        // and when the code is not in the table.
        if (vazio(codigoMunicipio))
            return cidade;
        const QVariant& nome = lembra(municipios_, codigoMunicipio, [&] {
            return ConsultaValor(b_, QStringLiteral("SELECT NoMunicipio FROM MUNIC WHERE CoMunicipio = ?"), {codigoMunicipio});
        });
        return nome.isValid() ? nome.toString() : cidade;
    }
    // An unregistered state gives an empty region, which then finds no rate stamp.
    QString regiaoFiscal(const QString& estado)
    {
        return lembra(regioes_, estado, [&] {
                   return ConsultaValor(b_, QStringLiteral("SELECT REGIAOFISC FROM Estado WHERE ESTADO = ?"), {estado});
               })
            .toString();
    }
    /// The three lines of a stamp; nothing when the code is not registered.
    const std::optional<Reg>& carimbo(int codigo)
    {
        return lembra(carimbos_, codigo, [&] {
            return leUm(b_, QStringLiteral("Car_Codigo, CAR_DESC1, CAR_DESC2, CAR_DESC3"),
                        QStringLiteral("FROM Carimbo WHERE Car_Codigo = ?"), {codigo});
        });
    }
    // Without a row for the product and region the answer is 0, which EscritaNota::carimbo
    // ignores.
    int carimboAliquota(int produto, const QString& regiao)
    {
        return lembra(aliquotas_, QString::number(produto) + u'|' + regiao, [&] {
                   return ConsultaValor(b_, QStringLiteral("SELECT COD_CARIMB FROM Aliqbase WHERE Filial = ? AND Cod_Reduz = ? AND "
                                                           "REGIAOFISC = ?"),
                                        {filial_, produto, regiao});
               })
            .toInt();
    }

private:
    Banco& b_;
    int filial_;
    std::map<int, std::optional<Reg>> clientes_, transportadoras_, produtos_, carimbos_;
    std::map<QString, std::optional<Reg>> naturezas_;
    std::map<QString, QVariant> municipios_, regioes_, aliquotas_;
};

/// Opens a file of the run, writes its lines and closes it. `linhas` hands
/// each line to the writer and answers false when the writing must stop.
bool escreveArquivo(const OpcoesArquivosNfe& o, const QString& nome,
                    const std::function<bool(ArquivoExportacao&)>& linhas)
{
    ArquivoExportacao a(QDir(o.pasta).filePath(nome));
    if (!a.abre())
        return false;
    // The file is closed whether or not the lines went through, before deciding whether it stays.
    const bool inteiro = linhas(a);
    const bool fechou = a.fecha();
    // A false answer without a write failure can only come from the progress question. After a
    // real failure the lines already written are kept and the result is still false.
    if (!inteiro && !a.falhou()) {
        // Cancelled by the user: the half-written file of this run goes.
        QFile::remove(a.caminho());
        return false;
    }
    return inteiro && fechou;
}

// The choice is compared as exact text with the names passed by the callers, "Nota Fiscais"
// included, so both sides must be changed together.
bool querArquivo(const OpcoesArquivosNfe& o, const char* qual)
{
    return o.arquivo == QLatin1String("Todos") || o.arquivo == QString::fromUtf8(qual);
}

} // namespace

QString CstProdutoNfe(std::optional<double> baseIcms, bool st)
{
    // A product without a base is taken as fully taxed. Compared as money: 100 gives "00", or "10"
    // with substitution; 60 gives "20" or "70"; 0, a negative value or one above 100 gives "40" or
    // "60".
    const Moeda m = baseIcms ? Moeda::deDouble(*baseIcms) : Moeda::deInteiro(100);
    if (m == Moeda::deInteiro(100))
        return st ? QStringLiteral("10") : QStringLiteral("00");
    if (m > Moeda() && m < Moeda::deInteiro(100))
        return st ? QStringLiteral("70") : QStringLiteral("20");
    return st ? QStringLiteral("60") : QStringLiteral("40");
}

// ---- text and numbers ----------------------------------------------------

QString LimpaTextoNfe(const QString& texto)
{
    // Each character is replaced by exactly one, so the length does not change: "Peças & Cia."
    // becomes "Pecas E Cia ". The `continue` goes on to the next character; one that is not in the
    // list must pass the test below the switch, so an accented letter not listed becomes a blank.
    QString r = texto;
    for (QChar& c : r) {
        switch (c.unicode()) {
        case u'&': c = u'E'; continue;
        case u'ç': c = u'c'; continue;
        case u'Ç': c = u'C'; continue;
        case u'ã': case u'â': c = u'a'; continue;
        case u'Ã': case u'Â': c = u'A'; continue;
        case u'é': c = u'e'; continue;
        case u'É': c = u'E'; continue;
        case u'í': c = u'i'; continue;
        case u'Í': c = u'I'; continue;
        case u'õ': case u'ó': c = u'o'; continue;
        case u'Õ': case u'Ó': c = u'O'; continue;
        default: break;
        }
        const char16_t u = c.unicode();
        const bool fica = u == u' ' || u == u'-' || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!fica)
            c = u' ';
    }
    return r;
}

QString numeroNfe(double valor, int casas)
{
    // to_chars writes the point whatever the locale the program took from
    // the environment (snprintf wrote pt_BR's comma, and so kept the sign
    // of "-0,00").
    char b[400];
    // Fixed notation of the largest double takes 309 digits before the point, so the buffer is
    // ample for the two to four decimals used here. If the conversion does fail, the field is left
    // empty.
    const auto r = std::to_chars(b, b + sizeof b, valor, std::chars_format::fixed, casas);
    if (r.ec != std::errc())
        return QString();
    const int n = int(r.ptr - b);
    const char* p = b;
    // "-0.00": the sign of a value that rounds to zero goes.
    if (*p == '-' && std::strspn(p + 1, "0.") == size_t(n - 1))
        ++p;
    return QString::fromLatin1(p, int(r.ptr - p));
}

// ---- collection ----------------------------------------------------------

namespace {

/// The selection rule of an invoice, as conditions on `n` (Notas); its one
/// value is the lowest entry date. The date never leads the plan: the
/// invoices are found by their numbers, whatever the date.
QString selecao(const Banco& b)
{
    // Used by the collection and again by the invoice file, so both apply the same conditions. Its
    // placeholder is the last one in the text, and callers must bind the date after their own
    // values.
    return QStringLiteral("n.Tipo_Nota NOT IN (3, 8) AND COALESCE(n.Nat_Oper, 0) <> 0 AND COALESCE(n.SERIE, '') NOT IN ('CUP', "
                          "'ECF', 'T', 'S', 'D1') AND n.SISTEMA = 'F' AND ") +
           dialeto::semIndice(b, QStringLiteral("n.DT_ENTRADA")) + QStringLiteral(" >= ?");
}

} // namespace

ColetaNfe ColetaDadosNfe(Banco& b, const OpcoesArquivosNfe& o, const AndamentoExportacao& andamento)
{
    garanteTabelas(b);
    ColetaNfe c;
    const int filial = contexto().FilialAtual;
    QSet<int> notas, clientes, produtos, transportes;
    // Notes whose items are read: (number, type, client).
    QSet<QString> comItens;
    // The inner join drops invoices whose client is not registered. The carrier is joined loosely,
    // so that Tr_Achado is null when the invoice names a carrier that does not exist.
    const std::vector<Reg> lidas =
        le(b, QStringLiteral("n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.Tr_Codigo, t.Tr_Codigo AS Tr_Achado, t.TR_NOME"),
           QStringLiteral("FROM Notas n JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
                          "LEFT JOIN Transpor t ON t.Tr_Codigo = n.Tr_Codigo "
                          "WHERE n.Filial = ? AND n.Num_Nota >= ? AND n.Num_Nota <= ? AND ") +
               selecao(b) + QStringLiteral(" ORDER BY n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA"),
           {filial, o.nfInicial, o.nfFinal, data(b, o.emissao)});
    for (const Reg& n : lidas) {
        const int numero = int(n.i("Num_Nota")), cliente = int(n.i("Cod_Clifor"));
        // Asked before each invoice. What was gathered so far is returned with the flag set, and
        // GeraArquivosNfe then writes no file.
        if (!andamento.passo(QStringLiteral("Lendo nota fiscal: %1").arg(numero))) {
            c.cancelada = true;
            return c;
        }
        // Number and client are noted before the carrier is checked. An invoice with an unknown
        // carrier therefore stays in the invoice and client files, but the `continue` below keeps
        // its items from giving products.
        acrescenta(c.notas, notas, numero);
        acrescenta(c.clientes, clientes, cliente);
        const int tr = int(n.i("Tr_Codigo"));
        if (tr != 0) {
            if (n.nulo("Tr_Achado")) {
                dialogos().mostra(QStringLiteral("Transportadora da NF %1 não cadastrada").arg(numero));
                continue;
            }
            // The pair's second half says where the code belongs: with carrier 40 and client 12, a
            // normal carrier is stored as (40, true) and one named "O PROPRIO" as (12, false).
            // GeraArquivoTransportadorasNfe picks the register by it.
            const bool propria = proprio(n.t("TR_NOME"));
            const int codigo = propria ? cliente : tr;
            if (codigo != 0 && !transportes.contains(codigo)) {
                transportes.insert(codigo);
                c.transportes.emplace_back(codigo, !propria);
            }
        }
        comItens.insert(QStringLiteral("%1|%2|%3").arg(numero).arg(n.i("Tipo_Nota")).arg(cliente));
    }
    // Items give only the products file its products.
    if (comItens.isEmpty() || !querArquivo(o, "Produtos"))
        return c;
    // One pass over the items of the whole range replaces a query per invoice; rows of invoices
    // not collected are dropped in the callback. Columns are read by position here, so the order
    // of the SELECT matters.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Num_Nota, Tipo_Nota, Cod_Clifor, Cod_Reduz FROM Notai WHERE Filial = ? AND Num_Nota >= ? "
                                  "AND Num_Nota <= ? AND Tipo_Nota IN (1, 2) "
                                  "ORDER BY Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item"),
                   {filial, o.nfInicial, o.nfFinal}, [&](const LinhaConsulta& l) {
                       if (comItens.contains(QStringLiteral("%1|%2|%3").arg(l.inteiro(0)).arg(l.inteiro(1)).arg(l.inteiro(2))))
                           acrescenta(c.produtos, produtos, int(l.inteiro(3)));
                   });
    return c;
}

// ---- registry files ------------------------------------------------------

bool GeraArquivoClientesNfe(Banco& b, const OpcoesArquivosNfe& o, const ColetaNfe& c)
{
    garanteTabelas(b);
    Leituras l(b);
    // Pointers to rows held in the cache of `l`, which must live until the file is written.
    // Filtering first makes the count in the header line equal to the records that follow.
    std::vector<const Reg*> validos;
    for (int codigo : c.clientes) {
        const std::optional<Reg>& r = l.cliente(codigo);
        // Fewer than 11 digits cannot be a CPF or a CNPJ, so such a client is left out without a
        // message.
        if (r && SomenteDigitos(r->t("CGC")).size() >= 11)
            validos.push_back(&*r);
    }
    if (validos.empty())
        return false;
    return escreveArquivo(o, QStringLiteral("NFE_CLI.TXT"), [&](ArquivoExportacao& a) {
        if (!a.linha(QStringLiteral("CLIENTE|%1|").arg(validos.size())))
            return false;
        for (const Reg* r : validos) {
            const QString cgc = r->t("CGC"), digitos = SomenteDigitos(cgc);
            const QString ie = cgc.size() > 11 ? semPontuacao(r->t("INSC_EST")) : QString();
            // Each client is a version line followed by its data line. The conditions stop at the
            // first refused write, and the false answer ends the file.
            if (!a.linha(u"A|1.01") ||
                !a.linha(registroTxt(u"E", {docTipo(digitos), digitos, LimpaTextoNfe(r->t("NOME")), ie, QString(),
                                            LimpaTextoNfe(r->t("ENDERECO")), r->n("NUMERO"), LimpaTextoNfe(r->t("COMPLEMENTO")),
                                            LimpaTextoNfe(r->t("BAIRRO")), QString(), LimpaTextoNfe(r->t("CIDADE")),
                                            LimpaTextoNfe(r->t("ESTADO")), SomenteDigitos(r->t("COD_CEPEND")), QString(),
                                            QString(), QString()})))
                return false;
        }
        return true;
    });
}

namespace {

QString cstProduto(Banco& b, int filial, const Reg& p)
{
    // The first fiscal region in order speaks for the product. No row at all means fully taxed,
    // while a row with a null base counts as 0 and so gives "40" or "60".
    const QVariant base = ConsultaValor(
        b, QStringLiteral("SELECT COALESCE(BASEICMS, 0) FROM Aliqbase WHERE Filial = ? AND Cod_Reduz = ? ORDER BY REGIAOFISC"),
        {filial, p.i("Cod_Reduz")});
    return CstProdutoNfe(base.isValid() ? std::optional<double>(base.toDouble()) : std::nullopt,
                         p.t("SUBST_TRIB").toUpper() == QLatin1String("S"));
}

} // namespace

bool GeraArquivoProdutosNfe(Banco& b, const OpcoesArquivosNfe& o, const ColetaNfe& c)
{
    garanteTabelas(b);
    Leituras l(b);
    std::vector<const Reg*> validos;
    // A product that is not registered is skipped without a message and not counted.
    for (int codigo : c.produtos)
        if (const std::optional<Reg>& r = l.produto(codigo))
            validos.push_back(&*r);
    if (validos.empty())
        return false;
    return escreveArquivo(o, QStringLiteral("NFE_PRO.TXT"), [&](ArquivoExportacao& a) {
        if (!a.linha(QStringLiteral("PRODUTO|%1|").arg(validos.size())))
            return false;
        for (const Reg* p : validos) {
            const QString e;
            // Four lines a product. The empty values hold the places of fields this program does
            // not fill, since a reader finds fields by position; the M line comes out as "M|0|1|".
            if (!a.linha(u"A|1.01") ||
                !a.linha(registroTxt(u"I", {p->n("Cod_Reduz"), LimpaTextoNfe(p->t("NOME1")), e, p->t("CLAS_FISC"), e, e,
                                            p->t("UNID_PAD"), e, e, e, e, e})) ||
                !a.linha(registroTxt(u"M", {QStringLiteral("0"), QStringLiteral("1")})) ||
                !a.linha(registroTxt(u"N", {cstProduto(b, l.filial(), *p), p->t("SIT_TRIBUT"), e, e, e, e, e, e})))
                return false;
        }
        return true;
    });
}

bool GeraArquivoTransportadorasNfe(Banco& b, const OpcoesArquivosNfe& o, const ColetaNfe& c)
{
    garanteTabelas(b);
    Leituras l(b);
    // Carriers and self-collecting customers are brought to this one form, so the count and the
    // writing below need not tell them apart.
    struct Parte {
        QString digitos, nome, ie, endereco, cidade, estado;
    };
    // Only parties that are found and have a document are counted and written.
    std::vector<Parte> partes;
    // The flag set by ColetaDadosNfe chooses the register. A code not found there is reported and
    // skipped, and the rest go on.
    for (const auto& [codigo, transportadora] : c.transportes) {
        Parte p;
        if (transportadora) {
            const std::optional<Reg>& t = l.transportadora(codigo);
            if (!t) {
                dialogos().mostra(QStringLiteral("Transportadora não cadastrado: %1").arg(codigo));
                continue;
            }
            p = {SomenteDigitos(t->t("TR_CGC")), t->t("TR_NOME"), t->t("TR_INSCEST"), t->t("TR_ENDEREC"), t->t("TR_CIDADE"),
                 t->t("TR_ESTADO")};
        } else {
            const std::optional<Reg>& k = l.cliente(codigo);
            if (!k) {
                dialogos().mostra(QStringLiteral("Cliente não cadastrado: %1").arg(codigo));
                continue;
            }
            // For a customer the city goes through the municipality table, as in the invoice file;
            // a carrier has only the city typed in its record.
            p = {SomenteDigitos(k->t("CGC")), k->t("NOME"), k->t("CGC").size() > 11 ? k->t("INSC_EST") : QString(),
                 k->t("ENDERECO"), l.cidade(k->t("CIDADE"), k->t("CodMunicipio")), k->t("ESTADO")};
        }
        if (p.digitos.size() >= 11)
            partes.push_back(p);
    }
    if (partes.empty())
        return false;
    return escreveArquivo(o, QStringLiteral("NFE_TRA.TXT"), [&](ArquivoExportacao& a) {
        if (!a.linha(QStringLiteral("TRANSPORTADORA|%1|").arg(partes.size())))
            return false;
        for (const Parte& p : partes)
            if (!a.linha(u"A|1.01") ||
                !a.linha(registroTxt(u"X", {docTipo(p.digitos), p.digitos, LimpaTextoNfe(p.nome), p.ie, LimpaTextoNfe(p.endereco),
                                            LimpaTextoNfe(p.cidade), LimpaTextoNfe(p.estado)})))
                return false;
        return true;
    });
}

// ---- the invoice file -----------------------------------------------------

namespace {

/// Base share of an item: the taxed part of its base, in percent.
double percentualBase(Moeda tributado, Moeda isento)
{
    // Taxed 60.00 with exempt 40.00 gives 60.00, and 1.00 with 2.00 gives 33.33. Two zero parts
    // answer 0 instead of dividing by zero.
    const Moeda soma = tributado + isento;
    if (soma == Moeda())
        return 0;
    return ArredondaAbnt(2, (tributado / soma) * 100).paraDouble();
}

} // namespace

QString GrupoIcmsNfe(const QString& sit, const IcmsItemNfe& v)
{
    // The situation's first character is the origin and the next two are the code: "020" is origin
    // 0, code 20, line N02's neighbour N04. With "000", a base of 100.00, rate 17 and tax 17.00
    // the result is "N02|0|00|0|100.00|17.00|17.00|".
    const QString origem = sit.left(1), codigo = sit.mid(1, 2);
    const QString z = QStringLiteral("0"), e;
    const Moeda bt = v.tributado, bi = v.isento, vlr = v.icms, sub = v.substituicao;
    const QString aliq = taxa(v.aliquota);
    if (codigo == QLatin1String("00"))
        return registroTxt(u"N02", {origem, codigo, z, dinheiro(bt), aliq, dinheiro(vlr)});
    if (codigo == QLatin1String("10")) {
        // The substitution tax as a percentage of the item's own tax: 34.00 over 17.00 gives
        // 200.00. It stays 0 when either is zero, which also avoids the division.
        double perc = 0;
        if (sub != Moeda() && vlr != Moeda())
            perc = ArredondaAbnt(2, (sub / vlr) * 100).paraDouble();
        return registroTxt(u"N03", {origem, codigo, z, dinheiro(bt), aliq, dinheiro(vlr), z, e, e, dinheiro(vlr), taxa(perc),
                                    dinheiro(sub)});
    }
    // Without an exempt part the share is written as 0.00, whereas code 70 below always computes
    // it and would give 100.00.
    if (codigo == QLatin1String("20"))
        return registroTxt(u"N04", {origem, codigo, z, taxa(bi > Moeda() ? percentualBase(bt, bi) : 0), dinheiro(bt), aliq,
                                    dinheiro(vlr)});
    if (codigo == QLatin1String("40") || codigo == QLatin1String("41") || codigo == QLatin1String("50"))
        return registroTxt(u"N06", {origem, codigo, z});
    if (codigo == QLatin1String("51"))
        return registroTxt(u"N07", {origem, codigo, z, z, z, z, z});
    if (codigo == QLatin1String("60"))
        return registroTxt(u"N08", {origem, codigo, z, z});
    if (codigo == QLatin1String("70"))
        return registroTxt(u"N09", {origem, codigo, z, taxa(percentualBase(bt, bi)), dinheiro(bt), aliq, dinheiro(vlr), z, z, z,
                                    z, z, z});
    // A code not handled above yields an empty text, and the caller then writes no tax group for
    // the item.
    return QString();
}


namespace {

// The prefix is needed because the query joins Clifor, which has columns of the same names, such
// as Cod_Clifor and ESTADO. The index strips it, so rows are read by the bare name.
const QString kNota = QStringLiteral(
    "n.Num_Nota, n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA, n.Nat_Oper, n.COMPLNATOP, n.SERIE, n.ESTADO, n.Tr_Codigo, n.BT_ICMS, "
    "n.BI_ICMS, n.BO_ICMS, n.VLR_ICMS, n.BT_SUBSTIT, n.VLR_ICMSUB, n.FRETE_NO, n.Vlr_Seguro, n.VLR_DESCON, n.VLR_IPI, "
    "n.VLR_NOTA, n.FRT_CIFFOB, n.Placa, n.UFPlaca, n.QT_VOLUME, n.ESPEC_VOLU, n.MARCA, n.NUMER_VOLU, n.PESO_BRUT, "
    "n.PESO_LIQUI, n.IpiSuspenso, n.OC_DOCLIE, n.ValorIcmsSimples, n.PercIcmsSimples");

const QString kItem = QStringLiteral(
    "Num_Item, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Cod_Reduz, Nat_Oper, ComplNatOp, SIT_TRIBUT, DESCR_PROD, QUANTIDADE, "
    "PRECO_UNIT, QTD_PECAS, UnidPreco, BT_ICMS, BI_ICMS, BO_ICMS, ALIQ_ICMS, VLR_ICMS, Vlr_IcmSub, CalcIcmIpi, VLR_IPI, "
    "BT_IPI, AliquotaIPI, ORDCOMPCLI, Formula");

struct NotaEscolhida {
    Reg nota;
    Reg natureza;
};

/// The lines of one invoice, built whole before any is written.
class EscritaNota {
public:
    // References are kept, not copies: the cache, the options and the branch row must outlive this
    // object.
    EscritaNota(Leituras& l, const OpcoesArquivosNfe& o, const Reg& filial)
        : l_(l)
        , o_(o)
        , filial_(filial)
        , fat_(contexto().FatModNf)
    {
    }

    QStringList linhas(const NotaEscolhida& escolhida);

private:
    // Ten different stamps at most, zero ignored. The order of arrival is the order in which
    // complementar numbers them.
    void carimbo(int codigo)
    {
        if (codigo != 0 && carimbos_.size() < 10 && !carimbos_.contains(codigo))
            carimbos_.push_back(codigo);
    }
    void cabecalho(const Reg& n, const Reg& nat, const Reg& k, const std::optional<Reg>& servico);
    void itens(const Reg& n, const Reg& nat, const Reg& k, const std::optional<Reg>& servico);
    QString descricao(const Reg& n, const Reg& i, const Reg& p);
    void totais(const Reg& n, const Reg& k);
    QString complementar(const Reg& n, const QString& parcelas);

    Leituras& l_;
    const OpcoesArquivosNfe& o_;
    const Reg& filial_;
    int fat_;
    QStringList r_;
    QList<int> carimbos_;
    // Sums of the type 2 items of a type 1 invoice, and the service tax of its type 2 document.
    // itens fills them and totais writes them.
    Moeda svcBt_, svcBo_, svcVlr_, issBase_, issValor_;
    // Set by descricao while the items are written and read by complementar to choose its closing
    // texts. One invoice may set both.
    bool onuZero_ = false, onuReal_ = false;
};

QStringList EscritaNota::linhas(const NotaEscolhida& escolhida)
{
    const Reg& n = escolhida.nota;
    // One object writes the whole file, so lines, stamps, sums and flags of the previous invoice
    // have to be cleared here.
    r_.clear();
    carimbos_.clear();
    svcBt_ = svcBo_ = svcVlr_ = issBase_ = issValor_ = Moeda();
    onuZero_ = onuReal_ = false;
    // Dereferenced without a test because the query that chose the invoice joins Clifor on the
    // same branch and code.
    const Reg& k = *l_.cliente(int(n.i("Cod_Clifor")));
    // The type 2 document of the same number, client and date holds the service tax. For an
    // invoice that is itself of type 2 this finds its own row.
    const std::optional<Reg> servico =
        leUm(l_.banco(), QStringLiteral("BT_ISSQN, PERC_ISSQN, VLR_ISSQN"),
             QStringLiteral("FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND Tipo_Nota = 2"),
             {l_.filial(), n.i("Num_Nota"), n.i("Cod_Clifor"), data(l_.banco(), n.d("DT_ENTRADA"))});
    r_ << QStringLiteral("A|1.10|NFe|");
    // The nature's stamp goes in before those of the items and so gets the first number. itens
    // must run before totais, which uses the sums, stamps and flags it collects.
    carimbo(int(escolhida.natureza.i("Car_Codigo")));
    cabecalho(n, escolhida.natureza, k, servico);
    itens(n, escolhida.natureza, k, servico);
    totais(n, k);
    return r_;
}

void EscritaNota::cabecalho(const Reg& n, const Reg& nat, const Reg& k, const std::optional<Reg>& servico)
{
    const QString e, um = QStringLiteral("1");
    const QString municipio = filial_.t("CodMunicipio"), dia = iso(n.d("DT_ENTRADA"));
    const QString serie = n.t("SERIE");
    // The nature is compared as text with "5": "1102" sorts before it and gives "0", while "5102"
    // sorts after it and gives "1". The municipality's first two digits fill the first field, and
    // an empty series is written as "0".
    r_ << registroTxt(u"B", {municipio.left(2), e, nat.t("DESC_NATOP"), um, QStringLiteral("55"), serie.isEmpty() ? QStringLiteral("0") : serie,
                             n.n("Num_Nota"), dia, dia, n.n("Nat_Oper") < QLatin1String("5") ? QStringLiteral("0") : um, municipio, um,
                             um, e, o_.homologacao ? QStringLiteral("2") : um, n.i("Tipo_Nota") == 4 ? QStringLiteral("2") : um,
                             QStringLiteral("3"), o_.homologacao ? QStringLiteral("TESTE 1.2.3") : o_.versao});
    // The branch's municipal registration and activity code are written only when the type 2
    // document carries service tax; otherwise both fields are empty.
    const bool comIss = servico && servico->m("VLR_ISSQN") != Moeda();
    r_ << registroTxt(u"C", {filial_.t("NOME"), filial_.t("Fantasia1"), filial_.t("INSCEST"), e,
                             comIss ? filial_.t("INSCMUN") : e, comIss ? filial_.t("Cod_CNAE") : e});
    const QString cnpjFilial = SomenteDigitos(filial_.t("CGC"));
    // The record's name changes with the document: C02 for 14 digits, C02a for other lengths. The
    // same split gives E02 and E03 for the client, X04 and X05 for the carrier.
    r_ << registroTxt(cnpjFilial.size() == 14 ? u"C02" : u"C02a", {cnpjFilial});
    r_ << registroTxt(u"C05", {LimpaTextoNfe(filial_.t("FIL_ENDERE")), filial_.n("FIL_NUMERO"), LimpaTextoNfe(filial_.t("FIL_COMPLE")),
                               LimpaTextoNfe(filial_.t("FIL_BAIRRO")), municipio, LimpaTextoNfe(filial_.t("FIL_CIDADE")),
                               LimpaTextoNfe(filial_.t("FIL_ESTADO")), e, e, e, e});
    const QString cgc = k.t("CGC"), digitos = SomenteDigitos(cgc);
    r_ << registroTxt(u"E", {LimpaTextoNfe(k.t("NOME")), cgc.size() > 11 ? semPontuacao(k.t("INSC_EST")) : e, e});
    r_ << registroTxt(digitos.size() == 14 ? u"E02" : u"E03", {digitos});
    const QString endereco = LimpaTextoNfe(k.t("ENDERECO")), numero = k.n("NUMERO"), complemento = LimpaTextoNfe(k.t("COMPLEMENTO")),
                  bairro = LimpaTextoNfe(k.t("BAIRRO"));
    // State "EX" marks a client abroad: fixed municipality, city and state values replace the
    // registered ones, and the postal code and country fields stay empty.
    if (k.t("ESTADO") != QLatin1String("EX"))
        r_ << registroTxt(u"E05", {endereco, numero, complemento, bairro, k.t("CodMunicipio"),
                                   LimpaTextoNfe(l_.cidade(k.t("CIDADE"), k.t("CodMunicipio"))), LimpaTextoNfe(k.t("ESTADO")),
                                   k.t("COD_CEPEND"), QStringLiteral("1058"), QStringLiteral("BRASIL"), e});
    else
        r_ << registroTxt(u"E05", {endereco, numero, complemento, bairro, QStringLiteral("9999999"), QStringLiteral("EXTERIOR"),
                                   QStringLiteral("EX"), e, e, e, e});
    const QString entrega = LimpaTextoNfe(k.t("END_ENT"));
    // The delivery record is written only when a delivery address is filled and the client has a
    // 14-digit document.
    if (!vazio(entrega) && digitos.size() == 14) {
        const bool exterior = k.t("EST_ENT") == QLatin1String("EX");
        r_ << registroTxt(u"G", {digitos, entrega, k.n("NUM_ENT"), LimpaTextoNfe(k.t("COMPLENT")), LimpaTextoNfe(k.t("BAIENT")),
                                 exterior ? QStringLiteral("9999999") : k.t("CodMuniEnt"),
                                 exterior ? QStringLiteral("EXTERIOR") : LimpaTextoNfe(k.t("CID_ENT")),
                                 exterior ? QStringLiteral("EX") : LimpaTextoNfe(k.t("EST_ENT"))});
    }
}

QString EscritaNota::descricao(const Reg& n, const Reg& i, const Reg& p)
{
    const QString onu = p.t("Cod_Onu");
    // The installation number picks one of three wordings. complementar tests the first two
    // conditions in the same order, so an installation gets the item text and the closing text
    // that go together.
    if (instalacoes::nfeDescricaoPecas(fat_)) {
        QString d = i.t("DESCR_PROD") + u' ' + p.t("NOME2");
        if (n.t("COMPLNATOP") == QLatin1String("D") && i.i("Num_Item") < 1000)
            d += QStringLiteral(" S/NF:") + i.t("ORDCOMPCLI");
        if (p.t("Nivel1") + p.t("Nivel2") != QLatin1String("01078"))
            d += QStringLiteral("  ") + i.t("Formula");
        if (!vazio(onu))
            d += u' ' + onu + u' ' + p.t("Classe");
        return d;
    }
    if (instalacoes::nfeDescricaoCorOnu(fat_)) {
        // The second name takes the place of the item's description when it is filled; colour,
        // formula and risk data follow it.
        QString d = vazio(p.t("NOME2")) ? i.t("DESCR_PROD") : p.t("NOME2");
        const QVariant cor = ConsultaValor(l_.banco(), QStringLiteral("SELECT COR FROM Formula WHERE Filial = ? AND Formula = ?"),
                                           {l_.filial(), i.t("Formula")});
        if (cor.isValid())
            d += u' ' + cor.toString();
        d += u' ' + i.t("Formula") + u' ' + onu + u' ' + p.t("Classe");
        // An empty number and "0" count alike as no number. The flag is noted here because the
        // matching text is added once per invoice, after the items.
        if (onu.trimmed().isEmpty() || onu.trimmed() == QLatin1String("0"))
            onuZero_ = true;
        else
            onuReal_ = true;
        return d;
    }
    return i.t("DESCR_PROD");
}

void EscritaNota::itens(const Reg& n, const Reg& nat, const Reg& k, const std::optional<Reg>& servico)
{
    Banco& b = l_.banco();
    // The query selects by number only. Client, entry date and type are checked in the loop, so
    // goods and service items of the same document are written in one invoice.
    const std::vector<Reg> itens =
        le(b, kItem, QStringLiteral("FROM Notai WHERE Filial = ? AND Num_Nota = ? ORDER BY Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item"),
           {l_.filial(), n.i("Num_Nota")});
    const QDate dia = n.d("DT_ENTRADA");
    // Points to the invoice's nature until an item brings its own. An item whose nature is 0 keeps
    // the one in force before it.
    const Reg* atual = &nat;
    int contador = 0;
    const QString e;
    for (const Reg& i : itens) {
        const int tipo = int(i.i("Tipo_Nota"));
        if (i.i("Cod_Clifor") != n.i("Cod_Clifor") || i.d("DT_ENTRADA") != dia || (tipo != 1 && tipo != 2))
            continue;
        // A service item without a tax situation is written as "050"; the
        // stored item is left as it is.
        QString sit = i.t("SIT_TRIBUT");
        if (tipo == 2 && sit.size() != 3)
            sit = QStringLiteral("050");
        // Origin and code take exactly three characters; an item with another length is reported
        // and left out.
        if (sit.size() != 3) {
            dialogos().mostra(QStringLiteral("Situação tributária do item %1 da NF %2-%3 é inválido")
                                  .arg(i.i("Num_Item"))
                                  .arg(n.i("Num_Nota"))
                                  .arg(tipo));
            continue;
        }
        const std::optional<Reg>& prod = l_.produto(int(i.i("Cod_Reduz")));
        if (!prod)
            continue;
        const Reg& p = *prod;
        // An item without a nature is written with its invoice's.
        const qint64 cfopItem = i.nulo("Nat_Oper") ? n.i("Nat_Oper") : i.i("Nat_Oper");
        if (cfopItem != 0) {
            const std::optional<Reg>& natItem = l_.natureza(int(cfopItem), i.t("ComplNatOp"));
            if (!natItem) {
                dialogos().mostra(QStringLiteral("CFOP não cadastrada: %1%2").arg(cfopItem).arg(i.t("ComplNatOp")));
                continue;
            }
            // An item's stamp is noted only if it is registered, so an unknown one does not use up
            // one of the ten places.
            if (natItem->i("Car_Codigo") != 0 && l_.carimbo(int(natItem->i("Car_Codigo"))))
                carimbo(int(natItem->i("Car_Codigo")));
            atual = &*natItem;
        }
        const QString icms = atual->t("ICMS");
        // Only for natures marked "T" or "S" does the product's rate for the destination's fiscal
        // region add a stamp. In some installations a client of region 9 overrides the region of
        // the state.
        if (icms == QLatin1String("T") || icms == QLatin1String("S")) {
            QString regiao = l_.regiaoFiscal(n.t("ESTADO"));
            if (instalacoes::nfeRegiaoFiscalDoCliente(fat_) && k.i("Cod_Regiao") == 9)
                regiao = QStringLiteral("9");
            carimbo(l_.carimboAliquota(int(i.i("Cod_Reduz")), regiao));
        }
        // Raised only after the checks that can skip an item, so the written numbers have no gaps:
        // of three items with the second refused, the file has 1 and 2.
        ++contador;
        r_ << registroTxt(u"H", {QString::number(contador), e});
        QString unidade = p.t("UNID_PAD");
        double qtd = i.r("QUANTIDADE"), preco = i.r("PRECO_UNIT");
        // Sold by weight but invoiced by piece: 50 at 4.00 with 200 pieces becomes 200 at 4.00 ×
        // (50 / 200) = 1.00, the same 200.00. An item with no pieces keeps its own unit, which
        // also avoids dividing by zero.
        if (instalacoes::nfeDescricaoPecas(fat_) && i.r("QTD_PECAS") != 0) {
            unidade = i.t("UnidPreco");
            qtd = i.r("QTD_PECAS");
            preco = i.r("PRECO_UNIT") * (i.r("QUANTIDADE") / i.r("QTD_PECAS"));
        }
        // The item's value is the sum of its three ICMS bases. When the IPI was included in the
        // taxed base it is taken out again: a base of 110.00 with 10.00 of IPI gives 100.00.
        Moeda valor = i.m("BT_ICMS") + i.m("BI_ICMS") + i.m("BO_ICMS");
        if (i.t("CalcIcmIpi") == QLatin1String("S") && i.m("BT_ICMS") > Moeda())
            valor -= i.m("VLR_IPI");
        // Quantity and price appear twice: first in the unit worked out above, then as stored in
        // the product's standard unit.
        r_ << registroTxt(u"I", {i.n("Cod_Reduz"), e, LimpaTextoNfe(descricao(n, i, p)), p.t("CLAS_FISC"), e, e,
                                 QString::number(cfopItem), LimpaTextoNfe(unidade), numeroNfe(qtd, 4), numeroNfe(preco, 4),
                                 dinheiro(valor), e, LimpaTextoNfe(p.t("UNID_PAD")), numeroNfe(i.r("QUANTIDADE"), 4),
                                 numeroNfe(i.r("PRECO_UNIT"), 4), e, e, e});
        if (instalacoes::nfeLotesMedicamentos(fat_)) {
            // BENEF ties each outgoing item to the incoming items it was made from; each of those
            // origins gives one K line.
            const std::vector<Reg> lotes =
                le(b, QStringLiteral("o.Lote, o.Num_Nota, o.QUANTIDADE, o.DT_ENTRADA, o.Dt_Validade"),
                   QStringLiteral("FROM BENEF x JOIN Notai o ON o.Filial = x.Filial AND o.Num_Nota = x.ONum_Nota AND o.Tipo_Nota = "
                                  "x.OTipo_Nota AND o.Cod_Clifor = x.OCodClifor AND o.DT_ENTRADA = x.OData_Ent AND o.Num_Item = "
                                  "x.ONum_Item WHERE x.Filial = ? AND x.DCodClifor = ? AND x.DNum_Nota = ? AND x.DTipo_Nota = ? "
                                  "AND x.DData_Ent = ? AND x.DNum_Item = ? ORDER BY x.OCodClifor, x.ONum_Nota, x.OTipo_Nota, "
                                  "x.OData_Ent, x.ONum_Item"),
                   {l_.filial(), i.i("Cod_Clifor"), n.i("Num_Nota"), tipo, data(b, dia), i.i("Num_Item")});
            for (const Reg& o : lotes) {
                // Without an expiry date the lot is given 700 days from its entry. A lot without a
                // code is identified by the number of its incoming invoice.
                const QDate validade = o.d("Dt_Validade").isValid() ? o.d("Dt_Validade") : o.d("DT_ENTRADA").addDays(700);
                r_ << registroTxt(u"K", {vazio(o.t("Lote")) ? o.n("Num_Nota") : o.t("Lote"), numeroNfe(o.r("QUANTIDADE"), 3),
                                         iso(o.d("DT_ENTRADA")), iso(validade), numeroNfe(p.r("LISTA3"), 2)});
            }
        }
        r_ << QStringLiteral("M|") << QStringLiteral("N|");
        // The values are matched to IcmsItemNfe by position: taxed base, exempt base, tax,
        // substitution tax, rate.
        const QString grupo =
            GrupoIcmsNfe(sit, {i.m("BT_ICMS"), i.m("BI_ICMS"), i.m("VLR_ICMS"), i.m("Vlr_IcmSub"), i.r("ALIQ_ICMS")});
        if (!grupo.isEmpty())
            r_ << grupo;
        // The product's rate decides whether the IPI group exists and the item's base decides its
        // form: O07 with O10 when there is a base, otherwise O08 alone.
        if (p.r("PER_IPI_S") > 0) {
            r_ << registroTxt(u"O", {e, e, e, e, QStringLiteral("999")});
            if (i.r("BT_IPI") > 0) {
                r_ << registroTxt(u"O07", {QStringLiteral("00"), dinheiro(i.m("VLR_IPI"))});
                r_ << registroTxt(u"O10", {dinheiro(i.m("BT_IPI")), taxa(i.r("AliquotaIPI"))});
            } else {
                r_ << registroTxt(u"O08", {QStringLiteral("01")});
            }
        }
        r_ << QStringLiteral("Q|") << QStringLiteral("Q04|08") << QStringLiteral("S|") << QStringLiteral("S04|08");
        // Only the first type 2 item carries the service tax, because the amounts are those of the
        // whole document. They are kept for the W17 line.
        if (tipo == 2 && i.i("Num_Item") == 1 && servico && servico->m("VLR_ISSQN") > Moeda()) {
            r_ << registroTxt(u"U", {dinheiro(servico->m("BT_ISSQN")), taxa(servico->r("PERC_ISSQN")),
                                     dinheiro(servico->m("VLR_ISSQN")), filial_.t("CodMunicipio"),
                                     instalacoes::nfeServicoFixo1401(fat_) ? QStringLiteral("1401") : p.t("CodServico")});
            issBase_ = servico->m("BT_ISSQN");
            issValor_ = servico->m("VLR_ISSQN");
        }
        // Service items inside a type 1 invoice are summed apart, to be added to the type 1
        // header's totals. For an invoice of type 2 nothing is added, as its header is the service
        // document itself.
        if (n.i("Tipo_Nota") == 1 && tipo == 2) {
            svcBt_ += i.m("BT_ICMS");
            svcBo_ += i.m("BO_ICMS");
            svcVlr_ += i.m("VLR_ICMS");
        }
    }
}

void EscritaNota::totais(const Reg& n, const Reg& k)
{
    Banco& b = l_.banco();
    const QString e;
    r_ << QStringLiteral("W|");
    // With a taxed base of 1000.00 in the header and a service item of 200.00 in BO_ICMS, the
    // products' total is 1200.00 and the invoice's total is VLR_NOTA plus 200.00.
    r_ << registroTxt(u"W02", {dinheiro(n.m("BT_ICMS") + svcBt_), dinheiro(n.m("VLR_ICMS") + svcVlr_), dinheiro(n.m("BT_SUBSTIT")),
                               dinheiro(n.m("VLR_ICMSUB")),
                               dinheiro(n.m("BT_ICMS") + n.m("BI_ICMS") + n.m("BO_ICMS") + svcBt_ + svcBo_), dinheiro(n.m("FRETE_NO")),
                               dinheiro(n.m("Vlr_Seguro")), dinheiro(n.m("VLR_DESCON")), e, dinheiro(n.m("VLR_IPI")), e, e, e,
                               dinheiro(n.m("VLR_NOTA") + svcBt_ + svcBo_)});
    // Here a zero amount is written as an empty field, unlike in W02, where it is written as
    // "0.00".
    r_ << registroTxt(u"W17", {svcBo_ > Moeda() ? dinheiro(svcBo_) : e, issBase_ > Moeda() ? dinheiro(issBase_) : e,
                               issValor_ > Moeda() ? dinheiro(issValor_) : e, e, e});
    r_ << (n.i("FRT_CIFFOB") == 1 ? QStringLiteral("X|0|") : QStringLiteral("X|1|"));
    // Without a registered carrier the X line above stands alone: identification, vehicle and
    // volumes are left out together.
    if (const std::optional<Reg>& t = l_.transportadora(int(n.i("Tr_Codigo")))) {
        QString digitos;
        if (proprio(t->t("TR_NOME"))) {
            r_ << registroTxt(u"X03", {LimpaTextoNfe(k.t("NOME")), k.t("CGC").size() == 11 ? e : LimpaTextoNfe(k.t("INSC_EST")),
                                       LimpaTextoNfe(k.t("ENDERECO")), LimpaTextoNfe(k.t("ESTADO")),
                                       LimpaTextoNfe(l_.cidade(k.t("CIDADE"), k.t("CodMunicipio")))});
            digitos = SomenteDigitos(k.t("CGC"));
        } else {
            r_ << registroTxt(u"X03", {LimpaTextoNfe(t->t("TR_NOME")), LimpaTextoNfe(t->t("TR_INSCEST")),
                                       LimpaTextoNfe(t->t("TR_ENDEREC")), LimpaTextoNfe(t->t("TR_ESTADO")),
                                       LimpaTextoNfe(t->t("TR_CIDADE"))});
            digitos = SomenteDigitos(t->t("TR_CGC"));
        }
        r_ << registroTxt(digitos.size() == 14 ? u"X04" : u"X05", {digitos});
        // A vehicle without a state is written with "RS".
        r_ << registroTxt(u"X18", {n.t("Placa"), vazio(n.t("UFPlaca")) ? QStringLiteral("RS") : n.t("UFPlaca")});
        // The volume count is written with up to 15 significant digits and no forced decimals, so
        // 12 comes out as "12"; a null count leaves the field empty.
        r_ << registroTxt(u"X26", {n.nulo("QT_VOLUME") ? e : QString::number(n.r("QT_VOLUME"), 'g', 15), n.t("ESPEC_VOLU"),
                                   n.t("MARCA"), n.t("NUMER_VOLU"), numeroNfe(n.r("PESO_LIQUI"), 3), numeroNfe(n.r("PESO_BRUT"), 3)});
    }
    const std::vector<Reg> dupl =
        le(b, QStringLiteral("DUPLICATA, DATA_VEN, VALOR"),
           QStringLiteral("FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DATA_ENT = ? AND Nota = ? "
                          "ORDER BY DATA_VEN"),
           {l_.filial(), contexto().SistemaDuplicata, n.i("Cod_Clifor"), data(b, n.d("DT_ENTRADA")), n.i("Num_Nota")});
    QString parcelas;
    if (!dupl.empty())
        r_ << QStringLiteral("Y|");
    // Each instalment gives its own Y07 line and also a piece of text for the closing record, with
    // a comma in the amount: 1234.5 becomes "1234,50", padded on the left to 15 characters.
    for (const Reg& d : dupl) {
        r_ << registroTxt(u"Y07", {d.t("DUPLICATA"), iso(d.d("DATA_VEN")), dinheiro(d.m("VALOR"))});
        parcelas += d.t("DUPLICATA") + u' ' + d.d("DATA_VEN").toString(QStringLiteral("dd/MM/yyyy")) + u' ' +
                    QString::asprintf("%15.2f", d.m("VALOR").paraDouble()).replace(u'.', u',') + u' ';
    }
    // This line does not go through registroTxt, so the separators are blanked here; a line break
    // typed in an observation would otherwise split the record. It comes last because its text
    // depends on what the items collected.
    r_ << QStringLiteral("Z||") + semSeparadores(complementar(n, parcelas));
}

QString EscritaNota::complementar(const Reg& n, const QString& parcelas)
{
    QString t = parcelas + u' ';
    // A stamp is numbered by its place in the list, so a code that is not registered is left out
    // of the text but still uses its number.
    for (int s = 0; s < carimbos_.size(); ++s)
        if (const std::optional<Reg>& c = l_.carimbo(carimbos_[s]))
            t += QStringLiteral("(%1)-").arg(s + 1) + c->t("CAR_DESC1") + u' ' + c->t("CAR_DESC2") + u' ' + c->t("CAR_DESC3") + u' ';
    ConsultaLinhas(l_.banco(),
                   QStringLiteral("SELECT OBSERFAT FROM Obserfat WHERE Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND DT_ENTRADA = ? "
                                  "ORDER BY Seq_Obs"),
                   {l_.filial(), n.i("Cod_Clifor"), n.i("Num_Nota"), data(l_.banco(), n.d("DT_ENTRADA"))},
                   [&](const LinhaConsulta& o) { t += o.texto(0) + u' '; });
    // From here on the order is that of the text itself: instalments, stamps and typed
    // observations come first, then the legal and installation notes.
    if (n.b("IpiSuspenso"))
        t += QStringLiteral(" SAIDA COM SUSPENSAO DE IPI - LEI 10637/2002,ARTIGO 29, INCISO II E III");
    const QString oc = n.t("OC_DOCLIE");
    if (instalacoes::nfeDescricaoPecas(fat_)) {
        if (!vazio(oc))
            t += QStringLiteral(" Ord.Compra: ") + oc;
        if (contexto().NomeFilialAtual.toUpper().contains(QLatin1String("VORTELUNHA"))) {
            t += QStringLiteral(" Declaramos que os produtos estao adequadamente acondicionados para");
            t += QStringLiteral(" suportar os riscos normais de carregamento, descarregamento, transbordo");
            // The parameter's text is joined directly to the words before it, so any blank between
            // them has to be in the parameter.
            t += LeParametroTexto(l_.banco(), QString::number(l_.filial()), QStringLiteral("DeclaracaoEmbalagemNfe"));
            t += QStringLiteral(" Embalagem ");
        }
    } else if (instalacoes::nfeDescricaoCorOnu(fat_)) {
        if (!vazio(oc))
            t += QStringLiteral(" Ord.Compra: ") + oc;
        // Both notes can appear in one invoice, when some of its items have a UN number and others
        // do not.
        if (onuZero_)
            t += QStringLiteral(" PRODUTOS C/No DA ONU \"0\" NAO CONSTAM NA LISTA DE PRODUTOS PERIGOSOS E NAO ESTAO"
                                " SUJEITOS AS EXIGENCIAS DO DECRETO 95.044 DE 05/88 E PORTARIA No 2941 DE 05/88");
        if (onuReal_)
            t += QStringLiteral(" -->LIQUIDOS INFLAMAVEIS N.E.: NO.ONU 1993, CLASSE RISCO:3, EMBALAGEM:2");
    } else if (instalacoes::nfeTextoSimplesNacional(fat_)) {
        // A fixed Brazilian locale makes the amounts independent of the station's settings: 1234.5
        // is written "1.234,50", and a shorter amount is padded to eight characters.
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        const double valor = n.r("ValorIcmsSimples");
        if (valor > 0)
            t += QStringLiteral("Documento emitido por empresa optante pelo simples nacional "
                                "nao gera direito a credito de iss e ipi, "
                                "Permite aproveitamento do credito de icms, nos termos "
                                "do art. 23 da LC 123, no valor de R$ ") +
                 br.toString(valor, 'f', 2).rightJustified(8) + QStringLiteral("  corresp. a aliquota de ") +
                 br.toString(n.r("PercIcmsSimples"), 'f', 2).rightJustified(5) + QStringLiteral("%. ");
        else
            t += QStringLiteral("Documento emitido por empresa optante pelo simples nacional "
                                "nao gera direito a credito de iss e ipi, "
                                "permite aproveitamento do credito de icms, nos termos do art. 23 da LC 123, "
                                "no valor de R$ 0,00 correspondente a aliquota de 0%");
    }
    return t;
}

} // namespace

bool GeraArquivoNotasNfe(Banco& b, const OpcoesArquivosNfe& o, const ColetaNfe& c, const AndamentoExportacao& andamento)
{
    garanteTabelas(b);
    Leituras l(b);
    // First walk: the invoice of each number, kept only when it is whole
    // (its nature of operation exists), so the header counts what follows.
    std::vector<NotaEscolhida> escolhidas;
    for (int numero : c.notas) {
        // One invoice a number: with LIMIT 1 the lowest type comes first, then client and date. If
        // number 500 has types 1 and 2, the type 1 header is chosen and EscritaNota::itens adds
        // the type 2 items of the same client and date.
        std::optional<Reg> n = leUm(b, kNota,
                                    QStringLiteral("FROM Notas n JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
                                                   "WHERE n.Filial = ? AND n.Num_Nota = ? AND ") +
                                        selecao(b) + QStringLiteral(" ORDER BY n.Tipo_Nota, n.Cod_Clifor, n.DT_ENTRADA LIMIT 1"),
                                    {l.filial(), numero, data(b, o.emissao)});
        // The collection and this read are separate queries, so a number may no longer match; it
        // is then skipped and not counted.
        if (!n)
            continue;
        const std::optional<Reg>& nat = l.natureza(int(n->i("Nat_Oper")), n->t("COMPLNATOP"));
        if (!nat) {
            dialogos().mostra(QStringLiteral("CFOP não cadastrada: %1%2").arg(n->i("Nat_Oper")).arg(n->t("COMPLNATOP")));
            continue;
        }
        escolhidas.push_back({std::move(*n), *nat});
    }
    if (escolhidas.empty())
        return false;
    const std::optional<Reg> filial =
        leUm(b,
             QStringLiteral("NOME, Fantasia1, INSCEST, INSCMUN, Cod_CNAE, CGC, FIL_ENDERE, FIL_NUMERO, FIL_COMPLE, FIL_BAIRRO, "
                            "CodMunicipio, FIL_CIDADE, FIL_ESTADO"),
             QStringLiteral("FROM Filial WHERE Filial = ?"), {l.filial()});
    // An unregistered branch gives empty fields instead of stopping the file. Both choices below
    // are const rows that live to the end of the function, so EscritaNota's reference binds to one
    // of them and not to a temporary copy.
    const Reg semFilial;
    EscritaNota escrita(l, o, filial ? *filial : semFilial);
    return escreveArquivo(o, QStringLiteral("NFE_NFS.TXT"), [&](ArquivoExportacao& a) {
        if (!a.linha(QStringLiteral("NOTA FISCAL|%1|").arg(escolhidas.size())))
            return false;
        int feitas = 0;
        for (const NotaEscolhida& n : escolhidas) {
            // Progress is asked between invoices, never within one. A false answer makes
            // escreveArquivo remove the file, whose first line announces more invoices than were
            // written.
            if (!andamento.passo(QStringLiteral("Gerando nota fiscal %1 de %2").arg(++feitas).arg(escolhidas.size())))
                return false;
            for (const QString& linha : escrita.linhas(n))
                if (!a.linha(linha))
                    return false;
        }
        return true;
    });
}

void GeraArquivosNfe(Banco& b, const OpcoesArquivosNfe& o, const AndamentoExportacao& andamento)
{
    // Collected once and shared by the four writers, so the files speak of the same invoices.
    const ColetaNfe c = ColetaDadosNfe(b, o, andamento);
    if (c.cancelada)
        return;
    // The writers' answers are not looked at: a file with nothing to write, or whose overwriting
    // was refused, does not keep the next one from being made.
    if (querArquivo(o, "Clientes"))
        GeraArquivoClientesNfe(b, o, c);
    if (querArquivo(o, "Nota Fiscais"))
        GeraArquivoNotasNfe(b, o, c, andamento);
    if (querArquivo(o, "Produtos"))
        GeraArquivoProdutosNfe(b, o, c);
    if (querArquivo(o, "Transportadoras"))
        GeraArquivoTransportadorasNfe(b, o, c);
}

} // namespace krav
