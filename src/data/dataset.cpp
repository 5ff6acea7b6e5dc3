#include "data/dataset.h"

#include <optional>
#include "data/indice_no_fim.h"
#include "data/indice_na_busca.h"
#include "data/lugar_por_literal.h"
#include "data/consulta_so_avanca.h"
#include "data/dataset_interno.h"

#include "data/sessao.h"

#include "core/formato.h"
#include "data/busca_texto.h"
#include "data/motor_direto.h"
#include "data/motor_interno.h"
#include "data/pagina_bruta.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QVarLengthArray>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <cstring>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <cmath>


namespace krav {
// What a row read with only some fields holds for the others.
struct CampoNaoLido {
    bool operator==(const CampoNaoLido&) const { return true; }
};
// What a row handed to a reader holds for a slot not yet taken from its page.
struct CampoPorLer {
    bool operator==(const CampoPorLer&) const { return true; }
};
// Where a row handed to a reader came from: the page and row it was read
// as, and which opening of which cursor read it.
struct OrigemRegistro {
    std::shared_ptr<const PaginaBruta> pagina;
    int indice = 0;
    const void* dono = nullptr;
    quint64 abertura = 0;
    bool operator==(const OrigemRegistro& o) const { return pagina == o.pagina && indice == o.indice; }
};
// The same of a row whose page knows the opening that hands it out
// (PaginaBruta::entreguePor): small enough for the QVariant's own space,
// so a row handed out allocates nothing for its origin.
struct OrigemCurta {
    std::shared_ptr<const PaginaBruta> pagina;
    int indice = 0;
    bool operator==(const OrigemCurta& o) const { return pagina == o.pagina && indice == o.indice; }
};
} // namespace krav
Q_DECLARE_METATYPE(krav::CampoNaoLido)
Q_DECLARE_METATYPE(krav::CampoPorLer)
Q_DECLARE_METATYPE(krav::OrigemRegistro)
// Two pointers and a number: moved as bytes.
Q_DECLARE_TYPEINFO(krav::OrigemCurta, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(krav::OrigemCurta)

namespace krav {
namespace {
bool ehOrigem(const QVariant& v)
{
    const QMetaType t = v.metaType();
    return t == QMetaType::fromType<OrigemCurta>() || t == QMetaType::fromType<OrigemRegistro>();
}
static_assert(sizeof(OrigemCurta) <= 3 * sizeof(void*), "the short origin must fit in a QVariant");
} // namespace
} // namespace krav

namespace krav {

using namespace cursores;

// =================================================================== DataSet

DataSet::DataSet(Banco* banco) : banco_(banco), paginaInicial_(kPaginaInicial) { esqueceAchados(); }

const QVariant& DataSet::valorNaoLido()
{
    static const QVariant v = QVariant::fromValue(CampoNaoLido{});
    return v;
}

bool DataSet::naoLido(const QVariant& v)
{
    // Asked of every value read: the type compared as QMetaType compares
    // it, without the call for the value's type.
    static const int marca = QMetaType::fromType<CampoNaoLido>().id();
    const QtPrivate::QMetaTypeInterface* t = v.data_ptr().typeInterface();
    return t && QMetaType(t).id() == marca;
}

namespace {
bool porLer(const QVariant& v) { return v.metaType() == QMetaType::fromType<CampoPorLer>(); }
std::atomic<quint64> g_aberturas{0};
} // namespace

bool DataSet::slotPorLer(const QVariant& v) { return porLer(v); }

bool DataSet::porLerEm(const Registro& r, int slot) const
{
    const QVariant& v = r.at(slot);
    if (porLer(v))
        return true;
    return !v.isValid() && slot <= nDados_ && r.size() == nSlots_ + 1 && ehOrigem(r.at(nSlots_));
}

void DataSet::SetPaginaInicial(int linhas)
{
    paginaInicial_ = std::clamp(linhas, 1, kPaginaMaxima);
    paginaDefinida_ = true;
}

namespace {

thread_local const DataSet* g_detalheQueSegue = nullptr;
// The detail reading its owed reload with the link values kept for it.
struct LigacaoEmLeitura {
    const DataSet* ds = nullptr;
    const QVariantList* valores = nullptr;
};
thread_local LigacaoEmLeitura g_ligacaoEmLeitura;
// The cursor whose next reload (a change of order) lands elsewhere than on
// its first row: at the nearest row to `valores` (SetIndexNameEm), or on
// its last row when there are none (SetIndexNameNoFim).
struct Pouso {
    const DataSet* ds = nullptr;
    const QVariantList* valores = nullptr;
    bool pousou = false; // the reload landed at the values
};
thread_local Pouso g_pouso;
// The cursor AbreParaIncluir opens: no first page.
thread_local const DataSet* g_soIncluir = nullptr;

// What is kept beside some datasets: the reloads of a master's first page
// (recargasDoMestre, counted only for datasets that have details), and the
// connection's writes when the first page was last read by a Refresh or a
// master's move (a First right after it reads nothing while none came).
//
// And the link values kept for a detail's owed reload when its master went
// into insertion (the row's link values are not its own yet): a detail that
// holds no row of its own and shows nothing reads them at its first use, as
// any owed reload. Its own insertion shows no row read, so it neither reads
// them nor pays the debt: its Cancel leaves the reload owed, its Post stands
// on the posted row instead.
struct Acompanhado {
    quint32 recargas = 0;
    quint64 escritasNoInicio = 0;
    std::optional<QVariantList> ligacao;
};
std::mutex g_recargasM;
std::unordered_map<const DataSet*, Acompanhado> g_recargas;
// The entries a thread used last (a detail and its master, asked at every
// move of a document's items), each valid while no entry has been dropped
// since: the map's entries stay where they are until dropped, and each
// dataset's is only touched by the thread that works it.
std::atomic<quint64> g_recargasApagadas{0};
struct UltimoAcompanhado {
    const DataSet* ds = nullptr;
    Acompanhado* a = nullptr;
    quint64 apagadas = 0;
};
thread_local std::array<UltimoAcompanhado, 2> t_acompanhados;

// The entry of `d`, made if `cria`; null when it has none.
Acompanhado* acompanhado(const DataSet* d, bool cria)
{
    const quint64 apagadas = g_recargasApagadas.load(std::memory_order_acquire);
    for (const UltimoAcompanhado& u : t_acompanhados)
        if (u.ds == d && u.apagadas == apagadas)
            return u.a;
    std::lock_guard trava(g_recargasM);
    Acompanhado* a = nullptr;
    if (cria) {
        a = &g_recargas[d];
    } else if (const auto it = g_recargas.find(d); it != g_recargas.end()) {
        a = &it->second;
    } else {
        return nullptr;
    }
    t_acompanhados[1] = t_acompanhados[0];
    t_acompanhados[0] = UltimoAcompanhado{d, a, apagadas};
    return a;
}

// The link values kept for the reload `d` owes, if any (see Acompanhado).
std::optional<QVariantList>* ligacaoGuardada(const DataSet* d, bool adiado)
{
    if (!adiado)
        return nullptr;
    Acompanhado* a = acompanhado(d, false);
    return a && a->ligacao ? &a->ligacao : nullptr;
}

void esqueceLigacao(const DataSet* d, bool adiado)
{
    if (auto* l = ligacaoGuardada(d, adiado))
        l->reset();
}

} // namespace

const DataSet* detalheQueSegueOMestre() { return g_detalheQueSegue; }

quint32 recargasDoMestre(const DataSet* mestre)
{
    const Acompanhado* a = acompanhado(mestre, false);
    return a ? a->recargas : 0;
}

// The connection's writes as the first page is read (see Acompanhado).
void guardaEscritasNoInicio(const DataSet* d, Banco& b)
{
    acompanhado(d, true)->escritasNoInicio = geracaoEscritas(b);
}

bool nadaEscritoDesdeOInicio(const DataSet* d, Banco& b)
{
    const quint64 g = geracaoEscritas(b);
    const Acompanhado* a = acompanhado(d, false);
    return a && a->escritasNoInicio == g;
}

DataSet::~DataSet()
{
    devolveGuardadas();
    {
        std::lock_guard trava(g_recargasM);
        if (g_recargas.erase(this))
            g_recargasApagadas.fetch_add(1, std::memory_order_acq_rel);
    }
    // Controls may outlive the dataset they show (a window's members die
    // before its child widgets): tell them, so they never reach back.
    const auto observadores = std::move(observadores_);
    for (auto* o : observadores)
        o->dataSetDestruido(*this);
    for (auto* d : detalhes_) {
        d->mestre_ = nullptr;
        d->adiado_ = false;
    }
    if (mestre_) {
        auto& v = mestre_->detalhes_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

Banco& DataSet::banco() const { return banco_ ? *banco_ : bancoEmpresa(); }

namespace {
// Where a name's pair of places in DataSet::achados_ begins: a mark of
// every character, so the hundred names of a row set field by field spread
// over the places; an ASCII text and its QString mark alike.
constexpr quint32 kMarcaInicial = 2166136261u;
inline quint32 marcaMais(quint32 h, unsigned c) { return (h ^ c) * 16777619u; }
size_t lugarDaMarca(quint32 h, size_t lugares) { return size_t(h % quint32(lugares / 2)) * 2; }
} // namespace

namespace {
// The field's name spelt exactly as the ASCII text `nome`.
bool mesmoNomeAscii(const QString& campo, const char* nome)
{
    const QChar* c = campo.constData();
    const qsizetype n = campo.size();
    for (qsizetype i = 0; i < n; ++i)
        if (c[i].unicode() != uchar(nome[i]) || uchar(nome[i]) >= 0x80)
            return false;
    return nome[n] == '\0';
}
} // namespace

quint64 DataSet::novaGeracaoCampos()
{
    static std::atomic<quint64> proxima{1};
    return proxima.fetch_add(1, std::memory_order_relaxed);
}

Field* DataSet::FindField(const char* nome)
{
    // Literals lie a few bytes apart, often at one stride: the address is
    // mixed before it picks a pair of places, so a loop's handful of names
    // do not keep pushing one another out.
    const size_t par = size_t((quint64(reinterpret_cast<quintptr>(nome)) * 0x9E3779B97F4A7C15ull) >> 59) * 2;
    if (!achadosVazios_)
        for (size_t k = par; k < par + 2; ++k) {
            const PorEndereco& e = porEndereco_[k];
            if (e.nome == nome && e.campo >= 0 && size_t(e.campo) < campos_.size()
                && mesmoNomeAscii(campos_[size_t(e.campo)]->nome_, nome))
                return campos_[size_t(e.campo)].get();
        }
    Field* f = FindFieldPelaMarca(nome);
    if (f && mesmoNomeAscii(f->nome_, nome)) {
        // A data field stands at its slot: more names than places here
        // would otherwise walk the fields at every miss.
        size_t i = size_t(f->slot_);
        if (f->slot_ < 0 || i >= campos_.size() || campos_[i].get() != f)
            for (i = 0; i < campos_.size() && campos_[i].get() != f; ++i) {
            }
        if (i < campos_.size()) {
            limpaAchadosEsquecidos();
            porEndereco_[par + 1] = porEndereco_[par];
            porEndereco_[par] = PorEndereco{nome, int(i)};
        }
    }
    return f;
}

Field* DataSet::FindFieldPelaMarca(const char* nome)
{
    // An ASCII name has the same mark as its text: a field found lately is
    // compared in place, and only a name not among them is made a text.
    size_t n = 0;
    bool ascii = true;
    quint32 h = kMarcaInicial;
    for (; nome[n]; ++n) {
        ascii = ascii && uchar(nome[n]) < 0x80;
        h = marcaMais(h, uchar(nome[n]));
    }
    if (ascii && n && !achadosVazios_) {
        const QLatin1StringView l(nome, qsizetype(n));
        const size_t par = lugarDaMarca(h, achados_.size());
        for (size_t k = par; k < par + 2; ++k) {
            const int i = achados_[k];
            if (i >= 0 && size_t(i) < campos_.size() && campos_[size_t(i)]->nome_ == l)
                return campos_[size_t(i)].get();
        }
        if (dobraSemAmbiguidade())
            for (size_t k = par; k < par + 2; ++k) {
                const int i = achados_[k];
                if (i >= 0 && size_t(i) < campos_.size() && campos_[size_t(i)]->nome_.compare(l, Qt::CaseInsensitive) == 0)
                    return campos_[size_t(i)].get();
            }
    }
    return FindField(QString::fromUtf8(nome, qsizetype(n)));
}

Field& DataSet::FieldByName(const char* nome)
{
    if (Field* f = FindField(nome))
        return *f;
    return FieldByName(QString::fromUtf8(nome));
}

void DataSet::indexaNomesPendentes()
{
    // In the order they were declared, as each declaration would have put
    // them in: a later name takes its folded name over from an earlier one.
    const size_t de = size_t(std::exchange(nomesPendentesDe_, -1));
    for (size_t i = de; i < campos_.size(); ++i) {
        porNome_.insert(campos_[i]->FieldName().toLower(), int(i));
        porNomeExato_.insert(campos_[i]->FieldName(), int(i));
    }
}

Field* DataSet::FindField(const QString& nome)
{
    if (nomesPendentesDe_ >= 0)
        indexaNomesPendentes();
    // A name found before by its exact spelling is checked against its
    // field's own name: no hashing of the name, no copy of it kept. The
    // marks fall in pairs of places, so two names of one mark both stay.
    quint32 h = kMarcaInicial;
    for (const QChar c : nome)
        h = marcaMais(h, c.unicode());
    const size_t par = nome.isEmpty() ? 0 : lugarDaMarca(h, achados_.size());
    for (size_t k = par; !achadosVazios_ && k < par + 2; ++k) {
        const int i = achados_[k];
        if (i >= 0 && size_t(i) < campos_.size() && campos_[size_t(i)]->nome_ == nome)
            return campos_[size_t(i)].get();
    }
    // A name spelt in another case than its field's was kept by the mark of
    // that spelling, so it comes back to the same places and is compared
    // there without case. Only while no two fields fold to one name: a
    // folded match could otherwise stand for the wrong one of them.
    const bool dobra = dobraSemAmbiguidade();
    if (dobra && !achadosVazios_)
        for (size_t k = par; k < par + 2; ++k) {
            const int i = achados_[k];
            if (i >= 0 && size_t(i) < campos_.size() && campos_[size_t(i)]->nome_.compare(nome, Qt::CaseInsensitive) == 0)
                return campos_[size_t(i)].get();
        }
    // Callers mostly spell names as declared: try that before folding case.
    // constFind: the index may be the layout's own, shared by every cursor
    // on it; a plain find would copy it for each.
    int achado = -1;
    if (auto ex = porNomeExato_.constFind(nome); ex != porNomeExato_.cend()) {
        achado = ex.value();
    } else {
        ++buscasDobradas_;
        auto it = porNome_.constFind(nome.toLower());
        if (it == porNome_.cend())
            return nullptr;
        achado = it.value();
        if (!dobra)
            return campos_[size_t(achado)].get();
    }
    limpaAchadosEsquecidos();
    achados_[par + 1] = achados_[par];
    achados_[par] = achado;
    return campos_[size_t(achado)].get();
}

Field& DataSet::FieldByName(const QString& nome)
{
    if (Field* f = FindField(nome))
        return *f;
    throw ErroBanco(QStringLiteral("%1: campo '%2' não encontrado").arg(Name.isEmpty() ? QStringLiteral("DataSet") : Name, nome));
}

namespace {
// Set while Mestre::declaraCampos declares a layout whose name index it
// installs whole afterwards.
thread_local bool t_semIndice = false;
} // namespace

std::vector<QVariantList> Mestre::valoresAdiante(DataSet& ds, const QStringList& campos, int n)
{
    std::vector<QVariantList> r;
    if (ds.estado_ != dsBrowse || ds.linhas_.empty() || ds.pos_ >= ds.linhas_.size())
        return r;
    std::vector<int> posicoes;
    if (ds.nomesPendentesDe_ >= 0)
        ds.indexaNomesPendentes();
    for (const QString& c : campos) {
        // A data field's slot is its place among the fields.
        const int i = ds.porNome_.value(c.toLower(), -1);
        if (i < 0 || i >= ds.nDados_)
            return r;
        posicoes.push_back(i);
    }
    for (size_t i = ds.pos_; i < ds.linhas_.size() && int(r.size()) < n; ++i) {
        QVariantList v;
        for (int s : posicoes)
            v << ds.valorDe(ds.linhas_[i], s);
        r.push_back(std::move(v));
    }
    return r;
}

void Mestre::declaraCampos(DataSet& ds, const DefTabela& d, const IndiceNomes& ix)
{
    // The names are indexed whole below: clearing does not index them first.
    ds.campos_.erase(ds.campos_.begin(), ds.campos_.begin() + ds.nDados_);
    ds.nDados_ = 0;
    ds.campos_.reserve(ds.campos_.size() + d.campos.size());
    t_semIndice = true;
    try {
        for (const auto& c : d.campos) {
            Field& f = ds.adicionaCampoDados(c.nome, c.tipo, c.tamanho);
            f.Required = c.obrigatorio;
        }
    } catch (...) {
        t_semIndice = false;
        ds.reindexaNomes();
        throw;
    }
    t_semIndice = false;
    ds.esqueceAchados();
    ds.nomesPendentesDe_ = -1;
    // The layout's names, shared; with calculated or look-up fields, the
    // layout's names with theirs after (a name of theirs wins over a data
    // field's), made once per list of their names and shared too.
    const size_t dados = size_t(ds.nDados_);
    if (ds.campos_.size() == dados) {
        ds.porNome_ = ix.porNome;
        ds.porNomeExato_ = ix.porNomeExato;
        return;
    }
    const size_t extras = ds.campos_.size() - dados;
    std::lock_guard trava(ix.mExtras);
    for (const IndiceNomes::ComExtras& e : ix.comExtras) {
        if (size_t(e.nomes.size()) != extras)
            continue;
        size_t k = 0;
        while (k < extras && e.nomes[qsizetype(k)] == ds.campos_[dados + k]->FieldName())
            ++k;
        if (k == extras) {
            ds.porNome_ = e.porNome;
            ds.porNomeExato_ = e.porNomeExato;
            return;
        }
    }
    IndiceNomes::ComExtras e{{}, ix.porNome, ix.porNomeExato};
    for (size_t i = dados; i < ds.campos_.size(); ++i) {
        e.nomes << ds.campos_[i]->FieldName();
        e.porNome.insert(ds.campos_[i]->FieldName().toLower(), int(i));
        e.porNomeExato.insert(ds.campos_[i]->FieldName(), int(i));
    }
    // Lists made at run time must not grow this without end.
    if (ix.comExtras.size() >= 16)
        ix.comExtras.clear();
    ds.porNome_ = e.porNome;
    ds.porNomeExato_ = e.porNomeExato;
    ix.comExtras.push_back(std::move(e));
}

Field& DataSet::adicionaCampoDados(const QString& nome, TipoCampo tipo, int tamanho)
{
    // Data fields come first, in the table's order; calculated ones after.
    auto f = std::unique_ptr<Field>(new Field(this, nome, tipo, tamanho, TipoDeCampo::Dados, nDados_));
    Field& r = *f;
    campos_.insert(campos_.begin() + nDados_, std::move(f));
    ++nDados_;
    esqueceAchados();
    if (t_semIndice)
        return r;
    // A cursor opening declares all its fields in a row: one appended at
    // the end moves no other, so only its own names go in (reindexing on
    // each would make every open quadratic in the table's width).
    porNome_.insert(r.FieldName().toLower(), nDados_ - 1);
    porNomeExato_.insert(r.FieldName(), nDados_ - 1);
    // Calculated and look-up fields declared before it move one place on
    // (a name they share with a data field stays theirs, as a reindex
    // would leave it).
    for (size_t i = size_t(nDados_); i < campos_.size(); ++i) {
        porNome_.insert(campos_[i]->FieldName().toLower(), int(i));
        porNomeExato_.insert(campos_[i]->FieldName(), int(i));
    }
    nomesPendentesDe_ = -1;
    return r;
}

void DataSet::limpaCamposDados()
{
    campos_.erase(campos_.begin(), campos_.begin() + nDados_);
    nDados_ = 0;
    reindexaNomes();
}

void DataSet::reindexaNomes()
{
    esqueceAchados();
    nomesPendentesDe_ = -1;
    porNome_.clear();
    porNomeExato_.clear();
    for (size_t i = 0; i < campos_.size(); ++i) {
        porNome_.insert(campos_[i]->FieldName().toLower(), int(i));
        porNomeExato_.insert(campos_[i]->FieldName(), int(i));
    }
}

Field& DataSet::AdicionaCalculado(const QString& nome, TipoCampo tipo, int tamanho)
{
    if (Active())
        throw ErroBanco(QStringLiteral("Operação impossível com o conjunto de dados aberto"));
    campos_.push_back(std::unique_ptr<Field>(new Field(this, nome, tipo, tamanho, TipoDeCampo::Calculado, -1)));
    // Appended last, it takes its names over from any field before it, as
    // a whole reindex would: only its own go in (a module declares its
    // calculated fields on cursors whose hundred data fields are known),
    // and only when a name is first looked for.
    esqueceAchados();
    if (nomesPendentesDe_ < 0)
        nomesPendentesDe_ = int(campos_.size()) - 1;
    return *campos_.back();
}

Field& DataSet::AdicionaLookup(const QString& nome, TipoCampo tipo, int tamanho, const QString& keyFields,
                               const QString& lookupTable, const QString& lookupKeyFields, const QString& resultField)
{
    Field& f = AdicionaCalculado(nome, tipo, tamanho);
    f.kind_ = TipoDeCampo::Lookup;
    Field::DefLookup& d = f.lookup();
    d.KeyFields = keyFields;
    d.LookupTable = lookupTable;
    d.LookupKeyFields = lookupKeyFields;
    d.LookupResultField = resultField;
    return f;
}

int DataSet::larguraVazia() const
{
    int extras = 0;
    for (const auto& f : campos_)
        extras = std::max(extras, f->slot_ + 1);
    return std::max(extras, nDados_ + 1);
}

int DataSet::larguraDoVazio() const
{
    // Slots are given out only by Open and fields added only while closed:
    // the width found at opening holds for as long as the cursor is open
    // with the same fields (an Append of a detail asks for it every row).
    return Active() && campos_.size() == camposAoAbrir_ ? larguraAoAbrir_ : larguraVazia();
}

DataSet::Registro DataSet::registroVazio() const
{
    // Shown where no row is (an empty cursor, an insertion cancelled) and
    // mostly left unwritten: one row of the width is kept and shared, so
    // showing it makes no slots and leaving it frees none; a value written
    // into the row shown copies it first, as any shared row.
    const int largura = larguraDoVazio();
    if (vazioGuardado_.size() != largura)
        vazioGuardado_ = Registro(largura);
    return vazioGuardado_;
}

void DataSet::Open()
{
    if (Active())
        return;
    adiado_ = false;
    if (BeforeOpen)
        BeforeOpen(*this);
    abre();
    // Calculated fields take the slots after the data and hidden ones.
    int slot = nDados_ + 1;
    primeiroCalculado_ = slot;
    temCalculados_ = false;
    slotsCalculados_.clear();
    for (auto& f : campos_)
        if (f->kind_ != TipoDeCampo::Dados) {
            f->slot_ = slot++;
            if (f->kind_ == TipoDeCampo::Calculado) {
                temCalculados_ = true;
                slotsCalculados_.push_back(f->slot_);
            }
        }
    camposAoAbrir_ = campos_.size();
    nSlots_ = slot;
    larguraAoAbrir_ = larguraVazia();
    cacheLookup_.clear();
    nomesPorConferir_ = false;
    preenchidas_.clear();
    abertura_ = ++g_aberturas;
    estado_ = dsBrowse;
    try {
        if (g_pouso.ds == this && g_pouso.valores) {
            // OpenEm: the first read is the search's own page.
            const QVariantList valores = *g_pouso.valores;
            g_pouso = {};
            g_pouso.pousou = carregaProximas(valores);
            if (!g_pouso.pousou)
                carregaInicio();
        } else if (g_soIncluir == this) {
            g_soIncluir = nullptr;
            posicionaEm({}, true, true, true);
        } else {
            carregaInicio();
        }
    } catch (...) {
        // A cursor whose first read failed is not open.
        estado_ = dsInactive;
        linhas_.clear();
        try {
            fecha();
        } catch (...) {
        }
        throw;
    }
    if (AfterOpen)
        AfterOpen(*this);
    avisa(AvisoDataSet::Abriu);
    if (AfterScroll)
        AfterScroll(*this);
    notificaDetalhes();
}

void DataSet::AbreParaIncluir()
{
    if (Active())
        return;
    struct Esquece {
        ~Esquece() { g_soIncluir = nullptr; }
    } esquece;
    g_soIncluir = this;
    Open();
}

void DataSet::Close()
{
    esqueceLigacao(this, adiado_);
    adiado_ = false;
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    if (estado_ == dsEdit || estado_ == dsInsert)
        destrava();
    fecha();
    linhas_.clear();
    preenchidas_.clear();
    atual_.clear();
    calculoPendente_ = false;
    paginaAtual_.reset();
    original_.clear();
    devolveGuardadas(); // and the pages their origins hold go
    estado_ = dsInactive;
    eof_ = bof_ = true;
    modificado_ = false;
    if (AfterClose)
        AfterClose(*this);
    avisa(AvisoDataSet::Fechou);
    notificaDetalhes();
}

void DataSet::carregaInicio()
{
    if (!detalhes_.empty())
        ++acompanhado(this, true)->recargas;
    linhasDoMotor_ = true;
    paginaFrente_ = primeiraPagina();
    paginaTras_ = paginaInicial_;
    const int n = paginaFrente_;
    auto rows = buscaInicio(n);
    linhas_.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    noInicio_ = true;
    noFim_ = int(rows.size()) < n;
    bof_ = true;
    eof_ = linhas_.empty();
    pos_ = 0;
    if (linhas_.empty())
        mostra(registroVazio());
    else
        definePosicao(0);
}

void DataSet::posicionaEm(Linhas linhas, bool noInicio, bool noFim, bool doMotor)
{
    linhasDoMotor_ = doMotor;
    paginaFrente_ = paginaInicial_;
    paginaTras_ = paginaInicial_;
    linhas_.assign(std::make_move_iterator(linhas.begin()), std::make_move_iterator(linhas.end()));
    noInicio_ = noInicio;
    noFim_ = noFim;
    bof_ = false;
    eof_ = false;
    if (linhas_.empty()) {
        mostra(registroVazio());
        bof_ = eof_ = true;
        return;
    }
    definePosicao(0);
}

void DataSet::definePosicao(size_t i)
{
    pos_ = i;
    mostra(linhas_[i]);
    calcula();
}

void DataSet::mostra(const Linha& l)
{
    // The calculated values pending belonged to the row left.
    calculoPendente_ = false;
    if (!l.pagina) {
        paginaAtual_.reset();
        atual_ = l.valores;
        if (atual_.size() < nSlots_)
            atual_.resize(nSlots_);
        return;
    }
    // The buffer is kept from row to row; a new generation marks every data
    // slot as not yet read from this row.
    const bool emEdicao = paginaAtual_ == nullptr;
    if (paginaAtual_ != l.pagina) // the rows of one page share it
        paginaAtual_ = l.pagina;
    indiceAtual_ = l.indice;
    if (emEdicao || atual_.size() < nSlots_)
        atual_ = Registro(std::max(nSlots_, nDados_ + 1));
    else
        for (int i = nDados_ + 1; i < atual_.size(); ++i)
            atual_[i] = QVariant(); // calculated values belong to the row left
    if (lidoEm_.size() < size_t(nDados_ + 1))
        lidoEm_.assign(size_t(nDados_ + 1), 0);
    if (++geracao_ == 0) {
        std::fill(lidoEm_.begin(), lidoEm_.end(), 0);
        geracao_ = 1;
    }
}

void DataSet::decodifica(int slot)
{
    if (slot > nDados_ || lidoEm_[size_t(slot)] == geracao_)
        return;
    const PaginaBruta& p = *paginaAtual_;
    const int coluna = p.colunaDe(slot);
    if (coluna >= 0)
        atual_[slot] = p.valor(indiceAtual_, coluna, slot < nDados_ ? campos_[size_t(slot)]->tipo_ : TipoCampo::Integer);
    else
        atual_[slot] = coluna == PaginaBruta::kNaoLida ? valorPreenchido(&p, indiceAtual_, slot) : QVariant();
    lidoEm_[size_t(slot)] = geracao_;
}

void DataSet::completaNaoLidos(int slot)
{
    // The fields the page left out come with the whole row, read again by
    // its key; the cursor reads the field with its next pages.
    completaAtual();
    if (paginaAtual_ && slot < nDados_) {
        // The first field left out asked on a row of a held page reads the
        // page's rows again at once: a walk or a grid over the page then
        // costs one read, not one a row.
        const std::shared_ptr<const PaginaBruta> pagina = paginaAtual_;
        const int indice = indiceAtual_;
        const Preenchida& f = preenchidaDe(pagina.get()) ? *preenchidaDe(pagina.get()) : preenche(pagina);
        if (size_t(indice) < f.linhas.size() && f.mudou[size_t(indice)] == 0) {
            atual_[slot] = f.linhas[size_t(indice)].value(slot);
            campoFaltou(slot);
            return;
        }
        if (size_t(indice) < f.mudou.size() && f.mudou[size_t(indice)] == 1 && !linhas_.empty()
            && linhas_[pos_].pagina == pagina && linhas_[pos_].indice == indice) {
            // preenche put the row's new version in its place: shown whole.
            definePosicao(pos_);
            campoFaltou(slot);
            return;
        }
    }
    if (paginaAtual_) {
        // A row of a page is read again once, and each field left out is
        // taken from that read when it is asked: so every field asked joins
        // the later reads, and a loop over a row's fields followed by the
        // document's next rows reads them all with the next page or block,
        // not one more field per row.
        if (!relida_ || relida_->geracao != geracao_ || relida_->pagina != paginaAtual_.get()
            || relida_->indice != indiceAtual_)
            relida_ = std::make_unique<Relida>(Relida{releAtual(atual_), paginaAtual_.get(), indiceAtual_, geracao_});
        if (slot < nDados_ && slot < relida_->valores.size())
            atual_[slot] = relida_->valores.at(slot);
        if (slot < nDados_ && naoLido(atual_[slot]))
            throw ErroBanco(QStringLiteral("%1: campo '%2' não foi lido").arg(Name, campos_[size_t(slot)]->FieldName()));
        campoFaltou(slot);
        return;
    }
    const Registro cheio = releAtual(atual_);
    bool falta = false;
    for (int i = 0; i < nDados_ && i < atual_.size(); ++i)
        if (naoLido(atual_[i])) {
            atual_[i] = cheio.value(i);
            falta = falta || naoLido(atual_[i]);
        }
    if (falta)
        throw ErroBanco(QStringLiteral("%1: campo '%2' não foi lido")
                            .arg(Name, slot < nDados_ ? campos_[size_t(slot)]->FieldName() : QString::number(slot)));
    campoFaltou(slot);
}

void DataSet::completaAtual() const
{
    if (!paginaAtual_)
        return;
    auto* eu = const_cast<DataSet*>(this);
    for (int i = 0; i <= nDados_; ++i)
        eu->decodifica(i);
}

const DataSet::Registro& DataSet::registroAtual() const
{
    emDia();
    completaAtual();
    calculaPendente();
    return atual_;
}

const DataSet::Registro& DataSet::registroDados() const
{
    emDia();
    completaAtual();
    return atual_;
}

QVariant DataSet::valorDe(const Linha& l, int slot) const
{
    if (!l.pagina)
        return l.valores.value(slot);
    const int coluna = l.pagina->colunaDe(slot);
    if (coluna < 0)
        return coluna == PaginaBruta::kNaoLida ? valorPreenchido(l.pagina.get(), l.indice, slot) : QVariant();
    return l.pagina->valor(l.indice, coluna, slot < nDados_ ? campos_[size_t(slot)]->tipo_ : TipoCampo::Integer);
}

std::vector<DataSet::Registro> DataSet::releLinhas(const std::vector<Registro>& linhas)
{
    std::vector<Registro> r;
    r.reserve(linhas.size());
    for (const auto& l : linhas) {
        try {
            r.push_back(releAtual(l));
        } catch (const ErroBanco&) {
            r.emplace_back();
        }
    }
    return r;
}

const DataSet::Preenchida* DataSet::preenchidaDe(const PaginaBruta* p) const
{
    // An address is the page's only while the page lives: a freed page's
    // entry has expired before another page can take its address.
    for (const auto& f : preenchidas_)
        if (f.endereco == p && !f.pagina.expired())
            return &f;
    return nullptr;
}

const QVariant& DataSet::valorPreenchido(const PaginaBruta* p, int indice, int slot) const
{
    const Preenchida* f = preenchidaDe(p);
    if (!f || indice < 0 || size_t(indice) >= f->linhas.size() || f->mudou[size_t(indice)] != 0 || slot < 0
        || slot >= f->linhas[size_t(indice)].size())
        return valorNaoLido();
    return f->linhas[size_t(indice)].at(slot);
}

const DataSet::Preenchida& DataSet::preenche(const std::shared_ptr<const PaginaBruta>& p)
{
    std::erase_if(preenchidas_, [](const Preenchida& f) { return f.pagina.expired(); });
    const int n = p->linhas();
    std::vector<Registro> lidas;
    lidas.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        lidas.push_back(registroDe(Linha(p, i)));
    Preenchida f;
    f.pagina = p;
    f.endereco = p.get();
    f.linhas = releLinhas(lidas);
    f.mudou.assign(size_t(n), 0);
    // The fill takes a row's left-out fields only from the version whose
    // read fields the page holds: a row changed since is held whole in its
    // new version instead, never as old fields beside new ones.
    for (int i = 0; i < n; ++i) {
        Registro& nova = f.linhas[size_t(i)];
        if (nova.isEmpty()) {
            f.mudou[size_t(i)] = 2;
            continue;
        }
        const Registro& velha = lidas[size_t(i)];
        for (int s = 0; s < nDados_; ++s)
            if (p->colunaDe(s) >= 0 && velha.value(s) != nova.value(s)) {
                f.mudou[size_t(i)] = 1;
                break;
            }
        if (f.mudou[size_t(i)] != 1)
            continue;
        Registro inteira = nova;
        inteira.resize(std::max(nSlots_, nDados_ + 1));
        for (auto& l : linhas_)
            if (l.pagina == p && l.indice == i)
                l = Linha(inteira);
    }
    preenchidas_.push_back(std::move(f));
    return preenchidas_.back();
}

std::shared_ptr<const PaginaBruta> DataSet::paginaDoRegistro(const Registro& r) const
{
    const PaginaBruta* p = nullptr;
    int indice = 0;
    if (!origemDe(r, p, indice))
        return nullptr;
    const QVariant& v = r.at(nSlots_);
    if (v.metaType() == QMetaType::fromType<OrigemCurta>())
        return static_cast<const OrigemCurta*>(v.constData())->pagina;
    return static_cast<const OrigemRegistro*>(v.constData())->pagina;
}

DataSet::Registro DataSet::registroDe(const Linha& l) const
{
    if (!l.pagina)
        return l.valores;
    Registro r(nDados_ + 1);
    for (int i = 0; i <= nDados_; ++i)
        r[i] = valorDe(l, i);
    return r;
}

DataSet::Registro DataSet::registroParaLeitor(const Linha& l, const std::vector<char>& imediatos) const
{
    if (!l.pagina || imediatos.empty())
        return registroDe(l);
    // The slots after the data are the calculated ones, empty in a row
    // handed out; the origin goes after them all.
    // A wide table's row is mostly slots still to be read: they are left
    // empty (porLerEm) and only the few immediate slots are set, on a row
    // handed out before that no reader holds any more when there is one
    // (making and freeing every empty slot of a wide row cost more than
    // reading the row).
    size_t guardada = 0;
    Registro r = linhaParaReescrever(imediatos, guardada);
    // The row written again held the same slots of the same kinds: an
    // integer of the page goes over the integer it held, in place, with no
    // value made and freed for it (a grid's key slots, at every seek).
    // (the row is this list's alone: its slots are written through one
    // pointer, with no check for sharing at each)
    QVariant* celulas = r.data();
    const PaginaBruta& pagina = *l.pagina;
    for (const int i : slotsGuardados_) {
        QVariant& alvo = celulas[i];
        const int coluna = pagina.colunaDe(i);
        // a slot no read fills is empty, as it already is in a row written again
        if (coluna == PaginaBruta::kSemColuna) {
            if (alvo.isValid())
                alvo = QVariant();
            continue;
        }
        const TipoCampo tipo = i < nDados_ ? campos_[size_t(i)]->tipo_ : TipoCampo::Integer;
        if (coluna >= 0 && (tipo == TipoCampo::Integer || tipo == TipoCampo::Smallint || tipo == TipoCampo::AutoInc))
            if (qlonglong* n = cursores::proprioDoTipo<qlonglong>(alvo))
                if (qint64 valor = 0; pagina.inteiroSeNaoNulo(l.indice, coluna, valor)) {
                    *n = qlonglong(valor);
                    continue;
                }
        // a key's date over the date it held, as valorDe reads it
        if (coluna >= 0 && tipo == TipoCampo::Date)
            if (QDate* d = cursores::proprioDoTipo<QDate>(alvo))
                if (int ano = 0, mes = 0, dia = 0; pagina.dataIsoEm(l.indice, coluna, ano, mes, dia)) {
                    *d = QDate(ano, mes, dia);
                    continue;
                }
        alvo = valorDe(l, i);
    }
    if (l.pagina->entreguePor(abertura_)) {
        // A row written again mostly held a short origin already: it is
        // rewritten where it lies (it fits inside the QVariant, so nothing
        // else shares it), instead of a new one made through the meta-type.
        QVariant& o = celulas[nSlots_];
        if (OrigemCurta* curta = cursores::proprioDoTipo<OrigemCurta>(o)) {
            curta->pagina = l.pagina;
            curta->indice = l.indice;
        } else
            o = QVariant::fromValue(OrigemCurta{l.pagina, l.indice});
    } else
        celulas[nSlots_] = QVariant::fromValue(OrigemRegistro{l.pagina, l.indice, this, abertura_});
    if (guardada < guardadas_.size())
        guardadas_[guardada] = r; // shared: a reader that writes to it gets its own copy
    return r;
}

const std::vector<char>& DataSet::imediatosDoLote() const
{
    const std::vector<char>& imediatos = slotsImediatos();
    retidasAte_ = 0;
    if (imediatos.empty())
        return imediatos;
    guardadasPara(imediatos);
    return imediatosGuardados_;
}

void DataSet::guardadasPara(const std::vector<char>& imediatos) const
{
    const qsizetype largura = nSlots_ + 1;
    // The batch's own list (imediatosDoLote) was compared before the batch.
    const bool mesmos = &imediatos == &imediatosGuardados_ || imediatos == imediatosGuardados_;
    if (!mesmos || (!guardadas_.empty() && guardadas_.front().size() != largura)) {
        std::vector<int> marcados;
        for (int i = 0; i <= nDados_ && size_t(i) < imediatos.size(); ++i)
            if (imediatos[size_t(i)])
                marcados.push_back(i);
        if (!guardadas_.empty() && guardadas_.front().size() == largura) {
            // Another order reads other slots with every row: a row free now
            // is kept with the slots only the old order wrote emptied (to be
            // read as any slot left out); one a reader still holds is let go.
            for (Registro& g : guardadas_) {
                if (!g.isDetached() || g.size() != largura) {
                    g = Registro();
                    continue;
                }
                for (const int i : slotsGuardados_)
                    if (size_t(i) >= imediatos.size() || !imediatos[size_t(i)])
                        g[i] = QVariant();
            }
        } else {
            guardadas_.clear();
        }
        if (!mesmos)
            imediatosGuardados_ = imediatos;
        slotsGuardados_ = std::move(marcados);
        proximaGuardada_ = 0;
        retidasAte_ = 0;
    }
}

DataSet::Registro DataSet::linhaParaReescrever(const std::vector<char>& imediatos, size_t& guardada) const
{
    // A grid holds a screenful (a list's is some thirty rows) and drops it
    // at the next search or change of order: twice that is enough to find
    // free ones in turn.
    constexpr size_t kGuardadas = 64;
    const qsizetype largura = nSlots_ + 1;
    if (&imediatos != &imediatosGuardados_ || (!guardadas_.empty() && guardadas_.front().size() != largura))
        guardadasPara(imediatos);
    const size_t n = guardadas_.size();
    // The rows a batch handed out stay held until it ends: once it found no
    // free row, each next row of the batch goes straight to a new place
    // (a grid's first page, on a fresh cursor, looked at every row before).
    if (retidasAte_ != n) {
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (proximaGuardada_ + k) % n;
            // Only this list holds it: no reader sees it change. Every slot
            // it was given is one the caller writes again.
            if (guardadas_[i].isDetached() && guardadas_[i].size() == largura) {
                proximaGuardada_ = (i + 1) % n;
                guardada = i;
                return std::move(guardadas_[i]);
            }
        }
        // a place let go at a change of order takes the new row
        for (size_t i = 0; i < n; ++i)
            if (guardadas_[i].isEmpty()) {
                guardada = i;
                return linhaNova();
            }
    }
    guardada = n < kGuardadas ? n : kGuardadas;
    if (n < kGuardadas)
        guardadas_.emplace_back();
    retidasAte_ = guardadas_.size();
    return linhaNova();
}

namespace {
/// Rows a cursor let go with no reader holding them, for the next cursor
/// of their width on this thread. Invariant: a row's slots outside `marcas`
/// are empty, and its origin holds no page.
struct LinhasLivres {
    qsizetype largura = 0;
    std::vector<int> marcas;
    std::vector<QVariantList> linhas;
};
// A few widths (the tables a module's screens list), a screenful or two each.
constexpr size_t kLarguras = 3;
constexpr size_t kLivresPorLargura = 64;
// Cursors that outlive the thread's list (a module kept until the program
// ends) keep their rows to themselves.
thread_local bool t_livresAcabou = false;
struct Livres {
    std::vector<LinhasLivres> porLargura;
    ~Livres() { t_livresAcabou = true; }
};
thread_local Livres t_livres;

LinhasLivres* livresDe(qsizetype largura)
{
    if (t_livresAcabou)
        return nullptr;
    for (LinhasLivres& e : t_livres.porLargura)
        if (e.largura == largura)
            return &e;
    return nullptr;
}
} // namespace

DataSet::Registro DataSet::linhaNova() const
{
    const qsizetype largura = nSlots_ + 1;
    LinhasLivres* e = livresDe(largura);
    if (!e || e->linhas.empty())
        return Registro(largura);
    Registro r = std::move(e->linhas.back());
    e->linhas.pop_back();
    // Only the slots this cursor writes again may keep a value.
    QVariant* celulas = r.data();
    for (const int i : e->marcas)
        if (size_t(i) >= imediatosGuardados_.size() || !imediatosGuardados_[size_t(i)])
            celulas[i] = QVariant();
    return r;
}

void DataSet::devolveGuardadas() const
{
    if (guardadas_.empty())
        return;
    const qsizetype largura = nSlots_ + 1;
    LinhasLivres* e = livresDe(largura);
    if (!e) {
        if (t_livresAcabou) {
            guardadas_.clear();
            retidasAte_ = 0;
            return;
        }
        std::vector<LinhasLivres>& v = t_livres.porLargura;
        if (v.size() >= kLarguras)
            v.erase(v.begin());
        v.push_back(LinhasLivres{largura, slotsGuardados_, {}});
        e = &v.back();
    } else if (e->linhas.empty()) {
        e->marcas = slotsGuardados_;
    }
    const bool mesmos = e->marcas == slotsGuardados_;
    for (Registro& g : guardadas_) {
        if (e->linhas.size() >= kLivresPorLargura)
            break;
        if (g.size() != largura || !g.isDetached())
            continue;
        QVariant* celulas = g.data();
        if (!mesmos)
            for (const int i : slotsGuardados_)
                if (std::find(e->marcas.begin(), e->marcas.end(), i) == e->marcas.end())
                    celulas[i] = QVariant();
        // the page goes now; a short origin stays in place for the next row's
        QVariant& o = celulas[nSlots_];
        if (OrigemCurta* curta = cursores::proprioDoTipo<OrigemCurta>(o))
            curta->pagina.reset();
        else
            o = QVariant();
        e->linhas.push_back(std::move(g));
    }
    guardadas_.clear();
    retidasAte_ = 0;
}

bool DataSet::origemDe(const Registro& r, const PaginaBruta*& pagina, int& indice) const
{
    if (r.size() != nSlots_ + 1)
        return false;
    const QVariant& v = r.at(nSlots_);
    const QMetaType tipo = v.metaType();
    if (tipo == QMetaType::fromType<OrigemCurta>()) {
        const auto* o = static_cast<const OrigemCurta*>(v.constData());
        if (!o->pagina || !o->pagina->entreguePorEla(abertura_) || !Active())
            return false;
        pagina = o->pagina.get();
        indice = o->indice;
        return true;
    }
    if (tipo != QMetaType::fromType<OrigemRegistro>())
        return false;
    const auto* o = static_cast<const OrigemRegistro*>(v.constData());
    if (o->dono != this || o->abertura != abertura_ || !Active())
        return false;
    pagina = o->pagina.get();
    indice = o->indice;
    return true;
}

QVariant DataSet::valorDoRegistro(const Registro& r, int slot) const
{
    if (slot < 0 || slot >= r.size())
        return QVariant();
    const QVariant& v = r.at(slot);
    if (!porLerEm(r, slot))
        return v;
    const PaginaBruta* p = nullptr;
    int i = 0;
    if (!origemDe(r, p, i))
        return valorNaoLido(); // read again by its key
    const int coluna = p->colunaDe(slot);
    if (coluna < 0)
        return coluna == PaginaBruta::kNaoLida ? valorPreenchido(p, i, slot) : QVariant();
    return p->valor(i, coluna, slot < nDados_ ? campos_[size_t(slot)]->tipo_ : TipoCampo::Integer);
}

long DataSet::linhaGuardada(const Registro& r) const
{
    const PaginaBruta* p = nullptr;
    int indice = 0;
    if (!origemDe(r, p, indice))
        return -1;
    // A grid asks for the rows after its last one or the current one: look
    // from the current row on first.
    const size_t n = linhas_.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (pos_ + k) % n;
        if (linhas_[i].pagina.get() == p && linhas_[i].indice == indice)
            return long(i);
    }
    return -1;
}

DataSet::Linha DataSet::linhaDe(const Registro& r) const
{
    const PaginaBruta* p = nullptr;
    int indice = 0;
    if (origemDe(r, p, indice)) {
        const QVariant& v = r.at(nSlots_);
        if (v.metaType() == QMetaType::fromType<OrigemCurta>())
            return Linha(static_cast<const OrigemCurta*>(v.constData())->pagina, indice);
        return Linha(static_cast<const OrigemRegistro*>(v.constData())->pagina, indice);
    }
    bool temOrigem = r.size() == nSlots_ + 1 && ehOrigem(r.at(nSlots_));
    bool falta = temOrigem;
    for (const auto& v : r)
        falta = falta || porLer(v);
    if (!falta)
        return Linha(r);
    // A row of an earlier opening: what it was not given is read again by
    // its key when a field asks (an empty data slot may be a null it was
    // given: read again too).
    Registro c = r;
    if (temOrigem)
        c.resize(nSlots_);
    for (int i = 0; i < c.size(); ++i)
        if (porLerEm(r, i))
            c[i] = valorNaoLido();
    return Linha(std::move(c));
}

DataSet::Linhas DataSet::linhasDe(const std::shared_ptr<PaginaBruta>& p)
{
    Linhas r;
    r.reserve(size_t(p->linhas()));
    std::shared_ptr<const PaginaBruta> c = p;
    for (int i = 0; i < p->linhas(); ++i)
        r.emplace_back(c, i);
    return r;
}

// A query that only moves forward (consulta_so_avanca.h).
static bool avancaSo(const DataSet* d)
{
    const auto* q = dynamic_cast<const Query*>(d);
    return q && soAvanca(*q);
}

int DataSet::tamanhoPagina(bool frente)
{
    int& p = frente ? paginaFrente_ : paginaTras_;
    const int r = p;
    p = std::min(p * 2, banco().sqlite() ? kPaginaMaxima : kPaginaMaximaPg);
    return r;
}

bool DataSet::buscaMais(bool frente)
{
    if (linhas_.empty())
        return false;
    if (frente) {
        if (noFim_)
            return false;
        const int n = tamanhoPagina(true);
        // The page after this one goes out as soon as this one has arrived,
        // before its rows are copied, so the engine is never left idle.
        anteverCom_ = paginaFrente_;
        Linhas rows;
        try {
            rows = buscaDepois(linhas_.back(), n);
        } catch (...) {
            anteverCom_ = 0;
            throw;
        }
        anteverCom_ = 0;
        if (pos_ > 0 && avancaSo(this)) {
            // Only the current row is kept of those passed.
            linhas_.erase(linhas_.begin(), linhas_.begin() + long(pos_));
            pos_ = 0;
            noInicio_ = false;
        }
        if (int(rows.size()) < n)
            noFim_ = true;
        if (rows.empty())
            return false;
        for (auto& r : rows)
            linhas_.push_back(std::move(r));
        while (linhas_.size() > kMaxLinhas && pos_ > kMaxLinhas / 2) {
            linhas_.pop_front();
            --pos_;
            noInicio_ = false;
        }
        return true;
    }
    if (noInicio_)
        return false;
    const int n = tamanhoPagina(false);
    auto rows = buscaAntes(linhas_.front(), n);
    if (int(rows.size()) < n)
        noInicio_ = true;
    if (rows.empty())
        return false;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        linhas_.push_front(std::move(*it));
    pos_ += rows.size();
    while (linhas_.size() > kMaxLinhas && pos_ + kMaxLinhas / 2 < linhas_.size()) {
        linhas_.pop_back();
        noFim_ = false;
    }
    return true;
}

template <class Mover>
void DataSet::rola(Mover&& move)
{
    inicioRecemLido_ = false;
    if (BeforeScroll)
        BeforeScroll(*this);
    move();
    if (AfterScroll)
        AfterScroll(*this);
    // A cursor walked by code has no watchers and no details.
    if (!observadores_.empty())
        avisa(AvisoDataSet::Rolou);
    if (!detalhes_.empty())
        notificaDetalhes();
}

void DataSet::rolaPara(Linhas linhas, bool noFim)
{
    rola([&] { posicionaEm(std::move(linhas), false, noFim); });
}

void DataSet::verificaAberto() const
{
    if (!Active())
        throw ErroBanco(QStringLiteral("Operação impossível com o conjunto de dados fechado"));
}

void DataSet::First()
{
    emDia();
    verificaAberto();
    CheckBrowseMode();
    // Right after a reload (SetRange, CancelRange, Refresh, a master's
    // move) the window already holds the first page: it is not read again
    // unless the connection has written since.
    if (inicioRecemLido_ && estado_ == dsBrowse && noInicio_ && linhasDoMotor_ && pos_ == 0
        && nadaEscritoDesdeOInicio(this, banco())) {
        rola([] {});
        return;
    }
    rola([this] { carregaInicio(); });
}

// A forward-only query asked to go back.
static void recusaVolta(const DataSet* d)
{
    if (avancaSo(d))
        throw ErroBanco(QStringLiteral("%1: esta leitura só avança; não volta a linhas já lidas nem vai à última")
                            .arg(d->Name.isEmpty() ? QStringLiteral("Consulta") : d->Name));
}

void DataSet::Last()
{
    emDia();
    verificaAberto();
    CheckBrowseMode();
    recusaVolta(this);
    // Right after a reload that landed on the end (SetIndexNameNoFim) the
    // window already stands on the last row, as First after a reload on
    // the start. (inicioRecemLido_ holds from any reload until the cursor
    // moves; standing at the end of a window that reaches the end of the
    // set is what tells the end.)
    if (inicioRecemLido_ && estado_ == dsBrowse && noFim_ && linhasDoMotor_ && !linhas_.empty() && pos_ + 1 == linhas_.size()
        && nadaEscritoDesdeOInicio(this, banco())) {
        rola([] {});
        return;
    }
    rola([this] { carregaFim(); });
}

void DataSet::vaiAUltimaLinha()
{
    emDia();
    verificaAberto();
    CheckBrowseMode();
    recusaVolta(this);
    rola([this] { carregaFim(1); });
}

void DataSet::carregaFim(int linhas)
{
    linhasDoMotor_ = true;
    paginaFrente_ = paginaTras_ = paginaInicial_;
    const int n = linhas > 0 ? linhas : paginaTras_;
    auto rows = buscaFim(n);
    linhas_.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    noFim_ = true;
    noInicio_ = int(rows.size()) < n;
    eof_ = true;
    bof_ = linhas_.empty();
    if (linhas_.empty())
        mostra(registroVazio());
    else
        definePosicao(linhas_.size() - 1);
}

void DataSet::Next()
{
    emDia();
    verificaAberto();
    CheckBrowseMode();
    // At the last row Eof turns on and nothing moves, so no scroll events.
    if (linhas_.empty() || (pos_ + 1 >= linhas_.size() && !buscaMais(true))) {
        eof_ = true;
        return;
    }
    rola([this] {
        definePosicao(pos_ + 1);
        bof_ = eof_ = false;
    });
    // A page sent ahead (PostgreSQL) is taken in as it comes, every so
    // many rows, so that a large one does not wait on a full socket.
    if (pos_ % 64 == 0 && paginaAtual_ && !banco().sqlite())
        acompanhaAntecipada(banco());
}

void DataSet::Prior()
{
    emDia();
    verificaAberto();
    CheckBrowseMode();
    recusaVolta(this);
    if (linhas_.empty() || (pos_ == 0 && !buscaMais(false))) {
        bof_ = true;
        return;
    }
    rola([this] {
        definePosicao(pos_ - 1);
        bof_ = eof_ = false;
    });
}

int DataSet::MoveBy(int n)
{
    int movidos = 0;
    emDia();
    if (n < 0)
        recusaVolta(this);
    while (n > 0 && !eof_) {
        Next();
        if (!eof_) {
            ++movidos;
        }
        --n;
    }
    while (n < 0 && !bof_) {
        Prior();
        if (!bof_)
            --movidos;
        ++n;
    }
    return movidos;
}

bool DataSet::IsEmpty() const
{
    emDia();
    return linhas_.empty() && estado_ != dsInsert;
}

int DataSet::RecordCount()
{
    // Generic form: walks the rows without moving the cursor.
    int n = 0;
    auto rows = buscaInicio(kPaginaMaxima);
    while (!rows.empty()) {
        n += int(rows.size());
        if (int(rows.size()) < kPaginaMaxima)
            break;
        rows = buscaDepois(rows.back(), kPaginaMaxima);
    }
    return n;
}

static bool casa(const QVariant& lido, TipoCampo tipo, const QVariant& procurado, LocateOptions op)
{
    const QVariant a = Banco::doMotor(lido, tipo);
    if (tipoTexto(tipo) || procurado.typeId() == QMetaType::QString) {
        QString x = a.toString(), y = procurado.toString();
        if (tipo == TipoCampo::Date && a.isValid())
            x = a.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        if (op.caseInsensitive) {
            x = dobraTexto(x);
            y = dobraTexto(y);
        }
        return op.partialKey ? x.startsWith(y) : x == y;
    }
    if (tipoNumerico(tipo))
        return std::abs(a.toDouble() - procurado.toDouble()) < 1e-9;
    if (tipo == TipoCampo::Date)
        return a.toDate() == leData(procurado);
    return a == procurado;
}

std::optional<std::pair<DataSet::Linhas, size_t>>
DataSet::varre(const QString& campos, const QVariantList& valores, LocateOptions op)
{
    // Generic search for datasets the engine cannot search (queries): reads
    // the rows in order, without moving the cursor.
    std::vector<Field*> fs;
    for (const auto& c : listaCampos(campos))
        fs.push_back(&FieldByName(c));
    auto rows = buscaInicio(kPaginaMaxima);
    while (!rows.empty()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            bool ok = true;
            for (size_t k = 0; k < fs.size() && ok; ++k)
                ok = casa(valorDe(rows[i], fs[k]->slot_), fs[k]->tipo_, valores.value(int(k)), op);
            if (ok)
                return std::make_pair(std::move(rows), i);
        }
        if (int(rows.size()) < kPaginaMaxima)
            break;
        rows = buscaDepois(rows.back(), kPaginaMaxima);
    }
    return std::nullopt;
}

bool DataSet::Locate(const QString& campos, const QVariantList& valores, LocateOptions op)
{
    emDia();
    CheckBrowseMode();
    auto achou = varre(campos, valores, op);
    if (!achou)
        return false;
    auto& [rows, i] = *achou;
    rolaPara(Linhas(std::make_move_iterator(rows.begin() + long(i)), std::make_move_iterator(rows.end())));
    return true;
}

QVariant DataSet::Lookup(const QString& campos, const QVariantList& valores, const QString& resultado)
{
    Field& res = FieldByName(resultado);
    auto achou = varre(campos, valores, {});
    if (!achou)
        return QVariant();
    return Banco::doMotor(valorDe(achou->first[achou->second], res.slot_), res.tipo_);
}

bool DataSet::temLookups() const
{
    // Data fields come first: a look-up is among the few after them. A
    // grid's every page asks, and a registry table has a hundred fields.
    for (size_t i = size_t(nDados_); i < campos_.size(); ++i)
        if (campos_[i]->kind_ == TipoDeCampo::Lookup)
            return true;
    return false;
}

std::vector<DataSet::Registro> DataSet::leLinhas(const Registro* depoisDe, int n)
{
    if (!Active())
        return {};
    emDia();
    std::vector<Registro> r;
    const std::vector<char>& imediatos = imediatosDoLote();
    // A grid opening on the cursor's first page: the rows are already here.
    if (!depoisDe && estado_ == dsBrowse && noInicio_ && linhasDoMotor_ && (linhas_.size() >= size_t(n) || noFim_)) {
        const size_t m = std::min(linhas_.size(), size_t(std::max(n, 0)));
        r.reserve(m);
        for (size_t i = 0; i < m; ++i)
            r.push_back(registroParaLeitor(linhas_[i], imediatos));
        if (temLookups())
            antecipaLookups(r);
        return r;
    }
    // The rows after one the cursor holds: those it holds go first.
    if (depoisDe && estado_ == dsBrowse && linhasDoMotor_ && n > 0) {
        const long i = linhaGuardada(*depoisDe);
        if (i >= 0) {
            for (size_t k = size_t(i) + 1; k < linhas_.size() && r.size() < size_t(n); ++k)
                r.push_back(registroParaLeitor(linhas_[k], imediatos));
            if (r.size() < size_t(n) && !noFim_)
                for (const auto& l : buscaDepois(linhas_.back(), n - int(r.size())))
                    r.push_back(registroParaLeitor(l, imediatos));
            if (temLookups())
                antecipaLookups(r);
            return r;
        }
    }
    const Linhas lidas = depoisDe ? buscaDepois(linhaDe(*depoisDe), n) : buscaInicio(n);
    r.reserve(lidas.size());
    for (const auto& l : lidas)
        r.push_back(registroParaLeitor(l, imediatos));
    if (temLookups())
        antecipaLookups(r);
    return r;
}

std::vector<DataSet::Registro> DataSet::leLinhasAntes(const Registro& r, int n)
{
    if (!Active() || n <= 0)
        return {};
    emDia();
    const std::vector<char>& imediatos = imediatosDoLote();
    const Linhas antes = buscaAntes(linhaDe(r), n);
    std::vector<Registro> lidas;
    lidas.reserve(antes.size());
    for (const auto& l : antes)
        lidas.push_back(registroParaLeitor(l, imediatos));
    if (temLookups())
        antecipaLookups(lidas);
    return lidas;
}

std::vector<DataSet::Registro> DataSet::leLinhasDesdeAtual(int n, int bastam)
{
    emDia();
    if (!Active() || n <= 0 || IsEmpty())
        return {};
    if (bastam > 0 && estado_ == dsBrowse && linhasDoMotor_ && pos_ < linhas_.size()
        && linhas_.size() - pos_ >= size_t(std::min(bastam, n))) {
        const std::vector<char>& imediatos = imediatosDoLote();
        std::vector<Registro> r;
        const size_t ate = std::min(linhas_.size(), pos_ + size_t(n));
        r.reserve(ate - pos_);
        for (size_t k = pos_; k < ate; ++k)
            r.push_back(registroParaLeitor(linhas_[k], imediatos));
        if (temLookups())
            antecipaLookups(r);
        return r;
    }
    // The current row as a reader's row knows where the cursor holds it, so
    // leLinhas hands on the held rows after it.
    std::vector<Registro> r{estado_ == dsBrowse && linhasDoMotor_ && pos_ < linhas_.size()
                                ? registroParaLeitor(linhas_[pos_], imediatosDoLote())
                                : registroAtual()};
    if (n > 1)
        for (auto& l : leLinhas(&r.front(), n - 1))
            r.push_back(std::move(l));
    return r;
}

std::vector<DataSet::Registro> DataSet::linhasGuardadas(int n, int& atual, bool& inicio, bool& fim)
{
    atual = -1;
    inicio = fim = false;
    emDia();
    if (!Active() || n <= 0 || estado_ != dsBrowse || !linhasDoMotor_ || pos_ >= linhas_.size())
        return {};
    // From the current row on; near the end of what is held, the rows
    // before it fill the page instead (a reload that stands on the last row).
    const size_t tamanho = linhas_.size();
    size_t de = pos_;
    if (tamanho - de < size_t(n))
        de = tamanho > size_t(n) ? tamanho - size_t(n) : 0;
    const size_t ate = std::min(tamanho, de + size_t(n));
    const std::vector<char>& imediatos = imediatosDoLote();
    std::vector<Registro> r;
    r.reserve(ate - de);
    for (size_t k = de; k < ate; ++k)
        r.push_back(registroParaLeitor(linhas_[k], imediatos));
    if (temLookups())
        antecipaLookups(r);
    atual = int(pos_ - de);
    inicio = de == 0 && noInicio_;
    fim = ate == tamanho && noFim_;
    return r;
}

bool DataSet::eLinhaAtual(const Registro& r)
{
    // A table's row is its key (the rest may have been edited since).
    if (dynamic_cast<Table*>(this))
        return posicaoDaAtual(std::vector<Registro>{r}) == 0;
    emDia();
    if (!Active() || IsEmpty() || estado_ == dsInsert)
        return false;
    if (estado_ == dsBrowse && pos_ < linhas_.size() && linhas_[pos_].pagina) {
        const PaginaBruta* p = nullptr;
        int indice = 0;
        if (origemDe(r, p, indice) && linhas_[pos_].pagina.get() == p && linhas_[pos_].indice == indice)
            return true;
    }
    const Registro& a = registroAtual();
    const qsizetype m = std::min<qsizetype>(r.size(), nDados_ + 1);
    if (a.size() < m)
        return false;
    for (qsizetype i = 0; i < m; ++i)
        if (valorDoRegistro(r, int(i)) != a.at(i))
            return false;
    return true;
}

int DataSet::posicaoDaAtual(const std::vector<Registro>& linhas, int perto)
{
    emDia();
    const int n = int(linhas.size());
    if (n == 0 || !Active() || IsEmpty() || estado_ == dsInsert)
        return -1;
    const auto procura = [&](auto&& e) -> int {
        if (perto >= 0)
            for (int d : {0, 1, -1})
                if (const int i = perto + d; i >= 0 && i < n && e(linhas[size_t(i)]))
                    return i;
        for (int i = 0; i < n; ++i)
            if (e(linhas[size_t(i)]))
                return i;
        return -1;
    };
    auto* t = dynamic_cast<Table*>(this);
    if (!t)
        return procura([&](const Registro& r) { return eLinhaAtual(r); });
    // A search grid asks this of a screenful of rows after each seek: what
    // is worked out of the current row (its key slots decoded, their
    // places, its key's text) is worked out once for them all. Only the
    // slots the key is made of are decoded.
    // The key's slots are worked out with the table's order and kept: the
    // ones of the current row are decoded in place, with no list made.
    const std::vector<int>& slotsChave = t->slotsDaChave();
    QVarLengthArray<std::pair<int, qlonglong>, 8> inteiros; // key slots the current row holds as integers
    // A key of integer fields not yet taken from the current row's page
    // (a search stands on a row just read) is read there, as the fields
    // would read it, with nothing decoded into the row: its text, when
    // asked for below, decodes them.
    bool daPagina = paginaAtual_ && !slotsChave.empty();
    for (size_t k = 0; daPagina && k < slotsChave.size(); ++k) {
        const int i = slotsChave[k];
        const int coluna = i >= 0 && i < nDados_ && lidoEm_[size_t(i)] != geracao_ ? paginaAtual_->colunaDe(i) : -1;
        const TipoCampo tipo = coluna >= 0 ? campos_[size_t(i)]->tipo_ : TipoCampo::String;
        daPagina = (tipo == TipoCampo::Integer || tipo == TipoCampo::Smallint || tipo == TipoCampo::AutoInc)
                   && !paginaAtual_->nulo(indiceAtual_, coluna);
        if (daPagina)
            inteiros.emplace_back(i, qlonglong(paginaAtual_->inteiroEm(indiceAtual_, coluna)));
    }
    const auto decodificaChave = [&] {
        if (!paginaAtual_)
            return;
        const bool todos = std::all_of(slotsChave.begin(), slotsChave.end(), [&](int i) { return i >= 0 && i <= nDados_; });
        if (slotsChave.empty() || !todos)
            completaAtual();
        else
            for (const int i : slotsChave)
                decodifica(i);
    };
    if (!daPagina) {
        inteiros.clear();
        try {
            decodificaChave();
        } catch (const ErroBanco&) {
            return -1;
        }
    }
    const PaginaBruta* minha = estado_ == dsBrowse && pos_ < linhas_.size() ? linhas_[pos_].pagina.get() : nullptr;
    const int meuIndice = minha ? linhas_[pos_].indice : 0;
    const DefTabela& d = t->def();
    // An integer slot's number, read in place for the usual kinds.
    const auto numero = [](const QVariant& v) -> qlonglong {
        switch (v.typeId()) {
        case QMetaType::Int: return *static_cast<const int*>(v.constData());
        case QMetaType::LongLong: return *static_cast<const qlonglong*>(v.constData());
        default: return v.toLongLong();
        }
    };
    if (!daPagina)
        for (const int i : slotsChave)
            if (i >= 0 && i < atual_.size() && cursores::valorInteiro(atual_.at(i)))
                inteiros.emplace_back(i, numero(atual_.at(i)));
    std::optional<QString> minhaChave;
    return procura([&](const Registro& r) {
        // Integer key values that differ tell the rows apart without
        // writing both keys' texts, and before the row's origin is looked
        // at: most rows a grid holds after a seek are other products.
        // The last key value (the code after the branch) tells them apart
        // first: the leading ones are mostly the same for every row.
        size_t iguais = 0;
        for (auto k = inteiros.rbegin(); k != inteiros.rend(); ++k) {
            const auto& [i, v] = *k;
            if (i >= r.size())
                continue;
            // a row handed out holds its key's integers in place
            if (const qlonglong* n = cursores::proprioDoTipo<qlonglong>(r.at(i))) {
                if (*n != v)
                    return false;
                ++iguais;
            } else if (cursores::valorInteiro(r.at(i))) {
                if (numero(r.at(i)) != v)
                    return false;
                ++iguais;
            }
        }
        if (minha) {
            const PaginaBruta* p = nullptr;
            int indice = 0;
            if (origemDe(r, p, indice) && p == minha && indice == meuIndice)
                return true;
        }
        // A key made only of integers, each equal: the same key, without
        // its text (the search lands on a product the grid already showed).
        if (iguais == d.chave.size())
            return true;
        try {
            if (!minhaChave) {
                if (daPagina)
                    decodificaChave();
                minhaChave = t->textoChave(atual_);
            }
            return t->textoChave(r) == *minhaChave;
        } catch (const ErroBanco&) {
            return false;
        }
    });
}

void DataSet::vaiPara(const Registro& r)
{
    emDia();
    CheckBrowseMode();
    rolaPara({linhaDe(r)});
}

QVariant DataSet::valorEm(const Registro& r, const QString& campo)
{
    Field& f = FieldByName(campo);
    if (f.kind_ != TipoDeCampo::Dados)
        return QVariant();
    const QVariant v = valorDoRegistro(r, f.slot_);
    if (!naoLido(v))
        return v;
    if (const auto p = paginaDoRegistro(r); p && !preenchidaDe(p.get())) {
        // A reader's row of a held page: its page is read again at once.
        preenche(p);
        const QVariant cheio = valorDoRegistro(r, f.slot_);
        if (!naoLido(cheio)) {
            campoFaltou(f.slot_);
            return cheio;
        }
    }
    const QVariant lido = releAtual(r).value(f.slot_);
    if (naoLido(lido))
        throw ErroBanco(QStringLiteral("%1: campo '%2' não foi lido").arg(Name, campo));
    campoFaltou(f.slot_);
    return lido;
}

QString DataSet::textoEm(const Registro& r, Field& campo)
{
    Field* f = &campo;
    QString t;
    textosEm(r, &f, 1, &t);
    return t;
}

void DataSet::textosEm(const Registro& r, Field* const* campos, int n, QString* saida)
{
    // The fields read the lent row in place, each cell from its page when
    // it has one: nothing of the row is copied. A value the row holds (its
    // key, its order) needs no page: the origin is found only for the rest,
    // once for the row.
    const PaginaBruta* p = nullptr;
    int indice = 0;
    bool origemVista = false;
    const auto origem = [&] {
        if (!std::exchange(origemVista, true) && !origemDe(r, p, indice))
            p = nullptr;
    };
    for (int k = 0; k < n; ++k) {
        Field& campo = *campos[k];
        QString& t = saida[k];
        // A look-up reads its key from the row lent below; only calculated
        // fields need the current row.
        if (campo.kind_ == TipoDeCampo::Calculado || campo.ds_ != this) {
            t = QString();
            continue;
        }
        // A grid asks for every visible cell: the usual field types' texts
        // are made straight from the cell, or from the value the row holds.
        // (An empty slot of a row from this opening is still on its page;
        // one of any other row goes the usual way, which tells a null from
        // a slot to read again.)
        if (campo.kind_ == TipoDeCampo::Dados && campo.slot_ >= 0 && campo.slot_ < r.size()) {
            const QVariant& v = r.at(campo.slot_);
            // an integer the row holds (its key's code) is a value, never a
            // slot to read: its text needs no other check
            if (cursores::proprioDoTipo<qlonglong>(v) && campo.textoDoValor(v, t))
                continue;
            if (!v.isValid() || porLer(v)) {
                origem();
                if (p && campo.slot_ < nDados_)
                    if (const int coluna = p->colunaDe(campo.slot_); coluna >= 0 && campo.textoDaCelula(*p, indice, coluna, t))
                        continue;
            } else if (!naoLido(v) && campo.textoDoValor(v, t)) {
                continue;
            }
        }
        origem();
        const Registro* antes = emprestado_;
        const PaginaBruta* paginaAntes = paginaEmprestada_;
        const int indiceAntes = indiceEmprestado_;
        emprestado_ = &r;
        paginaEmprestada_ = p;
        indiceEmprestado_ = indice;
        struct Devolve {
            DataSet& d;
            const Registro* r;
            const PaginaBruta* p;
            int i;
            ~Devolve()
            {
                d.emprestado_ = r;
                d.paginaEmprestada_ = p;
                d.indiceEmprestado_ = i;
            }
        } devolve{*this, antes, paginaAntes, indiceAntes};
        t = campo.DisplayText();
    }
}

const QVariant& DataSet::valorEmprestado(const Field& f)
{
    static const QVariant nulo;
    const Registro& r = *emprestado_;
    if (f.slot_ < 0 || f.slot_ >= r.size())
        return nulo;
    const QVariant& v = r.at(f.slot_);
    if (!porLerEm(r, f.slot_) && !naoLido(v))
        return v;
    f.valorLookup_ = valorEm(r, f.nome_);
    return f.valorLookup_;
}

void DataSet::ConfereNomes()
{
    if (cacheLookup_.isEmpty())
        return;
    ++ordemDosNomes_;
    nomesPorConferir_ = true;
}

void DataSet::Refresh()
{
    const bool mantemNomes = std::exchange(mantemNomes_, false);
    bool pousada = false;
    if (mestre_)
        mestre_->emDia();
    adiado_ = false;
    CheckBrowseMode();
    detalhesEmDia();
    if (mantemNomes && !cacheLookup_.isEmpty()) {
        // A change of order: the names known stay, but none is used before
        // a read under the new order brings it again (its first read joins
        // them); those it matches are confirmed, not made again.
        ConfereNomes();
    } else {
        cacheLookup_.clear();
    }
    preenchidas_.clear();
    // Every way a Refresh reads counts as a reload of a master's rows (a
    // detail's block takes the fixed link values of one read as known).
    if (!detalhes_.empty())
        ++acompanhado(this, true)->recargas;
    if (g_pouso.ds == this && !g_pouso.valores) {
        // SetIndexNameNoFim: the reload stands on the last row, one page
        // read backwards from the end.
        g_pouso = {};
        recusaVolta(this);
        carregaFim();
        pousada = true;
    } else if (g_pouso.ds == this) {
        // SetIndexNameEm: the reload is the search's own page, and it moves
        // as the search after a reload would (the scroll events and the
        // details follow the reload's notice).
        const QVariantList valores = *g_pouso.valores;
        g_pouso = {};
        bool pousou = false;
        rola([&] {
            pousou = carregaProximas(valores);
            if (!pousou)
                carregaInicio();
            avisaRecarga(pousou);
        });
        g_pouso.pousou = pousou;
        if (pousou)
            return;
        guardaEscritasNoInicio(this, banco());
        inicioRecemLido_ = true;
        return;
    } else {
        carregaInicio();
    }
    avisaRecarga(pousada);
    guardaEscritasNoInicio(this, banco());
    inicioRecemLido_ = true;
}

void DataSet::avisaRecarga(bool pousada)
{
    struct Volta {
        bool& b;
        bool antes;
        ~Volta() { b = antes; }
    } volta{recargaPousada_, std::exchange(recargaPousada_, pousada)};
    avisa(AvisoDataSet::Recarregou);
}

void DataSet::mudaEstado(DataSetState e)
{
    inicioRecemLido_ = false;
    estado_ = e;
    avisa(AvisoDataSet::Estado);
}

void DataSet::Append()
{
    // A reload kept with its link values waits past the insertion, which
    // shows no row read (the master is brought up to date all the same).
    if (estado_ == dsBrowse && ligacaoGuardada(this, adiado_)) {
        if (mestre_)
            mestre_->emDia();
    } else {
        emDia();
    }
    verificaAberto();
    if (!podeEditar())
        throw ErroBanco(QStringLiteral("O conjunto de dados é somente de leitura e não pode ser alterado"));
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    original_.clear();
    // A row of its own: the insertion writes into it at once.
    mostra(Registro(larguraDoVazio()));
    mudou_.assign(size_t(nDados_), false);
    modificado_ = false;
    estado_ = dsInsert;
    // A detail row starts with its master's link values.
    if (mestre_ && mestre_->Active()) {
        const QVariantList vm = valoresMestre();
        const Table* t = dynamic_cast<const Table*>(this);
        if (t) {
            const QStringList ix = t->IndexFields();
            const qsizetype n = std::min(vm.size(), ix.size());
            CamposLigacao& l = camposLigacao_;
            if (l.geracao != geracaoCampos_ || l.indice.constData() != ix.constData() || l.indice.size() != ix.size()
                || l.campos.size() != size_t(n)) {
                std::vector<Field*> campos;
                campos.reserve(size_t(n));
                for (qsizetype i = 0; i < n; ++i)
                    campos.push_back(&FieldByName(ix[i]));
                l = CamposLigacao{ix, geracaoCampos_, std::move(campos)};
            }
            for (qsizetype i = 0; i < n; ++i)
                l.campos[size_t(i)]->SetValue(vm[i]);
        }
        modificado_ = false;
    }
    if (OnNewRecord)
        OnNewRecord(*this);
    calcula();
    if (AfterInsert)
        AfterInsert(*this);
    avisa(AvisoDataSet::Estado);
    notificaDetalhes();
}

void DataSet::Edit()
{
    if (estado_ == dsEdit || estado_ == dsInsert)
        return;
    emDia();
    verificaAberto();
    if (!podeEditar())
        throw ErroBanco(QStringLiteral("O conjunto de dados é somente de leitura e não pode ser alterado"));
    if (linhas_.empty()) {
        Append();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    detalhesEmDia();
    trava();
    try {
        completaAtual();
        Registro fresco = releAtual(atual_);
        fresco.resize(atual_.size());
        linhas_[pos_] = Linha(fresco);
        mostra(linhas_[pos_]);
    } catch (...) {
        destrava();
        throw;
    }
    original_ = atual_;
    mudou_.assign(size_t(nDados_), false);
    modificado_ = false;
    estado_ = dsEdit;
    calcula();
    if (AfterEdit)
        AfterEdit(*this);
    avisa(AvisoDataSet::Estado);
}

void DataSet::campoMudou(Field& f)
{
    if (f.slot_ < int(mudou_.size()))
        mudou_[size_t(f.slot_)] = true;
    modificado_ = true;
    if (f.OnChange)
        f.OnChange(f);
    calcula();
    avisa(AvisoDataSet::CampoMudou);
}

void DataSet::Post()
{
    if (estado_ != dsEdit && estado_ != dsInsert)
        erroEstado(*this);
    if (BeforePost)
        BeforePost(*this);
    for (const auto& f : campos_)
        if (f->kind_ == TipoDeCampo::Dados && f->Required && f->IsNull() && f->tipo_ != TipoCampo::AutoInc)
            throw ErroBanco(QStringLiteral("O campo '%1' precisa ter um valor").arg(f->FieldName()));
    const bool insercao = estado_ == dsInsert;
    Registro novo;
    banco().isolaFalha([&] { novo = grava(atual_, original_, insercao, mudou_); });
    destrava();
    // The cursor stands on the row it wrote, not on the rows owed.
    if (ligacaoGuardada(this, adiado_)) {
        esqueceLigacao(this, adiado_);
        adiado_ = false;
    }
    if (novo.size() != atual_.size()) // resizing a row shared with atual_ would copy it
        novo.resize(atual_.size());
    estado_ = dsBrowse;
    modificado_ = false;
    // The cursor stays on the posted row; its neighbours are read as it moves
    // (a posted row may lie outside the range, so its pages keep the range).
    posicionaEm({Linha(std::move(novo))}, false, false, false);
    cacheLookup_.clear();
    if (AfterPost)
        AfterPost(*this);
    avisa(AvisoDataSet::Estado);
    avisa(AvisoDataSet::Recarregou);
    notificaDetalhes();
}

void DataSet::Cancel()
{
    if (estado_ != dsEdit && estado_ != dsInsert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool insercao = estado_ == dsInsert;
    destrava();
    estado_ = dsBrowse;
    modificado_ = false;
    if (insercao) {
        if (linhas_.empty())
            mostra(registroVazio());
        else
            definePosicao(std::min(pos_, linhas_.size() - 1));
    } else {
        mostra(original_);
        if (pos_ < linhas_.size())
            linhas_[pos_] = Linha(original_);
        calcula();
    }
    if (AfterCancel)
        AfterCancel(*this);
    avisa(AvisoDataSet::Estado);
    notificaDetalhes();
}

void DataSet::Delete()
{
    if (estado_ == dsInsert) {
        Cancel();
        return;
    }
    emDia();
    verificaAberto();
    if (linhas_.empty())
        throw ErroBanco(QStringLiteral("Operação impossível com o conjunto de dados vazio"));
    if (BeforeDelete)
        BeforeDelete(*this);
    completaAtual();
    const Registro apagado = estado_ == dsEdit ? original_ : atual_;
    if (estado_ == dsEdit) {
        destrava();
        estado_ = dsBrowse;
    }
    banco().isolaFalha([&] { apaga(apagado); });
    if (BeforeScroll)
        BeforeScroll(*this);
    // Land on the row after the deleted one, or the new last row.
    linhasDoMotor_ = false;
    auto depois = buscaDepois(Linha(apagado), paginaInicial_);
    if (!depois.empty()) {
        posicionaEm(std::move(depois), false, false);
    } else {
        carregaFim();
        eof_ = linhas_.empty();
    }
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
    avisa(AvisoDataSet::Recarregou);
    notificaDetalhes();
}

void DataSet::CheckBrowseMode()
{
    if (estado_ == dsEdit || estado_ == dsInsert) {
        if (modificado_)
            Post();
        else
            Cancel();
        // The moves that called this read the rows: a reload still owed
        // after the Cancel is read first.
        emDia();
    }
}

void DataSet::SetFilter(const QString& condicao, const QVariantList& valores)
{
    formaMudou();
    filtro_ = condicao;
    valoresFiltro_ = valores;
    if (Active() && filtrado_)
        Refresh();
}

void DataSet::SetFiltroIgual(const QStringList& campos, const QVariantList& valores)
{
    if (campos.size() != valores.size())
        throw ErroBanco(QStringLiteral("SetFiltroIgual: %1 campos e %2 valores").arg(campos.size()).arg(valores.size()));
    formaMudou();
    camposIguais_ = campos;
    valoresIguais_ = valores;
    if (Active() && filtrado_)
        Refresh();
}

bool DataSet::DefineFiltro(const QString& condicao, const QVariantList& valores, const QStringList& iguais,
                           const QVariantList& valoresIguais)
{
    if (iguais.size() != valoresIguais.size())
        throw ErroBanco(QStringLiteral("DefineFiltro: %1 campos e %2 valores").arg(iguais.size()).arg(valoresIguais.size()));
    const bool filtrado = !condicao.trimmed().isEmpty() || !iguais.isEmpty();
    // A null held equal is written otherwise than a value: part of the shape.
    auto nulos = [](const QVariantList& vs) {
        QString r;
        for (const auto& v : vs)
            r += v.isNull() ? QLatin1Char('n') : QLatin1Char('v');
        return r;
    };
    const bool forma = condicao != filtro_ || iguais != camposIguais_ || filtrado != filtrado_
                       || nulos(valoresIguais) != nulos(valoresIguais_);
    const bool mudou = forma || valores != valoresFiltro_ || valoresIguais != valoresIguais_;
    if (forma)
        formaMudou();
    filtro_ = condicao;
    valoresFiltro_ = valores;
    camposIguais_ = iguais;
    valoresIguais_ = valoresIguais;
    filtrado_ = filtrado;
    if (!mudou || !Active())
        return false;
    Refresh();
    return true;
}

void DataSet::SetFiltered(bool f)
{
    if (filtrado_ == f)
        return;
    formaMudou();
    filtrado_ = f;
    if (Active())
        Refresh();
}

void DataSet::SetMasterSource(DataSet* mestre, const QString& camposMestre)
{
    if (mestre_) {
        auto& v = mestre_->detalhes_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    formaMudou();
    mestre_ = mestre;
    camposMestre_ = listaCamposGuardada(camposMestre);
    if (mestre_)
        mestre_->detalhes_.push_back(this);
    if (Active())
        mestreMudou();
}

QVariantList DataSet::valoresMestre() const
{
    QVariantList r;
    r.reserve(camposMestre_.size());
    for (int i = 0; i < camposMestre_.size(); ++i)
        r << valorMestre(i);
    return r;
}

QVariant DataSet::valorMestre(int i) const
{
    // A detail asks for the same master fields at every move of the master:
    // each is found by name once and then taken by its place, checked
    // against the name found there (another layout, the master opened
    // again or another master finds it anew).
    if (g_ligacaoEmLeitura.ds == this && i < g_ligacaoEmLeitura.valores->size())
        return (*g_ligacaoEmLeitura.valores)[i];
    if (lugaresMestre_.size() != size_t(camposMestre_.size()))
        lugaresMestre_.assign(size_t(camposMestre_.size()), LugarMestre{});
    LugarMestre& l = lugaresMestre_[size_t(i)];
    const auto& campos = mestre_->campos_;
    if (l.lugar >= 0 && size_t(l.lugar) < campos.size()) {
        // The name kept is a copy of the field's own: while that field
        // stands there both share one text, and the letters need no reading.
        const QString& nome = campos[size_t(l.lugar)]->nome_;
        if (mesmoTextoGuardado(nome, l.nome) || nome == l.nome)
            return campos[size_t(l.lugar)]->Value();
    }
    const Field& f = mestre_->FieldByName(camposMestre_[i]);
    l.lugar = -1;
    for (size_t k = 0; k < campos.size(); ++k)
        if (campos[k].get() == &f) {
            l.lugar = int(k);
            l.nome = f.nome_;
            break;
        }
    return f.Value();
}

void DataSet::mestreMudou()
{
    if (!Active())
        return;
    if (podeAdiar()) {
        adia();
        return;
    }
    // Kept narrow: a master inserting, a detail of nothing of its own that
    // nobody watches and that holds no row being written.
    if (estado_ == dsBrowse && observadores_.empty() && !AfterScroll && detalhes_.empty() && mestre_
        && mestre_->estado_ == dsInsert) {
        acompanhado(this, true)->ligacao = valoresMestre();
        adiado_ = true;
        cacheLookup_.clear();
        return;
    }
    recarregaPeloMestre();
}

bool DataSet::podeAdiar() const
{
    // A grid or a control shows the rows, a scroll event expects them now,
    // and a master being edited may change the values the link reads.
    if (estado_ != dsBrowse || !observadores_.empty() || AfterScroll || !mestre_ || mestre_->estado_ != dsBrowse)
        return false;
    for (const DataSet* d : detalhes_)
        if (d->Active() && !d->podeAdiar())
            return false;
    return true;
}

void DataSet::adia()
{
    esqueceLigacao(this, adiado_);
    adiado_ = true;
    cacheLookup_.clear();
    for (DataSet* d : detalhes_)
        if (d->Active())
            d->adia();
}

void DataSet::leAdiado()
{
    // The master first: its own read tells this one again.
    if (mestre_)
        mestre_->emDia();
    if (!adiado_)
        return;
    auto* guardada = ligacaoGuardada(this, adiado_);
    if (!guardada) {
        adiado_ = false;
        recarregaPeloMestre();
        return;
    }
    // The row being inserted is the cursor's own: the rows owed are read
    // once it gives it up (CheckBrowseMode reads them after a Cancel).
    if (estado_ == dsInsert || estado_ == dsEdit)
        return;
    adiado_ = false;
    const QVariantList ligacao = std::move(**guardada);
    guardada->reset();
    struct Fim {
        LigacaoEmLeitura antes;
        ~Fim() { g_ligacaoEmLeitura = antes; }
    } fim{std::exchange(g_ligacaoEmLeitura, LigacaoEmLeitura{this, &ligacao})};
    recarregaPeloMestre();
}

void DataSet::detalhesEmDia()
{
    for (const DataSet* d : detalhes_)
        d->emDia();
}

void DataSet::recarregaPeloMestre()
{
    // This read follows the master where it stands now: a reload put off
    // at an earlier move is owed no more.
    esqueceLigacao(this, adiado_);
    adiado_ = false;
    if (estado_ == dsEdit || estado_ == dsInsert)
        Cancel();
    cacheLookup_.clear();
    const DataSet* antes = std::exchange(g_detalheQueSegue, this);
    try {
        carregaInicio();
    } catch (...) {
        g_detalheQueSegue = antes;
        throw;
    }
    g_detalheQueSegue = antes;
    avisa(AvisoDataSet::Recarregou);
    guardaEscritasNoInicio(this, banco());
    inicioRecemLido_ = true;
    if (AfterScroll)
        AfterScroll(*this);
    notificaDetalhes();
}

void DataSet::notificaDetalhes()
{
    if (detalhes_.empty())
        return;
    // A copy on the stack: a handler may add or drop details, and this runs
    // at every move of a document's items.
    const QVarLengthArray<DataSet*, 16> copia(detalhes_.begin(), detalhes_.end());
    for (auto* d : copia)
        d->mestreMudou();
}

void DataSet::adicionaObservador(ObservadorDataSet* o)
{
    emDia();
    observadores_.push_back(o);
}

void DataSet::removeObservador(ObservadorDataSet* o)
{
    observadores_.erase(std::remove(observadores_.begin(), observadores_.end(), o), observadores_.end());
}

void DataSet::EnableControls()
{
    if (semControles_ > 0 && --semControles_ == 0)
        avisa(AvisoDataSet::Recarregou);
}

void DataSet::avisa(AvisoDataSet a)
{
    if (observadores_.empty() || (semControles_ > 0 && a != AvisoDataSet::Abriu && a != AvisoDataSet::Fechou))
        return;
    const auto copia = observadores_;
    for (auto* o : copia)
        o->avisoDataSet(*this, a);
}

namespace {
// The cursor's state while its calculated fields are set, put back however
// the calculation ends.
struct EmCalculo {
    DataSetState& estado;
    bool& calculando;
    const DataSetState antes;
    EmCalculo(DataSetState& e, bool& c) : estado(e), calculando(c), antes(e)
    {
        calculando = true;
        estado = dsCalcFields;
    }
    ~EmCalculo()
    {
        estado = antes;
        calculando = false;
    }
    EmCalculo(const EmCalculo&) = delete;
    EmCalculo& operator=(const EmCalculo&) = delete;
};
} // namespace

void DataSet::calcula()
{
    if (!temCalculados_ || !OnCalcFields || calculando_)
        return;
    if (calculaAoLer_) {
        calculoPendente_ = true;
        calculadosAvulsos_ = 0;
        return;
    }
    calculaJa();
}

void DataSet::calculaCampo(const Field& f)
{
    const int bit = f.slot_ - primeiroCalculado_;
    if (calculando_ || bit < 0 || bit >= 64 || f.slot_ >= atual_.size()) {
        calculaJa();
        return;
    }
    if (calculadosAvulsos_ & (quint64(1) << bit))
        return;
    {
        EmCalculo em(estado_, calculando_);
        atual_[f.slot_] = QVariant();
        f.Calculo(*this);
    }
    calculadosAvulsos_ |= quint64(1) << bit;
}

void DataSet::calculaJa()
{
    calculoPendente_ = false;
    if (!temCalculados_ || !OnCalcFields || calculando_)
        return;
    EmCalculo em(estado_, calculando_);
    // The calculated slots as the cursor was opened, not every field once
    // more on every row.
    if (camposAoAbrir_ == campos_.size()) {
        for (const int slot : slotsCalculados_)
            if (slot < atual_.size())
                atual_[slot] = QVariant();
    } else {
        for (const auto& f : campos_)
            if (f->kind_ == TipoDeCampo::Calculado && f->slot_ >= 0 && f->slot_ < atual_.size())
                atual_[f->slot_] = QVariant();
    }
    OnCalcFields(*this);
}

namespace cursores {
// The text of a look-up key value, appended to `ck` as QVariant::toString
// would write it; integers (nearly every key) without a string of their own.
void acrescentaInteiro(QVarLengthArray<char16_t, 64>& ck, qint64 n)
{
    quint64 u = n < 0 ? 0 - quint64(n) : quint64(n);
    char16_t d[24];
    int k = 0;
    do {
        d[k++] = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    if (n < 0)
        ck.append(u'-');
    while (k)
        ck.append(d[--k]);
}

void acrescentaChave(QVarLengthArray<char16_t, 64>& ck, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        acrescentaInteiro(ck, v.toLongLong());
        return;
    default: {
        const QString t = v.toString();
        ck.append(reinterpret_cast<const char16_t*>(t.constData()), t.size());
    }
    }
}
} // namespace cursores

QVariant DataSet::valorLookup(const Field& f)
{
    // Runs for each look-up field of each row shown, and nearly always finds
    // its value in the field's cache: the key's text is built on the stack
    // and copied only when a new key goes in. One key field (the usual
    // case) needs no list of names.
    // An integer key still on the current row's page writes its digits
    // straight from the cell: the values themselves are made only when the
    // cache lacks the key.
    QVarLengthArray<Field*, 4> chaves;
    QVarLengthArray<char16_t, 64> ck;
    const auto poeChave = [&ck, this](Field& k) {
        // a row lent by a grid holds its key's integers in place
        if (emprestado_ && k.kind_ == TipoDeCampo::Dados && k.slot_ >= 0 && k.slot_ < emprestado_->size())
            if (const qlonglong* n = cursores::proprioDoTipo<qlonglong>(emprestado_->at(k.slot_))) {
                acrescentaInteiro(ck, *n);
                return;
            }
        int l = 0, c = 0;
        if (k.tipo_ == TipoCampo::Integer || k.tipo_ == TipoCampo::Smallint || k.tipo_ == TipoCampo::AutoInc)
            if (const PaginaBruta* p = k.celula(l, c)) {
                if (!p->nulo(l, c))
                    acrescentaInteiro(ck, p->inteiroEm(l, c));
                return;
            }
        acrescentaChave(ck, k.Value());
    };
    if (!f.busca_)
        return QVariant();
    Field::Busca& b = *f.busca_;
    // The key fields are found by name once; later rows check each by its
    // place and name.
    if (b.chavesAchadasDe != b.KeyFields || b.chavesAchadas.size() != size_t(b.nomesChave.size())) {
        const QString unica = b.KeyFields.contains(QLatin1Char(';')) ? QString() : b.KeyFields.trimmed();
        b.chaveUnica = !unica.isEmpty();
        b.nomesChave = b.chaveUnica ? QStringList{unica} : listaCamposGuardada(b.KeyFields);
        b.chavesAchadas.assign(size_t(b.nomesChave.size()), {});
        b.chavesAchadasDe = b.KeyFields;
    }
    for (qsizetype i = 0; i < b.nomesChave.size(); ++i) {
        Field::Busca::ChaveAchada& a = b.chavesAchadas[size_t(i)];
        Field* k = a.lugar >= 0 && size_t(a.lugar) < campos_.size() && campos_[size_t(a.lugar)]->nome_ == a.nome
                       ? campos_[size_t(a.lugar)].get()
                       : nullptr;
        if (!k) {
            k = &FieldByName(b.nomesChave[i]);
            a.lugar = -1;
            for (size_t j = 0; j < campos_.size(); ++j)
                if (campos_[j].get() == k) {
                    a.lugar = int(j);
                    a.nome = k->nome_;
                    break;
                }
        }
        chaves.append(k);
        poeChave(*k);
        if (!b.chaveUnica)
            ck.append(u'\x1f');
    }
    // Asked for every row shown: the field's own cache is found by name only
    // when the caches changed shape since it was last found.
    if (!b.cacheDoCampo || b.versaoDoCache != cacheLookup_.versao || b.nomeDoCache != f.nome_.constData()) {
        b.cacheDoCampo = &cacheLookup_[f.FieldName()];
        b.versaoDoCache = cacheLookup_.versao;
        b.nomeDoCache = f.nome_.constData();
    }
    auto& cache = *static_cast<QHash<QString, NomeLido>*>(b.cacheDoCampo);
    const QString chave = QString::fromRawData(reinterpret_cast<const QChar*>(ck.constData()), ck.size());
    auto it = cache.constFind(chave);
    if (it != cache.cend() && it->ordem == ordemDosNomes_)
        return it->valor;
    QVarLengthArray<QVariant, 4> vals;
    for (Field* k : chaves)
        vals.append(k->Value());
    QVariant r;
    bool nulo = true;
    for (const auto& v : vals)
        nulo = nulo && (v.isNull() || !v.isValid());
    if (!nulo) {
        const QVariantList valores(vals.begin(), vals.end());
        if (lookupEmLote(f, valores, nullptr)) {
            // read with the keys of the rows that follow
            auto lido = cache.constFind(chave);
            if (lido != cache.cend() && lido->ordem == ordemDosNomes_)
                return lido->valor;
        }
        // A key the read above could not ask for: one keyed read.
        if (b.LookupDataSet) {
            r = b.LookupDataSet->Lookup(b.LookupKeyFields, valores, b.LookupResultField);
        } else {
            Table t(b.LookupTable, banco_);
            t.Open();
            r = t.Lookup(b.LookupKeyFields, valores, b.LookupResultField);
        }
    }
    if (cache.size() > 10000)
        cacheLookup_.esvazia(cache);
    cache.insert(QString(chave.constData(), chave.size()), NomeLido{r, ordemDosNomes_});
    return r;
}

namespace {
// `faz` (a reload or an open of `t`) with its landing at the values noted
// for Refresh and Open; whether it landed there.
bool comPouso(Table& t, const QVariantList* valores, const std::function<void()>& faz)
{
    g_pouso = {&t, valores};
    try {
        faz();
    } catch (...) {
        g_pouso = {};
        throw;
    }
    const bool pousou = g_pouso.pousou;
    g_pouso = {};
    return pousou;
}

bool reordenaPousando(Table& t, const QString& indice, const QVariantList* valores)
{
    return comPouso(t, valores, [&] { t.SetIndexName(indice); });
}
} // namespace

void SetIndexNameNoFim(Table& t, const QString& indice) { reordenaPousando(t, indice, nullptr); }

bool RefreshNaAtual(Table& t)
{
    if (!t.Active() || t.State() != dsBrowse || t.IsEmpty())
        return false;
    const QVariantList valores = t.valoresDaOrdemAtual();
    if (valores.isEmpty())
        return false;
    return comPouso(t, &valores, [&] { t.Refresh(); });
}

} // namespace krav

namespace krav {

bool SetIndexNameEm(Table& t, const QString& indice, const QVariantList& valores)
{
    // Only an open cursor browsing reloads in place; the same index does
    // not reload at all: both are left to the caller's own search.
    if (!t.Active() || t.State() != dsBrowse || indice.compare(t.IndexName(), Qt::CaseInsensitive) == 0) {
        t.SetIndexName(indice);
        return false;
    }
    return reordenaPousando(t, indice, &valores);
}

bool OpenEm(Table& t, const QVariantList& valores)
{
    if (t.Active())
        return false;
    return comPouso(t, &valores, [&] { t.Open(); });
}

} // namespace krav
