// Table reads: orders, ranges, keyset pages, searches.
#include "data/dataset.h"
#include "data/campos_leiaute.h"
#include "data/dataset_interno.h"
#include "data/motor_conexao.h"

#include "data/sessao.h"

#include "core/formato.h"
#include "data/busca_texto.h"
#include "data/motor_direto.h"
#include "data/motor_interno.h"
#include "data/pagina_bruta.h"

#include <cstring>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <cmath>


namespace krav {

using namespace cursores;

namespace {
std::atomic<quint64> g_donos{1};

// A detail whose master walks its rows (an item's extension row following
// the document's items) would read once per master row. The link's leading
// fields that the master's walk holds fixed (the document's key) stay
// while the rest changes from row to row: once two reloads in a row share
// them, with nothing written in between, the rows of those fixed values
// are read at once (up to kLinhasBloco) and each later move of the master
// takes its rows from them (Table::buscaInicio).
// They stand while the connection writes nothing, the cursor's shape
// (master, order, columns) stays and the master does not read its first
// page again; a Refresh of the detail reads afresh.
template <class Linhas>
struct BlocoDetalhe {
    // The last reload that followed the master, read on its own.
    bool temAnterior = false;
    QVariantList prefixoAnterior;
    quint64 geracaoAnterior = 0;
    quint32 recargaAnterior = 0;
    // The rows of every master row whose fixed link values are `prefixo`,
    // in the cursor's order, with the values of the rest of the link.
    bool valido = false;
    QVariantList prefixo;
    quint64 geracao = 0;
    quint32 recargaMestre = 0;
    const DataSet* mestre = nullptr;
    QStringList camposMestre;
    std::shared_ptr<const void> ordem, mapa;
    QString colunas;
    Linhas linhas;
    // The rest of the link of each row, `largura` values a row, one after
    // another: a block of a hundred items makes no list per row.
    std::vector<QVariant> chaves;
    int largura = 0;
    size_t dica = 0; // where the next master row's rows are looked for first
    // A block bounded by the master rows' keys: those it was read for.
    std::vector<QVariantList> pedidas;
    // Leading values whose rows were too many to keep.
    std::optional<QVariantList> grandeDemais;
    // How many leading link fields the master's walk holds fixed, for the
    // master order, fixed prefix and link it was found with (names compared
    // without case on every reload would cost more than the reload).
    int fixos = -1;
    std::shared_ptr<const void> fixosOrdem;
    const void* fixosDef = nullptr;
    int fixosPrefixo = -1, fixosM = -1;
    QStringList fixosCampos;
    // The master's order holds them by bare columns: every row of one read
    // of the master carries the same values in them, byte for byte.
    bool fixosPlanos = false;
};

constexpr int kLinhasBloco = 1024;
constexpr int kChavesBloco = 32;

std::mutex g_blocosM;
std::unordered_map<const Table*, std::shared_ptr<void>> g_blocos;
// The master fields a read binds (the leading ones) while a block is read;
// -1: all of them.
thread_local int g_mestreParcial = -1;

void esqueceBloco(const Table* t)
{
    std::shared_ptr<void> fora; // let go outside the lock
    std::lock_guard trava(g_blocosM);
    if (const auto it = g_blocos.find(t); it != g_blocos.end()) {
        fora = std::move(it->second);
        g_blocos.erase(it);
    }
}

// Equality of a link value as the engine's "=" sees it: numbers by value
// whatever their width, null equal to nothing.
bool mesmoValor(const QVariant& a, const QVariant& b)
{
    // Integers as the pages give them: a block's rows are matched on every
    // move (an integer QVariant is never null).
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
        return *static_cast<const qlonglong*>(a.constData()) == *static_cast<const qlonglong*>(b.constData());
    if (a.isNull() || b.isNull())
        return false;
    auto inteiro = [](const QVariant& v) { return valorInteiro(v) || v.typeId() == QMetaType::Bool; };
    if (inteiro(a) && inteiro(b))
        return a.toLongLong() == b.toLongLong();
    if (a.typeId() == b.typeId())
        return a == b;
    if ((inteiro(a) || a.typeId() == QMetaType::Double) && (inteiro(b) || b.typeId() == QMetaType::Double))
        return a.toDouble() == b.toDouble();
    return a.toString() == b.toString();
}

bool mesmoValorLista(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!mesmoValor(a[i], b[i]))
            return false;
    return true;
}

/// What every cursor on a layout would otherwise build again on each open:
/// its columns as statements name them, one by one and as a page of whole
/// rows reads them, and the index FindField looks its field names up in. A
/// screen opens a new cursor on its table each time it shows.
struct ColunasLeiaute {
    QStringList nomes; // one per field, in the layout's order
    QString todas;     // joined, with the physical order of a keyless table
    IndiceNomes indice;
    std::vector<int> chave; // the key's fields' places, in the key's order (-1: not a field)
};

/// The places of a layout's key fields, in the key's order (-1: not a field).
std::vector<int> lugaresDaChave(const DefTabela& d)
{
    std::vector<int> r;
    r.reserve(size_t(d.chave.size()));
    for (const QString& k : d.chave)
        r.push_back(d.posicao(k));
    return r;
}

std::shared_ptr<const ColunasLeiaute> colunasDoLeiaute(const std::shared_ptr<const DefTabela>& d, Banco& b, bool semChave)
{
    static std::mutex m;
    static std::unordered_map<const DefTabela*, std::pair<std::shared_ptr<const DefTabela>, std::shared_ptr<const ColunasLeiaute>>> feitas;
    std::lock_guard trava(m);
    auto it = feitas.find(d.get());
    if (it != feitas.end())
        return it->second.second;
    auto c = std::make_shared<ColunasLeiaute>();
    const qsizetype n = qsizetype(d->campos.size());
    c->nomes.reserve(n + 1);
    c->indice.porNome.reserve(n);
    c->indice.porNomeExato.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QString& nome = d->campos[size_t(i)].nome;
        c->nomes << b.nomeSql(nome);
        c->indice.porNome.insert(nome.toLower(), int(i));
        c->indice.porNomeExato.insert(nome, int(i));
    }
    c->chave = lugaresDaChave(*d);
    QStringList cols = c->nomes;
    if (semChave)
        cols << QStringLiteral("seq_fisica");
    c->todas = cols.join(QStringLiteral(", "));
    // The layouts are few; one redefined over and over must not grow this.
    if (feitas.size() > 512)
        feitas.clear();
    return feitas.emplace(d.get(), std::pair{d, std::shared_ptr<const ColunasLeiaute>(std::move(c))}).first->second.second;
}

/// A field's place in the layout: by the layout's name index when there is
/// one (exact spelling first), else by walking the fields.
int posicaoNoLeiaute(const IndiceNomes* indice, const DefTabela& d, const QString& nome)
{
    if (!indice)
        return d.posicao(nome);
    const IndiceNomes& ix = *indice;
    if (auto it = ix.porNomeExato.constFind(nome); it != ix.porNomeExato.cend())
        return it.value();
    return ix.porNome.value(nome.toLower(), -1);
}
} // namespace

void declaraCamposDoLeiaute(DataSet& ds, const std::shared_ptr<const DefTabela>& leiaute)
{
    Mestre::declaraCampos(ds, *leiaute, colunasDoLeiaute(leiaute, ds.banco(), false)->indice);
}

// ===================================================================== Table
struct Table::OrdemPronta {
    std::shared_ptr<const DefTabela> def; // keeps the layout (and its address) alive
    std::vector<ColunaOrdem> colunas;
    bool semCaixa = false;
};

struct Table::FormaSql {
    struct Sql {
        QString sql;
        sqlite3_stmt* st;
        quint64 geracao;
        // SQLite: the same read with its row copied by the statement itself
        // (Banco::consultaSqlitePagina); empty where the engine cannot or
        // once the plan turned out to sort before handing rows out.
        QString sqlPagina;
        sqlite3_stmt* stPagina = nullptr;
        // PostgreSQL: the text with the last page size written in, kept so
        // that the connection finds its prepared statement by the text's
        // address (a walk reads one size per shape once its pages stop growing).
        QString sqlPg;
        int nPg = -1;
    };
    /// What the shape's name points at, kept alive so that no other layout
    /// or order takes its address while the name is in use.
    std::shared_ptr<const DefTabela> def;
    std::shared_ptr<const OrdemPronta> ordem;
    const Banco* banco = nullptr;
    QHash<quint64, Sql> sqls;
    QHash<QString, quint64> buscasNomeadas; // Locate and Lookup shapes, numbered
};

namespace {
/// The address of what a kept statement's name stands for, in hex and a
/// '|', written into the name without a string of its own.
void acrescentaEndereco(QString& nome, const void* p)
{
    quintptr v = quintptr(p);
    QChar d[2 * sizeof(quintptr) + 1];
    int k = int(std::size(d));
    d[--k] = QLatin1Char('|');
    do {
        d[--k] = QLatin1Char("0123456789abcdef"[v & 15]);
        v >>= 4;
    } while (v);
    nome.append(d + k, qsizetype(std::size(d)) - k);
}

/// A connection's shapes of cursor by name.
struct FormasDaConexao {
    QHash<QString, std::shared_ptr<void>> porNome;
};
} // namespace

