/*
 * Builds table layouts from compact text, hands them to the global catalogue and hooks extra work
 * into a cursor's opening. The hooks go through BeforeOpen, which antesDeAbrir wraps so that
 * earlier handlers still run. ParametrosDoMestre joins that hook with the master's notices: a
 * notice refreshes the open query, and the hook copies the master's fields into its parameters.
 */
#include "data/modulos/apoio_modulos.h"

#include <utility>

namespace krav {

DefTabela tabelaCompacta(const QString& nome, const QString& campos, const QString& chave,
                         std::vector<DefIndice> indices)
{
    DefTabela t;
    t.nome = nome;
    t.campos = camposCompactos(campos);
    // Empty parts are skipped, so a doubled or trailing ';' adds no blank key field.
    t.chave = chave.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    t.indices = std::move(indices);
    return t;
}

DefIndice indiceCompacto(const QString& nome, const QString& campos, bool semCaixa)
{
    DefIndice i;
    i.nome = nome;
    i.campos = campos.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    i.semCaixa = semCaixa;
    return i;
}

void defineCompacta(const QString& nome, const char* campos, const QString& chave, std::vector<DefIndice> indices)
{
    Catalogo::global().define(tabelaCompacta(nome, QString::fromLatin1(campos), chave, std::move(indices)));
}

void defineSeAusente(const DefTabela& t)
{
    if (!Catalogo::global().procura(t.nome))
        Catalogo::global().define(t);
}

void defineCompactaSeAusente(const QString& nome, const QString& campos, const QString& chave, std::vector<DefIndice> indices)
{
    if (!Catalogo::global().procura(nome))
        Catalogo::global().define(tabelaCompacta(nome, campos, chave, std::move(indices)));
}

namespace {

void quandoDeclarada(Table& t, std::function<void()> aplica)
{
    if (t.declarada()) {
        aplica();
        return;
    }
    // Put in front of whatever BeforeOpen the cursor has, and removed once run.
    auto anterior = std::make_shared<DataSet::Evento>(t.BeforeOpen);
    t.BeforeOpen = [&t, aplica, anterior](DataSet& ds) {
        aplica();
        t.BeforeOpen = *anterior;
        if (t.BeforeOpen)
            t.BeforeOpen(ds);
    };
}

} // namespace

// The list is matched to the layout when the cursor first needs it.
void ordemInicial(Table& t, const QString& campos) { t.ordemAoAbrir(campos); }

void indiceInicial(Table& t, const QString& indice)
{
    if (t.declarada())
        t.SetIndexName(indice);
    else
        quandoDeclarada(t, [&t, indice] { t.SetIndexName(indice); });
}

// Wrappers run newest first: after adding A and then B, an open runs B, A and the original
// handler. Assigning BeforeOpen directly later drops the whole chain.
void antesDeAbrir(DataSet& d, std::function<void()> antes)
{
    // The handler it had is moved into the new one, not copied with what
    // it holds (a module chains several on one query at its creation).
    d.BeforeOpen = [antes = std::move(antes), anterior = std::move(d.BeforeOpen)](DataSet& ds) {
        antes();
        if (anterior)
            anterior(ds);
    };
}

void garanteTabelasAoAbrir(Query& q, const QStringList& tabelas)
{
    antesDeAbrir(q, [&q, tabelas] {
        for (const auto& t : tabelas)
            if (const DefTabela* d = Catalogo::global().procura(t))
                q.banco().garanteTabela(*d);
    });
}

ParametrosDoMestre::ParametrosDoMestre(Query& consulta, DataSet& mestre) : consulta_(consulta), mestre_(mestre)
{
    // The master is held by reference and called again by the destructor, so it must outlive this
    // object.
    mestre_.adicionaObservador(this);
    antesDeAbrir(consulta_, [this] { copiaParametros(); });
}

ParametrosDoMestre::~ParametrosDoMestre() { mestre_.removeObservador(this); }

void ParametrosDoMestre::copiaParametros()
{
    for (const auto& nome : consulta_.ParamNames()) {
        // A closed master or a missing field gives an invalid value, so a parameter never keeps
        // what an earlier row put there.
        Field* f = mestre_.Active() ? mestre_.FindField(nome) : nullptr;
        consulta_.ParamByName(nome, f ? f->Value() : QVariant());
    }
}

void ParametrosDoMestre::avisoDataSet(DataSet&, AvisoDataSet a)
{
    // Other notices leave the query alone. A closed query is not opened here; it takes the values
    // at its next open.
    if (a != AvisoDataSet::Rolou && a != AvisoDataSet::Recarregou && a != AvisoDataSet::Abriu)
        return;
    if (consulta_.Active())
        consulta_.Refresh();
}

} // namespace krav
