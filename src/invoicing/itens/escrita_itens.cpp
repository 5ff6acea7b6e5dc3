#include "invoicing/itens/escrita_itens.h"

#include "data/banco.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/motor_direto.h"

#include <sqlite3.h>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <mutex>
#include <type_traits>

namespace krav {

namespace {

/// A written value as the engine stores the column's type.
QVariant valorMotor(Banco& b, const CamposEscritos::Valor& v, TipoCampo tipo)
{
    // Amounts to number columns, nearly every written field, go as they
    // are: the engine's form of a double is the double.
    if (tipo == TipoCampo::Float || tipo == TipoCampo::Currency || tipo == TipoCampo::BCD) {
        if (const Moeda* x = std::get_if<Moeda>(&v))
            return QVariant(x->paraDouble());
        if (const double* x = std::get_if<double>(&v))
            return QVariant(*x);
    }
    const QVariant x = std::visit(
        [](const auto& y) -> QVariant {
            using T = std::decay_t<decltype(y)>;
            if constexpr (std::is_same_v<T, Moeda>)
                return y.paraDouble();
            else
                return QVariant::fromValue(y);
        },
        v);
    return b.paraMotor(x, tipo);
}

/// Whether writing `v` to a column of type `tipo` would store what `g`
/// holds. Only numbers to number columns and texts to text columns are
/// compared; anything else counts as a change and is written.
bool guardaOMesmo(const ValorGuardado& g, const CamposEscritos::Valor& v, TipoCampo tipo)
{
    if (g.nulo)
        return false;
    switch (tipo) {
    case TipoCampo::Float:
    case TipoCampo::Currency:
    case TipoCampo::BCD:
    case TipoCampo::Smallint:
    case TipoCampo::Integer:
        if (const Moeda* x = std::get_if<Moeda>(&v))
            return x->paraDouble() == g.numero;
        if (const double* x = std::get_if<double>(&v))
            return *x == g.numero;
        return false;
    case TipoCampo::String:
        if (const QString* x = std::get_if<QString>(&v))
            return *x == g.texto;
        return false;
    default:
        return false;
    }
}

/// A statement's shape as a writer works it out, kept for the next writer
/// of the same list; the layout is held so that its address names it.
struct FormaPronta {
    std::shared_ptr<const DefTabela> layout;
    std::vector<QString> nomes;
    std::vector<std::optional<TipoCampo>> tipos;
    std::vector<int> guardada;
    QString atualiza, insere;
};
std::mutex g_formasM;
QHash<QString, FormaPronta> g_formas;

// The writers' statements begin with this, so that no other code of the
// program shares them through the connection's kept statements: what one
// of them holds bound is then known to be what a writer bound last.
const QString kMarcaEscrita = QStringLiteral("/* escrita de itens */ ");

} // namespace

/// What a writers' kept statement holds bound, parameter by parameter: a
/// document's rows share their key and most of their codes and zeros, so
/// a value the row before bound is not bound again (SQLite keeps a
/// statement's values across its runs). Texts are bound from here, in
/// place; a parameter is written here only as it is bound.
struct LigadasSqlite {
    struct Valor {
        enum class Tipo : quint8 { Nenhum, Real, Inteiro, Texto } tipo = Tipo::Nenhum;
        quint64 bits = 0; // a real's bits or an integer
        std::string texto;
    };
    quint64 geracao = 0;
    // Sized once: texts are bound from their place.
    std::unique_ptr<Valor[]> valores;
    int quantos = 0;
};

namespace {

/// The record of statement `st` of a connection at generation `geracao`,
/// shared by every writer that runs it (a new one knows nothing bound).
std::shared_ptr<LigadasSqlite> ligadasDe(sqlite3_stmt* st, quint64 geracao)
{
    thread_local std::unordered_map<sqlite3_stmt*, std::shared_ptr<LigadasSqlite>> registro;
    std::shared_ptr<LigadasSqlite>& l = registro[st];
    if (l && l->geracao == geracao)
        return l;
    // A statement let go (its generation gone) leaves its record behind:
    // those no writer holds are dropped now and then. Its statement, if it
    // still lives, is bound anew by the next writer, which knows nothing.
    if (registro.size() > 256)
        for (auto it = registro.begin(); it != registro.end();)
            it = it->first != st && it->second.use_count() == 1 ? registro.erase(it) : std::next(it);
    l = std::make_shared<LigadasSqlite>();
    l->geracao = geracao;
    l->quantos = sqlite3_bind_parameter_count(st);
    l->valores = std::make_unique<LigadasSqlite::Valor[]>(size_t(l->quantos));
    return l;
}

/// Binds `x` to parameter `k` unless the statement holds it already.
void ligaReal(sqlite3_stmt* st, LigadasSqlite& l, int k, double x)
{
    LigadasSqlite::Valor& v = l.valores[size_t(k - 1)];
    const quint64 bits = std::bit_cast<quint64>(x);
    if (v.tipo == LigadasSqlite::Valor::Tipo::Real && v.bits == bits)
        return;
    v.tipo = LigadasSqlite::Valor::Tipo::Nenhum;
    if (sqlite3_bind_double(st, k, x) == SQLITE_OK) {
        v.tipo = LigadasSqlite::Valor::Tipo::Real;
        v.bits = bits;
    }
}

void ligaInteiro(sqlite3_stmt* st, LigadasSqlite& l, int k, qint64 x)
{
    LigadasSqlite::Valor& v = l.valores[size_t(k - 1)];
    if (v.tipo == LigadasSqlite::Valor::Tipo::Inteiro && v.bits == quint64(x))
        return;
    v.tipo = LigadasSqlite::Valor::Tipo::Nenhum;
    if (sqlite3_bind_int64(st, k, x) == SQLITE_OK) {
        v.tipo = LigadasSqlite::Valor::Tipo::Inteiro;
        v.bits = quint64(x);
    }
}

/// `texto`: plain ASCII or UTF-8 without NUL, `n` bytes.
void ligaTexto(sqlite3_stmt* st, LigadasSqlite& l, int k, const char* texto, size_t n)
{
    LigadasSqlite::Valor& v = l.valores[size_t(k - 1)];
    if (v.tipo == LigadasSqlite::Valor::Tipo::Texto && v.texto.size() == n && std::memcmp(v.texto.data(), texto, n) == 0)
        return;
    v.tipo = LigadasSqlite::Valor::Tipo::Nenhum;
    v.texto.assign(texto, n);
    if (sqlite3_bind_text(st, k, v.texto.data(), int(n), SQLITE_STATIC) == SQLITE_OK)
        v.tipo = LigadasSqlite::Valor::Tipo::Texto;
}

} // namespace

ColunasGuardadas::ColunasGuardadas(const QString& tabela, const QStringList& colunas, const QStringList& jaLidas,
                                   int primeiraLida)
{
    const DefTabela& def = Catalogo::global().obtem(tabela);
    for (const QString& nome : colunas) {
        const DefCampo* c = def.campo(nome);
        if (!c || indice_.contains(c->nome.toLower()))
            continue;
        Forma f = Forma::Nenhuma;
        switch (c->tipo) {
        case TipoCampo::Float:
        case TipoCampo::Currency:
        case TipoCampo::BCD:
        case TipoCampo::Smallint:
        case TipoCampo::Integer: f = Forma::Numero; break;
        case TipoCampo::String: f = Forma::Texto; break;
        default: break;
        }
        indice_.insert(c->nome.toLower(), int(formas_.size()));
        assinatura_ += c->nome;
        assinatura_ += QChar(0x1e);
        formas_.push_back(f);
        qsizetype lida = -1;
        for (qsizetype k = 0; lida < 0 && k < jaLidas.size(); ++k)
            if (jaLidas[k].compare(c->nome, Qt::CaseInsensitive) == 0)
                lida = k;
        if (lida >= 0) {
            lugares_.push_back(primeiraLida + int(lida));
        } else {
            lugares_.push_back(-1 - int(colunas_.size()));
            colunas_ << c->nome;
        }
    }
}

LinhaGuardada ColunasGuardadas::le(const LinhaConsulta& linha, int primeira) const
{
    LinhaGuardada r;
    leEm(linha, primeira, r);
    return r;
}

void ColunasGuardadas::leEm(const LinhaConsulta& linha, int primeira, std::vector<ValorGuardado>& destino) const
{
    const size_t inicio = destino.size();
    destino.resize(inicio + formas_.size());
    ValorGuardado* r = destino.data() + inicio;
    for (size_t i = 0; i < formas_.size(); ++i) {
        const int k = lugares_[i] >= 0 ? lugares_[i] : primeira - 1 - lugares_[i];
        if (formas_[i] == Forma::Nenhuma || linha.nulo(k))
            continue;
        ValorGuardado& g = r[i];
        g.nulo = false;
        if (formas_[i] == Forma::Numero)
            g.numero = linha.real(k);
        else
            g.texto = linha.texto(k);
    }
}

EscritaLinhasItens::EscritaLinhasItens(Banco& b, QString tabela, QVariantList chave, bool criaSeFaltar,
                                       const ColunasGuardadas* guardadas)
    : b_(b), tabela_(std::move(tabela)), chave_(std::move(chave)), criaSeFaltar_(criaSeFaltar), guardadas_(guardadas)
{
    if (!b_.sqlite())
        return;
    for (const QVariant& v : chave_) {
        ParteChave p;
        const int tipo = v.typeId();
        if (v.isNull()) {
            chaveSqlite_.clear();
            return;
        }
        if (tipo == QMetaType::Int || tipo == QMetaType::LongLong) {
            p.numero = v.toLongLong();
        } else if (tipo == QMetaType::QString && !static_cast<const QString*>(v.constData())->contains(QChar(0))) {
            p.texto = true;
            p.utf8 = static_cast<const QString*>(v.constData())->toUtf8();
        } else {
            chaveSqlite_.clear();
            return;
        }
        chaveSqlite_.push_back(std::move(p));
    }
}

EscritaLinhasItens::Forma&
EscritaLinhasItens::forma(const std::vector<std::pair<QString, CamposEscritos::Valor>>& lista)
{
    const auto serve = [&](const Forma& f) {
        if (f.nomes.size() != lista.size())
            return false;
        for (size_t i = 0; i < lista.size(); ++i) {
            // The engine names its fields with the same literals item
            // after item: the same text in the same place is the same name.
            const QString& a = lista[i].first;
            const QString& b = f.nomes[i];
            if (a.constData() == b.constData() && a.size() == b.size())
                continue;
            if (a != b)
                return false;
        }
        return true;
    };
    // Items mostly write what the one before wrote.
    if (ultima_ < formas_.size() && serve(formas_[ultima_]))
        return formas_[ultima_];
    for (size_t i = 0; i < formas_.size(); ++i)
        if (serve(formas_[i])) {
            ultima_ = i;
            return formas_[i];
        }

    // The same lists come document after document, each to a writer of
    // its own: the statement's shape is looked up by what it is made of
    // (the table's layout as it stands, the columns read with the rows,
    // the names) instead of being worked out again.
    const std::shared_ptr<const DefTabela> layout = Catalogo::global().compartilhada(tabela_);
    if (!layout)
        Catalogo::global().obtem(tabela_); // the unknown table's error
    QString chave = tabela_;
    chave += QChar(0x1f);
    chave += QString::number(quintptr(layout.get()), 16);
    chave += QChar(0x1f);
    if (guardadas_)
        chave += guardadas_->assinatura();
    for (const auto& [nome, valor] : lista) {
        chave += QChar(0x1f);
        chave += nome;
    }
    {
        std::lock_guard trava(g_formasM);
        const auto it = g_formas.constFind(chave);
        if (it != g_formas.cend() && it->layout == layout) {
            Forma f;
            f.nomes = it->nomes;
            f.tipos = it->tipos;
            f.guardada = it->guardada;
            f.atualiza = it->atualiza;
            f.insere = it->insere;
            formas_.push_back(std::move(f));
            ultima_ = formas_.size() - 1;
            return formas_.back();
        }
    }

    const DefTabela& def = *layout;
    Forma f;
    QStringList sets, colunas;
    for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Num_Item"})
        colunas << QString::fromLatin1(k);
    for (const auto& [nome, valor] : lista) {
        f.nomes.push_back(nome);
        const DefCampo* c = def.campo(nome);
        f.tipos.push_back(c ? std::optional(c->tipo) : std::nullopt);
        f.guardada.push_back(c && guardadas_ ? guardadas_->indice(c->nome) : -1);
        if (!c)
            continue;
        sets << b_.nomeSql(c->nome) + QStringLiteral(" = ?");
        colunas << b_.nomeSql(c->nome);
    }
    if (!sets.isEmpty()) {
        f.atualiza = kMarcaEscrita + QStringLiteral("UPDATE %1 SET %2 WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? "
                                                    "AND Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item = ?")
                                         .arg(tabela_, sets.join(QStringLiteral(", ")));
        f.insere = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(tabela_, colunas.join(QStringLiteral(", ")),
                            QStringList(colunas.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    }
    {
        std::lock_guard trava(g_formasM);
        // Bounded: lists are few, but names built on the spot could make many.
        if (g_formas.size() > 512)
            g_formas.clear();
        g_formas.insert(chave, FormaPronta{layout, f.nomes, f.tipos, f.guardada, f.atualiza, f.insere});
    }
    formas_.push_back(std::move(f));
    ultima_ = formas_.size() - 1;
    return formas_.back();
}

int EscritaLinhasItens::atualizaSqlite(Forma& f, int numItem, const Lista& lista, const std::vector<size_t>* escolhidos)
{
    if (!f.sentenca || f.geracao != b_.geracaoSqlite()) {
        f.sentenca = b_.preparaSqlite(f.atualiza);
        f.geracao = b_.geracaoSqlite();
        f.ligadas = ligadasDe(f.sentenca, f.geracao);
    }
    sqlite3_stmt* st = f.sentenca;
    LigadasSqlite& l = *f.ligadas;
    // Every parameter is bound below (or holds already what it would be
    // bound), the fields first, then the key.
    int k = 0;
    char ascii[256];
    for (size_t j = 0; j < f.nomes.size(); ++j) {
        if (!f.tipos[j])
            continue;
        ++k;
        const TipoCampo t = *f.tipos[j];
        const auto& v = lista[escolhidos ? (*escolhidos)[j] : j].second;
        if (t == TipoCampo::Float || t == TipoCampo::Currency || t == TipoCampo::BCD) {
            if (const Moeda* x = std::get_if<Moeda>(&v)) {
                ligaReal(st, l, k, x->paraDouble());
                continue;
            }
            if (const double* x = std::get_if<double>(&v)) {
                ligaReal(st, l, k, *x);
                continue;
            }
        } else if (t == TipoCampo::String || t == TipoCampo::Memo) {
            // Anything but short plain ASCII (a NUL among it, refused there)
            // goes the general way below.
            const QString* x = std::get_if<QString>(&v);
            if (x && size_t(x->size()) <= sizeof ascii) {
                // constData, not utf16: a literal's text would be copied to
                // end it with a NUL.
                const QChar* u = x->constData();
                const qsizetype n = x->size();
                qsizetype c = 0;
                while (c < n && u[c].unicode() < 0x80 && u[c].unicode() != 0) {
                    ascii[c] = char(u[c].unicode());
                    ++c;
                }
                if (c == n) {
                    ligaTexto(st, l, k, ascii, size_t(n));
                    continue;
                }
            }
        } else if (t == TipoCampo::Boolean) {
            if (const bool* x = std::get_if<bool>(&v)) {
                ligaInteiro(st, l, k, *x ? 1 : 0);
                continue;
            }
        }
        l.valores[size_t(k - 1)].tipo = LigadasSqlite::Valor::Tipo::Nenhum;
        ligaSqlite(b_, st, {valorMotor(b_, v, t)}, k);
    }
    if (chaveSqlite_.empty()) {
        for (int c = 0; c < int(chave_.size()); ++c)
            l.valores[size_t(k + c)].tipo = LigadasSqlite::Valor::Tipo::Nenhum;
        ligaSqlite(b_, st, chave_, k + 1);
    } else {
        for (size_t c = 0; c < chaveSqlite_.size(); ++c) {
            const ParteChave& p = chaveSqlite_[c];
            if (p.texto)
                ligaTexto(st, l, k + 1 + int(c), p.utf8.constData(), size_t(p.utf8.size()));
            else
                ligaInteiro(st, l, k + 1 + int(c), p.numero);
        }
    }
    ligaInteiro(st, l, k + 1 + int(chave_.size()), numItem);
    return executaSqlite(b_, st);
}

void EscritaLinhasItens::grava(int numItem, const CamposEscritos& campos)
{
    if (!campos.vazio())
        gravaLista(numItem, campos.lista(), criaSeFaltar_);
}

bool EscritaLinhasItens::gravaMudados(int numItem, const CamposEscritos& campos, const LinhaGuardada* atual)
{
    // A row read without values is still a row read.
    static const ValorGuardado nenhum;
    if (!atual)
        return gravaMudados(numItem, campos, nullptr, 0);
    return gravaMudados(numItem, campos, atual->empty() ? &nenhum : atual->data(), atual->size());
}

bool EscritaLinhasItens::gravaMudados(int numItem, const CamposEscritos& campos, const ValorGuardado* atual, size_t n)
{
    if (campos.vazio())
        return false;
    const auto& lista = campos.lista();
    if (!atual || !guardadas_)
        return gravaLista(numItem, lista, criaSeFaltar_);
    const size_t cheia = size_t(&forma(lista) - formas_.data());
    std::vector<size_t>& mudados = mudados_;
    mudados.clear();
    size_t gravaveis = 0;
    quint64 mascara = 0;
    {
        const Forma& f = formas_[cheia];
        for (size_t i = 0; i < lista.size(); ++i) {
            if (!f.tipos[i])
                continue;
            ++gravaveis;
            const int g = f.guardada[i];
            if (g < 0 || size_t(g) >= n || !guardaOMesmo(atual[size_t(g)], lista[i].second, *f.tipos[i])) {
                mudados.push_back(i);
                if (i < 64)
                    mascara |= quint64(1) << i;
            }
        }
    }
    if (mudados.empty())
        return false;
    if (mudados.size() == gravaveis)
        return gravaForma(formas_[cheia], numItem, lista, criaSeFaltar_);
    // Rows mostly differ in the same fields: the statement of each set of
    // changed fields is found by its mask, without comparing names.
    size_t indice = formas_.size();
    if (lista.size() <= 64)
        for (const auto& [m, k] : formas_[cheia].partes)
            if (m == mascara) {
                indice = k;
                break;
            }
    if (indice == formas_.size()) {
        Lista parte;
        parte.reserve(mudados.size());
        for (size_t i : mudados)
            parte.push_back(lista[i]);
        indice = size_t(&forma(parte) - formas_.data());
        if (lista.size() <= 64)
            formas_[cheia].partes.emplace_back(mascara, indice);
        // The full list stays the one tried first for the next row.
        ultima_ = cheia;
    }
    // A row read a moment ago is there; were it gone, it is created whole,
    // not with only the fields that differed.
    if (gravaForma(formas_[indice], numItem, lista, false, &mudados))
        return true;
    return criaSeFaltar_ && gravaForma(formas_[cheia], numItem, lista, true);
}

bool EscritaLinhasItens::gravaLista(int numItem, const Lista& lista, bool cria)
{
    return gravaForma(forma(lista), numItem, lista, cria);
}

bool EscritaLinhasItens::gravaForma(Forma& f, int numItem, const Lista& lista, bool cria,
                                    const std::vector<size_t>* escolhidos)
{
    if (f.atualiza.isEmpty())
        return false;
    if (b_.sqlite()) {
        if (atualizaSqlite(f, numItem, lista, escolhidos) > 0)
            return true;
        if (!cria)
            return false;
    }
    QVariantList valores;
    valores.reserve(qsizetype(f.nomes.size()) + chave_.size() + 1);
    for (size_t j = 0; j < f.nomes.size(); ++j)
        if (f.tipos[j])
            valores << valorMotor(b_, lista[escolhidos ? (*escolhidos)[j] : j].second, *f.tipos[j]);
    const qsizetype nCampos = valores.size();
    valores << chave_ << numItem;
    if (!b_.sqlite()) {
        if (executaDireto(b_, f.atualiza, valores) > 0)
            return true;
        if (!cria)
            return false;
    }
    // The insert's order: the key first, then the fields.
    QVariantList k = valores.mid(nCampos);
    k << valores.mid(0, nCampos);
    executaDireto(b_, f.insere, k);
    return true;
}

} // namespace krav