Table::FormaSql& Table::forma()
{
    Banco& b = banco();
    if (forma_ && forma_->banco == &b)
        return *forma_;
    // Everything the statements' text is made of besides what each one's
    // key tells: the layout, the order, the columns, the master link's
    // width and the filter (a null held equal is written otherwise).
    auto def = defAberta_ ? defAberta_ : Catalogo::global().compartilhada(nomeTabela_);
    // Pages of every column of the layout (no map) read what the layout
    // tells: its columns are not spelled out again here on every open.
    QString nome;
    nome.reserve(48);
    acrescentaEndereco(nome, def.get());
    acrescentaEndereco(nome, ordemPronta_.get());
    if (mapa_)
        nome += colunasSelect_ + colunasJuntas_;
    else if (!colunasSelect_.isEmpty())
        nome += QLatin1Char('*');
    if (mestre_)
        nome += QStringLiteral("|m") + QString::number(camposMestre_.size());
    if (filtrado_) {
        nome += QStringLiteral("|f") + filtro_ + QChar(0x1f);
        for (int k = 0; k < camposIguais_.size(); ++k)
            nome += camposIguais_[k] + (valoresIguais_.value(k).isNull() ? QChar(0x1e) : QChar(0x1d));
    }
    auto& guardado = b.guardadoCursores();
    if (!guardado)
        guardado = std::make_shared<FormasDaConexao>();
    auto& formas = static_cast<FormasDaConexao*>(guardado.get())->porNome;
    auto it = formas.constFind(nome);
    if (it != formas.cend()) {
        forma_ = std::static_pointer_cast<FormaSql>(it.value());
        return *forma_;
    }
    // Shapes made of ever-changing filter text must not grow this forever:
    // cursors keep the shapes they hold.
    if (formas.size() > 1024)
        formas.clear();
    forma_ = std::make_shared<FormaSql>();
    forma_->def = std::move(def);
    forma_->ordem = ordemPronta_;
    forma_->banco = &b;
    formas.insert(nome, forma_);
    return *forma_;
}

Table::Table(const QString& nome, Banco* banco) : DataSet(banco), nomeTabela_(nome), dono_(g_donos++)
{
    Name = nome;
}

Table::~Table()
{
    try {
        Close();
    } catch (...) {
    }
    esqueceBloco(this);
    esqueceAdocao(this);
}

void Table::SetTableName(const QString& nome)
{
    if (Active())
        throw ErroBanco(QStringLiteral("Operação impossível com o conjunto de dados aberto"));
    nomeTabela_ = nome;
    geracaoVista_ = ~quint64(0);
    if (Name.isEmpty())
        Name = nome;
    limpaCamposDados();
}

const DefTabela* Table::declarada() const
{
    const Catalogo& c = Catalogo::global();
    const quint64 g = c.geracao();
    if (g != geracaoVista_) {
        defVista_ = c.procura(nomeTabela_);
        geracaoVista_ = g;
    }
    return defVista_;
}

const DefTabela& Table::def() const
{
    // An open cursor keeps the layout it opened with.
    if (defAberta_)
        return *defAberta_;
    if (const DefTabela* d = declarada())
        return *d;
    return Catalogo::global().obtem(nomeTabela_);
}

void Table::SetIndexName(const QString& nome)
{
    if (!ordemPendente_ && ordemPedida_.isEmpty() && nome.compare(nomeIndice_, Qt::CaseInsensitive) == 0
        && camposIndice_.isEmpty())
        return;
    if (!nome.isEmpty() && !def().indice(nome))
        throw ErroBanco(QStringLiteral("O índice %1 não existe").arg(nome));
    ordemPendente_ = false;
    ordemPedida_.clear();
    nomeIndice_ = nome;
    camposIndice_.clear();
    if (Active()) {
        montaOrdem();
        mantemNomes_ = leituraTrazNomes();
        Refresh();
    }
}

void Table::SetIndexFieldNames(const QString& campos)
{
    def(); // a table not declared is refused at once
    ordemPedida_ = campos;
    resolveOrdem();
    if (Active()) {
        montaOrdem();
        mantemNomes_ = leituraTrazNomes();
        Refresh();
    }
}

void Table::ordemAoAbrir(const QString& campos)
{
    if (Active()) {
        SetIndexFieldNames(campos);
        return;
    }
    nomeIndice_.clear();
    camposIndice_.clear();
    ordemPedida_ = campos;
    ordemPendente_ = true;
}

bool Table::ordemPorResolver() const
{
    return ordemPendente_
           || (!ordemPedida_.isEmpty() && !defAberta_ && Catalogo::global().geracao() != geracaoOrdem_);
}

void Table::resolveOrdem() const
{
    const quint64 g = Catalogo::global().geracao();
    const DefTabela* d = defAberta_ ? defAberta_.get() : declarada();
    if (!d)
        return;
    ordemPendente_ = false;
    geracaoOrdem_ = g;
    nomeIndice_.clear();
    camposIndice_ = listaCamposGuardada(ordemPedida_);
    if (const DefIndice* ix = d->indicePorCampos(camposIndice_)) {
        nomeIndice_ = ix->nome;
        camposIndice_.clear();
    }
}

bool Table::leituraTrazNomes() const
{
    // As buscaCacheada decides for a read just after the names were
    // forgotten: a change of order keeps them only where its first read
    // brings them along to be confirmed.
    return mapa_ && !juntos_.empty() && (!juntasDe_.isEmpty() || !banco().sqlite() || !ordemPelaChaveDeLookup());
}

const QString& Table::IndexName() const
{
    if (ordemPorResolver())
        resolveOrdem();
    return nomeIndice_;
}

QStringList Table::IndexFields() const
{
    if (ordemPorResolver())
        resolveOrdem();
    if (!nomeIndice_.isEmpty()) {
        // an index named before the table was declared anew without it
        const DefIndice* ix = def().indice(nomeIndice_);
        return ix ? ix->campos : QStringList();
    }
    if (!camposIndice_.isEmpty())
        return camposIndice_;
    return def().chave;
}

void Table::montaOrdem()
{
    forma_.reset();
    atualizacoes_.clear();
    sqlRele_.clear();
    sqlApaga_.clear();
    const auto d = defAberta_ ? defAberta_ : Catalogo::global().compartilhada(nomeTabela_);
    // An index chosen by name before the table was declared anew without it
    // is refused as SetIndexName refuses it.
    if (!nomeIndice_.isEmpty() && !d->indice(nomeIndice_))
        throw ErroBanco(QStringLiteral("O índice %1 não existe").arg(nomeIndice_));
    Banco& b = banco();
    // Every cursor on a layout in one order has the same columns of order:
    // built once per layout, index and engine.
    QString qual;
    qual.reserve(40);
    acrescentaEndereco(qual, d.get());
    qual += QChar(u'0' + int(b.motor()));
    qual += QLatin1Char('|');
    if (!nomeIndice_.isEmpty())
        qual += QLatin1Char('@') + nomeIndice_.toLower();
    else if (!camposIndice_.isEmpty())
        qual += QLatin1Char('#') + camposIndice_.join(QLatin1Char(';'));
    static std::mutex m;
    static QHash<QString, std::shared_ptr<const OrdemPronta>> feitas;
    {
        std::lock_guard trava(m);
        ordemPronta_ = feitas.value(qual);
    }
    if (!ordemPronta_) {
        auto o = std::make_shared<OrdemPronta>();
        o->def = d;
        QStringList campos = IndexFields();
        if (!nomeIndice_.isEmpty())
            o->semCaixa = d->indice(nomeIndice_)->semCaixa;
        const int nIndice = campos.size();
        const QStringList resto = semChave_ ? QStringList{QStringLiteral("seq_fisica")} : d->chave;
        for (const auto& k : resto) {
            bool ja = false;
            for (const auto& c : campos)
                ja = ja || c.compare(k, Qt::CaseInsensitive) == 0;
            if (!ja)
                campos << k;
        }
        for (int i = 0; i < campos.size(); ++i) {
            ColunaOrdem c;
            if (campos[i] == QLatin1String("seq_fisica")) {
                c.expr = QStringLiteral("seq_fisica");
                c.molde = QStringLiteral("?");
                c.slot = slotSeq_;
            } else {
                const DefCampo* dc = d->campo(campos[i]);
                if (!dc)
                    throw ErroBanco(QStringLiteral("Campo '%1' não encontrado").arg(campos[i]));
                const bool ci = o->semCaixa && i < nIndice;
                c.expr = expressaoOrdem(b, b.nomeSql(dc->nome), dc->tipo, !d->naChave(dc->nome), ci);
                c.expressao = c.expr != b.nomeSql(dc->nome);
                c.semCaixa = ci && tipoTexto(dc->tipo);
                c.molde = expressaoOrdem(b, QStringLiteral("?"), dc->tipo, true, ci);
                c.slot = d->posicao(dc->nome);
            }
            o->colunas.push_back(c);
        }
        ordemPronta_ = o;
        std::lock_guard trava(m);
        // The layouts and their orders are few; a layout declared over and
        // over must not grow this.
        if (feitas.size() > 1024)
            feitas.clear();
        feitas.insert(qual, ordemPronta_);
    }
    ordem_ = ordemPronta_->colunas;
    indiceSemCaixa_ = ordemPronta_->semCaixa;
    if (aberta_ || !colunasTodas_.isEmpty())
        montaColunas();
}

void Table::SetCamposLidos(const QStringList& campos)
{
    camposLidos_.clear();
    camposLidos_.reserve(campos.size());
    for (const auto& c : campos) {
        // Names are nearly always written bare: kept as they are, not copied.
        if (!c.isEmpty() && !c.front().isSpace() && !c.back().isSpace())
            camposLidos_ << c;
        else if (!c.trimmed().isEmpty())
            camposLidos_ << c.trimmed();
    }
    if (Active())
        montaColunas();
}

