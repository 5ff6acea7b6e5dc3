#include "data/dataset.h"

#include "data/sessao.h"

#include "core/formato.h"
#include "data/busca_texto.h"
#include "data/motor_direto.h"
#include "data/pagina_bruta.h"

#include <QRegularExpression>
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

namespace {

constexpr int kPaginaInicial = 16;
constexpr int kPaginaMaxima = 1024;
constexpr size_t kMaxLinhas = 8192;

// A number the engine gave back as text (SQLite NUMERIC, untyped query
// columns): written with a decimal point, never typed by a user.
bool leNumeroDoMotor(const QString& texto, double& r)
{
    bool ok = false;
    r = texto.trimmed().toDouble(&ok);
    return ok;
}

QDate leData(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // The engine's form (SQLite keeps dates as ISO text), else typed text.
    const QString s = v.toString().trimmed();
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    if (iso.match(s).hasMatch())
        return QDate::fromString(s.left(10), Qt::ISODate);
    return LeData(s).value_or(QDate());
}

QStringList listaCampos(const QString& s)
{
    QStringList r;
    for (const auto& p : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        r << p.trimmed();
    return r;
}

std::atomic<quint64> g_donos{1};

[[noreturn]] void erroEstado(const DataSet& ds)
{
    throw ErroBanco(QStringLiteral("Dataset not in edit or insert mode"));
}

} // namespace

// ===================================================================== Field

const QVariant& Field::bruto() const
{
    // A reference into the current row: the getters run on every row walked.
    static const QVariant nulo;
    if (kind_ == TipoDeCampo::Lookup && ds_->estado_ != dsCalcFields) {
        valorLookup_ = ds_->valorLookup(*this);
        return valorLookup_;
    }
    if (slot_ < 0 || slot_ >= ds_->atual_.size())
        return nulo;
    if (ds_->paginaAtual_)
        ds_->decodifica(slot_);
    return ds_->atual_[slot_];
}

bool Field::IsNull() const
{
    const QVariant& v = bruto();
    if (!v.isValid() || v.isNull())
        return true;
    if (!tipoTexto(tipo_))
        return false;
    if (v.typeId() == QMetaType::QString)
        return static_cast<const QString*>(v.constData())->isEmpty();
    return v.toString().isEmpty();
}

QVariant Field::Value() const { return IsNull() ? QVariant() : bruto(); }

QString Field::AsString() const
{
    if (IsNull())
        return QString();
    const QVariant& v = bruto();
    switch (tipo_) {
    case TipoCampo::Float:
    case TipoCampo::Currency:
    case TipoCampo::BCD:
        return FloatToStr(v.typeId() == QMetaType::QString ? AsFloat() : v.toDouble());
    case TipoCampo::Date:
        return leData(v).toString(QStringLiteral("dd/MM/yyyy"));
    case TipoCampo::Time:
        return AsTime().toString(QStringLiteral("HH:mm:ss"));
    case TipoCampo::DateTime: {
        const QDateTime t = AsDateTime();
        if (t.time() == QTime(0, 0))
            return t.toString(QStringLiteral("dd/MM/yyyy"));
        return t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case TipoCampo::Boolean:
        return AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

qint64 Field::AsInteger() const
{
    if (IsNull())
        return 0;
    const QVariant& v = bruto();
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!leNumeroDoMotor(v.toString(), d))
            throw ErroBanco(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return qint64(std::nearbyint(d));
    }
    if (v.typeId() == QMetaType::Double)
        return qint64(std::nearbyint(v.toDouble()));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v.toLongLong();
}

double Field::AsFloat() const
{
    if (IsNull())
        return 0;
    const QVariant& v = bruto();
    if (v.typeId() == QMetaType::QString) {
        double r = 0;
        if (!leNumeroDoMotor(v.toString(), r))
            throw ErroBanco(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return r;
    }
    return v.toDouble();
}

double Field::AsCurrency() const { return std::round(AsFloat() * 10000.0) / 10000.0; }

QDate Field::AsDate() const
{
    if (IsNull())
        return QDate();
    return leData(bruto());
}

QTime Field::AsTime() const
{
    if (IsNull())
        return QTime();
    const QVariant& v = bruto();
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return Banco::doMotor(v, TipoCampo::Time).toTime();
}

QDateTime Field::AsDateTime() const
{
    if (IsNull())
        return QDateTime();
    const QVariant& v = bruto();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    const QVariant t = Banco::doMotor(v, TipoCampo::DateTime);
    if (t.toDateTime().isValid())
        return t.toDateTime();
    return leData(v).startOfDay();
}

bool Field::AsBoolean() const
{
    if (IsNull())
        return false;
    const QVariant& v = bruto();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == "true" || s == "t" || s == "1" || s == "s" || s == "sim";
    }
    return v.toBool();
}

QByteArray Field::AsBytes() const { return IsNull() ? QByteArray() : bruto().toByteArray(); }

QString Field::DisplayText() const
{
    if (IsNull())
        return QString();
    if (DisplayFormat.isEmpty())
        return AsString();
    if (tipo_ == TipoCampo::Date || tipo_ == TipoCampo::DateTime)
        return FormatDateTime(DisplayFormat, AsDateTime());
    if (tipoNumerico(tipo_))
        return FormatFloat(DisplayFormat, AsFloat());
    return AsString();
}

void Field::SetValue(const QVariant& entrada)
{
    const auto est = ds_->estado_;
    if (kind_ == TipoDeCampo::Dados) {
        if (est != dsEdit && est != dsInsert)
            erroEstado(*ds_);
    } else if (est != dsCalcFields && est != dsEdit && est != dsInsert) {
        erroEstado(*ds_);
    }
    QVariant v = entrada;
    if (v.isValid() && !v.isNull()) {
        switch (tipo_) {
        case TipoCampo::String:
        case TipoCampo::Memo: {
            QString s = v.toString();
            verificaTextoGravavel(s);
            if (tipo_ == TipoCampo::String && tamanho_ > 0 && s.size() > tamanho_)
                s.truncate(tamanho_);
            v = s.isEmpty() ? QVariant() : QVariant(s);
            break;
        }
        case TipoCampo::Smallint:
        case TipoCampo::Integer:
        case TipoCampo::AutoInc:
            if (v.typeId() == QMetaType::QString) {
                const QString s = v.toString().trimmed();
                if (s.isEmpty()) {
                    v = QVariant();
                    break;
                }
                const std::optional<qint64> n = LeInteiro(s);
                if (!n)
                    throw ErroBanco(QStringLiteral("'%1' is not a valid integer value").arg(s));
                v = *n;
            } else if (v.typeId() == QMetaType::Double) {
                v = qint64(std::nearbyint(v.toDouble()));
            } else {
                v = v.toLongLong();
            }
            if (tipo_ == TipoCampo::Smallint && (v.toLongLong() < -32768 || v.toLongLong() > 32767))
                throw ErroBanco(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is -32768 to 32767")
                                    .arg(v.toLongLong()).arg(nome_));
            // A 32-bit column would keep it wrapped on one engine and refuse
            // it at the post on the other.
            if (tipo_ != TipoCampo::Smallint
                && (v.toLongLong() < std::numeric_limits<qint32>::min() || v.toLongLong() > std::numeric_limits<qint32>::max()))
                throw ErroBanco(
                    QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is -2147483648 to 2147483647")
                        .arg(v.toLongLong())
                        .arg(nome_));
            break;
        case TipoCampo::Float:
        case TipoCampo::Currency:
        case TipoCampo::BCD: {
            double d = 0;
            if (v.typeId() == QMetaType::QString) {
                if (v.toString().trimmed().isEmpty()) {
                    v = QVariant();
                    break;
                }
                // Typed text reads as the formatting module reads it
                // ("1.234" is a thousand and more; money takes no exponent).
                const QString s = v.toString();
                if (tipo_ == TipoCampo::Float) {
                    const std::optional<double> n = LeNumero(s);
                    if (!n)
                        throw ErroBanco(QStringLiteral("'%1' is not a valid floating point value").arg(s.trimmed()));
                    d = *n;
                } else {
                    const std::optional<Moeda> n = LeMoeda(s);
                    if (!n)
                        throw ErroBanco(QStringLiteral("'%1' is not a valid floating point value").arg(s.trimmed()));
                    d = n->paraDouble();
                }
            } else {
                d = v.toDouble();
            }
            if (!std::isfinite(d))
                throw ErroBanco(QStringLiteral("Invalid floating point value for field '%1'").arg(nome_));
            if (tipo_ != TipoCampo::Float)
                d = std::round(d * 10000.0) / 10000.0;
            v = d;
            break;
        }
        case TipoCampo::Date: {
            const QDate d = leData(v);
            if (!d.isValid()) {
                if (v.toString().trimmed().isEmpty()) {
                    v = QVariant();
                    break;
                }
                throw ErroBanco(QStringLiteral("'%1' is not a valid date").arg(v.toString()));
            }
            v = d;
            break;
        }
        case TipoCampo::Time:
            if (v.typeId() != QMetaType::QTime) {
                const QVariant t = v.typeId() == QMetaType::QDateTime ? QVariant(v.toDateTime().time())
                                                                       : Banco::doMotor(v, TipoCampo::Time);
                if (!t.toTime().isValid())
                    throw ErroBanco(QStringLiteral("'%1' is not a valid time").arg(v.toString()));
                v = t;
            }
            break;
        case TipoCampo::DateTime:
            if (v.typeId() == QMetaType::QDate)
                v = v.toDate().startOfDay();
            else if (v.typeId() != QMetaType::QDateTime) {
                QDateTime t = QDateTime::fromString(v.toString(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
                if (!t.isValid())
                    t = Banco::doMotor(v, TipoCampo::DateTime).toDateTime();
                if (!t.isValid())
                    throw ErroBanco(QStringLiteral("'%1' is not a valid date and time").arg(v.toString()));
                v = t;
            }
            break;
        case TipoCampo::Boolean:
            if (v.typeId() == QMetaType::QString) {
                const QString s = v.toString().trimmed().toLower();
                v = (s == "true" || s == "t" || s == "1" || s == "s" || s == "sim");
            } else {
                v = v.toBool();
            }
            break;
        case TipoCampo::Blob:
            v = v.toByteArray();
            if (v.toByteArray().isEmpty())
                v = QVariant();
            break;
        }
    } else {
        v = QVariant();
    }
    if (slot_ >= 0 && slot_ < ds_->atual_.size())
        ds_->atual_[slot_] = v;
    if (kind_ == TipoDeCampo::Dados)
        ds_->campoMudou(*this);
}

void Field::SetAsString(const QString& s) { SetValue(s.isEmpty() ? QVariant() : QVariant(s)); }

// =================================================================== DataSet

DataSet::DataSet(Banco* banco) : banco_(banco) {}

DataSet::~DataSet()
{
    // Controls may outlive the dataset they show (a window's members die
    // before its child widgets): tell them, so they never reach back.
    const auto observadores = std::move(observadores_);
    for (auto* o : observadores)
        o->dataSetDestruido(*this);
    for (auto* d : detalhes_)
        d->mestre_ = nullptr;
    if (mestre_) {
        auto& v = mestre_->detalhes_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

Banco& DataSet::banco() const { return banco_ ? *banco_ : bancoEmpresa(); }

Field* DataSet::FindField(const QString& nome)
{
    // Callers mostly spell names as declared: try that before folding case.
    auto ex = porNomeExato_.find(nome);
    if (ex != porNomeExato_.end())
        return campos_[size_t(ex.value())].get();
    auto it = porNome_.find(nome.toLower());
    return it == porNome_.end() ? nullptr : campos_[size_t(it.value())].get();
}

Field& DataSet::FieldByName(const QString& nome)
{
    if (Field* f = FindField(nome))
        return *f;
    throw ErroBanco(QStringLiteral("%1: Field '%2' not found").arg(Name.isEmpty() ? QStringLiteral("DataSet") : Name, nome));
}

Field& DataSet::adicionaCampoDados(const QString& nome, TipoCampo tipo, int tamanho)
{
    // Data fields come first, in the table's order; calculated ones after.
    auto f = std::unique_ptr<Field>(new Field(this, nome, tipo, tamanho, TipoDeCampo::Dados, nDados_));
    Field& r = *f;
    campos_.insert(campos_.begin() + nDados_, std::move(f));
    ++nDados_;
    reindexaNomes();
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
        throw ErroBanco(QStringLiteral("Cannot perform this operation on an open dataset"));
    campos_.push_back(std::unique_ptr<Field>(new Field(this, nome, tipo, tamanho, TipoDeCampo::Calculado, -1)));
    reindexaNomes();
    return *campos_.back();
}

Field& DataSet::AdicionaLookup(const QString& nome, TipoCampo tipo, int tamanho, const QString& keyFields,
                               const QString& lookupTable, const QString& lookupKeyFields, const QString& resultField)
{
    Field& f = AdicionaCalculado(nome, tipo, tamanho);
    f.kind_ = TipoDeCampo::Lookup;
    f.KeyFields = keyFields;
    f.LookupTable = lookupTable;
    f.LookupKeyFields = lookupKeyFields;
    f.LookupResultField = resultField;
    return f;
}

DataSet::Registro DataSet::registroVazio() const
{
    int extras = 0;
    for (const auto& f : campos_)
        extras = std::max(extras, f->slot_ + 1);
    return Registro(std::max(extras, nDados_ + 1));
}

void DataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    abre();
    // Calculated fields take the slots after the data and hidden ones.
    int slot = nDados_ + 1;
    temCalculados_ = false;
    for (auto& f : campos_)
        if (f->kind_ != TipoDeCampo::Dados) {
            f->slot_ = slot++;
            temCalculados_ = temCalculados_ || f->kind_ == TipoDeCampo::Calculado;
        }
    nSlots_ = slot;
    cacheLookup_.clear();
    estado_ = dsBrowse;
    try {
        carregaInicio();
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

void DataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    if (estado_ == dsEdit || estado_ == dsInsert)
        destrava();
    fecha();
    linhas_.clear();
    atual_.clear();
    paginaAtual_.reset();
    original_.clear();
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
    linhasDoMotor_ = true;
    paginaFrente_ = kPaginaInicial;
    paginaTras_ = kPaginaInicial;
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
    paginaFrente_ = kPaginaInicial;
    paginaTras_ = kPaginaInicial;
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
    if (slot < p.colunas())
        atual_[slot] = p.valor(indiceAtual_, slot, slot < nDados_ ? campos_[size_t(slot)]->tipo_ : TipoCampo::Integer);
    else
        atual_[slot] = QVariant();
    lidoEm_[size_t(slot)] = geracao_;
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
    completaAtual();
    return atual_;
}

QVariant DataSet::valorDe(const Linha& l, int slot) const
{
    if (!l.pagina)
        return l.valores.value(slot);
    if (slot < 0 || slot >= l.pagina->colunas())
        return QVariant();
    return l.pagina->valor(l.indice, slot, slot < nDados_ ? campos_[size_t(slot)]->tipo_ : TipoCampo::Integer);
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

DataSet::Linhas DataSet::linhasDe(const std::shared_ptr<PaginaBruta>& p)
{
    Linhas r;
    r.reserve(size_t(p->linhas()));
    std::shared_ptr<const PaginaBruta> c = p;
    for (int i = 0; i < p->linhas(); ++i)
        r.emplace_back(c, i);
    return r;
}

int DataSet::tamanhoPagina(bool frente)
{
    int& p = frente ? paginaFrente_ : paginaTras_;
    const int r = p;
    p = std::min(p * 2, kPaginaMaxima);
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
        auto rows = buscaDepois(linhas_.back(), n);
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

void DataSet::rola(const std::function<void()>& move)
{
    inicioRecemLido_ = false;
    if (BeforeScroll)
        BeforeScroll(*this);
    move();
    if (AfterScroll)
        AfterScroll(*this);
    avisa(AvisoDataSet::Rolou);
    notificaDetalhes();
}

void DataSet::rolaPara(Linhas linhas)
{
    rola([&] { posicionaEm(std::move(linhas), false, false); });
}

void DataSet::verificaAberto() const
{
    if (!Active())
        throw ErroBanco(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void DataSet::First()
{
    verificaAberto();
    CheckBrowseMode();
    // Right after a reload (SetRange, CancelRange, Refresh) the window
    // already holds the first page: it is not read again.
    if (inicioRecemLido_ && estado_ == dsBrowse && noInicio_ && linhasDoMotor_ && pos_ == 0) {
        rola([] {});
        return;
    }
    rola([this] { carregaInicio(); });
}

void DataSet::Last()
{
    verificaAberto();
    CheckBrowseMode();
    rola([this] { carregaFim(); });
}

void DataSet::carregaFim()
{
    linhasDoMotor_ = true;
    paginaFrente_ = paginaTras_ = kPaginaInicial;
    const int n = paginaTras_;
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
}

void DataSet::Prior()
{
    verificaAberto();
    CheckBrowseMode();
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

bool DataSet::IsEmpty() const { return linhas_.empty() && estado_ != dsInsert; }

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

std::vector<DataSet::Registro> DataSet::leLinhas(const Registro* depoisDe, int n)
{
    if (!Active())
        return {};
    const Linhas lidas = depoisDe ? buscaDepois(Linha(*depoisDe), n) : buscaInicio(n);
    std::vector<Registro> r;
    r.reserve(lidas.size());
    for (const auto& l : lidas)
        r.push_back(registroDe(l));
    return r;
}

void DataSet::vaiPara(const Registro& r)
{
    CheckBrowseMode();
    rolaPara({Linha(r)});
}

QVariant DataSet::valorEm(const Registro& r, const QString& campo)
{
    Field& f = FieldByName(campo);
    if (f.kind_ != TipoDeCampo::Dados)
        return QVariant();
    return r.value(f.slot_);
}

QString DataSet::textoEm(const Registro& r, Field& campo)
{
    if (campo.kind_ != TipoDeCampo::Dados || campo.ds_ != this)
        return QString();
    // The field formats whatever row is behind it; lend it this one.
    Registro salvo = std::move(atual_);
    auto pagina = std::move(paginaAtual_);
    paginaAtual_.reset();
    atual_ = r;
    if (atual_.size() < nSlots_)
        atual_.resize(nSlots_);
    auto devolve = [&] {
        atual_ = std::move(salvo);
        paginaAtual_ = std::move(pagina);
    };
    QString t;
    try {
        t = campo.DisplayText();
    } catch (...) {
        devolve();
        throw;
    }
    devolve();
    return t;
}

void DataSet::Refresh()
{
    CheckBrowseMode();
    cacheLookup_.clear();
    carregaInicio();
    avisa(AvisoDataSet::Recarregou);
    inicioRecemLido_ = true;
}

void DataSet::mudaEstado(DataSetState e)
{
    inicioRecemLido_ = false;
    estado_ = e;
    avisa(AvisoDataSet::Estado);
}

void DataSet::Append()
{
    verificaAberto();
    if (!podeEditar())
        throw ErroBanco(QStringLiteral("Cannot modify a read-only dataset"));
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    original_.clear();
    mostra(registroVazio());
    mudou_.assign(size_t(nDados_), false);
    modificado_ = false;
    estado_ = dsInsert;
    // A detail row starts with its master's link values.
    if (mestre_ && mestre_->Active()) {
        const QVariantList vm = valoresMestre();
        const Table* t = dynamic_cast<const Table*>(this);
        if (t) {
            const QStringList ix = t->IndexFields();
            for (int i = 0; i < vm.size() && i < ix.size(); ++i)
                FieldByName(ix[i]).SetValue(vm[i]);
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
    verificaAberto();
    if (!podeEditar())
        throw ErroBanco(QStringLiteral("Cannot modify a read-only dataset"));
    if (linhas_.empty()) {
        Append();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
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
            throw ErroBanco(QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
    const bool insercao = estado_ == dsInsert;
    Registro novo;
    banco().isolaFalha([&] { novo = grava(atual_, original_, insercao, mudou_); });
    destrava();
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
    verificaAberto();
    if (linhas_.empty())
        throw ErroBanco(QStringLiteral("Cannot perform this operation on an empty dataset"));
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
    auto depois = buscaDepois(Linha(apagado), kPaginaInicial);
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
    camposMestre_ = listaCampos(camposMestre);
    if (mestre_)
        mestre_->detalhes_.push_back(this);
    if (Active())
        mestreMudou();
}

QVariantList DataSet::valoresMestre() const
{
    QVariantList r;
    for (const auto& c : camposMestre_)
        r << mestre_->FieldByName(c).Value();
    return r;
}

void DataSet::mestreMudou()
{
    if (!Active())
        return;
    if (estado_ == dsEdit || estado_ == dsInsert)
        Cancel();
    cacheLookup_.clear();
    carregaInicio();
    avisa(AvisoDataSet::Recarregou);
    if (AfterScroll)
        AfterScroll(*this);
    notificaDetalhes();
}

void DataSet::notificaDetalhes()
{
    if (detalhes_.empty())
        return;
    const auto copia = detalhes_;
    for (auto* d : copia)
        d->mestreMudou();
}

void DataSet::adicionaObservador(ObservadorDataSet* o) { observadores_.push_back(o); }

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

void DataSet::calcula()
{
    if (!temCalculados_ || !OnCalcFields || calculando_)
        return;
    calculando_ = true;
    const auto antes = estado_;
    estado_ = dsCalcFields;
    for (const auto& f : campos_)
        if (f->kind_ == TipoDeCampo::Calculado && f->slot_ >= 0 && f->slot_ < atual_.size())
            atual_[f->slot_] = QVariant();
    try {
        OnCalcFields(*this);
    } catch (...) {
        estado_ = antes;
        calculando_ = false;
        throw;
    }
    estado_ = antes;
    calculando_ = false;
}

QVariant DataSet::valorLookup(const Field& f)
{
    const QStringList chaves = listaCampos(f.KeyFields);
    QVariantList vals;
    QString ck;
    for (const auto& c : chaves) {
        const QVariant v = FieldByName(c).Value();
        vals << v;
        ck += v.toString() + QLatin1Char('\x1f');
    }
    auto& cache = cacheLookup_[f.FieldName().toLower()];
    auto it = cache.find(ck);
    if (it != cache.end())
        return it.value();
    QVariant r;
    bool nulo = true;
    for (const auto& v : vals)
        nulo = nulo && (v.isNull() || !v.isValid());
    if (!nulo) {
        if (f.LookupDataSet) {
            r = f.LookupDataSet->Lookup(f.LookupKeyFields, vals, f.LookupResultField);
        } else {
            Table t(f.LookupTable, banco_);
            t.Open();
            r = t.Lookup(f.LookupKeyFields, vals, f.LookupResultField);
        }
    }
    if (cache.size() > 10000)
        cache.clear();
    cache.insert(ck, r);
    return r;
}

// ===================================================================== Table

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
}

void Table::SetTableName(const QString& nome)
{
    if (Active())
        throw ErroBanco(QStringLiteral("Cannot perform this operation on an open dataset"));
    nomeTabela_ = nome;
    if (Name.isEmpty())
        Name = nome;
    limpaCamposDados();
}

const DefTabela& Table::def() const
{
    // An open cursor keeps the layout it opened with.
    return defAberta_ ? *defAberta_ : Catalogo::global().obtem(nomeTabela_);
}

void Table::SetIndexName(const QString& nome)
{
    if (nome.compare(nomeIndice_, Qt::CaseInsensitive) == 0 && camposIndice_.isEmpty())
        return;
    if (!nome.isEmpty() && !def().indice(nome))
        throw ErroBanco(QStringLiteral("Index does not exist. Index: %1").arg(nome));
    nomeIndice_ = nome;
    camposIndice_.clear();
    if (Active()) {
        montaOrdem();
        Refresh();
    }
}

void Table::SetIndexFieldNames(const QString& campos)
{
    nomeIndice_.clear();
    camposIndice_ = listaCampos(campos);
    if (const DefIndice* ix = def().indicePorCampos(camposIndice_)) {
        nomeIndice_ = ix->nome;
        camposIndice_.clear();
    }
    if (Active()) {
        montaOrdem();
        Refresh();
    }
}

QStringList Table::IndexFields() const
{
    if (!nomeIndice_.isEmpty())
        return def().indice(nomeIndice_)->campos;
    if (!camposIndice_.isEmpty())
        return camposIndice_;
    return def().chave;
}

void Table::montaOrdem()
{
    sqlCache_.clear();
    insercoes_.clear();
    atualizacoes_.clear();
    sqlRele_.clear();
    sqlApaga_.clear();
    const DefTabela& d = def();
    Banco& b = banco();
    ordem_.clear();
    QStringList campos = IndexFields();
    indiceSemCaixa_ = false;
    if (!nomeIndice_.isEmpty())
        indiceSemCaixa_ = d.indice(nomeIndice_)->semCaixa;
    const int nIndice = campos.size();
    const QStringList resto = semChave_ ? QStringList{QStringLiteral("seq_fisica")} : d.chave;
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
            const DefCampo* dc = d.campo(campos[i]);
            if (!dc)
                throw ErroBanco(QStringLiteral("Field '%1' not found").arg(campos[i]));
            const bool ci = indiceSemCaixa_ && i < nIndice;
            c.expr = expressaoOrdem(b, b.nomeSql(dc->nome), dc->tipo, !d.naChave(dc->nome), ci);
            c.expressao = c.expr != b.nomeSql(dc->nome);
            c.molde = expressaoOrdem(b, QStringLiteral("?"), dc->tipo, true, ci);
            c.slot = d.posicao(dc->nome);
        }
        ordem_.push_back(c);
    }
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
        throw ErroBanco(QStringLiteral("Missing TableName property"));
    defAberta_ = Catalogo::global().compartilhada(nomeTabela_);
    const DefTabela& d = def();
    Banco& b = banco();
    b.garanteTabela(d);
    semChave_ = d.chave.isEmpty();
    if (slotsDados() != int(d.campos.size()) || !FindField(d.campos.front().nome)) {
        limpaCamposDados();
        for (const auto& c : d.campos) {
            Field& f = adicionaCampoDados(c.nome, c.tipo, c.tamanho);
            f.Required = c.obrigatorio;
        }
    }
    slotSeq_ = semChave_ ? int(d.campos.size()) : -1;
    QStringList cols;
    for (const auto& c : d.campos)
        cols << b.nomeSql(c.nome);
    if (semChave_)
        cols << QStringLiteral("seq_fisica");
    colunasSelect_ = cols.join(QStringLiteral(", "));
    montaOrdem();
    aberta_ = true;
}

void Table::fecha()
{
    destrava();
    aberta_ = false;
    defAberta_.reset();
}

int Table::prefixoFixo() const
{
    int p = 0;
    if (mestre_ && mestre_->Active())
        p = int(camposMestre_.size());
    if (temRange_) {
        int q = 0;
        while (q < rangeInicio_.size() && q < rangeFim_.size() && rangeInicio_[q] == rangeFim_[q])
            ++q;
        p = std::max(p, q);
    }
    return std::min(p, int(ordem_.size()) - 1);
}

Table::Cond Table::condicoes(Limites limites, bool comSql) const
{
    Cond c;
    QStringList partes;
    if (mestre_ && mestre_->Active()) {
        const QVariantList vm = valoresMestre();
        for (int i = 0; i < vm.size() && i < int(ordem_.size()); ++i) {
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
    if (filtrado_ && !filtro_.trimmed().isEmpty()) {
        if (comSql)
            partes << QLatin1Char('(') + filtro_ + QLatin1Char(')');
        c.valores << valoresFiltro_;
    }
    if (comSql)
        c.sql = partes.join(QStringLiteral(" AND "));
    return c;
}

DataSet::Registro Table::leLinha(QSqlQuery& q) const
{
    const DefTabela& d = def();
    const int n = int(d.campos.size());
    Registro r(n + 1);
    for (int i = 0; i < n; ++i)
        r[i] = Banco::doMotor(q.value(i), d.campos[size_t(i)].tipo);
    if (semChave_)
        r[n] = q.value(n).toLongLong();
    return r;
}

namespace {

// A read on the engine's own interface, its rows kept as the engine gave
// them; null while the Qt driver still streams on a PostgreSQL connection.
std::shared_ptr<PaginaBruta> lePagina(Banco& b, const QString& sql, const QVariantList& valores, int colunas, int previstas)
{
    auto p = std::make_shared<PaginaBruta>(colunas, previstas);
    if (b.sqlite())
        b.consultaSqlite(b.preparaSqlite(sql), valores, [&](sqlite3_stmt* st) { p->adicionaSqlite(st); });
    else if (!b.consultaPg(sql, valores, [&](const pg_result* r, int i) { p->adicionaPg(r, i); }))
        return nullptr;
    return p;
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

} // namespace

DataSet::Linhas Table::listaSqlite(sqlite3_stmt* st, const QVariantList& valores, int n)
{
    // The rows stay in the engine's form until a field of theirs is read.
    auto p = std::make_shared<PaginaBruta>(int(def().campos.size()) + (semChave_ ? 1 : 0), n);
    banco().consultaSqlite(st, valores, [&](sqlite3_stmt* st) { p->adicionaSqlite(st); });
    return linhasDe(p);
}

DataSet::Linhas Table::lista(const QString& sql, const QVariantList& valores, int n)
{
    if (auto p = lePagina(banco(), sql, valores, int(def().campos.size()) + (semChave_ ? 1 : 0), n))
        return linhasDe(p);
    Linhas r;
    r.reserve(size_t(std::max(n, 0)));
    leQt(banco(), sql, valores, [&](QSqlQuery& q) { r.emplace_back(leLinha(q)); });
    return r;
}

DataSet::Linhas Table::busca(const QString& extra, const QVariantList& valores, bool desc, int n,
                                            Limites limites, int ordemDe)
{
    return buscaCacheada(0, [&] { return extra; }, valores, desc, n, limites, ordemDe);
}

DataSet::Linhas Table::buscaCacheada(quint64 chave, const std::function<QString()>& extra,
                                                    const QVariantList& valores, bool desc, int n, Limites limites,
                                                    int ordemDe)
{
    // The statements of a walk repeat with other values only: their text is
    // kept per shape (the page size is bound too), so a detail following
    // its master builds nothing.
    if (chave) {
        chave |= (quint64(desc) << 8) | (quint64(limites) << 9) | (quint64(mestre_ && mestre_->Active()) << 11)
            | (quint64(ordemDe) << 12) | (formaRange() << 40);
    }
    auto it = chave ? sqlCache_.find(chave) : sqlCache_.end();
    const bool temSql = it != sqlCache_.end();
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
        sql = QStringLiteral("SELECT %1 FROM %2%3%4 LIMIT ?")
                  .arg(colunasSelect_, banco().nomeSql(def().nome),
                       where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                       ordem.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + ordem);
        if (chave)
            it = sqlCache_.insert(chave, {sql, nullptr, 0});
    }
    QVariantList todos = c.valores;
    todos << valores;
    todos << n;
    Banco& b = banco();
    Linhas r;
    if (b.sqlite() && chave) {
        // The prepared statement is kept too, while the connection keeps it.
        if (!it->st || it->geracao != b.geracaoSqlite()) {
            it->st = b.preparaSqlite(sql);
            it->geracao = b.geracaoSqlite();
        }
        r = listaSqlite(it->st, todos, n);
    } else {
        r = lista(sql, todos, n);
    }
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

quint64 Table::numeroDaForma(const QString& forma)
{
    auto it = buscasNomeadas_.find(forma);
    if (it == buscasNomeadas_.end())
        it = buscasNomeadas_.insert(forma, quint64(buscasNomeadas_.size() + 1));
    return it.value();
}

DataSet::Linhas Table::buscaInicio(int n)
{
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
DataSet::Linhas Table::buscaVizinhos(const Linha& ref, int n, bool frente)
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
        auto passo = buscaCacheada(chave, texto, valores, !frente, n - int(r.size()), limites, de);
        if (frente)
            r.insert(r.end(), std::make_move_iterator(passo.begin()), std::make_move_iterator(passo.end()));
        else
            r.insert(r.begin(), std::make_move_iterator(passo.begin()), std::make_move_iterator(passo.end()));
    }
    return r;
}

DataSet::Linhas Table::buscaDepois(const Linha& ref, int n) { return buscaVizinhos(ref, n, true); }

DataSet::Linhas Table::buscaAntes(const Linha& ref, int n) { return buscaVizinhos(ref, n, false); }

bool Table::FindKey(const QVariantList& valores)
{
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
    CheckBrowseMode();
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
    Linhas rows;
    for (int de = primeiro; de >= 0 && int(rows.size()) < kPaginaInicial; --de) {
        const bool passo = de != 0 || primeiro != 0;
        const int ate = passo ? de : m - 1; // values the comparison takes
        auto texto = [&] {
            QStringList partes, e, v;
            for (int i = 0; i < de && passo; ++i)
                partes << ordem_[size_t(i)].expr + QStringLiteral(" = ") + ordem_[size_t(i)].molde;
            for (int i = passo ? de : 0; i <= ate; ++i) {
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
        const quint64 chave = 6 | (quint64(m) << 3) | (quint64(passo ? de + 1 : 0) << 20);
        auto lidas = buscaCacheada(chave, texto, valores.mid(0, ate + 1), false, kPaginaInicial - int(rows.size()),
                                   Limites::Ambos, passo ? de : 0);
        rows.insert(rows.end(), std::make_move_iterator(lidas.begin()), std::make_move_iterator(lidas.end()));
    }
    if (rows.empty()) {
        Last();
        return;
    }
    rolaPara(std::move(rows));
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
            throw ErroBanco(QStringLiteral("Field '%1' not found").arg(cs[i]));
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
    CheckBrowseMode();
    const QStringList cs = listaCampos(campos);
    QVariantList binds;
    condicaoLocate(banco(), def(), cs, valores, op, binds, false);
    const quint64 forma = numeroDaForma(QStringLiteral("L%1%2|").arg(int(op.caseInsensitive)).arg(int(op.partialKey))
                                        + cs.join(QLatin1Char(';')).toLower());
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
        throw ErroBanco(QStringLiteral("Field '%1' not found").arg(resultado));
    const QStringList cs = listaCampos(campos);
    QVariantList binds;
    condicaoLocate(b, d, cs, valores, {}, binds, false);
    const quint64 chave = 8 | (numeroDaForma(QStringLiteral("K|%1|%2").arg(cs.join(QLatin1Char(';')), rc->nome).toLower()) << 20);
    auto it = sqlCache_.find(chave);
    if (it == sqlCache_.end()) {
        QVariantList ignorados;
        const QString cond = condicaoLocate(b, d, cs, valores, {}, ignorados);
        it = sqlCache_.insert(chave, {QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1").arg(b.nomeSql(rc->nome), b.nomeSql(d.nome), cond),
                                      nullptr, 0});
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

QString Table::textoChave(const Registro& r) const
{
    const DefTabela& d = def();
    if (semChave_)
        return r.value(slotSeq_).toString();
    QStringList p;
    for (const auto& k : d.chave) {
        const int i = d.posicao(k);
        const QVariant v = paraChave(r.value(i), *d.campo(k));
        if (v.typeId() == QMetaType::QDate)
            p << v.toDate().toString(Qt::ISODate);
        else if (v.typeId() == QMetaType::Double)
            p << QString::number(v.toDouble(), 'g', 17);
        else
            p << v.toString();
    }
    return p.join(QLatin1Char('|'));
}

QVariant Table::paraChave(const QVariant& v, const DefCampo& c) const
{
    if (v.isValid() && !v.isNull() && !(tipoTexto(c.tipo) && v.toString().isEmpty()))
        return v;
    if (tipoTexto(c.tipo))
        return QString(QLatin1String(""));
    if (tipoNumerico(c.tipo))
        return QVariant(qint64(0));
    if (c.tipo == TipoCampo::Boolean)
        return QVariant(false);
    throw ErroBanco(QStringLiteral("Field '%1' must have a value").arg(c.nome));
}

QString Table::whereChave(QVariantList& valores, const Registro& r) const
{
    const DefTabela& d = def();
    Banco& b = banco();
    if (semChave_) {
        valores << r.value(slotSeq_);
        return QStringLiteral("seq_fisica = ?");
    }
    QStringList p;
    for (const auto& k : d.chave) {
        const DefCampo& c = *d.campo(k);
        p << b.nomeSql(c.nome) + QStringLiteral(" = ?");
        valores << b.paraMotor(paraChave(r.value(d.posicao(k)), c), c.tipo);
    }
    return p.join(QStringLiteral(" AND "));
}

void Table::trava()
{
    const QString k = textoChave(registroAtual());
    if (!banco().travaRegistro(def().nome, k, dono_))
        throw ErroRegistroBloqueado();
    travado_ = k;
}

void Table::destrava()
{
    if (travado_.isEmpty())
        return;
    try {
        banco().liberaRegistro(def().nome, travado_, dono_);
    } catch (...) {
    }
    travado_.clear();
}

DataSet::Registro Table::releAtual(const Registro& r)
{
    QVariantList vals;
    const QString w = whereChave(vals, r);
    if (sqlRele_.isEmpty())
        sqlRele_ = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(colunasSelect_, banco().nomeSql(def().nome), w);
    auto rows = lista(sqlRele_, vals, 1);
    if (rows.empty())
        throw ErroBanco(QStringLiteral("Record/Key deleted."));
    return registroDe(rows.front());
}

DataSet::Registro Table::grava(const Registro& novo, const Registro& antigo, bool insercao, const std::vector<bool>& mudou)
{
    Banco& b = banco();
    const DefTabela& d = def();
    Registro r = novo;
    if (insercao) {
        // The text depends only on which counters the engine fills: built
        // once per table and kept, bound by position on every post.
        quint64 forma = 0;
        QVariantList binds;
        binds.reserve(qsizetype(d.campos.size()));
        for (size_t i = 0; i < d.campos.size(); ++i) {
            const DefCampo& c = d.campos[i];
            const QVariant v = novo.value(int(i));
            if (c.tipo == TipoCampo::AutoInc && (v.isNull() || !v.isValid() || v.toLongLong() == 0)) {
                forma |= quint64(1) << std::min<size_t>(i, 63);
                continue;
            }
            if (d.naChave(c.nome)) {
                const QVariant k = paraChave(v, c);
                binds << b.paraMotor(k, c.tipo);
                r[int(i)] = k;
            } else {
                binds << b.paraMotor(v, c.tipo);
            }
        }
        auto it = insercoes_.find(forma);
        if (it == insercoes_.end()) {
            QStringList cols, vals, retorno;
            for (size_t i = 0; i < d.campos.size(); ++i) {
                const DefCampo& c = d.campos[i];
                if (forma & (quint64(1) << std::min<size_t>(i, 63))) {
                    retorno << b.nomeSql(c.nome);
                    if (b.sqlite()) {
                        cols << b.nomeSql(c.nome);
                        vals << QStringLiteral("(SELECT COALESCE(MAX(%1), 0) + 1 FROM %2)").arg(b.nomeSql(c.nome), b.nomeSql(d.nome));
                    }
                    continue;
                }
                cols << b.nomeSql(c.nome);
                vals << QStringLiteral("?");
            }
            if (semChave_)
                retorno << QStringLiteral("seq_fisica");
            QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(b.nomeSql(d.nome), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
            if (!retorno.isEmpty())
                sql += QStringLiteral(" RETURNING ") + retorno.join(QStringLiteral(", "));
            it = insercoes_.insert(forma, sql);
        }
        escreve(it.value(), binds, [&](const std::function<qint64(int)>& coluna) {
            int k = 0;
            for (size_t i = 0; i < d.campos.size(); ++i)
                if (forma & (quint64(1) << std::min<size_t>(i, 63)))
                    r[int(i)] = coluna(k++);
            if (semChave_)
                r[slotSeq_] = coluna(k);
        });
        return r;
    }
    // One text per set of changed fields, kept like the inserts'.
    QByteArray forma(qsizetype(d.campos.size()), '0');
    QVariantList binds;
    for (size_t i = 0; i < d.campos.size(); ++i) {
        if (i >= mudou.size() || !mudou[i])
            continue;
        const DefCampo& c = d.campos[i];
        forma[qsizetype(i)] = '1';
        if (d.naChave(c.nome)) {
            const QVariant k = paraChave(novo.value(int(i)), c);
            binds << b.paraMotor(k, c.tipo);
            r[int(i)] = k;
        } else {
            binds << b.paraMotor(novo.value(int(i)), c.tipo);
        }
    }
    if (binds.isEmpty())
        return r;
    const QString w = whereChave(binds, antigo);
    auto it = atualizacoes_.find(forma);
    if (it == atualizacoes_.end()) {
        QStringList sets;
        for (size_t i = 0; i < d.campos.size(); ++i)
            if (forma[qsizetype(i)] == '1')
                sets << b.nomeSql(d.campos[i].nome) + QStringLiteral(" = ?");
        it = atualizacoes_.insert(forma, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(b.nomeSql(d.nome), sets.join(QStringLiteral(", ")), w));
    }
    escreve(it.value(), binds);
    return r;
}

void Table::escreve(const QString& sql, const QVariantList& binds,
                    const std::function<void(const std::function<qint64(int)>&)>& devolvido)
{
    Banco& b = banco();
    if (b.sqlite()) {
        b.consultaSqlite(b.preparaSqlite(sql), binds, [&](sqlite3_stmt* st) {
            if (devolvido)
                devolvido([st](int k) { return qint64(sqlite3_column_int64(st, k)); });
        });
        return;
    }
    if (b.consultaPg(sql, binds, [&](const pg_result* r, int i) {
            if (devolvido)
                devolvido([r, i](int k) { return qint64(std::strtoll(PQgetvalue(r, i, k), nullptr, 10)); });
        }))
        return;
    leQt(b, sql, binds, [&](QSqlQuery& q) {
        if (devolvido)
            devolvido([&q](int k) { return q.value(k).toLongLong(); });
    });
}

void Table::apaga(const Registro& r)
{
    const QString k = textoChave(r);
    const bool jaMeu = !travado_.isEmpty() && travado_ == k;
    if (!jaMeu && !banco().travaRegistro(def().nome, k, dono_))
        throw ErroRegistroBloqueado();
    try {
        QVariantList vals;
        const QString w = whereChave(vals, r);
        if (sqlApaga_.isEmpty())
            sqlApaga_ = QStringLiteral("DELETE FROM %1 WHERE %2").arg(banco().nomeSql(def().nome), w);
        escreve(sqlApaga_, vals);
    } catch (...) {
        if (!jaMeu)
            banco().liberaRegistro(def().nome, k, dono_);
        throw;
    }
    if (!jaMeu)
        banco().liberaRegistro(def().nome, k, dono_);
}

// ===================================================================== Query

QString traduzParametros(const QString& sql, QStringList& nomes)
{
    nomes.clear();
    QString r;
    r.reserve(sql.size());
    QChar aspas;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!aspas.isNull()) {
            r += c;
            if (c == aspas)
                aspas = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            aspas = c;
            r += c;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size()) {
            const QChar n = sql[i + 1];
            const bool anterior = i > 0 && sql[i - 1] == QLatin1Char(':');
            if (n == QLatin1Char(':') || anterior) {
                r += c;
                continue;
            }
            if (n.isLetter() || n == QLatin1Char('_')) {
                int j = i + 1;
                while (j < sql.size()
                       && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')
                           || (sql[j] == QLatin1Char('-') && j + 1 < sql.size() && sql[j + 1].isLetterOrNumber())))
                    ++j;
                nomes << sql.mid(i + 1, j - i - 1);
                r += QLatin1Char('?');
                i = j - 1;
                continue;
            }
        }
        r += c;
    }
    return r;
}

namespace {

// The read of an open Query. SQLite: the statement is the Query's own,
// stepped as rows are asked for and kept between opens of the same text;
// its first row is stepped on open (`pendente`). PostgreSQL: the whole
// result in one page (`tudo`), handed out as asked. Rows carry their
// number in the hidden slot, so the cursor can go back over those kept.
struct LeituraQuery {
    sqlite3_stmt* st = nullptr;
    Banco* banco = nullptr;
    quint64 serie = 0;
    quint64 geracao = 0;
    bool pendente = false;
    std::shared_ptr<PaginaBruta> tudo;
    int entregues = 0;
    QStringList nomes; // the columns the fields were made for

    void solta()
    {
        if (st)
            soltaSqlitePropria(st, serie);
        st = nullptr;
        banco = nullptr;
        pendente = false;
    }
};

std::mutex g_leiturasM;
std::unordered_map<const Query*, LeituraQuery> g_leituras;

LeituraQuery& leituraDe(const Query* q)
{
    std::lock_guard trava(g_leiturasM);
    return g_leituras[q];
}

void esqueceLeitura(const Query* q)
{
    std::lock_guard trava(g_leiturasM);
    auto it = g_leituras.find(q);
    if (it == g_leituras.end())
        return;
    it->second.solta();
    g_leituras.erase(it);
}

QVariantList valoresParametros(const QStringList& nomes, const QHash<QString, QVariant>& valores)
{
    QVariantList r;
    r.reserve(nomes.size());
    for (const auto& n : nomes)
        r << valores.value(n.toLower());
    return r;
}

} // namespace

Query::Query(Banco* banco) : DataSet(banco) {}

Query::~Query()
{
    try {
        Close();
    } catch (...) {
    }
    esqueceLeitura(this);
}

void Query::SetSQL(const QString& sql)
{
    if (Active())
        Close();
    if (sql != sql_)
        esqueceLeitura(this);
    sql_ = sql;
    sqlMotor_ = traduzParametros(sql_, nomes_);
}

void Query::AddSQL(const QString& linha) { SetSQL(sql_.isEmpty() ? linha : sql_ + QLatin1Char('\n') + linha); }

void Query::ParamByName(const QString& nome, const QVariant& valor)
{
    bool achou = false;
    for (const auto& n : nomes_)
        achou = achou || n.compare(nome, Qt::CaseInsensitive) == 0;
    if (!achou)
        throw ErroBanco(QStringLiteral("Parameter '%1' not found").arg(nome));
    valores_.insert(nome.toLower(), valor);
}

static TipoCampo tipoQt(const QMetaType& t)
{
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TipoCampo::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return TipoCampo::Float;
    case QMetaType::QDate: return TipoCampo::Date;
    case QMetaType::QTime: return TipoCampo::Time;
    case QMetaType::QDateTime: return TipoCampo::DateTime;
    case QMetaType::Bool: return TipoCampo::Boolean;
    case QMetaType::QByteArray: return TipoCampo::Blob;
    default: return TipoCampo::String;
    }
}

namespace {

// The type and size are kept, not the catalogue's field: a table declared
// again replaces its layout, and the old one is freed.
struct ColunaDeclarada {
    bool conhecida = false;
    TipoCampo tipo = TipoCampo::String;
    int tamanho = 0;
    void de(const DefCampo* c)
    {
        if (!c)
            return;
        conhecida = true;
        tipo = c->tipo;
        tamanho = c->tamanho;
    }
};

// The catalogue field behind each result column, learned from the statement
// itself and kept per text: the column's origin where the engine tells it
// (SQLite), else a field of that name in a table the FROM/JOIN clauses name
// (aliases of aggregates, and PostgreSQL, whose own types are already
// right but say nothing of sizes).
const std::vector<ColunaDeclarada>& colunasDeclaradas(Banco& b, const QString& sql, const QStringList& nomes,
                                                      sqlite3_stmt* st)
{
    static QHash<QString, std::vector<ColunaDeclarada>> cache;
    const QString chave = (b.sqlite() ? QStringLiteral("S|") : QStringLiteral("P|")) + sql;
    auto it = cache.find(chave);
    if (it != cache.end() && int(it->size()) == nomes.size())
        return *it;
    std::vector<const DefTabela*> citadas;
    static const QRegularExpression de(QStringLiteral("\\b(?:FROM|JOIN)\\s+(?:\\w+\\.)?(\\w+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    for (auto m = de.globalMatch(sql); m.hasNext();)
        if (const DefTabela* d = Catalogo::global().procura(m.next().captured(1)))
            citadas.push_back(d);
    std::vector<ColunaDeclarada> r(size_t(nomes.size()));
    for (int i = 0; i < nomes.size(); ++i) {
        const char* tabela = st ? sqlite3_column_table_name(st, i) : nullptr;
        const char* origem = st ? sqlite3_column_origin_name(st, i) : nullptr;
        if (tabela && origem) {
            if (const DefTabela* d = Catalogo::global().procura(QString::fromUtf8(tabela)))
                r[size_t(i)].de(d->campo(QString::fromUtf8(origem)));
            continue;
        }
        for (const auto* d : citadas)
            if (const DefCampo* c = d->campo(nomes[i])) {
                r[size_t(i)].de(c);
                break;
            }
    }
    return cache.insert(chave, std::move(r)).value();
}

} // namespace

namespace {

// The type SQLite gives a column: its declared type as the column's
// affinity names it, else (an expression) the type of its first value.
TipoCampo tipoSqlite(sqlite3_stmt* st, int i, bool temLinha)
{
    const QByteArray declarado = QByteArray(sqlite3_column_decltype(st, i)).toLower();
    if (!declarado.isEmpty()) {
        if (declarado == "integer" || declarado == "int" || declarado == "smallint" || declarado == "bigint")
            return TipoCampo::Integer;
        if (declarado == "real" || declarado == "double" || declarado == "float" || declarado.startsWith("numeric"))
            return TipoCampo::Float;
        if (declarado == "blob")
            return TipoCampo::Blob;
        if (declarado == "boolean" || declarado == "bool")
            return TipoCampo::Boolean;
        return TipoCampo::String;
    }
    switch (temLinha ? sqlite3_column_type(st, i) : SQLITE_NULL) {
    case SQLITE_INTEGER: return TipoCampo::Integer;
    case SQLITE_FLOAT: return TipoCampo::Float;
    case SQLITE_BLOB: return TipoCampo::Blob;
    default: return TipoCampo::String;
    }
}

// PostgreSQL's built-in type numbers (pg_type.dat).
TipoCampo tipoPg(unsigned oid)
{
    switch (oid) {
    case 16: return TipoCampo::Boolean;
    case 17: return TipoCampo::Blob;
    case 20:
    case 21:
    case 23:
    case 26: return TipoCampo::Integer;
    case 700:
    case 701:
    case 1700: return TipoCampo::Float;
    case 1082: return TipoCampo::Date;
    case 1083: return TipoCampo::Time;
    case 1114:
    case 1184: return TipoCampo::DateTime;
    default: return TipoCampo::String;
    }
}

} // namespace

void Query::abre()
{
    Banco& b = banco();
    LeituraQuery& l = leituraDe(this);
    const QVariantList valores = valoresParametros(nomes_, valores_);
    esgotada_ = false;
    l.entregues = 0;
    l.tudo.reset();
    QStringList nomes;
    std::vector<TipoCampo> tipos;
    auto declara = [&] {
        const std::vector<ColunaDeclarada>& declaradas =
            colunasDeclaradas(b, sqlMotor_, nomes, b.sqlite() ? l.st : nullptr);
        std::vector<TipoCampo> finais;
        std::vector<int> tamanhos;
        for (int i = 0; i < nomes.size(); ++i) {
            const QString& nome = nomes[i];
            TipoCampo t = tipos[size_t(i)];
            int tam = 0;
            if (tipos_.contains(nome.toLower())) {
                t = tipos_.value(nome.toLower());
            } else if (size_t(i) < declaradas.size() && declaradas[size_t(i)].conhecida) {
                t = declaradas[size_t(i)].tipo;
                tam = declaradas[size_t(i)].tamanho;
            }
            finais.push_back(t);
            tamanhos.push_back(tam);
        }
        // Opened again with the same columns: the fields stay as they are.
        if (finais == tiposColunas_ && nomes == l.nomes && slotsDados() == int(nomes.size()))
            return;
        limpaCamposDados();
        tiposColunas_ = finais;
        l.nomes = nomes;
        for (int i = 0; i < nomes.size(); ++i)
            adicionaCampoDados(nomes[i], finais[size_t(i)], tamanhos[size_t(i)]);
    };
    if (b.sqlite()) {
        // A statement kept from an earlier open of the same text is used
        // again while the connection has not thrown its statements away.
        if (l.st && (l.banco != &b || l.geracao != b.geracaoSqlite() || !sqlitePropriaViva(l.st, l.serie)))
            l.solta();
        if (!l.st) {
            l.st = preparaSqlitePropria(b, sqlMotor_, l.serie);
            l.banco = &b;
            l.geracao = b.geracaoSqlite();
        }
        sqlite3_reset(l.st);
        sqlite3_clear_bindings(l.st);
        ligaSqlite(b, l.st, valores);
        const int rc = sqlite3_step(l.st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            sqlite3_reset(l.st);
            lancaErroSqlite(b);
        }
        l.pendente = rc == SQLITE_ROW;
        esgotada_ = !l.pendente;
        for (int i = 0, n = sqlite3_column_count(l.st); i < n; ++i) {
            nomes << QString::fromUtf8(sqlite3_column_name(l.st, i));
            tipos.push_back(tipoSqlite(l.st, i, l.pendente));
        }
        declara();
        return;
    }
    const bool lida = resultadoPg(b, sqlMotor_, valores, [&](const pg_result* r) {
        const int n = PQnfields(r);
        for (int i = 0; i < n; ++i) {
            nomes << QString::fromUtf8(PQfname(r, i));
            tipos.push_back(tipoPg(PQftype(r, i)));
        }
        l.tudo = std::make_shared<PaginaBruta>(n + 1, PQntuples(r), 1);
        for (int i = 0, total = PQntuples(r); i < total; ++i) {
            l.tudo->adicionaPg(r, i);
            l.tudo->adicionaNumero(i);
        }
    });
    if (lida) {
        declara();
        return;
    }
    // The connection still streams a read of Qt's: this one goes through
    // Qt too, its rows decoded at once.
    QSqlQuery q = b.prepara(sqlMotor_);
    for (const auto& v : valores)
        q.addBindValue(b.paraMotor(v));
    if (!q.exec())
        b.lancaErro(q, sql_);
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        nomes << rec.fieldName(i);
        tipos.push_back(tipoQt(rec.field(i).metaType()));
    }
    declara();
    while (q.next()) {
        Registro linha(int(nomes.size()) + 1);
        for (int i = 0; i < nomes.size(); ++i)
            linha[i] = Banco::doMotor(q.value(i), tiposColunas_[size_t(i)]);
        linha[int(nomes.size())] = qint64(cache_.size());
        cache_.emplace_back(std::move(linha));
    }
    q.finish();
    esgotada_ = true;
}

void Query::fecha()
{
    LeituraQuery& l = leituraDe(this);
    if (l.st && !sqlitePropriaViva(l.st, l.serie)) {
        l.st = nullptr; // its connection has closed
    } else if (l.st) {
        // The statement is kept for the next open; only its read ends.
        sqlite3_reset(l.st);
        sqlite3_clear_bindings(l.st);
        l.pendente = false;
    }
    l.tudo.reset();
    cache_.clear();
}

void Query::Refresh()
{
    if (!Active())
        return;
    Close();
    Open();
}

DataSet::Linhas Query::le(int n)
{
    Linhas r;
    if (esgotada_ || n <= 0)
        return r;
    LeituraQuery& l = leituraDe(this);
    if (l.tudo) {
        std::shared_ptr<const PaginaBruta> p = l.tudo;
        const int ate = std::min(l.entregues + n, p->linhas());
        r.reserve(size_t(ate - l.entregues));
        for (; l.entregues < ate; ++l.entregues)
            r.emplace_back(p, l.entregues);
        esgotada_ = l.entregues >= p->linhas();
        return r;
    }
    if (!l.st)
        return r;
    // Each read is one page, its values decoded when a field is read.
    auto p = std::make_shared<PaginaBruta>(int(tiposColunas_.size()) + 1, n, 1);
    while (p->linhas() < n) {
        if (!l.pendente) {
            const int rc = sqlite3_step(l.st);
            if (rc != SQLITE_ROW) {
                esgotada_ = true;
                sqlite3_reset(l.st);
                if (rc != SQLITE_DONE)
                    lancaErroSqlite(banco());
                break;
            }
        }
        l.pendente = false;
        p->adicionaSqlite(l.st);
        p->adicionaNumero(qint64(cache_.size()) + p->linhas());
    }
    return linhasDe(p);
}

// All read rows are kept, so the cursor can go back over them.
DataSet::Linhas Query::buscaInicio(int n)
{
    if (int(cache_.size()) < n)
        {
        auto mais = le(n - int(cache_.size()));
        cache_.insert(cache_.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
    }
    return Linhas(cache_.begin(), cache_.begin() + std::min<long>(n, long(cache_.size())));
}

DataSet::Linhas Query::buscaDepois(const Linha& ref, int n)
{
    const long i = valorDe(ref, int(tiposColunas_.size())).toLongLong() + 1;
    while (long(cache_.size()) < i + n && !esgotada_) {
        auto mais = le(int(i + n - long(cache_.size())));
        if (mais.empty())
            break;
        cache_.insert(cache_.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
    }
    if (i >= long(cache_.size()))
        return {};
    return Linhas(cache_.begin() + i, cache_.begin() + std::min<long>(i + n, long(cache_.size())));
}

DataSet::Linhas Query::buscaAntes(const Linha& ref, int n)
{
    const long i = valorDe(ref, int(tiposColunas_.size())).toLongLong();
    const long de = std::max<long>(0, i - n);
    return Linhas(cache_.begin() + de, cache_.begin() + i);
}

DataSet::Linhas Query::buscaFim(int n)
{
    while (!esgotada_) {
        auto mais = le(kPaginaMaxima);
        if (mais.empty())
            break;
        cache_.insert(cache_.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
    }
    const long de = std::max<long>(0, long(cache_.size()) - n);
    return Linhas(cache_.begin() + de, cache_.end());
}

int Query::ExecSQL()
{
    Banco& b = banco();
    const QVariantList valores = valoresParametros(nomes_, valores_);
    b.isolaFalha([&] { afetadas_ = executaDireto(b, sqlMotor_, valores); });
    return afetadas_;
}

} // namespace krav
