#include "data/catalogo.h"
#include "data/textos_por_endereco.h"
#include "data/chave_tabela.h"

#include <QHash>

#include <stdexcept>
#include <utility>

namespace krav {

QString chaveTabela(const QString& nome)
{
    // A module's creation asks for dozens of tables in turn: every name
    // seen keeps its key, so none is folded to lower case twice. A copy of
    // the name is kept, of its own: the text asked may be borrowed. Names
    // are the catalogue's and a few made ones (monthly tables): the bound
    // only guards against a run that makes names without end.
    thread_local QHash<QString, QString> feitas;
    if (const auto it = feitas.constFind(nome); it != feitas.cend())
        return it.value();
    if (feitas.size() >= 4096)
        feitas.clear();
    return feitas.insert(QString(nome.constData(), nome.size()), nome.toLower()).value();
}

// Qt folds case one code unit at a time: names of other lengths never
// match, and most of a table's names are passed over by their length alone.
namespace {
// `a` and `b`, of one length, are one name in any case. Names of a length
// are many in a wide table: two whose first letters are plain letters or
// digits that differ in any case are told apart before the full comparison.
bool mesmoNome(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    if (!a.isEmpty()) {
        const char16_t x = a.front().unicode(), y = b.front().unicode();
        const auto minuscula = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (x < 0x80 && y < 0x80 && minuscula(x) != minuscula(y))
            return false;
    }
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

const DefCampo* DefTabela::campo(const QString& n) const
{
    for (const auto& c : campos)
        if (mesmoNome(c.nome, n))
            return &c;
    return nullptr;
}

int DefTabela::posicao(const QString& n) const
{
    for (size_t i = 0; i < campos.size(); ++i)
        if (mesmoNome(campos[i].nome, n))
            return int(i);
    return -1;
}

const DefIndice* DefTabela::indice(const QString& n) const
{
    for (const auto& i : indices)
        if (i.nome.compare(n, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

bool DefTabela::naChave(const QString& c) const
{
    for (const auto& k : chave)
        if (k.compare(c, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

static bool mesmaLista(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

const DefIndice* DefTabela::indicePorCampos(const QStringList& cs) const
{
    for (const auto& i : indices)
        if (mesmaLista(i.campos, cs))
            return &i;
    return nullptr;
}

static QStringList lista(const QString& s)
{
    QStringList r;
    for (const auto& p : s.split(';', Qt::SkipEmptyParts))
        r << p.trimmed();
    return r;
}

Tabela& Tabela::campo(const QString& nome, TipoCampo tipo, int tamanho, bool obrigatorio)
{
    if (tipo == TipoCampo::String && tamanho <= 0)
        tamanho = 20;
    d_.campos.push_back({nome, tipo, tamanho, obrigatorio});
    return *this;
}

Tabela& Tabela::chave(const QString& campos)
{
    d_.chave = lista(campos);
    return *this;
}

Tabela& Tabela::indice(const QString& nome, const QString& campos, bool semCaixa, bool unico)
{
    d_.indices.push_back({nome, lista(campos), semCaixa, unico});
    return *this;
}

std::vector<DefCampo> camposCompactos(const QString& texto)
{
    std::vector<DefCampo> r;
    for (const auto& item : texto.split(';', Qt::SkipEmptyParts)) {
        const QString t = item.trimmed();
        const int dp = t.lastIndexOf(':');
        if (dp <= 0)
            throw std::invalid_argument(("campo sem tipo: " + t).toStdString());
        DefCampo c;
        c.nome = t.left(dp).trimmed();
        QString cod = t.mid(dp + 1).trimmed().toUpper();
        if (cod.endsWith('!')) {
            c.obrigatorio = true;
            cod.chop(1);
        }
        if (cod == "SI") c.tipo = TipoCampo::Smallint;
        else if (cod == "I") c.tipo = TipoCampo::Integer;
        else if (cod == "A") c.tipo = TipoCampo::AutoInc;
        else if (cod == "F") c.tipo = TipoCampo::Float;
        else if (cod == "C") c.tipo = TipoCampo::Currency;
        else if (cod == "N") c.tipo = TipoCampo::BCD;
        else if (cod == "D") c.tipo = TipoCampo::Date;
        else if (cod == "T") c.tipo = TipoCampo::Time;
        else if (cod == "DT") c.tipo = TipoCampo::DateTime;
        else if (cod == "B") c.tipo = TipoCampo::Boolean;
        else if (cod == "M") c.tipo = TipoCampo::Memo;
        else if (cod == "G") c.tipo = TipoCampo::Blob;
        else if (cod.startsWith('S')) {
            c.tipo = TipoCampo::String;
            bool ok = true;
            c.tamanho = cod.size() > 1 ? cod.mid(1).toInt(&ok) : 20;
            if (!ok || c.tamanho <= 0)
                throw std::invalid_argument(("tamanho inválido: " + t).toStdString());
        } else
            throw std::invalid_argument(("tipo desconhecido: " + t).toStdString());
        r.push_back(c);
    }
    return r;
}

Catalogo& Catalogo::global()
{
    static Catalogo c;
    return c;
}

void Catalogo::define(const DefTabela& t)
{
    std::lock_guard g(m_);
    tabelas_.insert(t.nome.toLower(), std::make_shared<DefTabela>(t));
    geracao_.fetch_add(1, std::memory_order_acq_rel);
}

const DefTabela* Catalogo::procura(const QString& nome) const
{
    // A module's creation asks for its tables by name a hundred times, each
    // a case fold, a lock and a look-up: the global catalogue's answer
    // (known or not) is kept per name as asked while nothing is declared.
    // The same pointer the look-up would give, valid as long as that was.
    if (this != &global())
        return procuraNoMapa(nome);
    struct Achada {
        quint64 geracao;
        const DefTabela* def;
    };
    thread_local QHash<QString, Achada> achadas;
    // The names a module's cursors were made with, found by their address
    // before they are hashed (the invoice module's alone are some seventy).
    thread_local TextosPorEndereco<Achada, 128> recentes;
    const quint64 g = geracao_.load(std::memory_order_acquire);
    if (const Achada* a = recentes.acha(nome); a && a->geracao == g)
        return a->def;
    if (const auto it = achadas.constFind(nome); it != achadas.cend() && it->geracao == g) {
        recentes.lembra(nome, *it);
        return it->def;
    }
    const DefTabela* d = procuraNoMapa(nome);
    if (achadas.size() >= 4096)
        achadas.clear();
    achadas.insert(QString(nome.constData(), nome.size()), Achada{g, d});
    recentes.lembra(nome, Achada{g, d});
    return d;
}

const DefTabela* Catalogo::procuraNoMapa(const QString& nome) const
{
    const QString chave = chaveTabela(nome);
    std::lock_guard g(m_);
    auto it = tabelas_.find(chave);
    return it == tabelas_.end() ? nullptr : it.value().get();
}

std::shared_ptr<const DefTabela> Catalogo::compartilhada(const QString& nome) const
{
    const QString chave = chaveTabela(nome);
    std::lock_guard g(m_);
    auto it = tabelas_.find(chave);
    if (it == tabelas_.end())
        throw std::runtime_error(("Tabela desconhecida: " + nome).toStdString());
    return it.value();
}

const DefTabela& Catalogo::obtem(const QString& nome) const
{
    if (auto t = procura(nome))
        return *t;
    throw std::runtime_error(("Tabela desconhecida: " + nome).toStdString());
}

const DefTabela& Catalogo::defineComo(const QString& nome, const QString& modelo)
{
    DefTabela t = obtem(modelo);
    t.nome = nome;
    if (auto atual = procura(nome))
        return *atual;
    define(t);
    return obtem(nome);
}

QStringList Catalogo::nomes() const
{
    std::lock_guard g(m_);
    QStringList r;
    for (const auto& t : tabelas_)
        r << t->nome;
    return r;
}

QString nomeTipo(TipoCampo t)
{
    switch (t) {
    case TipoCampo::String: return "String";
    case TipoCampo::Smallint: return "Smallint";
    case TipoCampo::Integer: return "Integer";
    case TipoCampo::AutoInc: return "AutoInc";
    case TipoCampo::Float: return "Float";
    case TipoCampo::Currency: return "Currency";
    case TipoCampo::BCD: return "BCD";
    case TipoCampo::Date: return "Date";
    case TipoCampo::Time: return "Time";
    case TipoCampo::DateTime: return "DateTime";
    case TipoCampo::Boolean: return "Boolean";
    case TipoCampo::Memo: return "Memo";
    case TipoCampo::Blob: return "Blob";
    }
    return {};
}

bool tipoTexto(TipoCampo t) { return t == TipoCampo::String || t == TipoCampo::Memo; }

bool tipoNumerico(TipoCampo t)
{
    switch (t) {
    case TipoCampo::Smallint:
    case TipoCampo::Integer:
    case TipoCampo::AutoInc:
    case TipoCampo::Float:
    case TipoCampo::Currency:
    case TipoCampo::BCD:
        return true;
    default:
        return false;
    }
}

} // namespace krav