void Table::campoFaltou(int slot)
{
    // A field used once is likely used on the next rows too.
    if (camposLidos_.isEmpty() || slot < 0 || slot >= int(def().campos.size()))
        return;
    camposLidos_ << def().campos[size_t(slot)].nome;
    montaColunas();
}

void Table::montaColunas()
{
    const DefTabela& d = def();
    Banco& b = banco();
    const int n = int(d.campos.size());
    const auto leiaute = defAberta_ ? colunasDoLeiaute(defAberta_, b, semChave_) : nullptr;
    if (camposLidos_.isEmpty() && leiaute) {
        const QString& todas = leiaute->todas;
        if (todas != colunasSelect_)
            forma_.reset();
        colunasTodas_ = todas;
        colunasSelect_ = todas;
        colunasPagina_ = n + (semChave_ ? 1 : 0);
        mapa_ = nullptr;
        return;
    }
    std::vector<bool> lido(size_t(n), camposLidos_.isEmpty());
    // Each change of order comes through here: the names are found in the
    // layout's index, not by comparing every field's name.
    auto posicao = [&](const QString& nome) { return posicaoNoLeiaute(leiaute ? &leiaute->indice : nullptr, d, nome); };
    auto marca = [&](const QString& nome) {
        const int i = posicao(nome);
        if (i < 0)
            throw ErroBanco(QStringLiteral("%1: campo '%2' não encontrado").arg(d.nome, nome));
        lido[size_t(i)] = true;
    };
    if (!camposLidos_.isEmpty()) {
        for (const auto& c : camposLidos_)
            marca(c);
        // What the cursor itself reads from a row: its key, its order (the
        // next page starts after the last row's values) and the keys of
        // its look-up fields.
        for (const auto& k : d.chave)
            marca(k);
        for (const auto& o : ordem_)
            if (o.slot >= 0 && o.slot < n)
                lido[size_t(o.slot)] = true;
        for (int i = 0; i < FieldCount(); ++i)
            if (Fields(i).FieldKind() == TipoDeCampo::Lookup)
                for (const auto& k : listaCamposGuardada(Fields(i).lookup().KeyFields))
                    if (const int s = posicao(k); s >= 0)
                        lido[size_t(s)] = true;
    }
    // The columns of a subset, like the order, are the same for every cursor
    // of the layout that reads those fields: built once per layout, engine
    // and set of fields.
    struct ColunasLidas {
        std::shared_ptr<const DefTabela> def; // keeps the layout's address taken
        QString select, todas;
        int colunas = 0;
        std::shared_ptr<const std::vector<int>> mapa;
    };
    static std::mutex m;
    static QHash<QByteArray, std::shared_ptr<const ColunasLidas>> feitas;
    QByteArray qual;
    if (leiaute) {
        // written in place: every change of order builds this key, and a
        // layout has over a hundred fields
        const DefTabela* endereco = defAberta_.get();
        qual.resize(qsizetype(sizeof endereco) + 2 + n);
        char* q = qual.data();
        std::memcpy(q, &endereco, sizeof endereco);
        q += sizeof endereco;
        *q++ = char('0' + int(b.motor()));
        *q++ = semChave_ ? 'S' : 'C';
        for (int i = 0; i < n; ++i)
            *q++ = lido[size_t(i)] ? '1' : '0';
        std::shared_ptr<const ColunasLidas> c;
        {
            std::lock_guard trava(m);
            c = feitas.value(qual);
        }
        if (c) {
            if (c->select != colunasSelect_)
                forma_.reset();
            colunasTodas_ = c->todas;
            colunasSelect_ = c->select;
            colunasPagina_ = c->colunas;
            mapa_ = c->mapa;
            return;
        }
    }
    QStringList todas, cols;
    if (!leiaute) {
        for (const auto& c : d.campos)
            todas << b.nomeSql(c.nome);
    } else {
        todas = leiaute->nomes;
    }
    auto mapa = std::make_shared<std::vector<int>>(size_t(n + 1), PaginaBruta::kSemColuna);
    for (int i = 0; i < n; ++i) {
        const QString& c = todas.at(i);
        if (lido[size_t(i)]) {
            (*mapa)[size_t(i)] = int(cols.size());
            cols << c;
        } else {
            (*mapa)[size_t(i)] = PaginaBruta::kNaoLida;
        }
    }
    if (semChave_) {
        todas << QStringLiteral("seq_fisica");
        (*mapa)[size_t(n)] = int(cols.size());
        cols << QStringLiteral("seq_fisica");
    }
    const bool parcial = cols.size() < todas.size();
    const QString select = cols.join(QStringLiteral(", "));
    if (select != colunasSelect_)
        forma_.reset();
    colunasTodas_ = leiaute ? leiaute->todas : todas.join(QStringLiteral(", "));
    colunasSelect_ = select;
    colunasPagina_ = int(cols.size());
    mapa_ = parcial ? std::shared_ptr<const std::vector<int>>(std::move(mapa)) : nullptr;
    if (leiaute) {
        auto c = std::make_shared<ColunasLidas>();
        c->def = defAberta_;
        c->select = colunasSelect_;
        c->todas = colunasTodas_;
        c->colunas = colunasPagina_;
        c->mapa = mapa_;
        std::lock_guard trava(m);
        // The subsets read are few; a layout declared over and over must
        // not grow this.
        if (feitas.size() > 1024)
            feitas.clear();
        feitas.insert(qual, std::move(c));
    }
}

