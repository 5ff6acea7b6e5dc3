// Look-up fields on a table (LookupTable): the values of the keys of the
// rows at hand are read together, one keyed read of the table per common
// prefix of the key, and kept in the field's cache; a grid of 30 rows costs
// one read, never a read per row nor a scan of the looked-up table.

#include "data/dataset.h"
#include "data/dataset_interno.h"
#include "data/pagina_bruta.h"

#include <QSet>
#include <algorithm>
#include <QVarLengthArray>

namespace krav {

using namespace cursores;

namespace {

// A key column's values travel in lists of one of these sizes (the last
// value repeated), so a few statements serve every page.
constexpr int kTamanhosLote[] = {8, 32, 128};
constexpr int kMaiorLote = 128;

using Chave = QVarLengthArray<char16_t, 64>;

bool tipoInteiroChave(TipoCampo t) { return t == TipoCampo::Integer || t == TipoCampo::Smallint || t == TipoCampo::AutoInc; }

/// A key built on the stack, looked up without a string of its own.
QString emprestada(const Chave& ck) { return QString::fromRawData(reinterpret_cast<const QChar*>(ck.constData()), ck.size()); }

struct Grupo {
    QVariantList prefixo;      // values of every key field but the last
    QVariantList ultimos;      // values of the last one
    QStringList chaves;        // the cache's key text of each
};

} // namespace

bool DataSet::lookupNaTabela(const Field& f, LookupNaTabela& r) const
{
    // A look-up on a table's cursor reads its table the same way: a keyed
    // read of a table cursor sees the whole table (Table::Lookup).
    const Field::DefLookup& lk = f.lookup();
    const Table* cursor = lk.LookupDataSet ? dynamic_cast<const Table*>(lk.LookupDataSet) : nullptr;
    if (lk.LookupDataSet && !cursor)
        return false;
    const QString& tabela = cursor ? cursor->TableName() : lk.LookupTable;
    if (tabela.isEmpty())
        return false;
    const QStringList campos = listaCamposGuardada(lk.KeyFields);
    const QStringList camposLk = listaCamposGuardada(lk.LookupKeyFields);
    if (campos.isEmpty() || campos.size() != camposLk.size())
        return false;
    const DefTabela* d = Catalogo::global().procura(tabela);
    if (!d)
        return false;
    r.tabela = d;
    r.resultado = d->campo(lk.LookupResultField);
    if (!r.resultado)
        return false;
    r.chaves.clear();
    for (const QString& c : camposLk) {
        const DefCampo* dc = d->campo(c);
        // Only key columns: their values match as they stand on both engines.
        if (!dc || !d->naChave(dc->nome))
            return false;
        r.chaves.push_back(dc);
    }
    r.posicoes.clear();
    for (const QString& c : campos) {
        const Field* k = const_cast<DataSet*>(this)->FindField(c);
        if (!k || k->kind_ != TipoDeCampo::Dados)
            return false;
        r.posicoes.push_back(k->slot_);
    }
    r.banco = cursor ? &cursor->banco() : &banco();
    return true;
}

bool DataSet::lookupEmLote(const Field& f, const QVariantList& atual, const std::vector<Registro>* registros)
{
    LookupNaTabela lk;
    if (!lookupNaTabela(f, lk))
        return false;
    const DefTabela* d = lk.tabela;
    const DefCampo* resultado = lk.resultado;
    const std::vector<const DefCampo*>& defs = lk.chaves;
    const std::vector<int>& posicoes = lk.posicoes;
    const bool unica = posicoes.size() == 1;

    Banco& b = *lk.banco;
    auto& cache = cacheLookup_[f.FieldName()];
    QHash<QString, Grupo> grupos;
    QSet<QString> pedidas;
    // Every row of a page comes through here, most of them with a key
    // seen before: the key's text is made on the stack and copied only
    // when it is asked for.
    auto acrescenta = [&](const QVariantList& vals) {
        if (vals.size() != qsizetype(posicoes.size()))
            return;
        Chave ck;
        qsizetype prefixo = 0; // the key's text up to its last field
        for (int i = 0; i < vals.size(); ++i) {
            const QVariant& v = vals[i];
            if (v.isNull() || !v.isValid() || naoLido(v))
                return;
            acrescentaChave(ck, v);
            if (!unica)
                ck.append(u'\x1f');
            if (i + 2 == vals.size())
                prefixo = ck.size();
        }
        const QString chave = emprestada(ck);
        if (const auto lido = cache.constFind(chave); lido != cache.cend() && lido->ordem == ordemDosNomes_)
            return;
        if (pedidas.contains(chave))
            return;
        const QString propria(chave.constData(), chave.size());
        pedidas.insert(propria);
        Grupo& g = grupos[QString(chave.constData(), prefixo)];
        if (g.ultimos.isEmpty())
            g.prefixo = vals.mid(0, vals.size() - 1);
        g.ultimos << vals.back();
        g.chaves << propria;
    };
    acrescenta(atual);
    QVariantList vals;
    vals.reserve(qsizetype(posicoes.size()));
    if (registros) {
        for (const Registro& r : *registros) {
            vals.clear();
            for (int s : posicoes)
                vals << r.value(s);
            acrescenta(vals);
        }
    } else if (!linhas_.empty()) {
        // The rows the cursor holds from the current one on: what a walk
        // or a screen shows next.
        const size_t fim = std::min(linhas_.size(), pos_ + size_t(kMaiorLote));
        for (size_t i = std::min(pos_, linhas_.size() - 1); i < fim && pedidas.size() < kMaiorLote; ++i) {
            vals.clear();
            for (int s : posicoes)
                vals << valorDe(linhas_[i], s);
            acrescenta(vals);
        }
    }
    if (grupos.isEmpty())
        return true;

    b.garanteTabela(*d);
    const DefCampo* ultimo = defs.back();
    QString onde;
    for (size_t i = 0; i + 1 < defs.size(); ++i)
        onde += QStringLiteral("%1 = ? AND ").arg(b.nomeSql(defs[i]->nome));
    for (auto g = grupos.cbegin(); g != grupos.cend(); ++g) {
        for (qsizetype de = 0; de < g->ultimos.size(); de += kMaiorLote) {
            const qsizetype n = std::min<qsizetype>(kMaiorLote, g->ultimos.size() - de);
            int tamanho = kMaiorLote;
            for (int t : kTamanhosLote)
                if (n <= t) {
                    tamanho = t;
                    break;
                }
            QVariantList binds;
            for (size_t i = 0; i + 1 < defs.size(); ++i)
                binds << b.paraMotor(g->prefixo.value(qsizetype(i)), defs[i]->tipo);
            QHash<QString, qsizetype> porValor; // engine value's text -> index in the group
            for (qsizetype i = 0; i < tamanho; ++i) {
                const qsizetype k = de + std::min<qsizetype>(i, n - 1);
                const QVariant v = b.paraMotor(g->ultimos[k], ultimo->tipo);
                binds << v;
                if (i < n) {
                    Chave t;
                    acrescentaChave(t, Banco::doMotor(v, ultimo->tipo));
                    porValor.insert(QString(reinterpret_cast<const QChar*>(t.constData()), t.size()), k);
                }
            }
            QString marcas = QStringLiteral("?");
            for (int i = 1; i < tamanho; ++i)
                marcas += QStringLiteral(", ?");
            const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4%1 IN (%5)")
                                    .arg(b.nomeSql(ultimo->nome), b.nomeSql(resultado->nome), b.nomeSql(d->nome), onde, marcas);
            QHash<qsizetype, QVariant> achados;
            auto guarda = [&](const QVariant& chave, const QVariant& valor) {
                Chave t;
                acrescentaChave(t, chave);
                auto it = porValor.constFind(emprestada(t));
                if (it != porValor.cend())
                    achados.insert(*it, valor);
            };
            if (auto p = lePagina(b, sql, binds, 2, tamanho)) {
                for (int i = 0; i < p->linhas(); ++i)
                    guarda(p->valor(i, 0, ultimo->tipo), p->valor(i, 1, resultado->tipo));
            } else {
                leQt(b, sql, binds, [&](QSqlQuery& q) {
                    guarda(Banco::doMotor(q.value(0), ultimo->tipo), Banco::doMotor(q.value(1), resultado->tipo));
                });
            }
            if (cache.size() > 10000)
                cacheLookup_.esvazia(cache);
            for (qsizetype k = de; k < de + n; ++k)
                cache.insert(g->chaves[k], NomeLido{achados.value(k), ordemDosNomes_});
        }
    }
    return true;
}

void DataSet::guardaLookupsJuntos(const Linhas& linhas, const std::vector<LookupJunto>& juntos, int primeira)
{
    nomesPorConferir_ = false;
    nomesDaPagina_ = {};
    // whether every row is of one page and had its names put in
    bool todas = !linhas.empty() && linhas.front().pagina;
    for (const LookupJunto& j : juntos) {
        const int coluna = primeira + j.coluna;
        auto& cache = cacheLookup_[j.campo];
        const bool unica = j.posicoes.size() == 1;
        const bool texto = j.tipo == TipoCampo::String || j.tipo == TipoCampo::Memo;
        for (const Linha& l : linhas) {
            if (!l.pagina || l.pagina->colunas() != primeira + int(juntos.size())) {
                todas = false;
                continue;
            }
            todas = todas && l.pagina == linhas.front().pagina;
            // The key's text as valorLookup makes it from the row's fields. A
            // key with a null part is left to the keyed read, which matches
            // a stored empty value.
            Chave ck;
            bool inteira = true;
            for (int s : j.posicoes) {
                // An integer key writes its digits from the cell, as
                // valorLookup does for the row it stands on.
                if (s >= 0 && s < nDados_ && tipoInteiroChave(campos_[size_t(s)]->tipo_))
                    if (const int c = l.pagina->colunaDe(s); c >= 0) {
                        if (l.pagina->nulo(l.indice, c)) {
                            inteira = false;
                            break;
                        }
                        acrescentaInteiro(ck, l.pagina->inteiroEm(l.indice, c));
                        if (!unica)
                            ck.append(u'\x1f');
                        continue;
                    }
                const QVariant v = valorDe(l, s);
                if (v.isNull() || !v.isValid() || naoLido(v)) {
                    inteira = false;
                    break;
                }
                acrescentaChave(ck, v);
                if (!unica)
                    ck.append(u'\x1f');
            }
            if (!inteira)
                continue;
            // Most keys of a page repeat: their text is copied only once, and
            // a name the cache already holds as read (kept over a change of
            // order too) is confirmed, not made again.
            auto it = cache.find(emprestada(ck));
            if (it != cache.end() && texto && it->valor.typeId() == QMetaType::QString
                && l.pagina->mesmoTextoAscii(l.indice, coluna, *static_cast<const QString*>(it->valor.constData()))) {
                it->ordem = ordemDosNomes_;
                continue;
            }
            QVariant valor = l.pagina->valor(l.indice, coluna, j.tipo);
            if (it != cache.end()) {
                *it = NomeLido{std::move(valor), ordemDosNomes_};
                continue;
            }
            if (cache.size() > 10000) {
                cacheLookup_.esvazia(cache);
                todas = false;
            }
            cache.insert(QString(reinterpret_cast<const QChar*>(ck.constData()), ck.size()),
                         NomeLido{std::move(valor), ordemDosNomes_});
        }
    }
    if (todas) {
        nomesDaPagina_ = {linhas.front().pagina, ordemDosNomes_, cacheLookup_.versao, {}};
        for (const LookupJunto& j : juntos)
            nomesDaPagina_.campos.push_back(j.campo);
    }
}

bool DataSet::lookupsEsquecidos(const std::vector<LookupJunto>& juntos) const
{
    if (nomesPorConferir_)
        return true;
    for (const LookupJunto& j : juntos) {
        auto it = cacheLookup_.constFind(j.campo);
        if (it == cacheLookup_.cend() || it->isEmpty())
            return true;
    }
    return false;
}

void DataSet::antecipaLookups(const std::vector<Registro>& linhas)
{
    if (linhas.empty())
        return;
    // Rows of the page that brought their names, handed out before any
    // change of order or of the caches: every name is in the cache.
    NomesDaPagina& n = nomesDaPagina_;
    if (n.pagina && (n.ordem != ordemDosNomes_ || n.versao != cacheLookup_.versao || nomesPorConferir_))
        n = {};
    const bool daPagina = n.pagina && std::all_of(linhas.begin(), linhas.end(), [&](const Registro& r) {
        const PaginaBruta* p = nullptr;
        int indice = 0;
        return origemDe(r, p, indice) && p == n.pagina.get();
    });
    for (const auto& f : campos_)
        if (f->kind_ == TipoDeCampo::Lookup
            && !(daPagina && std::find(n.campos.begin(), n.campos.end(), f->FieldName()) != n.campos.end()))
            lookupEmLote(*f, {}, &linhas);
}

} // namespace krav