namespace {

/// The look-ups' columns and joins of one layout, as an opening made them:
/// the texts depend only on the layout, the looked-up layouts and columns
/// and the engine's kind, so a cursor opened again (a window's module is
/// built anew at each opening) takes them instead of writing them again.
/// Each entry holds the layouts it was made from, so no other layout can
/// take their addresses while it lives.
struct JuntasProntas {
    QByteArray marca;
    std::vector<std::shared_ptr<const DefTabela>> leiautes;
    QString colunas, juntas;
};

std::mutex g_juntasMutex;
std::vector<JuntasProntas> g_juntas;

template <class T>
void acrescentaBytes(QByteArray& marca, const T& v)
{
    marca.append(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

void Table::preparaLookupsJuntos()
{
    juntos_.clear();
    colunasJuntas_.clear();
    juntasDe_.clear();
    const DefTabela& d = def();
    Banco& b = banco();
    // What the texts are made of: found first, the texts made only when no
    // opening made them before.
    struct Achado {
        LookupNaTabela lk;
        bool juntaPelaChave;
    };
    std::vector<Achado> achados;
    QByteArray marca;
    acrescentaBytes(marca, b.sqlite());
    acrescentaBytes(marca, &d);
    for (int i = 0; i < FieldCount(); ++i) {
        const Field& f = Fields(i);
        if (f.FieldKind() != TipoDeCampo::Lookup)
            continue;
        LookupNaTabela lk;
        if (!lookupNaTabela(f, lk) || lk.banco != &b)
            continue;
        // The columns compared must hold their values alike on both sides
        // (the keyed read binds the value in the looked-up column's type).
        bool casam = true;
        for (size_t k = 0; casam && k < lk.chaves.size(); ++k) {
            const int s = lk.posicoes[k];
            if (s < 0 || s >= int(d.campos.size())) {
                casam = false;
                break;
            }
            const TipoCampo a = d.campos[size_t(s)].tipo, c = lk.chaves[k]->tipo;
            auto inteiro = [](TipoCampo t) {
                return t == TipoCampo::Smallint || t == TipoCampo::Integer || t == TipoCampo::AutoInc;
            };
            casam = a == c || (inteiro(a) && inteiro(c));
        }
        if (!casam)
            continue;
        try {
            b.garanteTabela(*lk.tabela);
        } catch (const std::exception&) {
            continue; // its keyed read reports it when the field is read
        }
        QStringList chave;
        for (const DefCampo* c : lk.chaves)
            if (!chave.contains(c->nome, Qt::CaseInsensitive))
                chave << c->nome;
        const bool pelaChave = b.sqlite() && chave.size() == lk.tabela->chave.size();
        acrescentaBytes(marca, lk.tabela);
        acrescentaBytes(marca, lk.resultado);
        acrescentaBytes(marca, pelaChave);
        acrescentaBytes(marca, lk.chaves.size());
        for (size_t k = 0; k < lk.chaves.size(); ++k) {
            acrescentaBytes(marca, lk.chaves[k]);
            acrescentaBytes(marca, lk.posicoes[k]);
        }
        juntos_.push_back({f.FieldName(), lk.posicoes, int(achados.size()), lk.resultado->tipo});
        achados.push_back({std::move(lk), pelaChave});
    }
    if (achados.empty())
        return;
    {
        std::lock_guard<std::mutex> trava(g_juntasMutex);
        for (const JuntasProntas& j : g_juntas)
            if (j.marca == marca) {
                colunasJuntas_ = j.colunas;
                juntasDe_ = j.juntas;
                return;
            }
    }
    const QString externa = b.nomeSql(d.nome);
    JuntasProntas pronta;
    pronta.marca = marca;
    pronta.leiautes.push_back(defAberta_ ? defAberta_ : Catalogo::global().compartilhada(nomeTabela_));
    bool guarda = pronta.leiautes.back().get() == &d;
    int coluna = 0; // after the page's own columns, counted from there
    for (const Achado& a : achados) {
        const LookupNaTabela& lk = a.lk;
        // A layout declared again meanwhile leaves these texts unkept.
        const DefTabela* atual = Catalogo::global().procura(lk.tabela->nome);
        guarda = guarda && atual == lk.tabela;
        if (guarda)
            pronta.leiautes.push_back(Catalogo::global().compartilhada(lk.tabela->nome));
        QStringList condicoes;
        const QString apelido = QStringLiteral("krav_lk%1").arg(coluna);
        QStringList chavesJuntas, ligacoes;
        for (size_t k = 0; k < lk.chaves.size(); ++k) {
            const int s = lk.posicoes[k];
            condicoes << QStringLiteral("krav_lk.%1 = %2.%3")
                             .arg(b.nomeSql(lk.chaves[k]->nome), externa, b.nomeSql(d.campos[size_t(s)].nome));
            chavesJuntas << QStringLiteral("%1 AS krav_k%2").arg(b.nomeSql(lk.chaves[k]->nome)).arg(k);
            ligacoes << QStringLiteral("%1.krav_k%2 = %3.%4")
                            .arg(apelido)
                            .arg(k)
                            .arg(externa, b.nomeSql(d.campos[size_t(s)].nome));
        }
        // Keyed by the whole primary key, the look-up matches one row at
        // most, and on SQLite a join reads it with the page's own cursors,
        // where a subquery opens the looked-up table anew for every row.
        // Only the renamed columns come out of the join, so no name of the
        // cursor's own conditions and order can be taken for one of the
        // other table's. A part of the key may match several rows: the
        // subquery keeps the page to one row per document. PostgreSQL's
        // prepared join, planned without the page's size, measured slower
        // than its subquery: it keeps the subquery.
        if (a.juntaPelaChave) {
            colunasJuntas_ += QStringLiteral(", %1.krav_v").arg(apelido);
            juntasDe_ += QStringLiteral(" LEFT JOIN (SELECT %1, %2 AS krav_v FROM %3) %4 ON %5")
                             .arg(chavesJuntas.join(QStringLiteral(", ")), b.nomeSql(lk.resultado->nome),
                                  b.nomeSql(lk.tabela->nome), apelido, ligacoes.join(QStringLiteral(" AND ")));
        } else {
            colunasJuntas_ += QStringLiteral(", (SELECT krav_lk.%1 FROM %2 krav_lk WHERE %3 LIMIT 1)")
                                  .arg(b.nomeSql(lk.resultado->nome), b.nomeSql(lk.tabela->nome),
                                       condicoes.join(QStringLiteral(" AND ")));
        }
        ++coluna;
    }
    // A layout redeclared is another layout: a run that declares many
    // (the tests) starts the list again rather than let it grow.
    if (!guarda || pronta.leiautes.back().get() != achados.back().lk.tabela)
        return;
    pronta.colunas = colunasJuntas_;
    pronta.juntas = juntasDe_;
    std::lock_guard<std::mutex> trava(g_juntasMutex);
    if (g_juntas.size() >= 64)
        g_juntas.clear();
    g_juntas.push_back(std::move(pronta));
}

bool Table::ordemPelaChaveDeLookup() const
{
    for (const LookupJunto& j : juntos_) {
        if (ordem_.size() < j.posicoes.size())
            continue;
        bool todas = true;
        for (size_t i = 0; todas && i < j.posicoes.size(); ++i)
            todas = std::find(j.posicoes.begin(), j.posicoes.end(), ordem_[i].slot) != j.posicoes.end();
        if (todas)
            return true;
    }
    return false;
}

std::shared_ptr<PaginaBruta> Table::novaPagina(int previstas, bool todas) const
{
    const int n = int(def().campos.size());
    auto p = std::make_shared<PaginaBruta>(todas || !mapa_ ? n + (semChave_ ? 1 : 0) : colunasPagina_ + juntosNaLeitura_,
                                           previstas);
    if (!todas)
        p->defineMapa(mapa_);
    return p;
}

QString Table::ordemDesde(int de, bool desc) const
{
    // Columns an equality holds constant are left out of the order: SQLite
    // would otherwise sort every row of that value instead of reading the
    // index in order.
    QStringList r;
    for (size_t i = size_t(std::max(de, 0)); i < ordem_.size(); ++i)
        r << (desc ? ordem_[i].expr + QStringLiteral(" DESC") : ordem_[i].expr);
    return r.join(QStringLiteral(", "));
}

void Table::abre()
{
    if (nomeTabela_.isEmpty())
        throw ErroBanco(QStringLiteral("Falta o nome da tabela"));
    defAberta_ = Catalogo::global().compartilhada(nomeTabela_);
    // An order asked by its fields is matched to the layout opened.
    if (ordemPendente_ || !ordemPedida_.isEmpty())
        resolveOrdem();
    const DefTabela& d = def();
    Banco& b = banco();
    b.garanteTabela(d);
    semChave_ = d.chave.isEmpty();
    if (slotsDados() != int(d.campos.size()) || !FindField(d.campos.front().nome)) {
        const auto leiaute = colunasDoLeiaute(defAberta_, b, semChave_);
        Mestre::declaraCampos(*this, d, leiaute->indice);
    }
    slotSeq_ = semChave_ ? int(d.campos.size()) : -1;
    colunasSelect_.clear();
    colunasTodas_.clear();
    montaOrdem();
    preparaLookupsJuntos();
    montaColunas();
    aberta_ = true;
}

void Table::fecha()
{
    esqueceBloco(this);
    destrava();
    aberta_ = false;
    defAberta_.reset();
}

int Table::igualNaOrdem(int k) const
{
    const int slot = def().posicao(camposIguais_[k]);
    if (slot < 0)
        throw ErroBanco(QStringLiteral("Campo '%1' não encontrado").arg(camposIguais_[k]));
    // A null matches no row, and a case-folded order would match other
    // case: both are left to the bare column.
    if (valoresIguais_[k].isNull())
        return -1;
    for (size_t i = 0; i < ordem_.size(); ++i)
        if (ordem_[i].slot == slot)
            return ordem_[i].semCaixa ? -1 : int(i);
    return -1;
}

int Table::prefixoFixo() const
{
    // The leading columns of the order that hold one value over the whole
    // set: a master link, a range's shared start, a field held equal.
    // Asked at every reload of a detail: no allocation for the usual orders.
    QVarLengthArray<bool, 32> fixo(qsizetype(ordem_.size()));
    std::fill(fixo.begin(), fixo.end(), false);
    auto fixa = [&](int i) {
        if (i >= 0 && i < int(fixo.size()))
            fixo[size_t(i)] = true;
    };
    if (mestre_ && mestre_->Active())
        for (int i = 0; i < camposMestre_.size(); ++i)
            fixa(i);
    if (temRange_)
        for (int q = 0; q < rangeInicio_.size() && q < rangeFim_.size() && rangeInicio_[q] == rangeFim_[q]; ++q)
            fixa(q);
    if (filtrado_)
        for (int k = 0; k < camposIguais_.size(); ++k)
            fixa(igualNaOrdem(k));
    int p = 0;
    while (p < int(fixo.size()) && fixo[size_t(p)])
        ++p;
    return std::min(p, int(ordem_.size()) - 1);
}

Table::Cond Table::condicoes(Limites limites, bool comSql) const
{
    Cond c;
    QStringList partes;
    if (mestre_ && mestre_->Active()) {
        const QVariantList vm = valoresMestre();
        const int usados = g_mestreParcial >= 0 ? std::min<int>(g_mestreParcial, int(vm.size())) : int(vm.size());
        for (int i = 0; i < usados && i < int(ordem_.size()); ++i) {
            if (comSql)
                partes << ordem_[size_t(i)].expr + QStringLiteral(" = ") + ordem_[size_t(i)].molde;
            c.valores << vm[i];
        }
    }
    if (temRange_) {
        const int n = std::min<int>(std::max(rangeInicio_.size(), rangeFim_.size()), int(ordem_.size()));
        int i = 0;
        while (i < n && i < rangeInicio_.size() && i < rangeFim_.size() && rangeInicio_[i] == rangeFim_[i]) {
            if (comSql)
                partes << ordem_[size_t(i)].expr + QStringLiteral(" = ") + ordem_[size_t(i)].molde;
            c.valores << rangeInicio_[i];
            ++i;
        }
        auto limite = [&](const QVariantList& vals, const QString& op) {
            const int m = std::min<int>(vals.size(), n);
            if (i >= m)
                return;
            if (!comSql) {
                if (m - i > 1)
                    c.valores << vals.mid(i, m - i);
                c.valores << vals[i];
                return;
            }
            QStringList e, v;
            for (int k = i; k < m; ++k) {
                e << ordem_[size_t(k)].expr;
                v << ordem_[size_t(k)].molde;
            }
            if (m - i == 1) {
                partes << e[0] + QLatin1Char(' ') + op + QLatin1Char(' ') + v[0];
            } else {
                partes << QStringLiteral("(%1) %2 (%3)").arg(e.join(QStringLiteral(", ")), op, v.join(QStringLiteral(", ")));
                // The leading field alone lets the engine start on the index.
                partes << e[0] + QLatin1Char(' ') + op + QLatin1Char(' ') + v[0];
                c.valores << vals.mid(i, m - i);
            }
            c.valores << vals[i];
        };
        if (limites != Limites::SemInicio)
            limite(rangeInicio_, QStringLiteral(">="));
        if (limites != Limites::SemFim)
            limite(rangeFim_, QStringLiteral("<="));
    }
    if (filtrado_) {
        for (int k = 0; k < camposIguais_.size(); ++k) {
            const int i = igualNaOrdem(k);
            if (comSql) {
                const QString coluna = banco().nomeSql(def().campo(camposIguais_[k])->nome);
                // On the order's own expression the engine seeks its index.
                // A null stood in for by the expression is kept out with
                // IS NOT NULL: a second "column = ?" would have SQLite put
                // the value in place of the column and lose the index.
                if (i < 0)
                    partes << coluna + QStringLiteral(" = ?");
                else if (!ordem_[size_t(i)].expressao)
                    partes << ordem_[size_t(i)].expr + QStringLiteral(" = ") + ordem_[size_t(i)].molde;
                else
                    partes << ordem_[size_t(i)].expr + QStringLiteral(" = ") + ordem_[size_t(i)].molde + QStringLiteral(" AND ")
                                  + coluna + QStringLiteral(" IS NOT NULL");
            }
            c.valores << valoresIguais_[k];
        }
    }
    if (filtrado_ && !filtro_.trimmed().isEmpty()) {
        if (comSql)
            partes << QLatin1Char('(') + filtro_ + QLatin1Char(')');
        c.valores << valoresFiltro_;
    }
    if (comSql)
        c.sql = partes.join(QStringLiteral(" AND "));
    return c;
}

DataSet::Registro Table::leLinha(QSqlQuery& q, bool todas) const
{
    const DefTabela& d = def();
    const int n = int(d.campos.size());
    Registro r(n + 1);
    auto coluna = [&](int slot) { return todas || !mapa_ ? slot : (*mapa_)[size_t(slot)]; };
    for (int i = 0; i < n; ++i) {
        const int c = coluna(i);
        r[i] = c >= 0 ? Banco::doMotor(q.value(c), d.campos[size_t(i)].tipo) : valorNaoLido();
    }
    if (semChave_)
        r[n] = q.value(coluna(n)).toLongLong();
    return r;
}

namespace cursores {

// A read on the engine's own interface, its rows kept as the engine gave
// them; null while the Qt driver still streams on a PostgreSQL connection.
std::shared_ptr<PaginaBruta> lePagina(Banco& b, const QString& sql, const QVariantList& valores, int colunas, int previstas)
{
    auto p = std::make_shared<PaginaBruta>(colunas, previstas);
    return motorDe(b).lePagina(b, sql, valores, *p) ? p : nullptr;
}

// The same through Qt, for the statement that meets a streaming read.
void leQt(Banco& b, const QString& sql, const QVariantList& valores, const std::function<void(QSqlQuery&)>& linha)
{
    QSqlQuery q = b.prepara(sql);
    for (const auto& v : valores)
        q.addBindValue(b.paraMotor(v));
    if (!q.exec())
        b.lancaErro(q, sql);
    while (q.next())
        linha(q);
    q.finish();
}

} // namespace cursores

DataSet::Linhas DataSet::linhasDaLeitura(const QString& sql, const QVariantList& valores, int previstas)
{
    Banco& b = banco();
    if (auto p = lePagina(b, sql, valores, nDados_, previstas))
        return linhasDe(p);
    Linhas r;
    leQt(b, sql, valores, [&](QSqlQuery& q) {
        Registro linha(nDados_ + 1);
        for (int i = 0; i < nDados_; ++i)
            linha[i] = Banco::doMotor(q.value(i), campos_[size_t(i)]->DataType());
        r.emplace_back(std::move(linha));
    });
    return r;
}

DataSet::Linhas Table::listaSqlite(sqlite3_stmt* st, const QVariantList& valores, int n)
{
    // The rows stay in the engine's form until a field of theirs is read.
    auto p = novaPagina(n, false);
    banco().consultaSqlite(st, valores, [&](sqlite3_stmt* st) { p->adicionaSqlite(st); });
    return linhasDe(p);
}

DataSet::Linhas Table::lista(const QString& sql, const QVariantList& valores, int n, bool todas)
{
    auto p = novaPagina(n, todas);
    MotorConexao::AoChegarPagina aoChegar;
    if (const int proxima = tomaAntever(); proxima > 0 && !todas) {
        // A full page of a walk: the next one is asked for from its last row,
        // the statement and values the walk's next buscaDepois will run,
        // which then finds it on its way.
        aoChegar = [this, n, proxima](int linhas, const std::function<void(PaginaBruta&)>& copiaUltima) {
            if (linhas < n)
                return;
            auto ultima = novaPagina(1, false);
            copiaUltima(*ultima);
            anteveDepois(Linha(std::move(ultima), 0), proxima);
        };
    }
    if (motorDe(banco()).lePagina(banco(), sql, valores, *p, aoChegar))
        return linhasDe(p);
    Linhas r;
    r.reserve(size_t(std::max(n, 0)));
    leQt(banco(), sql, valores, [&](QSqlQuery& q) { r.emplace_back(leLinha(q, todas)); });
    return r;
}

DataSet::Linhas Table::busca(const QString& extra, const QVariantList& valores, bool desc, int n,
                                            Limites limites, int ordemDe)
{
    return buscaCacheada(0, [&] { return extra; }, valores, desc, n, limites, ordemDe);
}

DataSet::Linhas Table::buscaCacheada(quint64 chave, const std::function<QString()>& extra,
                                                    const QVariantList& valores, bool desc, int n, Limites limites,
                                                    int ordemDe, bool soEnvia, bool emOrdemNoMotor)
{
    // The statements of a walk repeat with other values only: their text is
    // kept per shape (the page size is bound too), so a detail following
    // its master builds nothing.
    if (chave) {
        chave |= (quint64(desc) << 8) | (quint64(limites) << 9) | (quint64(mestre_ && mestre_->Active()) << 11)
            | (quint64(ordemDe) << 12) | (formaRange() << 40);
    }
    // A read made just after the names were forgotten (an open, a reload,
    // a new order or filter) brings them along in one statement; later
    // reads mostly show names already known and leave the rest to the
    // look-up's own read. A read sent ahead never does: the read that
    // takes it comes after names are known again. Nor does an order that
    // begins with the look-up's key where SQLite would bring the names as
    // a subquery: its page holds a few keys, which one look-up read finds
    // for less than a subquery per row. A join (SQLite) costs less than
    // that second statement, and so do PostgreSQL's subqueries, made by
    // the server beside the page, against a second round trip.
    const bool junta = !soEnvia && leituraTrazNomes() && lookupsEsquecidos(juntos_);
    if (chave && junta)
        chave |= quint64(1) << 62;
    const int juntos = junta ? int(juntos_.size()) : 0;
    const int antes = std::exchange(juntosNaLeitura_, juntos);
    struct Repoe {
        int& v;
        int antes;
        ~Repoe() { v = antes; }
    } repoe{juntosNaLeitura_, antes};
    const QString colunas = junta ? colunasSelect_ + colunasJuntas_ : colunasSelect_;
    FormaSql* f = chave ? &forma() : nullptr;
    auto it = f ? f->sqls.find(chave) : decltype(f->sqls)::iterator();
    const bool temSql = f && it != f->sqls.end();
    const Cond c = condicoes(limites, !temSql);
    QString sql;
    if (temSql) {
        sql = it->sql;
    } else {
        QString where = c.sql;
        const QString ex = extra();
        if (!ex.isEmpty())
            where = where.isEmpty() ? ex : where + QStringLiteral(" AND ") + ex;
        const QString ordem = ordemDesde(ordemDe, desc);
        const QString resto = QStringLiteral(" FROM %1%2%3 LIMIT ?")
                                  .arg(junta ? banco().nomeSql(def().nome) + juntasDe_ : banco().nomeSql(def().nome),
                                       where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                                       ordem.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + ordem);
        sql = QStringLiteral("SELECT ") + colunas + resto;
        if (f) {
            QString pagina;
            if (banco().sqlite() && emOrdemNoMotor)
                if (const QString c = banco().colunaPaginaSqlite(colunas, colunasPagina_ + juntos); !c.isEmpty())
                    pagina = QStringLiteral("SELECT ") + c + resto;
            it = f->sqls.insert(chave, {sql, nullptr, 0, pagina});
        }
    }
    QVariantList todos = c.valores;
    todos << valores;
    Banco& b = banco();
    if (b.sqlite()) {
        todos << n;
    } else {
        // PostgreSQL plans a limit it is not told as a tenth of the table:
        // such a prepared read never earns its generic plan and is planned
        // again at every run, which costs the server more than the read.
        // The page size goes into the text instead, a statement per size.
        Q_ASSERT(sql.endsWith(QLatin1String("LIMIT ?")));
        if (f && it->nPg == n) {
            sql = it->sqlPg;
        } else {
            sql.chop(1);
            sql += QString::number(n);
            if (f) {
                it->sqlPg = sql;
                it->nPg = n;
            }
        }
    }
    if (soEnvia) {
        if (!b.sqlite())
            antecipaPg(b, sql, todos);
        return {};
    }
    Linhas r;
    if (b.sqlite() && chave) {
        // The prepared statement is kept too, while the connection keeps it.
        if (it->geracao != b.geracaoSqlite()) {
            it->st = it->stPagina = nullptr;
            it->geracao = b.geracaoSqlite();
        }
        if (!it->sqlPagina.isEmpty()) {
            if (!it->stPagina)
                it->stPagina = b.preparaSqlite(it->sqlPagina);
            auto p = novaPagina(n, false);
            if (b.consultaSqlitePagina(it->stPagina, todos, *p, n))
                r = linhasDe(p);
            else
                it->sqlPagina.clear();
        }
        if (it->sqlPagina.isEmpty()) {
            if (!it->st)
                it->st = b.preparaSqlite(sql);
            r = listaSqlite(it->st, todos, n);
        }
    } else {
        r = lista(sql, todos, n);
    }
    if (junta)
        guardaLookupsJuntos(r, juntos_, colunasPagina_);
    if (desc)
        std::reverse(r.begin(), r.end());
    return r;
}

quint64 Table::formaRange() const
{
    // The text of the bounds depends on how many values each side has and
    // on how many leading ones the two sides share.
    if (!temRange_)
        return 0;
    int iguais = 0;
    while (iguais < rangeInicio_.size() && iguais < rangeFim_.size() && rangeInicio_[iguais] == rangeFim_[iguais])
        ++iguais;
    auto seis = [](qsizetype n) { return quint64(std::min<qsizetype>(n, 63)); };
    return 1 | (seis(rangeInicio_.size()) << 1) | (seis(rangeFim_.size()) << 7) | (seis(iguais) << 13);
}

quint64 Table::numeroDaForma(const QString& nome)
{
    auto& numeros = forma().buscasNomeadas;
    auto it = numeros.constFind(nome);
    if (it == numeros.cend())
        it = numeros.insert(nome, quint64(numeros.size() + 1));
    return it.value();
}

DataSet::Linhas Table::buscaInicio(int n)
{
    const auto* mt = dynamic_cast<const Table*>(mestre_);
    if (detalheQueSegueOMestre() != this || !mt || !mt->Active() || temRange_ || filtrado_)
        return buscaCacheada(1, [] { return QString(); }, {}, false, n, Limites::Ambos, prefixoFixo());
    // The rows of a block of the master's walk (BlocoDetalhe above). The
    // link's leading fields that the master's own walk holds fixed (its
    // master link, range or held fields) bound the block.
    using Bloco = BlocoDetalhe<Linhas>;
    std::shared_ptr<Bloco> guardado;
    {
        std::lock_guard trava(g_blocosM);
        auto& p = g_blocos[this];
        if (!p)
            p = std::make_shared<Bloco>();
        guardado = std::static_pointer_cast<Bloco>(p);
    }
    Bloco& b = *guardado;
    const int m = std::min<int>(int(camposMestre_.size()), int(ordem_.size()));
    const int pm = mt->prefixoFixo();
    if (b.fixos < 0 || b.fixosOrdem != mt->ordemPronta_ || b.fixosDef != &mt->def() || b.fixosPrefixo != pm
        || b.fixosCampos != camposMestre_ || b.fixosM != m) {
        auto fixoNoMestre = [&](const QString& campo) {
            for (int i = 0; i < pm; ++i)
                if (const int slot = mt->ordem_[size_t(i)].slot; slot >= 0 && slot < int(mt->def().campos.size())
                    && mt->def().campos[size_t(slot)].nome.compare(campo, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        int f = 0;
        while (f < m && fixoNoMestre(camposMestre_[f]))
            ++f;
        b.fixos = f;
        b.fixosPlanos = true;
        for (int i = 0; i < pm; ++i)
            b.fixosPlanos = b.fixosPlanos && !mt->ordem_[size_t(i)].expressao && !mt->ordem_[size_t(i)].semCaixa;
        b.fixosOrdem = mt->ordemPronta_;
        b.fixosDef = &mt->def();
        b.fixosPrefixo = pm;
        b.fixosCampos = camposMestre_;
        b.fixosM = m;
    }
    const int fixos = b.fixos;
    // A master whose walk holds none of them (a list in name order) bounds
    // the block by the keys of the rows it holds ahead instead.
    const bool porChaves = fixos == 0;
    // The rest of the link is compared here: plain columns only.
    bool simples = fixos < m && m >= 1;
    for (int i = fixos; simples && i < m; ++i)
        simples = !ordem_[size_t(i)].expressao && !ordem_[size_t(i)].semCaixa;
    if (!simples)
        return buscaCacheada(1, [] { return QString(); }, {}, false, n, Limites::Ambos, prefixoFixo());
    const quint64 geracao = geracaoEscritas(banco());
    const quint32 recarga = recargasDoMestre(mestre_);
    // Within the read of the master a block was taken from, nothing written
    // since and the master not being edited, its fixed values are the
    // block's: only the rest of the link is read from the master's row.
    const bool prefixoDoBloco = fixos > 0 && b.fixosPlanos && b.valido && b.geracao == geracao
                                && b.recargaMestre == recarga && b.mestre == mestre_ && mt->State() == dsBrowse
                                && b.camposMestre == camposMestre_;
    QVariantList vm, prefixo;
    // The rest of the link, on the stack: taken at every move of the master.
    QVarLengthArray<QVariant, 4> resto;
    if (prefixoDoBloco) {
        prefixo = b.prefixo;
        for (int i = fixos; i < m; ++i)
            resto.append(valorMestre(i));
    } else {
        vm = valoresMestre().mid(0, m);
        prefixo = vm.mid(0, fixos);
        for (qsizetype i = fixos; i < vm.size(); ++i)
            resto.append(vm[i]);
    }
    // Row `linha` of the block belongs to this master row.
    auto casa = [&](size_t linha) {
        if (resto.size() != b.largura)
            return false;
        const QVariant* a = b.chaves.data() + linha * size_t(b.largura);
        for (qsizetype i = 0; i < resto.size(); ++i)
            if (!mesmoValor(a[i], resto[i]))
                return false;
        return true;
    };
    auto pedida = [&]() {
        for (const QVariantList& k : b.pedidas)
            if (mesmoValorLista(k, vm))
                return true;
        return false;
    };
    auto entrega = [&]() {
        Linhas r;
        const size_t total = b.linhas.size();
        for (size_t k = 0; k < total && int(r.size()) < n; ++k) {
            const size_t i = (b.dica + k) % total;
            if (!casa(i))
                continue;
            // The rows of one master row follow one another in the order;
            // a walk's next master row finds its rows right after them (a
            // page that took only some of them keeps their start).
            size_t j = i;
            r.push_back(b.linhas[j]);
            for (++j; j < total && int(r.size()) < n && casa(j); ++j)
                r.push_back(b.linhas[j]);
            b.dica = int(r.size()) < n ? j % total : i;
            break;
        }
        return r;
    };
    if (b.valido && b.geracao == geracao && b.recargaMestre == recarga && b.prefixo == prefixo && b.mestre == mestre_
        && b.camposMestre == camposMestre_ && b.ordem == ordemPronta_ && b.mapa == mapa_ && b.colunas == colunasSelect_
        && (!porChaves || pedida()))
        return entrega();
    b.valido = false;
    b.linhas.clear();
    b.chaves.clear();
    // A block is read on the second reload of a walk (its First, its
    // first Next): two reloads in a row within the same fixed values and
    // the same read of the master, nothing written between them.
    // A master holding more rows of those fixed values after the current
    // one (the document's next items) is being walked or looked through:
    // its block at once costs less than one row's read and then the block.
    const bool grande = b.grandeDemais && *b.grandeDemais == prefixo;
    const bool adiante = fixos > 0 && !grande && Mestre::valoresAdiante(*mestre_, QStringList(), 2).size() == 2;
    const bool anda = adiante
                      || (b.temAnterior && b.geracaoAnterior == geracao && b.recargaAnterior == recarga
                          && b.prefixoAnterior == prefixo && !grande);
    b.temAnterior = true;
    b.prefixoAnterior = prefixo;
    b.geracaoAnterior = geracao;
    b.recargaAnterior = recarga;
    std::vector<QVariantList> chavesAdiante;
    if (anda && porChaves) {
        chavesAdiante = Mestre::valoresAdiante(*mestre_, camposMestre_.mid(0, m), kChavesBloco);
        if (chavesAdiante.size() < 2 || !mesmoValorLista(chavesAdiante.front(), vm))
            chavesAdiante.clear();
    }
    if (anda && (!porChaves || !chavesAdiante.empty())) {
        Linhas r;
        g_mestreParcial = fixos;
        try {
            if (porChaves) {
                // The keys in lists of 8 or 32 (the last one repeated), so
                // two statements serve every walk.
                const int tamanho = chavesAdiante.size() <= 8 ? 8 : kChavesBloco;
                QVariantList valores;
                for (int k = 0; k < tamanho; ++k)
                    valores << chavesAdiante[std::min<size_t>(size_t(k), chavesAdiante.size() - 1)];
                // Keys of several columns as "(a = ? AND b = ?) OR ...":
                // SQLite reads a "(a, b) IN (VALUES ...)" list by walking the
                // whole table, where each alternative here is one index seek.
                const auto texto = [&] {
                    QStringList linhas;
                    if (m == 1) {
                        for (int k = 0; k < tamanho; ++k)
                            linhas << ordem_.front().molde;
                        return ordem_.front().expr + QStringLiteral(" IN (") + linhas.join(QStringLiteral(", ")) + QLatin1Char(')');
                    }
                    QStringList iguais;
                    for (int i = 0; i < m; ++i)
                        iguais << ordem_[size_t(i)].expr + QStringLiteral(" = ") + ordem_[size_t(i)].molde;
                    const QString umaChave = QLatin1Char('(') + iguais.join(QStringLiteral(" AND ")) + QLatin1Char(')');
                    for (int k = 0; k < tamanho; ++k)
                        linhas << umaChave;
                    return QLatin1Char('(') + linhas.join(QStringLiteral(" OR ")) + QLatin1Char(')');
                };
                r = buscaCacheada(tamanho == 8 ? 6 : 7, texto, valores, false, kLinhasBloco + 1, Limites::Ambos, 0, false, m == 1);
            } else {
                r = buscaCacheada(5, [] { return QString(); }, {}, false, kLinhasBloco + 1, Limites::Ambos, fixos);
            }
        } catch (...) {
            g_mestreParcial = -1;
            throw;
        }
        g_mestreParcial = -1;
        if (int(r.size()) <= kLinhasBloco) {
            b.largura = m - fixos;
            b.chaves.reserve(r.size() * size_t(b.largura));
            for (const Linha& l : r)
                for (int i = fixos; i < m; ++i)
                    b.chaves.push_back(valorDe(l, ordem_[size_t(i)].slot));
            b.linhas = std::move(r);
            b.prefixo = prefixo;
            b.geracao = geracao;
            b.recargaMestre = recarga;
            b.mestre = mestre_;
            b.camposMestre = camposMestre_;
            b.ordem = ordemPronta_;
            b.mapa = mapa_;
            b.colunas = colunasSelect_;
            b.pedidas = std::move(chavesAdiante);
            b.dica = 0;
            b.valido = true;
            return entrega();
        }
        if (!porChaves)
            b.grandeDemais = prefixo;
    }
    return buscaCacheada(1, [] { return QString(); }, {}, false, n, Limites::Ambos, prefixoFixo());
}

DataSet::Linhas Table::buscaFim(int n)
{
    return buscaCacheada(2, [] { return QString(); }, {}, true, n, Limites::Ambos, prefixoFixo());
}

// The page after (or before) a row already read, as index seeks from that
// row. PostgreSQL seeks on the whole row comparison. SQLite seeks on a row
// value of plain columns only, so an order with expressions (COALESCE of a
// nullable field) is read in steps: first the rows that share the row's
// values up to the last expression, then each shorter shared prefix, each
// step one seek; a page is nearly always filled by the first. A page
// after a row needs no start of range either: the row is in it.
DataSet::Linhas Table::buscaVizinhos(const Linha& ref, int n, bool frente, bool soEnvia)
{
    const int p = prefixoFixo();
    const int k = int(ordem_.size()) - 1;
    int cauda = p;
    if (banco().sqlite()) {
        for (int i = k; i >= p; --i)
            if (ordem_[size_t(i)].expressao) {
                cauda = std::min(i + 1, k);
                break;
            }
    }
    const Limites limites = linhasDoMotor_ ? (frente ? Limites::SemInicio : Limites::SemFim) : Limites::Ambos;
    const QString op = frente ? QStringLiteral(">") : QStringLiteral("<");
    Linhas r;
    for (int de = cauda; de >= p && int(r.size()) < n; --de) {
        const int ate = de == cauda ? k : de; // columns compared by the range
        QVariantList valores;
        for (int i = p; i <= ate; ++i)
            valores << valorDe(ref, ordem_[size_t(i)].slot);
        auto texto = [&] {
            QStringList partes, e, m;
            for (int i = p; i < de; ++i)
                partes << ordem_[size_t(i)].expr + QStringLiteral(" = ") + ordem_[size_t(i)].molde;
            for (int i = de; i <= ate; ++i) {
                e << ordem_[size_t(i)].expr;
                m << ordem_[size_t(i)].molde;
            }
            partes << (e.size() == 1 ? e[0] + QLatin1Char(' ') + op + QLatin1Char(' ') + m[0]
                                     : QStringLiteral("(%1) %2 (%3)").arg(e.join(QStringLiteral(", ")), op,
                                                                          m.join(QStringLiteral(", "))));
            return partes.join(QStringLiteral(" AND "));
        };
        const quint64 chave = (frente ? 3 : 4) | (quint64(p) << 3) | (quint64(de + 1) << 20);
        auto passo = buscaCacheada(chave, texto, valores, !frente, n - int(r.size()), limites, de, soEnvia);
        if (soEnvia)
            break; // the first step alone: it nearly always fills the page
        if (frente)
            r.insert(r.end(), std::make_move_iterator(passo.begin()), std::make_move_iterator(passo.end()));
        else
            r.insert(r.begin(), std::make_move_iterator(passo.begin()), std::make_move_iterator(passo.end()));
    }
    return r;
}

DataSet::Linhas Table::buscaDepois(const Linha& ref, int n) { return buscaVizinhos(ref, n, true); }

DataSet::Linhas Table::buscaAntes(const Linha& ref, int n) { return buscaVizinhos(ref, n, false); }

int Table::primeiraPagina() const
{
    const int n = DataSet::primeiraPagina();
    if (paginaDefinida() || !(temRange_ || (mestre_ && mestre_->Active())))
        return n;
    if (mestre_ && mestre_->Active() && !banco().sqlite())
        return std::max(n, kPaginaDetalhePg);
    return std::max(n, kPaginaLimitada);
}

// On PostgreSQL the next page of a walk is on its way while the rows of
// this one are read; SQLite reads in the caller's own time.
void Table::anteveDepois(const Linha& ref, int n)
{
    if (!banco().sqlite())
        buscaVizinhos(ref, n, true, true);
}

bool Table::FindKey(const QVariantList& valores)
{
    emDia();
    CheckBrowseMode();
    const int m = std::min<int>(valores.size(), int(ordem_.size()));
    // One statement per number of key values, kept like the pages'.
    auto texto = [&] {
        QStringList partes;
        for (int i = 0; i < m; ++i)
            partes << ordem_[size_t(i)].expr + QStringLiteral(" = ") + ordem_[size_t(i)].molde;
        return partes.join(QStringLiteral(" AND "));
    };
    auto rows = buscaCacheada(5 | (quint64(m) << 3), texto, valores.mid(0, m), false, 1, Limites::Ambos, m);
    if (rows.empty())
        return false;
    rolaPara(std::move(rows));
    return true;
}

void Table::FindNearest(const QVariantList& valores)
{
    emDia();
    CheckBrowseMode();
    Linhas rows = linhasProximas(valores);
    if (rows.empty()) {
        // Past the end of the order (a prefix after every name): the last
        // row is where it lands, and nothing of the rows before it is read
        // until the cursor goes back.
        vaiAUltimaLinha();
        return;
    }
    const bool fim = int(rows.size()) < PaginaInicial();
    rolaPara(std::move(rows), fim);
}

QVariantList Table::valoresDaOrdemAtual() const
{
    QVariantList v;
    v.reserve(qsizetype(ordem_.size()));
    for (const ColunaOrdem& c : ordem_) {
        if (c.slot < 0 || c.slot >= slotsDados())
            return {};
        v << campos_[size_t(c.slot)]->Value();
    }
    return v;
}

bool Table::carregaProximas(const QVariantList& valores)
{
    Linhas rows = linhasProximas(valores);
    if (rows.empty())
        carregaFim(); // as FindNearest past the last row
    else {
        const bool fim = int(rows.size()) < PaginaInicial();
        posicionaEm(std::move(rows), false, fim);
    }
    return true;
}

bool Table::FindNearestSe(const QVariantList& valores, const std::function<bool(const Registro&)>& aceita)
{
    emDia();
    CheckBrowseMode();
    Linhas rows = linhasProximas(valores);
    if (rows.empty() || !aceita(registroDe(rows.front())))
        return false;
    const bool fim = int(rows.size()) < PaginaInicial();
    rolaPara(std::move(rows), fim);
    return true;
}

// Fewer rows than the search page asked for: the last step reached the
// end of the set, so the cursor knows it stands on the set's last rows.
DataSet::Linhas Table::linhasProximas(const QVariantList& valores)
{
    // A search reads its rows from the engine: the names shown with them
    // come with them, not from what an earlier read knew.
    ConfereNomes();
    const int m = std::min<int>(valores.size(), int(ordem_.size()));
    // SQLite seeks a row value of plain columns only: with an expression
    // (UPPER/COALESCE of a text field) among the values the row comparison
    // would read the whole index. There the search is made of steps in the
    // index order, each one seek: the rows sharing the first m-1 values at
    // or after the last one, then those after each shorter shared prefix.
    int primeiro = 0;
    if (banco().sqlite())
        for (int i = 0; i < m; ++i)
            if (ordem_[size_t(i)].expressao)
                primeiro = m - 1;
    // Leading values equal to what the set holds fixed anyway (a range's
    // shared start, a master link, a field held equal) are equalities, not
    // part of the comparison: SQLite seeks on "a = ? AND (b, c) >= (?, ?)"
    // but walks every row of a from its start on "(a, b, c) >= (...)"
    // beside the range's "a = ?".
    int fixos = 0;
    {
        const int p = std::min(prefixoFixo(), m - 1);
        const QVariantList vm = mestre_ && mestre_->Active() ? valoresMestre() : QVariantList();
        auto fixo = [&](int i) -> QVariant {
            if (i < vm.size())
                return vm[i];
            if (temRange_ && i < rangeInicio_.size() && i < rangeFim_.size() && rangeInicio_[i] == rangeFim_[i])
                return rangeInicio_[i];
            if (filtrado_)
                for (int k = 0; k < camposIguais_.size(); ++k)
                    if (igualNaOrdem(k) == i)
                        return valoresIguais_[k];
            return QVariant();
        };
        while (fixos < p && !valores[fixos].isNull() && fixo(fixos) == valores[fixos])
            ++fixos;
    }
    Linhas rows;
    for (int de = primeiro; de >= (primeiro ? fixos : 0) && int(rows.size()) < PaginaInicial(); --de) {
        const bool passo = de != 0 || primeiro != 0;
        const int ate = passo ? de : m - 1; // values the comparison takes
        const int desde = passo ? de : fixos; // the first compared, equalities before it
        auto texto = [&] {
            QStringList partes, e, v;
            for (int i = 0; i < desde; ++i)
                partes << ordem_[size_t(i)].expr + QStringLiteral(" = ") + ordem_[size_t(i)].molde;
            for (int i = desde; i <= ate; ++i) {
                e << ordem_[size_t(i)].expr;
                v << ordem_[size_t(i)].molde;
            }
            const QString op = de == m - 1 || !passo ? QStringLiteral(" >= ") : QStringLiteral(" > ");
            if (e.size() == 1)
                partes << e[0] + op + v[0];
            else if (e.size() > 1)
                partes << QStringLiteral("(%1)%2(%3)").arg(e.join(QStringLiteral(", ")), op, v.join(QStringLiteral(", ")));
            return partes.join(QStringLiteral(" AND "));
        };
        const quint64 chave = 6 | (quint64(m) << 3) | (quint64(passo ? de + 1 : 0) << 20) | (quint64(desde) << 28);
        auto lidas = buscaCacheada(chave, texto, valores.mid(0, ate + 1), false, PaginaInicial() - int(rows.size()),
                                   Limites::Ambos, desde);
        rows.insert(rows.end(), std::make_move_iterator(lidas.begin()), std::make_move_iterator(lidas.end()));
    }
    return rows;
}

void Table::SetRange(const QVariantList& inicio, const QVariantList& fim)
{
    CheckBrowseMode();
    temRange_ = true;
    rangeInicio_ = inicio;
    rangeFim_ = fim;
    if (Active())
        Refresh();
}

void Table::CancelRange()
{
    if (!temRange_)
        return;
    temRange_ = false;
    rangeInicio_.clear();
    rangeFim_.clear();
    if (Active())
        Refresh();
}

// The condition of a search by field values; its text depends only on the
// fields and the options, so it is built once per shape (comSql).
static QString condicaoLocate(const Banco& b, const DefTabela& d, const QStringList& cs, const QVariantList& valores,
                              LocateOptions op, QVariantList& binds, bool comSql = true)
{
    QStringList partes;
    for (int i = 0; i < cs.size(); ++i) {
        const DefCampo* c = d.campo(cs[i]);
        if (!c)
            throw ErroBanco(QStringLiteral("Campo '%1' não encontrado").arg(cs[i]));
        const bool texto = tipoTexto(c->tipo);
        const QVariant v = valores.value(i);
        const bool parcial = op.partialKey && texto;
        if (parcial)
            binds << qint64(v.toString().size());
        binds << b.paraMotor(v, c->tipo);
        if (!comSql)
            continue;
        QString e = expressaoOrdem(b, b.nomeSql(c->nome), c->tipo, !d.naChave(c->nome), false);
        QString m = expressaoOrdem(b, QStringLiteral("?"), c->tipo, true, false);
        if (op.caseInsensitive && texto) {
            // Accents fold with the case, the same on both engines.
            e = expressaoDobrada(e);
            m = expressaoDobrada(m);
        }
        // substr, not LIKE: the typed text is matched as it stands.
        partes << (parcial ? QStringLiteral("substr(%1, 1, ?) = %2").arg(e, m) : e + QStringLiteral(" = ") + m);
    }
    return partes.join(QStringLiteral(" AND "));
}

bool Table::Locate(const QString& campos, const QVariantList& valores, LocateOptions op)
{
    emDia();
    CheckBrowseMode();
    // A loop locates by the same fields on every row: their list and the
    // search's number in the shape are taken apart and made once for the
    // shape they were numbered in (numbers are never given back there).
    struct Visto {
        QString campos;
        bool semCaixa = false, parcial = false;
        QStringList cs;
        std::weak_ptr<FormaSql> forma;
        quint64 numero = 0;
    };
    thread_local std::array<Visto, 8> vistos;
    thread_local size_t proximoVisto = 0;
    Visto* visto = nullptr;
    for (Visto& v : vistos)
        if (v.semCaixa == op.caseInsensitive && v.parcial == op.partialKey && v.campos == campos) {
            visto = &v;
            break;
        }
    if (!visto) {
        visto = &vistos[proximoVisto++ % vistos.size()];
        *visto = Visto{campos, op.caseInsensitive, op.partialKey, listaCampos(campos), {}, 0};
    }
    const QStringList cs = visto->cs;
    QVariantList binds;
    condicaoLocate(banco(), def(), cs, valores, op, binds, false);
    if (visto->forma.lock().get() != &forma()) {
        visto->numero = numeroDaForma(QStringLiteral("L%1%2|").arg(int(op.caseInsensitive)).arg(int(op.partialKey))
                                      + cs.join(QLatin1Char(';')).toLower());
        visto->forma = forma_;
    }
    const quint64 forma = visto->numero;
    auto texto = [&] {
        QVariantList ignorados;
        return condicaoLocate(banco(), def(), cs, valores, op, ignorados);
    };
    auto rows = buscaCacheada(7 | (forma << 20), texto, binds, false, 1, Limites::Ambos, 0);
    if (rows.empty())
        return false;
    rolaPara(std::move(rows));
    return true;
}

QVariant Table::Lookup(const QString& campos, const QVariantList& valores, const QString& resultado)
{
    Banco& b = banco();
    const DefTabela& d = def();
    b.garanteTabela(d);
    const DefCampo* rc = d.campo(resultado);
    if (!rc)
        throw ErroBanco(QStringLiteral("Campo '%1' não encontrado").arg(resultado));
    const QStringList cs = listaCampos(campos);
    QVariantList binds;
    condicaoLocate(b, d, cs, valores, {}, binds, false);
    const quint64 chave = 8 | (numeroDaForma(QStringLiteral("K|%1|%2").arg(cs.join(QLatin1Char(';')), rc->nome).toLower()) << 20);
    auto& sqls = forma().sqls;
    auto it = sqls.find(chave);
    if (it == sqls.end()) {
        QVariantList ignorados;
        const QString cond = condicaoLocate(b, d, cs, valores, {}, ignorados);
        it = sqls.insert(chave, {QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1").arg(b.nomeSql(rc->nome), b.nomeSql(d.nome), cond),
                                      nullptr, 0, {}});
    }
    if (auto p = lePagina(b, it->sql, binds, 1, 1))
        return p->linhas() ? p->valor(0, 0, rc->tipo) : QVariant();
    QVariant r;
    leQt(b, it->sql, binds, [&](QSqlQuery& q) { r = Banco::doMotor(q.value(0), rc->tipo); });
    return r;
}

int Table::RecordCount()
{
    const Cond c = condicoes();
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1%2")
                            .arg(banco().nomeSql(def().nome), c.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.sql);
    return banco().escalar(sql, c.valores).toInt();
}

void Table::EmptyTable()
{
    Banco& b = banco();
    b.garanteTabela(def());
    executaDireto(b, QStringLiteral("DELETE FROM %1").arg(b.nomeSql(def().nome)));
    if (Active())
        Refresh();
}

bool Table::Exists() { return banco().existeTabela(def().nome); }

void Table::CreateTable()
{
    banco().apagaTabela(def().nome);
    banco().garanteTabela(def());
}

void Table::DeleteTable()
{
    Close();
    banco().apagaTabela(def().nome);
}


} // namespace krav

namespace krav {

const std::vector<char>& Table::slotsImediatos() const { return imediatosEmDia().marcados; }

const Table::Imediatos& Table::imediatosEmDia() const
{
    // What a row handed to a reader is known by and read on from: its key,
    // its order and the keys of look-up fields, besides the hidden slot.
    const int n = slotsDados();
    // What it depends on: the order, the fields (look-ups among them) and
    // the layout read; the key is the table's own.
    Imediatos& c = imediatos_;
    if (c.ordem == ordemPronta_.get() && c.campos == campos_.size() && c.dados == n && c.ordem)
        return c;
    c.ordem = ordemPronta_.get();
    c.campos = campos_.size();
    c.dados = n;
    const DefTabela& d = def();
    // An open cursor's layout has its key's places and its name index made
    // once for every cursor on it.
    const auto leiaute = defAberta_ ? colunasDoLeiaute(defAberta_, banco(), semChave_) : nullptr;
    c.chave = leiaute ? leiaute->chave : lugaresDaChave(d);
    c.marcados = slotsImediatosDe(n, leiaute ? &leiaute->indice : nullptr);
    return c;
}

// Asked at every keystroke of a search: the marks are not copied for it.
const std::vector<int>& Table::slotsDaChave() const { return imediatosEmDia().chave; }

std::vector<char> Table::slotsImediatosDe(int n, const IndiceNomes* indice) const
{
    std::vector<char> r(size_t(n + 1), 0);
    r[size_t(n)] = 1;
    const DefTabela& d = def();
    // the key's places, found just before by imediatosEmDia (the caller)
    for (const int i : imediatos_.chave)
        if (i >= 0 && i < n)
            r[size_t(i)] = 1;
    for (const auto& o : ordem_)
        if (o.slot >= 0 && o.slot <= n)
            r[size_t(o.slot)] = 1;
    for (const auto& f : campos_)
        if (f->FieldKind() == TipoDeCampo::Lookup)
            for (const auto& k : listaCamposGuardada(f->lookup().KeyFields))
                if (const int i = posicaoNoLeiaute(indice, d, k); i >= 0 && i < n)
                    r[size_t(i)] = 1;
    return r;
}

} // namespace krav
